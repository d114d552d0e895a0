// Drags onto a box, scripted in process with the kernel's drag object and descriptors
// and a small item class: which drags a box takes in unlocked and locked views, the
// colour actions and their menu, the standard actions an object or a box offers, and
// the drops, each one undo step, including one that replaces the box it was dropped on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using patcher_test::recordingview_new;
using ruvtest::as_method;
using ruvtest::S;

namespace {

// A dragged thing: its role and name.
struct Item {
    object ob;
    symbol *dragrole;
    symbol *name;
};

void item_getname(Item *x, symbol **out)
{
    *out = x->name;
}

ruvclass *g_item = nullptr;

// The object in the box dropped onto: an attribute "level", a message "go", and a
// message "retype" that retypes its own box; it takes other drags when it has a role
// to take.
struct Target {
    object ob;
    long level;
    void *obex;
};

ruvclass *g_target = nullptr;
std::vector<std::string> g_heard;
symbol *g_takes = nullptr;     // the role acceptsdrag_unlocked takes
bool g_takes_locked = false;   // acceptsdrag_locked answers 1
bool g_as_box_action = false;  // the box's actions rather than the object's

void *target_new(symbol *, long, atom *)
{
    return object_alloc(g_target);
}

void target_go(Target *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += std::string(" ") + atom_getsym(argv + i)->name;
    g_heard.push_back(line);
}

void target_retype(Target *x, symbol *, long, atom *)
{
    object *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    g_heard.push_back("retype");
    // The box goes and a new one takes its place.
    jnewobj_settext(box, "droptarget_other");
}

long target_acceptsdrag_unlocked(Target *x, jdrag *d, object *)
{
    if (!g_takes || !jdrag_matchdragrole(d, g_takes, 0)) return 0;
    object *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    if (g_as_box_action)
        jdrag_box_add(d, box, S("read"));
    else
        jdrag_object_add(d, reinterpret_cast<object *>(x), S("retype"));
    return 1;
}

long target_acceptsdrag_locked(Target *x, jdrag *d, object *v)
{
    if (!g_takes_locked) return 0;
    return target_acceptsdrag_unlocked(x, d, v);
}

void register_classes()
{
    if (g_item) return;
    g_item = class_new("boxdragitem", nullptr, nullptr, sizeof(Item), nullptr, 0);
    class_addattr(g_item,
                  attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr, offsetof(Item, dragrole)));
    class_addmethod(g_item, as_method(item_getname), "getname", atomtype_cant, 0);
    class_register(S("nobox"), g_item);
    for (const char *name : {"droptarget", "droptarget_other"}) {
        ruvclass *c =
            class_new(name, as_method(target_new), nullptr, sizeof(Target), nullptr, atomtype_gimme, 0);
        class_obexoffset_set(c, offsetof(Target, obex));
        class_addattr(c, attr_offset_new("level", S("long"), 0, nullptr, nullptr, offsetof(Target, level)));
        class_addmethod(c, as_method(target_go), "go", atomtype_gimme, 0);
        class_addmethod(c, as_method(target_go), "read", atomtype_gimme, 0);
        class_addmethod(c, as_method(target_retype), "retype", atomtype_gimme, 0);
        class_addmethod(c, as_method(target_acceptsdrag_unlocked), "acceptsdrag_unlocked", atomtype_cant, 0);
        class_addmethod(c, as_method(target_acceptsdrag_locked), "acceptsdrag_locked", atomtype_cant, 0);
        class_register(S("box"), c);
        if (!g_target) g_target = c;
    }
}

