// The console list on screen: an irregular list box whose rows it paints from an
// event viewer model (badge, time-stamp pill, bold name and bullet, wrapped text),
// the row under the pointer, dropped files, and the time stamps' refresh.
#pragma once

#include <memory>

#include "editor/components/irregularlistbox.h"
#include "editor/console/eventviewermodel.h"

class RUV_API EventViewerComponent : public juce::Component,
                                     public juce::IrregularListBoxModel,
                                     public juce::FileDragAndDropTarget,
                                     public juce::Timer {
public:
    explicit EventViewerComponent(EventViewerModel *model);
    ~EventViewerComponent() override;

    int getLineHeightForFontHeight();
    void scrollToEnd(bool useCachedCount);
    juce::IrregularListBox &getList() { return *list; }
    void setHoverRow(int row) { hoverRow = row; }
    int getHoverRow() const { return hoverRow; }

    void paint(juce::Graphics &g) override;
    void resized() override;

    int getNumRows() override;
    int getLinesForRow(int row) override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;
    void listBoxItemMouseMoved(int row, const juce::MouseEvent &e) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listWasScrolled() override;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &, int, int) override {}
    void fileDragMove(const juce::StringArray &, int, int) override {}
    void fileDragExit(const juce::StringArray &) override {}
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    void timerCallback() override;

private:
    // Tells the model the width rows are painted at, when it has changed.
    void followRowWidth();

    std::unique_ptr<juce::IrregularListBox> list;
    EventViewerModel *model;
    int hoverRow = -1;
    int hoverX = -1, hoverY = -1;
    int rowWidth = 500;  // the width the model lays rows out for
};
