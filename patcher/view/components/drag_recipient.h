// The mix-in of components that take drops: it turns the toolkit's internal, file
// and text drags into messages to a receiving kernel object ("acceptsdrag",
// "dragenter", "dragmove", "dragexit", "dragdrop", "dragfail"), hovering drags
// asked again every 500 ms while no drop action is registered.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"
#include "ruv/jdrag.h"

class RUV_API DragRecipient : public juce::DragAndDropTarget,
                              public juce::FileDragAndDropTarget,
                              public juce::TextDragAndDropTarget,
                              private juce::Timer {
public:
    explicit DragRecipient(juce::Component *recipient);
    ~DragRecipient() override;

    void setRecipientComponent(juce::Component *c) { recipient_ = c; }
    juce::Component *getRecipientComponent() const { return recipient_; }
    // The drag a toolkit description names, with the receiver and reference taken;
    // null when there is no receiver or the description names no drag.
    jdrag *getDrag(const juce::String &description);
    object *getReceiver() const { return receiver_; }

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    // Adjusts a drop point in the recipient component's coordinates; unchanged here.
    virtual void itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &point);
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDragEnter(const juce::String &text, int x, int y) override;
    void textDragMove(const juce::String &text, int x, int y) override;
    void textDragExit(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

    virtual object *getDragReceiver() = 0;
    virtual void *getDragReference() = 0;

    // The text form of dragged text: a "color:" text is a colour, anything else a link.
    static juce::String textDragDescription(const juce::String &text);
    // The names of dropped files as symbol atoms (a name over 2,047 bytes is refused).
    static std::vector<atom> fileNames(const juce::StringArray &files);

protected:
    // The drop itself; with `setGlobal` off the caller has placed the drop on screen.
    void dropDrag(const SourceDetails &details, bool setGlobal);

private:
    bool resolve(const juce::String &description, jdrag *&drag);
    bool takeReceiver();
    void moveDrag(jdrag *drag, juce::Component *source, juce::Point<int> at);
    void startHover(jdrag *drag, juce::Component *source);
    void timerCallback() override;
    jdrag *fileDrag(const juce::StringArray &files);

    object *receiver_ = nullptr;
    void *reference_ = nullptr;
    juce::Component *recipient_ = nullptr;
    jdrag *hoverDrag_ = nullptr;
    juce::WeakReference<juce::Component> hoverSource_;
};
