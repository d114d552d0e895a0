// The console list model: its filters over the console's store (text, /pattern/,
// kind, patchers, classes, objects, freed objects), incremental adds, line counts at
// a width and font, time stamps, and the gestures it hands to its box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "console_support.h"
#include "editor/console/eventviewermodel.h"
#include "editor/console/postrow.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

using namespace consoletest;

namespace {

// A box stand-in: the font attributes the model reads and the messages it sends.
struct FakeBox {
    object ob;
    symbol *fontname;
    double fontsize;
    // Held by pointer because object_alloc's memory is cast to FakeBox with no C++ constructor
    // run; new_box creates the list and free_box deletes it.
    std::vector<std::string> *heard;
};

ruvclass *s_box = nullptr;

void *plain_new()
{
    return nullptr;
}

void box_heard(FakeBox *x, const char *what)
{
    x->heard->push_back(what);
}

// Registers the class on the first call and reuses it afterwards. Release the result with
// free_box, as object_free alone would leak the list of heard messages.
FakeBox *new_box(const char *font, double size)
{
    if (!s_box) {
        s_box = class_new("consoletestbox", reinterpret_cast<method>(plain_new), nullptr, sizeof(FakeBox),
                          nullptr, 0, 0);
        class_addattr(s_box, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                             offsetof(FakeBox, fontname)));
        class_addattr(s_box, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                             offsetof(FakeBox, fontsize)));
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast to method needs.
        class_addmethod(s_box, reinterpret_cast<method>(+[](FakeBox *x, long row) {
                            x->heard->push_back("rowdoubleclicked " + std::to_string(row));
                        }),
                        "rowdoubleclicked", atomtype_cant, 0);
        // Records whether an object came with the message, not which one, so the gesture test can
        // tell a row with a sender from one without.
        class_addmethod(s_box, reinterpret_cast<method>(+[](FakeBox *x, object *obj) {
                            x->heard->push_back(obj ? "tinge object" : "tinge none");
                        }),
                        "tinge", atomtype_cant, 0);
        class_addmethod(s_box,
                        reinterpret_cast<method>(+[](FakeBox *x) { box_heard(x, "selectionchanged"); }),
                        "selectionchanged", atomtype_cant, 0);
        class_register(gensym("nobox"), s_box);
    }
    auto *b = static_cast<FakeBox *>(object_alloc(s_box));
    b->fontname = gensym(font);
    b->fontsize = size;
    b->heard = new std::vector<std::string>;
    return b;
}

void free_box(FakeBox *b)
{
    // The list goes first, since the pointer to it lives inside the object freed next.
    delete b->heard;
    object_free(b);
}

class ConsoleModelTest : public testing::Test {
protected:
    // Leaves four rows in the store, which the tests address by index: 0 and 3 come from a_ in
    // patcher_, 1 from b_ in other_, and 2 has no object. Changing the order or number of posts
    // breaks the expected rows below.
    void SetUp() override
    {
        console_ = ruvwindow_get();
        // Posts still queued from an earlier test must land before the clear; otherwise they would
        // arrive with the next run_all and shift the row indices.
        run_all();
        object_method(console_, gensym("clear"));
        box_ = new_box("Arial", 10);
        // Plain sources serve as patchers here, because the filters are given these same pointers
        // and nothing in the fixture asks for a patcher's name.
        patcher_ = &new_source()->ob;
        other_ = &new_source()->ob;
        a_ = new_source();
        b_ = new_source();
        object_obex_store(&a_->ob, gensym("#P"), patcher_);
        object_obex_store(&b_->ob, gensym("#P"), other_);
        object_post(&a_->ob, "first Error here");
        object_error(&b_->ob, "second row");
        post("plain text");
        object_warn(&a_->ob, "a warning // slashes");
        run_all();
        errorcount_set(0);
    }
    // Each test's model is a local and so is already destroyed when the box it points to is freed
    // here.
    void TearDown() override
    {
        free_box(box_);
        object_free(a_);
        object_free(b_);
        object_free(patcher_);
        object_free(other_);
    }

    // Copies the texts in display order, so a comparison checks the order of the rows as well as
    // which ones passed.
    std::vector<std::string> shown(RuvWindowEventViewerModel &m)
    {
        std::vector<std::string> out;
        for (Postrow *r : m.shownRows) out.emplace_back(r->text);
        return out;
    }

    ruvwindow *console_ = nullptr;
    FakeBox *box_ = nullptr;
    object *patcher_ = nullptr, *other_ = nullptr;
    Source *a_ = nullptr, *b_ = nullptr;
};

}  // namespace

