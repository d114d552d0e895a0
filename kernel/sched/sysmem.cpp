// Tagged pointer blocks, handles and the legacy getbytes pair.
//
// Small pointer blocks (the kernel makes millions of them: objects, list elements,
// short texts, atom arrays of a few atoms) come from a pool of size classes instead
// of the C library: each thread keeps a stack of free blocks per class, filled from
// and emptied into a shared depot a whole stack at a time, and new blocks are cut
// from large chunks. Chunks are never given back (the blocks of a freed document serve
// the next one) and stay listed, so nothing is lost to a leak checker. Sanitizer
// builds leave the pool out, so that the address checker sees every block on its
// own.
#include "ruv/sysmem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ruv/post.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUV_SYSMEM_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RUV_SYSMEM_POOL 0
#endif
#endif
#ifndef RUV_SYSMEM_POOL
#define RUV_SYSMEM_POOL 1
#endif

namespace {

constexpr uint64_t kTagLarge = RUV_FOURCC('L', 'A', 'R', 'G');
constexpr uint64_t kTagSmall = RUV_FOURCC('S', 'M', 'A', 'L');

struct PtrHeader {
    uint64_t size;
    uint64_t tag;
};
static_assert(sizeof(PtrHeader) == 16, "pointer header is 16 bytes");

PtrHeader *header_of(void *p)
{
    return reinterpret_cast<PtrHeader *>(static_cast<char *>(p) - sizeof(PtrHeader));
}

bool size_ok(long size)
{
    return size > 0 && size <= SYSMEM_MAXSIZE;
}

#if RUV_SYSMEM_POOL

// ---- the small-block pool -----------------------------------------------------------
//
// Class k (1 to kClasses) holds blocks of k * 16 bytes after the header, so every
// block stays 16-byte aligned as the live-object registry expects. Free blocks are
// kept as stacks of pointers rather than lists linked through the blocks: handing
// one out then reads nothing of the block itself, which after a large document was
// freed is long out of the cache.

constexpr long kGrain = 16;
constexpr long kClasses = 16;                    // up to 256 bytes
constexpr long kStackMax = 512;                  // blocks a thread keeps per class before handing them on
constexpr size_t kChunkBytes = size_t{1} << 16;  // cut into blocks as they are needed

struct Stack {
    void **items;  // kStackMax slots (from the C library), or null
    long count;
};

// A full stack handed to the depot.
struct Batch {
    void **items;
    long count;
    Batch *next;
};

// A free block of an ending thread, linked through its first word.
struct Loose {
    Loose *next;
};

struct Depot {
    std::mutex mutex;
    Batch *full[kClasses + 1] = {};              // stacks handed on, per class
    std::atomic<long> held[kClasses + 1] = {};   // stacks and loose blocks, per class (a hint read unlocked)
    Loose *loose[kClasses + 1] = {};             // single blocks freed by ending threads
    void **empty = nullptr;                      // item arrays not in use, linked through their first slot
    Batch *spare = nullptr;                      // batch records not in use
    void *chunks = nullptr;                      // every chunk, linked through its first word
    struct Rest *rests = nullptr;                // uncut ends of chunks left by ending threads
};

// The uncut end of a chunk, described in its own first bytes.
struct Rest {
    char *end;
    Rest *next;
};

Depot &depot()
{
    // Never destroyed: blocks are freed by other static destructors at exit.
    static Depot *d = new Depot;
    return *d;
}

// Plain data, so that it is usable at any time in the thread's life; the flusher
// below hands its blocks on when the thread ends.
struct ThreadCache {
    Stack stacks[kClasses + 1];
    char *cut;  // next free byte of the thread's current chunk
    char *cut_end;
    bool flushing;  // the flusher is set up for this thread
    bool retired;   // the thread is ending: blocks go to and come from the depot
};

thread_local ThreadCache t_cache;

inline long class_of_size(long size)
{
    return (size + kGrain - 1) / kGrain;
}

// An empty item array (under the depot's lock), or null.
void **empty_items_locked(Depot &d)
{
    if (void **items = d.empty) {
        d.empty = static_cast<void **>(items[0]);
        return items;
    }
    return static_cast<void **>(malloc(sizeof(void *) * kStackMax));
}

void give_empty_locked(Depot &d, void **items)
{
    if (!items) return;
    items[0] = d.empty;
    d.empty = items;
}

// Hands a stack holding blocks to the depot (under its lock); false when no batch
// record can be had, and the stack stays with the caller.
bool put_full_locked(Depot &d, long k, void **items, long count)
{
    Batch *b = d.spare;
    if (b) {
        d.spare = b->next;
    } else {
        b = static_cast<Batch *>(malloc(sizeof(Batch)));
        if (!b) return false;
    }
    b->items = items;
    b->count = count;
    b->next = d.full[k];
    d.full[k] = b;
    d.held[k].fetch_add(1, std::memory_order_relaxed);
    return true;
}

void put_loose_locked(Depot &d, long k, void *block)
{
    auto *l = static_cast<Loose *>(block);
    l->next = d.loose[k];
    d.loose[k] = l;
    d.held[k].fetch_add(1, std::memory_order_relaxed);
}

// One block of class k from the depot (under its lock), or null.
void *take_one_locked(Depot &d, long k)
{
    if (Batch *b = d.full[k]) {
        void *block = b->items[--b->count];
        if (b->count == 0) {
            d.full[k] = b->next;
            give_empty_locked(d, b->items);
            b->next = d.spare;
            d.spare = b;
            d.held[k].fetch_sub(1, std::memory_order_relaxed);
        }
        return block;
    }
    if (Loose *l = d.loose[k]) {
        d.loose[k] = l->next;
        d.held[k].fetch_sub(1, std::memory_order_relaxed);
        return l;
    }
    return nullptr;
}

struct Flusher {
    ~Flusher()
    {
        ThreadCache &c = t_cache;
        c.retired = true;
        Depot &d = depot();
        std::lock_guard<std::mutex> lock(d.mutex);
        for (long k = 1; k <= kClasses; ++k) {
            Stack &s = c.stacks[k];
            if (s.count > 0 && !put_full_locked(d, k, s.items, s.count)) {
                for (long i = 0; i < s.count; ++i) put_loose_locked(d, k, s.items[i]);
                give_empty_locked(d, s.items);
            } else if (s.count == 0) {
                give_empty_locked(d, s.items);
            }
            s = Stack{nullptr, 0};
        }
        // The uncut end of the chunk serves the next thread that needs one.
        if (c.cut && static_cast<size_t>(c.cut_end - c.cut) >= 1024) {
            auto *rest = reinterpret_cast<Rest *>(c.cut);
            rest->end = c.cut_end;
            rest->next = d.rests;
            d.rests = rest;
        }
        c.cut = c.cut_end = nullptr;
    }
};

thread_local Flusher t_flusher;

// Sets up the hand-over of the thread's blocks at its end, on its first use of the pool.
[[gnu::noinline]] void start_flusher(ThreadCache &c)
{
    c.flushing = true;
    Flusher *volatile touched = &t_flusher;  // the first use makes it, and so its destructor run
    static_cast<void>(touched);
}

// A fresh block of class k cut from the thread's chunk (a new chunk when it is spent;
// the rest of the old one is left unused).
void *cut_block(ThreadCache &c, long k)
{
    const size_t bytes = static_cast<size_t>(k * kGrain) + sizeof(PtrHeader);
    if (static_cast<size_t>(c.cut_end - c.cut) < bytes) {
        Depot &d = depot();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (Rest *rest = d.rests) {
            // What an ending thread left (16-byte aligned, at least 1 KB).
            d.rests = rest->next;
            c.cut = reinterpret_cast<char *>(rest);
            c.cut_end = rest->end;
        } else {
            char *chunk = static_cast<char *>(malloc(kChunkBytes));
            if (!chunk) return nullptr;
            *reinterpret_cast<void **>(chunk) = d.chunks;
            d.chunks = chunk;
            // The first 16 bytes hold the chunk link, and blocks stay 16-byte aligned.
            c.cut = chunk + kGrain;
            c.cut_end = chunk + kChunkBytes;
        }
    }
    void *p = c.cut;
    c.cut += bytes;
    return p;
}

void *finish_block(void *raw, long size, bool clear, uint64_t tag)
{
    auto *h = static_cast<PtrHeader *>(raw);
    h->size = (uint64_t)size;
    h->tag = tag;
    if (clear) memset(h + 1, 0, (size_t)size);
    return h + 1;
}

// The slow side of a request: the thread's stack of class k is empty and its chunk
// spent, or the thread is ending.
[[gnu::noinline]] void *pool_alloc_slow(long size, bool clear)
{
    const long k = class_of_size(size);
    ThreadCache &c = t_cache;
    Depot &d = depot();
    void *raw = nullptr;
    if (!c.retired) {
        if (!c.flushing) start_flusher(c);
        Stack &s = c.stacks[k];
        if (s.count == 0 && d.held[k].load(std::memory_order_relaxed) > 0) {
            std::lock_guard<std::mutex> lock(d.mutex);
            if (Batch *b = d.full[k]) {
                // The depot's stack becomes the thread's; the thread's empty array goes back.
                d.full[k] = b->next;
                give_empty_locked(d, s.items);
                s.items = b->items;
                s.count = b->count;
                b->next = d.spare;
                d.spare = b;
                d.held[k].fetch_sub(1, std::memory_order_relaxed);
            } else {
                raw = take_one_locked(d, k);
            }
        }
        if (!raw && s.count > 0) raw = s.items[--s.count];
        if (!raw) raw = cut_block(c, k);
        if (raw) return finish_block(raw, size, clear, kTagSmall);
    } else {
        // An ending thread: one block from the depot, or an ordinary block.
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            raw = take_one_locked(d, k);
        }
        if (raw) return finish_block(raw, size, clear, kTagSmall);
    }
    // Nothing in the pool: an ordinary block, freed as one.
    raw = malloc(static_cast<size_t>(size) + sizeof(PtrHeader));
    return raw ? finish_block(raw, size, clear, kTagLarge) : nullptr;
}

