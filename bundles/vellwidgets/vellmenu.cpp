// "vell.menu": a pop-up menu box whose items are its parameter's enumeration. It shows
// the selected item, as text or as a picture, with a triangle at its right edge; a
// click pops up every item (texts, or pictures read from the files its "pictures"
// name) and the chosen one becomes the value, sent as raw value, item and index.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "bundles/vellwidgets/vellboxes.h"
#include "bundles/vellwidgets/vellpictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Bounds the three parallel arrays of vellmenu and the list built in vellmenu_updatepath.
// Enumeration items from index 64 on have no picture and get no menu entry in picture mode.
constexpr long kMaxPictures = 64;
// Selects the enumeration in object_parameter_getinfo; vellmenu_initclass sets the default items
// under the same number.
constexpr long kEnum = 8;

// The box comes first because the object pointer is cast to this struct, and the common record
// must follow it directly, which the assertion at the end of the file enforces. Entry i of
// pictures, slots and paths belongs to the same item: the file name, the loaded picture and the
// path found for it.
struct vellmenu {
    jbox box;
    vellutils_common common;
    jrgba textcolor;
    jrgba bordercolor;
    jrgba activebgcolor;
    jrgba tricolor;
    jrgba hltcolor;
    jrgba hlttextcolor;
    jrgba lcdcolor;
    jrgba inactivelcdcolor;
    jrgba lcdbgcolor;
    char appearance;
    char hover;
    char remapsvgcolors;
    char usepicture;
    char usesvgviewbox;
    // Names in use, from 0 to kMaxPictures. Entries of pictures past this count are null.
    long picture_count;
    symbol *pictures[kMaxPictures];
    vellpicture slots[kMaxPictures];
    short paths[kMaxPictures];
};

ruvclass *g_class = nullptr;

object *O(vellmenu *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(vellmenu *x)
{
    return &x->common;
}

void redraw(vellmenu *x)
{
    vellutils_redraw(O(x), C(x));
}

// The enumeration, freed with the holder.
struct Items {
    // These defaults describe a failed query: callers test status first, then count and atoms,
    // before reading an item.
    long count = 0;
    atom *atoms = nullptr;
    long status = -1;
    explicit Items(vellmenu *x) { status = object_parameter_getinfo(O(x), kEnum, &count, &atoms); }
    ~Items() { sysmem_freeptr(atoms); }
    // A copy would free the same array twice.
    Items(const Items &) = delete;
    Items &operator=(const Items &) = delete;
};

}  // namespace

// The common path for messages that set the value: a locked box ignores the call, otherwise the
// value is stored before it is sent, since the output reads what was stored. Messages pass 1 as
// output and the arrow keys pass 0.
VELL_API void vellmenu_setfloat(object *ox, double f, char output)
{
    auto *x = reinterpret_cast<vellmenu *>(ox);
    if (vellbox_locked(C(x))) return;
    vellutils_apply(O(x), C(x), f);
    vellutils_enum_output(O(x), C(x), output);
    redraw(x);
}

VELL_API long vellmenu_is_svg(object *ox, long index)
{
    auto *x = reinterpret_cast<vellmenu *>(ox);
    if (index < 0 || index >= kMaxPictures || !x->pictures[index]) return 0;
    return std::strstr(x->pictures[index]->name, ".svg") ? 1 : 0;
}

VELL_API void vellmenu_picture_destroy_index(object *ox, long index)
{
    auto *x = reinterpret_cast<vellmenu *>(ox);
    // An index outside the arrays is ignored, so callers may pass any number.
    if (index < 0 || index >= kMaxPictures) return;
    vellpicture_destroy(&x->slots[index]);
}

VELL_API void vellmenu_pictures_destroy(object *ox)
{
    // Goes over all slots and not just picture_count, because the setter has already stored the
    // new count by then. Going from five names to two must still release slots 2 to 4.
    for (long i = 0; i < kMaxPictures; ++i) vellmenu_picture_destroy_index(ox, i);
}

