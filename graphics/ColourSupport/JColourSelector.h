// The editor's own colour selector: a saturation and brightness field with a hue
// strip, red, green, blue and alpha sliders showing 0-255, 0-1 or hexadecimal, a
// preview, text buttons for the display modes and the swatch file, and a grid of
// swatches to pick from and store into. Parts are chosen by flags when it is made;
// `ColourSelectorWithSwatches` binds the grid to the application's swatch table.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "graphics/jgraphics/lookandfeel.h"
#include "ruv/core.h"

class JColourSelector;

class RUV_API JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(const juce::String &name, JColourSelector &owner);
    juce::String getTextFromValue(double value) override;
    double getValueFromText(const juce::String &text) override;

private:
    JColourSelector &owner_;
};

class RUV_API ColourTextButton : public juce::TextButton {
public:
    class ColourTextButtonLookAndFeel : public RuvLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &, int) override;
    };
    ColourTextButton(int id, const juce::String &label);
    ~ColourTextButton() override;
    const int id;

private:
    ColourTextButtonLookAndFeel look_;
};

class RUV_API JColourSelector : public juce::Component,
                                public juce::ChangeBroadcaster,
                                public juce::Slider::Listener,
                                public juce::Button::Listener {
public:
    enum Flags { showAlpha = 1, previewAtTop = 2, sliders = 4, colourSpace = 8, textButtons = 16 };

    JColourSelector(int flags, int edgeGap, int colourSpaceGap);
    ~JColourSelector() override;

    void setCurrentColour(juce::Colour colour, bool suppress = false);
    juce::Colour getCurrentColour() const;
    void setHue(float h);
    void setSV(float s, float v);
    void setDisplayMode(int mode);
    int getDisplayMode() const { return displayMode_; }
    void update();
    void loadFile();
    void saveFile();
    void setEmbedded(bool embedded) { embedded_ = embedded; }
    bool isEmbedded() const { return embedded_; }
    bool isStoreMode() const { return storeMode_; }
    int getTopHeight() const { return topHeight_; }

    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour(int) const { return juce::Colours::black; }
    virtual void setSwatchColour(int, const juce::Colour &) {}

    // The parts, for whoever lays out or inspects the selector.
    juce::Slider *getSlider(int channel) const { return sliders_[channel].get(); }
    ColourTextButton *getButton(int id) const { return id >= 1 && id <= 6 ? buttons_[id - 1].get() : nullptr; }
    juce::Component *getColourSpace() const;
    juce::Component *getHueStrip() const;
    juce::Component *getPreview() const;
    juce::Component *getSwatch(int index) const;
    int getSwatchComponentCount() const { return static_cast<int>(swatches_.size()); }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void sliderValueChanged(juce::Slider *) override;
    void buttonClicked(juce::Button *) override;

    // Swatches reach these.
    void swatchPressed(int index);
    float hue = 0, saturation = 0, brightness = 1;

private:
    class SpaceView;
    class HueView;
    class Preview;
    class Swatch;
    friend class Swatch;

    void colourFromHSV();

    juce::Colour colour_ = juce::Colours::white;
    std::unique_ptr<JColourComponentSlider> sliders_[4];
    std::unique_ptr<ColourTextButton> buttons_[6];
    std::unique_ptr<SpaceView> space_;
    std::unique_ptr<HueView> hueStrip_;
    std::unique_ptr<Preview> preview_;
    std::vector<std::unique_ptr<Swatch>> swatches_;
    juce::Point<int> dragOrigin_;
    int flags_, topHeight_ = 0, edgeGap_, displayMode_ = 2;
    bool storeMode_ = false, embedded_ = false, suppress_ = false;
};

class RUV_API ColourSelectorWithSwatches : public JColourSelector {
public:
    ColourSelectorWithSwatches(int flags, int edgeGap, int colourSpaceGap);
    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int index) const override;
    void setSwatchColour(int index, const juce::Colour &colour) override;
};
