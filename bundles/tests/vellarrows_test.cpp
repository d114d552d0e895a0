// The arrows box: which arrow each message and click fires (a table), the width it
// takes as arrows are hidden and shown, its least size, and the lit arrow painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

struct ArrowCase {
    const char *attrs;
    Texts messages;  // "click <x>" clicks at that x of a 70-unit box
    Texts expected;
};

class VellArrowsFire : public VellBoxes, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(VellArrowsFire, SendTheArrowsSymbol)
{
    const ArrowCase &c = GetParam();
    object *box = make("vell.arrows", "0 0 70 15", c.attrs);
    ASSERT_NE(box, nullptr);
    record(box);
    for (const std::string &m : c.messages) {
        if (m.rfind("click ", 0) == 0)
            mouse(box, "mousedown", std::stod(m.substr(6)), 7);
        else
            send(box, m);
    }
    EXPECT_EQ(heard(), c.expected) << c.attrs;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VellArrowsFire,
    ::testing::Values(
        ArrowCase{"", {"left", "up", "down", "right"}, {"o0 left", "o0 up", "o0 down", "o0 right"}},
        ArrowCase{"", {"int 0", "int 3", "int 4", "int -1"}, {"o0 left", "o0 right"}},
        ArrowCase{"@leftarrow 0 @rightarrow 0", {"int 0", "int 1", "int 2", "left", "right", "down"},
                  {"o0 up", "o0 down", "o0 down"}},
        // Four cells across 70: a click picks the cell by the fraction of the width.
        ArrowCase{"", {"click 1", "click 20", "click 36", "click 60", "click 71", "click 0"},
                  {"o0 left", "o0 up", "o0 down", "o0 right", "o0 left"}}),
    [](const auto &info) { return std::to_string(info.index); });

class VellArrows : public VellBoxes {
protected:
    double width(object *box)
    {
        rect r{};
        jbox_get_patching_rect(box, &r);
        return r.width;
    }
};

TEST_F(VellArrows, HidingAnArrowKeepsTheOthersWidth)
{
    object *box = make("vell.arrows", "0 0 70 15");
    ASSERT_NE(box, nullptr);
    struct Step {
        const char *attr;
        long value;
        double width;
    } steps[] = {{"leftarrow", 0, 52.5},  {"leftarrow", 0, 52.5}, {"uparrow", 0, 35},   {"downarrow", 0, 17.5},
                 {"rightarrow", 0, 17.5}, {"downarrow", 1, 35},   {"downarrow", 1, 35}, {"leftarrow", 1, 52.5},
                 {"uparrow", 1, 70}};
    for (const Step &s : steps) {
        object_attr_setlong(box, S(s.attr), s.value);
        EXPECT_DOUBLE_EQ(width(box), s.width) << s.attr << " " << s.value;
    }
    // The last shown arrow stays.
    object *single = make("vell.arrows", "0 0 70 15", "@leftarrow 0 @uparrow 0 @downarrow 0");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(object_attr_getlong(single, S("rightarrow")), 1);
    object_attr_setlong(single, S("rightarrow"), 0);
    EXPECT_EQ(object_attr_getlong(single, S("rightarrow")), 1);
    // The saved rectangle wins over the scaling of the saved flags.
    EXPECT_DOUBLE_EQ(width(single), 70);
}

TEST_F(VellArrows, ALeastSizeForItsArrowsAndAClippedBlinkTime)
{
    object *box = make("vell.arrows", "0 0 70 15", "@blinktime 10");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("blinktime")), 20);
    rect small{0, 0, 20, 4};
    jbox_set_patching_rect(box, &small);
    rect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 46);
    EXPECT_EQ(r.height, 10);
}

TEST_F(VellArrows, TheFiredArrowIsLitForItsBlinkTime)
{
    scheduler *clock = own_clock();
    ASSERT_NE(clock, nullptr);
    object *box = make("vell.arrows", "0 0 70 20",
                       "@blinkcolor 1 0 0 1 @arrowcolor 0 0 1 1 @bordercolor 0 0 0 1 @blinktime 100");
    ASSERT_NE(box, nullptr);
    // Cell width (68 - 12) / 4 = 14: the second cell spans 19 to 32; its arrow is
    // narrow in the middle, so its top inside the circle shows the fill.
    auto lit_at = [&](long x, long y) {
        t_jsurface *s = paint(box);
        const jrgba c = pixel(s, x, y);
        jgraphics_surface_destroy(s);
        return near(c, jrgba{1, 0, 0, 1});
    };
    EXPECT_FALSE(lit_at(25, 3));
    send_timed(box, "up");
    EXPECT_TRUE(lit_at(25, 3));
    EXPECT_FALSE(lit_at(11, 3));
    {
        t_jsurface *s = paint(box);
        write_png(s, "vell.arrows");
        jgraphics_surface_destroy(s);
    }
    scheduler_run(clock, 99);
    EXPECT_TRUE(lit_at(25, 3));
    scheduler_run(clock, 101);
    EXPECT_FALSE(lit_at(25, 3));
}

}  // namespace
