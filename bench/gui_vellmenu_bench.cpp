// Speed of a menu box's pictures: 64 SVG files found along the search path and read
// through its "pictures" (the goal is under 30 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "ruv/attr.h"
#include "ruv/path.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace {

constexpr int kPictures = 64;
namespace fs = std::filesystem;

std::string svg(int i)
{
    char colour[8];
    snprintf(colour, sizeof colour, "#%02x%02x%02x", (i * 37) & 0xff, (i * 91) & 0xff, (i * 53) & 0xff);
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\" viewBox=\"0 0 24 16\">"
                       "<rect x=\"1\" y=\"1\" width=\"22\" height=\"14\" rx=\"3\" fill=\"") +
           colour + "\"/><circle cx=\"12\" cy=\"8\" r=\"5\" fill=\"#ffffff\"/></svg>";
}

// The 64 drawings in a folder of their own on the search path; their names.
std::vector<std::string> pictures()
{
    static std::vector<std::string> names = [] {
        const fs::path folder = fs::temp_directory_path() / ("vellmenu-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::vector<std::string> out;
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "vellmenu_bench_" + std::to_string(i) + ".svg";
            std::ofstream(folder / name) << svg(i);
            out.push_back(name);
        }
        path_addnamed(PATH_LIST_SEARCH, folder.string().c_str(), 0, 0);
        return out;
    }();
    return names;
}

std::string document()
{
    std::string items;
    for (int i = 0; i < kPictures; ++i) {
        items += std::string(i ? ", " : "") + "\"p" + std::to_string(i) + "\"";
    }
    return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 400, 300], \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
           "\"ruvclass\": \"vell.menu\", \"patching_rect\": [20, 20, 120, 20], \"parameter_enable\": 1, "
           "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_enum\": [" +
           items + "], \"parameter_type\": 2}}}}], \"lines\": []}}";
}

object *menu_box(ruvbench::CanvasWindow &w)
{
    object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(w.patcher));
    return b ? jbox_get_object(b) : nullptr;
}

void set_pictures(object *box)
{
    std::vector<atom> av(kPictures);
    const std::vector<std::string> names = pictures();
    for (int i = 0; i < kPictures; ++i) atom_setsym(&av[i], gensym(names[i].c_str()));
    object_attr_setvalueof(box, gensym("pictures"), kPictures, av.data());
}

void BM_MenuLoadsSixtyFourPictures(benchmark::State &state)
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym("vell.menu"), gensym("vellwidgets"), nullptr, 0);
    auto w = ruvbench::open_canvas_window(document(), 400, 300, false);
    object *box = w ? menu_box(*w) : nullptr;
    if (!box) {
        state.SkipWithError("menu not made");
        return;
    }
    object_attr_setlong(box, gensym("usepicture"), 1);
    for (auto _ : state) set_pictures(box);
}

}  // namespace

BENCHMARK(BM_MenuLoadsSixtyFourPictures)->Unit(benchmark::kMillisecond);
