// Canvas coordinates against world, component and screen coordinates, the
// scrollable extent of the content, zooming and the scrolling the view asks for.
#include <algorithm>
#include <cmath>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Converts points between component, world, canvas and screen coordinates through the zoom
// controller, and keeps the scrolled content as large as the patcher and the view need.
// doUpdateBounds is the centre: it gathers the extent in canvas units, sizes the content, shifts
// the world inside it and scrolls back to the same canvas point. That shift changes where a canvas
// point lies in the content, so ZoomTo, scrollViewportToShow and updateOffset call it before they
// work out their final view position. Positions that must survive a zoom or a shift are held in
// canvas units.
void PatcherComponent::componentPositionToCanvas(const juce::Component *c, int x, int y, double &cx,
                                                 double &cy) const
{
    juce::Point<int> p(x, y);
    // Without a component, or with the world itself, the point is taken as world coordinates
    // already.
    if (c && c != world_.get()) p = world_->getLocalPoint(c, p);
    zoom_->worldToCanvas(p.x, p.y, cx, cy);
}

void PatcherComponent::canvasToComponentPosition(const juce::Component *c, double cx, double cy, int &x,
                                                 int &y) const
{
    zoom_->canvasToComponentPosition(c, cx, cy, x, y);
}

void PatcherComponent::worldToCanvas(int x, int y, double &cx, double &cy) const
{
    zoom_->worldToCanvas(x, y, cx, cy);
}

void PatcherComponent::screenToCanvas(int x, int y, double &cx, double &cy) const
{
    // A null source component means screen coordinates to JUCE.
    const juce::Point<int> p = getBoxLayer()->getLocalPoint(nullptr, juce::Point<int>(x, y));
    zoom_->worldToCanvas(p.x, p.y, cx, cy);
}

void PatcherComponent::canvasToScreen(double cx, double cy, int &x, int &y) const
{
    // x and y hold the world position first and are then overwritten with the screen position.
    zoom_->canvasToWorld(cx, cy, x, y);
    const juce::Point<int> p = getBoxLayer()->localPointToGlobal(juce::Point<int>(x, y));
    x = p.x;
    y = p.y;
}

void PatcherComponent::setBoundsTask()
{
    // A direct doUpdateBounds unsets this task at its end, so a request still waiting is dropped
    // once the bounds are up to date.
    if (boundsTask_) qelem_set(boundsTask_);
}

void PatcherComponent::updateBoundsForPatcherComponent(PatcherComponent *canvas)
{
    if (canvas) canvas->doUpdateBounds();
}

namespace {

// Whether a scroll bar fades out over the content (and so takes no room).
bool fades(const juce::ScrollBar &bar)
{
    return static_cast<bool>(bar.getProperties().getWithDefault("fading", false));
}

}  // namespace

