// The mapping table of a top-level patcher: its records by source type and
// destination with the index by source name, insertion and removal under the table's
// lock, the dictionary form written into documents and mapping files, how mappings
// follow their parameters (renames, ranges, frees), learn mode, and the operations
// the rest of the program calls by name.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "params/mappings/parameter_map_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params::mappings {

namespace {

// Stays null until table_init has registered the class. Until then is_table answers false for each
// object and table_of creates nothing.
ruvclass *g_table_class = nullptr;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Tries the sources in order: x itself, the patcher a table belongs to, the patcher stored in x
// under "#P", and last the patcher of x as a box. The result may be a nested patcher; table_of
// climbs from it to the top one. Null when none of them fits or x is no longer good.
object *patcher_of(object *x)
{
    if (!x || object_isnogood(x)) return nullptr;
    if (jpatcher_is_patcher(x)) return x;
    if (is_table(x)) return reinterpret_cast<Table *>(x)->patcher;
    static symbol *const key = gensym("#P");
    object *p = nullptr;
    if (object_obex_lookup(x, key, &p) == RUV_ERR_NONE && p && jpatcher_is_patcher(p)) return p;
    if (object *box_patcher = jbox_get_patcher(x); box_patcher && jpatcher_is_patcher(box_patcher))
        return box_patcher;
    return nullptr;
}

void qfn(Table *t);

// Grows when a table has been stored in its patcher and when one is freed, so an equal value from
// table_changes() means that no table came or went in between. It starts at 1, which keeps 0 free
// for a reader that has not looked yet.
std::atomic<uint64_t> g_table_changes{1};

void tables_changed()
{
    g_table_changes.fetch_add(1, std::memory_order_acq_rel);
}

void *table_new(object *patcher)
{
    auto *t = static_cast<Table *>(object_alloc(g_table_class));
    if (!t) return nullptr;
    t->patcher = patcher;
    t->types = new (std::nothrow) std::vector<std::unique_ptr<SourceMaps>>();
    t->feedback = new (std::nothrow) std::unordered_map<symbol *, Outgoing *>();
    t->feedbackguard = new (std::nothrow) std::mutex();
    t->cache = new (std::nothrow) LookupCache<symbol, Destinations>();
    t->listened = new (std::nothrow) std::unordered_map<object *, symbol *>();
    t->listenguard = new (std::nothrow) std::mutex();
    systhread_rwlock_new(&t->lock, SYSTHREAD_RWLOCK_SYSTEM);
    t->update = qelem_new(t, M(qfn));
    if (!t->types || !t->feedback || !t->feedbackguard || !t->cache || !t->listened || !t->listenguard ||
        !t->lock || !t->update) {
        // This runs table_free on a table that is only partly built, which is why table_free tests
        // the feedback map, the lock and the qelem before it uses them.
        object_free(t);
        return nullptr;
    }
    object_attach_byptr_register(t, registry(), S("nobox"));
    // Edits learned off the main thread are recorded by a deferred call to the table.
    object_obex_needsqueuepurge_set(t, 1);
    return t;
}

void table_free(Table *t)
{
    tables_changed();
    if (object *r = registry()) object_detach_byptr(t, r);
    if (t->feedback) feedback_free(t);
    delete t->feedback;
    delete t->feedbackguard;
    delete t->types;
    delete t->cache;
    delete t->listened;
    delete t->listenguard;
    if (t->lock) systhread_rwlock_free(t->lock);
    if (t->update) qelem_free(t->update);
}

struct ViewWalk {
    void (*fn)(object *, void *);
    void *data;
};

long each_view_one(jpatcher *p, void *data)
{
    auto *w = static_cast<ViewWalk *>(data);
    for (object *v = jpatcher_get_firstview(reinterpret_cast<object *>(p)); v;
         v = patcherview_get_nextview(v))
        w->fn(v, w->data);
    return 0;
}

void repaint_view(object *view, void *)
{
    object_method(view, S("repaintlearningfocusbox"));
}

// The slow half of set_update: the notice reaches the mappings window, which showmappings attached
// to the table, and then each view of the patcher repaints its learning focus.
void qfn(Table *t)
{
    if (!t->patcher) return;
    object_notify(t, S("updatewindow"), nullptr);
    each_view(t, repaint_view, nullptr);
}

object *param_object(Table *t, symbol *longname)
{
    return longname ? object_parameter_get_param_object(t->patcher, longname) : nullptr;
}

// The hub of the patcher tells of parameters that come later.
void attach_hub(Table *t)
{
    // Fetched once and kept. table_notify sets the pointer back to null when the hub is freed, so
    // the next attach_param can find a new one.
    if (t->hub) return;
    t->hub = parameter_get_hub_for_patcher(t->patcher, 0);
    if (t->hub) object_attach_byptr_register(t, t->hub, S("nobox"));
}

// The table listens to each mapped parameter, and remembers the name it had then:
// a new long name comes as a change of that attribute.
void listen(Table *t, object *param, symbol *longname)
{
    object_attach_byptr_register(t, param, S("nobox"));
    // This guard is separate from the table's lock because listen runs both ways: from insert,
    // whose caller may hold the write lock, and from table_notify, which holds nothing.
    std::lock_guard<std::mutex> hold(*t->listenguard);
    (*t->listened)[param] = longname;
}

void unlisten(Table *t, object *param)
{
    object_detach_byptr(t, param);
    std::lock_guard<std::mutex> hold(*t->listenguard);
    t->listened->erase(param);
}

// The name a listened parameter had, and it now has; false when not listened to or
// unchanged.
bool renamed(Table *t, object *param, symbol *longname, symbol **old)
{
    std::lock_guard<std::mutex> hold(*t->listenguard);
    auto it = t->listened->find(param);
    if (it == t->listened->end() || it->second == longname) return false;
    *old = it->second;
    // The new name is remembered at once, so a second notice of the same rename finds it unchanged
    // and returns false.
    it->second = longname;
    return true;
}

// Whether any source type still maps the destination (the lock held).
bool still_mapped(Table *t, symbol *dstname)
{
    for (auto &m : *t->types)
        if (m->records.count(dstname)) return true;
    return false;
}

void attach_param(Table *t, symbol *longname)
{
    attach_hub(t);
    if (object *p = param_object(t, longname)) listen(t, p, longname);
}

// Finds the parameter by the name it has now. When no parameter answers to the name, nothing
// happens.
void detach_param(Table *t, symbol *longname)
{
    if (object *p = param_object(t, longname)) unlisten(t, p);
}

// Drops the mappings of every registered source type onto that destination (no undo).
void delete_for_destination(Table *t, symbol *longname)
{
    for (long i = 0;; ++i) {
        symbol *type = parameter_map_global_getsrctype(i);
        if (!type || type == S("")) break;
        _parameter_mapinfo probe;
        parameter_mapinfo_init(&probe);
        probe.srctype = type;
        probe.dstname = longname;
        wrlock(t);
        _parameter_mapinfo *stored = lookup_dst(t, type, longname);
        // remove matches by type and destination alone, but it uses the source name to drop the
        // cached lookup, so the stored name is copied into the probe first.
        if (stored) probe.srcname = stored->srcname;
        const long r = stored ? remove(t, probe, false) : -1;
        wrunlock(t);
        if (r == 0) set_update(t);
    }
}

// Fits the mappings of a parameter to its new range. A mapping that still lies inside is left
// alone: 10..20 stays as it is when the range becomes 0..50. One that reaches outside at either
// end takes the whole new range, so 20..100 becomes 0..50.
void follow_range(Table *t, object *param)
{
    symbol *name = object_attr_getsym(param, S("parameter_longname"));
    const double mmin = object_attr_getfloat(param, S("parameter_mmin"));
    const double mmax = object_attr_getfloat(param, S("parameter_mmax"));
    bool changed = false;
    wrlock(t);
    for (auto &maps : *t->types) {
        auto it = maps->records.find(name);
        if (it == maps->records.end()) continue;
        _parameter_mapinfo &r = *it->second;
        // References to the fields, not copies, so an inverted mapping stays inverted. With min
        // 100, max 0 and a new range of 0..50, low is r.max and high is r.min; the result is min
        // 50, max 0.
        double &low = r.min <= r.max ? r.min : r.max;
        double &high = r.min <= r.max ? r.max : r.min;
        if (mmin > low || high > mmax) {
            low = mmin;
            high = mmax;
            changed = true;
        }
    }
    wrunlock(t);
    if (changed) set_update(t);
}

// Moves the records of a destination to its new name, one source type at a time. The name is a key
// in the records, the order and the index, so the record is removed and inserted again rather than
// edited in place. An unknown old name changes nothing, which makes a repeated call harmless.
void follow_rename(Table *t, symbol *oldname, symbol *newname)
{
    if (!oldname || oldname == S("") || !newname || oldname == newname) return;
    for (long i = 0;; ++i) {
        symbol *type = parameter_map_global_getsrctype(i);
        if (!type || type == S("")) break;
        wrlock(t);
        _parameter_mapinfo *stored = lookup_dst(t, type, oldname);
        if (stored) {
            // A copy, because remove destroys the stored record and still reads its argument
            // afterwards. From here on the stored pointer serves only as a yes or no.
            _parameter_mapinfo copy = *stored;
            remove(t, copy, false);
            copy.dstname = newname;
            insert(t, copy, false);
        }
        wrunlock(t);
        if (stored) set_update(t);
    }
}

// Takes the read lock itself, unlike still_mapped, which runs inside a lock already held.
bool mapped_anywhere(Table *t, symbol *longname)
{
    rdlock(t);
    bool found = false;
    for (auto &m : *t->types) found = found || m->records.count(longname);
    rdunlock(t);
    return found;
}

void table_notify(Table *t, symbol *, symbol *msg, void *sender, void *data)
{
    // The hub tells the table of every value change: the names are made once.
    static symbol *const event_s = S("event"), *const free_s = S("free"), *const param_add = S("param_add"),
                         *const param_object_s = S("param_object"),
                         *const longname_s = S("parameter_longname"),
                         *const attr_modified = S("attr_modified"), *const getname = S("getname"),
                         *const bogus_s = S("parameter_bogus"), *const range_s = S("parameter_range"),
                         *const rename_s = S("rename");
    if (msg == event_s && sender == registry()) {
        event(t, static_cast<SourceEvent *>(data));
        return;
    }
    if (msg == free_s && sender && sender == t->hub) {
        // Only the pointer is dropped. The mappings stay, since the hub going away says nothing
        // about single parameters.
        t->hub = nullptr;
        return;
    }
    // A document's parameters register after its mappings were read.
    if (msg == param_add && data) {
        auto *param = static_cast<object *>(data);
        if (mapped_anywhere(t, object_attr_getsym(param, longname_s)))
            listen(t, param, object_attr_getsym(param, longname_s));
        return;
    }
    // From here on only three notices count, and only from parameter objects: a free, a changed
    // attribute, and a rename. The cheap comparison of symbols comes first, because value changes
    // arrive here too.
    if (msg != free_s && !(msg == attr_modified && data) && msg != rename_s) return;
    if (!sender || object_classname(static_cast<object *>(sender)) != param_object_s) return;
    auto *param = static_cast<object *>(sender);
    symbol *longname = object_attr_getsym(param, longname_s);
    if (msg == free_s) {
        unlisten(t, param);
        // When the whole patcher is being freed, its parameters go one by one. Returning here
        // keeps the records in the table instead of deleting them with each parameter.
        if (t->patcher && jpatcher_getfreed(reinterpret_cast<jpatcher *>(t->patcher))) return;
        const long bogus = object_attr_getlong(param, bogus_s);
        if (bogus == 3) {
            // With this state another object may already answer to the same long name. The table
            // then listens to that one and the mappings survive; if there is none, they are
            // deleted below.
            if (object *again = param_object(t, longname); again && again != param) {
                listen(t, again, longname);
                return;
            }
        }
        delete_for_destination(t, longname);
        return;
    }
    if (msg == attr_modified) {
        auto *attrname = static_cast<symbol *>(object_method(data, getname));
        if (attrname == bogus_s) {
            const long bogus = object_attr_getlong(param, bogus_s);
            // Values 0 and 3 leave the mappings in place. Any other value ends them, and the
            // listening with them.
            if (bogus == 0 || bogus == 3) return;
            unlisten(t, param);
            delete_for_destination(t, longname);
        } else if (attrname == range_s) {
            follow_range(t, param);
        } else if (attrname == longname_s) {
            // An attribute notice does not carry the old value, so the old name comes from what
            // listen remembered.
            symbol *old = nullptr;
            if (renamed(t, param, longname, &old)) follow_rename(t, old, longname);
        }
        return;
    }
    symbol *old = nullptr;
    // The old name comes with the message here, so the call is made only to bring the remembered
    // name up to date. If the attribute notice for the same rename comes later, renamed returns
    // false and nothing is moved twice.
    renamed(t, param, longname, &old);
    follow_rename(t, static_cast<symbol *>(data), longname);
}

// The records of the table as a list that owns nothing.
linklist *all_records(Table *t, symbol *srctype)
{
    linklist *list = linklist_new();
    linklist_flags(list, ELEMENT_PLAIN);
    rdlock(t);
    for (auto &maps : *t->types) {
        if (srctype != S("all") && maps->srctype != srctype) continue;
        for (symbol *dst : maps->order) linklist_append(list, maps->records[dst].get());
    }
    rdunlock(t);
    // An empty list is freed here and null returned, so callers test one thing and free only what
    // they got.
    if (linklist_getsize(list) == 0) {
        object_free(list);
        return nullptr;
    }
    return list;
}

void table_updatewindow(Table *t, object *window)
{
    if (!window) return;
    // Cleared before the table is looked at: once the last mapping is gone all_records gives null,
    // no rows are added, and the window must still end up empty.
    object_method(window, S("clear"));
    if (linklist *list = all_records(t, S("all"))) {
        rdlock(t);
        object_method(window, S("addsomerows"), list);
        rdunlock(t);
        object_free(list);
    }
}

struct Colour {
    double rgba[4];
};

// The arguments are the learning flag, the source type and the colour. The colour points at a
// local of enablemapping and is valid only during this call.
void send_mappingenabled(object *view, void *data)
{
    auto *args = static_cast<std::pair<long, std::pair<symbol *, Colour *>> *>(data);
    object_method(view, S("mappingenabled"), reinterpret_cast<void *>(args->first), args->second.first,
                  args->second.second->rgba);
}

void send_focus(object *view, void *box)
{
    object_method(view, S("setlearningfocusbox"), box);
}

}  // namespace

