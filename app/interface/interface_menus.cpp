// The application's side of the menus: running a chosen item, the window in front
// (which the layers below ask for through the desktop), the enabled states of the
// menus for it before a menu opens, the application object's answers to
// "updatecommand", and its messages to the key-command table ("definecommand",
// "lookupcommand") that single-key commands of the canvas look up.
#include <cstring>

#include "app/jm_menubar.h"
#include "app/jucewind.h"
#include "app/shell/appobject.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "app/toplevelwindow.h"
#include "graphics/jgraphics/desktop.h"
#include "graphics/menus/keycommands.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Re-enumeration of enumerated commands, when the enumeration machinery is there.
extern "C" __attribute__((weak)) long jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner);
// The number of watchpoints, when the watchpoint service is there.
extern "C" __attribute__((weak)) long wiretap_count(void);

// Application-wide snap to grid, read by other modules through "g_ruv_snaptogrid".
extern "C" RUV_API char g_ruv_snaptogrid;
// Keeps the states of menu commands in step with the window in front. When a menu is about to
// open, updatemenu first has an out-of-date paste list remade, then hands over to
// interface_setmenus_forwindow, which switches whole groups of commands, then single ones, and
// then updates that one menu. The order matters, because a later step overrides an earlier one.
// Two pieces of state steer this: an override that keeps the edit commands on, and three flags
// that limit the paste lists to one rebuild per dbupdated.
char g_ruv_snaptogrid = 0;

namespace {

long s_editmenuoverride = 0;
// One flag per entry of kContexts in updatemenu, in the same order. True means the list was
// already invalidated since the last dbupdated, so opening the menu again costs nothing.
bool s_pastefromdirty[3] = {false, false, false};

symbol *S(const char *s)
{
    return gensym(s);
}

AppObject *app()
{
    return reinterpret_cast<AppObject *>(appobject_get());
}

bool alive(object *o)
{
    return o && !object_isnogood(o);
}

void invalidate(const char *command, object *owner)
{
    // The function is declared weak, so its address is null when nothing defines it, and the test
    // keeps the call from jumping to null. The null menu asks for every menu that enumerates the
    // command, not one.
    if (jmenu_command_invalidate) jmenu_command_invalidate(S(command), nullptr, owner);
}

}  // namespace

// ---- running items and the menu state -----------------------------------------------------

long interface_process(long id, object *window)
{
    const long result = jmenu_process(id, window);
    // Running the item may have changed states, so the command manager is told afterwards. While
    // the application object refreshes a menu for the bar, jm_update does nothing.
    jm_update();
    return result;
}

object *interface_gettopwindow(void)
{
    AppObject *a = app();
    // The application object may still hold a pointer to a window that has gone, so callers get
    // null instead of a dead object.
    return a && alive(a->activewindow) ? a->activewindow : nullptr;
}

object *interface_gettopnonfloatingwindow(void)
{
    AppObject *a = app();
    return a && alive(a->activenonfloatingwindow) ? a->activenonfloatingwindow : nullptr;
}

void interface_setmenus_default(void)
{
    jmenu_command_enableall_fortarget(S("owner"), 0);
    jmenu_command_enableall_fortarget(S("window"), 0);
    // This comes after the two group calls, so that edit commands belonging to either group end up
    // enabled.
    if (s_editmenuoverride)
        for (const char *name : {"cut", "copy", "paste", "undo", "redo", "selectall"})
            jmenu_command_enable(S(name), 1);
}

void interface_editmenuoverride_enable(long flag)
{
    s_editmenuoverride = flag;
}

void interface_setmenus_forwindow(object *window, t_jm *sysmenu)
{
    if (s_editmenuoverride) {
        // With the override on, the window is not asked at all and the menu is not updated.
        interface_setmenus_default();
        return;
    }
    object *target = jmenu_gettargetwind();
    // The menu's target window, when alive, takes precedence over the window passed in. Neither
    // may be alive, which the test further down handles.
    object *w = alive(target) ? target : window;
    t_jmenu *menu = nullptr;
    if (sysmenu) {
        menu = static_cast<t_jmenu *>(jm_getreference(sysmenu));
        // The reference is checked before the cast is relied on. Anything other than a live menu
        // ends the call here, before a command state has been touched.
        if (!alive(reinterpret_cast<object *>(menu)) || object_classname(menu) != S("menu")) return;
    }
    object *assoc = nullptr;
    if (alive(w)) {
        // A "jwind" window turns on the "window" group and leaves the "owner" group as it was.
        // Other windows turn both groups off.
        if (object_classname(w) == S("jwind"))
            jmenu_command_enableall_fortarget(S("window"), 1);
        else
            interface_setmenus_default();
        // A window without "getassoc" leaves assoc null, and the menu is then updated without an
        // object.
        if (zgetfn(w, S("getassoc"))) assoc = static_cast<object *>(object_method(w, S("getassoc")));
        const bool canclose = zgetfn(w, S("canclose")) && object_method(w, S("canclose"));
        // Set after the group calls, so that this window's own answer stands. A window without a
        // "canclose" method counts as one that cannot be closed.
        jmenu_command_enable(S("close"), canclose ? 1 : 0);
        jmenu_command_enable(S("selectwindow"), w != jwind_gettopwindow() ? 1 : 0);
    } else {
        interface_setmenus_default();
    }
    if (menu) {
        jmenu_update(menu, alive(assoc) ? assoc : nullptr);
        // These two menus have the "window" command enumerated again on each opening, in all menus
        // that show it.
        if (menu->id == S("windowmenu") || menu->id == S("windowsubmenu")) invalidate("window", nullptr);
    }
    jmenu_command_setstate(S("showmatrixprobe"), S("__tzl_matrix_probe_receive")->thing ? 1 : 0);
}

