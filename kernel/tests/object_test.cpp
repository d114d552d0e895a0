// Objects: allocation and zeroing, the live-object registry (bad pointers are never
// read), freeing with its chain of free functions, owners and notifications, the
// extension store and its fast slots, cloning, construction through a superclass,
// creation by class name through the new-object pseudo-object, object references
// and "sendbox".
#include "ruv/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "kernel/objects/object_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/inlet.h"
#include "ruv/legacy.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// The counter is shared by all bases, so no two calls in one run return the same name, even for
// the same base: two calls with "small" might give object_test_small_4 and object_test_small_5.
// Callers that pass c_str() of the result rely on the temporary string living until the end of
// that full expression. The counter has no lock, so names are made on the test's own thread.
std::string unique(const char *base)
{
    static int n = 0;
    return std::string("object_test_") + base + "_" + std::to_string(++n);
}

// Gives lower-case digits with no "0x", because the result is compared letter for letter with a
// console message. A null pointer gives "0". The cast to unsigned long assumes that a long is as
// wide as a pointer.
std::string hexptr(const void *p)
{
    char b[64];
    std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return b;
}

// Written by the notify methods, free functions and message handlers below, and compared whole, so
// both the entries and their order are asserted. A test clears it just before the step it
// examines, since building the objects may log too. It has no lock, so logging callbacks must run
// on the test's thread.
std::vector<std::string> g_log;

// The object header has to stay first, since a pointer to the struct is also used as a pointer to
// the object. The array serves several tests: as memory that must be zeroed, as a place for a
// store inside the instance, and as a pattern to be cloned.
struct Plain {
    object ob;
    long fields[12];
};

// Fills the constructor argument of class_new for classes whose instances the tests make with
// object_alloc. It builds nothing, so creating such a class by name would yield null.
void *no_new()
{
    return nullptr;
}

// The offset says where instances keep their extension store: 0 puts it in the inlet list, a
// positive value at that byte offset in the instance, and -1 means there is none. The class is
// left unregistered, which is enough for object_alloc because it takes the class pointer itself.
ruvclass *plain_class(const std::string &name, int64_t flags = 0, long obexoffset = 0)
{
    ruvclass *c = class_new(name.c_str(), as_method(no_new), nullptr, sizeof(Plain), nullptr, 0);
    // The flags are added to those class_new has set, not put in their place.
    c->flags |= flags;
    class_obexoffset_set(c, obexoffset);
    return c;
}

bool all_zero(const void *p, size_t n)
{
    auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

// ---- a client that records notifications ------------------------------------------

struct Listener {
    object ob;
    const char *tag;
};

// Logs "tag:message:class of the sender", as in "client:changed:object_test_listener". The
// sender's class is looked up during the call, so the sender must still be a live object even when
// the message is "free".
void *listener_notify(Listener *x, symbol *, symbol *msg, void *sender, void *)
{
    g_log.push_back(std::string(x->tag) + ":" + msg->name + ":" + object_classname(sender)->name);
    return nullptr;
}

// The class has a fixed name, so it is built once, on the first call, and shared by every listener
// for the rest of the run.
ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("object_test_listener", as_method(no_new), nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The tag pointer is stored, not the text, so it must outlive the listener; callers pass string
// literals. It has to be set before any notification arrives, because listener_notify builds a
// string from it and a zeroed tag would be a null pointer.
Listener *new_listener(const char *tag)
{
    auto *x = static_cast<Listener *>(object_alloc(listener_class()));
    x->tag = tag;
    return x;
}

}  // namespace

// ---- allocation ---------------------------------------------------------------------

TEST(ObjectAlloc, HeaderIsSetAndFieldsAreZeroed)
{
    ruvclass *c = plain_class(unique("zeroed"));
    auto *x = static_cast<Plain *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.magic, OBJECT_MAGIC);
    // An instance points one entry past the start of its class's mlist. The test of bad pointers
    // copies this value to make a struct on the stack look like an instance.
    EXPECT_EQ(x->ob.mlist, c->mlist + 1);
    EXPECT_EQ(x->ob.inlets, nullptr);
    EXPECT_EQ(x->ob.outlets, nullptr);
    EXPECT_TRUE(all_zero(x->fields, sizeof x->fields));
    EXPECT_FALSE(object_isnogood(x));
    EXPECT_EQ(object_class(x), c);
    object_free(x);
    // A null class yields a null object, not a crash.
    EXPECT_EQ(object_alloc(nullptr), nullptr);
}

TEST(ObjectAlloc, DontZeroLeavesFieldsAsAllocated)
{
    // With this flag only the header is certain to be set. What the fields hold then depends on
    // the allocator, so they are checked only in builds whose allocator is known to fill new
    // blocks.
    ruvclass *c = plain_class(unique("dirty"), CLASS_FLAG_DONT_ZERO);
    auto *x = static_cast<Plain *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.magic, OBJECT_MAGIC);
    EXPECT_EQ(x->ob.inlets, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator fills new blocks with a non-zero byte.
    EXPECT_FALSE(all_zero(x->fields, sizeof x->fields));
#endif
    object_free(x);
}

