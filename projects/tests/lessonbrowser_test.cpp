// Tests of the lesson catalogue over packages made in the package roots: what a
// harvest gathers and in which order, the lessons the user has been shown, enabling a
// package harvesting again, a rebuild while a lesson's work patcher is open, and the
// browser's squares answering the state and showing the lesson clicked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/browser_standin.h"
#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// The tests compare symbols by pointer, as find does with titles, so they rely on equal texts
// giving the same symbol.
symbol *S(const char *s)
{
    return gensym(s);
}

// The buffer starts empty, so a lookup that writes nothing gives an empty string.
std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

// The extra text is spliced in right after the sequence number, so it must begin with a comma and
// hold whole JSON members. With title A, sequence 1 and the extra member "level": "advanced", the
// result is {"metadata": {"title": "A", "sequence": 1, "level": "advanced"}}. Titles are not
// escaped.
std::string lesson_text(const char *title, long sequence, const char *extra = "")
{
    return std::string(R"({"metadata": {"title": ")") + title + R"(", "sequence": )" +
           std::to_string(sequence) + extra + "}}";
}

// Gives each test an empty packages folder. A test writes its files there, calls
// packages_path_build so that the packages are known, and only then harvests.
class Catalogue : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override
    {
        root = fs::path(standard(PATH_FOLDER_RESOURCES)) / "packages";
        fs::create_directories(root);
        // Empty preferences go in before startup, so a package switched off by one test does not
        // begin the next one switched off.
        packages_prefdict_update(dictionary_new());
        packages_startup();
        jpatcher_api_init();
    }
    void TearDown() override
    {
        lessonbrowserglobal_cleanup();
        // With an error code, a missing root ends the loop at once where the other form would
        // throw during teardown.
        std::error_code ec;
        for (const auto &package : fs::directory_iterator(root, ec))
            for (const char **folder = packages_getsearchpaths(); *folder; ++folder) {
                // Each existing package folder is taken off the search list while it is still on
                // disk. After remove_all the is_directory test would fail and the entry would stay
                // behind for the next test.
                short id = 0;
                if (fs::is_directory(package.path() / *folder, ec) &&
                    path_frompathname((package.path() / *folder).c_str(), &id, nullptr) == 0)
                    path_remove(PATH_LIST_SEARCH, id, 1);
            }
        fs::remove_all(root, ec);
        packages_prefdict_update(dictionary_new());
        packages_path_build();
    }

    void write(const fs::path &file, const std::string &text)
    {
        // The stream is a temporary, so the file is closed and complete when this returns.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Keeps the catalogue's own order, so comparing the result with a list checks order, number
    // and titles together.
    static std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (long i = 0; i < lessonbrowser_lessoncount(); ++i)
            out.push_back(lessonbrowser_getlesson(i)->title->name);
        return out;
    }

    // Gives the first lesson of that title, or null. The pointer is for the present catalogue:
    // look the lesson up again after a harvest, since a rebuild can put another object in its
    // place.
    static lesson *find(const char *title)
    {
        for (long i = 0; i < lessonbrowser_lessoncount(); ++i)
            if (lessonbrowser_getlesson(i)->title == S(title)) return lessonbrowser_getlesson(i);
        return nullptr;
    }
};

