// The piano-roll box against the note sequencer's stand-in event list: layout and
// coordinates, the attribute setters, binding by name, and editing by mouse, keys,
// wheel, the edit commands and `list`, with what the outlets send.
#include <cmath>

#include "notelane_support.h"

using namespace notelane_test;

namespace {

std::vector<float> pair(object *box, const char *name)
{
    float v[2] = {0, 0};
    object_attr_getfloat_array(box, S(name), 2, v);
    return {v[0], v[1]};
}

::testing::AssertionResult near(const std::vector<double> &got, const std::vector<double> &want)
{
    // Only as many values as `want` holds are compared, so extra ones in `got` pass. A value that
    // is absent fails and prints as nan.
    for (size_t i = 0; i < want.size(); ++i)
        if (i >= got.size() || std::fabs(got[i] - want[i]) > 1e-9)
            return ::testing::AssertionFailure()
                   << "value " << i << " is " << (i < got.size() ? got[i] : NAN);
    return ::testing::AssertionSuccess();
}

std::string last_of(const std::vector<std::string> &heard, const std::string &prefix)
{
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return "";
}

// `lowest` and `semitones` are the two halves of visible_range, `offset` and `seconds` those of
// visible_domain. In each, the second value is an extent and not an upper end.
struct LayoutCase {
    const char *label;
    const char *attrs;
    float lowest, semitones, offset, seconds;
    double zoom_y, offset_y;
    double x_at_1s, y_at_60;
};

class NoteLaneLayout : public NoteLaneTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NoteLaneLayout, DisplayFollowsRectangleZoomsAndOffsets)
{
    const LayoutCase &c = GetParam();
    object *box = make(c.attrs);
    ASSERT_NE(box, nullptr) << c.label;
    // Four attributes are read back first, then the two mappings, so that a failure shows whether
    // the layout or the conversion is off.
    const std::vector<float> range = pair(box, "visible_range"), domain = pair(box, "visible_domain");
    EXPECT_NEAR(range[0], c.lowest, 1e-3) << c.label;
    EXPECT_NEAR(range[1], c.semitones, 1e-3) << c.label;
    EXPECT_NEAR(domain[0], c.offset, 1e-4) << c.label;
    EXPECT_NEAR(domain[1], c.seconds, 1e-4) << c.label;
    EXPECT_NEAR(object_attr_getfloat(box, S("zoom_y")), c.zoom_y, 1e-4) << c.label;
    EXPECT_NEAR(object_attr_getfloat(box, S("offset_y")), c.offset_y, 1e-4) << c.label;
    EXPECT_NEAR(x_of(box, 1), c.x_at_1s, 1e-6) << c.label;
    EXPECT_NEAR(y_of(box, 60), c.y_at_60, 1e-6) << c.label;
}

// The display is the box less 46 pixels in width and 21 in height, and the lowest pitch is 128 -
// semitones - offset_y. Case one: 579 / 10 = 57.9 semitones, lowest 128 - 57.9 - 24 = 46.1, and
// pitch 60 lies at 600 - 13.9 * 10 = 461. Case three: 1579 pixels would show 157.9 semitones, so
// zoom_y grows to 1579 / 1279. Case four: 13000 pixels would need a zoom above 10, so it stays at
// 10, shows 130 semitones and starts at pitch -2.
INSTANTIATE_TEST_SUITE_P(
    Boxes, NoteLaneLayout,
    ::testing::Values(
        LayoutCase{"the default box: 154 x 579 pixels, 50 per second, 10 per semitone", "", 46.1f, 57.9f, 0,
                   3.08f, 1, 24, 95, 461},
        LayoutCase{"zoomed and scrolled in time", "@patching_rect 0 0 400 300 @zoom_x 2 @offset_x 0.5", 76.1f,
                   27.9f, 0.5f, 3.54f, 1, 24, 95, 1.0 / 27.9 * 279 * (76.1 - 60) + 300},
        LayoutCase{"a box showing more than 128 semitones zooms in to 127.9", "@patching_rect 0 0 200 1600",
                   0.1f, 127.9f, 0, 3.08f, 1579.0 / 1279.0, 0, 95, 1579.0 / 127.9 * (0.1 - 60) + 1600},
        LayoutCase{"beyond the largest zoom the layout keeps what shows", "@patching_rect 0 0 200 13021", -2,
                   130, 0, 3.08f, 10, 0, 95, 100.0 * (-2 - 60) + 13021}));

