// Package discovery: the package roots ("Q31:/packages/", "./packages/", then the user
// package folder "Packages" in the user's Ruv folder), the package table built from
// their folders and "package-info.json" files, the requirement check, the clash rule
// between copies of one package, and the lists of one content folder of every enabled
// package. A watcher on each root rebuilds the table when a root changes.
#include "ruv/packages.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "package_internal.h"
#include "path_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"

namespace {

// Longest name, in bytes, that enter_folder puts in the table. match_case_insensitive compares no
// more than this many bytes either.
constexpr size_t kNameBytes = 512;
// Arrays sized by this have one more slot, so that a full array still ends in a zero or null and
// can be walked without a count.
constexpr int kMaxRoots = 16;
// An information file larger than this is no information file.
constexpr std::streamoff kInfoMaxBytes = 1 << 20;

// Compared with exact case by is_base_name. Every build enters these names first, whether or not a
// folder exists for them.
const char *const kBasePackages[] = {"Ruv", "Gub", "Tazzle", "Ruv for Vell", "Yaz"};

const char *s_packages_searchpaths[] = {
    "devices",      "examples",     "extensions", "externals", "patchers", "help",         "interfaces",
    "java-classes", "jsextensions", "jsui",       "media",     "misc",     "docs",         "lessons",
    "clippings",    "javascript",   "code",       "extras",    "tours",    "object-icons", nullptr};

// Null until the first packages_path_build, then replaced whole by each build. It owns the info
// dictionaries, so a pointer taken from it must not be kept across a rebuild.
dictionary *s_package_infos = nullptr;
// Infos that stand in for a package's own info. The table receives clones, because it frees what
// it holds at the next build while these must last.
dictionary *s_packages_translation_infos = nullptr;
short s_package_path_user = PACKAGE_PATH_UNSET;
// Names struck from the table at the end of every build, so a package stays out even while its
// folder is still on disk. The set keeps a name until removed_erase.
std::unordered_set<symbol *> s_removed_packages;
bool s_packages_instartup = true;

// The object header has to come first, since the object functions are handed a pointer to this
// struct. The watchers fill the array from the front without gaps, and the first null ends them.
struct PackageWatcher {
    object ob;
    void *watchers[kMaxRoots + 1];
};
PackageWatcher *package_watcher = nullptr;

symbol *sym(const char *s)
{
    return gensym(s);
}

bool is_base_name(symbol *name)
{
    for (const char *base : kBasePackages)
        if (name && !strcmp(name->name, base)) return true;
    return false;
}

std::string lowered_prefix(const char *text)
{
    std::string s(text, strnlen(text, kNameBytes));
    // The lambda takes an unsigned char because tolower is undefined for the negative values a
    // plain char can give for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// The first `kNameBytes` bytes of a name, never splitting a UTF-8 character.
std::string cut_name(const char *text)
{
    // Looking one byte past the limit tells a name of exactly 512 bytes, returned whole, from a
    // longer one.
    size_t n = strnlen(text, kNameBytes + 1);
    if (n <= kNameBytes) return text;
    // The loop steps back while the first dropped byte is a continuation byte. With a three-byte
    // character at offsets 511 to 513, text[512] is a continuation byte and text[511] is not, so n
    // ends at 511 and the whole character is left out.
    n = kNameBytes;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    return std::string(text, n);
}

// The table's names in name order, so that every list (and so every "init" folder)
// comes in the same order on every run.
std::vector<symbol *> sorted_names(dictionary *table)
{
    std::vector<symbol *> names;
    if (!table) return names;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(table, &count, &keys) != 0) return names;
    // The symbols are copied out before the key array is released, so callers can change the table
    // while they walk the names.
    names.assign(keys, keys + count);
    dictionary_freekeys(table, count, keys);
    std::sort(names.begin(), names.end(), [](symbol *a, symbol *b) {
        // Names differing in case alone compare equal here. The strcmp tie-break still gives them
        // a fixed order, "Gub" before "gub".
        const int folded = strcasecmp(a->name, b->name);
        return folded != 0 ? folded < 0 : strcmp(a->name, b->name) < 0;
    });
    return names;
}

// The result still belongs to the table: do not free it, and do not use it after the entry is
// deleted or the table rebuilt. Null when there is no table yet or no such name.
dictionary *info_of(symbol *name)
{
    object *info = nullptr;
    if (!s_package_infos || dictionary_getdictionary(s_package_infos, name, &info) != 0) return nullptr;
    return reinterpret_cast<dictionary *>(info);
}

long long_of(dictionary *d, const char *key, long fallback = 0)
{
    atom_long value = fallback;
    if (!d || dictionary_getlong(d, sym(key), &value) != 0) return fallback;
    return (long)value;
}

// A string or symbol entry, null when absent.
const char *text_of(dictionary *d, const char *key)
{
    if (!d || !dictionary_hasentry(d, sym(key))) return nullptr;
    symbol *s = nullptr;
    // A symbol is tried before a string because "name" is stored as a symbol by named_info, while
    // a parsed file may hold text in another form.
    if (dictionary_getsym(d, sym(key), &s) == 0 && s) return s->name;
    const char *text = nullptr;
    if (dictionary_getstring(d, sym(key), &text) == 0) return text;
    return nullptr;
}

// Strips trailing slashes so that a file name can be joined with one "/", but leaves a lone "/"
// alone. Empty when the folder has no absolute path.
std::string absolute_name(short folder)
{
    char out[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(folder, "", out) != 0) return {};
    std::string name = out;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// "package-info.json" of a package folder: null when absent; a damaged file gets one
// console line, and the folder is then a package named after itself.
dictionary *read_info(short folder)
{
    const std::string file = absolute_name(folder) + "/package-info.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, so the test for a negative size also catches a file whose length
    // cannot be read, before the size is used to allocate.
    if (size < 0 || size > kInfoMaxBytes) {
        error("packages: %s is larger than %ld bytes; the package is named after its folder", file.c_str(),
              (long)kInfoMaxBytes);
        return nullptr;
    }
    std::string text((size_t)size, '\0');
    in.read(text.data(), size);
    jsonreader *reader = jsonreader_new();
    if (!reader) return nullptr;
    atom result{};
    const long err = jsonreader_parse_len(reader, text.c_str(), (long)text.size(), &result);
    dictionary *info = nullptr;
    // On success the parsed dictionary passes to the caller, who must free it or hand it on. The
    // reader is freed on both paths.
    if (err == 0 && atomisdictionary(&result)) {
        info = reinterpret_cast<dictionary *>(result.value.v_obj);
    } else {
        // Valid JSON can still be something other than a dictionary. That object has no other
        // owner, so it is freed here, and the default text in why explains the refusal.
        if (err == 0 && result.type == atomtype_obj && result.value.v_obj) object_free(result.value.v_obj);
        char why[JSONREADER_ERRORSTRING_SIZE] = "not a dictionary";
        if (err != 0) jsonreader_errorstring(reader, text.c_str(), why);
        // The parser's message may run over several lines; cutting it at the first newline keeps
        // the report to one.
        if (char *newline = strchr(why, '\n')) *newline = 0;
        error("packages: %s is damaged (%s); the package is named after its folder", file.c_str(), why);
    }
    object_free(reader);
    return info;
}

// "vol" holds the path id that the list and search path code later uses to reach the package's
// folders. An info without it reads as 0 and is passed over there.
void set_location(dictionary *info, short folder)
{
    dictionary_appendstring(info, sym("path"), absolute_name(folder).c_str());
    dictionary_appendlong(info, sym("vol"), folder);
}

dictionary *named_info(symbol *name)
{
    dictionary *info = dictionary_new();
    dictionary_appendsym(info, sym("name"), name);
    return info;
}

// Fills in the entries that depend on where the copy was found, not on its file. Packages under
// the two application roots count as installed by the installer and cannot be removed; those in
// the user folder can be.
void validate_packageinfo(symbol *name, dictionary *info, short root)
{
    const long domain = packages_pathtodomain(name, root);
    dictionary_appendlong(info, sym("domain"), domain);
    if (domain == PACKAGE_DOMAIN_BASE || domain == PACKAGE_DOMAIN_APP)
        dictionary_appendlong(info, sym("q31install"), 1);
    dictionary_appendlong(info, sym("removable"), domain == PACKAGE_DOMAIN_USER ? 1 : 0);
    dictionary_appendlong(info, sym("enable"), packages_getenable(name));
    dictionary_appendsym(info, sym("type"), sym("package"));
}

// Enters info (which the table then owns) under name, settling a clash with a copy
// entered before: the lowest domain wins, the later copy between equal domains, a copy
// in the user's active domain always; a copy outside the application's roots never
// displaces one while "Q31:/packages/" holds a newer version.
void append_packageinfo(symbol *name, dictionary *info, short root)
{
    // Has to run first: the domain read on the next line is the one this call writes.
    validate_packageinfo(name, info, root);
    const long domain = long_of(info, "domain");
    const long active = packages_getactivedomain(name);
    dictionary *existing = info_of(name);
    if (!existing) {
        dictionary_appendlong(info, sym("domains"), domain);
        dictionary_appenddictionary(s_package_infos, name, reinterpret_cast<object *>(info));
        return;
    }
    // Domains are bit flags, and "domains" gathers the bits of every copy met, winner or loser. An
    // application copy followed by a user copy leaves both bits set. The value is read now because
    // the existing entry may be deleted below.
    const long domains = long_of(existing, "domains");
    bool keep = false;
    // This test comes before the active domain is looked at, so a newer copy in "Q31:/packages/"
    // holds its place even against a user copy the user has made active.
    if (!(domain & (PACKAGE_DOMAIN_BASE | PACKAGE_DOMAIN_APP)) &&
        packages_is_domain_newer_than_info(name, PACKAGE_DOMAIN_APP, info, nullptr) == 1)
        keep = true;
    else if (dictionary_hasentry(existing, sym("domain")) && domain != active &&
             long_of(existing, "domain") < domain)
        keep = true;
    // The losing info is freed here, since this function owns it from the call on. Callers must
    // not touch info afterwards in either case.
    if (keep) {
        dictionary_appendlong(existing, sym("domains"), domains | domain);
        object_free(info);
        return;
    }
    dictionary_appendlong(info, sym("domains"), domains | domain);
    dictionary_deleteentry(s_package_infos, name);
    dictionary_appenddictionary(s_package_infos, name, reinterpret_cast<object *>(info));
}

struct PackageFolder {
    std::string name;
    short path;
};

// The sub-folders of a root, in name order, that have path ids.
std::vector<PackageFolder> subfolders_of(short root)
{
    std::vector<PackageFolder> folders;
    // Entries that are not folders, or for which no path id can be had, are skipped without a
    // message.
    for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(root)) {
        short sub = 0;
        if (entry.type == FILETYPE_FOLDER && path_getpath(root, entry.name.c_str(), &sub) == 0 && sub)
            folders.push_back({entry.name, sub});
    }
    return folders;
}

// Turns one folder into one table entry. The name is settled first, then the info that goes with
// it, then the requirement check, and last the clash rule, which takes over the info.
void enter_folder(const PackageFolder &entry, short root)
{
    dictionary *info = read_info(entry.path);
    symbol *name = sym(cut_name(entry.name.c_str()).c_str());
    // A non-empty declared name wins over the folder's name. An absent or damaged file gives a
    // null info, for which text_of returns null, so the folder's name stays.
    if (const char *declared = text_of(info, "name"); declared && *declared) {
        symbol *declared_name = sym(cut_name(declared).c_str());
        if (strcasecmp(declared_name->name, entry.name.c_str()) != 0) {
            cpost("packages: package name (%s) is different from folder name (%s)\n", declared_name->name,
                  entry.name.c_str());
            // This lookup serves the console message alone. The folder is still entered, and
            // append_packageinfo decides which copy remains.
            dictionary *same = info_of(declared_name);
            if (same && long_of(same, "domain") == packages_pathtodomain(declared_name, root))
                cpost("packages: package of the same name (%s) is already installed\n", declared_name->name);
        }
        name = declared_name;
    }
    // Takes on the spelling already in the table, so copies differing in case meet under one key.
    // A folder "gub" becomes "Gub", which the build entered beforehand, and is then recognised by
    // the exact-case test in is_base_name.
    name = packages_checkduplicatepackagename(name);
    object *translated = nullptr;
    if (s_packages_translation_infos &&
        dictionary_getdictionary(s_packages_translation_infos, name, &translated) == 0 && translated) {
        // A translated package uses the translation's info in full, including its "path" and
        // "vol", so its content folders come from the translation and not from this folder.
        if (info) object_free(info);
        info = dictionary_clone(reinterpret_cast<dictionary *>(translated));
    } else {
        if (!info) info = named_info(name);
        set_location(info, entry.path);
    }
    if (packages_verifyversions(name, info))
        append_packageinfo(name, info, root);
    else
        object_free(info);
}

// Every enabled package's content folders go on the search path with their
// sub-folders; "snippets" is found through the lists alone.
void add_content_folders()
{
    for (symbol *name : sorted_names(s_package_infos)) {
        dictionary *info = info_of(name);
        if (!packages_getenable(name) || !info) continue;
        // Base packages entered by name without a folder have no "vol" and contribute nothing to
        // the search path.
        const short vol = (short)long_of(info, "vol");
        if (!vol) continue;
        for (const char **folder = s_packages_searchpaths; *folder; ++folder) {
            short sub = 0;
            if (path_getpath(vol, *folder, &sub) == 0 && sub) path_addpath(sub, 1, 0);
        }
    }
}

short resolve_root(const char *pathname)
{
    short path = 0;
    char file[MAX_FILENAME_CHARS] = "";
    // A non-empty file part means the pathname did not resolve to a folder, so it is treated like
    // a root that is absent.
    if (path_frompathname(pathname, &path, file) != 0 || file[0] || !path) return PACKAGE_PATH_UNSET;
    return path;
}

// The user package folder: "Packages" in the user's Ruv folder, when it exists.
short resolve_user_root()
{
    const short user = path_userruvfolder();
    short packages = 0;
    if (!user || path_getpath(user, "Packages", &packages) != 0 || !packages) return PACKAGE_PATH_UNSET;
    return packages;
}

// Which file changed does not matter: the table is rebuilt whole. The manager is told last, so it
// sees the finished table.
void packagewatcher_filechanged(PackageWatcher *, const char *, short)
{
    packages_path_build();
    extras_update();
    packages_notifymanager();
}

void packagewatcher_free(PackageWatcher *x)
{
    for (int i = 0; i < kMaxRoots && x->watchers[i]; ++i) object_free(x->watchers[i]);
}

void packagewatcher_quit(void *)
{
    if (package_watcher) object_free(package_watcher);
    // Cleared so that watchers_pause finds nothing to touch after the free.
    package_watcher = nullptr;
}

ruvclass *packagewatcher_initclass()
{
    // The static initialiser runs once, so the class is registered and the quit task installed a
    // single time however many roots are watched.
    static ruvclass *c = [] {
        ruvclass *k = class_new("packagewatcher", nullptr, reinterpret_cast<method>(packagewatcher_free),
                                (long)sizeof(PackageWatcher), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(packagewatcher_filechanged), "filechanged", atomtype_cant,
                        0);
        class_register(gensym("nobox"), k);
        quittask_install(packagewatcher_quit, nullptr);
        return k;
    }();
    return c;
}

void watch_root(short root)
{
    if (!package_watcher) {
        package_watcher = static_cast<PackageWatcher *>(object_alloc(packagewatcher_initclass()));
        if (!package_watcher) return;
        // The slot search below and packagewatcher_free both stop at the first null, so the array
        // must be cleared before either one reads it.
        std::fill(std::begin(package_watcher->watchers), std::end(package_watcher->watchers), nullptr);
    }
    int slot = 0;
    while (slot < kMaxRoots && package_watcher->watchers[slot]) ++slot;
    // With all slots in use the root goes unwatched; its packages are still entered, but changes
    // there do not trigger a rebuild.
    if (slot == kMaxRoots) return;
    if (void *w = filewatcher_new(package_watcher, root, "")) {
        filewatcher_start(w);
        package_watcher->watchers[slot] = w;
    }
}

}  // namespace

