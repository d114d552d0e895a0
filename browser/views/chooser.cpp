// The chooser box: its record's life, the item list and its editing messages, the
// choice and its output, the `items` attribute and the table view it serves as client.
#include "browser/views/chooser.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/views/chooser_internal.h"
#include "kernel/containers/linklist_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/preset.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Null until chooser_initclass has finished; chooser_new refuses to make a box before that.
ruvclass *s_chooser_class = nullptr;

// The table has a single column, and this is its name. The symbol is looked up once and kept.
symbol *column_name()
{
    static symbol *const list = gensym("list");
    return list;
}

// Row ids are the index plus one, so the first item has id 1. Id 0 would be a null pointer, which
// ends the array of selected rows that out_multiple reads.
void *rowid_of(long index)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(index + 1));
}

// The reverse of rowid_of: id 1 gives index 0. A null id gives -1, which item_at answers with
// null.
long index_of(void *rowid)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1;
}

// Holds the item list's mutex for a scope. The mutex is created as a normal one, not a recursive
// one, so code inside a guarded scope must not call functions that lock too, such as
// chooser_itemcount, chooser_itemtext or queue_refresh.
class Locked {
public:
    explicit Locked(t_chooser *x) : x_(x) { systhread_mutex_lock(x_->lock); }
    ~Locked() { systhread_mutex_unlock(x_->lock); }
    // A copy would unlock the same mutex a second time.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    t_chooser *x_;
};

// The caller must hold the lock: the text belongs to the string in the list and may vanish with it
// as soon as another thread edits the items.
const char *item_at(t_chooser *x, long index)
{
    if (index < 0) return nullptr;
    auto *s = static_cast<string *>(linklist_getindex(x->items, index));
    return s ? string_getptr(s) : nullptr;
}

// Atoms as one item text: symbols without quotes; none give the empty text.
std::string atoms_text(long argc, atom *argv)
{
    if (argc <= 0 || !argv) return {};
    long size = 0;
    char *text = nullptr;
    std::string out;
    if (atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE && text) out = text;
    // The buffer was allocated by atom_gettext, so it is released here once copied, also when the
    // call reported an error.
    if (text) sysmem_freeptr(text);
    return out;
}

// ---- views -----------------------------------------------------------------------------

void chooser_doupdateviews(t_chooser *x)
{
    std::vector<void *> rows;
    {
        // The flag is cleared in the same locked scope that counts the items: a change made
        // earlier is in this count, and a later one queues a refresh of its own.
        Locked guard(x);
        x->refreshqueued = 0;
        const long n = linklist_getsize(x->items);
        rows.reserve(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) rows.push_back(rowid_of(i));
    }
    // The table is filled outside the lock because it may ask back for cell texts, and
    // chooser_getcelltext takes the lock. The rows are replaced as a whole since an id is only a
    // position: after an edit, the same id can mean another item.
    jdataview_clear(x->dv);
    if (!rows.empty()) jdataview_addrows(x->dv, static_cast<long>(rows.size()), rows.data());
    jdataview_redrawcolumn(x->dv, column_name());
}

// One refresh serves every change made before it runs.
void queue_refresh(t_chooser *x)
{
    bool queue = false;
    {
        // Test and set happen under one lock, so of two threads changing the list at once only one
        // finds the flag clear and queues the refresh.
        Locked guard(x);
        queue = !x->refreshqueued;
        x->refreshqueued = 1;
    }
    // Queued after the lock is released, as chooser_doupdateviews takes it itself.
    if (queue) defer_low(x, chooser_method(chooser_doupdateviews), nullptr, 0, nullptr);
}

void redraw_now(t_chooser *x)
{
    jdataview_redrawcolumn(x->dv, column_name());
}

// ---- selection and output ------------------------------------------------------------------

// The selector and at most one argument that a single choice sends for an item.
symbol *output_name(t_chooser *x, const char *text, atom *arg, long *argc)
{
    *argc = 0;
    // An index without an item still gives a valid, empty selector.
    if (!text) return chooser_sym("");
    if (!x->prefixpath) return chooser_sym(text);
    char full[MAX_PATH_CHARS];
    switch (x->prefix_mode) {
        case CHOOSER_PREFIX_CONCATENATE:
            // The prefix folder and the item become one full path name; if that can't be built,
            // the bare item text is sent.
            if (path_topathname(x->prefixpath, text, full) == 0) return chooser_sym(full);
            return chooser_sym(text);
        // Here the folder's path is the selector and the item its argument: for a.wav in a sounds
        // folder, the folder's path goes out followed by a.wav, where the mode above would send
        // one joined path.
        case CHOOSER_PREFIX_PREPEND:
            atom_setsym(arg, chooser_sym(text));
            *argc = 1;
            if (path_topathname(x->prefixpath, "", full) == 0) return chooser_sym(full);
            return chooser_sym("");
        default:
            return chooser_sym(text);
    }
}

