// The files of one content folder across the enabled packages: a dictionary of the
// files with one suffix found directly inside those folders, and the "packages" object
// whose "getsubpaths" hands the folders out as an array of path names (and which opens
// package archives for the document loader); and the hook
// through which a rebuild has the Extras menu made again.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "path_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

struct Found {
    std::string name;
    std::string base;
    short path;
};

short path_at(linklist *list, long index)
{
    return static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, index)));
}

// The files of the listed folders with the suffix, the first of each base name kept.
std::vector<Found> files_with_suffix(const char *folder_name, linklist *list, const char *extension)
{
    std::vector<Found> found;
    const size_t suffix_length = strlen(extension);
    for (long i = 0, n = linklist_getsize(list); i < n; ++i) {
        const short path = path_at(list, i);
        for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(path)) {
            const size_t dot = entry.name.rfind('.');
            if (dot == std::string::npos || entry.name.size() - dot != suffix_length ||
                entry.name.compare(dot, std::string::npos, extension) != 0)
                continue;
            std::string base = entry.name.substr(0, dot);
            if (std::any_of(found.begin(), found.end(), [&](const Found &f) { return f.base == base; })) {
                warn("multiple %s files named '%s', only the first one will be used", folder_name,
                     base.c_str());
                continue;
            }
            found.push_back({entry.name, std::move(base), path});
        }
    }
    return found;
}

int first_folded(const std::string &name)
{
    return name.empty() ? 0 : std::tolower(static_cast<unsigned char>(name[0]));
}

// ---- the "packages" object ------------------------------------------------------------

struct Packages {
    object ob;
};

object *s_packages_object = nullptr;
void (*s_extras_hook)(void) = nullptr;

void *packages_getsubpaths(Packages *, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return reinterpret_cast<void *>(-1);
    const long extra = argc > 1 ? static_cast<short>(atom_getlong(argv + 1)) : 0;
    linklist *list = packages_createsubpathlist(atom_getsym(argv)->name, extra);
    const long count = list ? linklist_getsize(list) : 0;
    if (count > 0 && result) {
        atomarray *paths = atomarray_new(0, nullptr);
        for (long i = 0; i < count; ++i) {
            char full[MAX_PATH_CHARS] = "";
            if (path_toabsolutesystempath(path_at(list, i), "", full) != 0) continue;
            atom a;
            atom_setsym(&a, gensym(full));
            atomarray_appendatom(paths, &a);
        }
        atom_setobj(result, paths);
    }
    if (list) object_free(list);
    return nullptr;
}

// A package archive opened or dropped installs the package, unless one of that name is
// there already; the answer is the packages object, standing for the installed package.
void *open_package_archive(const char *name, short path, long, long, atom *, long)
{
    if (packages_unpack(name, path, 0, 0) < 0) {
        error("%s: no package was installed from this archive", name);
        return nullptr;
    }
    return s_packages_object;
}

void packages_quit(void *)
{
    if (s_packages_object) object_free(s_packages_object);
    s_packages_object = nullptr;
}

}  // namespace

long packages_getsubpathcontents(const char *name, const char *extension, long extra, linklist **list,
                                 dictionary **contents)
{
    linklist *folders = packages_createsubpathlist(name, extra);
    dictionary *found = dictionary_new();
    if (folders && found && extension) {
        std::vector<Found> files = files_with_suffix(name ? name : "", folders, extension);
        std::stable_sort(files.begin(), files.end(), [](const Found &a, const Found &b) {
            return first_folded(a.name) < first_folded(b.name);
        });
        for (const Found &file : files) {
            auto *entry = static_cast<packages_subpathentry *>(sysmem_newptr(sizeof(packages_subpathentry)));
            if (!entry) break;
            entry->name = gensym(file.name.c_str());
            entry->basename = gensym(file.base.c_str());
            entry->path = file.path;
            dictionary_appendobject_flags(found, entry->basename, reinterpret_cast<object *>(entry),
                                          ELEMENT_MEMORY);
        }
    }
    if (list)
        *list = folders;
    else if (folders)
        object_free(folders);
    if (contents)
        *contents = found;
    else if (found)
        object_free(found);
    return 0;
}

void packages_initclass(void)
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("packages", nullptr, nullptr, static_cast<long>(sizeof(Packages)), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(packages_getsubpaths), "getsubpaths", atomtype_gimmeback,
                        0);
        class_register(gensym("nobox"), k);
        s_packages_object = static_cast<object *>(object_alloc(k));
        quittask_install(packages_quit, nullptr);
        loader_registeropener(RUV_FOURCC('r', 'P', 'a', 'k'), open_package_archive);
        return k;
    }();
    (void)c;
}

void extras_update(void)
{
    if (s_extras_hook) s_extras_hook();
}

void extras_setupdatehook(void (*hook)(void))
{
    s_extras_hook = hook;
}
