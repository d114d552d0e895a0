// Console rows: making one from a posted text, growing a line, and the registry of
// poster records through which rows refer to their objects without owning them.
#include "editor/console/postrow.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

// Freeing an object asks whether it has rows. Most objects never post, so a table
// of counters keyed by address answers "no" with one load before any lock. One page:
// few objects post, and every page of a larger table would be read (and faulted in)
// by the objects freed while the program starts.
constexpr size_t kFilterSlots = size_t{1} << 10;
// The counters count records, not rows. 1024 slots of four bytes fill exactly 4096 bytes. Two
// objects may share a slot, so a nonzero value means only "perhaps", while zero means that no
// record is counted there.
alignas(4096) std::atomic<uint32_t> g_filter[kFilterSlots];

size_t filter_slot(const object *obj)
{
    // The lowest four bits are dropped and higher bits folded in. Address 0x12340 becomes 0x1234
    // and lands in slot 0x234; 0x16340 lands there too, which costs the first of them to be freed
    // a needless lock and nothing more.
    auto a = reinterpret_cast<uintptr_t>(obj) >> 4;
    return (a ^ (a >> 16) ^ (a >> 32)) & (kFilterSlots - 1);
}

// The mutex guards both containers. The map holds one reference on each record. The freed list
// holds addresses of objects already purged, good for comparing but not for following.
struct Registry {
    std::mutex mutex;
    std::unordered_map<object *, Poster *> posters;
    std::vector<object *> freed;
};

Registry &registry()
{
    static Registry *r = new Registry;  // never destroyed: threads may post during exit
    return *r;
}

// True when the class declares the selector as atomtype_cant, that is, with a raw C signature.
// Only then may a caller pass a bare pointer as the argument.
bool answers_untyped(object *obj, symbol *selector)
{
    ruvclass *c = object_class(obj);
    messlist *m = c ? class_mess(c, selector) : nullptr;
    return m && m->fn && m->types[0] == atomtype_cant;
}

}  // namespace

// A new record starts with one reference for the registry and the final retain adds the caller's,
// so the first call returns it with two. That retain happens under the lock, so a purge cannot
// drop the registry's reference in between.
Poster *poster_acquire(object *obj)
{
    if (!obj) return nullptr;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, added] = r.posters.try_emplace(obj, nullptr);
    if (added) {
        auto *p = new (std::nothrow) Poster;
        if (!p) {
            // Without this the map would keep a null record, and later calls would find it and not
            // try again.
            r.posters.erase(it);
            return nullptr;
        }
        p->obj.store(obj, std::memory_order_relaxed);
        p->refs.store(1, std::memory_order_relaxed);
        it->second = p;
        g_filter[filter_slot(obj)].fetch_add(1, std::memory_order_relaxed);
    }
    return poster_retain(it->second);
}

Poster *poster_retain(Poster *p)
{
    if (p) p->refs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void poster_release(Poster *p)
{
    // The thread that drops the last reference must see the others' writes before it deletes,
    // hence acquire and release; adding a reference needs no such order.
    if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
}

object *poster_object(const Poster *p)
{
    if (!p) return nullptr;
    object *obj = p->obj.load(std::memory_order_acquire);
    return (obj && !object_isnogood(obj)) ? obj : nullptr;
}

void poster_takefreed(void (*fn)(void *arg, object *obj), void *arg)
{
    std::vector<object *> freed;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        // Swapping keeps the lock short and lets fn call back into the registry, whose mutex is
        // not recursive. Objects freed meanwhile wait for the next call.
        freed.swap(r.freed);
    }
    for (object *obj : freed) fn(arg, obj);
}

void object_consolepurge(object *obj)
{
    if (!obj || g_filter[filter_slot(obj)].load(std::memory_order_relaxed) == 0) return;
    Poster *p = nullptr;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.posters.find(obj);
        // The slot was nonzero because of another object's record.
        if (it == r.posters.end()) return;
        p = it->second;
        r.posters.erase(it);
        g_filter[filter_slot(obj)].fetch_sub(1, std::memory_order_relaxed);
        // Rows may still hold the record, so it is emptied rather than deleted. With the map entry
        // gone too, a later object at this address gets a record of its own.
        p->obj.store(nullptr, std::memory_order_release);
        r.freed.push_back(obj);
    }
    poster_release(p);
}

