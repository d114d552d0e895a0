// The object table box against a target of test objects: its cells, row colours and
// controller messages as the table view asks for them, the columns it builds, a target
// that is freed under it, and widths names that could leave the preferences folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tablelens_support.h"

using namespace lens_test;

namespace {

std::string cell(object *x, const char *column, long row)
{
    char text[256];
    using Fn = void (*)(object *, symbol *, void *, char *, long);
    reinterpret_cast<Fn>(zgetfn(x, S("getcelltext")))(x, S(column), rowid(row), text, sizeof text);
    return text;
}

std::string value(object *x, const char *column, long row, long room = 8)
{
    atom av[8];
    long ac = room;
    using Fn = void (*)(object *, symbol *, void *, long *, atom *);
    reinterpret_cast<Fn>(zgetfn(x, S("getcellvalue")))(x, S(column), rowid(row), &ac, av);
    return std::to_string(ac) + (ac ? " " + text_of(ac, av) : "");
}

std::string rowcolour(object *x, long row, long parity)
{
    jrgba c{};
    using Fn = void (*)(object *, void *, long, jrgba *);
    reinterpret_cast<Fn>(zgetfn(x, S("getrowcolor")))(x, rowid(row), parity, &c);
    atom a[4];
    atom_setfloat(a + 0, c.red);
    atom_setfloat(a + 1, c.green);
    atom_setfloat(a + 2, c.blue);
    atom_setfloat(a + 3, c.alpha);
    return text_of(4, a);
}

const char *kColours = "@brgba 1 0 0 1 @frgba 0 1 0 1 @specialrowcolor 0 0 1 1";

}  // namespace

class TableLens : public LensTest {};

TEST_F(TableLens, CellsShowRowNumbersClassesAndAttributes)
{
    Rows rows(5);
    object *x = make("@columnattr _index name @columntextflags 0 2 @target %ld", rows.target());
    ASSERT_NE(x, nullptr);
    struct Case {
        const char *column;
        long row;
        const char *text;
        const char *value;
    } const cases[] = {
        {"_index", 2, "1", "1 1"},
        {"_index_one", 2, "2", "1 2"},
        {"_index_inverse", 2, "3", "1 3"},
        {"_index_one_inverse", 2, "4", "1 4"},
        {"_class", 2, "lenstest_row", "1 lenstest_row"},
        // With flags 2 the symbol is written without quotes.
        {"name", 3, "row three", "1 row three"},
        {"level", 4, "40 41", "2 40 41"},
        {"nosuchattribute", 1, "", "0"},
        // A row past the target: its numbers, and nothing else.
        {"_index_one", 9, "9", "1 9"},
        {"_class", 9, "", "0"},
        {"name", 9, "", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cell(x, c.column, c.row), c.text) << c.column << " " << c.row;
        EXPECT_EQ(value(x, c.column, c.row), c.value) << c.column << " " << c.row;
    }
    // A value wider than the table view's buffer is cut to it.
    EXPECT_EQ(value(x, "level", 4, 1), "1 40");
    // Without the column's flags the symbol is quoted.
    object *plain = make("@columnattr name @target %ld", rows.target());
    EXPECT_EQ(cell(plain, "name", 3), "\"row three\"");
}

TEST_F(TableLens, AFreedTargetIsForgotten)
{
    auto *rows = new Rows(3);
    object *x = make("@columnattr _index_one name @target %ld", rows->target());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(cell(x, "_class", 1), "lenstest_row");
    delete rows;
    EXPECT_EQ(object_attr_getlong(x, S("target")), 0);
    EXPECT_EQ(cell(x, "_index_one", 2), "2");
    EXPECT_EQ(cell(x, "_class", 1), "");
    EXPECT_EQ(value(x, "name", 1), "0");
    object_method(x, S("refresh"));
    EXPECT_EQ(jdataview_getnumrows(view_of(x)), 0);
}

TEST_F(TableLens, RowColoursAndTheSpecialRow)
{
    Rows rows(3);
    object *x = make("%s @columnattr _index @target %ld", kColours, rows.target());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jdataview_getnumrows(view_of(x)), 3) << "a target in the dictionary gives rows";
    object_method(x, S("setspecialrow"), rowid(3));
    EXPECT_EQ(rowcolour(x, 3, 1), "0.000 0.000 1.000 1.000");
    EXPECT_EQ(rowcolour(x, 2, 1), "1.000 0.000 0.000 1.000");
    EXPECT_EQ(rowcolour(x, 2, 0), "0.000 1.000 0.000 1.000");
    // Setting the target alone keeps the rows; a refresh rebuilds them.
    Rows none(0);
    object_attr_setlong(x, S("target"), none.target());
    EXPECT_EQ(jdataview_getnumrows(view_of(x)), 3);
    object_method(x, S("refresh"));
    EXPECT_EQ(jdataview_getnumrows(view_of(x)), 0);
    EXPECT_EQ(rowcolour(x, 3, 1), "1.000 0.000 0.000 1.000") << "no special row without rows";
    // The selection colour goes to the table view too.
    object_attr_setparse(x, S("frgba2"), "0.5 0.25 0.125 1");
    jrgba sel{};
    jdataview_getselectcolor(view_of(x), &sel);
    EXPECT_DOUBLE_EQ(sel.green, 0.25);
}

