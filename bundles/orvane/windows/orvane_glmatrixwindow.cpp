// The matrix window: a GL window of its own in which each matrix it is sent shows
// upright, uploaded into a texture and drawn as one quad; matrices a texture cannot take
// as they are (one dimension, wider or taller than 8192, another plane order) are copied
// into a 4-plane char matrix first. Drawing leaves the caller's context current.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "orvane_windows_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "tzl_glmatrixwindow.h"
#include "tzl_glwindow.h"

namespace {

using orvane_windows::M;
using orvane_windows::S;

using X = tzl_window;

// Null until tzl_window_init has made the class. It also marks the setup as done, so a second init
// returns at once.
t_tzl_class *g_class = nullptr;
constexpr long kMaxSide = 8192;
constexpr long kMinSide = 9;

// Takes the field by reference and nulls it together with freeing the object, so a second call on
// the same field does nothing and callers need not test first.
void freeField(void *&field)
{
    if (field) tzl_object_free(field);
    field = nullptr;
}

// Passes one symbol as a message argument. The atom lives on this stack frame, so it is valid only
// while the call runs.
void *sendSym(void *x, const char *selector, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return reinterpret_cast<void *>(tzl_object_method_typed(x, S(selector), 1, &a, nullptr));
}

using orvane_windows::sendLong;

// --- conversions ---

// A side of a copy: 8 or less is raised to 9; a texture's side is at most 8192.
long side(long value, bool capped)
{
    // Examples: 5 becomes 9 in either mode, while 10000 becomes 8192 for a texture and stays 10000
    // for the unaccelerated window.
    if (value <= 8) value = kMinSide;
    return capped ? std::min(value, kMaxSide) : value;
}

// Copies source into the window's single conversion matrix and returns that matrix, not a new one.
// The window keeps ownership, so callers must not free the result, and the next conversion of
// either kind overwrites it. Null comes back when there is no source or no conversion matrix.
void *convert(X *x, void *source, bool forTexture)
{
    void *dest = x->conversion_wrapper;
    if (!dest || !source) return nullptr;
    // The uyvy step has to come before the "getinfo" below: from here on, source is the
    // converter's output, and the sides, plane count and plane map must be taken from that matrix
    // rather than from the one passed in.
    if (x->colormode == S("uyvy") && x->uyvy_converter && x->uyvy_matrix) {
        tzl_object_method(x->uyvy_converter, S("matrix_calc"), source, x->uyvy_matrix);
        source = x->uyvy_matrix;
    }
    t_tzl_matrix_info in{};
    tzl_object_method(source, S("getinfo"), &in);
    t_tzl_matrix_info out = in;
    out.planecount = 4;
    out.dim[0] = side(in.dim[0], forTexture);
    // A one-dimensional source has no second side to read, so the copy gets 9 rows: a list of 320
    // cells becomes 320 by 9.
    out.dim[1] = side(in.dimcount >= 2 ? in.dim[1] : kMinSide, forTexture);
    out.type = S("char");
    out.dimcount = 2;
    tzl_object_method(dest, S("setinfo"), &out);
    tzl_object_method(dest, S("getinfo"), &out);

    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    conv.flags = 0;
    tzl_window_conversion_planemap(x->planemap, in.planecount, conv.planemap);
    // For a texture the flags stay 0 and the whole matrix is copied, because
    // tzl_window_draw_texquad applies the rectangles later as quad and texture coordinates. The
    // unaccelerated window has no quad, so clamping, interpolation and both rectangles must go
    // into the copy itself.
    if (!forTexture) {
        conv.flags = (x->clamp ? TZL_COPY_CLAMP : 0) | (x->interp ? TZL_COPY_INTERP : 0) |
                     (x->usesrcrect ? TZL_COPY_SRCDIM : 0) | (x->usedstrect ? TZL_COPY_DSTDIM : 0);
        // Each rectangle holds left, top, right, bottom: items 0 and 1 give the start and items 2
        // and 3 the end. The default 0 0 320 240 gives start 0, 0 and end 320, 240.
        for (int i = 0; i < 2; ++i) {
            conv.srcdimstart[i] = (long)x->srcrect[i];
            conv.srcdimend[i] = (long)x->srcrect[2 + i];
            conv.dstdimstart[i] = (long)x->dstrect[i];
            conv.dstdimend[i] = (long)x->dstrect[2 + i];
        }
    }
    tzl_object_method(dest, S("frommatrix"), source, &conv);
    return dest;
}

// A unit coordinate of a rectangle's edge: not above 0 (or not a number) is 0, 1 or
// more is 1.
double unit(double value, double extent)
{
    const double u = extent > 0 ? value / extent : 0;
    // The negated test matters: a NaN fails u > 0 and so becomes 0, where u <= 0 would let it
    // through. For an extent of 320, 160 gives 0.5 and 400 gives 1.
    if (!(u > 0)) return 0;
    return std::min(u, 1.0);
}

// The texture's GL objects belong to the window's context: it is made current (when
// there is one) while the texture goes, then the caller's context is put back.
void freeTexture(X *x)
{
    if (!x->texture) return;
    tzl_gl_context *before = tzl_gl_get_context();
    auto *ctx =
        x->window ? static_cast<tzl_gl_context *>(tzl_object_method(x->window, S("getcontext"))) : nullptr;
    if (ctx) tzl_gl_set_context(ctx);
    freeField(x->texture);
    // The earlier context is put back only if the switch above changed something. It is read
    // before the switch, since afterwards the window's context would be reported.
    if (ctx && before != ctx) tzl_gl_set_context(before);
}

// --- attribute setters: a call without value, or an unchanged value, does nothing ---

template <typename T, typename Apply>
ruv_err setValue(X *x, T X::*field, T value, Apply apply)
{
    // The new value is stored before apply runs, because the callbacks read it back from x. If
    // apply fails, its error is returned and the new value stays in the field.
    if (x->*field == value) return 0;
    x->*field = value;
    return (ruv_err)apply();
}

// Dropping the texture is enough to change mode: the next accelerated matrix makes a new one.
// Without a window the value is just kept, and tzl_window_make passes it on later.
ruv_err setattr_noaccel(X *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    return setValue<int64_t>(x, &X::noaccel, atom_getlong(av), [&]() -> long {
        freeTexture(x);
        if (x->window) tzl_attr_setlong(x->window, S("noaccel"), (long)x->noaccel);
        return 0;
    });
}

ruv_err setattr_interp(X *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    return setValue<int64_t>(x, &X::interp, atom_getlong(av), [&] { return tzl_window_update_texture(x); });
}

ruv_err setattr_colormode(X *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    symbol *mode = atom_getsym(av);
    // An unknown mode is reported and replaced by argb before the comparison in setValue, so it
    // changes nothing when argb is already in use and otherwise switches the window to argb.
    if (mode != S("argb") && mode != S("uyvy")) {
        object_error(nullptr, "tzl.window: %s is not a valid colormode", mode->name);
        mode = S("argb");
    }
    return setValue<symbol *>(x, &X::colormode, mode, [&] { return tzl_window_update_texture(x); });
}

void tellBox(X *x, const char *what)
{
    if (x->box_object) object_method(x->box_object, S(what));
}

// Renames in a fixed order: leave the old name, let the GL window take the new one, then join the
// new name. x->name changes only after the GL window has accepted. Without a GL window the rename
// is refused and the old name stays.
ruv_err setattr_name(X *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    symbol *name = atom_getsym(av);
    if (name == x->name) return 0;
    symbol *old = x->name;
    if (old && old != S("")) tzl_object_detach(old, x);
    tellBox(x, "detach_name");
    ruv_err failed = x->window ? tzl_attr_setsym(x->window, S("name"), name) : TZL_ERR_GENERIC;
    // A refused rename restores the attachment to the old name and tells the box to attach again,
    // so the two notices to the box stay paired.
    if (failed) {
        if (old && old != S("")) tzl_object_attach(old, x);
        tellBox(x, "attach_name");
        return failed;
    }
    x->name = name;
    // The texture was created with the old name as its argument, so it is dropped here and the
    // next matrix creates one under the new name.
    freeTexture(x);
    if (name != S("")) tzl_object_attach(name, x);
    tellBox(x, "attach_name");
    return 0;
}

// --- methods ---

void *m_tzl_matrix(X *x, symbol *s, long argc, atom *argv)
{
    tzl_window_tzl_matrix(x, s, argc, argv);
    return nullptr;
}

void *m_class_tzl_window(X *)
{
    return reinterpret_cast<void *>(1);
}

void *m_make(X *x)
{
    return reinterpret_cast<void *>(tzl_window_make(x));
}

// Forwards a message to the texture: the first atom is the selector and the rest are its
// arguments, so "filter linear" calls "filter" with one atom. The texture exists only after an
// accelerated matrix has arrived, and before that an error is returned.
void *m_sendtexture(X *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    if (!x->texture) return reinterpret_cast<void *>(TZL_ERR_GENERIC);
    tzl_object_method_typed(x->texture, atom_getsym(argv), argc - 1, argc > 1 ? argv + 1 : nullptr, nullptr);
    return nullptr;
}

void *m_notify(X *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("dest_closing")) {
        if (x->texture) tzl_object_method(x->texture, S("dest_closing"));
    } else if (msg == S("shutdown")) {
        if (x->name == S("##gmgctx##") && x->window) tzl_object_method(x->window, S("remove"));
    }
    return nullptr;
}

