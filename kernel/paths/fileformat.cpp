// The file-type registry, file kinds and type lists. Files on Linux carry no type
// code, so a file's four-character type comes from its suffix, then from the sniffers
// that look at its first bytes, then from the type recorded on it when it was made.
// Rows map a suffix to a type with flags, a description and kind names; kinds name
// sets of types; type lists gather the types of the documents a lookup accepts.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "path_internal.h"
#include "ruv/atom.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace ruv::paths {
namespace {

// One suffix paired with one type. A suffix may have several rows with different types, and a type
// several rows with different suffixes.
struct FormatRow {
    std::string suffix;  // with the dot, lower case
    long type;
    long flags;
    std::string description;
    std::vector<std::string> kinds;
};

using SuffixList = std::vector<std::string>;

// Shared by the whole process: readers hold lock shared, writers exclusively. Rows are appended or
// replaced in place, never erased, so the positions in by_suffix stay right as rows grows.
struct Registry {
    std::shared_mutex lock;
    std::vector<FormatRow> rows;
    std::unordered_map<std::string, size_t> by_suffix;  // first row of a suffix
    // The lists are constant once published. suffixes_for_type hands them out and they are read
    // after the lock is released, so a change must put in a new list, not edit the old one.
    std::unordered_map<long, std::shared_ptr<const SuffixList>> by_type;
    // Order matters: kind_of_type answers with the first kind that holds the type.
    std::vector<std::pair<std::string, std::vector<long>>> kinds;  // in definition order
    std::vector<fileformat_sniffer> sniffers;
    bool filled = false;
};

// The bare registry, possibly still empty. Code that reads or adds rows goes through
// filled_registry instead.
Registry &registry()
{
    static Registry r;
    return r;
}

constexpr long T(char a, char b, char c, char d)
{
    return (long)RUV_FOURCC(a, b, c, d);
}

// The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
std::string lower(std::string s)
{
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Brings a suffix to the form the rows use: "WAV" and ".wav" both give ".wav". Null and empty give
// an empty string, with no dot added.
std::string dotted(const char *suffix)
{
    std::string s = suffix ? suffix : "";
    if (!s.empty() && s[0] != '.') s.insert(s.begin(), '.');
    return lower(s);
}

// Grows whenever rows are added or replaced, so that anyone who kept an answer taken from them can
// tell it may be out of date.
std::atomic<uint64_t> g_registry_version{1};

// Rebuilds both indexes from rows. The caller holds the lock exclusively.
void reindex(Registry &r)
{
    g_registry_version.fetch_add(1, std::memory_order_acq_rel);
    r.by_suffix.clear();
    std::unordered_map<long, SuffixList> lists;
    for (size_t i = 0; i < r.rows.size(); i++) {
        // emplace leaves an existing entry alone, so the first row of a suffix keeps the place.
        // Plain assignment would make the last one win and change what fileformat_type answers.
        r.by_suffix.emplace(r.rows[i].suffix, i);
        SuffixList &l = lists[r.rows[i].type];
        if (std::find(l.begin(), l.end(), r.rows[i].suffix) == l.end()) l.push_back(r.rows[i].suffix);
    }
    r.by_type.clear();
    for (auto &[type, list] : lists)
        r.by_type.emplace(type, std::make_shared<const SuffixList>(std::move(list)));
}

// The indexes brought up to date with the last row, appended after those they hold
// (what reindex would make of all of them): its suffix's first row unless an earlier
// row has it, its suffix added to its type's list unless there already. A list handed
// out stays as it was; the type gets a longer copy.
void index_last(Registry &r)
{
    g_registry_version.fetch_add(1, std::memory_order_acq_rel);
    const size_t at = r.rows.size() - 1;
    const FormatRow &row = r.rows[at];
    r.by_suffix.emplace(row.suffix, at);
    // A type seen for the first time gets a null pointer here, which the lines below take as an
    // empty list.
    std::shared_ptr<const SuffixList> &list = r.by_type[row.type];
    if (list && std::find(list->begin(), list->end(), row.suffix) != list->end()) return;
    auto longer = list ? std::make_shared<SuffixList>(*list) : std::make_shared<SuffixList>();
    longer->push_back(row.suffix);
    // Only the pointer in the index changes; a reader still holding the old list keeps it alive.
    list = std::move(longer);
}

// Adds a type to a kind once, making the kind if it is new. A new kind goes to the end, which
// keeps the definition order that kind_of_type depends on. The caller holds the lock exclusively.
void add_kind_type(Registry &r, const std::string &kind, long type)
{
    if (kind.empty()) return;
    for (auto &[name, types] : r.kinds) {
        if (name != kind) continue;
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
        return;
    }
    r.kinds.push_back({kind, {type}});
}

// Adds or replaces a row; the indexes are brought up to date unless the caller
// rebuilds them once after a batch of rows.
void add_row(Registry &r, FormatRow row, bool index = true)
{
    // A lone dot or nothing is no suffix. This also means a name ending in a dot, for which
    // suffix_of gives ".", matches no row.
    if (row.suffix.size() < 2) return;
    // Runs for a replaced row too. Kinds only gain types here; a type is not taken out of the
    // kinds the old row named.
    for (const std::string &k : row.kinds) add_kind_type(r, k, row.type);
    // A suffix registered again takes the new row's values.
    for (FormatRow &old : r.rows) {
        // Both must match. A known suffix with a new type gets a further row: fileformat_type goes
        // on answering with the first row's type, while fileformat_typesuffix,
        // fileformat_suffixcouldmap and strip look through all rows and can find the new one.
        if (old.suffix == row.suffix && old.type == row.type) {
            // The same suffix of the same type: the indexes stay as they are.
            old = std::move(row);
            // The indexes hold, but flags or description may differ, so kept answers are out of
            // date all the same.
            if (index) g_registry_version.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
    }
    r.rows.push_back(std::move(row));
    if (index) index_last(r);
}

// Takes no lock itself: filled_registry calls it holding the lock exclusively. Row order carries
// meaning. The first row of a type supplies its first suffix, so '.jpg' comes before '.jpeg', and
// the first mention of a kind fixes its place among the kinds.
void fill_builtin(Registry &r)
{
    struct Builtin {
        const char *suffix;
        long type;
        long flags;
        const char *description;
        const char *kind;
    };
    static const Builtin builtin[] = {
        {".ruvpat", T('J', 'S', 'O', 'N'), 0, "Ruv Patcher", "patcher"},
        {".ruvhelp", T('J', 'S', 'O', 'N'), 0, "Ruv Help", "patcher"},
        {".json", T('J', 'S', 'O', 'N'), 0, "JSON", "patcher"},
        {".txt", T('T', 'E', 'X', 'T'), 0, "Text", "textfile"},
        {".js", T('T', 'E', 'X', 'T'), 0, "JavaScript", "javascript"},
        {".rvq", T('i', 'L', 'a', 'X'), 0, "Ruv External", "external"},
        {".rvf", T('r', 'v', '@', 'c'), 0, "Ruv Collective", "collective"},
        {".vrvd", T('v', 'r', 'v', 'd'), 0, "Ruv Device", "device"},
        {".ruvsnap", T('r', 'v', '@', 's'), 0, "Ruv Snapshot", "ruvsnapshot"},
        {".ruvpresets", T('J', 'S', 'O', 'N'), 0, "Ruv Presets", "presets"},
        {".ruvsnip", T('r', 'S', 'n', 'p'), 0, "Ruv Snippet", "snippet"},
        {".ruvproto", T('J', 'S', 'O', 'N'), 0, "Ruv Prototype", "prototype"},
        {".ruvproj", T('r', 'P', 'r', 'j'), 0, "Ruv Project", "project"},
        {".ruvzip", T('r', 'Z', 'i', 'p'), 0, "Ruv Project Archive", "project"},
        {".ruvlesson", T('r', 'L', 's', 'n'), 0, "Ruv Lesson", "lesson"},
        {".ruvpack", T('r', 'P', 'a', 'k'), 0, "Ruv Package", "package"},
        {".ruvcoll", T('r', 'Q', 'u', 'r'), 0, "Ruv Collection", "collection"},
        {".ruvpalette", T('r', 'v', 'P', 'L'), 0, "Ruv Palette", "palette"},
        {".tzlmtl", T('T', 'm', 't', 'l'), 0, "Material", "material"},
        {".vstinfo", T('a', 'P', 'i', 'n'), 0, "VST Info", "plugininfo"},
        {".vst3info", T('a', '3', 'i', 'n'), 0, "VST3 Info", "plugininfo"},
        {".auinfo", T('A', 'U', 'i', 'n'), 0, "AudioUnit Info", "plugininfo"},
        {".vst", T('a', 'P', 'c', 's'), 0, "VST Plug-in", "plugin"},
        {".vst3", T('a', '3', 'c', 's'), 0, "VST3 Plug-in", "plugin"},
        {".component", T('A', 'U', 'p', 'i'), 0, "AudioUnit", "plugin"},
        {".mid", T('M', 'i', 'd', 'i'), 0, "MIDI File", "midifile"},
        {".midi", T('M', 'i', 'd', 'i'), 0, "MIDI File", "midifile"},
        {".yaml", T('Y', 'A', 'M', 'L'), 0, "YAML", ""},
        {".yml", T('Y', 'A', 'M', 'L'), 0, "YAML", ""},
        {".svg", T('s', 'v', 'g', ' '), FILEFORMAT_FLAG_IMAGE, "SVG Image", "imagefile"},
        {".png", T('P', 'N', 'G', ' '), FILEFORMAT_FLAG_IMAGE, "PNG Image", "imagefile"},
        {".jpg", T('J', 'P', 'E', 'G'), FILEFORMAT_FLAG_IMAGE, "JPEG Image", "imagefile"},
        {".jpeg", T('J', 'P', 'E', 'G'), FILEFORMAT_FLAG_IMAGE, "JPEG Image", "imagefile"},
        {".gif", T('G', 'I', 'F', 'f'), FILEFORMAT_FLAG_IMAGE, "GIF Image", "imagefile"},
        {".tif", T('T', 'I', 'F', 'F'), FILEFORMAT_FLAG_IMAGE, "TIFF Image", "imagefile"},
        {".tiff", T('T', 'I', 'F', 'F'), FILEFORMAT_FLAG_IMAGE, "TIFF Image", "imagefile"},
        {".bmp", T('B', 'M', 'P', 'f'), FILEFORMAT_FLAG_IMAGE, "BMP Image", "imagefile"},
        {".aif", T('A', 'I', 'F', 'F'), 0, "AIFF Audio", "audiofile"},
        {".aiff", T('A', 'I', 'F', 'F'), 0, "AIFF Audio", "audiofile"},
        {".wav", T('W', 'A', 'V', 'E'), 0, "WAVE Audio", "audiofile"},
        {".sd2", T('S', 'd', '2', 'f'), 0, "Sound Designer II", "audiofile"},
        {".au", T('N', 'x', 'T', 'S'), 0, "Sun Audio", "audiofile"},
        {".snd", T('N', 'x', 'T', 'S'), 0, "Sun Audio", "audiofile"},
        {".jar", T('j', 'a', 'r', ' '), 0, "Java Archive", ""},
    };
    r.rows.reserve(r.rows.size() + std::size(builtin));
    for (const Builtin &b : builtin) {
        FormatRow row{b.suffix, b.type, b.flags, b.description, {}};
        // An empty kind in the table stands for none.
        if (*b.kind) row.kinds.push_back(b.kind);
        // Indexing is put off to the single reindex below; index_last would copy a type's suffix
        // list for each further suffix.
        add_row(r, std::move(row), false);
    }
    reindex(r);
    // The patcher kind also covers the packed message file and plain text patchers.
    add_kind_type(r, "patcher", T('r', 'u', 'v', 'b'));
    // The patcher kind was defined by the first row, ahead of textfile, so a file known only by
    // its type 'TEXT' counts as a patcher. A name ending in .txt is still a textfile, since
    // kind_of_suffix asks the row first.
    add_kind_type(r, "patcher", T('T', 'E', 'X', 'T'));
}

// Fills the registry on first use and returns it unlocked; callers then take the lock they need.
// Do not call it with that lock held, as a shared_mutex cannot be taken twice by one thread.
Registry &filled_registry()
{
    Registry &r = registry();
    {
        std::shared_lock guard(r.lock);
        if (r.filled) return r;
    }
    std::unique_lock guard(r.lock);
    // Asked again because another thread may have filled the registry between the two locks.
    if (!r.filled) {
        fill_builtin(r);
        r.filled = true;
    }
    return r;
}

// The suffix from the last dot; a dot in the first position (of the last name) does
// not start one.
std::string suffix_of(const std::string &name)
{
    size_t dot = name.find_last_of('.');
    // "Kick.WAV" gives ".wav" and "a.tar.gz" gives ".gz", while ".profile" has no suffix.
    if (dot == std::string::npos || dot == 0) return {};
    // In "v1.2/readme" the last dot belongs to the folder, so the name has no suffix. The next
    // line does the same for "dir/.profile".
    if (name.find('/', dot) != std::string::npos) return {};
    if (name[dot - 1] == '/') return {};
    return lower(name.substr(dot));
}

// The pointer leads into rows, which may move when a row is added, so it is good only while the
// caller holds the lock. Null when no row has the suffix, which must be in lower case.
const FormatRow *row_for_suffix(Registry &r, const std::string &suffix)
{
    auto it = r.by_suffix.find(suffix);
    return it == r.by_suffix.end() ? nullptr : &r.rows[it->second];
}

// Kinds in the order typelist_make lists them: bundles come before patchers so that
// class loading prefers a compiled class to a patcher of the same name.
struct KindTypes {
    long bit;
    std::vector<long> types;
};

// The order of both the rows and the types inside them is the order of preference typelist_make
// passes on.
const std::vector<KindTypes> &kind_table()
{
    static const std::vector<KindTypes> kinds = {
        {TYPELIST_EXTERNALS, {T('i', 'L', 'a', 'X')}},
        {TYPELIST_PATCHERS,
         {T('J', 'S', 'O', 'N'), T('r', 'u', 'v', 'b'), T('T', 'E', 'X', 'T'), T('Y', 'a', 'z', 'X'),
          T('r', 'Z', 'i', 'p'), T('r', 'P', 'r', 'j'), T('r', 'L', 's', 'n'), T('r', 'P', 'a', 'k')}},
        {TYPELIST_COLLECTIVES, {T('r', 'v', '@', 'c')}},
        {TYPELIST_DEVICES, {T('v', 'r', 'v', 'd')}},
        {TYPELIST_SNAPSHOTS, {T('r', 'v', '@', 's')}},
        {TYPELIST_GENPATCHERS, {T('y', 'D', 'S', 'P'), T('y', 'T', 'Z', 'L')}},
        {TYPELIST_SNIPPETS, {T('r', 'S', 'n', 'p')}},
    };
    return kinds;
}

// Asks the sniffers in the order they were defined, and the first nonzero answer wins. Returns 0
// when none knows the file or it cannot be read.
long sniff(const std::string &full, const std::string &name)
{
    std::vector<fileformat_sniffer> sniffers;
    {
        Registry &r = filled_registry();
        std::shared_lock guard(r.lock);
        // Without sniffers the file is not even opened.
        if (r.sniffers.empty()) return 0;
        // Copied so that the sniffers run without the lock; one that calls back into the registry
        // would otherwise risk a deadlock.
        sniffers = r.sniffers;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name turns out to be a pipe.
    int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    unsigned char head[512];
    // A short file gives fewer than 512 bytes, an empty one none, so sniffers must go by the
    // length they are passed.
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n < 0) return 0;
    for (fileformat_sniffer s : sniffers)
        if (long type = s(name.c_str(), head, (long)n)) return type;
    return 0;
}

}  // namespace

uint64_t registry_version()
{
    return g_registry_version.load(std::memory_order_acquire);
}

// The name needs something before the suffix: "a.RVQ" qualifies, ".rvq" alone does not.
bool has_bundle_suffix(const std::string &name)
{
    static const std::string suffix = ".rvq";
    if (name.size() <= suffix.size()) return false;
    return lower(name.substr(name.size() - suffix.size())) == suffix;
}

// Never null: an unknown type gets a shared empty list. The result can be read without the lock
// and does not change when suffixes are added later.
std::shared_ptr<const std::vector<std::string>> suffixes_for_type(long type)
{
    static const auto none = std::make_shared<const std::vector<std::string>>();
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    auto it = r.by_type.find(type);
    return it == r.by_type.end() ? none : it->second;
}

// Exactly four bytes count as a type. A missing attribute, one of another length or a file that
// cannot be reached gives 0.
long recorded_type(const std::string &full)
{
    unsigned char code[4];
    if (getxattr(full.c_str(), "user.ruv.filetype", code, sizeof code) != (ssize_t)sizeof code) return 0;
    return (long)RUV_FOURCC(code[0], code[1], code[2], code[3]);
}

// A registered suffix settles the matter without touching the file, so the contents and the
// recorded type count only for names whose suffix is missing or unknown.
long file_type(const std::string &full, const std::string &name)
{
    long type = 0;
    if (fileformat_type(name.c_str(), &type) == 0) return type;
    if ((type = sniff(full, name))) return type;
    return recorded_type(full);
}

}  // namespace ruv::paths

using namespace ruv::paths;

// Fills the registry ahead of time. Other calls fill it on demand, so they do not depend on this
// one having run.
void fileformat_init(void)
{
    (void)filled_registry();
}

// Drops the sniffers but keeps rows and kinds, so lookups by suffix still work afterwards.
void fileformat_shutdown(void)
{
    Registry &r = registry();
    std::unique_lock guard(r.lock);
    r.sniffers.clear();
}

void fileformat_addmulti(const char *suffix, long type, long flags, const char *description, long nkinds,
                         const char **kinds)
{
    std::string s = dotted(suffix);
    // suffix_of never returns text containing a slash, so such a row could not be matched.
    if (s.size() < 2 || s.find('/') != std::string::npos) return;
    FormatRow row{s, type, flags, description ? description : "", {}};
    for (long i = 0; kinds && i < nkinds; i++)
        if (kinds[i] && *kinds[i]) row.kinds.push_back(kinds[i]);
    // The built-in rows are in place before the new one goes in, so a built-in suffix registered
    // again with another type keeps its built-in type in fileformat_type.
    Registry &r = filled_registry();
    std::unique_lock guard(r.lock);
    add_row(r, std::move(row));
}

void fileformat_add(const char *suffix, long type, long flags, const char *description, const char *kind)
{
    const char *kinds[1] = {kind};
    fileformat_addmulti(suffix, type, flags, description, kind && *kind ? 1 : 0, kinds);
}

// Reads suffix, type, then optional flags, description and kinds, for example: .foo FOOO 0 "Foo
// File" foofile. The first symbol after the type and flags is taken as the description, so kinds
// can be given only after one.
short fileformat_addatoms(long argc, const atom *argv)
{
    if (argc < 2 || !argv || argv[0].type != atomtype_sym || argv[1].type != atomtype_sym) {
        error("fileformat: expected a suffix and a type");
        return -1;
    }
    long type = 0;
    fileformat_symtofiletype(argv[1].value.v_sym, &type);
    long flags = 0;
    long i = 2;
    // A missing number leaves i where it is, and the next atom is tried as the description.
    if (i < argc && argv[i].type == atomtype_long) flags = (long)argv[i++].value.v_long;
    std::string description;
    if (i < argc && argv[i].type == atomtype_sym) description = argv[i++].value.v_sym->name;
    std::vector<const char *> kinds;
    for (; i < argc; i++)
        if (argv[i].type == atomtype_sym) kinds.push_back(argv[i].value.v_sym->name);
    fileformat_addmulti(argv[0].value.v_sym->name, type, flags, description.c_str(), (long)kinds.size(),
                        kinds.data());
    return 0;
}

// Defining the same sniffer twice has no effect; it keeps its first place in the order.
void fileformat_definesniffer(fileformat_sniffer sniffer)
{
    if (!sniffer) return;
    Registry &r = filled_registry();
    std::unique_lock guard(r.lock);
    if (std::find(r.sniffers.begin(), r.sniffers.end(), sniffer) == r.sniffers.end())
        r.sniffers.push_back(sniffer);
}

// Goes by the name alone and does not look at the disk. On failure *type is 0, and -1 means that
// the name has no suffix or an unregistered one.
short fileformat_type(const char *name, long *type)
{
    if (type) *type = 0;
    if (!name) return -1;
    std::string suffix = suffix_of(name);
    if (suffix.empty()) return -1;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    const FormatRow *row = row_for_suffix(r, suffix);
    if (!row) return -1;
    if (type) *type = row->type;
    return 0;
}

short fileformat_filetype(const char *name, short path, long *type, const long *typelist, short count,
                          long flags)
{
    (void)flags;
    if (type) *type = 0;
    if (!name || !*name || refuse_escaping(name, "a file type")) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    auto t = entry_type(*folder, name);
    if (!t) return -1;
    long found = *t;
    // An empty typelist accepts whatever was found.
    if (count > 0 && typelist && !typelist_included(found, typelist, count)) {
        // Another suffix's type may still be asked for: the recorded type is the file's own.
        long recorded = recorded_type(join(*folder, name));
        // A file outside the list still returns 0, for it does exist; *type is then 0, and callers
        // must check it.
        found = recorded && typelist_included(recorded, typelist, count) ? recorded : 0;
    }
    if (type) *type = found;
    return 0;
}

// Gives the suffix as written, capitals kept, whether or not it is registered. out needs room for
// MAX_FILENAME_CHARS.
short fileformat_suffix(const char *name, char *out)
{
    if (out) out[0] = 0;
    if (!name) return -1;
    std::string text = name;
    size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || text.find('/', dot) != std::string::npos) return -1;
    if (out) copy_out(out, MAX_FILENAME_CHARS, text.substr(dot));
    return 0;
}

