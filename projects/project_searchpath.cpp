// A project's search path: its entries (the project folder first), the fast path cache
// built from them, the rule that leaves folders out of scans, the list of folders
// handed to the kernel, and the slot messages through which the search-path window
// edits the entries.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "projects/project_internal.h"

using project_detail::M;
using project_detail::S;
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/json.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

// An id that cannot be resolved gives an empty string, which the callers treat as no folder.
std::string full_of(short id)
{
    char full[MAX_PATH_CHARS];
    return path_topathname(id, "", full) == 0 ? full : std::string();
}

short id_of(const std::string &full)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    // A name left over after the split means the path does not end in a folder, so files give 0 as
    // well as unknown paths.
    if (path_frompathname(full.c_str(), &id, name) != 0 || name[0]) return 0;
    return id;
}

// True when the first folder equals or lies below the second. project_organize.cpp has a helper of
// the same name that takes the outer folder first and does not count equality.
bool inside(const std::string &folder, const std::string &outer)
{
    if (folder.empty() || outer.empty()) return false;
    if (folder == outer) return true;
    // The slash keeps neighbours apart: "/a/bc" is not inside "/a/b". An outer folder of "/"
    // already ends in one and gets no second.
    std::string prefix = outer.back() == '/' ? outer : outer + "/";
    return folder.compare(0, prefix.size(), prefix) == 0;
}

// The subfolders of a folder that scans take, depth first. Each real folder is
// visited once, so a link that leads back up the tree ends the walk there.
void each_subfolder(short folder, std::set<std::string> &seen, const std::function<void(short)> &fn)
{
    std::error_code ec;
    const std::string full = full_of(folder);
    if (full.empty()) return;
    std::vector<std::string> names;
    for (fs::directory_iterator it(full, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->is_directory(sec)) names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting gives the same scan order each time, so which of two
    // files with one name comes first does not vary between runs.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        // With no project and deep at 0, only the names and the marker files in the parent count.
        // Packages and folders holding other entries are scanned, though organizing leaves them
        // alone.
        if (project_folder_filtered_impl(nullptr, folder, name.c_str(), 0)) continue;
        const std::string sub = full + "/" + name;
        std::error_code cec;
        // The canonical name resolves links, so a folder reached by two routes is the same string
        // and the second insert fails.
        const std::string real = fs::canonical(sub, cec).string();
        if (cec || !seen.insert(real).second) continue;
        short id = id_of(sub);
        if (!id) continue;
        fn(id);
        each_subfolder(id, seen, fn);
    }
}

void walk(short folder, bool recursive, const std::function<void(short)> &fn)
{
    std::set<std::string> seen;
    std::error_code ec;
    // The starting folder is entered too, so a link back to it is not followed. fn gets the
    // starting folder first, then each folder before its own subfolders.
    seen.insert(fs::canonical(full_of(folder), ec).string());
    fn(folder);
    if (recursive) each_subfolder(folder, seen, fn);
}

// The entry owns its stored dictionary. The pointer in the list is not removed here; the callers
// do that.
void free_entry(project_searchpath_entry *e)
{
    if (e->stored) object_free(e->stored);
    delete e;
}

project_searchpath_entry *slot_entry(project *x, long slot)
{
    // Slots count from 1 and the list from 0, so slot 1 is the first entry. Slots below 1 or
    // beyond the end give null.
    if (!x || slot < 1 || (size_t)slot > x->searchpath->size()) return nullptr;
    return (*x->searchpath)[(size_t)slot - 1];
}

void changed(project *x)
{
    x->searchpathchanged = 1;
    project_touch(x);
}

// ---- the slot messages of the search-path window ------------------------------------