namespace ruv::packages {

dictionary *table_entry(symbol *name)
{
    return info_of(name);
}

void table_delete(symbol *name)
{
    if (s_package_infos && name) dictionary_deleteentry(s_package_infos, name);
}

// Does not touch the current table; the name drops out at the next build, or at once through
// table_delete.
void removed_add(symbol *name)
{
    if (name) s_removed_packages.insert(name);
}

void removed_erase(symbol *name)
{
    s_removed_packages.erase(name);
}

// Lets an installer change a root without a rebuild for each step. Pauses are not counted: the
// first call with false restarts the watchers, even if true was passed twice.
void watchers_pause(bool paused)
{
    if (!package_watcher) return;
    for (int i = 0; i < kMaxRoots && package_watcher->watchers[i]; ++i) {
        if (paused)
            filewatcher_stop(package_watcher->watchers[i]);
        else
            filewatcher_start(package_watcher->watchers[i]);
    }
}

short user_root()
{
    return s_package_path_user;
}

bool in_startup()
{
    return s_packages_instartup;
}

void set_in_startup(bool starting)
{
    s_packages_instartup = starting;
}

}  // namespace ruv::packages

// The distinct roots that resolved, in visiting order, ended by 0.
short package_paths[kMaxRoots + 1] = {0};
short package_path_q31 = PACKAGE_PATH_UNSET;
short package_path_app = PACKAGE_PATH_UNSET;

