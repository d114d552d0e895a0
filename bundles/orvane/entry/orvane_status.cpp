// The status class and the start-up function it publishes to the engine.
#include "orvane_status.h"

#include "ruv/class.h"
#include "ruv/symbol.h"
#include "tzl_glgateway.h"
#include "tzl_glinit.h"

namespace {

ruvclass *s_status_class = nullptr;

void *orvanestatus_new(symbol *, long, atom *)
{
    // The allocation comes cleared: no window, no dictionary yet.
    return s_status_class ? object_alloc(s_status_class) : nullptr;
}

void orvanestatus_free(t_orvanestatus *x)
{
    if (x->patcher) object_free(x->patcher);
    if (x->info) object_free(x->info);
}

}  // namespace

extern "C" {

long orvanestatus_initgl(void)
{
    return tzl_gl_init();
}

long orvanestatus_init(void)
{
    ruvclass *c = class_new("orvanestatus", reinterpret_cast<method>(orvanestatus_new),
                            reinterpret_cast<method>(orvanestatus_free), (long)sizeof(t_orvanestatus),
                            nullptr, atomtype_gimme, 0);
    if (!c) return -1;
    class_register(gensym("nobox"), c);
    s_status_class = c;
    gensym("modified");
    gensym("inspectee");
    gensym("set");
    orvanestatus_gl_function_init();
    gensym("orvanestatus_initgl")->thing = reinterpret_cast<void *>(orvanestatus_initgl);
    gensym("orvanestatus_gl_function")->thing = reinterpret_cast<void *>(orvanestatus_gl_function);
    return 0;
}

}  // extern "C"
