// The pop-up patcher holder (see jpatcherholder.h): its kernel class, its window, the
// click screen over the canvas and the prototype buttons the screen puts on boxes.
#include "patcher/view/jpatcherholder.h"

#include <cmath>
#include <cstdint>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "graphics/jgraphics/plain_x11.h"
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

// The one font for the caption under a tracked box and for the number on the prototype button.
// Text is measured and drawn with it, so a change here alters both the layout and the look.
juce::Font caption_font()
{
    return juce::Font("Arial", 14.0f, juce::Font::bold);
}

// A controller answers the requests it has methods for; the others answer long 0
// without a word on the console.
bool answers(object *to, const char *selector)
{
    // The order of the tests matters: null first, then a freed object, and only then the method
    // look-up, which needs a live object.
    return to && !object_isnogood(to) && zgetfn(to, S(selector));
}

// Sends a message whose answer is of no interest. A missing, freed or unwilling receiver is passed
// over, so callers need no test of their own.
void send_plain(object *to, const char *selector, long argc = 0, atom *argv = nullptr)
{
    if (!answers(to, selector)) return;
    atom result;
    atom_setlong(&result, 0);
    object_method_typed(to, S(selector), argc, argv, &result);
}

// Brings the target forward once the holder has gone. A null or freed target is passed over.
void show_target(object *target)
{
    if (target && !object_isnogood(target)) object_method(target, S("showtarget"));
}

}  // namespace

// ---- the rounded window ---------------------------------------------------------------

RoundedResizableWindow::RoundedResizableWindow(const juce::String &name, bool addToDesktop)
    : juce::ResizableWindow(name, juce::Colours::white.withAlpha(0.4f), addToDesktop)
{
}

void RoundedResizableWindow::paint(juce::Graphics &g)
{
    // Runs before the fill because the background colour may be translucent: whatever is painted
    // here shows through it.
    plainx_paint_beneath(*this, g);
    g.setColour(getBackgroundColor());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
    if (!isFullScreen())
        getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(), getBorderThickness(), *this);
}

// The base class lays out the content and the resize corner first, and the corner is then moved
// inward to keep clear of the rounding. In a window of 300 by 200 it covers 276 to 294 across and
// 176 to 194 down, 6 pixels from either edge. The corner exists only when the window is resizable.
void RoundedResizableWindow::resized()
{
    juce::ResizableWindow::resized();
    if (resizableCorner) resizableCorner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
    // There is a native window to shape only while on the desktop. The outline has the same radius
    // of 15 as the fill in paint; the two must change together, or the fill would be cut or leave
    // bare corners.
    if (isOnDesktop()) {
        juce::Path outline;
        outline.addRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
        plainx_shape_window(*this, outline);
    }
}

// ---- the holder window ----------------------------------------------------------------

