// The meter visualiser fed synthetic vectors and painted into an image: the segments
// lit per row are counted from the pixels.
#include <cmath>

#include "probes_support.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/prefs.h"

using namespace probes_test;

namespace {

using prepare_fn = void (*)(object *, void *, long, double);
using perform_fn = void (*)(object *, double **, long, long, long);
using paint_fn = void (*)(object *, t_jgraphics *, long, long, jrgba *, jrgba *, long, long, long);
using name_fn = void (*)(object *, char *);

const jrgba kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};
// Rows are 20 pixels high, so row i covers y from 20 i to 20 i + 19.
constexpr long kWidth = 200, kRow = 20;

class MeterProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto make = bundle_fn<void *(*)()>("meterprobe", "probemeter_new");
        ASSERT_NE(make, nullptr);
        meter_ = static_cast<object *>(make());
        ASSERT_NE(meter_, nullptr);
        prepare_ = bundle_fn<prepare_fn>("meterprobe", "probemeter_prepare");
        perform_ = bundle_fn<perform_fn>("meterprobe", "probemeter_perform");
        paint_ = bundle_fn<paint_fn>("meterprobe", "probemeter_paintchannels");
        ASSERT_TRUE(prepare_ && perform_ && paint_);
        // The label's room is measured, not fixed, because the system font differs between
        // machines. Font, size and string have to match what the meter lays its rows out with, or
        // lit() reads the wrong columns.
        t_jfont *f = jfont_create(preferences_getsystemfontname()->name, 0, 0, 10);
        jfont_text_measure(f, "-00.00", &textwidth_, nullptr);
        jfont_destroy(f);
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp returns from it at once and TearDown still runs, so the meter
        // may be null here.
        if (meter_) object_free(meter_);
    }
    // Lit segments of each row, the clip segment counted as the seventeenth.
    std::vector<int> lit(long channels)
    {
        Surface s(kWidth, kRow * channels);
        // The paint function takes pointers to colours it could change, so it gets copies of the
        // constants.
        jrgba red = kRed, blue = kBlue;
        paint_(meter_, s.g, 0, channels, &red, &blue, kWidth, kRow * channels, kRow);
        s.finish();
        // What the label leaves of the row, less 4 pixels, is cut into sixteenths, and the clip
        // segment is one more of that width. With a label 36 pixels wide, g is 160 / 16 = 10 and
        // the columns read are 4, 14 … 164: the middle of each segment, away from edges that
        // rounding may shift.
        const long g = std::lround((kWidth - 4 - textwidth_) * 0.0625);
        std::vector<int> rows;
        for (long i = 0; i < channels; ++i) {
            int n = 0;
            for (long k = 0; k < 17; ++k)
                if (reddish(s.at(k * g + (g - 1) / 2, i * kRow + kRow - 5))) ++n;
            rows.push_back(n);
        }
        return rows;
    }
    object *meter_ = nullptr;
    prepare_fn prepare_ = nullptr;
    perform_fn perform_ = nullptr;
    paint_fn paint_ = nullptr;
    double textwidth_ = 0;
};

}  // namespace

// One call carries all the levels, a channel each, and one picture holds their rows, so a level
// that leaked into another row would show too.
TEST_F(MeterProbe, EachRowLightsThreeDecibelsASegmentFromThePeakOfTheLastVector)
{
    struct Case {
        double peak;
        int lit;  // 17: all sixteen and the clip segment
    };
    // Sixteen segments of 3 dB reach down to -48 dB. A peak of 0.5 is -6.02 dB, 41.98 above that
    // floor, and lights 14; 0.01 is -40 dB, 8 above it, and lights 3; 0.001 is -60 dB and lights
    // none. The clip segment comes on at 1.0 itself, and -0.5 counts by its magnitude.
    const Case cases[] = {{1.0, 17}, {1.5, 17}, {0.5, 14}, {0.01, 3}, {0.001, 0}, {0.0, 0}, {-0.5, 14}};
    const long n = static_cast<long>(std::size(cases));
    prepare_(meter_, nullptr, n, 44100);
    Vectors v(n, 64);
    for (long c = 0; c < n; ++c) {
        // The peak sits in the middle of the vector; the first sample is small.
        v.fill(c, [&](long i) { return i == 31 ? cases[c].peak : 0.0001; });
    }
    perform_(meter_, v.get(), 0, n, 64);
    std::vector<int> expected;
    for (const Case &c : cases) expected.push_back(c.lit);
    EXPECT_EQ(lit(n), expected);

    // The level is the last vector's alone: silence after it lights nothing.
    Vectors quiet(n, 64);
    perform_(meter_, quiet.get(), 0, n, 64);
    EXPECT_EQ(lit(n), std::vector<int>(static_cast<size_t>(n), 0));
}

