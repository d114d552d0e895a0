// The irregular list box with a small model: row geometry from line counts, the
// rows on screen, scrolling on selection, the selection rules and the keys.
#include "editor/components/irregularlistbox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives an IrregularListBox over a model whose rows are plain line counts, so that row positions,
// scrolling, selection and key handling can be checked as numbers. make() fills the model and
// builds a list with 10 pixels per line: a row of 3 lines is 30 pixels high, and expected
// positions can be worked out by hand. The tests then act on the list and read back its view
// position, its selection or what the model's callbacks recorded. The list points at the fixture's
// model, so after a test changes model.lines it calls updateContent() to make the list take the
// new rows.
class LinesModel : public juce::IrregularListBoxModel {
public:
    std::vector<int> lines;
    std::vector<int> changes;  // selectedRowsChanged arguments
    // -2 is neither a row nor the -1 the list uses for no row, so a callback that never ran can be
    // told from one given either.
    int returned = -2, deleted = -2;

    int getNumRows() override { return static_cast<int>(lines.size()); }
    int getLinesForRow(int row) override
    {
        // Rows outside the vector count as one line, so a query for a row that is gone after the
        // vector shrank does not index past its end.
        return row >= 0 && row < getNumRows() ? lines[static_cast<size_t>(row)] : 1;
    }
    void paintListBoxItem(int, juce::Graphics &, int, int, bool) override {}
    void selectedRowsChanged(int last) override { changes.push_back(last); }
    void returnKeyPressed(int last) override { returned = last; }
    void deleteKeyPressed(int last) override { deleted = last; }
};

class IrregularListBoxTest : public testing::Test {
protected:
    void make(std::vector<int> lines, int width = 200, int height = 100)
    {
        model.lines = std::move(lines);
        list = std::make_unique<juce::IrregularListBox>("test", &model);
        list->setVisible(true);
        list->setBounds(0, 0, width, height);
        list->setLineHeight(10);
        // Without scroll bars the rows keep the full width given, which is why getRowPosition can
        // be expected to return 200.
        list->getViewport()->setScrollBarsShown(false, false);
    }
    int viewY() const { return list->getViewport()->getViewPositionY(); }
    // getSelectedRow counts through the selection in ascending row order, so the result does not
    // show the order in which rows were selected.
    std::vector<int> selection() const
    {
        std::vector<int> out;
        for (int i = 0; i < list->getNumSelectedRows(); ++i) out.push_back(list->getSelectedRow(i));
        return out;
    }
    bool key(int code, juce::ModifierKeys mods = {})
    {
        return list->keyPressed(juce::KeyPress(code, mods, 0));
    }

    // Declared before the list so that it is destroyed after it; the list holds a pointer to this
    // model.
    LinesModel model;
    std::unique_ptr<juce::IrregularListBox> list;
};

}  // namespace