JPatcherHolderComponent::JPatcherHolderComponent(object *view, object *target, object *controller)
    : RoundedResizableWindow("PatcherHolder", false), view_(view), target_(target), controller_(controller)
{
    // Stays null if the view does not fill it in, and then the window has neither content nor
    // click screen. That is why the other methods test clickScreen_ before using it.
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    if (canvas) {
        // The screen makes itself a child of the canvas, so it covers the boxes and moves with
        // them. The canvas is then set as content the window does not own: taking the window down
        // must leave the view's canvas alive. The false keeps the window from resizing itself to
        // the canvas.
        clickScreen_ = new PatcherClickScreen(this, canvas, target, controller, view);
        setContentNonOwned(canvas, false);
    }
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    // The base constructor was told not to do this. During it a virtual call would not yet reach
    // this class's getDesktopWindowStyleFlags, and the window would get the plain flags.
    addToDesktop(getDesktopWindowStyleFlags());

    if (controller_ && !object_isnogood(controller_)) {
        // Zero beforehand, so a controller that leaves it untouched selects nothing. The bits are
        // independent: an answer of 5 makes the window resizable and also gives it a constrainer
        // of its own.
        int32_t options = 0;
        object_method(controller_, S("holderoptions"), &options);
        if (options & 1) setResizable(true, true);
        if (options & 4) {
            // This constrainer is the one ph_setrect looks for when it fixes the aspect ratio, so
            // bit 4 decides whether the window keeps its proportions. It must be in place before
            // the size limits are handed out below.
            constrainer_ = std::make_unique<juce::ComponentBoundsConstrainer>();
            setConstrainer(constrainer_.get());
        }
        // The order is least width, least height, greatest width, greatest height; -1 in the first
        // place means no answer was given. Limits are taken together or not at all: {200, 100,
        // 800, 600} is accepted, while {200, 100, 150, 600} is ignored because the least width
        // exceeds the greatest. Zero, negative, infinite and NaN values are refused too.
        double limits[4] = {-1, 0, 0, 0};
        object_method(controller_, S("resizelimits"), limits);
        const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
        if (limits[0] != -1 && usable(limits[0]) && usable(limits[1]) && usable(limits[2]) &&
            usable(limits[3]) && limits[0] <= limits[2] && limits[1] <= limits[3]) {
            const int minW = juce::roundToInt(limits[0]), minH = juce::roundToInt(limits[1]);
            const int maxW = juce::roundToInt(limits[2]), maxH = juce::roundToInt(limits[3]);
            if (constrainer_) constrainer_->setSizeLimits(minW, minH, maxW, maxH);
            else setResizeLimits(minW, minH, maxW, maxH);
        }
    }
}

JPatcherHolderComponent::~JPatcherHolderComponent()
{
    // Freed while shown: out of the modal state and hidden first.
    closing_ = true;
    if (isCurrentlyModal(false)) exitModalState(0);
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
    // The screen goes while the canvas is still the window's content, and its destructor takes it
    // off the canvas. Had the canvas been deleted earlier, the screen would have deleted itself in
    // componentBeingDeleted.
    delete clickScreen_.getComponent();
    clearContentComponent();
    // constrainer_ is destroyed before the base class, which would otherwise be left holding a
    // pointer to it.
    setConstrainer(nullptr);
}

PatcherClickScreen *JPatcherHolderComponent::getClickScreen() const
{
    return clickScreen_.getComponent();
}

// Shows the window as a modal one, with the screen's state from the last showing cleared first.
// Being modal is what sends a click elsewhere in the program to inputAttemptWhenModal. Either way
// of hiding takes the window off the desktop, so it may have to be put back before it can come to
// the front and take the focus.
void JPatcherHolderComponent::vis()
{
    if (clickScreen_) clickScreen_->reset();
    closing_ = true;  // focus moves while the window comes up
    setVisible(true);
    if (!isOnDesktop()) addToDesktop(getDesktopWindowStyleFlags());
    toFront(true);
    grabKeyboardFocus();
    enterModalState(true);
    if (juce::ComponentPeer *peer = getPeer()) plainx_take_focus(*peer);
    closing_ = false;
}

// Hides the window on request from outside. Unlike hideAndTell, it sends nothing to the controller
// and does not bring the target forward.
void JPatcherHolderComponent::invis()
{
    closing_ = true;
    if (isCurrentlyModal(false)) exitModalState(0);
    if (view_ && !object_isnogood(view_)) patcherview_set_visible(view_, 0);
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
    closing_ = false;
}

bool JPatcherHolderComponent::keyPressed(const juce::KeyPress &key)
{
    return clickScreen_ && clickScreen_->keyPressed(key);
}

// The common way out when the user or the controller ends the pop-up. The steps run in this order:
// leave the modal state, tell the controller if asked, mark the view invisible, hide the window,
// show the target. closing_ stays set throughout, because hiding moves the focus; without it
// focusOfChildComponentChanged would call back in here and "invisaction" would go out twice.
void JPatcherHolderComponent::hideAndTell(bool tellController)
{
    closing_ = true;
    if (isCurrentlyModal(false)) exitModalState(0);
    if (tellController) send_plain(controller_, "invisaction");
    if (view_ && !object_isnogood(view_)) patcherview_set_visible(view_, 0);
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
    show_target(target_);
    closing_ = false;
}