// A symbol is unique for its text, so the code compares symbols as pointers throughout.
symbol *S(const char *text)
{
    return gensym(text);
}

bool is_table(object *x)
{
    return x && g_table_class && object_class(x) == g_table_class;
}

uint64_t table_changes()
{
    return g_table_changes.load(std::memory_order_acquire);
}

// Finds the one table that a top-level patcher and all its nested patchers share, and makes it
// when asked. Null when x belongs to no patcher, when there is no table and create is false, or
// before table_init has run.
Table *table_of(object *x, bool create)
{
    object *patcher = patcher_of(x);
    if (!patcher) return nullptr;
    // Without this step each nested patcher would get a table of its own, and a mapping learned in
    // one would be unknown in the others.
    patcher = reinterpret_cast<object *>(jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(patcher)));
    if (!patcher) return nullptr;
    // Every value change of a parameter asks for its patcher's table.
    static symbol *const key = gensym("##parameter_maps##");
    object *t = nullptr;
    if (object_obex_lookup(patcher, key, &t) == RUV_ERR_NONE && is_table(t)) return reinterpret_cast<Table *>(t);
    if (!create || !g_table_class) return nullptr;
    t = static_cast<object *>(table_new(patcher));
    if (!t) return nullptr;
    object_obex_store(patcher, key, t);
    // Counted only after the table is stored, so whoever sees the new count can also find the
    // table.
    tables_changed();
    return reinterpret_cast<Table *>(t);
}

