// The palette popup: its window is a locked patcher built from ordinary boxes made
// from attribute text (two comments for the pointed class, two line boxes, one SVG
// icon per class, a label and a click screen per category), laid out on a grid of
// 32-pixel cells. The line boxes come from a bundle and are made only when their
// class can be found; without them the window is laid out the same, lineless.
#include "patcher/boxes/palettepopup.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/clickscreen.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jfont.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Shows a window of class icons, tells the name and digest of the class under the pointer, and
// sends a class's name to an owner on mouse-up. A double click shows the window, or first builds
// it from the palette dictionary, with layout() placing the boxes. After that, messages from the
// patcher, its view and the icons arrive in palettepopup_notify. When a command is set, hiding the
// window queues its release, and the next double click builds it afresh. The boxes belong to the
// patcher, so their pointers must be dropped whenever it goes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *text)
{
    return gensym(text);
}

// Sizes the arrays in t_palettepopup, so a category index must stay below it.
constexpr long kMaxCategories = 6;
constexpr double kCell = 32;
constexpr double kIcon = 24;
// An icon with this inset on both sides fills a cell: 4 + 24 + 4 = 32.
constexpr double kIconInset = 4;
constexpr double kLeft = 8;
// Height the row of category labels adds above the grid when there are two or more categories.
constexpr double kTabs = 33;
// Must agree with the @fontsize in make_comment, or labels are measured at another size than they
// are drawn.
constexpr double kLabelFontSize = 11.6;
// Boxes out of use wait here. The attribute text of new boxes repeats the number.
constexpr double kOffCanvas = -100;

struct t_palettepopup {
    // Must come first, as popup_of casts an object pointer straight to this struct.
    object ob;
    object *patcher;  // owned
    object *view;     // attached while set
    // Boxes of the patcher, not owned here. The two lines are null when their class is missing.
    object *title, *description, *separator, *underline;
    object *labels[kMaxCategories];
    object *screens[kMaxCategories];
    // Kept from the layout that placed the labels, so that later ones can put the underline below
    // the current label without measuring again.
    double labelx[kMaxCategories], labelwidth[kMaxCategories];
    long rows, columns;
    double width, height;
    // Held by pointer because object_alloc runs no constructors. Made in palettepopup_new, emptied
    // with the window, deleted in palettepopup_free.
    std::vector<object *> *icons[kMaxCategories];
    dictionary *palette;
    // `largest` is the icon count of the fullest category, which sets the columns when there are
    // tabs.
    long categories, current, largest;
    object *owner;
    // While this is null, hiding the window neither unticks a command nor queues the release.
    symbol *command;
    qelem *release;
};

ruvclass *g_class = nullptr;
ruvclass *g_webtest = nullptr;
// Shared by all popups: the category last switched to, where the next window opens.
long g_last_category = 0;

bool live(object *x)
{
    return x && !object_isnogood(x);
}

jrgba colour(const char *name, jrgba fallback)
{
    jrgba c = fallback;
    jcolor_getcolor(S(name), &c, nullptr);
    return c;
}

// The text as one word of attribute text: in double quotes when it holds a space.
std::string word(const char *text)
{
    const std::string t = text ? text : "";
    // Text that already opens with a quote is left alone, so it is not quoted twice.
    return t.find(' ') == std::string::npos || (t.size() > 1 && t.front() == '"') ? t : "\"" + t + "\"";
}

std::string system_font_name()
{
    symbol *s = preferences_getsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

std::vector<object *> &shown_icons(t_palettepopup *x)
{
    // With fewer than two categories the first vector is used, so a palette without any shows no
    // icons.
    return *x->icons[x->categories < 2 ? 0 : std::clamp<long>(x->current, 0, kMaxCategories - 1)];
}

void place(object *box, double left, double top, double width, double height)
{
    // Null and dead boxes are passed over, so layout() need not ask which boxes could be made.
    if (!live(box)) return;
    rect r{left, top, width, height};
    jbox_set_patching_rect(box, &r);
}

// The categories of the palette dictionary (at most six), each a dictionary.
std::vector<dictionary *> categories_of(dictionary *palette)
{
    std::vector<dictionary *> out;
    long ac = 0;
    atom *av = nullptr;
    if (!palette || dictionary_getatoms(palette, S("categories"), &ac, &av) != RUV_ERR_NONE) return out;
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) != atomtype_obj) continue;
        auto *d = static_cast<object *>(atom_getobj(av + i));
        if (!live(d) || object_classname(d) != S("dictionary")) continue;
        // Only valid dictionaries have been counted, so the error comes when a seventh one turns
        // up, not for skipped entries.
        if (static_cast<long>(out.size()) == kMaxCategories) {
            object_error(nullptr, "palettepopup: only the first %ld categories are shown", kMaxCategories);
            break;
        }
        // Still owned by the palette, so good only while the palette lives.
        out.push_back(reinterpret_cast<dictionary *>(d));
    }
    return out;
}

