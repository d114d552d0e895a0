// The parameter system's start-up, and the class interface through which box classes
// and bundles reach it: parameter defaults kept in a class's prototype, messages
// wrapped with pre and post steps, one attribute read and written by info code, the
// decoding of a parameter object's notifications for its owner, and queries.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/objects/parameter_hooks.h"
#include "params/param_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace params;

void parameter_init()
{
    syms();
    // The info codes' names are made at the first look-up of one.
    // Parameter objects are made by name: their class is made at the first.
    class_register_deferred(syms().nobox, syms().param_object, param_object_classinit);
    attr_param_init();
    param_global_init();
    // Hubs are made by name too, for the first parameter of a patcher tree.
    class_register_deferred(syms().nobox, syms().param_hub, param_hub_classinit);
}

void parameter_free()
{
    parameter_symtab_free();
    parameter_colors_free();
    parameter_text_free();
}

namespace {

// Finds the class's own dictionary of parameter defaults, kept as a sub-dictionary inside the
// class prototype. With make false a missing one gives null, so a mere query never leaves an empty
// dictionary behind. A null class or a class without a prototype gives null either way.
dictionary *prototype_of(ruvclass *c, bool make)
{
    dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    if (!proto) return nullptr;
    object *sub = nullptr;
    if (dictionary_getdictionary(proto, syms().parameter_prototype, &sub) == RUV_ERR_NONE && sub)
        return reinterpret_cast<dictionary *>(sub);
    if (!make) return nullptr;
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(proto, syms().parameter_prototype, reinterpret_cast<object *>(d));
    return d;
}

// True only if the owner has a parameter object and it is enabled. The wrappers below test this,
// so a box that is not in parameter mode runs its real method with no pre or post step and no
// value stored.
bool mode_on(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    return p && p->enabled;
}

typedef void *(*longfn)(object *, atom_long);
typedef double (*floatfn)(object *, double);
typedef void *(*anyfn)(object *, symbol *, long, atom *);

// The role attributes hold function pointers stored as if they were object pointers. This casts
// them back; the result must never be treated as an object.
method method_attr(object *mo, symbol *role)
{
    return mo ? reinterpret_cast<method>(object_attr_getobj(mo, role)) : nullptr;
}

// A bang carries no value, so only the real method is asked for and nothing is written to the
// value.
void parameter_default_bang(object *x)
{
    method real = nullptr;
    parameter_get_methods(x, gensym("bang"), 0, &real, nullptr, nullptr);
    if (real) reinterpret_cast<void (*)(object *)>(real)(x);
}

// The pre step may replace the value, and the real method and the storing step both see the
// result: with a pre step that caps at 100, an int of 150 reaches the real method and valueof as
// 100.
void parameter_default_int(object *x, atom_long v)
{
    method real = nullptr, pre = nullptr, post = nullptr;
    parameter_get_methods(x, gensym("int"), 1, &real, &pre, &post);
    // Read once, before the real method runs, so the pre and post steps are taken or skipped
    // together even if the real method changes the mode.
    const bool on = mode_on(x);
    if (on && pre) v = reinterpret_cast<atom_long (*)(object *, atom_long)>(pre)(x, v);
    if (real) reinterpret_cast<void (*)(object *, atom_long)>(real)(x, v);
    if (!on) return;
    if (post) reinterpret_cast<void (*)(object *, atom_long)>(post)(x, v);
    else {
        // A post step takes over the storing of the value. Only without one does the wrapper write
        // the owner's valueof itself.
        object_attr_setlong(x, syms().valueof, v);
        (void)object_attr_getlong(x, syms().valueof);
    }
}

void parameter_default_float(object *x, double v)
{
    method real = nullptr, pre = nullptr, post = nullptr;
    parameter_get_methods(x, gensym("float"), 1, &real, &pre, &post);
    const bool on = mode_on(x);
    if (on && pre) v = reinterpret_cast<double (*)(object *, double)>(pre)(x, v);
    if (real) reinterpret_cast<void (*)(object *, double)>(real)(x, v);
    if (!on) return;
    if (post) reinterpret_cast<void (*)(object *, double)>(post)(x, v);
    else {
        object_attr_setfloat(x, syms().valueof, v);
        (void)object_attr_getfloat(x, syms().valueof);
    }
}

// Unlike the int and float wrappers, the pre step's return is dropped here. It can affect what
// follows only by editing the atoms in place, since the real and post methods get the same pointer
// and count.
void parameter_default_anything(object *x, symbol *s, long ac, atom *av)
{
    method real = nullptr, pre = nullptr, post = nullptr;
    parameter_get_methods(x, s, 1, &real, &pre, &post);
    const bool on = mode_on(x);
    if (on && pre) reinterpret_cast<anyfn>(pre)(x, s, ac, av);
    if (real) reinterpret_cast<anyfn>(real)(x, s, ac, av);
    if (!on) return;
    if (post) {
        reinterpret_cast<anyfn>(post)(x, s, ac, av);
    } else if (s == syms().list) {
        object_attr_setvalueof(x, syms().valueof, ac, av);
    } else {
        // A selector other than list belongs to the value and goes in front: foo 1 2 is stored as
        // three atoms, while list 1 2 is stored as two. With no arguments the selector alone is
        // stored.
        std::vector<atom> all(static_cast<size_t>(ac + 1));
        atom_setsym(&all[0], s);
        for (long i = 0; i < ac; ++i) all[static_cast<size_t>(i + 1)] = av[i];
        object_attr_setvalueof(x, syms().valueof, ac + 1, all.data());
    }
}

}  // namespace

