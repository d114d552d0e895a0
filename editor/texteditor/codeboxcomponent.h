// What a patcher view shows for one code box: a frame with a rounded header band
// labelled "CodeBox", side bands and a bottom band holding the compile button, around
// the code editor of the box's own text editor record. Presses on the frame go to the
// enclosing box component, so the box is selected and dragged by its frame; the
// compile button and Command-Return send "compile" to the box. With the box's
// "insidebar" the frame is not drawn and the editor fills the component. Main thread
// only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/texteditor/jedframe.h"
#include "ruv/core.h"

class RUV_API CodeBoxComponent : public juce::Component, public JedCodeEditorComponent::JedListener {
public:
    explicit CodeBoxComponent(object *codebox);
    ~CodeBoxComponent() override;

    JedTextEditor &getTextEditor() { return *record_; }
    JedCodeEditorComponent &getEditor() { return record_->getEditor(); }

    void setMargin(int margin) { margin_ = margin; }
    int getMargin() const { return margin_; }
    void setInsidebar(bool insidebar) { insidebar_ = insidebar; }
    bool getInsidebar() const { return insidebar_; }
    void zoomTo(float z);
    float getZoom() const { return zoom_; }
    float getBaseFontHeight() const { return baseFontHeight_; }

    // Geometry at the current zoom: the band height and the compile button's zone.
    float bandHeight() const { return 16.0f * zoom_ + 1.0f; }
    bool inButtonZone(juce::Point<float> p) const;
    bool isOverButton() const { return overButton_; }

    // The compile icon from "compile.svg", loaded once for every code box; tried again
    // while it could not be loaded.
    static void loadCompileIcon();
    static const juce::Drawable *getCompileIcon();

    void evaluate() override;
    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    juce::Component *enclosingBox() const;
    void compile();

    object *owner_;
    std::unique_ptr<JedTextEditor> record_;
    int margin_ = 4;
    float zoom_ = 1.0f;
    float baseFontHeight_;
    bool overButton_ = false;
    bool buttonPressed_ = false;
    bool insidebar_ = false;
    bool forwarding_ = false;
};
