// The pop-up menu box "umenu": a list of items, one of them chosen, shown as the
// chosen item's text beside an arrow. A click pops the items up ("-" and
// "<separator>" are separator lines, "(...)" a greyed entry, "\-" an entry showing a
// dash); choosing one, or "int" n, sends the item out of the right outlet and then
// its index out of the left one. With "autopopulate" the items are the files of the
// folder named by "prefix".
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "objects/ui/valuebox.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Keeps a list of item texts and the index of the chosen one, and draws, pops up and sends that
// choice. Clicks and text look-ups end in choose, which hands the index to the valuebox layer;
// that layer knows this class through store, read and send. Items come from append messages or,
// once both autopopulate and prefix are set, from a folder listing that replaces the list. The raw
// item text is what is stored, and shown derives the visible form wherever an item is drawn,
// matched or sent.
struct UMenu {
    // Must stay the first member, as self casts a t_valuebox pointer straight back to a UMenu.
    t_valuebox v;
    outlet *index_out, *item_out;
    // Held by pointer because object_alloc runs no C++ constructors; umenu_new creates the vector
    // and umenu_free deletes it.
    std::vector<std::string> *items;
    // Index into items, or -1 when nothing is chosen. Code that uses it to fetch an item checks
    // both ends first.
    long chosen;
    symbol *fontname;
    double fontsize;
    char fontface;
    jrgba bgcolor, textcolor, arrowcolor;
    long bgfillcolor_type, autopopulate, depth, arrow;
    symbol *prefix;
};

ruvclass *g_class = nullptr;

#define FIELD(f) static_cast<long>(offsetof(UMenu, f))
const boxface::Attr kAttrs[] = {
    BOXFACE_FONT_ATTRS(FIELD),
    {"bgcolor", "float64", 4, FIELD(bgcolor), "0.86 0.86 0.86 1.", "rgba", "Background Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), "0. 0. 0. 1.", "rgba", "Text Color"},
    {"arrowcolor", "float64", 4, FIELD(arrowcolor), "0.3 0.3 0.3 1.", "rgba", "Arrow Color"},
    {"bgfillcolor_type", "long", 0, FIELD(bgfillcolor_type), "0", nullptr, nullptr},
    {"arrow", "long", 0, FIELD(arrow), "1", "onoff", "Show Arrow"},
    {"depth", "long", 0, FIELD(depth), "1", nullptr, "Folder Depth"},
};
#undef FIELD

// Width kept free at the right end for the arrow when it is shown.
constexpr double kArrowWidth = 14;

UMenu *self(t_valuebox *v)
{
    return reinterpret_cast<UMenu *>(v);
}

// Only these exact texts are separators; "--" is an ordinary item, and so is "\-".
bool is_separator(const std::string &item)
{
    return item == "-" || item == "<separator>";
}

// The length test keeps a lone "(" from matching at both ends. "()" does qualify and shows as
// empty text.
bool is_greyed(const std::string &item)
{
    return item.size() >= 2 && item.front() == '(' && item.back() == ')';
}

// The text an item shows: a greyed entry without its brackets, "\-" as a dash.
std::string shown(const std::string &item)
{
    if (item == "\\-") return "-";
    if (is_greyed(item)) return item.substr(1, item.size() - 2);
    return item;
}

// Answers false and leaves the choice alone for anything but a number within the list. With three
// items 0 to 2 are accepted, and 2.7 is cut to 2. The type is tested first because a symbol would
// otherwise read as 0 and choose the first item.
bool store(t_valuebox *v, long ac, atom *av)
{
    UMenu *x = self(v);
    if (ac < 1 || !av || (av->type != atomtype_long && av->type != atomtype_float)) return false;
    const atom_long n = atom_getlong(av);
    if (n < 0 || n >= static_cast<atom_long>(x->items->size())) return false;
    x->chosen = static_cast<long>(n);
    return true;
}

long read(t_valuebox *v, atom *out, long max)
{
    return valuebox_read_long(out, max, self(v)->chosen);
}

// The item goes out first as its own message ("symbol fbo", "list 1 2", "go 3"),
// then its index.
void send(t_valuebox *v)
{
    UMenu *x = self(v);
    if (x->chosen < 0 || x->chosen >= static_cast<long>(x->items->size())) return;
    // The visible form is sent, so the item "(off)" goes out as the symbol off, without its
    // brackets.
    const std::string text = shown((*x->items)[static_cast<size_t>(x->chosen)]);
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text.c_str()) == RUV_ERR_NONE && av && ac > 0) {
        // A lone word goes out as "symbol" plus the word. With several atoms the leading word
        // becomes the selector and only the rest are arguments, so "go 3" has one argument.
        if (av[0].type == atomtype_sym)
            outlet_anything(x->item_out, ac == 1 ? gensym("symbol") : av[0].value.v_sym, ac == 1 ? 1 : ac - 1,
                            ac == 1 ? av : av + 1);
        else if (ac == 1)
            outlet_anything(x->item_out, av[0].type == atomtype_float ? gensym("float") : gensym("int"), 1,
                            av);
        else
            outlet_list(x->item_out, nullptr, ac, av);
    } else {
        outlet_anything(x->item_out, gensym("symbol"), 1, nullptr);
    }
    // atom_setparse allocated the atoms, so they are released here once they have been sent.
    if (av) sysmem_freeptr(av);
    // Sent after the item, following the right-to-left order of outlets, so a patch already has
    // the text when the index arrives.
    outlet_int(x->index_out, x->chosen);
}