TEST_F(NoteLaneTest, SettersClipAndLimitTheirValues)
{
    struct Case {
        const char *box;
        const char *attr;
        double value, expected;
    };
    // The zooms in a box 79 pixels high, which even 1 pixel a semitone does not overfill.
    const char *low = "@patching_rect 0 0 200 100";
    // In the default box offset_y ends at 128 - 57.9 = 70.1, where the lowest pitch shown is 0.
    // The low box shows 79 semitones at zoom 0.1, fewer than 128, so there the setter's own limits
    // of 0.1 and 10 are what shows, not the layout's correction.
    const Case cases[] = {
        {"", "offset_y", 200, 70.1}, {"", "offset_y", -3, 0},    {"", "offset_y", 50, 50},
        {low, "zoom_y", 0.05, 0.1},  {low, "zoom_y", 0.1, 0.1},  {low, "zoom_y", 20, 10},
        {low, "zoom_y", 3, 3},       {"", "zoom_x", 0.01, 0.05}, {"", "zoom_x", 30, 20},
        {"", "offset_x", -5, 0},     {"", "offset_x", 2.5, 2.5},
    };
    for (const Case &c : cases) {
        // A new box for each case, so one value can't shift the limits of the next.
        object *box = make(c.box);
        object_attr_setfloat(box, S(c.attr), c.value);
        EXPECT_NEAR(object_attr_getfloat(box, S(c.attr)), c.expected, 1e-9) << c.attr << " " << c.value;
    }
}

TEST_F(NoteLaneTest, ZoomingOutPullsTheOffsetBackIntoRange)
{
    object *box = make("@offset_y 70.1");
    EXPECT_NEAR(object_attr_getfloat(box, S("offset_y")), 70.1, 1e-9);
    object_attr_setfloat(box, S("zoom_y"), 0.5);
    // At zoom 0.5 a semitone takes 5 pixels and the box shows 579 / 5 = 115.8 of them. The largest
    // offset falls from 70.1 to 12.2, and the stored value is pulled down with it.
    EXPECT_NEAR(object_attr_getfloat(box, S("offset_y")), 128 - 115.8, 1e-9);
    EXPECT_NEAR(pair(box, "visible_range")[0], 0, 1e-4);
}

TEST_F(NoteLaneTest, FloatPairsTakeExactlyTwoValuesAndTheDataDomainFollowsTheList)
{
    object *box = make("@name pairs");
    EXPECT_EQ(pair(box, "data_range"), (std::vector<float>{0, 127}));
    EXPECT_EQ(pair(box, "data_domain"), (std::vector<float>{0, 0})) << "an empty list lasts 0 seconds";
    atom three[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(three + i, i + 1);
    // Three values and one value are both refused, and the check after them shows that a refused
    // set leaves the old pair whole.
    EXPECT_EQ(object_attr_setvalueof(box, S("data_range"), 3, three), RUV_ERR_GENERIC);
    EXPECT_EQ(object_attr_setvalueof(box, S("data_range"), 1, three), RUV_ERR_GENERIC);
    EXPECT_EQ(pair(box, "data_range"), (std::vector<float>{0, 127}));
    EXPECT_EQ(object_attr_setvalueof(box, S("data_range"), 2, three), RUV_ERR_NONE);
    EXPECT_EQ(pair(box, "data_range"), (std::vector<float>{1, 2}));
    add(box, {1000, 60, 64, 3000, 1, 1});
    // The domain is read after a bang. The note ends at 1000 + 3000 ms, hence 4 seconds: the list
    // works in milliseconds, the attribute in seconds.
    object_method(box, S("bang"));
    EXPECT_EQ(pair(box, "data_domain"), (std::vector<float>{0, 4}));
}

TEST_F(NoteLaneTest, CoordinatesMapBothWays)
{
    object *box = make();
    // The points take in the lower left corner (0, 46.1) and the upper right one (3.08, 104) of
    // the default view, along with values that aren't whole pixels or semitones.
    const double points[][2] = {{0, 46.1}, {1.5, 60}, {3.08, 104}, {0.25, 72.3}};
    for (const auto &p : points) {
        double x = 0, y = 0, t = 0, pitch = 0;
        NL(notelane_translate_nativetodisplay)(box, p[0], p[1], &x, &y);
        NL(notelane_translate_displaytonative)(box, x, y, &t, &pitch);
        EXPECT_NEAR(t, p[0], 1e-9);
        EXPECT_NEAR(pitch, p[1], 1e-9);
        // The one-axis functions have to agree with the paired ones, since the tests use both
        // kinds.
        EXPECT_NEAR(NL(notelane_translate_displaytoseconds)(box, x), p[0], 1e-9);
        EXPECT_NEAR(NL(notelane_translate_displaytopitch)(box, y), p[1], 1e-9);
    }
    EXPECT_DOUBLE_EQ(y_of(box, 46.1), 600) << "the lowest pitch lies on the bottom edge";
    EXPECT_DOUBLE_EQ(x_of(box, 0), 45) << "time 0 at the keyboard's right edge";
}

TEST_F(NoteLaneTest, ExportedConstantsAndDisplayRecord)
{
    EXPECT_EQ(*static_cast<const int64_t *>(bundle_symbol("kMaxNumTracks")), 32);
    EXPECT_EQ(*static_cast<const double *>(bundle_symbol("kMinimumDuration")), 5.0);
    EXPECT_EQ(*static_cast<const int32_t *>(bundle_symbol("kHeadHandleSize")), 25);
    EXPECT_EQ(*static_cast<const int32_t *>(bundle_symbol("kTailHandleSize")), 10);
    const auto *colours = static_cast<const double(*)[4]>(bundle_symbol("kZirerareTrackColors"));
    ASSERT_NE(colours, nullptr);
    // The first, the nineteenth and the last of the 32 rows are compared, which would show a row
    // missing or out of place between them.
    EXPECT_EQ(std::vector<double>(colours[0], colours[0] + 4), (std::vector<double>{0.6, 0, 0, 0.8}));
    EXPECT_EQ(std::vector<double>(colours[18], colours[18] + 4), (std::vector<double>{1.0, 0.7, 0, 0.8}));
    EXPECT_EQ(std::vector<double>(colours[31], colours[31] + 4), (std::vector<double>{0.2, 0.2, 0.2, 0.8}));
    notelane_view *v = NL(notelane_view_new)();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->area_width, 0);
    EXPECT_EQ(v->data_range[1], 127);
    EXPECT_EQ(v->data_domain[1], 10);
    // The record comes from plain system memory and belongs to the caller, so it is freed with
    // sysmem_freeptr and not as an object.
    sysmem_freeptr(v);
}

