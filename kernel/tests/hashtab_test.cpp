// Tests of the hash table through its C API: slot counts, freeing of values by
// the table's and the entries' flags, keys and walks, notifications to an
// attached client, the statistics texts and the class's methods.
#include "ruv/hashtab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/console_capture.h"

namespace {

// The object header comes first so that a Probe pointer also works as an object pointer.
// object_alloc reserves room for id because probe() passes sizeof(Probe) to class_new.
struct Probe {
    object ob;
    long id;
};

ruvclass *g_probe_class = nullptr;
// Ids in the order in which the probes were freed. A probe that a test frees itself with
// object_free lands here too, so expectations on this list have to come before that cleanup.
std::vector<long> g_freed;
// Sum of the amounts passed to ping, not a count of calls: two probes pinged with 4 make 8.
long g_pings = 0;

// What the attached client saw: message names and their data.
struct Seen {
    // Held as a string, so records compare by the text of the message, while data compares by
    // address alone.
    std::string message;
    void *data;
    bool operator==(const Seen &o) const { return message == o.message && data == o.data; }
};
std::vector<Seen> g_seen;

// Free method of the probe class. It notes the id while the object can still be read, which lets a
// test name the value that was freed and not just count frees.
void *probe_free(void *x)
{
    g_freed.push_back(static_cast<Probe *>(x)->id);
    return nullptr;
}

// The amount travels as a pointer-sized integer in the argument, so it is cast back and never
// dereferenced.
void *probe_ping(void *, void *amount)
{
    g_pings += static_cast<long>(reinterpret_cast<intptr_t>(amount));
    return nullptr;
}

// Declared early because probe_notify must be able to end the attachment before the class that
// implements it is complete.
class Attached;
Attached *g_attached = nullptr;
void detach_current();

// The client records what it hears and lets go of a table that says it is going away.
void *probe_notify(void *, symbol *, symbol *message, void *, void *data)
{
    // Recorded before the detach, so "hashtab_free" itself still shows up in g_seen. Comparing
    // with gensym works by address because equal names give the same symbol.
    g_seen.push_back({message->name, data});
    if (message == gensym("hashtab_free")) detach_current();
    return nullptr;
}

// Registers the class on the first call and reuses it afterwards. The caller owns the returned
// probe until it stores it in a table that will free it; a value the table keeps or chucks must be
// released with object_free.
Probe *probe(long id)
{
    if (!g_probe_class) {
        g_probe_class = class_new("htprobe", nullptr, reinterpret_cast<method>(probe_free),
                                  static_cast<long>(sizeof(Probe)), nullptr, 0);
        class_addmethod(g_probe_class, reinterpret_cast<method>(probe_ping), "ping", atomtype_cant, 0);
        class_addmethod(g_probe_class, reinterpret_cast<method>(probe_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), g_probe_class);
    }
    auto *p = static_cast<Probe *>(object_alloc(g_probe_class));
    p->id = id;
    return p;
}

// Turns a small integer into a key whose slot can be worked out by hand: the integer modulo the
// slot count. With 59 slots key(60) lands in slot 1, beside key(1). The result points at no symbol
// and must not be dereferenced.
symbol *key(intptr_t k)
{
    return reinterpret_cast<symbol *>(k);
}

// Gives each test a fresh table of the default size and empty records. A test that frees or chucks
// the table itself must set table to null, or TearDown would free it a second time. Tests written
// with plain TEST get no such reset and clear the globals they check.
class HashtabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_freed.clear();
        g_seen.clear();
        g_pings = 0;
        table = hashtab_new(0);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // Probes still stored are freed along with the table. Their ids reach g_freed after the
        // test body has made its checks, and the next SetUp wipes them.
        if (table) object_free(table);
    }
    hashtab *table = nullptr;
};

// ---------------------------------------------------------------------------
// Slot counts and keys

TEST(HashtabSlots, CountsAreOdd)
{
    // Zero and negative requests fall back to 59 slots, an even request moves up to the next odd
    // number (60 gives 61), and the odd requests 1 and 3499 are taken as they are.
    const struct {
        long asked, slots;
    } cases[] = {{0, 59}, {-3, 59}, {1, 1}, {60, 61}, {3499, 3499}};
    for (const auto &c : cases) {
        hashtab *x = hashtab_new(c.asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->slotcount, c.slots) << "asked " << c.asked;
        object_free(x);
    }
}