// The selector is worked out under the lock, but sent after it is released, since whatever is
// connected to the outlets may send a message straight back to this chooser. The item goes out
// before its index, in the usual order from right to left.
void out_single(t_chooser *x, long index, bool dbl)
{
    atom arg;
    long argc = 0;
    symbol *sel;
    {
        Locked guard(x);
        sel = output_name(x, item_at(x, index), &arg, &argc);
    }
    outlet_anything(static_cast<outlet *>(dbl ? x->itemdblout : x->itemout), sel, argc, &arg);
    outlet_int(static_cast<outlet *>(dbl ? x->indexdblout : x->indexout), index);
}

// An upper bound on the rows reported in one output; rows selected beyond it are left out.
constexpr long kMaxSelectedOut = 1024;

void out_multiple(t_chooser *x, bool dbl)
{
    // A null-terminated array of row ids that this function must free. It may be null, and then
    // nothing is sent.
    void **rows = jdataview_getselectedrows(x->dv);
    if (!rows) return;
    long n = 0;
    while (rows[n] && n < kMaxSelectedOut) ++n;
    // With no row selected neither outlet sends anything, but the array must still be freed.
    if (n == 0) {
        sysmem_freeptr(rows);
        return;
    }
    std::vector<atom> items(static_cast<size_t>(n)), indices(static_cast<size_t>(n));
    {
        Locked guard(x);
        for (long i = 0; i < n; ++i) {
            const long index = index_of(rows[i]);
            const char *text = item_at(x, index);
            // An item that has gone gives an empty symbol instead of being dropped, so that the
            // n-th item always belongs to the n-th index. chooser_getitem takes no lock and can be
            // called here.
            atom_setsym(&items[static_cast<size_t>(i)],
                        text ? chooser_getitem(x, text, true) : chooser_sym(""));
            atom_setlong(&indices[static_cast<size_t>(i)], index);
        }
    }
    sysmem_freeptr(rows);
    outlet_anything(static_cast<outlet *>(dbl ? x->itemdblout : x->itemout), chooser_sym("selecteditems"), n,
                    items.data());
    outlet_anything(static_cast<outlet *>(dbl ? x->indexdblout : x->indexout), chooser_sym("selectedindices"),
                    n, indices.data());
}

// With multiple selection the index is ignored, and what goes out is the selection as the table
// holds it.
void chooser_out(t_chooser *x, long index, bool dbl)
{
    if (x->multiselect)
        out_multiple(x, dbl);
    else
        out_single(x, index, dbl);
}

void chooser_deferredredrawfn(t_chooser *x)
{
    redraw_now(x);
}

// Makes item n the current one without sending it. An index out of range changes nothing and
// returns false, which is how callers know not to send anything.
bool chooser_doset(t_chooser *x, long n)
{
    {
        Locked guard(x);
        if (n < 0 || n >= linklist_getsize(x->items)) return false;
        x->current = n;
    }
    // Sent after the lock is released and after current is set, so a listener can query the
    // chooser and gets the new value.
    object_notify(x, chooser_sym("modified"), nullptr);
    // Selecting a cell from code can make the table report the row as if it had been clicked. The
    // flag makes chooser_choose ignore that report; without it a plain "set" would also send
    // output.
    x->selecting = 1;
    jdataview_selectcell(x->dv, column_name(), rowid_of(n));
    x->selecting = 0;
    chooser_deferredredraw(x);
    return true;
}

void chooser_int(t_chooser *x, atom_long n)
{
    // Selects first, then sends: with multiple selection the output is read from the table's
    // selection, which must already include the new row.
    if (chooser_doset(x, static_cast<long>(n))) chooser_out(x, static_cast<long>(n), false);
}

void chooser_float(t_chooser *x, double f)
{
    // The cast cuts toward zero, so 2.9 chooses item 2 and -0.5 chooses item 0.
    chooser_int(x, static_cast<atom_long>(f));
}

void chooser_bang(t_chooser *x)
{
    // Deleting or clearing items leaves current as it was, so it can lie past the end; nothing is
    // sent then, nor for an empty list.
    if (x->current < chooser_itemcount(x)) chooser_out(x, x->current, false);
}

void chooser_set(t_chooser *x, atom_long n)
{
    chooser_doset(x, static_cast<long>(n));
}

// Does not wrap around: with three items and current at 2, index 3 is refused and nothing is sent.
void chooser_next(t_chooser *x)
{
    chooser_int(x, x->current + 1);
}

// At the first item the index becomes -1, which is refused, so current stays at 0.
void chooser_prev(t_chooser *x)
{
    chooser_int(x, x->current - 1);
}

// Steps like "next" but sends nothing, as it stops at chooser_doset.
void chooser_setnext(t_chooser *x)
{
    chooser_doset(x, x->current + 1);
}

void chooser_setprev(t_chooser *x)
{
    chooser_doset(x, x->current - 1);
}

// Chooses an item by its text. The selector and its arguments are joined with a space, so the
// message "kick drum 2" looks for an item with exactly that text, case included; the first match
// wins and no match does nothing.
void chooser_anything(t_chooser *x, symbol *s, long argc, atom *argv)
{
    std::string text = s ? s->name : "";
    if (argc > 0) text += " " + atoms_text(argc, argv);
    long found = -1;
    {
        Locked guard(x);
        const long n = linklist_getsize(x->items);
        for (long i = 0; i < n && found < 0; ++i)
            if (const char *t = item_at(x, i); t && text == t) found = i;
    }
    // Called after the search's lock has ended, because chooser_int takes the lock again.
    if (found >= 0) chooser_int(x, found);
}

