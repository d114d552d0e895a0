// The scripted drawing object: drawing messages forwarded through one dispatcher that
// reads their numbers, converts relative coordinates and calls the drawing API;
// messages with handlers of their own; the answers of the return-value form; and
// the pattern, path and SVG wrappers. Every number from a message is made safe for
// the drawing core before it gets there.
#include "ruv/mgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "graphics/jgraphics/file_access.h"
#include "graphics/jgraphics/mgraphics_internal.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "graphics/jgraphics/safe_number.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// After this cast the compiler can no longer check the signature, so the argument types named at
// registration have to match the parameters of the function.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// These stay null until make_classes has run. g_class also tells whether the classes exist, and
// the pattern, path and SVG classes serve as type tags in wrapper_at.
ruvclass *g_class = nullptr;
ruvclass *g_pattern_class = nullptr;
ruvclass *g_path_class = nullptr;
ruvclass *g_svg_class = nullptr;

// The side in pixels of a drawing object made without arguments, and the largest number of names
// getfontlist answers.
constexpr long kDefaultSide = 64;
constexpr long kMaxFonts = 512;

// ---- relative coordinates ------------------------------------------------------------------------

// How a forwarded message's numbers convert in relative mode.
enum class Adjust {
    none,
    length,       // every number is a length
    point,        // x, y
    offset,       // dx, dy
    translation,  // tx, ty: scaled, signs kept
    rectangle,    // point, then lengths
    points,       // three points
    offsets,      // three offsets
};

// In relative mode the centre is (0, 0), y runs from -1 at the bottom to 1 at the top, and x from
// -aspect to aspect. A size of 200 by 100 gives half = 50 and aspect = 2.
struct Frame {
    double half;    // H / 2
    double aspect;  // W / H
};

// A zero height would make the aspect a division by zero. On false the frame is left unset, so
// each caller must give up before using it. An object made for an owner starts with size 0 by 0
// and fails here until its size is set.
bool relative_frame(t_mgraphics *x, Frame &f)
{
    if (x->size[1] == 0) {
        error("mgraphics: relative coordinates need a height; set the size first");
        return false;
    }
    f.half = x->size[1] / 2.0;
    f.aspect = static_cast<double>(x->size[0]) / static_cast<double>(x->size[1]);
    return true;
}

// At 200 by 100, (-2, 1) becomes (0, 0), the top left corner, and (0, 0) becomes (100, 50). The
// subtraction from 1 turns the y axis over.
void to_pixels(const Frame &f, double &px, double &py)
{
    px = (px + f.aspect) * f.half;
    py = (1.0 - py) * f.half;
}

// The inverse of to_pixels: at 200 by 100, (100, 50) comes back as (0, 0). It divides by half,
// which is not zero once relative_frame has succeeded.
void from_pixels(const Frame &f, double &px, double &py)
{
    px = px / f.half - f.aspect;
    py = 1.0 - py / f.half;
}

// The numbers are converted in place. The point, rectangle and translation cases touch v[0] and
// v[1] without looking at count, so they need at least two numbers.
void adjust(const Frame &f, Adjust how, double *v, long count)
{
    switch (how) {
        case Adjust::none:
            return;
        case Adjust::length:
            for (long i = 0; i < count; ++i) v[i] *= f.half;
            return;
        // Unlike an offset, a translation keeps the sign of y: at a height of 100, ty = 0.5
        // becomes 25, where an offset would become -25.
        case Adjust::translation:
            v[0] *= f.half;
            v[1] *= f.half;
            return;
        // The first pair is a position and whatever follows, up to count, is a length. At 200 by
        // 100 the rectangle -1 0.5 1 0.5 becomes 50 25 50 25.
        case Adjust::point:
        case Adjust::rectangle:
            to_pixels(f, v[0], v[1]);
            for (long i = 2; i < count; ++i) v[i] *= f.half;
            return;
        case Adjust::points:
            for (long i = 0; i + 1 < count; i += 2) to_pixels(f, v[i], v[i + 1]);
            return;
        // An offset has no origin, so the shift by the aspect is left out; the y axis is still
        // turned over, hence the negative factor.
        case Adjust::offset:
        case Adjust::offsets:
            for (long i = 0; i + 1 < count; i += 2) v[i] *= f.half, v[i + 1] *= -f.half;
            return;
    }
}

// ---- the forwarded messages ----------------------------------------------------------------------

using Draw = void (*)(t_jgraphics *, const double *);
using Handler = void (*)(t_mgraphics *, symbol *, long, atom *);

// One forwarded message. Either draw or handler is set and the other is null. The count is the
// least number of arguments accepted and, for draw, also how many are read. With autofill set, the
// dispatcher fills the path afterwards if the object's own autofill is on.
struct Entry {
    Draw draw;
    Adjust adjust;
    Handler handler;
    long count;
    bool autofill;
};

// Keyed by symbol address, which works because gensym gives the same symbol for the same name.
// add_entries fills the table, and the dispatcher looks up the selector it was called with.
std::unordered_map<symbol *, Entry> &entries()
{
    static std::unordered_map<symbol *, Entry> table;
    return table;
}

// ---- answers -------------------------------------------------------------------------------------

long answer_floats(atom *rv, const double *v, long n)
{
    std::vector<atom> a(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) atom_setfloat(&a[static_cast<size_t>(i)], v[i]);
    atomarray *out = atomarray_new(n, a.data());
    // The answering functions share this convention: 0 for success, -1 for failure.
    if (!out) return -1;
    // With rv the new array passes to the caller. Without it nobody could release the array, so it
    // is freed at once.
    if (rv)
        atom_setobj(rv, out);
    else
        object_free(out);
    return 0;
}

// Takes over the object in every case: it goes into rv or is freed. A null object counts as
// failure, so callers can pass the result of a constructor straight in without testing it.
long answer_object(atom *rv, object *o)
{
    if (!o) return -1;
    if (rv)
        atom_setobj(rv, o);
    else
        object_free(o);
    return 0;
}

// A symbol needs no release, so a missing rv just drops the answer.
long answer_symbol(atom *rv, const char *s)
{
    if (rv) atom_setsym(rv, gensym(s));
    return 0;
}

// Answered points and extents go back to relative coordinates.
bool answer_points(t_mgraphics *x, double *v, long n)
{
    if (!x->relative_coords) return true;
    Frame f;
    if (!relative_frame(x, f)) return false;
    // The values are taken as x, y pairs, so the four fill extents are converted as two points.
    // Since y turns over, the point with the smaller y in pixels has the larger y in the answer.
    for (long i = 0; i + 1 < n; i += 2) from_pixels(f, v[i], v[i + 1]);
    return true;
}