void rdlock(Table *t)
{
    systhread_rwlock_rdlock(t->lock);
}
void rdunlock(Table *t)
{
    systhread_rwlock_rdunlock(t->lock);
}
void wrlock(Table *t)
{
    systhread_rwlock_wrlock(t->lock);
}
void wrunlock(Table *t)
{
    systhread_rwlock_wrunlock(t->lock);
}

// Only sets the qelem; the notice and the repainting happen later in qfn. That is why insert can
// call it while its caller still holds the write lock.
void set_update(Table *t)
{
    if (t->update) qelem_set(t->update);
}

void each_view(Table *t, void (*fn)(object *, void *), void *data)
{
    if (!t->patcher) return;
    ViewWalk w{fn, data};
    long result = 0;
    jpatcher_traverse(reinterpret_cast<jpatcher *>(t->patcher), each_view_one, &w, &result);
}

// The caller holds the table's lock, and the write lock when create is true. The vector holds
// owning pointers, so the returned address stays good when later types are added and ends only
// when the types are cleared.
SourceMaps *source_maps(Table *t, symbol *srctype, bool create)
{
    for (auto &m : *t->types)
        if (m->srctype == srctype) return m.get();
    if (!create) return nullptr;
    auto m = std::make_unique<SourceMaps>();
    m->srctype = srctype;
    t->types->push_back(std::move(m));
    return t->types->back().get();
}

