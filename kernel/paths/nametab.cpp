// The object-name table: which file defines an object name (and which help file
// documents it). Class loading asks it for the file of a class name, the installer
// asks it for the other object names a loaded file defines, and the help system for
// help names, name completions and help categories.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "path_internal.h"
#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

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

NameTable &names_table()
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

// Whether the file's stem is `stem`. A stem is the start of its name, so a name that
// does not start with it is passed over without working its stem out.
bool has_stem(const char *file, const std::string &stem)
{
    if (std::strncmp(file, stem.c_str(), stem.size()) != 0) return false;
    return file_stem(file) == stem;
}

}  // namespace

void nametab_add(symbol *objectname, symbol *filename, symbol *helpname, long flags)
{
    if (!objectname || !filename || !*objectname->name) return;
    NameTable &t = names_table();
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
        NameTable &t = names_table();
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
        NameTable &t = names_table();
        std::lock_guard guard(t.lock);
        for (const NameEntry &e : t.entries) {
            if (has_stem(e.file->name, stem)) {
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
        NameTable &t = names_table();
        std::lock_guard guard(t.lock);
        for (const NameEntry &e : t.entries)
            if (has_stem(e.file->name, stem)) listed.push_back(e.object);
    }
    // Outside the lock: alias() and the class lookup may reach other tables.
    symbol *box = gensym("box");
    for (symbol *name : listed)
        if (!class_getifloaded_casefree(box, name)) alias(name->name);
    return 0;
}

namespace {

bool contains_ci(std::string_view text, std::string_view part, bool prefix)
{
    if (part.size() > text.size()) return false;
    // ASCII case only: the table is searched on every key typed into a box.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    auto eq = [&](char a, char b) { return lower(a) == lower(b); };
    if (prefix) return std::equal(part.begin(), part.end(), text.begin(), eq);
    return std::search(text.begin(), text.end(), part.begin(), part.end(), eq) != text.end();
}

symbol **new_array(const std::vector<symbol *> &items)
{
    if (items.empty()) return nullptr;
    auto **out = (symbol **)sysmem_newptr((long)(items.size() * sizeof(symbol *)));
    if (out) std::copy(items.begin(), items.end(), out);
    return out;
}

struct HelpCategories {
    std::mutex lock;
    std::unordered_map<symbol *, symbol *> by_classname, by_text, by_tag;
    std::vector<symbol *> general;
    std::unordered_map<symbol *, std::vector<symbol *>> helpnames;  // category -> help names
};

HelpCategories &categories()
{
    static HelpCategories c;
    return c;
}

}  // namespace

void nametab_getmatches(const char *text, long *count, symbol ***names, long prefix)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!text || strlen(text) < 2) return;
    std::vector<symbol *> found;
    {
        NameTable &t = names_table();
        std::lock_guard guard(t.lock);
        for (const NameEntry &e : t.entries)
            if (contains_ci(e.object->name, text, prefix != 0)) found.push_back(e.object);
    }
    if (count) *count = (long)found.size();
    if (names) *names = new_array(found);
    if (names && !*names && count) *count = 0;
}

long nametab_helpname(char *buffer, symbol *name)
{
    if (!buffer) return 0;
    buffer[0] = 0;
    if (!name) return 0;
    symbol *help = nullptr;
    {
        NameTable &t = names_table();
        std::lock_guard guard(t.lock);
        auto it = t.index.find(name);
        if (it != t.index.end()) {
            const NameEntry &e = t.entries[it->second];
            help = e.help && *e.help->name ? e.help : e.file;
        }
    }
    if (!help || strlen(help->name) >= 256) return 0;
    strcpy(buffer, help->name);
    return 1;
}

symbol *nametab_filename_for_helpname(symbol *help)
{
    if (!help) return nullptr;
    NameTable &t = names_table();
    std::lock_guard guard(t.lock);
    for (const NameEntry &e : t.entries) {
        symbol *h = e.help && *e.help->name ? e.help : e.file;
        if (h == help) return e.file;
    }
    return nullptr;
}

void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category)
{
    if (!classname || !category) return;
    HelpCategories &c = categories();
    std::lock_guard guard(c.lock);
    c.by_classname[classname] = category;
}

void nametab_definetexthelpcategory(symbol *text, symbol *category)
{
    if (!text || !category) return;
    HelpCategories &c = categories();
    std::lock_guard guard(c.lock);
    c.by_text[text] = category;
}

void nametab_definetaghelpcategory(symbol *tag, symbol *category)
{
    if (!tag || !category) return;
    HelpCategories &c = categories();
    std::lock_guard guard(c.lock);
    c.by_tag[tag] = category;
}

void nametab_definegeneralhelpcategory(symbol *category)
{
    if (!category) return;
    HelpCategories &c = categories();
    std::lock_guard guard(c.lock);
    if (std::find(c.general.begin(), c.general.end(), category) == c.general.end())
        c.general.push_back(category);
}

void nametab_definehelpnameforcategory(symbol *category, symbol *helpname)
{
    if (!category || !helpname) return;
    HelpCategories &c = categories();
    std::lock_guard guard(c.lock);
    auto &list = c.helpnames[category];
    if (std::find(list.begin(), list.end(), helpname) == list.end()) list.push_back(helpname);
}

void nametab_generalhelpforbox(symbol *classname, long *count, long ignored, symbol ***names)
{
    (void)ignored;
    if (count) *count = 0;
    if (names) *names = nullptr;
    std::vector<symbol *> found;
    {
        HelpCategories &c = categories();
        std::lock_guard guard(c.lock);
        std::vector<symbol *> cats;
        if (classname) {
            auto it = c.by_classname.find(classname);
            if (it != c.by_classname.end()) cats.push_back(it->second);
        }
        for (symbol *g : c.general)
            if (std::find(cats.begin(), cats.end(), g) == cats.end()) cats.push_back(g);
        for (symbol *cat : cats) {
            auto it = c.helpnames.find(cat);
            if (it == c.helpnames.end()) continue;
            for (symbol *h : it->second)
                if (std::find(found.begin(), found.end(), h) == found.end()) found.push_back(h);
        }
    }
    if (names) *names = new_array(found);
    if (count) *count = names && !*names ? 0 : (long)found.size();
}