// The box is kept as a plain pointer that window_free does not release. tellBox uses it to
// announce name changes, and a null box turns those notices off.
void *m_set_ruv_obj(X *x, void *box)
{
    x->box_object = box;
    return nullptr;
}

void *m_get_ruv_obj(X *x)
{
    return x->box_object;
}

// Arguments are an optional name, up to four frame edges and a visibility flag. A first argument
// that is no symbol is replaced by a unique name. No GL window is opened here; that waits for
// tzl_window_make.
void *window_new(long argc, atom *argv)
{
    auto *x = static_cast<X *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    x->name = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : symbol_unique();
    // These are edges, not a size: left 100, top 100, right 420, bottom 340 describe a window of
    // 320 by 240, the form the GL window's "rect" attribute takes.
    const int64_t frame[4] = {100, 100, 420, 340};
    std::copy(frame, frame + 4, x->frame_rect);
    if (argc >= 3)
        for (long i = 1; i <= 4 && i < argc; ++i) x->frame_rect[i - 1] = atom_getlong(argv + i);
    x->make_visible = 1;
    // Two arguments are name and visibility; six are name, four edges and visibility. With other
    // counts the last atom is not taken as the flag, and the window is made visible.
    if (argc == 2 || argc == 6) x->make_visible = atom_getlong(argv + argc - 1);
    // The engine's matrices are always made with a shape: the default one here.
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    x->uyvy_matrix = tzl_object_new(S("tzl_matrix"), &info);
    info.planecount = 4;
    info.type = S("char");
    info.dimcount = 2;
    info.dim[0] = info.dim[1] = kMinSide;
    x->conversion_wrapper = tzl_object_new(S("tzl_matrix"), &info);
    // The copy is handed on by name, both to the texture and to the unaccelerated window, so it
    // needs a registered name for tzl_object_findregisteredname to return.
    if (x->conversion_wrapper) tzl_object_register(x->conversion_wrapper, symbol_unique());
    x->uyvy_converter = tzl_object_new(S("tzl_uyvy2argb"));
    x->colormode = S("argb");
    x->clamp = 1;
    const int64_t rect[4] = {0, 0, 320, 240};
    std::copy(rect, rect + 4, x->srcrect);
    std::copy(rect, rect + 4, x->dstrect);
    // The identity map is the one case in which tzl_window_draw_texquad can send a matrix to the
    // texture without copying it.
    for (int i = 0; i < 4; ++i) x->planemap[i] = i;
    x->srcrect_count = x->dstrect_count = x->planemap_count = 4;
    return x;
}

