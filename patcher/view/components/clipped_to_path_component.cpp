// The path-clipped content component and the window peer of its holder. The peer has
// no native window: its bounds, conversions, focus and repaints are those of the
// visible component. The visible component paints the holder into an image and fills
// the path with it, and hands its mouse events to the holder's peer, which dispatches
// them to the content as in a window. They go through the pen's input source: the
// pointer's own source is in the middle of the same event (its button is already
// down), so it would take the forwarded press for the continuation of a drag and the
// content would never see it.
#include "patcher/view/components/clipped_to_path_component.h"

#include <algorithm>

#include "graphics/jgraphics/jcolor_juce.h"

class PeerHolderComp : public juce::Component {
public:
    explicit PeerHolderComp(ClippedToPathComponent &owner) : owner_(owner) { setVisible(true); }

    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override
    {
        if (auto *parent = owner_.getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
    }

    juce::ComponentPeer *createNewPeer(int styleFlags, void *) override;

private:
    ClippedToPathComponent &owner_;
};

namespace {

class ClippedToPathPeer : public juce::ComponentPeer {
public:
    ClippedToPathPeer(juce::Component &holder, ClippedToPathComponent &owner, int styleFlags)
        : juce::ComponentPeer(holder, styleFlags), owner_(owner)
    {
    }

    void *getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String &) override {}
    void setBounds(const juce::Rectangle<int> &, bool) override {}
    juce::Rectangle<int> getBounds() const override
    {
        return owner_.isShowing() ? owner_.getScreenBounds() : owner_.getLocalBounds();
    }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return owner_.isShowing() ? owner_.localPointToGlobal(p) : p;
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return owner_.isShowing() ? owner_.getLocalPoint(nullptr, p) : p;
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image &) override {}
    bool contains(juce::Point<int> p, bool) const override { return owner_.hitTest(p.x, p.y); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer *) override {}
    bool isFocused() const override { return owner_.hasKeyboardFocus(true); }
    void grabFocus() override
    {
        if (auto *real = owner_.getPeer()) real->grabFocus();
    }
    // The real window's peer learns of the focused editor through its own refresh.
    void textInputRequired(juce::Point<int>, juce::TextInputTarget &) override
    {
        if (auto *real = owner_.getPeer()) real->refreshTextInputTarget();
    }
    void repaint(const juce::Rectangle<int> &area) override { owner_.repaint(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override
    {
        if (auto *real = owner_.getPeer()) return real->getAvailableRenderingEngines();
        return {"Software Renderer"};
    }

private:
    ClippedToPathComponent &owner_;
};

}  // namespace

juce::ComponentPeer *PeerHolderComp::createNewPeer(int styleFlags, void *)
{
    return new ClippedToPathPeer(*this, owner_, styleFlags);
}

ClippedToPathComponent::ClippedToPathComponent() : holder_(std::make_unique<PeerHolderComp>(*this))
{
    holder_->addToDesktop(0);
    peer_ = holder_->getPeer();
    resized();
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    setContentComponent(nullptr);
    peer_ = nullptr;
    holder_.reset();
}

juce::Component *ClippedToPathComponent::getHolder() const
{
    return holder_.get();
}

void ClippedToPathComponent::setContentComponent(juce::Component *content)
{
    if (content_ && content_->getParentComponent() == holder_.get()) holder_->removeChildComponent(content_);
    content_ = content;
    if (content_) {
        holder_->addAndMakeVisible(content_);
        resized();
    }
    repaint();
}

void ClippedToPathComponent::setClippingPath(const juce::Path &path)
{
    path_ = path;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(juce::Component *c) const
{
    return c && (c == content_ || c == holder_.get());
}

void ClippedToPathComponent::resized()
{
    holder_->setSize(getWidth(), getHeight());
    if (content_) content_->setBounds(0, 0, getWidth(), getHeight());
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && path_.contains((float)x, (float)y, 1.0f);
}

void ClippedToPathComponent::paint(juce::Graphics &g)
{
    if (holder_->getWidth() == 0 || holder_->getHeight() == 0) return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int w = std::max(holder_->getWidth(), clip.getRight());
    const int h = std::max(holder_->getHeight(), clip.getBottom());
    if (w > 0 && h > 0) {
        juce::Image image(juce::Image::ARGB, w, h, true);
        {
            juce::Graphics ig(image);
            ig.reduceClipRegion(clip);
            holder_->paintEntireComponent(ig, true);
        }
        g.setFillType(juce::FillType(image, juce::AffineTransform()));
        g.fillPath(path_);
    }
    g.setColour(jcolor_juce("formatpalette_background", juce::Colours::grey));
    g.strokePath(path_, juce::PathStrokeType(5.0f));
}

void ClippedToPathComponent::pass(const juce::MouseEvent &e, juce::ModifierKeys mods)
{
    if (!peer_) return;
    const juce::MouseEvent local = e.getEventRelativeTo(this);
    peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::pen, local.position, mods, e.pressure,
                            e.orientation, e.eventTime.toMilliseconds());
}

void ClippedToPathComponent::mouseDown(const juce::MouseEvent &e)
{
    pass(e, e.mods);
}

void ClippedToPathComponent::mouseUp(const juce::MouseEvent &e)
{
    pass(e, e.mods.withoutMouseButtons());
}

void ClippedToPathComponent::mouseDrag(const juce::MouseEvent &e)
{
    pass(e, e.mods);
}

void ClippedToPathComponent::mouseMove(const juce::MouseEvent &e)
{
    pass(e, e.mods);
}

void ClippedToPathComponent::mouseEnter(const juce::MouseEvent &e)
{
    pass(e, e.mods);
}

// The content hears the pointer leave: the pen goes far outside the holder.
void ClippedToPathComponent::mouseExit(const juce::MouseEvent &e)
{
    if (!peer_) return;
    peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::pen, {-100000.0f, -100000.0f},
                            e.mods.withoutMouseButtons(), e.pressure, e.orientation,
                            e.eventTime.toMilliseconds());
}

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    if (!peer_) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const juce::MouseEvent local = e.getEventRelativeTo(this);
    peer_->handleMouseWheel(juce::MouseInputSource::InputSourceType::pen, local.position,
                            e.eventTime.toMilliseconds(), wheel);
}
