// The tab bar box "tab": a row of named tabs, one of them chosen. A click or "int" n
// chooses a tab and sends its name out of the right outlet, then its index out of the
// left one; the box's attributes "activetab" and "activetabname" follow the choice and
// tell the attached clients. A callback given with "setdragcallback" hears which tab
// the pointer is over while it drags across the bar, and none when the drag ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

using DragCallback = void (*)(void *, object *, symbol *, double);

// The object comes raw from object_alloc and no C++ constructor runs on it, so the tab list is
// held by pointer and made and deleted by hand in tab_new and tab_free. A plain vector member here
// would be used unconstructed.
struct Tab {
    jbox b;
    outlet *index_out, *name_out;
    std::vector<symbol *> *tabs;
    // Index into tabs, or -1 when there are none. tabs_set pulls it back into range whenever the
    // list changes, and readers still check it before indexing.
    long active;
    symbol *fontname;
    double fontsize;
    char fontface;
    jrgba tabcolor, htabcolor, textcolor, selectedtextcolor, bordercolor;
    long mode, valign, segmented, colorselectedtext;
    symbol *annotation_name;
    // Null until setdragcallback gives one; the drag and release handlers test it before calling.
    // dragarg is handed back as the first argument.
    DragCallback dragcallback;
    void *dragarg;
    long dragtab;  // the tab the drag is over, -1 before the first
};

ruvclass *g_class = nullptr;

