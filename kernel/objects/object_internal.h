// Object allocation for the kernel's own containers: an object with room for its
// payload in the same memory block, so that a small container costs one block.
#pragma once

#include <atomic>
#include <cstdint>

#include "ruv/core.h"
#include "ruv/object.h"

namespace ruv_obex {
// Set once obex_init has started: what obex_init_started answers.
extern std::atomic<bool> g_started;
}  // namespace ruv_obex

// obex_init_started, inline for object_alloc, which asks it for every object.
inline bool obex_started(void)
{
    return ruv_obex::g_started.load(std::memory_order_acquire);
}

// object_alloc, with extra more bytes in the block after the record. *tail is set
// to the first of them, or to null when extra is 0 or the object cannot be made.
// The record is the one of the class actually made: while a subclass is being
// constructed through c that is the subclass, whose record is longer than c's, so a
// caller that keeps its payload at a fixed place after its own record must check
// that *tail is there. The extra bytes are not zeroed. object_free frees the block.
void *object_alloc_extra(ruvclass *c, long extra, char **tail);

// lookupsym (without the chain index) of a text that lies inside a symbol's name, as
// the name after a selector's "get": a miss is answered again without a look-up
// until a symbol is made.
symbol *lookupsym_in_name(const char *text);

// object_new_typed_flags with the class the caller has just found by the name.
void *object_new_typed_of(ruvclass *c, symbol *classname, long argc, atom *argv, long flags);

// object_obex_get for an object the caller has just found live (while freeing or
// notifying it), without a second test: the instance field of a class that keeps
// its store there, else the record at the head of the object's inlets.
// The address of the instance field of x (of class c) that holds its store, or null.
inline obex_store **obex_offset_field(object *x, const ruvclass *c)
{
    if (!c || c->obexoffset <= 0) return nullptr;
    if (c->obexoffset + static_cast<long>(sizeof(void *)) > c->size) return nullptr;
    return reinterpret_cast<obex_store **>(reinterpret_cast<char *>(x) + c->obexoffset);
}

// An object made in a patcher is given "#P" and often "#B", and nearly every one of
// them is given nothing more: the instance field of a class that keeps its store in its
// instances then holds those in one tagged word instead of a store, and the store is
// made from it (obex_place_inflate) as soon as anything else is stored. Stores and
// patchers are objects, 16-byte aligned, so the low bits are free for the tags.
namespace ruv_obex_place {
// The form, in the two lowest bits (0: the word is a store): the word is the patcher
// ("#P") and there is no "#B"; the word is the box ("#B") and "#P" is the box's own;
// or the word is the patcher and "#B" is the object itself (a box).
constexpr uintptr_t kForm = 0x3;
constexpr uintptr_t kPatcher = 0x1;
constexpr uintptr_t kInBox = 0x2;
constexpr uintptr_t kPatcherSelfBox = 0x3;
constexpr uintptr_t kFollows = 0x4;  // "#S" answers what the patcher holds in its "#S"
constexpr uintptr_t kHeard = 0x8;    // the object hears of itself (OBEX_FLAG_SELFNOTIFY)
constexpr uintptr_t kTags = 0xf;
}  // namespace ruv_obex_place

// Where x (of class c) keeps its store or the tagged word standing for one: the
// instance field of a class that keeps its store in its instances, else, for an object
// of full header, the first record of its inlet list (an inlet record or an extension
// container); null when there is no such place (yet).
inline obex_store **obex_word_place(object *x, const ruvclass *c)
{
    if (!c || c->obexoffset < 0) return nullptr;
    if (c->obexoffset > 0) return obex_offset_field(x, c);
    if (c->smallheader) return nullptr;
    // Acquired: the record may be put there on another thread (attaching) meanwhile.
    inlet *first = __atomic_load_n(&x->inlets, __ATOMIC_ACQUIRE);
    return first ? &reinterpret_cast<obex_container *>(first)->obex : nullptr;
}

