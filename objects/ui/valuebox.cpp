// The shared handling of a box's value: every path that changes it goes through
// valuebox_change or valuebox_set, so that the face, the outlets and the attached
// clients never disagree about what a value box holds.
#include "objects/ui/valuebox.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "objects/internals_util.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/preset.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

void value_int(t_valuebox *x, long n)
{
    valuebox_change_long(x, n);
}

void value_float(t_valuebox *x, double f)
{
    valuebox_change_float(x, f);
}

void value_list(t_valuebox *x, symbol *, long ac, atom *av)
{
    valuebox_change(x, ac, av);
}

void value_set(t_valuebox *x, symbol *, long ac, atom *av)
{
    valuebox_set(x, ac, av);
}

// The value is read into a local buffer first, because its length is known only after the kind's
// read has run; only then is the caller's array requested and filled.
ruv_err value_getvalueof(t_valuebox *x, long *ac, atom **av)
{
    atom value[VALUEBOX_MAXATOMS];
    const long n = valuebox_value(x, value);
    char alloc = 0;
    // A box holding nothing still asks for one atom, so the caller gets an array with a count of
    // 0. The count is set to n after the copy, whatever the allocation left there.
    if (ruv_err e = atom_alloc_array(n > 0 ? n : 1, ac, av, &alloc)) return e;
    for (long i = 0; i < n; ++i) (*av)[i] = value[i];
    *ac = n;
    return RUV_ERR_NONE;
}

// Code that sets the value takes the same path as a received message, so the outlets fire and
// clients are notified. A value the kind refuses comes back as RUV_ERR_GENERIC.
ruv_err value_setvalueof(t_valuebox *x, long ac, atom *av)
{
    return valuebox_change(x, ac, av) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

}  // namespace

void valuebox_init(t_valuebox *x, const valuebox_kind *kind)
{
    x->kind = kind;
}

bool valuebox_set(t_valuebox *x, long ac, atom *av)
{
    // A box not yet bound to a kind refuses every value. The redraw comes after store, so only a
    // value that was kept causes a repaint.
    if (!x->kind || !x->kind->store(x, ac, av)) return false;
    jbox_redraw(&x->b);
    return true;
}

// The order is keep, send, notify: a client that answers "modified" by reading the value finds the
// new one. Once valuebox_set has succeeded, the kind is known to be non-null.
bool valuebox_change(t_valuebox *x, long ac, atom *av)
{
    if (!valuebox_set(x, ac, av)) return false;
    x->kind->send(x);
    static symbol *const modified = gensym("modified");
    object_notify(x, modified, nullptr);
    return true;
}

bool valuebox_change_long(t_valuebox *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return valuebox_change(x, 1, &a);
}

bool valuebox_change_float(t_valuebox *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    return valuebox_change(x, 1, &a);
}

long valuebox_read_long(atom *out, long max, atom_long n)
{
    if (max < 1) return 0;
    atom_setlong(out, n);
    return 1;
}

void valuebox_send(t_valuebox *x)
{
    if (x->kind) x->kind->send(x);
}

// The buffer at out needs room for VALUEBOX_MAXATOMS atoms, as that is the limit passed to the
// kind. Without a kind the count is 0 and out is left unwritten.
long valuebox_value(t_valuebox *x, atom *out)
{
    return x->kind ? x->kind->read(x, out, VALUEBOX_MAXATOMS) : 0;
}

// While a preset box stores a slot: a value of one number, as the message that
// brings it back.
static void value_preset(t_valuebox *x)
{
    atom v[VALUEBOX_MAXATOMS];
    // An empty value or one of several atoms stores nothing in the preset, and neither does a
    // single atom that is not a number.
    if (valuebox_value(x, v) != 1) return;
    object *o = &x->b.ob;
    if (v[0].type == atomtype_long)
        preset_int(o, atom_getlong(v));
    else if (v[0].type == atomtype_float)
        preset_store("ossf", o, object_classname(o), gensym("float"), atom_getfloat(v));
}

