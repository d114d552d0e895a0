// Tests of lessons read from small lesson documents in a scratch folder: times in every
// form, the stops and numbers of steps, metadata defaults and levels, documents and
// steps of the wrong kind, the topic index, the catalogue's order, the drawer's sizes,
// page names that would leave the lesson's folder, and the states the calendar gives.
#include "ruv/lesson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_files.h"
#include "projects/calendar_internal.h"
#include "ruv/atom.h"
#include "ruv/calendar.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

dictionary *parse(const std::string &text)
{
    // The dictionary outlives the reader that made it, and the caller must free it. Text that
    // isn't a dictionary records a failure and gives null, so callers check the result before
    // using it.
    jsonreader *r = jsonreader_new();
    atom result{};
    const long err = jsonreader_parse(r, text.c_str(), &result);
    object_free(r);
    if (err != 0 || !atomisdictionary(&result)) {
        ADD_FAILURE() << "not a dictionary: " << text;
        return nullptr;
    }
    return static_cast<dictionary *>(result.value.v_obj);
}

class Lessons : public ::testing::Test {
protected:
    fs::path folder;
    short id = 0;
    // The lessons TearDown frees. A test that frees one itself must take it out first, or it would
    // be freed twice.
    std::vector<lesson *> made;

    void SetUp() override
    {
        lesson_initclass();
        folder = ruvtest::scratch_folder("lessontest");
        id = ruvtest::folder_id(folder);
    }
    void TearDown() override
    {
        for (lesson *x : made) object_free(x);
        fs::remove_all(folder);
    }

    // Writes the document and opens it through the folder's path id. A name used again overwrites
    // the file, while lessons opened from it earlier stay in the list. A refused document gives
    // null and isn't recorded.
    lesson *open(const std::string &name, const std::string &text)
    {
        ruvtest::write_file(folder / name, text);
        lesson *x = lesson_open(name.c_str(), id, 0);
        if (x) made.push_back(x);
        return x;
    }
};

TEST_F(Lessons, TimesOfEveryAtomType)
{
    struct Case {
        const char *value;  // JSON text of the "t" entry
        double ms;
        size_t errors;
    };
    // Text is minutes, seconds and hundredths: "1:30:50" is 90 seconds and 500 ms, or 90500, and
    // "0:0:3" is 30 ms, not 300. Plain numbers are milliseconds. Unreadable text such as "x:7"
    // gives 0 silently, but a dictionary or an array also costs an error line.
    const Case cases[] = {
        {"\"1:30:50\"", 90500, 0}, {"\"2:5\"", 125000, 0}, {"2500", 2500, 0}, {"12.5", 12.5, 0},
        {"\"x:7\"", 0, 0},         {"{\"a\": 1}", 0, 1},   {"[1, 2]", 0, 1},  {"\"0:0:3\"", 30, 0},
    };
    for (const Case &c : cases) {
        dictionary *d = parse(std::string("{\"t\": ") + c.value + "}");
        ASSERT_NE(d, nullptr);
        // Made after the parsing and counted before the absent key is asked for, so the count
        // covers just the one lesson_gettime call.
        ConsoleCapture console;
        EXPECT_DOUBLE_EQ(lesson_gettime(d, S("t")), c.ms) << c.value;
        EXPECT_EQ(console.texts(1).size(), c.errors) << c.value;
        EXPECT_DOUBLE_EQ(lesson_gettime(d, S("absent")), 0) << "an absent key";
        object_free(d);
    }
}

TEST_F(Lessons, StepsTakeTheirStopsAndNumbersFromTheDocument)
{
    lesson *x = open("steps.ruvlesson", R"({
        "files": {"movie": "intro.mov"},
        "steps": [
            {"start": 0, "description": "first", "comment": "c1", "name": "ignored.html"},
            {"start": 10000, "number": 7},
            {"start": "0:20:0", "stop": 25000},
            {"start": 22000}
        ]})");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(lesson_getstepcount(x), 4);
    struct Expect {
        double start, stop;
        long number;
    };
    // A step without a stop ends where the next begins, and the last gets -1. The third keeps its
    // own stop of 25000 although the next starts at 22000. A missing number is the step's place
    // counted from 1, so the step after number 7 is 3, not 8.
    const Expect expect[] = {{0, 10000, 1}, {10000, 20000, 7}, {20000, 25000, 3}, {22000, -1, 4}};
    for (long i = 0; i < 4; ++i) {
        lessonstep *s = lesson_getstep(x, i);
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(s->start, expect[i].start) << i;
        EXPECT_DOUBLE_EQ(s->stop, expect[i].stop) << i;
        EXPECT_EQ(s->number, expect[i].number) << i;
        EXPECT_EQ(s->name, S("")) << "a movie lesson's steps have no page";
    }
    EXPECT_STREQ(lesson_getstep(x, 0)->description, "first");
    EXPECT_STREQ(lesson_getstep(x, 0)->comment, "c1");
    EXPECT_STREQ(lesson_getstep(x, 1)->comment, "");
    EXPECT_EQ(x->moviebased, 1);
    // Nothing past either end of the steps.
    EXPECT_EQ(lesson_getstep(x, 4), nullptr);
    EXPECT_EQ(lesson_getstep(x, -1), nullptr);
}

