// The probe listeners of a canvas and the signal bubble: what a cord under the mouse
// carries, shown next to the mouse while it stays there.
#include "patcher/view/canvas_probes.h"

#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool preference_on(const char *name)
{
    return preferences_getlong(S(name)) != 0;
}

bool option_down()
{
    return juce::ModifierKeys::currentModifiers.isAltDown();
}

// ---- visualizer functions --------------------------------------------------------

using activate_fn = void (*)(void *, long index, long first, long count);
using paint_fn = void (*)(t_jgraphics *g, long first, long count, const jrgba *signal, const jrgba *text,
                          long width, long height, long lineheight, long index);
using name_fn = void (*)(void *, long index, char *text, long size);

// The function stored in the symbol's thing. A live kernel object there (a receive
// bus binds one to its name) is no function.
void *stored_function(const char *name)
{
    // The two tests on a symbol's thing are mirror images: here object_isnogood must be true for
    // the pointer to count as a function, while visualizer_count wants a live linklist and rejects
    // the same answer.
    void *thing = S(name)->thing;
    if (!thing || !object_isnogood(thing)) return nullptr;
    return thing;
}

int visualizer_count()
{
    // The engine loads its visualisers when a bubble first asks for them.
    if (auto load = reinterpret_cast<void (*)()>(stored_function("visualizers_load"))) load();
    // Looked up after the load call, since loading may be what binds the list. An unbound name, a
    // dead object or another class counts as no visualizers.
    void *thing = S("__visualizers_list__")->thing;
    if (!thing || object_isnogood(thing) || object_classname(thing) != S("linklist")) return 0;
    return static_cast<int>(std::max(0L, linklist_getsize(static_cast<linklist *>(thing))));
}

int read_visualizer_index()
{
    // Stays 0, the first visualizer, when there is no preferences dictionary.
    atom_long index = 0;
    if (dictionary *d = simpleprefs_dictionary()) dictionary_getlong(d, S("visualizer_index"), &index);
    return static_cast<int>(index);
}

void store_visualizer_index(int index)
{
    if (dictionary *d = simpleprefs_dictionary()) {
        dictionary_appendlong(d, S("visualizer_index"), index);
        simpleprefs_changed();
    }
}

juce::Colour theme_colour(const char *name, juce::Colour fallback)
{
    return jcolor_juce(name, fallback);
}

juce::Point<int> mouse_position()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
}

// Bubbles of the probes: set up alike and shown at the mouse.
void set_up(MyBubbleContentComponent &bubble, int minimumWidth)
{
    bubble.setFadeTimes(250, 250);
    bubble.setRound(6);
    bubble.setMargins(7, 7, 0);
    bubble.setMinimumWidth(minimumWidth);
}

juce::Rectangle<int> mouse_target()
{
    // An 8 by 8 square centred on the mouse: at (100, 50) it runs from (96, 46) to (104, 54).
    const juce::Point<int> m = mouse_position();
    return {m.x - 4, m.y - 4, 8, 8};
}

// The type of the messages the cord carries: its outlet's.
symbol *cord_type(object *cord)
{
    // A cord without a valid outlet gives null, which matches no symbol a caller compares it with.
    auto *out = static_cast<outlet *>(object_attr_getobj(cord, S("outlet")));
    return out && outlet_isoutlet(out) ? outlet_gettype(out) : nullptr;
}

PatchlineComponent *near_cord(PatcherComponent *canvas)
{
    auto *line = dynamic_cast<PatchlineComponent *>(canvas->getNearComponent());
    // A component that is not a cord, or a cord component that has lost its line object, gives
    // null, so callers use getLine() on the result without testing it again.
    return line && line->getLine() ? line : nullptr;
}

}  // namespace

// ---- the signal bubble ------------------------------------------------------------

int SignalBubbleComponent::m_visualizer = -1;

SignalBubbleComponent::SignalBubbleComponent(int channels)
    : count_(std::clamp(channels, 1, kMaxChannels)),
      font_(juce::String::fromUTF8(preferences_getsystemfontname()->name), 10.0f, juce::Font::plain)
{
    // One text row, also handed to the visualizer as the height of a channel row, so the text
    // below lines up with the channels.
    lineHeight_ = static_cast<int>(std::ceil(font_.getHeight() + 2));
    // Set here and not in the initialiser list: shown_ is declared before count_, so there it
    // would be computed from a count_ not yet set.
    shown_ = std::min(count_, kMaxShownChannels);
    visualizers_ = visualizer_count();
    // The index is static: the first bubble reads the stored choice, and later bubbles keep
    // whatever the arrow keys last chose.
    if (m_visualizer < 0) m_visualizer = read_visualizer_index();
}

