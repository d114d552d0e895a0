// The watchpoints window: a locked patcher holding one table box ("tapviewer") with
// one row per watchpoint ("tapdisplay" objects attached to them), owned by a single
// controller ("tapcontroller") that remembers its place and column widths. Changes
// of a watchpoint's action and its removal go through the patcher controller of the
// cord's patcher as undoable steps.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "editor/toolwindows/wiretap_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/msgdebug.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

// Holds pointers it does not own. wiretap goes null when the wiretap sends "free"; viewer is not
// attached to, so it has to pass live() before use. patchertitle is non-null once row_new has
// returned.
struct t_tapdisplay {
    object ob;
    object *wiretap;
    object *viewer;
    symbol *patchertitle;
};

// rows and dv list the same row objects: rows owns them, dv uses their addresses as row ids. A row
// therefore has to leave both before it is freed. dv may be null, so users test it first.
struct t_tapviewer {
    jbox b;
    double brgba[4];
    double frgba[4];
    double frgba2[4];
    jdataview *dv;
    std::vector<t_tapdisplay *> *rows;  // owned, with the row objects
    double rowheight;
};

// viewer and patcher are cleared by the notify method when those objects are freed. widths carries
// the column widths from one showing of the window to the next and may be null.
struct t_tapcontroller {
    object ob;
    object *viewer;
    object *patcher;
    dictionary *widths;  // owned
};

ruvclass *s_tapdisplay_class = nullptr;
ruvclass *s_tapviewer_class = nullptr;
ruvclass *s_tapcontroller_class = nullptr;
// Set at the end of each constructor and cleared by the matching free method if it still points at
// the object being freed. Null means there is no such object at present.
t_tapviewer *s_tapviewer = nullptr;
t_tapcontroller *s_tapcontroller = nullptr;
// Left, top, width and height for the next window made. It outlives the controller: the notify
// method stores the closing window's place here, and the preference setter writes it too.
double s_defaultrect[4] = {300, 100, 380, 400};

// Indexed by position in the action menu, in step with kActionNames. Position and flags differ at
// the end: "print" is entry 4 but stands for flags 5. A new action needs an entry in both tables
// and a wider range in action_index and tv_action_setvalue.
constexpr long kFlagsByAction[] = {0, 1, 2, 3, 5};
const char *const kActionNames[] = {"none", "watch", "break", "break/watch", "print"};
constexpr const char *kPrefsFile = "tapwindow.ruvpref";

// Reverse lookup in kFlagsByAction: flags 5 give 4, flags 3 give 3. A combination not in the
// table, such as 4, falls back to 0 and shows as "none".
long action_index(long flags)
{
    for (long i = 0; i < 5; ++i)
        if (kFlagsByAction[i] == flags) return i;
    return 0;
}

// Row ids come back from the table as bare pointers and may outlast their row, so live() is asked
// before the class is read. The class test then rejects live objects of another kind.
t_tapdisplay *as_row(void *rowid)
{
    auto *r = static_cast<t_tapdisplay *>(rowid);
    return live(r) && object_class(r) == s_tapdisplay_class ? r : nullptr;
}

// The common guard of the cell methods: null if the row has gone, is not a row, or has lost its
// wiretap. A non-null answer also means that as_row succeeds for the same id.
object *row_wiretap(void *rowid)
{
    t_tapdisplay *r = as_row(rowid);
    return r && wiretap_cast(r->wiretap) ? r->wiretap : nullptr;
}

t_tapviewer *as_viewer(object *box)
{
    return box && live(box) && object_class(box) == s_tapviewer_class
               ? static_cast<t_tapviewer *>(static_cast<void *>(box))
               : nullptr;
}

// Watch is tested before break, so a watchpoint with both gets the watch colour here and
// tv_number_paint adds the break colour as an inner disc. The print flag changes the colour only
// together with watch.
jrgba badge_colour(long flags)
{
    if (flags & WIRETAP_FLAG_WATCH)
        return flags & WIRETAP_FLAG_PRINT ? jrgba{95 / 255., 173 / 255., 210 / 255., 1}
                                          : jrgba{235 / 255., 161 / 255., 88 / 255., 1};
    return flags & WIRETAP_FLAG_BREAK ? jrgba{221 / 255., 70 / 255., 82 / 255., 1}
                                      : jrgba{204 / 255., 219 / 255., 204 / 255., 1};
}

// ---- edits through the cord's patcher ----------------------------------------------

