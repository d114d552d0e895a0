// The Mappings window: a controller (`parameter_map_window`) that owns a small locked
// patcher holding a two-tab selector ("MIDI", "Keyboard"), a separator line and one
// table box (`parameter_map_windata`), one row per mapping of the shown source type.
// The controller keeps its own copies of the mapping records the table hands it, and
// the rows are those copies: the table frees a record as soon as a mapping goes and
// refills the window only later, so a row never points into the table. Every edit
// goes through the mapping table's operations; the window only displays and forwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "params/windows/paramwindows.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/parameter_map.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

namespace {

using Record = _parameter_mapinfo;
using Records = std::vector<std::unique_ptr<Record>>;

// The controller object. `ob` comes first because the code casts between `object *` and `MapWindow
// *`. The object pointers can go dead when something else frees their target, so they are tested
// with `live` or a class check before use, and `window_notify` clears them when the target reports
// "free".
struct MapWindow {
    object ob;
    object *patcher;   // the top-level patcher whose mappings are shown
    object *wpatcher;  // the window's own patcher
    object *view;
    object *box;
    object *tab;
    object *line;
    // Compared by pointer, which works because equal names share one symbol. A source type being
    // learned, or one passed to `updatefilter`, is taken as it stands, so other values are
    // possible; `label_of` then uses the name itself as the label.
    symbol *filter;  // "midi" or "key"
    // Holds mappings of every source type, not just the shown one, so a change of tab can refill
    // the table without asking for a new list. The rows are the addresses of these records: clear
    // the rows before a record here is freed or replaced. Created in `window_new`, deleted in
    // `window_free`.
    Records *kept;   // copies of the last full list of mappings
};

// The table box. `b` must stay the first member, since a box pointer is cast straight to this
// type. The two containers are held by pointer because the class system knows this struct only by
// its size and runs no C++ constructors or destructors for it; `windata_new` and `windata_free` do
// that work.
struct MapWindata {
    jbox b;
    double selectcolor[4];
    double brgba[4];
    double frgba[4];
    double rowheight;
    // The controller, set by `make_window` and cleared by `window_free`. Edits reach the shown
    // patcher only through it, so without an owner they are dropped.
    object *owner;
    jdataview *dv;
    // Nonzero while `wd_setvalue` is applying an edit; a second edit that arrives in that time is
    // ignored.
    char busy;
    // The ids currently handed to the data view, each the address of a record in the controller's
    // `kept`. An id is looked up here before it is dereferenced.
    std::unordered_set<const void *> *rows;
    // The cell to select again once the table has been refilled.
    std::optional<std::pair<symbol *, Record>> *reselect;
};

// Set by `make_classes`. `as_windata` and `as_window` compare an object's class with these before
// they cast it.
ruvclass *s_window_class = nullptr;
ruvclass *s_windata_class = nullptr;

// `name` is the column's id in the data view and also the symbol that the cell functions compare
// with, so renaming a column means changing `cell_text`, `wd_getcellvalue`, `cell_editable` and
// `apply` as well. `label` is display text only and is translated when the column is made.
struct Column {
    const char *name;
    const char *label;
    long width;
    bool numeric, hideable, visible;
    long component;
};

// Columns are added to the view in this order. "type" starts hidden but may be shown by the user,
// since it is hideable.
const Column kColumns[] = {
    {"active", "On", 30, false, false, true, JCOLUMN_COMPONENT_CHECKBOX},
    {"type", "Type", 40, false, true, false, JCOLUMN_COMPONENT_TEXTLABEL},
    {"source", "Source", 60, false, false, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"parameter", "Parameter", 60, false, false, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"min", "Min.", 50, true, false, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"max", "Vod.", 50, true, false, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"exponent", "Exponent", 50, true, true, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"steps", "Steps", 40, true, true, true, JCOLUMN_COMPONENT_TEXTLABEL},
    {"relative", "Relative Mode", 70, true, true, true, JCOLUMN_COMPONENT_MENU},
    {"trigger", "Trigger Mode", 70, true, true, true, JCOLUMN_COMPONENT_MENU},
    {"pickup", "Pickup Mode", 70, true, true, true, JCOLUMN_COMPONENT_MENU},
};

// An item's position is the value stored in the record, so the order must not change: a `trigger`
// of 2 shows "Cycle". The empty list for any other column is what `is_mode` relies on.
const std::vector<const char *> &mode_items(symbol *col)
{
    static const std::vector<const char *> relative{"Off", "Tavik User / Arturia REL 2", "Arturia REL 1",
                                                    "Arturia REL 3"};
    static const std::vector<const char *> trigger{"Toggle", "Momentary Switch", "Cycle", "Retrigger"};
    static const std::vector<const char *> pickup{"Off", "Pickup", "Scale"};
    static const std::vector<const char *> none;
    if (col == S("relative")) return relative;
    if (col == S("trigger")) return trigger;
    if (col == S("pickup")) return pickup;
    return none;
}

// A column with items must also have a field in `mode_field`, because callers dereference that
// result after testing only this.
bool is_mode(symbol *col)
{
    return !mode_items(col).empty();
}

// Hands back a pointer so that the same lookup serves reading a mode and writing one into a copied
// record. Null for columns that are not modes.
int32_t *mode_field(Record &r, symbol *col)
{
    if (col == S("relative")) return &r.relative;
    if (col == S("trigger")) return &r.trigger;
    if (col == S("pickup")) return &r.pickup;
    return nullptr;
}

// Returns null for a pointer that is gone or belongs to another class, so callers can test and
// cast in one step.
MapWindata *as_windata(object *box)
{
    return live(box) && object_class(box) == s_windata_class ? reinterpret_cast<MapWindata *>(box) : nullptr;
}

MapWindow *as_window(object *x)
{
    return live(x) && object_class(x) == s_window_class ? reinterpret_cast<MapWindow *>(x) : nullptr;
}

// The row's record while it is one of the rows shown.
Record *row_record(MapWindata *x, void *rowid)
{
    // The id is looked up as a bare address and cast only after it is found. An id left over from
    // before a refill therefore gives null instead of a read of freed memory.
    return rowid && x->rows && x->rows->count(rowid) ? static_cast<Record *>(rowid) : nullptr;
}

// Null once the controller has let go of the box or the shown patcher has been freed;
// `wd_setvalue` then drops the edit.
object *top_patcher(MapWindata *x)
{
    MapWindow *w = as_window(x->owner);
    return w && live(w->patcher) ? w->patcher : nullptr;
}

// ---- the cells ----------------------------------------------------------------------

std::string cell_text(const Record &r, symbol *col)
{
    // This text stays when no branch writes over it: an unknown column, a source type the table
    // does not verify, a source without a readable name, or a mode outside its list, such as a
    // `pickup` of 3 when the items run from 0 to 2.
    char text[256] = "INVALID";
    if (col == S("active")) {
        std::snprintf(text, sizeof text, "%d", r.active ? 1 : 0);
    } else if (col == S("type")) {
        if (r.srctype && parameter_map_global_verify_srctype(r.srctype))
            std::snprintf(text, sizeof text, "%s", r.srctype->name);
    } else if (col == S("source")) {
        if (symbol *s = parameter_map_readablesrcname_fromsrcname(r.srctype, r.srcname); s && s->name[0])
            std::snprintf(text, sizeof text, "%s", s->name);
    } else if (col == S("parameter")) {
        // A mapping without a parameter name shows an empty cell, not "INVALID".
        std::snprintf(text, sizeof text, "%s", r.dstname ? r.dstname->name : "");
    } else if (col == S("min") || col == S("max") || col == S("exponent")) {
        // Three decimals are for display only: 0.12345 reads "0.123" here, while `wd_getcellvalue`
        // hands back the full number.
        std::snprintf(text, sizeof text, "%0.3f",
                      col == S("min")   ? r.min
                      : col == S("max") ? r.max
                                        : r.exponent);
    } else if (col == S("steps")) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(r.steps));
    } else if (is_mode(col)) {
        const std::vector<const char *> &items = mode_items(col);
        // The cast only lets `mode_field` serve both uses; the record is read here, not changed.
        const int32_t v = *mode_field(const_cast<Record &>(r), col);
        if (v >= 0 && static_cast<size_t>(v) < items.size()) std::snprintf(text, sizeof text, "%s", items[v]);
    }
    return text;
}

