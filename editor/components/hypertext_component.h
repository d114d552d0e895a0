// A flowing text of styled runs, some of them links: documentation details, help
// overlays and lesson texts show through it. Runs join by a spacing rule that keeps
// words apart and punctuation on its word; the text wraps to its viewport's width and
// the view grows to its text's height. A click on a link tells the link listeners its
// target. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ruv/core.h"

class RUV_API HypertextComponent : public juce::Component, public juce::SettableTooltipClient {
public:
    struct Link {
        virtual ~Link() = default;
        juce::String text, target, tooltip;
        int start = 0, end = 0;  // character indices into the whole text, end exclusive
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *view, juce::String &target) = 0;
        virtual void mouseOverLink(HypertextComponent *, const Link *) {}
    };

    // The viewport that scrolls this view, or null; it is not owned.
    explicit HypertextComponent(juce::Viewport *viewport);
    ~HypertextComponent() override;

    // Join a run to the text so far and answer the piece as appended.
    juce::String appendText(const juce::String &text, const juce::Font &font, const juce::Colour &colour);
    juce::String appendLink(const juce::String &text, const juce::String &target, const juce::String &tooltip,
                            const juce::Font &font, const juce::Colour &colour);
    void clear();
    // Each link shows its target as its tooltip (for text whose links the reader
    // should see before following them).
    void showTargetsAsTooltips();

    void setBorder(int x, int y);
    void setJustification(const juce::Justification &justification);
    juce::Justification getJustification() const { return justification_; }

    void addLinkListener(Listener *listener);
    void removeLinkListener(Listener *listener);

    void relayout();

    // What the view holds, for its owner and for checks.
    juce::String getText() const { return text_.getText(); }
    const juce::AttributedString &getAttributedString() const { return text_; }
    const juce::TextLayout &getTextLayout() const { return layout_; }
    int getNumLinks() const { return static_cast<int>(links_.size()); }
    const Link *getLink(int index) const;
    juce::Viewport *getViewport() const { return viewport_; }
    // The link under a point of this view, or null.
    const Link *linkAt(juce::Point<float> position) const;

    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

private:
    juce::String verifyText(const juce::String &text, const juce::Font &font, const juce::Colour &colour);
    void layoutAt(float width);

    std::vector<std::unique_ptr<Link>> links_;
    juce::AttributedString text_;
    // Characters in text_, kept as runs are appended: a link's start is read from it
    // rather than by counting the whole text again at every link.
    int length_ = 0;
    juce::TextLayout layout_;
    juce::Array<Listener *> listeners_;
    juce::Justification justification_{33};
    const Link *pressed_ = nullptr;
    juce::Viewport *viewport_ = nullptr;
    int borderx_ = 0, bordery_ = 0;
    juce::juce_wchar last_ = 0;
    bool layingout_ = false;
};
