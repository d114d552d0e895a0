// Turning the scanner's lists into info files. The scanner writes, per format, the
// toolkit's known-plugin list to the preferences folder, and a list of what it failed
// on only when its scan could not complete; a format is imported only from a finished
// scan, and its info files that no listed plug-in claims go. AudioUnits are never
// installed here, so their elements give nothing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/xmltree.h"
#include "scanwright.h"

namespace fs = std::filesystem;

namespace scanwright {

namespace {

constexpr size_t kMaxEntryBytes = 512;

std::string attribute(t_xmltree_element *el, const char *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, gensym(name));
    if (!a) return {};
    long size = 0;
    char *text = nullptr;
    if (xmltree_node_getnodevalasstring(reinterpret_cast<t_xmltree_node *>(a), &size, &text) != 0 || !text)
        return {};
    std::string value = text;
    sysmem_freeptr(text);
    return value;
}

// The list's document, or null when it is missing, too large or no XML.
t_xmltree_document *read_list(const fs::path &file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > static_cast<std::uintmax_t>(kMaxListBytes)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    t_xmltree_document *doc = xmltree_document_new();
    if (doc && xmltree_document_parse(doc, text.c_str(), static_cast<long>(text.size()), nullptr) != 0) {
        object_free(doc);
        return nullptr;
    }
    return doc;
}

int format_of(const std::string &name)
{
    if (name == "VST") return kVst;
    if (name == "VST3") return kVst3;
    if (name == "AudioUnit") return kAudioUnit;
    return -1;
}

// The uid's bits as a signed 32-bit number; 0 when it is no hexadecimal number.
atom_long plugin_id(const std::string &uid)
{
    if (uid.empty()) return 0;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(uid.c_str(), &end, 16);
    if (!end || *end) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void import_plugin(ScanContext &context, t_xmltree_element *el, const std::string &base)
{
    const int format = format_of(attribute(el, "format"));
    // No component registry: no AudioUnit is installed, so none is kept.
    if (format < 0 || format == kAudioUnit) return;
    auto &folder = context.folders[format];
    if (folder.dir.empty()) return;
    const std::string name = base + format_info(format).infosuffix;
    mark_handled(folder, name);
    const std::string plug = attribute(el, "name"), manu = attribute(el, "manufacturer"),
                      file = attribute(el, "file");
    if (dictionary *old = read_info(folder.dir + "/" + name)) {
        const bool same = has_text(old, "plug_name", plug.c_str()) &&
                          has_text(old, "manu_name", manu.c_str()) && has_text(old, "juce_id", file.c_str());
        object_free(old);
        if (same) return;
    }
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("plug_name"), plug.c_str());
    dictionary_appendstring(d, gensym("manu_name"), manu.c_str());
    dictionary_appendstring(d, gensym("juce_id"), file.c_str());
    dictionary_appendstring(d, gensym("category"), attribute(el, "category").c_str());
    dictionary_appendlong(d, gensym("plug_id"), plugin_id(attribute(el, "uid")));
    dictionary_write(d, name.c_str(), folder.path);
    object_free(d);
}

// A blocked plug-in as the user knows it: the file name of the bundle its identifier
// names, else the identifier itself.
std::string blocked_name(const std::string &id)
{
    if (!id.empty() && id[0] == '/') {
        const std::string file = fs::path(id).lexically_normal().filename().string();
        if (!file.empty()) return file;
    }
    return id.substr(0, kMaxEntryBytes);
}

void write_blocklist(const ScanContext::Folder &folder, linklist *blocked)
{
    const long n = blocked ? linklist_getsize(blocked) : 0;
    std::vector<atom> entries;
    for (long i = 0; i < n; i++) {
        const std::string id =
            attribute(static_cast<t_xmltree_element *>(linklist_getindex(blocked, i)), "id");
        if (id.empty()) continue;
        atom a;
        atom_setsym(&a, gensym(blocked_name(id).c_str()));
        entries.push_back(a);
    }
    if (n == 0) return;
    dictionary *d = dictionary_new();
    atomarray *list = atomarray_new(static_cast<long>(entries.size()), entries.data());
    dictionary_appendatomarray(d, gensym("blacklist"), reinterpret_cast<object *>(list));
    dictionary_write(d, "_Blacklisted.json", folder.path);
    object_free(d);
}

void import_list(ScanContext &context, const fs::path &list, const ScanContext::Folder &folder)
{
    path_deletefile("_Blacklisted.json", folder.path);
    t_xmltree_document *doc = read_list(list);
    if (!doc) return;
    linklist *known = xmltree_document_getelementsbytagname(doc, gensym("KNOWNPLUGINS"));
    auto *top = known && linklist_getsize(known) > 0
                    ? static_cast<t_xmltree_element *>(linklist_getindex(known, 0))
                    : nullptr;
    if (top) {
        linklist *plugins = xmltree_element_getelementsbytagname(top, gensym("PLUGIN"));
        const long n = plugins ? linklist_getsize(plugins) : 0;
        std::map<std::string, int> counts;
        for (long i = 0; i < n; i++)
            counts[attribute(static_cast<t_xmltree_element *>(linklist_getindex(plugins, i)), "name")]++;
        for (long i = 0; i < n; i++) {
            auto *el = static_cast<t_xmltree_element *>(linklist_getindex(plugins, i));
            const std::string name = attribute(el, "name");
            if (name.empty()) continue;
            import_plugin(context, el, counts[name] > 1 ? name + "_" + attribute(el, "category") : name);
        }
        if (plugins) linklist_chuck(plugins);
        linklist *blocked = xmltree_element_getelementsbytagname(top, gensym("BLACKLISTED"));
        write_blocklist(folder, blocked);
        if (blocked) linklist_chuck(blocked);
    }
    if (known) linklist_chuck(known);
    object_free(doc);
}

// The preferences folder as a native path, or empty when there is none.
fs::path preferences_folder()
{
    char dir[MAX_PATH_CHARS] = "";
    if (path_standardfolder(PATH_FOLDER_PREFERENCES, dir) != 0 || !*dir) return {};
    std::error_code ec;
    return fs::is_directory(dir, ec) ? fs::path(dir) : fs::path();
}

}  // namespace

void finish_scan()
{
    ScanContext context;
    context_initialize(context);
    const fs::path prefs = preferences_folder();
    if (!prefs.empty())
        for (int f = 0; f < kFormats; f++) {
            const auto &folder = context.folders[f];
            if (folder.dir.empty()) continue;
            std::error_code ec;
            const fs::path list = prefs / format_info(f).listname;
            if (fs::exists(list, ec) && !fs::exists(prefs / format_info(f).deadname, ec))
                import_list(context, list, folder);
        }
    context_cleanup(context, true);
}

}  // namespace scanwright

// The finish step, which the scan link runs on the main thread after a scan succeeded.
extern "C" __attribute__((visibility("default"))) void scanwright_finishstep(void)
{
    scanwright::finish_scan();
}
