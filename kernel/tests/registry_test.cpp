// Registered objects through the C API: registering, finding and unregistering in
// namespaces, taken names and owner counts, attaching by name and by pointer before
// and after registration (subscriptions), the order in which notifications reach an
// object, its clients and its box, notifications at free, retain and release, unique
// names and their reuse, the debug texts, and attaching from several threads.
#include "ruv/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// Overload for names put together at run time. Equal texts give the same symbol, which is why the
// tests compare symbols by pointer.
symbol *S(const std::string &s)
{
    return gensym(s.c_str());
}

// Gives a name not handed out before in this process, such as registry_test_ns_1 and then
// registry_test_ns_2. Classes, subscriptions and pooled names outlive a single test, so a fixed
// name could meet what another test left behind.
std::string fresh(const char *base)
{
    static std::atomic<int> n{0};
    return std::string("registry_test_") + base + "_" + std::to_string(++n);
}

// Registered objects a client is attached to, read from its store's record.
long servers_of(void *client)
{
    // Looks at the attachment from the client's side, while the server's clients table shows it
    // from the other. A client without a store or without the record counts as attached to
    // nothing, so the answer is 0 and not an error.
    obex_store *st = object_obex_get(client);
    obex_rare *rare = st ? obex_rare_of(st, 0) : nullptr;
    return rare ? rare->servercount : 0;
}

// Formats a pointer the way the posted debug texts show it, so expected texts can be built from
// live addresses.
std::string ptr(const void *p)
{
    char b[64];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

// Every test object has a tag and records the notifications it receives as
// "<client> <message> <sender's registered name or -> <sender>".
struct Thing {
    // The header comes first, so a Thing pointer and a pointer to its ob are the same address. The
    // casts between the two in tag_of, walk_tags and the registry calls depend on that.
    object ob;
    // Points at a string the Thing does not own. The tests pass literals, which outlive the
    // objects.
    const char *tag;
    long fields[4];
};

// Filled by the notify methods without a lock, so only notifications sent on the main thread may
// reach it. SetUp empties it, and tests empty it again between steps.
std::vector<std::string> g_log;
// Counts each call of thing_notify, whatever the message. It is not reset by SetUp, so a test that
// reads it sets it to 0 first.
std::atomic<long> g_notifications{0};

// Checks the object before reading its tag, because a client can hear about a sender that an
// earlier client has just freed. Such a sender is logged as "?".
const char *tag_of(void *x)
{
    return object_isnogood(x) ? "?" : static_cast<Thing *>(x)->tag;
}

// Counts first and logs second, so the "threaded" message is counted without touching g_log. A log
// line such as "client changed foo x" means that client was told "changed" by x, which is
// registered as foo; a sender without a name shows "-".
void *thing_notify(Thing *x, symbol *name, symbol *message, void *sender, void *)
{
    g_notifications.fetch_add(1, std::memory_order_relaxed);
    if (message == S("threaded")) return nullptr;  // the thread test only counts
    g_log.push_back(std::string(x->tag) + " " + message->name + " " + (name ? name->name : "-") + " " +
                    tag_of(sender));
    return nullptr;
}

// Fills the constructor argument of class_new. The tests get their instances from object_alloc
// through make, so nothing here depends on its null answer.
void *no_new()
{
    return nullptr;
}

// Builds and registers a class whose instances log what they hear. The flags are set before
// class_register, so the class is complete when it becomes known. Callers keep the result in a
// static or pass a name from fresh, so that no class name is registered twice.
ruvclass *thing_class(const std::string &name, int64_t flags = 0)
{
    ruvclass *c = class_new(name.c_str(), as_method(no_new), nullptr, sizeof(Thing), nullptr, 0);
    class_addmethod(c, as_method(thing_notify), "notify", atomtype_cant, 0);
    c->flags |= flags;
    class_register(S("nobox"), c);
    return c;
}

// The default class of make, created on first use and kept for the whole process. Its name is part
// of what is tested: it appears in a posted text and serves as a class filter for subscriptions.
ruvclass *class_a()
{
    static ruvclass *c = thing_class("registry_test_a");
    return c;
}

// Behaves like class_a but is a different class, for the rules that turn on class: who may share a
// taken name, and which subscribers join an object.
ruvclass *class_b()
{
    static ruvclass *c = thing_class("registry_test_b");
    return c;
}

// Returns an object that is not registered and has no clients yet. The caller frees it, unless
// registering it under a taken name does so.
Thing *make(const char *tag, ruvclass *c = nullptr)
{
    auto *x = static_cast<Thing *>(object_alloc(c ? c : class_a()));
    x->tag = tag;
    return x;
}

// Sets the application's debug switch for a scope.
class DebugOn {
public:
    // Keeps the earlier value instead of assuming it was 0, so the destructor puts back whatever
    // the process had, even when a failed ASSERT leaves the scope early.
    DebugOn() : saved_(g_ruv_debug) { g_ruv_debug = 1; }
    ~DebugOn() { g_ruv_debug = saved_; }

private:
    char saved_;
};

class Registry : public ::testing::Test {
protected:
    // Each test gets a namespace of its own, which lets them all use short names such as foo
    // without meeting each other's objects. There is no TearDown: each test frees what it made.
    void SetUp() override
    {
        g_log.clear();
        ns = S(fresh("ns"));
    }

    symbol *ns = nullptr;
};

}  // namespace

// ---- registering and finding -----------------------------------------------------------------------

TEST_F(Registry, RegisteredObjectsAreFoundByNameAndPointerInTheirNamespaceOnly)
{
    Thing *x = make("x");
    symbol *other = S(fresh("other"));
    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    EXPECT_EQ(object_findregistered(ns, S("foo")), x);
    EXPECT_EQ(object_findregistered(other, S("foo")), nullptr);
    EXPECT_EQ(object_findregistered(ns, S("bar")), nullptr);
    // The registry entry points at the object's header and starts with one owner.
    EXPECT_EQ(object_findregistered_regob(ns, S("foo"))->object, &x->ob);
    EXPECT_EQ(object_findregistered_regob(ns, S("foo"))->count, 1);

    symbol *where = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&where, &name, x), 0);
    EXPECT_EQ(where, ns);
    EXPECT_EQ(name, S("foo"));
    // Both result pointers are required. With the name pointer null the call answers -1, although
    // x is registered at this point.
    EXPECT_EQ(object_findregisteredbyptr(&where, nullptr, x), -1);

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_register_getnames(ns, &count, &names), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], S("foo"));
    // The array of names belongs to the caller, who releases it with sysmem_freeptr; the symbols
    // in it are not freed.
    sysmem_freeptr(names);
    EXPECT_EQ(object_register_getnames(ps_, &count, &names), -1);

    EXPECT_EQ(object_unregister(x), 0);
    EXPECT_EQ(object_findregistered(ns, S("foo")), nullptr);
    EXPECT_EQ(object_findregisteredbyptr(&where, &name, x), -1);
    // A failed lookup also clears its results: name still held foo from the successful call above.
    EXPECT_EQ(name, nullptr);
    EXPECT_FALSE(object_isnogood(x));  // unregistering does not free
    object_free(x);
}

