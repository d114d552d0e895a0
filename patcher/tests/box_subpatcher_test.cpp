// The subpatchers of a box: the box's "subpatcher" message answers its object's
// subpatcher at an index, and the walks' protocol over a box reaches the object's
// subpatchers with the walk's data; an object that answers only the message form is
// walked through it.
#include <algorithm>
#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::make_box;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// An object holding two subpatchers; it notes the data of the last walk that asked.
struct Holder {
    // The object header is the first member, so a Holder pointer and a pointer to its object are
    // the same address. The casts around object_alloc and the use of &holder->ob as the box's
    // object rest on this.
    object ob;
    jpatcher *subs[2];
};
// Written only by holder_subpatcher and cleared at the end of SetUp. The message form has no data
// argument and leaves it alone.
void *g_data_seen = nullptr;

// The protocol form: the answer is the plain return value, and null for an index outside 0 and 1
// tells the walk that there are no more subpatchers.
void *holder_subpatcher(Holder *x, long index, void *data)
{
    g_data_seen = data;
    return index >= 0 && index < 2 ? x->subs[index] : nullptr;
}

// The message form: the index comes as an atom, 0 when no argument is given, and the answer goes
// out through rv. An index out of range still answers, with an object atom holding null.
long holder_subpatcher_message(Holder *x, symbol *, long ac, atom *av, atom *rv)
{
    const long index = ac >= 1 ? atom_getlong(av) : 0;
    atom_setobj(rv, index >= 0 && index < 2 ? x->subs[index] : nullptr);
    return 0;
}

// Holders of the protocol ("test_protocolholder") and of the message form only
// ("test_messageholder").
Holder *holder_new(bool message_form)
{
    // Slot 0 is the protocol class and slot 1 the message class. Being static, the table outlives
    // a test, so each class is made and registered once per process.
    static ruvclass *classes[2] = {};
    ruvclass *&c = classes[message_form];
    if (!c) {
        c = class_new(message_form ? "test_messageholder" : "test_protocolholder", nullptr, nullptr,
                      sizeof(Holder), nullptr, 0);
        // The type given to class_addmethod must match the function's signature: gimmeback passes
        // count, atoms and a result atom, while cant passes the C arguments untouched.
        if (message_form)
            class_addmethod(c, as_method(holder_subpatcher_message), "subpatcher", atomtype_gimmeback, 0);
        else
            class_addmethod(c, as_method(holder_subpatcher), "subpatcher", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    // The classes have no constructor, so the subpatchers are filled in here rather than by object
    // creation.
    auto *x = static_cast<Holder *>(object_alloc(c));
    for (jpatcher *&sub : x->subs)
        sub = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    return x;
}

void holder_free(Holder *x)
{
    // The classes have no free method either, so the subpatchers are released here, while x can
    // still be read.
    for (jpatcher *sub : x->subs) object_free(sub);
    object_free(x);
}

// One patcher with three kinds of box: one whose object is a patcher, one that is its own object,
// and one given a Holder from outside.
class BoxSubpatcher : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        objectbox =
            make_box(p, R"({"ruvclass": "newobj", "text": "p inner", "patching_rect": [10, 10, 60, 22]})");
        plain = make_box(p, R"({"ruvclass": "testbox", "patching_rect": [10, 60, 60, 22]})");
        holding = make_box(p, R"({"ruvclass": "testbox", "patching_rect": [10, 110, 60, 22]})");
        ASSERT_TRUE(objectbox && plain && holding);
        holder = holder_new(false);
        jbox_set_object(reinterpret_cast<jbox *>(holding), &holder->ob);
        inner = reinterpret_cast<jpatcher *>(jbox_get_object(objectbox));
        ASSERT_EQ(object_classname(inner), S("jpatcher"));
        // Cleared last, so data noted during the set-up cannot pass for that of a test's walk.
        g_data_seen = nullptr;
    }
    void TearDown() override
    {
        // The holder is taken off its box before the patcher goes and is freed after it, so no box
        // is left pointing at a freed holder.
        jbox_set_object(reinterpret_cast<jbox *>(holding), nullptr);
        object_free(p);
        holder_free(holder);
        PatcherTest::TearDown();
    }
    jpatcher *p = nullptr, *inner = nullptr;
    object *objectbox = nullptr, *plain = nullptr, *holding = nullptr;
    Holder *holder = nullptr;
};

