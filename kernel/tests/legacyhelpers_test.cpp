// Helpers for bundles of the older interface through the C API: the class finder's
// orders and its console listing, the kind tests of patcher objects, and the event
// serial numbers of the main thread and the other threads.
#include "ruv/legacyhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::S;

std::vector<std::string> names(symbol **list, long count)
{
    // The names are copied out, so the result stays good after the caller frees the array. With a
    // count of 0 the array is not touched and may be null.
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i) out.push_back(list[i]->name);
    return out;
}

std::vector<std::string> classes_of(const char *category)
{
    // The count starts at an impossible -1, so a finder call that forgot to write it would not
    // pass for an empty category.
    long count = -1;
    symbol **list = nullptr;
    EXPECT_EQ(finder_getclasses(S(category), &count, &list), count);
    std::vector<std::string> out = names(list, count);
    // The caller owns the returned array but not the symbols in it, so only the array is freed,
    // after the names have been read.
    if (list) sysmem_freeptr(list);
    return out;
}

}  // namespace

TEST(ClassFinder, CategoriesAndClassesComeInCaseInsensitiveOrder)
{
    struct Case {
        const char *category;
        std::vector<const char *> added;
        std::vector<std::string> listed;
    };
    // Ignoring case puts A before b, where plain character order would also do, but delay before
    // Gain, where it would not. Gain and gain differ by case alone and both stay, and a name added
    // twice is listed twice.
    const Case cases[] = {
        {"finder_test_Zeta", {"b", "A", "c"}, {"A", "b", "c"}},
        {"finder_test_alpha", {"Gain", "delay", "gain"}, {"delay", "Gain", "gain"}},
        {"finder_test_Beta", {"twice", "twice"}, {"twice", "twice"}},
    };
    // All categories are filled before one is read, so the order seen comes from the finder and
    // not from the order of the calls.
    for (const Case &c : cases)
        for (const char *name : c.added) EXPECT_EQ(finder_symaddclass(nullptr, S(c.category), S(name)), 0);
    for (const Case &c : cases) EXPECT_EQ(classes_of(c.category), c.listed) << c.category;
    EXPECT_TRUE(classes_of("finder_test_never").empty());

    long count = 0;
    symbol **list = nullptr;
    finder_getcategories(&count, &list);
    std::vector<std::string> mine;
    // Other categories may be registered in the same process, so only names that begin with this
    // test's prefix are compared; rfind from position 0 matches at the start alone.
    for (const std::string &n : names(list, count))
        if (n.rfind("finder_test_", 0) == 0) mine.push_back(n);
    sysmem_freeptr(list);
    EXPECT_EQ(mine, (std::vector<std::string>{"finder_test_alpha", "finder_test_Beta", "finder_test_Zeta"}));

    ConsoleCapture cap;
    finder_test();
    std::vector<std::string> texts = cap.texts(0);
    const std::vector<std::string> beta = {
        "cat: finder_test_Beta", " twice", " twice", "cat: finder_test_Zeta", " A", " b", " c"};
    // The expected lines must appear as one unbroken run, but other categories may be listed
    // before or after them.
    EXPECT_NE(std::search(texts.begin(), texts.end(), beta.begin(), beta.end()), texts.end());
}

