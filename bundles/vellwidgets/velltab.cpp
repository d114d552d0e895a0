// "vell.tab": a row or grid of tabs over an enum parameter, one per item, one of them
// selected. The tabs take equal widths, widths in proportion to their texts, or, in
// Vell Mode, a tight grid with 5-pixel gaps, on as many lines as the box height
// allows; each shows its item's text or a picture. In Button Mode a chosen tab lights
// up only for a blink. The layout is computed again for every mouse event; paint keeps
// it, with the font and the tabs' laid-out texts, while the items, the box's font and
// size and the layout attributes stay the same.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "bundles/vellwidgets/vellpictures.h"
#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellutils_classrecord.h"
#include "bundles/vellwidgets/vellutils_kept.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The size of the arrays kept per tab: names, picture slots, folders, rectangles and kept texts.
// Code that indexes them has to stay below it, whatever the number of items in the enum.
constexpr long kMaxTabs = 64;
// The code under which the enum's item list is read from the parameter and, for the class, given
// its defaults.
constexpr long kEnumCode = 8;
// The numbers are the positions in the attribute's menu, "Default LCD", and are what gets saved,
// so their order must stay. The same holds for Spacing and its menu.
enum Appearance : int64_t { kDefault = 0, kLcd = 1 };
enum Spacing : int64_t { kEqual = 0, kProportional = 1 };

// Declared early because velltab holds a pointer to it, while its definition needs velltab and
// velltab_layout complete.
struct TabKept;

// The object record. The box base comes first, so a velltab pointer doubles as an object pointer,
// and the shared record has to follow directly; the static_assert at the end checks that. Colours,
// names and pictures are reached by their offsets in this record.
struct velltab {
    jbox box;
    vellutils_common common;
    char button;
    // 1 while a button's tab is lit. The blink clock clears it, or mouse up when the device is not
    // active, or a new setting of Button Mode.
    char armed;
    int64_t blinktime;
    ruv_clock *blink_clock;
    int64_t mode;
    int64_t multiline;
    // The room between tabs outside Vell Mode: half of it separates two neighbours and a quarter
    // is left at the box's edges.
    double spacing_x;
    double spacing_y;
    char vellmode;
    // The line counts last painted in the two views. Paint writes them, and they are saved with
    // the object.
    int64_t num_lines_patching;
    int64_t num_lines_presentation;
    int64_t appearance;
    jrgba bordercolor;
    jrgba textcolor;
    jrgba textoncolor;
    jrgba inactivetextoffcolor;
    jrgba inactivetextoncolor;
    jrgba activebgcolor;
    jrgba activebgoncolor;
    jrgba bgcolor;
    jrgba bgoncolor;
    jrgba lcdbgcolor;
    jrgba lcdcolor;
    jrgba inactivelcdcolor;
    char remapsvgcolors;
    char usesvgviewbox;
    double rounded;
    char usepicture;
    // How many entries of `pictures` are in use; the setter leaves null in the entries behind
    // them.
    int64_t picture_count;
    symbol *pictures[kMaxTabs];
    vellpicture picture_slots[kMaxTabs];
    // The folders the pictures were found in, which velltab_updatepath compares with where the
    // names resolve now.
    short picture_paths[kMaxTabs];
    // Made at the first paint, owned by the object and deleted in velltab_free.
    TabKept *kept;
};

ruvclass *s_velltab_class = nullptr;

object *O(velltab *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(velltab *x)
{
    return &x->common;
}

// While this holds, the float, int, assign, set, init and symbol messages and the keys are
// ignored. The bang, velltab_setvalueof and the mouse do not ask it.
bool macro_held(velltab *x)
{
    return (x->common.automation_state & VELL_MACRO_HELD) != 0;
}

}  // namespace

// The layout of the tabs: how many, on how many lines, and where each lies in box
// coordinates. Computed for each mouse event; paint keeps its own (TabKept).
struct velltab_layout {
    // At most kMaxTabs, and 0 when the spacing mode is not a known one, so loops up to n are
    // within `tabs`.
    long n;
    long rows;
    rect tabs[kMaxTabs];
};