// "Kick.WAV" splits into "Kick" and ".WAV" and returns 1; ".profile" goes whole into base and
// returns 0. The outputs are cleared before name is read, so neither may be the same buffer as
// name. base needs room for MAX_PATH_CHARS.
short fileformat_divide(const char *name, char *suffix, char *base)
{
    if (suffix) suffix[0] = 0;
    if (base) base[0] = 0;
    if (!name) return 0;
    std::string text = name;
    size_t dot = text.find_last_of('.');
    bool has = dot != std::string::npos && dot != 0 && text.find('/', dot) == std::string::npos &&
               text[dot - 1] != '/';
    if (base) copy_out(base, MAX_PATH_CHARS, has ? text.substr(0, dot) : text);
    if (has && suffix) copy_out(suffix, MAX_FILENAME_CHARS, text.substr(dot));
    return has ? 1 : 0;
}

short fileformat_typesuffix(const char *name, char *out, const long *typelist, short count)
{
    if (out) out[0] = 0;
    std::string suffix = name ? suffix_of(name) : std::string();
    if (suffix.empty()) return -1;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    // All rows are searched, not just the indexed one, since a later row of the same suffix may
    // have a type on the list.
    for (const FormatRow &row : r.rows) {
        if (row.suffix != suffix || !typelist_included(row.type, typelist, count)) continue;
        std::string text = name;
        // suffix is in lower case but has the same length, so cutting from the end of the name
        // returns it as the caller wrote it.
        if (out) copy_out(out, MAX_FILENAME_CHARS, text.substr(text.size() - suffix.size()));
        return 0;
    }
    return -1;
}

