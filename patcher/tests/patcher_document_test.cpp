// The patcher object and its dictionary form: values at creation, the keys and
// their order, keys left out at their defaults, boxes oldest first and cords newest
// first, box ids on making and pasting, reading a document back, and the lock.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_files.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/json.h"
#include "ruv/jtoolbar.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;

namespace {

using ruvtest::S;

// A class registered before it is made a box class: until then its objects are no
// boxes and hold no box record.
struct LateBox {
    // The box record is the first member, so the object's address is also the address of its jbox,
    // which is what casting an object pointer to jbox * relies on.
    jbox b;
};
// latebox_new is not told which class it is making, so the test stores the class here before it
// opens a document that names it.
ruvclass *g_latebox = nullptr;
// The constructor and the free function both read this, so they have to agree for the whole life
// of an object: one made while it is false has no initialised jbox, and freeing it as a box would
// work on a record that was not set up.
bool g_latebox_marked = false;

// While the class is unmarked this returns a bare object, the case in which a class of the box
// namespace yields something that is no box. Once it is marked, the same function makes a real box
// from the same arguments.
void *latebox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<LateBox *>(object_alloc(g_latebox));
    if (!x || !g_latebox_marked) return x;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Called last, once the record is set up and the box is about to be returned.
    jbox_ready(&x->b);
    return x;
}

// Skips jbox_free for objects made before the class was marked, since jbox_new did not run for
// them.
void latebox_free(LateBox *x)
{
    if (g_latebox_marked) jbox_free(&x->b);
}

// A box that changes the local-name context as it is made (as a box loading a device
// of its own may leave it), and notes the keys of its entry that name a key.
struct ContextBox {
    jbox b;
};
ruvclass *g_contextbox = nullptr;
// Filled by contextbox_new in the order the boxes are made. The test clears it before each
// opening, because it would otherwise gather keys from one case to the next.
std::vector<std::string> g_context_seen;

// The keys are noted before the context is changed, so a box records how its own entry was read
// and its change can show only in the entries of later boxes. For the first box of the test
// nothing is noted: "ruvclass", "id", "setcontext" and "usecontext" do not contain "key".
void *contextbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ContextBox *>(object_alloc(g_contextbox));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    dictionary *d = object_dictionaryarg(argc, argv);
    long count = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &count, &keys) == RUV_ERR_NONE) {
        for (long i = 0; i < count; ++i)
            if (std::strstr(keys[i]->name, "key")) g_context_seen.push_back(keys[i]->name);
        // The key array has to be given back with the count it came with; the names noted above
        // are std::string copies and outlive it.
        dictionary_freekeys(d, count, keys);
    }
    atom_long n = 0;
    // A box without these keys leaves the context as it is, because the lookup then does not
    // return RUV_ERR_NONE. The number is set before the switch, so an entry holding both starts
    // the context with its new number.
    if (d && dictionary_getlong(d, S("setcontext"), &n) == RUV_ERR_NONE) utils_setcontext(n);
    if (d && dictionary_getlong(d, S("usecontext"), &n) == RUV_ERR_NONE) utils_usecontext(n);
    jbox_ready(&x->b);
    return x;
}

void contextbox_free(ContextBox *x)
{
    jbox_free(&x->b);
}

// Makes a patcher with no arguments, so what it holds are its values at creation. The caller owns
// it and ends it with object_free.
jpatcher *new_patcher()
{
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
}

// Hands the dictionary over as the one object atom of the arguments. The dictionary stays the
// caller's: the tests free it themselves, some right after this call and some after the patcher
// has gone.
jpatcher *patcher_from(dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
}

// Returns an empty vector when the key is absent, so comparing with an expected list fails for a
// missing key as well as for a wrong value. Whole numbers come back as doubles: a saved 2 compares
// equal to 2.0. The atoms belong to the dictionary and are copied, not freed.
std::vector<double> numbers(dictionary *d, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (dictionary_getatoms(d, S(key), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    return out;
}

// Unwraps an array such as [{"box": {...}}, {"box": {...}}] into the dictionaries under the inner
// key. The result has one element per array entry, so its size is the number of saved entries. The
// pointers belong to the document, so they may be used only until its outer dictionary is freed.
std::vector<dictionary *> entries(dictionary *d, const char *key, const char *inner)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<dictionary *> out;
    if (dictionary_getatoms(d, S(key), &ac, &av) != RUV_ERR_NONE) return out;
    for (long i = 0; i < ac; ++i) {
        // Starts as null for each entry, so that a wrapper without the inner key does not repeat
        // the dictionary of the entry before it.
        object *o = nullptr;
        dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av + i)), S(inner), &o);
        out.push_back(reinterpret_cast<dictionary *>(o));
    }
    return out;
}

std::string sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, S(key), &s) == RUV_ERR_NONE && s ? s->name : "<none>";
}

}  // namespace

class PatcherDocument : public PatcherTest {};

// Besides the values, this checks that the patcher's id leads back to it for as long as it lives
// and to nothing afterwards.
TEST_F(PatcherDocument, ANewPatcherHasItsValuesAtCreation)
{
    jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getchar(p, S("locked")), 1);
    // EXPECT_EQ compares symbol pointers here, not texts. That is enough because a name has a
    // single symbol.
    EXPECT_EQ(object_attr_getsym(p, S("title")), S(""));
    double r[4] = {};
    // The count is asserted first, so the comparison below does not judge an array that was filled
    // only in part.
    ASSERT_EQ(object_attr_getdouble_array(p, S("rect"), 4, r), 4);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, 640, 480}));
    EXPECT_EQ(object_attr_getfloat(p, S("zoomfactor")), 1.0);
    EXPECT_EQ(object_attr_getlong(p, S("boxanimatetime")), 200);
    EXPECT_EQ(object_attr_getlong(p, S("statusbarvisible")), 2);
    const std::string id = jpatcher_getpatcherid(p)->name;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It has to pass before substr(4) below cuts the prefix off: "pat-12" leaves "12", which
    // gives 12.
    ASSERT_EQ(id.rfind("pat-", 0), 0u);
    EXPECT_GT(std::stol(id.substr(4)), 0);
    EXPECT_EQ(jpatcher_frompatcherid(jpatcher_getpatcherid(p)), p);
    // Taken before the patcher is freed, as it cannot be asked for its id afterwards. The symbol
    // itself outlives it.
    symbol *idsym = jpatcher_getpatcherid(p);
    object_free(p);
    EXPECT_EQ(jpatcher_frompatcherid(idsym), nullptr);
}

// The whole key list is compared, order included, so adding, dropping or moving a key in the
// writer means changing the list here too.
TEST_F(PatcherDocument, ANewPatcherWritesItsKeysInOrder)
{
    jpatcher *p = new_patcher();
    dictionary *outer = nullptr;
    // The return value is the inner dictionary, held by the outer one. Only outer is freed, and d
    // may not be used after that.
    dictionary *d = write_patcher(p, &outer);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(keys_of(outer), std::vector<std::string>{"patcher"});
    const std::vector<std::string> expected = {"fileversion",
                                               "appversion",
                                               "classnamespace",
                                               "rect",
                                               "bglocked",
                                               "openinpresentation",
                                               "default_fontsize",
                                               "default_fontface",
                                               "default_fontname",
                                               "gridonopen",
                                               "gridsize",
                                               "gridsnaponopen",
                                               "objectsnaponopen",
                                               "statusbarvisible",
                                               "toolbarvisible",
                                               "lefttoolbarpinned",
                                               "toptoolbarpinned",
                                               "righttoolbarpinned",
                                               "bottomtoolbarpinned",
                                               "toolbars_unpinned_last_save",
                                               "tallnewobj",
                                               "boxanimatetime",
                                               "enablehscroll",
                                               "enablevscroll",
                                               "devicewidth",
                                               "description",
                                               "digest",
                                               "tags",
                                               "style",
                                               "subpatcher_template",
                                               "boxes",
                                               "lines",
                                               "autosave",
                                               "dependency_cache"};
    EXPECT_EQ(keys_of(d), expected);
    EXPECT_EQ(numbers(d, "rect"), (std::vector<double>{0, 0, 640, 480}));
    // These two keys are saved as the attribute's value plus one: off (0) is written as 1 and on
    // (1) as 2. The new patcher has both off.
    EXPECT_EQ(numbers(d, "gridonopen"), std::vector<double>{1});
    EXPECT_EQ(numbers(d, "gridsnaponopen"), std::vector<double>{1});
    EXPECT_EQ(numbers(d, "gridsize"), (std::vector<double>{15, 15}));
    EXPECT_EQ(sym(d, "classnamespace"), "box");
    object *v = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("appversion"), &v), RUV_ERR_NONE);
    EXPECT_EQ(keys_of(reinterpret_cast<dictionary *>(v)),
              (std::vector<std::string>{"major", "minor", "revision", "architecture", "modernui"}));
    EXPECT_EQ(sym(reinterpret_cast<dictionary *>(v), "architecture"), "x64");
    // Empty arrays are written out rather than left out. The count starts at -1, so a 0 can come
    // only from the dictionary.
    for (const char *key : {"boxes", "lines", "dependency_cache"}) {
        long ac = -1;
        atom *av = nullptr;
        EXPECT_EQ(dictionary_getatoms(d, S(key), &ac, &av), RUV_ERR_NONE) << key;
        EXPECT_EQ(ac, 0) << key;
    }
    object_free(outer);
    object_free(p);
}

