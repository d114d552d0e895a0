// The table view component: its life with a patcher view, the notifications of its
// table view, its columns, sizing and fonts, and the answers it gives its list box.
#include "editor/tableview/dataviewcomponent.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "editor/tableview/colorcell.h"
#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/jdataview_internal.h"
#include "editor/tableview/labelcell.h"
#include "editor/tableview/menucell.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/zoom.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

symbol *system_font_name()
{
    // Never answers null: a missing or empty preference falls back to Arial, so callers can use
    // the symbol's name without a test.
    symbol *name = preferences_getsystemfontname();
    return name && name->name && *name->name ? name : S("Arial");
}

// Symbols are pointers known only at run time and cannot be case labels, so act switches on these
// instead. A new notification needs an entry here, a line in the table of notes() and a case in
// act.
enum class Note {
    update,
    insetchanged,
    numrowschanged,
    columnadded,
    columnadded_hidden,
    columndeleted,
    columnnamechanged,
    rowheightchanged,
    columnwidthchanged,
    columnminmaxchanged,
    draggablechanged,
    sortablechanged,
    hideablechanged,
    visibilitychanged,
    fontnamechanged,
    fontsizechanged,
    canselectchanged,
    showrow,
    selectcell,
    onecellchanged,
    columnchanged,
    rowchanged,
    cellschanged,
    rowcolorchanged,
    sortcolumn,
    resort,
    rowenabled,
    cellenabled,
    editcell,
    keyfocuschanged,
    borderchanged,
    wantfree,
    showallcolumns,
    usecharheight,
    columnheaderheightchanged
};

const std::unordered_map<symbol *, Note> &notes()
{
    // Built on the first call, not at program load, because gensym needs the symbol table to be
    // ready. gensym gives one pointer for one text, so the map can compare pointers and never
    // looks at the characters.
    static const std::unordered_map<symbol *, Note> table = [] {
        std::unordered_map<symbol *, Note> t;
        const std::pair<const char *, Note> names[] = {
            {"update", Note::update},
            {"insetchanged", Note::insetchanged},
            {"numrowschanged", Note::numrowschanged},
            {"columnadded", Note::columnadded},
            {"columnadded_hidden", Note::columnadded_hidden},
            {"columndeleted", Note::columndeleted},
            {"columnnamechanged", Note::columnnamechanged},
            {"rowheightchanged", Note::rowheightchanged},
            {"columnwidthchanged", Note::columnwidthchanged},
            {"columnminmaxchanged", Note::columnminmaxchanged},
            {"draggablechanged", Note::draggablechanged},
            {"sortablechanged", Note::sortablechanged},
            {"hideablechanged", Note::hideablechanged},
            {"visibilitychanged", Note::visibilitychanged},
            {"fontnamechanged", Note::fontnamechanged},
            {"fontsizechanged", Note::fontsizechanged},
            {"canselectchanged", Note::canselectchanged},
            {"showrow", Note::showrow},
            {"selectcell", Note::selectcell},
            {"1cellchanged", Note::onecellchanged},
            {"columnchanged", Note::columnchanged},
            {"rowchanged", Note::rowchanged},
            {"cellschanged", Note::cellschanged},
            {"rowcolorchanged", Note::rowcolorchanged},
            {"sortcolumn", Note::sortcolumn},
            {"resort", Note::resort},
            {"rowenabled", Note::rowenabled},
            {"cellenabled", Note::cellenabled},
            {"editcell", Note::editcell},
            {"keyfocuschanged", Note::keyfocuschanged},
            {"borderchanged", Note::borderchanged},
            {"wantfree", Note::wantfree},
            {"showallcolumns", Note::showallcolumns},
            {"usecharheight", Note::usecharheight},
            {"columnheaderheightchanged", Note::columnheaderheightchanged},
        };
        for (const auto &[name, note] : names) t.emplace(gensym(name), note);
        return t;
    }();
    return table;
}

}  // namespace

DataViewComponent::DataViewComponent(jdataview *v)
    : DragRecipient(this), view(v), fontName(system_font_name())
{
    // The outer component refuses the focus itself; the list box inside takes it, and followFocus
    // watches for it there.
    setWantsKeyboardFocus(false);
}

DataViewComponent::~DataViewComponent()
{
    // The order matters. The information button holds a plain pointer to this component, so it
    // goes first; then the listeners are taken off while the header and the canvas still exist, an
    // open popup cell is told of the closing, and the view forgets this component. The table and
    // its cells go last, while the other members are still whole.
    infoButton.reset();
    if (patcherComponent) patcherComponent->removeComponentListener(this);
    if (table) table->getHeader().removeListener(this);
    obscuring(patcherView, true);
    jdataview_forgetcomponent(view, this);
    table.reset();
}

// ---- life with a patcher view -------------------------------------------------------------

