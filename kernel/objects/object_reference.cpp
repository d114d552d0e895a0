// Object references: a small object that stands for another one. Its "decorator"
// method answers the referenced object, so messages the reference does not
// understand itself reach that object.
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

struct object_reference {
    object ob;
    object *referenced;
};

ruvclass *g_reference_class = nullptr;

void *reference_decorator(object_reference *x, symbol *)
{
    return x->referenced;
}

}  // namespace

object *object_reference_new(object *x)
{
    if (!g_reference_class) return nullptr;
    auto *r = static_cast<object_reference *>(object_alloc(g_reference_class));
    if (!r) return nullptr;
    r->referenced = x;
    return &r->ob;
}

void object_reference_initclass(void)
{
    if (g_reference_class) return;
    ruvclass *c = class_new("object_reference", reinterpret_cast<method>(object_reference_new), nullptr,
                            sizeof(object_reference), nullptr, atomtype_cant, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(reference_decorator), "decorator", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(object_clone_generic), "object_clone", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_reference_class = c;
}