// Sets the "wiretap_info" of the cords of one patcher to (id, flags) as one undoable
// step named `name`.
void set_wiretap_info_of(object *patcher, const std::vector<object *> &cords, const char *name, long id,
                         long flags)
{
    // The message is laid out as attribute name, -1, number of values, the values, then the cords.
    // For one cord with id 7 and flags 3 that is wiretap_info -1 2 7 3 cord, six atoms in all.
    object *controller = live(patcher) ? jpatcher_get_controller(patcher) : nullptr;
    auto *c = reinterpret_cast<jpatchercontroller *>(controller);
    std::vector<atom> a(5);
    atom_setsym(&a[0], S("wiretap_info"));
    atom_setlong(&a[1], -1);
    atom_setlong(&a[2], 2);
    atom_setlong(&a[3], id);
    atom_setlong(&a[4], flags);
    for (object *cord : cords) {
        a.emplace_back();
        atom_setobj(&a.back(), cord);
    }
    // The transaction is what makes all the cords a single undo step under the given name. Without
    // a live controller the values are still set, cord by cord, but outside any transaction.
    if (live(controller)) {
        jpatchercontroller_begintransaction(c, name);
        typedmess(controller, S("setattr"), static_cast<long>(a.size()), a.data());
        jpatchercontroller_endtransaction(c);
    } else {
        // &a[3] points at the id and flags pair. It is taken after the cords are appended because
        // growing the vector can move its atoms.
        for (object *cord : cords) object_attr_setvalueof(cord, S("wiretap_info"), 2, &a[3]);
    }
}

// One-cord form of the call above. It does nothing when the cord has gone.
void set_wiretap_info(object *wiretap, const char *name, long id, long flags)
{
    object *cord = wiretap_getcord(wiretap);
    if (live(cord)) set_wiretap_info_of(wiretap_getpatcher(wiretap), {cord}, name, id, flags);
}

// Runs after the menu call has returned. tapdisplay_remove looks up the row's wiretap again, so
// nothing is edited if the wiretap disappeared in the meantime.
void remove_deferred(t_tapdisplay *r, symbol *, long, atom *)
{
    tapdisplay_remove(&r->ob);
}

// ---- rows ----------------------------------------------------------------------------

void viewer_droprow(t_tapviewer *v, t_tapdisplay *r)
{
    // Takes the row out of the list and the table but leaves freeing it to the caller. A null
    // viewer is accepted, for rows whose viewer has already gone.
    if (!v || !v->rows) return;
    auto &rows = *v->rows;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (*it == r) {
            rows.erase(it);
            break;
        }
    if (v->dv) jdataview_deleterow(v->dv, r);
}

// Keeps the row in step with its wiretap. A change of "lastmessage" or "flags" redraws the whole
// row, since several cells depend on them; other attributes are ignored.
void *tapdisplay_notify(t_tapdisplay *r, symbol *, symbol *message, void *sender, void *data)
{
    if (sender != r->wiretap) return nullptr;
    if (message == S("free")) {
        // The order matters: clearing wiretap keeps tapdisplay_free from detaching a second time,
        // and dropping the row first keeps the viewer from holding a freed pointer. r must not be
        // used after object_free.
        object_detach_byptr(r, r->wiretap);
        r->wiretap = nullptr;
        auto *v = static_cast<t_tapviewer *>(static_cast<void *>(r->viewer));
        viewer_droprow(live(v) ? v : nullptr, r);
        object_free(r);
    } else if (message == S("attr_modified") && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        auto *v = static_cast<t_tapviewer *>(static_cast<void *>(r->viewer));
        if ((name == S("lastmessage") || name == S("flags")) && live(v) && v->dv)
            jdataview_redrawrow(v->dv, r);
    }
    return nullptr;
}

// The detach here serves rows freed while their wiretap lives on, as when the viewer closes. On
// the wiretap's own "free" the pointer is already null.
void tapdisplay_free(t_tapdisplay *r)
{
    if (r->wiretap && live(r->wiretap)) object_detach_byptr(r, r->wiretap);
    r->wiretap = nullptr;
}

// Builds a row and attaches it to the wiretap, so that tapdisplay_notify hears of changes and of
// its end. Putting the row into the list and table is left to the caller.
t_tapdisplay *row_new(t_tapviewer *v, object *wiretap)
{
    auto *r = static_cast<t_tapdisplay *>(object_alloc(s_tapdisplay_class));
    if (!r) return nullptr;
    object_register(S("nobox"), symbol_unique(), r);
    r->wiretap = wiretap;
    r->viewer = &v->b.ob;
    object *patcher = wiretap_getpatcher(wiretap);
    // The title is read once, here. The empty symbol replaces a null one because tv_getcelltext
    // reads its name without a test.
    r->patchertitle = live(patcher) ? object_attr_getsym(patcher, S("title")) : nullptr;
    if (!r->patchertitle) r->patchertitle = S("");
    object_attach_byptr(r, wiretap);
    return r;
}

