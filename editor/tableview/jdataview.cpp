// The table view object: its record, class, views and settings. Columns, sections
// and the client protocol live in the files beside this one.
#include <algorithm>
#include <cstddef>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Null until jdataview_initclass has registered the class, and so also the mark that this has been
// done.
ruvclass *g_class = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Process-wide colours every new table view starts from; a theme without the name
// leaves the last value.
jrgba g_rowcolor1 = {1, 1, 1, 1}, g_rowcolor2 = {0.95, 0.95, 0.95, 1}, g_selectcolor = {1, 1, 1, 1},
      g_posttext = {1, 1, 1, 1};

// Changes the cache only when the lookup reports success with 0. Only the "on" colour is used.
void cached_colour(const char *name, jrgba &cache)
{
    jrgba on, off;
    if (jcolor_getcolor(S(name), &on, &off) == 0) cache = on;
}

// Callback of the queue element made in jdataview_new, which passes the table as its argument. It
// tells every view that cells have changed.
void redraw_all(jdataview *x)
{
    jdataview_notifycomponents(x, S("cellschanged"), nullptr);
}

void notify(jdataview *x, const char *message)
{
    jdataview_notifycomponents(x, S(message), nullptr);
}

// Releases the table but not its components. The two maps only index columns, so they are deleted
// without freeing what they point to; the column lists own the jcolumn objects.
void jdataview_free(jdataview *x)
{
    delete x->byname;
    x->byname = nullptr;
    // Has to come while the component list still exists and its members are attached, or nobody
    // would receive the message.
    if (x->cellchanging) notify(x, "wantfree");
    // The components belong to their patcher views and may outlive this object.
    for (DataViewComponent *c : *x->components) c->detachView();
    // Only the list is deleted. Clearing the pointer matters, because jdataview_forgetcomponent
    // and jdataview_notifycomponents test it and do nothing once it is null.
    delete x->components;
    x->components = nullptr;
    delete x->byid;
    x->byid = nullptr;
    // Both lists own their columns, so a column must be in one or the other; one found in both
    // would be freed twice.
    if (x->columns)
        for (jcolumn *c : *x->columns) object_free(c);
    if (x->deleted)
        for (jcolumn *c : *x->deleted) object_free(c);
    delete x->columns;
    delete x->deleted;
    x->columns = x->deleted = nullptr;
    // Freeing the queue element cancels a pending redraw_all that would otherwise run on a freed
    // table.
    if (x->redraw) qelem_free(x->redraw);
    x->redraw = nullptr;
    delete x->navcache;
    x->navcache = nullptr;
    // The sections are emptied before the vector holding them is deleted.
    jdataview_deletesections(x, false);
    delete x->sections;
    x->sections = nullptr;
}

// This and the two wrappers below give the functions a form that can be registered on the class,
// so code holding a plain object pointer can call them by name.
void m_showhidden(jdataview *x)
{
    jdataview_show_hidden_columns(x);
}

void m_notifycomponents(jdataview *x, symbol *message, void *data)
{
    jdataview_notifycomponents(x, message, data);
}

long m_getheight(jdataview *x)
{
    return jdataview_getheight(x);
}

// Registers a colour as four doubles at a byte offset in the record, so the offset must be that of
// a jrgba field. The style and paint settings present the attribute as a colour.
void colour_attr(ruvclass *c, const char *name, size_t offset)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
}

// The field is written before the message goes out, so handlers that read it see the new value.
// With a null message the value is stored silently and shows up when it is next read.
template <typename T>
void set_notify(jdataview *x, T &field, T value, const char *message)
{
    field = value;
    if (message) notify(x, message);
}

// Reduces any nonzero value to 1 before it is narrowed to char; a plain cast would turn 256 into
// 0.
char flag(long v)
{
    return v ? 1 : 0;
}

}  // namespace