// *count is the room in suffixes on entry and the number found on return. With suffixes null it
// only counts, still up to that room.
short fileformat_typetosuffix(long type, symbol **suffixes, short *count)
{
    if (!count) return -1;
    // At most 64 are given, however much room the caller claims.
    short room = std::min<short>(*count, 64);
    auto list = suffixes_for_type(type);
    short n = 0;
    for (const std::string &s : *list) {
        if (n >= room) break;
        if (suffixes) suffixes[n] = gensym(s.c_str());
        n++;
    }
    *count = n;
    return n ? 0 : -1;
}

// The suffix registered first for the type: ".aif" for 'AIFF' among the built-in rows. A type
// without suffixes gives the empty symbol, not null.
symbol *fileformat_typetofirstsuffix(long type)
{
    auto list = suffixes_for_type(type);
    return gensym(list->empty() ? "" : list->front().c_str());
}

short fileformat_subok(const char *suffix)
{
    std::string s = dotted(suffix);
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    return row_for_suffix(r, s) ? 1 : 0;
}

short fileformat_suffixcouldmap(const char *name, long type)
{
    if (!name) return 0;
    std::string suffix = suffix_of(name);
    // Nothing in the name speaks against the type, so the answer is yes.
    if (suffix.empty()) return 1;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const FormatRow &row : r.rows)
        if (row.suffix == suffix && row.type == type) return 1;
    return 0;
}