// Takes over the pattern: if no wrapper can be allocated, the pattern is destroyed here, so the
// caller has nothing to clean up. Otherwise pattern_free destroys it along with the wrapper.
object *new_pattern_wrapper(t_jpattern *p)
{
    auto *w = static_cast<t_mgraphics_pattern *>(object_alloc(g_pattern_class));
    if (!w) {
        jgraphics_pattern_destroy(p);
        return nullptr;
    }
    w->pattern = p;
    return &w->ob;
}

// Gives the wrapper held by the first atom, or null if there is no atom, it is not an object, the
// object is no longer valid, or it belongs to another class. Validity is tested before the class
// is read from the object.
template <typename T>
T *wrapper_at(long argc, atom *argv, ruvclass *c)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_obj) return nullptr;
    auto *o = static_cast<object *>(atom_getobj(argv));
    if (!o || object_isnogood(o) || object_class(o) != c) return nullptr;
    // The cast holds only while the object header is the first member of the wrapper structs, and
    // the class test above ensures that T is the right one.
    return reinterpret_cast<T *>(o);
}

// The position of a name in these arrays is the number exchanged with the drawing API, in both
// directions, so the order must not change.
const char *const kCaps[] = {"butt", "round", "square"};
const char *const kJoins[] = {"miter", "round", "bevel"};
const char *const kExtends[] = {"none", "repeat", "reflect", "pad"};

// A missing argument, an argument that is not a symbol and an unknown name all give 0, the first
// name: butt, miter or none. Names are compared as symbols, so case matters.
template <size_t N>
long index_of(const char *const (&names)[N], long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return 0;
    for (size_t i = 0; i < N; ++i)
        if (atom_getsym(argv) == gensym(names[i])) return static_cast<long>(i);
    return 0;
}

// An index outside the array, negative ones included, gives the first name instead of reading past
// the end.
template <size_t N>
const char *name_of(const char *const (&names)[N], long i)
{
    return i >= 0 && static_cast<size_t>(i) < N ? names[i] : names[0];
}

// The message order is xx yx xy yy x0 y0, the same order in which get_matrix answers, so an answer
// can be sent back unchanged.
void matrix_from(const double *v, t_jmatrix *m)
{
    jgraphics_matrix_init(m, v[0], v[1], v[2], v[3], v[4], v[5]);
}

// ---- handlers ------------------------------------------------------------------------------------

void h_text(t_mgraphics *x, symbol *s, long argc, atom *argv)
{
    // A number in place of the text passes the dispatcher's count test but is ignored here without
    // an error.
    symbol *text = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    if (!text) return;
    // The two text messages share this handler, so the selector decides between drawing the text
    // and adding it to the path.
    if (std::strcmp(s->name, "show_text") == 0)
        jgraphics_show_text(x->g, text->name);
    else
        jgraphics_text_path(x->g, text->name);
}

// The dispatcher does not convert coordinates for handlers, so relative mode is dealt with here.
void h_matrix(t_mgraphics *x, symbol *s, long argc, atom *argv)
{
    double v[6] = {1, 0, 0, 1, 0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 6, v);
    if (x->relative_coords) {
        Frame f;
        if (!relative_frame(x, f)) return;
        // Only the translation has a unit, so the other four numbers stay as given. As with the
        // translate message, it is scaled without turning y over: at a height of 100, a y of 0.5
        // becomes 25.
        v[4] *= f.half;
        v[5] *= f.half;
    }
    t_jmatrix m;
    matrix_from(v, &m);
    if (std::strcmp(s->name, "transform") == 0)
        jgraphics_transform(x->g, &m);
    else
        jgraphics_set_matrix(x->g, &m);
}

// Anything but a pattern wrapper that still holds its pattern leaves the current source unchanged.
void h_set_source(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    auto *w = wrapper_at<t_mgraphics_pattern>(argc, argv, g_pattern_class);
    if (w && w->pattern) jgraphics_set_source(x->g, w->pattern);
}

void h_set_source_surface(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    long owned = 0;
    t_jsurface *s = mgraphics_image_surface_from_args(argc, argv, &owned);
    if (!s) return;
    // Slot 0 stands for the surface argument itself and is not used; the offsets are in slots 1
    // and 2 and stay 0 when not given. They are passed on as they are in relative mode too.
    double v[3] = {0, 0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 3, v);
    jgraphics_set_source_surface(x->g, s, v[1], v[2]);
    // A surface borrowed from an object stays with that object; only a reference handed over by
    // the lookup is released.
    if (owned) jgraphics_surface_destroy(s);
}

void h_line_cap(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    jgraphics_set_line_cap(x->g, index_of(kCaps, argc, argv));
}

void h_line_join(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    jgraphics_set_line_join(x->g, index_of(kJoins, argc, argv));
}

// Two zeros remove the dash pattern by passing an empty one. Other values form a pattern of two
// numbers starting at offset 0, and relative mode does not convert them.
void h_dash(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 2, v);
    if (v[0] == 0 && v[1] == 0)
        jgraphics_set_dash(x->g, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->g, v, 2, 0);
}