// Unlike window_new, this opens the GL window straight away. The result of that step is not passed
// on: the object is returned either way.
void *window_new_typed(X *, symbol *, long argc, atom *argv)
{
    auto *x = static_cast<X *>(window_new(argc, argv));
    if (x) tzl_window_make(x);
    return x;
}

// The window goes before the texture: its view tells the texture "dest_closing" while
// its context is still current, and the texture gives up its GL objects then.
void window_free(X *x)
{
    freeField(x->uyvy_converter);
    freeField(x->uyvy_matrix);
    freeField(x->conversion_wrapper);
    // Read before the field is cleared below. tzl_window_make attaches to the name only once it
    // has a GL window, so the detach at the end depends on there having been one.
    const bool attached = x->window != nullptr;
    freeField(x->window);
    freeField(x->texture);
    if (attached && x->name && x->name != S("")) tzl_object_detach(x->name, x);
}

void addAttributes(t_tzl_class *c)
{
    const long user = 0x08040000;
    // Entries without a setter need no immediate action, because their fields are read afresh for
    // each matrix. The others must update the texture or the GL window at once.
    const tzl_gl_attr_entry entries[] = {
        {"noaccel", "long", user, nullptr, M(setattr_noaccel), offsetof(X, noaccel)},
        {"interp", "long", user, nullptr, M(setattr_interp), offsetof(X, interp)},
        {"clamp", "long", user, nullptr, nullptr, offsetof(X, clamp)},
        {"colormode", "symbol", user, nullptr, M(setattr_colormode), offsetof(X, colormode)},
        {"name", "symbol", user, nullptr, M(setattr_name), offsetof(X, name)},
        {"usesrcrect", "long", user, nullptr, nullptr, offsetof(X, usesrcrect)},
        {"usedstrect", "long", user, nullptr, nullptr, offsetof(X, usedstrect)},
        {"srcrect", "long", user, nullptr, nullptr, offsetof(X, srcrect), 4, offsetof(X, srcrect_count)},
        {"dstrect", "long", user, nullptr, nullptr, offsetof(X, dstrect), 4, offsetof(X, dstrect_count)},
        {"planemap", "long", user, nullptr, nullptr, offsetof(X, planemap), 4, offsetof(X, planemap_count)},
    };
    for (const tzl_gl_attr_entry &entry : entries) tzl_gl_add_offset_attr(c, entry);
}

}  // namespace

