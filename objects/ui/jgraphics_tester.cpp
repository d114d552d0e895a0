// The graphics test box: its state (sample, transforms, pattern, gradient stops,
// image or SVG drawing, text), the messages that build it, and painting: the pattern
// over the whole box, then the sample in black under the box transform.
#include "ruv/jgraphics_tester.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/jgraphics/file_access.h"
#include "graphics/jgraphics/safe_number.h"
#include "kernel/objects/class_internal.h"
#include "objects/ui/jgraphics_tester_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Lets messages build up a drawing whose parts can be tried one at a time. Most messages just
// change stored state and ask for a redraw; tester_paint then puts the scale, box matrix, pattern
// and sample together. Samples are plain functions of a context and a size, so they reach the box
// being painted through g_current, which is set just for the length of that call. Gradients are
// rebuilt from the stored geometry and stops whenever either changes. Reading a file is deferred,
// and installs its own sample once the file has loaded.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

constexpr double kPi = 3.14159265358979323846;
constexpr long kClassFlags = 0x100000;
constexpr long kBoxFlags = 329;
// Both the text of a new box and the answer when no box is painting.
constexpr const char *kDefaultText = "testing the textlayout stuff";

enum class Gradient { none, linear, radial };

struct Stop {
    double offset, red, green, blue, alpha;
};

struct t_tester {
    jbox b;
    // From 0 up, a cursor number for jmouse_setcursor; -2 is the cursor drawn in
    // tester_mouseenter; other values, such as the initial -1, leave the cursor alone.
    long cursor;
    // Null when no sample is chosen; painting then stops after the pattern.
    jgraphics_tester_sample paint_method;
    double param[4];
    t_jmatrix box_matrix;
    t_jmatrix pattern_matrix;
    t_jpattern *pattern;
    t_jsurface *image;
    t_jsvg *svg;
    // The gradient's geometry is kept so the pattern can be made again when a stop is added later.
    double gx0, gy0, gr0, gx1, gy1, gr1;
    Gradient gradient;
    // Held by pointer because object_alloc runs no C++ constructors. tester_new creates the vector
    // and tester_free deletes it.
    std::vector<Stop> *stops;
    long autoscale;
    symbol *text;
};

ruvclass *g_class = nullptr;
// The box painting now, which the image, SVG and text samples read.
t_tester *g_current = nullptr;

// Argument i passed through safe_number, or the given default, unfiltered, when the message is too
// short.
double number(long argc, atom *argv, long i, double otherwise)
{
    return i < argc ? ruv_jgraphics::safe_number(atom_getfloat(argv + i)) : otherwise;
}

void redraw(t_tester *x)
{
    jbox_redraw(&x->b);
}

