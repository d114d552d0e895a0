// The box class searchentry: a one-line search field (the box's text field) with a
// magnifier, a clear button and a popup of the recent searches that every search entry
// of the application shares. The text goes out as a message whose selector is the
// whole text, and clients hear "searchtext", "searchentry_enter" and "openquery".
// Output, display and the menu's choice run from queue elements on the main thread, so
// that repeated requests coalesce into one run with the text current then.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "findwell.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/byteorder.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/linklist.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace findwell {
namespace {

// Keeps the current text in x->text and carries it between messages, the text field, the shared
// history and the outlet. Most paths store the text first and then set a queue element, whose
// function reads x->text when it runs. The record begins with its jbox, so one pointer serves as
// entry and as box. searchentry_initclass has to run first, because searchentry_new creates
// nothing while s_class is null. The first entry created also makes the history list, whose fixed
// leading rows menu_qfn and add_search find by position.
struct t_searchentry {
    jbox b;
    object *display;  // queue elements ("sysqelem")
    object *output;
    symbol *text;
    outlet *out;
    long invisible;
    symbol *shape;
    symbol *emptytext;
    symbol *annotation_name;
    long output_on_keypress;
    // 0 means no popup, 2 a history without the file browser row, and other values a history with
    // it.
    long has_history_popup;
    object *menu;
    // Zero-based row of s_history picked last. Popup item ids are one higher, so row 4 is item 5.
    long lastchosen;
    char deboss;
    long indent;
    symbol *searchtype;
    char showmagnifier;
    jrgba bgcolor, textcolor, hilitecolor;
    bool showing;  // the display's own settext is not the user typing
};

constexpr long kBoxFlags = 2379;
ruvclass *s_class = nullptr;
linklist *s_history = nullptr;  // shared by every search entry; lives as long as the application

// Erases the signature by way of a plain function pointer, since the class and queue calls take
// one method type. The compiler no longer checks the arguments, so a handler's parameters must
// agree with the type it is registered under.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

object *field(t_searchentry *x)
{
    return jbox_get_textfield(&x->b.ob);
}

// Symbols are interned, so comparing pointers compares names. Any other shape name is treated as
// rounded.
bool rectangular(const t_searchentry *x)
{
    return x->shape == S("rectangular");
}

// Never yields null, even for a missing or non-symbol argument, which lets display_qfn read
// x->text->name without a test.
symbol *text_or_empty(long argc, atom *argv)
{
    return argc > 0 && argv && argv[0].type == atomtype_sym ? atom_getsym(argv) : S("");
}

// ---- the shared history -------------------------------------------------------------------

void append_entry(symbol *text, long flags, symbol *marker)
{
    t_symobject *e = symobject_new(text);
    if (!e) return;
    e->flags = flags;
    // The marker identifies the clear row to add_search, whose visible label depends on the
    // translation.
    e->data = marker;
    linklist_append(s_history, e);
}

t_symobject *entry(long i)
{
    return static_cast<t_symobject *>(linklist_getindex(s_history, i));
}

// Lays down the fixed rows and drops all recorded searches. With popup 1 they are rows 0 to 3 and
// searches start at row 4; with popup 2 the first row is left out and searches start at row 3. A
// change of this order has to be matched in menu_qfn and add_search.
void rebuild_history(long popup)
{
    // history_set can arrive while the first entry is still being created, before the list exists.
    // searchentry_new then builds the rows itself.
    if (!s_history) return;
    linklist_clear(s_history);
    if (popup != 2) append_entry(gensym_tr("Search in File Browser"), 0, nullptr);
    append_entry(gensym_tr("Clear Recent Searches"), 1, S("clear"));
    append_entry(S("-"), 0, nullptr);
    append_entry(gensym_tr("Recent Searches"), 1, nullptr);
}

void add_search(symbol *text)
{
    if (!s_history) return;
    const long n = linklist_getsize(s_history);
    bool known = false;
    // Interned symbols make the pointer test a test for the same spelling. A repeated search keeps
    // its old place instead of moving to the end.
    for (long i = 0; i < n && !known; ++i)
        if (t_symobject *e = entry(i); e && e->sym == text) known = true;
    if (!known) append_entry(text, 0, nullptr);
    // The clear row starts with flag 1, not choosable, and is released here once there is
    // something to clear. It is row 0 when popup is 2 and row 1 otherwise, so both places are
    // tried.
    if (t_symobject *e = entry(0); e && e->data == S("clear"))
        e->flags = 0;
    else if (t_symobject *e1 = entry(1); e1 && e1->data == S("clear"))
        e1->flags = 0;
}

// ---- the queued work ------------------------------------------------------------------------

void notify_text(t_searchentry *x)
{
    object_notify(x, S("searchtext"), x->text);
}

// Outlet first, then clients: whatever is patched to the outlet has handled the text before
// "searchtext" is heard.
void output_qfn(t_searchentry *x, object *)
{
    outlet_anything(x->out, x->text, 0, nullptr);
    notify_text(x);
}

void display_qfn(t_searchentry *x, object *)
{
    if (object *tf = field(x)) {
        // settext may come back as a textchanged message. The flag makes searchentry_textchanged
        // ignore it, so showing a text does not send it out as well.
        x->showing = true;
        object_method(tf, S("settext"), x->text->name);
        x->showing = false;
    }
    jbox_redraw(&x->b);
}

// Asks the owning patcher, found under "#P", to select this box. Without a usable patcher it does
// nothing.
void select_box(t_searchentry *x)
{
    object *patcher = nullptr;
    object_obex_lookup(x, S("#P"), &patcher);
    if (!patcher || object_isnogood(patcher)) return;
    atom a;
    atom_setobj(&a, &x->b.ob);
    typedmess(patcher, S("selectbox"), 1, &a);
}

void menu_qfn(t_searchentry *x, object *)
{
    const long c = x->lastchosen;
    // Brings both layouts to one numbering. With popup 2, picking the clear row gives c = 0 and k
    // = 1, the same k that row 1 gives in the full layout.
    const long k = x->has_history_popup == 2 ? c + 1 : c;
    if (k == 0) {
        object_notify(x, S("openquery"), nullptr);
    } else if (k == 1) {
        // The list is shared, so clearing here empties the recent searches of every entry.
        rebuild_history(x->has_history_popup);
    } else if (t_symobject *e = s_history ? entry(c) : nullptr) {
        x->text = e->sym;
        // Called directly so that the field already shows the text when the box is selected; the
        // output still waits for its queue element.
        display_qfn(x, nullptr);
        sysqelem_set(x->output);
        select_box(x);
    }
}

// ---- messages ---------------------------------------------------------------------------------

void searchentry_bang(t_searchentry *x)
{
    sysqelem_set(x->output);
}

// Stores the text at once but shows it later, and sends nothing out. A bang that follows therefore
// outputs the new text even if the field has not been refreshed yet.
void searchentry_set(t_searchentry *x, symbol *, long argc, atom *argv)
{
    x->text = text_or_empty(argc, argv);
    sysqelem_set(x->display);
}

void searchentry_go(t_searchentry *x, symbol *s, long argc, atom *argv)
{
    searchentry_set(x, s, argc, argv);
    sysqelem_set(x->output);
}

// Bypasses the queue, so the field has been updated by the time the message returns. Neither the
// outlet nor the clients hear of it.
void searchentry_setimmediate(t_searchentry *x, symbol *, long argc, atom *argv)
{
    x->text = text_or_empty(argc, argv);
    display_qfn(x, nullptr);
}

// Clients are told directly through notify_text and the outlet stays silent, unlike output_qfn,
// which serves both.
void searchentry_clear(t_searchentry *x)
{
    searchentry_setimmediate(x, nullptr, 0, nullptr);
    select_box(x);
    notify_text(x);
}

// Leaves the selection alone and notifies nobody, and the field follows from the queue.
void searchentry_safeclear(t_searchentry *x)
{
    x->text = S("");
    sysqelem_set(x->display);
}

void searchentry_select(t_searchentry *x)
{
    select_box(x);
}

// Works on the patcher's first view, and without one there is nothing to highlight.
void searchentry_selectall(t_searchentry *x)
{
    object *patcher = nullptr;
    object_obex_lookup(x, S("#P"), &patcher);
    object *view = patcher && !object_isnogood(patcher) ? jpatcher_get_firstview(patcher) : nullptr;
    if (!view) return;
    atom a[2];
    atom_setlong(a, 0);
    // The region from 0 to -1 stands for the whole text, whatever its length.
    atom_setlong(a + 1, -1);
    object_method_typed(view, S("seteditboxhighlightedregion"), 2, a, nullptr);
}

void searchentry_nothing(t_searchentry *) {}

// ---- painting ---------------------------------------------------------------------------------

void deboss_background(t_jgraphics *g, double w, double h, double r)
{
    // A gradient, dark at the top and lighter at the bottom, fills the shape inset by 1. The white
    // shape inset by 2 then covers all but a rim one unit wide, which gives the sunken look. If no
    // pattern can be made, the white is still drawn.
    if (t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h)) {
        jgraphics_pattern_add_color_stop_rgba(p, 0, 132 / 255.0, 132 / 255.0, 132 / 255.0, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 224 / 255.0, 224 / 255.0, 224 / 255.0, 1);
        jgraphics_set_source(g, p);
        jgraphics_rectangle_rounded(g, 1, 1, w - 2, h - 2, r, r);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_rectangle_rounded(g, 2, 2, w - 4, h - 4, r, r);
    jgraphics_fill(g);
    const double grey = 217 / 255.0;
    jgraphics_set_source_rgba(g, grey, grey, grey, 1);
    jgraphics_move_to(g, r / 2, 2.5);
    jgraphics_line_to(g, w - r / 2, 2.5);
    jgraphics_move_to(g, r / 2, h - 1.5);
    jgraphics_line_to(g, w - r / 2, h - 1.5);
    jgraphics_stroke(g);
}

void searchentry_paint(t_searchentry *x, object *view)
{
    if (x->invisible) return;
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g) return;
    rect r{};
    // Width and height come from the rectangle in this view, and all drawing below is relative to
    // the box's own corner.
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    const double w = r.width, h = r.height;
    const double radius = rectangular(x) ? 5 : 20;
    if (x->deboss) {
        deboss_background(g, w, h, radius);
    } else {
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        jgraphics_rectangle_rounded(g, 1, 1, w - 2, h - 2, radius, radius);
        jgraphics_fill(g);
    }
    // The rectangular shape has no magnifier, triangle or clear button. searchentry_mousedown
    // leaves out the same shape, so no hidden button reacts.
    if (rectangular(x)) return;
    const double in = static_cast<double>(x->indent);
    jgraphics_set_source_jrgba(g, &x->textcolor);
    if (x->showmagnifier) {
        jgraphics_set_line_width(g, 2);
        jgraphics_arc(g, in + 10, 9, 4, 0, 2 * M_PI);
        jgraphics_stroke(g);
        jgraphics_move_to(g, in + 13, 12);
        jgraphics_line_to(g, in + 17, 16);
        jgraphics_stroke(g);
    }
    if (x->has_history_popup) {
        // A small triangle pointing down, centred on in + 21. With a height of 21 its tip is at y
        // 12.5 and its upper edge at y 9.5.
        jgraphics_move_to(g, in + 21, h / 2 + 2);
        jgraphics_line_to(g, in + 24, h / 2 - 1);
        jgraphics_line_to(g, in + 18, h / 2 - 1);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }
    // The clear button appears when there is a text. Its disc is centred on (w - 11.5, 10.5), and
    // the cross from w - 14 to w - 9 and from 8 to 13 has the same centre.
    if (x->text && *x->text->name) {
        jgraphics_arc(g, w - 11.5, 10.5, 6.5, 0, 2 * M_PI);
        jgraphics_fill(g);
        // The cross takes the background colour so that it looks cut out of the disc.
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        jgraphics_set_line_width(g, 1.5);
        jgraphics_move_to(g, w - 14, 8);
        jgraphics_line_to(g, w - 9, 13);
        jgraphics_move_to(g, w - 9, 8);
        jgraphics_line_to(g, w - 14, 13);
        jgraphics_stroke(g);
    }
}

