// The sectioned table list box with a small section model: flat rows mapped to sections
// (headers, closed sections, the default showing count), the keyboard walk, the
// show-more texts, header clicks and keys that reach the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/components/hierarchicaltablelistbox.h"
#include "editor/components/sectionrows.h"

namespace {

// A showing count of 0 sets no limit: section "a" leaves it at 0 and shows all of its 3 rows.
struct Section {
    std::string name;
    int rows;
    bool open, header, all = false;
    int showing = 0;
};

// The model hands out pointers into its own vector as the opaque section handles. Adding or
// replacing sections can make those pointers stale, so a test that changes the vector calls
// updateContent before it uses the box again.
class Model : public HierarchicalTableListBoxModel {
public:
    std::vector<Section> sections;
    std::vector<std::string> log;

    int getNumSections() override { return static_cast<int>(sections.size()); }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? &sections[static_cast<size_t>(i)] : nullptr;
    }
    // The cast is unchecked, so the box may pass back only pointers that it got from
    // getSectionAtIndex.
    static Section &of(void *s) { return *static_cast<Section *>(s); }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    int getSectionDefaultShowingItemCount(void *s) override { return of(s).showing; }
    juce::String getSectionHeaderName(void *s) override { return of(s).name; }
    void topWasSelected() override { log.push_back("top"); }
    // Returning true marks the key as used, and the box's keyPressed passes that answer on to its
    // caller.
    bool keyPressedWhenNothingSelected(const juce::KeyPress &k) override
    {
        log.push_back("nothing selected " + k.getTextDescription().toStdString());
        return true;
    }
    // The row counts inside the section, not in the flat table, and is -1 when the key was pressed
    // on the section's header.
    void deleteKeyPressedInSection(void *s, int row) override
    {
        log.push_back("delete " + of(s).name + " " + std::to_string(row));
    }
    void returnKeyPressedInSection(void *s, int row) override
    {
        log.push_back("return " + of(s).name + " " + std::to_string(row));
    }
    void mouseEnteredSectionCell(void *s, int row, int column, const juce::MouseEvent &) override
    {
        log.push_back("enter " + of(s).name + " " + std::to_string(row) + " " + std::to_string(column));
    }
};

// The answer of rowToSectionAndRow as one value, so that a table of cases can compare it in a
// single check.
struct Place {
    std::string section;
    int row;
    bool header;
    bool operator==(const Place &o) const
    {
        return section == o.section && row == o.row && header == o.header;
    }
};

// Lets a failed comparison print a place in readable form, such as "b/-1 header", instead of raw
// bytes.
std::ostream &operator<<(std::ostream &os, const Place &p)
{
    return os << p.section << "/" << p.row << (p.header ? " header" : "");
}

class SectionedTable : public ::testing::Test {
protected:
    // The sections are filled before the box is made, and the size is set before updateContent, so
    // the rows can get components. The two columns cover x 0 to 200 of a table 300 wide, which the
    // mouse tests count on.
    void SetUp() override
    {
        model.sections = {{"a", 3, true, false},
                          {"b", 25, true, true, false, 20},
                          {"c", 4, false, true},
                          {"d", 5, false, false}};
        box = std::make_unique<HierarchicalTableListBox>("table", &model);
        box->getHeader().addColumn("one", 1, 100);
        box->getHeader().addColumn("two", 2, 100);
        box->setSize(300, 200);
        box->updateContent();
    }
    // The three outputs start without a value, so the box has to write all of them even for a row
    // outside the table: no section, -1 and no header.
    Place at(int row)
    {
        void *s;
        int i;
        bool header;
        box->rowToSectionAndRow(row, s, i, header);
        return {s ? Model::of(s).name : "none", i, header};
    }
    void *section(int i) { return model.getSectionAtIndex(i); }

    // Declared before the box and so destroyed after it, because the box keeps a pointer to the
    // model.
    Model model;
    std::unique_ptr<HierarchicalTableListBox> box;
};

