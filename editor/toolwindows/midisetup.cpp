// The MIDI Setup window: a locked patcher holding one table box ("deviceviewer") with
// an "Inputs" and an "Outputs" section and one row ("devdisplay") per port, owned by
// a single controller ("midisetup"). Every change made in the table goes straight into
// the port record and is announced to the MIDI objects. The window's rectangle is
// kept for the run.
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/editor_firstuse.h"
#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

// One table row for one port. The row object's own address is the row id the table holds, which is
// how as_row gets from a cell back to a port. The port record is borrowed: freeing a row leaves
// the port alone, so a row has to go when its port does (port_deleted, clear_rows).
struct t_devdisplay {
    object ob;
    midiportinfo *port;
    object *viewer;
    char isinput;
    char italic;  // the port belongs to no device
};

// The table box. rows is indexed by direction, 0 for outputs and 1 for inputs, the same value as a
// row's isinput. The vectors are held by pointer because object_alloc runs no C++ constructors, so
// deviceviewer_new creates them and deviceviewer_free deletes them.
struct t_deviceviewer {
    jbox b;
    double brgba[4];
    double frgba[4];
    double frgba2[4];
    jdataview *dv;
    void *inputs, *outputs;                  // the sections
    std::vector<t_devdisplay *> *rows[2];    // outputs, inputs, in port order; owned
    double rowheight;
    object *manager;
};

// The controller owns the patcher and frees it. The viewer is a box inside that patcher, so it is
// only watched here and dies with the patcher.
struct t_midisetup {
    object ob;
    object *viewer;
    object *patcher;
};

ruvclass *s_row_class = nullptr;
ruvclass *s_viewer_class = nullptr;
ruvclass *s_setup_class = nullptr;
// The one table that may exist. It is set at the end of deviceviewer_new and cleared in
// deviceviewer_free, and midisetup_invalidate finds the table through it.
t_deviceviewer *s_viewer = nullptr;
t_midisetup *s_setup = nullptr;
// Left, top, width and height. midisetup_notify overwrites them when the window closes, so the
// next window opens in the same place.
double s_defaultrect[4] = {300, 100, 386, 400};
method s_box_notify = nullptr;  // the box base's

// Letters are stored as 1 to 26 for a to z, and 0 stands for no letter.
constexpr long kLetters = 26;
// Offsets go in steps of 16, so the 20 menu items run from 0 to 16 * 19 = 304.
constexpr long kOffsets = 20;

t_devdisplay *as_row(void *rowid)
{
    // The liveness test has to come first, since the class and the port are read through the
    // pointer. A row id whose row has been freed, or one of another class, gives null, and the
    // cell methods then do nothing.
    auto *r = static_cast<t_devdisplay *>(rowid);
    return live(r) && object_class(r) == s_row_class && r->port ? r : nullptr;
}

void announce(t_deviceviewer *v, t_devdisplay *r)
{
    // Setters call this after the port has its new value, because the record itself is what gets
    // passed on. Only the changed row is redrawn.
    sysmidi_updateobjects(r->port, r->isinput);
    if (v->dv) jdataview_redrawrow(v->dv, r);
}

// ---- rows -------------------------------------------------------------------------------

t_devdisplay *row_new(t_deviceviewer *v, midiportinfo *port, long isinput)
{
    auto *r = static_cast<t_devdisplay *>(object_alloc(s_row_class));
    if (!r) return nullptr;
    object_register(S("nobox"), symbol_unique(), r);
    r->port = port;
    r->viewer = &v->b.ob;
    r->isinput = isinput ? 1 : 0;
    // The flag is copied once, when the row is made. A later change of data2 shows up only after
    // the rows are rebuilt by clear_rows and fill, not after a plain redraw.
    r->italic = (port->data2 & 4) ? 1 : 0;
    return r;
}

void row_free(t_devdisplay *r)
{
    object_unregister(r);
}

