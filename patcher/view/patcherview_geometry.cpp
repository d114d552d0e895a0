// Where a patcher view is: its rectangle on screen, its native window's
// rectangle, the canvas area its content spans and the part of it that is visible,
// and the rectangle kept in the patcher when the view hides; showing a canvas area,
// scrolling, conversions between screen and canvas points, and the zoom steps.
#include <algorithm>
#include <cmath>

#include "patcher/view/components/patcher_tabbed_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Reads and sets where a view lies by asking a chain of parties: the view's owner may answer
// first, then the toolkit's frame, canvas or native window, and the patcher's default rectangle
// stands in when there is no component to ask. Rectangles travel as four doubles in the order x,
// y, width, height, and are turned into a rect where a message or a component needs one.
// Conversions to canvas units go through the canvas, two opposite corners at a time. The static
// view_ and toolbar_ functions are thin message handlers over this, and the registration function
// at the end binds them to their names.
symbol *S(const char *text)
{
    return gensym(text);
}

void put(double r[4], const juce::Rectangle<int> &b)
{
    r[0] = b.getX();
    r[1] = b.getY();
    r[2] = b.getWidth();
    r[3] = b.getHeight();
}

// The fixed values go in first, so r is filled before the patcher's "defrect" is read over them.
void default_rect(patcherview *x, double r[4])
{
    r[0] = r[1] = 0;
    r[2] = 640;
    r[3] = 480;
    object_attr_getdouble_array(x->patcher, S("defrect"), 4, r);
}

// An owner that answers the question (non-zero) decides.
bool owner_answers(patcherview *x, const char *message, double r[4])
{
    if (!x->owner || object_isnogood(x->owner) || !zgetfn(x->owner, S(message))) return false;
    // The answer goes into a local rect and is copied only after a non-zero result, so an owner
    // that declines leaves r as it was.
    rect out{0, 0, 0, 0};
    if (!object_method(x->owner, S(message), &out)) return false;
    r[0] = out.x, r[1] = out.y, r[2] = out.width, r[3] = out.height;
    return true;
}

}  // namespace

void patcherview_get_viewrect(patcherview *x, double r[4])
{
    if (owner_answers(x, "getrect", r)) return;
    if (!x->canvas) {
        default_rect(x, r);
        return;
    }
    // With tabs the window's content is the tabbed component, tab bar included.
    PatcherTabbedComponent *tabs = x->frame ? x->frame->getTabbedComponent() : nullptr;
    // These are whole screen pixels, and the native window's border is not part of them.
    put(r, tabs ? tabs->getScreenBounds() : x->canvas->getScreenBounds());
}

void patcherview_get_windowrect_imp(patcherview *x, double r[4])
{
    if (owner_answers(x, "getwindowrect", r)) return;
    // The frame is preferred and the canvas stands in for a view without one. The cast gives both
    // branches of the conditional a common pointer type.
    juce::Component *c = x->frame ? static_cast<juce::Component *>(x->frame) : x->canvas;
    if (!c) {
        default_rect(x, r);
        return;
    }
    // The native window hangs on the topmost component, so its peer gives the window's rectangle.
    // Before a peer exists, the component's own screen bounds are the answer.
    juce::Component *top = c->getTopLevelComponent();
    if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr) {
        put(r, peer->getBounds());
        return;
    }
    put(r, c->getScreenBounds());
}

void patcherview_get_saverect(patcherview *x, double r[4])
{
    object *w = nullptr;
    if (zgetfn(x, S("getwind"))) object_method(x, S("getwind"), &w);
    // The view may name itself as its window, and then the fullscreen question is skipped. For a
    // fullscreen window the default rectangle is kept, so the patcher does not reopen at the size
    // of the screen.
    if (w && w != reinterpret_cast<object *>(x) && !object_isnogood(w) &&
        object_attr_get(w, S("fullscreen")) && object_attr_getlong(w, S("fullscreen"))) {
        default_rect(x, r);
        return;
    }
    patcherview_get_viewrect(x, r);
    // Bars that take room from the canvas are kept in the saved rectangle.
    if (x->frame) {
        rect saved{r[0], r[1], r[2], r[3]};
        x->frame->adjustPatcherRectForSave(&saved);
        r[0] = saved.x, r[1] = saved.y, r[2] = saved.width, r[3] = saved.height;
    }
}

