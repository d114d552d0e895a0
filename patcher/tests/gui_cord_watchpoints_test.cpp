// Cords with watchpoints on the canvas, under the launcher's private X server: each
// action gets its badge in its colour (none, watch, break, break and watch, print),
// made when the watchpoint is and gone when it is removed, and a recorded message
// opens the cord's bubble. The picture goes to pictures/canvas_watchpoint_badges.png.
#include <cstdlib>
#include <string>

#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/wiretap.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Paints a canvas with five cords into an image and judges each badge by counting the pixels close
// to a given colour. SetUp builds the patcher from JSON and opens an unlocked view on it; the test
// then sets watchpoints through the cords' wiretap_info attribute and looks at the line components
// the canvas holds for them. Tracing is a switch outside these objects, so TearDown turns it off
// as well. Colours match when red, green and blue each differ by at most 12, so 100 matches 112
// but not 113; alpha is ignored.
bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 12 && std::abs(a.getGreen() - b.getGreen()) <= 12 &&
           std::abs(a.getBlue() - b.getBlue()) <= 12;
}

class GuiCordWatchpoints : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        std::string boxes, lines;
        // Pair i sits at x = 20 + 70 * i, with one box above the other, so the cords run side by
        // side without crossing. The last pair ends at 300 + 40 = 340, inside the width of 400.
        for (int i = 0; i < 5; ++i) {
            const int x = 20 + 70 * i;
            boxes += (i ? "," : "") + std::string(R"({"box": {"id": "a)") + std::to_string(i) +
                     R"(", "ruvclass": "testbox", "inner": "tracker", "patching_rect": [)" +
                     std::to_string(x) + R"(, 20, 40, 20]}}, {"box": {"id": "b)" + std::to_string(i) +
                     R"(", "ruvclass": "testbox", "inner": "tracker", "patching_rect": [)" +
                     std::to_string(x) + R"(, 160, 40, 20]}})";
            lines += (i ? "," : "") + std::string(R"({"patchline": {"source": ["a)") + std::to_string(i) +
                     R"(", 0], "destination": ["b)" + std::to_string(i) + R"(", 0]}})";
        }
        patcher = open_document((R"({"patcher": {"rect": [0, 0, 400, 220], "boxes": [)" + boxes +
                                 R"(], "lines": [)" + lines + "]}}")
                                    .c_str());
        ASSERT_NE(patcher, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view, nullptr);
        // The canvas comes from the view and is not freed here; the pointer is good only while the
        // view lives.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(400, 220);
        object_attr_setlong(view, S("locked"), 0);
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped or stopped at an assertion, so both
        // pointers may still be null. The view goes before the patcher it shows.
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        // A test that stops early would otherwise leave tracing on for the next one.
        trace_enable(0);
        PatcherTest::TearDown();
    }
    object *cord(int i) const { return jpatcher_getnthline(patcher, 4 - i); }
    // Draws the canvas and its children straight into a transparent image of the same size, with
    // no need for a window repaint.
    juce::Image paint()
    {
        juce::Image image(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(image);
        canvas->paintEntireComponent(g, true);
        return image;
    }
    // How many pixels of the cord's badge are near the colour.
    int pixels_near(const juce::Image &image, object *line, juce::Colour colour)
    {
        PatchlineBadgeComponent *badge = canvas->lineComponentFromLine(line)->getBadge();
        // A cord without a badge counts as 0 pixels, so a comparison fails instead of the test
        // crashing.
        if (!badge) return 0;
        // The badge's own coordinates start at its corner, while the image uses the canvas's, so
        // the area is converted first.
        const juce::Rectangle<int> area = canvas->getLocalArea(badge, badge->getLocalBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near(image.getPixelAt(x, y), colour)) ++n;
        return n;
    }

    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiCordWatchpoints, EachActionHasItsBadge)
{
    // 3 combines 1 and 2. 5 also contains 1, yet its badge is expected in the print colour, not
    // the watch colour.
    const long flags[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(cord(i), nullptr);
        EXPECT_EQ(canvas->lineComponentFromLine(cord(i))->getBadge(), nullptr);
        atom a[2];
        atom_setlong(a, i + 1);  // (0, 0) would remove it
        // Cord 0 gets the pair (1, 0): a watchpoint with no action, which still has a badge.
        atom_setlong(a + 1, flags[i]);
        object_attr_setvalueof(cord(i), S("wiretap_info"), 2, a);
        // The badge must exist as soon as the attribute is set, as no messages are delivered in
        // between.
        ASSERT_NE(canvas->lineComponentFromLine(cord(i))->getBadge(), nullptr) << i;
    }
    // The test never switches this off itself, which gives the last check its meaning.
    trace_enable(1);
    const juce::Image image = paint();
    ruvtest::write_picture(image, "canvas_watchpoint_badges.png");
    // In the order of the flags. Entry 3 is the watch colour because that badge carries two
    // colours; its break colour is checked separately.
    const juce::Colour expected[] = {
        PatchlineBadgeComponent::disabledColour, PatchlineBadgeComponent::monitorColour,
        PatchlineBadgeComponent::breakColour, PatchlineBadgeComponent::monitorColour,
        PatchlineBadgeComponent::postColour};
    // More than 20 pixels are required, so a few blended edge pixels are not enough.
    for (int i = 0; i < 5; ++i) EXPECT_GT(pixels_near(image, cord(i), expected[i]), 20) << i;
    // The counter-check for cord 3: a badge that only watches has no pixel near the break colour.
    EXPECT_EQ(pixels_near(image, cord(1), PatchlineBadgeComponent::breakColour), 0);
    // Break and watch: the break colour inside the watch colour.
    EXPECT_GT(pixels_near(image, cord(3), PatchlineBadgeComponent::breakColour), 20);

    // A recorded message opens the bubble; removal takes the badge away.
    outlet *o = static_cast<outlet *>(object_attr_getobj(cord(1), S("outlet")));
    ASSERT_NE(o, nullptr);
    // Sends through the outlet that cord 1 starts from. That cord has flag 1, so the message is
    // recorded without a break.
    outlet_int(o, 42);
    EXPECT_NE(canvas->lineComponentFromLine(cord(1))->getWatchpointDisplay(), nullptr);
    atom zero[2];
    atom_setlong(zero, 0);
    atom_setlong(zero + 1, 0);
    // The pair (0, 0) removes a watchpoint. All five go before the badges are checked.
    for (int i = 0; i < 5; ++i) object_attr_setvalueof(cord(i), S("wiretap_info"), 2, zero);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(canvas->lineComponentFromLine(cord(i))->getBadge(), nullptr) << i;
    EXPECT_EQ(outlet_trace_get(), 0) << "the last one removed switched tracing off";
}
