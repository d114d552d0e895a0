// The thin yellow bar a patcher window shows under its toolbar with a notice about
// the patcher (its first obtrusive error): a title, a message, an optional link, an
// optional "Don't show again" check box and a close button. The bar only paints and
// reports; its owner decides what a click, the close button or the link does.
// Also the two controls on it, the check box and the link button, which other
// components use on their own. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"
#include "ruv/symbol.h"

class MessageBarComponent;

class RUV_API MessageBarComponentListener {
public:
    virtual void messageBarClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarClearButtonClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *button) = 0;
    virtual ~MessageBarComponentListener() = default;
};

// A check box drawn in a theme colour (read by name at paint time), half transparent
// while disabled.
// (The toggle button is already a settable tooltip client.)
class RUV_API CheckBoxToggleButton : public juce::ToggleButton {
public:
    explicit CheckBoxToggleButton(const juce::String &text);
    juce::Font font;
    symbol *colorName;

protected:
    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;
};

// A link that opens only web addresses; a click on any other link still reaches the
// button's listeners, which may know what to do with it.
class RUV_API RuvHyperlinkButton : public juce::HyperlinkButton {
public:
    RuvHyperlinkButton(const juce::String &text, const juce::URL &url);
    // True for an http or https address that parses as one.
    static bool isWebURL(const juce::URL &url);
    // How a web link is opened; tests replace it. The default asks the application to
    // launch the browser on the address.
    using Opener = bool (*)(const juce::URL &url);
    static void setOpener(Opener opener);
    static bool openInBrowser(const juce::URL &url);

protected:
    void clicked() override;
};

class RUV_API MessageBarComponent : public juce::Component,
                                    public juce::TooltipClient,
                                    private juce::Button::Listener {
public:
    static constexpr int kHeight = 26;

    MessageBarComponent();
    ~MessageBarComponent() override;

    // Shows a notice; answers true when there is nothing to show (an empty message, or
    // the user chose not to see this one again), and the owner then hides the bar.
    bool setMessage(const juce::String &title, const juce::String &message, const juce::String &linkText,
                    const juce::String &linkURL, symbol *preference, juce::String &checkBoxText);
    void setDontShowAgain(symbol *preference, juce::String &text);
    void addHyperLink(const juce::String &text, const juce::String &url);
    void removeHyperLink();

    void addListener(MessageBarComponentListener *l);
    void removeListener(MessageBarComponentListener *l);

    juce::String getTooltip() override { return {}; }

    const juce::String &getTitle() const { return title_; }
    const juce::String &getMessage() const { return message_; }
    RuvHyperlinkButton *getLinkButton() const { return link_.get(); }
    CheckBoxToggleButton *getCheckBox() const { return checkBox_.get(); }
    bool isCloseArmed() const { return closeArmed_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void buttonClicked(juce::Button *b) override;
    template <typename Fn>
    void tellListeners(Fn fn);
    int prefixWidth() const;
    int hyperLinkWidth() const;
    bool insideCloseSquare(juce::Point<int> p) const;

    juce::Array<MessageBarComponentListener *> listeners_;
    juce::String title_, message_;
    juce::Font font_;
    bool closePressed_ = false, closeArmed_ = false;
    std::unique_ptr<juce::URL> linkURL_;
    std::unique_ptr<RuvHyperlinkButton> link_;
    std::unique_ptr<CheckBoxToggleButton> checkBox_;
    symbol *preference_ = nullptr;
};
