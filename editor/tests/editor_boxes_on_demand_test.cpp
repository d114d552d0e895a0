// The code box, which few patches name, is made when first asked for once the text
// editor's class exists. Asked for by name it is found as if made at start-up; its
// maker called directly makes it at once, once, and leaves nothing pending that
// would start the maker again. Every test runs in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "editor/texteditor/codebox.h"
#include "editor/texteditor/jed.h"
#include "ruv/class.h"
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

class EditorBoxesOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        jed_initclass();
    }
};

TEST_F(EditorBoxesOnDemand, TheCodeBoxIsFoundByNameAndMadeOnce)
{
    ruvclass *found = class_findbyname(S("box"), S("codebox"));
    EXPECT_EQ(name_of(found), "codebox");
    EXPECT_EQ(class_findbyname(S("box"), S("codebox")), found) << "made a second time";
    EXPECT_EQ(class_getifloaded_casefree(S("box"), S("CodeBox")), found);
}

TEST_F(EditorBoxesOnDemand, ItsMakerCalledDirectlyMakesItOnceAndLeavesItNotPending)
{
    // Its own registration must not start it again (that would never return) nor
    // leave the name for a later look-up to make a second time.
    codebox_initclass();
    ruvclass *made = class_getifloaded(S("box"), S("codebox"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("codebox")), made);
    codebox_initclass();
    EXPECT_EQ(class_findbyname(S("box"), S("codebox")), made);
}

}  // namespace