void DataViewComponent::patchervis(object *pv)
{
    patcherView = pv;
    fontName = system_font_name();
    rebuildFont();
    // The new table has no columns yet: they come with an update notification, which runs
    // initializeTable. The table holds this component as its model, so it must not outlive it.
    table = std::make_unique<HierarchicalTableListBox>(juce::String(), this);
    addAndMakeVisible(*table);
    table->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    table->setMouseClickGrabsKeyboardFocus(false);
    table->setRowHeight(juce::roundToInt(rowHeight));
    table->setHeaderHeight(juce::roundToInt(jdataview_getcolumnheaderheight(view)));
    table->getHeader().addListener(this);
    const bool stretch = jdataview_getautosizerightcolumn(view) != 0;
    // The first argument is the vertical bar, the second the horizontal one. When the columns
    // stretch to fill the width there is nothing to scroll sideways, so the horizontal bar is left
    // out.
    table->getViewport()->setScrollBarsShown(true, !stretch);
    table->setOutlineThickness(static_cast<int>(jdataview_getborderthickness(view)));
    table->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    if (stretch) table->getHeader().setStretchToFitActive(true);
    selectionIsCircular = false;
    topIsSelectable = false;
    juce::Component *pc = nullptr;
    // The view is asked for its canvas only if it has the method; otherwise pc stays null, and the
    // table neither follows a canvas nor sizes itself to one.
    if (pv && zgetfn(pv, S("patchercomponent"))) object_method(pv, S("patchercomponent"), &pc);
    patcherComponent = pc;
    if (pc) pc->addComponentListener(this);
    // Must come after patcherComponent is set, because applyContainerSize returns at once without
    // it.
    applyContainerSize();
    context = jdataview_getcontext(view);
    // Called outright, because JUCE calls resized only when the size really changes; if
    // applyContainerSize left the size alone, the new table would otherwise have no bounds.
    resized();
}

void DataViewComponent::patcherinvis(object *pv)
{
    // The table itself is kept; only the ties to the canvas and the header are cut. The destructor
    // removes the header listener again, which does no harm when it is already gone.
    if (patcherComponent) patcherComponent->removeComponentListener(this);
    patcherComponent = nullptr;
    if (table) table->getHeader().removeListener(this);
    obscuring(pv, true);
}

void DataViewComponent::obscuring(object *, bool closing)
{
    if (popupCell) popupCell->ownerClosing(closing);
}

void DataViewComponent::detachView()
{
    // The view is cleared before the table is updated: with no view,
    // refreshComponentForSectionCell deletes each component it is handed and answers null, so the
    // update drops cells that would still ask the view for values.
    view = nullptr;
    if (table) {
        table->updateContent();
        table->repaint();
    }
}

// ---- notifications ----------------------------------------------------------------------------

void DataViewComponent::handleNotification(jdataview *, symbol *message, void *data)
{
    // After detachView there is no view to read from or to pass the message on to, so late
    // notifications end here.
    if (!message || !view) return;
    bool update = false, repaintAll = false;
    if (!act(message, data, update, repaintAll)) return;
    // The content is brought up to date before the repaint, so that the repaint finds the right
    // components in place. The message goes on to the view's own listeners last, and they find the
    // table already changed.
    if ((update || repaintAll) && table) table->updateContent();
    if (repaintAll && table) table->repaint();
    object_notify(view, message, data);
}

