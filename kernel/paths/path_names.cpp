// Path names: from path ids to full names and back, the volume forms ("Q31:/" for the
// resource folder, "~/" for home, "./" for the program's folder and the plug-in info
// volumes), conversion between styles and types, splitting, URLs, and the folder
// queries by id (names, subfolders, ancestry). Names that would climb out of the
// folder they are meant for are refused here with a console error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/post.h"

namespace fs = std::filesystem;

namespace ruv::paths {
namespace {

// One volume name and the kind of folder it stands for. The prefix is compared whole with what
// split_volume returns, so "Q31:" does not match a text starting with "Q31_VST:".
struct Volume {
    const char *prefix;  // with the colon
    long folder;
};

constexpr Volume kVolumes[] = {
    {"Q31:", PATH_FOLDER_RESOURCES},
    {"Q31_VST:", PATH_FOLDER_VSTINFO},
    {"Q31_VST3:", PATH_FOLDER_VST3INFO},
    {"Q31_AU:", PATH_FOLDER_AUINFO},
};

bool starts_with(const std::string &text, const char *prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// "Name:" and the rest after it ("Name:/a/b" -> "a/b"); nothing when the text does
// not start with a volume name.
std::optional<std::pair<std::string, std::string>> split_volume(const std::string &text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    // A colon after a separator belongs to a file name, as in "a/b:c". Without a separator find
    // gives npos, the largest value, and the test lets the text through.
    if (text.find('/') < colon) return std::nullopt;
    std::string rest = text.substr(colon + 1);
    // "Name:x" is not a volume form; "Name:" alone is, and names the volume's folder itself.
    if (!rest.empty() && rest[0] != '/') return std::nullopt;
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return std::make_pair(text.substr(0, colon + 1), rest);
}

// The folder and the rest of a text that starts with a volume; the rest must stay
// inside the folder.
std::optional<std::string> inside(const std::string &folder, const std::string &rest, const std::string &text,
                                  bool quiet)
{
    // standard_folder gives an empty text for a kind it does not know; joining to it would lose
    // the folder the rest must stay in.
    if (folder.empty()) return std::nullopt;
    // The test is made on the normalised rest, so "a/../b" passes as "b" while "a/../../b" becomes
    // "../b" and is refused. This is milder than refuse_escaping, which refuses any ".." part.
    std::string rel = normalise(rest);
    if (rel == ".") rel.clear();
    if (rel == ".." || starts_with(rel, "../") || (!rel.empty() && rel[0] == '/')) {
        if (!quiet) error("%s: refusing a path that leaves its folder", text.c_str());
        return std::nullopt;
    }
    return normalise(join(folder, rel));
}

// The relative part of `full` inside `folder`; nothing when it is not inside.
std::optional<std::string> relative_inside(const std::string &full, const std::string &folder)
{
    if (folder.empty()) return std::nullopt;
    // The folder itself counts as inside, with an empty relative part; callers must tell that from
    // no value.
    if (full == folder) return std::string();
    // The added separator keeps "/home/ab" from counting as inside "/home/a". The root already
    // ends in one. Only the texts are compared, so both must be normalised.
    std::string prefix = folder == "/" ? folder : folder + "/";
    if (!starts_with(full, prefix.c_str())) return std::nullopt;
    return full.substr(prefix.size());
}

}  // namespace

// Judges the form only and does not look the name up in kVolumes: "Foo:/x" is true here although
// absolute_of has no folder for it. Callers thus fail on an unknown volume instead of treating it
// as a relative name.
bool has_volume_prefix(const std::string &text)
{
    if (text == "~" || starts_with(text, "~/") || starts_with(text, "./") || text == ".") return true;
    // "Name:" or "Name:/..." with no separator before the colon.
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.find('/') < colon) return false;
    return colon + 1 == text.size() || text[colon + 1] == '/';
}

std::optional<std::string> absolute_of(const std::string &text, bool quiet)
{
    if (text.empty() || text.size() >= MAX_PATH_CHARS) return std::nullopt;
    if (text[0] == '/') return normalise(text);
    // The length test covers "~" alone, where substr(2) would start past the end and throw; "~"
    // and "~/" both give the home folder.
    if (text == "~" || starts_with(text, "~/"))
        return inside(standard_folder(PATH_FOLDER_HOME), text.size() > 2 ? text.substr(2) : "", text, quiet);
    if (text == "." || starts_with(text, "./"))
        return inside(standard_folder(PATH_FOLDER_APPLICATION), text.size() > 2 ? text.substr(2) : "", text,
                      quiet);
    auto volume = split_volume(text);
    if (!volume) return std::nullopt;
    // The name must match exactly, including case.
    for (const Volume &v : kVolumes)
        if (volume->first == v.prefix) return inside(standard_folder(v.folder), volume->second, text, quiet);
    return std::nullopt;  // volumes of other systems do not exist here
}

bool refuse_escaping(const char *name, const char *what)
{
    // Null is refused without a message, but an empty name is let through; callers for which an
    // empty name is an error test for it themselves.
    if (!name) return true;
    if (name[0] == '/') {
        error("%s: refusing an absolute name for %s", name, what);
        return true;
    }
    // Any ".." part, wherever it stands.
    for (const char *p = name; *p;) {
        const char *end = strchr(p, '/');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        // Only a part of exactly two dots is refused, so "a..b" and "..." pass. "a/../b" is
        // refused at its second part even though it would end inside the folder.
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            error("%s: refusing a name that leaves the folder of %s", name, what);
            return true;
        }
        if (!end) break;
        p = end + 1;
    }
    return false;
}