// The thing fields of "#P" and "#B" act as globals naming the current patcher and box, and
// object_alloc copies them into new instances of box classes. They are saved first and put back at
// the end, so that later tests do not pick up objects freed here.
TEST(ObjectAlloc, BoxClassesStorePatcherAndFreshBox)
{
    symbol *P = S("#P"), *B = S("#B");
    void *savedP = P->thing, *savedB = B->thing;
    ruvclass *any = plain_class(unique("someobject"));
    auto *patcher = static_cast<object *>(object_alloc(any));
    auto *box = static_cast<object *>(object_alloc(any));
    P->thing = patcher;
    B->thing = box;

    ruvclass *boxclass = plain_class(unique("boxed"), CLASS_FLAG_BOX);
    ruvclass *uiclass = plain_class(unique("ui"), CLASS_FLAG_BOX | CLASS_FLAG_UI);
    struct Case {
        ruvclass *c;
        char fresh;
        object *expectP, *expectB;
    };
    // A box class takes the patcher each time, but the box only while the fresh flag is up. A
    // user-interface class takes no box even with the flag up, and a class without the box flag
    // takes neither.
    const Case cases[] = {
        {boxclass, 1, patcher, box},
        {boxclass, 0, patcher, nullptr},
        {uiclass, 1, patcher, nullptr},
        {any, 1, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        // Set again for every case, because allocating an instance of a box class consumes it.
        g_jnewobj_fresh_poundb = k.fresh;
        auto *x = static_cast<object *>(object_alloc(k.c));
        // The results of the lookups are not checked, since the plain class's instance may have no
        // store at all; both pointers start as null, the answer expected there.
        object *gotP = nullptr, *gotB = nullptr;
        object_obex_lookup(x, P, &gotP);
        object_obex_lookup(x, B, &gotB);
        EXPECT_EQ(gotP, k.expectP) << k.c->name->name;
        EXPECT_EQ(gotB, k.expectB) << k.c->name->name;
        if (k.c->flags & CLASS_FLAG_BOX) {
            EXPECT_EQ(g_jnewobj_fresh_poundb, 0) << "allocation clears the flag";
        }
        object_free(x);
    }
    // The last case raises the flag for a class that is not a box class, and nothing above shows
    // it lowered again, so it is reset by hand.
    g_jnewobj_fresh_poundb = 0;
    P->thing = savedP;
    B->thing = savedB;
    // The four instances only referred to these two and did not free them with their stores, so
    // each is freed once, here.
    object_free(patcher);
    object_free(box);
}

// ---- validity and bad frees -----------------------------------------------------------

TEST(ObjectFree, BadPointersAreReportedAndNotTouched)
{
    ruvclass *c = plain_class(unique("victim"));
    auto *freed = static_cast<object *>(object_alloc(c));
    object_free(freed);

    // Looks like an object but never came from object_alloc.
    Plain foreign = {};
    // With the right magic and mlist the struct passes any test of its contents; only its absence
    // from the registry of live objects gives it away.
    foreign.ob.mlist = c->mlist + 1;
    foreign.ob.magic = OBJECT_MAGIC;
    Plain before = foreign;

    // Three ways to be bad: null, once live but freed, and never allocated. Nothing is allocated
    // between the freeing and this loop on purpose, as a new object could take the freed address
    // and make it good again. For null the expected text is "freeobject: 0: bad object".
    for (object *bad : {static_cast<object *>(nullptr), freed, &foreign.ob}) {
        EXPECT_TRUE(object_isnogood(bad));
        ConsoleCapture cap;
        freeobject(bad);
        EXPECT_EQ(cap.texts(POST_KIND_POST),
                  std::vector<std::string>{"freeobject: " + hexptr(bad) + ": bad object"});
        // object_free reports the same failure through its result. The console text was compared
        // before this call, so whether object_free posts as well is left open.
        EXPECT_EQ(object_free(bad), RUV_ERR_INVALID_PTR);
    }
    EXPECT_EQ(std::memcmp(&foreign, &before, sizeof foreign), 0);
}

namespace {

ruvclass *g_chain_leaf = nullptr;

void free_base(object *)
{
    g_log.push_back("base");
}
// Logs a yes or no instead of the depth, so "mid:1" means only that a free is in progress. The
// test then expects the counter to be back at 0 once object_free has returned.
void free_mid(object *)
{
    g_log.push_back("mid:" + std::to_string(within_freeobject() > 0));
}
// Records whether the object still counts as live while its own free function runs. It must, since
// free functions may still use the object; it leaves the registry only after the chain has begun.
void free_leaf(object *x)
{
    g_log.push_back(std::string("leaf:") + (object_isnogood(x) ? "gone" : "live"));
}

}  // namespace

// class_subclass takes the superclass first, so the two calls build leaf, then mid, then base. One
// object_free runs all three functions, the most derived first, so a subclass can clean up while
// its superclass's part is still intact.
TEST(ObjectFree, FreeFunctionsRunFromTheClassUpItsSuperclasses)
{
    ruvclass *base =
        class_new(unique("base").c_str(), as_method(no_new), as_method(free_base), sizeof(Plain), nullptr, 0);
    ruvclass *mid =
        class_new(unique("mid").c_str(), as_method(no_new), as_method(free_mid), sizeof(Plain), nullptr, 0);
    g_chain_leaf =
        class_new(unique("leaf").c_str(), as_method(no_new), as_method(free_leaf), sizeof(Plain), nullptr, 0);
    class_subclass(base, mid);
    class_subclass(mid, g_chain_leaf);

    g_log.clear();
    auto *x = object_alloc(g_chain_leaf);
    object_free(x);
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaf:live", "mid:1", "base"}));
    EXPECT_TRUE(object_isnogood(x));
    EXPECT_EQ(within_freeobject(), 0);
}

TEST(ObjectFree, RetainedObjectsOutliveFreeUntilTheLastOwner)
{
    ruvclass *c = plain_class(unique("retained"));
    auto *x = static_cast<object *>(object_alloc(c));
    obex_store *st = object_obex_enforce(x);
    ASSERT_NE(st, nullptr);
    // The count is the number of owners. The first object_free takes it from 2 to 1 and leaves the
    // object live; the second finds the last owner and really frees it.
    st->rec.retain = 2;
    object_free(x);
    EXPECT_FALSE(object_isnogood(x));
    object_free(x);
    EXPECT_TRUE(object_isnogood(x));
}

TEST(ObjectFree, SelfClientHearsWillfreeThenFree)
{
    // The class borrows the Listener layout, because listener_notify reads the tag from whatever
    // object it is called on.
    ruvclass *c =
        class_new(unique("selfish").c_str(), as_method(no_new), nullptr, sizeof(Listener), nullptr, 0);
    class_addmethod(c, as_method(listener_notify), "notify", atomtype_cant, 0);
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->tag = "self";
    // The flag makes the object a client of itself. It lives in the store, so the store has to be
    // made first, which object_obex_enforce does.
    object_obex_enforce(x)->rec.flags |= OBEX_FLAG_SELFNOTIFY;
    g_log.clear();
    object_free(x);
    // Read after the object is gone, which is fine because the class and its name outlive the
    // instances.
    std::string cls = c->name->name;
    EXPECT_EQ(g_log, (std::vector<std::string>{"self:willfree:" + cls, "self:free:" + cls}));
}

namespace {

// Frees what a name entry holds when the entry itself is freed. The table is null for an entry
// that never had clients. The listeners in it belong to the test, which frees its own afterwards.
void free_entry(reg_object *e)
{
    if (e->clients) hashtab_chuck(e->clients);
}

}  // namespace

// Builds the registered state by hand and frees the object twice. The first free only lowers the
// two counts. The second tells the client, frees the entry, removes the name and clears the
// client's link back to its server.
TEST(ObjectFree, RegisteredObjectsUnregisterTellTheirClientsAndLeaveTheNameTable)
{
    // Static because the name is fixed: the class is made once, even if the test is run repeatedly
    // in one process.
    static ruvclass *entry_class = class_new("object_test_regentry", as_method(no_new), as_method(free_entry),
                                             sizeof(reg_object), nullptr, 0);
    ruvclass *c = plain_class(unique("registered"));
    auto *x = static_cast<object *>(object_alloc(c));
    Listener *client = new_listener("client");

    // What registration leaves behind: an entry in the namespace's name table, the
    // record pointing at it, and one attached client that knows its server.
    symbol *ns = S(unique("regspace").c_str()), *name = S("thename");
    hashtab *names = hashtab_new(0);
    ASSERT_EQ(hashtab_store(obex_registry_namespaces(), ns, names), 0);
    auto *entry = static_cast<reg_object *>(object_alloc(entry_class));
    entry->name = name;
    entry->object = x;
    // The entry and the object's own record each count the owners. Both are set to 2 and must
    // agree, and the first object_free is expected to bring the entry's count to 1.
    entry->count = 2;
    entry->clients = hashtab_new(13);
    // The key is the client's own address cast to a symbol pointer, so a client can be in the
    // table only once. It is never used as a real symbol.
    hashtab_storeflags(entry->clients, reinterpret_cast<symbol *>(client), client, ELEMENT_PLAIN);
    hashtab_store(names, name, entry);
    obex_store *st = object_obex_enforce(x);
    st->rec.flags |= OBEX_FLAG_REGISTERED | OBEX_FLAG_HASCLIENTS;
    // With 1 as second argument obex_rare_of makes the block if there is none; with 0 it only
    // returns what exists, possibly null.
    obex_rare *rare = obex_rare_of(st, 1);
    rare->regentry = entry;
    rare->reg_namespace = ns;
    rare->reg_name = name;
    st->rec.retain = 2;
    obex_store *cst = object_obex_enforce(client);
    obex_rare *crare = obex_rare_of(cst, 1);
    // The link from client to server. It has to be undone when the server goes, or the client
    // would keep a pointer to a freed object.
    crare->servercount = 1;
    crare->servers = x;

    g_log.clear();
    object_free(x);  // one of two owners
    EXPECT_FALSE(object_isnogood(x));
    EXPECT_EQ(entry->count, 1);
    // Giving up one of several ownerships is no news to clients, so nothing may be logged yet.
    EXPECT_TRUE(g_log.empty());

    object_free(x);
    std::string cls = c->name->name;
    EXPECT_EQ(g_log, (std::vector<std::string>{"client:willfree:" + cls, "client:free:" + cls}));
    EXPECT_TRUE(object_isnogood(x));
    EXPECT_TRUE(object_isnogood(entry));
    void *left = nullptr;
    EXPECT_EQ(hashtab_lookup(names, name, &left), RUV_ERR_GENERIC);
    // The rare block belongs to the client's store and can be read only while the client lives, so
    // the client is freed after these checks.
    EXPECT_EQ(crare->servercount, 0);
    EXPECT_EQ(crare->servers, nullptr);
    object_free(client);
    // The table of namespaces is shared by the whole process, so the namespace added above is
    // taken out again.
    hashtab_delete(obex_registry_namespaces(), ns);
}

// ---- the live-object registry under load ---------------------------------------------------

TEST(ObjectRegistry, MembershipHoldsWhileOtherThreadsAllocateAndFree)
{
    // Six threads each allocate, test and free small batches while a seventh only tests. The
    // stable objects are never freed during this, so a single one reported as bad is an error.
    ruvclass *c = plain_class(unique("churn"));
    std::vector<object *> stable;
    for (int i = 0; i < 2000; i++) stable.push_back(static_cast<object *>(object_alloc(c)));

    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++) {
        // The loop variable t is captured by value because it changes while the threads run. The
        // rest is captured by reference, which holds because all threads are joined before those
        // variables go.
        threads.emplace_back([&, t] {
            std::vector<object *> mine;
            for (int round = 0; round < 4000; round++) {
                for (int k = 0; k < 8; k++) mine.push_back(static_cast<object *>(object_alloc(c)));
                for (object *o : mine)
                    if (object_isnogood(o)) wrong++;
                // Frees exactly the eight objects made in this round, newest first, so each round
                // starts with an empty list.
                for (int k = 0; k < 8; k++) {
                    object *o = mine.back();
                    mine.pop_back();
                    object_free(o);
                }
                // Stepping by 7 through 2000 objects reaches every one of them in 2000 rounds,
                // since the two numbers share no factor. In round 300 thread 2 tests entry 2102 %
                // 2000 = 102.
                if (object_isnogood(stable[(round * 7 + t) % stable.size()])) wrong++;
            }
        });
    }
    threads.emplace_back([&] {
        for (int pass = 0; pass < 40; pass++)
            for (object *o : stable)
                if (object_isnogood(o)) wrong++;
    });
    for (auto &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // All are freed before any is tested, with no allocation in between and no other thread left
    // running. A new object at one of these addresses would make the old pointer look live.
    for (object *o : stable) object_free(o);
    for (object *o : stable) EXPECT_TRUE(object_isnogood(o));
}

// ---- the extension store ---------------------------------------------------------------------

TEST(ObexStore, FastSlotKeysAndTableKeys)
{
    ruvclass *c = plain_class(unique("stored"));
    auto *x = static_cast<object *>(object_alloc(c));
    auto *value = static_cast<object *>(object_alloc(c));
    // Starts as something other than null, so the check below shows that a failed lookup really
    // clears it.
    object *out = value;

    // A fresh object has no store, and then even a slot key such as "#P" is answered with an
    // error. Once a store exists, an empty slot is a success with a null value, as "#B" shows
    // further down.
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(object_obex_lookup(x, S("#P"), &out), RUV_ERR_GENERIC);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(object_obex_store(x, S("#P"), value), 0);
    obex_store *st = object_obex_get(x);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(object_obex_lookup(x, S("#P"), &out), 0);
    EXPECT_EQ(out, value);
    void *in_table = nullptr;
    EXPECT_EQ(hashtab_lookup(&st->table, S("#P"), &in_table), RUV_ERR_GENERIC)
        << "slot keys stay out of the table";

    out = value;
    EXPECT_EQ(object_obex_lookup(x, S("#B"), &out), 0);
    EXPECT_EQ(out, nullptr);

    hashtab *attrs = hashtab_new(0);
    ASSERT_EQ(object_obex_store(x, S("attributes"), reinterpret_cast<object *>(attrs)), 0);
    ASSERT_NE(obex_rare_of(st, 0), nullptr) << "a rare slot makes the rare block";
    EXPECT_EQ(obex_rare_of(st, 0)->slot_attributes, reinterpret_cast<object *>(attrs));
    // Unlike "#P", this key is filed twice, in its slot and in the table, so code that walks the
    // table still finds it.
    EXPECT_EQ(hashtab_lookup(&st->table, S("attributes"), &in_table), 0);
    EXPECT_EQ(in_table, attrs);

    EXPECT_EQ(object_obex_storelong(x, S("number"), -42), 0);
    atom_long n = 0;
    EXPECT_EQ(object_obex_lookuplong(x, S("number"), &n), 0);
    EXPECT_EQ(n, -42);
    EXPECT_EQ(object_obex_storesym(x, S("word"), S("hello")), 0);
    symbol *w = nullptr;
    EXPECT_EQ(object_obex_lookupsym(x, S("word"), &w), 0);
    EXPECT_EQ(w, S("hello"));

    // Chucking a slot key empties the slot, and later lookups still succeed with null. Chucking a
    // key that is in neither a slot nor the table is an error.
    EXPECT_EQ(object_obex_chuck(x, S("#P")), 0);
    EXPECT_EQ(object_obex_lookup(x, S("#P"), &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object_obex_chuck(x, S("absent")), RUV_ERR_GENERIC);

    // The rarely used slots answer as the others do, and looking or chucking makes no
    // block for them: only a store does.
    struct RareKey {
        const char *key;
        bool in_table;  // also filed in the table, as before the slot existed
    };
    for (RareKey k : {RareKey{"time", true}, RareKey{"#S", false}, RareKey{"attributes", true}}) {
        SCOPED_TRACE(k.key);
        auto *y = static_cast<object *>(object_alloc(c));
        // The store is made before the first lookup, because without one the lookup would fail
        // instead of answering null.
        obex_store *ys = object_obex_enforce(y);
        ASSERT_NE(ys, nullptr);
        out = value;
        EXPECT_EQ(object_obex_lookup(y, S(k.key), &out), 0);
        EXPECT_EQ(out, nullptr);
        // The result is not checked. What matters is that chucking an empty slot does not create
        // the rare block, which the next line verifies.
        object_obex_chuck(y, S(k.key));
        EXPECT_EQ(obex_rare_of(ys, 0), nullptr);
        // The same value is used in all three rounds. It is chucked again before the object is
        // freed, so it stays the test's own and live for the next round.
        ASSERT_EQ(object_obex_storeflags(y, S(k.key), value, ELEMENT_PLAIN), 0);
        EXPECT_NE(obex_rare_of(ys, 0), nullptr);
        EXPECT_EQ(object_obex_lookup(y, S(k.key), &out), 0);
        EXPECT_EQ(out, value);
        in_table = nullptr;
        EXPECT_EQ(hashtab_lookup(&ys->table, S(k.key), &in_table) == RUV_ERR_NONE, k.in_table);
        EXPECT_EQ(object_obex_chuck(y, S(k.key)), 0);
        EXPECT_EQ(object_obex_lookup(y, S(k.key), &out), 0);
        EXPECT_EQ(out, nullptr);
        object_free(y);
    }

    // Each setter changes only its own bit, so the two add up, and clearing one below leaves the
    // other set.
    EXPECT_EQ(object_obex_needsqueuepurge_set(x, 1), 0);
    EXPECT_EQ(object_obex_needsconsolepurge_set(x, 1), 0);
    EXPECT_EQ(object_obex_flags_get(x), (int64_t)(OBEX_FLAG_QUEUEPURGE | OBEX_FLAG_CONSOLEPURGE));
    EXPECT_TRUE(object_obex_needsconsolepurge_get(x));
    object_obex_needsconsolepurge_set(x, 0);
    EXPECT_EQ(object_obex_flags_get(x), (int64_t)OBEX_FLAG_QUEUEPURGE);

    object_free(x);  // frees the store and the attribute table in it
    EXPECT_TRUE(object_isnogood(attrs));
    EXPECT_FALSE(object_isnogood(value)) << "\"#P\" is never freed with the store";
    object_free(value);
}

// ---- objects of a patcher without a store of their own ---------------------------------------

namespace {

// A box class's instance with a tag for the log; the store in the instance or, for the
// twin class, in the inlet list, which answers as every store did.
struct Held {
    // The obex field is used only by the class whose offset points at it. In the twin class it is
    // just an unused word, which keeps both instances the same size.
    object ob;
    const char *tag;
    void *obex;
};

// Leaves out the sender's class, unlike listener_notify. The two classes under comparison have
// different generated names, and logging them would make equal behaviour look different.
void *held_notify(Held *x, symbol *, symbol *msg, void *, void *)
{
    g_log.push_back(std::string(x->tag) + ":" + msg->name);
    return nullptr;
}

// Without infield the offset stays as class_new left it, and the store goes to the inlet list. The
// two variants are otherwise built alike, so any difference in their answers comes from where the
// store is kept.
ruvclass *held_class(bool infield)
{
    ruvclass *c = class_new(unique(infield ? "heldfield" : "heldlist").c_str(), as_method(no_new), nullptr,
                            sizeof(Held), nullptr, 0);
    class_addmethod(c, as_method(held_notify), "notify", atomtype_cant, 0);
    c->flags |= CLASS_FLAG_BOX;
    if (infield) class_obexoffset_set(c, offsetof(Held, obex));
    return c;
}

// What a patcher of boxes made as the box base makes them answers: a box ("#B" itself,
// "#P" its patcher, hearing of itself) holding objects made in it, the patcher holding
// a scheduler the objects follow.
struct Answers {
    std::vector<object *> values;  // "#P", "#B" and "#S" of the box, then of each object
    int64_t boxflags = 0;
    std::vector<std::string> log;
    bool operator==(const Answers &) const = default;
};

// The constructor builds the whole group and the destructor frees it. A test that frees a member
// itself must also take it out, by clearing inner or setting box to null, or it would be freed
// twice.
struct HeldPatcher {
    object *patcher = nullptr, *scheduler = nullptr;
    Held *box = nullptr;
    std::vector<Held *> inner;

    HeldPatcher(ruvclass *c, ruvclass *any, int objects)
    {
        symbol *P = S("#P"), *B = S("#B");
        void *savedP = P->thing, *savedB = B->thing;
        patcher = static_cast<object *>(object_alloc(any));
        scheduler = reinterpret_cast<object *>(scheduler_new());
        // Stored on the patcher so that objects made in it can find it. The destructor frees the
        // scheduler separately, after the patcher.
        object_obex_storeflags(patcher, S("#S"), scheduler, ELEMENT_PLAIN);
        P->thing = patcher;
        // No box is current while the box itself is made. It is given itself as "#B" a few lines
        // down, and only then becomes the current box for the objects that follow.
        B->thing = nullptr;
        box = static_cast<Held *>(object_alloc(c));
        box->tag = "box";
        object_obex_store(box, B, &box->ob);
        object_obex_store(box, P, patcher);
        // This sets OBEX_FLAG_SELFNOTIFY, which lets the box receive its own notifications and
        // also those of the objects inside it.
        object_obex_autostimulate_set(box, 1);
        B->thing = box;
        for (int i = 0; i < objects; ++i) {
            // Raised for every object, since each allocation lowers it. Without it the second
            // object would get no "#B".
            g_jnewobj_fresh_poundb = 1;
            auto *x = static_cast<Held *>(object_alloc(c));
            x->tag = "object";
            // Only the objects are asked for their scheduler, not the box, and the tests expect
            // the box to answer null for "#S".
            EXPECT_EQ(reinterpret_cast<object *>(scheduler_fromobject(x)), scheduler);
            inner.push_back(x);
        }
        P->thing = savedP;
        B->thing = savedB;
    }
    ~HeldPatcher()
    {
        // Freeing an object notifies its box, so the box must still be alive then. The patcher,
        // which both refer to, goes after them, and the scheduler last.
        for (Held *x : inner) object_free(x);
        if (box) object_free(box);
        object_free(patcher);
        object_free(scheduler);
    }
    // The values come in threes, "#P", "#B" and "#S", first for the box and then for each object
    // in order. Index 3 is therefore the first object's "#P", and two objects give nine values.
    Answers answers()
    {
        Answers a;
        std::vector<object *> all{&box->ob};
        for (Held *x : inner) all.push_back(&x->ob);
        for (object *x : all)
            for (const char *key : {"#P", "#B", "#S"}) {
                // Starts as the object itself, so a lookup that leaves its output untouched is
                // noticed. The exception is the box's "#B", where the object itself is the right
                // answer.
                object *v = x;
                EXPECT_EQ(object_obex_lookup(x, S(key), &v), 0) << key;
                a.values.push_back(v);
            }
        a.boxflags = object_obex_flags_get(box);
        return a;
    }
};

}  // namespace

// Nearly every object of a patcher is given "#P", "#B" and the patcher's scheduler
// and nothing more: those answer as a store would, and the store is made only when
// something else is stored, with them in it.
TEST(ObexPlace, ObjectsOfAPatcherAnswerAsTheirStoresWouldWithoutOne)
{
    ruvclass *any = plain_class(unique("patcherlike"));
    ruvclass *listed = held_class(false), *infield = held_class(true);
    Answers expected, got;
    {
        // The twin is destroyed at the end of this block, so the pointers kept in expected are
        // stale. Only their number and the flags are used afterwards.
        HeldPatcher twin(listed, any, 2);
        expected = twin.answers();
    }
    HeldPatcher held(infield, any, 2);
    got = held.answers();
    EXPECT_EQ(object_obex_get(held.box), nullptr) << "a box of a patcher has no store";
    for (Held *x : held.inner) EXPECT_EQ(object_obex_get(x), nullptr) << "nor has an object made in it";
    // The same objects, answer for answer (the twin's were other objects).
    ASSERT_EQ(got.values.size(), expected.values.size());
    const std::vector<object *> want = {held.patcher, &held.box->ob, nullptr,         // the box
                                        held.patcher, &held.box->ob, held.scheduler,  // each object
                                        held.patcher, &held.box->ob, held.scheduler};
    EXPECT_EQ(got.values, want);
    EXPECT_EQ(got.boxflags, (int64_t)OBEX_FLAG_SELFNOTIFY);
    EXPECT_EQ(expected.boxflags, got.boxflags);

    // Something else stored makes the store, which answers the same.
    ASSERT_EQ(object_obex_storelong(held.inner[0], S("thing"), 7), 0);
    ASSERT_EQ(object_obex_storelong(held.box, S("thing"), 8), 0);
    EXPECT_NE(object_obex_get(held.inner[0]), nullptr);
    EXPECT_NE(object_obex_get(held.box), nullptr);
    EXPECT_EQ(object_obex_get(held.inner[1]), nullptr) << "the other object keeps its word";
    EXPECT_EQ(held.answers().values, want);
    EXPECT_EQ(object_obex_flags_get(held.box), (int64_t)OBEX_FLAG_SELFNOTIFY);
    atom_long n = 0;
    // This object still has no store, so an unknown key is an error, and the output is set to 0.
    EXPECT_EQ(object_obex_lookuplong(held.inner[1], S("thing"), &n), RUV_ERR_GENERIC);
    EXPECT_EQ(n, 0) << "what one object stores, another does not see";
}

// Notifications reach an object's box, the box hears of itself, and each hears
// "willfree" and "free" as it goes, whether or not it has a store.
TEST(ObexPlace, NotificationsAndFreeingAreTheStoresOnes)
{
    ruvclass *any = plain_class(unique("patcherlike"));
    std::vector<std::string> logs[2];
    // The first pass keeps the store in the inlet list and gives the reference log; the second
    // keeps it in the instance and must match entry for entry.
    for (int infield = 0; infield < 2; ++infield) {
        SCOPED_TRACE(infield ? "store in the instance" : "store in the inlet list");
        auto *held = new HeldPatcher(held_class(infield), any, 1);
        if (infield) {
            EXPECT_EQ(object_obex_get(held->box), nullptr);
        }
        g_log.clear();
        // The object does not hear itself, so the message shows up once, as "box:changed".
        object_notify(held->inner[0], S("changed"), nullptr);
        object_notify(held->box, S("again"), nullptr);
        // Adds a single "box:willfree" to the log. The "willfree" and "free" that end the log come
        // from freeing the box itself.
        object_free(held->inner[0]);
        held->inner.clear();
        // While this is off the box is deaf to its own messages, so "unheard" must be missing from
        // the log. It is switched on again so that the freeing of the box is recorded.
        object_obex_autostimulate_set(held->box, 0);
        object_notify(held->box, S("unheard"), nullptr);
        object_obex_autostimulate_set(held->box, 1);
        object_free(held->box);
        held->box = nullptr;
        // Copied before the group is deleted, so nothing the destructor causes can get into the
        // comparison.
        logs[infield] = g_log;
        delete held;
    }
    EXPECT_EQ(logs[0], (std::vector<std::string>{"box:changed", "box:again", "box:willfree", "box:willfree",
                                                 "box:free"}));
    EXPECT_EQ(logs[1], logs[0]);
}

// An object that follows its patcher's scheduler and is then given another patcher
// keeps the scheduler it answered; a box given another patcher keeps the first for the
// objects made in it, as their stores kept it.
TEST(ObexPlace, ANewPatcherChangesOnlyTheObjectGivenIt)
{
    ruvclass *any = plain_class(unique("patcherlike"));
    auto *other = static_cast<object *>(object_alloc(any));
    std::vector<std::string> answers[2];
    for (int infield = 0; infield < 2; ++infield) {
        SCOPED_TRACE(infield ? "store in the instance" : "store in the inlet list");
        HeldPatcher held(held_class(infield), any, 2);
        // Only the first object and the box get the new patcher. The second object is left alone
        // and should notice neither change.
        ASSERT_EQ(object_obex_store(held.inner[0], S("#P"), other), 0);
        ASSERT_EQ(object_obex_store(held.box, S("#P"), other), 0);
        if (infield) {
            EXPECT_EQ(object_obex_get(held.inner[1]), nullptr);
        }
        // Gives six answers: "#P" and "#S" of the first object, then of the second, then of the
        // box.
        for (object *x : {&held.inner[0]->ob, &held.inner[1]->ob, &held.box->ob})
            for (const char *key : {"#P", "#S"}) {
                object *v = nullptr;
                object_obex_lookup(x, S(key), &v);
                // The two passes work on different objects, so pointers are turned into names that
                // can be compared between them.
                answers[infield].push_back(v == other            ? "other"
                                           : v == held.patcher   ? "patcher"
                                           : v == held.scheduler ? "scheduler"
                                           : v                   ? "something"
                                                                 : "nothing");
            }
    }
    // The first object has the new patcher but its old scheduler. The second keeps the old patcher
    // although its box has moved to the new one. The box has the new patcher and never had a
    // scheduler.
    EXPECT_EQ(answers[0],
              (std::vector<std::string>{"other", "scheduler", "patcher", "scheduler", "other", "nothing"}));
    EXPECT_EQ(answers[1], answers[0]);
    object_free(other);
}

// An object of a class that keeps its store in its inlet list is given the word that
// stands for its store in an extension container while it has no inlet record; the word
// passes to whichever record heads the list as records come and go, answering the same
// throughout, and a store made from it goes the same way.
TEST(ObexPlace, TheWordInTheInletListMovesWithItsFirstRecord)
{
    ruvclass *any = plain_class(unique("patcherlike"));
    HeldPatcher held(held_class(false), any, 1);
    object *x = &held.inner[0]->ob;
    // Taken before there is any inlet record; every later step must give exactly these answers.
    const std::vector<object *> want = held.answers().values;
    ASSERT_EQ(want[3], held.patcher);  // the object's "#P"
    EXPECT_TRUE(inlet_iscontainer(x->inlets));
    EXPECT_EQ(object_obex_get(x), nullptr) << "the container holds the word, not a store";
    // An ASSERT inside a lambda returns from the lambda only, so after a failed step the checks in
    // the loop below still run.
    auto head = [x] { ASSERT_NE(inlet_new(x, nullptr), nullptr); };
    auto tail = [x] { ASSERT_NE(inlet_append(x, x, nullptr, nullptr), nullptr); };
    auto delete_first = [x] { inlet_delete(x->inlets); };
    // Each deletion makes the next record the head, so deleting the head repeatedly empties the
    // list. The loop ends when the head is no longer an inlet, which is expected to be the
    // container that holds the word again.
    auto delete_all = [x] {
        while (inlet_isinlet(x->inlets)) inlet_delete(x->inlets);
        EXPECT_TRUE(inlet_iscontainer(x->inlets)) << "a container takes the word back";
    };
    struct Step {
        const char *what;
        std::function<void()> run;
    };
    // The number of records goes 1, 2, 3, then 2 after one deletion, 0 after deleting all, and 1
    // at the end. The word so passes from container to record, from record to record and back, and
    // the run ends with a record at the head.
    const Step steps[] = {{"a record at the head, in the container's place", head},
                          {"a record at the tail", tail},
                          {"another at the head", head},
                          {"the first record deleted", delete_first},
                          {"every record deleted", delete_all},
                          {"a record at the tail of the container", tail}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(object_obex_get(x), nullptr);
        EXPECT_EQ(held.answers().values, want);
    }
    EXPECT_TRUE(inlet_isinlet(x->inlets));
    // The store is made while an inlet record heads the list. The two calls that follow add a
    // second record and then delete both, so the store has to move to a container without being
    // copied: the pointer must be the same afterwards.
    ASSERT_EQ(object_obex_storelong(x, S("thing"), 7), 0);
    obex_store *st = object_obex_get(x);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(held.answers().values, want);
    head();
    delete_all();
    EXPECT_EQ(object_obex_get(x), st) << "the store went from record to record";
    EXPECT_EQ(held.answers().values, want);
    atom_long n = 0;
    EXPECT_EQ(object_obex_lookuplong(x, S("thing"), &n), 0);
    EXPECT_EQ(n, 7);
}

// The inheritance record has a slot of its own but is owned as a table value: a
// replaced value is freed, a chucked or kept one lives on, the last one goes with the
// store.
TEST(ObexStore, TheInheritanceSlotOwnsItsValueAsTheTableWould)
{
    ruvclass *c = plain_class(unique("inherits"));
    auto *x = static_cast<object *>(object_alloc(c));
    auto *first = static_cast<object *>(object_alloc(c));
    auto *second = static_cast<object *>(object_alloc(c));
    auto *kept = static_cast<object *>(object_alloc(c));
    symbol *key = S("inheritab");

    ASSERT_EQ(object_obex_store(x, key, first), 0);
    object *out = nullptr;
    EXPECT_EQ(object_obex_lookup(x, key, &out), 0);
    EXPECT_EQ(out, first);
    void *in_table = nullptr;
    EXPECT_EQ(hashtab_lookup(&object_obex_get(x)->table, key, &in_table), RUV_ERR_GENERIC);
    EXPECT_EQ(obex_rare_of(object_obex_get(x), 0), nullptr) << "a value owned as usual needs no rare block";

    // Replacing a value frees the old one, so storing the same pointer must be recognised;
    // otherwise the value would be freed while still in the slot.
    ASSERT_EQ(object_obex_store(x, key, first), 0);
    EXPECT_FALSE(object_isnogood(first)) << "storing the same value again keeps it";
    ASSERT_EQ(object_obex_store(x, key, second), 0);
    EXPECT_TRUE(object_isnogood(first)) << "a replaced value is freed";

    EXPECT_EQ(object_obex_chuck(x, key), 0);
    EXPECT_EQ(object_obex_lookup(x, key, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(object_isnogood(second)) << "a chucked value is the caller's";

    ASSERT_EQ(object_obex_storeflags(x, key, kept, ELEMENT_KEEP), 0);
    // The second object was chucked above and so belonged to the test; storing it again hands it
    // back to the store, which frees it together with x. The kept one was never owned by the store
    // and is freed by hand at the end.
    ASSERT_EQ(object_obex_store(x, key, second), 0);
    EXPECT_FALSE(object_isnogood(kept)) << "a value stored to be kept is not freed when replaced";

    object_free(x);
    EXPECT_TRUE(object_isnogood(second)) << "the last value goes with the store";
    object_free(kept);
}

// "#B" and "inheritab" share one slot of the record: an object with both keeps both,
// whichever came first, and the inheritance record stays owned wherever it is held.
TEST(ObexStore, TheBoxAndTheInheritanceRecordShareASlotWithoutLosingEither)
{
    ruvclass *c = plain_class(unique("boxandstyle"));
    symbol *box_key = S("#B"), *style_key = S("inheritab");
    // Runs the same steps in both orders, because whichever key comes first may take the shared
    // slot and the other must then be held somewhere else.
    for (bool style_first : {false, true}) {
        SCOPED_TRACE(style_first ? "inheritab first" : "#B first");
        auto *x = static_cast<object *>(object_alloc(c));
        auto *box = static_cast<object *>(object_alloc(c));
        auto *style = static_cast<object *>(object_alloc(c));
        auto *next_style = static_cast<object *>(object_alloc(c));
        auto *next_box = static_cast<object *>(object_alloc(c));
        // Also requires success for a key not stored yet: once the object has a store, an empty
        // key is answered with 0 and null.
        auto lookup = [&](symbol *key) {
            object *out = nullptr;
            EXPECT_EQ(object_obex_lookup(x, key, &out), 0);
            return out;
        };
        if (style_first) {
            ASSERT_EQ(object_obex_store(x, style_key, style), 0);
            EXPECT_EQ(lookup(box_key), nullptr);
        }
        ASSERT_EQ(object_obex_store(x, box_key, box), 0);
        if (!style_first) {
            EXPECT_EQ(lookup(style_key), nullptr);
            ASSERT_EQ(object_obex_store(x, style_key, style), 0);
        }
        EXPECT_EQ(lookup(box_key), box);
        EXPECT_EQ(lookup(style_key), style);

        // Replacing the inheritance record must free the old record and nothing else; the box that
        // shares the slot with it must survive.
        ASSERT_EQ(object_obex_store(x, style_key, next_style), 0);
        EXPECT_TRUE(object_isnogood(style)) << "a replaced inheritance record is freed";
        EXPECT_EQ(lookup(style_key), next_style);
        EXPECT_EQ(lookup(box_key), box);

        // Once one key is chucked, the other may take the slot; neither answer moves.
        EXPECT_EQ(object_obex_chuck(x, box_key), 0);
        EXPECT_EQ(lookup(box_key), nullptr);
        EXPECT_EQ(lookup(style_key), next_style);
        // Storing a box again while the inheritance record may have moved into the slot must not
        // drop or free that record.
        ASSERT_EQ(object_obex_store(x, box_key, next_box), 0);
        EXPECT_EQ(lookup(box_key), next_box);
        EXPECT_EQ(lookup(style_key), next_style);
        EXPECT_FALSE(object_isnogood(box)) << "a chucked box is the caller's";

        object_free(x);
        EXPECT_TRUE(object_isnogood(next_style)) << "the last inheritance record goes with the store";
        EXPECT_FALSE(object_isnogood(next_box));
        // The store owns neither box: one was chucked, the other was still stored when x was
        // freed. Both inheritance records are already gone by now.
        for (object *o : {box, next_box}) object_free(o);
    }
}

// Covers a store in a container at the head of the inlet list, a store in a field of the instance,
// and two kinds of class that refuse to have one.
TEST(ObexStore, WhereTheStoreLives)
{
    ruvclass *container = plain_class(unique("incontainer"));
    // The offset is that of fields[3]. With 8-byte longs this is 24 bytes into the array, and the
    // check further down reads the store's address back from that element.
    ruvclass *field = plain_class(unique("infield"), 0, offsetof(Plain, fields) + 3 * sizeof(long));
    ruvclass *none = plain_class(unique("nostore"), 0, -1);
    ruvclass *small = plain_class(unique("small"));
    // The offset of this class is 0, as for the first one, so it is smallheader alone that makes
    // storing fail. It is set before any instance is allocated.
    small->smallheader = 1;

    auto *a = static_cast<Plain *>(object_alloc(container));
    ASSERT_EQ(object_obex_storelong(a, S("k"), 1), 0);
    ASSERT_NE(a->ob.inlets, nullptr);
    EXPECT_EQ(object_classname(a->ob.inlets), S("obex_container"));
    EXPECT_EQ(reinterpret_cast<obex_container *>(a->ob.inlets)->obex, object_obex_get(a));

    auto *b = static_cast<Plain *>(object_alloc(field));
    EXPECT_EQ(object_obex_get(b), nullptr) << "a positive offset gets its store when it is first needed";
    ASSERT_EQ(object_obex_storelong(b, S("k"), 1), 0);
    ASSERT_NE(object_obex_get(b), nullptr);
    EXPECT_EQ(reinterpret_cast<obex_store *>(b->fields[3]), object_obex_get(b));
    // With the store in the instance no container is needed, so the inlet list stays empty.
    EXPECT_EQ(b->ob.inlets, nullptr);

    auto *n = static_cast<object *>(object_alloc(none));
    EXPECT_EQ(object_obex_storelong(n, S("k"), 1), RUV_ERR_GENERIC);
    auto *s = static_cast<object *>(object_alloc(small));
    EXPECT_EQ(object_obex_storelong(s, S("k"), 1), RUV_ERR_GENERIC);
    EXPECT_EQ(object_obex_enforce(s), nullptr);

    ConsoleCapture cap;
    // An object that already has a store refuses another one, reports it and keeps its own.
    // Accepting it would leave two objects sharing one store, which is freed along with its
    // object.
    EXPECT_EQ(object_obex_set(a, object_obex_get(b)), RUV_ERR_GENERIC);
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              std::vector<std::string>{"object_obex_set_sneaky: already existing outlet "
                                       "object obex for " +
                                       std::string(container->name->name)});
    EXPECT_NE(object_obex_get(a), object_obex_get(b));

    for (object *o : {&a->ob, &b->ob, n, s}) object_free(o);
}

TEST(ObexStore, StickyTablesPerObject)
{
    ruvclass *c = plain_class(unique("sticky"));
    auto *x = static_cast<object *>(object_alloc(c));
    auto *v = static_cast<object *>(object_alloc(c));
    // Creates a table under the first symbol in the object's store and files the value in it under
    // the second, as the two lookups below confirm.
    ASSERT_EQ(object_sticky(x, S("sticky_attr"), S("category"), v), 0);
    object *table = nullptr;
    ASSERT_EQ(object_obex_lookup(x, S("sticky_attr"), &table), 0);
    void *got = nullptr;
    EXPECT_EQ(hashtab_lookup(reinterpret_cast<hashtab *>(table), S("category"), &got), 0);
    EXPECT_EQ(got, v);
    // The name "all" drops every category at once, and the values go with it, so the test must not
    // free v itself. Clearing a single category afterwards finds nothing and is an error.
    EXPECT_EQ(object_sticky_clear(x, S("sticky_attr"), S("all")), 0);
    EXPECT_TRUE(object_isnogood(v)) << "the table owned the value";
    EXPECT_EQ(object_sticky_clear(x, S("sticky_attr"), S("category")), RUV_ERR_GENERIC);
    object_free(x);
}

// ---- notification ------------------------------------------------------------------------------

TEST(ObjectNotify, SelfThenClientsThenTheBox)
{
    ruvclass *boxclass =
        class_new(unique("boxobj").c_str(), as_method(no_new), nullptr, sizeof(Listener), nullptr, 0);
    class_addmethod(boxclass, as_method(listener_notify), "notify", atomtype_cant, 0);
    boxclass->flags |= CLASS_FLAG_BOX;
    auto *x = static_cast<Listener *>(object_alloc(boxclass));
    x->tag = "self";
    Listener *client = new_listener("client");
    Listener *box = new_listener("box");

    obex_store *st = object_obex_enforce(x);
    // The entry lives on the stack and was never registered; only its table of clients matters to
    // object_notify. It must be detached from the store before x is freed.
    reg_object entry = {};
    entry.clients = hashtab_new(13);
    hashtab_storeflags(entry.clients, reinterpret_cast<symbol *>(client), client, ELEMENT_PLAIN);
    obex_rare_of(st, 1)->regentry = &entry;
    st->rec.flags |= OBEX_FLAG_SELFNOTIFY | OBEX_FLAG_HASCLIENTS;
    object_obex_store(x, S("#B"), &box->ob);
    // The box hears about x by way of its own notification, which is why the last log entry names
    // the listener class as sender and not the class of x. Without this flag the box would stay
    // silent.
    object_obex_enforce(box)->rec.flags |= OBEX_FLAG_SELFNOTIFY;

    g_log.clear();
    EXPECT_EQ(object_notify(x, S("changed"), nullptr), 0);
    std::string cls = boxclass->name->name;
    EXPECT_EQ(g_log, (std::vector<std::string>{"self:changed:" + cls, "client:changed:" + cls,
                                               "box:changed:object_test_listener"}));

    g_log.clear();
    // Changes the whole class, which is harmless because no other test uses it. "#B" is still
    // stored, but the box is no longer told.
    class_set_ui(boxclass, 1);  // user-interface objects are their own boxes
    object_notify(x, S("again"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"self:again:" + cls, "client:again:" + cls}));

    EXPECT_EQ(object_notify(nullptr, S("x"), nullptr), RUV_ERR_GENERIC);
    // A zeroed struct on the stack is not a live object, so it is refused just like null.
    Listener lone = {};
    EXPECT_EQ(object_notify(&lone, S("x"), nullptr), RUV_ERR_GENERIC);

    // Takes the stack entry and the flags away, so that freeing x neither follows a pointer to the
    // stack nor sends further notifications into the log.
    obex_rare_of(st, 0)->regentry = nullptr;
    st->rec.flags = 0;
    object_free(entry.clients);
    object_free(x);
    object_free(client);
    object_free(box);
}

// ---- cloning --------------------------------------------------------------------------------------

namespace {

// Just enough of an attribute for cloning: it can give its name and be cloned itself.
struct FakeAttr {
    object ob;
    symbol *name;
};

void *fakeattr_getname(FakeAttr *x)
{
    return x->name;
}

ruvclass *fakeattr_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("object_test_fakeattr", as_method(no_new), nullptr, sizeof(FakeAttr), nullptr, 0);
        class_addmethod(k, as_method(fakeattr_getname), "getname", atomtype_cant, 0);
        class_addmethod(k, as_method(object_clone_generic), "object_clone", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST(ObjectClone, GenericCloneCopiesFieldsKeepsItsOwnStoreAndClonesOwnAttributes)
{
    ruvclass *c = plain_class(unique("clonable"));
    class_addmethod(c, as_method(object_clone_generic), "object_clone", atomtype_cant, 0);
    auto *x = static_cast<Plain *>(object_alloc(c));
    // The values 100 to 111 are all different from zero, so a clone that was merely allocated and
    // zeroed could not pass the comparison.
    for (int i = 0; i < 12; i++) x->fields[i] = 100 + i;

    auto *attr = static_cast<FakeAttr *>(object_alloc(fakeattr_class()));
    attr->name = S("size");
    hashtab *own = hashtab_new(0);
    hashtab_store(own, S("size"), attr);
    // From here the table belongs to the object's store, and the attribute to the table, so
    // freeing x takes care of both.
    ASSERT_EQ(object_obex_store(x, S("attributes"), reinterpret_cast<object *>(own)), 0);

    auto *y = reinterpret_cast<Plain *>(object_clone(&x->ob));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_class(y), c);
    EXPECT_EQ(std::memcmp(x->fields, y->fields, sizeof x->fields), 0);
    // Fields are copied but the store must not be shared, or freeing both objects would free the
    // same store twice.
    EXPECT_NE(object_obex_get(y), object_obex_get(x));

    object *yattrs = nullptr;
    ASSERT_EQ(object_obex_lookup(y, S("attributes"), &yattrs), 0);
    ASSERT_NE(yattrs, nullptr);
    EXPECT_NE(yattrs, reinterpret_cast<object *>(own));
    void *cloned = nullptr;
    ASSERT_EQ(hashtab_lookup(reinterpret_cast<hashtab *>(yattrs), S("size"), &cloned), 0);
    EXPECT_NE(cloned, attr);
    EXPECT_EQ(static_cast<FakeAttr *>(cloned)->name, S("size"));

    // The original goes first, so the clone has to be freed on its own strength. The cloned
    // attribute is gone afterwards, which shows that the clone owned it.
    object_free(x);
    object_free(y);
    EXPECT_TRUE(object_isnogood(cloned));
    EXPECT_EQ(object_clone_generic(nullptr), nullptr);
}

// ---- construction through a superclass ---------------------------------------------------------------

namespace {

struct Base {
    object ob;
    long basefield;
};
// The Base part must come first, because base_new fills basefield through a Base pointer even when
// the instance is a Derived.
struct Derived {
    Base base;
    long own[4];
};

// The constructors receive only their arguments, not a class, so they find their classes here.
// Both must be set before a constructor runs.
ruvclass *g_base = nullptr;
ruvclass *g_derived = nullptr;

// Names only g_base, yet when it is called through class_super_construct the allocation yields an
// instance of the subclass, with the subclass's size.
void *base_new(long v)
{
    auto *x = static_cast<Base *>(object_alloc(g_base));
    if (x) x->basefield = v;
    return x;
}

// Adds 1 so that the value shows it came this way: derived_new(6) must leave 7 in basefield.
void *derived_new(long v)
{
    return class_super_construct(g_derived, v + 1);
}

}  // namespace

TEST(ObjectSuper, SuperclassConstructorAllocatesTheSubclassInstance)
{
    g_base = class_new(unique("base").c_str(), as_method(base_new), nullptr, sizeof(Base), nullptr,
                       atomtype_long, 0);
    ASSERT_EQ(class_register(S("nobox"), g_base), 0);
    g_derived = class_new(unique("derived").c_str(), as_method(derived_new), nullptr, sizeof(Derived),
                          nullptr, atomtype_long, 0);
    class_subclass(g_base, g_derived);
    // Would leave the fields of a directly allocated instance as they are; the check on own shows
    // that construction through the superclass zeroes them regardless.
    g_derived->flags |= CLASS_FLAG_DONT_ZERO;

    auto *x = static_cast<Derived *>(derived_new(6));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), g_derived);
    EXPECT_EQ(x->base.basefield, 7);
    EXPECT_TRUE(all_zero(x->own, sizeof x->own)) << "made through the superclass: always zeroed";
    // The record of the construction under way must be gone, or the next object_alloc of g_base
    // could again yield a subclass instance. The plain base_new(1) below checks that it does not.
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);

    auto *plain = static_cast<Base *>(base_new(1));
    EXPECT_EQ(object_class(plain), g_base);
    EXPECT_EQ(class_super_construct(g_base, 1), nullptr) << "no superclass";
    object_free(x);
    object_free(plain);
}

