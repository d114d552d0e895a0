// The canvas's hover listeners: the assistance bubble of inlets and outlets (after a
// delay, shorter when the mouse moves on to the next port of the same box), the clue
// text while connecting, port and box highlights, and the mouse-near look and resize
// cursor of cords.
#include "patcher/view/canvas_listeners.h"

#include <cstring>

#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/canvas_probes.h"
#include "patcher/view/canvas_snap.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jinlet.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"
#include "ruv/translation.h"

namespace {

// Both delays are in milliseconds and go to startTimer; the two windows below are compared with
// systime_ms differences, and the window for inlets is twice that for outlets.
constexpr int kDelayMs = 750;
constexpr int kNextPortDelayMs = 200;
constexpr uint32_t kNextOutletWindowMs = 1000;
constexpr uint32_t kNextInletWindowMs = 2000;

bool command_down()
{
    return juce::ModifierKeys::currentModifiers.isCommandDown();
}

// Null when nothing is near the mouse or when the near component is a cord, so every caller tests
// the result.
BoxComponent *near_box(PatcherComponent *canvas)
{
    return dynamic_cast<BoxComponent *>(canvas->getNearComponent());
}

bool assistance_on()
{
    return preferences_getlong(gensym("assistance")) != 0;
}

// The box's assistance text for an inlet (kind 1) or outlet (kind 2), and whether an
// inlet is cold.
std::string assistance_text(object *box, long kind, long index, bool &cold)
{
    cold = false;
    // A box that is null, already freed or without an object gives empty text, and cold stays
    // false.
    if (!box || object_isnogood(box) || !jbox_get_object(box)) return {};
    // Zero-filled, so the result is an empty string if no text gets written.
    char text[ASSIST_BUFSIZE] = {0};
    char flag = 0;
    assist_getstring(reinterpret_cast<jbox *>(box), kind, index, text, &flag);
    // The flag counts for inlets only; an outlet is never reported as cold.
    cold = kind == ASSIST_INLET && flag != 0;
    return text;
}

juce::Colour theme(const char *name, juce::Colour fallback)
{
    return jcolor_juce(name, fallback);
}

// Which way the bubble leans while a cord is being connected, so that it keeps off the
// cord: right of a cord that comes from well left of the box, else left.
int connecting_bias(const PatcherComponent &canvas, double boxLeft)
{
    // Only the first pending cord is measured. With the box's left edge at 200, a cord starting at
    // 100 gives 1 (100 < 180), one spanning 190 to 195 gives 0, and one spanning 190 to 250 gives
    // -1.
    if (!canvas.hasPendingLines()) return 0;
    rect cord{};
    jpatchline_getbounds(canvas.getPendingLines().front().line, &cord);
    if (cord.x < boxLeft - 20) return 1;
    if (cord.x + cord.width <= boxLeft) return 0;
    return -1;
}

}  // namespace

// ---- the assistance bubble ----------------------------------------------------------

AssistanceComponent::AssistanceComponent(PatcherComponent &canvas) : canvas_(canvas)
{
    // Lets the mouse through to the canvas, for this component and its children alike.
    setInterceptsMouseClicks(false, false);
}

AssistanceComponent::~AssistanceComponent()
{
    // The bubble outlives this component: it is told to fade and then deletes itself. The safe
    // pointer reads null if it has already gone.
    if (auto *bubble = getBubble()) bubble->fadeOutAndDelete();
    // With assistance off, show() put the text into the clue, so it has to be taken out here.
    if (!assistance_on()) jclue_clear();
}