// Where a suffix has several rows, the flags are those of the first. No suffix or an unknown one
// gives 0, the same as a row without flags.
long fileformat_getflags(const char *name)
{
    if (!name) return 0;
    std::string suffix = suffix_of(name);
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    const FormatRow *row = row_for_suffix(r, suffix);
    return row ? row->flags : 0;
}

namespace {

// Cuts a registered suffix off name in place and returns 1, or leaves name alone and returns 0.
// With count above 0 the suffix must also have a row whose type is on the list. An unregistered
// ending stays, so "take.2" is not shortened.
short strip(char *name, const long *types, short count)
{
    // Most names asked about (class names among them) have no suffix at all.
    if (!name || !strchr(name, '.')) return 0;
    std::string text = name;
    std::string suffix = suffix_of(text);
    if (suffix.empty()) return 0;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const FormatRow &row : r.rows) {
        if (row.suffix != suffix) continue;
        if (count > 0 && !typelist_included(row.type, types, count)) continue;
        // "Kick.WAV" has 8 characters and its suffix 4, so the end mark goes to position 4 and
        // leaves "Kick".
        name[text.size() - suffix.size()] = 0;
        return 1;
    }
    return 0;
}

}  // namespace

// Shares strip with fileformat_stripsuffixnosub, so a change there reaches both.
short fileformat_stripsuffix(char *name, const long *types, short count)
{
    return strip(name, types, count);
}

