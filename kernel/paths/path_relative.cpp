// Relative path names: a full name seen from a base folder ("." the folder itself,
// "./media/f" inside it, "../take2" beside it), and back. Projects, device
// development folders and the dependency lists of documents store folders this way
// so that a folder moved or copied as a whole still finds what it holds.
#include <cstring>
#include <string>

#include "ruv/path.h"

namespace {

// The name in slash form rooted at the boot volume, else in the volume form; empty
// when neither applies.
std::string conformed(const char *name)
{
    char out[MAX_PATH_CHARS];
    if (path_nameconform(name, out, PATH_STYLE_KERNEL, PATH_TYPE_BOOT) == 0 && out[0]) return out;
    if (path_nameconform(name, out, PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE) == 0 && out[0]) return out;
    return {};
}

// Folders end in "/", so that the walk below compares whole components only.
void mark_folder(std::string &text)
{
    if (text.empty() || text.back() == '/') return;
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompotentialpathname(text.c_str(), &id, name) == 0 && id && !name[0]) text += '/';
}

bool copy_text(char *out, const std::string &text)
{
    if (text.size() >= MAX_PATH_CHARS) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The folder `levels` folders above `from`; 0 when the walk leaves the file system.
short climb(short from, long levels)
{
    short at = from;
    for (long i = 0; i < levels && at; i++) {
        short parent = 0;
        if (path_getname(at, nullptr, &parent) != 0) return 0;
        at = parent;
    }
    return at;
}

short lookup(short folder, const std::string &rest, char *filename, short *outpath)
{
    char base[MAX_PATH_CHARS];
    if (path_topathname(folder, "", base) != 0 || !base[0]) return -1;
    std::string full = base;
    if (!rest.empty()) {
        if (full.back() != '/') full += '/';
        full += rest;
    }
    return path_frompathname(full.c_str(), outpath, filename);
}

// Makes every "/"-separated part of rest as a folder inside the one before, from
// `folder` down, until one cannot be made.
void make_folders(short folder, const std::string &rest)
{
    short at = folder;
    size_t start = 0;
    while (at && start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        short made = 0;
        if (path_createfolder(at, part.c_str(), &made) != 0) return;
        at = made;
    }
}

}  // namespace

short path_torelativepath(short path, const char *fullpath, char *out)
{
    if (!out) return -1;
    out[0] = 0;
    if (!fullpath || !*fullpath) return -1;
    char basename[MAX_PATH_CHARS];
    if (path_topathname(path, "", basename) != 0 || !basename[0]) return -1;
    std::string base = conformed(basename);
    std::string target = conformed(fullpath);
    if (base.empty() || target.empty()) return -1;

    size_t b = 0, t = 0;
    if (base[0] != '/' || target[0] != '/') {
        const size_t bs = base.find('/'), ts = target.find('/');
        if (bs == std::string::npos || ts == std::string::npos || base.compare(0, bs, target, 0, ts) != 0) {
            copy_text(out, fullpath);
            return -1;
        }
        b = bs;
        t = ts;
    }
    mark_folder(base);
    mark_folder(target);
    // Past the root: then one component at a time while both agree and both go on.
    b++;
    t++;
    while (true) {
        const size_t be = base.find('/', b), te = target.find('/', t);
        if (be == std::string::npos || te == std::string::npos) break;
        if (base.compare(b, be - b, target, t, te - t) != 0) break;
        b = be + 1;
        t = te + 1;
    }
    std::string result;
    long up = 0;
    if (b < base.size())
        for (size_t i = b; i < base.size(); i++) up += base[i] == '/';
    if (up == 0) {
        result = "./";
    } else {
        for (long i = 0; i < up; i++) result += "../";
    }
    result += target.substr(t);
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return copy_text(out, result) ? 0 : -1;
}

short path_fromrelativepath(short path, const char *relative, char *filename, short *outpath, long create)
{
    if (filename) filename[0] = 0;
    if (outpath) *outpath = 0;
    if (!relative || !*relative) return -1;
    const std::string text = relative;
    const bool slash = text.find('/') != std::string::npos;
    const bool backslash = !slash && text.find('\\') != std::string::npos;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find('/', colon) == std::string::npos && !backslash) return -1;

    short folder = path;
    std::string rest;
    if (text == "..") {
        folder = climb(path, 1);
    } else if (text == ".") {
        folder = path;
    } else if (slash || backslash) {
        const std::string here = backslash ? ".\\" : "./";
        const std::string up = backslash ? "..\\" : "../";
        std::string walk = text.rfind(here, 0) == 0 ? text.substr(here.size()) : text;
        long levels = 0;
        size_t after = 0;
        for (size_t at = walk.find(up); at != std::string::npos; at = walk.find(up, at + up.size())) {
            levels++;
            after = at + up.size();
        }
        rest = walk.substr(after);
        if (backslash)
            for (char &c : rest)
                if (c == '\\') c = '/';
        folder = climb(path, levels);
    } else {
        rest = text;
    }
    if (!folder) return -1;
    short found = lookup(folder, rest, filename, outpath);
    if (found == 0 || !create) return found;
    make_folders(folder, rest);
    return lookup(folder, rest, filename, outpath);
}

short path_isrelativepath(const char *name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return 0;
    if (name[0] == '.') return 1;
    return std::strstr(name, ":/") || std::strstr(name, ":\\") ? 0 : 1;
}
