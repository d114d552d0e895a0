// The corner pin class: construction with its own texture, the corners with their
// attributes in three units, the other attributes, messages and registration.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_cornerpin_internal.h"
#include "orvane_drawables_list_internal.h"
#include "orvane_owntexture_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace cornerpin {

namespace {

using T = t_tzl_gl_cornerpin;

// Keeps each corner in two places that must agree: a record with its position in all three units
// at once, which drawing works on, and a pair of floats that the attribute shows in the unit of
// cornermode. The corner setter passes the floats through update_corner into the record, and
// cornerpin_update_attr_from_corner goes the other way. Setters that alter the picture raise
// recalc; the next draw with a display list recompiles it and clears the flag.
// tzl_gl_cornerpin_init has to succeed first, since it fills the class pointer that construction
// needs.
t_tzl_class *g_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// A cast only: nothing checks a function's parameters against the message or attribute it is
// registered for, so the two must be kept in step by hand.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// The destination size before the first draw tells the real one.
constexpr long kInitialDest[2] = {320, 240};

// d is the destination's size and t the texture's, as the floats cornerpin_update_corner takes.
struct Sizes {
    float d[2], t[2];
};

Sizes sizes_of(const T *x)
{
    return {{(float)x->dest_size[0], (float)x->dest_size[1]},
            {(float)x->texture_size[0], (float)x->texture_size[1]}};
}

// The unit's value of a corner.
void corner_value(const cornerpin_corner &c, symbol *unit, float *out)
{
    // Symbols are compared by pointer, which works because gensym gives one symbol for each name.
    // A unit that is neither of the absolute ones reads as relative.
    const float *v = unit == S("absolute")           ? c.position
                     : unit == S("absolute_texture") ? c.texture_position
                                                     : c.relative;
    out[0] = v[0];
    out[1] = v[1];
}

// Answers -1 for a name that belongs to no corner, which tzl_gl_cornerpin_corner_set takes as
// nothing to store.
long corner_of_attr(symbol *name)
{
    for (long i = 0; i < 4; ++i)
        if (attr_name(i) == name) return i;
    return -1;
}

// Construction and release.

void *cornerpin_new(long argc, atom *argv)
{
    // A missing first argument, or one that is not a symbol, is no error: the pin is still made,
    // with the fallback name.
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    return tzl_gl_cornerpin_new(dest);
}

// Attribute setters.

// The attributes that store a long and mark the rebuild, and those that only store.
template <int64_t T::*Field, bool Rebuild>
ruv_err set_long(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->*Field = atom_getlong(av);
    // Rebuild is true for fields whose effect is compiled into the display list, such as
    // drawcorners, and false for the mouse fields, which leave the compiled picture alone.
    if (Rebuild) x->recalc = 1;
    return 0;
}

ruv_err set_corner_radius(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // A negative radius is stored as 0, so -5 gives handles without extent.
    x->corner_radius = std::max(0L, (long)atom_getlong(av));
    x->recalc = 1;
    return 0;
}

ruv_err set_displaylist(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // Any number but 0 is stored as 1. Without a list the drawing never clears recalc, so turning
    // lists on again starts with a fresh compile.
    x->displaylist = atom_getlong(av) != 0;
    x->recalc = 1;
    return 0;
}

ruv_err set_corner_color(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // Fewer than four values change only the leading components: a single value sets red and keeps
    // green, blue and alpha.
    for (long i = 0; i < std::min(ac, 4L); ++i) x->corner_color[i] = (float)atom_getfloat(av + i);
    x->recalc = 1;
    return 0;
}

ruv_err set_position(T *x, void *attr, long ac, atom *av)
{
    // The position is compiled into the display list as a translation, so without this mark the
    // stored value would change and the picture would stay where it was.
    x->recalc = 1;
    return tzl_ob3d_transform_attr_set(x, attr, ac, av);
}

// Messages.

void *reset_method(T *x)
{
    tzl_gl_cornerpin_reset(x);
    return nullptr;
}

void *draw_method(T *x)
{
    // The long result travels in the pointer that a message returns; it is a status, not an
    // address.
    return reinterpret_cast<void *>(tzl_gl_cornerpin_draw(x));
}

void *ui_method(T *x, float *ray, atom *event)
{
    return reinterpret_cast<void *>(tzl_gl_cornerpin_ui(x, ray, event));
}

void *dest_changed(T *x)
{
    // The pin's own texture has a destination of its own, which has to follow the pin's.
    if (x->texture && x->ob3d) tzl_attr_setsym(x->texture, S("drawto"), x->ob3d->drawto[0]);
    x->recalc = 1;
    return nullptr;
}

void *dest_closing(T *x)
{
    if (x->list) glDeleteLists(x->list, 1);
    // With the name at 0, neither the next recompile nor tzl_gl_cornerpin_free deletes this list a
    // second time.
    x->list = 0;
    if (x->texture) tzl_object_method(x->texture, S("dest_closing"));
    x->recalc = 1;
    return nullptr;
}

}  // namespace