bool refuse_nonplain(const char *name, const char *what)
{
    // A null name is not plain either, so it is refused here and path_createfolder needs no null
    // test of its own.
    if (path_isplainname(name)) return false;
    error("%s: not a plain name for %s", name ? name : "", what);
    return true;
}

uint32_t date_1904(time_t t)
{
    constexpr int64_t kOffset = 2082844800;  // seconds from 1904 to 1970
    // The sum is made in 64 bits and then held to the range of the result: time 0 gives
    // 2082844800, and from 2212122495 on the result stays at 4294967295 instead of wrapping round
    // to 1904.
    int64_t v = (int64_t)t + kOffset;
    if (v < 0) return 0;
    if (v > (int64_t)UINT32_MAX) return UINT32_MAX;
    return (uint32_t)v;
}

}  // namespace ruv::paths

using namespace ruv::paths;

short path_isplainname(const char *name)
{
    if (!name || !*name) return 0;
    if (!strcmp(name, ".") || !strcmp(name, "..")) return 0;
    // A backslash is refused as well as a slash, because path_getseparator can take it for a
    // separator.
    if (strchr(name, '/') || strchr(name, '\\')) return 0;
    return strlen(name) < MAX_FILENAME_CHARS ? 1 : 0;
}

// `fullpath` must hold MAX_PATH_CHARS bytes. A null or empty name gives the folder itself, and
// nothing needs to exist on the disk.
short path_topathname(short path, const char *name, char *fullpath)
{
    if (!fullpath) return -1;
    fullpath[0] = 0;
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::string full = *folder;
    if (name && *name) full = join(full, name);
    return copy_out(fullpath, MAX_PATH_CHARS, full) ? 0 : -1;
}

