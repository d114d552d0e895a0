// What the objects wrapping one slab share (the generated-code pass and the
// basis-function generator): the slab made for them and heard by them, the names of the
// slab shader's user parameters, the parameter attributes brought in line with a shader
// read anew, the shader's size parameter "dim1" following the texture being drawn, and
// the private messages that drive all this.
#pragma once

#include <cstddef>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "ruv/core.h"
#include "tzl_gldynamicparam.h"
#include "tzl_glslab.h"

// The part of a host's record these operations keep.
struct tzl_gl_slab_host {
    t_tzl_gl_slab *slab;  // owned
    hashtab *cached;      // owned: the parameter names of the last "cache_params"
};

// Makes the host's slab on the destination under a name of its own, with its shader
// quiet about warnings and named as the slab's `shader`, and lets the host hear the
// slab's notifications. False when no slab could be made.
bool tzl_gl_slab_host_setup(void *owner, tzl_gl_slab_host *host, symbol *dest);
void tzl_gl_slab_host_release(void *owner, tzl_gl_slab_host *host);

// A new table (name -> name) of the parameters of the slab's shader, leaving out "dim1"
// and the input-texture parameters (names beginning with "tin"); empty when the shader
// lists none. The caller frees it with object_free.
hashtab *tzl_gl_slab_host_param_names(void *slab);

// "cache_params": the cache becomes the current parameter names.
void tzl_gl_slab_host_cache_params(tzl_gl_slab_host *host);

// "compare_params", after the slab's shader was read anew: every current parameter gets
// its attribute on the owner, brought in line when the cache holds it, made otherwise;
// cached names now missing lose theirs. A parameter the shader cannot answer is
// reported as the owner's "error creating parameter %s". The cache is left as it is.
void tzl_gl_slab_host_compare_params(void *owner, tzl_gl_slab_host *host);

// Sets the slab shader's "dim1" to the `dim` of the slab's first input texture, else of
// its output texture; nothing without either.
void tzl_gl_slab_host_set_dim_param(void *slab);

// "build_reset": the slab's shader restores its user parameters, telling the owner.
void tzl_gl_slab_host_build_reset(void *owner, tzl_gl_slab_host *host);

// `file` on a host class whose slab does not answer for it: an inert placeholder for old
// patchers, kept out of the inspector.
void tzl_gl_slab_host_add_file_placeholder(t_tzl_class *c);

// The private messages of a host record T with a member `host`: build_reset,
// reset_param, cache_params, compare_params, notify ("recalc" from the slab sets
// "dim1"), palias_to_pname (the name itself) and compiler (the slab); and the slab's
// class as the interface answering what T lacks.
template <typename T>
struct tzl_gl_slab_host_methods {
    static long build_reset(T *x)
    {
        tzl_gl_slab_host_build_reset(x, &x->host);
        return 0;
    }
    static long reset_param(T *x, symbol *name)
    {
        tzl_gl_dynamic_param_reset_param(x, name);
        return 0;
    }
    static long cache_params(T *x)
    {
        tzl_gl_slab_host_cache_params(&x->host);
        return 0;
    }
    static long compare_params(T *x)
    {
        tzl_gl_slab_host_compare_params(x, &x->host);
        return 0;
    }
    static long notify(T *x, symbol *, symbol *msg, void *, void *)
    {
        if (msg == gensym("recalc")) tzl_gl_slab_host_set_dim_param(x->host.slab);
        return 0;
    }
    static void *palias_to_pname(T *, symbol *alias) { return alias; }
    static void *compiler(T *x) { return x->host.slab; }

    static void add(t_tzl_class *c)
    {
        const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
        const tzl_gl_method_entry entries[] = {
            {m(build_reset), "build_reset"},
            {m(reset_param), "reset_param"},
            {m(cache_params), "cache_params"},
            {m(compare_params), "compare_params"},
            {m(notify), "notify"},
            {m(palias_to_pname), "palias_to_pname"},
            {m(compiler), "compiler"},
        };
        tzl_gl_add_methods(c, entries, TZL_METHOD_PRIVATE);
        if (t_tzl_class *slab = tzl_class_findbyname(gensym("tzl_gl_slab")))
            tzl_class_addinterface(c, slab, (long)(offsetof(T, host) + offsetof(tzl_gl_slab_host, slab)), 0);
    }
};
