// Patcher views and their canvases in process, under the launcher's private X
// server: views without a holder and views held by a recording holder, the
// component tree and its layers in both lock states, canvas and world coordinates,
// zoom, the extent of the content, the notifications the views hand to their
// canvases, showing, hiding and titles.
#include <cmath>
#include <limits>

#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Passes the two creation arguments of a view: the patcher, then the class name of the holder it
// should make. With the default name the view comes up without a holder. Nothing here records the
// view, so the test that asks for one has to free it before its patcher goes in TearDown.
object *new_view(jpatcher *p, const char *holderclass = "")
{
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(holderclass));
    return static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
}

// The canvas comes back through the pointer handed in, not as the method's result. It stays null
// when the view puts nothing there, which is why most tests assert on it before going on.
PatcherComponent *canvas_of(object *view)
{
    PatcherComponent *c = nullptr;
    object_method(view, S("patchercomponent"), &c);
    return c;
}

object *box(jpatcher *p, const char *id)
{
    return jpatcher_getboxfromid(p, S(id));
}

// Goes through the patcher's own list of views and adds 1 for a non-zero "visible", so a view
// shown twice still counts once.
long visible_views(jpatcher *p)
{
    long n = 0;
    for (long i = 0; i < jpatcher_getviewcount(p); ++i)
        n += object_attr_getlong(jpatcher_getnthview(p, i), S("visible")) != 0;
    return n;
}

std::string box_id(BoxComponent *c)
{
    return jbox_get_id(c->getBox())->name;
}

// The ids of the boxes a layer holds, back to front.
std::vector<std::string> layer_ids(juce::Component *layer, bool visible_only = false)
{
    // Children come in JUCE's order, which is back to front. Anything that is not a box component
    // is passed over. The filter reads the component's own visible flag, not whether it is on
    // screen, so it also works for a canvas that is in no window.
    std::vector<std::string> out;
    for (juce::Component *c : layer->getChildren())
        if (auto *b = dynamic_cast<BoxComponent *>(c); b && (!visible_only || b->isVisible()))
            out.push_back(box_id(b));
    return out;
}

// The world's layers, back to front, by role.
std::vector<std::string> layer_order(PatcherComponent *c)
{
    // Layers are recognised by pointer, so the result is their real order among the world's
    // children. A child that is not in this table adds nothing to the result; a layer missing from
    // the world makes the list shorter.
    const std::pair<juce::Component *, const char *> named[] = {
        {c->getBackgroundBoxLayer(), "background"}, {c->getBoxLayer(), "boxes"},
        {c->getPatchlineLayer(), "cords"},          {c->getToolsLayer(), "tools"},
        {c->getHideWhenDraggingLayer(), "hide"},    {c->getPatchingToolsLayer(), "patching"}};
    std::vector<std::string> out;
    for (juce::Component *layer : c->getWorldComponent()->getChildren())
        for (auto &[component, name] : named)
            if (component == layer) out.push_back(name);
    return out;
}

// A holder that records what its view tells it and can hide and show the view
// again when it receives "window" (the way a window re-made by "exec" does).
struct TestHolder {
    // Has to stay the first member: the same pointer is used as an object by the messaging calls
    // and as a TestHolder by the tests.
    object ob;
    object *view;
    // A pointer, because object_alloc works from the size given to class_new and runs no C++
    // constructor for the members. holder_new makes the vector and holder_free deletes it.
    std::vector<std::string> *heard;
    juce::Component *focus;  // what it offers to focus when its view is shown in front
};

ruvclass *g_holder = nullptr;

// The view passes itself as the first creation argument. All three fields after the object header
// are set by hand here, since nothing else initialises them before the first message comes in.
void *holder_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TestHolder *>(object_alloc(g_holder));
    x->view = argc > 0 ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    x->heard = new std::vector<std::string>();
    x->focus = nullptr;
    return x;
}

void holder_free(TestHolder *x)
{
    delete x->heard;
}

// The flag tells a plain showing from one in front; the two leave different entries, so a test can
// tell which one the view asked for.
void holder_vis(TestHolder *x, long front)
{
    x->heard->push_back(front ? "vis front" : "vis");
}

void holder_invis(TestHolder *x, long)
{
    x->heard->push_back("invis");
}

// Takes the flag as its first argument. Were the patcher passed along in front of it, the pointer
// would be read as the flag and "topmost off" would be recorded as "topmost on".
void holder_topmost(TestHolder *x, long on)
{
    x->heard->push_back(on ? "topmost on" : "topmost off");
}

