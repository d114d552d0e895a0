// The scope's signal blocks as tables of samples, the automatic scope's captures and
// raw copies fed synthetic signals, and its rows painted into an image.
#include <cmath>
#include <numbers>

#include "bundles/probes/scopeprobe/scope_automatic.h"
#include "probes_support.h"
#include "ruv/object.h"

using namespace probes_test;

namespace {

// The function type F is taken on trust: the lookup goes by name alone, so a cast that differs
// from the bundle's real signature compiles and fails only when called. A missing name is recorded
// as a test failure and the null pointer is still handed back.
template <typename F>
F scope_fn(const char *name)
{
    F fn = bundle_fn<F>("scopeprobe", name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

// At 441 Hz and the default rate one period is exactly 100 samples, which is where the
// whole-number counts in the tests below come from.
double sine(double hz, long i, double sr = 44100)
{
    return std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / sr);
}

}  // namespace

TEST(ScopeBlocks, TheDcBlockerAndTheLowPassFilterSampleBySample)
{
    auto dc_clear = scope_fn<void (*)(t_dcblock *)>("dcblock_clear");
    auto dc_push = scope_fn<double (*)(t_dcblock *, double)>("dcblock_push");
    // Both fields start nonzero, so the first expected output of 1 comes out only if the clear
    // really resets them.
    t_dcblock dc{5, 5};
    dc_clear(&dc);
    const double in[] = {1, 1, 1, 0};
    // Each output is the input minus the previous input plus 0.9997 times the previous output. The
    // held 1 therefore decays by that factor, and the final drop to 0 gives 0 - 1 + 0.9997 cubed.
    const double out[] = {1, 0.9997, 0.9997 * 0.9997, 0.9997 * 0.9997 * 0.9997 - 1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(dc_push(&dc, in[i]), out[i], 1e-12) << i;

    auto lp_clear = scope_fn<void (*)(t_lowpass *, double)>("lowpass_clear");
    auto lp_push = scope_fn<double (*)(t_lowpass *, double)>("lowpass_push");
    struct Case {
        double f, a;
    };
    const double quarter = 1 - std::exp(-2 * std::numbers::pi * 0.25);
    // The coefficient is 1 - exp(-2 pi f), held between 0.00001 and 0.99999. At f = 0.25 it is
    // about 0.792; f = 0 would give 0 and f = -1 a large negative number, so both land on the
    // lower limit, while f = 10 lands on the upper one.
    const Case cases[] = {{0.25, quarter}, {0.0, 0.00001}, {10.0, 0.99999}, {-1.0, 0.00001}};
    for (const Case &c : cases) {
        t_lowpass lp{3, 0, 0};
        lp_clear(&lp, c.f);
        EXPECT_NEAR(lp.a, c.a, 1e-12) << c.f;
        EXPECT_NEAR(lp.b, 1 - c.a, 1e-12);
        // The output is a times the input plus b times the previous output. From a cleared state
        // two ones give a, then a + b * a: for f = 0.25 about 0.792 and 0.957.
        EXPECT_NEAR(lp_push(&lp, 1), c.a, 1e-12);
        EXPECT_NEAR(lp_push(&lp, 1), c.a + (1 - c.a) * c.a, 1e-12);
    }
}

TEST(ScopeBlocks, TheZeroCrossingDetectorFiresOnceARiseAndReArmsOnlyBelowTheLowerThreshold)
{
    auto clear = scope_fn<void (*)(t_zerocross *, double)>("zerocross_clear");
    auto push = scope_fn<long (*)(t_zerocross *, double, double *)>("zerocross_push_sample");
    struct Case {
        const char *name;
        std::function<double(long)> signal;
        long samples;
        long crossings;
    };
    // The counts tell the two thresholds apart: 441 periods give 441 rises, the quiet sine never
    // reaches the upper one, and the held step fires once because it never falls far enough to arm
    // the detector again.
    const Case cases[] = {
        {"441 Hz sine, one second", [](long i) { return sine(441, i); }, 44100, 441},
        {"silence", [](long) { return 0.0; }, 44100, 0},
        {"a sine below the thresholds", [](long i) { return 0.04 * sine(441, i); }, 44100, 0},
        {"a step up held", [](long i) { return i < 100 ? 0.0 : 0.8; }, 44100, 1},
    };
    for (const Case &c : cases) {
        t_zerocross z{};
        clear(&z, 44100);
        EXPECT_EQ(z.armed, 1);
        long n = 0;
        double filtered = 0, last = 0;
        for (long i = 0; i < c.samples; ++i) {
            // The return value is summed, so it has to be 1 on the sample that crosses and 0
            // elsewhere; the filtered sample comes back through the pointer.
            n += push(&z, c.signal(i), &filtered);
            last = filtered;
        }
        EXPECT_EQ(n, c.crossings) << c.name;
        EXPECT_LT(std::fabs(last), 1.0) << c.name;
    }
}

// Builds a new scope for each test and drives it through the bundle's plain functions, so vectors
// are fed by hand and no audio has to run.
class AutomaticScope : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks scope_ for null before freeing.
        ASSERT_NE(engine(), nullptr) << "the engine loads the scope's bundle";
        scope_ = static_cast<t_scope_automatic *>(
            object_new_typed(gensym("nobox"), gensym("scope_automatic~"), 0, nullptr));
        ASSERT_NE(scope_, nullptr);
        setup_ = scope_fn<void (*)(t_scope_automatic *, long, double)>("scope_automatic_setup");
        perform_ =
            scope_fn<void (*)(t_scope_automatic *, long, double *, long)>("scope_automatic_perform_channel");
        display_ =
            scope_fn<const scope::DisplayCopy *(*)(t_scope_automatic *, long)>("scope_automatic_display");
        counttext_ =
            scope_fn<void (*)(t_scope_automatic *, long, double, char *, long)>("scope_automatic_counttext");
        // Two channels, so that a test can feed one and check that the other stays untouched. A
        // test that needs another channel count or rate calls setup_ again.
        setup_(scope_, 2, 44100);
        object_method(scope_, gensym("clear"));
    }
    void TearDown() override
    {
        if (scope_) object_free(scope_);
    }
    // Feeds the signal in vectors of 64 and answers each display copy's (mode, count,
    // crossings) as they change.
    std::vector<std::array<long, 3>> feed(const std::function<double(long)> &signal, long samples, long c = 0)
    {
        std::vector<std::array<long, 3>> copies;
        std::vector<double> v(64);
        const scope::DisplayCopy *last = nullptr;
        long lastcount = -2;
        // Input goes in whole vectors, so the length is rounded up: 44100 samples become 690
        // vectors, or 44160 samples.
        for (long at = 0; at < samples; at += 64) {
            for (long i = 0; i < 64; ++i) v[i] = signal(at + i);
            perform_(scope_, c, v.data(), 64);
            const scope::DisplayCopy *d = display_(scope_, c);
            // The first vector is recorded whatever it shows, because last is still null; callers
            // therefore skip the first entry. Later captures of equal length are told apart only
            // by the pointer, so 600 after 600 counts as new when the scope hands out a different
            // copy.
            if (d != last || d->count != lastcount) copies.push_back({d->mode, d->count, d->crossings});
            last = d;
            lastcount = d->count;
        }
        return copies;
    }
    std::string count_text(double width, long c = 0)
    {
        char text[64];
        counttext_(scope_, c, width, text, sizeof text);
        return text;
    }
    t_scope_automatic *scope_ = nullptr;
    void (*setup_)(t_scope_automatic *, long, double) = nullptr;
    void (*perform_)(t_scope_automatic *, long, double *, long) = nullptr;
    const scope::DisplayCopy *(*display_)(t_scope_automatic *, long) = nullptr;
    void (*counttext_)(t_scope_automatic *, long, double, char *, long) = nullptr;
};

