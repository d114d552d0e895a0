// The object-name table: which file defines an object name (and which help file
// documents it). Class loading asks it for the file of a class name, and the
// installer asks it for the other object names a loaded file defines.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "path_internal.h"
#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

struct NameEntry {
    symbol *object;
    symbol *file;
    symbol *help;
    long flags;
};

struct NameTable {
    std::mutex lock;
    std::vector<NameEntry> entries;  // in the order names were first added
    std::unordered_map<symbol *, size_t> index;
};

NameTable &names()
{
    static NameTable t;
    return t;
}

// File names compare without a registered suffix: "ruvprobe" and "ruvprobe.rvq"
// name the same file.
std::string file_stem(const char *file)
{
    char buffer[MAX_PATH_CHARS];
    if (!ruv::paths::copy_out(buffer, sizeof buffer, file ? file : "")) return {};
    fileformat_stripsuffix(buffer, nullptr, 0);
    return buffer;
}

}  // namespace

void nametab_add(symbol *objectname, symbol *filename, symbol *helpname, long flags)
{
    if (!objectname || !filename || !*objectname->name) return;
    NameTable &t = names();
    std::lock_guard guard(t.lock);
    NameEntry entry{objectname, filename, helpname, flags};
    auto it = t.index.find(objectname);
    if (it != t.index.end()) {
        t.entries[it->second] = entry;
        return;
    }
    t.index.emplace(objectname, t.entries.size());
    t.entries.push_back(entry);
}

long nametab_filename(char *out, symbol *classname)
{
    if (!out) return 0;
    out[0] = 0;
    if (!classname) return 0;
    symbol *file = nullptr;
    {
        NameTable &t = names();
        std::lock_guard guard(t.lock);
        auto it = t.index.find(classname);
        if (it != t.index.end()) file = t.entries[it->second].file;
    }
    if (file && file != classname && ruv::paths::copy_out(out, MAX_FILENAME_CHARS, file->name)) return 1;
    ruv::paths::copy_out(out, MAX_FILENAME_CHARS, classname->name);
    return 0;
}

long nametab_objectname(const char *file, symbol **out)
{
    std::string stem = file_stem(file);
    {
        NameTable &t = names();
        std::lock_guard guard(t.lock);
        for (const NameEntry &e : t.entries) {
            if (file_stem(e.file->name) == stem) {
                if (out) *out = e.object;
                return 1;
            }
        }
    }
    if (out) *out = gensym(stem.c_str());
    return 0;
}

long nametab_makealiases(symbol *filename)
{
    if (!filename) return 0;
    std::string stem = file_stem(filename->name);
    std::vector<symbol *> listed;
    {
        NameTable &t = names();
        std::lock_guard guard(t.lock);
        for (const NameEntry &e : t.entries)
            if (file_stem(e.file->name) == stem) listed.push_back(e.object);
    }
    // Outside the lock: alias() and the class lookup may reach other tables.
    symbol *box = gensym("box");
    for (symbol *name : listed)
        if (!class_getifloaded_casefree(box, name)) alias(name->name);
    return 0;
}
