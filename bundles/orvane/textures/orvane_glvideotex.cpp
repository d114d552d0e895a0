// The video texture "tzl_gl_video_texture": what a video object makes by name with
// itself as the parent and calls each frame. It submits frames to its frame-buffer
// texture, has them converted at "draw_texture", and passes its output texture's name,
// destination and flags through.
#include <algorithm>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_glvideotex_internal.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glvideotex.h"

namespace {

// Null until tzl_gl_video_texture_init has registered the class. video_new allocates from it, so
// init must have run first.
t_tzl_class *g_class = nullptr;

using tzl_glvideo::M;
using tzl_glvideo::S;

using V = tzl_gl_video_texture;

void touch(void *parent, const char *attr)
{
    if (parent) tzl_object_notify(parent, S("attr_modified"), tzl_object_attr_get(parent, S(attr)));
}

// The parent is read from the frame-buffer texture, which video_new creates with it, so there is
// none when that creation failed.
void *parent_of(V *x)
{
    return x->fbotex ? x->fbotex->parent : nullptr;
}

void *get_ruv_ob(V *x)
{
    return x->box;
}

void *set_ruv_ob(V *x, void *box)
{
    x->box = box;
    return nullptr;
}

// Takes effect only while set_automatic has not been called, since that marks the value explicit
// and nothing here clears the mark. Otherwise a nonzero value such as 5 is stored as 1, in both
// the value and its implicit twin, and the parent is notified.
void *implicit_automatic(V *x, long value)
{
    if (x->automatic_explicit) return nullptr;
    x->automatic = x->automatic_implicit = (char)(value != 0);
    touch(parent_of(x), "automatic");
    return nullptr;
}

void *implicit_output_texture(V *x, long value)
{
    if (x->output_explicit) return nullptr;
    if (void *p = parent_of(x)) {
        tzl_attr_setlong(p, S("output_texture"), value);
        touch(p, "output_texture");
    }
    // If the parent's setter passes the value back to set_output_texture, that call marks it
    // explicit. The mark must therefore be cleared after the set, or the next implicit call would
    // return at the top.
    x->output_explicit = 0;
    return nullptr;
}

// A frame counts as new only when the frame-buffer texture answered 0. A refused one leaves an
// earlier pending frame in place for draw_texture.
long submit_cvbuffer(V *x, const tzl_video_buffer *buffer)
{
    const long status = tzl_gl_fbo_texture_submit_cvbuffer(x->fbotex, buffer);
    if (status == 0) x->newframe = 1;
    return status;
}

long submit_bitmap(V *x, const tzl_video_bitmap *bitmap)
{
    const long status = tzl_gl_fbo_texture_submit_bitmap(x->fbotex, bitmap);
    if (status == 0) x->newframe = 1;
    return status;
}

long submit_texinfo(V *x, long argc, atom *argv)
{
    const long status = tzl_gl_fbo_texture_submit_texinfo(x->fbotex, argc, argv);
    x->newframe = 1;
    return status;
}

// A pending frame is drawn once: newframe drops whatever the status, so a failed draw is not
// repeated until another submit. With nothing pending, a texture whose GL side is set up answers 0
// without drawing. Otherwise the counter runs 1, 2, 3, warns at 3 and stays there, silent until a
// drawn frame or a nonzero output_texture resets it.
long draw_texture(V *x)
{
    if (x->newframe) {
        const long status = tzl_gl_fbo_texture_draw_texture(x->fbotex);
        x->newframe = 0;
        x->missing_context = 0;
        return status;
    }
    if (x->fbotex && x->fbotex->glsetup) return 0;
    // Without frames and without GL: the third draw in a row warns, once.
    if (x->missing_context < 3 && ++x->missing_context == 3) {
        if (x->box)
            object_warn(static_cast<object *>(x->box), "output_texture requires a valid OpenGL context");
        else
            object_warn(nullptr, "output_texture requires a valid OpenGL context");
    }
    return TZL_ERR_SUPPRESS_OUTPUT;
}

long clear_texture(V *x)
{
    return tzl_gl_fbo_texture_clear_texture(x->fbotex);
}

// ---- Attributes ----

ruv_err set_output_texture(V *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const char v = (char)atom_getlong(av);
    // output_never_set lets the first value through even when it equals the stored one. Setting 0
    // on a field that already holds 0 still reaches the frame-buffer texture and turns off the
    // enable that video_new switched on. Later repeats are skipped here but still mark the setting
    // explicit below.
    if (x->output_never_set || v != x->output_texture) {
        x->output_never_set = 0;
        x->output_texture = v;
        if (x->fbotex) {
            tzl_attr_setlong(x->fbotex, S("ownsoutput"), v);
            tzl_attr_setlong(x->fbotex, S("enable"), v);
        }
        if (v) x->missing_context = 0;
    }
    x->output_explicit = 1;
    return 0;
}

ruv_err set_automatic(V *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->automatic = (char)atom_getlong(av);
    x->automatic_explicit = 1;
    x->automatic_implicit = 0;
    return 0;
}

ruv_err set_automatic_implicit(V *x, void *, long ac, atom *av)
{
    if (ac >= 1 && av && !x->automatic_explicit) x->automatic_implicit = (char)atom_getlong(av);
    return 0;
}

// Attributes kept by the frame-buffer texture, read and written there.
template <const char *Name>
ruv_err get_passed(V *x, void *, long *ac, atom **av)
{
    if (!x->fbotex) return TZL_ERR_GENERIC;
    atom values[2];
    const long n = tzl_attr_getatoms(x->fbotex, S(Name), 2, values);
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    // The caller's array is reused when it has room; for a two-value answer, an *ac of 1 leads to
    // a new array of two. At least one atom is requested, so an empty answer never asks for zero
    // bytes.
    if (!*av || *ac < n) {
        *av = static_cast<atom *>(tzl_getbytes(std::max(n, 1L) * (long)sizeof(atom)));
        if (!*av) return TZL_ERR_OUT_OF_MEM;
    }
    std::memcpy(*av, values, (size_t)n * sizeof(atom));
    *ac = n;
    return 0;
}

template <const char *Name>
ruv_err set_passed(V *x, void *, long ac, atom *av)
{
    // Writes go out as a message named like the attribute, not through the attribute setter. At
    // most two atoms are sent, the same limit as the buffer in get_passed.
    if (x->fbotex && ac > 0 && av) tzl_object_method_typed(x->fbotex, S(Name), std::min(ac, 2L), av, nullptr);
    return 0;
}

ruv_err get_parentglready(V *x, void *, long *ac, atom **av)
{
    const long v = x->fbotex ? x->fbotex->parentglready : 0;
    return tzl_gl_attr_answer(&v, 1, ac, av);
}

ruv_err set_parentglready(V *x, void *, long ac, atom *av)
{
    if (x->fbotex && ac > 0 && av) x->fbotex->parentglready = (char)(atom_getlong(av) != 0);
    return 0;
}

// Answers success with zero atoms, so reading use_hd_cspace gives an empty value rather than an
// error.
ruv_err get_nothing(V *, void *, long *ac, atom **)
{
    if (ac) *ac = 0;
    return 0;
}

ruv_err set_hd_cspace(V *x, void *, long ac, atom *av)
{
    if (x->fbotex && ac > 0 && av) x->fbotex->hdcspace = (char)(atom_getlong(av) != 0);
    return 0;
}

// These are named arrays because a string literal can't be a template argument. Each holds the
// name the frame-buffer texture knows, which may differ from the attribute's own: vidtexdim is
// kept there as "dim".
constexpr char kDrawto[] = "drawto";
constexpr char kTextureName[] = "texture_name";
constexpr char kDim[] = "dim";
constexpr char kSrcFlipped[] = "srctexflipped";

void *video_new(void *parent)
{
    auto *x = static_cast<V *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // The object is returned even if this creation fails, which is why the attribute functions
    // test fbotex before using it.
    x->fbotex = static_cast<tzl_gl_fbo_texture *>(tzl_object_new(S("tzl_gl_fbo_texture"), S(""), parent));
    x->output_never_set = 1;
    if (x->fbotex) tzl_attr_setlong(x->fbotex, S("enable"), 1);
    return x;
}

void video_free(V *x)
{
    if (x->fbotex) tzl_object_free(x->fbotex);
    x->fbotex = nullptr;
}

}  // namespace

