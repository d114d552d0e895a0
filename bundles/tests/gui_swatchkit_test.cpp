// The four swatch boxes in a patcher window under the launcher's private X server:
// each paints through the canvas, and the pictures go to the build tree.
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "swatchkit_support.h"
#include "test_json.h"

using namespace swatch_test;

namespace {

// The test reads a pixel of obj-2, so its origin (20, 60) and its size of 140 by 140 return as
// numbers in the colour check.
const char *kPatcher = R"({"patcher": {"rect": [100, 80, 420, 320],
 "boxes": [
    {"box": {"id": "obj-1", "ruvclass": "sw2", "patching_rect": [20, 20, 140, 20], "brightness": 0.9}},
    {"box": {"id": "obj-2", "ruvclass": "sw3", "patching_rect": [20, 60, 140, 140], "linewidth": 2}},
    {"box": {"id": "obj-3", "ruvclass": "sw4", "patching_rect": [200, 20, 140, 40], "count": 5}},
    {"box": {"id": "obj-4", "ruvclass": "sw5", "patching_rect": [200, 80, 120, 60], "rows": 3, "columns": 10}}]}})";

}  // namespace

TEST(GuiSwatchKit, TheFourBoxesPaintInAPatcherWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    jpatcher_api_init();
    register_helpers();
    dictionary *d = ruvtest::dictionary_from_json(kPatcher);
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is freed before the assertion, so it is released even if no patcher was made.
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    // A field of one hue: red at full saturation in its bottom right corner.
    object *field = jbox_get_object(jpatcher_getboxfromid(patcher, S("obj-2")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(object_classname(field), S("sw3"));
    // Sets the hue to 0 before the window is shown, so the field is red by the time it is painted.
    atom zero;
    atom_setfloat(&zero, 0);
    typedmess(field, S("float"), 1, &zero);
    object *view = jpatcher_vis(patcher);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    // Showing is not yet painting; the loop runs on so that the boxes have settled before the
    // snapshot.
    ruvtest::run_loop(200);
    const juce::Image image = canvas->createComponentSnapshot(canvas->getLocalBounds());
    ruvtest::write_picture(image, "swatchkit_boxes.png");
    int x = 0, y = 0;
    // Canvas point (150, 195) lies 130 across and 135 down inside the field. It is converted to a
    // component position because the snapshot is indexed by component pixels.
    canvas->canvasToComponentPosition(canvas, 20 + 130, 60 + 135, x, y);
    const juce::Colour corner = image.getPixelAt(x, y);
    // Saturation grows to the right and brightness downwards. Here they are about 0.93 and 0.96,
    // so red is near 0.96 while green and blue are near 0.96 * (1 - 0.93), about 0.07. One pixel
    // shifts either by 1/140, about 0.007, so the tolerance of 0.05 covers a few pixels of
    // rounding.
    const jrgba want = jgraphics_jrgba_fromhsb(0, 130.0 / 140, 134.0 / 140, 1);
    EXPECT_NEAR(corner.getFloatRed(), want.red, 0.05);
    EXPECT_NEAR(corner.getFloatGreen(), want.green, 0.05);
    EXPECT_NEAR(corner.getFloatBlue(), want.blue, 0.05);
    object_free(patcher);
    ruvtest::run_loop(50);
}
