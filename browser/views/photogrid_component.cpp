// The photo grid's viewport and content: columns from the preferred cell width, cells
// placed edge to edge, the selection with the platform's modifier keys, and the menus,
// drags and mouse reports the content passes between its cells and the box. A cell
// added at the end is placed alone; the others move only when the side or the number
// of columns changes, so filling a large grid costs the same for every cell.
#include <algorithm>
#include <cstdint>

#include "browser/views/photogrid.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

}  // namespace

// ---- the viewport ---------------------------------------------------------------------------

PhotoGrid2Component::PhotoGrid2Component(t_photogrid *box, object *view)
    : box_(box), view_(view), content_(new PhotoGrid2ContentComponent(box, view))
{
    // The true passes ownership: the viewport deletes the content, so the destructor below has
    // nothing to do.
    setViewedComponent(content_, true);
    // The content is as wide as the viewport: only its rows scroll.
    setScrollBarsShown(true, false);
}

PhotoGrid2Component::~PhotoGrid2Component() = default;

void PhotoGrid2Component::resized()
{
    // Comes before the base class's work, so that the viewport settles its scroll bar and visible
    // area with the content's new size.
    layoutContent();
    juce::Viewport::resized();
}

void PhotoGrid2Component::layoutContent()
{
    const int W = getWidth();
    const long size = box_->itemsize ? box_->itemsize : 80;
    // At least two columns, however narrow the view. A width of 500 with the default size of 80
    // gives 6 columns, and each cell is then widened to share the width.
    const long columns = W <= 100 ? 2 : std::max(2L, W / size);
    // Must precede setSize, whose resized() places the cells by this number of columns.
    content_->setColumns(static_cast<int>(columns));
    const double cell = static_cast<double>(W) / static_cast<double>(columns);
    // A fill in progress keeps room for the results still to come: the content grows
    // once, not by a row at a time, which would tell every cell of a large grid again
    // and again that its parent changed size.
    const long n =
        content_->getNumCells() + static_cast<long>(std::max<atom_long>(0, box_->count - box_->next));
    // Rounded up: 20 cells in 6 columns take 4 rows, which at 83.33 each gives a height of 333.
    const long rows = n / columns + (n % columns ? 1 : 0);
    // The cap keeps the conversion to int in range for a huge count.
    const double height = std::min(static_cast<double>(rows) * cell, 1073741824.0);
    content_->setSize(W, std::max(100, static_cast<int>(height)));
}

// ---- the content ----------------------------------------------------------------------------

PhotoGrid2ContentComponent::PhotoGrid2ContentComponent(t_photogrid *box, object *view)
    : box_(box), view_(view)
{
}

// The content deletes only the cells it adopted, through owned_. The rest must forget this grid,
// or the cache would later hand them to a deleted owner. A cell that another grid has taken over
// meanwhile keeps its new owner.
PhotoGrid2ContentComponent::~PhotoGrid2ContentComponent()
{
    for (Photo2Component *cell : cells_)
        if (cell->getOwner() == this) cell->setOwner(nullptr);
    removeAllChildren();
}

void PhotoGrid2ContentComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce_color_from_jrgba(&box_->bgcolor));
}

// Whole pixels: 500 / 6 is 83, and the 2 pixels left over stay empty at the right.
int PhotoGrid2ContentComponent::side() const
{
    return columns_ > 0 ? getWidth() / columns_ : 0;
}

void PhotoGrid2ContentComponent::layoutCells(bool all)
{
    const int s = side();
    // With the same side and columns, the cells before laidOut_ are already in place, and only
    // those added since are positioned. A growth in height alone therefore moves nothing.
    if (s != laidSide_ || columns_ != laidColumns_) all = true;
    const int n = getNumCells();
    // Row by row: with 6 columns and a side of 83, cell 7 goes to x 83, y 83.
    for (int i = all ? 0 : laidOut_; i < n; ++i)
        cells_[static_cast<size_t>(i)]->setBounds((i % columns_) * s, (i / columns_) * s, s, s);
    laidOut_ = n;
    laidSide_ = s;
    laidColumns_ = columns_;
}

void PhotoGrid2ContentComponent::resized()
{
    if (cells_.empty()) return;
    layoutCells(false);
    if (box_->imagesupplier) {
        const int s = side();
        // The supplier hears the cell side at each resize of a grid that has cells, even if only
        // the height changed.
        object_method(box_->imagesupplier, gensym("imagedimensions"), as_arg(s), as_arg(s));
    }
}

// The new cell's index is the count before it is added. It is not put in owned_, so something else
// must take charge of deleting it: the cache through store, or this grid through adopt.
Photo2Component *PhotoGrid2ContentComponent::addItem(const juce::String &name, short path)
{
    auto *cell = new Photo2Component(this, getNumCells(), name, path);
    addAndMakeVisible(cell);
    cells_.push_back(cell);
    // Becoming visible at its place repaints the new cell's area; the rest is unchanged.
    layoutCells(false);
    return cell;
}