// The first part varies openrect alone, as it decides about two keys at once; the second sets
// attributes away from their defaults and checks that the ones left alone stay unwritten.
TEST_F(PatcherDocument, OptionalKeysAreWrittenOnlyWhenTheyDifferFromWhatAReaderAssumes)
{
    struct Case {
        std::vector<double> openrect;
        bool rect, openrectkey;
    };
    // An openrect of zeros leaves just "rect". One with a size but its corner at 0, 0 is written
    // next to "rect". One with a corner of its own, such as 10, 20, is written and takes the place
    // of "rect".
    const Case cases[] = {
        {{0, 0, 0, 0}, true, false}, {{0, 0, 300, 200}, true, true}, {{10, 20, 300, 200}, false, true}};
    for (const Case &c : cases) {
        jpatcher *p = new_patcher();
        // The setter takes a pointer to non-const doubles, and the case table is const; hence the
        // cast.
        object_attr_setdouble_array(p, S("openrect"), 4, const_cast<double *>(c.openrect.data()));
        dictionary *outer = nullptr;
        dictionary *d = write_patcher(p, &outer);
        EXPECT_EQ(dictionary_hasentry(d, S("rect")) != 0, c.rect) << c.openrect[0];
        EXPECT_EQ(dictionary_hasentry(d, S("openrect")) != 0, c.openrectkey) << c.openrect[0];
        object_free(outer);
        object_free(p);
    }

    // A new patcher writes neither "title" nor "showrootpatcherontab", so finding them here shows
    // that the changed values brought them in. For "showrootpatcherontab" it is the 0 that has to
    // be saved.
    jpatcher *p = new_patcher();
    object_attr_setsym(p, S("title"), S("mixer"));
    object_attr_setlong(p, S("showrootpatcherontab"), 0);
    object_attr_setlong(p, S("gridonopen"), 1);
    dictionary *outer = nullptr;
    dictionary *d = write_patcher(p, &outer);
    EXPECT_EQ(sym(d, "title"), "mixer");
    EXPECT_EQ(numbers(d, "showrootpatcherontab"), std::vector<double>{0});
    // On (1) plus one: the attribute set to 1 is saved as 2.
    EXPECT_EQ(numbers(d, "gridonopen"), std::vector<double>{2});
    for (const char *absent : {"openrect", "visible", "globalpatchername", "defaultfocusbox",
                               "helpsidebarclosed", "workspacedisabled", "isolateaudio"})
        EXPECT_FALSE(dictionary_hasentry(d, S(absent))) << absent;
    object_free(outer);
    object_free(p);
}

// In memory index 0 is the newest box, while the document lists the oldest first. Since the reader
// adds boxes in the order of the document, writing them oldest first is what brings the same order
// back.
TEST_F(PatcherDocument, BoxesAndCordsAreWrittenInTheOrderTheyWereMade)
{
    jpatcher *p = new_patcher();
    // This entry is wrapped in "box" and the next two are bare; make_box takes both forms.
    object *a = make_box(
        p, R"({"box": {"ruvclass": "testbox", "patching_rect": [10, 20, 30, 40], "inner": "tracker"}})");
    object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "varname": "bee"})");
    object *c = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "hidden": 1})");
    ASSERT_TRUE(a && b && c);
    // Of the three boxes, c was made last and so stands at index 0.
    EXPECT_EQ(jpatcher_getnthobject(p, 0), c);
    object *x = jpatcher_doconnectobj(p, a, 0, b, 0);
    object *y = jpatcher_doconnectobj(p, b, 0, c, 0);
    ASSERT_TRUE(x && y);
    // The same outlet and inlet of the same two boxes can be joined once. The refusal is a null
    // result, and the two lines counted below show that nothing was added.
    EXPECT_EQ(jpatcher_doconnectobj(p, a, 0, b, 0), nullptr) << "a second cord between the same ends";

    dictionary *outer = nullptr;
    dictionary *d = write_patcher(p, &outer);
    std::vector<dictionary *> boxes = entries(d, "boxes", "box");
    ASSERT_EQ(boxes.size(), 3u);
    // No id was given, so the boxes are numbered from obj-1 in the order they were made.
    EXPECT_EQ(sym(boxes[0], "id"), "obj-1");
    EXPECT_EQ(sym(boxes[1], "id"), "obj-2");
    EXPECT_EQ(sym(boxes[2], "id"), "obj-3");
    EXPECT_EQ(sym(boxes[0], "ruvclass"), "testbox");
    EXPECT_EQ(numbers(boxes[0], "patching_rect"), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(sym(boxes[1], "varname"), "bee");
    // The flags are saved only when set: the first box has none of them, while the third was made
    // with "hidden" 1 and writes it.
    for (const char *absent : {"hidden", "background", "ignoreclick", "presentation", "presentation_rect"})
        EXPECT_FALSE(dictionary_hasentry(boxes[0], S(absent))) << absent;
    EXPECT_EQ(numbers(boxes[2], "hidden"), std::vector<double>{1});

    std::vector<dictionary *> lines = entries(d, "lines", "patchline");
    ASSERT_EQ(lines.size(), 2u);
    // A cord with nothing special about it is saved with its two ends and no other key.
    EXPECT_EQ(keys_of(lines[0]), (std::vector<std::string>{"source", "destination"}));
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(lines[0], S("source"), &ac, &av);
    // An end is saved as a pair, the box id and the number of the outlet or inlet. The count is
    // asserted before the first atom is read.
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), S("obj-1")) << "the oldest cord first, as a reader makes them again";
    dictionary_getatoms(lines[1], S("source"), &ac, &av);
    EXPECT_EQ(atom_getsym(av), S("obj-2"));
    object_free(outer);
    object_free(p);
}

// Checks the whole way round: make, write, free the first patcher, read the result, then send a
// message through the cord that was read.
TEST_F(PatcherDocument, ADocumentReadsBackIntoTheSameBoxesAndWorkingCords)
{
    jpatcher *p = new_patcher();
    object *a = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "tag": "A"})");
    object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "tag": "B"})");
    jpatcher_doconnectobj(p, a, 0, b, 0);
    object_attr_setsym(p, S("title"), S("round trip"));
    dictionary *outer = nullptr;
    write_patcher(p, &outer);
    // The first patcher goes before the document is read, so the document has to stand on its own
    // and cannot lean on objects of the patcher that wrote it.
    object_free(p);

    jpatcher *q = patcher_from(outer);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(object_attr_getsym(q, S("title")), S("round trip"));
    ASSERT_EQ(jpatcher_getboxcount(q), 2);
    // With two boxes, index 1 is the older one, which keeps the id obj-1, and index 0 the newer.
    EXPECT_EQ(jbox_get_id(jpatcher_getnthobject(q, 1)), S("obj-1"));
    EXPECT_EQ(jbox_get_id(jpatcher_getnthobject(q, 0)), S("obj-2"));
    ASSERT_EQ(jpatcher_getlinecount(q), 1);
    object *line = jpatcher_getnthline(q, 0);
    EXPECT_EQ(jpatchline_get_box1(line), jpatcher_getnthobject(q, 1));
    EXPECT_EQ(jpatchline_get_box2(line), jpatcher_getnthobject(q, 0));

    // The cord is a real connection: what A's object sends reaches B's.
    log().clear();
    // The message has to go to the object inside the box. It logs what it gets and passes it on,
    // so one int sent to A gives first "int 5 A" and then, through the cord, "int 5 B".
    object *innerA = jbox_get_object(jpatcher_getnthobject(q, 1));
    object_method(innerA, S("int"), static_cast<atom_long>(5));
    EXPECT_EQ(log(), (std::vector<std::string>{"int 5 A", "int 5 B"}));
    object_free(outer);
    object_free(q);
}

