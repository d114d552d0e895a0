// Console search rows: making a row's boxes in the console patcher, their texts and
// layout, the criterion and value menus built from the console's tables of who has
// posted, and the clicks on the row's click screens.
#include "editor/console/searchrow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "editor/console/ruvwindow.h"
#include "editor/console/ruvwindowcontroller.h"
#include "editor/console/searchrow_internal.h"
#include "patcher/view/components/box_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// Builds one row of boxes in the controller's patcher and keeps the row's choice: a criterion, a
// value atom and a follows flag. A press on a click screen fills a menu, pops it up under the
// label and hands the chosen item number to searchrow_choosecriterion or searchrow_choosevalue;
// these store it, and searchrow_update tells the controller and rewrites the labels. A release on
// the minus or plus screen asks the controller to delete or insert a row. Boxes and controller are
// held as plain pointers and tested with live. A row gets its position only once the controller
// lists it and searchrow_resized runs.
struct _searchrow {
    object ob;
    object *criterionlabel, *criterionscreen, *islabel, *valuelabel, *valuescreen;
    object *minusicon, *minusscreen, *plusicon, *plusscreen, *background, *separator;
    long criterion;
    atom value;
    long follows;
    object *controller;
};

namespace {

// Goes through void (*)(void) so that a function of any signature can be handed over as a method.
// The cast drops the signature, so whoever calls the method must pass exactly the arguments the
// function declares.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The same text gives the same symbol pointer, which is why symbols are compared with ==
// throughout.
symbol *S(const char *s)
{
    return gensym(s);
}

ruvclass *g_class = nullptr;
constexpr double kRowHeight = 30;
const char *const kArrow = "  \xe2\x96\xbe";  // two blanks and a small down-pointing triangle

// Box, controller and value pointers can outlive what they point to, so a null test alone would
// not do.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

// The type is tested first, so a symbol or object atom is never read as an integer.
bool is_any(const atom &a)
{
    return atom_gettype(&a) == atomtype_long && atom_getlong(&a) == -1;
}

// Null once the controller is gone; make then creates nothing and its callers get null.
object *patcher_of(t_searchrow *x)
{
    return live(x->controller) ? ruvwindowcontroller_getpatcher(x->controller) : nullptr;
}

// The system font's name, quoted for attribute text.
std::string quoted(symbol *s)
{
    std::string out = "\"";
    // A null symbol gives an empty pair of quotes. Quotes and backslashes in the name are escaped,
    // so a"b becomes "a\"b" and cannot end the attribute's value early.
    for (const char *c = s ? s->name : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

object *make(t_searchrow *x, const std::string &text)
{
    object *p = patcher_of(x);
    // The text goes in as an argument to "%s", so a percent sign in a font or file name is not
    // taken for a format.
    return p ? newobject_sprintf(p, "%s", text.c_str()) : nullptr;
}

object *make_screen(t_searchrow *x)
{
    object *screen = make(x, "@ruvclass clickscreen @patching_rect 0. 0. 100. 100.");
    // The row is the listener, which is how presses arrive at the two clickscreen methods
    // registered in make_class.
    if (screen) object_attr_setobj(screen, S("listener"), x);
    return screen;
}

// extra is appended straight after "@fontface 1", so it must be empty or begin with a blank, as "
// @text is" does. The text is cut at 511 bytes, and extra, coming last, would be the first to go.
object *make_label(t_searchrow *x, const char *extra)
{
    char text[512];
    std::snprintf(
        text, sizeof text,
        "@ruvclass comment @patching_rect 0. 0. 100. 100. @fontname %s @fontsize %.2f @textcolor 0.9 0.9 "
        "0.9 1 @bgcolor 0.8 0. 0. 0. 1 @fontface 1%s",
        quoted(preferences_getsystemfontname()).c_str(), 12.0, extra);
    object *label = make(x, text);
    if (label) jcolor_linkcolor(label, S("ruvwindow_posttext"), S("textcolor"));
    return label;
}

// Converts the numbers to float atoms and sends them as one message named by list; the atom count
// follows from the vector's length.
void send_remap(object *icon, const char *list, std::vector<double> values)
{
    std::vector<atom> av(values.size());
    for (size_t i = 0; i < values.size(); ++i) atom_setfloat(&av[i], values[i]);
    object_method_typed(icon, S(list), static_cast<long>(av.size()), av.data(), nullptr);
}

object *make_icon(t_searchrow *x, const char *file)
{
    // The icon starts outside the visible area at one pixel in size and stays there until
    // searchrow_resized places it.
    object *icon = make(x, std::string("@ruvclass svgcolor @patching_rect -100 -100 1 1 @filename ") + file +
                               " @draggable 0");
    if (!icon) return nullptr;
    send_remap(icon, "remap_global", {1, 1, 1, 1, 1, 1, 1, 0});
    send_remap(icon, "remap_off", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    send_remap(icon, "remap_mouseover", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    jcolor_linkcolor(icon, S("ruvwindow_posttext"), S("off_remap"));
    jcolor_linkcolor(icon, S("ruvwindow_posttext"), S("mouseover_remap"));
    return icon;
}

// Any of these boxes may come out null, and the later code skips those. Each click screen is made
// before the label or icon it serves, so that the visible box lies above it.
void make_objects(t_searchrow *x)
{
    x->criterionscreen = make_screen(x);
    x->criterionlabel = make_label(x, "");
    x->islabel = make_label(x, " @text is");
    x->valuescreen = make_screen(x);
    x->valuelabel = make_label(x, "");
    x->minusscreen = make_screen(x);
    x->minusicon = make_icon(x, "minus.svg");
    x->plusscreen = make_screen(x);
    x->plusicon = make_icon(x, "plus.svg");
    char text[256];
    std::snprintf(text, sizeof text,
                  "@ruvclass vell.line @patching_rect 0 0 100. 100. @linecolor %.2f %.2f %.2f %.2f", 0.5, 0.5,
                  0.5, 1.0);
    // Without a line box class a row has no separator.
    x->separator = class_findbyname(S("box"), S("vell.line")) ? make(x, text) : nullptr;
    std::snprintf(text, sizeof text,
                  "@ruvclass panel @patching_rect 0. 0. 100. 100. @rounded 0 @bgcolor %.2f %.2f %.2f %.2f",
                  0.37, 0.38, 0.39, 1.0);
    x->background = make(x, text);
    if (x->background) {
        jcolor_linkcolor(x->background, S("inspector_background"), S("bgcolor"));
        // Made last, it would cover the row; it goes behind every other box.
        jbox_sendtoback(reinterpret_cast<jbox *>(x->background));
    }
    // Presses on the labels and icons reach the click screens under them.
    for (object *shown : {x->criterionlabel, x->islabel, x->valuelabel, x->minusicon, x->plusicon})
        if (shown) object_attr_setlong(shown, S("ignoreclick"), 1);
}

// Gives the addresses of the fields, not the boxes, so that callers can also set them to null.
// searchrow_new and searchrow_freeobjects both depend on this list: a box field left out of it
// would start uninitialised and never be freed.
std::array<object **, 11> boxes(t_searchrow *x)
{
    return {&x->criterionlabel, &x->criterionscreen, &x->islabel,     &x->valuelabel,
            &x->valuescreen,    &x->minusicon,       &x->minusscreen, &x->plusicon,
            &x->plusscreen,     &x->background,      &x->separator};
}

// Skips a missing box, such as the separator when its class does not exist, so the layout code
// need not check.
void set_rect(object *box, double left, double top, double width, double height)
{
    if (!live(box)) return;
    rect r{left, top, width, height};
    jbox_set_rect_for_sym(box, S("patching_rect"), &r);
}

// A missing box has width 0, because the rectangle starts zeroed.
double width_of(object *box)
{
    rect r{};
    if (live(box)) jbox_get_rect_for_sym(box, S("patching_rect"), &r);
    return r.width;
}

// Truncation is measured against the label's present width less 4 pixels, so the label must have
// its final rectangle before this is called. The arrow is passed apart from the text, as the third
// argument.
void set_label(object *label, const std::string &text)
{
    if (!live(label)) return;
    atom av[3];
    atom_setsym(av, S(text.c_str()));
    atom_setlong(av + 1, std::lround(width_of(label) - 4));
    atom_setsym(av + 2, S(kArrow));
    object_method_typed(label, S("setwithtruncation"), 3, av, nullptr);
}

// A patcher shows its name, another object its class name. An object freed since it was chosen
// gives an empty text, as does an atom of any other type.
std::string value_text(const atom &v)
{
    if (is_any(v)) return str_tr("Any");
    if (atom_gettype(&v) == atomtype_sym) return atom_getsym(&v)->name;
    if (atom_gettype(&v) == atomtype_obj) {
        object *o = static_cast<object *>(atom_getobj(&v));
        if (!live(o)) return "";
        if (object_classname(o) == S("jpatcher")) {
            symbol *name = jpatcher_get_name(o);
            return name ? name->name : "";
        }
        return object_classname(o)->name;
    }
    return "";
}

void set_menutext(t_searchrow *x)
{
    set_label(x->criterionlabel, searchrow_criteriatostring(x->criterion));
    set_label(x->valuelabel, value_text(x->value));
}

// ---- menus ----------------------------------------------------------------------------

std::vector<object *> table_objects(hashtab *t)
{
    std::vector<object *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (t && hashtab_getkeys(t, &n, &keys) == RUV_ERR_NONE)
        for (long i = 0; i < n; ++i) out.push_back(reinterpret_cast<object *>(keys[i]));
    if (keys) sysmem_freeptr(keys);
    return out;
}

std::string patcher_name(object *p)
{
    symbol *name = live(p) ? jpatcher_get_name(p) : nullptr;
    return name ? name->name : "";
}

// Leaves *chosen at 0, meaning no choice, when the view cannot supply the label's component or the
// component is not showing. The view fills c in through its "boxcomponent" method.
void popup_below(t_searchrow *x, t_jpopupmenu *menu, object *label, object *view, long *chosen)
{
    *chosen = 0;
    BoxComponent *c = nullptr;
    if (live(view)) object_method(view, S("boxcomponent"), label, &c);
    if (!c || !c->isShowing()) return;
    // The component's margin is taken off its screen bounds first, so the menu is placed against
    // the inner rectangle.
    const juce::Rectangle<int> area = c->getScreenBounds().reduced(c->getMarginForScreen());
    const rect r{static_cast<double>(area.getX()), static_cast<double>(area.getY()),
                 static_cast<double>(area.getWidth()), static_cast<double>(area.getHeight())};
    *chosen = jpopupmenu_popup_belowrect(menu, 0, &r);
    (void)x;
}

// May return null, and the caller must destroy the menu it gets.
t_jpopupmenu *standard_menu()
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (menu) jpopupmenu_setstandardstyle(menu, 0, 0, 0);
    return menu;
}

// Runs a whole menu inside the press. The controller's busy flag is shared by its rows and lets in
// one menu at a time; a second press while it is set is ignored.
void searchrow_clickscreen_mousedown(t_searchrow *x, object *screen, object *view, pt, long)
{
    if (!live(x->controller)) return;
    char *busy = ruvwindowcontroller_menubusy(x->controller);
    if (!busy || *busy) return;
    *busy = 1;
    // Kept in a local because the row may be freed while the menu is up, and the flag must still
    // be cleared afterwards.
    object *controller = x->controller;
    if (screen == x->criterionscreen) {
        std::vector<std::string> items;
        std::vector<atom> list;
        searchrow_criterionmenu(items);
        if (t_jpopupmenu *menu = standard_menu()) {
            for (size_t i = 0; i < items.size(); ++i)
                jpopupmenu_additem(menu, static_cast<long>(i + 1), items[i].c_str(), nullptr, 0, 0, nullptr);
            long chosen = 0;
            popup_below(x, menu, x->criterionlabel, view, &chosen);
            jpopupmenu_destroy(menu);
            // The row is checked again because it may have been deleted while the menu was open. A
            // menu closed without a choice gives 0 and changes nothing.
            if (live(&x->ob) && chosen > 0) searchrow_choosecriterion(x, chosen);
        }
    } else if (screen == x->valuescreen) {
        std::vector<std::string> items;
        std::vector<atom> list;
        // Read once, before the menu opens, and used both to build the items and to interpret the
        // choice. Reading it again afterwards could give another patcher than the one shown as
        // item 2.
        object *active = ruvwindowcontroller_getactivepatcher(controller);
        searchrow_valuemenu(x, active, items, list);
        if (t_jpopupmenu *menu = standard_menu()) {
            for (size_t i = 0; i < items.size(); ++i)
                jpopupmenu_additem(menu, static_cast<long>(i + 1), items[i].c_str(), nullptr, 0, 0, nullptr);
            long chosen = 0;
            popup_below(x, menu, x->valuelabel, view, &chosen);
            jpopupmenu_destroy(menu);
            if (live(&x->ob) && chosen > 0) searchrow_choosevalue(x, chosen, active, list);
        }
    }
    // The flag's address is fetched afresh, since the controller that holds it may have gone while
    // the menu was open.
    if (live(controller))
        if (char *b = ruvwindowcontroller_menubusy(controller)) *b = 0;
}

// Runs later from the queue, so the controller is checked again; without it there is nobody left
// to ask.
void delete_later(t_searchrow *x, symbol *, long, atom *)
{
    if (live(x->controller)) object_method(x->controller, S("deletesearchrow"), x);
}

void searchrow_clickscreen_mouseup(t_searchrow *x, object *screen, object *, pt, long)
{
    if (!live(x->controller)) return;
    // Deletion is deferred because this method is still running on the row to be deleted.
    // Insertion leaves this row in place and is asked for at once.
    if (screen == x->minusscreen)
        defer_low(x, M(delete_later), nullptr, 0, nullptr);
    else if (screen == x->plusscreen)
        object_method(x->controller, S("insertsearchrow"), x);
}

void *searchrow_alloc()
{
    return object_alloc(g_class);
}

// Freeing a row does not touch its boxes. They go through searchrow_freeobjects, which needs the
// row and so has to be called before it is freed.
void searchrow_free(t_searchrow *) {}

void make_class()
{
    ruvclass *c = class_new("searchrow", nullptr, M(searchrow_free), sizeof(t_searchrow), nullptr, 0, 0);
    // atomtype_cant marks methods called with plain C arguments, so their parameters must match
    // what the click screen sends; nothing converts or checks them.
    class_addmethod(c, M(searchrow_clickscreen_mousedown), "clickscreen_mousedown", atomtype_cant, 0);
    class_addmethod(c, M(searchrow_clickscreen_mouseup), "clickscreen_mouseup", atomtype_cant, 0);
    class_register(S("nobox"), c);
    // searchrow_alloc allocates from this pointer, so no row can be made before the class is.
    g_class = c;
}

}  // namespace

// ---- the C interface -------------------------------------------------------------------------

void searchrow_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}

// Returns null if allocation fails. The boxes themselves may be missing, for instance when the
// controller has no patcher, and the row is still returned.
t_searchrow *searchrow_new(object *controller)
{
    searchrow_initclass();
    auto *x = static_cast<t_searchrow *>(searchrow_alloc());
    if (!x) return nullptr;
    // Nulled before anything else, so that each box field is valid to test even if its box is
    // never made.
    for (object **b : boxes(x)) *b = nullptr;
    x->criterion = SEARCHROW_CLASS;
    atom_setlong(&x->value, -1);
    x->follows = 0;
    x->controller = controller;
    // The row is registered under a unique name before make_objects hands it to the click screens
    // as their listener.
    object_register(S("nobox"), symbol_unique(), x);
    make_objects(x);
    return x;
}

// Any number other than the class and patcher criteria reads as "Object".
const char *searchrow_criteriatostring(long criterion)
{
    if (criterion == SEARCHROW_PATCHER) return str_tr("Patcher");
    if (criterion == SEARCHROW_CLASS) return str_tr("Class");
    return str_tr("Object");
}

// The setters only store, so this has to follow them for a change to take effect. With the
// controller gone the labels are still rewritten.
void searchrow_update(t_searchrow *x)
{
    if (!x) return;
    if (live(x->controller)) object_method(x->controller, S("searchchanged"), x);
    set_menutext(x);
}

void searchrow_resized(t_searchrow *x)
{
    if (!x || !live(x->controller)) return;
    // A negative index means the controller does not list this row, and its boxes then stay where
    // they are.
    const long index = ruvwindowcontroller_searchrowindex(x->controller, x);
    if (index < 0) return;
    const double w = ruvwindowcontroller_viewwidth(x->controller);
    // Rows stack from the top: index 2 starts at 60 and ends at 90.
    const double y0 = kRowHeight * static_cast<double>(index);
    juce::StretchableLayoutManager layout;
    // The items are criterion, gap, "is", gap, value, stretching gap, minus, gap, plus. Each
    // triple is preferred, minimum and maximum size, while setItemLayout takes minimum, maximum
    // and preferred, hence the index order 1, 2, 0 below.
    const double items[9][3] = {{100, 50, 150}, {5, 5, 5},    {12, 12, 12}, {5, 5, 5},   {100, 50, 150},
                                {25, 4, 32768}, {14, 14, 14}, {8, 8, 8},    {14, 14, 14}};
    for (int i = 0; i < 9; ++i) layout.setItemLayout(i, items[i][1], items[i][2], items[i][0]);
    // No components are given: the manager only works out the sizes, which are read back and
    // applied to the patcher boxes.
    juce::Component *none[9] = {};
    layout.layOutComponents(none, 9, 0, 0, std::max(0, static_cast<int>(w - 10)), 30, false, false);
    double s[9];
    for (int i = 0; i < 9; ++i) s[i] = layout.getItemCurrentAbsoluteSize(i);

    // The background spans the full width, while the other parts keep 5 pixels free on each side.
    // For a view 293 wide the layout gets 283, the sum of the preferred sizes: the value starts at
    // 5 + 100 + 5 + 12 + 5 = 127, minus at 252, plus at 274, ending at 288.
    set_rect(x->background, 0, y0, w, kRowHeight);
    // Takes the last pixel line of the 30-pixel band.
    set_rect(x->separator, 0, y0 + 29, w, 1);
    set_rect(x->criterionlabel, 5, y0 + 4, s[0], 20);
    set_rect(x->criterionscreen, 5, y0 + 4, s[0], 20);
    set_rect(x->islabel, 5 + s[0] + s[1], y0 + 4, s[2], 20);
    double left = 5 + s[0] + s[1] + s[2] + s[3];
    set_rect(x->valuelabel, left, y0 + 4, s[4], 20);
    set_rect(x->valuescreen, left, y0 + 4, s[4], 20);
    left += s[4] + s[5];
    // Icons are 14 high at offset 8, which centres them in the band: 8 + 14 + 8 = 30.
    set_rect(x->minusicon, left, y0 + 8, s[6], 14);
    set_rect(x->minusscreen, left, y0 + 8, s[6], 14);
    left += s[6] + s[7];
    set_rect(x->plusicon, left, y0 + 8, s[8], 14);
    set_rect(x->plusscreen, left, y0 + 8, s[8], 14);
    // Comes last because the label texts are truncated to the widths just set.
    set_menutext(x);
}

void searchrow_freeobjects(t_searchrow *x)
{
    if (!x) return;
    for (object **b : boxes(x)) {
        // A box may have been freed already, for example along with its patcher. Clearing the
        // field afterwards makes a second call harmless.
        if (live(*b)) object_free(*b);
        *b = nullptr;
    }
}

long searchrow_getcriterion(t_searchrow *x)
{
    // 0 stands for no row, as the criteria start at 1.
    return x ? x->criterion : 0;
}

// Resets the value to Any, because a value of the old criterion has no meaning under the new one.
// To restore a row, set the criterion first and the value second.
void searchrow_setcriterion(t_searchrow *x, long criterion)
{
    if (!x) return;
    x->criterion = criterion;
    atom_setlong(&x->value, -1);
    x->follows = 0;
}

void searchrow_getvalue(t_searchrow *x, atom *value)
{
    // Copies the atom only; an object in it is not kept alive and may be freed later.
    if (x && value) *value = x->value;
}

// A null value means Any, and follows is reduced to 0 or 1. Neither the controller nor the labels
// hear of it until searchrow_update.
void searchrow_setvalue(t_searchrow *x, const atom *value, long follows)
{
    if (!x) return;
    if (value)
        x->value = *value;
    else
        atom_setlong(&x->value, -1);
    x->follows = follows ? 1 : 0;
}

long searchrow_follows(t_searchrow *x)
{
    return x ? x->follows : 0;
}

object *searchrow_getbox(t_searchrow *x, symbol *part)
{
    if (!x || !part) return nullptr;
    const struct {
        const char *name;
        object *box;
    } parts[] = {{"criterion", x->criterionlabel},
                 {"is", x->islabel},
                 {"value", x->valuelabel},
                 {"minus", x->minusicon},
                 {"plus", x->plusicon},
                 {"background", x->background},
                 {"separator", x->separator},
                 {"criterion_screen", x->criterionscreen},
                 {"value_screen", x->valuescreen},
                 {"minus_screen", x->minusscreen},
                 {"plus_screen", x->plusscreen}};
    // An unknown part name gives null, just like a part whose box is missing.
    for (const auto &p : parts)
        if (part == S(p.name)) return p.box;
    return nullptr;
}

// ---- menus, apart from their popping up --------------------------------------------------------

void searchrow_criterionmenu(std::vector<std::string> &items)
{
    // The order must match the SEARCHROW_ constants, because searchrow_choosecriterion takes the
    // item number as the criterion itself.
    items = {str_tr("Class"), str_tr("Patcher"), str_tr("Object")};
}

void searchrow_valuemenu(t_searchrow *x, object *active, std::vector<std::string> &items,
                         std::vector<atom> &list)
{
    // "Any" is put in even without a row or console, and it has no entry in list. items is thus
    // always one longer than list, and each branch below must add to both together.
    items.assign(1, str_tr("Any"));
    list.clear();
    ruvwindow *console = ruvwindow_get();
    if (!x || !console) return;
    atom a;
    if (x->criterion == SEARCHROW_CLASS) {
        long n = 0;
        symbol **keys = nullptr;
        if (hashtab_getkeys(console->classes, &n, &keys) == RUV_ERR_NONE)
            for (long i = 0; i < n; ++i) {
                items.push_back(keys[i]->name);
                atom_setsym(&a, keys[i]);
                list.push_back(a);
            }
        if (keys) sysmem_freeptr(keys);
    } else if (x->criterion == SEARCHROW_PATCHER) {
        if (live(active)) {
            char text[1024];
            // The translated text is used as a format, so every translation must keep exactly one
            // %s. Longer results are cut at 1023 bytes.
            std::snprintf(text, sizeof text, str_tr("%s (this patcher)"), patcher_name(active).c_str());
            items.push_back(text);
            atom_setobj(&a, active);
            list.push_back(a);
        }
        // The active patcher already stands first as item 2, so it is left out here to avoid
        // listing it twice.
        for (object *p : table_objects(console->patchers))
            if (live(p) && p != active) {
                items.push_back(patcher_name(p));
                atom_setobj(&a, p);
                list.push_back(a);
            }
    } else {
        for (object *o : table_objects(console->objects)) {
            if (!live(o)) continue;
            std::string postname;
            // The class and the method are both checked before the call. A print called foo in
            // patcher demo reads "print foo (in demo)"; without a postname it reads "print (in
            // demo)".
            if (object_classname(o) == S("print") && zgetfn(o, S("postname"))) {
                symbol *name = nullptr;
                object_method(o, S("postname"), &name);
                if (name) postname = name->name;
            }
            char text[1024];
            std::snprintf(text, sizeof text, "%s %s%s(in %s)", object_classname(o)->name, postname.c_str(),
                          postname.empty() ? "" : " ", patcher_name(object_patcher(o)).c_str());
            items.push_back(text);
            atom_setobj(&a, o);
            list.push_back(a);
        }
    }
}

void searchrow_choosecriterion(t_searchrow *x, long item)
{
    // Picking the criterion already set does nothing, so the row keeps its value.
    if (!x || item < 1 || item > 3 || item == x->criterion) return;
    searchrow_setcriterion(x, item);
    searchrow_update(x);
}

void searchrow_choosevalue(t_searchrow *x, long item, object *active, const std::vector<atom> &list)
{
    if (!x || item < 1) return;
    if (item == 1) {
        searchrow_setvalue(x, nullptr, 0);
    } else {
        // Item 1 was handled above, so the subtraction cannot go below zero: item 2 is list[0],
        // item 4 is list[2].
        const size_t k = static_cast<size_t>(item - 2);
        if (k >= list.size()) return;
        // Only the "this patcher" entry follows. With no active patcher, item 2 is an ordinary
        // patcher from the table, and live(active) keeps it from being marked.
        const long follows = x->criterion == SEARCHROW_PATCHER && item == 2 && live(active) ? 1 : 0;
        searchrow_setvalue(x, &list[k], follows);
    }
    searchrow_update(x);
}
