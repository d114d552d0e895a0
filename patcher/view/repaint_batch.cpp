// Gathering the areas of a redraw pass per layer and handing them on, merged, when
// the pass ends.
//
// Each box painted clips the window's region to itself, at a cost that grows with the
// rectangles in the region; merging two areas costs the pixels between them, painted
// once. A merge pays while those pixels cost less than every box of the pass clipping
// one more rectangle, so the allowance grows with the areas gathered.
#include "patcher/view/repaint_batch.h"

#include <algorithm>
#include <cstdint>

namespace {

// A merge may always add this many pixels: a pass of a few areas merges what lies
// next to each other.
constexpr long kLeastAllowance = 256;
constexpr long kAllowancePerArea = 4;

struct Pending {
    juce::Component::SafePointer<juce::Component> layer;
    juce::Component *raw = nullptr;
    std::vector<juce::Rectangle<int>> areas;
};

struct Batch {
    int depth = 0;
    std::vector<Pending> pending;
};

Batch &batch()
{
    static Batch b;
    return b;
}

bool on_message_thread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

int64_t area_of(const juce::Rectangle<int> &r)
{
    return static_cast<int64_t>(r.getWidth()) * r.getHeight();
}

// The pixels the union of a and b covers that neither does, counted as if a and b were
// the only areas.
int64_t waste_of(const juce::Rectangle<int> &a, const juce::Rectangle<int> &b)
{
    return area_of(a.getUnion(b)) - area_of(a) - area_of(b) + area_of(a.getIntersection(b));
}

void merge_along(std::vector<juce::Rectangle<int>> &areas, long allowance, bool columns)
{
    std::sort(areas.begin(), areas.end(),
              [columns](const juce::Rectangle<int> &a, const juce::Rectangle<int> &b) {
                  if (columns) return a.getX() != b.getX() ? a.getX() < b.getX() : a.getY() < b.getY();
                  return a.getY() != b.getY() ? a.getY() < b.getY() : a.getX() < b.getX();
              });
    std::vector<juce::Rectangle<int>> out;
    out.reserve(areas.size());
    for (const juce::Rectangle<int> &r : areas) {
        if (r.isEmpty()) continue;
        if (!out.empty() && waste_of(out.back(), r) <= allowance) {
            out.back() = out.back().getUnion(r);
            continue;
        }
        out.push_back(r);
    }
    areas.swap(out);
}

}  // namespace

void repaint_batch_coalesce(std::vector<juce::Rectangle<int>> &areas, long allowance)
{
    merge_along(areas, allowance, true);
    merge_along(areas, allowance, false);
}

bool repaint_batch_active()
{
    // Only the message thread reads or writes the batch.
    return on_message_thread() && batch().depth > 0;
}

void repaint_batch_begin()
{
    if (on_message_thread()) ++batch().depth;
}

void repaint_batch_add(juce::Component &layer, const juce::Rectangle<int> &area)
{
    Batch &b = batch();
    auto it = std::find_if(b.pending.begin(), b.pending.end(), [&](const Pending &p) {
        return p.raw == &layer && p.layer.getComponent() == &layer;
    });
    if (it == b.pending.end()) {
        b.pending.push_back({&layer, &layer, {}});
        it = b.pending.end() - 1;
    }
    it->areas.push_back(area);
}

void repaint_batch_end()
{
    if (!on_message_thread()) return;
    Batch &b = batch();
    if (b.depth == 0 || --b.depth > 0) return;
    // The layers repaint with no pass under way: their areas go on to the window.
    std::vector<Pending> pending;
    pending.swap(b.pending);
    for (Pending &p : pending) {
        juce::Component *layer = p.layer.getComponent();
        if (!layer) continue;
        const long allowance =
            std::max(kLeastAllowance, kAllowancePerArea * static_cast<long>(p.areas.size()));
        repaint_batch_coalesce(p.areas, allowance);
        for (const juce::Rectangle<int> &r : p.areas) layer->repaint(r);
    }
}
