// Small drop-down menus: BasicMenu shows the current choice as text with a little
// arrow and pops up its items, each a text with a numeric value. The toolbar's menu
// controls build on it (the zoom menu, control class "viewzoommenu"), and so does the
// "toolbarsnapshotmenu" box, which lists, restores and adds the snapshots of a
// snapshot object. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/components/toolbarcontrol.h"

struct RUV_API MenuItem {
    MenuItem(const char *text, double value);
    void setItemStringFromCString(const char *text);

    std::string text;  // UTF-8
    double value;
};

class RUV_API BasicMenu {
public:
    enum ArrowMode { arrowFollowsText = 1, arrowAtRightEnd = 2 };

    BasicMenu(juce::Component *ownerComponent, object *ownerObject, object *view);
    virtual ~BasicMenu();

    void addMenuItem(const char *text, double value);
    // Selects the first item of exactly that value and repaints; false (and no change)
    // when none has it.
    bool setSelectedItemByValue(double v);
    // As above; without a match nothing is selected and the text shows instead.
    void setSelectedItemByValueWithText(double v, const juce::String &text);
    double getSelectedValue() const;
    void clearMenu();
    void paintMenu(juce::Graphics &g, juce::Colour colour);
    void mouseDownMenu(const juce::MouseEvent &e);
    // After the user chose an item (the one already selected too).
    virtual void itemSelected() {}

    // The text shown now: the selected item's, else the custom text.
    juce::String getShownText() const;
    // The screen rectangle the menu pops up below.
    juce::Rectangle<int> getPopupArea() const;
    int64_t getSelectedIndex() const { return selected_; }
    const std::vector<MenuItem> &getItems() const { return items_; }

protected:
    std::vector<MenuItem> items_;
    float textHeight_ = 13.0f;
    juce::Component *ownerComponent_;
    object *ownerObject_;
    object *view_;
    int64_t selected_ = -1;
    juce::String customText_;
    int arrowMode_ = arrowFollowsText;
    int64_t textX_ = 8;
    bool ellipsis_ = false;
};

class RUV_API ToolbarMenuComponent : public ToolbarControlComponent, public BasicMenu {
public:
    ToolbarMenuComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition);
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
};

class RUV_API ToolbarViewZoomMenuComponent : public ToolbarMenuComponent {
public:
    ToolbarViewZoomMenuComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition);
    void setZoomFactor(double f);
    void itemSelected() override;
};

// The click area of a "toolbarsnapshotmenu" box in one patcher view; it paints nothing.
class RUV_API ToolbarSnapshotMenuComponent : public juce::Component, public BasicMenu {
public:
    ToolbarSnapshotMenuComponent(object *box, object *view);
    void mouseDown(const juce::MouseEvent &e) override { mouseDownMenu(e); }
    void itemSelected() override;
    object *getBox() const { return box_; }

private:
    object *box_;
};

void viewzoommenu_initclass();
RUV_API void toolbarsnapshotmenu_initclass();
