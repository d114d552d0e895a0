// Patcher documents that open and run: object boxes made from their text, cords
// connected and firing by receiver position, placeholders that keep their keys and
// grow ports, the cord messages of the patcher, pasting, retyping object boxes, and
// the console lines of documents that are broken in one place or another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/loader.h"
#include "ruv/msgdebug.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// ---- a recording class: "patchrun_rec tag outlets proxies" ----

std::vector<std::string> &heard()
{
    // A function-local static makes one list that all patchrun_rec objects of the process write
    // to, so the order of its lines is the order in which objects across a whole patcher got their
    // messages. It outlives a test and has to be cleared before each sequence that is compared.
    static std::vector<std::string> list;
    return list;
}

// The object header comes first, so the pointer from object_alloc serves both as a Rec and as the
// object that inlets and outlets are appended to. The out field holds the first outlet appended,
// or null when none was asked for; further outlets exist only as ports for cords and nothing is
// sent through them.
struct Rec {
    object ob;
    symbol *tag;
    outlet *out;
};

ruvclass *g_rec = nullptr;

void rec_anything(Rec *x, symbol *s, long ac, atom *av)
{
    std::string line = std::string(x->tag->name) + " " + s->name;
    for (long i = 0; i < ac; ++i) line += " " + std::to_string(atom_getlong(av + i));
    // The line is noted before the message is passed on. Receivers run inside the outlet call, so
    // a sender's line stands before the lines of everything it sets off, and a whole chain reads
    // depth first.
    heard().push_back(line);
    if (x->out) outlet_anything(x->out, s, ac, av);
}

void rec_bang(Rec *x)
{
    heard().push_back(std::string(x->tag->name) + " bang");
    if (x->out) outlet_bang(x->out);
}

void rec_int(Rec *x, atom_long n)
{
    heard().push_back(std::string(x->tag->name) + " int " + std::to_string(n));
    if (x->out) outlet_int(x->out, n);
}

// Reads its arguments by position and falls back when they are absent: "src 1 0" gives the tag
// src, one outlet and no proxy, while no arguments at all give the tag rec without extra ports.
// Proxies add to the inlet the object has anyway, so one proxy makes two inlets.
void *rec_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Rec *>(object_alloc(g_rec));
    if (!x) return nullptr;
    x->tag = ac > 0 ? atom_getsym(av) : S("rec");
    const long outlets = ac > 1 ? static_cast<long>(atom_getlong(av + 1)) : 0;
    const long proxies = ac > 2 ? static_cast<long>(atom_getlong(av + 2)) : 0;
    for (long i = 0; i < proxies; ++i) inlet_append(&x->ob, x, nullptr, nullptr);
    for (long i = 0; i < outlets; ++i) {
        outlet *o = outlet_append(&x->ob, nullptr, nullptr);
        // Only the first pass finds the field empty. This relies on object_alloc returning zeroed
        // memory, as do the handlers, which test the field for null on an object made without
        // outlets.
        if (!x->out) x->out = o;
    }
    return x;
}

// A box class of its own (a user-interface class), to be typed into an object box.
struct Ui {
    // The box must stay the first member, since pointers to this struct are used as box and object
    // pointers.
    jbox b;
};
ruvclass *g_ui = nullptr;

