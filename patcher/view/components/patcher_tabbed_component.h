// The window component that shows a patcher's tabs: a tab bar along the top and, for
// each tab, the canvas of a patcher view (the window's own view for the patcher's
// root tab, a view made for each subpatcher tab). It keeps each tab's view and the
// component that last had the keyboard focus inside it while the tabs are rebuilt.
// Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ruv/core.h"
#include "ruv/jpopupmenu.h"

class RUV_API PatcherTabbedComponent : public juce::TabbedComponent,
                                       private juce::FocusChangeListener,
                                       private juce::ComponentListener {
public:
    // The tab bar's depth in a patcher window.
    static constexpr int kTabBarDepth = 26;

    explicit PatcherTabbedComponent(object *ownerView);
    ~PatcherTabbedComponent() override;

    // Rebuilds the tabs from the patcher's tab list, keeping the views of the tabs that
    // stay and the current tab when it stays.
    void updateTabs();
    object *getCurrentTabPatcherview() const;
    // -1 when no tab shows the view.
    int getIndexForPatcherview(object *view) const;
    object *getPatcherviewForTab(int index) const;
    // Called on every change of the current tab.
    void activateCurrentTabPatcherview();
    // The menu of the "?" tab, filled by the owner view.
    void showSeeAlsoMenu(juce::Component &button, const juce::String &name);
    // The tab bar's context menu: showing the root patcher on a tab.
    void showTabBarMenu();
    // The menu of the tabs that do not fit, below the bar's overflow button: an item
    // (id 1000 + index) for each hidden tab, and for a hidden "?" tab its menu as the
    // submenu "Documentation" (filled by the owner view into `documentation`).
    void showExtraItemsMenu(juce::Component &button);
    void fillExtraItemsMenu(t_jpopupmenu *menu, t_jpopupmenu *documentation);
    // Ids from 1000 select their tab; smaller ones are the "?" menu's, for the owner view.
    void chooseExtraItem(long id, t_jpopupmenu *documentation);
    static constexpr long kFirstExtraItemId = 1000;

    void currentTabChanged(int index, const juce::String &name) override;
    juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

private:
    struct TabData;
    class BarMouseListener;

    TabData *makeTabData(object *entry);
    TabData *dataAt(int index) const;
    void globalFocusChanged(juce::Component *focused) override;
    // The bar makes its overflow button when the tabs first overflow; it gets our menu.
    void componentChildrenChanged(juce::Component &bar) override;
    void takeOverExtrasButton();

    object *holder_;
    object *ownerView_;
    std::vector<std::unique_ptr<TabData>> tabData_;
    // The tab data of each tab, by tab index.
    std::vector<TabData *> order_;
    std::unique_ptr<BarMouseListener> barListener_;
    bool seeAlsoOpen_ = false;
    bool rebuilding_ = false;
};