// ---- creation by class name ---------------------------------------------------------------------------

namespace {

// Keeps what a constructor received. Each constructor fills only the fields for its own arguments,
// and the others stay zero.
struct Made {
    object ob;
    long l;
    double f;
    symbol *s;
    long argc;
};

// All three constructors allocate this class, even when called for one of the other registered
// names. The tests therefore identify the constructor by the fields it filled, not by the class of
// the result.
ruvclass *g_made = nullptr;

void *made_typed(long l, double f)
{
    auto *x = static_cast<Made *>(object_alloc(g_made));
    x->l = l;
    x->f = f;
    return x;
}

void *made_gimme(symbol *s, long argc, atom *)
{
    auto *x = static_cast<Made *>(object_alloc(g_made));
    x->s = s;
    x->argc = argc;
    return x;
}

// Gets its two arguments as they were passed, not as atoms, and adds them, so a lost or
// swapped-out argument changes the sum.
void *made_native(void *a, void *b)
{
    auto *x = static_cast<Made *>(object_alloc(g_made));
    x->l = reinterpret_cast<intptr_t>(a) + reinterpret_cast<intptr_t>(b);
    return x;
}

atom along(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

}  // namespace

TEST(ObjectNew, TypedCreationGoesThroughTheNewObjectPseudoObject)
{
    ASSERT_NE(g_ruv_qnewobj, nullptr);
    const std::string typed = unique("typed"), gimme = unique("gimme"), dict = unique("dict"),
                      native = unique("native");
    // The type list ends with 0 and tells the caller how to turn atoms into arguments, here one
    // long and one double for made_typed.
    g_made = class_new(typed.c_str(), as_method(made_typed), nullptr, sizeof(Made), nullptr, atomtype_long,
                       atomtype_float, 0);
    ASSERT_EQ(class_register(S("box"), g_made), 0);
    ruvclass *g =
        class_new(gimme.c_str(), as_method(made_gimme), nullptr, sizeof(Made), nullptr, atomtype_gimme, 0);
    ASSERT_EQ(class_register(S("box"), g), 0);
    ruvclass *d =
        class_new(dict.c_str(), as_method(made_gimme), nullptr, sizeof(Made), nullptr, atomtype_gimme, 0);
    // With this flag the constructor does not see the original atoms, so made_gimme should record
    // one argument here where the class without the flag records two.
    d->flags |= CLASS_FLAG_NEWDICTIONARY;
    ASSERT_EQ(class_register(S("box"), d), 0);
    ruvclass *n =
        class_new(native.c_str(), as_method(made_native), nullptr, sizeof(Made), nullptr, atomtype_cant, 0);
    ASSERT_EQ(class_register(S("nobox"), n), 0);

    // Both atoms hold longs. The second one meets a float parameter of made_typed, so 4 has to
    // arrive as 4.0.
    atom two[2] = {along(3), along(4)};
    auto *x = static_cast<Made *>(object_new_typed(S("box"), S(typed.c_str()), 2, two));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->l, 3);
    EXPECT_EQ(x->f, 4.0);
    EXPECT_EQ(g_ruv_newest, x);

