// The object collection: per class namespace and kind ("box|newobj"), named lists of
// recently used object texts and class names, newest first. Typing into an object box
// and making boxes with the recent flag add to the "recent" list; every change sets
// one shared queue element, so however many texts one turn of the main thread adds,
// the collections are written to the simple preferences once, after it.
#include "ruv/objectcollection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "patcher/document/objectcollection_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Keeps lists of symbols in one object per key and finds those objects through a registry searched
// in order. A lookup joins namespace and kind into the key and makes the collection if there is
// none. Adding copies a list out, edits the copy and writes it back, then queues a save if
// something changed. Saving clones the lists into the preferences, and restoring goes back through
// the same lookup, so the class has to be set up before saved lists are read.
struct ObjectCollection {
    object ob;
    dictionary *lists;  // list name -> atomarray of symbols, newest first
};

// Also marks that objectcollection_initclass has done its work; it stays set when the collections
// are cleared.
ruvclass *s_class = nullptr;
// Registry in the order the keys were first made, so saves come out the same.
std::vector<std::pair<symbol *, ObjectCollection *>> *s_registry = nullptr;
// Null until ensure_registry has run; objectcollection_addtext tests for that before setting it.
qelem *s_save = nullptr;
long s_savecount = 0;

symbol *S(const char *s)
{
    return gensym(s);
}

symbol *prefs_key()
{
    return S("objectcollection");
}

void *oc_new()
{
    auto *x = static_cast<ObjectCollection *>(object_alloc(s_class));
    if (x) x->lists = dictionary_new();
    return x;
}

void oc_free(ObjectCollection *x)
{
    if (x->lists) object_free(x->lists);
}

void save_qfn(void *)
{
    objectcollection_save();
}

void ensure_registry()
{
    // The two parts are tested separately, so repeated calls cost little and never replace the
    // registry or the queue element.
    if (!s_registry) s_registry = new std::vector<std::pair<symbol *, ObjectCollection *>>();
    if (!s_save) s_save = qelem_new(nullptr, reinterpret_cast<method>(save_qfn));
}

ObjectCollection *find(symbol *key)
{
    if (!s_registry) return nullptr;
    for (auto &[k, c] : *s_registry)
        if (k == key) return c;
    return nullptr;
}

// "namespace|kind", or null when it would be over the limit.
symbol *make_key(symbol *name_space, symbol *kind)
{
    // A null namespace or kind counts as empty text, so a null namespace with the kind "newobj"
    // gives the key "|newobj".
    const char *ns = name_space ? name_space->name : "";
    const char *k = kind ? kind->name : "";
    const size_t length = std::strlen(ns) + 1 + std::strlen(k);
    // The bar counts towards the limit: "box" and "newobj" make 3 + 1 + 6 = 10 characters. A key
    // exactly at the limit is accepted.
    if (length > OBJECTCOLLECTION_MAXKEY) {
        error("objectcollection: the key of namespace and kind is %zu characters long, over the limit of %d",
              length, OBJECTCOLLECTION_MAXKEY);
        return nullptr;
    }
    return S((std::string(ns) + "|" + k).c_str());
}

// Even a plain lookup registers an empty collection for a new key, and the next save writes it
// out. If the object cannot be made, nothing is registered and the answer is null.
ObjectCollection *collection_for_key(symbol *key)
{
    ensure_registry();
    if (ObjectCollection *c = find(key)) return c;
    if (!s_class) objectcollection_initclass();
    auto *c = static_cast<ObjectCollection *>(object_new(S("nobox"), S("objectcollection")));
    if (!c) return nullptr;
    s_registry->emplace_back(key, c);
    return c;
}

