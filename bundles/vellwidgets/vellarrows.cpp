// "vell.arrows": a row of up to four round arrow buttons (left, up, down, right) that
// sends the symbol of the arrow clicked or named and lights it for a blink time.
// Hiding or showing an arrow scales the box's width so that each keeps its size.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "bundles/vellwidgets/vellboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/typedcall.h"

namespace {

// The box must stay the first member, because the code casts freely between object and vellarrows
// pointers. The order left, up, down, right is shared by shown, arrow_symbol, kShapes and the
// setters, so a change to one must be made in all.
struct vellarrows {
    jbox box;
    // Holds the arrow index plus one, which keeps 0 free for "none"; only one arrow can be lit at
    // a time.
    char lit;  // 0 none, 1 left, 2 up, 3 down, 4 right
    jrgba bordercolor;
    jrgba arrowcolor;
    jrgba blinkcolor;
    long blinktime;
    char shown[4];  // left, up, down, right
    // Stays 0 until the saved attributes have been applied, and vellarrows_oksize enforces no
    // minimum size before then.
    char ready;
    ruv_clock *blink;
    outlet *out;
};

ruvclass *g_class = nullptr;

object *O(vellarrows *x)
{
    return reinterpret_cast<object *>(x);
}

symbol *arrow_symbol(int i)
{
    // Built on every call, so it reads the symbols as they are now. The index is not checked here;
    // fire checks it first.
    symbol *const names[4] = {__vell_sym_left, __vell_sym_up, __vell_sym_down, __vell_sym_right};
    return names[i];
}

}  // namespace

VELL_API long vellarrows_get_nb_arrows(object *ox)
{
    auto *x = reinterpret_cast<vellarrows *>(ox);
    long n = 0;
    for (char s : x->shown) n += s ? 1 : 0;
    return n;
}

// Scales both widths by the new count over the old one (heights are kept).
VELL_API void vellarrows_calculate_new_size(object *x, long oldcount, long newcount)
{
    // An old count of zero would divide by zero, and an equal count needs no change. Going from 4
    // arrows to 3 turns a width of 70 into 52.5, and going back restores 70.
    if (oldcount == 0 || oldcount == newcount) return;
    const double k = static_cast<double>(newcount) / static_cast<double>(oldcount);
    rect r{};
    jbox_get_patching_rect(x, &r);
    r.width *= k;
    jbox_set_patching_rect(x, &r);
    jbox_get_presentation_rect(x, &r);
    r.width *= k;
    jbox_set_presentation_rect(x, &r);
}