// ---- binding ----

TEST_F(NoteLaneTest, WithoutABoxDictionaryThereIsNoBox)
{
    // The box is asked for directly, without the dictionary that newobject_sprintf supplies in
    // make().
    EXPECT_EQ(object_new_typed(S("box"), S("notelane"), 0, nullptr), nullptr);
}

TEST_F(NoteLaneTest, BoxesOfOneNameEditOneListAndUnnamedBoxesGetTheirOwn)
{
    object *a = make("@name shared"), *b = make("@name shared");
    ASSERT_NE(list_of(a), nullptr);
    EXPECT_EQ(list_of(a), list_of(b));
    // (95, 455) is 1 second and pitch 60.6 in a default box, so the press falls in the row of
    // pitch 60.
    mouse(a, "mousedown", 95, 455);
    mouse(a, "mouseup", 95, 455);
    EXPECT_EQ(events(b).size(), 1u) << "a note made in one box is in the other's list";

    object *c = make(), *d = make();
    ASSERT_NE(list_of(c), nullptr);
    ASSERT_NE(list_of(d), nullptr);
    EXPECT_NE(list_of(c), list_of(d));
    // Boxes made without a name each receive a different one, which is what keeps their lists
    // apart.
    EXPECT_NE(object_attr_getsym(c, S("name")), object_attr_getsym(d, S("name")));

    object_method(b, S("selectall"));
    // Renaming binds the box to another list while its selection still holds handles from the old
    // one. The key then reports 0, and the shared note keeps its 100 ms.
    object_attr_setsym(b, S("name"), S("elsewhere"));
    EXPECT_EQ(key(b, '+'), 0) << "handles of the old list are skipped";
    EXPECT_EQ(events(a)[0][3], 100);
    // The new press lands in the list now bound: the old list stays at one note and the new one
    // gets its first.
    mouse(b, "mousedown", 95, 300);
    mouse(b, "mouseup", 95, 300);
    EXPECT_EQ(events(a).size(), 1u);
    EXPECT_EQ(events(b).size(), 1u) << "renamed, the box edits the list of its new name";
    EXPECT_EQ(list_of(b), list_of(make("@name elsewhere")));
}

TEST_F(NoteLaneTest, AListThatGoesAwayLeavesTheBoxWithoutOne)
{
    object *box = make("@name gone");
    void *h = add(box, {1000, 60, 64, 100, 1, 1});
    ASSERT_NE(h, nullptr);
    object_method(box, S("selectall"));
    zirerare_freelists();
    // With a list, Escape is handled and returns 1; the 0 here shows that the key handler gives up
    // before it looks at the character.
    EXPECT_EQ(key(box, 27), 0) << "keys do nothing without a list";
    EXPECT_EQ(key(box, '+'), 0);
    mouse(box, "mousedown", 95, 455);
    // The press still switches readonly on and the release switches it off again, list or no list.
    // Otherwise a list lost in mid-gesture would leave the box read-only.
    EXPECT_EQ(object_attr_getlong(box, S("readonly")), 1);
    mouse(box, "mousedrag", 120, 400, 1);
    mouse(box, "mouseup", 95, 455);
    EXPECT_EQ(object_attr_getlong(box, S("readonly")), 0);
    listen(box);
    mouse(box, "mousemove", 95, 455);
    EXPECT_EQ(heard, std::vector<std::string>{}) << "no pointer position without a list";
    wheel(box, 0, 0, -1);
    // The default offset of 24 plus ten semitones for one wheel step. Scrolling changes the box's
    // own attributes and needs no list.
    EXPECT_EQ(object_attr_getfloat(box, S("offset_y")), 34) << "the wheel still scrolls";
    // These have no result to compare; the test is that they return with no list bound.
    for (const char *m : {"cut", "copy", "paste", "selectall"}) object_method(box, S(m));
}