void packages_initpaths(void)
{
    if (g_ruv_safemode) return;
    packages_initclass();
    // A root that resolves is kept and watched from then on; one still unset is tried again at
    // each call. That is how a user folder created during an install gets picked up when this is
    // called again.
    short *slots[] = {&package_path_q31, &package_path_app, &s_package_path_user};
    const char *names[] = {"Q31:/packages/", "./packages/", nullptr};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (*slots[i] == PACKAGE_PATH_UNSET) {
            *slots[i] = names[i] ? resolve_root(names[i]) : resolve_user_root();
            if (*slots[i] != PACKAGE_PATH_UNSET) watch_root(*slots[i]);
        }
        // Unresolved roots are left out, so the list has no holes and its closing 0 comes right
        // after the last real root.
        if (*slots[i] == PACKAGE_PATH_UNSET) continue;
        // One folder reached by two names is visited once.
        if (std::find(package_paths, package_paths + count, *slots[i]) != package_paths + count) continue;
        package_paths[count++] = *slots[i];
    }
    package_paths[count] = 0;
}

void packages_path_build(void)
{
    if (g_ruv_safemode) return;
    // The old table is held until the new one is filled, then freed. From the next assignment on,
    // info_of sees the new entries alone, so clashes are settled within this build.
    dictionary *old = s_package_infos;
    packages_initpaths();
    s_package_infos = dictionary_new();
    // Entered before any folder so that the base names exist even without one. When a base
    // package's folder turns up in an application root, both copies have the same domain and the
    // later one, which has a "vol", replaces this stub.
    for (const char *base : kBasePackages)
        append_packageinfo(sym(base), named_info(sym(base)), package_path_q31);
    for (short *root = package_paths; *root; ++root) {
        std::vector<PackageFolder> folders = subfolders_of(*root);
        for (const PackageFolder &entry : folders) enter_folder(entry, *root);
    }
    // Translations whose package was not found in any root are entered as packages of their own.
    // Before the first packages_settranslation the list is empty.
    for (symbol *name : sorted_names(s_packages_translation_infos)) {
        if (dictionary_hasentry(s_package_infos, name)) continue;
        object *translated = nullptr;
        dictionary_getdictionary(s_packages_translation_infos, name, &translated);
        if (translated)
            append_packageinfo(name, dictionary_clone(reinterpret_cast<dictionary *>(translated)), 0);
    }
    // Comes after all the entering, which could put a removed name back, and before
    // add_content_folders, so that removed packages do not reach the search path.
    for (symbol *removed : s_removed_packages) dictionary_deleteentry(s_package_infos, removed);
    if (old) object_free(old);
    add_content_folders();
    ruv::paths::index_note_config();
}