// The caller holds the lock, and the pointer is good only while it is held. Code that needs the
// record longer copies it, as parameter_map_getmapping does.
_parameter_mapinfo *lookup_dst(Table *t, symbol *srctype, symbol *dstname)
{
    SourceMaps *m = source_maps(t, srctype, false);
    if (!m) return nullptr;
    auto it = m->records.find(dstname);
    return it == m->records.end() ? nullptr : it->second.get();
}

// Called with the table's lock held. Null means the source has never had a mapping since the table
// was last emptied; after its last mapping is removed the list stays in the index and comes back
// empty, so callers must expect both. A null answer is cached like any other.
Destinations *getsrcdict(Table *t, symbol *srctype, symbol *srcname)
{
    return t->cache->lookup(srctype, srcname, [&]() -> Destinations * {
        SourceMaps *m = source_maps(t, srctype, false);
        if (!m) return nullptr;
        auto it = m->index.find(srcname);
        return it == m->index.end() ? nullptr : &it->second;
    });
}

namespace {

// Keeps midi_records equal to the number of "midi" records: insert adds one, remove takes one
// away, and emptying the table stores 0. Other source types are not counted.
void count_midi(Table *t, symbol *srctype, int64_t d)
{
    static symbol *const midi = gensym("midi");
    if (srctype == midi) std::atomic_ref<int64_t>(t->midi_records).fetch_add(d, std::memory_order_acq_rel);
}

}  // namespace

// Stores a copy of the record and enters its destination in the index and the order. Returns -1,
// with nothing changed, for an unregistered source type or a null name. With lock false the caller
// already holds the write lock, and the update and the attaching below run inside it too.
long insert(Table *t, const _parameter_mapinfo &record, bool lock)
{
    if (lock) wrlock(t);
    long result = -1;
    if (parameter_map_global_verify_srctype(record.srctype) && record.dstname && record.srcname) {
        SourceMaps *m = source_maps(t, record.srctype, true);
        // Within a source type a destination has one record. If A already drives Volume and B is
        // mapped to it, the A record goes first: A's list loses Volume, B's gains it, and the
        // count of records stays the same.
        if (m->records.count(record.dstname)) remove(t, record, false);
        auto owned = std::make_unique<_parameter_mapinfo>(record);
        Destinations &dsts = m->index[record.srcname];
        dsts.push_back(record.dstname);
        m->order.push_back(record.dstname);
        m->records[record.dstname] = std::move(owned);
        count_midi(t, record.srctype, 1);
        // The cache may hold null for this very source from a lookup made before its first
        // mapping. Left there, the new mapping would not be found; the new list takes its place.
        t->cache->set(record.srctype, record.srcname, &dsts);
        result = 0;
    }
    if (lock) wrunlock(t);
    if (result == 0) {
        set_update(t);
        // Needed after a replacement as well, because the remove above may have stopped listening
        // to this parameter.
        attach_param(t, record.dstname);
    }
    return result;
}

