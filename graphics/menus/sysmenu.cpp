// The system menu calls: thin forwards to the menu layer's menus and items, with the
// rules that keep appended texts literal, the application's menu bar (through the
// desktop's hooks), pop-up menus, and the retired calls.
#include "ruv/sysmenu.h"

#include <cctype>
#include <cstring>
#include <string>

#include "graphics/jgraphics/desktop.h"
#include "graphics/menus/jm_menu.h"
#include "ruv/post.h"

void sysmenu_init(void) {}

t_jm *sysmenu_new(long id, const char *title)
{
    return jm_new(id, title);
}

void sysmenu_dispose(t_jm *menu)
{
    jm_delete(menu);
}

void sysmenu_appenditem(t_jm *menu, const char *text)
{
    const char *t = text ? text : "";
    const size_t n = std::strlen(t);
    // A text whose second-last character is a slash goes to the menu layer whole, unless it starts
    // with a digit. "Open/O" is passed on as it is, while "1/2" is kept literal by the steps
    // below. The cast keeps isdigit defined for bytes above 127.
    if (n >= 2 && t[n - 2] == '/' && !std::isdigit(static_cast<unsigned char>(t[0]))) {
        jm_appenditem(menu, t);
        return;
    }
    // A placeholder is appended first and its text set afterwards, so the real text does not pass
    // through jm_appenditem. Items count from 1, so the new one's position equals the item count.
    // If the append fails the function must stop, or it would rename the previous last item.
    if (jm_appenditem(menu, "C") != 0) return;
    sysmenu_processitemtext(menu, jm_itemcount(menu), t);
}

void sysmenu_appendrawitem(t_jm *menu, const char *text)
{
    jm_appenditem(menu, text);
}

void sysmenu_appendseparator(t_jm *menu)
{
    jm_appendseparator(menu);
}

long sysmenu_itemcount(t_jm *menu)
{
    return jm_itemcount(menu);
}

// An empty text becomes a single space, and a longer text starting with a dash gets a space in
// front, so "-a" becomes " -a". A lone "-" is passed on unchanged.
void sysmenu_processitemtext(t_jm *menu, long item, const char *text)
{
    std::string t = text ? text : "";
    if (t.empty())
        t = " ";
    else if (t.size() > 1 && t[0] == '-')
        t.insert(0, " ");
    jm_settext(menu, item, t.c_str());
}

void sysmenu_settext(t_jm *menu, long item, const char *text)
{
    jm_settext(menu, item, text);
}

void sysmenu_gettext(t_jm *menu, long item, char *buffer)
{
    jm_gettext(menu, item, buffer);
}

void sysmenu_gettitle(t_jm *menu, char *buffer)
{
    jm_gettitle(menu, buffer);
}

short sysmenu_getid(t_jm *menu)
{
    // Only the low 16 bits of the id survive: 70000 comes back as 4464.
    return static_cast<short>(jm_getid(menu));
}

void sysmenu_deleteallitems(t_jm *menu)
{
    jm_deleteallitems(menu);
}

void sysmenu_deleteitem(t_jm *menu, long item)
{
    jm_deleteitem(menu, item);
}

void sysmenu_setitem(t_jm *menu, long item, long enabled)
{
    jm_setitem(menu, item, enabled);
}

void sysmenu_checkitem(t_jm *menu, long item, long checked)
{
    jm_checkitem(menu, item, checked);
}

long sysmenu_getcheck(t_jm *menu, long item, long *checked)
{
    return jm_getcheck(menu, item, checked);
}

void sysmenu_setheader(t_jm *menu, long item, long flag)
{
    jm_setheader(menu, item, flag);
}

void sysmenu_assignsubmenu(t_jm *menu, long item, t_jm *submenu)
{
    jm_assignsubmenu(menu, item, submenu);
}

void sysmenu_cmdid_set(t_jm *menu, long item, int64_t id)
{
    jm_setcmdid(menu, item, id);
}

// The menu layer ignores the position -1.
void sysmenu_insertsubmenu(t_jm *menu)
{
    desktop_menubar_insert(menu, -1);
}

void sysmenu_insert(t_jm *menu, long position)
{
    desktop_menubar_insert(menu, position);
}

void sysmenu_setbar(void *bar)
{
    desktop_menubar_setbar(bar);
}

void sysmenu_clearbar(void)
{
    desktop_menubar_setbar(nullptr);
}

void *sysmenu_getbar(void)
{
    return desktop_menubar_getbar();
}

void sysmenu_destroybar(void *bar)
{
    desktop_menubar_destroybar(bar);
}

// The menu and the third argument are ignored. Kinds 1 and 2 are forwarded and answer 0; another
// kind sets nothing and answers kind - 1, so 0 gives -1 and 3 gives 2, never 0.
long sysmenu_setshortcut(t_jm *, long item, long, long kind, long key, long modifiers, long extra)
{
    if (kind != 1 && kind != 2) return kind - 1;
    desktop_menubar_setshortcut(item, kind, key, modifiers, extra);
    return 0;
}

// Takes top before left and swaps them for jm_popup, whereas sysmenu_cmdid_popup takes left first.
// Apart from that order the two differ only in the fifth argument they pass, 0 here and 1 there.
long sysmenu_popup(t_jm *menu, long top, long left, long item)
{
    return jm_popup(menu, nullptr, left, top, 0, item);
}

long sysmenu_cmdid_popup(t_jm *menu, long left, long top, long item)
{
    return jm_popup(menu, nullptr, left, top, 1, item);
}

// The middle argument is ignored: the pointer is set on the menu as a whole, not on one item.
void sysmenu_setreference(t_jm *menu, long, void *pointer)
{
    jm_setreference(menu, pointer);
}

void *sysmenu_getreference(t_jm *menu)
{
    return jm_getreference(menu);
}

void sysmenu_copyitems(void)
{
    jm_copyitems();
}

long sysmenu_gethelp(void)
{
    return jm_gethelp();
}

long sysmenu_menufromid(void)
{
    return 0;
}

void sysmenu_setfont(void)
{
    bug("sysmenu_setfont: no longer supported");
}

// This and the calls after it take no arguments and have no effect, so a caller must not expect a
// change or an answer from them.
void sysmenu_setcmd(void) {}
void sysmenu_delete(void) {}
void sysmenu_deletemh(void) {}
void sysmenu_setmark(void) {}
void sysmenu_cmdid_settext(void) {}
void sysmenu_cmdid_check(void) {}
void sysmenu_cmdid_getcheck(void) {}
void sysmenu_cmdid_seticonindex(void) {}