// ---- the mouse and keys -------------------------------------------------------------------------

void popup_history(t_searchentry *x, object *view)
{
    jbox_set_mousedragdelta(&x->b.ob, 0);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 12);
    const long n = s_history ? linklist_getsize(s_history) : 0;
    for (long i = 0; i < n; ++i) {
        t_symobject *e = entry(i);
        const char *text = e && e->sym ? e->sym->name : nullptr;
        // Testing text first also covers a null entry, so e is valid in the other branch.
        // Separators take up a row as well, which keeps i + 1 in step with the list.
        if (!text || !*text || *text == '-')
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, i + 1, text, nullptr, 0, e->flags == 1 ? 1 : 0, nullptr);
    }
    const long chosen = view ? jpopupmenu_popup_nearbox(menu, &x->b.ob, view, x->lastchosen + 1) : 0;
    jpopupmenu_destroy(menu);
    // The choice is stored as a row and handled in menu_qfn, after this mouse handler. Dismissing
    // the menu just selects the box again.
    if (chosen > 0) {
        x->lastchosen = chosen - 1;
        sysqelem_set(x->menu);
    } else {
        select_box(x);
    }
}

void searchentry_mousedown(t_searchentry *x, object *view, double px, double, long)
{
    if (x->invisible || rectangular(x)) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    // In a box 120 wide, a press beyond x = 105 clears and one below 25 opens the history. The
    // clear zone is tested first and wins where the two overlap in a very narrow box.
    if (px > r.width - 15)
        searchentry_clear(x);
    else if (px < 25 && x->has_history_popup)
        popup_history(x, view);
}

