// The two table demonstration boxes shown in a patcher view: the columns and sections
// "jdatatest" builds, the answers it gives the table for each cell, what its messages
// post and change; "fcb"'s grid of numbers, its colours, the cell messages and the
// bad ones that change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdatatest.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "tableview_support.h"
#include "test_atoms.h"

namespace {

using editortest::ShownPatcher;
using ruvtest::S;
using Texts = std::vector<std::string>;

// Row ids here are small integers carried in a pointer, so a result of R is compared or handed to
// the view but never dereferenced. The step through intptr_t widens or narrows the number to
// pointer size before the cast, so R(4) equals the pointer the view returns for row id 4.
void *R(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Gives the box address in the form the mouse posts use: lowercase hexadecimal with no 0x in
// front. The listener test builds its expected console lines from it, since the address differs
// from run to run.
std::string hex(const void *p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx", reinterpret_cast<unsigned long>(p));
    return text;
}

// What a box sent out of its outlet, as text.
struct Heard {
    // The object header has to stay the first member, because object_alloc and outlet_add treat
    // the same address as a plain object.
    object ob;
    // Held by pointer because the memory comes from object_alloc and no C++ constructor runs on
    // it. heard_new creates the vector and heard_free deletes it.
    std::vector<std::string> *lists;
};

// Stays null until the first heard_new and is then kept for the whole process, so the class is
// registered once however many tests run.
ruvclass *g_heard = nullptr;

// Flattens one received list into one string, with spaces between the atoms. Floats get two
// decimals and everything else is read as a long, so the atoms 2, 3 and 26.0 become "2 3 26.00",
// which also shows that the third one arrived as a float.
void heard_list(Heard *x, symbol *, long argc, atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; ++i) {
        char text[64];
        if (atom_gettype(argv + i) == atomtype_float)
            std::snprintf(text, sizeof text, "%.2f", atom_getfloat(argv + i));
        else
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(atom_getlong(argv + i)));
        s += (i ? " " : "") + std::string(text);
    }
    x->lists->push_back(s);
}