// ---- mouse ----

TEST_F(NoteLaneTest, AClickOnEmptySpaceMakesANoteThatTheDragLengthens)
{
    object *box = make();
    listen(box);
    mouse(box, "mousedown", 95, 455);
    EXPECT_EQ(object_attr_getlong(box, S("readonly")), 1);
    // x 95 is (95 - 45) / 50 = 1 second. y 455 is pitch 60.6, and the note takes the whole
    // semitone below. Velocity 64, duration 100 ms and track 1 are the defaults.
    ASSERT_EQ(events(box), (std::vector<std::vector<double>>{{1000, 60, 64, 100, 1, 1, 0, 0}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"o1 list 1000 60 64 100 1 1 0 0",
                                               "selected 1000 60 64 100 1 1 0 0"}));
    mouse(box, "mousedrag", 145, 455);
    // The press already gave the note 100 ms and the drag adds 1000 to it.
    EXPECT_EQ(events(box)[0][3], 1100) << "50 pixels are a second";
    mouse(box, "mousedrag", 45, 455);
    // 50 pixels left of the press would give 100 - 1000 = -900 ms, which is raised to the minimum
    // of 5.
    EXPECT_EQ(events(box)[0][3], 5) << "never shorter than 5 ms";
    mouse(box, "mouseup", 45, 455);
    EXPECT_EQ(object_attr_getlong(box, S("readonly")), 0);

    // x 20 is left of the keyboard's edge at 45, and y 10 is inside the ruler's 21 pixels.
    mouse(box, "mousedown", 20, 455);
    mouse(box, "mouseup", 20, 455);
    mouse(box, "mousedown", 95, 10);
    mouse(box, "mouseup", 95, 10);
    EXPECT_EQ(events(box).size(), 1u) << "the keyboard and the ruler make no notes";
}

TEST_F(NoteLaneTest, NewNotesGoToTheFirstVisibleTrackFromNewEventTrack)
{
    object *box = make("@new_event_track 3 @track4visible 0 @track5visible 0");
    mouse(box, "mousedown", 95, 455);
    mouse(box, "mouseup", 95, 455);
    ASSERT_EQ(events(box).size(), 1u);
    // new_event_track counts from 0, the visibility attributes from 1. The value 3 thus means
    // track 4; tracks 4 and 5 are hidden, so the note gets 6, in both of its track values.
    EXPECT_EQ(events(box)[0], (std::vector<double>{1000, 60, 64, 100, 6, 6, 0, 0}));

    object *hidden = make("@new_event_track 30 @track31visible 0 @track32visible 0");
    mouse(hidden, "mousedown", 95, 455);
    mouse(hidden, "mouseup", 95, 455);
    // The search doesn't start over at track 1, although tracks 1 to 30 are visible here. With 31
    // and 32 hidden, no note is made.
    EXPECT_TRUE(events(hidden).empty()) << "every track from new_event_track on is hidden";
}

struct ZoneCase {
    double duration;  // ms; 20 ms are a pixel
    double at;        // pixels from the note's start
    const char *zone;
};

class NoteLaneZones : public NoteLaneTest, public ::testing::WithParamInterface<ZoneCase> {};

// A press on a note at 1000 ms (x 95) on pitch 60, then a drag 10 pixels right and up.
TEST_P(NoteLaneZones, WherePressedDecidesWhatTheDragChanges)
{
    const ZoneCase &c = GetParam();
    object *box = make();
    add(box, {1000, 60, 64, c.duration, 1, 1});
    // 10 pixels to the right are 200 ms, and y 455 to 445 is one semitone up. The press keeps its
    // distance from the note's start, so only the zone decides the outcome.
    drag(box, 95 + c.at, 455, 105 + c.at, 445);
    const std::vector<double> ev = events(box).at(0);
    const std::string zone = c.zone;
    EXPECT_NEAR(ev[3], zone == "duration" ? c.duration + 200 : c.duration, 1e-9) << c.at;
    EXPECT_NEAR(ev[0], zone == "onset" ? 1200 : 1000, 1e-9) << c.at;
    // 61.6 is the pitch under the pointer at the end of the drag: 46.1 + (600 - 445) / 10. A moved
    // note isn't rounded to a whole semitone.
    EXPECT_NEAR(ev[1], zone == "onset" ? 61.6 : 60, 1e-9) << c.at;
    EXPECT_NEAR(ev[2], zone == "velocity" ? 67 : 64, 1e-9) << c.at;
}

