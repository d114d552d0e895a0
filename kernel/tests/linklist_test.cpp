// Tests of the linked list through its C API: insertion and index results,
// ownership flags, walks that remove elements, searches, sorting and reordering,
// lock kinds, concurrent appends, removals from another thread as a walk ends (also
// over a hash table's slot list), the class's methods, and the kernel generator
// that shuffling draws from.
#include "ruv/linklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/random.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/console_capture.h"

namespace {

// A small kernel object whose free function records which probes were freed.
struct Probe {
    // The object header has to come first: the kernel handles a probe through a pointer to its
    // header, and the casts below rely on the two addresses being equal.
    object ob;
    long id;
};

ruvclass *g_probe_class = nullptr;
// Ids are added in the order in which probes are freed, so tests can compare order as well as
// number. SetUp empties it for each test of the fixture.
std::vector<long> g_freed;
std::atomic<long> g_pings{0};

// Runs from object_free while the probe's memory is still readable; it must not release the block
// itself.
void *probe_free(void *x)
{
    g_freed.push_back(static_cast<Probe *>(x)->id);
    return nullptr;
}

// Message arguments travel as pointer-sized values, so the amount is a number carried in a pointer
// and the id goes back the same way.
void *probe_ping(void *x, void *amount)
{
    g_pings += static_cast<long>(reinterpret_cast<intptr_t>(amount));
    return reinterpret_cast<void *>(static_cast<intptr_t>(static_cast<Probe *>(x)->id));
}

// Makes the class on first use and then only allocates. The caller owns the probe until a list
// takes it.
Probe *probe(long id)
{
    if (!g_probe_class) {
        // The size given is that of Probe, not of its header, or there would be no room for id.
        g_probe_class = class_new("llprobe", nullptr, reinterpret_cast<method>(probe_free),
                                  static_cast<long>(sizeof(Probe)), nullptr, 0);
        class_addmethod(g_probe_class, reinterpret_cast<method>(probe_ping), "ping", atomtype_cant, 0);
        class_register(gensym("nobox"), g_probe_class);
    }
    auto *p = static_cast<Probe *>(object_alloc(g_probe_class));
    p->id = id;
    return p;
}

long id_of(void *p)
{
    return static_cast<Probe *>(p)->id;
}

// Element flags and the walk depth are reached through the list's methods.
long set_objptrflags(linklist *x, void *obj, long flags)
{
    return reinterpret_cast<intptr_t>(object_method(x, gensym("objptrflags"), obj, flags));
}
long get_objptrflags(linklist *x, void *obj)
{
    return reinterpret_cast<intptr_t>(object_method(x, gensym("getobjptrflags"), obj));
}
long walk_depth(linklist *x)
{
    return reinterpret_cast<intptr_t>(object_method(x, gensym("isiterating")));
}

// Ids of the list's objects in order, read with linklist_getindex.
std::vector<long> ids(linklist *x)
{
    std::vector<long> out;
    for (long i = 0; i < linklist_getsize(x); ++i) {
        void *p = linklist_getindex(x, i);
        // A null in the middle shows up as -1 in the comparison instead of crashing the helper.
        out.push_back(p ? id_of(p) : -1);
    }
    return out;
}

class LinklistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_freed.clear();
        list = linklist_new();
        ASSERT_NE(list, nullptr);
    }
    // Tests that free or chuck the list themselves set the pointer to null, so that it is not
    // freed a second time here. With flags 0, freeing the list also frees the probes left in it.
    void TearDown() override
    {
        if (list) object_free(list);
    }
    // Appends probes with the given ids and returns them.
    std::vector<Probe *> fill(std::initializer_list<long> idlist)
    {
        std::vector<Probe *> out;
        for (long id : idlist) {
            // The returned pointers do not own anything: under the default flags the list frees
            // these probes, so a test may use them only as long as the list has not deleted them.
            out.push_back(probe(id));
            linklist_append(list, out.back());
        }
        return out;
    }
    linklist *list = nullptr;
};

// ---------------------------------------------------------------------------
// Insertion and index results

TEST_F(LinklistTest, AppendReturnsTheNewCount)
{
    EXPECT_EQ(linklist_append(list, probe(1)), 1);
    EXPECT_EQ(linklist_append(list, probe(2)), 2);
}

struct InsertCase {
    std::vector<long> initial;
    long index;
    long expectedResult;
    std::vector<long> expectedOrder;
};

TEST_F(LinklistTest, InsertIndexResults)
{
    // The result is the place actually taken. Index 10 into three elements appends and reports 3,
    // -5 goes to the front and reports 0, and an empty list takes any index as 0.
    const InsertCase cases[] = {
        {{}, 0, 0, {9}},
        {{}, 4, 0, {9}},
        {{1, 2, 3}, 10, 3, {1, 2, 3, 9}},
        {{1, 2, 3}, 3, 3, {1, 2, 3, 9}},
        {{1, 2, 3}, -5, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 0, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 1, 1, {1, 9, 2, 3}},
        {{1, 2, 3}, 2, 2, {1, 2, 9, 3}},
    };
    for (const InsertCase &c : cases) {
        // The list's flags are 0, so this also frees the probes of the row before.
        linklist_clear(list);
        for (long id : c.initial) linklist_append(list, probe(id));
        SCOPED_TRACE("index " + std::to_string(c.index) + " into " + std::to_string(c.initial.size()));
        EXPECT_EQ(linklist_insertindex(list, probe(9), c.index), c.expectedResult);
        EXPECT_EQ(ids(list), c.expectedOrder);
    }
}

