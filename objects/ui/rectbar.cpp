// The "rectbar" box: a thin horizontal bar of named segments, each a span with a small
// state that picks its colour. The hovered segment is highlighted (and may grow to the
// box's height, or show a play triangle), a click toggles its state, and the box's
// clients hear of hovering, clicks and changes by notification. A caption offers
// "Set to Default Value" over a segment that carries a value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/faces.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Draws a strip of named spans and turns mouse movement over it into a hovered index,
// notifications and state changes. Messages edit a set of parallel arrays; painting and hit
// testing walk the same arrays in order, up to the count. Mouse handlers go through one tracking
// function, which compares the span under the pointer with the remembered one and acts mainly when
// they differ. An outside object may supply the states used for drawing and for the caption, while
// clicks and messages work on the states kept here.
constexpr int kSlots = 50;
constexpr int kMaxSegments = 49;
constexpr int kColours = 8;

struct RectBar {
    jbox b;
    // "bgcolor", "color", "color2" ... "color6", "playcolor": the colours of states 0 to 7.
    jrgba colours[kColours];
    // One segment is one index across names, starts, ends and states, so a change that moves an
    // entry in one array has to move it in all four. Entries from count onward are leftovers and
    // are not read.
    symbol *names[kSlots];
    double starts[kSlots];
    double ends[kSlots];
    int8_t states[kSlots];
    int32_t count;
    // Owned by the box and freed in rectbar_free; null when the faces' table offers no caption
    // maker.
    object *caption;
    // Not freed by the box. While it is set and still a live object, its answers take the place of
    // states[] in painting and in the caption test.
    object *statesupplier;
    // Handed to the state supplier with the segment index, so one supplier can tell several bars
    // apart. It is separate from the box's own id.
    long id;
    // Index of the hovered segment, or -1 for none. Removing segments has to keep it in step.
    long mouseover;
    char expand;
    char toggle;
    char playbutton;
    uint8_t mousedown;
    char showcaption;
    char normalheight;
    double gradient;
};

ruvclass *g_class = nullptr;

#define RB_FIELD(f) static_cast<long>(offsetof(RectBar, f))
#define RB_COLOUR(i) static_cast<long>(offsetof(RectBar, colours) + (i) * sizeof(jrgba))

// Used twice: the class gets its attributes from this table, and rectbar_new fills a new box with
// the defaults in it. The first eight rows follow the order of colours[], so a state number is
// also a row number.
const boxface::Attr kAttrs[] = {
    {"bgcolor", "float64", 4, RB_COLOUR(0), "0.8 0.8 0.8 1.", "rgba", "Background Color"},
    {"color", "float64", 4, RB_COLOUR(1), "0.5 0.5 0.5 1.", "rgba", "Color"},
    {"color2", "float64", 4, RB_COLOUR(2), "0.2 0.6 0.9 1.", "rgba", "Color 2"},
    {"color3", "float64", 4, RB_COLOUR(3), "0.9 0.6 0.2 1.", "rgba", "Color 3"},
    {"color4", "float64", 4, RB_COLOUR(4), "0.3 0.8 0.3 1.", "rgba", "Color 4"},
    {"color5", "float64", 4, RB_COLOUR(5), "0.8 0.3 0.3 1.", "rgba", "Color 5"},
    {"color6", "float64", 4, RB_COLOUR(6), "0.6 0.3 0.8 1.", "rgba", "Color 6"},
    {"playcolor", "float64", 4, RB_COLOUR(7), "1. 1. 1. 1.", "rgba", "Play Color"},
    {"expand", "char", 0, RB_FIELD(expand), "1", nullptr, "Expand"},
    {"toggle", "char", 0, RB_FIELD(toggle), "1", nullptr, "Toggle"},
    {"playbutton", "char", 0, RB_FIELD(playbutton), "0", nullptr, "Play Button"},
    {"showcaption", "char", 0, RB_FIELD(showcaption), "1", nullptr, "Show Caption"},
    {"normalheight", "char", 0, RB_FIELD(normalheight), "5", nullptr, "Normal Height"},
    {"gradient", "float64", 0, RB_FIELD(gradient), "0.", nullptr, "Gradient"},
};

// The segment of the name, or -1.
int find(const RectBar *x, symbol *name)
{
    // Comparing pointers is enough because gensym gives one symbol per text. Names are therefore
    // unique in the bar: rectbar_addrect looks here before it adds.
    for (int i = 0; i < x->count; ++i)
        if (x->names[i] == name) return i;
    return -1;
}