// A note of 2000 ms is 100 pixels wide: the head takes the first 25, the tail the last 10, and
// velocity lies between, with pixel 25 already part of it. A note of 400 ms is 20 pixels wide,
// less than 25 + 10, so the handles share it in the same proportion: the head gets 20 * 25 / 35 =
// 14.29 pixels and the tail the rest. Hence 14 moves the note, 14.5 lengthens it, and no velocity
// zone is left.
INSTANTIATE_TEST_SUITE_P(Notes, NoteLaneZones,
                         ::testing::Values(ZoneCase{2000, 95, "duration"}, ZoneCase{2000, 91, "duration"},
                                           ZoneCase{2000, 89, "velocity"}, ZoneCase{2000, 50, "velocity"},
                                           ZoneCase{2000, 25, "velocity"}, ZoneCase{2000, 24, "onset"},
                                           ZoneCase{2000, 1, "onset"}, ZoneCase{400, 15, "duration"},
                                           ZoneCase{400, 14.5, "duration"}, ZoneCase{400, 14, "onset"},
                                           ZoneCase{400, 1, "onset"}));

TEST_F(NoteLaneTest, AGroupDraggedLeftStopsAtTimeZero)
{
    object *box = make();
    add(box, {200, 60, 64, 200, 1, 1});
    add(box, {500, 62, 64, 200, 1, 1});
    // The note is 200 ms or 10 pixels wide, so its head is 10 * 25 / 35 = 7.1 pixels.
    mouse(box, "mousedown", 58, 455);  // 3 pixels into the first note: its head
    mouse(box, "mouseup", 58, 455);
    mouse(box, "mousedown", 73, 435, 2);  // Shift adds the second
    mouse(box, "mouseup", 73, 435, 2);
    mouse(box, "mousedown", 58, 455);  // a plain press on one of several keeps both
    mouse(box, "mousedrag", 43, 455);
    std::vector<std::vector<double>> ev = events(box);
    // 15 pixels left would be 300 ms, but the first note has only 200 ms to go. The whole group
    // moves by 200, which keeps the 300 ms between the two onsets.
    EXPECT_EQ(ev[0][0], 0);
    EXPECT_EQ(ev[1][0], 300);
    EXPECT_EQ(ev[0][1], 60) << "the pitch moves only as the pointer does";
    EXPECT_EQ(ev[1][1], 62);
    // Dragging on past the stop changes nothing more, so the second note doesn't close up on the
    // first.
    mouse(box, "mousedrag", 28, 455);
    mouse(box, "mouseup", 28, 455);
    ev = events(box);
    EXPECT_EQ(ev[0][0], 0);
    EXPECT_EQ(ev[1][0], 300);
}

TEST_F(NoteLaneTest, AShiftClickOnASelectedNoteDeselectsIt)
{
    object *box = make();
    add(box, {1000, 60, 64, 2000, 1, 1});
    add(box, {1000, 64, 90, 2000, 1, 1});
    listen(box);
    // The notes are 100 pixels wide, so x 145 falls in the velocity zone. Press and release
    // without a drag only change the selection.
    mouse(box, "mousedown", 145, 455);
    mouse(box, "mouseup", 145, 455);
    mouse(box, "mousedown", 145, 415, 2);
    mouse(box, "mouseup", 145, 415, 2);
    EXPECT_EQ(last_of(heard, "o1"), "o1 list 1000 60 64 2000 1 1 0 0") << "the first selected is sent";
    mouse(box, "mousedown", 145, 455, 2);
    mouse(box, "mouseup", 145, 455, 2);
    EXPECT_EQ(last_of(heard, "o1"), "o1 list 1000 64 90 2000 1 1 0 0") << "only the second is left";
    // The key works on the selection and so shows what is in it: the second note grows by the
    // default step of 250 ms, the deselected one stays at 2000.
    EXPECT_EQ(key(box, '+'), 1);
    EXPECT_EQ(events(box)[0][3], 2000);
    EXPECT_EQ(events(box)[1][3], 2250);
}

