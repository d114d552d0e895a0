// The lesson list box: the row a lesson gives (its description with the estimated
// time, its state and date from the calendar), the box's answers through a stand-in
// source, and under the launcher's private X server the list component's rows, the play
// button that follows the pointer with its hit zone, and a release that shows the row's
// lesson (pictures/lesson_list.png).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/components/lessonlist_component.h"
#include "gui_display.h"
#include "objects/ui/lessonlist.h"
#include "pictures.h"
#include "projects/lessonlist_source.h"
#include "ruv/atom.h"
#include "ruv/calendar.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Checks the lesson list at three levels: the row made from a lesson file, the box that asks a
// source for its rows, and the component that draws the box's rows and follows the pointer. For
// the last two, the global source is replaced by functions that read g_rows and log shown rows in
// g_shown, so no lesson browser is needed. GuiLessonList builds on the box fixture, and its
// component must be gone before the box is freed.
symbol *S(const char *s)
{
    return gensym(s);
}

// Writes the document into the folder and opens it from there by name. The caller frees the
// lesson; null means that it did not open.
lesson *lesson_from(const fs::path &folder, const char *name, const char *json)
{
    ruvtest::write_file(folder / name, json);
    return lesson_open(name, ruvtest::folder_id(folder), 0);
}

TEST(LessonListRows, ARowShowsTheDescriptionWithItsTimeAndTheStateFromTheCalendar)
{
    jpatcher_api_init();
    lesson_initclass();
    recent_init();
    // The rows take their state and date from the calendar, so it is shut down before the cases
    // open their lessons: an event still held from another test could show up as "Started".
    calendar_shutdown();
    const fs::path folder = ruvtest::scratch_folder("lessonlist_rows");
    struct Case {
        const char *file, *json;
        bool opened;
        const char *description, *statetext;
        long state;
        bool dated;
    } cases[] = {
        {"plain.ruvlesson", R"({"metadata": {"title": "Plain", "description": "Sine waves"}})", false,
         "Sine waves", "Not Started", 0, false},
        {"timed.ruvlesson",
         R"({"metadata": {"title": "Timed", "description": "Filters", "estimated_time": 15}})", false,
         "Filters (15 minutes)", "Not Started", 0, false},
        {"opened.ruvlesson", R"({"metadata": {"title": "Opened", "description": "Delays"}})", true, "Delays",
         "Started", 1, true},
    };
    for (const Case &c : cases) {
        lesson *x = lesson_from(folder, c.file, c.json);
        ASSERT_NE(x, nullptr) << c.file;
        // This event is the one difference that matters between the cases: it moves the state from
        // 0 to 1 and gives the row a date.
        if (c.opened) lesson_addevent(x, 0);
        LessonListItem item;
        lessonlist_fillitem(x, &item);
        EXPECT_EQ(std::string(item.description), c.description) << c.file;
        EXPECT_EQ(std::string(item.statetext), c.statetext) << c.file;
        EXPECT_EQ(item.state, c.state) << c.file;
        // Reads the first character, so a row without a date must give an empty string and not a
        // null pointer.
        EXPECT_EQ(*item.datetext != 0, c.dated) << c.file << ": " << item.datetext;
        object_free(x);
    }
}

// ---- the box through a stand-in source -------------------------------------------------------

struct Row {
    const char *title, *description, *statetext, *datetext;
    long state, isnew;
};

// Rows and log are globals because the source's functions capture nothing. SetUp fills and clears
// them again for each test.
std::vector<Row> g_rows;
std::vector<long> g_shown;
object g_lesson_standin;  // what a row answers as its lesson