// Keys of a cord entry that the cord does not hold itself (a monitor's, a newer
// version's) are written back with it, the monitor's before "disabled".
TEST_F(PatcherDocument, ACordWritesBackTheKeysItDoesNotHoldItself)
{
    // The extra keys are given out of order, with "zz_later" first, so the order checked below has
    // to come from the writer. The second cord has no extra keys and shows that none spill over
    // from the first.
    dictionary *d = parse(R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker"}},
        {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "tracker"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0], "zz_later": "kept",
        "disabled": 1, "watchpoint_flags": 2, "watchpoint_id": 7}},
        {"patchline": {"source": ["obj-2", 0], "destination": ["obj-1", 0]}}]}})");
    ASSERT_NE(d, nullptr);
    jpatcher *p = patcher_from(d);
    // Freed before anything is written, so the extra keys must be held by the cord and not looked
    // up in the old document.
    object_free(d);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_getlinecount(p), 2);
    dictionary *outer = nullptr;
    dictionary *written = write_patcher(p, &outer);
    std::vector<dictionary *> lines = entries(written, "lines", "patchline");
    ASSERT_EQ(lines.size(), 2u);
    // Ends first, then the two watchpoint keys with the id before the flags, then "disabled", and
    // the key the cord does not know last.
    EXPECT_EQ(keys_of(lines[0]), (std::vector<std::string>{"source", "destination", "watchpoint_id",
                                                           "watchpoint_flags", "disabled", "zz_later"}));
    EXPECT_EQ(sym(lines[0], "zz_later"), "kept");
    EXPECT_EQ(numbers(lines[0], "watchpoint_id"), std::vector<double>{7});
    EXPECT_EQ(keys_of(lines[1]), (std::vector<std::string>{"source", "destination"}));
    object_free(outer);
    object_free(p);
}

// A paste makes room for its cords' receivers and gives back what the cords did not
// take; connections made before it stay known, so freeing their receiver still cuts
// them.
TEST_F(PatcherDocument, ConnectionsMadeBeforeAPasteOfDeadCordsAreStillCutWhenTheirReceiverGoes)
{
    jpatcher *p = new_patcher();
    object *from = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1"})");
    std::vector<object *> to;
    for (int i = 0; i < 40; ++i) to.push_back(make_box(p, R"({"ruvclass": "newobj", "text": "+ 1"})"));
    // Kept to look at the outlet's connection list directly. It belongs to the object inside the
    // first box, which the test leaves alive until the patcher is freed.
    outlet *o = outlet_nth(jbox_getobject(reinterpret_cast<jbox *>(from)), 0);
    ASSERT_NE(o, nullptr);
    // These connections are made on the outlet itself and not as patch cords, which is why the
    // patcher's line count below is still 0.
    for (object *b : to) ASSERT_EQ(outlet_add(o, jbox_getobject(reinterpret_cast<jbox *>(b))), 0);

    // Builds 3000 cords between ids that no box has. Each asks for a receiver that is never found,
    // so all the room made for them has to be given back.
    std::string doc = R"({"lines": [)";
    for (int i = 0; i < 3000; ++i)
        doc += std::string(i ? "," : "") +
               R"({"patchline": {"source": ["obj-none", 0], "destination": ["obj-gone", 0]}})";
    doc += "]}";
    dictionary *paste = parse(doc.c_str());
    ASSERT_NE(paste, nullptr);
    {
        ConsoleCapture cap;
        // The paste as a whole succeeds although none of its cords could be made; each dead cord
        // is told of by one line on the console.
        ASSERT_EQ(jpatcher_pastefromdictionary(p, paste), 0);
        EXPECT_EQ(cap.texts().size(), 3000u);
    }
    object_free(paste);
    EXPECT_EQ(jpatcher_getlinecount(p), 0);

    // Runs from the last receiver to the first. The test i-- > 0 compares before it decrements, so
    // the unsigned index does not wrap inside the loop, and in the body i is both the receiver
    // being freed and the number that should remain: after to[39] has gone, 39 connections are
    // left.
    for (size_t i = to.size(); i-- > 0;) {
        object_free(to[i]);
        long n = 0;
        // Walks the list itself rather than trusting a stored count, so a connection that was not
        // cut is seen.
        for (dll *c = o->connections; c; c = c->next) ++n;
        EXPECT_EQ(n, static_cast<long>(i)) << "after freeing receiver " << i;
    }
    EXPECT_EQ(outlet_get(o), nullptr);
    object_free(p);
}

// Ids are unique within a patcher, so a pasted box whose id is taken gets a new one. The pasted
// cords name the old ids and have to follow their boxes to the new ones.
TEST_F(PatcherDocument, BoxIdsAreUniqueAndPastedCordsJoinTheNewCopies)
{
    jpatcher *p = new_patcher();
    object *given = make_box(p, R"({"ruvclass": "testbox", "id": "obj-1"})");
    object *fresh = make_box(p, R"({"ruvclass": "testbox"})");
    EXPECT_EQ(jbox_get_id(given), S("obj-1"));
    EXPECT_EQ(jbox_get_id(fresh), S("obj-2")) << "obj-1 is taken";
    EXPECT_EQ(jpatcher_getboxfromid(p, S("obj-2")), fresh);

    // Both ids of this clipping are already in use by the two boxes above.
    dictionary *paste =
        parse(R"({"boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker"}},
                                             {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "tracker"}}],
                                  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]})");
    ASSERT_NE(paste, nullptr);
    ASSERT_EQ(jpatcher_pastefromdictionary(p, paste), 0);
    // Pasting the same dictionary again works because a paste neither consumes it nor writes the
    // new ids into it in a way that matters to the next one; it is still the caller's to free.
    ASSERT_EQ(jpatcher_pastefromdictionary(p, paste), 0);
    object_free(paste);
    // Two boxes made directly and two from each of the two pastes give 6.
    ASSERT_EQ(jpatcher_getboxcount(p), 6);
    ASSERT_EQ(jpatcher_getlinecount(p), 2);
    // Each cord joins the two boxes of its own paste.
    for (long i = 0; i < 2; ++i) {
        object *line = jpatcher_getnthline(p, i);
        // Boxes and cords are both indexed newest first, and each paste added two boxes and one
        // cord. Cord 0 is of the second paste and joins box 1 (obj-5) to box 0 (obj-6); cord 1
        // joins box 3 (obj-3) to box 2 (obj-4).
        object *first = jpatcher_getnthobject(p, 2 * i + 1);
        object *second = jpatcher_getnthobject(p, 2 * i);
        EXPECT_EQ(jpatchline_get_box1(line), first) << i;
        EXPECT_EQ(jpatchline_get_box2(line), second) << i;
    }
    std::vector<std::string> ids;
    // Counts down from the highest index to list the ids oldest first. The pasted boxes took the
    // next numbers, 3 to 6.
    for (long i = 5; i >= 0; --i) ids.push_back(jbox_get_id(jpatcher_getnthobject(p, i))->name);
    EXPECT_EQ(ids, (std::vector<std::string>{"obj-1", "obj-2", "obj-3", "obj-4", "obj-5", "obj-6"}));
    object_free(p);
}