TEST_F(LinklistTest, IndexLookupsOutOfRange)
{
    auto p = fill({1, 2, 3});
    EXPECT_EQ(linklist_getindex(list, -1), nullptr);
    EXPECT_EQ(linklist_getindex(list, 3), nullptr);
    EXPECT_EQ(linklist_objptr2index(list, p[2]), 2);
    EXPECT_EQ(linklist_objptr2index(list, nullptr), -1);
    Probe *stranger = probe(99);
    EXPECT_EQ(linklist_objptr2index(list, stranger), -1);
    // A failed lookup takes no ownership, so the test still has to free the probe.
    object_free(stranger);
}

TEST_F(LinklistTest, InsertSortedPlacesBeforeFirstMatch)
{
    fill({1, 3, 5});
    // The comparison gets the new object first and an element second, and insertion happens before
    // the first element for which it is nonzero. For 4 in 1, 3, 5 that is 5, at index 2; 7 has no
    // match and goes to the end, by then index 5.
    auto before = [](void *a, void *b) -> long { return id_of(a) < id_of(b); };
    EXPECT_EQ(linklist_insert_sorted(list, probe(4), before), 2);
    EXPECT_EQ(linklist_insert_sorted(list, probe(0), before), 0);
    EXPECT_EQ(linklist_insert_sorted(list, probe(7), before), 5);
    EXPECT_EQ(ids(list), (std::vector<long>{0, 1, 3, 4, 5, 7}));
}

TEST_F(LinklistTest, InsertAndMoveNextToObjects)
{
    auto p = fill({1, 2, 3});
    EXPECT_NE(linklist_insertafterobjptr(list, probe(4), p[0]), nullptr);
    EXPECT_NE(linklist_insertbeforeobjptr(list, probe(5), p[0]), nullptr);
    EXPECT_EQ(ids(list), (std::vector<long>{5, 1, 4, 2, 3}));

    Probe *absent = probe(100);
    Probe *refused = probe(6);
    // When the neighbour is not in the list nothing is linked, so the refused probe still belongs
    // to the caller.
    EXPECT_EQ(linklist_insertafterobjptr(list, refused, absent), nullptr);
    EXPECT_EQ(linklist_getsize(list), 5);
    object_free(refused);

    // Moving 1 behind 3 turns 5 1 4 2 3 into 5 4 2 3 1; the next call moves 3 in front of 2. A
    // moved element keeps its object and the count does not change.
    EXPECT_NE(linklist_moveafterobjptr(list, p[0], p[2]), nullptr);
    EXPECT_EQ(ids(list), (std::vector<long>{5, 4, 2, 3, 1}));
    EXPECT_NE(linklist_movebeforeobjptr(list, p[2], p[1]), nullptr);
    EXPECT_EQ(ids(list), (std::vector<long>{5, 4, 3, 2, 1}));
    // An element cannot be moved next to itself, and an object that is not in the list is not
    // inserted by a move. Both give null and leave the count at 5.
    EXPECT_EQ(linklist_moveafterobjptr(list, p[1], p[1]), nullptr);
    EXPECT_EQ(linklist_movebeforeobjptr(list, absent, p[1]), nullptr);
    EXPECT_EQ(linklist_getsize(list), 5);
    object_free(absent);
}

TEST_F(LinklistTest, MakeArray)
{
    void *out[4] = {};
    // An empty list gives -1, not 0; a result of 0 is kept for a filled list with no room in the
    // array, as below.
    EXPECT_EQ(linklist_makearray(list, out, 4), -1);
    auto p = fill({1, 2, 3});
    EXPECT_EQ(linklist_makearray(list, out, 0), 0);
    EXPECT_EQ(linklist_makearray(list, nullptr, 4), -1);
    // The room given limits the copy: two of the three objects are written and the result is the
    // number written.
    EXPECT_EQ(linklist_makearray(list, out, 2), 2);
    EXPECT_EQ(out[0], p[0]);
    EXPECT_EQ(out[1], p[1]);
    EXPECT_EQ(linklist_makearray(list, out, 4), 3);
    EXPECT_EQ(out[2], p[2]);
}

TEST_F(LinklistTest, StepsWithNextPrevAndLast)
{
    auto p = fill({1, 2, 3});
    void *out = nullptr;
    std::vector<long> forward;
    // The step reads the current object and writes its follower into the same variable; at the end
    // it writes null, which ends the loop.
    for (void *o = linklist_getindex(list, 0); o; linklist_next(list, o, &o)) forward.push_back(id_of(o));
    EXPECT_EQ(forward, (std::vector<long>{1, 2, 3}));

    EXPECT_EQ(linklist_last(list, &out), 0);
    EXPECT_EQ(out, p[2]);
    std::vector<long> backward;
    for (void *o = out; o; linklist_prev(list, o, &o)) backward.push_back(id_of(o));
    EXPECT_EQ(backward, (std::vector<long>{3, 2, 1}));

    Probe *absent = probe(7);
    // A stale pointer is put in first, so that the test sees the failed step overwrite it with
    // null.
    out = p[0];
    EXPECT_EQ(linklist_next(list, absent, &out), 0);
    EXPECT_EQ(out, nullptr);
    object_free(absent);
}

// ---------------------------------------------------------------------------
// Removal and ownership flags

TEST_F(LinklistTest, DeleteFreesAndChuckKeeps)
{
    // From 1 2 3 4, deleting index 1 frees 2, and chucking index 0 unlinks 1 without freeing it.
    // The index forms return the index, the object forms return 0 for success, and -1 means not
    // found in both.
    auto p = fill({1, 2, 3, 4});
    EXPECT_EQ(linklist_deleteindex(list, 1), 1);
    EXPECT_EQ(g_freed, (std::vector<long>{2}));
    EXPECT_EQ(linklist_chuckindex(list, 0), 0);
    EXPECT_EQ(linklist_deleteindex(list, 5), -1);
    EXPECT_EQ(linklist_deleteobject(list, p[3]), 0);
    EXPECT_EQ(linklist_chuckobject(list, p[2]), 0);
    EXPECT_EQ(linklist_chuckobject(list, p[2]), -1);
    EXPECT_EQ(g_freed, (std::vector<long>{2, 4}));
    EXPECT_EQ(linklist_getsize(list), 0);
    // Chucked probes belong to the test again; the deleted ones, 2 and 4, must not be touched any
    // more.
    object_free(p[0]);
    object_free(p[2]);
}