// Answers by putting its component where it is told; what it returns is not the answer.
void *holder_getdefaultfocuscomponent(TestHolder *x, juce::Component **out)
{
    if (out) *out = x->focus;
    return nullptr;
}

// The entry is written before the view is hidden and shown, so the "invis" and "vis" that the view
// sends back from inside these calls follow it in the record. Without an argument the entry ends
// after the space.
void holder_window(TestHolder *x, symbol *, long argc, atom *argv)
{
    x->heard->push_back(std::string("window ") + (argc ? atom_getsym(argv)->name : ""));
    object_method(x->view, S("invis"));
    object_method(x->view, S("vis"));
}

// Classes outlive a single test, so the pointer kept in g_holder makes later calls return at once
// instead of registering the name again.
void register_holder()
{
    if (g_holder) return;
    g_holder =
        class_new("testholder", reinterpret_cast<method>(holder_new), reinterpret_cast<method>(holder_free),
                  sizeof(TestHolder), nullptr, atomtype_gimme, 0);
    // Methods declared atomtype_cant receive plain C arguments just as the caller passes them, so
    // their signatures must match what the view sends. "window" is atomtype_gimme and gets a
    // symbol and a list of atoms instead.
    class_addmethod(g_holder, reinterpret_cast<method>(holder_vis), "vis", atomtype_cant, 0);
    class_addmethod(g_holder, reinterpret_cast<method>(holder_invis), "invis", atomtype_cant, 0);
    class_addmethod(g_holder, reinterpret_cast<method>(holder_window), "window", atomtype_gimme, 0);
    class_addmethod(g_holder, reinterpret_cast<method>(holder_topmost), "topmost", atomtype_cant, 0);
    class_addmethod(g_holder, reinterpret_cast<method>(holder_getdefaultfocuscomponent),
                    "getdefaultfocuscomponent", atomtype_cant, 0);
    // Registered under the same name space new_view uses for "patcherview", so the view can find
    // the class from its name alone.
    class_register(S("nobox"), g_holder);
}

class GuiPatcherView : public PatcherTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so neither the base class nor the holder class is set up.
        // Googletest still calls TearDown then, with nothing in the owned list.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_holder();
    }
    void TearDown() override
    {
        // Only patchers are in this list. Tests get rid of their views themselves, so the patchers
        // go last, while the base class is still set up.
        for (object *o : owned) object_free(o);
        PatcherTest::TearDown();
    }
    // A patcher that fails to load is not recorded, and the null goes to the caller.
    jpatcher *fixture(const char *name)
    {
        jpatcher *p = load_fixture(name);
        if (p) owned.push_back(reinterpret_cast<object *>(p));
        return p;
    }
    // A view of the patcher held by a test holder; null (after a failure) when either is missing.
    TestHolder *held_view(jpatcher *p, object *&view)
    {
        // EXPECT is used instead of ASSERT because ASSERT can only return from a void function;
        // the null result tells the caller to stop. The view is handed out even if its holder is
        // missing.
        view = new_view(p, "testholder");
        EXPECT_NE(view, nullptr);
        object *holder = nullptr;
        if (view) object_method(view, S("getholder"), &holder);
        EXPECT_NE(holder, nullptr) << "a holder of the class asked for";
        // This cast relies on the object header being the first member of TestHolder.
        return holder ? reinterpret_cast<TestHolder *>(holder) : nullptr;
    }
    std::vector<object *> owned;
};

}  // namespace