// A document's ids "obj-N" are kept as their numbers: reading and freeing a document
// leaves no symbol of them behind, while every answer about an id stays its symbol.
TEST_F(PatcherDocument, BoxIdsBecomeSymbolsOnlyWhenAskedFor)
{
    // Numbers no other test uses, nor an earlier run of this one (which made their
    // symbols), so that the symbol table shows what the opening made.
    static int runs = 0;
    // Each run takes two numbers: the first uses 7300001 and 7300002, the second 7300003 and
    // 7300004.
    const long number = 7300001 + 2 * runs++;
    const std::string one = "obj-" + std::to_string(number), two = "obj-" + std::to_string(number + 1);
    const std::string json = R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "id": ")" +
                             one + R"(", "inner": "tracker", "tag": "A"}},
        {"box": {"ruvclass": "testbox", "id": ")" +
                             two + R"(", "inner": "tracker", "tag": "B"}}],
        "lines": [{"patchline": {"source": [")" +
                             one + R"(", 0], "destination": [")" + two + R"(", 0]}}]}})";
    dictionary *d = parse(json.c_str());
    ASSERT_NE(d, nullptr);
    jpatcher *p = patcher_from(d);
    object_free(d);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_getlinecount(p), 1);
    // The cord has found its boxes by id already at this point, before either id has a symbol.
    EXPECT_EQ(jpatchline_get_box1(jpatcher_getnthline(p, 0)), jpatcher_getnthobject(p, 1));
    // lookupsym only looks a name up. Asking through anything that makes symbols would create the
    // very symbol whose absence is checked, so these two lines have to come before the ids are
    // asked for below.
    EXPECT_EQ(lookupsym(one.c_str(), nullptr), nullptr);
    EXPECT_EQ(lookupsym(two.c_str(), nullptr), nullptr);
    object *first = jpatcher_getnthobject(p, 1);
    // The first question about the id makes its symbol; from here on it gives the same pointer as
    // the name looked up in the usual way.
    EXPECT_EQ(jbox_get_id(first), S(one.c_str()));
    EXPECT_EQ(object_attr_getsym(first, S("id")), S(one.c_str()));
    EXPECT_EQ(jpatcher_getboxfromid(p, S(one.c_str())), first) << "found once its symbol is made";
    // The second box was never asked for its id, so the lookup has to match a symbol against an id
    // still held as a number.
    EXPECT_EQ(jpatcher_getboxfromid(p, S(two.c_str())), jpatcher_getnthobject(p, 0));
    object_free(p);
}

// Ids that only look like "obj-N" are ids of their own, each found by its own text.
TEST_F(PatcherDocument, IdsNearTheNumberFormStayApart)
{
    // A lenient number parser would read 7 from "obj-7", "obj-07", "obj-+7" and "obj-7 " alike, so
    // holding them by number would make one id of four. The one with nineteen digits does not fit
    // 32 bits.
    const char *const ids[] = {
        "obj-7", "obj-07", "obj-0", "obj-", "obj-+7", "obj-7 ", "Obj-7", "obj-1234567890123456789", "7"};
    jpatcher *p = new_patcher();
    std::vector<object *> boxes;
    for (const char *id : ids) {
        const std::string json = std::string(R"({"ruvclass": "testbox", "id": ")") + id + "\"}";
        boxes.push_back(make_box(p, json.c_str()));
    }
    // Checked after all the boxes are made, so that an id taken over by a later one would show.
    // Had two been treated as equal, the later box would have been given another id.
    for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_NE(boxes[i], nullptr) << ids[i];
        EXPECT_EQ(jbox_get_id(boxes[i]), S(ids[i]));
        EXPECT_EQ(jpatcher_getboxfromid(p, S(ids[i])), boxes[i]) << ids[i];
    }
    object_free(p);
}

// The id table stays whole while it grows and while most of its boxes go again.
TEST_F(PatcherDocument, EveryBoxIsFoundByItsIdAfterManyComeAndGo)
{
    jpatcher *p = new_patcher();
    std::vector<object *> boxes;
    for (int i = 0; i < 600; ++i) boxes.push_back(make_box(p, R"({"ruvclass": "testbox"})"));
    std::vector<std::string> ids;
    // The names are copied while all the boxes live; later they are needed for the boxes that have
    // gone.
    for (object *b : boxes) ids.push_back(jbox_get_id(b)->name);
    // Keeps the boxes at 3, 13, 23 and so on up to 593, that is 60 of 600, and frees the other 540
    // from between them.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (i % 10 != 3) {
            object_free(boxes[i]);
            // The emptied slot doubles as the expected answer: looking up the id of a freed box
            // has to give null.
            boxes[i] = nullptr;
        }
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(jpatcher_getboxfromid(p, S(ids[i].c_str())), boxes[i]) << ids[i];
    // A new box takes the next number, not one that was freed.
    object *later = make_box(p, R"({"ruvclass": "testbox"})");
    // The box that held obj-600 is among those freed, so the next number cannot come from the
    // highest id still in use.
    EXPECT_EQ(jbox_get_id(later), S("obj-601"));
    EXPECT_EQ(jpatcher_getboxfromid(p, S("obj-601")), later);
    object_free(p);
}

// A new patcher has the namespace "box". A clipping that names another one is refused as a whole,
// before any of its boxes is made, and the caller still has to free it.
TEST_F(PatcherDocument, PastingFromAnotherNamespaceIsRefused)
{
    jpatcher *p = new_patcher();
    dictionary *d =
        parse(R"({"patcher": {"classnamespace": "dsp.gen", "boxes": [{"box": {"ruvclass": "testbox"}}]}})");
    ConsoleCapture cap;
    EXPECT_EQ(jpatcher_pastefromdictionary(p, d), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"cannot paste from dsp.gen into box"});
    EXPECT_EQ(jpatcher_getboxcount(p), 0);
    object_free(d);
    object_free(p);
}

// Values here differ from those of a new patcher, so each one found afterwards was taken from the
// document, apart from the gridsize, which is refused.
TEST_F(PatcherDocument, ReadingTakesTheKeysOfTheDocument)
{
    dictionary *d = parse(R"({"patcher": {"fileversion": 1, "rect": [5, 6, 700, 500], "gridonopen": 2,
        "gridsnaponopen": 1, "gridsize": [10, 12, 14], "title": "read", "locked": 0}})");
    jpatcher *p = patcher_from(d);
    ASSERT_NE(p, nullptr);
    // The saved numbers are one above the attributes: 2 is read as on (1), and the 1 of
    // "gridsnaponopen" as off (0).
    EXPECT_EQ(object_attr_getchar(p, S("gridonopen")), 1);
    EXPECT_EQ(object_attr_getchar(p, S("gridsnaponopen")), 0);
    double g[2] = {};
    object_attr_getdouble_array(p, S("gridsize"), 2, g);
    // The array is refused as a whole for its length: its first number, 10, is not taken either,
    // and the 15 of a new patcher stays.
    EXPECT_EQ(g[0], 15) << "a gridsize of three numbers is ignored";
    double r[4] = {};
    object_attr_getdouble_array(p, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 6, 700, 500}));
    EXPECT_EQ(object_attr_getchar(p, S("locked")), 0);
    object_free(d);
    object_free(p);
}