// Has to run before make_classes walks the table, because each name in it becomes a method. For a
// drawing entry the count must cover each v index its lambda reads: a number beyond the count
// would reach the drawing call as 0.
void add_entries()
{
    auto &t = entries();
    // The lambdas passed in capture nothing, which is what lets them convert to the plain function
    // pointer type Draw.
    auto add = [&](const char *name, long count, Draw draw, Adjust how = Adjust::none,
                   bool autofill = false) {
        t[gensym(name)] = Entry{draw, how, nullptr, count, autofill};
    };
    // Handlers read their own atoms and do their own conversion, so the entry carries no
    // adjustment. The count is still enforced by the dispatcher.
    auto handle = [&](const char *name, long count, Handler h) {
        t[gensym(name)] = Entry{nullptr, Adjust::none, h, count, false};
    };
    using G = t_jgraphics *;
    using V = const double *;
    add("new_path", 0, [](G g, V) { jgraphics_new_path(g); });
    add("close_path", 0, [](G g, V) { jgraphics_close_path(g); });
    add("identity_matrix", 0, [](G g, V) { jgraphics_identity_matrix(g); });
    add("save", 0, [](G g, V) { jgraphics_save(g); });
    add("restore", 0, [](G g, V) { jgraphics_restore(g); });
    add("push_group", 0, [](G g, V) { jgraphics_push_group(g); });
    add("pop_group_to_source", 0, [](G g, V) { jgraphics_pop_group_to_source(g); });
    add("fill", 0, [](G g, V) { jgraphics_fill(g); });
    add("fill_preserve", 0, [](G g, V) { jgraphics_fill_preserve(g); });
    add("paint", 0, [](G g, V) { jgraphics_paint(g); });
    add("stroke", 0, [](G g, V) { jgraphics_stroke(g); });
    add("stroke_preserve", 0, [](G g, V) { jgraphics_stroke_preserve(g); });

    // At a height of 100, a relative radius of 0.1 becomes 5 pixels.
    add(
        "path_roundcorners", 1, [](G g, V v) { jgraphics_path_roundcorners(g, v[0]); }, Adjust::length);
    // From here to the alpha messages nothing is converted: a font size, an angle or an alpha
    // reaches the drawing call as sent, even in relative mode.
    add("set_font_size", 1, [](G g, V v) { jgraphics_set_font_size(g, v[0]); });
    add("rotate", 1, [](G g, V v) { jgraphics_rotate(g, v[0]); });
    add("fill_with_alpha", 1, [](G g, V v) { jgraphics_fill_with_alpha(g, v[0]); });
    add("fill_preserve_with_alpha", 1, [](G g, V v) { jgraphics_fill_preserve_with_alpha(g, v[0]); });
    add("paint_with_alpha", 1, [](G g, V v) { jgraphics_paint_with_alpha(g, v[0]); });
    add("stroke_with_alpha", 1, [](G g, V v) { jgraphics_stroke_with_alpha(g, v[0]); });
    add("stroke_preserve_with_alpha", 1, [](G g, V v) { jgraphics_stroke_preserve_with_alpha(g, v[0]); });
    add(
        "set_line_width", 1, [](G g, V v) { jgraphics_set_line_width(g, v[0]); }, Adjust::length);

    add(
        "move_to", 2, [](G g, V v) { jgraphics_move_to(g, v[0], v[1]); }, Adjust::point);
    add(
        "line_to", 2, [](G g, V v) { jgraphics_line_to(g, v[0], v[1]); }, Adjust::point);
    add(
        "rel_move_to", 2, [](G g, V v) { jgraphics_rel_move_to(g, v[0], v[1]); }, Adjust::offset);
    add(
        "rel_line_to", 2, [](G g, V v) { jgraphics_rel_line_to(g, v[0], v[1]); }, Adjust::offset);
    add(
        "translate", 2, [](G g, V v) { jgraphics_translate(g, v[0], v[1]); }, Adjust::translation);
    // Scale factors are ratios without a unit, so relative mode leaves them alone.
    add("scale", 2, [](G g, V v) { jgraphics_scale(g, v[0], v[1]); });

    add("set_source_rgb", 3, [](G g, V v) { jgraphics_set_source_rgb(g, v[0], v[1], v[2]); });

    // The rectangle, ellipse and rounded rectangle are the entries that take part in autofill.
    // Other path messages need an explicit fill.
    add(
        "rectangle", 4, [](G g, V v) { jgraphics_rectangle(g, v[0], v[1], v[2], v[3]); }, Adjust::rectangle,
        true);
    add(
        "ellipse", 4, [](G g, V v) { jgraphics_ellipse(g, v[0], v[1], v[2], v[3]); }, Adjust::rectangle,
        true);
    add("set_source_rgba", 4, [](G g, V v) { jgraphics_set_source_rgba(g, v[0], v[1], v[2], v[3]); });
    add("scale_source_rgba", 4, [](G g, V v) { jgraphics_scale_source_rgba(g, v[0], v[1], v[2], v[3]); });
    add("translate_source_rgba", 4,
        [](G g, V v) { jgraphics_translate_source_rgba(g, v[0], v[1], v[2], v[3]); });

    // Centre and radius; the two angles are not converted.
    add(
        "arc", 5, [](G g, V v) { jgraphics_arc(g, v[0], v[1], v[2], v[3], v[4]); }, Adjust::point);
    add(
        "arc_negative", 5, [](G g, V v) { jgraphics_arc_negative(g, v[0], v[1], v[2], v[3], v[4]); },
        Adjust::point);

    add(
        "ovalarc", 6, [](G g, V v) { jgraphics_ovalarc(g, v[0], v[1], v[2], v[3], v[4], v[5]); },
        Adjust::point);
    // All six numbers are positions here, so each pair is shifted and turned over, while
    // rel_curve_to below only scales its pairs.
    add(
        "curve_to", 6, [](G g, V v) { jgraphics_curve_to(g, v[0], v[1], v[2], v[3], v[4], v[5]); },
        Adjust::points);
    add(
        "rel_curve_to", 6, [](G g, V v) { jgraphics_rel_curve_to(g, v[0], v[1], v[2], v[3], v[4], v[5]); },
        Adjust::offsets);
    // The two numbers after the width and height are lengths as well, so the rectangle rule covers
    // them without a special case.
    add(
        "rectangle_rounded", 6,
        [](G g, V v) { jgraphics_rectangle_rounded(g, v[0], v[1], v[2], v[3], v[4], v[5]); },
        Adjust::rectangle, true);

    // The counts here are minimums. Handlers get the full argument list, so set_source_surface can
    // be sent with a surface alone or with two offsets after it.
    handle("show_text", 1, h_text);
    handle("text_path", 1, h_text);
    handle("transform", 6, h_matrix);
    handle("set_matrix", 6, h_matrix);
    handle("set_source", 1, h_set_source);
    handle("set_source_surface", 1, h_set_source_surface);
    handle("set_line_cap", 1, h_line_cap);
    handle("set_line_join", 1, h_line_join);
    handle("set_dash", 2, h_dash);
}

// Arcs convert only their first three numbers (centre and radius), ovalarcs four.
long converted_count(symbol *s, const Entry &e)
{
    // Without this limit adjust would scale the angles as if they were lengths. At 100 by 100, arc
    // 0 0 0.5 0 3 becomes centre 50 50 and radius 25, with the angles still 0 and 3.
    if (e.adjust != Adjust::point || e.count <= 2) return e.count;
    return std::strcmp(s->name, "ovalarc") == 0 ? 4 : 3;
}

// ---- messages answered directly ------------------------------------------------------------------

long r_copy_path(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    auto *w = static_cast<t_mgraphics_path *>(object_alloc(g_path_class));
    if (!w) return -1;
    // The wrapper owns the copied path and path_free destroys it. If there is no rv, answer_object
    // frees the wrapper.
    w->path = jgraphics_copy_path(x->g);
    return answer_object(rv, &w->ob);
}

// A wrong argument, an empty wrapper or a missing context makes this do nothing, without an error.
void m_append_path(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    auto *w = wrapper_at<t_mgraphics_path>(argc, argv, g_path_class);
    if (x->g && w && w->path) jgraphics_append_path(x->g, w->path);
}

