// Attributes through objects and classes: reading and writing by name with the
// changed flag and "attr_modified", objects' own attributes over their class's,
// listing names, attribute messages ("foo" sets, "getfoo" reports through
// "dumpout"), the class hooks for lookup, target and names, touching, the
// per-object attribute lock and the setter that forwards to a typed method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::along;
using ruvtest::as_method;
using ruvtest::S;

// With a count of 0 the array is not touched, so read() can pass the null pointer left by a failed
// lookup and get an empty string.
std::string show(long ac, const atom *av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i) out += " ";
        out += atom_string(av + i);
    }
    return out;
}

// ---- a class with attributes ------------------------------------------------------

struct Inner {
    // The object header has to come first, because the same address is used both as the struct and
    // as an object.
    object ob;
    // The class learns where this pointer lies through class_obexoffset_set; the field may move,
    // as that call uses offsetof.
    void *obex;
    atom_long depth;
};

// The attributes reach these fields by byte offset, so a field's C++ type must match the type name
// given in make_class: atom_long for "long", double for "float64". Nothing checks this when
// compiling.
struct Probe {
    object ob;
    void *obex;
    atom_long level;
    double gain;
    symbol *label;
    atom_long arr[4];
    // Holds how many of the four elements of arr are in use; the array attribute is given both
    // offsets.
    atom_long arrcount;
    atom_long secret;
    // Named to begin with "get" on purpose, so that it collides with the selectors that ask for a
    // value.
    atom_long getx;
    // Set only by the target test, which creates the inner object and frees it itself.
    Inner *inner;
};

// What the objects were told: "<receiver> <message> <data's attribute name>" for
// notifications and "dumpout <name>: <values>" for reports.
std::vector<std::string> g_heard;

// Notifications pass the attribute as their data. An attribute already freed is marked in the
// text, so a notice sent too late makes the comparison in the deletion test fail.
std::string name_of_data(void *data)
{
    symbol *name = attr_getname(static_cast<object *>(data));
    if (!name) return "?";
    return std::string(name->name) + (object_isnogood(data) ? " (freed)" : "");
}

// Records the class name of the receiver, which is how the target test tells the outer object's
// notices from the inner one's.
void *probe_notify(object *x, symbol *, symbol *message, object *, void *data)
{
    const char *who = object_classname(x)->name;
    g_heard.push_back(std::string(who) + " " + message->name + " " + name_of_data(data));
    return nullptr;
}

void *probe_dumpout(Probe *, symbol *name, long ac, atom *av)
{
    g_heard.push_back(std::string("dumpout ") + name->name + ": " + show(ac, av));
    return nullptr;
}

// With null for both accessors the attribute falls back on default ones that read and write the
// field at the given offset.
void add_field(ruvclass *c, const char *name, const char *type, size_t offset, long flags = 0)
{
    class_addattr(c, attr_offset_new(name, S(type), flags, nullptr, nullptr, static_cast<long>(offset)));
}