VELL_API void vellmenu_picture_load_index(object *ox, long index)
{
    auto *x = reinterpret_cast<vellmenu *>(ox);
    if (index < 0 || index >= kMaxPictures || !x->pictures[index]) return;
    // The load also fills in the path entry, which vellmenu_fileusage and vellmenu_updatepath read
    // later.
    vellpicture_load(O(x), &x->slots[index], &x->paths[index], x->pictures[index]->name);
}

VELL_API void vellmenu_loadpictures(object *ox)
{
    auto *x = reinterpret_cast<vellmenu *>(ox);
    // The old pictures go first in every case, so turning usepicture off ends here with empty
    // slots, while turning it on loads from the names that were kept.
    vellmenu_pictures_destroy(ox);
    if (!x->usepicture) return;
    for (long i = 0; i < x->picture_count; ++i) vellmenu_picture_load_index(ox, i);
}

namespace {

// The parameter's value is the item index held as a double. It is an atomic load, so each call may
// see a newer value; code that needs one consistent value should read it once.
double index_of(vellmenu *x)
{
    return x->common.value.load();
}

void vellmenu_bang(vellmenu *x)
{
    vellutils_enum_output(O(x), C(x), 1);
}

void vellmenu_float(vellmenu *x, double f)
{
    vellmenu_setfloat(O(x), f, 1);
}

void vellmenu_int(vellmenu *x, atom_long n)
{
    vellmenu_setfloat(O(x), static_cast<double>(n), 1);
}

void vellmenu_set(vellmenu *x, double f)
{
    // The lock is tested before the counter is raised, because a return between fetch_add and
    // fetch_sub would leave the output blocked.
    if (vellbox_locked(C(x))) return;
    // Raised while the value is stored, so that nothing leaves the outlets.
    x->common.outputting.fetch_add(1);
    vellutils_apply(O(x), C(x), f);
    redraw(x);
    x->common.outputting.fetch_sub(1);
}

// Differs from vellmenu_float in storing through vellutils_apply_assign; the lock test, output and
// redraw are the same.
void vellmenu_assign(vellmenu *x, double f)
{
    if (vellbox_locked(C(x))) return;
    vellutils_apply_assign(O(x), C(x), f);
    vellutils_enum_output(O(x), C(x), 1);
    redraw(x);
}

void vellmenu_init(vellmenu *x)
{
    vellmenu_setfloat(O(x), vellutils_getinitial(O(x)), 1);
}

void select_symbol(vellmenu *x, symbol *s, long argc, atom *argv, bool output)
{
    // Tested first, so a locked menu ignores even a wrong argument without posting an error.
    if (vellbox_locked(C(x))) return;
    if (argc <= 0 || !argv) return;
    if (argv[0].type != atomtype_sym) {
        object_error(O(x), "%s expects a symbol as argument.", s ? s->name : "symbol");
        return;
    }
    symbol *wanted = atom_getsym(argv);
    Items items(x);
    if (items.status != 0 || !items.atoms) return;
    for (long i = 0; i < items.count; ++i) {
        // Symbols are unique per text, so comparing pointers compares the names. With duplicate
        // items the first one wins, and a name that isn't found changes nothing.
        if (atom_getsym(items.atoms + i) != wanted) continue;
        if (output)
            vellmenu_setfloat(O(x), static_cast<double>(i), 1);
        else
            vellmenu_set(x, static_cast<double>(i));
        return;
    }
}

void vellmenu_symbol(vellmenu *x, symbol *s, long argc, atom *argv)
{
    select_symbol(x, s, argc, argv, true);
}

void vellmenu_setsymbol(vellmenu *x, symbol *s, long argc, atom *argv)
{
    select_symbol(x, s, argc, argv, false);
}

long vellmenu_getvalueof(vellmenu *x, long *ac, atom **av)
{
    char alloc = 0;
    // The atom is allocated through the caller's pointers, so the caller owns any new memory.
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, index_of(x));
    return 0;
}