TEST_F(Registry, NullNamespaceRegistersInNoboxAndNullNameGivesAUniqueName)
{
    Thing *x = make("x");
    symbol *name = S(fresh("in_nobox"));
    ASSERT_EQ(object_register(nullptr, name, x), x);
    EXPECT_EQ(object_findregistered(S("nobox"), name), x);
    EXPECT_EQ(object_findregistered(nullptr, name), nullptr);  // lookups take no default
    // Freeing a registered object also takes it out of its namespace, so no separate
    // object_unregister is needed.
    object_free(x);
    EXPECT_EQ(object_findregistered(S("nobox"), name), nullptr);

    Thing *y = make("y");
    // With no name given, the registry picks one from symbol_unique. The answer is still the
    // object, so the name has to be asked for by pointer.
    ASSERT_EQ(object_register(ns, nullptr, y), y);
    symbol *where = nullptr, *unique_name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&where, &unique_name, y), 0);
    EXPECT_TRUE(symbol_is_unique(unique_name));
    EXPECT_EQ(object_findregistered(ns, unique_name), y);
    object_free(y);
}

TEST_F(Registry, SingleSymbolFormNamesRegisteredObjects)
{
    Thing *x = make("x");
    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    // The single symbol joins namespace and name as obj:namespace:name. It is only given for
    // something registered, so the unknown name below yields null.
    symbol *single = reg_object_singlesym(ns, S("foo"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(std::string(single->name), std::string("obj:") + ns->name + ":foo");
    EXPECT_EQ(reg_object_singlesym(ns, S("nothing")), nullptr);

    symbol *where = nullptr, *name = nullptr;
    EXPECT_EQ(reg_object_singlesym_split(single, &where, &name), 0);
    EXPECT_EQ(where, ns);
    EXPECT_EQ(name, S("foo"));
    // Splitting looks the object up and does not just cut the text: a well-formed symbol for an
    // unregistered name fails, and both results are set to null rather than left at their earlier
    // values.
    EXPECT_EQ(reg_object_singlesym_split(S(std::string("obj:") + ns->name + ":nothing"), &where, &name), -1);
    EXPECT_EQ(where, nullptr);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(reg_object_singlesym_split(S("foo"), &where, &name), -1);

    // Found by its single-symbol name in its own namespace; elsewhere refused.
    EXPECT_EQ(object_findregistered(ns, single), x);
    ConsoleCapture cap;
    symbol *other = S(fresh("other"));
    // The single symbol carries its own namespace, so asking for it in another one fails although
    // the object exists. The posted text names both namespaces.
    EXPECT_EQ(object_findregistered(other, single), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{
                               std::string("object_findregistered: looking for single sym "
                                           "registered object ") +
                               single->name + " in namespace:" + other->name + ", but found in " + ns->name});

    // Such a name cannot itself be registered.
    cap.clear();
    Thing *y = make("y");
    // The refusal answers the object itself, just as success does, so the return value cannot tell
    // them apart. The lookup by pointer shows that y was not registered; y also stays alive and is
    // freed below.
    EXPECT_EQ(object_register(ns, S("obj:any:thing"), y), y);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"object_register: trying to register object using single "
                                                    "symbol registered object syntax obj:any:thing"});
    symbol *n = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&where, &n, y), -1);
    object_free(y);
    object_free(x);
}

// ---- taken names and owners -------------------------------------------------------------------------

TEST_F(Registry, SecondRegistrationUnderATakenName)
{
    // What happens under a taken name depends on the second object: the first again, another of
    // its class, or one of another class. An owner count above 1 means that object_free only gives
    // up one ownership until the last one is left.
    enum Second { SameObject, SameClass, OtherClass };
    struct Case {
        const char *what;
        Second second;
        bool answersFirst;  // else null
        bool secondFreed;
        int freesOfFirst;  // object_free calls until the first object goes
    };
    // In the second row, for example, the newcomer is freed and the first object goes from one
    // owner to two, so one object_free leaves it registered and the next one ends it. In the third
    // row the count stays at one, and the caller gets null and has lost its object.
    const Case cases[] = {
        {"the same object adds an owner", SameObject, true, false, 2},
        {"an object of the same class is freed and the first gains an owner", SameClass, true, true, 2},
        {"an object of another class is freed", OtherClass, false, true, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        symbol *space = S(fresh("taken"));
        Thing *first = make("first");
        ASSERT_EQ(object_register(space, S("foo"), first), first);
        Thing *second =
            k.second == SameObject ? first : make("second", k.second == SameClass ? class_a() : class_b());

        void *answer = object_register(space, S("foo"), second);
        EXPECT_EQ(answer, k.answersFirst ? static_cast<void *>(first) : nullptr);
        // When the same object is registered twice there is no second object to look at; its fate
        // is checked through the frees below.
        if (second != first) {
            EXPECT_EQ(object_isnogood(second) != 0, k.secondFreed);
        }
        EXPECT_EQ(object_findregistered(space, S("foo")), first);

        // Runs for all but the last free: once when two are needed, not at all when one is enough.
        // Until then the object must stay both alive and findable.
        for (int i = 1; i < k.freesOfFirst; i++) {
            object_free(first);
            EXPECT_FALSE(object_isnogood(first));
            EXPECT_EQ(object_findregistered(space, S("foo")), first);
        }
        object_free(first);
        EXPECT_TRUE(object_isnogood(first));
        EXPECT_EQ(object_findregistered(space, S("foo")), nullptr);
    }
}

TEST_F(Registry, ReregistrationMovesWithinANamespaceAndIsRefusedInAnother)
{
    Thing *x = make("x");
    ASSERT_EQ(object_register(ns, S("old"), x), x);

    ConsoleCapture cap;
    symbol *other = S(fresh("other"));
    // An object lives in one namespace at a time. Unlike a clash of names, this refusal does not
    // free the object and leaves its registration as it was, although the answer is null.
    EXPECT_EQ(object_register(other, S("old"), x), nullptr);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{std::string("object_register: object already registered in ") +
                                       ns->name + ", cannot reregister in " + other->name});
    EXPECT_FALSE(object_isnogood(x));
    EXPECT_EQ(object_findregistered(ns, S("old")), x);

    // A sole owner moves to the new name.
    EXPECT_EQ(object_register(ns, S("new"), x), x);
    // The move leaves nothing under the old name, so one object is not found under two names.
    EXPECT_EQ(object_findregistered(ns, S("old")), nullptr);
    EXPECT_EQ(object_findregistered(ns, S("new")), x);

    // The empty symbol unregisters.
    EXPECT_EQ(object_register(ns, ps_, x), x);
    // Registering under the empty symbol answers the object, takes its name away and keeps it
    // alive.
    EXPECT_EQ(object_findregistered(ns, S("new")), nullptr);
    EXPECT_FALSE(object_isnogood(x));
    object_free(x);
}