int SignalBubbleComponent::getPageChannels() const
{
    // With 20 channels and 16 shown, the page at first_ 0 has 16 channels and the page at first_
    // 16 has 4.
    return std::min(shown_, count_ - first_);
}

juce::String SignalBubbleComponent::getPagingText() const
{
    // Past this point there is more than one page. For 20 channels the second page reads "17 - 20
    // of 20", counting from 1 while first_ counts from 0.
    if (shown_ >= count_) return {};
    char text[128];
    // The last page ends at the last channel.
    sprintf_tr(text, "%d - %d of %d", first_ + 1, std::min(first_ + shown_, count_), count_);
    return juce::String::fromUTF8(text);
}

juce::String SignalBubbleComponent::getVisualizerText() const
{
    // Zeroed so that the text is empty when no naming function is stored.
    char name[512] = {0};
    if (auto fn = reinterpret_cast<name_fn>(stored_function("visualizers_getname")))
        fn(nullptr, m_visualizer, name, sizeof name);
    juce::String text = juce::String::fromUTF8(name);
    // The name in brackets is the one the down key would choose; the modulo names the first again
    // after the last, as keyPressed wraps.
    if (visualizers_ > 1) {
        char next[512] = {0};
        if (auto fn = reinterpret_cast<name_fn>(stored_function("visualizers_getname")))
            fn(nullptr, (m_visualizer + 1) % visualizers_, next, sizeof next);
        text << juce::String::fromUTF8(" (\xe2\x86\x93 ") << juce::String::fromUTF8(next) << ")";
    }
    return text;
}

void SignalBubbleComponent::activate() const
{
    // Hands over the range now on screen, so it must run again after each change of first_ or
    // m_visualizer; the probe calls it once before the bubble is shown, keyPressed after each key
    // it handles.
    if (auto fn = reinterpret_cast<activate_fn>(stored_function("visualizers_activate")))
        fn(nullptr, m_visualizer, first_, getPageChannels());
}

void SignalBubbleComponent::getContentSize(int &width, int &height)
{
    width = width_;
    // Counts shown_ and not getPageChannels(), so the bubble keeps its size on a short last page.
    // 20 channels take 16 + 2 + 1 = 19 rows; 4 channels need no paging rows and take 4 + 1 = 5.
    height = lineHeight_ * shown_ + (shown_ < count_ ? 2 * lineHeight_ : 0) + lineHeight_;
}

juce::Point<int> SignalBubbleComponent::getContentSize()
{
    int w = 0, h = 0;
    getContentSize(w, h);
    return {w, h};
}

void SignalBubbleComponent::paint(juce::Graphics &g)
{
    MyBubbleComponent::paint(g);
    const juce::Rectangle<float> body = bodyArea();
    // Restores the origin and the clip after the content is drawn, as both setOrigin calls, here
    // and in paintContent, shift the same context.
    juce::Graphics::ScopedSaveState keep(g);
    g.setOrigin(juce::Point<int>(static_cast<int>(body.getX()), static_cast<int>(body.getY())));
    int w = 0, h = 0;
    getContentSize(w, h);
    paintContent(g, w, h);
}