// ---- the table box's client answers ------------------------------------------------------

void tv_getcelltext(t_tapviewer *, symbol *col, void *rowid, char *text, long size)
{
    // The text is emptied before anything else, so a stale row or an unhandled column gives a
    // blank cell rather than what was left in the buffer.
    if (!text || size <= 0) return;
    *text = 0;
    object *w = row_wiretap(rowid);
    if (!w) return;
    if (col == S("classname")) {
        std::snprintf(text, static_cast<size_t>(size), "%s", wiretap_getsenderclass(w)->name);
    } else if (col == S("value")) {
        long n = 0;
        atom *av = nullptr;
        // n and av start at zero and null so that the getter allocates the atoms. Both that array
        // and the text from atom_gettext belong to this method; av is released outside the inner
        // test so that it also goes when the value turns out empty.
        if (object_attr_getvalueof(w, S("lastmessage"), &n, &av) == RUV_ERR_NONE && n > 0 && av) {
            long tsize = 0;
            char *t = nullptr;
            atom_gettext(n, av, &tsize, &t, 0);
            if (t) std::snprintf(text, static_cast<size_t>(size), "%s", t);
            if (t) sysmem_freeptr(t);
        }
        if (av) sysmem_freeptr(av);
    } else if (col == S("patchername")) {
        std::snprintf(text, static_cast<size_t>(size), "%s", as_row(rowid)->patchertitle->name);
    } else if (col == S("count")) {
        std::snprintf(text, static_cast<size_t>(size), "%ld", wiretap_getcount(w));
    } else if (col == S("history")) {
        // The history passes through a local buffer, so the cell shows at most 255 characters
        // however large the caller's buffer is.
        char buf[256];
        wiretap_historytext(w, 0, sizeof buf, buf);
        std::snprintf(text, static_cast<size_t>(size), "%s", buf);
    }
}

// Answers for the action column with the menu position, not the flags: a watchpoint with flags 5
// yields 4. For other columns argc is left as it was.
void tv_getcellvalue(t_tapviewer *, symbol *col, void *rowid, long *argc, atom *argv)
{
    if (!argc || !argv) return;
    object *w = row_wiretap(rowid);
    if (!w || col != S("action")) return;
    *argc = 1;
    atom_setlong(argv, action_index(wiretap_get_flags(w)));
}

// On entry *argc is the room in argv, with zero or less meaning that no limit was given; on return
// it is the number of entries written. Seven items with room for five give the first five.
void set_menu(long *argc, atom *argv, char **enabled, const std::vector<std::pair<const char *, bool>> &items)
{
    const long room = *argc > 0 ? *argc : static_cast<long>(items.size());
    const long n = std::min(room, static_cast<long>(items.size()));
    // One byte per entry, 1 for enabled. The array passes to the caller through enabled, or is
    // freed below when the caller did not ask for it. At least one byte is requested even for an
    // empty menu.
    char *flags = static_cast<char *>(sysmem_newptrclear(static_cast<size_t>(n > 0 ? n : 1)));
    for (long i = 0; i < n; ++i) {
        const auto &[text, on] = items[static_cast<size_t>(i)];
        // The separator "-" is kept out of translation so that it stays recognisable.
        atom_setsym(argv + i, gensym(std::strcmp(text, "-") ? str_tr(text) : text));
        if (flags) flags[i] = on ? 1 : 0;
    }
    *argc = n;
    if (enabled)
        *enabled = flags;
    else if (flags)
        sysmem_freeptr(flags);
}

