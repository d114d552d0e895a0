// The desktop as the drawing layers and those above them see it: whether there is a
// display at all, the platform's scroll bar preference, and the services of the
// application's desktop shell, which sits above them and fills in its entries as the
// library loads (the menu bar and the menus it shows, the window in front, the font
// panel).
// Until the shell fills an entry in, its request does nothing and its answer is none.
// Main thread only.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

struct _jm;

// A display is named, so the toolkit's desktop may be asked.
bool ruv_platform_hasdisplay();

RUV_BEGIN_C
// Scroll bars are always shown (1); there is no overlay style to follow.
RUV_API long cocoa_utils_getscrollbarpreference(void);
RUV_END_C

struct DesktopHooks {
    // The menu bar asks its commands for their enabled and ticked states again.
    void (*menubar_update)();
    // The menu bar's juce::ApplicationCommandManager, or null.
    void *(*menubar_commandmanager)();
    // The bar's model, made on first need when a menu of the menu layer is made; a
    // menu being freed is forgotten; a menu defined again shows in the earlier one's
    // place.
    void (*menubar_makemodel)();
    void (*menubar_forget)(struct _jm *menu);
    void (*menubar_replace)(struct _jm *earlier, struct _jm *menu);
    // The key press of a command id's items (jm_setshortcut).
    void (*menubar_setshortcut)(void *ignored, int64_t commandid, long kind, long key, long modifiers,
                                long fkey);
    // The bar's menus and the model every top-level window shows (jm_insertmenu,
    // jm_setbar, jm_getbar, jm_destroybar).
    void (*menubar_insert)(struct _jm *menu, long position);
    void (*menubar_setbar)(void *model);
    void *(*menubar_getbar)();
    void (*menubar_destroybar)(void *model);
    // Shows the menu at the pointer as the bar shows it, with its shortcuts, and waits:
    // *position is the chosen item's index within its own menu, *command its id (0 and
    // 0 when nothing was chosen).
    void (*menubar_popup)(struct _jm *menu, void *view, long x, long y, long item, long *position,
                          long *command);
    // The application's front window that is not a floating one, or null.
    object *(*top_nonfloating_window)();
    void (*fontpanel_show)(long show);
    long (*fontpanel_isvisible)();
    void (*fontpanel_setselection)(const char *fontname, const double *rgba, long fixedwidthonly,
                                   long multiple, double size);
    // The colour panel window: its receiver ("colorchanged", "panelclosing"), showing it
    // with a colour and the opacity control, and setting its colour.
    void (*colorpanel_init)(object *receiver);
    void (*colorpanel_show)(const double *rgba, long showsalpha);
    void (*colorpanel_setcolor)(const double *rgba);
    // A component (juce::Component) put inside a host's native window, and the host
    // given the keyboard focus back.
    void (*add_as_child_window)(void *component, unsigned long host);
    void (*make_parent_key_window)(void *component);
    // A longer text edited in a modal dialogue beside the component (juce::Component):
    // 1 with *out (a new block freed with sysmem_freeptr) when confirmed, 0 otherwise.
    long (*modal_text_edit)(void *component, const char *text, const char *prompt, long returnConfirms,
                            char **out);
};

// The one table, filled in by the shell.
RUV_API DesktopHooks &desktop_hooks();

void desktop_menubar_update();
void *desktop_menubar_commandmanager();
void desktop_menubar_makemodel();
void desktop_menubar_forget(struct _jm *menu);
void desktop_menubar_replace(struct _jm *earlier, struct _jm *menu);
void desktop_menubar_setshortcut(int64_t commandid, long kind, long key, long modifiers, long fkey);
void desktop_menubar_insert(struct _jm *menu, long position);
void desktop_menubar_setbar(void *model);
void *desktop_menubar_getbar();
void desktop_menubar_destroybar(void *model);
// Nothing chosen (0 and 0) without a bar.
void desktop_menubar_popup(struct _jm *menu, void *view, long x, long y, long item, long *position,
                           long *command);
object *desktop_topnonfloatingwindow();
void desktop_fontpanel_show(long show);
bool desktop_fontpanel_isvisible();
void desktop_fontpanel_setselection(const char *fontname, const double *rgba, long fixedwidthonly,
                                    long multiple, double size);
void desktop_colorpanel_init(object *receiver);
void desktop_colorpanel_show(const double *rgba, long showsalpha);
void desktop_colorpanel_setcolor(const double *rgba);