void *ui_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Ui *>(object_alloc(g_ui));
    if (!x) return nullptr;
    // The box part is set up before jbox_ready announces it. If the set-up fails, the object is
    // freed and null returned, so no half-made box reaches the caller.
    if (jbox_new(&x->b, 0, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    jbox_ready(&x->b);
    return x;
}

void ui_free(Ui *x)
{
    jbox_free(&x->b);
}

// Runs before every test, but each class is made and registered once per process, guarded by its
// global pointer. The two initclass calls in the middle stand outside the guards and are repeated
// each time, so they have to tolerate that.
void register_rec()
{
    if (!g_ui) {
        g_ui = class_new("patchrun_ui", as_method(ui_new), as_method(ui_free), sizeof(Ui), nullptr,
                         atomtype_gimme, 0);
        g_ui->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(g_ui, 0);
        class_set_ui(g_ui, 1);
        class_register(S("box"), g_ui);
    }
    jbogus_initclass();
    jnewobj_initclass();
    if (g_rec) return;
    g_rec = class_new("patchrun_rec", as_method(rec_new), nullptr, sizeof(Rec), nullptr, atomtype_gimme, 0);
    class_addmethod(g_rec, as_method(rec_bang), "bang", 0);
    class_addmethod(g_rec, as_method(rec_int), "int", atomtype_long, 0);
    // Takes the messages that have no handler of their own, so bang and int do not arrive here and
    // are logged in their own format.
    class_addmethod(g_rec, as_method(rec_anything), "anything", atomtype_gimme, 0);
    class_register(S("box"), g_rec);
}

class DocumentRunTest : public PatcherTest {
protected:
    // The base set-up comes first, because registering classes needs the system it brings up. The
    // list is emptied last so that lines left by an earlier test are not compared with this one's.
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_rec();
        heard().clear();
    }

    // Splits the full path into a path number and a bare file name, then loads by these two; the
    // bare name is what appears in the console lines about the document. Returns null when the
    // path does not resolve or the load fails; otherwise the caller owns the patcher and releases
    // it with object_free.
    static jpatcher *open_fixture(const char *file)
    {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        const std::string full = std::string(RUV_FIXTURES_DIR "/run/") + file;
        if (path_frompathname(full.c_str(), &path, name) != 0) return nullptr;
        return static_cast<jpatcher *>(fileload(name, path));
    }

    static object *box(jpatcher *p, const char *id) { return jpatcher_getboxfromid(p, S(id)); }
    // Gives the object inside the box, which is what receives messages and has the class named in
    // the text. An id that is not found hands null on to jbox_get_object, so use ids the fixture
    // is known to hold.
    static object *inner(jpatcher *p, const char *id) { return jbox_get_object(box(p, id)); }

    // Keeps the console lines that contain the given part, in the order they were posted, so a
    // test can compare one kind of message exactly while ignoring the rest.
    static std::vector<std::string> texts_with(const ConsoleCapture &cap, const std::string &part)
    {
        std::vector<std::string> found;
        for (const std::string &t : cap.texts())
            if (t.find(part) != std::string::npos) found.push_back(t);
        return found;
    }

    // Ports count from zero, and the ends are ordered: b1 with outlet o is the source, b2 with
    // inlet i the receiver. Swapping the boxes asks for a different cord.
    static object *cord(jpatcher *p, object *b1, long o, object *b2, long i)
    {
        return jpatcher_findpatchline(p, b1, o, b2, i);
    }
};

// ---- opening and running ----

TEST_F(DocumentRunTest, EveryKindOfBoxIsMadeAndTheCordsFireRightToLeft)
{
    ConsoleCapture cap;
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(p), 9);
    EXPECT_EQ(object_classname(inner(p, "obj-1")), S("patchrun_rec"));
    EXPECT_EQ(object_classname(inner(p, "obj-9")), S("patchrun_rec")) << "class names ignore case";
    EXPECT_EQ(texts_with(cap, "no such object"),
              (std::vector<std::string>{"nosuchui: no such object", "zzmissing: no such object"}));

    object_method(inner(p, "obj-1"), S("bang"));
    // obj-2 also hears the placeholders' outlets, which never send.
    EXPECT_EQ(heard(), (std::vector<std::string>{"src bang", "rightlow bang", "righttop bang", "left bang"}));

    // The cord has to be known to exist before the next line, which passes the result of the same
    // look-up straight on.
    ASSERT_NE(cord(p, box(p, "obj-1"), 0, box(p, "obj-4"), 0), nullptr);
    EXPECT_EQ(jpatchline_get_hidden(cord(p, box(p, "obj-1"), 0, box(p, "obj-4"), 0)), 1);
    object_free(p);
}