void fill(t_deviceviewer *v)
{
    // Expects both row vectors to be empty, as they are in deviceviewer_new and after clear_rows
    // in dv_notify. Calling it on a filled table would list the ports twice.
    if (!v->dv) return;
    // Inputs (1) come first, then outputs (0). A manager that is gone gives a null list, which the
    // inner loop treats as having no ports.
    for (long isinput = 1; isinput >= 0; --isinput) {
        auto *ports = live(v->manager)
                          ? static_cast<linklist *>(object_method(v->manager, S(isinput ? "getinports" : "getoutports")))
                          : nullptr;
        void *section = isinput ? v->inputs : v->outputs;
        for (long i = 0, n = ports ? linklist_getsize(ports) : 0; i < n; ++i) {
            auto *p = static_cast<midiportinfo *>(linklist_getindex(ports, i));
            // A port marked for deletion can still be in the manager's list, but it gets no row.
            if (!p || p->deletemark) continue;
            if (t_devdisplay *r = row_new(v, p, isinput)) {
                // The row goes into the box's own vector as well as the table, since clear_rows
                // and port_deleted use the vector to find the rows they must free.
                v->rows[isinput]->push_back(r);
                jdataview_addrowtosection(v->dv, section, r);
            }
        }
    }
}

void clear_rows(t_deviceviewer *v)
{
    for (int isinput = 0; isinput < 2; ++isinput) {
        if (!v->rows[isinput]) continue;
        std::vector<t_devdisplay *> rows;
        // The member vector is emptied before anything is deleted, so code that walks x->rows
        // during the deletions finds no row that is about to be freed.
        rows.swap(*v->rows[isinput]);
        if (v->dv && !rows.empty())
            jdataview_deleterows(v->dv, static_cast<long>(rows.size()), reinterpret_cast<void **>(rows.data()));
        // The table has dropped these row ids by now. Freeing the rows earlier would leave it
        // holding ids of dead objects.
        for (t_devdisplay *r : rows) object_free(r);
    }
}

// ---- the table's questions ----------------------------------------------------------------

void dv_getcelltext(t_deviceviewer *, symbol *col, void *rowid, char *text, long size)
{
    t_devdisplay *r = as_row(rowid);
    if (!r || !text || size <= 0) return;
    midiportinfo *p = r->port;
    if (col == S("name")) {
        std::snprintf(text, static_cast<size_t>(size), "%s", p->name ? p->name->name : "");
    } else if (col == S("abbrev")) {
        // A stored 3 gives 'a' + 3 - 1, which is "c". Values outside 1 to 26, including 0 for no
        // letter, show a dash.
        if (p->abbrev >= 1 && p->abbrev <= kLetters)
            std::snprintf(text, static_cast<size_t>(size), "%c", static_cast<char>('a' + p->abbrev - 1));
        else
            std::snprintf(text, static_cast<size_t>(size), "-");
    } else if (col == S("offset")) {
        // The text is the offset itself, while cell_value gives its menu index: a port at 48 shows
        // "48" and has the value 3.
        std::snprintf(text, static_cast<size_t>(size), "%d", static_cast<int>(p->offset));
    }
}

long cell_value(t_devdisplay *r, symbol *col, bool *has)
{
    *has = true;
    // Gives the number behind a cell, for both the cell value and the menu's current item. The has
    // flag tells a real 0 from a column without a number, such as "name".
    midiportinfo *p = r->port;
    if (col == S("enable")) return p->enabled ? 1 : 0;
    if (col == S("mappingenable")) return p->mappingenable ? 1 : 0;
    if (col == S("abbrev")) return p->abbrev;
    // Turns an offset into its menu index, the reverse of dv_offset_setvalue: 304 / 16 is 19. An
    // offset between two steps rounds down, so 40 gives 2.
    if (col == S("offset")) return p->offset / 16;
    *has = false;
    return 0;
}