void tv_getcellmenu(t_tapviewer *, symbol *col, void *rowid, long *argc, atom *argv, char **enabled, long *)
{
    // Cleared first, so the early returns leave the caller no array to release.
    if (enabled) *enabled = nullptr;
    if (!argc || !argv) return;
    object *w = row_wiretap(rowid);
    if (!w) {
        *argc = 0;
        return;
    }
    if (col == S("action")) {
        std::vector<std::pair<const char *, bool>> items;
        // Entries are added in kActionNames order, so the chosen position can index kFlagsByAction
        // directly.
        for (const char *name : kActionNames) items.emplace_back(name, true);
        set_menu(argc, argv, enabled, items);
    } else if (col == S("number")) {
        const bool any = wiretap_historycount(w) > 0;
        // The position of each entry is the value that tv_number_setvalue switches on, so the two
        // must be changed together. The separator takes position 3, which is why that switch goes
        // from 2 to 4.
        set_menu(argc, argv, enabled,
                 {{"Remove Watchpoint", !msg_debug_canstep()},
                  {"Show in Patcher", true},
                  {"Reset Count", true},
                  {"-", false},
                  {wiretap_gethistoryon(w) ? "Disable History" : "Enable History", true},
                  {"Clear History", any},
                  {"Open History in Text Window", any}});
    } else {
        *argc = 0;
    }
}

// The row id is the row object itself, so no lookup is needed.
void *tv_getrowobject(t_tapviewer *, void *rowid)
{
    return rowid;
}

// Bound to "selected" and "unselected", which have no effect on this table.
void tv_ignore(t_tapviewer *) {}

void tv_number_rowcomponent(t_tapviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    if (kind) *kind = JCOLUMN_COMPONENT_MENU;
    if (options) *options = 13;
}

void tv_action_rowcomponent(t_tapviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    if (kind) *kind = JCOLUMN_COMPONENT_MENU;
    if (options) *options = 9;
}

// Carries out the entry chosen in the number menu; the value is its position. A row whose wiretap
// has gone is ignored, as are positions without a case.
void tv_number_setvalue(t_tapviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    object *w = row_wiretap(rowid);
    if (!w || argc < 1 || !argv) return;
    switch (atom_getlong(argv)) {
        case 0:
            // Never inside the menu's own call: removal frees the row.
            defer_sys_low(rowid, M(remove_deferred), nullptr, 0, nullptr);
            break;
        case 1:
            if (object *p = wiretap_getpatcher(w); live(p)) typedmess(p, S("vis"), 0, nullptr);
            break;
        case 2:
            wiretap_resetcount(w);
            if (v->dv) jdataview_redrawcell(v->dv, S("count"), rowid);
            break;
        case 4:
            wiretap_sethistoryon(w, !wiretap_gethistoryon(w));
            break;
        case 5:
            wiretap_clearhistory(w);
            break;
        case 6:
            wiretap_openhistory(w);
            break;
        default:
            break;
    }
}

// Turns the menu position back into flags and keeps the watchpoint's id. Choosing the current
// action again sends no edit and so adds no undo step: with flags 5, entry 4 maps to 5 and is
// dropped.
void tv_action_setvalue(t_tapviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    object *w = row_wiretap(rowid);
    if (!w || argc < 1 || !argv) return;
    const long index = static_cast<long>(atom_getlong(argv));
    if (index >= 0 && index <= 4) {
        const long flags = kFlagsByAction[index];
        if (flags != wiretap_get_flags(w))
            set_wiretap_info(w, str_tr("Modify Watchpoint"), wiretap_get_id(w), flags);
    }
    // The row is checked again because the edit above may have led to the wiretap's end, and with
    // it the row's. The redraw also runs for an unchanged choice, putting the stored action back
    // in the cell.
    if (v->dv && as_row(rowid)) jdataview_redrawrow(v->dv, rowid);
}