void drop_pattern(t_tester *x)
{
    jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

// A linear or radial pattern of the geometry with every stop, once there are two.
void setup_gradient(t_tester *x)
{
    // The old pattern goes first, so a gradient with fewer than two stops leaves none and painting
    // skips it.
    drop_pattern(x);
    if (x->gradient == Gradient::none || x->stops->size() < 2) return;
    x->pattern = x->gradient == Gradient::linear
                     ? jgraphics_pattern_create_linear(x->gx0, x->gy0, x->gx1, x->gy1)
                     : jgraphics_pattern_create_radial(x->gx0, x->gy0, x->gr0, x->gx1, x->gy1, x->gr1);
    if (!x->pattern) return;
    for (const Stop &s : *x->stops)
        jgraphics_pattern_add_color_stop_rgba(x->pattern, s.offset, s.red, s.green, s.blue, s.alpha);
}

// ---- the painters "read" sets ----

void paint_image(t_jgraphics *g, double w, double h)
{
    if (!g_current || !g_current->image) return;
    t_jsurface *s = g_current->image;
    // The first scale makes a unit square cover the area, the second makes the image fill a unit
    // square. An image 64 pixels wide in a width of 128 is drawn at 128 / 64 = 2.
    jgraphics_scale(g, w, h);
    jgraphics_scale(g, 1.0 / jgraphics_image_surface_get_width(s),
                    1.0 / jgraphics_image_surface_get_height(s));
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_paint(g);
}

void paint_svg(t_jgraphics *g, double w, double h)
{
    if (!g_current || !g_current->svg) return;
    double sw = 0, sh = 0;
    jsvg_get_size(g_current->svg, &sw, &sh);
    // Both sizes are divisors below.
    if (sw <= 0 || sh <= 0) return;
    // With the next line this makes a copy h by h, whatever the SVG's own proportions.
    jgraphics_scale(g, h, h);
    jgraphics_scale(g, 1 / sw, 1 / sh);
    // Sets how many copies go side by side: 300 by 100 gives floor(300 / 105 + 1) = 3. Under
    // autoscale, w and h are 1 and the result is one copy.
    const long copies = static_cast<long>(std::floor(w / (h + 5) + 1));
    for (long i = 0; i < copies; ++i) {
        jsvg_render(g_current->svg, g);
        // Runs in the SVG's own units, after the scaling, so the gap of 5 shrinks or grows with
        // the picture.
        jgraphics_translate(g, sw + 5, 0);
    }
}

// ---- messages ----

void tester_paint(t_tester *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    // With autoscale on, the box becomes a unit square and the sample is told 1 by 1. The box
    // matrix is applied after this, so its translations are then in fractions of the box.
    if (x->autoscale) jgraphics_scale(g, r.width, r.height);
    jgraphics_transform(g, &x->box_matrix);
    if (x->pattern) {
        // Set again at each paint, so a pattern transform takes effect with a redraw and needs no
        // new pattern.
        jgraphics_pattern_set_matrix(x->pattern, &x->pattern_matrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint(g);
    }
    if (!x->paint_method) return;
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    // paint_image, paint_svg and jgraphics_tester_text find their box through this. It is cleared
    // straight after the sample, so outside painting they see no box.
    g_current = x;
    x->paint_method(g, x->autoscale ? 1 : r.width, x->autoscale ? 1 : r.height);
    g_current = nullptr;
}

// Just stores the number; the cursor changes when the mouse next enters the box.
void tester_setmouse(t_tester *x, long cursor)
{
    x->cursor = cursor;
}

void tester_mouseenter(t_tester *x, object *view, pt, long)
{
    if (x->cursor >= 0) {
        jmouse_setcursor(view, &x->b.ob, x->cursor);
        return;
    }
    if (x->cursor != -2) return;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    if (!s) return;
    if (t_jgraphics *g = jgraphics_create(s)) {
        // Radius 15 about the centre of a 32 by 32 surface leaves room for the outline, whose
        // outer edge is at 15.5. The same centre, 16 and 16, is passed with the surface below.
        jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
        jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
        jgraphics_fill_preserve(g);
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
        jgraphics_destroy(g);
    }
    jmouse_setcursor_surface(view, &x->b.ob, s, 16, 16);
    jgraphics_surface_destroy(s);
}

bool is_svg_name(const char *name)
{
    const size_t n = std::strlen(name);
    // Needs at least one character before the suffix: "a.svg" and "A.SVG" pass, ".svg" alone does
    // not.
    if (n < 5) return false;
    const char *suffix = name + n - 4;
    return suffix[0] == '.' && std::tolower(suffix[1]) == 's' && std::tolower(suffix[2]) == 'v' &&
           std::tolower(suffix[3]) == 'g';
}

// A name is looked up, and without one a dialog asks for the file. A failed lookup, a dialog
// giving no file or a failed load returns with the present picture and sample unchanged.
void tester_doread(t_tester *x, symbol *, long argc, atom *argv)
{
    char found[MAX_PATH_CHARS] = "";
    short path = 0;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) {
        if (!ruv_jgraphics::locate_by_name(atom_getsym(argv)->name, found, &path)) return;
    } else {
        long type = 0;
        if (open_dialog(found, &path, &type, nullptr, 0) != 0) return;
    }
    if (is_svg_name(found)) {
        t_jsvg *svg = jsvg_create_from_file(found, path);
        if (!svg) return;
        // The old SVG is released once the new one has loaded. An image read earlier stays, since
        // the two are held apart and paint_method decides which is drawn.
        jsvg_destroy(x->svg);
        x->svg = svg;
        x->paint_method = paint_svg;
    } else {
        t_jsurface *s = jgraphics_image_surface_create_from_file(found, path);
        if (!s) return;
        jgraphics_surface_destroy(x->image);
        x->image = s;
        x->paint_method = paint_image;
    }
    redraw(x);
}

void tester_read(t_tester *x, symbol *s, long argc, atom *argv)
{
    // Queued, so the dialog and the loading run after this message has returned; the new picture
    // is not there yet at that point.
    defer_low(x, M(tester_doread), s, argc, argv);
}

// Transform messages of the box and of the pattern.
void transform(t_tester *x, t_jmatrix *m, symbol *s, long argc, atom *argv, bool with_centre)
{
    const char *name = s->name;
    // Drops the prefix so both sets of messages share the names below: "patternrotate" becomes
    // "rotate".
    if (std::strncmp(name, "pattern", 7) == 0) name += 7;
    if (std::strcmp(name, "identity") == 0) {
        jgraphics_matrix_init_identity(m);
    } else if (std::strcmp(name, "translate") == 0) {
        jgraphics_matrix_translate(m, number(argc, argv, 0, 0), number(argc, argv, 1, 0));
    } else if (std::strcmp(name, "scale") == 0) {
        // A missing factor is 1, so "scale 2" changes the width alone. Transforms add up on the
        // matrix until "identity" resets it.
        jgraphics_matrix_scale(m, number(argc, argv, 0, 1), number(argc, argv, 1, 1));
    } else if (std::strcmp(name, "rotate") == 0) {
        const double angle = number(argc, argv, 0, 0) * kPi / 180;
        // The box's rotate takes a centre after the angle; for the pattern these stay 0 and the
        // two translations do nothing.
        const double cx = with_centre ? number(argc, argv, 1, 0) : 0,
                     cy = with_centre ? number(argc, argv, 2, 0) : 0;
        jgraphics_matrix_translate(m, -cx, -cy);
        jgraphics_matrix_rotate(m, angle);
        jgraphics_matrix_translate(m, cx, cy);
    }
    redraw(x);
}

void tester_boxtransform(t_tester *x, symbol *s, long argc, atom *argv)
{
    transform(x, &x->box_matrix, s, argc, argv, true);
}

void tester_patterntransform(t_tester *x, symbol *s, long argc, atom *argv)
{
    transform(x, &x->pattern_matrix, s, argc, argv, false);
}

void tester_setpattern(t_tester *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) return;
    drop_pattern(x);
    // Numbers in place of a kind are a plain colour, with alpha 1 when left out. For "linear" and
    // "radial" the geometry starts one argument later, after the name.
    if (atom_gettype(argv) != atomtype_sym) {
        x->gradient = Gradient::none;
        x->pattern = jgraphics_pattern_create_rgba(number(argc, argv, 0, 0), number(argc, argv, 1, 0),
                                                   number(argc, argv, 2, 0), number(argc, argv, 3, 1));
    } else if (atom_getsym(argv) == gensym("linear")) {
        x->gradient = Gradient::linear;
        x->gx0 = number(argc, argv, 1, 0), x->gy0 = number(argc, argv, 2, 0);
        x->gx1 = number(argc, argv, 3, 0), x->gy1 = number(argc, argv, 4, 0);
        // Stops outlive a change of pattern, so with two already stored the gradient appears at
        // once; otherwise it waits for "addcolorstop".
        setup_gradient(x);
    } else if (atom_getsym(argv) == gensym("radial")) {
        x->gradient = Gradient::radial;
        x->gx0 = number(argc, argv, 1, 0), x->gy0 = number(argc, argv, 2, 0),
        x->gr0 = number(argc, argv, 3, 0);
        x->gx1 = number(argc, argv, 4, 0), x->gy1 = number(argc, argv, 5, 0),
        x->gr1 = number(argc, argv, 6, 1);
        setup_gradient(x);
    } else if (atom_getsym(argv) == gensym("image")) {
        x->gradient = Gradient::none;
    }
    redraw(x);
}