const valuebox_kind kKind = {store, read, send};

void choose(UMenu *x, long index)
{
    valuebox_change_long(&x->v, index);
}

void clear_items(UMenu *x)
{
    x->items->clear();
    // No index is valid in an empty list. Nothing is sent out for this change.
    x->chosen = -1;
    jbox_redraw(&x->v.b);
}

// The files and folders directly in the prefix folder, in name order.
void populate(UMenu *x)
{
    // Both attributes are needed, so whichever is set first does nothing yet. This and the returns
    // below leave the present items and choice as they are, and switching autopopulate off
    // likewise keeps the list.
    if (!x->autopopulate || !x->prefix || !*x->prefix->name) return;
    short path = 0;
    char name[2048] = {0};
    // A prefix that would not fit the name buffer with its terminator is not looked up at all.
    if (std::strlen(x->prefix->name) >= sizeof name) return;
    if (path_frompathname(x->prefix->name, &path, name) != 0) return;
    if (*name) {
        // The prefix names a folder inside the one found.
        char full[4096];
        // The leftover name is joined to its folder and resolved again, so that path stands for
        // the named folder itself and not its parent.
        if (path_topathname(path, name, full) != 0 || path_frompathname(full, &path, name) != 0) return;
    }
    void *folder = path_openfolder(path);
    if (!folder) return;
    std::vector<std::string> found;
    long type = 0;
    char file[2048];
    while (path_foldernextfile(folder, &type, file, 0)) found.emplace_back(file);
    path_closefolder(folder);
    // Byte order is used, so upper case sorts before lower case: "Zoo" comes before "apple".
    std::sort(found.begin(), found.end());
    *x->items = std::move(found);
    // Keeps the index inside the new list. With three files, -1 becomes 0 and 7 becomes 2; an
    // empty folder gives -1. The index is kept rather than the text, so another file may now be
    // the chosen one.
    x->chosen = x->items->empty() ? -1 : std::min<long>(std::max<long>(x->chosen, 0), x->items->size() - 1);
    jbox_redraw(&x->v.b);
}