TEST_F(GuiPatcherView, AViewWithoutHolderHoldsOneComponentPerBoxAndCordInItsLayers)
{
    jpatcher *p = fixture("layers.json");
    ASSERT_NE(p, nullptr);
    object *view = new_view(p);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(jpatcher_getviewcount(p), 1);
    EXPECT_EQ(jpatcher_getnthview(p, 0), view);

    // The answers start out as 1, not null, so the null expected below proves that the view wrote
    // to them.
    object *wind = nullptr, *holder = reinterpret_cast<object *>(1);
    object_method(view, S("getwind"), &wind);
    object_method(view, S("getholder"), &holder);
    void *frame = reinterpret_cast<void *>(1);
    object_method(view, S("getframecomponent"), &frame);
    EXPECT_EQ(wind, view) << "a view without a holder is its own window";
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(object_attr_getlong(view, S("viewownswindow")), 0);
    EXPECT_EQ(object_attr_getlong(p, S("numwindowviews")), 0);

    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    // The expected rectangle is moved to wherever the world stands at the moment, so this checks
    // its size of 65536 by 65536 and leaves its position, which scrolling may change, out of it.
    EXPECT_EQ(c->getWorldComponent()->getBounds(),
              juce::Rectangle<int>(0, 0, 65536, 65536)
                  .translated(c->getWorldComponent()->getX(), c->getWorldComponent()->getY()));
    EXPECT_EQ(c->getZoomFactor(), 1.0);
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(40, 50, 400, 300))
        << "the canvas takes the patcher's rect";
    EXPECT_EQ(c->getBoxComponents().size(), 5u);
    EXPECT_EQ(c->getLineComponents().size(), 2u);
    // The document lists its boxes front to back.
    EXPECT_EQ(layer_ids(c->getBackgroundBoxLayer()), (std::vector<std::string>{"obj-5", "obj-1"}));
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-4", "obj-3", "obj-2"}));
    EXPECT_EQ(c->getPatchlineLayer()->getNumChildComponents(), 2);
    // Order moves rearrange the box layer as the list then stands, back to front.
    auto listed = [p] {
        // Walks the patcher's object list and leaves out background boxes, which live in another
        // layer. What remains has to match the box layer one for one.
        std::vector<std::string> out;
        for (object *o = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); o;
             o = jbox_get_nextobject(o))
            if (!jbox_get_background(o)) out.push_back(jbox_get_id(o)->name);
        return out;
    };
    // The moves build on each other, since the order is not reset in between. After each one the
    // layer is compared with the list itself, so a component left behind shows up at the move that
    // caused it.
    for (auto [id, move] : {std::pair{"obj-2", "sendtoback"}, std::pair{"obj-3", "bringtofront"},
                            std::pair{"obj-4", "bringforward"}, std::pair{"obj-4", "sendbackward"},
                            std::pair{"obj-3", "orderdecrement"}}) {
        object_method(box(p, id), S(move));
        EXPECT_EQ(layer_ids(c->getBoxLayer()), listed()) << move << " " << id;
    }
    // The literal order guards against the list and the layer agreeing on something wrong. The
    // layer began as obj-4, obj-3, obj-2.
    EXPECT_EQ(listed(), (std::vector<std::string>{"obj-2", "obj-4", "obj-3"}));
    // All layers cover the whole world from 0, 0, so a position means the same in each of them and
    // a component can change layers without being recalculated.
    for (juce::Component *layer : c->getWorldComponent()->getChildren())
        EXPECT_EQ(layer->getBounds(), juce::Rectangle<int>(0, 0, 65536, 65536));
    // Both start out true, so the expectation fails if the call leaves them alone.
    bool self = true, children = true;
    c->getPatchlineLayer()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "cords take no clicks";

    // A box component's canvas rectangle is the box grown by 7 on every side.
    BoxComponent *b2 = c->boxComponentFromBox(box(p, "obj-2"));
    ASSERT_NE(b2, nullptr);
    // Canvas point 0, 0 lies in the middle of the world, at 65536 / 2 = 32768. The box is at 100,
    // 40 and measures 60 by 20: 100 - 7 = 93, 40 - 7 = 33, 60 + 14 = 74 and 20 + 14 = 34.
    EXPECT_EQ(b2->getBounds(), juce::Rectangle<int>(32768 + 93, 32768 + 33, 74, 34));

    object_free(view);
    EXPECT_EQ(jpatcher_getviewcount(p), 0) << "a freed view leaves its patcher's list";
}

// The default rectangle starts at x 300 and y 40. Being a help patcher brings x down to 100, while
// y is under the limit and stays; the size of 200 by 100 is not touched.
TEST_F(GuiPatcherView, AHelpPatchersViewOpensNoFurtherThan100FromTheCorner)
{
    jpatcher *p = fixture("layers.json");
    double r[4] = {300, 40, 200, 100};
    // The rectangle and the help flag are set before the view is made, because the check reads the
    // bounds the canvas got on opening.
    object_attr_setdouble_array(p, S("defrect"), 4, r);
    object_attr_setlong(p, S("ishelpfile"), 1);
    object *view = new_view(p);
    EXPECT_EQ(canvas_of(view)->getBounds(), juce::Rectangle<int>(100, 40, 200, 100));
    object_free(view);
}

