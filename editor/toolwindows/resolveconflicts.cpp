// The resolve-conflicts window of a patcher loaded from a device document: one row per
// packed file that also exists on disk in another version, the two versions side by
// side, and a menu that chooses the entry's merge action. A locked patcher holding one
// table box ("rcviewer"), owned by a window object ("resolveconflicts") that belongs to
// the patcher whose collective it shows and is kept in that patcher's extension store.
#include "ruv/resolveconflicts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

// Entries of this type show only a date, as version_info leaves out their size.
constexpr long kExternal = RUV_FOURCC('i', 'L', 'a', 'X');

// The table box holds no list of conflicts. It reaches the collective through its window object
// each time the table asks about a cell, so until window is set every row lookup gives null.
struct t_rcviewer {
    jbox b;
    double brgba[4];
    double frgba[4];
    double frgba2[4];
    jdataview *dv;
    double rowheight;
    object *window;  // the resolveconflicts object
};

// Ties together the owner whose collective is shown, the patcher that forms the window, and the
// table box inside it. Only the patcher is freed by this object; the owner and viewer are watched
// through attachments.
struct t_resolveconflicts {
    object ob;
    object *patcher;  // the window's, owned
    object *viewer;
    object *owner;
    xpcoll *collective;
};

// Holds left, top, width and height of a closed window. It is stored with the owner, so each owner
// reopens its conflicts window where it was last closed.
struct t_rcpreferences {
    object ob;
    double rect[4];
};

ruvclass *s_rcviewer_class = nullptr;
ruvclass *s_window_class = nullptr;
ruvclass *s_prefs_class = nullptr;
// The rectangle used for an owner that has no stored preferences yet.
double s_resolveconflicts_saverect[4] = {200, 100, 660, 380};
// Both text arrays are indexed by action_index, so their order must match it and the actions array
// in rc_action_setvalue.
std::string s_rcviewer_actiontext[3];  // choose, device, disk
std::string s_menutext[3];             // no action, device format, disk format

symbol *editor_key()
{
    // Under this key the owner's store holds the open window object, which is how
    // resolveconflicts_show finds it again.
    return S("resolveconflicts_editor");
}

symbol *prefs_key()
{
    return S("resolveconflicts_editor_prefs");
}

// The (k + 1)-th conflicting entry of the collective.
xpcentry *conflict(xpcoll *c, long k)
{
    if (!c || k < 0) return nullptr;
    const long n = xpcoll_getsize(c);
    // k is counted down only on conflicting entries, because the test for a conflict comes before
    // k-- in the condition. With one plain entry followed by conflicts A and B, k = 1 passes A,
    // drops to 0 and returns B. If the entries run out the result is null.
    for (long i = 0; i < n; ++i)
        if (xpcentry *e = xpcoll_getentry(c, i); e && xpcentry_isconflict(e) && k-- == 0) return e;
    return nullptr;
}

long conflict_count(xpcoll *c)
{
    // Counts with the same test as conflict, so each row number from 1 to this count finds an
    // entry.
    if (!c) return 0;
    // Brings the disk's side up to date when the collective changed.
    xpcoll_numconflicts(c);
    long n = 0;
    for (long i = 0, size = xpcoll_getsize(c); i < size; ++i)
        if (xpcentry *e = xpcoll_getentry(c, i); e && xpcentry_isconflict(e)) ++n;
    return n;
}

xpcoll *collective_of(t_rcviewer *x)
{
    // The window object may be unset or gone, in which case there is no collective and the callers
    // see no entries.
    auto *w = static_cast<t_resolveconflicts *>(static_cast<void *>(x->window));
    return live(w) ? w->collective : nullptr;
}

// Rows are numbered from 1.
xpcentry *row_entry(t_rcviewer *x, void *rowid)
{
    // A row id is a number cast to a pointer, not an address. Row 1 is conflict 0, and a null row
    // id becomes -1, which conflict rejects. The number means a position, so it can stand for
    // another entry once the set of conflicts changes.
    return conflict(collective_of(x), static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1);
}

