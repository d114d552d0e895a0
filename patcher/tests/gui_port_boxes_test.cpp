// Inlet and outlet boxes painted under the launcher's private X server: the triangle
// over the patcher's background, the number of the port in the box holding their
// patcher (which follows the boxes' places), and no number on a box too narrow for
// one. The pictures go to pictures/port_box_*.png in the build tree.
#include <cmath>
#include <string>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jinlet.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Only red, green and blue are compared, each to within 0.02, which is about five steps of an
// 8-bit channel, so rounding in the picture does not matter. Alpha is ignored.
bool near(juce::Colour pixel, const jrgba &c)
{
    return std::abs(pixel.getFloatRed() - c.red) < 0.02 && std::abs(pixel.getFloatGreen() - c.green) < 0.02 &&
           std::abs(pixel.getFloatBlue() - c.blue) < 0.02;
}

// Pixels inside a rectangle of the box (box units; the component has a margin of 7
// around the box) that are not the background: the ink of what is drawn there.
int ink_in(const juce::Image &image, const jrgba &bg, double x, double y, double w, double h)
{
    int n = 0;
    // Both bounds are cut to whole pixels and the end is exclusive. With y 1.5 and h 15 the rows
    // run from 7 + 1 = 8 up to, but not including, 7 + 16 = 23.
    for (int py = 7 + static_cast<int>(y); py < 7 + static_cast<int>(y + h); ++py)
        for (int px = 7 + static_cast<int>(x); px < 7 + static_cast<int>(x + w); ++px)
            if (!near(image.getPixelAt(px, py), bg)) ++n;
    return n;
}

// The ports are made in sub, the patcher inside a "p inner" box of outer, because the number
// painted is their place in a patcher that a box holds. Each test makes its boxes first and then
// calls open_view, which fills in the canvas that picture needs.
class GuiPortBoxes : public PatcherTest {
protected:
    void SetUp() override
    {
        // Skipping returns before anything is made, yet GoogleTest still runs TearDown, which
        // therefore has to accept null pointers.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        outer = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        holder = make_box(outer,
                          R"({"ruvclass": "newobj", "text": "p inner", "patching_rect": [10, 10, 80, 22]})");
        ASSERT_NE(holder, nullptr);
        // sub is the object of the holder box, so TearDown frees only outer and not sub itself.
        sub = reinterpret_cast<jpatcher *>(jbox_get_object(holder));
        object_attr_setlong(sub, S("locked"), 0);
    }
    void TearDown() override
    {
        // The view goes first because it shows a patcher that lives inside outer.
        if (view) object_free(view);
        if (outer) object_free(outer);
        PatcherTest::TearDown();
    }
    void open_view()
    {
        atom av[2];
        atom_setobj(av, sub);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        // The view hands its canvas back through the address passed here; the pointer stays null
        // if the message does not answer.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
    }
    juce::Image picture(object *box, const std::string &name)
    {
        // A box without a component on the canvas gives an empty image, and no picture is written.
        BoxComponent *c = canvas->boxComponentFromBox(box);
        if (!c) return {};
        c->repaint();
        return ruvtest::write_component_picture(*c, "port_box_" + name + ".png");
    }
    jpatcher *outer = nullptr;
    jpatcher *sub = nullptr;
    object *holder = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(GuiPortBoxes, TheTriangleAndTheNumberOfThePortFollowTheBoxesPlaces)
{
    // The right inlet is made before the left one, so a number taken from the order of creation
    // would differ from one taken from the places.
    object *right = make_box(sub, R"({"ruvclass": "inlet", "patching_rect": [200, 10, 30, 30]})");
    object *left = make_box(sub, R"({"ruvclass": "inlet", "patching_rect": [50, 10, 30, 30]})");
    object *out = make_box(sub, R"({"ruvclass": "outlet", "patching_rect": [50, 200, 30, 30]})");
    object *narrow = make_box(sub, R"({"ruvclass": "inlet", "patching_rect": [300, 10, 12, 30]})");
    ASSERT_TRUE(right && left && out && narrow);
    open_view();
    jrgba bg{}, triangle{0, 0, 0, 1};
    object_attr_getjrgba(sub, S("bgcolor"), &bg);

    const juce::Image first = picture(left, "inlet_1");
    EXPECT_TRUE(near(first.getPixelAt(7 + 2, 7 + 2), bg)) << "the patcher's background";
    EXPECT_TRUE(near(first.getPixelAt(7 + 15, 7 + 21), triangle)) << "the triangle at the bottom";
    // The band covers columns 6 to 23 and rows 1 to 15 of the box, which ends above the point at
    // row 21 where the triangle was just found. Ink here must come from something else.
    EXPECT_GT(ink_in(first, bg, 6, 1.5, 18, 15), 5) << "the number over the triangle";