void SignalBubbleComponent::paintContent(juce::Graphics &g, int width, int height)
{
    auto paint = reinterpret_cast<paint_fn>(stored_function("visualizers_paintchannels"));
    if (!paint) return;
    const juce::Colour text = theme_colour("ruvwindow_posttext", juce::Colours::black);
    // Relative to the origin paint() has set at the body's corner, so the two offsets add up.
    g.setOrigin(juce::Point<int>(getMarginX() / 2, getMarginY() / 2));
    jrgba signal{0, 0, 0, 1}, off{0, 0, 0, 1};
    jcolor_getcolor(S("audiocolor"), &signal, &off);
    const jrgba textRGBA{text.getFloatRed(), text.getFloatGreen(), text.getFloatBlue(), text.getFloatAlpha()};
    if (t_jgraphics *context = jgraphics_create_internal(g, {}, width, height)) {
        paint(context, first_, getPageChannels(), &signal, &textRGBA, width, height, lineHeight_,
              m_visualizer);
        // The wrapper around g is finished with before the text below is drawn straight into g.
        jgraphics_destroy(context);
    }
    g.setFont(font_);
    // The first text row follows shown_ channel rows even when the page holds fewer, so the text
    // does not jump between pages.
    int line = shown_;
    auto baseline = [this](int row) {
        return static_cast<int>(std::lround(font_.getAscent() + lineHeight_ * row + font_.getDescent()));
    };
    if (shown_ < count_) {
        g.setColour(text);
        g.drawSingleLineText(getPagingText(), 0, baseline(line));
        g.setColour(text.withMultipliedAlpha(0.8f));
        g.drawSingleLineText(juce::String::fromUTF8(str_tr("Press Space for More")), 0, baseline(line + 1));
        // Skips the two paging rows; getContentSize reserves the same two under the same
        // condition, and the two must change together.
        line += 2;
    }
    g.setColour(text.withMultipliedAlpha(0.8f));
    g.drawSingleLineText(getVisualizerText(), 0, baseline(line));
}

bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key, juce::Component *)
{
    const int code = key.getKeyCode();
    // With a single page the paging keys move nothing, but they are still consumed and return
    // true, so they do not reach the focused component.
    const bool pages = shown_ < count_;
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::rightKey) {
        if (pages) {
            // With 40 channels first_ goes 0, 16, 32; the next step gives 48, past the end, and
            // wraps to 0.
            first_ += shown_;
            if (first_ >= count_) first_ = 0;
        }
    } else if (code == juce::KeyPress::leftKey) {
        if (pages) {
            first_ -= shown_;
            // Wraps to a full page: with 40 channels, going left from 0 gives -16, so first_
            // becomes 24 and channels 25 to 40 show, where paging right ends on 33 to 40.
            if (first_ < 0) first_ = count_ - shown_;
        }
    } else if (code == juce::KeyPress::upKey) {
        const int was = m_visualizer;
        m_visualizer = was - 1;
        // Tested on the old index: with 3 visualizers, up from 0 lands on 2.
        if (was <= 0 && visualizers_ > 0) m_visualizer = visualizers_ - 1;
        store_visualizer_index(m_visualizer);
    } else if (code == juce::KeyPress::downKey) {
        m_visualizer += 1;
        // The comparison also brings back a stored index beyond the visualizers loaded now.
        if (visualizers_ > 0 && m_visualizer >= visualizers_) m_visualizer = 0;
        store_visualizer_index(m_visualizer);
    } else {
        return false;
    }
    // The visualizer learns the new range before the repaint asks it to draw that range.
    activate();
    repaint();
    return true;
}

// ---- the signal probe ---------------------------------------------------------------

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener()
{
    stopTimer();
    if (bubble_) {
        // The bubble is a listener of a component that may outlive it, so it is taken off before
        // it deletes itself. The target may be gone already, which the safe pointer shows as null.
        if (juce::Component *target = keyTarget_.getComponent()) target->removeKeyListener(bubble_);
        bubble_->fadeOutAndDelete();
        bubble_ = nullptr;
    }
}