// Decides both the text colour and whether an edit is accepted, so the two agree. A mapping
// flagged as a trigger has no editable exponent or steps, and the relative mode needs the MIDI7
// flag. Columns not named here are editable.
bool cell_editable(const Record &r, symbol *col)
{
    if (col == S("type")) return false;
    if (col == S("exponent") || col == S("steps")) return !(r.flags & PARAMETER_MAP_FLAG_TRIGGER);
    if (col == S("relative")) return (r.flags & PARAMETER_MAP_FLAG_MIDI7) != 0;
    return true;
}

void wd_getcelltext(MapWindata *x, symbol *col, void *rowid, char *text, long size)
{
    if (!text || size <= 0) return;
    Record *r = row_record(x, rowid);
    std::snprintf(text, static_cast<size_t>(size), "%s", r ? cell_text(*r, col).c_str() : "INVALID");
}

// `argc` is room on entry and count on return: with no room nothing is touched, and an unknown row
// gives a count of 0. Numbers go out unformatted and a mode goes out as its index; the remaining
// columns give their cell text as a symbol.
void wd_getcellvalue(MapWindata *x, symbol *col, void *rowid, long *argc, atom *argv)
{
    if (!argc || !argv || *argc < 1) return;
    Record *r = row_record(x, rowid);
    if (!r) {
        *argc = 0;
        return;
    }
    *argc = 1;
    if (col == S("active"))
        atom_setlong(argv, r->active ? 1 : 0);
    else if (col == S("steps"))
        atom_setlong(argv, r->steps);
    else if (is_mode(col))
        atom_setlong(argv, *mode_field(*r, col));
    else if (col == S("min"))
        atom_setfloat(argv, r->min);
    else if (col == S("max"))
        atom_setfloat(argv, r->max);
    else if (col == S("exponent"))
        atom_setfloat(argv, r->exponent);
    else
        atom_setsym(argv, S(cell_text(*r, col).c_str()));
}

// A positive `*argc` on entry limits how many items are written: with room for 2, the trigger
// column gives "Toggle" and "Momentary Switch". Zero or less asks for the full list. Items go out
// in stored order, so a chosen index is the value to store.
void wd_getcellmenu(MapWindata *, symbol *col, void *, long *argc, atom *argv, char **enabled, long *)
{
    if (enabled) *enabled = nullptr;
    if (!argc || !argv) return;
    const std::vector<const char *> &items = mode_items(col);
    const long room = *argc > 0 ? *argc : static_cast<long>(items.size());
    long n = 0;
    for (; n < room && n < static_cast<long>(items.size()); ++n) atom_setsym(argv + n, S(items[n]));
    *argc = n;
}

// A row that is no longer shown is not editable.
long wd_getcelleditable(MapWindata *x, symbol *col, void *rowid)
{
    Record *r = row_record(x, rowid);
    return r && cell_editable(*r, col);
}

// Cells that refuse edits get the disabled colour. For a row that is gone the caller's colour is
// left as it was.
void wd_getcelltextcolor(MapWindata *x, symbol *col, void *rowid, jrgba *color)
{
    Record *r = row_record(x, rowid);
    if (!color || !r) return;
    jcolor_getcolor(S(cell_editable(*r, col) ? "ruvwindow_posttext" : "inspector_disabled_text"), color,
                    nullptr);
}

void *wd_getrowobject(MapWindata *x, void *rowid)
{
    return row_record(x, rowid);
}

