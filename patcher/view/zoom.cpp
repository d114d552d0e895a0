// Canvas, world and component coordinates of a canvas, and zoomable components that
// follow the zoom factor.
#include "patcher/view/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Farther than this from the origin no world coordinate goes: a box a document places
// at an absurd position (or not a number) stays on a canvas whose integer sums and
// differences of coordinates still hold in an int.
constexpr double kWorldLimit = 1 << 24;

// Rounds to the nearest integer, halves up, with the small bias that keeps values a
// hair under one half (from single-precision factors) from falling the other way.
int round_world(float v)
{
    const double rounded = std::floor(static_cast<double>(v) + 1.5e-8 + 0.5);
    if (std::isnan(rounded)) return 0;
    return static_cast<int>(std::clamp(rounded, -kWorldLimit, kWorldLimit));
}

// A canvas coordinate brought within twice the world's limit at the zoom factor (not a
// number to 0), so that it still lands beyond the limit but stays finite in single
// precision: an infinite coordinate times a zero entry of the transform is not a number,
// and a box far out would have dragged the canvas's extent back to the origin.
float within_world(double c, double zoom)
{
    if (std::isnan(c)) return 0;
    const double limit = 2 * kWorldLimit / zoom;
    return static_cast<float>(std::clamp(c, -limit, limit));
}

}  // namespace

// The desktop's animator is asked for only once something animated: a canvas
// without a display never opens a connection to one.
bool g_canvas_animated = false;

juce::ComponentAnimator *canvas_animator(bool starting)
{
    if (starting) g_canvas_animated = true;
    return g_canvas_animated ? &juce::Desktop::getInstance().getAnimator() : nullptr;
}

bool canvas_can_fade_out(const juce::Component &c)
{
    constexpr int64_t kMostPixels = int64_t{4096} * 4096;
    return int64_t{c.getWidth()} * c.getHeight() <= kMostPixels;
}

ZoomController::ZoomController(PatcherComponent &owner, juce::Component &world) : owner_(owner), world_(world)
{
}

void ZoomController::ZoomTo(double zoom)
{
    zoom_ = zoom;
    forward_ = juce::AffineTransform::scale(static_cast<float>(zoom));
    inverse_ = forward_.inverted();
    notifyZoom(reinterpret_cast<juce::Component *>(&owner_));
}

void ZoomController::notifyZoom(juce::Component *component)
{
    if (!component) return;
    if (auto *z = dynamic_cast<ZoomableComponent *>(component)) z->updateComponentBounds();
    for (int i = component->getNumChildComponents(); --i >= 0;) notifyZoom(component->getChildComponent(i));
}

void ZoomController::worldToCanvas(int x, int y, double &cx, double &cy) const
{
    float fx = static_cast<float>(x - originX_), fy = static_cast<float>(y - originY_);
    inverse_.transformPoint(fx, fy);
    cx = fx;
    cy = fy;
}

void ZoomController::canvasToWorld(double cx, double cy, int &x, int &y) const
{
    float fx = within_world(cx, zoom_), fy = within_world(cy, zoom_);
    forward_.transformPoint(fx, fy);
    x = round_world(fx) + originX_;
    y = round_world(fy) + originY_;
}

void ZoomController::canvasToComponentPosition(const juce::Component *component, double cx, double cy, int &x,
                                               int &y) const
{
    canvasToWorld(cx, cy, x, y);
    if (!component || component == &world_) return;
    const juce::Point<int> p = component->getLocalPoint(&world_, juce::Point<int>(x, y));
    x = p.x;
    y = p.y;
}

void ZoomController::componentPositionToCanvas(const juce::Component *component, int x, int y, double &cx,
                                               double &cy) const
{
    juce::Point<int> p(x, y);
    if (component && component != &world_) p = world_.getLocalPoint(component, p);
    const double wx = p.x - originX_, wy = p.y - originY_;
    const juce::AffineTransform &m = inverse_;
    cx = static_cast<double>(m.mat00) * wx + static_cast<double>(m.mat01) * wy + static_cast<double>(m.mat02);
    cy = static_cast<double>(m.mat10) * wx + static_cast<double>(m.mat11) * wy + static_cast<double>(m.mat12);
}

ZoomableComponent::ZoomableComponent(ZoomController &zoom) : zoom_(zoom)
{
    getProperties().set("ZoomableComponent", true);
}

void ZoomableComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paint(juce::Graphics &g)
{
    painted_ = true;
    paint(g, zoom_.getTransform());
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g)
{
    paintOverChildren(g, zoom_.getTransform());
}

juce::Rectangle<int> ZoomableComponent::getComponentBounds()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    const juce::Component *parent = getParentComponent();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    zoom_.canvasToComponentPosition(parent, x, y, x0, y0);
    zoom_.canvasToComponentPosition(parent, x + w, y + h, x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void ZoomableComponent::updateComponentBounds()
{
    // Whether the component shows asks the X server whether its window is minimised:
    // only an animated move needs to know.
    const int t = zoom_.getAnimationTime();
    if (t > 0 && isShowing()) {
        canvas_animator(true)->animateComponent(this, getComponentBounds(), 1.0f, t, false, 1.0, 1.0);
    } else {
        if (auto *animator = canvas_animator(false); animator && animator->isAnimating(this))
            animator->cancelAnimation(this, true);
        setBounds(getComponentBounds());
    }
}