TEST_F(BoxSubpatcher, TheMessageAnswersTheObjectsSubpatcherAtTheIndex)
{
    struct Case {
        const char *what;
        object *box;
        std::vector<atom> args;
        object *expected;
    };
    const Case cases[] = {
        {"object box, no index", objectbox, {}, reinterpret_cast<object *>(inner)},
        {"object box, 0", objectbox, {ruvtest::along(0)}, reinterpret_cast<object *>(inner)},
        {"object box, 1", objectbox, {ruvtest::along(1)}, nullptr},
        {"box that is its own object", plain, {}, nullptr},
        {"box holding an object, 0",
         holding,
         {ruvtest::along(0)},
         reinterpret_cast<object *>(holder->subs[0])},
        {"box holding an object, 1",
         holding,
         {ruvtest::along(1)},
         reinterpret_cast<object *>(holder->subs[1])},
        {"box holding an object, 2", holding, {ruvtest::along(2)}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        atom result;
        // A symbol is put in the result first. If the box never answers, the type check below sees
        // a symbol instead of mistaking old contents for a null object.
        atom_setsym(&result, S("unanswered"));
        std::vector<atom> av = c.args;
        object_method_typed(c.box, S("subpatcher"), static_cast<long>(av.size()), av.data(), &result);
        ASSERT_EQ(atom_gettype(&result), atomtype_obj) << "the box answers with an object atom";
        EXPECT_EQ(atom_getobj(&result), c.expected);
    }
}

TEST_F(BoxSubpatcher, TheWalksProtocolOverABoxReachesItsObjectsSubpatchersWithTheData)
{
    int marker = 0;
    long index = 0;
    // Each call moves index on by one, also the call that answers null: 0, 1, 2 are asked for and
    // index ends at 3.
    EXPECT_EQ(object_subpatcher(holding, &index, &marker), holder->subs[0]);
    EXPECT_EQ(g_data_seen, &marker) << "the walk's data reaches the object";
    EXPECT_EQ(object_subpatcher(holding, &index, &marker), holder->subs[1]);
    EXPECT_EQ(object_subpatcher(holding, &index, &marker), nullptr);
    EXPECT_EQ(index, 3);

    index = 0;
    EXPECT_EQ(object_subpatcher(objectbox, &index, nullptr), inner);
    EXPECT_EQ(object_subpatcher(objectbox, &index, nullptr), nullptr);
    index = 0;
    EXPECT_EQ(object_subpatcher(plain, &index, nullptr), nullptr);

    // A walk of the patcher goes into the subpatchers of every box.
    make_box(holder->subs[1],
             R"({"ruvclass": "testbox", "varname": "deep", "patching_rect": [0, 0, 20, 20]})");
    std::vector<object *> seen;
    auto visit = [](void *data, object *o) -> long {
        static_cast<std::vector<object *> *>(data)->push_back(o);
        return 0;
    };
    // The box "deep" is inside holder->subs[1], so it is seen only if the walk goes through the
    // holding box and on past the holder's first subpatcher.
    jpatcher_iterate(p, visit, &seen, JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_BOXES, nullptr);
    EXPECT_NE(std::find(seen.begin(), seen.end(), jpatcher_getboxfromvarname(holder->subs[1], S("deep"))),
              seen.end());
}

TEST_F(BoxSubpatcher, AnObjectAnsweringOnlyTheMessageIsWalkedThroughIt)
{
    Holder *message_only = holder_new(true);
    long index = 0;
    EXPECT_EQ(object_subpatcher(&message_only->ob, &index, nullptr), message_only->subs[0]);
    EXPECT_EQ(object_subpatcher(&message_only->ob, &index, nullptr), message_only->subs[1]);
    EXPECT_EQ(object_subpatcher(&message_only->ob, &index, nullptr), nullptr);
    EXPECT_EQ(index, 3);
    // This holder was never given to a box, so TearDown does not know it and the test frees it.
    holder_free(message_only);
}

}  // namespace
