// What the visualiser tests share: the engine stand-in loaded once (it loads the three
// visualiser bundles), functions of a loaded bundle by name, synthetic vectors, and
// image surfaces painted into and read back.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/linklist.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace probes_test {

inline std::string libruv_folder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&gensym), &info) || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

// The engine, loaded once for the program: its visualiser list and bundles stay. It
// finds the visualiser bundles in the application's bundles folder beside libruv's,
// as at start-up before the search path is set up.
inline void *engine()
{
    static void *handle = [] {
        const std::string file = libruv_folder() + "/frameworks/libRuvAudioAPI.so";
        void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (h)
            if (auto load = reinterpret_cast<void (*)()>(dlsym(h, "visualizers_load"))) load();
        return h;
    }();
    return handle;
}

template <typename F>
F engine_fn(const char *name)
{
    void *h = engine();
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

// A function of a bundle the engine loaded.
template <typename F>
F bundle_fn(const char *bundle, const char *name)
{
    engine();
    const std::string file = std::string(RUV_BUNDLES_DIR) + "/" + bundle + ".rvq/" + bundle + ".so";
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    F fn = h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
    if (h) dlclose(h);
    return fn;
}

inline linklist *visualizers()
{
    engine();
    return reinterpret_cast<linklist *>(gensym("__visualizers_list__")->thing);
}

inline object *visualizer(long index)
{
    linklist *l = visualizers();
    return l ? static_cast<object *>(linklist_getindex(l, index)) : nullptr;
}

// Vectors of n samples per channel, and the pointer table perform takes.
struct Vectors {
    std::vector<std::vector<double>> data;
    std::vector<double *> table;
    Vectors(long channels, long n)
        : data(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(n)))
    {
        for (auto &v : data) table.push_back(v.data());
    }
    void fill(long c, const std::function<double(long)> &f)
    {
        for (size_t i = 0; i < data[c].size(); ++i) data[c][i] = f(static_cast<long>(i));
    }
    double **get() { return table.data(); }
};

// An image surface and its drawing context.
struct Surface {
    t_jsurface *surface;
    t_jgraphics *g;
    Surface(long w, long h)
        : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(surface))
    {
    }
    ~Surface()
    {
        if (g) jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    // Ends the drawing: pixels are read from then on.
    void finish()
    {
        if (g) jgraphics_destroy(g);
        g = nullptr;
    }
    jrgba at(long x, long y)
    {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
};

inline bool reddish(const jrgba &c)
{
    return c.alpha > 0.3 && c.red > 0.5 && c.green < 0.3 && c.blue < 0.3;
}

}  // namespace probes_test