// Builds a class with the fields and methods the tests share. Callers must use a different name
// each time and keep the result, since they treat a class as made once for the whole run.
ruvclass *make_class(const char *name, void (*extra)(ruvclass *) = nullptr)
{
    ruvclass *c = class_new(name, nullptr, nullptr, sizeof(Probe), nullptr, 0);
    class_obexoffset_set(c, offsetof(Probe, obex));
    class_addmethod(c, as_method(probe_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(probe_dumpout), "dumpout", atomtype_cant, 0);
    add_field(c, "level", "long", offsetof(Probe, level));
    add_field(c, "gain", "float64", offsetof(Probe, gain));
    add_field(c, "label", "symbol", offsetof(Probe, label));
    // Closed to users both ways, but still reachable by kernel calls.
    add_field(c, "secret", "long", offsetof(Probe, secret), ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET);
    add_field(c, "getx", "long", offsetof(Probe, getx));
    class_addattr(c, attr_offset_array_new("arr", S("long"), 4, 0, nullptr, nullptr,
                                           offsetof(Probe, arrcount), offsetof(Probe, arr)));
    // Runs after the common attributes are in and before the class is registered, so a call such
    // as class_dumpout_wrap finds them already there.
    if (extra) extra(c);
    class_register(S("nobox"), c);
    return c;
}

ruvclass *probe_class()
{
    // Created on first use and then shared by all probes, so anything stored in the class or its
    // attributes outlives a single test.
    static ruvclass *c = make_class("attr_access_probe");
    return c;
}

// Nothing here fills the fields, and the tests count on them starting at zero. The autostimulate
// switch is turned on because they also expect the probe's own notify method to hear about its
// changes.
Probe *new_probe(ruvclass *c = probe_class())
{
    auto *x = static_cast<Probe *>(object_alloc(c));
    object_obex_autostimulate_set(x, 1);
    return x;
}

struct AccessFixture : ::testing::Test {
    void SetUp() override
    {
        x = new_probe();
        // The list is global and may hold lines from an earlier test, so it is emptied once the
        // probe exists.
        g_heard.clear();
    }
    // The class's attributes, and so their changed flags, are shared by every probe:
    // a flag left raised would be the next test's.
    void TearDown() override
    {
        object_attr_cleanall(x);
        object_free(x);
    }

    // Reads through the public call and returns the values as text. An unknown name gives an empty
    // string, and status then tells failure from an empty value.
    std::string read(const char *name, long *status = nullptr)
    {
        long ac = 0;
        atom *av = nullptr;
        long r = object_attr_getvalueof(x, S(name), &ac, &av);
        if (status) *status = r;
        std::string out = show(ac, av);
        // The call allocates the array when it is given a null pointer, and the caller has to free
        // it.
        if (av) sysmem_freeptr(av);
        return out;
    }

    // Takes the vector by value because the call wants atoms it may write to.
    long write(const char *name, std::vector<atom> v)
    {
        return object_attr_setvalueof(x, S(name), static_cast<long>(v.size()), v.data());
    }

    // Looks the attribute up as the object sees it, so an own attribute hides the class's flag.
    // Use it only with names that exist.
    bool changed(const char *name)
    {
        return (attr_getflags(object_attr_get(x, S(name))) & ATTR_FLAG_CHANGED) != 0;
    }

    Probe *x = nullptr;
};

// ---- reading and writing by name -------------------------------------------------------

TEST_F(AccessFixture, ValuesAreReadAndWrittenByNameAndChangesAreTold)
{
    EXPECT_FALSE(changed("level"));
    EXPECT_EQ(write("level", {along(5)}), 0);
    EXPECT_EQ(x->level, 5);
    EXPECT_EQ(read("level"), "5");
    EXPECT_TRUE(changed("level"));
    atom arr[3] = {along(1), along(2), along(3)};
    EXPECT_EQ(object_attr_setvalueof(x, S("arr"), 3, arr), 0);
    EXPECT_EQ(read("arr"), "1 2 3");
    // One notice for each successful write, in the order of the writes.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_probe attr_modified level",
                                                 "attr_access_probe attr_modified arr"}));

    g_heard.clear();
    long status = 0;
    EXPECT_EQ(read("missing", &status), "");
    EXPECT_EQ(status, RUV_ERR_GENERIC);
    EXPECT_EQ(write("missing", {along(1)}), RUV_ERR_GENERIC);
    // A name that is not found fails before anyone is told.
    EXPECT_TRUE(g_heard.empty());
    long ac = 0;
    // Nowhere to put the values, or a count of 2 with no atoms, is an invalid pointer, and the
    // stored 5 stays.
    EXPECT_EQ(object_attr_getvalueof(x, S("level"), &ac, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(object_attr_setvalueof(x, S("level"), 2, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(x->level, 5);
    EXPECT_EQ(object_attr_getvalueof(nullptr, S("level"), &ac, nullptr), RUV_ERR_INVALID_PTR);
    // A null object gives a different error when writing than when reading, where it is an invalid
    // pointer.
    EXPECT_EQ(object_attr_setvalueof(nullptr, S("level"), 0, nullptr), RUV_ERR_GENERIC);
}

ruv_err refusing_set(void *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

TEST_F(AccessFixture, ASetterThatFailsStillMarksAndTellsButAMissingOneIsRefused)
{
    // The setter refuses every value, so whatever is marked or told afterwards comes from the
    // calling code and not from the setter.
    object *picky = attribute_new("picky", S("long"), 0, nullptr, as_method(refusing_set));
    ASSERT_EQ(object_addattr(x, picky), 0);
    // Adding an attribute sends "attr_added"; that line is dropped so that only the write is
    // compared.
    g_heard.clear();
    EXPECT_EQ(write("picky", {along(1)}), RUV_ERR_GENERIC);
    // The flag and the notice do not depend on the setter's result, so a client that gets
    // "attr_modified" cannot conclude that the value is new.
    EXPECT_TRUE(changed("picky"));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_probe attr_modified picky"}));

    g_heard.clear();
    object *mute = attribute_new("mute", S("long"), 0, nullptr, nullptr);
    // Passing null to attribute_new gives default accessors, so a truly missing one can only be
    // had by clearing the fields afterwards.
    reinterpret_cast<attr *>(mute)->set = nullptr;
    reinterpret_cast<attr *>(mute)->get = nullptr;
    ASSERT_EQ(object_addattr(x, mute), 0);
    g_heard.clear();
    EXPECT_EQ(write("mute", {along(1)}), RUV_ERR_GENERIC);
    long status = 0;
    read("mute", &status);
    EXPECT_EQ(status, RUV_ERR_GENERIC);
    // With no setter the write stops before marking or telling, unlike the failing setter above.
    EXPECT_FALSE(changed("mute"));
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(AccessFixture, UsersMayReadAndSetOnlyWhatTheFlagsAllow)
{
    struct Case {
        const char *name;
        long get, set;
    };
    // An unknown name answers 0 to both questions, just like an attribute closed to users.
    const Case cases[] = {{"level", 1, 1}, {"secret", 0, 0}, {"missing", 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(object_attr_usercanget(x, S(c.name)), c.get) << c.name;
        EXPECT_EQ(object_attr_usercanset(x, S(c.name)), c.set) << c.name;
    }
    // The kernel's own path does not refuse: only users are kept out.
    EXPECT_EQ(write("secret", {along(8)}), 0);
    EXPECT_EQ(read("secret"), "8");
}

// ---- own attributes -----------------------------------------------------------------------------

TEST_F(AccessFixture, AnObjectsOwnAttributeWinsAndIsListedOnce)
{
    // An attribute without accessors of its own keeps the value in itself, so writing it does not
    // reach the probe's field.
    object *mine = attribute_new("level", S("long"), 0, nullptr, nullptr);
    object *memo = attribute_new("memo", S("symbol"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(x, mine), 0);
    ASSERT_EQ(object_addattr(x, memo), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_probe attr_added level",
                                                 "attr_access_probe attr_added memo"}));
    EXPECT_EQ(object_attr_get(x, S("level")), mine);
    // gain exists on the class, but this lookup does not fall back to it.
    EXPECT_EQ(object_attr_get_own(x, S("gain")), nullptr);
    EXPECT_EQ(write("level", {along(9)}), 0);
    EXPECT_EQ(x->level, 0) << "the class's field is untouched";
    EXPECT_EQ(read("level"), "9");

    atom v = along(4);
    // A message follows the same order as a call by name: it sets the object's own attribute and
    // leaves the field at 0.
    typedmess(x, S("level"), 1, &v);
    EXPECT_EQ(read("level"), "4");
    EXPECT_EQ(x->level, 0);

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(x, &count, &names), 0);
    std::vector<std::string> listed;
    for (long i = 0; i < count; i++) listed.push_back(names[i]->name);
    // The array belongs to the caller; the symbols in it do not and are left alone.
    sysmem_freeptr(names);
    // The six names from the class come first, in an order the test does not rely on, so only they
    // are sorted. The own name memo must follow them, and level, which both sides have, appears
    // once.
    std::sort(listed.begin(), listed.begin() + 6);
    EXPECT_EQ(listed, (std::vector<std::string>{"arr", "gain", "getx", "label", "level", "secret", "memo"}));
}

TEST_F(AccessFixture, DeletingTellsBeforeTheAttributeGoesAndChuckingKeepsIt)
{
    object *mine = attribute_new("level", S("long"), 0, nullptr, nullptr);
    object *memo = attribute_new("memo", S("long"), 0, nullptr, nullptr);
    object_addattr(x, mine);
    object_addattr(x, memo);
    g_heard.clear();
    EXPECT_EQ(object_deleteattr(x, S("level")), 0);
    // The plain name, without the "(freed)" mark, proves that the notice went out first.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_probe attr_deleted level"}))
        << "the attribute is still alive when the clients hear of it";
    EXPECT_TRUE(object_isnogood(mine));
    EXPECT_NE(object_attr_get(x, S("level")), nullptr) << "the class's attribute shows again";
    // The class still has a level, but deleting looks only at the object's own attributes.
    EXPECT_EQ(object_deleteattr(x, S("level")), RUV_ERR_GENERIC);

    EXPECT_EQ(object_chuckattr(x, S("memo")), 0);
    EXPECT_FALSE(object_isnogood(memo));
    EXPECT_EQ(object_attr_get(x, S("memo")), nullptr);
    // Chucking takes the attribute off the object without freeing it, so it is the test's again
    // and must be freed here.
    object_free(memo);
}

TEST_F(AccessFixture, OwnAttributesRefuseBadArguments)
{
    object *nameless = attribute_new(nullptr, S("long"), 0, nullptr, nullptr);
    EXPECT_EQ(object_addattr(x, nameless), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(object_addattr(x, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(object_addattr(nullptr, nameless), RUV_ERR_INVALID_PTR);
    // A refused attribute is not taken over and stays with the caller.
    object_free(nameless);
    EXPECT_EQ(object_deleteattr(x, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(object_deleteattr(x, S("level")), RUV_ERR_GENERIC) << "no own table";
    EXPECT_EQ(object_chuckattr(x, S("level")), RUV_ERR_GENERIC);
}

TEST_F(AccessFixture, AttributeTablesAreClonedOntoObjects)
{
    hashtab *t = hashtab_new(0);
    object *a = attribute_new("one", S("long"), 0, nullptr, nullptr);
    object *b = attribute_new("two", S("symbol"), 0, nullptr, nullptr);
    atom v = along(11);
    // The value is given before the table is applied, so reading 11 through the object later shows
    // that the clone took the value along.
    object_method(a, S("set"), nullptr, 1L, &v);
    hashtab_store(t, S("one"), a);
    hashtab_store(t, S("two"), b);
    EXPECT_EQ(object_attrhash_apply(&x->ob, t), 0);
    object *one = object_attr_get_own(x, S("one"));
    ASSERT_NE(one, nullptr);
    // The object must hold a copy, not the table's attribute, or freeing the table would leave it
    // with a dead one.
    EXPECT_NE(one, a);
    EXPECT_NE(object_attr_get_own(x, S("two")), nullptr);
    EXPECT_EQ(read("one"), "11");
    object_free(t);
    EXPECT_EQ(read("one"), "11") << "the clones outlive the table";
    // No table counts as nothing to do, not as an error.
    EXPECT_EQ(object_attrhash_apply(&x->ob, nullptr), 0);
}

TEST(AttributeSticky, ClassAttributesCarryTheStickyAttributesOfTheirTime)
{
    ruvclass *c = class_new("attr_access_sticky", nullptr, nullptr, sizeof(Probe), nullptr, 0);
    object *group = attribute_new("category", S("symbol"), 0, nullptr, nullptr);
    atom g;
    atom_setsym(&g, S("group1"));
    // Set before the attribute becomes sticky, so that the copies made from it carry group1.
    object_method(group, S("set"), nullptr, 1L, &g);
    // From here until the clear below, each attribute added to the class receives a copy of this
    // one. That is why first has a category and second has none, and why the order of these calls
    // matters.
    class_sticky(c, S("sticky_attr"), S("category"), group);
    add_field(c, "first", "long", offsetof(Probe, level));
    class_sticky_clear(c, S("sticky_attr"), S("all"));
    add_field(c, "second", "long", offsetof(Probe, secret));
    class_register(S("nobox"), c);

    object *first = class_attr_get(c, S("first"));
    object *carried = object_attr_get(first, S("category"));
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(carried, group) << "each attribute gets its own copy";
    long ac = 0;
    atom *av = nullptr;
    // An attribute is itself an object and may have attributes, so the same call that reads a
    // probe reads first.
    ASSERT_EQ(object_attr_getvalueof(first, S("category"), &ac, &av), 0);
    EXPECT_EQ(show(ac, av), "group1");
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_get(class_attr_get(c, S("second")), S("category")), nullptr);

    // A clone of the attribute takes its attributes along.
    object *copy = object_clone(first);
    ASSERT_NE(copy, nullptr);
    object *copied = object_attr_get(copy, S("category"));
    EXPECT_NE(copied, nullptr);
    // The clone gets a category of its own rather than sharing the one on first.
    EXPECT_NE(copied, carried);
    // Only the clone is freed here; first still belongs to its class.
    object_free(copy);
}

// ---- messages -----------------------------------------------------------------------------------

TEST_F(AccessFixture, MessagesNamedAfterAttributesSetAndReport)
{
    // Must exist before the messages are sent, because it collects the console lines the test
    // compares at the end.
    ConsoleCapture cap;
    atom v = along(3);
    typedmess(x, S("level"), 1, &v);
    EXPECT_EQ(x->level, 3);
    // A message has no result to hand back, so the value arrives through the probe's "dumpout"
    // method.
    typedmess(x, S("getlevel"), 0, nullptr);
    // An attribute closed to users behaves in messages as if it did not exist: the console says
    // the selector is not understood and the field stays 0.
    typedmess(x, S("secret"), 1, &v);
    typedmess(x, S("getsecret"), 0, nullptr);
    EXPECT_EQ(x->secret, 0);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"attr_access_probe attr_modified level", "dumpout level: 3"}));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"doesn't understand \"secret\"",
                                                     "doesn't understand \"getsecret\""}));
}

TEST_F(AccessFixture, SelectorsBeginningWithGetAlwaysRead)
{
    ConsoleCapture cap;
    // Written straight into the field, so no notice gets into the list compared below.
    x->getx = 6;
    atom v = along(1);
    // "getx" asks for the getter of an attribute x, which there is not.
    typedmess(x, S("getx"), 1, &v);
    EXPECT_EQ(x->getx, 6);
    // Only the first "get" is cut off, which leaves getx, so this reads the attribute that the
    // message above could not set.
    typedmess(x, S("getgetx"), 0, nullptr);
    typedmess(x, S("get"), 0, nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"dumpout getx: 6"}));
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"doesn't understand \"getx\"", "doesn't understand \"get\""}));
    object *found = nullptr;
    long isget = 0;
    // With nothing after the prefix there is no name to look up; no method is returned and the
    // outputs keep their values.
    EXPECT_EQ(object_attr_method(x, S("get"), &found, &isget), nullptr);
    EXPECT_EQ(found, nullptr);
}

