// The scanwright bundle's info store: the info folders in the preferences folder, the
// scan context, the start-up scan of the plug-in folders, and the bundle's entry. The
// plug-in folders are those the host loads plug-ins from: the system's, then the
// user's. A bundle named like a plug-in is one plug-in and is never entered. This
// system has no AudioUnit registry, so that scan finds nothing.
#include "scanwright.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "ruv/atom.h"
#include "ruv/common_symbols.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace scanwright {

namespace {

// The array reference admits only literals of four characters plus the terminator. The first
// character lands in the highest byte, so "aPin" gives 0x6150696E.
constexpr long fourcc(const char (&c)[5])
{
    return (long(c[0]) << 24) | (long(c[1]) << 16) | (long(c[2]) << 8) | long(c[3]);
}

// Rows stand in the order of the Format enum, because format_info indexes by it. The AudioUnit row
// has a null plugsuffix, so it must not go through walk or write_scanned, which build strings from
// that field.
const FormatInfo kFormatInfo[kFormats] = {
    {"VSTs", ".vstinfo", fourcc("aPin"), ".vst", "Q31_VST:/", "VST_Scanned_64.xml", "VST_Dead_64.txt"},
    {"VST3s", ".vst3info", fourcc("a3in"), ".vst3", "Q31_VST3:/", "VST3_Scanned_64.xml", "VST3_Dead_64.txt"},
    {"AudioUnits", ".auinfo", fourcc("AUin"), nullptr, "Q31_AU:/", "AudioUnit_Scanned_64.xml",
     "AudioUnit_Dead_64.txt"},
};

// Parallel to kFormatInfo: info_folder indexes it with the same format number.
const long kInfoFolderKinds[kFormats] = {PATH_FOLDER_VSTINFO, PATH_FOLDER_VST3INFO, PATH_FOLDER_AUINFO};

// Info files are a few hundred bytes; anything far larger is no info file.
constexpr std::uintmax_t kMaxInfoBytes = 1 << 20;

// Set at the end of startup_scan and cleared by reset_startup.
bool s_scanned = false;

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool ends_with(const std::string &text, const char *suffix)
{
    const std::string s = suffix;
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The folders a format's plug-ins are installed in: the system's, then the user's.
std::vector<fs::path> plugin_folders(int format)
{
    char root[MAX_PATH_CHARS] = "";
    path_getruvroot(root);
    char home[MAX_PATH_CHARS] = "";
    path_standardfolder(PATH_FOLDER_HOME, home);
    const std::string kind = format == kVst3 ? "vst3" : "vst";
    return {fs::path(std::string(root) + "/usr/lib/" + kind),
            fs::path(std::string(root) + "/usr/local/lib/" + kind), fs::path(home) / ("." + kind)};
}

// Makes or keeps the info file of one bundle: for VST3, "Foo.vst3" gives base "Foo" and file
// "Foo.vst3info". The caller must have checked that the name ends in the format's suffix and is
// longer than it. Where two folders hold bundles of the same name, the first one met keeps the
// info file, since the second finds it whole.
void write_scanned(ScanContext::Folder &folder, int format, const fs::path &bundle, const fs::path &root)
{
    const FormatInfo &info = format_info(format);
    const std::string file = bundle.filename().string();
    const std::string base = file.substr(0, file.size() - std::string(info.plugsuffix).size());
    const std::string name = base + info.infosuffix;
    // Marked before anything can fail, so that an older info file survives the clean-up even when
    // no new one gets written.
    mark_handled(folder, name);
    const std::string label = format == kVst3 ? "VST3" : "VST";

    // An info file with all three texts is left alone, which also preserves the category and id
    // that an import wrote. An empty manu_name still counts as present.
    if (dictionary *old = read_info(folder.dir + "/" + name)) {
        const bool whole =
            has_text(old, "plug_name") && has_text(old, "manu_name") && has_text(old, "juce_id");
        object_free(old);
        if (whole) return;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(bundle, ec);
    if (ec) {
        cpost("could not scan %s plugin: %s\n", label.c_str(), file.c_str());
        return;
    }
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("juce_id"), absolute.c_str());
    dictionary_appendstring(d, gensym("plug_name"), base.c_str());
    const fs::path holder = bundle.parent_path();
    // The maker is taken from the folder holding the bundle: "vst3/Acme/Foo.vst3" gives "Acme",
    // while a bundle lying directly in the root gets an empty maker.
    dictionary_appendstring(d, gensym("manu_name"), holder == root ? "" : holder.filename().c_str());
    if (dictionary_write(d, name.c_str(), folder.path) != 0)
        cpost("could not write scanned %s plugin: %s\n", label.c_str(), file.c_str());
    object_free(d);
}

// Depth first, in name order, so that a later scan meets the plug-ins as this one did.
void walk(ScanContext::Folder &folder, int format, const fs::path &dir, const fs::path &root)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto &e : fs::directory_iterator(dir, ec)) entries.push_back(e);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry &a, const fs::directory_entry &b) { return a.path() < b.path(); });
    const char *suffix = format_info(format).plugsuffix;
    for (const auto &e : entries) {
        const std::string name = e.path().filename().string();
        // A match is taken by name alone, whether file or folder. A folder called just ".vst3" has
        // no base name, so it is entered like any other folder.
        if (ends_with(name, suffix) && name.size() > std::string(suffix).size())
            write_scanned(folder, format, e.path(), root);
        else if (e.is_directory(ec))
            walk(folder, format, e.path(), root);
    }
}

void scan_folders(ScanContext::Folder &folder, int format)
{
    if (folder.dir.empty()) return;
    for (const fs::path &root : plugin_folders(format)) {
        std::error_code ec;
        if (fs::is_directory(root, ec)) walk(folder, format, root, root);
    }
}

