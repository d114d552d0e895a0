// The "dictionary" and "dictionary_entry" classes: their methods (reached with
// object_method, pointer-sized arguments; a float travels as a pointer to a double)
// and their start-up.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "dictionary_internal.h"
#include "kernel/objects/object_pool.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// Makes the two classes and adapts the typed dictionary functions to the untyped calls of
// object_method. The m_ functions receive pointer-sized words, turn them into typed values with
// small cast helpers and pack number results back into a word with R. make_classes enters them by
// name in the method tables and runs once; dictionary_initclass then registers the classes once
// obex_init has started, which may be on a later call than the one that made them.
ruvclass *s_dictionary_class = nullptr;
ruvclass *s_entry_class = nullptr;
// Guards the making of the classes; s_registered guards their registration separately, since that
// can happen later.
std::once_flag s_once;
std::atomic<bool> s_registered{false};

using W = void *;
dictionary *D(W x)
{
    return static_cast<dictionary *>(x);
}
symbol *S(W s)
{
    return static_cast<symbol *>(s);
}
// Goes through intptr_t because long can be narrower than a pointer (64-bit Windows), where the
// upper half is dropped.
long L(W w)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(w));
}
// Sign-extends, so a negative error code survives the trip: -1 becomes a word with all bits set,
// and L reads -1 from it again.
W R(long v)
{
    return reinterpret_cast<W>(static_cast<intptr_t>(v));
}

W m_new()
{
    return dictionary_new();
}
W m_free(W x)
{
    dictionary_free(D(x));
    return nullptr;
}
W m_appendlong(W x, W k, W v)
{
    // Converted straight from intptr_t rather than with L, which would cut a large value where
    // long has 32 bits.
    return R(dictionary_appendlong(D(x), S(k), static_cast<atom_long>(reinterpret_cast<intptr_t>(v))));
}
W m_appendfloat(W x, W k, W v)
{
    // The value is read through the pointer during this call, so the caller's double need not live
    // any longer; a null pointer is answered with an error.
    if (!v) return R(RUV_ERR_GENERIC);
    return R(dictionary_appendfloat(D(x), S(k), *static_cast<double *>(v)));
}
W m_appendsym(W x, W k, W v)
{
    return R(dictionary_appendsym(D(x), S(k), S(v)));
}
W m_appendatom(W x, W k, W a)
{
    return R(dictionary_appendatom(D(x), S(k), static_cast<atom *>(a)));
}
// ac is the count itself here, while m_getatoms and m_copyatoms take the address of a long that
// receives it.
W m_appendatoms(W x, W k, W ac, W av)
{
    return R(dictionary_appendatoms(D(x), S(k), L(ac), static_cast<atom *>(av)));
}
W m_appendatomarray(W x, W k, W o)
{
    return R(dictionary_appendatomarray(D(x), S(k), static_cast<object *>(o)));
}
W m_appenddictionary(W x, W k, W o)
{
    return R(dictionary_appenddictionary(D(x), S(k), static_cast<object *>(o)));
}
W m_getlong(W x, W k, W out)
{
    return R(dictionary_getlong(D(x), S(k), static_cast<atom_long *>(out)));
}
W m_getfloat(W x, W k, W out)
{
    return R(dictionary_getfloat(D(x), S(k), static_cast<double *>(out)));
}
W m_getsym(W x, W k, W out)
{
    return R(dictionary_getsym(D(x), S(k), static_cast<symbol **>(out)));
}
W m_getatom(W x, W k, W out)
{
    return R(dictionary_getatom(D(x), S(k), static_cast<atom *>(out)));
}
W m_getatoms(W x, W k, W ac, W av)
{
    return R(dictionary_getatoms(D(x), S(k), static_cast<long *>(ac), static_cast<atom **>(av)));
}
W m_copyatoms(W x, W k, W ac, W av)
{
    return R(dictionary_copyatoms(D(x), S(k), static_cast<long *>(ac), static_cast<atom **>(av)));
}
W m_getatomarray(W x, W k, W out)
{
    return R(dictionary_getatomarray(D(x), S(k), static_cast<object **>(out)));
}
W m_getdictionary(W x, W k, W out)
{
    return R(dictionary_getdictionary(D(x), S(k), static_cast<object **>(out)));
}
W m_get_ex(W x, W path, W ac, W av, W errtext)
{
    return R(dictionary_get_ex(D(x), S(path), static_cast<long *>(ac), static_cast<atom **>(av),
                               static_cast<char *>(errtext)));
}
W m_getentrycount(W x)
{
    return R(static_cast<long>(dictionary_getentrycount(D(x))));
}
W m_getkeys(W x, W count, W keys)
{
    return R(dictionary_getkeys(D(x), static_cast<long *>(count), static_cast<symbol ***>(keys)));
}
W m_getorderedkeys(W x, W count, W keys)
{
    return R(dictionary_getkeys_ordered(D(x), static_cast<long *>(count), static_cast<symbol ***>(keys)));
}
// Takes the count by value, although m_getkeys and m_getorderedkeys wrote it through a pointer: a
// caller passes &count there and count here.
W m_freekeys(W x, W count, W keys)
{
    dictionary_freekeys(D(x), L(count), static_cast<symbol **>(keys));
    return nullptr;
}
W m_deleteentry(W x, W k)
{
    return R(dictionary_deleteentry(D(x), S(k)));
}
W m_clear(W x)
{
    return R(dictionary_clear(D(x)));
}
// The cast checks nothing: fn must really have the dictionary_fn signature, taking an entry and
// the untouched arg and answering a long.
W m_funall(W x, W fn, W arg)
{
    dictionary_funall(D(x), reinterpret_cast<dictionary_fn>(fn), arg);
    return nullptr;
}
// Entered under two names, "object_clone" and "newcopy". Answers a new dictionary, or null when x
// is null or none can be made.
W m_clone(W x)
{
    return dictionary_clone(D(x));
}
// The receiver is the destination: x gains the keys of src that it lacks and keeps its own values
// for the others.
W m_copyunique(W x, W src)
{
    return R(dictionary_copyunique(D(x), D(src)));
}
W m_readonly(W x, W r)
{
    return R(dictionary_readonly(D(x), L(r)));
}
W m_serializeblob(W x, W out)
{
    return R(dictionary_serializeblob(D(x), static_cast<ruv_handle *>(out)));
}
// The length comes before the text, and a negative one is refused. On success the parsed entries
// replace those of x instead of being merged into them.
W m_deserializeblob(W x, W length, W text)
{
    return R(dictionary_deserializeblob(D(x), L(length), static_cast<const char *>(text)));
}