std::vector<symbol *> classes_of(dictionary *category, const char *key)
{
    std::vector<symbol *> out;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(category, S(key), &ac, &av) != RUV_ERR_NONE) return out;
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == atomtype_sym && *atom_getsym(av + i)->name)
            out.push_back(atom_getsym(av + i));
    return out;
}

void send_remap(object *icon, const char *list, jrgba from, jrgba to)
{
    atom av[8];
    const double values[8] = {from.red, from.green, from.blue, from.alpha,
                              to.red,   to.green,   to.blue,   to.alpha};
    for (int i = 0; i < 8; ++i) atom_setfloat(av + i, values[i]);
    object_method_typed(icon, S(list), 8, av, nullptr);
}

// The box starts off the canvas until layout() places it. `extra` is joined straight on to the
// font attributes, so it must begin with a space.
object *make_comment(t_palettepopup *x, bool bold, const char *extra)
{
    const std::string font = system_font_name();
    return newobject_sprintf(x->patcher,
                             "@ruvclass comment @patching_rect -100 -100 1 1 @fontsize 11.6 @fontname %s%s%s "
                             "@text \"\"",
                             word(font.c_str()).c_str(), bold ? " @fontface 1" : "", extra ? extra : "");
}

object *make_line(t_palettepopup *x, const char *extra)
{
    // The line boxes belong to a bundle that may be missing.
    if (!class_findbyname(S("box"), S("vell.line"))) return nullptr;
    object *line = newobject_sprintf(x->patcher, "@ruvclass vell.line @patching_rect -100 -100 1 1%s", extra);
    if (line) jcolor_linkcolor(line, S("toolbar_disabled_active"), S("linecolor"));
    return line;
}

double label_text_width(object *label)
{
    symbol *text = object_attr_getsym(label, S("text"));
    if (!text) return 0;
    // Bold, as make_comment makes the labels, so that the measured width fits the drawn one.
    t_jfont *font = jfont_create(system_font_name().c_str(), JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, kLabelFontSize);
    if (!font) return 0;
    double width = 0, height = 0;
    jfont_text_measure(font, text->name, &width, &height);
    jfont_destroy(font);
    return width;
}

// ---- layout ----

void layout(t_palettepopup *x, bool labelsToo)
{
    const std::vector<object *> &icons = shown_icons(x);
    // With tabs the size follows the fullest category, not the one shown, so switching category
    // changes neither the window nor the places of the labels.
    const PalettePopupLayout l =
        palettepopup_layoutfor(static_cast<long>(icons.size()), x->categories, x->largest);
    x->rows = l.rows;
    x->columns = l.columns;
    x->width = l.width;
    x->height = l.height;
    const bool tabs = x->categories >= 2;
    // The rectangle is read first so that only its size changes. While the window is being built
    // there is no view yet, and defrect carries the size instead.
    if (live(x->view)) {
        rect r{};
        if (object_attr_get_rect(x->view, S("rect"), &r) == RUV_ERR_NONE) {
            r.width = x->width;
            r.height = x->height;
            object_attr_set_rect(x->view, S("rect"), &r);
        }
    }
    for (size_t k = 0; k < icons.size() && x->columns > 0; ++k) {
        // Fills the grid row by row: with 15 columns and no tabs, icon 16 lies in row 1, column 1,
        // at 32 + 8 + 4 = 44 both ways.
        const long i = static_cast<long>(k) / x->columns, j = static_cast<long>(k) % x->columns;
        place(icons[k], kCell * j + kLeft + kIconInset, kCell * i + kLeft + kIconInset + (tabs ? kTabs : 0),
              kIcon, kIcon);
    }
    // Top of the text below the grid: 32 + 17 = 49 for one row, or 82 with tabs. icon_entered
    // works out the same value, so the two must change together.
    const double y0 = kCell * x->rows + 17 + (tabs ? kTabs : 0);
    if (live(x->separator)) {
        rect r{};
        jbox_get_patching_rect(x->separator, &r);
        place(x->separator, 0, y0, x->width, r.height);
    }
    place(x->title, kLeft, y0, 100, 0);
    place(x->description, 108, y0, x->width - 108, 0);
    if (labelsToo && x->categories > 0) {
        double widths[kMaxCategories] = {};
        double total = 0;
        for (long c = 0; c < x->categories; ++c) {
            widths[c] = label_text_width(x->labels[c]);
            total += widths[c] + 6;
        }
        // Spreads the labels over the width less 8 on either side. Text widths of 40, 50 and 60
        // give a total of 168; in a window 336 wide the gap is (320 - 168) / 2 + 3 = 79, and the
        // labels start at 8, 130 and 262. Tabs mean at least two categories, so the divisor is
        // never 0.
        const double gap = tabs ? (x->width - 16 - total) / static_cast<double>(x->categories - 1) + 3 : 3;
        // Without tabs the single label lies where the title goes, which is why icon_entered hides
        // it before writing a title.
        const double top = tabs ? 5 : y0;
        double left = kLeft;
        for (long c = 0; c < x->categories; ++c) {
            const double w = widths[c] + 3;
            place(x->labels[c], left, top, w, 30);
            place(x->screens[c], left, top, w, 30);
            x->labelx[c] = left;
            x->labelwidth[c] = w;
            left += w + gap;
        }
    }
    if (tabs && x->current >= 0 && x->current < x->categories)
        place(x->underline, x->labelx[x->current] + 2, 25, x->labelwidth[x->current], 3);
}