// A table that never held an entry answers every query as an empty one, and takes
// the read-only switch for the slot lists it makes later.
TEST(HashtabSlots, ATableNeverStoredIntoIsEmptyEverywhere)
{
    hashtab *x = hashtab_new(7);
    ASSERT_NE(x, nullptr);
    // Starts out non-null, so the null seen after the failed lookup must have been written by the
    // lookup.
    void *v = &v;
    EXPECT_EQ(hashtab_lookup(x, key(3), &v), RUV_ERR_GENERIC);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_getsize(x), 0);
    long count = -1;
    symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), RUV_ERR_NONE);
    EXPECT_EQ(count, 0);
    long visits = 0;
    hashtab_funall(
        x, [](hashtab_entry *, void *n) -> long { return ++*static_cast<long *>(n); }, &visits);
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(hashtab_delete(x, key(3)), RUV_ERR_GENERIC);
    EXPECT_EQ(hashtab_readonly(x, 1), RUV_ERR_NONE);
    // The read-only switch does not refuse stores: this one goes through and can be looked up
    // below. Key 3 in 7 slots makes the list in slot 3, which has to pick up the switch set before
    // it existed.
    hashtab_storelong(x, key(3), 9);
    ASSERT_NE(x->slots, nullptr);
    EXPECT_EQ(x->slots[3]->readonly, 1);
    atom_long n = 0;
    EXPECT_EQ(hashtab_lookuplong(x, key(3), &n), RUV_ERR_NONE);
    EXPECT_EQ(n, 9);
    object_free(x);
}

// Threads storing into a fresh table at the same moment all make its slots at once:
// no entry may be lost with a slot array that another thread replaced.
TEST(HashtabSlots, FirstStoresFromManyThreadsAllStay)
{
    constexpr int kThreads = 8;
    // The slots of a table are made only once, so each round offers a single chance for the
    // threads to collide; repeating with new tables makes a lost entry likely to show.
    for (int round = 0; round < 50; ++round) {
        hashtab *x = hashtab_new(7);
        // Starting gate: each thread counts itself in and spins until the count is zero, so that
        // the stores begin close together. The threads hold it by reference, which is valid
        // because they are joined before the round ends.
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([x, t, &waiting] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                // Eight keys go into seven slots, so keys 1 and 8 also compete for the list of
                // slot 1.
                hashtab_storelong(x, key(t + 1), t + 1);
            });
        for (auto &t : threads) t.join();
        EXPECT_EQ(hashtab_getsize(x), kThreads) << "round " << round;
        for (int t = 0; t < kThreads; ++t) {
            atom_long v = 0;
            EXPECT_EQ(hashtab_lookuplong(x, key(t + 1), &v), RUV_ERR_NONE);
            EXPECT_EQ(v, t + 1);
        }
        object_free(x);
    }
}

// The key is reduced as an unsigned 64-bit number. For -1 that is 2^64 - 1, and modulo 59 this
// gives slot 4; a signed remainder would give -1 and index before the array.
TEST_F(HashtabTest, NegativeIntegerKeyLandsInItsUnsignedSlot)
{
    hashtab_storelong(table, key(-1), 42);
    atom_long v = 0;
    EXPECT_EQ(hashtab_lookuplong(table, key(-1), &v), 0);
    EXPECT_EQ(v, 42);
    const uint64_t slot = UINT64_MAX % 59;
    ASSERT_NE(table->slots[slot], nullptr);
    EXPECT_EQ(linklist_getsize(table->slots[slot]), 1);
    EXPECT_EQ(hashtab_getsize(table), 1);
}

TEST_F(HashtabTest, LookupForms)
{
    symbol *a = gensym("a"), *b = gensym("b");
    hashtab_storesym(table, a, b);
    symbol *s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(table, a, &s), 0);
    EXPECT_EQ(s, b);
    // Any non-null address will do here; it shows that a miss overwrites the output with null.
    void *v = &s;
    EXPECT_EQ(hashtab_lookup(table, b, &v), -1);
    EXPECT_EQ(v, nullptr);
    // The key is present, so the -1 comes from the missing output pointer alone.
    EXPECT_EQ(hashtab_lookup(table, a, nullptr), -1);

    hashtab_entry *e = nullptr;
    EXPECT_EQ(hashtab_lookupentry(table, a, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, a);
    EXPECT_EQ(e->value, b);
    EXPECT_EQ(e->owner, table);

    long flags = -1;
    EXPECT_EQ(hashtab_lookupflags(table, a, &v, &flags), 0);
    // hashtab_storesym marks its entry plain by itself, which keeps the table from treating the
    // symbol as an object it may free or message.
    EXPECT_EQ(flags, ELEMENT_PLAIN);
    // A miss resets both outputs, the flags to 0 and the value to null, so nothing from the
    // previous lookup survives.
    EXPECT_EQ(hashtab_lookupflags(table, b, &v, &flags), -1);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(v, nullptr);
}

