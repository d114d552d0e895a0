// The box action menu: the popup a box's inspector button opens, built from the
// interface menu "modifymenu" (plain commands, and commands whose enumerator lists
// items of their own), and the similar menu of a box's inlets from "boxinletmenu".
// The chosen command is sent to the patcher view, or to the application object when
// its target is "ruv". Also the button's look and the test of whether the mouse is
// over the strip at a box's left edge that shows the button. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpopupmenu.h"

class BoxComponent;
class PatcherComponent;

class RUV_API PostCircularMenu {
public:
    // Ids of enumerated items carry this bit, the menu item id shifted by 16 and the
    // item's index in the low 16 bits.
    static constexpr long kEnumBit = 0x40000000;

    static void show(BoxComponent *box, PatcherComponent *patcher);
    static void showInletMenu(BoxComponent *box, object *view, int inlet, int);
    static bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &e);
    // The same test for a point in canvas coordinates.
    static bool isCanvasPointOverButton(BoxComponent *box, double px, double py);
    static void paintLogoCircle(juce::Graphics &g, int position, int size, bool mouseOver, bool pressed);

    // A chosen id turned into the command it names, sent with the item's text.
    static void popupAction(t_jmenu *definition, object *box, t_jpopupmenu *menu, int id,
                            struct _hashtab *data, object *view, bool searchSubmenus);
    static bool getItemText(int id, juce::PopupMenu *menu, char **text);
    static bool getSubmenuItemText(int id, juce::PopupMenu *menu, char **text);
    static void sendPopupResultMesssage(object *box, object *view, int id, struct _hashtab *data, char *text,
                                        t_jcommand *command);

    ~PostCircularMenu();

    // Builds the menu without showing it (the menu that `show` would pop up): false
    // when nothing would be shown.
    bool makePopup();
    t_jpopupmenu *getPopupMenu() const { return menu_; }

    PostCircularMenu(BoxComponent *box, PatcherComponent *patcher, t_jmenu *definition);

private:
    void selectBox();
    void popup();
    static void itemCallback(void *self, const char *text, long id, long flag1, long flag2, long flag3,
                             void *itemComponent);
    void doItemCallback(const char *text, long id, long flag1, long flag2, long flag3, void *itemComponent);

    BoxComponent *box_;
    PatcherComponent *patcher_;
    t_jmenu *definition_;
    t_jpopupmenu *menu_ = nullptr;
    t_jcommand *trackedCommand_ = nullptr;
    long trackedId_ = 0;
    struct _hashtab *data_ = nullptr;
};
