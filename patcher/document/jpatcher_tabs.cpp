// Patcher tabs: the tab entry class, the patcher's list of entries in tab order,
// adding, removing and re-sorting entries, the root entry, the look-ups by name and
// index, and the "showontab" and "showrootpatcherontab" rules the patcher's
// attributes, "imbed" and "title" follow.
#include <algorithm>
#include <cstdio>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/patchertabs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// A tab entry stands for one patcher that may be shown as a tab. The patcher it shows keeps it in
// tabobject, while the host that displays it only lists it, so leaving a list does not by itself
// free a subpatcher's entry.
struct _patchertabimpl {
    // Has to stay first, because entries are cast to and from plain objects.
    object ob;
    // Kept at exactly 0 or 1; an entry with 0 is not put into a list.
    char showflag;
    // The patcher whose list holds this entry, or null while it is in none. Freeing the entry uses
    // it to leave that list.
    jpatcher *host;
    // The patcher shown by the tab. For a root entry this is the host itself.
    object *tabpatcher;
    // The box the entry is attached to for move notices, null when there is none. It is set at
    // most once per entry and released in entry_free.
    object *watchedbox;
};

namespace {

ruvclass *s_tab_class = nullptr;

symbol *S(const char *text)
{
    return gensym(text);
}

jpatcher *P(object *o)
{
    return jpatcher_valid(o) ? reinterpret_cast<jpatcher *>(o) : nullptr;
}

bool is_entry(const void *x)
{
    // Tests the object before its class is read. Before the class is registered nothing counts as
    // an entry, so callers can pass null or a foreign object and get a plain no.
    return x && s_tab_class && !object_isnogood(const_cast<void *>(x)) &&
           object_class(const_cast<void *>(x)) == s_tab_class;
}

// The tab patcher's box, or null for a patcher that sits in none (a root entry).
object *box_of(const patchertabimpl *x)
{
    jpatcher *p = P(x->tabpatcher);
    return p && jbox_valid(p->box) ? p->box : nullptr;
}

// Reads the left and top of the box's patching rectangle. On failure x and y are left as the
// caller set them.
bool patching_origin(object *box, double &x, double &y)
{
    double r[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(box, jp_syms().patching_rect, 4, r) < 2) return false;
    x = r[0];
    y = r[1];
    return true;
}

// Defers the notice, so that a run of changes while a document is read or edited
// rebuilds the window's tabs once the work is done.
void tell_tabschanged(jpatcher *host)
{
    // The validity test lets callers pass a host that has gone or was null.
    if (jpatcher_valid(host)) jpatcher_patchernotify_deferred(host, S("tabschanged"));
}

void entry_free(patchertabimpl *x)
{
    // Leaving the list comes first, while the entry is still whole, so the host does not keep a
    // pointer to freed memory.
    if (x->host) jpatcher_removetab(x->host, x);
    x->host = nullptr;
    // The box may have been freed before the entry, so it is detached from only if it is still a
    // good object.
    if (x->watchedbox && !object_isnogood(x->watchedbox)) object_detach_byptr(x, x->watchedbox);
    x->watchedbox = nullptr;
}

void *entry_new(symbol *, long, atom *)
{
    auto *x = static_cast<patchertabimpl *>(object_alloc(s_tab_class));
    if (!x) return nullptr;
    x->showflag = 0;
    x->host = nullptr;
    x->tabpatcher = nullptr;
    x->watchedbox = nullptr;
    return x;
}

ruv_err get_tabname(patchertabimpl *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, patchertabimpl_attrget_tabname(x));
    return RUV_ERR_NONE;
}

ruv_err get_tabpatcher(patchertabimpl *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, x->tabpatcher);
    return RUV_ERR_NONE;
}

ruv_err set_tabpatcher(patchertabimpl *x, void *, long ac, atom *av)
{
    // Anything but an object atom is refused and the present patcher kept. The pointer is stored
    // as it is, and neither the list nor the watched box is updated.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_obj) return RUV_ERR_GENERIC;
    x->tabpatcher = static_cast<object *>(atom_getobj(av));
    return RUV_ERR_NONE;
}

// The entry that shows the host itself: its tab patcher is the host.
bool is_root_of(const patchertabimpl *x, const jpatcher *host)
{
    return host && x->tabpatcher == reinterpret_cast<const object *>(host);
}

}  // namespace