TEST_F(GuiPatcherView, LayersAndBoxesFollowTheLockedAndPresentationStates)
{
    jpatcher *p = fixture("layers.json");
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, S("locked"), 0);
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    // The two orders differ in one swap: unlocked, the cords lie over the boxes; locked, the boxes
    // lie over the cords.
    const std::vector<std::string> unlocked{"background", "boxes", "cords", "tools", "hide", "patching"};
    const std::vector<std::string> locked{"background", "cords", "boxes", "tools", "hide", "patching"};
    struct Case {
        long locked, presentation;
        std::vector<std::string> layers, shown;
        int cords;
        bool patchingtools;
    };
    // Each row differs from the one before in a single attribute, so a failure points to one
    // transition. The last row repeats the first and shows that hidden boxes and cords come back.
    const Case cases[] = {
        {0, 0, unlocked, {"obj-4", "obj-3", "obj-2"}, 2, true},
        {1, 0, locked, {"obj-4", "obj-2"}, 1, true},  // hidden on lock: obj-3 and the second cord
        {1, 1, locked, {"obj-4"}, 0, false},
        {0, 1, unlocked, {"obj-4"}, 0, false},
        {0, 0, unlocked, {"obj-4", "obj-3", "obj-2"}, 2, true},
    };
    // One view goes through all rows, so a row starts from the state the previous row left. The
    // order of the rows is therefore part of the test.
    for (const Case &k : cases) {
        object_attr_setlong(view, S("locked"), k.locked);
        object_attr_setlong(view, S("presentation"), k.presentation);
        SCOPED_TRACE(testing::Message() << "locked " << k.locked << " presentation " << k.presentation);
        EXPECT_EQ(layer_order(c), k.layers);
        EXPECT_EQ(layer_ids(c->getBoxLayer(), true), k.shown);
        int cords = 0;
        // Counts the visible flags of the cord components themselves; hiding just the layer that
        // holds them would not bring this to 0.
        for (auto &l : c->getLineComponents()) cords += l->isVisible();
        EXPECT_EQ(cords, k.cords);
        EXPECT_EQ(c->getPatchingToolsLayer()->isVisible(), k.patchingtools);
    }
    // The presentation rectangle places obj-4 while presenting.
    object_attr_setlong(view, S("presentation"), 1);
    // The expected -2 is a presentation position of 5 less the margin of 7 around a box.
    EXPECT_EQ(c->boxComponentFromBox(box(p, "obj-4"))->getBounds().getPosition(),
              juce::Point<int>(32768 - 2, 32768 - 2));
    object_free(view);
}

// A canvas value is multiplied by the zoom, rounded to a pixel and added to 32768, the world
// position of canvas zero. The way back divides the pixel's distance from 32768 by the zoom.
TEST_F(GuiPatcherView, CanvasAndWorldCoordinatesAtEveryZoom)
{
    jpatcher *p = fixture("layers.json");
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    ZoomController &z = c->getZoomController();
    struct Case {
        double zoom, cx, cy;
        int wx, wy;
    };
    // Halves round upwards, also below zero. At zoom 1, 10.5 becomes 11 and gives 32779, while
    // -3.5 becomes -3 and gives 32765. At zoom 0.5, -3 becomes -1.5, then -1, and gives 32767.
    const Case cases[] = {
        {1.0, 0, 0, 32768, 32768},       {1.0, 10.5, -3.5, 32779, 32765}, {0.5, 0, 0, 32768, 32768},
        {0.5, 3, -3, 32770, 32767},      {0.5, 101, 7, 32819, 32772},     {1.5, 10, 10, 32783, 32783},
        {1.5, -1, 1, 32767, 32770},      {2.0, 0, 0, 32768, 32768},       {2.0, 12.25, -7.75, 32793, 32753},
        {2.0, 1000, 2000, 34768, 36768},
    };
    for (const Case &k : cases) {
        // ZoomTo has to answer true even when the factor is already set, as it is for the first
        // row and for rows that repeat the zoom of the row above.
        ASSERT_TRUE(c->ZoomTo(k.zoom));
        SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << " at " << k.cx << ", " << k.cy);
        int wx = 0, wy = 0;
        z.canvasToWorld(k.cx, k.cy, wx, wy);
        EXPECT_EQ(wx, k.wx);
        EXPECT_EQ(wy, k.wy);
        double bx = 0, by = 0;
        // Starts from the rounded pixel, so it need not return to the point of the row: at zoom
        // 0.5, canvas 3 goes to pixel 32770, and that pixel lies at 2 / 0.5 = 4.
        z.worldToCanvas(k.wx, k.wy, bx, by);
        EXPECT_NEAR(bx, (k.wx - 32768) / k.zoom, 1e-4) << "back to the canvas point of the pixel";
        EXPECT_NEAR(by, (k.wy - 32768) / k.zoom, 1e-4);
    }
    // Corners are rounded one by one: 93 * 1.5 = 139.5 and 167 * 1.5 = 250.5 give a
    // width of 111, where the rounded width 74 * 1.5 would be 111 too, but 33 * 1.5 =
    // 49.5 and 67 * 1.5 = 100.5 give 51, not 34 * 1.5 = 51; 0.5 zoom: 46.5 -> 47.
    ASSERT_TRUE(c->ZoomTo(1.5));
    // With halves rounded up, left and top become 140 and 50, so the component starts at 32768 +
    // 140 = 32908 and 32768 + 50 = 32818. Right and bottom become 251 and 101, which leaves 111 by
    // 51.
    EXPECT_EQ(c->boxComponentFromBox(box(p, "obj-2"))->getBounds(),
              juce::Rectangle<int>(32908, 32818, 111, 51));
    ASSERT_TRUE(c->ZoomTo(0.5));
    // The top edge is 33 * 0.5 = 16.5, rounded to 17. The right edge is 83.5, rounded to 84, and
    // the bottom 33.5, rounded to 34, so the size is 84 - 47 = 37 by 34 - 17 = 17.
    EXPECT_EQ(c->boxComponentFromBox(box(p, "obj-2"))->getBounds(),
              juce::Rectangle<int>(32815, 32785, 37, 17));
    object_free(view);
}

