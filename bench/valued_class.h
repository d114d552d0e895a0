// The parameter benchmarks' box class: an object whose value is one float, answered
// through "getvalueof" and "setvalueof", with an extension store so that it can be
// parameter-enabled. Each benchmark registers it under a name of its own.
#pragma once

#include <cstddef>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/symbol.h"

namespace bench_valued {

struct Valued {
    object ob;
    void *obex;
    double value;
};

inline ruvclass *&valued_class()
{
    static ruvclass *c = nullptr;
    return c;
}

inline void *valued_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Valued *>(object_alloc(valued_class()));
    if (x) attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

inline void valued_free(Valued *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}

inline long valued_getvalueof(Valued *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}

inline long valued_setvalueof(Valued *x, long ac, atom *av)
{
    if (ac > 0) x->value = atom_getfloat(av);
    return 0;
}

// Registers the class once under `name` as a box class; later calls return it.
inline ruvclass *register_valued(const char *name)
{
    if (ruvclass *c = valued_class()) return c;
    ruvclass *c = class_new(name, reinterpret_cast<method>(valued_new), reinterpret_cast<method>(valued_free),
                            sizeof(Valued), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Valued, obex));
    class_addmethod(c, reinterpret_cast<method>(valued_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(valued_setvalueof), "setvalueof", atomtype_cant, 0);
    class_register(gensym("box"), c);
    valued_class() = c;
    return c;
}

}  // namespace bench_valued
