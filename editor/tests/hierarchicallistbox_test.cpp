// The sectioned list box with a small section model: flat rows mapped to sections
// (hidden headers, closed sections, the default showing count), the keyboard walk,
// header clicks on the triangle and beside it, dragged rows within their section, and
// a header painted in the model's colours.
#include "editor/components/hierarchicallistbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a HierarchicalListBox through a model that keeps its sections in a vector and hands out
// each element's address as the opaque section pointer. The box asks the model how its flat rows
// divide into sections, and the tests check the resulting mapping, selection, drag description or
// log of callbacks. Some tests change a section directly between calls, so the box has to see new
// counts without being told. The model is passed by address and declared before the box, so it is
// destroyed after it.
struct Section {
    std::string name;
    int rows;
    bool open, header, all = false;
    bool selectableHeader = false;
};

class Model : public HierarchicalListBoxModel {
public:
    // Section pointers point into this vector, so adding or removing elements while the box is in
    // use could leave them dangling.
    std::vector<Section> sections;
    std::vector<std::string> log;
    bool circular = true, topSelectable = false;

    static Section &of(void *s) { return *static_cast<Section *>(s); }
    int getNumSections() override { return static_cast<int>(sections.size()); }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? &sections[static_cast<size_t>(i)] : nullptr;
    }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    bool sectionHeaderIsSelectable(void *s) override { return of(s).selectableHeader; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    juce::String getSectionHeaderName(void *s) override { return of(s).name; }
    bool getSelectionIsCircular() override { return circular; }
    bool getTopIsSelectable() override { return topSelectable; }
    void topWasSelected() override { log.push_back("top"); }
    // Only the change callbacks write to the log, not the setters above, so an entry shows that
    // the box announced the change.
    void sectionOpeningChanged(void *s) override { log.push_back("opening " + of(s).name); }
    void sectionShowingAllChanged(void *s) override { log.push_back("showing all " + of(s).name); }
    void deleteKeyPressed(void *s, int row) override
    {
        log.push_back("delete " + of(s).name + " " + std::to_string(row));
    }
    juce::var getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        juce::String d = of(s).name;
        // Ranges are half-open: rows 0 and 1 come out as "0-2".
        for (int i = 0; i < rows.getNumRanges(); ++i)
            d << " " << rows.getRange(i).getStart() << "-" << rows.getRange(i).getEnd();
        return d;
    }
};

struct Place {
    std::string section;
    int row;
    bool header;
    bool operator==(const Place &) const = default;
};

Place place(HierarchicalListBox &box, int row)
{
    void *s = nullptr;
    // Starts at -2, which no case expects, so a call that left the index unwritten would not pass
    // for the -1 of a header or a missing row.
    int i = -2;
    bool header = false;
    box.rowToSectionAndRow(row, s, i, header);
    return {s ? Model::of(s).name : "", i, header};
}

TEST(HierarchicalListBox, RowsMapToSectionsWithHeadersClosedSectionsAndTheShowingCount)
{
    Model m;
    m.sections = {{"hidden", 2, false, false}, {"big", 25, true, true}, {"shut", 4, false, true}};
    HierarchicalListBox box("list", &m);
    EXPECT_EQ(box.getRowHeight(), 20);
    EXPECT_EQ(box.sectionRowCount(&m.sections[0]), 0) << "closed with a hidden header: no rows";
    EXPECT_EQ(box.sectionRowCount(&m.sections[1]), 21) << "header and the first 20 rows";
    EXPECT_EQ(box.getNumRows(), 0 + 21 + 1);
    struct Case {
        int row;
        Place expected;
    } const cases[] = {
        {0, {"big", -1, true}},   {1, {"big", 0, false}}, {20, {"big", 19, false}},
        {21, {"shut", -1, true}}, {22, {"", -1, false}},  {-1, {"", -1, false}},
    };
    for (const Case &c : cases) EXPECT_EQ(place(box, c.row), c.expected) << c.row;
    // No rows come before "big", so its header is row 0 and its item 3 is row 0 + 1 + 3 = 4. A
    // section the model doesn't hold gives 0.
    EXPECT_EQ(box.sectionAndRowToRow(&m.sections[1], 3), 4);
    Section stranger{"stranger", 1, true, true};
    EXPECT_EQ(box.sectionAndRowToRow(&stranger, 3), 0);

    // Set behind the box's back: the count becomes 0 + (1 + 25) + 1 = 27, which moves the header
    // of "shut" from row 21 to row 26.
    m.sections[1].all = true;
    EXPECT_EQ(box.getNumRows(), 27);
    box.deleteKeyPressed(21 + 5);
    // Row 27 is one past the end and must not reach the model, so the log keeps a single entry.
    box.deleteKeyPressed(21 + 5 + 1);
    EXPECT_EQ(m.log, (std::vector<std::string>{"delete shut -1"})) << "a header row is row -1";
}

