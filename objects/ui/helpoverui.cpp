// The "helpoverui" box: the speech bubble behind a help overlay, pointing up at the
// box the overlay explains, shaded from light grey at the top to dark at the bottom.
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiboxes.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Draws one fixed shape, a shaded bubble with an outline, sized anew from the box's rectangle at
// each paint. The box holds no state beyond its jbox, so creation and freeing deal with that part
// alone. The class must be made before a box is created, because helpoverui_new allocates from
// g_class.
struct t_helpoverui {
    jbox b;
};

ruvclass *g_class = nullptr;

// The arrow's tip sits on the top edge, so the body starts below the arrow's height.
constexpr double kArrowHeight = 16;

void helpoverui_paint(t_helpoverui *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    const double w = r.width, h = r.height;
    // In a box of 200 by 100 the body covers 16 to 100 down, and the arrow's tip is at (100, 0),
    // the middle of the top edge.
    jgraphics_bubble(g, 0, kArrowHeight, w, h - kArrowHeight, 7, w * 0.5, 0, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5,
                     16);
    // Both ends have x = 0, so the shade changes only downwards, over the full height with the
    // arrow included. Without a pattern the fill is skipped and the outline is still drawn.
    t_jpattern *shade = jgraphics_pattern_create_linear(0, 0, 0, h);
    if (shade) {
        jgraphics_pattern_add_color_stop_rgba(shade, 0, .42, .42, .42, 1);
        jgraphics_pattern_add_color_stop_rgba(shade, 0.5, .36, .36, .36, 1);
        jgraphics_pattern_add_color_stop_rgba(shade, 0.65, .26, .26, .26, 1);
        jgraphics_pattern_add_color_stop_rgba(shade, 1, .16, .16, .16, 1);
        jgraphics_set_source(g, shade);
        // Keeps the bubble's path, which the stroke below needs for the outline.
        jgraphics_fill_preserve(g);
        jgraphics_pattern_destroy(shade);
    }
    jgraphics_set_source_rgb(g, .25, .25, .25);
    jgraphics_stroke(g);
}

void *helpoverui_new(symbol *, long argc, atom *argv)
{
    // Checked before allocation, so a call without a dictionary has nothing to undo.
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_helpoverui *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0x22e, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // The saved attributes are applied once jbox_new has set up the box, and before it is declared
    // ready.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void helpoverui_free(t_helpoverui *x)
{
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("helpoverui", as_method(helpoverui_new), as_method(helpoverui_free),
                            sizeof(t_helpoverui), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(helpoverui_paint), "paint", atomtype_cant, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

void helpoverui_initclass(void)
{
    DeferredMaker making(helpoverui_initclass);
    if (making.first()) make_class();
}
