// The sketch's text: the font settings, text drawn at the pen through the root
// context's text object, and the measure of a string in the sketch's font.
#include <GL/gl.h>

#include <cmath>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "sketch_draw.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

symbol *string_arg(long argc, atom *argv)
{
    return argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
}

// The measuring context with the sketch's font and size selected.
t_jgraphics *measuring(t_sketch *x)
{
    sketch_build_jgraphics(x);
    // Set on each use, so a changed font size takes effect at the next measure.
    if (x->measure) jgraphics_set_font_size(x->measure, x->font_size);
    return x->measure;
}

void measure(t_sketch *x, symbol *text, double *width, double *height)
{
    *width = *height = 0;
    // Without a measuring context both sizes stay 0.
    if (t_jgraphics *g = measuring(x)) jgraphics_text_measure(g, text->name, width, height);
}

void m_font(t_sketch *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    // A missing name and "Sans Serif" both select Geneva.
    x->font_name = !name || name == S("Sans Serif") ? S("Geneva") : name;
}

void m_fontsize(t_sketch *x, symbol *, long argc, atom *argv)
{
    // No argument gives 9; sizes of 1 or less, negative ones included, become 1.
    const float size = argc > 0 ? sketch_arg_float(argc, argv, 0) : 9.f;
    x->font_size = size <= 1 ? 1 : size;
}

void m_textalign(t_sketch *x, symbol *, long argc, atom *argv)
{
    // The two alignments are set independently, and one that is missing or not a symbol keeps its
    // old value.
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) x->halign = atom_getsym(argv);
    if (argc > 1 && atom_gettype(argv + 1) == atomtype_sym) x->valign = atom_getsym(argv + 1);
}

// Any name other than "left" and "center" gets 2, the code used for "right".
long align_code(symbol *h)
{
    if (h == S("left")) return 0;
    if (h == S("center")) return 1;
    return 2;
}

// Positions and sizes arrive unscaled and are multiplied by s here, offset included, so the caller
// must not scale them.
void draw_text(t_sketch *x, void *textob, symbol *text, const double *screen, double width, double height)
{
    const double s = sketch_pixel_scale(x);
    t_jgraphics_font_extents extents{};
    if (t_jgraphics *g = measuring(x)) jgraphics_font_extents(g, &extents);
    // Added to the screen y. With ascent 10 and descent 2, "top" gives 10 and "center" gives 6 - 2
    // = 4; any other name leaves it at 0.
    double offset = 0;
    if (x->valign == S("top"))
        offset = extents.ascent;
    else if (x->valign == S("center"))
        offset = (extents.ascent + extents.descent) / 2 - extents.descent;
    const long dim[2] = {(long)(width * s), (long)(height * s)};
    tzl_attr_setlong_array(textob, S("dest_dim"), 2, dim);
    const float at[3] = {(float)(screen[0] * s), (float)((screen[1] + offset) * s), (float)screen[2]};
    tzl_attr_setfloat_array(textob, S("screen_override"), 3, at);
    // Font name, size and alignment are written only when they differ from what the text object
    // holds, since it is not the sketch's own and may keep values from earlier use.
    if (tzl_attr_getsym(textob, S("fontname")) != x->font_name)
        tzl_attr_setsym(textob, S("fontname"), x->font_name);
    const long size = (long)(x->font_size * s);
    if (tzl_attr_getlong(textob, S("fontsize")) != size) tzl_attr_setlong(textob, S("fontsize"), size);
    const long align = align_code(x->halign);
    if (tzl_attr_getlong(textob, S("align")) != align) tzl_attr_setlong(textob, S("align"), align);
    atom a;
    atom_setsym(&a, text);
    tzl_object_method_typed(textob, S("text"), 1, &a, nullptr);
    // The glyphs take GL's current colour.
    tzl_object_method_typed(textob, S("drawraw"), 0, nullptr, nullptr);
}

// The pen goes to screen coordinates, the text is drawn there, and the screen point, moved on by
// the text's width, goes back to become the new pen.
void m_text(t_sketch *x, symbol *, long argc, atom *argv)
{
    symbol *text = string_arg(argc, argv);
    sketch_close_begin(x);
    const double world[3] = {x->pen[0], x->pen[1], x->pen[2]};
    double screen[3] = {0, 0, 0};
    sketch_doworldtoscreen(x, world, screen);
    sketch_build_jgraphics(x);
    double width = 0, height = 0;
    if (void *textob = sketch_text_of(x->context)) {
        measure(x, text, &width, &height);
        // The width is added to screen[0] after drawing, so the next text starts where this one
        // ends.
        draw_text(x, textob, text, screen, width, height);
        // Right and centred text keeps the pen; every other alignment advances it.
        if (x->halign != S("right") && x->halign != S("center")) screen[0] += width;
    }
    double back[3] = {0, 0, 0};
    // The pen moves only when the way back succeeds; otherwise it stays put.
    if (sketch_doscreentoworld(x, screen, back) == 0) {
        x->pen[0] = (float)back[0];
        x->pen[1] = (float)back[1];
        x->pen[2] = (float)back[2];
    }
}

// Returns width and height in that order, cut to whole numbers: 42.8 by 11.5 becomes 42 and 11.
ruv_err m_gettextinfo(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    double width = 0, height = 0;
    measure(x, string_arg(argc, argv), &width, &height);
    if (!rv) return 0;
    atom out[2];
    atom_setlong(out, (long)width);
    atom_setlong(out + 1, (long)height);
    atom_setobj(rv, atomarray_new(2, out));
    return 0;
}

}  // namespace

void sketch_text_setup(ruvclass *c)
{
    const SketchMessage rows[] = {
        {sketch_method(m_font), "font"},
        {sketch_method(m_fontsize), "fontsize"},
        {sketch_method(m_textalign), "textalign"},
        {sketch_method(m_text), "text"},
    };
    sketch_add_messages(c, rows, atomtype_gimme);
    // Registered apart from the rows because it returns a value through the extra rv argument.
    class_addmethod(c, sketch_method(m_gettextinfo), "gettextinfo", atomtype_gimmeback, 0);
}