TEST_F(HashtabTest, GetKeys)
{
    long count = 7;
    // Count and pointer begin with junk values, since an empty table must report success and still
    // overwrite both of them.
    symbol **keys = reinterpret_cast<symbol **>(&count);
    EXPECT_EQ(hashtab_getkeys(table, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);

    for (intptr_t k : {3, 1, 5, 2, 4, 60}) hashtab_storelong(table, key(k), k);
    // A zero count with a null pointer asks the table to allocate the array. The caller then owns
    // it and releases it with sysmem_freeptr.
    count = 0;
    keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(table, &count, &keys), 0);
    ASSERT_EQ(count, 6);
    // Slot order: 60 shares slot 1 with key 1 and was stored after it.
    const std::vector<symbol *> expected = {key(1), key(60), key(2), key(3), key(4), key(5)};
    EXPECT_EQ(std::vector<symbol *>(keys, keys + count), expected);
    sysmem_freeptr(keys);

    symbol *mine[2] = {};
    keys = mine;
    // With an array supplied, count goes in as its capacity and limits the copy: only the first
    // two of the six keys in slot order are written, and the pointer stays the caller's.
    count = 2;
    EXPECT_EQ(hashtab_getkeys(table, &count, &keys), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys, mine);
    EXPECT_EQ(mine[0], key(1));
    EXPECT_EQ(mine[1], key(60));
}

// Appending leaves the older entry in front, so a lookup by key keeps finding probe 1 while the
// size counts both. Nothing is freed, because no value was replaced.
TEST_F(HashtabTest, AppendFlagKeepsBothEntries)
{
    Probe *older = probe(1), *newer = probe(2);
    hashtab_store(table, gensym("k"), older);
    hashtab_storeflags(table, gensym("k"), newer, HASHTAB_STORE_APPEND);
    EXPECT_EQ(hashtab_getsize(table), 2);
    void *v = nullptr;
    hashtab_lookup(table, gensym("k"), &v);
    EXPECT_EQ(v, older);
    EXPECT_EQ(hashtab_getkeyflags(table, gensym("k")), 0);
    EXPECT_TRUE(g_freed.empty());
}

// ---------------------------------------------------------------------------
// Freeing by flags

enum class Op { Replace, Delete, ChuckKey, Clear, FreeTable };

// One row of the test below: flags on the table, flags on the entry, the operation, and whether
// the value stored first must have been freed by it.
struct FreeCase {
    const char *name;
    long tableFlags;
    long entryFlags;
    Op op;
    bool freed;
};

// Runs each row on its own table holding one probe with id 1. A keep or plain flag on either the
// table or the entry is enough to spare the value, a quiet flag does not spare it, and chuckkey
// removes the entry without freeing even when no flag is set.
TEST(HashtabFreeing, ValuesLeaveByTheFlags)
{
    const FreeCase cases[] = {
        {"replace", 0, 0, Op::Replace, true},
        {"replace, table keeps", ELEMENT_KEEP, 0, Op::Replace, false},
        {"replace, old entry keeps", 0, ELEMENT_KEEP, Op::Replace, false},
        {"replace, old entry plain", 0, ELEMENT_PLAIN, Op::Replace, false},
        {"delete", 0, 0, Op::Delete, true},
        {"delete, table keeps", ELEMENT_KEEP, 0, Op::Delete, false},
        {"delete, table plain", ELEMENT_PLAIN, 0, Op::Delete, false},
        {"delete, entry keeps", 0, ELEMENT_KEEP, Op::Delete, false},
        {"chuckkey", 0, 0, Op::ChuckKey, false},
        {"clear", 0, 0, Op::Clear, true},
        {"clear, entry keeps", 0, ELEMENT_KEEP, Op::Clear, false},
        {"free table", 0, 0, Op::FreeTable, true},
        {"free table, table keeps", ELEMENT_KEEP, 0, Op::FreeTable, false},
        {"free table, entry quiet", 0, ELEMENT_QUIET, Op::FreeTable, true},
    };
    for (const FreeCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_freed.clear();
        hashtab *x = hashtab_new(5);
        hashtab_flags(x, c.tableFlags);
        Probe *value = probe(1);
        hashtab_storeflags(x, gensym("k"), value, c.entryFlags);
        Probe *replacement = nullptr;
        switch (c.op) {
            case Op::Replace:
                // The new value has id 2, so a replacement freed in place of the old value would
                // be noticed in g_freed.
                replacement = probe(2);
                EXPECT_EQ(hashtab_store(x, gensym("k"), replacement), 0);
                break;
            case Op::Delete:
                EXPECT_EQ(hashtab_delete(x, gensym("k")), 0);
                break;
            case Op::ChuckKey:
                EXPECT_EQ(hashtab_chuckkey(x, gensym("k")), 0);
                break;
            case Op::Clear:
                // The -1 is what hashtab_clear returns on an ordinary table as well, so it must
                // not be read as a failure.
                EXPECT_EQ(hashtab_clear(x), -1);
                break;
            case Op::FreeTable:
                object_free(x);
                x = nullptr;
                break;
        }
        // Has to precede the cleanup below, which frees probes too and would add their ids to the
        // list.
        EXPECT_EQ(g_freed, c.freed ? std::vector<long>{1} : std::vector<long>{});
        // A value the table let go of without freeing belongs to the test again.
        if (!c.freed) object_free(value);
        if (x) {
            // With a keep flag still set on the table, freeing it would leave the replacement
            // alive and without an owner.
            hashtab_flags(x, 0);
            object_free(x);
        } else if (replacement) {
            object_free(replacement);
        }
    }
}