// ---- showing ----

void showcatintro(t_palettepopup *x, bool show)
{
    for (long c = 0; c < x->categories; ++c) {
        if (live(x->labels[c])) object_attr_setlong(x->labels[c], S("hidden"), show ? 0 : 1);
        if (live(x->screens[c])) object_attr_setlong(x->screens[c], S("hidden"), show ? 0 : 1);
    }
}

void set_comment(object *comment, symbol *text)
{
    if (!live(comment)) return;
    atom a;
    atom_setsym(&a, text ? text : S(""));
    object_method_typed(comment, S("set"), 1, &a, nullptr);
}

symbol *digest_of(symbol *name)
{
    dictionary *info = object_refpage_get_class_info_fromclassname_ex(S("box"), name);
    if (!info) return S("");
    const char *text = nullptr;
    symbol *out = S("");
    // Made a symbol before `info` is freed, so the digest outlives the dictionary it was read
    // from.
    if (dictionary_getstring(info, S("digest"), &text) == RUV_ERR_NONE && text) out = S(text);
    object_free(info);
    return out;
}

void icon_entered(t_palettepopup *x, object *icon)
{
    if (x->categories == 1) showcatintro(x, false);
    symbol *name = object_attr_getsym(icon, S("dataname"));
    if (!name) name = S("");
    std::string title = name->name;
    // A class with a shortcut shows it after the name: `button` with `b` reads `button  (b)`, with
    // thin spaces inside the brackets.
    if (symbol *shortcut = interface_lookupinsertobj(name); shortcut && *shortcut->name)
        title += std::string("  (\u2009") + shortcut->name + "\u2009)";
    set_comment(x->title, S(title.c_str()));
    set_comment(x->description, digest_of(name));
    const double y0 = kCell * x->rows + 17 + (x->categories >= 2 ? kTabs : 0);
    place(x->description, 108, y0, x->width - 108, 0);
}

// Compares pointers only, so a sender that is not one of the icons is never looked into.
bool is_icon(t_palettepopup *x, void *sender)
{
    for (long c = 0; c < kMaxCategories; ++c)
        for (object *icon : *x->icons[c])
            if (icon == sender) return true;
    return false;
}

// Frees no boxes, as they go with their patcher. The vectors are emptied but stay allocated for
// the next window.
void forget_boxes(t_palettepopup *x)
{
    x->title = x->description = x->separator = x->underline = nullptr;
    for (long c = 0; c < kMaxCategories; ++c) {
        x->labels[c] = x->screens[c] = nullptr;
        x->icons[c]->clear();
    }
}

void untick(t_palettepopup *x)
{
    if (!x->command) return;
    jmenu_command_setstate(x->command, 0);
    if (live(x->owner)) object_method(x->owner, S("commandupdate"));
}