short fileformat_stripsuffixnosub(char *name, const long *types, short count)
{
    return strip(name, types, count);
}

// Packs the first four characters into a type. Shorter names are filled up with spaces, so "svg"
// becomes 'svg ' as in the built-in row; anything past four characters is ignored. Case is kept.
short fileformat_symtofiletype(symbol *sym, long *type)
{
    if (type) *type = 0;
    if (!sym || !sym->name) return -1;
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && sym->name[i]; i++) c[i] = sym->name[i];
    if (type)
        *type = (long)RUV_FOURCC((unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2],
                                 (unsigned char)c[3]);
    return 0;
}

// The reverse of fileformat_symtofiletype, with the padding spaces left in. out needs room for
// five characters.
void fileformat_typetostring(long type, char *out)
{
    if (!out) return;
    out[0] = (char)((type >> 24) & 0xff);
    out[1] = (char)((type >> 16) & 0xff);
    out[2] = (char)((type >> 8) & 0xff);
    out[3] = (char)(type & 0xff);
    out[4] = 0;
    // A type with a zero byte ends early; keep what precedes it.
}

symbol *fileformat_filetypetosym(long type)
{
    char text[5];
    fileformat_typetostring(type, text);
    return gensym(text);
}

// The first row of the type with a description answers. Among the built-in rows 'JSON' gives "Ruv
// Patcher", as .ruvpat stands before .json.
short fileformat_description(long type, char *out)
{
    if (out) out[0] = 0;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const FormatRow &row : r.rows) {
        if (row.type != type || row.description.empty()) continue;
        if (out) copy_out(out, MAX_FILENAME_CHARS, row.description);
        return 0;
    }
    return -1;
}