// Storing over a key normally frees the old value. Here old and new are the same object, so
// freeing it would leave the table holding a dead pointer. The delete at the end shows that the
// table still owns the probe and frees it once.
TEST_F(HashtabTest, StoringTheStoredValueAgainKeepsItAlive)
{
    Probe *p = probe(1);
    hashtab_store(table, gensym("k"), p);
    EXPECT_EQ(hashtab_store(table, gensym("k"), p), 0);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_FALSE(object_isnogood(p));
    void *v = nullptr;
    hashtab_lookup(table, gensym("k"), &v);
    EXPECT_EQ(v, p);
    hashtab_delete(table, gensym("k"));
    EXPECT_EQ(g_freed, std::vector<long>{1});
}

// On an existing key store_safe swaps only the value: the entry stays quiet and probe 1 is left
// without an owner. On a new key it makes an entry with flags 0, which here also hands probe 1
// back to the table for TearDown to free.
TEST_F(HashtabTest, StoreSafeNeitherFreesNorChangesFlags)
{
    Probe *a = probe(1), *b = probe(2);
    hashtab_storeflags(table, gensym("k"), a, ELEMENT_QUIET);
    EXPECT_EQ(hashtab_store_safe(table, gensym("k"), b), 0);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(hashtab_getkeyflags(table, gensym("k")), ELEMENT_QUIET);
    hashtab_store_safe(table, gensym("fresh"), a);
    EXPECT_EQ(hashtab_getkeyflags(table, gensym("fresh")), 0);
}

TEST_F(HashtabTest, IntegerValuesAreNeverFreedNorMessaged)
{
    // An integer that happens to equal a live object's address is still an integer.
    Probe *p = probe(1);
    hashtab_storelong(table, gensym("n"), reinterpret_cast<intptr_t>(p));
    // The value equals the address of an object that does understand ping, so only the mark left
    // by hashtab_storelong can stop the message.
    hashtab_methodall(table, gensym("ping"), 1);
    EXPECT_EQ(g_pings, 0);
    // From here the address leaves the table in three ways: by replacement, by deletion and with
    // the freed table. None of them may free the probe.
    hashtab_storelong(table, gensym("n"), 5);
    hashtab_storelong(table, gensym("m"), reinterpret_cast<intptr_t>(p));
    hashtab_delete(table, gensym("m"));
    hashtab_storelong(table, gensym("m"), reinterpret_cast<intptr_t>(p));
    object_free(table);
    table = nullptr;
    EXPECT_TRUE(g_freed.empty());
    object_free(p);
}

TEST_F(HashtabTest, PlainValuesStoredWithoutFlagsAreNotTreatedAsObjects)
{
    // Capturing starts before the first store because the point is silence: the table must find
    // out that these addresses are no objects without printing a complaint, when they are
    // replaced, deleted or cleared.
    ConsoleCapture capture;
    int local = 3;
    hashtab_store(table, gensym("stack"), &local);
    hashtab_store(table, gensym("int"), reinterpret_cast<void *>(0x1234));
    hashtab_store(table, gensym("stack"), reinterpret_cast<void *>(0x5678));
    hashtab_delete(table, gensym("int"));
    hashtab_clear(table);
    EXPECT_TRUE(capture.texts().empty());
}

TEST_F(HashtabTest, MemoryValuesAreFreedAsBlocks)
{
    ConsoleCapture capture;
    hashtab_storeflags(table, gensym("a"), sysmem_newptr(32), ELEMENT_MEMORY);
    // Replacing frees the first block and the delete below frees the second. After that the memory
    // flag sits on the table instead, and covers an entry stored without flags of its own.
    hashtab_storeflags(table, gensym("a"), sysmem_newptr(32), ELEMENT_MEMORY);
    hashtab_delete(table, gensym("a"));
    hashtab_flags(table, ELEMENT_MEMORY);
    hashtab_store(table, gensym("b"), sysmem_newptr(32));
    hashtab_clear(table);
    EXPECT_TRUE(capture.texts().empty());
}

