// The areas a redraw pass invalidates: merged where little lies between them, never
// leaving a pixel out, and handed on to the window when the outermost pass ends, so
// that every box the pass redraws is painted again and nothing else is.
#include "patcher/view/repaint_batch.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gui_display.h"
#include "patcher_test_support.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "shown_canvas.h"
#include "test_atoms.h"

using ruvtest::S;

namespace {

using Rect = juce::Rectangle<int>;

// Each area is written as "x y width height", with a space between areas too, so a list of two
// reads "0 0 10 10 300 300 10 10". The order of the areas counts in the comparison.
std::string text_of(const std::vector<Rect> &areas)
{
    std::string out;
    for (const Rect &r : areas) out += (out.empty() ? "" : " ") + r.toString().toStdString();
    return out;
}

}  // namespace

TEST(RepaintBatch, AreasMergeWhereLittleLiesBetweenAndStayCovered)
{
    struct Case {
        const char *name;
        std::vector<Rect> areas;
        long allowance;
        std::string expect;
    };
    // The allowance is compared with the pixels a merge would add. Areas 40 wide with a gap of 10
    // add 400, so an allowance of 399 keeps them apart. In the column each gap adds 40 * 5 = 200,
    // within 500. In the grid a column's gap adds 20, but joining the columns would add 90 * 22 =
    // 1980, far over 100.
    const Case cases[] = {
        {"a column with small gaps", {{0, 50, 40, 20}, {0, 0, 40, 20}, {0, 25, 40, 20}}, 500, "0 0 40 70"},
        {"a row of touching areas", {{40, 0, 40, 20}, {0, 0, 40, 20}, {80, 0, 40, 20}}, 0, "0 0 120 20"},
        {"a grid: columns merge, rows too far apart",
         {{0, 0, 10, 10}, {100, 0, 10, 10}, {0, 12, 10, 10}, {100, 12, 10, 10}},
         100,
         "0 0 10 22 100 0 10 22"},
        {"areas far apart stay apart", {{0, 0, 10, 10}, {300, 300, 10, 10}}, 500, "0 0 10 10 300 300 10 10"},
        {"an area inside another goes", {{0, 0, 50, 50}, {10, 10, 5, 5}}, 0, "0 0 50 50"},
        {"the same area twice", {{5, 5, 8, 8}, {5, 5, 8, 8}}, 0, "5 5 8 8"},
        {"empty areas go", {{5, 5, 0, 8}, {1, 1, 2, 2}}, 0, "1 1 2 2"},
        {"a gap wider than allowed", {{0, 0, 40, 20}, {0, 30, 40, 20}}, 399, "0 0 40 20 0 30 40 20"},
    };
    for (const Case &c : cases) {
        // Merging changes the list in place, so it works on a copy and the original areas remain
        // for the coverage check.
        std::vector<Rect> areas = c.areas;
        repaint_batch_coalesce(areas, c.allowance);
        EXPECT_EQ(text_of(areas), c.expect) << c.name;
        // The expected text already fixes the result. This second check tells separately whether a
        // merge lost pixels of a given area. Empty areas are skipped, since merging drops them.
        juce::RectangleList<int> covered;
        for (const Rect &r : areas) covered.add(r);
        for (const Rect &r : c.areas)
            if (!r.isEmpty()) {
                EXPECT_TRUE(covered.containsRectangle(r)) << c.name << ": " << r.toString();
            }
    }
}

namespace {

// Counts paints for each box; looking up a box that has not been painted yet gives 0. The keys are
// addresses, which a later box may be given again, so the map is cleared between tests.
std::map<object *, int> g_paints;
// What a box last painted: the value another thread changes while passes run.
std::atomic<int> g_value{0};
// Like the counts, this is a plain map, which the sender thread must not touch. That thread shares
// only the atomic g_value and the redraw request.
std::map<object *, int> g_painted_value;

// The box comes first, so a pointer to it can be cast to `jbox *` and `object *`, as the tests do.
struct PaintBox {
    jbox b;
};
ruvclass *g_paintbox = nullptr;

PaintBox *paintbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<PaintBox *>(object_alloc(g_paintbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Reached only when jbox_new has succeeded; a box that failed to set up is freed above and
    // never announced as ready.
    jbox_ready(&x->b);
    return x;
}

void paintbox_free(PaintBox *x)
{
    jbox_free(&x->b);
}

void paintbox_paint(PaintBox *x, object *)
{
    // Nothing is drawn. Each paint is counted, and the value is read at the moment of painting, so
    // a test can tell which value reached the screen.
    ++g_paints[reinterpret_cast<object *>(x)];
    g_painted_value[reinterpret_cast<object *>(x)] = g_value.load();
}

void register_paintbox()
{
    // The class stays registered for the whole run, so later tests reuse it.
    if (g_paintbox) return;
    g_paintbox = class_new("batchtest_paintbox", ruvtest::as_method(paintbox_new),
                           ruvtest::as_method(paintbox_free), sizeof(PaintBox), nullptr, atomtype_gimme, 0);
    g_paintbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_paintbox, 0);
    class_addmethod(g_paintbox, ruvtest::as_method(paintbox_paint), "paint", atomtype_cant, 0);
    class_register(S("box"), g_paintbox);
}

class GuiRepaintBatch : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_paintbox();
        g_paints.clear();
        g_value.store(0);
        ASSERT_TRUE(w.open(400, 300));
        object_attr_setlong(w.view, S("visible"), 1);
    }
    void TearDown() override
    {
        // The window goes first, while the base fixture is still up. The maps are emptied after
        // it, because their keys point to boxes that went with the patcher.
        w.close();
        g_paints.clear();
        g_painted_value.clear();
        PatcherTest::TearDown();
    }
    object *box_at(int x, int y)
    {
        const std::string json = R"({"ruvclass": "batchtest_paintbox", "patching_rect": [)" +
                                 std::to_string(x) + ", " + std::to_string(y) + ", 40, 20]}";
        return patcher_test::make_box(w.p, json.c_str());
    }
    patcher_test::CanvasWindow w;
};

}  // namespace

