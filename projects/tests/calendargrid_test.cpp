// Tests of the month grid: the geometry of months, the day shown in each cell, the
// arrows that move between months (no further back than January 2009), presses that
// ask the model for a day's menu only where there is activity, and the grid painted
// (pictures/calendargrid_march2024.png).
#include "ruv/calendargrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/support/standin_view.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/typedcall.h"

namespace {

// Casts by way of void (*)(void), which GCC's cast-function-type warning accepts as a match for
// any function type. The signature is lost, so the caller must pass exactly the arguments the
// function takes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A model with a completed lesson on 15 March 2024 and some activity on the 20th; it
// remembers the dates it was asked a menu for.
struct Model {
    // Must stay the first member, because a Model pointer is handed over wherever an object
    // pointer is expected.
    object ob;
    // Belongs to the fixture, which sets it right after allocation; the model must not free it.
    std::vector<std::string> *asked;
};

// Writes the state for every date, 0 included, so the caller never reads an old value: 2 is a
// completed lesson, 1 other activity.
void model_getdaystate(Model *, long year, long month, long day, long *state)
{
    *state = 0;
    if (year == 2024 && month == 3) *state = day == 15 ? 2 : day == 20 ? 1 : 0;
}

// Gives back no menu, so a press leaves only its date in the list and no pop-up has to be dealt
// with.
void model_calendarmenu(Model *x, t_datetime *date, void **menu)
{
    x->asked->push_back(std::to_string(date->year) + "-" + std::to_string(date->month) + "-" +
                        std::to_string(date->day));
    *menu = nullptr;
}

ruvclass *model_class()
{
    // Built once, on first use, so that the class is not registered again for each test that makes
    // a model.
    static ruvclass *c = [] {
        ruvclass *k = class_new("calendargrid_test_model", nullptr, nullptr, sizeof(Model), nullptr, 0);
        class_addmethod(k, M(model_getdaystate), "getdaystate", atomtype_cant, 0);
        class_addmethod(k, M(model_calendarmenu), "calendarmenu", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Opaque and all different, so one pixel tells which named colour the grid used for a cell.
const juce::Colour kSuccess{0xff20a040}, kActivity{0xff4080e0}, kBackground{0xfff8f4e0};

void set_colour(const char *name, juce::Colour c)
{
    const jrgba on{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    jcolor_new(gensym(name), &on, &on, 0, nullptr, nullptr);
}

class CalendarGridBox : public ::testing::Test {
protected:
    object *patcher = nullptr;
    object *grid = nullptr;
    Model *model = nullptr;
    std::vector<std::string> asked;
    long first = 0;  // column of the first of March 2024 in this locale

    void SetUp() override
    {
        jpatcher_api_init();
        set_colour("calendar_success", kSuccess);
        set_colour("calendar_activity", kActivity);
        set_colour("browser_background", kBackground);
        set_colour("inspector_header_background", juce::Colour(0xffdcdcdc));
        set_colour("inspector_headerline", juce::Colour(0xffb0b0b0));
        set_colour("ruvwindow_posttext", juce::Colour(0xff202020));
        set_colour("toolbar_enabled_off", juce::Colour(0xff808080));
        set_colour("toolbar_disabled_active", juce::Colour(0xffc0c0c0));
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        // At 210 by 210 each of the 7 columns is 30 wide, and the header and 6 weeks are 30 high
        // each. The mouse and pixel positions below depend on this size.
        grid = newobject_sprintf(patcher, "@ruvclass calendargrid @patching_rect 0 0 210 210");
        ASSERT_NE(grid, nullptr);
        model = static_cast<Model *>(object_alloc(model_class()));
        model->asked = &asked;
        object_attr_setobj(grid, gensym("model"), model);
        // 5 is Friday, counted from Sunday as 0. The column is 5 where weeks begin on Sunday and 4
        // where they begin on Monday, so tests address cells relative to it.
        first = calendargrid_firstcolumn(5, sysdateformat_getfirstweekday());
    }
    void TearDown() override
    {
        // The patcher that holds the grid is freed before the model, which the grid was given to
        // read from.
        if (patcher) object_free(patcher);
        if (model) object_free(model);
    }

    juce::Image paint(const char *picture = nullptr)
    {
        t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 210, 210);
        t_jgraphics *g = jgraphics_create(surface);
        auto *view = static_cast<ruvbench::StandinView *>(
            object_alloc(ruvbench::standin_view_class("calendargrid_test_view")));
        view->locked = 1;
        view->jgraphics = reinterpret_cast<object *>(g);
        object_method(grid, gensym("paint"), view);
        object_free(view);
        jgraphics_destroy(g);
        juce::Image image = surface->image.createCopy();
        jgraphics_surface_destroy(surface);
        if (picture) ruvtest::write_picture(image, picture);
        return image;
    }
    void mouse(const char *what, double x, double y)
    {
        using Mouse = void (*)(object *, object *, double, double, long);
        // Calls through the real signature so that x and y are passed as doubles; the generic call
        // used for paint would not carry them properly.
        reinterpret_cast<Mouse>(zgetfn(grid, gensym(what)))(grid, nullptr, x, y, 0);
    }
    // The arrows sit where the header was last painted: 30-high rows, text 105 wide.
    void previous_month()
    {
        paint();
        mouse("mouseup", 105 - 52.5 - 19, 15);
    }
    void next_month()
    {
        paint();
        mouse("mouseup", 105 + 52.5 + 17, 15);
    }
    void show(long year, long month)
    {
        t_datetime now{};
        systime_datetime(&now);
        // Counts the months back from today: from June 2024 to March 2024 is 0 * 12 + 3 presses.
        // It only goes back, so a month still to come leaves the grid where it began.
        for (long n = (now.year - year) * 12 + (now.month - month); n > 0; --n) previous_month();
    }
    // Cells count row by row from 0 at the top left. The two extra results are written only where
    // the caller asks for them.
    long day_of(long cell, long *inmonth = nullptr, long *state = nullptr)
    {
        long day = 0, s = 0, today = 0, in = 0;
        calendargrid_getstate(grid, cell, &day, &s, &today, &in);
        if (inmonth) *inmonth = in;
        if (state) *state = s;
        return day;
    }
};

TEST(CalendarGridGeometry, MonthsKnowTheirFirstWeekdayAndLengths)
{
    struct Case {
        long year, month, weekday, prev, days;
    };
    // Each row gives the weekday of the first (Sunday is 0), the length of the month before and
    // its own length. January must look back into the previous year, and 2000 is a leap year while
    // 1900 is not.
    const Case cases[] = {
        {2024, 3, 5, 29, 31}, {2024, 12, 0, 30, 31}, {2025, 1, 3, 31, 31},
        {2023, 3, 3, 28, 31}, {2000, 3, 3, 29, 31},  {1900, 3, 4, 28, 31},
    };
    for (const Case &c : cases) {
        long weekday = -1, prev = -1, days = -1;
        calendargrid_firstdayofmonth(c.year, c.month, &weekday, &prev, &days);
        EXPECT_EQ(weekday, c.weekday) << c.year << "-" << c.month;
        EXPECT_EQ(prev, c.prev) << c.year << "-" << c.month;
        EXPECT_EQ(days, c.days) << c.year << "-" << c.month;
    }
    // The second argument is 1 for weeks that begin on Sunday and 2 for Monday; the column is the
    // distance from that day, wrapped to stay within 0 to 6.
    EXPECT_EQ(calendargrid_firstcolumn(5, 1), 5);
    EXPECT_EQ(calendargrid_firstcolumn(5, 2), 4);
    EXPECT_EQ(calendargrid_firstcolumn(0, 2), 6);  // a Sunday ends a Monday-first week
}

TEST_F(CalendarGridBox, CellsShowTheDaysAroundTheMonth)
{
    show(2024, 3);
    long in = -1, state = -1;
    EXPECT_EQ(day_of(0, &in), 1 - first + 29);  // 25 February in a Sunday-first week
    EXPECT_EQ(in, 0);
    EXPECT_EQ(day_of(first, &in), 1);
    EXPECT_EQ(in, 1);
    // Day d sits in cell first + d - 1, so the 15th is 14 cells after the first.
    EXPECT_EQ(day_of(first + 14, &in, &state), 15);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(day_of(first + 19, &in, &state), 20);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(day_of(first + 31, &in, &state), 1);  // 1 April
    EXPECT_EQ(in, 0);
    EXPECT_EQ(state, 0);

    next_month();  // April 2024 begins on a Monday
    EXPECT_EQ(day_of(calendargrid_firstcolumn(1, sysdateformat_getfirstweekday()), &in), 1);
    EXPECT_EQ(in, 1);
}

TEST_F(CalendarGridBox, TheArrowsStopAtJanuary2009)
{
    show(2009, 1);
    previous_month();  // disabled: still January 2009, which begins on a Thursday
    long in = 0;
    // Had the arrow gone on to December 2008, which begins on a Monday, this cell would show the
    // 4th and not the 1st.
    const long thursday = calendargrid_firstcolumn(4, sysdateformat_getfirstweekday());
    EXPECT_EQ(day_of(thursday, &in), 1);
    EXPECT_EQ(in, 1);
}

TEST_F(CalendarGridBox, APressAsksForAMenuOnlyOnADayWithActivity)
{
    show(2024, 3);
    paint();
    // Presses the middle of a cell. Where weeks begin on Sunday the 15th is cell 19, column 5 of
    // row 2, which gives x 165 and y 105.
    auto press = [&](long cell) { mouse("mousedown", (cell % 7) * 30 + 15, 30 + (cell / 7) * 30 + 15); };
    press(first + 15);            // the 16th: nothing recorded
    press(first - 1);             // 29 February
    mouse("mousedown", 100, 10);  // the header
    EXPECT_TRUE(asked.empty());
    press(first + 14);
    press(first + 19);
    EXPECT_EQ(asked, (std::vector<std::string>{"2024-3-15", "2024-3-20"}));
}

TEST_F(CalendarGridBox, DaysWithActivityArePaintedInTheirColours)
{
    show(2024, 3);
    const juce::Image image = paint("calendargrid_march2024.png");
    auto at_cell = [&](long cell) {
        // Samples 4 pixels in from the cell's top left corner, which shows the fill and keeps
        // clear of the middle of the cell.
        return image.getPixelAt(int((cell % 7) * 30 + 4), int(30 + (cell / 7) * 30 + 4));
    };
    EXPECT_EQ(at_cell(first + 14), kSuccess);
    EXPECT_EQ(at_cell(first + 19), kActivity);
    EXPECT_EQ(at_cell(first + 15), kBackground);
    EXPECT_EQ(at_cell(first - 1), kBackground);
}

}  // namespace