extern "C" {

long tzl_window_init(void)
{
    if (g_class) return 0;
    // Must run before the class lookup by name further down, since it is what registers
    // "tzl_gl_window".
    tzl_gl_window_init();
    g_class = tzl_class_new("tzl_window", M(window_new), M(window_free), sizeof(X), TZL_NEW_ATOMS);
    tzl_class_addmethod(g_class, M(m_tzl_matrix), "tzl_matrix", (long)TZL_METHOD_DEFER_LOW_REPLACE);
    tzl_class_addmethod(g_class, M(m_class_tzl_window), "class_tzl_window", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(g_class, M(m_make), "make", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(g_class, M(m_sendtexture), "sendtexture", (long)TZL_METHOD_DEFER_LOW);
    tzl_class_addmethod(g_class, M(m_notify), "notify", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(g_class, M(window_new_typed), "new", (long)TZL_METHOD_ATOMS);
    tzl_class_addmethod(g_class, M(m_set_ruv_obj), "set_ruv_obj", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(g_class, M(m_get_ruv_obj), "get_ruv_obj", (long)TZL_METHOD_PRIVATE);
    addAttributes(g_class);
    tzl_class_addinterface(g_class, tzl_class_findbyname(S("tzl_gl_window")), offsetof(X, window), 0);
    tzl_class_register(g_class);
    return 0;
}

// Opens the GL window once; with a window already there it does nothing. Attaching to the name
// comes last, when name, acceleration and frame have been passed on.
long tzl_window_make(tzl_window *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->window) return 0;
    atom args[2];
    // The GL window's constructor reads these by position: the owner first, then the initial
    // visibility. Having an owner also gives it a border and the larger default rectangle.
    atom_setobj(args, x);
    atom_setlong(args + 1, (long)x->make_visible);
    x->window = tzl_object_new(S("tzl_gl_window"), 2L, args);
    if (!x->window) return 0;
    tzl_attr_setsym(x->window, S("name"), x->name);
    tzl_attr_setlong(x->window, S("noaccel"), (long)x->noaccel);
    const long rect[4] = {(long)x->frame_rect[0], (long)x->frame_rect[1], (long)x->frame_rect[2],
                          (long)x->frame_rect[3]};
    tzl_attr_setlong_array(x->window, S("rect"), 4, rect);
    tzl_object_attach(x->name, x);
    return 0;
}

long tzl_window_tzl_matrix(tzl_window *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || !x->window) return TZL_ERR_INVALID_PTR;
    // The leading selector is optional: "tzl_matrix foo" gives at = 1 and "foo" gives 0. A lone
    // "tzl_matrix" is taken as the matrix name, because argc must exceed 1 for it to be skipped.
    long at = atom_getsym(argv) == S("tzl_matrix") && argc > 1 ? 1 : 0;
    symbol *name = atom_getsym(argv + at);
    if (name == S("")) return 0;
    void *matrix = tzl_object_findregistered(name);
    // Other kinds of object can be registered under a name too, so the class is checked before the
    // pointer is used as a matrix.
    if (!matrix || tzl_object_classname(matrix) != S("tzl_matrix")) {
        object_error(nullptr, "tzl.window: couldn't get matrix object!");
        return TZL_ERR_INVALID_OBJ;
    }
    // Without acceleration no GL context is touched: the converted copy goes to the GL window
    // along with its registered name.
    if (x->noaccel) {
        void *copy = tzl_window_convert_matrix(x, matrix);
        if (copy) tzl_object_method(x->window, S("tzl_matrix"), tzl_object_findregisteredname(copy), copy);
        return 0;
    }
    tzl_gl_context *before = tzl_gl_get_context();
    if (tzl_object_method(x->window, S("make_current"))) return TZL_ERR_GENERIC;
    if (!tzl_object_method(x->window, S("getcontext"))) {
        object_error(nullptr, "tzl.window: can't make context");
        return TZL_ERR_GENERIC;
    }
    // Created on first use, after "make_current" has succeeded, so that the texture comes into
    // being with the window's context current. A new texture then needs the window's current
    // filter and colour mode.
    if (!x->texture) {
        x->texture = tzl_object_new(S("tzl_gl_texture"), x->name);
        if (!x->texture) return TZL_ERR_GENERIC;
        tzl_window_update_texture(x);
    }
    tzl_window_draw_texquad(x, matrix, argc - at, argv + at);
    tzl_object_method(x->window, S("swap"));
    // Comes after "swap", so the window's context stays current for the whole frame. When no
    // context was current beforehand, nothing is put back.
    if (before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
    return 0;
}

// Used both for a fresh texture and when interp or colormode changes. Without a texture it
// succeeds and does nothing, since the fields are applied when one is made. "dest_changed" goes
// last, after the new attributes are in place.
long tzl_window_update_texture(tzl_window *x)
{
    if (!x || !x->texture) return 0;
    tzl_attr_setlong(x->texture, S("rectangle"), 1);
    tzl_attr_setsym(x->texture, S("mode"), S("dynamic"));
    tzl_attr_setsym(x->texture, S("filter"), S(x->interp ? "linear" : "nearest"));
    tzl_attr_setsym(x->texture, S("colormode"), S(x->colormode == S("uyvy") ? "uyvy" : "auto"));
    tzl_object_method(x->texture, S("render_ptr"), x);
    tzl_object_method(x->texture, S("dest_changed"));
    return 0;
}

// Needs the window's context to be current already, and leaves swapping to the caller. argv must
// begin with the matrix name, because the uncopied path forwards these atoms as they are.
long tzl_window_draw_texquad(tzl_window *x, void *matrix, long argc, atom *argv)
{
    if (!x || !matrix || !x->texture) return TZL_ERR_INVALID_PTR;
    t_tzl_matrix_info info{};
    tzl_object_method(matrix, S("getinfo"), &info);
    long width = info.dim[0];
    long height = info.dimcount <= 1 ? 1 : info.dim[1];
    // Worked out before the sides are cut down, as afterwards neither could exceed the limit. A
    // matrix of 10000 by 480 sets convert, and texture and copy are then both 8192 by 480.
    const bool convert = info.dimcount <= 1 || width > kMaxSide || height > kMaxSide;
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);

    long dim[3] = {0, 0, 0};
    tzl_attr_getlong_array(x->texture, S("dim"), 3, dim);
    if (dim[0] != width || dim[1] != height) {
        const long wanted[2] = {width, height};
        tzl_attr_setlong_array(x->texture, S("dim"), 2, wanted);
    }
    const bool plainMap =
        x->planemap[0] == 0 && x->planemap[1] == 1 && x->planemap[2] == 2 && x->planemap[3] == 3;
    if (plainMap && !convert) {
        tzl_object_method_typed(x->texture, S("tzl_matrix"), argc, argv, nullptr);
    } else if (void *copy = tzl_window_convert_matrix_for_tex(x, matrix)) {
        sendSym(x->texture, "tzl_matrix", tzl_object_findregisteredname(copy));
    }

    // Stays 1 by 1 if the attribute call fills nothing in, so the divisions below still have a
    // positive extent.
    long size[2] = {1, 1};
    tzl_attr_getlong_array(x->window, S("size"), 2, size);
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1, s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    // The destination rectangle is in window pixels and the source rectangle in matrix cells. In a
    // 320 by 240 window, dstrect 0 0 160 240 gives x1 = 0.5 and y1 = 1, the left half.
    if (x->usedstrect) {
        x0 = unit(double(x->dstrect[0]), double(size[0]));
        y0 = unit(double(x->dstrect[1]), double(size[1]));
        x1 = unit(double(x->dstrect[2]), double(size[0]));
        y1 = unit(double(x->dstrect[3]), double(size[1]));
    }
    if (x->usesrcrect) {
        s0 = unit(double(x->srcrect[0]), double(width));
        t0 = unit(double(x->srcrect[1]), double(height));
        s1 = unit(double(x->srcrect[2]), double(width));
        t1 = unit(double(x->srcrect[3]), double(height));
    }
    sendLong(x->texture, "bind", 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 1 and top is 0, so y grows downwards as in the rectangles and y0 is the upper
    // edge.
    gluOrtho2D(0, 1, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Fog, lighting, depth testing or blending left on in this context would alter or hide the
    // quad, and a current colour other than white would tint it under GL's default modulate mode.
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // Texture coordinates run upwards while matrix rows run downwards, hence 1 - t. With t0 = 0.25
    // and t1 = 0.75 the upper corners read at 0.75 and the lower ones at 0.25.
    glTexCoord2d(s0, 1 - t0);
    glVertex2d(x0, y0);
    glTexCoord2d(s1, 1 - t0);
    glVertex2d(x1, y0);
    glTexCoord2d(s1, 1 - t1);
    glVertex2d(x1, y1);
    glTexCoord2d(s0, 1 - t1);
    glVertex2d(x0, y1);
    glEnd();
    sendLong(x->texture, "unbind", 0);
    return 0;
}

void *tzl_window_convert_matrix_for_tex(tzl_window *x, void *matrix)
{
    return x ? convert(x, matrix, true) : nullptr;
}

void *tzl_window_convert_matrix(tzl_window *x, void *matrix)
{
    return x ? convert(x, matrix, false) : nullptr;
}

// Picks a source plane for each of the four output planes, by source plane count n. With the
// identity map, one plane gives 0 0 0 0, two give 0 1 1 1, three give 0 0 1 2, and four or more
// give 0 1 2 3. pm must hold four entries and out must have room for four.
void tzl_window_conversion_planemap(const int64_t *pm, long n, long *out)
{
    long map[4];
    if (n <= 1) {
        const long m[4] = {(long)pm[0], 0, 0, 0};
        std::copy(m, m + 4, map);
    } else if (n == 2) {
        const long m[4] = {(long)pm[0], (long)pm[1], 1, 1};
        std::copy(m, m + 4, map);
    } else if (n == 3) {
        const long m[4] = {(long)pm[0], (long)pm[0], (long)pm[1], (long)pm[2]};
        std::copy(m, m + 4, map);
    } else {
        const long m[4] = {(long)pm[0], (long)pm[1], (long)pm[2], (long)pm[3]};
        std::copy(m, m + 4, map);
    }
    std::copy(map, map + 4, out);
}

long tzl_window_updatecommand(tzl_window *x, symbol *command, void **answered)
{
    if (answered) *answered = reinterpret_cast<void *>(1);
    return object_commandenabled(x, command);
}

long tzl_window_close(tzl_window *)
{
    return 0;
}

// The window stays usable: the next accelerated matrix makes a new texture. A null window is
// accepted.
long tzl_window_destroy_texture(tzl_window *x)
{
    if (x) freeTexture(x);
    return 0;
}

}  // extern "C"