void tv_number_paint(t_tapviewer *, object *pv, symbol *, void *rowid, int, int, double w, double)
{
    object *tap = row_wiretap(rowid);
    t_jgraphics *g = live(pv) ? patcherview_get_jgraphics(pv) : nullptr;
    if (!tap || !g) return;
    const long flags = wiretap_get_flags(tap);
    const jrgba colour = badge_colour(flags);
    jgraphics_set_source_jrgba(g, &colour);
    // Both coordinates come from the width, so the disc stays round and keeps equal margins at the
    // left and top. With w = 22 the centre is 11 and the 16-wide disc starts at 3, 3.
    jgraphics_ellipse(g, w / 2 - 8, w / 2 - 8, 16, 16);
    jgraphics_fill(g);
    // Break and watch together: a smaller break disc lies on the watch disc, starting at 6, 6 for
    // w = 22. It is drawn fainter, with alpha 0.68, while outlet_trace_get() gives zero.
    if (flags == 3) {
        jrgba inner = badge_colour(WIRETAP_FLAG_BREAK);
        inner.alpha = outlet_trace_get() ? 1.0 : 0.68;
        jgraphics_set_source_jrgba(g, &inner);
        jgraphics_ellipse(g, w / 2 - 5, w / 2 - 5, 9, 9);
        jgraphics_fill(g);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld", wiretap_get_id(tap));
    symbol *family = preferences_getsystemfontname();
    t_jfont *font = jfont_create(family ? family->name : "Arial", 0, JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &colour);
    if (font && layout) {
        jtextlayout_set(layout, text, font, w / 2 - 4, w / 2 - 7, 20, 20, 9, 1);
        // White ink on the coloured badges, black on the pale one used when no flags are set.
        const jrgba ink = flags ? jrgba{1, 1, 1, 1} : jrgba{0, 0, 0, 1};
        jtextlayout_settextcolor(layout, &ink);
        jtextlayout_draw(layout, g);
    }
    // Font and layout are created independently, so each is released on its own even if the other
    // could not be made.
    if (layout) jtextlayout_destroy(layout);
    if (font) jfont_destroy(font);
}

// Hands back the column's own name under the "tapwindow" category as the key for its hint, and
// reports a hit for every column.
void tv_columnclue(t_tapviewer *, symbol *col, symbol **category, symbol **name, long *found)
{
    if (category) *category = S("tapwindow");
    if (name) *name = col;
    if (found) *found = 1;
}

long tv_containersizechange(t_tapviewer *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

// Tells the table about each view in which the box appears; tv_freepatcherview is its counterpart
// and has to name the same view.
void tv_newpatcherview(t_tapviewer *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void tv_freepatcherview(t_tapviewer *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

void add_columns(t_tapviewer *x)
{
    // Columns are added in this order. Equal width, minimum and maximum pin "number" at 22, the
    // size its badge is drawn for. "number" and "value" cannot be hidden.
    struct Col {
        const char *name, *label;
        long width, minimum, maximum;
        bool hideable;
    } const cols[] = {
        {"number", "", 22, 22, 22, false},          {"action", "Action", 50, 40, 80, true},
        {"classname", "Sender", 75, 50, 150, true}, {"patchername", "Patcher", 75, 50, 150, true},
        {"value", "Value", 75, 50, 250, false},     {"count", "Count", 60, 30, 100, true},
        {"history", "History", 100, 30, 350, true},
    };
    for (const Col &c : cols) {
        jcolumn *col = jdataview_addcolumn(x->dv, S(c.name), nullptr);
        if (!col) continue;
        // The empty label bypasses translation and becomes the empty symbol.
        jcolumn_setlabel(col, *c.label ? gensym_tr(c.label) : S(""));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minimum);
        jcolumn_setmaxwidth(col, c.maximum);
        jcolumn_sethideable(col, c.hideable ? 1 : 0);
    }
    // The names given here are messages sent to the viewer box, so they must match the methods
    // added in make_classes.
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("number"))) {
        jcolumn_setcustompaint(c, S("number_paint"));
        jcolumn_setrowcomponentmsg(c, S("number_rowcomponent"));
        jcolumn_setvaluemsg(c, S("number_setvalue"), nullptr, nullptr);
    }
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("action"))) {
        jcolumn_setrowcomponentmsg(c, S("action_rowcomponent"));
        jcolumn_setvaluemsg(c, S("action_setvalue"), nullptr, nullptr);
    }
}

// Reads rowheight and the font attributes once, so it has to run after the box's attributes are
// set and before rows are added. The cast drops any fraction: a rowheight of 18.5 gives 18.
void make_dataview(t_tapviewer *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    toolwindow::link_colors(x->dv);
    add_columns(x);
}

