// The base of every component that sits in a table view cell: it knows the cell it
// stands for and the options the client gave it, passes clicks and the pointer's
// comings and goings (also over its own children) to the table view component, and
// paints the cell's bottom rule. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "ruv/core.h"

class DataViewComponent;
class DataTableComponent;

// Hears the cell and every nested child (a cell's button or label), so that moving
// onto a child still counts as being in the cell.
class RUV_API DataTableMouseListener : public juce::MouseListener {
public:
    explicit DataTableMouseListener(DataTableComponent *owner) : owner(owner) {}
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    DataTableComponent *owner;
};

class RUV_API DataTableComponent : public juce::Component {
public:
    DataTableComponent(DataViewComponent *owner, long options, symbol *label);
    ~DataTableComponent() override;

    virtual void initialize() {}
    // Reads the cell's current value from the table view and shows it.
    virtual void setState() = 0;
    virtual void notifyClicked();
    virtual void notifyDrag() {}
    virtual void notifyContextualClicked();
    // True when the component used the key.
    virtual bool returnKeyPressed() { return false; }
    virtual void setRowRef(void *rowid) { rowRef = rowid; }
    virtual void *getRowRef() const { return rowRef; }
    virtual void edit() {}
    virtual bool isEditing() { return false; }
    virtual bool shouldNotPaint() { return false; }
    virtual void ownerClosing(bool) {}

    // The owner calls this whenever it (re)uses the component for a cell.
    void setSectionRowAndColumn(void *section, int row, int column);
    void *getSection() const { return section; }
    int getRow() const { return row; }
    int getColumn() const { return column; }
    long getOptions() const { return static_cast<long>(options); }
    symbol *getLabel() const { return label; }
    DataViewComponent *getOwner() const { return owner; }

    // For the text label cell: a click within 50 ms after its editor closed.
    void labelWentAway();
    bool labelJustWentAway() const;

    // Moves a popup menu's rectangle so that its item `item` lies over the cell.
    static void calculateScreenRect(juce::Rectangle<int> &r, int item, int dx, float fontHeight, float k);
    // Small up and down triangles at x, for menu-like cells.
    void drawArrows(juce::Graphics &g, float x);

    // Runs a cell's popup menu and answers the id chosen (0: none), with the owner's
    // menuShowing set meanwhile. Tests put in a runner that answers for the user;
    // null restores the toolkit's.
    using MenuRunner = int (*)(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options);
    static void setMenuRunner(MenuRunner runner);
    int runMenu(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options);

    // The listener's: the pointer entering the cell or one of its children, and
    // leaving the cell for a place outside it.
    void pointerEntered(const juce::MouseEvent &e);
    void pointerLeft(const juce::MouseEvent &e);

    void paint(juce::Graphics &g) override;
    void resized() override {}

protected:
    // For cells that keep the pointer's comings and goings to themselves.
    void stopReportingPointer();

private:
    bool pointerInside = false;
    DataViewComponent *owner;
    void *section = nullptr;
    int32_t row = -1, column = -1;
    void *rowRef = nullptr;
    int32_t options;
    std::unique_ptr<DataTableMouseListener> mouseListener;
    uint32_t labelGoneAt;
    symbol *label;
};
