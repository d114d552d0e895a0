// Material parameters, their lists and the holder of a material's current list. A list
// holds one reference on each parameter stored in it; a parameter lives while some list
// holds it.
#include <cstring>

#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glattrs.h"
#include "tzl_glmaterialparam.h"

namespace {

t_tzl_class *g_param_class = nullptr;
t_tzl_class *g_holder_class = nullptr;

// Fixes how many floats a parameter's arrays hold. vec3 gives 3; every type other than the three
// vectors, samplers and null included, gives 1, so values[0] exists for each parameter and no
// count exceeds 4.
long count_of(symbol *type)
{
    const char *t = type ? type->name : "";
    if (!std::strcmp(t, "vec2")) return 2;
    if (!std::strcmp(t, "vec3")) return 3;
    if (!std::strcmp(t, "vec4")) return 4;
    return 1;
}

bool begins(symbol *s, const char *prefix)
{
    return s && !std::strncmp(s->name, prefix, std::strlen(prefix));
}

long holder_get_params(tzl_gl_material_shader *x, tzl_gl_material_param_list **place)
{
    return tzl_gl_material_shader_get_params(x, place);
}

}  // namespace

// Answers a reference so that callers can count in place; a function-local static exists from its
// first use on, whatever order the files initialise in.
tzl_gl_material_counters &tzl_gl_material_counting(void)
{
    static tzl_gl_material_counters counters{};
    return counters;
}

tzl_gl_material_counters tzl_gl_material_get_counters(void)
{
    return tzl_gl_material_counting();
}

long tzl_gl_material_param_init(void)
{
    if (g_param_class) return 0;
    t_tzl_class *c =
        tzl_class_new("tzl_gl_material_param", nullptr, tzl_box_method(tzl_gl_material_param_free),
                      (long)sizeof(tzl_gl_material_param), (long)TZL_NEW_POINTERS, 0L);
    if (!c || tzl_class_register(c)) return TZL_ERR_GENERIC;
    g_param_class = c;
    return 0;
}