long r_get_current_point(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    double v[2] = {0, 0};
    jgraphics_get_current_point(x->g, &v[0], &v[1]);
    if (!answer_points(x, v, 2)) return -1;
    return answer_floats(rv, v, 2);
}

void m_select_font_face(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!x->g || argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    long slant = JGRAPHICS_FONT_SLANT_NORMAL, weight = JGRAPHICS_FONT_WEIGHT_NORMAL;
    // At most two atoms after the font name are looked at, in either order: bold italic and italic
    // bold give the same font. Unknown words and numbers are skipped and leave the normal slant
    // and weight.
    for (long i = 1; i < 3 && i < argc; ++i) {
        if (atom_gettype(argv + i) != atomtype_sym) continue;
        if (atom_getsym(argv + i) == gensym("italic")) slant = JGRAPHICS_FONT_SLANT_ITALIC;
        if (atom_getsym(argv + i) == gensym("bold")) weight = JGRAPHICS_FONT_WEIGHT_BOLD;
    }
    jgraphics_select_font_face(x->g, atom_getsym(argv)->name, slant, weight);
}

// Font measurements, like the text measurements below, are answered as the drawing API gives them;
// relative mode does not change them.
long r_font_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(x->g, &e);
    const double v[3] = {e.ascent, e.descent, e.height};
    return answer_floats(rv, v, 3);
}

long r_text_measure(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->g || argc < 1 || atom_gettype(argv) != atomtype_sym) return -1;
    double v[2] = {0, 0};
    jgraphics_text_measure(x->g, atom_getsym(argv)->name, &v[0], &v[1]);
    return answer_floats(rv, v, 2);
}

// The name array belongs to this function and is released on both ways out.
long r_getfontlist(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    long count = 0;
    symbol **names = nullptr;
    jfont_getfontlist(&count, &names);
    if (count <= 0 || !names) {
        sysmem_freeptr(names);
        object_error(&x->ob, "no fonts available");
        return -1;
    }
    // With 600 fonts the answer holds the first 512.
    count = std::min(count, kMaxFonts);
    std::vector<atom> a(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) atom_setsym(&a[static_cast<size_t>(i)], names[i]);
    // The symbols have been copied into the atoms by now, so the array that listed them can go.
    sysmem_freeptr(names);
    return answer_object(rv, reinterpret_cast<object *>(atomarray_new(count, a.data())));
}

// These messages do not pass through the dispatcher, so no minimum count applies and missing
// numbers keep the values set here. Gradient coordinates are not converted in relative mode.
long r_pattern_create(t_mgraphics *, symbol *s, long argc, atom *argv, atom *rv)
{
    double v[6] = {0, 0, 0, 0, 0, 0};
    t_jpattern *p = nullptr;
    if (std::strcmp(s->name, "pattern_create_rgba") == 0) {
        // Alpha is set before the atoms are read, so three numbers give an opaque colour.
        v[3] = 1;
        mgraphics_doubles_from_atoms(argc, argv, 4, v);
        p = jgraphics_pattern_create_rgba(v[0], v[1], v[2], v[3]);
    } else if (std::strcmp(s->name, "pattern_create_linear") == 0) {
        mgraphics_doubles_from_atoms(argc, argv, 4, v);
        p = jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]);
    } else if (std::strcmp(s->name, "pattern_create_radial") == 0) {
        mgraphics_doubles_from_atoms(argc, argv, 6, v);
        p = jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else {
        // Reached for pattern_create_for_surface, the one remaining name registered for this
        // function. The pattern is made before the owned reference to the surface is given up.
        long owned = 0;
        t_jsurface *surface = mgraphics_image_surface_from_args(argc, argv, &owned);
        if (surface) p = jgraphics_pattern_create_for_surface(surface);
        if (owned) jgraphics_surface_destroy(surface);
    }
    if (!p) return -1;
    return answer_object(rv, new_pattern_wrapper(p));
}

// Undoes the scaling done by h_matrix, so a matrix read in relative mode can be set again: at a
// height of 100, an x0 of 25 is answered as 0.5.
long r_get_matrix(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    t_jmatrix m;
    jgraphics_get_matrix(x->g, &m);
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    if (x->relative_coords) {
        Frame f;
        if (!relative_frame(x, f)) return -1;
        v[4] /= f.half;
        v[5] /= f.half;
    }
    return answer_floats(rv, v, 6);
}

// The point given is mapped as it is; only the answer goes back to relative coordinates.
long r_map_point(t_mgraphics *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!x->g) return -1;
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 2, v);
    if (std::strcmp(s->name, "user_to_device") == 0)
        jgraphics_user_to_device(x->g, &v[0], &v[1]);
    else
        jgraphics_device_to_user(x->g, &v[0], &v[1]);
    if (!answer_points(x, v, 2)) return -1;
    return answer_floats(rv, v, 2);
}

// Hands out the context's target as a plain pointer and takes no reference here. The answer is
// null without a context.
void *m_get_surface_private(t_mgraphics *x)
{
    return x->g ? jgraphics_get_target(x->g) : nullptr;
}

// The popped group comes back as a pattern owned by a wrapper, whereas the forwarded
// pop_group_to_source makes it the current source.
long r_pop_group(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    t_jpattern *p = jgraphics_pop_group(x->g);
    if (!p) return -1;
    return answer_object(rv, new_pattern_wrapper(p));
}

// Answers even without a context, with the first name of each list, so a script gets a usable name
// at any time.
long r_line_style(t_mgraphics *x, symbol *s, long, atom *, atom *rv)
{
    const bool cap = std::strcmp(s->name, "get_line_cap") == 0;
    if (!x->g) return answer_symbol(rv, cap ? "butt" : "miter");
    return answer_symbol(rv, cap ? name_of(kCaps, jgraphics_get_line_cap(x->g))
                                 : name_of(kJoins, jgraphics_get_line_join(x->g)));
}

// Without a context this reports failure and still writes -1 into rv, unlike the answers that
// leave rv untouched.
long r_get_line_width(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    const double w = x->g ? jgraphics_get_line_width(x->g) : -1.0;
    if (rv) atom_setfloat(rv, w);
    return x->g ? 0 : -1;
}

