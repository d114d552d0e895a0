// The overlay that asks for a name in place when something is saved by name from a
// patcher window's toolbar (the selection as a snippet, a project): a description, a
// field with a proposed name, then a confirmation and an optional link; then it fades.
// Its texts and the saving come from an owner object answering a fixed set of
// messages; "favoritesave" is the owner for snippets. Every patcher window frame owns
// one overlay and reuses it. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "editor/components/clearabletexteditor.h"
#include "editor/components/underlinedbutton.h"
#include "ruv/core.h"

class PatcherFrameComponent;

class RUV_API SaveByNameComponent : public juce::Component,
                                    public juce::TextEditor::Listener,
                                    public juce::Button::Listener,
                                    public juce::Timer,
                                    public juce::ComponentListener {
public:
    static constexpr int kWidth = 310;
    static constexpr int kFadeMs = 400;
    static constexpr int kShownMs = 3000;
    static constexpr int kCancelledMs = 1000;

    explicit SaveByNameComponent(PatcherFrameComponent *frame);
    ~SaveByNameComponent() override;

    void setOwner(object *owner);
    object *getOwner() const { return owner_; }
    // On: ask for a name. Off: end the asking and show the result for a while.
    void activate(bool on);
    void layout();
    // Fades out, sends "cleanup" to the owner and forgets it.
    void fade();

    bool isDone() const { return done_; }
    bool wasReturned() const { return returned_; }
    bool wasCancelled() const { return cancelled_; }
    bool isFadePending() const { return fadePending_; }
    // The text the overlay shows now.
    juce::String getPhaseText() const;
    ClearableTextEditor &getNameField() { return field_; }
    UnderlinedButton &getLink() { return link_; }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button *) override;
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { fieldFocusLost(); }
    void textEditorFocusLost(juce::TextEditor &) override { fieldFocusLost(); }
    void componentMovedOrResized(juce::Component &, bool, bool) override { layout(); }

private:
    void fieldFocusLost();
    void stopListeningToFrame();
    juce::String ownerText(const char *message) const;

    PatcherFrameComponent *frame_;
    ClearableTextEditor field_;
    int textX_ = 18;
    object *owner_ = nullptr;
    bool done_ = false;
    int64_t count_ = 1;
    bool returned_ = false;
    bool cancelled_ = false;
    bool fadePending_ = false;
    bool pointerInside_ = false;
    UnderlinedButton link_;
    bool listening_ = false;
};

RUV_BEGIN_C
// A snippet owner of the frame's overlay, shown at once when a frame is given. None
// is made within a second after an overlay began to disappear.
RUV_API object *favoritesave_new(object *view, PatcherFrameComponent *frame, symbol *command, long count,
                                 atom *selection);
RUV_API void favoritesave_initclass(void);
RUV_END_C
