// The embedded patcher box: loading a patcher file by name, the console lines of a
// failed load, embedding and un-embedding, reloading on new arguments, the same-named
// document beside a text file, taking out a nested embedded patcher, the legacy line,
// the saved form, the context menu texts and the transform back to a subpatcher box;
// messages through the inner patcher's inlet and outlet boxes, its "#1" arguments, and
// the outer cords that stay on their ports while the inner patcher changes; many boxes
// loading one file unchanged on disk, and the file changed between two loads.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

namespace {

using ruvtest::S;

// Drives real bpatcher boxes inside a host patcher and checks what each one ends up holding. The
// fixture writes the patcher texts to a scratch folder and makes that folder the default path
// before a test creates its first box, so plain file names in the box JSON resolve. Tests then
// reach through the box to its inner patcher and tell contents apart by box counts, box ids or
// recorder tags. Recorder objects placed inside and outside the box append to one shared list,
// which shows the route a message took and the arguments in force. That list outlives a test, so
// it is cleared before messages are compared.
const char *kVoice = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "testbox", "id": "a", "patching_rect": [0, 0, 20, 20]}},
    {"box": {"ruvclass": "testbox", "id": "b", "patching_rect": [0, 40, 20, 20]}}]}})";

// A file whose top level holds one embedded bpatcher of three boxes, 200 by 90.
const char *kOuter = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "testbox", "id": "x", "patching_rect": [300, 0, 20, 20]}},
    {"box": {"ruvclass": "bpatcher", "id": "held", "embed": 1, "patching_rect": [0, 0, 200, 90],
      "patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "id": "p", "patching_rect": [0, 0, 20, 20]}},
        {"box": {"ruvclass": "testbox", "id": "q", "patching_rect": [0, 30, 20, 20]}},
        {"box": {"ruvclass": "testbox", "id": "r", "patching_rect": [0, 60, 20, 20]}}]}}}]}})";

// Two inlet boxes each feeding a recorder named by the patcher's arguments, each
// recorder feeding an outlet box; the one-port file has only the left pair.
const char *kRelay2 = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "inlet", "id": "il", "patching_rect": [10, 10, 30, 30]}},
    {"box": {"ruvclass": "inlet", "id": "ir", "patching_rect": [100, 10, 30, 30]}},
    {"box": {"ruvclass": "newobj", "id": "l", "text": "bp_rec #1 left", "patching_rect": [10, 80, 60, 22]}},
    {"box": {"ruvclass": "newobj", "id": "r", "text": "bp_rec #2 right", "patching_rect": [100, 80, 60, 22]}},
    {"box": {"ruvclass": "outlet", "id": "ol", "patching_rect": [10, 200, 30, 30]}},
    {"box": {"ruvclass": "outlet", "id": "or", "patching_rect": [100, 200, 30, 30]}}],
  "lines": [{"patchline": {"source": ["il", 0], "destination": ["l", 0]}},
            {"patchline": {"source": ["ir", 0], "destination": ["r", 0]}},
            {"patchline": {"source": ["l", 0], "destination": ["ol", 0]}},
            {"patchline": {"source": ["r", 0], "destination": ["or", 0]}}]}})";

// The ids il, l and ol match the left pair of kRelay2, while the tag word "only" replaces "left",
// so a heard line such as "5 only: 1" proves which of the two files is loaded.
const char *kRelay1 = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "inlet", "id": "il", "patching_rect": [10, 10, 30, 30]}},
    {"box": {"ruvclass": "newobj", "id": "l", "text": "bp_rec #1 only", "patching_rect": [10, 80, 60, 22]}},
    {"box": {"ruvclass": "outlet", "id": "ol", "patching_rect": [10, 200, 30, 30]}}],
  "lines": [{"patchline": {"source": ["il", 0], "destination": ["l", 0]}},
            {"patchline": {"source": ["l", 0], "destination": ["ol", 0]}}]}})";

// ---- a recording object: "bp_rec words..." notes each int it passes on ----

std::vector<std::string> &heard()
{
    // One list serves the recorders of all patchers, inner and outer, so entries appear in the
    // order the messages arrive. It is built on first use and lasts for the whole process.
    static std::vector<std::string> list;
    return list;
}

// The object header must stay the first member, since pointers are cast between Rec and object.
// The tag is held by pointer because the memory comes from object_alloc, which knows just the
// size, and no C++ constructor runs on it.
struct Rec {
    object ob;
    std::string *tag;
    outlet *out;
};

// Null until register_rec has run; rec_new allocates from it, so the class must be registered
// before a patcher text naming bp_rec is loaded.
ruvclass *g_rec = nullptr;

// Notes the value before sending it on, so the list reads from source to sink: "src0: 1", "7 left:
// 1", "sink0: 1". With the two steps swapped the same chain would be listed backwards, because the
// outlet call runs the receivers first.
void rec_int(Rec *x, atom_long n)
{
    heard().push_back(*x->tag + ": " + std::to_string(n));
    outlet_int(x->out, n);
}

// Takes the words after the class name as they stand once arguments are filled in, and joins them
// into the tag. The text "bp_rec #1 left" in a box with the argument 7 gives the tag "7 left".
void *rec_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Rec *>(object_alloc(g_rec));
    if (!x) return nullptr;
    char *text = nullptr;
    long size = 0;
    // The three conditions group before the "?", so no words, a failed conversion or a null text
    // all give an empty tag instead of a null string.
    x->tag = new std::string(ac > 0 && atom_gettext(ac, av, &size, &text, 0) == 0 && text ? text : "");
    // The text buffer is the caller's to free, and the tag has already copied it.
    if (text) sysmem_freeptr(text);
    x->out = outlet_new(x, nullptr);
    return x;
}

// Undoes the one C++ allocation of rec_new. Only the tag is released here, not the recorder
// itself.
void rec_free(Rec *x)
{
    delete x->tag;
}

// Runs before each test but registers once per process, as g_rec stays set from the first run on.
// The class goes into the "box" namespace, where the object boxes of the patcher texts find it by
// the word bp_rec.
void register_rec()
{
    if (g_rec) return;
    g_rec = class_new("bp_rec", reinterpret_cast<method>(rec_new), reinterpret_cast<method>(rec_free),
                      sizeof(Rec), nullptr, atomtype_gimme, 0);
    class_addmethod(g_rec, reinterpret_cast<method>(rec_int), "int", atomtype_long, 0);
    class_register(S("box"), g_rec);
}

