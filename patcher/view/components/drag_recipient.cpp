// How a component that takes drops talks to its receiving kernel object: the drag a
// toolkit description names, the interest questions, hovering (asked again every
// 500 ms while no action is registered), exits, drops and failed drops, for drags
// made inside the program, files and texts from other programs alike.
#include "patcher/view/components/drag_recipient.h"

#include <cstdint>
#include <string>

#include "patcher/view/components/clue.h"
#include "ruv/atom.h"
#include "ruv/charset.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Passes drags on to a receiving kernel object as messages. Internal drags come as a description
// that resolve() turns into a jdrag, file drags are made from their names on every call, and texts
// are rewritten as a description and take the internal path. The jdrag's action count steers the
// flow: it is cleared before the receiver is asked whether it accepts, zero after entering starts
// the hover timer, and zero at the drop sends "dragfail" in place of "dragdrop". Receiver,
// reference and hover state are members shared by all three kinds.
symbol *S(const char *s)
{
    return gensym(s);
}

// Message arguments are passed as pointer-sized words; going through intptr_t keeps the sign of a
// negative coordinate.
void *word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

long answer(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

// False for a null or dead object as well as for a missing method, so one test covers everything
// needed before an optional message is sent.
bool has(object *o, const char *m)
{
    return o && !object_isnogood(o) && zgetfn(o, S(m));
}

constexpr int kHoverMs = 500;
constexpr size_t kNameLimit = 2047;

}  // namespace

DragRecipient::DragRecipient(juce::Component *recipient) : recipient_(recipient) {}

DragRecipient::~DragRecipient()
{
    // No hover callback may come while the members it reads are being destroyed.
    stopTimer();
    hoverSource_ = nullptr;
}

bool DragRecipient::takeReceiver()
{
    // A receiver is kept as long as it is good; getDragReceiver() is asked only when none is held
    // or the held one has gone.
    if (receiver_ && object_isnogood(receiver_)) receiver_ = nullptr;
    if (!receiver_) receiver_ = getDragReceiver();
    return receiver_ != nullptr;
}

bool DragRecipient::resolve(const juce::String &description, jdrag *&drag)
{
    drag = nullptr;
    if (!takeReceiver()) return false;
    // Unlike the receiver, the reference is fetched anew each time, so it may differ from one
    // message to the next.
    reference_ = getDragReference();
    drag = jdrag_fromstring(description.toRawUTF8());
    return drag != nullptr;
}

jdrag *DragRecipient::getDrag(const juce::String &description)
{
    jdrag *drag = nullptr;
    return resolve(description, drag) ? drag : nullptr;
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details)
{
    jdrag *drag = nullptr;
    if (!resolve(details.description.toString(), drag) || !has(receiver_, "acceptsdrag")) return false;
    // Actions left from an earlier question would count as registered, so they go before the
    // receiver answers.
    jdrag_clearactions(drag);
    if (answer(object_method(receiver_, S("acceptsdrag"), drag, reference_))) return true;
    // A second chance for a receiver that declines now but might accept at another spot. If it
    // registers no action, entering starts the hover timer.
    return has(receiver_, "couldacceptdrag") &&
           answer(object_method(receiver_, S("couldacceptdrag"), drag, reference_)) != 0;
}

void DragRecipient::startHover(jdrag *drag, juce::Component *source)
{
    if (jdrag_actioncount(drag) > 0) return;
    hoverDrag_ = drag;
    // Held weakly, because the source component may be deleted during the drag; the timer then
    // passes null.
    hoverSource_ = source;
    startTimer(kHoverMs);
}

void DragRecipient::itemDragEnter(const SourceDetails &details)
{
    jdrag *drag = nullptr;
    if (!resolve(details.description.toString(), drag)) return;
    juce::Component *source = details.sourceComponent.get();
    if (has(receiver_, "dragenter"))
        object_method(receiver_, S("dragenter"), drag, reference_, source, word(details.localPosition.x),
                      word(details.localPosition.y));
    // Comes after "dragenter", so that an action registered by that handler already keeps the
    // timer from starting.
    startHover(drag, source);
}