void PhotoGrid2ContentComponent::addExistingItem(Photo2Component *cell)
{
    // Takes the cell out of any other parent as well, since a component has one parent at a time.
    addAndMakeVisible(cell);
    cell->setIndex(getNumCells());
    cell->setOwner(this);
    cell->setPreviewCurrent(false);
    cells_.push_back(cell);
    layoutCells(false);
}

void PhotoGrid2ContentComponent::adopt(Photo2Component *cell)
{
    // From here the grid deletes the cell, in clear or on its own destruction, so a cell must be
    // adopted only once.
    if (cell) owned_.emplace_back(cell);
}

void PhotoGrid2ContentComponent::clear()
{
    // All at once: one by one, each removal would search the children for the cell.
    removeAllChildren();
    for (Photo2Component *cell : cells_) cell->setOwner(nullptr);
    cells_.clear();
    // Deletes the adopted cells, so it has to follow the loop above, which still uses them, and
    // the emptying of cells_.
    owned_.clear();
    // The next cell added starts again at the top left.
    laidOut_ = 0;
    selection_.clear();
    lastSelected_ = -1;
    preview_ = -1;
    repaint();
}

Photo2Component *PhotoGrid2ContentComponent::getCell(int index) const
{
    // Out-of-range indices give null, which lets callers pass preview_ while it is -1.
    return index >= 0 && index < getNumCells() ? cells_[static_cast<size_t>(index)] : nullptr;
}

void PhotoGrid2ContentComponent::invalidatePreview()
{
    // The repaint makes the cell ask for its next frame.
    if (Photo2Component *cell = getCell(preview_)) cell->repaint();
}

// ---- mouse, menus and drags -------------------------------------------------------------------

void PhotoGrid2ContentComponent::handleMouse(int index, int clicks, juce::ModifierKeys mods, bool down)
{
    if (cells_.empty()) return;
    // The selection changes before the box is told, so a box that looks at it while handling
    // "mouse" finds the new one.
    if (down) selectItemsBasedOnModifierKeys(index, mods, false);
    object_method(box_, gensym("mouse"), as_arg(index), as_arg(clicks), as_arg(down ? 1 : 0));
}

void PhotoGrid2ContentComponent::handleMouseTrack(int index)
{
    if (!cells_.empty()) object_method(box_, gensym("mousetrack"), as_arg(index));
}

void PhotoGrid2ContentComponent::getContextMenu(int index, juce::PopupMenu &menu)
{
    long count = 0;
    symbol **items = nullptr;
    object_method(box_, gensym("getcontextmenu"), as_arg(index), &count, &items);
    if (count <= 0 || !items) return;
    // A null item is skipped but keeps its number: with the second of three null, the ids are 1
    // and 3, still matching the box's positions.
    for (long i = 0; i < count; ++i)
        if (items[i]) menu.addItem(static_cast<int>(i + 1), juce::String::fromUTF8(items[i]->name), true);
}

juce::String PhotoGrid2ContentComponent::getDragDescriptionForSelectedItems()
{
    jdrag *drag = nullptr;
    for (int n = 0, index; (index = getSelectedItem(n)) >= 0; ++n) {
        object *source = nullptr;
        object_method(box_, gensym("getdrag"), as_arg(index), &source);
        if (!source) continue;
        // Made at the first source found, so a selection without sources gives an empty string and
        // no drag starts.
        if (!drag) drag = jdrag_new();
        jdrag_addsource(drag, source, nullptr);
    }
    return drag ? juce::String(jdrag_tostring(drag)) : juce::String();
}

// Paints the selected cells into one image that spans their rows and columns, with gaps left
// transparent. `offset` is where the cell `index` lies in it. With 4 columns and cells 2 and 5
// selected, the image is 2 x 2 cells, and dragging cell 5 gives an offset of (0, s).
juce::Image PhotoGrid2ContentComponent::getDragImageForSelectedItems(int index, juce::Point<int> &offset)
{
    offset = {0, 0};
    const int s = side();
    if (selection_.getNumRanges() == 0 || s <= 0 || columns_ <= 0) return {};
    const int lo = selection_.getRange(0).getStart();
    const int hi = selection_.getRange(selection_.getNumRanges() - 1).getEnd();
    int firstRow = lo / columns_, lastRow = firstRow, firstColumn = lo % columns_, lastColumn = firstColumn;
    // The set is ordered, so its ends give the first and last row. The columns need a walk over
    // the items, because a middle item may lie furthest left or right.
    if (hi - lo >= 2) {
        lastRow = (hi - 1) / columns_;
        firstColumn = columns_;
        lastColumn = -1;
        for (int n = 0, i; (i = getSelectedItem(n)) >= 0; ++n) {
            firstColumn = std::min(firstColumn, i % columns_);
            lastColumn = std::max(lastColumn, i % columns_);
        }
        const int row = index / columns_, column = index % columns_;
        if (index != lo && row > firstRow) offset.y = (row - firstRow) * s;
        if (firstColumn < column) offset.x = (column - firstColumn) * s;
    }
    juce::Image image(juce::Image::ARGB, (lastColumn - firstColumn + 1) * s, (lastRow - firstRow + 1) * s,
                      true);
    juce::Graphics g(image);
    for (int n = 0, i; (i = getSelectedItem(n)) >= 0; ++n) {
        Photo2Component *cell = getCell(i);
        if (!cell) continue;
        const juce::Image one = cell->getDragImage();
        g.drawImage(one, (i % columns_ - firstColumn) * s, (i / columns_ - firstRow) * s, s, s, 0, 0, s, s);
    }
    return image;
}