symbol *attr_name(long corner)
{
    // Record order runs clockwise from the upper left, which puts lower_right before lower_left.
    static symbol *const names[4] = {gensym("upper_left"), gensym("upper_right"), gensym("lower_right"),
                                     gensym("lower_left")};
    return corner >= 0 && corner < 4 ? names[corner] : nullptr;
}

float *attr_field(t_tzl_gl_cornerpin *x, long corner)
{
    // The same order as in attr_name; the two tables have to change together. The index is not
    // checked here, so callers must pass 0 to 3.
    float(*const fields[4])[2] = {&x->upper_left, &x->upper_right, &x->lower_right, &x->lower_left};
    return *fields[corner];
}

// Changes the record alone; the attribute and recalc are left to the caller.
void update_corner(t_tzl_gl_cornerpin *x, long corner, const float *value, symbol *unit)
{
    const Sizes s = sizes_of(x);
    cornerpin_update_corner(&x->corners[corner], value, unit, s.d, s.t);
}

void init_corners(t_tzl_gl_cornerpin *x)
{
    for (long i = 0; i < 4; ++i) cornerpin_init_corner(x, i);
}

// Run when a size changes, this decides what stays fixed. If the destination widens from 320 to
// 640, a relative x of 0.5 moves from pixel 160 to 320, while an absolute x of 160 stays there and
// its relative value drops from 0.5 to 0.25.
void corners_from_attrs(t_tzl_gl_cornerpin *x)
{
    for (long i : {TZL_CORNERPIN_UPPER_LEFT, TZL_CORNERPIN_UPPER_RIGHT, TZL_CORNERPIN_LOWER_LEFT,
                   TZL_CORNERPIN_LOWER_RIGHT})
        update_corner(x, i, attr_field(x, i), x->cornermode);
}

}  // namespace cornerpin

using namespace cornerpin;

extern "C" {

void cornerpin_init_corner(t_tzl_gl_cornerpin *x, long corner)
{
    if (!x || corner < 0 || corner > 3) return;
    const Sizes s = sizes_of(x);
    // fx and fy are the corner's fractions of the full size. The lower right has 1 and 1, so in a
    // destination of 320 by 240 its position is 320, 240.
    const float fx = corner == TZL_CORNERPIN_UPPER_RIGHT || corner == TZL_CORNERPIN_LOWER_RIGHT ? 1.f : 0.f;
    const float fy = corner == TZL_CORNERPIN_LOWER_RIGHT || corner == TZL_CORNERPIN_LOWER_LEFT ? 1.f : 0.f;
    x->corners[corner] =
        cornerpin_corner{{fx * s.d[0], fy * s.d[1]}, {fx * s.t[0], fy * s.t[1]}, {fx, fy}, {0, 0}, 0};
}

// Writes the field directly instead of through the attribute's setter, so the record is not
// computed again from its own rounded value. The notification then tells observers of the
// attribute about the new value.
void cornerpin_update_attr_from_corner(t_tzl_gl_cornerpin *x, long corner)
{
    corner_value(x->corners[corner], x->cornermode, attr_field(x, corner));
    tzl_object_notify(x, S("attr_modified"), tzl_object_attr_get(x, attr_name(corner)));
}

ruv_err tzl_gl_cornerpin_corner_set(t_tzl_gl_cornerpin *x, void *attr, long ac, atom *av)
{
    x->recalc = 1;
    // One setter serves all four corners, so the attribute is asked for its name to find out which
    // one is meant.
    const long i = corner_of_attr(static_cast<symbol *>(tzl_object_method(attr, S("getname"))));
    if (i < 0 || ac < 1 || !av) return 0;
    float *field = attr_field(x, i);
    field[0] = (float)atom_getfloat(av);
    // A single value sets x and puts y at 0.
    field[1] = ac > 1 ? (float)atom_getfloat(av + 1) : 0.f;
    update_corner(x, i, field, x->cornermode);
    return 0;
}

ruv_err tzl_gl_cornerpin_cornermode_set(t_tzl_gl_cornerpin *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->cornermode) return 0;
    x->cornermode = atom_getsym(av);
    // The corners stay where they are and only their numbers change, so no rebuild is marked: at
    // 320 by 240, a relative 0.5 0.5 becomes 160 120 in the absolute unit.
    for (long i = 0; i < 4; ++i) cornerpin_update_attr_from_corner(x, i);
    return 0;
}

