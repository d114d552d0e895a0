// Tagged pointer blocks, handles and the legacy getbytes pair.
#include "ruv/sysmem.h"

#include <cstdlib>
#include <cstring>

#include "kernel/objects/object_pool.h"
#include "kernel/objects/object_registry.h"
#include "ruv/post.h"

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

void *newptr(long size, bool clear)
{
    if (size == 0) return nullptr;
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

// An object's memory is no block of ours: it comes from the small-object pool, or as a
// live object from the registry, and some of it (the kernel's containers) carries no
// header at all, so that the bytes before it are the system allocator's or another
// object's. Both are told by their address alone, before anything of p is read; a
// call that would free or resize one is refused with a console error.
bool refused_object(void *p, const char *caller)
{
    if (!object_pool_owns(p) && !ruv_registry::contains(p)) return false;
    error("%s: %p is an object's memory, not a block", caller, p);
    return true;
}

void *resizeptr(void *p, long size, bool clear)
{
    if (!p) return newptr(size, clear);
    if (size == 0) {
        sysmem_freeptr(p);
        return nullptr;
    }
    if (refused_object(p, "sysmem_resizeptr")) return nullptr;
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
    if (refused_object(p, "sysmem_freeptr")) return;
    if (!is_ours(p)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", p);
        return;
    }
    PtrHeader *h = header_of(p);
    // Volatile: a plain store just before free would be dropped as dead.
    *static_cast<volatile uint64_t *>(&h->tag) = 0;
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
