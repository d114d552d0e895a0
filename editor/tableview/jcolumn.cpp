// Table view columns: the column records, adding, finding and deleting them, their
// setters (those that change the header tell every component) and the saved widths.
#include <algorithm>
#include <atomic>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

ruvclass *g_column_class = nullptr;
// Ids are unique in the process and never reused.
std::atomic<long> g_next_id{1};

symbol *S(const char *s)
{
    return gensym(s);
}

// A column without a view is skipped without a message, so the setters also work on a record that
// belongs to no table.
void tell(jcolumn *c, const char *message)
{
    if (c && c->view) jdataview_notifycomponents(c->view, S(message), c);
}

// Stores the value and tells the components, only when it changed.
template <typename T>
void set_told(jcolumn *c, T &field, T value, const char *message)
{
    // Setting the value a field already has sends nothing, so repeated calls cost no update in the
    // components. The value is stored before the message goes out, and a component that reads the
    // column while handling it sees the new one.
    if (!c || field == value) return;
    field = value;
    tell(c, message);
}

// Turns any nonzero value into 1, so that set_told does not take 1 and 5 for a change. It returns
// char because set_told deduces a single type from the field and the value.
char flag(long v)
{
    return v ? 1 : 0;
}

// Creates the column, enters it in the list and both maps, and only then tells the components, so
// they can already find it by name and by id.
jcolumn *add(jdataview *x, symbol *name, symbol *before, bool hidden)
{
    if (!x || !name) return nullptr;
    jcolumn *c = jcolumn_new(x, name, before);
    if (!c) return nullptr;
    c->hidden = hidden ? 1 : 0;
    auto &cols = *x->columns;
    // The anchor is looked up before the new name is entered. If both names are equal, the new
    // column goes in front of the older one; looked up later, the name would lead to the new
    // column itself, which is not in the list yet. An unknown anchor puts the column at the end.
    jcolumn *anchor = before ? jdataview_getnamedcolumn(x, before) : nullptr;
    auto at = anchor ? std::find(cols.begin(), cols.end(), anchor) : cols.end();
    cols.insert(at, c);
    (*x->byname)[name] = c;
    (*x->byid)[c->id] = c;
    jdataview_notifycomponents(x, S(hidden ? "columnadded_hidden" : "columnadded"), c);
    ++x->numcolumns;
    return c;
}

}  // namespace

void jcolumn_initclass(void)
{
    // Every jcolumn_new calls this, so only the first call may register the class.
    if (g_column_class) return;
    g_column_class = class_new("jcolumn", nullptr, nullptr, sizeof(jcolumn), nullptr, 0);
    class_register(S("nobox"), g_column_class);
}

// Only makes the record; the table view does not know the column until add() has entered it in its
// list and maps.
jcolumn *jcolumn_new(jdataview *view, symbol *name, symbol *before)
{
    jcolumn_initclass();
    auto *c = static_cast<jcolumn *>(object_alloc(g_column_class));
    if (!c) return nullptr;
    c->name = name ? name : S("");
    c->view = view;
    // Ids start at 1, which leaves 0 free to mean no column, as JUCE table headers expect and as
    // jdataview_getnthcolumn tests.
    c->id = g_next_id.fetch_add(1);
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->label = S("");
    c->sortable = 1;
    c->sortdirection = 1;
    c->draggable = 1;
    c->insertbefore = before;
    return c;
}

jcolumn *jdataview_addcolumn(jdataview *x, symbol *name, symbol *before)
{
    return add(x, name, before, false);
}

jcolumn *jdataview_addcolumn_hidden(jdataview *x, symbol *name, symbol *before)
{
    return add(x, name, before, true);
}

void jdataview_deletecolumn(jdataview *x, jcolumn *column)
{
    if (!x || !column) return;
    auto &cols = *x->columns;
    auto at = std::find(cols.begin(), cols.end(), column);
    // A column that is not in the list, for instance one already deleted, ends here. That also
    // keeps it from entering the deleted list twice.
    if (at == cols.end()) return;
    // The components are told while the column is still in the list and the maps, so they can look
    // it up by id or name one last time.
    jdataview_notifycomponents(x, S("columndeleted"), column);
    cols.erase(at);
    --x->numcolumns;
    auto named = x->byname->find(column->name);
    // With several columns of one name the map holds only the one added last. Deleting another of
    // them must leave that entry alone.
    if (named != x->byname->end() && named->second == column) {
        x->byname->erase(named);
        // An older column of the same name is found by it again.
        for (auto it = cols.rbegin(); it != cols.rend(); ++it)
            if ((*it)->name == column->name) {
                (*x->byname)[column->name] = *it;
                break;
            }
    }
    x->byid->erase(column->id);
    // No role of the table view may go on pointing at a column that has left it.
    if (x->searchcolumn == column) x->searchcolumn = nullptr;
    if (x->returnkeycolumn == column) x->returnkeycolumn = nullptr;
    if (x->pendingsort == column) x->pendingsort = nullptr;
    // Clients may still hold the pointer: the record lives as long as the table view.
    x->deleted->push_back(column);
}

