// Pasting legacy message text into a patcher: each paste makes its own boxes with
// new ids and its cords join its own boxes, subpatchers are rebuilt in their boxes,
// lines to other receivers are refused and never delivered, and malformed text is
// refused whole with one console line and nothing made.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_atoms.h"
#include "patcher_test_support.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::binbuf_from_text;

// The tests compare names by pointer, as in object_classname(o) == S("legacy_saver"), and read
// bindings through S("#P")->thing. Both need equal text to give the same symbol every time.
symbol *S(const char *t)
{
    return gensym(t);
}

// A file that cannot be opened gives an empty string and no error.
std::string fixture(const char *name)
{
    std::ifstream in(std::string(RUV_FIXTURES_DIR) + "/legacy/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives back the paste's own result: 0 when the text was taken, -1 when it was refused whole. The
// binbuf is freed here in either case.
long paste(jpatcher *p, const std::string &text)
{
    binbuf *b = binbuf_from_text(text);
    const long r = jpatcher_pastefrombinbuf(p, b, 1);
    object_free(b);
    return r;
}

jpatcher *new_patcher()
{
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
}

// A set lets a test find the boxes a paste added by taking away those that were there before.
std::set<object *> boxes_of(jpatcher *p)
{
    std::set<object *> out;
    for (long i = 0; i < jpatcher_getboxcount(p); ++i) out.insert(jpatcher_getnthobject(p, i));
    return out;
}

// Records every message it receives.
struct spy {
    object ob;
    long heard;
};
ruvclass *g_spy_class = nullptr;

// The count is set by hand before anyone can send to the object; a failed allocation is passed on
// as null.
void *spy_new(symbol *, long, atom *)
{
    auto *x = static_cast<spy *>(object_alloc(g_spy_class));
    if (x) x->heard = 0;
    return x;
}

// Registered for "anything", so it counts messages whatever their name, and a test that expects 0
// catches any delivery.
void spy_anything(spy *x, symbol *, long, atom *)
{
    ++x->heard;
}

// The class is registered once and kept in a global, because several tests in the same process
// make spies. The caller frees the spy, and must first clear any symbol bound to it.
spy *make_spy()
{
    if (!g_spy_class) {
        g_spy_class = class_new("legacyspy", reinterpret_cast<method>(spy_new), nullptr, sizeof(spy), nullptr,
                                atomtype_gimme, 0);
        class_addmethod(g_spy_class, reinterpret_cast<method>(spy_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), g_spy_class);
    }
    return static_cast<spy *>(object_new_typed(S("nobox"), S("legacyspy"), 0, nullptr));
}

// The object the fixture texts make: one inlet (itself) and one outlet.
struct node {
    object ob;
    void *out;
};
ruvclass *g_node_class = nullptr;

void *node_new(symbol *, long, atom *)
{
    auto *x = static_cast<node *>(object_alloc(g_node_class));
    if (x) x->out = outlet_new(x, nullptr);
    return x;
}

void node_bang(node *) {}

// An object with legacy save text: "#N legacy_saver; #LS set <value>;" ("#LS" is
// the name it binds itself to while it is the newest).
struct saver {
    object ob;
    long value;
};
ruvclass *g_saver_class = nullptr;

void *saver_new(symbol *, long, atom *)
{
    auto *x = static_cast<saver *>(object_alloc(g_saver_class));
    if (!x) return nullptr;
    x->value = 0;
    // Each new saver takes the name over from the one before, so after two are made "#LS" means
    // the second. Save text depends on this: its set line reaches the object that the line before
    // it made.
    S("#LS")->thing = x;
    return x;
}

// Gives the name up only if this object still holds it. Freeing an older saver must not unbind a
// newer one.
void saver_free(saver *x)
{
    if (S("#LS")->thing == x) S("#LS")->thing = nullptr;
}

void saver_set(saver *x, atom_long v)
{
    x->value = static_cast<long>(v);
}

// The order matters: the first message makes the object, and only then does "#LS" name something
// that can take the value. A saver holding 7 writes a line that makes it, then "#LS set 7".
void saver_save(saver *x, binbuf *b)
{
    binbuf_vinsert(b, "ss", S("#N"), S("legacy_saver"));
    binbuf_vinsert(b, "ssl", S("#LS"), S("set"), x->value);
}

// Returns -1 for a box without an object or with one of another class. The class is checked before
// the cast, since only a saver has the value field.
long saver_value(object *box)
{
    object *o = jbox_get_object(box);
    return o && object_classname(o) == S("legacy_saver") ? reinterpret_cast<saver *>(o)->value : -1;
}

class LegacyPaste : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jnewobj_initclass();
        // Both classes below are registered in the same pass, so testing one of them is enough to
        // know that later tests can skip this.
        if (g_node_class) return;
        g_node_class = class_new("legacy_node", reinterpret_cast<method>(node_new), nullptr, sizeof(node),
                                 nullptr, atomtype_gimme, 0);
        class_addmethod(g_node_class, reinterpret_cast<method>(node_bang), "bang", 0);
        // Registered under "box" because boxes make these objects from their text; the spy, which
        // a test makes directly, goes under "nobox".
        class_register(S("box"), g_node_class);
        g_saver_class =
            class_new("legacy_saver", reinterpret_cast<method>(saver_new),
                      reinterpret_cast<method>(saver_free), sizeof(saver), nullptr, atomtype_gimme, 0);
        class_addmethod(g_saver_class, reinterpret_cast<method>(saver_set), "set", atomtype_long, 0);
        class_addmethod(g_saver_class, reinterpret_cast<method>(saver_save), "save", atomtype_cant, 0);
        class_register(S("box"), g_saver_class);
    }
};

