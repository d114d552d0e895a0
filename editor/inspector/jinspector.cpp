// The inspector box: the attributes the inspected objects share as rows of a table
// view, one attribute editor per row, with the box as the table's client. Which
// attributes are listed, the "basic" analysis, the columns, and how the box follows
// changes of the objects it inspects.
#include "ruv/jinspector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/inspector/inspector_records.h"
#include "editor/inspector/inspectorcontroller_internal.h"
#include "editor/inspector/jinspector_internal.h"
#include "editor/toolwindows/toolwindow.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace jinspector {

// Set by make_classes, which runs at most once: jinspector_makeclasses takes a non-null
// s_inspector_class as the sign that the classes exist. jinspector_new and attreditor_new allocate
// from these pointers, so the classes must be made before the first box or row.
ruvclass *s_inspector_class = nullptr;
ruvclass *s_attreditor_class = nullptr;
ruvclass *s_symobj_class = nullptr;
// The notify method the class had from jbox_initclass, kept so that jinspector_notify can pass the
// box's own notifications on to it.
method s_box_notify = nullptr;

bool live(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

object *first_inspectee(t_inspector *x)
{
    return x ? objectlist_getfirst(x->inspectees) : nullptr;
}

object *first_object(t_attreditor *e)
{
    return e ? objectlist_getfirst(e->list) : nullptr;
}

// The map holds one editor per name. When an inner object and its box both have the attribute, the
// box's editor is stored later and is the one found here.
t_attreditor *editor_named(t_inspector *x, symbol *name)
{
    if (!x || !x->editors || !name) return nullptr;
    auto it = x->editors->find(name);
    return it == x->editors->end() ? nullptr : it->second;
}

// Only compares pointers and never reads through row, so a row pointer whose editor has already
// been freed can be tested here. It searches all the rows, including hidden ones and ones whose
// name now belongs to another editor.
bool is_editor(t_inspector *x, void *row)
{
    if (!x || !x->rows || !row) return false;
    return std::find(x->rows->begin(), x->rows->end(), static_cast<t_attreditor *>(row)) != x->rows->end();
}

// The client methods put the row pointers they get from the table through this before they use
// them as editors.
t_attreditor *row_editor(t_inspector *x, void *row)
{
    return is_editor(x, row) ? static_cast<t_attreditor *>(row) : nullptr;
}

// The map is ordered by symbol address, which can differ from run to run. Sorting by the text of
// the name makes the choice in analyze_attributes repeatable. Editors replaced under the same name
// are not in the result, because only the map is read.
std::vector<t_attreditor *> editors_by_name(t_inspector *x)
{
    std::vector<t_attreditor *> out;
    if (!x || !x->editors) return out;
    for (auto &[name, e] : *x->editors) out.push_back(e);
    std::sort(out.begin(), out.end(),
              [](t_attreditor *a, t_attreditor *b) { return std::strcmp(a->name->name, b->name->name) < 0; });
    return out;
}

}  // namespace jinspector

using namespace jinspector;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    // The cast drops the parameter types, so nothing checks that a method's signature fits the
    // arguments its message is sent with. Changing the parameters of a registered method needs the
    // same change wherever the message is sent.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// ---- attribute editors -----------------------------------------------------------------

void attreditor_free(t_attreditor *e)
{
    if (e->revert) sysmem_freeptr(e->revert);
    e->revert = nullptr;
    e->revertcount = 0;
}

// Makes the editor and enters it in both containers, but adds neither a category nor a table row;
// callers do that. A null result means the allocation failed and nothing was entered.
t_attreditor *attreditor_new(t_inspector *x, objectlist *list, symbol *name, long shown, long inner)
{
    auto *e = static_cast<t_attreditor *>(object_alloc(s_attreditor_class));
    if (!e) return nullptr;
    object *first = objectlist_getfirst(list);
    // The attribute is taken from the first object only. With an empty list it is null, and the
    // editor is still made.
    e->attr = first ? object_attr_get(first, name) : nullptr;
    e->owner = x;
    e->list = list;
    e->name = name;
    e->dragrole = S("attribute");
    e->revert = nullptr;
    e->revertcount = 0;
    e->filestyle = S("");
    e->shown = shown ? 1 : 0;
    e->inner = inner ? 1 : 0;
    e->hasclassdefault = 0;
    // Revert values and the class default are recorded for a single object only, since several
    // objects may hold different values for the same name. With two or more, revert stays null and
    // attreditor_changed answers 0.
    if (objectlist_count(list) == 1 && first) {
        editor_capture_revert(e);
        dictionary *proto = dictionary_prototypefromclass(object_class(first));
        e->hasclassdefault = proto && dictionary_hasentry(proto, name) ? 1 : 0;
    }
    e->boxattr = objectlist_attr_alljboxattr(list, name) ? 1 : 0;
    // The conditional covers the whole "or": varname counts as basic even when the objects do not
    // mark it so.
    e->basic = objectlist_attr_allbasic(list, name) || name == S("varname") ? 1 : 0;
    (*x->editors)[name] = e;
    // An editor with the same name is replaced in the map but stays in rows. That makes rows the
    // complete list, and the one clear_editors frees from.
    x->rows->push_back(e);
    return e;
}

// Every row leaves the table view, every editor is freed.
void clear_editors(t_inspector *x)
{
    // The table uses the editor pointers as its rows, so it has to be emptied before the editors
    // are freed.
    if (x->dv) jdataview_clear(x->dv);
    if (x->rows) {
        for (t_attreditor *e : *x->rows) object_free(e);
        x->rows->clear();
    }
    if (x->editors) x->editors->clear();
    if (x->categories) x->categories->clear();
}

