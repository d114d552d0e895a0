// Reading a folder for the file index: one row per file, with its kind word by suffix,
// its times, its package, and what the file says of itself: a sound file's duration,
// format and channels, a snippet's name, description, tags, objects and type. Runs on
// the index's worker, so it reads the disk directly and keeps to the kernel's
// thread-safe services.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "browser/search/ruvdb_internal.h"
#include "ruv/atom.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"

namespace ruv_index {

namespace {

// The table is searched from the top and the first match wins, both for the kind and for cutting
// the suffix off the name, so its order decides both.
struct SuffixKind {
    const char *suffix;
    const char *kind;
    const char *typedesc;  // plug-ins only
};

// Longer suffixes first where one ends another (".ruvref.xml" before ".xml").
constexpr SuffixKind kSuffixKinds[] = {
    {".ruvref.xml", "reffile", nullptr},
    {".ruvtut.xml", "tutorial", nullptr},
    {".ruvvig.xml", "vignette", nullptr},
    {".ruvpat", "patcher", nullptr},
    {".ruvhelp", "helpfile", nullptr},
    {".ruvproj", "project", nullptr},
    {".ruvzip", "project", nullptr},
    {".ruvsnip", "snippetfile", nullptr},
    {".rvf", "collective", nullptr},
    {".vrvd", "ruvforvell", nullptr},
    {".json", "json", nullptr},
    {".txt", "textfile", nullptr},
    {".xml", "xmlfile", nullptr},
    {".yaml", "yaml", nullptr},
    {".yml", "yaml", nullptr},
    {".js", "javascript", nullptr},
    {".java", "java", nullptr},
    {".class", "java", nullptr},
    {".jar", "java", nullptr},
    {".jxs", "shader", nullptr},
    {".glsl", "shader", nullptr},
    {".tzlpass", "pass", nullptr},
    {".tzlmtl", "material", nullptr},
    {".obj", "model", nullptr},
    {".dae", "model", nullptr},
    {".fbx", "model", nullptr},
    {".gltf", "model", nullptr},
    {".glb", "model", nullptr},
    {".wav", "audiofile", nullptr},
    {".aif", "audiofile", nullptr},
    {".aiff", "audiofile", nullptr},
    {".aifc", "audiofile", nullptr},
    {".au", "audiofile", nullptr},
    {".snd", "audiofile", nullptr},
    {".sd2", "audiofile", nullptr},
    {".flac", "audiofile", nullptr},
    {".ogg", "audiofile", nullptr},
    {".mp3", "audiofile", nullptr},
    {".m4a", "audiofile", nullptr},
    {".caf", "audiofile", nullptr},
    {".mov", "moviefile", nullptr},
    {".mp4", "moviefile", nullptr},
    {".m4v", "moviefile", nullptr},
    {".avi", "moviefile", nullptr},
    {".mkv", "moviefile", nullptr},
    {".webm", "moviefile", nullptr},
    {".mpg", "moviefile", nullptr},
    {".mpeg", "moviefile", nullptr},
    {".png", "imagefile", nullptr},
    {".jpg", "imagefile", nullptr},
    {".jpeg", "imagefile", nullptr},
    {".gif", "imagefile", nullptr},
    {".tif", "imagefile", nullptr},
    {".tiff", "imagefile", nullptr},
    {".bmp", "imagefile", nullptr},
    {".webp", "imagefile", nullptr},
    {".svg", "vectorimagefile", nullptr},
    {".vst3", "audioplugin", "VST3"},
    {".vst", "audioplugin", "VST"},
    {".component", "audioplugin", "AudioUnit"},
};

// The text must be longer than the suffix, so a file called just ".wav" does not match and cutting
// a suffix always leaves at least one character. "Kick.WAV" matches ".wav": its 8 characters less
// 4 start the comparison at ".WAV".
bool ends_with_nocase(const std::string &text, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Unpacks the code from its highest byte down: 0x57415645 gives 0x57, 0x41, 0x56, 0x45, which is
// "WAVE". The result is always four characters long, trailing spaces included.
std::string type_text(long type)
{
    std::string t(4, ' ');
    for (int i = 0; i < 4; i++) t[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
    return t;
}

// The folder right below a "packages" folder, when the folder lies in one.
std::optional<std::string> package_of(const std::string &folder)
{
    static const std::string mark = "/packages/";
    // The last mark counts, so in a nested "/packages/one/packages/two/media" the answer is "two".
    // A folder that is itself named "packages" has no slash after it and gives none.
    const size_t at = folder.rfind(mark);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + mark.size();
    const size_t end = folder.find('/', start);
    std::string name = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty()) return std::nullopt;
    return name;
}

// A dictionary as the kernel's JSON writer writes it.
std::optional<std::string> json_of(dictionary *d)
{
    ruv_handle text = nullptr;
    std::optional<std::string> out;
    // The text is copied out before the handle is freed, and the handle is freed even when the
    // status was an error.
    if (dictionary_serializeblob(d, &text) == RUV_ERR_NONE && text && *text) out = std::string(*text);
    if (text) sysmem_freehandle(text);
    return out;
}

// Duration (milliseconds), format and channels of a sound file whose header reads.
void read_sound(const std::string &full, FileRow &row)
{
    _sndfileinfo info{};
    // The sample rate divides the frame count below, so a header with a rate of zero must not get
    // past this test. The row then keeps a NULL `_meta`.
    if (soundfile_info(full.c_str(), 0, 0, &info) != 0 || info.sr <= 0 || info.channels <= 0 ||
        info.frames < 0)
        return;
    if (info.inst) sysmem_freeptr(info.inst);
    if (info.marker) sysmem_freeptr(info.marker);
    dictionary *meta = dictionary_new();
    if (!meta) return;
    std::string format = type_text(static_cast<long>(info.filetype));
    while (!format.empty() && format.back() == ' ') format.pop_back();
    // The product is taken in floating point, so parts of a millisecond survive and large frame
    // counts do not overflow: 66150 frames at 44100 give 1500.0.
    dictionary_appendfloat(meta, gensym("duration"), static_cast<double>(info.frames) * 1000.0 / info.sr);
    dictionary_appendsym(meta, gensym("format"), gensym(format.c_str()));
    dictionary_appendlong(meta, gensym("channels"), info.channels);
    row.meta = json_of(meta);
    object_free(meta);
}

// An entry may be held as a string or as a symbol, so both are tried. The result is a copy and
// stays good after the dictionary is freed.
std::optional<std::string> string_of(dictionary *d, const char *key)
{
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == RUV_ERR_NONE && text) return std::string(text);
    symbol *s = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == RUV_ERR_NONE && s) return std::string(s->name);
    return std::nullopt;
}

// ":a:b:" of "a, b".
std::optional<std::string> refs_of(const std::string &objects)
{
    // With a colon on both sides of each name, a search for ":gain:" finds that name alone and not
    // "gain~". "a, , b" becomes ":a:b:".
    std::string refs = ":";
    size_t start = 0;
    // The last round sets start one past the size, which ends the loop. For "a," start goes 0, 2,
    // 3; at 2 the piece is empty and is skipped.
    while (start <= objects.size()) {
        size_t end = objects.find(',', start);
        if (end == std::string::npos) end = objects.size();
        std::string name = objects.substr(start, end - start);
        // For a piece of nothing but spaces the search finds no position, and erasing from 0 to
        // there empties the name. The next line then erases from 0 again, which an empty string
        // allows.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) refs += name + ":";
        start = end + 1;
    }
    if (refs == ":") return std::nullopt;
    return refs;
}

// What a snippet document's "snippetinfo" says of it.
void read_snippet(const std::string &full, FileRow &row)
{
    dictionary *doc = nullptr;
    if (dictionary_read(full.c_str(), 0, &doc) != 0 || !doc) return;
    // Both are used only while doc lives, and only doc is freed at the end.
    object *patcher = nullptr, *info = nullptr;
    if (dictionary_getdictionary(doc, gensym("patcher"), &patcher) == RUV_ERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), gensym("snippetinfo"), &info) ==
            RUV_ERR_NONE &&
        info) {
        auto *d = reinterpret_cast<dictionary *>(info);
        // A missing or empty name leaves the one taken from the file name, so make_row must have
        // set that before it calls here.
        if (auto name = string_of(d, "name"); name && !name->empty()) row.name = *name;
        row.desc = string_of(d, "description");
        row.tags = string_of(d, "tags");
        if (auto objects = string_of(d, "objects")) row.refs = refs_of(*objects);
        if (auto type = string_of(d, "type"); type && !type->empty()) {
            // The type has no column of its own here; it is stored as JSON in `_meta`, where a
            // sound file keeps its duration.
            if (dictionary *meta = dictionary_new()) {
                dictionary_appendsym(meta, gensym("type"), gensym(type->c_str()));
                row.meta = json_of(meta);
                object_free(meta);
            }
        }
    }
    object_free(doc);
}