void jdataview_initclass(void)
{
    // Later calls end here, so jdataview_new can call this function each time.
    if (g_class) return;
    // There is no constructor method: tables are made by jdataview_new, which fills the record
    // after object_alloc.
    ruvclass *c = class_new("jdataview", nullptr, M(jdataview_free), sizeof(jdataview), nullptr, 0);
    class_addmethod(c, M(m_showhidden), "showhidden", atomtype_cant, 0);
    class_addmethod(c, M(m_notifycomponents), "notifycomponents", atomtype_cant, 0);
    class_addmethod(c, M(m_getheight), "getheight", atomtype_cant, 0);
    colour_attr(c, "rowcolor1", offsetof(jdataview, rowcolor1));
    colour_attr(c, "rowcolor2", offsetof(jdataview, rowcolor2));
    colour_attr(c, "selectcolor", offsetof(jdataview, selectcolor));
    colour_attr(c, "bordercolor", offsetof(jdataview, bordercolor));
    colour_attr(c, "headerbgcolor", offsetof(jdataview, headerbgcolor));
    colour_attr(c, "headertextcolor", offsetof(jdataview, headertextcolor));
    colour_attr(c, "headerlinecolor", offsetof(jdataview, headerlinecolor));
    class_register(S("nobox"), c);
    g_class = c;
    jcolumn_initclass();
}

// Asks the theme again on each call, so a colour change is picked up. If the name is missing, the
// last known colour is returned.
void jdataview_posttextcolor(jrgba *out)
{
    cached_colour("ruvwindow_posttext", g_posttext);
    if (out) *out = g_posttext;
}

// The caller owns the result and releases it with object_free. The table starts with no client and
// no views; those come from jdataview_setclient and jdataview_patchervis.
jdataview *jdataview_new(void)
{
    jdataview_initclass();
    auto *x = static_cast<jdataview *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The shared colours are refreshed for each new table and copied into its record below, so a
    // later theme change does not reach tables that already exist through these caches.
    cached_colour("inspector_background", g_rowcolor1);
    cached_colour("refbar_stripe2", g_rowcolor2);
    cached_colour("inspector_selectedrow", g_selectcolor);
    cached_colour("ruvwindow_posttext", g_posttext);
    // object_alloc does not run C++ constructors, so the containers are held by pointer and
    // created here, and jdataview_free has to delete each of them.
    x->components = new std::vector<DataViewComponent *>;
    x->byname = new std::unordered_map<symbol *, jcolumn *>;
    x->byid = new std::unordered_map<long, jcolumn *>;
    x->columns = new std::vector<jcolumn *>;
    x->deleted = new std::vector<jcolumn *>;
    x->rowheight = 18;
    x->rowcolor1 = g_rowcolor1;
    x->rowcolor2 = g_rowcolor2;
    x->selectcolor = g_selectcolor;
    symbol *font = preferences_getsystemfontname();
    // Falls back to Arial when the system gives no font symbol or one with an empty name.
    x->fontname = font && font->name && *font->name ? font : S("Arial");
    x->fontsize = 14;
    x->redraw = qelem_new(x, M(redraw_all));
    x->columnheaderheight = 22;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->showhscroll = x->showvscroll = 1;
    x->usesystemfont = 1;
    x->drawheadertopline = 1;
    x->sections = new std::vector<jdvsection *>;
    // Needs the sections vector made just above. It gives a new table a section from the start, so
    // "fcb" can add rows without creating one.
    jdataview_newsection(x, "default", nullptr, nullptr, 1, 0);
    return x;
}

// Only the pointer is kept, so the client has to outlive the table or be replaced first. Both
// boxes meet this by freeing their view in their own free method.
void jdataview_setclient(jdataview *x, object *client)
{
    if (x) x->client = client;
}

object *jdataview_getclient(jdataview *x)
{
    return x ? x->client : nullptr;
}

// ---- views ----------------------------------------------------------------------------

DataViewComponent *jdataview_componentforview(jdataview *x, object *patcherview)
{
    if (!x || !x->components || x->components->empty()) return nullptr;
    // A null patcher view means "any", answered with the first component. Functions meant for one
    // particular view therefore test for null before calling, or they would act on the wrong one.
    if (!patcherview) return x->components->front();
    for (DataViewComponent *c : *x->components)
        if (c->getPatcherView() == patcherview) return c;
    return nullptr;
}

// The oldest open view answers for the table where one result is needed, such as scroll positions,
// selection or the open cell editor. Null when no view is open.
DataViewComponent *jdataview_firstview(jdataview *x)
{
    return jdataview_componentforview(x, nullptr);
}

