// The radio group box: a column of size items, either round buttons of which one is
// chosen (item type 0, the value is its index) or check boxes each on or off (item
// type 1, the value holds one bit per item, so a single check box is 0 or 1).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiclasses.h"
#include "objects/ui/valuebox.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Keeps one number as the state of a column of round buttons or check boxes, draws it, and works
// out a new one from a click. The shared value box code stores, reads and sends that number
// through a small table of functions, and a click hands its result to the same shared code.
// Painting, reading, sending and clicking all take the number through current(), which fits it to
// the present item count without rewriting the field.
constexpr long kMaxItems = 62;  // the check boxes' bits fit one value

struct t_radiogroup {
    // Must stay the first member: RG() casts a t_valuebox pointer straight to the whole struct,
    // which holds only while both start at the same address.
    t_valuebox v;
    outlet *out;
    // Can lie outside the present items once size or itemtype has changed, so readers use
    // current() and not the field.
    long value;
    long itemtype;  // 0 round buttons, 1 check boxes
    long size;
    jrgba bgcolor;
    jrgba elementcolor;
    jrgba activecolor;
};

ruvclass *g_class = nullptr;

t_radiogroup *RG(t_valuebox *x)
{
    return reinterpret_cast<t_radiogroup *>(x);
}

long items(const t_radiogroup *x)
{
    // Size is an attribute and can hold any number. Limiting it at each use keeps the divisions by
    // the item count away from zero and the bit shifts within 62.
    return std::clamp(x->size, 1L, kMaxItems);
}

bool checkboxes(const t_radiogroup *x)
{
    return x->itemtype == 1;
}

// The items may be fewer than when the value was kept: the value is read within them.
long current(const t_radiogroup *x)
{
    const long n = items(x);
    // With 2 check boxes a kept 14 (binary 1110) reads as 14 & 3 = 2; with 2 round buttons a kept
    // 5 reads as 1. The field itself still holds 14 or 5, so raising the size again brings the old
    // choice back.
    return checkboxes(x) ? x->value & static_cast<long>((1LL << n) - 1) : std::clamp(x->value, 0L, n - 1);
}

bool radiogroup_store(t_valuebox *v, long ac, atom *av)
{
    if (ac < 1 || !av || (av->type != atomtype_long && av->type != atomtype_float)) return false;
    const double f = atom_getfloat(av);
    // Infinity and NaN are turned away here because casting them to long has no defined result.
    if (!std::isfinite(f)) return false;
    t_radiogroup *x = RG(v);
    const long n = items(x);
    if (checkboxes(x)) {
        const double all = static_cast<double>((1LL << n) - 1);
        // Too large a number is clamped here, not masked as in current(): with 3 check boxes 9.8
        // becomes 9 and then 7, which turns all three on.
        x->value = static_cast<long>(std::clamp(std::trunc(f), 0.0, all));
    } else {
        x->value = static_cast<long>(std::clamp(std::trunc(f), 0.0, static_cast<double>(n - 1)));
    }
    return true;
}

long radiogroup_read(t_valuebox *v, atom *out, long max)
{
    return valuebox_read_long(out, max, current(RG(v)));
}

void radiogroup_send(t_valuebox *v)
{
    outlet_int(RG(v)->out, current(RG(v)));
}

const valuebox_kind kKind = {radiogroup_store, radiogroup_read, radiogroup_send};

bool item_on(const t_radiogroup *x, long i)
{
    return checkboxes(x) ? ((current(x) >> i) & 1) != 0 : current(x) == i;
}

long radiogroup_mousedown(t_radiogroup *x, object *view, double, double py, long)
{
    rect r{};
    if (jbox_get_rect_for_view(&x->v.b.ob, view, &r) != RUV_ERR_NONE) return 0;
    const long n = items(x);
    // A box 36 high with 2 items has rows of 18, so py 20 gives 1.11 and item 1. The clamp keeps
    // the bottom edge, 36 / 18 = 2, on the last item.
    const long i = std::clamp(static_cast<long>(py / (r.height / static_cast<double>(n))), 0L, n - 1);
    // For check boxes only the clicked bit flips: value 5 and item 1 give 5 ^ 2 = 7. Starting from
    // current() drops the bits of items that are no longer there.
    valuebox_change_long(&x->v, checkboxes(x) ? current(x) ^ (1L << i) : i);
    return 1;
}

void radiogroup_paint(t_radiogroup *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    const long n = items(x);
    const double row = r.height / static_cast<double>(n);
    // In a box 20 wide and 36 high with 2 items, row is 18 and side is 12, so the marks start 3
    // and 21 from the top.
    const double side = std::max(4.0, std::min(row, r.width) - 6);
    for (long i = 0; i < n; ++i) {
        const double top = static_cast<double>(i) * row + (row - side) / 2;
        jgraphics_set_source_jrgba(g, &x->elementcolor);
        jgraphics_set_line_width(g, 1);
        if (checkboxes(x))
            jgraphics_rectangle(g, 3.5, top + 0.5, side - 1, side - 1);
        else
            jgraphics_ellipse(g, 3.5, top + 0.5, side - 1, side - 1);
        jgraphics_stroke(g);
        if (!item_on(x, i)) continue;
        jgraphics_set_source_jrgba(g, &x->activecolor);
        if (checkboxes(x))
            jgraphics_rectangle(g, 6, top + 3, side - 6, side - 6);
        else
            jgraphics_ellipse(g, 6, top + 3, side - 6, side - 6);
        jgraphics_fill(g);
    }
}

void *radiogroup_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_radiogroup *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->value = 0;
    x->itemtype = 0;
    x->size = 2;
    x->bgcolor = {0.93, 0.93, 0.93, 1};
    x->elementcolor = {0.4, 0.4, 0.4, 1};
    x->activecolor = {0.2, 0.2, 0.2, 1};
    valuebox_init(&x->v, &kKind);
    if (!(x->out = boxface::open_box_with_outlet(&x->v.b, 0, argc, argv))) return nullptr;
    boxface::close_box(&x->v.b, argc, argv);
    return x;
}

}  // namespace

void radiogroup_initclass(void)
{
    DeferredMaker making(radiogroup_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = valuebox_class_new("radiogroup", as_method(radiogroup_new), sizeof(t_radiogroup), 0, true);
    if (!c) return;
    class_addmethod(c, as_method(radiogroup_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(radiogroup_mousedown), "mousedown", atomtype_cant, 0);
    valuebox_addnumber(c, "itemtype", "long", offsetof(t_radiogroup, itemtype), "Item Type", "0");
    valuebox_addnumber(c, "size", "long", offsetof(t_radiogroup, size), "Number of Items", "2");
    valuebox_addcolor(c, "bgcolor", offsetof(t_radiogroup, bgcolor), "Background Color", "0.93 0.93 0.93 1.");
    valuebox_addcolor(c, "elementcolor", offsetof(t_radiogroup, elementcolor), "Off Color", "0.4 0.4 0.4 1.");
    valuebox_addcolor(c, "activecolor", offsetof(t_radiogroup, activecolor), "On Color", "0.2 0.2 0.2 1.");
    boxface::register_class(c, "0. 0. 20. 36.");
    // Stored only after the class is complete and registered; radiogroup_new allocates from it.
    g_class = c;
}