// Lessons are ordered by sequence, lowest first, with -1 ahead of 0. Equal sequences go by title
// without regard to case: alpha comes before Beta, though a plain byte comparison would put the
// capital B first.
TEST_F(Catalogue, AHarvestGathersTheLessonsOfEveryEnabledPackageInLessonOrder)
{
    write(root / "Kit" / "lessons" / "two.ruvlesson", lesson_text("Two", 2));
    write(root / "Kit" / "lessons" / "deep" / "deeper" / "beta.ruvlesson", lesson_text("Beta", -1));
    write(root / "Kit" / "lessons" / "notes.txt", "not a lesson");
    // The JSON stops in the middle. This file must cost one console line and no other lesson.
    write(root / "Kit" / "lessons" / "broken.ruvlesson", "{\"metadata\": ");
    // A name that goes on after .ruvlesson is still gathered: One is in the expected list.
    write(root / "Other" / "lessons" / "one.ruvlesson.bak", lesson_text("One", 1));
    write(root / "Other" / "lessons" / "alpha.ruvlesson", lesson_text("alpha", -1));
    write(root / "Off" / "lessons" / "hidden.ruvlesson", lesson_text("Hidden", 0));
    packages_path_build();
    // Switched off before the first harvest, so Hidden is absent from the first list and present
    // in the second.
    packages_enablepackage_internal(S("Off"), 0, 0);

    ConsoleCapture console;
    lessonbrowserglobal_harvest();
    EXPECT_EQ(titles(), (std::vector<std::string>{"alpha", "Beta", "One", "Two"}));
    const std::vector<std::string> errors = console.texts(1);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "lesson broken.ruvlesson: can't open"), errors.end());

    // Enabling the package harvests again, with its lesson.
    packages_enablepackage_internal(S("Off"), 1, 0);
    // Runs the queued work, which must happen before the titles are read again.
    sched_dequeue();
    EXPECT_EQ(titles(), (std::vector<std::string>{"alpha", "Beta", "Hidden", "One", "Two"}));
    // Five lessons have the indexes 0 to 4, so 5 and -1 are the nearest ones outside and answer
    // null.
    EXPECT_EQ(lessonbrowser_getlesson(5), nullptr);
    EXPECT_EQ(lessonbrowser_getlesson(-1), nullptr);
}

TEST_F(Catalogue, LessonsTheUserWasShownAreNotNew)
{
    write(root / "Kit" / "lessons" / "seen.ruvlesson", lesson_text("Seen", 1, R"(, "id": "seen_id")"));
    write(root / "Kit" / "lessons" / "fresh.ruvlesson", lesson_text("Fresh", 2, R"(, "id": "fresh_id")"));
    write(root / "Kit" / "lessons" / "anon.ruvlesson", lesson_text("Anon", 3));
    packages_path_build();
    // Known lessons are kept as a dictionary keyed by lesson id. It has to be in the preferences
    // before the harvest that sets isnew.
    dictionary *known = dictionary_new();
    dictionary_appendlong(known, S("seen_id"), 1);
    dictionary_appenddictionary(simpleprefs_dictionary(), S("knownlessons"),
                                reinterpret_cast<object *>(known));

    lessonbrowserglobal_harvest();
    EXPECT_EQ(find("Seen")->isnew, 0);
    EXPECT_EQ(find("Fresh")->isnew, 1);
    EXPECT_EQ(find("Anon")->isnew, 1);

    // As at quit: every lesson with an id is known from then on; one without stays new.
    lessonbrowser_saveknownlessons();
    lessonbrowserglobal_harvest();
    EXPECT_EQ(find("Fresh")->isnew, 0);
    EXPECT_EQ(find("Anon")->isnew, 1);
    object *stored = nullptr;
    ASSERT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), S("knownlessons"), &stored), 0);
    // The two entries are seen_id and fresh_id. Anon has no id to be stored under.
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<dictionary *>(stored)), 2);
}

