// Boxes made from quick-reference entries of a box: which interface box each name
// gives, where it goes, the cord to the chosen inlet, the message box's placeholders
// selected for editing, one undo step, and a class this program lacks kept as a
// placeholder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace builtins_test;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// A view that records the editing it is asked for.
struct View {
    // The object header comes first because the tests pass a View to the box calls as a plain
    // object pointer.
    object ob;
    char presentation;
    // Points at the fixture's vector and is not owned here. SetUp sets it after object_alloc,
    // which runs no C++ constructor, so a vector held by value would never be constructed.
    std::vector<std::string> *heard;
};

ruvclass *g_view = nullptr;

// One handler serves three messages and tells them apart by the selector in s. Integers are
// written as numbers and an atom of another type as the word box, so a region from 3 to 8 becomes
// "seteditboxhighlightedregion 3 8".
void view_heard(View *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line += " " +
                (argv[i].type == atomtype_long ? std::to_string(atom_getlong(argv + i)) : std::string("box"));
    x->heard->push_back(line);
}

// The object the entries are for: "go" takes two numbers, "stop" nothing, "level"
// is an attribute.
struct Target {
    object ob;
    long level;
    // The proxy behind the second inlet, created in target_new and owned by this object until
    // target_free.
    void *in1;
};

ruvclass *g_target = nullptr;

void *target_new(symbol *, long, atom *)
{
    auto *x = static_cast<Target *>(object_alloc(g_target));
    // Inlet 1 exists only through this proxy; the test that asks for another inlet needs it. No
    // location for the inlet number is passed, since the handlers never ask where a message
    // arrived.
    x->in1 = proxy_new(x, 1, nullptr);
    outlet_new(x, nullptr);
    return x;
}

void target_free(Target *x)
{
    object_free(x->in1);
}

// The bodies stay empty because the tests look only at the argument types registered for each
// message, never at what a message does.
void target_go(Target *, long, double) {}
void target_stop(Target *) {}

void register_classes()
{
    // Each test's SetUp comes through here, but the classes last for the whole process, so a set
    // g_view means both are already registered.
    if (g_view) return;
    g_view = class_new("quickrefview", nullptr, nullptr, sizeof(View), nullptr, 0);
    // With atomtype_gimme the handler gets the selector and every argument as atoms, so one
    // signature fits all three messages.
    for (const char *m : {"begineditbox", "seteditboxcaretposition", "seteditboxhighlightedregion"})
        class_addmethod(g_view, as_method(view_heard), m, atomtype_gimme, 0);
    class_addattr(g_view, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr,
                                          offsetof(View, presentation)));
    class_register(S("nobox"), g_view);
    g_target = class_new("quickreftarget", as_method(target_new), as_method(target_free), sizeof(Target),
                         nullptr, atomtype_gimme, 0);
    // The two declared arguments are what turn the entry "go" into the text "go $1 $2".
    class_addmethod(g_target, as_method(target_go), "go", atomtype_long, atomtype_float, 0);
    class_addmethod(g_target, as_method(target_stop), "stop", 0);
    class_addattr(g_target,
                  attr_offset_new("level", S("long"), 0, nullptr, nullptr, offsetof(Target, level)));
    // The target goes into the box namespace so that a newobj box with the text quickreftarget can
    // find it; the view stays in nobox.
    class_register(S("box"), g_target);
}