void SignalProbePatcherComponentListener::mouseEnterLine(PatcherComponent *canvas)
{
    PatchlineComponent *line = near_cord(canvas);
    if (!line) return;
    object *cord = line->getLine();
    // Stands before the preference test, so the channel badge appears in a locked view even with
    // signal probing switched off.
    if (canvas->getLocked() && jpatchline_ismultichannelsignal(cord)) line->updateTemporaryBadge(true);
    if (!jpatchline_issignaltype(cord)) {
        messageProbe_ = true;
        bubble_ = nullptr;
        // Preset to -1 so that a cord whose startprobe leaves result alone is treated like one
        // that answers -1: nothing to probe.
        void *result = reinterpret_cast<void *>(-1);
        object_method(cord, S("startprobe"), &result);
        if (result == reinterpret_cast<void *>(-1)) return;
        long count = 0;
        atom *values = nullptr;
        object_method(cord, S("getprobevalue"), result, &count, &values);
        // Only the count matters here; the array is this caller's to free, and the message text
        // itself is shown by the event probe.
        if (values) sysmem_freeptr(values);
        if (count > 0) probed_ = line;
        return;
    }
    if (!preference_on("probeenable")) return;
    // The pointer-sized slot carries a channel count, not an address; null beforehand means 0
    // channels if the cord writes nothing.
    void *result = nullptr;
    object_method(cord, S("startprobe"), &result);
    const long channels = static_cast<long>(reinterpret_cast<intptr_t>(result));
    // No channel, no bubble; more than the bubble can page through count as its most.
    if (channels < 1) return;
    probed_ = line;
    bubble_ = new SignalBubbleComponent(
        static_cast<int>(std::min<long>(channels, SignalBubbleComponent::kMaxChannels)));
    bubble_->activate();
    set_up(*bubble_, 90);
    const juce::Point<int> m = mouse_position();
    bubble_->showContentAt(m.x, m.y, mouse_target());
    // Key presses go to the focused component, so the bubble listens there, or on the canvas when
    // nothing has focus. The target is remembered because focus may have moved by the time the
    // listener must come off.
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    juce::Component *target = focused ? focused : canvas;
    target->addKeyListener(bubble_);
    keyTarget_ = target;
    startTimer(100);
}

void SignalProbePatcherComponentListener::timerCallback()
{
    // Ten repaints a second keep the signal moving. The preference is read at each tick, so
    // switching it off stops these repaints while the bubble stays up until release().
    if (preference_on("probeenable") && bubble_) bubble_->repaint();
}

void SignalProbePatcherComponentListener::release()
{
    stopTimer();
    // Reaches the cord through probed_, so callers clear probed_ after this call, not before;
    // otherwise the cord would never get its endprobe.
    PatchlineComponent *line = probed_.getComponent();
    object *cord = line ? line->getLine() : nullptr;
    // With probing switched off meanwhile, the cord is asked to leave its probe state and reports
    // through changed whether it needs redrawing.
    if (!preference_on("probeenable") && cord) {
        long changed = 0;
        object_method(cord, S("exitprobe"), &changed);
        if (changed) line->repaint();
    }
    if (bubble_ || messageProbe_) {
        if (cord) object_method(cord, S("endprobe"));
        if (bubble_) {
            if (juce::Component *target = keyTarget_.getComponent()) target->removeKeyListener(bubble_);
            bubble_->fadeOutAndDelete();
        }
        // The bubble deletes itself after fading, so the raw pointer must not be kept. Clearing
        // both marks also keeps a second release() from sending endprobe again.
        bubble_ = nullptr;
        messageProbe_ = false;
    }
    keyTarget_ = nullptr;
}

void SignalProbePatcherComponentListener::mouseExitLine(PatcherComponent *canvas)
{
    release();
    // Asks for the near cord and not for probed_, which stays empty when probing is off although
    // the badge was put up.
    if (canvas->getLocked())
        if (PatchlineComponent *line = near_cord(canvas);
            line && jpatchline_ismultichannelsignal(line->getLine()))
            line->updateTemporaryBadge(false);
    probed_ = nullptr;
}

void SignalProbePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *line)
{
    // The null test comes first because an empty probed_ would equal a null line. A match means
    // the component still exists, so release() can reach its cord.
    if (!line || line != probed_.getComponent()) return;
    release();
    probed_ = nullptr;
}

// ---- the event probe ----------------------------------------------------------------

EventProbePatcherComponentListener::EventProbePatcherComponentListener(PatcherComponent &canvas)
    : classnamespace_(nullptr)
{
    // Read once; without a patcher it stays null, and mouseEnterLine then starts no probe, since
    // it asks for the "box" namespace.
    if (object *p = canvas.getPatcher()) classnamespace_ = object_attr_getsym(p, S("classnamespace"));
}

EventProbePatcherComponentListener::~EventProbePatcherComponentListener()
{
    stopTimer();
    if (auto *bubble = getBubble()) bubble->fadeOutAndDelete();
}

