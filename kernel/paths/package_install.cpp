// Removing user packages, and the schedule of removals and installs that must wait for
// the next start because the running application may hold code from the package:
// "packages_install.json" in the folder "packages_install" of the preferences folder,
// carried out (and deleted) early in the next start-up.
#include <string>
#include <vector>

#include "package_internal.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kScheduleFolder = "packages_install";
constexpr const char *kScheduleFile = "packages_install.json";

long long_of(dictionary *d, const char *key)
{
    atom_long value = 0;
    if (d) dictionary_getlong(d, gensym(key), &value);
    return (long)value;
}

// The schedule folder, made when asked; 0 when it cannot be had.
short schedule_folder(bool create)
{
    short prefs = 0;
    short folder = 0;
    if (preferences_path("", 0, &prefs) != 0 || !prefs) return 0;
    if (preferences_subpath(kScheduleFolder, prefs, create ? 1 : 0, &folder) != 0) return 0;
    return folder;
}

bool delete_package_folder(short folder)
{
    char name[MAX_FILENAME_CHARS] = "";
    short parent = 0;
    if (path_getname(folder, name, &parent) != 0 || !name[0]) return false;
    ruv::packages::watchers_pause(true);
    const bool deleted = path_deletefolder(parent, name) == 0;
    ruv::packages::watchers_pause(false);
    return deleted;
}

// The texts of the schedule's array `key`; elements that are not texts are skipped.
template <typename F>
void for_each_text(dictionary *plan, const char *key, F &&fn)
{
    long count = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(plan, gensym(key), &count, &items) != 0) return;
    for (long i = 0; i < count; ++i) {
        const atom *a = items + i;
        if (atom_gettype(a) == atomtype_sym) {
            fn(atom_getsym(a)->name);
        } else if (atom_gettype(a) == atomtype_obj && object_classname(atom_getobj(a)) == gensym("string")) {
            fn(string_getptr(static_cast<string *>(atom_getobj(a))));
        }
    }
}

// Appends one text to the schedule's array `key`, writing the schedule back.
void schedule(const char *key, const char *text)
{
    const short folder = schedule_folder(true);
    if (!folder) return;
    dictionary *plan = nullptr;
    if (dictionary_read(kScheduleFile, folder, &plan) != 0 || !plan) plan = dictionary_new();
    std::vector<atom> items;
    for_each_text(plan, key, [&](const char *old) {
        items.emplace_back();
        atom_setsym(&items.back(), gensym(old));
    });
    items.emplace_back();
    atom_setsym(&items.back(), gensym(text));
    dictionary_appendatoms(plan, gensym(key), (long)items.size(), items.data());
    dictionary_write(plan, kScheduleFile, folder);
    object_free(plan);
}

}  // namespace

namespace ruv::packages {

void schedule_install(const char *archive, short folder)
{
    if (const short schedule_at = schedule_folder(true); schedule_at && schedule_at != folder)
        path_copyfile(folder, archive, schedule_at);
    schedule("install", archive);
}

}  // namespace ruv::packages

long packages_removepackage(symbol *name)
{
    dictionary *entry = ruv::packages::table_entry(name);
    const short folder = entry ? (short)long_of(entry, "vol") : 0;
    if (!entry || !long_of(entry, "removable") || !folder) return -1;
    if (!ruv::packages::in_startup()) {
        packages_enablepackage_internal(name, 0, 0);
        if (packages_needsrestart(folder)) {
            schedule("remove", name->name);
            cpost("package installer: scheduling for deletion on restart\n");
            packages_removepackage_infodict(name);
            packages_notifymanager();
            return 1;
        }
    }
    // Forgotten before its folder goes, so that its content folders are still found
    // and taken off the search path.
    packages_removepackage_infodict(name);
    const bool deleted = delete_package_folder(folder);
    packages_notifymanager();
    return deleted ? 0 : -1;
}

void packages_startup(void)
{
    if (g_ruv_safemode) return;
    packages_initpaths();
    ruv::packages::set_in_startup(true);
    if (const short folder = schedule_folder(false)) {
        dictionary *plan = nullptr;
        if (dictionary_read(kScheduleFile, folder, &plan) == 0 && plan) {
            for_each_text(plan, "remove", [](const char *name) { packages_removepackage(gensym(name)); });
            for_each_text(plan, "install", [folder](const char *file) {
                long type = 0;
                if (getfiletype(file, folder, &type) == 0) packages_unpack(file, folder, 1, 1);
            });
            object_free(plan);
            path_deletefile(kScheduleFile, folder);
        }
        char name[MAX_FILENAME_CHARS] = "";
        short parent = 0;
        if (path_getname(folder, name, &parent) == 0) path_deletefolder(parent, name);
    }
    ruv::packages::set_in_startup(false);
}