jcolumn *jdataview_getnamedcolumn(jdataview *x, symbol *name)
{
    if (!x || !name || !x->byname) return nullptr;
    auto found = x->byname->find(name);
    return found == x->byname->end() ? nullptr : found->second;
}

jcolumn *jdataview_id2column(jdataview *x, long id)
{
    if (!x || !x->byid) return nullptr;
    auto found = x->byid->find(id);
    return found == x->byid->end() ? nullptr : found->second;
}

symbol *jdataview_id2colname(jdataview *x, long id)
{
    jcolumn *c = jdataview_id2column(x, id);
    return c ? c->name : nullptr;
}

// The answer for an unknown name is -1, whereas jcolumn_getid answers 0 for a null column.
long jdataview_colname2id(jdataview *x, symbol *name)
{
    jcolumn *c = jdataview_getnamedcolumn(x, name);
    return c ? c->id : -1;
}

// The index is the place in the table view's own list, where columns stand as they were added or
// inserted. It does not ask the header.
long jdataview_colname2index(jdataview *x, symbol *name)
{
    jcolumn *c = jdataview_getnamedcolumn(x, name);
    if (!c) return -1;
    auto &cols = *x->columns;
    return static_cast<long>(std::find(cols.begin(), cols.end(), c) - cols.begin());
}

// The first component is asked before the list, so with a component present the answer follows its
// order of columns. Without a component, or when it gives no id above 0, the index counts in the
// table view's own list.
jcolumn *jdataview_getnthcolumn(jdataview *x, long index)
{
    if (!x) return nullptr;
    if (DataViewComponent *c = jdataview_firstview(x)) {
        const int id = c->getColumnIdOfIndex(static_cast<int>(index), false);
        if (id > 0) return jdataview_id2column(x, id);
    }
    if (index < 0 || index >= static_cast<long>(x->columns->size())) return nullptr;
    return (*x->columns)[static_cast<size_t>(index)];
}

long jdataview_getnumcolumns(jdataview *x)
{
    return x ? x->numcolumns : 0;
}

// The caller gets a new dictionary and owns it. It is made even when no component exists, and then
// it has no entries.
void jdataview_savecolumnwidths(jdataview *x, struct _dictionary **d)
{
    if (!d) return;
    *d = dictionary_new();
    if (DataViewComponent *c = jdataview_firstview(x)) c->appendColumnInfo(*d);
}

// Applies saved widths by column name. Names without a column and entries without a number are
// skipped, so a dictionary saved with other columns does no harm.
void jdataview_restorecolumnwidths(jdataview *x, struct _dictionary *d)
{
    if (!x || !d) return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; ++i) {
        jcolumn *c = jdataview_getnamedcolumn(x, keys[i]);
        atom_long width = 0;
        if (!c || dictionary_getlong(d, keys[i], &width) != 0) continue;
        // A saved width of 0 stands for a hidden column. It only hides the column and leaves the
        // stored width, so the column has a usable width when it is shown again.
        jcolumn_setvisible(c, width != 0);
        if (width != 0) jcolumn_setwidth(c, static_cast<long>(width));
    }
    // Only the array of keys was allocated for the caller; the symbols in it are not freed.
    if (keys) sysmem_freeptr(keys);
}

// ---- setters that tell the components ------------------------------------------------------