TEST_F(ConsoleModelTest, FiltersActTogether)
{
    using Rows = std::vector<std::string>;
    const Rows all{"first Error here", "second row", "plain text", "a warning // slashes"};
    const struct {
        const char *name;
        // The lambdas capture nothing and get the fixture's objects as arguments; pa is patcher_,
        // the patcher that holds a_ but not b_.
        std::function<void(RuvWindowEventViewerModel &, Source *a, Source *b, object *pa)> set;
        Rows rows;
    } cases[] = {
        {"none", [](auto &, auto, auto, auto) {}, all},
        {"text ignores case",
         [](auto &m, auto, auto, auto) { m.setTextFilter("error"); },
         {"first Error here"}},
        {"text matches the name",
         [](auto &m, auto, auto, auto) { m.setTextFilter("CONSOLETEST"); },
         {"first Error here", "second row", "a warning // slashes"}},
        {"two slashes are plain text",
         [](auto &m, auto, auto, auto) { m.setTextFilter("//"); },
         {"a warning // slashes"}},
        {"a text between slashes is a regular expression",
         [](auto &m, auto, auto, auto) { m.setTextFilter("/s.c.nd|pl.in/"); },
         {"second row", "plain text"}},
        {"kind", [](auto &m, auto, auto, auto) { m.kindFilter = 1; }, {"second row"}},
        {"class",
         [](auto &m, auto, auto, auto) { m.classList = {gensym("consoletestsource")}; },
         {"first Error here", "second row", "a warning // slashes"}},
        {"object", [](auto &m, Source *, Source *b, auto) { m.objectList = {&b->ob}; }, {"second row"}},
        {"patcher",
         [](auto &m, auto, auto, object *pa) { m.patcherList = {pa}; },
         {"first Error here", "a warning // slashes"}},
        {"current patcher",
         [](auto &m, auto, auto, object *pa) { m.currentPatcher = pa; },
         {"first Error here", "a warning // slashes"}},
        {"patcher and kind",
         [](auto &m, auto, auto, object *pa) {
             // The patcher alone leaves rows 0 and 3; the kind then drops row 0, so just the
             // warning remains.
             m.patcherList = {pa};
             m.kindFilter = 2;
         },
         {"a warning // slashes"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case keeps one case's filter from leaking into the next.
        RuvWindowEventViewerModel model(console_, &box_->ob);
        model.setDestinationWidth(500);
        c.set(model, a_, b_, patcher_);
        // Most cases assign the filter fields directly, so the model has to be told to go through
        // the store again.
        model.filterChanged();
        EXPECT_EQ(shown(model), c.rows);
    }
}

TEST_F(ConsoleModelTest, RowsOfFreedObjectsFailOnlyActiveObjectFilters)
{
    RuvWindowEventViewerModel model(console_, &box_->ob);
    // Row 1 stays in the store after its sender is freed.
    object_free(b_);
    // Gives TearDown a live object to free in place of the one just freed.
    b_ = new_source();
    model.filterChanged();
    EXPECT_EQ(model.getNumShown(), 4) << "without object filters every row passes";
    // Row 1 was posted by an object of this very class, yet it fails the filter because the object
    // is gone. Row 2 fails too, having had no object from the start.
    model.classList = {gensym("consoletestsource")};
    model.filterChanged();
    EXPECT_EQ(shown(model), (std::vector<std::string>{"first Error here", "a warning // slashes"}));
}

TEST_F(ConsoleModelTest, NewRowsAreFilteredIncrementally)
{
    RuvWindowEventViewerModel model(console_, &box_->ob);
    model.setDestinationWidth(500);
    // None of the four fixture rows contains "keep", so whatever is shown later must have come
    // from the two new posts.
    model.setTextFilter("keep");
    EXPECT_EQ(model.getNumShown(), 0);
    post("keep this");
    post("drop that");
    run_all();
    // Filters from where the model last stopped up to the store's present size, which is 6: four
    // fixture rows and two new ones.
    model.applyFilter(model.storeWatermark, static_cast<int>(ruvwindow_getsize(console_)));
    EXPECT_EQ(shown(model), std::vector<std::string>{"keep this"});
    int n = 0;
    // Counts the rows that pass the filter, 1 of the 6 in the store.
    model.getNumRows(n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(model.getCachedNumRows(), 1);
}

TEST_F(ConsoleModelTest, LineCountsFollowWidthFontAndTimeStamps)
{
    // Removes the fixture's rows, so that the two posts below become rows 0 and 1.
    object_method(console_, gensym("clear"));
    post("a\nb");
    // Sixty letters with no line feed: one line at width 2000, and more than one at 120 through
    // wrapping alone.
    post("%s", std::string(60, 'w').c_str());
    run_all();
    RuvWindowEventViewerModel model(console_, &box_->ob);
    model.setDestinationWidth(2000);
    model.filterChanged();
    EXPECT_EQ(model.getLinesForRow(0), 2) << "each line feed adds a line at a wide width";
    EXPECT_EQ(model.getLinesForRow(1), 1);
    EXPECT_EQ(model.getLinesForRow(2), 0) << "past the end";
    model.setDestinationWidth(120);
    EXPECT_GT(model.getLinesForRow(1), 1) << "a narrow width wraps";
    // The baseline for the font check at the end, which returns to width 120 so that the font is
    // what differs.
    const int narrow = model.getLinesForRow(1);

    model.setDestinationWidth(415);
    const int before = model.getLinesForRow(1);
    model.showTimes = true;
    // showTimes is a plain field, so setting it measures nothing; this call has the line counts
    // worked out again.
    model.widthChanged();
    // Equality is allowed, because the stamp can narrow the text without pushing it onto another
    // line.
    EXPECT_GE(model.getLinesForRow(1), before) << "the time stamp takes width";
    EXPECT_GT(model.getTimeStampWidth(), 0);

    model.showTimes = false;
    model.setDestinationWidth(120);
    // withPointHeight returns a changed copy, which must be handed back to the model to take
    // effect.
    model.setFont(model.getFont().withPointHeight(20));
    EXPECT_GT(model.getLinesForRow(1), narrow) << "a bigger font is measured again";
}

TEST_F(ConsoleModelTest, TimeStampsByAge)
{
    RuvWindowEventViewerModel model(console_, &box_->ob);
    model.filterChanged();
    Postrow *row = model.getRow(0);
    ASSERT_NE(row, nullptr);
    // Ages read on a clock the test holds still: on the running one a row exactly five
    // minutes old is older by the time it is shown.
    scheduler *still = scheduler_new();
    ASSERT_NE(still, nullptr);
    scheduler_is_run_by_pluginterface(still);
    // In milliseconds, and well above the greatest age tested: 301 s gives a row time of
    // 10,000,000 - 301,000 = 9,699,000, still positive.
    const double now = 1e7;
    scheduler_settime(still, now);
    // The previous scheduler is kept to be put back below. Both assertions that can leave the test
    // early come before this swap, so a failure there cannot leave the held clock in place.
    scheduler *previous = scheduler_set(still);
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "< 30 s"},   {29, "< 30 s"},  {45, "< 1 min"}, {90, "1 min"},
                 {150, "2 mins"}, {300, "5 mins"}, {301, ">5 mins"}};
    for (const auto &c : cases) {
        // Moves the row into the past instead of moving the clock. For 150 s the time becomes
        // 9,850,000, and the two and a half minutes read "2 mins": the part minute is dropped.
        row->time = now - c.seconds * 1000;
        EXPECT_EQ(model.getTimeStampForRow(0), c.text) << c.seconds;
    }
    // Restore before freeing, or the current scheduler would be a freed object.
    scheduler_set(previous);
    object_free(still);
}

TEST_F(ConsoleModelTest, GesturesGoToTheBox)
{
    RuvWindowEventViewerModel model(console_, &box_->ob);
    model.filterChanged();
    model.rowDoubleClicked(2);
    // Row 0 has a sender, so the box is told of an object. Row 2 was posted without one and row 99
    // does not exist; both still send a tinge, with null.
    model.mouseIsOverRow(0);
    model.mouseIsOverRow(2);
    model.mouseIsOverRow(99);
    model.selectionChanged();
    EXPECT_EQ(*box_->heard, (std::vector<std::string>{"rowdoubleclicked 2", "tinge object", "tinge none",
                                                      "tinge none", "selectionchanged"}));
}

TEST_F(ConsoleModelTest, FixedWidthFontsMeasureByCharacters)
{
    EXPECT_FALSE(font_isfixedwidth(juce::Font("Liberation Sans", 12.0f, juce::Font::plain)));
    const juce::Font mono("Liberation Mono", 12.0f, juce::Font::plain);
    // An assertion that ends the test, since the widths below mean nothing if this font is not
    // measured as fixed-width.
    ASSERT_TRUE(font_isfixedwidth(mono));
    RuvWindowEventViewerModel model(console_, &box_->ob);
    model.setFont(mono);
    model.filterChanged();
    const float m = mono.getStringWidthFloat("m");
    juce::String name, text;
    float nameWidth = 0;
    model.getDataForRow(0, name, nameWidth, text);
    EXPECT_EQ(name, "consoletestsource");
    // The name has 17 characters and the model adds room for 3 more, so the width is 20 times that
    // of one "m".
    EXPECT_FLOAT_EQ(nameWidth, (17 + 3) * m);
}

TEST_F(ConsoleModelTest, WithoutABoxNothingIsAskedOrPosted)
{
    RuvWindowEventViewerModel model(console_, nullptr);
    model.filterChanged();
    // Starts after the filtering, so it hears just the calls below.
    ConsoleCapture cap;
    juce::Colour c;
    // The colours themselves are not checked; the point is that asking for them with no box
    // returns and posts nothing.
    model.getBackgroundRowColor(0, c);
    model.getTextRowColor(0, c);
    model.getObjectTextColor(0, true, c);
    model.getSelectedBackgroundRowColor(1, c);
    model.getBackgroundColor(c);
    model.rowDoubleClicked(0);
    model.mouseIsOverRow(0);
    model.selectionChanged();
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(model.getNumShown(), 4);
}