// Undoes the attachments of jinspector_initialize. The inner list is derived from the inspectees
// and is freed here, while the inspectees list is only detached, since it outlives a rebuild.
// Editors made on the inner list point to it, so clear_editors has to come first.
void detach_lists(t_inspector *x)
{
    if (x->inspectees) objectlist_detach(x->inspectees, &x->b.ob);
    if (x->inner) {
        objectlist_detach(x->inner, &x->b.ob);
        objectlist_free(x->inner);
        x->inner = nullptr;
    }
}

// ---- building the rows -------------------------------------------------------------------

void analyze_attributes(t_inspector *x)
{
    std::vector<t_attreditor *> sorted = editors_by_name(x);
    // Of boxes that hold objects of their own, the objects' attributes are the exclusive
    // ones: what the box class adds to every one of its boxes ("bgcolor", "style") is
    // not the object's.
    const bool inner_rows =
        std::any_of(sorted.begin(), sorted.end(), [](t_attreditor *e) { return e->inner; });
    // Without inner rows, any attribute that is not a box attribute counts as exclusive. With
    // inner rows, it must also come from the inner object.
    auto exclusive_editor = [inner_rows](t_attreditor *e) {
        return !e->boxattr && (e->inner || !inner_rows);
    };
    long exclusive = 0, basic = 0;
    for (t_attreditor *e : sorted) {
        if (exclusive_editor(e)) ++exclusive;
        if (e->basic) ++basic;
    }
    // Three or more attributes already marked basic are enough, and nothing is added.
    if (basic > 2) return;
    // Fills up towards five in order of name. With one basic attribute n is 4, so the first four
    // exclusive editors are taken. One that is basic already still uses up a place, so five is the
    // most this step can reach.
    long n = 5 - basic;
    for (t_attreditor *e : sorted) {
        if (n <= 0) break;
        if (!exclusive_editor(e)) continue;
        e->basic = 1;
        --n;
    }
    // With two exclusive attributes or fewer, the object has little of its own to show, so these
    // common box attributes become basic as well, on top of the five.
    if (exclusive > 2) return;
    static symbol *const names[] = {S("hidden"), S("varname"), S("annotation"), S("color")};
    for (t_attreditor *e : sorted)
        if (e->boxattr && std::find(std::begin(names), std::end(names), e->name) != std::end(names))
            e->basic = 1;
}

// Makes one shown editor for each attribute the objects of the list have in common. The flag boxes
// selects which query supplies the names: the one for boxes or the one for plain objects.
void make_editors(t_inspector *x, objectlist *list, long inner, bool boxes)
{
    long n = 0;
    symbol **names = nullptr;
    if (boxes)
        objectlist_getcommonboxattributes(list, &n, &names);
    else
        objectlist_getcommonobjattributes(list, &n, &names);
    for (long i = 0; i < n; ++i) attreditor_new(x, list, names[i], 1, inner);
    // The query allocates the array of names, so it is freed here. The symbols in it are not, and
    // the editors keep using them.
    if (names) sysmem_freeptr(names);
}

}  // namespace

// Rebuilds everything from x->inspectees: editors, categories, basic flags, attachments and table
// rows. Editor pointers held from before the call are invalid afterwards. With no inspectee the
// box is left with no rows and no attachments.
void jinspector_initialize(t_inspector *x)
{
    // The order matters: the old editors point to the inner list, which detach_lists frees.
    clear_editors(x);
    detach_lists(x);
    object *first = first_inspectee(x);
    if (!first) return;
    bool madeinner = false;
    // Boxes may hold an object of their own whose attributes are listed too. A box with inspectbox
    // set is inspected as itself, so this step is skipped. Only the first inspectee is asked.
    if (class_is_box(object_class(first)) && !reinterpret_cast<jbox *>(first)->inspectbox) {
        objectlist *inner = objectlist_fromboxobjectlist(x->inspectees);
        // A list equal to the inspectees means the boxes are their own objects. Their attributes
        // come from the pass below, so the inner list is dropped.
        if (inner && !objectlist_same(inner, x->inspectees)) {
            x->inner = inner;
            const size_t before = x->rows->size();
            // The inner pass goes first so that, for a name both have, the box's editor made by
            // the second pass takes over the map entry and is the one shown.
            make_editors(x, inner, 1, false);
            madeinner = x->rows->size() > before;
        } else if (inner) {
            objectlist_free(inner);
        }
    }
    const size_t before = x->rows->size();
    make_editors(x, x->inspectees, 0, true);
    // If the boxes give no rows, the inner rows are dropped as well and the inspector stays empty.
    // The inner list has not been attached yet, so it is freed without a detach.
    if (x->rows->size() == before) {
        clear_editors(x);
        if (x->inner) objectlist_free(x->inner);
        x->inner = nullptr;
        return;
    }
    // Only the keys matter here: each category name is entered once, however many rows share it.
    for (t_attreditor *e : *x->rows) (*x->categories)[attreditor_category(&e->ob)] = nullptr;
    analyze_attributes(x);
    // The box attaches only after the editors exist, so that a change notification finds the
    // editor it is meant for.
    objectlist_attach(x->inspectees, &x->b.ob);
    // An inner list that gave no rows is of no use and is freed. One that is kept is always
    // attached, which detach_lists relies on.
    if (madeinner) {
        objectlist_attach(x->inner, &x->b.ob);
    } else if (x->inner) {
        objectlist_free(x->inner);
        x->inner = nullptr;
    }
    jinspector_showrows(x);
}