// However far out a document places the receivers, cords still fire by place: right
// to left, then bottom to top (a place beyond any integer once overflowed the sort).
TEST_F(DocumentRunTest, CordsToBoxesPlacedFarOutFireByPlace)
{
    jpatcher *p = patcher_test::open_document(R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "patchrun_rec src 1 0",
                 "patching_rect": [10, 0, 100, 22]}},
        {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "patchrun_rec low 0 0",
                 "patching_rect": [200, 2e86, 100, 22]}},
        {"box": {"id": "obj-3", "ruvclass": "newobj", "text": "patchrun_rec right 0 0",
                 "patching_rect": [1e300, 20, 100, 22]}},
        {"box": {"id": "obj-4", "ruvclass": "newobj", "text": "patchrun_rec left 0 0",
                 "patching_rect": [-1e300, 20, 100, 22]}},
        {"box": {"id": "obj-5", "ruvclass": "newobj", "text": "patchrun_rec near 0 0",
                 "patching_rect": [200, 20, 100, 22]}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-4", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-5", 0]}}]}})");
    ASSERT_NE(p, nullptr);
    object_method(inner(p, "obj-1"), S("bang"));
    // The order follows from the places alone. At x 1e300 "right" goes first; "low" and "near"
    // share x 200, so the greater y, 2e86 against 20, puts "low" ahead; "left" at -1e300 is last.
    // The document lists the cords as low, right, left, near, so neither that order nor its
    // reverse would pass.
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"src bang", "right bang", "low bang", "near bang", "left bang"}));
    object_free(p);
}

TEST_F(DocumentRunTest, ObjectBoxTextCases)
{
    ConsoleCapture cap;
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *id;
        const char *innerclass;
        long failed, inlets, outlets;  // inlets -1: not counted
    } cases[] = {
        {"obj-1", "patchrun_rec", 0, 1, 1},  // an object with one outlet
        {"obj-4", "patchrun_rec", 0, 2, 0},  // its proxy inlet counts after the first
        {"obj-6", "jbogus", 1, -1, 3},       // missing class: outlets grown to the cord's
        {"obj-7", "jbogus", 0, 1, 1},        // empty text: one inlet, one outlet, not failed
        {"obj-8", "jpatcher", 0, 0, 0},      // "p": a subpatcher without inlet or outlet boxes
    };
    for (const Case &c : cases) {
        auto *b = reinterpret_cast<jbox *>(box(p, c.id));
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(object_classname(jbox_get_object(box(p, c.id))), S(c.innerclass)) << c.id;
        // Tells apart the two rows that both hold a jbogus: a class that was not found counts as a
        // failure, while an empty text is a box still waiting to be typed into.
        EXPECT_EQ(jnewobj_creationfailed(box(p, c.id)), c.failed) << c.id;
        EXPECT_EQ(jbox_numoutlets(b), c.outlets) << c.id;
        if (c.inlets >= 0) {
            EXPECT_EQ(jbox_numinlets(b), c.inlets) << c.id;
        }
    }
    // The subpatcher's own box was read from the saved contents.
    auto *sub = reinterpret_cast<jpatcher *>(inner(p, "obj-8"));
    // The cast above checks nothing, so the object is confirmed to be a patcher before it is used
    // as one.
    ASSERT_TRUE(jpatcher_is_patcher(sub));
    EXPECT_EQ(jpatcher_getboxcount(sub), 1);
    // Ids belong to one patcher: this obj-1 is the subpatcher's own box and does not clash with
    // the obj-1 of the document around it.
    EXPECT_EQ(object_classname(inner(sub, "obj-1")), S("patchrun_rec"));
    EXPECT_EQ(jpatcher_getparentpatcher(sub), p);
    object_free(p);
}

TEST_F(DocumentRunTest, PlaceholdersKeepEveryKeyAndGrowPorts)
{
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    auto *ph = reinterpret_cast<jbox *>(box(p, "obj-5"));
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(jbox_get_bogus(ph), 1);
    EXPECT_EQ(juibogus_getrealclass(box(p, "obj-5")), S("nosuchui"));
    // Inlets count from zero, so a cord to inlet 3 needs four of them.
    EXPECT_EQ(jbox_numinlets(ph), 4) << "a cord to inlet 3 grows the inlets";
    EXPECT_NE(cord(p, box(p, "obj-1"), 0, box(p, "obj-5"), 3), nullptr);
    rect r{};
    jbox_get_patching_rect(box(p, "obj-5"), &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{40, 50, 100, 20}));

    dictionary *d = dictionary_new();
    // What a placeholder writes must carry the class it stands for and the keys it has no use for,
    // or opening and saving a document where that class is absent would lose them. The checks
    // below look at the class name, a plain value and a nested dictionary.
    jbox_appendtodictionary(ph, d);
    symbol *cls = nullptr;
    dictionary_getsym(d, S("ruvclass"), &cls);
    EXPECT_EQ(cls, S("nosuchui"));
    atom_long custom = 0;
    EXPECT_EQ(dictionary_getlong(d, S("custom"), &custom), 0);
    EXPECT_EQ(custom, 5);
    object *nested = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("nested"), &nested), 0);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(reinterpret_cast<dictionary *>(nested), S("a"), &ac, &av);
    EXPECT_EQ(ac, 2);
    // Only d is freed: the nested dictionary and the atoms were looked up in it, are not released
    // separately, and must not be used after this.
    object_free(d);
    object_free(p);
}

