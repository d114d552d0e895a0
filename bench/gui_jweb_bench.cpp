// Speed of the web view under a private X server: a local page read by a jweb box
// until its title comes out of the outlet, against a bare WebKitGTK view in a GTK
// window loading the same page until it reports its title.
//
// Both time the same event: from the load's request to the moment the page's own title
// reaches the one waiting for it (the box's outlet, the view's title signal), however
// long the loop that delivered it then runs on. Each load goes to the other of two
// pages with titles of their own, so that no report left over from the load before
// (WebKit tells a title after the load's end and clears it when the next load commits;
// the box reports the address as the title at the load's end) ends the next one.
// WebKit's processes are shared by every view of the program and start with the first
// loads: each benchmark first loads both pages untimed, so that neither times the start
// of processes the other has left running. Now and then WebKit takes a few hundred
// milliseconds over a load in either; the median load is reported beside the mean.
// A third figure is the bare view with a script at each page's start, as the box has.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jweb.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

struct Page {
    std::string url;
    std::string title;
};

// Two local pages of the same size, told apart by their titles, removed at exit.
struct Pages {
    Pages()
    {
        for (size_t i = 0; i < 2; ++i) {
            paths[i] = std::filesystem::temp_directory_path() /
                       ("jweb_bench_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".html");
            pages[i].title = i == 0 ? "Bench A" : "Bench B";
            pages[i].url = "file://" + paths[i].string();
            std::ofstream(paths[i]) << "<html><head><title>" << pages[i].title << "</title></head><body>"
                                    << std::string(2000, 'x') << "</body></html>";
        }
    }
    ~Pages()
    {
        std::error_code ec;
        for (const auto &p : paths) std::filesystem::remove(p, ec);
    }
    std::array<std::filesystem::path, 2> paths;
    std::array<Page, 2> pages;
};

const Page &page(int which)
{
    static const Pages made;
    return made.pages[static_cast<size_t>(which & 1)];
}

using Clock = std::chrono::steady_clock;

// A load under way: its page, when it was asked for, and when its title came.
struct Loading {
    const Page *page = nullptr;
    Clock::time_point asked{}, titled{};
    bool done = false;

    void start(const Page &p)
    {
        page = &p;
        done = false;
        asked = Clock::now();
    }
    void title(const char *text)
    {
        if (done || !page || !text || page->title != text) return;
        titled = Clock::now();
        done = true;
    }
    double seconds() const { return std::chrono::duration<double>(titled - asked).count(); }
};

// The loads' times: each one the benchmark's, and their median beside the mean.
class Loads {
public:
    void add(benchmark::State &state, const Loading &l)
    {
        state.SetIterationTime(l.seconds());
        times_.push_back(l.seconds() * 1000);
    }
    void report(benchmark::State &state)
    {
        if (times_.empty()) return;
        std::sort(times_.begin(), times_.end());
        state.counters["median_ms"] = times_[times_.size() / 2];
    }

private:
    std::vector<double> times_;
};

// The jweb box's outlet: takes the page's title as it leaves the box.
struct Titles {
    object ob;
    Loading *loading;
};

void titles_anything(Titles *x, symbol *s, long argc, atom *argv)
{
    if (s == gensym("title") && argc > 0 && x->loading) x->loading->title(atom_getsym(argv)->name);
}

void BM_JwebPageTitle(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    static ruvclass *c = [] {
        ruvclass *k = class_new("jweb_bench_titles", nullptr, nullptr, sizeof(Titles), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(titles_anything), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    jpatcher_api_init();
    auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object_attr_setlong(patcher, gensym("locked"), 1);
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, gensym(""));
    auto *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    object *box = newobject_sprintf(patcher, "@ruvclass jweb @patching_rect 0. 0. 320. 240.");
    auto *titles = static_cast<Titles *>(object_alloc(c));
    outlet_add(outlet_nth(box, 0), titles);
    Loading loading;
    titles->loading = &loading;
    auto load = [&](int which) {
        atom a;
        atom_setsym(&a, gensym(page(which).url.c_str()));
        loading.start(page(which));
        typedmess(box, gensym("read"), 1, &a);
        for (int waited = 0; !loading.done && waited < 20000; ++waited) ruvtest::run_loop(1);
        return loading.done;
    };
    Loads loads;
    if (!load(0) || !load(1)) state.SkipWithError("the page gives no title");
    int which = 0;
    for (auto _ : state) {
        if (!load(which++)) {
            state.SkipWithError("the page gives no title");
            break;
        }
        loads.add(state, loading);
    }
    loads.report(state);
    object_free(view);
    object_free(patcher);
    object_free(titles);
}
BENCHMARK(BM_JwebPageTitle)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

// A bare view, and with `scripted` one given a one-line script to run as each page's
// document starts, as the box gives every page its page script object: WebKit then
// builds every page's script world, a page without script of its own too.
void bare_page_title(benchmark::State &state, bool scripted)
{
    if (!ruvtest::has_display() || !gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (scripted) {
        WebKitUserScript *script =
            webkit_user_script_new("void 0;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
        webkit_user_script_unref(script);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    Loading loading;
    g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView *v, GParamSpec *, Loading *l) {
                         l->title(webkit_web_view_get_title(v));
                     }),
                     &loading);
    auto load = [&](int which) {
        loading.start(page(which));
        webkit_web_view_load_uri(view, page(which).url.c_str());
        while (!loading.done) g_main_context_iteration(nullptr, TRUE);
    };
    load(0);
    load(1);
    int which = 0;
    Loads loads;
    for (auto _ : state) {
        load(which++);
        loads.add(state, loading);
    }
    loads.report(state);
    gtk_widget_destroy(window);
}

void BM_BareWebKitPageTitle(benchmark::State &state)
{
    bare_page_title(state, false);
}
BENCHMARK(BM_BareWebKitPageTitle)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_BareWebKitScriptedPageTitle(benchmark::State &state)
{
    bare_page_title(state, true);
}
BENCHMARK(BM_BareWebKitScriptedPageTitle)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace
