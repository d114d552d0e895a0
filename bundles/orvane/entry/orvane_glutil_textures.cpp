// Binding, unbinding and capturing into the textures a drawable names. Textures are
// found by their registered names; a texture is bound only where it can be seen: when
// it is capturing, or when it and the drawable render to contexts that share objects.
#include <algorithm>
#include <vector>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glutil.h"

// The context view's answer; without the view folder no two contexts count as shared.
extern "C" long tzl_gl_context_view_are_shared(symbol *name1, symbol *name2) __attribute__((weak));

namespace {

symbol *sym(const char *text)
{
    return gensym(text);
}

bool isNoName(const symbol *name)
{
    return !name || !*name->name || name == sym("none");
}

bool isTexture(void *o)
{
    return o && tzl_object_classname(o) == tzl_gl_texture_classname();
}

// The registered texture of a name, or null (cube maps bind like textures).
void *bindableTexture(symbol *name)
{
    if (isNoName(name)) return nullptr;
    void *o = tzl_object_findregistered(name);
    if (!o) return nullptr;
    symbol *cls = tzl_object_classname(o);
    return cls == sym("tzl_gl_texture") || cls == sym("tzl_gl_cubemap") ? o : nullptr;
}

symbol *destinationOf(const t_ob3d *r)
{
    return r && r->drawto_count > 0 && r->drawto[0] ? r->drawto[0] : sym("");
}

// Where a texture draws: its own 3D-object record's destination where it has one, else
// the destination it was made for.
symbol *textureDestination(void *texture)
{
    if (const auto *r = static_cast<const t_ob3d *>(tzl_ob3d_get(texture))) return destinationOf(r);
    symbol *s = tzl_attr_getsym(texture, sym("drawto"));
    return s ? s : sym("");
}

// Whether the drawable can use the texture now: it is capturing, or their contexts share.
bool visibleTo(void *texture, const t_ob3d *r)
{
    const bool shared = tzl_gl_context_view_are_shared &&
                        tzl_gl_context_view_are_shared(textureDestination(texture), destinationOf(r));
    return shared || tzl_attr_getlong(texture, sym("capturing")) != 0;
}

long sendUnit(void *texture, const char *message, long unit)
{
    atom a;
    atom_setlong(&a, unit);
    return tzl_object_method_typed(texture, sym(message), 1, &a, nullptr);
}

const t_ob3d *recordOf(const tzl_gl_drawinfo *di)
{
    return di ? static_cast<const t_ob3d *>(di->ob3d) : nullptr;
}

long nameCount(long count)
{
    return std::clamp(count, 0L, static_cast<long>(TZL_OB3D_MAX_NAMES));
}

// Each of the drawable's texture names on its own unit; the first failure is the answer.
long eachTexture(const tzl_gl_drawinfo *di, long (*step)(void *, symbol *, long))
{
    const t_ob3d *r = recordOf(di);
    if (!r) return TZL_ERR_INVALID_PTR;
    long result = TZL_ERR_NONE;
    for (long i = 0; i < nameCount(r->texturecount); ++i) {
        const long status = step(di->ob3d, r->texture[i], i);
        if (status && !result) result = status;
    }
    return result;
}

long captureStep(tzl_gl_drawinfo *, symbol *name, const char *message, const char *label)
{
    if (isNoName(name)) return TZL_ERR_NONE;
    void *o = tzl_object_findregistered(name);
    if (isTexture(o)) tzl_object_method_typed(o, sym(message), 0, nullptr, nullptr);
    return tzl_gl_report_error(label);
}

}  // namespace