// Carries out one notification; false when it ends without being passed on.
bool DataViewComponent::act(symbol *message, void *data, bool &update, bool &repaintAll)
{
    auto found = notes().find(message);
    if (found == notes().end()) {
        post("DataViewComponent::handleNotification: unknown notification [%s]", message->name);
        // An unknown message is reported but still counts as handled, so it is passed on to the
        // view's listeners.
        return true;
    }
    // The same pointer is read in two ways, and nothing checks which one fits: the message alone
    // decides. Column messages use the first, cell messages the second, and showrow takes data
    // itself as the row id. A case must touch only the one that its message carries.
    auto *column = static_cast<jcolumn *>(data);
    auto *cell = static_cast<celldesc *>(data);
    juce::TableHeaderComponent *header = table ? &table->getHeader() : nullptr;
    switch (found->second) {
        case Note::update:
            // May come any number of times: addColumn skips a column the header already has, so
            // only new ones are added.
            if (table) initializeTable();
            update = true;
            break;
        case Note::insetchanged:
            resized();
            update = true;
            break;
        case Note::numrowschanged:
        case Note::cellschanged:
        case Note::rowcolorchanged:
            update = repaintAll = true;
            break;
        case Note::columnadded:
            if (table && column) addColumn(column);
            update = true;
            break;
        case Note::columnadded_hidden:
            // Differs from columnadded only in leaving update unset, so the list box does not go
            // through its content for a column that is not shown.
            if (table && column) addColumn(column);
            break;
        case Note::columndeleted:
            if (header && column) header->removeColumn(static_cast<int>(column->id));
            update = true;
            break;
        case Note::columnnamechanged:
            if (header && column) header->setColumnName(static_cast<int>(column->id), column->label->name);
            update = true;
            break;
        case Note::rowheightchanged:
            rowHeight = view->rowheight;
            if (table) table->setRowHeight(juce::roundToInt(rowHeight));
            update = true;
            break;
        case Note::columnwidthchanged:
            if (header && column) {
                header->setColumnWidth(static_cast<int>(column->id), static_cast<int>(column->width));
                table->resized();
            }
            update = true;
            break;
        case Note::columnminmaxchanged:
            if (header && column) {
                header->removeColumn(static_cast<int>(column->id));
                addColumn(column);
            }
            break;
        case Note::draggablechanged:
        case Note::sortablechanged:
        case Note::hideablechanged:
            if (header && column) {
                const int id = static_cast<int>(column->id);
                // The index counts hidden columns too, as the insert position of the header's
                // addColumn does; counting only the visible ones would put the column back too far
                // left. The width comes from the header and not from the column, so a width the
                // user has dragged survives.
                const int index = header->getIndexOfColumnId(id, false);
                if (index >= 0) {
                    // The header sets flags only when adding: add the column again in place.
                    const int width = header->getColumnWidth(id);
                    header->removeColumn(id);
                    header->addColumn(column->label->name, id, width, static_cast<int>(column->minwidth),
                                      static_cast<int>(column->maxwidth), determineColumnFlags(column),
                                      index);
                }
            }
            break;
        case Note::visibilitychanged:
            if (header && column) header->setColumnVisible(static_cast<int>(column->id), !column->hidden);
            update = true;
            break;
        case Note::fontnamechanged:
            fontName = jdataview_getfontname(view);
            rebuildFont();
            update = true;
            break;
        case Note::fontsizechanged:
            fontSize = static_cast<float>(jdataview_getfontsize(view));
            rebuildFont();
            update = true;
            break;
        case Note::canselectchanged:
            if (table) table->setMultipleSelectionEnabled(jdataview_getcanselectmultiple(view) != 0);
            break;
        case Note::showrow:
            if (table && data) {
                void *section = nullptr;
                const long row = jdataview_row2id(view, data, &section);
                // The row found is turned back into an id and compared with the one asked for. An
                // id the view does not know fails this test, and the table does not scroll to some
                // other row.
                if (jdataview_id2row(view, section, row) == data)
                    table->scrollToEnsureSectionRowIsOnscreen(section, static_cast<int>(row));
            }
            break;
        case Note::selectcell:
            if (table && cell)
                table->selectRowInSection(cell->section, static_cast<int>(cell->row), false, true);
            break;
        case Note::onecellchanged:
            // A cell without a component at the moment needs no refresh, as it reads its value
            // when it gets one. The false also keeps the message from being passed on.
            if (!table || !cell ||
                !table->getSectionCellComponent(cell->section, static_cast<int>(cell->column),
                                                static_cast<int>(cell->row)))
                return false;
            refreshCell(cell->section, static_cast<int>(cell->row), static_cast<int>(cell->column));
            break;
        case Note::columnchanged: {
            if (!table || !cell) return false;
            bool any = false;
            juce::Rectangle<int> area;
            // Tries every row number the table has, but only rows with a component for this column
            // count. Their areas are joined into one rectangle for the repaint; if there is none,
            // the message ends here like that for a single cell.
            for (int r = 0; r < table->getNumRows(); ++r)
                if (table->getSectionCellComponent(cell->section, static_cast<int>(cell->column), r)) {
                    refreshCell(cell->section, r, static_cast<int>(cell->column));
                    area = area.getUnion(table->getSectionCellPosition(
                        cell->section, static_cast<int>(cell->column), r, true));
                    any = true;
                }
            if (!any) return false;
            table->repaint(area);
            break;
        }
        case Note::rowchanged:
            // The components in the row are refreshed first, then the row component is repainted
            // for what it draws itself.
            if (table && cell) {
                const int row = static_cast<int>(cell->row);
                refreshCustomComponentsForRowInSection(cell->section, row,
                                                       table->isRowSelectedInSection(cell->section, row));
                if (juce::Component *rc = table->getSectionRowComponent(cell->section, row)) rc->repaint();
            }
            break;
        case Note::sortcolumn:
            // A sort direction of 1 means forwards, matching the 1 that sortOrderChanged hands to
            // the view.
            if (table && column) sortColumn(static_cast<int>(column->id), column->sortdirection == 1);
            update = true;
            break;
        case Note::resort:
            if (table) resort();
            update = true;
            break;
        case Note::rowenabled:
            if (table && cell)
                enableRowInSection(cell->section, static_cast<int>(cell->row), cell->value != 0);
            break;
        case Note::cellenabled:
            if (table && cell)
                setSectionCellEnabled(cell->section, static_cast<int>(cell->row),
                                      static_cast<int>(cell->column), cell->value != 0);
            update = repaintAll = true;
            break;
        case Note::editcell:
            if (table && cell)
                editSectionCell(cell->section, static_cast<int>(cell->row), static_cast<int>(cell->column));
            break;
        case Note::keyfocuschanged:
            if (table) table->setWantsKeyboardFocus(jdataview_getkeyfocusable(view) != 0);
            // Kept as the opposite of the view's setting, so both must be changed together.
            ignoreKeys = jdataview_getkeyfocusable(view) == 0;
            break;
        case Note::borderchanged:
            if (table) {
                table->setOutlineThickness(static_cast<int>(jdataview_getborderthickness(view)));
                jrgba c;
                // The outline keeps its present colour when the view has none to give.
                if (jdataview_getbordercolor(view, &c))
                    table->setColour(
                        juce::ListBox::outlineColourId,
                        juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                                    static_cast<float>(c.blue), static_cast<float>(c.alpha)));
            }
            break;
        case Note::wantfree:
            // Only noted here. From now on notifyEndChange sends nothing more to the client, even
            // for a change that was already begun.
            wantFree = true;
            break;
        case Note::showallcolumns:
            if (table) showInvisibleColumns();
            break;
        case Note::usecharheight:
            useFontHeight = false;
            break;
        case Note::columnheaderheightchanged:
            if (table) table->setHeaderHeight(juce::roundToInt(jdataview_getcolumnheaderheight(view)));
            resized();
            update = true;
            break;
    }
    return true;
}

// ---- columns ------------------------------------------------------------------------------------

void DataViewComponent::initializeTable()
{
    for (jcolumn *c : *view->columns) addColumn(c);
}

int DataViewComponent::determineColumnFlags(jcolumn *c)
{
    using H = juce::TableHeaderComponent;
    int flags = 0;
    if (!c->hidden) flags |= H::visible;
    // A column whose limits leave no room cannot be dragged wider: 50 to 50 is fixed, 50 to 200 is
    // resizable. Further down, an initial sort is marked only on a column that may be sorted at
    // all.
    if (c->minwidth < c->maxwidth) flags |= H::resizable;
    if (c->draggable) flags |= H::draggable;
    if (c->hideable) flags |= H::appearsOnColumnMenu;
    if (c->sortable) flags |= H::sortable;
    if (c->initiallysorted && c->sortable) flags |= H::sortedForwards;
    return flags;
}

