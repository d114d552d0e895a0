// The graphics test box's 31 drawing samples painted into 128 × 128 cells of one
// picture (pictures/jgraphics_tester_samples.png in the build tree), with the colours
// a few of them must show, and the post when the application's picture is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "objects/ui/jgraphics_tester_internal.h"
#include "pictures.h"
#include "ruv/jgraphics.h"
#include "ruv/path.h"
#include "test_files.h"

namespace {

constexpr int kCell = 128;
constexpr int kColumns = 8;

// One sample on white in a cell of its own, as a box paints it: through a context
// around the toolkit graphics of the cell, with a black source.
juce::Image paint_sample(long n)
{
    juce::Image cell(juce::Image::ARGB, kCell, kCell, true);
    juce::Graphics toolkit(cell);
    toolkit.fillAll(juce::Colours::white);
    t_jgraphics *g = jgraphics_create_internal(toolkit, juce::AffineTransform(), kCell, kCell);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_tester_getsample(n)(g, kCell, kCell);
    jgraphics_destroy(g);
    return cell;
}

// The application's picture among the resources while this lives; the folder is then
// as it was, so that a later test finds no picture there.
class PicturePlaced {
public:
    PicturePlaced() : kept_(resources())
    {
        std::filesystem::create_directories(resources());
        std::filesystem::copy_file(std::string(RUV_SOURCE_DIR) + "/app/resources/prototypes1.png",
                                   resources() / "prototypes1.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    static std::filesystem::path resources()
    {
        char folder[MAX_PATH_CHARS] = "";
        EXPECT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, folder), 0);
        return folder;
    }
    ruvtest::FolderKept kept_;
};

bool all_white(const juce::Image &im)
{
    for (int y = 0; y < im.getHeight(); ++y)
        for (int x = 0; x < im.getWidth(); ++x)
            if (im.getPixelAt(x, y) != juce::Colours::white) return false;
    return true;
}

testing::AssertionResult near(const juce::Image &im, int x, int y, juce::Colour want, int tolerance = 6)
{
    const juce::Colour c = im.getPixelAt(x, y);
    if (std::abs(c.getRed() - want.getRed()) <= tolerance &&
        std::abs(c.getGreen() - want.getGreen()) <= tolerance &&
        std::abs(c.getBlue() - want.getBlue()) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.toDisplayString(false)
                                       << ", wanted " << want.toDisplayString(false);
}

TEST(GuiJgraphicsTester, PaintsEachOfItsSamples)
{
    const PicturePlaced picture;
    EXPECT_EQ(jgraphics_tester_getsample(JGRAPHICS_TESTER_SAMPLES), nullptr);
    EXPECT_EQ(jgraphics_tester_getsample(-1), nullptr);
    const int rows = (JGRAPHICS_TESTER_SAMPLES + kColumns - 1) / kColumns;
    juce::Image sheet(juce::Image::ARGB, kColumns * kCell, rows * kCell, true);
    {
        juce::Graphics g(sheet);
        g.fillAll(juce::Colours::lightgrey);
        ConsoleCapture cap;
        for (long n = 0; n < JGRAPHICS_TESTER_SAMPLES; ++n) {
            const juce::Image cell = paint_sample(n);
            EXPECT_FALSE(all_white(cell)) << "sample " << n << " painted nothing";
            g.drawImageAt(cell, static_cast<int>(n % kColumns) * kCell,
                          static_cast<int>(n / kColumns) * kCell);
        }
        EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << "the picture was found";
    }
    ruvtest::write_picture(sheet, "jgraphics_tester_samples.png");

    struct Check {
        long sample;
        int x, y;
        juce::Colour want;
    };
    const juce::Colour white = juce::Colours::white, black = juce::Colours::black;
    const Check checks[] = {
        {0, 64, 30, black},                                                 // the square's right edge
        {0, 100, 100, white},                                               // outside the square
        {7, 64, 2, white},                                                  // the linear gradient's top
        {7, 20, 125, juce::Colour::fromFloatRGBA(0.02f, 0.02f, 0.02f, 1)},  // and bottom
        {18, 5, 5, juce::Colours::red},                                     // the group's red background
        {18, 64, 64, juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0, 1)},        // half green over red
        {19, 64, 64, juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0, 1)},        // the same offscreen
        {20, 10, 10, juce::Colour::fromFloatRGBA(0.2f, 0.8f, 0, 1)},        // even-odd: the overlap is empty
        {20, 64, 64, white},
        {20, 120, 120, juce::Colour::fromFloatRGBA(0.2f, 0.8f, 0, 1)},
        {23, 64, 64, juce::Colour::fromFloatRGBA(0.1f, 0.1f, 1, 1)},
        {30, 64, 1, white},
        {30, 64, 126, black},
    };
    for (const Check &c : checks) {
        const juce::Image cell = paint_sample(c.sample);
        EXPECT_TRUE(near(cell, c.x, c.y, c.want, 10)) << "sample " << c.sample;
    }
}

TEST(GuiJgraphicsTester, SaysWhenItsPictureIsMissing)
{
    ConsoleCapture cap;
    paint_sample(8);
    paint_sample(9);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"can't find prototypes1.png", "can't find prototypes1.png"}));
}

}  // namespace