ruv_err prefix_set(UMenu *x, object *, long ac, atom *av)
{
    // Anything that is not a symbol clears the prefix to the empty symbol, so the field stays
    // non-null for populate.
    x->prefix = ac > 0 && av && av->type == atomtype_sym ? av->value.v_sym : gensym("");
    populate(x);
    return RUV_ERR_NONE;
}

ruv_err autopopulate_set(UMenu *x, object *, long ac, atom *av)
{
    x->autopopulate = ac > 0 && av ? atom_getlong(av) != 0 : 0;
    populate(x);
    return RUV_ERR_NONE;
}

ruv_err activeindex_get(UMenu *x, object *, long *ac, atom **av)
{
    return boxface::answer_long(ac, av, x->chosen);
}

// The chosen item's text, for clients that filter by it; the empty symbol when none is.
ruv_err activename_get(UMenu *x, object *, long *ac, atom **av)
{
    // The stored text is answered here, not the visible one: "(off)" keeps its brackets, unlike in
    // what send puts out.
    const bool chosen = x->chosen >= 0 && x->chosen < static_cast<long>(x->items->size());
    return boxface::answer_sym(ac, av,
                               gensym(chosen ? (*x->items)[static_cast<size_t>(x->chosen)].c_str() : ""));
}

void *umenu_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<UMenu *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The list has to exist before close_box, since the prefix and autopopulate setters end in
    // populate, which works on it.
    x->items = new std::vector<std::string>();
    x->chosen = -1;
    x->prefix = gensym("");
    if (!boxface::open_box(&x->v.b, argc, argv)) {
        delete x->items;
        // Cleared so that a later delete through this pointer would do nothing.
        x->items = nullptr;
        object_free(x);
        return nullptr;
    }
    valuebox_init(&x->v, &kKind);
    // Outlets are created from right to left, so the item outlet, made first, is the right one.
    x->item_out = outlet_new(x, nullptr);
    x->index_out = outlet_new(x, nullptr);
    boxface::close_box(&x->v.b, kAttrs, argc, argv);
    return x;
}

void umenu_free(UMenu *x)
{
    // The list is deleted after the box part, so it remains valid while the box is being taken
    // down.
    jbox_free(&x->v.b);
    delete x->items;
    x->items = nullptr;
}

// One word is the item as it is; more are joined by blanks.
void umenu_append(UMenu *x, symbol *, long ac, atom *av)
{
    // The choice is not touched, so the first item added to an empty menu stays unchosen until
    // something selects it.
    x->items->push_back(ac == 1 && av->type == atomtype_sym ? std::string(av->value.v_sym->name)
                                                            : boxface::atoms_text(ac, av));
    jbox_redraw(&x->v.b);
}

void umenu_clear(UMenu *x)
{
    clear_items(x);
}

// Chooses the first item showing the text.
void umenu_symbol(UMenu *x, symbol *s)
{
    // Matching uses the visible text, so "off" finds the item "(off)". A null symbol or a text
    // without a match leaves the choice alone.
    for (size_t i = 0; s && i < x->items->size(); ++i)
        if (shown((*x->items)[i]) == s->name) {
            choose(x, static_cast<long>(i));
            return;
        }
}

void umenu_paint(UMenu *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, 4, 4);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    const double arrow = x->arrow ? kArrowWidth : 0;
    if (arrow > 0) {
        // In a box 100 wide and 22 high the centre is at 91, 11, so the triangle reaches from 87
        // to 95 across and from 9 to 14 down.
        const double cx = r.width - arrow / 2 - 2, cy = r.height / 2;
        jgraphics_move_to(g, cx - 4, cy - 2);
        jgraphics_line_to(g, cx + 4, cy - 2);
        jgraphics_line_to(g, cx, cy + 3);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, &x->arrowcolor);
        jgraphics_fill(g);
    }
    // With nothing chosen the box shows just its background and arrow.
    if (x->chosen < 0 || x->chosen >= static_cast<long>(x->items->size())) return;
    t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface);
    // The text starts 4 in and stops short of the arrow: at width 100 it is 80 wide and ends at
    // 84. Without the arrow it is 94 wide.
    const rect text{4, 0, r.width - 6 - arrow, r.height};
    boxface::draw_text(g, f, shown((*x->items)[static_cast<size_t>(x->chosen)]).c_str(), text,
                       JGRAPHICS_TEXT_JUSTIFICATION_LEFT, x->textcolor);
    if (f) jfont_destroy(f);
}

