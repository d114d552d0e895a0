// A box class for benchmarks that counts the integers reaching it and keeps the last
// one, so that a benchmark can check that nothing was lost on the way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruvbench {

struct CountingSink {
    object ob;
    int64_t count;
    atom_long last;
    void *obex;
};

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline ruvclass *&counting_sink_class()
{
    static ruvclass *c = nullptr;
    return c;
}

inline void counting_sink_int(CountingSink *x, atom_long n)
{
    ++x->count;
    x->last = n;
}

inline void *counting_sink_new(symbol *)
{
    return object_alloc(counting_sink_class());
}

// Registers the class in "box" under the name, once.
inline ruvclass *register_counting_sink(const char *name)
{
    ruvclass *&c = counting_sink_class();
    if (c) return c;
    c = class_new(name, as_method(counting_sink_new), nullptr, sizeof(CountingSink), nullptr, atomtype_defsym,
                  0);
    class_obexoffset_set(c, offsetof(CountingSink, obex));
    class_addmethod(c, as_method(counting_sink_int), "int", atomtype_long, 0);
    class_register(gensym("box"), c);
    return c;
}

}  // namespace ruvbench