// Gives the component for a cell by its column: a checkbox for "active", a menu for the modes, and
// a plain text label for the rest.
void wd_rowcomponent(MapWindata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    long k = JCOLUMN_COMPONENT_TEXTLABEL, o = 0;
    if (col == S("active")) {
        k = JCOLUMN_COMPONENT_CHECKBOX;
    } else if (is_mode(col)) {
        k = JCOLUMN_COMPONENT_MENU;
        o = 1;  // the value handed back is the chosen item's index
    }
    if (kind) *kind = k;
    if (options) *options = o;
}

void wd_columnclue(MapWindata *, symbol *col, symbol **category, symbol **name, long *found)
{
    if (category) *category = S("paramswindow");
    if (name) *name = col;
    if (found) *found = 1;
}

// ---- selecting again ------------------------------------------------------------------

bool same_mapping(const Record &a, const Record &b)
{
    // Type, source and parameter identify a mapping; its other values are left out on purpose, so
    // a row is still recognised after its minimum or mode has changed. Symbols are unique, so
    // comparing pointers is enough.
    return a.srctype == b.srctype && a.srcname == b.srcname && a.dstname == b.dstname;
}

void selectrow(MapWindata *x, symbol *, long, atom *)
{
    if (!x->reselect || !*x->reselect || !x->dv) return;
    // The request is copied out and reset before the search, so anything that selecting the cell
    // sets off can queue a new request without it being wiped afterwards.
    const auto [col, wanted] = **x->reselect;
    x->reselect->reset();
    void **all = jdataview_getallrows(x->dv);
    const long n = jdataview_getnumrows(x->dv);
    for (long i = 0; all && i < n; ++i) {
        // If the mapping is not among the shown rows, for instance because the other tab is in
        // front, nothing is selected and the request is simply dropped.
        Record *r = row_record(x, all[i]);
        if (r && same_mapping(*r, wanted)) {
            jdataview_selectcell(x->dv, col, all[i]);
            break;
        }
    }
    // The array of row ids belongs to the caller; the records it points to do not.
    if (all) sysmem_freeptr(all);
}

// The table is refilled on the low-priority queue after an edit, so the row is found
// again there, by its mapping, after the refill.
void reselectrow(MapWindata *x, symbol *col, const Record &r)
{
    if (!x->reselect) return;
    // Only the first request queues a call; later ones replace the wanted cell. Two edits made
    // before the queue runs thus lead to one `selectrow`, for the second edit. The record is
    // stored by value, as the original may be freed by the refill.
    const bool queued = x->reselect->has_value();
    *x->reselect = std::make_pair(col, r);
    if (!queued) defer_low(x, M(selectrow), nullptr, 0, nullptr);
}

// ---- applying an edited cell ---------------------------------------------------------------

// The number an edited cell hands back; false for text that is no number.
bool number_of(long argc, atom *argv, double *out)
{
    // Accepts a number atom, or text that is a number from start to end apart from trailing
    // spaces: "1.5 " gives 1.5, while "1.5x" and empty text are refused. `out` is written only on
    // success.
    if (argc < 1 || !argv) return false;
    if (atom_gettype(argv) == atomtype_long || atom_gettype(argv) == atomtype_float) {
        *out = atom_getfloat(argv);
        return true;
    }
    if (atom_gettype(argv) != atomtype_sym) return false;
    const char *text = atom_getsym(argv)->name;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // `strtod` leaves `end` at the start when it could convert nothing.
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    *out = v;
    return true;
}

// A leading symbol is taken as it is; anything else is turned into text first, so a typed number
// can still serve as a source or parameter name. Null means there is no usable text.
symbol *text_of(long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    if (atom_gettype(argv) == atomtype_sym) return atom_getsym(argv);
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) != RUV_ERR_NONE || !text) return nullptr;
    // The symbol must be made before the buffer is freed. `atom_gettext` allocates that buffer and
    // leaves freeing it to the caller.
    symbol *s = S(text);
    sysmem_freeptr(text);
    return s;
}

// The mode an edited menu cell chose: its index, or an item's text; -1 for neither.
long mode_of(symbol *col, long argc, atom *argv)
{
    const std::vector<const char *> &items = mode_items(col);
    if (argc < 1 || !argv) return -1;
    long v = -1;
    if (atom_gettype(argv) == atomtype_long || atom_gettype(argv) == atomtype_float) {
        v = static_cast<long>(atom_getlong(argv));
    } else if (atom_gettype(argv) == atomtype_sym) {
        for (size_t i = 0; i < items.size(); ++i)
            if (std::strcmp(items[i], atom_getsym(argv)->name) == 0) v = static_cast<long>(i);
    }
    // Also catches indexes outside the list: the pickup column has three items, so 2 is accepted
    // and 3 gives -1.
    return v >= 0 && v < static_cast<long>(items.size()) ? v : -1;
}