void DataViewComponent::addColumn(jcolumn *c)
{
    juce::TableHeaderComponent &header = table->getHeader();
    const int id = static_cast<int>(c->id);
    // The header must hold an id only once. A caller that wants new flags or limits to take effect
    // therefore has to remove the column before adding it again.
    if (header.getIndexOfColumnId(id, false) >= 0) return;
    // An index of -1 appends the column at the right. That is also the result when insertbefore
    // names no column of the view, or one that the header does not hold yet, because the lookup
    // then answers -1 as well.
    int at = -1;
    if (jcolumn *before = c->insertbefore ? jdataview_getnamedcolumn(view, c->insertbefore) : nullptr)
        at = header.getIndexOfColumnId(static_cast<int>(before->id), false);
    header.addColumn(c->label->name, id, static_cast<int>(c->width), static_cast<int>(c->minwidth),
                     static_cast<int>(c->maxwidth), determineColumnFlags(c), at);
}

void DataViewComponent::showInvisibleColumns()
{
    for (jcolumn *c : *view->columns)
        if (c->hidden) {
            // The column's own record is changed before the header, so the two agree when the
            // header reports the change and updateColumnVisibility copies its state back.
            c->hidden = 0;
            table->getHeader().setColumnVisible(static_cast<int>(c->id), true);
        }
}

void DataViewComponent::updateColumnVisibility()
{
    juce::TableHeaderComponent &header = table->getHeader();
    // Hidden columns are counted as well, since they are just the ones whose state may have
    // changed. This carries the user's choice in the header's menu back to the view's columns; an
    // id the view does not know is passed over.
    const int n = header.getNumColumns(false);
    for (int i = 0; i < n; ++i) {
        const int id = header.getColumnIdOfIndex(i, false);
        if (jcolumn *c = jdataview_id2column(view, id)) jcolumn_setvisible(c, header.isColumnVisible(id));
    }
}

void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *)
{
    if (table) updateColumnVisibility();
}

void DataViewComponent::sortColumn(int id, bool forward)
{
    juce::TableHeaderComponent &header = table->getHeader();
    // setSortColumnId does nothing when the column and the direction stay the same, so sorting
    // again after the data has changed needs reSortTable. Either way the header then reports the
    // sort, and sortOrderChanged does the work.
    if (header.getSortColumnId() == id && header.isSortedForwards() == forward)
        header.reSortTable();
    else
        header.setSortColumnId(id, forward);
}

void DataViewComponent::resort()
{
    juce::TableHeaderComponent &header = table->getHeader();
    // A sort column of 0 means that the table is not sorted, and the rows then stay in the
    // client's order.
    if (header.getSortColumnId() != 0) sortColumn(header.getSortColumnId(), header.isSortedForwards());
}

void DataViewComponent::sortOrderChanged(int columnId, bool forwards)
{
    // The view sorts its rows by column name. The row numbers then stand for other row ids, so the
    // list box must update its content to give each cell the right row.
    jdataview_sort(view, jdataview_id2colname(view, columnId), forwards ? 1 : 0);
    if (table) table->updateContent();
}

// ---- cells and their components -----------------------------------------------------------------

juce::Component *DataViewComponent::newCustomComponent(int kind, long options, symbol *label)
{
    DataTableComponent *made = nullptr;
    switch (kind) {
        case JCOLUMN_COMPONENT_CHECKBOX:
            made = new CheckBoxCustomComponent(this, options, label);
            break;
        case JCOLUMN_COMPONENT_SLIDER:
            made = new SliderCustomComponent(this, options, label);
            break;
        case JCOLUMN_COMPONENT_TEXTLABEL:
            made = new LabelCustomComponent(this, options, label);
            break;
        case JCOLUMN_COMPONENT_MENU:
            made = new MenuCustomComponent(this, options, label);
            break;
        case JCOLUMN_COMPONENT_COLOR:
            made = new ColorCustomComponent(this, options, label);
            break;
        default:
            return nullptr;
    }
    // The bit applies to every kind, so it is handled here once and not in each class.
    // refreshComponentForSectionCell applies it again when it reuses a component for another row.
    if (options & kCellStartsDisabled) made->setEnabled(false);
    return made;
}

namespace {

// Whether a cell's component is of the class a kind makes: a client may give a row
// another kind for the same row id.
bool is_of_kind(DataTableComponent *c, long kind)
{
    // The match is by class and not by a stored number. A kind not listed matches nothing, so a
    // component that was there is replaced.
    switch (kind) {
        case JCOLUMN_COMPONENT_CHECKBOX:
            return dynamic_cast<CheckBoxCustomComponent *>(c) != nullptr;
        case JCOLUMN_COMPONENT_SLIDER:
            return dynamic_cast<SliderCustomComponent *>(c) != nullptr;
        case JCOLUMN_COMPONENT_TEXTLABEL:
            return dynamic_cast<LabelCustomComponent *>(c) != nullptr;
        case JCOLUMN_COMPONENT_MENU:
            return dynamic_cast<MenuCustomComponent *>(c) != nullptr;
        case JCOLUMN_COMPONENT_COLOR:
            return dynamic_cast<ColorCustomComponent *>(c) != nullptr;
        default:
            return false;
    }
}

}  // namespace

