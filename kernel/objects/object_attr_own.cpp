// Attributes an object has of its own (the "attributes" table of its extension
// store): adding, deleting and removing them with their notifications, cloning a
// table of attributes onto an object; the per-object attribute lock and the mutex
// object that holds it; and the setter that forwards a value to a typed method.
#include <mutex>

#include "kernel/objects/answers.h"
#include "kernel/objects/object_registry.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

struct Symbols {
    symbol *attributes = gensym("attributes");
    symbol *attr_added = gensym("attr_added");
    symbol *attr_deleted = gensym("attr_deleted");
    symbol *attr_lock = gensym("attr_lock");
    symbol *getname = gensym("getname");
    symbol *typedfun = gensym("typedfun");
    symbol *nobox = gensym("nobox");
    symbol *empty = gensym("");
};

const Symbols &syms()
{
    static const Symbols s;
    return s;
}

// Own tables and attribute locks are made once per object even when two threads
// ask for them first at the same time.
std::mutex g_make_mutex;

hashtab *own_table(void *x)
{
    object *table = nullptr;
    if (object_obex_lookup(x, syms().attributes, &table) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<hashtab *>(table);
}

hashtab *own_table_make(void *x)
{
    // The first look-up avoids the mutex once the table exists. The second is needed because two
    // threads can both find nothing: the one that gets the mutex later finds the table the other
    // has stored, instead of replacing it and losing its attributes.
    if (hashtab *t = own_table(x)) return t;
    std::lock_guard<std::mutex> hold(g_make_mutex);
    if (hashtab *t = own_table(x)) return t;
    hashtab *t = hashtab_new(OBEX_SLOTS);
    if (!t) return nullptr;
    if (object_obex_store(x, syms().attributes, reinterpret_cast<object *>(t)) != RUV_ERR_NONE) {
        object_free(t);
        return nullptr;
    }
    return t;
}

// ---- mutex objects ---------------------------------------------------------------------------

struct mutex_object {
    // Must stay the first member: pointers are cast between object and mutex_object.
    object ob;
    systhread_mutex mutex;
};

ruvclass *g_mutex_class = nullptr;

long mutex_object_lock(mutex_object *m)
{
    return systhread_mutex_lock(m->mutex);
}

long mutex_object_unlock(mutex_object *m)
{
    return systhread_mutex_unlock(m->mutex);
}

long mutex_object_trylock(mutex_object *m)
{
    return systhread_mutex_trylock(m->mutex);
}

void mutex_object_free(mutex_object *m)
{
    // The mutex is null when mutex_object_new could not make it and frees the half-made object.
    if (m->mutex) systhread_mutex_free(m->mutex);
    m->mutex = nullptr;
}

ruvclass *mutex_class()
{
    static std::once_flag once;
    // Runs once even when class_new fails: later calls then answer null without trying again. The
    // global is set after the methods are added, so no caller gets a class that lacks them.
    std::call_once(once, [] {
        ruvclass *c = class_new("mutex_object", reinterpret_cast<method>(mutex_object_new),
                                reinterpret_cast<method>(mutex_object_free), sizeof(mutex_object), nullptr,
                                atomtype_cant, 0);
        if (!c) return;
        class_addmethod(c, reinterpret_cast<method>(mutex_object_lock), "lock", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(mutex_object_unlock), "unlock", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(mutex_object_trylock), "trylock", atomtype_cant, 0);
        class_register(syms().nobox, c);
        g_mutex_class = c;
    });
    return g_mutex_class;
}

mutex_object *attr_lock_of(void *x)
{
    object *m = nullptr;
    object_obex_lookup(x, syms().attr_lock, &m);
    // The slot is read by name only, so the class is compared before the cast.
    return m && object_class(m) == g_mutex_class ? reinterpret_cast<mutex_object *>(m) : nullptr;
}

}  // namespace

