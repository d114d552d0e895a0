// The Parameters window: a window object (`param_hub_window`) that owns a small
// locked patcher, and the table box inside it (`param_hub_windata`) whose rows are the
// parameter objects of one hub and whose columns are their attributes. The box answers
// the table view's questions about cells; every edit of a cell goes through the
// patcher controller of the parameter's owner, so it is undoable there and comes back
// to the table as the hub's "param_modify".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "params/param_internal.h"
#include "params/windows/paramwindow_text.h"
#include "params/windows/paramwindows.h"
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
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using namespace params;
using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

namespace {

// Ownership: window_free frees `patcher`. `box` and `view` belong to that patcher and are
// borrowed. `hub` is borrowed too, and since the window itself does not attach to it, it is tested
// with live() before it is used on teardown. `hubpatcher` is attached to and cleared when its
// "free" arrives.
struct ParamWindow {
    object ob;
    object *patcher;
    object *view;
    object *box;
    object *hub;
    object *hubpatcher;
};

// The jbox must stay the first member, because the code casts freely between the box's object
// pointer and Windata. `dv` and `toollayout` are owned and released in windata_free; `toollayout`
// stays null until the first tool cell is painted.
struct Windata {
    jbox b;
    jdataview *dv;
    double rowheight;
    t_jtextlayout *toollayout;
};

ruvclass *s_window_class = nullptr;
ruvclass *s_windata_class = nullptr;
// Left, top, width and height of the window, shared by all of them. store_rect rewrites it when
// the user closes one, and the next window_new opens there; make_box takes the last two as the
// size of the table box.
double s_rect[4] = {50, 100, 1050, 300};
signed char s_sort_ascending = 1;  // what "sortdata" last said, for "order_sort"

// How the value a cell component hands back becomes the attribute's atoms.
enum class Setter { Integer, Float, Atoms, Symbol, Type, ModMode, Visibility, UnitStyle };

// The four flags are filled by position in the table below, so their order matters. `component`
// picks the editor shown in a cell and `setter` how that editor's answer is converted; the two
// have to suit each other.
struct Column {
    const char *name, *label;
    long width, minimum, maximum;  // 0: the view's own
    bool numeric, sortable, hideable, hidden;
    long component;
    Setter setter;
};

constexpr long kCheck = JCOLUMN_COMPONENT_CHECKBOX, kLabel = JCOLUMN_COMPONENT_TEXTLABEL,
               kMenu = JCOLUMN_COMPONENT_MENU;

// The order here is the order in which columns are added. Each name must begin with "parameter_",
// as add_columns and make_classes cut that many characters off to build message names. A new line
// here therefore yields both the column and the two methods that serve it.
const Column kColumns[] = {
    {"parameter_order", "#", 30, 0, 0, true, true, true, false, kLabel, Setter::Integer},
    {"parameter_linknames", "L", 20, 20, 20, true, true, true, false, kCheck, Setter::Integer},
    {"parameter_longname", "Name", 100, 0, 200, false, true, false, false, kLabel, Setter::Atoms},
    {"parameter_scriptname", "Scripting Name", 100, 0, 0, false, true, true, true, kLabel, Setter::Atoms},
    {"parameter_shortname", "Short Name", 80, 0, 0, false, true, true, false, kLabel, Setter::Atoms},
    {"parameter_type", "Type", 50, 0, 0, false, true, true, false, kMenu, Setter::Type},
    {"parameter_range", "Range", 60, 0, 0, false, true, true, false, kLabel, Setter::Atoms},
    {"parameter_modmode", "Mod Mode", 80, 0, 0, false, true, true, false, kMenu, Setter::ModMode},
    {"parameter_modrange", "Mod Range", 80, 0, 0, false, true, true, false, kLabel, Setter::Atoms},
    {"parameter_invisible", "Visibility", 70, 0, 0, false, true, true, false, kMenu, Setter::Visibility},
    {"parameter_unitstyle", "Unit Style", 70, 0, 0, false, true, true, false, kMenu, Setter::UnitStyle},
    {"parameter_units", "Custom Units", 70, 0, 0, false, true, true, true, kLabel, Setter::Symbol},
    {"parameter_exponent", "Exponent", 60, 0, 0, false, true, true, false, kLabel, Setter::Float},
    {"parameter_steps", "Steps", 0, 0, 0, true, true, true, false, kLabel, Setter::Integer},
    {"parameter_speedlim", "Speedlim", 0, 0, 0, true, true, true, false, kLabel, Setter::Float},
    {"parameter_defer", "D", 20, 20, 20, true, true, true, false, kCheck, Setter::Integer},
    {"parameter_initial_enable", "I", 20, 20, 20, true, true, true, false, kCheck, Setter::Integer},
    {"parameter_initial", "Initial Value", 80, 0, 0, true, true, true, false, kLabel, Setter::Atoms},
    {"parameter_vellval", "Lin Value", 70, 0, 0, true, true, true, true, kLabel, Setter::Float},
    {"parameter_maxval", "Value", 100, 0, 0, true, true, true, false, kLabel, Setter::Atoms},
};

// The columns whose cells follow `param_object_display_enabled`.
const char *const kEnabledColumns[] = {
    "parameter_type",      "parameter_initial_enable", "parameter_initial",   "parameter_range",
    "parameter_unitstyle", "parameter_units",          "parameter_exponent",  "parameter_steps",
    "parameter_modmode",   "parameter_modrange",       "parameter_vellval",   "parameter_speedlim",
    "parameter_defer",     "parameter_linknames",      "parameter_invisible", "parameter_maxval",
};

// Symbols are unique per string, so comparing pointers is enough. The "tool" column is not in the
// table and gives null, as does a null name.
const Column *column_named(symbol *name)
{
    for (const Column &c : kColumns)
        if (name && S(c.name) == name) return &c;
    return nullptr;
}

// The row's parameter object while it is alive.
ParamObject *row_param(void *rowid)
{
    // Row ids are the parameter pointers handed over by add_rows. The table may still ask about a
    // row whose parameter is gone, so callbacks pass the id through here before they read any
    // field.
    return rowid && is_param(static_cast<object *>(rowid)) ? static_cast<ParamObject *>(rowid) : nullptr;
}

Windata *as_windata(object *box)
{
    // The class is compared before the cast, so a box of another class gives null rather than a
    // misread structure.
    return live(box) && object_class(box) == s_windata_class ? reinterpret_cast<Windata *>(box) : nullptr;
}

bool is_hubholder(object *patcher)
{
    return live(patcher) && hubholder_of(patcher) == patcher;
}

// ---- cells ------------------------------------------------------------------------

// Sets the enabling of the row's cells; a new row (`fresh`, every cell enabled) is
// told only of the cells it must disable, since each change is announced to the
// table's components.
void refresh_enabling(Windata *x, ParamObject *p, bool fresh = false)
{
    // A null parameter is accepted, which lets wd_notify pass the result of row_param straight in
    // for each row.
    if (!x->dv || !p) return;
    for (const char *name : kEnabledColumns) {
        const long on = param_object_display_enabled(&p->ob, S(name)) ? 1 : 0;
        if (!fresh || !on) jdataview_enablecell(x->dv, S(name), p, on);
    }
}

void add_rows(Windata *x, long count, ParamObject **params)
{
    if (!x->dv || count <= 0) return;
    // The rows have to exist before they or their cells can be disabled. The parameters are read
    // directly here, without row_param, so callers must pass live ones.
    jdataview_addrows(x->dv, count, reinterpret_cast<void **>(params));
    for (long i = 0; i < count; ++i) {
        if (params[i]->bogus != 0) jdataview_enablerow(x->dv, params[i], 0);
        refresh_enabling(x, params[i], true);
    }
}

void wd_getcelltext(Windata *, symbol *col, void *rowid, char *text, long size)
{
    // The text is emptied first, so a dead row or missing column shows as blank. Longer text is
    // cut to size - 1 characters: with size 5, "Cutoff" becomes "Cuto".
    if (!text || size <= 0) return;
    *text = 0;
    ParamObject *p = row_param(rowid);
    if (!p || !col) return;
    const std::string t = paramwindow::cell_text(p, col);
    std::snprintf(text, static_cast<size_t>(size), "%s", t.c_str());
}

void wd_getcellvalue(Windata *, symbol *col, void *rowid, long *argc, atom *argv)
{
    // `argc` is set to 0 for a dead row. An unknown column counts as not numeric.
    if (!argc || !argv) return;
    ParamObject *p = row_param(rowid);
    const Column *c = column_named(col);
    if (!p) {
        *argc = 0;
        return;
    }
    paramwindow::cell_value(p, col, c && c->numeric, argc, argv);
}

void wd_getcellmenu(Windata *, symbol *col, void *rowid, long *argc, atom *argv, char **enabled, long *)
{
    // `argc` carries the room in `argv` on the way in and the number of items on the way out. With
    // room for 4 and a menu of 6, the first 4 are given. An incoming count of 0 sets no limit, so
    // `argv` must then hold the whole menu.
    if (enabled) *enabled = nullptr;
    if (!argc || !argv) return;
    ParamObject *p = row_param(rowid);
    if (!p) {
        *argc = 0;
        return;
    }
    const std::vector<paramwindow::MenuItem> items = paramwindow::cell_menu(p, col);
    const long room = *argc > 0 ? *argc : static_cast<long>(items.size());
    const long n = std::min(room, static_cast<long>(items.size()));
    char *flags = n > 0 ? static_cast<char *>(sysmem_newptrclear(static_cast<size_t>(n))) : nullptr;
    for (long i = 0; i < n; ++i) {
        const paramwindow::MenuItem &item = items[static_cast<size_t>(i)];
        atom_setsym(argv + i, S(item.text));
        if (flags) flags[i] = item.enabled ? 1 : 0;
    }
    *argc = n;
    // The flags array passes to the caller when it asked for one; otherwise it is freed here. For
    // an empty menu it is null.
    if (enabled)
        *enabled = flags;
    else if (flags)
        sysmem_freeptr(flags);
}

long wd_getcelleditable(Windata *, symbol *col, void *rowid)
{
    // The same test drives refresh_enabling and wd_getcelltextcolor, so a cell that cannot be
    // edited is also the one that is disabled and drawn in the disabled colour.
    ParamObject *p = row_param(rowid);
    return p && col ? param_object_display_enabled(&p->ob, col) : 0;
}

void wd_getcelltextcolor(Windata *, symbol *col, void *rowid, jrgba *color)
{
    // For an enabled cell or a dead row `color` is left untouched, so whatever the caller put
    // there stands.
    ParamObject *p = row_param(rowid);
    if (!color || !p || param_object_display_enabled(&p->ob, col)) return;
    jcolor_getcolor(S("inspector_disabled_text"), color, nullptr);
}

void *wd_getrowobject(Windata *, void *rowid)
{
    return rowid;
}

void wd_selectedrow(Windata *, void *rowid)
{
    // Selecting a row marks the parameter's box in its patcher, but only if that patcher already
    // has a view. It sends the same "tinge" message as reveal, with the two flags after the null
    // set to 0 instead of 1.
    ParamObject *p = row_param(rowid);
    if (!p || !p->owner) return;
    object *patcher = owner_patcher(p->owner);
    object *box = owner_box(p->owner);
    object *view = live(patcher) ? jpatcher_get_firstview(patcher) : nullptr;
    if (!view || !box) return;  // never opens a window
    atom a;
    atom_setobj(&a, box);
    object_method(view, S("tinge"), reinterpret_cast<void *>(1), &a, nullptr, reinterpret_cast<void *>(0),
                  reinterpret_cast<void *>(0), reinterpret_cast<void *>(0));
}

// Bound to both "selected" and "unselected", so the table finds a method for each although nothing
// is to be done.
void wd_ignore(Windata *) {}

long wd_order_sort(void *a, void *b)
{
    // The answer means "the first row may stay first". For rows that compare equal, c is 0 and
    // both directions answer 1; for c = -1 ascending answers 1 and descending 0. If either row is
    // dead the first is kept.
    ParamObject *x = row_param(a), *y = row_param(b);
    if (!x || !y) return 1;
    const long c = param_hub_param_sort_byorder(&x->ob, &y->ob);
    // The view's merge takes the first row when this answers non-zero: stable both ways.
    return s_sort_ascending ? c <= 0 : c >= 0;
}

void wd_sortdata(Windata *, symbol *, jdvsortrec *rec)
{
    // The comparison receives only two rows and no direction, so the direction is remembered here;
    // wd_order_sort follows whatever was stored last.
    if (rec) s_sort_ascending = rec->direction ? 1 : 0;
}

void wd_columnclue(Windata *, symbol *col, symbol **category, symbol **name, long *found)
{
    if (category) *category = S("paramswindow");
    if (name) *name = col;
    if (found) *found = 1;
}

char *copy_text(const char *text)
{
    // The count includes the terminating zero, so "abc" takes 4 bytes. The copy is allocated with
    // sysmem and no pointer to it is kept here, which leaves it to whoever asked for the clue.
    const size_t n = std::strlen(text) + 1;
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n)));
    if (out) std::memcpy(out, text, n);
    return out;
}