TEST_F(AutomaticScope, ASineIsCapturedSixPeriodsAtATime)
{
    const auto copies = feed([](long i) { return sine(441, i); }, 44100);
    // Guards the loop below against passing on an empty list; 44160 samples leave room for about
    // 73 captures of 600.
    ASSERT_GT(copies.size(), 10u);
    for (size_t k = 1; k < copies.size(); ++k) EXPECT_EQ(copies[k], (std::array<long, 3>{1, 600, 6})) << k;
    const scope::DisplayCopy *d = display_(scope_, 0);
    EXPECT_NEAR(d->max, 1.0, 0.01);
    EXPECT_NEAR(d->min, -1.0, 0.01);
    struct Case {
        double width;
        const char *text;
    };
    // The frequency is crossings times rate over count, 6 * 44100 / 600 = 441.00. As the width
    // shrinks, the text first shortens its unit, then drops the frequency, then the unit, and at
    // last everything.
    const Case cases[] = {{200, "600 samples (441.00 Hz)"},
                          {190, "600 samps (441.00 Hz)"},
                          {150, "600 samps"},
                          {120, "600"},
                          {90, ""}};
    for (const Case &c : cases) EXPECT_EQ(count_text(c.width), c.text) << c.width;
    EXPECT_EQ(display_(scope_, 1)->count, -1) << "the other channel saw nothing";

    // All channels in one rectangle: the highlighted one opaque with its reference
    // line at the capture's mean (the middle), the other faint.
    using paint_fn = void (*)(t_scope_automatic *, t_jgraphics *, jrgba *, jrgba *, jrgba *, long, double,
                              double, double, double);
    auto paint = scope_fn<paint_fn>("scope_automatic_paint");
    Surface s(200, 100);
    jrgba white{1, 1, 1, 1}, blue{0, 0, 1, 1}, red{1, 0, 0, 1};
    paint(scope_, s.g, &white, &blue, &red, 1, 0, 0, 200, 100);
    s.finish();
    long wave = 0, reference = 0;
    for (long x = 0; x < 200; ++x)
        for (long y = 0; y < 100; ++y) {
            const jrgba c = s.at(x, y);
            wave += reddish(c);
            reference += c.blue > 0.5 && c.red < 0.3 && c.alpha > 0.5;
        }
    // More than one wave pixel per column on average, since a sine spans the height. The reference
    // line may fall short of 200 columns because the wave can cover it where they cross.
    EXPECT_GT(wave, 200);
    EXPECT_GT(reference, 150);
}

