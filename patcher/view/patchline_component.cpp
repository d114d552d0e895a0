// Cord components on the canvas: the drawing context the cord paints into, hit tests
// through the cord's own answer, the hover shadow, the badges of watched, disabled
// and multichannel cords, the bubble with a watchpoint's last message and the dot
// that shows a stop of the message debugger.
#include "patcher/view/patchline_component.h"

#include <cmath>
#include <cstdio>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *name)
{
    return gensym(name);
}

// The cord's points as x, y pairs ("allpoints"), into a caller's vector.
std::vector<double> all_points(object *line)
{
    // Every failure yields an empty vector, so callers see a cord with no points rather than an
    // error.
    std::vector<double> out;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, S("allpoints"), &ac, &av) != RUV_ERR_NONE || !av) return out;
    // A trailing value without a partner is dropped: five atoms give two points.
    for (long k = 0; k + 1 < ac; k += 2) {
        out.push_back(atom_getfloat(av + k));
        out.push_back(atom_getfloat(av + k + 1));
    }
    // The attribute read allocates the atom array for the caller, so it is freed here once the
    // values are copied out.
    sysmem_freeptr(av);
    return out;
}

object *patcher_of(object *line)
{
    jpatchline *x = jpatchline_cast(line);
    return x ? reinterpret_cast<object *>(x->patcher) : nullptr;
}

// A line that does not cast to a cord, or a cord with no patcher, counts as unlocked.
bool patcher_locked(object *line)
{
    object *p = patcher_of(line);
    return p && jpatcher_get_locked(p);
}

bool cord_hidden_in_locked_patcher(object *line)
{
    return jpatchline_get_hidden(line) && patcher_locked(line);
}

// Returns a pointer to the toolkit path, not a copy; null when the cord has no path. A caller that
// wants to keep or transform it must copy it first.
juce::Path *toolkit_path(object *line)
{
    t_jpath *p = jpatchline_getpath(line);
    return p ? jgraphics_juce_path_from_path(p) : nullptr;
}

// Centres text in a square of the given side. The layout call centres it horizontally around a
// baseline at y 0; the second step centres it vertically by its bounding box.
void draw_centred_text(juce::Graphics &g, const juce::String &text, const juce::Font &font, float size)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, 0, size, juce::Justification::centred);
    const juce::Rectangle<float> b = glyphs.getBoundingBox(0, -1, true);
    // With a side of 20 and a box from y -10 to 0, the shift is (20 - 10) / 2 + 10 = 15, which
    // puts the box at 5 to 15.
    glyphs.moveRangeOfGlyphs(0, -1, 0, (size - b.getHeight()) / 2 - b.getY());
    glyphs.draw(g);
}

}  // namespace

// ---- badges ----

juce::Colour PatchlineBadgeComponent::monitorColour{0xff46a551};
// The four colours are static, so they are shared by all badges; the values here stand until a
// badge's constructor looks up the named colours.
juce::Colour PatchlineBadgeComponent::breakColour{0xffd93c2e};
juce::Colour PatchlineBadgeComponent::postColour{0xff3c78d8};
juce::Colour PatchlineBadgeComponent::disabledColour{0xff8f8f8f};

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent &owner)
    : ZoomableComponent(owner.getZoomController()), owner_(owner)
{
    // Looked up again for each new badge. Because the colours are shared, badges that already
    // exist use the result at their next paint too.
    jcolor_getjucecolor(S("patchline_badge_monitor"), monitorColour);
    jcolor_getjucecolor(S("patchline_badge_break"), breakColour);
    jcolor_getjucecolor(S("patchline_badge_post"), postColour);
    jcolor_getjucecolor(S("patchline_badge_disabled"), disabledColour);
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    // Clicks fall through the badge to whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
    // The badge follows its cord through the owner's change messages, so the destructor must
    // unregister it before the listener goes away.
    owner_.addChangeListener(this);
}