void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Focus passing between the window and its children is no reason to close, hence the true,
    // which counts the children. The window closes only when the focus has left it altogether.
    if (closing_ || !isVisible() || hasKeyboardFocus(true)) return;
    hideAndTell(true);
}

void JPatcherHolderComponent::inputAttemptWhenModal()
{
    // A click outside closes the pop-up without sending "invisaction", unlike loss of focus or a
    // controller's answer.
    hideAndTell(false);
}

void JPatcherHolderComponent::closeByController()
{
    hideAndTell(true);
}

int JPatcherHolderComponent::getDesktopWindowStyleFlags() const
{
    // Takes two bits out of the base class's flags and leaves the others: a pop-up gets no taskbar
    // entry and no drop shadow from the system.
    return RoundedResizableWindow::getDesktopWindowStyleFlags() &
           ~(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
}

// Uses the patcher's own background colour. Half-transparent black stands in when the view is null
// or freed, has no patcher, or the patcher gives no colour.
juce::Colour JPatcherHolderComponent::getBackgroundColor()
{
    object *patcher = view_ && !object_isnogood(view_) ? patcherview_get_patcher(view_) : nullptr;
    jrgba c{0, 0, 0, 0.5};
    if (!patcher || jpatcher_get_bgcolor(patcher, &c) != RUV_ERR_NONE) return juce::Colours::black.withAlpha(0.5f);
    return juce_color_from_jrgba(&c);
}

// ---- the click screen -----------------------------------------------------------------

PatcherClickScreen::PatcherClickScreen(JPatcherHolderComponent *holderWindow, PatcherComponent *canvas,
                                       object *target, object *controller, object *view)
    : target_(target), holderWindow_(holderWindow), controller_(controller), view_(view), canvas_(canvas)
{
    // The screen takes the clicks itself, so boxes beneath hear of the mouse only when a handler
    // below passes an event on. Children are let through as well, because the prototype button is
    // a child of the screen.
    setInterceptsMouseClicks(true, true);
    // Clicks leave the focus with the holder window, which hands keys to the screen.
    setMouseClickGrabsKeyboardFocus(false);
    // Listening to the canvas keeps the screen at its size and warns it when the canvas is
    // deleted.
    canvas_->addComponentListener(this);
    canvas_->addAndMakeVisible(this);
    setBounds(canvas_->getLocalBounds());
}

// The button goes first: it is a child of this screen. canvas_ is null when the canvas is itself
// being deleted, and then there is nothing left to detach from.
PatcherClickScreen::~PatcherClickScreen()
{
    prototypeButton_.reset();
    if (canvas_) {
        canvas_->removeComponentListener(this);
        canvas_->removeChildComponent(this);
    }
}

// The canvas moved or changed size. The screen covers it again in either case, but the controller
// hears "resizeaction" only for a new size, as two floats: a canvas of 300 by 200 sends 300.0 and
// 200.0.
void PatcherClickScreen::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    setBounds(c.getLocalBounds());
    if (!wasResized) return;
    atom av[2];
    atom_setfloat(av, c.getWidth());
    atom_setfloat(av + 1, c.getHeight());
    send_plain(controller_, "resizeaction", 2, av);
}

// The canvas is going, and the screen goes with it. canvas_ is cleared first so the destructor
// leaves the canvas alone. Nothing may follow the delete, as the object no longer exists.
void PatcherClickScreen::componentBeingDeleted(juce::Component &)
{
    canvas_->removeComponentListener(this);
    canvas_ = nullptr;
    delete this;
}

// Puts a question to the controller with the target, the view and the box, plus one more atom if
// given, which fills av to its size of 4. The result starts as long 0, so a controller without the
// method looks the same as one that answers 0. The box may be null, as it is for a key pressed
// while nothing is tracked.
atom PatcherClickScreen::request(const char *selector, object *box, const atom *extra)
{
    atom result;
    atom_setlong(&result, 0);
    if (!answers(controller_, selector)) return result;
    atom av[4];
    atom_setobj(av, target_);
    atom_setobj(av + 1, view_);
    atom_setobj(av + 2, box);
    long ac = 3;
    if (extra) av[ac++] = *extra;
    object_method_typed(controller_, S(selector), ac, av, &result);
    return result;
}