// A cell keeps its component while it shows the same row id with the same kind: the
// list box hands components round as rows scroll, so only the cells on screen have one.
juce::Component *DataViewComponent::refreshComponentForSectionCell(void *section, int row, int column, bool,
                                                                   juce::Component *existing)
{
    if (!view) {
        // The list box hands over its component for good: each path through this method either
        // returns it or deletes it. A path that did neither would leak it, and one that did both
        // would leave the list box with a dead pointer.
        delete existing;
        return nullptr;
    }
    symbol *colname = jdataview_id2colname(view, column);
    jcolumn *c = jdataview_id2column(view, column);
    void *rowid = jdataview_id2row(view, section, row);
    long options = 0, kind = 0;
    symbol *label = S("");
    // With a component message the client chooses for each cell, so rows of one column may differ
    // in kind and options. Otherwise the whole column has one kind, with options 0.
    if (c && c->rowcomponentmsg)
        kind = jdataview_getcellcomponent(view, colname, rowid, &options, &label);
    else if (c)
        kind = c->component;
    auto *cell = dynamic_cast<DataTableComponent *>(existing);
    // A component that is not one of the table's own cell classes makes the cast answer null; it
    // is deleted and a new one is made below. Deleting null, when nothing was there, is harmless.
    if (kind == JCOLUMN_COMPONENT_NONE || !cell) {
        delete existing;
        existing = cell = nullptr;
        if (kind == JCOLUMN_COMPONENT_NONE) return nullptr;
    }
    const bool wasEditing = cell && cell->isEditing();
    if (cell && cell->getRowRef() != rowid) {
        // Another row scrolled into this place: a component made the same way serves
        // it, starting as a new one would.
        if (wasEditing || !is_of_kind(cell, kind) || cell->getOptions() != static_cast<int32_t>(options) ||
            cell->getLabel() != label) {
            delete cell;
            cell = nullptr;
        } else {
            // Set either way and not only to false, because the row that used the component before
            // may have left it disabled.
            cell->setEnabled((options & kCellStartsDisabled) == 0);
        }
    } else if (cell && !is_of_kind(cell, kind)) {
        delete cell;
        cell = nullptr;
    }
    if (!cell)
        cell = dynamic_cast<DataTableComponent *>(newCustomComponent(static_cast<int>(kind), options, label));
    if (!cell) return nullptr;
    if (table)
        if (juce::Component *rc = table->getSectionRowComponent(section, row))
            rc->setMouseClickGrabsKeyboardFocus(false);
    // The place and the row id are set before initialize, so a cell that reads its value there
    // asks for its own and not for that of the row it showed before.
    cell->setSectionRowAndColumn(section, row, column);
    cell->setRowRef(rowid);
    cell->initialize();
    if (wasEditing) cell->edit();
    return cell;
}

void DataViewComponent::refreshCell(void *section, int row, int column)
{
    if (!table) return;
    juce::Component *existing = table->getSectionCellComponent(section, column, row);
    // The component is only looked for, to see whether the cell is on screen. It must not be used
    // after updateContent, which may replace it through refreshComponentForSectionCell.
    if (!existing) return;
    table->updateContent();
    table->repaint(table->getSectionCellPosition(section, column, row, true));
}

void DataViewComponent::refreshCustomComponentsForRowInSection(void *section, int row, bool)
{
    if (!table) return;
    juce::Component *rc = table->getSectionRowComponent(section, row);
    if (!rc) return;
    for (int i = rc->getNumChildComponents(); --i >= 0;) {
        juce::Component *child = rc->getChildComponent(i);
        // JUCE's table marks each cell component with its column's id under this name. A child
        // without the mark gives 0, and as column ids start above 0 it is skipped.
        const int id = static_cast<int>(child->getProperties()["_tableColumnId"]);
        if (id > 0) refreshCell(section, row, id);
    }
}

void DataViewComponent::enableRowInSection(void *section, int row, bool enabled)
{
    if (!table) return;
    juce::TableHeaderComponent &header = table->getHeader();
    // Only the visible columns are gone through, and of those only cells with a component are
    // changed. The setting lives in the component and is stored nowhere here.
    for (int i = 0; i < header.getNumColumns(true); ++i)
        setSectionCellEnabled(section, row, header.getColumnIdOfIndex(i, true), enabled);
}

void DataViewComponent::setSectionCellEnabled(void *section, int row, int column, bool enabled)
{
    if (!table) return;
    // A cell that is drawn without a component has a placeholder of the table's own, which carries
    // this mark and is left alone.
    if (juce::Component *c = table->getSectionCellComponent(section, column, row))
        if (!c->getProperties().contains("_accessiblePlaceholder")) c->setEnabled(enabled);
}

// ---- queries -------------------------------------------------------------------------------------

void **DataViewComponent::getSelection()
{
    if (!table) return nullptr;
    juce::SparseSet<int> rows;
    void *section = nullptr;
    table->getSelectedRowsAndSection(rows, section);
    // No table, no selected row and no section all give null, so a caller never receives an empty
    // list.
    if (rows.isEmpty() || !section) return nullptr;
    std::vector<void *> ids;
    for (int i = 0; i < rows.size(); ++i)
        if (void *id = jdataview_id2row(view, section, rows[i])) ids.push_back(id);
    if (ids.empty()) return nullptr;
    // One place more than there are ids, for the closing null: three rows give four pointers. The
    // array comes from sysmem_newptr and nothing here keeps it, so it belongs to the caller; the
    // row ids in it stay the client's.
    auto **out = static_cast<void **>(sysmem_newptr(static_cast<long>((ids.size() + 1) * sizeof(void *))));
    if (!out) return nullptr;
    std::copy(ids.begin(), ids.end(), out);
    out[ids.size()] = nullptr;
    return out;
}