void wd_cellclue(Windata *, symbol *col, void *, char **first, char **second, char *bymessage, char *usertext)
{
    if (!col) return;
    if (first) *first = copy_text("paramswindow");
    if (second) *second = copy_text(col->name);
    if (bymessage) *bymessage = 1;
    if (usertext) *usertext = 0;
}

// ---- edits ---------------------------------------------------------------------------

void wd_rowcomponent(Windata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    // One handler serves every column of kColumns: the column is found from `col`, not from the
    // message name it was called by. A column outside the table gets a plain text label.
    const Column *c = column_named(col);
    if (kind) *kind = c ? c->component : static_cast<long>(JCOLUMN_COMPONENT_TEXTLABEL);
    if (options) *options = 0;
}

void wd_tool_rowcomponent(Windata *, symbol *, void *, long *kind, long *options, symbol **)
{
    // The tool column has its own handlers because it has no entry in kColumns and stands for no
    // attribute.
    if (kind) *kind = JCOLUMN_COMPONENT_MENU;
    if (options) *options = 13;
}

void wd_info_rowcomponent(Windata *, symbol *, void *, long *kind, long *options, symbol **)
{
    if (kind) *kind = JCOLUMN_COMPONENT_TEXTLABEL;
    if (options) *options = 0;
}

