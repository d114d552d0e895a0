// The application's one menu bar model: the menus inserted into the bar, the key
// presses of their commands, and the command manager through which each window's
// menu bar shows shortcuts and key presses reach the commands. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

#include "graphics/menus/jm_menu.h"

RUV_BEGIN_C

// ---- the menu bar (one model for the program, made on first need) ----
// Kinds 1 (character, with the command modifier) and 2 (function key); the first
// definition for a command id holds.
RUV_API void jm_setshortcut(void *ignored, int64_t commandid, long kind, long key, long modifiers, long fkey);
// Position -1 inserts nothing; any other appends the menu ("<apple>": the leading
// application menu). The bar holds at most 100 menus: more get a console line.
RUV_API void jm_insertmenu(t_jm *menu, long position);
// Installs the model (or none) in every top-level window and makes it current.
RUV_API void jm_setbar(void *model);
RUV_API void jm_setmainmacmenu(void *model);
RUV_API void *jm_getbar(void);
RUV_API void jm_destroybar(void *model);
RUV_API void jm_shutdown(void);
// Asks the bar to refresh enabled and ticked states (nothing while a menu is being
// refreshed for the bar).
RUV_API void jm_update(void);
// The model's juce::ApplicationCommandManager; null without a model or while a menu
// is being refreshed for the bar.
RUV_API void *jm_getcommandmanager(void);
RUV_API long jm_isupdating(void);

RUV_END_C

class RUV_API RuvMenuModel : public juce::MenuBarModel,
                             public juce::ApplicationCommandTarget,
                             public juce::DeletedAtShutdown {
public:
    // The bar holds at most this many menus.
    static constexpr int kMaxMenus = 100;
    // The first toolkit id given to items without a command id.
    static constexpr int kFirstPlainId = 3000;

    RuvMenuModel();
    ~RuvMenuModel() override;

    // A menu titled "<apple>" becomes the leading application menu; any other is
    // appended. False (and a console line) when the bar is full.
    bool insertMenu(t_jm *menu);
    // Forgets a menu that is being freed.
    void forgetMenu(t_jm *menu);
    // Shows the menu where the earlier one showed (a menu whose name was defined
    // again); nothing when the earlier one is not in the bar.
    void replaceMenu(t_jm *earlier, t_jm *menu);
    void addItemsWithCommands(t_jm *menu, int depth = 0);
    // Stored once per command id; a second definition is ignored.
    void defineKeyPress(int64_t commandid, long kind, long key, long modifiers, long fkey);
    const juce::KeyPress *keyPressFor(int64_t commandid) const;
    void registerCommands();
    juce::ApplicationCommandManager &getCommandManager() { return commandManager_; }
    t_jm *getAppleMenu() const { return appleMenu_; }
    int getMenuCount() const { return menuCount_; }
    t_jm *getMenu(int index) const { return index >= 0 && index < menuCount_ ? menus_[index] : nullptr; }
    // The toolkit menu of a menu: in bar mode, items with a key press are command
    // items of this model's command manager, so that their shortcuts show.
    juce::PopupMenu buildMenu(t_jm *menu, bool popupMode);

    // The menu that the bar's index names ("<apple>" first when there is one).
    t_jm *menuForBarIndex(int index) const;

    juce::StringArray getMenuBarNames() override;
    // Builds without a model (plain items only) when model is null.
    static juce::PopupMenu build(t_jm *menu, RuvMenuModel *model, bool popupMode, int depth);

    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String &menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated(bool) override {}
    void handleAsyncUpdate() override;

    juce::ApplicationCommandTarget *getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID> &commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo &result) override;
    bool perform(const InvocationInfo &info) override;

private:
    juce::Array<int> commands_;
    t_jm *menus_[kMaxMenus] = {};
    int menuCount_ = 0;
    t_jm *appleMenu_ = nullptr;
    t_jm *currentItem_ = nullptr;
    std::unordered_map<int64_t, std::unique_ptr<juce::KeyPress>> keyPresses_;
    juce::ApplicationCommandManager commandManager_;
};

// The current model, or null.
RUV_API RuvMenuModel *jm_currentmodel(void);

// The toolkit menu of a menu, as a popup shows it: submenus, separators, headers, and
// items with their command ids (items without one get ids from 3000 on).
RUV_API juce::PopupMenu jm_jucemenu(t_jm *menu);
// With a model in bar mode (popupMode false), items with a key press are the model's
// command items and show their shortcuts.
RUV_API juce::PopupMenu jm_jucemenu(t_jm *menu, RuvMenuModel *model, bool popupMode);
RUV_API RuvMenuModel *jm_makemodel(void);
// The bar forgets a menu that is freed.
RUV_API void jm_forget(t_jm *menu);
// The bar shows the menu in the earlier one's place, if it shows the earlier one.
RUV_API void jm_replace(t_jm *earlier, t_jm *menu);
