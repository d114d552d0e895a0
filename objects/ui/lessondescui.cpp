// The "lessondescui" box: the title bar and rounded background of a lesson's step
// panel, and the handle the learner drags the panel by. It knows the panel only as its
// "parent", asked for the panel's rectangle on a press ("getpanelrect") and told the
// rectangle each drag gives ("movepanel"); the panel moves its view and remembers where.
#include <cstdio>
#include <iterator>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

using ruv::internals::as_method;

// The press fields are written by mousedown and only read by the drags that follow, so a whole
// drag is measured against one fixed start. The parent is borrowed: it comes in through the
// attribute of that name and is not released here.
struct t_lessondescui {
    jbox b;
    long stepnumber;
    object *parent;
    long pressx, pressy;  // the pointer on the screen at the press
    rect pressrect;       // the panel's rectangle then
};

ruvclass *g_class = nullptr;

// Starts from opaque black, so the result is a defined colour even if the lookup writes nothing.
jrgba named(const char *name)
{
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(gensym(name), &c, nullptr);
    return c;
}

// Two step numbers are reserved: 1000 stands for the finished lesson and -1 for the help page.
// Other numbers are printed as they are, so 3 gives the word for "Step" followed by 3, and the
// constructor's 0 gives step 0. The text is cut to fit size and still terminated.
void title_of(long step, char *out, size_t size)
{
    if (step == 1000)
        std::snprintf(out, size, "%s", str_tr("Lesson Completed"));
    else if (step == -1)
        std::snprintf(out, size, "%s", str_tr("How to Use Lessons"));
    else
        std::snprintf(out, size, "%s %ld", str_tr("Step"), step);
}

void lessondescui_paint(t_lessondescui *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    char title[256];
    title_of(x->stepnumber, title, sizeof title);
    symbol *system = preferences_getsystemfontname();
    t_jfont *bold = boxface::font(system, 12, 1);
    double tw = 0, th = 0;
    jfont_text_measure(bold, title, &tw, &th);

    const double w = r.width, h = r.height;
    // Where the title bar ends, as a fraction of the height: a text 16 high in a box 60 high gives
    // 24 / 60 = 0.4. A box without height gets 0 instead of a division by zero.
    const double split = h > 0 ? (th + 8) / h : 0;
    t_jpattern *gradient = jgraphics_pattern_create_linear(0, 0, 0, h);
    const jrgba bar = named("lesson_step_titlebar"), top = named("lesson_step_topgradient"),
                bottom = named("lesson_step_bottomgradient"), border = named("lesson_step_border"),
                circle = named("lesson_step_circle");
    jgraphics_pattern_add_color_stop_rgba(gradient, 0, bar.red, bar.green, bar.blue, bar.alpha);
    jgraphics_pattern_add_color_stop_rgba(gradient, split, bar.red, bar.green, bar.blue, bar.alpha);
    // A second stop at the same offset makes a hard edge: the bar's colour stops there and the
    // body's gradient starts, with no blend between them.
    jgraphics_pattern_add_color_stop_rgba(gradient, split, top.red, top.green, top.blue, top.alpha);
    jgraphics_pattern_add_color_stop_rgba(gradient, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
    jgraphics_rectangle_rounded(g, 0, 0, w, h, 20, 20);
    jgraphics_set_source(g, gradient);
    // Keeps the path, because the border below strokes the same rounded outline.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(gradient);
    jgraphics_set_source_jrgba(g, &border);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);

    // The badge behind the title leaves 8 units on each side of the text and is exactly as high as
    // the bar, so this th + 8 has to change together with the one in split.
    jgraphics_rectangle_rounded(g, 0, 0, tw + 16, th + 8, 20, 20);
    jgraphics_set_source_jrgba(g, &circle);
    jgraphics_fill(g);

    const jrgba white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_select_jfont(g, bold);
    jgraphics_move_to(g, 8, th + 2);
    jgraphics_show_text(g, title);
    jfont_destroy(bold);
}

// The pointer on the screen: the view moves under it while the panel is dragged.
void screen_point(t_lessondescui *x, object *view, double px, double py, long *sx, long *sy)
{
    rect box{};
    // The pointer arrives relative to the box, so the box's corner is added to get canvas
    // coordinates: 5, 6 in a box at 10, 20 is 15, 26. Without a view those stay the answer.
    jbox_get_rect_for_view(&x->b.ob, view, &box);
    *sx = static_cast<long>(px + box.x);
    *sy = static_cast<long>(py + box.y);
    if (view) patcherview_canvas_to_screen(view, box.x + px, box.y + py, sx, sy);
}

// Takes the two starting values that every drag subtracts from or adds to. The rectangle is
// cleared first, so a press without a usable parent does not keep the one from an earlier press.
void lessondescui_mousedown(t_lessondescui *x, object *view, double px, double py, long)
{
    screen_point(x, view, px, py, &x->pressx, &x->pressy);
    x->pressrect = rect{};
    if (x->parent && !object_isnogood(x->parent))
        object_method(x->parent, gensym("getpanelrect"), &x->pressrect);
}

// Works from the press and not from the previous drag, so rounding to whole pixels does not add
// up. With a press at screen x 100, a panel then at 40 and the pointer now at 130, the panel goes
// to 70.
void lessondescui_mousedrag(t_lessondescui *x, object *view, double px, double py, long)
{
    if (!x->parent || object_isnogood(x->parent)) return;
    long sx = 0, sy = 0;
    screen_point(x, view, px, py, &sx, &sy);
    // A copy, since pressrect must stay unchanged for the next drag; width and height pass through
    // as they were.
    rect moved = x->pressrect;
    moved.x += static_cast<double>(sx - x->pressx);
    moved.y += static_cast<double>(sy - x->pressy);
    object_method(x->parent, gensym("movepanel"), &moved);
}

void *lessondescui_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_lessondescui *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (!boxface::open_box(&x->b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // The fields get their starting values before close_box, which receives the arguments once
    // more, so that nothing it stores is overwritten here.
    x->stepnumber = 0;
    x->parent = nullptr;
    x->pressx = x->pressy = 0;
    x->pressrect = rect{};
    boxface::close_box(&x->b, argc, argv);
    return x;
}

void lessondescui_free(t_lessondescui *x)
{
    jbox_free(&x->b);
}

const boxface::Method kMethods[] = {
    {"paint", as_method(lessondescui_paint), atomtype_cant},
    {"mousedown", as_method(lessondescui_mousedown), atomtype_cant},
    {"mousedrag", as_method(lessondescui_mousedrag), atomtype_cant},
    // A release ends where the last drag did.
    {"mouseup", as_method(lessondescui_mousedrag), atomtype_cant},
};

}  // namespace

// Does nothing once the class exists. g_class is set last, so it stays null when new_class gives
// no class.
void lessondescui_initclass(void)
{
    DeferredMaker making(lessondescui_initclass);
    if (!making.first() || g_class) return;
    ruvclass *c =
        boxface::new_class("lessondescui", as_method(lessondescui_new), as_method(lessondescui_free),
                           sizeof(t_lessondescui), 0, kMethods, std::size(kMethods), nullptr, 0);
    if (!c) return;
    // Both attributes have no getter or setter and go straight to the member at the given offset,
    // so the type name has to match the member's type.
    class_addattr(c, attr_offset_new("stepnumber", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_lessondescui, stepnumber))));
    class_addattr(c, attr_offset_new("parent", gensym("object"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_lessondescui, parent))));
    boxface::register_class(c, "0. 0. 220. 60.");
    g_class = c;
}
