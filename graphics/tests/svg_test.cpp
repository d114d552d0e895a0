// SVG drawings read back from surfaces: reading text and refusing what the toolkit's
// readers cannot take, sizes, fitted drawing with and without the view box, drawing
// under the user matrix, recoloured copies, the cache over two folders with the same
// file name, and collective files read through a temporary copy that never stays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/svg_internal.h"
#include "ruv/collective.h"
#include "ruv/jsvg.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "surface_pixels.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace ruvtest;

namespace {

// The body goes in unescaped, so callers can pass broken or hostile markup on purpose. No width or
// height is written on the root; the sizes expected below come from what is drawn, not from the
// view box.
std::string svg_doc(const std::string &body, const char *viewbox = "0 0 10 10")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewbox + "\">" + body +
           "</svg>";
}

// Fills its 10 x 10 view box exactly, so the drawn bounds and the view box give the same fit.
const std::string kRedSquare = svg_doc("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>");

// The root counts as the first level, so a depth of 256 means the root and 255 groups. The
// rectangle inside them is not counted.
std::string nested_groups(int depth)
{
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 1; i < depth; ++i) s += "<g>";
    s += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 1; i < depth; ++i) s += "</g>";
    return s + "</svg>";
}

TEST(Svg, ReadsTextAndRefusesWhatTheReadersCannotTake)
{
    // Width and height are 0 for refused texts, since asking the size of a null drawing gives
    // zeros.
    struct Case {
        const char *what;
        std::string text;
        bool made;
        double width, height;
        const char *console;  // the error line, or null for none
    };
    // Being refused and being reported are separate: text that is not XML gives null without an
    // error line, while the explicit bounds each name their reason. XML without any drawing is
    // accepted with size 0 x 0. In the distance cases the bound 2^29 is 536,870,912, so 600
    // million is just beyond it. The 16 MB case fills the body with exactly 16 MB of spaces, and
    // the surrounding tags push it over.
    const Case cases[] = {
        {"a square", kRedSquare, true, 10, 10, nullptr},
        {"not XML", "this is no markup", false, 0, 0, nullptr},
        {"XML that is no drawing", "<note><to>you</to></note>", true, 0, 0, nullptr},
        {"256 levels", nested_groups(256), true, 1, 1, nullptr},
        {"257 levels", nested_groups(257), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG elements nested deeper than 256 refused"},
        {"100,000 levels", nested_groups(100000), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG elements nested deeper than 256 refused"},
        // Once its own expansion stops, the entity's text still names it, and each reading
        // of that text among elements nests a level deeper without end.
        {"an entity naming itself among elements", "<!DOCTYPE svg [<!ENTITY e \"<g>&e;\">]>" + svg_doc("&e;"),
         false, 0, 0, nullptr},
        // A character reference leaves the name in the text, twice: each reading doubles.
        {"an entity naming itself twice among elements",
         "<!DOCTYPE svg [<!ENTITY e \"<g>&#38;e;&#38;e;\">]>" + svg_doc("&e;"), false, 0, 0, nullptr},
        {"markup in comments and values does not nest",
         svg_doc("<!-- <g><g> --><rect title=\"<g>\" width=\"2\" height=\"3\" fill=\"red\"/>" +
                 std::string("<![CDATA[<g><g>]]>")),
         true, 2, 3, nullptr},
        {"a processing instruction before text inside an element",
         svg_doc("<desc><?note x?>words</desc><rect width=\"4\" height=\"5\" fill=\"red\"/>"), true, 4, 5,
         nullptr},
        {"a UTF-8 sequence cut at the end", svg_doc("<rect width=\"1\" height=\"1\"/>") + "\xf0", false, 0, 0,
         "jsvg_create_from_xmlstring: SVG text is not valid UTF-8"},
        {"over 16 MB", svg_doc(std::string(16 * 1024 * 1024, ' ')), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG text larger than 16 MB refused"},
        {"a path reaching billions of units out",
         svg_doc("<path d=\"M0 20 L10 20 Q15 24 20 2777777770 Z\" fill=\"#000\"/>"), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG drawing reaching more than 2^29 units out refused"},
        {"a path 600 million units out, where the toolkit would cut it",
         svg_doc("<path d=\"M0 0 L10 10 L600000000 10 Z\" fill=\"#000\"/>"), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG drawing reaching more than 2^29 units out refused"},
        {"a path ending in a lone V", svg_doc("<path d=\"M0 0 L10 10 V\" fill=\"#000\"/>"), true, 10, 10,
         nullptr},
        {"a path ending in a lone H", svg_doc("<path d=\"M0 0 L10 10 H\" fill=\"#000\"/>"), true, 10, 10,
         nullptr},
        {"a path a million million units out",
         svg_doc("<path d=\"M1e12 0 L1.1e12 10 L1e12 10 Z\" fill=\"#000\"/>"), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG drawing reaching more than 2^29 units out refused"},
        {"a path across both ends of the integers",
         svg_doc("<path d=\"M-1e12 0 L1e12 10 L0 10 Z\" fill=\"#000\"/>"), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG drawing reaching more than 2^29 units out refused"},
        // The group maps its children's area onto itself, and the area's size, 4e38,
        // is beyond the single-precision numbers that mapping is worked out in.
        {"a group of a path 2e19 units on each side",
         svg_doc("<g><path d=\"M0 0 L2e19 2e19 Z\" fill=\"#000\"/></g>"), false, 0, 0,
         "jsvg_create_from_xmlstring: SVG drawing reaching more than 2^29 units out refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps one case's error lines from counting in the next.
        ConsoleCapture cap;
        t_jsvg *svg = jsvg_create_from_xmlstring(c.text.c_str());
        EXPECT_EQ(svg != nullptr, c.made);
        // Starting at -1 shows that both values are written, even when the drawing is null.
        double w = -1, h = -1;
        jsvg_get_size(svg, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        const std::vector<std::string> errors = cap.texts(1);
        if (c.console) {
            // A wrong count ends the test here, so the next line cannot read from an empty list.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.console);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // Refused cases reach this with null, which destroy has to accept.
        jsvg_destroy(svg);
    }
    EXPECT_EQ(jsvg_create_from_xmlstring(nullptr), nullptr);
}

// The scale is the smaller of the two ratios: 200 / 10 is 20 and 100 / 10 is 10, so the square is
// drawn at 10 times its size. The 100 spare columns are split evenly, leaving red in columns 50 to
// 149, and the points at 45, 55, 145 and 155 lie on either side of those edges.
TEST(Svg, FitsIntoRectanglesKeepingItsShape)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kRedSquare.c_str());
    ASSERT_NE(svg, nullptr);
    Canvas c(200, 100);
    const rect wide{0, 0, 200, 100};
    jgraphics_draw_jsvg(c.g, svg, &wide, 0, 1.0);
    // Centred horizontally, 100 × 100.
    EXPECT_TRUE(pixel_near(c.surface, 45, 50, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 55, 5, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 145, 95, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 155, 50, kClear));

    // Half opacity.
    Canvas faint(20, 20);
    const rect small{0, 0, 20, 20};
    // Half of 255 rounds to 128 in alpha. The red still reads 255 because the pixel is read back
    // unpremultiplied.
    jgraphics_draw_jsvg(faint.g, svg, &small, 0, 0.5);
    EXPECT_TRUE(pixel_near(faint.surface, 10, 10, {128, 255, 0, 0}));

    // Nothing for empty, negative or undefined rectangles, nor for null drawings.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each rectangle has one bad field, in the position or the size, so every one must be caught
    // by itself.
    const rect nothing[] = {{0, 0, 0, 20},   {0, 0, 20, 0},    {0, 0, -20, 20},
                            {0, 0, nan, 20}, {0, nan, 20, 20}, {0, 0, 20, inf}};
    // All the refused calls share this canvas, so a mark left by any of them would still be there
    // at the check.
    Canvas empty(20, 20);
    for (const rect &r : nothing) jgraphics_draw_jsvg(empty.g, svg, &r, 0, 1.0);
    jgraphics_draw_jsvg(empty.g, nullptr, &small, 0, 1.0);
    jgraphics_draw_jsvg(empty.g, svg, nullptr, 0, 1.0);
    jgraphics_draw_jsvg(nullptr, svg, &small, 0, 1.0);
    // This parses into a drawing with no extent. Its size of 0 gives no usable scale, so both ways
    // of drawing must leave the canvas alone.
    t_jsvg *blank = jsvg_create_from_xmlstring("<note/>");
    jgraphics_draw_jsvg(empty.g, blank, &small, 0, 1.0);
    jsvg_render(blank, empty.g);
    // Every third pixel in both directions is sampled, 49 points in all.
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3) EXPECT_TRUE(pixel_near(empty.surface, x, y, kClear));
    jsvg_destroy(blank);
    jsvg_destroy(svg);
}

TEST(Svg, TheViewBoxFlagFitsAndClipsToTheViewBox)
{
    // Red inside the view box, blue just right of it.
    const std::string text = svg_doc(
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
        "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/>");
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    ASSERT_NE(svg, nullptr);
    // The target is narrower than the canvases, which leaves columns 20 to 39 free to show
    // anything drawn outside it.
    const rect target{0, 0, 20, 20};

    Canvas bounds(40, 20);
    jgraphics_draw_jsvg(bounds.g, svg, &target, 0, 1.0);
    // The 20 × 10 bounds fit at scale 1, centred vertically.
    EXPECT_TRUE(pixel_near(bounds.surface, 5, 10, kRed));
    EXPECT_TRUE(pixel_near(bounds.surface, 15, 10, kBlue));
    // The bounds take rows 5 to 14 of the 20, so row 2 lies in the empty band above.
    EXPECT_TRUE(pixel_near(bounds.surface, 10, 2, kClear));

    Canvas viewbox(40, 20);
    // With the flag the 10 x 10 view box is what gets fitted, at scale 2, and red fills the whole
    // target. The blue square would land in columns 20 to 39, so the clear pixel at 30 shows that
    // the clip works.
    jgraphics_draw_jsvg(viewbox.g, svg, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(viewbox.surface, 2, 2, kRed));
    EXPECT_TRUE(pixel_near(viewbox.surface, 17, 17, kRed));
    EXPECT_TRUE(pixel_near(viewbox.surface, 30, 10, kClear));

    // The user matrix does not move fitted drawings.
    Canvas moved(40, 20);
    // If this translation applied, red would begin at column 20 and the pixel at (2, 2) would be
    // clear.
    jgraphics_translate(moved.g, 20, 0);
    jgraphics_draw_jsvg(moved.g, svg, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(moved.surface, 2, 2, kRed));
    jsvg_destroy(svg);
}

// A view box billions of units out has no clip in whole units: fitted to it, the
// drawing shows nothing (the clip's integers once overflowed).
TEST(Svg, AViewBoxBeyondTheIntegersShowsNothingFitted)
{
    // The view box starts at 88,888,888,880, far above the largest 32-bit integer, 2,147,483,647.
    // The rectangle itself stays near the origin, so the bound on how far a drawing reaches does
    // not refuse the text.
    const std::string text =
        svg_doc("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>", "88888888880 0 10 10");
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    ASSERT_NE(svg, nullptr);
    const rect target{0, 0, 20, 20};
    Canvas canvas(20, 20);
    // The call has to return normally and leave the pixels clear, as the red square lies far left
    // of the view box.
    jgraphics_draw_jsvg(canvas.g, svg, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(canvas.surface, 10, 10, kClear));
    jsvg_destroy(svg);
}

// In contrast to fitted drawing, rendering takes no rectangle and follows the context's matrix.
TEST(Svg, RendersUnderTheUserMatrix)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kRedSquare.c_str());
    Canvas c(40, 40);
    // The order matters: translating and then scaling maps a point p to 2p + 5, so the square
    // covers 5 to 25. Scaling first would give 2(p + 5), which is 10 to 30, and the pixel at (6,
    // 6) would stay clear.
    jgraphics_translate(c.g, 5, 5);
    jgraphics_scale(c.g, 2, 2);
    jsvg_render(svg, c.g);
    EXPECT_TRUE(pixel_near(c.surface, 3, 3, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 6, 6, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 24, 24, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 26, 26, kClear));
    jsvg_destroy(svg);
}

TEST(Svg, RemapsExactSolidColoursOfACopy)
{
    // Red fill, a dark red fill, a red stroke, a transparent fill and a red gradient.
    const std::string text = svg_doc(
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
        "<stop offset=\"1\" stop-color=\"#ff0000\"/></linearGradient></defs>"
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
        "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#fe0000\"/>"
        "<rect x=\"21\" y=\"1\" width=\"8\" height=\"8\" fill=\"none\" stroke=\"#ff0000\" "
        "stroke-width=\"2\"/>"
        "<rect x=\"30\" y=\"0\" width=\"10\" height=\"10\" fill=\"#00ff00\" fill-opacity=\"0\"/>"
        "<rect x=\"40\" y=\"0\" width=\"10\" height=\"10\" fill=\"url(#g)\"/>",
        "0 0 50 10");
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    ASSERT_NE(svg, nullptr);
    // The target has the size of the view box, so the scale is 1 and pixel positions equal the
    // drawing's own units.
    const rect target{0, 0, 50, 10};
    const jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};

    // A remap is made from a source drawing, collects its colour pairs, and then performs them
    // into a new drawing.
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    jsvg_remap_addcolor(remap, &red, &green);
    jsvg_remap_addcolor(remap, &red, &blue);  // replaces the first
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    ASSERT_NE(copy, nullptr);
    // The copy is drawn after its remap is gone, so it must not depend on it. It belongs to the
    // caller, who destroys it separately.
    jsvg_remap_destroy(remap);
    Canvas mapped(50, 10);
    jgraphics_draw_jsvg(mapped.g, copy, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(mapped.surface, 5, 5, kBlue));
    // This fill differs from the mapped red by a single level and keeps its colour, so matching is
    // exact and not by nearness.
    EXPECT_TRUE(pixel_near(mapped.surface, 15, 5, {255, 254, 0, 0}));
    // A stroke 2 wide along x = 21 covers 20 to 22, so pixel 21 lies wholly inside it.
    EXPECT_TRUE(pixel_near(mapped.surface, 21, 5, kBlue));  // the stroke
    // The inside of the stroked rectangle has no fill, and recolouring must not give it one.
    EXPECT_TRUE(pixel_near(mapped.surface, 25, 5, kClear));
    EXPECT_TRUE(pixel_near(mapped.surface, 45, 5, kRed));  // the gradient stays
    jsvg_destroy(copy);

    // The source is unchanged.
    Canvas source(50, 10);
    // Drawing the source after the copy was changed and destroyed shows that the two share no
    // colours.
    jgraphics_draw_jsvg(source.g, svg, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(source.surface, 5, 5, kRed));
    EXPECT_TRUE(pixel_near(source.surface, 21, 5, kRed));

    // One colour for every visible solid colour; the transparent fill stays so.
    remap = jsvg_remap_create(svg);
    // With a single colour no source colour has to match, so the slightly darker red turns green
    // too. The gradient is not a solid colour and stays red.
    jsvg_remap_addsinglecolor(remap, &green);
    jsvg_remap_perform(remap, &copy);
    jsvg_remap_destroy(remap);
    Canvas single(50, 10);
    jgraphics_draw_jsvg(single.g, copy, &target, JGRAPHICS_SVG_CONTENTAREA, 1.0);
    EXPECT_TRUE(pixel_near(single.surface, 5, 5, kGreen));
    EXPECT_TRUE(pixel_near(single.surface, 15, 5, kGreen));
    EXPECT_TRUE(pixel_near(single.surface, 21, 5, kGreen));
    EXPECT_TRUE(pixel_near(single.surface, 35, 5, kClear));
    EXPECT_TRUE(pixel_near(single.surface, 45, 5, kRed));
    jsvg_destroy(copy);
    jsvg_destroy(svg);

    // The variable still holds the address of the copy destroyed above. Even without a remap the
    // call must overwrite it with null, so that a caller is not left with a stale pointer.
    jsvg_remap_perform(nullptr, &copy);
    EXPECT_EQ(copy, nullptr);
}

// Two folders hold files of the same name but different widths, 4 and 6, so the width of a loaded
// drawing tells which file it came from. Each test gets new folders and puts them on the search
// path itself when it needs them.
class SvgFiles : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-svg");
        ASSERT_FALSE(root_.empty());
        write_file(root_ / "one" / "icon.svg", svg_doc("<rect width=\"4\" height=\"4\"/>", "0 0 4 4"));
        write_file(root_ / "two" / "icon.svg", svg_doc("<rect width=\"6\" height=\"6\"/>", "0 0 6 6"));
        one_ = folder_id(root_ / "one");
        two_ = folder_id(root_ / "two");
    }
    void TearDown() override
    {
        // Both folders are removed whether or not the test left them on the path, so a test that
        // stops halfway does not affect the next one's lookups. The files are deleted last.
        path_remove(PATH_LIST_SEARCH, one_, 0);
        path_remove(PATH_LIST_SEARCH, two_, 0);
        jgraphics_shutdown();
        fs::remove_all(root_);
    }
    // Null for the height is accepted when only the width is wanted. A null drawing gives 0, which
    // matches none of the widths the tests expect.
    static double width_of(t_jsvg *svg)
    {
        double w = 0;
        jsvg_get_size(svg, &w, nullptr);
        return w;
    }

    fs::path root_;
    short one_ = 0, two_ = 0;
};

TEST_F(SvgFiles, TheCacheKeepsOneDrawingPerFileFound)
{
    symbol *icon = gensym("icon.svg");
    t_jsvg *out = nullptr;
    // The failed lookup must not be remembered, because the same name has to load once its folder
    // is added.
    EXPECT_EQ(jsvg_load_cached(icon, &out), nullptr);  // not on the search path yet
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(path_addpath(one_, 0, 0), 0);
    t_jsvg *first = jsvg_load_cached(icon, &out);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(out, first);
    EXPECT_EQ(width_of(first), 4);
    // The drawing is both returned and written to the out, and the out may be null. The same
    // pointer as before means that the cache answered.
    EXPECT_EQ(jsvg_load_cached(icon, nullptr), first);
    void *drawable = nullptr;
    jsvg_load_drawable(icon, &drawable);
    // The drawable is the cached drawing's own and not a copy, so the test does not free it.
    EXPECT_EQ(drawable, jsvg_get_drawable(first));

    // Another folder's file of the same name is another drawing.
    path_remove(PATH_LIST_SEARCH, one_, 0);
    ASSERT_EQ(path_addpath(two_, 0, 0), 0);
    t_jsvg *second = jsvg_load_cached(icon, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(width_of(second), 6);
    path_remove(PATH_LIST_SEARCH, two_, 0);
    ASSERT_EQ(path_addpath(one_, 0, 0), 0);
    // The first drawing outlived the load of its namesake, so entries belong to the file that was
    // found and not to the name alone.
    EXPECT_EQ(jsvg_load_cached(icon, nullptr), first);

    // Uncaching drops every file of the name; the next load reads the file again.
    write_file(root_ / "one" / "icon.svg", svg_doc("<rect width=\"8\" height=\"8\"/>", "0 0 8 8"));
    // The file on disk is already 8 wide, but the cached drawing answers with 4: a change on disk
    // is not noticed without uncaching.
    EXPECT_EQ(width_of(jsvg_load_cached(icon, nullptr)), 4);
    jsvg_uncache_drawable(icon);
    EXPECT_EQ(width_of(jsvg_load_cached(icon, nullptr)), 8);
    path_remove(PATH_LIST_SEARCH, one_, 0);
    ASSERT_EQ(path_addpath(two_, 0, 0), 0);
    write_file(root_ / "two" / "icon.svg", "<not svg");
    // The second folder's file was cached at width 6 earlier. Null here shows that the single
    // uncache call dropped that entry too, although the other folder was on the path at the time.
    EXPECT_EQ(jsvg_load_cached(icon, nullptr), nullptr);  // read again, and unreadable now

    // A file that is not found leaves the out alone.
    void *left = &out;
    jsvg_load_drawable(gensym("absent.svg"), &left);
    EXPECT_EQ(left, &out);
}

TEST_F(SvgFiles, FilesByFolderAndCollectiveCopiesThatNeverStay)
{
    // The folder id is given directly, so the file is found without being on the search path.
    // Unlike a cached drawing, this one belongs to the caller.
    t_jsvg *svg = jsvg_create_from_file("icon.svg", one_);
    EXPECT_EQ(width_of(svg), 4);
    jsvg_destroy(svg);
    EXPECT_EQ(jsvg_create_from_file("absent.svg", one_), nullptr);
    EXPECT_EQ(jsvg_create_from_file(nullptr, one_), nullptr);

    const std::string good = svg_doc("<rect width=\"3\" height=\"3\"/>", "0 0 3 3");
    // At 300 levels this exceeds the 256 allowed, so it is read out of the collective properly and
    // then refused as a drawing.
    const std::string deep = nested_groups(300);
    xpcwriter *w = xpcoll_beginwrite("icons.rvf", one_);
    ASSERT_NE(w, nullptr);
    const long type = RUV_FOURCC('s', 'v', 'g', ' ');
    ASSERT_EQ(xpcoll_addbytes(w, "inside.svg", type, good.data(), good.size(), 0), 0);
    ASSERT_EQ(xpcoll_addbytes(w, "deep.svg", type, deep.data(), deep.size(), 0), 0);
    // Writing has to be ended before the collective can be opened for reading below.
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll *collective = xpcoll_open("icons.rvf", one_);
    ASSERT_NE(collective, nullptr);
    // This number stands for the open collective wherever a folder id is expected, which lets the
    // same file function read from both.
    const short vol = xpcoll_getvol(collective);
    // Static, so the pointer handed over stays valid beyond this block.
    static const path_volumehandler collectives = {xpcoll_opensysfile, xpcoll_copytotempfile};
    path_setvolumehandler(&collectives);
    short temporary = 0;
    char copy[MAX_PATH_CHARS];
    // This copy is made just to learn which folder temporary copies go to. It is deleted at once,
    // so it does not appear in the listing taken below.
    ASSERT_EQ(path_copytotempfile(vol, "inside.svg", &temporary, copy), 0);
    path_deletefile(copy, temporary);
    char folder[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
    // An empty file name gives the path of the folder itself, which is then brought into the slash
    // form that the directory iterator reads.
    ASSERT_EQ(path_topathname(temporary, "", folder), 0);
    path_nameconform(folder, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT);
    // Names are gathered in a set because directory iteration has no fixed order, and two listings
    // must compare equal when their contents do.
    auto files = [&] {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(native)) names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = files();

    svg = jsvg_create_from_file("inside.svg", vol);
    EXPECT_EQ(width_of(svg), 3);
    jsvg_destroy(svg);
    // An unchanged listing shows that the temporary copy was deleted on the successful route.
    EXPECT_EQ(files(), before);
    {
        ConsoleCapture cap;
        // Here the copy is written and its text then refused, so the early return has to delete
        // the file as well.
        EXPECT_EQ(jsvg_create_from_file("deep.svg", vol), nullptr);
        EXPECT_EQ(files(), before);
        EXPECT_EQ(jsvg_create_from_file("absent.svg", vol), nullptr);
        EXPECT_EQ(files(), before);
        // The order is checked along with the texts. The nesting error carries the name of the
        // function that was called, not of the one that reads strings, and the absent file gives
        // two lines, the first from the collective and the second from the drawing reader.
        EXPECT_EQ(cap.texts(1), (std::vector<std::string>{
                                    "jsvg_create_from_file: SVG elements nested deeper than 256 refused",
                                    "absent.svg: not in the collective",
                                    "jsvg_create_from_file: unable to write temp file"}));
    }
    // The handler is taken away before the collective closes, so no path call can reach a closed
    // collective through it.
    path_setvolumehandler(nullptr);
    xpcoll_close(collective);
}

}  // namespace