void m_image_surface_draw(t_mgraphics *x, symbol *s, long argc, atom *argv)
{
    if (!x->g) return;
    long owned = 0;
    t_jsurface *surface = mgraphics_image_surface_from_args(argc, argv, &owned);
    if (!surface) return;
    // The fast form takes no rectangles: any numbers after the surface are ignored.
    if (std::strcmp(s->name, "image_surface_draw_fast") == 0) {
        jgraphics_image_surface_draw_fast(x->g, surface);
    } else {
        const double w = static_cast<double>(jgraphics_image_surface_get_width(surface));
        const double h = static_cast<double>(jgraphics_image_surface_get_height(surface));
        // Slot 0 is the surface argument, 1 to 4 the source rectangle and 5 to 8 the destination.
        // Both start as the whole image.
        double v[9] = {0, 0, 0, w, h, 0, 0, w, h};
        // The destination is read only when there are more than five atoms; otherwise the source
        // is copied to it. A surface followed by 10 0 20 20 is therefore drawn from and to 10 0 20
        // 20.
        mgraphics_doubles_from_atoms(argc, argv, argc > 5 ? 9 : 5, v);
        if (argc <= 5) std::copy(v + 1, v + 5, v + 5);
        Frame f;
        bool ok = true;
        // The source rectangle stays in image pixels; only the destination is relative. A failed
        // frame clears ok instead of returning, because an owned surface still has to be released
        // below.
        if (x->relative_coords && (ok = relative_frame(x, f))) adjust(f, Adjust::rectangle, v + 5, 4);
        const rect src{v[1], v[2], v[3], v[4]};
        const rect dst{v[5], v[6], v[7], v[8]};
        if (ok) jgraphics_image_surface_draw(x->g, surface, &src, &dst);
    }
    if (owned) jgraphics_surface_destroy(surface);
}

long r_in_fill(t_mgraphics *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Tested before the context, so a call with too few arguments is reported in either case.
    if (argc < 2) {
        error("mgraphics: in_fill needs x and y args");
        return -1;
    }
    if (!x->g) return -1;
    double v[2] = {0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 2, v);
    if (x->relative_coords) {
        Frame f;
        // The question is asked in pixels, so the point is converted on the way in. The answer is
        // 1 or 0 and needs no conversion back.
        if (!relative_frame(x, f)) return -1;
        adjust(f, Adjust::point, v, 2);
    }
    if (rv) atom_setlong(rv, jgraphics_in_fill(x->g, v[0], v[1]) ? 1 : 0);
    return 0;
}

// The drawing API fills in four numbers, which answer_points then treats as two positions, not as
// a position and a size.
long r_fill_extents(t_mgraphics *x, symbol *, long, atom *, atom *rv)
{
    if (!x->g) return -1;
    double v[4] = {0, 0, 0, 0};
    jgraphics_fill_extents(x->g, &v[0], &v[1], &v[2], &v[3]);
    if (!answer_points(x, v, 4)) return -1;
    return answer_floats(rv, v, 4);
}

void m_redraw(t_mgraphics *x)
{
    // Only a box has a face to redraw.
    if (x->owner && !object_isnogood(x->owner) && class_is_box(object_class(x->owner)))
        patcher_model_hooks().box_redraw(reinterpret_cast<jbox *>(x->owner));
}

// Runs the owner's own paint method with the stored view. An object made without an owner, or one
// whose view or context is not set, does nothing.
void m_parentpaint(t_mgraphics *x)
{
    if (!x->owner || !x->g || !x->view || object_isnogood(x->owner)) return;
    method paint = zgetfn(x->owner, gensym("paint"));
    // The save and restore pair keeps the colours, matrix and other state set by the owner's paint
    // method from affecting the drawing that follows.
    jgraphics_save(x->g);
    if (paint) reinterpret_cast<void (*)(object *, object *)>(paint)(x->owner, x->view);
    jgraphics_restore(x->g);
}

void m_attr_setfill(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!x->owner || !x->g || argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    symbol *name = atom_getsym(argv);
    if (name == gensym("")) return;
    // Slot 0 stands for the attribute name. The default rectangle is the whole drawing area.
    double v[5] = {0, 0, 0, static_cast<double>(x->size[0]), static_cast<double>(x->size[1])};
    // All four rectangle numbers must be there; with fewer, the ones given are ignored and the
    // whole area is used.
    if (argc > 4) mgraphics_doubles_from_atoms(argc, argv, 5, v);
    const rect r{v[1], v[2], v[3], v[4]};
    // The call returns a pattern that is not needed here, so it is destroyed at once to keep it
    // from leaking.
    jgraphics_pattern_destroy(jgraphics_attr_setfill(x->owner, x->g, name, &r));
}

// An object made for an owner starts without a surface of its own, so this does nothing for it.
void m_clear_surface(t_mgraphics *x)
{
    if (x->surface) jgraphics_image_surface_clear(x->surface, 0, 0, x->size[0], x->size[1]);
}

// Reverses the two values set by mgraphics_new, which starts with autosketch on and autopaint off.
void m_init(t_mgraphics *x)
{
    x->autosketch = 0;
    x->autopaint = 1;
}

// ---- the pattern wrapper -------------------------------------------------------------------------

void pattern_free(t_mgraphics_pattern *w)
{
    // Registered as the class's free function. The wrapper took over the pattern in
    // new_pattern_wrapper, so this is where the pattern ends.
    jgraphics_pattern_destroy(w->pattern);
    w->pattern = nullptr;
}

// The order is position, red, green, blue, alpha. Alpha starts at 1, so a stop given with four
// numbers is opaque.
void p_add_color_stop(t_mgraphics_pattern *w, symbol *, long argc, atom *argv)
{
    double v[5] = {0, 0, 0, 0, 1};
    mgraphics_doubles_from_atoms(argc, argv, 5, v);
    if (w->pattern) jgraphics_pattern_add_color_stop_rgba(w->pattern, v[0], v[1], v[2], v[3], v[4]);
}

long p_get_type(t_mgraphics_pattern *w, symbol *, long, atom *, atom *rv)
{
    // The order has to match the type numbers of the drawing API, as for the line style names.
    static const char *const types[] = {"solid", "surface", "linear", "radial"};
    return answer_symbol(rv, w->pattern ? name_of(types, jgraphics_pattern_get_type(w->pattern)) : "solid");
}

// An unknown or missing name sets none instead of keeping the previous mode.
void p_set_extend(t_mgraphics_pattern *w, symbol *, long argc, atom *argv)
{
    if (w->pattern) jgraphics_pattern_set_extend(w->pattern, index_of(kExtends, argc, argv));
}

long p_get_extend(t_mgraphics_pattern *w, symbol *, long, atom *, atom *rv)
{
    return answer_symbol(rv,
                         w->pattern ? name_of(kExtends, jgraphics_pattern_get_extend(w->pattern)) : "none");
}

void p_set_matrix(t_mgraphics_pattern *w, symbol *, long argc, atom *argv)
{
    double v[6] = {1, 0, 0, 1, 0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 6, v);
    t_jmatrix m;
    matrix_from(v, &m);
    if (w->pattern) jgraphics_pattern_set_matrix(w->pattern, &m);
}