TEST_F(NoteLaneTest, AShiftDragSelectsTheVisibleNotesInsideTheBand)
{
    object *box = make("@track2visible 0");
    add(box, {1000, 60, 64, 100, 1, 1});
    add(box, {1200, 61, 64, 100, 2, 2});
    add(box, {1500, 62, 64, 100, 1, 1});
    add(box, {3000, 60, 64, 100, 1, 1});
    listen(box);
    drag(box, 80, 480, 130, 420, 2);  // 700 … 1700 ms, pitches 58.1 … 64.1
    EXPECT_EQ(heard, std::vector<std::string>{}) << "a rubber band sends nothing";
    EXPECT_EQ(key(box, '+'), 1);
    std::vector<double> durations;
    for (const auto &ev : events(box)) durations.push_back(ev[3]);
    // The selection is read from what '+' lengthens. The second note is on a hidden track and the
    // fourth starts at 3000 ms, past the band's right edge, so both keep 100.
    EXPECT_EQ(durations, (std::vector<double>{350, 100, 350, 100}));
}

TEST_F(NoteLaneTest, CommandDragAndTheWheelPanAndZoom)
{
    object *box = make("@offset_x 1");
    drag(box, 100, 100, 50, 110, 1);
    // 50 pixels to the left are one second later. 10 pixels down are one semitone, and since
    // offset_y counts from the top pitch, it goes down from 24 to 23.
    EXPECT_DOUBLE_EQ(object_attr_getfloat(box, S("offset_x")), 2);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(box, S("offset_y")), 23);
    EXPECT_TRUE(events(box).empty()) << "a command press makes no note";

    struct Case {
        long mods;
        double dx, dy;
        double offset_x, offset_y, zoom_x, zoom_y;
    };
    // Without modifiers a step is worth 10: 0.05 takes 0.5 s off offset_x and -1 adds 10
    // semitones. Shift (2) makes the steps ten times finer. With 8 the wheel zooms by 0.1 a step,
    // with 8 + 2 by 0.01, and the two axes go in opposite directions for the same sign. The small
    // 0.05 in the first row keeps offset_x above its lower limit of 0.
    const Case cases[] = {
        {0, 0.05, -1, 0.5, 34, 1, 1},
        {2, 1, -1, 0, 25, 1, 1},
        {8, 1, 1, 1, 24, 0.9, 1.1},
        {10, 1, 1, 1, 24, 0.99, 1.01},
    };
    for (const Case &c : cases) {
        object *b = make("@offset_x 1");
        wheel(b, c.mods, c.dx, c.dy);
        EXPECT_NEAR(object_attr_getfloat(b, S("offset_x")), c.offset_x, 1e-9) << c.mods;
        EXPECT_NEAR(object_attr_getfloat(b, S("offset_y")), c.offset_y, 1e-9) << c.mods;
        EXPECT_NEAR(object_attr_getfloat(b, S("zoom_x")), c.zoom_x, 1e-9) << c.mods;
        EXPECT_NEAR(object_attr_getfloat(b, S("zoom_y")), c.zoom_y, 1e-9) << c.mods;
        // The wheel has no release event, so readonly has to be off again when the call returns.
        EXPECT_EQ(object_attr_getlong(b, S("readonly")), 0);
    }
}

TEST_F(NoteLaneTest, ThePointerGoesOutOfTheLeftOutlet)
{
    object *box = make();
    listen(box);
    mouse(box, "mousemove", 95, 461);
    EXPECT_EQ(heard, (std::vector<std::string>{"o0 list 1000 60", "position 1000 60"}));
}

// ---- keys ----

TEST_F(NoteLaneTest, KeysNudgeLengthenAndDeleteTheSelection)
{
    struct Case {
        long character;
        long handled;
        std::vector<double> after;  // empty: removed
    };
    // Time moves in steps of 250 ms and pitch in steps of 1. '-' would take 100 ms to -150, so it
    // stops at the minimum of 5. 28 to 31 are left, right, up and down, judged by what they
    // change.
    const Case cases[] = {
        {'+', 1, {1000, 60, 64, 350}},
        {'=', 1, {1000, 60, 64, 350}},
        {'-', 1, {1000, 60, 64, 5}},
        {28, 1, {750, 60, 64, 100}},
        {29, 1, {1250, 60, 64, 100}},
        {30, 1, {1000, 61, 64, 100}},
        {31, 1, {1000, 59, 64, 100}},
        {8, 1, {}},
        {127, 1, {}},
        {'q', 0, {1000, 60, 64, 100}},
    };
    for (const Case &c : cases) {
        object *box = make();
        add(box, {1000, 60, 64, 100, 1, 1});
        object_method(box, S("selectall"));
        EXPECT_EQ(key(box, c.character), c.handled) << c.character;
        const auto ev = events(box);
        if (c.after.empty()) {
            EXPECT_TRUE(ev.empty()) << c.character;
        } else {
            ASSERT_EQ(ev.size(), 1u) << c.character;
            // Only onset, pitch, velocity and duration are compared, because the table leaves out
            // the tracks and the two last values.
            EXPECT_EQ(std::vector<double>(ev[0].begin(), ev[0].begin() + 4), c.after) << c.character;
        }
    }

    object *box = make("@nudgetime 100 @nudgepitch 12");
    add(box, {50, 60, 64, 100, 1, 1});
    object_method(box, S("selectall"));
    // A step of 100 from an onset of 50 stops at 0 instead of going to -50.
    EXPECT_EQ(key(box, 28), 1);
    EXPECT_EQ(key(box, 30), 1);
    const auto moved = events(box);
    EXPECT_EQ(std::vector<double>(moved[0].begin(), moved[0].begin() + 2), (std::vector<double>{0, 72}));
    // Escape counts as handled, while the '+' after it finds an empty selection and returns 0.
    // That 0 marks a key the box didn't use.
    EXPECT_EQ(key(box, 27), 1) << "Escape empties the selection";
    EXPECT_EQ(key(box, '+'), 0) << "nothing selected, nothing handled";
}

