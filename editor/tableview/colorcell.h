// The colour cell of the table view: a rounded swatch of the cell's colour or fill. A
// click or Return opens the colour chooser popup on a hidden colour well made in the
// patcher of the view that shows the table; a small kernel object hears the well and
// the popup and turns what they say into value changes of the cell. The swatch can be
// dragged out as a colour and takes colours dropped on it. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/tableview/datatablecomponent.h"
#include "ruv/boxstyle.h"

class RUV_API ColorCustomComponent : public DataTableComponent, public juce::DragAndDropTarget {
public:
    ColorCustomComponent(DataViewComponent *owner, long options, symbol *label);
    ~ColorCustomComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override {}
    void setState() override;
    bool returnKeyPressed() override;
    void ownerClosing(bool closing) override;

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &) override {}
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // The colour as the cell's value: four floats.
    void handleColorChange(const jrgba *colour);
    // The well's "colorchange": a fill cell sends the fill as one dictionary, a colour
    // cell its colour; outside a transaction each change is framed by begin and end.
    void handleGradientColorChange(const t_fillspec *fill, bool inTransaction);
    bool notifyBegin();
    void notifyEnd();
    void popUpColourSelector();
    void hidePopup();

    // What the cell shows and holds, for its owner and tests.
    juce::Colour getColour() const { return colour; }
    bool isFillMode() const { return fillMode; }
    bool isPopupOpen() const { return popupOpen; }
    object *getColourWell() const { return colourWell; }
    object *getColourPopup() const { return colourPopup; }
    object *getProxy() const { return proxy; }

    // The proxy's side.
    void popupHiding();
    void popupFreed();

private:
    juce::Colour colour = juce::Colours::transparentBlack;
    bool changing = false;
    bool popupOpen = false;
    bool dropHover = false;
    bool fillMode = false;
    t_fillspec fill{};
    void freeWell();
    void dropWellLater();

    object *colourWell = nullptr;
    // The well lives in a patcher of its own, so that it never joins the document of
    // the view that shows the table.
    object *wellPatcher = nullptr;
    object *colourPopup = nullptr;
    object *proxy = nullptr;
    bool dragStarted = false;
};

// The transparent screen over a table view while a cell's popup is open: the first
// press on it goes to the target as "clickinscreen".
class RUV_API DataViewClickScreenComponent : public juce::Component {
public:
    DataViewClickScreenComponent(juce::Component *table, object *target);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    object *target;
};