// Handles a click or double click reported by the table. Reports caused by chooser_doset are
// dropped, since the code that started them decides about output itself.
void chooser_choose(t_chooser *x, void *rowid, bool dbl)
{
    if (x->selecting) return;
    // Stored before the notification so that listeners read the new choice.
    x->current = index_of(rowid);
    object_notify(x, chooser_sym("modified"), nullptr);
    chooser_out(x, x->current, dbl);
}

void chooser_selectedrow(t_chooser *x, void *rowid)
{
    chooser_choose(x, rowid, false);
}

void chooser_doubleclick(t_chooser *x, symbol *, void *rowid)
{
    chooser_choose(x, rowid, true);
}

// ---- list editing -------------------------------------------------------------------------

void chooser_append(t_chooser *x, symbol *, long argc, atom *argv)
{
    chooser_additem(x, argc, argv);
}

void chooser_insert(t_chooser *x, symbol *, long argc, atom *argv)
{
    // The first atom is the position and the rest is the text, so fewer than two atoms insert
    // nothing.
    if (argc < 2 || !argv) return;
    const long index = static_cast<long>(atom_getlong(argv));
    const std::string text = atoms_text(argc - 1, argv + 1);
    {
        Locked guard(x);
        string *s = string_new(text.c_str());
        const long n = linklist_getsize(x->items);
        // With three items, 3 or 9 appends and -1 becomes 0 and inserts at the front.
        if (index >= n)
            linklist_append(x->items, s);
        else
            linklist_insertindex(x->items, s, index < 0 ? 0 : index);
    }
    queue_refresh(x);
}

void chooser_delete(t_chooser *x, symbol *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return;
    {
        Locked guard(x);
        // The indices refer to the list as it was when the message came, so the strings are
        // collected before any is removed. Deleting one at a time, "delete 0 1" on a, b, c would
        // remove a and then c, as b has moved to 0.
        std::vector<void *> found;
        for (long i = 0; i < argc; ++i) {
            void *s = linklist_getindex(x->items, static_cast<long>(atom_getlong(argv + i)));
            // An index given twice yields the same string twice; it is kept once so that it is not
            // deleted again after it is gone. Indices without an item are skipped.
            if (s && std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
        }
        for (void *s : found) linklist_deleteobject(x->items, s);
    }
    queue_refresh(x);
}

void chooser_clear(t_chooser *x)
{
    chooser_clearitems(x);
}

// Ascending for a positive direction, descending otherwise, ignoring case; each
// sort brings its own direction, so choosers sorting at once never mix theirs.
long chooser_sortitems(void *a, void *b, void *data)
{
    // The direction travels inside the data pointer itself, not behind it.
    const long direction = static_cast<long>(reinterpret_cast<intptr_t>(data));
    const int c =
        strcasecmp(string_getptr(static_cast<string *>(a)), string_getptr(static_cast<string *>(b)));
    // Answers whether a goes before b, not the three-way result of strcasecmp; equal texts give 0
    // in both directions.
    return direction > 0 ? c < 0 : c > 0;
}

void chooser_sort(t_chooser *x, atom_long direction)
{
    {
        Locked guard(x);
        // Only the sign is passed on: 5 becomes 1 and -3 becomes -1. A direction of 0 sorts
        // descending, as the comparison treats everything not positive alike.
        ruv_linklist_internal::sort(x->items, chooser_sortitems,
                                    reinterpret_cast<void *>(static_cast<intptr_t>(direction > 0   ? 1
                                                                                   : direction < 0 ? -1
                                                                                                   : 0)));
    }
    queue_refresh(x);
}

void chooser_count(t_chooser *x)
{
    atom a;
    atom_setlong(&a, chooser_itemcount(x));
    outlet_anything(static_cast<outlet *>(x->dumpout), chooser_sym("count"), 1, &a);
}

void chooser_preset(t_chooser *x)
{
    // What a preset stores is the index, not the item's text.
    preset_int(&x->b.ob, x->current);
}

ruv_err chooser_setvalueof(t_chooser *x, long argc, atom *argv)
{
    // Restoring a value acts like an int message: it selects the item and sends it, and an index
    // out of range is ignored.
    if (argc >= 1 && argv) chooser_int(x, atom_getlong(argv));
    return RUV_ERR_NONE;
}

ruv_err chooser_getvalueof(t_chooser *x, long *argc, atom **argv)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(argc, argv, &alloc)) return e;
    atom_setlong(*argv, x->current);
    *argc = 1;
    return RUV_ERR_NONE;
}

// ---- the `items` attribute ------------------------------------------------------------------

