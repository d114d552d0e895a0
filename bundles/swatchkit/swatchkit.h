// What the four colour swatch boxes share: class set-up, attributes, the smallest
// sizes, the knob mark, the box's size in a view and the gesture notifications.
#pragma once

#include <vector>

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

// A box face drawn once into a picture of whole pixels and copied while what it shows
// stays the same. `key` holds what it shows; a zeroed record holds no picture.
constexpr int kPictureKey = 5;
struct Picture {
    t_jsurface *surface;
    long width, height;
    double key[kPictureKey];
};
// The pixels of the last picture a class made, for the next box of the class that shows
// the same: a colour popup makes its boxes anew each time it opens.
struct LastPicture {
    std::vector<unsigned char> pixels;  // rows of width * 4 bytes
    long width = 0, height = 0;
    double key[kPictureKey] = {};
};
// Whether a picture drawn in whole pixels lands on the same pixels in this context as
// the drawing itself: the view at one to one (or not telling its zoom), a user matrix
// that only moves by whole pixels, a whole size no larger than a picture may be.
bool picture_fits(object *view, t_jgraphics *g, double width, double height);
// True when the picture shows `key` at this size, from before or from the class's last
// picture; false when it is to be drawn anew, cleared (false and no surface when none
// could be made).
bool picture_ready(Picture *p, const LastPicture &last, const double *key, long width, long height);
// After the picture was drawn anew: its pixels become the class's last.
void picture_keep(const Picture *p, LastPicture &last);
// Draws the picture at the box's origin at full opacity.
void picture_draw(t_jgraphics *g, const Picture *p);
void picture_free(Picture *p);

}  // namespace swatchkit

void sw2_initclass();
void sw3_initclass();
void sw4_initclass();
void sw5_initclass();