void **DataViewComponent::getRowsForSection(void *section, long *count)
{
    return jdataview_section_getallrows(view, section, count);
}

long DataViewComponent::selectedRowCount()
{
    return table ? table->getNumSelectedRows() : 0;
}

void DataViewComponent::deselect()
{
    if (table) table->deselectAllRows();
}

long DataViewComponent::getSortColumn()
{
    return table ? table->getHeader().getSortColumnId() : 0;
}

int DataViewComponent::getColumnIdOfIndex(int index, bool onlyVisible)
{
    return table ? table->getHeader().getColumnIdOfIndex(index, onlyVisible) : 0;
}

juce::ScrollBar *DataViewComponent::getHorizScrollBar()
{
    return table ? &table->getHorizontalScrollBar() : nullptr;
}

juce::ScrollBar *DataViewComponent::getVertScrollBar()
{
    return table ? &table->getVerticalScrollBar() : nullptr;
}

void DataViewComponent::appendColumnInfo(struct _dictionary *d)
{
    if (!table || !d) return;
    juce::TableHeaderComponent &header = table->getHeader();
    for (int i = 0; i < header.getNumColumns(false); ++i) {
        const int id = header.getColumnIdOfIndex(i, false);
        jcolumn *c = jdataview_id2column(view, id);
        if (!c) continue;
        // One entry for each column under its name: a visible column 120 wide gives 120, a hidden
        // one 0. Hidden columns are thus still listed, and 0 tells them apart.
        dictionary_appendlong(d, c->name, header.isColumnVisible(id) ? header.getColumnWidth(id) : 0);
    }
}

// The component the patcher view gives as its own when that one follows a zoom, else
// the canvas the view shows the table on.
ZoomController *DataViewComponent::getZoomController()
{
    if (!patcherView) return nullptr;
    // Stays null if the view lacks the method. The cast of null is null too, so the search then
    // goes on to the canvas.
    juce::Component *shown = nullptr;
    if (zgetfn(patcherView, S("getcomponent"))) object_method(patcherView, S("getcomponent"), &shown);
    if (auto *zoomable = dynamic_cast<ZoomableComponent *>(shown)) return &zoomable->getZoomController();
    auto *canvas = dynamic_cast<PatcherComponent *>(patcherComponent.getComponent());
    return canvas ? &canvas->getZoomController() : nullptr;
}

void DataViewComponent::setScrollBarsShown(bool vertical, bool horizontal)
{
    if (table) table->getViewport()->setScrollBarsShown(vertical, horizontal);
}

void DataViewComponent::scrollToCell(void *section, long row, long columnId)
{
    if (!table) return;
    table->scrollToEnsureSectionRowIsOnscreen(section, static_cast<int>(row));
    // Asked for after the vertical scroll and in the content's own coordinates, so it can be
    // compared with the viewport's position below.
    const juce::Rectangle<int> cell =
        table->getSectionCellPosition(section, static_cast<int>(columnId), static_cast<int>(row), false);
    if (!cell.isEmpty()) {
        juce::Viewport *vp = table->getViewport();
        const int x = vp->getViewPositionX();
        // Scrolls sideways only as far as needed. With the view at 100 and 200 wide, a cell from
        // 40 to 90 moves it to 40, and one from 350 to 420 moves it to 420 - 200 = 220; a cell
        // within 100 to 300 leaves it alone. The left edge is tested first, so it wins for a cell
        // wider than the view.
        if (cell.getX() < x)
            vp->setViewPosition(cell.getX(), vp->getViewPositionY());
        else if (cell.getRight() > x + vp->getViewWidth())
            vp->setViewPosition(cell.getRight() - vp->getViewWidth(), vp->getViewPositionY());
    }
}

void DataViewComponent::scrollToSectionHeader(void *section)
{
    if (table) table->scrollToSectionHeader(section);
}

void DataViewComponent::selectRowInSection(void *section, long row, bool replace)
{
    if (table) table->selectRowInSection(section, static_cast<int>(row), false, replace);
}

// ---- values for the cell components ---------------------------------------------------------------

int DataViewComponent::getSectionCellText(void *section, int row, int column, char *out, int size)
{
    // Like the methods below, this turns the column id into a name and the row number into a row
    // id at each call. Nothing is kept between calls, since a sort or a new row can give the same
    // number to another row.
    return static_cast<int>(jdataview_getcelltext(view, jdataview_id2colname(view, column),
                                                  jdataview_id2row(view, section, row), out, size));
}

