// "sw2", the hue strip: every hue from left to right at a fixed saturation and
// brightness; the mouse picks a hue and sends it out of the left outlet.
#include <cstddef>

#include "ruv/outlet.h"
#include "swatchkit.h"

using namespace swatchkit;

namespace {

// Set at the end of sw2_initclass and needed by sw2_new to allocate a strip.
ruvclass *s_class = nullptr;
// One for all strips, handed to both picture_ready and picture_keep.
LastPicture s_last;

}  // namespace

// One hue strip. Saturation, brightness and line width are attributes reached by their offset, so
// a field's type has to match the type named in sw2_initclass. The hue is not an attribute and
// starts at 0.5 in each new strip.
struct t_sw2 {
    jbox b;
    outlet *floatout;
    outlet *listout;
    double hue;
    double saturation;
    double brightness;
    atom_long linewidth;
    // The strip as it was last painted: the knob moves over it while the hue changes.
    Picture strip;
};

namespace {

// Takes only the hue from the colour; its saturation and brightness are dropped. Nothing is sent
// out, which is what sets it apart from a list.
void sw2_colorinfo(t_sw2 *x, symbol *, long argc, atom *argv)
{
    if (argc < 4 || !argv) return;
    jrgba c{};
    atoms_to_jrgba(4, argv, &c);
    double h = 0, s = 0, b = 0;
    jgraphics_jrgba_gethsb(&c, &h, &s, &b);
    x->hue = h;
    jbox_redraw(&x->b);
}

void sw2_list(t_sw2 *x, symbol *s, long argc, atom *argv)
{
    if (argc != 4) return;
    sw2_colorinfo(x, s, argc, argv);
    // The incoming numbers are passed on unchanged, so the colour sent keeps its own saturation
    // and brightness, not those of the strip.
    outlet_list(x->listout, gensym("list"), argc, argv);
}

// Floats and bangs are accepted and have no effect.
void sw2_float(t_sw2 *, double) {}
void sw2_bang(t_sw2 *) {}
void sw2_assist(t_sw2 *, void *, long, long, char *) {}

// The lines of every hue and the two of each end (the knob aside).
void draw_strip(t_sw2 *x, t_jgraphics *g, double w, double h, double lw)
{
    jgraphics_set_line_width(g, lw);
    if (w - 4 > 0) {
        // The step is the line width, so lw has to be above 0 for the loop to end; sw2_paint
        // raises it to at least 1. At w = 140 and lw = 1 this draws 136 lines with hues from 0 to
        // 135/136.
        for (double i = 0; i < w - 4; i += lw) {
            const jrgba c = jgraphics_jrgba_fromhsb(i / (w - 4), x->saturation, x->brightness, 1);
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_move_to(g, i + 2, 0);
            jgraphics_line_to(g, i + 2, h);
            jgraphics_stroke(g);
        }
    }
    jgraphics_set_line_width(g, 1);
    const jrgba left = jgraphics_jrgba_fromhsb(0, x->saturation, x->brightness, 1);
    const jrgba right = jgraphics_jrgba_fromhsb(1, x->saturation, x->brightness, 1);
    // Two lines at each end: x 0 and 1 on the left, 138 and 139 on the right for a width of 140.
    for (int k = 0; k < 2; ++k) {
        jgraphics_set_source_jrgba(g, &left);
        jgraphics_move_to(g, k, 0);
        jgraphics_line_to(g, k, h);
        jgraphics_stroke(g);
        jgraphics_set_source_jrgba(g, &right);
        jgraphics_move_to(g, w - 2 + k, 0);
        jgraphics_line_to(g, w - 2 + k, h);
        jgraphics_stroke(g);
    }
}

// The strip drawn once into a picture and copied while its saturation, brightness, line
// width and size stay the same, where that lands on the same pixels; false (nothing
// drawn) otherwise. The picture reaches a pixel past the size, as the box's clip does.
bool draw_strip_picture(t_sw2 *x, object *view, t_jgraphics *g, double w, double h, double lw)
{
    if (!picture_fits(view, g, w, h)) return false;
    // Everything draw_strip depends on. A further input to it belongs here too, or a stale picture
    // would be copied. The hue is left out because only the knob shows it.
    const double key[kPictureKey] = {x->saturation, x->brightness, lw, w, h};
    const long width = static_cast<long>(w) + 1, height = static_cast<long>(h) + 1;
    if (!picture_ready(&x->strip, s_last, key, width, height)) {
        // Not ready means either that there is no surface, and the caller draws directly, or that
        // there is one still to be filled.
        if (!x->strip.surface) return false;
        t_jgraphics *pg = jgraphics_create(x->strip.surface);
        if (!pg) {
            // A picture that could not be drawn is dropped, so it is not taken for a finished one
            // later.
            picture_free(&x->strip);
            return false;
        }
        draw_strip(x, pg, w, h, lw);
        jgraphics_destroy(pg);
        // Marked as kept only after the drawing context is closed.
        picture_keep(&x->strip, s_last);
    }
    picture_draw(g, &x->strip);
    return true;
}

void sw2_paint(t_sw2 *x, object *view)
{
    t_jgraphics *g = nullptr;
    double w = 0, h = 0;
    if (!face(&x->b, view, &g, &w, &h)) return;
    const double lw = static_cast<double>(x->linewidth < 1 ? 1 : x->linewidth);
    if (!draw_strip_picture(x, view, g, w, h, lw)) draw_strip(x, g, w, h, lw);
    // Needed after a copied picture: only draw_strip leaves the width at 1 in this context.
    jgraphics_set_line_width(g, 1);
    // At w = 140 and hue 0.5 the hue's line is at x = 70 and the knob is placed at 66, 4 to its
    // left, just as it is placed 4 above the middle.
    knob(g, (w - 4) * x->hue - 2, h / 2 - 4);
}

// Shared by the three mouse messages; phase is 0 for press, 1 for drag and 2 for release.
void mouse(t_sw2 *x, object *view, double px, int phase)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    // The inverse of the strip's layout: at w = 140, px 70 gives 68 / 136 = 0.5. Positions beyond
    // the ends are held to 0 and 1.
    x->hue = clip01((px - 2) / (w - 4));
    jbox_redraw(&x->b);
    // The start is announced before the first value and the end after the last, so all the values
    // of a drag lie between the two.
    if (phase == 0) notify(x, "drag_start");
    outlet_float(x->floatout, x->hue);
    if (phase == 2) notify(x, "drag_end");
}

