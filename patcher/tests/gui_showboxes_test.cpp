// Showing boxes through a view, with real canvases under the private X server: one
// tinge over the span of the boxes named (by box or by id), kept only when asked and
// faded on request; nothing for no boxes or names that find none; scrolling to them
// without a tinge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/canvas_overlays.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Builds a patcher from a fixture and a view on it, and takes the canvas from the view. The
// fixture frees the view first and the patcher after it; the canvas pointer is only borrowed from
// the view and is never deleted here.
class GuiShowBoxes : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        patcher = load_fixture("cords.json");
        ASSERT_NE(patcher, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view, nullptr);
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        // No window gives the canvas a size in this test, so it is set by hand.
        canvas->setSize(400, 300);
    }
    void TearDown() override
    {
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }

    // Passes the atoms as a count and a pointer and returns the tinge only when it is kept. With
    // keep 0, or when no box is found, the result is null, so null alone does not mean that
    // nothing was shown; tinges_shown tells the two apart.
    TingeComponent *tinge(std::vector<atom> boxes, long keep)
    {
        return static_cast<TingeComponent *>(object_method(
            view, S("tinge"), reinterpret_cast<void *>(boxes.size()), boxes.data(), nullptr, 0L, 0L, keep));
    }
    // Counts tinges among the children of the tools layer, whether kept or not.
    long tinges_shown() const
    {
        long n = 0;
        for (juce::Component *c : canvas->getToolsLayer()->getChildren())
            n += dynamic_cast<TingeComponent *>(c) != nullptr;
        return n;
    }
    static atom id(const char *name)
    {
        atom a;
        atom_setsym(&a, S(name));
        return a;
    }
    atom box(const char *name) const
    {
        atom a;
        atom_setobj(&a, jpatcher_getboxfromid(patcher, S(name)));
        return a;
    }

    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(GuiShowBoxes, OneTingeOverTheSpanKeptOnlyWhenAskedAndFadedOnRequest)
{
    TingeComponent *kept = tinge({id("obj-1"), box("obj-3")}, 1);
    ASSERT_NE(kept, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    // With the margin taken off, the span is 30, 30, 210 by 20, so the tinge itself lies at 26, 26
    // and measures 218 by 28.
    kept->getBoundsCanvasRelative(x, y, w, h);
    // The span of both boxes, with the tinge's own margin of 4 around it.
    EXPECT_EQ(std::vector<double>({x + 4, y + 4, w - 8, h - 8}), std::vector<double>({30, 30, 210, 20}));
    ASSERT_EQ(canvas->getKeptTinges().size(), 1u);

    EXPECT_EQ(tinge({id("obj-2")}, 0), nullptr) << "shown but not kept";
    EXPECT_EQ(tinges_shown(), 2);
    EXPECT_EQ(canvas->getKeptTinges().size(), 1u);

    // The kept tinge leaves both the list and the layer before the call returns, as no loop runs
    // in between. The one still counted is the unkept tinge of obj-2.
    object_method(view, S("fadetinge"), kept, -1L);
    EXPECT_TRUE(canvas->getKeptTinges().empty());
    EXPECT_EQ(tinges_shown(), 1);
}

TEST_F(GuiShowBoxes, NothingForNoBoxesOrNamesThatFindNoneAndNoTingeWhenOnlyRevealing)
{
    EXPECT_EQ(tinge({}, 1), nullptr);
    EXPECT_EQ(tinge({id("obj-99")}, 1), nullptr);
    EXPECT_EQ(tinges_shown(), 0);
    std::vector<atom> boxes{id("obj-4")};
    // Unlike the helper above, this call gets 0 as its seventh argument: it may scroll to the box
    // but puts no tinge on the canvas, even with the last argument at 1.
    EXPECT_EQ(patcherview_showboxes(view, 1, boxes.data(), nullptr, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(tinges_shown(), 0);
    // Without a view the function answers null, although the boxes are the same.
    EXPECT_EQ(patcherview_showboxes(nullptr, 1, boxes.data(), nullptr, 0, 0, 1, 1), nullptr);
}

}  // namespace