void patchertabimpl_initclass(void)
{
    // Makes repeated calls cheap; patchertabimpl_new calls this each time.
    if (s_tab_class) return;
    ruvclass *c = class_new("patchertabimpl", reinterpret_cast<method>(entry_new),
                            reinterpret_cast<method>(entry_free), sizeof(patchertabimpl), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(patchertabimpl_notify), "notify", atomtype_cant, 0);
    // Read-only, because the name is worked out from the patcher's window title at each read and
    // not stored.
    class_addattr(c, attr_offset_new("tabname", S("symbol"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     reinterpret_cast<method>(get_tabname), nullptr, 0));
    class_addattr(c, attr_offset_new("tabpatcher", S("object"), 0, reinterpret_cast<method>(get_tabpatcher),
                                     reinterpret_cast<method>(set_tabpatcher), 0));
    class_register(S("nobox"), c);
    s_tab_class = c;
}

// Makes an entry that is in no list yet; patchertabimpl_addtab puts it in one. Returns null when
// the class or the object cannot be made.
patchertabimpl *patchertabimpl_new(object *tabpatcher, long showflag)
{
    patchertabimpl_initclass();
    if (!s_tab_class) return nullptr;
    auto *x = static_cast<patchertabimpl *>(object_new_typed(S("nobox"), S("patchertabimpl"), 0, nullptr));
    if (!x) return nullptr;
    x->tabpatcher = tabpatcher;
    x->showflag = showflag ? 1 : 0;
    return x;
}

void patchertabimpl_free(patchertabimpl *x)
{
    if (is_entry(x)) object_free(x);
}

// Moves the entry to a host. It leaves its old list first, so it is in one list at most, and with
// flag 0 or an invalid host it ends up in none.
void patchertabimpl_addtab(patchertabimpl *x, object *hostobject)
{
    if (!is_entry(x)) return;
    jpatcher *host = P(hostobject);
    if (x->host) jpatcher_removetab(x->host, x);
    if (!x->showflag || !host) return;
    // A second call for the same entry must not attach again. A root entry whose patcher sits in
    // no box has nothing to watch.
    if (!x->watchedbox) {
        if (object *box = box_of(x)) {
            x->watchedbox = box;
            object_attach_byptr_register(x, box, jp_syms().box);
        }
    }
    // Set before the entry is listed, because listing may set up the host's root tab and call back
    // into this code.
    x->host = host;
    jpatcher_addtab(host, x);
}

void patchertabimpl_setshowontab(patchertabimpl *x, long flag)
{
    if (!is_entry(x)) return;
    const char f = flag ? 1 : 0;
    if (f == x->showflag) return;
    jpatcher *host = x->host;
    // An unlisted entry only remembers the flag; whoever adds it later goes by it.
    if (!host) {
        x->showflag = f;
        return;
    }
    // Taken out under the old flag and then offered to the same host again: with 1 it returns at
    // its sorted place, with 0 it stays out.
    jpatcher_removetab(host, x);
    x->showflag = f;
    patchertabimpl_addtab(x, reinterpret_cast<object *>(host));
}

void patchertabimpl_updatename(patchertabimpl *x)
{
    if (is_entry(x) && x->host) tell_tabschanged(x->host);
}

void patchertabimpl_notify(patchertabimpl *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Only a changed attribute of the watched box matters; data then carries the attribute object,
    // whose name is tested next.
    if (!is_entry(x) || !x->watchedbox || sender != x->watchedbox || msg != jp_syms().attr_modified || !data)
        return;
    if (attr_getname(static_cast<object *>(data)) != jp_syms().patching_rect) return;
    if (x->host) jpatcher_resorttabs(x->host);
}

symbol *patchertabimpl_attrget_tabname(patchertabimpl *x)
{
    static symbol *const unnamed = S("unnamed");
    if (!is_entry(x)) return unnamed;
    jpatcher *p = P(x->tabpatcher);
    symbol *title = p ? jpatcher_get_windowtitle(p, nullptr) : nullptr;
    // A null and an empty title both give "unnamed".
    if (!title || !title->name[0]) title = unnamed;
    // A host's own tab is told apart from its subpatchers by a suffix, so a title of "mixer" reads
    // "mixer (root)". The text is cut at 2047 characters.
    if (!is_root_of(x, x->host)) return title;
    char text[2048];
    std::snprintf(text, sizeof text, "%s (root)", title->name);
    return S(text);
}

// ---- the host's list -----------------------------------------------------------------------

long jpatcher_addtab_cmpfun(patchertabimpl *a, patchertabimpl *b)
{
    // Returns 1 only if a goes strictly before b. Bad entries and ties give 0 both ways, as the
    // sort needs.
    if (!is_entry(a) || !is_entry(b)) return 0;
    object *ba = box_of(a), *bb = box_of(b);
    // The entry without a box (the root) comes first.
    if (!ba || !bb) return !ba && bb ? 1 : 0;
    double ax = 0, ay = 0, bx = 0, by = 0;
    patching_origin(ba, ax, ay);
    patching_origin(bb, bx, by);
    // Left to right, then top to bottom: a box at (10, 80) goes before one at (40, 20) because 10
    // is less than 40, and y counts only when x is equal, so (10, 20) goes before (10, 80).
    return ax < bx || (ax == bx && ay < by) ? 1 : 0;
}

// The first entry turns the host into a patcher with tabs. An entry already listed is not added
// twice.
void jpatcher_addtab(jpatcher *host, patchertabimpl *entry)
{
    if (!jpatcher_valid(host) || !is_entry(entry)) return;
    if (!host->tabs) {
        host->tabs = new ObjectList();
        // A patcher that shows tabs cannot itself become a tab.
        object_attr_setdisabled(host, S("showontab"), 1);
        // Adds the host's own root tab if its flag asks for it. This comes back into this
        // function, which ends because the list exists by then; the list must therefore be made
        // first.
        jpatcher_set_showrootpatcherontab(host, host->showrootpatcherontab);
    }
    ObjectList &tabs = *host->tabs;
    if (std::find(tabs.begin(), tabs.end(), reinterpret_cast<object *>(entry)) != tabs.end()) return;
    // Finds the first entry that the new one goes before. With equal positions none is found
    // there, so the newer one lands after the older.
    auto before = std::find_if(tabs.begin(), tabs.end(), [entry](object *other) {
        return jpatcher_addtab_cmpfun(entry, reinterpret_cast<patchertabimpl *>(other)) != 0;
    });
    tabs.insert(before, reinterpret_cast<object *>(entry));
    tell_tabschanged(host);
}

void jpatcher_removetab(jpatcher *host, patchertabimpl *entry)
{
    if (!jpatcher_valid(host) || !is_entry(entry)) return;
    // Cleared even if the host has no list, so that entry_free does not come back here.
    if (entry->host == host) entry->host = nullptr;
    if (!host->tabs) return;
    ObjectList &tabs = *host->tabs;
    tabs.erase(std::remove(tabs.begin(), tabs.end(), reinterpret_cast<object *>(entry)), tabs.end());
    // The patcher's own entry is its root tab while it shows tabs.
    auto *root = reinterpret_cast<patchertabimpl *>(host->tabobject);
    // A root tab alone does not count: tabs are shown only as long as a subpatcher has one.
    const bool subpatchertabs = std::any_of(
        tabs.begin(), tabs.end(), [root](object *e) { return e != reinterpret_cast<object *>(root); });
    if (!subpatchertabs) {
        // The last subpatcher tab went: the patcher shows no tabs any more.
        delete host->tabs;
        host->tabs = nullptr;
        if (is_entry(root)) {
            // Both links are cut before the free, so that freeing the root entry does not call
            // this function again for the same host.
            host->tabobject = nullptr;
            root->host = nullptr;
            object_free(root);
        }
    }
    tell_tabschanged(host);
}

void jpatcher_resorttabs(jpatcher *host)
{
    if (!jpatcher_valid(host) || !host->tabs) return;
    auto before = [](object *a, object *b) {
        return jpatcher_addtab_cmpfun(reinterpret_cast<patchertabimpl *>(a),
                                      reinterpret_cast<patchertabimpl *>(b)) != 0;
    };
    ObjectList &tabs = *host->tabs;
    // A move that leaves the order unchanged, as most steps of a drag would, sends no notice. The
    // stable sort keeps ties in their present order.
    if (std::is_sorted(tabs.begin(), tabs.end(), before)) return;
    std::stable_sort(tabs.begin(), tabs.end(), before);
    tell_tabschanged(host);
}

// The flag is stored even without tabs and takes effect when the first tab is added.
void jpatcher_set_showrootpatcherontab(jpatcher *x, long flag)
{
    if (!jpatcher_valid(x)) return;
    x->showrootpatcherontab = flag ? 1 : 0;
    if (!x->tabs) return;
    auto *own = reinterpret_cast<patchertabimpl *>(x->tabobject);
    if (is_entry(own)) {
        patchertabimpl_setshowontab(own, x->showrootpatcherontab);
    } else {
        own = patchertabimpl_new(reinterpret_cast<object *>(x), x->showrootpatcherontab);
        x->tabobject = reinterpret_cast<object *>(own);
    }
    // If the patcher's entry was a tab of its parent, this moves it out of that list. With flag 0
    // it is removed from there and added nowhere.
    patchertabimpl_addtab(own, reinterpret_cast<object *>(x));
}

long jpatcher_matchtabname(patchertabimpl *entry, symbol *name)
{
    if (!is_entry(entry) || !name || !P(entry->tabpatcher)) return 0;
    // Compares the "name" attribute by symbol pointer, not the title shown on the tab, so the
    // match is exact and case counts.
    return object_attr_getsym(entry->tabpatcher, S("name")) == name ? 1 : 0;
}

object *jpatcher_gettabpatcherbyname(jpatcher *x, symbol *name)
{
    if (!jpatcher_valid(x) || !x->tabs) return nullptr;
    for (object *e : *x->tabs)
        if (jpatcher_matchtabname(reinterpret_cast<patchertabimpl *>(e), name))
            return reinterpret_cast<patchertabimpl *>(e)->tabpatcher;
    return nullptr;
}

object *jpatcher_gettabpatcherbyindex(jpatcher *x, long index)
{
    patchertabimpl *e = jpatcher_gettab(x, index);
    return e ? e->tabpatcher : nullptr;
}

long jpatcher_gettabcount(jpatcher *x)
{
    return jpatcher_valid(x) && x->tabs ? static_cast<long>(x->tabs->size()) : 0;
}

patchertabimpl *jpatcher_gettab(jpatcher *x, long index)
{
    // The count is 0 for an invalid patcher or one without tabs, so this one test also guards the
    // list access below.
    if (index < 0 || index >= jpatcher_gettabcount(x)) return nullptr;
    return reinterpret_cast<patchertabimpl *>((*x->tabs)[static_cast<size_t>(index)]);
}

// ---- the patcher's side --------------------------------------------------------------------

long jpatcher_showontab_flag(jpatcher *x)
{
    auto *own = reinterpret_cast<patchertabimpl *>(x->tabobject);
    return is_entry(own) ? own->showflag : 0;
}

bool jpatcher_has_tabentry(jpatcher *x)
{
    return is_entry(x->tabobject);
}

void jpatcher_tabs_setshowontab(jpatcher *x, long flag)
{
    auto *own = reinterpret_cast<patchertabimpl *>(x->tabobject);
    if (!is_entry(own)) {
        // The new entry already has the flag but is in no list; the call at the end offers it to
        // the parent.
        own = patchertabimpl_new(reinterpret_cast<object *>(x), flag);
        x->tabobject = reinterpret_cast<object *>(own);
    } else {
        patchertabimpl_setshowontab(own, flag);
    }
    jpatcher_tabs_imbedded(x);
}

void jpatcher_tabs_imbedded(jpatcher *x)
{
    auto *own = reinterpret_cast<patchertabimpl *>(x->tabobject);
    // The root entry of the patcher's own tabs stays there: a patcher that shows tabs
    // is no tab of its parent.
    if (!is_entry(own) || x->tabs) return;
    // The parent is found through the box that holds the patcher. Without a box there is no parent
    // list to join, and the entry waits until the patcher is imbedded.
    jpatcher *parent = jbox_valid(x->box) ? reinterpret_cast<jbox *>(x->box)->patcher : nullptr;
    if (jpatcher_valid(parent)) patchertabimpl_addtab(own, reinterpret_cast<object *>(parent));
}

void jpatcher_tabs_titlechanged(jpatcher *x)
{
    if (is_entry(x->tabobject)) patchertabimpl_updatename(reinterpret_cast<patchertabimpl *>(x->tabobject));
}

void jpatcher_tabs_free(jpatcher *x)
{
    // The listed entries belong to the subpatchers, which go with their boxes later.
    if (x->tabs) {
        // The entries outlive this patcher. Their link back is cleared so that freeing them later
        // does not reach into it.
        for (object *e : *x->tabs)
            if (is_entry(e) && reinterpret_cast<patchertabimpl *>(e)->host == x)
                reinterpret_cast<patchertabimpl *>(e)->host = nullptr;
        delete x->tabs;
        x->tabs = nullptr;
    }
    if (object *own = x->tabobject) {
        // Cleared before the free, so nothing called meanwhile finds a dying entry. If the entry
        // is a tab of the parent, entry_free takes it out of that list.
        x->tabobject = nullptr;
        if (is_entry(own)) object_free(own);
    }
}

void jpatcher_register_tab_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_gettabpatcherbyname), "gettabpatcherbyname",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_gettabpatcherbyindex), "gettabpatcherbyindex",
                    atomtype_cant, 0);
}
