// Object lists as sets of boxes: comparisons and removal as tables of cases, the
// attributes several boxes share with the inspector's two attribute questions, and the
// instance attributes and undoable changes made for every object at once.
#include "ruv/objectlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

// Builds one patcher with three named boxes, a and b of one class and c of another, so that
// same-class, mixed-class and not-held cases can all be formed from them. The tests make most of
// their lists through list(), which records them for TearDown, and names() turns a list back into
// text so that its order can be compared. The later tests attach attributes to a and b through a
// list and then read them back from each box.
class ObjectLists : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        a = patcher_test::make_box(p, R"({"ruvclass": "testbox", "varname": "a"})");
        b = patcher_test::make_box(p, R"({"ruvclass": "testbox", "varname": "b"})");
        c = patcher_test::make_box(p, R"({"ruvclass": "testsub", "varname": "c"})");
    }
    void TearDown() override
    {
        // The lists are freed before the patcher that holds their boxes, and the base fixture is
        // torn down last, the reverse of SetUp.
        for (objectlist *l : lists) objectlist_free(l);
        object_free(p);
        PatcherTest::TearDown();
    }
    objectlist *list(std::vector<object *> objects)
    {
        // The vector dies when this method returns while the list stays in use, so objectlist_new
        // has to keep its own copy of the pointers.
        objectlist *l = objectlist_new(static_cast<long>(objects.size()), objects.data());
        lists.push_back(l);
        return l;
    }
    // Names of the entries, "a b".
    std::string names(objectlist *l)
    {
        std::string out;
        // The space goes before each entry but the first, and an empty list gives "". The varname
        // is dereferenced without a check, so only boxes that have one may be in the list.
        for (long i = 0; i < objectlist_count(l); ++i)
            out += (i ? " " : "") + std::string(jbox_get_varname(objectlist_objects(l)[i])->name);
        return out;
    }
    jpatcher *p = nullptr;
    object *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<objectlist *> lists;
};

TEST_F(ObjectLists, ComparisonsOfSetsAndOrders)
{
    objectlist *ab = list({a, b});
    // The calls run while the table is being built, so the loop below only compares stored
    // results. Matching first needs equal counts and then looks each given object up: {a, a}
    // matches the list of a and b because both entries are found, although b was not given.
    const struct {
        const char *what;
        long got, expected;
    } cases[] = {
        {"two empty lists are the same", objectlist_same(list({}), list({})), 1},
        {"same objects in the same order", objectlist_same(ab, list({a, b})), 1},
        {"same objects in another order", objectlist_same(ab, list({b, a})), 0},
        {"an empty list has no one class", objectlist_sameclass(list({})), 0},
        {"a list of one has its class", objectlist_sameclass(list({c})), 1},
        {"boxes of two classes", objectlist_sameclass(list({a, c})), 0},
        {"matched in another order", objectlist_matchlist(ab, 2, std::vector<object *>{b, a}.data()), 1},
        {"each given object is found", objectlist_matchlist(ab, 2, std::vector<object *>{a, a}.data()), 1},
        {"a count that differs", objectlist_matchlist(ab, 1, std::vector<object *>{a}.data()), 0},
        {"one not held", objectlist_matchlist(ab, 2, std::vector<object *>{a, c}.data()), 0},
        {"an absent list matches no objects", objectlist_matchlist(nullptr, 0, nullptr), 1},
        {"an absent list matches nothing else", objectlist_matchlist(nullptr, 1, &a), 0},
        {"an absent list holds nothing", objectlist_contains(nullptr, a), 0},
        {"held", objectlist_contains(ab, b), 1},
        {"not held", objectlist_contains(ab, c), 0},
        {"an absent list counts 0", objectlist_count(nullptr), 0},
    };
    for (const auto &e : cases) EXPECT_EQ(e.got, e.expected) << e.what;
    EXPECT_EQ(objectlist_classname(list({a, b})), S("testbox"));
    EXPECT_EQ(objectlist_classname(list({a, c})), nullptr);
    EXPECT_EQ(objectlist_getfirst(list({})), nullptr);

    // Long lists are matched through a set; the answers are the same.
    std::vector<object *> many, reversed;
    // Even places get b and odd ones a, twenty of each, so the list is almost wholly duplicates.
    // Reversed it begins with a, and the match must still be 1 since order does not count.
    for (int i = 0; i < 40; ++i) many.push_back(i % 2 ? a : b);
    objectlist *big = list(many);
    reversed.assign(many.rbegin(), many.rend());
    EXPECT_EQ(objectlist_matchlist(big, 40, reversed.data()), 1);
    // Place 3 held b. The count is still 40, so it is the one object not held that turns the
    // answer to 0.
    reversed[3] = c;
    EXPECT_EQ(objectlist_matchlist(big, 40, reversed.data()), 0);
}