namespace {

// Folder id and last name of an absolute path. With `potential`, the last part need
// not exist (its folder must).
short from_full(const std::string &full, short *path, char *filename, bool potential)
{
    // `full` is normalised and absolute: its last name follows the last separator.
    struct stat st;
    // stat follows links, so a link to a folder is treated as a folder and a dangling link as
    // something that does not exist.
    const bool exists = stat(full.c_str(), &st) == 0;
    if (!exists && !potential) return -1;
    const bool is_folder = exists && S_ISDIR(st.st_mode);
    const size_t cut = full.find_last_of('/');
    std::string folder = full;
    std::string name;
    // A plain folder is returned as its own id with an empty name. A bundle folder is split like a
    // file, into the id of the folder around it and its own name.
    if (!is_folder || has_bundle_suffix(full.substr(cut + 1))) {
        if (full == "/") return -1;
        folder = cut == 0 ? std::string("/") : full.substr(0, cut);
        name = full.substr(cut + 1);
        // A name too long for the caller's buffer fails here, before an id is made, so the copy
        // below fits.
        if (name.size() >= MAX_FILENAME_CHARS) return -1;
        // What exists was reached through its folder; a potential name needs its folder.
        struct stat fst;
        if (!exists && (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode))) return -1;
    }
    auto id = id_for_folder(folder);
    if (!id) return -1;
    // The outputs are set only after the last step that can fail; until then they hold the 0 and
    // the empty name set by the callers.
    if (path) *path = *id;
    if (filename) copy_out(filename, MAX_FILENAME_CHARS, name);
    return 0;
}

}  // namespace

short path_frompathname(const char *pathname, short *path, char *filename)
{
    if (path) *path = 0;
    if (filename) filename[0] = 0;
    if (!pathname) return -1;
    // Plain and relative names give nothing here and so fail: no list is searched and no current
    // folder is assumed.
    auto full = absolute_of(pathname);
    if (!full) return -1;
    return from_full(*full, path, filename, false);
}

// For a file about to be made: "/a/new.txt" works as soon as the folder "/a" exists, but
// "/a/b/new.txt" fails while "/a/b" is missing.
short path_frompotentialpathname(const char *pathname, short *path, char *filename)
{
    if (path) *path = 0;
    if (filename) filename[0] = 0;
    if (!pathname) return -1;
    auto full = absolute_of(pathname);
    if (!full) return -1;
    return from_full(*full, path, filename, true);
}

short path_topotentialname(short path, const char *name, char *pathname, short check)
{
    if (path_topathname(path, name, pathname) != 0) return -1;
    // When the check fails, the path has already been written to `pathname` and stays there beside
    // the -1.
    if (check) {
        struct stat st {};
        if (stat(pathname, &st) != 0) return -1;
    }
    return 0;
}

short path_toabsolutesystempath(short path, const char *name, char *out)
{
    if (!out) return -1;
    out[0] = 0;
    // Such a name stands on its own and `path` is ignored. In particular "./x" is taken in the
    // application folder, not in the folder of `path`.
    if (name && *name && (name[0] == '/' || has_volume_prefix(name))) {
        auto full = absolute_of(name);
        if (!full) return -1;
        return copy_out(out, MAX_PATH_CHARS, *full) ? 0 : -1;
    }
    // The null test comes first because refuse_escaping refuses null, while here a null name asks
    // for the folder itself.
    if (name && refuse_escaping(name, "a file of a folder")) return -1;
    return path_topathname(path, name, out);
}

short path_splitnames(const char *pathname, char *foldername, char *filename)
{
    if (foldername) foldername[0] = 0;
    if (filename) filename[0] = 0;
    if (!pathname) return -1;
    std::string text = pathname;
    char sep = path_getseparator(pathname);
    // The split is made on the text alone, without looking at the disk. "/a/b.txt" gives "/a" and
    // "b.txt", "/b" gives "/" and "b", and "a/" gives "a" and an empty name.
    size_t cut = text.find_last_of(sep);
    std::string folder, name;
    if (cut == std::string::npos) {
        name = text;
    } else {
        folder = text.substr(0, cut);
        name = text.substr(cut + 1);
        // The root and a volume keep their separator: "/" and "Q31:/".
        if (folder.empty() || folder.back() == ':') folder += sep;
    }
    if (foldername && !copy_out(foldername, MAX_PATH_CHARS, folder)) return -1;
    if (filename && !copy_out(filename, MAX_FILENAME_CHARS, name)) return -1;
    return 0;
}