// The identity set first is the answer for a wrapper without a pattern, so this message does not
// fail for lack of one.
long p_get_matrix(t_mgraphics_pattern *w, symbol *, long, atom *, atom *rv)
{
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    if (w->pattern) jgraphics_pattern_get_matrix(w->pattern, &m);
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    return answer_floats(rv, v, 6);
}

// Serves translate, scale and rotate, told apart by the selector. Missing numbers take the value
// that changes nothing: scale 2 doubles x and leaves y at 1, while a translate or rotate without
// numbers moves by 0.
void p_transform(t_mgraphics_pattern *w, symbol *s, long argc, atom *argv)
{
    if (!w->pattern) return;
    const bool scale = std::strcmp(s->name, "scale") == 0;
    double v[2] = {scale ? 1.0 : 0.0, scale ? 1.0 : 0.0};
    mgraphics_doubles_from_atoms(argc, argv, 2, v);
    if (scale)
        jgraphics_pattern_scale(w->pattern, v[0], v[1]);
    else if (std::strcmp(s->name, "rotate") == 0)
        jgraphics_pattern_rotate(w->pattern, v[0]);
    else
        jgraphics_pattern_translate(w->pattern, v[0], v[1]);
}

void p_identity(t_mgraphics_pattern *w)
{
    if (w->pattern) jgraphics_pattern_identity_matrix(w->pattern);
}

void *p_get_surface_private(t_mgraphics_pattern *w)
{
    return w->pattern ? jgraphics_pattern_get_surface(w->pattern) : nullptr;
}

// ---- the path and SVG wrappers -------------------------------------------------------------------

void path_free(t_mgraphics_path *w)
{
    jgraphics_path_destroy(w->path);
    w->path = nullptr;
}

void svg_free(t_mgraphics_svg *w)
{
    // The colour map was created from the SVG, so it is destroyed first and never outlives it.
    jsvg_remap_destroy(w->remap);
    jsvg_destroy(w->svg);
    w->remap = nullptr;
    w->svg = nullptr;
}

// Getter for the size attribute. An object whose SVG failed to load answers 0 0, not an error.
ruv_err svg_size_get(t_mgraphics_svg *w, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    double width = 0, height = 0;
    if (w->svg) jsvg_get_size(w->svg, &width, &height);
    atom_setfloat(*argv, width);
    atom_setfloat(*argv + 1, height);
    return RUV_ERR_NONE;
}

// Four numbers for the colour to replace, then four for the new one. Fewer than eight are ignored,
// so half a mapping is never added.
void svg_mapcolor(t_mgraphics_svg *w, symbol *, long argc, atom *argv)
{
    if (argc < 8 || !w->svg) return;
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    mgraphics_doubles_from_atoms(argc, argv, 8, v);
    // The map is created at the first mapping and kept, so later calls add to it until mapreset.
    if (!w->remap) w->remap = jsvg_remap_create(w->svg);
    if (!w->remap) return;
    const jrgba from{v[0], v[1], v[2], v[3]}, to{v[4], v[5], v[6], v[7]};
    jsvg_remap_addcolor(w->remap, &from, &to);
}

// Clearing the pointer matters: mapcolor creates a new map when it finds null, and svg_free
// destroys whatever is still stored here.
void svg_mapreset(t_mgraphics_svg *w)
{
    jsvg_remap_destroy(w->remap);
    w->remap = nullptr;
}

// The caller must have checked the context. Recolouring produces a temporary SVG and leaves the
// wrapper's own untouched, so mapreset brings the original colours back.
void draw_svg(t_mgraphics *x, t_mgraphics_svg *w, bool remap, long argc, atom *argv)
{
    if (!w->svg) return;
    t_jsvg *svg = w->svg;
    t_jsvg *recoloured = nullptr;
    if (remap && w->remap) {
        jsvg_remap_perform(w->remap, &recoloured);
        // If the recolouring yields nothing, the original is drawn.
        if (recoloured) svg = recoloured;
    }
    // Five atoms are the SVG and a rectangle; a sixth is passed on as the last argument, 1 if
    // absent. With fewer than five the SVG is rendered without a target rectangle. Relative mode
    // does not convert these numbers.
    if (argc >= 5) {
        double v[6] = {0, 0, 0, 0, 0, 1};
        mgraphics_doubles_from_atoms(argc, argv, 6, v);
        const rect r{v[1], v[2], v[3], v[4]};
        jgraphics_draw_jsvg(x->g, svg, &r, 0, v[5]);
    } else {
        jsvg_render(svg, x->g);
    }
    jsvg_destroy(recoloured);
}

// ---- the mgraphics class -------------------------------------------------------------------------

