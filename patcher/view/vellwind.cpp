// "vellwind": the window object of a patcher view that lives inside a host program's
// device view rather than in a window of its own. Its component is made a child of
// the host's window ("windowhandle", an X window id), covers the visible part of the
// device ("devicerects": the device's rectangle, then the visible part of it) and holds
// the view's canvas shifted so that part shows; the host's zoom reaches the view as
// "scalefactor". To the view it answers the window messages of a patcher window.
#include "patcher/view/vellwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

class VellDeviceComponent;

// The fields after obex sit at offsets given to the class attributes, so setting an attribute
// changes them without passing through code here. devicerects holds x, y, width and height of the
// device, then the same four for its visible part, whose x and y count from the device's own
// corner.
struct t_vellwind {
    object ob;
    void *obex;
    // Made in vw_new and deleted in vw_free.
    VellDeviceComponent *component;
    object *assoc;
    long devicerects_count;
    long devicerects[8];
    float scalefactor;
    object *windowhandle;
};

// Set once the class is registered. vw_new allocates from it, and a non-null value keeps the class
// from being made twice.
ruvclass *g_class = nullptr;

// The windows that now exist: vw_new adds each one when it is complete and vw_free takes it out.
// vw_iterate walks them.
std::vector<t_vellwind *> &instances()
{
    static std::vector<t_vellwind *> list;
    return list;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
int round_half_up(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// The smallest whole rectangle holding the given one.
juce::Rectangle<int> enclosing(double x, double y, double w, double h)
{
    return juce::Rectangle<double>(x, y, w, h).getSmallestIntegerContainer();
}

// Holds the view's canvas as a child while shown. The canvas is borrowed: it is fetched from the
// view and taken out again, but not deleted here.
class VellDeviceComponent : public juce::Component {
public:
    VellDeviceComponent(t_vellwind *owner, object *view) : owner_(owner), view_(view)
    {
        setBroughtToFrontOnMouseClick(true);
        setOpaque(true);
        setWantsKeyboardFocus(true);
    }
    ~VellDeviceComponent() override { makeInvisible(); }

    juce::Component *canvas() const { return canvas_; }

    void updateDeviceRects()
    {
        if (!view_) return;
        // The zoom goes out before the check on the rectangles, so a change of scalefactor reaches
        // the view even when devicerects has not been filled.
        object_attr_setfloat(view_, S("zoomfactor"), owner_->scalefactor);
        if (owner_->devicerects_count != 8) return;
        const long *p = owner_->devicerects;
        // With devicerects 100 50 400 300 20 10 200 150, this component lies at (120, 60) and is
        // 200 by 150. The canvas gets (-20, -10) and 400 by 300, so its corner falls at (100, 50),
        // the device's own corner, and this component clips the rest.
        setBounds(enclosing(double(p[0] + p[4]), double(p[1] + p[5]), double(p[6]), double(p[7])));
        if (canvas_) canvas_->setBounds(enclosing(double(-p[4]), double(-p[5]), double(p[2]), double(p[3])));
    }

    // The view writes its component through the pointer passed; the result is null when there is
    // no view or nothing was written.
    juce::Component *viewComponent() const
    {
        juce::Component *c = nullptr;
        if (view_) object_method(view_, S("getcomponent"), &c);
        return c;
    }

    void makeVisible(unsigned long host)
    {
        if (!view_) return;
        juce::Component *c = viewComponent();
        // A second call while shown starts over: the canvas is taken out and fetched again before
        // it is added below.
        if (c && isVisible()) {
            makeInvisible();
            c = viewComponent();
        }
        if (c) {
            // Filling this component is the fallback that stands when devicerects does not hold
            // eight values.
            c->setBounds(0, 0, getWidth(), getHeight());
            c->setVisible(false);
            addChildComponent(c);
            // Must be set before updateDeviceRects, which places the canvas through this pointer.
            // The canvas stays hidden until it has its final place.
            canvas_ = c;
            updateDeviceRects();
            c->setVisible(true);
        }
        if (desktop_hooks().add_as_child_window && host) desktop_hooks().add_as_child_window(this, host);
        object_method(view_, S("seteventcontextparam"), owner_);
    }

    // Can be called repeatedly: with no peer and no canvas held, only the visibility is set again.
    // Showing, hiding and destruction all come through here.
    void makeInvisible()
    {
        setVisible(false);
        if (isOnDesktop()) removeFromDesktop();
        if (canvas_) {
            removeChildComponent(canvas_);
            canvas_ = nullptr;
        }
    }

    void UnselectDevice()
    {
        // Acts only if the focus is on this component or a child of it, so focus held elsewhere is
        // left alone.
        if (hasKeyboardFocus(true) && desktop_hooks().make_parent_key_window)
            desktop_hooks().make_parent_key_window(this);
    }

    juce::Colour getOwnerBackgroundColor() const
    {
        jrgba c{1, 1, 1, 1};
        if (!view_ || object_attr_getjrgba(view_, S("bgcolor"), &c) != RUV_ERR_NONE) c = {1, 1, 1, 1};
        // The component is declared opaque, so its fill must cover everything beneath; a view's
        // translucent background is painted solid.
        c.alpha = 1;
        return juce_color_from_jrgba(&c);
    }

    void paint(juce::Graphics &g) override { g.fillAll(getOwnerBackgroundColor()); }
    // Keys the focused child leaves unused end here instead of passing further up the component
    // chain.
    bool keyPressed(const juce::KeyPress &) override { return true; }
    bool keyStateChanged(bool) override { return true; }
    void focusOfChildComponentChanged(FocusChangeType) override
    {
        // -1 tells the view it is active and 0 that it is not. Focus on a child counts, so moving
        // between two children sends -1 again.
        if (view_)
            object_method(view_, S("activate"), reinterpret_cast<void *>(hasKeyboardFocus(true) ? -1L : 0L));
    }

private:
    t_vellwind *owner_;
    object *view_;
    juce::Component *canvas_ = nullptr;
};

// ---- messages ----------------------------------------------------------------------------

void vw_scrollto(t_vellwind *x, void *a, void *b)
{
    if (x->assoc) object_method(x->assoc, S("scrollto"), a, b);
}

using IterateFn = long (*)(object *, void *, object *, void *);

// Calls fn for the view of every window in the list, not just the receiver's, until one call
// returns non-zero. The pair of fn and data lives on this stack frame, so fn must not keep its
// address.
void vw_iterate(t_vellwind *, IterateFn fn, void *data)
{
    if (!fn) return;
    void *pair[2] = {reinterpret_cast<void *>(fn), data};
    // A copy, so that a window added by fn neither disturbs the loop nor is visited by it.
    const std::vector<t_vellwind *> list = instances();
    for (t_vellwind *w : list)
        if (w->assoc && fn(w->assoc, data, &w->ob, pair)) return;
}

void vw_notify(t_vellwind *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The window is attached to itself in vw_new, which is how its own attribute changes arrive
    // here; notices from other senders are dropped.
    if (sender != x || msg != S("attr_modified") || !data || !x->component) return;
    symbol *name = static_cast<symbol *>(object_method(data, S("getname")));
    // windowhandle is absent here: a new value is read at the next vis.
    if (name == S("devicerects") || name == S("scalefactor")) x->component->updateDeviceRects();
}

void vw_close(t_vellwind *x)
{
    if (x->assoc) object_method(x->assoc, S("close"));
}

void vw_vis(t_vellwind *x)
{
    if (x->component)
        x->component->makeVisible(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x->windowhandle)));
}