// Gives each test a fresh folder and an empty host patcher. Boxes made through bpatcher() or rec()
// live in that host and go when it is freed, so tests do not free them one by one.
class Bpatcher : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        folder = ruvtest::scratch_folder("bpatcher");
        ruvtest::write_file(folder / "voice.ruvpat", kVoice);
        ruvtest::write_file(folder / "outer.ruvpat", kOuter);
        // The text file and the document share a stem but only the document parses as a patcher,
        // so a box count of two shows which of them was read.
        ruvtest::write_file(folder / "twin.txt", "not a patcher");
        ruvtest::write_file(folder / "twin.ruvpat", kVoice);
        ruvtest::write_file(folder / "relay2.ruvpat", kRelay2);
        ruvtest::write_file(folder / "relay1.ruvpat", kRelay1);
        register_rec();
        heard().clear();
        id = ruvtest::folder_id(folder);
        // The old default path is kept before it is overwritten, because TearDown has to put it
        // back for later tests in the same process.
        saved = path_getdefault();
        path_setdefault(id, 0);
        p = jpatcher_new(nullptr, 0, nullptr);
        ASSERT_NE(p, nullptr);
        // Gives the host a file name in the scratch folder, though no host.ruvpat is written
        // there. The path id travels in a pointer-sized argument slot, hence the widening to long
        // before the cast.
        object_method(p, S("filename"), "host.ruvpat", reinterpret_cast<void *>(static_cast<long>(id)));
    }
    void TearDown() override
    {
        // The host goes first, while the default path and the files its boxes were loaded from
        // still exist; the folder is removed only after the path no longer points to it.
        object_free(p);
        path_setdefault(saved, 0);
        std::filesystem::remove_all(folder);
        PatcherTest::TearDown();
    }
    object *bpatcher(const std::string &json) { return patcher_test::make_box(p, json.c_str()); }
    // A box without a loaded patcher can answer with an object that is not a patcher, namely
    // itself, so the type is checked before the cast. Null therefore means that no patcher is
    // held.
    static jpatcher *inner_of(object *box)
    {
        object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
        return jpatcher_is_patcher(o) ? reinterpret_cast<jpatcher *>(o) : nullptr;
    }
    // Makes an object box holding a recorder in the host, at x 300 and the given y. The JSON is
    // put together from pieces, so a tag must not contain a quote or a backslash.
    object *rec(const char *tag, double y)
    {
        return patcher_test::make_box(p, (std::string(R"({"ruvclass": "newobj", "text": "bp_rec )") + tag +
                                          R"(", "patching_rect": [300, )" + std::to_string(y) + ", 60, 22]}")
                                             .c_str());
    }
    // Calls the recorder's int method directly, so the source box notes its own line first and
    // then sends through its outlet. The box must hold a bp_rec, since the cast is unchecked.
    static void send_int(object *box, atom_long n)
    {
        rec_int(reinterpret_cast<Rec *>(jbox_getobject(reinterpret_cast<jbox *>(box))), n);
    }
    std::filesystem::path folder;
    // The path id of the scratch folder, and the default path that was set before the test.
    short id = 0, saved = 0;
    // The host patcher, which owns the boxes under test and the cords between them.
    jpatcher *p = nullptr;
};

// Checks the links in both directions: the box gives the patcher, and the patcher gives back its
// box and its parent. The host must still count one box, not three.
TEST_F(Bpatcher, AFileByNameBecomesTheBoxsObjectAsAnAbstractionInsideIt)
{
    ConsoleCapture cap;
    object *box =
        bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "patching_rect": [5, 5, 150, 80]})");
    ASSERT_NE(box, nullptr);
    jpatcher *in = inner_of(box);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(in), 2);
    EXPECT_EQ(jpatcher_get_box(reinterpret_cast<object *>(in)), box);
    EXPECT_EQ(jpatcher_getparentpatcher(in), p);
    EXPECT_EQ(jpatcher_get_filename(reinterpret_cast<object *>(in)), S("voice.ruvpat"));
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("voice.ruvpat"));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    EXPECT_EQ(jpatcher_getboxcount(p), 1) << "the inner patcher's boxes stay inside it";

    // The description is written into the caller's buffer within the given size.
    char buffer[64];
    jpatcher_getdescription(in, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "bpatcher voice.ruvpat");
    // The view method is looked up by name on the box and called through a cast. A view that comes
    // back belongs to the test and is freed here; none at all is also accepted.
    object *view = reinterpret_cast<object *(*)(object *)>(zgetfn(box, S("getboxview")))(box);
    if (view) object_free(view);
}

// Walks one box through three failures in turn: a missing file, an overlong name and a file
// without a patcher. The box itself must survive each of them without an inner patcher.
TEST_F(Bpatcher, AFileFoundNowhereLeavesNoPatcherAndKeepsTheName)
{
    ConsoleCapture cap;
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "nothere.ruvpat"})");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(inner_of(box), nullptr);
    // With nothing loaded the box stands as its own object, which is why inner_of has to check the
    // type.
    EXPECT_EQ(jbox_getobject(reinterpret_cast<jbox *>(box)), box);
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("nothere.ruvpat"));
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"bpatcher: error loading patcher nothere.ruvpat"});
    EXPECT_EQ(reinterpret_cast<object *(*)(object *)>(zgetfn(box, S("getboxview")))(box), nullptr);

    // A name far longer than a file name is searched cut, never overrun.
    cap.clear();
    // The symbol holds all 5000 characters, so the search has to shorten them to fit its own
    // buffers.
    const std::string huge(5000, 'w');
    object_attr_setsym(box, S("name"), gensym(huge.c_str()));
    ASSERT_EQ(cap.texts(1).size(), 1u);
    // rfind with position 0 works as a "starts with" test. Just the beginning of the line is
    // compared, so the length at which the name is cut is left open.
    EXPECT_EQ(cap.texts(1)[0].rfind("bpatcher: error loading patcher www", 0), 0u);
    EXPECT_EQ(inner_of(box), nullptr);

    // A file that reads but holds no patcher is said so, and what it read goes.
    cap.clear();
    // This is valid JSON with a nested list and dictionary, so reading succeeds and the failure
    // comes later, at the check for a patcher. That is why the console line differs from the one
    // for a missing file.
    ruvtest::write_file(folder / "data.json", R"({"values": [1, 2, {"deep": "x"}]})");
    object_attr_setsym(box, S("name"), S("data.json"));
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"what was loaded is not a patcher!"});
    EXPECT_EQ(inner_of(box), nullptr);
    EXPECT_EQ(jbox_getobject(reinterpret_cast<jbox *>(box)), box);
}