TEST_F(SectionedTable, FlatRowsMapToSectionsHeadersAndShownRows)
{
    // a: 3 rows, no header; b: a header and 20 of its 25 rows; c: closed, its header;
    // d: closed without a header, nothing.
    EXPECT_EQ(box->getNumRows(), 3 + 21 + 1);
    // Section b's header is flat row 3, so its 20 shown items take rows 4 to 23 and c's header
    // comes at 24. That makes 25 rows, so row 25 is already outside, as is -1.
    struct Case {
        int row;
        Place place;
    } cases[] = {{0, {"a", 0, false}},      {2, {"a", 2, false}},     {3, {"b", -1, true}},
                 {4, {"b", 0, false}},      {23, {"b", 19, false}},   {24, {"c", -1, true}},
                 {25, {"none", -1, false}}, {-1, {"none", -1, false}}};
    for (const Case &c : cases) EXPECT_EQ(at(c.row), c.place) << "row " << c.row;
    // The header at 3 puts item 0 at row 4, so item 2 is at row 6.
    EXPECT_EQ(box->sectionAndRowToRow(section(1), 2), 6);
    EXPECT_EQ(box->sectionAndRowToRow(section(2), 0), -1) << "closed";
    int outside = 0;
    // The address of an int stands for an unknown section. The box has to recognise that by
    // comparing pointers, since asking the model would cast the int to a Section. The result here
    // is 0, not the -1 of a closed section, so callers cannot treat the two alike.
    EXPECT_EQ(box->sectionAndRowToRow(&outside, 0), 0) << "not listed";
    box->selectRowInSection(section(2), 0, true, true);
    EXPECT_EQ(box->getNumSelectedRows(), 0);

    // 25 rows less the 20 shown leaves 5 more.
    EXPECT_EQ(model.getSectionHeaderShowMoreText(section(1)), "Show 5 More");
    // The toggle recounts the rows itself, with no updateContent here: b now takes its header and
    // all 25 items, 26 rows.
    box->toggleMoreOrLess(section(1));
    EXPECT_EQ(box->getNumRows(), 3 + 26 + 1);
    EXPECT_EQ(model.getSectionHeaderShowMoreText(section(1)), "Show First 20 Results");
}

TEST_F(SectionedTable, TheKeyboardWalkSkipsHeadersAndStopsOrWrapsAsTheModelSays)
{
    model.sections = {{"only", 3, true, true}};
    // Makes the box count the new model: the header at row 0 and the items at rows 1 to 3.
    box->updateContent();
    model.selectionIsCircular = true;
    box->selectRow(3);
    // The step after row 3 leaves the table and comes round to row 0; that is a header, so the
    // walk goes on to row 1.
    box->selectNext();
    EXPECT_EQ(box->getSelectedRow(), 1) << "wraps to the first item row, past the header";
    box->selectPrevious();
    EXPECT_EQ(box->getSelectedRow(), 3) << "above the first item is the header: wraps to the end";

    model.selectionIsCircular = false;
    box->selectRow(3);
    box->selectNext();
    EXPECT_EQ(box->getSelectedRow(), 3);

    // A selectable top wins over wrapping: stepping past the last row clears the selection and
    // tells the model. The log holds just this one entry, so the wraps above did not report the
    // top.
    model.topIsSelectable = true;
    model.selectionIsCircular = true;
    box->selectNext();
    EXPECT_EQ(box->getNumSelectedRows(), 0);
    EXPECT_EQ(model.log, std::vector<std::string>{"top"});

    // The walk alone, as a table of cases: rows 0 and 3 are headers.
    auto acceptable = [](int r) { return r != 0 && r != 3; };
    // Six rows, with items at 1, 2, 4 and 5. From 2 the next row is 4, past the header at 3, and
    // from 5 a circular walk comes round past 0 to 1. A current row of -1 means that nothing is
    // selected; walking back from there gives the last item, 5, if circular and no step otherwise.
    // The row is -1 for any kind but select.
    struct Case {
        int current;
        bool circular, top, next;
        sectionrows::Step::Kind kind;
        int row;
    } cases[] = {
        {1, true, false, true, sectionrows::Step::select, 2},
        {2, true, false, true, sectionrows::Step::select, 4},
        {5, true, false, true, sectionrows::Step::select, 1},
        {5, false, false, true, sectionrows::Step::none, -1},
        {5, true, true, true, sectionrows::Step::top, -1},
        {1, true, false, false, sectionrows::Step::select, 5},
        {1, false, false, false, sectionrows::Step::none, -1},
        {-1, true, false, false, sectionrows::Step::select, 5},
        {-1, false, false, false, sectionrows::Step::none, -1},
        {4, true, false, false, sectionrows::Step::select, 2},
    };
    for (const Case &c : cases) {
        sectionrows::Walk w{c.current, 6, c.circular, c.top, acceptable};
        const sectionrows::Step s = c.next ? sectionrows::nextRow(w) : sectionrows::previousRow(w);
        EXPECT_EQ(s.kind, c.kind) << c.current << (c.next ? " next" : " previous");
        EXPECT_EQ(s.row, c.row) << c.current << (c.next ? " next" : " previous");
    }
}

