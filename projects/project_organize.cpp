// Keeping a project folder tidy: every file in the folder of its category, moved there
// whenever the watched folders change; and consolidating, which gathers every item's
// file into the project folder, or hands the items back to their global copies.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/project_export.h"
#include "ruv/registry.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;
namespace fs = std::filesystem;

namespace {

// project_consolidate moves the project folder's contents in here and removes the folder at the
// end. project_do_organize skips this name, so it never sorts files that are parked there.
constexpr const char *kTemp = "_ConsolidateTemp";
// project_folder_filtered_impl leaves this name out, so files put here are not picked up again by
// a scan or by organizing.
constexpr const char *kDeleted = "_DeletedItems";
// The folders watched, in the order they are started.
constexpr const char *kWatched[kProjectFolderWatchers] = {"", "patchers", "media", "data", "code", "other"};

// One step noted while a folder is being read and carried out once the reading is over. The name
// is relative to the folder, so both are needed to build the full name.
struct Scheduled {
    std::string name;
    short folder;
    project_catref *target;  // null: delete the folder when empty
};

// Gives an empty string when the id or name cannot be turned into a path, so callers that go on to
// delete or compare test for that first. With no name the result is the folder itself.
std::string full_of(short folder, const char *name = "")
{
    char full[MAX_PATH_CHARS];
    if (path_topathname(folder, name, full) != 0) return {};
    return full;
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values, and a plain char can be negative for bytes above
    // 127, hence the cast.
    for (char &c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}

// Names that stay where they are: hidden entries, the project's own documents and a
// package's description.
bool stays(const char *name)
{
    // The two strstr tests match anywhere in the name, so "set.ruvproj.bak" stays as well as
    // "set.ruvproj". The strcmp tests want the whole name, in this very case.
    return name[0] == '.' || std::strcmp(name, "openactions.txt") == 0 || std::strstr(name, ".vrvd") ||
           std::strstr(name, ".ruvproj") || std::strcmp(name, "package.json") == 0;
}

bool is_category_name(const std::string &name)
{
    // Only the given name is lowered, so the entries of kProjectCategoryNames have to be lower
    // case to match. A folder called "Media" then counts as "media".
    const std::string l = lower(name);
    for (const char *c : kProjectCategoryNames)
        if (l == c) return true;
    return false;
}

// Two files are the same only when every byte is: a size and a date alike say nothing
// of the content, and merging would put one file over another.
bool same_bytes(const std::string &a, const std::string &b)
{
    // A size that cannot be read gives false. The caller then treats the files as different and
    // does not put one over the other.
    std::error_code ec;
    const auto size = fs::file_size(a, ec);
    if (ec || fs::file_size(b, ec) != size || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    char ba[65536], bb[65536];
    // The last read of a file comes up short and sets eof, so the byte counts are compared and
    // memcmp looks only at what was read. For a file of exactly 65536 bytes a second read returns
    // 0 bytes and ends the loop.
    while (fa && fb) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba, bb, (size_t)fa.gcount()) != 0) return false;
    }
    // The loop also ends on a read error. Only when both streams stopped at their end has the
    // whole content been compared.
    return fa.eof() && fb.eof();
}

std::string duplicates_name()
{
    // project_organize builds this once per run, so the copies set aside in one pass share a
    // folder. tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as 03.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u", (unsigned)(t.tm_year + 1900),
                  (unsigned)(t.tm_mon + 1), (unsigned)t.tm_mday, (unsigned)t.tm_hour, (unsigned)t.tm_min,
                  (unsigned)t.tm_sec);
    return text;
}

// An existing folder is returned whether or not make is set. 0 means there is none and it was not,
// or could not be, created.
short subfolder(short folder, const char *name, bool make)
{
    short id = 0;
    if (path_getpath(folder, name, &id) == 0 && id) return id;
    if (make && path_createfolder(folder, name, &id) == 0) return id;
    return 0;
}

dataspec *item_named(project *x, const char *name)
{
    dataspec *spec = nullptr;
    // A result of 0 from project_itemname_is_unique is read as "the name is taken", with spec set
    // to the item that has it. Otherwise the answer is null: no item goes by this name.
    return project_itemname_is_unique(x, name, &spec) == 0 ? spec : nullptr;
}