// Lets go of the palette's patcher and everything in it.
void release_patcher(t_palettepopup *x)
{
    object *p = x->patcher;
    if (!p) return;
    // The icons, the view and the patcher are detached before the free below, so that its messages
    // do not come back to palettepopup_notify.
    for (long c = 0; c < kMaxCategories; ++c)
        for (object *icon : *x->icons[c])
            if (live(icon)) object_detach_byptr(x, icon);
    if (live(x->view)) object_detach_byptr(x, x->view);
    object_detach_byptr(x, p);
    // Cleared before object_free, so that anything calling back meanwhile finds no window rather
    // than a dying one.
    x->patcher = nullptr;
    x->view = nullptr;
    forget_boxes(x);
    if (live(p)) object_free(p);
}

// Makes the patcher, fills it, lays it out and only then shows it. If the patcher cannot be made,
// x->patcher stays null and the next double click tries again.
void palettepopup_createwindow(t_palettepopup *x)
{
    const std::string title = str_tr("Palette");
    // The size given here is provisional; defrect is set again once layout() has worked out the
    // real one.
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarvisible 0 @noedit 1", 200.0, 200.0,
        600.0, 400.0, word(title.c_str()).c_str());
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!x->patcher) {
        object_error(&x->ob, "palettepopup: the palette window could not be made");
        return;
    }
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    object_attach_byptr(x, x->patcher);
    jcolor_linkcolor(x->patcher, S("formatpalette_background"), S("locked_bgcolor"));

    x->title = make_comment(x, true, nullptr);
    x->description = make_comment(x, false, nullptr);
    for (object *c : {x->title, x->description})
        if (c) jcolor_linkcolor(c, S("ruvwindow_posttext"), S("textcolor"));
    x->separator = make_line(x, "");
    x->underline = make_line(x, " @border 2");

    const std::vector<dictionary *> cats = categories_of(x->palette);
    x->categories = static_cast<long>(cats.size());
    x->largest = 0;
    const jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    for (long c = 0; c < x->categories; ++c) {
        std::vector<symbol *> names = classes_of(cats[c], "primary_classes");
        for (symbol *s : classes_of(cats[c], "secondary_classes")) names.push_back(s);
        for (symbol *name : names) {
            const std::string file = word((std::string(name->name) + ".svg").c_str());
            object *icon = newobject_sprintf(x->patcher,
                                             "@ruvclass svgcolor @patching_rect -100 -100 1 1 @filename %s "
                                             "@dataname %s @dataindex %ld",
                                             file.c_str(), word(name->name).c_str(), c);
            // A class whose icon cannot be made takes no cell, since layout() goes by the vector.
            if (!icon) continue;
            send_remap(icon, "remap_global", white, colour("formatpalette_background", white));
            send_remap(icon, "remap_off", black, colour("toolbar_enabled_off", black));
            send_remap(icon, "remap_mouseover", black, colour("toolbar_active_unique", black));
            // Without this the icon's mouse messages would not reach palettepopup_notify.
            object_attach_byptr(x, icon);
            x->icons[c]->push_back(icon);
        }
        x->largest = std::max(x->largest, static_cast<long>(x->icons[c]->size()));
    }
    const jrgba off = colour("toolbar_enabled_off", black);
    char textcolor[128];
    std::snprintf(textcolor, sizeof textcolor, " @textcolor %.2f %.2f %.2f %.2f", off.red, off.green,
                  off.blue, off.alpha);
    for (long c = 0; c < x->categories; ++c) {
        x->labels[c] = make_comment(x, true, textcolor);
        symbol *name = nullptr;
        if (dictionary_getsym(cats[c], S("name"), &name) == RUV_ERR_NONE && name && *name->name)
            set_comment(x->labels[c], S(str_tr(name->name)));
        // A single category leaves nothing to switch to, so it gets no click screen.
        if (x->categories >= 2) {
            x->screens[c] =
                newobject_sprintf(x->patcher, "@ruvclass clickscreen @patching_rect -100 -100 1 1");
            if (x->screens[c]) object_attr_setobj(x->screens[c], S("listener"), &x->ob);
        }
    }
    // The remembered category may come from a larger palette: 4 becomes 2 where there are three
    // categories.
    x->current = x->categories > 0 ? std::clamp<long>(g_last_category, 0, x->categories - 1) : 0;

    // Places the current category's icons only; the others stay off the canvas where they were
    // made.
    layout(x, true);
    rect def{0, 0, x->width, x->height};
    object_attr_set_rect(x->patcher, S("defrect"), &def);
    object_method(x->patcher, S("vis"));
    // Fetched once vis has opened the window, and attached so that its hiding is noticed.
    x->view = jpatcher_get_firstview(x->patcher);
    if (live(x->view)) object_attach_byptr(x, x->view);
}