// Finds the box beneath the screen, or null. As a side effect it ends a window drag, so mouseDown
// must set draggingWindow_ after calling it.
BoxComponent *PatcherClickScreen::boxUnderMouse(const juce::MouseEvent &e)
{
    draggingWindow_ = false;
    juce::Component *top = getTopLevelComponent();
    if (!top) return nullptr;
    // Otherwise the search would find the screen itself, which covers everything. Clicks are
    // turned on again straight after the search, before any return, or the screen would go deaf.
    setInterceptsMouseClicks(false, false);
    const juce::Point<int> p = top->getLocalPoint(this, e.getPosition());
    juce::Component *under = top->getComponentAt(p);
    setInterceptsMouseClicks(true, true);
    // A box's own children (its text field, say) stand for the box.
    for (juce::Component *c = under; c && c != canvas_; c = c->getParentComponent())
        if (auto *box = dynamic_cast<BoxComponent *>(c)) return box;
    return nullptr;
}

void PatcherClickScreen::grabHolderFocus()
{
    if (holderWindow_ && !holderWindow_->hasKeyboardFocus(true)) holderWindow_->grabKeyboardFocus();
}

// Asks the controller what to show for the box under the pointer. A symbol answer is a caption and
// highlights the box, "__track__" hands the movement to the box itself, and any other answer
// leaves it plain.
void PatcherClickScreen::mouseMove(const juce::MouseEvent &e)
{
    // An event without movement is dropped, so that a pointer lying still does not undo what the
    // keys selected.
    if (e.x == lastMouseX_ && e.y == lastMouseY_) return;
    lastMouseX_ = e.x;
    lastMouseY_ = e.y;
    // Movement within 100 ms of a key is ignored: with a key at 5000, a move at 5060 is dropped
    // and one at 5100 is handled. The subtraction is unsigned, so it stays right when the counter
    // wraps.
    if (juce::Time::getMillisecondCounter() - lastKeyTime_ < 100) return;
    BoxComponent *box = boxUnderMouse(e);
    if (box) {
        const atom r = request("trackaction", box->getBox());
        trackingCaption_ = atom_gettype(&r) == atomtype_sym ? atom_getsym(&r) : nullptr;
        if (trackingCaption_ == S("__track__")) {
            box->mouseMove(e.getEventRelativeTo(box));
            // With the caption cleared, the highlight below comes out null: a box that tracks the
            // mouse itself gets no frame from the screen.
            trackingCaption_ = nullptr;
            hoverBox_ = box;
        }
        setMouseCursor(box->getMouseCursor());
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    if (hoverBox_ && hoverBox_.getComponent() != box) {
        hoverBox_->mouseExit(e.getEventRelativeTo(hoverBox_.getComponent()));
        hoverBox_ = nullptr;
        jclue_clear();
    }
    // The box is tested as well because trackingCaption_ keeps its last text when the pointer is
    // over empty canvas.
    object *highlight = box && trackingCaption_ ? box->getBox() : nullptr;
    // Acts only on a change. Assigning builds the prototype button anew and questions the
    // controller, which would be wasteful at every movement.
    if (highlight != trackingBox_) {
        assignTrackingBox(highlight);
        repaint();
    }
}

// On empty canvas the press starts dragging the window. On a box the controller decides: -1 passes
// the press to the box, 1 closes the pop-up at the release, and anything else, including no
// answer, swallows it.
void PatcherClickScreen::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *box = boxUnderMouse(e);
    if (!box) {
        grabHolderFocus();
        draggingWindow_ = true;
        if (holderWindow_) dragger_.startDraggingComponent(holderWindow_, e.getEventRelativeTo(holderWindow_));
        return;
    }
    const atom r = request("clickaction", box->getBox());
    const long answer = atom_gettype(&r) == atomtype_long ? atom_getlong(&r) : 0;
    if (answer == -1) {
        mouseDownBox_ = box;
        box->mouseDown(e.getEventRelativeTo(box));
        grabHolderFocus();
    } else if (answer == 1) {
        // Closed at the release: a window hidden under the held button never hears it,
        // and the toolkit would take the button for still down at the next press.
        closeOnRelease_ = true;
    }
}