    auto *y = static_cast<Made *>(object_new_typed(S("box"), S(gimme.c_str()), 2, two));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->s, S(gimme.c_str()));
    EXPECT_EQ(y->argc, 2);

    {
        ConsoleCapture cap;
        // One atom for a constructor that declares two: the call is refused with a message, and
        // the result is null instead of a half-filled object.
        EXPECT_EQ(object_new_typed(S("box"), S(typed.c_str()), 1, two), nullptr);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"missing arguments for message \"" + typed + "\""});
    }
    Made *w = nullptr;
    {
        // A dictionary constructor receives one atom: the dictionary made from the arguments.
        ConsoleCapture cap;
        w = static_cast<Made *>(object_new_typed(S("box"), S(dict.c_str()), 2, two));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->s, S(dict.c_str()));
        EXPECT_EQ(w->argc, 1);
        EXPECT_TRUE(cap.texts(POST_KIND_ERROR).empty());
    }
    EXPECT_EQ(object_new_typed(S("box"), S("object_test_no_such_class"), 0, nullptr), nullptr);

    // object_new hands its arguments on without atoms, which suits a class declared with
    // atomtype_cant; 40 and 2 arrive as pointers and give 42.
    auto *z = static_cast<Made *>(
        object_new(S("nobox"), S(native.c_str()), reinterpret_cast<void *>(40), reinterpret_cast<void *>(2)));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->l, 42);
    for (Made *o : {x, y, z, w}) object_free(o);
}

