// The engine's side of the signal visualisers: it owns the list the visualiser bundles
// put their instances into, binds it and its three functions to their names as it
// opens (never over what a client stored there), loads the visualisers once, at the
// first call that needs them, and on behalf of the signal bubble activates the one at
// an index (stopping the one before and preparing it for the channels shown), has it
// paint, and asks it for its name. No signal chain runs here, so nothing calls a
// visualiser's perform but the tests.
#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using prepare_fn = void (*)(object *, void *, long, double);
using paint_fn = void (*)(object *, t_jgraphics *, long, long, jrgba *, jrgba *, long, long, long);
using name_fn = void (*)(object *, char *);
using stop_fn = void (*)(object *);

linklist *s_list = nullptr;
bool s_loaded = false;
object *s_active = nullptr;

// The list the engine made, as long as it is still the one bound to the name.
linklist *the_list()
{
    return s_list && gensym("__visualizers_list__")->thing == reinterpret_cast<object *>(s_list) ? s_list
                                                                                                 : nullptr;
}

object *visualizer_at(long index)
{
    linklist *l = the_list();
    if (!l || index < 0 || index >= linklist_getsize(l)) return nullptr;
    return static_cast<object *>(linklist_getindex(l, index));
}

// The active visualiser while it is still in the list (a freed one leaves it).
object *active()
{
    linklist *l = the_list();
    return l && s_active && linklist_objptr2index(l, s_active) >= 0 ? s_active : nullptr;
}

// The application's own bundles folder, beside libruv's folder.
short own_bundles_folder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&gensym), &info) || !info.dli_fname) return 0;
    std::string folder = info.dli_fname;
    for (int up = 0; up < 2; ++up) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) return 0;
        folder.resize(slash);
    }
    folder += "/bundles";
    char name[MAX_FILENAME_CHARS];
    short path = 0;
    return path_frompathname(folder.c_str(), &path, name) == 0 ? path : 0;
}

// Along the search path, else from the application's bundles folder (the engine may
// load before the search path is set up).
void load_bundle(const char *name)
{
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", name);
    short path = 0;
    long type = 0;
    long types[1] = {FILETYPE_BUNDLE};
    if (locatefile_extended(file, &path, &type, types, 1) != 0) {
        path = own_bundles_folder();
        std::snprintf(file, sizeof file, "%s", name);
    }
    if (!path) {
        error("RuvAudioAPI: %s not found", name);
        return;
    }
    external_load(file, path, nullptr);
}

}  // namespace

namespace {

// The engine's function under each of the three names the signal bubble calls.
struct Bound {
    const char *name;
    void *function;
};
const Bound kBound[] = {
    {"visualizers_activate", reinterpret_cast<void *>(visualizers_activate)},
    {"visualizers_paintchannels", reinterpret_cast<void *>(visualizers_paintchannels)},
    {"visualizers_getname", reinterpret_cast<void *>(visualizers_getname)},
};

}  // namespace

void visualizers_bind(void)
{
    if (!s_list) s_list = linklist_new();
    symbol *list = gensym("__visualizers_list__");
    if (!list->thing) list->thing = reinterpret_cast<object *>(s_list);
    // What a client stored under a name stays: the bubble calls the client's function.
    for (const Bound &b : kBound)
        if (symbol *name = gensym(b.name); !name->thing) name->thing = static_cast<object *>(b.function);
}

void visualizers_unbind(void)
{
    for (const Bound &b : kBound)
        if (symbol *name = gensym(b.name); name->thing == b.function) name->thing = nullptr;
}

void visualizers_load(void)
{
    visualizers_bind();
    if (s_loaded) return;
    s_loaded = true;
    // A list a client bound in the engine's place holds the client's visualisers only.
    if (!the_list()) return;
    for (const char *name : {"scopeprobe.rvq", "historyprobe.rvq", "meterprobe.rvq"}) load_bundle(name);
}

void visualizers_activate(void *, long index, long first, long count)
{
    visualizers_load();
    if (object *was = active())
        if (auto stop = reinterpret_cast<stop_fn>(zgetfn(was, gensym("stop")))) stop(was);
    s_active = nullptr;
    object *probe = visualizer_at(index);
    if (!probe || first < 0 || count < 0) return;
    if (auto prepare = reinterpret_cast<prepare_fn>(zgetfn(probe, gensym("prepare"))))
        prepare(probe, nullptr, first + count, static_cast<double>(sys_getsr()));
    s_active = probe;
}

void visualizers_paintchannels(t_jgraphics *g, long first, long count, const jrgba *signal, const jrgba *text,
                               long width, long height, long lineheight, long)
{
    visualizers_load();
    object *probe = active();
    if (!probe || !g || !signal || !text) return;
    jrgba s = *signal, t = *text;
    if (auto paint = reinterpret_cast<paint_fn>(zgetfn(probe, gensym("paintchannels"))))
        paint(probe, g, first, count, &s, &t, width, height, lineheight);
}

void visualizers_getname(void *, long index, char *text, long size)
{
    visualizers_load();
    if (!text || size <= 0) return;
    text[0] = 0;
    object *probe = visualizer_at(index);
    if (!probe) return;
    char name[512] = {0};
    if (auto getname = reinterpret_cast<name_fn>(zgetfn(probe, gensym("getname")))) getname(probe, name);
    name[sizeof name - 1] = 0;
    std::snprintf(text, static_cast<size_t>(size), "%s", name);
}
