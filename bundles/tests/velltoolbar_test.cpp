// The device toolbar box in a stand-in view whose zoom and visible area the test
// sets: where it places itself, when it hides, and how a device document's owner
// decides that.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;

// A view with a zoom factor and a visible canvas area, which it announces to its
// clients as a patcher view does.
struct Viewish {
    // Has to stay the first member, so that a pointer to the view is also a pointer to its object
    // header.
    object ob;
    double zoomfactor;
    double visible[4];
};

ruvclass *viewish_class()
{
    // Built on first use and kept for the whole run, so the class is registered once however many
    // tests ask for it.
    static ruvclass *c = [] {
        ruvclass *k = class_new("velltest_viewish", nullptr, nullptr, sizeof(Viewish), nullptr, 0, 0);
        class_addattr(k, attr_offset_new("zoomfactor", S("float64"), 0, nullptr, nullptr,
                                         offsetof(Viewish, zoomfactor)));
        class_addattr(k, attr_offset_array_new("visiblecanvasrect", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Viewish, visible)));
        // Hands the four stored numbers out as x, y, width and height; a null rect is ignored.
        class_addmethod(k, vell_method(+[](Viewish *v, rect *r) {
                            if (r) *r = {v->visible[0], v->visible[1], v->visible[2], v->visible[3]};
                        }),
                        "getvisiblecanvasrect", atomtype_cant, 0);
        // What a patcher tells its views about its boxes is of no interest here.
        class_addmethod(k, vell_method(+[](Viewish *, symbol *, long, atom *) {}), "boxnotify", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class VellToolbar : public VellBoxes {
protected:
    void SetUp() override
    {
        VellBoxes::SetUp();
        view_ish = static_cast<Viewish *>(object_alloc(viewish_class()));
        ASSERT_NE(view_ish, nullptr);
        // Set before linking, so nobody can read the view at a zoom that was never given.
        view_ish->zoomfactor = 1;
        jpatcher_linkview(patcher_, &view_ish->ob);
    }
    void TearDown() override
    {
        if (patcher_) jpatcher_unlinkview(patcher_, &view_ish->ob);
        VellBoxes::TearDown();
        // The view goes last: it is unlinked while the patcher exists and stays alive through the
        // base TearDown.
        if (view_ish) object_free(view_ish);
        view_ish = nullptr;
    }
    // Shows the view to the box and runs the deferred placing.
    void show(object *box)
    {
        object_method(box, S("patcherview_vis"), view_ish);
        sched_dequeue();
    }
    void zoom(double z)
    {
        // Goes through the attribute, so the change is announced. Writing the field directly
        // changes the number but tells nobody.
        object_attr_setfloat(view_ish, S("zoomfactor"), z);
    }
    void scroll(double x, double y, double w, double h)
    {
        atom av[4];
        const double v[4] = {x, y, w, h};
        for (int i = 0; i < 4; ++i) atom_setfloat(av + i, v[i]);
        // The tests read the box straight after this without running the queue, so they expect the
        // box to react within the call; only the first placing, in show, is deferred.
        object_attr_setvalueof(view_ish, S("visiblecanvasrect"), 4, av);
    }
    static rect where(object *box, const char *which = "patching_rect")
    {
        rect r{};
        object_attr_get_rect(box, S(which), &r);
        return r;
    }
    Viewish *view_ish = nullptr;
};

void expect_rect(const rect &r, double x, double y, double w, double h, const char *label)
{
    EXPECT_DOUBLE_EQ(r.x, x) << label;
    EXPECT_DOUBLE_EQ(r.y, y) << label;
    EXPECT_DOUBLE_EQ(r.width, w) << label;
    EXPECT_DOUBLE_EQ(r.height, h) << label;
}

// The bar keeps its size on screen, so its canvas size is divided by the zoom. At zoom 1 it is 265
// by 50 and its top is 300 - 50 = 250. At zoom 2 it is 132.5 by 25, top 300 - 25 = 275. Scrolled
// to 30, 40 with a height of 150, the top is 40 + 150 - 25 = 165, and back at zoom 1 it is 140.
// The 74 given at creation is not kept.
TEST_F(VellToolbar, StaysAtTheBottomLeftThroughZoomAndScrolling)
{
    scroll(0, 0, 400, 300);
    object *box = make("vell.toolbar", "0 0 74 50");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("presentation")), 1);
    show(box);
    expect_rect(where(box), 0, 250, 265, 50, "shown");
    zoom(2);
    expect_rect(where(box), 0, 275, 132.5, 25, "zoomed");
    expect_rect(where(box, "presentation_rect"), 0, 275, 132.5, 25, "zoomed, presentation");
    scroll(30, 40, 200, 150);
    expect_rect(where(box), 30, 165, 132.5, 25, "scrolled");
    zoom(1);
    expect_rect(where(box), 30, 140, 265, 50, "back at 1");
}