void dv_getcellvalue(t_deviceviewer *, symbol *col, void *rowid, long *argc, atom *argv)
{
    t_devdisplay *r = as_row(rowid);
    if (!r || !argc || !argv) return;
    bool has = false;
    long value = cell_value(r, col, &has);
    // For a column without a number the caller's count and atom stay untouched.
    if (!has) return;
    *argc = 1;
    atom_setlong(argv, value);
}

// Whether another port of the direction holds the letter.
bool letter_taken(t_devdisplay *r, long letter)
{
    // The row's own port does not count as a rival, and a port marked for deletion no longer keeps
    // its letter from others.
    midiportinfo *holder = sysmidi_abbrevtoport(letter, r->isinput);
    return holder && holder != r->port && !holder->deletemark;
}

// On entry argc holds the room in argv, on return the number of items. An item's position is also
// the value its setter receives, so the items must stay in step with dv_abbrev_setvalue and
// dv_offset_setvalue.
void dv_getcellmenu(t_deviceviewer *, symbol *col, void *rowid, long *argc, atom *argv, char **enabled,
                    long *current)
{
    if (enabled) *enabled = nullptr;
    t_devdisplay *r = as_row(rowid);
    if (!argc || !argv) return;
    const long room = *argc;
    if (!r || (col != S("abbrev") && col != S("offset"))) {
        *argc = 0;
        return;
    }
    const bool letters = col == S("abbrev");
    // The letter menu has 27 items, "_" for no letter and then a to z, so item 3 is "c", the same
    // number as the stored abbreviation.
    long n = letters ? kLetters + 1 : kOffsets;
    if (room > 0 && n > room) n = room;
    // One byte per item, 1 for enabled. If the allocation fails the menu is still built, which is
    // why each later use tests the pointer.
    char *flags = static_cast<char *>(sysmem_newptrclear(static_cast<size_t>(n)));
    for (long i = 0; i < n; ++i) {
        char text[24];
        if (letters) {
            if (i == 0)
                std::snprintf(text, sizeof text, "_");
            else
                std::snprintf(text, sizeof text, "%c", static_cast<char>('a' + i - 1));
            // The port's own letter is shown disabled too: choosing it again changes nothing.
            if (flags) flags[i] = i == 0 || (!letter_taken(r, i) && r->port->abbrev != i) ? 1 : 0;
        } else {
            std::snprintf(text, sizeof text, "%ld", 16 * i);
            if (flags) flags[i] = 1;
        }
        // gensym keeps its own copy of the text, so the item stays valid although the local buffer
        // is reused on the next pass.
        atom_setsym(argv + i, gensym(text));
    }
    *argc = n;
    // The flags pass to the caller when it gave a place for them. Otherwise they are freed here,
    // since nobody else would know of them.
    if (enabled)
        *enabled = flags;
    else if (flags)
        sysmem_freeptr(flags);
    bool has = false;
    if (current) *current = cell_value(r, col, &has);
}

void dv_checkbox(t_deviceviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    // One answer serves both the "On" and the "Map" column, for inputs and outputs alike. The
    // column's value message decides which setting a click changes.
    if (kind) *kind = JCOLUMN_COMPONENT_CHECKBOX;
    if (options) *options = 0;
}

void dv_popup(t_deviceviewer *, symbol *, void *, long *kind, long *options, symbol **)
{
    if (kind) *kind = JCOLUMN_COMPONENT_MENU;
    if (options) *options = 9;
}

// Gives a setter its first argument. ok is false when there is none, so a missing value is not
// mistaken for 0, which would switch a port off or clear its letter.
long first_value(long argc, atom *argv, bool *ok)
{
    *ok = argc >= 1 && argv;
    return *ok ? static_cast<long>(atom_getlong(argv)) : 0;
}

void dv_enable_setvalue(t_deviceviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    bool ok = false;
    long value = first_value(argc, argv, &ok);
    t_devdisplay *r = as_row(rowid);
    if (!r || !ok) return;
    // Enabling goes through the MIDI system's own call, unlike the abbreviation and the offset,
    // which are written straight into the record.
    sysmidi_doportenable(r->port, value != 0);
    announce(v, r);
}