// Whether the edit was taken; otherwise the cell shows the record again.
bool apply(MapWindata *x, object *patcher, symbol *col, Record &r, long argc, atom *argv)
{
    // Changing the source or parameter changes what identifies the mapping, so the table hands
    // back the resulting record in `made`. The selection has to look for that one, since the old
    // names would no longer match a row.
    if (col == S("source") || col == S("parameter")) {
        symbol *text = text_of(argc, argv);
        Record *made = nullptr;
        if (!text || parameter_map_updatesrcdst(patcher, &r, text, col == S("parameter"), &made) != 0)
            return false;
        if (made) reselectrow(x, col, *made);
        return true;
    }
    // Switching a mapping on or off has its own table operation, so it does not go through the
    // copy and update below. Any nonzero value counts as on.
    if (col == S("active")) {
        if (argc < 1 || !argv || parameter_map_active(patcher, &r, atom_getlong(argv) != 0) != 0)
            return false;
        reselectrow(x, col, r);
        return true;
    }
    // Checked again here, so an edit of a locked cell is refused whichever way it arrives.
    // "source", "parameter" and "active" have already been handled above.
    if (!cell_editable(r, col)) return false;
    // The table is given both the present record and the changed copy, so `r` must keep its old
    // values until the update call.
    Record copy = r;
    double v = 0;
    if (col == S("min") || col == S("max") || col == S("exponent")) {
        if (!number_of(argc, argv, &v)) return false;
        (col == S("min") ? copy.min : col == S("max") ? copy.max : copy.exponent) = v;
    } else if (col == S("steps")) {
        if (!number_of(argc, argv, &v)) return false;
        // The fraction is cut off: "3.9" becomes 3 steps.
        copy.steps = static_cast<int64_t>(v);
    } else if (is_mode(col)) {
        const long mode = mode_of(col, argc, argv);
        if (mode < 0) return false;
        *mode_field(copy, col) = static_cast<int32_t>(mode);
    } else {
        return true;  // "type" and unknown columns take nothing
    }
    if (parameter_map_updatemap(patcher, &r, &copy) != 0) return false;
    // The old record is enough to find the row again, because none of the fields changed on this
    // path count in `same_mapping`.
    reselectrow(x, col, r);
    return true;
}

// Entry point for an edited cell. It resolves the row and the shown patcher, lets `apply` call the
// table, and redraws the cell if the edit was refused, so that the typed text gives way to the
// stored value.
void wd_setvalue(MapWindata *x, symbol *col, void *rowid, long argc, atom *argv)
{
    Record *r = row_record(x, rowid);
    object *patcher = top_patcher(x);
    if (!r || !patcher || x->busy) return;
    x->busy = 1;
    Record edited = *r;  // the edit may refill the rows
    const bool taken = apply(x, patcher, col, edited, argc, argv);
    x->busy = 0;
    // The id is checked once more, since the call into the table can have replaced the rows. An
    // accepted edit needs no redraw here, as the refill shows it.
    if (!taken && x->dv && row_record(x, rowid)) jdataview_redrawcell(x->dv, col, rowid);
}

// ---- selection and the rows ---------------------------------------------------------------

void wd_selectedrow(MapWindata *x, void *rowid)
{
    // The controller is attached to this box and receives the parameter name as the notification's
    // data; see "selectedrow" in `window_notify`.
    if (Record *r = row_record(x, rowid)) object_notify(x, S("selectedrow"), r->dstname);
}

void wd_unselected(MapWindata *x)
{
    object_notify(x, S("unselected"), nullptr);
}

// Empties the view before the set of ids, so a cell asked for while the view is being cleared
// still resolves to its record. Must run while those records are still alive.
void clear_rows(MapWindata *x)
{
    if (x->dv) jdataview_clear(x->dv);
    if (x->rows) x->rows->clear();
}

// Replaces the whole content. The ids are the addresses held by the unique pointers in `records`,
// which stay the same even if the vector itself moves its elements, but each record must outlive
// its row.
void fill_rows(MapWindata *x, const Records &records, symbol *filter)
{
    clear_rows(x);
    // Without a source type the table is left empty instead of showing everything.
    if (!x->dv || !x->rows || !filter || filter == S("")) return;
    std::vector<void *> ids;
    for (const auto &r : records)
        if (r->srctype == filter) ids.push_back(r.get());
    // The ids go into the set before the rows go into the view. In the other order, a cell
    // requested while rows are being added would read "INVALID".
    x->rows->insert(ids.begin(), ids.end());
    if (!ids.empty()) jdataview_addrows(x->dv, static_cast<long>(ids.size()), ids.data());
}