TEST_F(Lessons, HtmlLessonsReadTheirPagesAndALessonMayHaveNoSteps)
{
    // An empty movie name counts as no movie, so the lesson is read as one of pages and its steps
    // keep their names.
    lesson *html = open("html.ruvlesson", R"({
        "files": {"movie": "", "html": "pages", "htmlintro": "intro.html"},
        "steps": [{"name": "one.html"}, {"name": "two.html"}]})");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->moviebased, 0);
    EXPECT_EQ(html->htmlfolder, S("pages"));
    EXPECT_EQ(html->htmlintro, S("intro.html"));
    ASSERT_EQ(lesson_getstepcount(html), 2);
    EXPECT_EQ(lesson_getstep(html, 1)->name, S("two.html"));

    // An empty list, no list and a value of the wrong type all open as a lesson with no steps, so
    // code using a lesson can't count on a first step.
    for (const char *text : {R"({"steps": []})", R"({})", R"({"steps": "none"})"}) {
        lesson *empty = open("empty.ruvlesson", text);
        ASSERT_NE(empty, nullptr) << text;
        EXPECT_EQ(lesson_getstepcount(empty), 0) << text;
        EXPECT_EQ(lesson_getstep(empty, 0), nullptr) << text;
    }
}

TEST_F(Lessons, MetadataHasItsDefaultsAndItsLevels)
{
    lesson *bare = open("bare.ruvlesson", "{}");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->title, S(""));
    EXPECT_STREQ(bare->description, "");
    EXPECT_EQ(bare->level, 0);
    EXPECT_EQ(bare->sequence, 0);
    EXPECT_EQ(bare->estimatedtime, 0);
    EXPECT_EQ(bare->id, S(""));
    // The patchers and the cover image are null when absent, while the other names checked here
    // are the empty symbol. Code that uses them has to test for the right one.
    EXPECT_EQ(bare->startpatcher, nullptr);
    EXPECT_EQ(bare->endpatcher, nullptr);
    EXPECT_EQ(bare->coverimage, nullptr);
    EXPECT_EQ(bare->movie, S(""));
    EXPECT_EQ(bare->filename, S("bare.ruvlesson"));
    EXPECT_EQ(bare->path, id);

    // A level that isn't known falls back to 0, so "expert" can't be told from "intro" or from a
    // lesson that names no level.
    const std::pair<const char *, long> levels[] = {
        {"intro", 0}, {"intermediate", 1}, {"advanced", 2}, {"expert", 0}};
    for (const auto &[level, value] : levels) {
        lesson *x = open("level.ruvlesson", std::string(R"({"metadata": {"level": ")") + level +
                                                R"(", "title": "Filters", "sequence": -1,
            "estimated_time": 12, "description": "About filters", "id": "filt",
            "minwidth": 300, "maxwidth": 400},
            "files": {"start_patcher": "start.ruvpat", "end_patcher": "end.ruvpat",
            "coverimage": "cover.png"}})");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->level, value) << level;
        EXPECT_EQ(x->title, S("Filters"));
        EXPECT_EQ(x->sequence, -1);
        EXPECT_EQ(x->estimatedtime, 12);
        EXPECT_STREQ(x->description, "About filters");
        EXPECT_EQ(x->id, S("filt"));
        EXPECT_EQ(x->minwidth, 300);
        EXPECT_EQ(x->maxwidth, 400);
        EXPECT_EQ(x->startpatcher, S("start.ruvpat"));
        EXPECT_EQ(x->endpatcher, S("end.ruvpat"));
        EXPECT_EQ(x->coverimage, S("cover.png"));
    }
}

