// The method-object class: an object holding one method entry, made for every
// method a class gets, so that methods can carry attributes and be found by hash.
#include <cstdarg>
#include <cstring>

#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

ruvclass *g_method_object_class = nullptr;

method_object *as_mo(object *x)
{
    return object_class(x) == g_method_object_class && g_method_object_class
               ? reinterpret_cast<method_object *>(x)
               : nullptr;
}

void *mo_getname(object *x)
{
    method_object *mo = as_mo(x);
    return mo ? mo->entry.sel : nullptr;
}

void *mo_setname(object *x, symbol *name)
{
    method_object_setname(x, name);
    return nullptr;
}

void *mo_getmesslist(object *x)
{
    return method_object_getmesslist(x);
}

void *mo_setmesslist(object *x, messlist *entry)
{
    method_object_setmesslist(x, entry);
    return nullptr;
}

}  // namespace

object *method_object_new(method m, const char *name, ...)
{
    if (!g_method_object_class) return nullptr;
    auto *mo = static_cast<method_object *>(object_alloc(g_method_object_class));
    if (!mo || !m || !name) return mo ? &mo->ob : nullptr;
    mo->entry.sel = gensym(name);
    mo->entry.fn = m;
    va_list ap;
    va_start(ap, name);
    for (int i = 0; i < CLASS_METHOD_MAXTYPES; i++) {
        int t = va_arg(ap, int);
        if (t == 0) break;
        mo->entry.types[i] = static_cast<char>(t);
    }
    va_end(ap);
    return &mo->ob;
}

object *method_object_new_messlist(messlist *entry)
{
    if (!g_method_object_class) return nullptr;
    auto *mo = static_cast<method_object *>(object_alloc(g_method_object_class));
    if (mo && entry) {
        mo->entry = *entry;
        mo->entry.types[7] = 0;
    }
    return mo ? &mo->ob : nullptr;
}

method method_object_getmethod(object *x)
{
    method_object *mo = as_mo(x);
    return mo ? mo->entry.fn : nullptr;
}

void method_object_setmethod(object *x, method m)
{
    if (method_object *mo = as_mo(x)) mo->entry.fn = m;
}

symbol *method_object_getname(object *x)
{
    method_object *mo = as_mo(x);
    return mo ? mo->entry.sel : nullptr;
}

void method_object_setname(object *x, symbol *name)
{
    if (method_object *mo = as_mo(x)) mo->entry.sel = name;
}

messlist *method_object_getmesslist(object *x)
{
    method_object *mo = as_mo(x);
    return mo ? &mo->entry : nullptr;
}

void method_object_setmesslist(object *x, messlist *entry)
{
    method_object *mo = as_mo(x);
    if (!mo || !entry) return;
    mo->entry = *entry;
    mo->entry.types[7] = 0;
}

ruvclass *method_object_getclass(void)
{
    return g_method_object_class;
}

void method_object_initclass(void)
{
    if (g_method_object_class) return;
    ruvclass *c = class_new("method_object", reinterpret_cast<method>(method_object_new), nullptr,
                            sizeof(method_object), nullptr, atomtype_cant, 0);
    if (!c) return;
    // Added before the class is known, so these methods get no method objects of
    // their own (they would be instances of the class being made).
    class_addmethod(c, reinterpret_cast<method>(object_clone_generic), "object_clone", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(mo_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(mo_setname), "setname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(mo_getmesslist), "getmesslist", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(mo_setmesslist), "setmesslist", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_method_object_class = c;
}