// Every shown editor in the table view (the views choose which are shown).
void jinspector_showrows(t_inspector *x)
{
    if (!x->dv) return;
    jdataview_clear(x->dv);
    std::vector<void *> rows;
    // The second test leaves out editors that lost their name to a later one. If "color" has an
    // inner editor and a box editor, rows holds both, but only the one in the map becomes a row.
    for (t_attreditor *e : *x->rows)
        if (e->shown && editor_named(x, e->name) == e) rows.push_back(e);
    if (!rows.empty()) jdataview_addrows(x->dv, static_cast<long>(rows.size()), rows.data());
}

namespace {

// ---- the table view ----------------------------------------------------------------------

void set_colour(jrgba *out, const double c[4])
{
    *out = jrgba{c[0], c[1], c[2], c[3]};
}

// Creates the table with the box as its client: the message names given to the columns below are
// sent back to this box. Colours, widths, insets and fonts are read from the box once, so they
// must be set before this runs.
void make_dataview(t_inspector *x)
{
    x->dv = jdataview_new();
    if (!x->dv) return;
    jdataview *dv = x->dv;
    jdataview_setclient(dv, &x->b.ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 0);
    jdataview_setheight(dv, static_cast<long>(x->rowheight));
    jdataview_setfontname(dv, object_attr_getsym(&x->b.ob, S("fontname")));
    jdataview_setfontsize(dv, object_attr_getfloat(&x->b.ob, S("fontsize")));
    jdataview_setdragenabled(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, S("columnheaderclue"));
    jdataview_setcolumnheaderheight(dv, jinspector_showcolumnheader() ? 24 : 0);
    jdataview_setrowinset(dv, x->top_inset, x->bottom_inset);
    jdataview_setpaintcellseparator(dv, 0);
    jdataview_setdrawheadertopline(dv, 1);
    jdataview_setdrawheaderbottomline(dv, 0);
    jdataview_setdrawgrid(dv, 0);
    jrgba c{};
    jrgba off{};
    // A result of 0 means the colour was found. The box keeps its own copy in selectcolor;
    // otherwise the table's selection colour is left as it was.
    if (jcolor_getcolor(S("inspector_selectedrow"), &c, &off) == 0) {
        x->selectcolor[0] = c.red, x->selectcolor[1] = c.green, x->selectcolor[2] = c.blue,
        x->selectcolor[3] = c.alpha;
        jdataview_setselectcolor(dv, &c);
    }
    // brgba and frgba are the two alternating row colours. getcellcolor uses the same pair, so a
    // change to one place needs the other.
    set_colour(&c, x->brgba);
    jdataview_setrowcolor1(dv, &c);
    set_colour(&c, x->frgba);
    jdataview_setrowcolor2(dv, &c);
    if (jcolor_getcolor(S("ruvwindow_posttext"), &c, &off) == 0) jdataview_setheadertextcolor(dv, &c);
    jdataview_setheadersolidcolor(dv, 1);
    toolwindow::link_colors(dv);

    const struct {
        const char *name, *label;
        double width, minw, maxw;
    } cols[] = {
        {"attrname", "Attribute", x->attrname_width, x->attrname_minwidth, x->attrname_maxwidth},
        {"name", "Setting", x->name_width, x->name_minwidth, x->name_maxwidth},
        {"value", "Value", x->value_width, x->value_minwidth, x->value_maxwidth},
    };
    for (const auto &d : cols) {
        // Columns start hidden and are revealed by show_columns once the rows are in. The symbol
        // is the fixed name used to find the column again; only the label is translated.
        jcolumn *col = jdataview_addcolumn_hidden(dv, S(d.name), nullptr);
        if (!col) continue;
        jcolumn_setlabel(col, gensym_tr(d.label));
        jcolumn_setwidth(col, static_cast<long>(d.width));
        jcolumn_setminwidth(col, static_cast<long>(d.minw));
        jcolumn_setmaxwidth(col, static_cast<long>(d.maxw));
        jcolumn_setcellcluemsg(col, S("cell_clue"));
        jcolumn_setcelltextcolormsg(col, S("name_textcolor"));
        // strcmp gives 0 for a match, so this branch is for both name columns and the else branch
        // for the value column.
        if (std::strcmp(d.name, "value")) {
            jcolumn_setrowcomponentmsg(col, S("name_rowcomponent"));
            jcolumn_setvaluemsg(col, S("name_setvalue"), nullptr, nullptr);
            jcolumn_setcelltextstylemsg(col, S("name_textstyle"));
            jcolumn_setindentspacing(col, 20);
            jcolumn_setcustomsort(col, S("name_sort"));
        } else {
            jcolumn_setrowcomponentmsg(col, S("value_rowcomponent"));
            // The value column also names messages for the beginning and end of a change, which
            // the name columns leave null.
            jcolumn_setvaluemsg(col, S("value_setvalue"), S("value_beginchange"), S("value_endchange"));
            jdataview_setreturnkeycolumn(dv, col);
        }
        if (!std::strcmp(d.name, "attrname")) jcolumn_sethideable(col, 1);
        if (!std::strcmp(d.name, "name")) {
            jdataview_setsearchcolumn(dv, col);
            jcolumn_setshowinfobutton(col, 1);
        }
    }
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setcontext(dv, first_inspectee(x));
}

// Sets the widths again from the box before the columns appear. The attribute name column stays
// hidden unless attrvisible is set.
void show_columns(t_inspector *x)
{
    if (!x->dv) return;
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("attrname")); c && x->attrvisible) {
        jcolumn_setwidth(c, static_cast<long>(x->attrname_width));
        jcolumn_setvisible(c, 1);
    }
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("name"))) {
        jcolumn_setwidth(c, static_cast<long>(x->name_width));
        jcolumn_setvisible(c, 1);
    }
    if (jcolumn *c = jdataview_getnamedcolumn(x->dv, S("value"))) {
        jcolumn_setwidth(c, static_cast<long>(x->value_width));
        jcolumn_setvisible(c, 1);
    }
}