dictionary_entry *E(W e)
{
    return static_cast<dictionary_entry *>(e);
}
W m_entry_new()
{
    // An entry made through the class starts in no dictionary, with a null key, a zeroed atom and
    // no flags.
    atom none{};
    return dictionary_entry_make(nullptr, &none, 0);
}
W m_entry_free(W e)
{
    dictionary_entry_free(E(e));
    return nullptr;
}
W m_entry_getkey(W e)
{
    return dictionary_entry_getkey(E(e));
}
// Has no error code to give: the value goes to out and the answer is null.
W m_entry_getvalue(W e, W out)
{
    dictionary_entry_getvalue(E(e), static_cast<atom *>(out));
    return nullptr;
}
W m_entry_getvalues(W e, W ac, W av)
{
    dictionary_entry_getvalues(E(e), static_cast<long *>(ac), static_cast<atom **>(av));
    return nullptr;
}

struct MethodEntry {
    const char *name;
    method fn;
};

// F is deduced, so functions with different numbers of parameters fit one table. The cast drops
// the signature, and a caller must pass the words the function expects.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Each class is filled only if class_new gave one, so a failure of one does not stop the other.
void make_classes()
{
    ruvclass *entry = class_new("dictionary_entry", M(m_entry_new), M(m_entry_free),
                                static_cast<long>(sizeof(dictionary_entry)), nullptr, 0);
    if (entry) {
        const MethodEntry methods[] = {
            {"getkey", M(m_entry_getkey)},
            {"getvalue", M(m_entry_getvalue)},
            {"getvalues", M(m_entry_getvalues)},
        };
        // Added as atomtype_cant because the arguments are raw words, not atoms that could be
        // checked and converted.
        for (const MethodEntry &m : methods) class_addmethod(entry, m.fn, m.name, atomtype_cant, 0);
    }

    ruvclass *dict =
        class_new("dictionary", M(m_new), M(m_free), static_cast<long>(sizeof(dictionary)), nullptr, 0);
    if (dict) {
        // Mostly short-lived (a document being read): kept apart from the pooled records.
        object_pool_keep_apart(dict);
        const MethodEntry methods[] = {
            {"appendlong", M(m_appendlong)},
            {"appendfloat", M(m_appendfloat)},
            {"appendsym", M(m_appendsym)},
            {"appendatom", M(m_appendatom)},
            {"appendatoms", M(m_appendatoms)},
            {"appendatomarray", M(m_appendatomarray)},
            {"appenddictionary", M(m_appenddictionary)},
            {"getlong", M(m_getlong)},
            {"getfloat", M(m_getfloat)},
            {"getsym", M(m_getsym)},
            {"getatom", M(m_getatom)},
            {"getatoms", M(m_getatoms)},
            {"copyatoms", M(m_copyatoms)},
            {"getatomarray", M(m_getatomarray)},
            {"getdictionary", M(m_getdictionary)},
            {"get_ex", M(m_get_ex)},
            {"getentrycount", M(m_getentrycount)},
            {"getkeys", M(m_getkeys)},
            {"getorderedkeys", M(m_getorderedkeys)},
            {"freekeys", M(m_freekeys)},
            {"deleteentry", M(m_deleteentry)},
            {"clear", M(m_clear)},
            {"funall", M(m_funall)},
            {"object_clone", M(m_clone)},
            {"newcopy", M(m_clone)},
            {"copyunique", M(m_copyunique)},
            {"readonly", M(m_readonly)},
            {"serializeblob", M(m_serializeblob)},
            {"deserializeblob", M(m_deserializeblob)},
        };
        for (const MethodEntry &m : methods) class_addmethod(dict, m.fn, m.name, atomtype_cant, 0);
    }
    // Set last, when both method tables are complete.
    s_entry_class = entry;
    s_dictionary_class = dict;
}

}  // namespace

void dictionary_initclass(void)
{
    // Registered: nothing is left to do (every new instance comes through here).
    if (s_registered.load(std::memory_order_acquire)) return;
    // Threads arriving together wait here until the classes are made. A call before obex_init
    // stops after this step with s_registered still false; a later one passes straight through and
    // registers.
    std::call_once(s_once, make_classes);
    // Made before obex_init (by an early dictionary_new), registered once the namespaces
    // exist: the string class stands before them.
    if (s_dictionary_class && obex_init_started() && !s_registered.exchange(true)) {
        // Reached by one thread only, since exchange answers false just to the first caller.
        class_register(gensym("nobox"), s_dictionary_class);
        if (s_entry_class) class_register(gensym("nobox"), s_entry_class);
    }
}

// Creates nothing: the answer is null until dictionary_initclass has made the class.
ruvclass *dictionary_getclass(void)
{
    return s_dictionary_class;
}

ruvclass *dictionary_entry_getclass(void)
{
    return s_entry_class;
}
