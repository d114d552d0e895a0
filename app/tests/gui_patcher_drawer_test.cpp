// The sidebar drawer of a patcher window under the launcher's private X server: a tab
// toggled open shows the console ("Ruv") in the drawer and toggled again closes it,
// "patcherdraweropen" follows and is told each time, opening with no view takes the
// default tab, and the drawer controller's width follows the view's own or the
// application's; a view with a frame has its controller from the start and it goes
// with the view; hiding the view records which toolbars are unpinned. The open drawer is written to
// pictures/patcher_drawer.png.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "editor/console/ruvwindowcontroller.h"
#include "editor/drawer/drawercontroller.h"
#include "gui_display.h"
#include "patcher/view/patcher_frame.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Counts the view's "attr_modified" notices of "patcherdraweropen".
struct Listener {
    object ob;
    long notices;
};

void listener_notify(Listener *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("attr_modified") && data && data == object_attr_get(sender, S("patcherdraweropen")))
        ++x->notices;
}

ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("drawer_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), r);
        return r;
    }();
    return c;
}

void console_tab(object *controller, void *)
{
    object_method(controller, S("clicked"), gensym_tr("Ruv"));
}

class GuiPatcherDrawer : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        internals_initclass();
        ruvwindowcontroller_initclass();
        drawercontroller_initclass();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        ASSERT_NE(view, nullptr);
        object_method(view, S("getframecomponent"), &frame);
        ASSERT_NE(frame, nullptr);
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->notices = 0;
        object_attach_byptr(listener, view);
    }
    void TearDown() override
    {
        if (listener) {
            object_detach_byptr(listener, view);
            object_free(listener);
        }
        if (patcher) object_free(patcher);
    }
    long open() { return object_attr_getlong(view, S("patcherdraweropen")); }
    object *controller() { return static_cast<object *>(object_attr_getobj(view, S("drawercontroller"))); }
    void toggle(long keepopen)
    {
        patcherview_togglesidebar(view, console_tab, nullptr, gensym_tr("Ruv"), keepopen);
    }

    object *patcher = nullptr;
    object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
    Listener *listener = nullptr;
};

}  // namespace

TEST_F(GuiPatcherDrawer, ATabToggledOpenShowsTheConsoleAndToggledAgainClosesTheDrawer)
{
    EXPECT_EQ(open(), 0);
    toggle(0);
    ASSERT_EQ(open(), 1);
    ASSERT_NE(controller(), nullptr);
    EXPECT_EQ(object_attr_getsym(controller(), S("activeviewname")), gensym_tr("Ruv"));
    auto *console = static_cast<object *>(object_attr_getobj(controller(), S("activeview")));
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console, view);
    long width = 0;
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_GT(width, 0);
    EXPECT_EQ(listener->notices, 1);
    ruvtest::run_loop(200);
    ruvtest::write_component_picture(*frame, "patcher_drawer.png");

    toggle(1);
    EXPECT_EQ(open(), 1) << "kept open";
    toggle(0);
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(listener->notices, 2);
    object_method(view, S("getdrawerwidth"), &width);
    EXPECT_EQ(width, 0);

    // With no view to show, the drawer opens on the default tab, the console here.
    object_attr_setobj(controller(), S("activeview"), nullptr);
    object_method(view, S("opendrawerwithpatcherview"), nullptr);
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(object_attr_getobj(controller(), S("activeview")), console) << "the console view is made once";
}

TEST_F(GuiPatcherDrawer, AViewWithAFrameHasItsControllerFromTheStartAndAViewWithoutNone)
{
    object *c = controller();
    ASSERT_NE(c, nullptr) << "before any drawer operation";
    EXPECT_EQ(object_classname(c), S("drawercontroller"));
    EXPECT_EQ(object_attr_getobj(c, S("activeview")), nullptr);
    EXPECT_EQ(open(), 0) << "making the controller opens nothing";

    // A view held by a box has no frame, and no drawer.
    atom args[2];
    atom_setobj(args, patcher);
    atom_setsym(args + 1, S(""));
    auto *bare = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, args));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(object_attr_getobj(bare, S("drawercontroller")), nullptr);
    object_free(bare);

    // The controller goes with its view.
    object_detach_byptr(listener, view);
    object_free(listener);
    listener = nullptr;
    object_free(patcher);
    patcher = nullptr;
    EXPECT_TRUE(object_isnogood(c));
}

TEST_F(GuiPatcherDrawer, TheControllersWidthIsTheViewsOwnElseTheApplications)
{
    object_method(view, S("opendrawerwithpatcherview"), nullptr);
    object *c = controller();
    ASSERT_NE(c, nullptr);
    object_attr_setlong(view, S("drawerwidth"), 300);
    object_attr_setlong(c, S("drawerwidth"), 500);
    EXPECT_EQ(object_attr_getlong(c, S("drawerwidth")), 300) << "the view's own width holds";
    object_attr_setlong(view, S("drawerwidth"), 0);
    EXPECT_NE(object_attr_getlong(c, S("drawerwidth")), 500)
        << "a width set while the view had its own is dropped";
    object_attr_setlong(c, S("drawerwidth"), 350);
    EXPECT_EQ(object_attr_getlong(c, S("drawerwidth")), 350);
    long n = 0;
    atom *tabs = nullptr;
    ASSERT_EQ(object_attr_getvalueof(c, S("tabs"), &n, &tabs), 0);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(atom_getsym(tabs + 2), gensym_tr("Ruv"));
    sysmem_freeptr(tabs);
    object_attr_setlong(c, S("drawerwidth"), 400);
}

TEST_F(GuiPatcherDrawer, HidingTheViewRecordsWhichToolbarsAreUnpinned)
{
    // Position bits: 1 left, 2 top, 4 right, 8 bottom; only toolbars that exist count.
    long expected = 0;
    for (long bit : {1L, 2L, 4L, 8L}) {
        auto *t = static_cast<PatcherFrameToolbar *>(patcherview_getpatchertoolbarcomponent(view, bit));
        if (t && !t->isPinned()) expected += bit;
    }
    EXPECT_NE(patcherview_getpatchertoolbarcomponent(view, 2), nullptr) << "the window has a top toolbar";
    EXPECT_EQ(patcherview_getpatchertoolbarcomponent(view, 3), nullptr) << "3 is no position";
    // What an earlier window left is replaced by what this one shows.
    object_attr_setlong(patcher, S("toolbars_unpinned_last_save"), 9);
    object_method(view, S("invis"));
    EXPECT_EQ(object_attr_getlong(patcher, S("toolbars_unpinned_last_save")), expected);
}