long class_parameter_setinfo(ruvclass *c, long code, long count, atom *atoms)
{
    symbol *name = object_parameter_type2symbol(code);
    if (name == syms().empty || !c || !dictionary_prototypefromclass(c)) return -1;
    dictionary *d = prototype_of(c, true);
    if (!d) return -1;
    // The old entry goes first, so a default set twice holds just the last value, even when the
    // number of atoms differs.
    if (dictionary_hasentry(d, name)) dictionary_deleteentry(d, name);
    return count == 1 ? dictionary_appendatom(d, name, atoms) : dictionary_appendatoms(d, name, count, atoms);
}

// Reads a default without creating the defaults dictionary. A class that never had one set answers
// -1.
long class_parameter_getinfo(ruvclass *c, long code, long *count, atom **atoms)
{
    symbol *name = object_parameter_type2symbol(code);
    if (name == syms().empty || !c || !dictionary_prototypefromclass(c)) return -1;
    dictionary *d = prototype_of(c, false);
    if (!d || !count || !atoms) return -1;
    long n = 0;
    atom *av = nullptr;
    const long err = dictionary_getatoms(d, name, &n, &av);
    // On a failed look-up the caller's count and atoms stay as they were; they are cleared only
    // once there is something to copy.
    if (err != RUV_ERR_NONE) return err;
    *count = 0;
    *atoms = nullptr;
    return copyatoms(n, av, count, atoms);
}

// The variable arguments depend on flags and come in a fixed order: for bit 4, the wrapper to
// call; otherwise the pre method if bit 1 is set and the post method if bit 2 is set; then the
// argument types, ended by 0. A flag passed without its pointer would shift every later read.
long class_parameter_addmethod(ruvclass *c, method m, const char *name, long flags, ...)
{
    if (!c) return -2;
    va_list ap;
    va_start(ap, flags);
    method called = m, real = nullptr, pre = nullptr, post = nullptr;
    // This bit wins over the others: the method is registered as it stands, with no wrapper and no
    // roles.
    if (flags & 0x8000) {
        called = m;
    } else if (flags & 4) {
        // The caller brings its own wrapper here. It answers the message, and m is kept as the
        // real method for the wrapper to find through parameter_get_methods.
        called = va_arg(ap, method);
        real = m;
    } else {
        const std::string n = name;
        // The wrapper's C signature must fit what the message delivers, so it is chosen by name:
        // bang, int and float have their own, and every other name gets the selector, count and
        // atoms form.
        called = n == "bang"    ? reinterpret_cast<method>(parameter_default_bang)
                 : n == "int"   ? reinterpret_cast<method>(parameter_default_int)
                 : n == "float" ? reinterpret_cast<method>(parameter_default_float)
                                : reinterpret_cast<method>(parameter_default_anything);
        real = m;
        if (flags & 1) pre = va_arg(ap, method);
        if (flags & 2) post = va_arg(ap, method);
    }
    int types[8] = {0};
    // Reads at most seven types and stops at the first 0. The unread slots stay 0, so the list
    // handed to class_addmethod is ended however short it is.
    for (int i = 0; i < 7; ++i) {
        types[i] = va_arg(ap, int);
        if (!types[i]) break;
    }
    va_end(ap);
    class_addmethod(c, called, name, types[0], types[1], types[2], types[3], types[4], types[5], types[6], 0);
    // The method object class_addmethod made for the entry is the one the class's
    // method-object table answers messages with: it keeps the entry's types, and the
    // parameter roles go on it. Another object in its place would be called without
    // the message's arguments by every look-up through the table (a class whose
    // objects have methods of their own, a class of many methods), and entries kept
    // of the one it replaced would outlive it.
    object *mo = class_getmethod_object(c, gensym(name));
    if (!mo) return 0;
    // Writes a role on the method object. An attribute that is already there is overwritten even
    // with null, so registering again without a pre step clears the earlier one; a new attribute
    // is made only for a non-null method.
    auto store = [&](symbol *role, method f) {
        if (object_attr_get(mo, role)) {
            object_attr_setobj(mo, role, reinterpret_cast<object *>(f));
            return;
        }
        if (!f) return;
        object *a = attribute_new(role->name, gensym("object"), 0, nullptr, nullptr);
        if (!a) return;
        // The method object takes the attribute over only on success; otherwise it is still held
        // here and is freed.
        if (object_addattr(mo, a) == RUV_ERR_NONE)
            object_attr_setobj(mo, role, reinterpret_cast<object *>(f));
        else
            object_free(a);
    };
    store(syms().real_method, real);
    store(syms().pre_method, pre);
    store(syms().post_method, post);
    return 0;
}