TEST_F(HashtabTest, KeyFlagsProtectOneValue)
{
    Probe *kept = probe(1), *other = probe(2);
    hashtab_store(table, gensym("kept"), kept);
    hashtab_store(table, gensym("other"), other);
    EXPECT_EQ(hashtab_keyflags(table, gensym("kept"), ELEMENT_KEEP), 0);
    EXPECT_EQ(hashtab_keyflags(table, gensym("absent"), ELEMENT_KEEP), -1);
    EXPECT_EQ(hashtab_getkeyflags(table, gensym("kept")), ELEMENT_KEEP);
    // An absent key reads as 0, just like an entry without flags, so this result does not tell
    // whether the key exists.
    EXPECT_EQ(hashtab_getkeyflags(table, gensym("absent")), 0);
    // The entry goes but its value stays alive, so g_freed ends up with probe 2 alone and the test
    // must free probe 1 itself.
    hashtab_delete(table, gensym("kept"));
    hashtab_clear(table);
    EXPECT_EQ(g_freed, std::vector<long>{2});
    EXPECT_EQ(hashtab_getsize(table), 0);
    object_free(kept);
}

TEST_F(HashtabTest, ChuckFreesTheTableButNoValue)
{
    Probe *p = probe(1);
    hashtab_store(table, gensym("k"), p);
    // Frees the table while leaving its values to the caller. The -1 is the normal return value
    // here.
    EXPECT_EQ(hashtab_chuck(table), -1);
    table = nullptr;
    EXPECT_TRUE(g_freed.empty());
    object_free(p);
}

TEST_F(HashtabTest, ClearReturnsMinusOneAndEmpties)
{
    hashtab_store(table, gensym("a"), probe(1));
    hashtab_store(table, gensym("b"), probe(2));
    EXPECT_EQ(hashtab_clear(table), -1);
    EXPECT_EQ(hashtab_getsize(table), 0);
    EXPECT_EQ(g_freed.size(), 2u);
    void *v = nullptr;
    EXPECT_EQ(hashtab_lookup(table, gensym("a"), &v), -1);
    // Clearing leaves a working table behind: the same key can be stored again and counts as one
    // entry.
    EXPECT_EQ(hashtab_store(table, gensym("a"), probe(3)), 0);
    EXPECT_EQ(hashtab_getsize(table), 1);
}

// ---------------------------------------------------------------------------
// Walks

TEST(HashtabWalks, FunallVisitsEntriesAndSurvivesRemoval)
{
    g_freed.clear();
    hashtab *x = hashtab_new(1);  // one slot: every entry in one walk
    for (long id : {1, 2, 3, 4}) hashtab_store(x, key(id), probe(id));
    struct State {
        hashtab *table = nullptr;
        std::vector<long> visited;
        std::vector<long> sizes;
    } s;
    s.table = x;
    // The callback removes entries from the list being walked. On visit 1 it deletes key 3, which
    // is then never visited; on visit 2 it deletes the entry it was called with, and the walk
    // still goes on to 4.
    hashtab_funall(
        x,
        [](hashtab_entry *e, void *arg) -> long {
            auto *s = static_cast<State *>(arg);
            const long id = static_cast<Probe *>(e->value)->id;
            s->visited.push_back(id);
            if (id == 1) {
                EXPECT_EQ(hashtab_delete(s->table, key(3)), 0);  // another entry
            }
            if (id == 2) {
                EXPECT_EQ(hashtab_delete(s->table, key(2)), 0);  // its own
            }
            s->sizes.push_back(hashtab_getsize(s->table));
            return 0;
        },
        &s);
    EXPECT_EQ(s.visited, (std::vector<long>{1, 2, 4}));
    // The size lags behind during the walk: still 4 just after key 3 was deleted, then 3 although
    // key 2 has gone as well. Only after the walk does it read 2, so a callback must not rely on
    // it.
    EXPECT_EQ(s.sizes, (std::vector<long>{4, 3, 3}));
    EXPECT_EQ(hashtab_getsize(x), 2);
    EXPECT_EQ(g_freed, (std::vector<long>{3, 2}));
    object_free(x);
}

// Six keys in three slots put two entries in each. The first callback clears them all, so the walk
// must stop both within its current slot and across the remaining ones, which the single visit
// proves.
TEST(HashtabWalks, ClearFromInsideAWalk)
{
    g_freed.clear();
    hashtab *x = hashtab_new(3);
    for (long id : {1, 2, 3, 4, 5, 6}) hashtab_store(x, key(id), probe(id));
    long visits = 0;
    struct State {
        hashtab *table;
        long *visits;
    } s{x, &visits};
    hashtab_funall(
        x,
        [](hashtab_entry *, void *arg) -> long {
            auto *s = static_cast<State *>(arg);
            ++*s->visits;
            hashtab_clear(s->table);
            return 0;
        },
        &s);
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(hashtab_getsize(x), 0);
    EXPECT_EQ(g_freed.size(), 6u);
    object_free(x);
}