TEST_F(LinklistTest, ClearFreesByTheListFlags)
{
    struct Case {
        long flags;
        bool freesObjects;
    };
    // Flags 0 make the list the owner. ELEMENT_KEEP and ELEMENT_PLAIN both leave the elements
    // alone, so in those rows the test frees the probes after the clear.
    for (const Case c : {Case{0, true}, Case{ELEMENT_KEEP, false}, Case{ELEMENT_PLAIN, false}}) {
        g_freed.clear();
        linklist_flags(list, c.flags);
        EXPECT_EQ(linklist_getflags(list), c.flags);
        auto p = fill({1, 2});
        linklist_clear(list);
        EXPECT_EQ(linklist_getsize(list), 0);
        EXPECT_EQ(g_freed.size(), c.freesObjects ? 2u : 0u) << "flags " << c.flags;
        if (!c.freesObjects)
            for (Probe *q : p) object_free(q);
    }
}

TEST_F(LinklistTest, MemoryFlagFreesBlocksWithoutTreatingThemAsObjects)
{
    ConsoleCapture capture;
    linklist_flags(list, ELEMENT_MEMORY);
    // These are raw blocks without an object header, so the flag has to be set before the list
    // removes any of them.
    for (int i = 0; i < 3; ++i) linklist_append(list, sysmem_newptr(64));
    linklist_deleteindex(list, 0);
    linklist_clear(list);
    // Handing a block to object_free would post a bad-object error; the blocks
    // are freed instead (the leak checker of the sanitised build sees the rest).
    EXPECT_TRUE(capture.texts().empty());
}

TEST_F(LinklistTest, ElementFlagsProtectSingleObjects)
{
    auto p = fill({1, 2, 3});
    // The flag sits on one element and overrides the list's own flags of 0, so the clear frees 1
    // and 3 and leaves 2 to the test.
    EXPECT_EQ(set_objptrflags(list, p[1], ELEMENT_KEEP), 0);
    EXPECT_EQ(get_objptrflags(list, p[1]), ELEMENT_KEEP);
    EXPECT_EQ(get_objptrflags(list, p[0]), 0);
    linklist_clear(list);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 3}));
    object_free(p[1]);
}

TEST_F(LinklistTest, ChuckFreesTheListButNoObject)
{
    auto p = fill({1, 2});
    // Chucking frees the list itself, so the pointer is dropped at once to keep TearDown away from
    // it.
    linklist_chuck(list);
    list = nullptr;
    EXPECT_TRUE(g_freed.empty());
    for (Probe *q : p) object_free(q);
}

TEST_F(LinklistTest, FreeingTheListFreesItsObjects)
{
    fill({1, 2});
    object_free(list);
    list = nullptr;
    // The objects go in list order, from head to tail.
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2}));
}

TEST_F(LinklistTest, PruneRemovesWhatTheTestSelects)
{
    auto p = fill({1, 2, 3, 4, 5});
    auto even = [](void *o, void *) -> long { return id_of(o) % 2 == 0; };
    // The last argument decides the fate of the selected objects: 0 frees them, 1 only unlinks
    // them. The result is the number removed in either case.
    EXPECT_EQ(linklist_prune(list, even, nullptr, 0), 2);
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3, 5}));
    EXPECT_EQ(g_freed, (std::vector<long>{2, 4}));

    auto odd = [](void *o, void *) -> long { return id_of(o) % 2 == 1; };
    EXPECT_EQ(linklist_prune(list, odd, nullptr, 1), 3);
    EXPECT_EQ(linklist_getsize(list), 0);
    EXPECT_EQ(g_freed.size(), 2u);
    // Positions 0, 2 and 4 hold the ids 1, 3 and 5, which the second prune unlinked without
    // freeing.
    for (long i : {0, 2, 4}) object_free(p[static_cast<size_t>(i)]);
}

TEST_F(LinklistTest, Substitute)
{
    auto p = fill({1, 2});
    Probe *n = probe(7);
    EXPECT_EQ(linklist_substitute(list, p[0], n), 0);
    EXPECT_EQ(ids(list), (std::vector<long>{7, 2}));
    // The first call put the new probe in the old one's place without freeing the old one, so a
    // second search for the old one fails and the test has to free it.
    EXPECT_EQ(linklist_substitute(list, p[0], n), -1);
    object_free(p[0]);
}

// ---------------------------------------------------------------------------
// Walks with removal

struct WalkState {
    linklist *list = nullptr;
    std::vector<long> visited;
    std::vector<long> sizes;
    long removeAt = -1;  // id whose visit triggers the removal
    void *victim = nullptr;
    long result = 0;
};

long remove_during_walk(void *o, void *arg)
{
    auto *s = static_cast<WalkState *>(arg);
    s->visited.push_back(id_of(o));
    if (id_of(o) == s->removeAt) s->result = linklist_deleteobject(s->list, s->victim);
    // The size is taken after the removal, within the same visit, so the first number already
    // shows whether the element was unlinked at once or only marked.
    s->sizes.push_back(linklist_getsize(s->list));
    return 0;
}