// Builds the row from the file's name and times first, then lets the file's own content add to it
// or override it. The caller has already settled that the entry counts as a file.
FileRow make_row(const std::string &folder, const std::string &path, const std::string &name,
                 const struct stat &st, bool bundle)
{
    FileRow row;
    row.filename = name;
    row.path = path;
    long type = 0;
    // Only a folder gets the bundle type by its suffix; a plain file with the same ending is typed
    // by the file format lookup like the rest.
    if (bundle && ends_with_nocase(name, ".rvq"))
        type = FILETYPE_BUNDLE;
    else
        fileformat_type(name.c_str(), &type);
    // An unknown type stays NULL instead of turning into four zero bytes.
    if (type) row.type = type_text(type);
    Kind k = kind_of(name, type);
    row.kind = k.kind;
    row.typedesc = k.typedesc;
    // The name without its suffix ("a.ruvref.xml" is "a").
    row.name = name;
    for (const SuffixKind &s : kSuffixKinds)
        if (ends_with_nocase(name, s.suffix)) {
            row.name = name.substr(0, name.size() - std::strlen(s.suffix));
            break;
        }
    // Suffixes outside the table are cut at the last dot: "notes.v2.md" becomes "notes.v2", and
    // "README" stays whole.
    if (row.name == name) {
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) row.name = name.substr(0, dot);
    }
    row.package = package_of(folder);
    row.modified = date_text(st.st_mtime);
    // st_ctime is the time of the last status change, not of creation. Taking the earlier of the
    // two keeps the created time from ever being later than the modified one.
    row.created = date_text(std::min(st.st_mtime, st.st_ctime));
    // The root folder already ends in its slash, so joining it the usual way would give "//name".
    const std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    if (row.kind == "audiofile") read_sound(full, row);
    if (row.kind == "snippetfile") read_snippet(full, row);
    return row;
}

}  // namespace