PatchlineBadgeComponent::~PatchlineBadgeComponent()
{
    owner_.removeChangeListener(this);
    // The component holds only a pointer to the effect, and shadow_ is a member that is destroyed
    // before the component base, so the pointer is cleared first.
    setComponentEffect(nullptr);
}

// Centres the badge on the middle of the cord's longest segment, and as a side effect refreshes
// distance_, the badge's place along the cord. The message animation uses that distance as its
// stopping point, so bounds must be recomputed after the cord changes shape.
void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    owner_.getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    x = cx - kSize / 2;
    y = cy - kSize / 2;
    width = kSize + 2;
    height = kSize + 2;
    // The centre is projected onto the path to get its distance along it. Without a path,
    // distance_ keeps its last value.
    if (t_jpath *path = jpatchline_getpath(owner_.getLine())) {
        double nx = 0, ny = 0;
        distance_ = static_cast<float>(jgraphics_path_getnearestpoint(path, cx, cy, &nx, &ny));
    }
}

void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    updateComponentBounds();
}

// Draws a disc whose colour tells the wiretap's flags, with the wiretap's id on it, or an "x" for
// a disabled cord. Disabled wins over the wiretap: flags then stay 0 and the id is not read.
void PatchlineBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *line = owner_.getLine();
    const bool disabled = object_attr_getchar(line, S("disabled")) != 0;
    const bool tracing = outlet_trace_get() != 0;
    const bool locked = patcher_locked(line);
    // Tested before the disabled state, so a hidden cord in a locked patcher shows no badge even
    // when it is disabled.
    if (cord_hidden_in_locked_patcher(line)) return;
    // In a locked patcher, a badge is drawn only while tracing is on or when the cord is disabled.
    if (!tracing && locked && !disabled) return;

    object *wiretap = jpatchline_get_wiretap(line);
    juce::String text;
    long flags = 0;
    if (disabled) {
        text = "x";
    } else if (wiretap) {
        const long id = wiretap_get_id(wiretap);
        // An id of -1 means there is no number to show, and the disc stays blank.
        if (id != -1) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%ld", id);
            text = buf;
        }
        flags = wiretap_get_flags(wiretap);
    }
    const juce::Font font("Arial", text.length() <= 1 ? 14.0f : 12.0f, juce::Font::bold);
    // With tracing off, the badge is dimmed to show that it is not in effect, but it stays
    // visible.
    const float alpha = tracing ? 1.0f : 0.4f;
    const float s = kSize;

    g.addTransform(transform);
    // Bits 1 and 2 alone get both colours: a full disc with a second one in it, inset by 0.2 of
    // the side and 0.6 wide, so it sits in the centre.
    if (flags == 3 && !disabled) {
        g.setColour(monitorColour.withMultipliedAlpha(alpha));
        g.fillEllipse(0, 0, s, s);
        g.setColour(breakColour.withMultipliedAlpha(alpha));
        g.fillEllipse(0.2f * s, 0.2f * s, 0.6f * s, 0.6f * s);
    } else {
        juce::Colour c = monitorColour;
        // The order of the tests sets the priority. Flags 7 give the break colour because bit 2 is
        // tested first, 5 gives the post colour, 1 the monitor colour, and 4 the disabled colour
        // because bit 1 is missing.
        if (disabled || (flags & 2))
            c = breakColour;
        else if (!(flags & 1))
            c = disabledColour;
        else if (flags & 4)
            c = postColour;
        g.setColour(c.withMultipliedAlpha(alpha));
        g.fillEllipse(0, 0, s, s);
    }
    g.setColour(
        (disabled || flags ? juce::Colours::white : juce::Colours::darkgrey).withMultipliedAlpha(alpha));
    draw_centred_text(g, text, font, s);
}

