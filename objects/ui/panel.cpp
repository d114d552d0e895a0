// The filled rectangle box "panel": its "bgcolor" over the box, or with "mode" 1 a
// gradient from "grad1" at the top to "grad2" at the bottom, with corners rounded by
// "rounded" and an outline "border" wide in "bordercolor". Registered only when no
// other "panel" class exists.
#include <algorithm>
#include <cstddef>
#include <mutex>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Registers a jbox class and paints it from the fields of t_panel. make_class ties the attributes
// to field offsets, so a saved dictionary or a later change writes straight into the struct, and
// panel_paint reads the fields afresh on each call. panel_new fills them before it processes the
// dictionary, so that saved values win. One path builder, outline, serves the fill and the border
// alike. Registration has to set g_class before panel_new can allocate a box.
symbol *S(const char *s)
{
    return gensym(s);
}

// The jbox comes first, because a pointer to the panel is also used as a pointer to its object.
// Attributes reach the other fields by offset, so their C types must stay as make_class registers
// them: double for float64, long for "mode".
struct t_panel {
    jbox b;
    jrgba bgcolor;
    double rounded;
    double border;
    jrgba bordercolor;
    long mode;
    jrgba grad1;
    jrgba grad2;
};

// The panel's outline, inset by half the border so that the whole line shows.
void outline(t_jgraphics *g, const rect &r, double inset, double corner)
{
    // A border wider than the box would give a negative size, so both sides are held at 0. With
    // width 100 and a border of 4 the inset is 2 and the path is 96 wide.
    const double w = std::max(0.0, r.width - 2 * inset), h = std::max(0.0, r.height - 2 * inset);
    if (corner > 0)
        jgraphics_rectangle_rounded(g, inset, inset, w, h, corner, corner);
    else
        jgraphics_rectangle(g, inset, inset, w, h);
}

ruvclass *g_class = nullptr;

void panel_paint(t_panel *x, object *view)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    // The radius cannot pass half the shorter side: a box of 20 by 10 with "rounded" 8 gets 5, and
    // a negative value gets 0.
    const double corner = std::clamp(x->rounded, 0.0, std::min(r.width, r.height) / 2);
    if (x->mode == 1) {
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, r.height);
        if (p) {
            jgraphics_pattern_add_color_stop_rgba(p, 0, x->grad1.red, x->grad1.green, x->grad1.blue,
                                                  x->grad1.alpha);
            jgraphics_pattern_add_color_stop_rgba(p, 1, x->grad2.red, x->grad2.green, x->grad2.blue,
                                                  x->grad2.alpha);
            jgraphics_set_source(g, p);
            outline(g, r, 0, corner);
            jgraphics_fill(g);
            // The pattern was created in this call, so it is released here once the fill has used
            // it.
            jgraphics_pattern_destroy(p);
        }
    } else if (x->bgcolor.alpha > 0) {
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        outline(g, r, 0, corner);
        jgraphics_fill(g);
    }
    if (x->border > 0 && x->bordercolor.alpha > 0) {
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_set_line_width(g, x->border);
        // A stroke is centred on its path, so the radius drops by half the border. With "rounded"
        // 8 and "border" 4 the path has inset 2 and radius 6, and the line's outer edge meets the
        // fill's corner of 8.
        outline(g, r, x->border / 2, std::max(0.0, corner - x->border / 2));
        jgraphics_stroke(g);
    }
}

void *panel_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_panel *>(object_alloc(g_class));
    if (!x) return nullptr;
    // These values match the "default" strings in make_class; change both together.
    x->bgcolor = {0.85, 0.85, 0.85, 1};
    x->rounded = 8;
    x->border = 0;
    x->bordercolor = {0.2, 0.2, 0.2, 1};
    x->mode = 0;
    x->grad1 = {0.87, 0.87, 0.87, 1};
    x->grad2 = {0.7, 0.7, 0.7, 1};
    if (jbox_new(&x->b, 66, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void panel_free(t_panel *x)
{
    jbox_free(&x->b);
}

void make_class()
{
    // Leaves g_class null; the panel_new that needs it is then not registered either.
    if (class_findbyname(S("box"), S("panel"))) return;
    ruvclass *c = class_new("panel", as_method(panel_new), as_method(panel_free), sizeof(t_panel), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(panel_paint), "paint", atomtype_cant, 0);
    symbol *f64 = S("float64");
    const struct {
        const char *name;
        size_t offset;
    } colours[] = {{"bgcolor", offsetof(t_panel, bgcolor)},
                   {"bordercolor", offsetof(t_panel, bordercolor)},
                   {"grad1", offsetof(t_panel, grad1)},
                   {"grad2", offsetof(t_panel, grad2)}};
    for (const auto &colour : colours) {
        // Four float64 values in a row cover the red, green, blue and alpha of the jrgba at that
        // offset.
        class_addattr(c, attr_offset_array_new(colour.name, f64, 4, 0, nullptr, nullptr, 0,
                                               static_cast<long>(colour.offset)));
        class_attr_addattr_parse(c, colour.name, "style", S("symbol"), 0, "rgba");
    }
    class_addattr(c, attr_offset_new("rounded", f64, 0, nullptr, nullptr, offsetof(t_panel, rounded)));
    class_addattr(c, attr_offset_new("border", f64, 0, nullptr, nullptr, offsetof(t_panel, border)));
    class_addattr(c, attr_offset_new("mode", S("long"), 0, nullptr, nullptr, offsetof(t_panel, mode)));
    for (const char *name : {"bgcolor", "rounded", "border", "bordercolor", "mode", "grad1", "grad2"}) {
        // "save" keeps the value with the patcher, and "paint" redraws the box on a change, so no
        // setter is needed.
        class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "bgcolor", "default", f64, 0, "0.85 0.85 0.85 1.");
    class_attr_addattr_parse(c, "rounded", "default", f64, 0, "8.");
    class_attr_addattr_parse(c, "border", "default", f64, 0, "0.");
    class_attr_addattr_parse(c, "bordercolor", "default", f64, 0, "0.2 0.2 0.2 1.");
    class_attr_addattr_parse(c, "mode", "default", S("long"), 0, "0");
    class_attr_addattr_parse(c, "grad1", "default", f64, 0, "0.87 0.87 0.87 1.");
    class_attr_addattr_parse(c, "grad2", "default", f64, 0, "0.7 0.7 0.7 1.");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 128. 128.");
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

void panel_initclass(void)
{
    DeferredMaker making(panel_initclass);
    if (making.first()) make_class();
}
