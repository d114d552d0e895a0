// Command tables of window and controller classes (a handler and an enabler per
// command name, kept in the class's extras), and small helpers of typed calls:
// patcher-argument replacement, atom copies, class-checked object atoms, the
// plain method getter and the method retired messages are bound to.
#include <cstring>
#include <vector>

#include "kernel/objects/dispatch_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv_dispatch_internal::fn_cast;

symbol *commandtab_key()
{
    static symbol *s = gensym("commandtab");
    return s;
}

symbol *enablertab_key()
{
    static symbol *s = gensym("enablertab");
    return s;
}

// The class's table under key, made (read-only) on first use when `make` is set.
hashtab *command_table(ruvclass *c, symbol *key, bool make)
{
    if (!c) return nullptr;
    auto *table = static_cast<hashtab *>(class_extra_lookup(c, key));
    if (table || !make) return table;
    table = hashtab_new(0);
    if (!table) return nullptr;
    hashtab_readonly(table, 1);
    if (class_extra_store(c, key, reinterpret_cast<object *>(table)) != RUV_ERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

ruv_err lookup_fn(void *x, symbol *key, symbol *name, method *out)
{
    if (object_isnogood(x) || !name) return RUV_ERR_GENERIC;
    hashtab *table = command_table(object_class(x), key, false);
    void *value = nullptr;
    if (!table || hashtab_lookup(table, name, &value) != RUV_ERR_NONE || !value) return RUV_ERR_GENERIC;
    if (out) *out = reinterpret_cast<method>(value);
    return RUV_ERR_NONE;
}

}  // namespace

// ---- commands --------------------------------------------------------------------

ruv_err class_addcommand(ruvclass *c, method handler, method enabler, method m, const char *commandname)
{
    if (!c || !commandname || !handler) return RUV_ERR_INVALID_PTR;
    symbol *name = gensym(commandname);
    const ruv_err r = class_addmethod(c, m ? m : handler, commandname, atomtype_gimmeback, 0);
    if (r != RUV_ERR_NONE) return r;
    hashtab *commands = command_table(c, commandtab_key(), true);
    if (!commands) return RUV_ERR_OUT_OF_MEMORY;
    hashtab_storeflags(commands, name, reinterpret_cast<void *>(handler), ELEMENT_PLAIN);
    if (enabler) {
        hashtab *enablers = command_table(c, enablertab_key(), true);
        if (!enablers) return RUV_ERR_OUT_OF_MEMORY;
        hashtab_storeflags(enablers, name, reinterpret_cast<void *>(enabler), ELEMENT_PLAIN);
    }
    return RUV_ERR_NONE;
}

ruv_err object_getcommand(void *x, symbol *name, method *handler)
{
    return lookup_fn(x, commandtab_key(), name, handler);
}

ruv_err object_getenabler(void *x, symbol *name, method *enabler)
{
    return lookup_fn(x, enablertab_key(), name, enabler);
}

long object_handlecommand(void *x, symbol *name, long count, atom *values, atom *result)
{
    method handler = nullptr;
    if (object_getcommand(x, name, &handler) != RUV_ERR_NONE || !handler) return 0;
    return fn_cast<command_fn>(handler)(x, name, count, values, result);
}

long object_commandenabled(void *x, symbol *name)
{
    method enabler = nullptr;
    if (object_getenabler(x, name, &enabler) != RUV_ERR_NONE || !enabler) return 0;
    return fn_cast<enabler_fn>(enabler)(x, name);
}

// ---- other helpers -----------------------------------------------------------------

ruv_err object_replaceargs(void *x, long count, atom *values, char mark, char keep)
{
    static symbol *s_patcher = gensym("#P");
    static symbol *s_arguments = gensym("arguments");
    object *patcher = nullptr;
    if (object_isnogood(x) || object_obex_lookup(x, s_patcher, &patcher) != RUV_ERR_NONE || !patcher)
        return RUV_ERR_GENERIC;
    long argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(patcher, s_arguments, &argc, &argv);
    // Argument k is element k: element 0 stands for the slot before the first argument.
    std::vector<atom> args(static_cast<size_t>(argc > 0 ? argc : 0) + 1);
    atom_setlong(&args[0], 0);
    if (argv && argc > 0) std::memcpy(args.data() + 1, argv, sizeof(atom) * static_cast<size_t>(argc));
    if (argv) sysmem_freeptr(argv);
    if (values)
        for (long i = 0; i < count; ++i)
            atom_replacearg(values + i, static_cast<long>(args.size()), args.data(), mark, keep, 0);
    return RUV_ERR_NONE;
}

void atom_copy(long count, const atom *source, atom *destination)
{
    if (count <= 0 || !source || !destination) return;
    std::memmove(destination, source, sizeof(atom) * static_cast<size_t>(count));
}

void *atom_getobjclass(const atom *a, symbol *classname)
{
    if (!a || a->type != atomtype_obj) return nullptr;
    void *obj = a->value.v_obj;
    if (object_isnogood(obj) || object_classname(obj) != classname) return nullptr;
    return obj;
}

method my_object_getmethod(void *x, symbol *selector)
{
    method m = object_getmethod(x, selector);
    if (!m || m == object_getmethod(nullptr, selector)) return nullptr;
    return m;
}

void object_method_obsolete(void *, symbol *, long, atom *) {}