void packages_rebuild(long notify)
{
    packages_path_build();
    extras_update();
    if (notify) packages_notifymanager();
}

void packages_notifymanager(void)
{
    // The manager is found through the object bound to this symbol. With none bound, or one no
    // longer valid, nothing is sent.
    object *manager = static_cast<object *>(gensym("##pelloran_pman##")->thing);
    if (manager && !object_isnogood(manager)) object_method(manager, gensym("package_changed"));
}

// Returns a new list of path ids: the extra folder first, then the folder called name in each
// enabled package, by package name. Null means the list could not be made; safe mode and an empty
// name give an empty list.
linklist *packages_createsubpathlist(const char *name, long extra)
{
    linklist *list = linklist_new();
    if (!list) return nullptr;
    // The elements are numbers cast to pointers, not objects, so the list must not try to free
    // them.
    linklist_flags(list, ELEMENT_PLAIN);
    if (g_ruv_safemode || !name || !*name) return list;
    std::vector<short> paths;
    const bool itself = !strcmp(name, ".");
    // The sign of extra picks the case: a negative value is itself a path id to put first, a
    // positive one asks for the same folder within the support folder, and 0 adds nothing.
    if (extra < 0) {
        paths.push_back((short)extra);
    } else if (extra > 0) {
        const short support = path_getsupportpath();
        short folder = 0;
        if (itself)
            folder = support;
        else if (support && path_getpath(support, name, &folder) != 0)
            folder = 0;
        if (folder) paths.push_back(folder);
    }
    for (symbol *package : sorted_names(s_package_infos)) {
        if (!packages_getenable(package)) continue;
        const short vol = (short)long_of(info_of(package), "vol");
        short folder = 0;
        if (!vol) continue;
        if (itself)
            folder = vol;
        else if (path_getpath(vol, name, &folder) != 0)
            folder = 0;
        if (folder) paths.push_back(folder);
    }
    std::vector<short> seen;
    // The first occurrence keeps its place and later ones are dropped: ids -5, -7, -5 give -5, -7.
    for (short path : paths) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        // Going through intptr_t keeps the sign of the id, so casting the element back to intptr_t
        // and then short gives the same value.
        linklist_append(list, reinterpret_cast<void *>(static_cast<intptr_t>(path)));
    }
    return list;
}