TEST_F(TableLens, TheControllerHearsSelectionsAndDoubleClicks)
{
    Rows rows(2);
    object *nobody = make("@columnattr _index @target %ld", rows.target());
    // Without a controller nothing is sent (and nothing breaks).
    call_selected(nobody, "selected", "_index", 1);
    call_selected(nobody, "doubleclick", "_index", 1);
    object_method(nobody, S("unselected"));
    EXPECT_TRUE(controller_heard().empty());

    object *x = make("@columnattr _index name @target %ld @controller %ld", rows.target(), controller());
    ASSERT_NE(x, nullptr);
    call_selected(x, "selected", "name", 1);
    object_method(x, S("unselected"));
    call_selected(x, "doubleclick", "_index", 2);
    const std::string box = std::to_string(reinterpret_cast<intptr_t>(x));
    EXPECT_EQ(controller_heard(), (std::vector<std::string>{"selected " + box + " name 0", "unselected",
                                                            "doubleclick " + box + " _index 1"}));
    long flag = 0;
    symbol *cls = nullptr, *attr = nullptr;
    jcolumn *col = jdataview_getnamedcolumn(view_of(x), S("name"));
    using Clue = void (*)(object *, jcolumn *, void *, symbol **, symbol **, long *);
    object *hinted = make("@columnattr name @headerclueclass lensclass");
    reinterpret_cast<Clue>(zgetfn(hinted, S("columnclue")))(
        hinted, jdataview_getnamedcolumn(view_of(hinted), S("name")), nullptr, &cls, &attr, &flag);
    EXPECT_EQ(std::string(cls->name) + " " + attr->name + " " + std::to_string(flag), "lensclass name 1");
    EXPECT_NE(col, nullptr);
}

TEST_F(TableLens, ColumnsTakeTheirLabelsTypesAndWidths)
{
    object *x = make(
        "@columnattr one two three four @columnlabel One Two @columntype number checkbox @columnwidth 20 130 "
        "50 60 @columnsort 1 @sortdir 1 @autosizerightcolumn 1");
    ASSERT_NE(x, nullptr);
    jdataview *dv = view_of(x);
    ASSERT_EQ(jdataview_getnumcolumns(dv), 4);
    struct Case {
        const char *name, *label;
        long numeric, component, sorted, width, minimum, maximum;
    } const cases[] = {
        {"one", "One", 1, JCOLUMN_COMPONENT_NONE, 0, 20, 20, 120},
        {"two", "Two", 1, JCOLUMN_COMPONENT_CHECKBOX, 2, 130, 30, 230},
        {"three", "three", 0, JCOLUMN_COMPONENT_NONE, 0, 50, 30, 150},
        {"four", "four", 0, JCOLUMN_COMPONENT_NONE, 0, 60, 30, 2000},
    };
    for (const Case &c : cases) {
        jcolumn *col = jdataview_getnamedcolumn(dv, S(c.name));
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_STREQ(jcolumn_getlabel(col)->name, c.label) << c.name;
        EXPECT_EQ(jcolumn_getnumeric(col), c.numeric) << c.name;
        EXPECT_EQ(jcolumn_getcomponent(col), c.component) << c.name;
        EXPECT_EQ(jcolumn_getinitiallysorted(col), c.sorted) << c.name;
        EXPECT_EQ(jcolumn_getwidth(col), c.width) << c.name;
        EXPECT_EQ(jcolumn_getminwidth(col), c.minimum) << c.name;
        EXPECT_EQ(jcolumn_getmaxwidth(col), c.maximum) << c.name;
    }
    EXPECT_EQ(jdataview_getautosizerightcolumn(dv), 1);
}

TEST_F(TableLens, ColumnListsAreCutAt128)
{
    std::string names;
    for (int i = 0; i < 140; ++i) names += " c" + std::to_string(i);
    object *x = make("@columnattr%s", names.c_str());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(view_of(x)), 128);
    EXPECT_NE(jdataview_getnamedcolumn(view_of(x), S("c127")), nullptr);
    EXPECT_EQ(jdataview_getnamedcolumn(view_of(x), S("c128")), nullptr);
}

TEST_F(TableLens, ContainerSizeChangesReachTheEdgeInTheAutosizedDirection)
{
    object *x = make("@columnattr name");
    ASSERT_NE(x, nullptr);
    rect start{10, 20, 100, 50};
    jbox_set_patching_rect(x, &start);
    using Fn = long (*)(object *, double *, double *, long, long, double, double);
    struct Case {
        long right, bottom;
        double width, height;
    } const cases[] = {{1, 0, 290, 50}, {0, 1, 100, 380}, {1, 1, 290, 380}, {0, 0, 100, 50}};
    for (const Case &c : cases) {
        jbox_set_patching_rect(x, &start);
        double w = 0, h = 0;
        EXPECT_EQ(
            reinterpret_cast<Fn>(zgetfn(x, S("containersizechange")))(x, &w, &h, c.right, c.bottom, 300, 400),
            1);
        rect now{};
        jbox_get_patching_rect(x, &now);
        EXPECT_EQ(w, c.width) << c.right << c.bottom;
        EXPECT_EQ(h, c.height) << c.right << c.bottom;
        EXPECT_EQ(now.width, c.width) << c.right << c.bottom;
        EXPECT_EQ(now.height, c.height) << c.right << c.bottom;
        EXPECT_EQ(now.x, 10);
    }
}