void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e)
{
    if (mouseDownBox_) {
        mouseDownBox_->mouseDrag(e.getEventRelativeTo(mouseDownBox_.getComponent()));
        // Tested again, since the box's own drag handler may have led to its deletion.
        if (mouseDownBox_) setMouseCursor(mouseDownBox_->getMouseCursor());
    } else if (draggingWindow_ && holderWindow_) {
        dragger_.dragComponent(holderWindow_, e.getEventRelativeTo(holderWindow_), nullptr);
    }
}

void PatcherClickScreen::mouseUp(const juce::MouseEvent &e)
{
    if (closeOnRelease_) {
        // Cleared before closing, so the next press after the window is shown again starts afresh.
        closeOnRelease_ = false;
        if (holderWindow_) holderWindow_->closeByController();
        return;
    }
    if (!mouseDownBox_) return;
    BoxComponent *box = mouseDownBox_.getComponent();
    // Forgotten before the box is told, so whatever its mouseUp sets off finds no press pending.
    // The local pointer is used for the call.
    mouseDownBox_ = nullptr;
    box->mouseUp(e.getEventRelativeTo(box));
}

// The answers mean the same as for a click, except that 1 closes the window at once instead of
// waiting for a release.
void PatcherClickScreen::mouseDoubleClick(const juce::MouseEvent &e)
{
    BoxComponent *box = boxUnderMouse(e);
    if (!box) {
        grabHolderFocus();
        return;
    }
    const atom r = request("doubleclickaction", box->getBox());
    const long answer = atom_gettype(&r) == atomtype_long ? atom_getlong(&r) : 0;
    if (answer == -1) {
        mouseDownBox_ = box;
        box->mouseDoubleClick(e.getEventRelativeTo(box));
        grabHolderFocus();
    } else if (answer == 1 && holderWindow_) {
        holderWindow_->closeByController();
    }
}

// Lets the controller steer by keys. An object answer moves the highlight to that box, long 1
// closes the pop-up, and other answers leave the key unhandled. The time is noted first, for
// mouseMove's 100 ms rule.
bool PatcherClickScreen::keyPressed(const juce::KeyPress &key)
{
    lastKeyTime_ = juce::Time::getMillisecondCounter();
    const bool tab = key.getKeyCode() == juce::KeyPress::tabKey;
    // Tab removes the button before the controller is asked; if the answer is a box,
    // assignTrackingBox may put up a new one.
    if (tab) deletePrototypeButton();
    atom code;
    atom_setlong(&code, ruv_keycode_from_juce_keycode(key.getKeyCode()));
    const atom r = request("keyaction", trackingBox_, &code);
    if (atom_gettype(&r) == atomtype_obj) {
        // The object may be null, which takes the highlight away. The box already tracked counts
        // as no change, and the key is left unhandled.
        auto *next = static_cast<object *>(atom_getobj(&r));
        if (next == trackingBox_) return false;
        assignTrackingBox(next);
        hoverBox_ = nullptr;
        const atom caption = next ? request("caption", next) : atom{};
        trackingCaption_ = next && atom_gettype(&caption) == atomtype_sym ? atom_getsym(&caption) : nullptr;
        repaint();
        return true;
    }
    if (atom_gettype(&r) != atomtype_long) return false;
    if (atom_getlong(&r) == 1) {
        if (holderWindow_) holderWindow_->closeByController();
        return true;
    }
    if (tab) {
        // An unanswered Tab drops the highlight. The fields are cleared directly, as the button
        // was already deleted above.
        hoverBox_ = nullptr;
        trackingBox_ = nullptr;
        trackingCaption_ = nullptr;
        repaint();
    }
    return false;
}

