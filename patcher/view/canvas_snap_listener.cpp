// The sizing listener's side of a gesture: which box a move or resize snaps by, the
// readout of the change (in a bubble beside the boxes or in the clue window), the
// readout while the initial window rectangle is dragged, and when the guides go.
#include <cmath>
#include <cstdio>

#include "patcher/view/canvas_snap.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/zoom.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// The preference is read again at each call, so one gesture's begin, steps and end each go by its
// value at that moment.
bool layout_bubbles()
{
    return preferences_getlong(gensym("layoutbubbles")) != 0;
}

// Bubbles are windows of their own: without a display there is nowhere to put one.
bool can_show_windows()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The readouts must use the rectangle of the mode on show, since a box keeps separate rectangles
// for patching and presentation.
symbol *rect_name(PatcherComponent *canvas)
{
    return gensym(canvas->getPresentation() ? "presentation_rect" : "patching_rect");
}

// A missing component or an unset property counts as 0, and the change shown then equals the full
// coordinate.
double start_value(BoxComponent *c, const juce::Identifier &id)
{
    return c ? static_cast<double>(c->getProperties().getWithDefault(id, 0.0)) : 0.0;
}

// Cuts toward zero, so 7.9 gives 7 and -3.7 gives -3. Infinity and NaN give 0, because converting
// them to int is undefined.
int truncated(double v)
{
    return std::isfinite(v) ? static_cast<int>(v) : 0;
}

const char *description_of(object *box)
{
    symbol *s = object_attr_getsym(box, gensym("description"));
    return s && s->name ? s->name : "";
}

// The current boxes and their span.
struct CurrentBoxes {
    long count = 0;
    atom *boxes = nullptr;
    rect span{0, 0, 0, 0};
    ~CurrentBoxes()
    {
        if (boxes) sysmem_freeptr(boxes);
    }
    // Only a mouse gesture reads the span (a keyboard nudge shows no readout).
    bool take(PatcherComponent *canvas, bool withSpan)
    {
        // An error and an empty list both give false, so after true there is at least one box and
        // first() has an element to read.
        if (canvas->getCurrentBoxes(&count, &boxes) != 0 || count == 0) return false;
        if (withSpan)
            jpatcher_boxspan(reinterpret_cast<jpatcher *>(canvas->getPatcher()), canvas->getView(), count,
                             boxes, &span);
        return true;
    }
    object *first() const { return count > 0 ? static_cast<object *>(atom_getobj(boxes)) : nullptr; }
};

BoxComponent *box_near_mouse(PatcherComponent *canvas)
{
    return dynamic_cast<BoxComponent *>(canvas->getNearComponent());
}

}  // namespace

SizingPatcherComponentListener::~SizingPatcherComponentListener()
{
    stopTimer();
    delete bubble_.getComponent();
    freeAlignmentGuides(false);
}

// A corner mode moves two edges and a side mode one: SizeBottomRight gives 4 | 8 = 12, SizeTop
// gives 2. An unknown mode gives 0, meaning no edge moves.
int SizingPatcherComponentListener::flagsForSizingMode(int mode)
{
    switch (mode) {
        case SizeTopLeft:
            return SnapLeft | SnapTop;
        case SizeTop:
            return SnapTop;
        case SizeTopRight:
            return SnapTop | SnapRight;
        case SizeRight:
            return SnapRight;
        case SizeBottomRight:
            return SnapRight | SnapBottom;
        case SizeBottom:
            return SnapBottom;
        case SizeBottomLeft:
            return SnapLeft | SnapBottom;
        case SizeLeft:
            return SnapLeft;
        default:
            return 0;
    }
}

