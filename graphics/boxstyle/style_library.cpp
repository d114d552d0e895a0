// Style files and the style library: the dictionary form of a style (the same in a
// ".ruvstyle" file and in a document's "styles" list), loading every style file of a
// folder into the factory, "greenroom" or library table, the order the folders load
// in at start-up, and the one-time move of styles from the older shared location.
// Styles are only ever read from files here, never written to them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/boxstyle/style_files.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The attribute names a style's dictionary form writes: those of the style class,
// without the fill companions and "style". Made once.
const std::vector<symbol *> &written_names()
{
    static const std::vector<symbol *> names = [] {
        std::vector<symbol *> out;
        t_style *probe = style_new(S("__style_names__"));
        if (!probe) return out;
        long n = 0;
        symbol **all = nullptr;
        object_attr_getnames(probe, &n, &all);
        for (long i = 0; i < n; ++i) {
            symbol *a = all[i];
            if (!a || std::strstr(a->name, "_dictionary") || a == style_syms().style) continue;
            out.push_back(a);
        }
        if (all) sysmem_freeptr(all);
        object_free(probe);
        return out;
    }();
    return names;
}

symbol *sym_or(dictionary *d, symbol *key, symbol *otherwise)
{
    atom a;
    if (dictionary_getatom(d, key, &a) == RUV_ERR_NONE && atom_gettype(&a) == atomtype_sym && atom_getsym(&a))
        return atom_getsym(&a);
    return otherwise;
}

bool is_dictionary_atom(const atom *a)
{
    if (atom_gettype(a) != atomtype_obj) return false;
    auto *o = static_cast<object *>(atom_getobj(a));
    return o && !object_isnogood(o) && object_classname(o) == style_syms().dictionary;
}

// A value under the key: a copy of a dictionary given as one atom, else the atoms.
void append_value(dictionary *d, symbol *key, long ac, atom *av)
{
    if (ac == 1 && is_dictionary_atom(av))
        dictionary_appenddictionary(
            d, key, reinterpret_cast<object *>(dictionary_clone(static_cast<dictionary *>(atom_getobj(av)))));
    else
        dictionary_appendatoms(d, key, ac, av);
}

bool is_named_key(symbol *k)
{
    const StyleSyms &s = style_syms();
    return k == s.parentstyle || k == S("name") || k == S("multi") || k == S("classname");
}

void store_style(t_style *st, long factory, long greenroom)
{
    hashtab *table = factory ? (greenroom ? style_greenroomtable() : style_factorytable()) : style_librarytable();
    if (!table) {
        object_free(st);
        return;
    }
    // A style of a name already there replaces it (the table frees the earlier one).
    hashtab_store(table, style_getname(st), reinterpret_cast<object *>(st));
}

bool has_suffix_inside(const char *name)
{
    return std::strstr(name, ".ruvstyle") != nullptr;
}

// The whole of a plain file of at most the reader's largest size; false for an empty,
// unreadable or oversized one, or one that is not a plain file.
bool read_whole_file(const char *full, std::string &text)
{
    const int fd = ::open(full, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= JSON_FILE_MAXSIZE;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        ok = done == text.size();
    }
    ::close(fd);
    return ok;
}

}  // namespace

dictionary *style_read_dictionary_quietly(const char *filename, short path)
{
    if (!filename || !*filename) return nullptr;
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, filename, full) != 0) return nullptr;
    std::string text;
    if (!read_whole_file(full, text)) return nullptr;
    jsonreader *r = jsonreader_new();
    if (!r) return nullptr;
    atom result{};
    const long err = jsonreader_parse_len(r, text.data(), static_cast<long>(text.size()), &result);
    object_free(r);
    if (err != 0) return nullptr;
    if (is_dictionary_atom(&result)) return static_cast<dictionary *>(atom_getobj(&result));
    if (atom_gettype(&result) == atomtype_obj && atom_getobj(&result))
        object_free(static_cast<object *>(atom_getobj(&result)));
    return nullptr;
}

t_style *style_fromdictionary(dictionary *d)
{
    if (!d) return nullptr;
    const StyleSyms &s = style_syms();
    symbol *name = sym_or(d, S("name"), nullptr);
    if (!name || name == s.empty) name = symbol_unique();
    t_style *st = style_new(name);
    if (!st) return nullptr;
    atom multi;
    st->multi = dictionary_getatom(d, S("multi"), &multi) == RUV_ERR_NONE && atom_gettype(&multi) == atomtype_long
                    ? (atom_getlong(&multi) != 0)
                    : 0;
    st->classname = sym_or(d, S("classname"), s.default_);
    long nk = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nk, &keys);
    for (long i = 0; i < nk; ++i) {
        symbol *k = keys[i];
        if (!k || is_named_key(k)) continue;
        object *sub = nullptr;
        if (!dictionary_entryisdictionary(d, k) || dictionary_getdictionary(d, k, &sub) != RUV_ERR_NONE || !sub)
            continue;
        auto *cls = reinterpret_cast<dictionary *>(sub);
        long na = 0;
        symbol **attrs = nullptr;
        dictionary_getkeys_ordered(cls, &na, &attrs);
        for (long j = 0; j < na; ++j) {
            symbol *a = attrs[j];
            long ac = 0;
            atom *av = nullptr;
            if (!a || dictionary_getatoms(cls, a, &ac, &av) != RUV_ERR_NONE || ac < 1 || !av) continue;
            object *entry = nullptr;
            if (dictionary_getdictionary(st->values, a, &entry) != RUV_ERR_NONE || !entry) {
                entry = reinterpret_cast<object *>(dictionary_new());
                if (!entry) continue;
                dictionary_appenddictionary(st->values, a, entry);
            }
            append_value(reinterpret_cast<dictionary *>(entry), k, ac, av);
            inheritab_setflag(reinterpret_cast<object *>(st), a, 1, 1, 0);
        }
        if (attrs) dictionary_freekeys(cls, na, attrs);
    }
    if (keys) dictionary_freekeys(d, nk, keys);
    st->parent = sym_or(d, s.parentstyle, s.empty);
    return st;
}