void fileformat_printlist(void)
{
    std::vector<FormatRow> rows;
    {
        Registry &r = filled_registry();
        std::shared_lock guard(r.lock);
        // Printing works on a copy, so the lock is not held while post runs.
        rows = r.rows;
    }
    for (const FormatRow &row : rows) {
        char type[5];
        fileformat_typetostring(row.type, type);
        std::string kinds;
        for (const std::string &k : row.kinds) kinds += " " + k;
        post("%s '%s' %ld \"%s\"%s", row.suffix.c_str(), type, row.flags, row.description.c_str(),
             kinds.c_str());
    }
}

// ---- kinds --------------------------------------------------------------------------

void filekind_define(const char *kind, long ntypes, const long *types)
{
    if (!kind || !*kind) return;
    Registry &r = filled_registry();
    std::unique_lock guard(r.lock);
    bool present = false;
    for (auto &entry : r.kinds) present = present || entry.first == kind;
    // A kind defined without types is still listed by filekind_getnames. Types given for a known
    // kind are added to those it has.
    if (!present) r.kinds.push_back({kind, {}});
    for (long i = 0; types && i < ntypes; i++) add_kind_type(r, kind, types[i]);
}

namespace {

// A type in several kinds gets the one defined first. Takes the lock itself, so it must not be
// called with the lock held.
symbol *kind_of_type(long type)
{
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const auto &[name, types] : r.kinds)
        if (std::find(types.begin(), types.end(), type) != types.end()) return gensym(name.c_str());
    return nullptr;
}

