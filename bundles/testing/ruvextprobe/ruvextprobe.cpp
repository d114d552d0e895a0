// Test bundle "ruvextprobe": a box class of its own, for the test that loads an
// "extensions" folder. A bundle's classes stay for the rest of the process, so this
// one is loaded by that test alone and no other test can find it already there.
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

struct ruvextprobe {
    object ob;
};

ruvclass *s_class = nullptr;

void *ruvextprobe_new(symbol *, long, atom *)
{
    return object_alloc(s_class);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    ruvclass *c = class_new("ruvextprobe", reinterpret_cast<method>(ruvextprobe_new), nullptr,
                            (long)sizeof(ruvextprobe), nullptr, atomtype_gimme, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
