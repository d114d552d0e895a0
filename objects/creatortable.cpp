// The built-in rows of the legacy creator "#N" (creation names that reach a
// constructor without a registered class of their own), the small constructors that
// belong to the table, and the access to table data by name.
#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jinlet.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// The four typed arguments are packed in the order x, y, w, h, since jpatcher_new takes an atom
// list.
void *qnew_vpatcher(atom_long x, atom_long y, atom_long w, atom_long h)
{
    atom a[4];
    atom_setlong(a + 0, x);
    atom_setlong(a + 1, y);
    atom_setlong(a + 2, w);
    atom_setlong(a + 3, h);
    return jpatcher_new(gensym("vpatcher"), 4, a);
}

void *qnew_float(double f)
{
    return float_new(f);
}

void *qnew_unpack(symbol *, long argc, atom *argv)
{
    return object_new_typed(gensym("box"), gensym("unpack"), argc, argv);
}

void *qnew_stripnote()
{
    return object_new_typed(gensym("box"), gensym("stripnote"), 0, nullptr);
}

// Null is ruled out first, then a nogood object, then another class. The names are compared as
// pointers, which works because gensym gives one symbol per text.
bool is_tabledata(object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == gensym("tabledata");
}

}  // namespace

// Each row's type list, ended by 0, has to agree with the C parameters of its constructor: four
// longs for qnew_vpatcher, one float for qnew_float, a symbol, count and atom array for the
// atomtype_gimme rows.
void c_qnew_builtins(void)
{
    c_addmess(as_method(qnew_vpatcher), gensym("vpatcher"), atomtype_long, atomtype_long, atomtype_long,
              atomtype_long, 0);
    c_addmess(as_method(qpicture_new), gensym("picture"), atomtype_gimme, 0);
    c_addmess(as_method(comlet_new), gensym("comlet"), atomtype_gimme, 0);
    c_addmess(as_method(qnew_float), gensym("f"), atomtype_deffloat, 0);
    c_addmess(as_method(qnew_float), gensym("float"), atomtype_deffloat, 0);
    c_addmess(as_method(qnew_unpack), gensym("unpack"), atomtype_gimme, 0);
    c_addmess(as_method(select_new), gensym("select"), atomtype_gimme, 0);
    c_addmess(as_method(select_new), gensym("sel"), atomtype_gimme, 0);
    c_addmess(as_method(vtable_new), gensym("vtable"), atomtype_gimme, 0);
    c_addmess(as_method(qnew_stripnote), gensym("stripnote"), 0);
    c_addmess(as_method(swap_new), gensym("swap"), atomtype_gimme, 0);
    c_addmess(as_method(swap_new), gensym("fswap"), atomtype_gimme, 0);
    c_addmess(as_method(setclock_new), gensym("setclock"), atomtype_gimme, 0);
    c_addmess(as_method(opened_new), gensym("opened"), atomtype_defsym, atomtype_defsym, 0);
}

long qnew_getclass(void)
{
    return 0;
}

void *vtable_new(symbol *, long argc, atom *argv)
{
    return newload(gensym("table"), argc, argv);
}

void *qpicture_new(symbol *, long, atom *)
{
    // Looks the class up first and gives null when it is not registered; creation arguments are
    // not passed on.
    if (!class_findbyname(gensym("nobox"), gensym("picture"))) return nullptr;
    return object_new_typed(gensym("nobox"), gensym("picture"), 0, nullptr);
}

// Gives 0 when the name is bound to table data, or -1 with handle and size left as they were.
long table_get(symbol *name, void **handle, long *size)
{
    if (!name) return -1;
    auto *o = static_cast<object *>(name->thing);
    // thing may be null or belong to some other kind of object, so its class is checked before any
    // message goes to it.
    if (!is_tabledata(o)) return -1;
    object_method(o, gensym("gettabhandle"), handle);
    object_method(o, gensym("getsize"), size);
    return 0;
}

// Takes the same path from name to object as table_get, with the same return values, but notifies
// "modified" instead of reading.
long table_dirty(symbol *name)
{
    if (!name) return -1;
    auto *o = static_cast<object *>(name->thing);
    if (!is_tabledata(o)) return -1;
    object_notify(o, gensym("modified"), nullptr);
    return 0;
}

void *tabfromhandle(ruv_handle, long)
{
    return nullptr;
}