// Shows the first value of the cord's "channels" on a rounded square in a darker shade of the
// cord's own colour. The square stays blank if the attribute gives no value.
void PatchlineInfoBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *line = owner_.getLine();
    if (cord_hidden_in_locked_patcher(line)) return;
    juce::String text;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, S("channels"), &ac, &av) == RUV_ERR_NONE && av) {
        if (ac > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(atom_getlong(av)));
            text = buf;
        }
        sysmem_freeptr(av);
    }
    // The font shrinks so that longer counts fit the same square: "8" is set at 14, "16" at 12 and
    // "128" at 10.
    const float size = text.length() <= 1 ? 14.0f : text.length() == 2 ? 12.0f : 10.0f;
    const juce::Font font("Arial", size, juce::Font::bold);
    jrgba c{0, 0, 0, 1};
    object_attr_getjrgba(line, S("paintcolor"), &c);
    g.addTransform(transform);
    g.setColour(juce_color_from_jrgba(&c).darker(0.2f));
    g.fillRoundedRectangle(0, 0, kSize, kSize, 4);
    g.setColour(juce::Colours::white);
    draw_centred_text(g, text, font, kSize);
}

// ---- the watchpoint's bubble ----

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent &owner) : owner_(owner)
{
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153), false);
    setFadeTimes(0, 250);
    setDuration(1500);
}

// Fetches the wiretap's last message as text and shows it in a bubble pointing at the badge. It
// does nothing without a wiretap or when the message is empty. The owner must have a badge, which
// watchpointGotMessage() checks before calling.
void WatchpointDisplayComponent::show()
{
    object *wiretap = jpatchline_get_wiretap(owner_.getLine());
    if (!wiretap) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(wiretap, S("lastmessage"), &ac, &av) != RUV_ERR_NONE || !av) return;
    long size = 0;
    char *text = nullptr;
    const bool have = ac > 0 && atom_gettext(ac, av, &size, &text, 0) == RUV_ERR_NONE && text && *text;
    // The text is copied into a juce::String here, so both buffers can be freed before the bubble
    // is shown.
    const juce::String message = have ? juce::String::fromUTF8(text) : juce::String();
    // Freed on its own test rather than on have, since an empty text may still have been
    // allocated.
    if (text) sysmem_freeptr(text);
    sysmem_freeptr(av);
    if (message.isEmpty()) return;
    // The bubble is a desktop window of its own, added once and reused for later messages. It
    // ignores key presses so that typing still goes to the patcher.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    showAt(owner_.getBadge(), message);
}

