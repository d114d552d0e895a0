// What the widgets keep from one paint to the next (their font, the parameter's short
// name, the tabs' layout and laid-out texts) follows every change of what it was made
// from: a box painted, changed and painted again shows what a box made with the change
// shows, on the first paint after the change and on those after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/sysmem.h"
#include "vellpictures_support.h"

namespace {

using namespace velltest;

struct KeptCase {
    const char *label;
    const char *classname;
    double width, height;
    std::string base;    // "name values..." settings, separated by ";"
    std::string change;  // made after the first paints
};

class VellKept : public VellPictureWidgets, public ::testing::WithParamInterface<KeptCase> {
protected:
    void SetUp() override
    {
        VellPictureWidgets::SetUp();
        nametab_add(S("vell.slider"), S("vellwidgets"), nullptr, 0);
    }
    // Each "name values..." setting as the inspector makes it, through the attribute.
    static void apply(object *box, const std::string &settings)
    {
        size_t from = 0;
        while (from < settings.size()) {
            size_t to = settings.find(';', from);
            if (to == std::string::npos) to = settings.size();
            const std::string one = settings.substr(from, to - from);
            from = to + 1;
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(atom_setparse(&ac, &av, one.c_str()), RUV_ERR_NONE) << one;
            ASSERT_GT(ac, 0) << one;
            object_attr_setvalueof(box, atom_getsym(av), ac - 1, av + 1);
            sysmem_freeptr(av);
        }
    }
    // The box painted as a view paints it, its pixels.
    std::vector<jrgba> pixels_of(object *box, long *width)
    {
        t_jsurface *s = paint(box);
        std::vector<jrgba> out;
        *width = jgraphics_image_surface_get_width(s);
        const long h = jgraphics_image_surface_get_height(s);
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < *width; ++x) out.push_back(pixel(s, x, y));
        jgraphics_surface_destroy(s);
        return out;
    }
    // How many pixels differ by more than antialiasing does; pictures of other sizes
    // differ everywhere.
    static long differing(const std::vector<jrgba> &a, const std::vector<jrgba> &b)
    {
        if (a.size() != b.size()) return static_cast<long>(std::max(a.size(), b.size()));
        long n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (!near(a[i], b[i], 0.02)) ++n;
        return n;
    }
};

TEST_P(VellKept, AChangedBoxPaintsAsABoxMadeWithTheChange)
{
    const KeptCase &k = GetParam();
    object *box = make(k.classname, k.width, k.height);
    ASSERT_NE(box, nullptr);
    apply(box, k.base);
    long w = 0;
    std::vector<jrgba> before;
    for (int i = 0; i < 3; ++i) before = pixels_of(box, &w);

    apply(box, k.change);
    const std::vector<jrgba> first_after = pixels_of(box, &w);
    std::vector<jrgba> after;
    for (int i = 0; i < 3; ++i) after = pixels_of(box, &w);

    object *fresh = make(k.classname, k.width, k.height);
    ASSERT_NE(fresh, nullptr);
    apply(fresh, k.base);
    apply(fresh, k.change);
    std::vector<jrgba> expected;
    for (int i = 0; i < 3; ++i) expected = pixels_of(fresh, &w);

    EXPECT_GT(differing(before, expected), 0) << k.label << ": the change shows";
    EXPECT_EQ(differing(first_after, expected), 0) << k.label << ": first paint after the change";
    EXPECT_EQ(differing(after, expected), 0) << k.label << ": later paints";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VellKept,
    ::testing::Values(
        KeptCase{"tab items", "vell.tab", 100, 20, "", "_parameter_range a bb ccc"},
        KeptCase{"tab items, fewer", "vell.tab", 100, 20, "", "_parameter_range left right"},
        KeptCase{"tab font size", "vell.tab", 100, 20, "", "fontsize 13"},
        KeptCase{"tab font face", "vell.tab", 100, 20, "", "fontface 1"},
        KeptCase{"tab proportional layout", "vell.tab", 100, 20, "_parameter_range i WWWWW", "mode 1"},
        KeptCase{"tab on lines", "vell.tab", 100, 40, "multiline 0", "multiline 1"},
        KeptCase{"tab spacing", "vell.tab", 100, 20, "", "spacing_x 20"},
        KeptCase{"tab Vell Mode", "vell.tab", 100, 20, "", "vellmode 1"},
        KeptCase{"tab size", "vell.tab", 100, 20, "", "patching_rect 10 10 140 20"},
        KeptCase{"dial short name", "vell.dial", 41, 47, "_parameter_shortname Gain",
                 "_parameter_shortname Cut"},
        KeptCase{"dial font size", "vell.dial", 41, 47, "_parameter_shortname Gain", "fontsize 12"},
        KeptCase{"dial style", "vell.dial", 41, 47, "_parameter_shortname Gain", "appearance 2"},
        KeptCase{"slider short name", "vell.slider", 39, 95, "_parameter_shortname Gain",
                 "_parameter_shortname Cut"},
        KeptCase{"slider font name", "vell.slider", 39, 95, "_parameter_shortname Gain",
                 "fontname Courier"}));

}  // namespace