MyBubbleMessageComponent *SizingPatcherComponentListener::getReadoutBubble() const
{
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

// ---- gestures -------------------------------------------------------------------------

void SizingPatcherComponentListener::gestureBegin(bool fromMouse)
{
    // The timer of an earlier keyboard move may still be running; left alone, it would fire during
    // this gesture and remove its new guides.
    stopTimer();
    freeAlignmentGuides(false);
    // Kept for the whole gesture: movedBox picks its reference box by it, and gestureEnd decides
    // when the guides go.
    fromMouse_ = fromMouse;
    if (layout_bubbles()) makeAssistanceComponent();
}

void SizingPatcherComponentListener::gestureEnd(PatcherComponent *)
{
    if (layout_bubbles())
        freeAssistanceComponent();
    else
        jclue_clear();
    // After a mouse gesture the guides go at once. A key press begins and ends its gesture almost
    // together, so there they stay for guideDelay_ milliseconds to be seen.
    if (fromMouse_)
        freeAlignmentGuides(true);
    else
        startTimer(guideDelay_);
}

void SizingPatcherComponentListener::moveBoxBegin(PatcherComponent *, bool fromMouse)
{
    gestureBegin(fromMouse);
}

void SizingPatcherComponentListener::sizeBoxBegin(PatcherComponent *, bool fromMouse)
{
    gestureBegin(fromMouse);
}

void SizingPatcherComponentListener::movedBox(PatcherComponent *canvas)
{
    CurrentBoxes current;
    if (!current.take(canvas, fromMouse_)) return;
    object *reference = nullptr;
    // The reference is the box near the mouse if it is selected, otherwise the moving box that
    // jpatcher_nearestbox finds for the top left corner of the span. A keyboard move has no such
    // mouse position to go by and takes the first box.
    if (fromMouse_) {
        BoxComponent *near = box_near_mouse(canvas);
        if (!near) return;
        if (canvas->isBoxSelected(near->getBox()))
            reference = near->getBox();
        else
            jpatcher_nearestbox(reinterpret_cast<jpatcher *>(canvas->getPatcher()), canvas->getView(),
                                current.count, current.boxes, &reference, current.span.x, current.span.y);
    } else {
        reference = current.first();
    }
    if (!reference) return;
    snapBoxes(canvas, current.count, current.boxes, reference, SnapLeft | SnapTop | SnapWhole);
    if (!fromMouse_) return;

    rect r{0, 0, 0, 0};
    // Read after snapBoxes, so the numbers shown are those of the corrected position.
    jbox_get_rect_for_sym(reference, rect_name(canvas), &r);
    BoxComponent *c = canvas->boxComponentFromBox(reference);
    // The difference is taken first and then cut: from a start of 100.5 to 108.2 is 7.7, shown as
    // 7, beside an x of 108.
    const int dx = truncated(r.x - start_value(c, PatcherComponent::PROP_START_X));
    const int dy = truncated(r.y - start_value(c, PatcherComponent::PROP_START_Y));
    char text[512];
    if (current.count == 1)
        std::snprintf(text, sizeof text, "%s\nΔx: %d Δy: %d, x: %d y: %d", description_of(reference), dx, dy,
                      truncated(r.x), truncated(r.y));
    else
        std::snprintf(text, sizeof text, "Δx: %d Δy: %d", dx, dy);
    showReadout(canvas, &current.span, text, current.count == 1 ? "Move Object" : "Move Objects");
}

// The box near the mouse decides the snap, but the numbers come from the first current box. Unlike
// movedBox, this shows a readout however the gesture began, so it always takes the span.
void SizingPatcherComponentListener::sizedBox(PatcherComponent *canvas)
{
    CurrentBoxes current;
    if (!current.take(canvas, true)) return;
    BoxComponent *near = box_near_mouse(canvas);
    if (!near) return;
    snapBoxes(canvas, current.count, current.boxes, near->getBox(),
              flagsForSizingMode(canvas->getGesture().sizingMode));

    object *first = current.first();
    rect r{0, 0, 0, 0};
    jbox_get_rect_for_sym(first, rect_name(canvas), &r);
    BoxComponent *c = canvas->boxComponentFromBox(first);
    const int dw = truncated(r.width - start_value(c, PatcherComponent::PROP_START_WIDTH));
    const int dh = truncated(r.height - start_value(c, PatcherComponent::PROP_START_HEIGHT));
    const int w = truncated(r.width), h = truncated(r.height);
    char text[512];
    if (current.count > 1)
        std::snprintf(text, sizeof text, "Δw: %d Δh: %d", dw, dh);
    else if (jbox_get_growboth(first))
        std::snprintf(text, sizeof text, "%s\nΔw: %d Δh: %d, w: %d h: %d", description_of(first), dw, dh, w,
                      h);
    else
        std::snprintf(text, sizeof text, "%s\nΔw: %d, w: %d h: %d", description_of(first), dw, w, h);
    showReadout(canvas, &current.span, text, current.count == 1 ? "Size Object" : "Size Objects");
}

void SizingPatcherComponentListener::showReadout(PatcherComponent *canvas, rect *span, const char *text,
                                                 const char *title)
{
    // The bubble can be absent even with the preference on, as when there is no display; the text
    // then goes to the clue window.
    if (layout_bubbles() && getReadoutBubble())
        showAt(canvas, span, text);
    else
        jclue_writetext(0, str_tr(title), text);
}

// ---- the initial window rectangle ---------------------------------------------------

void SizingPatcherComponentListener::sizeOpenRectBegin(PatcherComponent *)
{
    if (layout_bubbles()) makeAssistanceComponent();
}

void SizingPatcherComponentListener::sizedOpenRect(PatcherComponent *canvas)
{
    object *patcher = canvas->getPatcher();
    const CanvasGesture &g = canvas->getGesture();
    double open[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, gensym("openrect"), 4, open);
    double w = open[2];
    const double h = open[3];
    // With a device width in use, the drag changes that attribute, so the width comes from it
    // instead of from openrect.
    if (g.openRectDevice) w = object_attr_getfloat(patcher, gensym("devicewidth"));
    const int dw = truncated(w - g.openRect[2]), dh = truncated(h - g.openRect[3]);
    char text[512];
    if (g.openRectWidth && g.openRectHeight)
        std::snprintf(text, sizeof text, "Δw: %d Δh: %d, w: %d h: %d", dw, dh, truncated(w), truncated(h));
    else if (g.openRectWidth && g.openRectDevice)
        std::snprintf(text, sizeof text, "Δw: %d, w: %d", dw, truncated(w));
    else if (g.openRectWidth)
        std::snprintf(text, sizeof text, "Δw: %d, w: %d h: %d", dw, truncated(w), truncated(h));
    else
        std::snprintf(text, sizeof text, "Δh: %d, w: %d h: %d", dh, truncated(w), truncated(h));
    if (!layout_bubbles() || !getReadoutBubble()) {
        jclue_writetext(0, str_tr("Initial Window Size"), text);
        return;
    }
    // The corner of the initial window area, where the drag happens.
    rect corner{std::max(0.0, w - 100), std::max(0.0, h - 100), std::min(w, 100.0), std::min(h, 100.0)};
    showAt(canvas, &corner, text);
}

void SizingPatcherComponentListener::sizeOpenRectEnd(PatcherComponent *)
{
    if (layout_bubbles())
        freeAssistanceComponent();
    else
        jclue_clear();
}

// ---- bubble and guides --------------------------------------------------------------

void SizingPatcherComponentListener::makeAssistanceComponent()
{
    // A bubble still up from an earlier gesture goes first, so there is at most one. The safe
    // pointer is null if it has already deleted itself, and deleting null does nothing.
    delete bubble_.getComponent();
    bubble_ = nullptr;
    if (!can_show_windows()) return;
    auto *bubble = new MyBubbleMessageComponent();
    bubble->setFadeTimes(0, 0);
    // The bubble goes on the desktop as a temporary window that ignores clicks and keys
    // when it first shows, so a keyboard nudge, which shows no readout, makes no window.
    bubble_ = bubble;
}

void SizingPatcherComponentListener::freeAssistanceComponent()
{
    if (auto *bubble = getReadoutBubble()) bubble->fadeOutAndDelete();
    // Let go at once, so a new gesture can't find or delete the bubble while it fades; from here
    // it deletes itself.
    bubble_ = nullptr;
}

void SizingPatcherComponentListener::showAt(PatcherComponent *canvas, rect *r, const char *text)
{
    auto *bubble = getReadoutBubble();
    if (!bubble || !r) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->canvasToScreen(r->x, r->y, x0, y0);
    canvas->canvasToScreen(r->x + r->width, r->y + r->height, x1, y1);
    // The 10 is added after conversion to screen coordinates, so the gap doesn't grow with the
    // zoom. Corners at 200, 100 and 300, 150 give an area at 190, 90 of 120 by 70.
    const juce::Rectangle<int> area(x0 - 10, y0 - 10, std::max(0, x1 - x0 + 20), std::max(0, y1 - y0 + 20));
    bubble->showAt(area, juce::String::fromUTF8(text));
}

void SizingPatcherComponentListener::freeAlignmentGuides(bool fade)
{
    for (auto *guide : {&horizontal_, &vertical_}) {
        if (!*guide) continue;
        if (fade && (*guide)->isShowing() && PatcherComponent::s_boxfadetime > 0)
            if (auto *animator = canvas_animator(true))
                animator->fadeOut(guide->get(), PatcherComponent::s_boxfadetime);
        // The guide is deleted as soon as the fade has started, so the fade can't depend on the
        // component staying alive.
        guide->reset();
    }
}

void SizingPatcherComponentListener::timerCallback()
{
    // A juce::Timer repeats until stopped, and this one is wanted once per keyboard gesture.
    stopTimer();
    freeAlignmentGuides(true);
}
