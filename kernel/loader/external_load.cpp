// Loading bundles. A bundle is a folder NAME.rvq holding the shared object NAME.so
// (with Info.json and Resources/ beside it). Its ext_main runs once per process,
// inside an install record, so a class defined the old way gets registered as a box
// class and one made with class_new gets its aliases. A bundle that cannot be
// loaded is reported with the reason and leaves no record and no class behind.
// Code runs only from folders the user put on the search path and from the
// application's own folders: a document that names a bundle elsewhere gets a refusal.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "../paths/path_internal.h"
#include "kernel/loader/loader_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/system/library_file.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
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

// Bundle folders of loaded bundles by their stem (the class file name), for the
// properties of their classes.
std::map<std::string, std::string> &loaded_folders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

// The folder of libruv: the application's own folders are found from it.
std::string library_folder()
{
    if (ruv::library_file().empty()) return {};
    std::string file = ruv::paths::normalise(ruv::library_file());
    return file.substr(0, file.find_last_of('/'));
}

std::string executable_folder()
{
    char buffer[MAX_PATH_CHARS];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = 0;
    std::string file = buffer;
    return file.substr(0, file.find_last_of('/'));
}

bool inside(const std::string &folder, const std::string &ancestor)
{
    if (ancestor.empty()) return false;
    if (folder == ancestor) return true;
    std::string prefix = ancestor.back() == '/' ? ancestor : ancestor + "/";
    return folder.compare(0, prefix.size(), prefix) == 0;
}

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
    std::string container = out.folder.substr(0, out.folder.find_last_of('/'));
    if (container.empty()) container = "/";
    if (!ruv_loader::bundle_folder_allowed(container)) {
        report(last, "not in a folder bundles load from");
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
        loaded_folders()[files.stem] = files.folder;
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
    static symbol *const box = gensym("box");
    ruvclass *c = class_findbyname(box, classname);
    if (!c) {
        // A patcher document of that name stands for a class of its own.
        bool found = false;
        void *made = ruv_loader::load_abstraction(classname->name, argc, argv, &found);
        if (found) return made;
        error("%s: no such object", classname->name);
        return nullptr;
    }
    return object_new_typed_of(c, classname, argc, argv, 0);
}

namespace ruv_loader {

std::string application_bundles_folder()
{
    std::string lib = library_folder();
    if (lib.empty()) return {};
    return lib.substr(0, lib.find_last_of('/')) + "/bundles";
}

bool bundle_folder_allowed(const std::string &folder)
{
    std::string f = ruv::paths::normalise(folder);
    for (const ruv::paths::LookupFolder &search : ruv::paths::search_folders())
        if (inside(f, ruv::paths::normalise(search.folder))) return true;
    // The application's own: the program's folder, and beside libruv's folder the
    // bundles and resources that came with it.
    std::string lib = library_folder();
    std::string root = lib.substr(0, lib.find_last_of('/'));
    for (const std::string &own : {executable_folder(), lib.empty() ? std::string() : root + "/bundles",
                                   lib.empty() ? std::string() : root + "/share/ruv"})
        if (inside(f, own)) return true;
    return false;
}

short own_bundle_path(char *file, short *path)
{
    if (path) *path = 0;
    if (!file || !*file || std::strchr(file, '/') || file[0] == '.') return -1;
    const std::string folder = application_bundles_folder();
    if (folder.empty()) return -1;
    std::string name = file;
    static const std::string suffix = ".rvq";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        name += suffix;
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    char leaf[MAX_FILENAME_CHARS];
    short id = 0;
    if (path_frompathname(folder.c_str(), &id, leaf) != 0 || !id) return -1;
    if (path) *path = id;
    if (name.size() >= MAX_PATH_CHARS) return -1;
    std::memcpy(file, name.c_str(), name.size() + 1);
    return 0;
}

}  // namespace ruv_loader

// ---- properties ----

namespace {

std::mutex g_properties_lock;
// Properties read so far, by bundle folder and property name (null: the bundle has
// none). Only symbols are kept, so nothing here outlives the kernel's objects.
std::map<std::pair<std::string, symbol *>, symbol *> &property_cache()
{
    static std::map<std::pair<std::string, symbol *>, symbol *> cache;
    return cache;
}

symbol *folder_property(const std::string &folder, symbol *property)
{
    if (folder.empty() || !property) return nullptr;
    std::lock_guard guard(g_properties_lock);
    auto key = std::make_pair(folder, property);
    auto it = property_cache().find(key);
    if (it != property_cache().end()) return it->second;
    symbol *value = nullptr;
    std::string info = folder + "/" + BUNDLE_INFO_FILE;
    struct stat st;
    dictionary *d = nullptr;
    if (stat(info.c_str(), &st) == 0 && S_ISREG(st.st_mode) && dictionary_read(info.c_str(), 0, &d) == 0 &&
        d) {
        if (dictionary_getsym(d, property, &value) != 0) value = nullptr;
        object_free(d);
    }
    property_cache().emplace(key, value);
    return value;
}

std::string stem_of(const char *file)
{
    std::string name = file ? file : "";
    if (ruv::paths::has_bundle_suffix(name)) name.resize(name.size() - strlen(BUNDLE_SUFFIX));
    return name;
}

}  // namespace

symbol *classfilename_getproperty(symbol *filename, symbol *property)
{
    if (!filename || !property || !*filename->name) return nullptr;
    std::string stem = stem_of(filename->name);
    std::string folder;
    {
        std::lock_guard guard(g_loaded_lock);
        auto it = loaded_folders().find(stem);
        if (it != loaded_folders().end()) folder = it->second;
    }
    if (folder.empty()) {
        char name[MAX_PATH_CHARS];
        snprintf(name, sizeof name, "%s%s", stem.c_str(), BUNDLE_SUFFIX);
        long types[1] = {FILETYPE_BUNDLE};
        short path = 0;
        long type = 0;
        char full[MAX_PATH_CHARS];
        if (locatefile_extended(name, &path, &type, types, 1) != 0 || path_topathname(path, name, full) != 0)
            return nullptr;
        folder = full;
    }
    return folder_property(folder, property);
}

symbol *class_getproperty(ruvclass *c, symbol *property)
{
    if (!c || !c->filename) return nullptr;
    return classfilename_getproperty(c->filename, property);
}

// ---- legacy entries and instances by folder ----

char g_ruv_disablecfmobjects = 1;

short external_fragload(const char *file, short path)
{
    if (!file || !*file) return -1;
    if (g_ruv_disablecfmobjects) {
        error("%s: loading old CFM externals disabled", file);
        return -1;
    }
    return external_load(file, path, nullptr);
}

namespace {
std::mutex g_setpath_lock;
long g_setpath_type = 0;
short g_setpath_path = 0;
bool g_setpath_set = false;
}  // namespace

void loader_setpath(long type, short path)
{
    std::lock_guard guard(g_setpath_lock);
    g_setpath_type = type;
    g_setpath_path = path;
    g_setpath_set = true;
}

void *newinstance(symbol *classname, long argc, atom *argv)
{
    if (!classname) return nullptr;
    short path = 0;
    long type = 0;
    bool set = false;
    {
        std::lock_guard guard(g_setpath_lock);
        set = g_setpath_set;
        path = g_setpath_path;
        type = g_setpath_type;
    }
    symbol *box = gensym("box");
    if (set && (type == 0 || type == FILETYPE_BUNDLE) && !class_getifloaded(box, classname)) {
        std::string file = std::string(classname->name) + BUNDLE_SUFFIX;
        if (external_load(file.c_str(), path, classname) != 0) return nullptr;
    }
    return newload(classname, argc, argv);
}