TEST_F(HashtabTest, FindFirstObjFunallSortedAndLists)
{
    Probe *p1 = probe(10), *p2 = probe(20);
    hashtab_store(table, key(2), p2);
    hashtab_store(table, key(1), p1);
    hashtab_storelong(table, key(3), 30);

    void *found = nullptr;
    auto isTwenty = [](void *v, void *) -> long {
        // The table also holds the integer 30 as a value, and reading an id through that would be
        // an invalid access. The object check has to come first.
        return !object_isnogood(v) && static_cast<Probe *>(v)->id == 20;
    };
    EXPECT_EQ(hashtab_findfirst(table, &found, isTwenty, nullptr), 0);
    EXPECT_EQ(found, p2);
    auto never = [](void *, void *) -> long { return 0; };
    EXPECT_EQ(hashtab_findfirst(table, &found, never, nullptr), -1);
    EXPECT_EQ(found, nullptr);

    std::vector<long> objects;
    // This callback casts without a check, which works because objfunall leaves out the integer
    // entry. The result follows slot order, 10 then 20, although 20 was stored first.
    hashtab_objfunall(
        table,
        [](void *v, void *arg) -> long {
            static_cast<std::vector<long> *>(arg)->push_back(static_cast<Probe *>(v)->id);
            return 0;
        },
        &objects);
    EXPECT_EQ(objects, (std::vector<long>{10, 20}));

    std::vector<intptr_t> sortedKeys;
    hashtab_fn collect = [](hashtab_entry *e, void *arg) -> long {
        static_cast<std::vector<intptr_t> *>(arg)->push_back(reinterpret_cast<intptr_t>(e->key));
        return 0;
    };
    // A nonzero result puts the first entry ahead of the second, so comparing with >= walks the
    // keys from high to low.
    hashtab_cmpfn descending = [](hashtab_entry *a, hashtab_entry *b) -> long { return a->key >= b->key; };
    object_method(table, gensym("funall_sorted"), collect, &sortedKeys, descending);
    EXPECT_EQ(sortedKeys, (std::vector<intptr_t>{3, 2, 1}));

    auto *values = static_cast<linklist *>(object_method(table, gensym("tolinklist"), nullptr));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(linklist_getsize(values), 3);
    EXPECT_EQ(linklist_getindex(values, 0), p1);
    EXPECT_EQ(linklist_getindex(values, 2), reinterpret_cast<void *>(30));
    // Frees only the list. The probes in it still belong to the table, which the check of g_freed
    // at the end confirms.
    linklist_chuck(values);

    hashtab *empty = hashtab_new(5);
    // An empty table yields null and not an empty list, so callers have to test the result before
    // using it.
    EXPECT_EQ(object_method(empty, gensym("tolinklist"), nullptr), nullptr);
    object_free(empty);
    EXPECT_TRUE(g_freed.empty());
}

TEST_F(HashtabTest, MethodallSkipsPlainAndMemoryEntries)
{
    hashtab_store(table, gensym("a"), probe(1));
    hashtab_storeflags(table, gensym("b"), probe(2), ELEMENT_PLAIN | ELEMENT_KEEP);
    hashtab_store(table, gensym("c"), probe(3));
    hashtab_storesym(table, gensym("d"), gensym("ping"));
    // Entry b is skipped for its plain flag and d because it was stored as a symbol, which leaves
    // a and c: 4 + 4 = 8.
    EXPECT_EQ(hashtab_methodall(table, gensym("ping"), 4), 0);
    EXPECT_EQ(g_pings, 8);

    g_pings = 0;
    hashtab_flags(table, ELEMENT_MEMORY | ELEMENT_KEEP);
    hashtab_methodall(table, gensym("ping"), 4);
    EXPECT_EQ(g_pings, 0);
    // Must be undone before TearDown, so that a and c are freed as the objects they are.
    hashtab_flags(table, 0);
    void *b = nullptr;
    hashtab_lookup(table, gensym("b"), &b);
    // Its entry is marked plain and keep, so the table will not free this probe and the test has
    // to.
    object_free(b);
}

// ---------------------------------------------------------------------------
// Notifications

// Attaches a client to the table through its extension store's registration
// record, the way registration does; detach() undoes it before the table goes.
class Attached {
public:
    explicit Attached(hashtab *table) : table_(table)
    {
        client_ = probe(99);
        entry_.clients = hashtab_new(13);
        // The client is filed under its own address. The plain flag keeps this inner table from
        // freeing it, since the destructor does that.
        hashtab_storeflags(entry_.clients, reinterpret_cast<symbol *>(client_), client_, ELEMENT_PLAIN);
        obex_store *store = object_obex_enforce(table);
        // The table's record now borrows a member of this object, so detach() must run before the
        // object goes. The 1 asks for a record that is used at once, whereas detach() passes 0 and
        // accepts null.
        obex_rare_of(store, 1)->regentry = &entry_;
        store->rec.flags |= OBEX_FLAG_HASCLIENTS;
        g_attached = this;
    }
    ~Attached()
    {
        // Comes first so that the table no longer points at entry_ when the clients are freed. A
        // local Attached is destroyed before TearDown runs, so the table is then freed with no
        // client.
        detach();
        object_free(entry_.clients);
        object_free(client_);
        g_attached = nullptr;
    }
    // Can run twice, once from the "hashtab_free" message and again from the destructor. Clearing
    // table_ makes the second call do nothing, which matters after hashtab_chuck, when the table
    // no longer exists.
    void detach()
    {
        if (!table_) return;
        if (obex_store *store = object_obex_get(table_)) {
            if (obex_rare *rare = obex_rare_of(store, 0)) rare->regentry = nullptr;
            store->rec.flags &= ~static_cast<int32_t>(OBEX_FLAG_HASCLIENTS);
        }
        table_ = nullptr;
    }

private:
    hashtab *table_;
    Probe *client_ = nullptr;
    reg_object entry_{};
};