// The word in x's store place (a store, a tagged word, or 0), read atomically: another
// thread may be putting the store made from a tagged word there.
inline uintptr_t obex_field_word(object *x, const ruvclass *c)
{
    obex_store **field = obex_word_place(x, c);
    if (!field) return 0;
    return std::atomic_ref<uintptr_t>(*reinterpret_cast<uintptr_t *>(field)).load(std::memory_order_acquire);
}

inline obex_store *obex_store_of_live(object *x)
{
    const messlist *m = x->mlist;
    const ruvclass *c = m ? reinterpret_cast<const ruvclass *>(m[-1].sel) : nullptr;
    // Acquired: the store may be made on another thread (attaching) while x is notified.
    const uintptr_t word = obex_field_word(x, c);
    return word & ruv_obex_place::kTags ? nullptr : reinterpret_cast<obex_store *>(word);
}

// The tagged word of an object the caller found live, or 0 when it has a store or
// nothing.
inline uintptr_t obex_place_word_of_live(object *x)
{
    const messlist *m = x->mlist;
    const ruvclass *c = m ? reinterpret_cast<const ruvclass *>(m[-1].sel) : nullptr;
    const uintptr_t word = obex_field_word(x, c);
    return word & ruv_obex_place::kTags ? word : 0;
}

// Whether x (found live) has a store or the word that stands for one.
inline bool obex_has_place_live(object *x)
{
    return obex_store_of_live(x) || obex_place_word_of_live(x);
}

// What x's tagged word answers for "#B" and "#P" ("#P" of a box that is gone is null).
object *obex_place_box(object *x, uintptr_t word);
object *obex_place_patcher(uintptr_t word);
// Sets or clears x's kHeard or kFollows bit when x has a word; false when it has none.
bool obex_place_set_heard(object *x, bool on);
bool obex_place_set_follows(object *x, bool on);
// Gives x (of class c, just made) the tagged word for "#P" and "#B" in place of a
// store; false, changing nothing, when a store must be made (a box whose "#P" is
// another patcher, a class that keeps its store elsewhere). An object of a class that
// keeps its store in its first inlet record and has no record yet is given an
// extension container for the word, which its first inlet record takes over.
bool obex_place_fresh(object *x, ruvclass *c, object *patcher, object *box);

// What x's "#S" and "#P" answer (null when x has no store), read in one pass over the
// store of an object the caller found live: the scheduler's look-up for an object.
// patcher may be null.
void obex_scheduler_and_patcher(object *x, object **scheduler, object **patcher);

// Makes x's "#S" answer whatever its patcher ("#P") holds in its own "#S" slot, with
// no slot of x's own, so that remembering the patcher's scheduler costs x nothing.
// False, changing nothing, when x has no store, holds a scheduler of its own, or its
// patcher holds none in its own slot: the caller then stores the value itself.
bool obex_scheduler_follow_patcher(object *x);

// Places "#P" and "#B" in a store that obex_store_new has just made, before anything
// else has been stored in it: what object_obex_store does there, without the look-ups.
void obex_store_fresh_place(obex_store *st, object *patcher, object *box);

// obex_rare_of(st, 0) inline, for the paths that ask it of every notification.
inline obex_rare *obex_rare_peek(obex_store *st)
{
    return std::atomic_ref<obex_rare *>(st->rec.rare).load(std::memory_order_acquire);
}

// What the store holds under "#B", without a look-up by key.
object *obex_box_of(obex_store *st);

// What x's "attributes" answers (the table of its own attributes, or null), for an
// object the caller found live: every attribute look-up asks it first, and almost
// no object has such a table.
hashtab *obex_own_attributes_of_live(object *x);

// object_attr_setvalueof(x, name, ac, av) for the attribute the caller knows x answers
// name with (one of x's own or its class's, not one found through an object box):
// the same setter call, changed flag and notifications, without finding it again.
ruv_err object_attr_setvalueof_found(object *x, symbol *name, object *attribute, long ac, atom *av);
// object_attr_getvalueof(x, name, ac, av) for such an attribute: the same getter call
// without finding it again.
ruv_err object_attr_getvalueof_found(object *x, symbol *name, object *attribute, long *ac, atom **av);