long vellmenu_setvalueof(vellmenu *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // Restores a value from outside, such as a preset. It goes through its own apply function, and
    // no lock is tested here.
    vellutils_apply_setvalueof(O(x), C(x), atom_getfloat(av));
    vellutils_enum_output(O(x), C(x), 1);
    redraw(x);
    return 0;
}

// Down moves to the next index and up to the previous one. Answering 1 marks the key as handled; 0
// leaves other keys to the host. No limit is applied here at either end of the list.
long vellmenu_key(vellmenu *x, object *, long key, long, long)
{
    if (key == VELL_KEY_DOWN) {
        vellmenu_setfloat(O(x), index_of(x) + 1, 0);
        return 1;
    }
    if (key == VELL_KEY_UP) {
        vellmenu_setfloat(O(x), index_of(x) - 1, 0);
        return 1;
    }
    return 0;
}

void hover_at(vellmenu *x, object *view, double px, double py)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    // The hot zone is the triangle's area: the last 13 units of the width and 8 to each side of
    // the middle. In a 100 by 15 box that is x between 87 and 100.
    const char over = px > r.width - 13 && px < r.width && py > r.height / 2 - 8 && py < r.height / 2 + 8;
    // Mouse moves arrive constantly, so a redraw is requested just when the state flips.
    if (over == x->hover) return;
    x->hover = over;
    redraw(x);
}

void vellmenu_mouseenter(vellmenu *x, object *view, double px, double py, long)
{
    hover_at(x, view, px, py);
}

void vellmenu_mousemove(vellmenu *x, object *view, double px, double py, long)
{
    hover_at(x, view, px, py);
}

void vellmenu_mouseleave(vellmenu *x, object *, double, double, long)
{
    // Cleared without asking whether the state may change, so the highlight can't stick when the
    // box becomes inactive under the pointer.
    x->hover = 0;
    redraw(x);
}

jrgba lcd_colour(vellmenu *x)
{
    return vellutils_is_active(C(x)) ? x->lcdcolor : x->inactivelcdcolor;
}

// A picture item of the pop-up: a bitmap as it is, an SVG as itself when it is to
// be recoloured, else as an image of its own size.
void add_picture_item(vellmenu *x, t_jpopupmenu *menu, long i)
{
    const vellpicture &p = x->slots[i];
    // A picture that failed to load gets no entry. The ids of the others don't shift, since they
    // derive from i and not from the position in the menu.
    if (!vellpicture_loaded(&p)) return;
    if (!p.is_svg) {
        // Ids start at 1 because the pop-up's answer is used as a choice only when above 0.
        jpopupmenu_additem(menu, i + 1, "", nullptr, 0, 0, p.surface);
        return;
    }
    if (x->remapsvgcolors) {
        jpopupmenu_additemwithshortcut(menu, i + 1, "", nullptr, 0, 0, nullptr, p.svg, nullptr);
        return;
    }
    double w = 0, h = 0;
    jsvg_get_size(p.svg, &w, &h);
    // Rounded up so that nothing is cut off, and at least 1 because an image can't have an empty
    // side: 16.2 by 0 becomes 17 by 1.
    const long iw = std::max(1L, static_cast<long>(std::ceil(w))), ih = std::max(1L, static_cast<long>(std::ceil(h)));
    t_jsurface *image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    if (!image) return;
    if (t_jgraphics *g = jgraphics_create(image)) {
        jsvg_render(p.svg, g);
        jgraphics_destroy(g);
    }
    jpopupmenu_additem(menu, i + 1, "", nullptr, 0, 0, image);
    // Drops this function's hold on the image after the item was added; the SVG itself stays with
    // the slot.
    jgraphics_surface_destroy(image);
}