void detach_current()
{
    if (g_attached) g_attached->detach();
}

TEST_F(HashtabTest, ClientsHearOfNewReplacedAndRemovedEntries)
{
    Attached client(table);
    symbol *k = gensym("k");
    hashtab_store(table, k, probe(1));
    hashtab_store(table, k, probe(2));
    hashtab_storeflags(table, gensym("quiet"), probe(3), ELEMENT_QUIET);
    hashtab_delete(table, gensym("quiet"));
    hashtab_delete(table, k);
    hashtab_storelong(table, key(5), 1);
    hashtab_chuckkey(table, key(5));
    hashtab_clear(table);  // the client lets go here
    hashtab_store(table, k, probe(4));
    // The data is the key, not the value. Replacing k sends a second "hashtab_entry_new" and no
    // free message, the quiet entry sends nothing either way, and chuckkey reports a removal like
    // delete. The last store goes unheard because the client detached during the clear.
    const std::vector<Seen> expected = {
        {"hashtab_entry_new", k},      {"hashtab_entry_new", k},       {"hashtab_entry_free", k},
        {"hashtab_entry_new", key(5)}, {"hashtab_entry_free", key(5)}, {"hashtab_free", nullptr},
    };
    EXPECT_EQ(g_seen, expected);
}

TEST_F(HashtabTest, AQuietTableSendsNothing)
{
    Attached client(table);
    // The flag on the table silences the "hashtab_free" of the clear as well, so the client is not
    // prompted to let go and stays attached until its destructor.
    hashtab_flags(table, ELEMENT_QUIET);
    hashtab_store(table, gensym("k"), probe(1));
    hashtab_store(table, gensym("k"), probe(2));
    hashtab_delete(table, gensym("k"));
    hashtab_clear(table);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(HashtabTest, ChuckTellsClientsBeforeTheTableGoes)
{
    Attached client(table);
    Probe *p = probe(1);
    hashtab_store(table, gensym("k"), p);
    // Drops the message about the new entry. What remains shows that chuck announces the table
    // only and sends no "hashtab_entry_free" for k.
    g_seen.clear();
    EXPECT_EQ(hashtab_chuck(table), -1);
    table = nullptr;
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"hashtab_free", nullptr}}));
    EXPECT_TRUE(g_freed.empty());
    object_free(p);
}

// ---------------------------------------------------------------------------
// Statistics texts

TEST(HashtabPrint, StatisticsTexts)
{
    hashtab *x = hashtab_new(3);
    hashtab_storelong(x, key(1), 1);
    // 4 modulo 3 is 1, so this entry joins key 1 in slot 1.
    hashtab_storelong(x, key(4), 4);
    hashtab_storelong(x, key(2), 2);
    hashtab_delete(x, key(2));  // leaves an empty list in slot 2
    {
        ConsoleCapture capture;
        hashtab_print(x);
        // Slot 0 never had a list and gets no line. The emptied list in slot 2 still counts as
        // used, so the average is 2 entries over 2 slots, 1.0, and not 2.0.
        const std::vector<std::string> expected = {
            "slot[1] contains 2 entries",
            "slot[2] contains 0 entries",
            "total size is 2 entries",
            "using 2 out of 3 slots",
            "average entries per non-empty slot is 1.000000",
            "maximum entries in a slot is 2",
        };
        EXPECT_EQ(capture.texts(), expected);
    }
    hashtab_clear(x);
    {
        ConsoleCapture capture;
        hashtab_print(x);
        // After a clear no slot has a list left to report, and the average reads 0 where a plain
        // division would be 0 by 0.
        const std::vector<std::string> expected = {
            "total size is 0 entries",
            "using 0 out of 3 slots",
            "average entries per non-empty slot is 0.000000",
            "maximum entries in a slot is 0",
        };
        EXPECT_EQ(capture.texts(), expected);
    }
    object_free(x);
}

// ---------------------------------------------------------------------------
// Read-only switch, class methods and null tables