ruv_err tzl_gl_cornerpin_ui_priority_set(t_tzl_gl_cornerpin *x, void *, long ac, atom *av)
{
    // An unchanged priority returns here and spares the scene graph the sorting below.
    if (ac < 1 || !av || atom_getlong(av) == x->ui_priority) return 0;
    x->ui_priority = atom_getlong(av);
    // A change of layer makes the scene graph sort its mouse clients again.
    const long layer = tzl_attr_getlong(x, S("layer"));
    tzl_attr_setlong(x, S("layer"), layer + 1);
    // The second write restores the layer: 3 goes to 4 and back to 3.
    tzl_attr_setlong(x, S("layer"), layer);
    return 0;
}

t_tzl_gl_cornerpin *tzl_gl_cornerpin_new(symbol *dest_name)
{
    if (!g_class) return nullptr;
    auto *x = static_cast<T *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->recalc = 1;
    x->colormode = S("argb");
    x->interp = 1;
    x->rect_tex = 1;
    x->dest_size[0] = kInitialDest[0];
    x->dest_size[1] = kInitialDest[1];
    x->drawcorners = kCornersOn;
    x->displaylist = 1;
    x->cornermode = S("relative");
    // The far edges in the relative unit, so that the attributes agree with the records
    // init_corners makes below.
    x->upper_right[0] = x->lower_right[0] = x->lower_right[1] = x->lower_left[1] = 1;
    x->corner_radius = 25;
    x->enable_mouse = 1;
    x->ui_priority = -900;
    std::fill(x->corner_color, x->corner_color + 4, 1.f);
    const float white[4] = {1, 1, 1, 1};
    tzl_attr_setfloat_array(x, S("color"), 4, white);
    // The name is read back from the 3D-object record when there is one, so the texture draws to
    // the same destination as the pin.
    symbol *drawto = x->ob3d ? x->ob3d->drawto[0] : dest_name;
    x->texture = owntexture::make(x, drawto, x->rect_tex, kClass, &x->texturename);
    if (x->texture) {
        long dim[2] = {0, 0};
        tzl_attr_getlong_array(x->texture, S("dim"), 2, dim);
        x->texture_size[0] = dim[0];
        x->texture_size[1] = dim[1];
    }
    tzl_attr_setfloat(x, S("line_width"), 2);
    // Comes after both sizes are stored, because the pixel positions in the records are computed
    // from them.
    init_corners(x);
    return x;
}

void tzl_gl_cornerpin_free(t_tzl_gl_cornerpin *x)
{
    if (!x) return;
    // The list goes first and the 3D object last: deleting the list may have to make the
    // destination's context current, which is done through the pin as a drawable.
    drawables::delete_list(x, x->list);
    if (x->texture) tzl_object_free(x->texture);
    x->texture = nullptr;
    tzl_ob3d_free(x);
}

long tzl_gl_cornerpin_reset(t_tzl_gl_cornerpin *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    init_corners(x);
    // The attributes are rewritten in the current unit, so after a reset at 320 by 240 lower_right
    // reads 1 1 in relative mode and 320 240 in absolute mode.
    for (long i = 0; i < 4; ++i) cornerpin_update_attr_from_corner(x, i);
    x->recalc = 1;
    return 0;
}