TEST_F(SectionedTable, KeysReachTheModelWithTheRowsSection)
{
    // Flat row 3 is b's header, reported as -1, and row 5 is b's item 1. Row 40 lies past the 25
    // rows and belongs to no section, so that delete goes to the model as a key pressed with
    // nothing selected.
    box->deleteKeyPressed(3);
    box->returnKeyPressed(5);
    box->deleteKeyPressed(40);
    box->deselectAllRows();
    EXPECT_TRUE(box->keyPressed(juce::KeyPress('q')));
    EXPECT_EQ(model.log, (std::vector<std::string>{"delete b -1", "return b 1", "nothing selected delete",
                                                   "nothing selected Q"}));
}

TEST_F(SectionedTable, AHeaderRowIsOneComponentAsWideAsTheTable)
{
    // The header sits in the cell of column 1 but is 300 wide, far over that column's 100, while
    // the cell of column 2 holds no header component.
    juce::Component *header = box->getCellComponent(1, 3);
    auto *h = dynamic_cast<HTLBSectionHeaderComponent *>(header);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getSection(), section(1));
    EXPECT_EQ(header->getWidth(), box->getWidth());
    EXPECT_EQ(dynamic_cast<HTLBSectionHeaderComponent *>(box->getCellComponent(2, 3)), nullptr);

    // A click at x 17 toggles the section; between the name and the show-more text nothing.
    juce::Image image(juce::Image::ARGB, header->getWidth(), header->getHeight(), true);
    juce::Graphics g(image);
    // Painting into an image runs the header's drawing code without a window, and does so before
    // the first click.
    header->paintEntireComponent(g, false);
    // Calls mouseDown directly, past JUCE's own search for the component under the mouse. It
    // captures h by reference, so once h is fetched again below, later clicks go to the new
    // component.
    auto click = [&](int x) {
        const juce::Point<float> p(static_cast<float>(x), 5);
        h->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0,
                                      h, h, juce::Time(), p, juce::Time(), 1, false));
    };
    click(120);
    EXPECT_TRUE(model.sections[1].open);
    EXPECT_FALSE(model.sections[1].all);
    click(header->getWidth() - 3);
    EXPECT_TRUE(model.sections[1].all) << "the show-more text toggles show-all";
    // Showing all rows updates the table, which may replace its row components, so the header is
    // looked up again instead of using the old pointer.
    h = dynamic_cast<HTLBSectionHeaderComponent *>(box->getCellComponent(1, 3));
    ASSERT_NE(h, nullptr);
    click(17);
    EXPECT_FALSE(model.sections[1].open);
    // What remains is a's 3 rows and the headers of b and c.
    EXPECT_EQ(box->getNumRows(), 3 + 1 + 1);
}

TEST_F(SectionedTable, TheMouseEntersItemCellsOnly)
{
    juce::Component *row = box->getComponentForRowNumber(4);
    juce::Component *header = box->getComponentForRowNumber(3);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(header, nullptr);
    // Builds an event with x relative to the given component; inside this test it hides the
    // fixture's own at().
    auto at = [](juce::Component *c, float x) {
        const juce::Point<float> p(x, 5);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0, c, c,
                                juce::Time(), p, juce::Time(), 1, false);
    };
    header->mouseEnter(at(header, 10));
    // Row 4 is b's item 0, and x 150 falls in the second column, which covers 100 to 200 and has
    // the id 2. The header was entered first and left nothing in the log.
    row->mouseEnter(at(row, 150));
    EXPECT_EQ(model.log, std::vector<std::string>{"enter b 0 2"});
}

}  // namespace