void PatcherComponent::doUpdateBounds()
{
    if (boundsUpdateSuppressed_ || !viewport_) return;
    const int vx = viewport_->getViewPositionX(), vy = viewport_->getViewPositionY();
    const int vw = viewport_->getMaximumVisibleWidth(), vh = viewport_->getMaximumVisibleHeight();
    // The canvas points at the view's top left (c0) and bottom right (c1) are read before the
    // world moves; afterwards the same pixels would give other points.
    double c0x = 0, c0y = 0, c1x = 0, c1y = 0;
    componentPositionToCanvas(content_.get(), vx, vy, c0x, c0y);
    componentPositionToCanvas(content_.get(), vx + vw, vy + vh, c1x, c1y);

    rect s{0, 0, 0, 0};
    jpatcher_boxspan(reinterpret_cast<jpatcher *>(patcher_), view_, 0, nullptr, &s);
    // The extent always takes in the canvas origin, so L and T are never above 0.
    double L = std::min(0.0, s.x), T = std::min(0.0, s.y);
    double R = std::max(static_cast<double>(getWidth()), s.x + s.width);
    double B = std::max(static_cast<double>(getHeight()), s.y + s.height);
    // The minimum span is x, y, width, height, and it can only widen the extent.
    if (patcherview *v = patcherview_cast(view_); v && v->hasminimumviewspan) {
        const double *m = v->minimumviewspan;
        L = std::min(L, m[0]);
        T = std::min(T, m[1]);
        R = std::max(R, m[0] + m[2]);
        B = std::max(B, m[1] + m[3]);
    }
    // Without this the content could end short of the current view, and constraining would then
    // pull the view away.
    R = std::max(R, c1x);
    B = std::max(B, c1y);

    if (getZoomFactor() <= 1.0) {
        const int W = viewport_->getWidth(), H = viewport_->getHeight();
        const int t = viewport_->getScrollBarThickness();
        const double ownW = std::round(s.x + s.width) - std::round(std::min(0.0, s.x));
        const double ownH = std::round(s.y + s.height) - std::round(std::min(0.0, s.y));
        const bool hShown = viewport_->isHorizontalScrollBarShown();
        const bool vShown = viewport_->isVerticalScrollBarShown();
        // Take W 800, H 600, t 10, R - L 1000 and the horizontal bar shown. Boxes with ownH 595
        // pass 590, so with the vertical bar also shown B grows by 10. With ownH 300, B drops from
        // 600 to 590 unless the vertical bar fades, so that the room the horizontal bar takes does
        // not call for a second bar.
        if (R - L > W && hShown) {
            if (ownH > H - t && vShown)
                B += t;
            else if (!fades(viewport_->getVerticalScrollBar()))
                B -= t;
        } else if (B - T > H && vShown) {
            if (ownW > W - t && hShown)
                R += t;
            else if (!fades(viewport_->getHorizontalScrollBar()))
                R -= t;
        }
    }
    // Taking t off may have cut into the boxes: a bottom edge at 595 with B lowered to 590 brings
    // B back to 595.
    R = std::max(R, s.x + s.width);
    B = std::max(B, s.y + s.height);

    int wl = 0, wt = 0, wr = 0, wb = 0;
    zoom_->canvasToWorld(L, T, wl, wt);
    zoom_->canvasToWorld(R, B, wr, wb);
    if (content_->getWidth() != wr - wl || content_->getHeight() != wb - wt)
        content_->setBounds(0, 0, wr - wl, wb - wt);
    // The content starts at 0, so the world moves by the negated corner: a left edge at world -50
    // puts the world at x 50.
    world_->setTopLeftPosition(-wl, -wt);

    // The saved canvas point has a new place in the content. If the left edge went from 0 to -50,
    // canvas 0 moved from pixel 0 to 50, and scrolling there keeps the picture still.
    int nx = 0, ny = 0;
    canvasToComponentPosition(content_.get(), c0x, c0y, nx, ny);
    viewport_->setViewPosition(nx, ny);
    viewport_->constrainVisibleArea();
    if (boundsTask_) qelem_unset(boundsTask_);
}

bool PatcherComponent::ZoomTo(double z)
{
    if (!std::isfinite(z) || z <= 0) return false;
    // Snapping 1.003 to exactly 1.0 also keeps it inside the scroll bar case of doUpdateBounds,
    // which tests for at most 1.0.
    if (z > 0.995 && z < 1.005) z = 1.0;
    if (std::fabs(getZoomFactor() - z) < 0.001) return true;

    const int vw = viewport_->getMaximumVisibleWidth(), vh = viewport_->getMaximumVisibleHeight();
    // The point to keep in the middle is the centre of the selected boxes, or of the view when
    // none is selected. It is in canvas units because pixels lose their meaning once the zoom
    // changes.
    double px = 0, py = 0;
    const auto &selected = boxSelection_.items();
    if (!selected.empty()) {
        std::vector<atom> boxes(selected.size());
        for (size_t i = 0; i < selected.size(); ++i)
            atom_setobj(&boxes[i], static_cast<BoxComponent *>(selected[i])->getBox());
        rect s{0, 0, 0, 0};
        jpatcher_boxspan(reinterpret_cast<jpatcher *>(patcher_), view_, static_cast<long>(boxes.size()),
                         boxes.data(), &s);
        px = s.x + s.width * 0.5;
        py = s.y + s.height * 0.5;
    } else {
        const int cx = juce::roundToInt(viewport_->getViewPositionX() + vw * 0.5);
        const int cy = juce::roundToInt(viewport_->getViewPositionY() + vh * 0.5);
        componentPositionToCanvas(content_.get(), cx, cy, px, py);
    }

    // Components of a world that is not showing move without a repaint or a mouse
    // check each; the world repaints once when it shows again. A world holding the
    // keyboard focus stays shown, so that the focus stays where it is.
    const bool hide = world_->isVisible() && !world_->hasKeyboardFocus(true);
    if (hide) world_->setVisible(false);
    zoom_->ZoomTo(z);
    if (hide) world_->setVisible(true);
    // doUpdateBounds stretches the content to the current view's far corner. The old scroll
    // position, read at a smaller zoom, would lie far out and inflate it.
    viewport_->setViewPosition(0, 0);
    doUpdateBounds();
    int qx = 0, qy = 0;
    canvasToComponentPosition(content_.get(), px, py, qx, qy);
    // The visible size is read again, as scroll bars may have come or gone with the new extent.
    const int nvw = viewport_->getMaximumVisibleWidth(), nvh = viewport_->getMaximumVisibleHeight();
    viewport_->setViewPosition(juce::roundToInt(qx - nvw * 0.5), juce::roundToInt(qy - nvh * 0.5));
    viewport_->constrainVisibleArea();

    for (auto &c : boxComponents_) c->invalidateAllLayers();
    repaint();
    if (patcherview *v = patcherview_cast(view_)) {
        patcherview_notify_attr(v, gensym("zoomfactor"));
        if (zgetfn(view_, gensym("commandupdate"))) object_method(view_, gensym("commandupdate"));
    }
    return true;
}