char path_getseparator(const char *pathname)
{
    // A backslash is the separator only when the text has no slash at all; a mixed text such as
    // "a\b/c" is split at the slash.
    if (pathname && !strchr(pathname, '/') && strchr(pathname, '\\')) return '\\';
    return '/';
}

short path_namehasseparators(const char *name, short *flag)
{
    short has = 0;
    if (name) {
        if (name[0] == ':' || !strncmp(name, "./", 2) || !strncmp(name, ".\\", 2)) has = 1;
        // A colon counts as a separator too, so volume forms are reported along with ordinary
        // paths.
        if (strchr(name, '/') || strchr(name, '\\') || strchr(name, ':')) has = 1;
    }
    if (flag) *flag = has;
    return has;
}

short path_tourl(const char *name, char *out)
{
    if (!out) return -1;
    out[0] = 0;
    if (!name || !*name || strlen(name) >= MAX_PATH_CHARS) return -1;
    std::string text = name;
    std::string tail;
    // A fragment or query is set aside so that the lookup sees only the file name: "help.html#top"
    // is looked up as "help.html" and gets "#top" back at the end. A mark at position 0 is left
    // alone, since cutting there would leave no name.
    size_t mark = text.find_first_of("#?");
    if (mark != std::string::npos && mark > 0) {
        tail = text.substr(mark);
        text.erase(mark);
    }
    std::string full;
    // An absolute or volume name must exist as it stands; any other name goes through the file
    // lookup, which supplies the folder.
    if (text[0] == '/' || has_volume_prefix(text)) {
        auto abs = absolute_of(text);
        struct stat st {};
        if (!abs || stat(abs->c_str(), &st) != 0) return -1;
        full = *abs;
    } else {
        char buffer[MAX_PATH_CHARS];
        // The copy fits, because the length was checked against the same limit at the start.
        copy_out(buffer, sizeof buffer, text);
        short path = 0;
        long type = 0;
        if (locatefile_extended(buffer, &path, &type, nullptr, 0) != 0) return -1;
        char fullpath[MAX_PATH_CHARS];
        if (path_topathname(path, buffer, fullpath) != 0) return -1;
        full = fullpath;
    }
    std::string url = "file://";
    for (char c : full) {
        if (c == ' ')
            url += "%20";
        else
            url += c;
    }
    url += tail;
    return copy_out(out, MAX_PATH_CHARS, url) ? 0 : -1;
}