// The new parameter has zeroed values and belongs to nobody until a list stores it, which raises
// references from 0 to 1. name and alias are the two keys it can be filed under. Answers null when
// the class, the object or an array can't be had.
tzl_gl_material_param *tzl_gl_material_param_new(symbol *name, symbol *alias, symbol *type)
{
    if (tzl_gl_material_param_init()) return nullptr;
    auto *x = static_cast<tzl_gl_material_param *>(tzl_object_alloc(g_param_class));
    if (!x) return nullptr;
    x->name = name;
    x->alias = alias;
    x->type = type;
    x->count = count_of(type);
    x->values = static_cast<float *>(sysmem_newptrclear(x->count * (long)sizeof(float)));
    x->default_values = static_cast<float *>(sysmem_newptrclear(x->count * (long)sizeof(float)));
    x->texture = gensym("");
    x->unit = -1;
    x->references = 0;
    ++tzl_gl_material_counting().params;
    if (!x->values || !x->default_values) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

void tzl_gl_material_param_free(tzl_gl_material_param *x)
{
    if (!x) return;
    if (x->values) sysmem_freeptr(x->values);
    if (x->default_values) sysmem_freeptr(x->default_values);
    x->values = x->default_values = nullptr;
}

long tzl_gl_material_param_is_sampler(tzl_gl_material_param *x)
{
    return x && begins(x->type, "sampler");
}

// Drops one list's hold. With 2 references the parameter stays at 1; with 1 it is freed. The test
// also frees a parameter at 0, one that no list ever took.
void tzl_gl_material_param_release(tzl_gl_material_param *x)
{
    if (!x) return;
    if (x->references-- <= 1) tzl_object_free(x);
}

tzl_gl_material_param_list *tzl_gl_material_param_list_new(void)
{
    ++tzl_gl_material_counting().lists;
    return hashtab_new(10);
}

// A different parameter already filed under the key is taken out and loses a reference before the
// new one moves in, so a key never holds two. One parameter stored in two lists counts 2 and
// survives the end of either.
long tzl_gl_material_param_list_add(tzl_gl_material_param_list *list, symbol *key, tzl_gl_material_param *p)
{
    if (!list || !key || !p) return TZL_ERR_INVALID_PTR;
    void *old = nullptr;
    if (hashtab_lookup(list, key, &old) == 0) {
        hashtab_chuckkey(list, key);
        tzl_gl_material_param_release(static_cast<tzl_gl_material_param *>(old));
    }
    ++p->references;
    hashtab_store_safe(list, key, p);
    return 0;
}

long tzl_gl_material_param_list_add_alias(tzl_gl_material_param_list *list, tzl_gl_material_param *p)
{
    return tzl_gl_material_param_list_add(list, p ? p->alias : nullptr, p);
}

long tzl_gl_material_param_list_add_name(tzl_gl_material_param_list *list, tzl_gl_material_param *p)
{
    return tzl_gl_material_param_list_add(list, p ? p->name : nullptr, p);
}

// The answer is borrowed: no reference is added, so it lasts only while a list holds it.
tzl_gl_material_param *tzl_gl_material_param_list_get_param(tzl_gl_material_param_list *list, symbol *key)
{
    void *p = nullptr;
    if (!list || !key || hashtab_lookup(list, key, &p)) return nullptr;
    return static_cast<tzl_gl_material_param *>(p);
}

// Wraps the function and its argument in one struct, since hashtab_funall passes a single pointer
// on; the struct may live on the stack because the walk ends before this returns. A null list does
// nothing.
void tzl_gl_material_param_list_funall(tzl_gl_material_param_list *list, tzl_gl_material_param_fn fn,
                                       void *arg)
{
    if (!list || !fn) return;
    struct Call {
        tzl_gl_material_param_fn fn;
        void *arg;
    } call{fn, arg};
    hashtab_funall(
        list,
        [](hashtab_entry *e, void *a) -> long {
            auto *c = static_cast<Call *>(a);
            if (e && e->key && e->value) c->fn(static_cast<tzl_gl_material_param *>(e->value), c->arg);
            return 0;
        },
        &call);
}

// Copies from a into b, and only where b already has the same key, so b never gains entries. The
// names, type and default_values in b stay. Merging several lists in turn lets the last one win.
void tzl_gl_material_param_list_merge(tzl_gl_material_param_list *a, tzl_gl_material_param_list *b)
{
    if (!a || !b) return;
    hashtab_funall(
        a,
        [](hashtab_entry *e, void *arg) -> long {
            if (!e || !e->key || !e->value) return 0;
            auto *p = static_cast<tzl_gl_material_param *>(e->value);
            tzl_gl_material_param *q =
                tzl_gl_material_param_list_get_param(static_cast<tzl_gl_material_param_list *>(arg), e->key);
            if (!q) return 0;
            // Types must be the same symbol, except that two samplers whose types both begin with
            // samplerTzl are let through, whatever follows the prefix.
            if (q->type != p->type && !(begins(q->type, "samplerTzl") && begins(p->type, "samplerTzl")))
                return 0;
            const long n = p->count < q->count ? p->count : q->count;
            for (long i = 0; i < n; ++i) q->values[i] = p->values[i];
            q->texture = p->texture;
            q->unit = p->unit;
            return 0;
        },
        b);
}

// Releases every parameter before the table goes. One that another list also holds lives on there.
void tzl_gl_material_param_list_free(tzl_gl_material_param_list *list)
{
    if (!list) return;
    hashtab_funall(
        list,
        [](hashtab_entry *e, void *) -> long {
            if (e && e->value) {
                auto *p = static_cast<tzl_gl_material_param *>(e->value);
                e->value = nullptr;
                tzl_gl_material_param_release(p);
            }
            return 0;
        },
        nullptr);
    hashtab_chuck(list);
}

// ---- the holder ------------------------------------------------------------------------

long tzl_gl_material_shader_init(void)
{
    if (g_holder_class) return 0;
    if (tzl_gl_material_param_init()) return TZL_ERR_GENERIC;
    t_tzl_class *c =
        tzl_class_new("tzl_gl_material_shader", nullptr, tzl_box_method(tzl_gl_material_shader_free),
                      (long)sizeof(tzl_gl_material_shader), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry methods[] = {
        {tzl_box_method(holder_get_params), "get_params"},
        {tzl_box_method(tzl_gl_material_shader_get_param), "get_param"},
        {tzl_box_method(tzl_gl_material_shader_set_params), "set_params"},
        {tzl_box_method(tzl_gl_material_shader_set_param), "set_param"},
        {tzl_box_method(tzl_gl_material_shader_get_description), "get_description"},
    };
    tzl_gl_add_methods(c, methods, TZL_METHOD_PRIVATE);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    g_holder_class = c;
    return 0;
}

tzl_gl_material_shader *tzl_gl_material_shader_new(void)
{
    if (tzl_gl_material_shader_init()) return nullptr;
    auto *x = static_cast<tzl_gl_material_shader *>(tzl_object_alloc(g_holder_class));
    // Without a list, set_param fails and get_param finds nothing until set_params supplies one.
    if (x) x->params = nullptr;
    return x;
}

void tzl_gl_material_shader_free(tzl_gl_material_shader *x)
{
    if (!x) return;
    tzl_gl_material_param_list_free(x->params);
    x->params = nullptr;
}

// Lends the list; the holder still owns it. 0 is also the answer when there is no list, with null
// in *place.
long tzl_gl_material_shader_get_params(tzl_gl_material_shader *x, tzl_gl_material_param_list **place)
{
    if (!x || !place) return TZL_ERR_INVALID_PTR;
    *place = x->params;
    return 0;
}

// With null values this reports only the count. With a count of 0 or a null array it allocates
// one, which the caller must free with sysmem_freeptr. An unknown name leaves count and values
// untouched and still answers 0.
long tzl_gl_material_shader_get_param(tzl_gl_material_shader *x, symbol *name, long *count, atom **values)
{
    if (!x || !count) return 0;
    tzl_gl_material_param *p = tzl_gl_material_param_list_get_param(x->params, name);
    if (!p) return 0;
    const long given = *count;
    *count = p->count;
    if (given == 0 || !values || !*values) {
        if (!values) return 0;
        *values = static_cast<atom *>(sysmem_newptr(p->count * (long)sizeof(atom)));
        if (!*values) {
            *count = 0;
            return -4;
        }
    }
    for (long i = 0; i < p->count; ++i) atom_setfloat(*values + i, p->values[i]);
    return 0;
}

// Takes ownership of list and frees the one it replaces. Passing the current list again must not
// free it, hence the comparison; null empties the holder.
long tzl_gl_material_shader_set_params(tzl_gl_material_shader *x, tzl_gl_material_param_list *list)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (list != x->params) tzl_gl_material_param_list_free(x->params);
    x->params = list;
    return 0;
}

// argv holds the parameter's key, then either one symbol for its texture or numbers for its
// values. Numbers beyond count are ignored and values not given keep theirs: tint 1. 0.5 on a vec3
// sets values[0] and values[1] and leaves values[2].
long tzl_gl_material_shader_set_param(tzl_gl_material_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 2 || !argv || !x->params || atom_gettype(argv) != atomtype_sym) return TZL_ERR_GENERIC;
    tzl_gl_material_param *p = tzl_gl_material_param_list_get_param(x->params, atom_getsym(argv));
    if (!p) return TZL_ERR_GENERIC;
    if (atom_gettype(argv + 1) == atomtype_sym) {
        p->texture = atom_getsym(argv + 1);
        return 0;
    }
    for (long i = 1; i < argc && i - 1 < p->count; ++i) p->values[i - 1] = (float)atom_getfloat(argv + i);
    return 0;
}

// The caller owns the dictionary, which is empty for a null x. A sampler is written as its unit,
// another single value as a float, a vector as an array of its 2 to 4 numbers.
dictionary *tzl_gl_material_shader_get_description(tzl_gl_material_shader *x)
{
    dictionary *d = dictionary_new();
    if (!d || !x) return d;
    tzl_gl_material_param_list_funall(
        x->params,
        [](tzl_gl_material_param *p, void *arg) {
            auto *dict = static_cast<dictionary *>(arg);
            if (p->count < 2) {
                if (tzl_gl_material_param_is_sampler(p))
                    dictionary_appendlong(dict, p->name, p->unit);
                else
                    dictionary_appendfloat(dict, p->name, p->values[0]);
                return;
            }
            atom values[4];
            for (long i = 0; i < p->count && i < 4; ++i) atom_setfloat(values + i, p->values[i]);
            dictionary_appendatomarray(dict, p->name,
                                       reinterpret_cast<object *>(atomarray_new(p->count, values)));
        },
        d);
    return d;
}