int8_t stored_state(atom_long s)
{
    // Narrowing without the clamp could wrap a state into an unrelated one; with it 300 is kept as
    // 127 and -200 as -128.
    return static_cast<int8_t>(std::clamp<atom_long>(s, INT8_MIN, INT8_MAX));
}

// The colour a state picks; a state the bar has no colour for is drawn in "color".
const jrgba &colour_of(const RectBar *x, long state)
{
    // State 0 picks "bgcolor", which is seen when an empty segment is hovered and expands. A state
    // of 9 or -2 falls back to colours[1].
    return state >= 0 && state < kColours ? x->colours[state] : x->colours[1];
}

long segment_state(RectBar *x, int i)
{
    // A supplier that has been freed is passed over, and the stored state is used again. Its
    // answer comes back in a pointer-sized result that is read as a number, not followed.
    if (x->statesupplier && !object_isnogood(x->statesupplier))
        return reinterpret_cast<long>(object_method(x->statesupplier, gensym("getstate"),
                                                    reinterpret_cast<void *>(x->id),
                                                    reinterpret_cast<void *>(i)));
    return x->states[i];
}

void redraw(RectBar *x)
{
    jbox_redraw(&x->b);
}

void rectbar_addrect(RectBar *x, symbol *, long argc, atom *argv)
{
    // Needs a name, a start and an end; the state is optional and counts as 0 when left out, which
    // also resets a segment that already exists.
    if (argc < 3 || !argv || atom_gettype(argv) != atomtype_sym) return;
    symbol *name = atom_getsym(argv);
    const double start = atom_getfloat(argv + 1), end = atom_getfloat(argv + 2);
    const atom_long state = argc > 3 ? atom_getlong(argv + 3) : 0;
    int i = find(x, name);
    if (i < 0) {
        // A full bar drops the new segment silently, but names already present can still be
        // updated because this test is reached only for unknown ones.
        if (x->count >= kMaxSegments) return;
        i = x->count++;
        x->names[i] = name;
        x->states[i] = 0;  // a new segment given no state (-1) starts without one
    }
    x->starts[i] = start;
    x->ends[i] = end;
    // A state of -1 means "move the span, keep the state". Adding "a" with 10 20 -1 over an
    // existing "a" of state 3 leaves it at 3.
    if (state != -1) x->states[i] = stored_state(state);
    redraw(x);
}

void rectbar_removerect(RectBar *x, symbol *name)
{
    const int i = find(x, name);
    if (i < 0) return;
    // Number of entries behind the removed one, each of which moves down a place: with 5 segments
    // and i = 1, three entries move from 2..4 to 1..3.
    const int after = x->count - i - 1;
    std::copy_n(x->names + i + 1, after, x->names + i);
    std::copy_n(x->starts + i + 1, after, x->starts + i);
    std::copy_n(x->ends + i + 1, after, x->ends + i);
    std::copy_n(x->states + i + 1, after, x->states + i);
    --x->count;
    // The hover index follows its segment: removing the hovered one clears it, and removing an
    // earlier one lowers it by one, so 3 becomes 2.
    if (x->mouseover == i)
        x->mouseover = -1;
    else if (x->mouseover > i)
        --x->mouseover;
    redraw(x);
}

void rectbar_set(RectBar *x, symbol *name, atom_long state)
{
    const int i = find(x, name);
    if (i < 0) return;
    // Clients are not notified of a state set by message; "rectbar_modified" is sent only for a
    // toggle by mouse.
    x->states[i] = stored_state(state);
    redraw(x);
}

void rectbar_getvalue(RectBar *x, symbol *name, long *value)
{
    if (!value) return;
    const int i = find(x, name);
    *value = i < 0 ? 0 : x->states[i];
}

void rectbar_clear(RectBar *x)
{
    // Dropping the count is enough, since rectbar_addrect writes all four arrays again for each
    // slot it takes.
    x->count = 0;
    x->mouseover = -1;
    redraw(x);
}