// ---- the message animation ----

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent &owner,
                                                     PatchlineBadgeComponent *badge)
    : ZoomableComponent(owner.getZoomController()), owner_(owner), badge_(badge)
{
    setInterceptsMouseClicks(false, false);
    owner_.addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation()
{
    stopTimer();
    owner_.removeChangeListener(this);
}

// Keeps a copy of the cord's path, since the animation goes on measuring along it between updates.
// With no path the copy is empty and its length is 0.
void PatchlineMessageAnimation::updatePath()
{
    juce::Path *p = toolkit_path(owner_.getLine());
    path_ = p ? *p : juce::Path();
}

// The distance at which the dot stops: the badge if there is one, else halfway along path_. Call
// updatePath() first, or the middle is that of the old shape.
float PatchlineMessageAnimation::badgeOrMiddle() const
{
    return badge_ ? badge_->getDistanceAlongPath() : path_.getLength() / 2;
}

// Starts the dot at the beginning of the cord and runs it to the stopping point, where it rests
// and then starts over, until triggerContinueAnimation() or deleteAnimation() ends the loop.
// Calling it again restarts the run.
void PatchlineMessageAnimation::triggerBreakpointAnimation()
{
    updatePath();
    start_ = 0;
    end_ = badgeOrMiddle();
    startTime_ = juce::Time::getMillisecondCounter();
    position_ = start_;
    breakpoint_ = true;
    arrived_ = false;
    startTimer(kTick);
    updateComponentBounds();
}

// Runs the dot once from the stopping point to the end of the cord; the timer then has the owner
// delete the animation.
void PatchlineMessageAnimation::triggerContinueAnimation()
{
    updatePath();
    start_ = badgeOrMiddle();
    end_ = path_.getLength();
    startTime_ = juce::Time::getMillisecondCounter();
    position_ = start_;
    breakpoint_ = false;
    arrived_ = false;
    startTimer(kTick);
    updateComponentBounds();
}

// One timer serves two phases: short kTick steps while the dot travels, and a single kHoldTime
// wait once it has arrived at a breakpoint. The tick after that wait resets the dot to start_ and
// returns to the short interval.
void PatchlineMessageAnimation::timerCallback()
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    juce::uint32 elapsed = 0;
    if (arrived_) {
        position_ = start_;
        startTime_ = now;
        arrived_ = false;
        startTimer(kTick);
    } else {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
        // 0x10 gives 32.
        elapsed = now - startTime_;
    }
    if (elapsed < static_cast<juce::uint32>(kTravelTime)) {
        // Linear travel: from 0 to 120, half of kTravelTime puts the dot at 60.
        position_ = start_ + (end_ - start_) * static_cast<float>(elapsed) / kTravelTime;
    } else if (breakpoint_) {
        arrived_ = true;
        position_ = end_;
        startTimer(kHoldTime);
    } else {
        // Nothing may touch a member after this call, hence the return instead of falling through
        // to the bounds update.
        owner_.deleteAnimation();  // deletes this
        return;
    }
    updateComponentBounds();
}

// The cord has changed shape, so the path and the end distance are measured again. A travelling
// dot picks them up at its next tick; one that is resting must be moved here, as its next tick may
// be a whole hold time away.
void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *)
{
    updatePath();
    end_ = breakpoint_ ? badgeOrMiddle() : path_.getLength();
    if (arrived_) {
        position_ = end_;
        updateComponentBounds();
    }
}

// Position is a distance along the path, turned into a point here. The box is centred on that
// point, with 2 extra units of width and height.
void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    const juce::Point<float> at = path_.getPointAlongPath(position_);
    x = at.x - kDotSize / 2;
    y = at.y - kDotSize / 2;
    width = kDotSize + 2;
    height = kDotSize + 2;
}

void PatchlineMessageAnimation::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    g.addTransform(transform);
    g.setColour(juce::Colour(59, 182, 153).withAlpha(0.77f));
    // Inset by 1 on each side, so the ellipse's centre stays at kDotSize / 2, the point on the
    // path.
    g.fillEllipse(1, 1, kDotSize - 2, kDotSize - 2);
}

// ---- the cord component ----

const juce::Identifier PatchlineComponent::PROP_PATCHLINECOMPONENT("PatchlineComponent");

PatchlineComponent::PatchlineComponent(PatcherComponent &canvas, object *line)
    : SelectableComponent(canvas.getZoomController()), canvas_(canvas), line_(line)
{
    // A cord's bounds hold everything its paint draws.
    setPaintingIsUnclipped(true);
    getProperties().set(PROP_PATCHLINECOMPONENT, true);
    getProperties().set(selectedProperty(), false);
    setInterceptsMouseClicks(false, false);
    // Comes last because the badge is built from this component and asks for its line and zoom
    // controller, and because the canvas reference is needed to add it to the tools layer.
    updateBadge();
}

PatchlineComponent::~PatchlineComponent()
{
    // The bubble is held by a pointer that does not own it, so it is deleted by hand.
    delete watchpointDisplay_.getComponent();
    setComponentEffect(nullptr);
    // The animation goes before the badge, because it holds a plain pointer to it.
    animation_.reset();
    temporaryBadge_.reset();
    badge_.reset();
    handles_.clear();
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    rect r{0, 0, 0, 0};
    object_method(line_, S("getbounds"), &r);
    // The selection band and the hover shadow reach past the cord's stroke: the
    // component holds them too, or a repaint after deselecting or reshaping the cord
    // would leave their edges behind in the cord layer's image.
    const double pad = kSelectionBandWidth / 2;
    x = r.x - pad;
    y = r.y - pad;
    width = r.width + 2 * pad;
    height = r.height + 2 * pad;
}