TEST_F(IrregularListBoxTest, RowGeometryFollowsLineCounts)
{
    // At 10 pixels a line the rows start at 0, 10, 40 and 60, and the last one ends at 70.
    make({1, 3, 2, 1});
    EXPECT_EQ(list->getRowHeight(1), 30);
    EXPECT_EQ(list->getRowTop(2), 40);
    EXPECT_EQ(list->getTotalHeight(), 70);
    // The two lookups differ on a boundary and past the end. y 40 is the bottom edge of row 1 and
    // the top of row 2, so first is 1 and containing is 2. From 70 on, first is held to the last
    // row, 3, while containing gives -1.
    const struct {
        int y, first, containing;
    } cases[] = {{0, 0, 0},  {9, 0, 0},  {10, 0, 1},  {11, 1, 1},
                 {40, 1, 2}, {69, 3, 3}, {70, 3, -1}, {500, 3, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(list->calculateFirstVisibleRow(c.y), c.first)
            << "a boundary counts the row above: y " << c.y;
        EXPECT_EQ(list->calculateRowContainingY(c.y), c.containing) << c.y;
    }
    EXPECT_EQ(list->calculateVisibleRows(0, 35), 3);
    EXPECT_EQ(list->calculateVisibleRows(0, 0), 1);
    EXPECT_EQ(list->getRowContainingPosition(5, 45), 2);
    EXPECT_EQ(list->getRowContainingPosition(-1, 45), -1);
    EXPECT_EQ(list->getRowContainingPosition(250, 45), -1);
    EXPECT_EQ(list->getRowPosition(2, false), juce::Rectangle<int>(0, 40, 200, 20));

    juce::IrregularListBox empty("empty", &model);
    model.lines.clear();
    empty.updateContent();
    EXPECT_EQ(empty.calculateFirstVisibleRow(0), -1);
}

TEST_F(IrregularListBoxTest, OneLineRowsActLikeAFixedHeightList)
{
    make(std::vector<int>(50, 1));
    for (int y : {0, 5, 10, 95, 100, 499}) EXPECT_EQ(list->calculateRowContainingY(y), y / 10) << y;
    list->selectRow(20);
    EXPECT_EQ(viewY(), 200) << "a keyboard jump of a page or more puts the row at the top";
    EXPECT_EQ(list->getRowContainingPosition(0, 0), 20);
    // Row 28 spans 280 to 290, inside the view's 200 to 300.
    list->selectRow(28);
    EXPECT_EQ(viewY(), 200) << "a row on screen keeps the view";
    // Row 31 ends at 320, so a view 100 pixels high has to start at 220 to show it whole.
    list->selectRow(31);
    EXPECT_EQ(viewY(), 220) << "a smaller step brings the row's bottom to the view's bottom";
}

TEST_F(IrregularListBoxTest, ClickingThePartlyVisibleLastRowDoesNotScrollButDownDoes)
{
    make({1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1}, 200, 95);
    list->selectRow(0);
    EXPECT_EQ(viewY(), 0);
    // Row 9 starts at 90: only its top 5 pixels show.
    list->selectRowsBasedOnModifierKeys(9, juce::ModifierKeys(), false);
    EXPECT_EQ(list->getLastRowSelected(), 9);
    EXPECT_EQ(viewY(), 0) << "a click keeps the view";
    // Row 8 spans 80 to 90 and is fully on screen, so selecting it leaves the view at 0 and the
    // down key alone causes the scroll to 15.
    list->selectRow(8);
    EXPECT_TRUE(key(juce::KeyPress::downKey));
    EXPECT_EQ(list->getLastRowSelected(), 9);
    EXPECT_EQ(viewY(), 110 - 95) << "the key brings the whole row in";
}

TEST_F(IrregularListBoxTest, ShrinkingWhileAtTheBottomKeepsTheLastRowThere)
{
    make(std::vector<int>(30, 1), 200, 100);
    list->selectRow(29);
    EXPECT_EQ(viewY(), 200);
    // 25 rows are 250 pixels high, so the view has to move back from 200 to 150; otherwise its
    // lower half would be blank.
    model.lines.resize(25);
    list->updateContent();
    EXPECT_EQ(viewY() + 100, 250) << "the last row's bottom at the view's bottom";
}

TEST_F(IrregularListBoxTest, SelectionRules)
{
    make(std::vector<int>(10, 1));
    list->setMultipleSelectionEnabled(true);
    // A range given backwards selects the same rows, 2 to 5, but the second argument becomes the
    // last selected row.
    list->selectRangeOfRows(5, 2);
    EXPECT_EQ(selection(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(list->getLastRowSelected(), 2);
    list->flipRowSelection(4);
    EXPECT_EQ(selection(), (std::vector<int>{2, 3, 5}));
    list->deselectRow(2);
    EXPECT_EQ(list->getLastRowSelected(), 3) << "the lowest remaining row";
    // Shift extends from the last selected row, 3, up to 7 and fills the gap left at row 4.
    list->selectRowsBasedOnModifierKeys(7, juce::ModifierKeys(juce::ModifierKeys::shiftModifier), false);
    EXPECT_EQ(selection(), (std::vector<int>{3, 4, 5, 6, 7}));
    list->selectRowsBasedOnModifierKeys(1, juce::ModifierKeys(juce::ModifierKeys::commandModifier), false);
    EXPECT_EQ(selection(), (std::vector<int>{1, 3, 4, 5, 6, 7}));
    list->selectRow(9);
    EXPECT_EQ(selection(), std::vector<int>{9});
    list->selectRow(42);
    EXPECT_TRUE(selection().empty()) << "an invalid row deselects all";
    EXPECT_EQ(list->getSelectedRow(3), -1);
}

TEST_F(IrregularListBoxTest, FewerRowsTrimTheSelectionAndTellOnce)
{
    make(std::vector<int>(10, 1));
    list->setMultipleSelectionEnabled(true);
    list->selectRangeOfRows(3, 8);
    // Drops the notice from selecting the range, so that what follows counts only those sent by
    // updateContent().
    model.changes.clear();
    model.lines.resize(5);
    list->updateContent();
    EXPECT_EQ(selection(), (std::vector<int>{3, 4}));
    // Row 8, the last selected, is gone, so the notice carries the lowest remaining row, 3.
    EXPECT_EQ(model.changes, std::vector<int>{3});
    model.changes.clear();
    list->updateContent();
    EXPECT_TRUE(model.changes.empty());
}

TEST_F(IrregularListBoxTest, Keys)
{
    make(std::vector<int>(40, 1));
    const int page = list->getNumRowsOnScreen();
    // Ten rows of 10 pixels fill the 100 pixel view, and the count is one more. Page down steps by
    // this count.
    EXPECT_EQ(page, 11);
    EXPECT_TRUE(key(juce::KeyPress::pageDownKey));
    EXPECT_EQ(list->getLastRowSelected(), page) << "from no selection, counting from 0";
    EXPECT_TRUE(key(juce::KeyPress::upKey));
    EXPECT_EQ(list->getLastRowSelected(), page - 1);
    EXPECT_TRUE(key(juce::KeyPress::endKey));
    EXPECT_EQ(list->getLastRowSelected(), 39);
    EXPECT_TRUE(key(juce::KeyPress::downKey));
    EXPECT_EQ(list->getLastRowSelected(), 39);
    EXPECT_TRUE(key(juce::KeyPress::homeKey));
    EXPECT_EQ(list->getLastRowSelected(), 0);
    EXPECT_EQ(viewY(), 0);
    EXPECT_TRUE(key(juce::KeyPress::pageUpKey));
    EXPECT_EQ(list->getLastRowSelected(), 0);
    EXPECT_TRUE(key(juce::KeyPress::returnKey));
    EXPECT_EQ(model.returned, 0);
    EXPECT_TRUE(key(juce::KeyPress::backspaceKey));
    EXPECT_EQ(model.deleted, 0);
    EXPECT_FALSE(key('x'));
    EXPECT_FALSE(key('a', juce::ModifierKeys::commandModifier)) << "select-all needs multiple selection";

    list->setMultipleSelectionEnabled(true);
    EXPECT_TRUE(key(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE(key(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(key('a', juce::ModifierKeys::commandModifier));
    EXPECT_EQ(list->getNumSelectedRows(), 40);
}

TEST_F(IrregularListBoxTest, RowComponentsAreRecycled)
{
    // Rows of two lines are 20 pixels high, so five fill the view; the limit of 7 leaves room for
    // partly shown ones.
    make(std::vector<int>(1000, 2));
    const int before = list->getViewport()->getViewedComponent()->getNumChildComponents();
    EXPECT_LE(before, 7);
    list->selectRow(900);
    EXPECT_LE(list->getViewport()->getViewedComponent()->getNumChildComponents(), before + 1)
        << "one row component per row on screen, whatever the number of rows";
}
