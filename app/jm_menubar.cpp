// The menu bar model: the menus of the application's bar, their key presses, the
// command manager that shows shortcuts and takes key presses, and the calls that
// insert menus, install the bar in every top-level window and refresh it; the menu
// layer below reaches them, and pops its menus up as the bar shows them, through the
// desktop's hooks.
#include "app/jm_menubar.h"

#include <functional>

#include "app/shell/platform.h"
#include "app/toplevelwindow.h"
#include "graphics/jgraphics/desktop.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jmenu.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

RuvMenuModel *s_model = nullptr;
// The model the windows show (the system's main menu where there is one).
RuvMenuModel *s_installed = nullptr;
// Set while the application object refreshes a menu for the bar.
bool s_updating = false;
int s_nextplainid = RuvMenuModel::kFirstPlainId;

constexpr int kMaxDepth = 16;

juce::String text_of(t_jm *x)
{
    return juce::String::fromUTF8(x && x->text ? x->text->name : "");
}

bool is_apple(t_jm *menu)
{
    return menu && menu->text == gensym("<apple>");
}

template <typename F>
void each_item(t_jm *menu, F fn)
{
    if (!menu || object_isnogood(menu) || !menu->items) return;
    const long n = linklist_getsize(menu->items);
    for (long i = 0; i < n; ++i)
        if (auto *x = static_cast<t_jm *>(linklist_getindex(menu->items, i))) fn(x);
}

// The menu of the bar that holds an item with the command id (searched through
// submenus), and that item.
bool find_command(t_jm *menu, int64_t id, t_jm **holder, t_jm **item, int depth)
{
    if (depth > kMaxDepth) return false;
    bool found = false;
    each_item(menu, [&](t_jm *x) {
        if (found) return;
        if (x->submenu) {
            found = find_command(x->submenu, id, holder, item, depth + 1);
        } else if (!x->separator && !x->header && x->commandid == id) {
            *holder = menu;
            *item = x;
            found = true;
        }
    });
    return found;
}

void update_menu_through_app(t_jm *menu)
{
    auto *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app || object_isnogood(app)) return;
    const bool saved = s_updating;
    s_updating = true;
    object_method(app, gensym("updatemenu"), menu);
    s_updating = saved;
}

void show_in_windows(RuvMenuModel *model)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto *w = dynamic_cast<RuvTopLevelWindow *>(juce::TopLevelWindow::getTopLevelWindow(i)))
            w->showMenuBar(model);
}

// Windows made while no bar was installed show the current model: every window showing
// the model, installed or not, lets it go.
void forget_in_windows(RuvMenuModel *model)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto *w = dynamic_cast<RuvTopLevelWindow *>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (auto *bar = dynamic_cast<juce::MenuBarComponent *>(w->getMenuBarComponent());
                bar && bar->getModel() == model)
                w->showMenuBar(nullptr);
}

}  // namespace

RuvMenuModel::RuvMenuModel()
{
    commandManager_.setFirstCommandTarget(this);
    setApplicationCommandManagerToWatch(&commandManager_);
}

RuvMenuModel::~RuvMenuModel()
{
    setApplicationCommandManagerToWatch(nullptr);
    commandManager_.setFirstCommandTarget(nullptr);
    if (s_installed == this) s_installed = nullptr;
    forget_in_windows(this);
    if (s_model == this) s_model = nullptr;
    keyPresses_.clear();
}

bool RuvMenuModel::insertMenu(t_jm *menu)
{
    if (!menu) return false;
    if (is_apple(menu)) {
        appleMenu_ = menu;
    } else {
        for (int i = 0; i < menuCount_; ++i)
            if (menus_[i] == menu) return true;
        if (menuCount_ >= kMaxMenus) {
            error("menu bar: no room for the menu %s (at most %d menus)", menu->text ? menu->text->name : "",
                  kMaxMenus);
            return false;
        }
        menus_[menuCount_++] = menu;
    }
    addItemsWithCommands(menu);
    menuItemsChanged();
    return true;
}

void RuvMenuModel::forgetMenu(t_jm *menu)
{
    bool changed = false;
    if (appleMenu_ == menu) {
        appleMenu_ = nullptr;
        changed = true;
    }
    for (int i = 0; i < menuCount_; ++i) {
        if (menus_[i] != menu) continue;
        for (int j = i + 1; j < menuCount_; ++j) menus_[j - 1] = menus_[j];
        menus_[--menuCount_] = nullptr;
        changed = true;
        break;
    }
    if (currentItem_ == menu) currentItem_ = nullptr;
    if (changed) menuItemsChanged();
}

void RuvMenuModel::replaceMenu(t_jm *earlier, t_jm *menu)
{
    if (!earlier || !menu || earlier == menu) return;
    if (appleMenu_ == earlier) {
        appleMenu_ = menu;
    } else {
        int at = -1;
        for (int i = 0; i < menuCount_; ++i) {
            if (menus_[i] == menu) {
                forgetMenu(earlier);
                return;
            }
            if (menus_[i] == earlier) at = i;
        }
        if (at < 0) return;
        menus_[at] = menu;
    }
    if (currentItem_ == earlier) currentItem_ = nullptr;
    // The earlier menu's commands leave the command manager with their key presses, so
    // that a key press reaches the command of the menu shown in its place.
    const juce::Array<int> before = commands_;
    commands_.clear();
    if (appleMenu_) addItemsWithCommands(appleMenu_);
    for (int i = 0; i < menuCount_; ++i) addItemsWithCommands(menus_[i]);
    for (int id : before)
        if (!commands_.contains(id)) commandManager_.removeCommand(id);
    registerCommands();
    menuItemsChanged();
}

