// The file-type registry and type lists. Files on Linux carry no type code, so a
// file's four-character type comes from its suffix; the registry maps suffixes to
// types (with flags, a description and a kind name). Type lists gather the types of
// the kinds of documents a lookup accepts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"

namespace ruv::paths {
namespace {

struct FormatRow {
    std::string suffix;  // with the dot, lower case
    long type;
    long flags;
    std::string description;
    std::string kind;
};

struct Registry {
    std::shared_mutex lock;
    std::vector<FormatRow> rows;
    bool filled = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

constexpr long T(char a, char b, char c, char d)
{
    return (long)RUV_FOURCC(a, b, c, d);
}

void fill_builtin(std::vector<FormatRow> &rows)
{
    static const FormatRow builtin[] = {
        {".ruvpat", T('J', 'S', 'O', 'N'), 0, "", "patcher"},
        {".ruvhelp", T('J', 'S', 'O', 'N'), 0, "", "patcher"},
        {".json", T('J', 'S', 'O', 'N'), 0, "", ""},
        {".txt", T('T', 'E', 'X', 'T'), 0, "", ""},
        {".rvq", T('i', 'L', 'a', 'X'), 0, "", ""},
        {".rvf", T('r', 'v', '@', 'c'), 0, "", ""},
        {".vrvd", T('v', 'r', 'v', 'd'), 0, "", ""},
        {".ruvsnap", T('r', 'v', '@', 's'), 0, "Ruv Snapshot", "ruvsnapshot"},
        {".ruvsnip", T('r', 'S', 'n', 'p'), 0, "", ""},
        {".ruvproj", T('r', 'P', 'r', 'j'), 0, "", ""},
        {".ruvzip", T('r', 'Z', 'i', 'p'), 0, "", ""},
        {".ruvlesson", T('r', 'L', 's', 'n'), 0, "", ""},
        {".ruvpack", T('r', 'P', 'a', 'k'), 0, "", ""},
        {".ruvcoll", T('r', 'Q', 'u', 'r'), 0, "", ""},
        {".ruvpalette", T('r', 'v', 'P', 'L'), 0, "", ""},
        {".tzlmtl", T('T', 'm', 't', 'l'), 0, "", ""},
        {".vstinfo", T('a', 'P', 'i', 'n'), 0, "", ""},
        {".vst3info", T('a', '3', 'i', 'n'), 0, "", ""},
        {".auinfo", T('A', 'U', 'i', 'n'), 0, "", ""},
        {".mid", T('M', 'i', 'd', 'i'), 0, "", ""},
        {".yaml", T('Y', 'A', 'M', 'L'), 0, "", ""},
        {".yml", T('Y', 'A', 'M', 'L'), 0, "", ""},
        {".svg", T('s', 'v', 'g', ' '), 0, "", "imagefile"},
    };
    rows.assign(std::begin(builtin), std::end(builtin));
}

Registry &filled_registry()
{
    Registry &r = registry();
    {
        std::shared_lock guard(r.lock);
        if (r.filled) return r;
    }
    std::unique_lock guard(r.lock);
    if (!r.filled) {
        fill_builtin(r.rows);
        r.filled = true;
    }
    return r;
}

std::string lower(std::string s)
{
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// The suffix from the last dot; a dot in the first position does not start one.
std::string suffix_of(const std::string &name)
{
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    if (name.find('/', dot) != std::string::npos) return {};
    return lower(name.substr(dot));
}

// Kinds in the order typelist_make lists them: bundles come before patchers so that
// class loading prefers a compiled class to a patcher of the same name.
struct KindTypes {
    long bit;
    std::vector<long> types;
};

const std::vector<KindTypes> &kind_table()
{
    static const std::vector<KindTypes> kinds = {
        {TYPELIST_EXTERNALS, {T('i', 'L', 'a', 'X')}},
        {TYPELIST_PATCHERS,
         {T('J', 'S', 'O', 'N'), T('r', 'u', 'v', 'b'), T('T', 'E', 'X', 'T'), T('Y', 'a', 'z', 'X'),
          T('r', 'P', 'r', 'j'), T('r', 'Z', 'i', 'p'), T('r', 'L', 's', 'n'), T('r', 'P', 'a', 'k')}},
        {TYPELIST_COLLECTIVES, {T('r', 'v', '@', 'c')}},
        {TYPELIST_DEVICES, {T('v', 'r', 'v', 'd')}},
        {TYPELIST_SNAPSHOTS, {T('r', 'v', '@', 's')}},
        {TYPELIST_GENPATCHERS, {T('y', 'D', 'S', 'P'), T('y', 'T', 'Z', 'L')}},
        {TYPELIST_SNIPPETS, {T('r', 'S', 'n', 'p')}},
    };
    return kinds;
}

}  // namespace

bool has_bundle_suffix(const std::string &name)
{
    static const std::string suffix = ".rvq";
    if (name.size() <= suffix.size()) return false;
    return lower(name.substr(name.size() - suffix.size())) == suffix;
}

std::vector<std::string> suffixes_for_type(long type)
{
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    std::vector<std::string> out;
    for (const FormatRow &row : r.rows)
        if (row.type == type) out.push_back(row.suffix);
    return out;
}

}  // namespace ruv::paths

using namespace ruv::paths;

void fileformat_init(void)
{
    (void)filled_registry();
}

short fileformat_type(const char *name, long *type)
{
    if (type) *type = 0;
    if (!name) return -1;
    std::string suffix = suffix_of(name);
    if (suffix.empty()) return -1;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const FormatRow &row : r.rows) {
        if (row.suffix == suffix) {
            if (type) *type = row.type;
            return 0;
        }
    }
    return -1;
}

short fileformat_stripsuffix(char *name, const long *types, short count)
{
    if (!name) return 0;
    std::string text = name;
    std::string suffix = suffix_of(text);
    if (suffix.empty()) return 0;
    Registry &r = filled_registry();
    std::shared_lock guard(r.lock);
    for (const FormatRow &row : r.rows) {
        if (row.suffix != suffix) continue;
        if (count > 0 && !typelist_included(row.type, types, count)) continue;
        name[text.size() - suffix.size()] = 0;
        return 1;
    }
    return 0;
}

void typelist_make(long *types, long kinds, short *count)
{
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
    if (count <= 0 || !types) return 1;
    for (short i = 0; i < count; i++)
        if (types[i] == type) return 1;
    return 0;
}