#define FIELD(f) static_cast<long>(offsetof(Tab, f))
// The 4 on each colour stands for the four doubles of a jrgba, while 0 marks a single value.
// BOXFACE_FONT_ATTRS is passed FIELD too, so the macro has to stay defined until the table ends.
const boxface::Attr kAttrs[] = {
    BOXFACE_FONT_ATTRS(FIELD),
    {"tabcolor", "float64", 4, FIELD(tabcolor), "0.8 0.8 0.8 1.", "rgba", "Tab Color"},
    {"htabcolor", "float64", 4, FIELD(htabcolor), "0.45 0.55 0.7 1.", "rgba", "Chosen Tab Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), "0. 0. 0. 1.", "rgba", "Text Color"},
    {"selectedtextcolor", "float64", 4, FIELD(selectedtextcolor), "1. 1. 1. 1.", "rgba", "Chosen Text Color"},
    {"bordercolor", "float64", 4, FIELD(bordercolor), "0.5 0.5 0.5 1.", "rgba", "Border Color"},
    {"mode", "long", 0, FIELD(mode), "0", nullptr, "Mode"},
    {"valign", "long", 0, FIELD(valign), "0", nullptr, "Vertical Alignment"},
    {"segmented", "long", 0, FIELD(segmented), "0", "onoff", "Segmented"},
    {"colorselectedtext", "long", 0, FIELD(colorselectedtext), "0", "onoff", "Colour Chosen Text"},
    {"annotation_name", "symbol", 0, FIELD(annotation_name), "\"\"", nullptr, "Annotation Name"},
};
#undef FIELD

// Split evenly, half on each side of a cell, so neighbouring tabs stand this far apart.
constexpr double kGap = 2;

long count(const Tab *x)
{
    return static_cast<long>(x->tabs->size());
}

// Gives an empty name rather than reading outside the vector when no tab is chosen.
symbol *active_name(const Tab *x)
{
    return x->active >= 0 && x->active < count(x) ? (*x->tabs)[static_cast<size_t>(x->active)] : gensym("");
}

// With no tabs the whole width is returned, which avoids a division by zero.
double tab_width(const Tab *x, const rect &r)
{
    return count(x) > 0 ? r.width / static_cast<double>(count(x)) : r.width;
}

// Returns -1 for no tab. With three tabs on a 200 wide bar each is about 66.7 wide, so px 70 gives
// floor(1.05) = 1. A bar of zero width rejects every px before the division.
long tab_at(const Tab *x, const rect &r, double px)
{
    if (count(x) == 0 || px < 0 || px >= r.width) return -1;
    // The min guards the right edge: if rounding made the quotient reach the tab count, the last
    // tab is still returned.
    return std::min(count(x) - 1, static_cast<long>(std::floor(px / tab_width(x, r))));
}

// Chooses the tab: false, changing nothing, for an index outside the tabs.
bool choose(Tab *x, long index)
{
    if (index < 0 || index >= count(x)) return false;
    // Stored before the two touches, so a client that answers by reading activetab or
    // activetabname gets the new choice. Nothing goes to the outlets here, which lets tab_set
    // choose silently.
    x->active = index;
    jbox_redraw(&x->b);
    object_attr_touch(x, gensym("activetab"));
    object_attr_touch(x, gensym("activetabname"));
    return true;
}

// Sends the current choice without changing it, and stays quiet when there is none. Name before
// index keeps the right to left outlet order.
void send(Tab *x)
{
    if (x->active < 0 || x->active >= count(x)) return;
    atom a;
    atom_setsym(&a, active_name(x));
    outlet_anything(x->name_out, gensym("symbol"), 1, &a);
    outlet_int(x->index_out, x->active);
}

void tab_int(Tab *x, atom_long n)
{
    // The range is tested on the atom_long itself, before it is narrowed to long, so a huge number
    // can't wrap into a valid index. Choosing the tab that is already active still sends.
    if (n < 0 || n >= count(x)) return;
    if (choose(x, static_cast<long>(n))) send(x);
}

// Same choice as tab_int but with no output; the activetab setter goes through here as well.
void tab_set(Tab *x, atom_long n)
{
    if (n >= 0 && n < count(x)) choose(x, static_cast<long>(n));
}

void tab_symbol(Tab *x, symbol *s)
{
    // Compares symbol pointers, not characters. If two tabs share a name the first one wins, and a
    // name that matches no tab is ignored.
    const auto it = std::find(x->tabs->begin(), x->tabs->end(), s);
    if (it != x->tabs->end()) tab_int(x, it - x->tabs->begin());
}

void tab_bang(Tab *x)
{
    send(x);
}

void tab_setdragcallback(Tab *x, DragCallback fn, void *arg)
{
    x->dragcallback = fn;
    x->dragarg = arg;
}

// Hands out a fresh array of the names in bar order.
ruv_err tabs_get(Tab *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    const long n = count(x);
    // Asks for at least one atom even when the list is empty; the true count, possibly 0, is put
    // into ac afterwards.
    if (ruv_err e = atom_alloc_array(n > 0 ? n : 1, ac, av, &alloc)) return e;
    for (long i = 0; i < n; ++i) atom_setsym(*av + i, (*x->tabs)[static_cast<size_t>(i)]);
    *ac = n;
    return RUV_ERR_NONE;
}

// Each atom is one tab's name.
ruv_err tabs_set(Tab *x, object *, long ac, atom *av)
{
    // The old list is dropped first, so a call with no atoms or a null av leaves an empty bar.
    x->tabs->clear();
    for (long i = 0; i < ac && av; ++i) {
        if (av[i].type == atomtype_sym) {
            x->tabs->push_back(av[i].value.v_sym);
            continue;
        }
        // A number or other non-symbol atom is turned into text and that text becomes the name, so
        // 5 makes a tab called "5". The text buffer belongs to this function and is freed even if
        // the conversion failed.
        char *text = nullptr;
        long size = 0;
        if (atom_gettext(1, av + i, &size, &text, 0) == RUV_ERR_NONE && text)
            x->tabs->push_back(gensym(text));
        if (text) sysmem_freeptr(text);
    }
    // Keeps the index valid for the new list. Index 2 with two tabs left becomes 1; with no tabs
    // it becomes -1, and the next line returns it to 0 once tabs exist again.
    if (x->active >= count(x)) x->active = count(x) - 1;
    if (x->active < 0 && count(x) > 0) x->active = 0;
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

ruv_err activetab_get(Tab *x, object *, long *ac, atom **av)
{
    return boxface::answer_long(ac, av, x->active);
}

ruv_err activetab_set(Tab *x, object *, long ac, atom *av)
{
    // An index outside the tabs is ignored, yet the setter still reports success.
    if (ac > 0 && av) tab_set(x, atom_getlong(av));
    return RUV_ERR_NONE;
}

ruv_err activetabname_get(Tab *x, object *, long *ac, atom **av)
{
    return boxface::answer_sym(ac, av, active_name(x));
}

void *tab_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Tab *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Filled before open_box and close_box, so the tabs accessors have a vector to work on when
    // attributes are applied. These names match the "default" given in make_class; change both
    // together.
    x->tabs = new std::vector<symbol *>{gensym("one"), gensym("two"), gensym("three")};
    x->active = 0;
    x->dragcallback = nullptr;
    x->dragarg = nullptr;
    x->dragtab = -1;
    x->annotation_name = gensym("");
    if (!boxface::open_box(&x->b, argc, argv)) {
        delete x->tabs;
        // Cleared so that a later delete in tab_free would act on null, which does nothing.
        x->tabs = nullptr;
        object_free(x);
        return nullptr;
    }
    // Outlets are made from right to left, so the name outlet comes first and the index outlet
    // ends up on the left.
    x->name_out = outlet_new(x, nullptr);
    x->index_out = outlet_new(x, nullptr);
    boxface::close_box(&x->b, kAttrs, argc, argv);
    return x;
}

void tab_free(Tab *x)
{
    jbox_free(&x->b);
    delete x->tabs;
    x->tabs = nullptr;
}

void tab_paint(Tab *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    const double w = tab_width(x, r), gap = x->segmented ? 0 : kGap;
    t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface);
    for (long i = 0; i < count(x); ++i) {
        const bool chosen = i == x->active;
        // With four tabs on a 200 wide bar w is 50, so tab 1 runs from 51 to 99. Segmented drops
        // the gap and it runs from 50 to 100.
        const rect cell{i * w + gap / 2, 0, w - gap, r.height};
        jgraphics_rectangle(g, cell.x, cell.y, cell.width, cell.height);
        jgraphics_set_source_jrgba(g, chosen ? &x->htabcolor : &x->tabcolor);
        jgraphics_fill(g);
        // A divider is drawn on the left edge of each cell but the first. By then the cells on
        // both sides are filled, so neither fill covers the line.
        if (x->segmented && i > 0) {
            jgraphics_move_to(g, cell.x, 0);
            jgraphics_line_to(g, cell.x, r.height);
            jgraphics_set_source_jrgba(g, &x->bordercolor);
            jgraphics_set_line_width(g, 1);
            jgraphics_stroke(g);
        }
        const jrgba &ink = chosen && x->colorselectedtext ? x->selectedtextcolor : x->textcolor;
        boxface::draw_text(g, f, (*x->tabs)[static_cast<size_t>(i)]->name, cell,
                           JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, ink);
    }
    if (f) jfont_destroy(f);
}