TEST(PatcherKinds, KindsFollowTheClassName)
{
    struct Case {
        const char *classname;
        long patcher, newex, bpatcher;
    };
    // Each kind test has one name it accepts, and the last row is a name that all three must turn
    // down.
    const Case cases[] = {
        {"jpatcher", 1, 0, 0},
        {"newobj", 0, 1, 0},
        {"bpatcher", 0, 0, 1},
        {"patcher_kinds_other", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Left unregistered, so that no real class of that name is shadowed.
        ruvclass *cls = class_new(c.classname, nullptr, nullptr, sizeof(object), nullptr, 0);
        void *x = object_alloc(cls);
        // Both sides are reduced to true or false, so the tests may answer with any nonzero
        // number.
        EXPECT_EQ(ispatcher(x) != 0, c.patcher != 0) << c.classname;
        EXPECT_EQ(isnewex(x) != 0, c.newex != 0) << c.classname;
        EXPECT_EQ(isbpatcher(x) != 0, c.bpatcher != 0) << c.classname;
        object_free(x);
    }
    // Null is an accepted argument and counts as no kind at all.
    EXPECT_EQ(ispatcher(nullptr), 0);
    EXPECT_EQ(isnewex(nullptr), 0);
    EXPECT_EQ(isbpatcher(nullptr), 0);
}

TEST(EventSerial, TheMainThreadAndTheOtherThreadsCountApart)
{
    const long main_before = evnum_get();
    long other_before = 0, other_after = 0;
    // The join makes the two plain variables readable here without atomics, since the thread has
    // finished writing them.
    std::thread([&] {
        other_before = evnum_get();
        for (int i = 0; i < 3; ++i) evnum_incr();
        other_after = evnum_get();
    }).join();
    // Only the difference is compared, because other threads may have counted before this test
    // ran.
    EXPECT_EQ(other_after, other_before + 3);
    EXPECT_EQ(evnum_get(), main_before);

    // The marker gives the symbol a binding to lose: counting on the main thread also clears it,
    // as the last expectation shows.
    int marker = 0;
    S("")->thing = &marker;
    evnum_incr();
    EXPECT_EQ(evnum_get(), main_before + 1);
    EXPECT_EQ(S("")->thing, nullptr);
}

namespace {

long g_understands_calls = 0;

// The answer goes out through result, while the return value only says that the call itself went
// well. The count tells a box that said no from one that was never asked.
ruv_err understands(object *, symbol *, long argc, atom *argv, atom *result)
{
    ++g_understands_calls;
    const bool knows = argc == 1 && atom_getsym(argv) == S("foo");
    atom_setlong(result, knows ? 1 : 0);
    return RUV_ERR_NONE;
}

TEST(LegacyBoxes, NewexKnowsAsksOnlyObjectBoxes)
{
    struct Case {
        const char *classname;
        const char *selector;
        long answer;
        long asked;
    };
    // A yes from the box, 1, comes back from newex_knows as -1. The last class has the same method
    // and would say yes to foo, but its name is not newobj, so it is not asked and the answer is
    // 0.
    const Case cases[] = {
        {"newobj", "foo", -1, 1},
        {"newobj", "bar", 0, 1},
        {"legacy_boxes_other", "foo", 0, 0},
    };
    for (const Case &c : cases) {
        // Left unregistered, so that no real class of that name is shadowed.
        ruvclass *cls = class_new(c.classname, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(cls, reinterpret_cast<method>(understands), "understands", atomtype_gimmeback, 0);
        auto *x = static_cast<object *>(object_alloc(cls));
        g_understands_calls = 0;
        EXPECT_EQ(newex_knows(x, S(c.selector)), c.answer) << c.classname << " " << c.selector;
        EXPECT_EQ(g_understands_calls, c.asked) << c.classname;
        object_free(x);
    }
    EXPECT_EQ(newex_knows(nullptr, S("foo")), 0);
}

TEST(LegacyWrappers, TimeClocksPathsAndRetiredCalls)
{
    // Outside a poll the time reads on with the clock, never back: each read lies
    // between the reads around it, however long a loaded machine takes between them.
    const long before = static_cast<long>(clock_returntime());
    const long now = gettime();
    const long schedtime = getschedtime();
    const long after = static_cast<long>(clock_returntime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, schedtime);
    EXPECT_LE(schedtime, after);
    EXPECT_EQ(getexttime(), 0);
    EXPECT_EQ(clock_getextfmt(), 0);
    EXPECT_EQ(defvolume(), path_getdefault());

    ConsoleCapture capture;
    assist_string();
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"assist_string: function no longer supported"}));

    // The callback is a lambda turned into a plain function pointer by the unary plus, so it
    // cannot capture and needs a static to count in. The assignment below resets it for repeated
    // runs.
    static long fired = 0;
    fired = 0;
    ruv_clock *c = clock_new(nullptr, reinterpret_cast<method>(+[](void *) { ++fired; }));
    clock_xdelay(c, 5);
    EXPECT_EQ(clock_isset(c), 1);
    // The clock is unset before the test gives its 5 unit delay a chance to run out, so the
    // callback must not have been called by the end.
    clock_xunset(c);
    EXPECT_EQ(clock_isset(c), 0);
    clock_xset(c, gettime() + 1000);
    EXPECT_DOUBLE_EQ(clock_getnominaltime(c), static_cast<double>(gettime() + 1000));
    clock_xunset(c);
    clock_free(c);
    EXPECT_EQ(fired, 0);
}

}  // namespace
