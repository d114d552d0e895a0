// Random numbers: the range rules, equal sequences from equal seeds, the scaling of
// large ranges, and the generator's own sequence.
#include "builtins_support.h"
#include "ruv/msgobjects.h"

namespace {

using namespace builtins_test;

std::vector<atom_long> draws(Box &b, int n)
{
    Log::get().clear();
    for (int i = 0; i < n; ++i) b.bang();
    std::vector<atom_long> out;
    for (const std::string &t : Log::get().texts()) out.push_back(std::stoll(t.substr(t.rfind(' ') + 1)));
    return out;
}

// The minimal-standard generator with its 32-entry shuffle table, written out here
// independently so that the object's sequence is checked against it.
std::vector<int32_t> reference(int32_t seed, int n)
{
    auto step = [](int32_t s) {
        int32_t k = 16807 * (s % 127773) - 2836 * (s / 127773);
        return k < 0 ? k + 2147483647 : k;
    };
    int32_t state = seed < 0 ? -seed : seed;
    int32_t table[32];
    for (int k = 1; k <= 40; ++k) {
        state = step(state);
        if (k >= 9) table[40 - k] = state;
    }
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
        int32_t y = table[0];
        state = step(state);
        int j = y / 67108864;
        y = table[j];
        table[j] = state;
        out.push_back(y);
    }
    return out;
}

TEST_F(BuiltinsTest, RandomFollowsItsGenerator)
{
    Box big("random", {A(100000), A(12345)});
    Box small("random", {A(100), A(12345)});
    ASSERT_TRUE(big && small);
    std::vector<int32_t> ys = reference(12345, 20);
    std::vector<atom_long> expect_big, expect_small;
    for (int32_t y : ys) {
        expect_big.push_back(y % 100000);
        expect_small.push_back((static_cast<int64_t>(y % 32767) * 100) / 32768);
    }
    EXPECT_EQ(draws(big, 20), expect_big);
    EXPECT_EQ(draws(small, 20), expect_small);
}

TEST_F(BuiltinsTest, RandomSeedsAndRanges)
{
    Box a("random", {A(50), A(7)});
    Box b("random", {A(50), A(-7)});
    Box one("random", {A(0)});
    ASSERT_TRUE(a && b && one);
    std::vector<atom_long> first = draws(a, 30);
    EXPECT_EQ(draws(b, 30), first);
    for (atom_long n : first) EXPECT_TRUE(n >= 0 && n < 50) << n;

    a.message(0, "seed", {A(7)});
    EXPECT_EQ(draws(a, 30), first);

    EXPECT_EQ(draws(one, 5), (std::vector<atom_long>(5, 0)));
    a.send(1, -3);
    EXPECT_EQ(draws(a, 5), (std::vector<atom_long>(5, 0)));

    // Seed 0 seeds from the clock: still in range.
    Box clock("random", {A(10)});
    for (atom_long n : draws(clock, 50)) EXPECT_TRUE(n >= 0 && n < 10) << n;
}

}  // namespace
