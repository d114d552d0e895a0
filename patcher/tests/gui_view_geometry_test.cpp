// A patcher view's geometry messages under the launcher's private X server: showing a
// canvas area zooms to fit it (never below 1 when it fits at more) and scrolls to its
// corner, areas without a finite positive size and zoom factors that are not finite
// and positive are refused with a console error, screen and canvas points convert
// both ways, scrolling reaches the canvas, a box at an absurd position leaves the
// canvas in range, and the zoom steps.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/jpatcher_api.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Puts the view's canvas into a bare 400 by 300 desktop component instead of a patcher window, so
// the tests know the viewport size and can work out the expected numbers. The view supplies the
// canvas and the fixture only borrows it.
class GuiViewGeometry : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        // The view writes its component through the pointer passed. If it gave none, canvas would
        // stay null and the next assertion would stop the test.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 400, 300);
        // Adding a component by pointer does not hand over ownership in JUCE, so the host must let
        // go of the canvas again in TearDown.
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        // Screen positions and the viewport size mean something only once the host is on screen,
        // so the tests wait for that.
        ruvtest::run_loop_until([&] { return host.isShowing(); });
        // At zoom 1 this box lies outside the 400 by 300 viewport, so there is canvas to scroll
        // to. Its right edge is at 640 and its bottom at 520, which later tests rely on.
        ASSERT_NE(make_box(p, R"({"ruvclass": "newobj", "text": "t", "patching_rect": [600, 500, 40, 20]})"),
                  nullptr);
        ruvtest::run_loop(100);
    }
    // Also runs when SetUp skipped or failed part way, so each pointer is checked before use. The
    // canvas leaves the host while the view still exists, and the view goes before the patcher it
    // was made for.
    void TearDown() override
    {
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // Reads left, top, width and height of the visible area in canvas units, not pixels. Entries
    // the attribute does not fill stay 0.
    std::vector<double> visible()
    {
        std::vector<double> r(4, 0);
        object_attr_getdouble_array(view, S("visiblecanvasrect"), 4, r.data());
        return r;
    }
    double zoom() { return canvas->getZoomFactor(); }

    juce::Component host;
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

// Each case starts from zoom 1.5, a value outside the range of both accepted cases. An accepted
// area must therefore move the zoom, and a refused one must leave it.
TEST_F(GuiViewGeometry, ShowingACanvasAreaZoomsToFitItAndBadAreasAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char *what;
        double r[4];
        // The two zoom bounds below are read only when the area is accepted, so refused cases
        // leave them at 0.
        bool taken;
        double zoomAtLeast, zoomAtMost;
    };
    // The tighter side decides the zoom. For 200 by 150 both 400/200 and 300/150 give 2; for 1600
    // by 300 the width gives 0.25 and the height 1, so 0.25 is the upper bound. The lower bounds
    // leave room for scroll bars.
    const Case cases[] = {
        {"half the viewport: twice the size, less what scroll bars take", {40, 30, 200, 150}, true, 1.8, 2.0},
        {"a wide area: fitted to the width", {0, 0, 1600, 300}, true, 0.2, 0.25},
        {"zero width", {0, 0, 0, 100}, false, 0, 0},
        {"negative height", {0, 0, 100, -5}, false, 0, 0},
        {"infinite width", {0, 0, inf, 100}, false, 0, 0},
        {"not a number", {nan, 0, 100, 100}, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(canvas->ZoomTo(1.5));
        // Made anew for each case and after the zoom is reset, so the lines compared below come
        // from setting the area.
        ConsoleCapture console;
        atom av[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(av + i, c.r[i]);
        object_attr_setvalueof(view, S("visiblecanvasrect"), 4, av);
        if (c.taken) {
            EXPECT_GE(zoom(), c.zoomAtLeast);
            EXPECT_LE(zoom(), c.zoomAtMost);
            const std::vector<double> v = visible();
            // One canvas unit of slack is about two pixels at the first case's zoom.
            EXPECT_NEAR(v[0], c.r[0], 1.0);
            EXPECT_NEAR(v[1], c.r[1], 1.0);
            EXPECT_TRUE(console.texts(1).empty());
        } else {
            // An exact comparison works because 1.5 has an exact binary form.
            EXPECT_EQ(zoom(), 1.5) << "the zoom stays";
            EXPECT_EQ(console.texts(1),
                      std::vector<std::string>{"visiblecanvasrect: needs a finite area of positive size"});
        }
    }
}

// Every refused factor is tried from 1.25, so reading 1.25 back shows that the attribute kept its
// value. The accepted 3.0 at the end shows that the setter still works after the refusals.
TEST_F(GuiViewGeometry, ZoomFactorsThatAreNotFiniteAndPositiveAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity passes a plain test for a positive number, and every ordering comparison with NaN
    // is false, so these two need cases of their own beside zero and a negative factor.
    for (double bad : {0.0, -2.0, inf, std::nan("")}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(canvas->ZoomTo(1.25));
        object_attr_setfloat(view, S("zoomfactor"), bad);
        EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 1.25);
    }
    object_attr_setfloat(view, S("zoomfactor"), 3.0);
    EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 3.0);
}