namespace {

// Set by thing_newcopy so the test can tell which object the registry created. The test sets it to
// null first; a copy that was not made then fails the ASSERT.
Thing *g_copy = nullptr;

// Answers the "newcopy" message that the registry sends when it needs a second object. The copy
// has the class of the original, but its own tag, so the two can be told apart.
void *thing_newcopy(Thing *x)
{
    g_copy = make("copy", object_class(x));
    return g_copy;
}

}  // namespace

TEST_F(Registry, ObjectWithSeveralOwnersRegistersACopyUnderANewName)
{
    // Only this class understands newcopy, so the method is added here and not in thing_class. The
    // static keeps it to one class per process.
    static ruvclass *copyable = [] {
        ruvclass *c = thing_class(fresh("copyable"));
        class_addmethod(c, as_method(thing_newcopy), "newcopy", atomtype_cant, 0);
        return c;
    }();
    Thing *x = make("x", copyable);
    ASSERT_EQ(object_register(ns, S("old"), x), x);
    ASSERT_EQ(object_register(ns, S("old"), x), x);  // two owners

    g_copy = nullptr;
    // x has two owners, and renaming it would take the name away from the other one. So a copy is
    // registered under the new name and x loses one owner, going from 2 to 1, which is why a
    // single object_free ends it below.
    void *answer = object_register(ns, S("new"), x);
    ASSERT_NE(g_copy, nullptr);
    EXPECT_EQ(answer, g_copy);
    EXPECT_EQ(object_findregistered(ns, S("new")), g_copy);
    EXPECT_EQ(object_findregistered(ns, S("old")), x);  // one owner left there
    object_free(x);
    EXPECT_TRUE(object_isnogood(x));
    EXPECT_EQ(object_findregistered(ns, S("old")), nullptr);
    object_free(g_copy);
}

TEST_F(Registry, RegisterUniqueAppendsTheFirstFreeNumberToTheBase)
{
    Thing *a = make("a"), *b = make("b"), *c = make("c"), *d = make("d");
    // The base itself is used while it is free. After that comes the first free number: foo is
    // taken, so b becomes foo[1]; for c the base is cut back to foo, and with 1 taken it becomes
    // foo[2].
    EXPECT_EQ(object_register_unique(ns, S("foo"), a), S("foo"));
    EXPECT_EQ(object_register_unique(ns, S("foo"), b), S("foo[1]"));
    EXPECT_EQ(object_register_unique(ns, S("foo[1]"), c), S("foo[2]"));  // the base stops at "["
    EXPECT_EQ(object_findregistered(ns, S("foo[2]")), c);
    // A missing name, an empty namespace or a null object gives null and registers nothing. d
    // stays alive through the refusals and is freed with the others.
    EXPECT_EQ(object_register_unique(ns, nullptr, d), nullptr);
    EXPECT_EQ(object_register_unique(ps_, S("foo"), d), nullptr);
    EXPECT_EQ(object_register_unique(ns, S("foo"), nullptr), nullptr);
    for (Thing *x : {a, b, c, d}) object_free(x);
}

TEST_F(Registry, RetainDefersTheFreeUntilTheLastRelease)
{
    Thing *x = make("x");
    Thing *client = make("client");
    ASSERT_EQ(object_register(ns, S("kept"), x), x);
    ASSERT_EQ(object_attach(ns, S("kept"), client), x);

    // Registering counted one owner and this adds a second. The object_free that follows only
    // takes that one away, and the release then drops the last and really frees x.
    EXPECT_EQ(object_retain(x), 0);
    object_free(x);  // an owner remains: nothing happens, nobody is told
    EXPECT_FALSE(object_isnogood(x));
    EXPECT_EQ(object_findregistered(ns, S("kept")), x);
    EXPECT_TRUE(g_log.empty());

    object_release(x);
    EXPECT_TRUE(object_isnogood(x));
    // Both messages arrive once, at the real free. The client is still attached then, so no detach
    // was needed to keep the notifications correct.
    EXPECT_EQ(g_log, (std::vector<std::string>{"client willfree kept x", "client free kept x"}));
    EXPECT_EQ(object_findregistered(ns, S("kept")), nullptr);

    // An object without a store of its own gets one to count in.
    Thing *y = make("y");
    EXPECT_EQ(object_obex_get(y), nullptr);
    EXPECT_EQ(object_retain(y), 0);
    EXPECT_NE(object_obex_get(y), nullptr);
    // object_release_canfree only counts and reports: 0 while an owner remains, 1 once the last
    // has gone. It does not free, so the caller must do it after a 1.
    EXPECT_EQ(object_release_canfree(y), 0);
    EXPECT_EQ(object_release_canfree(y), 1);
    object_free(y);
    EXPECT_TRUE(object_isnogood(y));
    object_free(client);
}

TEST_F(Registry, UnregisteringWithOwnersLeftKeepsTheRegistration)
{
    Thing *x = make("x");
    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    EXPECT_EQ(object_findregistered_regob(ns, S("foo"))->count, 2);
    // -1 means that owners remain, not that the call did nothing: the count goes from 2 to 1. The
    // next call drops the last owner and removes the name.
    EXPECT_EQ(object_unregister(x), -1);
    EXPECT_EQ(object_findregistered_regob(ns, S("foo"))->count, 1);
    EXPECT_EQ(object_unregister(x), 0);
    EXPECT_EQ(object_findregistered(ns, S("foo")), nullptr);
    EXPECT_EQ(object_unregister(x), 0);  // not registered any more: nothing to do
    EXPECT_FALSE(object_isnogood(x));

    // The registration count never drops below 1 by decrementing.
    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    // The count is already 1, so this changes nothing. Taking the last owner away is left to
    // object_unregister or object_free, and one object_free is still enough here.
    object_decrement_registered(x);
    EXPECT_EQ(object_findregistered_regob(ns, S("foo"))->count, 1);
    object_free(x);
    EXPECT_TRUE(object_isnogood(x));
}

// ---- attaching, detaching, subscribing -----------------------------------------------------------