TEST_F(Lessons, DocumentsAndStepsOfTheWrongKindTakeTheDefaultsWithOneLineEach)
{
    struct Case {
        const char *name;
        const char *text;
        bool opens;
        size_t errors;
    };
    // A document that isn't a dictionary doesn't open at all. Inside one, each bad value costs one
    // line and takes its default: in the last row the title, the sequence and the step's start
    // make three.
    const Case cases[] = {
        {"array.ruvlesson", "[1, 2, 3]", false, 0},
        {"number.ruvlesson", "42", false, 0},
        {"broken.ruvlesson", "{\"metadata\": ", false, 0},
        {"meta.ruvlesson", R"({"metadata": [1], "files": "x"})", true, 2},
        {"steps.ruvlesson", R"({"steps": [3, {"start": 500}, "x"]})", true, 2},
        {"fields.ruvlesson", R"({"metadata": {"title": 5, "sequence": "two"}, "steps": [{"start": {}}]})",
         true, 3},
    };
    for (const Case &c : cases) {
        ConsoleCapture console;
        lesson *x = open(c.name, c.text);
        const std::vector<std::string> errors = console.texts(1);
        if (!c.opens) {
            EXPECT_EQ(x, nullptr) << c.name;
            ASSERT_FALSE(errors.empty()) << c.name;
            // Only the last line is fixed, so others, such as one on the JSON itself, may come
            // before it.
            EXPECT_EQ(errors.back(), std::string("lesson ") + c.name + ": can't open");
            continue;
        }
        ASSERT_NE(x, nullptr) << c.name;
        EXPECT_EQ(errors.size(), c.errors) << c.name;
    }
    // The refused documents never entered the list, so the last two entries are the lessons of the
    // last two cases.
    lesson *steps = made[made.size() - 2];
    // Entries that aren't steps still keep their places, so the good step stays at index 1 and the
    // numbers after it don't shift.
    ASSERT_EQ(lesson_getstepcount(steps), 3);
    EXPECT_DOUBLE_EQ(lesson_getstep(steps, 0)->start, 0);
    EXPECT_DOUBLE_EQ(lesson_getstep(steps, 0)->stop, 500) << "the next step's start";
    EXPECT_DOUBLE_EQ(lesson_getstep(steps, 1)->stop, 0) << "the next is no step: its start is 0";
    EXPECT_EQ(lesson_getstep(steps, 2)->number, 3);
    EXPECT_STREQ(lesson_getstep(steps, 2)->description, "");
    lesson *fields = made.back();
    EXPECT_EQ(fields->title, S(""));
    EXPECT_EQ(fields->sequence, 0);
    EXPECT_DOUBLE_EQ(lesson_getstep(fields, 0)->start, 0);
}

TEST_F(Lessons, TheTopicIndexHoldsReferencesOnly)
{
    // "zz_audio" is listed twice and after "zz_synthesis", to show that the index below holds it
    // once and in sorted order.
    lesson *a = open("a.ruvlesson", R"({"metadata": {"topics": ["zz_synthesis", "zz_audio", "zz_audio"]}})");
    lesson *b = open("b.ruvlesson", R"({"metadata": {"topics": ["zz_video"]}})");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(lesson_hastopic(a, S("zz_audio")), 1);
    EXPECT_EQ(lesson_hastopic(a, S("zz_video")), 0);
    EXPECT_EQ(lesson_hastopic(b, S("zz_video")), 1);
    EXPECT_EQ(lesson_hastopic(a, S("zz_never_named")), 0);

    long count = 0;
    symbol **topics = nullptr;
    // The array is the caller's to free; the symbols in it are not.
    lesson_gettopics(&count, &topics);
    std::vector<std::string> ours;
    // The index is shared by all lessons in the process, so only the names with this test's prefix
    // are compared.
    for (long i = 0; i < count; ++i)
        if (std::string(topics[i]->name).rfind("zz_", 0) == 0) ours.push_back(topics[i]->name);
    if (topics) sysmem_freeptr(topics);
    EXPECT_EQ(ours, (std::vector<std::string>{"zz_audio", "zz_synthesis", "zz_video"}));

    // A freed lesson leaves every list; the topic stays.
    made.erase(std::find(made.begin(), made.end(), b));
    object_free(b);
    // The new lesson may be given the address of the freed one. A reference left behind under
    // "zz_video" would then make it seem to have that topic.
    lesson *c = open("c.ruvlesson", "{}");
    EXPECT_EQ(lesson_hastopic(c, S("zz_video")), 0);
    lesson_gettopics(&count, &topics);
    EXPECT_TRUE(std::any_of(topics, topics + count, [](symbol *s) { return s == S("zz_video"); }));
    sysmem_freeptr(topics);
}