TEST_F(DocumentRunTest, BrokenEntriesAreReportedAndTheRestLoads)
{
    // The capture has to exist before the document is opened, because every line compared below is
    // posted during the load.
    ConsoleCapture cap;
    jpatcher *p = open_fixture("bad_boxes.json");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(p), 6) << "the box without a class and the non-box entry are skipped";
    // The complete output is compared, so wording, order and number all count, and any new message
    // during this load changes the result. Lines about boxes come before lines about cords. The
    // duplicate can be renamed obj-2 because the box that carried this id in the document was not
    // made.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "box obj-2 has no class: not made",
                               "duplicate box id obj-1: renamed obj-2",
                               "box entry is not a dictionary: not made",
                               "object box has comma or semicolon",
                               "text is not a string: read as 12",
                               "12: no such object",
                               "text is not a string: read as patchrun_rec \"e f\" 0 1.5",
                               "text is not a string: ignored",
                               "patchcord from obj-1 to obj-99: no such box: deleting patchcord",
                               "patchcord outlet out of range: deleting patchcord",
                               "patchcord inlet out of range: deleting patchcord",
                               "patchcord from (none) to obj-2: no such box: deleting patchcord",
                               "patchcord from obj-1 to obj-2: no such box: deleting patchcord",
                               "patchcord outlet out of range: deleting patchcord",
                               "patchcord inlet out of range: deleting patchcord",
                               "patchcord outlet out of range: deleting patchcord",
                               "patchcord inlet out of range: deleting patchcord",
                               "patchcord entry holds no patchline dictionary: deleting patchcord",
                           }));
    // Cords naming the duplicated id reach the first box that had it.
    object *first = box(p, "obj-1");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(cord(p, first, 0, box(p, "obj-2"), 0), nullptr);
    EXPECT_EQ(jpatcher_getlinecount(p), 1) << "the same cord twice is one cord";
    // A text saved as anything but a string is read as its words, and saved as text;
    // a dictionary leaves the box empty, which saves no text.
    for (const auto &[id, text] : {std::pair{"obj-4", "12"}, std::pair{"obj-5", "patchrun_rec \"e f\" 0 1.5"},
                                   std::pair{"obj-6", "<none>"}}) {
        dictionary *d = dictionary_new();
        jbox_appendtodictionary(reinterpret_cast<jbox *>(box(p, id)), d);
        // Stands for a missing key: the look-up leaves the pointer alone when there is no text, so
        // for obj-6 the comparison sees this value, while a text that was saved empty would fail.
        const char *saved = "<none>";
        dictionary_getstring(d, S("text"), &saved);
        EXPECT_STREQ(saved, text) << id;
        // Freed after the comparison, since the saved text was not copied out of the dictionary.
        object_free(d);
    }
    EXPECT_EQ(object_classname(inner(p, "obj-5")), S("patchrun_rec"));
    object_free(p);
}

TEST_F(DocumentRunTest, DocumentsThatCannotBeReadSayWhy)
{
    struct Case {
        const char *file;
        std::vector<std::string> lines;
    } cases[] = {
        {"not_json.json",
         {"dictionary_read: not_json.json: value expected for key 'box': line=1, char=37, text='...{ "
          "\"patcher\": { "
          "\"boxes\": [ { \"box\": '",
          "not_json.json: cannot read patcher document"}},
        {"no_patcher.json", {"no_patcher.json: not a patcher document"}},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps the lines of one document out of the comparison for
        // the next.
        ConsoleCapture cap;
        EXPECT_EQ(open_fixture(c.file), nullptr) << c.file;
        EXPECT_EQ(texts_with(cap, c.file), c.lines) << c.file;
    }
}