// ---- the box ------------------------------------------------------------------------------

// Only live objects become inspectees: the integers may come from a document.
ruv_err inspectees_set(t_inspector *x, object *, long ac, atom *av)
{
    std::vector<object *> objects;
    for (long i = 0; av && i < ac; ++i) {
        // Atoms that are not integers are skipped, as are zero and dead objects, so the list can
        // end up shorter than ac or empty. An empty list is still a valid list.
        if (atom_gettype(av + i) != atomtype_long) continue;
        auto *o = reinterpret_cast<object *>(static_cast<intptr_t>(atom_getlong(av + i)));
        if (o && live(o)) objects.push_back(o);
    }
    if (x->inspectees) {
        objectlist_detach(x->inspectees, &x->b.ob);
        objectlist_free(x->inspectees);
    }
    x->inspectees = objectlist_new(static_cast<long>(objects.size()), objects.data());
    // While the box is being constructed there is no table yet, so the setter only stores the list
    // and jinspector_new builds the rows later. Afterwards, setting the attribute rebuilds and
    // sorts the rows at once.
    if (x->dv) {
        jdataview_setcontext(x->dv, first_inspectee(x));
        jinspector_initialize(x);
        jdataview_sortcolumn(x->dv, S("name"), 1);
    }
    return RUV_ERR_NONE;
}

// Hands the objects out as integers, the form inspectees_set reads back.
ruv_err inspectees_get(t_inspector *x, object *, long *ac, atom **av)
{
    const long n = objectlist_count(x->inspectees);
    if (!ac || !av) return RUV_ERR_GENERIC;
    // The caller's array is used if it is large enough, otherwise a new one is allocated. With no
    // inspectees, room for one atom is still allocated, so success always comes with a non-null
    // array.
    if (*ac < n || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom) * static_cast<size_t>(std::max(n, 1L))));
        if (!*av) return RUV_ERR_GENERIC;
    }
    *ac = n;
    object **o = objectlist_objects(x->inspectees);
    for (long i = 0; i < n; ++i)
        atom_setlong(*av + i, static_cast<atom_long>(reinterpret_cast<intptr_t>(o[i])));
    return RUV_ERR_NONE;
}

// Serves both inset attributes and tells them apart by name. The table takes the two insets
// together, so both are passed on whichever one changed.
ruv_err insets_set(t_inspector *x, object *attribute, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    const int32_t v = static_cast<int32_t>(atom_getlong(av));
    if (attr_getname(attribute) == S("top_inset"))
        x->top_inset = v;
    else
        x->bottom_inset = v;
    if (x->dv) jdataview_setrowinset(x->dv, x->top_inset, x->bottom_inset);
    return RUV_ERR_NONE;
}