TEST_F(Lessons, LessonsWithoutASequenceComeFirstInTitleOrder)
{
    lesson *two = open("two.ruvlesson", R"({"metadata": {"sequence": 2, "title": "Two"}})");
    lesson *beta = open("beta.ruvlesson", R"({"metadata": {"sequence": -1, "title": "Beta"}})");
    lesson *one = open("one.ruvlesson", R"({"metadata": {"sequence": 1, "title": "One"}})");
    lesson *alpha = open("alpha.ruvlesson", R"({"metadata": {"sequence": -1, "title": "alpha"}})");
    std::vector<lesson *> all{two, beta, one, alpha};
    // std::sort needs a strict order, in which two equal items never come before each other.
    // Asking both ways gives one even where lesson_order answers yes in both directions for a tie.
    std::sort(all.begin(), all.end(),
              [](lesson *a, lesson *b) { return lesson_order(a, b) && !lesson_order(b, a); });
    // "alpha" comes before "Beta" although a capital B sorts lower as a character, so case doesn't
    // count in titles. A sequence of -1 stands for none.
    EXPECT_EQ(all, (std::vector<lesson *>{alpha, beta, one, two}));
}

TEST_F(Lessons, TheDrawerTakesItsWidthFromTheWorkArea)
{
    EXPECT_EQ(lesson_defaultdrawerwidth(1400), 500);
    EXPECT_EQ(lesson_defaultdrawerwidth(1000), 380);
    struct Case {
        long minwidth, maxwidth, area, view;
        long newview, drawer;
    };
    // The room is the area less the view, and a limit of 0 is no limit. Where neither limit takes
    // effect the drawer gets the default for the area: 500 at 1440, 380 at 1000.
    const Case cases[] = {
        {300, 0, 1440, 1200, 1140, 300},  // room 240: the view gives up the 60 missing
        {0, 200, 1440, 1200, 1200, 200},  // room 240 is more than the maximum
        {200, 0, 1440, 1200, 1200, 500},  // room enough for the minimum
        {0, 0, 1000, 600, 600, 380},
        {0, 500, 1000, 600, 600, 380},  // room 400 is not more than the maximum
    };
    for (const Case &c : cases) {
        // Made without a document and not entered in the fixture's list, so the loop frees it
        // itself.
        lesson *x = lesson_new();
        x->minwidth = c.minwidth;
        x->maxwidth = c.maxwidth;
        long view = 0, drawer = 0;
        lesson_drawersize(x, c.area, c.view, &view, &drawer);
        EXPECT_EQ(view, c.newview) << c.minwidth << " " << c.maxwidth;
        EXPECT_EQ(drawer, c.drawer) << c.minwidth << " " << c.maxwidth;
        object_free(x);
    }
}

