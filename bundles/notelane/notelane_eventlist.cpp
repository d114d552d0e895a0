// The messages the piano roll sends to the note sequencer's event list, one wrapper
// each, the list first. All go by untyped method call with pointer-sized arguments;
// "modifyeventvalue" is looked up as a direct method and called with its double.
#include <cstdint>

#include "bundles/notelane/notelane_internal.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Wraps each request to the event list in a typed function, so that callers need not handle
// message names or pointer casts. Most go through one helper that ignores a null list, with
// integers packed into pointers and results unpacked again. Changing a single value takes a
// separate path because of its double.
template <typename... A>
void *call(object *list, const char *message, A... args)
{
    if (!list) return nullptr;
    return object_method(list, gensym(message), args...);
}

void *as_arg(long n)
{
    // Goes through intptr_t because long can be narrower than a pointer, as on 64-bit Windows.
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

long as_long(void *p)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(p));
}

}  // namespace

long zirerareeventlist_getsize(object *list)
{
    return as_long(call(list, "getsize"));
}

double *zirerareeventlist_getindex(object *list, long index)
{
    return static_cast<double *>(call(list, "getindex", as_arg(index)));
}

void *zirerareeventlist_getid(object *list, double *record)
{
    return call(list, "getid", static_cast<void *>(record));
}

long zirerareeventlist_getcopy(object *list, void *handle, double *out)
{
    // Needed because call returns null for a missing list, which would turn into 0, the value
    // callers take as success.
    if (!list) return -1;
    return as_long(call(list, "getcopy", handle, static_cast<void *>(out)));
}

void *zirerareeventlist_find(object *list, double *ms, double *pitch)
{
    return call(list, "find", static_cast<void *>(ms), static_cast<void *>(pitch));
}

long zirerareeventlist_find_region(object *list, linklist *out, double *lowtime, double *hightime,
                                   double *lowpitch, double *highpitch)
{
    if (!list) return -1;
    return as_long(call(list, "findregion", static_cast<void *>(out), static_cast<void *>(lowtime),
                        static_cast<void *>(hightime), static_cast<void *>(lowpitch),
                        static_cast<void *>(highpitch)));
}

long zirerareeventlist_cloneevent(object *list, double *values, void **handle, long flag)
{
    if (!list) return -1;
    return as_long(
        call(list, "cloneevent", static_cast<void *>(values), static_cast<void *>(handle), as_arg(flag)));
}

void zirerareeventlist_removeevent(object *list, void *handle)
{
    call(list, "removeevent", handle);
}

void zirerareeventlist_modifyevent(object *list, void *handle, double *values)
{
    call(list, "modifyevent", handle, static_cast<void *>(values));
}

void zirerareeventlist_modifyeventvalue(object *list, void *handle, long index, double value)
{
    if (!list) return;
    method m = object_method_direct_getmethod(list, gensym("modifyeventvalue"));
    if (!m) return;
    // Cast to the exact signature, since common 64-bit calling conventions pass a double in a
    // different register from a pointer. The receiver is the object the lookup returns, not
    // necessarily the list itself.
    reinterpret_cast<void (*)(void *, void *, long, double)>(m)(
        object_method_direct_getobject(list, gensym("modifyeventvalue")), handle, index, value);
}

void zirerareeventlist_getduration(object *list, double *ms)
{
    // With a null list, ms stays untouched, so the caller must initialise it, as cachedisplayinfo
    // does with 0.
    call(list, "getduration", static_cast<void *>(ms));
}

void zirerareeventlist_dump(object *list)
{
    call(list, "dump");
}

void zirerareeventlist_clear(object *list)
{
    call(list, "clear");
}

void *zirerareeventlist_gethangingnote(object *list, void *note, long flag)
{
    return call(list, "gethangingnote", note, as_arg(flag));
}