// ---- object references -----------------------------------------------------------------------------------

namespace {

// Returns the object it was called on, so the caller can tell which object really received the
// message.
void *target_ping(object *x)
{
    return x;
}

}  // namespace

TEST(ObjectReference, DecoratorAnswersTheReferencedObject)
{
    ruvclass *c = plain_class(unique("target"));
    class_addmethod(c, as_method(target_ping), "ping", atomtype_cant, 0);
    auto *target = static_cast<object *>(object_alloc(c));
    object *ref = object_reference_new(target);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(object_classname(ref), S("object_reference"));
    EXPECT_EQ(object_method(ref, S("decorator")), target);
    EXPECT_EQ(object_method(ref, S("ping")), target) << "what the reference lacks goes to its object";
    // Cloning the reference makes a second one to the same target, not a copy of the target.
    object *copy = object_clone(ref);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_method(copy, S("decorator")), target);
    object_free(ref);
    object_free(copy);
    // A reference does not own its object: the target outlives both references and is freed
    // separately.
    EXPECT_FALSE(object_isnogood(target));
    object_free(target);
}

// ---- sendbox
// ------------------------------------------------------------------------------------------------

namespace {

// Logs the message name and its integer arguments in one line, so a name left among the arguments,
// or an argument lost, would show.
void box_hello(object *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++) line += " " + std::to_string(atom_getlong(argv + i));
    g_log.push_back(line);
}

}  // namespace