void sw2_mousedown(t_sw2 *x, object *view, double px, double, long)
{
    mouse(x, view, px, 0);
}
void sw2_mousedrag(t_sw2 *x, object *view, double px, double, long)
{
    mouse(x, view, px, 1);
}
void sw2_mouseup(t_sw2 *x, object *view, double px, double, long)
{
    mouse(x, view, px, 2);
}

long sw2_oksize(t_sw2 *, void *, rect *r)
{
    return oksize(r, 100, 10);
}

void *sw2_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_sw2 *>(object_alloc(s_class));
    if (!x) return nullptr;
    if (!open_box(&x->b, boxflag_drawfirstin | boxflag_drawinlast | boxflag_growboth | boxflag_drawbackground,
                  argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // Defaults come before attr_dictionary_process, which may replace them with the values given
    // in the dictionary.
    x->hue = 0.5;
    x->saturation = 1.0;
    x->brightness = 1.0;
    x->linewidth = 1;
    // Outlets are made from right to left, so the float outlet, made last, is the left one.
    x->listout = listout(x);
    x->floatout = floatout(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void sw2_free(t_sw2 *x)
{
    // The picture belongs to the strip and not to its box, so it is released here.
    picture_free(&x->strip);
    jbox_free(&x->b);
}

}  // namespace

void sw2_initclass()
{
    ruvclass *c = new_class("sw2", as_method(sw2_new), as_method(sw2_free), sizeof(t_sw2),
                            boxflag_color | boxflag_fixwidth);
    if (!c) return;
    class_addmethod(c, as_method(sw2_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(sw2_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw2_colorinfo), "colorinfo", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw2_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(sw2_bang), "bang", 0);
    class_addmethod(c, as_method(sw2_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(sw2_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(sw2_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, as_method(sw2_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, as_method(sw2_assist), "assist", atomtype_cant, 0);
    add_attr(c, {"saturation", "float64", 0, offsetof(t_sw2, saturation), "Saturation", "1.", true, nullptr});
    add_attr(c, {"brightness", "float64", 0, offsetof(t_sw2, brightness), "Brightness", "1.", true, nullptr});
    add_attr(c, {"linewidth", "long", 0, offsetof(t_sw2, linewidth), "linewidth", "1", true, nullptr});
    clip_attr(c, "linewidth", 1, 0, false);
    register_class(c, "0. 0. 140. 140.");
    // Stored only once the class is complete; if new_class fails, it stays null.
    s_class = c;
}
