// Four toolbar controls: the window title ("toolbartitle"), the audio power button
// ("toolbaraudiopower"), the "Autosave Snapshot" check box ("toolbarautosavesnapshot")
// and the search field ("toolbarsearchbar"). Their objects are made by toolbar items
// in "nobox"; the components show what the objects watch. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "editor/components/clearabletexteditor.h"
#include "editor/components/toolbarcontrol.h"
#include "patcher/view/components/message_bar.h"

class RUV_API ToolbarTitleComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;
    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    // The title up to and including its last space, and what follows it (empty
    // without a space).
    static void splitTitle(const juce::String &title, juce::String &head, juce::String &tail);
};

class RUV_API ToolbarAudioPowerComponent : public ToolbarControlComponent {
public:
    ToolbarAudioPowerComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition);
    ~ToolbarAudioPowerComponent() override;
    bool isLocal() const;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    bool hasIcon() const { return icon_ != nullptr; }
    // The colour the icon is drawn in now.
    juce::Colour iconColour() const;

private:
    std::unique_ptr<juce::Drawable> icon_;
};

class RUV_API ToolbarAutosavesnapshotComponent : public ToolbarControlComponent,
                                                 public juce::Button::Listener {
public:
    ToolbarAutosavesnapshotComponent(PatcherToolbarItemComponent *item, object *owner,
                                     t_jcontrol *definition);
    ~ToolbarAutosavesnapshotComponent() override;
    void resized() override;
    void buttonClicked(juce::Button *) override;
    CheckBoxToggleButton &getCheckBox() { return checkBox_; }

private:
    CheckBoxToggleButton checkBox_;
};

class RUV_API ToolbarSearchBarComponent : public ToolbarControlComponent, public juce::TextEditor::Listener {
public:
    static constexpr int kFieldHeight = 22;

    ToolbarSearchBarComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition);
    ~ToolbarSearchBarComponent() override;
    void resized() override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent &) override {}
    void updateColors();
    ClearableTextEditor &getField() { return field_; }

    void textEditorTextChanged(juce::TextEditor &) override { search(true); }
    void textEditorReturnKeyPressed(juce::TextEditor &) override { search(false); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

private:
    void search(bool live);
    ClearableTextEditor field_;
};

namespace toolbarcontrol {

// The longest prefix of the UTF-8 text, in whole characters, of at most maxBytes bytes.
RUV_API std::string cutWhole(const char *text, size_t maxBytes);
// The text percent-encoded, cut after the last whole character whose escapes fit in
// maxBytes bytes (never inside an escape or a character's sequence of escapes).
RUV_API std::string encodeWhole(const char *text, size_t maxBytes);

}  // namespace toolbarcontrol

// Registration, as toolbarcontrols_initclass runs it.
void toolbartitle_initclass();
void toolbaraudiopower_initclass();
void toolbarautosavesnapshot_initclass();
void toolbarsearchbar_initclass();
