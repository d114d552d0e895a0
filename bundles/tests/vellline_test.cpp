// The line box: where its line and arrowheads fall for each justification, read back
// from painted images (one also as a picture), the outline of an unlocked view and
// the clipping of its thickness.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/object.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;

// 'D' drawn (dark), 'W' untouched (white), 'H' half covered by an edge.
struct Probe {
    long x, y;
    char kind;
};

struct LineCase {
    const char *label;
    const char *rect;
    const char *attrs;
    std::vector<Probe> probes;
};

double grey(const jrgba &c)
{
    return (c.red + c.green + c.blue) / 3;
}

void check(t_jsurface *s, const std::vector<Probe> &probes, const char *label)
{
    for (const Probe &p : probes) {
        const double g = grey(pixel(s, p.x, p.y));
        const std::string where = std::string(label) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        switch (p.kind) {
            case 'D':
                EXPECT_LT(g, 0.3) << where;
                break;
            case 'W':
                EXPECT_GT(g, 0.95) << where;
                break;
            default:
                EXPECT_TRUE(g > 0.3 && g < 0.8) << where << " grey " << g;
                break;
        }
    }
}

class VellLine : public VellBoxes, public ::testing::WithParamInterface<LineCase> {};

TEST_P(VellLine, DrawsItsLineWhereTheJustificationPutsIt)
{
    const LineCase &c = GetParam();
    object *box = make("vell.line", c.rect, std::string("@linecolor 0 0 0 1 ") + c.attrs);
    ASSERT_NE(box, nullptr);
    t_jsurface *s = paint(box);
    check(s, c.probes, c.label);
    jgraphics_surface_destroy(s);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VellLine,
    ::testing::Values(
        // The defaults: vertical, width 1 at x = 0.5, top to bottom.
        LineCase{"defaults", "0 0 5 100", "", {{0, 0, 'D'}, {0, 50, 'D'}, {0, 99, 'D'}, {1, 50, 'W'}}},
        // Width 2 at y = 10 from the start notch (6) to the end notch (94); heads
        // with tips at both ends, 5 to each side at their backs.
        LineCase{"centred with both heads",
                 "0 0 100 20",
                 "@justification 1 @arrows 3 @border 2",
                 {{50, 9, 'D'},
                  {50, 10, 'D'},
                  {50, 8, 'W'},
                  {50, 11, 'W'},
                  {4, 8, 'D'},
                  {4, 13, 'W'},
                  {95, 8, 'D'},
                  {95, 13, 'W'},
                  {0, 3, 'W'}}},
        // The centre of an odd height is cut to a whole number: y = 10, not 10.5.
        LineCase{"odd height", "0 0 100 21", "@justification 1 @border 2",
                 {{50, 9, 'D'}, {50, 10, 'D'}, {50, 11, 'W'}, {0, 10, 'D'}, {99, 10, 'D'}}},
        // An odd width is not: x = 10.5 covers half of columns 9 and 11.
        LineCase{"odd width", "0 0 21 100", "@justification 1 @border 2",
                 {{10, 50, 'D'}, {9, 50, 'H'}, {11, 50, 'H'}, {8, 50, 'W'}, {12, 50, 'W'}}},
        LineCase{"bottom", "0 0 100 20", "@justification 2 @border 2",
                 {{50, 18, 'D'}, {50, 19, 'D'}, {50, 17, 'W'}}},
        // A head moves the line in by half its width plus 3.
        LineCase{"bottom with an end head", "0 0 100 20", "@justification 2 @arrows 2 @border 2",
                 {{50, 14, 'D'}, {50, 15, 'D'}, {50, 18, 'W'}, {50, 13, 'W'}, {2, 14, 'D'}}},
        LineCase{"top with a start head", "0 0 20 100", "@arrows 1 @border 2",
                 {{4, 50, 'D'}, {5, 50, 'D'}, {0, 50, 'W'}, {7, 50, 'W'}, {5, 99, 'D'}}},
        // Diagonals, inset by 5 at both ends.
        LineCase{"xing 1", "0 0 100 100", "@justification 3 @border 2",
                 {{50, 50, 'D'}, {20, 20, 'D'}, {50, 40, 'W'}, {1, 1, 'W'}, {98, 98, 'W'}}},
        LineCase{"xing 2", "0 0 100 100", "@justification 4 @border 2",
                 {{50, 49, 'D'}, {30, 69, 'D'}, {30, 30, 'W'}, {1, 98, 'W'}}},
        LineCase{"xing 1 with heads", "0 0 100 100", "@justification 3 @arrows 3 @border 2",
                 {{50, 50, 'D'}, {7, 7, 'D'}, {92, 92, 'D'}, {1, 1, 'W'}, {98, 98, 'W'}}}),
    [](const ::testing::TestParamInfo<LineCase> &info) {
        std::string name;
        for (const char *p = info.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(VellBoxes, AnUnlockedViewShowsTheLinesBox)
{
    object *box = make("vell.line", "0 0 100 20", "@linecolor 0 0 0 1 @justification 1 @border 2");
    ASSERT_NE(box, nullptr);
    t_jsurface *locked = paint(box);
    EXPECT_GT(grey(pixel(locked, 50, 0)), 0.95);
    write_png(locked, "vell.line");
    jgraphics_surface_destroy(locked);
    view()->locked = 0;
    t_jsurface *unlocked = paint(box);
    const double edge = grey(pixel(unlocked, 50, 0));
    EXPECT_TRUE(edge > 0.5 && edge < 0.95) << edge;
    jgraphics_surface_destroy(unlocked);
}

TEST_F(VellBoxes, TheLinesThicknessIsClipped)
{
    object *box = make("vell.line", "0 0 5 100", "@border 8");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getfloat(box, S("border")), 5);
    object_attr_setfloat(box, S("border"), 0.1);
    EXPECT_EQ(object_attr_getfloat(box, S("border")), 0.5);
    object_attr_setfloat(box, S("border"), 3);
    EXPECT_EQ(object_attr_getfloat(box, S("border")), 3);
}

}  // namespace
