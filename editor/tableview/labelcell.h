// The text label cell of the table view: a cell's value as an editable label, with, as
// its options ask, a button beside it, the cell's icon, a unit with a menu of units, or
// a menu of choices. What the user types, drags, chooses or picks goes back to the view
// framed by begin-change and end-change. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/tableview/boxylabel.h"
#include "editor/tableview/datatablecomponent.h"

// Option bits of the text label cell.
enum : long {
    kLabelSendsSymbol = 0x1,
    kLabelIcon = 0x4,
    kLabelButton = 0x8,
    kLabelChooseButton = 0x10,
    kLabelViewButton = 0x20,
    kLabelEditButton = 0x40,
    kLabelUnit = 0x80,
    kLabelDragsFloat = 0x100,
    kLabelDragsInteger = 0x200,
    kLabelNoDoubleClickEdit = 0x400,
    kLabelChoices = 0x800,
    kLabelRefusesCharacters = 0x2000,
    kLabelSendsString = 0x4000,
    kLabelUnitNoDrag = 0x8000,
    kLabelSetClearButton = 0x10000,
    kLabelScanButton = 0x20000,
};

class RUV_API LabelCustomComponent : public DataTableComponent,
                                     public juce::Label::Listener,
                                     public juce::Button::Listener {
public:
    // Most atoms a cell's value holds, the unit included, and most items of a menu.
    static constexpr long kMaxValues = 16;
    static constexpr long kMaxItems = 512;

    LabelCustomComponent(DataViewComponent *owner, long options, symbol *label);
    ~LabelCustomComponent() override;

    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void setState() override;
    void notifyDrag() override;
    bool returnKeyPressed() override;
    void edit() override;
    bool isEditing() override;
    bool shouldNotPaint() override;
    void buttonClicked(juce::Button *b) override;
    void labelTextChanged(juce::Label *l) override;

    BoxyLabel *getBoxyLabel() const { return label.get(); }
    BoxyTextButton *getButton() const { return button.get(); }
    int getButtonWidth() const { return buttonWidth; }

private:
    bool hasUnit() const { return (getOptions() & (kLabelUnit | kLabelUnitNoDrag)) != 0; }
    float unitX() const;
    // The unit or choices menu.
    void doMouseDown();
    // A file (or, when folders are allowed and asked for, a folder) chosen for the label.
    void chooseFile(bool allowFolder);
    // Sets the label as the user would have and sends it.
    void takeText(const juce::String &text);

    std::unique_ptr<BoxyLabel> label;
    std::unique_ptr<BoxyTextButton> button;
    int buttonWidth = 0;
};
