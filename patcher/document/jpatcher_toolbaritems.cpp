// The toolbar items a patcher adds to its windows' toolbars or takes from them: the
// "excludetoolbaritem" and "includetoolbaritem" messages of the toolbars' edit menu,
// the question the views ask, and the two lists in the patcher's saved form.
#include <algorithm>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool holds(const std::vector<symbol *> *list, symbol *item)
{
    // A null list counts as empty, since the lists are made only when a first item arrives.
    return list && std::find(list->begin(), list->end(), item) != list->end();
}

// An item in the other list leaves it; otherwise it joins this one.
void move_item(std::vector<symbol *> *&to, std::vector<symbol *> *&from, symbol *item)
{
    if (!item) return;
    if (holds(from, item)) {
        // Removes all copies of the item, which matters because read_list appends without looking
        // for duplicates.
        from->erase(std::remove(from->begin(), from->end(), item), from->end());
        // Leaving the opposite list is the whole effect of this message. If the additions hold A,
        // a first exclude of A empties them and adds no exclusion; a second exclude then puts A in
        // the exclusions.
        return;
    }
    if (!to) to = new std::vector<symbol *>();
    if (!holds(to, item)) to->push_back(item);
}

void msg_excludetoolbaritem(jpatcher *x, symbol *item)
{
    move_item(x->toolbarexclusions, x->toolbaradditions, item);
}

void msg_includetoolbaritem(jpatcher *x, symbol *item)
{
    move_item(x->toolbaradditions, x->toolbarexclusions, item);
}

void append_list(dictionary *d, const char *key, const std::vector<symbol *> *list)
{
    // A list can be allocated yet empty after an erase. Both cases write no key, so read_list
    // later finds no entry and leaves its pointer null.
    if (!list || list->empty()) return;
    std::vector<atom> av(list->size());
    for (size_t i = 0; i < list->size(); ++i) atom_setsym(&av[i], (*list)[i]);
    dictionary_appendatoms(d, S(key), static_cast<long>(av.size()), av.data());
}

void read_list(dictionary *d, const char *key, std::vector<symbol *> *&list)
{
    long ac = 0;
    atom *av = nullptr;
    if (!dictionary_hasentry(d, S(key)) || dictionary_getatoms(d, S(key), &ac, &av) != RUV_ERR_NONE || !av)
        return;
    // Symbols are appended to whatever the list already holds, in saved order, and atoms of other
    // types are skipped. The list is made at the first symbol, so an entry without symbols leaves
    // a null pointer null.
    for (long i = 0; i < ac; ++i) {
        if (av[i].type != atomtype_sym) continue;
        if (!list) list = new std::vector<symbol *>();
        list->push_back(atom_getsym(av + i));
    }
}

}  // namespace

void jpatcher_register_toolbaritem_messages(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(msg_excludetoolbaritem), "excludetoolbaritem", atomtype_sym,
                    0);
    class_addmethod(c, reinterpret_cast<method>(msg_includetoolbaritem), "includetoolbaritem", atomtype_sym,
                    0);
}

long jpatcher_toolbaritem_listed(object *p, long added, symbol *item)
{
    if (!jpatcher_is_patcher(p)) return 0;
    auto *x = reinterpret_cast<jpatcher *>(p);
    // A nonzero added asks about the additions, zero about the exclusions. An item in neither list
    // answers 0 both ways.
    return holds(added ? x->toolbaradditions : x->toolbarexclusions, item) ? 1 : 0;
}

void jpatcher_toolbarmods_appendtodictionary(jpatcher *x, dictionary *d)
{
    append_list(d, "toolbaradditions", x->toolbaradditions);
    append_list(d, "toolbarexclusions", x->toolbarexclusions);
}

void jpatcher_toolbarmods_fromdictionary(jpatcher *x, dictionary *d)
{
    read_list(d, "toolbaradditions", x->toolbaradditions);
    read_list(d, "toolbarexclusions", x->toolbarexclusions);
}

void jpatcher_toolbarmods_free(jpatcher *x)
{
    delete x->toolbaradditions;
    delete x->toolbarexclusions;
    // With both pointers null, a second call deletes nothing, and lookups through holds answer
    // false.
    x->toolbaradditions = x->toolbarexclusions = nullptr;
}