// Builds the menu anew for each click from the current enumeration, colours and font, shows it,
// and stores the choice. The early returns before jpopupmenu_create need no cleanup; after it, the
// menu is destroyed on the one path that remains.
void vellmenu_mousedown(vellmenu *x, object *view, double, double, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    Items items(x);
    if (items.status != 0) {
        object_error(O(x), "Something bad happend, don't know why but...");
        return;
    }
    if (items.count <= 0 || !items.atoms) {
        object_error(O(x), "missing enum values!");
        return;
    }
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 2, 3, 9.5);
    jpopupmenu_setfixedwidth(menu, static_cast<long>(r.width - 4));
    if (x->appearance == 1) {
        const jrgba c = lcd_colour(x);
        // The selected entry swaps the two LCD colours: background colour for its text on a bar in
        // the LCD colour.
        jpopupmenu_setcolors(menu, c, x->lcdbgcolor, x->lcdbgcolor, c);
    } else {
        jrgba bg = x->activebgcolor;
        // The menu floats over other content, so its background is made opaque even when the box's
        // own colour is translucent. The change is made on a copy.
        bg.alpha = 1;
        jpopupmenu_setcolors(menu, x->textcolor, bg, x->hlttextcolor, x->hltcolor);
    }
    if (t_jfont *font = vellutils_box_font(O(x))) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    // Taken once before the menu opens, so the marked item and the item placed near the box agree.
    const long current = static_cast<long>(index_of(x));
    for (long i = 0; i < items.count; ++i) {
        // In picture mode no text entries are added, not even for items without a picture, and the
        // current item isn't marked.
        if (x->usepicture) {
            if (i < kMaxPictures) add_picture_item(x, menu, i);
            continue;
        }
        symbol *item = atom_getsym(items.atoms + i);
        jpopupmenu_additem(menu, i + 1, item ? item->name : "", nullptr, i == current, 0, nullptr);
    }
    const long chosen = jpopupmenu_popup_nearbox(menu, O(x), view, current + 1);
    jpopupmenu_destroy(menu);
    // Zero means the menu was closed without a choice, which leaves the value alone. Otherwise the
    // id is turned back into an index: id 3 selects item 2.
    if (chosen > 0) {
        vellutils_apply(O(x), C(x), static_cast<double>(chosen - 1));
        vellutils_enum_output(O(x), C(x), 0);
        redraw(x);
    }
}

// Strokes an open path through three points; the middle one is the corner of the focus mark.
void stroke_corner(t_jgraphics *g, double ax, double ay, double bx, double by, double cx, double cy)
{
    jgraphics_move_to(g, ax, ay);
    jgraphics_line_to(g, bx, by);
    jgraphics_line_to(g, cx, cy);
    jgraphics_stroke(g);
}