TEST_F(Lessons, PageNamesStayInsideTheContentFolder)
{
    ruvtest::touch(folder / "pages" / "one.html");
    ruvtest::touch(folder / "pages" / "deep" / "two.html");
    // This file exists beside the content folder, so the names that lead to it are refused for
    // leaving the folder and not for want of a file.
    ruvtest::touch(folder / "secret.html");
    lesson *x = open("html.ruvlesson", R"({"files": {"html": "pages"}})");
    ASSERT_NE(x, nullptr);
    // Must come before lesson_contentpathname: it finds the content folder and sets contentpath,
    // which the page names are then taken from.
    ASSERT_EQ(lesson_resolvecontenturl(x), 0);
    EXPECT_NE(x->contentpath, 0);
    struct Case {
        const char *name;
        bool inside;
    };
    // What counts is where a name ends up, not how it starts: "deep/../../secret.html" goes into a
    // folder of the lesson first and is still refused. A backslash separates folders too, and an
    // empty name is no page.
    const Case cases[] = {
        {"one.html", true},
        {"deep/two.html", true},
        {"../secret.html", false},
        {"/etc/passwd", false},
        {"deep/../../secret.html", false},
        {"..", false},
        {"..\\secret.html", false},
        {"", false},
    };
    for (const Case &c : cases) {
        char full[MAX_PATH_CHARS] = "untouched";
        ConsoleCapture console;
        const long err = lesson_contentpathname(x, c.name, full);
        EXPECT_EQ(err == 0, c.inside) << c.name;
        if (c.inside)
            EXPECT_EQ(fs::path(full), folder / "pages" / c.name) << c.name;
        else
            EXPECT_EQ(console.texts(1).size(), 1u) << c.name;
    }
    // The folder itself must be beside the lesson.
    for (const char *bad : {"../pages", "/tmp", "missing"}) {
        lesson *y = open("bad.ruvlesson", std::string(R"({"files": {"html": ")") + bad + R"("}})");
        ASSERT_NE(y, nullptr);
        EXPECT_NE(lesson_resolvecontenturl(y), 0) << bad;
        // After a failure contentpath stays 0, which is how a lesson without a usable content
        // folder can be told.
        EXPECT_EQ(y->contentpath, 0) << bad;
    }
}

uint64_t g_now = 0;
// The calendar reads its time here, so a test moves to another day by adding seconds to g_now.
uint64_t test_clock()
{
    return g_now;
}

TEST_F(Lessons, StatesComeFromTheCalendarAndTheOpenWorkPatcher)
{
    recent_init();
    // The calendar has to start empty, or an entry for this lesson saved by an earlier run would
    // spoil the first state. It is shut down and its file removed before the first event is added.
    calendar_shutdown();
    short prefs = 0;
    char full[MAX_PATH_CHARS] = {};
    ASSERT_EQ(preferences_path("", 1, &prefs), 0);
    path_toabsolutesystempath(prefs, "", full);
    fs::remove(fs::path(full) / CALENDAR_FILENAME);
    calendar_detail::set_clock(test_clock);
    t_datetime day{2024, 6, 3, 10, 0, 0, 0};
    g_now = systime_datetoseconds(&day);

    lesson *x = open("statetest.ruvlesson", R"({"metadata": {"title": "State"}})");
    ASSERT_NE(x, nullptr);
    // Starts at a value that is no state, so the check below also shows that lesson_status wrote
    // one.
    long state = -1;
    t_datetime date{};
    // The answer tells whether a date goes with the state: 0 here and for a lesson in progress, 1
    // for one started or completed.
    EXPECT_EQ(lesson_status(x, &date, &state), 0);
    EXPECT_EQ(state, LESSON_STATE_NOTSTARTED);
    // The second argument is 0 for opening the lesson and 1 for completing it.
    lesson_addevent(x, 0);
    EXPECT_EQ(lesson_status(x, &date, &state), 1);
    EXPECT_EQ(state, LESSON_STATE_STARTED);
    EXPECT_EQ(date.day, 3);
    g_now += 86400;
    lesson_addevent(x, 1);
    g_now += 86400;
    lesson_addevent(x, 0);  // opened again later: the completion is still what counts
    EXPECT_EQ(lesson_status(x, &date, &state), 1);
    EXPECT_EQ(state, LESSON_STATE_COMPLETED);
    // The completion fell one day (86400 seconds) after the 3rd. The later opening on the 5th
    // changes neither the state nor the date.
    EXPECT_EQ(date.day, 4);
    // An open work patcher outranks even a completion. The lesson's own address serves as the
    // pointer, so it has to be reset before the fixture frees the lesson.
    x->workpatcher = reinterpret_cast<object *>(x);  // only its presence is read
    EXPECT_EQ(lesson_status(x, &date, &state), 0);
    EXPECT_EQ(state, LESSON_STATE_INPROGRESS);
    x->workpatcher = nullptr;

    const std::pair<long, const char *> texts[] = {{0, "Not Started"}, {1, "Started"}, {2, "Completed"},
                                                   {3, "In Progress"}, {4, ""},        {-1, ""}};
    // Numbers outside the four states give an empty string and not null, so the result can be
    // shown as it is.
    for (const auto &[s, text] : texts) EXPECT_STREQ(lesson_statetext(s), text) << s;

    // Shut down while the test clock is still in place; then the clock and the file go, so that
    // later tests find neither the fixed time nor these events.
    calendar_shutdown();
    calendar_detail::set_clock(nullptr);
    fs::remove(fs::path(full) / CALENDAR_FILENAME);
}

}  // namespace