void style_appendtodictionary(t_style *st, dictionary *d)
{
    if (!st || !d) return;
    if (st->values) {
        for (symbol *a : written_names()) {
            object *entry = nullptr;
            if (dictionary_getdictionary(st->values, a, &entry) != RUV_ERR_NONE || !entry) continue;
            auto *per_class = reinterpret_cast<dictionary *>(entry);
            long nk = 0;
            symbol **keys = nullptr;
            dictionary_getkeys_ordered(per_class, &nk, &keys);
            for (long i = 0; i < nk; ++i) {
                long ac = 0;
                atom *av = nullptr;
                if (dictionary_getatoms(per_class, keys[i], &ac, &av) != RUV_ERR_NONE || ac < 1 || !av) continue;
                object *cls = nullptr;
                if (dictionary_getdictionary(d, keys[i], &cls) != RUV_ERR_NONE || !cls) {
                    cls = reinterpret_cast<object *>(dictionary_new());
                    if (!cls) continue;
                    dictionary_appenddictionary(d, keys[i], cls);
                }
                append_value(reinterpret_cast<dictionary *>(cls), a, ac, av);
            }
            if (keys) dictionary_freekeys(per_class, nk, keys);
        }
    }
    dictionary_appendsym(d, style_syms().parentstyle, st->parent ? st->parent : style_syms().empty);
    dictionary_appendsym(d, S("name"), st->name ? st->name : style_syms().empty);
    dictionary_appendlong(d, S("multi"), st->multi);
}

void style_loadstylesfromfolder(short path, long factory, long greenroom)
{
    void *folder = path_openfolder(path);
    if (!folder) return;
    long type = 0;
    char name[MAX_FILENAME_CHARS];
    std::vector<std::string> subfolders;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (type == static_cast<long>(FILETYPE_FOLDER)) {
            subfolders.emplace_back(name);
            continue;
        }
        if (!has_suffix_inside(name)) continue;
        dictionary *d = style_read_dictionary_quietly(name, path);
        if (!d) continue;
        if (t_style *st = style_fromdictionary(d)) store_style(st, factory, greenroom);
        object_free(d);
    }
    path_closefolder(folder);
    for (const std::string &sub : subfolders) {
        short subpath = 0;
        if (path_getpath(path, sub.c_str(), &subpath) != 0 || !subpath) continue;
        style_loadstylesfromfolder(subpath, factory, sub == "greenroom" ? 1 : 0);
    }
}

short style_prefslibrarypath(void)
{
    short path = 0;
    if (preferences_path("styles", 1, &path) != 0) return 0;
    return path;
}

void style_fixup(short dest)
{
    if (!dest) return;
    // Asked only when the shared folder exists: its absence is the usual case and
    // not worth a message at every start.
    char shared_text[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_SHARED, shared_text) != 0) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(shared_text, ec)) return;
    char name[MAX_FILENAME_CHARS];
    const short shared = path_systemruvfolder();
    short packages = 0, ruv = 0, old = 0;
    if (!shared || path_getpath(shared, "Packages", &packages) != 0 || !packages) return;
    if (path_getpath(packages, "Ruv", &ruv) != 0 || !ruv) return;
    if (path_getpath(ruv, "styles", &old) == 0 && old) {
        std::vector<std::string> files;
        if (void *folder = path_openfolder(old)) {
            long type = 0;
            while (path_foldernextfile(folder, &type, name, 0))
                if (type != static_cast<long>(FILETYPE_FOLDER)) files.emplace_back(name);
            path_closefolder(folder);
        }
        for (const std::string &f : files) path_movefile(old, f.c_str(), dest);
        // Whatever could not be moved (a file that failed, a folder inside) keeps the
        // folder: deleting it would delete the user's styles with it.
        if (path_folder_is_essentially_empty(old)) path_deletefolder(ruv, "styles");
        if (path_folder_is_essentially_empty(ruv)) path_deletefolder(packages, "Ruv");
    }
}

short style_getlibrarypath(void)
{
    const short path = style_prefslibrarypath();
    if (path) style_fixup(path);
    return path;
}

void style_restorelibrary(void)
{
    short factory = 0;
    if (path_sysnameinpath("styles", &factory) == 0 && factory) style_loadstylesfromfolder(factory, 1, 0);
    const short prefs = style_getlibrarypath();
    if (linklist *packages = packages_createsubpathlist("styles", 0)) {
        const long n = linklist_getsize(packages);
        for (long i = 0; i < n; ++i)
            style_loadstylesfromfolder(static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(packages, i))),
                                       0, 0);
        object_free(packages);
    }
    // The preferences folder last, and once: a style of the same name replaces a
    // package's, so the user's styles win.
    if (prefs) style_loadstylesfromfolder(prefs, 0, 0);
}