// Paints from back to front: background, triangle, selected item, frame, then the learning,
// automation and dirty marks. Without an enumeration it posts an error and paints nothing.
void vellmenu_paint(vellmenu *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double w = r.width, h = r.height;
    const bool lcd = x->appearance == 1;
    const jrgba c = lcd_colour(x);
    // In LCD style one colour serves text, frame and triangle, and it already depends on whether
    // the box is active.
    const jrgba text = lcd ? c : x->textcolor, frame = lcd ? c : x->bordercolor, tri = lcd ? c : x->tricolor;
    Items items(x);
    if (items.status != 0) {
        object_error(O(x), "Something bad happend, there's no enum, is there?");
        return;
    }
    if (items.count <= 0 || !items.atoms) {
        object_error(O(x), "missing enum values!");
        return;
    }
    const double value = index_of(x);
    // Limits the value before the cast: anything below 1, and NaN too, gives item 0, and large
    // values stop at the parameter's maximum. 2.7 shows item 2.
    const long v = value >= 1 ? static_cast<long>(std::min(value, vellutils_getmax(O(x), C(x)))) : 0;
    // The LCD background is always filled, the normal one just while the box is active.
    if (lcd) {
        jgraphics_set_source_jrgba(g, &x->lcdbgcolor);
        jgraphics_rectangle(g, 1, 1, w - 2, h - 2);
        jgraphics_fill(g);
    } else if (vellutils_is_active(C(x))) {
        jgraphics_set_source_jrgba(g, &x->activebgcolor);
        jgraphics_rectangle(g, 2, 2, w - 4, h - 4);
        jgraphics_fill(g);
    }
    // The triangle points down: in a 100 by 15 box its corners are 96.5, 5 and 89.5, 5 and 93, 10.
    jgraphics_move_to(g, w - 3.5, h / 2 - 2.5);
    jgraphics_line_to(g, w - 10.5, h / 2 - 2.5);
    jgraphics_line_to(g, w - 7, h / 2 + 2.5);
    jgraphics_close_path(g);
    jgraphics_set_source_jrgba(g, &tri);
    if (x->hover) {
        jgraphics_set_line_width(g, 0.75);
        // Stroking must keep the path, since the fill below uses the same one.
        jgraphics_stroke_preserve_with_alpha(g, 0.3);
    }
    jgraphics_fill(g);
    // Ends at w - 13, where the triangle's hover zone starts, so text and bitmaps never run under
    // the triangle.
    const rect area{3, 2.5, w - 16, h - 5};
    if (!x->usepicture) {
        // The index is checked against the count again, because the parameter's maximum and the
        // list just read come from separate calls.
        symbol *item = v < items.count ? atom_getsym(items.atoms + v) : nullptr;
        if (item && item->name[0]) {
            t_jfont *font = vellutils_box_font(O(x));
            t_jtextlayout *layout = jtextlayout_create();
            if (font && layout) {
                jtextlayout_set(layout, item->name, font, area.x, area.y, area.width, area.height, 1 | 32, 3);
                jtextlayout_settextcolor(layout, &text);
                jtextlayout_draw(layout, g);
            }
            // Either object may exist without the other, so each is released on its own test.
            if (layout) jtextlayout_destroy(layout);
            if (font) jfont_destroy(font);
        }
    } else if (v < kMaxPictures && vellpicture_loaded(&x->slots[v])) {
        // Nothing is drawn for an item whose picture isn't loaded; the background and triangle
        // still show.
        const vellpicture &p = x->slots[v];
        if (!p.is_svg) {
            vellpicture_paint_surface(g, &p, &area);
        } else {
            // With the view box the picture gets a larger area; otherwise a wider margin is kept.
            // At 100 by 15 that is 86 by 11 against 78 by 5.
            const rect target = x->usesvgviewbox ? rect{2, 2, w - 14, h - 4} : rect{6, 5, w - 22, h - 10};
            // A null colour leaves the SVG's own colours; otherwise it is drawn in the text colour
            // of the current style.
            vellpicture_paint_svg(g, &p, &target, x->usesvgviewbox != 0, x->remapsvgcolors ? &text : nullptr);
        }
    }
    rect local{0, 0, w, h};
    if (lcd) {
        // LCD style has no frame; focus is shown by four corner marks instead.
        if (x->common.hasfocus) {
            jgraphics_set_line_width(g, 1);
            jgraphics_set_source_jrgba(g, &c);
            stroke_corner(g, 1.5, 4, 1.5, 1.5, 4, 1.5);
            stroke_corner(g, w - 1.5, 4, w - 1.5, 1.5, w - 4, 1.5);
            stroke_corner(g, 1.5, h - 4, 1.5, h - 1.5, 4, h - 1.5);
            stroke_corner(g, w - 1.5, h - 4, w - 1.5, h - 1.5, w - 4, h - 1.5);
        }
    } else {
        jrgba border = frame;
        vellutils_common_paintborders(C(x), g, &local, &border, 0);
    }
    // Drawn after the content so that these marks lie on top in both styles.
    vellutils_common_paintlearning(O(x), C(x), g, &local);
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &local, vellutils_getdirty(O(x)));
}

long vellmenu_oksize(vellmenu *x, void *, rect *r)
{
    if (!r) return 1;
    if (t_jfont *font = vellutils_box_font(O(x))) {
        double tw = 0, th = 0;
        jfont_text_measure(font, "M", &tw, &th);
        jfont_destroy(font);
        // The height follows the font and replaces the requested one. Adding slightly less than 5
        // keeps a tiny measuring excess from costing a whole unit: a text height of 12 gives 17 -
        // 2 = 15.
        r->height = std::ceil(th + 4.9999) - 2;
    }
    // The lower bounds also apply when no font is available, in which case the requested height is
    // otherwise kept.
    r->width = std::max(r->width, 15.0);
    r->height = std::max(r->height, 15.0);
    return 1;
}

