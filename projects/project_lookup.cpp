// A project's file lookup: its items, then its own folders through its path cache,
// then the kernel's search, for the objects of the project while they handle events.
#include <strings.h>

#include <cstring>
#include <string>

#include "projects/project_internal.h"
#include "ruv/path.h"

namespace {

constexpr long kSkipOwnFolder = LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER;

short kernel_lookup(char *name, short *path, long *type, const long *types, short count, long flags)
{
    return locatefile_extended_flags_internal(name, path, type, types, count, flags | kSkipOwnFolder);
}

void fill_type(const char *name, short path, long *type)
{
    if (!type) return;
    *type = 0;
    fileformat_filetype(name, path, type, nullptr, 0, 0);
}

// The project's cache (which knows each file's type), then the device's own folder.
short resolve(project *x, char *name, short *path, long *type)
{
    if (path) *path = 0;
    if (type) *type = 0;
    if (!x || !name || !*name) return -1;
    if (x->cache && pathcache_fast_locatefile(x->cache, name, path, type, nullptr, 0) == 0) return 0;
    if (x->owner && x->ownervol) {
        short found = 0;
        if (path_resolvefile(name, x->ownervol, &found) == 0) {
            if (path) *path = found;
            fill_type(name, found, type);
            return 0;
        }
    }
    return -1;
}

// A name asked with the suffix of another type's older form resolves to the newer one
// first: "a.pat" finds "a.ruvpat" before "a.pat".
short resolve_with_suffixes(project *x, char *name, short *path, long *type, const long *types, short count)
{
    if (!types || count <= 0) return -1;
    // The base may be as long as the whole name.
    char suffix[MAX_FILENAME_CHARS], base[MAX_PATH_CHARS];
    const bool has_suffix = fileformat_divide(name, suffix, base) != 0;
    if (has_suffix) {
        const struct {
            const char *old_suffix, *new_suffix;
        } renamed[] = {{"pat", "ruvpat"}, {"help", "ruvhelp"}};
        for (const auto &r : renamed) {
            if (strcasecmp(suffix[0] == '.' ? suffix + 1 : suffix, r.old_suffix) != 0) continue;
            char tried[MAX_PATH_CHARS];
            // A name too long for the newer suffix has no newer form to find.
            const int n = std::snprintf(tried, sizeof tried, "%s.%s", base, r.new_suffix);
            if (n < 0 || (size_t)n >= sizeof tried) continue;
            if (resolve(x, tried, path, type) == 0) {
                std::strcpy(name, tried);
                return 0;
            }
        }
        return resolve(x, name, path, type);
    }
    for (short t = 0; t < count; t++) {
        symbol *suffixes[64];
        short n = 64;
        if (fileformat_typetosuffix(types[t], suffixes, &n) != 0) continue;
        for (short i = 0; i < n; i++) {
            if (!fileformat_subok(suffixes[i]->name)) continue;
            char tried[MAX_PATH_CHARS];
            const char *s = suffixes[i]->name;
            std::snprintf(tried, sizeof tried, "%s%s%s", name, s[0] == '.' ? "" : ".", s);
            if (resolve(x, tried, path, type) == 0) {
                std::strcpy(name, tried);
                return 0;
            }
        }
    }
    return -1;
}

}  // namespace

short project_doresolvefile(project *x, char *name, short *path, long)
{
    return resolve(x, name, path, nullptr);
}

short project_locatefile_flags(project *x, char *name, short *path, long *type, const long *types,
                               short count, long *local, long flags)
{
    if (path) *path = 0;
    if (type) *type = 0;
    if (!x || !name || !*name || std::strlen(name) >= MAX_PATH_CHARS) return -1;
    char original[MAX_PATH_CHARS];
    std::strcpy(original, name);
    char folderpart[MAX_PATH_CHARS], filepart[MAX_FILENAME_CHARS];
    path_splitnames(name, folderpart, filepart);
    const bool wants_global = local && *local == 0;
    bool kernel_tried = false;
    short found = 0;
    long found_type = 0;
    // Lookups that know the file's type already (the caches) keep it; the others ask
    // the registry.
    auto success = [&](short folder, long is_local, bool typed = false) {
        if (path) *path = folder;
        if (local) *local = is_local;
        if (typed) {
            if (type) *type = found_type;
        } else {
            fill_type(name, folder, type);
        }
        return (short)0;
    };
    if ((folderpart[0] && filepart[0]) || wants_global) {
        kernel_tried = true;
        if (kernel_lookup(name, &found, &found_type, types, count, flags) == 0)
            return success(found, 0, true);
        std::strcpy(name, original);
        if (folderpart[0]) std::strcpy(name, filepart);
    }
    dataspec *item = nullptr;
    project_itemname_is_unique(x, name, &item);
    if (item && item->path && item->path != PROJECT_DEVICE_PATH) {
        if (!local) return success(item->path, item->local);
        if (item->local == *local) return success(item->path, item->local);
    }
    const short resolved = types && count > 0
                               ? resolve_with_suffixes(x, name, &found, &found_type, types, count)
                               : resolve(x, name, &found, &found_type);
    if (resolved == 0) return success(found, 1, true);
    if (item && item->path && item->path != PROJECT_DEVICE_PATH) return success(item->path, item->local);
    if (local) *local = 0;
    // The kernel's lookup covers the default path as well as the search path.
    if (!kernel_tried && kernel_lookup(name, &found, &found_type, types, count, flags) == 0)
        return success(found, 0, true);
    std::strcpy(name, original);
    return -1;
}

short project_object_locatefile(project *x, char *name, short *path, long *type, const long *types,
                                short count, long flags)
{
    return project_locatefile_flags(x, name, path, type, types, count, nullptr, flags);
}