namespace {

// The text of an item: symbols as they are, numbers as their text.
const char *item_text(const atom *a, char *buffer, size_t size)
{
    // Numbers are written into the caller's buffer and symbols return their own name, so the
    // buffer has to live as long as the result is used. The float 0.5 gives "0.5" and 2.0 gives
    // "2".
    if (a->type == atomtype_long) {
        snprintf(buffer, size, "%lld", static_cast<long long>(atom_getlong(a)));
        return buffer;
    }
    if (a->type == atomtype_float) {
        snprintf(buffer, size, "%g", atom_getfloat(a));
        return buffer;
    }
    symbol *s = atom_getsym(a);
    // A missing symbol counts as an empty text.
    return s ? s->name : "";
}

// Lines for n tabs in the height `avail` with lines of the letter height mh: `rows`
// lines of `cols` tabs (the last line may be shorter).
void fit_lines(long n, double avail, double mh, long *rows, long *cols)
{
    // Needs n of at least 1, which velltab_read_items ensures. Starting from a line per tab, the
    // height sets the limit: 8 tabs in 40 pixels with letters 12 high get 3 lines, and 8 / 3
    // rounds to 3 columns, so the lines hold 3, 3 and 2.
    long r = n;
    if (mh > 0) r = std::min<long>(n, static_cast<long>(std::trunc(avail / mh)));
    // A box lower than one letter still gets one line, which also keeps the division below from a
    // zero.
    r = std::max<long>(r, 1);
    long c = static_cast<long>(std::trunc(static_cast<double>(n) / static_cast<double>(r) + 0.5));
    // Rounding can leave too few places, so columns are added while lines are given up, then lines
    // left empty at the end are cut. 64 tabs on 20 lines start with 3 columns, 60 places; 4
    // columns on 19 lines hold 76, and the second loop trims that to 16 lines.
    while (r * c < n) {
        ++c;
        if (r >= 2) --r;
    }
    while (r * c > n && (r - 1) * c >= n) --r;
    *rows = r;
    *cols = c;
}

// The tight grid in whole pixels: a margin of 2 around it and gaps of 5. Pixels that do not divide
// evenly go one by one to the first columns and lines, so the grid fills the box exactly.
void layout_vell(velltab *x, velltab_layout *l, double w, double h, double mh)
{
    const long n = l->n;
    const long a = static_cast<long>(std::trunc(h)) - 4;
    const long wa = static_cast<long>(std::trunc(w)) - 4;
    long r = 1, c = n, rh = a;
    // Without Multiple Lines, or in a box too low for one letter, the tabs share one line of the
    // full height.
    if (x->multiline && a >= mh) {
        fit_lines(n, static_cast<double>(a), mh, &r, &c);
        rh = (a - 5 * (r - 1)) / r;
    }
    // In a box 100 wide, 3 tabs share 96 - 10 = 86 pixels: 28 each, with 2 left over in `ew`.
    const long cw = (wa - 5 * (c - 1)) / c;
    const long ew = wa - 5 * (c - 1) - c * cw;
    const long eh = a - r * rh - 5 * (r - 1);
    l->rows = r;
    for (long i = 0; i < n; ++i) {
        const long k = i % c, line = i / c;
        // min(k, ew) moves a tab by the extra pixels handed out before it. In that example the
        // tabs start at 2, 36 and 70 with widths 29, 29 and 28, so the last one ends at 98, the
        // margin of 2 kept.
        l->tabs[i] =
            rect{static_cast<double>(2 + k * (cw + 5) + std::min(k, ew)),
                 static_cast<double>(2 + line * (rh + 5) + std::min(line, eh)),
                 static_cast<double>(k < ew ? cw + 1 : cw), static_cast<double>(line < eh ? rh + 1 : rh)};
    }
}

// Lines of the equal and proportional layouts: the line count and tabs per line, and
// the pitch between lines (0 on one line).
void spaced_lines(velltab *x, long n, double h, double mh, long *rows, long *cols, double *pitch)
{
    *rows = 1;
    *cols = n;
    *pitch = 0;
    // Several lines are tried from a height of two letters on, 24 pixels for letters 12 high.
    // Otherwise the single line set above stays, and its pitch of 0 is not a problem because the
    // line index is 0 too.
    if (x->multiline && h >= 2 * mh) {
        fit_lines(n, h, mh, rows, cols);
        *pitch = h / static_cast<double>(*rows);
    }
}

// Divides the width into equal cells and shrinks each tab inside its cell. With a width of 120, 3
// tabs and a spacing of 6, the cells are 40 wide and the tabs 37, starting at 1.5, 41.5 and 81.5,
// which leaves 3 pixels between them. The vertical spacing works alike.
void layout_equal(velltab *x, velltab_layout *l, double w, double h, double mh)
{
    long r = 1, c = 1;
    double pitch = 0;
    spaced_lines(x, l->n, h, mh, &r, &c, &pitch);
    l->rows = r;
    const double sx = x->spacing_x, sy = x->spacing_y;
    const double cell = w / static_cast<double>(c);
    for (long i = 0; i < l->n; ++i)
        l->tabs[i] =
            rect{static_cast<double>(i % c) * cell + sx / 4, static_cast<double>(i / c) * pitch + sy / 4,
                 cell - sx / 2, h / static_cast<double>(r) - sy / 2};
}

// Gives the tabs of a line widths in proportion to their texts. Every line is shared out by
// itself, so it fills the box width, but tabs on different lines need not stand in columns.
void layout_proportional(velltab *x, velltab_layout *l, double w, double h, double mh, t_jfont *font,
                         const atom *items)
{
    long r = 1, c = 1;
    double pitch = 0;
    spaced_lines(x, l->n, h, mh, &r, &c, &pitch);
    l->rows = r;
    const double sx = x->spacing_x, sy = x->spacing_y;
    double widths[kMaxTabs];
    char buffer[64];
    for (long line = 0; line < r; ++line) {
        // The last line can hold fewer tabs than the others, so its end stops at n.
        const long first = line * c, end = std::min((line + 1) * c, l->n);
        double sum = 0;
        for (long i = first; i < end; ++i) {
            double tw = 0, th = 0;
            // One buffer does for the whole line because a text is measured before the next one is
            // written.
            jfont_text_measure(font, item_text(items + i, buffer, sizeof buffer), &tw, &th);
            // The 8 pixels are padding, and they also keep an empty text from getting no width and
            // the sum from being 0 in the division below.
            widths[i] = tw + 8;
            sum += widths[i];
        }
        double left = 0;
        for (long i = first; i < end; ++i) {
            // Texts 12 and 32 wide count as 20 and 40. In a box 120 wide their shares are 40 and
            // 80, from which the spacing is then taken.
            const double share = widths[i] / sum * w;
            l->tabs[i] = rect{left + sx / 4, static_cast<double>(line) * pitch + sy / 4, share - sx / 2,
                              h / static_cast<double>(r) - sy / 2};
            left += share;
        }
    }
}

// Lays the tabs out in the box of that size with the font and items given.
void velltab_calctabrects(object *ox, rect *box, t_jfont *font, long count, atom *items, velltab_layout *l)
{
    auto *x = reinterpret_cast<velltab *>(ox);
    // Items past the limit get no rectangle here. `count` itself keeps its full value in the
    // callers, which is how paint can tell that there are too many.
    l->n = std::min(count, kMaxTabs);
    l->rows = 1;
    double mw = 0, mh = 0;
    // Needs a font; both callers check for a null one first. The height of the "M" stands for the
    // height of a line of text.
    jfont_text_measure(font, "M", &mw, &mh);
    // Vell Mode goes before the spacing mode, which it leaves without effect.
    if (x->vellmode)
        layout_vell(x, l, box->width, box->height, mh);
    else if (x->mode == kEqual)
        layout_equal(x, l, box->width, box->height, mh);
    else if (x->mode == kProportional)
        layout_proportional(x, l, box->width, box->height, mh, font, items);
    else
        l->n = 0;
}

// The items of the enum: 0, or -1 (posted) when the enum cannot be read or has no
// items; more than fit are posted each time. On 0 the caller frees the items.
long velltab_read_items(object *ox, long *count, atom **items)
{
    *count = 0;
    *items = nullptr;
    // The outputs are cleared before this call, so after a failure there is either a null pointer
    // or a real block to free.
    if (object_parameter_getinfo(ox, kEnumCode, count, items) != 0) {
        sysmem_freeptr(*items);
        *items = nullptr;
        *count = 0;
        object_error(ox, "Something bad happend, don't know why but...");
        return -1;
    }
    // An empty list is treated as a failure: the layouts divide by the number of columns and rely
    // on at least one tab.
    if (*count <= 0 || !*items) {
        sysmem_freeptr(*items);
        *items = nullptr;
        *count = 0;
        object_error(ox, "missing enum values!");
        return -1;
    }
    // This reports and goes on; the list is not cut here but when the rectangles are computed.
    if (*count > kMaxTabs)
        object_error(ox, "%d, that's a lot of tabs! Truncating to %d.", static_cast<int>(*count),
                     static_cast<int>(kMaxTabs));
    return 0;
}

// The items and the font of the box, and the layout in the box rectangle: 0, or -1
// when there is no layout (the enum cannot be read or has no items). On 0 the caller
// frees the items and destroys the font.
long velltab_fill_tabrect(object *ox, rect *box, t_jfont **font, long *count, atom **items, velltab_layout *l)
{
    *font = nullptr;
    if (velltab_read_items(ox, count, items) != 0) return -1;
    *font = vellutils_box_font(ox);
    // Without a font the items are handed back at once, so that a result of -1 leaves the caller
    // nothing to free.
    if (!*font) {
        sysmem_freeptr(*items);
        *items = nullptr;
        *count = 0;
        return -1;
    }
    velltab_calctabrects(ox, box, *font, *count, *items, l);
    return 0;
}

// What a layout handed out: freed when it goes.
struct Laid {
    t_jfont *font = nullptr;
    long count = 0;
    atom *items = nullptr;
    velltab_layout layout{};
    // Has to be checked before the layout is used. When it is false, the font and the items are
    // null and the destructor has nothing to release.
    bool ok = false;
    Laid(velltab *x, rect *box) { ok = velltab_fill_tabrect(O(x), box, &font, &count, &items, &layout) == 0; }
    ~Laid()
    {
        if (font) jfont_destroy(font);
        sysmem_freeptr(items);
    }
    // Not copyable: two copies would free the same font and items.
    Laid(const Laid &) = delete;
    Laid &operator=(const Laid &) = delete;
};

// What paint keeps from one paint to the next: the box font, the items, their layout
// in the box and one laid-out text per tab. The layout is made again when the font or
// the items changed (the font's version moved), or the box's size or a layout
// attribute differs; more items than fit are read again at every paint, which posts
// that they are too many as every layout does.
struct TabKept {
    VellKeptFont font;
    // Says whether the fields below describe a finished layout. It is false before the first one
    // and after an attempt that failed.
    bool laid = false;
    uint64_t font_version = 0;
    double width = 0, height = 0;
    int64_t mode = 0, multiline = 0;
    char vellmode = 0;
    double spacing_x = 0, spacing_y = 0;
    long count = 0;
    atom *items = nullptr;
    velltab_layout layout{};
    // One per tab, by the tab's index, so a text laid out at one paint can be used again at the
    // next.
    VellKeptText texts[kMaxTabs];