TEST_F(Registry, AttachReachesOnlyRegisteredObjectsAndDetachStopsTheNotifications)
{
    Thing *x = make("x");
    Thing *client = make("client");
    // Attaching by name leaves nothing behind when no object is there: the client is not joined to
    // an object registered later. Subscriptions do that.
    EXPECT_EQ(object_attach(ns, S("foo"), client), nullptr);  // nothing registered yet
    EXPECT_EQ(object_detach(ns, S("foo"), client), -1);

    ASSERT_EQ(object_register(ns, S("foo"), x), x);
    EXPECT_EQ(object_attach(ns, S("foo"), nullptr), nullptr);
    EXPECT_EQ(object_detach(ns, S("foo"), client), -1);  // no clients yet
    EXPECT_EQ(object_attach(ns, S("foo"), client), x);
    // The flag on the server and the count on the client must change together. Both are set by the
    // first attach and both are gone after the detach below.
    EXPECT_NE(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);
    EXPECT_EQ(servers_of(client), 1);
    object_notify(x, S("changed"), nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"client changed foo x"});

    EXPECT_EQ(object_detach(ns, S("foo"), client), 0);
    EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);
    EXPECT_EQ(servers_of(client), 0);
    g_log.clear();
    object_notify(x, S("changed"), nullptr);
    EXPECT_TRUE(g_log.empty());

    // By pointer.
    ConsoleCapture cap;
    Thing *loose = make("loose");
    EXPECT_EQ(object_attach_byptr(client, loose), -1);
    // The text names classes and not instances. Server and client are both of class_a, so the same
    // name appears twice.
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"object_attach_byptr: registry_test_a is not registered. "
                                                    "trying to attach registry_test_a"});
    EXPECT_EQ(object_attach_byptr(client, x), 0);
    object_notify(x, S("again"), nullptr);
    EXPECT_EQ(object_detach_byptr(client, x), 0);
    // loose was not registered, so there is nothing to detach from and the answer is -1. The
    // client's attachment to x has been ended by the call before, which is why "unheard" is
    // missing from the log.
    EXPECT_EQ(object_detach_byptr(client, loose), -1);
    object_notify(x, S("unheard"), nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"client again foo x"});

    // Registering on the way: a unique name in the namespace given.
    g_log.clear();
    EXPECT_EQ(object_attach_byptr_register(client, loose, ns), 0);
    symbol *where = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&where, &name, loose), 0);
    EXPECT_EQ(where, ns);
    EXPECT_TRUE(symbol_is_unique(name));
    object_notify(loose, S("hello"), nullptr);
    // The name was generated, so the expected line is built from what the lookup returned.
    EXPECT_EQ(g_log, std::vector<std::string>{std::string("client hello ") + name->name + " loose"});

    for (Thing *t : {x, loose, client}) object_free(t);
}

TEST_F(Registry, ServersOfAClientGoFromOneToAListAndBack)
{
    Thing *client = make("client");
    Thing *s1 = make("s1"), *s2 = make("s2"), *s3 = make("s3");
    ASSERT_EQ(object_register(ns, S("s1"), s1), s1);
    ASSERT_EQ(object_register(ns, S("s2"), s2), s2);
    ASSERT_EQ(object_register(ns, S("s3"), s3), s3);
    obex_rare *r = nullptr;

    object_attach(ns, S("s1"), client);
    // The record is fetched once and read again after later attaches and detaches, so it has to
    // stay at the same address while the number of servers changes.
    r = obex_rare_of(object_obex_get(client), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->servercount, 1);
    // With a single server the field points directly at that object; with several it points at a
    // linklist. Code that reads it must look at servercount before casting.
    EXPECT_EQ(r->servers, s1);
    object_attach(ns, S("s2"), client);
    object_attach(ns, S("s3"), client);
    EXPECT_EQ(r->servercount, 3);
    ASSERT_FALSE(object_isnogood(r->servers));
    EXPECT_EQ(linklist_getsize(static_cast<linklist *>(r->servers)), 3);

    object_detach(ns, S("s1"), client);
    // The count goes from 3 to 2 by the detach and to 1 by this free. The field then turns back
    // from a list into a direct pointer, to s2.
    object_free(s3);  // its clients leave it when it unregisters
    EXPECT_EQ(r->servercount, 1);
    EXPECT_EQ(r->servers, s2);

    // A client freed while attached leaves its servers' tables.
    object_free(client);
    EXPECT_EQ(object_obex_flags_get(s2) & OBEX_FLAG_HASCLIENTS, 0);
    // The clients table stays in place when its last client leaves; it is empty, not null.
    EXPECT_EQ(hashtab_getsize(object_findregistered_regob(ns, S("s2"))->clients), 0);
    g_log.clear();
    object_notify(s2, S("nobody"), nullptr);
    EXPECT_TRUE(g_log.empty());
    object_free(s1);
    object_free(s2);
}

TEST_F(Registry, SubscribersAreAttachedWhenAMatchingObjectRegisters)
{
    Thing *any = make("any"), *onlyA = make("onlyA"), *onlyB = make("onlyB");
    // The answer is the object attached to, so it is null as long as nothing is registered under
    // the name. The third argument limits the subscription to one class, and null accepts any.
    EXPECT_EQ(object_subscribe(ns, S("bus"), nullptr, any), nullptr);
    EXPECT_EQ(object_subscribe(ns, S("bus"), S("registry_test_a"), onlyA), nullptr);
    EXPECT_EQ(object_subscribe(ns, S("bus"), S("registry_test_b"), onlyB), nullptr);
    EXPECT_EQ(object_subscribe(ns, S("bus"), nullptr, any), nullptr);  // already subscribed

    // An object of class b: the class-a subscriber stays out.
    Thing *b = make("b", class_b());
    ASSERT_EQ(object_register(ns, S("bus"), b), b);
    // Clients are told in the order of the hash table, which the test cannot predict, so the lines
    // are compared as a multiset. It also shows duplicates: subscribing "any" twice must give one
    // line, not two.
    std::multiset<std::string> heard(g_log.begin(), g_log.end());
    EXPECT_EQ(heard,
              (std::multiset<std::string>{"any subscribe_attach bus b", "onlyB subscribe_attach bus b"}));
    object_free(b);

    // Subscriptions outlive registrations: an object of class a is joined by the others.
    g_log.clear();
    Thing *a = make("a");
    ASSERT_EQ(object_register(ns, S("bus"), a), a);
    heard = std::multiset<std::string>(g_log.begin(), g_log.end());
    EXPECT_EQ(heard,
              (std::multiset<std::string>{"any subscribe_attach bus a", "onlyA subscribe_attach bus a"}));

    // Subscribing while an object is there attaches at once and tells only the newcomer.
    g_log.clear();
    Thing *late = make("late");
    // Now an object is there, so the answer is a and the attachment is made during the call. The
    // clients already attached hear nothing of it.
    EXPECT_EQ(object_subscribe(ns, S("bus"), nullptr, late), a);
    EXPECT_EQ(g_log, std::vector<std::string>{"late subscribe_attach bus a"});

    // Ending the subscription also detaches: "any" does not hear the ping below. A second attempt
    // finds no subscription and answers -1.
    EXPECT_EQ(object_unsubscribe(ns, S("bus"), nullptr, any), 0);
    EXPECT_EQ(object_unsubscribe(ns, S("bus"), nullptr, any), -1);
    g_log.clear();
    object_notify(a, S("ping"), nullptr);
    heard = std::multiset<std::string>(g_log.begin(), g_log.end());
    EXPECT_EQ(heard, (std::multiset<std::string>{"onlyA ping bus a", "late ping bus a"}));

    // onlyB is included although it is not attached to a, because its subscription is still
    // waiting. Subscriptions outlast registrations, so they are ended before the subscribers are
    // freed.
    for (Thing *t : {onlyA, onlyB, late}) object_unsubscribe(ns, S("bus"), nullptr, t);
    for (Thing *t : {a, any, onlyA, onlyB, late}) object_free(t);
}

