// What the box classes with a face share: their class set-up, their saved attributes
// declared from one table (each saved with the box, repainting it when set, its
// default applied when an instance is made), their font, their frame, and one line
// of text drawn inside a rectangle.
#pragma once

#include <cstddef>
#include <string>

#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/outlet.h"

namespace boxface {

// One attribute kept in the instance at `offset`. `type` is "float64", "long",
// "char" or "symbol"; `size` 0 is one value, more an array of that many (a colour is
// "float64" with 4 and the style "rgba"). `def` is the default's text ("\"\"" for the
// empty symbol).
struct Attr {
    const char *name;
    const char *type;
    long size;
    long offset;
    const char *def;
    const char *style;
    const char *label;
};

// The rows of a face's font, for a record with fontname, fontsize and fontface, whose
// offsets `field` gives.
// clang-format off
#define BOXFACE_FONT_ATTRS(field)                                                    \
    {"fontname", "symbol", 0, field(fontname), "Arial", "font", "Font Name"},        \
    {"fontsize", "float64", 0, field(fontsize), "12.", nullptr, "Font Size"},        \
    {"fontface", "char", 0, field(fontface), "0", nullptr, "Font Style"}
// clang-format on

// One message of a face's class: its name, the function and its argument kind
// (atomtype_cant for calls from the view, 0 for none).
struct Method {
    const char *name;
    method fn;
    long type;
};

// The class of a box with a face, made from a box dictionary, with the box attributes
// of the flags, the messages and the attributes. Register it with register_class
// once its own further attributes are added.
ruvclass *new_class(const char *name, method make, method free, long size, long boxflags,
                    const Method *methods, size_t nmethods, const Attr *attrs, size_t nattrs);
template <size_t M, size_t A>
ruvclass *new_class(const char *name, method make, method free, long size, long boxflags,
                    const Method (&methods)[M], const Attr (&attrs)[A])
{
    return new_class(name, make, free, size, boxflags, methods, M, attrs, A);
}
// Adds the attributes to the class, as new_class does.
void add_attrs(ruvclass *c, const Attr *attrs, size_t count);
// Adds one attribute that the getter and setter keep (its offset unused), with the
// attributes of attributes add_attrs gives.
void add_attr(ruvclass *c, const Attr &attr, method get, method set);
// Sets the attributes to their defaults.
void set_defaults(void *x, const Attr *attrs, size_t count);
// Registers the class among the "box" classes with its new boxes' patching rectangle.
void register_class(ruvclass *c, const char *rect);

// The box record of a new box that takes its own first inlet, with the box flags
// given beside its own (boxflag_canhilite for a box that takes keys in a locked view):
// false when it could not be made (the caller frees what it made and the object).
bool open_box(jbox *b, long argc, atom *argv, long flags = 0);
// The box record of a new box with exactly those box flags that takes its own first
// inlet, and the box's one outlet; on failure the object is freed and the answer is
// null.
outlet *open_box_with_outlet(jbox *b, long boxflags, long argc, atom *argv);
// Sets the attributes to their defaults, then to those the box was made with, and
// makes the box ready.
void close_box(jbox *b, const Attr *attrs, size_t count, long argc, atom *argv);
template <size_t N>
void close_box(jbox *b, const Attr (&attrs)[N], long argc, atom *argv)
{
    close_box(b, attrs, N, argc, argv);
}
// The same for a box whose attributes start as its maker set them.
void close_box(jbox *b, long argc, atom *argv);

// The text a dictionary entry saved as a string holds, whole: attributes read a string
// as a symbol, cut at a symbol's length. False when the entry is no string.
bool saved_string(dictionary *d, symbol *key, std::string *text);
// After a box saved a text attribute, its whole text as a string in place of a symbol
// that could not hold all of it.
void save_whole(dictionary *d, symbol *key, const std::string &text);

// Answers of attribute getters: one number or one symbol into the getter's atoms.
ruv_err answer_long(long *ac, atom **av, atom_long value);
ruv_err answer_sym(long *ac, atom **av, symbol *value);
// The setter of an attribute that follows the box's state and is never set itself.
ruv_err read_only(void *x, void *attr, long ac, atom *av);
// The atoms as one text, as they are typed.
std::string atoms_text(long ac, atom *av);

// The font of the face: its name (Arial when empty), size (12 when not positive)
// and face (bit 0 bold, bit 1 italic). Destroy with jfont_destroy.
t_jfont *font(symbol *name, double size, long face);

// Draws the text on one line inside the rectangle, cut with an ellipsis when it does
// not fit; `justification` is a JGRAPHICS_TEXT_JUSTIFICATION_ value.
void draw_text(t_jgraphics *g, t_jfont *f, const char *text, const rect &r, long justification,
               const jrgba &colour);

// The box's patching rectangle as a rectangle at the origin, for painting in the view.
rect local_rect(object *box, object *view);
// The view's graphics context and the box's rectangle at the origin there; false when
// the view has nothing to paint on.
bool face(object *box, object *view, t_jgraphics **g, rect *r);
// Fills the whole face and draws its one-pixel border.
void paint_frame(t_jgraphics *g, const rect &r, const jrgba &fill, const jrgba &border);

}  // namespace boxface