short packages_getpackagepath(symbol *name)
{
    return (short)long_of(info_of(name), "vol");
}

const char **packages_getsearchpaths(void)
{
    return s_packages_searchpaths;
}

namespace {

symbol *match_case_insensitive(symbol *name)
{
    if (!name || !s_package_infos) return nullptr;
    // An exact match is taken first; the scan over lowered names runs only when there is none.
    if (dictionary_hasentry(s_package_infos, name)) return name;
    const std::string wanted = lowered_prefix(name->name);
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(s_package_infos, &count, &keys) != 0) return nullptr;
    symbol *found = nullptr;
    for (long i = 0; i < count && !found; ++i)
        if (lowered_prefix(keys[i]->name) == wanted) found = keys[i];
    dictionary_freekeys(s_package_infos, count, keys);
    return found;
}

}  // namespace

// Falls back to the name as given, which suits a package about to be entered.
// packages_verifypackagename uses the same search but reports an unknown name and returns the
// empty symbol.
symbol *packages_checkduplicatepackagename(symbol *name)
{
    symbol *found = match_case_insensitive(name);
    return found ? found : name;
}

symbol *packages_verifypackagename(symbol *name)
{
    if (symbol *found = match_case_insensitive(name)) return found;
    cpost("packages: unknown package root found: '%s'\n", name ? name->name : "");
    return gensym("");
}