// Answers a copy, so the caller can edit it and write_list can replace the array's atoms without
// disturbing what is being read. exists tells a missing list from an empty one, and atoms that are
// not symbols are left out.
std::vector<symbol *> read_list(ObjectCollection *x, symbol *list, bool *exists)
{
    std::vector<symbol *> out;
    object *array = nullptr;
    *exists = dictionary_getatomarray(x->lists, list, &array) == RUV_ERR_NONE && array;
    if (!*exists) return out;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    out.reserve(static_cast<size_t>(ac));
    for (long i = 0; i < ac; ++i)
        if (av[i].type == atomtype_sym) out.push_back(atom_getsym(av + i));
    return out;
}

void write_list(ObjectCollection *x, symbol *list, const std::vector<symbol *> &entries)
{
    std::vector<atom> atoms(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) atom_setsym(&atoms[i], entries[i]);
    object *array = nullptr;
    // An array already stored is refilled in place; a new one is made and handed to the dictionary
    // only for a name that has none.
    if (dictionary_getatomarray(x->lists, list, &array) == RUV_ERR_NONE && array) {
        atomarray_setatoms(reinterpret_cast<atomarray *>(array), static_cast<long>(atoms.size()),
                           atoms.data());
        return;
    }
    dictionary_appendatomarray(
        x->lists, list,
        reinterpret_cast<object *>(atomarray_new(static_cast<long>(atoms.size()), atoms.data())));
}

// Puts the text first; whether the list changed.
bool objectcollection_insert_limited(ObjectCollection *x, symbol *list, symbol *text)
{
    // False means nothing was written, so the caller queues no save.
    if (!text || text == S("")) return false;
    bool exists = false;
    std::vector<symbol *> entries = read_list(x, list, &exists);
    if (!exists) {
        write_list(x, list, {text});
        return true;
    }
    // Entering the same text twice in a row stops here and changes nothing.
    if (!entries.empty() && entries.front() == text) return false;
    // An older copy is taken out first, so the text moves instead of appearing twice: a, b, c with
    // c added becomes c, a, b.
    auto found = std::find(entries.begin(), entries.end(), text);
    if (found != entries.end()) entries.erase(found);
    entries.insert(entries.begin(), text);
    // The limit holds for "recent" alone; lists under other names, such as "favorite", keep all
    // their entries. The oldest entries are last, so cutting the end drops those.
    if (list == S("recent") && entries.size() > OBJECTCOLLECTION_RECENT_MAX)
        entries.resize(OBJECTCOLLECTION_RECENT_MAX);
    write_list(x, list, entries);
    return true;
}

// The saved lists of one collection: list name -> array of symbols. Entries that are
// not arrays of symbols are skipped.
void restore_lists(ObjectCollection *x, dictionary *saved)
{
    long count = 0;
    symbol **names = nullptr;
    if (dictionary_getkeys_ordered(saved, &count, &names) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        if (dictionary_entryisdictionary(saved, names[i])) continue;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(saved, names[i], &ac, &av) != RUV_ERR_NONE) continue;
        std::vector<symbol *> entries;
        bool symbols = true;
        for (long k = 0; k < ac && symbols; ++k) {
            // One atom that is not a symbol discards the whole list, so a list is never restored
            // in part.
            if (av[k].type != atomtype_sym)
                symbols = false;
            else
                entries.push_back(atom_getsym(av + k));
        }
        if (!symbols) continue;
        // Replaces a list of the same name in memory and leaves other names alone. It queues no
        // save, since the data has just come from the preferences.
        write_list(x, names[i], entries);
    }
    dictionary_freekeys(saved, count, names);
}

}  // namespace

void objectcollection_initclass(void)
{
    if (s_class) return;
    ruvclass *c = class_new("objectcollection", reinterpret_cast<method>(oc_new),
                            reinterpret_cast<method>(oc_free), sizeof(ObjectCollection), nullptr, 0);
    if (!c) return;
    class_register(S("nobox"), c);
    // Set before the restore below, because restoring makes collections through
    // collection_for_key, which would call this function again while s_class is null.
    s_class = c;
    S("recent");
    S("favorite");
    ensure_registry();
    objectcollection_restore();
}

