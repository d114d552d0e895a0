// The tab action menu: one table of item slots, rewritten from the start each time the
// menu is filled, so that a choice finds the command (and the enumerated entry) of the
// item the user saw. Main thread only: one tab menu is open at a time.
#include "ruv/tabmenu.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jgraphics.h"
#include "ruv/jmenu.h"
#include "ruv/jpopupmenu.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool empty(const symbol *s)
{
    return !s || !*s->name;
}

struct Slot {
    symbol *text = nullptr;
    object *entry = nullptr;
    t_jcommand *command = nullptr;
};

std::array<Slot, TABMENU_MAXITEMS> g_slots;
long g_filled = 0;  // slots the last fill used

// The table stops at its last slot: items past it are not shown, so no id can name
// a slot that does not exist.
bool take_slot(long n, symbol *text, object *entry, t_jcommand *command)
{
    if (n < 0 || n >= TABMENU_MAXITEMS) return false;
    g_slots[size_t(n)] = Slot{text, entry, command};
    return true;
}

symbol *entry_sym(object *entry, const char *name)
{
    return object_attr_getsym(entry, S(name));
}

// The entry's text: its display name (or name), with the digest beside an object's
// and the digest alone for anything else (a document's digest is its title).
void entry_text(object *entry, char *text, size_t size)
{
    symbol *display = entry_sym(entry, "displayname");
    if (empty(display)) display = entry_sym(entry, "name");
    const char *shown = empty(display) ? "" : display->name;
    symbol *digest = entry_sym(entry, "digest");
    symbol *kind = entry_sym(entry, "kind");
    if (empty(digest))
        std::snprintf(text, size, "%s", shown);
    else if (kind == S("object"))
        std::snprintf(text, size, " %s - %s", shown, digest->name);
    else
        std::snprintf(text, size, "%s", digest->name);
}

void add_entries(object *view, t_jmenuitem *item, t_jpopupmenu *menu, long &n)
{
    t_jcommand *command = item->command;
    symbol *message = jcommand_getenummsg(command);
    item->payload = n;
    if (!zgetfn(view, message)) return;
    linklist *list = nullptr;
    symbol *header = nullptr;
    object_method(view, message, &list, &header);
    if (!empty(header) && take_slot(n, header, nullptr, nullptr)) {
        jpopupmenu_addheader(menu, header->name);
        ++n;
    }
    if (!list) return;
    const long count = linklist_getsize(list);
    for (long j = 0; j < count && n < TABMENU_MAXITEMS; ++j, ++n) {
        auto *entry = static_cast<object *>(linklist_getindex(list, j));
        take_slot(n, nullptr, entry, command);
        char text[512];
        entry_text(entry, text, sizeof text);
        symbol *kind = entry ? entry_sym(entry, "kind") : nullptr;
        auto *icon = static_cast<t_jsurface *>(empty(kind) ? nullptr : filekind_nametoicon(kind));
        jpopupmenu_additem(menu, n + 1, text, nullptr, 0, 0, icon);
        if (icon) jgraphics_surface_destroy(icon);
    }
}

void tabmenu_method(object *view, symbol *text, t_jpopupmenu *menu)
{
    tabmenu_popup(view, text, menu);
}

void tabmenu_result_method(object *view, symbol *text, t_jpopupmenu *menu, void *id)
{
    tabmenu_result(view, text, menu, static_cast<long>(reinterpret_cast<intptr_t>(id)));
}

}  // namespace

void tabmenu_popup(object *view, symbol *, t_jpopupmenu *menu)
{
    g_slots.fill(Slot{});
    g_filled = 0;
    t_jmenu *definition = jmenu_lookup(S("tab_actionmenu"));
    if (!menu || !definition || !definition->items) return;
    long n = 0;
    const long count = linklist_getsize(definition->items);
    for (long i = 0; i < count && n < TABMENU_MAXITEMS; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(definition->items, i));
        if (!item) continue;
        if (item->kind == JMENUITEM_SEPARATOR) {
            take_slot(n++, S("-"), nullptr, nullptr);
            jpopupmenu_addseparator(menu);
            continue;
        }
        t_jcommand *command = item->command;
        if (!command) continue;
        if (empty(jcommand_getenummsg(command))) {
            symbol *label = jcommand_getlabel(command);
            take_slot(n++, label, nullptr, command);
            jpopupmenu_additem(menu, n, empty(label) ? "" : label->name, nullptr, 0, 0, nullptr);
            continue;
        }
        add_entries(view, item, menu, n);
    }
    g_filled = n;
}

void tabmenu_result(object *view, symbol *, t_jpopupmenu *, long id)
{
    if (id < 1 || id > g_filled || !view) return;
    const Slot &slot = g_slots[size_t(id - 1)];
    if (!slot.command) return;
    symbol *message = jcommand_getmessage(slot.command);
    if (empty(message)) return;
    atom a;
    if (slot.entry) {
        atom_setobj(&a, slot.entry);
        object_method_typed(view, message, 1, &a, nullptr);
    } else {
        object_method_typed(view, message, 0, nullptr, nullptr);
    }
}

void tabmenu_init(void)
{
    static ruvclass *given = nullptr;
    ruvclass *c = class_findbyname(S("nobox"), S("patcherview"));
    if (!c || c == given) return;
    class_addmethod(c, reinterpret_cast<method>(tabmenu_method), "tabmenu", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(tabmenu_result_method), "tabmenu_result", atomtype_cant, 0);
    given = c;
}