// The name attribute must follow the replacement too, so the box then carries twin.ruvpat rather
// than the name it was given.
TEST_F(Bpatcher, ATextFileNameIsReplacedByTheSameNamedDocumentBesideIt)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "twin.txt"})");
    ASSERT_NE(box, nullptr);
    jpatcher *in = inner_of(box);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(in), 2);
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("twin.ruvpat"));
}

// Voice holds two boxes on disk, and a third is added in memory only. A count of three therefore
// means the box's own contents, and two means the file was read again.
TEST_F(Bpatcher, EmbeddingKeepsTheContentsInTheDocumentAndUnembeddingReloadsTheFile)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat"})");
    ASSERT_NE(box, nullptr);
    jpatcher *in = inner_of(box);
    ASSERT_NE(in, nullptr);
    patcher_test::make_box(in, R"({"ruvclass": "testbox", "patching_rect": [50, 0, 20, 20]})");
    object_attr_setlong(box, S("embed"), 1);
    EXPECT_EQ(inner_of(box), in) << "the contents stay";
    EXPECT_EQ(jpatcher_getboxcount(in), 3);

    // The saved document holds them under the box and gives them back.
    dictionary *outer = nullptr;
    // Gives the patcher's dictionary and, through outer, the one to free. The clone below is taken
    // before outer is freed, so the copy handed to the new patcher does not depend on it.
    dictionary *pd = patcher_test::write_patcher(p, &outer);
    ASSERT_NE(pd, nullptr);
    dictionary *copy = dictionary_new();
    dictionary_appenddictionary(copy, S("patcher"), reinterpret_cast<object *>(dictionary_clone(pd)));
    object_free(outer);
    atom a;
    atom_setobj(&a, copy);
    // Opens the saved form as a second, free-standing patcher, which the test frees itself since
    // it is not part of the host.
    auto *reopened = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(copy);
    ASSERT_NE(reopened, nullptr);
    object *again = jpatcher_getnthobject(reopened, 0);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(inner_of(again), nullptr);
    // Three boxes can only have come from the saved document, as the file on disk still has two.
    EXPECT_EQ(jpatcher_getboxcount(inner_of(again)), 3);
    EXPECT_EQ(object_attr_getlong(again, S("embed")), 1);
    object_free(reopened);

    // Embedded, new arguments only wait for a reload.
    ConsoleCapture cap;
    atom arg;
    atom_setlong(&arg, 9);
    object_attr_setvalueof(box, S("args"), 1, &arg);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"args will be updated when patcher is reloaded"});
    // The same pointer shows that the arguments did not cause a reload, which would have lost the
    // added box.
    EXPECT_EQ(inner_of(box), in);

    // Clearing the flag drops the contents kept in memory, including the added box, and goes back
    // to the file named by the box.
    object_attr_setlong(box, S("embed"), 0);
    ASSERT_NE(inner_of(box), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 2) << "the file again";
}

// Voice contains no "#" words, so new arguments cannot be seen in its contents. The added box
// serves as the marker instead: it makes three, and a fresh load brings the count back to two.
// Comparing pointers would prove little, because a new patcher may be given the address of the old
// one.
TEST_F(Bpatcher, NewArgumentsReloadAFileLoadedBox)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat"})");
    ASSERT_NE(box, nullptr);
    jpatcher *first = inner_of(box);
    ASSERT_NE(first, nullptr);
    patcher_test::make_box(first, R"({"ruvclass": "testbox", "patching_rect": [50, 0, 20, 20]})");
    atom args[2];
    atom_setlong(args, 7);
    atom_setsym(args + 1, S("x"));
    object_attr_setvalueof(box, S("args"), 2, args);
    ASSERT_NE(inner_of(box), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 2) << "loaded afresh";
}

// The file's top level has two boxes and the embedded one inside has three, so a count of three
// shows that the nested patcher took the place of the outer one.
TEST_F(Bpatcher, ExtractShowsTheNestedEmbeddedPatcherAtItsSize)
{
    // Counted before the box exists, so the comparison at the end covers just the watches this box
    // brought.
    const long watches = filewatchermanager_count();
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "outer.ruvpat", "extract": 1,
        "patching_rect": [10, 20, 50, 50]})");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(inner_of(box), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 3);
    rect r{};
    jbox_get_patching_rect(box, &r);
    // The position 10, 20 comes from the box's own rectangle, while 200 by 90 comes from the
    // nested box in the file and replaces the 50 by 50 asked for.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{10, 20, 200, 90}));
    // The extracted patcher goes with the box, and its watch of the file with it.
    jpatcher_deleteobj(p, box);
    EXPECT_EQ(filewatchermanager_count(), watches);
}

