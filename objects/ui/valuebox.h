// What every box holding a value shares: a value received is kept, shown and sent,
// "set" only keeps and shows it, code reads and changes it through "getvalueof" and
// "setvalueof", and attached clients hear "modified" after each change that went
// out, so windows built of boxes can follow what their user does with them.
#pragma once

#include "objects/ui/boxface.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/outlet.h"

struct t_valuebox;

// What a class of value box does with its value. Each box holds a pointer to one.
struct valuebox_kind {
    // Takes the atoms as the new value (converting and clipping them); false leaves
    // the value as it was, and then nothing is shown, sent or notified.
    bool (*store)(t_valuebox *x, long ac, atom *av);
    // Writes the value into at most max atoms at out and answers how many it wrote.
    long (*read)(t_valuebox *x, atom *out, long max);
    // Sends the value out of the box's outlets.
    void (*send)(t_valuebox *x);
};

// The record a value box begins with, in place of the plain box record.
struct t_valuebox {
    jbox b;
    const valuebox_kind *kind;
};

// The most atoms a value is read into.
inline constexpr long VALUEBOX_MAXATOMS = 64;

// Binds a new box to its kind; call before the box can receive anything.
void valuebox_init(t_valuebox *x, const valuebox_kind *kind);

// Keeps and shows the value without sending it: false when the kind refused it.
bool valuebox_set(t_valuebox *x, long ac, atom *av);
// Keeps, shows and sends the value, then tells the attached clients "modified".
bool valuebox_change(t_valuebox *x, long ac, atom *av);
// The same with one number as the value.
bool valuebox_change_long(t_valuebox *x, atom_long n);
bool valuebox_change_float(t_valuebox *x, double f);
// Sends the value as it is (a "bang"): no change, so no "modified".
void valuebox_send(t_valuebox *x);
// The value now held, at most VALUEBOX_MAXATOMS atoms into out; answers the count.
long valuebox_value(t_valuebox *x, atom *out);
// A kind's reader of a value that is one whole number.
long valuebox_read_long(atom *out, long max, atom_long n);

// Adds the shared messages to a value box class: "int", "float" and "list" change the
// value, "set" only sets it, "bang" sends it, and "getvalueof"/"setvalueof" (which
// make the class one that holds a value when it is registered). A class that treats
// one of these its own way adds its method after this one.
void valuebox_initclass(ruvclass *c);

// ---- what the value box classes share besides the value ----

// A box class with the box base, a face and a dictionary constructor; with
// holds_value, also the shared value messages (valuebox_initclass). Its free function
// is the box's own (jbox_free), since every box record begins with the box base.
// The box class set-up, its registration (boxface::register_class), the box record
// and outlet of a new box (boxface::open_box_with_outlet, boxface::close_box) and the
// frame's painting (boxface::face, boxface::paint_frame) are those of every face.
ruvclass *valuebox_class_new(const char *name, method maker, long size, long boxflags, bool holds_value);

// Adds a saved, repainting attribute to a box class: a colour (four doubles, style
// "rgba") or one number ("long", "float64"), with its default as text.
void valuebox_addcolor(ruvclass *c, const char *name, long offset, const char *label, const char *deflt);
void valuebox_addnumber(ruvclass *c, const char *name, const char *type, long offset, const char *label,
                        const char *deflt);

// The background and border every one of these boxes paints first.
struct valuebox_frame {
    jrgba bgcolor;
    jrgba bordercolor;
};
void valuebox_frame_init(valuebox_frame *f);
// Adds "bgcolor" and "bordercolor" for the frame at that offset of the box record.
void valuebox_addframe(ruvclass *c, long offset);
// Fills the whole face with the background and draws its one-pixel border.
void valuebox_paint_frame(t_jgraphics *g, const rect &r, const valuebox_frame &frame);

// Legacy lines give these boxes "x y size": a square at that place.
void valuebox_stdargs_square(dictionary *d, symbol *classname, long argc, atom *argv);

// Sliders lie along their longer side, growing rightwards or upwards: the step out of
// steps (0 … steps - 1) under a point of the box, and the fraction along the track
// where a step sits.
bool valuebox_vertical(const rect &r);
long valuebox_step_at(const rect &r, double px, double py, long steps);
double valuebox_step_fraction(long step, long steps);