TEST(HierarchicalListBox, TheKeyboardWalkSkipsHeadersWrapsOrStopsAtTheTop)
{
    Model m;
    m.sections = {{"one", 3, true, true}};
    HierarchicalListBox box("list", &m);
    // The header is row 0 and the items are rows 1 to 3, so this is the last item.
    box.selectRow(3);
    box.selectNext();
    EXPECT_EQ(box.getSelectedRow(), 1) << "wraps to the first item, past the header";
    box.selectPrevious();
    EXPECT_EQ(box.getSelectedRow(), 3) << "and back from the top to the end";

    m.circular = false;
    box.selectNext();
    EXPECT_EQ(box.getSelectedRow(), 3);
    m.circular = true;
    // With both flags on, the selectable top wins over wrapping: the selection is emptied and the
    // model is told.
    m.topSelectable = true;
    box.selectNext();
    EXPECT_EQ(box.getNumSelectedRows(), 0);
    EXPECT_EQ(m.log, std::vector<std::string>{"top"});

    // Keys handed in from outside move the selection; other keys go to the model.
    EXPECT_TRUE(box.otherKeyPressed(juce::KeyPress(juce::KeyPress::downKey), -1));
    // Nothing was selected after the step to the top, so the down key lands on the first item, row
    // 1, and not on the header.
    EXPECT_EQ(box.getSelectedRow(), 1);
    EXPECT_FALSE(box.otherKeyPressed(juce::KeyPress('x'), 1));
}

TEST(HierarchicalListBox, AHeaderClickOnTheTriangleOpensAndBesideItShowsAll)
{
    Model m;
    m.sections = {{"big", 25, false, true}, {"small", 3, true, true}};
    HierarchicalListBox box("list", &m);
    // The row is passed separately, so the event matters for its x position, given relative to the
    // box.
    auto clickAt = [&](int row, int x) {
        const juce::Point<float> p(static_cast<float>(x), 5.0f);
        box.listBoxItemClicked(
            row, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0,
                                  &box, &box, juce::Time(), p, juce::Time(), 1, false));
    };
    clickAt(0, 17);
    EXPECT_TRUE(m.sections[0].open);
    // The border lies between 17 and 18: were 18 still on the triangle, this click would close the
    // section again instead of showing all its rows.
    clickAt(0, 18);
    EXPECT_TRUE(m.sections[0].all);
    EXPECT_EQ(box.getNumRows(), 26 + 4);
    // Row -1 asks for the header. It is looked up only now because opening "big" moved it from row
    // 1 to row 26.
    const int small = box.sectionAndRowToRow(&m.sections[1], -1);
    clickAt(small, 18);
    EXPECT_FALSE(m.sections[1].all) << "a section within its showing count has no switch";
    EXPECT_EQ(m.log, (std::vector<std::string>{"opening big", "showing all big"}));
}

TEST(HierarchicalListBox, DraggedRowsAreRowsWithinTheirSection)
{
    Model m;
    m.sections = {{"a", 3, true, true}, {"b", 4, true, true}};
    HierarchicalListBox box("list", &m);
    juce::SparseSet<int> rows;
    // The header of "a" is row 0, so flat rows 1 and 2 are its items 0 and 1. The header of "b" is
    // row 4, which makes 5 and 6 its items 0 and 1.
    rows.addRange({1, 3});  // a's rows 0 and 1
    rows.addRange({5, 7});  // b's rows 0 and 1
    EXPECT_EQ(box.getDragSourceDescription(rows).toString(), "b 0-2") << "each range from its own first row";
    // With no rows the answer is a void var, which differs from a var holding an empty string.
    EXPECT_TRUE(box.getDragSourceDescription({}).isVoid());
}

TEST(HierarchicalListBox, AHeaderPaintsItsTriangleOnItsBackgroundAndNamesItsSwitch)
{
    Model m;
    m.sections = {{"many", 30, true, true}};
    HierarchicalListBox box("list", &m);
    // The image starts out cleared to transparent, so the colours read below can only come from
    // the paint call.
    juce::Image image(juce::Image::ARGB, 300, 20, true);
    juce::Graphics g(image);
    box.paintListBoxItem(0, g, 300, 20, false);
    // The triangle sits in the text colour at the left; the background is light grey.
    EXPECT_EQ(image.getPixelAt(150, 2), juce::Colour(juce::Colours::lightgrey));
    EXPECT_EQ(image.getPixelAt(12, 8), juce::Colour(juce::Colours::darkgrey)) << "the open triangle";
    // The model here overrides neither the colours nor this text, so the base class defaults are
    // what is checked.
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[0]), "Show More");
    m.sections[0].all = true;
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[0]), "Show Less");
}

}  // namespace