TEST_F(DocumentRunTest, SubpatchersNestOnlySoDeep)
{
    ConsoleCapture cap;
    jpatcher *p = open_fixture("deep.json");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(texts_with(cap, "nested"),
              std::vector<std::string>{"subpatchers nested deeper than 64 levels"});
    EXPECT_EQ(texts_with(cap, "already in a box"), std::vector<std::string>{})
        << "a subpatcher put into its box leaves the subpatchers inside it where they are";
    long depth = 0;
    // Follows obj-1 from patcher to patcher and stops at the first one whose object is no patcher.
    // The document itself makes the count 1, and the 64 permitted levels below it bring it to 65.
    for (jpatcher *q = p; q; ++depth) {
        object *o = jbox_get_object(jpatcher_getboxfromid(q, S("obj-1")));
        q = jpatcher_is_patcher(o) ? reinterpret_cast<jpatcher *>(o) : nullptr;
    }
    EXPECT_EQ(depth, 65);
    object_free(p);
}

long count_patcher(jpatcher *, void *data)
{
    // The counter comes in through the untyped data pointer, and returning 0 lets the walk go on
    // to the next patcher.
    ++*static_cast<long *>(data);
    return 0;
}

long count_patcher_item(void *data, object *item)
{
    // The walk hands over items of more than one kind, so each is checked to be a patcher before
    // it is counted.
    if (jpatcher_is_patcher(item)) ++*static_cast<long *>(data);
    return 0;
}

TEST_F(DocumentRunTest, WalksEnterTheSubpatchersOfObjectBoxes)
{
    ConsoleCapture cap;
    jpatcher *p = open_fixture("deep.json");
    ASSERT_NE(p, nullptr);
    // The result starts at -1 so that the 0 expected later can only have been written by the walk.
    long walked = 0, result = -1;
    jpatcher_traverse(p, count_patcher, &walked, &result);
    EXPECT_EQ(walked, 65) << "the document and its 64 nested subpatchers";
    EXPECT_EQ(result, 0);
    long iterated = 0;
    jpatcher_iterate(p, count_patcher_item, &iterated, JPATCHER_ITERATE_SUBPATCHERS, nullptr);
    // One less than the traversal above, because the document is not the object of any box.
    EXPECT_EQ(iterated, 64) << "every subpatcher as the object of its box";
    object_free(p);
}

TEST_F(DocumentRunTest, ASavedDocumentOpensAgainTheSame)
{
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    dictionary *outer = nullptr;
    patcher_test::write_patcher(p, &outer);
    ASSERT_NE(outer, nullptr);
    atom a;
    atom_setobj(&a, outer);
    // The new patcher is built from the written dictionary, passed as an object in a single atom,
    // so this goes through writing and reading without a file between them.
    auto *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(jpatcher_getboxcount(q), jpatcher_getboxcount(p));
    EXPECT_EQ(jpatcher_getlinecount(q), jpatcher_getlinecount(p));
    char *text = jnewobj_gettext(box(q, "obj-1"));
    EXPECT_STREQ(text, "patchrun_rec src 1 0");
    // The text is a copy that belongs to the caller, so each jnewobj_gettext needs its own
    // release.
    sysmem_freeptr(text);
    EXPECT_EQ(juibogus_getrealclass(box(q, "obj-5")), S("nosuchui"));
    // The cord's colour and bends come back, in the cord's own order of keys.
    dictionary *saved = dictionary_new();
    object_method(cord(q, box(q, "obj-1"), 0, box(q, "obj-2"), 0), S("appendtodictionary"), saved);
    EXPECT_EQ(patcher_test::keys_of(saved),
              (std::vector<std::string>{"source", "destination", "color", "midpoints", "order"}));
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(saved, S("midpoints"), &ac, &av);
    // Each bend is an x and a y, so four numbers are two bends.
    EXPECT_EQ(ac, 4);
    object_free(saved);
    auto *sub = reinterpret_cast<jpatcher *>(inner(q, "obj-8"));
    ASSERT_TRUE(jpatcher_is_patcher(sub));
    EXPECT_EQ(jpatcher_getboxcount(sub), 1) << "the subpatcher's contents were saved with its box";
    heard().clear();
    object_method(inner(q, "obj-1"), S("bang"));
    EXPECT_EQ(heard(), (std::vector<std::string>{"src bang", "rightlow bang", "righttop bang", "left bang"}));
    object_free(q);
    // Freed only once the patcher read from it is gone, so the test does not depend on whether
    // that patcher still refers to it.
    object_free(outer);
    object_free(p);
}

