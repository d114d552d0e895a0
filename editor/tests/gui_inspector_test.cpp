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
    const std::string text = "@ruvclass inspector @boxtarget 1 @patching_rect 0 0 340 420 @inspectees " +
                             std::to_string(reinterpret_cast<intptr_t>(target));
    object *insp = shown.box(text.c_str());
    ASSERT_NE(insp, nullptr);
    jinspector_selectview(insp, 3);
    BoxComponent *bc = shown.component(insp);
    ASSERT_NE(bc, nullptr);
    auto *table = dynamic_cast<DataViewComponent *>(bc->getContainedComponent());
    ASSERT_NE(table, nullptr);
    auto *dv = static_cast<jdataview *>(object_attr_getobj(insp, gensym("dv")));
    EXPECT_GT(jdataview_numsections(dv), 1);
    EXPECT_GT(table->getTable()->getNumRows(), 5);
    const juce::Image picture = editortest::snapshot(table, "inspector_all");
    ASSERT_TRUE(picture.isValid());
    // Something is drawn in the name column of the first rows.
    bool inked = false;
    for (int y = 0; y < 80 && !inked; ++y)
        for (int x = 0; x < 160 && !inked; ++x)
            if (picture.getPixelAt(x, y) != picture.getPixelAt(330, 410)) inked = true;
    EXPECT_TRUE(inked);
}

}  // namespace