long action_index(long mergeaction)
{
    // Turns a merge action into a menu position: 0 for none or an unknown value, 1 for the
    // device's version, 2 for the disk's. rc_action_setvalue does the reverse.
    return mergeaction == XPC_MERGE_USECOLLECTIVE ? 1 : mergeaction == XPC_MERGE_USEDISK ? 2 : 0;
}

std::string version_info(int64_t date, int64_t size, long type)
{
    t_datetime when{};
    systime_secondstodate(static_cast<uint64_t>(date), &when);
    char text[256] = "";
    sysdateformat_formatdatetime(&when, SYSDATEFORMAT_RELATIVE, nullptr, text, sizeof text);
    std::string out = text;
    if (type == kExternal) return out;
    char sizetext[128];
    // Whole units are shown, rounded down: 1536 bytes reads "1 KB" and 1048575 bytes reads "1023
    // KB". From 1048576 on the size is in MB.
    if (size < 1024)
        sprintf_tr(sizetext, " - %ld bytes", static_cast<long>(size));
    else if (size < 1048576)
        sprintf_tr(sizetext, " - %ld KB", static_cast<long>(size / 1024));
    else
        sprintf_tr(sizetext, " - %ld MB", static_cast<long>(size / 1048576));
    return out + sizetext;
}

std::string device_info(const xpcentry *e)
{
    return version_info(e->date, e->size, e->type);
}

std::string disk_info(const xpcentry *e)
{
    return version_info(e->diskdate, e->disksize, e->type);
}

// ---- the table box's client answers ----------------------------------------------------

void copy_to(const std::string &s, char *text, long size)
{
    // snprintf cuts a long text to fit and still ends it with a zero, which is why a size of 0 or
    // less has to be turned away first.
    if (!text || size <= 0) return;
    std::snprintf(text, static_cast<size_t>(size), "%s", s.c_str());
}

void rc_getcelltext(t_rcviewer *x, symbol *col, void *rowid, char *text, long size)
{
    // The entry is looked up afresh for every cell, so a text reflects its present state. A row
    // number beyond the last conflict leaves the caller's buffer alone.
    const xpcentry *e = row_entry(x, rowid);
    if (!e || !text || size <= 0) return;
    if (col == S("name"))
        copy_to(e->name, text, size);
    else if (col == S("device"))
        copy_to(device_info(e), text, size);
    else if (col == S("disk"))
        copy_to(disk_info(e), text, size);
    else if (col == S("action"))
        copy_to(s_rcviewer_actiontext[action_index(e->mergeaction)], text, size);
}

void rc_getcellmenu(t_rcviewer *x, symbol *col, void *rowid, long *argc, atom *argv, char **enabled, long *)
{
    // Cleared first, so the caller finds no stale pointer when the method returns early.
    if (enabled) *enabled = nullptr;
    const xpcentry *e = row_entry(x, rowid);
    if (!argc || !argv) return;
    if (!e || col != S("action")) {
        *argc = 0;  // the room the caller gave holds no items
        return;
    }
    char device[256], disk[256];
    // The menu text itself is the format, and its %s takes the age word. With a device date of 200
    // and a disk date of 100 the device item says "Newer" and the disk item "Older".
    std::snprintf(device, sizeof device, s_menutext[1].c_str(),
                  str_tr(e->diskdate < e->date ? "Newer" : "Older"));
    std::snprintf(disk, sizeof disk, s_menutext[2].c_str(),
                  str_tr(e->date < e->diskdate ? "Newer" : "Older"));
    // The three items follow action_index: no action, device, disk. The chosen position comes back
    // to rc_action_setvalue as a number.
    atom_setsym(argv, gensym(s_menutext[0].c_str()));
    atom_setsym(argv + 1, gensym(device));
    atom_setsym(argv + 2, gensym(disk));
    *argc = 3;
    // All three items are enabled. The block goes to the caller if it gave a place for it and is
    // freed here otherwise; if it cannot be allocated, the items are returned without flags.
    char *flags = static_cast<char *>(sysmem_newptr(3));
    if (flags) std::memset(flags, 1, 3);
    if (enabled)
        *enabled = flags;
    else if (flags)
        sysmem_freeptr(flags);
}