void RuvMenuModel::addItemsWithCommands(t_jm *menu, int depth)
{
    if (depth > kMaxDepth) return;
    each_item(menu, [&](t_jm *x) {
        if (x->commandid)
            commands_.addIfNotAlreadyThere(static_cast<int>(x->commandid));
        else if (x->submenu)
            addItemsWithCommands(x->submenu, depth + 1);
    });
}

void RuvMenuModel::defineKeyPress(int64_t commandid, long kind, long key, long modifiers, long fkey)
{
    if (kind != 1 && kind != 2) return;
    if (keyPresses_.count(commandid)) return;
    int mods = 0;
    if (modifiers & 1) mods |= juce::ModifierKeys::shiftModifier;
    if (modifiers & 4) mods |= juce::ModifierKeys::ctrlModifier;
    if (modifiers & 2) mods |= juce::ModifierKeys::altModifier;
    int code = 0;
    if (kind == 2) {
        // The toolkit numbers the function keys one after the other from F1.
        if (fkey < 1 || fkey > 35) return;
        code = juce::KeyPress::F1Key + static_cast<int>(fkey - 1);
    } else {
        mods |= juce::ModifierKeys::commandModifier;
        if (key == 8)
            code = juce::KeyPress::backspaceKey;
        else
            code =
                static_cast<int>(juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key)));
        if (code <= 0) return;
    }
    keyPresses_.emplace(commandid, std::make_unique<juce::KeyPress>(code, juce::ModifierKeys(mods), 0));
}

const juce::KeyPress *RuvMenuModel::keyPressFor(int64_t commandid) const
{
    auto it = keyPresses_.find(commandid);
    return it == keyPresses_.end() ? nullptr : it->second.get();
}

void RuvMenuModel::registerCommands()
{
    commandManager_.registerAllCommandsForTarget(this);
}

juce::PopupMenu RuvMenuModel::buildMenu(t_jm *menu, bool popupMode)
{
    return build(menu, this, popupMode, 0);
}

juce::PopupMenu RuvMenuModel::build(t_jm *menu, RuvMenuModel *model, bool popupMode, int depth)
{
    juce::PopupMenu out;
    // Submenus nest at most this deep, so that menus that contain each other end.
    if (depth > kMaxDepth) return out;
    each_item(menu, [&](t_jm *x) {
        // A submenu that was freed, or one nested too deep, is left out.
        if (x->submenu && !object_isnogood(x->submenu) && depth < kMaxDepth) {
            out.addSubMenu(text_of(x), build(x->submenu, model, popupMode, depth + 1), x->enabled != 0,
                           nullptr, x->ticked != 0);
        } else if (x->separator) {
            out.addSeparator();
        } else if (x->header) {
            out.addSectionHeader(text_of(x));
        } else if (model && !popupMode && x->commandid && model->keyPressFor(x->commandid) &&
                   model->commands_.contains(static_cast<int>(x->commandid))) {
            // The command manager asks getCommandInfo for the item's state.
            model->currentItem_ = x;
            out.addCommandItem(&model->commandManager_, static_cast<juce::CommandID>(x->commandid),
                               text_of(x));
            model->currentItem_ = nullptr;
        } else {
            juce::PopupMenu::Item item(text_of(x));
            item.itemID = x->commandid ? static_cast<int>(x->commandid) : s_nextplainid++;
            item.isEnabled = x->enabled != 0;
            item.isTicked = x->ticked != 0;
            out.addItem(item);
        }
    });
    return out;
}

t_jm *RuvMenuModel::menuForBarIndex(int index) const
{
    if (appleMenu_) {
        if (index == 0) return appleMenu_;
        --index;
    }
    return getMenu(index);
}

juce::StringArray RuvMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    // No system application menu here: its items lead the bar under the program's name.
    if (appleMenu_) names.add("Ruv");
    for (int i = 0; i < menuCount_; ++i) names.add(text_of(menus_[i]));
    return names;
}

juce::PopupMenu RuvMenuModel::getMenuForIndex(int topLevelMenuIndex, const juce::String &)
{
    t_jm *menu = menuForBarIndex(topLevelMenuIndex);
    if (!menu) return {};
    update_menu_through_app(menu);
    return buildMenu(menu, false);
}

void RuvMenuModel::menuItemSelected(int menuItemID, int)
{
    interface_process(menuItemID, interface_gettopwindow());
}

void RuvMenuModel::handleAsyncUpdate()
{
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 257, nullptr, nullptr);
    juce::MenuBarModel::handleAsyncUpdate();
    eventcontext_end();
}