    const juce::Image outlet = picture(out, "outlet_1");
    EXPECT_TRUE(near(outlet.getPixelAt(7 + 15, 7 + 6), triangle)) << "the triangle at the top";
    // An outlet is laid out the other way up: the band starts at row 13, below the triangle point
    // tested at row 6.
    EXPECT_GT(ink_in(outlet, bg, 6, 13.5, 18, 15), 5) << "the number below the triangle";

    const juce::Image thin = picture(narrow, "inlet_narrow");
    // The band is the full width of the box and ends before row 17, so a single pixel of a number,
    // or a triangle reaching that high, fails.
    EXPECT_EQ(ink_in(thin, bg, 0, 0, 12, 17), 0) << "too narrow for a number";
    EXPECT_TRUE(near(thin.getPixelAt(7 + 6, 7 + 21), triangle));

    // Moved right of the others, the left box becomes the third port: its number changes.
    const juce::Image before = picture(left, "inlet_before_move");
    atom r[4];
    // Gives the rectangle [250, 10, 30, 30]; only x differs from the old one.
    for (int k = 0; k < 4; ++k) atom_setfloat(r + k, k == 0 ? 250.0 : k == 1 ? 10.0 : 30.0);
    object_attr_setvalueof(left, S("patching_rect"), 4, r);
    // At x 250 the box lies between the inlets at 200 and 300, second from the left, so the index
    // expected here counts from one.
    EXPECT_EQ(jinlet_getindex(left), 2);
    const juce::Image after = picture(left, "inlet_after_move");
    // The pictures are taken in the component's own coordinates, so moving the box shifts nothing
    // in them. The colours are compared exactly, over the number's area only.
    int differing = 0;
    for (int y = 7; y < 7 + 17; ++y)
        for (int x = 7 + 6; x < 7 + 24; ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y)) ++differing;
    EXPECT_GT(differing, 5) << "the number painted follows the new place";
}

TEST_F(GuiPortBoxes, ACoolInletDrawsItsTriangleInTheColdColourAndSavesIt)
{
    object *in = make_box(sub, R"({"ruvclass": "inlet", "patching_rect": [50, 10, 30, 30]})");
    object *out = make_box(sub, R"({"ruvclass": "outlet", "patching_rect": [50, 200, 30, 30]})");
    ASSERT_TRUE(in && out);
    open_view();
    // No theme is read here: the cold colour is the one the program starts with.
    const jrgba cold{0.153, 0.459, 0.788, 1}, plain{0, 0, 0, 1};
    ASSERT_FALSE(
        near(juce::Colour::fromFloatRGBA(float(cold.red), float(cold.green), float(cold.blue), 1), plain))
        << "the two colours must differ for this test to tell them apart";
    EXPECT_EQ(object_attr_get(out, S("cool")), nullptr) << "an outlet box has no cold form";
    // Going to cold, back to plain and to cold again shows that the attribute works in both
    // directions. The triangle member refers to the two colours above, which outlive the array.
    const struct {
        const char *message;
        long cool;
        const jrgba &triangle;
    } cases[] = {{"cool 1", 1, cold}, {"cool 0", 0, plain}, {"cool 1", 1, cold}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        long ac = 0;
        atom *av = nullptr;
        // The text is parsed into newly allocated atoms: "cool 1" gives the selector cool and one
        // argument, hence ac - 1 and av + 1 below. They are released once the message is sent.
        atom_setparse(&ac, &av, c.message);
        object_method_typed(in, atom_getsym(av), ac - 1, av + 1, nullptr);
        sysmem_freeptr(av);
        EXPECT_EQ(object_attr_getlong(in, S("cool")), c.cool);
        const juce::Image shot = picture(in, std::string("inlet_cool_") + std::to_string(c.cool));
        EXPECT_TRUE(near(shot.getPixelAt(7 + 15, 7 + 21), c.triangle)) << "the triangle's colour";
        dictionary *d = dictionary_new();
        object_method(in, S("appendtodictionary"), d);
        object *boxd = nullptr;
        // The box's entries may be nested under "box" or lie directly in d; boxd stays null in the
        // second case and d is read instead.
        dictionary_getdictionary(d, S("box"), &boxd);
        atom_long saved = -1;
        // A missing key reads as the default 0, so a plain inlet need not write cool for its case
        // to hold, while a cold one must.
        dictionary_getdeflong(boxd ? reinterpret_cast<dictionary *>(boxd) : d, S("cool"), &saved, 0);
        EXPECT_EQ(saved, c.cool);
        object_free(d);
    }
}

}  // namespace