class BoxDrops : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jnewobj_initclass();
        register_classes();
        g_heard.clear();
        g_takes = nullptr;
        g_takes_locked = false;
        g_as_box_action = false;
        p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setlong(p, S("locked"), 0);
        view = recordingview_new(1);
        object_attr_setobj(view, S("patcher"), p);
        box = patcher_test::make_box(
            reinterpret_cast<jpatcher *>(p),
            R"({"box": {"ruvclass": "newobj", "text": "droptarget", "patching_rect": [100, 200, 80, 22]}})");
    }
    void TearDown() override
    {
        for (object *o : owned) object_free(o);
        object_free(view);
        object_free(p);
        PatcherTest::TearDown();
    }
    jdrag *drag(const char *role, std::vector<const char *> names)
    {
        jdrag *d = jdrag_new();
        for (const char *n : names) {
            auto *it = static_cast<Item *>(object_alloc(g_item));
            it->dragrole = S(role);
            it->name = S(n);
            owned.push_back(reinterpret_cast<object *>(it));
            jdrag_addsource(d, reinterpret_cast<object *>(it), nullptr);
        }
        return d;
    }
    // "message: description" for every action.
    static std::vector<std::string> actions(jdrag *d)
    {
        std::vector<std::string> out;
        for (long i = 0; i < jdrag_actioncount(d); ++i) {
            symbol *m = nullptr;
            const char *text = nullptr;
            jdrag_getaction(d, i, &m, &text, nullptr);
            out.push_back(std::string(m->name) + ": " + text);
        }
        return out;
    }
    long accepts(jdrag *d, object *on = nullptr)
    {
        jdrag_clearactions(d);
        return reinterpret_cast<intptr_t>(object_method(on ? on : box, S("acceptsdrag"), d, view));
    }
    void drop(jdrag *d, object *on = nullptr)
    {
        object_method(on ? on : box, S("dragdrop"), d, view, nullptr, reinterpret_cast<void *>(10L),
                      reinterpret_cast<void *>(10L));
    }
    // "class text @ x y" of every box, and "from:outlet -> to:inlet" of every cord, by
    // the first word of the boxes' texts (or their class).
    std::vector<std::string> contents()
    {
        std::vector<std::string> out;
        for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            rect r{};
            jbox_get_patching_rect(b, &r);
            out.push_back(name_of(b) + " @ " + std::to_string(long(r.x)) + " " + std::to_string(long(r.y)));
        }
        for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            out.push_back(name_of(jpatchline_get_box1(l)) + ":" +
                          std::to_string(jpatchline_get_outletnum(l)) + " -> " +
                          name_of(jpatchline_get_box2(l)) + ":" + std::to_string(jpatchline_get_inletnum(l)));
        return out;
    }
    // An object box by its text, any other box by its class and, when it has one, its
    // text in brackets (a class this program lacks by the class it stands for).
    static std::string name_of(object *b)
    {
        if (object_classname(b) == S("newobj")) {
            char *t = jnewobj_gettext(b);
            std::string s = t ? t : "";
            if (t) sysmem_freeptr(t);
            return s.substr(0, s.find(' '));
        }
        symbol *real = juibogus_getrealclass(b);
        std::string out = real ? real->name : object_classname(b)->name;
        dictionary *d = dictionary_new();
        object_method(b, S("appendtodictionary"), d);
        const char *text = nullptr;
        if (dictionary_getstring(d, S("text"), &text) == RUV_ERR_NONE && text)
            out += std::string("[") + text + "]";
        object_free(d);
        return out;
    }
    jpatchercontroller *ctl() { return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)); }

    object *p = nullptr;
    object *view = nullptr;
    object *box = nullptr;
    std::vector<object *> owned;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(BoxDrops, AttributesAndMessagesTheBoxOrItsObjectUnderstandGetAConnectedBox)
{
    struct Case {
        const char *role;
        std::vector<const char *> names;
        Lines want;  // empty: refused
    } cases[] = {
        {"attribute", {"level"}, {"drag_attr_connectmessage: Connect a message box to this object"}},
        // The object lacks it but its box has it.
        {"attribute", {"fontsize"}, {"drag_attr_connectmessage: Connect a message box to this object"}},
        {"attribute", {"level", "fontsize"}, {}},
        {"message", {"go"}, {"drag_connectmessage: Connect a message box to this object"}},
        {"attribute", {"go"}, {"drag_connectmessage: Connect a message box to this object"}},
        {"message", {"no_such_message"}, {}},
        {"message", {""}, {}},
        {"prototype", {"anything"}, {}},
        {"file", {"/tmp/x.txt"}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + (k.names.empty() ? "" : k.names[0]));
        jdrag *d = drag(k.role, k.names);
        EXPECT_EQ(accepts(d), k.want.empty() ? 0 : 1);
        EXPECT_EQ(actions(d), k.want);
    }
}

TEST_F(BoxDrops, ALockedViewTakesOnlyWhatTheObjectTakesWhenLocked)
{
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(accepts(drag("attribute", {"level"})), 0);
    g_takes = S("file");
    EXPECT_EQ(accepts(drag("file", {"/tmp/a.txt"})), 0) << "the object answers only unlocked";
    g_takes_locked = true;
    jdrag *d = drag("file", {"/tmp/a.txt"});
    EXPECT_EQ(accepts(d), 1);
    // The patcher itself is unlocked: its boxes may still be connected.
    EXPECT_EQ(actions(d),
              (Lines{"drag_newobj_message: Read /tmp/a.txt into this object",
                     "drag_jbox_connect: Connect a message box containing retype /tmp/a.txt to this "
                     "object"}));
}

TEST_F(BoxDrops, TheStandardActionsOfAnObjectAndABox)
{
    g_takes = S("file");
    jdrag *d = drag("file", {"/tmp/a b.txt"});
    ASSERT_EQ(accepts(d), 1);
    EXPECT_EQ(actions(d),
              (Lines{"drag_newobj_message: Read /tmp/a b.txt into this object",
                     "drag_jbox_connect: Connect a message box containing retype /tmp/a b.txt to this "
                     "object"}));
    g_as_box_action = true;
    ASSERT_EQ(accepts(d), 1);
    EXPECT_EQ(
        actions(d),
        (Lines{"drag_jbox_message: Read /tmp/a b.txt into this object (using message read)",
               "drag_jbox_connect: Connect a message box containing read /tmp/a b.txt to this object"}));
    object_attr_setlong(p, S("locked"), 1);
    ASSERT_EQ(accepts(d), 1);
    EXPECT_EQ(actions(d), Lines{"drag_jbox_message: Read /tmp/a b.txt into this object (using message read)"})
        << "no connection in a locked patcher";
    g_as_box_action = false;
    ASSERT_EQ(accepts(d), 1);
    EXPECT_EQ(actions(d), Lines{"drag_newobj_message: Read /tmp/a b.txt into this object"});
}

TEST_F(BoxDrops, AColourOffersTheBoxsColourAttributesWithItsOwnFirst)
{
    // A colour dragged from a "textcolor" attribute.
    jdrag *d = jdrag_fromstring(jdrag_color_tostring(S("textcolor"), 1, 0, 0, 1));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(accepts(d), 1);
    const Lines labelled = actions(d);
    ASSERT_GE(labelled.size(), 2u);
    EXPECT_EQ(labelled[0], "drag_applycolor: Set Text Color");
    EXPECT_EQ(object_attr_getlong(d, S("forcemenu")), 0) << "the menu only when asked for";
    for (const std::string &a : labelled) EXPECT_EQ(a.rfind("drag_applycolor: Set ", 0), 0u) << a;

    d = jdrag_fromstring(jdrag_color_tostring(S("no_such_attribute"), 0, 1, 0, 1));
    ASSERT_EQ(accepts(d), 1);
    EXPECT_EQ(actions(d).size(), labelled.size());
    EXPECT_EQ(object_attr_getlong(d, S("forcemenu")), 1) << "no attribute to prefer: always the menu";

    // Dropped with one action, the colour goes to that attribute as one undo step.
    d = jdrag_fromstring(jdrag_color_tostring(S("bgcolor"), 0, 0, 1, 1));
    ASSERT_EQ(accepts(d), 1);
    symbol *m = nullptr;
    void *arg = nullptr;
    jdrag_getaction(d, 0, &m, nullptr, &arg);
    EXPECT_EQ(static_cast<symbol *>(arg), S("bgcolor"));
    jdrag_clearactions(d);
    jdrag_add(d, box, m, "", arg);
    drop(d);
    long n = 0;
    atom *c = nullptr;
    object_attr_getvalueof(box, S("bgcolor"), &n, &c);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(c + 2), 1.0);
    EXPECT_EQ(atom_getfloat(c), 0.0);
    sysmem_freeptr(c);
    jpatchercontroller_undo(ctl());
    n = 0;
    c = nullptr;
    object_attr_getvalueof(box, S("bgcolor"), &n, &c);
    ASSERT_EQ(n, 4);
    EXPECT_NE(atom_getfloat(c + 2), 1.0) << "one undo step gives the colour back";
    sysmem_freeptr(c);
}