void slot_getname(project *x, long slot, symbol **out)
{
    if (!out) return;
    project_searchpath_entry *e = slot_entry(x, slot);
    char text[64];
    // An entry without a label gets a name counted from 0: slot 3 becomes "project_searchpath_2".
    // Slot 1 has a fixed name whatever its label says.
    std::snprintf(text, sizeof text, "project_searchpath_%ld", slot - 1);
    if (slot == 1)
        *out = S("project default");
    else
        *out = e && e->label && *e->label->name && e->folder != S("<none>") ? e->label : S(text);
}

void slot_setname(project *x, long slot, symbol *name)
{
    if (project_searchpath_entry *e = slot_entry(x, slot)) {
        e->label = name ? name : S("");
        // A label does not alter which folders are searched, so the project is marked as touched
        // but searchpathchanged stays as it is.
        project_touch(x);
    }
}

void slot_getpath(project *x, long slot, symbol **out)
{
    project_searchpath_entry *e = slot_entry(x, slot);
    if (out) *out = e && e->folder ? e->folder : S("");
}

void slot_setpath(project *x, long slot, symbol *folder)
{
    project_searchpath_entry *e = slot_entry(x, slot);
    // These defaults hold when the slot has no entry yet. Otherwise the old entry's settings are
    // copied out before it is freed, and the new folder takes them over.
    long recursive = 0, enabled = 1, include = 0;
    symbol *label = S("");
    if (e) {
        recursive = e->recursive;
        enabled = e->enabled;
        include = e->includeincollective;
        label = e->label;
        x->searchpath->erase(x->searchpath->begin() + (slot - 1));
        free_entry(e);
    }
    project_searchpath_doadd(x, folder, recursive, slot - 1, enabled, include, label, nullptr);
    changed(x);
}

// Bit 0 says recursive and nothing else: an entry included in collectives that a
// window reads and writes back must not become recursive on the way.
void slot_getflags(project *x, long slot, long *flags)
{
    if (!flags) return;
    *flags = 0;
    project_searchpath_entry *e = slot_entry(x, slot);
    if (!e) return;
    // Bit 0 and bit 8 are independent: an entry with both gives 257, one that is only included in
    // collectives gives 256. Slot 1 does not report bit 8.
    if (e->recursive) *flags |= 1;
    if (slot != 1 && e->includeincollective) *flags |= 256;
}

void slot_setflags(project *x, long slot, long flags)
{
    project_searchpath_entry *e = slot_entry(x, slot);
    if (!e) return;
    e->recursive = (flags & 1) ? 1 : 0;
    // The project's own slot cannot be marked for collectives, which matches what
    // project_searchpath_doadd enforces for that entry.
    e->includeincollective = slot != 1 && (flags & 256) ? 1 : 0;
    changed(x);
}

long slot_isreadonly(project *, long slot)
{
    return slot == 1;
}

long slot_getprefsize(project *x)
{
    return (long)x->searchpath->size();
}

void slot_addslot(project *x, long slot, symbol *folder, long flags, symbol *label)
{
    // The slot becomes a list index, so slot 1 asks for index 0 and a slot beyond the end appends.
    // The collective flag is dropped for slot 1.
    project_searchpath_doadd(x, folder, flags & 1, slot - 1, 1, slot - 1 > 0 && (flags & 256), label,
                             nullptr);
    changed(x);
}

void slot_removeslot(project *x, long slot)
{
    project_searchpath_entry *e = slot_entry(x, slot);
    // The project folder's own entry cannot be removed through the window.
    if (!e || e->self) return;
    x->searchpath->erase(x->searchpath->begin() + (slot - 1));
    free_entry(e);
    changed(x);
}

ruv_handle slot_listpaths(project *x)
{
    std::string text;
    // Lists one full path per line, with the subfolders of recursive entries. Disabled entries are
    // listed too; those without a folder id are passed over.
    for (project_searchpath_entry *e : *x->searchpath) {
        if (!e->id) continue;
        walk(e->id, e->recursive, [&](short id) { text += full_of(id) + "\n"; });
    }
    // The handle is cleared and one byte longer than the text, so the copy ends in a zero. The
    // caller receives the handle.
    ruv_handle h = sysmem_newhandleclear((long)text.size() + 1);
    if (h) std::memcpy(*h, text.data(), text.size());
    return h;
}

}  // namespace