void dv_mapping_setvalue(t_deviceviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    bool ok = false;
    long value = first_value(argc, argv, &ok);
    t_devdisplay *r = as_row(rowid);
    if (!r || !ok) return;
    sysmidi_domappingenable(r->port, value != 0);
    announce(v, r);
}

void dv_abbrev_setvalue(t_deviceviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    bool ok = false;
    long value = first_value(argc, argv, &ok);
    t_devdisplay *r = as_row(rowid);
    // A letter another port holds is refused, so no two ports of a direction share one.
    if (!r || !ok || value < 0 || value > kLetters || (value > 0 && letter_taken(r, value))) return;
    // Only 0 to 26 gets this far, so the narrowing cast loses nothing. 0 clears the letter and
    // skips the letter_taken test, so many ports can have none.
    r->port->abbrev = static_cast<int16_t>(value);
    announce(v, r);
}

void dv_offset_setvalue(t_deviceviewer *v, symbol *, void *rowid, long argc, atom *argv)
{
    bool ok = false;
    long value = first_value(argc, argv, &ok);
    t_devdisplay *r = as_row(rowid);
    // The value is a menu index, not an offset. Index 3 stores 48 and the highest, 19, stores 304,
    // which fits an int16_t, while 20 and above are refused.
    if (!r || !ok || value < 0 || value >= kOffsets) return;
    r->port->offset = static_cast<int16_t>(16 * value);
    announce(v, r);
}

void dv_textstyle(t_deviceviewer *, symbol *, void *rowid, long *style, long *)
{
    t_devdisplay *r = as_row(rowid);
    // Rows whose port does belong to a device leave the caller's style as it was.
    if (r && r->italic && style) *style = 2;
}

long dv_indentlevel(t_deviceviewer *, symbol *, void *)
{
    return 1;
}

void *dv_getrowobject(t_deviceviewer *, void *rowid)
{
    // The row id is already the row object's address, so it can be handed back unchanged.
    return rowid;
}

void dv_ignore(t_deviceviewer *) {}

long dv_containersizechange(t_deviceviewer *x, double *width, double *height, long, long, double cw, double ch)
{
    return toolwindow::fill_container(&x->b.ob, width, height, cw, ch);
}