TEST_F(LinklistTest, RemovingAnotherElementDuringAWalkIsDeferred)
{
    auto p = fill({1, 2, 3, 4});
    WalkState s;
    s.list = list;
    s.removeAt = 1;
    s.victim = p[2];
    linklist_funall(list, remove_during_walk, &s);

    // During a walk -1 can also mean that the removal was put off. The victim's object is freed
    // and its visit skipped, but its element is counted, 4 each time, until the walk ends and
    // sweeps it out.
    EXPECT_EQ(s.result, -1);
    EXPECT_EQ(s.visited, (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(s.sizes, (std::vector<long>{4, 4, 4}));
    EXPECT_EQ(g_freed, (std::vector<long>{3}));  // the object goes at once
    EXPECT_EQ(ids(list), (std::vector<long>{1, 2, 4}));
    // A depth that did not return to 0 would leave later removals waiting for a walk that is over.
    EXPECT_EQ(walk_depth(list), 0);
}

TEST_F(LinklistTest, RemovingTheCurrentElementDuringAWalkIsImmediate)
{
    auto p = fill({1, 2, 3});
    WalkState s;
    s.list = list;
    s.removeAt = 2;
    s.victim = p[1];
    linklist_funall(list, remove_during_walk, &s);

    // The element being visited can be unlinked straight away when only one walk is running, so
    // the result is 0, the size falls from 3 to 2 within the visit, and the walk still reaches 3.
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.visited, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(s.sizes, (std::vector<long>{3, 2, 2}));
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3}));
}

TEST_F(LinklistTest, IndexPositionsHoldDuringAWalk)
{
    fill({1, 2, 3, 4});
    struct State {
        linklist *list;
        long deleted = 0;
        void *atThree = nullptr;
    } s{list};
    linklist_funall(
        list,
        [](void *o, void *arg) -> long {
            auto *s = static_cast<State *>(arg);
            if (id_of(o) == 1) {
                // Index 1 is put off, not unlinked, so its element keeps its position: index 3
                // still finds id 4, though only three live objects remain.
                s->deleted = linklist_deleteindex(s->list, 1);
                s->atThree = linklist_getindex(s->list, 3);
            }
            return 0;
        },
        &s);
    EXPECT_EQ(s.deleted, -1);
    ASSERT_NE(s.atThree, nullptr);
    EXPECT_EQ(id_of(s.atThree), 4);
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3, 4}));
}

TEST_F(LinklistTest, ClearDuringAWalkEndsTheVisits)
{
    fill({1, 2, 3});
    WalkState s;
    s.list = list;
    linklist_funall(
        list,
        [](void *o, void *arg) -> long {
            auto *s = static_cast<WalkState *>(arg);
            s->visited.push_back(id_of(o));
            // The clear frees the object being visited as well, so its id has to be read before
            // this call and the object left alone afterwards.
            linklist_clear(s->list);
            return 0;
        },
        &s);
    // The cleared elements are dead for the running walk too, so 2 and 3 are not visited.
    EXPECT_EQ(s.visited, (std::vector<long>{1}));
    EXPECT_EQ(linklist_getsize(list), 0);
    EXPECT_EQ(g_freed.size(), 3u);
}

TEST_F(LinklistTest, NestedWalksDeferRemovalOfTheInnerElement)
{
    // The inner walk's element is the outer walk's successor: unlinking it at
    // once would pull the ground from under the outer walk.
    auto p = fill({1, 2, 3});
    struct State {
        linklist *list = nullptr;
        std::vector<long> outer;
    } s;
    s.list = list;
    linklist_funall(
        list,
        [](void *o, void *arg) -> long {
            auto *s = static_cast<State *>(arg);
            s->outer.push_back(id_of(o));
            if (id_of(o) == 1)
                linklist_funall(
                    s->list,
                    [](void *inner, void *arg2) -> long {
                        auto *l = static_cast<linklist *>(arg2);
                        // Although 2 is the inner walk's current element, two walks are running,
                        // so it is only marked here and taken out after the outer walk has
                        // finished.
                        if (id_of(inner) == 2) linklist_deleteobject(l, inner);
                        return 0;
                    },
                    s->list);
            return 0;
        },
        &s);
    // The outer walk steps over the marked element and goes on to 3, so it has neither lost its
    // way nor visited a freed object.
    EXPECT_EQ(s.outer, (std::vector<long>{1, 3}));
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3}));
    (void)p;
}

// ---------------------------------------------------------------------------
// Searches