TEST_F(ObjectLists, AtomsInAndOut)
{
    atom av[2];
    // The atoms name b before a, against the order in which the boxes were made, so "b a" below
    // can only come from the atoms.
    atom_setobj(av, b);
    atom_setobj(av + 1, a);
    objectlist *l = objectlist_new_fromatoms(2, av, 0);
    lists.push_back(l);
    EXPECT_EQ(names(l), "b a");
    EXPECT_EQ(objectlist_atom_sameobjects(l, 2, av), 1);
    // Now both atoms hold a. The count still agrees and a is in the list, yet the answer is 0:
    // this comparison is stricter than objectlist_matchlist, which accepts {a, a} for a and b.
    atom_setobj(av, a);
    EXPECT_EQ(objectlist_atom_sameobjects(l, 2, av), 0);
    atom ints[1];
    // Here the pointer travels as an integer, and the last argument of objectlist_new_fromatoms is
    // 1 instead of 0 to have it read that way. The trip works only while atom_long is wide enough
    // for a pointer.
    atom_setlong(ints, static_cast<atom_long>(reinterpret_cast<intptr_t>(c)));
    objectlist *fromints = objectlist_new_fromatoms(1, ints, 1);
    lists.push_back(fromints);
    EXPECT_EQ(objectlist_getfirst(fromints), c);
    long n = 0;
    atom *out = nullptr;
    // The call allocates the array and the caller frees it. It still gives b and a although av was
    // overwritten above, so the list does not look back at the atoms it was made from.
    objectlist_toatoms(l, &n, &out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(out), b);
    EXPECT_EQ(atom_getobj(out + 1), a);
    sysmem_freeptr(out);
}

TEST_F(ObjectLists, RemovingTakesOutTheLastOccurrenceOnly)
{
    // In the first row, taking out the first a would leave "b a"; the expected "a b" shows that
    // the search runs from the end. An object that is not held, or an empty list, changes nothing.
    const struct {
        std::vector<const char *> start;
        const char *removed;
        const char *left;
    } cases[] = {
        {{"a", "b", "a"}, "a", "a b"},
        {{"a", "b"}, "c", "a b"},
        {{"b"}, "b", ""},
        {{}, "a", ""},
    };
    for (const auto &e : cases) {
        SCOPED_TRACE(e.removed);
        std::vector<object *> start;
        // A repeated varname resolves to the same box, which is how the first row gets a true
        // duplicate entry.
        for (const char *n : e.start) start.push_back(jpatcher_getboxfromvarname(p, S(n)));
        objectlist *l = list(start);
        objectlist_remove(l, jpatcher_getboxfromvarname(p, S(e.removed)));
        EXPECT_EQ(names(l), e.left);
    }
}