// Documents never save a toolbar id: read as documents they show the patcher
// editor's toolbars; a window made from attributes keeps the id it names, even empty.
TEST_F(PatcherDocument, DocumentsShowTheEditorsToolbarsAndToolWindowsTheirOwn)
{
    // The first two texts are documents, wrapped in "patcher"; the last two are plain attributes
    // for a window. Only a document that names no toolbar gets the editor's, and an id it does
    // name wins over that.
    const struct {
        const char *text;
        const char *toolbarid;
    } cases[] = {
        {R"({"patcher": {"fileversion": 1, "boxes": [], "lines": []}})", "patchereditor"},
        {R"({"patcher": {"fileversion": 1, "boxes": [], "toolbarid": "projectpatcher"}})", "projectpatcher"},
        {R"({"defrect": [0, 0, 100, 100], "noedit": 1, "toolbarid": ""})", ""},
        {R"({"defrect": [0, 0, 100, 100], "noedit": 1})", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        dictionary *d = parse(c.text);
        ASSERT_NE(d, nullptr);
        jpatcher *p = patcher_from(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(object_attr_getsym(p, S("toolbarid")), S(c.toolbarid));
        object_free(d);
        object_free(p);
    }
    jpatcher *bare = new_patcher();
    EXPECT_EQ(object_attr_getsym(bare, S("toolbarid")), S("")) << "a patcher made from nothing names none";
    object_free(bare);
}

// A toolbar of the interface definitions that leaves the status bar to the window
// (its first flag bit clear) hides it from a patcher that left it to the toolbar (2).
TEST_F(PatcherDocument, AToolbarNamedByTheDocumentDecidesAStatusBarLeftToIt)
{
    t_jtoolbar *plain = jtoolbar_new(S("doctest_plainbar"), 0, nullptr);
    t_jtoolbar *keeps = jtoolbar_new(S("doctest_statusbar"), 0, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(keeps, nullptr);
    // Sets the first flag bit, by which this toolbar keeps the status bar. The other toolbar was
    // made with its flags untouched.
    keeps->flags = 1;
    // Only a status bar left to the toolbar (2) is decided, and only by a toolbar that exists with
    // the bit clear: it goes to 0. An explicit 1 stays 1, and a name without a toolbar changes
    // nothing.
    const struct {
        const char *toolbar;
        long statusbar, after;
    } cases[] = {
        {"doctest_plainbar", 2, 0},
        {"doctest_plainbar", 1, 1},
        {"doctest_statusbar", 2, 2},
        {"doctest_nobar", 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.toolbar) + " " + std::to_string(c.statusbar));
        jpatcher *p = new_patcher();
        // Has to come before the toolbar id is set, because setting the id is the moment at which
        // the status bar is decided.
        object_attr_setlong(p, S("statusbarvisible"), c.statusbar);
        EXPECT_EQ(object_attr_setsym(p, S("toolbarid"), S(c.toolbar)), RUV_ERR_NONE);
        // The id is kept as given, even for "doctest_nobar", which names no toolbar.
        EXPECT_EQ(object_attr_getsym(p, S("toolbarid")), S(c.toolbar));
        EXPECT_EQ(object_attr_getlong(p, S("statusbarvisible")), c.after);
        object_free(p);
    }
}

// The document being read is found through the thing of the symbol #PD, so the test binds
// dictionaries there by hand and no patcher is needed.
TEST_F(PatcherDocument, TheDocumentBeingReadTellsItsVersion)
{
    EXPECT_EQ(jpatcher_dictionary_modernui(), 1) << "no document is being read";
    symbol *pd = S("#PD");
    dictionary *old = parse(R"({"boxes": []})");
    dictionary *modern = parse(R"({"appversion": {"major": 8, "minor": 0, "revision": 3, "modernui": 1}})");
    pd->thing = old;
    // With no "appversion" the version counts as 5 and the document as not modern, whereas with no
    // document bound at all the answer is modern.
    EXPECT_EQ(jpatcher_dictionary_version(), 5) << "a document without appversion";
    EXPECT_EQ(jpatcher_dictionary_modernui(), 0);
    pd->thing = modern;
    EXPECT_EQ(jpatcher_dictionary_version(), 8);
    EXPECT_EQ(jpatcher_dictionary_modernui(), 1);
    // Unbound before the dictionaries are freed. The symbol lives on after this test, and its
    // thing would otherwise point at freed memory for whatever reads it next.
    pd->thing = nullptr;
    object_free(old);
    object_free(modern);
}

// Without a view the patcher holds the lock itself; with one linked, setting the lock has to reach
// the view as well.
TEST_F(PatcherDocument, TheLockIsKeptWithoutViewsAndHandedToViews)
{
    jpatcher *p = new_patcher();
    EXPECT_EQ(jpatcher_set_locked(reinterpret_cast<object *>(p), 0), RUV_ERR_NONE);
    EXPECT_EQ(jpatcher_get_locked(reinterpret_cast<object *>(p)), 0);
    object *view = recordingview_new(1);
    // The view starts unlocked, so the 1 found in it below can only have come through the patcher.
    object_attr_setchar(view, S("locked"), 0);
    jpatcher_linkview(p, view);
    jpatcher_set_locked(reinterpret_cast<object *>(p), 1);
    EXPECT_EQ(object_attr_getchar(view, S("locked")), 1);
    EXPECT_EQ(jpatcher_get_locked(reinterpret_cast<object *>(p)), 1);
    // Unlinked first, so that the patcher does not keep a pointer to a view that has been freed.
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
}

// A name already taken gets a bracketed number: the second "mixer" becomes "mixer[1]". A patcher
// that gives its name up makes it free for the next one.
TEST_F(PatcherDocument, GlobalPatcherNamesAreMadeUnique)
{
    jpatcher *a = new_patcher();
    jpatcher *b = new_patcher();
    object_attr_setsym(a, S("globalpatchername"), S("mixer"));
    object_attr_setsym(b, S("globalpatchername"), S("mixer"));
    EXPECT_EQ(object_attr_getsym(a, S("globalpatchername")), S("mixer"));
    EXPECT_EQ(object_attr_getsym(b, S("globalpatchername")), S("mixer[1]"));
    // An empty name releases "mixer", while b goes on holding "mixer[1]". The third patcher
    // therefore gets the plain name and not a numbered one.
    object_attr_setsym(a, S("globalpatchername"), S(""));
    jpatcher *c = new_patcher();
    object_attr_setsym(c, S("globalpatchername"), S("mixer"));
    EXPECT_EQ(object_attr_getsym(c, S("globalpatchername")), S("mixer")) << "only the first name was freed";
    object_free(a);
    object_free(b);
    object_free(c);
}

// Each axis is judged by itself: the 1 is not above one, so x keeps its 15, while the 20 beside it
// is taken for y.
TEST_F(PatcherDocument, GridsizeKeepsSizesNotAboveOne)
{
    jpatcher *p = new_patcher();
    double v[2] = {1, 20};
    object_attr_setdouble_array(p, S("gridsize"), 2, v);
    double g[2] = {};
    object_attr_getdouble_array(p, S("gridsize"), 2, g);
    EXPECT_EQ(g[0], 15);
    EXPECT_EQ(g[1], 20);
    object_free(p);
}

// A path joins the ids of the holding boxes with "::", from the top patcher down to the box. The
// nesting here is three patchers deep, to get one short path and one that is too long.
TEST_F(PatcherDocument, BoxPathsNameTheHoldingBoxesAndRefuseOverlongPaths)
{
    // Either id alone would fit a path. Joined they do not: 6 for "holder", 1500 and 1500, and two
    // separators of 2 make 3010 bytes, above the limit of 2047.
    std::string inner_id(1500, 'i');
    std::string outer_id(1500, 'o');
    const std::string json =
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "testsub", "id": "holder", "patchers": [
        {"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "id": "inner"}},
                               {"box": {"ruvclass": "testsub", "id": ")" +
        outer_id + R"(", "patchers": [
            {"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "id": ")" +
        inner_id + R"("}}]}}]}}]}}]}}]}})";
    dictionary *d = parse(json.c_str());
    ASSERT_NE(d, nullptr);
    jpatcher *p = patcher_from(d);
    object_free(d);
    object *holder = jpatcher_getboxfromid(p, S("holder"));
    ASSERT_NE(holder, nullptr);
    jpatcher *sub = nullptr;
    // The number after the dot picks a patcher held by the box, counting from 1. The box is the
    // return value and the patcher comes back through the pointer.
    EXPECT_EQ(jpatcher_getboxfromid_ex(p, S("holder.1"), &sub), holder);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jpatcher_getboxfromid_ex(p, S("holder.0"), &sub), nullptr);
    // Asked again because the refused lookup above was given the same pointer, and sub should not
    // depend on what that call left in it.
    jpatcher_getboxfromid_ex(p, S("holder.1"), &sub);
    object *inner = jpatcher_getboxfromid(sub, S("inner"));
    EXPECT_EQ(jbox_get_boxpath(reinterpret_cast<jbox *>(inner)), S("holder::inner"));
    EXPECT_EQ(jpatcher_gettoppatcher(sub), p);
    EXPECT_EQ(object_top_patcher(reinterpret_cast<object *>(sub)), reinterpret_cast<object *>(p))
        << "message delivery finds the top-level patcher";

    object *deep_holder = jpatcher_getboxfromid(sub, S(outer_id.c_str()));
    jpatcher *deep = nullptr;
    // Here the lookup starts from the subpatcher, where the box with the long id lives; ids are
    // looked up in the one patcher they are asked of.
    jpatcher_getboxfromid_ex(sub, gensym((outer_id + ".1").c_str()), &deep);
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(deep_holder, nullptr);
    object *deepest = jpatcher_getboxfromid(deep, S(inner_id.c_str()));
    ConsoleCapture cap;
    // An overlong path gives null and one line on the console, not a path cut short.
    EXPECT_EQ(jbox_get_boxpath(reinterpret_cast<jbox *>(deepest)), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"box path longer than 2047 bytes"});
    object_free(p);
}