// ---- selection --------------------------------------------------------------------------------

void PhotoGrid2ContentComponent::selectItemsBasedOnModifierKeys(int index, juce::ModifierKeys mods,
                                                                bool isMouseUp)
{
    if (multiple_ && mods.isCommandDown()) {
        // Command toggles the one cell and leaves the others as they are.
        if (isSelected(index))
            deselectItem(index);
        else
            selectItemInternal(index, false);
    } else if (multiple_ && mods.isShiftDown() && lastSelected_ >= 0) {
        // Shift extends from the cell last selected; without one, the click falls through to the
        // cases below.
        selectRangeOfItems(lastSelected_, index);
    } else if (mods.isPopupMenu() && isSelected(index)) {
        return;
    } else {
        // A press on an already selected cell keeps the whole selection, so that a drag can carry
        // it all. Any other plain press leaves just the pressed cell selected.
        selectItemInternal(index, !(multiple_ && !isMouseUp && isSelected(index)));
    }
}

void PhotoGrid2ContentComponent::selectItemInternal(int index, bool deselectOthers)
{
    if (!multiple_) deselectOthers = true;
    // Nothing to do when the cell is selected and there are no others to drop.
    if (isSelected(index) && (!deselectOthers || selection_.size() <= 1)) return;
    if (index >= 0 && index < getNumCells()) {
        if (deselectOthers) selection_.clear();
        selection_.addRange({index, index + 1});
        repaint();
        lastSelected_ = index;
    } else if (deselectOthers) {
        // An index that names no cell clears the selection, but only when the others were to go
        // anyway.
        deselectAllItems();
    }
}

void PhotoGrid2ContentComponent::selectRangeOfItems(int from, int to)
{
    if (from == to || !multiple_ || cells_.empty()) return;
    const int last = getNumCells() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, 0, last);
    selection_.addRange({std::min(from, to), std::max(from, to) + 1});
    // `to` is taken out so that selectItemInternal does not return early: it puts the cell back,
    // repaints and makes it lastSelected_. From 2 to 5, cells 2 to 4 stay and 5 is added last.
    // Cells selected earlier remain selected.
    selection_.removeRange({to, to + 1});
    selectItemInternal(to, false);
}

void PhotoGrid2ContentComponent::firstSelectedBecomesLast()
{
    // selection_[0] is the lowest index, not the earliest click.
    lastSelected_ = selection_.isEmpty() ? -1 : selection_[0];
}

void PhotoGrid2ContentComponent::deselectItem(int index)
{
    if (!isSelected(index)) return;
    selection_.removeRange({index, index + 1});
    // Keeps lastSelected_ on a selected cell, or at -1, since the next Shift click extends from
    // it.
    if (lastSelected_ == index) firstSelectedBecomesLast();
    repaint();
}

void PhotoGrid2ContentComponent::deselectAllItems()
{
    if (selection_.isEmpty()) return;
    selection_.clear();
    lastSelected_ = -1;
    repaint();
}

void PhotoGrid2ContentComponent::setSelectedItems(const juce::SparseSet<int> &items)
{
    selection_ = items;
    // Indices below 0 or past the last cell name no cell.
    if (!selection_.isEmpty() && selection_[0] < 0) selection_.removeRange({selection_[0], 0});
    // The set is sorted, so testing its last index is enough. With 10 cells and a selection of 3
    // and 12, the range 10 to 12 is removed and 3 stays.
    if (const int n = getNumCells(); !selection_.isEmpty() && selection_[selection_.size() - 1] >= n)
        selection_.removeRange({n, selection_[selection_.size() - 1] + 1});
    if (!selection_.contains(lastSelected_)) firstSelectedBecomesLast();
    repaint();
}

int PhotoGrid2ContentComponent::getSelectedItem(int n) const
{
    // The -1 past the end is what stops the loops that walk the selection.
    return n >= 0 && n < selection_.size() ? selection_[n] : -1;
}