namespace {

void fire(vellarrows *x, int i)
{
    // Hidden arrows neither send nor light up, even when named by message. The -1 that nth_shown
    // returns for "no such arrow" also ends here, so callers pass it on unchecked.
    if (i < 0 || i > 3 || !x->shown[i]) return;
    outlet_anything(x->out, arrow_symbol(i), 0, nullptr);
    // The symbol has already gone out by now; the light stays on until vellarrows_tick clears it
    // after blinktime milliseconds.
    x->lit = static_cast<char>(i + 1);
    clock_fdelay(x->blink, static_cast<double>(x->blinktime));
    jbox_redraw(&x->box);
}

// The arrow index of the k-th shown arrow, or -1.
int nth_shown(vellarrows *x, long k)
{
    long count = 0;
    for (int i = 0; i < 4; ++i) {
        if (!x->shown[i]) continue;
        if (count == k) return i;
        ++count;
    }
    return -1;
}

void vellarrows_tick(vellarrows *x)
{
    x->lit = 0;
    jbox_redraw(&x->box);
}

void vellarrows_left(vellarrows *x)
{
    fire(x, 0);
}

void vellarrows_up(vellarrows *x)
{
    fire(x, 1);
}

void vellarrows_down(vellarrows *x)
{
    fire(x, 2);
}

void vellarrows_right(vellarrows *x)
{
    fire(x, 3);
}

void vellarrows_int(vellarrows *x, atom_long n)
{
    // The number counts shown arrows from the left, not fixed directions: with up hidden, 1 means
    // down. A number past the last shown arrow does nothing.
    if (n < 0 || n > 3) return;
    fire(x, nth_shown(x, static_cast<long>(n)));
}

void vellarrows_mousedown(vellarrows *x, object *view, double px, double, long)
{
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    if (!(r.width > 0)) return;
    // Turns the click into a fraction of the width, less the one-pixel left margin. With 4 arrows
    // in a width of 70, px 36 gives 0.5 and k = 2, the third shown arrow. A fraction of exactly 1
    // gives k = n, which matches no arrow and is ignored.
    const double f = std::clamp((px - 1) / r.width, 0.0, 1.0);
    const long k = static_cast<long>(static_cast<double>(vellarrows_get_nb_arrows(O(x))) * f);
    fire(x, nth_shown(x, k));
}

// Shared body of the four flag setters. The widths are scaled only when a flag really changes, so
// setting the same value twice does not resize the box again.
long set_arrow(vellarrows *x, int i, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Counted before the flag is written, since the scaling needs the old count.
    const long n = vellarrows_get_nb_arrows(O(x));
    const bool on = atom_getlong(argv) != 0;
    long next = n;
    if (!on) {
        // The last shown arrow cannot be hidden, so the count stays at least 1 and later divisions
        // by it are sound.
        if (n <= 1 || !x->shown[i]) return 0;
        x->shown[i] = 0;
        next = n - 1;
    } else {
        if (x->shown[i]) return 0;
        x->shown[i] = 1;
        next = n + 1;
    }
    vellarrows_calculate_new_size(O(x), n, next);
    jbox_redraw(&x->box);
    return 0;
}

long vellarrows_setattr_left(vellarrows *x, void *, long argc, atom *argv)
{
    return set_arrow(x, 0, argc, argv);
}

long vellarrows_setattr_up(vellarrows *x, void *, long argc, atom *argv)
{
    return set_arrow(x, 1, argc, argv);
}

long vellarrows_setattr_down(vellarrows *x, void *, long argc, atom *argv)
{
    return set_arrow(x, 2, argc, argv);
}

long vellarrows_setattr_right(vellarrows *x, void *, long argc, atom *argv)
{
    return set_arrow(x, 3, argc, argv);
}

long vellarrows_oksize(vellarrows *x, void *, rect *r)
{
    if (!x->ready || !r) return 1;
    const long n = vellarrows_get_nb_arrows(O(x));
    r->height = std::max(r->height, 10.0);
    // This minimum leaves each arrow a cell 8 wide in vellarrows_paint, whatever the count: for 4
    // arrows it is 46, and (46 - 2 - 12) / 4 = 8.
    r->width = std::max(r->width, 12.0 * static_cast<double>(n) - 2);
    return 1;
}

// The seven corners of each arrow in fractions of its cell.
constexpr double kShapes[4][7][2] = {
    {{0.22, 0.5}, {0.54, 0.26}, {0.54, 0.44}, {0.77, 0.44}, {0.77, 0.56}, {0.54, 0.56}, {0.54, 0.74}},
    {{0.5, 0.22}, {0.26, 0.54}, {0.44, 0.54}, {0.44, 0.77}, {0.56, 0.77}, {0.56, 0.54}, {0.74, 0.54}},
    {{0.5, 0.78}, {0.26, 0.46}, {0.44, 0.46}, {0.44, 0.23}, {0.56, 0.23}, {0.56, 0.46}, {0.74, 0.46}},
    {{0.78, 0.5}, {0.46, 0.26}, {0.46, 0.44}, {0.23, 0.44}, {0.23, 0.56}, {0.46, 0.56}, {0.46, 0.74}},
};

void vellarrows_paint(vellarrows *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const long n = vellarrows_get_nb_arrows(O(x));
    if (n <= 0) return;
    const double w = r.width, h = r.height;
    // Cell width after taking off 2 for the side margins and 4 for each gap. A width of 70 with 4
    // arrows gives (68 - 12) / 4 = 14, so cells start 18 apart.
    const double c = ((w - 2) - 4.0 * static_cast<double>(n - 1)) / static_cast<double>(n);
    // k counts drawn cells while i names the direction, so hidden arrows leave no hole in the row.
    long k = 0;
    for (int i = 0; i < 4; ++i) {
        if (!x->shown[i]) continue;
        const double x0 = static_cast<double>(k) * (c + 4), X = x0 + 1;
        ++k;
        jgraphics_set_line_width(g, 1);
        // Inset by half a pixel so that the one-pixel outline stays inside the cell.
        jgraphics_ellipse(g, x0 + 1.5, 0.5, c - 1, h - 1);
        if (x->lit == i + 1) {
            jgraphics_set_source_jrgba(g, &x->blinkcolor);
            // Keeps the ellipse as the current path, which the border stroke below still needs.
            jgraphics_fill_preserve(g);
        }
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_stroke(g);
        const auto &shape = kShapes[i];
        jgraphics_move_to(g, X + shape[0][0] * c, shape[0][1] * h);
        for (int p = 1; p < 7; ++p) jgraphics_line_to(g, X + shape[p][0] * c, shape[p][1] * h);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, &x->arrowcolor);
        jgraphics_fill(g);
    }
}

void vellarrows_assist(vellarrows *, void *, long io, long, char *text)
{
    if (text) snprintf(text, ASSIST_BUFSIZE, "%s", io == 1 ? "Message In (colors...)" : "Selected Arrow Symbol");
}

// A rectangle entry of the dictionary, when it has four numbers.
bool dict_rect(dictionary *d, const char *key, rect *r)
{
    long ac = 0;
    atom *av = nullptr;
    // On failure r is left untouched; atoms after the fourth are ignored.
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != RUV_ERR_NONE || ac < 4 || !av) return false;
    *r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