// Swaps the source for as long as it lives. The member initialiser copies the current functions
// before the constructor body overwrites them, and the destructor puts that copy back.
struct StandInSource {
    LessonListSource saved = lessonlist_source();
    StandInSource()
    {
        LessonListSource &s = lessonlist_source();
        s.count = [](object *) -> long { return static_cast<long>(g_rows.size()); };
        s.item = [](object *, long row, LessonListItem *item) -> object * {
            // With two rows, row 2 and row -1 give null and leave the item untouched.
            if (row < 0 || row >= static_cast<long>(g_rows.size())) return nullptr;
            const Row &r = g_rows[static_cast<size_t>(row)];
            item->title = r.title;
            item->description = r.description;
            item->statetext = r.statetext;
            item->datetext = r.datetext;
            item->state = r.state;
            item->isnew = r.isnew;
            return &g_lesson_standin;
        };
        // Logs the row without checking its range, so a row that does not exist appears in g_shown
        // unless the box itself holds it back.
        s.show = [](object *, long row) { g_shown.push_back(row); };
        s.statecolor = [](long state, jrgba *c) {
            *c = state == 2 ? jrgba{0, 0.6, 0, 1} : jrgba{0.5, 0.5, 0.5, 1};
        };
    }
    ~StandInSource() { lessonlist_source() = saved; }
};

class LessonListBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        lessonlist_initclass();
        g_rows = {{"Sines", "Sine waves", "Not Started", "", 0, 1},
                  {"Filters", "Filters (15 minutes)", "Completed", "1/2/2027", 2, 0}};
        g_shown.clear();
        dictionary *d = dictionary_sprintf("@defrect 0. 0. 400. 400.");
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The dictionary only carries the window size into the patcher's creation and is released
        // by its maker.
        object_free(d);
        box_ = newobject_sprintf(patcher_, "@ruvclass lessonlist @patching_rect 0. 0. 400. 300.");
        ASSERT_NE(box_, nullptr);
        object_attr_setobj(box_, S("browser"), patcher_);  // any browser: the source answers
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
    }
    StandInSource source_;
    object *patcher_ = nullptr, *box_ = nullptr;
};

TEST_F(LessonListBox, TheBoxAnswersFromItsSourceAndShowsOnlyRowsWithALesson)
{
    long count = 0;
    object_method(box_, S("getitemcount"), &count);
    EXPECT_EQ(count, 2);
    struct Case {
        long row;
        bool found;
        const char *title;
        long state, isnew;
    } cases[] = {{0, true, "Sines", 0, 1},
                 {1, true, "Filters", 2, 0},
                 {2, false, "unset", 0, -1},
                 {-1, false, "unset", 0, -1}};
    for (const Case &c : cases) {
        t_jsurface *image = nullptr;
        // Values that no row has, to show what the box writes. For a missing row the title and
        // isnew keep theirs, but the state must come back as 0 and not 99.
        const char *title = "unset", *description = "unset", *statetext = "unset", *datetext = "unset";
        long state = 99, isnew = -1;
        void *found = object_method(box_, S("getitem"), reinterpret_cast<void *>(c.row), &image, &title,
                                    &description, &statetext, &datetext, &state, &isnew);
        EXPECT_EQ(found != nullptr, c.found) << c.row;
        EXPECT_STREQ(title, c.title) << c.row;
        EXPECT_EQ(state, c.state) << c.row;
        EXPECT_EQ(isnew, c.isnew) << c.row;
        // Clicks rows 2 and -1 as well; the log checked after the loop must hold 0 and 1 alone.
        object_method(box_, S("itemclicked"), reinterpret_cast<void *>(c.row), nullptr, nullptr);
    }
    EXPECT_EQ(g_shown, (std::vector<long>{0, 1}));
    object_attr_setobj(box_, S("browser"), nullptr);
    // count still holds 2 from the first question, so the box has to write the 0 itself.
    object_method(box_, S("getitemcount"), &count);
    EXPECT_EQ(count, 0) << "no browser, no rows";
}

// ---- the list component ---------------------------------------------------------------------