// ---- notification order ---------------------------------------------------------------------------

namespace {

// Callback for hashtab_funall on a clients table: the entry's value is the client. The collected
// tags give the order in which a notification is expected to go through the table.
long walk_tags(hashtab_entry *e, void *out)
{
    static_cast<std::vector<std::string> *>(out)->push_back(static_cast<Thing *>(e->value)->tag);
    return 0;
}

}  // namespace

TEST_F(Registry, NotificationReachesSelfThenClientsInTableOrderThenTheBoxAndItsClients)
{
    // Both classes are boxes, but the second also has the UI flag. Only the first passes its
    // notifications on to the stored box, which the last expected line below depends on.
    static ruvclass *boxed = thing_class(fresh("boxed"), CLASS_FLAG_BOX);
    static ruvclass *uibox = thing_class(fresh("uibox"), CLASS_FLAG_BOX | CLASS_FLAG_UI);
    Thing *box = make("box");
    Thing *boxclient = make("boxclient");
    ASSERT_EQ(object_register(ns, S("thebox"), box), box);
    object_attach(ns, S("thebox"), boxclient);

    for (ruvclass *c : {boxed, uibox}) {
        SCOPED_TRACE(c->name->name);
        Thing *x = make("x", c);
        // Stores the box under #B, where the notification looks for it. The stored box is not
        // freed along with x: the same box serves both rounds of the loop and is freed at the end.
        object_obex_store(x, S("#B"), &box->ob);
        symbol *name = S(fresh("notifier"));
        ASSERT_EQ(object_register(ns, name, x), x);
        const char *tags[] = {"c1", "c2", "c3", "c4", "c5"};
        std::vector<Thing *> clients;
        for (const char *t : tags) {
            clients.push_back(make(t));
            object_attach(ns, name, clients.back());
        }
        // Attached last on purpose, to show that the place at the front does not come from the
        // order of attaching. x is marked by a flag and is not an entry of the clients table;
        // otherwise it would be logged twice.
        object_attach(ns, name, x);  // its own client: told first, once
        EXPECT_NE(object_obex_flags_get(x) & OBEX_FLAG_SELFNOTIFY, 0);

        std::vector<std::string> order;
        hashtab_funall(object_findregistered_regob(ns, name)->clients, walk_tags, &order);
        std::vector<std::string> expected = {"x changed " + std::string(name->name) + " x"};
        for (const std::string &t : order) expected.push_back(t + " changed " + name->name + " x");
        // The box sends this in its own right: the line has the box's name and tag, not those of
        // x. Its client therefore cannot see from the sender that x started it.
        if (c == boxed) expected.push_back("boxclient changed thebox box");

        g_log.clear();
        EXPECT_EQ(object_notify(x, S("changed"), nullptr), 0);
        EXPECT_EQ(g_log, expected);

        object_detach(ns, name, x);
        EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_SELFNOTIFY, 0);
        object_free(x);
        for (Thing *t : clients) object_free(t);
    }

    // Specific notification: one client only, with the sender's name.
    g_log.clear();
    // Goes to the one client given and takes the name from the sender's registration. A null
    // sender is answered with -1, here and in object_notify.
    EXPECT_EQ(object_notify_specific(box, S("just"), nullptr, boxclient), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"boxclient just thebox box"});
    EXPECT_EQ(object_notify(nullptr, S("x"), nullptr), -1);
    EXPECT_EQ(object_notify_specific(nullptr, S("x"), nullptr, boxclient), -1);
    object_free(box);
    object_free(boxclient);
}

namespace {

// Logs in different words from thing_notify, so the log shows which of the two methods was called.
void *other_notify(Thing *x, symbol *, symbol *message, void *, void *)
{
    g_log.push_back(std::string(x->tag) + " heard " + message->name + " through its new method");
    return nullptr;
}

}  // namespace

// Notifying keeps the clients it walks between notifications: every later attach,
// detach and free of a client, and every change of methods, shows at the next one.
TEST_F(Registry, LaterAttachesDetachesFreesAndNewMethodsShowAtTheNextNotification)
{
    Thing *x = make("x");
    ASSERT_EQ(object_register(ns, S("kept"), x), x);
    std::vector<Thing *> clients;
    // Creates a client and attaches it in one step, keeping it in the vector in creation order.
    // The indexes used below rely on that order: 1 is c2 and 3 is c4.
    auto attach = [&](const char *tag, ruvclass *c = nullptr) {
        clients.push_back(make(tag, c));
        object_attach(ns, S("kept"), clients.back());
        return clients.back();
    };
    // What a notification should reach: the clients table in its walk order.
    auto expected = [&](const char *message) {
        // Reads the table afresh at each call, so the expectation follows every attach and detach.
        // A list of clients kept from an earlier notification would then differ from it.
        std::vector<std::string> order, lines;
        hashtab_funall(object_findregistered_regob(ns, S("kept"))->clients, walk_tags, &order);
        for (const std::string &t : order) lines.push_back(t + " " + message + " kept x");
        return lines;
    };
    // Returns a copy of the log, so results such as before and after can be compared although the
    // next call clears g_log.
    auto heard = [&](const char *message) {
        g_log.clear();
        object_notify(x, S(message), nullptr);
        return g_log;
    };

    attach("c1");
    attach("c2");
    EXPECT_EQ(heard("first"), expected("first"));
    // Enough clients to pass any small fixed buffer, added after a notification.
    for (const char *t : {"c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13", "c14", "c15",
                          "c16", "c17", "c18"})
        attach(t);
    std::vector<std::string> all = expected("more");
    // Two clients from before the first notification and sixteen after it.
    EXPECT_EQ(all.size(), 18u);
    EXPECT_EQ(heard("more"), all);

    // The client is only detached, so it stays in the vector and is freed at the end of the test.
    // The next notification must reach 17 clients.
    object_detach(ns, S("kept"), clients[1]);
    EXPECT_EQ(heard("less"), expected("less"));
    EXPECT_EQ(heard("less").size(), 17u);

    // A freed client leaves the table, and is not called.
    object_free(clients[3]);
    // The freed client has to leave the vector, or the loop at the end would free it a second
    // time. With it gone 16 are left.
    clients.erase(clients.begin() + 3);
    EXPECT_EQ(heard("after free"), expected("after free"));
    EXPECT_EQ(heard("after free").size(), 16u);

    // A client's class that gets a new notify method calls it from the next notification on.
    ruvclass *changing = thing_class(fresh("changing"));
    // The first notification with this client has to come before the method changes. That way a
    // method looked up then and kept would be noticed if it were still used afterwards.
    attach("changing", changing);
    std::vector<std::string> before = heard("old");
    EXPECT_NE(std::find(before.begin(), before.end(), "changing old kept x"), before.end());
    class_addmethod(changing, as_method(other_notify), "notify", atomtype_cant, 0);
    std::vector<std::string> after = heard("new");
    // The new method replaces the old one: as many lines as before, one from the new method and
    // none from the old one for this client.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(std::find(after.begin(), after.end(), "changing heard new through its new method"),
              after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "changing new kept x"), after.end());

    // The object made its own client is told first, and no longer once detached.
    object_attach(ns, S("kept"), x);
    std::vector<std::string> self = heard("self");
    // front() on an empty vector is undefined, so the test stops here if nothing was heard.
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), "x self kept x");
    object_detach(ns, S("kept"), x);
    EXPECT_NE(heard("alone").front(), "x alone kept x");

    object_free(x);
    for (Thing *t : clients) object_free(t);
}