TEST(ObjectSendbox, FirstSymbolAndTheRestGoToTheBox)
{
    ruvclass *boxclass = plain_class(unique("thebox"));
    class_addmethod(boxclass, as_method(box_hello), "hello", atomtype_gimme, 0);
    ruvclass *c = plain_class(unique("inbox"));
    ASSERT_EQ(class_register(S("box"), c), 0);
    auto *box = static_cast<object *>(object_alloc(boxclass));
    auto *x = static_cast<object *>(object_alloc(c));

    // The first atom names the message and the other two are its arguments, so the box should
    // receive "hello" with a count of 2, not 3.
    atom msg[3];
    atom_setsym(msg, S("hello"));
    atom_setlong(msg + 1, 1);
    atom_setlong(msg + 2, 2);
    EXPECT_EQ(object_sendbox(x, S("sendbox"), 3, msg), RUV_ERR_GENERIC) << "no box yet";
    object_obex_store(x, S("#B"), box);

    g_log.clear();
    // Sent as an ordinary message this time, to show that it is also reached through dispatch and
    // not only by calling object_sendbox directly.
    typedmess(x, S("sendbox"), 3, msg);
    EXPECT_EQ(g_log, std::vector<std::string>{"hello 1 2"});
    atom empty;
    atom_setsym(&empty, ps_);
    // The box is in place now, so the failure comes from the symbol in the message and not from a
    // missing box.
    EXPECT_EQ(object_sendbox(x, S("sendbox"), 1, &empty), RUV_ERR_GENERIC);
    object_free(x);
    object_free(box);
}
