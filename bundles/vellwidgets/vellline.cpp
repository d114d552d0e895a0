// "vell.line": a separator that only paints: a straight line across its box,
// horizontal or vertical by the box's proportions or along a diagonal, at one of
// three places across it, with an arrowhead at either or both ends.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellboxes.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "ruv/internals.h"

namespace {

// The values are positions in the enumvals texts that vellline_initclass passes to add_enum, so
// the order here and there must stay the same.
enum Justification : long { kLeftTop = 0, kCentered = 1, kRightBottom = 2, kXing1 = 3, kXing2 = 4 };
enum Arrows : long { kNone = 0, kStart = 1, kEnd = 2, kBoth = 3 };

// The box record must stay first, because O() and the box calls treat a pointer to this struct as
// a pointer to the object. The other fields are reached by attributes through their offsets.
struct vellline {
    jbox box;
    long justification;
    double border;
    long arrows;
    jrgba linecolor;
};

ruvclass *g_class = nullptr;

object *O(vellline *x)
{
    return reinterpret_cast<object *>(x);
}

struct P {
    double x, y;
};

// A head: the tip, a back corner, the notch on the line, the other back corner.
void head(t_jgraphics *g, P tip, P a, P notch, P b)
{
    jgraphics_move_to(g, tip.x, tip.y);
    jgraphics_line_to(g, a.x, a.y);
    jgraphics_line_to(g, notch.x, notch.y);
    jgraphics_line_to(g, b.x, b.y);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

void stroke(t_jgraphics *g, P from, P to)
{
    jgraphics_move_to(g, from.x, from.y);
    jgraphics_line_to(g, to.x, to.y);
    jgraphics_stroke(g);
}

// Draws in box coordinates, starting at 0, 0; of the view's rectangle just the width and height
// are used. Heads are filled first and the line is then stroked between their notches.
void vellline_paint(vellline *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double w = r.width, h = r.height, b = x->border;
    // The head grows with the line: L is the distance from the tip to the back corners, W to the
    // notch, and d is half the head's width. A border of 1 gives 8, 5 and 4.
    const double L = b + 7, W = b + 4, d = b + 3;
    const bool start = x->arrows == kStart || x->arrows == kBoth;
    const bool end = x->arrows == kEnd || x->arrows == kBoth;
    const bool any = start || end;
    // While the patcher is unlocked the box is outlined in the line colour at half opacity, so
    // that a thin line can still be found and grabbed. The copy keeps the stored colour unchanged.
    if (!patcherview_get_locked(view)) {
        jrgba half = x->linecolor;
        half.alpha /= 2;
        jgraphics_set_source_jrgba(g, &half);
        jgraphics_rectangle(g, 0, 0, w, h);
        jgraphics_stroke(g);
    }
    jgraphics_set_source_jrgba(g, &x->linecolor);
    jgraphics_set_line_width(g, b);
    if (x->justification == kXing1 || x->justification == kXing2) {
        // Both diagonals run from left to right; the sign flips y, so Xing 1 goes down and Xing 2
        // goes up.
        const double sign = x->justification == kXing1 ? 1 : -1;
        const double theta = std::atan2(h, w), alpha = std::atan2(d, L);
        auto u = [&](double phi) { return P{std::cos(phi), sign * std::sin(phi)}; };
        auto at = [](P o, double k, P dir) { return P{o.x + k * dir.x, o.y + k * dir.y}; };
        // The end points are inset by d from the box corners to leave room for the heads. With
        // border 1 in a 100 by 50 box, Xing 1 runs from 4, 4 to 96, 46.
        const P p = x->justification == kXing1 ? P{d, d} : P{d, h - d};
        const P q = x->justification == kXing1 ? P{w - d, h - d} : P{w - d, d};
        P from = p, to = q;
        if (start) {
            from = at(p, W, u(theta));
            head(g, p, at(p, L, u(theta + alpha)), from, at(p, L, u(theta - alpha)));
        }
        if (end) {
            // The distances are negative because this head points forward and its back lies behind
            // the tip.
            to = at(q, -W, u(theta));
            head(g, q, at(q, -L, u(theta + alpha)), to, at(q, -L, u(theta - alpha)));
        }
        stroke(g, from, to);
        return;
    }
    // A square box counts as vertical.
    const bool vertical = w <= h;
    const double across = vertical ? w : h, length = vertical ? h : w;
    double c = 0;
    switch (x->justification) {
        case kCentered:
            // A horizontal line is centred on a whole coordinate, a vertical one on the exact
            // half: 5 across gives 2 and 2.5.
            c = vertical ? w / 2 : std::trunc(h / 2);
            break;
        case kRightBottom:
            // With a head the line moves in by d so that the head's side stays inside the box,
            // otherwise by half its own thickness. At 5 across and border 1 that is 1 or 4.5.
            c = any ? across - d : across - b / 2;
            break;
        // Left/top lands here, and so would a stored value outside the enumeration.
        default:
            c = any ? d : b / 2;
            break;
    }
    // Points along the line (s) and across it (t), in box coordinates.
    auto pt = [&](double s, double t) { return vertical ? P{t, s} : P{s, t}; };
    // A head shortens the line to its notch, so that the stroke doesn't blunt the tip. With length
    // 100, border 1 and both heads it runs from 5 to 95.
    double from = 0, to = length;
    if (start) {
        from = W;
        head(g, pt(0, c), pt(L, c - d), pt(W, c), pt(L, c + d));
    }
    if (end) {
        to = length - W;
        head(g, pt(length, c), pt(length - L, c - d), pt(length - W, c), pt(length - L, c + d));
    }
    stroke(g, pt(from, c), pt(to, c));
}

void vellline_assist(vellline *, void *, long io, long, char *text)
{
    if (text && io == 1) snprintf(text, ASSIST_BUFSIZE, "Messages in");
}

void *vellline_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellline *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 331, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    // Defaults come before the dictionary is processed, so that saved attributes override them.
    x->border = 1;
    vellutils_palette_color("surface_frame", &x->linecolor);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void vellline_free(vellline *x)
{
    jbox_free(&x->box);
}

void attrattr(ruvclass *c, const char *attr, const char *name, const char *type, const char *value)
{
    class_attr_addattr_parse(c, attr, name, gensym(type), 0, value);
}

void add_enum(ruvclass *c, const char *name, long offset, const char *label, const char *values)
{
    // The attribute must exist in the class before the calls below can attach properties to it.
    if (object *a = attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, offset)) class_addattr(c, a);
    attrattr(c, name, "style", "symbol", "enumindex");
    attrattr(c, name, "enumvals", "atom", values);
    attrattr(c, name, "category", "symbol", "Appearance");
    attrattr(c, name, "save", "long", "1");
    attrattr(c, name, "paint", "long", "1");
    attrattr(c, name, "default", "long", "0");
    // The label is passed as a ready symbol rather than as text to be parsed, so it may hold
    // spaces and needs no inner quotes, unlike the border label set through attrattr.
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
}

}  // namespace