class GuiLessonList : public LessonListBox {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        // The colours compared below come from the shipped interface, so it is read before the box
        // and its component exist.
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        LessonListBox::SetUp();
        list_ = std::make_unique<LessonListComponent>(box_);
        list_->setSize(400, 300);
        list_->refresh();
    }
    void TearDown() override
    {
        // The component was made with a pointer to the box, so it goes before the base class frees
        // the patcher and the box with it.
        list_.reset();
        LessonListBox::TearDown();
    }
    // With a name the picture is also written to a file; without one it is only a snapshot in
    // memory for reading pixels.
    juce::Image picture(const char *name = nullptr)
    {
        return name ? ruvtest::write_component_picture(*list_, name)
                    : list_->createComponentSnapshot(list_->getLocalBounds());
    }
    static juce::Colour named(const char *name)
    {
        jrgba c{};
        jcolor_getcolor(S(name), &c, nullptr);
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    }
    std::unique_ptr<LessonListComponent> list_;
};

TEST_F(GuiLessonList, RowsAlternateAndThePlayButtonFollowsThePointer)
{
    juce::Image image = picture();
    // Rows are 100 pixels tall, so y = 5 is in row 0 and y = 105 in row 1. Row 0 has the colour
    // named row2, and row 1 the one named row1.
    EXPECT_EQ(image.getPixelAt(265, 5), named("lessonbrowser_row2_background")) << "row 0";
    EXPECT_EQ(image.getPixelAt(265, 105), named("lessonbrowser_row1_background")) << "row 1";
    // If both colours were the same, the two checks above could not tell the rows apart.
    ASSERT_NE(named("lessonbrowser_row1_background"), named("lessonbrowser_row2_background"));
    // Over row 1's button: a white circle around a dark triangle.
    list_->pointerAt({340, 147}, false);
    // y = 147 falls in row 1, 47 pixels below its top, which together with x = 340 is inside the
    // button.
    EXPECT_EQ(list_->model().hoverRow(), 1);
    EXPECT_TRUE(list_->model().inButton());
    image = picture("lesson_list.png");
    const juce::Colour ring = image.getPixelAt(320, 147);  // inside the circle, left of the triangle
    EXPECT_GT(ring.getBrightness(), named("lessonbrowser_row1_background").getBrightness() - 0.01f);
    EXPECT_LT(image.getPixelAt(400 - 65, 148).getBrightness(), 0.5f) << "the triangle";
    // y = 48 is the same place in row 0 as 148 in row 1, so the two pixels differ only if the
    // button is drawn in the hovered row alone.
    EXPECT_NE(picture().getPixelAt(400 - 65, 48), image.getPixelAt(400 - 65, 148)) << "row 0 has none";
    // Off the list: no row keeps a button.
    list_->pointerAt({-5, 150}, false);
    EXPECT_EQ(list_->model().hoverRow(), -1);
    EXPECT_EQ(picture().getPixelAt(400 - 65, 148), named("lessonbrowser_row1_background"));
}

TEST_F(GuiLessonList, TheButtonsHitZoneAndAReleaseShowTheRowsLesson)
{
    picture();  // the rows learn their width when painted
    ASSERT_EQ(list_->model().rowWidth(), 400);
    // The points lie on both sides of each edge: x from 313 to 357 and y from 25 to 69 are inside,
    // while 312, 358, 24 and 70 are outside.
    struct Case {
        int x, y;
        bool inbutton;
    } cases[] = {{313, 25, true},  {312, 40, false}, {357, 69, true},
                 {358, 40, false}, {330, 24, false}, {330, 70, false}};
    for (const Case &c : cases) {
        list_->pointerAt({c.x, c.y}, false);
        EXPECT_EQ(list_->model().inButton(), c.inbutton) << c.x << "," << c.y;
        // Leaving the button does not leave the row: the hovered row stays 0 for the points
        // outside the zone too.
        EXPECT_EQ(list_->model().hoverRow(), 0);
    }
    // This point is outside the button's zone and still shows row 1. The next one is below 2 * 100
    // = 200, where no row is, and must log nothing.
    list_->releaseAt({20, 150});  // anywhere on a row
    list_->releaseAt({20, 250});  // below the rows
    EXPECT_EQ(g_shown, (std::vector<long>{1}));
}

}  // namespace