// Tells the drag callback about the tab under the pointer when it changes.
void drag_over(Tab *x, object *view, double px)
{
    if (!x->dragcallback) return;
    const rect r = boxface::local_rect(&x->b.ob, view);
    const long over = tab_at(x, r, px);
    // Off the bar the last tab is remembered, so coming back to it isn't reported again; only a
    // different tab is.
    if (over < 0 || over == x->dragtab) return;
    x->dragtab = over;
    // The last argument is the tab's left edge: tab 2 of four on a 200 wide bar gives 100.
    x->dragcallback(x->dragarg, &x->b.ob, (*x->tabs)[static_cast<size_t>(over)], over * tab_width(x, r));
}

long tab_mousedown(Tab *x, object *view, double px, double, long)
{
    // Forgets the previous drag, so the first drag event reports its tab even when it is the one
    // just pressed. The choice itself happens at the press, not the release.
    x->dragtab = -1;
    const long at = tab_at(x, boxface::local_rect(&x->b.ob, view), px);
    if (at >= 0) tab_int(x, at);
    return 1;
}

long tab_mousedrag(Tab *x, object *view, double px, double, long)
{
    drag_over(x, view, px);
    return 1;
}

long tab_mouseup(Tab *x, object *, double, double, long)
{
    // A null name marks the end, and is sent only if this drag had reported a tab.
    if (x->dragcallback && x->dragtab >= 0) x->dragcallback(x->dragarg, &x->b.ob, nullptr, 0);
    x->dragtab = -1;
    return 1;
}

// as_method drops the signature, so each entry's atom type has to agree with its handler's
// parameters. atomtype_cant keeps a handler from being called by typed messages, as pointer
// arguments require.
const boxface::Method kMethods[] = {
    {"paint", as_method(tab_paint), atomtype_cant},
    {"mousedown", as_method(tab_mousedown), atomtype_cant},
    {"mousedrag", as_method(tab_mousedrag), atomtype_cant},
    {"mouseup", as_method(tab_mouseup), atomtype_cant},
    {"int", as_method(tab_int), atomtype_long},
    {"set", as_method(tab_set), atomtype_long},
    {"symbol", as_method(tab_symbol), atomtype_sym},
    {"bang", as_method(tab_bang), 0},
    {"setdragcallback", as_method(tab_setdragcallback), atomtype_cant},
};

void make_class()
{
    ruvclass *c = boxface::new_class("tab", as_method(tab_new), as_method(tab_free), sizeof(Tab),
                                     boxflag_color, kMethods, kAttrs);
    if (!c) return;
    symbol *sym = gensym("symbol"), *lng = gensym("long");
    // Added apart from kAttrs because the field is a pointer to a vector, which only the custom
    // accessors can read and write.
    class_addattr(c, attr_offset_array_new("tabs", sym, 1024, 0, as_method(tabs_get), as_method(tabs_set), 0,
                                           static_cast<long>(offsetof(Tab, tabs))));
    class_attr_addattr_parse(c, "tabs", "save", lng, 0, "1");
    class_attr_addattr_parse(c, "tabs", "paint", lng, 0, "1");
    class_attr_addattr_parse(c, "tabs", "default", sym, 0, "one two three");
    class_addattr(c, attr_offset_new("activetab", lng, 0, as_method(activetab_get), as_method(activetab_set),
                                     static_cast<long>(offsetof(Tab, active))));
    // The offset names the index field, but the getter answers with the tab's name. Setting is
    // shut off by the flags and by the read_only setter.
    class_addattr(c, attr_offset_new("activetabname", sym, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     as_method(activetabname_get), as_method(boxface::read_only),
                                     static_cast<long>(offsetof(Tab, active))));
    boxface::register_class(c, "0. 0. 200. 24.");
    g_class = c;
}

}  // namespace

void tab_initclass(void)
{
    DeferredMaker making(tab_initclass);
    if (!making.first()) return;
    // Stops a second class from being built. If make_class failed, g_class is still null and a
    // later call can try again.
    if (!g_class) make_class();
}