void patcherview_get_viewspan_imp(patcherview *x, double r[4])
{
    PatcherComponent *canvas = x->canvas;
    juce::Component *viewed = canvas ? canvas->getViewport()->getViewedComponent() : nullptr;
    // Without a viewed component r keeps what the caller put there, so callers fill it beforehand.
    if (!viewed) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners are converted and the size is their difference. Corners that come out as (-100,
    // -50) and (540, 430) give x -100, y -50, width 640, height 480.
    canvas->componentPositionToCanvas(viewed, 0, 0, x0, y0);
    canvas->componentPositionToCanvas(viewed, viewed->getWidth(), viewed->getHeight(), x1, y1);
    r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
}

// Clips the content component by each of its ancestors in turn up to the window, then carries the
// remainder back into the content's coordinates and on to canvas units. Without a canvas r is left
// alone.
void patcherview_get_visiblecanvasrect_imp(patcherview *x, double r[4])
{
    PatcherComponent *canvas = x->canvas;
    if (!canvas) return;
    juce::Component *content = canvas->getContentComponent();
    juce::Rectangle<int> area = content->getBounds();
    juce::Component *current = content->getParentComponent();
    // On entering each round, area is in current's coordinates. It is moved into next's
    // coordinates before the clip, because current's bounds are given there too; the topmost
    // component has no parent and clips with its local bounds.
    while (current) {
        juce::Component *next = current->getParentComponent();
        if (!next) {
            area = area.getIntersection(current->getLocalBounds());
            break;
        }
        // Content at (-300, 0) sized 2000 by 1500, in a parent at (10, 20) sized 800 by 600,
        // becomes (-290, 20, 2000, 1500) and is clipped to (10, 20, 800, 600). In the content's
        // own coordinates that is (300, 0, 800, 600).
        area = next->getLocalArea(current, area).getIntersection(current->getBounds());
        current = next;
    }
    // The loop leaves current at the topmost component, or null when the content has no parent;
    // then area is still the content's bounds, and moving it to the origin makes it local.
    const juce::Rectangle<int> local =
        current ? content->getLocalArea(current, area) : area.withPosition(0, 0);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->componentPositionToCanvas(content, local.getX(), local.getY(), x0, y0);
    canvas->componentPositionToCanvas(content, local.getRight(), local.getBottom(), x1, y1);
    r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
}

// An owner that takes the request ends it here, and the holder hears nothing. Otherwise the
// holder's two notices, each sent only if it has the method, enclose the change.
void patcherview_set_windowrect_imp(patcherview *x, const double r[4])
{
    rect in{r[0], r[1], r[2], r[3]};
    if (x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, S("setwindowrect")) &&
        object_method(x->owner, S("setwindowrect"), &in))
        return;
    if (x->holder && zgetfn(x->holder, S("willsetwindowrect")))
        object_method(x->holder, S("willsetwindowrect"));
    juce::Component *c = x->frame ? static_cast<juce::Component *>(x->frame) : x->canvas;
    juce::Component *top = c ? c->getTopLevelComponent() : nullptr;
    if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr) {
        // The native window takes whole pixels, so each value is rounded to the nearest, halves
        // away from zero: 99.5 becomes 100. The false says that the window is not going
        // fullscreen.
        peer->setBounds({static_cast<int>(std::lround(r[0])), static_cast<int>(std::lround(r[1])),
                         static_cast<int>(std::lround(r[2])), static_cast<int>(std::lround(r[3]))},
                        false);
    } else if (x->holder && zgetfn(x->holder, S("setrect"))) {
        // With no native window yet, the holder gets the rectangle, unrounded.
        object_method(x->holder, S("setrect"), &in);
    }
    if (x->holder && zgetfn(x->holder, S("didsetwindowrect")))
        object_method(x->holder, S("didsetwindowrect"));
}

