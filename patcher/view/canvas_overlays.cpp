// The canvas's brief marks (tinges, the palette target, the disable veil), the
// canvas calls that make and remove them, and the look of the canvas's scroll bars.
#include "patcher/view/canvas_overlays.h"

#include <algorithm>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/patcher_component.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

PatcherLookAndFeel *g_patcher_lookandfeel = nullptr;

constexpr double kTingeStep = 0.05;
// A tinge starts at level 0.5 and loses 0.05 every 100 ms, so its fade takes about a second after
// the wait set in show().
constexpr int kTingeFadeTick = 100;

}  // namespace

// ---- tinges ----

TingeComponent::TingeComponent(double x, double y, double w, double h, PatcherComponent &canvas)
    : ZoomableComponent(canvas.getZoomController()), x_(x), y_(y), w_(w), h_(h), canvas_(canvas)
{
    setInterceptsMouseClicks(false, false);
}

TingeComponent::~TingeComponent()
{
    stopTimer();
    // Whichever way a tinge dies, the canvas must drop its raw pointers to it; otherwise
    // deleteAllTinges would delete it a second time.
    canvas_.forgetTinge(this);
}

void TingeComponent::show(bool hilite, bool keep)
{
    canvas_.getToolsLayer()->addAndMakeVisible(*this);
    updateComponentBounds();
    alpha_ = 0.5;
    fading_ = false;
    colour_ = hilite ? juce::Colour(0xffffd700).withAlpha(0.6f) : juce::Colour(0xff3c78d8).withAlpha(0.6f);
    jcolor_getjucecolor(gensym(hilite ? "patcher_tinge_hilite" : "patcher_tinge_object"), colour_);
    // A kept tinge gets no timer and stays at full level until fadeTingeAndDelete is called for
    // it.
    if (!keep) startTimer(hilite ? 2500 : 1000);
}

void TingeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    // A margin of 4 on each side: a rectangle at x 10 with width 100 gives x 6 and width 108, so
    // the mark runs from 6 to 114.
    x = x_ - 4;
    y = y_ - 4;
    width = w_ + 8;
    height = h_ + 8;
}

void TingeComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // The level scales the colour's own alpha: a colour of alpha 0.6 at level 0.5 is painted at
    // 0.3.
    g.setColour(colour_.withMultipliedAlpha(static_cast<float>(alpha_)));
    g.fillRoundedRectangle(getLocalBounds().toFloat(),
                           static_cast<float>(9 * getZoomController().getZoomFactor()));
}

void TingeComponent::timerCallback()
{
    // The first call ends the long wait from show() and switches the timer to the short fade
    // period; later calls leave the period alone.
    if (!fadedOnce_) {
        fadedOnce_ = true;
        startTimer(kTingeFadeTick);
    }
    repaint();
    if (alpha_ <= kTingeStep) {
        // The tinge owns itself here, so nothing may touch a member after this; the return keeps
        // the subtraction below from running.
        delete this;
        return;
    }
    alpha_ -= kTingeStep;
}

// ---- the palette target ----

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent &canvas, int x, int y)
    : ZoomableComponent(canvas.getZoomController()), x_(x), y_(y)
{
    setInterceptsMouseClicks(false, false);
    startTimer(kPeriod);
}

PaletteTargetComponent::~PaletteTargetComponent()
{
    stopTimer();
}

void PaletteTargetComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = x_;
    y = y_;
    width = kSize;
    height = kSize;
}

void PaletteTargetComponent::timerCallback()
{
    // The level climbs from 0.2 in steps of 0.1 until it passes 0.7, then falls until it is under
    // 0.3, and so on. It stays well inside the 0 to 1 that an alpha needs.
    alpha_ += step_;
    if (alpha_ > 0.7)
        step_ = -0.1;
    else if (alpha_ < 0.3)
        step_ = 0.1;
    repaint();
}

void PaletteTargetComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(juce::Colours::red.withAlpha(static_cast<float>(alpha_)));
    // The stroke is 4 wide and centred on the rectangle's edge, so the inset of 2 keeps its outer
    // half within the component.
    g.drawRoundedRectangle(2, 2, w - 4, h - 4, 6, 4);
    g.fillRoundedRectangle(w / 2 - 3, h / 2 - 3, 6, 6, 2);
}

// ---- the disable veil ----

PatcherComponentDisableScreen::PatcherComponentDisableScreen(PatcherComponent &canvas) : canvas_(canvas)
{
    // Taking the clicks itself is what keeps them from the boxes and cords beneath.
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
    setBounds(0, 0, canvas_.getWidth(), canvas_.getHeight());
    // Listening to the canvas lets the veil follow its size. The destructor unregisters through
    // the same reference, so the veil must be destroyed before the canvas.
    canvas_.addComponentListener(this);
}

