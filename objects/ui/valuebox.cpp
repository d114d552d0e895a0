// The shared handling of a box's value: every path that changes it goes through
// valuebox_change or valuebox_set, so that the face, the outlets and the attached
// clients never disagree about what a value box holds.
#include "objects/ui/valuebox.h"

#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void value_int(t_valuebox *x, long n)
{
    atom a;
    atom_setlong(&a, n);
    valuebox_change(x, 1, &a);
}

void value_float(t_valuebox *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    valuebox_change(x, 1, &a);
}

void value_list(t_valuebox *x, symbol *, long ac, atom *av)
{
    valuebox_change(x, ac, av);
}

void value_set(t_valuebox *x, symbol *, long ac, atom *av)
{
    valuebox_set(x, ac, av);
}

ruv_err value_getvalueof(t_valuebox *x, long *ac, atom **av)
{
    atom value[VALUEBOX_MAXATOMS];
    const long n = valuebox_value(x, value);
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n > 0 ? n : 1, ac, av, &alloc)) return e;
    for (long i = 0; i < n; ++i) (*av)[i] = value[i];
    *ac = n;
    return RUV_ERR_NONE;
}

ruv_err value_setvalueof(t_valuebox *x, long ac, atom *av)
{
    return valuebox_change(x, ac, av) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

}  // namespace

void valuebox_init(t_valuebox *x, const valuebox_kind *kind)
{
    x->kind = kind;
}

bool valuebox_set(t_valuebox *x, long ac, atom *av)
{
    if (!x->kind || !x->kind->store(x, ac, av)) return false;
    jbox_redraw(&x->b);
    return true;
}

bool valuebox_change(t_valuebox *x, long ac, atom *av)
{
    if (!valuebox_set(x, ac, av)) return false;
    x->kind->send(x);
    static symbol *const modified = gensym("modified");
    object_notify(x, modified, nullptr);
    return true;
}

void valuebox_send(t_valuebox *x)
{
    if (x->kind) x->kind->send(x);
}

long valuebox_value(t_valuebox *x, atom *out)
{
    return x->kind ? x->kind->read(x, out, VALUEBOX_MAXATOMS) : 0;
}

void valuebox_initclass(ruvclass *c)
{
    class_addmethod(c, M(value_int), "int", atomtype_long, 0);
    class_addmethod(c, M(value_float), "float", atomtype_float, 0);
    class_addmethod(c, M(value_list), "list", atomtype_gimme, 0);
    class_addmethod(c, M(value_set), "set", atomtype_gimme, 0);
    class_addmethod(c, M(valuebox_send), "bang", 0);
    class_addmethod(c, M(value_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(value_setvalueof), "setvalueof", atomtype_cant, 0);
}