// The expected numbers follow from zoom 2 and a view whose corner is at canvas point (100, 80):
// screen offset = (canvas point - corner) * 2.
TEST_F(GuiViewGeometry, PointsConvertBothWaysAndScrollingReachesTheCanvas)
{
    ASSERT_TRUE(canvas->ZoomTo(2));
    pt corner{100, 80};
    object_method(view, S("scrollto"), &corner, reinterpret_cast<void *>(0));
    ruvtest::run_loop(50);
    std::vector<double> v = visible();
    EXPECT_NEAR(v[0], 100, 0.5);
    EXPECT_NEAR(v[1], 80, 0.5);
    // The 8 units allowed are 16 pixels at zoom 2.
    EXPECT_NEAR(v[2], 200, 8) << "400 pixels at zoom 2, less a scroll bar";

    object *receiver = nullptr;
    // The conversion takes doubles by value and has two out pointers, so its address is fetched
    // and called through its full signature. The compiler cannot check this cast; it must change
    // together with the method's parameters.
    auto to_screen = reinterpret_cast<void (*)(object *, double, double, long *, long *)>(
        object_method_direct_getmethod(view, S("canvastoscreen")));
    auto to_canvas = reinterpret_cast<void (*)(object *, long, long, double *, double *)>(
        object_method_direct_getmethod(view, S("screentocanvas")));
    // The object to pass as first argument is asked for along with the method instead of assuming
    // it is the view. The same receiver serves both conversions below.
    receiver = static_cast<object *>(object_method_direct_getobject(view, S("canvastoscreen")));
    ASSERT_NE(to_screen, nullptr);
    ASSERT_NE(to_canvas, nullptr);
    long sx = 0, sy = 0;
    to_screen(receiver, 110, 90, &sx, &sy);
    // Screen positions depend on where the window lies, so they are compared relative to the
    // viewport's corner: (110 - 100) * 2 = 20 across and (90 - 80) * 2 = 20 down.
    const juce::Point<int> origin = canvas->getViewport()->getScreenPosition();
    EXPECT_EQ(sx - origin.x, 20);
    EXPECT_EQ(sy - origin.y, 20);
    double cx = 0, cy = 0;
    to_canvas(receiver, sx, sy, &cx, nullptr);  // either out may be null
    to_canvas(receiver, sx, sy, nullptr, &cy);
    EXPECT_NEAR(cx, 110, 0.5);
    EXPECT_NEAR(cy, 90, 0.5);
    // The exported conversions answer the same as the view's own.
    long px = 0, py = 0;
    patcherview_canvas_to_screen(view, 110, 90, &px, &py);
    EXPECT_EQ(px, sx);
    EXPECT_EQ(py, sy);
    // Cleared so that the results of the earlier calls cannot satisfy the checks below.
    cx = cy = 0;
    patcherview_screen_to_canvas(view, sx, sy, &cx, &cy);
    EXPECT_NEAR(cx, 110, 0.5);
    EXPECT_NEAR(cy, 90, 0.5);

    // Showing a canvas rectangle scrolls to it; the span of the content covers the box.
    rect box{600, 500, 40, 20};
    object_method(view, S("scrollviewtoshow"), &box, reinterpret_cast<void *>(0));
    ruvtest::run_loop(50);
    // At zoom 2 the viewport shows about 200 by 150 units, so the 40 by 20 box fits whole. The
    // four checks ask that its edges 600, 640, 500 and 520 lie inside the visible area, not that
    // it sits at a certain place.
    v = visible();
    EXPECT_LE(v[0], 600);
    EXPECT_GE(v[0] + v[2], 640);
    EXPECT_LE(v[1], 500);
    EXPECT_GE(v[1] + v[3], 520);
    // Starts empty, so a message that left it alone would give a right edge of 0 and fail.
    rect span{0, 0, 0, 0};
    object_method(view, S("viewspan"), &span);
    EXPECT_GE(span.x + span.width, 640);

    // The two flags are horizontal first, then vertical, as the attributes read back below show.
    patcherview_setenablescrollbars(view, 0, 1);
    EXPECT_EQ(object_attr_getlong(view, S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(view, S("enablevscroll")), 1);
    EXPECT_FALSE(canvas->getViewport()->isHorizontalScrollBarShown());
}

// A document may place a box anywhere: one at an absurd position leaves a canvas whose
// integer extent still holds and whose visible area keeps its size and place.
TEST_F(GuiViewGeometry, ABoxAtAnAbsurdPositionLeavesTheCanvasInRange)
{
    // Taken with just the ordinary box in the patcher; every case below is compared with this one
    // reading.
    const std::vector<double> before = visible();
    // A double ends near 1.8e308, so in the first case left plus width, 1e308 + 1e308, overflows
    // to infinity although both are finite. The other cases keep finite edges far beyond an int:
    // ordinary sizes at distant places, and an ordinary place with a huge size.
    for (const char *at : {"[1e308, -1e308, 1e308, 1e308]", "[-1e300, 1e300, 5e299, 40]",
                           "[1e308, 1e308, 50, 22]", "[-1e308, -1e308, 50, 22]", "[20, 20, 1e308, 1e308]"}) {
        const std::string box =
            std::string(R"({"ruvclass": "newobj", "text": "t", "patching_rect": )") + at + "}";
        object *far = make_box(p, box.c_str());
        ASSERT_NE(far, nullptr) << at;
        ruvtest::run_loop(100);
        const juce::Rectangle<int> content = canvas->getContentComponent()->getBounds();
        EXPECT_GT(content.getWidth(), 0) << at;
        EXPECT_GT(content.getHeight(), 0) << at;
        // The sum is formed in double because two large int extents could overflow when added. The
        // bound is 2^31, or 2147483648.
        EXPECT_LT(static_cast<double>(content.getWidth()) + content.getHeight(), 1u << 31) << at;
        const std::vector<double> now = visible();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(now[i])) << at << " " << i;
        // The size may differ by what a scroll bar takes, but the corner below must match exactly.
        EXPECT_NEAR(now[2], before[2], 16) << at << ": the visible area keeps its size";
        EXPECT_NEAR(now[3], before[3], 16) << at;
        EXPECT_EQ(now[0], before[0]) << at << ": the view stays where it was";
        EXPECT_EQ(now[1], before[1]) << at;
        // Freed before the next round so that each position is tried on its own.
        object_free(far);
        ruvtest::run_loop(50);
    }
}

// Needs neither a window nor the fixture, since the table is asked for with a null view. The count
// is asserted before the table is read, because it bounds the range copied into the vector; the
// table is not freed here.
TEST(ViewGeometry, TheZoomStepsAreNineWithOneHundredFourth)
{
    long n = 0;
    long *table = nullptr;
    patcherview_get_zoomtable(nullptr, &n, &table);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(std::vector<long>(table, table + n),
              (std::vector<long>{25, 50, 75, 100, 125, 150, 200, 300, 400}));
}

}  // namespace
