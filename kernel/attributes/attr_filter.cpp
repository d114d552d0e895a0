// Filters that change attribute values on their way in or out: the clip filter
// (scale, lower and upper bound, stored back as integers or floats by its type)
// and the procedure filter; and the helpers that make one for an attribute and
// install it.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernel/attributes/attr_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv_attr;

struct clip_filter {
    object ob;
    symbol *type;
    double scale, min, max;
    char usescale, usemin, usemax;
};

struct proc_filter {
    object ob;
    method proc;
};

ruvclass *g_clip_class = nullptr;
ruvclass *g_proc_class = nullptr;

// Truncated toward zero and kept within the integer range; not-a-number gives 0.
atom_long to_integer(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<atom_long>(v);
}

ruv_err clip_filter_run(clip_filter *f, symbol *, long ac, atom *av, void *, void *)
{
    if (!f || ac <= 0 || !av) return RUV_ERR_NONE;
    const Type t = type_of(f->type);
    const bool integer = t == Type::Char || t == Type::Long || t == Type::Int32 || t == Type::AtomLong;
    const bool floating = t == Type::Float32 || t == Type::Float64;
    if (!integer && !floating) return RUV_ERR_NONE;
    for (long i = 0; i < ac; i++) {
        double v = atom_getfloat(av + i);
        if (f->usescale) v *= f->scale;
        if (f->usemin && v < f->min) v = f->min;
        if (f->usemax && v > f->max) v = f->max;
        if (integer)
            atom_setlong(av + i, to_integer(v));
        else
            atom_setfloat(av + i, v);
    }
    return RUV_ERR_NONE;
}

ruv_err proc_filter_run(proc_filter *f, symbol *, long ac, atom *av, void *owner, void *attribute)
{
    if (!f || !owner || !attribute || !f->proc) return RUV_ERR_INVALID_PTR;
    return fn_cast<attr_filterproc>(f->proc)(owner, attribute, ac, av);
}

long proc_filter_setproc(proc_filter *f, method proc)
{
    f->proc = proc;
    return RUV_ERR_NONE;
}

method proc_filter_getproc(proc_filter *f)
{
    return f->proc;
}

object *filter_clone(object *f)
{
    return object_clone_generic(f);
}

void add_field(ruvclass *c, const char *name, symbol *type, size_t offset)
{
    if (object *a = attr_offset_new(name, type, 0, nullptr, nullptr, static_cast<long>(offset)))
        if (class_addattr(c, a) != RUV_ERR_NONE) object_free(a);
}

// A new filter of the class, typed like the attribute.
clip_filter *new_clip_for(object *attribute)
{
    static symbol *s_clip = gensym("attr_filter_clip");
    auto *f = static_cast<clip_filter *>(object_new(syms().nobox, s_clip));
    if (!f) return nullptr;
    f->type = static_cast<symbol *>(object_method(attribute, syms().gettype));
    return f;
}

ruv_err install(object *attribute, object *filter, bool set)
{
    static symbol *s_filterset = gensym("filterset"), *s_filterget = gensym("filterget");
    auto r = reinterpret_cast<intptr_t>(object_method(attribute, set ? s_filterset : s_filterget, filter));
    if (r != RUV_ERR_NONE || !ruv_attr::is_attribute(attribute)) {
        object_free(filter);
        return RUV_ERR_GENERIC;
    }
    return RUV_ERR_NONE;
}

ruv_err add_clip(object *attribute, bool set, bool usescale, double scale, double min, double max,
                 long usemin, long usemax)
{
    if (object_isnogood(attribute)) return RUV_ERR_GENERIC;
    clip_filter *f = new_clip_for(attribute);
    if (!f) return RUV_ERR_GENERIC;
    if (usescale) {
        f->scale = scale;
        f->usescale = 1;
    }
    f->min = min;
    f->max = max;
    f->usemin = usemin ? 1 : 0;
    f->usemax = usemax ? 1 : 0;
    return install(attribute, &f->ob, set);
}

ruv_err add_proc(object *attribute, bool set, method proc)
{
    if (object_isnogood(attribute)) return RUV_ERR_GENERIC;
    object *f = attr_filter_proc_new(proc);
    if (!f) return RUV_ERR_GENERIC;
    return install(attribute, f, set);
}

}  // namespace