// The items as a menu: ids are one more than the item's index, so 0 stays "none".
t_jpopupmenu *make_menu(UMenu *x)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    for (size_t i = 0; i < x->items->size(); ++i) {
        const std::string &item = (*x->items)[i];
        // A separator gets no id but still uses up an index, so the ids keep matching the list:
        // for "a", "-", "b" they are 1 and 3.
        if (is_separator(item))
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, static_cast<long>(i) + 1, shown(item).c_str(), nullptr,
                               static_cast<long>(i) == x->chosen, is_greyed(item), nullptr);
    }
    if (t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface)) {
        jpopupmenu_setfont(menu, f);
        jfont_destroy(f);
    }
    return menu;
}

long umenu_mousedown(UMenu *x, object *view, double, double, long)
{
    if (x->items->empty()) return 1;
    t_jpopupmenu *menu = make_menu(x);
    if (!menu) return 1;
    const long id = jpopupmenu_popup_nearbox(menu, &x->v.b.ob, view, x->chosen + 1);
    jpopupmenu_destroy(menu);
    // The box may be freed while the menu is open, so it is checked before x is used again. An id
    // of 0 means nothing was picked; id 3 chooses index 2.
    if (id > 0 && !object_isnogood(&x->v.b.ob)) choose(x, id - 1);
    return 1;
}

const boxface::Method kMethods[] = {
    {"paint", as_method(umenu_paint), atomtype_cant},
    {"mousedown", as_method(umenu_mousedown), atomtype_cant},
    {"append", as_method(umenu_append), atomtype_gimme},
    {"clear", as_method(umenu_clear), 0},
    {"symbol", as_method(umenu_symbol), atomtype_sym},
};

void make_class()
{
    ruvclass *c = boxface::new_class("umenu", as_method(umenu_new), as_method(umenu_free), sizeof(UMenu),
                                     boxflag_color, kMethods, kAttrs);
    if (!c) return;
    valuebox_initclass(c);
    // These attributes stay out of kAttrs because their setters also refill the list. With no
    // getter given, the value is read from the field at the offset.
    class_addattr(c, attr_offset_new("prefix", gensym("symbol"), 0, nullptr, as_method(prefix_set),
                                     static_cast<long>(offsetof(UMenu, prefix))));
    class_attr_addattr_parse(c, "prefix", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "prefix", "default", gensym("symbol"), 0, "\"\"");
    class_addattr(c, attr_offset_new("autopopulate", gensym("long"), 0, nullptr, as_method(autopopulate_set),
                                     static_cast<long>(offsetof(UMenu, autopopulate))));
    class_attr_addattr_parse(c, "autopopulate", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "autopopulate", "default", gensym("long"), 0, "0");
    // Read-only for patches and code alike; the choice changes through store, where the range is
    // checked.
    class_addattr(c, attr_offset_new("activeindex", gensym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     as_method(activeindex_get), as_method(boxface::read_only),
                                     static_cast<long>(offsetof(UMenu, chosen))));
    class_addattr(c, attr_offset_new("activename", gensym("symbol"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     as_method(activename_get), as_method(boxface::read_only), 0));
    boxface::register_class(c, "0. 0. 100. 22.");
    // Set last, so the pointer stays null if the class could not be made.
    g_class = c;
}

}  // namespace

void umenu_initclass(void)
{
    DeferredMaker making(umenu_initclass);
    if (!making.first()) return;
    if (!g_class) make_class();
}
