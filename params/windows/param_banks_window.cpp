// The Parameter Banks window: a window object (`param_banks_window`) that owns a
// small locked patcher holding one table box (`param_banks_windata`), one row per bank
// of the hub, a name column and eight member columns. The rows are the box's own
// copies of the hub's bank records, taken at each reload: the hub rewrites and
// renumbers its list on every change, so a row never points into it. An edit is
// reported to the hub through the window ("bankschanged"); the hub verifies it and
// reloads the rows later.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "params/param_internal.h"
#include "params/windows/paramwindows.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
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

// Upper limit on parameter names in one member menu. The leading "--" entry is not counted, so a
// full menu holds 512 entries.
constexpr long kMenuNames = 511;

// The window frees only the patcher itself. The view, the box and the hub are watched through
// attachments, and window_notify clears the matching pointer when one of them goes, so a null here
// is a normal state for every method.
struct BanksWindow {
    object ob;
    object *patcher;
    object *view;
    object *box;
    object *hub;
};

// The jbox comes first because the box is passed around as a plain object pointer and cast back.
// The row ids given to the table view are addresses of elements in rows, so that vector must not
// grow, shrink or be reordered except by addsomerows, which reloads both together.
struct BanksWindata {
    jbox b;
    double brgba[4];
    double frgba[4];
    double selectcolor[4];
    double rowheight;
    object *owner;
    jdataview *dv;
    std::vector<param_bank> *rows;  // copies of the hub's records
    // Set while bw_setvalue is sending its report; an edit that arrives in that time is dropped.
    char reporting;
};

ruvclass *s_window_class = nullptr;
ruvclass *s_windata_class = nullptr;
// Position and size (x, y, width, height) shared by all windows of this class. It is updated when
// a window's patcher is freed, and the next window opens with it.
double s_rect[4] = {50, 100, 1050, 300};

// Gives null for a dead object or one of another class, so callers can pass w->box without
// checking it first.
BanksWindata *as_windata(object *box)
{
    return live(box) && object_class(box) == s_windata_class ? reinterpret_cast<BanksWindata *>(box)
                                                             : nullptr;
}

// The row's record while it is one of the box's copies.
param_bank *row_bank(BanksWindata *x, void *rowid)
{
    // The id is only compared with the addresses of the current rows and never read through, so an
    // id that matches none of them gives null instead of a stale record.
    if (!x->rows || !rowid) return nullptr;
    for (param_bank &b : *x->rows)
        if (&b == rowid) return &b;
    return nullptr;
}

// The member slot (0 to 7) of a column "param1" to "param8", else -1.
long slot_of(symbol *col)
{
    // "param3" gives 2. "param0", "param9", "param" and "param3x" all give -1, because the number
    // must be in range and must end the name.
    if (!col || std::strncmp(col->name, "param", 5) != 0) return -1;
    char *end = nullptr;
    const long n = std::strtol(col->name + 5, &end, 10);
    return end && !*end && n >= 1 && n <= PARAM_BANK_SLOTS ? n - 1 : -1;
}

// The stored mark for an empty member slot. It differs from "--", which is the menu entry a user
// picks to empty the slot.
symbol *dash()
{
    return S("-");
}

// Replaces the whole table content. Both the box's message and the window's calls end here, and a
// null list just empties the table.
void addsomerows(BanksWindata *x, const BankList *list)
{
    if (!x->dv || !x->rows) return;
    // The view is cleared before the vector, since its row ids are addresses of the elements about
    // to be destroyed.
    jdataview_clear(x->dv);
    x->rows->clear();
    if (!list || list->banks.empty()) return;
    *x->rows = list->banks;
    // Addresses are collected only after the whole copy is in place; an id taken while the vector
    // was still being filled could be left dangling by a reallocation.
    std::vector<void *> ids;
    ids.reserve(x->rows->size());
    for (param_bank &b : *x->rows) ids.push_back(&b);
    jdataview_addrows(x->dv, static_cast<long>(ids.size()), ids.data());
}

// ---- the table box's answers ----------------------------------------------------------