// Finds the record by source type and destination. The argument must not be the stored record
// itself, since it is read again after that one is destroyed. Unlike insert it asks for no update
// on success; callers do that with set_update. Returns -1 when there is nothing to remove.
long remove(Table *t, const _parameter_mapinfo &record, bool lock)
{
    if (lock) wrlock(t);
    long result = -1;
    SourceMaps *m = source_maps(t, record.srctype, false);
    auto it = m ? m->records.find(record.dstname) : decltype(m->records.end()){};
    if (m && it != m->records.end()) {
        // Both names are taken out first, because erasing the entry destroys the record that holds
        // them.
        symbol *srcname = it->second->srcname, *dstname = it->second->dstname;
        m->records.erase(it);
        count_midi(t, record.srctype, -1);
        m->order.erase(std::remove(m->order.begin(), m->order.end(), dstname), m->order.end());
        auto ix = m->index.find(srcname);
        auto at = ix != m->index.end() ? std::find(ix->second.begin(), ix->second.end(), dstname)
                                       : Destinations::iterator{};
        if (ix == m->index.end() || at == ix->second.end()) {
            cpost("parameter_map: error deleting REF %s -> %s (%s)\n", srcname->name, dstname->name,
                  record.srctype->name);
        } else {
            ix->second.erase(at);
            result = 0;
        }
    }
    // Goes by the source name only. An entry of another type with the same name is forgotten too,
    // which costs one more miss and nothing else.
    t->cache->clear(record.srcname);
    // A parameter mapped by another source type too is still listened to.
    const bool listened = still_mapped(t, record.dstname);
    if (lock) wrunlock(t);
    if (result == 0 && !listened) detach_param(t, record.dstname);
    return result;
}

void clear(Table *t)
{
    // The names are collected first, because clearing the types destroys the records and the
    // parameters must still be detached by name at the end.
    std::vector<symbol *> names;
    for (auto &m : *t->types)
        for (symbol *d : m->order) names.push_back(d);
    t->types->clear();
    std::atomic_ref<int64_t>(t->midi_records).store(0, std::memory_order_release);
    // The cached list lies inside the types just destroyed, so the entry has to go with them.
    t->cache->clear();
    for (symbol *d : names) detach_param(t, d);
}

// Turns learn mode on or off and tells each view. An unknown source type is refused only when
// turning on, and then the earlier state stays; when turning off, srctype is not looked at.
long enablemapping(Table *t, symbol *srctype, long on)
{
    if (on && !parameter_map_global_verify_srctype(srctype)) return -1;
    // The MIDI thread reads the learning state of every event.
    std::atomic_ref<symbol *>(t->learntype).store(on ? srctype : nullptr, std::memory_order_release);
    // Stored after the type, so a thread that reads 1 here with acquire order also sees the type
    // that belongs to it.
    std::atomic_ref<char>(t->learning).store(on ? 1 : 0, std::memory_order_release);
    if (t->learntype == S("midi")) midi_ports().openports();
    // Red is used when learning is off or the source type has no registered source; otherwise the
    // source's own colour is sent, with an alpha of 1.
    Colour colour{{1, 0, 0, 1}};
    if (_parameter_map_source *s = t->learntype ? parameter_map_global_getsource(t->learntype) : nullptr)
        colour = {{s->rgb[0], s->rgb[1], s->rgb[2], 1}};
    std::pair<long, std::pair<symbol *, Colour *>> args{t->learning, {t->learntype, &colour}};
    each_view(t, send_mappingenabled, &args);
    if (on) object_notify(t, S("updatefilter"), srctype);
    return 0;
}

// Both counts are 0 for an object that is not a table, null included.
void cache_counts(object *table, uint64_t *hits, uint64_t *misses)
{
    Table *t = is_table(table) ? reinterpret_cast<Table *>(table) : nullptr;
    *hits = t ? t->cache->hits() : 0;
    *misses = t ? t->cache->misses() : 0;
}

void table_init()
{
    if (g_table_class) return;
    ruvclass *c =
        class_new("_parameter_map", M(table_new), M(table_free), sizeof(Table), nullptr, atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(Table, obex));
    class_addmethod(c, M(table_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(table_updatewindow), "updatewindow", atomtype_cant, 0);
    class_register(S("nobox"), c);
    // Set last, when the class has all its methods and is registered, because table_of starts
    // making tables as soon as this is not null. It also makes a second call of table_init return
    // at once.
    g_table_class = c;
}

}  // namespace params::mappings

using namespace params::mappings;

// ---- records and their dictionary forms ----

void parameter_mapinfo_init(_parameter_mapinfo *x)
{
    if (!x) return;
    *x = _parameter_mapinfo{};
    x->srctype = x->srcname = x->dstname = gensym("");
    x->max = 1;
    x->exponent = 1;
    x->active = 1;
}