void project_searchpath_addmethods(ruvclass *c)
{
    // These take C pointers and raw longs instead of atoms, hence atomtype_cant: they are for
    // calls from code, not for typed messages.
    class_addmethod(c, M(slot_getname), "pathslot_getname", atomtype_cant, 0);
    class_addmethod(c, M(slot_setname), "pathslot_setname", atomtype_cant, 0);
    class_addmethod(c, M(slot_getpath), "pathslot_getpath", atomtype_cant, 0);
    class_addmethod(c, M(slot_setpath), "pathslot_setpath", atomtype_cant, 0);
    class_addmethod(c, M(slot_getflags), "pathslot_getflags", atomtype_cant, 0);
    class_addmethod(c, M(slot_setflags), "pathslot_setflags", atomtype_cant, 0);
    class_addmethod(c, M(slot_isreadonly), "pathslot_isreadonly", atomtype_cant, 0);
    class_addmethod(c, M(slot_isreadonly), "pathslot_isincludedincollective", atomtype_cant, 0);
    class_addmethod(c, M(slot_getprefsize), "pathslot_getprefsize", atomtype_cant, 0);
    class_addmethod(c, M(slot_addslot), "pathslot_addslot", atomtype_cant, 0);
    class_addmethod(c, M(slot_removeslot), "pathslot_removeslot", atomtype_cant, 0);
    class_addmethod(c, M(slot_listpaths), "pathslot_listpaths", atomtype_cant, 0);
}

// Answers whether a folder is too broad to scan: the disk's root, the home folder or a mount
// point. A path that cannot be resolved or queried gives false.
bool project_folder_is_root(short folder)
{
    const std::string full = full_of(folder);
    if (full.empty()) return false;
    if (full == "/") return true;
    const char *home = getenv("HOME");
    std::error_code ec;
    // equivalent compares the folders themselves and not their spelling, so a link to the home
    // folder is recognised.
    if (home && *home && fs::equivalent(full, home, ec)) return true;
    // A mount point: its device differs from its parent's.
    struct stat here {
    }, parent{};
    const std::string up = fs::path(full).parent_path().string();
    if (stat(full.c_str(), &here) != 0 || stat(up.c_str(), &parent) != 0) return false;
    return here.st_dev != parent.st_dev;
}

long project_searchpath_validate(symbol *folder, short *path, long *type)
{
    // Both results are zeroed first, so a failed call leaves no old id behind. Either pointer may
    // be null.
    if (path) *path = 0;
    if (type) *type = 0;
    if (!folder || !*folder->name) return -1;
    short id = id_of(folder->name);
    if (!id) return -1;
    if (path) *path = id;
    if (type) *type = FILETYPE_FOLDER;
    return 0;
}

