// Visiting every patcher shown in a window, under the private X server: each patcher
// of each window's tree once, also when a subpatcher has a window of its own, and
// no further once the function answers non-zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_display.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacyhelpers.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

// Checks which patchers patcher_eachdo visits, in what order, and when it stops. The fixture opens
// two files and digs out a chain of two subpatchers from the first, of which the outer has a view
// of its own and the inner has none. The callback, record, notes each patcher in g_seen and
// replies with g_answer, so a test sets g_answer before the walk and reads g_seen after it.
std::vector<object *> g_seen;
long g_answer = 0;

long record(jpatcher *p, void *arg)
{
    EXPECT_EQ(arg, &g_seen);
    g_seen.push_back(reinterpret_cast<object *>(p));
    return g_answer;
}

// The first subpatcher of the patcher's first box.
object *first_subpatcher(object *patcher)
{
    object *box = jpatcher_get_firstobject(patcher);
    if (!box) return nullptr;
    return static_cast<object *>(object_method(box, gensym("subpatcher"), 0L, nullptr));
}

object *open_fixture(const char *file)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    const std::string full = std::string(RUV_FIXTURES_DIR "/") + file;
    if (path_frompathname(full.c_str(), &path, name) != 0) return nullptr;
    return static_cast<object *>(fileload(name, path));
}

class GuiPatcherEachDo : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        tops_[0] = open_fixture("nested.ruvpat");
        tops_[1] = open_fixture("loaded.ruvpat");
        ASSERT_TRUE(tops_[0] && tops_[1]);
        inner_ = first_subpatcher(tops_[0]);
        // A failed assertion or a skip ends SetUp at once and the test body does not run, so each
        // step may rely on the pointer checked before it.
        ASSERT_NE(inner_, nullptr);
        deeper_ = first_subpatcher(inner_);
        ASSERT_NE(deeper_, nullptr);
        ASSERT_NE(jpatcher_get_firstview(inner_), nullptr) << "the subpatcher has a window of its own";
        ASSERT_EQ(jpatcher_get_firstview(deeper_), nullptr);
        // Both globals outlive a single test, so they are reset here; otherwise one test's visits
        // or its stop answer would leak into the next.
        g_seen.clear();
        g_answer = 0;
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed SetUp, when these may still be null. Only
        // the top patchers are freed here; inner_ and deeper_ are merely borrowed from the first
        // one's tree.
        for (object *p : tops_)
            if (p) object_free(p);
    }

    object *tops_[2] = {nullptr, nullptr};
    object *inner_ = nullptr;
    object *deeper_ = nullptr;
};

TEST_F(GuiPatcherEachDo, VisitsEveryPatcherOfEveryWindowOnce)
{
    EXPECT_EQ(patcher_eachdo(record, &g_seen), 0);
    std::vector<object *> expected{tops_[0], tops_[1], inner_, deeper_};
    std::vector<object *> seen = g_seen;
    // Sorting both lists leaves the order out of this comparison, while a patcher seen twice still
    // fails it. That matters for inner_, which can be reached through its parent and through its
    // own window.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    // A patcher's own tree comes after it.
    auto at = [](object *p) { return std::find(g_seen.begin(), g_seen.end(), p) - g_seen.begin(); };
    EXPECT_LT(at(tops_[0]), at(inner_));
    EXPECT_LT(at(inner_), at(deeper_));
}

TEST_F(GuiPatcherEachDo, StopsAtTheFirstNonZeroAnswer)
{
    g_answer = 1;
    // The walk returns 0 even when the callback stopped it, so the single entry in g_seen is what
    // proves the stop.
    EXPECT_EQ(patcher_eachdo(record, &g_seen), 0);
    EXPECT_EQ(g_seen.size(), 1u);
}

}  // namespace