symbol *PatchlineComponent::getType() const
{
    return S("patchline");
}

// How many pixels the hover shadow reaches past the component: the blur radius used in paint()
// plus one for rounding. At a zoom of 1.5 that is 3 + 1 = 4.
int PatchlineComponent::shadowReach() const
{
    return juce::roundToInt(2 * getZoomController().getZoomFactor()) + 1;
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // The toolkit sizes each fill's edge table to the clip: held to the cord (and its
    // hover shadow), a fill covers the cord's rows instead of the whole layer's.
    if (!g.reduceClipRegion(mouseOver_ ? getLocalBounds().expanded(shadowReach()) : getLocalBounds())) return;
    // Moves the drawing origin from the component's corner to the canvas origin, which the
    // transform expects. With the origin at (100, 50) and the component at (130, 80), the shift is
    // (-30, -30). The clip is set before this, since it is given in local coordinates.
    const juce::Point<int> origin = getZoomController().getOrigin();
    g.setOrigin(origin.x - getX(), origin.y - getY());
    if (mouseOver_)
        if (t_jpath *stroked = jpatchline_getstrokedpath(line_)) {
            // A copy, because applying the transform would otherwise change the cord's own path.
            // The shadow is drawn first so that the cord lies on top of it.
            juce::Path shadow(*jgraphics_juce_path_from_path(stroked));
            shadow.applyTransform(transform);
            const int radius = juce::roundToInt(2 * jgraphics_scale_factor_from_transform(transform));
            juce::DropShadow(juce::Colours::black, radius, {0, 0}).drawForPath(g, shadow);
        }
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    t_jgraphics *context = jgraphics_create_internal(g, transform, w, h);
    if (!context) return;
    object *view = canvas_.getView();
    // The cord finds its drawing context through the view, so the context is set just for the
    // length of the paint message and cleared before it is destroyed; otherwise the view would
    // keep a dangling pointer.
    patcherview_set_jgraphics(view, context);
    // While the canvas is moving things, the cord is told it is not selected, so it paints without
    // its selected look.
    object_method(line_, S("paint"), view, static_cast<long>(isSelected() && !canvas_.isMoving()),
                  static_cast<long>(mouseOver_));
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(context);
}

void PatchlineComponent::resized()
{
    // Tells the listeners, the badge and the animation, to place themselves again along the cord.
    sendChangeMessage();
    updateHandles();
}

void PatchlineComponent::updateHandles()
{
    for (auto &h : handles_)
        if (h->isShowing()) h->update();
}

// Takes ownership of a handle from the cord that holds it. Nothing happens if the handle is null,
// already here, or not found in its cord's list.
void PatchlineComponent::movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle)
{
    if (!handle || handle->getLineComponent() == this) return;
    std::unique_ptr<PatchlineHandleComponent> taken;
    if (PatchlineComponent *from = handle->getLineComponent()) {
        auto &theirs = from->handles_;
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
            if (it->get() == handle) {
                // Moved out before the erase, so that erasing the emptied entry does not destroy
                // the handle. The loop must stop there because the erase invalidates the iterator.
                taken = std::move(*it);
                theirs.erase(it);
                break;
            }
    }
    if (!taken) return;
    taken->setLineComponent(this);
    handles_.push_back(std::move(taken));
}