// Adds an entry or moves an existing one. A new entry is owned by the list. Returns -1 when there
// is no project, or when the folder cannot be resolved and no stored properties came with it.
long project_searchpath_doadd(project *x, symbol *folder, long recursive, long index, long enabled,
                              long includeincollective, symbol *label, dictionary *stored)
{
    if (!x) return -1;
    auto *e = new project_searchpath_entry;
    if (!folder || !*folder->name || folder == S("<none>")) {
        // An empty folder still makes an entry, with id 0, so the slot exists in the list. Scans
        // skip it.
        e->folder = S("<none>");
    } else {
        short id = 0;
        if (project_searchpath_validate(folder, &id, nullptr) == 0) {
            for (auto it = x->searchpath->begin(); it != x->searchpath->end(); ++it)
                if ((*it)->id == id) {
                    free_entry(e);
                    e = *it;
                    x->searchpath->erase(it);
                    if (e->stored) object_free(e->stored);
                    e->stored = nullptr;
                    break;
                }
        } else if (!stored) {
            delete e;
            return -1;
        }
        e->folder = folder;
        e->id = id;
    }
    e->owner = x;
    e->recursive = recursive ? 1 : 0;
    e->enabled = enabled ? 1 : 0;
    e->includeincollective = includeincollective ? 1 : 0;
    e->label = label ? label : S("");
    // Worked out after a reused entry has left the list. With three entries, moving the first with
    // index -1 leaves two and inserts at 2; an index of 9 is cut to 2 in the same way.
    size_t at = index < 0 ? x->searchpath->size() : std::min((size_t)index, x->searchpath->size());
    // The project's own folder is put first, recursive and enabled, whatever the caller asked for.
    if (e->id && project_has_path(x) && e->id == x->path) {
        e->self = e->recursive = e->enabled = 1;
        e->includeincollective = 0;
        at = 0;
    } else {
        e->self = 0;
    }
    // The entry gets a clone that it frees itself, so the caller's dictionary stays the caller's.
    if (stored && !e->id)
        e->stored = reinterpret_cast<dictionary *>(object_clone(reinterpret_cast<object *>(stored)));
    x->searchpath->insert(x->searchpath->begin() + (long)at, e);
    return 0;
}

void project_searchpath_removeself(project *x)
{
    // Going backwards, an erase shifts only entries already looked at. The test i-- > 0 also
    // handles an empty list without the unsigned index wrapping.
    for (size_t i = x->searchpath->size(); i-- > 0;)
        if ((*x->searchpath)[i]->self) {
            free_entry((*x->searchpath)[i]);
            x->searchpath->erase(x->searchpath->begin() + (long)i);
        }
}

void project_searchpath_addself(project *x)
{
    if (!project_has_path(x)) return;
    project_searchpath_removeself(x);
    const std::string full = full_of(x->path);
    // The -1 would append, but project_searchpath_doadd recognises the project's own folder and
    // puts it at the front.
    project_searchpath_doadd(x, S(full.c_str()), 1, -1, 1, 0, nullptr, nullptr);
}

void project_searchpath_clear(project *x)
{
    for (project_searchpath_entry *e : *x->searchpath) free_entry(e);
    x->searchpath->clear();
}

void project_pathcache_free(project *x)
{
    if (!x->cache) return;
    // scanned holds the folders the last rebuild reported to the database, so each add is matched
    // by one removal. That needs nodatabase to have the same value here as it had during the
    // rebuild.
    if (!x->nodatabase)
        for (short id : *x->scanned) ruvdb_removefolder(id);
    x->scanned->clear();
    pathcache_fast_free(x->cache);
    x->cache = nullptr;
}

void project_pathcache_rebuild(project *x)
{
    project_pathcache_free(x);
    x->cache = pathcache_fast_new(0);
    const std::string own = project_has_path(x) ? full_of(x->path) : std::string();
    for (project_searchpath_entry *e : *x->searchpath) {
        // A folder that was missing when the entry was added may be there by now. Once found, the
        // entry gets its id and the stored properties are freed; otherwise they stay for the next
        // rebuild.
        if (!e->id && e->stored) {
            long recursive = 0, enabled = 1, include = 0;
            symbol *label = nullptr;
            symbol *folder =
                project_searchpath_folderfromproperties(x, e->stored, &recursive, &enabled, &include, &label);
            short id = 0;
            if (project_searchpath_validate(folder, &id, nullptr) == 0) {
                e->folder = folder;
                e->id = id;
                object_free(e->stored);
                e->stored = nullptr;
            }
        }
        if (!e->enabled || !e->id) continue;
        const std::string full = full_of(e->id);
        // In a project without an owner, a folder within the project folder gets no scan of its
        // own, as the project's entry covers that tree. Without a project folder own is empty and
        // inside gives false.
        if (!e->self && !x->owner && inside(full, own)) continue;
        if (pathcache_fast_containsfolder(x->cache, e->id)) continue;
        // A search folder that is the whole disk, home or a volume would pull in every
        // file the user has; it stays in the document but is not scanned.
        if (!e->self && project_folder_is_root(e->id)) {
            object_warn(&x->ob, "search folder %s is a volume, home or the root: not scanned", full.c_str());
            continue;
        }
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, EVENTCONTEXT_VARIANT_NONE, nullptr, &x->ob);
        // Entries can overlap, so each folder is tested again during the walk. It then enters the
        // cache, scanned and the database once, under the first entry that reaches it.
        walk(e->id, e->recursive, [&](short id) {
            if (pathcache_fast_containsfolder(x->cache, id)) return;
            pathcache_fast_addfolder(x->cache, id);
            x->scanned->push_back(id);
            if (!x->nodatabase) ruvdb_addfolder(id);
        });
    }
}

