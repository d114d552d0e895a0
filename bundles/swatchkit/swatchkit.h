// What the four colour swatch boxes share: class set-up, attributes, the smallest
// sizes, the knob mark, the box's size in a view and the gesture notifications.
#pragma once

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#define SWATCH_EXPORT extern "C" __attribute__((visibility("default")))

namespace swatchkit {

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Attr {
    const char *name;
    const char *type;
    long size;  // 0: one value, else an array of that many
    long offset;
    const char *label;  // null: none
    const char *def;    // null: none
    bool save;
    method set;  // null: the class's default
};

ruvclass *new_class(const char *name, method make, method free, long size, long classflags);
void add_attr(ruvclass *c, const Attr &a);
// Values below `least` are raised to it; `most` (when usemost) bounds them above.
void clip_attr(ruvclass *c, const char *name, double least, double most, bool usemost);
void register_class(ruvclass *c, const char *rect);
// jbox_new and the box holding itself; false when the box could not be made.
bool open_box(jbox *b, long flags, long argc, atom *argv);
// The context and size of the box in the view (false without a context).
bool face(jbox *b, object *view, t_jgraphics **g, double *w, double *h);
// The box's width and height in the view.
void size_in(jbox *b, object *view, double *w, double *h);
// Raises the rectangle to the class's smallest size; 1.
long oksize(rect *r, double width, double height);
// The ellipse around a picked point: 8 by 8 from the corner (x, y).
void knob(t_jgraphics *g, double x, double y);
void notify(void *x, const char *name, void *data = nullptr);
// 0 for a value not above 0 (also one that is not a number), 1 for one above 1.
double clip01(double v);

}  // namespace swatchkit

void sw2_initclass();
void sw3_initclass();
void sw4_initclass();
void sw5_initclass();
