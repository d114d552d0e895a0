// Test bundle "ruvprobe": a box class made with class_new that stores an integer
// ("int"), posts it ("bang"), answers it through an out pointer ("get") and says
// how often its entry ran ("entrycount"); it registers the alias "ruvprobe.alias".
#include <stdint.h>

#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

struct ruvprobe {
    object ob;
    atom_long value;
};

ruvclass *s_class = nullptr;
long s_entries = 0;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void *ruvprobe_new(symbol *, long argc, atom *argv)
{
    auto *x = (ruvprobe *)object_alloc(s_class);
    if (x && argc > 0 && argv[0].type == atomtype_long) x->value = argv[0].value.v_long;
    return x;
}

void ruvprobe_int(ruvprobe *x, atom_long n)
{
    x->value = n;
}

void ruvprobe_bang(ruvprobe *x)
{
    object_post(&x->ob, "value %lld", (long long)x->value);
}

void *ruvprobe_get(ruvprobe *x, atom_long *out)
{
    if (!out) return (void *)(intptr_t)-1;
    *out = x->value;
    return nullptr;
}

void *ruvprobe_entrycount(ruvprobe *)
{
    return (void *)(intptr_t)s_entries;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    s_entries++;
    ruvclass *c = class_new("ruvprobe", as_method(ruvprobe_new), nullptr, (long)sizeof(ruvprobe), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(ruvprobe_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(ruvprobe_bang), "bang", 0);
    class_addmethod(c, as_method(ruvprobe_get), "get", atomtype_cant, 0);
    class_addmethod(c, as_method(ruvprobe_entrycount), "entrycount", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_class = c;
    alias("ruvprobe.alias");
}
