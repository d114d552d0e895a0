// Speed of the web view under a private X server: a local page read by a jweb box
// until its title comes out of the outlet, against a bare WebKitGTK view in a GTK
// window loading the same page until it reports its title.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <string>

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

std::string page_url()
{
    static const std::string url = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("jweb_bench_" + std::to_string(getpid()) + ".html");
        std::ofstream(path) << "<html><head><title>Bench</title></head><body>" << std::string(2000, 'x')
                            << "</body></html>";
        return "file://" + path.string();
    }();
    return url;
}

struct Titles {
    object ob;
    int seen;
};

void titles_anything(Titles *x, symbol *s, long, atom *)
{
    if (s == gensym("title")) ++x->seen;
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
    const std::string url = page_url();
    for (auto _ : state) {
        const int before = titles->seen;
        atom a;
        atom_setsym(&a, gensym(url.c_str()));
        typedmess(box, gensym("read"), 1, &a);
        for (int waited = 0; titles->seen == before && waited < 20000; ++waited) ruvtest::run_loop(1);
    }
    object_free(view);
    object_free(patcher);
    object_free(titles);
}
BENCHMARK(BM_JwebPageTitle)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareWebKitPageTitle(benchmark::State &state)
{
    if (!ruvtest::has_display() || !gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display");
        return;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    int seen = 0;
    g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView *, GParamSpec *, int *n) { ++*n; }),
                     &seen);
    const std::string url = page_url();
    for (auto _ : state) {
        const int before = seen;
        webkit_web_view_load_uri(view, url.c_str());
        // Reloading the same page may report the same title: wait for the load too.
        bool finished = false;
        gulong h = g_signal_connect(view, "load-changed",
                                    G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent e, bool *f) {
                                        if (e == WEBKIT_LOAD_FINISHED) *f = true;
                                    }),
                                    &finished);
        while (seen == before && !finished) g_main_context_iteration(nullptr, TRUE);
        g_signal_handler_disconnect(view, h);
    }
    gtk_widget_destroy(window);
}
BENCHMARK(BM_BareWebKitPageTitle)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