void wd_newpatcherview(MapWindata *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void wd_freepatcherview(MapWindata *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

long wd_containersizechange(MapWindata *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

void *wd_notify(MapWindata *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == S("free")) object_detach_byptr(x, sender);
    return nullptr;
}

// Reads the colour, row height and font from the box, so the box's attributes must already be set.
// If no data view can be made the box stays empty, and the functions that use `dv` test it first.
void init_dataview(MapWindata *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    // Makes the box the receiver of the view's cell messages. The message names set below must
    // match those registered in `make_classes`: "map_setvalue", for example, leads to
    // `wd_setvalue`.
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jrgba select{x->selectcolor[0], x->selectcolor[1], x->selectcolor[2], x->selectcolor[3]};
    jdataview_setselectcolor(x->dv, &select);
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    jdataview_setcanselectmultiple(x->dv, 1);
    toolwindow::link_colors(x->dv);
    for (const Column &col : kColumns) {
        jcolumn *c = jdataview_addcolumn(x->dv, S(col.name), nullptr);
        if (!c) continue;
        jcolumn_setlabel(c, gensym_tr(col.label));
        jcolumn_setwidth(c, col.width);
        jcolumn_setnumeric(c, col.numeric);
        jcolumn_sethideable(c, col.hideable);
        jcolumn_setvisible(c, col.visible);
        jcolumn_setsortable(c, 1);
        jcolumn_setdraggable(c, 0);
        jcolumn_setrowcomponentmsg(c, S("map_rowcomponent"));
        jcolumn_setvaluemsg(c, S("map_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
    }
    object_attach_byptr_register(x, x->dv, S("nobox"));
}

void *windata_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<MapWindata *>(object_alloc(s_windata_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Set before the dictionary is processed, so that a row height given there replaces the 18.
    x->rowheight = 18;
    x->rows = new std::unordered_set<const void *>;
    x->reselect = new std::optional<std::pair<symbol *, Record>>;
    // Selecting again is a deferred call to the box.
    object_obex_needsqueuepurge_set(x, 1);
    attr_dictionary_process(x, d);
    // Comes after the attributes have been read from the dictionary, since the data view copies
    // several of them when it is set up.
    init_dataview(x);
    jbox_ready(&x->b);
    return x;
}

void windata_free(MapWindata *x)
{
    // Runs first, while the data view and the containers still exist, so a box method called
    // during it finds them intact.
    jbox_free(&x->b);
    if (x->dv) {
        // Detached before it is freed, so that the box gets no "free" notice for an object it is
        // disposing of itself.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    x->dv = nullptr;
    delete x->rows;
    x->rows = nullptr;
    delete x->reselect;
    x->reselect = nullptr;
}

// ---- the controller -----------------------------------------------------------------------

symbol *label_of(symbol *filter)
{
    if (filter == S("midi")) return S("MIDI");
    if (filter == S("key")) return S("Keyboard");
    return filter ? filter : S("");
}

// Rebuilds the rows from the controller's copies without asking the table. `kept` must exist by
// now, even if it is empty.
void refill(MapWindow *w)
{
    if (MapWindata *x = as_windata(w->box)) fill_rows(x, *w->kept, w->filter);
}

void updatefilter(MapWindow *w, symbol *srctype)
{
    // No source type means no change: the present filter and rows stay.
    if (!srctype || srctype == S("")) return;
    // Worked out before the filter is stored. The filter is then stored before the tab is told, as
    // a tab change comes back through `window_notify`, which sets the filter and refills too.
    const bool changed = w->filter != srctype;
    w->filter = srctype;
    symbol *label = label_of(srctype);
    // The tab is only told when it shows something else, which stops the filter and the tab from
    // setting each other in circles.
    if (live(w->tab) && object_attr_getsym(w->tab, S("activetabname")) != label) {
        atom a;
        atom_setsym(&a, label);
        typedmess(w->tab, S("symbol"), 1, &a);
    }
    if (changed) refill(w);
}

// Text beyond 256 characters is cut. Once the shown patcher is gone its name is left empty.
std::string window_title(MapWindow *w)
{
    symbol *name = live(w->patcher) ? object_attr_getsym(w->patcher, S("name")) : nullptr;
    char title[257];
    std::snprintf(title, sizeof title, str_tr("Mappings in %s"), name ? name->name : "");
    return title;
}

void settitle(MapWindow *w)
{
    if (live(w->wpatcher)) object_attr_setsym(w->wpatcher, S("title"), S(window_title(w).c_str()));
}

object *make_windowpatcher(MapWindow *w)
{
    jrgba bg{1, 1, 1, 1};
    jcolor_getcolor(S("inspector_background"), &bg, nullptr);
    // The title is quoted because it becomes part of attribute text, where a patcher name with
    // spaces or an "@" would otherwise be read as further words or attributes.
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid mappings",
        600.0, 100.0, 600.0, 600.0, toolwindow::quoted(window_title(w).c_str()).c_str(), bg.red, bg.green,
        bg.blue, bg.alpha);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is only the constructor's argument, so it is released here whether or not a
    // patcher was made.
    object_free(d);
    if (!p) return nullptr;
    // The `@bgcolor` above is the colour as it is at this moment; the link ties the locked
    // background to the named colour itself.
    jcolor_linkcolor(p, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    atom words[2];
    atom_setsym(words, S("flags"));
    atom_setsym(words + 1, S("nomenu"));
    // The flags are sent first and "exec" then puts them into effect.
    typedmess(p, S("window"), 2, words);
    atom_setsym(words, S("exec"));
    typedmess(p, S("window"), 1, words);
    // Attaching needs a registered object. If the first try fails, the patcher is registered under
    // a unique name and attached again; without the attachment the controller would not hear of
    // its being freed.
    if (object_attach_byptr(w, p) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), p);
        object_attach_byptr(w, p);
    }
    return p;
}

void make_window(MapWindow *w)
{
    w->wpatcher = make_windowpatcher(w);
    if (!w->wpatcher) return;
    w->box =
        newobject_sprintf(w->wpatcher,
                          "@ruvclass parameter_map_windata @patching_rect 0. 30. 600. 570. @fontname Arial "
                          "@fontsize 12. @rowheight 18. @selectcolor 0.57 0.54 0.31 1.");
    // The class check covers both a box that could not be made and one of another kind; in either
    // case the window goes on without a table.
    if (MapWindata *x = as_windata(w->box)) {
        object_attach_byptr(w, w->box);
        x->owner = &w->ob;
        // When the window is first made there are no copies yet and this shows nothing. When
        // `makepatcherview` rebuilds a lost window, it brings the kept mappings back.
        refill(w);
    } else {
        w->box = nullptr;
    }
    settitle(w);
}

void forget_selector(MapWindow *w)
{
    // Each box is detached before it is freed, so the controller is not notified of its own
    // deletion. A pointer that is already dead is just cleared.
    for (object **b : {&w->tab, &w->line}) {
        if (live(*b)) {
            object_detach_byptr(w, *b);
            object_free(*b);
        }
        *b = nullptr;
    }
}

void maketab(MapWindow *w)
{
    // The selector is built anew for each view, so the previous tab and line have to go first or
    // they would pile up in the window's patcher.
    forget_selector(w);
    if (!live(w->wpatcher) || !live(w->view)) return;
    // Used when the view reports no usable rectangle.
    rect visible{0, 0, 600, 600};
    object_method(w->view, S("getvisiblecanvasrect"), &visible);
    const double width = visible.width > 0 ? visible.width : 600;
    // The separator's class comes with the widget bundle; without it there is none.
    if (class_findbyname(S("box"), S("vell.line"))) {
        w->line = newobject_sprintf(
            w->wpatcher, "@ruvclass vell.line @patching_rect 0. 29. %.2f 2. @linecolor 0.5 0.5 0.5 1.0",
            width);
        if (w->line) object_attach_byptr(w, w->line);
    }
    symbol *font = preferences_getsystemfontname();
    w->tab = newobject_sprintf(
        w->wpatcher,
        "@ruvclass tab @patching_rect 0. 0. %.2f 30. @fontsize 11.6 @fontname %s @fontface 1 @tabs MIDI "
        "Keyboard "
        "@mode 1 @valign 1 @segmented 1 @colorselectedtext 1 @annotation_name %s @annotation %s",
        width, toolwindow::quoted(font ? font->name : "Arial").c_str(),
        toolwindow::quoted(str_tr("View Selector")).c_str(),
        toolwindow::quoted(str_tr("Use this tab to filter the mappings you are viewing")).c_str());
    if (!w->tab) return;
    jcolor_linkcolor(w->tab, S("toolbar_enabled_off"), S("tabcolor"));
    jcolor_linkcolor(w->tab, S("inspector_tab"), S("htabcolor"));
    object_attach_byptr(w, w->tab);
    symbol *filter = w->filter;
    // Clearing the filter makes `updatefilter` see a change, so it both selects the right tab on
    // the new selector and refills the rows.
    w->filter = nullptr;
    updatefilter(w, filter);
}

void layout(MapWindow *w)
{
    if (!live(w->view)) return;
    rect r{};
    if (patcherview_get_rect(w->view, &r) != RUV_ERR_NONE) return;
    if (live(w->box)) {
        // The table takes what lies below the 30-high selector: a view 570 high leaves 540, and
        // one lower than 30 leaves 0 instead of a negative height.
        rect t{0, 30, r.width, r.height - 30 > 0 ? r.height - 30 : 0};
        jbox_set_rect_for_view(w->box, w->view, &t);
    }
    if (live(w->line)) {
        rect l{0, 29, r.width, 2};
        jbox_set_patching_rect(w->line, &l);
    }
    if (live(w->tab)) {
        rect b{0, 0, r.width, 30};
        jbox_set_patching_rect(w->tab, &b);
    }
}

// Detaches a living view without freeing it; the caller frees it if it should go. The pointer is
// cleared even when the view is already dead.
void forget_view(MapWindow *w)
{
    if (!w->view) return;
    if (live(w->view)) object_detach_byptr(w, w->view);
    w->view = nullptr;
}

object *makepatcherview(MapWindow *w, long forsidebar)
{
    // The controller keeps one view at a time, so an earlier one is closed first. It is forgotten
    // before it is freed, so its "free" notice does not come back here.
    if (live(w->view)) {
        object *old = w->view;
        forget_view(w);
        object_free(old);
    }
    w->view = nullptr;
    // The window's patcher may have been freed since the last view, in which case `window_notify`
    // cleared it and it is built again here.
    if (!live(w->wpatcher)) make_window(w);
    if (!live(w->wpatcher)) return nullptr;
    object *view = nullptr;
    if (forsidebar) {
        atom av[2];
        atom_setobj(av, w->wpatcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    } else {
        object_attr_setsym(w->wpatcher, S("toolbarid"), S("mappings_notitle"));
        atom a;
        atom_setobj(&a, w->wpatcher);
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 1, &a));
    }
    if (!view) return nullptr;
    // Stored before the steps below, since `maketab` and `layout` both return early without a
    // living view. `maketab` goes first because `layout` places the boxes it makes.
    w->view = view;
    object_attach_byptr_register(w, view, S("nobox"));
    object_attr_setobj(view, S("owner"), &w->ob);
    maketab(w);
    layout(w);
    return view;
}

void *window_new(object *patcher)
{
    if (!live(patcher)) return nullptr;
    auto *w = static_cast<MapWindow *>(object_alloc(s_window_class));
    if (!w) return nullptr;
    // Registered at once, so that notifications and attachments can refer to the controller by the
    // time `make_window` runs.
    object_register(S("nobox"), symbol_unique(), w);
    w->patcher = patcher;
    // Must exist before `make_window`, whose refill dereferences it.
    w->kept = new Records;
    w->filter = S("midi");
    symbol *learning = nullptr;
    // Chooses the first tab. A source type being learned wins; otherwise it is "midi", unless
    // there are only key mappings. With 0 midi and 3 key mappings it opens on "key"; with 2 and 3
    // it opens on "midi".
    if (parameter_map_ismapping(patcher, &learning, nullptr) && learning && learning != S(""))
        w->filter = learning;
    else if (parameter_map_mapcount_forsource(patcher, S("midi")) == 0 &&
             parameter_map_mapcount_forsource(patcher, S("key")) > 0)
        w->filter = S("key");
    make_window(w);
    // Attached so that the title follows the patcher's name and the pointer is dropped when the
    // patcher is freed.
    object_attach_byptr_register(w, patcher, S("nobox"));
    return w;
}

void window_free(MapWindow *w)
{
    if (live(w->patcher)) object_detach_byptr(w, w->patcher);
    w->patcher = nullptr;
    if (MapWindata *x = as_windata(w->box)) {
        object_detach_byptr(w, w->box);
        // The box outlives this block, as it is freed only with the window's patcher. Its rows are
        // cleared and its owner dropped now, so it cannot reach the controller or the copies
        // afterwards.
        clear_rows(x);
        x->owner = nullptr;
    }
    w->box = nullptr;
    forget_selector(w);
    // The view goes before the patcher it displays.
    if (live(w->view)) {
        object *view = w->view;
        forget_view(w);
        object_free(view);
    }
    w->view = nullptr;
    if (object *p = w->wpatcher; live(p)) {
        object_detach_byptr(w, p);
        // Cleared before the free, so that nothing run by it finds the dying patcher through the
        // controller.
        w->wpatcher = nullptr;
        object_free(p);
    }
    // Deleted last, when no row points into the copies any more.
    delete w->kept;
    w->kept = nullptr;
}

void clear_shown(MapWindow *w)
{
    if (MapWindata *x = as_windata(w->box)) clear_rows(x);
}

// The table sends "clear" alone when it has no mappings left: the copies go too, or a
// change of tab would show mappings that are gone.
void window_clear(MapWindow *w)
{
    clear_shown(w);
    w->kept->clear();
}

// Despite the name, the list replaces everything shown before. The records are copied first, so
// the table may free its own as soon as this returns; a null list leaves the window empty.
void window_addsomerows(MapWindow *w, linklist *list)
{
    auto copies = std::make_unique<Records>();
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; ++i)
        if (auto *r = static_cast<Record *>(linklist_getindex(list, i)))
            copies->push_back(std::make_unique<Record>(*r));
    // The rows go before the copies they point to.
    clear_shown(w);
    // After the swap `copies` holds the old records, which are freed when the function returns,
    // after the rows have been rebuilt on the new ones.
    std::swap(*w->kept, *copies);
    refill(w);
}

// Receives notices from the objects the controller is attached to: the shown patcher, its own
// patcher and view, and the boxes. It handles freed objects first, then requests to update, then
// changed attributes.
void *window_notify(MapWindow *w, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        if (sender == w->patcher) {
            object_detach_byptr(w, sender);
            w->patcher = nullptr;
        } else if (sender == w->wpatcher) {
            object_detach_byptr(w, sender);
            w->wpatcher = nullptr;
            // The boxes lived in that patcher and go with it, so their pointers are dropped as
            // well. `makepatcherview` can later build everything again from the copies.
            w->box = w->tab = w->line = nullptr;
            w->view = nullptr;
        } else if (sender == w->view) {
            forget_view(w);
        } else if (sender == w->box) {
            object_detach_byptr(w, sender);
            w->box = nullptr;
        } else if (sender == w->tab) {
            object_detach_byptr(w, sender);
            w->tab = nullptr;
        } else if (sender == w->line) {
            object_detach_byptr(w, sender);
            w->line = nullptr;
        }
        return nullptr;
    }
    if (msg == S("selectedrow") && sender == w->box) {
        // Selecting a row makes its parameter the one to learn for; `data` is the name sent by
        // `wd_selectedrow`.
        if (live(w->patcher)) parameter_map_setlearning_forparameter(w->patcher, static_cast<symbol *>(data));
    } else if (msg == S("updatewindow")) {
        // The sender is handed the controller and can answer by sending it new rows or "clear".
        if (live(static_cast<object *>(sender)))
            object_method(static_cast<object *>(sender), S("updatewindow"), w);
    } else if (msg == S("updatefilter")) {
        updatefilter(w, static_cast<symbol *>(data));
    } else if (msg == S("attr_modified") && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        if (sender == w->view && name == S("rect")) {
            layout(w);
        } else if (sender == w->tab && name == S("activetab")) {
            // The index follows the order of the tab names in `maketab`: 0 is MIDI and 1 is
            // Keyboard. A further tab would use its own name as the source type.
            const long active = object_attr_getlong(w->tab, S("activetab"));
            w->filter = active == 0   ? S("midi")
                        : active == 1 ? S("key")
                                      : object_attr_getsym(w->tab, S("activetabname"));
            refill(w);
            // If learning is under way, it moves along to the source type of the newly chosen tab;
            // otherwise a change of tab only changes the display.
            if (live(w->patcher) && parameter_map_ismapping(w->patcher, nullptr, nullptr))
                parameter_map_mappingenabled(w->patcher, w->filter, 1);
        } else if (sender == w->patcher && name == S("name")) {
            settitle(w);
        }
    }
    return nullptr;
}

// Gives the table box both ways, through `out` and as the result, and null when there is none.
object *window_getviewer(MapWindow *w, object **out)
{
    if (out) *out = w->box;
    return w->box;
}

object *window_getpatcherview(MapWindow *w)
{
    return live(w->view) ? w->view : nullptr;
}

// ---- commands -------------------------------------------------------------------------------

jpatchercontroller *undo_controller(MapWindow *w)
{
    return live(w->patcher) ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(w->patcher))
                            : nullptr;
}

