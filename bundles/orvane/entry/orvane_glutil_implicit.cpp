// "tzl_gl_implicit": a drawable that draws nothing and has no destination of its own,
// made by name by code that needs a 3D-object record to stand in for it.
#include <stddef.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glutil.h"

namespace {

struct Implicit {
    object ob;
    void *ob3d;
};

// Leaves out almost every attribute group of the 3D-object base.
constexpr long kImplicitFlags = 0x1947BF;

t_tzl_class *g_implicit_class = nullptr;

void *implicitNew(void)
{
    auto *x = static_cast<Implicit *>(tzl_object_alloc(g_implicit_class));
    if (x) tzl_ob3d_new(x, gensym(""));
    return x;
}

void implicitFree(Implicit *x)
{
    tzl_ob3d_free(x);
}

long doNothing(Implicit *)
{
    return 0;
}

void *registerAs(Implicit *x, symbol *name)
{
    return tzl_object_register(x, name);
}

template <typename F>
method asMethod(F fn)
{
    return reinterpret_cast<method>(fn);
}

}  // namespace

extern "C" long tzl_gl_implicit_init(void)
{
    if (g_implicit_class) return TZL_ERR_NONE;
    t_tzl_class *c = tzl_class_new("tzl_gl_implicit", asMethod(implicitNew), asMethod(implicitFree),
                                   (long)sizeof(Implicit), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(Implicit, ob3d), kImplicitFlags)) return TZL_ERR_GENERIC;
    tzl_class_addmethod(c, asMethod(doNothing), "dest_closing", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, asMethod(doNothing), "dest_changed", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, asMethod(registerAs), "register", (long)TZL_METHOD_PRIVATE, 0L);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    g_implicit_class = c;
    return TZL_ERR_NONE;
}