// The class's stdargs method turns a positional list into dictionary keys. The eleven atoms are
// four for the rectangle, two for the offset, the name, the flags and then three arguments.
TEST_F(Bpatcher, TheLegacyLineGivesRectangleOffsetNameFlagsAndArguments)
{
    ruvclass *c = class_findbyname(S("box"), S("bpatcher"));
    ASSERT_NE(c, nullptr);
    auto stdargs =
        reinterpret_cast<void (*)(dictionary *, symbol *, long, atom *)>(class_method(c, S("stdargs")));
    ASSERT_NE(stdargs, nullptr);
    std::vector<atom> av(11);
    const long numbers[] = {10, 20, 100, 60, 5, 6};
    for (int k = 0; k < 6; ++k) atom_setlong(&av[static_cast<size_t>(k)], numbers[k]);
    atom_setsym(&av[6], S("voice.ruvpat"));
    atom_setlong(&av[7], 7);  // border, embed and no scroll
    atom_setlong(&av[8], 3);
    atom_setsym(&av[9], S("y"));
    atom_setlong(&av[10], 4);
    dictionary *d = dictionary_new();
    stdargs(d, S("bpatcher"), 11, av.data());
    // The keys are compared in order, so this also fixes the order in which they are added to the
    // dictionary.
    EXPECT_EQ(patcher_test::keys_of(d), (std::vector<std::string>{"patching_rect", "offset", "name", "border",
                                                                  "embed", "noscroll", "args"}));
    long n = 0;
    // Points at atoms that the dictionary holds, so they are not freed separately and must not be
    // used after object_free(d).
    atom *got = nullptr;
    dictionary_getatoms(d, S("args"), &n, &got);
    // Eleven atoms less the eight fixed ones leave three arguments: 3, y and 4.
    EXPECT_EQ(n, 3);
    object_free(d);

    // Too few atoms set nothing.
    d = dictionary_new();
    // Five atoms hold a whole rectangle and half an offset, yet not even the rectangle may be set.
    stdargs(d, S("bpatcher"), 5, av.data());
    EXPECT_EQ(patcher_test::keys_of(d), std::vector<std::string>{});
    object_free(d);
}

using Menu = void (*)(object *, long *, char **);

// The menu method fills the label slots and moves the index forward, so the index afterwards is
// the number of labels. There are two slots, which must grow if the box ever offers more entries.
// Each label is copied and then freed, as it belongs to the caller.
std::vector<std::string> menu_of(object *box)
{
    auto menu = reinterpret_cast<Menu>(zgetfn(box, S("contextmenu")));
    char *labels[2] = {nullptr, nullptr};
    long index = 0;
    menu(box, &index, labels);
    std::vector<std::string> out;
    for (long k = 0; k < index; ++k) {
        out.push_back(labels[k]);
        sysmem_freeptr(labels[k]);
    }
    return out;
}

// The first two boxes name the same file, so the embed flag alone makes the labels differ. A box
// with no name offers no entries.
TEST_F(Bpatcher, TheContextMenuNamesTheFileOrTheEmbeddedPatcher)
{
    object *file = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat"})");
    object *embedded = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "embed": 1})");
    object *empty = bpatcher(R"({"ruvclass": "bpatcher"})");
    ASSERT_TRUE(file && embedded && empty);
    EXPECT_EQ(menu_of(file),
              (std::vector<std::string>{"Open Original voice.ruvpat", "New View of voice.ruvpat"}));
    EXPECT_EQ(menu_of(embedded), (std::vector<std::string>{"New Patcher With Contents of Embedded Patcher",
                                                           "New View of Embedded Patcher"}));
    EXPECT_EQ(menu_of(empty), std::vector<std::string>{});
}

// The method hands back a new dictionary through its last argument, which the test frees. Embedded
// contents travel inside it under "patcher", while a box loaded from a file carries just the file
// name as its text.
TEST_F(Bpatcher, TheTransformGivesASubpatcherBoxOfTheSameContents)
{
    struct Case {
        const char *json;
        std::vector<std::string> keys;
        // Null where the transform gives no text, in which case the comparison of the text is
        // skipped.
        const char *text;
    };
    const Case cases[] = {
        {R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "embed": 1})",
         {"ruvclass", "text", "patcher"},
         "patcher"},
        {R"({"ruvclass": "bpatcher", "name": "voice.ruvpat"})", {"ruvclass", "text"}, "voice.ruvpat"},
        {R"({"ruvclass": "bpatcher"})", {"ruvclass"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        object *box = bpatcher(c.json);
        ASSERT_NE(box, nullptr);
        using Transform = long (*)(object *, symbol *, dictionary **);
        dictionary *d = nullptr;
        reinterpret_cast<Transform>(zgetfn(box, S("transform_topatcher")))(box, S("transform_topatcher"), &d);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(patcher_test::keys_of(d), c.keys);
        if (c.text) {
            const char *text = nullptr;
            symbol *word = nullptr;
            // The text may be stored as a string or as a symbol, so the symbol is tried when the
            // string lookup fails. If neither is there, the comparison runs against an empty
            // string and fails without reading a null pointer.
            if (dictionary_getstring(d, S("text"), &text) != RUV_ERR_NONE) {
                dictionary_getsym(d, S("text"), &word);
                text = word ? word->name : "";
            }
            EXPECT_STREQ(text, c.text);
        }
        object_free(d);
    }
}

}  // namespace

namespace {

// The override changes the colour it is given. Mode 1 leaves it alone, mode 2 replaces it by the
// box's bgcolor, and mode 0 keeps red, green and blue but sets alpha to 0.
TEST_F(Bpatcher, ThePatcherBackgroundShowsThroughTheBoxByItsBackgroundMode)
{
    object *box =
        bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "bgcolor": [0.2, 0.3, 0.4, 0.5]})");
    ASSERT_NE(box, nullptr);
    jpatcher *in = inner_of(box);
    ASSERT_NE(in, nullptr);
    struct Case {
        long mode;
        jrgba expected;
    };
    const jrgba start{0.9, 0.8, 0.7, 1.0};
    for (const Case c : {Case{1, start}, Case{2, {0.2, 0.3, 0.4, 0.5}}, Case{0, {0.9, 0.8, 0.7, 0.0}}}) {
        SCOPED_TRACE(c.mode);
        object_attr_setlong(box, S("bgmode"), c.mode);
        // Reset in each round, because the call writes into it and the next mode would otherwise
        // start from the previous result.
        jrgba colour = start;
        jpatcher_bgcolor_override(in, &colour);
        EXPECT_DOUBLE_EQ(colour.red, c.expected.red);
        EXPECT_DOUBLE_EQ(colour.green, c.expected.green);
        EXPECT_DOUBLE_EQ(colour.blue, c.expected.blue);
        EXPECT_DOUBLE_EQ(colour.alpha, c.expected.alpha);
    }
    // A subpatcher in an object box shows no background of its box.
    jrgba colour = start;
    // The patcher asked here is the host, with no bpatcher around it, so the starting alpha of 1.0
    // comes back.
    jpatcher_bgcolor_override(p, &colour);
    EXPECT_DOUBLE_EQ(colour.alpha, 1.0);
}