long packages_verifyversions(symbol *name, dictionary *info)
{
    const char *label = name ? name->name : "";
    // A package that states no "os" is accepted. Once it does, there must be a "macintosh"
    // dictionary inside, or the package is refused.
    if (!info || !dictionary_hasentry(info, sym("os"))) return 1;
    object *os = nullptr;
    object *mac = nullptr;
    if (dictionary_getdictionary(info, sym("os"), &os) != 0 || !os ||
        dictionary_getdictionary(reinterpret_cast<dictionary *>(os), sym("macintosh"), &mac) != 0 || !mac) {
        warn("Could not load package '%s', unsupported platform '%s'.", label, "macintosh");
        return 0;
    }
    dictionary *requirements = reinterpret_cast<dictionary *>(mac);
    // "min_version" names a release of another operating system than this one: it is
    // read (and must parse to mean anything) but no Linux release can be held to it.
    if (const char *minimum = text_of(requirements, "min_version"); minimum && strcmp(minimum, "none") != 0) {
        semver parsed{};
        (void)semver_parse(minimum, &parsed);
    }
    // No "platform" entry means no limit. If there is one, the symbol x64 must be among its
    // values: "x86", "x64" is accepted at the second value, while "x86" alone ends in the warning
    // below.
    if (!dictionary_hasentry(requirements, sym("platform"))) return 1;
    long count = 0;
    atom *platforms = nullptr;
    if (dictionary_getatoms(requirements, sym("platform"), &count, &platforms) == 0)
        for (long i = 0; i < count; ++i)
            if (atom_gettype(platforms + i) == atomtype_sym && atom_getsym(platforms + i) == sym("x64"))
                return 1;
    warn("Could not load package '%s', %s architecture unsupported.", label, "64-bit");
    return 0;
}

