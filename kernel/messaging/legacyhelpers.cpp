// The class finder's catalogue (categories and their class names in case-insensitive
// order), the kind tests of patcher objects, and the event serial numbers.
#include "ruv/legacyhelpers.h"

#include <strings.h>

#include <atomic>
#include <cstdint>

#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

// The record is raw sysmem memory with no constructor, so finder_symaddclass must fill both fields
// before the record goes into the sorted list.
struct Category {
    linklist *classes;
    symbol *name;
};

linklist *g_categories = nullptr;

// Answers nonzero only when a sorts strictly ahead of b. Names that differ only in case are ahead
// of neither, so the comparison puts them in no fixed order.
long before(void *a, void *b)
{
    return strcasecmp(static_cast<symbol *>(a)->name, static_cast<symbol *>(b)->name) < 0;
}

long category_before(void *a, void *b)
{
    return before(static_cast<Category *>(a)->name, static_cast<Category *>(b)->name);
}

// The lists hold plain records and symbols, read without locking.
linklist *plain_list()
{
    linklist *x = linklist_new();
    linklist_flags(x, ELEMENT_PLAIN);
    linklist_readonly(x, 1);
    return x;
}

// Matches by symbol pointer, not by text, so the case-blind order of the list plays no part and
// the walk is linear.
Category *find(symbol *name)
{
    if (!g_categories) return nullptr;
    for (long i = 0, n = linklist_getsize(g_categories); i < n; ++i) {
        auto *c = static_cast<Category *>(linklist_getindex(g_categories, i));
        if (c->name == name) return c;
    }
    return nullptr;
}

// Copies the list's symbols (or the categories' names) into a block for the caller.
symbol **copy_out(linklist *x, bool categories, long *count)
{
    *count = linklist_getsize(x);
    if (*count <= 0) {
        *count = 0;
        return nullptr;
    }
    // The block becomes the caller's, but the symbols it points to do not. Three entries take 24
    // bytes where pointers have eight. An empty list or a failed allocation gives null with a
    // count of 0.
    auto **out = static_cast<symbol **>(sysmem_newptr(*count * static_cast<long>(sizeof(symbol *))));
    if (!out) {
        *count = 0;
        return nullptr;
    }
    for (long i = 0; i < *count; ++i) {
        void *e = linklist_getindex(x, i);
        out[i] = categories ? static_cast<Category *>(e)->name : static_cast<symbol *>(e);
    }
    return out;
}

std::atomic<int64_t> g_main_events{0};
std::atomic<int64_t> g_other_events{0};

// The main thread has a counter of its own and all other threads share the second, so an increment
// made on one side does not show in evnum_get on the other.
std::atomic<int64_t> &events()
{
    return systhread_ismainthread() ? g_main_events : g_other_events;
}

// Comparing pointers is enough because gensym gives one symbol for equal text. Null and dead
// objects answer false.
bool named(void *x, const char *classname)
{
    return x && !object_isnogood(x) && object_classname(x) == gensym(classname);
}

}  // namespace

long finder_symaddclass(void *, symbol *category, symbol *classname)
{
    if (!category || !classname) return 0;
    if (!g_categories) g_categories = plain_list();
    Category *c = find(category);
    if (!c) {
        c = static_cast<Category *>(sysmem_newptr(static_cast<long>(sizeof(Category))));
        if (!c) return 0;
        c->classes = plain_list();
        c->name = category;
        // The insertion calls category_before, which reads the name, so the name has to be set by
        // now.
        linklist_insert_sorted(g_categories, c, category_before);
    }
    linklist_insert_sorted(c->classes, classname, before);
    return 0;
}

void finder_getcategories(long *count, symbol ***categories)
{
    if (!count || !categories) return;
    *count = 0;
    *categories = g_categories ? copy_out(g_categories, true, count) : nullptr;
}

long finder_getclasses(symbol *category, long *count, symbol ***classes)
{
    if (!count || !classes) return 0;
    *count = 0;
    // An unknown category, or a catalogue not yet begun, gives a null list and a count of 0.
    Category *c = find(category);
    *classes = c ? copy_out(c->classes, false, count) : nullptr;
    return *count;
}

void finder_test(void)
{
    if (!g_categories) return;
    for (long i = 0, n = linklist_getsize(g_categories); i < n; ++i) {
        auto *c = static_cast<Category *>(linklist_getindex(g_categories, i));
        post("cat: %s", c->name->name);
        for (long j = 0, m = linklist_getsize(c->classes); j < m; ++j)
            post(" %s", static_cast<symbol *>(linklist_getindex(c->classes, j))->name);
    }
}

void finder_addclass(void) {}

long ispatcher(void *x)
{
    return named(x, "jpatcher");
}

long isnewex(void *x)
{
    return named(x, "newobj");
}

long isbpatcher(void *x)
{
    return named(x, "bpatcher");
}

void evnum_incr(void)
{
    // Relaxed order suffices for the number itself; it does not publish any other data to a
    // reader.
    events().fetch_add(1, std::memory_order_relaxed);
    gensym("")->thing = nullptr;
}

long evnum_get(void)
{
    return static_cast<long>(events().load(std::memory_order_relaxed));
}