// Looks up the roles that class_parameter_addmethod stored. The outputs are nulled first, so a
// caller can test them without a return code. With prepost 0 the pre and post outputs stay null.
void parameter_get_methods(object *x, symbol *name, long prepost, method *real, method *pre, method *post)
{
    if (real) *real = nullptr;
    if (pre) *pre = nullptr;
    if (post) *post = nullptr;
    auto *table = static_cast<hashtab *>(class_extra_lookup(object_class(x), syms().methods));
    if (!table) return;
    void *mo = nullptr;
    // A message with no entry of its own is served by the class's anything entry, as the dispatch
    // of a catch-all method needs.
    if (hashtab_lookup(table, name, &mo) != RUV_ERR_NONE || !mo) hashtab_lookup(table, gensym("anything"), &mo);
    if (!mo) return;
    if (real) *real = method_attr(O(mo), syms().real_method);
    if (prepost) {
        if (pre) *pre = method_attr(O(mo), syms().pre_method);
        if (post) *post = method_attr(O(mo), syms().post_method);
    }
}

long object_parameter_getinfo(object *owner, long code, long *count, atom **atoms)
{
    // Code 35 is the device state, which belongs to the hub and not to one parameter. It is
    // therefore answered before the test for parameter mode, and reads 0 when there is no hub.
    if (code == 35) {
        object *hub = object_parameter_get_hub(owner);
        const long state = hub ? reinterpret_cast<long>(object_method(hub, syms().getdevicestate)) : 0;
        if (!count || !atoms) return -1;
        char alloc = 0;
        if (atom_alloc_array(1, count, atoms, &alloc) != RUV_ERR_NONE) return -1;
        atom_setlong(*atoms, state);
        return 0;
    }
    if (!count || !atoms || !object_parameter_is_parameter(owner)) return -1;
    symbol *name = object_parameter_type2symbol(code);
    if (name == syms().empty) return -1;
    *count = 0;
    *atoms = nullptr;
    return object_attr_getvalueof(object_parameter_getparameter(owner), name, count, atoms);
}

long object_parameter_setinfo(object *owner, long code, long count, atom *atoms)
{
    if (code == 35 || !atoms || count <= 0 || !object_parameter_is_parameter(owner)) return -1;
    object *p = object_parameter_getparameter(owner);
    symbol *name = object_parameter_type2symbol(code);
    if (name == syms().empty || !object_attr_get(p, name)) return -1;
    // Writing a read-only attribute is passed over quietly: the caller gets 0, not an error, and
    // the value stays.
    if (object_attr_attr_getlong(p, name, syms().readonly)) return 0;
    return object_attr_setvalueof(p, name, count, atoms);
}

