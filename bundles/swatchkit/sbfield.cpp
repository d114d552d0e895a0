// "sw3", the saturation and brightness field of one hue: saturation grows from left to
// right, brightness from 1 - brange at the top to 1 at the bottom; the mouse picks a
// colour and sends it as a list, once per change of its 8-bit form.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruv/outlet.h"
#include "swatchkit.h"

using namespace swatchkit;

namespace {

ruvclass *s_class = nullptr;
const jrgba kNothingSent{-1, -1, -1, -1};
LastPicture s_last;

}  // namespace

struct t_sw3 {
    jbox b;
    outlet *listout;
    double hue;
    double saturation;
    double brightness;
    double brange;
    atom_long linewidth;
    jrgba last;
    // The cells as they were last painted: a paint that changes none of what they show
    // only copies them.
    Picture cells;
};

namespace {

void output(t_sw3 *x)
{
    const jrgba c = jgraphics_jrgba_fromhsb(x->hue, x->saturation, x->brightness, 1);
    if (jrgba_compare(&c, &x->last)) return;
    x->last = c;
    atom out[4];
    jrgba_to_atoms(&c, out);
    outlet_list(x->listout, gensym("list"), 4, out);
}

void sw3_colorinfo(t_sw3 *x, symbol *, long argc, atom *argv)
{
    if (argc < 4 || !argv) return;
    jrgba c{};
    atoms_to_jrgba(4, argv, &c);
    jgraphics_jrgba_gethsb(&c, &x->hue, &x->saturation, &x->brightness);
    jbox_redraw(&x->b);
}

void sw3_list(t_sw3 *x, symbol *s, long argc, atom *argv)
{
    if (argc != 4) return;
    sw3_colorinfo(x, s, argc, argv);
    output(x);
}

void sw3_float(t_sw3 *x, double f)
{
    x->hue = clip01(f);
    output(x);
    jbox_redraw(&x->b);
}

void sw3_bang(t_sw3 *) {}
void sw3_assist(t_sw3 *, void *, long, long, char *) {}

// One channel as the drawing API turns a colour into 8 bits.
uint32_t channel_byte(double v)
{
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(static_cast<int>(v * 255.0 + 0.5));
}

// The cells drawn one fill each: any context, any size.
void fill_cells(t_sw3 *x, t_jgraphics *g, double w, double h, double lw)
{
    for (double i = 0; i < w; i += lw) {
        for (double j = 0; j < h; j += lw) {
            const jrgba c = jgraphics_jrgba_fromhsb(x->hue, i / w, (1 - x->brange) + j * x->brange / h, 1);
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_rectangle_fill_fast(g, i, j, lw, lw);
        }
    }
}

// The cells as one picture, when the fills would land on whole pixels: the same colour
// in the same pixels as the fills. False (nothing drawn) otherwise.
bool draw_cells_picture(t_sw3 *x, object *view, t_jgraphics *g, double w, double h, long lw)
{
    // A cell wider than any picture may be is filled.
    if (lw > 4096 || !picture_fits(view, g, w, h)) return false;
    // The last column and row of cells reach past the size as their fills do.
    const long columns = (static_cast<long>(w) + lw - 1) / lw, rows = (static_cast<long>(h) + lw - 1) / lw;
    const double key[kPictureKey] = {x->hue, x->brange, static_cast<double>(lw), w, h};
    if (!picture_ready(&x->cells, s_last, key, columns * lw, rows * lw)) {
        long stride = 0, step = 0;
        unsigned char *pixels =
            x->cells.surface ? jgraphics_image_surface_lockpixels(x->cells.surface, 0, 0, x->cells.width,
                                                                  x->cells.height, &stride, &step)
                             : nullptr;
        if (!pixels || step != 4) {
            if (pixels) jgraphics_image_surface_unlockpixels(x->cells.surface, pixels);
            picture_free(&x->cells);
            return false;
        }
        // The same sums as the fills' loop, so that every cell gets the fill's colour.
        const double size = static_cast<double>(lw);
        long cx = 0;
        for (double i = 0; i < w; i += size, cx += lw) {
            long cy = 0;
            for (double j = 0; j < h; j += size, cy += lw) {
                const jrgba c =
                    jgraphics_jrgba_fromhsb(x->hue, i / w, (1 - x->brange) + j * x->brange / h, 1);
                // Opaque, so premultiplied is the same: alpha, red, green and blue from
                // the high byte down.
                const uint32_t pixel = 0xff000000u | channel_byte(c.red) << 16 | channel_byte(c.green) << 8 |
                                       channel_byte(c.blue);
                for (long y = cy; y < cy + lw; ++y) {
                    unsigned char *row = pixels + y * stride + cx * 4;
                    for (long k = 0; k < lw; ++k) std::memcpy(row + k * 4, &pixel, 4);
                }
            }
        }
        jgraphics_image_surface_unlockpixels(x->cells.surface, pixels);
        picture_keep(&x->cells, s_last);
    }
    // Opaque at full opacity: every pixel of the picture replaces the one under it.
    picture_draw(g, &x->cells);
    return true;
}

void sw3_paint(t_sw3 *x, object *view)
{
    t_jgraphics *g = nullptr;
    double w = 0, h = 0;
    if (!face(&x->b, view, &g, &w, &h)) return;
    const long lw = x->linewidth < 1 ? 1 : static_cast<long>(x->linewidth);
    jgraphics_set_line_width(g, static_cast<double>(lw));
    if (w > 0 && h > 0 && !draw_cells_picture(x, view, g, w, h, lw))
        fill_cells(x, g, w, h, static_cast<double>(lw));
    jgraphics_set_line_width(g, 1);
    // With no brightness range every row is at brightness 1: the knob sits at the top.
    const double ky = x->brange != 0 ? h * (x->brightness - 1 + x->brange) / x->brange : 0;
    knob(g, w * x->saturation - 4, ky - 4);
}

void mouse(t_sw3 *x, object *view, double px, double py, int phase)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    x->saturation = clip01(px / w);
    const double t = clip01(py / h);
    x->brightness = t * x->brange + (1 - x->brange);
    jbox_redraw(&x->b);
    if (phase == 0) {
        notify(x, "drag_start");
        output(x);
        return;
    }
    output(x);
    if (phase == 2) notify(x, "drag_end");
}