// Both pastes number their boxes from the same text, so a cord resolved against the whole patcher
// instead of its own paste would join the first copies again. The test splits the boxes by paste
// and checks both ends of each cord.
TEST_F(LegacyPaste, TwoPastesGiveNewIdsAndEachCordJoinsItsOwnCopies)
{
    jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    const std::string text = fixture("chain.txt");
    ASSERT_FALSE(text.empty());
    ConsoleCapture cap;
    ASSERT_EQ(paste(p, text), 0);
    const std::set<object *> first = boxes_of(p);
    ASSERT_EQ(paste(p, text), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    std::set<object *> second = boxes_of(p);
    // What is left after the first paste's boxes are taken out belongs to the second paste.
    for (object *b : first) second.erase(b);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);

    std::set<symbol *> ids;
    for (long i = 0; i < jpatcher_getboxcount(p); ++i) {
        object *b = jpatcher_getnthobject(p, i);
        // Two boxes sharing an id would collapse into one entry and leave fewer than 4.
        ids.insert(jbox_get_id(b));
        EXPECT_EQ(jnewobj_creationfailed(b), 0) << "the text made its object";
    }
    EXPECT_EQ(ids.size(), 4u) << "every box has its own id";

    ASSERT_EQ(jpatcher_getlinecount(p), 2);
    // Cord 0 is the newest, from the second paste.
    const std::set<object *> *owners[2] = {&second, &first};
    for (long i = 0; i < 2; ++i) {
        object *line = jpatcher_getnthline(p, i);
        object *from = jpatchline_get_box1(line), *to = jpatchline_get_box2(line);
        EXPECT_TRUE(owners[i]->count(from)) << "cord " << i;
        EXPECT_TRUE(owners[i]->count(to)) << "cord " << i;
        EXPECT_NE(from, to);
    }
    EXPECT_EQ(S("#P")->thing, nullptr) << "the bindings are put back";
    EXPECT_EQ(S("#PO")->thing, nullptr);
    object_free(p);
}