void vw_invis(t_vellwind *x)
{
    if (x->component) x->component->makeInvisible();
}

// Returns -1 when the rectangle was written and 0 when there is nothing to read or nowhere to
// write.
long vw_getrect(t_vellwind *x, rect *r)
{
    if (!x->component || !r) return 0;
    const juce::Rectangle<int> b = x->component->getBounds();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return -1;
}

long vw_setrect(t_vellwind *x, rect *r)
{
    if (!x->component || !r) return 0;
    // Each value is rounded by itself: x 10.5 with width 20.5 gives 11 and 21, so the right edge
    // lands at 32 rather than 31.
    x->component->setBounds(round_half_up(r->x), round_half_up(r->y), round_half_up(r->width),
                            round_half_up(r->height));
    return -1;
}

object *vw_getassoc(t_vellwind *x)
{
    return x->assoc;
}

void *vw_getsyswind(t_vellwind *x)
{
    juce::ComponentPeer *peer = x->component ? x->component->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void vw_repaint(t_vellwind *x)
{
    if (x->component) x->component->repaint();
}

// The result counts from the corner of this component, which shows the visible part, and not from
// the shifted canvas's corner. The outputs stay untouched if any pointer is missing.
void vw_screentocanvas(t_vellwind *x, long sx, long sy, double *cx, double *cy)
{
    if (!x->component || !cx || !cy) return;
    const juce::Point<int> p = x->component->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy)));
    *cx = p.x;
    *cy = p.y;
}