TEST_F(GuiPatcherView, ZoomFactorsNearOneSnapAndBadFactorsAreRefused)
{
    jpatcher *p = fixture("layers.json");
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    // Moves away from 1 first, so that the next value is a real change and the 1 read back comes
    // from snapping.
    object_attr_setfloat(view, S("zoomfactor"), 2.0);
    EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 2.0);
    object_attr_setfloat(view, S("zoomfactor"), 0.996);
    EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 1.0) << "within half a percent of 1 is 1";
    // The factor is already 1 here and the difference is 0.0005, so it stays exactly 1.
    object_attr_setfloat(view, S("zoomfactor"), 1.0005);
    EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 1.0) << "a change under 0.001 does nothing";

    // Zero and a negative number fail the test for greater than 0. Infinity would pass that test,
    // and NaN makes every ordering comparison false, so both are tried as well.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        // A fresh capture for each value, so the comparison below demands exactly one message per
        // refused factor.
        ConsoleCapture cap;
        object_attr_setfloat(view, S("zoomfactor"), bad);
        EXPECT_EQ(object_attr_getfloat(view, S("zoomfactor")), 1.0) << bad;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"zoom factor must be a number greater than 0"})
            << bad;
    }
    object_free(view);
}

TEST_F(GuiPatcherView, ZoomKeepsTheSelectionOrTheVisibleCentreInPlace)
{
    jpatcher *p = fixture("layers.json");
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    // The canvas is made small and its bounds brought up to date by hand, so the centre read next
    // belongs to the new size.
    c->setSize(200, 150);
    c->doUpdateBounds();
    // Takes the middle of the visible part in pixels of the content component and converts it to
    // canvas coordinates, which can be compared across zoom factors. It reads the viewport anew at
    // each call.
    auto centre = [&] {
        PatcherViewport *vp = c->getViewport();
        double x = 0, y = 0;
        c->componentPositionToCanvas(c->getContentComponent(),
                                     vp->getViewPositionX() + vp->getMaximumVisibleWidth() / 2,
                                     vp->getViewPositionY() + vp->getMaximumVisibleHeight() / 2, x, y);
        return juce::Point<double>(x, y);
    };
    const juce::Point<double> before = centre();
    ASSERT_TRUE(c->ZoomTo(1.5));
    // Scroll positions are whole pixels and the halves are cut to integers, so the centre may be
    // off by a fraction of a canvas unit; 1.0 allows for that.
    EXPECT_NEAR(centre().x, before.x, 1.0);
    EXPECT_NEAR(centre().y, before.y, 1.0);

    atom a;
    atom_setobj(&a, box(p, "obj-2"));
    // From here on there is a selection, and the zoom centres on it instead of on the old centre.
    // For obj-2 that is 100 + 60 / 2 = 130 and 40 + 20 / 2 = 50.
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
    ASSERT_TRUE(c->ZoomTo(2.0));
    EXPECT_NEAR(centre().x, 130, 1.0) << "the centre of obj-2";
    EXPECT_NEAR(centre().y, 50, 1.0);
    object_free(view);
}