Heard *heard_new()
{
    if (!g_heard) {
        // No free routine is given to the class, so object_free alone would not release the
        // vector. Receivers must be let go through heard_free.
        g_heard = class_new("tvdemoheard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(g_heard, ruvtest::as_method(heard_list), "list", atomtype_gimme, 0);
        class_register(S("nobox"), g_heard);
    }
    auto *x = static_cast<Heard *>(object_alloc(g_heard));
    x->lists = new std::vector<std::string>;
    return x;
}

void heard_free(Heard *x)
{
    // The vector goes first, because the pointer to it lives in the memory that object_free gives
    // back.
    delete x->lists;
    object_free(x);
}

std::string text_of(jdataview *v, const char *column, long row)
{
    // The buffer starts as "(none)" so that a request which writes nothing can be told apart from
    // a cell whose text is empty.
    char text[64] = "(none)";
    jdataview_getcelltext(v, S(column), R(row), text, sizeof text);
    return text;
}

// Asks for a cell value with two markers set beforehand: a count of 0 and an atom holding -99. A
// client that reports a count but leaves the atom alone therefore yields -99 with argc 1, as
// column "five" does for row 2. A caller that needs the count passes argc.
long value_of(jdataview *v, const char *column, long row, long *argc = nullptr)
{
    long count = 0;
    atom a;
    atom_setlong(&a, -99);
    jdataview_getcellvalue(v, S(column), R(row), &count, &a);
    if (argc) *argc = count;
    return atom_getlong(&a);
}

// Writes one long atom straight through the view, with no cell component, mouse or key event
// involved.
void send_long(jdataview *v, const char *column, long row, long value)
{
    atom a;
    atom_setlong(&a, value);
    jdataview_setcellvalue(v, S(column), R(row), 1, &a);
}

class GuiTableViewDemos : public ::testing::Test {
protected:
    // The class must exist before a test asks the patcher for a box. The grid fixture calls this
    // too, before it makes its "fcb" box.
    void SetUp() override { jdatatest_initclass(); }

    // Goes from the box object to its component in the patcher view, then to the table component
    // inside it, then to the data view. A missing box component or a contained component of
    // another type gives null, so callers assert on the result before using it.
    jdataview *viewOf(object *box)
    {
        BoxComponent *bc = shown.component(box);
        auto *dv = bc ? dynamic_cast<DataViewComponent *>(bc->getContainedComponent()) : nullptr;
        return dv ? dv->getView() : nullptr;
    }

    // A new fixture object is made for each test, so boxes, columns and selections from one test
    // do not reach the next.
    ShownPatcher shown;
};

TEST_F(GuiTableViewDemos, JdatatestBuildsFiveColumnsAndTwoSections)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 320. 240.");
    ASSERT_NE(box, nullptr);
    jdataview *v = viewOf(box);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(jdataview_getclient(v), box);
    EXPECT_EQ(jdataview_getcolumnheaderheight(v), 40);
    EXPECT_EQ(jdataview_getoverridefocus(v), 1);

    // Expected state of the columns in view order. The flags are compared as true or false further
    // down, so a getter may return a nonzero number other than 1.
    struct Column {
        const char *name, *label;
        long numeric, sorted, sortable, hideable, draggable;
    } columns[] = {
        // A checkbox column sorts by its numbers.
        {"one", "one", 0, 0, 1, 0, 1},     {"two", "two", 1, 1, 1, 0, 1},
        {"three", "three", 0, 0, 0, 1, 1}, {"four", "checked?", 1, 0, 1, 0, 1},
        {"five", "five", 0, 0, 1, 0, 0},
    };
    // A fatal check, because the loop below asks for columns 0 to 4 and uses what it gets without
    // a null test.
    ASSERT_EQ(jdataview_getnumcolumns(v), 5);
    for (long i = 0; i < 5; ++i) {
        const Column &want = columns[i];
        SCOPED_TRACE(want.name);
        jcolumn *c = jdataview_getnthcolumn(v, i);
        EXPECT_EQ(jcolumn_getname(c), S(want.name));
        EXPECT_EQ(jcolumn_getlabel(c), S(want.label));
        EXPECT_EQ(jcolumn_getnumeric(c) != 0, want.numeric != 0);
        EXPECT_EQ(jcolumn_getinitiallysorted(c) != 0, want.sorted != 0);
        EXPECT_EQ(jcolumn_getsortable(c) != 0, want.sortable != 0);
        EXPECT_EQ(jcolumn_gethideable(c) != 0, want.hideable != 0);
        EXPECT_EQ(jcolumn_getdraggable(c) != 0, want.draggable != 0);
    }
    EXPECT_EQ(jcolumn_getcustompaint(jdataview_getnamedcolumn(v, S("three"))), S("paint3"));
    EXPECT_EQ(jcolumn_getcomponent(jdataview_getnamedcolumn(v, S("four"))), JCOLUMN_COMPONENT_CHECKBOX);
    EXPECT_EQ(jcolumn_getrowcomponentmsg(jdataview_getnamedcolumn(v, S("five"))), S("rowcomp5"));

    // Three sections for two named ones: index 0 is the default section, and the named ones are at
    // 1 and 2. That is why the loop starts at 1 and reads its expectation from sections[n - 1].
    ASSERT_EQ(jdataview_numsections(v), 3);
    struct Section {
        const char *name;
        std::vector<long> rows;
    } sections[] = {{"section one", {1, 2}}, {"section two", {3, 4}}};
    for (long n = 1; n <= 2; ++n) {
        void *s = jdataview_getnthsection(v, n);
        EXPECT_EQ(jdataview_section_getname(v, s), S(sections[n - 1].name));
        EXPECT_TRUE(jdataview_section_isopen(v, s));
        EXPECT_TRUE(jdataview_section_headervisible(v, s));
        std::vector<long> rows;
        // Walks positions inside the section and turns each into a row id. In "section two",
        // positions 0 and 1 give the ids 3 and 4, so ids run on across sections while positions
        // start again.
        for (long i = 0; i < jdataview_section_getnumrows(v, s); ++i)
            rows.push_back(reinterpret_cast<intptr_t>(jdataview_id2row(v, s, i)));
        EXPECT_EQ(rows, sections[n - 1].rows);
    }

    // The first new row is row id 4 in the default section, which lookups find first.
    void *byDefault = jdataview_getnthsection(v, 0);
    // The default section has to be empty here, or the row found after "addrow" would not prove
    // that the message made it.
    EXPECT_EQ(jdataview_section_getnumrows(v, byDefault), 0);
    object_method(box, S("addrow"));
    ASSERT_EQ(jdataview_section_getnumrows(v, byDefault), 1);
    EXPECT_EQ(jdataview_id2row(v, byDefault, 0), R(4));
    // Row id 4 is also in "section two", so the lookup has two candidates. Getting the default
    // section back settles which one wins.
    void *found = nullptr;
    jdataview_row2id(v, R(4), &found);
    EXPECT_EQ(found, byDefault);
}