void vw_canvastoscreen(t_vellwind *x, long *sx, long *sy, double cx, double cy)
{
    if (!x->component || !sx || !sy) return;
    const juce::Point<int> p =
        x->component->localPointToGlobal(juce::Point<int>(round_half_up(cx), round_half_up(cy)));
    *sx = p.x;
    *sy = p.y;
}

t_vellwind *vw_getwind(t_vellwind *x)
{
    return x;
}

void vw_getcomponentpeer(t_vellwind *x, juce::ComponentPeer **out)
{
    if (out) *out = x->component ? x->component->getPeer() : nullptr;
}

void vw_unselectdevice(t_vellwind *x)
{
    if (x->component) x->component->UnselectDevice();
}

// The first argument must be the view, as a non-null object; otherwise no window is made.
void *vw_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj || !atom_getobj(argv)) return nullptr;
    auto *x = static_cast<t_vellwind *>(object_alloc(g_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->assoc = static_cast<object *>(atom_getobj(argv));
    object_attach_byptr(x, x->assoc);
    object_attach_byptr(x, x);
    x->component = new VellDeviceComponent(x, x->assoc);
    rect r{};
    object_attr_get_rect(x->assoc, S("windowrect"), &r);
    if (r.x != 0 || r.y != 0)
        x->component->setBounds(round_half_up(r.x), round_half_up(r.y), round_half_up(r.width),
                                round_half_up(r.height));
    else
        x->component->setSize(round_half_up(r.width), round_half_up(r.height));
    // Added last, so vw_iterate meets only windows that already have their view and component.
    instances().push_back(x);
    return x;
}

// Leaves the list first, so vw_iterate cannot reach a window being taken apart, and detaches from
// itself before the component goes, since vw_notify uses it.
void vw_free(t_vellwind *x)
{
    auto &list = instances();
    list.erase(std::remove(list.begin(), list.end(), x), list.end());
    if (x->assoc) object_detach_byptr(x, x->assoc);
    object_detach_byptr(x, x);
    delete x->component;
    x->component = nullptr;
}

void make_class()
{
    ruvclass *c = class_new("vellwind", as_method(vw_new), as_method(vw_free), sizeof(t_vellwind), nullptr,
                            atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(t_vellwind, obex));
    gensym("scalefactor");
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"scrollto", as_method(vw_scrollto)},
        {"iterate", as_method(vw_iterate)},
        {"notify", as_method(vw_notify)},
        {"vis", as_method(vw_vis)},
        {"invis", as_method(vw_invis)},
        {"getrect", as_method(vw_getrect)},
        {"setrect", as_method(vw_setrect)},
        {"getassoc", as_method(vw_getassoc)},
        {"getsyswind", as_method(vw_getsyswind)},
        {"repaint", as_method(vw_repaint)},
        {"screentocanvas", as_method(vw_screentocanvas)},
        {"canvastoscreen", as_method(vw_canvastoscreen)},
        {"getwind", as_method(vw_getwind)},
        {"getcomponentpeer", as_method(vw_getcomponentpeer)},
        {"unselectdevice", as_method(vw_unselectdevice)},
    };
    // These take raw C arguments, such as output pointers, so a caller must match the function's
    // signature exactly.
    for (const auto &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
    class_addmethod(c, as_method(vw_close), "close", 0);
    // Read-only from outside: the view is fixed by vw_new, and vw_free detaches from that same
    // pointer.
    class_addattr(c, attr_offset_new("assoc", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_vellwind, assoc)));
    // The count is stored beside the values, which lets updateDeviceRects tell a full set of eight
    // from a partial one.
    class_addattr(
        c, attr_offset_array_new("devicerects", S("long"), 8, 0, nullptr, nullptr,
                                 offsetof(t_vellwind, devicerects_count), offsetof(t_vellwind, devicerects)));
    class_addattr(c, attr_offset_new("scalefactor", S("float32"), 0, nullptr, nullptr,
                                     offsetof(t_vellwind, scalefactor)));
    class_addattr(c, attr_offset_new("windowhandle", S("object"), 0, nullptr, nullptr,
                                     offsetof(t_vellwind, windowhandle)));
    class_register(S("nobox"), c);
    g_class = c;
}

}  // namespace

void vellwind_initclass(void)
{
    // Made at the first look-up of its name, or by a direct call: once either way.
    DeferredMaker making(vellwind_initclass);
    if (!making.first() || g_class) return;
    make_class();
}