// ---- messages and cords ----

TEST_F(Bpatcher, MessagesPassThroughTheInnerInletAndOutletBoxesWithTheArgumentsReadInside)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "relay2.ruvpat", "args": [7, "tone"]})");
    ASSERT_NE(box, nullptr);
    auto *b = reinterpret_cast<jbox *>(box);
    // The port counts come from the inlet and outlet boxes of the loaded file, two of each in
    // relay2.
    EXPECT_EQ(jbox_numinlets(b), 2);
    EXPECT_EQ(jbox_numoutlets(b), 2);
    object *src0 = rec("src0", 0), *src1 = rec("src1", 30), *sink0 = rec("sink0", 300),
           *sink1 = rec("sink1", 330);
    ASSERT_TRUE(src0 && src1 && sink0 && sink1);
    ASSERT_EQ(jpatcher_connectobj(p, src0, 0, box, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, src1, 0, box, 1, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box, 0, sink0, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box, 1, sink1, 0, 0, 0, 0), 0);
    send_int(src0, 1);
    send_int(src1, 2);
    // Each int runs through its whole chain before send_int returns, so the three lines for 1 come
    // before those for 2. The words "7" and "tone" show that "#1" and "#2" took the first and
    // second argument.
    EXPECT_EQ(heard(), (std::vector<std::string>{"src0: 1", "7 left: 1", "sink0: 1", "src1: 2",
                                                 "tone right: 2", "sink1: 2"}));

    // Without arguments the words read 0.
    heard().clear();
    // This box has nothing connected to its outlets, so the chain ends at the inner recorder and
    // two lines are heard instead of three.
    object *plain = bpatcher(R"({"ruvclass": "bpatcher", "name": "relay2.ruvpat"})");
    ASSERT_NE(plain, nullptr);
    object *src2 = rec("src2", 60);
    ASSERT_EQ(jpatcher_connectobj(p, src2, 0, plain, 0, 0, 0, 0), 0);
    send_int(src2, 3);
    EXPECT_EQ(heard(), (std::vector<std::string>{"src2: 3", "0 left: 3"}));
}

// A change of the inner patcher once freed every outer cord with the old inlet and
// outlet boxes.
TEST_F(Bpatcher, OuterCordsKeepTheirPortsWhenTheInnerPatcherChanges)
{
    // One change and the state expected after it. The change is a plain function pointer, so a
    // lambda used here cannot capture and gets the box as its argument. The cords are counted in
    // the host, not in the inner patcher.
    struct Step {
        const char *what;
        void (*change)(object *box);
        long cords;
        std::vector<std::string> heard;
    };
    // The steps build on one another and must keep their order: the arguments 5 and 6 set by the
    // first are still read by the later ones, and the last step depends on the cords that relay1
    // dropped.
    const Step steps[] = {
        {"new arguments reload",
         [](object *box) {
             atom a[2];
             atom_setlong(a, 5);
             atom_setlong(a + 1, 6);
             object_attr_setvalueof(box, S("args"), 2, a);
         },
         4,
         {"src0: 1", "5 left: 1", "sink0: 1", "src1: 2", "6 right: 2", "sink1: 2"}},
        {"embedding keeps the patcher",
         [](object *box) { object_attr_setlong(box, S("embed"), 1); },
         4,
         {"src0: 1", "5 left: 1", "sink0: 1", "src1: 2", "6 right: 2", "sink1: 2"}},
        {"un-embedding reloads the file",
         [](object *box) { object_attr_setlong(box, S("embed"), 0); },
         4,
         {"src0: 1", "5 left: 1", "sink0: 1", "src1: 2", "6 right: 2", "sink1: 2"}},
        {"the same file again",
         [](object *box) { object_method(box, S("pupdate"), nullptr, nullptr); },
         4,
         {"src0: 1", "5 left: 1", "sink0: 1", "src1: 2", "6 right: 2", "sink1: 2"}},
        {"a file with fewer ports keeps the cords it has ports for",
         [](object *box) { object_method(box, S("replace"), S("relay1.ruvpat")); },
         2,
         {"src0: 1", "5 only: 1", "sink0: 1", "src1: 2"}},
        {"and a file with more ports gets no cords back",
         [](object *box) { object_method(box, S("replace"), S("relay2.ruvpat")); },
         2,
         {"src0: 1", "5 left: 1", "sink0: 1", "src1: 2"}},
    };
    // The box starts with 1 and 2 as arguments, so hearing 5 and 6 after the first step proves
    // that the new values are in use.
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "relay2.ruvpat", "args": [1, 2]})");
    ASSERT_NE(box, nullptr);
    object *src0 = rec("src0", 0), *src1 = rec("src1", 30), *sink0 = rec("sink0", 300),
           *sink1 = rec("sink1", 330);
    ASSERT_EQ(jpatcher_connectobj(p, src0, 0, box, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, src1, 0, box, 1, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box, 0, sink0, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box, 1, sink1, 0, 0, 0, 0), 0);
    // The cord into the left inlet is followed by pointer through the steps. Both files have a
    // first inlet, so it has a port to stay on each time.
    object *kept = jpatcher_findpatchline(p, src0, 0, box, 0);
    ASSERT_NE(kept, nullptr);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ConsoleCapture cap;
        step.change(box);
        EXPECT_EQ(cap.texts(1), std::vector<std::string>{});
        // Going from relay2 to relay1 takes the count from four to two: the cords into inlet 1 and
        // out of outlet 1 have no port left. With relay2 back it stays at two, so "src1: 2" is
        // heard with nothing after it.
        EXPECT_EQ(jpatcher_getlinecount(p), step.cords);
        EXPECT_EQ(jpatcher_findpatchline(p, src0, 0, box, 0), kept) << "the same cord";
        heard().clear();
        send_int(src0, 1);
        send_int(src1, 2);
        EXPECT_EQ(heard(), step.heard);
    }
}

// ---- double click ----