TEST_F(GuiTableViewDemos, JdatatestAnswersEveryCell)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 320. 240.");
    jdataview *v = viewOf(box);
    ASSERT_NE(v, nullptr);

    // The text depends on the row id and not on the row being in the table. Column "two" shows
    // twice the id, so row 3 gives "6". Ids above 4 are answered as if they were 0, which makes
    // row 9 in "two" read "0" and row 7 in "one" read "1--0".
    struct TextCase {
        const char *column;
        long row;
        const char *text;
    } texts[] = {
        {"one", 1, "1--1"},  {"one", 4, "1--4"},   {"two", 3, "6"},
        {"two", 9, "0"},     {"three", 2, "3--2"}, {"four", 1, "0--1"},
        {"five", 4, "0--4"}, {"one", 7, "1--0"},   {"three", 5, "3--0"},
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text_of(v, c.column, c.row), c.text) << c.column << " " << c.row;

    // Column "five" picks its component by row. Row 5 lies outside the four known rows and gets
    // none.
    struct ComponentCase {
        long row, kind;
    } kinds[] = {{1, JCOLUMN_COMPONENT_CHECKBOX},
                 {2, JCOLUMN_COMPONENT_TEXTLABEL},
                 {3, JCOLUMN_COMPONENT_SLIDER},
                 {4, JCOLUMN_COMPONENT_COLOR},
                 {5, JCOLUMN_COMPONENT_NONE}};
    for (const ComponentCase &c : kinds) {
        // Starts at -1 so that the 0 checked below must have been written by the answer.
        long options = -1;
        EXPECT_EQ(jdataview_getcellcomponent(v, S("five"), R(c.row), &options, nullptr), c.kind) << c.row;
        EXPECT_EQ(options, 0);
    }

    // Channels are listed on a 0 to 255 scale and divided by 255 at the check. With the odd flag
    // set each channel is scaled by .9, so red in "two" goes from 215 to 193.5, or about 0.759.
    struct ColourCase {
        const char *column;
        long odd;
        double r, g, b;
    } colours[] = {
        {"one", 0, 198, 198, 198},
        {"two", 0, 215, 232, 137},
        {"three", 0, 185, 206, 226},
        {"four", 0, 239, 211, 225},
        {"five", 1, 239 * .9, 211 * .9, 225 * .9},
        {"two", 1, 215 * .9, 232 * .9, 137 * .9},
    };
    for (const ColourCase &c : colours) {
        // -1 is outside the range of a colour channel, so a channel that was left unwritten fails
        // the comparison.
        jrgba got = {-1, -1, -1, -1};
        EXPECT_EQ(jdataview_getcellcolor(v, S(c.column), R(1), c.odd, &got), 0);
        EXPECT_NEAR(got.red, c.r / 255, 1e-9) << c.column << c.odd;
        EXPECT_NEAR(got.green, c.g / 255, 1e-9) << c.column << c.odd;
        EXPECT_NEAR(got.blue, c.b / 255, 1e-9) << c.column << c.odd;
        EXPECT_EQ(got.alpha, 1);
    }

    // Row 2 turns editable and back at every ask; the others stay editable.
    const long first = jdataview_getcelleditable(v, S("one"), R(2));
    const long second = jdataview_getcelleditable(v, S("one"), R(2));
    EXPECT_NE(first, second);
    EXPECT_EQ(jdataview_getcelleditable(v, S("one"), R(2)), first);
    EXPECT_EQ(jdataview_getcelleditable(v, S("one"), R(1)), 1);
    EXPECT_EQ(jdataview_getcelleditable(v, S("one"), R(3)), 1);

    long argc = 0;
    EXPECT_EQ(value_of(v, "two", 3, &argc), 6);
    EXPECT_EQ(argc, 1);
    // "five" names one value in every row but keeps one only for rows 1 and 3.
    EXPECT_EQ(value_of(v, "five", 2, &argc), -99);
    EXPECT_EQ(argc, 1);
}