TEST_F(MeterProbe, ChannelsOutsideThePreparedCountAreIgnored)
{
    prepare_(meter_, nullptr, 2, 44100);
    Vectors v(6, 64);
    for (long c = 0; c < 6; ++c) v.fill(c, [](long) { return 1.0; });
    // Five channels from channel 1 on: only channel 1 lies within the prepared 0 and 1. Channel 0
    // stays dark because neither call covers it.
    perform_(meter_, v.get(), 1, 5, 64);  // channels 2 to 5 are not prepared
    // Channels -3 and -2, below the range instead of above it.
    perform_(meter_, v.get(), -3, 2, 64);
    EXPECT_EQ(lit(2), (std::vector<int>{0, 17}));
    // Painting rows past the prepared count paints nothing there.
    Surface s(kWidth, kRow * 4);
    jrgba red = kRed, blue = kBlue;
    paint_(meter_, s.g, 0, 4, &red, &blue, kWidth, kRow * 4, kRow);
    s.finish();
    // Column 5 lies in the first segment, the one that a row with any level shown would light.
    EXPECT_FALSE(reddish(s.at(5, 2 * kRow + kRow - 5)));
    // A new preparation clears the levels.
    prepare_(meter_, nullptr, 2, 48000);
    // Channel 1 stood at 17 until this preparation, so its zero comes from the clearing.
    EXPECT_EQ(lit(2), (std::vector<int>{0, 0}));
}

TEST_F(MeterProbe, OddRowsAreDrawnAtFourFifthsOpacityAndTheNameIsMeter)
{
    prepare_(meter_, nullptr, 2, 44100);
    Vectors v(2, 8);
    v.fill(0, [](long) { return 1.0; });
    v.fill(1, [](long) { return 1.0; });
    perform_(meter_, v.get(), 0, 2, 8);
    Surface s(kWidth, kRow * 2);
    jrgba red = kRed, blue = kBlue;
    paint_(meter_, s.g, 0, 2, &red, &blue, kWidth, kRow * 2, kRow);
    s.finish();
    // Both channels are at full level, so the same first segment is lit in each row and only the
    // opacity can differ.
    EXPECT_NEAR(s.at(3, kRow - 5).alpha, 1.0, 0.02);
    EXPECT_NEAR(s.at(3, 2 * kRow - 5).alpha, 0.8, 0.02);
    char name[64] = {0};
    bundle_fn<name_fn>("meterprobe", "probemeter_getname")(meter_, name);
    EXPECT_STREQ(name, "Meter");
}

namespace {

// The label region of row 0 painted by the meter, against the text drawn there
// directly: the sum of the differences of the text colour's coverage.
double label_difference(Surface &painted, const char *text, double textwidth, double textheight)
{
    Surface ref(kWidth, kRow);
    t_jfont *f = jfont_create(preferences_getsystemfontname()->name, 0, 0, 10);
    jgraphics_select_jfont(ref.g, f);
    jgraphics_set_source_jrgba(ref.g, &kBlue);
    jgraphics_move_to(ref.g, kWidth - textwidth, textheight);
    jgraphics_show_text(ref.g, text);
    ref.finish();
    jfont_destroy(f);
    double sum = 0;
    // Only the columns at the right end, where the label stands, are compared.
    for (long x = 165; x < kWidth; ++x)
        for (long y = 0; y < kRow; ++y) {
            const jrgba a = painted.at(x, y), b = ref.at(x, y);
            // Blue is weighted by opacity, so the red of a segment reaching into these columns
            // adds nothing, nor does an empty pixel.
            sum += std::fabs(a.blue * a.alpha - b.blue * b.alpha);
        }
    return sum;
}

}  // namespace

TEST_F(MeterProbe, TheLabelShowsTheFirstSampleAndCatchesUpOnTheFifthPaintAfterPreparing)
{
    prepare_(meter_, nullptr, 1, 44100);
    Vectors v(1, 64);
    // Three values tell the candidates apart: 0.5 is the first sample, 0.9 the peak and 0.1 all
    // the rest.
    v.fill(0, [](long i) { return i == 0 ? 0.5 : (i == 9 ? 0.9 : 0.1); });
    perform_(meter_, v.get(), 0, 1, 64);
    double textheight = 0;
    t_jfont *f = jfont_create(preferences_getsystemfontname()->name, 0, 0, 10);
    jfont_text_measure(f, "-00.00", nullptr, &textheight);
    jfont_destroy(f);
    jrgba red = kRed, blue = kBlue;
    // The vector was performed once, before the first paint, so the change on the fifth comes from
    // counting paints and not from new samples.
    for (int paint = 1; paint <= 5; ++paint) {
        SCOPED_TRACE(paint);
        Surface s(kWidth, kRow);
        paint_(meter_, s.g, 0, 1, &red, &blue, kWidth, kRow, kRow);
        s.finish();
        const char *shown = paint < 5 ? "0.00" : "0.50";
        EXPECT_LT(label_difference(s, shown, textwidth_, textheight), 1.0) << shown;
        // The wrong text has to differ clearly as well; without this a label area that the
        // comparison could not see would pass.
        EXPECT_GT(label_difference(s, paint < 5 ? "0.50" : "0.90", textwidth_, textheight), 3.0);
    }
}