linklist *selected_records(MapWindow *w)
{
    linklist *list = linklist_new();
    // The list only borrows the records: with this flag, freeing it leaves them alone. They belong
    // to `kept`.
    linklist_flags(list, ELEMENT_PLAIN);
    MapWindata *x = as_windata(w->box);
    void **rows = x && x->dv ? jdataview_getselectedrows(x->dv) : nullptr;
    // The array of selected rows ends with a null entry, unlike the one in `selectrow`, which is
    // walked by count.
    for (long i = 0; rows && rows[i]; ++i)
        if (Record *r = row_record(x, rows[i])) linklist_append(list, r);
    if (rows) sysmem_freeptr(rows);
    return list;
}

long window_command(MapWindow *w, symbol *name, long, atom *, atom *)
{
    object *patcher = live(w->patcher) ? w->patcher : nullptr;
    if (name == S("removemap")) {
        if (!patcher) return 0;
        linklist *list = selected_records(w);
        // A null list means all mappings, as "removeallmaps" uses it. Here the table is called
        // only when at least one row is selected, so an empty selection removes nothing.
        if (linklist_getsize(list) > 0) parameter_map_deletemaps(patcher, list);
        object_free(list);
    } else if (name == S("removeallmaps")) {
        if (patcher) parameter_map_deletemaps(patcher, nullptr);
    } else if (name == S("undo") || name == S("redo")) {
        // The command's name doubles as the message sent to the controller.
        if (jpatchercontroller *c = undo_controller(w)) object_method(c, name);
    } else if (name == S("savemappings")) {
        if (patcher) parameter_map_savemappings(patcher, nullptr);
    } else if (name == S("loadmappings")) {
        if (patcher) parameter_map_loadmappings(patcher, nullptr);
    } else if (name == S("closesidebar")) {
        object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
        // The method is looked up before it is called, as not every view has to provide it.
        if (view && zgetfn(view, S("closesidebar"))) object_method(view, S("closesidebar"));
    }
    return 0;
}