MyBubbleMessageComponent *AssistanceComponent::getBubble() const
{
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

// Works from the canvas's near component, state and index at the time of the call, and returns
// without a bubble when they don't describe a port of a box.
void AssistanceComponent::show()
{
    BoxComponent *box = near_box(&canvas_);
    const long kind = canvas_.getNearState();
    if (!box || (kind != PatcherComponent::HitInlet && kind != PatcherComponent::HitOutlet)) return;
    const bool outlet = kind == PatcherComponent::HitOutlet;
    const long index = canvas_.getNearIndex();
    object *b = box->getBox();

    rect r{};
    jbox_get_patching_rect(b, &r);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners are converted, so the size on screen follows the canvas's zoom as well as its
    // position.
    canvas_.canvasToScreen(r.x, r.y, x0, y0);
    canvas_.canvasToScreen(r.x + r.width, r.y + r.height, x1, y1);
    const juce::Rectangle<int> boxOnScreen(x0, y0, x1 - x0, y1 - y0);
    rect port{};
    double extra = 0;
    // A nonzero result means the port has no placement; leaving here keeps a bubble from being
    // created for it.
    if (jbox_ioplacement(reinterpret_cast<jbox *>(b), canvas_.getView(), index, &port, &extra,
                         outlet ? 1 : 0) != 0)
        return;
    int ax = 0, ay = 0;
    // The port's rectangle is relative to the box: with the box at x 100 and a port at x 10 of
    // width 8, the anchor is at canvas x 114.
    canvas_.canvasToScreen(r.x + port.x + port.width / 2, r.y + port.y + port.height / 2, ax, ay);

    bool cold = false;
    const std::string text = assistance_text(b, outlet ? ASSIST_OUTLET : ASSIST_INLET, index, cold);
    const juce::Colour marker =
        outlet ? theme("patcher_outlet", juce::Colours::darkgrey)
               : theme(cold ? "patcher_cool_inlet" : "patcher_hot_inlet", juce::Colours::darkgrey);
    const juce::Colour background = theme("assistance_background", juce::Colour(255, 255, 204));
    const juce::Colour foreground = theme("assistance_text", juce::Colours::black);

    auto *bubble = getBubble();
    // A bubble that still exists is refilled; a new one is made only the first time or after the
    // old one was deleted.
    if (!bubble) {
        bubble = new MyBubbleMessageComponent();
        bubble_ = bubble;
    }
    bubble->setFadeTimes(0, 0);
    // The circle's size grows with the zoom: 3 at zoom 1, 6 at zoom 2.
    bubble->setUseCircle(true, 0, 3 * canvas_.getZoomFactor(),
                         outlet ? MyBubbleComponent::kCircleAtBottom : MyBubbleComponent::kCircleAtTop, cold);
    const bool showBubble = assistance_on();
    bubble->setShowBubble(showBubble);
    if (!showBubble) jclue_writetext(0, object_classname(jbox_get_object(b))->name, text.c_str());
    bubble->setShowArrow(false);
    bubble->setBias(connecting_bias(canvas_, r.x));
    bubble->setColours(background, background, background.darker(0.15f).withAlpha(1.0f));
    bubble->setUseActivityIndicator(true, juce::Colour(40, 40, 40), marker, true);
    bubble->textColour = foreground;
    bubble->setRound(4);
    bubble->showAt(ax, ay, boxOnScreen, juce::String::fromUTF8(text.c_str()));
}

// ---- the assistance listener --------------------------------------------------------

AssistancePatcherComponentListener::~AssistancePatcherComponentListener()
{
    // The timer must stop before the members that timerCallback uses are destroyed.
    stopTimer();
}

void AssistancePatcherComponentListener::enterArea(PatcherComponent *canvas, bool outlet)
{
    // With the command key down nothing is scheduled, and the last box and time stay as they were.
    if (command_down()) return;
    BoxComponent *box = near_box(canvas);
    const uint32_t now = systime_ms();
    const uint32_t window = outlet ? kNextOutletWindowMs : kNextInletWindowMs;
    // For outlets of one box entered at 5000 and 5900 ms, the second waits 200 ms, since 5900 <
    // 6000; entered at 6000 it waits the full 750. No box near also means the full delay.
    const int delay = box && box == lastBox_ && now < lastTime_ + window ? kNextPortDelayMs : kDelayMs;
    pending_ = canvas;
    // Starting a running timer begins its countdown again, so only the latest port entered gets a
    // bubble.
    startTimer(delay);
    // Stored after the delay was chosen from the previous values. The pointer is only compared,
    // never followed, so the box may be gone by then.
    lastBox_ = box;
    lastTime_ = now;

    const bool down = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    const char *text = nullptr;
    if (outlet)
        text = connecting_ ? (down ? "Release mouse button to connect to highlighted outlet"
                                   : "Click and drag to connect to highlighted outlet")
                           : "Click and drag to connect from the outlet";
    else
        text = connecting_ ? (down ? "Release mouse button to connect to highlighted inlet"
                                   : "Click to connect to highlighted inlet")
                           : "Drag to connect from this inlet";
    // The clue appears at once, without waiting for the timer.
    jclue_writetext(0, "connect", str_tr(text));
}

void AssistancePatcherComponentListener::mouseExitOutletArea(PatcherComponent *)
{
    assistance_.reset();
    jclue_clear();
}

void AssistancePatcherComponentListener::mouseExitInletArea(PatcherComponent *)
{
    assistance_.reset();
    jclue_clear();
    // A timer still running then finds no canvas and just stops.
    pending_ = nullptr;
}

void AssistancePatcherComponentListener::mouseConnectBegin(PatcherComponent *)
{
    // Selects the clue wording for the next port entered; the bubble for the current one goes.
    connecting_ = true;
    assistance_.reset();
}

void AssistancePatcherComponentListener::mouseConnectEnd(PatcherComponent *)
{
    connecting_ = false;
    assistance_.reset();
}

void AssistancePatcherComponentListener::timerCallback()
{
    if (pending_) makeAssistanceComponent(pending_);
    // A juce::Timer repeats until stopped, and the bubble is wanted once per entry.
    stopTimer();
}

void AssistancePatcherComponentListener::makeAssistanceComponent(PatcherComponent *canvas)
{
    patcherview *view = patcherview_cast(canvas->getView());
    // Presentation has no assistance bubble, and one left from before is removed.
    if (view && view->presentation) {
        assistance_.reset();
        return;
    }
    // The assignment destroys the previous component, whose destructor may clear the clue. Calling
    // show() afterwards keeps the newly written text.
    assistance_ = std::make_unique<AssistanceComponent>(*canvas);
    // Added without being made visible; it only needs the canvas as parent, as the bubble is a
    // separate component.
    canvas->addChildComponent(*assistance_);
    assistance_->show();
}

// ---- port and box highlights --------------------------------------------------------

void BoxIOComponentListener::hilite(PatcherComponent *canvas, bool outlet)
{
    BoxComponent *box = near_box(canvas);
    if (!box || command_down()) return;
    box->setHilitedInletOutlet(static_cast<int>(canvas->getNearIndex()), outlet);
}

void BoxIOComponentListener::unhilite(PatcherComponent *canvas, bool outlet)
{
    // Index -1 means no port. The command key isn't tested here, so a highlight set before the key
    // went down can still be removed.
    if (BoxComponent *box = near_box(canvas)) box->setHilitedInletOutlet(-1, outlet);
}

void BoxIOComponentListener::mouseEnterBox(PatcherComponent *canvas)
{
    BoxComponent *box = near_box(canvas);
    if (!box || command_down()) return;
    box->setHover(true);
    box->repaint();
    // Remembered because the canvas's near component may be another one by the time of the exit.
    hovered_ = box;
}

void BoxIOComponentListener::mouseExitBox(PatcherComponent *)
{
    // Null if the box was deleted while hovered, in which case there is nothing to restore.
    if (BoxComponent *box = hovered_.getComponent()) {
        box->setHover(false);
        box->repaint();
    }
    hovered_ = nullptr;
}

// ---- cords ---------------------------------------------------------------------------

PatchlinePatcherComponentListener::~PatchlinePatcherComponentListener()
{
    stopTimer();
}

void PatchlinePatcherComponentListener::mouseEnterLine(PatcherComponent *canvas)
{
    // The previous cord loses its look and the cursor is reset first, so at most one cord is
    // marked.
    handleMouseExitLine();
    auto *line = dynamic_cast<PatchlineComponent *>(canvas->getNearComponent());
    if (!line) return;
    line->setMouseIsOver(true);
    line_ = line;
    long count = 0;
    atom *points = nullptr;
    if (object_attr_getvalueof(line->getLine(), gensym("midpoints"), &count, &points) != 0) return;
    // The attribute is a flat list of x and y: 6 atoms are 3 midpoints.
    const long midpoints = count / 2;
    const long s = canvas->getNearIndex();
    // The near index is used as a segment number, and only segments with a midpoint at both ends
    // pass. With 3 midpoints these are 1 and 2; segment 1 reads atoms 0 to 3, segment 2 atoms 2 to
    // 5. The end segments would read outside the array.
    if (s > 0 && s < midpoints) {
        const double xa = atom_getfloat(points + 2 * (s - 1)), ya = atom_getfloat(points + 2 * (s - 1) + 1);
        const double xb = atom_getfloat(points + 2 * s), yb = atom_getfloat(points + 2 * s + 1);
        juce::MouseCursor cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
        // A vertical segment, with equal x, moves sideways and a horizontal one up and down; the
        // comparison is exact, so any slant keeps the four-way cursor.
        if (xa == xb)
            cursor = juce::MouseCursor::LeftRightResizeCursor;
        else if (ya == yb)
            cursor = juce::MouseCursor::UpDownResizeCursor;
        if (auto *content = canvas->getContentComponent()) content->setMouseCursor(cursor);
    }
    // The array of atoms handed back by the attribute call is the caller's to free.
    if (points) sysmem_freeptr(points);
}

void PatchlinePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *line)
{
    // Freeing some other cord leaves the marked one alone.
    if (line && line == line_.getComponent()) handleMouseExitLine();
}

