// Where the browser windows' pages come from: a folder of pages per kind under a
// "unibrowser" folder, looked for first among the preferences' "Updates" (a copy
// arrived after the program was installed), then in the installed documentation, then
// among the program's own interface files, which ship a minimal page of each kind. A
// copy is taken only when its "info.json" says it is at least as new as the installed
// documentation's; one whose "info.json" is missing, damaged or without a version is
// passed over.
#include <cstring>
#include <vector>

#include "browser/views/unibrowser_internal.h"
#include "ruv/charset.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/strutils.h"
#include "ruv/unibrowser.h"

namespace unibrowser {

namespace {

// The folder of each kind under "unibrowser".
const char *const kFolders[kKinds] = {"docs", "file", "package"};
// A release of the documentation keeps its pages in a folder of its number.
const char *const kReleaseFolder = "8.0.3";

std::string g_base[kKinds];
std::string g_version[kKinds];  // of the installed documentation's pages

short subfolder(short parent, const char *name)
{
    char full[MAX_PATH_CHARS];
    short id = 0;
    char leaf[MAX_FILENAME_CHARS];
    if (!parent || !path_namesfolder(parent, name, 0) || path_topathname(parent, name, full) != 0) return 0;
    if (path_frompathname(full, &id, leaf) != 0 || leaf[0]) return 0;
    return id;
}

// The root's "unibrowser" folder, inside its release folder when it has one.
short pages_folder(short root)
{
    const short release = subfolder(root, kReleaseFolder);
    return subfolder(release ? release : root, "unibrowser");
}

// The folder's "info.json" version, or false when it has none to read.
bool folder_version(short folder, std::string &version)
{
    dictionary *info = nullptr;
    if (!path_exists(folder, "info.json") || dictionary_read("info.json", folder, &info) != 0 || !info)
        return false;
    const char *text = nullptr;
    const bool found = dictionary_getstring(info, gensym("version"), &text) == RUV_ERR_NONE && text;
    if (found) version.assign(text, strnlen(text, 63));
    object_free(info);
    return found;
}

void read_versions()
{
    static bool read = false;
    if (read) return;
    read = true;
    short root = 0;
    if (path_sysnameinpath("docs", &root) != 0) return;
    const short pages = pages_folder(root);
    for (int k = 0; k < kKinds; ++k)
        if (const short folder = subfolder(pages, kFolders[k])) folder_version(folder, g_version[k]);
}

// Older than the installed pages, or of no version at all.
bool older(short folder, const std::string &shipped)
{
    std::string version;
    if (!folder_version(folder, version)) return true;
    return versioncmp(version.c_str(), shipped.c_str()) > 0;
}

std::string file_url(short folder)
{
    char full[MAX_PATH_CHARS], slashed[MAX_PATH_CHARS];
    if (path_topathname(folder, "index.html", full) != 0) return {};
    if (path_nameconform(full, slashed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0) return {};
    std::vector<char> encoded(std::strlen(slashed) * 3 + 1);
    if (charset_urlencode(slashed, encoded.data()) != 0) return {};
    return std::string("file://") + encoded.data();
}

void from_root(short root)
{
    const short pages = pages_folder(root);
    if (!pages) return;
    for (int k = 0; k < kKinds; ++k) {
        if (!g_base[k].empty()) continue;
        const short folder = subfolder(pages, kFolders[k]);
        if (!folder || !path_exists(folder, "index.html") || older(folder, g_version[k])) continue;
        g_base[k] = file_url(folder);
    }
}

}  // namespace

std::string &base_url(Kind k)
{
    return g_base[k < kKinds ? k : kDocs];
}

}  // namespace unibrowser

using namespace unibrowser;

void unibrowser_getbasepaths(void)
{
    for (std::string &b : g_base) b.clear();
    read_versions();
    short prefs = 0;
    if (preferences_path("", 1, &prefs) == 0 && prefs)
        if (const short updates = subfolder(prefs, "Updates")) from_root(updates);
    for (const char *root : {"docs", "interfaces"}) {
        short id = 0;
        if (path_sysnameinpath(root, &id) == 0 && id) from_root(id);
    }
}

const char *unibrowser_base_url(symbol *kind)
{
    return base_url(kind_of(kind)).c_str();
}