// Undo and redo act on mapping steps only; their menu text names the step.
long undo_enabled(MapWindow *w, symbol *name)
{
    const bool undo = name == S("undo");
    jpatchercontroller *c = undo_controller(w);
    // The step on top of the history must also be a mapping step. If the last change was, say, a
    // moved box, undo is disabled here even though the patcher could undo it.
    const bool can = c && (undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c)) &&
                     (undo ? jpatchercontroller_topundocategory(c) : jpatchercontroller_topredocategory(c)) ==
                         S("parameter_map");
    t_jcommand *command = jcommand_lookup(name);
    symbol *label = command ? jcommand_getlabel(command) : nullptr;
    if (label) {
        const char *step =
            can ? (undo ? jpatchercontroller_topundoname(c) : jpatchercontroller_topredoname(c)) : nullptr;
        if (step && *step) {
            // A label "Undo" and a step "Change Mapping" give "Undo Change Mapping".
            const std::string text = std::string(label->name) + " " + step;
            jmenu_command_settext(name, text.c_str());
        } else {
            // Puts the plain label back, so that the name of an earlier step does not linger in
            // the menu.
            jmenu_command_settext(name, label->name);
        }
    }
    return can;
}

long window_enabler(MapWindow *w, symbol *name)
{
    if (name == S("undo") || name == S("redo")) return undo_enabled(w, name);
    // Only sets the command's state to whether the view has the focus; the command itself stays
    // enabled, like the remaining ones.
    if (name == S("titleenabler")) {
        const bool focus =
            live(w->view) && zgetfn(w->view, S("hasfocus")) && object_method(w->view, S("hasfocus"));
        jmenu_command_setstate(name, focus);
    }
    return 1;
}

