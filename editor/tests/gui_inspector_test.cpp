// An inspector box in a patcher shown in a patcher view under the private X server:
// its table component with the All view's category sections, painted into
// pictures/inspector_all.png.
#include <gtest/gtest.h>

#include <string>

#include "box_view_support.h"
#include "editor/tableview/dataviewcomponent.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using editortest::ShownPatcher;

TEST(GuiInspector, ShowsTheAllViewInAPatcherView)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    jpatcher_api_init();
    internals_initclass();
    jdataview_initclass();
    jinspector_initclass();
    ShownPatcher shown;
    object *target = shown.box("@ruvclass newobj @text \"t i\" @patching_rect 400 10 100 22");
    ASSERT_NE(target, nullptr);
    // The inspected box is passed as its address in decimal, so it has to exist before this text
    // is built.
    const std::string text = "@ruvclass inspector @boxtarget 1 @patching_rect 0 0 340 420 @inspectees " +
                             std::to_string(reinterpret_cast<intptr_t>(target));
    object *insp = shown.box(text.c_str());
    ASSERT_NE(insp, nullptr);
    // Views count from 0 in the order Basic, Layout, Recent, All, so 3 is the All view.
    jinspector_selectview(insp, 3);
    BoxComponent *bc = shown.component(insp);
    ASSERT_NE(bc, nullptr);
    // The cast gives null for a component of another type, so the check below also proves that the
    // box holds a table.
    auto *table = dynamic_cast<DataViewComponent *>(bc->getContainedComponent());
    ASSERT_NE(table, nullptr);
    auto *dv = static_cast<jdataview *>(object_attr_getobj(insp, gensym("dv")));
    EXPECT_GT(jdataview_numsections(dv), 1);
    EXPECT_GT(table->getTable()->getNumRows(), 5);
    const juce::Image picture = editortest::snapshot(table, "inspector_all");
    ASSERT_TRUE(picture.isValid());
    // Something is drawn in the name column of the first rows.
    bool inked = false;
    // The pixel near the bottom right corner of the 340 by 420 box stands for the background. One
    // pixel of another colour in the top left 160 by 80 is enough, and it ends both loops.
    for (int y = 0; y < 80 && !inked; ++y)
        for (int x = 0; x < 160 && !inked; ++x)
            if (picture.getPixelAt(x, y) != picture.getPixelAt(330, 410)) inked = true;
    EXPECT_TRUE(inked);
}

// Copying the patching rectangle of one box and pasting it on the row of two others is
// one undo step "pasteattr".
TEST(GuiInspector, CopyAndPasteAnAttribute)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    jpatcher_api_init();
    internals_initclass();
    jdataview_initclass();
    jinspector_initclass();
    ShownPatcher shown(false);
    // The three boxes differ only in y (10, 60 and 110), so y alone tells later whose rectangle a
    // box has. At x 400 they lie clear of the inspectors, which end at 340.
    object *a = shown.box("@ruvclass newobj @text \"t i\" @patching_rect 400 10 60 22");
    object *b = shown.box("@ruvclass newobj @text \"t i\" @patching_rect 400 60 60 22");
    object *c = shown.box("@ruvclass newobj @text \"t i\" @patching_rect 400 110 60 22");
    auto inspector = [&](const std::string &ptrs) {
        return shown.box(
            ("@ruvclass inspector @boxtarget 1 @patching_rect 0 0 340 420 @inspectees " + ptrs).c_str());
    };
    auto ptr = [](object *o) { return std::to_string(reinterpret_cast<intptr_t>(o)); };
    object *from = inspector(ptr(a));
    // Two addresses with a space between them make one inspector for both boxes, so a single paste
    // has to reach both.
    object *to = inspector(ptr(b) + " " + ptr(c));
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    // Finds a row by attribute name in the first section only, and gives null when there is none.
    auto row = [](object *insp, const char *name) -> void * {
        auto *dv = static_cast<jdataview *>(object_attr_getobj(insp, gensym("dv")));
        void *section = jdataview_getnthsection(dv, 0);
        for (long i = 0; i < jdataview_section_getnumrows(dv, section); ++i) {
            void *r = jdataview_id2row(dv, section, i);
            symbol *n = nullptr;
            // The name comes back through the pointer; n starts as null, so a row that sets
            // nothing matches no name.
            object_method(r, gensym("getname"), &n);
            // Symbols from gensym are unique for their text, so comparing pointers compares names.
            if (n == gensym(name)) return r;
        }
        return nullptr;
    };
    auto dv = [](object *insp) { return static_cast<jdataview *>(object_attr_getobj(insp, gensym("dv"))); };
    void *source = row(from, "patching_rect");
    void *target = row(to, "patching_rect");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Copy and paste are given no row, only the inspector; the row to use is the one selected just
    // before each call.
    jdataview_selectrow(dv(from), source, 1);
    jinspector_copy(from);
    jdataview_selectrow(dv(to), target, 1);
    jinspector_paste(to);
    for (object *o : {b, c}) {
        rect r{};
        jbox_get_patching_rect(o, &r);
        // The 10 is the y of a; before the paste, b was at 60 and c at 110.
        EXPECT_EQ(r.y, 10);
    }
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(shown.patcher()));
    // A null name would make the string comparison fail with less to go on, so it stops the test
    // here.
    ASSERT_NE(jpatchercontroller_topundoname(ctl), nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "pasteattr");
    jpatchercontroller_undo(ctl);
    rect r{};
    jbox_get_patching_rect(c, &r);
    // c is the second box pasted to, so its return to 110 after a single undo shows that the step
    // reached beyond the first.
    EXPECT_EQ(r.y, 110);
}

}  // namespace
