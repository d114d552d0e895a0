// Test bundle "ruvoldprobe": a class defined the old way with setup, addint and
// addbang. Its class takes the name the loader asks for, which the object-name table
// may give as another name than the file's.
#include "ruv/legacy.h"
#include "ruv/post.h"

namespace {

struct ruvold {
    object ob;
    atom_long value;
};

messlist *s_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void *ruvold_new(atom_long initial)
{
    auto *x = (ruvold *)obj_new(&s_class, nullptr);
    if (x) x->value = initial;
    return x;
}

void ruvold_int(ruvold *x, atom_long n)
{
    x->value = n;
}

void ruvold_bang(ruvold *x)
{
    object_post(&x->ob, "old value %lld", (long long)x->value);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    setup(&s_class, as_method(ruvold_new), nullptr, (long)sizeof(ruvold), nullptr, atomtype_deflong, 0);
    addint(as_method(ruvold_int));
    addbang(as_method(ruvold_bang));
}