long window_updatecommand(MapWindow *w, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    // Leads back to `window_enabler` through the class's registered commands, so the rules for
    // enabling stay in one place.
    return object_commandenabled(w, command);
}

void window_vis(MapWindow *w)
{
    if (live(w->view)) object_method(w->view, S("vis"));
}

// Registers the table box in the "box" namespace, where `newobject_sprintf` finds it by name, and
// the controller in "nobox". Both class pointers must be set before a window is made, or the class
// checks would reject its objects.
void make_classes()
{
    ruvclass *c = class_new("parameter_map_windata", M(windata_new), M(windata_free), sizeof(MapWindata),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 8192);
    // The names are the messages the data view and the patcher send, including those chosen in
    // `init_dataview`. `atomtype_cant` marks methods with C arguments, which cannot be called by
    // an ordinary typed message.
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(wd_newpatcherview)},
        {"freepatcherview", M(wd_freepatcherview)},
        {"containersizechange", M(wd_containersizechange)},
        {"notify", M(wd_notify)},
        {"getcelltext", M(wd_getcelltext)},
        {"getcellvalue", M(wd_getcellvalue)},
        {"getcellmenu", M(wd_getcellmenu)},
        {"getcelleditable", M(wd_getcelleditable)},
        {"getcelltextcolor", M(wd_getcelltextcolor)},
        {"getrowobject", M(wd_getrowobject)},
        {"map_rowcomponent", M(wd_rowcomponent)},
        {"map_setvalue", M(wd_setvalue)},
        {"selectedrow", M(wd_selectedrow)},
        {"unselected", M(wd_unselected)},
        {"columnclue", M(wd_columnclue)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    // `offsets`, `names` and `defaults` are read with the same index, so their entries must stay
    // in the same order.
    const long offsets[] = {offsetof(MapWindata, selectcolor), offsetof(MapWindata, brgba),
                            offsetof(MapWindata, frgba)};
    symbol *f64 = S("float64");
    const char *const names[] = {"selectcolor", "brgba", "frgba"};
    const char *const defaults[] = {"0.57 0.54 0.31 1.", "1. 1. 1. 1.", "0.95 0.95 0.95 1."};
    for (int i = 0; i < 3; ++i) {
        class_addattr(c, attr_offset_array_new(names[i], f64, 4, 0, nullptr, nullptr, 0, offsets[i]));
        class_attr_addattr_parse(c, names[i], "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, names[i], "paint", S("long"), 0, "1");
        class_attr_addattr_parse(c, names[i], "default", f64, 0, defaults[i]);
    }
    // Readable from outside but not settable: the box creates and frees the data view itself.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(MapWindata, dv)));
    class_addattr(c, attr_offset_new("owner", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(MapWindata, owner)));
    class_addattr(c, attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(MapWindata, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_windata_class = c;

    ruvclass *k = class_new("parameter_map_window", M(window_new), M(window_free), sizeof(MapWindow), nullptr,
                            atomtype_obj, 0);
    class_addmethod(k, M(window_notify), "notify", atomtype_cant, 0);
    class_addmethod(k, M(window_addsomerows), "addsomerows", atomtype_cant, 0);
    class_addmethod(k, M(window_getviewer), "getviewer", atomtype_cant, 0);
    class_addmethod(k, M(window_getpatcherview), "getpatcherview", atomtype_cant, 0);
    class_addmethod(k, M(makepatcherview), "makepatcherview", atomtype_cant, 0);
    class_addmethod(k, M(window_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(k, M(window_clear), "clear", atomtype_cant, 0);
    class_addmethod(k, M(window_vis), "vis", atomtype_cant, 0);
    // Each name here needs its branch in `window_command` if it is to do anything, and passes
    // through `window_enabler`, which enables whatever it does not treat specially.
    for (const char *command : {"removemap", "removeallmaps", "undo", "redo", "savemappings", "loadmappings",
                                "closesidebar", "titleenabler"})
        class_addcommand(k, M(window_command), M(window_enabler), nullptr, command);
    class_register(S("nobox"), k);
    s_window_class = k;
}

}  // namespace

void param_map_window_init()
{
    DeferredMaker making(param_map_window_init);
    // `make_classes` overwrites both class pointers, so a second run would make the class checks
    // reject objects created from the first pair.
    if (!making.first()) return;
    make_classes();
}
