// The help overlay shown under a box of a patcher on screen, under the launcher's
// private X server: the bubble in its popup view, painted from the top of its arrow
// down, with the corners beside the arrow left clear.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "projects/helpover_internal.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/helpover.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Puts one box in a patcher, shows a view of that patcher on the desktop, and checks a helpover
// made for the box by its visibility answer and by the pixels of its canvas. The fixture builds
// patcher, box, view and host in that order and takes them down again; the test sends messages to
// the helpover and reads its popup view from the struct. Showing is not taken as immediate, so the
// message loop runs before the state and the picture are read.
symbol *S(const char *s)
{
    return gensym(s);
}

// The pointers start at null because TearDown also runs after a skipped or failed SetUp and has to
// know how far it got.
class GuiHelpOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        jnewobj_initclass();
        comment_initclass();
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0), 0);
        nametab_add(S("vell.button"), S("vellwidgets"), nullptr, 0);
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        box = newobject_sprintf(patcher, "@ruvclass comment @patching_rect 120 30 40 20 @text op");
        ASSERT_NE(box, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        owner = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(owner, nullptr);
        // The view writes its component through the pointer passed here, so canvas stays null if
        // it does not answer, which the next line catches.
        object_method(owner, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(60, 60, 300, 260);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        ruvtest::run_loop_until([&] { return host.isShowing(); });
    }
    void TearDown() override
    {
        // The canvas leaves the host while both still exist, and the view goes before the patcher
        // it was made from.
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (owner) object_free(owner);
        if (patcher) object_free(patcher);
        sched_dequeue();
    }

    juce::Component host;
    PatcherComponent *canvas = nullptr;
    object *patcher = nullptr;
    object *box = nullptr;
    object *owner = nullptr;
};

TEST_F(GuiHelpOverlay, TheBubbleShowsUnderTheBoxWithItsArrowUp)
{
    auto *o = static_cast<object *>(object_new(S("nobox"), S("helpover"), owner, S("yaz"), box, S("+"),
                                               "Adds its two inputs and sends the <b>sum</b>."));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(object_classname(o), S("helpover"));
    EXPECT_EQ(long(reinterpret_cast<intptr_t>(object_method(o, S("isvisible")))), 0);
    object_method(o, S("vis"));
    // "vis" may take effect later, so the loop runs until the object itself answers 1.
    EXPECT_TRUE(ruvtest::run_loop_until(
        [&] { return long(reinterpret_cast<intptr_t>(object_method(o, S("isvisible")))) == 1; }));
    object *view = reinterpret_cast<t_helpover *>(o)->view;
    ASSERT_NE(view, nullptr);
    PatcherComponent *bubble = nullptr;
    object_method(view, S("patchercomponent"), &bubble);
    ASSERT_NE(bubble, nullptr);
    ruvtest::run_loop(100);
    const juce::Image image = ruvtest::write_component_picture(*bubble, "helpover_bubble.png");
    // The spots below reach x = 196. Outside an image getPixelAt gives a colour with red 0, which
    // would pass for shaded, so the size is checked first.
    ASSERT_GE(image.getWidth(), 200);
    const int h = image.getHeight();
    ASSERT_GT(h, 40);
    struct Spot {
        int x, y;
        bool shaded;  // inside the bubble (grey) or beside it (clear, white behind)
    };
    // At y = 10 the points 60 and 140 are clear, while x = 100 is already shaded at y = 6: the
    // arrow lies between them.
    const Spot spots[] = {{100, 6, true},  {100, 24, true},  {4, 4, false},      {196, 4, false},
                          {60, 10, false}, {4, h - 6, true}, {100, h - 3, true}, {140, 10, false}};
    for (const Spot &s : spots) {
        const juce::Colour c = image.getPixelAt(s.x, s.y);
        if (s.shaded) {
            EXPECT_LT(c.getRed(), 130) << s.x << "," << s.y;
            EXPECT_NEAR(c.getRed(), c.getBlue(), 8) << "a grey, " << s.x << "," << s.y;
        } else {
            EXPECT_GT(c.getRed(), 240) << s.x << "," << s.y;
        }
    }
    // Over the bubble: the name in the link colour and the description in white.
    auto count = [&](juce::Rectangle<int> area, auto &&wanted) {
        // The right and bottom edges are excluded: an area at x 8 with width 40 covers 8 to 47.
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) n += wanted(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(count({8, 18, 40, 20}, [](juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 160; }), 3)
        << "the name link";
    // Link pixels have red below 160 and so cannot count here. The area ends at 40 + h - 42 = h -
    // 2.
    EXPECT_GT(
        count({8, 40, 170, h - 42}, [](juce::Colour c) { return c.getRed() > 220 && c.getBlue() > 220; }), 20)
        << "the description";
    // The shade darkens downwards.
    EXPECT_GT(image.getPixelAt(8, 24).getRed(), image.getPixelAt(8, h - 4).getRed());
    // Freed here, before TearDown frees the view it was given as owner.
    object_free(o);
}

}  // namespace