// ---- cord messages ----

TEST_F(DocumentRunTest, ConnectDisconnectRemoveAndSendpatchline)
{
    ConsoleCapture cap;
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    object *b1 = box(p, "obj-1");
    object *b9 = box(p, "obj-9");
    // The first four atoms name the ends of a cord: source box, outlet, receiving box, inlet. They
    // stay unchanged through the calls below; the last two are filled anew for each message, and
    // the count passed decides how many are read.
    atom av[6];
    atom_setobj(av, b1);
    atom_setlong(av + 1, 0);
    atom_setobj(av + 2, b9);
    atom_setlong(av + 3, 0);
    atom_setlong(av + 4, -1);
    EXPECT_EQ(jpatcher_connect(p, S("connect"), 5, av), 0);
    object *l = cord(p, b1, 0, b9, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(jpatchline_get_hidden(l), 1) << "a negative fifth atom hides the cord";
    EXPECT_EQ(jpatcher_connect(p, S("connect"), 4, av), -1) << "no second cord between the same ports";

    atom bad[4];
    atom_setsym(bad, S("x"));
    atom_setlong(bad + 1, 0);
    atom_setlong(bad + 2, 0);
    atom_setlong(bad + 3, 0);
    // Opening the fixture already posted lines about its missing classes; they are dropped here so
    // that the comparison sees only the refused connect.
    cap.clear();
    EXPECT_EQ(jpatcher_connect(p, S("connect"), 4, bad), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"patcher: connect: invalid arguments"});

    // After the four ends comes a message for the cord itself, here hidden with the value 0, which
    // undoes the hiding done by the negative atom.
    atom_setsym(av + 4, S("hidden"));
    atom_setlong(av + 5, 0);
    EXPECT_EQ(jpatcher_sendpatchline(p, S("sendpatchline"), 6, av), 0);
    EXPECT_EQ(jpatchline_get_hidden(l), 0);

    EXPECT_EQ(jpatcher_disconnect(p, S("disconnect"), 4, av), 0);
    EXPECT_EQ(cord(p, b1, 0, b9, 0), nullptr);
    // The cord went with the first call, so the same ends now match nothing and the message fails.
    EXPECT_EQ(jpatcher_disconnect(p, S("disconnect"), 4, av), -1);

    // By index from the newest box: "connect 0 0 1 0" joins the newest to the one before.
    object *older =
        patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "patchrun_rec n1 0 0"}})");
    // Made second, it has index 0, and the box before it index 1. It also needs the outlet that
    // its text asks for: "n2 1 0" has one for the cord to start from, "n1 0 0" has none.
    object *newest =
        patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "patchrun_rec n2 1 0"}})");
    atom idx[4];
    atom_setlong(idx, 0);
    atom_setlong(idx + 1, 0);
    atom_setlong(idx + 2, 1);
    atom_setlong(idx + 3, 0);
    EXPECT_EQ(jpatcher_connect(p, S("connect"), 4, idx), 0);
    EXPECT_NE(cord(p, newest, 0, older, 0), nullptr);
    heard().clear();
    object_method(jbox_get_object(newest), S("bang"));
    EXPECT_EQ(heard(), (std::vector<std::string>{"n2 bang", "n1 bang"}));

    const long lines = jpatcher_getlinecount(p);
    atom rm;
    atom_setsym(&rm, S("obj-2"));
    EXPECT_EQ(jpatcher_remove(p, S("remove"), 1, &rm), 0);
    EXPECT_EQ(box(p, "obj-2"), nullptr);
    // One of the three is the cord from obj-1, which is why the bang below no longer ends with
    // "left bang".
    EXPECT_EQ(jpatcher_getlinecount(p), lines - 3) << "its cords went with it";
    EXPECT_EQ(jpatcher_remove(p, S("remove"), 0, nullptr), -1);
    heard().clear();
    object_method(inner(p, "obj-1"), S("bang"));
    EXPECT_EQ(heard(), (std::vector<std::string>{"src bang", "rightlow bang", "righttop bang"}));
    object_free(p);
}

