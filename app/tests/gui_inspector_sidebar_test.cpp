// The drawer's inspector and snapshots tabs of a patcher window under the private X
// server: the side-bar inspector shows the selected box, stays empty on empty canvas
// until the show-patcher-inspector switch is on, and is told "closesidebar"; the
// snapshots tab shows a snapshot window whose view sits in the drawer, the mappings tab
// the patcher's mappings window. And the
// application's "preferences" opens one single inspector of the preferences.
#include <gtest/gtest.h>

#include <vector>

#include "editor/drawer/drawercontroller.h"
#include "editor/inspector/inspector_records.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/parameter.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// A null object gives null back, so lookups can be nested: if the view has no "drawercontroller",
// asking that result for "activeview" yields nullptr, and the test stops at its ASSERT_NE instead
// of sending a message to nothing.
object *obj_attr(object *x, const char *name)
{
    return x ? static_cast<object *>(object_attr_getobj(x, S(name))) : nullptr;
}

// Callback that openTab hands to patcherview_togglesidebar: it gets a controller and the tab's
// title symbol, passed as a plain pointer, and forwards the title as a "clicked" message.
void click_tab(object *controller, void *title)
{
    object_method(controller, S("clicked"), title);
}

class GuiInspectorSidebar : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        jinspector_initclass();
        drawercontroller_initclass();
        // The patcher is made directly, without a file; jpatcher_vis below then gives it the view
        // whose selection and drawer the tests work on. The classes must be registered before this
        // point.
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        box = newobject_sprintf(patcher, "@ruvclass newobj @text \"t i\" @patching_rect 40 40 60 22");
        ASSERT_NE(box, nullptr);
        view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped, and then no patcher was made.
        if (patcher) object_free(patcher);
    }
    // Tabs are named by translated symbols, so the English title goes through gensym_tr; the tests
    // compare "activeviewname" with the same translation, which keeps them independent of the
    // language.
    void openTab(const char *title)
    {
        patcherview_togglesidebar(view, click_tab, gensym_tr(title), gensym_tr(title), 1);
    }
    // Read afresh at each call, since the active view changes with the tab. Tests that switch tabs
    // keep the earlier result in `own` to compare with.
    object *drawerView() const { return obj_attr(obj_attr(view, "drawercontroller"), "activeview"); }
    // Replaces the view's whole selection. An empty list is sent as a count of 0 with a null
    // pointer, which is how the tests clear the selection.
    void select(std::vector<object *> boxes) const
    {
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        object_attr_setvalueof(view, S("selectedboxes"), static_cast<long>(a.size()),
                               a.empty() ? nullptr : a.data());
    }

    object *patcher = nullptr, *box = nullptr, *view = nullptr;
};

TEST_F(GuiInspectorSidebar, SideBarFollowsTheSelectionAndThePatcherSwitch)
{
    select({box});
    openTab("Inspector");
    object *own = drawerView();
    ASSERT_NE(own, nullptr);
    object *ctl = obj_attr(own, "owner");
    ASSERT_NE(ctl, nullptr);
    EXPECT_NE(ctl, inspectorcontroller_shared()) << "each window's side bar has a controller of its own";
    EXPECT_EQ(obj_attr(ctl, "targetview"), view);
    object *list = obj_attr(ctl, "inspector");
    ASSERT_NE(list, nullptr);
    // The attribute yields a plain object pointer; the cast reaches the inspector's own list of
    // inspected objects, which must hold the selected box and nothing else.
    auto *x = reinterpret_cast<t_inspector *>(list);
    ASSERT_EQ(objectlist_count(x->inspectees), 1);
    EXPECT_EQ(objectlist_getfirst(x->inspectees), box);
    EXPECT_EQ(object_attr_getsym(obj_attr(ctl, "patcher"), S("toolbarid")), S("inspector"));
    EXPECT_EQ(object_commandenabled(ctl, S("closesidebar")), 1);

    // Empty canvas: nothing, until the patcher's own inspector is switched on.
    object_notify(view, S("enddrag"), nullptr);
    select({});
    EXPECT_EQ(obj_attr(ctl, "inspector"), nullptr);
    atom result;
    object_method_typed(ctl, S("sidebarpatcherinspector"), 0, nullptr, &result);
    // Fetched again because the attribute was null in between: the earlier `list` belonged to the
    // box's inspector and must not be used for the patcher's.
    list = obj_attr(ctl, "inspector");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(objectlist_getfirst(reinterpret_cast<t_inspector *>(list)->inspectees), patcher);
    EXPECT_EQ(reinterpret_cast<intptr_t>(
                  object_method(ctl, S("toolbarcommandvisible"), S("sidebarpatcherinspector"))),
              1);
    // The same message works as a toggle: the first one put the patcher in the inspector, this one
    // empties it again while the selection stays empty.
    object_method_typed(ctl, S("sidebarpatcherinspector"), 0, nullptr, &result);
    EXPECT_EQ(obj_attr(ctl, "inspector"), nullptr);
    // Opening the same tab again keeps the controller.
    openTab("Inspector");
    EXPECT_EQ(obj_attr(drawerView(), "owner"), ctl);
    // Checked open first, so that the 0 after "closesidebar" can only come from that message.
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 1);
    object_method_typed(ctl, S("closesidebar"), 0, nullptr, &result);
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 0);
}

