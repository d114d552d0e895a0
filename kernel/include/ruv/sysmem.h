// Kernel memory: tagged pointer blocks, handles (a master pointer to resizable
// bytes), the legacy getbytes family and the small-block heaps behind getbytes16.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A handle: a pointer to a master pointer to the bytes. The bytes may move when
// the handle is resized; the handle itself never does.
typedef char **ruv_handle;

// Largest block the kernel asks the system for; bigger requests fail at once
// (they could only be a miscomputed size, and size + header must not wrap).
#define SYSMEM_MAXSIZE ((long)1 << 40)

// Bit 7 of a handle's state: the handle is locked.
#define SYSMEM_HANDLE_LOCKED 0x80

// Pointers. Every block carries its size and a tag in a 16-byte header.
RUV_API void *sysmem_newptr(long size);
RUV_API void *sysmem_newptrclear(long size);
RUV_API long sysmem_ptrsize(void *p);
// On failure the old block is kept and null is returned; size 0 frees and returns null.
RUV_API void *sysmem_resizeptr(void *p, long size);
RUV_API void *sysmem_resizeptrclear(void *p, long size);
RUV_API void sysmem_freeptr(void *p);
RUV_API void sysmem_copyptr(const void *src, void *dst, long bytes);

// Handles.
RUV_API ruv_handle sysmem_newhandle(long size);
RUV_API ruv_handle sysmem_newhandleclear(long size);
RUV_API long sysmem_resizehandle(ruv_handle h, long size);
RUV_API long sysmem_handlesize(ruv_handle h);
RUV_API void sysmem_freehandle(ruv_handle h);
RUV_API long sysmem_lockhandle(ruv_handle h, long lock);
RUV_API long sysmem_ptrandhand(const void *p, ruv_handle h, long size);
RUV_API long sysmem_ptrbeforehand(const void *p, ruv_handle h, long size);
RUV_API long sysmem_nullterminatehandle(ruv_handle h);
// Inside the kernel only: appends text so that the handle ends with one zero byte.
long sysmem_appendtextptrtohand(const char *text, ruv_handle h);
void sysmem_hlock(ruv_handle h);
void sysmem_hunlock(ruv_handle h);
// State byte of a handle (bit 7 locked); 0 for null.
long sysmem_handlestate(ruv_handle h);
// Error of the last handle operation of the calling thread (0 for none).
long sysmem_memerror(void);

// Legacy forms of the handle calls.
RUV_API ruv_handle newhandle(long size);
RUV_API void disposhandle(ruv_handle h);
RUV_API short growhandle(ruv_handle h, long size);

// Legacy byte allocation. getbytes16 blocks are 16-byte aligned and must be
// returned with freebytes16 and the size they were asked with.
RUV_API char *getbytes(long size);
RUV_API void freebytes(void *p, long size);
RUV_API char *getbytes16(long size);
RUV_API void freebytes16(char *p, long size);

// Small-block heaps.
typedef struct _memoryheap memoryheap;
memoryheap *memoryheap_new(long blocksize, long alignment, long buckets, long shift);
void *memoryheap_getbytes(memoryheap *heap, long size);
void memoryheap_freebytes(memoryheap *heap, void *p, long size);
void memoryheap_poll(memoryheap *heap);

// Inside the kernel only. Makes the two process-wide heaps (safe to call more than
// once); posts the allocated and freed byte counts of both heaps (the application
// object's "counter"); zeroes them (its "reset").
void utils_init(void);
void utils_report(void);
void utils_resetcount(void);
// Calls the class's free function with p and the class, then frees p (plain queue
// elements go this way).
void freeraw(void *p, ruvclass *c);

// Set when a heap runs short of spare memory.
RUV_API extern char g_ruv_memislow;

RUV_END_C