void *vellarrows_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellarrows *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 75, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    x->out = outlet_new(x, nullptr);
    x->blink = clock_new(x, vell_method(vellarrows_tick));
    x->blinktime = 150;
    // All flags start on, so a saved 0 reaches set_arrow as a real change. If all four were saved
    // as 0, the last one applied would stay shown.
    for (char &s : x->shown) s = 1;
    vellutils_palette_color("contrast_frame", &x->bordercolor);
    vellutils_palette_color("control_fg_on", &x->arrowcolor);
    vellutils_palette_color("control_selection", &x->blinkcolor);
    attr_dictionary_process(x, d);
    x->ready = 1;
    // The arrow setters scaled the widths while the saved flags were applied; the
    // saved rectangles already have the right ones.
    rect r{};
    if (dict_rect(d, "patching_rect", &r)) {
        long ac = 0;
        atom *av = nullptr;
        // A separate patching_position overrides only the corner; width and height still come from
        // patching_rect.
        if (dictionary_getatoms(d, gensym("patching_position"), &ac, &av) == RUV_ERR_NONE && ac >= 2 && av) {
            r.x = atom_getfloat(av);
            r.y = atom_getfloat(av + 1);
        }
        jbox_set_patching_rect(O(x), &r);
    }
    if (dict_rect(d, "presentation_rect", &r)) jbox_set_presentation_rect(O(x), &r);
    jbox_ready(&x->box);
    return x;
}

void vellarrows_free(vellarrows *x)
{
    jbox_free(&x->box);
    // The clock was created with x as its argument, so it must not outlive the box: a late tick
    // would write into freed memory.
    if (x->blink) clock_free(x->blink);
    x->blink = nullptr;
}

// The index i picks the byte of shown and must match the one the given setter passes to set_arrow.
// It also gives the attribute's order, counted from 1.
void add_flag(ruvclass *c, const char *name, int i, method set, const char *label)
{
    char order[16];
    snprintf(order, sizeof order, "%d", i + 1);
    vellbox_class_addnumber(c, name, "char", offsetof(vellarrows, shown) + i, label, "Appearance", "1", nullptr,
                            set);
    vellbox_attrattr(c, name, "style", "symbol", "onoff");
    vellbox_attrattr(c, name, "save", "long", "1");
    vellbox_attrattr(c, name, "paint", "long", "1");
    vellbox_attrattr(c, name, "order", "long", order);
}

}  // namespace

void vellarrows_initclass(void)
{
    // Makes a repeated call harmless. g_class is set only at the end, after registration, and
    // vellarrows_new allocates from it.
    if (g_class) return;
    ruvclass *c = class_new("vell.arrows", vell_method(vellarrows_new), vell_method(vellarrows_free),
                            sizeof(vellarrows), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Asks for creation from a dictionary, which vellarrows_new depends on: it returns null when
    // it finds none among its arguments.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, vell_method(vellarrows_left), "left", 0);
    class_addmethod(c, vell_method(vellarrows_up), "up", 0);
    class_addmethod(c, vell_method(vellarrows_down), "down", 0);
    class_addmethod(c, vell_method(vellarrows_right), "right", 0);
    class_addmethod(c, vell_method(vellarrows_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(vellarrows_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellarrows_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellarrows_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellarrows_assist), "assist", atomtype_cant, 0);

    // The palette names here repeat those vellarrows_new loads as starting colors; keep both lists
    // in step.
    vellutils_class_addcolor(c, "bordercolor", offsetof(vellarrows, bordercolor), "contrast_frame", "Border Color");
    vellutils_class_addcolor(c, "arrowcolor", offsetof(vellarrows, arrowcolor), "control_fg_on", "Arrow Color");
    vellutils_class_addcolor(c, "blinkcolor", offsetof(vellarrows, blinkcolor), "control_selection", "Blink Color");
    if (object *a = vellbox_class_addnumber(c, "blinktime", "long", offsetof(vellarrows, blinktime),
                                            "Blink Time in Milliseconds", "Appearance", "150"))
        attr_addfilter_clip(a, 20, 2000, 1, 1);
    vellbox_attrattr(c, "blinktime", "save", "long", "1");
    add_flag(c, "leftarrow", 0, vell_method(vellarrows_setattr_left), "Display Left Arrow");
    add_flag(c, "uparrow", 1, vell_method(vellarrows_setattr_up), "Display Up Arrow");
    add_flag(c, "downarrow", 2, vell_method(vellarrows_setattr_down), "Display Down Arrow");
    add_flag(c, "rightarrow", 3, vell_method(vellarrows_setattr_right), "Display Right Arrow");
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 70. 15.");
    class_register(gensym("box"), c);
    g_class = c;
}