namespace {

// The object a freeing client frees when it next hears "changed" (once).
object *g_doomed = nullptr;

// Logs before it frees, so its own line still shows the sender's tag even when the sender is the
// one to go. g_doomed is cleared before object_free, because freeing sends notifications of its
// own; the cleared pointer limits it to one free and tells the test that the step ran.
void *freeing_notify(Thing *x, symbol *name, symbol *message, void *sender, void *data)
{
    thing_notify(x, name, message, sender, data);
    if (message == S("changed") && g_doomed) {
        object *doomed = g_doomed;
        g_doomed = nullptr;
        object_free(doomed);
    }
    return nullptr;
}

// Like thing_class, but with freeing_notify as the notify method and a name made here. Each call
// creates another class, so the callers keep the results in statics.
ruvclass *freeing_class(int64_t flags)
{
    ruvclass *c = class_new(fresh("freeing").c_str(), as_method(no_new), nullptr, sizeof(Thing), nullptr, 0);
    class_addmethod(c, as_method(freeing_notify), "notify", atomtype_cant, 0);
    c->flags |= flags;
    class_register(S("nobox"), c);
    return c;
}

// A line of the log that starts with the text given.
bool logged(const std::string &start)
{
    // Compares only the beginning, so a check can leave out the end of the line. That is needed
    // where the sender's tag may be x or "?".
    return std::any_of(g_log.begin(), g_log.end(),
                       [&](const std::string &line) { return line.compare(0, start.size(), start) == 0; });
}

}  // namespace

