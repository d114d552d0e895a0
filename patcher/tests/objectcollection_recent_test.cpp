// Recent objects from the editing of a patcher: a text typed into an object box goes
// to the front of the "recent" list of the patcher's class namespace, and boxes made
// with the recent flag add their class names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher/document/objectcollection_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/objectcollection.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Edits a small patcher and reads back the "recent" list kept for object boxes in the box
// namespace. The reader copies at most 32 names, in list order. The test types a text into an
// existing box, then has the controller make a second box from a dictionary, and looks at the list
// after each step. The collection outlasts a fixture, so it is cleared before and after the test.
std::vector<std::string> recent()
{
    object *c = objectcollection_lookup(S("box"), S("newobj"));
    symbol *out[32] = {};
    const long n = objectcollection_getlist(c, S("recent"), 32, out);
    std::vector<std::string> texts;
    for (long i = 0; i < n && i < 32; ++i) texts.push_back(out[i]->name);
    return texts;
}

class RecentObjects : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jbogus_initclass();
        jnewobj_initclass();
        objectcollection_initclass();
        objectcollection_clearall();
    }
    void TearDown() override
    {
        objectcollection_clearall();
        PatcherTest::TearDown();
    }
};

}  // namespace

TEST_F(RecentObjects, TypedTextsAndBoxesMadeWithTheRecentFlagAreCollected)
{
    jpatcher *p = open_document(R"({"patcher": {"boxes": [
        {"box": {"id": "a", "ruvclass": "newobj", "text": "", "patching_rect": [10, 10, 60, 22]}}]}})");
    ASSERT_NE(p, nullptr);
    object *box = jpatcher_getboxfromid(p, S("a"));
    ASSERT_NE(box, nullptr);
    jnewobj_settext(box, "pack 1 2");
    EXPECT_EQ(recent(), std::vector<std::string>{"pack 1 2"});

    // The y of 60 sets the new box apart from the first, which sits at 10; the loop below finds it
    // by that.
    dictionary *d =
        parse(R"({"box": {"ruvclass": "newobj", "text": "unpack", "patching_rect": [10, 60, 60, 22]}})");
    ASSERT_NE(d, nullptr);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    atom a;
    atom_setobj(&a, d);
    jpatchercontroller_newobjects(c, JPC_NEW_RECENT, 1, &a);
    // The dictionary stays the test's own and is freed after the call.
    object_free(d);
    object *made = nullptr;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b)) {
        rect r{};
        jbox_get_patching_rect(b, &r);
        if (r.y == 60) made = b;
    }
    ASSERT_NE(made, nullptr);
    object *inner = jbox_get_object(made);
    ASSERT_FALSE(recent().empty());
    // A box without an inner object is listed under its own class. The typed text has moved to the
    // back, so newer entries go in front.
    EXPECT_EQ(recent().front(), object_classname(inner ? inner : made)->name)
        << "the new box's class name is first";
    EXPECT_EQ(recent().back(), "pack 1 2");
    object_free(p);
}