// ---- edit commands and list ----

TEST_F(NoteLaneTest, CopyCutAndPasteAtThePointer)
{
    object *box = make();
    add(box, {1000, 60, 64, 100, 1, 1});
    add(box, {1500, 64, 80, 100, 2, 2});
    listen(box);
    object_method(box, S("selectall"));
    object_method(box, S("copy"));
    mouse(box, "mousemove", 145, 461);  // 2000 ms, pitch 60
    heard.clear();
    object_method(box, S("paste"));
    auto ev = events(box);
    ASSERT_EQ(ev.size(), 4u);
    // The earliest onset and the highest pitch of the copied notes go to the pointer. The onsets
    // 1000 and 1500 become 2000 and 2500, and the pitches 60 and 64 become 56 and 60, so the notes
    // keep their distances.
    EXPECT_TRUE(near(ev[2], {2000, 56, 64, 100, 1, 1, 0, 0}));
    EXPECT_TRUE(near(ev[3], {2500, 60, 80, 100, 2, 2, 0, 0}));
    EXPECT_EQ(heard, std::vector<std::string>{}) << "the edit commands send nothing";

    object_method(box, S("cut"));  // the pasted notes, now selected
    // Pasting replaces the selection, so the cut takes the two new notes and leaves the two
    // originals.
    EXPECT_EQ(events(box).size(), 2u);
    mouse(box, "mouseleave", 0, 0);
    object_method(box, S("paste"));  // cut notes paste; the pointer outside means (0, 0)
    ev = events(box);
    ASSERT_EQ(ev.size(), 4u);
    // The display point (0, 0) is (0 - 45) / 50 = -0.9 s and pitch 46.1 + 600 / 10 = 106.1.
    // Pasting doesn't stop at time 0, so the notes start at -900 and -400 and come first in the
    // list.
    EXPECT_NEAR(ev[0][0], -900, 1e-9);
    EXPECT_NEAR(ev[0][1], 102.1, 1e-9);
    EXPECT_NEAR(ev[1][0], -400, 1e-9);
    EXPECT_NEAR(ev[1][1], 106.1, 1e-9);
}

TEST_F(NoteLaneTest, SelectAllTakesHiddenTracksAndListOverwritesTheSelection)
{
    object *box = make("@track2visible 0");
    add(box, {1000, 60, 64, 100, 1, 1});
    add(box, {1500, 64, 80, 300, 2, 2});
    object_method(box, S("selectall"));
    const auto send_list = [&](const char *text) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, text), RUV_ERR_NONE);
        typedmess(box, S("list"), ac, av);
        sysmem_freeptr(av);
    };
    // Nine values and three values are both ignored; the event data needs exactly eight.
    send_list("0 60 100 500 1 1 0 0 9");
    send_list("0 60 100");
    EXPECT_EQ(events(box)[0][0], 1000) << "only lists of eight change notes";
    send_list("0 60 100 500 1 1 0 0");
    const std::vector<double> same{0, 60, 100, 500, 1, 1, 0, 0};
    // Both notes take on all eight values, the one on the hidden track as well, because selectall
    // took it in.
    EXPECT_EQ(events(box), (std::vector<std::vector<double>>{same, same}));
    send_list("10 go 100 500 1 1 0 0");
    EXPECT_EQ(events(box)[0][1], 0) << "a symbol reads as 0";
}

TEST_F(NoteLaneTest, CommandsAndAssistance)
{
    object *box = make();
    using Enabled = long (*)(object *, symbol *);
    auto enabled = reinterpret_cast<Enabled>(zgetfn(box, S("getcommandenabled")));
    ASSERT_NE(enabled, nullptr);
    for (const char *c : {"cut", "copy", "paste", "selectall"}) EXPECT_EQ(enabled(box, S(c)), 1) << c;
    EXPECT_EQ(enabled(box, S("undo")), 0);
    const auto assist = [&](long io, long index) {
        char text[512] = "";
        // The two numbers travel as pointer-sized arguments, since object_method passes on untyped
        // values. The first picks inlet (1) or outlet (2), the second counts from 0.
        object_method(box, S("assist"), nullptr, reinterpret_cast<void *>(io),
                      reinterpret_cast<void *>(index), text);
        return std::string(text);
    };
    EXPECT_EQ(assist(1, 0), "Messages to notelane");
    EXPECT_EQ(assist(2, 0), "Live location of the mouse in terms of the notelane zoom and offset");
    EXPECT_EQ(assist(2, 1), "Selected event data");
}