    TabKept() = default;
    TabKept(const TabKept &) = delete;
    // Not copyable, as the items would be freed twice.
    TabKept &operator=(const TabKept &) = delete;
    ~TabKept() { sysmem_freeptr(items); }

    bool current(const velltab *x, const rect &box) const
    {
        // Compares what the layout was made from with what holds now. An attribute that comes to
        // influence the layout has to be added here and in lay_out, or paint would go on showing
        // the old rectangles.
        return laid && font_version == font.version() && count <= kMaxTabs && width == box.width &&
               height == box.height && mode == x->mode && multiline == x->multiline &&
               vellmode == x->vellmode && spacing_x == x->spacing_x && spacing_y == x->spacing_y;
    }

    // Lays the tabs out again; false when there is no layout.
    bool lay_out(velltab *x, rect *box, t_jfont *f)
    {
        // Cleared first, so that each early return below leaves a state that the next paint sees
        // as not current and tries again.
        laid = false;
        // The old items go before the read, which overwrites the pointer.
        sysmem_freeptr(items);
        items = nullptr;
        count = 0;
        if (velltab_read_items(reinterpret_cast<object *>(x), &count, &items) != 0) return false;
        // Tested after the items, so problems with the enum are still posted when there is no
        // font. Items already read stay here until the next attempt or the destructor frees them.
        if (!f) return false;
        velltab_calctabrects(reinterpret_cast<object *>(x), box, f, count, items, &layout);
        // Recorded once the layout is made, together with the size and the attributes it was made
        // from; `laid` comes last.
        font_version = font.version();
        width = box->width, height = box->height;
        mode = x->mode, multiline = x->multiline, vellmode = x->vellmode;
        spacing_x = x->spacing_x, spacing_y = x->spacing_y;
        laid = true;
        return true;
    }
};

void velltab_update_num_lines_attr_for_view(velltab *x, object *view, const velltab_layout *l)
{
    // Without a view the patching count is the one updated.
    const bool presentation = view && patcherview_get_presentation(view);
    int64_t *field = presentation ? &x->num_lines_presentation : &x->num_lines_patching;
    // Paint comes here every time, so without this test every paint would touch the attribute. The
    // new count is stored before the touch announces it.
    if (*field == l->rows) return;
    *field = l->rows;
    object_attr_touch(x, presentation ? __vell_sym_num_lines_presentation : __vell_sym_num_lines_patching);
}

// ---- values -------------------------------------------------------------------------

void velltab_tick(velltab *x)
{
    // Called by the blink clock when the blink time is over. The value stays as it is; just the
    // light goes out.
    x->armed = 0;
    vellutils_redraw(O(x), C(x));
}

void velltab_arm_clock(velltab *x)
{
    if (!x->button) return;
    x->armed = 1;
    // The clock runs for an active device. Otherwise the tab stays lit until velltab_mouseup puts
    // it out.
    if (vellutils_is_device_active(C(x)) && x->blink_clock)
        clock_delay(x->blink_clock, static_cast<long>(x->blinktime));
}

// The way of the float, int, init and symbol messages and of the keys: apply, send out, light up,
// redraw. The value has to be applied first so that the output carries the new one. `force` goes
// on to the output; the messages pass 1 and the keys 0.
void velltab_setfloat(velltab *x, char force, double v)
{
    if (macro_held(x)) return;
    vellutils_apply(O(x), C(x), v);
    vellutils_enum_output(O(x), C(x), force);
    velltab_arm_clock(x);
    vellutils_redraw(O(x), C(x));
}

// Sends the present value again without changing it. A redraw is needed in Button Mode alone,
// where the tab lights up.
void velltab_bang(velltab *x)
{
    velltab_arm_clock(x);
    if (x->button) vellutils_redraw(O(x), C(x));
    vellutils_enum_output(O(x), C(x), 1);
}

void velltab_float(velltab *x, double v)
{
    velltab_setfloat(x, 1, v);
}

void velltab_int(velltab *x, atom_long n)
{
    velltab_setfloat(x, 1, static_cast<double>(n));
}

void velltab_assign(velltab *x, double v)
{
    if (macro_held(x)) return;
    // Differs from velltab_setfloat in how the value is applied; the output is forced here too.
    vellutils_apply_assign(O(x), C(x), v);
    vellutils_enum_output(O(x), C(x), 1);
    velltab_arm_clock(x);
    vellutils_redraw(O(x), C(x));
}

void velltab_set(velltab *x, double v)
{
    if (macro_held(x)) return;
    // Changes the value silently: nothing is sent out and no button lights up.
    vellutils_apply(O(x), C(x), v);
    vellutils_redraw(O(x), C(x));
}

void velltab_init(velltab *x)
{
    // Goes through velltab_setfloat, so it is sent out like a float and ignored while a macro is
    // held.
    velltab_setfloat(x, 1, vellutils_getinitial(O(x)));
}

void velltab_symbol(velltab *x, symbol *s, long argc, atom *argv)
{
    if (macro_held(x)) return;
    // One method serves both messages, and the name it was called with decides at the end whether
    // the choice is sent out.
    if (s != __vell_sym_symbol && s != __vell_sym_setsymbol) return;
    if (argc <= 0 || !argv) return;
    if (argv[0].type != atomtype_sym) {
        object_error(O(x), "%s expects a symbol as argument.", s->name);
        return;
    }
    symbol *wanted = atom_getsym(argv);
    long count = 0;
    atom *items = nullptr;
    long found = -1;
    if (object_parameter_getinfo(O(x), kEnumCode, &count, &items) == 0 && items) {
        // Symbols are unique, so comparing pointers compares names. With duplicates the first item
        // wins, and number items cannot be chosen this way.
        for (long i = 0; i < count && found < 0; ++i)
            if (items[i].type == atomtype_sym && atom_getsym(items + i) == wanted) found = i;
    }
    // Freed whether or not the read worked, and before the tests that return early.
    sysmem_freeptr(items);
    // A symbol that is not among the items is ignored without a message.
    if (found < 0) return;
    if (s == __vell_sym_symbol)
        velltab_setfloat(x, 1, static_cast<double>(found));
    else
        velltab_set(x, static_cast<double>(found));
}

long velltab_key(velltab *x, object *, long key, long, long)
{
    // Buttons have no lasting selection to move, so the arrow keys do nothing for them.
    if (x->button) return 0;
    // Stepping starts from the whole index: from 2.6, down goes to 3 and up to 1.
    const double index = std::trunc(x->common.value.load());
    if (key == VELL_KEY_DOWN)
        velltab_setfloat(x, 0, index + 1);
    else if (key == VELL_KEY_UP)
        velltab_setfloat(x, 0, index - 1);
    return 0;
}

long velltab_getvalueof(velltab *x, long *ac, atom **av)
{
    char alloc = 0;
    // atom_alloc provides the room for the one atom when the caller brought none; a failure is
    // reported as -1 with nothing written.
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, x->common.value.load());
    return 0;
}