void sw3_mousedown(t_sw3 *x, object *view, double px, double py, long)
{
    x->last = kNothingSent;
    mouse(x, view, px, py, 0);
}
void sw3_mousedrag(t_sw3 *x, object *view, double px, double py, long)
{
    mouse(x, view, px, py, 1);
}
void sw3_mouseup(t_sw3 *x, object *view, double px, double py, long)
{
    mouse(x, view, px, py, 2);
    x->last = kNothingSent;
}

long sw3_oksize(t_sw3 *, void *, rect *r)
{
    return oksize(r, 100, 50);
}

void *sw3_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_sw3 *>(object_alloc(s_class));
    if (!x) return nullptr;
    if (!open_box(&x->b, boxflag_drawfirstin | boxflag_drawinlast | boxflag_growboth | boxflag_drawbackground,
                  argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->hue = 0.5;
    x->saturation = 0.5;
    x->brightness = 0.5;
    x->brange = 1.0;
    x->linewidth = 1;
    x->last = jrgba{0, 0, 0, 0};
    x->listout = listout(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void sw3_free(t_sw3 *x)
{
    picture_free(&x->cells);
    jbox_free(&x->b);
}

}  // namespace

void sw3_initclass()
{
    ruvclass *c = new_class("sw3", as_method(sw3_new), as_method(sw3_free), sizeof(t_sw3),
                            boxflag_color | boxflag_fixwidth);
    if (!c) return;
    class_addmethod(c, as_method(sw3_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(sw3_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(sw3_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw3_colorinfo), "colorinfo", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw3_bang), "bang", 0);
    class_addmethod(c, as_method(sw3_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(sw3_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(sw3_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, as_method(sw3_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, as_method(sw3_assist), "assist", atomtype_cant, 0);
    add_attr(c, {"brange", "float64", 0, offsetof(t_sw3, brange), nullptr, nullptr, false, nullptr});
    add_attr(c, {"linewidth", "long", 0, offsetof(t_sw3, linewidth), "linewidth", "1", true, nullptr});
    clip_attr(c, "linewidth", 1, 0, false);
    register_class(c, "0. 0. 140. 140.");
    s_class = c;
}
