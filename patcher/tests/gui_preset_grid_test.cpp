// The preset box's grid in a canvas on the launcher's private X server, at zoom 1 and
// 2: empty, stored and current slots in their colours, the hovered slot's outline and
// store preview only in a locked view, and a box of 2,048 slots. The pictures go to
// pictures/preset_grid_*.png in the build tree.
#include <string>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

jpatcher *new_patcher(long locked)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    if (p) object_attr_setlong(p, S("locked"), locked);
    return p;
}

// Returns the view, which the caller frees, and stores its canvas through the pointer given.
object *open_view(jpatcher *p, PatcherComponent **canvas)
{
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    object_method(view, S("patchercomponent"), canvas);
    return view;
}

bool near(juce::Colour c, double r, double g, double b)
{
    auto close = [](int have, double want) {
        // The wanted value is scaled to 0 to 255 and rounded, then three steps either way are
        // allowed: .412 becomes 105, so 102 to 108 pass.
        return std::abs(have - static_cast<int>(want * 255 + 0.5)) <= 3;
    };
    return close(c.getRed(), r) && close(c.getGreen(), g) && close(c.getBlue(), b);
}

using MouseFn = void (*)(object *, object *, double, double, long);

// A test calls open first, since send, picture, slot and mouse all work on the box and canvas it
// sets up. Only the view and the patcher are freed here.
class GuiPresetGrid : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        internals_initclass();
    }
    void TearDown() override
    {
        // The view is freed before the patcher it shows. Either may be null after a skip, or when
        // a test has already freed its own.
        if (view_) object_free(view_);
        if (p_) object_free(p_);
        PatcherTest::TearDown();
    }
    // The default rectangle fits 8 columns by 3 rows exactly: 4 + 8 * 12 = 100 and 4 + 3 * 12 =
    // 40. The text is pasted into the box's JSON, so it must be a valid array.
    void open(long locked, const char *rect = "[0, 0, 100, 40]")
    {
        p_ = new_patcher(locked);
        ASSERT_NE(p_, nullptr);
        preset_ =
            make_box(p_, (std::string(R"({"ruvclass": "preset", "patching_rect": )") + rect + "}").c_str());
        ASSERT_NE(preset_, nullptr);
        view_ = open_view(p_, &canvas_);
        ASSERT_NE(canvas_, nullptr);
    }
    void send(const char *sel, long n)
    {
        atom a;
        atom_setlong(&a, n);
        typedmess(preset_, S(sel), 1, &a);
    }
    juce::Image picture(const std::string &name)
    {
        BoxComponent *c = canvas_->boxComponentFromBox(preset_);
        EXPECT_NE(c, nullptr);
        if (!c) return {};
        c->repaint();
        // A JUCE repaint only marks the area as dirty, so the event loop gets a turn before the
        // picture is taken.
        ruvtest::run_loop(20);
        return ruvtest::write_component_picture(*c, "preset_grid_" + name + ".png");
    }
    // The colour at the middle of a slot of an 8-pixel grid (pitch 12, margin 4).
    juce::Colour slot(const juce::Image &image, double zoom, long n, long columns = 8)
    {
        BoxComponent *c = canvas_->boxComponentFromBox(preset_);
        const double margin = c ? c->getMargin() : 0;
        // Slots count from 1, row by row. Slot 9 of 8 columns has column 0 and row 1, so its
        // middle is x 8 and y 20.
        const double x = 4 + ((n - 1) % columns) * 12 + 4, y = 4 + ((n - 1) / columns) * 12 + 4;
        // The margin is added before scaling, because the component's margin grows with the zoom
        // as the slots do.
        return image.getPixelAt(static_cast<int>((margin + x) * zoom), static_cast<int>((margin + y) * zoom));
    }
    void mouse(const char *what, double x, double y, long mods)
    {
        // Calls the box's mouse method directly with box coordinates, without moving the real
        // pointer. The cast has to match the method's signature, as nothing checks it.
        reinterpret_cast<MouseFn>(zgetfn(preset_, S(what)))(preset_, view_, x, y, mods);
    }

    jpatcher *p_ = nullptr;
    object *preset_ = nullptr, *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

}  // namespace

TEST_F(GuiPresetGrid, SlotStatesInTheirColoursAtZoomOneAndTwo)
{
    open(1);
    send("store", 1);
    send("store", 9);
    // Recalling slot 9 makes it the current one, while slot 1 stays merely stored.
    send("int", 9);
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(canvas_->ZoomTo(zoom));
        const juce::Image image = picture(zoom == 1 ? "zoom1" : "zoom2");
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(near(slot(image, zoom, 1), .412, .412, .412)) << "stored";
        EXPECT_TRUE(near(slot(image, zoom, 9), .79, .83, 1.)) << "current, at (4, 16)";
        EXPECT_TRUE(near(slot(image, zoom, 2), .83, .83, .83)) << "empty";
        EXPECT_TRUE(near(slot(image, zoom, 24), .83, .83, .83)) << "the last of 8 by 3";
    }
}

TEST_F(GuiPresetGrid, HoverShowsOnlyInALockedView)
{
    for (const long locked : {1L, 0L}) {
        SCOPED_TRACE(locked);
        open(locked);
        // Slot 2 spans x 16 to 24 and y 4 to 12, so (18, 6) is inside it but away from the middle
        // that is sampled.
        mouse("mousemove", 18, 6, 2);  // over slot 2, shift held: the store preview
        const juce::Image image = picture(locked ? "hover_locked" : "hover_unlocked");
        const juce::Colour c = slot(image, 1, 2);
        if (locked)
            EXPECT_FALSE(near(c, .83, .83, .83)) << "previewed";
        else
            EXPECT_TRUE(near(c, .83, .83, .83)) << "drawn as it is";
        mouse("mouseleave", 0, 0, 0);
        object_free(view_);
        // Cleared so that TearDown does not free the view again after the last pass; the patcher
        // below is treated the same way.
        view_ = nullptr;
        object_free(p_);
        p_ = nullptr;
    }
}

TEST_F(GuiPresetGrid, ShiftPressShowsThePendingStoreAndReleaseStores)
{
    open(1);
    // x 30 falls in slot 3, which spans 28 to 36. The box is locked and shift is held.
    mouse("mousedown", 30, 6, 2);
    juce::Image image = picture("pending_store");
    juce::Colour pending = slot(image, 1, 3);
    EXPECT_FALSE(near(pending, .83, .83, .83));
    // The release carries no modifier, so the store depends on shift at the press and not at the
    // release.
    mouse("mouseup", 30, 6, 0);
    image = picture("stored");
    EXPECT_TRUE(near(slot(image, 1, 3), .412, .412, .412));
}

TEST_F(GuiPresetGrid, AGridOfAllSlots)
{
    // 64 columns by 32 rows at pitch 12: 2,048 slots.
    open(1, "[0, 0, 772, 388]");
    // Storing the first slot, one in the second row and the last one covers both ends of the grid.
    for (long n : {1L, 100L, 2048L}) send("store", n);
    const juce::Image image = picture("all_slots");
    // The column count must be passed, as slot assumes 8. With 64, slot 2048 is column 63 of row
    // 31, with its middle at (764, 380).
    EXPECT_TRUE(near(slot(image, 1, 2048, 64), .412, .412, .412));
    // The neighbour before the last slot must still look empty, which shows that the store landed
    // on exactly one slot.
    EXPECT_TRUE(near(slot(image, 1, 2047, 64), .83, .83, .83));
}