juce::Colour DataViewComponent::getSectionCellTextColour(void *section, int row, int column)
{
    // Starts as fully clear black, which is the answer if the call leaves it untouched.
    jrgba c{0, 0, 0, 0};
    jdataview_getcelltextcolor(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                               &c);
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

long DataViewComponent::getSectionCellTextStyle(void *section, int row, int column)
{
    long style = 0, second = 0;
    jdataview_getcelltextstyle(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                               &style, &second);
    return style;
}

int DataViewComponent::getSectionCellIndent(void *section, int row, int column)
{
    return static_cast<int>(jdataview_getcellindent(view, jdataview_id2colname(view, column),
                                                    jdataview_id2row(view, section, row)));
}

bool DataViewComponent::canEditSectionCell(void *section, int row, int column)
{
    return jdataview_getcelleditable(view, jdataview_id2colname(view, column),
                                     jdataview_id2row(view, section, row)) != 0;
}

namespace {

bool first_value(jdataview *view, void *section, int row, int column, atom &out)
{
    atom values[16];
    // The count goes in as the room in the array. A nonzero status or a count below 1 means there
    // is no value, and out is then left unset, so callers must test the answer before they read
    // it.
    long count = 16;
    if (jdataview_getcellvalue(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                               &count, values) != 0 ||
        count < 1)
        return false;
    out = values[0];
    return true;
}

}  // namespace

int DataViewComponent::getSectionCellIntegerValue(void *section, int row, int column)
{
    atom a;
    return first_value(view, section, row, column, a) ? static_cast<int>(atom_getlong(&a)) : 0;
}

double DataViewComponent::getSectionCellDoubleValue(void *section, int row, int column)
{
    atom a;
    return first_value(view, section, row, column, a) ? atom_getfloat(&a) : 0.0;
}

void DataViewComponent::setSectionCellValues(void *section, int row, int column, long count, atom *values)
{
    // All the setters below end here, so this is the one place where a cell's value goes out to
    // the view.
    jdataview_setcellvalue(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                           count, values);
}

void DataViewComponent::setSectionCellIntegerValue(void *section, int row, int column, int v)
{
    atom a;
    atom_setlong(&a, v);
    setSectionCellValues(section, row, column, 1, &a);
}

void DataViewComponent::setSectionCellDoubleValue(void *section, int row, int column, double v)
{
    atom a;
    atom_setfloat(&a, v);
    setSectionCellValues(section, row, column, 1, &a);
}

void DataViewComponent::setSectionCellTextValue(void *section, int row, int column, const char *text,
                                                bool asSymbol, bool asString)
{
    if (!text) return;
    atom a;
    // There are three forms, tried in this order: one string object, one symbol, or the text
    // parsed into atoms. If both flags are set, the string wins.
    if (asString) {
        // The client copies what it keeps: the string is the sender's.
        string *s = string_new(text);
        if (!s) return;
        atom_setobj(&a, s);
        setSectionCellValues(section, row, column, 1, &a);
        object_free(s);
        return;
    }
    if (asSymbol) {
        atom_setsym(&a, gensym(text));
        setSectionCellValues(section, row, column, 1, &a);
        return;
    }
    // Parsing can give several values: "10 20" is sent as two atoms, where the symbol form would
    // send one. If it fails nothing is sent, but a buffer that was handed out is freed all the
    // same.
    long count = 0;
    atom *parsed = nullptr;
    if (atom_setparse(&count, &parsed, text) == 0) setSectionCellValues(section, row, column, count, parsed);
    if (parsed) sysmem_freeptr(parsed);
}

int DataViewComponent::getSectionCellTextLength(void *section, int row, int column, int *length)
{
    long n = 0;
    const long status = jdataview_getcelltextlength(view, jdataview_id2colname(view, column),
                                                    jdataview_id2row(view, section, row), &n);
    // Held between 0 and 1073741824 so that it fits an int: a negative length becomes 0, and a
    // very large one cannot wrap round to a negative number. The status is answered separately.
    if (length) *length = static_cast<int>(juce::jlimit<long>(0, 1L << 30, n));
    return static_cast<int>(status);
}

namespace {

// Whether the client has the method: the room a caller presets in a count stays
// untouched when it has not, and must not be taken for an answer.
bool client_answers(jdataview *view, const char *selector)
{
    object *client = view ? jdataview_getclient(view) : nullptr;
    return client && zgetfn(client, gensym(selector)) != nullptr;
}

}  // namespace

int DataViewComponent::getSectionCellValues(void *section, int row, int column, long *count, atom *values)
{
    // Without the client's method the count is set to 0, so the room the caller put there is not
    // read as a number of values. The -1 tells this apart from the view's own answer.
    if (!client_answers(view, "getcellvalue")) {
        if (count) *count = 0;
        return -1;
    }
    return static_cast<int>(jdataview_getcellvalue(view, jdataview_id2colname(view, column),
                                                   jdataview_id2row(view, section, row), count, values));
}

int DataViewComponent::getSectionCellUnitSyms(void *section, int row, int column, long *count, atom **units)
{
    return static_cast<int>(jdataview_getcellunitsyms(view, jdataview_id2colname(view, column),
                                                      jdataview_id2row(view, section, row), count, units));
}

int DataViewComponent::getSectionCellMenu(void *section, int row, int column, long *count, atom *items,
                                          char **enabled, int *ticked)
{
    if (!client_answers(view, "getcellmenu")) {
        if (count) *count = 0;
        return -1;
    }
    // The caller's tick goes in as the starting value and -1 stands in when none is given. The
    // limits further down let -1 through but turn anything lower into -1, and keep the result
    // within an int.
    long current = ticked ? *ticked : -1;
    const long status =
        jdataview_getcellmenu(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                              count, items, enabled, &current);
    if (ticked) *ticked = static_cast<int>(juce::jlimit<long>(-1, 1L << 30, current));
    return static_cast<int>(status);
}

int DataViewComponent::getSectionCellFileTypes(void *section, int row, int column, long *count,
                                               uint32_t **types, char *mustFree)
{
    return static_cast<int>(jdataview_getcellfiletypes(view, jdataview_id2colname(view, column),
                                                       jdataview_id2row(view, section, row), count, types,
                                                       mustFree));
}

juce::String DataViewComponent::getSectionCellFilterVal(void *section, int row, int column)
{
    symbol *s = jdataview_getcellfilterval(view, jdataview_id2colname(view, column),
                                           jdataview_id2row(view, section, row));
    return s && s->name ? juce::String::fromUTF8(s->name) : juce::String();
}

int DataViewComponent::getSectionCellDescription(void *section, int row, int column, char *out)
{
    if (!out) return 0;
    // The caller's buffer must hold kCellDescription bytes. The first byte is cleared so that an
    // untouched buffer reads as empty, and the last one is cleared after the call so that the text
    // ends within the buffer whatever was written.
    out[0] = 0;
    jdataview_getcelldescription(view, jdataview_id2colname(view, column),
                                 jdataview_id2row(view, section, row), out);
    out[kCellDescription - 1] = 0;
    return 0;
}

int DataViewComponent::getSectionCellIcon(void *section, int row, int column, struct _jsurface **icon)
{
    return static_cast<int>(jdataview_getcellicon(view, jdataview_id2colname(view, column),
                                                  jdataview_id2row(view, section, row), icon));
}

void DataViewComponent::notifyBeginChange(void *section, int row, int column)
{
    jdataview_begincellchange(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row));
}