// With full set the record stands alone; without it the type and destination are left out, because
// in the saved table they are the keys the record is filed under. Minimum and maximum are written
// each time, the rest only when it differs from the default: an exponent of 2 gives a "scale"
// entry, an exponent of 1 gives none.
dictionary *parameter_mapinfo_todictionary(const _parameter_mapinfo *x, long full)
{
    if (!x) return nullptr;
    dictionary *d = dictionary_new();
    if (full) dictionary_appendsym(d, S("srctype"), x->srctype);
    dictionary_appendsym(d, S("srcname"), x->srcname);
    if (full) dictionary_appendsym(d, S("dstname"), x->dstname);
    dictionary_appendfloat(d, S("min"), x->min);
    dictionary_appendfloat(d, S("max"), x->max);
    if (std::fabs(x->exponent - 1) > kEpsilon) dictionary_appendfloat(d, S("scale"), x->exponent);
    if (x->steps) dictionary_appendfloat(d, S("steps"), static_cast<double>(x->steps));
    if (x->flags) dictionary_appendlong(d, S("flags"), x->flags);
    if (!x->active) dictionary_appendlong(d, S("active"), 0);
    if (x->relative) dictionary_appendlong(d, S("relative"), x->relative);
    if (x->trigger) dictionary_appendlong(d, S("trigger"), x->trigger);
    if (x->pickup) dictionary_appendlong(d, S("pickup"), x->pickup);
    return d;
}

long parameter_mapinfo_fromdictionary(object *owner, symbol *srctype, symbol *dstname, dictionary *d,
                                      _parameter_mapinfo *out)
{
    // A type or destination passed in wins over the dictionary; a null one is read from it. A
    // missing or empty source name, type or destination gives -1, and out is written only on
    // success. Whether the type is registered is not tested here.
    if (!d || !out) return -1;
    symbol *srcname = nullptr;
    if (dictionary_getsym(d, S("srcname"), &srcname) != RUV_ERR_NONE || !srcname || srcname == S(""))
        return -1;
    if (!srctype && (dictionary_getsym(d, S("srctype"), &srctype) != RUV_ERR_NONE || !srctype)) return -1;
    if (!dstname) dictionary_getsym(d, S("dstname"), &dstname);
    if (!dstname || dstname == S("") || srctype == S("")) return -1;
    _parameter_mapinfo r;
    parameter_mapinfo_init(&r);
    r.owner = owner;
    r.srctype = srctype;
    r.srcname = srcname;
    r.dstname = dstname;
    double f = 0;
    atom_long l = 0;
    if (dictionary_getfloat(d, S("min"), &f) == RUV_ERR_NONE) r.min = f;
    if (dictionary_getfloat(d, S("max"), &f) == RUV_ERR_NONE) r.max = f;
    if (dictionary_getfloat(d, S("scale"), &f) == RUV_ERR_NONE) r.exponent = f;
    if (dictionary_getlong(d, S("steps"), &l) == RUV_ERR_NONE) r.steps = l;
    if (dictionary_getlong(d, S("flags"), &l) == RUV_ERR_NONE) r.flags = static_cast<_parameter_map_flags>(l);
    if (dictionary_getlong(d, S("active"), &l) == RUV_ERR_NONE) r.active = l ? 1 : 0;
    if (dictionary_getlong(d, S("relative"), &l) == RUV_ERR_NONE) r.relative = static_cast<int32_t>(l);
    // "toggle" is read only when there is no "trigger". Writing uses "trigger" alone, so an entry
    // read under the other key is saved under this one.
    if (dictionary_getlong(d, S("trigger"), &l) == RUV_ERR_NONE ||
        dictionary_getlong(d, S("toggle"), &l) == RUV_ERR_NONE)
        r.trigger = static_cast<int32_t>(l);
    if (dictionary_getlong(d, S("pickup"), &l) == RUV_ERR_NONE) r.pickup = static_cast<int32_t>(l);
    *out = r;
    return 0;
}

// ---- the table ----

object *parameter_map_frompatcher(object *x, long create)
{
    return reinterpret_cast<object *>(table_of(x, create != 0));
}

object *parameter_map_initpatcher(object *patcher)
{
    return parameter_map_frompatcher(patcher, 1);
}

void parameter_map_appendtodictionary(object *patcher, dictionary *d)
{
    Table *t = table_of(patcher, false);
    // A nested patcher finds the same table as its top-level patcher. The comparison lets only the
    // top one write it, so the mappings appear once in a document.
    if (!t || !d || t->patcher != patcher || t->types->empty()) return;
    dictionary *all = dictionary_new();
    rdlock(t);
    for (auto &m : *t->types) {
        dictionary *type = dictionary_new();
        // Written in the order of insertion and read back with ordered keys, so the order survives
        // saving and loading.
        for (symbol *dst : m->order)
            dictionary_appenddictionary(
                type, dst,
                reinterpret_cast<object *>(parameter_mapinfo_todictionary(m->records[dst].get(), 0)));
        dictionary_appenddictionary(all, m->srctype, reinterpret_cast<object *>(type));
    }
    rdunlock(t);
    dictionary_appenddictionary(d, S("parameter_map"), reinterpret_cast<object *>(all));
}