TEST_F(AutomaticScope, WithoutAPeriodTheRawWindowIsShownEvery2048Samples)
{
    struct Case {
        const char *name;
        std::function<double(long)> signal;
    };
    // The last case crosses once and then stays high, so no further rise comes to close a period.
    const Case cases[] = {
        {"silence", [](long) { return 0.0; }},
        {"a constant", [](long) { return 0.02; }},
        {"one rise, then high", [](long i) { return i < 10 ? 0.0 : 0.7; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same object is set up again for each case, so state can carry over from one case to
        // the next.
        setup_(scope_, 1, 48000);
        object_method(scope_, gensym("clear"));
        const auto copies = feed(c.signal, 48000);
        ASSERT_GT(copies.size(), 5u);
        // The first copy may hold what the window kept from before the clear.
        for (size_t k = 2; k < copies.size(); ++k) {
            const auto &copy = copies[k];
            EXPECT_EQ(copy[0], 0);
            // The window is checked against its limit with room for less than one 64-sample vector
            // of overshoot.
            EXPECT_GE(copy[1], 2048);
            EXPECT_LT(copy[1], 2048 + 64);
        }
        // Without a period there is no frequency to add, even at a width where the sine test gets
        // one.
        EXPECT_EQ(count_text(200), std::to_string(display_(scope_, 0)->count) + " samples");
        const scope::DisplayCopy *d = display_(scope_, 0);
        EXPECT_EQ(d->min, d->max) << "a flat line in the middle of the row";
    }
}

TEST_F(AutomaticScope, ACaptureEndsAt4096SamplesAfterTwoCrossings)
{
    // Periods of 2,000 samples: the capture starts at one rise, sees two more, and is
    // cut at 4,096.
    const auto copies = feed([](long i) { return sine(44100.0 / 2000, i); }, 20000);
    ASSERT_FALSE(copies.empty());
    // Counted from the starting rise, the next ones come at 2000 and 4000; the one at 6000 lies
    // past the cut, so only two are seen.
    EXPECT_EQ(copies.back(), (std::array<long, 3>{1, 4096, 2}));
    // The figure is worked out from the cut capture, 2 * 44100 / 4096 = 21.53, not from the true
    // period, which would give 22.05.
    EXPECT_EQ(count_text(200), "4096 samples (21.53 Hz)");
}

TEST(ScopeProbe, RowsAreChannelHeightApartAndAFreshChannelIsAFlatMiddleLine)
{
    object *probe = visualizer(0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(object_classname(probe), gensym("probe.scope~"));
    using prepare_fn = void (*)(object *, void *, long, double);
    using paint_fn = void (*)(object *, t_jgraphics *, long, long, jrgba *, jrgba *, long, long, long);
    using name_fn = void (*)(object *, char *);
    // Methods fetched by name come back untyped, so each alias above must match the probe's real
    // signature. Preparing comes first because it tells the probe about the three channels that
    // are then painted.
    reinterpret_cast<prepare_fn>(zgetfn(probe, gensym("prepare")))(probe, nullptr, 3, 44100);
    Surface s(100, 60);
    jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    reinterpret_cast<paint_fn>(zgetfn(probe, gensym("paintchannels")))(probe, s.g, 0, 3, &red, &blue, 100, 60,
                                                                       20);
    s.finish();
    // Row i is the rectangle (0, 1 + 20 i, 100, 18): its middle line lies at 10 + 20 i.
    for (long i = 0; i < 3; ++i) {
        // The middle of the row falls on the border between two pixel rows, so the line may be
        // drawn in either one. The check at 4 + 20 i is still inside the row and shows that the
        // line is thin, not a filled block.
        EXPECT_TRUE(reddish(s.at(50, 10 + 20 * i)) || reddish(s.at(50, 9 + 20 * i))) << i;
        EXPECT_FALSE(reddish(s.at(50, 4 + 20 * i))) << i;
    }
    char name[64] = {0};
    reinterpret_cast<name_fn>(zgetfn(probe, gensym("getname")))(probe, name);
    EXPECT_STREQ(name, "Scope");
}