long velltab_setvalueof(velltab *x, long ac, atom *av)
{
    // An empty list changes nothing and still counts as success. A held macro is not asked here,
    // unlike in the messages.
    if (ac < 1 || !av) return 0;
    vellutils_apply_setvalueof(O(x), C(x), atom_getfloat(av));
    vellutils_enum_output(O(x), C(x), 1);
    velltab_arm_clock(x);
    vellutils_redraw(O(x), C(x));
    return 0;
}

void velltab_assist(velltab *, void *, long io, long index, char *text)
{
    if (!text) return;
    constexpr size_t kAssist = ASSIST_BUFSIZE;
    static const char *const outlets[] = {"Item Index", "Item Symbol", "Parameter Raw Value (0.-1.)"};
    if (io == 1)
        snprintf(text, kAssist, "Messages in");
    else if (index >= 0 && index < 3)
        snprintf(text, kAssist, "%s", outlets[index]);
}

void velltab_notify(velltab *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The shared record sees the notification before the box does.
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

// ---- pictures -----------------------------------------------------------------------

void velltab_picture_destroy_index(velltab *x, long i)
{
    vellpicture_destroy(&x->picture_slots[i]);
}

void velltab_picture_load_index(velltab *x, long i)
{
    symbol *name = x->pictures[i];
    // An entry without a name keeps its slot empty, as velltab_loadpictures has just cleared it.
    if (!name) return;
    vellpicture_load(O(x), &x->picture_slots[i], &x->picture_paths[i], name->name);
}

void velltab_loadpictures(velltab *x)
{
    // Runs over every slot, not just those in use, so pictures left from a longer list or from
    // before the pictures were turned off are released too.
    for (long i = 0; i < kMaxTabs; ++i) {
        velltab_picture_destroy_index(x, i);
        if (x->usepicture && i < x->picture_count) velltab_picture_load_index(x, i);
    }
}

void velltab_fileusage(velltab *x, void *usage)
{
    // Pictures that are not shown are not reported. The names alone are tested, since an empty
    // slot is sorted out in vellpicture_fileusage.
    if (!x->usepicture) return;
    for (long i = 0; i < kMaxTabs; ++i)
        if (x->pictures[i])
            vellpicture_fileusage(usage, &x->picture_slots[i], x->pictures[i]->name, x->picture_paths[i]);
}

void velltab_updatepath(velltab *x)
{
    // Clamped before it is used as a bound for the fixed arrays.
    const long count = std::clamp<long>(static_cast<long>(x->picture_count), 0, kMaxTabs);
    // One moved picture is enough to stop the search, because the whole list is then set again.
    bool moved = false;
    for (long i = 0; i < count && !moved; ++i)
        moved = x->pictures[i] && vellpicture_moved(x->pictures[i]->name, x->picture_paths[i]);
    if (!moved) return;
    symbol *names[kMaxTabs];
    for (long i = 0; i < count; ++i) names[i] = x->pictures[i] ? x->pictures[i] : __vell_sym_nothing;
    // Setting the attribute to its own names runs velltab_setattr_pictures, which loads every
    // picture anew and records its folder. The names go through a local array, as that setter
    // writes to x->pictures.
    object_attr_setsym_array(x, __vell_sym_pictures, count, names);
}

// ---- attributes ---------------------------------------------------------------------

long velltab_setattr_appearance(velltab *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Numbers below 1 mean the default style, others LCD, so the field holds one of the two known
    // values.
    x->appearance = atom_getfloat(argv) >= 1 ? kLcd : kDefault;
    const bool lcd = x->appearance == kLcd;
    // The two styles draw with different colours; those the chosen style does not use are disabled
    // and the others enabled.
    for (symbol *s : {__vell_sym_lcdbgcolor, __vell_sym_lcdcolor, __vell_sym_inactivelcdcolor})
        object_attr_setdisabled(x, s, !lcd);
    for (symbol *s : {__vell_sym_bgcolor, __vell_sym_activebgcolor, __vell_sym_activebgoncolor,
                      __vell_sym_bgoncolor, __vell_sym_bordercolor, __vell_sym_inactivetextoffcolor,
                      __vell_sym_textcolor, __vell_sym_inactivetextoncolor, __vell_sym_textoncolor})
        object_attr_setdisabled(x, s, lcd);
    vellutils_redraw(O(x), C(x));
    return 0;
}

long velltab_setattr_button(velltab *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const char v = atom_getlong(argv) != 0 ? 1 : 0;
    const bool changed = v != x->button;
    x->button = v;
    // Puts out a tab still lit from an earlier press, even when the setting itself does not
    // change.
    x->armed = 0;
    object_attr_setdisabled(x, __vell_sym_blinktime, !x->button);
    if (changed) vellutils_redraw(O(x), C(x));
    return 0;
}

long velltab_setattr_vellmode(velltab *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const char v = atom_getlong(argv) != 0 ? 1 : 0;
    if (v == x->vellmode) return 0;
    x->vellmode = v;
    // Vell Mode has fixed gaps and ignores the two spacings, so they are disabled while it is on.
    object_attr_setdisabled(x, gensym("spacing_x"), v);
    object_attr_setdisabled(x, gensym("spacing_y"), v);
    return 0;
}

long velltab_setattr_usepicture(velltab *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    x->usepicture = atom_getlong(argv) != 0 ? 1 : 0;
    // Pictures go with equal widths, since the proportional layout measures texts that are not
    // shown. The mode is set first and then disabled; turning the pictures off enables it again
    // but does not bring back the earlier mode.
    if (x->usepicture) object_attr_setlong(x, __vell_sym_mode, kEqual);
    object_attr_setdisabled(x, __vell_sym_mode, x->usepicture);
    object_attr_setdisabled(x, __vell_sym_pictures, !x->usepicture);
    // Reads `usepicture`, so it has to follow the store above: it loads the pictures when that is
    // on and releases them when it is off.
    velltab_loadpictures(x);
    return 0;
}

long velltab_setattr_pictures(velltab *x, void *, long argc, atom *argv)
{
    // An empty list is ignored, so it does not clear the pictures.
    if (argc <= 0 || !argv) return 0;
    // Names past the limit are dropped, and entries behind the count become null, which the other
    // picture methods rely on.
    x->picture_count = std::min<long>(argc, kMaxTabs);
    for (long i = 0; i < kMaxTabs; ++i)
        x->pictures[i] = i < x->picture_count ? atom_getsym(argv + i) : nullptr;
    velltab_loadpictures(x);
    return 0;
}

// ---- painting -----------------------------------------------------------------------

long selected(velltab *x)
{
    const double v = x->common.value.load();
    const double top = vellutils_getmax(O(x), C(x));
    // Written with a negation so that a NaN lands here as well and selects the first tab.
    if (!(v > 0)) return 0;
    // Values at or above the parameter's maximum select the tab of that index; in between the
    // fraction is dropped, so 2.7 selects tab 2.
    if (!(v < top)) return static_cast<long>(top);
    return static_cast<long>(std::trunc(v));
}

// Points into the object's own record, so it is meant for use within one paint.
struct TabColours {
    const jrgba *body;
    const jrgba *border;
    const jrgba *text;
};

// Picks the colours from the style, from whether the object is active, and from whether the tab is
// lit.
TabColours colours_for(velltab *x, bool highlighted)
{
    const bool act = vellutils_is_active(C(x)) != 0;
    if (x->appearance == kLcd) {
        const jrgba *fg = act ? &x->lcdcolor : &x->inactivelcdcolor;
        // LCD swaps the two colours for a lit tab: the body takes the foreground and the text the
        // background. The border has the foreground in both cases.
        return {highlighted ? fg : &x->lcdbgcolor, fg, highlighted ? &x->lcdbgcolor : fg};
    }
    if (highlighted)
        return {act ? &x->activebgoncolor : &x->bgoncolor, &x->bordercolor,
                act ? &x->textoncolor : &x->inactivetextoncolor};
    return {act ? &x->activebgcolor : &x->bgcolor, &x->bordercolor,
            act ? &x->textcolor : &x->inactivetextoffcolor};
}

void velltab_svg_render_to_rect(velltab *x, t_jgraphics *g, long i, const rect &target, const jrgba *colour)
{
    vellpicture_paint_svg(g, &x->picture_slots[i], &target, x->usesvgviewbox != 0,
                          x->remapsvgcolors ? colour : nullptr);
}

void velltab_svg_paint(velltab *x, t_jgraphics *g, long i, const rect &tab, const jrgba *colour)
{
    // Does nothing for bitmaps, as velltab_surf_paint does nothing for a slot without one, so
    // paint_tab can call both without asking which kind it has.
    if (!x->picture_slots[i].is_svg || !x->picture_slots[i].svg) return;
    // The distance from the tab's edge: 0 in Vell Mode with the view box and 1 without it,
    // otherwise 1 and 2.
    const double inset = x->vellmode ? (x->usesvgviewbox ? 0 : 1) : (x->usesvgviewbox ? 1 : 2);
    velltab_svg_render_to_rect(x, g, i, vellpicture_inset(tab, inset), colour);
}

void velltab_surf_paint(velltab *x, t_jgraphics *g, long i, const rect &tab)
{
    const rect target = x->vellmode ? tab : vellpicture_inset(tab, 1);
    vellpicture_paint_surface(g, &x->picture_slots[i], &target);
}

void paint_tab(velltab *x, t_jgraphics *g, TabKept &kept, t_jfont *font, const atom *item, long i,
               const rect &t, bool highlighted)
{
    const double r = x->rounded;
    jgraphics_set_line_width(g, 1);
    if (x->common.hasfocus && !x->button) {
        jgraphics_set_source_jrgba(g, &x->common.focusbordercolor);
        if (x->vellmode) {
            jgraphics_rectangle_rounded(g, t.x - 1.5, t.y - 1.5, t.width + 3, t.height + 3, r, r);
            jgraphics_stroke(g);
        } else {
            jgraphics_set_line_width(g, 2);
            jgraphics_rectangle_rounded(g, t.x - 1, t.y - 1, t.width + 2, t.height + 2, r, r);
            jgraphics_fill(g);
        }
    }
    const TabColours c = colours_for(x, highlighted);
    // Set again because the focus frame may have left the width at 2.
    jgraphics_set_line_width(g, 1);
    if (x->vellmode) {
        jgraphics_set_source_jrgba(g, c.body);
        jgraphics_rectangle_rounded(g, t.x, t.y, t.width, t.height, r, r);
        jgraphics_fill(g);
        // In Vell Mode the border lies half a pixel outside the tab, in the gap; in the other
        // layouts it lies half a pixel inside, together with the body.
        vellutils_outline_rect(g, t.x - 0.5, t.y - 0.5, t.width + 1, t.height + 1, r, *c.border);
    } else {
        jgraphics_set_source_jrgba(g, c.body);
        jgraphics_rectangle_rounded(g, t.x + 0.5, t.y + 0.5, t.width - 1, t.height - 1, r, r);
        jgraphics_fill(g);
        vellutils_outline_rect(g, t.x + 0.5, t.y + 0.5, t.width - 1, t.height - 1, r, *c.border);
    }
    if (x->usepicture) {
        // The text colour is passed as the colour for the SVG, where it counts only with Remap SVG
        // Colors. With pictures in use the text is left out, even for a tab whose slot is empty.
        velltab_svg_paint(x, g, i, t, c.text);
        velltab_surf_paint(x, g, i, t);
        return;
    }
    char buffer[64];
    // The text may lie in `buffer`, which therefore has to last until the draw call below.
    const char *text = item_text(item, buffer, sizeof buffer);
    if (!*text) return;
    kept.texts[i].draw(g, kept.font, font, text, t.x, t.y, t.width, t.height, 36, 1, c.text);
}

void velltab_paint(velltab *x, object *view)
{
    const long dirty = vellutils_getdirty(O(x));
    // Computed once for the whole paint, so two tabs cannot both appear selected if the value
    // changes meanwhile.
    const long sel = selected(x);
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect box{0, 0, r.width, r.height};
    if (!x->kept) x->kept = new TabKept;
    TabKept &kept = *x->kept;
    // Asked for before the layout is tested, because that test compares the font's version.
    t_jfont *font = kept.font.font(O(x), C(x));
    // Lays out again only when something changed. Without a layout nothing is drawn, and the next
    // paint tries again.
    if (!kept.current(x, box) && !kept.lay_out(x, &box, font)) return;
    velltab_update_num_lines_attr_for_view(x, view, &kept.layout);
    for (long i = 0; i < kept.layout.n; ++i) {
        const rect &t = kept.layout.tabs[i];
        // A button shows its tab lit just while the blink lasts; otherwise the selected tab is lit
        // all the time.
        const bool highlighted = i == sel && (!x->button || x->armed);
        if (highlighted) {
            // The automation mark goes to the corner of the lit tab. When no button is lit, it
            // stays at the last one, or at the 1, 1 set on creation.
            x->common.automation_pos[0] = t.x - 1;
            x->common.automation_pos[1] = t.y - 1;
        }
        paint_tab(x, g, kept, font, kept.items + i, i, t, highlighted);
    }
    // The learning and automation marks come after the tabs, so that they lie on top of them.
    vellutils_common_paintlearning(O(x), C(x), g, &box);
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &box, dirty);
}

