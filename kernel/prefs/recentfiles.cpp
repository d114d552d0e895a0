// Recent files and recent projects, most recent first, by full path: kept in memory
// while the program runs and in "ruvrecent.ruvpref" (JSON) between runs.
#include "ruv/recentfiles.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/prefs/prefs_internal.h"
#include "kernel/prefs/recentfiles_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Type code that sends an entry to the projects list; recent_add puts an entry of any other type,
// 0 included, in the files list.
constexpr long kProjectType = static_cast<long>(RUV_FOURCC('r', 'P', 'r', 'j'));

// Both lists hold full paths, newest at the front. The lock guards every field and is not
// recursive, so a function that holds it must release it before calling another that takes it,
// such as recent_add or recent_save.
struct Recent {
    std::mutex lock;
    std::deque<std::string> files;
    std::deque<std::string> projects;
    bool fileRead = false;  // saving may replace the file
    bool loaded = false;    // the lists were read (or tried) in this run
};

// Made on first use and never deleted, so the lists stay usable by code that runs while static
// objects are destroyed.
Recent &recent()
{
    static Recent *r = new Recent;
    return *r;
}

// Moves or adds a path to the front: adding b to [a, b, c] gives [b, a, c], so a path appears
// once. The oldest entries drop off past RECENT_MAXENTRIES. The caller holds the lock.
void push_front(std::deque<std::string> &list, const std::string &full)
{
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    list.push_front(full);
    while (list.size() > RECENT_MAXENTRIES) list.pop_back();
}

atomarray *as_array(const std::deque<std::string> &list)
{
    std::vector<atom> atoms;
    for (const std::string &s : list) {
        atom a{};
        atom_setsym(&a, gensym(s.c_str()));
        atoms.push_back(a);
    }
    return atomarray_new(static_cast<long>(atoms.size()), atoms.empty() ? nullptr : atoms.data());
}

// Appends in file order, which is newest first. A missing key leaves the list as it was. Entries
// that are not symbols starting with "/" are skipped and do not count towards the limit.
void read_list(dictionary *d, const char *key, std::deque<std::string> &list)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != RUV_ERR_NONE) return;
    for (long i = 0; i < ac && static_cast<long>(list.size()) < RECENT_MAXENTRIES; ++i)
        if (av[i].type == atomtype_sym && av[i].value.v_sym->name[0] == '/')
            list.push_back(av[i].value.v_sym->name);
}

void write_list(dictionary *d, const char *key, const std::deque<std::string> &list)
{
    std::vector<atom> atoms;
    for (const std::string &s : list) {
        atom a{};
        atom_setsym(&a, gensym(s.c_str()));
        atoms.push_back(a);
    }
    // An atom array even for one entry, so that the file's form does not depend on the count.
    dictionary_appendatomarray(d, gensym(key),
                               reinterpret_cast<object *>(atomarray_new(
                                   static_cast<long>(atoms.size()), atoms.empty() ? nullptr : atoms.data())));
}

}  // namespace

// A name starting with "/" is taken as the full path and `path` is ignored; any other name is
// resolved against `path`. This works before recent_init too, which keeps such early entries in
// front.
ruv_err recent_add(const char *name, short path, long type, long flags)
{
    (void)flags;
    if (!name) return RUV_ERR_GENERIC;
    char full[MAX_PATH_CHARS];
    if (name[0] == '/') {
        // strcpy also writes the final zero, so the longest name that fits has MAX_PATH_CHARS - 1
        // bytes.
        if (strlen(name) >= MAX_PATH_CHARS) return RUV_ERR_GENERIC;
        strcpy(full, name);
    } else if (path_topathname(path, name, full) != 0) {
        return RUV_ERR_GENERIC;
    }
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    push_front(type == kProjectType ? r.projects : r.files, full);
    return RUV_ERR_NONE;
}

atomarray *recent_getlist(void)
{
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    return as_array(r.files);
}

atomarray *recent_project_getlist(void)
{
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    return as_array(r.projects);
}

// Empties the lists in memory only. The file keeps its entries until the next recent_save, which
// then writes two empty lists.
void recent_clear(void)
{
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.clear();
    r.projects.clear();
}