void *jinspector_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    // The box is made from a dictionary that has to name its inspectees. Without that entry
    // nothing is allocated.
    if (!d || !dictionary_hasentry(d, S("inspectees"))) return nullptr;
    auto *x = static_cast<t_inspector *>(object_alloc(s_inspector_class));
    if (!x) return nullptr;
    // These fields are set before jbox_new because its failure path frees the box, and
    // jinspector_free reads them.
    x->editors = new std::map<symbol *, t_attreditor *>;
    x->categories = new std::map<symbol *, void *>;
    x->rows = new std::vector<t_attreditor *>;
    x->untitled = 1;
    x->changing = 0;
    x->modal = 0;
    x->inspectees = nullptr;
    x->inner = nullptr;
    x->controller = nullptr;
    x->listener = nullptr;
    x->search = S("");
    x->selectedcategory = S("");
    x->tabpopuptime = 0;
    x->clueclass = S("inspector");
    if (jbox_new(&x->b, 327, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Applies the saved attributes, which calls inspectees_set. If that left no list, an empty one
    // is made so that later code has a list to work with.
    attr_dictionary_process(x, d);
    if (!x->inspectees) x->inspectees = objectlist_new(0, nullptr);
    // The first object may adjust the inspector through this message. It is sent before the table
    // is made, so widths or colours set there are picked up by make_dataview.
    if (object *first = first_inspectee(x); first && object_getmethod(first, S("inspector_customize")))
        object_method(first, S("inspector_customize"), x);
    make_dataview(x);
    jinspector_initialize(x);
    show_columns(x);
    if (x->dv) jdataview_sortcolumn(x->dv, S("name"), 1);
    jbox_ready(&x->b);
    // The box listens to itself; the branch for sender == x in jinspector_notify depends on this.
    object_attach_byptr(x, x);
    return x;
}

// Tears down in order of dependence. The table is emptied while the editors still exist, then
// freed, then the lists the editors pointed to. The containers go last, because clear_editors
// still uses them.
void jinspector_free(t_inspector *x)
{
    object_detach_byptr(x, x);
    jbox_free(&x->b);
    clear_editors(x);
    if (x->dv) object_free(x->dv);
    x->dv = nullptr;
    detach_lists(x);
    if (x->inspectees) objectlist_free(x->inspectees);
    x->inspectees = nullptr;
    delete x->rows;
    delete x->editors;
    delete x->categories;
    x->rows = nullptr;
    x->editors = nullptr;
    x->categories = nullptr;
}

// ---- client messages that are not about values -----------------------------------------

object *getrowobject(t_inspector *x, void *row)
{
    // Answers null for a row that is not one of this box's editors, so the table never gets back a
    // pointer the box does not know.
    return row_editor(x, row) ? static_cast<object *>(row) : nullptr;
}

void selected(t_inspector *x, symbol *, void *row)
{
    // Passes the table's selection on to the box's own listeners, with the editor as data.
    if (row_editor(x, row)) object_notify(x, S("selectedrow"), row);
}

void unselected(t_inspector *x)
{
    object_notify(x, S("unselected"), nullptr);
}

long row_index(t_inspector *x, void *row)
{
    return x->dv ? jdataview_row2id(x->dv, row, nullptr) : 0;
}

void getcellcolor(t_inspector *x, symbol *, void *row, long, jrgba *color)
{
    if (!color) return;
    // Odd rows get frgba and even ones brgba: index 3 gives 3 % 2 = 1, so frgba. Without a table
    // the index is 0, so brgba.
    set_colour(color, row_index(x, row) % 2 ? x->frgba : x->brgba);
}

long getcellindentlevel(t_inspector *x, symbol *col, void *)
{
    // The leftmost visible column is the one indented: the attribute name column if it is shown,
    // otherwise the setting column. The value column never is.
    if (col == S("attrname")) return 1;
    if (col == S("name") && !x->attrvisible) return 1;
    return 0;
}

void doubleclick(t_inspector *x, symbol *col, void *row)
{
    // A double click on the setting's name opens the value cell of the same row.
    if (col == S("name") && row_editor(x, row) && x->dv) jdataview_editcell(x->dv, S("value"), row);
}

void columnheaderclue(t_inspector *, symbol *col, void *, symbol **cluecategory, symbol **cluename,
                      long *lookup)
{
    if (cluecategory) *cluecategory = S("inspector");
    // Any column other than the two name columns gets the clue for the value header.
    if (cluename)
        *cluename = col == S("attrname") ? S("attrnameheader")
                    : col == S("name")   ? S("nameheader")
                                         : S("valueheader");
    if (lookup) *lookup = 1;
}

// The first inspectee stands for the whole selection in this and the next two font queries. With
// nothing inspected they answer 0 or null.
double clientfontsize(t_inspector *x)
{
    object *first = first_inspectee(x);
    return first ? object_attr_getfloat(first, S("fontsize")) : 0;
}

symbol *clientfontname(t_inspector *x)
{
    object *first = first_inspectee(x);
    return first ? object_attr_getsym(first, S("fontname")) : nullptr;
}

long clientfontface(t_inspector *x)
{
    object *first = first_inspectee(x);
    return first ? static_cast<long>(object_attr_getlong(first, S("fontface"))) : 0;
}

void getfonttarget(t_inspector *x, long *count, atom **targets, object **view)
{
    // Unlike the font queries, the targets are all the inspectees. The view comes from the
    // controller and is null when there is no live one.
    if (count && targets) objectlist_toatoms(x->inspectees, count, targets);
    if (view)
        *view = live(x->controller) ? static_cast<object *>(object_method(x->controller, S("getfontview")))
                                    : nullptr;
}

// Answers 0 and the first selected row, or -1 if nothing is selected. The array of rows is freed
// here; the editors in it are not.
long getselected(t_inspector *x, void **out)
{
    if (!x->dv) return -1;
    void **rows = jdataview_getselectedrows(x->dv);
    void *first = rows ? rows[0] : nullptr;
    if (rows) sysmem_freeptr(rows);
    if (!first) return -1;
    if (out) *out = first;
    return 0;
}

void editattr(t_inspector *x, symbol *name)
{
    // Hidden editors have no row in the table, so there is no cell to edit for them.
    if (t_attreditor *e = editor_named(x, name); e && e->shown && x->dv)
        jdataview_editcell(x->dv, S("value"), e);
}

// Adds a single row without a rebuild. The new editor works on the inspectees, not the inner list,
// and analyze_attributes is not run again, so its basic flag comes from attreditor_new alone.
void attr_added(t_inspector *x, symbol *name)
{
    if (!name || !first_inspectee(x)) return;
    t_attreditor *e = attreditor_new(x, x->inspectees, name, 1, 0);
    if (!e) return;
    (*x->categories).emplace(attreditor_category(&e->ob), nullptr);
    jinspector_addeditorrow(x, e);
}

void attr_deleted(t_inspector *x, symbol *name)
{
    t_attreditor *e = editor_named(x, name);
    if (!e) return;
    // The editor leaves the map, the table and rows before it is freed, so that none of them keeps
    // a dangling pointer. Its category stays, as other rows may share it.
    x->editors->erase(name);
    if (x->dv) jdataview_deleterow(x->dv, e);
    x->rows->erase(std::remove(x->rows->begin(), x->rows->end(), e), x->rows->end());
    object_free(e);
}

void cut(t_inspector *x)
{
    if (x->dv) jdataview_cellcut(x->dv);
}

void copy(t_inspector *x)
{
    if (x->dv) jdataview_cellcopy(x->dv);
}

void paste(t_inspector *x)
{
    if (x->dv) jdataview_cellpaste(x->dv);
}

long textselected(t_inspector *x, long flag)
{
    return x->dv ? jdataview_iscelltextselected(x->dv, flag) : 0;
}

void newpatcherview(t_inspector *x, object *pv)
{
    if (x->dv) jdataview_patchervis(x->dv, pv, &x->b.ob);
}

void freepatcherview(t_inspector *x, object *pv)
{
    if (x->dv) jdataview_patcherinvis(x->dv, pv);
}

long containersizechange(t_inspector *x, double *width, double *height, long right, long bottom, double cw,
                         double ch)
{
    // The box reaches to the container's right edge (and bottom edge) from where it sits.
    rect r{};
    jbox_get_patching_rect(&x->b.ob, &r);
    // A box at x = 120 in a container 500 wide becomes 380 wide. If it starts beyond the edge, say
    // at 600, the difference of -100 is raised to 0.
    if (right && width) *width = std::max(0.0, cw - r.x);
    if (bottom && height) *height = std::max(0.0, ch - r.y);
    return 1;
}

// ---- notifications ---------------------------------------------------------------------

bool listed(t_inspector *x, void *sender)
{
    return objectlist_contains(x->inspectees, static_cast<object *>(sender)) ||
           objectlist_contains(x->inner, static_cast<object *>(sender));
}

void *jinspector_notify(t_inspector *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (sender == x) {
        // With boxtarget set, the box class gets to see the box's own notifications too. The saved
        // pointer is cast back to the full notify signature for the call.
        if (x->boxtarget && s_box_notify)
            reinterpret_cast<void (*)(void *, symbol *, symbol *, void *, void *)>(s_box_notify)(
                x, s, msg, sender, data);
        if (msg == S("attr_modified") && data && x->dv) {
            symbol *name = attr_getname(static_cast<object *>(data));
            if (name == S("fontname"))
                jdataview_setfontname(x->dv, object_attr_getsym(x, name));
            else if (name == S("fontsize"))
                jdataview_setfontsize(x->dv, object_attr_getfloat(x, name));
        }
        return nullptr;
    }
    if (!listed(x, sender)) return nullptr;
    if (msg == S("free")) {
        // A freed object must not be reached through first_object any more, so it leaves both
        // lists. The whole table is emptied, while the editors stay in rows until the next rebuild
        // or until the box is freed.
        if (x->dv) jdataview_clear(x->dv);
        object_detach_byptr(x, sender);
        objectlist_remove(x->inspectees, static_cast<object *>(sender));
        objectlist_remove(x->inner, static_cast<object *>(sender));
        return nullptr;
    }
    symbol *name = data ? attr_getname(static_cast<object *>(data)) : nullptr;
    if (!name) return nullptr;
    t_attreditor *e = editor_named(x, name);
    if (msg == S("attr_modified")) {
        if (name == S("")) return nullptr;
        // Only the value cell is redrawn; the row keeps its place.
        if (e && e->shown && x->dv) jdataview_redrawcell(x->dv, S("value"), e);
        // The font panel follows the inspected objects' font.
        if ((name == S("fontsize") || name == S("fontname")) && x->dv)
            jdataview_updatefontpanelforclient(x->dv, 0);
        if (name == S("parameter_enable") && live(x->controller))
            inspectorwindow::controller_recheck_later(x->controller);
        // Changes are recorded only under a live controller. The last argument tells whether the
        // attribute belongs to the box or to its object.
        if (x->controller && live(x->controller))
            jinspector_recordchange(x, static_cast<object *>(sender), name,
                                    object_attr_jboxattr(sender, name));
    } else if (msg == S("attr_setdisabled")) {
        if (e && e->shown && x->dv)
            jdataview_enablerow(x->dv, e, object_attr_getdisabled(sender, name) ? 0 : 1);
    } else if (msg == S("attr_setinvisible")) {
        // The message comes for hiding and for showing alike, so the current state is asked for.
        // An attribute that became inspectable without an editor gets one, and one that no longer
        // is loses its editor.
        const bool inspectable = object_attr_inspectable(sender, name) != 0;
        if (!e && inspectable) {
            // The new editor must work on the list the sender came from: the inner list for an
            // object inside a box, otherwise the inspectees.
            const bool inner = objectlist_contains(x->inner, static_cast<object *>(sender)) != 0;
            if (t_attreditor *n = attreditor_new(x, inner ? x->inner : x->inspectees, name, 1, inner)) {
                x->categories->emplace(attreditor_category(&n->ob), nullptr);
                jinspector_addeditorrow(x, n);
            }
        } else if (e && !inspectable) {
            attr_deleted(x, name);
        }
    }
    return nullptr;
}

// ---- attribute editor messages ----------------------------------------------------------

void ae_getname(t_attreditor *e, symbol **out)
{
    if (out) *out = e->name;
}

// An attribute can name a different message for itself in its own "msgattrname" attribute. Without
// a usable symbol there, the attribute's name is the answer.
void ae_getmsgname(t_attreditor *e, symbol **out)
{
    if (!out) return;
    object *first = first_object(e);
    symbol *m = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (first && object_attr_attr_getvalueof(first, e->name, S("msgattrname"), &ac, &av) == RUV_ERR_NONE &&
        ac > 0 && atom_gettype(av) == atomtype_sym)
        m = atom_getsym(av);
    if (av) sysmem_freeptr(av);
    *out = m && m != S("") ? m : e->name;
}

void *ae_getformat(t_attreditor *e, void *a1, void *a2)
{
    object *first = first_object(e);
    // Looks the attribute up on the current first object instead of using e->attr, since the list
    // may have lost objects after the editor was made.
    object *attr = first ? object_attr_get(first, e->name) : nullptr;
    return attr ? object_method(attr, S("getformat"), first, a1, a2) : nullptr;
}

void ae_getcurrentvalue(t_attreditor *e, long *ac, atom **av)
{
    // The outputs are cleared first, so with no object left the caller sees an empty value.
    if (ac) *ac = 0;
    if (av) *av = nullptr;
    object *first = first_object(e);
    if (first && ac && av) object_attr_getvalueof(first, e->name, ac, av);
}

// Answers 1 when the attribute belongs to the "newobj" box itself and not to the object in it. An
// attribute that both have counts as the object's, unless it is marked as a box attribute.
long ae_sendboxattr(t_attreditor *e)
{
    object *first = first_object(e);
    if (!first || object_classname(first) != S("newobj")) return 0;
    if (object_attr_jboxattr(first, e->name)) return 1;
    object *inner = jbox_getobject(reinterpret_cast<jbox *>(first));
    return object_attr_get(first, e->name) && (!inner || inner == first || !object_attr_get(inner, e->name))
               ? 1
               : 0;
}

long ae_candrag(t_attreditor *e)
{
    object *first = first_object(e);
    // Dragging is allowed unless the attribute sets "dragdisabled". With no object the answer is 1
    // as well.
    return first && object_attr_attr_getlong(first, e->name, S("dragdisabled")) ? 0 : 1;
}

object *ae_getfirstobject(t_attreditor *e)
{
    return first_object(e);
}

// Lends out the editor's own array without copying it. The caller must not free it, because
// attreditor_free does.
void ae_getrevertvalues(t_attreditor *e, long *ac, atom **av)
{
    if (ac) *ac = e->revertcount;
    if (av) *av = e->revert;
}

long ae_selectdropped(t_attreditor *)
{
    return 0;
}

void make_classes()
{
    ruvclass *c = class_new("inspector", M(jinspector_new), M(jinspector_free), sizeof(t_inspector), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x142000);
    // Has to come after jbox_initclass and before the loop that adds this class's own "notify".
    // Taken later, the pointer could be jinspector_notify itself, which would then call itself
    // when boxtarget is set.
    s_box_notify = class_method(c, S("notify"));
    const std::pair<const char *, method> cant[] = {
        {"notify", M(jinspector_notify)},
        {"getrowobject", M(getrowobject)},
        {"selected", M(selected)},
        {"unselected", M(unselected)},
        {"getcellcolor", M(getcellcolor)},
        {"getcellindentlevel", M(getcellindentlevel)},
        {"doubleclick", M(doubleclick)},
        {"columnheaderclue", M(columnheaderclue)},
        {"clientfontsize", M(clientfontsize)},
        {"clientfontname", M(clientfontname)},
        {"clientfontface", M(clientfontface)},
        {"getfonttarget", M(getfonttarget)},
        {"getselected", M(getselected)},
        {"cut", M(cut)},
        {"copy", M(copy)},
        {"paste", M(paste)},
        {"textselected", M(textselected)},
        {"newpatcherview", M(newpatcherview)},
        {"freepatcherview", M(freepatcherview)},
        {"containersizechange", M(containersizechange)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(editattr), "editattr", atomtype_sym, 0);
    class_addmethod(c, M(attr_added), "attr_added", atomtype_sym, 0);
    class_addmethod(c, M(attr_deleted), "attr_deleted", atomtype_sym, 0);
    jinspector_addvaluemethods(c);
    jinspector_addviewmethods(c);

    symbol *f64 = S("float64");
    symbol *ch = S("char");
    // Goes through a getter and a setter instead of an offset, because the field is an object list
    // while the attribute is an array of atoms.
    class_addattr(c, attribute_new("inspectees", S("atom"), ATTR_FLAG_USER_NOSET, M(inspectees_get),
                                   M(inspectees_set)));
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_inspector, dv)));
    for (const char *name : {"brgba", "frgba"}) {
        const long off =
            !std::strcmp(name, "brgba") ? offsetof(t_inspector, brgba) : offsetof(t_inspector, frgba);
        class_addattr(c, attr_offset_array_new(name, f64, 4, 0, nullptr, nullptr, 0, off));
        class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "brgba", "default", f64, 0, "1. 1. 1. 1.");
    class_attr_addattr_parse(c, "frgba", "default", f64, 0, "0.96 0.96 0.96 1.");
    const struct {
        const char *name;
        long offset;
        const char *deflt;
    } widths[] = {
        {"name_width", offsetof(t_inspector, name_width), "160"},
        {"name_minwidth", offsetof(t_inspector, name_minwidth), "100"},
        {"name_maxwidth", offsetof(t_inspector, name_maxwidth), "550"},
        {"attrname_width", offsetof(t_inspector, attrname_width), "120"},
        {"attrname_minwidth", offsetof(t_inspector, attrname_minwidth), "60"},
        {"attrname_maxwidth", offsetof(t_inspector, attrname_maxwidth), "450"},
        {"value_width", offsetof(t_inspector, value_width), "180"},
        {"value_minwidth", offsetof(t_inspector, value_minwidth), "100"},
        {"value_maxwidth", offsetof(t_inspector, value_maxwidth), "450"},
        {"rowheight", offsetof(t_inspector, rowheight), "24"},
    };
    // These defaults reach the box through attribute processing in jinspector_new, ahead of
    // make_dataview, which reads them as column widths and row height.
    for (const auto &w : widths) {
        class_addattr(c, attr_offset_new(w.name, f64, 0, nullptr, nullptr, w.offset));
        class_attr_addattr_parse(c, w.name, "default", f64, 0, w.deflt);
    }
    const struct {
        const char *name;
        long offset;
    } chars[] = {
        {"autosize", offsetof(t_inspector, autosize)},
        {"boxtarget", offsetof(t_inspector, boxtarget)},
        {"attrvisible", offsetof(t_inspector, attrvisible)},
        {"cluelookupattr", offsetof(t_inspector, cluelookupattr)},
        {"showsaveable", offsetof(t_inspector, showsaveable)},
        {"objtype", offsetof(t_inspector, objtype)},
        {"savelasttab", offsetof(t_inspector, savelasttab)},
        {"modal", offsetof(t_inspector, modal)},
    };
    for (const auto &a : chars) {
        class_addattr(c, attr_offset_new(a.name, ch, 0, nullptr, nullptr, a.offset));
        class_attr_addattr_parse(c, a.name, "default", ch, 0, "0");
    }
    class_addattr(
        c, attr_offset_new("clueclass", S("symbol"), 0, nullptr, nullptr, offsetof(t_inspector, clueclass)));
    class_attr_addattr_parse(c, "clueclass", "default", S("symbol"), 0, "inspector");
    class_addattr(c, attr_offset_new("top_inset", S("long"), 0, nullptr, M(insets_set),
                                     offsetof(t_inspector, top_inset)));
    class_addattr(c, attr_offset_new("bottom_inset", S("long"), 0, nullptr, M(insets_set),
                                     offsetof(t_inspector, bottom_inset)));
    class_addattr(c, attr_offset_new("controller", S("object"), 0, nullptr, nullptr,
                                     offsetof(t_inspector, controller)));
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    symbol *font = preferences_getsystemfontname();
    // The default is first declared without a value, then replaced if the system font name is
    // known.
    class_attr_addattr_atoms(c, "fontname", "default", S("symbol"), 0, 0, nullptr);
    if (font) {
        atom a;
        atom_setsym(&a, font);
        class_attr_addattr_atoms(c, "fontname", "default", S("symbol"), 0, 1, &a);
    }
    class_attr_addattr_parse(c, "fontsize", "default", f64, 0, "10.");
    class_register(S("box"), c);
    s_inspector_class = c;

    ruvclass *k = class_new("attreditor", nullptr, M(attreditor_free), sizeof(t_attreditor), nullptr, 0, 0);
    const std::pair<const char *, method> emsgs[] = {
        {"getname", M(ae_getname)},
        {"getmsgname", M(ae_getmsgname)},
        {"getformat", M(ae_getformat)},
        {"getcurrentvalue", M(ae_getcurrentvalue)},
        {"sendboxattr", M(ae_sendboxattr)},
        {"candrag", M(ae_candrag)},
        {"getfirstobject", M(ae_getfirstobject)},
        {"getrevertvalues", M(ae_getrevertvalues)},
        {"selectdropped", M(ae_selectdropped)},
    };
    for (const auto &[name, fn] : emsgs) class_addmethod(k, fn, name, atomtype_cant, 0);
    class_addattr(k, attr_offset_new("dragrole", S("symbol"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     offsetof(t_attreditor, dragrole)));
    jinspector_addtoolmethods(k);
    class_register(S("nobox"), k);
    s_attreditor_class = k;

    // One symbol in an object, for lists of names.
    s_symobj_class = class_new("symobj", nullptr, nullptr, sizeof(t_symobj), nullptr, 0, 0);
}

}  // namespace

