// The zoom rectangle box in a patcher window under the launcher's private X server: it
// paints through the canvas with no box frame, and the picture goes to the build tree.
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "swatchkit_support.h"
#include "test_json.h"

using namespace swatch_test;

namespace {

// A patcher with a single box is built from JSON, shown in a window and captured as an image, and
// the colours at chosen box points are compared with those set in the JSON. The classes and the
// external have to be loaded before the patcher is made, because the box names a class from that
// external. Blue, red and green are pure colours, so each sampled point tells which part was
// painted there.
const char *kPatcher = R"({"patcher": {"rect": [100, 80, 320, 240],
 "boxes": [{"box": {"id": "obj-1", "ruvclass": "zoomer", "patching_rect": [20, 20, 200, 100],
                    "brgba": [0.0, 0.0, 1.0, 1.0], "frgba": [1.0, 0.0, 0.0, 1.0],
                    "frgba2": [0.0, 1.0, 0.0, 1.0]}}]}})";

}  // namespace

TEST(GuiZoomer, TheBoxPaintsInAPatcherWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    jpatcher_api_init();
    register_helpers();
    char leaf[MAX_FILENAME_CHARS];
    short bundles = 0;
    ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, leaf), 0);
    external_load("zoomer.rvq", bundles, nullptr);
    dictionary *d = ruvtest::dictionary_from_json(kPatcher);
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is released before the assertion below, which would leave the test at once if
    // no patcher was made.
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_vis(patcher);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // The snapshot is worth taking only when the window is really up, so the canvas must be
    // showing and have a peer first.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    ruvtest::run_loop(200);
    const juce::Image image = canvas->createComponentSnapshot(canvas->getLocalBounds());
    ruvtest::write_picture(image, "zoomer_box.png");
    // Box points: the shaded outside, the inside, a handle and the frame's corner.
    const struct {
        double bx, by;
        juce::Colour want;
    } points[] = {
        {10, 10, juce::Colours::blue},
        {100, 50, juce::Colours::red},
        {52, 27, juce::Colour(0xff00ff00)},
        {1, 1, juce::Colours::blue},
    };
    for (const auto &p : points) {
        int x = 0, y = 0;
        // Box points are offset by the box's place at 20, 20: the handle at (52, 27) is canvas
        // point (72, 47), then converted to a pixel. Blue at (1, 1) shows that no frame covers the
        // corner.
        canvas->canvasToComponentPosition(canvas, 20 + p.bx, 20 + p.by, x, y);
        const juce::Colour c = image.getPixelAt(x, y);
        EXPECT_NEAR(c.getFloatRed(), p.want.getFloatRed(), 0.05) << p.bx << "," << p.by;
        EXPECT_NEAR(c.getFloatGreen(), p.want.getFloatGreen(), 0.05) << p.bx << "," << p.by;
        EXPECT_NEAR(c.getFloatBlue(), p.want.getFloatBlue(), 0.05) << p.bx << "," << p.by;
    }
    object_free(patcher);
    // The loop handles messages left over from closing the window.
    ruvtest::run_loop(50);
}
