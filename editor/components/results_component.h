// The results list's components: a toolkit list box whose rows, colours, previews,
// drags and menus come from a controller object, asked by selectors made of the
// box's prefix and a fixed name.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

#include "ruv/core.h"

class ResultsComponent;

class RUV_API Results : public juce::ListBoxModel {
public:
    Results(object *controller, object *box, ResultsComponent *owner);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int last) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    // The selector "prefix_name", made once per name.
    symbol *makeSelector(const char *name);
    // The row's text; empty when the controller gives none.
    juce::String getItem(int row, bool selected);
    void paintListBoxItemInternal(int row, juce::Graphics &g, int inset, int width, int height,
                                  bool selected);
    void contextualMenu(int row, const juce::MouseEvent &e);
    // The controller's context-menu items of the row, ids from 1; an item whose text
    // begins with "(" is shown disabled, without the "(".
    juce::PopupMenu contextMenuFor(int row);

    object *controller() const { return controller_; }
    object *box() const { return box_; }
    ResultsComponent *owner() const { return owner_; }

private:
    object *controller_;
    object *box_;
    ResultsComponent *owner_;
    std::map<std::string, symbol *> selectors_;
};

class RUV_API ResultsRowComponent : public juce::Component {
public:
    ResultsRowComponent(Results &model, juce::Component *preview);
    void setRow(int row, bool selected);
    int row() const { return row_; }
    juce::Component *preview() const { return preview_.get(); }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    Results &model_;
    std::unique_ptr<juce::Component> preview_;
    int row_ = -1;
    bool selected_ = false;
    bool dragging_ = false;
};

class RUV_API ResultsComponent : public juce::Component {
public:
    ResultsComponent(object *controller, object *box);
    ~ResultsComponent() override;

    juce::ListBox &list() { return *list_; }
    Results &model() { return *model_; }
    void refresh();

    void resized() override;

private:
    std::unique_ptr<Results> model_;
    std::unique_ptr<juce::ListBox> list_;
};
