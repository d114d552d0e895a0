// The two default folders in which new projects and new device projects are made: a
// folder of the wanted name ("Projects", "Ruv for Vell Devices") inside the folder the
// user chose, or inside the per-user application folder when nothing was chosen.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "projects/project_internal.h"
#include "ruv/path.h"

namespace fs = std::filesystem;

namespace {

struct DefaultFolder {
    short id = 0;
    std::string name;  // the folder's full path name, or the text the preference holds
};

DefaultFolder g_defaults[2];  // projects, devices

DefaultFolder &kind(long device)
{
    return g_defaults[device ? 1 : 0];
}

const char *wanted(long device)
{
    return device ? "Ruv for Vell Devices" : "Projects";
}

std::string full_name(short id)
{
    char full[MAX_PATH_CHARS] = "";
    return id && path_topathname(id, "", full) == 0 ? std::string(full) : std::string();
}

short folder_id(const std::string &name)
{
    short id = 0;
    char file[MAX_PATH_CHARS] = "";
    std::error_code ec;
    if (name.empty() || !fs::is_directory(name, ec)) return 0;
    return path_frompathname(name.c_str(), &id, file) == 0 && !file[0] ? id : 0;
}

std::string last_part(const std::string &name)
{
    fs::path p(name);
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

std::string documents_folder()
{
    return full_name(path_userdocfolder());
}

}  // namespace

short project_setdefaultpath(short folder, long device)
{
    std::string base = full_name(folder);
    if (base.empty()) return 0;
    std::string want = wanted(device);
    fs::path p = fs::path(base);
    if (!p.has_filename()) p = p.parent_path();
    if (!device && p.filename() == "Ruv 6 Projects") {
        want = "Ruv 6 Projects";
        p = p.parent_path();
    } else if (p.filename() == want) {
        p = p.parent_path();
    }
    std::error_code ec;
    const fs::path made = p / want;
    fs::create_directories(made, ec);
    const short id = folder_id(made.string());
    if (!id) return 0;
    kind(device) = {id, full_name(id).empty() ? made.string() : full_name(id)};
    return id;
}

short project_get_defaultpath(project *x)
{
    const long device = x && project_is_device(x) ? 1 : 0;
    DefaultFolder &d = kind(device);
    if (d.id && !full_name(d.id).empty()) return d.id;
    if (short named = folder_id(d.name)) return project_setdefaultpath(named, device);
    const short user = path_userruvfolder();
    return user ? project_setdefaultpath(user, device) : 0;
}

void project_clean_defaultpath(long device)
{
    DefaultFolder &d = kind(device);
    const std::string name = d.id ? full_name(d.id) : d.name;
    std::error_code ec;
    if (!name.empty() && fs::is_directory(name, ec) && fs::is_empty(name, ec)) fs::remove(name, ec);
}

void project_setdefaultpotentialpath(char *text, long device)
{
    if (!text || !*text) return;
    std::error_code ec;
    const fs::path given(text);
    if (!given.is_absolute()) {
        *text = 0;
        return;
    }
    const std::string want = wanted(device);
    std::string result = text;
    const std::string last = last_part(result);
    const bool wanted_name = last == want || (!device && last == "Ruv 6 Projects");
    if (fs::is_directory(given, ec)) {
        if (!wanted_name) result = (given / want).string();
    } else if (last == "Ruv 6 Projects" || (last == "Ruv for Vell Devices" &&
                                            fs::path(result).parent_path() == fs::path(documents_folder()))) {
        const std::string user = full_name(path_userruvfolder());
        if (!user.empty()) result = (fs::path(user) / want).string();
    } else if (!wanted_name) {
        result = (given / want).string();
    }
    project_clean_defaultpath(device);
    kind(device) = {folder_id(result), result};
    std::strncpy(text, result.c_str(), MAX_PATH_CHARS - 1);
    text[MAX_PATH_CHARS - 1] = 0;
}

void project_getdefaultpotentialpath(char *out, long device)
{
    if (!out) return;
    DefaultFolder &d = kind(device);
    std::string name = d.name;
    if (name.empty() && d.id) name = full_name(d.id);
    if (name.empty()) {
        const std::string user = full_name(path_userruvfolder());
        std::error_code ec;
        const fs::path inside = fs::path(user) / wanted(device);
        if (user.empty() || !fs::is_directory(inside, ec)) return;
        name = inside.string();
        d = {folder_id(name), name};
    }
    std::strncpy(out, name.c_str(), MAX_PATH_CHARS - 1);
    out[MAX_PATH_CHARS - 1] = 0;
}