long vellmenu_setattr_appearance(vellmenu *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Clamped before the cast to char, so a large number can't wrap around; paint and the menu
    // compare with 1.
    x->appearance = static_cast<char>(std::clamp<atom_long>(atom_getlong(argv), 0, 1));
    const long lcd = x->appearance == 1;
    // Each style uses its own set of colours, so the attributes of the style not in use are
    // disabled.
    for (symbol *s : {__vell_sym_activebgcolor, __vell_sym_textcolor, __vell_sym_bordercolor,
                      __vell_sym_focusbordercolor, __vell_sym_hltcolor, __vell_sym_hlttextcolor, __vell_sym_tricolor})
        object_attr_setdisabled(x, s, lcd);
    for (symbol *s : {__vell_sym_lcdcolor, __vell_sym_inactivelcdcolor, __vell_sym_lcdbgcolor})
        object_attr_setdisabled(x, s, !lcd);
    redraw(x);
    return 0;
}

long vellmenu_setattr_pictures(vellmenu *x, void *, long argc, atom *argv)
{
    const long n = argv ? std::clamp(argc, 0L, kMaxPictures) : 0;
    // All entries are rewritten, so names left from a longer list become null. Names past the 64th
    // are dropped.
    for (long i = 0; i < kMaxPictures; ++i) x->pictures[i] = i < n ? atom_getsym(argv + i) : nullptr;
    x->picture_count = n;
    // Must follow the new names and count, since loading reads both.
    vellmenu_loadpictures(O(x));
    redraw(x);
    return 0;
}

long vellmenu_getattr_pictures(vellmenu *x, void *, long *argc, atom **argv)
{
    if (!argc || !argv) return -1;
    char alloc = 0;
    const long n = x->picture_count;
    // An empty list is a success with count 0, and no array is allocated.
    if (n == 0) {
        *argc = 0;
        return 0;
    }
    if (atom_alloc_array(n, argc, argv, &alloc) != RUV_ERR_NONE) return -1;
    // An entry without a name is still written, so that the positions of the later names keep
    // matching the item indexes.
    for (long i = 0; i < n; ++i) atom_setsym(*argv + i, x->pictures[i] ? x->pictures[i] : __vell_sym_nothing);
    *argc = n;
    return 0;
}

long vellmenu_setattr_usepicture(vellmenu *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    x->usepicture = atom_getlong(argv) != 0 ? 1 : 0;
    object_attr_setdisabled(x, __vell_sym_pictures, !x->usepicture);
    // Loads the pictures when the flag is set and releases them when it is cleared, so it must run
    // after the flag is stored.
    vellmenu_loadpictures(O(x));
    redraw(x);
    return 0;
}

void vellmenu_fileusage(vellmenu *x, void *usage)
{
    if (!x->usepicture) return;
    for (long i = 0; i < kMaxPictures; ++i)
        if (x->pictures[i]) vellpicture_fileusage(usage, &x->slots[i], x->pictures[i]->name, x->paths[i]);
}

void vellmenu_updatepath(vellmenu *x)
{
    for (long i = 0; i < x->picture_count; ++i) {
        if (!x->pictures[i] || !vellpicture_moved(x->pictures[i]->name, x->paths[i])) continue;
        // The names are copied because the setter overwrites x->pictures while it reads its
        // arguments. The count never exceeds kMaxPictures, so they fit.
        atom list[kMaxPictures];
        const long n = x->picture_count;
        for (long k = 0; k < n; ++k) atom_setsym(list + k, x->pictures[k] ? x->pictures[k] : __vell_sym_nothing);
        // Setting the attribute to its own value reloads the whole list with fresh paths. One
        // moved file is enough, hence the return.
        object_attr_setvalueof(x, __vell_sym_pictures, n, list);
        return;
    }
}