bool patcherview_set_visiblecanvasrect_imp(patcherview *x, const double r[4])
{
    // The zoom divides by the area's size.
    if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]) || !std::isfinite(r[3]) ||
        !(r[2] > 0) || !(r[3] > 0)) {
        object_error(reinterpret_cast<object *>(x),
                     "visiblecanvasrect: needs a finite area of positive size");
        return false;
    }
    PatcherComponent *canvas = x->canvas;
    if (!canvas) return false;
    PatcherViewport *viewport = canvas->getViewport();
    double width = viewport->getWidth(), height = viewport->getHeight();
    const double thickness = viewport->getScrollBarThickness();
    double span[4] = {0, 0, 0, 0};
    patcherview_get_viewspan_imp(x, span);
    // The fit before scroll bars take room is kept for the choice of zoom below.
    const double fit0 = std::min(height / r[3], width / r[2]);
    // A horizontal bar costs height when content reaches past the requested area to the left or
    // right; the vertical bar costs width in the same way.
    if (viewport->isHorizontalScrollBarShown() && (r[0] > span[0] || span[0] + span[2] > r[0] + r[2]))
        height -= thickness;
    if (viewport->isVerticalScrollBarShown() && (r[1] > span[1] || span[1] + span[3] > r[1] + r[3]))
        width -= thickness;
    // For a 400 by 300 area in an 800 by 600 viewport, fit0 is 2. If both bars apply at a
    // thickness of 10, this is min(590 / 300, 790 / 400), about 1.97.
    const double fit = std::min(height / r[3], width / r[2]);
    // An area that fits above 1 without bars is not pushed below 1 by them. With 795 by 595 in the
    // same viewport, fit0 is about 1.006 and fit about 0.992, so the zoom is 1.
    const double zoom = fit0 > 1 ? std::max(1.0, fit) : fit;
    // A viewport with no room left gives a zoom of zero or less, which is refused here without a
    // console message.
    if (!(zoom > 0) || !std::isfinite(zoom) || !canvas->ZoomTo(zoom)) return false;
    juce::Component *viewed = viewport->getViewedComponent();
    if (!viewed) return true;
    int px = 0, py = 0;
    // Converted after the zoom, since the pixel position of a canvas point depends on it.
    canvas->canvasToComponentPosition(viewed, r[0], r[1], px, py);
    viewport->setViewPosition(px, py);
    return true;
}

namespace {

constexpr long kZoomTable[9] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

long view_setwindowrect(patcherview *x, rect *r)
{
    // Zero means not handled. The 1 below is the kind of answer patcherview_set_windowrect_imp
    // looks for when it sends this message to an owner.
    if (!r) return 0;
    const double v[4] = {r->x, r->y, r->width, r->height};
    patcherview_set_windowrect_imp(x, v);
    return 1;
}

// Either result pointer may be null. Without a canvas neither is written, so callers that read
// them anyway set them first.
void view_screentocanvas(patcherview *x, long sx, long sy, double *cx, double *cy)
{
    if (!x || !x->canvas) return;
    double ox = 0, oy = 0;
    x->canvas->screenToCanvas(static_cast<int>(sx), static_cast<int>(sy), ox, oy);
    if (cx) *cx = ox;
    if (cy) *cy = oy;
}

void view_canvastoscreen(patcherview *x, double cx, double cy, long *sx, long *sy)
{
    if (!x || !x->canvas) return;
    int ox = 0, oy = 0;
    x->canvas->canvasToScreen(cx, cy, ox, oy);
    if (sx) *sx = ox;
    if (sy) *sy = oy;
}

void view_scrollto(patcherview *x, pt *point, long animate)
{
    if (!x->canvas || !point) return;
    const juce::Point<double> p(point->x, point->y);
    x->canvas->scrollViewportTo(&p, animate != 0);
}

void view_scrollviewtoshow(patcherview *x, rect *r, long animate)
{
    if (!x->canvas || !r) return;
    x->canvas->scrollViewportToShow({r->x, r->y, r->width, r->height}, animate != 0);
}

void view_scrollselectedobjectsintoview(patcherview *x, long animate)
{
    if (x->canvas) x->canvas->scrollSelectedObjectsIntoView(animate != 0);
}

void view_refreshscrollbarmode(patcherview *x, long)
{
    // Calls the viewport's look-and-feel callback directly, as if the look had changed; the
    // message's argument is ignored.
    if (x->canvas) x->canvas->getViewport()->lookAndFeelChanged();
}

void view_updateoffset(patcherview *x, double dx, double dy)
{
    if (x->canvas) x->canvas->updateOffset(dx, dy);
}

void view_getviewspan(patcherview *x, rect *r)
{
    if (!r) return;
    // Starting from the caller's values means that a view without content hands the same rectangle
    // back.
    double v[4] = {r->x, r->y, r->width, r->height};
    patcherview_get_viewspan_imp(x, v);
    *r = {v[0], v[1], v[2], v[3]};
}

// The screen bounds of the toolbar item bound to a command, and the position of its
// toolbar; an all-zero rectangle when the window shows no such item.
bool find_toolbar_item(patcherview *x, symbol *command, rect *r, long *bar)
{
    if (!r) return false;
    *r = {0, 0, 0, 0};
    PatcherFrameComponent *frame = nullptr;
    // The frame is asked for by message, and frame stays null if no answer is stored.
    object_method(x, S("getframecomponent"), &frame);
    PatcherFrameToolbar::Position where = PatcherFrameToolbar::bottom;
    juce::Component *item = frame ? frame->getToolbarItemForCommand(command, &where) : nullptr;
    if (!item) return false;
    const juce::Rectangle<int> b = item->getScreenBounds();
    *r = {static_cast<double>(b.getX()), static_cast<double>(b.getY()), static_cast<double>(b.getWidth()),
          static_cast<double>(b.getHeight())};
    // The bar's position is written only when an item is found, unlike r, which is cleared at the
    // start.
    if (bar) *bar = where;
    return true;
}

void toolbar_item_screen_bounds(patcherview *x, symbol *command, rect *r, long *bar)
{
    find_toolbar_item(x, command, r, bar);
}

void toolbar_item_canvas_bounds(patcherview *x, symbol *command, rect *r, long *bar)
{
    if (!find_toolbar_item(x, command, r, bar)) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Corners (100, 40) and (124, 64) on screen that convert to (50, 20) and (62, 32) give a 12 by
    // 12 rectangle at (50, 20). Without a canvas the corners stay zero, and so does the rectangle.
    view_screentocanvas(x, static_cast<long>(r->x), static_cast<long>(r->y), &x0, &y0);
    view_screentocanvas(x, static_cast<long>(r->x + r->width), static_cast<long>(r->y + r->height), &x1, &y1);
    *r = {x0, y0, x1 - x0, y1 - y0};
}

void view_gettoolbaritemscreenbounds(patcherview *x, symbol *command, rect *r)
{
    toolbar_item_screen_bounds(x, command, r, nullptr);
}

void view_gettoolbaritemcanvasbounds(patcherview *x, symbol *command, rect *r)
{
    toolbar_item_canvas_bounds(x, command, r, nullptr);
}

}  // namespace

