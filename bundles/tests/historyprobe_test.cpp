// The history visualiser fed synthetic vectors and painted into an image: its bars are
// found and measured from the pixels.
#include <cmath>

#include "probes_support.h"
#include "ruv/object.h"

using namespace probes_test;

namespace {

using prepare_fn = void (*)(object *, void *, long, double);
using perform_fn = void (*)(object *, double **, long, long, long);
using paint_fn = void (*)(object *, t_jgraphics *, long, long, jrgba *, jrgba *, long, long, long);
using minmax_fn = void (*)(object *, long, double *, double *);

const jrgba kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

class HistoryProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto make = bundle_fn<void *(*)()>("historyprobe", "probehistory_new");
        ASSERT_NE(make, nullptr);
        history_ = static_cast<object *>(make());
        ASSERT_NE(history_, nullptr);
        prepare_ = bundle_fn<prepare_fn>("historyprobe", "probehistory_prepare");
        perform_ = bundle_fn<perform_fn>("historyprobe", "probehistory_perform");
        paint_ = bundle_fn<paint_fn>("historyprobe", "probehistory_paintchannels");
        minmax_ = bundle_fn<minmax_fn>("historyprobe", "probehistory_sliceminmax");
        ASSERT_TRUE(prepare_ && perform_ && paint_ && minmax_);
    }
    void TearDown() override
    {
        if (history_) object_free(history_);
    }
    void feed(Vectors &v, long channels, long n, long times)
    {
        for (long t = 0; t < times; ++t) perform_(history_, v.get(), 0, channels, n);
    }
    // Pixel heights of the bars of row 0, at the bar columns 0 ... 69.
    std::vector<int> bars(long row)
    {
        Surface s(200, row);
        jrgba red = kRed, blue = kBlue;
        paint_(history_, s.g, 0, 1, &red, &blue, 200, row, row);
        s.finish();
        std::vector<int> heights;
        for (long k = 0; k < 70; ++k) {
            int n = 0;
            for (long y = 0; y < row; ++y)
                if (s.at(k, y).alpha > 0.2 && s.at(k, y).red > 0.5) ++n;
            heights.push_back(n);
        }
        return heights;
    }
    long drawn(long row)
    {
        long n = 0;
        for (int h : bars(row)) n += h > 0;
        return n;
    }
    object *history_ = nullptr;
    prepare_fn prepare_ = nullptr;
    perform_fn perform_ = nullptr;
    paint_fn paint_ = nullptr;
    minmax_fn minmax_ = nullptr;
};

}  // namespace

TEST_F(HistoryProbe, ASliceIsASampleRateThirtyFifthLongAndShortVectorsAreLookedAtEvery32Samples)
{
    // A step of 32 samples adds to the phase until it passes the slice's length; the
    // step after that writes a slice: at 44,100 Hz (1,260) the 41st, at 48,000 (1,371)
    // the 44th.
    struct Case {
        double sr;
        long n;       // vector length
        long before;  // vectors that write no slice yet
    };
    const Case cases[] = {{44100, 64, 20}, {48000, 64, 21}, {44100, 16, 80}, {48000, 32, 43}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sr) + " / " + std::to_string(c.n));
        prepare_(history_, nullptr, 1, c.sr);
        Vectors v(1, c.n);
        v.fill(0, [](long) { return 0.5; });
        feed(v, 1, c.n, c.before);
        EXPECT_EQ(drawn(20), 0);
        feed(v, 1, c.n, 1);
        // The newest bar, at the right end (a line a pixel wide lights two columns).
        EXPECT_GT(drawn(20), 0);
        EXPECT_EQ(bars(20)[60], 0);
    }
}

TEST_F(HistoryProbe, OneSignedValuesRiseFromTheRowsBottomScaledByAtLeastOne)
{
    prepare_(history_, nullptr, 1, 44100);
    Vectors v(1, 64);
    v.fill(0, [](long) { return 0.25; });
    feed(v, 1, 64, 70 * 21 + 21);  // more than 70 slices
    double lo = 0, hi = 0;
    minmax_(history_, 0, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 0.25);
    EXPECT_DOUBLE_EQ(hi, 0.25);
    // Row 102 high: bars of 0.25 × 100 pixels from the bottom.
    for (int h : bars(102)) EXPECT_NEAR(h, 25, 2);
}

TEST_F(HistoryProbe, BothSignsSwingAboutTheMiddleWithAScaleOfAtLeastOneHundredth)
{
    prepare_(history_, nullptr, 1, 44100);
    Vectors plus(1, 64), minus(1, 64);
    plus.fill(0, [](long) { return 0.001; });
    minus.fill(0, [](long) { return -0.001; });
    // The older half of the slices positive, the newer negative.
    feed(plus, 1, 64, 40 * 21);
    feed(minus, 1, 64, 35 * 21);
    // A tenth of the half height (50 of a 102-pixel row): 5 pixels up or down.
    const std::vector<int> h = bars(102);
    for (long k : {5, 20, 50, 65}) EXPECT_NEAR(h[k], 5, 2) << k;
}

TEST_F(HistoryProbe, ChannelsOutsideThePreparedCountAreIgnored)
{
    prepare_(history_, nullptr, 1, 44100);
    Vectors v(3, 64);
    for (long c = 0; c < 3; ++c) v.fill(c, [](long) { return 0.5; });
    for (int k = 0; k < 30; ++k) perform_(history_, v.get(), 0, 3, 64);
    double lo = 7, hi = 7;
    minmax_(history_, 2, &lo, &hi);
    EXPECT_EQ(lo, 7) << "no channel 2";
    EXPECT_GT(drawn(20), 0);
}