ruv_err chooser_items_get(t_chooser *x, void *, long *argc, atom **argv)
{
    // Builds the reverse of chooser_items_set: each item's text is parsed into atoms, with a comma
    // atom between items. Items "one two" and "3" give one, two, a comma and 3.
    std::vector<atom> out;
    {
        Locked guard(x);
        const long n = linklist_getsize(x->items);
        long parsed = 0;
        for (long i = 0; i < n; ++i) {
            long count = 0;
            atom *values = nullptr;
            const char *text = item_at(x, i);
            // An empty item adds no atoms of its own but keeps its comma, so "a", "" and "b" give
            // a, comma, comma, b.
            if (text && *text) atom_setparse(&count, &values, text);
            if (i > 0) {
                atom comma;
                atom_setsym(&comma, chooser_sym(","));
                // The type is overwritten after atom_setsym, which makes it an ordinary symbol;
                // the setter splits only at atoms of the comma type.
                comma.type = atomtype_comma;
                out.push_back(comma);
            }
            for (long k = 0; k < count; ++k) out.push_back(values[k]);
            parsed += count;
            if (values) sysmem_freeptr(values);
        }
        // Without a single parsed atom the marker replaces the whole output, so a list made only
        // of empty items is also reported as empty.
        if (parsed == 0) {
            out.clear();
            atom empty;
            atom_setsym(&empty, chooser_sym("<empty>"));
            out.push_back(empty);
        }
    }
    char alloc = 0;
    // The result is copied into an array allocated for the caller, after the lock has been
    // released.
    if (ruv_err e = atom_alloc_array(static_cast<long>(out.size()), argc, argv, &alloc)) return e;
    std::copy(out.begin(), out.end(), *argv);
    *argc = static_cast<long>(out.size());
    return RUV_ERR_NONE;
}

ruv_err chooser_items_set(t_chooser *x, void *, long argc, atom *argv)
{
    // The old items go first, so setting the attribute without values leaves an empty list.
    chooser_clearitems(x);
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    // The marker written by the getter stands for no items; without this test it would come back
    // as an item of that name.
    if (argc == 1 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == chooser_sym("<empty>"))
        return RUV_ERR_NONE;
    long start = 0;
    // Each comma closes the item before it. For a, comma, comma, b the second comma closes a run
    // of zero atoms, which adds an empty item between a and b.
    for (long i = 0; i < argc; ++i) {
        if (atom_gettype(argv + i) != atomtype_comma) continue;
        // Each added item asks for a refresh, but only the first request is queued, so a long list
        // still refills the table once.
        chooser_additem(x, i - start, argv + start);
        start = i + 1;
    }
    // The last item has no comma after it and is added here.
    if (start < argc) chooser_additem(x, argc - start, argv + start);
    return RUV_ERR_NONE;
}

// ---- attribute setters ------------------------------------------------------------------------

ruv_err chooser_setattr_useselectioncolor(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->useselectioncolor = atom_getlong(argv) ? 1 : 0;
    // The custom colour can be edited only while it is in use, so its attribute is disabled and
    // enabled along with this switch.
    object_attr_setdisabled(x, chooser_sym("selectioncolor"), x->useselectioncolor ? 0 : 1);
    return RUV_ERR_NONE;
}

ruv_err chooser_setattr_margin(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->margin = static_cast<long>(atom_getlong(argv));
    // The margin in use is derived from the attribute and the font, so it must be worked out again
    // here; an attribute value of 0 chooses the margin by line height.
    chooser_setmargin(x, chooser_fontlineheight(x));
    return RUV_ERR_NONE;
}

ruv_err chooser_setattr_headerheight(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    const long h = static_cast<long>(atom_getlong(argv));
    // A height outside 0 to 99 is ignored, and the attribute keeps its previous value.
    if (h < 0 || h > 99) return RUV_ERR_NONE;
    jdataview_setcolumnheaderheight(x->dv, static_cast<double>(h));
    x->headerheight = h;
    return RUV_ERR_NONE;
}

ruv_err chooser_setattr_headerlabel(t_chooser *x, void *, long argc, atom *argv)
{
    symbol *s = argc > 0 && argv ? atom_getsym(argv) : chooser_sym("");
    // Symbols are interned, so comparing pointers is enough to skip a label that has not changed.
    // Calling without a value clears the label.
    if (s == x->headerlabel) return RUV_ERR_NONE;
    x->headerlabel = s;
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, column_name())) jcolumn_setlabel(c, s);
    return RUV_ERR_NONE;
}

ruv_err chooser_setattr_enabledrag(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv) x->enabledrag = atom_getlong(argv) ? 1 : 0;
    jdataview_setdragenabled(x->dv, x->enabledrag);
    return RUV_ERR_NONE;
}

ruv_err chooser_setattr_multiselect(t_chooser *x, void *, long argc, atom *argv)
{
    // Stored as exactly 0 or 1, so that the comparison with the current value below is reliable.
    const char v = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    if (v == x->multiselect) return RUV_ERR_NONE;
    x->multiselect = v;
    jdataview_setcanselectmultiple(x->dv, v);
    // A multiple choice is sent with "selecteditems" as its selector, which leaves no place for
    // the folder path that the prepend mode puts there; the mode falls back to joined paths.
    if (v && x->prefix_mode == CHOOSER_PREFIX_PREPEND) {
        object_warn(&x->b.ob, "multiple selection disables prefix mode 1");
        x->prefix_mode = CHOOSER_PREFIX_CONCATENATE;
    }
    return RUV_ERR_NONE;
}

// ---- the table view's client ------------------------------------------------------------------

