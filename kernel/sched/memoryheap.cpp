// Small-block heaps: aligned blocks carved from large chunks and recycled through
// one free list per size class; getbytes16 and freebytes16 are served from here.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

char g_ruv_memislow = 0;

struct _memoryheap {
    char *current;   // next free byte of the current block
    char *raw;       // the first block as allocated
    char *end;       // end of the current block
    char *lowwater;  // end - 1,024 bytes
    char *spare;     // a block made ready in advance, or null
    void **buckets;  // free-list head per size class
    long blocksize;
    long alignment;
    long bucketcount;
    long largemask;     // a rounded size with any of these bits is served by sysmem_newptr
    int64_t allocated;  // bytes handed out
    int64_t freed;      // bytes given back
    long shift;         // size class = rounded size >> shift
    void *chain;        // every block ever allocated, so none is lost to the leak checker
};

namespace {

constexpr long kLowWater = 1024;
constexpr size_t kChainWord = 16;  // room in front of each block for the chain link

systhread_mutex g_heapmutex = nullptr;  // shared by all heaps, made on first use
memoryheap *g_heap8 = nullptr;
memoryheap *g_heap16 = nullptr;
std::once_flag g_heaps_once;

void heap_lock()
{
    systhread_mutex_newlock(&g_heapmutex, 0);
}
void heap_unlock()
{
    systhread_mutex_unlock(g_heapmutex);
}

long round_up(long n, long alignment)
{
    return (n + alignment - 1) & ~(alignment - 1);
}

// Sizes no bucket serves; a heap made with an unusual shift is kept in bounds too.
bool is_large(const memoryheap *heap, long size)
{
    return (size & heap->largemask) || size > heap->blocksize || (size >> heap->shift) >= heap->bucketcount;
}

void counter_add(int64_t *counter, int64_t n)
{
    __atomic_fetch_add(counter, n, __ATOMIC_RELAXED);
}

// A fresh aligned block of blocksize bytes, linked into the heap's chain.
char *new_block(memoryheap *heap)
{
    char *raw = static_cast<char *>(malloc((size_t)heap->blocksize + (size_t)heap->alignment + kChainWord));
    if (!raw) return nullptr;
    *reinterpret_cast<void **>(raw) = heap->chain;
    heap->chain = raw;
    auto start = reinterpret_cast<uintptr_t>(raw + kChainWord);
    start = (start + (uintptr_t)heap->alignment - 1) & ~((uintptr_t)heap->alignment - 1);
    return reinterpret_cast<char *>(start);
}

void make_heaps()
{
    g_heap8 = memoryheap_new(256 * 1024, 8, 2048, 3);
    g_heap16 = memoryheap_new(32 * 1024, 16, 512, 4);
}

memoryheap *heap16()
{
    std::call_once(g_heaps_once, make_heaps);
    return g_heap16;
}

}  // namespace

memoryheap *memoryheap_new(long blocksize, long alignment, long buckets, long shift)
{
    // The free-list link lives in the block's first word, and sizes round by masks.
    if (blocksize <= kLowWater || buckets <= 0 || alignment < (long)sizeof(void *) ||
        (alignment & (alignment - 1)) || shift < 0)
        return nullptr;
    auto *heap = static_cast<memoryheap *>(calloc(1, sizeof(memoryheap)));
    if (!heap) return nullptr;
    heap->blocksize = blocksize;
    heap->alignment = alignment;
    heap->bucketcount = buckets;
    heap->largemask = 1 - alignment * buckets;
    heap->shift = shift;
    heap->buckets = static_cast<void **>(calloc((size_t)buckets, sizeof(void *)));
    char *block = heap->buckets ? new_block(heap) : nullptr;
    if (!block) {
        free(heap->buckets);
        free(heap);
        return nullptr;
    }
    heap->raw = heap->current = block;
    heap->end = block + blocksize;
    heap->lowwater = heap->end - kLowWater;
    return heap;
}

void *memoryheap_getbytes(memoryheap *heap, long n)
{
    if (!heap || n <= 0) return nullptr;
    long size = round_up(n, heap->alignment);
    counter_add(&heap->allocated, size);
    if (is_large(heap, size)) return sysmem_newptr(size);

    bool nowlow = false;
    void *result = nullptr;
    heap_lock();
    long bucket = size >> heap->shift;
    if (heap->buckets[bucket]) {
        result = heap->buckets[bucket];
        heap->buckets[bucket] = *static_cast<void **>(result);
    } else {
        if (!heap->spare) {
            heap->spare = new_block(heap);
            if (!heap->spare && heap->current + size > heap->lowwater && !g_ruv_memislow) {
                g_ruv_memislow = 1;
                nowlow = true;
            }
        }
        if (heap->current + size > heap->end && heap->spare) {
            heap->current = heap->spare;
            heap->end = heap->spare + heap->blocksize;
            heap->lowwater = heap->end - kLowWater;
            heap->spare = new_block(heap);
        }
        if (heap->current + size <= heap->end) {
            result = heap->current;
            heap->current += size;
        }
    }
    heap_unlock();
    if (!result) counter_add(&heap->allocated, -size);
    if (nowlow && g_ruv_debug) post("setting g_ruv_memislow");
    return result;
}

void memoryheap_freebytes(memoryheap *heap, void *p, long n)
{
    if (!heap || !p || n <= 0) return;
    long size = round_up(n, heap->alignment);
    counter_add(&heap->freed, size);
    if (is_large(heap, size)) {
        sysmem_freeptr(p);
        return;
    }
    heap_lock();
    long bucket = size >> heap->shift;
    *static_cast<void **>(p) = heap->buckets[bucket];
    heap->buckets[bucket] = p;
    heap_unlock();
}

void memoryheap_poll(memoryheap *heap)
{
    if (!heap) return;
    heap_lock();
    if (!heap->spare) heap->spare = new_block(heap);
    heap_unlock();
}

char *getbytes16(long size)
{
    return static_cast<char *>(memoryheap_getbytes(heap16(), size));
}

void freebytes16(char *p, long size)
{
    memoryheap_freebytes(heap16(), p, size);
}

void utils_init(void)
{
    std::call_once(g_heaps_once, make_heaps);
}

void utils_report(void)
{
    utils_init();
    auto report = [](const char *name, memoryheap *h) {
        if (!h) return;
        post("%s: gb %ld, fb %ld", name, (long)__atomic_load_n(&h->allocated, __ATOMIC_RELAXED),
             (long)__atomic_load_n(&h->freed, __ATOMIC_RELAXED));
    };
    report("s_util_heap_ruv_mem", g_heap8);
    report("s_util_heap_ruv_16mem", g_heap16);
}

void utils_resetcount(void)
{
    utils_init();
    for (memoryheap *h : {g_heap8, g_heap16}) {
        if (!h) continue;
        __atomic_store_n(&h->allocated, 0, __ATOMIC_RELAXED);
        __atomic_store_n(&h->freed, 0, __ATOMIC_RELAXED);
    }
}

void freeraw(void *p, ruvclass *c)
{
    if (!p) return;
    if (c && c->freefn) {
        using freefn = void (*)(void *, ruvclass *);
        reinterpret_cast<freefn>(reinterpret_cast<void (*)(void)>(c->freefn))(p, c);
    }
    sysmem_freeptr(p);
}