// Replaces the whole table with the mappings in d. Without a "parameter_map" entry the table stays
// as it was; with an empty one it is emptied. Entries with an unregistered type or an unreadable
// record are skipped one by one, and with requirebox also those whose parameter has no box in the
// patcher.
void parameter_map_fromdictionary_direct(object *patcher, dictionary *d, long requirebox)
{
    Table *t = table_of(patcher, true);
    if (!t || !d || t->patcher != patcher) return;
    object *all = nullptr;
    if (dictionary_getdictionary(d, S("parameter_map"), &all) != RUV_ERR_NONE || !all) return;
    auto *maps = reinterpret_cast<dictionary *>(all);
    // Everything is read into this local list before the write lock is taken, so threads that look
    // up mappings wait only for the exchange itself.
    std::vector<_parameter_mapinfo> read;
    long ntypes = 0;
    symbol **types = nullptr;
    if (dictionary_getkeys_ordered(maps, &ntypes, &types) == RUV_ERR_NONE && types) {
        for (long i = 0; i < ntypes; ++i) {
            object *sub = nullptr;
            if (!parameter_map_global_verify_srctype(types[i]) ||
                dictionary_getdictionary(maps, types[i], &sub) != RUV_ERR_NONE || !sub)
                continue;
            auto *typed = reinterpret_cast<dictionary *>(sub);
            long nd = 0;
            symbol **dsts = nullptr;
            if (dictionary_getkeys_ordered(typed, &nd, &dsts) != RUV_ERR_NONE || !dsts) continue;
            for (long j = 0; j < nd; ++j) {
                object *entry = nullptr;
                if (dictionary_getdictionary(typed, dsts[j], &entry) != RUV_ERR_NONE || !entry) continue;
                if (requirebox && !parameter_api_box_fromparamname(patcher, dsts[j])) continue;
                _parameter_mapinfo r;
                if (parameter_mapinfo_fromdictionary(patcher, types[i], dsts[j],
                                                     reinterpret_cast<dictionary *>(entry), &r) == 0)
                    read.push_back(r);
            }
            dictionary_freekeys(typed, nd, dsts);
        }
        dictionary_freekeys(maps, ntypes, types);
    }
    wrlock(t);
    std::vector<symbol *> old;
    for (auto &m : *t->types)
        for (symbol *dst : m->order) old.push_back(dst);
    t->types->clear();
    std::atomic_ref<int64_t>(t->midi_records).store(0, std::memory_order_release);
    t->cache->clear();
    // An empty type entry is kept, so that saving writes it again.
    for (long i = 0;; ++i) {
        symbol *type = parameter_map_global_getsrctype(i);
        if (!type || type == S("")) break;
        if (dictionary_entryisdictionary(maps, type)) source_maps(t, type, true);
    }
    // The write lock is already held, hence false: with true, insert would try to take it a second
    // time.
    for (const _parameter_mapinfo &r : read) insert(t, r, false);
    wrunlock(t);
    // Detaching the old names also cuts off those that were mapped before and are mapped again, so
    // the new ones are attached afterwards. With A before and A, B now, A is detached here and
    // attached again below.
    for (symbol *dst : old) detach_param(t, dst);
    for (const _parameter_mapinfo &r : read) attach_param(t, r.dstname);
    set_update(t);
}

// The dictionary must be in the full form, with type, source and destination. An existing mapping
// of the same type onto that destination is replaced. No table is created: a patcher without one
// gives -1.
long parameter_map_docreate_direct(object *patcher, dictionary *full)
{
    Table *t = table_of(patcher, false);
    _parameter_mapinfo r;
    if (!t || parameter_mapinfo_fromdictionary(t->patcher, nullptr, nullptr, full, &r) != 0) return -1;
    if (!parameter_map_global_verify_srctype(r.srctype)) return -1;
    return insert(t, r, true);
}

// The type and destination decide what is deleted. A source name must be present all the same,
// because the dictionary is refused without one.
long parameter_map_dodelete_direct(object *patcher, dictionary *full)
{
    Table *t = table_of(patcher, false);
    _parameter_mapinfo r;
    if (!t || parameter_mapinfo_fromdictionary(t->patcher, nullptr, nullptr, full, &r) != 0) return -1;
    const long result = remove(t, r, true);
    if (result == 0) set_update(t);
    return result;
}

// Changes the settings of a mapping; from names it by type and destination, and to holds its new
// values. Keys missing from to go back to their defaults and do not keep the stored values.
long parameter_map_doupdate_direct(object *patcher, dictionary *from, dictionary *to)
{
    Table *t = table_of(patcher, false);
    symbol *srctype = nullptr, *dstname = nullptr;
    if (!t || !from || !to || dictionary_getsym(from, S("srctype"), &srctype) != RUV_ERR_NONE ||
        dictionary_getsym(from, S("dstname"), &dstname) != RUV_ERR_NONE)
        return -1;
    _parameter_mapinfo next;
    if (parameter_mapinfo_fromdictionary(t->patcher, srctype, dstname, to, &next) != 0) return -1;
    parameter_info info{};
    const bool ranged = parameter_api_getinfo(t->patcher, dstname, &info) == 0;
    wrlock(t);
    _parameter_mapinfo *stored = lookup_dst(t, srctype, dstname);
    // Another source is refused, because the destination would have to move to another list in the
    // index. With the source unchanged the record can be overwritten in place, and index, order
    // and cache stay right.
    if (!stored || next.srcname != stored->srcname) {
        wrunlock(t);
        return -1;
    }
    const bool moved =
        std::fabs(next.min - stored->min) > kEpsilon || std::fabs(next.max - stored->max) > kEpsilon;
    next.pickupmemory = 0;
    if (moved && ranged) {
        // Only a changed minimum or maximum is fitted to the parameter's range: for 0..127, -10
        // becomes 0 and 200 becomes 127. A value that is not a number fails the comparison and
        // becomes the minimum. An edit of other settings leaves limits outside the range alone.
        auto clamp = [&](double v) { return v > info.min ? std::min(v, info.max) : info.min; };
        next.min = clamp(next.min);
        next.max = clamp(next.max);
    }
    *stored = next;
    wrunlock(t);
    set_update(t);
    return 0;
}

long parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *dstname)
{
    Table *t = table_of(patcher, false);
    if (!t) return -1;
    // The record is copied under the read lock, as remove_edit runs after the lock is released and
    // the stored pointer is no longer good by then.
    _parameter_mapinfo copy;
    {
        rdlock(t);
        _parameter_mapinfo *stored = lookup_dst(t, srctype, dstname);
        if (stored) copy = *stored;
        rdunlock(t);
        if (!stored) return -1;
    }
    return remove_edit(t, copy, true);
}

long parameter_map_ismapped(object *patcher, symbol *srctype, symbol *dstname)
{
    Table *t = table_of(patcher, false);
    if (!t) return 0;
    rdlock(t);
    const bool found = lookup_dst(t, srctype, dstname) != nullptr;
    rdunlock(t);
    return found;
}

long parameter_map_getmapping(object *patcher, symbol *srctype, symbol *dstname, _parameter_mapinfo *out)
{
    Table *t = table_of(patcher, false);
    if (!t || !out) return -1;
    rdlock(t);
    _parameter_mapinfo *stored = lookup_dst(t, srctype, dstname);
    if (stored) *out = *stored;
    rdunlock(t);
    return stored ? 0 : -1;
}

// The outputs are optional and are filled even when learning is off: the type is then the empty
// symbol and the colour red.
long parameter_map_ismapping(object *patcher, symbol **srctype, double *rgb)
{
    Table *t = table_of(patcher, false);
    const bool on = t && t->learning;
    if (srctype) *srctype = on && t->learntype ? t->learntype : S("");
    if (rgb) {
        rgb[0] = 1, rgb[1] = 0, rgb[2] = 0;
        if (_parameter_map_source *s = on ? parameter_map_global_getsource(t->learntype) : nullptr)
            std::copy(s->rgb, s->rgb + 3, rgb);
    }
    return on;
}

long parameter_map_mappingenabled(object *patcher, symbol *srctype, long on)
{
    // Creates the table if needed, so that learning can start in a patcher that has no mappings
    // yet.
    Table *t = table_of(patcher, true);
    return t ? enablemapping(t, srctype, on) : -1;
}

object *parameter_map_showmappings(object *patcher)
{
    Table *t = table_of(patcher, true);
    if (!t) return nullptr;
    object *window = nullptr;
    // A table has one window. Later calls return the stored one without filling it again, since
    // set_update keeps it current.
    if (object_obex_lookup(t, S("##mappingswindow##"), &window) == RUV_ERR_NONE && window) return window;
    if (!class_findbyname(S("nobox"), S("parameter_map_window"))) return nullptr;
    window = static_cast<object *>(object_new(S("nobox"), S("parameter_map_window"), t->patcher));
    if (!window) return nullptr;
    object_attach_byptr_register(t, window, S("nobox"));
    // This direction lets the window receive the "updatewindow" notice from qfn; the line before
    // it lets the table hear from the window.
    object_attach_byptr_register(window, t, S("nobox"));
    table_updatewindow(t, window);
    object_obex_store(t, S("##mappingswindow##"), window);
    return window;
}

void parameter_map_setlearning_forparameter(object *patcher, symbol *longname)
{
    Table *t = table_of(patcher, false);
    if (!t || !t->learning) return;
    // A null name gives a null box, which is passed on to the views in the same way. Outside learn
    // mode nothing is sent.
    object *box = longname ? parameter_api_box_fromparamname(t->patcher, longname) : nullptr;
    each_view(t, send_focus, box);
}

long parameter_map_mapcount_forsource(object *patcher, symbol *srctype)
{
    Table *t = table_of(patcher, false);
    if (!t) return 0;
    rdlock(t);
    SourceMaps *m = source_maps(t, srctype, false);
    const long n = m ? static_cast<long>(m->records.size()) : 0;
    rdunlock(t);
    return n;
}

// Takes only the type and destination from the record passed in; the flag is changed in the stored
// one, and the caller's copy stays as it was. Returns -1 when the patcher does not accept the
// parameter name or the mapping does not exist.
long parameter_map_active(object *patcher, _parameter_mapinfo *record, long on)
{
    Table *t = table_of(patcher, false);
    if (!t || !record || !parameter_api_verify_paramname(t->patcher, record->dstname)) return -1;
    wrlock(t);
    _parameter_mapinfo *stored = lookup_dst(t, record->srctype, record->dstname);
    if (stored) stored->active = on ? 1 : 0;
    wrunlock(t);
    if (!stored) return -1;
    set_update(t);
    return 0;
}