namespace ruv_attr {

ruvclass *filter_clip_initclass()
{
    ruvclass *c = class_new("attr_filter_clip", reinterpret_cast<method>(attr_filter_clip_new), nullptr,
                            sizeof(clip_filter), nullptr, atomtype_cant, 0);
    if (!c) return nullptr;
    add_method(c, clip_filter_run, "filter");
    add_method(c, filter_clone, "object_clone");
    const Symbols &s = syms();
    add_field(c, "type", s.symbol_, offsetof(clip_filter, type));
    add_field(c, "scale", s.float64, offsetof(clip_filter, scale));
    add_field(c, "min", s.float64, offsetof(clip_filter, min));
    add_field(c, "max", s.float64, offsetof(clip_filter, max));
    add_field(c, "usescale", s.char_, offsetof(clip_filter, usescale));
    add_field(c, "usemin", s.char_, offsetof(clip_filter, usemin));
    add_field(c, "usemax", s.char_, offsetof(clip_filter, usemax));
    class_register(s.nobox, c);
    g_clip_class = c;
    return c;
}

ruvclass *filter_proc_initclass()
{
    ruvclass *c = class_new("attr_filter_proc", reinterpret_cast<method>(attr_filter_proc_new), nullptr,
                            sizeof(proc_filter), nullptr, atomtype_cant, 0);
    if (!c) return nullptr;
    add_method(c, proc_filter_run, "filter");
    add_method(c, proc_filter_setproc, "setproc");
    add_method(c, proc_filter_getproc, "getproc");
    add_method(c, filter_clone, "object_clone");
    class_register(syms().nobox, c);
    g_proc_class = c;
    return c;
}

}  // namespace ruv_attr

extern "C" {

object *attr_filter_clip_new(void)
{
    auto *f = static_cast<clip_filter *>(object_alloc(g_clip_class));
    if (!f) return nullptr;
    f->type = syms().float64;
    f->scale = 1;
    f->min = 0;
    f->max = 1;
    f->usescale = 0;
    f->usemin = 1;
    f->usemax = 1;
    return &f->ob;
}

object *attr_filter_proc_new(method proc)
{
    auto *f = static_cast<proc_filter *>(object_alloc(g_proc_class));
    if (!f) return nullptr;
    f->proc = proc;
    return &f->ob;
}

ruv_err attr_addfilterset_clip(object *attribute, double min, double max, long usemin, long usemax)
{
    return add_clip(attribute, true, false, 1, min, max, usemin, usemax);
}

ruv_err attr_addfilterget_clip(object *attribute, double min, double max, long usemin, long usemax)
{
    return add_clip(attribute, false, false, 1, min, max, usemin, usemax);
}

ruv_err attr_addfilterset_clip_scale(object *attribute, double scale, double min, double max, long usemin,
                                     long usemax)
{
    return add_clip(attribute, true, true, scale, min, max, usemin, usemax);
}

ruv_err attr_addfilterget_clip_scale(object *attribute, double scale, double min, double max, long usemin,
                                     long usemax)
{
    return add_clip(attribute, false, true, scale, min, max, usemin, usemax);
}

ruv_err attr_addfilter_clip(object *attribute, double min, double max, long usemin, long usemax)
{
    return attr_addfilterset_clip(attribute, min, max, usemin, usemax);
}

// A scale of 0 cannot be undone on reading, so it gets no get filter.
ruv_err attr_addfilter_clip_scale(object *attribute, double scale, double min, double max, long usemin,
                                  long usemax)
{
    ruv_err err = attr_addfilterset_clip_scale(attribute, scale, min, max, usemin, usemax);
    if (err != RUV_ERR_NONE || scale == 0) return err;
    return attr_addfilterget_clip_scale(attribute, 1 / scale, 0, 0, 0, 0);
}

ruv_err attr_addfilterset_proc(object *attribute, method proc)
{
    return add_proc(attribute, true, proc);
}

ruv_err attr_addfilterget_proc(object *attribute, method proc)
{
    return add_proc(attribute, false, proc);
}

}  // extern "C"
