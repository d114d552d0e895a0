// Loading bundles. A bundle is a folder NAME.rvq holding the shared object NAME.so
// (with Info.json and Resources/ beside it). Its ext_main runs once per process,
// inside an install record, so a class defined the old way gets registered as a box
// class and one made with class_new gets its aliases. A bundle that cannot be
// loaded is reported with the reason and leaves no record and no class behind.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "../paths/path_internal.h"
#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Shared objects already opened, by the absolute path of the .so. Handles are never
// closed: registered classes keep pointers into them for the rest of the process.
std::unordered_map<std::string, void *> &loaded_bundles()
{
    static std::unordered_map<std::string, void *> bundles;
    return bundles;
}
std::mutex g_loaded_lock;

struct BundleFiles {
    std::string display;  // the name used in console lines: the bundle folder's name
    std::string folder;   // absolute path of NAME.rvq
    std::string library;  // absolute path of NAME.so inside it
    std::string stem;     // NAME
    short path = 0;       // id of the folder that holds the bundle
};

void report(const std::string &bundle, const std::string &reason)
{
    error("%s: unable to load bundle: %s", bundle.c_str(), reason.c_str());
}

// Works out where the bundle and its shared object are; false after a report.
bool resolve(const char *file, short path, BundleFiles &out)
{
    std::string name = file;
    char full[MAX_PATH_CHARS];
    if (name[0] == '/') {
        if (!ruv::paths::copy_out(full, sizeof full, ruv::paths::normalise(name))) {
            report(name, "path too long");
            return false;
        }
    } else if (path_topathname(path, file, full) != 0) {
        report(name, "unknown folder");
        return false;
    }
    out.folder = full;
    std::string last = out.folder.substr(out.folder.find_last_of('/') + 1);
    out.display = last;
    if (!ruv::paths::has_bundle_suffix(last)) {
        report(last, "not a bundle");
        return false;
    }
    out.stem = last.substr(0, last.size() - strlen(BUNDLE_SUFFIX));
    out.library = out.folder + "/" + out.stem + BUNDLE_LIBRARY_SUFFIX;

    struct stat st;
    if (stat(out.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        report(last, "bundle folder not found");
        return false;
    }
    if (stat(out.library.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        report(last, "missing " + out.stem + BUNDLE_LIBRARY_SUFFIX);
        return false;
    }
    char leaf[MAX_FILENAME_CHARS];
    if (path_frompathname(out.folder.c_str(), &out.path, leaf) != 0) out.path = path;
    return true;
}

template <typename F>
ext_main_fn as_entry(F symbol_address)
{
    return reinterpret_cast<ext_main_fn>(reinterpret_cast<void (*)(void)>(symbol_address));
}

// Runs the entry inside an install record: c_setup, ext_main, check_alias, c_install.
void run_entry(ext_main_fn entry, const BundleFiles &files, symbol *objectname)
{
    symbol *filename = gensym((files.stem + BUNDLE_SUFFIX).c_str());
    messlist newmess{};
    newmess.sel = objectname;
    installrecord *below = install_current();
    c_setup(&newmess, objectname, files.path, filename);
    installrecord *record = install_current();

    bool failed = false;
    try {
        entry(nullptr);
    } catch (...) {
        failed = true;
    }
    // Records are pushed only on top of ours: records an entry left open above it
    // cannot be completed, and when ours is gone the entry installed it itself.
    while (install_current() && install_current() != record && install_current() != below)
        install_free(install_current());
    if (install_current() != record) return;
    if (failed) {
        install_free(record);
        report(files.display, "ext_main failed");
        return;
    }
    check_alias(filename, objectname);
    c_install(nullptr);
}

}  // namespace

short external_load(const char *file, short path, symbol *objectname)
{
    if (!file || !*file) {
        error("external_load: no bundle name");
        return -1;
    }
    BundleFiles files;
    if (!resolve(file, path, files)) return -1;

    {
        std::lock_guard guard(g_loaded_lock);
        if (loaded_bundles().count(files.library)) return 0;
    }
    if (g_ruv_memislow) warn("%s: loading while memory is low", files.display.c_str());

    dlerror();
    void *handle = dlopen(files.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        report(files.display, why ? why : "cannot open shared object");
        return -1;
    }
    void *address = dlsym(handle, BUNDLE_ENTRY);
    if (!address) {
        dlclose(handle);
        report(files.display, "no " BUNDLE_ENTRY " entry");
        return -1;
    }
    {
        // Marked before the entry runs, so a class lookup inside it cannot load it again.
        std::lock_guard guard(g_loaded_lock);
        loaded_bundles().emplace(files.library, handle);
    }
    if (!objectname) nametab_objectname(files.display.c_str(), &objectname);
    run_entry(as_entry(address), files, objectname);
    return 0;
}

short external_isloaded(const char *file, short path)
{
    if (!file || !*file) return 0;
    char full[MAX_PATH_CHARS];
    std::string folder;
    if (file[0] == '/') {
        folder = ruv::paths::normalise(file);
    } else if (path_topathname(path, file, full) == 0) {
        folder = full;
    } else {
        return 0;
    }
    std::string last = folder.substr(folder.find_last_of('/') + 1);
    if (!ruv::paths::has_bundle_suffix(last)) return 0;
    std::string library =
        folder + "/" + last.substr(0, last.size() - strlen(BUNDLE_SUFFIX)) + BUNDLE_LIBRARY_SUFFIX;
    std::lock_guard guard(g_loaded_lock);
    return loaded_bundles().count(library) ? 1 : 0;
}

void *newload(symbol *classname, long argc, atom *argv)
{
    if (!classname) return nullptr;
    symbol *box = gensym("box");
    if (!class_findbyname(box, classname)) {
        error("%s: no such object", classname->name);
        return nullptr;
    }
    return object_new_typed(box, classname, argc, argv);
}