void *tapviewer_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    // The box can only be made from a dictionary; without one nothing is allocated.
    if (!d) return nullptr;
    auto *x = static_cast<t_tapviewer *>(object_alloc(s_tapviewer_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Set before the dictionary is processed so that a saved rowheight overrides it. It repeats
    // the class default of "18", and the two should agree.
    x->rowheight = 18;
    attr_dictionary_process(x, d);
    x->rows = new std::vector<t_tapdisplay *>;
    make_dataview(x);
    // Picks up the watchpoints that existed before the window. The box is passed explicitly
    // because s_tapviewer is not set to it until the end of this method.
    for (t_wiretap *w : wiretap_list()) tapviewer_addwiretap(reinterpret_cast<object *>(w), &x->b.ob);
    jbox_ready(&x->b);
    s_tapviewer = x;
    return x;
}

void tapviewer_free(t_tapviewer *x)
{
    if (x->rows) {
        std::vector<t_tapdisplay *> rows;
        // The rows are moved to a local list before being freed, so anything that looks at the
        // viewer's list meanwhile finds it empty rather than holding freed rows.
        rows.swap(*x->rows);
        for (t_tapdisplay *r : rows) object_free(r);
        delete x->rows;
        x->rows = nullptr;
    }
    jbox_free(&x->b);
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    if (s_tapviewer == x) s_tapviewer = nullptr;
}

// ---- the controller --------------------------------------------------------------------

object *first_view(t_tapcontroller *x)
{
    // A null answer also serves the callers as the sign that the window is not showing.
    return live(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
}

void makepatcher(t_tapcontroller *x)
{
    x->patcher = toolwindow::make_patcher(&x->ob, s_defaultrect, str_tr("Watchpoints"), "");
}

void maketapviewer(t_tapcontroller *x)
{
    if (!x->patcher) return;
    static const double frgba[4] = {.97, .97, .89, 1.0};
    x->viewer = toolwindow::make_viewer(x->patcher, "tapviewer", frgba);
    if (x->viewer) {
        // Attached so that tapcontroller_notify can clear the pointer when the box is freed along
        // with its patcher.
        object_attach_byptr(x, x->viewer);
    } else {
        error("could not make tapviewer");
    }
}

void *tapcontroller_new()
{
    // tapcontroller_show calls this constructor directly, possibly before anyone has asked for the
    // classes by name, and object_alloc below needs the class pointer.
    tapwindow_makeclasses();
    auto *x = static_cast<t_tapcontroller *>(object_alloc(s_tapcontroller_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    makepatcher(x);
    dictionary *widths = nullptr;
    // The controller takes over the dictionary that was read. Without stored widths the pointer
    // stays null and the columns keep their default sizes; the widths are applied later, in
    // tapcontroller_show.
    if (preferences_readdictionary(kPrefsFile, &widths) == 0 && widths) x->widths = widths;
    maketapviewer(x);
    s_tapcontroller = x;
    return x;
}

void tapcontroller_free(t_tapcontroller *x)
{
    // Detaching before the patcher is freed keeps its "free" message from reaching
    // tapcontroller_notify, which would free this controller a second time. When the call comes
    // from that method, patcher is already null and this part is skipped.
    if (object *p = x->patcher; live(p)) {
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
    if (live(x->viewer)) object_detach_byptr(x, x->viewer);
    x->viewer = nullptr;
    if (x->widths) object_free(x->widths);
    x->widths = nullptr;
    if (s_tapcontroller == x) s_tapcontroller = nullptr;
}

// Comparing with s_tapviewer makes sure that the live object is the current viewer before dv is
// read from it. Callers must expect null, both for a missing viewer and for one without a table.
jdataview *controller_view(t_tapcontroller *x)
{
    auto *v = static_cast<t_tapviewer *>(static_cast<void *>(x->viewer));
    return live(v) && v == s_tapviewer ? v->dv : nullptr;
}

// The controller's life ends with its patcher's: losing the viewer just clears a pointer, while
// losing the patcher stores the window's place and frees the controller itself.
void *tapcontroller_notify(t_tapcontroller *x, symbol *, symbol *message, void *sender, void *)
{
    if (message != S("free")) return nullptr;
    if (sender == x->viewer) {
        x->viewer = nullptr;
        return nullptr;
    }
    if (sender != x->patcher) return nullptr;
    if (object *view = first_view(x)) {
        double r[4];
        rect vr{};
        // s_defaultrect is overwritten only when the rectangle could be read, so a failure leaves
        // the earlier place in force.
        if (object_attr_get_rect(view, S("rect"), &vr) == RUV_ERR_NONE) {
            r[0] = vr.x, r[1] = vr.y, r[2] = vr.width, r[3] = vr.height;
            std::memcpy(s_defaultrect, r, sizeof r);
        }
    }
    object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->viewer = nullptr;
    // x is gone after this call. patcher was cleared above so that tapcontroller_free does not
    // free the patcher again while it is already being freed.
    object_free(x);
    return nullptr;
}

// Saves the column widths as the view goes away. The old dictionary is dropped and the new one is
// both written to the preferences file and kept, so that the next showing can restore it without
// reading the file.
void tapcontroller_patcherview_invis(t_tapcontroller *x, object *)
{
    if (x->widths) object_free(x->widths);
    x->widths = nullptr;
    jdataview *dv = controller_view(x);
    if (!dv) return;
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(dv, &d);
    if (d) {
        preferences_writedictionary(d, kPrefsFile);
        x->widths = d;
    }
}

// Claims every command as handled and leaves the enabled state to object_commandenabled.
long tapcontroller_updatecommand(t_tapcontroller *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

// Getter of the window location preference; its object arguments are unused. While the window has
// a view the answer is that view's present rectangle, otherwise the stored default.
ruv_err tapcontroller_attr_getrect(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    double r[4];
    std::memcpy(r, s_defaultrect, sizeof r);
    if (s_tapcontroller)
        if (object *view = first_view(s_tapcontroller)) {
            rect vr{};
            if (object_attr_get_rect(view, S("rect"), &vr) == RUV_ERR_NONE)
                r[0] = vr.x, r[1] = vr.y, r[2] = vr.width, r[3] = vr.height;
        }
    *ac = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUV_ERR_NONE;
}

// Takes effect when the next window is made; an open window is not moved. Fewer than four values
// leave the default untouched and still report no error.
ruv_err tapcontroller_attr_setrect(void *, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) s_defaultrect[i] = atom_getfloat(av + i);
    return RUV_ERR_NONE;
}

void make_classes()
{
    // No constructor is given because row_new allocates and fills the rows itself.
    ruvclass *row = class_new("tapdisplay", nullptr, M(tapdisplay_free), sizeof(t_tapdisplay), nullptr, 0, 0);
    class_addmethod(row, M(tapdisplay_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), row);
    s_tapdisplay_class = row;

    ruvclass *c = class_new("tapviewer", M(tapviewer_new), M(tapviewer_free), sizeof(t_tapviewer), nullptr,
                            atomtype_gimme, 0);
    // Matches tapviewer_new, which takes its arguments from a dictionary.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(tv_newpatcherview)},
        {"freepatcherview", M(tv_freepatcherview)},
        {"containersizechange", M(tv_containersizechange)},
        {"getcelltext", M(tv_getcelltext)},
        {"getcellvalue", M(tv_getcellvalue)},
        {"getcellmenu", M(tv_getcellmenu)},
        {"getrowobject", M(tv_getrowobject)},
        {"selected", M(tv_ignore)},
        {"unselected", M(tv_ignore)},
        {"number_paint", M(tv_number_paint)},
        {"number_rowcomponent", M(tv_number_rowcomponent)},
        {"action_rowcomponent", M(tv_action_rowcomponent)},
        {"number_setvalue", M(tv_number_setvalue)},
        {"action_setvalue", M(tv_action_setvalue)},
        {"columnclue", M(tv_columnclue)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    symbol *f64 = S("float64");
    // Paired with the defaults below by position: the first offset, brgba, gets the first string,
    // and so on.
    const long offsets[] = {offsetof(t_tapviewer, brgba), offsetof(t_tapviewer, frgba),
                            offsetof(t_tapviewer, frgba2)};
    const char *const defaults[] = {"1. 1. 1. 1.", "0.95 0.95 0.95 1.", "0.65 0.67 0.75 1."};
    toolwindow::add_colour_attrs(c, offsets, defaults);
    // The table can be read through this attribute but not replaced, since the box owns it.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_tapviewer, dv)));
    class_addattr(c,
                  attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(t_tapviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_tapviewer_class = c;

    ruvclass *k = class_new("tapcontroller", M(tapcontroller_new), M(tapcontroller_free),
                            sizeof(t_tapcontroller), nullptr, 0, 0);
    class_addmethod(k, M(tapcontroller_notify), "notify", atomtype_cant, 0);
    class_addmethod(k, M(tapcontroller_patcherview_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(k, M(tapcontroller_updatecommand), "updatecommand", atomtype_cant, 0);
    class_register(S("nobox"), k);
    s_tapcontroller_class = k;
}

}  // namespace

void tapwindow_makeclasses()
{
    DeferredMaker making(tapwindow_makeclasses);
    // make_classes sets all three class pointers in one go, so a set viewer class means there is
    // nothing left to make.
    if (!making.first() || s_tapviewer_class) return;
    make_classes();
}

void tapwindow_initclasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    // The window's classes are made when it first opens, or one is asked for by name.
    if (!s_tapviewer_class) {
        // All three names lead to the same function: whichever is asked for first brings the whole
        // set into being.
        class_register_deferred(S("nobox"), S("tapdisplay"), tapwindow_makeclasses);
        class_register_deferred(S("box"), S("tapviewer"), tapwindow_makeclasses);
        class_register_deferred(S("nobox"), S("tapcontroller"), tapwindow_makeclasses);
    }
    preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect", "Windows", 1,
                       M(tapcontroller_attr_getrect), M(tapcontroller_attr_setrect), 0);
    // Makes the function reachable through the symbol alone. What is stored is a function address,
    // not an object, so whoever fetches it must cast it back and call it rather than send it
    // messages.
    S("tapcontroller_show")->thing =
        reinterpret_cast<object *>(reinterpret_cast<void *>(&tapcontroller_show));
}

// A null box means the current viewer. With no viewer the call does nothing, and the watchpoint
// still gets its row later because tapviewer_new goes through wiretap_list().
void tapviewer_addwiretap(object *wiretap, object *box)
{
    t_tapviewer *v = box ? as_viewer(box) : s_tapviewer;
    if (!v || !live(v) || !v->rows || !wiretap_cast(wiretap)) return;
    t_tapdisplay *r = row_new(v, wiretap);
    if (!r) return;
    v->rows->push_back(r);
    if (v->dv) jdataview_addrow(v->dv, r);
}

// Makes a row that refers to the viewer but is in neither its list nor its table, so the viewer
// will not free it. Like other rows it frees itself when its wiretap goes.
object *tapdisplay_new(object *box, object *wiretap)
{
    t_tapviewer *v = as_viewer(box);
    if (!v || !wiretap_cast(wiretap)) return nullptr;
    t_tapdisplay *r = row_new(v, wiretap);
    return r ? &r->ob : nullptr;
}

// Asks for the removal by setting id and flags to 0 as an undoable edit. Nothing is freed here;
// the row goes when its wiretap sends "free".
void tapdisplay_remove(object *row)
{
    object *w = row_wiretap(row);
    if (!w) return;
    set_wiretap_info(w, str_tr("Remove Watchpoint"), 0, 0);
}

void tapcontroller_show(void)
{
    wiretap_initclass();
    if (!s_tapcontroller && !tapcontroller_new()) return;
    t_tapcontroller *x = s_tapcontroller;
    if (!live(x->patcher)) return;
    // Widths are restored only while there is no view, before "vis" makes one. Calling this for a
    // window already open therefore leaves columns the user has since resized alone.
    if (!first_view(x))
        if (jdataview *dv = controller_view(x); dv && x->widths) jdataview_restorecolumnwidths(dv, x->widths);
    typedmess(x->patcher, S("vis"), 0, nullptr);
    // Done after "vis" because a window being opened has no view to own before that.
    if (object *view = first_view(x)) object_attr_setobj(view, S("owner"), x);
}

// Does nothing while the window is not showing.
void tapcontroller_redraw(void)
{
    t_tapcontroller *x = s_tapcontroller;
    if (!x || !first_view(x)) return;
    if (jdataview *dv = controller_view(x)) jdataview_redrawrow(dv, nullptr);
}

void wiretap_removeall(void)
{
    // One step per patcher, in the order their first watchpoints are numbered.
    std::vector<std::pair<object *, std::vector<object *>>> groups;
    // The cords are gathered before any edit, as the edits may change the set of watchpoints. For
    // cords in patchers A, B, A this gives two groups, A with two cords and B with one, hence two
    // undo steps.
    for (t_wiretap *w : wiretap_list()) {
        if (!live(w->cord)) continue;
        auto it =
            std::find_if(groups.begin(), groups.end(), [w](const auto &g) { return g.first == w->patcher; });
        // insert returns the position of the new group, which keeps the iterator usable after the
        // vector has grown.
        if (it == groups.end()) it = groups.insert(groups.end(), {w->patcher, {}});
        it->second.push_back(w->cord);
    }
    for (const auto &[patcher, cords] : groups)
        set_wiretap_info_of(patcher, cords, str_tr("Remove Watchpoint"), 0, 0);
}

// Gives -1 when there is no viewer, which sets that case apart from an empty table, 0.
long tapviewer_rowcount(void)
{
    return s_tapviewer && s_tapviewer->rows ? static_cast<long>(s_tapviewer->rows->size()) : -1;
}

object *tapviewer_get(void)
{
    return s_tapviewer ? &s_tapviewer->b.ob : nullptr;
}

// n counts from 0 in the order the rows were added, whatever order the table displays. Null is
// returned without a viewer or for an n out of range. The row stays owned by the viewer.
object *tapviewer_row(long n)
{
    if (!s_tapviewer || !s_tapviewer->rows || n < 0 || n >= static_cast<long>(s_tapviewer->rows->size()))
        return nullptr;
    return &(*s_tapviewer->rows)[static_cast<size_t>(n)]->ob;
}