void DragRecipient::moveDrag(jdrag *drag, juce::Component *source, juce::Point<int> at)
{
    // The receiver sets this through the pointer to be asked again. Without a "dragmove" method it
    // stays 0 and the registered actions are left alone.
    long again = 0;
    if (has(receiver_, "dragmove"))
        object_method(receiver_, S("dragmove"), drag, reference_, source, word(at.x), word(at.y), &again);
    if (again && has(receiver_, "acceptsdrag")) {
        jdrag_clearactions(drag);
        // The answer is ignored: what counts later is whether the handler registered an action.
        object_method(receiver_, S("acceptsdrag"), drag, reference_);
    }
}

void DragRecipient::itemDragMove(const SourceDetails &details)
{
    jdrag *drag = nullptr;
    if (resolve(details.description.toString(), drag))
        moveDrag(drag, details.sourceComponent.get(), details.localPosition);
}

void DragRecipient::itemSnapDragPosition(const SourceDetails &, juce::Point<int> &) {}

void DragRecipient::timerCallback()
{
    if (!recipient_ || !hoverDrag_ || !receiver_ || object_isnogood(receiver_)) return;
    // A resting mouse brings no move from the toolkit, so the position is read from the mouse
    // itself and converted from screen to component coordinates.
    const juce::Point<int> at =
        recipient_
            ->getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition())
            .roundToInt();
    moveDrag(hoverDrag_, hoverSource_.get(), at);
}

void DragRecipient::itemDragExit(const SourceDetails &details)
{
    // Stopped before anything can return or fail, so hovering ends even if the description no
    // longer names a drag.
    stopTimer();
    jdrag *drag = nullptr;
    if (resolve(details.description.toString(), drag) && has(receiver_, "dragexit"))
        object_method(receiver_, S("dragexit"), drag, reference_, details.sourceComponent.get());
    jclue_clear();
}

void DragRecipient::dropDrag(const SourceDetails &details, bool setGlobal)
{
    stopTimer();
    jdrag *drag = nullptr;
    if (!resolve(details.description.toString(), drag)) return;
    if (jdrag_actioncount(drag) == 0) {
        if (has(receiver_, "dragfail")) object_method(receiver_, S("dragfail"), drag, reference_);
        return;
    }
    if (setGlobal && recipient_) {
        const juce::Point<int> screen = recipient_->localPointToGlobal(details.localPosition);
        // Sent to the drag itself and before "dragdrop", so the receiver's handler can already
        // rely on the screen position. Unscaled, a drop at (10, 20) in a component at (100, 50)
        // gives (110, 70).
        object_method(drag, S("setglobalcoords"), word(screen.x), word(screen.y));
    }
    if (has(receiver_, "dragdrop"))
        object_method(receiver_, S("dragdrop"), drag, reference_, details.sourceComponent.get(),
                      word(details.localPosition.x), word(details.localPosition.y));
}

void DragRecipient::itemDropped(const SourceDetails &details)
{
    dropDrag(details, true);
}

// ---- files -------------------------------------------------------------------------

std::vector<atom> DragRecipient::fileNames(const juce::StringArray &files)
{
    std::vector<atom> out;
    for (const juce::String &f : files) {
        std::string name = f.toStdString();
        char *composed = nullptr;
        long size = 0;
        // If conforming fails, the name is used as it came. The composed text is a separate
        // buffer, freed once copied.
        if (ruvstring_conform(name.c_str(), static_cast<long>(name.size()), &composed, &size) && composed) {
            name = composed;
            sysmem_freeptr(composed);
        }
        if (name.empty()) continue;
        // The limit is in bytes, not characters: 700 characters of three bytes each make 2,100 and
        // are refused. Skipped names make the result shorter than files.
        if (name.size() > kNameLimit) {
            error("drag: a file name of %ld bytes is too long to drop", static_cast<long>(name.size()));
            continue;
        }
        atom a;
        atom_setsym(&a, S(name.c_str()));
        out.push_back(a);
    }
    return out;
}

jdrag *DragRecipient::fileDrag(const juce::StringArray &files)
{
    std::vector<atom> names = fileNames(files);
    return jdrag_filedrag(static_cast<long>(names.size()), names.data(), nullptr);
}

bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files)
{
    // For file drags only this question fetches the receiver and reference; enter, move, exit and
    // drop use what it stored, and do nothing with the drag if there is no receiver.
    if (!takeReceiver()) return false;
    reference_ = getDragReference();
    if (!has(receiver_, "acceptsdrag")) return false;
    jdrag *drag = fileDrag(files);
    // No items are left when every name was empty or too long.
    if (!drag || jdrag_itemcount(drag) == 0) return false;
    jdrag_clearactions(drag);
    if (answer(object_method(receiver_, S("acceptsdrag"), drag, reference_))) return true;
    return has(receiver_, "couldacceptdrag") &&
           answer(object_method(receiver_, S("couldacceptdrag"), drag, reference_)) != 0;
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    jdrag *drag = fileDrag(files);
    if (!drag || !receiver_) return;
    if (has(receiver_, "dragenter"))
        object_method(receiver_, S("dragenter"), drag, reference_, nullptr, word(x), word(y));
    // Cleared here because startHover() returns before setting it when an action is registered,
    // and a source from an earlier drag would remain.
    hoverSource_ = nullptr;
    startHover(drag, nullptr);
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y)
{
    jdrag *drag = fileDrag(files);
    if (drag && receiver_) moveDrag(drag, nullptr, {x, y});
}

void DragRecipient::fileDragExit(const juce::StringArray &files)
{
    stopTimer();
    jdrag *drag = fileDrag(files);
    if (drag && has(receiver_, "dragexit"))
        object_method(receiver_, S("dragexit"), drag, reference_, nullptr);
    jclue_clear();
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    stopTimer();
    jdrag *drag = fileDrag(files);
    if (!drag || !receiver_) return;
    if (jdrag_actioncount(drag) == 0) {
        if (has(receiver_, "dragfail")) object_method(receiver_, S("dragfail"), drag, reference_);
        return;
    }
    const juce::Point<int> screen =
        recipient_ ? recipient_->localPointToGlobal(juce::Point<int>(x, y)) : juce::Point<int>(x, y);
    object_method(drag, S("setglobalcoords"), word(screen.x), word(screen.y));
    // A drop may replace what the component shows and with it the component.
    juce::Component::SafePointer<juce::Component> alive(recipient_);
    // The guarded pointer is null both for a deleted component and for one that was never set;
    // this tells the two apart.
    const bool watched = recipient_ != nullptr;
    if (has(receiver_, "dragdrop"))
        object_method(receiver_, S("dragdrop"), drag, reference_, nullptr, word(x), word(y));
    // With its component gone, this object may be gone too, so no member may be touched.
    if (watched && !alive) return;
    // After a file drop the receiver also gets "dragexit" and the clue is cleared; dropDrag() does
    // neither.
    fileDragExit(files);
}

// ---- texts ---------------------------------------------------------------------------

juce::String DragRecipient::textDragDescription(const juce::String &text)
{
    if (text.startsWith("color:")) {
        const int at = text.indexOf("color: ");
        const juce::String digits =
            at >= 0 ? text.substring(at + 7).initialSectionContainingOnly("0123456789abcdefABCDEF")
                    : juce::String();
        // The digits are read as alpha, red, green, blue: "color: 80ff0000" gives red 1, green 0,
        // blue 0 and alpha 128/255, about 0.5. Without digits the value is 0, a fully transparent
        // black.
        const uint32_t argb = static_cast<uint32_t>(digits.isEmpty() ? 0 : digits.getHexValue64());
        return jdrag_color_tostring(S(""), ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
                                    (argb & 0xff) / 255.0, ((argb >> 24) & 0xff) / 255.0);
    }
    return jdrag_url_tostring(text.toRawUTF8());
}

namespace {

juce::DragAndDropTarget::SourceDetails text_details(const juce::String &text, int x, int y)
{
    // Text from another program has no source component, so handlers receive null for it.
    return {DragRecipient::textDragDescription(text), nullptr, {x, y}};
}

}  // namespace

bool DragRecipient::isInterestedInTextDrag(const juce::String &text)
{
    // The point is a filler, as neither this question nor the exit reads it. The text methods call
    // the virtual item methods, so a subclass that overrides those handles texts as well.
    return isInterestedInDragSource(text_details(text, 0, 0));
}

void DragRecipient::textDragEnter(const juce::String &text, int x, int y)
{
    itemDragEnter(text_details(text, x, y));
}

void DragRecipient::textDragMove(const juce::String &text, int x, int y)
{
    itemDragMove(text_details(text, x, y));
}

void DragRecipient::textDragExit(const juce::String &text)
{
    itemDragExit(text_details(text, 0, 0));
}

void DragRecipient::textDropped(const juce::String &text, int x, int y)
{
    itemDropped(text_details(text, x, y));
}