void RuvMenuModel::getAllCommands(juce::Array<juce::CommandID> &commands)
{
    commands.addArray(commands_);
}

void RuvMenuModel::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo &result)
{
    result.setInfo("a command", "useful", "action", 0);
    if (const juce::KeyPress *k = keyPressFor(commandID))
        result.addDefaultKeypress(k->getKeyCode(), k->getModifiers());
    result.commandID = commandID;
    result.setActive(!(currentItem_ && !currentItem_->enabled));
    result.setTicked(currentItem_ && currentItem_->ticked);
}

// Menu choices arrive through menuItemSelected. With no system menu to take key
// equivalents, a key press runs its command here, for the window in front, when the
// menu that holds it shows it enabled once refreshed for that window.
bool RuvMenuModel::perform(const InvocationInfo &info)
{
    if (info.invocationMethod != InvocationInfo::fromKeyPress) return true;
    t_jm *holder = nullptr, *item = nullptr;
    bool found = false;
    for (int i = -1; i < menuCount_ && !found; ++i)
        found = find_command(i < 0 ? appleMenu_ : menus_[i], info.commandID, &holder, &item, 0);
    if (!found) return true;
    update_menu_through_app(holder);
    if (item->enabled) interface_process(info.commandID, interface_gettopwindow());
    return true;
}

RuvMenuModel *jm_currentmodel(void)
{
    return s_model;
}

// ---- the C calls -------------------------------------------------------------------

RuvMenuModel *jm_makemodel(void)
{
    if (!s_model) s_model = new RuvMenuModel();
    return s_model;
}

void jm_forget(t_jm *menu)
{
    if (s_model) s_model->forgetMenu(menu);
}

void jm_replace(t_jm *earlier, t_jm *menu)
{
    if (s_model) s_model->replaceMenu(earlier, menu);
}

juce::PopupMenu jm_jucemenu(t_jm *menu, RuvMenuModel *model, bool popupMode)
{
    return RuvMenuModel::build(menu, model, popupMode, 0);
}

juce::PopupMenu jm_jucemenu(t_jm *menu)
{
    return RuvMenuModel::build(menu, nullptr, true, 0);
}

void jm_setshortcut(void *, int64_t commandid, long kind, long key, long modifiers, long fkey)
{
    jm_makemodel()->defineKeyPress(commandid, kind, key, modifiers, fkey);
}

void jm_insertmenu(t_jm *menu, long position)
{
    if (position == -1 || !menu || object_isnogood(menu)) return;
    jm_makemodel()->insertMenu(menu);
}

void jm_setmainmacmenu(void *model)
{
    // The application menu's items are already the leading menu of the bar itself.
    s_installed = static_cast<RuvMenuModel *>(model);
    show_in_windows(s_installed);
}

void jm_setbar(void *bar)
{
    auto *model = static_cast<RuvMenuModel *>(bar);
    if (s_installed && s_installed != model) jm_setmainmacmenu(nullptr);
    if (model) model->registerCommands();
    jm_setmainmacmenu(model);
    s_model = model;
}

void *jm_getbar(void)
{
    return s_installed ? s_installed : s_model;
}

void jm_destroybar(void *bar)
{
    auto *model = static_cast<RuvMenuModel *>(bar);
    if (!model) return;
    if (s_installed == model) jm_setmainmacmenu(nullptr);
    delete model;
}

void jm_shutdown(void)
{
    if (s_model) jm_destroybar(s_model);
    s_model = nullptr;
}

void jm_update(void)
{
    if (!s_model || s_updating) return;
    s_model->getCommandManager().commandStatusChanged();
}

void *jm_getcommandmanager(void)
{
    if (!s_model || s_updating) return nullptr;
    return &s_model->getCommandManager();
}

long jm_isupdating(void)
{
    return s_updating ? 1 : 0;
}

namespace {

// Popped up as the bar shows the menu, so that its items show their shortcuts.
void popup(t_jm *menu, void *view, long x, long y, long item, long *position, long *command)
{
    RuvMenuModel *model = jm_currentmodel();
    if (model) model->registerCommands();
    juce::PopupMenu built = jm_jucemenu(menu, model, true);
    std::unique_ptr<juce::PopupMenu> shown(cocoa_utils_convert_juce_to_nsmenu(built));
    cocoa_utils_popup(shown.get(), view, x, y, position, command, item);
}

// The menu records, the canvas and the editor reach the bar through the desktop.
[[maybe_unused]] const bool g_desktop_installed = [] {
    DesktopHooks &hooks = desktop_hooks();
    hooks.menubar_update = jm_update;
    hooks.menubar_commandmanager = jm_getcommandmanager;
    hooks.menubar_makemodel = [] { jm_makemodel(); };
    hooks.menubar_forget = jm_forget;
    hooks.menubar_replace = jm_replace;
    hooks.menubar_setshortcut = jm_setshortcut;
    hooks.menubar_insert = jm_insertmenu;
    hooks.menubar_setbar = jm_setbar;
    hooks.menubar_getbar = jm_getbar;
    hooks.menubar_destroybar = jm_destroybar;
    hooks.menubar_popup = popup;
    return true;
}();

}  // namespace