// ---- the class ----

void palettepopup_dblclick(t_palettepopup *x)
{
    if (x->patcher)
        object_method(x->patcher, S("vis"));
    else
        palettepopup_createwindow(x);
}

void palettepopup_notify(t_palettepopup *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // The patcher is already being freed, so everything is let go as in release_patcher but
        // without a second free.
        if (sender && sender == x->patcher) {
            for (long c = 0; c < kMaxCategories; ++c)
                for (object *icon : *x->icons[c])
                    if (live(icon)) object_detach_byptr(x, icon);
            if (live(x->view)) object_detach_byptr(x, x->view);
            object_detach_byptr(x, x->patcher);
            x->patcher = nullptr;
            x->view = nullptr;
            forget_boxes(x);
            untick(x);
        } else if (sender && sender == x->view) {
            x->view = nullptr;
        }
        return;
    }
    if (msg == S("attr_modified") && sender && sender == x->view && data) {
        // Hiding the window ends it when there is a command. The patcher must not be freed inside
        // a message from its own view, so the qelem does it later.
        if (object_method(data, S("getname")) == S("visible") &&
            object_attr_getlong(x->view, S("visible")) == 0 && x->command) {
            untick(x);
            qelem_set(x->release);
        }
        return;
    }
    if (!is_icon(x, sender)) return;
    auto *icon = static_cast<object *>(sender);
    if (msg == S("mouseenter")) {
        icon_entered(x, icon);
    } else if (msg == S("mouseleave")) {
        set_comment(x->title, S(""));
        set_comment(x->description, S(""));
    } else if (msg == S("mouseup")) {
        symbol *name = object_attr_getsym(icon, S("dataname"));
        if (live(x->owner) && name) {
            atom a;
            atom_setsym(&a, name);
            object_method_typed(x->owner, S("insertincenter"), 1, &a, nullptr);
        }
    }
}

void palettepopup_clickscreen_mousedown(t_palettepopup *x, object *screen, object *, pt, long)
{
    for (long c = 0; c < x->categories; ++c)
        if (x->screens[c] == screen) palettepopup_switchtocategory(&x->ob, c);
}

void palettepopup_release(t_palettepopup *x)
{
    release_patcher(x);
}

void *palettepopup_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_palettepopup *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = x->view = nullptr;
    x->title = x->description = x->separator = x->underline = nullptr;
    for (long c = 0; c < kMaxCategories; ++c) {
        x->labels[c] = x->screens[c] = nullptr;
        x->labelx[c] = x->labelwidth[c] = 0;
        x->icons[c] = new std::vector<object *>();
    }
    x->rows = x->columns = 0;
    x->width = x->height = 0;
    x->palette = nullptr;
    x->categories = x->current = x->largest = 0;
    x->owner = nullptr;
    x->command = nullptr;
    x->release = qelem_new(x, M(palettepopup_release));
    return x;
}

void palettepopup_free(t_palettepopup *x)
{
    // Goes first, so that no queued release can run on a popup that is going away.
    if (x->release) qelem_free(x->release);
    // Walks the icon vectors, so it must come before they are deleted.
    release_patcher(x);
    for (long c = 0; c < kMaxCategories; ++c) delete x->icons[c];
    if (x->palette) object_free(x->palette);
}

void webtest_notify(object *, symbol *, symbol *, void *, void *) {}

void *webtest_new(symbol *, long, atom *)
{
    return object_alloc(g_webtest);
}

