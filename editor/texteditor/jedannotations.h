// Compiler errors and warnings inside the code editor: the container that holds the
// editor and lays annotations over it, and one annotation with its marker in the
// line-number gutter and its glazed bar on the text row below the annotated line.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "editor/texteditor/jedcodeeditor.h"

class JedCodeAnnotationComponent;
class JedCodeAnnotation;

class RUV_API JedCodeAnnotationButtonComponent : public juce::Component {
public:
    explicit JedCodeAnnotationButtonComponent(JedCodeAnnotation &annotation);
    void paint(juce::Graphics &g) override;
    void mouseUp(const juce::MouseEvent &e) override;
    bool isExpanded() const { return expanded_; }

private:
    JedCodeAnnotation &annotation_;
    bool expanded_ = true;
};

class RUV_API JedCodeAnnotationLineComponent : public juce::Component {
public:
    explicit JedCodeAnnotationLineComponent(JedCodeAnnotation &annotation);
    void paint(juce::Graphics &g) override;
    bool hitTest(int, int) override { return false; }

private:
    JedCodeAnnotation &annotation_;
};

class RUV_API JedCodeAnnotation : public JedCodeEditorComponent::JedListener {
public:
    enum Type { error = 0, warning = 1 };

    JedCodeAnnotation(JedCodeAnnotationComponent &container, int type, const juce::String &message, int line,
                      int column);
    ~JedCodeAnnotation() override;

    void updateComponents();
    void codeEditorFirstLineChanged() override { updateComponents(); }
    void codeEditorFontChanged() override { updateComponents(); }

    void setDescription(const juce::String &text);

    JedCodeAnnotationComponent &container;
    std::unique_ptr<JedCodeAnnotationButtonComponent> marker;
    std::unique_ptr<JedCodeAnnotationLineComponent> bar;
    int type;
    juce::String message;
    juce::String description;
    bool hasDescription = false;
    int line;    // 1-based
    int column;  // -1 when not given
};

class RUV_API JedCodeAnnotationComponent : public juce::Component,
                                           public JedCodeEditorComponent::JedListener {
public:
    JedCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeAnnotationComponent() override;

    JedCodeAnnotation *addAnnotation(int type, const juce::String &message, int line, int column);
    void clearAnnotations();
    void updateAnnotations();
    const std::vector<std::unique_ptr<JedCodeAnnotation>> &getAnnotations() const { return annotations_; }

    void resized() override;
    void codeEditorFontChanged() override;
    bool isInActiveWindow() const;

    JedCodeEditorComponent &getEditor() { return *editor_; }

private:
    std::vector<std::unique_ptr<JedCodeAnnotation>> annotations_;
    std::unique_ptr<JedCodeEditorComponent> editor_;
};

// Tabs replaced by spaces up to the next multiple of tabSize.
RUV_API juce::String convertTabs(const juce::String &text, int tabSize);

// Reads an annotation dictionary ("type", "line", "col", "msg", "description") into
// a new annotation of the container.
RUV_API JedCodeAnnotation *annotation_component_add_annotation_to_editor(
    JedCodeAnnotationComponent *container, struct _dictionary *d);
