// The zoom rectangle box driven through its messages and mouse methods in a 200 by 100
// box, with a recorder on its outlet; the painted box is checked at points and written
// to the build tree's pictures.
#include "console_capture.h"
#include "pictures.h"
#include "ruv/jbox.h"
#include "swatchkit_support.h"

using namespace swatch_test;

namespace {

// The work sits in the initializer of a function-local static, so it runs on the first call in the
// process and later calls from SetUp cost nothing. A bundle path that cannot be resolved is not
// reported here; each test then checks the result of make before it goes on.
void load_zoomer()
{
    static bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("zoomer.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

const char *kBox = "@ruvclass zoomer @patching_rect 0. 0. 200. 100.";

std::string zoombox(object *x)
{
    long ac = 0;
    atom *av = nullptr;
    // The getter is given a null pointer and so supplies the atoms itself; they are freed below
    // once their text has been made.
    object_attr_getvalueof(x, S("zoombox"), &ac, &av);
    const std::string text = text_of(ac, av);
    if (av) sysmem_freeptr(av);
    return text;
}

}  // namespace

class Zoomer : public SwatchTest {
protected:
    void SetUp() override
    {
        SwatchTest::SetUp();
        load_zoomer();
    }
};

TEST_F(Zoomer, MessagesSetAndOutputTheRectangle)
{
    object *x = make(kBox);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(take().empty()) << "a new box outputs nothing";
    send(x, "bang");
    EXPECT_EQ(take(), (std::vector<std::string>{"0: list 0.250 0.250 0.500 0.500"}));
    // Each number of a list is limited to 0..1 by itself: 1.5 becomes 1.000 and -0.2 becomes
    // 0.000, while the width stays 0.5 even though the rectangle now reaches past the box.
    send(x, "1.5 -0.2 0.5 0.5");
    EXPECT_EQ(take(), (std::vector<std::string>{"0: list 1.000 0.000 0.500 0.500"}));
    ConsoleCapture cap;
    // Too few numbers and a symbol among four are both refused: one console line each, no output,
    // and the width and height of 0.5 survive for the check further down.
    send(x, "0.1 0.2 0.3");
    send(x, "list 0.1 0.2 zero 0.4");
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"bad arguments", "bad arguments"}));
    // The computed rectangle takes what it is given, unclamped; missing values stay.
    send(x, "zoombox 0.1 1.5");
    EXPECT_EQ(zoombox(x), "0.100 1.500 0.500 0.500");
    // The aspect only switches the proportional mode.
    const std::pair<const char *, long> aspects[] = {{"aspect 4 3", 1}, {"aspect 4 0", 0}, {"aspect 0 3", 0}};
    // Both terms must be nonzero to turn the mode on: 4 3 gives 1, while a zero in either place
    // gives 0.
    for (auto [text, mode] : aspects) {
        send(x, text);
        EXPECT_EQ(object_attr_getlong(x, S("aspectmode")), mode) << text;
    }
    // Neither the zoombox message nor the aspect messages above send anything out.
    EXPECT_TRUE(take().empty());
}

TEST_F(Zoomer, DragsMoveResizeAndDrawTheRectangle)
{
    struct Case {
        const char *what;
        const char *start;  // the rectangle before, as a list
        double fromx, fromy, tox, toy;
        // A value of 2 asks for a proportional drag. For the right middle handle the width grows
        // from 100 to 120 pixels, so the height goes from 50 to 60 and spreads evenly about the
        // middle: the top moves from 0.25 to 0.20.
        long modifiers;
        // For the top left corner the right and bottom edges stay at 150 and 75 pixels and 23
        // pixels remain each way: (150 - 23) / 200 = 0.635, (75 - 23) / 100 = 0.520, 23 / 200 =
        // 0.115 and 23 / 100 = 0.230.
        const char *after;
    };
    // The start rectangle 0.25 0.25 0.5 0.5 is 100 by 50 pixels at (50, 25).
    const Case cases[] = {
        {"right middle handle by 20", "0.25 0.25 0.5 0.5", 146, 50, 166, 50, 0, "0.250 0.250 0.600 0.500"},
        {"right middle handle by 20, proportional", "0.25 0.25 0.5 0.5", 146, 50, 166, 50, 2,
         "0.250 0.200 0.600 0.600"},
        {"top left corner far inward stops at 23 pixels", "0.25 0.25 0.5 0.5", 52, 27, 400, 400, 0,
         "0.635 0.520 0.115 0.230"},
        {"bottom right corner far outward stops at the box", "0.25 0.25 0.5 0.5", 147, 73, 900, 900, 0,
         "0.250 0.250 0.750 0.750"},
        {"the whole rectangle stops at the box's edges", "0.25 0.25 0.5 0.5", 100, 50, 400, 400, 0,
         "0.500 0.500 0.500 0.500"},
        {"the whole rectangle moves", "0.25 0.25 0.5 0.5", 100, 50, 80, 60, 0, "0.150 0.350 0.500 0.500"},
        {"drawing anew up and left of the press", "0.25 0.25 0.5 0.5", 30, 80, 10, 70, 0,
         "0.050 0.700 0.100 0.100"},
        {"the 3-pixel border does nothing", "0.25 0.25 0.5 0.5", 80, 26, 100, 60, 0,
         "0.250 0.250 0.500 0.500"},
        // Without a width or a height there are no proportions to keep.
        {"proportional handle drag of an empty rectangle", "0.3 0.3 0. 0.", 61, 31, 90, 60, 2,
         "0.300 0.300 0.000 0.000"},
        {"proportional drawing of a new rectangle", "0.25 0.25 0.5 0.5", 20, 10, 60, 40, 2,
         "0.100 0.100 0.000 0.000"},
    };
    object *x = make(kBox);
    ASSERT_NE(x, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(x, c.start);
        // Setting the start rectangle sends a list of its own, which must be dropped before the
        // drag is judged.
        take();
        mouse(x, "mousedown", c.fromx, c.fromy, c.modifiers);
        EXPECT_TRUE(take().empty()) << "a press outputs nothing";
        mouse(x, "mousedrag", c.tox, c.toy, c.modifiers);
        mouse(x, "mouseup", c.tox, c.toy, c.modifiers);
        // The drag and the release together give exactly one list, even in the cases where the
        // rectangle does not change.
        EXPECT_EQ(take(), (std::vector<std::string>{std::string("0: list ") + c.after}));
        EXPECT_EQ(zoombox(x), c.after);
    }
}