TEST_F(LegacyPaste, LinesToOtherReceiversAreRefusedAndNeverDelivered)
{
    jpatcher *p = new_patcher();
    spy *rec = make_spy();
    ASSERT_NE(rec, nullptr);
    // Bound to its name for the length of the paste, so that a message let through would really
    // arrive and be counted.
    S("legacy_paste_spy")->thing = rec;
    ConsoleCapture cap;
    // Refusing single lines does not fail the paste, so the result is still 0.
    EXPECT_EQ(paste(p, fixture("foreign.txt")), 0);
    // Unbound before the spy is freed, so the symbol never points at a dead object.
    S("legacy_paste_spy")->thing = nullptr;
    EXPECT_EQ(rec->heard, 0);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"legacy text: message to ruv refused",
                                                     "legacy text: message to legacy_paste_spy refused",
                                                     "legacy text: message to #N refused"}));
    EXPECT_EQ(jpatcher_getboxcount(p), 2) << "the patcher's own lines still run";
    EXPECT_EQ(jpatcher_getlinecount(p), 1);
    object_free(rec);
    object_free(p);
}

TEST_F(LegacyPaste, SubpatchersAreRebuiltInTheirBoxes)
{
    jpatcher *p = new_patcher();
    // Taken after the outer patcher was made, so it counts that one too. The paste must add
    // exactly one, and freeing the outer patcher must take the subpatcher with it, which leaves
    // one less than this number.
    const long before = jpatcher_instancecount();
    ConsoleCapture cap;
    ASSERT_EQ(paste(p, fixture("subpatcher.txt")), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    EXPECT_EQ(jpatcher_instancecount(), before + 1) << "one subpatcher, nothing left over";
    ASSERT_EQ(jpatcher_getboxcount(p), 3);
    EXPECT_EQ(jpatcher_getlinecount(p), 1);
    object *pbox = jpatcher_getnthobject(p, 2);
    // The cast is unchecked; the class name compared below confirms that the box holds a patcher.
    auto *sub = reinterpret_cast<jpatcher *>(jbox_get_object(pbox));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_classname(sub), S("jpatcher"));
    EXPECT_EQ(jpatcher_getboxcount(sub), 2);
    EXPECT_EQ(jpatcher_getlinecount(sub), 1);
    EXPECT_EQ(S("#P")->thing, nullptr);
    object_free(p);
    EXPECT_EQ(jpatcher_instancecount(), before - 1);
}

// Each text is refused as a whole, even when good lines come before the bad one. The first case
// describes two valid boxes before its bad cord, and neither may remain.
TEST_F(LegacyPaste, MalformedTextIsRefusedWholeWithNothingMade)
{
    struct Case {
        const char *text;
        const char *line;
    };
    // Messages are counted from 1 and boxes from 0. Box 5 of 2 is well formed but out of range and
    // is reported as a bad cord, while the negative index in the last case counts as a bad
    // argument.
    const Case cases[] = {
        {"#P newex 10 10 50 196617 legacy_node;\n#P newex 10 60 50 196617 legacy_node;\n#P connect 1 0 5 0;",
         "legacy text: cord to box 5 of 2 (message 3); nothing pasted"},
        {"#P connect 0 0 0 0;", "legacy text: cord to box 0 of 0 (message 1); nothing pasted"},
        {"#N vpatcher 10 10 200 200;\n#P newex 10 10 50 196617 legacy_node;",
         "legacy text: subpatcher without an end (message 2); nothing pasted"},
        {"#P newex 10 10 50 196617 legacy_node;\n#P pop;",
         "legacy text: pop without a subpatcher (message 2); nothing pasted"},
        {"#P newex 10 10;", "legacy text: bad arguments to newex (message 1); nothing pasted"},
        {"#N vpatcher 10 10;", "legacy text: bad arguments to vpatcher (message 1); nothing pasted"},
        {"#P newex 10 10 50 196617 legacy_node;\n5 newex 1 2 3 4;",
         "legacy text: message without a receiver (message 2); nothing pasted"},
        {"#P fasten 0 0 -1 0;", "legacy text: bad arguments to fasten (message 1); nothing pasted"},
    };
    jpatcher *p = new_patcher();
    // One good box is there beforehand, so the checks show that a refusal leaves existing content
    // alone as well as adding nothing.
    ASSERT_EQ(paste(p, "#P newex 10 10 50 196617 legacy_node;"), 0);
    // The subpatcher case opens a patcher and never ends it; if a half-built one were left behind,
    // this number would go up.
    const long instances = jpatcher_instancecount();
    for (const Case &c : cases) {
        ConsoleCapture cap;
        EXPECT_EQ(paste(p, c.text), -1) << c.text;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{c.line}) << c.text;
        EXPECT_EQ(jpatcher_getboxcount(p), 1) << c.text;
        EXPECT_EQ(jpatcher_getlinecount(p), 0) << c.text;
        EXPECT_EQ(jpatcher_instancecount(), instances) << c.text;
        EXPECT_EQ(S("#P")->thing, nullptr) << c.text;
    }
    object_free(p);
}