symbol *kind_of(const char *name, short folder)
{
    // The kind is first asked for the file in its folder, then for the name alone, and ends as
    // "file", so the result is not null. An answer of "folder" is refused, because the callers
    // pass files.
    symbol *kind = nullptr;
    if (filekind_getname(name, folder, &kind) == 0 && kind && kind != S("folder")) return kind;
    kind = nullptr;
    if (filekind_getname_fromfilename(name, 0, &kind) != 0 || !kind) kind = S("file");
    return kind;
}

// Runs the steps in the order they were noted. Files go to the category folder directly under the
// project folder, however deep they were found.
void carry_out(project *x, const std::vector<Scheduled> &work, const char *duplicates)
{
    std::error_code ec;
    for (const Scheduled &s : work) {
        // The folder was empty when noted, but an earlier step may have moved a file into it, so
        // it is tested again. If it is deleted first and a later step needs it, subfolder creates
        // it anew.
        if (!s.target) {
            const std::string full = full_of(s.folder, s.name.c_str());
            if (!full.empty() && fs::is_empty(full, ec)) fs::remove(full, ec);
            continue;
        }
        // The item's watcher goes before its file is moved, so it does not report the move as a
        // change from outside. The new folder is handed to project_watch_dataspec_forfile at the
        // end of the step.
        dataspec *spec = item_named(x, s.name.c_str());
        if (spec && spec->watcher) {
            object_free(spec->watcher);
            spec->watcher = nullptr;
        }
        const short into = subfolder(x->path, s.target->name->name, true);
        if (!into) continue;
        const std::string from = full_of(s.folder, s.name.c_str());
        const std::string there = full_of(into, s.name.c_str());
        // There are four outcomes. A free name is a plain move; an identical file replaces the one
        // there, which leaves one copy; a different file from the project's root goes to
        // duplicates/<run>; a different file from a subfolder stays put and is reported.
        if (!fs::exists(there, ec)) {
            fs::rename(from, there, ec);
        } else if (same_bytes(from, there)) {
            object_warn(&x->ob,
                        "Multiple identical files named %s were found in the project folder. Merged to %s.",
                        s.name.c_str(), s.target->name->name);
            fs::rename(from, there, ec);
        } else if (s.folder == x->path) {
            const short dups = subfolder(x->path, "duplicates", true);
            const short run = dups ? subfolder(dups, duplicates, true) : 0;
            if (run) fs::rename(from, full_of(run, s.name.c_str()), ec);
            object_warn(&x->ob,
                        "Multiple files named %s were found in the project folder. The copy in the root was "
                        "disabled to %s.",
                        s.name.c_str(), duplicates);
        } else {
            bug("Multiple files named %s were found in the project folder (this one in %s). Please remove or "
                "rename any unused copies.",
                s.name.c_str(), s.target->name->name);
        }
        if (spec) project_watch_dataspec_forfile(x, spec, into);
    }
}

}  // namespace

// Sorts one folder, subfolders first, and returns 1 when it is empty afterwards, which tells the
// calling level that it may be deleted. foldername is the folder's own name: a media file found in
// "patchers" is moved, one found in a folder called "media" is not, at whatever depth.
long project_do_organize(project *x, short folder, const char *foldername, long *changed,
                         const char *duplicates, long force)
{
    if (!x || (!force && !project_has_path(x))) return 0;
    void *walk = path_openfolder(folder);
    if (!walk) return 0;
    std::vector<Scheduled> work;
    char name[MAX_PATH_CHARS];
    long type = 0;
    bool empty = true;
    while (path_foldernextfile(walk, &type, name, 0)) {
        empty = false;
        if (type == FILETYPE_FOLDER) {
            // The deep test also leaves out packages and folders that hold another search path
            // entry, so their contents keep their layout.
            if (std::strcmp(name, kTemp) == 0 || project_folder_filtered_impl(x, folder, name, 1)) continue;
            const short sub = subfolder(folder, name, false);
            if (!sub) continue;
            // The recursive call comes first, so the subfolder has already done its own moves when
            // its emptiness is judged. Empty folders with other names are left to the user.
            if (project_do_organize(x, sub, name, changed, duplicates, force) && is_category_name(name))
                work.push_back({name, folder, nullptr});
            continue;
        }
        // Without force a file is moved only if an item of the project has its name. With force
        // the files that belong to no item are sorted too.
        if (stays(name) || (!force && !item_named(x, name))) continue;
        project_catref *cat = project_category_forkind(kind_of(name, folder));
        if (cat && std::strcmp(cat->name->name, foldername) != 0) work.push_back({name, folder, cat});
    }
    // The moves wait until the walk is closed, so the folder does not change while it is being
    // read.
    path_closefolder(walk);
    if (!work.empty()) {
        if (changed) *changed = 1;
        carry_out(x, work, duplicates);
    }
    // A folder where the walk saw no entry is empty at once. Otherwise the disk is asked, since
    // the steps above may have moved the last file out.
    if (empty) return 1;
    std::error_code ec;
    const std::string full = full_of(folder);
    return !full.empty() && fs::is_empty(full, ec) ? 1 : 0;
}