// For callers that add the row themselves: the category is entered, but the table is not touched.
t_attreditor *jinspector_neweditor(t_inspector *x, objectlist *list, symbol *name, long shown, long inner)
{
    t_attreditor *e = attreditor_new(x, list, name, shown, inner);
    if (e) x->categories->emplace(attreditor_category(&e->ob), nullptr);
    return e;
}

void jinspector_makeclasses(void)
{
    DeferredMaker making(jinspector_makeclasses);
    // The check of the class pointer makes repeated calls harmless, which matters because this is
    // reached both directly and as the deferred maker.
    if (!making.first() || s_inspector_class) return;
    make_classes();
}

void jinspector_registerdeferred(void)
{
    if (s_inspector_class) return;
    // Both names share one maker, since make_classes creates both classes together.
    class_register_deferred(S("box"), S("inspector"), jinspector_makeclasses);
    class_register_deferred(S("nobox"), S("attreditor"), jinspector_makeclasses);
}

void jinspector_initclass(void)
{
    jinspector_makeclasses();
    // The inspector windows and the shared controller come with the inspector box.
    inspectorcontroller_initclass();
}

// The category the attribute declares comes first. Failing that, a single object, or several of
// the same class, gives its class name. Objects of different classes fall back to the translated
// "Uncategorized".
symbol *attreditor_category(object *editor)
{
    auto *e = reinterpret_cast<t_attreditor *>(editor);
    if (!e || !live(e)) return gensym_tr("Uncategorized");
    object *first = first_object(e);
    if (first) {
        long ac = 0;
        atom *av = nullptr;
        symbol *cat = nullptr;
        if (object_attr_attr_getvalueof(first, e->name, S("category"), &ac, &av) == RUV_ERR_NONE && ac > 0 &&
            atom_gettype(av) == atomtype_sym)
            cat = atom_getsym(av);
        if (av) sysmem_freeptr(av);
        if (cat && cat != S("")) return cat;
        if (objectlist_count(e->list) == 1 || objectlist_sameclass(e->list)) return object_classname(first);
    }
    return gensym_tr("Uncategorized");
}

// Compares the first object's current value with the revert values. An editor without revert
// values, or whose value cannot be read, counts as unchanged.
long attreditor_changed(object *editor)
{
    auto *e = reinterpret_cast<t_attreditor *>(editor);
    if (!e || !live(e) || !e->revert || e->revertcount <= 0) return 0;
    object *first = first_object(e);
    long ac = 0;
    atom *av = nullptr;
    if (!first || object_attr_getvalueof(first, e->name, &ac, &av) != RUV_ERR_NONE || !av) {
        if (av) sysmem_freeptr(av);
        return 0;
    }
    // Different lengths already mean a change, and the loop then does not run, so it never reads
    // past the revert array. With 1 2 3 recorded and 1 2 4 now, the third atom differs and the
    // answer is 1.
    long changed = ac != e->revertcount ? 1 : 0;
    for (long i = 0; !changed && i < ac; ++i)
        if (!atom_equal(av + i, e->revert + i)) changed = 1;
    sysmem_freeptr(av);
    return changed;
}