// ---- mouse --------------------------------------------------------------------------

bool contains(const rect &t, double px, double py)
{
    // The edges count as inside on all four sides.
    return t.x <= px && px <= t.x + t.width && t.y <= py && py <= t.y + t.height;
}

// What a click or drag does with a tab. It resembles velltab_setfloat with a force of 0, but does
// not ask for a held macro; both callers have checked that the state may change.
void choose(velltab *x, long i)
{
    vellutils_apply(O(x), C(x), static_cast<double>(i));
    vellutils_enum_output(O(x), C(x), 0);
    velltab_arm_clock(x);
    vellutils_redraw(O(x), C(x));
}

void velltab_mousedown(velltab *x, object *view, double px, double py, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    rect box{0, 0, r.width, r.height};
    // A fresh layout rather than the one paint keeps, so the click also works before the first
    // paint. The rectangle starts at 0, 0, like the box coordinates the mouse events bring.
    Laid laid(x, &box);
    if (!laid.ok) return;
    for (long i = 0; i < laid.layout.n; ++i) {
        if (!contains(laid.layout.tabs[i], px, py)) continue;
        // The first tab that contains the point is taken; a click in a gap or margin changes
        // nothing.
        choose(x, i);
        return;
    }
}

void velltab_mousedrag(velltab *x, object *view, double px, double py, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    rect box{0, 0, r.width, r.height};
    Laid laid(x, &box);
    if (!laid.ok) return;
    // The tab already chosen is skipped below, so moving about within one tab does not send its
    // value over and over. In Button Mode too, a drag has to reach another tab to act.
    const long current = static_cast<long>(std::trunc(x->common.value.load()));
    for (long i = 0; i < laid.layout.n; ++i)
        if (i != current && contains(laid.layout.tabs[i], px, py)) choose(x, i);
}