// Sets the attribute through the owner's patcher controller; dropped without one.
void set_through_controller(ParamObject *p, symbol *attr, long argc, atom *argv)
{
    // The controller finds the parameter by its long name, so one without a name cannot be edited.
    // When the long name itself is edited, the current name is the key and the new one travels in
    // `argv`.
    if (!p || !p->owner || !p->longname) return;
    object *patcher = owner_patcher(p->owner);
    object *controller = live(patcher) ? jpatcher_get_controller(patcher) : nullptr;
    if (!live(controller)) return;
    jpatchercontroller_setparameterattr(reinterpret_cast<jpatchercontroller *>(controller), p->longname, attr,
                                        argc, argv);
}

void wd_setvalue(Windata *, symbol *col, void *rowid, long argc, atom *argv)
{
    ParamObject *p = row_param(rowid);
    const Column *c = column_named(col);
    if (!p || !c) return;
    // The component's answer is converted by the column's setter: a checkbox column such as
    // "parameter_defer" goes through Integer, "parameter_range" through Atoms. The edit is dropped
    // for a dead row or an unknown column.
    std::vector<atom> out = paramwindow::convert(static_cast<int>(c->setter), argc, argv);
    set_through_controller(p, col, static_cast<long>(out.size()), out.data());
}

void wd_info_setvalue(Windata *, symbol *, void *rowid, long argc, atom *argv)
{
    ParamObject *p = row_param(rowid);
    if (!p) return;
    std::vector<atom> out = paramwindow::convert(static_cast<int>(Setter::Symbol), argc, argv);
    set_through_controller(p, S("parameter_info"), static_cast<long>(out.size()), out.data());
}