// The value travels from the object through its save method into the box's dictionary, and from
// there into a second patcher. A new saver starts at 0, so reading 7 at the end shows that the
// saved set line was run.
TEST_F(LegacyPaste, SaveTextComesBackThroughTheBoxDictionary)
{
    jpatcher *p = new_patcher();
    object *box = patcher_test::make_box(p, R"({"ruvclass": "newobj", "text": "legacy_saver"})");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(saver_value(box), 0);
    atom v;
    atom_setlong(&v, 7);
    typedmess(jbox_get_object(box), S("set"), 1, &v);
    dictionary *outer = nullptr;
    dictionary *pd = patcher_test::write_patcher(p, &outer);
    ASSERT_NE(pd, nullptr);
    jpatcher *q = new_patcher();
    ConsoleCapture cap;
    ASSERT_EQ(jpatcher_pastefromdictionary(q, pd), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    ASSERT_EQ(jpatcher_getboxcount(q), 1);
    EXPECT_EQ(saver_value(jpatcher_getnthobject(q, 0)), 7) << "the save text made and set the object";
    // The patcher's dictionary is reached through the outer one, so freeing the outer one is the
    // only release made, after the last use of the inner.
    object_free(outer);
    object_free(q);
    object_free(p);
}

TEST_F(LegacyPaste, SaveTextReachesOnlyTheObjectItMakes)
{
    spy *rec = make_spy();
    S("legacy_paste_spy")->thing = rec;
    jpatcher *p = new_patcher();
    ConsoleCapture cap;
    // The first two messages of save make the object and set 3. The line to the spy is refused,
    // and so is the second "#N", since the object is already made. Then save2 sets 9 and has its
    // own line to the spy refused, which makes three refusals in text order.
    object *box = patcher_test::make_box(p, R"({"ruvclass": "newobj", "text": "legacy_saver",
        "save": ["#N", "legacy_saver", ";", "#LS", "set", 3, ";", "legacy_paste_spy", "bang", ";",
                 "#N", "legacy_node", ";"],
        "save2": ["#LS", "set", 9, ";", "legacy_paste_spy", "set", 1, ";"]})");
    S("legacy_paste_spy")->thing = nullptr;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(saver_value(box), 9) << "save made it with 3, save2 set 9";
    EXPECT_EQ(rec->heard, 0);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"save text: message to legacy_paste_spy refused",
                                                     "save text: message to #N refused",
                                                     "save text: message to legacy_paste_spy refused"}));
    cap.clear();
    // The spy's name is no longer bound here, yet the same refusal is expected: it goes by the
    // receiver's name, not by whether anything is bound to it. With "#N vpatcher" refused too, no
    // object is made.
    object *none = patcher_test::make_box(p, R"({"ruvclass": "newobj", "text": "legacy_saver",
        "save": ["legacy_paste_spy", "bang", ";", "#N", "vpatcher", 1, 2, 3, 4, ";"]})");
    // The box itself still exists; only the object inside it could not be made.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(jnewobj_creationfailed(none), 1) << "save text that makes nothing leaves a placeholder";
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"save text: message to legacy_paste_spy refused",
                                                     "save text: message to #N refused"}));
    EXPECT_EQ(S("#P")->thing, nullptr) << "no subpatcher was left as the one being filled";
    object_free(p);
    object_free(rec);
}

}  // namespace