// Checks that the component kinds answered by the box become real cell components, and that a key
// press on one of them travels back to the box as a value.
TEST_F(GuiTableViewDemos, JdatatestShowsCheckBoxesInColumnFourAndACheckBoxAndASliderInFive)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 520. 240.");
    ASSERT_NE(box, nullptr);
    BoxComponent *bc = shown.component(box);
    auto *dv = bc ? dynamic_cast<DataViewComponent *>(bc->getContainedComponent()) : nullptr;
    ASSERT_NE(dv, nullptr);
    dv->setSize(520, 240);
    jdataview *v = dv->getView();
    HierarchicalTableListBox *table = dv->getTable();
    // Brings the list box up to date with its new size before cell components are requested from
    // it.
    table->updateContent();
    const int four = static_cast<int>(jdataview_colname2id(v, S("four")));
    const int five = static_cast<int>(jdataview_colname2id(v, S("five")));
    void *one = jdataview_getnthsection(v, 1), *two = jdataview_getnthsection(v, 2);
    // Rows are given as positions inside each section, so the pair of section two and position 0
    // means row id 3.
    for (void *s : {one, two})
        for (int r : {0, 1})
            EXPECT_NE(dynamic_cast<CheckBoxCustomComponent *>(table->getSectionCellComponent(s, four, r)),
                      nullptr);
    // These two cells are row ids 1 and 3, the rows for which column "five" answers check box and
    // slider.
    EXPECT_NE(dynamic_cast<CheckBoxCustomComponent *>(table->getSectionCellComponent(one, five, 0)), nullptr);
    EXPECT_NE(dynamic_cast<SliderCustomComponent *>(table->getSectionCellComponent(two, five, 0)), nullptr);

    // Row 1's check box in "five" reaches the box, which posts.
    ConsoleCapture cap;
    auto *check = dynamic_cast<CheckBoxCustomComponent *>(table->getSectionCellComponent(one, five, 0));
    check->returnKeyPressed();
    // The post may come after the key call has returned, so the message loop runs until something
    // has been captured.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !cap.texts().empty(); }));
    EXPECT_EQ(cap.texts(), Texts{"row one value5"});
}

// Column "four" stores a check state per row, while "five" stores values for rows 1 and 3 and
// posts for every write. The capture is open during the writes to "four" as well, and the first
// text expected belongs to "five", so check state changes post nothing.
TEST_F(GuiTableViewDemos, JdatatestKeepsCheckedRowsAndFiveValuesAndPosts)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 320. 240.");
    jdataview *v = viewOf(box);
    ASSERT_NE(v, nullptr);
    ConsoleCapture cap;

    send_long(v, "four", 2, 1);
    send_long(v, "four", 3, 0);
    EXPECT_EQ(value_of(v, "four", 2), 1);
    EXPECT_EQ(value_of(v, "four", 3), 0);
    send_long(v, "four", 2, 0);
    EXPECT_EQ(value_of(v, "four", 2), 0);
    // Rows beyond 1 to 4 keep no check state.
    send_long(v, "four", 9, 1);
    send_long(v, "four", 5, 1);
    EXPECT_EQ(value_of(v, "four", 9), 0);
    EXPECT_EQ(value_of(v, "four", 5), 0);

    send_long(v, "five", 1, 7);
    send_long(v, "five", 3, 12);
    send_long(v, "five", 2, 5);
    // Row 26 shows how the post writes the row id: 26 in hexadecimal is "1a". Row 2 would look the
    // same in either base.
    send_long(v, "five", 26, 5);
    EXPECT_EQ(value_of(v, "five", 1), 7);
    EXPECT_EQ(value_of(v, "five", 3), 12);
    object_method(box, S("bang"));
    object_method(box, S("key"), shown.view(), 65L, 0L, 65L);
    EXPECT_EQ(cap.texts(), (Texts{"row one value5", "row three value5", "some other value row 2",
                                  "some other value row 1a", "test", "key!"}));

    // Drops the posts checked above, so that the three mouse messages can be compared as a
    // complete list.
    cap.clear();
    object *pv = shown.view();
    // The messages go to the patcher's box listeners and not to the box directly, so this also
    // shows that the box listens there. The address it posts is that of the box passed along, not
    // that of the patcher view.
    for (const char *message : {"boxmouseenter", "boxmousemove", "boxmouseleave"})
        jpatcher_sendboxlisteners(reinterpret_cast<jpatcher *>(shown.patcher()), S(message), box, pv);
    EXPECT_EQ(cap.texts(),
              (Texts{"boxmouseenter " + hex(box), "boxmousemove " + hex(box), "boxmouseleave " + hex(box)}));
}

