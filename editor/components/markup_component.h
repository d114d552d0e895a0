// The markup view that a markup box shows in each of its patcher views: a hypertext
// view, scrolled in a viewport unless the box asks for none, over a background colour.
// A click on a link sends the owner "action" with the link's target. The nobox class
// "layout" lays markup text out into it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "editor/components/hypertext_component.h"
#include "ruv/core.h"

class RUV_API MarkupComponent : public juce::Component, public HypertextComponent::Listener {
public:
    MarkupComponent(object *owner, bool withViewport);
    ~MarkupComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;
    void linkClicked(HypertextComponent *view, juce::String &target) override;

    void setBorderSize(int n);
    void setBackgroundColor(juce::Colour colour) { background_ = colour; }
    juce::Colour getBackgroundColor() const { return background_; }
    int getBorderSize() const { return border_; }
    HypertextComponent *getLayout() const { return view_.get(); }
    juce::Viewport *getViewport() const { return viewport_.get(); }
    object *getOwner() const { return owner_; }

    // The fonts laid out in this view's last text, kept for the next one while the
    // font families stand as they were when the fonts were made.
    struct MadeFont {
        symbol *face;
        int size, style;
        juce::Font font;
    };
    std::vector<MadeFont> &madeFonts(unsigned long generation);

private:
    std::vector<MadeFont> fonts_;
    unsigned long fontsGeneration_ = 0;
    object *owner_;
    std::unique_ptr<HypertextComponent> view_;
    int border_ = 2;
    std::unique_ptr<juce::Viewport> viewport_;
    juce::Colour background_{juce::Colours::transparentBlack};
};

// The font and colour of the next run of a layout object (a link run or a plain one).
RUV_API juce::Font layout_current_font(object *layout, long islink);
RUV_API juce::Colour layout_current_color(object *layout, long islink);

RUV_BEGIN_C
RUV_API void layout_initclass(void);
RUV_END_C