void PatcherComponent::scrollViewportTo(const juce::Point<double> *point, bool animate)
{
    if (!point || !viewport_) return;
    int x = 0, y = 0;
    // The point becomes the top left of the view, not its centre, as far as the content allows.
    canvasToComponentPosition(content_.get(), point->x, point->y, x, y);
    viewport_->setViewPosition(x, y, animate ? s_scrollanimatetime : 0);
    viewport_->constrainVisibleArea();
}

void PatcherComponent::scrollViewportToShow(const juce::Rectangle<double> &r, bool animate)
{
    if (!viewport_) return;
    doUpdateBounds();
    const int vx = viewport_->getViewPositionX(), vy = viewport_->getViewPositionY();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(content_.get(), vx, vy, x0, y0);
    componentPositionToCanvas(content_.get(), vx + viewport_->getViewWidth(), vy + viewport_->getViewHeight(),
                              x1, y1);
    // Moves one axis as little as needed. With 0 to 100 visible, start 150 and size 30 give 80,
    // and start -20 gives -20. A range inside stays put; one of size 150 from 10 gives 60, which
    // shows its end.
    auto pick = [](double lo, double hi, double start, double size) {
        if (lo > start) return start;
        if (start + size > hi) return start + size - (hi - lo);
        return lo;
    };
    const double nx = pick(x0, x1, r.getX(), r.getWidth());
    const double ny = pick(y0, y1, r.getY(), r.getHeight());
    int px = 0, py = 0;
    canvasToComponentPosition(content_.get(), nx, ny, px, py);
    if (px != vx || py != vy) viewport_->setViewPosition(px, py, animate ? s_scrollanimatetime : 0);
    viewport_->constrainVisibleArea();
}

long PatcherComponent::reveal(const juce::Rectangle<double> &r, bool scroll, bool animate)
{
    // Scrolls only when both scroll bars are shown; the result is 0 either way.
    if (scroll && viewport_ && viewport_->isHorizontalScrollBarShown() &&
        viewport_->isVerticalScrollBarShown())
        scrollViewportToShow(r, animate);
    return 0;
}

void PatcherComponent::updateOffset(double x, double y)
{
    // The view position may have to lie outside the content, which the constraint would prevent.
    viewport_->setConstrainViewPosition(false);
    if (patcherview *v = patcherview_cast(view_)) {
        const double z = getZoomFactor();
        // The span must be stored and flagged before doUpdateBounds, which reads it to make room
        // for the new corner. Its size is the canvas's in canvas units: 800 pixels at zoom 2 are
        // 400.
        v->minimumviewspan[0] = -x;
        v->minimumviewspan[1] = -y;
        v->minimumviewspan[2] = getWidth() / z;
        v->minimumviewspan[3] = getHeight() / z;
        v->hasminimumviewspan = 1;
        patcherview_notify_attr(v, gensym("minimumviewspan"));
    }
    doUpdateBounds();
    int px = 0, py = 0;
    canvasToComponentPosition(content_.get(), -x, -y, px, py);
    viewport_->setViewPosition(px, py, 0);
}