// Tests a small square around the point instead of a single pixel, so that thin cords can be
// picked. Its side grows with the zoom: 3.5 rounds to 4 at 100%, 7 at 200%, and it never falls
// below 1. The point is local, so the component's position is added.
bool PatchlineComponent::hitTest(int x, int y, int *segment)
{
    const float product = static_cast<float>(getZoomController().getZoomFactor()) * 3.5f;
    const int d = std::max(1, static_cast<int>(std::nearbyint(product)));
    return intersects({x + getX() - d / 2, y + getY() - d / 2, d, d}, segment);
}

// Settles the cheap cases by bounds first: no overlap is a miss, and a rectangle that covers the
// whole component is a hit. Only what lies between is put to the cord's "hittest", in canvas
// coordinates.
bool PatchlineComponent::intersects(const juce::Rectangle<int> &r, int *segment)
{
    const juce::Rectangle<int> b = getBounds();
    if (!r.intersects(b)) return false;
    if (r.getX() <= b.getX() && r.getY() <= b.getY() && r.getRight() >= b.getRight() &&
        r.getBottom() >= b.getBottom())
        return true;
    // The square is in the layer's coordinates, which are the world's.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas_.worldToCanvas(r.getX(), r.getY(), x0, y0);
    canvas_.worldToCanvas(r.getRight(), r.getBottom(), x1, y1);
    atom av[4], rv;
    atom_setfloat(av, x0);
    atom_setfloat(av + 1, y0);
    // The cord expects a width and height, so both corners are converted and subtracted; this
    // scales the size by the zoom as well.
    atom_setfloat(av + 2, x1 - x0);
    atom_setfloat(av + 3, y1 - y0);
    // Preset to -1, the answer for a miss, so a cord that leaves the result alone is not hit.
    atom_setlong(&rv, -1);
    if (object_method_typed(line_, S("hittest"), 4, av, &rv) != 0) return false;
    const long hit = static_cast<long>(atom_getlong(&rv));
    if (segment) *segment = static_cast<int>(hit);
    return hit != -1;
}

// Creates the two handles on selection and gives them up on deselection. Handles go to the canvas
// to be retired rather than being destroyed here.
void PatchlineComponent::selectionStatusChanged(bool selected)
{
    repaint();
    if (selected) {
        // A handle kept from a drag may still be here; then no new pair is added.
        if (!handles_.empty()) return;
        handles_.push_back(std::make_unique<PatchlineHandleComponent>(&canvas_, this, 0));
        handles_.push_back(std::make_unique<PatchlineHandleComponent>(&canvas_, this, 1));
        return;
    }
    // The handle under a drag keeps receiving it: it stays while the others go.
    PatchlineHandleComponent *active = canvas_.getActivePatchlineHandleComponent();
    std::unique_ptr<PatchlineHandleComponent> kept;
    for (auto &h : handles_) {
        if (h.get() == active)
            kept = std::move(h);
        else
            canvas_.retirePatchlineHandle(std::move(h));
    }
    // Leaves only moved-from, empty entries to drop, after which the handle under the drag is put
    // back.
    handles_.clear();
    if (kept) handles_.push_back(std::move(kept));
}

void PatchlineComponent::notify_linechanged()
{
    updateComponentBounds();
    repaint();
    updateBadge();
    updateHandles();
    // Sent even if resized() has already done so, since a cord can change its shape without
    // changing its size, and then resized() is not called.
    sendChangeMessage();
}

// Makes the badge exist exactly while the cord has a wiretap or is disabled, then places and
// repaints it. Safe to call repeatedly: an existing badge is reused.
void PatchlineComponent::updateBadge()
{
    const bool wanted = jpatchline_get_wiretap(line_) || object_attr_getchar(line_, S("disabled"));
    if (!wanted) {
        badge_.reset();
        return;
    }
    if (!badge_) {
        badge_ = std::make_unique<PatchlineBadgeComponent>(*this);
        canvas_.getPatchingToolsLayer()->addAndMakeVisible(*badge_);
    }
    badge_->updateComponentBounds();
    badge_->repaint();
}