extern "C" {

symbol *tzl_gl_texture_classname(void)
{
    return sym("tzl_gl_texture");
}

long tzl_gl_object_is_texture(void *obj)
{
    return isTexture(obj) ? 1 : 0;
}

void *tzl_gl_new_in_destination(symbol *classname, symbol *dest)
{
    t_tzl_class *c = classname ? tzl_class_findbyname(classname) : nullptr;
    if (!c) return nullptr;
    if (!dest) dest = sym("");
    if (tzl_class_argtype(c) == TZL_NEW_ATOMS) {
        atom a;
        atom_setsym(&a, dest);
        return tzl_object_new(classname, (void *)1, &a);
    }
    return tzl_object_new(classname, dest);
}

long tzl_gl_texture_get(void **slot, symbol *name)
{
    if (!slot) return 0;
    if (*slot && !isTexture(*slot)) {
        if (tzl_object_is(*slot))
            tzl_object_free(*slot);
        else
            object_free(*slot);
        *slot = nullptr;
    }
    if (*slot) return 0;
    *slot = tzl_object_new(tzl_gl_texture_classname(), name ? name : sym(""));
    return *slot ? 1 : 0;
}

long tzl_gl_dobindtexture(void *ob3d, symbol *name, long unit)
{
    const auto *r = static_cast<const t_ob3d *>(ob3d);
    void *texture = r ? bindableTexture(name) : nullptr;
    if (texture) {
        const bool classShader = r->class3d && (r->class3d->flags & TZL_OB3D_NO_TEXTURE_METHOD);
        const bool namedShader = r->shader && *r->shader->name;
        tzl_attr_setlong(texture, sym("shader_bound"), classShader || namedShader ? 1 : 0);
        if (visibleTo(texture, r)) sendUnit(texture, "bind", unit);
    }
    return tzl_gl_report_error("tzl_gl_bind_texture");
}

long tzl_gl_dounbindtexture(void *ob3d, symbol *name, long unit)
{
    const auto *r = static_cast<const t_ob3d *>(ob3d);
    void *texture = r ? bindableTexture(name) : nullptr;
    if (texture && visibleTo(texture, r)) sendUnit(texture, "unbind", unit);
    return TZL_ERR_NONE;
}

long tzl_gl_bindtexture(tzl_gl_drawinfo *di, symbol *name, long unit)
{
    if (!recordOf(di)) return TZL_ERR_INVALID_PTR;
    if (name) return tzl_gl_dobindtexture(di->ob3d, name, unit);
    return eachTexture(di, tzl_gl_dobindtexture);
}

long tzl_gl_unbindtexture(tzl_gl_drawinfo *di, symbol *name, long unit)
{
    if (!recordOf(di)) return TZL_ERR_INVALID_PTR;
    if (name) return tzl_gl_dounbindtexture(di->ob3d, name, unit);
    return eachTexture(di, tzl_gl_dounbindtexture);
}

long tzl_gl_dobegincapture(tzl_gl_drawinfo *di, symbol *name)
{
    return captureStep(di, name, "begin_capture", "tzl_gl_begin_capture");
}

long tzl_gl_doendcapture(tzl_gl_drawinfo *di, symbol *name)
{
    return captureStep(di, name, "end_capture", "tzl_gl_end_capture");
}

long tzl_gl_begincapture(tzl_gl_drawinfo *di, symbol *name, long count)
{
    if (name) return tzl_gl_dobegincapture(di, name);
    const t_ob3d *r = recordOf(di);
    if (!r) return TZL_ERR_INVALID_PTR;
    if (count == 1) return tzl_gl_dobegincapture(di, r->capture[0]);
    // The first texture captures; the others are its further targets, each at its own
    // position (an empty atom where a name is no texture).
    const long n = nameCount(count);
    if (n < 1) return TZL_ERR_NONE;
    std::vector<atom> targets(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        void *o = isNoName(r->capture[i]) ? nullptr : tzl_object_findregistered(r->capture[i]);
        if (isTexture(o))
            atom_setobj(&targets[static_cast<size_t>(i)], static_cast<object *>(o));
        else
            object_error(nullptr, "tzl_gl_begincapture: invalid texture");
    }
    if (atom_gettype(&targets[0]) == atomtype_obj)
        tzl_object_method_typed(atom_getobj(&targets[0]), sym("begin_capture"), n - 1, targets.data() + 1,
                                nullptr);
    return tzl_gl_report_error("tzl_gl_begin_capture");
}

long tzl_gl_endcapture(tzl_gl_drawinfo *di, symbol *name, long count)
{
    if (name) return tzl_gl_doendcapture(di, name);
    const t_ob3d *r = recordOf(di);
    if (!r) return count > 0 ? TZL_ERR_INVALID_PTR : TZL_ERR_NONE;
    long result = TZL_ERR_NONE;
    for (long i = 0; i < nameCount(count); ++i) result = tzl_gl_doendcapture(di, r->capture[i]);
    return result;
}

}  // extern "C"