short path_nameconform(const char *src, char *dst, long style, long type)
{
    if (!dst) return -1;
    // The output is emptied before the source is read, so `src` and `dst` must be different
    // buffers.
    dst[0] = 0;
    if (!src || style < PATH_STYLE_KERNEL || style > PATH_STYLE_SLASH) return -1;
    std::string text = src;
    if (text.size() >= MAX_PATH_CHARS) return -1;

    if (type == PATH_TYPE_DATABASE) {
        static const char *plugin_marks[] = {"Q31_AU:/",    "Q31_VST:/", "Q31_VST3:/",
                                             "/AudioUnits", "/VSTs",     "/VST3s"};
        for (const char *mark : plugin_marks) {
            // One mark is enough: the plug-in form is worked out from the whole text, so trying
            // again for another mark would give the same answer, and the loop ends.
            if (text.find(mark) == std::string::npos) continue;
            if (path_nameconform(src, dst, PATH_STYLE_KERNEL, PATH_TYPE_PLUGIN) == 0 && dst[0]) return 0;
            break;
        }
        // The first form that fits wins, so a resource folder lying inside the home folder gives
        // "Q31:/..." and not "~/...". The test of dst[0] is needed because a form that does not
        // fit returns 0 with an empty text.
        for (long t :
             {PATH_TYPE_RESOURCES, PATH_TYPE_TILDE, PATH_TYPE_RELATIVE, PATH_TYPE_BOOT, PATH_TYPE_ABSOLUTE})
            if (path_nameconform(src, dst, PATH_STYLE_KERNEL, t) == 0 && dst[0]) return 0;
        // Reached by texts that absolute_of cannot resolve, such as a plain file name; they are
        // stored unchanged.
        copy_out(dst, MAX_PATH_CHARS, text.substr(0, MAX_PATH_CHARS - 1));
        return 0;
    }
    if (type == PATH_TYPE_IGNORE) return copy_out(dst, MAX_PATH_CHARS, text) ? 0 : -1;

    // Quiet, because the database case tries several forms in turn and would otherwise report the
    // same text repeatedly.
    auto full = absolute_of(text, true);
    if (!full) return -1;
    std::string out;
    // Leaves `out` empty when the path is not inside the folder, which the caller sees as result 0
    // with an empty text. The folder itself gives the bare prefix, for example "~/".
    auto relative_form = [&](long folder, const char *prefix) {
        if (auto rel = relative_inside(*full, normalise(standard_folder(folder)))) out = prefix + *rel;
    };
    switch (type) {
        case PATH_TYPE_ABSOLUTE:
        case PATH_TYPE_BOOT:
            out = *full;
            break;
        case PATH_TYPE_RELATIVE:
            relative_form(PATH_FOLDER_APPLICATION, "./");
            break;
        case PATH_TYPE_RESOURCES:
            relative_form(PATH_FOLDER_RESOURCES, "Q31:/");
            break;
        case PATH_TYPE_TILDE:
            relative_form(PATH_FOLDER_HOME, "~/");
            break;
        case PATH_TYPE_PLUGIN:
            relative_form(PATH_FOLDER_VSTINFO, "Q31_VST:/");
            // Each further folder is tried only while no form has been found, so the first plug-in
            // folder holding the path decides.
            if (out.empty()) relative_form(PATH_FOLDER_VST3INFO, "Q31_VST3:/");
            if (out.empty()) relative_form(PATH_FOLDER_AUINFO, "Q31_AU:/");
            break;
        default:
            return -1;
    }
    return copy_out(dst, MAX_PATH_CHARS, out) ? 0 : -1;
}

// ---- folders by id -----------------------------------------------------------------

short path_getname(short path, char *name, short *parent)
{
    if (name) name[0] = 0;
    if (parent) *parent = 0;
    auto folder = folder_of(path);
    if (!folder) return -1;
    fs::path p(*folder);
    // The root has no last name, so it gives an empty name, and its parent stays 0.
    if (name) copy_out(name, MAX_FILENAME_CHARS, p.filename().string());
    if (parent && *folder != "/") {
        auto id = id_for_folder(normalise(p.parent_path().string()));
        *parent = id ? *id : 0;
    }
    return 0;
}

short path_getpath(short path, const char *name, short *newpath)
{
    if (newpath) *newpath = 0;
    // The name may hold several parts, such as "a/b", as long as none of them is "..".
    if (!name || !*name || refuse_escaping(name, "a subfolder")) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::string sub = normalise(join(*folder, name));
    if (!is_folder(sub)) return -1;
    auto id = id_for_folder(sub);
    if (!id) return -1;
    if (newpath) *newpath = *id;
    return 0;
}