void make_classes()
{
    ruvclass *c = class_new("palettepopup", M(palettepopup_new), M(palettepopup_free), sizeof(t_palettepopup),
                            nullptr, atomtype_gimme, 0);
    class_addmethod(c, M(palettepopup_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(palettepopup_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(palettepopup_clickscreen_mousedown), "clickscreen_mousedown", atomtype_cant, 0);
    class_register(S("box"), c);
    g_class = c;

    ruvclass *w = class_new("webtest", M(webtest_new), nullptr, sizeof(object), nullptr, atomtype_gimme, 0);
    class_addmethod(w, M(webtest_notify), "notify", atomtype_cant, 0);
    class_register(S("box"), w);
    g_webtest = w;
}

t_palettepopup *popup_of(object *x)
{
    // The class check guards the cast, so the calls below can be given null or another kind of
    // object and leave it alone.
    return live(x) && object_class(x) == g_class ? reinterpret_cast<t_palettepopup *>(x) : nullptr;
}

}  // namespace

void palettepopup_initclass(void)
{
    DeferredMaker making(palettepopup_initclass);
    if (!making.first()) return;
    // Made before the popup, whose tabs are clickscreen boxes.
    clickscreen_initclass();
    make_classes();
}

// Works from counts alone and touches no window. `n`, the icons shown, matters without tabs, and
// `largest` matters with them.
PalettePopupLayout palettepopup_layoutfor(long n, long categories, long largest)
{
    PalettePopupLayout l{};
    double grid = kCell;
    if (categories < 2) {
        long q = n / 17, e = 17;
        const long r = n % 17;
        // Narrows the grid to even out a last row that is nearly full. For n = 29, rows of 17
        // would leave 12, so e = 17 - 5 / 2 = 15 and the rows hold 15 and 14. For n = 20 only 3
        // are left over, and the rows stay 17 and 3.
        if (r >= 12 && n >= 17) {
            e = 17 - (17 - r) / (q + 1);
            q = n / e;
        }
        l.rows = q + (n % e != 0 ? 1 : 0);
        l.columns = l.rows == 1 ? n : e;
        grid = l.rows == 1 ? kCell : kCell * static_cast<double>(l.rows);
    } else {
        l.rows = 1;
        l.columns = largest;
    }
    // Up to 7 columns the width is held at 240, which is 7 * 32 + 16; ten columns give 336.
    l.width = l.columns > 7 ? kCell * static_cast<double>(l.columns) + 16 : 240;
    // Two rows without tabs give 64 + 49 = 113, one row with tabs 32 + 82 = 114. Either way 32
    // pixels remain below the y0 of layout().
    l.height = grid + (categories >= 2 ? 82 : 49);
    return l;
}

void palettepopup_setpalette(object *popup, dictionary *palette)
{
    t_palettepopup *x = popup_of(popup);
    if (!x) return;
    if (x->palette) object_free(x->palette);
    // A clone, so the caller keeps its own dictionary. An open window is not rebuilt; the new
    // palette is read when the next one is made.
    x->palette = palette ? dictionary_clone(palette) : nullptr;
}

void palettepopup_setowner(object *popup, object *view, symbol *command)
{
    if (t_palettepopup *x = popup_of(popup)) {
        x->owner = view;
        x->command = command && *command->name ? command : nullptr;
    }
}

object *palettepopup_getpatcher(object *popup)
{
    t_palettepopup *x = popup_of(popup);
    return x ? x->patcher : nullptr;
}

// Null also when there is no window or the box could not be made. `category` matters for icons
// alone, where `index` counts within that category.
object *palettepopup_getbox(object *popup, const char *part, long index, long category)
{
    t_palettepopup *x = popup_of(popup);
    if (!x || !x->patcher || !part) return nullptr;
    const std::string p = part;
    if (p == "title") return x->title;
    if (p == "description") return x->description;
    if (p == "separator") return x->separator;
    if (p == "underline") return x->underline;
    if (p == "label" || p == "screen") {
        if (index < 0 || index >= x->categories) return nullptr;
        return p == "label" ? x->labels[index] : x->screens[index];
    }
    if (p == "icon") {
        if (category < 0 || category >= kMaxCategories) return nullptr;
        const std::vector<object *> &icons = *x->icons[category];
        return index >= 0 && index < static_cast<long>(icons.size()) ? icons[static_cast<size_t>(index)]
                                                                     : nullptr;
    }
    return nullptr;
}

long palettepopup_getcurrentcategory(object *popup)
{
    t_palettepopup *x = popup_of(popup);
    return x ? x->current : -1;
}

void palettepopup_switchtocategory(object *popup, long index)
{
    t_palettepopup *x = popup_of(popup);
    // Before a window has been built categories is 0, so every index is turned away.
    if (!x || index == x->current || index < 0 || index >= x->categories) return;
    if (x->categories >= 2)
        for (object *icon : *x->icons[x->current]) place(icon, kOffCanvas, kOffCanvas, 10, 10);
    x->current = index;
    g_last_category = index;
    layout(x, false);
}