symbol *console_sourcename(object *obj)
{
    static symbol *s_empty = gensym("");
    if (!obj || object_isnogood(obj)) return s_empty;
    static symbol *s_postname = gensym("postname");
    if (answers_untyped(obj, s_postname)) {
        symbol *name = nullptr;
        // The method answers by writing through the pointer; a null or empty answer falls through
        // to the class name.
        object_method(obj, s_postname, &name);
        if (name && name->name && name->name[0]) return name;
    }
    symbol *cls = object_classname(obj);
    return (cls && cls->name) ? cls : s_empty;
}

symbol *postrow_refname(object *obj)
{
    static symbol *s_jpatcher = gensym("jpatcher");
    static symbol *s_patcher = gensym("patcher");
    symbol *name = console_sourcename(obj);
    return name == s_jpatcher ? s_patcher : name;
}

Postrow *postrow_new(object *obj, long kind, long flags, const char *text, object *second, int64_t badge)
{
    if (!text) text = "";
    // For "ab\r\n" the length goes from 4 to 2, and the block takes the row's size plus 3 bytes.
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n')) --len;
    // One block for the row and its text: posting allocates once.
    auto *row = static_cast<Postrow *>(std::malloc(sizeof(Postrow) + len + 1));
    if (!row) return nullptr;
    *row = Postrow{};
    // The text starts right behind the struct. heaptext stays 0, so postrow_free does not free the
    // text by itself.
    row->text = reinterpret_cast<char *>(row + 1);
    std::memcpy(row->text, text, len);
    row->text[len] = 0;
    const bool valid = obj && !object_isnogood(obj);
    row->refname = postrow_refname(valid ? obj : nullptr);
    row->poster = valid ? poster_acquire(obj) : nullptr;
    row->classname = valid ? object_classname(obj) : nullptr;
    row->second = second;
    row->kind = static_cast<int8_t>(kind);
    row->flags = static_cast<uint8_t>(flags);
    row->badge = badge;
    clock_getftime(&row->time);
    return row;
}

void postrow_free(Postrow *row)
{
    if (!row) return;
    poster_release(row->poster);
    if (row->heaptext) std::free(row->text);
    std::free(row);
}

bool postrow_appendtext(Postrow *row, const char *text)
{
    if (!text) text = "";
    const size_t old = std::strlen(row->text), add = std::strlen(text);
    const size_t blank = old ? 1 : 0;
    auto *grown = static_cast<char *>(std::malloc(old + blank + add + 1));
    if (!grown) return false;
    // "foo" and "bar" need 3 + 1 + 3 + 1 = 8 bytes. The old text is released after both copies, so
    // the added text may even point into it.
    std::memcpy(grown, row->text, old);
    if (blank) grown[old] = ' ';
    std::memcpy(grown + old + blank, text, add + 1);
    if (row->heaptext) std::free(row->text);
    row->text = grown;
    row->heaptext = 1;
    return true;
}

// ---- accessors ------------------------------------------------------------------------

object *postrow_getobject(Postrow *row)
{
    return row ? poster_object(row->poster) : nullptr;
}

// Settled at post time, so it outlives the object, while postrow_getobject turns null.
symbol *postrow_getrefname(Postrow *row)
{
    return row ? row->refname : nullptr;
}

// The pointer belongs to the row and may dangle after postrow_appendtext or postrow_free.
const char *postrow_gettext(Postrow *row)
{
    return row ? row->text : nullptr;
}

long postrow_getkind(Postrow *row)
{
    return row ? row->kind : 0;
}

long postrow_getflags(Postrow *row)
{
    return row ? row->flags : 0;
}

int64_t postrow_getbadge(Postrow *row)
{
    return row ? row->badge : 0;
}

double postrow_gettime(Postrow *row)
{
    return row ? row->time : 0;
}

symbol *postrow_getclassname(Postrow *row)
{
    return row ? row->classname : nullptr;
}
