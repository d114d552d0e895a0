// One button of a patcher toolbar: a command button, a menu button or the host of a
// toolbar control's component, with its recoloured icon, press-and-hold menu and the
// caption bubble that takes the place of a tooltip; the caption bubble itself, which
// the toolbar's pin button shows too.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"
#include "ruv/jtoolbar.h"

class PatcherToolbarComponent;
class ToolbarCaptionComponent;

// Something that shows a caption bubble and owns it while it shows.
class RUV_API ToolbarCaptionContainer {
public:
    virtual ~ToolbarCaptionContainer();
    virtual void hideCaption();

    ToolbarCaptionComponent *caption = nullptr;
};

// A bubble beside a toolbar item naming what it does. It lives on the desktop, ignores
// the mouse and keys, and goes away once the mouse leaves what it describes.
class RUV_API ToolbarCaptionComponent : public juce::Component, private juce::Timer {
public:
    static constexpr int kHeight = 26;
    static constexpr int kPadding = 14;

    ToolbarCaptionComponent(ToolbarCaptionContainer *container, const juce::String &text,
                            juce::Rectangle<int> anchorBounds, int position, juce::Rectangle<int> limitBounds,
                            juce::Colour textColour, juce::Colour backgroundColour, bool drawSideLines);
    ~ToolbarCaptionComponent() override;

    void show(bool immediately);
    void setText(const juce::String &text);
    const juce::String &getText() const { return text_; }
    void paint(juce::Graphics &g) override;

private:
    void timerCallback() override;
    void appear();
    int widthFor(const juce::String &text) const;

    ToolbarCaptionContainer *container_;
    juce::String text_;
    juce::Font font_;
    juce::Rectangle<int> anchorBounds_;
    int position_;
    juce::Colour textColour_, backgroundColour_;
    bool drawSideLines_;
};

class RUV_API PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                            private juce::Timer,
                                            public ToolbarCaptionContainer {
public:
    static constexpr int kLongPressMs = 600;
    static constexpr int kCaptionDelayMs = 500;
    static constexpr int kCaptionQuickMs = 250;
    static constexpr int kDragImageSize = 24;

    PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int itemId, t_jtoolbaritem *item);
    ~PatcherToolbarItemComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;
    void clicked() override;
    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum,
                             int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int w, int h, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
    juce::String getTooltip() override;

    void setState(long s);
    juce::String getCaption() const;
    bool hasCaption() const { return getCaption().isNotEmpty(); }
    // Refreshes the text of a caption that shows.
    void updateCaption(t_jtoolbaritem *item, object *view);
    object *getActivePatcherview() const;
    juce::Rectangle<float> getContentCenterArea(float w, float h) const;
    void showCaption();
    void popupMenu(object *view);
    // Whether a drag from this button takes its item out of the toolbar.
    bool canBeDraggedOut() const;
    // The picture that follows the mouse while the button is dragged out.
    juce::Image createDragImage();

    t_jtoolbaritem *getItem() const { return item_; }
    t_jcommand *getCommand() const { return command_; }
    PatcherToolbarComponent *getToolbar() const { return toolbar_; }
    bool hasIcon() const { return icon_ != nullptr; }
    juce::Component *getControlComponent() const { return controlComponent_.get(); }
    bool isMenuShowing() const { return menuShowing_; }
    bool longPressHasFired() const { return longPressFired_; }

    // The drawable of an icon named on the search path, or null.
    static std::unique_ptr<juce::Drawable> createDrawableForIcon(symbol *name);

private:
    void timerCallback() override;
    void getTransformColor(juce::Colour &c, bool on) const;
    bool isOn() const { return getToggleState(); }
    int64_t flags() const;
    t_jcommand *triangleCommand() const;
    void buildControl(t_jcontrol *control);
    juce::Point<int> bottomLeftOnScreen() const;
    bool startDragOut(const juce::MouseEvent &e);

    t_jtoolbaritem *item_;
    PatcherToolbarComponent *toolbar_;
    t_jcommand *command_ = nullptr;
    std::unique_ptr<juce::Drawable> icon_, downIcon_;
    bool hideCaptionOnClick_ = false;
    int ready_ = 0;
    long state_ = 0;
    juce::Point<int> mouseDownScreenPosition_, mouseDownPosition_;
    bool longPressPending_ = false, longPressFired_ = false, menuShowing_ = false;
    float iconSize_ = 16.0f;
    std::unique_ptr<juce::Component> controlComponent_;
    t_jcontrol *control_ = nullptr;
    object *controlObject_ = nullptr;
    std::unique_ptr<juce::GlowEffect> glow_;
};