TEST_F(GuiTableViewDemos, JdatatestChangesItsColumnsByMessage)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 320. 240.");
    jdataview *v = viewOf(box);
    ASSERT_NE(v, nullptr);
    // Attached before the first message, so that the column change made by "colname" is heard.
    auto *listener = tableviewtest::listener_new(v);

    // The column keeps its name "three" and gets a new label, so it can still be found by name.
    // One change yields one note.
    object_method(box, S("colname"));
    EXPECT_EQ(jcolumn_getlabel(jdataview_getnamedcolumn(v, S("three"))), S("oof!"));
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "three"), 1);

    // A new column with no arguments is named after the count; given ones set it all.
    object_method_typed(box, S("addcolumn"), 0, nullptr, nullptr);
    jcolumn *made = jdataview_getnamedcolumn(v, S("col 6"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jcolumn_getlabel(made), S("col 6"));
    EXPECT_EQ(jcolumn_getwidth(made), 100);
    EXPECT_EQ(jcolumn_getminwidth(made), 50);
    EXPECT_EQ(jcolumn_getmaxwidth(made), 200);
    EXPECT_TRUE(jcolumn_getvisible(made));
    // The atoms are name, label, width, minimum width, maximum width and the column to insert
    // before. Column "one" was at index 0, so "six" takes index 0 and pushes it along.
    atom args[] = {ruvtest::asym("six"), ruvtest::asym("Six"), ruvtest::along(80),
                   ruvtest::along(60),   ruvtest::along(90),   ruvtest::asym("one")};
    object_method_typed(box, S("addcolumn"), 6, args, nullptr);
    jcolumn *six = jdataview_getnamedcolumn(v, S("six"));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(jdataview_colname2index(v, S("six")), 0);
    EXPECT_EQ(jcolumn_getlabel(six), S("Six"));
    EXPECT_EQ(jcolumn_getwidth(six), 80);
    EXPECT_EQ(jcolumn_getminwidth(six), 60);
    EXPECT_EQ(jcolumn_getmaxwidth(six), 90);

    // Each setter is paired with the getter that reads the same property back. The sortable,
    // hideable and draggable values are the opposite of what "one" was built with, so a message
    // that did nothing would be noticed.
    struct Setter {
        const char *message;
        long value;
        long (*get)(jcolumn *);
    } setters[] = {{"setcolumnwidth", 77, jcolumn_getwidth},
                   {"setcolumnsortable", 0, jcolumn_getsortable},
                   {"setcolumnhideable", 1, jcolumn_gethideable},
                   {"setcolumndraggable", 0, jcolumn_getdraggable},
                   {"setcolumnvisible", 0, jcolumn_getvisible}};
    for (const Setter &s : setters) {
        atom two[] = {ruvtest::asym("one"), ruvtest::along(s.value)};
        object_method_typed(box, S(s.message), 2, two, nullptr);
        EXPECT_EQ(s.get(jdataview_getnamedcolumn(v, S("one"))), s.value) << s.message;
        // A column that is not there is no fault.
        atom none[] = {ruvtest::asym("nosuch"), ruvtest::along(s.value)};
        object_method_typed(box, S(s.message), 2, none, nullptr);
    }

    // Counted after both additions, so it is 5 + 2 = 7. Deleting "two" leaves 6, and deleting a
    // name that does not exist must leave it at 6.
    const long count = jdataview_getnumcolumns(v);
    atom gone = ruvtest::asym("two");
    object_method_typed(box, S("deletecolumn"), 1, &gone, nullptr);
    EXPECT_EQ(jdataview_getnamedcolumn(v, S("two")), nullptr);
    atom never = ruvtest::asym("nosuch");
    object_method_typed(box, S("deletecolumn"), 1, &never, nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(v), count - 1);
    tableviewtest::listener_free(listener, v);
}