void velltab_mouseup(velltab *x, object *, double, double, long)
{
    // With an active device the clock ends the blink, and the tab may stay lit after the button
    // goes up. Without it no clock was started, so the light goes out here.
    if (vellutils_is_device_active(C(x))) return;
    x->armed = 0;
    vellutils_redraw(O(x), C(x));
}

// ---- life cycle ---------------------------------------------------------------------

struct Colour {
    const char *name;
    // Where the colour lies in velltab, in bytes. velltab_new uses it to fill the field and
    // velltab_initclass to register the attribute.
    size_t offset;
    const char *entry;
    const char *label;
    // Whether the attribute also gets the "introduced" note.
    bool introduced;
};

// The attribute's name is the field's own name turned into text, so renaming a field would rename
// the attribute that patches use.
#define VELLTAB_COLOUR(field, entry, label, introduced)            \
    {                                                              \
#field, offsetof(velltab, field), entry, label, introduced \
    }
// One table for both the colours a new object starts with and the registered attributes, so their
// palette entries cannot drift apart.
const Colour kColours[] = {
    VELLTAB_COLOUR(textcolor, "control_fg_off", "Text Color (Off)", false),
    VELLTAB_COLOUR(textoncolor, "control_fg_on", "Text Color (On)", false),
    VELLTAB_COLOUR(inactivetextoncolor, "control_fg_on_zombie", "Text Color (On / Inactive)", true),
    VELLTAB_COLOUR(inactivetextoffcolor, "control_fg_off_zombie", "Text Color (Off / Inactive)", true),
    VELLTAB_COLOUR(activebgcolor, "control_bg", "Background Color Off (Active)", false),
    VELLTAB_COLOUR(activebgoncolor, "control_selection", "Background Color On (Active)", false),
    VELLTAB_COLOUR(bgcolor, "control_bg", "Background Color Off (Inactive)", false),
    VELLTAB_COLOUR(bgoncolor, "control_zombie", "Background Color On (Inactive)", false),
    VELLTAB_COLOUR(bordercolor, "contrast_frame", "Border Color", false),
    VELLTAB_COLOUR(lcdbgcolor, "lcd_bg", "LCD Background Color", true),
    VELLTAB_COLOUR(lcdcolor, "lcd_control_fg", "LCD Color", true),
    VELLTAB_COLOUR(inactivelcdcolor, "lcd_control_fg_zombie", "LCD Color (Inactive)", true),
};
#undef VELLTAB_COLOUR