// Turns a parameter object's notification into a code with atoms. The record is reset first, so a
// return of 0 always leaves code -1 and no atoms; 1 means that the record was filled in.
int object_parameter_notify(object *owner, symbol *, symbol *message, void *sender, void *data,
                            param_notify_record *record)
{
    if (!record) return 0;
    record->code = -1;
    record->count = 0;
    record->atoms = nullptr;
    if (!is_param(O(sender))) return 0;
    if (message == syms().attr_modified) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, syms().getname)) : nullptr;
        const long code = object_parameter_symbol2type(name);
        if (code < 0) return 0;
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(sender, name, &n, &av);
        record->code = code;
        record->count = n;
        record->atoms = av;
        // The owner may show the same setting under a leading underscore: a change of
        // parameter_initial touches the owner's _parameter_initial, so that whoever watches the
        // owner hears of it too.
        const std::string mirror = std::string("_") + name->name;
        if (object_attr_get(owner, gensym(mirror.c_str()))) object_attr_touch(owner, gensym(mirror.c_str()));
        return 1;
    }
    if (message == syms().devicestatechanged) {
        record->code = 35;
        record->count = 1;
        record->atoms = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        // The state travels in the pointer argument itself. It is converted, never dereferenced.
        if (record->atoms) atom_setlong(record->atoms, reinterpret_cast<intptr_t>(data));
        return 1;
    }
    return 0;
}

long object_parameter_is_parameter(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    return p && p->enabled ? 1 : 0;
}

long object_parameter_is_initialized(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    return p && p->enabled && p->initialized ? 1 : 0;
}

// Gives 0 without an enabled parameter, which is also a valid order. Callers who need to tell them
// apart must ask object_parameter_is_parameter.
atom_long object_parameter_get_order(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    return p && p->enabled ? p->order : 0;
}

long object_parameter_wants_focus(object *owner)
{
    if (!object_parameter_is_parameter(owner)) return -1;
    object *hub = object_parameter_get_hub(owner);
    if (!hub) return -1;
    if (zgetfn(hub, syms().wantsfocus)) object_method(hub, syms().wantsfocus, object_parameter_getparameter(owner));
    return 0;
}

// Makes the present value the initial one. The value is read from the owner, but stored on the
// owner's value attribute.
long object_parameter_current_to_initial(object *owner)
{
    if (!object_parameter_is_parameter(owner)) return -1;
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(owner, syms().valueof, &n, &av) == RUV_ERR_NONE && n > 0) {
        if (object *va = owner_valueattr(owner)) object_attr_setvalueof(va, A("parameter_initial"), n, av);
    }
    // The pointer began as null and was filled by the read, so the free covers both outcomes.
    sysmem_freeptr(av);
    if (object_attr_get(owner, gensym("_parameter_initial"))) object_attr_touch(owner, gensym("_parameter_initial"));
    return 0;
}

// The count is zeroed up front, so without a device, an automated parameter or a device method for
// it the caller sees no items.
long object_parameter_getcontextmenuitems(object *owner, long *count, void *r1, void *r2, void *last)
{
    if (count) *count = 0;
    ParamObject *p = P(object_parameter_getparameter(owner));
    object *device = p ? plugdevice_of(p) : nullptr;
    if (device && is_automated(p) && zgetfn(device, gensym("contextmenu_items")))
        object_method(device, gensym("contextmenu_items"), reinterpret_cast<void *>(p->index), count, r1, r2, last);
    return 0;
}

long object_parameter_contextaction(object *owner, long action)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    object *device = p ? plugdevice_of(p) : nullptr;
    if (device && zgetfn(device, gensym("contextmenu_action")))
        object_method(device, gensym("contextmenu_action"), reinterpret_cast<void *>(p->index),
                      reinterpret_cast<void *>(action));
    return 0;
}

namespace {

// Runs during static initialisation for its side effect alone: it fills the hook tables through
// which the kernel and the patcher reach the parameter system. The bool only gives the lambda
// something to initialise.
[[maybe_unused]] const bool g_installed = [] {
    ParameterHooks &k = parameter_hooks();
    k.init = parameter_init;
    k.shutdown = parameter_free;
    k.class_init = class_parameter_init;
    k.object_alloc = object_parameter_alloc;
    patcher_hooks().parameter_hub = parameter_get_hub_for_patcher;
    patcher_hooks().parameter_find = object_parameter_get_param_object;
    return true;
}();

}  // namespace