void reveal(ParamObject *p)
{
    // Unlike wd_selectedrow, this opens the patcher's window when it has no view, and then has to
    // ask for the view again, since the first answer was null. The caller must have checked that
    // `p->owner` is set.
    object *patcher = owner_patcher(p->owner);
    object *box = owner_box(p->owner);
    if (!live(patcher) || !box) return;
    object *view = jpatcher_get_firstview(patcher);
    if (!view) {
        typedmess(patcher, S("vis"), 0, nullptr);
        view = jpatcher_get_firstview(patcher);
    }
    if (!view) return;
    atom a;
    atom_setobj(&a, box);
    object_method(view, S("tinge"), reinterpret_cast<void *>(1), &a, nullptr, reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
}

void wd_tool_setvalue(Windata *, symbol *, void *rowid, long argc, atom *argv)
{
    ParamObject *p = row_param(rowid);
    if (!p || argc < 1 || !argv) return;
    // The value is the index of the chosen menu item. 0 shows the parameter's box, 2 and 3 deal
    // with the initial value, and any other index does nothing.
    switch (atom_getlong(argv)) {
        case 0:
            if (p->owner) reveal(p);
            break;
        case 2:
            // The stored initial value is sent to the owner only if initial values are enabled and
            // the list holds at least one atom. `av` points into the atomarray and is not freed
            // here.
            if (p->initial_enable && p->initial && p->owner) {
                long n = 0;
                atom *av = nullptr;
                atomarray_getatoms(p->initial, &n, &av);
                if (n > 0 && av) object_attr_setvalueof(p->owner, syms().valueof, n, av);
            }
            break;
        case 3:
            if (!p->owner) break;
            // What this item does depends on the current state. With the initial value enabled,
            // the present value becomes the initial one; with it disabled, the choice only
            // switches it on. The attribute is set on the parameter itself, not through
            // set_through_controller.
            if (p->initial_enable)
                object_parameter_current_to_initial(p->owner);
            else
                object_attr_setlong(p, S("parameter_initial_enable"), 1);
            break;
        default:
            break;
    }
}

void wd_tool_paint(Windata *x, object *pv, symbol *, void *rowid, int, int, double w, double)
{
    ParamObject *p = row_param(rowid);
    t_jgraphics *g = live(pv) ? patcherview_get_jgraphics(pv) : nullptr;
    if (!g) return;
    const jrgba fill = p && p->bogus != 0
                           ? jrgba{0.5, 0.5, 0.5, 1}
                           : jrgba{0.23921568627450981, 0.6431372549019608, 0.7098039215686275, 1};
    jgraphics_set_source_jrgba(g, &fill);
    // Both coordinates come from the width, so the disc does not move with the row height. At the
    // fixed column width of 21 it starts at 10.5 - 8 = 2.5 and, being 13 across, ends at 15.5.
    jgraphics_ellipse(g, w / 2 - 8, w / 2 - 8, 13, 13);
    jgraphics_fill(g);
    // The letter's layout is built at the first paint and reused for every row. Its position is
    // computed from `w` that one time, which holds because add_columns pins this column to a
    // single width. Only the layout is kept; the font is released at once.
    if (!x->toollayout) {
        t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 10);
        x->toollayout = jtextlayout_create();
        if (x->toollayout && font) {
            jtextlayout_set(x->toollayout, "p", font, w / 2 - 5, w / 2 - 10, 20, 20, 9, 1);
            const jrgba white{1, 1, 1, 1};
            jtextlayout_settextcolor(x->toollayout, &white);
        }
        if (font) jfont_destroy(font);
    }
    if (x->toollayout) jtextlayout_draw(x->toollayout, g);
}

// ---- notifications ----------------------------------------------------------------------