symbol *kind_of_suffix(const std::string &name)
{
    std::string suffix = suffix_of(name);
    if (suffix.empty()) return nullptr;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    const FormatRow *row = row_for_suffix(r, suffix);
    if (!row) return nullptr;
    // A row's own kind is more exact than its type's: .js is "javascript" though 'TEXT' belongs to
    // textfile and patcher too.
    if (!row->kinds.empty()) return gensym(row->kinds.front().c_str());
    guard.unlock();
    return kind_of_type(row->type);
}

}  // namespace

// Works on an existing entry: a folder has the kind "folder", and for a file the suffix is asked
// before the type. -1 means that the entry was not found or that no kind covers it.
short filekind_getname(const char *name, short path, symbol **kind)
{
    if (kind) *kind = nullptr;
    if (!name || !*name || refuse_escaping(name, "a file kind")) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    auto type = entry_type(*folder, name);
    if (!type) return -1;
    symbol *found = nullptr;
    if (*type == (long)FILETYPE_FOLDER)
        found = gensym("folder");
    else if (!(found = kind_of_suffix(name)) && *type)
        found = kind_of_type(*type);
    if (!found) return -1;
    if (kind) *kind = found;
    return 0;
}

// Needs no file on disk. Even on failure *kind is set, to "file", so the return value is what
// tells a real match from the stand-by.
short filekind_getname_fromfilename(const char *name, long fallbacktype, symbol **kind)
{
    symbol *found = name ? kind_of_suffix(name) : nullptr;
    if (!found && fallbacktype) found = kind_of_type(fallbacktype);
    if (kind) *kind = found ? found : gensym("file");
    return found ? 0 : -1;
}