void bw_getcelltext(BanksWindata *x, symbol *col, void *rowid, char *text, long size)
{
    if (!text || size <= 0) return;
    param_bank *b = row_bank(x, rowid);
    const long slot = slot_of(col);
    // An unknown row draws as empty text. The "INVALID" text below is for a known row with a
    // column that is neither the name nor a member.
    if (!b) {
        *text = 0;
    } else if (col == S("bankname")) {
        // A bank without a name is shown by its position, counted from one: index 0 reads "Bank
        // 1". This text is for display only and is not stored in the record.
        if (b->name && b->name->name[0])
            std::snprintf(text, static_cast<size_t>(size), "%s", b->name->name);
        else
            std::snprintf(text, static_cast<size_t>(size), str_tr("Bank %ld"),
                          static_cast<long>(b->index + 1));
    } else if (slot >= 0) {
        symbol *s = b->parameters[slot];
        std::snprintf(text, static_cast<size_t>(size), "%s", s && s->name[0] ? s->name : "-");
    } else {
        std::snprintf(text, static_cast<size_t>(size), "INVALID");
    }
}

void bw_getcellvalue(BanksWindata *x, symbol *col, void *rowid, long *argc, atom *argv)
{
    // On entry argc is the room in argv, and on return it is the number of atoms written, which is
    // one on each path past this check.
    if (!argc || !argv || *argc < 1) return;
    *argc = 1;
    param_bank *b = row_bank(x, rowid);
    const long slot = slot_of(col);
    if (b && col == S("bankname")) {
        // Unlike the cell text, the value of an unnamed bank is the empty symbol and not "Bank 1",
        // so the made-up label is not mistaken for a real name.
        atom_setsym(argv, b->name ? b->name : S(""));
    } else if (b && slot >= 0) {
        atom_setsym(argv, b->parameters[slot] ? b->parameters[slot] : dash());
    } else {
        // For an unknown row or column the answer still suits the column's type: 0 if it is
        // numeric, else the symbol "empty".
        jcolumn *c = x->dv ? jdataview_getnamedcolumn(x->dv, col) : nullptr;
        if (c && jcolumn_getnumeric(c))
            atom_setlong(argv, 0);
        else
            atom_setsym(argv, S("empty"));
    }
}

long bw_getcelleditable(BanksWindata *, symbol *, void *)
{
    return 1;
}

void bw_getcelltextcolor(BanksWindata *x, symbol *, void *rowid, jrgba *color)
{
    param_bank *b = row_bank(x, rowid);
    // Placeholder banks are drawn in grey and the others in white. For an unknown row the caller's
    // colour stays as it was.
    if (!color || !b) return;
    *color = b->placeholder ? jrgba{0.5, 0.5, 0.5, 1} : jrgba{1, 1, 1, 1};
}

void *bw_getrowobject(BanksWindata *, void *rowid)
{
    return rowid;
}

void bw_rowcomponent(BanksWindata *, symbol *col, void *, long *kind, long *options, symbol **)
{
    // The name is edited as text, while each member column opens a menu whose entries come from
    // bw_getcellmenu.
    if (kind) *kind = col == S("bankname") ? JCOLUMN_COMPONENT_TEXTLABEL : JCOLUMN_COMPONENT_MENU;
    if (options) *options = 0;
}

// Finds the hub through the owning window. The owner is cast first but read only after it proves
// to be live and of the window class; window_free clears it, after which this gives null.
object *hub_of_box(BanksWindata *x)
{
    auto *w = reinterpret_cast<BanksWindow *>(x->owner);
    return live(x->owner) && object_class(x->owner) == s_window_class && live(w->hub) ? w->hub : nullptr;
}

void bw_getcellmenu(BanksWindata *x, symbol *col, void *, long *argc, atom *argv, char **enabled, long *)
{
    if (enabled) *enabled = nullptr;
    if (!argc || !argv) return;
    // argc carries the capacity in and the entry count out, so the capacity is saved before the
    // count is zeroed. The early returns below then leave a valid empty menu.
    const long room = *argc;
    *argc = 0;
    if (slot_of(col) < 0 || room <= 0) return;
    object *hub = hub_of_box(x);
    HubSet *set = hub ? reinterpret_cast<Hub *>(hub)->sets->current() : nullptr;
    // A negative count ends with no entries at all. A missing hub or set, in contrast, still gets
    // the single "--" entry.
    if (set && set->indexed_count < 0) return;  // never gathered
    long n = 0;
    atom_setsym(argv + n++, S("--"));
    // n counts the "--" entry too, so n - 1 is the number of names so far. With room for 4 atoms
    // and 10 parameters, the menu is "--" and the first three names.
    for (int64_t i = 0; set && i < set->indexed_count && n - 1 < kMenuNames && n < room; ++i) {
        // A parameter that is missing or has no long name still takes an entry, so parameter i
        // stays at menu position i + 1.
        ParamObject *p = set->at(i);
        atom_setsym(argv + n++, p && p->longname ? p->longname : S("--"));
    }
    *argc = n;
}