PatcherComponentDisableScreen::~PatcherComponentDisableScreen()
{
    canvas_.removeComponentListener(this);
}

void PatcherComponentDisableScreen::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(245, 245, 245).withAlpha(0.7f));
}

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    // A mere move is ignored: the veil is a child of the canvas, so its origin stays at 0, 0.
    if (resized) setBounds(0, 0, canvas_.getWidth(), canvas_.getHeight());
}

// ---- the canvas calls ----

TingeComponent *PatcherComponent::tinge(const juce::Rectangle<double> &r, bool hilite, bool scroll,
                                        bool animate, bool keep)
{
    // Scrolls only if both scroll bars are shown; with one or none the view stays where it is.
    if (scroll && viewport_->isVerticalScrollBarShown() && viewport_->isHorizontalScrollBarShown())
        scrollViewportToShow(r, animate);
    auto *t = new TingeComponent(r.getX(), r.getY(), r.getWidth(), r.getHeight(), *this);
    tinges_.push_back(t);
    t->show(hilite, keep);
    // A tinge that is not kept deletes itself when its fade ends, so the caller gets null rather
    // than a pointer that would go stale. A kept one is returned for a later fadeTingeAndDelete.
    if (!keep) return nullptr;
    keptTinges_.push_back(t);
    return t;
}

void PatcherComponent::forgetTinge(TingeComponent *t)
{
    tinges_.erase(std::remove(tinges_.begin(), tinges_.end(), t), tinges_.end());
    keptTinges_.erase(std::remove(keptTinges_.begin(), keptTinges_.end(), t), keptTinges_.end());
}

void PatcherComponent::fadeTingeAndDelete(TingeComponent *t, int milliseconds)
{
    auto it = std::find(keptTinges_.begin(), keptTinges_.end(), t);
    // The pointer is only compared until it is found in the list, so a tinge already deleted or
    // already fading is ignored.
    if (it == keptTinges_.end()) return;
    keptTinges_.erase(it);
    // A negative time deletes the tinge at once. Otherwise its timer takes over, and it deletes
    // itself at the end of the fade.
    if (milliseconds < 0) {
        t->setLevel(0);
        t->repaint();
        delete t;
        return;
    }
    t->setFading(true);
    t->startFading(kTingeFadeTick);
}

// Each delete runs the tinge's destructor, which calls forgetTinge and shortens the list. That
// ends the loop, and it is also why the list must not be walked with iterators here.
void PatcherComponent::deleteAllTinges()
{
    while (!tinges_.empty()) delete tinges_.back();
}

void PatcherComponent::showTarget(int x, int y)
{
    // Assigning the new target destroys the previous one, so there is at most one at a time.
    paletteTarget_ = std::make_unique<PaletteTargetComponent>(*this, x, y);
    getToolsLayer()->addAndMakeVisible(*paletteTarget_);
    paletteTarget_->updateComponentBounds();
}

void PatcherComponent::hideTarget()
{
    paletteTarget_.reset();
}

void PatcherComponent::setPatcherDisabled(bool disabled)
{
    // The old veil goes first in either case, so disabling twice leaves one veil, made at the
    // canvas's current size.
    disableScreen_.reset();
    if (!disabled) return;
    disableScreen_ = std::make_unique<PatcherComponentDisableScreen>(*this);
    addAndMakeVisible(*disableScreen_);
    disableScreen_->toFront(false);
}

// ---- the look of canvas scroll bars ----

PatcherLookAndFeel *PatcherLookAndFeel::getInstance()
{
    if (!g_patcher_lookandfeel) g_patcher_lookandfeel = new PatcherLookAndFeel();
    return g_patcher_lookandfeel;
}

PatcherLookAndFeel::~PatcherLookAndFeel()
{
    // Clearing the pointer lets the next getInstance build a new object instead of returning the
    // dead one.
    if (g_patcher_lookandfeel == this) g_patcher_lookandfeel = nullptr;
}

int PatcherLookAndFeel::getScrollbarFadeOutTime()
{
    long mode = static_cast<long>(preferences_getlong(gensym("setscrollbarmode")));
    // Mode 2 defers to the system's setting. After that, 0 means bars that fade out after 700 ms,
    // and any other value gives 0, which getDefaultScrollbarWidth reads as bars that stay.
    if (mode == 2) mode = cocoa_utils_getscrollbarpreference();
    return mode == 0 ? 700 : 0;
}

int PatcherLookAndFeel::getDefaultScrollbarWidth()
{
    // Bars that stay are 15 wide, those that fade are 11.
    return getScrollbarFadeOutTime() <= 0 ? 15 : 11;
}