// Two cases that end differently: an entry with an unknown class still gives a box, a placeholder
// marked as bogus, while an entry with no class at all gives none.
TEST_F(PatcherDocument, AMissingClassIsReported)
{
    jpatcher *p = new_patcher();
    ConsoleCapture cap;
    object *placeholder = make_box(p, R"({"ruvclass": "nosuchclass_xyz"})");
    ASSERT_NE(placeholder, nullptr) << "a placeholder stands in for the missing class";
    EXPECT_EQ(jbox_get_bogus(reinterpret_cast<jbox *>(placeholder)), 1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"nosuchclass_xyz: no such object"});
    // The capture keeps all that was said since it was made, so it is emptied to let the next
    // check see only its own line.
    cap.clear();
    EXPECT_EQ(make_box(p, R"({"patching_rect": [0, 0, 10, 10]})"), nullptr) << "no class name";
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"box without id has no class: not made"});
    object_free(p);
}

// A class of the box namespace that makes a plain object, not a box.
int g_plain_freed = 0;

// Returns an object of a second class, registered under "nobox", whose record is no larger than a
// plain object. The code that asked for a box therefore gets something with no jbox in it and has
// to notice that before treating it as one.
void *plainthing_new(symbol *, long, atom *)
{
    static ruvclass *c = [] {
        // Made once, at the first call, because the static is initialised a single time. The free
        // function is a lambda without captures; the unary plus turns it into a function pointer,
        // which can then be cast to a method.
        ruvclass *made = class_new("plainthing_record", nullptr,
                                   reinterpret_cast<method>(+[](object *) { ++g_plain_freed; }),
                                   sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return object_alloc(c);
}

// To the user this looks like a missing class: the same message and a placeholder. The difference
// is that an object was made, and it has to be freed exactly once.
TEST_F(PatcherDocument, AClassThatMakesNoBoxLeavesAPlaceholderAndFreesItsObject)
{
    static ruvclass *c = [] {
        ruvclass *made = class_new("plainthing", reinterpret_cast<method>(plainthing_new), nullptr,
                                   sizeof(object), nullptr, atomtype_gimme, 0);
        class_register(gensym("box"), made);
        return made;
    }();
    ASSERT_NE(c, nullptr);
    jpatcher *p = new_patcher();
    ConsoleCapture cap;
    // The counter is global and would carry over when the test is repeated in one process.
    g_plain_freed = 0;
    object *placeholder = make_box(p, R"({"ruvclass": "plainthing", "id": "obj-1"})");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(jbox_get_bogus(reinterpret_cast<jbox *>(placeholder)), 1);
    EXPECT_EQ(g_plain_freed, 1) << "the object that is not a box is not kept anywhere";
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"plainthing: no such object"});
    object_free(p);
}

// The old form passes plain numbers instead of a dictionary. The first four are taken as the rect
// unchanged, and the lock ends up 0, where a patcher made from nothing has 1.
TEST_F(PatcherDocument, LegacyNumbersGiveTheRectAndTheLockAndKeepThePatcherCurrent)
{
    atom av[6];
    const double values[6] = {10, 20, 300, 200, 0, 0};
    for (int i = 0; i < 6; ++i) atom_setfloat(av + i, values[i]);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 6, av));
    ASSERT_NE(p, nullptr);
    double r[4] = {};
    object_attr_getdouble_array(p, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{10, 20, 300, 200}));
    EXPECT_EQ(object_attr_getchar(p, S("locked")), 0);
    EXPECT_EQ(object_attr_getchar(p, S("importing")), 1);
    EXPECT_EQ(S("#P")->thing, p) << "legacy text goes on filling it";
    // The symbol outlives the patcher, so it is unbound before the patcher is freed.
    S("#P")->thing = nullptr;
    object_free(p);
}

// A grid step of 1 or less, or one that is no finite number, would leave the grid
// nothing to step by (its painting never ended): a document's and a message's are
// taken only as the attribute takes them.
// A step of 0 turns that axis' grid and snapping off; any other step is taken only
// when the grid can step by it.
TEST_F(PatcherDocument, GridSizesAreTakenOnlyWhenTheGridCanStepByThem)
{
    // The point 22 goes to the nearest multiple of the step. With 15 that is 15, 7 away, rather
    // than 30, 8 away; with 30 it is 30, and with 40 it is 40, 18 away against 22. With a step of
    // 0 the coordinate stays 22. A refused step leaves the 15 of a new patcher, each axis for
    // itself.
    struct Case {
        const char *saved;
        double x, y;
        double snapped_x, snapped_y;  // the point (22, 22) snapped to the grid
    } cases[] = {
        {"[20, 30]", 20, 30, 20, 30}, {"[1e-300, 0.5]", 15, 15, 15, 15}, {"[1e999, 40]", 15, 40, 15, 40},
        {"[-15, 0]", 15, 0, 15, 22},  {"[0, 15]", 0, 15, 22, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved);
        const std::string text = std::string(R"({"patcher": {"gridsize": )") + c.saved + "}}";
        dictionary *d = parse(text.c_str());
        ASSERT_NE(d, nullptr);
        jpatcher *p = patcher_from(d);
        object_free(d);
        ASSERT_NE(p, nullptr);
        double x = 0, y = 0;
        ASSERT_EQ(jpatcher_get_gridsize(reinterpret_cast<object *>(p), &x, &y), 0);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // The call reads the point from these two and writes the snapped point back, so they are
        // set anew for each case.
        double sx = 22, sy = 22;
        jpatcher_snappointtogrid(p, &sx, &sy);
        EXPECT_EQ(sx, c.snapped_x);
        EXPECT_EQ(sy, c.snapped_y);
        atom huge[2];
        atom_setfloat(huge, HUGE_VAL);
        atom_setfloat(huge + 1, -HUGE_VAL);
        // Takes the way of a message instead of a document, with an infinite step on both axes.
        // The expected values stay those read from the document, so a step of 0 also has to
        // survive it.
        object_attr_setvalueof(p, S("gridsize"), 2, huge);
        ASSERT_EQ(jpatcher_get_gridsize(reinterpret_cast<object *>(p), &x, &y), 0);
        EXPECT_EQ(x, c.x) << "an infinite step set by message is not taken";
        EXPECT_EQ(y, c.y);
        object_free(p);
    }
}