void with_dumpout_wrap(ruvclass *c)
{
    class_dumpout_wrap(c);
}

TEST(AttributeDumpout, WrappedClassesAnswerGetMessagesThroughDumpout)
{
    // A class of its own, since wrapping the shared probe class would change what the other tests
    // see.
    static ruvclass *c = make_class("attr_access_wrapped", with_dumpout_wrap);
    Probe *x = new_probe(c);
    g_heard.clear();
    x->gain = 0.5;
    // class_method answers method_false for a selector it does not have, so any other result means
    // that wrapping added a real method.
    EXPECT_NE(class_method(c, S("getgain")), reinterpret_cast<method>(method_false));
    EXPECT_EQ(class_method(c, S("getsecret")), reinterpret_cast<method>(method_false))
        << "users may not read it";
    typedmess(x, S("getgain"), 0, nullptr);
    // Takes the whole selector, prefix included. The bare prefix, a name without it and an unknown
    // attribute are each refused.
    EXPECT_EQ(object_attr_dumpout(x, S("getlevel")), 0);
    EXPECT_EQ(object_attr_dumpout(x, S("get")), RUV_ERR_GENERIC);
    EXPECT_EQ(object_attr_dumpout(x, S("level")), RUV_ERR_GENERIC);
    EXPECT_EQ(object_attr_dumpout(x, S("getnothing")), RUV_ERR_GENERIC);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"dumpout gain: 0.50", "dumpout level: 0"}));
    object_free(x);
}