ruv_err recent_save(void)
{
    Recent &r = recent();
    std::deque<std::string> files, projects;
    {
        // The lists are copied under the lock and written after it is released, so other threads
        // can add entries while the file is written.
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.fileRead) {
            // Without reading the file first, writing it would lose what it holds.
            error("recent files: not saved: %s was not read in this run", RECENT_FILENAME);
            return RUV_ERR_GENERIC;
        }
        files = r.files;
        projects = r.projects;
    }
    short path = 0;
    if (ruv_prefs::folder("", true, &path) != 0) return RUV_ERR_GENERIC;
    dictionary *d = dictionary_new();
    if (!d) return RUV_ERR_OUT_OF_MEMORY;
    write_list(d, "files", files);
    write_list(d, "projects", projects);
    long err = dictionary_write(d, RECENT_FILENAME, path);
    object_free(d);
    return err == 0 ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

short recent_openfile(const char *name, short path, long type)
{
    if (!name || !name[0]) return 0;
    short opened = dropload(name, path);
    // Only a file that did open is recorded. The result of recent_add is ignored, so a path it
    // refuses still counts as opened.
    if (opened) recent_add(name, path, type, 0);
    return opened;
}

// Splits the full path into a folder id and a name, finds the type from the name, and opens the
// file. The type decides which list recent_add moves the entry to the front of.
short recent_fromname(const char *fullpath)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (!fullpath || path_frompathname(fullpath, &path, name) != 0 || !name[0]) {
        error("recent files: %s: no such file", fullpath ? fullpath : "");
        return 0;
    }
    long type = 0;
    fileformat_type(name, &type);
    return recent_openfile(name, path, type);
}

namespace {

// Takes the list as a pointer to member so that files and projects share the index check and the
// locking. Index 0 is the newest entry.
short open_index(std::deque<std::string> Recent::*list, long index)
{
    std::string full;
    {
        Recent &r = recent();
        std::lock_guard<std::mutex> hold(r.lock);
        const std::deque<std::string> &l = r.*list;
        if (index < 0 || index >= static_cast<long>(l.size())) return 0;
        // The path is copied because opening ends in recent_add, which takes this lock again and
        // reorders the list, so a reference into it would not hold.
        full = l[static_cast<size_t>(index)];
    }
    return recent_fromname(full.c_str());
}

}  // namespace

std::vector<std::string> ruv_recent::paths(bool projects)
{
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    const std::deque<std::string> &l = projects ? r.projects : r.files;
    return {l.begin(), l.end()};
}

short recent_fromcmd(long index)
{
    return open_index(&Recent::files, index);
}

short recent_project_fromcmd(long index)
{
    return open_index(&Recent::projects, index);
}

// 1 until recent_init has finished, and again after recent_shutdown. A missing or broken file
// still counts as loaded.
long recent_initializing(void)
{
    Recent &r = recent();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.loaded ? 0 : 1;
}

// Reads the file without the lock, then merges under it. With [x] in memory and [a, x, b] in the
// file, the result is [x, a, b].
void recent_init(void)
{
    Recent &r = recent();
    std::deque<std::string> files, projects;
    short path = 0;
    dictionary *d = nullptr;
    ruv_prefs::ReadResult read = ruv_prefs::ReadResult::missing;
    // The folder is not made just for reading. Without it the result stays `missing`, which still
    // allows a later save to create the folder and the file.
    if (ruv_prefs::folder("", false, &path) == 0)
        read = ruv_prefs::read_json(RECENT_FILENAME, path, &d, "recent files");
    if (d) {
        read_list(d, "files", files);
        read_list(d, "projects", projects);
        object_free(d);
    }
    std::lock_guard<std::mutex> hold(r.lock);
    // Files added before the lists were read stay in front.
    for (const std::string &f : files)
        if (std::find(r.files.begin(), r.files.end(), f) == r.files.end() &&
            r.files.size() < RECENT_MAXENTRIES)
            r.files.push_back(f);
    for (const std::string &p : projects)
        if (std::find(r.projects.begin(), r.projects.end(), p) == r.projects.end() &&
            r.projects.size() < RECENT_MAXENTRIES)
            r.projects.push_back(p);
    // A file that could be neither read nor kept aside is never written over.
    r.fileRead = read != ruv_prefs::ReadResult::stuck;
    r.loaded = true;
}

void recent_shutdown(void)
{
    Recent &r = recent();
    bool read = false;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        read = r.fileRead;
    }
    // Saving comes before the clearing below, or empty lists would be written, and outside the
    // lock, which recent_save takes itself. The test keeps a run without recent_init from posting
    // the "not saved" error.
    if (read) recent_save();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.clear();
    r.projects.clear();
    r.fileRead = false;
    r.loaded = false;
}
