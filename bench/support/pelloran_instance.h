// For the browser backend's benchmarks: its bundle loaded once from the build tree (as
// the application loads it, not as a runtime), and an instance by its binding.
#pragma once

#include <filesystem>

#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

// The instance bound to "##pelloran_pman##" and its kin, or null when the bundle does
// not load.
inline object *pelloran_instance(const char *binding)
{
    static const bool loaded = [] {
        char folder[MAX_PATH_CHARS] = "";
        if (path_standardfolder(PATH_FOLDER_APPLICATION, folder) == 0)
            std::filesystem::create_directories(folder);
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        object *ruv = static_cast<object *>(gensym("ruv")->thing);
        if (ruv) object_attr_setchar(ruv, gensym("isruntime"), 0);
        const bool ok = path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0 &&
                        external_load("pelloran.rvq", bundles, nullptr) == 0;
        if (ruv) object_attr_setchar(ruv, gensym("isruntime"), 1);
        return ok;
    }();
    return loaded ? static_cast<object *>(gensym(binding)->thing) : nullptr;
}