// Clears what an earlier showing left behind; vis calls it before the window appears, so no old
// highlight or pending close carries over.
void PatcherClickScreen::reset()
{
    closeOnRelease_ = false;
    hoverBox_ = nullptr;
    trackingCaption_ = nullptr;
    trackingBox_ = nullptr;
    deletePrototypeButton();
}

void PatcherClickScreen::deletePrototypeButton()
{
    prototypeButton_.reset();
}

// Moves the highlight to a box, or to none for null, and gives it a prototype button if the
// controller's "specialcount" is not zero. A count of 3 puts up a button reading 3. The old button
// is removed in every case, and the caller does the repaint.
void PatcherClickScreen::assignTrackingBox(object *box)
{
    deletePrototypeButton();
    trackingBox_ = box;
    BoxComponent *component = box && canvas_ ? canvas_->boxComponentFromBox(box) : nullptr;
    if (!component) return;
    const atom r = request("specialcount", box);
    const long count = atom_gettype(&r) == atomtype_long ? atom_getlong(&r) : 0;
    if (!count) return;
    prototypeButton_ = std::make_unique<PrototypeButtonComponent>(component, count, this);
    addAndMakeVisible(prototypeButton_.get());
    prototypeButton_->updateComponentBounds();
}

// Called by the button from its own mouseUp. Deleting the button here means the caller must not
// use itself after this returns. The tracking state is cleared before "specialclick" goes out, and
// the screen is repainted if the answer is a long other than 0.
void PatcherClickScreen::prototypeButtonClickedFor(object *box)
{
    trackingCaption_ = nullptr;
    trackingBox_ = nullptr;
    deletePrototypeButton();
    const atom r = request("specialclick", box);
    if (atom_gettype(&r) == atomtype_long && atom_getlong(&r) != 0) repaint();
}

void PatcherClickScreen::invis()
{
    send_plain(controller_, "invisaction");
}

// Draws the frame round the tracked box and the caption below it. Nothing is drawn for a box that
// has been freed or has no patching rectangle.
void PatcherClickScreen::paint(juce::Graphics &g)
{
    if (!trackingBox_ || !canvas_ || object_isnogood(trackingBox_)) return;
    rect r{};
    if (jbox_get_patching_rect(trackingBox_, &r) != RUV_ERR_NONE) return;
    const ZoomController &zoom = canvas_->getZoomController();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners are converted, rather than one corner and a size, so that the zoom applies to
    // the width and height as well.
    zoom.canvasToComponentPosition(this, r.x, r.y, x0, y0);
    zoom.canvasToComponentPosition(this, r.x + r.width, r.y + r.height, x1, y1);
    const juce::Rectangle<float> frame = juce::Rectangle<int>(x0, y0, x1 - x0, y1 - y0).toFloat().expanded(4.0f);
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(frame, 4.0f, 2.0f);
    if (!trackingCaption_) return;
    const juce::Font font = caption_font();
    const juce::String text = juce::String::fromUTF8(trackingCaption_->name);
    const float tw = font.getStringWidthFloat(text);
    const float fh = font.getHeight();
    const float c = frame.getCentreX();
    const float b = frame.getBottom();
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    // The caption is centred under the frame, with the plate a little wider than the text. For a
    // centre of 100, a bottom of 50 and a text 40 wide, the plate runs from 77 to 127 starting at
    // 52 down, and the text begins at 82, two pixels lower than the plate.
    g.fillRoundedRectangle(c - tw / 2 - 3, b + 2, tw + 10, fh + 3, 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(c - tw / 2 + 2, b + 4, tw + 4, fh), juce::Justification::centredLeft,
               false);
}

// ---- the prototype button -------------------------------------------------------------

juce::Font PrototypeButtonComponent::font()
{
    return caption_font();
}

PrototypeButtonComponent::PrototypeButtonComponent(BoxComponent *box, long count, PatcherClickScreen *clickScreen)
    : ZoomableComponent(box->getCanvas().getZoomController()), box_(box), clickScreen_(clickScreen),
      count_(count)
{
    // The count does not change during the button's life, so its text is measured once.
    calculateSize();
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    // Listening to the box lets the button follow it when it moves or is resized.
    box->addComponentListener(this);
}

