// Inlets: the inlet record (and the extension container that shares its layout),
// making inlets at the head, the tail or behind another, retargeting and chaining
// them, the queries, freeing and deleting, and the kernel's own start of both
// classes.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// An inlet record. Reduced header: method list and magic only, the magic in the low
// half of its word (an object's magic is told by its low 32 bits). The extension
// container (obex_container of ruv/object.h) has the same layout.
typedef struct inlet {
    messlist *mlist;
    uint32_t magic;  // OBJECT_MAGIC while valid, 0 after free
    // The expected selector (null for any message) and the method called for it, as
    // the number of that pair in the kernel's table of them, which every record of the
    // same pair shares: read them through inlet_getselector and inlet_getmethod.
    uint32_t expects;
    void *target;              // receives what arrives here
    object *holder;            // in whose inlet list the record stands
    struct inlet *next;        // next record of the holder
    struct _obex_store *obex;  // the holder's store, or the word standing for it (first record only)
} inlet;

// The expected selector, or null for any message.
RUV_API symbol *inlet_getselector(const inlet *x);
// The method called for the expected selector.
RUV_API method inlet_getmethod(const inlet *x);

// ---- creation ------------------------------------------------------------------

// An inlet to the owner itself at the head of its list; with a name, both the
// expected selector and the method are that name.
RUV_API inlet *inlet_new(void *owner, const char *selector);
// An inlet of the holder that forwards to the target, at the head.
RUV_API inlet *inlet4(void *holder, void *target, const char *selector, const char *methodname);
// Inlets expecting int (method "in1".."in9") and float ("ft1".."ft9"); n from 1 to 9.
RUV_API inlet *intin(void *owner, short n);
RUV_API inlet *floatin(void *owner, short n);
// At the tail of the holder's list.
RUV_API inlet *inlet_append(object *holder, void *target, symbol *selector, symbol *methodname);
// Behind `previous`, or as inlet4 (at the head) when it is null.
RUV_API inlet *inlet_insert_after(object *holder, void *target, symbol *selector, symbol *methodname,
                                  inlet *previous);

// ---- routing -------------------------------------------------------------------

// Replaces the inlet's target.
RUV_API void inlet_to(inlet *x, void *target);
// Records the inlet as the feeding inlet of its target, which must be an outlet.
RUV_API void inlet_chain(inlet *x);

// ---- queries -------------------------------------------------------------------

// 0 when the first record is an extension container; else the records plus the
// object's own leftmost inlet (unless its class has none).
RUV_API long inlet_count(object *x);
// The object itself for 0, else the n-th record from 1; null for a container.
RUV_API void *inlet_nth(object *x, long n);
// True for an inlet record (an extension container is not one).
RUV_API long inlet_isinlet(void *x);
// True for an extension container.
RUV_API long inlet_iscontainer(void *x);

// ---- freeing -------------------------------------------------------------------

// Free function of the inlet and container classes: cuts the connections that reach
// the record, frees the store it carries and unlinks it from its holder.
RUV_API void inlet_free(inlet *x);
// Removes the patch cords drawn for the inlet, moves the store it carries to the next
// record (or a new container) and frees it.
RUV_API void inlet_delete(inlet *x);
// The inlet part of freeing an object: cuts the connections that reach the object
// itself, then frees every record of its inlet list.
RUV_API void inlet_freeall(object *x);

// ---- classes -------------------------------------------------------------------

// Defines the "inlet" and "outlet" classes (also done on first use).
RUV_API void inlet_initclass(void);
// Defines the "obex_container" class in "nobox" (also done on first use).
RUV_API void obex_container_init(void);
// A container standing as the holder's inlet list record; null when it cannot be made.
RUV_API inlet *obex_container_new(object *holder);

RUV_END_C

#ifdef __cplusplus
static_assert(sizeof(inlet) == 48 && offsetof(inlet, expects) == 12 && offsetof(inlet, target) == 16 &&
                  offsetof(inlet, next) == 32 && offsetof(inlet, obex) == 40,
              "inlet layout");
#endif