// When *owned is 1 the caller frees *types with sysmem_freeptr. A known kind without types returns
// 0 with a null *types, so test the pointer or the count before reading.
short filekind_getfiletypes(symbol *kind, long *count, long **types, char *owned)
{
    if (count) *count = 0;
    if (types) *types = nullptr;
    if (owned) *owned = 0;
    if (!kind) return -1;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const auto &[name, list] : r.kinds) {
        if (name != kind->name) continue;
        if (count) *count = (long)list.size();
        if (types && !list.empty()) {
            // A copy, because the registry's own list may grow once the lock is released.
            long *out = (long *)sysmem_newptr((long)(list.size() * sizeof(long)));
            if (!out) return -1;
            std::copy(list.begin(), list.end(), out);
            *types = out;
            if (owned) *owned = 1;
        }
        return 0;
    }
    return -1;
}

// Gives the names in alphabetical order, not in definition order. The array comes from
// sysmem_newptr and belongs to the caller; the symbols in it do not.
short filekind_getnames(long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    std::vector<std::string> sorted;
    {
        Registry &r = filled_registry();
        std::shared_lock guard(r.lock);
        for (const auto &entry : r.kinds) sorted.push_back(entry.first);
    }
    std::sort(sorted.begin(), sorted.end());
    if (names && !sorted.empty()) {
        auto **out = (symbol **)sysmem_newptr((long)(sorted.size() * sizeof(symbol *)));
        if (!out) return -1;
        for (size_t i = 0; i < sorted.size(); i++) out[i] = gensym(sorted[i].c_str());
        *names = out;
    }
    if (count) *count = (long)sorted.size();
    return 0;
}

void filekind_dump(void)
{
    std::vector<std::pair<std::string, std::vector<long>>> kinds;
    {
        Registry &r = filled_registry();
        std::shared_lock guard(r.lock);
        // Copied for the same reason as in fileformat_printlist.
        kinds = r.kinds;
    }
    for (const auto &[name, types] : kinds) {
        std::string text = name + ":";
        for (long t : types) {
            char code[5];
            fileformat_typetostring(t, code);
            text += std::string(" '") + code + "'";
        }
        post("%s", text.c_str());
    }
}

namespace {

// Guards just the loader pointer, apart from the registry's lock.
std::mutex g_icon_lock;
filekind_iconloader g_icon_loader = nullptr;

}  // namespace

void filekind_seticonloader(filekind_iconloader loader)
{
    std::lock_guard guard(g_icon_lock);
    g_icon_loader = loader;
}

// Asks the loader for a file named after the kind, such as "audiofile_icon.png", and returns what
// it gives. Without a loader the result is null.
void *filekind_nametoicon(symbol *kind)
{
    filekind_iconloader loader;
    {
        std::lock_guard guard(g_icon_lock);
        // The pointer is read under the lock but called after it is released, so a loader may
        // itself call filekind_seticonloader.
        loader = g_icon_loader;
    }
    if (!loader) return nullptr;
    std::string file =
        kind && *kind->name ? std::string(kind->name) + "_icon.png" : std::string("bogus_icon.png");
    return loader(file.c_str());
}

// ---- type lists ---------------------------------------------------------------------

void typelist_make(long *types, long kinds, short *count)
{
    // The order comes from kind_table, not from the bits: asking for externals and patchers puts
    // 'iLaX' first and the eight patcher types after it. Types beyond TYPELIST_SIZE are left out
    // without notice, and types needs room for that many.
    short n = 0;
    for (const KindTypes &kind : kind_table()) {
        if (!(kinds & kind.bit)) continue;
        for (long type : kind.types)
            if (n < TYPELIST_SIZE && types) types[n++] = type;
    }
    if (count) *count = n;
}

short typelist_included(long type, const long *types, short count)
{
    // An empty or null list means no restriction, so it includes every type. Callers that mean
    // "nothing is accepted" must test the count themselves.
    if (count <= 0 || !types) return 1;
    for (short i = 0; i < count; i++)
        if (types[i] == type) return 1;
    return 0;
}