void tester_addcolorstop(t_tester *x, symbol *, long argc, atom *argv)
{
    // Offset, red, green, blue and alpha, with alpha 1 when missing. The stop is stored even while
    // no gradient is set, ready for a later one.
    x->stops->push_back(Stop{number(argc, argv, 0, 0), number(argc, argv, 1, 0), number(argc, argv, 2, 0),
                             number(argc, argv, 3, 0), number(argc, argv, 4, 1)});
    if (x->gradient != Gradient::none) setup_gradient(x);
    redraw(x);
}

void tester_clearcolorstops(t_tester *x)
{
    x->stops->clear();
    // A plain colour does not depend on the stops, so it is kept.
    if (x->gradient != Gradient::none) drop_pattern(x);
    redraw(x);
}

void tester_autoscale(t_tester *x, long on)
{
    x->autoscale = on;
    redraw(x);
}

void tester_size(t_tester *x, double w, double h)
{
    jsize size{ruv_jgraphics::safe_number(w), ruv_jgraphics::safe_number(h)};
    jbox_set_size(&x->b.ob, &size);
    redraw(x);
}

void tester_param(t_tester *x, symbol *s, long argc, atom *argv)
{
    // Takes the digit from the message's own name: "param3" gives '3' - '1' = 2. This relies on
    // the names make_class registers, which have that digit at index 5.
    const int i = s->name[5] - '1';
    if (i >= 0 && i < 4) x->param[i] = number(argc, argv, 0, 0);
    redraw(x);
}