void bw_setvalue(BanksWindata *x, symbol *col, void *rowid, long argc, atom *argv)
{
    param_bank *b = row_bank(x, rowid);
    if (!b || x->reporting) return;
    // The edit is made on a copy and the displayed row is left alone. The table shows the new
    // value only once the rows are reloaded, so a refused edit needs no undoing here.
    param_bank copy = *b;
    // Anything but a symbol counts as the empty symbol: it clears the name, or empties the slot in
    // a member column.
    symbol *s = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    if (col == S("bankname")) {
        copy.name = s;
    } else if (const long slot = slot_of(col); slot >= 0) {
        // An empty value and the menu's "--" are both stored as "-".
        copy.parameters[slot] = s == S("") || s == S("--") ? dash() : s;
    } else {
        return;
    }
    // The report goes out to the attached window, which passes it on in window_notify. The record
    // sent is a local variable, so a receiver must copy what it wants to keep before returning.
    x->reporting = 1;
    object_notify(x, S("bankschanged"), &copy);
    x->reporting = 0;
}

void bw_columnclue(BanksWindata *, symbol *col, symbol **category, symbol **name, long *found)
{
    // The column's own name serves as the clue name, and each column is reported as found.
    if (category) *category = S("paramswindow");
    if (name) *name = col;
    if (found) *found = 1;
}