PrototypeButtonComponent::~PrototypeButtonComponent()
{
    setComponentEffect(nullptr);
    if (box_) box_->removeComponentListener(this);
}

void PrototypeButtonComponent::calculateSize()
{
    const juce::Font f = font();
    // Rounded up, so a width of 15.2 becomes 16 and the last digit keeps its room.
    textWidth_ = juce::roundToInt(std::ceil(f.getStringWidthFloat(juce::String(count_))));
    textHeight_ = juce::roundToInt(f.getHeight());
}

// Centres the button on the box's top edge, half above and half below it. For a text of 10 by 16
// the button is 24 by 22; over a box at (100, 50) that is 80 wide, it goes to x 140 - 12 = 128 and
// y 50 - 11 = 39. If the box has no rectangle for this view, its patching rectangle is used.
void PrototypeButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    width = textWidth_ + 14;
    height = textHeight_ + 6;
    rect r{};
    if (box_) {
        PatcherComponent &canvas = box_->getCanvas();
        if (jbox_get_rect_for_view(box_->getBox(), canvas.getView(), &r) != RUV_ERR_NONE)
            jbox_get_patching_rect(box_->getBox(), &r);
    }
    x = r.x + r.width / 2 - width / 2;
    y = r.y - height / 2;
}

void PrototypeButtonComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateComponentBounds();
}

// Draws in local pixels and ignores the transform. The bounds already include the zoom, so only
// the font has to be scaled by hand. A held button is drawn one pixel down and to the right.
void PrototypeButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float offset = isDown_ ? 1.0f : 0.0f;
    const juce::Rectangle<float> area = getLocalBounds().toFloat().translated(offset, offset);
    g.setColour(isOver_ ? colour_.darker(0.4f) : colour_);
    g.fillEllipse(area);
    g.setColour(juce::Colours::white);
    const double zoom = getZoomController().getZoomFactor();
    g.setFont(font().withHeight(float(font().getHeight() * zoom)));
    g.drawText(juce::String(count_), area, juce::Justification::centred, false);
}

void PrototypeButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    isOver_ = true;
    repaint();
    jclue_writemessage("objectpalette", "protobutton");
}

void PrototypeButtonComponent::mouseExit(const juce::MouseEvent &)
{
    isOver_ = false;
    repaint();
    jclue_clear();
}

void PrototypeButtonComponent::mouseDown(const juce::MouseEvent &)
{
    isDown_ = true;
    repaint();
}

void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    isDown_ = false;
    repaint();
    // A press that turned into a drag does not count as a click.
    if (!e.mouseWasClicked() || !box_ || !clickScreen_) return;
    // The screen deletes this button: nothing of it is touched afterwards.
    clickScreen_->prototypeButtonClickedFor(box_->getBox());
}

// ---- the kernel class -----------------------------------------------------------------