// Returns 1 for a folder to leave out, 0 for one to take. The name is judged within its parent,
// and an empty name counts as left out. Organizing and consolidating ask with deep set, scans
// without.
long project_folder_filtered_impl(project *x, short parent, const char *name, long deep)
{
    if (!name || !*name) return 1;
    // The last two compare only the start of the name, so "duplicates_old" is left out as well as
    // "duplicates".
    if (name[0] == '.' || !std::strcmp(name, "CVS") || !std::strcmp(name, "_DeletedItems") ||
        !std::strncmp(name, "discarded", 9) || !std::strncmp(name, "duplicates", 10))
        return 1;
    const std::string folder = full_of(parent);
    std::error_code ec;
    // These markers are looked for in the parent, so one of them there leaves out all of its
    // subfolders.
    if (fs::exists(folder + "/.ruvignore", ec) || fs::exists(folder + "/node_modules", ec)) return 1;
    if (!deep) return 0;
    const std::string sub = folder + "/" + name;
    short subid = id_of(sub);
    dictionary *package = nullptr;
    if (subid && fs::exists(sub + "/package.json", ec)) {
        if (dictionary_read("package.json", subid, &package) == 0 && package) {
            // A package.json counts only if it has both a name and a version. Such a folder is
            // left whole, as its files rely on their places.
            const bool skip =
                dictionary_hasentry(package, S("name")) && dictionary_hasentry(package, S("version"));
            object_free(package);
            if (skip) return 1;
        }
    }
    if (x)
        for (project_searchpath_entry *e : *x->searchpath)
            if (!e->self && e->id && inside(full_of(e->id), sub)) return 1;
    return 0;
}

// Collects the folders of the items first, then those of the enabled entries, each id once in the
// order first met. The caller gets the array from sysmem_newptr and its count, or null and 0 when
// there are none or memory runs out.
long project_getsearchpath(project *x, long *count, short **paths)
{
    if (count) *count = 0;
    if (paths) *paths = nullptr;
    if (!x || !count || !paths) return 0;
    std::vector<short> ids;
    std::set<short> have;
    auto add = [&](short id) {
        if (id && have.insert(id).second) ids.push_back(id);
    };
    // The callback takes a plain function pointer and so cannot capture; add is passed through the
    // data pointer instead, and lives only as long as this call.
    project_iterate_specs(
        x,
        [](project *, dataspec *item, project_catref *, void *data) -> long {
            if (!item->missing && item->path && item->path != PROJECT_DEVICE_PATH)
                (*static_cast<decltype(add) *>(data))(item->path);
            return 0;
        },
        &add);
    for (project_searchpath_entry *e : *x->searchpath)
        if (e->enabled && e->id) walk(e->id, e->recursive, add);
    if (!ids.empty()) {
        *paths = static_cast<short *>(sysmem_newptr((long)(ids.size() * sizeof(short))));
        if (!*paths) return 0;
        std::copy(ids.begin(), ids.end(), *paths);
    }
    *count = (long)ids.size();
    return *count;
}
