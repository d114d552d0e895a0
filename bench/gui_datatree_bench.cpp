// Speed of data trees under a private X server: a tree of 10,000 items whose root is
// opened and whose first screen (300 by 600) is painted, through the data tree API
// and, beside it, through a plain toolkit tree of the same items. Printed as ms per
// opening and first paint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/jdatatree.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

// Shared by both benchmarks, so the two trees hold the same number of items under their root.
constexpr int kItems = 10000;

class PlainItem : public juce::TreeViewItem {
public:
    explicit PlainItem(juce::String name) : name_(std::move(name)) {}
    // Only an item that has sub-items is treated as one that can be opened: here the root, not its
    // 10,000 children.
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        if (getRowNumberInTree() % 2 == 1) {
            g.setColour(juce::Colours::honeydew.withAlpha(0.5f));
            // 20 is the toolkit's default item height, which this class does not override, so the
            // stripe fills the row.
            g.fillRect(0, 0, width, 20);
        }
        g.setFont(juce::Font("Arial", 14.0f, juce::Font::plain));
        g.setColour(juce::Colours::black);
        g.drawText(name_, 0, 0, width, height, juce::Justification::centredLeft, true);
    }

private:
    juce::String name_;
};

// Times attaching the root and painting the first frame together. The root must already be open
// and must not be attached to the tree: setting the root a tree already has does nothing, and only
// the paint would be measured.
double open_and_paint(juce::TreeView &tree, juce::TreeViewItem *root, juce::Image &image)
{
    const auto start = std::chrono::steady_clock::now();
    tree.setRootItem(root);
    {
        // The inner block ends the graphics context before the clock is read.
        juce::Graphics g(image);
        tree.paintEntireComponent(g, true);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Divides the milliseconds that open_and_paint measured by the iterations, so a total of 100 over
// 20 iterations is reported as 5. Detaching the root is not part of that total.
void report(benchmark::State &state, double total)
{
    state.counters["ms_per_open_and_paint"] = total / (double)state.iterations();
}

void BM_DataTreeOpenAndFirstPaint(benchmark::State &state)
{
    ruvtest::prepare_display();
    jpatcher_api_init();
    editorboxes_initclass();
    auto shown = ruvbench::open_canvas("{\"patcher\": {\"fileversion\": 1, \"boxes\": []}}", false);
    object *box = newobject_sprintf(reinterpret_cast<object *>(shown->patcher),
                                    "@ruvclass comment @patching_rect 0 0 300 600");
    t_jdatatree *tree = jdatatree_new();
    // The owner is set before the tree is told of the view, and the tree's component is read only
    // after that call.
    tree->owner = box;
    jdatatree_patchervis(tree, shown->view);
    auto *view = static_cast<juce::TreeView *>(tree->component);
    view->setBounds(0, 0, 300, 600);
    t_jdatatreeitem *root = jdatatreeitem_new(gensym("root"), nullptr);
    for (int i = 0; i < kItems; ++i)
        jdatatreeitem_addsubitem(root,
                                 jdatatreeitem_new(gensym(("item " + std::to_string(i)).c_str()), nullptr));
    // The root is opened before the first timed attachment, while it is still outside the tree
    // view.
    static_cast<juce::TreeViewItem *>(root->component)->setOpen(true);
    juce::Image image(juce::Image::ARGB, 300, 600, true);
    double total = 0;
    for (auto _ : state) {
        total += open_and_paint(*view, static_cast<juce::TreeViewItem *>(root->component), image);
        state.PauseTiming();
        // Detached while the timer is paused, which keeps this step out of the benchmark's own
        // time as well.
        jdatatree_setrootitem(tree, nullptr);
        state.ResumeTiming();
    }
    report(state, total);
    // The last iteration left the tree without a root, so the root is given back before the
    // teardown. The canvas is then closed before the tree is freed.
    jdatatree_setrootitem(tree, root);
    shown.reset();
    object_free(tree);
}
// The fixed 20 iterations match those of the plain tree below.
BENCHMARK(BM_DataTreeOpenAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainToolkitTreeOpenAndFirstPaint(benchmark::State &state)
{
    ruvtest::prepare_display();
    juce::TreeView tree;
    tree.setBounds(0, 0, 300, 600);
    auto root = std::make_unique<PlainItem>("root");
    // The parent item takes ownership of the items added to it, so releasing the root releases
    // them too.
    for (int i = 0; i < kItems; ++i) root->addSubItem(new PlainItem("item " + juce::String(i)));
    root->setOpen(true);
    juce::Image image(juce::Image::ARGB, 300, 600, true);
    double total = 0;
    for (auto _ : state) {
        total += open_and_paint(tree, root.get(), image);
        state.PauseTiming();
        // The tree view does not own its root. Detaching it after each paint lets the next
        // iteration attach it again, and leaves the tree with no pointer to it when the root is
        // destroyed first at the end.
        tree.setRootItem(nullptr);
        state.ResumeTiming();
    }
    report(state, total);
}
BENCHMARK(BM_PlainToolkitTreeOpenAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