// The suffix outranks the type. The type is looked at only for names the table does not know, then
// the kernel is asked, and "file" is the last resort, so the kind is never empty.
Kind kind_of(const std::string &filename, long type)
{
    for (const SuffixKind &s : kSuffixKinds)
        if (ends_with_nocase(filename, s.suffix))
            return {s.kind, s.typedesc ? std::optional<std::string>(s.typedesc) : std::nullopt};
    if (type == static_cast<long>(RUV_FOURCC('y', 'D', 'S', 'P'))) return {"yazdsp", std::nullopt};
    if (type == static_cast<long>(RUV_FOURCC('y', 'T', 'Z', 'L'))) return {"yaztzl", std::nullopt};
    symbol *kind = nullptr;
    if (filekind_getname_fromfilename(filename.c_str(), type, &kind) == 0 && kind && kind->name[0])
        return {kind->name, std::nullopt};
    return {"file", std::nullopt};
}

bool folder_is_file(const std::string &name)
{
    // ".vst" does not cover ".vst3", as the comparison is made at the end of the name, so each
    // needs its own test.
    return ends_with_nocase(name, ".rvq") || ends_with_nocase(name, ".vst3") ||
           ends_with_nocase(name, ".vst") || ends_with_nocase(name, ".component");
}

// Rows are written and looked up by this text, so it has to come from the same conforming call
// that the menu's listing uses.
std::string index_path(const std::string &folder)
{
    char out[MAX_PATH_CHARS];
    ruvdb_pathname_conform(folder.c_str(), out);
    return out;
}

std::string date_text(long long unixseconds)
{
    const time_t t = static_cast<time_t>(unixseconds);
    struct tm local {};
    // The worker and the main thread both come through here, and plain localtime would have them
    // share one buffer.
    localtime_r(&t, &local);
    // struct tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    const t_datetime record{
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
    char text[20];
    db_util_datetostring(static_cast<t_ptr_uint>(systime_datetoseconds(&record)), text);
    return text;
}

// None also tells the worker to remove the file's row, so a notice about a deleted file clears it
// from the index.
std::optional<FileRow> read_file(const std::string &folder, const std::string &name)
{
    // These tests match what read_folder leaves out, so a hidden file cannot enter by a notice of
    // its own. A slash would point into another folder than the one recorded.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return std::nullopt;
    const std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st {};
    // stat follows links, so a link to a regular file is indexed under the link's name with the
    // target's times.
    if (stat(full.c_str(), &st) != 0) return std::nullopt;
    const bool dir = S_ISDIR(st.st_mode);
    if (dir && !folder_is_file(name)) return std::nullopt;
    if (!dir && !S_ISREG(st.st_mode)) return std::nullopt;
    return make_row(folder, index_path(folder), name, st, dir);
}

std::vector<FileRow> read_folder(const std::string &folder)
{
    std::vector<FileRow> rows;
    DIR *dir = opendir(folder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!dir) return rows;
    const std::string path = index_path(folder);
    std::vector<std::string> names;
    // Leaving out names with a leading dot also drops the "." and ".." entries.
    while (struct dirent *e = readdir(dir))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
    // readdir promises no order; sorting makes the rows go in by name on each reading.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string full = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat st {};
        if (stat(full.c_str(), &st) != 0) continue;  // a dangling link
        const bool isdir = S_ISDIR(st.st_mode);
        // A plain subfolder is passed over, not descended into: the index gets its files only when
        // that folder is added itself.
        if (isdir ? !folder_is_file(name) : !S_ISREG(st.st_mode)) continue;
        rows.push_back(make_row(folder, path, name, st, isdir));
    }
    return rows;
}

}  // namespace ruv_index