void valuebox_initclass(ruvclass *c)
{
    class_addmethod(c, as_method(value_preset), "preset", 0);
    class_addmethod(c, as_method(value_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(value_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(value_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(value_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(valuebox_send), "bang", 0);
    class_addmethod(c, as_method(value_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, as_method(value_setvalueof), "setvalueof", atomtype_cant, 0);
}

void valuebox_addcolor(ruvclass *c, const char *name, long offset, const char *label, const char *deflt)
{
    const boxface::Attr a = {name, "float64", 4, offset, deflt, "rgba", label};
    boxface::add_attrs(c, &a, 1);
    class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, "Color");
}

// The count of 0 marks a single number, where valuebox_addcolor passes 4 for its four doubles.
void valuebox_addnumber(ruvclass *c, const char *name, const char *type, long offset, const char *label,
                        const char *deflt)
{
    const boxface::Attr a = {name, type, 0, offset, deflt, nullptr, label};
    boxface::add_attrs(c, &a, 1);
}

void valuebox_paint_frame(t_jgraphics *g, const rect &r, const valuebox_frame &frame)
{
    boxface::paint_frame(g, r, frame.bgcolor, frame.bordercolor);
}

ruvclass *valuebox_class_new(const char *name, method maker, long size, long boxflags, bool holds_value)
{
    ruvclass *c =
        boxface::new_class(name, maker, as_method(jbox_free), size, boxflags, nullptr, 0, nullptr, 0);
    // A class that could not be made is handed back as null before anything is added to it, so
    // callers must test the result.
    if (!c) return nullptr;
    class_set_ui(c, 1);
    if (holds_value) valuebox_initclass(c);
    return c;
}

// These numbers repeat the default texts in valuebox_addframe; change both together, or a new box
// starts with colours other than its attributes' defaults.
void valuebox_frame_init(valuebox_frame *f)
{
    f->bgcolor = {0.93, 0.93, 0.93, 1};
    f->bordercolor = {0.5, 0.5, 0.5, 1};
}

void valuebox_addframe(ruvclass *c, long offset)
{
    valuebox_addcolor(c, "bgcolor", offset + static_cast<long>(offsetof(valuebox_frame, bgcolor)),
                      "Background Color", "0.93 0.93 0.93 1.");
    valuebox_addcolor(c, "bordercolor", offset + static_cast<long>(offsetof(valuebox_frame, bordercolor)),
                      "Border Color", "0.5 0.5 0.5 1.");
}

// "10 20 30" gives the rectangle 10 20 30 30, and "10 20" takes the size 20. With fewer than two
// arguments the dictionary is left as it was.
void valuebox_stdargs_square(dictionary *d, symbol *, long argc, atom *argv)
{
    if (!d || argc < 2 || !argv) return;
    const double size = argc > 2 ? atom_getfloat(argv + 2) : 20;
    atom r[4];
    atom_setfloat(r, atom_getfloat(argv));
    atom_setfloat(r + 1, atom_getfloat(argv + 1));
    atom_setfloat(r + 2, size);
    atom_setfloat(r + 3, size);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
}

// A square box counts as horizontal.
bool valuebox_vertical(const rect &r)
{
    return r.height > r.width;
}

// The track leaves out two pixels at each end. In a horizontal box 104 wide with 5 steps, px 52
// lies 50 along a track of 100, so lround(0.5 * 4) gives step 2. In a vertical box 104 high, py
// 102 gives step 0 and py 2 gives step 4. Points outside the track are clamped to the first or
// last step.
long valuebox_step_at(const rect &r, double px, double py, long steps)
{
    if (steps <= 1) return 0;
    const bool vertical = valuebox_vertical(r);
    const double length = (vertical ? r.height : r.width) - 4;
    const double along = vertical ? r.height - 2 - py : px - 2;
    // A box of 4 pixels or less along its track has no length to divide by, and answers step 0.
    const double f = length > 0 ? along / length : 0;
    return std::clamp(static_cast<long>(std::lround(f * static_cast<double>(steps - 1))), 0L, steps - 1);
}

// The inverse of valuebox_step_at: step 2 of 5 sits at 0.5. With one step or none the fraction is
// 0, which avoids a division by zero.
double valuebox_step_fraction(long step, long steps)
{
    return steps > 1 ? static_cast<double>(step) / static_cast<double>(steps - 1) : 0;
}
