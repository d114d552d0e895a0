// The platform layer: the one place where the kernel and the editor ask the desktop
// for alerts and prompts, the font and colour panels, pop-up menus, the order of the
// windows, the keyboard and mouse state, standard folders, locale facts, a relaunch
// and the facts of this process and system. Without a display every call answers
// without opening a connection to one (alerts post their text and answer the first
// button, key states are up, window lists are empty). Whether there is a display and
// the scroll bar preference are the desktop's own facts (desktop.h), which the layers
// below ask too; the menu bar and the font panel reach those layers through its table.
#pragma once

#include "graphics/jgraphics/desktop.h"
#include "ruv/core.h"

RUV_BEGIN_C

// ---- alerts and prompts ----

// Buttons in order (second and third may be null). Answers 1 for the first, 3 for the
// second, 2 for the third when its text is not empty (otherwise 3). With a view the
// alert is modal for the view's window, else for the application.
RUV_API long cocoa_utils_advise(void *view, const char *message, const char *informative, const char *button1,
                                const char *button2, const char *button3, long enable1, long enable2,
                                long enable3);
// 1 when the prompt was confirmed (*out is a new block the caller frees with
// sysmem_freeptr), 0 when it was cancelled (*out untouched).
RUV_API long cocoa_utils_textdialog(const char *message, const char *initial, long ignored, char **out);

// ---- font and colour panels ----

RUV_API void cocoa_utils_fontpanel_init(void);
RUV_API void cocoa_utils_fontpanel_show(long show);
RUV_API long cocoa_utils_fontpanel_isvisible(void);
RUV_API void cocoa_utils_fontpanel_setselection(const char *fontname, const double *rgba, long fixedwidthonly,
                                                long multiple, double size);
// Colour changes go to the receiver as "colorchanged" with the address of four
// doubles; closing the panel sends "panelclosing".
RUV_API void cocoa_utils_colorpanel_init(object *receiver);
RUV_API void cocoa_utils_colorpanel_show(const double *rgba, long showsalpha);
RUV_API void cocoa_utils_colorpanel_setcolor(const double *rgba);

// ---- windows ----

// Window views are the toolkit's top-level components, in the front-to-back order
// their activations gave them.
RUV_API void cocoa_utils_updatewindowsmenu(void);
RUV_API void *cocoa_utils_topwindow(void);
RUV_API void *cocoa_utils_bottomwindow(void);
RUV_API void *cocoa_utils_nextwindow(void *view);
RUV_API void *cocoa_utils_prevwindow(void *view);
RUV_API void cocoa_utils_zoom(void *view);
RUV_API void cocoa_utils_miniaturizeall(void);
// Makes the application the front process: every window comes before the other
// programs' windows in its own order, the front-most active.
RUV_API void cocoa_utils_bringalltofront(void);
// There is no system menu bar to hide here: only the request is kept.
RUV_API void cocoa_utils_showmenubar(long show);
RUV_API long cocoa_utils_menubarshown(void);
RUV_API void cocoa_utils_hidecursor(void);
RUV_API void cocoa_utils_showcursor(void);

// ---- keyboard and mouse ----

// Keys by the virtual key codes the kernel uses: option 58 (Alt), shift 56,
// command 55 (Ctrl), caps lock 57, control 59 (Super), period 47. 0 without a display.
RUV_API long cocoa_utils_optiondown(void);
RUV_API long cocoa_utils_shiftdown(void);
RUV_API long cocoa_utils_cmddown(void);
RUV_API long cocoa_utils_alphalockdown(void);
RUV_API long cocoa_utils_ctrldown(void);
RUV_API long cocoa_utils_keydown(long keycode);
RUV_API long cocoa_utils_leftmousebuttondown(void);
RUV_API long cocoa_utils_cmdperioddown(void);

// ---- folders, relaunch, locale ----

RUV_API void cocoa_utils_appsupportfolderpath(short *path);
RUV_API void cocoa_utils_usersharedfolderpath(short *path);
// Starts the "relaunch" helper of the resources folder with this program's path and
// process id, then asks the application object to quit. 0, or -1 when the helper is
// missing or cannot be started.
RUV_API long cocoa_utils_relaunchruv(void);
// Hands one argument (an address or a folder) to the desktop's opener, "xdg-open" found
// on PATH, as a single argument of its own, never through a shell, and waits for it.
// 0, the opener's non-zero exit status, or -1 when it could not be started.
RUV_API long cocoa_utils_openwithdesktop(const char *argument);
// New blocks (UTF-8) the caller frees with sysmem_freeptr.
RUV_API void cocoa_utils_getpreferredlanguage(char **code, char **name);
RUV_API void cocoa_utils_getnameforlanguagecode(const char *code, char **name);
// 1 = Sunday ... 7 = Saturday, from the current locale.
RUV_API long cocoa_utils_getfirstweekday(void);
RUV_API long cocoa_utils_runninglion(void);
RUV_API void cocoa_utils_editmenustatus(void);

// ---- this process and system ----

RUV_API long cocoa_utils_get_sysv(void);
RUV_API void cocoa_utils_get_sysvers(long *major, long *minor, long *patch);
RUV_API symbol *cocoa_utils_get_systemversion(void);
RUV_API long cocoa_utils_get_pid(void);
RUV_API symbol *cocoa_utils_get_processname(void);
RUV_API long cocoa_utils_get_processorcount(void);
RUV_API int64_t cocoa_utils_get_physicalmemory(void);
RUV_API symbol *cocoa_utils_get_hostname(void);
RUV_API struct _atomarray *cocoa_utils_get_arguments(void);
RUV_API dictionary *cocoa_utils_get_environment(void);

RUV_END_C

// Inside the layer: this application is the one in front (never without a display).
bool ruv_platform_isforeground();

#ifdef __cplusplus
namespace juce {
class PopupMenu;
class Component;
}  // namespace juce

// The window list: a top-level component comes to the front when it is activated and
// leaves the list when it goes.
RUV_API void cocoa_utils_window_activated(juce::Component *window);
RUV_API void cocoa_utils_window_removed(juce::Component *window);

// A copy of a toolkit menu as the pop-up shows it (owned by the caller): item texts
// end before "<end>" (any case), submenus are copied the same way.
RUV_API juce::PopupMenu *cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu &menu);
// Shows the menu at the mouse and waits: *position is the chosen item's index within
// its own menu and *command its id (0 and 0 when nothing was chosen).
RUV_API void cocoa_utils_popup(juce::PopupMenu *menu, void *view, long x, long y, long *position,
                               long *command, long ignored);
#endif

// ---- windows of a host program ----

#include "ruv/childwindow.h"