// ---- touching ---------------------------------------------------------------------------------------

TEST_F(AccessFixture, TouchingMarksAndTellsWithoutSetting)
{
    EXPECT_EQ(object_attr_touch(x, S("missing")), RUV_ERR_GENERIC);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(object_attr_touch(x, S("gain")), 0);
    EXPECT_TRUE(changed("gain"));
    // Each word is taken as a name, and those without an attribute, here 5 and nothere, are passed
    // over. The result is still 0, while touching a single unknown name is an error.
    EXPECT_EQ(object_attr_touch_parse(x, "level 5 nothere label"), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_probe attr_modified gain",
                                                 "attr_access_probe attr_modified level",
                                                 "attr_access_probe attr_modified label"}));
    EXPECT_EQ(object_attr_touch_parse(x, nullptr), RUV_ERR_INVALID_PTR);
}

// ---- class hooks ------------------------------------------------------------------------------------

ruvclass *inner_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("attr_access_inner", nullptr, nullptr, sizeof(Inner), nullptr, 0);
        class_obexoffset_set(k, offsetof(Inner, obex));
        // Uses the same notify method as the probe, so its notices land in the same list and their
        // order can be compared.
        class_addmethod(k, as_method(probe_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Null stands for no special target, and the object itself is then used, as the lookup of level
// below shows.
void *target_hook(Probe *x, symbol *name)
{
    return name == S("depth") ? x->inner : nullptr;
}

void with_target(ruvclass *c)
{
    class_addmethod(c, as_method(target_hook), "attr_gettarget", atomtype_cant, 0);
    // The attribute sits on the probe's class, but its offset is counted in Inner. Applied to the
    // probe itself it would hit another field, so every access has to go through the target hook.
    class_addattr(c, attr_offset_new("depth", S("long"), 0, nullptr, nullptr, offsetof(Inner, depth)));
}

TEST(AttributeHooks, TheTargetHookNamesTheObjectWhoseFieldsChange)
{
    static ruvclass *c = make_class("attr_access_targeted", with_target);
    Probe *x = new_probe(c);
    x->inner = static_cast<Inner *>(object_alloc(inner_class()));
    // The inner object needs the switch as well, or the second of the two expected notices could
    // not be counted on.
    object_obex_autostimulate_set(x->inner, 1);
    g_heard.clear();
    atom v = along(12);
    EXPECT_EQ(object_attr_setvalueof(x, S("depth"), 1, &v), 0);
    EXPECT_EQ(x->inner->depth, 12);
    EXPECT_EQ(object_attr_gettarget(x, S("level")), x);
    EXPECT_EQ(object_attr_gettarget(x, S("depth")), x->inner);
    // One write tells both objects: first the one that was addressed, then the one whose field
    // changed.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"attr_access_targeted attr_modified depth",
                                                 "attr_access_inner attr_modified depth"}));
    object_free(x->inner);
    object_free(x);
}

