// The application's own fonts: a face given under a family this system does not know
// (an installed face whose names the test rewrites), in the support folder's "fonts"
// and in a package's, draws by that family once registered, where it drew a fallback
// before; the font list names it, and so does the look's typeface lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "kernel/tests/support/pictures.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "surface_pixels.h"

namespace fs = std::filesystem;

namespace {

using namespace ruvtest;

constexpr const char *kFace = "Ruvtest Face";             // as long as "DejaVu Serif"
constexpr const char *kPackageFace = "Ruvtest Pkg Mono";  // as long as "DejaVu Sans Mono"

std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

void replace_all(std::string &bytes, const std::string &from, const std::string &to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

std::string utf16be(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
}

// A copy of an installed face whose family names (plain and UTF-16) are `family`.
bool write_renamed_face(const char *source, const std::string &from, const std::string &family,
                        const fs::path &target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    replace_all(bytes, from, family);
    replace_all(bytes, utf16be(from), utf16be(family));
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
    return true;
}

juce::Image drawn(const char *family, const std::string &picture)
{
    Canvas c(220, 40);
    jgraphics_set_source_rgb(c.g, 1, 1, 1);
    jgraphics_paint(c.g);
    jgraphics_select_font_face(c.g, family, 0, 0);
    jgraphics_set_font_size(c.g, 24);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    jgraphics_move_to(c.g, 4, 30);
    jgraphics_show_text(c.g, "Hamburg fig");
    juce::Image image = c.surface->image.createCopy();
    write_picture(image, picture);
    return image;
}

// Pixels whose grey differs by more than antialiasing would.
int differing(const juce::Image &a, const juce::Image &b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::abs(a.getPixelAt(x, y).getRed() - b.getPixelAt(x, y).getRed()) > 24) ++count;
    return count;
}

std::vector<std::string> font_list()
{
    long count = 0;
    symbol **names = nullptr;
    jfont_getfontlist(&count, &names);
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i) out.push_back(names[i]->name);
    sysmem_freeptr(names);
    return out;
}

TEST(PrivateFonts, RegisteredFacesDrawByTheirFamily)
{
    const fs::path support = standard(PATH_FOLDER_RESOURCES);
    const fs::path package = support / "packages" / "Typo";
    ASSERT_TRUE(write_renamed_face("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif", kFace,
                                   support / "fonts" / "own-face.ttf"));
    ASSERT_TRUE(write_renamed_face("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono",
                                   kPackageFace, package / "fonts" / "package-face.ttf"));
    {
        std::ofstream(support / "fonts" / "notes.txt") << "not a font\n";
    }
    packages_path_build();

    const juce::Image serif = drawn("DejaVu Serif", "private_fonts_serif.png");
    const juce::Image mono = drawn("DejaVu Sans Mono", "private_fonts_mono.png");
    const juce::Image before = drawn(kFace, "private_fonts_before.png");
    const juce::Image package_before = drawn(kPackageFace, "private_fonts_package_before.png");
    // Unregistered, the families draw a fallback unlike the faces they were made from.
    ASSERT_GT(differing(before, serif), 40);
    ASSERT_GT(differing(package_before, mono), 40);
    const std::vector<std::string> unlisted = font_list();
    EXPECT_EQ(std::find(unlisted.begin(), unlisted.end(), kFace), unlisted.end());

    ConsoleCapture console;
    ruvprivatefonts_init();
    EXPECT_TRUE(console.texts().empty());  // the text file is passed over silently

    const juce::Image after = drawn(kFace, "private_fonts_after.png");
    const juce::Image package_after = drawn(kPackageFace, "private_fonts_package_after.png");
    EXPECT_LT(differing(after, serif), 4);
    EXPECT_GT(differing(after, before), 40);
    EXPECT_LT(differing(package_after, mono), 4);

    const std::vector<std::string> listed = font_list();
    EXPECT_NE(std::find(listed.begin(), listed.end(), kFace), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), kPackageFace), listed.end());

    // Components that name the family get the face from the look.
    juce::Typeface::Ptr face = RuvLookAndFeel::getInstance().getTypefaceForFont(juce::Font(kFace, 14.0f, 0));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getName(), juce::String(kFace));

    std::error_code ec;
    fs::remove_all(support / "fonts", ec);
    fs::remove_all(package, ec);
}

}  // namespace