void chooser_getcelltext(t_chooser *x, symbol *, void *rowid, char *text, long maxlen)
{
    // The table asks for each cell by row id. A row whose item has gone, as can happen between an
    // edit and the queued refresh, shows an empty cell.
    if (!text || maxlen <= 0) return;
    if (!chooser_itemtext(x, index_of(rowid), text, maxlen)) *text = 0;
}

void chooser_getrowcolor(t_chooser *x, void *, long odd, jrgba *color)
{
    // Rows flagged as odd get the background colour and the others the stripe colour.
    if (color) *color = odd ? x->bgcolor : x->stripecolor;
}

long chooser_oksize(t_chooser *x, rect *r)
{
    // The single column is kept as wide as the box, so resizing the box resizes the list.
    if (r)
        if (jcolumn *c = jdataview_getnamedcolumn(x->dv, column_name()))
            jcolumn_setwidth(c, static_cast<long>(r->width));
    return 1;
}

// One table serves the box in each of its patcher views; it is told here which view has appeared,
// and in chooser_freepatcherview which one has gone.
void chooser_newpatcherview(t_chooser *x, object *view)
{
    jdataview_patchervis(x->dv, view, &x->b.ob);
}

void chooser_freepatcherview(t_chooser *x, object *view)
{
    jdataview_patcherinvis(x->dv, view);
}

void chooser_paint(t_chooser *x, object *view)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    rect r;
    // Without a graphics context or a rectangle for this view there is nothing to paint on.
    if (!g || jbox_get_rect_for_view(&x->b.ob, view, &r) != RUV_ERR_NONE) return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void chooser_focus(t_chooser *x, object *view, char flag)
{
    // The flag is kept once per chooser, while only the view whose focus changed is repainted.
    x->hasfocus = flag;
    jdataview_repaintforview(x->dv, view);
}

void chooser_focusgained(t_chooser *x, object *view)
{
    chooser_focus(x, view, 1);
}

void chooser_focuslost(t_chooser *x, object *view)
{
    chooser_focus(x, view, 0);
}

void chooser_mousedown(t_chooser *) {}

void chooser_assist(t_chooser *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET) {
        std::snprintf(text, 512, "Messages");
        return;
    }
    // The entries run from the leftmost outlet to the rightmost, the reverse of the order in which
    // chooser_new creates them.
    static const char *const single[] = {"Index (Message or Single-Click)",
                                         "Item (Message or Single-Click)",
                                         "Index (Double-Click)",
                                         "Item (Double-Click)",
                                         "Preview Control",
                                         "Dump Outlet"};
    static const char *const multiple[] = {"selectedindices Message (Message or Single-Click)",
                                           "selecteditems Message (Message or Single-Click)",
                                           "selectedindices Message (Double-Click)",
                                           "selecteditems Message (Double-Click)",
                                           "Preview Control",
                                           "Dump Outlet"};
    // Both tables have six entries, so any other index leaves the text untouched.
    if (index < 0 || index > 5) return;
    std::snprintf(text, 512, "%s", (x->multiselect ? multiple : single)[index]);
}

// Derives row height and automatic margin from the font. For a line height of 14 the rows are 22
// high (22.4 cut down) and the margin is 11 (from 11.2).
void chooser_adjustrowheight(t_chooser *x)
{
    const double line = chooser_fontlineheight(x);
    jdataview_setheight(x->dv, static_cast<long>(1.6 * line));
    chooser_setmargin(x, line);
}

void *chooser_notify(t_chooser *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only the chooser's own font attributes change the row height; the sender test keeps out
    // changes to other objects it listens to.
    if (msg == chooser_sym("attr_modified") && sender == x) {
        symbol *name = static_cast<symbol *>(object_method(data, chooser_sym("getname")));
        if (name == chooser_sym("fontname") || name == chooser_sym("fontsize") ||
            name == chooser_sym("fontface"))
            chooser_adjustrowheight(x);
    }
    // The preview code and the box's common handler see each notification, font change or not.
    chooser_previewnotify(x, msg, sender);
    return reinterpret_cast<void *>(static_cast<intptr_t>(jbox_notify(&x->b, s, msg, sender, data)));
}

// ---- life --------------------------------------------------------------------------------------

void chooser_initdataview(t_chooser *x)
{
    x->dv = jdataview_new();
    // The box is the table's client, so the table asks it for texts, colours and painting through
    // the methods registered in add_methods.
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setcolumnheaderheight(x->dv, 0);
    jcolumn *c = jdataview_addcolumn(x->dv, column_name(), nullptr);
    jcolumn_setlabel(c, chooser_sym(""));
    jdataview_setsearchcolumn(x->dv, c);
    // The name must match the "paintitem" method registered in add_methods.
    jcolumn_setcustompaint(c, chooser_sym("paintitem"));
    jcolumn_setmaxwidth(c, 8000);
    jcolumn_setcellclickmsg(c, chooser_sym("click"));
    jdataview_setautosizerightcolumn(x->dv, 1);
}

constexpr long kChooserBoxFlags =
    boxflag_drawfirstin | boxflag_nooutline | boxflag_drawinlast | boxflag_growboth | boxflag_canhilite;