// Each wrong entry is skipped with one line and reading goes on behind it, so the two good boxes
// are made although bad ones come before them.
TEST_F(PatcherDocument, MalformedDocumentsAreReadWithoutHarm)
{
    dictionary *d = parse(R"({"patcher": {"rect": ["a", "b"], "gridsize": "wide", "title": 5,
        "boxes": [3, "text", {"nobox": 1}, {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker"}},
                  {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "tracker"}}],
        "lines": ["x", {"patchline": 1}, {"patchline": {"source": ["nothere", 0], "destination": ["obj-2", 0]}},
                  {"patchline": {"source": ["obj-1", -1], "destination": ["obj-2", 0]}},
                  {"patchline": {"source": ["obj-1", 0]}},
                  {"patchline": {"source": ["obj-1", 7], "destination": ["obj-2", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 9]}}]}})");
    ASSERT_NE(d, nullptr);
    // In place before the patcher is made, because the lines are printed while the document is
    // being read.
    ConsoleCapture cap;
    jpatcher *p = patcher_from(d);
    object_free(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(p), 2);
    // Ten lines, boxes first and then cords, in the order of the document: 3 and "text" are no
    // dictionaries, and {"nobox": 1} names no class. Then come "x", the patchline that is a
    // number, the unknown box, outlet -1, the missing destination told as (none), outlet 7 and
    // inlet 9.
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"box entry is not a dictionary: not made",
                                        "box entry is not a dictionary: not made",
                                        "box without id has no class: not made",
                                        "patchcord entry holds no patchline dictionary: deleting patchcord",
                                        "patchcord entry holds no patchline dictionary: deleting patchcord",
                                        "patchcord from nothere to obj-2: no such box: deleting patchcord",
                                        "patchcord outlet out of range: deleting patchcord",
                                        "patchcord from obj-1 to (none): no such box: deleting patchcord",
                                        "patchcord outlet out of range: deleting patchcord",
                                        "patchcord inlet out of range: deleting patchcord"}));
    EXPECT_EQ(jpatcher_getlinecount(p), 0) << "a saved cord that lost a box is dropped";
    object_free(p);

    // Boxes and cords that are no arrays at all are said to be wrong too.
    d = parse(R"({"patcher": {"boxes": "none", "lines": {"source": ["obj-1", 0]}}})");
    ASSERT_NE(d, nullptr);
    cap.clear();
    p = patcher_from(d);
    object_free(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(p), 0);
    // A value that is not an array is treated as one bad entry, so the text and the dictionary
    // give one line each. The dictionary under "lines" is not taken for a cord, although it has a
    // "source".
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "box entry is not a dictionary: not made",
                               "patchcord entry holds no patchline dictionary: deleting patchcord"}));
    object_free(p);
}

// Whether an object is a box is answered from what the asking thread found before: an
// answer that a class makes none holds only until another class is made a box class.
TEST_F(PatcherDocument, AClassMadeABoxClassAfterItsObjectsWereRefusedMakesBoxes)
{
    // A class of its own each time the test runs: a box class stays one.
    static int runs = 0;
    const std::string name = "doctest_latebox" + std::to_string(++runs);
    // Reset before the class is made, since an earlier run in the same process left it true.
    g_latebox_marked = false;
    g_latebox = class_new(name.c_str(), ruvtest::as_method(latebox_new), ruvtest::as_method(latebox_free),
                          sizeof(LateBox), nullptr, atomtype_gimme, 0);
    ASSERT_NE(g_latebox, nullptr);
    // Registered under "box" while it is not yet a box class, so a document can name it and its
    // constructor runs, yet what it makes is refused.
    class_register(S("box"), g_latebox);
    const std::string doc =
        R"({"patcher": {"boxes": [{"box": {"ruvclass": ")" + name + R"(", "id": "obj-1"}}]}})";
    // Opens the document in a new patcher and tells the class of its box obj-1, or "(none)" if
    // there is no patcher or no such box. The patcher is freed before it returns, so no object
    // made while the class was unmarked lives on when the flag is changed.
    auto class_of_box = [&]() {
        dictionary *d = parse(doc.c_str());
        jpatcher *p = d ? patcher_from(d) : nullptr;
        if (d) object_free(d);
        object *box = p ? jpatcher_getboxfromid(p, S("obj-1")) : nullptr;
        // Copied into a string while the box still exists; the patcher that holds it is freed on
        // the next line.
        std::string made = box ? object_classname(box)->name : "(none)";
        if (p) object_free(p);
        return made;
    };
    {
        ConsoleCapture cap;
        EXPECT_EQ(class_of_box(), "juibogus") << "no box class yet: a placeholder keeps the entry";
        // Asked a second time so that the answer remembered from the first opening is used as
        // well.
        EXPECT_EQ(class_of_box(), "juibogus");
    }
    // The class is made a box class and the flag set together, before the next opening: from then
    // on the constructor sets up a jbox and the free function releases it.
    jbox_initclass(g_latebox, 0);
    g_latebox_marked = true;
    EXPECT_EQ(class_of_box(), name);
}

// A box class leaves the set of box classes when it is freed: a later class made at its
// address is not a box class until it is made one.
TEST_F(PatcherDocument, AFreedBoxClassIsNoLongerABoxClass)
{
    // No constructor is given because no object is made of it; only whether the class is counted
    // as a box class matters.
    ruvclass *c = class_new("doctest_freedbox", nullptr, nullptr, sizeof(jbox), nullptr, 0);
    ASSERT_NE(c, nullptr);
    jbox_initclass(c, 0);
    EXPECT_TRUE(jbox_class_marked(c));
    class_free(c);
    // The class is gone, so c is only an address here and nothing may be read through it.
    EXPECT_FALSE(jbox_class_marked(c)) << "only the address is compared";
}