// Builds the object in a fixed order: box, parameter, shared record, clock, defaults, and then the
// saved values from the dictionary. Without a dictionary no object is made.
void *velltab_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<velltab *>(object_alloc(s_velltab_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 0x14f, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_ENUM);
    vellutils_enum_common_new(O(x), C(x), 0);
    x->blink_clock = clock_new(x, vell_method(velltab_tick));
    x->common.automation_pos[0] = 1;
    x->common.automation_pos[1] = 1;
    x->common.active = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    // The table gives byte offsets, hence the step through a char pointer to reach the field.
    for (const Colour &c : kColours)
        vellutils_palette_color(c.entry, reinterpret_cast<jrgba *>(reinterpret_cast<char *>(x) + c.offset));
    // These defaults have to be in place before the dictionary is processed, which can then
    // replace them.
    x->blinktime = 150;
    x->multiline = 1;
    x->spacing_x = 6;
    x->spacing_y = 6;
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    // Put in the dictionary as well, so that the processing on the next line finds the parameter
    // enabled.
    dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void velltab_free(velltab *x)
{
    // The clock goes first: its tick uses the object, so it must not fire once the parts below are
    // being released.
    if (x->blink_clock) freeobject(reinterpret_cast<object *>(x->blink_clock));
    x->blink_clock = nullptr;
    // Covers every slot, whatever the count says; an empty one is no problem.
    for (long i = 0; i < kMaxTabs; ++i) velltab_picture_destroy_index(x, i);
    delete x->kept;
    x->kept = nullptr;
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

// Adds an attribute stored at an offset of the record. It has to come before the descriptions and
// limits, which look the attribute up by name. With a null `set` there is no setter of our own.
void add_attr(ruvclass *c, const char *name, const char *type, long offset, method set, long flags = 0)
{
    if (object *a = attr_offset_new(name, gensym(type), flags, nullptr, set, offset)) class_addattr(c, a);
}

// The two flags tell which limits count: 3, 0, 1, 0 means at least 3 with no upper limit, and the
// 0 given as `hi` is not used.
void clip(ruvclass *c, const char *name, double lo, double hi, long uselo, long usehi)
{
    if (object *a = class_attr_get(c, gensym(name))) attr_addfilter_clip(a, lo, hi, uselo, usehi);
}

void introduce(ruvclass *c, const char *name)
{
    vellutils_class_attrattrs(c, name, {{"introduced", "8.0.0"}});
}

}  // namespace

void velltab_initclass(void)
{
    // A second call does nothing; if class_new fails, the pointer stays null and a later call
    // tries again.
    if (s_velltab_class) return;
    ruvclass *c = class_new("vell.tab", vell_method(velltab_new), vell_method(velltab_free), sizeof(velltab),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);

    class_addmethod(c, vell_method(velltab_bang), "bang", 0);
    class_addmethod(c, vell_method(velltab_bang), "outputvalue", 0);
    class_addmethod(c, vell_method(velltab_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(velltab_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(velltab_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(velltab_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(velltab_init), "init", 0);
    class_addmethod(c, vell_method(velltab_symbol), "symbol", atomtype_gimme, 0);
    class_addmethod(c, vell_method(velltab_symbol), "setsymbol", atomtype_gimme, 0);
    class_addmethod(c, vell_method(velltab_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_fileusage), "fileusage", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltab_updatepath), "updatepath", 0);
    class_addmethod(c, vell_method(velltab_key), "key", atomtype_cant, 0);
    // Given the offset of the shared record, so that shared attributes can be stored inside this
    // object's own.
    vellutils_class_addrecord(c, offsetof(velltab, common));

    vellutils_class_attrattrs(c, "fontname", {{"default", "\"Varnbek Sans Medium\""}});
    vellutils_class_attrattrs(c, "fontsize", {{"default", "9.5"}});
    vellutils_class_attrattrs(c, "fontface", {{"default", "0"}});

    add_attr(c, "appearance", "long", offsetof(velltab, appearance), vell_method(velltab_setattr_appearance));
    vellutils_class_attrattrs(c, "appearance",
                              {{"label", "Display Style"},
                               {"category", "Appearance"},
                               {"style", "enumindex"},
                               {"enumvals", "Default LCD"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    vellutils_class_attrattrs(c, "patching_rect", {{"default", "0. 0. 100 20"}});
    vellutils_class_attrattrs(c, "patching_size", {{"min", "8. 8."}});
    // No setter: the number goes straight into the record. The paint flag brings the redraw, and
    // there TabKept::current notices the change and lays the tabs out again. The same goes for
    // `multiline` and the two spacings.
    add_attr(c, "mode", "long", offsetof(velltab, mode), nullptr);
    vellutils_class_attrattrs(c, "mode",
                              {{"label", "Spacing Mode"},
                               {"category", "Appearance"},
                               {"style", "enumindex"},
                               {"enumvals", "\"Equal Spaced\" Proportional"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "multiline", "long", offsetof(velltab, multiline), nullptr);
    vellutils_class_attrattrs(c, "multiline",
                              {{"label", "Allow Multiple Lines"},
                               {"category", "Appearance"},
                               {"style", "onoff"},
                               {"default", "1"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "button", "char", offsetof(velltab, button), vell_method(velltab_setattr_button));
    vellutils_class_attrattrs(c, "button",
                              {{"label", "Button Mode"},
                               {"category", "Appearance"},
                               {"style", "onoff"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "blinktime", "long", offsetof(velltab, blinktime), nullptr);
    // Keeps the delay handed to the clock between 20 and 2000 milliseconds.
    clip(c, "blinktime", 20, 2000, 1, 1);
    vellutils_class_attrattrs(c, "blinktime",
                              {{"label", "Blink Time in Milliseconds"},
                               {"category", "Appearance"},
                               {"default", "150"},
                               {"save", "1"}});
    add_attr(c, "spacing_x", "float64", offsetof(velltab, spacing_x), nullptr);
    clip(c, "spacing_x", 3, 0, 1, 0);
    vellutils_class_attrattrs(c, "spacing_x",
                              {{"label", "Horizontal Spacing"},
                               {"category", "Appearance"},
                               {"default", "6."},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "spacing_y", "float64", offsetof(velltab, spacing_y), nullptr);
    clip(c, "spacing_y", 3, 0, 1, 0);
    vellutils_class_attrattrs(c, "spacing_y",
                              {{"label", "Vertical Spacing"},
                               {"category", "Appearance"},
                               {"default", "6."},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "vellmode", "char", offsetof(velltab, vellmode), vell_method(velltab_setattr_vellmode));
    vellutils_class_attrattrs(c, "vellmode",
                              {{"label", "Vell Mode"},
                               {"category", "Appearance"},
                               {"style", "onoff"},
                               {"defaultname", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    introduce(c, "vellmode");

    for (const Colour &k : kColours) {
        vellutils_class_addcolor(c, k.name, static_cast<long>(k.offset), k.entry, k.label);
        if (k.introduced) introduce(c, k.name);
    }

    for (const char *name : {"remapsvgcolors", "usesvgviewbox"}) {
        // Picks the field by the name: any name other than the first would get the view box's
        // offset, so a third entry in this loop needs its own case.
        const long offset = !std::strcmp(name, "remapsvgcolors") ? offsetof(velltab, remapsvgcolors)
                                                                 : offsetof(velltab, usesvgviewbox);
        add_attr(c, name, "char", offset, nullptr);
        vellutils_class_attrattrs(
            c, name,
            {{"label", !std::strcmp(name, "remapsvgcolors") ? "Remap SVG Colors" : "Use SVG ViewBox"},
             {"category", "Pictures"},
             {"style", "onoff"},
             {"default", "0"},
             {"save", "1"},
             {"paint", "1"}});
        introduce(c, name);
    }
    add_attr(c, "rounded", "float64", offsetof(velltab, rounded), nullptr);
    clip(c, "rounded", 0, 0, 1, 0);
    vellutils_class_attrattrs(c, "rounded",
                              {{"label", "Round-ness of Box Corners"},
                               {"category", "Appearance"},
                               {"defaultname", "0."},
                               {"save", "1"},
                               {"paint", "1"}});
    // Hidden but saved: paint maintains these two counts and touches them when they change.
    add_attr(c, "num_lines_patching", "long", offsetof(velltab, num_lines_patching), nullptr, 514);
    vellutils_class_attrattrs(c, "num_lines_patching", {{"invisible", "1"}, {"save", "1"}});
    add_attr(c, "num_lines_presentation", "long", offsetof(velltab, num_lines_presentation), nullptr, 514);
    vellutils_class_attrattrs(c, "num_lines_presentation", {{"invisible", "1"}, {"save", "1"}});
    vellutils_class_addcolor(c, "focusbordercolor",
                             offsetof(velltab, common) + offsetof(vellutils_common, focusbordercolor),
                             "focus_frame", "Border Color (Focus)");
    add_attr(c, "usepicture", "char", offsetof(velltab, usepicture), vell_method(velltab_setattr_usepicture));
    vellutils_class_attrattrs(c, "usepicture",
                              {{"label", "Use Pictures"},
                               {"category", "Pictures"},
                               {"style", "onoff"},
                               {"order", "1"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    // An array attribute is described by two offsets, the count's and the first entry's. The
    // setter given here fills both and loads the pictures.
    if (object *a = attr_offset_array_new("pictures", gensym("symbol"), kMaxTabs, 0, nullptr,
                                          vell_method(velltab_setattr_pictures),
                                          offsetof(velltab, picture_count), offsetof(velltab, pictures)))
        class_addattr(c, a);
    vellutils_class_attrattrs(
        c, "pictures",
        {{"label", "Images Files"}, {"category", "Pictures"}, {"order", "2"}, {"save", "1"}, {"paint", "1"}});

    class_register(gensym("box"), c);
    atom a;
    atom_setlong(&a, 0);
    class_parameter_setinfo(c, 15, 1, &a);
    // Default items for the enum, so that a new tab object has something to lay out instead of
    // posting that the values are missing.
    atom items[3];
    atom_setsym(items, __vell_sym_one);
    atom_setsym(items + 1, __vell_sym_two);
    atom_setsym(items + 2, __vell_sym_three);
    class_parameter_setinfo(c, kEnumCode, 3, items);
    // Stored at the very end, when the class is complete.
    s_velltab_class = c;
}

// Stops the build if a field gets in between the box and the shared record.
static_assert(offsetof(velltab, common) == sizeof(jbox), "the common record follows the box base record");
