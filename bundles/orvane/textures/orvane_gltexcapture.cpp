// Capture into textures: between "begin_capture" and "end_capture" the render context
// draws into the texture (and, through a framebuffer, up to fifteen more at once). The
// texture sizes and formats itself as the target and lets its readback object redirect
// the drawing by the method the readback preference names; a texture asked for
// supersampling captures into a twin of twice its size and is filled from it at the
// end. "tzl_gl_texture" draws another texture into this one the same way.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "tzl_gltexcommon.h"

// The readback preference of the bundle ("fbo", "rtt", "ctt"), where the bundle has it.
extern "C" symbol *_tzl_glreadback __attribute__((weak));
// Whether two render contexts share their GL objects, where the bundle has views.
extern "C" long tzl_gl_context_view_are_shared(symbol *a, symbol *b) __attribute__((weak));

namespace {

// Tracks a capture in the texture's capturing field: 0 asks for setup, 1 means storage and
// readback are ready, 3 means drawing is redirected, 2 means an image has been taken. Begin sets
// the texture up when needed, conforms the companion textures to it and starts the readback
// object; end stops it. With fsaa set, both calls go to the twin in fsaa_texture, and end then
// draws the twin into the texture by the copy routine, which runs a begin and end of its own. A GL
// context must be current before begin.
constexpr long kMostTargets = 16;

// Size of the image a capture draws into, by `dim` and `rectangle`.
std::pair<long, long> captureSize(const tzl_gl_texture *x)
{
    if (x->rectangle) return {std::max(x->dim[0], 1L), std::max(x->dim[1], 1L)};
    // Both sides take the larger result, so the image is square whenever rectangle is off.
    const long side = std::max(nextPowerOfTwo(x->dim[0]), nextPowerOfTwo(x->dim[1]));
    return {side, side};
}

bool isTexture(void *o)
{
    // The order matters: the class name is asked for only once the pointer is non-null and known
    // to be an engine object.
    return o && tzl_object_is(o) && tzl_object_classname(o) == S().tzl_gl_texture;
}

symbol *drawtoOf(void *x)
{
    return tzl_attr_getsym(x, S().drawto);
}

// Makes the readback object when there is none.
tzl_gl_readback *readbackOf(tzl_gl_texture *x)
{
    // The result is still null when the object cannot be made, so callers test it.
    if (!x->readback) x->readback = static_cast<tzl_gl_readback *>(tzl_object_new(gensym("tzl_gl_readback")));
    return x->readback;
}

// The supersampling twin, made in the texture's destination when missing.
tzl_gl_texture *twinOf(tzl_gl_texture *x)
{
    auto *twin = static_cast<tzl_gl_texture *>(x->fsaa_texture);
    if (twin) {
        tzl_attr_setsym(twin, S().drawto, drawtoOf(x));
    } else {
        twin = tzl_gl_texture_new(drawtoOf(x));
        if (!twin) return nullptr;
        // End finds the twin by this registered name when it hands it to tzl_gl_texture_copy.
        tzl_object_register(twin, symbol_unique());
        twin->adapt = 0;
        x->fsaa_texture = twin;
    }
    // Repeated on each call, so a type or erase colour changed since the last capture reaches the
    // twin.
    tzl_attr_setsym(twin, S().type, x->type);
    tzl_attr_setfloat_array(twin, S().erase_color, 4, x->erase_color);
    twin->erase_color_from_context = x->erase_color_from_context;
    return twin;
}

// Conforms other to first with first's size multiplied for the time of the call.
long conformScaled(tzl_gl_texture *first, tzl_gl_texture *other, long factor)
{
    // For a 512 by 512 first and a factor of 2, other is built at 1024 by 1024, and first has its
    // 512 by 512 back even when conforming fails.
    const long w = first->width, h = first->height;
    first->width *= factor;
    first->height *= factor;
    const long status = tzl_gl_texture_capture_conform(first, other);
    first->width = w;
    first->height = h;
    return status;
}

long beginSupersampled(tzl_gl_texture *x, long argc, atom *argv)
{
    tzl_gl_texture *twin = twinOf(x);
    if (!twin) return TZL_ERR_GENERIC;
    if (long status = conformScaled(x, twin, 2)) return status;
    // Works on a copy, so swapping textures for their twins leaves the caller's atoms as they
    // were.
    std::vector<atom> args(argv, argv + std::max(argc, 0L));
    for (atom &a : args) {
        if (atom_gettype(&a) != atomtype_obj || !isTexture(atom_getobj(&a))) continue;
        auto *t = static_cast<tzl_gl_texture *>(atom_getobj(&a));
        tzl_gl_texture *tTwin = twinOf(t);
        if (!tTwin) return TZL_ERR_GENERIC;
        // The named texture is matched to x at single size; its twin gets the double size when the
        // nested begin conforms it to x's twin.
        if (long status = tzl_gl_texture_capture_conform(x, t)) return status;
        atom_setobj(&a, tTwin);
    }
    return tzl_gl_texture_begin_capture(twin, nullptr, static_cast<long>(args.size()), args.data());
}

}  // namespace

