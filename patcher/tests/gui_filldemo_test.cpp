// The fill editor box in a patcher view under the launcher's private X server: its
// angle and points, dragging the end points and the proportion handle in edit mode
// (written back into its fill and told to its clients), a point dragged out of the
// box shown where the line leaves it, and nothing changing outside edit mode. The
// picture goes to pictures/filldemo.png in the build tree.
#include <cmath>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace patcher_test;

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The box's content starts this far inside its component.
constexpr int kInset = 7;

// A client that writes down what the box tells it.
struct t_listener {
    object ob;
    std::vector<std::string> *heard;
};

ruvclass *g_listener_class = nullptr;

ruv_err listener_notify(t_listener *x, symbol *, symbol *msg, void *, void *)
{
    if (msg != S("attr_modified")) x->heard->push_back(msg->name);
    return RUV_ERR_NONE;
}

object *listener_new(std::vector<std::string> *heard)
{
    if (!g_listener_class) {
        g_listener_class = class_new("filldemotestlistener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(g_listener_class, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), g_listener_class);
    }
    auto *x = static_cast<t_listener *>(object_alloc(g_listener_class));
    x->heard = heard;
    return &x->ob;
}

class GuiFillDemo : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest";
        PatcherTest::SetUp();
        patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        box = make_box(patcher, R"({"box": {"ruvclass": "filldemo", "patching_rect": [20.0, 20.0, 200.0, 100.0],
            "bgcolor": [0.2, 0.3, 0.8, 1.0]}})");
        ASSERT_NE(box, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        listener = listener_new(&heard);
        object_attach_byptr_register(listener, box, S("box"));
    }
    void TearDown() override
    {
        if (listener) {
            object_detach_byptr(listener, box);
            object_free(listener);
        }
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }
    std::vector<double> points()
    {
        double p[4] = {};
        object_attr_getdouble_array(box, S("points"), 4, p);
        return {p[0], p[1], p[2], p[3]};
    }
    void set_points(std::vector<double> p)
    {
        atom a[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(a + i, p[static_cast<size_t>(i)]);
        object_attr_setvalueof(box, S("points"), 4, a);
    }
    juce::Image picture(const std::string &name)
    {
        BoxComponent *c = canvas->boxComponentFromBox(box);
        EXPECT_NE(c, nullptr);
        if (!c) return {};
        return ruvtest::write_component_picture(*c, name);
    }
    void drag(pt from, pt to)
    {
        filldemo_mousedown(box, view, from, 0);
        filldemo_mousedrag(box, view, {(from.x + to.x) / 2, (from.y + to.y) / 2}, 0);
        filldemo_mouseup(box, view, to, 0);
    }

    jpatcher *patcher = nullptr;
    object *box = nullptr;
    object *view = nullptr;
    object *listener = nullptr;
    PatcherComponent *canvas = nullptr;
    std::vector<std::string> heard;
};

TEST_F(GuiFillDemo, AngleAndPointsFollowEachOther)
{
    atom zero;
    atom_setfloat(&zero, 0);
    object_attr_setvalueof(box, S("angle"), 1, &zero);
    const std::vector<double> p = points();
    EXPECT_NEAR(p[0], 0.05, 1e-9);
    EXPECT_NEAR(p[1], 0.5, 1e-9);
    EXPECT_NEAR(p[2], 0.95, 1e-9);
    EXPECT_NEAR(p[3], 0.5, 1e-9);
    set_points({0, 0, 1, 1});
    EXPECT_DOUBLE_EQ(object_attr_getfloat(box, S("angle")), 315.0);
    // The points are written into the fill, which is now the box's own.
    EXPECT_EQ(object_attr_getinherited(box, S("bgcolor")), 0);
    t_fillspec fs{};
    ASSERT_EQ(object_attr_getfillspec(box, S("bgcolor"), &fs), 0);
    EXPECT_DOUBLE_EQ(fs.pt2.x, 1.0);
    // Three numbers are not points.
    atom three[3];
    for (atom &a : three) atom_setfloat(&a, 0.3);
    object_attr_setvalueof(box, S("points"), 3, three);
    EXPECT_DOUBLE_EQ(points()[2], 1.0);
}

