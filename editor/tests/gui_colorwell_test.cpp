// The colour well in a patcher window under the launcher's private X server: what it
// paints (a circle, or its icon with the colour split over white and black when it is
// not opaque), the press that darkens it, and "set" and "get". Pictures go to the
// build tree.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "editor/components/colorwell_component.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/color.h"
#include "ruv/colorpopup.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_json.h"
#include "x_input.h"

namespace {

// Names go through the symbol table, so equal text gives the same symbol and symbols can be
// compared by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// A test calls open() before well() or face(), since these read patcher_ and canvas_, which stay
// null until then. GoogleTest runs TearDown after a skipped SetUp too, so the pointers are checked
// before anything is freed.
class GuiColourWell : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        jpatcher_api_init();
        editorboxes_initclass();
        // The application's icons, where the program finds them beside itself.
        static const bool icons = [] {
            // Runs once per process, as the initialiser of a static: the folder joins the search
            // path a single time, and later tests get the stored result.
            char name[MAX_FILENAME_CHARS];
            short folder = 0;
            const std::string dir = std::string(RUV_SOURCE_DIR) + "/app/resources/icons";
            return path_frompathname(dir.c_str(), &folder, name) == 0 && path_addpath(folder, 0, 0) == 0;
        }();
        ASSERT_TRUE(icons);
        internals_initclass();
    }
    void TearDown() override
    {
        // A press can leave a colour popup open. It is freed before the patcher, and the loop then
        // runs so that pending messages are handled before the next test.
        if (object *p = colorpopup_current()) object_free(p);
        if (patcher_) object_free(patcher_);
        ruvtest::run_loop(50);
    }
    // Two wells of 40 by 40: a plain one and one with the "default" icon.
    void open(const char *colour)
    {
        // The argument holds bare numbers, as in "1, 0, 0, 0.5"; the brackets come from the
        // template, which takes the text twice, once for each well.
        char json[1024];
        std::snprintf(json, sizeof json,
                      R"({"patcher": {"rect": [60, 60, 300, 200], "boxes": [
                        {"box": {"id": "plain", "ruvclass": "colorwell", "patching_rect": [20, 20, 40, 40],
                                 "color": [%s]}},
                        {"box": {"id": "icon", "ruvclass": "colorwell", "patching_rect": [100, 20, 40, 40],
                                 "color": [%s], "preview": "default", "bgcolor": [0.2, 0.2, 0.2, 1]}}]}})",
                      colour, colour);
        dictionary *d = ruvtest::dictionary_from_json(json);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The patcher has been built by now, so the dictionary can go. Freeing it ahead of the
        // assertion releases it when construction fails as well.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        object *view = jpatcher_vis(patcher_);
        ASSERT_NE(view, nullptr);
        object_attr_setlong(view, S("locked"), 1);
        object_method(view, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // Screen bounds and X input need a real window behind the canvas, so this waits for the
        // peer as well as for visibility.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas_->isShowing() && canvas_->getPeer(); }));
        ruvtest::run_loop(100);
    }
    object *well(const char *id) { return jbox_get_object(jpatcher_getboxfromid(patcher_, S(id))); }
    // Gives null when the box has no component on the canvas or holds one of another type, so the
    // tests assert the result before using it.
    ColorWellComponent *face(const char *id)
    {
        BoxComponent *b = canvas_->boxComponentFromBox(well(id));
        return b ? dynamic_cast<ColorWellComponent *>(b->getContainedComponent()) : nullptr;
    }
    // Covers the component's own bounds at scale 1, so pixel coordinates are component
    // coordinates. JUCE keeps an alpha channel when the component is not opaque, which the alpha
    // check on the plain well needs.
    static juce::Image snapshot(juce::Component &c) { return c.createComponentSnapshot(c.getLocalBounds()); }

    jpatcher *patcher_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

// The tolerance of 0.04 is about 10 of 255 levels. Alpha is not compared here; the test that needs
// it checks it separately.
void expect_colour(juce::Colour got, float r, float g, float b, const char *where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(got.getFloatRed(), r, 0.04f);
    EXPECT_NEAR(got.getFloatGreen(), g, 0.04f);
    EXPECT_NEAR(got.getFloatBlue(), b, 0.04f);
}

