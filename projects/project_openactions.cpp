// A project's start-up actions ("openactions.txt" in its folder): message text that
// runs once the project is open. A project can come from anyone, so the text runs only
// when the user allowed it: in a dialog naming the folder, or before for this folder
// and this very content (its SHA-256, kept in the preferences folder). Without a
// display, or when refused, nothing runs and the console says so once.
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/jgraphics/desktop.h"
#include "projects/project_internal.h"
#include "ruv/binbuf.h"
#include "ruv/charset.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kActions = "openactions.txt";
constexpr const char *kAllowed = "projectopenactions.json";

short preferences_folder()
{
    char native[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_PREFERENCES, native) != 0) return 0;
    std::error_code ec;
    fs::create_directories(native, ec);
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(native, &id, name) != 0 || name[0]) return 0;
    return id;
}

// The digest the user allowed for the folder, or "".
std::string allowed_digest(const std::string &folder)
{
    short prefs = preferences_folder();
    std::error_code ec;
    char native[MAX_PATH_CHARS];
    if (!prefs || path_topathname(prefs, kAllowed, native) != 0 || !fs::exists(native, ec)) return {};
    dictionary *d = nullptr;
    if (dictionary_read(kAllowed, prefs, &d) != 0 || !d) return {};
    const char *digest = nullptr;
    std::string out;
    if (dictionary_getstring(d, gensym(folder.c_str()), &digest) == RUV_ERR_NONE && digest) out = digest;
    object_free(d);
    return out;
}

void remember(const std::string &folder, const std::string &digest)
{
    short prefs = preferences_folder();
    if (!prefs) return;
    dictionary *d = nullptr;
    char native[MAX_PATH_CHARS];
    std::error_code ec;
    if (path_topathname(prefs, kAllowed, native) == 0 && fs::exists(native, ec))
        dictionary_read(kAllowed, prefs, &d);
    if (!d) d = dictionary_new();
    dictionary_appendstring(d, gensym(folder.c_str()), digest.c_str());
    dictionary_write(d, kAllowed, prefs);
    object_free(d);
}

bool ask(const std::string &folder)
{
    if (!ruv_platform_hasdisplay()) return false;
    const juce::String message = juce::String("The project in the folder ") +
                                 juce::String::fromUTF8(folder.c_str()) +
                                 " wants to run its start-up actions (" + kActions + "). Run them?";
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon,
                                              "Project start-up actions", message, "Run", "Don't Run",
                                              nullptr, nullptr);
}

}  // namespace

void project_openactions_read(project *x)
{
    if (!x || x->freeing || !project_has_path(x)) return;
    char full[MAX_PATH_CHARS], folder[MAX_PATH_CHARS];
    if (path_topathname(x->path, kActions, full) != 0 || path_topathname(x->path, "", folder) != 0) return;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return;
    std::ifstream in(full, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    char *hashed = nullptr;
    std::string digest;
    if (sha256_hash(content.data(), (long)content.size(), &hashed) == 0 && hashed) digest = hashed;
    if (hashed) sysmem_freeptr(hashed);
    // No digest, no record of an earlier yes: the user is asked.
    if (digest.empty() || allowed_digest(folder) != digest) {
        if (!ask(folder)) {
            object_warn(&x->ob, "%s of project %s not run: not allowed", kActions, x->name->name);
            return;
        }
        if (!digest.empty()) remember(folder, digest);
    }
    binbuf *b = binbuf_new();
    if (!b) return;
    if (binbuf_read(b, kActions, x->path, 0) == 0) binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}