TEST_F(GuiPatcherView, TheContentReachesBoxesLeftOfZeroAndDoublesWhenZoomedIn)
{
    // An empty patcher, so that no box adds to the extent and the content is as large as the
    // canvas. It is made without the fixture loader and has to be put in the owned list by hand.
    jpatcher *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    owned.push_back(reinterpret_cast<object *>(p));
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    c->setSize(300, 200);
    // With both scroll bars off, none of the 300 by 200 is taken up by a bar and the span can be
    // compared with exact numbers.
    object_attr_setlong(view, S("enablehscroll"), 0);
    object_attr_setlong(view, S("enablevscroll"), 0);
    c->doUpdateBounds();
    double span[4] = {};
    object_attr_getdouble_array(view, S("viewspan"), 4, span);
    EXPECT_EQ(std::vector<double>(span, span + 4), (std::vector<double>{0, 0, 300, 200}));
    ASSERT_TRUE(c->ZoomTo(2.0));
    // The extent is 300 by 200 in canvas units and is multiplied by the zoom: 300 * 2 = 600 pixels
    // wide and 200 * 2 = 400 high.
    EXPECT_EQ(c->getContentComponent()->getWidth(), 600) << "pixels are compared with canvas values";
    EXPECT_EQ(c->getContentComponent()->getHeight(), 400);
    ASSERT_TRUE(c->ZoomTo(1.0));

    object *b =
        make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [-50, 20, 30, 20]})");
    ASSERT_NE(b, nullptr);
    BoxComponent *bc = c->boxComponentFromBox(b);
    ASSERT_NE(bc, nullptr);
    // Taken relative to the canvas before the extent is worked out again. The content then grows
    // to the left by the part below zero, and the scroll position has to make up for it or the box
    // would jump.
    const juce::Point<int> where = c->getLocalPoint(bc, juce::Point<int>());
    c->doUpdateBounds();
    object_attr_getdouble_array(view, S("viewspan"), 4, span);
    EXPECT_EQ(span[0], -50) << "the content starts at the leftmost box";
    EXPECT_EQ(c->getLocalPoint(bc, juce::Point<int>()), where) << "no component moves on screen";
    object_free(view);
}

TEST_F(GuiPatcherView, NotificationsMakeMoveAndRemoveComponents)
{
    jpatcher *p = fixture("layers.json");
    object_attr_setlong(p, S("locked"), 0);
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);

    // A new box stands behind the others: its component goes directly behind the first
    // box in front of it that is not in the background (obj-5 is, obj-4 not). It leaves
    // nothing selected.
    atom a;
    atom_setobj(&a, box(p, "obj-2"));
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
    object *b = make_box(
        p, R"({"id": "obj-9", "ruvclass": "testbox", "inner": "tracker", "patching_rect": [1, 2, 3, 4]})");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-9", "obj-4", "obj-3", "obj-2"}));
    EXPECT_EQ(c->getBoxSelection().size(), 0);

    // Into the background: to the back of the band in the list; its next box (obj-9) is
    // not in the background, so the component goes to the front of the background layer.
    object_attr_setlong(box(p, "obj-3"), S("background"), 1);
    EXPECT_EQ(layer_ids(c->getBackgroundBoxLayer()), (std::vector<std::string>{"obj-5", "obj-1", "obj-3"}));
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-9", "obj-4", "obj-2"}));
    // A box whose next box (obj-5) is in the background goes behind the first later box
    // that is not (obj-4); obj-2, whose next box obj-1 is the last and in the
    // background, goes to the front.
    c->boxComponentFromBox(b)->toFront(false);
    jpatcher_boxnotify(p, b, S("zorder"));
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-9", "obj-4", "obj-2"}));
    c->boxComponentFromBox(box(p, "obj-2"))->toBack();
    jpatcher_boxnotify(p, box(p, "obj-2"), S("zorder"));
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-9", "obj-4", "obj-2"}));
    // Out of the background: the component leaves the background layer for its place
    // in the list, behind obj-4.
    object_attr_setlong(box(p, "obj-3"), S("background"), 0);
    EXPECT_EQ(layer_ids(c->getBackgroundBoxLayer()), (std::vector<std::string>{"obj-5", "obj-1"}));
    EXPECT_EQ(layer_ids(c->getBoxLayer()), (std::vector<std::string>{"obj-9", "obj-3", "obj-4", "obj-2"}));

    // Moving a box moves its component.
    double r[4] = {200, 200, 60, 20};
    object_attr_setdouble_array(box(p, "obj-2"), S("patching_rect"), 4, r);
    // The component starts 7 before the box in both directions: 200 - 7 = 193.
    EXPECT_EQ(c->boxComponentFromBox(box(p, "obj-2"))->getBounds().getPosition(),
              juce::Point<int>(32768 + 193, 32768 + 193));

    // Freeing a box takes its component and its cords' components away.
    object_free(box(p, "obj-2"));
    // Five boxes from the fixture, plus obj-9, less obj-2. Both cords were attached to obj-2, so
    // none is left.
    EXPECT_EQ(c->getBoxComponents().size(), 5u);
    EXPECT_EQ(c->getLineComponents().size(), 0u);
    // The box made last has its component at the end of the list, and it is still found after
    // another one was taken out.
    EXPECT_EQ(c->boxComponentFromBox(b), c->getBoxComponents().back().get());
    object_free(view);
}