// A block of 1 to kClasses * kGrain bytes. An ending thread's stacks stay empty and
// its chunk spent, so the fast side never serves one.
inline void *pool_alloc(long size, bool clear)
{
    const long k = class_of_size(size);
    ThreadCache &c = t_cache;
    Stack &s = c.stacks[k];
    void *raw;
    if (s.count > 0) [[likely]] {
        raw = s.items[--s.count];
        // The block after this one is handed out next: its header is written then.
        if (s.count > 0) __builtin_prefetch(s.items[s.count - 1], 1);
    } else {
        // Cut from the thread's chunk while it lasts; blocks freed meanwhile are taken
        // from the depot when it is spent.
        const size_t bytes = static_cast<size_t>(k * kGrain) + sizeof(PtrHeader);
        if (static_cast<size_t>(c.cut_end - c.cut) < bytes) [[unlikely]]
            return pool_alloc_slow(size, clear);
        raw = c.cut;
        c.cut += bytes;
    }
    return finish_block(raw, size, clear, kTagSmall);
}

[[gnu::noinline]] void pool_free_slow(PtrHeader *h)
{
    const long k = class_of_size(static_cast<long>(h->size));
    ThreadCache &c = t_cache;
    Depot &d = depot();
    if (c.retired) {
        std::lock_guard<std::mutex> lock(d.mutex);
        put_loose_locked(d, k, h);
        return;
    }
    if (!c.flushing) start_flusher(c);
    Stack &s = c.stacks[k];
    if (!s.items || s.count >= kStackMax) {
        std::lock_guard<std::mutex> lock(d.mutex);
        void **fresh = empty_items_locked(d);
        if (!fresh) {
            put_loose_locked(d, k, h);
            return;
        }
        if (s.items && !put_full_locked(d, k, s.items, s.count)) {
            give_empty_locked(d, fresh);
            put_loose_locked(d, k, h);
            return;
        }
        s.items = fresh;
        s.count = 0;
    }
    s.items[s.count++] = h;
}