TEST_F(HashtabTest, ReadOnlyReachesEverySlotList)
{
    hashtab_storelong(table, key(1), 1);
    EXPECT_EQ(hashtab_readonly(table, 1), 0);
    EXPECT_EQ(table->slots[1]->readonly, 1);
    hashtab_storelong(table, key(2), 2);
    EXPECT_EQ(table->slots[2]->readonly, 1);
    // A read-only list carries no lock. Switching back must therefore create one for lists that
    // were made without it, as the last check on slot 2 shows.
    EXPECT_EQ(table->slots[2]->lock, nullptr);
    hashtab_readonly(table, 0);
    EXPECT_EQ(table->slots[2]->readonly, 0);
    EXPECT_NE(table->slots[2]->lock, nullptr);
    atom_long v = 0;
    EXPECT_EQ(hashtab_lookuplong(table, key(2), &v), 0);
    EXPECT_EQ(v, 2);
}

// Whatever the switches before, every slot list, made before or after any of them,
// follows the last one: read-only when the table is, and with a lock when it is not.
TEST(HashtabReadOnly, EverySlotListFollowsTheLastSwitch)
{
    struct Case {
        const char *what;
        std::vector<long> switches;  // an entry is stored in a fresh slot after each
    } cases[] = {
        {"read-only once", {1}},
        {"read-only twice", {1, 1}},
        {"read-only, then writable", {1, 0}},
        {"read-only twice, then writable", {1, 1, 0}},
        {"writable, read-only, read-only again", {0, 1, 1}},
        {"read-only, writable, read-only", {1, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hashtab *x = hashtab_new(7);
        // Keys count up from 0, so each store opens a new slot and key i sits in slot i. The
        // longest case has three switches, which makes four keys and fits in the seven slots.
        intptr_t next = 0;
        hashtab_storelong(x, key(next++), 0);
        for (long on : c.switches) {
            EXPECT_EQ(hashtab_readonly(x, on), 0);
            hashtab_storelong(x, key(next++), 0);
        }
        const long last = c.switches.back();
        for (intptr_t i = 0; i < next; ++i) {
            linklist *list = x->slots[i];
            ASSERT_NE(list, nullptr) << i;
            EXPECT_EQ(list->readonly, last) << i;
            if (last == 0) {
                EXPECT_NE(list->lock, nullptr) << i;  // a writable list locks
            }
        }
        object_free(x);
    }
}

TEST_F(HashtabTest, ClassMethodsReachTheFunctions)
{
    // object_method returns a pointer, so integer results come back cast: a size of 1 as address
    // 1, the -1 of clear as address -1, and a successful lookup, 0, as null.
    EXPECT_EQ(object_method(table, gensym("class_hashtab")), reinterpret_cast<void *>(1));
    Probe *p = probe(1);
    object_method(table, gensym("store"), gensym("k"), p);
    EXPECT_EQ(object_method(table, gensym("getsize")), reinterpret_cast<void *>(1));
    void *v = nullptr;
    EXPECT_EQ(object_method(table, gensym("lookup"), gensym("k"), &v), nullptr);
    EXPECT_EQ(v, p);
    EXPECT_EQ(object_method(table, gensym("clear")), reinterpret_cast<void *>(-1));
    EXPECT_EQ(g_freed, std::vector<long>{1});
}

// A null table counts as a failed operation with -1, while the two queries that return a plain
// number, getsize and getkeyflags, give 0. The walk and the print return nothing, so they only
// have to come back.
TEST(HashtabNull, EveryOperationAcceptsANullTable)
{
    void *v = &v;
    long count = 0;
    symbol **keys = nullptr;
    // Accepts whatever it is shown, so the -1 from findfirst cannot be put down to a predicate
    // that found no match.
    auto any = [](void *, void *) -> long { return 1; };
    EXPECT_EQ(hashtab_store(nullptr, gensym("k"), &v), -1);
    EXPECT_EQ(hashtab_storelong(nullptr, gensym("k"), 1), -1);
    EXPECT_EQ(hashtab_lookup(nullptr, gensym("k"), &v), -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_delete(nullptr, gensym("k")), -1);
    EXPECT_EQ(hashtab_chuckkey(nullptr, gensym("k")), -1);
    EXPECT_EQ(hashtab_clear(nullptr), -1);
    EXPECT_EQ(hashtab_chuck(nullptr), -1);
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
    EXPECT_EQ(hashtab_getkeys(nullptr, &count, &keys), -1);
    EXPECT_EQ(hashtab_findfirst(nullptr, &v, any, nullptr), -1);
    EXPECT_EQ(hashtab_methodall(nullptr, gensym("ping")), -1);
    EXPECT_EQ(hashtab_keyflags(nullptr, gensym("k"), 1), -1);
    EXPECT_EQ(hashtab_getkeyflags(nullptr, gensym("k")), 0);
    EXPECT_EQ(hashtab_readonly(nullptr, 1), -1);
    hashtab_funall(
        nullptr, [](hashtab_entry *, void *) -> long { return 0; }, nullptr);
    hashtab_print(nullptr);
}

}  // namespace
