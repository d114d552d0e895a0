// The interface box classes are made when something first asks for them: each way of
// asking (by name, if loaded, without case, a listing of the box classes, a second
// class of the same name) finds the class as if it had been made at start-up, and so
// does a maker called directly while its names are still pending. Every test runs in
// a process of its own, so each asks for classes not yet made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boxes_in_patcher.h"
#include "objects/ui/uiboxes.h"
#include "patcher/boxes/palettepopup.h"
#include "ruv/boxstyle.h"
#include "ruv/calendargrid.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/jgraphics_tester.h"
#include "ruv/jweb.h"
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

TEST_F(BoxClassesOnDemand, AnAliasAskedForFirstMakesItsClass)
{
    // A box made by its class's other name before any box of the class (the GL status
    // window's dictionary view is).
    EXPECT_NE(class_findbyname(S("box"), S("dictionaryview")), nullptr);
    EXPECT_EQ(name_of(class_getifloaded(S("box"), S("dict.view"))), "dict.view");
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

// The deferred box classes whose makers other layers may call, each with the names
// its maker registers.
struct Maker {
    void (*make)(void);
    std::vector<const char *> names;
};
const Maker kMakers[] = {
    {comment_initclass, {"comment"}},
    {panel_initclass, {"panel"}},
    {svgcolor_initclass, {"svgcolor"}},
    {palettepopup_initclass, {"palettepopup", "webtest"}},
    {closebutton_initclass, {"closebutton"}},
    {jdatatreetest_initclass, {"jdatatreetest"}},
    {jweb_initclass, {"jweb"}},
    {jgraphics_tester_initclass, {"jgraphics_tester"}},
    {filldemo_initclass, {"filldemo"}},
    {dictionaryview_initclass, {"dict.view", "dictionaryview", "dvwindow"}},
    {results_initclass, {"results"}},
    {playcircle_initclass, {"playcircle"}},
    {markup_initclass, {"markup"}},
    {colorwell_initclass, {"colorwell"}},
    {rectbar_initclass, {"rectbar"}},
    {calendargrid_initclass, {"calendargrid"}},
};

// A patcher beside the start-up's class registrations, to make boxes in.
class MakersCalledDirectly : public builtins_test::BoxesInPatcher {
protected:
    void SetUp() override
    {
        BoxesInPatcher::SetUp();
        editorboxes_initclass();
    }
    // A box of the class made from its saved keys, as a document makes it.
    object *box_named(const char *name)
    {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, S("ruvclass"), S(name));
        atom r[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, i < 2 ? 10 : 60);
        dictionary_appendatoms(box, S("patching_rect"), 4, r);
        return made(box);
    }
};

TEST_F(MakersCalledDirectly, EachMakesItsClassesOnceAndLeavesNonePending)
{
    // Called while its names are pending, a maker's own registration must not start it
    // again (that never returned, or made a second class whose objects are not of the
    // class registered), and a look-up afterwards finds the one class it made.
    for (const Maker &m : kMakers) {
        SCOPED_TRACE(m.names.front());
        m.make();
        std::vector<ruvclass *> made;
        for (const char *name : m.names) {
            ruvclass *c = class_getifloaded(S("box"), S(name));
            EXPECT_EQ(name_of(c), name);
            made.push_back(c);
        }
        m.make();
        for (size_t i = 0; i < m.names.size(); ++i)
            EXPECT_EQ(class_findbyname(S("box"), S(m.names[i])), made[i]) << m.names[i] << " made again";
        // A box made by the name is of the class registered (a class made twice makes
        // its boxes of the other one).
        if (object *box = box_named(m.names.front())) {
            if (object_classname(box) == S(m.names.front())) {
                EXPECT_EQ(object_class(box), made.front())
                    << "a box of another class than the one registered";
            }
            jpatcher_deleteobj(patcher_, box);
        }
    }
}

}  // namespace
