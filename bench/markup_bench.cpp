// Laying out a 2 KB description with 50 tags into a markup view, beside appending the
// same runs straight to a hypertext view: the markup's own cost is the parse and the
// style bookkeeping. The counter "allocations" is what one pass allocates (the runs
// themselves included), counted through the program's operator new. The description
// with a comment at its end is read by the XML parser alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "editor/components/markup_component.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void *operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The counting allocator hands out malloc's blocks, so free gives them back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct Run {
    std::string text;
    bool bold, link;
};

// Fifty tagged stretches of about forty bytes, alternating bold text, links and
// coloured font runs: about 2 KB of markup.
std::string description(std::vector<Run> *runs)
{
    std::string text;
    for (int i = 0; i < 50; ++i) {
        const std::string words = "word" + std::to_string(i) + " and some more plain text here ";
        switch (i % 3) {
            case 0:
                text += "<b>" + words + "</b>";
                runs->push_back({words, true, false});
                break;
            case 1:
                text += "<a href='x" + std::to_string(i) + "'>" + words + "</a>";
                runs->push_back({words, false, true});
                break;
            default:
                text += "<font color='#336699'>" + words + "</font>";
                runs->push_back({words, false, false});
                break;
        }
    }
    return text;
}

// One pass of a text into the component; the counters as the passes went.
void relayout(benchmark::State &state, const std::string &text)
{
    layout_initclass();
    MarkupComponent component(nullptr, true);
    component.setSize(400, 300);
    jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1};
    long allocations = 0, passes = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        object *layout = static_cast<object *>(object_new(gensym("nobox"), gensym("layout")));
        object_method(layout, gensym("setcomponent"), &component);
        object_method(layout, gensym("setinitialfont"), gensym("Arial"), 12L, &black);
        object_method(layout, gensym("setlinkstyle"), 0L, 1L, &blue);
        object_method(layout, gensym("initparsing"), text.c_str(), nullptr);
        benchmark::DoNotOptimize(object_method(layout, gensym("parse")));
        object_free(layout);
        allocations += g_allocations.load() - before;
        ++passes;
    }
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(passes);
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_MarkupRelayout(benchmark::State &state)
{
    std::vector<Run> runs;
    relayout(state, description(&runs));
}
BENCHMARK(BM_MarkupRelayout);

// The same text with a comment at its end, which only the XML parser reads: what a
// text costs that is not of the plain kind.
void BM_MarkupRelayoutWithComment(benchmark::State &state)
{
    std::vector<Run> runs;
    relayout(state, description(&runs) + "<!-- end -->");
}
BENCHMARK(BM_MarkupRelayoutWithComment);

void BM_HypertextAppendSameRuns(benchmark::State &state)
{
    MarkupComponent component(nullptr, true);
    component.setSize(400, 300);
    std::vector<Run> runs;
    description(&runs);
    const juce::Font plain = jfont_make_juce_font("Arial", false, false, 12),
                     bold = jfont_make_juce_font("Arial", false, true, 12);
    long allocations = 0, passes = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        HypertextComponent *view = component.getLayout();
        view->clear();
        for (const Run &r : runs) {
            const juce::String t = juce::String::fromUTF8(r.text.c_str());
            if (r.link)
                view->appendLink(t, "x", "", plain, juce::Colours::blue);
            else
                view->appendText(t, r.bold ? bold : plain, juce::Colours::black);
        }
        allocations += g_allocations.load() - before;
        ++passes;
    }
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(passes);
}
BENCHMARK(BM_HypertextAppendSameRuns);

}  // namespace