TEST_F(BoxDrops, ADroppedAttributeOrMessageMakesAConnectedBoxAboveAsOneUndoStep)
{
    struct Case {
        const char *role;
        const char *name;
        Lines want;
    } cases[] = {
        {"attribute", "level", {"droptarget @ 100 200", "attrui @ 100 160", "attrui:0 -> droptarget:0"}},
        {"message", "go", {"droptarget @ 100 200", "message[go] @ 100 160", "message[go]:0 -> droptarget:0"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        jdrag *d = drag(k.role, {k.name});
        ASSERT_EQ(accepts(d), 1);
        drop(d);
        EXPECT_EQ(contents(), k.want);
        EXPECT_EQ(int{reinterpret_cast<jbox *>(box)->draghilite}, 0);
        EXPECT_STREQ(jpatchercontroller_topundoname(ctl()), "insertobject");
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(contents(), Lines{"droptarget @ 100 200"}) << "one undo step takes box and cord";
    }
}

TEST_F(BoxDrops, TheConnectActionMakesAMessageOfTheDroppedNameAsOneWord)
{
    // The message box is the built-in one whether or not an earlier test of this
    // process made the built-in classes: its text wraps in its 50 units, so placed
    // above the target it would reach down into it, and it moves right past it.
    internals_initclass();
    g_takes = S("file");
    jdrag *d = drag("file", {"/tmp/a b;c $1.txt"});
    ASSERT_EQ(accepts(d), 1);
    symbol *m = nullptr;
    void *arg = nullptr;
    jdrag_getaction(d, 1, &m, nullptr, &arg);
    ASSERT_EQ(m, S("drag_jbox_connect"));
    jdrag_clearactions(d);
    jdrag_add(d, box, m, "", arg);
    drop(d);
    object *made = jbox_get_nextobject(box);
    ASSERT_TRUE(made);
    rect r{};
    jbox_get_patching_rect(made, &r);
    ASSERT_GT(r.y + r.height + 3, 200.0) << "the wrapped text reaches the target's top";
    EXPECT_EQ(contents(), (Lines{"droptarget @ 100 200", "message[retype \"/tmp/a b;c $1.txt\"] @ 183 160",
                                 "message[retype \"/tmp/a b;c $1.txt\"]:0 -> droptarget:0"}));
    EXPECT_TRUE(g_heard.empty()) << "nothing is sent to the object";
}

TEST_F(BoxDrops, ReadingADroppedNameSendsItAsOneSymbol)
{
    g_takes = S("file");
    g_as_box_action = true;
    jdrag *d = drag("file", {"/tmp/a b;c.txt"});
    ASSERT_EQ(accepts(d), 1);
    // The box's "read" goes to its object as one symbol argument.
    symbol *m = nullptr;
    void *arg = nullptr;
    jdrag_getaction(d, 0, &m, nullptr, &arg);
    jdrag_clearactions(d);
    jdrag_add(d, nullptr, S("drag_newobj_message"), "", arg);
    drop(d);
    EXPECT_EQ(g_heard, std::vector<std::string>{"read /tmp/a b;c.txt"});
}

TEST_F(BoxDrops, ADropThatReplacesTheBoxLeavesItAlone)
{
    g_takes = S("file");
    jdrag *d = drag("file", {"/tmp/a.txt"});
    ASSERT_EQ(accepts(d), 1);
    object_method(box, S("dragenter"), d, view);
    EXPECT_EQ(int{reinterpret_cast<jbox *>(box)->draghilite}, 1);
    // The first action reads the name into the object, which retypes its own box.
    drop(d);
    EXPECT_EQ(g_heard, std::vector<std::string>{"retype"});
    EXPECT_EQ(contents(), Lines{"droptarget_other @ 100 200"});
}
