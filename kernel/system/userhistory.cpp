// The user history: per class a list of entries, newest first, each with a stamp
// that rises within its class; read once from "userhistory.ruvpref" in the
// preferences folder and written back there at shutdown.
#include "ruv/userhistory.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct History {
    std::unordered_map<symbol *, linklist *> lists;
    // The last stamp given in each class; userhistory_add raises it before use.
    std::unordered_map<symbol *, long> stamps;
    std::vector<symbol *> order;  // classes in the order they came, for a stable file
    bool initialised = false;
    // Set by userhistory_init and cleared by userhistory_shutdown, so that a later start reads the
    // file again.
    bool read = false;
    bool stuck = false;  // the file could not be read nor kept aside: never written over
};

// Never destroyed: the lists stay reachable until the process ends.
History &history()
{
    static History *h = new History;
    return *h;
}

// The class that entries are allocated from. It is null until userhistory_init, which therefore
// comes before any entry_new.
ruvclass *g_class = nullptr;

// With make set, an unknown class enters lists and order together. This keeps each class in order
// just once, and userhistory_save walks order to find the lists.
linklist *list_of(symbol *cls, bool make)
{
    History &h = history();
    auto it = h.lists.find(cls);
    if (it != h.lists.end()) return it->second;
    if (!make) return nullptr;
    linklist *l = linklist_new();
    h.lists[cls] = l;
    h.order.push_back(cls);
    return l;
}

t_historyentry *entry_new(symbol *text, symbol *kind, symbol *othertext, long date)
{
    auto *e = static_cast<t_historyentry *>(object_alloc(g_class));
    if (!e) return nullptr;
    e->text = text;
    // Absent symbols become the empty symbol, so the fields are not null and userhistory_save can
    // compare and write them directly.
    e->kind = kind ? kind : gensym("");
    e->othertext = othertext ? othertext : gensym("");
    e->date = date;
    return e;
}

// A missing key, or one that does not hold a symbol, reads as the empty symbol; restore relies on
// this to skip records without a text.
symbol *sym_of(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == RUV_ERR_NONE && s ? s : gensym("");
}

void restore()
{
    History &h = history();
    short prefs = 0;
    if (preferences_path("", 0, &prefs) != 0 || !prefs) return;
    dictionary *d = nullptr;
    const ruv_prefs::ReadResult r = ruv_prefs::read_json(USERHISTORY_FILENAME, prefs, &d, "userhistory");
    // Remembered beyond this call, because userhistory_save must then leave the file alone for the
    // rest of the run.
    if (r == ruv_prefs::ReadResult::stuck) h.stuck = true;
    if (r != ruv_prefs::ReadResult::ok || !d) return;
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nkeys, &keys);
    for (long k = 0; k < nkeys; ++k) {
        long ac = 0;
        atom *av = nullptr;
        // Keys that hold no atoms are passed over and get no list.
        if (dictionary_getatoms(d, keys[k], &ac, &av) != RUV_ERR_NONE || ac < 1) continue;
        std::vector<dictionary *> records;
        for (long i = 0; i < ac; ++i)
            if (av[i].type == atomtype_obj && av[i].value.v_obj &&
                object_classname(av[i].value.v_obj) == gensym("dictionary"))
                records.push_back(static_cast<dictionary *>(av[i].value.v_obj));
        linklist *l = list_of(keys[k], true);
        const long n = static_cast<long>(records.size());
        // The records come newest first, so appending keeps that order and the stamps fall: three
        // records get 3, 2 and 1. A record without a text leaves a gap in the stamps but does not
        // disturb their order.
        for (long i = 0; i < n; ++i) {
            symbol *text = sym_of(records[static_cast<size_t>(i)], "text");
            if (text == gensym("")) continue;
            // The saved dates are not used: the order is the history.
            t_historyentry *e = entry_new(text, sym_of(records[static_cast<size_t>(i)], "kind"),
                                          sym_of(records[static_cast<size_t>(i)], "othertext"), n - i);
            if (e) linklist_append(l, e);
        }
        // The highest stamp just given, or above it when the first record was skipped; after three
        // records the next added entry gets 4.
        h.stamps[keys[k]] = n;
    }
    if (keys) dictionary_freekeys(d, nkeys, keys);
    object_free(d);
}

// Symbols are unique for their text, so comparing the pointers compares the texts.
long same_text(void *entry, void *text)
{
    return static_cast<t_historyentry *>(entry)->text == static_cast<symbol *>(text);
}

}  // namespace

void userhistory_makeclass(void)
{
    DeferredMaker making(userhistory_makeclass);
    // An already loaded class is left as it is, so a repeated call does not register a second one.
    if (!making.first() || class_getifloaded(gensym("nobox"), gensym("historyentry"))) return;
    class_register(gensym("nobox"),
                   class_new("historyentry", nullptr, nullptr, sizeof(t_historyentry), nullptr, 0));
}