// A double click once opened the patcher even on a box inside it.
TEST_F(Bpatcher, ADoubleClickOpensThePatcherOnlyWhereItHitsNoBoxInside)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "offset": [100, 50]})");
    ASSERT_NE(box, nullptr);
    jpatcher *in = inner_of(box);
    ASSERT_NE(in, nullptr);
    // The outer view stands for the window that was clicked. The inner view is there to catch the
    // "vis" notice, the sign that the inner patcher was opened.
    object *outerview = patcher_test::recordingview_new(1), *innerview = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, outerview);
    jpatcher_linkview(in, innerview);
    using Click = long (*)(object *, object *, double, double, long);
    auto click = reinterpret_cast<Click>(zgetfn(box, S("mousedoubleclick")));
    struct Case {
        const char *what;
        double x, y;
        long answer;
        bool opened;
    };
    // The inner boxes lie at 0 0 and 0 40, 20 by 20, shown 100 right and 50 down.
    const Case cases[] = {
        {"on the first box", 105, 55, 0, false},
        {"on the second box", 119, 99, 0, false},
        {"between them", 110, 80, 1, true},
        {"where the boxes would be without the offset", 5, 5, 1, true},
    };
    // Taking the offset away gives the inner point: 105, 55 becomes 5, 5 in the first box; 119, 99
    // becomes 19, 49 in the second; 110, 80 becomes 10, 30 in the gap between them; and 5, 5
    // becomes -95, -45, outside both.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Notices from setting up or from an earlier round would otherwise count as an opening in
        // this one.
        patcher_test::recordingview_notices(innerview).clear();
        EXPECT_EQ(click(box, outerview, c.x, c.y, 0), c.answer);
        bool opened = false;
        for (const patcher_test::Notice &n : patcher_test::recordingview_notices(innerview))
            opened = opened || (n.kind == "patchernotify" && n.what == "vis");
        EXPECT_EQ(opened, c.opened);
    }
    // Both views are unlinked before they are freed, so neither patcher keeps a link to a view
    // that is gone.
    jpatcher_unlinkview(in, innerview);
    jpatcher_unlinkview(p, outerview);
    object_free(innerview);
    object_free(outerview);

    object *empty = bpatcher(R"({"ruvclass": "bpatcher"})");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(click(empty, nullptr, 5, 5, 0), 0) << "nothing to open";
}

// ---- drops and undo ----

// A drag of one item with this role and name.
jdrag *dragged(const char *role, const char *name)
{
    // The drag is made from the file name, and then the role of its single item is overwritten, so
    // a test can try a role that does not fit the file. A null drag is passed on for the caller to
    // check.
    atom a;
    atom_setsym(&a, S(name));
    jdrag *d = jdrag_filedrag(1, &a, nullptr);
    if (d) object_attr_setsym(jdrag_getobject(d, 0), S("dragrole"), S(role));
    return d;
}

// The first part asks the box which roles it accepts; the second performs the drop and takes it
// through undo and redo.
TEST_F(Bpatcher, APatcherFileDroppedOnTheBoxReplacesItsPatcherUndoably)
{
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat"})");
    ASSERT_NE(box, nullptr);
    using Accepts = long (*)(object *, jdrag *, object *);
    auto accepts = reinterpret_cast<Accepts>(zgetfn(box, S("acceptsdrag_unlocked")));
    ASSERT_NE(accepts, nullptr);
    struct Case {
        const char *role;
        long accepted;
    };
    // The same file name goes with each role, so the answer depends on the role alone and not on
    // what the file is.
    for (const Case c : {Case{"patcher", 1}, Case{"helpfile", 1}, Case{"file", 0}, Case{"color", 0}}) {
        SCOPED_TRACE(c.role);
        jdrag *d = dragged(c.role, "relay1.ruvpat");
        ASSERT_NE(d, nullptr);
        // Leaves the drag without actions, so the count afterwards is what the box itself added:
        // one if it accepts the drag, none if it refuses.
        jdrag_clearactions(d);
        EXPECT_EQ(accepts(box, d, nullptr), c.accepted);
        ASSERT_EQ(jdrag_actioncount(d), c.accepted);
        if (c.accepted) {
            symbol *message = nullptr;
            const char *label = nullptr;
            jdrag_getaction(d, 0, &message, &label, nullptr);
            EXPECT_EQ(message, S("drag_replace"));
            EXPECT_STREQ(label, "Set Patcher");
        }
    }

    jdrag *d = dragged("patcher", "relay1.ruvpat");
    ASSERT_NE(d, nullptr);
    object_method(box, S("drag_replace"), d, nullptr);
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("relay1.ruvpat"));
    ASSERT_NE(inner_of(box), nullptr);
    // Relay1 has three boxes and voice has two, so the counts show that the contents changed along
    // with the name, both here and after the undo.
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 3);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "dragpatcher");
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("voice.ruvpat"));
    ASSERT_NE(inner_of(box), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 2);
    jpatchercontroller_redo(c);
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("relay1.ruvpat"));
}

// Replacing an embedded patcher once lost its edited contents for good.
TEST_F(Bpatcher, UndoingANewNameOfAnEmbeddedBoxBringsBackItsOwnContents)
{
    // The added box gives the embedded patcher three boxes, as many as relay1 has. The count alone
    // therefore cannot tell the two apart, and the id "il", found only in relay1, decides.
    object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "voice.ruvpat", "embed": 1})");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(inner_of(box), nullptr);
    patcher_test::make_box(inner_of(box), R"({"ruvclass": "testbox", "patching_rect": [50, 0, 20, 20]})");
    ASSERT_EQ(jpatcher_getboxcount(inner_of(box)), 3);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    ASSERT_NE(c, nullptr);
    atom self, value;
    atom_setobj(&self, box);
    atom_setsym(&value, S("relay1.ruvpat"));
    // The name is set through the host's controller, the same object whose undo is called below.
    ASSERT_EQ(jpatchercontroller_setattr(c, 1, &self, S("name"), -1, 1, &value), 0);
    ASSERT_NE(inner_of(box), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 3) << "relay1's three boxes";
    EXPECT_NE(jpatcher_getboxfromid(inner_of(box), S("il")), nullptr);
    jpatchercontroller_undo(c);
    ASSERT_NE(inner_of(box), nullptr);
    // Loading voice afresh would also lack "il" but would have two boxes. Together with the count
    // of three, this shows that the edited contents came back and not the file.
    EXPECT_EQ(jpatcher_getboxfromid(inner_of(box), S("il")), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 3) << "the embedded contents with the box added";
    EXPECT_EQ(object_attr_getsym(box, S("name")), S("voice.ruvpat"));
}

