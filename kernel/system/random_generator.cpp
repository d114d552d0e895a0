// The kernel's pseudo-random generator: the minimal standard multiplicative
// generator (16807 modulo 2^31 - 1, by Schrage's method) behind a 32-entry
// shuffle table, on the kernel-wide state (rerand) or on the caller's (ran1s).
#include <cstdint>
#include <ctime>
#include <mutex>

#include "ruv/random.h"

namespace {

constexpr int32_t kMultiplier = 16807;
constexpr int32_t kModulus = 2147483647;
constexpr int32_t kQuotient = 127773;  // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;   // kModulus % kMultiplier
constexpr int32_t kTableSize = RAN1S_TABLESIZE;
constexpr int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;  // 67108864: maps outputs to table slots
constexpr int kWarmUp = 8;                                     // steps thrown away before the table fills

int32_t step(int32_t seed)
{
    const int32_t k = seed / kQuotient;
    seed = kMultiplier * (seed - k * kQuotient) - kRemainder * k;
    return seed < 0 ? seed + kModulus : seed;
}

// The generator on any state; Table holds kTableSize entries.
template <class Word>
int32_t generate(Word &seedword, Word *table, Word &lastword)
{
    int32_t seed = static_cast<int32_t>(seedword);
    // The modulus itself would step to 0 and stay there; so would its negation.
    if (seed == kModulus) seed = 1;
    if (seed <= 0 || lastword == 0) {
        if (seed == 0 || seed == -kModulus || seed == INT32_MIN)
            seed = 1;
        else if (seed < 0)
            seed = -seed;
        for (int i = kTableSize + kWarmUp - 1; i >= 0; --i) {
            seed = step(seed);
            if (i < kTableSize) table[i] = seed;
        }
        lastword = table[0];
    }
    seed = step(seed);
    // The slot is chosen by the previous output, which is what breaks up the
    // low-order correlations of the bare multiplicative sequence.
    const int32_t j = static_cast<int32_t>(lastword) / kDivisor;
    const int32_t out = static_cast<int32_t>(table[j]);
    table[j] = seed;
    seedword = seed;
    lastword = out;
    return out;
}

// Kernel-wide state. Callers on several threads share it, so it is guarded.
std::mutex s_mutex;
int32_t s_seed = 0;
int32_t s_table[kTableSize] = {};
int32_t s_last = 0;

long tick_count()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec * 60 + ts.tv_nsec / (1000000000L / 60));
}

}  // namespace

void rand_setseed(long seed)
{
    if (seed == 0) seed = tick_count();
    std::lock_guard<std::mutex> lock(s_mutex);
    s_seed = static_cast<int32_t>(seed);
}

long rerand(void)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return generate(s_seed, s_table, s_last);
}

long ran1s(long *seed, long *table, long *last)
{
    if (!seed || !table || !last) return 0;
    // Values outside 32 bits cannot come from the generator; treat them as a fresh start.
    if (*last < 0 || *last >= kModulus) *last = 0;
    return generate(*seed, table, *last);
}