TEST_F(Catalogue, ARebuildKeepsALessonWhoseWorkPatcherIsOpen)
{
    // Dropping the last brace reopens the outer object, so that "files" lands beside "metadata"
    // and not inside it. The two braces at the end of the added text close "files" and the whole
    // document.
    write(root / "Kit" / "lessons" / "work.ruvlesson",
          lesson_text("Work", 1).substr(0, lesson_text("Work", 1).size() - 1) +
              R"(, "files": {"start_patcher": "lessonstart.ruvpat"}})");
    write(root / "Kit" / "patchers" / "lessonstart.ruvpat", R"({"patcher": {"boxes": []}})");
    write(root / "More" / "lessons" / "more.ruvlesson", lesson_text("More", 2));
    packages_path_build();
    // More stays off for the first harvest, so that enabling it later is a reason to rebuild.
    packages_enablepackage_internal(S("More"), 0, 0);
    lessonbrowserglobal_harvest();
    lesson *before = find("Work");
    ASSERT_NE(before, nullptr);
    lesson_show(before);
    ASSERT_NE(before->workpatcher, nullptr) << "the start patcher opens as the work patcher";
    object *patcher = before->workpatcher;

    // Enabling another package with lessons rebuilds the catalogue.
    packages_enablepackage_internal(S("More"), 1, 0);
    sched_dequeue();
    ASSERT_NE(find("More"), nullptr);
    lesson *after = find("Work");
    ASSERT_NE(after, nullptr);
    // Both objects exist at this point: the catalogue holds the new one, while the old one lives
    // on because of its open patcher.
    EXPECT_NE(after, before);
    EXPECT_EQ(before->workpatcher, patcher) << "the lesson in use is still whole";
    long state = -1;
    lesson_status(after, nullptr, &state);
    EXPECT_EQ(state, LESSON_STATE_INPROGRESS) << "its successor knows its work patcher is open";
    lesson_show(after);
    EXPECT_EQ(after->workpatcher, nullptr) << "showing it brings the open one forward";

    // When the work patcher closes, the left lesson lets go of it and goes.
    object_free(patcher);
    // Read before the queue runs, because the old lesson goes away there and must not be touched
    // afterwards.
    EXPECT_EQ(before->workpatcher, nullptr);
    sched_dequeue();
    lesson_status(after, nullptr, &state);
    EXPECT_NE(state, LESSON_STATE_INPROGRESS);
}

TEST_F(Catalogue, TheBrowsersSquaresAnswerTheStateOfTheirLessons)
{
    write(root / "Kit" / "lessons" / "a.ruvlesson", lesson_text("A", 1, R"(, "level": "advanced")"));
    write(root / "Kit" / "lessons" / "b.ruvlesson", lesson_text("B", 2, R"(, "level": "advanced")"));
    packages_path_build();
    lessonbrowserglobal_harvest();
    auto *browser = static_cast<object *>(object_new_typed(S("nobox"), S("lessonbrowser"), 0, nullptr));
    ASSERT_NE(browser, nullptr);
    // The harvest comes first, since the browser's filtered list is counted right after this
    // refresh.
    typedmess(browser, S("refresh"), 0, nullptr);
    EXPECT_EQ(lessonbrowser_filteredcount(browser), 2);
    EXPECT_EQ(lessonbrowser_filteredlesson(browser, 1)->title, S("B"));
    EXPECT_EQ(lessonbrowser_filteredlesson(browser, 2), nullptr);
    struct Case {
        long level, index, answer;
    };
    // State + 1; a square with no lesson behind it answers 1.
    const Case cases[] = {{2, 0, 1}, {2, 1, 1}, {2, 2, 1}, {0, 0, 1}, {5, 0, 1}, {2, -1, 1}};
    // All six rows expect 1, so a lesson in state 0 and a square without a lesson give the same
    // answer. The numbers travel as pointer-sized arguments and the answer comes back the same
    // way.
    for (const Case &c : cases)
        EXPECT_EQ(
            reinterpret_cast<long>(object_method(browser, S("getstate"), reinterpret_cast<void *>(c.level),
                                                 reinterpret_cast<void *>(c.index))),
            c.answer)
            << c.level << " " << c.index;
    object_free(browser);
}

TEST_F(Catalogue, SearchingForMoreLessonsOpensThePackageManagersStore)
{
    std::vector<std::string> heard;
    apptest::browser_standin([&](long argc, atom *argv) {
        for (long i = 0; i < argc; ++i)
            heard.push_back(atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i)->name
                                                                 : std::to_string(atom_getlong(argv + i)));
    });
    auto *browser = static_cast<object *>(object_new_typed(S("nobox"), S("lessonbrowser"), 0, nullptr));
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(object_commandenabled(browser, S("searchlessons")), 0);
    atom result;
    object_handlecommand(browser, S("searchlessons"), 0, nullptr, &result);
    // The %3A is a URL-encoded colon, so the search text reads categories:lessons. The last item
    // shows as "0" because atoms that are not symbols are written as whole numbers.
    EXPECT_EQ(heard, (std::vector<std::string>{"#store/search/categories%3Alessons", "pman", "0"}));
    apptest::browser_standin(nullptr);
    object_free(browser);
}

}  // namespace