extern "C" {

// Answers 1 for fbo, 2 for rtt and 3 for any other symbol. A bundle without the preference, or
// with a null one, gets 1.
long tzl_gl_texture_capture_method(void)
{
    static symbol *const fbo = gensym("fbo"), *const rtt = gensym("rtt");
    // An undefined weak symbol has a null address, so the address is tested before the value is
    // read.
    symbol *pref = &_tzl_glreadback ? _tzl_glreadback : nullptr;
    if (!pref || pref == fbo) return 1;
    return pref == rtt ? 2 : 3;
}

long tzl_gl_texture_setup_capture(tzl_gl_texture *x, long method)
{
    if (!x || !readbackOf(x)) return TZL_ERR_INVALID_PTR;
    x->support = tzl_gl_get_support();
    if (!supportValid(x)) {
        object_error(asObject(x),
                     "tzl.gl.texture: unable to setup readback mechanism: opengl support uninitialized!");
        return TZL_ERR_GENERIC;
    }
    // Must come before the target and size are chosen, because both depend on rectangle.
    if ((method == 3 && !x->support->texture_rect) || (method == 2 && !x->support->pbuffer_rtt_rect))
        x->rectangle = 0;
    x->gltarget = tzl_gl_texture_choose_target2d(x);
    std::tie(x->width, x->height) = captureSize(x);
    if (x->capture_depthbits) x->capture_depthbits = x->support->depth_bits;
    // Zero flags name no format, so RGBA is filled in before the formats are derived from them.
    if (!x->colormode_flags) x->colormode_flags = TZL_GL_RGBA;
    x->glformat = tzl_gl_texture_format_for_flags(x->colormode_flags, x->type);
    x->glinternal = tzl_gl_texture_internal_for_format(static_cast<uint32_t>(x->glformat), x->type);
    x->capturing = 1;
    x->gldatatype = tzl_gl_texture_get_datatype(x, x->type);
    tzl_gl_readback_destroy(x->readback);
    if (long status = tzl_gl_readback_setup(x->readback, method, x)) return status;
    if (long status = tzl_gl_texture_capture_create(x)) return status;
    return tzl_gl_report_error("tzl.gl.texture: error setting up readback mechanism for capture");
}

long tzl_gl_texture_capture_create(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_texture_delete_name(x);
    x->capturing = 1;
    if (long status = tzl_gl_texture_create(x)) return status;
    // Switches texturing on this target off, so that what the capture draws is not textured by
    // accident.
    glDisable(static_cast<GLenum>(x->gltarget));
    x->destroy_pending = 0;
    return tzl_gl_report_error("tzl.gl.texture: error creating texture for capture");
}

// Gives other the storage of first. When the compared fields agree and neither dirty flag is set
// it returns at once, so repeated captures do not recreate the texture.
long tzl_gl_texture_capture_conform(tzl_gl_texture *first, tzl_gl_texture *other)
{
    if (!first || !other) return TZL_ERR_INVALID_PTR;
    if (other->texture_id >= 0 && other->gltarget == first->gltarget && other->width == first->width &&
        other->height == first->height && other->glformat == first->glformat &&
        other->glinternal == first->glinternal && other->gldatatype == first->gldatatype &&
        !other->destroy_pending && !other->storage_dirty)
        return TZL_ERR_NONE;
    other->gltarget = first->gltarget;
    other->width = first->width;
    other->height = first->height;
    other->glformat = first->glformat;
    other->glinternal = first->glinternal;
    other->gldatatype = first->gldatatype;
    other->colormode_flags = first->colormode_flags;
    other->support = tzl_gl_get_support();
    if (long status = tzl_gl_texture_capture_create(other)) return status;
    if (!readbackOf(other)) return TZL_ERR_INVALID_PTR;
    tzl_gl_readback_destroy(other->readback);
    tzl_gl_readback_setup(other->readback, 1, other);
    return tzl_gl_report_error("tzl.gl.texture: error conforming textures");
}

long tzl_gl_texture_begin_capture(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_GENERIC;
    if (!tzl_gl_get_context()) return TZL_ERR_GENERIC;
    const long method = tzl_gl_texture_capture_method();
    tzl_gl_texture *list[kMostTargets] = {x};
    long count = 1;
    // As many targets as the framebuffer can draw into at once, at most sixteen.
    long most = 1;
    // Without the framebuffer method and its support, most stays 1 and the named textures are
    // ignored.
    if (argc > 0 && method == 1 && tzl_gl_get_support() && tzl_gl_get_support()->fbo) {
        GLint attachments = 1;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
        // A context reporting 8 attachments allows x and seven more; one reporting 32 is held to
        // the sixteen slots of the list.
        most = std::clamp<long>(attachments, 1, kMostTargets);
    }
    for (long i = 0; argv && i < argc && count < most; ++i) {
        if (atom_gettype(argv + i) != atomtype_obj || !isTexture(atom_getobj(argv + i))) continue;
        auto *t = static_cast<tzl_gl_texture *>(atom_getobj(argv + i));
        // A texture takes one slot however often it is named, and x already holds the first.
        if (std::find(list, list + count, t) != list + count) continue;
        list[count++] = t;
    }
    if (!readbackOf(x)) return TZL_ERR_INVALID_PTR;
    if (x->texture_id < 0 || x->capturing == 0 || tzl_gl_readback_needs_rebuild(x->readback, x, method)) {
        // Makes the conform step below remake the companions even where their fields still agree
        // with x.
        for (long i = 1; i < count; ++i) list[i]->storage_dirty = 1;
        if (long status = tzl_gl_texture_setup_capture(x, method)) return status;
    }
    // Comes after setup, because the twin is built from x's final size and format.
    if (x->fsaa) return beginSupersampled(x, argc, argv);
    for (long i = 1; i < count; ++i) {
        if (long status = tzl_gl_texture_capture_conform(x, list[i])) return status;
    }
    // A second begin with no end between them finds 3 and does not start the readback again.
    if (x->capturing != 3) {
        x->capturing = 3;
        if (long status = tzl_gl_readback_start_capture(x->readback, count, list)) return status;
    }
    return tzl_gl_report_error("tzl.gl.texture: error binding readback mechanism for capture");
}

long tzl_gl_texture_end_capture(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_GENERIC;
    if (x->fsaa) {
        auto *twin = static_cast<tzl_gl_texture *>(x->fsaa_texture);
        if (!twin) return TZL_ERR_GENERIC;
        if (long status = tzl_gl_texture_end_capture(twin)) return status;
        const long fsaa = x->fsaa, adapt = x->adapt;
        // With fsaa left on, the copy's own begin and end would go back to the twin; with adapt
        // left on, x would take over the twin's dim. Both are restored afterwards.
        x->fsaa = 0;
        x->adapt = 0;
        atom name;
        atom_setsym(&name, tzl_object_findregisteredname(twin));
        tzl_gl_texture_copy(x, nullptr, 1, &name);
        x->fsaa = fsaa;
        x->adapt = adapt;
        return TZL_ERR_NONE;
    }
    if (x->readback && x->capturing == 3) {
        if (long status = tzl_gl_readback_end_capture(x->readback)) {
            // After a failed end the readback is dropped and the state returns to 1, so no image
            // counts as taken.
            tzl_gl_readback_destroy(x->readback);
            x->capturing = 1;
            return status;
        }
        x->capturing = 2;
    }
    return tzl_gl_report_error("tzl.gl.texture: error disabling readback mechanism for capture");
}

long tzl_gl_texture_end_capture_method(tzl_gl_texture *x, symbol *, long, atom *)
{
    return tzl_gl_texture_end_capture(x);
}

// Asks the readback object and not the current preference, which may have changed since setup.
long tzl_gl_texture_capture_provides_image(tzl_gl_texture *x)
{
    // A pbuffer bound to the texture is its image; a copy needs one to copy into.
    return x && x->capturing > 0 && tzl_gl_readback_method(x->readback) == 2;
}

void tzl_gl_texture_free_readback(tzl_gl_texture *x)
{
    if (!x || !x->readback) return;
    void *rb = x->readback;
    // Cleared before the free, so code reached during it no longer finds the object through the
    // texture.
    x->readback = nullptr;
    tzl_object_free(rb);
}

// A missing or non-symbol argument, x as its own source, a source that is no texture and one in an
// unshared context are passed over without an error; an unknown name is reported.
long tzl_gl_texture_copy(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return TZL_ERR_NONE;
    void *found = tzl_object_findregistered(atom_getsym(argv));
    if (!found) {
        error("tzl.gl.texture: couldn't get source texture object for copy!");
        return TZL_ERR_GENERIC;
    }
    if (found == x || !isTexture(found)) return TZL_ERR_NONE;
    auto *source = static_cast<tzl_gl_texture *>(found);
    symbol *a = drawtoOf(x), *b = drawtoOf(source);
    const bool shared = a == b || (tzl_gl_context_view_are_shared && tzl_gl_context_view_are_shared(a, b));
    if (!shared) return TZL_ERR_NONE;
    if (!tzl_gl_get_context() || !tzl_gl_get_support()) return TZL_ERR_GENERIC;
    if (x->adapt) {
        if (source->destroy_pending || source->storage_dirty || source->upload_pending ||
            source->texture_id < 0) {
            tzl_gl_texture_bind(source, nullptr, 0, nullptr);
            tzl_gl_texture_unbind(source, nullptr, 0, nullptr);
        }
        x->rectangle = source->rectangle;
        x->gltarget = source->gltarget;
        x->type = source->type;
        std::copy(source->dim, source->dim + 3, x->dim);
        x->width = source->dim[0];
        x->height = source->dim[1];
        x->depth = source->dim[2];
        tzl_attr_user_touch(x, gensym("dim"));
    }
    if (long status = tzl_gl_texture_begin_capture(x, nullptr, 0, nullptr)) return status;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With both matrices reset, the unit square drawn below fills the whole viewport.
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    // Lighting, blending, culling or a tinted colour could alter or drop the copied texels.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    long status = tzl_gl_texture_bind(source, nullptr, 0, nullptr);
    if (!status) {
        tzl_gl_texture_draw_quad(0, 0, 1, 1);
        status = tzl_gl_texture_unbind(source, nullptr, 0, nullptr);
    }
    // The capture is ended even when the source could not be bound, since begin has already
    // redirected the drawing. The first error is the one returned.
    const long ended = tzl_gl_texture_end_capture(x);
    return status ? status : ended;
}

}  // extern "C"