// Builds a component for one patcher view, hands it to the box's component there, brings it up to
// date with the table's settings and only then adds it to the list that receives messages.
void jdataview_patchervis(jdataview *x, object *patcherview, object *box)
{
    if (!x || !patcherview) return;
    auto *c = new DataViewComponent(x);
    if (x->usecharheight) c->handleNotification(x, S("usecharheight"), nullptr);
    c->patchervis(patcherview);
    // The method is looked up first because a patcher view may lack it. The cast to
    // juce::Component * is needed because the argument loses its type in the call, and the base
    // part of the object may lie at a different address.
    if (!zgetfn(patcherview, S("setcontainedcomponent")) ||
        !object_method(patcherview, S("setcontainedcomponent"), box, static_cast<juce::Component *>(c))) {
        // No box component took it: nothing would ever free it.
        delete c;
        // Returning before push_back keeps the deleted component out of the list.
        return;
    }
    // Settings changed earlier were announced only to the components listed then, so the new one
    // is sent the messages again and catches up.
    for (const char *m : {"rowheightchanged", "fontnamechanged", "fontsizechanged", "canselectchanged",
                          "update", "keyfocuschanged", "borderchanged"})
        c->handleNotification(x, S(m), nullptr);
    x->components->push_back(c);
    // Applied only if someone has called jdataview_setscrollvisible; otherwise the component keeps
    // its own default.
    if (x->scrollvisibilityset) c->setScrollBarsShown(x->showvscroll, x->showhscroll);
    // A sort left waiting for a view goes to the first one that appears. The field is cleared
    // before the message, so a second view does not receive it too.
    if (x->pendingsort) {
        jcolumn *col = x->pendingsort;
        x->pendingsort = nullptr;
        c->handleNotification(x, S("sortcolumn"), col);
    }
}