void userhistory_init(void)
{
    History &h = history();
    if (!h.initialised) {
        h.initialised = true;
        // A look-up makes the class when it is still to be made; a class kept from an
        // earlier start is found as it is.
        g_class = class_findbyname(gensym("nobox"), gensym("historyentry"));
        if (!g_class) {
            userhistory_makeclass();
            g_class = class_findbyname(gensym("nobox"), gensym("historyentry"));
        }
    }
    if (!h.read) {
        // Set before the read and whatever its result, so a missing or unreadable file is not
        // tried again at each add or search.
        h.read = true;
        restore();
    }
}

// A text occurs once per class, whatever its kind. With b (stamp 2) above a (stamp 1), adding a
// again removes the old a and puts a new one with stamp 3 on top of b.
void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext)
{
    if (!historyclass || !text) return;
    // The saved entries must be in the list first: restore appends and sets the stamp counter,
    // which would upset entries added before it.
    userhistory_init();
    History &h = history();
    linklist *l = list_of(historyclass, true);
    if (!l) return;
    void *old = nullptr;
    if (linklist_findfirst(l, &old, same_text, text) >= 0 && old) linklist_deleteobject(l, old);
    // Counted apart from the length of the list, so removing the old entry does not lead to a
    // stamp being given twice.
    const long stamp = ++h.stamps[historyclass];
    t_historyentry *e = entry_new(text, kind, othertext, stamp);
    if (e) linklist_insertindex(l, e, 0);
}

// Hands out one sysmem block holding copies of the matching entries, newest first. The match is
// case-sensitive, and a null or empty substring takes every entry. With no match the count stays 0
// and the pointer null.
void userhistory_search(symbol *historyclass, const char *substring, long *count, t_historyentry **entries)
{
    if (count) *count = 0;
    if (entries) *entries = nullptr;
    if (!historyclass || !count || !entries) return;
    userhistory_init();
    linklist *l = list_of(historyclass, false);
    if (!l) return;
    // One pass over the list: asking for each index would walk it again every time.
    std::vector<t_historyentry *> all(static_cast<size_t>(linklist_getsize(l)));
    const long got = all.empty() ? 0
                                 : linklist_makearray(l, reinterpret_cast<void **>(all.data()),
                                                      static_cast<long>(all.size()));
    all.resize(static_cast<size_t>(got > 0 ? got : 0));
    std::vector<t_historyentry *> found;
    for (t_historyentry *e : all)
        if (!substring || std::strstr(e->text->name, substring)) found.push_back(e);
    if (found.empty()) return;
    auto *block = static_cast<t_historyentry *>(
        sysmem_newptr(static_cast<long>(sizeof(t_historyentry) * found.size())));
    if (!block) return;
    // The bytes are copied, so the block does not follow later changes of the list. The copies
    // share their symbols with the entries and are not objects to be freed one by one.
    for (size_t i = 0; i < found.size(); ++i) std::memcpy(&block[i], found[i], sizeof(t_historyentry));
    *entries = block;
    *count = static_cast<long>(found.size());
}

void userhistory_save(void)
{
    History &h = history();
    // With no lists there is nothing to write, and the existing file is left untouched.
    if (h.lists.empty() || h.stuck) return;
    short prefs = 0;
    if (preferences_path("", 1, &prefs) != 0 || !prefs) return;
    dictionary *d = dictionary_new();
    for (symbol *cls : h.order) {
        linklist *l = h.lists[cls];
        atomarray *records = atomarray_new(0, nullptr);
        // Written from index 0, newest first: restore takes the order of the records as the
        // history and ignores their dates.
        for (long i = 0, n = linklist_getsize(l); i < n; ++i) {
            auto *e = static_cast<t_historyentry *>(linklist_getindex(l, i));
            dictionary *r = dictionary_new();
            dictionary_appendsym(r, gensym("kind"), e->kind);
            // An empty second text is left out; sym_of turns the missing key back into the empty
            // symbol.
            if (e->othertext != gensym("")) dictionary_appendsym(r, gensym("othertext"), e->othertext);
            dictionary_appendlong(r, gensym("date"), e->date);
            dictionary_appendsym(r, gensym("text"), e->text);
            atom a;
            atom_setobj(&a, r);
            atomarray_appendatom(records, &a);
        }
        atomarray_flags(records, 1);
        dictionary_appendatomarray(d, cls, &records->ob);
    }
    preferences_writedictionary(d, USERHISTORY_FILENAME);
    object_free(d);
}

// Does not save: userhistory_save has to run before it, since afterwards the lists are empty and
// it would return at once. The class and the stuck mark are kept for a later start.
void userhistory_shutdown(void)
{
    History &h = history();
    for (auto &[cls, l] : h.lists) object_free(l);
    h.lists.clear();
    h.stamps.clear();
    h.order.clear();
    h.read = false;
}