long packages_pathtodomain(symbol *name, short root)
{
    // The application roots are tested first, so a folder that is both an application root and the
    // user folder counts as the application's. A base name counts as base only here; in the user
    // folder it is an ordinary user package.
    if (root == package_path_q31 || root == package_path_app)
        return is_base_name(name) ? PACKAGE_DOMAIN_BASE : PACKAGE_DOMAIN_APP;
    if (root == s_package_path_user && root != PACKAGE_PATH_UNSET) return PACKAGE_DOMAIN_USER;
    return PACKAGE_DOMAIN_NONE;
}

symbol *packages_getlogicalname(symbol *name)
{
    symbol *extends = nullptr;
    dictionary *info = info_of(name);
    if (!info || dictionary_getsym(info, sym("extends"), &extends) != 0 || !extends) return name;
    dictionary *base = info_of(extends);
    // One step is followed, not a chain, and only when the extended package is in the table and
    // marks itself extensible. Otherwise the package keeps its own name.
    return base && long_of(base, "extensible") ? extends : name;
}

// Reads the file from disk again instead of using the table, which keeps one copy per name. The
// folder must be called name. The caller owns the result.
dictionary *packages_getinfo_fordomain(symbol *name, long domain)
{
    short root = PACKAGE_PATH_UNSET;
    if (domain == PACKAGE_DOMAIN_BASE || domain == PACKAGE_DOMAIN_APP)
        root = package_path_q31;
    else if (domain == PACKAGE_DOMAIN_USER || domain == PACKAGE_DOMAIN_USER_ALIAS)
        root = s_package_path_user;
    short folder = 0;
    if (!name || root == PACKAGE_PATH_UNSET || path_getpath(root, name->name, &folder) != 0) return nullptr;
    return read_info(folder);
}

long packages_is_domain_newer_than_info(symbol *name, long domain, dictionary *info, dictionary **out)
{
    if (out) *out = nullptr;
    dictionary *copy = packages_getinfo_fordomain(name, domain);
    if (!copy) return 0;
    const char *theirs = text_of(copy, "version");
    const char *ours = text_of(info, "version");
    long newer = 0;
    // A copy with a version beats an info without one. If the copy has no version, it never counts
    // as newer.
    if (theirs && *theirs && !(ours && *ours))
        newer = 1;
    else if (theirs && *theirs && ours && *ours)
        newer = versioncmp(ours, theirs) == 1 ? 1 : 0;
    // The copy passes to the caller only when it is newer and out was given; in every other case
    // it is freed here and *out stays null.
    if (newer && out) {
        dictionary_appendlong(copy, sym("domain"), PACKAGE_DOMAIN_APP);
        *out = copy;
    } else {
        object_free(copy);
    }
    return newer;
}

dictionary *packages_cloneinfo(long reduce)
{
    if (!s_package_infos) return dictionary_new();
    if (!reduce) return dictionary_clone(s_package_infos);
    dictionary *reduced = dictionary_new();
    for (symbol *name : sorted_names(s_package_infos)) {
        dictionary *info = info_of(name);
        const char *version = text_of(info, "version");
        const bool versioned = version && *version;
        // In the reduced form, which maps names to versions, packages that came with the
        // application and state no version are left out. Others without a version are listed with
        // an empty one.
        if (!versioned && long_of(info, "q31install") == 1 && long_of(info, "removable") == 0) continue;
        dictionary_appendsym(reduced, name, gensym(versioned ? version : ""));
    }
    return reduced;
}

dictionary *packages_getserverpackages(void)
{
    return nullptr;
}

long packages_hasupdates(void)
{
    return 0;
}

void packages_settranslation(symbol *, short folder)
{
    // The first folder that has a "packages" sub-folder settles the translations, and later calls
    // change nothing. The table picks them up at the next packages_path_build.
    if (s_packages_translation_infos) return;
    short packages = 0;
    if (path_getpath(folder, "packages", &packages) != 0 || !packages) return;
    s_packages_translation_infos = dictionary_new();
    for (const PackageFolder &entry : subfolders_of(packages)) {
        dictionary *info = read_info(entry.path);
        if (!info) info = named_info(sym(entry.name.c_str()));
        set_location(info, entry.path);
        dictionary_appenddictionary(s_packages_translation_infos, sym(entry.name.c_str()),
                                    reinterpret_cast<object *>(info));
    }
}