void rc_getcellvalue(t_rcviewer *x, symbol *col, void *rowid, long *argc, atom *argv)
{
    const xpcentry *e = row_entry(x, rowid);
    if (!e || col != S("action") || !argc || !argv) return;
    *argc = 1;
    // The number selects the current menu item, so an entry without a decision points at "No
    // Action".
    atom_setlong(argv, action_index(e->mergeaction));
}

void rc_action_setvalue(t_rcviewer *x, symbol *, void *rowid, long argc, atom *argv)
{
    xpcentry *e = row_entry(x, rowid);
    if (!e || argc < 1 || !argv) return;
    // Indexed by menu position, so 2 means the disk's version. This order has to stay the reverse
    // of action_index.
    static const long actions[] = {XPC_MERGE_NONE, XPC_MERGE_USECOLLECTIVE, XPC_MERGE_USEDISK};
    const long index = static_cast<long>(atom_getlong(argv));
    // Checked before the array is read, so a position outside 0 to 2 changes nothing.
    if (index < 0 || index > 2) return;
    xpcentry_setmergeaction(collective_of(x), e, actions[index]);
    if (x->dv) jdataview_redrawrow(x->dv, rowid);
}

void rc_action_rowcomponent(t_rcviewer *x, symbol *, void *rowid, long *kind, long *options, symbol **)
{
    // A row number without an entry gets no menu, since there would be nothing for a choice to act
    // on.
    if (!row_entry(x, rowid)) return;
    if (kind) *kind = JCOLUMN_COMPONENT_MENU;
    if (options) *options = 5;
}

bool unresolved(const xpcentry *e)
{
    // True for every value other than the two real choices, matching the entries for which
    // action_index gives 0. Their action cell is marked by both colour and style.
    return e->mergeaction != XPC_MERGE_USECOLLECTIVE && e->mergeaction != XPC_MERGE_USEDISK;
}

void rc_getcelltextcolor(t_rcviewer *x, symbol *col, void *rowid, jrgba *color)
{
    const xpcentry *e = row_entry(x, rowid);
    // Only an undecided action cell is coloured. In all other cases the caller's colour stays as
    // it was.
    if (e && color && col == S("action") && unresolved(e)) *color = jrgba{1, 0, 0, 1};
}

void rc_getcelltextstyle(t_rcviewer *x, symbol *col, void *rowid, long *style, long *)
{
    const xpcentry *e = row_entry(x, rowid);
    if (e && style && col == S("action") && unresolved(e)) *style = 1;
}

// A window already open for the file in that folder, else the file loaded from there.
void open_version(const xpcentry *e, short path)
{
    object *doc = static_cast<object *>(fileload_unique(e->name, path, e->type, 1));
    if (live(doc)) typedmess(doc, S("vis"), 0, nullptr);
}

void rc_doubleclick(t_rcviewer *x, symbol *col, void *rowid)
{
    const xpcentry *e = row_entry(x, rowid);
    if (!e) return;
    if (col == S("device")) {
        // The device's version is opened from the collective's own volume, the disk's version from
        // the folder noted in the entry.
        open_version(e, xpcoll_getvol(collective_of(x)));
    } else if (col == S("disk")) {
        open_version(e, e->diskpath);
        // Only the disk's version is added to the recent files.
        recent_add(e->name, e->diskpath, e->type, 0);
    }
}

