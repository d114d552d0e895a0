// The interface box classes are made when something first asks for them: each way of
// asking (by name, if loaded, without case, a listing of the box classes, a second
// class of the same name) finds the class as if it had been made at start-up. Every
// test runs in a process of its own, so each asks for classes not yet made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/ui/uiboxes.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::string name_of(ruvclass *c)
{
    return c ? class_nameget(c)->name : "(none)";
}

// The class registrations of the application's start-up.
class BoxClassesOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        editorboxes_initclass();
    }
};

TEST_F(BoxClassesOnDemand, EachLookUpFindsTheClassItNames)
{
    // One name per way of asking, so that each is the first to ask for its class.
    EXPECT_EQ(name_of(class_getifloaded(S("box"), S("toggle"))), "toggle");
    EXPECT_EQ(name_of(class_getifloaded_casefree(S("box"), S("RSlider"))), "rslider");
    EXPECT_EQ(name_of(class_findbyname(S("box"), S("umenu"))), "umenu");
    EXPECT_EQ(name_of(class_findbyname_casefree(S("box"), S("Dict.View"))), "dict.view");
    // A class made on demand is made once: asking again answers the same record.
    EXPECT_EQ(class_findbyname(S("box"), S("toggle")), class_getifloaded(S("box"), S("toggle")));
    // A name of another namespace is not made there.
    EXPECT_EQ(class_getifloaded(S("nobox"), S("slider")), nullptr);
}

TEST_F(BoxClassesOnDemand, AListingOfTheBoxClassesHoldsThoseNotYetMade)
{
    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(class_namespace_getclassnames(S("box"), &count, &names), RUV_ERR_NONE);
    std::vector<std::string> listed;
    for (long i = 0; i < count; ++i) listed.push_back(names[i]->name);
    sysmem_freeptr(names);
    for (const char *name : {"number", "flonum", "message", "tab", "fpic", "attrui", "panel", "jweb",
                             "dvwindow", "playcircle", "rectbar", "closebutton"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
}

TEST_F(BoxClassesOnDemand, ASecondClassOfABuiltInNameIsRefusedAsAtStartUp)
{
    ruvclass *other = class_new("textbutton", nullptr, nullptr, sizeof(object), nullptr, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(class_register(S("box"), other), RUV_ERR_DUPLICATE);
    ruvclass *found = class_findbyname(S("box"), S("textbutton"));
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, other);
    class_free(other);
}

}  // namespace