void rectbar_paint(RectBar *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    const double normal = x->normalheight;
    const jrgba &bg = x->colours[0];
    // A gradient of 0 means a flat fill. Otherwise the strip runs from a brightened background at
    // the top to the plain one at normalheight.
    if (x->gradient != 0) {
        const jrgba top = jgraphics_jrgba_brighter(&bg, x->gradient);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, normal);
        jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
        jgraphics_pattern_add_color_stop_rgba(p, 1, bg.red, bg.green, bg.blue, bg.alpha);
        jgraphics_set_source(g, p);
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_set_source_jrgba(g, &bg);
    }
    jgraphics_rectangle(g, 0, 0, r.width, normal);
    jgraphics_fill(g);
    for (int i = 0; i < x->count; ++i) {
        const bool hovered = x->mouseover == i;
        const long state = segment_state(x, i);
        double h = 0;
        // Hovering with "expand" on draws a segment at full box height even in state 0. Otherwise
        // state 0 draws nothing, so the background shows through, and other states get the normal
        // height.
        if (hovered && x->expand)
            h = r.height;
        else if (state != 0)
            h = normal;
        else
            continue;
        jrgba c = colour_of(x, state);
        if (hovered) c = jgraphics_jrgba_brighter(&c, 0.25);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, x->starts[i], 0, x->ends[i] - x->starts[i], h);
        jgraphics_fill(g);
        if (hovered && x->playbutton) {
            const double s = x->starts[i], w = x->ends[i] - s;
            jgraphics_set_source_jrgba(g, &x->colours[7]);
            // The triangle takes the middle 40 percent of the width and 60 percent of the height:
            // a segment from 0 to 100 drawn 20 high gets the points (30, 4), (70, 10) and (30,
            // 16).
            jgraphics_move_to(g, s + 0.3 * w, 0.2 * h);
            jgraphics_line_to(g, s + 0.7 * w, 0.5 * h);
            jgraphics_line_to(g, s + 0.3 * w, 0.8 * h);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
    }
}

long hit(const RectBar *x, double px, double py)
{
    // Both ends are excluded, so at x = 10 neither of the spans 0 to 10 and 10 to 20 is hit. With
    // "expand" on, the area below normalheight counts only for the segment already hovered: the
    // pointer can move down inside it but cannot pick a new one there.
    for (int i = 0; i < x->count; ++i)
        if (x->starts[i] < px && px < x->ends[i] &&
            (!x->expand || py <= x->normalheight || x->mouseover == i))
            return i;
    return -1;
}

void hide_caption(RectBar *x)
{
    if (x->caption) object_method(x->caption, gensym("hide"));
}

void show_caption(RectBar *x, object *view, int i)
{
    // Hiding comes first so that an early return below leaves no caption standing over the
    // previous segment.
    hide_caption(x);
    if (!x->caption || !view) return;
    rect box{};
    if (jbox_get_rect_for_view(&x->b.ob, view, &box) != RUV_ERR_NONE) return;
    long sx = 0, sy = 0;
    // Segment positions are relative to the box, so the box's place in the view is added before
    // the change to screen coordinates.
    patcherview_canvas_to_screen(view, box.x + x->starts[i], box.y, &sx, &sy);
    rect anchor{static_cast<double>(sx), static_cast<double>(sy), x->ends[i] - x->starts[i], box.height};
    object_method(x->caption, gensym("show"), view, &anchor,
                  const_cast<char *>(gensym_tr("Set to Default Value")->name), nullptr, nullptr,
                  reinterpret_cast<void *>(0), reinterpret_cast<void *>(1));
}

void track(RectBar *x, object *view, double px, double py, bool notify)
{
    const long now = hit(x, px, py);
    if (now == x->mouseover) {
        // Within the same segment nothing is sent and the caption is left alone; only a held
        // button asks for a redraw.
        if (x->mousedown) redraw(x);
        return;
    }
    // Updated before the notification, so a client that reads "mouseover" in answer to
    // "rectbar_track" gets the new index.
    x->mouseover = now;
    if (notify) object_notify(x, gensym("rectbar_track"), view);
    redraw(x);
    if (x->showcaption && now >= 0 && segment_state(x, static_cast<int>(now)) != 0)
        show_caption(x, view, static_cast<int>(now));
    else
        hide_caption(x);
}

void rectbar_mousedown(RectBar *x, object *view, double px, double py, long)
{
    hide_caption(x);
    x->mousedown = 1;
    track(x, view, px, py, true);
}

void rectbar_mousemove(RectBar *x, object *view, double px, double py, long)
{
    track(x, view, px, py, true);
}

void rectbar_mouseup(RectBar *x, object *view, double px, double py, long)
{
    x->mousedown = 0;
    // Brings the hover index up to the release point without sending "rectbar_track", so the click
    // belongs to the segment where the button was let go.
    track(x, view, px, py, false);
    const long i = x->mouseover;
    if (i >= 0 && i < x->count) {
        // Sent before the toggle, so clients hear of the click while the old state is still in
        // place and of the change after it.
        object_notify(x, gensym("rectbar_click"), view);
        if (x->toggle) {
            // Any state other than 0 goes to 0, so a segment in state 5 comes back as 1 after two
            // clicks.
            x->states[i] = x->states[i] == 0 ? 1 : 0;
            object_notify(x, gensym("rectbar_modified"), x->names[i]);
        }
    }
    redraw(x);
}