TEST_F(GuiRepaintBatch, EveryBoxAPassRedrawsIsPaintedAgain)
{
    std::vector<object *> column;
    // The boxes are 20 high and start 25 apart, at y = 20 to 195, which leaves gaps of 5 between
    // them. The one at (300, 230) is well clear of the column, so merging should not reach it.
    for (int i = 0; i < 8; ++i) column.push_back(box_at(20, 20 + 25 * i));
    object *apart = box_at(300, 230);
    ASSERT_NE(apart, nullptr);
    const auto all_painted = [&] {
        for (object *o : column)
            if (g_paints[o] == 0) return false;
        return g_paints[apart] > 0;
    };
    ASSERT_TRUE(ruvtest::run_loop_until(all_painted));
    // Lets paints left over from opening the window arrive now, so that they are not counted
    // against the passes below.
    ruvtest::run_loop(50);

    // Every other box of the column and the one apart, then the whole column.
    for (const int step : {2, 1}) {
        g_paints.clear();
        std::vector<object *> redrawn;
        // Step 2 redraws boxes 0, 2, 4 and 6. The boxes between them may be painted as well when
        // areas merge, so nothing is claimed about those.
        for (size_t i = 0; i < column.size(); i += static_cast<size_t>(step)) redrawn.push_back(column[i]);
        for (object *o : redrawn) jbox_redraw(reinterpret_cast<jbox *>(o));
        // The pass runs within this call, but the painting it asks for comes from the message
        // loop, hence the wait below.
        jpatcher_redrawpendingnow(w.p);
        EXPECT_FALSE(repaint_batch_active()) << "the pass is over";
        ASSERT_TRUE(ruvtest::run_loop_until([&] {
            for (object *o : redrawn)
                if (g_paints[o] == 0) return false;
            return true;
        })) << "step "
            << step;
        // Checked only once the redrawn boxes have been painted, when a stray area would have had
        // its chance to show.
        EXPECT_EQ(g_paints[apart], 0) << "step " << step;
    }
}

TEST_F(GuiRepaintBatch, PassesNestAndHandTheirAreasOnAtTheOutermostEnd)
{
    object *b = box_at(20, 20);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return g_paints[b] > 0; }));
    ruvtest::run_loop(50);
    g_paints.clear();
    // Two passes are opened, so the first end leaves one open and the redraw made in between must
    // still be held back.
    repaint_batch_begin();
    repaint_batch_begin();
    jbox_redraw(reinterpret_cast<jbox *>(b));
    jpatcher_redrawpendingnow(w.p);
    repaint_batch_end();
    EXPECT_TRUE(repaint_batch_active());
    // A fixed wait, since there is no event to wait for: an area handed on too early would be
    // painted in this time.
    ruvtest::run_loop(100);
    EXPECT_EQ(g_paints[b], 0) << "held until the outermost pass ends";
    repaint_batch_end();
    EXPECT_FALSE(repaint_batch_active());
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return g_paints[b] > 0; }));
    repaint_batch_end();  // one end too many changes nothing
    EXPECT_FALSE(repaint_batch_active());
}

// A thread other than the main one changes a value and asks for a redraw, again and
// again while the main thread's passes run (as the scheduler does for a widget it
// sends values to): however the requests fall against the passes, the last value is
// painted by a later pass.
TEST_F(GuiRepaintBatch, TheLastValueChangedWhilePassesRunIsPainted)
{
    object *b = box_at(20, 20);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return g_paints[b] > 0; }));
    // The values carry on from one round to the next: the first sends 1 to 40, the second only 41,
    // so a single change is tried too, and the third 42 to 120.
    for (const int last : {40, 41, 120}) {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            for (int v = g_value.load() + 1; v <= last; ++v) {
                // The value is stored before the redraw is asked for. The other way round, a pass
                // could paint the old value in between, with no request left to bring the new one.
                g_value.store(v);
                jbox_redraw(reinterpret_cast<jbox *>(b));
                // The pauses go through 1200, 1900 and 500 microseconds, so that requests fall at
                // different points of the main thread's passes.
                std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * (v % 3)));
            }
            done = true;
        });
        // Keeps the main thread's passes running while the sender works. The join follows even if
        // the wait runs out, because the thread uses `done`, which lives only for this round.
        ruvtest::run_loop_until([&] { return done.load(); }, 10000);
        sender.join();
        // Values on the way may be skipped, as several requests can share one paint. Only the last
        // one has to appear.
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return g_painted_value[b] == last; }))
            << "painted " << g_painted_value[b] << ", last set " << last;
    }
}