TEST_F(GuiTableViewDemos, JdatatestPaintsItsThirdColumnItself)
{
    object *box = shown.box("@ruvclass jdatatest @patching_rect 10. 10. 320. 240.");
    BoxComponent *bc = shown.component(box);
    auto *dv = bc ? dynamic_cast<DataViewComponent *>(bc->getContainedComponent()) : nullptr;
    ASSERT_NE(dv, nullptr);
    dv->setSize(320, 240);
    // Index 2 counts the visible columns from 0, so this is the third column.
    const juce::Rectangle<int> column = dv->getTable()->getHeader().getColumnPosition(2);
    // With more than 20 pixels of width the middle is more than 10 from the left edge, which keeps
    // the fill probe at 8 pixels apart from the crossing.
    ASSERT_GT(column.getWidth(), 20);
    const juce::Image picture = editortest::snapshot(dv, "tableview_demo_painted_column");
    // Down the middle of the column the two diagonals of each cell cross.
    const int middle = column.getCentreX();
    int crossing = -1;
    // Starts at 40 to skip the header, which is 40 pixels high, and stops at the first dark pixel.
    // If none is found the result stays -1 and the next check fails.
    for (int y = 40; y < picture.getHeight() && crossing < 0; ++y)
        if (picture.getPixelAt(middle, y).getBrightness() < 0.3f) crossing = y;
    ASSERT_GE(crossing, 0) << "no cell of the column was painted";
    // Beside the crossing, inside the inset, the cell is filled light grey.
    const juce::Colour fill = picture.getPixelAt(column.getX() + 8, crossing);
    EXPECT_NEAR(fill.getRed(), 230, 3);
    EXPECT_NEAR(fill.getGreen(), 230, 3);
    EXPECT_NEAR(fill.getBlue(), 230, 3);
    // Text columns are not painted so.
    const juce::Rectangle<int> first = dv->getTable()->getHeader().getColumnPosition(0);
    EXPECT_NE(picture.getPixelAt(first.getX() + 8, crossing), fill);
}

// Adds an "fcb" box with a receiver on its outlet and a listener on its view, so a test can check
// what was stored, what was sent out and which rows were reported as changed.
class GuiTableViewDemosGrid : public GuiTableViewDemos {
protected:
    void SetUp() override
    {
        GuiTableViewDemos::SetUp();
        box = shown.box("@ruvclass fcb @patching_rect 10. 10. 300. 300.");
        ASSERT_NE(box, nullptr);
        view = viewOf(box);
        ASSERT_NE(view, nullptr);
        heard = heard_new();
        outlet_add(outlet_nth(box, 0), heard);
        listener = tableviewtest::listener_new(view);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stops SetUp half way. The pointers start as null,
        // so only what was really made is taken apart.
        if (listener) tableviewtest::listener_free(listener, view);
        if (heard) {
            // The receiver is taken off the outlet before it is freed, so the outlet is not left
            // holding a dead object.
            outlet_rm(outlet_nth(box, 0), heard);
            heard_free(heard);
        }
    }
    // Takes the atoms by value because the typed call wants a pointer to atoms that are not const.
    void typed(const char *message, std::vector<atom> args)
    {
        object_method_typed(box, S(message), static_cast<long>(args.size()), args.data(), nullptr);
    }
    // Cell (row, column) counted from 0.
    std::string cell(long row, long column)
    {
        // Columns are named "c 0", "c 1" and so on, while row ids start at 1. Cell (2, 3) is
        // therefore column "c 3" with row id 3.
        char name[16];
        std::snprintf(name, sizeof name, "c %ld", column);
        return text_of(view, name, row + 1);
    }
    jrgba colour(long row, long column)
    {
        char name[16];
        std::snprintf(name, sizeof name, "c %ld", column);
        jrgba c = {-1, -1, -1, -1};
        // The odd flag is passed as 0 for every row, so the stripes seen by the tests come from
        // the row id and the column name.
        jdataview_getcellcolor(view, S(name), R(row + 1), 0, &c);
        return c;
    }

    object *box = nullptr;
    jdataview *view = nullptr;
    Heard *heard = nullptr;
    tableviewtest::Listener *listener = nullptr;
};

