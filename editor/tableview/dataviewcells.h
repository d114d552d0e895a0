// The cell components of the table view that this file holds: the check box cell, the
// slider cell, and the small information button the table shows over cells of some
// columns with the cell's clue in a bubble. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/tableview/datatablecomponent.h"

class CheckBoxToggleButton;
class MyBubbleMessageComponent;

// Option bits a cell component is made with (more belong to the other kinds).
enum : long {
    kCellSliderNoTextBox = 0x1,
    kCellSliderUnitRange = 0x2,
    kCellStartsDisabled = 0x1000,
};

// A check box for an integer 0 or 1.
class RUV_API CheckBoxCustomComponent : public DataTableComponent, public juce::Button::Listener {
public:
    CheckBoxCustomComponent(DataViewComponent *owner, long options, symbol *label);
    ~CheckBoxCustomComponent() override;

    void resized() override;
    void setState() override;
    bool returnKeyPressed() override;
    void buttonClicked(juce::Button *) override;
    void buttonStateChanged(juce::Button *) override;

    CheckBoxToggleButton *getCheckBox() const { return checkBox.get(); }

private:
    std::unique_ptr<CheckBoxToggleButton> checkBox;
    int value = 0;
    bool clicked = false;
};

// A horizontal slider for a float; every value it passes through is sent.
class RUV_API SliderCustomComponent : public DataTableComponent, public juce::Slider::Listener {
public:
    SliderCustomComponent(DataViewComponent *owner, long options, symbol *label);
    ~SliderCustomComponent() override;

    void resized() override;
    void setState() override;
    void sliderValueChanged(juce::Slider *) override;

    juce::Slider *getSlider() const { return slider.get(); }

private:
    std::unique_ptr<juce::Slider> slider;
};

// The round "i" over a cell; shown on the desktop once its timer fires, it shows the
// cell's clue while the pointer is over it.
class RUV_API InfoButtonComponent : public juce::Component, public juce::Timer {
public:
    InfoButtonComponent(DataViewComponent *owner, juce::Rectangle<int> screenBounds, juce::Colour textColour,
                        juce::Colour rowColour);
    ~InfoButtonComponent() override;

    void setCell(void *section, int row, int column);
    bool isForCell(void *section, int row, int column) const;
    MyBubbleMessageComponent *getBubble() const { return bubble.get(); }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void timerCallback() override;

private:
    void showBubble();

    DataViewComponent *owner;
    juce::Colour rowColour, textColour;
    void *section = nullptr;
    int row = -1, column = -1;
    std::unique_ptr<MyBubbleMessageComponent> bubble;
};
