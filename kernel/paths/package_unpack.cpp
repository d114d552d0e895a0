// Installing a package from its archive (".ruvpack") into the user package folder:
// the archive's "package-info.json" names the package; a package already there is
// replaced (deleted when the installer put it there and nothing changed since, else
// kept as a dated archive in "Packages (removed)"); an install that would replace code
// the running application may hold waits for the next start.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "package_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"

namespace {

constexpr size_t kDateBytes = 64;

long status_of(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

const char *entry_text(const atom *a)
{
    if (atom_gettype(a) == atomtype_sym) return atom_getsym(a)->name;
    if (atom_gettype(a) == atomtype_obj && object_classname(atom_getobj(a)) == gensym("string"))
        return string_getptr(static_cast<string *>(atom_getobj(a)));
    return nullptr;
}

bool ends_folder(const std::string &name)
{
    return !name.empty() && (name.back() == '/' || name.back() == ':' || name.back() == '\\');
}

// A package name becomes a folder name: it must stay one plain name inside the
// destination.
bool plain_folder_name(const char *name)
{
    return name && *name && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/') &&
           strlen(name) < MAX_FILENAME_CHARS;
}

std::string folder_path(short folder)
{
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(folder, "", full) != 0) return {};
    std::string path = full;
    if (path.empty() || path.back() != '/') path += "/";
    return path;
}

long long_of(dictionary *d, const char *key)
{
    atom_long value = 0;
    if (d) dictionary_getlong(d, gensym(key), &value);
    return (long)value;
}

// The user package folder, made when it does not exist yet.
short destination_folder()
{
    short dest = ruv::packages::user_root();
    if (dest != PACKAGE_PATH_UNSET) return dest;
    const short user = path_userruvfolder();
    if (!user || path_createfolder(user, "Packages", &dest) != 0 || !dest) return 0;
    packages_initpaths();
    return dest;
}

// "%s_%s": the package name and the current date and time with every space and
// punctuation character made "_".
std::string backup_name(const char *package)
{
    t_datetime now{};
    systime_datetime(&now);
    char date[kDateBytes] = "";
    sysdateformat_formatdatetime(&now, 0, nullptr, date, (long)sizeof date);
    for (char *c = date; *c; ++c)
        if (std::isspace((unsigned char)*c) || std::ispunct((unsigned char)*c)) *c = '_';
    return std::string(package) + "_" + date;
}

// Keeps the folder `name` of dest as an archive in "Packages (removed)" beside dest
// (the desktop when that cannot be had), deleting it; when compression fails the
// folder itself moves to the desktop.
void back_up(object *zip, short dest, const char *name)
{
    char dest_name[MAX_FILENAME_CHARS] = "";
    short parent = 0;
    short backups = 0;
    if (path_getname(dest, dest_name, &parent) != 0 || !parent ||
        path_createfolder(parent, "Packages (removed)", &backups) != 0 || !backups)
        backups = path_desktopfolder();
    const std::string source = folder_path(dest) + name;
    const std::string target = folder_path(backups) + backup_name(name);
    if (status_of(object_method(zip, gensym("zipext"), source.c_str(), target.c_str(), ".ruvpack")) == 0) {
        path_deletefolder(dest, name);
        return;
    }
    if (const short desktop = path_desktopfolder()) path_movefile(dest, name, desktop);
}

void mark_installed(short package)
{
    dictionary *info = nullptr;
    if (!package || dictionary_read("package-info.json", package, &info) != 0 || !info) return;
    t_datetime now{};
    systime_datetime(&now);
    dictionary_appendlong(info, gensym("q31install"), 1);
    dictionary_appendlong(info, gensym("installdate"),
                          (atom_long)(systime_datetoseconds(&now) + systime_seconds_behind_utc()));
    dictionary_write(info, "package-info.json", package);
    object_free(info);
}

struct Archive {
    std::string info_entry;  // the entry holding "package-info.json"
    std::string top;         // the archive's top folder, empty when not met first
};

bool scan(atomarray *list, Archive &out)
{
    long count = 0;
    atom *entries = nullptr;
    if (!list || atomarray_getatoms(list, &count, &entries) != 0 || count == 0) return false;
    for (long i = 0; i < count; ++i) {
        const char *text = entry_text(entries + i);
        if (!text) continue;
        const std::string name = text;
        if (out.top.empty() && ends_folder(name)) out.top = name.substr(0, name.size() - 1);
        if (name.find("package-info.json") != std::string::npos) {
            out.info_entry = name;
            return true;
        }
    }
    return false;
}

dictionary *read_entry_info(object *zip, const char *archive, const char *entry)
{
    char *data = nullptr;
    long size = 0;
    if (status_of(object_method(zip, gensym("getfiledata"), archive, entry, &data, &size)) != 0 || !data)
        return nullptr;
    dictionary *info = nullptr;
    jsonreader *reader = jsonreader_new();
    atom result{};
    if (reader && jsonreader_parse_len(reader, data, size, &result) == 0) {
        if (atomisdictionary(&result))
            info = reinterpret_cast<dictionary *>(result.value.v_obj);
        else if (result.type == atomtype_obj && result.value.v_obj)
            object_free(result.value.v_obj);
    }
    if (reader) object_free(reader);
    sysmem_freeptr(data);
    return info;
}

const char *text_of(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    const char *text = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == 0 && s) return s->name;
    if (dictionary_getstring(d, gensym(key), &text) == 0) return text;
    return nullptr;
}

