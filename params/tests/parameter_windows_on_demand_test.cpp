// The classes of the parameter tool windows are made when a window or its table box is
// first asked for by name: found then as if made at start-up, each window with its
// table box, once.
#include <gtest/gtest.h>

#include <string>

#include "editor/tableview/jdataview.h"
#include "ruv/class.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::string name_of(ruvclass *c)
{
    return c ? class_nameget(c)->name : "(none)";
}

class ParameterWindowsOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        jdataview_initclass();
        paramwindows_initclass();
    }
};

const struct Kind {
    const char *window, *table;
} kKinds[] = {
    {"param_hub_window", "param_hub_windata"},
    {"param_banks_window", "param_banks_windata"},
    {"parameter_map_window", "parameter_map_windata"},
};

TEST_F(ParameterWindowsOnDemand, EachWindowIsFoundByNameWithItsTableBoxAndMadeOnce)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.window);
        ruvclass *window = class_findbyname(S("nobox"), S(k.window));
        EXPECT_EQ(name_of(window), k.window);
        ruvclass *table = class_getifloaded(S("box"), S(k.table));
        EXPECT_EQ(name_of(table), k.table);
        EXPECT_EQ(class_findbyname(S("nobox"), S(k.window)), window) << "made a second time";
        EXPECT_EQ(class_findbyname(S("box"), S(k.table)), table) << "made a second time";
    }
}

TEST_F(ParameterWindowsOnDemand, ATableBoxAskedForFirstBringsItsWindow)
{
    ruvclass *table = class_findbyname(S("box"), S("param_banks_windata"));
    EXPECT_EQ(name_of(table), "param_banks_windata");
    EXPECT_EQ(name_of(class_getifloaded(S("nobox"), S("param_banks_window"))), "param_banks_window");
}

}  // namespace
