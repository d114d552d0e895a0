// The engine's parallel calculation: every row of a matrix reached once, in bands of
// whole rows whose offsets say where they start, for cheap and for costly cells; a
// calculation started from inside a band, and calculations from several threads at
// once, each complete.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/tazzle/tazzleapi.h"

namespace {

// Per row of the whole matrix: how often a band wrote it, and whether the slice's
// first cell pointer and offset agreed with each other.
struct Visits {
    std::vector<std::atomic<int>> rows;
    std::atomic<int> misplaced{0}, bands{0};
    char *base = nullptr;
    long stride = 0;
    bool nested = false;
    explicit Visits(long n) : rows(size_t(n)) {}
};

void visit(void *data, long, long *dim, long, t_tzl_matrix_info *, char *bp,
           t_tzl_parallel_ndim_worker *worker)
{
    auto *v = static_cast<Visits *>(data);
    v->bands.fetch_add(1);
    if (bp != v->base + worker->offset[1] * v->stride) v->misplaced.fetch_add(1);
    for (long r = 0; r < dim[1]; ++r) v->rows[size_t(worker->offset[1] + r)].fetch_add(1);
    if (v->nested) {
        Visits inner(3);
        std::vector<char> cells(3 * 8);
        inner.base = cells.data();
        inner.stride = 8;
        long d[2] = {2, 3};
        t_tzl_matrix_info info{};
        info.dimcount = 2;
        info.dimstride[1] = 8;
        tzl_parallel_ndim_simplecalc1(visit, &inner, 2, d, 1, &info, cells.data(), TZL_PARALLEL_COSTLY_CELLS);
        for (auto &r : inner.rows)
            if (r.load() != 1) v->misplaced.fetch_add(1);
    }
}

void run(Visits &v, long width, long height, long flags)
{
    std::vector<char> cells(size_t(height * 16));
    v.base = cells.data();
    v.stride = 16;
    long dim[2] = {width, height};
    t_tzl_matrix_info info{};
    info.dimcount = 2;
    info.dimstride[1] = 16;
    tzl_parallel_ndim_simplecalc1(visit, &v, 2, dim, 1, &info, cells.data(), flags);
}

TEST(TazzleParallel, EveryRowOnceInBandsOfWholeRows)
{
    struct Case {
        long width, height, flags;
        bool several_bands;
    };
    const Case cases[] = {
        {4, 1, 0, false},
        {4, 100, 0, false},
        {1000, 400, 0, true},
        {4, 1, TZL_PARALLEL_COSTLY_CELLS, false},
        {4, 100, TZL_PARALLEL_COSTLY_CELLS, true},
    };
    const bool cores = std::thread::hardware_concurrency() > 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " flags " +
                     std::to_string(c.flags));
        Visits v(c.height);
        run(v, c.width, c.height, c.flags);
        for (long r = 0; r < c.height; ++r) EXPECT_EQ(v.rows[size_t(r)].load(), 1) << r;
        EXPECT_EQ(v.misplaced.load(), 0);
        if (cores) {
            EXPECT_EQ(v.bands.load() > 1, c.several_bands);
        }
    }
}

TEST(TazzleParallel, NestedAndConcurrentCalculationsComplete)
{
    Visits nested(50);
    nested.nested = true;
    run(nested, 4, 50, TZL_PARALLEL_COSTLY_CELLS);
    for (auto &r : nested.rows) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(nested.misplaced.load(), 0);

    std::vector<std::thread> callers;
    std::vector<std::unique_ptr<Visits>> visits;
    for (int i = 0; i < 4; ++i) visits.push_back(std::make_unique<Visits>(200));
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&, i] {
            for (int k = 0; k < 5; ++k) {
                Visits v(200);
                run(v, 8, 200, TZL_PARALLEL_COSTLY_CELLS);
                for (auto &r : v.rows) visits[size_t(i)]->rows[0].fetch_add(r.load() == 1 ? 0 : 1);
            }
        });
    for (auto &t : callers) t.join();
    for (auto &v : visits) EXPECT_EQ(v->rows[0].load(), 0) << "a row reached other than once";
}

}  // namespace
