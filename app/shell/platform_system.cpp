// The platform layer's facts: this process and system (through the kernel's own
// system information), the user's data folders, the locale's language and first
// weekday, and the relaunch through a helper program of our own.
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/platform.h"
#include "ruv/dispatch.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

// Answers questions about the process, the system, data folders and the locale, and starts outside
// programs. The system facts are handed straight to the kernel's sysinfo_gestalt functions. Folder
// lookups read XDG environment variables and turn a directory into a path id through folder_path,
// while language and weekday answers pass a cleaned locale name to ICU. The two launchers pass
// environ and an argument vector to posix_spawn or posix_spawnp. Text results leave through
// new_block as newly allocated copies.
extern char **environ;

namespace {

// The extra byte holds the terminator, so an empty string still yields a one-byte block. Null
// comes back when the allocation fails.
char *new_block(const std::string &text)
{
    char *out = (char *)sysmem_newptr((long)text.size() + 1);
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The ICU form of the current messages locale ("en_US.UTF-8" gives "en_US").
std::string icu_locale(int category)
{
    // A null locale argument only queries the category; nothing is changed.
    const char *current = std::setlocale(category, nullptr);
    std::string name = current ? current : "";
    const size_t dot = name.find_first_of(".@");
    if (dot != std::string::npos) name.resize(dot);
    // "C.UTF-8" has already been cut to "C" here, so it too becomes "en_US".
    if (name.empty() || name == "C" || name == "POSIX") name = "en_US";
    return name;
}

// The language part of the first entry of a colon list such as $LANGUAGE.
std::string first_language()
{
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        const char *value = getenv(variable);
        if (!value || !*value) continue;
        std::string text(value);
        text = text.substr(0, text.find(':'));
        // LANGUAGE="de_AT:en" is cut to "de_AT" and then to "de". A "C" or "POSIX" entry falls
        // through to the next variable.
        if (!text.empty() && text != "C" && text != "POSIX") return text.substr(0, text.find_first_of("_.@"));
    }
    const std::string locale = icu_locale(LC_MESSAGES);
    return locale.substr(0, locale.find('_'));
}

// Names the language in the user's own messages locale, as UTF-8. An empty string stands for any
// ICU failure, including a name too long for the buffer.
std::string display_language(const char *code)
{
    UErrorCode status = U_ZERO_ERROR;
    UChar wide[128];
    const int32_t n = uloc_getDisplayLanguage(code, icu_locale(LC_MESSAGES).c_str(), wide, 128, &status);
    if (U_FAILURE(status) || n <= 0) return "";
    char utf8[512];
    int32_t length = 0;
    // ICU calls return at once when handed a failed status and may leave a warning in it, so each
    // call starts from a clear one.
    status = U_ZERO_ERROR;
    // Passing n means the text need not be terminated. 128 UTF-16 units take at most 384 bytes of
    // UTF-8, so 512 suffice.
    u_strToUTF8(utf8, sizeof utf8, &length, wide, n, &status);
    if (U_FAILURE(status)) return "";
    return std::string(utf8, (size_t)length);
}

// Writes *path only when the folder exists and the kernel can give it an id. Otherwise the
// caller's value stays, so callers should set it beforehand.
void folder_path(const std::string &folder, short *path)
{
    if (!path || folder.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    char name[MAX_PATH_CHARS];
    short id = 0;
    if (path_frompathname(folder.c_str(), &id, name) == 0) *path = id;
}

}  // namespace

// ---- this process and system ------------------------------------------------------------

long cocoa_utils_get_sysv(void)
{
    return sysinfo_gestalt_get_sysv();
}

void cocoa_utils_get_sysvers(long *major, long *minor, long *patch)
{
    sysinfo_gestalt_get_sysvers(major, minor, patch);
}

symbol *cocoa_utils_get_systemversion(void)
{
    return sysinfo_gestalt_get_systemversion();
}

long cocoa_utils_get_pid(void)
{
    return sysinfo_gestalt_get_pid();
}

symbol *cocoa_utils_get_processname(void)
{
    return sysinfo_gestalt_get_processname();
}

long cocoa_utils_get_processorcount(void)
{
    return sysinfo_gestalt_get_processorcount();
}

int64_t cocoa_utils_get_physicalmemory(void)
{
    return sysinfo_gestalt_get_physicalmemory();
}

symbol *cocoa_utils_get_hostname(void)
{
    return sysinfo_gestalt_get_hostname();
}

struct _atomarray *cocoa_utils_get_arguments(void)
{
    return sysinfo_gestalt_get_arguments();
}

dictionary *cocoa_utils_get_environment(void)
{
    return sysinfo_gestalt_get_environment();
}

// ---- folders ------------------------------------------------------------------------------

void cocoa_utils_appsupportfolderpath(short *path)
{
    const char *data = getenv("XDG_DATA_HOME");
    std::string folder = data && *data ? data : "";
    if (folder.empty()) {
        const char *home = getenv("HOME");
        if (home && *home) folder = std::string(home) + "/.local/share";
    }
    folder_path(folder, path);
}

// Walks the colon list in order and stops at the first entry that changes *path, since folder_path
// reports success in no other way. For "/a:/b" start is 0, then 3, and the missing second colon
// ends the loop.
void cocoa_utils_usersharedfolderpath(short *path)
{
    const char *dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string folder =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        short before = path ? *path : 0;
        folder_path(folder, path);
        if (path && *path != before) return;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// ---- relaunch --------------------------------------------------------------------------

long cocoa_utils_relaunchruv(void)
{
    char resources[MAX_PATH_CHARS];
    if (path_topathname(path_getsupportpath(), "", resources) != 0) return -1;
    const std::string helper = std::string(resources) + "/relaunch";
    if (access(helper.c_str(), X_OK) != 0) return -1;
    char program[4096];
    // readlink does not terminate its result, so one byte is kept back for the zero.
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) return -1;
    program[n] = 0;
    std::string pid = std::to_string((long)getpid());
    // An argument vector, never a shell line.
    std::vector<char *> argv = {const_cast<char *>(helper.c_str()), program, pid.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    // Quit is sent only once the helper has started; every earlier failure returns -1 and leaves
    // the application running.
    if (object *app = (object *)gensym("ruv")->thing) typedmess(app, gensym("quit"), 0, nullptr);
    return 0;
}

// Blocks until xdg-open exits and returns its exit status, or -1 when it cannot be started or
// waited for, or ends by a signal.
long cocoa_utils_openwithdesktop(const char *argument)
{
    if (!argument) return -1;
    std::string opener = "xdg-open", given = argument;
    std::vector<char *> argv = {opener.data(), given.data(), nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal arriving during the wait gives EINTR, which just means waiting again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

// ---- locale and preferences ---------------------------------------------------------------

void cocoa_utils_getpreferredlanguage(char **code, char **name)
{
    // Either output may be null. Each block belongs to the caller, and an unresolved name is an
    // empty text, not null.
    const std::string language = first_language();
    if (code) *code = new_block(language);
    if (name) *name = new_block(display_language(language.c_str()));
}

void cocoa_utils_getnameforlanguagecode(const char *code, char **name)
{
    if (!name) return;
    *name = code && *code ? new_block(display_language(code)) : nullptr;
}

// Uses ICU's numbering, 1 for Sunday to 7 for Saturday, taken from the LC_TIME locale. Sunday is
// the answer when no calendar opens.
long cocoa_utils_getfirstweekday(void)
{
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *calendar = ucal_open(nullptr, -1, icu_locale(LC_TIME).c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !calendar) return 1;
    const int32_t first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
    return first >= 1 && first <= 7 ? first : 1;
}

long cocoa_utils_runninglion(void)
{
    return 0;
}

void cocoa_utils_editmenustatus(void) {}