void bw_newpatcherview(BanksWindata *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void bw_freepatcherview(BanksWindata *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

long bw_containersizechange(BanksWindata *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

void *bw_notify(BanksWindata *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == S("free")) object_detach_byptr(x, sender);
    return nullptr;
}

void bw_addsomerows(BanksWindata *x, BankList *list)
{
    addsomerows(x, list);
}

// Must run after the attributes are read, because the selection colour, row height and font are
// copied into the view here and not followed later.
void init_dataview(BanksWindata *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jrgba select{x->selectcolor[0], x->selectcolor[1], x->selectcolor[2], x->selectcolor[3]};
    jdataview_setselectcolor(x->dv, &select);
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setcolumnheadercluemsg(x->dv, S("columnclue"));
    // "removebank" removes every selected bank.
    jdataview_setcanselectmultiple(x->dv, 1);
    toolwindow::link_colors(x->dv);
    // Makes nine columns: i = 0 is the name column, and 1 to 8 become "param1" to "param8", the
    // names that slot_of takes apart. The "param0" text built on the first pass is not used.
    for (long i = 0; i <= PARAM_BANK_SLOTS; ++i) {
        char name[16], label[16];
        std::snprintf(name, sizeof name, "param%ld", i);
        std::snprintf(label, sizeof label, "%ld", i);
        jcolumn *c = jdataview_addcolumn(x->dv, i ? S(name) : S("bankname"), nullptr);
        if (!c) continue;
        jcolumn_setlabel(c, i ? S(label) : gensym_tr("Name"));
        jcolumn_setwidth(c, 100);
        jcolumn_setvisible(c, 1);
        jcolumn_setsortable(c, 1);
        jcolumn_setdraggable(c, 0);
        // The message names set here must match those registered in make_classes, or the column's
        // requests will not reach their handlers.
        jcolumn_setrowcomponentmsg(c, S("banks_rowcomponent"));
        jcolumn_setvaluemsg(c, S("banks_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
    }
    object_attach_byptr_register(x, x->dv, S("nobox"));
}

void *windata_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<BanksWindata *>(object_alloc(s_windata_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Set before the attributes are processed, so that a row height in the dictionary overrides
    // it.
    x->rowheight = 18;
    x->rows = new std::vector<param_bank>;
    attr_dictionary_process(x, d);
    init_dataview(x);
    jbox_ready(&x->b);
    return x;
}

void windata_free(BanksWindata *x)
{
    jbox_free(&x->b);
    if (x->dv) {
        // Detached first, so that freeing the view does not send a notification back to a box that
        // is itself being freed.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    x->dv = nullptr;
    // The rows go last, after the view that holds their addresses.
    delete x->rows;
    x->rows = nullptr;
}

// ---- the window ---------------------------------------------------------------------------

std::string window_title(object *hub)
{
    // The title uses the name of the hub's owner, then that of the device, then "[unknown]". An
    // empty name counts as none.
    object *owner = param_hub_owner_get(hub);
    symbol *name = live(owner) ? object_attr_getsym(owner, S("name")) : nullptr;
    if (!name || !name->name[0]) {
        object *device = reinterpret_cast<Hub *>(hub)->device;
        name = live(device) ? object_attr_getsym(device, S("name")) : nullptr;
    }
    // A title longer than 256 characters is cut off by snprintf.
    char title[257];
    std::snprintf(title, sizeof title, str_tr("Parameter Banks in %s"),
                  name && name->name[0] ? name->name : "[unknown]");
    return title;
}

object *make_box(BanksWindow *w)
{
    // The box takes its width and height from the remembered window rectangle, so it fills the
    // patcher from the start.
    dictionary *box = dictionary_sprintf(
        "@ruvclass param_banks_windata @patching_rect %.6f %.6f %.6f %.6f @fontname Arial @fontsize 12. "
        "@rowheight 18. @selectcolor 0.57 0.54 0.31 1.",
        0.0, 0.0, s_rect[2], s_rect[3]);
    if (!box) return nullptr;
    dictionary *outer = dictionary_new();
    // The description is nested under "box", the form in which the object is created, and the
    // outer dictionary is freed whether or not that succeeded.
    dictionary_appenddictionary(outer, S("box"), reinterpret_cast<object *>(box));
    object *made = newobject_fromdictionary(w->patcher, outer);
    object_free(outer);
    return made;
}

void *window_new(object *hub)
{
    if (!live(hub)) return nullptr;
    auto *w = static_cast<BanksWindow *>(object_alloc(s_window_class));
    if (!w) return nullptr;
    object_register(S("nobox"), symbol_unique(), w);
    w->hub = hub;
    w->patcher = toolwindow::make_patcher(&w->ob, s_rect, window_title(hub).c_str(), "parameterbankswindow");
    if (!w->patcher) {
        object_free(w);
        return nullptr;
    }
    // Two messages are needed: the first sets the window flags and "exec" then applies them. Both
    // are sent before the window is shown.
    atom words[2];
    atom_setsym(words, S("flags"));
    atom_setsym(words + 1, S("nomenu"));
    typedmess(w->patcher, S("window"), 2, words);
    atom_setsym(words, S("exec"));
    typedmess(w->patcher, S("window"), 1, words);
    w->box = make_box(w);
    // This attachment brings the box's "bankschanged" reports and its "free" message to
    // window_notify.
    if (w->box) object_attach_byptr(w, w->box);
    typedmess(w->patcher, S("vis"), 0, nullptr);
    // Without the owner the box could not find the hub, and its member menus would offer only
    // "--".
    if (BanksWindata *x = as_windata(w->box)) x->owner = &w->ob;
    w->view = jpatcher_get_firstview(w->patcher);
    if (w->view) {
        object_attr_setobj(w->view, S("owner"), &w->ob);
        object_attach_byptr_register(w, w->view, S("nobox"));
    }
    // Lets the window hear of the hub's end, on which it frees itself.
    object_attach_byptr_register(w, hub, S("nobox"));
    return w;
}

// Runs both on a direct free and from window_notify. Each pointer is checked and then cleared, so
// the parts that window_notify has already let go are skipped.
void window_free(BanksWindow *w)
{
    if (live(w->hub)) object_detach_byptr(w, w->hub);
    w->hub = nullptr;
    if (live(w->view)) object_detach_byptr(w, w->view);
    w->view = nullptr;
    if (live(w->box)) {
        object_detach_byptr(w, w->box);
        // The box lives on until the patcher is freed below, so its way back to this window is cut
        // first.
        if (BanksWindata *x = as_windata(w->box)) x->owner = nullptr;
    }
    w->box = nullptr;
    // The patcher is detached and the field cleared before the free, so its "free" message cannot
    // start a second free of the window.
    if (object *p = w->patcher; live(p)) {
        object_detach_byptr(w, p);
        w->patcher = nullptr;
        object_free(p);
    }
}

void *window_notify(BanksWindow *w, symbol *, symbol *msg, void *sender, void *data)
{
    // Only the window's own box may report edits. The record is passed on unchanged to whoever is
    // attached to the window.
    if (msg == S("bankschanged") && sender == w->box) {
        object_notify(w, msg, data);
    } else if (msg == S("free")) {
        if (sender == w->patcher) {
            // The last chance to read the window's place on screen. A failed read or an empty size
            // leaves the remembered rectangle as it was.
            if (object *view = jpatcher_get_firstview(w->patcher)) {
                rect r{};
                if (object_attr_get_rect(view, S("rect"), &r) == RUV_ERR_NONE && r.width > 0 && r.height > 0)
                    s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
            }
            object_detach_byptr(w, w->patcher);
            // The view and the box go with their patcher, so all three are cleared before the
            // window is freed and window_free will not touch them. The window must not be used
            // after that call.
            w->patcher = nullptr;
            w->view = nullptr;
            w->box = nullptr;
            object_free(w);
        } else if (sender == w->hub) {
            // The patcher still exists in this case, and window_free closes it.
            object_detach_byptr(w, w->hub);
            w->hub = nullptr;
            object_free(w);
        } else if (sender == w->view) {
            // Losing only the view or the box does not close the window; later calls find a null
            // pointer and do nothing with it.
            object_detach_byptr(w, sender);
            w->view = nullptr;
        } else if (sender == w->box) {
            object_detach_byptr(w, sender);
            w->box = nullptr;
        }
    }
    return nullptr;
}

void window_addsomerows(BanksWindow *w, BankList *list)
{
    if (BanksWindata *x = as_windata(w->box)) addsomerows(x, list);
}

void window_clear(BanksWindow *w)
{
    if (BanksWindata *x = as_windata(w->box)) addsomerows(x, nullptr);
}

object *window_getviewer(BanksWindow *w, object **out)
{
    // The box is given both through out and as the result, and may be null.
    if (out) *out = w->box;
    return w->box;
}

object *window_getpatcherview(BanksWindow *w)
{
    return live(w->patcher) ? jpatcher_get_firstview(w->patcher) : nullptr;
}

void window_vis(BanksWindow *w)
{
    if (live(w->patcher)) typedmess(w->patcher, S("vis"), 0, nullptr);
}

// The selected rows' banks, in row order.
std::vector<param_bank> selected_banks(BanksWindow *w)
{
    std::vector<param_bank> out;
    BanksWindata *x = as_windata(w->box);
    if (!x || !x->dv) return out;
    // The view hands over an array that this function must free. Selected ids that match no
    // current row are skipped, and the banks are returned as copies, so they stay valid if the
    // rows are reloaded during a command.
    void **rows = jdataview_getselectedrows(x->dv);
    const long n = jdataview_selectedrowcount(x->dv);
    for (long i = 0; rows && i < n; ++i)
        if (param_bank *b = row_bank(x, rows[i])) out.push_back(*b);
    if (rows) sysmem_freeptr(rows);
    return out;
}

// The patcher view whose undo history the window uses: the hub patcher's first view.
object *undo_view(BanksWindow *w)
{
    // Gives null if the hub is gone or its owner is not a patcher. Undo and redo are then
    // disabled, and window_command answers -1.
    object *p = live(w->hub) ? param_hub_owner_get(w->hub) : nullptr;
    return live(p) && object_classname(p) == S("jpatcher") ? jpatcher_get_firstview(p) : nullptr;
}

long window_command(BanksWindow *w, symbol *name, long count, atom *values, atom *result)
{
    if (name == S("undo") || name == S("redo")) {
        object *view = undo_view(w);
        if (!view) return -1;
        return object_handlecommand(view, name, count, values, result);
    }
    if (!live(w->hub)) return 0;
    if (name == S("addbank")) {
        const std::vector<param_bank> chosen = selected_banks(w);
        // The new bank is asked for at the position of the first selected row, or at 0 when
        // nothing is selected.
        const long index = chosen.empty() ? 0 : static_cast<long>(chosen.front().index);
        param_banks_newbank(w->hub, nullptr, index, S(""), 0, nullptr);
    } else if (name == S("removebank")) {
        // Each later bank moves down as an earlier one goes.
        std::vector<param_bank> chosen = selected_banks(w);
        // The columns can be sorted, so row order need not be index order, while the correction
        // below works only from the lowest index up.
        std::sort(chosen.begin(), chosen.end(),
                  [](const param_bank &a, const param_bank &b) { return a.index < b.index; });
        // With banks 1, 3 and 4 selected, the calls delete 1, then 3 - 1 = 2, then 4 - 2 = 2.
        long removed = 0;
        for (const param_bank &b : chosen)
            param_banks_deletebank(w->hub, nullptr, static_cast<long>(b.index) - removed++);
    }
    return 0;
}

long window_enabler(BanksWindow *w, symbol *name)
{
    if (name == S("undo") || name == S("redo")) {
        object *view = undo_view(w);
        return view ? object_commandenabled(view, name) : 0;
    }
    // Adding and removing are offered even with no selection or hub; removing then deletes
    // nothing, and without a hub neither command does anything.
    return 1;
}

long window_updatecommand(BanksWindow *w, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(w, command);
}

void make_classes()
{
    ruvclass *c = class_new("param_banks_windata", M(windata_new), M(windata_free), sizeof(BanksWindata),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 8192);
    // These handlers take raw pointers instead of checked atoms, hence the "cant" type for each of
    // them.
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", M(bw_newpatcherview)},
        {"freepatcherview", M(bw_freepatcherview)},
        {"containersizechange", M(bw_containersizechange)},
        {"notify", M(bw_notify)},
        {"getcelltext", M(bw_getcelltext)},
        {"getcellvalue", M(bw_getcellvalue)},
        {"getcelleditable", M(bw_getcelleditable)},
        {"getcelltextcolor", M(bw_getcelltextcolor)},
        {"getcellmenu", M(bw_getcellmenu)},
        {"getrowobject", M(bw_getrowobject)},
        {"banks_rowcomponent", M(bw_rowcomponent)},
        {"banks_setvalue", M(bw_setvalue)},
        {"columnclue", M(bw_columnclue)},
        {"addsomerows", M(bw_addsomerows)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    // The offsets, names and defaults are parallel arrays, so a new colour needs an entry at the
    // same position in each and a higher loop count.
    const long offsets[] = {offsetof(BanksWindata, brgba), offsetof(BanksWindata, frgba),
                            offsetof(BanksWindata, selectcolor)};
    symbol *f64 = S("float64");
    const char *const names[] = {"brgba", "frgba", "selectcolor"};
    const char *const defaults[] = {"1. 1. 1. 1.", "0.95 0.95 0.95 1.", "0.57 0.54 0.31 1."};
    for (int i = 0; i < 3; ++i) {
        class_addattr(c, attr_offset_array_new(names[i], f64, 4, 0, nullptr, nullptr, 0, offsets[i]));
        class_attr_addattr_parse(c, names[i], "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, names[i], "paint", S("long"), 0, "1");
        class_attr_addattr_parse(c, names[i], "default", f64, 0, defaults[i]);
    }
    // The view and the owner can be read as attributes but not set, since the code here manages
    // both pointers itself.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(BanksWindata, dv)));
    class_addattr(c, attr_offset_new("owner", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(BanksWindata, owner)));
    class_addattr(c,
                  attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(BanksWindata, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    // as_windata compares against this pointer, so until it is set no box is recognised.
    s_windata_class = c;

    ruvclass *k = class_new("param_banks_window", M(window_new), M(window_free), sizeof(BanksWindow), nullptr,
                            atomtype_obj, 0);
    class_addmethod(k, M(window_notify), "notify", atomtype_cant, 0);
    class_addmethod(k, M(window_addsomerows), "addsomerows", atomtype_cant, 0);
    class_addmethod(k, M(window_getviewer), "getviewer", atomtype_cant, 0);
    class_addmethod(k, M(window_getpatcherview), "getpatcherview", atomtype_cant, 0);
    class_addmethod(k, M(window_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(k, M(window_clear), "clear", atomtype_cant, 0);
    class_addmethod(k, M(window_vis), "vis", atomtype_cant, 0);
    // The four commands share one handler and one enabler, which tell them apart by name; a
    // command added here needs a branch in window_command.
    for (const char *command : {"addbank", "removebank", "undo", "redo"})
        class_addcommand(k, M(window_command), M(window_enabler), nullptr, command);
    class_register(S("nobox"), k);
    s_window_class = k;
}

}  // namespace

void param_banks_window_init()
{
    DeferredMaker making(param_banks_window_init);
    if (!making.first()) return;
    make_classes();
}