// ---- pasting ----

TEST_F(DocumentRunTest, PastingTwiceGivesNewIdsAndCordsJoinTheirOwnCopies)
{
    jpatcher *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    dictionary *d = patcher_test::parse(R"({"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "patchrun_rec a 1 0"}},
        {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "patchrun_rec b 0 0"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]})");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jpatcher_pastefromdictionary(p, d), 0);
    // The same dictionary is pasted again, so the first paste must neither take it over nor change
    // the ids its cord refers to.
    EXPECT_EQ(jpatcher_pastefromdictionary(p, d), 0);
    EXPECT_EQ(jpatcher_getboxcount(p), 4);
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    // Places count from the newest box. After two pastes the second b is 0, the second a is 1, and
    // the first pair lies behind them.
    object *a2 = jpatcher_getnthobject(p, 1);
    object *b2 = jpatcher_getnthobject(p, 0);
    EXPECT_NE(jbox_get_id(a2), S("obj-1"));
    EXPECT_NE(cord(p, a2, 0, b2, 0), nullptr) << "the second cord joins the second copies";
    EXPECT_NE(cord(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
    heard().clear();
    object_method(jbox_get_object(a2), S("bang"));
    // Exactly two lines: a cord from the second a to the first b as well would show up as another
    // "b bang".
    EXPECT_EQ(heard(), (std::vector<std::string>{"a bang", "b bang"}));
    object_free(d);
    object_free(p);
}

// ---- retyping ----

TEST_F(DocumentRunTest, RetypedTextReplacesTheBoxAndKeepsItsCords)
{
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    // The old box is replaced, so a pointer to it taken earlier would be stale; only the returned
    // box may be used from here on.
    object *made = jnewobj_settext(box(p, "obj-2"), "patchrun_rec renamed 0 0");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(box(p, "obj-2"), made) << "the new box keeps the id";
    EXPECT_NE(cord(p, box(p, "obj-1"), 0, made, 0), nullptr);
    heard().clear();
    object_method(inner(p, "obj-1"), S("bang"));
    // The cord to obj-2 is the last to fire from obj-1, so its line ends the list, now under the
    // new tag.
    EXPECT_EQ(heard().back(), "renamed bang");

    atom subst[3];
    atom_setsym(subst, S("patchrun_rec"));
    atom_setsym(subst + 1, S("swapped"));
    atom_setlong(subst + 2, 0);
    // The substitution replaces the typed text as a whole: "zzalias 9" becomes "patchrun_rec
    // swapped 0", and the 9 is not carried over.
    substitute_set(S("zzalias"), 3, subst);
    made = jnewobj_settext(box(p, "obj-3"), "zzalias 9");
    char *text = jnewobj_gettext(made);
    EXPECT_STREQ(text, "patchrun_rec swapped 0");
    sysmem_freeptr(text);

    // A box class typed into an object box becomes a box of that class in its place.
    {
        // Capturing starts only here, so the messages from opening the fixture do not enter the
        // exact comparison at the end of this block.
        ConsoleCapture cap;
        made = jnewobj_settext(box(p, "obj-7"), "patchrun_ui @hidden 1");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(object_classname(made), S("patchrun_ui"));
        EXPECT_EQ(box(p, "obj-7"), made);
        EXPECT_EQ(jbox_get_hidden(made), 1);
        rect r{};
        jbox_get_patching_rect(made, &r);
        EXPECT_EQ((std::vector<double>{r.x, r.y}), (std::vector<double>{200, 60}));
        // The new box has no outlet for the cord the old one had.
        EXPECT_EQ(cord(p, made, 0, box(p, "obj-2"), 0), nullptr);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"patchcord outlet out of range: deleting patchcord"});
    }

    symbol *recent[2] = {};
    ASSERT_EQ(jnewobj_history(2, recent), 2);
    // The newest text comes first, and texts are kept as they were typed: the second entry is
    // "zzalias 9", not what it was substituted with. The earlier "renamed" text does not appear
    // because only two entries were asked for.
    EXPECT_EQ(recent[0], S("patchrun_ui @hidden 1"));
    EXPECT_EQ(recent[1], S("zzalias 9"));
    object_free(p);
}