// The malformed messages carry "free" where a symbol is given, because acting on it would change
// the number of components or views. The counts checked after each message would show it.
TEST_F(GuiPatcherView, MalformedNotificationsDoNothing)
{
    jpatcher *p = fixture("layers.json");
    object *view = new_view(p);
    PatcherComponent *c = canvas_of(view);
    ASSERT_NE(c, nullptr);
    object *b = box(p, "obj-2");
    atom av[2];
    struct Case {
        const char *message;
        long argc;
        bool symbol_first, null_object;
    };
    const Case cases[] = {
        {"boxnotify", 1, true, false},      {"boxnotify", 2, false, false}, {"boxnotify", 2, true, true},
        {"linenotify", 1, true, false},     {"linenotify", 2, true, true},  {"patchernotify", 0, true, false},
        {"patchernotify", 2, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.message << " " << k.argc);
        if (k.symbol_first)
            atom_setsym(av, S("free"));
        else
            atom_setlong(av, 7);
        // The second atom is filled in even for messages sent with fewer arguments. A handler that
        // ignored argc would find a real box there and remove its component, and the count would
        // give it away.
        atom_setobj(av + 1, k.null_object ? nullptr : b);
        typedmess(view, S(k.message), k.argc, av);
        EXPECT_EQ(c->getBoxComponents().size(), 5u);
        EXPECT_EQ(jpatcher_getviewcount(p), 1);
    }
    atom_setsym(av, S("free"));
    atom_setobj(av + 1, p);
    typedmess(view, S("patchernotify"), 2, av);
    // The view is gone after this message, so unlike the other tests this one must not free it
    // again.
    EXPECT_EQ(jpatcher_getviewcount(p), 0) << "the patcher's \"free\" frees the view";
}

TEST_F(GuiPatcherView, StayingOnTopIsForwardedToTheHolderAsTheFlagAlone)
{
    jpatcher *p = fixture("layers.json");
    object *view = nullptr;
    TestHolder *holder = held_view(p, view);
    ASSERT_NE(holder, nullptr);
    // Drops whatever the holder heard while the view was being made, so that the exact comparison
    // below covers these two messages alone.
    holder->heard->clear();
    object_method(view, S("topmost"), p, 0L);
    object_method(view, S("topmost"), p, 1L);
    EXPECT_EQ(*holder->heard, (std::vector<std::string>{"topmost off", "topmost on"}));
    object_free(view);
}

TEST_F(GuiPatcherView, ShowingInFrontFocusesTheComponentTheHolderPutsInThePlaceGiven)
{
    object *view = nullptr;
    TestHolder *holder = held_view(fixture("layers.json"), view);
    ASSERT_NE(holder, nullptr);
    // JUCE gives keyboard focus only to a component that is showing and wants it, so this one is
    // put on the desktop, made visible and told to accept focus before the view is shown.
    juce::Component offered;
    offered.setWantsKeyboardFocus(true);
    offered.setBounds(60, 60, 120, 80);
    offered.addToDesktop(0);
    offered.setVisible(true);
    holder->focus = &offered;
    object_method(view, S("vis"));
    // The focus change depends on events from the X server, so the message loop has to run until
    // it arrives. The argument false leaves out focus held by a child.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return offered.hasKeyboardFocus(false); }));
    // The offered component is a local of this test, so the holder lets go of it before the view
    // is torn down.
    holder->focus = nullptr;
    object_free(view);
}