long project_organize(project *x, long force)
{
    if (!x || !project_has_path(x) || x->freeing) return 0;
    // An unforced run does nothing while items are open, so files are not moved from under their
    // patchers.
    if (!force && x->openitems > 0) return 0;
    // The watchers are stopped first, or the moves below would set off another run. The organizing
    // flag makes project_filewatchers_start return early, so it has to be cleared before the call
    // at the end.
    project_filewatchers_stop(x);
    x->organizing = 1;
    long changed = 0;
    const std::string duplicates = duplicates_name();
    project_do_organize(x, x->path, x->name->name, &changed, duplicates.c_str(), force);
    x->organizing = 0;
    if (changed) project_pathcache_rebuild(x);
    project_filewatchers_start(x);
    return changed ? 1 : 0;
}

void project_organize_setup(project *x, long force)
{
    // Without a path cache nothing happens here, neither organizing nor freeing watchers.
    if (!x || !x->cache) return;
    if (x->autoorganize)
        project_organize(x, force);
    else
        project_filewatchers_free(x);
}

// May be called repeatedly: existing watchers are kept, and those already started are not started
// again. A folder that is gone loses its watcher, and folders are not created just to be watched.
void project_filewatchers_start(project *x)
{
    if (!x || !x->autoorganize || x->freeing || x->organizing || !project_has_path(x)) return;
    for (int i = 0; i < kProjectFolderWatchers; i++) {
        const short folder = i == 0 ? x->path : subfolder(x->path, kWatched[i], false);
        // A reference into the array, so the assignments below change the project's own slot.
        object *&w = x->folderwatchers[i];
        if (!folder) {
            if (w) object_free(w);
            w = nullptr;
            continue;
        }
        if (!w) w = static_cast<object *>(filewatcher_new(x, folder, ""));
        if (w && !filewatcher_isstarted(w)) filewatcher_start(w);
    }
}

// Stopping keeps the watcher objects, so project_filewatchers_start can start them again.
// project_filewatchers_free gives them up.
void project_filewatchers_stop(project *x)
{
    if (!x) return;
    for (object *w : x->folderwatchers)
        if (w) filewatcher_stop(w);
}

void project_filewatchers_free(project *x)
{
    if (!x) return;
    for (object *&w : x->folderwatchers) {
        if (w) object_free(w);
        w = nullptr;
    }
}