void jcolumn_setwidth(jcolumn *c, long width)
{
    // The test for null comes before set_told, though that tests too, because the reference to the
    // field is formed at the call. The setters below do it for the same reason.
    if (c) set_told(c, c->width, width, "columnwidthchanged");
}
void jcolumn_setmaxwidth(jcolumn *c, long width)
{
    if (c) set_told(c, c->maxwidth, width, "columnminmaxchanged");
}
void jcolumn_setminwidth(jcolumn *c, long width)
{
    if (c) set_told(c, c->minwidth, width, "columnminmaxchanged");
}
void jcolumn_setlabel(jcolumn *c, symbol *label)
{
    // A null label is ignored, so a label that has been set stays a valid symbol.
    if (c && label) set_told(c, c->label, label, "columnnamechanged");
}
void jcolumn_setvisible(jcolumn *c, long v)
{
    // The record stores hidden, the opposite of the argument. Showing a visible column with 5
    // gives flag(!5), which is 0 and equals the stored value, so no message is sent.
    if (c) set_told(c, c->hidden, flag(!v), "visibilitychanged");
}
void jcolumn_setsortable(jcolumn *c, long v)
{
    if (c) set_told(c, c->sortable, flag(v), "sortablechanged");
}
void jcolumn_setdraggable(jcolumn *c, long v)
{
    if (c) set_told(c, c->draggable, flag(v), "draggablechanged");
}
void jcolumn_sethideable(jcolumn *c, long v)
{
    if (c) set_told(c, c->hideable, flag(v), "hideablechanged");
}

// ---- setters that only store ----------------------------------------------------------------

#define STORE(name, type, field, conv)         \
    void jcolumn_set##name(jcolumn *c, type v) \
    {                                          \
        if (c) c->field = conv(v);             \
    }
// Stands in for a conversion where the value is stored unchanged; the entries with flag reduce it
// to 0 or 1.
#define AS_IS(v) (v)
// These setters send no message. A change is seen when the field is next read, and jcolumn_update
// can be used to send the components a message about the column.
STORE(numeric, long, numeric, flag)
STORE(customsort, symbol *, customsort, AS_IS)
STORE(overridesort, long, overridesort, flag)
STORE(custompaint, symbol *, custompaint, AS_IS)
STORE(initiallysorted, long, initiallysorted, AS_IS)
STORE(reference, void *, reference, AS_IS)
STORE(rowcomponentmsg, symbol *, rowcomponentmsg, AS_IS)
STORE(indentspacing, double, indentspacing, AS_IS)
STORE(cellcluemsg, symbol *, cellcluemsg, AS_IS)
STORE(celltextcolormsg, symbol *, celltextcolormsg, AS_IS)
STORE(celltextstylemsg, symbol *, celltextstylemsg, AS_IS)
STORE(cellclickmsg, symbol *, cellclickmsg, AS_IS)
STORE(showinfobutton, long, showinfobutton, flag)
#undef STORE
#undef AS_IS

void jcolumn_setvaluemsg(jcolumn *c, symbol *value, symbol *begin, symbol *end)
{
    if (!c) return;
    c->valuemsg = value;
    c->beginchangemsg = begin;
    c->endchangemsg = end;
}

// The checkbox uses the column's value message, so this replaces the one set by
// jcolumn_setvaluemsg but leaves its begin and end messages. A null message turns the checkbox off
// and also clears the value message and the numeric flag.
void jcolumn_setcheckbox(jcolumn *c, symbol *msg)
{
    if (!c) return;
    c->component = msg ? JCOLUMN_COMPONENT_CHECKBOX : JCOLUMN_COMPONENT_NONE;
    c->valuemsg = msg;
    c->numeric = msg ? 1 : 0;
}

// Sends the components any message about the column without changing the record.
void jcolumn_update(jcolumn *c, symbol *message)
{
    if (c && c->view && message) jdataview_notifycomponents(c->view, message, c);
}

// ---- getters -----------------------------------------------------------------------------------

#define GET(name, type, expr)          \
    type jcolumn_get##name(jcolumn *c) \
    {                                  \
        if (!c) return {};             \
        return expr;                   \
    }
// A null column makes each getter answer 0 or a null pointer. For visible this means that no
// column reads the same as a hidden one.
GET(name, symbol *, c->name)
GET(id, long, c->id)
GET(width, long, c->width)
GET(maxwidth, long, c->maxwidth)
GET(minwidth, long, c->minwidth)
GET(autosize, long, c->autosize)
GET(label, symbol *, c->label)
GET(insertbefore, symbol *, c->insertbefore)
GET(numeric, long, c->numeric)
GET(custompaint, symbol *, c->custompaint)
GET(sortable, long, c->sortable)
GET(draggable, long, c->draggable)
GET(initiallysorted, long, c->initiallysorted)
GET(hideable, long, c->hideable)
GET(visible, long, c->hidden ? 0 : 1)
GET(reference, void *, c->reference)
GET(component, long, c->component)
GET(rowcomponentmsg, symbol *, c->rowcomponentmsg)
GET(custommenu_setmsg, symbol *, c->custommenumsg)
GET(cellclickmsg, symbol *, c->cellclickmsg)
GET(showinfobutton, long, c->showinfobutton)
#undef GET