void dv_newpatcherview(t_deviceviewer *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void dv_freepatcherview(t_deviceviewer *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

// The manager's notices.
void dv_portupdate(t_deviceviewer *x, midiportinfo *port, long isinput)
{
    if (!port || !x->rows[isinput ? 1 : 0]) return;
    // Ports are matched by id and name here, not by the address of the record, which is what
    // port_deleted compares.
    for (t_devdisplay *r : *x->rows[isinput ? 1 : 0])
        if (r->port->id == port->id && r->port->name == port->name && x->dv) jdataview_redrawrow(x->dv, r);
}

void port_deleted(t_deviceviewer *x, midiportinfo *port, int isinput)
{
    std::vector<t_devdisplay *> *rows = x->rows[isinput];
    if (!rows) return;
    for (auto it = rows->begin(); it != rows->end(); ++it)
        if ((*it)->port == port) {
            // The row leaves the vector first, then the table, and is freed last. erase
            // invalidates the iterator, so the loop must end here, which it can because fill makes
            // one row per port and direction.
            t_devdisplay *r = *it;
            rows->erase(it);
            if (x->dv) jdataview_deleterow(x->dv, r);
            object_free(r);
            return;
        }
}

void dv_inportdeleted(t_deviceviewer *x, midiportinfo *port)
{
    port_deleted(x, port, 1);
}

void dv_outportdeleted(t_deviceviewer *x, midiportinfo *port)
{
    port_deleted(x, port, 0);
}

void *dv_notify(t_deviceviewer *x, symbol *s, symbol *message, void *sender, void *data)
{
    // When the set of ports changes, every row is thrown away and made anew, so no row pointer may
    // be kept across this notice. Other messages go to the box base's notify, which this method
    // replaced in the class.
    if (message == S("sysmidi_changed") && sender == x->manager) {
        clear_rows(x);
        fill(x);
        return nullptr;
    }
    if (s_box_notify)
        reinterpret_cast<void (*)(t_deviceviewer *, symbol *, symbol *, void *, void *)>(s_box_notify)(
            x, s, message, sender, data);
    return nullptr;
}

void add_columns(t_deviceviewer *x)
{
    // The column names are the keys that dv_getcelltext and cell_value compare with, so a rename
    // has to be made in all of them. "name" has no value message and therefore cannot be edited.
    struct Col {
        const char *name, *label;
        long width, minimum, maximum;
        bool hideable, popup, checkbox, styled;
        const char *value;
    } const cols[] = {
        {"enable", "On", 40, 21, 50, false, false, true, false, "enable_setvalue"},
        {"mappingenable", "Map", 40, 21, 50, false, false, true, false, "mapping_setvalue"},
        {"name", "Name", 180, 50, 280, true, false, false, true, nullptr},
        {"abbrev", "Abbrev", 60, 30, 140, true, true, false, true, "abbrev_setvalue"},
        {"offset", "Offset", 60, 30, 100, false, true, false, true, "offset_setvalue"},
    };
    for (const Col &c : cols) {
        jcolumn *col = jdataview_addcolumn(x->dv, S(c.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, gensym_tr(c.label));
        jcolumn_setwidth(col, c.width);
        jcolumn_setminwidth(col, c.minimum);
        jcolumn_setmaxwidth(col, c.maximum);
        jcolumn_sethideable(col, c.hideable ? 1 : 0);
        // There are two checkbox columns and two popup columns, so one name test tells them apart.
        // A third of either kind would silently get the second one's message.
        if (c.checkbox)
            jcolumn_setrowcomponentmsg(col, S(std::strcmp(c.name, "enable") == 0 ? "enable_rowcomponent"
                                                                                   : "mapping_rowcomponent"));
        if (c.popup)
            jcolumn_setrowcomponentmsg(col, S(std::strcmp(c.name, "abbrev") == 0 ? "abbrev_rowcomponent"
                                                                                  : "offset_rowcomponent"));
        if (c.value) jcolumn_setvaluemsg(col, S(c.value), nullptr, nullptr);
        if (c.styled) {
            jcolumn_setcelltextstylemsg(col, S("textstyle"));
            jcolumn_setindentspacing(col, 5);
        }
    }
}

void make_dataview(t_deviceviewer *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview_setclient(x->dv, &x->b.ob);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    // The row height and font are read from the box here, so this has to run after the box's
    // dictionary has been applied.
    jdataview_setheight(x->dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(x->dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(x->dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setdragenabled(x->dv, 0);
    jdataview_setheadersolidcolor(x->dv, 1);
    toolwindow::link_colors(x->dv);
    add_columns(x);
    // The sections must exist before fill runs, because it adds every row to one of them.
    x->inputs = jdataview_newsection(x->dv, str_tr("Inputs"), nullptr, nullptr, 1, 1);
    x->outputs = jdataview_newsection(x->dv, str_tr("Outputs"), nullptr, nullptr, 1, 1);
}

void *deviceviewer_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    // A second table is refused while one exists, since s_viewer can name only one.
    if (!d || s_viewer) return nullptr;
    auto *x = static_cast<t_deviceviewer *>(object_alloc(s_viewer_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 71, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // The default is set before the dictionary is processed, so a row height saved there wins.
    x->rowheight = 18;
    attr_dictionary_process(x, d);
    x->rows[0] = new std::vector<t_devdisplay *>;
    x->rows[1] = new std::vector<t_devdisplay *>;
    x->manager = sysmidi_getinstance();
    // Attaching is what brings the manager's "sysmidi_changed" notice to dv_notify.
    if (x->manager) object_attach_byptr(x, x->manager);
    make_dataview(x);
    fill(x);
    jbox_ready(&x->b);
    s_viewer = x;
    return x;
}

void deviceviewer_free(t_deviceviewer *x)
{
    // The box stops listening to the manager first, so no notice can refill the table during
    // teardown. clear_rows follows while the table and the vectors still exist, as it uses both.
    if (live(x->manager)) object_detach_byptr(x, x->manager);
    clear_rows(x);
    delete x->rows[0];
    delete x->rows[1];
    x->rows[0] = x->rows[1] = nullptr;
    jbox_free(&x->b);
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    if (s_viewer == x) s_viewer = nullptr;
}

// ---- the controller ------------------------------------------------------------------------

object *first_view(t_midisetup *x)
{
    return live(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
}

void make_viewer(t_midisetup *x)
{
    if (!x->patcher) return;
    static const double frgba[4] = {.87, .97, .89, 1.0};
    x->viewer = toolwindow::make_viewer(x->patcher, "deviceviewer", frgba);
    // Attaching lets midisetup_notify clear the pointer when the box is freed. Without a viewer
    // the controller and its empty window stay.
    if (x->viewer)
        object_attach_byptr(x, x->viewer);
    else
        error("could not make deviceviewer");
}

void *midisetup_new()
{
    auto *x = static_cast<t_midisetup *>(object_alloc(s_setup_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    // The controller is kept even if no patcher could be made, which is why midisetup_show tests
    // the patcher before sending it a message.
    s_setup = x;
    x->patcher = toolwindow::make_patcher(&x->ob, s_defaultrect, str_tr("MIDI Setup"), "");
    make_viewer(x);
    return x;
}

void midisetup_free(t_midisetup *x)
{
    if (object *p = x->patcher; live(p)) {
        // Detaching before the free keeps the patcher's "free" notice from reaching
        // midisetup_notify, which would free this controller a second time.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
    if (live(x->viewer)) object_detach_byptr(x, x->viewer);
    x->viewer = nullptr;
    if (s_setup == x) s_setup = nullptr;
}

void *midisetup_notify(t_midisetup *x, symbol *, symbol *message, void *sender, void *)
{
    // Handles the deaths of the viewer and the patcher. When the user closes the window the
    // patcher is freed first, and the controller follows it from here.
    if (message != S("free")) return nullptr;
    if (sender == x->viewer) {
        x->viewer = nullptr;
        return nullptr;
    }
    if (sender != x->patcher) return nullptr;
    // The rectangle has to be read now, while the closing patcher may still have a view. Without a
    // view the earlier rectangle stays.
    if (object *view = first_view(x)) {
        rect vr{};
        if (object_attr_get_rect(view, S("rect"), &vr) == RUV_ERR_NONE) {
            s_defaultrect[0] = vr.x;
            s_defaultrect[1] = vr.y;
            s_defaultrect[2] = vr.width;
            s_defaultrect[3] = vr.height;
        }
    }
    object_detach_byptr(x, x->patcher);
    // Clearing the pointer tells midisetup_free that the patcher is already on its way out. x must
    // not be touched after object_free below.
    x->patcher = nullptr;
    x->viewer = nullptr;
    object_free(x);
    return nullptr;
}

}  // namespace

void midisetup_makeclasses(void)
{
    DeferredMaker making(midisetup_makeclasses);
    // s_setup_class is assigned last of the three, so once it is set all the classes are there and
    // a repeated call does nothing.
    if (!making.first() || s_setup_class) return;
    ruvclass *row = class_new("devdisplay", nullptr, M(row_free), sizeof(t_devdisplay), nullptr, 0, 0);
    class_register(S("nobox"), row);
    s_row_class = row;

    ruvclass *c = class_new("deviceviewer", M(deviceviewer_new), M(deviceviewer_free), sizeof(t_deviceviewer),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x42000);
    // The base method has to be fetched before the class gets its own "notify" below. Afterwards
    // the lookup would find dv_notify, which would then call itself.
    s_box_notify = class_method(c, S("notify"));
    const std::pair<const char *, method> cant[] = {
        {"notify", M(dv_notify)},
        {"newpatcherview", M(dv_newpatcherview)},
        {"freepatcherview", M(dv_freepatcherview)},
        {"containersizechange", M(dv_containersizechange)},
        {"getcelltext", M(dv_getcelltext)},
        {"getcellvalue", M(dv_getcellvalue)},
        {"getcellmenu", M(dv_getcellmenu)},
        {"getcellindentlevel", M(dv_indentlevel)},
        {"getrowobject", M(dv_getrowobject)},
        {"selected", M(dv_ignore)},
        {"unselected", M(dv_ignore)},
        {"enable_rowcomponent", M(dv_checkbox)},
        {"mapping_rowcomponent", M(dv_checkbox)},
        {"abbrev_rowcomponent", M(dv_popup)},
        {"offset_rowcomponent", M(dv_popup)},
        {"enable_setvalue", M(dv_enable_setvalue)},
        {"mapping_setvalue", M(dv_mapping_setvalue)},
        {"abbrev_setvalue", M(dv_abbrev_setvalue)},
        {"offset_setvalue", M(dv_offset_setvalue)},
        {"textstyle", M(dv_textstyle)},
        {"inportupdate", M(dv_portupdate)},
        {"outportupdate", M(dv_portupdate)},
        {"inportdeleted", M(dv_inportdeleted)},
        {"outportdeleted", M(dv_outportdeleted)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    symbol *f64 = S("float64");
    const long offsets[] = {offsetof(t_deviceviewer, brgba), offsetof(t_deviceviewer, frgba),
                            offsetof(t_deviceviewer, frgba2)};
    const char *const defaults[] = {"1. 1. 1. 1.", "0.87 0.97 0.89 1.", "0.65 0.67 0.75 1."};
    toolwindow::add_colour_attrs(c, offsets, defaults);
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     offsetof(t_deviceviewer, dv)));
    class_addattr(c, attr_offset_new("rowheight", f64, 0, nullptr, nullptr, offsetof(t_deviceviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", f64, 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_viewer_class = c;

    ruvclass *k = class_new("midisetup", M(midisetup_new), M(midisetup_free), sizeof(t_midisetup), nullptr, 0, 0);
    class_addmethod(k, M(midisetup_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), k);
    s_setup_class = k;
}

namespace {

// The MIDI system opens the window through its set-up hook ("open", sysmidi_setup)
// and redraws it through the function bound to "midisetup_invalidate" ("autosetup").
[[maybe_unused]] const bool s_hooked = [] {
    sysmidi_setsetuphook(midisetup_show);
    // The symbol's object slot carries a plain function pointer here, not an object. Whoever reads
    // it has to cast it back to a function without arguments.
    gensym("midisetup_invalidate")->thing = reinterpret_cast<object *>(reinterpret_cast<void *>(&midisetup_invalidate));
    return true;
}();

}  // namespace

void midisetup_show(void)
{
    if (!s_setup_class) midisetup_makeclasses();
    // At most one controller exists. A further call makes nothing new and only brings the open
    // window to the front.
    if (!s_setup && !midisetup_new()) return;
    if (live(s_setup->patcher)) typedmess(s_setup->patcher, S("front"), 0, nullptr);
}

void midisetup_invalidate(void)
{
    // Redraws the cells of the rows that are there, without asking the manager for its ports
    // again. Added or removed ports reach the table through dv_notify and port_deleted instead.
    if (!s_setup || !s_viewer || !live(s_viewer)) return;
    if (s_viewer->dv)
        for (const char *col : {"enable", "mappingenable", "name", "abbrev", "offset"})
            jdataview_redrawcolumn(s_viewer->dv, S(col));
    jbox_redraw(&s_viewer->b);
}