void *wd_notify(Windata *x, symbol *, symbol *msg, void *sender, void *data)
{
    const Syms &s = syms();
    // This comes before the test of `dv`, so a sender that is going away is detached even when the
    // box has no table.
    if (msg == s.free) {
        object_detach_byptr(x, sender);
        return nullptr;
    }
    if (!x->dv) return nullptr;
    if (msg == s.param_modify && data) {
        // For this message `data` is a pair: the parameter, then the symbol of the attribute that
        // changed.
        auto **record = static_cast<void **>(data);
        ParamObject *p = row_param(record[0]);
        auto *name = static_cast<symbol *>(record[1]);
        if (!p || !name) return nullptr;
        // This attribute concerns the row as a whole, so the row is enabled or disabled rather
        // than single cells, matching what add_rows does for a new row.
        if (name == A("parameter_bogus")) {
            jdataview_enablerow(x->dv, p, p->bogus == 0 ? 1 : 0);
            jdataview_redrawrow(x->dv, p);
        } else if (name == A("parameter_linknames")) {
            jdataview_redrawcell(x->dv, S("parameter_longname"), p);
        } else if (name == A("parameter_type") || name == A("parameter_modmode") ||
                   name == A("parameter_initial_enable") || name == A("parameter_unitstyle") ||
                   name == A("parameter_invisible")) {
            // A change to one of these attributes can alter which other cells of the row are
            // usable, so the enabling is worked out again before the row is redrawn.
            refresh_enabling(x, p);
            jdataview_redrawrow(x->dv, p);
        } else {
            jdataview_redrawcell(x->dv, name, p);
        }
        // Rows are resorted only if the changed attribute is the one sorted by: with the table
        // sorted by "parameter_type", an edit of "parameter_range" leaves the order alone. An id
        // of 0 or less is treated as no sort column.
        const long sorted = jdataview_getsortcolumn(x->dv);
        if (sorted > 0 && jdataview_id2colname(x->dv, sorted) == name) jdataview_resort(x->dv);
    } else if (msg == s.param_valuechanged) {
        // `data` is not looked at, so the two value columns are redrawn for every row.
        jdataview_redrawcolumn(x->dv, S("parameter_vellval"));
        jdataview_redrawcolumn(x->dv, S("parameter_maxval"));
    } else if (msg == s.param_remove) {
        // The pointer serves only as a row id and is not read here. It does not go through
        // row_param, because a parameter no longer recognised as one would then leave its row
        // behind.
        if (data) jdataview_deleterow(x->dv, data);
    } else if (msg == s.param_add) {
        // The new row is added with its cells' enabling and then sorted into place.
        if (ParamObject *p = row_param(data)) {
            add_rows(x, 1, &p);
            jdataview_resort(x->dv);
        }
    } else if (msg == S("visibilitychanged") && sender == x->dv) {
        // The row array is a copy that has to be freed here. Rows whose parameter is gone turn
        // into null and are skipped by refresh_enabling.
        void **rows = jdataview_getallrows(x->dv);
        const long n = jdataview_getnumrows(x->dv);
        for (long i = 0; rows && i < n; ++i) refresh_enabling(x, row_param(rows[i]));
        if (rows) sysmem_freeptr(rows);
    }
    return nullptr;
}

// ---- the box ------------------------------------------------------------------------------