void tester_settext(t_tester *x, symbol *text)
{
    x->text = text;
    redraw(x);
}

void tester_int(t_tester *x, long n)
{
    // A number without a sample leaves the present one in place.
    if (jgraphics_tester_sample s = jgraphics_tester_getsample(n)) x->paint_method = s;
    redraw(x);
}

void tester_paintmeth(t_tester *x, symbol *name)
{
    // A name other than "rectangle" clears the sample, leaving just the pattern.
    x->paint_method = name == gensym("rectangle") ? jgraphics_tester_getsample(0) : nullptr;
    redraw(x);
}

void *tester_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_tester *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->cursor = -1;
    x->paint_method = nullptr;
    std::fill(x->param, x->param + 4, 0.0);
    jgraphics_matrix_init_identity(&x->box_matrix);
    jgraphics_matrix_init_identity(&x->pattern_matrix);
    x->pattern = nullptr;
    x->image = nullptr;
    x->svg = nullptr;
    x->gx0 = x->gy0 = x->gr0 = x->gx1 = x->gy1 = x->gr1 = 0;
    x->gradient = Gradient::none;
    x->stops = new std::vector<Stop>;
    x->autoscale = 0;
    x->text = gensym(kDefaultText);
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != RUV_ERR_NONE) {
        delete x->stops;
        // Cleared after deletion because tester_free deletes the same pointer, should freeing the
        // object run it.
        x->stops = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void tester_free(t_tester *x)
{
    jbox_free(&x->b);
    drop_pattern(x);
    jgraphics_surface_destroy(x->image);
    jsvg_destroy(x->svg);
    delete x->stops;
    x->image = nullptr;
    x->svg = nullptr;
    x->stops = nullptr;
}

void make_class()
{
    ruvclass *c = class_new("jgraphics_tester", M(tester_new), M(tester_free), sizeof(t_tester), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);
    class_addmethod(c, M(tester_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, M(tester_setmouse), "setmouse", atomtype_deflong, 0);
    class_addmethod(c, M(tester_mouseenter), "mouseenter", atomtype_cant, 0);
    class_addmethod(c, M(tester_read), "read", atomtype_gimme, 0);
    // One handler serves all four names, and transform tells them apart by the message symbol it
    // receives.
    for (const char *name : {"identity", "translate", "rotate", "scale"})
        class_addmethod(c, M(tester_boxtransform), name, atomtype_gimme, 0);
    for (const char *name : {"patternidentity", "patterntranslate", "patternrotate", "patternscale"})
        class_addmethod(c, M(tester_patterntransform), name, atomtype_gimme, 0);
    class_addmethod(c, M(tester_setpattern), "setpattern", atomtype_gimme, 0);
    class_addmethod(c, M(tester_addcolorstop), "addcolorstop", atomtype_gimme, 0);
    class_addmethod(c, M(tester_clearcolorstops), "clearcolorstops", 0);
    class_addmethod(c, M(tester_autoscale), "autoscale", atomtype_deflong, 0);
    class_addmethod(c, M(tester_size), "size", atomtype_deffloat, atomtype_deffloat, 0);
    for (const char *name : {"param1", "param2", "param3", "param4"})
        class_addmethod(c, M(tester_param), name, atomtype_gimme, 0);
    class_addmethod(c, M(tester_settext), "settext", atomtype_sym, 0);
    class_addmethod(c, M(tester_int), "int", atomtype_long, 0);
    class_addmethod(c, M(tester_paintmeth), "paintmeth", atomtype_sym, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 128. 128.");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

void jgraphics_tester_initclass(void)
{
    DeferredMaker making(jgraphics_tester_initclass);
    if (making.first()) make_class();
}

// The text of the box being painted, for a sample to draw. Called at another time, or when that
// box has no text, it gives the default.
const char *jgraphics_tester_text(void)
{
    return g_current && g_current->text ? g_current->text->name : kDefaultText;
}