TEST_F(GuiTableViewDemosGrid, StartsAsATenByTenGridOfNumbers)
{
    ASSERT_EQ(jdataview_getnumcolumns(view), 10);
    EXPECT_EQ(jdataview_getnumrows(view), 10);
    for (long k = 0; k < 10; ++k) {
        jcolumn *c = jdataview_getnthcolumn(view, k);
        char name[16];
        std::snprintf(name, sizeof name, "c %ld", k);
        EXPECT_EQ(jcolumn_getname(c), S(name));
        EXPECT_FALSE(jcolumn_getsortable(c));
        EXPECT_FALSE(jcolumn_gethideable(c));
        EXPECT_FALSE(jcolumn_getdraggable(c));
    }
    EXPECT_EQ(jdataview_getcustomselectcolor(view), 1);
    EXPECT_EQ(jdataview_getborderthickness(view), 1);
    // The starting numbers follow 20 + row * column: (2, 3) gives 20 + 6 = 26 and (9, 9) gives 20
    // + 81 = 101, while row 0 and column 0 hold 20 throughout.
    struct Case {
        long row, column;
        const char *text;
    } cases[] = {{0, 0, "20.00"}, {2, 3, "26.00"}, {9, 9, "101.00"}, {9, 0, "20.00"}};
    for (const Case &c : cases) EXPECT_EQ(cell(c.row, c.column), c.text) << c.row << "," << c.column;
    long argc = 0;
    // The value request answers one atom holding 0 and not the number shown as text. By the rule
    // above this cell, row 1 and column 4, displays 24.00.
    EXPECT_EQ(value_of(view, "c 4", 2, &argc), 0);
    EXPECT_EQ(argc, 1);
}

TEST_F(GuiTableViewDemosGrid, ColoursStripeRowsAndColumnsAndShowTheSelectedCell)
{
    // An odd row lowers all channels from 1 to 0.8, and an odd column takes another 0.1 from red
    // alone. Cell (1, 1) has both and ends at 0.7, 0.8, 0.8.
    struct Case {
        long row, column;
        double r, g, b;
    } cases[] = {{0, 0, 1, 1, 1}, {0, 1, 0.9, 1, 1}, {1, 0, 0.8, 0.8, 0.8}, {1, 1, 0.7, 0.8, 0.8}};
    for (const Case &c : cases) {
        const jrgba got = colour(c.row, c.column);
        EXPECT_NEAR(got.red, c.r, 1e-9) << c.row << "," << c.column;
        EXPECT_NEAR(got.green, c.g, 1e-9);
        EXPECT_NEAR(got.blue, c.b, 1e-9);
        EXPECT_EQ(got.alpha, 1);
    }
    jdataview_selected(view, S("c 1"), R(1));
    EXPECT_NEAR(colour(0, 1).red, 0.67, 1e-9);
    // The first selection has no earlier cell to restore and reports no changed row.
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "rowchanged"), 0);
    // Another cell of the same row: the row is redrawn, the old cell is plain again.
    jdataview_selected(view, S("c 4"), R(1));
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "rowchanged"), 1);
    EXPECT_NEAR(colour(0, 4).red, 0.67, 1e-9);
    EXPECT_NEAR(colour(0, 1).red, 0.9, 1e-9);
}