// Found only through the lookup hook, as it is in no table; the test that sets it also frees it.
object *g_dynamic = nullptr;

object *lookup_hook(Probe *, symbol *name)
{
    return name == S("dynamic") ? g_dynamic : nullptr;
}

// The array must come from sysmem_newptr because whoever asked for the names releases it with
// sysmem_freeptr.
void names_hook(Probe *, long *count, symbol ***names)
{
    *count = 1;
    *names = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
    (*names)[0] = S("dynamic");
}

void with_lookup(ruvclass *c)
{
    class_addmethod(c, as_method(lookup_hook), "attr_get", atomtype_cant, 0);
    class_addmethod(c, as_method(names_hook), "attr_getnames", atomtype_cant, 0);
}

TEST(AttributeHooks, LookupAndNameHooksAnswerForTheClass)
{
    static ruvclass *c = make_class("attr_access_dynamic", with_lookup);
    g_dynamic = attribute_new("dynamic", S("long"), 0, nullptr, nullptr);
    Probe *x = new_probe(c);
    EXPECT_EQ(object_attr_get(x, S("dynamic")), g_dynamic);
    // The hook is asked only for names the tables do not have.
    EXPECT_NE(object_attr_get(x, S("level")), g_dynamic) << "the tables come first";
    atom v = along(2);
    EXPECT_EQ(object_attr_setvalueof(x, S("dynamic"), 1, &v), 0);
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    // The hook's list replaces the six names from the class instead of adding to them.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], S("dynamic"));
    sysmem_freeptr(names);
    // The object goes first, because its class can hand out the dynamic attribute for as long as
    // the object lives.
    object_free(x);
    object_free(g_dynamic);
}