void PatchlineComponent::showTemporaryBadge()
{
    temporaryBadge_ = std::make_unique<PatchlineInfoBadgeComponent>(*this);
    canvas_.getPatchingToolsLayer()->addAndMakeVisible(*temporaryBadge_);
    temporaryBadge_->updateComponentBounds();
    temporaryBadge_->repaint();
}

// Shows the channel count of a multichannel cord while the mouse is over it, or once by force. A
// forced badge goes away at the next call made with the mouse elsewhere.
void PatchlineComponent::updateTemporaryBadge(bool force)
{
    if (!jpatchline_ismultichannelsignal(line_)) return;
    if (!temporaryBadge_ && (mouseOver_ || force)) {
        showTemporaryBadge();
        return;
    }
    if (temporaryBadge_ && mouseOver_) return;
    temporaryBadge_.reset();
}

void PatchlineComponent::setMouseIsOver(bool on)
{
    // Set first, because updateTemporaryBadge() and the next paint read it.
    mouseOver_ = on;
    updateBadge();
    updateTemporaryBadge(false);
    const int reach = shadowReach();
    if (auto *parent = getParentComponent())
        parent->repaint(getBounds().expanded(reach));
    else
        repaint();
}

// Marks the outlet the cord leaves and the inlet it enters; -1 clears the mark, and the last
// argument tells outlet from inlet. An end without a box component is skipped.
void PatchlineComponent::hiliteConnectedInletAndOutlet(bool on)
{
    if (BoxComponent *from = canvas_.boxComponentFromBox(jpatchline_get_box1(line_)))
        from->setHilitedInletOutlet(on ? static_cast<int>(jpatchline_get_outletnum(line_)) : -1, true);
    if (BoxComponent *to = canvas_.boxComponentFromBox(jpatchline_get_box2(line_)))
        to->setHilitedInletOutlet(on ? static_cast<int>(jpatchline_get_inletnum(line_)) : -1, false);
}

// Turns the cord's pulsating state into the animation: it loops to the stopping point while the
// state is on, and once it is off, an existing dot runs on to the end and deletes itself.
void PatchlineComponent::updatePulsation()
{
    jpatchline *x = jpatchline_cast(line_);
    if (x && jpatchline_cachevalues(x).pulsating) {
        if (!animation_) {
            animation_ = std::make_unique<PatchlineMessageAnimation>(*this, badge_.get());
            canvas_.getPatchingToolsLayer()->addAndMakeVisible(*animation_);
        }
        animation_->triggerBreakpointAnimation();
    } else if (animation_) {
        animation_->triggerContinueAnimation();
    }
}

// Called from the animation's own timer callback, which must return straight afterwards.
void PatchlineComponent::deleteAnimation()
{
    animation_.reset();
}

void PatchlineComponent::watchpointGotMessage()
{
    if (!badge_) return;
    badge_->repaint();
    if (!watchpointDisplay_) watchpointDisplay_ = new WatchpointDisplayComponent(*this);
    watchpointDisplay_->show();
}

// Gives the end points of the longest straight piece between neighbouring points, or all zeros
// when there are fewer than two points. For (0,0), (0,10), (40,10) the squared lengths are 100 and
// 1600, so the second piece wins and the badge is centred at (20,10).
void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2)
{
    x1 = y1 = x2 = y2 = 0;
    const std::vector<double> p = all_points(line_);
    double best = -1;
    for (size_t k = 0; k + 3 < p.size(); k += 2) {
        const double dx = p[k + 2] - p[k], dy = p[k + 3] - p[k + 1], len = dx * dx + dy * dy;
        // Squared lengths order the same way as lengths, so no root is needed. Starting from -1
        // lets a zero-length piece count, and on a tie the first one stays.
        if (len > best) {
            best = len;
            x1 = p[k];
            y1 = p[k + 1];
            x2 = p[k + 2];
            y2 = p[k + 3];
        }
    }
}