// Extracts into dest (or a new folder named after the package when the archive holds
// the package's files at its top) and makes the package the user's; true when done.
bool install_now(object *zip, const char *archive, short dest, symbol *name, const Archive &layout, long mark)
{
    short target = dest;
    if (layout.info_entry == "package-info.json" &&
        (path_createfolder(dest, name->name, &target) != 0 || !target))
        return false;
    const std::string target_path = folder_path(target);
    if (status_of(object_method(zip, gensym("unzip"), archive, target_path.c_str())) != 0) return false;
    if (target == dest && !layout.top.empty() && layout.top != name->name &&
        plain_folder_name(layout.top.c_str()))
        path_renamefile(layout.top.c_str(), dest, name->name);
    short package = 0;
    if (mark && path_getpath(dest, name->name, &package) == 0) mark_installed(package);
    ruv::packages::removed_erase(name);
    if (packages_setactivedomain(name, PACKAGE_DOMAIN_USER) != 0) packages_enablepackage_internal(name, 1, 0);
    packages_notifymanager();
    return true;
}

}  // namespace

long packages_unpack(const char *archive, short folder, long replace, long mark)
{
    object *zip = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("zipwell"), 0, nullptr));
    if (!zip) return -1;
    long result = -1;
    char full[MAX_PATH_CHARS] = "";
    atomarray *list = nullptr;
    dictionary *info = nullptr;
    Archive layout;
    if (archive && path_toabsolutesystempath(folder, archive, full) == 0)
        list = static_cast<atomarray *>(object_method(zip, gensym("getfilelist"), full));
    if (list && scan(list, layout)) info = read_entry_info(zip, full, layout.info_entry.c_str());
    const char *declared = info ? text_of(info, "name") : nullptr;
    if (info && !(declared && *declared))
        cpost("package installer: package-info.json is missing package name. Can't extract.\n");
    else if (declared && !plain_folder_name(declared))
        error("package installer: %s names the package '%s', which is no folder name; nothing is installed",
              full, declared);
    else if (declared) {
        symbol *name = gensym(declared);
        object *extra = nullptr;
        const bool forcerestart = dictionary_getdictionary(info, gensym("package_extra"), &extra) == 0 &&
                                  extra &&
                                  long_of(reinterpret_cast<dictionary *>(extra), "forcerestart") != 0;
        dictionary *existing = ruv::packages::table_entry(name);
        const bool by_installer = existing && long_of(existing, "q31install") != 0;
        const bool modified = existing && packages_ismodified(name);
        const short old_folder = existing ? (short)long_of(existing, "vol") : 0;
        if (existing) packages_enablepackage_internal(name, 0, 0);
        const short dest = destination_folder();
        if ((replace || !old_folder) && dest) {
            if (!ruv::packages::in_startup() &&
                (forcerestart || (old_folder && packages_needsrestart(old_folder)))) {
                ruv::packages::schedule_install(archive, folder);
                cpost("package installer: scheduling '%s' for installation on restart\n", name->name);
                result = 1;
            } else {
                ruv::packages::watchers_pause(true);
                if (old_folder) {
                    if (!modified && by_installer)
                        path_deletefolder(dest, name->name);
                    else if (path_namesfolder(dest, name->name, 0))
                        back_up(zip, dest, name->name);
                    else
                        path_deletefile(name->name, dest);
                }
                if (install_now(zip, full, dest, name, layout, mark)) result = 0;
                ruv::packages::watchers_pause(false);
            }
        }
    }
    if (info) object_free(info);
    if (list) object_free(list);
    object_free(zip);
    return result;
}