// Takes the component off the list without deleting it, since its patcher view owns it. A null or
// unknown patcher view does nothing.
void jdataview_patcherinvis(jdataview *x, object *patcherview)
{
    DataViewComponent *c = patcherview ? jdataview_componentforview(x, patcherview) : nullptr;
    if (!c) return;
    c->patcherinvis(patcherview);
    auto &v = *x->components;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

// A component deleted with its patcher view before "freepatcherview" came.
void jdataview_forgetcomponent(jdataview *x, DataViewComponent *c)
{
    if (!x || !x->components) return;
    auto &v = *x->components;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

void jdataview_obscuring(jdataview *x, object *patcherview)
{
    if (DataViewComponent *c = patcherview ? jdataview_componentforview(x, patcherview) : nullptr)
        c->obscuring(patcherview, false);
}

void jdataview_repaintforview(jdataview *x, object *patcherview)
{
    if (DataViewComponent *c = patcherview ? jdataview_componentforview(x, patcherview) : nullptr)
        c->repaint();
}

void jdataview_notifycomponents(jdataview *x, symbol *message, void *data)
{
    if (!x || !x->components || !message) return;
    // A handler may close a view: walk a copy.
    const std::vector<DataViewComponent *> components = *x->components;
    // The copy keeps the loop valid, but its pointers can go stale when a handler closes another
    // view. Each one is therefore looked up in the live list before it is called.
    for (DataViewComponent *c : components)
        if (std::find(x->components->begin(), x->components->end(), c) != x->components->end())
            c->handleNotification(x, message, data);
}

void jdataview_show_hidden_columns(jdataview *x)
{
    notify(x, "showallcolumns");
}

void jdataview_showrow(jdataview *x, void *rowid)
{
    jdataview_notifycomponents(x, S("showrow"), rowid);
}

// The name and row id are resolved to section, row and column positions once, and then every open
// view scrolls to that cell.
void jdataview_forcecellvisible(jdataview *x, symbol *colname, void *rowid)
{
    if (!x) return;
    celldesc d;
    jdataview_celldesc(x, colname, rowid, &d);
    for (DataViewComponent *c : *x->components) c->scrollToCell(d.section, d.row, d.column);
}

void jdataview_scrolltotop(jdataview *x)
{
    jdataview_scrolltosection(x, jdataview_getnthsection(x, 0));
}

void jdataview_scrolltosection(jdataview *x, void *section)
{
    if (!x) return;
    for (DataViewComponent *c : *x->components) c->scrollToSectionHeader(section);
}

// ---- settings ---------------------------------------------------------------------------

void jdataview_setheight(jdataview *x, long height)
{
    // The cast is required: set_notify deduces one type from both field and value, and rowheight
    // is a double.
    if (x) set_notify(x, x->rowheight, static_cast<double>(height), "rowheightchanged");
}
// Returns whole units, so a stored height of 18.5 would read as 18.
long jdataview_getheight(jdataview *x)
{
    return x ? static_cast<long>(x->rowheight) : 0;
}
void jdataview_setcolumnheaderheight(jdataview *x, double height)
{
    if (x) set_notify(x, x->columnheaderheight, height, "columnheaderheightchanged");
}
double jdataview_getcolumnheaderheight(jdataview *x)
{
    return x ? x->columnheaderheight : 0;
}

// The field name forms both the function names and the member: COLOUR_ACCESSORS(rowcolor1, ...)
// defines jdataview_setrowcolor1 and jdataview_getrowcolor1. A null table or colour is ignored,
// which leaves the caller's jrgba unchanged in the getter.
#define COLOUR_ACCESSORS(field, message)                  \
    void jdataview_set##field(jdataview *x, jrgba *c)     \
    {                                                     \
        if (x && c) set_notify(x, x->field, *c, message); \
    }                                                     \
    void jdataview_get##field(jdataview *x, jrgba *c)     \
    {                                                     \
        if (x && c) *c = x->field;                        \
    }
// The row and selection colours share one message to the views, while the header text colour is
// stored without telling them.
COLOUR_ACCESSORS(rowcolor1, "rowcolorchanged")
COLOUR_ACCESSORS(rowcolor2, "rowcolorchanged")
COLOUR_ACCESSORS(selectcolor, "rowcolorchanged")
COLOUR_ACCESSORS(headertextcolor, nullptr)
#undef COLOUR_ACCESSORS
void jdataview_getheaderbgcolor(jdataview *x, jrgba *c)
{
    if (x && c) *c = x->headerbgcolor;
}
void jdataview_getheaderlinecolor(jdataview *x, jrgba *c)
{
    if (x && c) *c = x->headerlinecolor;
}

// Defines a setter that stores 0 or 1 and a getter that returns it, or 0 for a null table. The
// public name and the field are given separately so that they may differ.
#define FLAG_ACCESSORS(name, field, message)              \
    void jdataview_set##name(jdataview *x, long v)        \
    {                                                     \
        if (x) set_notify(x, x->field, flag(v), message); \
    }                                                     \
    long jdataview_get##name(jdataview *x)                \
    {                                                     \
        return x ? x->field : 0;                          \
    }
// Of these flags only canselectmultiple and keyfocusable notify open views. The rest are stored
// silently and take effect when next read.
FLAG_ACCESSORS(headersolidcolor, headersolidcolor, nullptr)
FLAG_ACCESSORS(drawheadertopline, drawheadertopline, nullptr)
FLAG_ACCESSORS(drawheaderbottomline, drawheaderbottomline, nullptr)
FLAG_ACCESSORS(usegradient, usegradient, nullptr)
FLAG_ACCESSORS(canselectmultiple, canselectmultiple, "canselectchanged")
FLAG_ACCESSORS(autosizeright, autosizeright, nullptr)
FLAG_ACCESSORS(autosizebottom, autosizebottom, nullptr)
FLAG_ACCESSORS(autosizerightcolumn, autosizerightcolumn, nullptr)
FLAG_ACCESSORS(keyfocusable, keyfocusable, "keyfocuschanged")
FLAG_ACCESSORS(drawgrid, drawgrid, nullptr)
FLAG_ACCESSORS(dragenabled, dragenabled, nullptr)
FLAG_ACCESSORS(customselectcolor, customselectcolor, nullptr)
FLAG_ACCESSORS(paintcellseparator, paintcellseparator, nullptr)
FLAG_ACCESSORS(usesystemfont, usesystemfont, nullptr)
FLAG_ACCESSORS(overridefocus, overridefocus, nullptr)
#undef FLAG_ACCESSORS

long jdataview_getinset(jdataview *x)
{
    return x ? x->inset : 0;
}
void jdataview_setcontext(jdataview *x, object *context)
{
    if (x) x->context = context;
}
object *jdataview_getcontext(jdataview *x)
{
    return x ? x->context : nullptr;
}
void jdataview_setborderthickness(jdataview *x, long thickness)
{
    if (x) set_notify(x, x->borderthickness, thickness, "borderchanged");
}
long jdataview_getborderthickness(jdataview *x)
{
    return x ? x->borderthickness : 0;
}
void jdataview_setbordercolor(jdataview *x, jrgba *c)
{
    if (!x || !c) return;
    // Set before the notification, because a handler that asks jdataview_getbordercolor would
    // otherwise be told that no colour is set.
    x->hasbordercolor = 1;
    set_notify(x, x->bordercolor, *c, "borderchanged");
}
// Returns 0 and leaves the colour untouched until one has been set. With a null colour pointer it
// just tells whether there is one.
long jdataview_getbordercolor(jdataview *x, jrgba *c)
{
    if (!x || !x->hasbordercolor) return 0;
    if (c) *c = x->bordercolor;
    return 1;
}
long jdataview_getenabledeletekey(jdataview *x)
{
    return x ? x->enabledeletekey : 0;
}
void jdataview_setcolumnheadercluemsg(jdataview *x, symbol *msg)
{
    if (x) x->columnheadercluemsg = msg;
}
// Stored without a message. jdataview_patchervis passes it on as a view opens, so set it before
// the table is shown.
void jdataview_setusecharheightfont(jdataview *x, long v)
{
    if (x) x->usecharheight = flag(v);
}
void jdataview_setrowinset(jdataview *x, long top, long bottom)
{
    if (!x) return;
    x->rowinsettop = top;
    x->rowinsetbottom = bottom;
}
// Either output may be null. A null table gives zeros, so the outputs are always written.
void jdataview_getrowinset(jdataview *x, long *top, long *bottom)
{
    if (top) *top = x ? x->rowinsettop : 0;
    if (bottom) *bottom = x ? x->rowinsetbottom : 0;
}
void jdataview_setfontname(jdataview *x, symbol *name)
{
    // A null name is refused, so the font found in jdataview_new is not replaced by nothing.
    if (x && name) set_notify(x, x->fontname, name, "fontnamechanged");
}
symbol *jdataview_getfontname(jdataview *x)
{
    return x ? x->fontname : nullptr;
}
void jdataview_setfontsize(jdataview *x, double size)
{
    if (x) set_notify(x, x->fontsize, size, "fontsizechanged");
}
double jdataview_getfontsize(jdataview *x)
{
    return x ? x->fontsize : 0;
}
void jdataview_setsearchcolumn(jdataview *x, jcolumn *column)
{
    if (x) x->searchcolumn = column;
}
void jdataview_setreturnkeycolumn(jdataview *x, jcolumn *column)
{
    if (x) x->returnkeycolumn = column;
}
jcolumn *jdataview_getreturnkeycolumn(jdataview *x)
{
    return x ? x->returnkeycolumn : nullptr;
}
long jdataview_setscrollvisible(jdataview *x, long vertical, long horizontal)
{
    if (!x) return 0;
    x->showvscroll = flag(vertical);
    x->showhscroll = flag(horizontal);
    // Remembers that visibility was chosen explicitly, so jdataview_patchervis applies the same
    // choice to views opened later.
    x->scrollvisibilityset = 1;
    for (DataViewComponent *c : *x->components) c->setScrollBarsShown(x->showvscroll, x->showhscroll);
    return 0;
}

// ---- scrolling and first-view services ------------------------------------------------

namespace {

// Reports the whole range and the part on show; any output may be null. For content from 0 to 500
// with 200 units visible from 100 it gives 0, 500, 100 and 200. Without a bar it returns -1 and
// writes nothing.
long scroll_values(juce::ScrollBar *bar, double *minimum, double *maximum, double *start, double *size)
{
    if (!bar) return -1;
    const juce::Range<double> total = bar->getRangeLimit(), shown = bar->getCurrentRange();
    if (minimum) *minimum = total.getStart();
    if (maximum) *maximum = total.getEnd();
    if (start) *start = shown.getStart();
    if (size) *size = shown.getLength();
    return 0;
}

}  // namespace

// The first view answers for the table. Without a view the result is -1 and the outputs are not
// written, so callers must check it before using them.
long jdataview_gethorizscrollvalues(jdataview *x, double *minimum, double *maximum, double *start,
                                    double *size)
{
    DataViewComponent *c = jdataview_firstview(x);
    return c ? scroll_values(c->getHorizScrollBar(), minimum, maximum, start, size) : -1;
}

long jdataview_getvertscrollvalues(jdataview *x, double *minimum, double *maximum, double *start,
                                   double *size)
{
    DataViewComponent *c = jdataview_firstview(x);
    return c ? scroll_values(c->getVertScrollBar(), minimum, maximum, start, size) : -1;
}

// Moves the bar in every open view, unlike the getter, which reads the first. Listeners are
// notified asynchronously, so they have not yet reacted when this returns.
void jdataview_sethorizscrollvalues(jdataview *x, double start, double size)
{
    if (!x) return;
    for (DataViewComponent *c : *x->components)
        if (juce::ScrollBar *bar = c->getHorizScrollBar())
            bar->setCurrentRange(start, size, juce::sendNotificationAsync);
}

void jdataview_setvertscrollvalues(jdataview *x, double start, double size)
{
    if (!x) return;
    for (DataViewComponent *c : *x->components)
        if (juce::ScrollBar *bar = c->getVertScrollBar())
            bar->setCurrentRange(start, size, juce::sendNotificationAsync);
}

// Affects the first view only; selections in other views stay.
void jdataview_selectnone(jdataview *x)
{
    if (DataViewComponent *c = jdataview_firstview(x)) c->deselect();
}

long jdataview_selectedrowcount(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    return c ? c->selectedRowCount() : 0;
}

// Needs an open cell editor in the first view. With a nonzero flag that is enough; with 0 some
// text must also be highlighted, so a bare caret gives 0.
long jdataview_iscelltextselected(jdataview *x, long flag)
{
    DataViewComponent *c = jdataview_firstview(x);
    juce::TextEditor *editor = c ? c->getCellTextEditor() : nullptr;
    return editor && (flag || !editor->getHighlightedRegion().isEmpty()) ? 1 : 0;
}

// Without a view or an open cell editor there is nothing to cut, copy or paste into.
void jdataview_cellcut(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    if (juce::TextEditor *editor = c ? c->getCellTextEditor() : nullptr) editor->cut();
}

void jdataview_cellcopy(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    if (juce::TextEditor *editor = c ? c->getCellTextEditor() : nullptr) editor->copy();
}

void jdataview_cellpaste(jdataview *x)
{
    DataViewComponent *c = jdataview_firstview(x);
    if (juce::TextEditor *editor = c ? c->getCellTextEditor() : nullptr) editor->paste();
}

// Works out the table's size after its container changed. Returns 0 when neither direction follows
// the container, leaving width and height alone. Otherwise the box's own "containersizechange"
// method decides if it has one.
long jdataview_containersize(jdataview *x, object *box, double *width, double *height, double newwidth,
                             double newheight)
{
    if (!x || (!x->autosizeright && !x->autosizebottom)) return 0;
    if (box && zgetfn(box, S("containersizechange"))) {
        using Fn = long (*)(object *, double *, double *, long, long, double, double);
        // The method takes doubles by value, which a generic object_method call is not made to
        // carry. So the function is fetched and called through its exact signature, which must
        // match the one declared by the box.
        auto fn = reinterpret_cast<Fn>(object_method_direct_getmethod(box, S("containersizechange")));
        // The call goes to the object this lookup returns, which need not be the box pointer
        // itself.
        auto *target = static_cast<object *>(object_method_direct_getobject(box, S("containersizechange")));
        if (fn && target)
            return fn(target, width, height, x->autosizeright, x->autosizebottom, newwidth, newheight);
    }
    // Default when the box has no say: each enabled direction takes the new size. With only
    // autosizeright set, a container of 400 by 300 changes the width to 400 and leaves the height
    // as it was.
    if (x->autosizeright && width) *width = newwidth;
    if (x->autosizebottom && height) *height = newheight;
    return 1;
}