void DataViewComponent::notifyEndChange(void *section, int row, int column)
{
    // The change itself may have made the client ask for the table's release or remove the column.
    // The end is then not sent, so a begin need not be followed by an end.
    if (wantFree || !jdataview_id2column(view, column)) return;
    jdataview_endcellchange(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row));
}

// ---- sections ----------------------------------------------------------------------------------------

int DataViewComponent::getNumRowsForSection(void *section)
{
    // The section methods ask the view each time and keep nothing here, so a change by the client
    // shows at the next question. A section is only a pointer handed back to the view.
    return static_cast<int>(jdataview_section_getnumrows(view, section));
}

int DataViewComponent::getNumSections()
{
    return static_cast<int>(jdataview_numsections(view));
}

void *DataViewComponent::getSectionAtIndex(int index)
{
    return jdataview_getnthsection(view, index);
}

bool DataViewComponent::isSectionOpen(void *section)
{
    return jdataview_section_isopen(view, section) != 0;
}

void DataViewComponent::sectionSetOpen(void *section, bool open)
{
    jdataview_section_setopen(view, section, open);
}

bool DataViewComponent::isSectionHeaderVisible(void *section)
{
    return jdataview_section_headervisible(view, section) != 0;
}

juce::String DataViewComponent::getSectionHeaderName(void *section)
{
    symbol *name = jdataview_section_getname(view, section);
    // A section without a name gets a blank header text.
    return name ? juce::String::fromUTF8(name->name) : juce::String();
}

// ---- fonts, focus and sizing -----------------------------------------------------------------------

void DataViewComponent::rebuildFont()
{
    symbol *name = fontName ? fontName : system_font_name();
    const juce::Font f = jfont_make_juce_font(name->name, false, false, fontSize);
    // The two calls read the same number differently. As a height, 12 is the whole line, ascent
    // and descent together; as a point height, 12 is the size of the type itself, so the line
    // usually comes out taller.
    font = useFontHeight ? f.withHeight(fontSize) : f.withPointHeight(fontSize);
}

void DataViewComponent::lookAndFeelChanged()
{
    // Only a table that uses the system font follows a change of it; a font the client chose by
    // name stays.
    if (!view || !jdataview_getusesystemfont(view)) return;
    fontName = system_font_name();
    rebuildFont();
}

// The list box inside takes the focus: the table gains it when any of its parts does
// and loses it when none holds it any more.
void DataViewComponent::followFocus()
{
    // The focus counts as held when this component or any part inside it has it. Moving from one
    // cell's editor to another therefore leaves the answer the same, and the client hears nothing
    // of it.
    const bool now = hasKeyboardFocus(true);
    if (now == hadFocus) return;
    // Stored before the client is told: if the client moves the focus during the call, followFocus
    // runs again inside it and must compare with the new state.
    hadFocus = now;
    // A table that takes no keys tells its client nothing of the focus.
    if (view && jdataview_getkeyfocusable(view)) {
        if (now)
            jdataview_focusgained(view, patcherView);
        else
            jdataview_focuslost(view, patcherView);
    }
    if (table) table->repaint();
}

void DataViewComponent::focusGained(FocusChangeType)
{
    followFocus();
}

void DataViewComponent::focusLost(FocusChangeType)
{
    followFocus();
}

void DataViewComponent::focusOfChildComponentChanged(FocusChangeType)
{
    followFocus();
}

bool DataViewComponent::hasKeyFocus()
{
    return hasKeyboardFocus(true);
}

void DataViewComponent::resized()
{
    // The inset is taken off on every side: with an inset of 4, a component of 200 by 100 gives
    // the table 192 by 92.
    if (table) table->setBounds(getLocalBounds().reduced(static_cast<int>(jdataview_getinset(view))));
}

void DataViewComponent::componentMovedOrResized(juce::Component &, bool, bool wasResized)
{
    // A mere move of the canvas changes nothing here, as only its width and height go into the
    // size.
    if (wasResized) applyContainerSize();
}

void DataViewComponent::applyContainerSize()
{
    if (!patcherComponent) return;
    object *box = nullptr;
    // Looks upwards for the nearest box around the table. Without one, box stays null and the view
    // is asked all the same.
    for (juce::Component *p = getParentComponent(); p; p = p->getParentComponent())
        if (auto *bc = dynamic_cast<BoxComponent *>(p)) {
            box = bc->getBox();
            break;
        }
    // The present size goes in and the view may replace it with the one it wants, given the box
    // and the canvas size. Only a nonzero answer is applied, and setSize then lays the table out
    // through resized.
    double w = getWidth(), h = getHeight();
    if (jdataview_containersize(view, box, &w, &h, patcherComponent->getWidth(),
                                patcherComponent->getHeight()))
        setSize(juce::roundToInt(w), juce::roundToInt(h));
}