// Everything the attribute setters touch, from the table to the mutex and the item list, must
// exist before the dictionary is processed, as the saved attributes run those setters.
void *chooser_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    // The box can be built only from a dictionary; other arguments give no object.
    if (!d || !s_chooser_class) return nullptr;
    auto *x = static_cast<t_chooser *>(object_alloc(s_chooser_class));
    if (!x) return nullptr;
    chooser_initdataview(x);
    jbox_new(&x->b, kChooserBoxFlags, argc, argv);
    x->typecount = 0;
    x->collection = x->prefix = x->filekind = x->filtertext = chooser_sym("");
    x->prefixpath = 0;
    x->factorycontent = 0;
    // Needed before the dictionary is read: restoring the saved items locks the list.
    systhread_mutex_new(&x->lock, SYSTHREAD_MUTEX_NORMAL);
    x->textmargin = x->margin = 0;
    // Outlets are made from right to left, so the last one created, the index, is the leftmost.
    x->dumpout = outlet_new(x, nullptr);
    x->previewout = outlet_new(x, nullptr);
    x->itemdblout = outlet_new(x, nullptr);
    x->indexdblout = outlet_new(x, nullptr);
    x->itemout = outlet_new(x, nullptr);
    x->indexout = outlet_new(x, nullptr);
    chooser_previewinit(x);
    x->measurepending = 1;
    // The values from here on are defaults, which the saved attributes may replace when the
    // dictionary is processed.
    x->headerheight = 0;
    x->current = 0;
    x->selecting = x->hasfocus = 0;
    x->items = linklist_new();
    x->headerlabel = chooser_sym("");
    x->enabledrag = 1;
    x->b.inner_object = &x->b.ob;
    object *patcher = nullptr;
    // Found through the object's "#P" entry; chooser_free looks the patcher up the same way to
    // undo this.
    if (object_obex_lookup(x, chooser_sym("#P"), &patcher) == RUV_ERR_NONE && patcher)
        jpatcher_addboxlistener(reinterpret_cast<jpatcher *>(patcher), &x->b.ob);
    attr_dictionary_process(x, d);
    // Comes after the dictionary, since only then is the saved font known, and row height and
    // margin depend on it.
    chooser_adjustrowheight(x);
    jbox_ready(&x->b);
    return x;
}

void chooser_free(t_chooser *x)
{
    chooser_previewfree(x);
    object *patcher = nullptr;
    // Removed before the box is torn down, so that the patcher keeps no pointer to a freed
    // listener.
    if (object_obex_lookup(x, chooser_sym("#P"), &patcher) == RUV_ERR_NONE && patcher)
        jpatcher_removeboxlistener(reinterpret_cast<jpatcher *>(patcher), &x->b.ob);
    jbox_free(&x->b);
    if (x->items) object_free(x->items);
    x->items = nullptr;
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    // The mutex goes last, so that it outlives the item list it guards.
    systhread_mutex_free(x->lock);
}

// ---- the class -----------------------------------------------------------------------------------

void add_attr(ruvclass *c, const char *name, const char *type, long offset, method get, method set)
{
    object *attr = attr_offset_new(name, chooser_sym(type), 0, get, set, offset);
    // Once added, the attribute belongs to the class; if adding fails it is freed here, and the
    // settings below are skipped because there is no attribute to apply them to.
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, name, "save", chooser_sym("long"), 0, "1");
}

void label(ruvclass *c, const char *name, const char *text)
{
    class_attr_addattr_format(c, name, "label", chooser_sym("symbol"), 0, "s", chooser_sym(text));
}

void attr_attr(ruvclass *c, const char *name, const char *key, const char *type, const char *value)
{
    class_attr_addattr_parse(c, name, key, chooser_sym(type), 0, value);
}

void category(ruvclass *c, const char *name, const char *text)
{
    class_attr_addattr_format(c, name, "category", chooser_sym("symbol"), 0, "s", chooser_sym(text));
}