inline void pool_free(PtrHeader *h)
{
    ThreadCache &c = t_cache;
    Stack &s = c.stacks[class_of_size(static_cast<long>(h->size))];
    if (s.items && s.count < kStackMax && !c.retired) [[likely]] {
        s.items[s.count++] = h;
        return;
    }
    pool_free_slow(h);
}

#endif  // RUV_SYSMEM_POOL

void *newptr(long size, bool clear)
{
    if (size == 0) return nullptr;
#if RUV_SYSMEM_POOL
    if (size > 0 && size <= kClasses * kGrain) {
        void *p = pool_alloc(size, clear);
        if (p) return p;
        cpost("sysmem_newptr: unable to allocate block of size %ld!\n", size);
        return nullptr;
    }
#endif
    void *raw = size_ok(size) ? (clear ? calloc(1, (size_t)size + sizeof(PtrHeader))
                                       : malloc((size_t)size + sizeof(PtrHeader)))
                              : nullptr;
    if (!raw) {
        cpost("sysmem_newptr: unable to allocate block of size %ld!\n", size);
        return nullptr;
    }
    auto *h = static_cast<PtrHeader *>(raw);
    h->size = (uint64_t)size;
    h->tag = kTagLarge;
    return h + 1;
}

// Reads the tag of a block that may not be ours or may already be freed: a free
// clears the tag, so a second free finds none. Reading the header of a freed
// block is the point of the check, so the address checker is told to look away.
__attribute__((no_sanitize("address"))) uint64_t read_tag(void *p)
{
    return header_of(p)->tag;
}

