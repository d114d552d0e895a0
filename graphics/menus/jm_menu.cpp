// The menu layer's menus and items: item lists kept as kernel objects of class "_jm",
// and pop-up menus shown at the pointer by the menu bar, which builds the toolkit
// menus from them.
#include "graphics/menus/jm_menu.h"

#include <cstring>

#include "graphics/jgraphics/desktop.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// The detour through void (*)(void) makes the cast between unlike function pointer types explicit;
// GCC's warning on such casts exempts that type.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

ruvclass *g_class = nullptr;

// Items share the class with menus, so this runs for them too; jm_free then returns at once,
// because an item has no list.
void jm_freemethod(t_jm *x)
{
    desktop_menubar_forget(x);
    jm_free(x);
}

}  // namespace

void jm_makeclass(void)
{
    DeferredMaker making(jm_makeclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("_jm", nullptr, M(jm_freemethod), sizeof(t_jm), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

namespace {

// Symbols are interned, so comparing the class name by pointer is enough. The object_isnogood test
// comes first, so the class name is asked only of an object that passed it.
bool live(t_jm *x)
{
    static symbol *const jm = gensym("_jm");
    return x && !object_isnogood(x) && object_classname(x) == jm;
}

// A menu holds its items in a list; an item holds none.
symbol *empty_text()
{
    static symbol *const none = gensym("");
    return none;
}

t_jm *make(symbol *text, bool menu)
{
    if (!g_class) jm_makeclass();
    auto *x = static_cast<t_jm *>(object_alloc(g_class));
    if (!x) return nullptr;
    // A null list is what makes an object an item: item_at and jm_appendmade refuse to treat it as
    // a menu.
    x->items = menu ? linklist_new() : nullptr;
    x->text = text ? text : empty_text();
    x->separator = x->ticked = x->header = 0;
    x->enabled = 1;
    x->commandid = 0;
    x->submenu = nullptr;
    x->reference = nullptr;
    return x;
}

// Callers count from 1 and the list from 0, so item 3 reads index 2. An item number of 0 or less,
// a dead menu or a plain item gives null, which the setters below hand back to their callers.
t_jm *item_at(t_jm *menu, long item)
{
    if (!live(menu) || !menu->items || item < 1) return nullptr;
    return static_cast<t_jm *>(linklist_getindex(menu->items, item - 1));
}

// strncpy fills the rest of its range with zeros, so even a three-letter text writes all
// JM_TEXT_MAX bytes, and the buffer must really be that long. The last byte is set by hand because
// strncpy adds no NUL when the text fills its range.
void copy_text(symbol *s, char *buffer)
{
    if (!buffer) return;
    const char *text = s ? s->name : "";
    std::strncpy(buffer, text, JM_TEXT_MAX - 1);
    buffer[JM_TEXT_MAX - 1] = 0;
}

}  // namespace

t_jm *jm_new(long, const char *text)
{
    desktop_menubar_makemodel();
    return make(text ? gensym(text) : nullptr, true);
}

void jm_delete(t_jm *menu)
{
    if (live(menu)) object_free(menu);
}

// Frees the items and their list but not the menu object, which jm_delete frees. Nulling the list
// makes a second call harmless, and the menu takes no items from then on.
void jm_free(t_jm *menu)
{
    if (!menu || !menu->items) return;
    object_free(menu->items);
    menu->items = nullptr;
}

t_jm *jm_appendmade(t_jm *menu, symbol *text, bool separator, long *count)
{
    if (!live(menu) || !menu->items) return nullptr;
    t_jm *item = make(separator ? nullptr : text, false);
    if (!item) return nullptr;
    item->separator = separator;
    const long now = linklist_append(menu->items, item);
    // A negative result means the list did not take the item, so nothing else owns it and it is
    // freed here.
    if (now < 0) {
        object_free(item);
        return nullptr;
    }
    if (count) *count = now;
    return item;
}

// Answers 0 when the item was added and -1 when it was not.
long jm_appenditem(t_jm *menu, const char *text)
{
    return jm_appendmade(menu, text ? gensym(text) : nullptr, false, nullptr) ? 0 : -1;
}

void jm_appendseparator(t_jm *menu)
{
    jm_appendmade(menu, nullptr, true, nullptr);
}

long jm_itemcount(t_jm *menu)
{
    return live(menu) && menu->items ? linklist_getsize(menu->items) : 0;
}

void jm_deleteallitems(t_jm *menu)
{
    if (live(menu) && menu->items) linklist_clear(menu->items);
}

void jm_deleteitem(t_jm *menu, long item)
{
    if (item_at(menu, item)) linklist_deleteindex(menu->items, item - 1);
}

t_jm *jm_setitem(t_jm *menu, long item, long enabled)
{
    t_jm *x = item_at(menu, item);
    if (x) x->enabled = enabled != 0;
    return x;
}

t_jm *jm_checkitem(t_jm *menu, long item, long ticked)
{
    t_jm *x = item_at(menu, item);
    if (x) x->ticked = ticked != 0;
    return x;
}

t_jm *jm_setheader(t_jm *menu, long item, long header)
{
    t_jm *x = item_at(menu, item);
    if (x) x->header = header != 0;
    return x;
}

t_jm *jm_settext(t_jm *menu, long item, const char *text)
{
    t_jm *x = item_at(menu, item);
    if (x) x->text = gensym(text ? text : "");
    return x;
}

t_jm *jm_setcmdid(t_jm *menu, long item, int64_t id)
{
    t_jm *x = item_at(menu, item);
    if (x) x->commandid = id;
    return x;
}

t_jm *jm_assignsubmenu(t_jm *menu, long item, t_jm *submenu)
{
    t_jm *x = item_at(menu, item);
    if (x) x->submenu = submenu;
    return x;
}

long jm_getcheck(t_jm *menu, long item, long *checked)
{
    t_jm *x = item_at(menu, item);
    const long state = x ? x->ticked : 0;
    if (checked) *checked = state;
    return state;
}

void jm_gettext(t_jm *menu, long item, char *buffer)
{
    if (t_jm *x = item_at(menu, item)) copy_text(x->text, buffer);
}

void jm_gettitle(t_jm *menu, char *buffer)
{
    if (live(menu)) copy_text(menu->text, buffer);
}

int64_t jm_getid(t_jm *item)
{
    return live(item) ? item->commandid : 0;
}

void jm_setreference(t_jm *menu, void *pointer)
{
    if (live(menu)) menu->reference = pointer;
}

void *jm_getreference(t_jm *menu)
{
    return live(menu) ? menu->reference : nullptr;
}

long jm_gethelp(void)
{
    return -1;
}

void jm_copyitems(void) {}

long jm_popup(t_jm *menu, void *view, long x, long y, long bycommand, long item)
{
    if (!live(menu)) return 0;
    // Whatever object is bound to the "ruv" symbol gets to bring the menu up to date before it is
    // shown; with none bound the menu pops up as it stands.
    if (object *app = static_cast<object *>(gensym("ruv")->thing))
        object_method(app, gensym("updatemenu"), menu);
    long position = 0, command = 0;
    desktop_menubar_popup(menu, view, x, y, item, &position, &command);
    // A command of 0 gives 0 whatever the position says, so an item must carry a nonzero command
    // id for its choice to be reported, by number as well.
    if (command == 0) return 0;
    // The position counts from 0 and the answer from 1: position 2 is answered as 3.
    return bycommand == 1 ? command : position + 1;
}