// The start-up scan: runs once a run, and again only after a reset scan clears the flag.
}  // namespace

// Brings the info folders up to date before a listing. In mode 0 it walks the plug-in folders
// itself; in other modes it hands the work to the scanner through the function bound by
// register_link. The flag is set in both cases, so later calls return at once until reset_startup.
long startup_scan()
{
    if (s_scanned) return 0;
    object *app = static_cast<object *>(gensym("ruv")->thing);
    const atom_long mode = app ? object_attr_getlong(app, gensym("vstscanmode")) : 0;
    ScanContext context;
    context_initialize(context);
    if (mode != 0) {
        using Fullscan = long (*)(long, atom *);
        if (auto fullscan = reinterpret_cast<Fullscan>(gensym("##scanwright_fullscan##")->thing)) {
            // A zero is neither partial, full nor reset to fullscan, so the scanner starts without
            // a mode argument.
            atom a;
            atom_setlong(&a, 0);
            fullscan(1, &a);
        }
    } else {
        scan_folders(context.folders[kVst], kVst);
        scan_folders(context.folders[kVst3], kVst3);
    }
    for (const auto &folder : context.folders)
        if (folder.path) path_addnamed(PATH_LIST_SEARCH, folder.dir.c_str(), 1, 0);
    // Stale files go only after the walk, which has marked those still in use. The AudioUnit
    // folder is not walked, so all its info files go. With the scanner, nothing has been marked
    // yet and deleting here would empty the folders; finish_scan does that later with a context of
    // its own.
    context_cleanup(context, mode == 0);
    s_scanned = true;
    return 0;
}

// The scan thread calls this before it queues startup_scan on the main thread; in the other order
// the queued call could find the flag still set and do nothing.
void reset_startup()
{
    s_scanned = false;
}

const FormatInfo &format_info(int format)
{
    return kFormatInfo[format];
}

// A failure to create is not tested by itself: the final directory check decides, so a folder that
// already exists and one just made are treated alike. The format must be 0 to 2.
std::string info_folder(int format, bool create)
{
    char dir[MAX_PATH_CHARS] = "";
    if (path_standardfolder(kInfoFolderKinds[format], dir) != 0 || !*dir) return {};
    std::error_code ec;
    if (create) fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec) ? std::string(dir) : std::string();
}

// Takes a snapshot of the info files on disk. Each starts out stale, and mark_handled removes
// those a plug-in claims, so what remains at context_cleanup has no plug-in behind it.
void context_initialize(ScanContext &context)
{
    for (int f = 0; f < kFormats; f++) {
        auto &folder = context.folders[f];
        folder = {};
        folder.dir = info_folder(f, true);
        char name[MAX_FILENAME_CHARS];
        if (folder.dir.empty() || path_frompathname(folder.dir.c_str(), &folder.path, name) != 0) {
            // Directory and path are cleared together, so that the checks on either one skip this
            // format.
            folder = {};
            continue;
        }
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(folder.dir, ec)) {
            const std::string file = e.path().filename().string();
            if (e.is_regular_file(ec) && ends_with(file, kFormatInfo[f].infosuffix))
                folder.stale.push_back(file);
        }
    }
}

// Folders are emptied whether or not files are deleted, so a second clean-up of the same context
// has nothing left to delete.
void context_cleanup(ScanContext &context, bool remove)
{
    for (auto &folder : context.folders) {
        if (remove && folder.path)
            for (const std::string &name : folder.stale) path_deletefile(name.c_str(), folder.path);
        folder = {};
    }
}

// The name must be the full file name, suffix included, as context_initialize stored it. A name
// not on the list changes nothing.
void mark_handled(ScanContext::Folder &folder, const std::string &name)
{
    std::erase(folder.stale, name);
}

dictionary *read_info(const std::string &file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // Checked before reading, so an oversized file is never loaded; exactly 1048576 bytes still
    // passes.
    if (ec || size > kMaxInfoBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_object(text);
}

dictionary *parse_object(const std::string &text)
{
    jsonreader *reader = jsonreader_new();
    if (!reader) return nullptr;
    atom result;
    // Preset to a number, so that a result the parser leaves untouched is not taken for an object
    // below.
    atom_setlong(&result, 0);
    const long err = jsonreader_parse_len(reader, text.c_str(), static_cast<long>(text.size()), &result);
    object_free(reader);
    if (err != 0 || result.type != atomtype_obj) return nullptr;
    auto *obj = static_cast<object *>(atom_getobj(&result));
    // JSON may also yield an object of another class. It is freed here, since the caller takes
    // over dictionaries only.
    if (object_classname(obj) != gensym("dictionary")) {
        object_free(obj);
        return nullptr;
    }
    return reinterpret_cast<dictionary *>(obj);
}

// A missing key fails even when any value would do, but an empty text passes then.
bool has_text(dictionary *d, const char *key, const char *value)
{
    symbol *k = gensym(key);
    if (!dictionary_hasentry(d, k)) return false;
    const char *text = nullptr;
    if (dictionary_getstring(d, k, &text) != 0 || !text) return false;
    return !value || std::string(text) == value;
}

}  // namespace scanwright

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    // The link is registered before the box, because each new box attaches to the status object
    // that register_link makes. The quit task only sets a flag, which a running scan thread polls
    // before it kills the scanner.
    common_symbols_init();
    gensym("##scanwright##")->thing = reinterpret_cast<object *>(&scanwright::startup_scan);
    scanwright::register_link();
    scanwright::register_box();
    quittask_install([](void *) { scanwright::quit_scan(); }, nullptr);
}