namespace {

// State shared by the steps of one project_consolidate call; the item callbacks get it through
// their data pointer.
struct Consolidation {
    bool refused = false;
    std::string temp;  // the full name of "_ConsolidateTemp"
    short tempid = 0;
};

bool own_device_item(project *x, dataspec *spec)
{
    return project_is_device(x) && spec->path == PROJECT_DEVICE_PATH;
}

long close_patchers(project *x, dataspec *spec, project_catref *, void *data)
{
    auto *c = static_cast<Consolidation *>(data);
    if (spec->watcher) object_free(spec->watcher);
    spec->watcher = nullptr;
    object *patcher = spec->patcher;
    if (!patcher || object_isnogood(patcher)) return 0;
    // The project's own device item is not closed. If it has unsaved changes they are written
    // through its first view, and the iteration goes on.
    if (own_device_item(x, spec)) {
        if (object_attr_getlong(patcher, S("dirty")))
            if (object *view = jpatcher_get_firstview(patcher)) object_method(view, S("rawsave"));
        return 0;
    }
    // A patcher that does not close sets refused, and project_consolidate then gives up before any
    // file is moved.
    if (!project_close_itempatcher(x, spec)) {
        c->refused = true;
        return 2;
    }
    // Set only for a patcher that was open and has been closed, so reopen_later opens just those.
    spec->reopen = 1;
    return 0;
}

// The flag is cleared before the call is queued, so one closing leads to one reopening. The item's
// name travels along rather than its pointer, and the patcher is looked up again when the call
// runs.
void reopen_later(project *x, dataspec *spec)
{
    if (!spec->reopen) return;
    spec->reopen = 0;
    atom a;
    atom_setsym(&a, spec->name);
    defer_low(x, M(+[](project *p, symbol *, long argc, atom *argv) {
                  if (argc > 0) project_open_patcher(p, atom_getsym(argv)->name, 1);
              }),
              nullptr, 1, &a);
}

// Where the file sits, as a full name, and its folder's id.
bool located(project *x, dataspec *spec, std::string &full, short &folder, long *local)
{
    char found[MAX_PATH_CHARS];
    folder = 0;
    // Items on the device path have no folder id to build a full name from, so they count as not
    // located.
    if (project_locate_dataspec(x, spec, found, &folder, local) != 0 || folder == PROJECT_DEVICE_PATH)
        return false;
    full = full_of(folder, found);
    return !full.empty();
}

bool inside(const std::string &folder, const std::string &file)
{
    // The character after the prefix must be a slash: with the folder "/a/b", "/a/b/c" is inside
    // and "/a/bc/d" is not. The folder must come without a trailing slash, and it is not inside
    // itself.
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

// A file of that name somewhere in the folder's tree, or empty.
std::string search(const std::string &folder, const char *name)
{
    std::error_code ec;
    // Returns the first match. The order of a directory walk is unspecified, so with several files
    // of one name which one is found is open.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename() == name) return it->path().string();
    return {};
}

// A folder on the way up from the file to the project folder that scans leave out.
bool under_filtered(project *x, const std::string &root, const std::string &file)
{
    // Climbs from the file's folder, testing each one against its parent. For root/a/b/f it tests
    // b, then a, and stops at the root. The stop rests on string length alone, so the file must
    // lie under the root; gather_file checks that first.
    fs::path p = fs::path(file).parent_path();
    while (p.string().size() > root.size()) {
        short parent = 0;
        char rest[MAX_FILENAME_CHARS];
        if (path_frompathname(p.parent_path().c_str(), &parent, rest) == 0 &&
            project_folder_filtered_impl(x, parent, p.filename().c_str(), 1))
            return true;
        p = p.parent_path();
    }
    return false;
}

// An into of 0 means no file was put into a project folder, so there is nothing new to watch or
// reopen. The mismatch mark is cleared either way.
void settle(project *x, dataspec *spec, short into)
{
    if (into) {
        project_watch_dataspec_forfile(x, spec, into);
        reopen_later(x, spec);
    }
    spec->mismatch = 0;
}

long gather_file(project *x, dataspec *spec, project_catref *cat, void *data)
{
    auto *c = static_cast<Consolidation *>(data);
    if (own_device_item(x, spec)) return 0;
    std::string full;
    short folder = 0;
    std::string root = full_of(x->path);
    std::error_code ec;
    short into = 0;
    if (!located(x, spec, full, folder, nullptr)) {
        // The lookup leaves out the moved-aside folder: the file may sit there still.
        full = search(c->temp, spec->name->name);
        if (full.empty()) return 0;
    }
    into = project_getpathforcategory(x, cat);
    if (into) {
        const std::string there = full_of(into, spec->name->name);
        // A file set aside is moved back, while one from elsewhere is copied, so the global
        // original stays. A file already in the project under a folder that scans leave out is not
        // touched.
        if (inside(c->temp, full))
            fs::rename(full, there, ec);
        else if (full != there && (!inside(root, full) || !under_filtered(x, root, full)))
            fs::copy_file(full, there, fs::copy_options::overwrite_existing, ec);
    }
    spec->local = 1;
    spec->path = 0;
    settle(x, spec, into);
    return 0;
}

long hand_back(project *x, dataspec *spec, project_catref *cat, void *data)
{
    auto *c = static_cast<Consolidation *>(data);
    if (own_device_item(x, spec)) return 0;
    std::string full;
    short folder = 0;
    long local = spec->local;
    short into = 0;
    // project_consolidate has switched the project's own entry off by now, so a hit here is a copy
    // outside the project. The local copy then stays in the temporary folder and ends up with the
    // discarded files.
    if (located(x, spec, full, folder, &local)) {
        spec->local = (int32_t)local;
    } else {
        const std::string kept = search(c->temp, spec->name->name);
        into = kept.empty() ? 0 : project_getpathforcategory(x, cat);
        if (into) {
            std::error_code ec;
            fs::copy_file(kept, full_of(into, spec->name->name), fs::copy_options::overwrite_existing, ec);
            fs::remove(kept, ec);
        }
    }
    settle(x, spec, into);
    return 0;
}

// What no item claimed goes to "_DeletedItems".
void discard_rest(project *x, const std::string &temp)
{
    std::error_code ec;
    // The entries are listed first, because renaming or removing them during the directory walk
    // would make its results unspecified.
    std::vector<fs::path> rest;
    for (const auto &e : fs::directory_iterator(temp, ec)) rest.push_back(e.path());
    short deleted = 0;
    for (const fs::path &p : rest) {
        if (fs::is_directory(p, ec) && fs::is_empty(p, ec)) {
            fs::remove(p, ec);
            continue;
        }
        // Created when the first leftover turns up, so a run that leaves nothing over adds no such
        // folder.
        if (!deleted) deleted = subfolder(x->path, kDeleted, true);
        if (!deleted) return;
        const std::string into = full_of(deleted);
        if (fs::is_directory(p, ec)) {
            short from = 0;
            char rest_name[MAX_FILENAME_CHARS];
            if (path_frompathname(p.c_str(), &from, rest_name) == 0)
                path_mergefolder(from, deleted, p.filename().c_str(), 1);
            fs::remove_all(p, ec);
        } else {
            fs::rename(p, fs::path(into) / p.filename(), ec);
        }
    }
}

}  // namespace

// Closes the patchers, moves the project's files aside, lets the items claim what they need,
// discards the rest and rebuilds the cache. Returns 0 when done, and -1 without a project folder,
// when a patcher stays open, when the temporary folder cannot be made, or for a snapshot asked
// without consolidating.
long project_consolidate(project *x, long consolidate, long snapshot)
{
    if (x && consolidate && snapshot) return project_snapshot(x), 0;
    if (!x || !project_has_path(x) || snapshot) return -1;
    Consolidation c;
    project_iterate_specs(x, close_patchers, &c);
    if (c.refused) return -1;
    // Closed patchers may have used other files than their documents say.
    project_update_dependencies(x);
    // Automatic organizing must not sort files while they are moved about. The old setting is put
    // back on both ways out from here.
    const char saved = x->autoorganize;
    x->autoorganize = 0;
    project_filewatchers_free(x);
    c.tempid = subfolder(x->path, kTemp, true);
    c.temp = full_of(c.tempid);
    if (!c.tempid || c.temp.empty()) {
        x->autoorganize = saved;
        return -1;
    }
    while (!c.temp.empty() && c.temp.back() == '/') c.temp.pop_back();
    std::error_code ec;
    const std::string root = full_of(x->path);
    std::vector<fs::path> aside;
    for (const auto &e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        // The project's own documents, hidden entries and filtered folders keep their place; the
        // rest is listed first and moved afterwards.
        if (name == kTemp || stays(name.c_str())) continue;
        if (e.is_directory(ec) && project_folder_filtered_impl(x, x->path, name.c_str(), 1)) continue;
        aside.push_back(e.path());
    }
    for (const fs::path &p : aside) fs::rename(p, fs::path(c.temp) / p.filename(), ec);
    if (consolidate) {
        project_pathcache_rebuild(x);
        project_iterate_specs(x, gather_file, &c);
    } else {
        // The first entry is the project folder. The rebuild skips disabled entries, so the
        // lookups in hand_back see only the other folders. The entry is enabled again before the
        // last rebuild.
        project_searchpath_entry *first = x->searchpath->empty() ? nullptr : x->searchpath->front();
        if (first) first->enabled = 0;
        project_pathcache_rebuild(x);
        project_iterate_specs(x, hand_back, &c);
        if (first) first->enabled = 1;
    }
    // The cache is dropped before the folders it may list are deleted, then built anew from what
    // is left on disk.
    project_pathcache_free(x);
    discard_rest(x, c.temp);
    fs::remove_all(c.temp, ec);
    project_pathcache_rebuild(x);
    project_updatepathids(x);
    x->autoorganize = saved;
    if (saved) project_organize_setup(x, 0);
    project_touch(x);
    return 0;
}