namespace {

// The kernel object behind the window. The object header must come first, as the kernel handles
// the struct through an object pointer. The window belongs to it and is deleted in ph_free; the
// view and the target are only referred to.
struct t_jpatcherholder {
    object ob;
    void *obex;
    object *view;
    object *target;
    JPatcherHolderComponent *window;
};

ruvclass *g_class = nullptr;

long ph_setrect(t_jpatcherholder *x, rect *r);

// Expects the view, the target and the controller, in that order, each a non-null object.
// Everything that can be refused, including a view without a canvas or a program without a JUCE
// message manager, is checked before object_alloc, so a refusal leaves nothing to free.
void *ph_new(symbol *, long argc, atom *argv)
{
    if (argc < 3 || !argv || atom_gettype(argv) != atomtype_obj) return nullptr;
    for (long i = 0; i < 3; ++i)
        if (atom_gettype(argv + i) != atomtype_obj || !atom_getobj(argv + i)) return nullptr;
    auto *view = static_cast<object *>(atom_getobj(argv));
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    if (!canvas || !juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    auto *x = static_cast<t_jpatcherholder *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->view = view;
    x->target = static_cast<object *>(atom_getobj(argv + 1));
    x->window = new JPatcherHolderComponent(view, x->target, static_cast<object *>(atom_getobj(argv + 2)));
    rect r{};
    // The window opens with its content area on the view's own rectangle; ph_setrect adds the
    // border around it.
    patcherview_get_rect(view, &r);
    ph_setrect(x, &r);
    return x;
}

void ph_free(t_jpatcherholder *x)
{
    delete x->window;
    x->window = nullptr;
}

void ph_vis(t_jpatcherholder *x)
{
    if (x->window) x->window->vis();
}

void ph_invis(t_jpatcherholder *x)
{
    if (x->window) x->window->invis();
}

void ph_settitle(t_jpatcherholder *) {}

// Reports the content area, not the window: the border is taken off each side. It is the reverse
// of ph_setrect, and the two must stay so, or the window would creep each time its rectangle was
// read and set again.
long ph_getrect(t_jpatcherholder *x, rect *r)
{
    if (!x->window || !r) return RUV_ERR_GENERIC;
    const juce::Rectangle<int> b = x->window->getBounds();
    const juce::BorderSize<int> border = x->window->getBorderThickness();
    r->x = b.getX() + border.getLeft();
    r->y = b.getY() + border.getTop();
    r->width = b.getWidth() - border.getLeftAndRight();
    r->height = b.getHeight() - border.getTopAndBottom();
    return RUV_ERR_NONE;
}

// Takes the rectangle of the content and grows it by the border. With a border of 4, a rectangle
// at (100, 100) of 300 by 200 gives a window at (96, 96) of 308 by 208.
long ph_setrect(t_jpatcherholder *x, rect *r)
{
    if (!x->window || !r) return RUV_ERR_GENERIC;
    const juce::BorderSize<int> border = x->window->getBorderThickness();
    x->window->setBounds(juce::roundToInt(r->x - border.getLeft()), juce::roundToInt(r->y - border.getTop()),
                         juce::roundToInt(border.getLeftAndRight() + r->width),
                         juce::roundToInt(border.getTopAndBottom() + r->height));
    // Applies only when the controller's options asked for a constrainer. A content of 300 by 200
    // fixes the ratio at 1.5; a height of 0 is skipped because it would be divided by.
    if (juce::ComponentBoundsConstrainer *c = x->window->getOwnConstrainer(); c && r->height != 0)
        c->setFixedAspectRatio(r->width / r->height);
    return RUV_ERR_NONE;
}

void ph_getdefaultfocuscomponent(t_jpatcherholder *x, juce::Component **out)
{
    if (out) *out = x->window;
}

long ph_paintsbackground(t_jpatcherholder *)
{
    return 1;
}

void ph_getcomponentpeer(t_jpatcherholder *x, juce::ComponentPeer **out)
{
    // Also null while the window is off the desktop, since it has a peer only there.
    if (out) *out = x->window ? x->window->getPeer() : nullptr;
}

}  // namespace

void jpatcherholder_initclass(void)
{
    // Made at the first look-up of its name, or by a direct call: once either way.
    DeferredMaker making(jpatcherholder_initclass);
    // g_class is tested too, so a class already made is not registered a second time.
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("jpatcherholder", as_method(ph_new), as_method(ph_free), sizeof(t_jpatcherholder),
                            nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(t_jpatcherholder, obex));
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"vis", as_method(ph_vis)},
        {"invis", as_method(ph_invis)},
        {"settitle", as_method(ph_settitle)},
        {"getrect", as_method(ph_getrect)},
        {"setrect", as_method(ph_setrect)},
        {"getdefaultfocuscomponent", as_method(ph_getdefaultfocuscomponent)},
        {"paintsbackground", as_method(ph_paintsbackground)},
        {"getcomponentpeer", as_method(ph_getcomponentpeer)},
    };
    // These methods take C pointers rather than atoms; atomtype_cant keeps them from being called
    // by a message in a patch.
    for (const auto &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
    class_register(S("nobox"), c);
    // ph_new allocates from g_class, so it is set once the class is complete and registered.
    g_class = c;
}