extern "C" long tzl_gl_video_texture_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_video_texture", M(video_new), M(video_free), (long)sizeof(V),
                                   (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const long hidden = 0x300;
    const tzl_gl_attr_entry attrs[] = {
        {"output_texture", "char", user, nullptr, M(set_output_texture), offsetof(V, output_texture)},
        {"drawto", "symbol", user, M(get_passed<kDrawto>), M(set_passed<kDrawto>), 0},
        {"texture_name", "symbol", user, M(get_passed<kTextureName>), M(set_passed<kTextureName>), 0},
        {"automatic", "char", user, nullptr, M(set_automatic), offsetof(V, automatic)},
        {"automatic_implicit", "char", hidden, nullptr, M(set_automatic_implicit),
         offsetof(V, automatic_implicit)},
        {"parentglready", "char", hidden, M(get_parentglready), M(set_parentglready), 0},
        {"vidtexdim", "long", hidden, M(get_passed<kDim>), M(set_passed<kDim>), 0, 2, 0},
        {"srctexflipped", "long", hidden, M(get_passed<kSrcFlipped>), M(set_passed<kSrcFlipped>), 0, 2, 0},
        {"use_hd_cspace", "long", hidden, M(get_nothing), M(set_hd_cspace), 0, 2, 0},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"output_texture", "Output Texture", "onoff"},
        {"drawto", "Drawto"},
        {"texture_name", "Texture Name"},
        {"automatic", "Automatic", "onoff"},
    };
    tzl_gl_add_attr_labels(c, labels);
    const tzl_gl_method_entry methods[] = {
        {M(get_ruv_ob), "get_ruv_ob"},
        {M(set_ruv_ob), "set_ruv_ob"},
        {M(implicit_automatic), "implicit_automatic"},
        {M(implicit_output_texture), "implicit_output_texture"},
        {M(submit_cvbuffer), "submit_cvbuffer"},
        {M(submit_bitmap), "submit_bitmap"},
        {M(submit_texinfo), "submit_texinfo"},
        {M(draw_texture), "draw_texture"},
        {M(clear_texture), "clear_texture"},
    };
    tzl_gl_add_methods(c, methods, (long)TZL_METHOD_NONE);
    tzl_class_register(c);
    // Assigned last, so a call after a failed tzl_class_new tries again, while a call after
    // success returns at once.
    g_class = c;
    return 0;
}