long tzl_gl_cornerpin_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_cornerpin", M(cornerpin_new), M(tzl_gl_cornerpin_free),
                                   (long)sizeof(T), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // The drawing loads an identity and applies only the pin's position and the homography, so a
    // shared rotation or scale would have no effect on it.
    const long left_out = TZL_OB3D_NO_ROTATION_SCALE | TZL_OB3D_NO_MATRIXOUTPUT | TZL_OB3D_NO_DEPTH |
                          TZL_OB3D_NO_ANTIALIAS | TZL_OB3D_NO_FOG | TZL_OB3D_NO_LIGHTING_MATERIAL |
                          TZL_OB3D_NO_SHADER | TZL_OB3D_NO_BOUNDS;
    if (!tzl_ob3d_setup(c, (long)offsetof(T, ob3d), left_out)) return TZL_ERR_GENERIC;
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    // The corners need their own setter because a plain store would leave the records behind. The
    // position has offset 0 because its getter and setter both work on the 3D object's transform
    // instead of a field here.
    const tzl_gl_attr_entry attrs[] = {
        {"ui_priority", "long", flags, nullptr, M(tzl_gl_cornerpin_ui_priority_set),
         (long)offsetof(T, ui_priority)},
        {"enable_mouse", "long", flags, nullptr, M(set_long<&T::enable_mouse, false>),
         (long)offsetof(T, enable_mouse)},
        {"mousereport", "long", flags, nullptr, M(set_long<&T::mousereport, false>),
         (long)offsetof(T, mousereport)},
        {"hover", "long", flags, nullptr, M(set_long<&T::hover, false>), (long)offsetof(T, hover)},
        {"displaylist", "char", flags, nullptr, M(set_displaylist), (long)offsetof(T, displaylist)},
        {"preserve_aspect", "long", flags, nullptr, M(set_long<&T::preserve_aspect, true>),
         (long)offsetof(T, preserve_aspect)},
        {"drawcorners", "long", flags, nullptr, M(set_long<&T::drawcorners, true>),
         (long)offsetof(T, drawcorners)},
        {"corner_radius", "long", flags, nullptr, M(set_corner_radius), (long)offsetof(T, corner_radius)},
        {"cornermode", "symbol", flags, nullptr, M(tzl_gl_cornerpin_cornermode_set),
         (long)offsetof(T, cornermode)},
        {"upper_left", "float32", flags, nullptr, M(tzl_gl_cornerpin_corner_set),
         (long)offsetof(T, upper_left), 2},
        {"upper_right", "float32", flags, nullptr, M(tzl_gl_cornerpin_corner_set),
         (long)offsetof(T, upper_right), 2},
        {"lower_left", "float32", flags, nullptr, M(tzl_gl_cornerpin_corner_set),
         (long)offsetof(T, lower_left), 2},
        {"lower_right", "float32", flags, nullptr, M(tzl_gl_cornerpin_corner_set),
         (long)offsetof(T, lower_right), 2},
        {"corner_color", "float32", flags, nullptr, M(set_corner_color), (long)offsetof(T, corner_color), 4},
        {"invert_corners", "long", flags, nullptr, M(set_long<&T::invert_corners, true>),
         (long)offsetof(T, invert_corners)},
        {"position", "float32", flags, M(tzl_ob3d_transform_attr_get), M(set_position), 0, 3},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    // The names for drawcorners stand for their index, so their order has to match the values
    // kCornersOff to kCornersOnClick: on_hover is 2.
    const tzl_gl_attr_label labels[] = {
        {"ui_priority", "UI Priority"},
        {"enable_mouse", "Enable Mouse", "onoff"},
        {"mousereport", "Mouse Report", "onoff"},
        {"hover", "Hover", "onoff"},
        {"displaylist", "Displaylist", "onoff"},
        {"interp", "Interp", "onoff"},
        {"rect_tex", "Rect Tex", "onoff"},
        {"preserve_aspect", "Preserve Aspect", "onoff"},
        {"drawcorners", "Draw Corners", "enumindex", "off on on_hover on_click"},
        {"corner_radius", "Corner Radius"},
        {"colormode", "Colormode", "enum", "argb uyvy"},
        {"texturename", "Texture Name"},
        {"cornermode", "Corner Mode", "enum", "relative absolute absolute_texture"},
        {"upper_left", "Upper Left"},
        {"upper_right", "Upper Right"},
        {"lower_left", "Lower Left"},
        {"lower_right", "Lower Right"},
        {"corner_color", "Corner Color", "rgba"},
        {"invert_corners", "Invert Corners", "onoff"},
    };
    tzl_gl_add_attr_labels(c, labels);
    owntexture::add_to_class<T, kClass>(c);
    tzl_class_addmethod(c, M(reset_method), "reset", (long)TZL_METHOD_DEFER_LOW_REPLACE, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(draw_method), "ob3d_draw"},
        {M(ui_method), "ob3d_ui"},
        {M(dest_changed), "dest_changed"},
        {M(dest_closing), "dest_closing"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Set only once registration is done, so a setup that fails leaves it null:
    // tzl_gl_cornerpin_new then answers null, and a later call here tries again.
    g_class = c;
    return 0;
}

}  // extern "C"