// A box object's notification goes on to its box after its clients ran, unless one of
// them freed the object; objects they free otherwise change nothing.
TEST_F(Registry, NotificationStopsAtAFreedSenderAndGoesOnPastOtherFrees)
{
    static ruvclass *boxed = thing_class(fresh("boxed"), CLASS_FLAG_BOX);
    static ruvclass *freeing_boxed = freeing_class(CLASS_FLAG_BOX);
    static ruvclass *freeing = freeing_class(0);
    // Names the object to be freed in the middle of the notification. kNothing leaves g_doomed
    // null, so the freeing client then only logs.
    enum Doomed { kNothing, kOther, kSender, kBox };
    struct Case {
        const char *what;
        bool by_self;  // the sender frees while told as its own client, else a client does
        Doomed doomed;
        bool box_told;
        bool client_told;  // the plain client (after the self step; any place among clients)
    };
    // The last two columns follow two rules. The box is told only if both sender and box still
    // exist after the clients ran. The plain client is told even when another client frees the
    // sender, since the walk goes on; but if the sender frees itself in its own step, which comes
    // before the clients, the walk does not start.
    const Case cases[] = {
        {"nothing freed", false, kNothing, true, true},
        {"a client frees another object", false, kOther, true, true},
        {"a client frees the sender", false, kSender, false, true},
        {"a client frees the box", false, kBox, false, true},
        {"the sender's own step frees another object", true, kOther, true, true},
        {"the sender's own step frees it", true, kSender, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        g_log.clear();
        Thing *box = make("box");
        Thing *boxclient = make("boxclient");
        symbol *boxname = S(fresh("box"));
        ASSERT_EQ(object_register(ns, boxname, box), box);
        object_attach(ns, boxname, boxclient);
        // Only a sender that is to free something as its own client needs the freeing class; in
        // the other cases a separate client does it.
        Thing *x = make("x", k.by_self ? freeing_boxed : boxed);
        object_obex_store(x, S("#B"), &box->ob);
        symbol *name = S(fresh("sender"));
        ASSERT_EQ(object_register(ns, name, x), x);
        Thing *freer = k.by_self ? nullptr : make("freer", freeing);
        Thing *plain = make("plain");
        // Attaching the freer before the plain client does not decide who is told first, since the
        // table sets the order. The expectations hold for either order.
        if (freer) object_attach(ns, name, freer);
        object_attach(ns, name, plain);
        if (k.by_self) object_attach(ns, name, x);
        Thing *other = make("other");
        // Records what the notification will have freed, so that the cleanup below frees each
        // object exactly once.
        bool x_freed = false, box_freed = false, other_freed = false;
        switch (k.doomed) {
            case kNothing:
                break;
            case kOther:
                g_doomed = &other->ob;
                other_freed = true;
                break;
            case kSender:
                g_doomed = &x->ob;
                x_freed = true;
                break;
            case kBox:
                g_doomed = &box->ob;
                box_freed = true;
                break;
        }

        EXPECT_EQ(object_notify(x, S("changed"), nullptr), 0);
        EXPECT_EQ(g_doomed, nullptr) << "the freeing step ran";
        g_doomed = nullptr;
        // The word "changed" matters here: when the box is freed, its client still hears willfree
        // and free, and those lines must not count as the notification passed on.
        EXPECT_EQ(logged("boxclient changed " + std::string(boxname->name) + " box"), k.box_told);
        // The sender shows as "?" to clients told after it was freed.
        EXPECT_EQ(logged("plain changed " + std::string(name->name) + " "), k.client_told);
        if (k.doomed == kNothing) {
            EXPECT_TRUE(logged("freer changed " + std::string(name->name) + " x"));
        }

        if (!x_freed) object_free(x);
        if (!box_freed) object_free(box);
        if (!other_freed) object_free(other);
        if (freer) object_free(freer);
        object_free(plain);
        object_free(boxclient);
    }
}

TEST_F(Registry, FreeingTellsClientsWillfreeThenFreeAndForgetsTheName)
{
    Thing *x = make("x");
    Thing *c1 = make("c1"), *c2 = make("c2");
    ASSERT_EQ(object_register(ns, S("doomed"), x), x);
    object_attach(ns, S("doomed"), c1);
    object_attach(ns, S("doomed"), c2);
    // x becomes its own client as well, so it hears of its own end. That makes three receivers and
    // two messages, hence the six lines checked below.
    object_attach(ns, S("doomed"), x);

    object_free(x);
    // Per message: x itself, then the clients in table order (either order of c1, c2).
    ASSERT_EQ(g_log.size(), 6u);
    // All receivers hear willfree before the first of them hears free, and within each message x
    // comes before its clients.
    EXPECT_EQ(g_log[0], "x willfree doomed x");
    EXPECT_EQ(std::multiset<std::string>(g_log.begin() + 1, g_log.begin() + 3),
              (std::multiset<std::string>{"c1 willfree doomed x", "c2 willfree doomed x"}));
    EXPECT_EQ(g_log[3], "x free doomed x");
    EXPECT_EQ(std::multiset<std::string>(g_log.begin() + 4, g_log.end()),
              (std::multiset<std::string>{"c1 free doomed x", "c2 free doomed x"}));
    EXPECT_EQ(object_findregistered(ns, S("doomed")), nullptr);
    // The clients did not detach themselves; the free has removed the attachment from their side
    // too.
    EXPECT_EQ(servers_of(c1), 0);
    EXPECT_EQ(servers_of(c2), 0);

    // The name is free for anyone now.
    Thing *y = make("y", class_b());
    // An object of another class would be refused and freed if the old entry still held the name,
    // so success shows that it is gone.
    EXPECT_EQ(object_register(ns, S("doomed"), y), y);
    for (Thing *t : {y, c1, c2}) object_free(t);
}

// ---- objects without a store of their own --------------------------------------------------------

TEST_F(Registry, ReducedHeaderObjectsLeaveTheRegistryWhenFreed)
{
    // Starts with a shorter header than object, and the padding brings tag to the offset it has in
    // Thing. tag_of casts the sender to Thing without checking its class, so a change to either
    // layout has to be matched in the other.
    struct Small {  // the tag where a Thing has it
        messlist *mlist;
        long magic;
        long pad[2];
        const char *tag;
    };
    // The header kind and the store's offset are set before class_register. No notify method is
    // added, so these objects send notifications but do not log any.
    auto small_class = [](long obexoffset, char smallheader) {
        ruvclass *c =
            class_new(fresh("small").c_str(), as_method(no_new), nullptr, sizeof(Small), nullptr, 0);
        c->smallheader = smallheader;
        class_obexoffset_set(c, obexoffset);
        class_register(S("nobox"), c);
        return c;
    };
    static ruvclass *storeless = small_class(0, 1);
    // Puts the store in the second element of pad. With pointers and longs of 8 bytes pad starts
    // at 16, so the offset is 24, clear of both magic and tag.
    static ruvclass *withstore = small_class(static_cast<long>(offsetof(Small, pad) + sizeof(long)), 1);
    // A whole header whose class keeps no store anywhere frees as other objects do.
    static ruvclass *fullstoreless = small_class(-1, 0);

    for (ruvclass *c : {storeless, withstore, fullstoreless}) {
        SCOPED_TRACE(c == storeless   ? "without a store"
                     : c == withstore ? "with a store in the instance"
                                      : "a whole header without a store");
        g_log.clear();
        auto *x = static_cast<Small *>(object_alloc(c));
        x->tag = "small";
        ASSERT_EQ(object_register(ns, S("tiny"), x), x);
        // Registration works for all three classes, but only the one with room for a store gets
        // one. The lookups by name and by pointer below must therefore work without a store.
        EXPECT_EQ(object_obex_get(x) != nullptr, c == withstore) << "registering makes the store";
        EXPECT_EQ(object_findregistered(ns, S("tiny")), x);
        symbol *where = nullptr, *name = nullptr;
        EXPECT_EQ(object_findregisteredbyptr(&where, &name, x), 0);
        EXPECT_EQ(where, ns);
        EXPECT_EQ(name, S("tiny"));
        Thing *client = make("client");
        EXPECT_EQ(object_attach(ns, S("tiny"), client), x);

        // Read before the free, since x cannot be asked for it afterwards.
        obex_store *store = object_obex_get(x);
        object_free(x);
        EXPECT_TRUE(object_isnogood(x));
        if (store) {
            EXPECT_TRUE(object_isnogood(store));  // the store went with it
        }
        EXPECT_EQ(object_findregistered(ns, S("tiny")), nullptr);
        // Clients of these objects hear only free, without the willfree that a Thing sends first.
        // This holds for all three classes, including the one with a store.
        EXPECT_EQ(g_log, std::vector<std::string>{"client free tiny small"});
        EXPECT_EQ(servers_of(client), 0);
        Thing *y = make("y");
        EXPECT_EQ(object_register(ns, S("tiny"), y), y);  // the name is free again
        object_free(y);
        object_free(client);
    }
}

// ---- unique names -----------------------------------------------------------------------------------

TEST(RegistryUnique, UniqueNamesAreUAndNineDigits)
{
    // Only a small u followed by exactly nine digits counts. The rows miss this by one digit too
    // few or too many, another first letter, a letter at the end, a capital U, and no text at all.
    struct Case {
        const char *text;
        bool unique;
    };
    const Case cases[] = {
        {"u123456789", true},  {"u000000000", true},  {"u12345678", false},  {"u1234567890", false},
        {"x123456789", false}, {"u12345678a", false}, {"U123456789", false}, {"", false}};
    for (const Case &k : cases) EXPECT_EQ(symbol_is_unique(S(k.text)) != 0, k.unique) << k.text;
    EXPECT_FALSE(symbol_is_unique(nullptr));

    // Two names taken in a row. Adding 4 to the text pointer below skips the u and three digits,
    // which leaves the six that count: 000041 would be followed by 000042.
    symbol *a = symbol_unique(), *b = symbol_unique();
    EXPECT_TRUE(symbol_is_unique(a)) << a->name;
    EXPECT_TRUE(symbol_is_unique(b)) << b->name;
    EXPECT_NE(a, b);
    // The last six digits count up.
    EXPECT_EQ(std::stol(b->name + 4), std::stol(a->name + 4) + 1);
}

TEST(RegistryUnique, FreedNamesAreReusedOldestFirstOnlyBeyondTenThousand)
{
    symbol *space = S(fresh("pool"));
    std::vector<symbol *> freed;
    std::set<symbol *> mine;
    // Each round registers without a name and frees the object at once, which sends its generated
    // name to the pool. 10,001 rounds are one more than the pool holds back, so afterwards at
    // least one name is due for reuse.
    for (int i = 0; i < 10001; i++) {
        Thing *x = make("x");
        ASSERT_EQ(object_register(space, nullptr, x), x);
        symbol *where = nullptr, *name = nullptr;
        ASSERT_EQ(object_findregisteredbyptr(&where, &name, x), 0);
        object_free(x);  // its unique name goes to the pool
        freed.push_back(name);
        mine.insert(name);
    }
    // A set drops duplicates, so equal sizes show that no name came back while the pool was still
    // filling up.
    ASSERT_EQ(mine.size(), freed.size());

    // Names pooled earlier in this process (by other tests) come first; then the
    // oldest of ours; then, with 10,000 left waiting, fresh names again.
    symbol *s = nullptr;
    // Takes names until the first of ours appears. The bound keeps a failure from looping for
    // ever; s is then not ours and the next check fails.
    for (int i = 0; i < 100000; i++) {
        s = symbol_unique();
        if (mine.count(s)) break;
    }
    EXPECT_EQ(s, freed.front());
    symbol *next = symbol_unique();
    EXPECT_EQ(mine.count(next), 0u) << next->name;
    EXPECT_TRUE(symbol_is_unique(next));
}

// ---- debug texts -------------------------------------------------------------------------------------

TEST_F(Registry, DebugSwitchAnnouncesRegistrationChanges)
{
    Thing *x = make("x");
    Thing *client = make("client");
    // Stores first: the class of their container may be announced on first use.
    object_obex_enforce(x);
    // Both stores are made before the console is captured, so no text about them gets in among the
    // expected ones.
    object_obex_enforce(client);
    const std::string nsp = ptr(ns);
    ConsoleCapture cap;
    {
        // The switch is on only inside this block, so what the test does before and after it adds
        // no debug texts.
        DebugOn debug;
        object_register(ns, S("foo"), x);
        object_register(ns, S("foo"), x);
        object_attach(ns, S("foo"), client);
        object_attach(ns, S("foo"), client);
        object_detach(ns, S("foo"), client);
        object_detach(ns, S("foo"), client);
        object_free(x);  // one owner fewer
        object_free(x);
    }
    // Eight calls leave six texts. The first attach and the first detach succeed silently; only
    // their repetitions are reported. The first object_free gives up one of two owners and so
    // reads "decrementing", the second really unregisters.
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{
                  "registering: foo in " + nsp,
                  "registering: foo in " + nsp,
                  "object_attach: object " + ptr(client) + " is already attached to object " + ptr(x),
                  "object_detach: object " + ptr(client) + " wasn't attached to object " + ptr(x),
                  "decrementing: foo in " + nsp + ". ref count now 1",
                  "unregistering: foo in " + nsp + ". ref count now 0",
              }));

    // Unique names going to the pool, and a name that is there already.
    symbol *u = symbol_unique();
    Thing *y = make("y"), *z = make("z");
    cap.clear();
    {
        DebugOn debug;
        // Registers a unique symbol by hand. Unregistering puts it in the pool, and registering it
        // again by name does not take it out, so the second object_unregister finds it already
        // there and does not add it twice.
        object_register(ns, u, y);
        object_unregister(y);
        object_register(ns, u, z);
        object_unregister(z);
    }
    const std::string un = u->name;
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "registering: " + un + " in " + nsp,
                               "unregistering: " + un + " in " + nsp + ". ref count now 0",
                               "object_unregister: slating unique sym " + un + " for reuse",
                               "registering: " + un + " in " + nsp,
                               "unregistering: " + un + " in " + nsp + ". ref count now 0",
                               "object_unregister: unique sym " + un + " is already in the unique pool",
                           }));

    // A client freed while still attached says so.
    Thing *server = make("server");
    object_register(ns, S("server"), server);
    object_attach(ns, S("server"), client);
    cap.clear();
    {
        DebugOn debug;
        // The client was not detached from the server first, which is what the warning counts.
        // client is missing from the cleanup below because it is freed here.
        object_free(client);
    }
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"warning: object " + ptr(client) +
                                       " was freed but was still attached to 1 registered object(s)"});
    for (Thing *t : {y, z, server}) object_free(t);
}