void make_classes()
{
    ruvclass *c = class_new("mgraphics", M(mgraphics_new), M(mgraphics_free), sizeof(t_mgraphics), nullptr,
                            atomtype_gimme, 0);
    // g_class stays null on this path, so a later mgraphics_initclass does not take the classes as
    // made.
    if (!c) return;
    class_obexoffset_set(c, offsetof(t_mgraphics, obex));
    // These attributes are reached by offset and declared as long, so the type given here must
    // agree with the struct members.
    const struct {
        const char *name;
        long offset;
    } longs[] = {{"autosketch", offsetof(t_mgraphics, autosketch)},
                 {"autopaint", offsetof(t_mgraphics, autopaint)},
                 {"autofill", offsetof(t_mgraphics, autofill)},
                 {"relative_coords", offsetof(t_mgraphics, relative_coords)}};
    for (const auto &l : longs)
        class_addattr(c, attr_offset_new(l.name, gensym("long"), 0, nullptr, nullptr, l.offset));
    class_addattr(
        c, attr_offset_new("jgraphics", gensym("object"), 768, nullptr, nullptr, offsetof(t_mgraphics, g)));
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, nullptr, nullptr, 0,
                                           offsetof(t_mgraphics, size)));
    class_addattr(
        c, attr_offset_new("view", gensym("object"), 768, nullptr, nullptr, offsetof(t_mgraphics, view)));

    // The table must be filled first, since the loop registers one method per entry. All of them
    // lead to the dispatcher, which finds the entry again by selector, so a new forwarded message
    // needs only a line in add_entries.
    add_entries();
    for (const auto &e : entries())
        class_addmethod(c, M(mgraphics_call_jgraphics_method), e.first->name, atomtype_gimme, 0);

    // These functions take an extra rv parameter for the answer, which is why they are registered
    // as gimmeback. Where several names share a function, it compares the selector text, so a
    // renamed message must be changed in both places.
    const struct {
        const char *name;
        method fn;
    } answers[] = {
        {"copy_path", M(r_copy_path)},
        {"get_current_point", M(r_get_current_point)},
        {"font_extents", M(r_font_extents)},
        {"text_measure", M(r_text_measure)},
        {"getfontlist", M(r_getfontlist)},
        {"pattern_create_rgba", M(r_pattern_create)},
        {"pattern_create_linear", M(r_pattern_create)},
        {"pattern_create_radial", M(r_pattern_create)},
        {"pattern_create_for_surface", M(r_pattern_create)},
        {"get_matrix", M(r_get_matrix)},
        {"user_to_device", M(r_map_point)},
        {"device_to_user", M(r_map_point)},
        {"pop_group", M(r_pop_group)},
        {"get_line_cap", M(r_line_style)},
        {"get_line_join", M(r_line_style)},
        {"get_line_width", M(r_get_line_width)},
        {"in_fill", M(r_in_fill)},
        {"fill_extents", M(r_fill_extents)},
    };
    for (const auto &a : answers) class_addmethod(c, a.fn, a.name, atomtype_gimmeback, 0);
    const struct {
        const char *name;
        method fn;
    } lists[] = {
        {"append_path", M(m_append_path)},
        {"select_font_face", M(m_select_font_face)},
        {"image_surface_draw", M(m_image_surface_draw)},
        {"image_surface_draw_fast", M(m_image_surface_draw)},
        {"svg_render", M(mgraphics_svg_render)},
        {"attr_setfill", M(m_attr_setfill)},
    };
    for (const auto &l : lists) class_addmethod(c, l.fn, l.name, atomtype_gimme, 0);
    class_addmethod(c, M(m_get_surface_private), "get_surface_private", atomtype_cant, 0);
    class_addmethod(c, M(m_redraw), "redraw", 0);
    class_addmethod(c, M(m_parentpaint), "parentpaint", 0);
    class_addmethod(c, M(m_clear_surface), "clear_surface", 0);
    class_addmethod(c, M(m_init), "init", 0);
    class_register(gensym("nobox"), c);
    g_class = c;

    // There is no constructor: these wrappers come from new_pattern_wrapper, which allocates the
    // object and fills in the pattern.
    ruvclass *p =
        class_new("mgraphics_pattern", nullptr, M(pattern_free), sizeof(t_mgraphics_pattern), nullptr, 0);
    class_obexoffset_set(p, offsetof(t_mgraphics_pattern, obex));
    class_addmethod(p, M(p_add_color_stop), "add_color_stop_rgba", atomtype_gimme, 0);
    class_addmethod(p, M(p_get_type), "get_type", atomtype_gimmeback, 0);
    class_addmethod(p, M(p_set_extend), "set_extend", atomtype_gimme, 0);
    class_addmethod(p, M(p_get_extend), "get_extend", atomtype_gimmeback, 0);
    class_addmethod(p, M(p_set_matrix), "set_matrix", atomtype_gimme, 0);
    class_addmethod(p, M(p_get_matrix), "get_matrix", atomtype_gimmeback, 0);
    for (const char *name : {"translate", "scale", "rotate"})
        class_addmethod(p, M(p_transform), name, atomtype_gimme, 0);
    class_addmethod(p, M(p_identity), "identity_matrix", atomtype_gimme, 0);
    class_addmethod(p, M(p_get_surface_private), "get_surface_private", atomtype_cant, 0);
    class_register(gensym("nobox"), p);
    g_pattern_class = p;

    // Made by copy_path and accepted by append_path. It has no messages of its own.
    ruvclass *path = class_new("mgraphics_path", nullptr, M(path_free), sizeof(t_mgraphics_path), nullptr, 0);
    class_obexoffset_set(path, offsetof(t_mgraphics_path, obex));
    class_register(gensym("nobox"), path);
    g_path_class = path;

    // Unlike the other two wrappers, this one has a constructor, so it can be created by name from
    // a file or from SVG text.
    ruvclass *svg = class_new("mgraphics_svg", M(mgraphics_svg_new), M(svg_free), sizeof(t_mgraphics_svg),
                              nullptr, atomtype_gimme, 0);
    class_obexoffset_set(svg, offsetof(t_mgraphics_svg, obex));
    class_addattr(svg, attr_offset_new("loaded", gensym("long"), 0, nullptr, nullptr,
                                       offsetof(t_mgraphics_svg, loaded)));
    // The size is worked out by its getter at each query and has no setter; loaded above is read
    // straight from the struct.
    class_addattr(svg,
                  attribute_new("size", gensym("float64"), ATTR_FLAG_USER_NOSET, M(svg_size_get), nullptr));
    class_addmethod(svg, M(svg_mapcolor), "mapcolor", atomtype_gimme, 0);
    class_addmethod(svg, M(svg_mapreset), "mapreset", 0);
    class_register(gensym("nobox"), svg);
    g_svg_class = svg;

    for (const char *name :
         {"italic", "bold", "tzl_matrix", "tazzle", "get_image_surface", "paint", "sketch_image"})
        gensym(name);
}

t_jsvg *svg_from_text(object *reporter, symbol *text)
{
    const char *t = text->name;
    // Text with an SVG tag or any closing tag is parsed as markup; everything else is taken as a
    // file name. A plain logo.svg therefore goes to the file search.
    if (std::strstr(t, "<svg") || std::strstr(t, "<SVG") || std::strstr(t, "</")) {
        t_jsvg *svg = jsvg_create_from_xmlstring(t);
        if (!svg) object_error(reporter, "could not create svg object from XML string");
        return svg;
    }
    char found[MAX_PATH_CHARS];
    short path = 0;
    // The search fills in the name and the path number together, and opening the file needs both.
    if (!ruv_jgraphics::locate_by_name(t, found, &path)) {
        object_error(reporter, "could not locate svg file: %s", t);
        return nullptr;
    }
    t_jsvg *svg = jsvg_create_from_file(found, path);
    if (!svg) object_error(reporter, "could not create svg object for file: %s", t);
    return svg;
}

}  // namespace

// Both constructors call this, so it must cost little once the classes exist. The test of g_class
// keeps them from being built twice.
void mgraphics_initclass(void)
{
    DeferredMaker making(mgraphics_initclass);
    if (making.first() && !g_class) make_classes();
}

// All four names share one maker: the first of them to be asked for builds all the classes.
// Nothing is registered if they exist already.
void mgraphics_registerdeferred(void)
{
    if (g_class) return;
    symbol *nobox = gensym("nobox");
    for (const char *name : {"mgraphics", "mgraphics_pattern", "mgraphics_path", "mgraphics_svg"})
        class_register_deferred(nobox, gensym(name), mgraphics_initclass);
}