// ---- the application object's rows ----------------------------------------------------------

namespace appobject {

void updatemenu(AppObject *, t_jm *sysmenu)
{
    auto *menu = sysmenu ? static_cast<t_jmenu *>(jm_getreference(sysmenu)) : nullptr;
    if (menu && alive(reinterpret_cast<object *>(menu)) && object_classname(menu) == S("menu")) {
        static const char *const kContexts[] = {"patchercontextmenu_box", "patchercontextmenu_dsp.yaz",
                                                "patchercontextmenu_tzl.yaz"};
        static const char *const kCommands[] = {"pastefrom_box", "pastefrom_dsp.yaz", "pastefrom_tzl.yaz"};
        for (int i = 0; i < 3; ++i)
            if (menu->id == S(kContexts[i]) && !s_pastefromdirty[i]) {
                // Opening "patchercontextmenu_dsp.yaz", for example, matches i = 1: flag 1 is set
                // and "pastefrom_dsp.yaz" is invalidated with the application object as owner. A
                // second opening skips this until dbupdated clears the flag.
                s_pastefromdirty[i] = true;
                invalidate(kCommands[i], appobject_get());
            }
    }
    if (!g_ruv_inside_titleset) interface_setmenus_forwindow(interface_gettopwindow(), sysmenu);
}

void dbupdated(AppObject *)
{
    // Nothing is rebuilt here; each list waits until its context menu is next opened.
    for (bool &dirty : s_pastefromdirty) dirty = false;
}

void updateclippings(AppObject *)
{
    invalidate("pastefrom", appobject_get());
}

void refreshmenu(AppObject *, symbol *command)
{
    if (command) invalidate(command->name, nullptr);
}

long updatecommand(AppObject *x, symbol *command, long *check)
{
    (void)check;
    if (!command) return -1;
    const char *c = command->name;
    auto is = [c](const char *name) { return std::strcmp(c, name) == 0; };
    if (is("openrecent") || is("openrecentproject") || is("subwindow") || is("subwindow2")) {
        // There is no return here: after the invalidation the command goes on to the attribute
        // lookup below and ends with -1.
        invalidate(c, nullptr);
    } else if (is("tracestep") || is("tracecontinue") || is("traceabort")) {
        return msg_debug_canstep();
    } else if (is("tracepause")) {
        return msg_debug_canpause();
    } else if (is("stopscheduler")) {
        // Both conditions must hold, so a scheduler that is already stopped gives 0 here and 1 for
        // "resume".
        return sched_stopkey_enabled() && !sched_isstopped() ? 1 : 0;
    } else if (is("resume")) {
        return sched_isstopped() ? 1 : 0;
    } else if (is("removeallwiretaps")) {
        return wiretap_count ? wiretap_count() : 0;
    } else if (is("reference")) {
        object *w = interface_gettopwindow();
        // With no window in front the answer is 1. A window in front decides for itself, and one
        // without "reference_enable" gives 0.
        if (!w) return 1;
        return zgetfn(w, S("reference_enable"))
                   ? (long)(intptr_t)object_method(w, S("reference_enable"), command)
                   : 0;
    } else if (is("newproj")) {
        return 1;
    }
    long ac = 0;
    atom *av = nullptr;
    // Other names are tried as attributes of the application object. An integer value becomes the
    // command's state; other types leave the state alone.
    if (object_attr_get(x, command) && object_attr_getvalueof(x, command, &ac, &av) == RUV_ERR_NONE &&
        ac > 0 && av && av[0].type == atomtype_long)
        jmenu_command_setstate(command, (long)atom_getlong(av));
    // The null count and pointer passed in make the attribute call allocate the atoms, so they are
    // freed here even when their type was not used.
    if (av) sysmem_freeptr(av);
    return -1;
}

void definecommand(AppObject *, symbol *, long argc, atom *argv)
{
    interface_keycommand_define(argc, argv);
}

void lookupcommand(AppObject *, symbol *, long argc, atom *argv, atom *rv)
{
    interface_keycommand_lookup(argc, argv, rv);
}

void definecommandinstructions(AppObject *, symbol *, long argc, atom *argv)
{
    interface_keycommand_defineinstructions(argc, argv);
}

void lookupcommandinstructions(AppObject *, symbol *, long argc, atom *argv, atom *rv)
{
    interface_keycommand_lookupinstructions(argc, argv, rv);
}

void hidemenubar(AppObject *)
{
    cocoa_utils_showmenubar(0);
}

void showmenubar(AppObject *)
{
    cocoa_utils_showmenubar(1);
}

void newdefault(AppObject *, symbol *, long, atom *)
{
    jpatcher_newdefault();
}

void snaptogrid(AppObject *, long on)
{
    // Reduced to 0 or 1 before it is stored in a char: 256 would otherwise lose its high bits and
    // read as off.
    g_ruv_snaptogrid = on ? 1 : 0;
}

}  // namespace appobject

namespace {

// The comma expression stores the hook while static objects are initialised, so no start-up call
// is needed.
[[maybe_unused]] const bool g_desktop_installed =
    (desktop_hooks().top_nonfloating_window = interface_gettopnonfloatingwindow, true);

}  // namespace