// ---- the stand-in event list ----

TEST_F(NoteLaneTest, TheEventListKeepsOnsetOrderAndRemovedHandles)
{
    object *box = make("@name standin");
    object *l = list_of(box);
    // Added out of order on purpose: the onsets 500, 100, 500 have to come back as first, late,
    // tie.
    void *late = add(box, {500, 60, 64, 100, 1, 1});
    void *first = add(box, {100, 62, 64, 1000, 1, 1});
    void *tie = add(box, {500, 64, 64, 100, 1, 1});
    EXPECT_EQ(NL(zirerareeventlist_getsize)(l), 3);
    EXPECT_EQ(NL(zirerareeventlist_getid)(l, NL(zirerareeventlist_getindex)(l, 0)), first);
    EXPECT_EQ(NL(zirerareeventlist_getid)(l, NL(zirerareeventlist_getindex)(l, 1)), late)
        << "ties keep insertion order";
    EXPECT_EQ(NL(zirerareeventlist_getid)(l, NL(zirerareeventlist_getindex)(l, 2)), tie);
    EXPECT_EQ(NL(zirerareeventlist_getindex)(l, 3), nullptr);
    double duration = 0;
    NL(zirerareeventlist_getduration)(l, &duration);
    // The length is the latest end, not the end of the last event: the first note ends at 100 +
    // 1000 = 1100, the two later ones at 600.
    EXPECT_EQ(duration, 1100);

    // A note covers its pitch up to the next semitone and its onset up to its end, so 60.7 at 550
    // ms hits the one at pitch 60, which lasts from 500 to 600.
    double t = 550, p = 60.7;
    EXPECT_EQ(NL(zirerareeventlist_find)(l, &t, &p), late);
    t = 650;
    EXPECT_EQ(NL(zirerareeventlist_find)(l, &t, &p), nullptr) << "over by then";
    linklist *found = linklist_new();
    linklist_flags(found, 2);
    double t0 = 0, t1 = 500, p0 = 61, p1 = 64;
    EXPECT_EQ(NL(zirerareeventlist_find_region)(l, found, &t0, &t1, &p0, &p1), 0);
    // Both ends of the ranges count: the note at onset 500 and pitch 64 lies on two limits and is
    // found. The one at pitch 60 is below the range.
    EXPECT_EQ(linklist_getsize(found), 2);
    object_free(found);

    // Value 0 is the onset. Changing it sorts the list anew, so an index read earlier may now mean
    // another event, while the handle still means the same one.
    NL(zirerareeventlist_modifyeventvalue)(l, first, 0, 900);
    EXPECT_EQ(NL(zirerareeventlist_getid)(l, NL(zirerareeventlist_getindex)(l, 2)), first) << "moved behind";
    NL(zirerareeventlist_removeevent)(l, late);
    EXPECT_EQ(NL(zirerareeventlist_getsize)(l), 2);
    double copy[8] = {};
    // This lets cut notes be pasted later: the clipboard can go on using handles of events that
    // have left the list.
    EXPECT_EQ(NL(zirerareeventlist_getcopy)(l, late, copy), 0) << "a removed event can still be copied";
    EXPECT_EQ(copy[0], 500);
    double values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Changes to a removed event are ignored, and removing it twice doesn't lower the count again.
    // The copy below still has the old pitch of 60, not 2 or 99.
    NL(zirerareeventlist_modifyevent)(l, late, values);
    NL(zirerareeventlist_modifyeventvalue)(l, late, 1, 99);
    NL(zirerareeventlist_removeevent)(l, late);
    EXPECT_EQ(NL(zirerareeventlist_getsize)(l), 2) << "a removed event stays removed and unchanged";
    EXPECT_EQ(NL(zirerareeventlist_getcopy)(l, late, copy), 0);
    EXPECT_EQ(copy[1], 60);
    int unknown = 0;
    // An address the list didn't hand out gives an error here and null from getid, so it can be
    // told from a removed event, which still copies with 0.
    EXPECT_NE(NL(zirerareeventlist_getcopy)(l, &unknown, copy), 0) << "a handle it never gave out";
    EXPECT_EQ(NL(zirerareeventlist_getid)(l, reinterpret_cast<double *>(&unknown)), nullptr);
}

}  // namespace