// A patcher file last written long ago (and its change time settled), so that what is
// read of it may be kept.
void settle(const std::filesystem::path &file)
{
    // Moves the modification time an hour back. On systems that record a change time, this call
    // itself sets that one to the present, and it cannot be set back in the same way.
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Waiting is the way to let the change time grow older, so a shorter pause could leave the
    // file looking freshly changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// Boxes loading one file unchanged on disk each hold a patcher of their own, with their
// own arguments: what one box's patcher becomes never reaches another's.
TEST_F(Bpatcher, BoxesLoadingOneUnchangedFileEachHoldTheirOwnPatcher)
{
    // An unchanged, settled file is the case where its text may be kept between loads, and so
    // where boxes might come to share something.
    settle(folder / "relay1.ruvpat");
    std::vector<object *> boxes;
    for (int k = 0; k < 3; ++k) {
        boxes.push_back(bpatcher(R"({"ruvclass": "bpatcher", "name": "relay1.ruvpat", "args": ["v)" +
                                 std::to_string(k) + R"("]})"));
        ASSERT_NE(inner_of(boxes.back()), nullptr);
    }
    // The second box gains one box and the third loses its outlet box, so from three each the
    // counts become 3, 4 and 2. Anything shared would make an edit show up in another patcher.
    patcher_test::make_box(inner_of(boxes[1]),
                           R"({"ruvclass": "testbox", "patching_rect": [90, 0, 20, 20]})");
    object_free(jpatcher_getboxfromid(inner_of(boxes[2]), S("ol")));
    EXPECT_EQ(jpatcher_getboxcount(inner_of(boxes[0])), 3);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(boxes[1])), 4);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(boxes[2])), 2);
    // Loaded after the edits, so it shows that they did not reach whatever is kept of the file
    // either.
    object *later = bpatcher(R"({"ruvclass": "bpatcher", "name": "relay1.ruvpat"})");
    ASSERT_NE(inner_of(later), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(inner_of(later)), 3) << "as the file stands";
    for (size_t k = 0; k < boxes.size(); ++k) {
        object *src = rec(("src" + std::to_string(k)).c_str(), 30.0 * static_cast<double>(k));
        ASSERT_EQ(jpatcher_connectobj(p, src, 0, boxes[k], 0, 0, 0, 0), 0);
        // Sends 0, 1 and 2 into the three boxes; each inner recorder must answer with its own
        // argument, v0, v1 or v2. The third still answers, because its recorder comes before the
        // outlet box that was removed.
        send_int(src, static_cast<atom_long>(k));
    }
    EXPECT_EQ(heard(), (std::vector<std::string>{"src0: 0", "v0 only: 0", "src1: 1", "v1 only: 1", "src2: 2",
                                                 "v2 only: 2"}));
}

// A file changed on disk between two loads is read again, however little the change
// shows in its size and times.
TEST_F(Bpatcher, AFileChangedBetweenTwoLoadsIsReadAgain)
{
    // Two boxes, and three of the same length.
    const std::string three = R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "id": "a", "patching_rect": [0, 0, 20, 20]}},
        {"box": {"ruvclass": "testbox", "id": "b", "patching_rect": [0, 40, 20, 20]}},
        {"box": {"ruvclass": "testbox", "id": "c", "patching_rect": [0, 80, 20, 20]}}]}})";
    std::string two = kVoice;
    // The difference below is unsigned, so a shorter second text would wrap round to a huge
    // padding length.
    ASSERT_LT(two.size(), three.size());
    // Trailing spaces mean nothing in JSON, so the text still describes two boxes while its size
    // equals that of the three-box text.
    two.append(three.size() - two.size(), ' ');
    namespace fs = std::filesystem;
    struct Change {
        const char *what;
        void (*make)(const fs::path &file, const std::string &text);
    };
    const Change changes[] = {
        {"written over in place, same size and modification time",
         [](const fs::path &file, const std::string &text) {
             // The time is read before the write moves it and is put back afterwards, so neither
             // size nor modification time gives the change away.
             const auto when = fs::last_write_time(file);
             ruvtest::write_file(file, text);
             fs::last_write_time(file, when);
         }},
        {"replaced by another file of the same size and modification time",
         [](const fs::path &file, const std::string &text) {
             const auto when = fs::last_write_time(file);
             const fs::path other = file.string() + ".new";
             ruvtest::write_file(other, text);
             // The time is set before the rename, so the file is never under its final name with a
             // newer modification time.
             fs::last_write_time(other, when);
             fs::rename(other, file);
         }},
        {"written over with a longer text",
         [](const fs::path &file, const std::string &text) { ruvtest::write_file(file, text + "  "); }},
    };
    const fs::path file = folder / "changing.ruvpat";
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        // Each round starts again from the two-box text, settled, so that one change does not
        // carry over into the next.
        ruvtest::write_file(file, two);
        settle(file);
        // Two boxes are loaded from the old text, so the second may already come from what was
        // kept. Later the first is told to reload and the second is left alone, which shows that a
        // change on disk does not by itself alter a loaded box here.
        object *before[2] = {};
        for (object *&box : before) {
            box = bpatcher(R"({"ruvclass": "bpatcher", "name": "changing.ruvpat"})");
            ASSERT_NE(inner_of(box), nullptr);
            EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 2);
        }
        c.make(file, three);
        // A new box must see the changed file straight away, although the same name was loaded
        // twice just before.
        object *box = bpatcher(R"({"ruvclass": "bpatcher", "name": "changing.ruvpat"})");
        ASSERT_NE(inner_of(box), nullptr);
        EXPECT_EQ(jpatcher_getboxcount(inner_of(box)), 3) << "the file as it now stands";
        // A box holding the old contents reloads the new ones.
        object_method(before[0], S("pupdate"), nullptr, nullptr);
        ASSERT_NE(inner_of(before[0]), nullptr);
        EXPECT_EQ(jpatcher_getboxcount(inner_of(before[0])), 3);
        EXPECT_EQ(jpatcher_getboxcount(inner_of(before[1])), 2) << "until it reloads";
    }
}

}  // namespace