void PatchlinePatcherComponentListener::handleMouseExitLine()
{
    // Does nothing to the cursor when no cord is marked, so it can be called on every entry into a
    // port or box without disturbing a cursor set elsewhere.
    if (PatchlineComponent *line = line_.getComponent()) {
        line->setMouseIsOver(false);
        line_ = nullptr;
        if (auto *content = canvas_.getContentComponent())
            content->setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    stopTimer();
}

void make_canvas_listeners(PatcherComponent &canvas)
{
    // Notifications walk the list from its end: the event probe hears first.
    define_box_snap_margin();
    // Added first, so it hears each notification last, after the highlights and the cord's look
    // have been updated.
    canvas.addPatcherComponentListener(std::make_unique<AssistancePatcherComponentListener>());
    canvas.addPatcherComponentListener(std::make_unique<SizingPatcherComponentListener>(&canvas));
    canvas.addPatcherComponentListener(std::make_unique<SignalProbePatcherComponentListener>(canvas));
    canvas.addPatcherComponentListener(std::make_unique<PatchlinePatcherComponentListener>(canvas));
    canvas.addPatcherComponentListener(std::make_unique<BoxIOComponentListener>());
    canvas.addPatcherComponentListener(std::make_unique<EventProbePatcherComponentListener>(canvas));
}