TEST_F(GuiColourWell, AHalfTransparentColourShowsOpaqueInTheIconAndAsItIsInTheCircle)
{
    open("1, 0, 0, 0.5");
    ColorWellComponent *plain = face("plain");
    ColorWellComponent *icon = face("icon");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(plain->hasIcon());
    ASSERT_TRUE(icon->hasIcon()) << "cp_default.svg is among the application's icons";
    const juce::Image p = snapshot(*plain);
    const juce::Image i = snapshot(*icon);
    ruvtest::write_component_picture(*canvas_, "colorwell_half_transparent.png");
    // The icon's black square is split across its middle: the colour laid over white
    // above, the colour laid over black below.
    const int side = icon->getHeight();
    // With a height of 40 the samples lie at x 20, at y 20 - 8 = 12 and y 20 + 8 = 28, clear of
    // the split at 20.
    const juce::Colour above = i.getPixelAt(side / 2, side / 2 - side / 5);
    const juce::Colour below = i.getPixelAt(side / 2, side / 2 + side / 5);
    // Red at half alpha gives 0.5 * (1, 0, 0) + 0.5 * (1, 1, 1) = (1, 0.5, 0.5) over white, and
    // (0.5, 0, 0) over black.
    expect_colour(above, 1, 0.5f, 0.5f, "the colour over white");
    expect_colour(below, 0.5f, 0, 0, "the colour over black");
    EXPECT_EQ(above.getAlpha(), 255) << "over black or white the colour is opaque";
    EXPECT_EQ(below.getAlpha(), 255);
    // The plain well paints the colour itself in its circle.
    const juce::Colour middle = p.getPixelAt(p.getWidth() / 2, p.getHeight() / 2);
    // getPixelAt undoes the premultiplied storage, so red reads as the full 1.0 beside an alpha of
    // 0.5.
    EXPECT_NEAR(middle.getFloatRed(), 1.0f, 0.04f);
    EXPECT_NEAR(middle.getFloatAlpha(), 0.5f, 0.04f);
}

TEST_F(GuiColourWell, APressOnTheLeftOfTheWellDarkensItAndOneFurtherRightDoesNot)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    open("0.8, 0.8, 0.8, 1");
    ColorWellComponent *c = face("plain");
    ASSERT_NE(c, nullptr);
    struct Case {
        double across;
        bool darker;
    };
    // In a well 40 wide the presses land 20 and 32 pixels from its left edge.
    for (const Case k : {Case{0.5, true}, Case{0.8, false}}) {
        SCOPED_TRACE(k.across);
        const juce::Rectangle<int> r = c->getScreenBounds();
        const int x = r.getX() + static_cast<int>(k.across * r.getWidth());
        // Pressed below the middle of the circle, inside it at both places.
        input.pressAt(x, r.getCentreY() + 2);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return c->isMouseButtonDown(); }));
        ruvtest::run_loop(50);
        // Taken while the button is still down, and read at the middle of the circle for both
        // presses, wherever the pointer is.
        const juce::Colour pressed = snapshot(*c).getPixelAt(c->getWidth() / 2, c->getHeight() / 2);
        input.button(1, false);
        ruvtest::run_loop(100);
        if (object *p = colorpopup_current()) object_free(p);
        ruvtest::run_loop(600);
        // The limit of 0.7 lies between the well's own 0.8 and its darkened shade, so the second
        // press must leave the reading at 0.7 or more.
        EXPECT_EQ(pressed.getFloatRed() < 0.7f, k.darker) << pressed.toDisplayString(true);
    }
}

TEST_F(GuiColourWell, SetWithoutStoringOnlyChangesWhatTheWellShows)
{
    open("1, 0, 0, 1");
    object *w = well("plain");
    ColorWellComponent *c = face("plain");
    ASSERT_NE(c, nullptr);
    t_fillspec shown{};
    shown.color = {0, 0, 1, 1};
    // With 0 as the second argument, the face turns blue while "get" still answers red. The same
    // call with 1, further down, changes what "get" answers.
    object_method(w, S("set"), &shown, reinterpret_cast<void *>(0), reinterpret_cast<void *>(0));
    EXPECT_DOUBLE_EQ(c->getFill().color.blue, 1.0);
    t_fillspec got{};
    object_method(w, S("get"), &got);
    EXPECT_DOUBLE_EQ(got.color.red, 1.0) << "the well's own fill is as it was";
    EXPECT_DOUBLE_EQ(got.color.blue, 0.0);
    object_method(w, S("set"), &shown, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
    object_method(w, S("get"), &got);
    EXPECT_DOUBLE_EQ(got.color.blue, 1.0);
}

}  // namespace