TEST_F(GuiFillDemo, WithoutAFillOfItsOwnItShowsTheGradientItsStyleGives)
{
    object *plain = make_box(patcher, R"({"box": {"ruvclass": "filldemo", "editmode": 1}})");
    ASSERT_NE(plain, nullptr);
    t_fillspec fs{};
    ASSERT_EQ(object_attr_getfillspec(plain, S("bgcolor"), &fs), 0);
    EXPECT_EQ(fs.gradient, 1) << "the global style's gradient, not its solid colour";
    EXPECT_DOUBLE_EQ(fs.proportion, 0.39);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(plain, S("proportion")), 0.39) << "read into the box's record";
    EXPECT_EQ(object_attr_getinherited(plain, S("bgcolor")), 1);
}

TEST_F(GuiFillDemo, OutsideEditModeOnlyTheFillIsPaintedAndTheMouseChangesNothing)
{
    set_points({0.1, 0.5, 0.9, 0.5});
    heard.clear();
    drag({20, 50}, {150, 80});
    EXPECT_EQ(points(), (std::vector<double>{0.1, 0.5, 0.9, 0.5}));
    EXPECT_TRUE(heard.empty());
    const juce::Image im = picture("filldemo_plain.png");
    // Where the handles would be, the fill colour shows.
    for (int x : {20 - 4, 20, 180})
        EXPECT_EQ(im.getPixelAt(kInset + x, kInset + 50), im.getPixelAt(kInset + 100, kInset + 20)) << x;
    EXPECT_NEAR(im.getPixelAt(kInset + 100, kInset + 20).getFloatBlue(), 0.8, 0.01);
}

TEST_F(GuiFillDemo, DraggingTheEndPointOutOfTheBoxKeepsItsHandleOnTheEdge)
{
    object_attr_setlong(box, S("editmode"), 1);
    set_points({0.1, 0.5, 0.9, 0.5});
    heard.clear();
    drag({180, 50}, {260, 50});
    const std::vector<double> p = points();
    EXPECT_NEAR(p[2], 1.3, 1e-9);
    EXPECT_NEAR(p[3], 0.5, 1e-9);
    EXPECT_EQ(heard, (std::vector<std::string>{"drag_start", "fill_dictionary_changed", "fill_dictionary_changed",
                                               "drag_end"}));
    const juce::Image im = picture("filldemo.png");
    // The end handle sits on the right edge, outlined in light grey; the start handle
    // inside, in dark grey.
    const juce::Colour edge = im.getPixelAt(kInset + 200 - 4, kInset + 50);
    const juce::Colour start = im.getPixelAt(kInset + 20 - 4, kInset + 50);
    EXPECT_GT(edge.getBrightness(), 0.75f) << edge.toDisplayString(true);
    EXPECT_LT(start.getBrightness(), 0.45f) << start.toDisplayString(true);
    EXPECT_GT(im.getPixelAt(kInset + 200 - 1, kInset + 50).getBrightness(), 0.9f) << "white inside the circle";
}

TEST_F(GuiFillDemo, TheProportionHandleStopsShortOfTheEnds)
{
    object_attr_setlong(box, S("editmode"), 1);
    atom half;
    atom_setfloat(&half, 0.5);
    object_attr_setvalueof(box, S("proportion"), 1, &half);
    set_points({0.1, 0.5, 0.9, 0.5});
    picture("filldemo_line.png");  // paints once: the handle's place follows the line painted
    // The handle sits at 0.5 of the 160-pixel line: at x 100.
    drag({100, 50}, {300, 50});
    EXPECT_DOUBLE_EQ(object_attr_getfloat(box, S("proportion")), 0.99);
    EXPECT_EQ(points(), (std::vector<double>{0.1, 0.5, 0.9, 0.5})) << "only the proportion moved";
}

TEST_F(GuiFillDemo, OnAShortLineTheProportionHandleIsInTheMiddleAndPicked)
{
    object_attr_setlong(box, S("editmode"), 1);
    atom q;
    atom_setfloat(&q, 0.9);
    object_attr_setvalueof(box, S("proportion"), 1, &q);
    set_points({0.5, 0.5, 0.55, 0.5});  // 10 pixels long
    picture("filldemo_short.png");
    // Handles at 100 and 110 cover all but the middle: the proportion handle sits at
    // 105 and answers a click there.
    drag({105, 53}, {107, 53});
    EXPECT_NEAR(object_attr_getfloat(box, S("proportion")), 0.7, 1e-9);
    EXPECT_EQ(points(), (std::vector<double>{0.5, 0.5, 0.55, 0.5}));
}

}  // namespace
