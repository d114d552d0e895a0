// The graphics test box in a patcher view under the launcher's private X server: made
// 128 × 128, painting its sample in locked and unlocked views, keeping its sample for
// numbers outside the samples, a gradient pattern that shows once it has two colour
// stops, and the same figure at every size when it scales itself. The pictures go to
// pictures/jgraphics_tester_*.png in the build tree.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// The box's content starts this far inside its component.
constexpr int kInset = 7;

class GuiJgraphicsTesterBox : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest";
        PatcherTest::SetUp();
        patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        box = make_box(patcher, R"({"ruvclass": "jgraphics_tester"})");
        ASSERT_NE(box, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
    }
    void TearDown() override
    {
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }

    void send(const char *selector, std::vector<atom> args = {})
    {
        object_method_typed(box, S(selector), static_cast<long>(args.size()), args.data(), nullptr);
    }
    juce::Image picture(const std::string &name)
    {
        BoxComponent *c = canvas->boxComponentFromBox(box);
        EXPECT_NE(c, nullptr);
        if (!c) return {};
        return ruvtest::write_component_picture(*c, "jgraphics_tester_" + name + ".png");
    }
    // A pixel of the box's content.
    static juce::Colour at(const juce::Image &im, int x, int y)
    {
        return im.getPixelAt(kInset + x, kInset + y);
    }
    static bool dark(juce::Colour c) { return c.getBrightness() < 0.4f; }
    // Drawn on, also by a thin antialiased line.
    static bool marked(juce::Colour c) { return c.getBrightness() < 0.8f; }

    jpatcher *patcher = nullptr;
    object *box = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(GuiJgraphicsTesterBox, IsMade128By128AndPaintsInBothViews)
{
    rect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);

    send("int", {ruvtest::along(0)});
    for (long locked : {0L, 1L}) {
        object_attr_setlong(view, S("locked"), locked);
        const juce::Image im = picture(locked ? "locked" : "unlocked");
        // The unit square centred on the box's corner: its right edge at x 64.
        EXPECT_TRUE(dark(at(im, 64, 30))) << "locked " << locked;
        EXPECT_FALSE(dark(at(im, 100, 100))) << "locked " << locked;
    }

    // Numbers outside the samples keep the one chosen.
    send("int", {ruvtest::along(23)});
    for (long n : {31L, -1L}) send("int", {ruvtest::along(n)});
    const juce::Image im = picture("sample23");
    EXPECT_GT(at(im, 64, 64).getBlue(), 240);
    EXPECT_LT(at(im, 64, 64).getRed(), 40);
}

TEST_F(GuiJgraphicsTesterBox, ShowsAGradientOnceItHasTwoStops)
{
    send("paintmeth", {ruvtest::asym("nothing")});
    send("setpattern", {ruvtest::asym("linear"), ruvtest::along(0), ruvtest::along(0), ruvtest::along(0),
                        ruvtest::along(128)});
    const juce::Image none = picture("nostops");
    EXPECT_EQ(at(none, 64, 10).getBrightness(), at(none, 64, 120).getBrightness()) << "no pattern yet";

    send("addcolorstop", {ruvtest::afloat(0), ruvtest::afloat(1), ruvtest::afloat(0), ruvtest::afloat(0)});
    send("addcolorstop", {ruvtest::afloat(1), ruvtest::afloat(0), ruvtest::afloat(0), ruvtest::afloat(1)});
    const juce::Image two = picture("gradient");
    EXPECT_GT(at(two, 64, 5).getRed(), 230);
    EXPECT_LT(at(two, 64, 5).getBlue(), 25);
    EXPECT_GT(at(two, 64, 122).getBlue(), 230);
    EXPECT_LT(at(two, 64, 122).getRed(), 25);

    send("clearcolorstops");
    const juce::Image cleared = picture("cleared");
    EXPECT_EQ(at(cleared, 64, 5).getBrightness(), at(cleared, 64, 122).getBrightness());
}

TEST_F(GuiJgraphicsTesterBox, ScalesItsFigureToTheBoxWhenAsked)
{
    send("int", {ruvtest::along(0)});
    send("autoscale", {ruvtest::along(1)});
    send("translate", {ruvtest::afloat(0.5), ruvtest::afloat(0.5)});
    for (int side : {128, 64}) {
        send("size", {ruvtest::afloat(side), ruvtest::afloat(side)});
        const juce::Image im = picture("autoscale" + std::to_string(side));
        // The unit square moved by half a unit fills the box: its edges along the box's.
        bool top = false, left = false;
        for (int i = 0; i < 4; ++i) {
            top = top || marked(at(im, side / 2, i));
            left = left || marked(at(im, i, side / 2));
        }
        EXPECT_TRUE(top) << side;
        EXPECT_TRUE(left) << side;
        EXPECT_FALSE(marked(at(im, side / 2, 8))) << side;
        EXPECT_FALSE(dark(at(im, side / 2, side / 2))) << side;
    }
}

TEST_F(GuiJgraphicsTesterBox, ReadsAnImageOrAnSvgDrawingFoundByNameLater)
{
    const std::filesystem::path folder = std::filesystem::path(getenv("HOME")) / "media";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(RUV_SOURCE_DIR) + "/app/resources/prototypes1.png",
                               folder / "prototypes1.png");
    ruvtest::write_file(folder / "Square.SVG",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                        "<rect width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>");
    const short before = path_getdefault();
    path_setdefault(ruvtest::folder_id(folder), 0);

    // The image is stretched over the box: its band of green (x 48 to 63 of 96) at
    // the box's 56 of 128 (y 60 of 64 at 120).
    send("read", {ruvtest::asym("prototypes1.png")});
    const juce::Image soon = picture("read_pending");
    EXPECT_FALSE(marked(at(soon, 75, 120))) << "read on the low-priority queue, not at once";
    ruvtest::run_loop(100);
    const juce::Image image = picture("read_image");
    const juce::Colour band = at(image, 75, 120);
    EXPECT_GT(band.getGreen(), 150);
    EXPECT_LT(band.getRed(), 130);

    // An SVG drawing (any case of ".svg") fills the box's height, copies side by side.
    send("read", {ruvtest::asym("Square.SVG")});
    ruvtest::run_loop(100);
    const juce::Image svg = picture("read_svg");
    EXPECT_GT(at(svg, 64, 64).getBlue(), 230);
    EXPECT_LT(at(svg, 64, 64).getRed(), 25);

    // A file that is not there changes nothing.
    send("read", {ruvtest::asym("nowhere.png")});
    ruvtest::run_loop(100);
    EXPECT_GT(at(picture("read_missing"), 64, 64).getBlue(), 230);
    path_setdefault(before, 0);
}

}  // namespace