void rectbar_mouseleave(RectBar *x, object *view, double, double, long)
{
    if (x->mouseover < 0) return;
    x->mouseover = -1;
    object_notify(x, gensym("rectbar_track"), view);
    hide_caption(x);
    redraw(x);
}

// A theme colour, when the theme has it.
void theme_colour(jrgba *out, const char *name)
{
    jrgba c{};
    // Copied only on success, so a colour the theme lacks keeps the value it had.
    if (jcolor_getcolor(gensym(name), &c, nullptr) == 0) *out = c;
}

// "id" is also the box's own id, which the document saves and cords are made by: it
// answers the box's id, and only a number sets the id the state supplier is given.
ruv_err rectbar_id_get(RectBar *x, void *, long *ac, atom **av)
{
    return boxface::answer_sym(ac, av, jbox_get_id(&x->b.ob));
}

ruv_err rectbar_id_set(RectBar *x, void *, long ac, atom *av)
{
    if (ac > 0 && av && (atom_gettype(av) == atomtype_long || atom_gettype(av) == atomtype_float))
        x->id = static_cast<long>(atom_getlong(av));
    // A symbol is ignored without an error, so giving this attribute the box's own textual id
    // leaves the supplier's number as it was.
    return RUV_ERR_NONE;
}

void *rectbar_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<RectBar *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->count = 0;
    // Box flags: inlet drawn first, no outline, grows both ways (67).
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->statesupplier = nullptr;
    x->id = 0;
    x->mouseover = -1;
    x->mousedown = 0;
    // The order matters: table defaults first, then theme colours over two of them, and close_box
    // with the creation arguments last.
    boxface::set_defaults(x, kAttrs, std::size(kAttrs));
    theme_colour(&x->colours[0], "formatpalette_background");
    theme_colour(&x->colours[1], "formatpalette_inherited");
    x->caption = ui_faces().caption_new ? ui_faces().caption_new() : nullptr;
    boxface::close_box(&x->b, argc, argv);
    return x;
}

void rectbar_free(RectBar *x)
{
    if (x->caption) object_free(x->caption);
    // Cleared before jbox_free so that a hide_caption during teardown finds nothing to call.
    x->caption = nullptr;
    jbox_free(&x->b);
}

// "mouseenter" and "mousemove" share a handler, since tracking compares with the last hovered
// index and needs no special case for entry.
const boxface::Method kMethods[] = {
    {"addrect", as_method(rectbar_addrect), atomtype_gimme},
    {"removerect", as_method(rectbar_removerect), atomtype_sym},
    {"getvalue", as_method(rectbar_getvalue), atomtype_cant},
    {"clear", as_method(rectbar_clear), 0},
    {"paint", as_method(rectbar_paint), atomtype_cant},
    {"mousedown", as_method(rectbar_mousedown), atomtype_cant},
    {"mouseup", as_method(rectbar_mouseup), atomtype_cant},
    {"mouseenter", as_method(rectbar_mousemove), atomtype_cant},
    {"mousemove", as_method(rectbar_mousemove), atomtype_cant},
    {"mouseleave", as_method(rectbar_mouseleave), atomtype_cant},
};

void make_class()
{
    ruvclass *c =
        boxface::new_class("rectbar", as_method(rectbar_new), as_method(rectbar_free), sizeof(RectBar), 0,
                           kMethods, std::size(kMethods), kAttrs, std::size(kAttrs));
    if (!c) return;
    // "set" takes a name and a state.
    class_addmethod(c, as_method(rectbar_set), "set", atomtype_sym, atomtype_long, 0);
    // What clients set and read while the bar runs; not saved with the box.
    class_addattr(
        c, attr_offset_new("statesupplier", gensym("object"), 0, nullptr, nullptr, RB_FIELD(statesupplier)));
    boxface::add_attr(c, {"id", "atom", 0, RB_FIELD(id), nullptr, nullptr, "Object ID"},
                      as_method(rectbar_id_get), as_method(rectbar_id_set));
    class_addattr(c, attr_offset_new("mouseover", gensym("long"), 0, nullptr, nullptr, RB_FIELD(mouseover)));
    boxface::register_class(c, "0. 0. 100. 6.");
    g_class = c;
}

}  // namespace

void rectbar_initclass(void)
{
    DeferredMaker making(rectbar_initclass);
    if (!making.first()) return;
    if (!g_class) make_class();
}
