// Box components painting under the launcher's private X server: a bordered box
// with its inlet in an unlocked view, the presentation frame and annotation mark
// that only an unlocked view shows, and the view's drawing context set only while
// the box paints. The pictures go to pictures/box_component_*.png in the build tree.
#include <filesystem>

#include "gui_display.h"
#include "patcher/boxes/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

juce::Image snapshot(BoxComponent *c, const char *name)
{
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        c->paintEntireComponent(g, true);
    }
    const auto folder = std::filesystem::path(RUV_PROGRAM).parent_path().parent_path() / "pictures";
    std::filesystem::create_directories(folder);
    juce::File file(juce::String((folder / (std::string("box_component_") + name + ".png")).string()));
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return image;
}

bool dark(juce::Colour c)
{
    return c.getBrightness() < 0.6f;
}

class GuiBoxPaint : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
    }
};

}  // namespace

TEST_F(GuiBoxPaint, BorderPortsPresentationFrameAndAnnotationByLockState)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, S("locked"), 0);
    object *box =
        make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 22]})");
    ASSERT_NE(box, nullptr);
    object_attr_setlong(box, S("presentation"), 1);
    object_attr_setsym(box, S("annotation"), S("note"));
    reinterpret_cast<jbox *>(box)->outline = 1;
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getWidth(), 114);

    const juce::Image unlocked = snapshot(c, "unlocked");
    EXPECT_EQ(patcherview_get_jgraphics(view), nullptr) << "the context lives only while the box paints";
    // The presentation frame (5 wide) along the box's edges, over the border; the
    // annotation mark near the top-right corner.
    EXPECT_FALSE(dark(unlocked.getPixelAt(7, 7 + 11))) << "the presentation frame lies over the border";
    EXPECT_NE(unlocked.getPixelAt(7 + 50, 7 + 1), juce::Colours::white) << "presentation frame";
    EXPECT_NE(unlocked.getPixelAt(7 + 100 - 6, 7 + 6), juce::Colours::white) << "annotation mark";
    if (jbox_numinlets(reinterpret_cast<jbox *>(box)) > 0) {
        rect place{};
        ASSERT_EQ(jbox_ioplacement(reinterpret_cast<jbox *>(box), view, 0, &place, nullptr, 0), 0);
        EXPECT_NE(unlocked.getPixelAt(7 + static_cast<int>(place.x) + 3, 7 + static_cast<int>(place.y) + 5),
                  juce::Colours::white)
            << "an unconnected inlet shows unlocked";
    }

    object_attr_setlong(view, S("locked"), 1);
    const juce::Image locked = snapshot(c, "locked");
    EXPECT_TRUE(dark(locked.getPixelAt(7, 7 + 11))) << "the border at the box's left edge";
    EXPECT_EQ(locked.getPixelAt(7 + 50, 7 + 1).getBrightness(), juce::Colours::white.getBrightness())
        << "no presentation frame when locked";
    EXPECT_EQ(locked.getPixelAt(7 + 100 - 6, 7 + 6).getBrightness(), juce::Colours::white.getBrightness())
        << "no annotation mark when locked";
    object_free(view);
    object_free(p);
}