TEST_F(ObjectLists, CommonAttributesLeaveOutWhatTheInspectorMayNotShowOrShare)
{
    objectlist *both = list({a, b});
    atom one;
    atom_setlong(&one, 1);
    for (const char *name : {"mood", "hidden_one", "unique_one", "aliased", "dynamic"})
        ASSERT_NE(objectlist_addattr(both, S(name), S("long"), 0, 1, &one), nullptr);
    // These calls hang attributes on the attributes themselves, and do so box by box because each
    // box has its own copy of an instance attribute.
    for (object *o : {a, b}) {
        object_attr_addattr(o, S("hidden_one"), attribute_new_atoms("invisible", S("long"), 0, 1, &one));
        object_attr_addattr(o, S("dynamic"), attribute_new_atoms("dynamicattr", S("long"), 0, 1, &one));
        object_attr_addattr(o, S("aliased"), attribute_new_parse("alias", S("symbol"), 0, "mood"));
    }
    // Only b's copy is marked. The table below asks both boxes about the same name and expects 1
    // from b and 0 from a.
    object_attr_addattr(b, S("unique_one"), attribute_new_atoms("unique", S("long"), 0, 1, &one));

    // Being unique does not stop an attribute from being inspectable, as b's "unique_one" answers
    // 1 to both. An attribute that does not exist answers 0 to both questions.
    const struct {
        object *o;
        const char *name;
        long inspectable, unique;
    } queries[] = {
        {a, "mood", 1, 0},       {a, "hidden_one", 0, 0}, {a, "dynamic", 0, 0},    {a, "aliased", 0, 0},
        {b, "unique_one", 1, 1}, {a, "unique_one", 1, 0}, {a, "nosuchattr", 0, 0},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(object_attr_inspectable(q.o, S(q.name)), q.inspectable);
        EXPECT_EQ(object_attr_unique(q.o, S(q.name)), q.unique);
    }
    // objectlist_addattr marks what it adds with "instanceattr", and the value given once has
    // reached both boxes.
    EXPECT_EQ(object_attr_attr_getlong(a, S("mood"), S("instanceattr")), 1);
    EXPECT_EQ(object_attr_getlong(b, S("mood")), 1);

    auto common = [](objectlist *l) {
        long n = 0;
        symbol **names = nullptr;
        objectlist_getcommonboxattributes(l, &n, &names);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i) out.push_back(names[i]->name);
        // The names are copied out first, then the array alone is freed; the symbols in it are not
        // the caller's. The array may be null when nothing is shared.
        if (names) sysmem_freeptr(names);
        return out;
    };
    auto has = [](const std::vector<std::string> &v, const char *n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    const std::vector<std::string> two = common(both);
    EXPECT_TRUE(has(two, "mood"));
    EXPECT_TRUE(has(two, "patching_rect"));
    // "unique_one" is missing although only b's copy is marked: one marked copy is enough to keep
    // it out of a list of several.
    for (const char *left : {"hidden_one", "dynamic", "aliased", "unique_one"})
        EXPECT_FALSE(has(two, left)) << left;
    // A single object is not one of several: its unique attribute is shown.
    EXPECT_TRUE(has(common(list({b})), "unique_one"));
    // Only what every object has: c lacks the instance attributes.
    EXPECT_FALSE(has(common(list({a, c})), "mood"));
    EXPECT_TRUE(has(common(list({a, c})), "patching_rect"));

    // Deleting through the list removes the attribute from each box, not from one of them.
    objectlist_deleteattr(both, S("mood"));
    EXPECT_EQ(object_attr_get(a, S("mood")), nullptr);
    EXPECT_EQ(object_attr_get(b, S("mood")), nullptr);
}

TEST_F(ObjectLists, CommonObjectAttributesNeedOneClassThatIsNoPatcher)
{
    jpatcher *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    // The count and the pointer start with values no valid answer has, so the checks show that a
    // refusal writes 0 and null and does not simply leave them alone.
    long n = 5;
    symbol **names = reinterpret_cast<symbol **>(&n);
    objectlist_getcommonobjattributes(list({reinterpret_cast<object *>(p), reinterpret_cast<object *>(q)}),
                                      &n, &names);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    objectlist_getcommonobjattributes(list({a, c}), &n, &names);
    EXPECT_EQ(n, 0);
    objectlist_getcommonobjattributes(list({a, b}), &n, &names);
    EXPECT_GT(n, 0);
    // Each name offered for the pair must pass the same question that the inspector asks of a
    // single box.
    for (long i = 0; i < n; ++i) EXPECT_EQ(object_attr_inspectable(a, names[i]), 1) << names[i]->name;
    if (names) sysmem_freeptr(names);
    object_free(q);
}

TEST_F(ObjectLists, SetattrIsOneUndoableChangeOfEveryObject)
{
    auto *ctl =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    objectlist *both = list({a, b});
    atom yes;
    atom_setlong(&yes, 1);
    objectlist_setattr(both, S("hidden"), ctl, 1, &yes);
    EXPECT_EQ(object_attr_getlong(a, S("hidden")), 1);
    EXPECT_EQ(object_attr_getlong(b, S("hidden")), 1);
    // One undo step has to bring both boxes back. Had each box been recorded as its own step, one
    // of them would still be hidden here and canundo would still be true.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(object_attr_getlong(a, S("hidden")), 0);
    EXPECT_EQ(object_attr_getlong(b, S("hidden")), 0);
    EXPECT_FALSE(jpatchercontroller_canundo(ctl));
    // A change of no objects must not leave an empty step that the user would have to undo.
    objectlist_setattr(list({}), S("hidden"), ctl, 1, &yes);
    EXPECT_FALSE(jpatchercontroller_canundo(ctl));
}

}  // namespace