TEST_F(Zoomer, AProportionalBoxDrawsNothingNewAndADoubleClickRestoresTheNormalSize)
{
    object *x = make(kBox);
    ASSERT_NE(x, nullptr);
    // The mode stays on for the rest of this test. The press at 5, 5 is outside the rectangle,
    // which begins at 50, 25, and would otherwise start a new one.
    send(x, "aspectmode 1");
    mouse(x, "mousedown", 5, 5);
    mouse(x, "mousedrag", 40, 40);
    mouse(x, "mouseup", 40, 40);
    EXPECT_EQ(zoombox(x), "0.250 0.250 0.500 0.500");
    take();
    // A proportional corner drag follows the start proportions.
    mouse(x, "mousedown", 147, 73);
    // The pointer moves 20 pixels to the right and not at all down, yet the height follows the
    // width: 100 by 50 becomes 120 by 60, or 0.6 of the box each way.
    mouse(x, "mousedrag", 167, 73);
    mouse(x, "mouseup", 167, 73);
    EXPECT_EQ(take(), (std::vector<std::string>{"0: list 0.250 0.250 0.600 0.600"}));

    struct Case {
        const char *normal;
        const char *start;
        const char *after;
    };
    // The cases build on one another, since the normal sizes stay set. With a width alone the
    // double click gives the whole box. Once the height is set too, a start at 0.8 with width 0.5
    // is pulled back to 0.5, so that the rectangle ends at the box's edge.
    const Case cases[] = {
        {"normalwidth 0.5", "0.8 0.2 0.1 0.1", "0.000 0.000 1.000 1.000"},
        {"normalheight 0.5", "0.8 0.2 0.1 0.1", "0.500 0.200 0.500 0.500"},
        {"normalheight 0.9", "0.1 0.3 0.1 0.1", "0.100 0.100 0.500 0.900"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.normal);
        send(x, c.normal);
        send(x, c.start);
        take();
        mouse(x, "mousedoubleclick", 100, 50);
        EXPECT_EQ(take(), (std::vector<std::string>{std::string("0: list ") + c.after}));
    }
}

TEST_F(Zoomer, PaintingShadesTheOutsideAndMarksTheHandles)
{
    object *x = make(kBox);
    ASSERT_NE(x, nullptr);
    // Three different pure colours, so that a single pixel tells which part was painted there.
    send(x, "brgba 0. 0. 1. 1.");
    send(x, "frgba 1. 0. 0. 1.");
    send(x, "frgba2 0. 1. 0. 1.");
    Picture p(x);
    const struct {
        long px, py;
        jrgba want;
    } points[] = {
        {10, 10, {0, 0, 1, 1}},   // outside
        {100, 50, {1, 0, 0, 1}},  // inside
        {52, 27, {0, 1, 0, 1}},   // top-left handle
        {146, 50, {0, 1, 0, 1}},  // right middle handle
        {80, 26, {0, 1, 0, 1}},   // top edge bar
        {80, 30, {1, 0, 0, 1}},   // below the bar
    };
    for (const auto &pt : points) EXPECT_TRUE(same(p.at(pt.px, pt.py), pt.want)) << pt.px << "," << pt.py;
    char leaf[MAX_FILENAME_CHARS];
    short folder = 0;
    ASSERT_EQ(path_frompathname(ruvtest::pictures_folder().c_str(), &folder, leaf), 0);
    jgraphics_image_surface_writepng(p.surface, "zoomer_surface.png", folder, 72);
    // The box frame draws nothing.
    jboxdrawparams params{};
    // Nonzero values go in first, so that the zeros read back prove that the method wrote them.
    params.d_cornersize = 8;
    params.d_borderthickness = 1;
    params.d_boxfillcolor = jrgba{1, 1, 1, 1};
    params.d_bordercolor = jrgba{1, 1, 1, 1};
    object_method(x, S("getdrawparams"), nullptr, &params);
    EXPECT_EQ(params.d_cornersize, 0);
    EXPECT_EQ(params.d_borderthickness, 0);
    EXPECT_EQ(text_of(params.d_boxfillcolor), "0.000 0.000 0.000 0.000");
    EXPECT_EQ(text_of(params.d_bordercolor), "0.000 0.000 0.000 0.000");
}
