// Tests of the activity calendar on a clock the tests set: events recorded and read back
// across a restart, the relative date ranges, the search lessons use for their state,
// and calendar files that are damaged.
#include "ruv/calendar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "projects/calendar_internal.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

// Shared by every test in this program: test_clock hands it to the calendar as the present time.
// SetUp does not reset it, so a test whose result depends on today must set it, directly or
// through record.
uint64_t g_now = 0;
uint64_t test_clock()
{
    return g_now;
}

uint64_t seconds_at(int year, int month, int day, int hour, int minute)
{
    t_datetime d{year, month, day, hour, minute, 0, 0};
    return systime_datetoseconds(&d);
}

// No zero padding, so 2 March 2024 reads "2024-3-2", while the calendar file's keys are padded as
// in "2024-03-14". Expected dates compared with this must be written unpadded.
std::string date_text(const t_datetime &d)
{
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

fs::path prefs_folder()
{
    short path = 0;
    char full[MAX_PATH_CHARS] = {};
    if (preferences_path("", 1, &path) != 0) return {};
    path_toabsolutesystempath(path, "", full);
    return fs::path(full);
}

// Reads in binary so that two readings can be compared byte for byte. A file that cannot be opened
// gives an empty string, not a failure.
std::string read_file(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test an empty calendar and three real files to record, since calendar_addevent
// refuses a path with no file behind it. The calendar is loaded again on its first use after
// calendar_shutdown, which the tests use as a restart.
class Calendar : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        // The recent-file lists must be ready first, because nothing is recorded without them. The
        // calendar is shut down before its file is removed, so that events of an earlier test do
        // not stay in memory.
        recent_init();
        calendar_shutdown();
        fs::remove(prefs_folder() / CALENDAR_FILENAME);
        calendar_detail::set_clock(test_clock);
        // The process id keeps the scratch files of test programs running side by side apart.
        folder = fs::temp_directory_path() / ("calendartest_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char *name : {"intro.ruvlesson", "synth.ruvlesson", "song.ruvpat"})
            std::ofstream(folder / name) << "{}";
    }
    void TearDown() override
    {
        calendar_shutdown();
        // Takes the test clock out again, so that later users of the calendar in this process do
        // not read g_now.
        calendar_detail::set_clock(nullptr);
        fs::remove_all(folder);
        fs::remove(prefs_folder() / CALENDAR_FILENAME);
    }

    // Moves the clock to the event's time and leaves it there, so a test that needs another
    // present time afterwards must set g_now again. A failed assertion here ends only this helper;
    // the test itself runs on.
    void record(uint64_t when, const char *file, const char *type, const char *kind)
    {
        g_now = when;
        ASSERT_EQ(calendar_addevent((folder / file).c_str(), file, gensym(type), gensym(kind)), 0);
    }

    // The kinds recorded on the date, in order.
    std::vector<std::string> kinds_on(int year, int month, int day)
    {
        // Only the year, month and day matter for the lookup. A failed lookup gives an empty list,
        // so callers cannot tell it from a day without events.
        t_datetime d{year, month, day, 0, 0, 0, 0};
        long count = 0;
        datedevent **events = nullptr;
        std::vector<std::string> kinds;
        if (calendar_lookup(calendar_get(), &d, &count, &events) == 0)
            for (long i = 0; i < count; ++i) kinds.push_back(events[i]->kind->name);
        return kinds;
    }
};

// Records two events on one day and one on the next, checks the text on disk, then drops the
// calendar and checks that everything comes back from the file alone.
TEST_F(Calendar, EventsSurviveARestartWithTheirDaysAndTimes)
{
    record(seconds_at(2024, 3, 14, 10, 0), "intro.ruvlesson", "lesson", "lesson");
    record(seconds_at(2024, 3, 14, 11, 0), "song.ruvpat", "document", "document");
    record(seconds_at(2024, 3, 15, 9, 30), "intro.ruvlesson", "lesson", "completed_lesson");
    const std::string written = read_file(prefs_folder() / CALENDAR_FILENAME);
    EXPECT_NE(written.find("\"2024-03-14\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"timestring\""), std::string::npos) << written;

    calendar_shutdown();  // as at quit; the next use reads the file as at start
    EXPECT_EQ(kinds_on(2024, 3, 14), (std::vector<std::string>{"lesson", "document"}));
    EXPECT_EQ(kinds_on(2024, 3, 15), std::vector<std::string>{"completed_lesson"});
    t_datetime d{2024, 3, 15, 0, 0, 0, 0};
    long count = 0;
    datedevent **events = nullptr;
    ASSERT_EQ(calendar_lookup(calendar_get(), &d, &count, &events), 0);
    // The time must come back to the second, 9:30 on the 15th, and not just as the day it is filed
    // under.
    EXPECT_EQ(events[0]->time, static_cast<int64_t>(seconds_at(2024, 3, 15, 9, 30)));
    EXPECT_EQ(std::string(string_getptr(events[0]->pathname)), (folder / "intro.ruvlesson").string());

    // Reading did not write: the file is as it was until the next change.
    EXPECT_EQ(read_file(prefs_folder() / CALENDAR_FILENAME), written);
    // A change after a restart writes the file anew, so the days loaded from it must be written
    // along with the new one: the 14th still has its two events after another restart.
    record(seconds_at(2024, 3, 16, 8, 0), "synth.ruvlesson", "lesson", "lesson");
    calendar_shutdown();
    EXPECT_EQ(kinds_on(2024, 3, 14).size(), 2u);
    EXPECT_EQ(kinds_on(2024, 3, 16), std::vector<std::string>{"lesson"});
}

// One event is kept per file and type for a day. The replacement goes to the end: lesson at 9:00,
// document at 9:01, then completed_lesson at 9:02 leaves document, completed_lesson.
TEST_F(Calendar, ASameDayEventReplacesTheEarlierOneOfItsFileAndType)
{
    const uint64_t day = seconds_at(2024, 5, 2, 9, 0);
    record(day, "intro.ruvlesson", "lesson", "lesson");
    record(day + 60, "intro.ruvlesson", "document", "document");  // another type: kept
    record(day + 120, "intro.ruvlesson", "lesson", "completed_lesson");
    EXPECT_EQ(kinds_on(2024, 5, 2), (std::vector<std::string>{"document", "completed_lesson"}));
    // Opening the finished lesson again that day must not lose its completion.
    record(day + 180, "intro.ruvlesson", "lesson", "lesson");
    EXPECT_EQ(kinds_on(2024, 5, 2), (std::vector<std::string>{"document", "completed_lesson"}));
    // Today is 2 May here because the last record left the clock at 9:03 that day; 2 is the answer
    // for a day with a completed lesson.
    EXPECT_EQ(calendar_todayisspecial(), 2);
    // The file saved after each change holds the day as the calendar does.
    calendar_shutdown();
    EXPECT_EQ(kinds_on(2024, 5, 2), (std::vector<std::string>{"document", "completed_lesson"}));
}

TEST_F(Calendar, NothingIsRecordedForAFileThatIsNotThereOrBeforeStartUp)
{
    g_now = seconds_at(2024, 5, 2, 9, 0);
    EXPECT_NE(
        calendar_addevent((folder / "gone.ruvlesson").c_str(), "gone", gensym("lesson"), gensym("lesson")),
        0);
    // Nor while the recent-file lists are still being read at start.
    recent_shutdown();
    // This file does exist, so the refusal can only come from the recent-file lists being shut
    // down.
    EXPECT_NE(
        calendar_addevent((folder / "song.ruvpat").c_str(), "song", gensym("document"), gensym("document")),
        0);
    recent_init();
    EXPECT_TRUE(kinds_on(2024, 5, 2).empty());
    // Looking up the day has loaded the calendar by now, and neither that nor the two refused
    // events may create the file.
    EXPECT_FALSE(fs::exists(prefs_folder() / CALENDAR_FILENAME));
}

TEST_F(Calendar, RangesGoBackWholeDaysFromNow)
{
    struct Case {
        const char *range;
        std::vector<std::string> dates;
    };
    // 00:30 on 2 March 2024 (a leap year): "yesterday" is already 1 March.
    const uint64_t now = seconds_at(2024, 3, 2, 0, 30);
    // Dates run from the newest back. With now on 2 March, last2weeks covers 7 to 13 days ago, 24
    // down to 18 February, so it shares its first date with 7daysago. A range that has no dates
    // and an unknown name both succeed with an empty list.
    const Case cases[] = {
        {"today", {"2024-3-2"}},
        {"yesterday", {"2024-3-1"}},
        {"2daysago", {"2024-2-29"}},
        {"7daysago", {"2024-2-24"}},
        {"last2weeks",
         {"2024-2-24", "2024-2-23", "2024-2-22", "2024-2-21", "2024-2-20", "2024-2-19", "2024-2-18"}},
        {"morethan30days", {}},
        {"nonsense", {}},
    };
    g_now = now;
    for (const Case &c : cases) {
        long count = 0;
        t_datetime *dates = nullptr;
        ASSERT_EQ(calendar_rangetodatetimes(gensym(c.range), &count, &dates), 0) << c.range;
        std::vector<std::string> got;
        for (long i = 0; i < count; ++i) got.push_back(date_text(dates[i]));
        // The caller owns the array. The pointer starts as null and may still be null when the
        // count is zero.
        if (dates) sysmem_freeptr(dates);
        EXPECT_EQ(got, c.dates) << c.range;
    }
    long count = 0;
    t_datetime *dates = nullptr;
    calendar_rangetodatetimes(gensym("last30days"), &count, &dates);
    // This range covers 14 to 29 days ago, which makes 16 dates: 17 February down to 2 February.
    ASSERT_EQ(count, 16);
    EXPECT_EQ(date_text(dates[0]), "2024-2-17");
    EXPECT_EQ(date_text(dates[15]), "2024-2-2");
    sysmem_freeptr(dates);

    // Events of 7 days ago count in "7daysago" and in "last2weeks"; the n-th item walks
    // the dates in range order.
    record(now - 7 * 86400, "intro.ruvlesson", "lesson", "lesson");
    // Nine days before now is 22 February, inside last2weeks but not 7daysago. The song follows
    // five seconds later, which puts it second on that day.
    record(now - 9 * 86400, "synth.ruvlesson", "lesson", "lesson");
    record(now - 9 * 86400 + 5, "song.ruvpat", "document", "document");
    // record left the clock on 22 February, and the ranges below would be counted from there
    // without this.
    g_now = now;
    t_calendar *x = calendar_get();
    EXPECT_EQ(calendar_numitemsinrange(x, gensym("7daysago")), 1);
    EXPECT_EQ(calendar_numitemsinrange(x, gensym("last2weeks")), 3);
    EXPECT_EQ(calendar_numitemsinrange(x, gensym("today")), 0);
    datedevent *e = nullptr;
    // Positions start at 0: the intro of the 24th is 0, the synth lesson of the 22nd is 1 and the
    // song is 2. Position 3 is past the end and must leave the caller's pointer alone.
    ASSERT_EQ(calendar_getnthiteminrange(x, gensym("last2weeks"), 2, &e), 0);
    EXPECT_STREQ(e->kind->name, "document");
    datedevent *untouched = e;
    EXPECT_NE(calendar_getnthiteminrange(x, gensym("last2weeks"), 3, &e), 0);
    EXPECT_EQ(e, untouched);
}

// The events are not recorded in date order, as 3 April comes before 2 April, so newest and oldest
// must follow the dates and not the order of recording.
TEST_F(Calendar, SearchFindsTheDayAndKindOfALesson)
{
    record(seconds_at(2024, 4, 1, 10, 0), "intro.ruvlesson", "lesson", "lesson");
    record(seconds_at(2024, 4, 1, 11, 0), "intro.ruvlesson", "lesson", "completed_lesson");
    record(seconds_at(2024, 4, 3, 10, 0), "intro.ruvlesson", "lesson", "lesson");
    record(seconds_at(2024, 4, 2, 10, 0), "synth.ruvlesson", "lesson", "lesson");
    record(seconds_at(2024, 4, 5, 10, 0), "synth.ruvlesson", "lesson", "lesson");
    struct Case {
        const char *file;
        long flags;
        const char *preferred;
        ruv_err result;
        const char *kind;
        const char *date;
    };
    // A preferred kind wins over a newer event: the intro gives its completion on 1 April, not 3
    // April. Without flags the newest is found. The synth lesson was never completed, so the
    // preference falls back to its oldest event, 2 April.
    const Case cases[] = {
        {"intro.ruvlesson", CALENDAR_SEARCH_PREFERKIND, "completed_lesson", 0, "completed_lesson",
         "2024-4-1"},
        {"intro.ruvlesson", 0, nullptr, 0, "lesson", "2024-4-3"},
        {"synth.ruvlesson", CALENDAR_SEARCH_PREFERKIND, "completed_lesson", 0, "lesson", "2024-4-2"},
        {"synth.ruvlesson", CALENDAR_SEARCH_OLDESTFIRST, nullptr, 0, "lesson", "2024-4-2"},
        {"song.ruvpat", 0, nullptr, -1, nullptr, "0-0-0"},
    };
    for (const Case &c : cases) {
        // Both results start with values no case expects, so a search that fails must be seen to
        // clear them: the date to zeros and the kind to null.
        t_datetime date{1, 1, 1, 0, 0, 0, 0};
        symbol *kind = c.preferred ? gensym(c.preferred) : gensym("junk");
        EXPECT_EQ(calendar_search(c.file, gensym("lesson"), c.flags, &date, &kind), c.result) << c.file;
        EXPECT_EQ(kind ? std::string(kind->name) : std::string(), c.kind ? c.kind : "") << c.file;
        EXPECT_EQ(date_text(date), c.date) << c.file;
    }
}

TEST_F(Calendar, DamagedFilesGiveOneLineAndKeepWhatTheyHeld)
{
    struct Case {
        std::string text;
        std::vector<std::string> kinds;  // on 2024-03-14 after reading
        bool kept;                       // the whole file set aside
    };
    const std::string event =
        R"({"timestring": "%T", "pathname": "/tmp/a.ruvlesson", "name": "a", "kind": "lesson", "type": "lesson"})";
    // Replaces the four characters of the quoted placeholder, quotes included, so the caller
    // supplies a whole JSON value: a quoted string, an array or an object.
    auto with_time = [&](const std::string &time) {
        std::string e = event;
        return e.replace(e.find("\"%T\""), 4, time);
    };
    const std::string good = with_time("\"" + std::to_string(seconds_at(2024, 3, 14, 12, 0)) + "\"");
    // The first text is sound JSON but not a dictionary and the second breaks off, so both files
    // are set aside whole. The third holds one good event among four bad ones and a day that is
    // not a list; only the good one is kept.
    const Case cases[] = {
        {"[1, 2, 3]", {}, true},
        {"{\"2024-03-14\": [", {}, true},
        {("{\"2024-03-14\": [" + good + ", 7, " + with_time("[1]") + ", " + with_time("\"12abc\"") + ", " +
          with_time("{}") + "], \"2024-03-15\": \"x\"}"),
         {"lesson"},
         false},
    };
    for (const Case &c : cases) {
        calendar_shutdown();
        // Matches by the start of the name, which also clears the copies set aside by the previous
        // case; they would upset the count below.
        for (const auto &entry : fs::directory_iterator(prefs_folder()))
            if (entry.path().filename().string().rfind(CALENDAR_FILENAME, 0) == 0) fs::remove(entry.path());
        std::ofstream(prefs_folder() / CALENDAR_FILENAME) << c.text;
        // The file is read on the first lookup, not at shutdown, so the capture must exist before
        // kinds_on. One line is expected however many entries are bad, as in the third case.
        ConsoleCapture cap;
        EXPECT_EQ(kinds_on(2024, 3, 14), c.kinds) << c.text;
        EXPECT_EQ(cap.texts().size(), 1u) << c.text;
        // Counts files that share the start of the calendar's name, are not the calendar itself
        // and hold exactly the damaged text, so nothing the user had is lost.
        long aside = 0;
        for (const auto &entry : fs::directory_iterator(prefs_folder())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(CALENDAR_FILENAME, 0) == 0 && name != CALENDAR_FILENAME &&
                read_file(entry.path()) == c.text)
                ++aside;
        }
        EXPECT_EQ(aside, c.kept ? 1 : 0) << c.text;
    }
}

// All the events share one second but each has its own path, so the rule of one event per file and
// type cannot merge them. The files are not created: loading does not drop events for that.
TEST_F(Calendar, ManyEventsLoad)
{
    std::string text = "{\"2024-03-14\": [";
    const uint64_t t = seconds_at(2024, 3, 14, 12, 0);
    for (int i = 0; i < 10000; ++i) {
        if (i) text += ",";
        text += R"({"timestring": ")" + std::to_string(t) + R"(", "pathname": "/tmp/f)" + std::to_string(i) +
                R"(.ruvpat", "name": "f", "kind": "document", "type": "document"})";
    }
    text += "]}";
    std::ofstream(prefs_folder() / CALENDAR_FILENAME) << text;
    EXPECT_EQ(kinds_on(2024, 3, 14).size(), 10000u);
}

}  // namespace