TEST(AttributeHooks, ClassesWithoutAttributesListNothing)
{
    ruvclass *c = class_new("attr_access_plain", nullptr, nullptr, sizeof(Probe), nullptr, 0);
    // Set between creating and registering the class, before any object of it exists.
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    class_register(S("nobox"), c);
    auto *x = static_cast<object *>(object_alloc(c));
    // An unusual start value, so that even a count overwritten with 0 would be noticed. Since the
    // call reports success and writes nothing, callers have to preset both outputs.
    long count = 77;
    symbol **names = reinterpret_cast<symbol **>(&count);
    EXPECT_EQ(object_attr_getnames(x, &count, &names), 0);
    EXPECT_EQ(count, 77) << "the outputs are left as they were";
    EXPECT_EQ(object_attr_getnames(x, nullptr, &names), RUV_ERR_INVALID_PTR);
    object_free(x);
}

// ---- the attribute lock ------------------------------------------------------------------------------

TEST_F(AccessFixture, TheAttributeLockIsRecursiveAndKeepsOtherThreadsOut)
{
    EXPECT_EQ(object_attr_unlock(x), RUV_ERR_GENERIC) << "never locked";
    ASSERT_EQ(object_attr_lock(x), 0);
    ASSERT_EQ(object_attr_lock(x), 0);
    object *m = nullptr;
    // The first lock leaves a mutex object with the probe under this name. The pointer is only
    // borrowed, so the test does not free it.
    ASSERT_EQ(object_obex_lookup(x, S("attr_lock"), &m), 0);
    EXPECT_EQ(object_classname(m), S("mutex_object"));
    // Tries the mutex from another thread, because a recursive lock would let the thread that
    // holds it in again and prove nothing. get() waits for the answer, so no attempt is still
    // running when the next step begins.
    auto other = [m] {
        return std::async(std::launch::async,
                          [m] {
                              auto busy = reinterpret_cast<intptr_t>(object_method(m, S("trylock")));
                              // 0 means the lock was taken. It has to be given back by the same
                              // thread, or the probe would stay locked.
                              if (busy == 0) object_method(m, S("unlock"));
                              return busy;
                          })
            .get();
    };
    EXPECT_NE(other(), 0);
    EXPECT_EQ(object_attr_unlock(x), 0);
    EXPECT_NE(other(), 0) << "locked twice, unlocked once";
    // Two locks need two unlocks; only after the second can the other thread get in.
    EXPECT_EQ(object_attr_unlock(x), 0);
    EXPECT_EQ(other(), 0);
}