short path_createfolder(short path, const char *name, short *newpath)
{
    if (newpath) *newpath = 0;
    if (refuse_nonplain(name, "a new folder")) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::string sub = join(*folder, name);
    // A folder that is already there is not an error: the caller gets its id, just as if it had
    // been made now.
    if (mkdir(sub.c_str(), 0777) != 0 && errno != EEXIST) {
        g_ruv_file_error = errno;
        return -1;
    }
    struct stat st {};
    // lstat looks at the entry itself, so a link is refused even when it points to a folder.
    if (lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // A link or a file of that name is not a folder we made or may use as one.
        g_ruv_file_error = ENOTDIR;
        return -1;
    }
    auto id = id_for_folder(normalise(sub));
    if (!id) return -1;
    // The path cache is told only after every step has succeeded, and also when the folder was
    // there before.
    cache_note_added(*folder, name);
    if (newpath) *newpath = *id;
    return 0;
}

short path_inpath(short path, short ancestor)
{
    auto folder = folder_of(path);
    auto top = folder_of(ancestor);
    if (!folder || !top) return 0;
    // Tests whether there is a value, not what it holds: a folder counts as being in itself,
    // although its relative part is empty.
    return relative_inside(*folder, *top) ? 1 : 0;
}

short path_namesfolder(short path, const char *name, short nopackages)
{
    if (!name || !*name || refuse_escaping(name, "a folder")) return 0;
    auto folder = folder_of(path);
    if (!folder) return 0;
    if (!is_folder(join(*folder, name))) return 0;
    // Only the last part is tested for the bundle suffix, so an ordinary folder inside a bundle
    // still counts.
    if (nopackages && has_bundle_suffix(fs::path(name).filename().string())) return 0;
    return 1;
}

short path_exists(short path, const char *name)
{
    auto folder = folder_of(path);
    if (!folder) return 0;
    if (name && *name && refuse_escaping(name, "a file of a folder")) return 0;
    struct stat st {};
    // Without a name this asks whether the folder itself is there. A dangling link counts as
    // missing, since stat follows it.
    return stat(join(*folder, name ? name : "").c_str(), &st) == 0 ? 1 : 0;
}

short path_tofsref(short path, const char *name, fsref *ref)
{
    if (!ref) return -1;
    // Emptied first, so that after a failure path_fromfsref finds no leading separator and answers
    // 0.
    ref->path[0] = 0;
    char full[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, name ? name : "", full) != 0) return -1;
    struct stat st {};
    if (stat(full, &st) != 0) return -1;
    return copy_out(ref->path, sizeof ref->path, full) ? 0 : -1;
}

short path_fromfsref(const fsref *ref)
{
    if (!ref || ref->path[0] != '/') return 0;
    std::string full = normalise(ref->path);
    // Files and bundle folders have no id of their own here and give 0, in keeping with from_full,
    // which returns a bundle by name.
    if (!is_folder(full) || has_bundle_suffix(full.substr(full.find_last_of('/') + 1))) return 0;
    auto id = id_for_folder(full);
    return id ? *id : 0;
}

short path_resolvefile(char *name, short path, short *outpath)
{
    if (outpath) *outpath = 0;
    if (!name || !*name || refuse_escaping(name, "a file of a folder")) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::string full = join(*folder, name);
    struct stat st {};
    if (stat(full.c_str(), &st) != 0) return -1;
    fs::path rel(name);
    short id = path;
    // "sub/x.txt" becomes the name "x.txt" with the id of the folder "sub"; a name without folders
    // keeps the id that came in.
    if (rel.has_parent_path()) {
        auto sub = id_for_folder(normalise(join(*folder, rel.parent_path().string())));
        if (!sub) return -1;
        id = *sub;
    }
    std::string last = rel.filename().string();
    // `name` is both input and output and must have room for MAX_PATH_CHARS bytes. It is
    // overwritten only now, when the folder's id is known, so the earlier failures leave it as it
    // was.
    if (!copy_out(name, MAX_PATH_CHARS, last)) return -1;
    if (outpath) *outpath = id;
    return 0;
}

short path_findfile(char *name, short *outpath)
{
    long type = 0;
    // No type list is passed and the type found is dropped; a caller that needs the type calls the
    // lookup itself.
    return locatefile_extended(name, outpath, &type, nullptr, 0);
}