TEST_F(VellToolbar, AViewZoomedBeforeItIsShownSizesItAtOnce)
{
    scroll(0, 0, 400, 300);
    // Written to the field on purpose: no announcement goes out, so the box must read the zoom
    // itself when it is shown.
    view_ish->zoomfactor = 2;
    object *box = make("vell.toolbar", "0 0 74 50");
    ASSERT_NE(box, nullptr);
    show(box);
    expect_rect(where(box), 0, 275, 132.5, 25, "zoomed first");
}

// Each height is set twice because the first call still judges the old place. Going from 300 to
// 200, the box is judged at 250 and stays, then moves to 150; the second call sees 150 and hides
// it. Going to 500, it is judged at 150 and stays hidden, then at 450 and returns. So a hidden box
// must keep being placed, and setting an equal area must still be announced.
TEST_F(VellToolbar, HidesInAShortView)
{
    scroll(0, 0, 400, 300);
    object *box = make("vell.toolbar", "0 0 74 50");
    ASSERT_NE(box, nullptr);
    show(box);
    // The rule reads where the box was before it moves.
    scroll(0, 0, 400, 200);
    EXPECT_EQ(jbox_get_hidden(box), 0);
    scroll(0, 0, 400, 200);
    EXPECT_EQ(jbox_get_hidden(box), 1);
    scroll(0, 0, 400, 500);
    EXPECT_EQ(jbox_get_hidden(box), 1);
    scroll(0, 0, 400, 500);
    EXPECT_EQ(jbox_get_hidden(box), 0);
}

// With "vellowner" the height rule applies; with the other two the box is hidden from creation and
// no height brings it back.
TEST_F(VellToolbar, ADevicesOwnerDecidesWhetherItShows)
{
    struct Case {
        const char *device;
        long hidden_at_start;
        long follows_height;
    } cases[] = {{"vellowner", 0, 1}, {"ruvtilde_plugdevice", 1, 0}, {"qzv_device", 1, 0}};
    for (const Case &c : cases) {
        Device *device = device_new(c.device);
        // Comes before make, since the hidden state is checked as soon as the box exists.
        set_device(reinterpret_cast<object *>(patcher_), device);
        scroll(0, 0, 400, 100);
        object *box = make("vell.toolbar", "0 0 74 50");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(jbox_get_hidden(box), c.hidden_at_start) << c.device;
        show(box);
        // One call is enough here: show has already placed the box at 100 - 50 = 50, so this one
        // judges it there.
        scroll(0, 0, 400, 100);
        EXPECT_EQ(jbox_get_hidden(box), c.follows_height ? 1 : c.hidden_at_start) << c.device;
        scroll(0, 0, 400, 600);
        scroll(0, 0, 400, 600);
        EXPECT_EQ(jbox_get_hidden(box), c.follows_height ? 0 : c.hidden_at_start) << c.device;
        // The box goes first, then the patcher lets go of the device, and only then is the device
        // freed, so nothing is left pointing at it when the next case begins.
        jpatcher_deleteobj(patcher_, box);
        set_device(reinterpret_cast<object *>(patcher_), nullptr);
        object_free(device);
    }
}

}  // namespace