// Follows the link in both directions: the drawer's view leads to its owner, the snapshot window,
// and that window's "patcherview" must lead back to the same view.
TEST_F(GuiInspectorSidebar, SnapshotsTabShowsTheWindowsPatcherSnapshots)
{
    openTab("Snapshots");
    object *own = drawerView();
    ASSERT_NE(own, nullptr);
    object *win = obj_attr(own, "owner");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(object_classname(win), S("snapshotwindow"));
    EXPECT_EQ(obj_attr(win, "patcherview"), own);
    EXPECT_EQ(object_attr_getsym(obj_attr(win, "patcher"), S("toolbarid")), S("snapshots"));
}

// Two views are involved: "ownerpatcherview" is the document's view that the drawer belongs to,
// while "view" is the reference window's own one, shown inside the drawer.
TEST_F(GuiInspectorSidebar, ReferenceTabShowsAReferenceWindowOfTheOwnerView)
{
    openTab("Reference");
    object *own = drawerView();
    ASSERT_NE(own, nullptr);
    object *win = obj_attr(own, "owner");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(object_classname(win), S("refbarwindow"));
    EXPECT_EQ(obj_attr(win, "ownerpatcherview"), view);
    EXPECT_EQ(obj_attr(win, "view"), own);
    EXPECT_EQ(object_attr_getsym(obj_attr(own, "patcher"), S("toolbarid")), S("refbar"));
    EXPECT_EQ(object_attr_getsym(obj_attr(view, "drawercontroller"), S("activeviewname")), gensym_tr("Reference"));
    // Going to another tab first means the next opening really has to bring the view back; the
    // same pointer then shows that no second window was made.
    openTab("Ruv");
    openTab("Reference");
    EXPECT_EQ(drawerView(), own) << "the same reference window comes back";
}

TEST_F(GuiInspectorSidebar, MappingsTabShowsThePatchersMappingsWindow)
{
    // SetUp does not call this one; only this test looks at a parameter_map_window.
    paramwindows_initclass();
    openTab("Mappings");
    object *own = drawerView();
    ASSERT_NE(own, nullptr);
    object *win = obj_attr(own, "owner");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(object_classname(win), S("parameter_map_window"));
    EXPECT_EQ(win, parameter_map_showmappings(patcher)) << "the patcher's one mappings window";
    object *kept = nullptr;
    // The view keeps the window under this key in its obex; a lookup returns 0 when the key is
    // found and fills `kept`.
    EXPECT_EQ(object_obex_lookup(view, S("##mappingswindow##"), &kept), 0);
    EXPECT_EQ(kept, win);
    EXPECT_EQ(object_attr_getsym(obj_attr(view, "drawercontroller"), S("activeviewname")), gensym_tr("Mappings"));
    // Shown again, the same view comes back.
    openTab("Ruv");
    openTab("Mappings");
    EXPECT_EQ(drawerView(), own);
}

// Uses no fixture, as it needs neither patcher nor box, and so repeats the display check and the
// class registration it depends on.
TEST(GuiPreferencesWindow, PreferencesOpenOneSingleInspector)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    jpatcher_api_init();
    jinspector_initclass();
    auto *app = static_cast<object *>(S("ruv")->thing);
    if (!app) GTEST_SKIP() << "no application object";
    typedmess(app, S("preferences"), 0, nullptr);
    // For an object that already has a single inspector this call returns the existing one, so it
    // serves to get hold of the inspector that "preferences" opened. The same pointer after the
    // second message shows that no other was made.
    object *first = singleinspector_new(preferences_object());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(obj_attr(first, "inspectee"), preferences_object());
    typedmess(app, S("preferences"), 0, nullptr);
    EXPECT_EQ(singleinspector_new(preferences_object()), first);
    object_free(obj_attr(first, "inspector_patcher"));
}

}  // namespace