void vellmenu_notify(vellmenu *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The common record sees the notification first, then the box base; both need it.
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

void vellmenu_assist(vellmenu *, void *, long io, long index, char *text)
{
    if (!text) return;
    const char *outs[] = {"Item Index", "Item Symbol", "Parameter Raw Value (0.-1.)"};
    // An outlet number outside 0 to 2 gives an empty text instead of reading past the array.
    snprintf(text, ASSIST_BUFSIZE, "%s", io == 1 ? "Messages in" : index >= 0 && index < 3 ? outs[index] : "");
}

// The order matters: the parameter and common record are set up first, then the default colours,
// then the dictionary, whose saved attributes override the defaults and may call the setters
// above. vellutils_init and jbox_ready come once the object is complete.
void *vellmenu_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellmenu *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 65871, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_ENUM);
    vellutils_enum_common_new(O(x), C(x), 0);
    x->common.active = 1;
    x->common.lastactive = 1;
    x->common.automation_pos[0] = 1;
    x->common.automation_pos[1] = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    // Pairs each colour field with its palette entry. The table in vellmenu_initclass names the
    // same entries for the attributes, so a change belongs in both.
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->textcolor, "control_fg"},
                   {&x->bordercolor, "contrast_frame"},
                   {&x->activebgcolor, "control_text_bg"},
                   {&x->tricolor, "control_fg"},
                   {&x->hltcolor, "selection"},
                   {&x->hlttextcolor, "control_text_selection"},
                   {&x->lcdcolor, "lcd_control_fg"},
                   {&x->inactivelcdcolor, "lcd_control_fg_zombie"},
                   {&x->lcdbgcolor, "lcd_bg"}};
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    vellbox_enable_parameter(O(x), d);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void vellmenu_free(vellmenu *x)
{
    // Pictures and the common record are released while the box still exists; the parameter, set
    // up before them, goes last.
    vellmenu_pictures_destroy(O(x));
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

// Registers an on/off attribute stored in a char field. A setter is needed just where a change has
// effects beyond the field, as for usepicture, which loads pictures.
void pictures_flag(ruvclass *c, const char *name, long offset, const char *label, method set = nullptr)
{
    vellbox_class_addnumber(c, name, "char", offset, label, "Pictures", "0", nullptr, set);
    vellbox_attrattr(c, name, "style", "symbol", "onoff");
    vellbox_attrattr(c, name, "save", "long", "1");
    vellbox_attrattr(c, name, "paint", "long", "1");
}

}  // namespace