TEST_F(GuiTableViewDemosGrid, CellMessagesStoreAndBadOnesChangeNothing)
{
    using ruvtest::afloat;
    using ruvtest::along;
    // Only a float given through the table changes a cell.
    atom f = afloat(1.5), l = along(9);
    // A long sent by this route is ignored and the cell keeps 20.00. The "setcell" message below
    // does accept a long and stores 8 as 8.00.
    jdataview_setcellvalue(view, S("c 2"), R(1), 1, &l);
    EXPECT_EQ(cell(0, 2), "20.00");
    jdataview_setcellvalue(view, S("c 2"), R(1), 1, &f);
    EXPECT_EQ(cell(0, 2), "1.50");

    // Called for its effect: it empties the listener, so the count of three below covers just the
    // three messages that follow.
    tableviewtest::take_notes(listener);
    typed("setcell", {along(4), along(5), afloat(2.25)});
    EXPECT_EQ(cell(4, 5), "2.25");
    typed("setcell", {along(4), along(6), along(8)});
    EXPECT_EQ(cell(4, 6), "8.00");
    typed("list", {along(3), along(3), along(-1)});
    EXPECT_EQ(cell(3, 3), "-1.00");
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "rowchanged"), 3);

    // Argument lists that "setcell" must refuse, for their length or for an index outside 0 to 9.
    const std::vector<std::vector<atom>> bad = {
        {along(4), along(5)},                      // "setcell" with two atoms
        {along(4), along(5), along(1), along(2)},  // four
        {along(10), along(0), along(1)},           // row beyond the grid
        {along(0), along(-1), along(1)},           // column before it
        {along(-1), along(0), along(1)},
    };
    for (const auto &args : bad) typed("setcell", args);
    typed("list", {along(4), along(5), along(1), along(2)});
    // Two atoms in a list ask for a cell to be sent out, so this one covers the range check on
    // that path. The empty receiver below confirms it.
    typed("list", {along(12), along(0)});
    EXPECT_EQ(cell(4, 5), "2.25");
    // These two cells are where a clamped index would have landed: row 10 or 12 would become (9,
    // 0), and -1 would become (0, 0).
    EXPECT_EQ(cell(9, 0), "20.00");
    EXPECT_EQ(cell(0, 0), "20.00");
    EXPECT_TRUE(heard->lists->empty());
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "rowchanged"), 0);
}

TEST_F(GuiTableViewDemosGrid, ATwoNumberListSendsTheCellAndSelectsIt)
{
    using ruvtest::along;
    // Selects cell (4, 0) first, so that the list has an earlier selection to replace.
    jdataview_selected(view, S("c 0"), R(5));
    tableviewtest::take_notes(listener);
    typed("list", {along(2), along(3)});
    // The list carries the zero-based row and column followed by the number as a float.
    EXPECT_EQ(*heard->lists, (Texts{"2 3 26.00"}));
    EXPECT_EQ(tableviewtest::count_of(tableviewtest::take_notes(listener), "rowchanged"), 1);
    EXPECT_NEAR(colour(2, 3).red, 0.67, 1e-9);
    // The cell selected before is plain again.
    EXPECT_NEAR(colour(4, 0).red, 1.0, 1e-9);
}

TEST_F(GuiTableViewDemosGrid, GrowsByRowsAndColumnsKeepingItsCells)
{
    using ruvtest::afloat;
    using ruvtest::along;
    // Stored in the last corner before growing. If the cells were laid out again wrongly for the
    // wider grid, this number would turn up elsewhere.
    typed("setcell", {along(9), along(9), afloat(5)});
    object_method(box, S("addrow"));
    object_method(box, S("addcolumn"));
    EXPECT_EQ(jdataview_getnumrows(view), 11);
    ASSERT_EQ(jdataview_getnumcolumns(view), 11);
    jcolumn *last = jdataview_getnthcolumn(view, 10);
    EXPECT_EQ(jcolumn_getname(last), S("c 10"));
    EXPECT_FALSE(jcolumn_getsortable(last));
    // Old cells keep their numbers and new ones start at 0.00. The starting rule is not applied to
    // them, as (10, 10) would otherwise show 120.00.
    struct Case {
        long row, column;
        const char *text;
    } cases[] = {{9, 9, "5.00"}, {2, 3, "26.00"}, {10, 0, "0.00"}, {0, 10, "0.00"}, {10, 10, "0.00"}};
    for (const Case &c : cases) EXPECT_EQ(cell(c.row, c.column), c.text) << c.row << "," << c.column;
    // Row 10 and column 10 were out of range in the ten by ten grid, so this shows that the limits
    // grow with it.
    typed("setcell", {along(10), along(10), afloat(3)});
    EXPECT_EQ(cell(10, 10), "3.00");
    // The other messages are there and do nothing.
    for (const char *message : {"deleterow", "deletecolumn", "bang"}) object_method(box, S(message));
    EXPECT_EQ(jdataview_getnumrows(view), 11);
    EXPECT_EQ(jdataview_getnumcolumns(view), 11);
}

TEST_F(GuiTableViewDemosGrid, ScrollBarsCanBeHiddenWithAPost)
{
    ConsoleCapture cap;
    // Sends two flags, 0 and 1. The post is the one result checked here.
    typed("setscroll", {ruvtest::along(0), ruvtest::along(1)});
    EXPECT_EQ(cap.texts(), Texts{"scroller call succeeded"});
}

}  // namespace