bool is_ours(void *p)
{
    uint64_t tag = read_tag(p);
    return tag == kTagLarge || tag == kTagSmall;
}

void *resizeptr(void *p, long size, bool clear)
{
    if (!p) return newptr(size, clear);
    if (size == 0) {
        sysmem_freeptr(p);
        return nullptr;
    }
    if (!is_ours(p)) {
        cpost("sysmem_resizeptr: trying to resize bad ptr %p\n", p);
        return nullptr;
    }
    long oldsize = (long)header_of(p)->size;
    void *q = newptr(size, false);
    if (!q) return nullptr;  // the caller keeps the old block
    memcpy(q, p, (size_t)(oldsize < size ? oldsize : size));
    if (clear && size > oldsize) memset(static_cast<char *>(q) + oldsize, 0, (size_t)(size - oldsize));
    sysmem_freeptr(p);
    return q;
}

// Handles: our own relocatable block. The record's first field is the master
// pointer, so a pointer to the record is a pointer to the master pointer.
struct HandleRecord {
    char *bytes;
    size_t size;
    unsigned char state;
};
static_assert(offsetof(HandleRecord, bytes) == 0, "the master pointer comes first");

constexpr long kMemFull = RUV_ERR_OUT_OF_MEMORY;
constexpr long kNilHandle = RUV_ERR_INVALID_PTR;

thread_local long t_memerror = 0;

HandleRecord *record_of(ruv_handle h)
{
    return reinterpret_cast<HandleRecord *>(h);
}

HandleRecord *handle_new(long size)
{
    if (size < 0 || size > SYSMEM_MAXSIZE) {
        t_memerror = kMemFull;
        return nullptr;
    }
    auto *r = static_cast<HandleRecord *>(malloc(sizeof(HandleRecord)));
    if (!r) {
        t_memerror = kMemFull;
        return nullptr;
    }
    // Keep a real block even for size 0, so *h is never null while h lives.
    r->bytes = static_cast<char *>(malloc(size > 0 ? (size_t)size : 1));
    if (!r->bytes) {
        free(r);
        t_memerror = kMemFull;
        return nullptr;
    }
    r->size = (size_t)size;
    r->state = 0;
    t_memerror = 0;
    return r;
}

long handle_setsize(HandleRecord *r, long size)
{
    if (!r) return t_memerror = kNilHandle;
    if (size < 0 || size > SYSMEM_MAXSIZE) return t_memerror = kMemFull;
    char *bytes = static_cast<char *>(realloc(r->bytes, size > 0 ? (size_t)size : 1));
    if (!bytes) return t_memerror = kMemFull;
    r->bytes = bytes;
    r->size = (size_t)size;
    return t_memerror = 0;
}

}  // namespace

void *sysmem_newptr(long size)
{
    return newptr(size, false);
}

void *sysmem_newptrclear(long size)
{
    return newptr(size, true);
}

long sysmem_ptrsize(void *p)
{
    return p ? (long)header_of(p)->size : 0;
}

void *sysmem_resizeptr(void *p, long size)
{
    return resizeptr(p, size, false);
}

void *sysmem_resizeptrclear(void *p, long size)
{
    return resizeptr(p, size, true);
}

void sysmem_freeptr(void *p)
{
    if (!p) return;
    if (!is_ours(p)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", p);
        return;
    }
    PtrHeader *h = header_of(p);
    const uint64_t tag = h->tag;
    // Volatile: a plain store just before free would be dropped as dead.
    *static_cast<volatile uint64_t *>(&h->tag) = 0;
#if RUV_SYSMEM_POOL
    if (tag == kTagSmall) {
        pool_free(h);
        return;
    }
#else
    (void)tag;
#endif
    free(h);
}

void sysmem_copyptr(const void *src, void *dst, long bytes)
{
    if (src && dst && bytes > 0) memmove(dst, src, (size_t)bytes);
}