// The field must hold four doubles in a row, as a colour does: the attribute reads and writes them
// through the offset, and its setter is the common one for colours.
void colour_attr(ruvclass *c, const char *name, const char *text, long offset, const char *preview)
{
    object *attr = attr_offset_array_new(name, chooser_sym("float64"), 4, 0, nullptr,
                                         chooser_method(jgraphics_attr_setrgba), 0, offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    category(c, name, "Color");
    attr_attr(c, name, "style", "symbol", "rgba");
    label(c, name, text);
    attr_attr(c, name, "paint", "long", "1");
    attr_attr(c, name, "preview", "symbol", preview);
    attr_attr(c, name, "save", "long", "1");
    class_attr_setstyle(c, name);
}

#define FIELD(f) static_cast<long>(offsetof(t_chooser, f))

void add_attributes(ruvclass *c)
{
    attr_attr(c, "patching_rect", "default", "float64", "0. 0. 100. 100.");
    colour_attr(c, "bgcolor", "Background Color", FIELD(bgcolor), "rect_fill");
    colour_attr(c, "stripecolor", "Background Color 2", FIELD(stripecolor), "rect_fill");
    colour_attr(c, "textcolor", "Text Color", FIELD(textcolor), "text_letter");
    class_attr_stylemap(c, "textcolor", "textcolor_inverse");
    colour_attr(c, "selectioncolor", "Selection Color", FIELD(selectioncolor), "rect_fill");

    // The helpers below address an attribute by name, so each attribute must be added before it is
    // given a label, category or style.
    add_attr(c, "useselectioncolor", "char", FIELD(useselectioncolor), nullptr,
             chooser_method(chooser_setattr_useselectioncolor));
    category(c, "useselectioncolor", "Color");
    label(c, "useselectioncolor", "Use Custom Selection Color");
    attr_attr(c, "useselectioncolor", "style", "symbol", "onoff");
    attr_attr(c, "useselectioncolor", "paint", "long", "1");
    attr_attr(c, "useselectioncolor", "default", "char", "0");

    add_attr(c, "margin", "long", FIELD(margin), nullptr, chooser_method(chooser_setattr_margin));
    label(c, "margin", "Text Margin");
    add_attr(c, "headerheight", "long", FIELD(headerheight), nullptr,
             chooser_method(chooser_setattr_headerheight));
    label(c, "headerheight", "Header Height");
    add_attr(c, "headerlabel", "symbol", FIELD(headerlabel), nullptr,
             chooser_method(chooser_setattr_headerlabel));
    label(c, "headerlabel", "Header Label");
    attr_attr(c, "headerlabel", "style", "symbol", "text_onesymbol");
    // Without a setter a new value goes straight into the field, so nothing else is recomputed
    // when it changes.
    add_attr(c, "preview", "char", FIELD(preview), nullptr, nullptr);
    label(c, "preview", "Show Preview");
    attr_attr(c, "preview", "style", "symbol", "onoff");
    for (const char *name : {"margin", "headerheight", "headerlabel", "preview"}) {
        category(c, name, "Appearance");
        attr_attr(c, name, "paint", "long", "1");
    }
    attr_attr(c, "margin", "default", "long", "0");
    attr_attr(c, "headerheight", "default", "long", "0");
    attr_attr(c, "preview", "default", "char", "0");

    add_attr(c, "enabledrag", "char", FIELD(enabledrag), nullptr, chooser_method(chooser_setattr_enabledrag));
    category(c, "enabledrag", "Behavior");
    label(c, "enabledrag", "Enable Drag");
    attr_attr(c, "enabledrag", "style", "symbol", "onoff");
    attr_attr(c, "enabledrag", "default", "char", "1");

    add_attr(c, "multiselect", "char", FIELD(multiselect), nullptr,
             chooser_method(chooser_setattr_multiselect));
    category(c, "multiselect", "Files");
    label(c, "multiselect", "Multiple Selection");
    attr_attr(c, "multiselect", "style", "symbol", "onoff");

    // This attribute has no field behind it; its value is built from the item list and taken apart
    // again by its two functions.
    object *items = attribute_new("items", chooser_sym("atom"), 0, chooser_method(chooser_items_get),
                                  chooser_method(chooser_items_set));
    if (items && class_addattr(c, items) == RUV_ERR_NONE) {
        attr_attr(c, "items", "save", "long", "1");
        category(c, "items", "Items");
        label(c, "items", "Items");
        attr_attr(c, "items", "style", "symbol", "text_large");
        attr_attr(c, "items", "paint", "long", "1");
        attr_attr(c, "items", "basic", "long", "1");
    } else if (items) {
        // The class did not take the attribute, so it is still ours to free.
        object_free(items);
    }
    chooser_addsourceattrs(c);
}

#undef FIELD

void add_methods(ruvclass *c)
{
    class_addmethod(c, chooser_method(chooser_int), "int", atomtype_long, 0);
    class_addmethod(c, chooser_method(chooser_float), "float", atomtype_float, 0);
    class_addmethod(c, chooser_method(chooser_bang), "bang", 0);
    class_addmethod(c, chooser_method(chooser_set), "set", atomtype_long, 0);
    class_addmethod(c, chooser_method(chooser_next), "next", 0);
    class_addmethod(c, chooser_method(chooser_prev), "prev", 0);
    class_addmethod(c, chooser_method(chooser_setnext), "setnext", 0);
    class_addmethod(c, chooser_method(chooser_setprev), "setprev", 0);
    // Receives messages that have no method of their own. An item called "count" can therefore not
    // be chosen by its text, because that message runs the command.
    class_addmethod(c, chooser_method(chooser_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, chooser_method(chooser_clear), "clear", 0);
    class_addmethod(c, chooser_method(chooser_append), "append", atomtype_gimme, 0);
    class_addmethod(c, chooser_method(chooser_insert), "insert", atomtype_gimme, 0);
    class_addmethod(c, chooser_method(chooser_delete), "delete", atomtype_gimme, 0);
    class_addmethod(c, chooser_method(chooser_sort), "sort", atomtype_long, 0);
    class_addmethod(c, chooser_method(chooser_count), "count", 0);
    class_addmethod(c, chooser_method(chooser_preset), "preset", 0);
    chooser_addpreviewmethods(c);
    // Called by the box machinery and the table through these names, with raw arguments, so each
    // function's signature must match what its caller passes.
    const std::pair<const char *, method> direct[] = {
        {"setvalueof", chooser_method(chooser_setvalueof)},
        {"getvalueof", chooser_method(chooser_getvalueof)},
        {"newpatcherview", chooser_method(chooser_newpatcherview)},
        {"freepatcherview", chooser_method(chooser_freepatcherview)},
        {"paintitem", chooser_method(chooser_paintitem)},
        {"oksize", chooser_method(chooser_oksize)},
        {"notify", chooser_method(chooser_notify)},
        {"paint", chooser_method(chooser_paint)},
        {"selectedrow", chooser_method(chooser_selectedrow)},
        {"doubleclick", chooser_method(chooser_doubleclick)},
        {"getrowobject", chooser_method(chooser_getrowobject)},
        {"getcelltext", chooser_method(chooser_getcelltext)},
        {"getrowcolor", chooser_method(chooser_getrowcolor)},
        {"focusgained", chooser_method(chooser_focusgained)},
        {"focuslost", chooser_method(chooser_focuslost)},
        {"mousedown", chooser_method(chooser_mousedown)},
        {"assist", chooser_method(chooser_assist)},
    };
    for (const auto &[name, fn] : direct) class_addmethod(c, fn, name, atomtype_cant, 0);
}

}  // namespace

// ---- shared with the chooser's other files --------------------------------------------------------

long chooser_itemcount(t_chooser *x)
{
    // Takes the lock itself, so it must not be called from a guarded scope.
    Locked guard(x);
    return linklist_getsize(x->items);
}

// Copies the text while locked, so the caller keeps no pointer into the list. Longer text is cut
// to size - 1 bytes plus the terminator; when there is no such item, out is left untouched.
bool chooser_itemtext(t_chooser *x, long index, char *out, long size)
{
    Locked guard(x);
    const char *text = item_at(x, index);
    if (!text || size <= 0) return false;
    std::snprintf(out, static_cast<size_t>(size), "%s", text);
    return true;
}

// Null is stored as an empty item. The locked scope ends before queue_refresh, which needs the
// same lock.
void chooser_appendtext(t_chooser *x, const char *text)
{
    {
        Locked guard(x);
        linklist_append(x->items, string_new(text ? text : ""));
    }
    queue_refresh(x);
}

void chooser_additem(t_chooser *x, long argc, atom *argv)
{
    chooser_appendtext(x, atoms_text(argc, argv).c_str());
}

// The items go at once, but the table's rows stay until the queued refresh; in between, a row
// asking for its text gets an empty cell.
void chooser_clearitems(t_chooser *x)
{
    {
        Locked guard(x);
        linklist_clear(x->items);
    }
    queue_refresh(x);
}

void chooser_redrawcolumn(t_chooser *x)
{
    redraw_now(x);
}

// Queues the redraw to run later instead of inside the message that caused it.
void chooser_deferredredraw(t_chooser *x)
{
    defer(x, chooser_method(chooser_deferredredrawfn), nullptr, 0, nullptr);
}

double chooser_fontlineheight(t_chooser *x)
{
    symbol *name = jbox_get_fontname(&x->b.ob);
    t_jfont *f = jfont_create(name ? name->name : "Arial", jbox_get_font_slant(&x->b.ob),
                              jbox_get_font_weight(&x->b.ob), jbox_get_fontsize(&x->b.ob));
    double w = 0, h = 0;
    if (f) {
        // Only the height is used. If the font could not be created it stays 0, which is then
        // returned.
        jfont_text_measure(f, nullptr, &w, &h);
        jfont_destroy(f);
    }
    return h;
}

void chooser_setmargin(t_chooser *x, double lineheight)
{
    // A margin other than 0 is used as given; 0 means eight tenths of the line height, cut to a
    // whole number.
    x->textmargin = x->margin ? x->margin : static_cast<long>(0.8 * lineheight);
    x->measurepending = 0;
}

// Gives the symbol for an item, joined with the prefix folder if there is one. For output the
// folder is joined only in the concatenate mode; other uses get the full path in any mode. If no
// path can be built, the bare text is returned.
symbol *chooser_getitem(t_chooser *x, const char *text, bool output)
{
    if (!x->prefixpath || (output && x->prefix_mode != CHOOSER_PREFIX_CONCATENATE)) return chooser_sym(text);
    char full[MAX_PATH_CHARS];
    if (path_topathname(x->prefixpath, text, full) != 0) return chooser_sym(text);
    return chooser_sym(full);
}

void chooser_initclass(void)
{
    // A second call does nothing, so the class is registered once.
    if (s_chooser_class) return;
    ruvclass *c = class_new("chooser", chooser_method(chooser_new), chooser_method(chooser_free),
                            sizeof(t_chooser), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Goes with chooser_new, which takes its arguments as a dictionary and refuses to work without
    // one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, boxflag_fontattrs | boxflag_textjustification);
    add_methods(c);
    add_attributes(c);
    class_register(chooser_sym("box"), c);
    // Set only after the class is complete and registered, because chooser_new takes a value here
    // to mean that boxes can be made.
    s_chooser_class = c;
    for (const char *name :
         {"<empty>", "sfplay~", "movie", "imovie", "tzl.movie~", "tzl.movie", "__controller__"})
        gensym(name);
    chooserdrag_initclass();
}