// The opener gives its document up to the patcher, which frees each box's and cord's
// entry once it is made, and the program's opening function reads each entry from the
// file's text as its box or cord is made: what was made, said, heard at load time and
// saved is the same as from a document the caller keeps, and as from the same file
// read whole and given up; a file that does not read says the same and makes nothing.
TEST_F(PatcherDocument, ADocumentGivenUpWhileItsPatcherIsMadeOpensAsOneThatIsKept)
{
    // The ids obj-1 and obj-2 are used in the top patcher and again in the subpatcher, so a cord
    // joined in the wrong patcher would show. Objects that act at load time sit on both levels, so
    // the log also tells in which order they ran.
    const std::string subpatchers_and_cords = R"({"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "loadbang", "tag": "top-loadbang"}},
            {"box": {"ruvclass": "testsub", "id": "obj-2", "patchers": [
                {"patcher": {"boxes": [
                    {"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker", "tag": "sub-tracker"}},
                    {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "preset", "tag": "sub-preset"}}],
                    "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}}]}},
            {"box": {"ruvclass": "testbox", "id": "obj-3", "inner": "preset", "tag": "top-preset"}}],
            "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0], "order": 1}},
                      {"patchline": {"source": ["obj-3", 0], "destination": ["obj-1", 0]}}]}})";
    std::string crlf;
    // Turns the line ends into carriage return and line feed; with the byte-order mark put in
    // front below, this is the form that only the two ways through a file can open.
    for (char c : subpatchers_and_cords) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<std::string> documents = {
        subpatchers_and_cords,
        R"({"patcher": {"boxes": [3, "text", {"nobox": 1}, {"box": {"ruvclass": "testbox", "id": "obj-1"}},
                      {"box": {"ruvclass": "nosuchclass", "id": "obj-2"}}],
            "lines": ["x", {"patchline": 1}, {"patchline": {"source": ["nothere", 0], "destination": ["obj-1", 0]}},
                      {"patchline": {"source": ["obj-1", 0], "destination": ["obj-1", 0]}}]}})",
        R"({"boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "tracker", "tag": "bare"}}]})",
        // Cords before boxes; the patcher's attributes and groups after both.
        R"({"patcher": {"lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}],
            "boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "inner": "loadbang", "tag": "first"}},
                      {"box": {"ruvclass": "testbox", "id": "obj-2", "inner": "tracker", "tag": "second"}}],
            "rect": [10.0, 20.0, 300.0, 200.0], "title": "after", "default_fontsize": 14.0, "bglocked": 1,
            "boxgroups": [{"boxes": ["obj-1", "obj-2"]}], "dependency_cache": []}})",
        "\xef\xbb\xbf" + crlf,
    };
    // What one opening leaves to compare. The counts stay -1 when no patcher was made, which keeps
    // that apart from a patcher with no boxes.
    struct Opened {
        std::vector<std::string> said, heard;
        std::string saved;
        long boxes = -1, lines = -1;
    };
    // Kept: the caller frees the document; given up: the patcher frees it as it goes;
    // from the file, read whole and given up as the opener did, or as the opener does.
    enum class Way { Kept, GivenUp, FileReadWhole, FileAsRead };
    // HOME has to be set, because the path is built straight from what getenv returns.
    const std::filesystem::path folder = std::filesystem::path(getenv("HOME")) / "opened_both_ways";
    std::filesystem::create_directories(folder);
    const short path = ruvtest::folder_id(folder);
    // Opens one text in one of the four ways and gathers the results. The text is parsed in memory
    // for the first two ways and goes through a file for the others.
    auto open = [&](const std::string &text, Way way) {
        Opened o;
        dictionary *d = nullptr;
        if (way == Way::Kept || way == Way::GivenUp) {
            d = parse(text.c_str());
            if (!d) return o;
        } else {
            ruvtest::write_file(folder / "doc.json", text);
        }
        // The log is shared by all the openings, so it is emptied for each one.
        log().clear();
        ConsoleCapture cap;
        jpatcher *p = nullptr;
        switch (way) {
            case Way::Kept:
                p = patcher_from(d);
                // Here the caller still owns the dictionary and frees it, after the patcher is
                // complete.
                object_free(d);
                break;
            case Way::GivenUp:
                // Ownership passes with this call, so d is not freed here; freeing it would be a
                // second time.
                p = jpatcher_new_fromdocument(d);
                break;
            case Way::FileReadWhole:
                if (dictionary_read("doc.json", path, &d) != 0 || !d) {
                    error("doc.json: cannot read patcher document");
                } else if (object *inner = nullptr;
                           dictionary_getdictionary(d, S("patcher"), &inner) != RUV_ERR_NONE || !inner) {
                    error("doc.json: not a patcher document");
                    // The document was not handed over on this path, so it is still owned here and
                    // has to be freed.
                    object_free(d);
                } else {
                    // The whole dictionary is given up, not the inner one found by the check
                    // above.
                    p = jpatcher_new_fromdocument(d);
                }
                break;
            case Way::FileAsRead:
                p = jpatcher_readdocument("doc.json", path);
                break;
        }
        // Copied before the patcher is saved, so these are the lines of the opening alone.
        o.said = cap.texts();
        o.heard = log();
        // A failed opening still returns what was said and heard, which is what the cases with
        // errors compare.
        if (!p) return o;
        o.boxes = jpatcher_getboxcount(p);
        o.lines = jpatcher_getlinecount(p);
        char **h = nullptr;
        if (jpatcher_savetohandle(p, &h) == 0 && h) {
            // The handle's size counts the closing zero byte, which is left out of the string.
            o.saved.assign(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
            sysmem_freehandle(h);
        }
        object_free(p);
        return o;
    };
    // Compares field by field, so a failure tells which part differs.
    auto expect_same = [](const Opened &a, const Opened &b) {
        EXPECT_EQ(a.boxes, b.boxes);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.said, b.said);
        EXPECT_EQ(a.heard, b.heard);
        EXPECT_EQ(a.saved, b.saved);
    };
    for (const std::string &text : documents) {
        SCOPED_TRACE(text);
        // Reading the whole file first is the reference for reading it entry by entry. The
        // document without "patcher" is refused by both, with counts of -1, while the same text
        // opens below when it is passed as a dictionary.
        const Opened whole = open(text, Way::FileReadWhole);
        expect_same(open(text, Way::FileAsRead), whole);
        // Only a file's reader drops a byte-order mark.
        if (text.rfind("\xef\xbb\xbf", 0) == 0) {
            EXPECT_GT(whole.boxes, 0);
            continue;
        }
        const Opened kept = open(text, Way::Kept);
        // Without this, two openings that both failed would count as equal.
        ASSERT_GT(kept.boxes, 0);
        EXPECT_FALSE(kept.saved.empty());
        expect_same(open(text, Way::GivenUp), kept);
    }
    // Errors anywhere, a box of a missing class before them: the reader's lines, and no
    // box is made.
    const std::string errors[] = {
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "nosuchclass", "id": "obj-1"}},
            {"box": {"ruvclass": "testbox", "id": "obj-2" "inner": "loadbang"}}]}})",
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "nosuchclass", "id": "obj-1"}}],
            "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-1", 0]]}}]}})",
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "nosuchclass", "id": "obj-1"}}], "title": "x" "y"}})",
        R"({"patcher": {"boxes": [{"box": {"ruvclass": "nosuchclass", "id": "obj-1"}}, {"box": {"id": "ob)",
        std::string("{\"patcher\": {\"boxes\": [\x01\x02\xfe\xff\x00\x10", 28),
        R"({"boxes": [{"box": {"ruvclass": "nosuchclass", "id": "obj-1"}}]})",
    };
    for (const std::string &text : errors) {
        SCOPED_TRACE(text);
        // Where a missing class comes before the error, a reader that made boxes before finding
        // the error would print "no such object" for it. Equal lines therefore show that the text
        // is checked to its end before the first box is made.
        const Opened whole = open(text, Way::FileReadWhole);
        EXPECT_EQ(whole.boxes, -1) << "no patcher";
        EXPECT_FALSE(whole.said.empty());
        expect_same(open(text, Way::FileAsRead), whole);
    }
}

// Keys with the local prefix in a document are made in the local-name context the
// document was opened in, the keys of the boxes made after a box that changed the
// context too, whether the entries are read as their boxes are made or read whole
// first.
TEST_F(PatcherDocument, LocalNamesOfADocumentTakeTheContextItWasOpenedIn)
{
    // The class stays registered for the life of the process, so a repeated run uses the one
    // already made.
    if (!g_contextbox) {
        g_contextbox =
            class_new("doctest_contextbox", ruvtest::as_method(contextbox_new),
                      ruvtest::as_method(contextbox_free), sizeof(ContextBox), nullptr, atomtype_gimme, 0);
        ASSERT_NE(g_contextbox, nullptr);
        g_contextbox->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(g_contextbox, 0);
        class_register(S("box"), g_contextbox);
    }
    const long number_before = utils_getcontextnumber();
    // Switches the context off and returns whether it was in use, so that both settings can be put
    // back at the end.
    const long inuse_before = utils_usecontext(0);
    // With the context in use and the number 12, "---key" is read as "012key". If the first box's
    // change reached the second entry, the first case would give "034key", the second a numbered
    // key instead of "---key", and the third would leave the dashes.
    const struct {
        const char *what;
        long inuse, number;  // the context the document is opened in
        const char *change;  // what the first box does to it
        std::vector<std::string> seen;
    } cases[] = {
        {"opened in it, a box moves it", 1, 12, R"("setcontext": 34)", {"012key"}},
        {"opened without it, a box starts it", 0, 12, R"("setcontext": 34, "usecontext": 1)", {"---key"}},
        {"opened in it, a box stops it", 1, 12, R"("usecontext": 0)", {"012key"}},
    };
    const std::filesystem::path folder = std::filesystem::path(getenv("HOME")) / "local_names";
    std::filesystem::create_directories(folder);
    const short path = ruvtest::folder_id(folder);
    for (const auto &c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", read whole" : ", read as made"));
            ruvtest::write_file(folder / "doc.json", std::string(R"({"patcher": {"boxes": [
                {"box": {"ruvclass": "doctest_contextbox", "id": "obj-1", )") +
                                                         c.change + R"(}},
                {"box": {"ruvclass": "doctest_contextbox", "id": "obj-2", "---key": 1}}]}})");
            // Set immediately before the opening, because the context in force at that moment is
            // the one the whole document has to keep.
            utils_setcontext(c.number);
            utils_usecontext(c.inuse);
            g_context_seen.clear();
            jpatcher *p = nullptr;
            dictionary *d = nullptr;
            // Either the file is read while its boxes are made, or it is read to a dictionary
            // first, which is then given up to the patcher and so not freed here.
            if (!whole)
                p = jpatcher_readdocument("doc.json", path);
            else if (dictionary_read("doc.json", path, &d) == 0 && d)
                p = jpatcher_new_fromdocument(d);
            // Switched off right after the opening and before the assertion, as a box may have
            // left it on and a failed assertion returns at once.
            utils_usecontext(0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(jpatcher_getboxcount(p), 2);
            EXPECT_EQ(g_context_seen, c.seen);
            object_free(p);
        }
    }
    utils_setcontext(number_before);
    utils_usecontext(inuse_before);
}
