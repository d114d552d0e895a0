// The user's choices applied at once: enabling a package rebuilds the table and loads
// its "init" (and, after start-up, "extensions") folder; disabling or forgetting it
// takes its content folders off the search path; the active domain picks which copy
// of a package is used. The tests of a package folder that install and removal ask:
// does it hold code the running application may have loaded, a lesson, or files
// changed since it was installed.
#include <cstdint>
#include <string>

#include "package_internal.h"
#include "path_internal.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace {

using ruv::packages::in_startup;
using ruv::packages::table_entry;

constexpr long kLessonType = RUV_FOURCC('r', 'L', 's', 'n');
// Leeway between the install time written into the information file and the times of
// the files the install itself wrote.
constexpr uint64_t kInstallSlackSeconds = 5;
void (*g_harvest)(void) = nullptr;

void enablepackage_updatedict(dictionary *dict, symbol *name, long state)
{
    if (state == -1) {
        dictionary_deleteentry(dict, name);
        return;
    }
    object *record = nullptr;
    if (dictionary_getdictionary(dict, name, &record) != 0 || !record) {
        record = reinterpret_cast<object *>(dictionary_new());
        dictionary_appenddictionary(dict, name, record);
    }
    dictionary_appendlong(reinterpret_cast<dictionary *>(record), gensym("enable"), state == 1 ? 1 : 0);
}

void setactivedomain_updatedict(dictionary *dict, symbol *name, long domain)
{
    object *record = nullptr;
    if (dictionary_getdictionary(dict, name, &record) != 0 || !record) {
        record = reinterpret_cast<object *>(dictionary_new());
        dictionary_appenddictionary(dict, name, record);
    }
    dictionary_appendlong(reinterpret_cast<dictionary *>(record), gensym("domain"), domain);
}

void load_startup_folder(short package, const char *folder, long kind)
{
    short sub = 0;
    if (package && path_getpath(package, folder, &sub) == 0 && sub) startup_doload(sub, kind);
}

// "snippets" first, then the standard content folders.
template <typename F>
void for_each_content_folder(short package, bool with_snippets, F &&fn)
{
    short sub = 0;
    if (with_snippets && path_getpath(package, "snippets", &sub) == 0 && sub) fn(sub);
    for (const char **folder = packages_getsearchpaths(); *folder; ++folder)
        if (path_getpath(package, *folder, &sub) == 0 && sub) fn(sub);
}

long long_of(dictionary *d, const char *key)
{
    atom_long value = 0;
    if (d) dictionary_getlong(d, gensym(key), &value);
    return (long)value;
}

// The first entry of the folder tree changed later than `limit`; a sub-folder's
// contents are looked at before the sub-folder itself.
bool modified_after(short folder, uint64_t limit)
{
    for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(folder)) {
        uint32_t date = 0;
        if (entry.type == FILETYPE_FOLDER) {
            short sub = 0;
            if (path_getpath(folder, entry.name.c_str(), &sub) != 0 || !sub) continue;
            if (modified_after(sub, limit)) return true;
            if (path_getmoddate(sub, &date) != 0) continue;
            if (date > limit) {
                cpost("Modified folder %s found (mod: %llu, install: %llu\n", entry.name.c_str(),
                      (unsigned long long)date, (unsigned long long)limit);
                return true;
            }
        } else if (path_getfilemoddate(entry.name.c_str(), folder, &date) == 0 && date > limit) {
            cpost("Modified file %s found (mod: %llu, install: %llu\n", entry.name.c_str(),
                  (unsigned long long)date, (unsigned long long)limit);
            return true;
        }
    }
    return false;
}

}  // namespace

void packages_enablepackage_internal(symbol *name, long state, long notify)
{
    if (!name) return;
    const short before = packages_getpackagepath(name);
    if (dictionary *prefs = packages_prefdict_get()) {
        enablepackage_updatedict(prefs, name, state);
        packages_prefdict_update(prefs);
    }
    if (dictionary *entry = table_entry(name))
        dictionary_appendlong(entry, gensym("enable"), state == 1 ? 1 : 0);
    if (state == 1) {
        packages_rebuild(notify);
        const short folder = packages_getpackagepath(name);
        load_startup_folder(folder, "init", STARTUP_FOLDER_INIT);
        if (!in_startup()) load_startup_folder(folder, "extensions", STARTUP_FOLDER_EXTENSIONS);
    } else {
        if (before)
            for_each_content_folder(before, true, [](short sub) { path_remove(PATH_LIST_SEARCH, sub, 1); });
        if (notify) packages_notifymanager();
    }
    if (!in_startup() && g_harvest && packages_containslesson(packages_getpackagepath(name))) g_harvest();
}

void packages_setlessonharvesthook(void (*hook)(void))
{
    g_harvest = hook;
}

long packages_setactivedomain(symbol *name, long domain)
{
    dictionary *prefs = packages_prefdict_get();
    if (!prefs || !name) return -1;
    setactivedomain_updatedict(prefs, name, domain);
    packages_prefdict_update(prefs);
    dictionary *entry = table_entry(name);
    const short folder = entry ? (short)long_of(entry, "vol") : 0;
    if (folder && packages_needsrestart(folder) && !in_startup()) return 1;
    if (entry) dictionary_appendlong(entry, gensym("domain"), domain);
    packages_enablepackage_internal(name, 0, 0);
    packages_enablepackage_internal(name, 1, 0);
    return 0;
}

long packages_needsrestart_test(short folder, const long *types, long count)
{
    for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(folder)) {
        for (long i = 0; i < count; ++i)
            if (entry.type == types[i]) return 1;
        short sub = 0;
        if (entry.type == FILETYPE_FOLDER && path_getpath(folder, entry.name.c_str(), &sub) == 0 && sub &&
            packages_needsrestart_test(sub, types, count))
            return 1;
    }
    return 0;
}

long packages_needsrestart(short folder)
{
    if (!folder) return 0;
    long types[TYPELIST_SIZE + 1] = {0};
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    types[count++] = RUV_FOURCC('j', 'a', 'r', ' ');
    long found = 0;
    for_each_content_folder(folder, false, [&](short sub) {
        if (!found) found = packages_needsrestart_test(sub, types, count);
    });
    return found;
}

long packages_containslesson(short folder)
{
    short lessons = 0;
    if (!folder || path_getpath(folder, "lessons", &lessons) != 0 || !lessons) return 0;
    for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(lessons))
        if (entry.type == kLessonType) return 1;
    return 0;
}

long packages_ismodified(symbol *name)
{
    dictionary *entry = table_entry(name);
    if (!entry || !dictionary_hasentry(entry, gensym("installdate"))) return 0;
    const short folder = (short)long_of(entry, "vol");
    if (!folder) return 0;
    const uint64_t limit = (uint64_t)(uint32_t)long_of(entry, "installdate") + kInstallSlackSeconds;
    return modified_after(folder, limit) ? 1 : 0;
}

void packages_removepackage_infodict(symbol *name)
{
    packages_enablepackage_internal(name, -1, 0);
    ruv::packages::removed_add(name);
    ruv::packages::table_delete(name);
}