TEST_F(GuiPatcherView, ShowingCountsOnceAndHidingSendsCloseBangUnlessAWindowIsRemade)
{
    jpatcher *p = fixture("layers.json");
    object *view = nullptr;
    TestHolder *holder = held_view(p, view);
    ASSERT_NE(holder, nullptr);
    auto &heard = *holder->heard;

    // The second call finds the view visible already and must change nothing; the same goes for
    // the second "invis" below.
    object_method(view, S("vis"));
    object_method(view, S("vis"));
    EXPECT_EQ(visible_views(p), 1);
    EXPECT_EQ(object_attr_getlong(view, S("visible")), 1);
    // Cleared after showing, so the count below covers what hiding alone sends.
    log().clear();
    object_method(view, S("invis"));
    object_method(view, S("invis"));
    EXPECT_EQ(visible_views(p), 0);
    EXPECT_EQ(std::count(log().begin(), log().end(), std::string("closebang obj-1")), 1)
        << "one close bang for one hide";

    object_method(view, S("makevisible"));
    log().clear();
    heard.clear();
    atom exec;
    atom_setsym(&exec, S("exec"));
    // The view passes "window" on to its holder, and holder_window hides and shows the view from
    // inside that call. The view has to know during the nested "invis" that it is about to come
    // back.
    typedmess(view, S("window"), 1, &exec);
    EXPECT_EQ(heard, (std::vector<std::string>{"window exec", "invis", "vis front"}));
    // rfind with position 0 matches only at the start of the entry, so a close bang from any box
    // would be noticed, not just one from obj-1.
    EXPECT_TRUE(std::none_of(log().begin(), log().end(), [](const std::string &e) {
        return e.rfind("closebang", 0) == 0;
    })) << "a window re-made by exec sends no close bang";
    EXPECT_EQ(object_attr_getlong(view, S("visible")), 1);
    object_free(view);
}

TEST_F(GuiPatcherView, TitlesOfSubpatchersAndTopLevelPatchers)
{
    jpatcher *p = fixture("sub.json");
    ASSERT_NE(p, nullptr);
    // The inner patcher comes from a box of the outer one, so it is not added to the owned list.
    jpatcher *sub = static_cast<jpatcher *>(object_method(box(p, "obj-1"), S("subpatcher"), 0L, nullptr));
    ASSERT_NE(sub, nullptr);
    object *subview = new_view(sub);
    object *topview = new_view(p);
    struct Case {
        object *view;
        const char *title;  // patcher title, "" for none
        long locked;
        const char *expected;
    };
    // Only the top-level view without a title depends on the lock: empty when locked, "sub patch"
    // when unlocked. A title given to the patcher is shown as it is, without brackets, in either
    // state.
    const Case cases[] = {
        {subview, "", 1, "[sub patch]"}, {subview, "mixer", 1, "mixer"}, {topview, "", 1, ""},
        {topview, "", 0, "sub patch"},   {topview, "main", 1, "main"},   {topview, "main", 0, "main"},
    };
    for (const Case &k : cases) {
        // The title is set on the patcher, not on the view, because a title of the view's own
        // would hide the patcher's in the rows that follow.
        jpatcher *owner = reinterpret_cast<jpatcher *>(object_attr_getobj(k.view, S("patcher")));
        object_attr_setsym(owner, S("title"), S(k.title));
        object_attr_setlong(k.view, S("locked"), k.locked);
        EXPECT_STREQ(object_attr_getsym(k.view, S("title"))->name, k.expected) << k.title << " " << k.locked;
    }
    // The last row left "main" on the patcher, so "own" can only come from the view itself.
    object_attr_setsym(topview, S("title"), S("own"));
    EXPECT_STREQ(object_attr_getsym(topview, S("title"))->name, "own") << "a title set on the view wins";
    EXPECT_EQ(object_attr_getlong(topview, S("titleoverride")), 1);
    object_free(subview);
    object_free(topview);
}

TEST_F(GuiPatcherView, AnOwnerAnswersTheViewsRectangle)
{
    jpatcher *p = fixture("layers.json");
    object *owner = new_view(p);  // any object with "getrect": another view answers its own
    atom av[2];
    atom_setobj(av, p);
    atom_setobj(av + 1, owner);
    // The second argument is an object here where new_view passes a class name; the view takes it
    // as its owner.
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, S("owner")), owner);
    // Moved after the second view was made, so the rectangle read below has to be fetched from the
    // owner at the time of asking; one kept from creation would differ.
    canvas_of(owner)->setBounds(5, 6, 70, 80);
    double r[4] = {};
    object_attr_getdouble_array(view, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 6, 70, 80}));
    // The view goes first, while the owner it refers to still exists.
    object_free(view);
    object_free(owner);
}