// ---- ports ----

TEST_F(DocumentRunTest, InletPlacementAlongTheTopEdge)
{
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    auto *b = reinterpret_cast<jbox *>(box(p, "obj-4"));
    rect wide{50, 80, 30, 22};
    jbox_set_patching_rect(box(p, "obj-4"), &wide);
    rect r0{}, r1{};
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &r0, nullptr, 0), 0);
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 1, &r1, nullptr, 0), 0);
    // The places are relative to the box, whose own x of 50 does not enter. In a width of 30 the
    // two inlets cover 6 to 13 and 17 to 24, leaving 6 at either end and 4 between them.
    EXPECT_DOUBLE_EQ(r0.x, 6);
    EXPECT_DOUBLE_EQ(r0.width, 7);
    EXPECT_DOUBLE_EQ(r1.x, 17);
    EXPECT_DOUBLE_EQ(r1.width, 7);
    // This box has two inlets, 0 and 1, so index 2 is the first one out of range.
    EXPECT_EQ(jbox_ioplacement(b, nullptr, 2, &r1, nullptr, 0), -1);
    EXPECT_EQ(jbox_outletcanconnecttoinlet(b, b, 0, 0), 0) << "no cord from a box to itself";
    object_free(p);
}

// ---- the message debugger in a patcher ----

struct DebugStop {
    std::vector<std::string> seen;
    object *view = nullptr;
} g_stop;

// Counts all pulses the view has recorded so far, not those since the last call, so the figures in
// the expected list add up: 1 at the stop and 2 at the end.
void count_pulses(const char *when)
{
    long n = 0;
    for (const patcher_test::Notice &notice : patcher_test::recordingview_notices(g_stop.view))
        if (notice.kind == "linenotify" && notice.what == "pulsate") ++n;
    g_stop.seen.push_back(std::string(when) + " " + std::to_string(n) + " pulses");
}

TEST_F(DocumentRunTest, ADebuggerStopPulsesTheCordItHoldsAndNamesThePatcher)
{
    jpatcher *p = open_fixture("kinds.json");
    ASSERT_NE(p, nullptr);
    g_stop = DebugStop{};
    g_stop.view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, g_stop.view);
    object *src = inner(p, "obj-1"), *left = inner(p, "obj-2");
    // The monitor sits on the link from obj-1 to obj-2 alone, with the break flag, so the bang
    // reaches the other receivers without stopping and is held only at this cord.
    ASSERT_EQ(outlet_addmonitor(outlet_nth(src, 0), src, left, S("monitor"), DLL_FLAG_BREAK), 1);

    // This runs while the chain is held, inside the bang sent below. It notes the pulses and the
    // patcher named by the top of the message stack, and has to finish with
    // msg_debug_autocontinue, which lets the held chain proceed.
    qelem *q = qelem_new(
        nullptr, reinterpret_cast<method>(+[](void *) {
            count_pulses("stopped:");
            auto *top = static_cast<t_msg_stack_node *>(object_method(msg_stack_current(), S("getstacktop")));
            g_stop.seen.push_back(std::string("patcher ") + object_attr_getsym(top, S("patchersym"))->name);
            msg_debug_autocontinue();
        }));
    // Queued before the bang, because the call that sends the bang does not come back until the
    // chain has been continued.
    qelem_set(q);
    trace_enable(1);
    heard().clear();
    object_method(src, S("bang"));
    count_pulses("after:");
    EXPECT_EQ(outlet_trace_get(), 0) << "continuing ends the trace with the chain";
    symbol *name = object_attr_getsym(p, S("name"));
    EXPECT_EQ(g_stop.seen, (std::vector<std::string>{"stopped: 1 pulses",
                                                     std::string("patcher ") + (name ? name->name : ""),
                                                     "after: 2 pulses"}));
    // Shows that the held message was delivered after the stop; where it falls among the others is
    // not the concern here.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "left bang"), heard().end());
    qelem_free(q);
    // The view is unlinked before it is freed, so that the patcher, which is freed last, has no
    // dead view left to notify.
    jpatcher_unlinkview(p, g_stop.view);
    object_free(g_stop.view);
    object_free(p);
}

}  // namespace