object *objectcollection_lookup(symbol *name_space, symbol *kind)
{
    symbol *key = make_key(name_space, kind);
    return key ? reinterpret_cast<object *>(collection_for_key(key)) : nullptr;
}

void objectcollection_addtext(symbol *name_space, symbol *kind, symbol *list, symbol *text)
{
    if (!list || !text || text == S("")) return;
    auto *x = reinterpret_cast<ObjectCollection *>(objectcollection_lookup(name_space, kind));
    if (!x) return;
    if (objectcollection_insert_limited(x, list, text) && s_save) qelem_set(s_save);
}

void objectcollection_addobject(symbol *name_space, symbol *list, object *box)
{
    if (!box) return;
    // A box with no object inside is recorded under its own class name. Either way the name goes
    // into the "newobj" collection, beside the typed texts.
    object *o = jbox_get_object(box);
    objectcollection_addtext(name_space, S("newobj"), list, object_classname(o ? o : box));
}

// Answers the full length of the list, not the number written: with 12 entries and a max of 5,
// five are written and 12 comes back. A null out just asks for the length.
long objectcollection_getlist(object *collection, symbol *list, long max, symbol **out)
{
    if (!collection || !s_class || object_class(collection) != s_class || !list) return 0;
    bool exists = false;
    const std::vector<symbol *> entries =
        read_list(reinterpret_cast<ObjectCollection *>(collection), list, &exists);
    if (out)
        for (long i = 0; i < max && i < static_cast<long>(entries.size()); ++i)
            out[i] = entries[static_cast<size_t>(i)];
    return static_cast<long>(entries.size());
}

void objectcollection_save(void)
{
    // Counted before the preferences are looked up, so a call that finds none still counts.
    ++s_savecount;
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs) return;
    dictionary *all = dictionary_new();
    // The preferences get clones, because each collection goes on owning and changing its own
    // lists.
    if (s_registry)
        for (auto &[key, c] : *s_registry)
            dictionary_appenddictionary(all, key, reinterpret_cast<object *>(dictionary_clone(c->lists)));
    // The old entry is removed first, so the saved state is replaced as a whole and keys no longer
    // in the registry disappear from it.
    if (dictionary_hasentry(prefs, prefs_key())) dictionary_deleteentry(prefs, prefs_key());
    dictionary_appenddictionary(prefs, prefs_key(), reinterpret_cast<object *>(all));
    simpleprefs_changed();
}

void objectcollection_restore(void)
{
    dictionary *prefs = simpleprefs_dictionary();
    object *saved = nullptr;
    if (!prefs || dictionary_getdictionary(prefs, prefs_key(), &saved) != RUV_ERR_NONE || !saved) return;
    auto *d = reinterpret_cast<dictionary *>(saved);
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        object *lists = nullptr;
        const char *bar = std::strchr(keys[i]->name, '|');
        // A key without a bar is skipped. The split is at the first bar, and make_key joins the
        // halves again into the same key: "box|newobj" gives "box" and "newobj".
        if (!bar || dictionary_getdictionary(d, keys[i], &lists) != RUV_ERR_NONE || !lists) continue;
        const std::string ns(keys[i]->name, static_cast<size_t>(bar - keys[i]->name));
        auto *x = reinterpret_cast<ObjectCollection *>(objectcollection_lookup(S(ns.c_str()), S(bar + 1)));
        if (x) restore_lists(x, reinterpret_cast<dictionary *>(lists));
    }
    dictionary_freekeys(d, count, keys);
}

long objectcollection_savecount(void)
{
    return s_savecount;
}

void objectcollection_clearall(void)
{
    if (!s_registry) return;
    for (auto &[key, c] : *s_registry) object_free(c);
    s_registry->clear();
    // A save still waiting would write the emptied registry over the saved lists, so it is
    // cancelled.
    if (s_save) qelem_unset(s_save);
}
