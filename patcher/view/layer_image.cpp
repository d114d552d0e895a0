// The image cache of a canvas layer: the box and cord layers are painted from one
// image each of the part of them that can be seen, and only what was invalidated
// since the last paint is painted again, so that a box repainting above thousands of
// cords and boxes does not make them all draw again.
#include <algorithm>
#include <cmath>

#include "graphics/boxstyle/style_paint_pass.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/repaint_batch.h"

namespace {

// Past this many pieces the valid area is dropped and the image painted whole, so
// that the clip never becomes a long list.
constexpr int kMostValidPieces = 10;

}  // namespace

void PatcherLayerComponent::setBufferLayerToImage(bool on)
{
    setCachedComponentImage(on ? new PatcherLayerComponentImage(*this) : nullptr);
}

PatcherLayerComponent::PatcherLayerComponentImage *PatcherLayerComponent::getLayerImage() const
{
    return dynamic_cast<PatcherLayerComponentImage *>(getCachedComponentImage());
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidateAll()
{
    validArea_.clear();
    return true;
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidate(const juce::Rectangle<int> &area)
{
    // Within a redraw pass the area waits, merged with the others, for the pass's end.
    if (repaint_batch_active()) {
        repaint_batch_add(owner_, area);
        return false;
    }
    validArea_.subtract(area);
    return true;
}

void PatcherLayerComponent::PatcherLayerComponentImage::releaseResources()
{
    image_ = juce::Image();
    paintedDirectly_ = false;
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getBoundsOfChildComponents() const
{
    juce::Rectangle<int> all;
    bool first = true;
    for (int i = 0; i < owner_.getNumChildComponents(); ++i) {
        const juce::Rectangle<int> b = owner_.getChildComponent(i)->getBounds();
        all = first ? b : all.getUnion(b);
        first = false;
    }
    return all;
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getVisibleBoundsOfOwner() const
{
    juce::Rectangle<int> r = owner_.getBounds();
    juce::Point<int> offset = owner_.getPosition();
    for (const juce::Component *a = owner_.getParentComponent(); a; a = a->getParentComponent()) {
        r = (r + a->getPosition()).getIntersection(a->getBounds());
        offset += a->getPosition();
    }
    return r - offset;
}

juce::Rectangle<int> PatcherLayerComponent::PatcherLayerComponentImage::getBounds() const
{
    return getBoundsOfChildComponents().getIntersection(getVisibleBoundsOfOwner());
}

int PatcherLayerComponent::PatcherLayerComponentImage::countChildrenInView() const
{
    const juce::Rectangle<int> visible = getVisibleBoundsOfOwner();
    int n = 0;
    for (const juce::Component *c : owner_.getChildren())
        if (c->isVisible() && c->getBounds().intersects(visible)) ++n;
    return n;
}

void PatcherLayerComponent::PatcherLayerComponentImage::paint(juce::Graphics &g)
{
    // Every box of the layer reads its inherited style values the same way.
    const StylePaintPass pass;
    scale_ = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (const int fewest = owner_.getFewestChildrenForImage(); fewest > 0 && countChildrenInView() < fewest) {
        image_ = juce::Image();
        validArea_.clear();
        owner_.paintEntireComponent(g, false);
        return;
    }
    if (owner_.getImageFromSecondPaint() && !image_.isValid() && !paintedDirectly_) {
        paintedDirectly_ = true;
        validArea_.clear();
        owner_.paintEntireComponent(g, false);
        return;
    }
    const juce::Rectangle<int> area = getBounds();
    const juce::Rectangle<int> pixels = juce::Rectangle<float>(0, 0, static_cast<float>(area.getWidth()),
                                                               static_cast<float>(area.getHeight()))
                                            .transformedBy(juce::AffineTransform::scale(scale_))
                                            .getSmallestIntegerContainer();
    const int iw = std::max(1, pixels.getWidth()), ih = std::max(1, pixels.getHeight());
    bool cleared = false;
    if (!image_.isValid() || image_.getWidth() != iw || image_.getHeight() != ih) {
        image_ =
            juce::Image(owner_.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, iw, ih, !owner_.isOpaque());
        validArea_.clear();
        cleared = !owner_.isOpaque();
    }
    if (area.isEmpty()) {
        validArea_.clear();
        return;
    }
    // Scrolling moves the visible part of the layer: what the image holds was drawn
    // for another place.
    if (area.getPosition() != imageOrigin_) validArea_.clear();
    imageOrigin_ = area.getPosition();
    if (!validArea_.containsRectangle(area)) {
        juce::Graphics ig(image_);
        juce::LowLevelGraphicsContext &lg = ig.getInternalContext();
        lg.addTransform(juce::AffineTransform::scale(scale_));
        lg.setOrigin(-area.getPosition());
        if (validArea_.getNumRectangles() > kMostValidPieces)
            validArea_.clear();
        else
            for (const juce::Rectangle<int> &r : validArea_) lg.excludeClipRectangle(r);
        // A new image is clear already: clearing it again costs a pass over every pixel.
        if (!owner_.isOpaque() && !cleared) {
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(area, true);
            lg.setFill(juce::Colours::black);
        }
        owner_.paintEntireComponent(ig, true);
    }
    validArea_ = area;
    g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
    g.drawImageTransformed(
        image_,
        juce::AffineTransform::scale(static_cast<float>(area.getWidth()) / static_cast<float>(iw),
                                     static_cast<float>(area.getHeight()) / static_cast<float>(ih))
            .translated(area.getPosition()),
        false);
}