TEST_F(LinklistTest, FindFirst)
{
    auto p = fill({1, 2, 3});
    // The pointer starts out non-null, and the search for 9 runs after a hit, so the null seen
    // then must have been written by the failed search.
    void *out = p[0];
    auto isThree = [](void *o, void *) -> long { return id_of(o) == 3; };
    auto isNine = [](void *o, void *) -> long { return id_of(o) == 9; };
    EXPECT_EQ(linklist_findfirst(list, &out, isThree, nullptr), 2);
    EXPECT_EQ(out, p[2]);
    EXPECT_EQ(linklist_findfirst(list, &out, isNine, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    // linklist_match compares the element with the argument by address, so passing p[1] finds that
    // very object at index 1.
    EXPECT_EQ(linklist_findfirst(list, &out, linklist_match, p[1]), 1);
}

TEST_F(LinklistTest, FindAllGivesANewListOrNone)
{
    fill({1, 2, 3, 4});
    linklist *found = nullptr;
    auto odd = [](void *o, void *) -> long { return id_of(o) % 2; };
    linklist_findall(list, &found, odd, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ids(found), (std::vector<long>{1, 3}));
    // The new list holds the same objects as the first one, so only the list may be freed here.
    // Freeing its objects as well would leave the fixture's list with dead pointers.
    linklist_chuck(found);
    EXPECT_TRUE(g_freed.empty());

    auto none = [](void *, void *) -> long { return 0; };
    // The result variable is preset to a live list, so the test shows that a search without hits
    // writes null and does not hand out an empty list.
    found = list;
    linklist_findall(list, &found, none, nullptr);
    EXPECT_EQ(found, nullptr);
}

TEST_F(LinklistTest, FunallBreakStopsAtTheFirstNonzero)
{
    fill({1, 2, 3});
    std::vector<long> seen;
    auto stopAtTwo = [](void *o, void *arg) -> long {
        static_cast<std::vector<long> *>(arg)->push_back(id_of(o));
        return id_of(o) == 2;
    };
    // The result tells whether the walk was cut short: 1 after a nonzero visit, 0 if it reached
    // the end. The element that stops it is itself visited, so 1 and 2 are seen and 3 is not.
    EXPECT_EQ(linklist_funall_break(list, stopAtTwo, &seen), 1);
    EXPECT_EQ(seen, (std::vector<long>{1, 2}));
    seen.clear();
    auto never = [](void *o, void *arg) -> long {
        static_cast<std::vector<long> *>(arg)->push_back(id_of(o));
        return 0;
    };
    EXPECT_EQ(linklist_funall_break(list, never, &seen), 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LinklistTest, FunIndex)
{
    fill({4, 5});
    auto twice = [](void *o, void *) -> long { return 2 * id_of(o); };
    // The callback's own result is passed through: 2 * 5 = 10 for index 1. An index past the end
    // gives 0.
    EXPECT_EQ(linklist_funindex(list, 1, twice, nullptr), 10);
    EXPECT_EQ(linklist_funindex(list, 2, twice, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Sorting and reordering

long always_one(void *, void *)
{
    return 1;
}
long always_zero(void *, void *)
{
    return 0;
}

TEST_F(LinklistTest, SortWithConstantComparisons)
{
    fill({1, 2, 3});
    // A nonzero comparison means that the pair may stay as it is, so a constant 1 keeps the order,
    // while a constant 0 swaps everything and reverses it. Equal elements therefore keep their
    // order only if the comparison is nonzero for them.
    linklist_sort(list, always_one);
    EXPECT_EQ(ids(list), (std::vector<long>{1, 2, 3}));
    linklist_sort(list, always_zero);
    EXPECT_EQ(ids(list), (std::vector<long>{3, 2, 1}));
}

TEST_F(LinklistTest, SortIsStableWithANonStrictComparison)
{
    // id = key * 1000 + original position; sort by key only.
    std::vector<long> expected;
    const long keys[] = {3, 1, 2, 3, 1, 0, 2, 2, 1, 3, 0, 1, 2};
    for (long i = 0; i < static_cast<long>(std::size(keys)); ++i) {
        linklist_append(list, probe(keys[i] * 1000 + i));
        expected.push_back(keys[i] * 1000 + i);
    }
    // Because the position is part of the id, plain ascending order is also the stable result: key
    // 3 at positions 0, 3 and 9 gives 3000, 3003, 3009.
    std::sort(expected.begin(), expected.end());
    // The division drops the position, so 3000 and 3003 compare as equal keys, and the <= makes
    // equal keys count as in order.
    linklist_sort(list, [](void *a, void *b) -> long { return id_of(a) / 1000 <= id_of(b) / 1000; });
    EXPECT_EQ(ids(list), expected);

    // Links both ways are rebuilt: stepping back from the tail gives the reverse.
    void *o = nullptr;
    linklist_last(list, &o);
    std::vector<long> backward;
    for (; o; linklist_prev(list, o, &o)) backward.push_back(id_of(o));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
}

TEST_F(LinklistTest, RotateReverseSwap)
{
    struct Case {
        long n;
        std::vector<long> expected;
    };
    // A positive count moves elements from the tail to the head, a negative one from the head to
    // the tail. Counts wrap at the size: 4 acts on three elements like 1, and -3 is a full turn.
    for (const Case &c : {Case{1, {3, 1, 2}}, Case{-1, {2, 3, 1}}, Case{4, {3, 1, 2}}, Case{-3, {1, 2, 3}},
                          Case{0, {1, 2, 3}}}) {
        linklist_clear(list);
        fill({1, 2, 3});
        linklist_rotate(list, c.n);
        EXPECT_EQ(ids(list), c.expected) << "rotate " << c.n;
    }

    linklist_clear(list);
    fill({7});
    linklist_rotate(list, 1);
    EXPECT_EQ(ids(list), (std::vector<long>{7}));

    linklist_clear(list);
    fill({1, 2, 3, 4});
    linklist_reverse(list);
    EXPECT_EQ(ids(list), (std::vector<long>{4, 3, 2, 1}));
    void *o = nullptr;
    // The tail is read separately, since a reversal that only turned the forward links would still
    // give the right ids.
    linklist_last(list, &o);
    EXPECT_EQ(id_of(o), 1);

    // Positions, not ids, are given: 4 3 2 1 becomes 1 3 2 4. If either index is out of range, as
    // 5 is next, nothing is moved.
    linklist_swap(list, 0, 3);
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3, 2, 4}));
    linklist_swap(list, 0, 5);
    EXPECT_EQ(ids(list), (std::vector<long>{1, 3, 2, 4}));
}

TEST_F(LinklistTest, SwapLeavesElementFlagsInPlace)
{
    auto p = fill({1, 2});
    set_objptrflags(list, p[0], ELEMENT_KEEP);
    linklist_swap(list, 0, 1);
    // Only the objects change places. The flag was set through p[0], but it stays with the first
    // element, which now holds p[1], so the clear frees id 1 and keeps id 2.
    EXPECT_EQ(get_objptrflags(list, p[1]), ELEMENT_KEEP);
    linklist_clear(list);
    EXPECT_EQ(g_freed, (std::vector<long>{1}));
    object_free(p[1]);
}

TEST_F(LinklistTest, ShuffleKeepsEveryElement)
{
    std::vector<long> before;
    for (long i = 0; i < 50; ++i) {
        linklist_append(list, probe(i));
        before.push_back(i);
    }
    linklist_shuffle(list);
    std::vector<long> after = ids(list);
    // With 50 elements an unchanged order is practically impossible, having one chance in 50
    // factorial. The sorted comparison below then shows that nothing was lost or doubled.
    EXPECT_NE(after, before);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// ---------------------------------------------------------------------------
// Messages to elements and to the list itself

TEST_F(LinklistTest, MethodallSendsToObjectsOnly)
{
    fill({1, 2, 3});
    g_pings = 0;
    linklist_methodall(list, gensym("ping"), 5);
    // Three probes each add 5. The indexed call that follows adds nothing of interest here; its
    // result, 2, is the id of the probe at index 1.
    EXPECT_EQ(g_pings, 15);
    EXPECT_EQ(linklist_methodindex(list, 1, gensym("ping"), 1), reinterpret_cast<void *>(2));
    EXPECT_EQ(linklist_methodindex(list, 9, gensym("ping"), 1), nullptr);

    // Under either flag the list must not treat its elements as objects, so no message may be sent
    // even though these happen to be real probes.
    for (long flags : {static_cast<long>(ELEMENT_PLAIN), static_cast<long>(ELEMENT_MEMORY)}) {
        g_pings = 0;
        linklist_flags(list, flags);
        linklist_methodall(list, gensym("ping"), 5);
        EXPECT_EQ(linklist_methodindex(list, 0, gensym("ping"), 1), nullptr);
        EXPECT_EQ(g_pings, 0) << "flags " << flags;
    }
    // The flags go back to 0 so that TearDown frees the probes along with the list.
    linklist_flags(list, 0);
}

TEST_F(LinklistTest, ClassMethodsReachTheFunctions)
{
    auto p = fill({1, 2});
    // object_method gives its result as a pointer, so counts are compared as numbers cast to
    // pointers, while getindex returns a real object.
    EXPECT_EQ(object_method(list, gensym("getsize")), reinterpret_cast<void *>(2));
    EXPECT_EQ(object_method(list, gensym("append"), probe(3)), reinterpret_cast<void *>(3));
    EXPECT_EQ(object_method(list, gensym("getindex"), 0), p[0]);
    object_method(list, gensym("delete"), 0);
    EXPECT_EQ(g_freed, (std::vector<long>{1}));
    // By now delete has freed id 1 and left 2 3, so the reversal gives 3 2.
    object_method(list, gensym("reverse"));
    EXPECT_EQ(ids(list), (std::vector<long>{3, 2}));
}

// ---------------------------------------------------------------------------
// Null lists

TEST(LinklistNull, EveryOperationAcceptsANullList)
{
    // Both result variables start at a bogus non-null address, so the null checks below prove that
    // the functions write them even without a list.
    void *out = reinterpret_cast<void *>(1);
    linklist *found = reinterpret_cast<linklist *>(1);
    auto any = [](void *, void *) -> long { return 1; };
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, &out), -1);
    EXPECT_EQ(linklist_append(nullptr, &out), -1);
    EXPECT_EQ(linklist_insertindex(nullptr, &out, 0), -1);
    EXPECT_EQ(linklist_insertafterobjptr(nullptr, &out, &out), nullptr);
    EXPECT_EQ(linklist_deleteindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_chuckobject(nullptr, &out), -1);
    EXPECT_EQ(linklist_makearray(nullptr, &out, 1), -1);
    EXPECT_EQ(linklist_findfirst(nullptr, &out, any, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    linklist_findall(nullptr, &found, any, nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(linklist_funall_break(nullptr, any, nullptr), 0);
    EXPECT_EQ(linklist_methodindex(nullptr, 0, gensym("ping")), nullptr);
    // These calls return nothing, so coming back from them without a crash is the whole test.
    linklist_clear(nullptr);
    linklist_sort(nullptr, always_one);
    linklist_methodall(nullptr, gensym("ping"));
    linklist_chuck(nullptr);
}

// ---------------------------------------------------------------------------
// Lock kinds, the read-only switch and threads

TEST(LinklistLocks, AListAppendsFromSeveralThreads)
{
    constexpr int kThreads = 6;
    constexpr long kPerThread = 5000;
    {
        const long kind = LINKLIST_LOCK_MUTEX;
        linklist *x = linklist_new();
        ASSERT_NE(x, nullptr);
        // The elements are numbers dressed as pointers, so the list must be told before the first
        // append not to handle or free them as objects.
        linklist_flags(x, ELEMENT_PLAIN);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([x, t] {
                // Each thread has its own range, 1 to 5000, 5001 to 10000 and so on, so all 30000
                // values differ and none is null.
                for (long i = 1; i <= kPerThread; ++i)
                    linklist_append(x, reinterpret_cast<void *>(static_cast<intptr_t>(t * kPerThread + i)));
            });
        for (auto &th : threads) th.join();
        ASSERT_EQ(linklist_getsize(x), kThreads * kPerThread) << "kind " << kind;
        std::vector<void *> all(static_cast<size_t>(kThreads * kPerThread));
        EXPECT_EQ(linklist_makearray(x, all.data(), static_cast<long>(all.size())), kThreads * kPerThread);
        // The size alone would not show an element overwritten by another; a set as large as the
        // array proves that every value is there once.
        EXPECT_EQ(std::set<void *>(all.begin(), all.end()).size(), all.size());
        object_free(x);
    }
}

TEST(LinklistLocks, ReaderWalksRunAlongsideWriters)
{
    linklist *x = linklist_new();
    linklist_flags(x, ELEMENT_PLAIN);
    for (intptr_t i = 1; i <= 200; ++i) linklist_append(x, reinterpret_cast<void *>(i));
    std::atomic<bool> stop{false};
    // The writer keeps 200 values: it appends one and removes its oldest, which
    // during a walk is marked dead and swept when the walk ends.
    std::thread writer([&] {
        intptr_t oldest = 1;
        for (intptr_t i = 1000; !stop; ++i) {
            linklist_append(x, reinterpret_cast<void *>(i));
            linklist_deleteobject(x, reinterpret_cast<void *>(oldest));
            // The values run from 1 to 200 and then from 1000 on, where the appends began, so
            // after 200 the oldest is 1000. From there both counters rise by one in each turn.
            oldest = oldest < 200 ? oldest + 1 : (oldest == 200 ? 1000 : oldest + 1);
        }
    });
    long walks = 0;
    for (int i = 0; i < 300; ++i) {
        long visited = 0;
        // The comma expression counts the visit and returns 0.
        linklist_funall(
            x, [](void *, void *n) -> long { return ++*static_cast<long *>(n), 0; }, &visited);
        // The writer appends before it removes, so live elements are there at all times and each
        // of the 300 walks must visit at least one.
        walks += visited > 0;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(walks, 300);
    // The writer ends only after a full turn of one append and one removal, so the count is back
    // at 200, with no marked elements left once the last walk has swept.
    EXPECT_EQ(linklist_getsize(x), 200);
    EXPECT_EQ(walk_depth(x), 0);
    object_free(x);
}

// Containers of two members whose walks run on linked lists, with one member (the
// victim) that another thread removes and the test puts back.
class TwoMembers {
public:
    virtual ~TwoMembers() = default;
    virtual void walk(std::function<void()> visit) = 0;
    virtual void remove_victim() = 0;
    virtual void restore_victim() = 0;
    virtual long size() = 0;

protected:
    // Walk functions take a plain function and a void pointer, so the visitor travels by address
    // and is called from here. The address stays valid because the walk ends before walk()
    // returns; the result 0 is the same for every visit.
    static long call_visit(void *visit)
    {
        (*static_cast<std::function<void()> *>(visit))();
        return 0;
    }
};

class ListOfTwo : public TwoMembers {
public:
    ListOfTwo() : x_(linklist_new())
    {
        linklist_flags(x_, ELEMENT_PLAIN);
        linklist_append(x_, victim());
        linklist_append(x_, reinterpret_cast<void *>(2));
    }
    ~ListOfTwo() override { object_free(x_); }
    void walk(std::function<void()> visit) override
    {
        linklist_funall(
            x_, [](void *, void *v) { return call_visit(v); }, &visit);
    }
    void remove_victim() override { linklist_chuckobject(x_, victim()); }
    // The victim starts at the head but is put back at the tail. From the second round on it is
    // therefore the member being visited while the other thread removes it.
    void restore_victim() override { linklist_append(x_, victim()); }
    long size() override { return linklist_getsize(x_); }

private:
    static void *victim() { return reinterpret_cast<void *>(1); }
    linklist *x_;
};

// One slot, so that both keys share the slot list that the walk goes over.
class TableOfTwo : public TwoMembers {
public:
    TableOfTwo() : x_(hashtab_new(1))
    {
        hashtab_storelong(x_, victim(), 1);
        hashtab_storelong(x_, gensym("ll_kept"), 2);
    }
    ~TableOfTwo() override { object_free(x_); }
    void walk(std::function<void()> visit) override
    {
        hashtab_funall(
            x_, [](hashtab_entry *, void *v) { return call_visit(v); }, &visit);
    }
    void remove_victim() override { hashtab_delete(x_, victim()); }
    void restore_victim() override { hashtab_storelong(x_, victim(), 1); }
    long size() override { return hashtab_getsize(x_); }

private:
    // Both keys are interned symbols, so each call yields the same pointer and the delete finds
    // what the constructor stored.
    static symbol *victim() { return gensym("ll_victim"); }
    hashtab *x_;
};

struct EndOfWalkCase {
    // The factory is a plain function pointer, which the captureless lambdas below convert to, and
    // each case gets a container of its own.
    const char *name;
    std::unique_ptr<TwoMembers> (*make)();
};

const EndOfWalkCase kEndOfWalkCases[] = {
    {"list", [] { return std::unique_ptr<TwoMembers>(new ListOfTwo()); }},
    {"hash table slot", [] { return std::unique_ptr<TwoMembers>(new TableOfTwo()); }},
};

// Waits for a word the other thread sets, spinning first so that the answer comes
// at once, then yielding so that a loaded machine still gets on.
void await(const std::atomic<long> &word, long value)
{
    // The test is for equality, so the word must not move past the value before it is seen; the
    // two threads take turns, which guarantees that. The acquire load pairs with the release
    // stores, so work done before a store is visible after the wait.
    for (int spins = 0; word.load(std::memory_order_acquire) != value; ++spins)
        if (spins > 2000) std::this_thread::yield();
}

TEST(LinklistLocks, ARemovalAsTheWalkEndsIsGoneWhenBothAreDone)
{
    // Each round, the walk's last visit sends the other thread off to remove the
    // victim and then lingers a little longer than the round before, so that the
    // rounds sweep the removal from inside the walk's last visit across the walk's
    // end (its last unlock, the fall of its depth, its sweep) to after it. However
    // the two meet, once both are done the victim must no longer be counted.
    constexpr long kRounds = 30000;
    constexpr long kLongestLinger = 128;
    for (const EndOfWalkCase &c : kEndOfWalkCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TwoMembers> members = c.make();
        // Both words start at -1, so that neither thread takes round 0 as already begun or already
        // done.
        std::atomic<long> armed{-1}, removed{-1};
        std::thread remover([&] {
            for (long round = 0; round < kRounds; ++round) {
                await(armed, round);
                members->remove_victim();
                // Stored after the removal has returned, so a waiter that sees the round number
                // knows that the removal is complete.
                removed.store(round, std::memory_order_release);
            }
        });
        long stale = 0;
        for (long round = 0; round < kRounds; ++round) {
            long visits = 0;
            members->walk([&] {
                // The container has two members, so the second visit is the walk's last. Only
                // there is the other thread let go.
                if (++visits != 2) return;
                armed.store(round, std::memory_order_release);
                // The linger runs from 0 to 127 steps and starts over, so 30000 rounds go through
                // the whole range about 234 times. The loaded value is dropped; the load only
                // takes up time.
                for (long linger = round % kLongestLinger; linger > 0; --linger)
                    (void)removed.load(std::memory_order_relaxed);
            });
            // The walk has returned and this waits for the removal, so from here on nothing else
            // touches the container and the size is settled.
            await(removed, round);
            if (members->size() != 1) {
                ++stale;
                members->walk([] {});  // the next walk's sweep takes it
            }
            // Each round needs two members at its start. With one, the second visit would not
            // come, the other thread would not be released, and both would wait for ever. It must
            // also come after the wait, or the removal could take the restored victim.
            members->restore_victim();
        }
        remover.join();
        EXPECT_EQ(stale, 0) << "rounds of " << kRounds << " that left the removed victim counted";
    }
}

TEST(LinklistLocks, LockKindNoneAndReadOnlyListsStillWork)
{
    linklist *none = linklist_new();
    ASSERT_NE(none, nullptr);
    linklist_readonly(none, 1);
    linklist *ro = linklist_new();
    ASSERT_NE(ro, nullptr);
    linklist_readonly(ro, 1);
    // Read-only concerns the locking and does not refuse changes: appending and reversing still
    // work, here from a single thread.
    for (linklist *x : {none, ro}) {
        linklist_flags(x, ELEMENT_PLAIN);
        linklist_append(x, reinterpret_cast<void *>(1));
        linklist_append(x, reinterpret_cast<void *>(2));
        linklist_reverse(x);
        EXPECT_EQ(linklist_getindex(x, 0), reinterpret_cast<void *>(2));
    }
    // Made writable, the read-only list gets its mutex and then serves threads.
    linklist_readonly(ro, 0);
    EXPECT_NE(ro->lock, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([ro] {
            // The four threads append the same 2000 values, which is fine because a list does not
            // look for duplicates; only the count matters afterwards.
            for (intptr_t i = 0; i < 2000; ++i) linklist_append(ro, reinterpret_cast<void *>(i + 10));
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(linklist_getsize(ro), 2 + 4 * 2000);
    // Back to read-only while nothing holds the lock, and writable again.
    object_method(ro, gensym("readonly"), 1);
    linklist_append(ro, reinterpret_cast<void *>(3));
    linklist_readonly(ro, 0);
    linklist_append(ro, reinterpret_cast<void *>(4));
    // Two appends at the start, 4 * 2000 from the threads and two more here give 8004. One was
    // made read-only and one writable, so neither switch lost elements.
    EXPECT_EQ(linklist_getsize(ro), 4 + 4 * 2000);
    object_free(none);
    object_free(ro);
}

// ---------------------------------------------------------------------------
// The kernel generator

TEST(KernelRandom, CallerStateRepeatsAndStaysInRange)
{
    // The whole state is held by the caller: seed, table and last value. The tables are passed in
    // without values, so the first call has to fill them before it draws from them.
    long seedA = 1, lastA = 0, tableA[RAN1S_TABLESIZE];
    long seedB = 1, lastB = 0, tableB[RAN1S_TABLESIZE];
    for (int i = 0; i < 100000; ++i) {
        const long a = ran1s(&seedA, tableA, &lastA);
        ASSERT_EQ(a, ran1s(&seedB, tableB, &lastB));
        // The returned number is also kept in last, which the next call uses, so the caller must
        // leave it alone between calls.
        ASSERT_EQ(a, lastA);
        ASSERT_GE(a, 1);
        // The bounds are 1 and 2^31 - 2: the modulus itself and 0 must not come out.
        ASSERT_LE(a, 2147483646);
    }
}

TEST(KernelRandom, OutputsAreShuffledNotTheBareSequence)
{
    // The bare multiplicative sequence has out[k+1] = 16807 * out[k] mod (2^31 - 1);
    // the shuffle table must break that up for nearly every step.
    long seed = 7, last = 0, table[RAN1S_TABLESIZE];
    long prev = ran1s(&seed, table, &last);
    int bare = 0;
    for (int i = 0; i < 1000; ++i) {
        const long next = ran1s(&seed, table, &last);
        // The product can reach about 3.6e13, so it is computed in long long to hold where long
        // has 32 bits.
        if (next == static_cast<long>((16807LL * prev) % 2147483647LL)) ++bare;
        prev = next;
    }
    EXPECT_LT(bare, 100);
}

TEST(KernelRandom, NegativeKernelSeedRestartsTheSequence)
{
    long seed = 12345, last = 0, table[RAN1S_TABLESIZE];
    // A negative seed restarts the kernel's generator with its magnitude, so it must match a fresh
    // caller state seeded with 12345. The kernel state is shared by the process, so another draw
    // between here and the loop would put the two out of step.
    rand_setseed(-12345);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(rerand(), ran1s(&seed, table, &last));
    for (int i = 0; i < 1000; ++i) {
        const long v = rerand();
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483646);
    }
}

TEST(KernelRandom, DegenerateSeedsStillGiveValuesInRange)
{
    // Seeds of 0 and of plus or minus the modulus are zero modulo 2^31 - 1, where multiplying
    // would give 0 for ever, and INT32_MIN has no positive counterpart in 32 bits. ran1s must turn
    // each into a usable start.
    for (long start : {0L, 2147483647L, -2147483647L, static_cast<long>(INT32_MIN)}) {
        long seed = start, last = 0, table[RAN1S_TABLESIZE];
        std::set<long> seen;
        for (int i = 0; i < 100; ++i) {
            const long v = ran1s(&seed, table, &last);
            ASSERT_GE(v, 1) << "seed " << start;
            ASSERT_LE(v, 2147483646) << "seed " << start;
            seen.insert(v);
        }
        // Range alone would let a generator stuck on one value pass, so more than 90 of the 100
        // draws have to differ.
        EXPECT_GT(seen.size(), 90u) << "seed " << start;
    }
}

}  // namespace