// ---- forwarding to a typed method ------------------------------------------------------------------

std::vector<atom_long> g_typed;

// Receives the value already unpacked as a number, not as a count and atoms, so reaching it with
// 42 proves the conversion as well.
void *typed_level(Probe *x, atom_long v)
{
    x->level = v;
    g_typed.push_back(v);
    return nullptr;
}

TEST_F(AccessFixture, TypedFunctionSettersCallTheirMethodObject)
{
    object *a = attribute_new("forwarded", S("long"), 0, nullptr, as_method(attr_typedfun_set));
    {
        ConsoleCapture cap;
        atom v = along(3);
        // Without a method object the setter only writes a line to the console and still returns
        // 0, so the result alone does not show that a method ran.
        EXPECT_EQ(attr_typedfun_set(x, a, 1, &v), 0);
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{"attr_typedfun_set: no method object"}));
    }
    // The method object is stored in an attribute named "typedfun", which is then added to the
    // attribute being set; that is where the setter looks for it.
    object *mo = method_object_new(as_method(typed_level), "forwarded", atomtype_long, 0);
    object *holder = attribute_new("typedfun", S("object"), 0, nullptr, nullptr);
    atom o;
    atom_setobj(&o, mo);
    object_method(holder, S("set"), nullptr, 1L, &o);
    ASSERT_EQ(object_addattr(a, holder), 0);
    ASSERT_EQ(object_addattr(x, a), 0);
    // The write calls attr_typedfun_set, which finds mo through typedfun and has it call
    // typed_level with the probe and 42.
    EXPECT_EQ(write("forwarded", {along(42)}), 0);
    EXPECT_EQ(x->level, 42);
    EXPECT_EQ(g_typed, (std::vector<atom_long>{42}));
    EXPECT_EQ(attr_typedfun_set(x, nullptr, 0, nullptr), RUV_ERR_INVALID_PTR);
    // mo is still the test's to free, and only after the last write that goes through it. The two
    // attributes were handed over when they were added.
    object_free(mo);
}

}  // namespace