// Writes as many slots as there are atoms, up to count, and leaves the rest alone, so callers put
// their defaults into out beforehand. With a count of 4 and two atoms, out[2] and out[3] keep
// their values.
void mgraphics_doubles_from_atoms(long argc, const atom *argv, long count, double *out)
{
    for (long i = 0; i < count && i < argc; ++i) out[i] = ruv_jgraphics::safe_number(atom_getfloat(argv + i));
}

void *mgraphics_new(symbol *, long argc, atom *argv)
{
    mgraphics_initclass();
    auto *x = static_cast<t_mgraphics *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->autosketch = 1;
    x->autopaint = 0;
    x->autofill = 0;
    x->relative_coords = 0;
    x->g = nullptr;
    x->surface = nullptr;
    x->owner = nullptr;
    x->size[0] = x->size[1] = 0;
    x->view = nullptr;
    // An object argument makes this a drawing object for that owner: it gets no surface or context
    // here, and its size stays 0 until set from elsewhere.
    if (argc > 0 && atom_gettype(argv) == atomtype_obj) {
        x->owner = static_cast<object *>(atom_getobj(argv));
        return x;
    }
    // No arguments give 64 by 64, one number gives a square, and sides below 1 become 1: the
    // arguments 100 0 give 100 by 1.
    const long w = argc > 0 ? std::max(1L, static_cast<long>(atom_getlong(argv))) : kDefaultSide;
    const long h =
        argc > 1 ? std::max(1L, static_cast<long>(atom_getlong(argv + 1))) : (argc > 0 ? w : kDefaultSide);
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    // If the surface cannot be made, the object is still returned without a context, and its
    // drawing methods test for that.
    if (x->surface) x->g = jgraphics_create(x->surface);
    x->size[0] = w;
    x->size[1] = h;
    return x;
}

void mgraphics_free(t_mgraphics *x)
{
    // With an owner, the context was supplied from outside and is not this object's to destroy.
    if (x->owner) return;
    // The context draws on the surface, so it goes first.
    jgraphics_destroy(x->g);
    jgraphics_surface_destroy(x->surface);
    x->g = nullptr;
    x->surface = nullptr;
}

// The checks run in a fixed order: name, argument count, context. Each failure posts an error and
// draws nothing. Surplus arguments are ignored by drawing entries, which read just their count.
void mgraphics_call_jgraphics_method(t_mgraphics *x, symbol *s, long argc, atom *argv)
{
    auto found = entries().find(s);
    if (found == entries().end()) {
        error("mgraphics: %s is an unrecognized method", s->name);
        return;
    }
    const Entry &e = found->second;
    if (argc < e.count) {
        error("mgraphics: not enough arguments for %s", s->name);
        return;
    }
    if (!x->g) {
        error("mgraphics: no jgraphics context");
        return;
    }
    if (e.handler) {
        e.handler(x, s, argc, argv);
    } else if (e.draw) {
        // Six slots are the most a drawing entry reads. An entry with a larger count would write
        // past this array.
        double v[6] = {0, 0, 0, 0, 0, 0};
        mgraphics_doubles_from_atoms(argc, argv, e.count, v);
        if (x->relative_coords && e.adjust != Adjust::none) {
            Frame f;
            // Returning here skips the autofill too, so a failed conversion does not fill a path
            // left from earlier messages.
            if (!relative_frame(x, f)) return;
            adjust(f, e.adjust, v, converted_count(s, e));
        }
        e.draw(x->g, v);
    }
    // Both flags are needed: the entry must describe a closed shape, and the script must have
    // turned autofill on.
    if (e.autofill && x->autofill) jgraphics_fill(x->g);
}

// Accepts an object, a registered name or a file name, in that order. When owned is set to 1 the
// caller has to destroy the surface after use; when it is 0 the surface still belongs to the
// object it came from.
t_jsurface *mgraphics_image_surface_from_args(long argc, atom *argv, long *owned)
{
    // Cleared first, so the early returns below leave the caller with nothing to release.
    if (owned) *owned = 0;
    if (argc < 1) return nullptr;
    if (atom_gettype(argv) == atomtype_obj) {
        auto *o = static_cast<object *>(atom_getobj(argv));
        if (!o || object_isnogood(o)) return nullptr;
        return static_cast<t_jsurface *>(object_method(o, gensym("get_image_surface")));
    }
    if (atom_gettype(argv) != atomtype_sym) return nullptr;
    // The word is an optional prefix: the name that follows it is looked up just as a bare name
    // would be.
    if (atom_getsym(argv) == gensym("tzl_matrix")) {
        ++argv;
        --argc;
        if (argc < 1 || atom_gettype(argv) != atomtype_sym) return nullptr;
    }
    // A registered object takes precedence over a file of the same name. Its surface counts as
    // owned, unlike one from an object argument.
    if (auto *o = static_cast<object *>(object_findregistered(gensym("tazzle"), atom_getsym(argv)))) {
        if (owned) *owned = 1;
        return static_cast<t_jsurface *>(object_method(o, gensym("get_image_surface")));
    }
    // A file by name: read through a temporary image buffer, whose surface the caller
    // then holds one reference of.
    object *image = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, argv));
    if (!image) return nullptr;
    auto *s = static_cast<t_jsurface *>(object_method(image, gensym("get_image_surface")));
    // The reference has to be taken before the image is freed, or the surface could go with it.
    if (s) jgraphics_surface_reference(s);
    object_free(image);
    if (s && owned) *owned = 1;
    return s;
}

// An object is returned even when the SVG cannot be loaded; the error is posted and loaded is 0,
// which a script can test.
void *mgraphics_svg_new(symbol *, long argc, atom *argv)
{
    mgraphics_initclass();
    auto *w = static_cast<t_mgraphics_svg *>(object_alloc(g_svg_class));
    if (!w) return nullptr;
    w->svg = nullptr;
    w->loaded = 0;
    w->remap = nullptr;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) w->svg = svg_from_text(&w->ob, atom_getsym(argv));
    w->loaded = w->svg ? 1 : 0;
    return w;
}

// A wrapper is drawn with its colour mappings. A name or SVG text works too, but is loaded and
// freed again on each call, so a script that repaints often does better to keep a wrapper.
void mgraphics_svg_render(t_mgraphics *x, symbol *, long argc, atom *argv)
{
    if (!x->g || argc < 1) return;
    if (auto *w = wrapper_at<t_mgraphics_svg>(argc, argv, g_svg_class)) {
        draw_svg(x, w, true, argc, argv);
        return;
    }
    if (atom_gettype(argv) != atomtype_sym) return;
    // Only the first atom goes to the constructor; the rectangle after it is read by draw_svg.
    auto *w = static_cast<t_mgraphics_svg *>(mgraphics_svg_new(nullptr, 1, argv));
    if (!w) return;
    draw_svg(x, w, false, argc, argv);
    object_free(w);
}