long wd_containersizechange(Windata *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

void wd_newpatcherview(Windata *x, object *pv)
{
    // The table is shown separately in each view of the patcher, so every view announced here has
    // its counterpart in wd_freepatcherview.
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void wd_freepatcherview(Windata *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

void add_columns(Windata *x)
{
    // Added first, so it comes before the attribute columns. Equal width, minimum and maximum keep
    // it at 21, and it can be neither sorted nor hidden.
    if (jcolumn *tool = jdataview_addcolumn(x->dv, S("tool"), nullptr)) {
        jcolumn_setlabel(tool, S(""));
        jcolumn_setwidth(tool, 21);
        jcolumn_setminwidth(tool, 21);
        jcolumn_setmaxwidth(tool, 21);
        jcolumn_setcustompaint(tool, S("tool_paint"));
        jcolumn_setsortable(tool, 0);
        jcolumn_sethideable(tool, 0);
        jcolumn_setrowcomponentmsg(tool, S("tool_rowcomponent"));
        jcolumn_setvaluemsg(tool, S("tool_setvalue"), nullptr, nullptr);
        jcolumn_setcellcluemsg(tool, S("cellclue"));
    }
    for (const Column &c : kColumns) {
        jcolumn *col = c.hidden ? jdataview_addcolumn_hidden(x->dv, S(c.name), nullptr)
                                : jdataview_addcolumn(x->dv, S(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, *c.label ? gensym_tr(c.label) : S(""));
        // A zero leaves the view's own value in place: "parameter_steps", with three zeros, gets
        // no width call at all.
        if (c.width) jcolumn_setwidth(col, c.width);
        if (c.minimum) jcolumn_setminwidth(col, c.minimum);
        if (c.maximum) jcolumn_setmaxwidth(col, c.maximum);
        jcolumn_setnumeric(col, c.numeric ? 1 : 0);
        jcolumn_setsortable(col, c.sortable ? 1 : 0);
        jcolumn_sethideable(col, c.hideable ? 1 : 0);
        // "parameter_order" leaves "order", giving "order_rowcomponent" and "order_setvalue".
        // make_classes builds its method names the same way, and the two must match or the
        // messages reach no handler.
        const std::string stem = c.name + std::strlen("parameter_");
        jcolumn_setrowcomponentmsg(col, S((stem + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(col, S((stem + "_setvalue").c_str()), nullptr, nullptr);
        jcolumn_setcellcluemsg(col, S("cellclue"));
        // strcmp answers non-zero for different strings, so this holds for every column except
        // these three. They are the checkbox columns and have no text to colour.
        if (std::strcmp(c.name, "parameter_linknames") && std::strcmp(c.name, "parameter_defer") &&
            std::strcmp(c.name, "parameter_initial_enable"))
            jcolumn_setcelltextcolormsg(col, S("getcelltextcolor"));
    }
    // This column alone is sorted by wd_order_sort, through the "order_sort" method.
    if (jcolumn *order = jdataview_getnamedcolumn(x->dv, S("parameter_order")))
        jcolumn_setcustomsort(order, S("order_sort"));
}

void make_dataview(Windata *x)
{
    // Must run after the attributes have been read from the dictionary, as row height and font are
    // taken from the box here. The height loses its fraction: 18.5 becomes 18.
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    toolwindow::link_colors(x->dv);
    add_columns(x);
    jdataview_setautosizerightcolumn(x->dv, 1);
    // Attaching to the table is what brings its "visibilitychanged" to wd_notify.
    object_attach_byptr_register(x, x->dv, S("nobox"));
}

void *windata_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<Windata *>(object_alloc(s_windata_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // The default is set before the dictionary is processed, so a saved row height overrides it.
    // The table is then built from the final values, and jbox_ready comes last, once the box can
    // answer for its table.
    x->rowheight = 18;
    attr_dictionary_process(x, d);
    make_dataview(x);
    jbox_ready(&x->b);
    return x;
}

void windata_free(Windata *x)
{
    // `dv` is still set while the box is torn down, so a "freepatcherview" arriving then still
    // reaches the table. Detaching before the table is freed keeps its "free" from coming back to
    // this box.
    jbox_free(&x->b);
    if (x->dv) {
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    x->dv = nullptr;
    if (x->toollayout) jtextlayout_destroy(x->toollayout);
    x->toollayout = nullptr;
}

// ---- the window -----------------------------------------------------------------------------

object *make_box(ParamWindow *w)
{
    // The box fills the patcher from 0, 0 with the width and height of s_rect, 1050 by 300 at
    // first. `outer` holds the inner dictionary, so freeing `outer` releases both; the inner one
    // must not be freed separately.
    dictionary *box = dictionary_sprintf(
        "@ruvclass param_hub_windata @patching_rect %.6f %.6f %.6f %.6f @fontname Arial \t\t\t\t\t\t\t\t\t  "
        "@fontsize 12. @rowheight 18.",
        0.0, 0.0, s_rect[2], s_rect[3]);
    if (!box) return nullptr;
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), reinterpret_cast<object *>(box));
    object *made = newobject_fromdictionary(w->patcher, outer);
    object_free(outer);
    return made;
}

void window_flags(object *patcher)
{
    // The flag is only stated by the first message; "window exec" makes the window take it on. The
    // second call sends one atom, so the leftover "nomenu" is not part of it.
    atom words[2];
    atom_setsym(words, S("flags"));
    atom_setsym(words + 1, S("nomenu"));
    typedmess(patcher, S("window"), 2, words);
    atom_setsym(words, S("exec"));
    typedmess(patcher, S("window"), 1, words);
}

void *window_new(object *hub)
{
    if (!live(hub)) return nullptr;
    auto *w = static_cast<ParamWindow *>(object_alloc(s_window_class));
    if (!w) return nullptr;
    // Registered under a unique name so that several windows can coexist and others can attach to
    // this one and receive its notifications.
    object_register(S("nobox"), symbol_unique(), w);
    w->hub = hub;
    w->hubpatcher = static_cast<object *>(object_method(hub, S("getowner")));
    symbol *name = live(w->hubpatcher) ? object_attr_getsym(w->hubpatcher, S("name")) : nullptr;
    char title[256];
    // The translated text is used as the format, so each translation must keep exactly one %s. A
    // title longer than 255 characters is cut, and a missing patcher name leaves it empty.
    std::snprintf(title, sizeof title, str_tr("Parameter Objects in %s"), name ? name->name : "");
    w->patcher = toolwindow::make_patcher(&w->ob, s_rect, title, "parameterwindow");
    if (!w->patcher) {
        // This runs window_free on a half-built window, which works because every pointer there is
        // tested first.
        object_free(w);
        return nullptr;
    }
    window_flags(w->patcher);
    w->box = make_box(w);
    if (w->box) object_attach_byptr(w, w->box);
    // The rows of the hub's list, in its order, before the table has a view to tell
    // of each row and cell.
    HubSet *set =
        reinterpret_cast<Hub *>(hub)->sets ? reinterpret_cast<Hub *>(hub)->sets->current() : nullptr;
    if (Windata *x = as_windata(w->box); x && set && !set->list.empty())
        add_rows(x, static_cast<long>(set->list.size()), set->list.data());
    typedmess(w->patcher, S("vis"), 0, nullptr);
    // The view can be read only after "vis" has opened the window.
    w->view = jpatcher_get_firstview(w->patcher);
    if (w->view) object_attr_setobj(w->view, S("owner"), &w->ob);
    if (live(w->hubpatcher)) object_attach_byptr(w, w->hubpatcher);
    // The box, not the window, listens to the hub, so the hub's parameter messages arrive in
    // wd_notify. It attaches last, when the existing rows are already in the table.
    if (w->box) object_attach_byptr(w->box, hub);
    return w;
}

void detach_box(ParamWindow *w)
{
    // Undoes both links made in window_new: window to box and box to hub. Clearing the pointer
    // makes a second call harmless, which is needed because closing by the user calls this and
    // then window_free calls it again.
    if (!w->box) return;
    if (live(w->box)) {
        object_detach_byptr(w, w->box);
        if (live(w->hub)) object_detach_byptr(w->box, w->hub);
    }
    w->box = nullptr;
}

void window_free(ParamWindow *w)
{
    detach_box(w);
    if (live(w->hubpatcher)) object_detach_byptr(w, w->hubpatcher);
    w->hubpatcher = nullptr;
    // Reached with a live patcher only when the window object is freed first. The window detaches
    // before freeing the patcher; otherwise the patcher's "free" would enter window_notify and
    // free this object a second time. When the user closes the window, `patcher` is already null
    // here.
    if (object *p = w->patcher; live(p)) {
        object_detach_byptr(w, p);
        w->patcher = nullptr;
        object_free(p);
    }
}

void store_rect(ParamWindow *w)
{
    object *view = live(w->patcher) ? jpatcher_get_firstview(w->patcher) : nullptr;
    rect r{};
    // An unreadable or empty rectangle leaves the remembered one as it was, so the next window
    // does not open with no size.
    if (view && object_attr_get_rect(view, S("rect"), &r) == RUV_ERR_NONE && r.width > 0 && r.height > 0) {
        s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
    }
}

void *window_notify(ParamWindow *w, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // The order matters: the rectangle is read while the patcher can still be asked for its
        // view, and `patcher` is cleared before object_free so that window_free does not free it
        // again. After object_free `w` is gone, and nothing below may touch it.
        if (sender == w->patcher) {
            // The user closed the window.
            store_rect(w);
            detach_box(w);
            object_detach_byptr(w, w->patcher);
            w->patcher = nullptr;
            object_free(w);
        } else if (sender == w->hubpatcher) {
            object_detach_byptr(w, sender);
            w->hubpatcher = nullptr;
        } else if (sender == w->box) {
            w->box = nullptr;
        }
        return nullptr;
    }
    // Here `data` is the attribute object, so its name has to be fetched. The change is passed on
    // to whoever is attached to this window.
    if (msg == S("attr_modified") && sender == w->hubpatcher && data &&
        attr_getname(static_cast<object *>(data)) == S("autosavesnapshot"))
        object_notify(w, S("updateautosavesnapshotstate"), nullptr);
    return nullptr;
}

void window_getviewer(ParamWindow *w, object **out)
{
    if (out) *out = w->box;
}

object *window_getpatcherview(ParamWindow *w)
{
    // Asks the patcher each time rather than using `w->view`, which is set once at opening and
    // would not follow a view that has since gone.
    return live(w->patcher) ? jpatcher_get_firstview(w->patcher) : nullptr;
}

long window_command(ParamWindow *w, symbol *name, long, atom *, atom *)
{
    object *hp = w->hubpatcher;
    // The commands act on the hub's patcher, and only if hubholder_of gives that same patcher
    // back. Other names, including "autosavesnapshotenabler", do nothing here.
    if (!is_hubholder(hp)) return 0;
    if (name == S("snapshotpatcher"))
        typedmess(hp, S("snapshot"), 0, nullptr);
    else if (name == S("restorepatchersnapshot"))
        typedmess(hp, S("restore"), 0, nullptr);
    else if (name == S("backtodefault"))
        typedmess(hp, S("backtodefault"), 0, nullptr);
    return 0;
}

long window_enabler(ParamWindow *w, symbol *name)
{
    // Answered before the patcher is checked, so this command stays enabled even when there is no
    // hub holder. Restoring asks the patcher itself, after checking that it has the method; the
    // remaining commands need only a hub holder.
    if (name == S("autosavesnapshotenabler")) return 1;
    if (!is_hubholder(w->hubpatcher)) return 0;
    if (name == S("restorepatchersnapshot"))
        return zgetfn(w->hubpatcher, S("restoreenabled")) &&
               object_method(w->hubpatcher, S("restoreenabled")) != nullptr;
    return 1;
}

long window_updatecommand(ParamWindow *w, symbol *command, long *handled)
{
    // Every command is reported as handled; the return value, which comes from window_enabler by
    // way of the class's commands, says whether it is enabled.
    if (handled) *handled = 1;
    return object_commandenabled(w, command);
}

long window_getautosavesnapshotstate(ParamWindow *w)
{
    // Without a hub holder the state reads as 0, and the matching setter drops the value.
    return is_hubholder(w->hubpatcher)
               ? static_cast<long>(object_attr_getlong(w->hubpatcher, S("autosavesnapshot")))
               : 0;
}

void window_setautosavesnapshotstate(ParamWindow *w, long value)
{
    if (is_hubholder(w->hubpatcher)) object_attr_setlong(w->hubpatcher, S("autosavesnapshot"), value);
}

void window_vis(ParamWindow *w)
{
    if (live(w->patcher)) typedmess(w->patcher, S("vis"), 0, nullptr);
}

void make_classes()
{
    ruvclass *c = class_new("param_hub_windata", M(windata_new), M(windata_free), sizeof(Windata), nullptr,
                            atomtype_gimme, 0);
    // Makes the class receive its arguments as a dictionary, which windata_new requires: without
    // one it returns null.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    // These names are looked up by the table and by the messages set in add_columns, such as
    // "tool_paint" or "order_sort", so renaming one means changing both places.
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(wd_newpatcherview)},
        {"freepatcherview", M(wd_freepatcherview)},
        {"containersizechange", M(wd_containersizechange)},
        {"notify", M(wd_notify)},
        {"getcelltext", M(wd_getcelltext)},
        {"getcellmenu", M(wd_getcellmenu)},
        {"getcellvalue", M(wd_getcellvalue)},
        {"getcelleditable", M(wd_getcelleditable)},
        {"getcelltextcolor", M(wd_getcelltextcolor)},
        {"getrowobject", M(wd_getrowobject)},
        {"selectedrow", M(wd_selectedrow)},
        {"selected", M(wd_ignore)},
        {"unselected", M(wd_ignore)},
        {"order_sort", M(wd_order_sort)},
        {"sortdata", M(wd_sortdata)},
        {"columnclue", M(wd_columnclue)},
        {"cellclue", M(wd_cellclue)},
        {"tool_paint", M(wd_tool_paint)},
        {"tool_rowcomponent", M(wd_tool_rowcomponent)},
        {"tool_setvalue", M(wd_tool_setvalue)},
        {"info_rowcomponent", M(wd_info_rowcomponent)},
        {"info_setvalue", M(wd_info_setvalue)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    // All columns share the same two functions under different names: the 20 entries of kColumns
    // give 40 methods.
    for (const Column &col : kColumns) {
        const std::string stem = col.name + std::strlen("parameter_");
        class_addmethod(c, M(wd_rowcomponent), (stem + "_rowcomponent").c_str(), atomtype_cant, 0);
        class_addmethod(c, M(wd_setvalue), (stem + "_setvalue").c_str(), atomtype_cant, 0);
    }
    symbol *f64 = S("float64");
    // The table can be read from outside but not replaced, since windata_free frees whatever `dv`
    // points to.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(Windata, dv)));
    class_addattr(c, attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(Windata, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    // windata_new allocates from this pointer and as_windata compares against it, so it must be
    // set before any box is made.
    s_windata_class = c;

    // The constructor takes one object, the hub whose parameters are to be listed.
    ruvclass *k = class_new("param_hub_window", M(window_new), M(window_free), sizeof(ParamWindow), nullptr,
                            atomtype_obj, 0);
    class_addmethod(k, M(window_notify), "notify", atomtype_cant, 0);
    class_addmethod(k, M(window_getviewer), "getviewer", atomtype_cant, 0);
    class_addmethod(k, M(window_getpatcherview), "getpatcherview", atomtype_cant, 0);
    class_addmethod(k, M(window_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(k, M(window_getautosavesnapshotstate), "getautosavesnapshotstate", atomtype_cant, 0);
    class_addmethod(k, M(window_setautosavesnapshotstate), "setautosavesnapshotstate", atomtype_cant, 0);
    class_addmethod(k, M(window_vis), "vis", atomtype_cant, 0);
    // All four share one handler and one enabler, which tell them apart by name; a new command
    // needs an entry here and a branch in window_command.
    for (const char *command :
         {"snapshotpatcher", "restorepatchersnapshot", "backtodefault", "autosavesnapshotenabler"})
        class_addcommand(k, M(window_command), M(window_enabler), nullptr, command);
    class_register(S("nobox"), k);
    s_window_class = k;
}

}  // namespace

void param_hub_window_init()
{
    DeferredMaker making(param_hub_window_init);
    // The classes are made only when first() says so; a second pass through make_classes would
    // create and register both again.
    if (!making.first()) return;
    make_classes();
}