class QuickrefBox : public BuiltinsTest {
protected:
    // The classes have to be registered before the box is made, because its text names one of
    // them. If an assertion fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
        register_classes();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        view = static_cast<View *>(object_alloc(g_view));
        view->heard = &heard;
        // The expected positions follow from this rectangle: left edge 100, top 200, and a new box
        // for the first inlet at 100 170, which is 30 above the top.
        box =
            newobject_sprintf(patcher, "@ruvclass newobj @text quickreftarget @patching_rect 100 200 120 22");
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // Both pointers are checked because SetUp may have stopped early. The target box is not
        // freed by itself, since it sits in the patcher.
        if (patcher) object_free(patcher);
        if (view) object_free(view);
        BuiltinsTest::TearDown();
    }
    // "class [text] @ x y" of every box but the target, and its cords to the target.
    std::vector<std::string> made()
    {
        // Boxes are listed before cords, so with one entry made the box is element 0 and its cord
        // element 1. With the target alone the list is empty.
        std::vector<std::string> out;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            if (b == box) continue;
            rect r{};
            jbox_get_patching_rect(b, &r);
            symbol *real = juibogus_getrealclass(b);
            std::string line =
                real ? std::string("placeholder of ") + real->name : jbox_get_ruvclass(b)->name;
            // Text and attribute name are read from what the box would save. The dictionary
            // belongs to this loop and is freed only after both have been copied into the line.
            dictionary *d = dictionary_new();
            object_method(b, S("appendtodictionary"), d);
            const char *text = nullptr;
            if (dictionary_getstring(d, S("text"), &text) == RUV_ERR_NONE && text)
                line += std::string(" [") + text + "]";
            symbol *attr = nullptr;
            if (dictionary_getsym(d, S("attr"), &attr) == RUV_ERR_NONE && attr)
                line += std::string(" attr ") + attr->name;
            object_free(d);
            // The casts drop fractions, so a box at 170.5 would also read as 170.
            out.push_back(line + " @ " + std::to_string(long(r.x)) + " " + std::to_string(long(r.y)));
        }
        // Box 2 is the receiving end of a cord; one that ends anywhere but at the target shows a
        // question mark and fails the comparison.
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            out.push_back("cord " + std::to_string(jpatchline_get_outletnum(l)) + " -> " +
                          (jpatchline_get_box2(l) == box ? "target " : "? ") +
                          std::to_string(jpatchline_get_inletnum(l)));
        return out;
    }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    }

    object *patcher = nullptr;
    View *view = nullptr;
    object *box = nullptr;
    // The view writes here through its pointer. TearDown frees the view before the fixture's
    // members are destroyed.
    std::vector<std::string> heard;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(QuickrefBox, EachEntryMakesItsBoxAboveConnectedToTheInlet)
{
    // In edits the caret goes to the end of the region. For "go $1 $2" the first placeholder
    // starts at 3 and the text ends at 8. Entries with nothing to fill in, such as "stop", expect
    // no editing messages.
    struct Case {
        const char *name;
        long inlet;
        Lines want;
        Lines edits;
    } cases[] = {
        {"bang", 0, {"button @ 100 170", "cord 0 -> target 0"}, {}},
        {"int", 0, {"number @ 100 170", "cord 0 -> target 0"}, {}},
        {"float", 0, {"flonum @ 100 170", "cord 0 -> target 0"}, {}},
        {"stop", 0, {"message [stop] @ 100 170", "cord 0 -> target 0"}, {}},
        {"go",
         0,
         {"message [go $1 $2] @ 100 170", "cord 0 -> target 0"},
         {"begineditbox box", "seteditboxcaretposition 8", "seteditboxhighlightedregion 3 8"}},
        {"no_such_message",
         0,
         {"message [no_such_message $1] @ 100 170", "cord 0 -> target 0"},
         {"begineditbox box", "seteditboxcaretposition 18", "seteditboxhighlightedregion 16 18"}},
        {"level",
         0,
         {"attrui attr level @ 100 170", "cord 0 -> target 0"},
         {"begineditbox box", "seteditboxcaretposition 8", "seteditboxhighlightedregion 6 8"}},
        // The box's own attribute.
        {"fontsize",
         0,
         {"attrui attr fontsize @ 100 170", "cord 0 -> target 0"},
         {"begineditbox box", "seteditboxcaretposition 19", "seteditboxhighlightedregion 17 19"}},
    };
    // The cases share one patcher, so each relies on the undo of the case before it having removed
    // everything but the target.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Undo does not empty this record, so the previous case's messages would otherwise be
        // compared too.
        heard.clear();
        jbox_quickref_makeobject(box, reinterpret_cast<object *>(view), k.inlet, S(k.name));
        EXPECT_EQ(made(), k.want);
        EXPECT_EQ(heard, k.edits);
        // The name is read before the undo, while the insertion is still the top step.
        EXPECT_STREQ(jpatchercontroller_topundoname(ctl()), "insertobject");
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(made(), Lines{}) << "one undo step takes box and cord";
    }
}

TEST_F(QuickrefBox, AnotherInletPutsTheBoxAboveThatInlet)
{
    jbox_quickref_makeobject(box, reinterpret_cast<object *>(view), 1, S("bang"));
    const Lines got = made();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "cord 0 -> target 1");
    rect port{};
    // The inlet's position is taken relative to the box, which is why 100, the box's left edge, is
    // added below.
    ASSERT_EQ(jbox_ioplacement(reinterpret_cast<jbox *>(box), reinterpret_cast<object *>(view), 1, &port,
                               nullptr, 0),
              RUV_ERR_NONE);
    // Without this distance the later check would prove little: with port.x at 10 or less, a box
    // wrongly placed at 100 for the first inlet could still pass.
    EXPECT_GT(port.x, 10) << "the second inlet is at the box's right";
    object *button = jpatchline_get_box1(jpatcher_get_firstline(patcher));
    rect r{};
    jbox_get_patching_rect(button, &r);
    // The new box's left edge must lie less than 10 to the left of the inlet, or exactly on it.
    // With port.x at 110, that means above 200 and up to 210.
    EXPECT_GT(r.x, 100 + port.x - 10);
    EXPECT_LE(r.x, 100 + port.x);
    EXPECT_EQ(r.y, 170);
}

TEST_F(QuickrefBox, NothingHappensWithoutABoxOrAName)
{
    jbox_quickref_makeobject(nullptr, reinterpret_cast<object *>(view), 0, S("bang"));
    jbox_quickref_makeobject(box, reinterpret_cast<object *>(view), 0, nullptr);
    EXPECT_EQ(made(), Lines{});
    // A refused call must not leave an empty undo step behind either.
    EXPECT_FALSE(jpatchercontroller_canundo(ctl()));
}