extern "C" {

ruv_err object_addattr(void *x, object *attribute)
{
    if (!object_live(x) || !object_live(attribute)) return RUV_ERR_INVALID_PTR;
    auto *name = static_cast<symbol *>(object_method(attribute, syms().getname));
    if (!name || name == syms().empty) return RUV_ERR_INVALID_PTR;
    hashtab *t = own_table_make(x);
    // On success the table holds the attribute; on an error it is still the caller's, as
    // object_attrhash_apply shows by freeing its clone.
    if (!t || hashtab_store(t, name, attribute) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    // Called after the store. If the count moved first, another thread could search in between and
    // remember the old answer under the new count.
    ruv_answers::changed();
    object_notify(x, syms().attr_added, attribute);
    return RUV_ERR_NONE;
}

ruv_err object_deleteattr(void *x, symbol *name)
{
    if (!object_live(x) || !name) return RUV_ERR_INVALID_PTR;
    hashtab *t = own_table(x);
    void *attribute = nullptr;
    if (!t || hashtab_lookup(t, name, &attribute) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    // Sent while the attribute is still in the table, so receivers can use it; the delete below
    // comes last.
    object_notify(x, syms().attr_deleted, attribute);
    // The notification may have changed the table.
    if (!(t = own_table(x))) return RUV_ERR_GENERIC;
    return hashtab_delete(t, name);
}

ruv_err object_chuckattr(void *x, symbol *name)
{
    if (!object_live(x) || !name) return RUV_ERR_INVALID_PTR;
    hashtab *t = own_table(x);
    if (!t) return RUV_ERR_GENERIC;
    // Takes the entry out with no notification and does not free the attribute, which passes to
    // the caller.
    return hashtab_chuckkey(t, name);
}

ruv_err object_attrhash_apply(object *x, hashtab *table)
{
    if (!table || !object_live(table) || hashtab_getsize(table) == 0) return RUV_ERR_NONE;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(table, &count, &names);
    for (long i = 0; i < count; i++) {
        void *attribute = nullptr;
        if (hashtab_lookup(table, names[i], &attribute) != RUV_ERR_NONE || !object_live(attribute))
            continue;
        // The object gets clones, so the template table keeps its own attributes. An attribute
        // that is dead, cannot be cloned or is refused is skipped, and the call still reports no
        // error.
        object *clone = object_clone(static_cast<object *>(attribute));
        if (clone && object_addattr(x, clone) != RUV_ERR_NONE) object_free(clone);
    }
    if (names) sysmem_freeptr(names);
    return RUV_ERR_NONE;
}

object *mutex_object_new(long flags)
{
    ruvclass *c = mutex_class();
    if (!c) return nullptr;
    auto *m = static_cast<mutex_object *>(object_alloc(c));
    if (!m) return nullptr;
    if (systhread_mutex_new(&m->mutex, flags) != 0) {
        // Cleared so that the free method, run by object_free, does not release a mutex that was
        // not made.
        m->mutex = nullptr;
        object_free(m);
        return nullptr;
    }
    return &m->ob;
}

ruv_err object_attr_lock(void *x)
{
    // mutex_class comes first because attr_lock_of compares with the class it sets.
    if (!object_live(x) || !mutex_class()) return RUV_ERR_GENERIC;
    mutex_object *m = attr_lock_of(x);
    if (!m) {
        std::lock_guard<std::mutex> hold(g_make_mutex);
        if (!(m = attr_lock_of(x))) {
            object *made = mutex_object_new(SYSTHREAD_MUTEX_RECURSIVE);
            if (!made) return RUV_ERR_GENERIC;
            if (object_obex_store(x, syms().attr_lock, made) != RUV_ERR_NONE) {
                object_free(made);
                return RUV_ERR_GENERIC;
            }
            m = reinterpret_cast<mutex_object *>(made);
        }
    }
    // g_make_mutex has been released by now, so waiting for one object's lock does not keep other
    // threads from making tables or locks. The lock is recursive: a thread that takes it twice
    // must call object_attr_unlock twice.
    return systhread_mutex_lock(m->mutex);
}

ruv_err object_attr_unlock(void *x)
{
    if (!object_live(x)) return RUV_ERR_GENERIC;
    mutex_object *m = attr_lock_of(x);
    if (!m) return RUV_ERR_GENERIC;
    return systhread_mutex_unlock(m->mutex);
}

ruv_err attr_typedfun_set(void *x, void *attribute, long ac, atom *av)
{
    if (!object_live(attribute)) return RUV_ERR_INVALID_PTR;
    // One atom on the stack is offered as the buffer. A getter that answers with a block of its
    // own leaves values pointing elsewhere, and only then is it freed.
    atom value;
    long count = 1;
    atom *values = &value;
    object *mo = nullptr;
    if (object_attr_getvalueof(attribute, syms().typedfun, &count, &values) == RUV_ERR_NONE && count > 0)
        mo = static_cast<object *>(atom_getobj(values));
    if (values != &value && values) sysmem_freeptr(values);
    if (!mo || object_class(mo) != method_object_getclass()) {
        error("attr_typedfun_set: no method object");
        return RUV_ERR_NONE;
    }
    // A null entry is passed on as it is: object_method_typedfun then calls nothing.
    messlist *entry = method_object_getmesslist(mo);
    object_method_typedfun(x, entry, entry ? entry->sel : nullptr, ac, av, nullptr);
    return RUV_ERR_NONE;
}

}  // extern "C"