namespace {

// Where the words for the arguments stand: in object box texts (one written with an
// escape), in an attribute, in the boxes of a subpatcher inside, and nowhere.
const char *kArgWords = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "newobj", "id": "t", "text": "bp_rec #1 #2 #9", "patching_rect": [0, 0, 60, 22]}},
    {"box": {"ruvclass": "newobj", "id": "e", "text": "bp_rec \u00232 escaped", "varname": "\u00233",
             "patching_rect": [0, 30, 60, 22]}},
    {"box": {"ruvclass": "newobj", "id": "v", "text": "bp_rec named", "varname": "#2",
             "patching_rect": [0, 60, 60, 22]}},
    {"box": {"ruvclass": "newobj", "id": "z", "text": "bp_rec #0", "patching_rect": [0, 90, 60, 22]}},
    {"box": {"ruvclass": "newobj", "id": "n", "text": "p inner", "patching_rect": [0, 120, 60, 22],
             "patcher": {"boxes": [
                 {"box": {"ruvclass": "newobj", "id": "in", "text": "bp_rec #1 inside", "varname": "#2",
                          "patching_rect": [0, 0, 60, 22]}}]}}},
    {"box": {"ruvclass": "newobj", "id": "w", "text": "bp_rec plain", "varname": "plain",
             "patching_rect": [0, 150, 60, 22]}}]}})";

// Each missing step gives "(none)", so a failed lookup shows up as a readable mismatch instead of
// a crash. The class name is checked before the cast, because another kind of object has no tag at
// that place.
std::string tag_of(jpatcher *p, const char *id)
{
    object *box = p ? jpatcher_getboxfromid(p, S(id)) : nullptr;
    object *o = box ? jbox_getobject(reinterpret_cast<jbox *>(box)) : nullptr;
    return o && object_classname(o) == S("bp_rec") ? *reinterpret_cast<Rec *>(o)->tag : "(none)";
}

// Reads the live attribute, which holds the word with the argument filled in; saved_varname_of
// reads what would be written to a document.
std::string varname_of(jpatcher *p, const char *id)
{
    object *box = p ? jpatcher_getboxfromid(p, S(id)) : nullptr;
    symbol *name = box ? object_attr_getsym(box, S("varname")) : nullptr;
    return name ? name->name : "(none)";
}

// The value saved for the box's varname.
std::string saved_varname_of(jpatcher *p, const char *id)
{
    object *box = p ? jpatcher_getboxfromid(p, S(id)) : nullptr;
    if (!box) return "(none)";
    // The box writes itself into an empty dictionary made for this one question. The name is
    // copied into a string before that dictionary is freed.
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
    symbol *name = nullptr;
    dictionary_getsym(d, S("varname"), &name);
    std::string out = name ? name->name : "(none)";
    object_free(d);
    return out;
}

// The words "#1" to "#9" and "#0" read the box's arguments (and its instance number)
// wherever they stand in the file's boxes, whether the file is read afresh or its kept
// text is parsed again; the boxes keep the words they were given for saving.
TEST_F(Bpatcher, TheArgumentsAreReadWhereverTheirWordsStandInTheFile)
{
    struct Case {
        const char *what;
        bool settled;
    };
    const Case cases[] = {{"a file just written", false}, {"a file unchanged for an hour", true}};
    const auto file = folder / "args.ruvpat";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ruvtest::write_file(file, kArgWords);
        // Only the settled round makes the file old enough for its text to be kept, so the two
        // rounds cover both ways of loading with the same expectations.
        if (c.settled) settle(file);
        std::vector<std::string> numbers;
        // Repeated loads matter twice: the later ones may parse kept text, and each must get an
        // instance number of its own.
        for (int load = 0; load < 3; ++load) {
            SCOPED_TRACE(load);
            object *box =
                bpatcher(R"({"ruvclass": "bpatcher", "name": "args.ruvpat", "args": [7, "tone", "hue"]})");
            jpatcher *in = inner_of(box);
            ASSERT_NE(in, nullptr);
            // With three arguments, "#1" gives 7 and "#2" gives tone, while "#9" lies past the end
            // of the list and reads 0.
            EXPECT_EQ(tag_of(in, "t"), "7 tone 0");
            EXPECT_EQ(tag_of(in, "e"), "tone escaped");
            EXPECT_EQ(varname_of(in, "e"), "hue");
            EXPECT_EQ(varname_of(in, "v"), "tone");
            // The live name is "tone", but saving must give back "#2", or a saved patcher would be
            // fixed to the arguments of one box.
            EXPECT_EQ(saved_varname_of(in, "v"), "#2") << "saved as given";
            EXPECT_EQ(varname_of(in, "w"), "plain");
            const std::string number = tag_of(in, "z");
            // The two checks together ask for a plain number other than zero: at least one digit
            // from 1 to 9, and no character that is not a digit.
            EXPECT_NE(number.find_first_of("123456789"), std::string::npos) << number;
            EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
            numbers.push_back(number);
            object *sub = jpatcher_getboxfromid(in, S("n"));
            ASSERT_NE(sub, nullptr);
            // The patcher inside is reached through the object box that holds it. The same
            // arguments must apply to its boxes, in their text and in their varname alike.
            auto *subpatcher = reinterpret_cast<jpatcher *>(jbox_getobject(reinterpret_cast<jbox *>(sub)));
            ASSERT_TRUE(jpatcher_is_patcher(reinterpret_cast<object *>(subpatcher)));
            EXPECT_EQ(tag_of(subpatcher, "in"), "7 inside");
            EXPECT_EQ(varname_of(subpatcher, "in"), "tone");
        }
        // Neighbouring loads are compared, the first with the second and the second with the
        // third. Nothing is asked about the size or order of the numbers, just that they differ.
        EXPECT_NE(numbers[0], numbers[1]) << "each box its own instance number";
        EXPECT_NE(numbers[1], numbers[2]);
    }
}

}  // namespace
