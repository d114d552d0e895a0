// The lesson list box's face: a toolkit list of tall rows, each painted from the box's
// "getitem", with a play button drawn on the row under the pointer. A release on a row
// sends the box "itemclicked".
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API LessonList : public juce::ListBoxModel {
public:
    explicit LessonList(object *box) : box_(box) {}

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void selectedRowsChanged(int) override {}

    object *box() const { return box_; }
    int hoverRow() const { return row_; }
    bool pressed() const { return pressed_ != 0; }
    bool inButton() const { return inbutton_ != 0; }
    int rowWidth() const { return width_; }
    // Remembers the row under the pointer and whether it is on the row's button; true
    // when anything changed.
    bool track(int row, bool pressed, bool inbutton);

private:
    object *box_;
    int row_ = -1;
    char pressed_ = 0;
    char inbutton_ = 0;
    int width_ = 0;
};

class RUV_API LessonListComponent : public juce::Component {
public:
    explicit LessonListComponent(object *box);
    ~LessonListComponent() override;

    void resized() override;
    void mouseMove(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseEnter(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseExit(const juce::MouseEvent &e) override { handleMouse(e, false); }
    void mouseDown(const juce::MouseEvent &e) override { handleMouse(e, true); }
    void mouseDrag(const juce::MouseEvent &e) override { handleMouse(e, true); }
    void mouseUp(const juce::MouseEvent &e) override;

    void handleMouse(const juce::MouseEvent &e, bool down);
    // The pointer at a point of the list box.
    void pointerAt(juce::Point<int> p, bool down);
    // A release at a point of the list box.
    void releaseAt(juce::Point<int> p);
    void refresh();
    void layout();

    juce::ListBox &list() { return *list_; }
    LessonList &model() { return *model_; }

private:
    object *box_;
    std::unique_ptr<LessonList> model_;
    std::unique_ptr<juce::ListBox> list_;
};
