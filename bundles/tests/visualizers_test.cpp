// The engine's visualiser side: the list it makes holds the three visualisers in the
// order their bundles load, and the functions bound for the signal bubble reach the one
// at an index (names) or the one activated last (painting). Opened as the application
// opens it, the engine has bound the list and the functions already, and leaves
// functions a client stores in their place.
#include <cstdio>
#include <string>
#include <vector>

#include "patcher/view/canvas_probes.h"
#include "probes_support.h"
#include "ruv/loader.h"
#include "ruv/object.h"

using namespace probes_test;

namespace {

using activate_fn = void (*)(void *, long, long, long);
using paint_fn = void (*)(t_jgraphics *, long, long, const jrgba *, const jrgba *, long, long, long, long);
using name_fn = void (*)(void *, long, char *, long);
using perform_fn = void (*)(object *, double **, long, long, long);

template <typename F>
F bound(const char *name)
{
    engine();
    return reinterpret_cast<F>(gensym(name)->thing);
}

}  // namespace

TEST(Visualizers, TheListHoldsScopeHistoryAndMeterAndTheirNamesAnswerByIndex)
{
    ASSERT_NE(engine(), nullptr) << dlerror();
    linklist *l = visualizers();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(linklist_getsize(l), 3);
    EXPECT_EQ(object_classname(visualizer(0)), gensym("probe.scope~"));
    EXPECT_EQ(object_classname(visualizer(1)), gensym("probe.history~"));
    EXPECT_EQ(object_classname(visualizer(2)), gensym("probe.meter~"));

    auto name = bound<name_fn>("visualizers_getname");
    ASSERT_NE(name, nullptr);
    struct Case {
        long index;
        long size;
        const char *text;
    };
    const Case cases[] = {{0, 64, "Scope"}, {1, 64, "History"}, {2, 64, "Meter"},
                          {3, 64, ""},      {-1, 64, ""},       {2, 3, "Me"}};
    for (const Case &c : cases) {
        char text[64] = "unchanged";
        name(nullptr, c.index, text, c.size);
        EXPECT_STREQ(text, c.text) << c.index;
    }
}

TEST(Visualizers, ActivatingPreparesTheVisualiserForTheShownChannelsAndPaintingReachesIt)
{
    auto activate = bound<activate_fn>("visualizers_activate");
    auto paint = bound<paint_fn>("visualizers_paintchannels");
    ASSERT_TRUE(activate && paint);
    object *meter = visualizer(2);
    ASSERT_NE(meter, nullptr);
    // The bubble shows channels 2 and 3: the meter is prepared for four.
    activate(nullptr, 2, 2, 2);
    Vectors v(4, 64);
    for (long c = 0; c < 4; ++c) v.fill(c, [](long) { return 1.0; });
    reinterpret_cast<perform_fn>(zgetfn(meter, gensym("perform")))(meter, v.get(), 0, 4, 64);
    const jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    {
        Surface s(200, 40);
        paint(s.g, 2, 2, &red, &blue, 200, 40, 20, 2);
        s.finish();
        EXPECT_TRUE(reddish(s.at(4, 15)));
        EXPECT_TRUE(reddish(s.at(4, 35)));
    }
    // Another visualiser made active: the meter paints no more.
    activate(nullptr, 1, 0, 1);
    {
        Surface s(200, 40);
        paint(s.g, 2, 2, &red, &blue, 200, 40, 20, 2);
        s.finish();
        EXPECT_FALSE(reddish(s.at(4, 15)));
    }
    // An index outside the list leaves none active.
    activate(nullptr, 7, 0, 1);
    Surface s(200, 40);
    paint(s.g, 0, 1, &red, &blue, 200, 40, 20, 7);
    s.finish();
    EXPECT_EQ(s.at(4, 15).alpha, 0);
}

// ---- the engine opened as the application opens it ---------------------------------

namespace {

std::vector<std::string> g_client_calls;

void client_activate(void *, long index, long first, long count)
{
    g_client_calls.push_back("activate " + std::to_string(index) + " " + std::to_string(first) + " " +
                             std::to_string(count));
}

void client_getname(void *, long index, char *text, long size)
{
    std::snprintf(text, static_cast<size_t>(size), "mine %ld", index);
}

}  // namespace

// A client that follows the engine's interface finds the list and the three functions
// as soon as the engine is open, before any bubble has asked for them.
TEST(VisualizersOfTheOpenedEngine, TheListAndTheThreeFunctionsAreBoundWhenTheEngineOpens)
{
    ASSERT_EQ(audioengine_load(), 0);
    auto *list = static_cast<object *>(gensym("__visualizers_list__")->thing);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(object_classname(list), gensym("linklist"));
    for (const char *name : {"visualizers_activate", "visualizers_paintchannels", "visualizers_getname"})
        EXPECT_NE(gensym(name)->thing, nullptr) << name;
    auto name = reinterpret_cast<name_fn>(gensym("visualizers_getname")->thing);
    ASSERT_NE(name, nullptr);
    char text[64] = "unchanged";
    name(nullptr, 1, text, sizeof text);
    EXPECT_STREQ(text, "History") << "the first call loads the visualisers";
    EXPECT_EQ(linklist_getsize(reinterpret_cast<linklist *>(list)), 3);
}

// Functions a client stores in the three names are the ones the signal bubble calls:
// the engine's loading of its visualisers leaves them in place.
TEST(VisualizersOfTheOpenedEngine, FunctionsAClientStoresAreTheOnesTheBubbleCalls)
{
    ASSERT_EQ(audioengine_load(), 0);
    gensym("visualizers_activate")->thing = reinterpret_cast<object *>(client_activate);
    gensym("visualizers_getname")->thing = reinterpret_cast<object *>(client_getname);
    g_client_calls.clear();
    SignalBubbleComponent::m_visualizer = 0;
    SignalBubbleComponent bubble(2);
    bubble.activate();
    EXPECT_EQ(g_client_calls, std::vector<std::string>{"activate 0 0 2"});
    EXPECT_EQ(bubble.getVisualizerText(), juce::String::fromUTF8("mine 0 (\xe2\x86\x93 mine 1)"))
        << "the engine's three visualisers, named by the client";
    EXPECT_EQ(gensym("visualizers_activate")->thing, reinterpret_cast<void *>(client_activate));
    EXPECT_EQ(gensym("visualizers_getname")->thing, reinterpret_cast<void *>(client_getname));
}