void vellmenu_initclass(void)
{
    // Makes repeated calls harmless; the global is set in the last step, after the class is
    // registered.
    if (g_class) return;
    ruvclass *c = class_new("vell.menu", vell_method(vellmenu_new), vell_method(vellmenu_free), sizeof(vellmenu),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);
    class_addmethod(c, vell_method(vellmenu_bang), "bang", 0);
    class_addmethod(c, vell_method(vellmenu_bang), "outputvalue", 0);
    class_addmethod(c, vell_method(vellmenu_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(vellmenu_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(vellmenu_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(vellmenu_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(vellmenu_init), "init", 0);
    class_addmethod(c, vell_method(vellmenu_symbol), "symbol", atomtype_gimme, 0);
    class_addmethod(c, vell_method(vellmenu_setsymbol), "setsymbol", atomtype_gimme, 0);
    class_addmethod(c, vell_method(vellutils_generic_rawfloat), "rawfloat", atomtype_float, 0);
    class_addmethod(c, vell_method(vellutils_preset), "preset", 0);
    class_addmethod(c, vell_method(vellmenu_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_fileusage), "fileusage", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_updatepath), "updatepath", 0);
    class_addmethod(c, vell_method(vellmenu_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_mouseenter), "mouseenter", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_mousemove), "mousemove", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_mouseleave), "mouseleave", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellmenu_key), "key", atomtype_cant, 0);
    // Tells the shared parameter code where the common record lies inside this struct.
    vellbox_class_addparam(c, offsetof(vellmenu, common));

    vellbox_attrattr(c, "fontname", "default", "symbol", "\"Varnbek Sans Medium\"");
    vellbox_attrattr(c, "fontsize", "default", "float64", "9.5");
    vellbox_attrattr(c, "fontface", "default", "long", "0");
    vellbox_class_addnumber(c, "appearance", "char", offsetof(vellmenu, appearance), "Display Style", "Appearance",
                            "0", "Default LCD", vell_method(vellmenu_setattr_appearance));
    vellbox_attrattr(c, "appearance", "save", "long", "1");
    vellbox_attrattr(c, "appearance", "paint", "long", "1");
    vellbox_attrattr(c, "appearance", "introduced", "symbol", "8.0.0");
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"textcolor", offsetof(vellmenu, textcolor), "control_fg", "Text Color"},
        {"bordercolor", offsetof(vellmenu, bordercolor), "contrast_frame", "Border Color"},
        {"activebgcolor", offsetof(vellmenu, activebgcolor), "control_text_bg", "Background Color (Active)"},
        {"tricolor", offsetof(vellmenu, tricolor), "control_fg", "Triangle Color Default"},
        {"hltcolor", offsetof(vellmenu, hltcolor), "selection", "Hilight Color"},
        {"hlttextcolor", offsetof(vellmenu, hlttextcolor), "control_text_selection", "Hilight Text Color"},
        {"lcdcolor", offsetof(vellmenu, lcdcolor), "lcd_control_fg", "LCD Color"},
        {"inactivelcdcolor", offsetof(vellmenu, inactivelcdcolor), "lcd_control_fg_zombie", "LCD Color (Inactive)"},
        {"lcdbgcolor", offsetof(vellmenu, lcdbgcolor), "lcd_bg", "LCD Background Color"},
        {"focusbordercolor", offsetof(vellmenu, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    for (const char *n : {"lcdcolor", "inactivelcdcolor", "lcdbgcolor"})
        vellbox_attrattr(c, n, "introduced", "symbol", "8.0.0");
    pictures_flag(c, "remapsvgcolors", offsetof(vellmenu, remapsvgcolors), "Remap SVG Colors");
    vellbox_attrattr(c, "remapsvgcolors", "introduced", "symbol", "8.0.0");
    pictures_flag(c, "usesvgviewbox", offsetof(vellmenu, usesvgviewbox), "Use SVG ViewBox");
    vellbox_attrattr(c, "usesvgviewbox", "introduced", "symbol", "8.0.0");
    pictures_flag(c, "usepicture", offsetof(vellmenu, usepicture), "Use Pictures",
                  vell_method(vellmenu_setattr_usepicture));
    vellbox_attrattr(c, "usepicture", "order", "long", "2");
    // The list has a variable length and must reload files when set, so it uses a getter and
    // setter instead of a field offset.
    if (object *a = attribute_new("pictures", gensym("symbol"), 0, vell_method(vellmenu_getattr_pictures),
                                  vell_method(vellmenu_setattr_pictures)))
        class_addattr(c, a);
    vellbox_attrattr(c, "pictures", "label", "symbol", "\"Images Files\"");
    vellbox_attrattr(c, "pictures", "category", "symbol", "Pictures");
    vellbox_attrattr(c, "pictures", "save", "long", "1");
    vellbox_attrattr(c, "pictures", "paint", "long", "1");
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 100 15");
    vellbox_attrattr(c, "patching_size", "min", "float64", "8. 8.");

    class_register(gensym("box"), c);
    atom a[3];
    atom_setlong(a, 10);
    class_parameter_setinfo(c, 15, 1, a);
    // Gives new menus a default enumeration of three items, so that painting and clicking find
    // something to show. The first slot is reused from the call before.
    atom_setsym(a, __vell_sym_one);
    atom_setsym(a + 1, __vell_sym_two);
    atom_setsym(a + 2, __vell_sym_three);
    class_parameter_setinfo(c, 8, 3, a);
    g_class = c;
}

static_assert(offsetof(vellmenu, common) == sizeof(jbox), "the common record follows the box base record");
