// Speed of the lesson window's 100 ms tick under a private X server: the main thread's
// share of each tick (the movie asked for its state, the time, scrubber and play state
// shown, the step's end checked) while a stand-in movie plays through a lesson of steps
// 10 s long, auto-stop off so that the window moves on at each step's end as well.
// The goal is under 0.3 ms of main-thread time a tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/scratch_tree.h"
#include "kernel/objects/class_internal.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/lessonwindow.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr double kDuration = 600000;  // ten minutes, sixty steps

// A movie that plays on its own as the ticks ask for its state.
struct Movie {
    jbox b;
    symbol *name;
    double position;
};

ruvclass *s_movie = nullptr;

void *movie_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = d ? static_cast<Movie *>(object_alloc(s_movie)) : nullptr;
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    x->b.inner_object = &x->b.ob;
    x->name = S("");
    x->position = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void movie_duration(Movie *, double *ms)
{
    *ms = kDuration;
}

void movie_state(Movie *x, long *playing, double *position)
{
    x->position += 100 / kDuration;
    if (x->position >= 1) x->position = 0;
    *playing = 1;
    *position = x->position;
}

void movie_pos(Movie *x, double p)
{
    x->position = p;
}

void movie_free(Movie *x)
{
    jbox_free(&x->b);
}

void register_movie()
{
    ruvclass *c = class_new("imovie", reinterpret_cast<method>(movie_new),
                            reinterpret_cast<method>(movie_free), sizeof(Movie), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<method>(movie_duration), "getdurationms", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(movie_state), "getplaystate", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(movie_pos), "pos", atomtype_float, 0);
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(Movie, name)));
    class_register(S("box"), c);
    s_movie = c;
}

std::string lesson_text()
{
    std::string steps;
    for (int s = 0; s < 60; ++s)
        steps += std::string(s ? ", " : "") + R"({"start": )" + std::to_string(s * 10000) +
                 R"(, "description": "Step )" + std::to_string(s) + R"(", "comment": "Try it"})";
    return R"({"metadata": {"title": "Bench", "description": "A long lesson"}, "files": {"movie": "m.mov"},)"
           R"( "steps": [)" +
           steps + "]}";
}

void BM_LessonWindowTick(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    internals_initclass();
    editorboxes_initclass();
    lesson_initclass();
    lessonwindow_initclass();
    register_movie();
    const fs::path &folder = ruvbench::scratch_tree("lessonwindow_bench", [](const fs::path &root) {
        std::ofstream(root / "bench.ruvlesson") << lesson_text();
    });
    char name[] = "bench.ruvlesson";
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    path_frompathname(folder.c_str(), &path, leaf);
    lesson *l = lesson_open(name, path, 0);
    if (!l) {
        state.SkipWithError("no lesson");
        return;
    }
    scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    scheduler_settime(s, 1000);
    dictionary *d = dictionary_sprintf("@defrect 40. 40. 700. 500.");
    atom a;
    atom_setobj(&a, d);
    object *work = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    object_obex_store(work, S("#S"), reinterpret_cast<object *>(s));
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(work));
    object *window = lessonwindow_new(l, view);
    atom result;
    object_method_typed(window, S("autostop"), 0, nullptr, &result);
    sched_dequeue();
    // The scheduler only sets the tick's queue element; the time is the main thread's run of it.
    double now = 1000;
    for (auto _ : state) {
        now += 100;
        scheduler_run(s, now);
        const auto start = std::chrono::steady_clock::now();
        sched_dequeue();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    object_free(work);
    object_free(l);
    scheduler_free(s);
}
BENCHMARK(BM_LessonWindowTick)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(6000);

}  // namespace