long rc_containersizechange(t_rcviewer *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

void rc_newpatcherview(t_rcviewer *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void rc_freepatcherview(t_rcviewer *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

void make_dataview(t_rcviewer *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setautosizerightcolumn(x->dv, 1);
    // Reads the row height and font from the box, so the dictionary has to be applied before this
    // runs.
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setcanselectmultiple(x->dv, 1);
    toolwindow::link_colors(x->dv);
    const struct {
        const char *name, *label;
        long width;
    } cols[] = {{"name", "Name", 200},
                {"device", "Device Version", 160},
                {"action", "Action", 140},
                {"disk", "Disk Version", 160}};
    for (const auto &c : cols) {
        jcolumn *col = jdataview_addcolumn(x->dv, S(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, 35);
        // strcmp gives 0 for equal names, so "name" gets the wider limit of 450 and the other
        // columns 250.
        jcolumn_setmaxwidth(col, std::strcmp(c.name, "name") ? 250 : 450);
        jcolumn_sethideable(col, 1);
    }
    // Only the action column gets a component and a value message, so the other columns cannot be
    // edited. Colour and style are asked for here alone, although the methods also test the
    // column.
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("action"))) {
        jcolumn_setrowcomponentmsg(c, S("action_rowcomponent"));
        jcolumn_setvaluemsg(c, S("action_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
        jcolumn_setcelltextstylemsg(c, S("getcelltextstyle"));
    }
}

void *rcviewer_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_rcviewer *>(object_alloc(s_rcviewer_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // A default that the dictionary may replace. The box made by window_makepatcher asks for 22.
    x->rowheight = 14;
    attr_dictionary_process(x, d);
    make_dataview(x);
    jbox_ready(&x->b);
    return x;
}

void rcviewer_free(t_rcviewer *x)
{
    jbox_free(&x->b);
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
}

// ---- the window object -----------------------------------------------------------------

t_rcviewer *viewer_of(t_resolveconflicts *w)
{
    // Guards against a box that was never made or has died. Callers treat null as a window without
    // a table.
    auto *v = static_cast<t_rcviewer *>(static_cast<void *>(w->viewer));
    return live(v) ? v : nullptr;
}

void update_rows(t_resolveconflicts *w)
{
    t_rcviewer *v = viewer_of(w);
    if (!v || !v->dv) return;
    // Rows are only numbers, so matching the table to the collective means matching the count.
    // With 2 rows and 5 conflicts rows 3, 4 and 5 are added; with 5 rows and 2 conflicts rows 5, 4
    // and 3 are removed.
    const long n = conflict_count(w->collective);
    const long m = jdataview_getnumrows(v->dv);
    if (m < n) {
        for (long r = m + 1; r <= n; ++r) {
            void *row = reinterpret_cast<void *>(static_cast<intptr_t>(r));
            jdataview_addrow(v->dv, row);
            jdataview_showrow(v->dv, row);
        }
    } else if (m > n) {
        // Deleting from the highest number down keeps the remaining ids running from 1 without a
        // gap.
        for (long r = m; r > n; --r)
            jdataview_deleterow(v->dv, reinterpret_cast<void *>(static_cast<intptr_t>(r)));
    } else {
        // An unchanged count does not mean unchanged entries, so the cells are still drawn again.
        jdataview_redrawrow(v->dv, nullptr);
    }
    // Sorting comes last, once all rows are in place, because added or altered entries may belong
    // elsewhere in the current order.
    jdataview_resort(v->dv);
}

void listconflicts(t_resolveconflicts *w)
{
    // The loop ends when conflict returns null, so no count is needed. Numbering starts at 1 to
    // agree with the row ids.
    for (long k = 0; const xpcentry *e = conflict(w->collective, k); ++k)
        post("conflict %ld: %s: device (%s), disk (%s)", k + 1, e->name, device_info(e).c_str(),
             disk_info(e).c_str());
}

void revealinfinder(t_resolveconflicts *w)
{
    t_rcviewer *v = viewer_of(w);
    if (!v || !v->dv) return;
    void **rows = jdataview_getselectedrows(v->dv);
    // Only the first selected row is used. Its id is copied out before the array is freed, and
    // being a plain number it stays usable afterwards.
    void *first = rows ? rows[0] : nullptr;
    if (rows) sysmem_freeptr(rows);
    const xpcentry *e = first ? row_entry(v, first) : nullptr;
    if (!e) return;
    object *ws = static_cast<object *>(object_new(S("nobox"), S("workspace")));
    if (!live(ws)) return;
    // Shows the version on disk, through a workspace object made just for this call and freed
    // right after it.
    object_method(ws, S("revealinfinder"), reinterpret_cast<void *>(static_cast<intptr_t>(e->diskpath)),
                  const_cast<char *>(e->name));
    object_free(ws);
}

long rc_command(t_resolveconflicts *w, symbol *name, long, atom *, atom *result)
{
    // The result is set to 0 even for a command this window does not know. The return value is
    // what tells whether it was handled.
    if (result) atom_setlong(result, 0);
    if (name == S("revealinfinder"))
        revealinfinder(w);
    else if (name == S("listconflicts"))
        listconflicts(w);
    else if (name == S("refreshconflicts"))
        update_rows(w);
    else
        return 0;
    return 1;
}

long rc_enabler(t_resolveconflicts *w, symbol *name)
{
    // Revealing needs a selected row to act on. The other commands work on the whole list and stay
    // enabled.
    if (name != S("revealinfinder")) return 1;
    t_rcviewer *v = viewer_of(w);
    return v && v->dv && jdataview_selectedrowcount(v->dv) > 0 ? 1 : 0;
}

long rc_updatecommand(t_resolveconflicts *w, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(w, command);
}

void window_makepatcher(t_resolveconflicts *w)
{
    double r[4];
    std::memcpy(r, s_resolveconflicts_saverect, sizeof r);
    object *prefs = nullptr;
    // A rectangle left in the owner's store by an earlier window replaces the default. If none is
    // stored, r keeps the values copied above.
    if (object_obex_lookup(w->owner, prefs_key(), &prefs) == RUV_ERR_NONE && live(prefs))
        std::memcpy(r, reinterpret_cast<t_rcpreferences *>(prefs)->rect, sizeof r);
    symbol *name = object_attr_getsym(w->owner, S("name"));
    char title[512];
    sprintf_tr(title, "%s Conflicts", name ? name->name : "");
    w->patcher = toolwindow::make_patcher(&w->ob, r, title, "resolveconflictswindow");
    if (!w->patcher) return;
    symbol *font = preferences_getsystemfontname();
    const std::string fontname = toolwindow::quoted(font ? font->name : "Arial");
    // The box is made as large as the window, r[2] by r[3]. The font name is quoted because it may
    // contain spaces, which would otherwise split it into several arguments.
    w->viewer =
        newobject_sprintf(w->patcher,
                          "@ruvclass rcviewer @patching_rect 0. 0. %.6f %.6f @fontname %s @fontsize 14 "
                          "@rowheight 22",
                          r[2], r[3], fontname.c_str());
    if (t_rcviewer *v = viewer_of(w)) {
        // From here on the table can reach the collective. Rows are added only later, by
        // update_rows.
        v->window = &w->ob;
        object_attach_byptr(w, w->viewer);
    } else {
        w->viewer = nullptr;
        error("could not make rcviewer");
    }
}

void *resolveconflicts_new(object *owner)
{
    auto *w = static_cast<t_resolveconflicts *>(object_alloc(s_window_class));
    if (!w) return nullptr;
    object_register(S("nobox"), symbol_unique(), w);
    w->owner = owner;
    // The collective is borrowed from the owner and is not freed with the window.
    w->collective = reinterpret_cast<xpcoll *>(object_attr_getobj(owner, S("collective")));
    window_makepatcher(w);
    // Attaching lets the window hear of the owner's death and free itself, as its collective comes
    // from there.
    object_attach_byptr(w, owner);
    return w;
}

void resolveconflicts_free(t_resolveconflicts *w)
{
    if (live(w->owner)) {
        object *stored = nullptr;
        // The owner's entry is cleared only if it still names this window, so one stored there by
        // another window survives.
        if (object_obex_lookup(w->owner, editor_key(), &stored) == RUV_ERR_NONE && stored == &w->ob)
            object_obex_storeflags(w->owner, editor_key(), nullptr, ELEMENT_KEEP);
        object_detach_byptr(w, w->owner);
    }
    w->owner = nullptr;
    if (live(w->viewer)) object_detach_byptr(w, w->viewer);
    w->viewer = nullptr;
    if (object *p = w->patcher; live(p)) {
        // The detach has to come before the free. Otherwise the patcher's "free" notice would come
        // back to resolveconflicts_notify, which would free w again.
        object_detach_byptr(w, p);
        w->patcher = nullptr;
        object_free(p);
    }
}

void *resolveconflicts_notify(t_resolveconflicts *w, symbol *, symbol *message, void *sender, void *)
{
    // Three deaths matter. A dead viewer only clears its pointer, while a closed patcher or a dead
    // owner also frees the window object. Nothing may touch w after that.
    if (message != S("free")) return nullptr;
    if (sender == w->viewer) {
        w->viewer = nullptr;
    } else if (sender == w->patcher) {
        // Closed by the user: the owner remembers where.
        if (live(w->owner) && s_prefs_class) {
            if (auto *p = static_cast<t_rcpreferences *>(object_alloc(s_prefs_class))) {
                rect r{};
                // The rectangle is read while the pointer to the closing patcher is still held,
                // and goes into the owner's store because w itself is about to go.
                jpatcher_get_rect(w->patcher, &r);
                p->rect[0] = r.x, p->rect[1] = r.y, p->rect[2] = r.width, p->rect[3] = r.height;
                object_obex_store(w->owner, prefs_key(), &p->ob);
            }
        }
        object_detach_byptr(w, w->patcher);
        // With the pointer cleared, resolveconflicts_free does not free a patcher that is already
        // being freed.
        w->patcher = nullptr;
        w->viewer = nullptr;
        object_free(w);
    } else if (sender == w->owner) {
        object_detach_byptr(w, w->owner);
        // With no owner left, resolveconflicts_free skips the owner's store and goes on to close
        // the patcher.
        w->owner = nullptr;
        object_free(w);
    }
    return nullptr;
}

void make_classes()
{
    ruvclass *c = class_new("rcviewer", M(rcviewer_new), M(rcviewer_free), sizeof(t_rcviewer), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    // The table finds these methods by name, so the names given to the action column in
    // make_dataview must match the ones listed here.
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(rc_newpatcherview)},
        {"freepatcherview", M(rc_freepatcherview)},
        {"containersizechange", M(rc_containersizechange)},
        {"getcelltext", M(rc_getcelltext)},
        {"getcellmenu", M(rc_getcellmenu)},
        {"getcellvalue", M(rc_getcellvalue)},
        {"getcelltextcolor", M(rc_getcelltextcolor)},
        {"getcelltextstyle", M(rc_getcelltextstyle)},
        {"action_setvalue", M(rc_action_setvalue)},
        {"action_rowcomponent", M(rc_action_rowcomponent)},
        {"doubleclick", M(rc_doubleclick)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    symbol *f64 = S("float64");
    const long offsets[] = {offsetof(t_rcviewer, brgba), offsetof(t_rcviewer, frgba),
                            offsetof(t_rcviewer, frgba2)};
    const char *const defaults[] = {"1. 1. 1. 1.", "0.96 0.96 0.96 1.", "0.65 0.67 0.75 1."};
    toolwindow::add_colour_attrs(c, offsets, defaults);
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_rcviewer, dv)));
    class_addattr(c, attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(t_rcviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "14");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_rcviewer_class = c;

    // The class has no constructor of its own. Windows are made through resolveconflicts_new,
    // which needs the owner.
    ruvclass *k = class_new("resolveconflicts", nullptr, M(resolveconflicts_free), sizeof(t_resolveconflicts),
                            nullptr, 0, 0);
    class_addmethod(k, M(resolveconflicts_notify), "notify", atomtype_cant, 0);
    class_addmethod(k, M(rc_updatecommand), "updatecommand", atomtype_cant, 0);
    for (const char *command : {"revealinfinder", "listconflicts", "refreshconflicts"})
        class_addcommand(k, M(rc_command), M(rc_enabler), nullptr, command);
    class_register(S("nobox"), k);
    s_window_class = k;

    s_prefs_class = class_new("rcpreferences", nullptr, nullptr, sizeof(t_rcpreferences), nullptr, 0, 0);

    char buf[256];
    // The texts are translated once, when the classes are made, and kept for the run.
    s_rcviewer_actiontext[0] = str_tr("Choose...");
    std::snprintf(buf, sizeof buf, "\u2190 %s", str_tr("Use Device Version"));
    s_rcviewer_actiontext[1] = buf;
    std::snprintf(buf, sizeof buf, "%s \u2192", str_tr("Use Disk Version"));
    s_rcviewer_actiontext[2] = buf;
    s_menutext[0] = str_tr("No Action");
    // The inner %s is part of an argument here, so snprintf copies it unchanged into the stored
    // text. rc_getcellmenu fills it in later, so a translation has to keep exactly one %s.
    std::snprintf(buf, sizeof buf, "\u2190 %s", str_tr("Use (%s) Device Version"));
    s_menutext[1] = buf;
    std::snprintf(buf, sizeof buf, "%s \u2192", str_tr("Use (%s) Disk Version"));
    s_menutext[2] = buf;
}

}  // namespace

void resolveconflicts_initclass(void)
{
    DeferredMaker making(resolveconflicts_initclass);
    // Once the window class is set, a repeated call makes nothing new.
    if (!making.first() || s_window_class) return;
    make_classes();
}

void resolveconflicts_show(object *patcher)
{
    if (!s_window_class) resolveconflicts_initclass();
    if (!live(patcher)) return;
    object *w = nullptr;
    // An owner has one conflicts window at a time. A missing or dead entry in its store leads to a
    // new one, otherwise the existing window is shown again.
    if (object_obex_lookup(patcher, editor_key(), &w) != RUV_ERR_NONE || !live(w)) {
        w = static_cast<object *>(resolveconflicts_new(patcher));
        if (!w) return;
        object_obex_storeflags(patcher, editor_key(), w, ELEMENT_KEEP);
        auto *rc = reinterpret_cast<t_resolveconflicts *>(w);
        if (live(rc->patcher)) typedmess(rc->patcher, S("vis"), 0, nullptr);
        // A view is looked up only after "vis" has been sent to the patcher. It then gets the
        // window object as its owner.
        if (object *view = live(rc->patcher) ? jpatcher_get_firstview(rc->patcher) : nullptr)
            object_attr_setobj(view, S("owner"), w);
    } else if (auto *rc = reinterpret_cast<t_resolveconflicts *>(w); live(rc->patcher)) {
        typedmess(rc->patcher, S("vis"), 0, nullptr);
    }
    // Runs for a new and for an already open window alike, so showing it again also brings its
    // rows up to date.
    update_rows(reinterpret_cast<t_resolveconflicts *>(w));
}

object *resolveconflicts_viewer(object *patcher)
{
    object *w = nullptr;
    if (!live(patcher) || object_obex_lookup(patcher, editor_key(), &w) != RUV_ERR_NONE || !live(w))
        return nullptr;
    // The result can still be null when the window exists but its table box could not be made or
    // has been freed.
    return reinterpret_cast<t_resolveconflicts *>(w)->viewer;
}

namespace {

// The patcher's "resolveconflicts" message shows the window.
[[maybe_unused]] const bool g_hooks_installed =
    (patcher_hooks().resolveconflicts_show = resolveconflicts_show, true);

}  // namespace