void patcherview_get_zoomtable(object *, long *count, long **table)
{
    // Must match the length of kZoomTable.
    if (count) *count = 9;
    // The caller gets the shared constant table itself, not a copy, and must neither write to it
    // nor free it.
    if (table) *table = const_cast<long *>(kZoomTable);
}

void patcherview_setenablescrollbars(object *view, long horizontal, long vertical)
{
    patcherview *x = patcherview_cast(view);
    if (!x) return;
    // Reduced to 1 or 0 because the fields are chars: a value such as 256 could otherwise be
    // stored as 0.
    x->enablehscroll = horizontal ? 1 : 0;
    x->enablevscroll = vertical ? 1 : 0;
    // The viewport takes the vertical flag before the horizontal one, the reverse of this
    // function's parameters. The second pair governs scrolling without a visible bar, so a
    // direction that is switched off does not scroll that way either.
    if (x->canvas)
        x->canvas->getViewport()->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0,
                                                     x->enablevscroll != 0, x->enablehscroll != 0);
}

void patcherview_register_geometry_methods(ruvclass *c)
{
    auto add = [c](auto fn, const char *name) {
        // The cast drops the function's signature, so a sender has to pass exactly the parameters
        // that follow x, in their types.
        class_addmethod(c, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
    };
    add(view_setwindowrect, "setwindowrect");
    add(view_screentocanvas, "screentocanvas");
    add(view_canvastoscreen, "canvastoscreen");
    add(view_scrollto, "scrollto");
    add(view_scrollviewtoshow, "scrollviewtoshow");
    add(view_scrollselectedobjectsintoview, "scrollselectedobjectsintoview");
    add(view_refreshscrollbarmode, "refreshscrollbarmode");
    add(view_updateoffset, "updateoffset");
    add(view_getviewspan, "viewspan");
    add(view_gettoolbaritemscreenbounds, "gettoolbaritemscreenbounds");
    add(view_gettoolbaritemcanvasbounds, "gettoolbaritemcanvasbounds");
    // These two bind the functions that also report the toolbar's position; the two names above
    // use wrappers that pass null for it.
    add(toolbar_item_screen_bounds, "gettoolbaritemscreenboundsandbar");
    add(toolbar_item_canvas_bounds, "gettoolbaritemcanvasboundsandbar");
}