// ---- threads --------------------------------------------------------------------------------------

TEST_F(Registry, ClientsAttachAndDetachFromSeveralThreadsAtOnce)
{
    constexpr int kThreads = 8, kPerThread = 64;
    Thing *x = make("x");
    ASSERT_EQ(object_register(ns, S("hub"), x), x);

    // All clients are created on the main thread beforehand, so the threads exercise only
    // attaching and detaching. Each thread has its own list and shares nothing but x.
    std::vector<std::vector<Thing *>> clients(kThreads);
    for (auto &list : clients)
        for (int i = 0; i < kPerThread; i++) list.push_back(make("c"));

    // Each thread counts itself in and waits until all eight have arrived. Without this the first
    // could be finished before the last one starts, and the calls would hardly overlap.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // t is captured by value because the loop goes on changing it while the threads run;
        // everything else is shared by reference.
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (Thing *c : clients[t]) EXPECT_EQ(object_attach(ns, S("hub"), c), x);
            // Every second one leaves again.
            for (int i = 0; i < kPerThread; i += 2) EXPECT_EQ(object_detach(ns, S("hub"), clients[t][i]), 0);
        });
    }
    for (auto &th : threads) th.join();

    reg_object *e = object_findregistered_regob(ns, S("hub"));
    ASSERT_NE(e, nullptr);
    // Each thread attaches 64 clients and detaches those at even indexes, so 32 per thread and 256
    // in all remain.
    EXPECT_EQ(hashtab_getsize(e->clients), kThreads * kPerThread / 2);
    // The clients' own counts must agree with the table: 0 at even indexes, 1 at odd ones. A lost
    // update on either side would show here.
    for (auto &list : clients)
        for (int i = 0; i < kPerThread; i++) EXPECT_EQ(servers_of(list[i]), i % 2);

    // Earlier tests have raised the counter, so it starts again from 0. The "threaded" message
    // then adds one per client still attached, without filling the log.
    g_notifications = 0;
    object_notify(x, S("threaded"), nullptr);
    EXPECT_EQ(g_notifications.load(), kThreads * kPerThread / 2);

    // Registering one name from every thread at once: one object wins, the others
    // (same class) are freed and each adds an owner.
    symbol *name = S(fresh("contended"));
    std::vector<Thing *> candidates;
    for (int t = 0; t < kThreads; t++) candidates.push_back(make("candidate"));
    // One slot per thread, sized in advance, so the threads write their answers without a lock.
    std::vector<void *> answers(kThreads);
    threads.clear();
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] { answers[t] = object_register(ns, name, candidates[t]); });
    for (auto &th : threads) th.join();
    void *winner = object_findregistered(ns, name);
    ASSERT_NE(winner, nullptr);
    int alive = 0;
    for (int t = 0; t < kThreads; t++) {
        // Every caller gets the winner, also those whose own candidate was freed. After the call
        // they must go on with the answer and not with the pointer they passed in.
        EXPECT_EQ(answers[t], winner);
        alive += !object_isnogood(candidates[t]);
    }
    EXPECT_EQ(alive, 1);
    // The winner's own registration counts one owner and the seven losers add one each. That makes
    // eight, so it takes eight object_free calls to end it.
    EXPECT_EQ(object_findregistered_regob(ns, name)->count, kThreads);
    for (int t = 0; t < kThreads; t++) object_free(winner);
    EXPECT_TRUE(object_isnogood(winner));

    object_free(x);
    for (auto &list : clients)
        for (Thing *c : list) {
            // Freeing x has detached the clients that were still attached, so the odd ones are
            // back at 0 as well before they are freed.
            EXPECT_EQ(servers_of(c), 0);
            object_free(c);
        }
}