ruv_handle sysmem_newhandle(long size)
{
    HandleRecord *r = handle_new(size);
    long actual = r ? (long)r->size : 0;
    if (actual != size)
        cpost("sysmem_newhandle: allocsize %lld is not equal to requested size %lld\n", (long long)actual,
              (long long)size);
    return reinterpret_cast<ruv_handle>(r);
}

ruv_handle sysmem_newhandleclear(long size)
{
    ruv_handle h = sysmem_newhandle(size);
    if (h) {
        long was = sysmem_lockhandle(h, 1);
        memset(*h, 0, (size_t)sysmem_handlesize(h));
        sysmem_lockhandle(h, was);
    }
    return h;
}

long sysmem_resizehandle(ruv_handle h, long size)
{
    long err = handle_setsize(record_of(h), size);
    long actual = h ? (long)record_of(h)->size : 0;
    if (actual != size)
        cpost("sysmem_resizehandle: allocsize %lld is not equal to requested size %lld\n", (long long)actual,
              (long long)size);
    return err;
}

long sysmem_handlesize(ruv_handle h)
{
    return h ? (long)record_of(h)->size : 0;
}

void sysmem_freehandle(ruv_handle h)
{
    if (!h) return;
    HandleRecord *r = record_of(h);
    free(r->bytes);
    free(r);
}

void sysmem_hlock(ruv_handle h)
{
    if (h) record_of(h)->state |= SYSMEM_HANDLE_LOCKED;
}

void sysmem_hunlock(ruv_handle h)
{
    if (h) record_of(h)->state &= (unsigned char)~SYSMEM_HANDLE_LOCKED;
}

long sysmem_handlestate(ruv_handle h)
{
    return h ? record_of(h)->state : 0;
}

long sysmem_memerror(void)
{
    return t_memerror;
}

long sysmem_lockhandle(ruv_handle h, long lock)
{
    long was = sysmem_handlestate(h) & SYSMEM_HANDLE_LOCKED;
    if (lock)
        sysmem_hlock(h);
    else
        sysmem_hunlock(h);
    return was;
}

// Bytes taken from the handle itself must be found again after the resize moved them.
static long inside_offset(const void *p, ruv_handle h, long size)
{
    auto *c = static_cast<const char *>(p);
    return (c >= *h && c < *h + size) ? (long)(c - *h) : -1;
}

long sysmem_ptrandhand(const void *p, ruv_handle h, long size)
{
    if (!p || !h || size <= 0) return -1;
    long old = sysmem_handlesize(h);
    if (size > SYSMEM_MAXSIZE - old) return kMemFull;
    long inside = inside_offset(p, h, old);
    long err = sysmem_resizehandle(h, old + size);
    if (err) return err;
    memcpy(*h + old, inside >= 0 ? *h + inside : p, (size_t)size);
    return 0;
}

long sysmem_appendtextptrtohand(const char *text, ruv_handle h)
{
    if (!text || !h) return -1;
    long old = sysmem_handlesize(h);
    long at = (old > 0 && (*h)[old - 1] == 0) ? old - 1 : old;  // replace a final zero
    long len = (long)strlen(text);
    long err = sysmem_resizehandle(h, at + len + 1);
    if (err) return err;
    memcpy(*h + at, text, (size_t)len + 1);
    return 0;
}

long sysmem_ptrbeforehand(const void *p, ruv_handle h, long size)
{
    if (!p || !h || size <= 0) return -1;
    long old = sysmem_handlesize(h);
    if (size > SYSMEM_MAXSIZE - old) return kMemFull;
    long inside = inside_offset(p, h, old);
    long err = sysmem_resizehandle(h, old + size);
    if (err) return err;
    memmove(*h + size, *h, (size_t)old);
    memmove(*h, inside >= 0 ? *h + size + inside : p, (size_t)size);
    return 0;
}

long sysmem_nullterminatehandle(ruv_handle h)
{
    if (!h) return -1;
    long size = sysmem_handlesize(h);
    if (size > 0 && (*h)[size - 1] == 0) return 0;
    char zero = 0;
    return sysmem_ptrandhand(&zero, h, 1);
}

ruv_handle newhandle(long size)
{
    return sysmem_newhandle(size);
}

void disposhandle(ruv_handle h)
{
    sysmem_freehandle(h);
}

short growhandle(ruv_handle h, long size)
{
    return sysmem_resizehandle(h, size) ? -1 : 0;
}

char *getbytes(long size)
{
    return size ? static_cast<char *>(sysmem_newptr(size)) : nullptr;
}

void freebytes(void *p, long)
{
    sysmem_freeptr(p);
}