// Returns text that is not copied here; both callers intern it immediately and do not keep the
// pointer.
const char *field_text(t_searchentry *x)
{
    char *text = nullptr;
    long size = 0;
    if (object *tf = field(x)) object_method(tf, S("gettextptr"), &text, &size);
    return text ? text : "";
}

long searchentry_keyfilter(t_searchentry *x, object *, long *, long *, long *character)
{
    // 13 is the return key. Other keys give 1 and change nothing here, while a handled return
    // gives 0.
    if (!character || *character != 13) return 1;
    // Read from the field because x->text may lag behind it when output_on_keypress is off.
    x->text = gensym(field_text(x));
    add_search(x->text);
    sysqelem_set(x->output);
    object_notify(x, S("searchentry_enter"), nullptr);
    jbox_redraw(&x->b);
    return 0;
}

void searchentry_textchanged(t_searchentry *x)
{
    // With output_on_keypress off, typing leaves x->text as it was until return is pressed.
    if (x->showing || !x->output_on_keypress) return;
    x->text = gensym(field_text(x));
    sysqelem_set(x->output);
}

// An invisible entry must not start text editing when clicked.
void editonclick_from_invisible(t_searchentry *x)
{
    if (object *tf = field(x)) textfield_set_editonclick(tf, x->invisible ? 0 : 1);
}

