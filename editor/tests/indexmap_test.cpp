// The index map: positions and pointers kept in step through appends, single and
// multiple deletes, sorting and clearing, also with four threads at once.
#include "editor/components/indexmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "ruv/object.h"

namespace {

// Checks an indexmap in both directions, from position to pointer and from pointer to position,
// after each kind of change. Numbers stand in for rows: they are turned into made-up pointers on
// the way in and back into numbers on the way out, so the expected orders can be written as plain
// lists. The pointers lead to no real object, so neither the map nor a comparison function may
// dereference them.
void *row(intptr_t n)
{
    // The offset keeps row 0 from being null: row(0) is 8 and row(3) is 56, which number() turns
    // back into (56 - 8) / 16 = 3.
    return reinterpret_cast<void *>(n * 16 + 8);
}

intptr_t number(void *p)
{
    return (reinterpret_cast<intptr_t>(p) - 8) / 16;
}

// Owns its map and frees it at the end of the scope, so a Map must not be copied: both copies
// would free the same object.
struct Map {
    indexmap *x = indexmap_new();
    ~Map() { object_free(x); }
    void fill(intptr_t from, intptr_t to)
    {
        for (intptr_t i = from; i < to; ++i) indexmap_append(x, row(i));
    }
    std::vector<intptr_t> rows() const
    {
        std::vector<intptr_t> out;
        for (long i = 0; i < indexmap_getsize(x); ++i) out.push_back(number(indexmap_datafromindex(x, i)));
        return out;
    }
    // Every row's position answers its own index.
    void expectNumbered() const
    {
        for (long i = 0; i < indexmap_getsize(x); ++i) {
            long at = -1;
            // A failed ASSERT leaves only this helper, and the calling test carries on.
            ASSERT_EQ(indexmap_indexfromdata(x, indexmap_datafromindex(x, i), &at), 0);
            EXPECT_EQ(at, i);
        }
    }
};

TEST(IndexMap, AppendsKeepTheirPositionsPastTheFirstGrowths)
{
    Map m;
    m.fill(0, 250);
    EXPECT_EQ(indexmap_getsize(m.x), 250);
    for (long i = 0; i < 250; ++i) EXPECT_EQ(number(indexmap_datafromindex(m.x, i)), i);
    m.expectNumbered();
    EXPECT_EQ(indexmap_datafromindex(m.x, -1), nullptr);
    EXPECT_EQ(indexmap_datafromindex(m.x, 250), nullptr);
    // A failed lookup returns -1 and leaves the output as it was, hence the recognisable 7.
    long at = 7;
    EXPECT_EQ(indexmap_indexfromdata(m.x, row(999), &at), -1);
    EXPECT_EQ(at, 7);
    // A row appended again stays where it was: positions would no longer be unique.
    indexmap_append(m.x, row(3));
    EXPECT_EQ(indexmap_getsize(m.x), 250);
    m.expectNumbered();
}

TEST(IndexMap, DeletingRenumbersTheRest)
{
    Map m;
    m.fill(0, 10);
    EXPECT_EQ(indexmap_delete(m.x, row(4)), 0);
    EXPECT_EQ(indexmap_delete(m.x, row(4)), -1);
    EXPECT_EQ(m.rows(), (std::vector<intptr_t>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
    m.expectNumbered();

    Map n;
    n.fill(0, 10);
    // Row 42 was never added and row 3 is listed twice, yet the call succeeds and just two rows
    // go. The output pointer of a lookup may be null, as used below.
    void *gone[] = {row(3), row(7), row(42), row(3)};
    EXPECT_EQ(indexmap_delete_multi(n.x, 4, gone), 0);
    EXPECT_EQ(n.rows(), (std::vector<intptr_t>{0, 1, 2, 4, 5, 6, 8, 9}));
    n.expectNumbered();
    EXPECT_EQ(indexmap_indexfromdata(n.x, row(7), nullptr), -1);
}

long ascending(void *a, void *b)
{
    return number(a) / 10 <= number(b) / 10;
}

long strictly_less(void *a, void *b)
{
    // On a tie this answers 0, so a merge takes the right-hand item first. Pairs give 12 31, 11 30
    // and 10 32; the next pass gives 11 12 30 31, and the last one 10 11 12 32 30 31.
    return number(a) / 10 < number(b) / 10;
}

TEST(IndexMap, SortsLikeTheListMergeSort)
{
    // Rows compared by their tens: equal ones keep their order under "<=" and come
    // out swapped pairwise under "<", as the list's merge sort does.
    const std::vector<intptr_t> order = {31, 12, 30, 11, 10, 32};
    struct Case {
        indexmap_cmpfn cmp;
        std::vector<intptr_t> expected;
    } cases[] = {
        {ascending, {12, 11, 10, 31, 30, 32}},
        {strictly_less, {10, 11, 12, 32, 30, 31}},
    };
    for (const Case &c : cases) {
        Map m;
        for (intptr_t n : order) indexmap_append(m.x, row(n));
        indexmap_sort(m.x, c.cmp);
        EXPECT_EQ(m.rows(), c.expected);
        m.expectNumbered();
    }
}

TEST(IndexMap, ClearStartsAgainEmpty)
{
    Map m;
    m.fill(0, 120);
    indexmap_clear(m.x);
    EXPECT_EQ(indexmap_getsize(m.x), 0);
    EXPECT_EQ(indexmap_indexfromdata(m.x, row(5), nullptr), -1);
    // Row 5 was in the map before the clear. Had its old entry survived, this append would be
    // ignored as a duplicate.
    m.fill(5, 8);
    EXPECT_EQ(m.rows(), (std::vector<intptr_t>{5, 6, 7}));
}

TEST(IndexMap, FourThreadsAtOnceLeaveAConsistentMap)
{
    Map m;
    constexpr intptr_t kPerThread = 2000;
    std::vector<std::thread> threads;
    for (intptr_t t = 0; t < 4; ++t)
        threads.emplace_back([&m, t] {
            // Each thread has its own block of numbers, thread 1 for instance 2000 to 3999, so no
            // append meets a duplicate.
            const intptr_t base = t * kPerThread;
            for (intptr_t i = 0; i < kPerThread; ++i) indexmap_append(m.x, row(base + i));
            // Every odd row goes again, half one by one, half in one call.
            std::vector<void *> batch;
            for (intptr_t i = 1; i < kPerThread; i += 2) {
                if (i < kPerThread / 2)
                    indexmap_delete(m.x, row(base + i));
                else
                    batch.push_back(row(base + i));
                // The even neighbour is never deleted, but other threads may shift its position at
                // any moment, so the result is not checked.
                long at;
                indexmap_indexfromdata(m.x, row(base + i - 1), &at);
            }
            indexmap_delete_multi(m.x, static_cast<long>(batch.size()), batch.data());
        });
    for (std::thread &t : threads) t.join();
    // Each thread leaves its 1000 even rows, 4000 in all. Their order depends on the threads'
    // timing, so only the count, the numbering and the evenness are checked.
    EXPECT_EQ(indexmap_getsize(m.x), 4 * kPerThread / 2);
    m.expectNumbered();
    for (intptr_t n : m.rows()) EXPECT_EQ(n % 2, 0);
}

}  // namespace
