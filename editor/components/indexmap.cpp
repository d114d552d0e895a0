// The index map: rows in a vector, positions in a hash map from row pointer to
// position, both kept in step under the map's mutex.
#include "editor/components/indexmap.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/editor_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// Keeps an ordered list of opaque pointers that can be looked up both by position and by pointer.
// The vector holds the order and the hash map holds each pointer's place in it; the rule
// throughout is that positions[rows[i]] == i for every i whenever the lock is free. Appending
// extends both, while deleting and sorting change the vector first and then renumber the part that
// moved. The map owns its two containers and its mutex but not the rows, which are neither read
// nor freed here.
struct _indexmap {
    object ob;
    // This and the two containers are pointers made with new in indexmap_new, after object_alloc
    // has returned the memory, and deleted in indexmap_free.
    std::mutex *lock;
    std::vector<void *> *rows;
    std::unordered_map<void *, long> *positions;
};

namespace {

ruvclass *g_class = nullptr;

template <typename F>
method M(F fn)
{
    // Only the pointer's type changes; the function must be called with its real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void indexmap_free(indexmap *x)
{
    delete x->positions;
    delete x->rows;
    delete x->lock;
}

}  // namespace

void indexmap_makeclass(void)
{
    DeferredMaker making(indexmap_makeclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("indexmap", nullptr, M(indexmap_free), sizeof(indexmap), nullptr, 0);
    class_register(gensym("nobox"), c);
    // Set after registration, so a non-null g_class means the class is ready for object_alloc.
    g_class = c;
}

namespace {

void ensure_class()
{
    if (!g_class) indexmap_makeclass();
}

// Positions from `from` on follow the vector again.
void renumber(indexmap *x, size_t from)
{
    auto &rows = *x->rows;
    // The caller holds the lock and has already erased removed rows from positions; this only
    // rewrites the rows still present.
    for (size_t i = from; i < rows.size(); ++i) (*x->positions)[rows[i]] = static_cast<long>(i);
}

// One merge pass of neighbouring runs of `width` rows from `in` into `out`.
void merge_runs(const std::vector<void *> &in, std::vector<void *> &out, size_t width, indexmap_cmpfn cmp)
{
    // out must already be as long as in. With five rows and width 2, rows 0-1 merge with 2-3, and
    // row 4, having no partner run, is copied as it is.
    const size_t n = in.size();
    size_t k = 0;
    for (size_t start = 0; start < n; start += 2 * width) {
        // The left run is in[p..pend) and the right in[q..qend), both cut at n. A non-zero cmp
        // takes the left row.
        size_t p = start, pend = std::min(start + width, n);
        size_t q = pend, qend = std::min(start + 2 * width, n);
        while (p < pend && q < qend) out[k++] = cmp(in[p], in[q]) ? in[p++] : in[q++];
        while (p < pend) out[k++] = in[p++];
        while (q < qend) out[k++] = in[q++];
    }
}

}  // namespace

indexmap *indexmap_new(void)
{
    ensure_class();
    auto *x = static_cast<indexmap *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->lock = new std::mutex;
    x->rows = new std::vector<void *>;
    x->rows->reserve(100);
    // The number is a starting bucket count, not a limit.
    x->positions = new std::unordered_map<void *, long>(1021);
    return x;
}

void indexmap_clear(indexmap *x)
{
    if (!x) return;
    std::lock_guard<std::mutex> guard(*x->lock);
    // Swapping with an empty vector gives back the old storage, which clear() would keep.
    std::vector<void *>().swap(*x->rows);
    x->rows->reserve(100);
    x->positions->clear();
}

void indexmap_append(indexmap *x, void *data)
{
    if (!x) return;
    std::lock_guard<std::mutex> guard(*x->lock);
    if (x->positions->count(data)) return;  // each row once: a second append would break the numbering
    // Uses the size before push_back, which is the index the new row is about to get.
    x->positions->emplace(data, static_cast<long>(x->rows->size()));
    x->rows->push_back(data);
}

long indexmap_delete(indexmap *x, void *data)
{
    if (!x) return -1;
    std::lock_guard<std::mutex> guard(*x->lock);
    auto found = x->positions->find(data);
    if (found == x->positions->end()) return -1;
    // Copied out first, as erasing the entry invalidates found.
    const size_t at = static_cast<size_t>(found->second);
    x->positions->erase(found);
    x->rows->erase(x->rows->begin() + static_cast<long>(at));
    // Deleting B from A B C D leaves C and D to move from 2 and 3 to 1 and 2; A is not touched.
    renumber(x, at);
    return 0;
}

// Deleting D and B from A B C D E gives first = 1; C and E slide to 1 and 2, the vector is cut to
// 3 and renumbered from 1. Order is kept, and pointers the map doesn't hold are ignored.
long indexmap_delete_multi(indexmap *x, long count, void **data)
{
    if (!x || count <= 0 || !data) return 0;
    std::lock_guard<std::mutex> guard(*x->lock);
    std::unordered_set<void *> marked;
    size_t first = x->rows->size();
    for (long i = 0; i < count; ++i) {
        auto found = x->positions->find(data[i]);
        if (found == x->positions->end()) continue;
        marked.insert(data[i]);
        first = std::min(first, static_cast<size_t>(found->second));
        // Erasing at once also makes a pointer listed twice miss on its second lookup.
        x->positions->erase(found);
    }
    if (marked.empty()) return 0;
    auto &rows = *x->rows;
    size_t kept = first;
    for (size_t i = first; i < rows.size(); ++i)
        if (!marked.count(rows[i])) rows[kept++] = rows[i];
    rows.resize(kept);
    renumber(x, first);
    return 0;
}

void *indexmap_datafromindex(indexmap *x, long index)
{
    if (!x) return nullptr;
    std::lock_guard<std::mutex> guard(*x->lock);
    if (index < 0 || index >= static_cast<long>(x->rows->size())) return nullptr;
    return (*x->rows)[static_cast<size_t>(index)];
}

// *index is written only on success, and index may be null for a plain membership test.
long indexmap_indexfromdata(indexmap *x, void *data, long *index)
{
    if (!x) return -1;
    std::lock_guard<std::mutex> guard(*x->lock);
    auto found = x->positions->find(data);
    if (found == x->positions->end()) return -1;
    if (index) *index = found->second;
    return 0;
}

// The lock is released on return, so with other threads at work the size, like a position, may be
// out of date by the time it is used.
long indexmap_getsize(indexmap *x)
{
    if (!x) return 0;
    std::lock_guard<std::mutex> guard(*x->lock);
    return static_cast<long>(x->rows->size());
}

void indexmap_sort(indexmap *x, indexmap_cmpfn cmp)
{
    if (!x || !cmp) return;
    // Held while cmp runs; std::mutex is not recursive, so cmp must not call back into the same
    // map.
    std::lock_guard<std::mutex> guard(*x->lock);
    auto &rows = *x->rows;
    std::vector<void *> scratch(rows.size());
    for (size_t width = 1; width < rows.size(); width *= 2) {
        merge_runs(rows, scratch, width, cmp);
        // Each pass writes to scratch and the swap makes it current, so rows holds the result
        // however many passes run. Five rows take three, at widths 1, 2 and 4.
        rows.swap(scratch);
    }
    renumber(x, 0);
}