void vellline_initclass(void)
{
    // A second call does nothing. The global is set at the very end, so a failed class_new leaves
    // it null and a later call can try again.
    if (g_class) return;
    ruvclass *c = class_new("vell.line", vell_method(vellline_new), vell_method(vellline_free),
                            sizeof(vellline), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 128);
    class_addmethod(c, vell_method(vellline_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellline_assist), "assist", atomtype_cant, 0);

    add_enum(c, "justification", offsetof(vellline, justification), "Justification",
             "Left/Top Centered Right/Bottom \"Xing 1\" \"Xing 2\"");
    if (object *a = attr_offset_new("border", gensym("float64"), 0, nullptr, nullptr, offsetof(vellline, border))) {
        // Limits the thickness to 0.5 through 5, which also bounds the arrowheads: at 5 they reach
        // 12 back and 8 to each side.
        attr_addfilter_clip(a, 0.5, 5, 1, 1);
        class_addattr(c, a);
    }
    attrattr(c, "border", "category", "symbol", "Appearance");
    attrattr(c, "border", "save", "long", "1");
    attrattr(c, "border", "paint", "long", "1");
    attrattr(c, "border", "default", "float64", "1.");
    attrattr(c, "border", "label", "symbol", "\"Border Thickness\"");
    add_enum(c, "arrows", offsetof(vellline, arrows), "Display Arrow(s)", "None Start End Both");
    // The same palette entry is used in vellline_new; change both together, or new boxes and the
    // attribute's default will differ.
    vellutils_class_addcolor(c, "linecolor", offsetof(vellline, linecolor), "surface_frame", "Line Color");
    attrattr(c, "patching_rect", "default", "float64", "0. 0. 5. 100.");
    attrattr(c, "patching_size", "min", "float64", "5. 5.");
    class_register(gensym("box"), c);
    g_class = c;
}