ruv_err searchentry_notify(t_searchentry *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The entry is attached to itself in searchentry_new, so its own attribute changes arrive
    // here. That is how attributes without a setter of their own get repainted.
    if (sender == x && msg == S("attr_modified")) {
        editonclick_from_invisible(x);
        jbox_redraw(&x->b);
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// ---- attribute setters ------------------------------------------------------------------------

// Hiding the entry clears a text it shows, as the clear button does; painting only draws.
ruv_err invisible_set(t_searchentry *x, void *, long argc, atom *argv)
{
    x->invisible = argc > 0 && argv ? static_cast<long>(atom_getlong(argv)) : 0;
    editonclick_from_invisible(x);
    // The flag is stored before this, so the clearing already happens in the hidden state. The
    // text test avoids a "searchtext" notification when there was nothing to clear.
    if (x->invisible && x->text && *x->text->name) searchentry_clear(x);
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

ruv_err emptytext_set(t_searchentry *x, void *, long argc, atom *argv)
{
    x->emptytext = text_or_empty(argc, argv);
    if (object *tf = field(x)) textfield_set_emptytext(tf, x->emptytext);
    return RUV_ERR_NONE;
}

ruv_err history_set(t_searchentry *x, void *, long argc, atom *argv)
{
    x->has_history_popup = argc > 0 && argv ? static_cast<long>(atom_getlong(argv)) : 0;
    // Because the rows depend on the mode, they are laid out again, and recorded searches go with
    // them.
    rebuild_history(x->has_history_popup);
    return RUV_ERR_NONE;
}

ruv_err textcolor_set(t_searchentry *x, void *attr, long argc, atom *argv)
{
    // The colour is stored first, since the text field is then given x->textcolor. The field draws
    // the text itself and would otherwise keep the old colour.
    const ruv_err e = jgraphics_attr_setrgba(x, attr, argc, argv);
    if (object *tf = field(x)) textfield_set_textcolor(tf, &x->textcolor);
    return e;
}

// ---- life -------------------------------------------------------------------------------------

double left_margin(const t_searchentry *x)
{
    // Leaves room for the icons that searchentry_paint draws. With an indent of 10, a magnifier
    // and a history popup, the text starts at 38, clear of the triangle ending at 34.
    const double in = static_cast<double>(x->indent);
    if (rectangular(x)) return in + 6;
    if (x->has_history_popup && x->showmagnifier) return in + 28;
    if (x->has_history_popup) return in + 13;
    if (x->showmagnifier) return in + 21;
    return in + 6;
}

void *searchentry_new(symbol *, long argc, atom *argv)
{
    // Creation depends on the dictionary that CLASS_FLAG_NEWDICTIONARY asks for.
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class) return nullptr;
    auto *x = static_cast<t_searchentry *>(object_alloc(s_class));
    if (!x) return nullptr;
    sysqelem_initclass();
    // Made before jbox_new, so the failure path below hands searchentry_free three assigned
    // members.
    x->display = sysqelem_new(x, M(display_qfn), nullptr, nullptr);
    x->output = sysqelem_new(x, M(output_qfn), nullptr, nullptr);
    x->menu = sysqelem_new(x, M(menu_qfn), nullptr, nullptr);
    x->text = x->searchtype = S("");
    x->lastchosen = 0;
    x->showing = false;
    x->invisible = 0;
    x->shape = S("rounded");
    x->emptytext = x->annotation_name = S("");
    x->output_on_keypress = 1;
    x->has_history_popup = 1;
    x->deboss = 0;
    x->indent = 0;
    x->showmagnifier = 1;
    x->bgcolor = x->textcolor = x->hilitecolor = jrgba{1, 1, 1, 1};
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Saved attributes go over the defaults set above, so this has to come after them. The margins
    // below depend on shape, indent and both icon attributes, and so come later still.
    attr_dictionary_process(x, d);
    x->out = outlet_new(x, nullptr);
    if (object *tf = field(x)) {
        textfield_set_autoscroll(tf, 1);
        textfield_set_wantsreturn(tf, 1);
        textfield_set_textmargins(tf, static_cast<float>(left_margin(x)), 3, 20, 3);
    }
    jbox_ready(&x->b);
    object_attach_byptr_register(x, x, S("box"));
    if (!s_history) {
        s_history = linklist_new();
        rebuild_history(x->has_history_popup);
    }
    // Sends the value through its setter again now that the box is ready, so the field's
    // edit-on-click agrees with it.
    object_attr_setlong(x, S("invisible"), x->invisible);
    const std::pair<const char *, const char *> links[] = {{"toolbar_searchbar_background", "bgcolor"},
                                                           {"toolbar_searchbar_text", "textcolor"},
                                                           {"toolbar_searchbar_hilite", "hilitecolor"}};
    // Ties the three colours to named interface colours.
    for (const auto &[colour, attribute] : links) jcolor_linkcolor(&x->b.ob, S(colour), S(attribute));
    return x;
}

void searchentry_free(t_searchentry *x)
{
    // Its registration, and with it the attachment to itself, went as the freeing began.
    jbox_free(&x->b);
    // A queue element may be null if it could not be created.
    for (object *q : {x->display, x->output, x->menu})
        if (q) object_free(q);
}

// ---- the class --------------------------------------------------------------------------------

struct AttrRow {
    const char *name;
    const char *type;
    // Has to belong to a member whose C type matches the type name, because the attribute reads
    // and writes raw memory at this offset.
    long offset;
    // Null leaves storing the value to the attribute itself. A setter given here has to store it,
    // as invisible_set does.
    method set;
    const char *def;
    bool onoff;
};

#define FIELD(f) static_cast<long>(offsetof(t_searchentry, f))
const AttrRow kAttrs[] = {
    {"invisible", "long", FIELD(invisible), M(invisible_set), "0", false},
    {"annotation_name", "symbol", FIELD(annotation_name), nullptr, "", false},
    {"shape", "symbol", FIELD(shape), nullptr, "rounded", false},
    {"emptytext", "symbol", FIELD(emptytext), M(emptytext_set), "", false},
    {"output_on_keypress", "long", FIELD(output_on_keypress), nullptr, "1", true},
    {"has_history_popup", "long", FIELD(has_history_popup), M(history_set), "1", false},
    {"deboss", "char", FIELD(deboss), nullptr, "0", true},
    {"indent", "long", FIELD(indent), nullptr, "0", false},
    {"searchtype", "symbol", FIELD(searchtype), nullptr, "files", false},
    {"showmagnifier", "char", FIELD(showmagnifier), nullptr, "1", true},
};

struct ColourRow {
    const char *name;
    long offset;
    method set;
};

const ColourRow kColours[] = {
    {"bgcolor", FIELD(bgcolor), M(jgraphics_attr_setrgba)},
    {"textcolor", FIELD(textcolor), M(textcolor_set)},
    {"hilitecolor", FIELD(hilitecolor), M(jgraphics_attr_setrgba)},
};
#undef FIELD

// The class owns the attribute once it has accepted it; a refused one is freed here. Default and
// style are looked up by attribute name, so they can be added only after that.
void add_attr(ruvclass *c, const AttrRow &a)
{
    object *attr = attr_offset_new(a.name, S(a.type), 0, nullptr, a.set, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    if (*a.def) class_attr_addattr_parse(c, a.name, "default", S(a.type), 0, a.def);
    if (a.onoff) class_attr_addattr_parse(c, a.name, "style", S("symbol"), 0, "onoff");
}

void add_colour(ruvclass *c, const ColourRow &a)
{
    // Treats a jrgba as an array of four float64 values starting at the offset, in the order red,
    // green, blue, alpha.
    object *attr = attr_offset_array_new(a.name, S("float64"), 4, 0, nullptr, a.set, 0, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, a.name, "style", S("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, a.name, "paint", S("long"), 0, "1");
    class_attr_addattr_parse(c, a.name, "default", S("float64"), 0, "1. 1. 1. 1.");
}

}  // namespace

void searchentry_initclass()
{
    ruvclass *c = class_new("searchentry", M(searchentry_new), M(searchentry_free), sizeof(t_searchentry),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // Provides the common box attributes, among them patching_rect and the font, whose defaults
    // are replaced further down.
    jbox_initclass(c, 0x2800);
    class_addmethod(c, M(searchentry_bang), "bang", 0);
    for (const auto &[name, fn] : {std::pair<const char *, method>{"set", M(searchentry_set)},
                                   {"go", M(searchentry_go)},
                                   {"setimmediate", M(searchentry_setimmediate)}})
        class_addmethod(c, fn, name, atomtype_gimme, 0);
    for (const auto &[name, fn] : {std::pair<const char *, method>{"clear", M(searchentry_clear)},
                                   {"safeclear", M(searchentry_safeclear)},
                                   {"select", M(searchentry_select)},
                                   {"selectall", M(searchentry_selectall)},
                                   {"enter", M(searchentry_nothing)},
                                   {"entertext", M(searchentry_nothing)}})
        class_addmethod(c, fn, name, 0);
    // atomtype_cant marks methods that take C arguments and are called by the application, not by
    // messages typed in a patch.
    for (const auto &[name, fn] : {std::pair<const char *, method>{"paint", M(searchentry_paint)},
                                   {"mousedown", M(searchentry_mousedown)},
                                   {"keyfilter", M(searchentry_keyfilter)},
                                   {"textchanged", M(searchentry_textchanged)},
                                   {"notify", M(searchentry_notify)}})
        class_addmethod(c, fn, name, atomtype_cant, 0);
    for (const AttrRow &a : kAttrs) add_attr(c, a);
    for (const ColourRow &a : kColours) add_colour(c, a);
    class_attr_addattr_parse(c, "annotation_name", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "searchtype", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 120. 21.");
    class_attr_addattr_parse(c, "fontname", "default", S("symbol"), 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", S("float64"), 0, "12");
    class_register(S("box"), c);
    // Set last, so searchentry_new refuses to work until the class is complete.
    s_class = c;
}

}  // namespace findwell