void EventProbePatcherComponentListener::mouseEnterLine(PatcherComponent *canvas)
{
    if (!preference_on("eventprobing")) return;
    PatchlineComponent *line = near_cord(canvas);
    if (!line || classnamespace_ != S("box")) return;
    object *cord = line->getLine();
    // Signal cords belong to the signal probe's bubble.
    if (jpatchline_issignaltype(cord) || cord_type(cord) == S("tzl_matrix")) return;
    // Entering the cord already probed refreshes its bubble at once instead of waiting for the
    // timer again.
    if (line == probed_.getComponent()) {
        timerCallback();
        return;
    }
    probed_ = line;
    // A delay, not a refresh rate: a mouse that leaves within 100 ms has the timer stopped by
    // release() and sees no bubble.
    startTimer(100);
}

void EventProbePatcherComponentListener::timerCallback()
{
    PatchlineComponent *line = probed_.getComponent();
    object *cord = line ? line->getLine() : nullptr;
    if (!cord) return;
    // Makes the timer fire once per cord; later text comes through lineWatchpointGotMessage.
    stopTimer();
    juce::String text;
    getProbeValues(cord, text);
    object_method(cord, S("eventprobe_start"));
    if (auto *old = getBubble()) old->fadeOutAndDelete();
    auto *bubble = new MyBubbleMessageComponent();
    bubble_ = bubble;
    set_up(*bubble, 20);
    bubble->showAt(mouse_target(), text);
    if (option_down()) print(cord, text);
}

void EventProbePatcherComponentListener::getProbeValues(object *cord, juce::String &text)
{
    constexpr long kRoom = 10;
    atom atoms[kRoom];
    symbol *selector = nullptr;
    // Goes in as the room in atoms and is read afterwards as the number filled. A non-zero return
    // means the message was longer, shown as " ..." at the end.
    long count = kRoom;
    const long more = static_cast<long>(
        reinterpret_cast<intptr_t>(object_method(cord, S("eventprobe_getdata"), &selector, &count, atoms)));
    if (!selector) {
        text = juce::String::fromUTF8(str_tr("no data"));
        return;
    }
    text.clear();
    // Numbers and lists show their values alone: an int 5 reads "5", while set 1 2 reads "set 1
    // 2". A selector without arguments, such as bang, gets no trailing space.
    if (selector != S("int") && selector != S("float") && selector != S("list")) {
        text << juce::String::fromUTF8(selector->name);
        if (count > 0) text << " ";
    }
    if (count > 0) {
        long size = 0;
        char *out = nullptr;
        if (atom_gettext(count, atoms, &size, &out, ATOM_GETTEXT_SYM_NO_QUOTE | ATOM_GETTEXT_NUM_LO_RES) ==
                RUV_ERR_NONE &&
            out)
            text << juce::String::fromUTF8(out);
        // Freed outside the success test, so text allocated by a failed conversion does not leak.
        if (out) sysmem_freeptr(out);
    }
    if (more) text << " ...";
}

void EventProbePatcherComponentListener::print(object *cord, juce::String text)
{
    object *box = jpatchline_get_box1(cord);
    if (!box) return;
    object *inner = jbox_get_object(box);
    // The text is the row's data, never its format.
    object_post(inner ? inner : box, "%s", text.toRawUTF8());
}

void EventProbePatcherComponentListener::lineWatchpointGotMessage(PatcherComponent *, juce::Component *line)
{
    auto *bubble = getBubble();
    PatchlineComponent *probed = probed_.getComponent();
    // Messages on other cords, or ones arriving before the timer has made the bubble, are ignored.
    if (!bubble || !line || line != probed) return;
    juce::String text;
    getProbeValues(probed->getLine(), text);
    // A message without text, such as an empty list, leaves the previous text standing.
    if (text.isEmpty()) return;
    bubble->setText(text);
    // The key is read for each message, so pressing or releasing it during a probe counts from the
    // next message on.
    if (option_down()) print(probed->getLine(), text);
}

void EventProbePatcherComponentListener::release()
{
    stopTimer();
    // Sent even when the mouse left before the timer fired, so a cord can get a stop without a
    // start.
    if (PatchlineComponent *line = probed_.getComponent())
        if (object *cord = line->getLine()) object_method(cord, S("eventprobe_stop"));
    if (auto *bubble = getBubble()) bubble->fadeOutAndDelete();
    bubble_ = nullptr;
    // Cleared last, as the cord above is found through it; unlike the signal probe's release(),
    // this one leaves nothing for its callers to clear.
    probed_ = nullptr;
}

void EventProbePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    release();
}

void EventProbePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *line)
{
    if (line && line == probed_.getComponent()) release();
}
