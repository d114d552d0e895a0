// The shader parameters of a wrapped slab as attributes of its host, and the size
// parameter the host keeps equal to the texture the slab draws.
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_gldynamicparam.h"
#include "tzl_glslabhost.h"

namespace {

// Lets a host object own a slab and show that slab's shader parameters as attributes of its own.
// Setup makes the slab and attaches the host to it, and release undoes both. Around a change of
// shader the caller must run the cache step first and the compare step afterwards, since the
// compare works from the names the cache step stored. A separate call sends the drawn texture's
// size to the slab as dim1, which the name listing leaves out.
struct Names {
    symbol *get_shader = gensym("get_shader");
    symbol *getparamlist = gensym("getparamlist");
    symbol *getparamval = gensym("getparamval");
    symbol *dim1 = gensym("dim1");
    symbol *texture = gensym("texture");
    symbol *get_output = gensym("get_output");
    symbol *dim = gensym("dim");
    symbol *param = gensym("param");
    symbol *name = gensym("name");
    symbol *shader = gensym("shader");
    symbol *build_reset = gensym("build_reset");
    symbol *file = gensym("file");
};

Names &names()
{
    static Names n;
    return n;
}

void *shader_of(void *slab)
{
    return slab ? tzl_object_method(slab, names().get_shader) : nullptr;
}

}  // namespace

bool tzl_gl_slab_host_setup(void *owner, tzl_gl_slab_host *x, symbol *dest)
{
    // Made before the slab, so after a false return there is still a table here for the release to
    // free.
    x->cached = hashtab_new(0);
    x->slab = tzl_gl_slab_new(dest ? dest : gensym(""));
    if (!x->slab) return false;
    symbol *slab_name = symbol_unique();
    tzl_attr_setsym(x->slab, names().name, slab_name);
    if (auto *shader = static_cast<tzl_gl_shader *>(shader_of(x->slab))) {
        shader->verbose_warning = 0;
        if (symbol *shader_name = tzl_object_findregisteredname(shader))
            tzl_attr_setsym(x->slab, names().shader, shader_name);
    }
    tzl_object_attach(slab_name, owner);
    return true;
}

void tzl_gl_slab_host_release(void *owner, tzl_gl_slab_host *x)
{
    if (x->slab) {
        // The detach needs the slab's registered name, so it has to come before the slab is freed.
        if (symbol *slab_name = tzl_object_findregisteredname(x->slab)) tzl_object_detach(slab_name, owner);
        tzl_object_free(x->slab);
    }
    x->slab = nullptr;
    if (x->cached) object_free(x->cached);
    x->cached = nullptr;
}

// Takes the snapshot that the compare step measures against. It frees and replaces the old table,
// so run it while the shader still holds its former parameters.
void tzl_gl_slab_host_cache_params(tzl_gl_slab_host *x)
{
    hashtab *now = tzl_gl_slab_host_param_names(x->slab);
    if (x->cached) object_free(x->cached);
    x->cached = now;
}

void tzl_gl_slab_host_build_reset(void *owner, tzl_gl_slab_host *x)
{
    if (void *shader = shader_of(x->slab)) tzl_object_method(shader, names().build_reset, owner);
}

// The table belongs to the caller, which must free it, and it is empty rather than null when the
// shader gives no list.
hashtab *tzl_gl_slab_host_param_names(void *slab)
{
    hashtab *table = hashtab_new(0);
    auto *list =
        static_cast<atomarray *>(tzl_gl_dynamic_param_ask(shader_of(slab), names().getparamlist, nullptr));
    if (!list) return table;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &n, &av);
    for (long i = 0; i < n; ++i) {
        symbol *name = atom_getsym(av + i);
        // The prefix test looks at three characters, so tin0 and tin1 are both left out.
        if (!name || !*name->name || name == names().dim1 || std::strncmp(name->name, "tin", 3) == 0)
            continue;
        hashtab_storesym(table, name, name);
    }
    object_free(list);
    return table;
}

// Looks each present name up in the cached table, where a lookup result of 0 means found. With a
// and b cached and b and c present, b is updated, c is added and a is deleted. The cached table
// itself is left as it was.
void tzl_gl_slab_host_compare_params(void *owner, tzl_gl_slab_host *x)
{
    void *slab = x->slab;
    hashtab *cached = x->cached;
    void *host = owner;
    hashtab *now = tzl_gl_slab_host_param_names(slab);
    auto *shader = static_cast<tzl_gl_shader *>(shader_of(slab));
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(now, &count, &keys);
    for (long i = 0; i < count; ++i) {
        symbol *name = keys[i];
        tzl_gl_shader_param *p = shader ? tzl_gl_shader_getshaderparam(shader, name) : nullptr;
        if (!p) {
            tzl_gl_object_error(host, "error creating parameter %s", name->name);
            continue;
        }
        void *seen = nullptr;
        if (cached && !hashtab_lookup(cached, name, &seen)) {
            tzl_gl_dynamic_param_update_param(host, slab, name, p);
            continue;
        }
        const long n = tzl_gl_dynamic_param_value_count(shader, name);
        if (n < 1) {
            tzl_gl_object_error(host, "error creating parameter %s", name->name);
            continue;
        }
        tzl_gl_dynamic_param_addattr(host, name, n, p);
    }
    if (keys) sysmem_freeptr(keys);
    // Cleared because the second listing is skipped when nothing is cached, and the free below
    // would then release the first list twice.
    keys = nullptr;
    count = 0;
    if (cached) hashtab_getkeys(cached, &count, &keys);
    for (long i = 0; i < count; ++i) {
        void *still = nullptr;
        if (hashtab_lookup(now, keys[i], &still)) tzl_gl_dynamic_param_deleteattr(host, keys[i]);
    }
    if (keys) sysmem_freeptr(keys);
    object_free(now);
}

// A named texture that is registered wins over the slab's output. A texture of 320 by 240 sends
// param dim1 320 240; with no texture, or fewer than two dimensions read, nothing is sent.
void tzl_gl_slab_host_set_dim_param(void *slab)
{
    if (!slab) return;
    symbol *first = tzl_attr_getsym(slab, names().texture);
    void *texture = first && *first->name ? tzl_object_findregistered(first) : nullptr;
    if (!texture) texture = tzl_object_method(slab, names().get_output);
    if (!texture) return;
    long dim[2] = {0, 0};
    if (tzl_attr_getlong_array(texture, names().dim, 2, dim) < 2) return;
    atom args[3];
    atom_setsym(args, names().dim1);
    atom_setlong(args + 1, dim[0]);
    atom_setlong(args + 2, dim[1]);
    tzl_object_method_typed(slab, names().param, 3, args, nullptr);
}

// A class that already has a file attribute keeps it, so call this after the class has added its
// own.
void tzl_gl_slab_host_add_file_placeholder(t_tzl_class *c)
{
    if (!c || tzl_class_attr_get(c, names().file)) return;
    tzl_gl_add_offset_attr(c, {"file", "atom", TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET,
                               reinterpret_cast<method>(object_attr_obsolete_getter),
                               reinterpret_cast<method>(object_attr_obsolete_setter), 0});
    const tzl_gl_attr_label retired[] = {{"file", nullptr, nullptr, nullptr, false, true}};
    tzl_gl_add_attr_labels(c, retired);
}
