// Translations: the folders of the translations folder, the chosen one loaded at
// start-up into one table that is only read afterwards (so lookups from any thread
// are safe), the language preference, and the translated folders that take the
// place of the English ones on the search path.
#include "ruv/translation.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/system/translation_internal.h"
#include "kernel/system/translation_string.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Neighbours that arrive with other layers; absent, their part is skipped.
extern "C" {
// Finds the translation folders, loads the table of the chosen one and answers text lookups from
// it, giving back the English text where there is no entry. Everything hangs on one State record.
// translation_init fills the list of folders, reads the saved choice and loads its table;
// translation_initpaths then swaps folders on the search path for that loaded entry, and
// translation_initpreferences offers the list found earlier, so both need translation_init to have
// run. Choosing a language later only saves the choice: the table in use stays as it is until the
// next start.
__attribute__((weak)) void packages_settranslation(symbol *name, short folder);
__attribute__((weak)) void ruvdb_setdroponquit(void);
__attribute__((weak)) void cocoa_utils_getpreferredlanguage(char **code, char **name);
__attribute__((weak)) void cocoa_utils_getnameforlanguagecode(const char *code, char **name);
}

using namespace ruv_translation;

namespace {

constexpr long kTextType = 0x54455854;  // 'TEXT'

// A translated folder put on the search path, with the name under which its English counterpart
// was looked up.
struct Substitution {
    short path;
    symbol *name;
    char removed;
};

// One folder of the translations folder. Its name is the folder's name, and the version stays 0
// when no version file can be read.
struct Entry {
    symbol *name = nullptr;
    short folder = 0;
    std::vector<Substitution> substitutions;
    long version = 0;
    short docs_substituted = 0;
    short docs_replaced = 0;
};

struct State {
    // Filled once on the main thread during start-up, then only read.
    std::unordered_map<std::string, symbol *> table;
    // Set only after the table is complete. Lookups read it first, with acquire order, so a thread
    // that sees true also sees the whole table.
    std::atomic<bool> active{false};
    std::vector<Entry> entries;
    symbol *current = nullptr;
    short folder = 0;
    bool create_folder = false;
    // Points into the entries vector, so no entry may be added once this is set; a reallocation
    // would leave it dangling.
    Entry *loaded = nullptr;
    Entry *switched = nullptr;
    dictionary *prefs = nullptr;
    // True until the preferences report that they are loaded; until then pref_set ignores what it
    // is given.
    std::atomic<bool> waiting{true};
    // File names without their folders, collected from the translated interfaces folder by
    // switchpaths.
    std::set<std::string> interfaces;
    short interfaces_path = 0;
    bool initialised = false;
    bool paths_done = false;
    // The language preference's choices: their codes are known at start-up, their
    // names (through ICU, opened on first use) are worked out on the first read of an
    // attribute that holds them, unless values were stored in it before.
    std::mutex choices_lock;
    std::vector<std::string> choice_codes;
    // The attributes that already have their values, named by default or stored by a caller.
    // Guarded by choices_lock.
    std::set<void *> choices_held;
};

State &state()
{
    static State s;
    return s;
}

symbol *english()
{
    return gensym(TRANSLATION_ENGLISH);
}

// Two names match when they are the same, or when the two letters after their
// first "(" (or at their start) are.
bool matches(symbol *a, symbol *b)
{
    if (a == b) return true;
    if (!a || !b) return false;
    // Both "Deutsch (de)" and "de" give "de", so a saved display name finds a folder named by its
    // code. The comparison is case-sensitive, and a code shorter than two letters matches nothing.
    auto code = [](const char *n) {
        const char *p = std::strchr(n, '(');
        return std::string(p ? p + 1 : n).substr(0, 2);
    };
    const std::string ca = code(a->name), cb = code(b->name);
    return ca.size() == 2 && ca == cb;
}

// The first match in folder order wins when two folders share a code. The pointer stays good only
// while the vector does not grow.
Entry *find_entry(symbol *name)
{
    for (Entry &e : state().entries)
        if (matches(e.name, name)) return &e;
    return nullptr;
}

void preference_client(long event, short)
{
    if (event == PREFERENCES_LOADED) state().waiting = false;
}

// ---- folders ------------------------------------------------------------------------

template <typename F>
void each_file(short folder, bool descend, F f)
{
    // A folder that cannot be opened counts as empty. Each walk has its own name buffer, so the
    // callback may start another walk, as substitute_subfolders does.
    void *walk = path_openfolder(folder);
    if (!walk) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(walk, &type, name, descend ? 1 : 0)) f(std::string(name), type);
    path_closefolder(walk);
}

// A version of -1 means that the number is read from the folder's version file; any other value is
// written to that file. A name that does not resolve to a folder adds nothing.
void add_entry(symbol *name, long version)
{
    State &s = state();
    short sub = 0;
    if (path_getpath(s.folder, name->name, &sub) != 0 || !sub) return;
    Entry e;
    e.name = name;
    e.folder = sub;
    if (version == -1) {
        dictionary *d = nullptr;
        if (dictionary_read("versioninfo.json", sub, &d) == 0 && d) {
            atom_long v = 0;
            if (dictionary_getlong(d, gensym("version"), &v) == RUV_ERR_NONE)
                e.version = static_cast<long>(v);
            object_free(d);
        }
    } else {
        e.version = version;
        dictionary *d = dictionary_new();
        dictionary_appendlong(d, gensym("version"), version);
        dictionary_write(d, "versioninfo.json", sub);
        object_free(d);
    }
    s.entries.push_back(std::move(e));
}

// The support folder is tried first, and the shared one only if that has no translations folder. 0
// means that neither has one.
short translations_folder()
{
    short support = path_getsupportpath(), found = 0;
    if (support && path_getpath(support, "translations", &found) == 0 && found) return found;
    // The shared folder is looked at only when it exists, so that its absence says nothing.
    char shared[MAX_PATH_CHARS];
    short sharedid = 0;
    char leaf[MAX_FILENAME_CHARS];
    if (path_standardfolder(PATH_FOLDER_SHARED, shared) == 0 && juce::File(shared).isDirectory() &&
        path_frompathname(shared, &sharedid, leaf) == 0 && sharedid &&
        path_getpath(sharedid, "Translations", &found) == 0 && found)
        return found;
    return 0;
}

// ---- tables -------------------------------------------------------------------------

void store(const Entries &entries, const char *tablename)
{
    State &s = state();
    long dropped = 0;
    for (const auto &[en, tr] : entries) {
        // A translated text is used as a format wherever the English one is: it must
        // ask for the same arguments, or it could read or write what it must not.
        if (!same_conversions(en, tr)) {
            ++dropped;
            continue;
        }
        // A later entry for the same English text replaces the earlier one, across tables too.
        // Translations are kept as symbols, so str_tr can return their names without copying.
        s.table[en] = gensym(tr.c_str());
    }
    if (dropped)
        error("translation: %s: %ld entries left out whose format conversions differ from the English text",
              tablename, dropped);
}

// A table that cannot be opened or read is reported and skipped, so the other tables of the folder
// still load.
void read_table(short folder, const std::string &name)
{
    sysfile *f = nullptr;
    if (path_opensysfile(name.c_str(), folder, &f, READ_PERM) != 0 || !f) {
        error("translation: %s: cannot be opened", name.c_str());
        return;
    }
    ruv_handle h = sysmem_newhandle(0);
    // A maximum of 0 sets no limit. Without the flag that keeps the file's own encoding, the text
    // arrives as UTF-8, and the terminating zero is what lets strlen measure it below.
    const ruv_err err =
        h ? sysfile_readtextfile(f, h, 0, TEXT_NULL_TERMINATE) : static_cast<ruv_err>(RUV_ERR_OUT_OF_MEMORY);
    sysfile_close(f);
    if (err != RUV_ERR_NONE) {
        error("translation: %s: not a text table, skipped", name.c_str());
        if (h) sysmem_freehandle(h);
        return;
    }
    const std::string text(*h, std::strlen(*h));
    sysmem_freehandle(h);
    Entries entries;
    if (name.find(".csv") != std::string::npos) {
        // The file name decides the format: ".csv" anywhere in it selects the CSV parser.
        parse_csv(text, entries);
    } else if (!parse_legacy(text, entries)) {
        error("translation: %s: the table ends inside a string; the entries before it are kept",
              name.c_str());
    }
    store(entries, name.c_str());
}

void load(Entry &e)
{
    each_file(e.folder, false, [&](const std::string &name, long type) {
        if (type == kTextType || name.find(".csv") != std::string::npos) read_table(e.folder, name);
    });
    // An empty table leaves lookups switched off, so they return their argument at once.
    state().active = !state().table.empty();
}

// ---- the preference -----------------------------------------------------------------

ruv_err pref_get(void *, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // The caller's atom is used if there is one; otherwise a new one is allocated and handed over
    // through av.
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    atom_setsym(*av, state().current ? state().current : english());
    return RUV_ERR_NONE;
}

ruv_err pref_set(void *, void *, long ac, atom *av)
{
    // Values that arrive while the preferences are still loading are not choices by the user;
    // passing them on would write the preference file during start-up.
    if (state().waiting || ac < 1 || !av) return RUV_ERR_NONE;
    if (ruvdb_setdroponquit) ruvdb_setdroponquit();
    translation_set(atom_getsym(av));
    return RUV_ERR_NONE;
}

// Gives "German (de)" with its quotes when a name is known and the bare code otherwise. Each
// choice but the first gets a leading space. The quotes hold a name with spaces together.
std::string display_entry(const char *code, bool first)
{
    char *name = nullptr;
    if (cocoa_utils_getnameforlanguagecode) cocoa_utils_getnameforlanguagecode(code, &name);
    std::string prefix = first ? "" : " ";
    std::string out;
    if (name && name[0])
        out = prefix + "\"" + name + " (" + code + ")\"";
    else
        out = prefix + code;
    if (name) sysmem_freeptr(name);
    return out;
}

// ---- substituted folders ------------------------------------------------------------

void substitute_folder(Entry &e, short translated, const char *name)
{
    e.substitutions.push_back({translated, gensym(name), 0});
    // The English folder is looked up before the translated one is added; afterwards the same name
    // could find the translated folder instead.
    short english_folder = 0;
    if (nameinpath(name, &english_folder) == 0 && english_folder) path_remove(0, english_folder, 1);
    path_addpath(translated, 0, 0);
}

void substitute_subfolders(Entry &e, short folder)
{
    each_file(folder, false, [&](const std::string &name, long type) {
        if (type != 0x666f6c64) return;  // 'fold'
        short sub = 0;
        if (path_getpath(folder, name.c_str(), &sub) != 0 || !sub) return;
        // A folder is substituted before its own subfolders, and the recursion goes down through
        // every level.
        substitute_folder(e, sub, name.c_str());
        substitute_subfolders(e, sub);
    });
}

void switchpaths(Entry &e)
{
    State &s = state();
    short sub = 0;
    // For these two only the folders inside them are substituted; the folders themselves are not
    // put on the path.
    for (const char *name : {"help", "content"})
        if (path_getpath(e.folder, name, &sub) == 0 && sub) substitute_subfolders(e, sub);
    if (path_getpath(e.folder, "docs", &sub) == 0 && sub) {
        short english_docs = 0;
        // Looked up before the translated docs folder is added, for the same reason as in
        // substitute_folder. Both folder numbers are kept in the entry.
        if (nameinpath("docs", &english_docs) == 0 && english_docs) {
            path_remove(0, english_docs, 1);
            e.docs_replaced = english_docs;
        }
        path_addpath(sub, 1, 0);
        e.docs_substituted = sub;
    }
    // Unlike help and content, these are substituted themselves as well, after their subfolders.
    for (const char *name : {"tours", "extras"}) {
        if (path_getpath(e.folder, name, &sub) != 0 || !sub) continue;
        substitute_subfolders(e, sub);
        substitute_folder(e, sub, name);
    }
    if (path_getpath(e.folder, "interfaces", &sub) == 0 && sub) {
        s.interfaces_path = sub;
        s.interfaces.clear();
        each_file(sub, true, [&](const std::string &name, long) {
            // Only the part after the last "/" is kept, because translation_getinterfacepath looks
            // up bare file names.
            const size_t slash = name.rfind('/');
            s.interfaces.insert(slash == std::string::npos ? name : name.substr(slash + 1));
        });
    }
    s.switched = &e;
}

}  // namespace

// ---- lookups --------------------------------------------------------------------------

const char *str_tr(const char *text)
{
    State &s = state();
    // Without an active table the caller's own pointer comes back, and so it does below when there
    // is no entry. symbol_tr relies on this to tell that nothing was translated.
    if (!text || !s.active.load(std::memory_order_acquire)) return text;
    auto it = s.table.find(text);
    return it == s.table.end() ? text : it->second->name;
}

symbol *gensym_tr(const char *text)
{
    return gensym(str_tr(text));
}

symbol *symbol_tr(symbol *sym)
{
    if (!sym) return nullptr;
    const char *t = str_tr(sym->name);
    // The same pointer means no translation, so the symbol is returned without another symbol
    // lookup.
    return t == sym->name ? sym : gensym(t);
}

int sprintf_tr(char *buffer, const char *format, ...)
{
    if (!buffer || !format) return -1;
    va_list ap;
    va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The arguments were passed to suit the English format. They also suit the translated one,
    // because store admits only pairs with the same conversions. The buffer must have room for the
    // translated text, which may be longer.
    const int n = std::vsprintf(buffer, str_tr(format), ap);
#pragma GCC diagnostic pop
    va_end(ap);
    return n;
}

juce::String String_tr(const char *text)
{
    return juce::String::fromUTF8(gensym_tr(text ? text : "")->name);
}

const char *mayquote(const char *name)
{
    // Only a space calls for quotes: my file becomes "my file", while a name without a space, or
    // one already in quotes, comes back as the same pointer.
    if (!name || !std::strchr(name, ' ')) return name;
    const size_t n = std::strlen(name);
    if (n >= 2 && name[0] == '"' && name[n - 1] == '"') return name;
    // Kept until the next call, whatever the name's length.
    static thread_local std::string quoted;
    quoted.assign(1, '"');
    quoted.append(name, n);
    quoted += '"';
    return quoted.c_str();
}

short translation_getinterfacepath(const char *filename, short *path)
{
    State &s = state();
    // A translated interface file takes precedence; names not collected by switchpaths go to the
    // ordinary interfaces folder.
    if (filename && path && s.interfaces_path && s.interfaces.count(filename)) {
        *path = s.interfaces_path;
        return 0;
    }
    return path_sysnameinpath("interfaces", path);
}

// ---- start-up -------------------------------------------------------------------------

void translation_init(void)
{
    State &s = state();
    if (s.initialised) return;
    s.initialised = true;
    s.waiting = true;
    // Registered before the early returns below, so that waiting ends even when no translation is
    // chosen.
    preferences_addclient(preference_client);
    s.current = english();
    s.folder = translations_folder();
    if (!s.folder) {
        s.create_folder = true;
    } else {
        each_file(s.folder, false, [&](const std::string &name, long type) {
            if (type == 0x666f6c64) add_entry(gensym(name.c_str()), -1);  // 'fold'
        });
    }
    short prefs = 0;
    dictionary *d = nullptr;
    short support = path_getsupportpath();
    // Three places are tried in order and the first readable file wins. If none can be read, the
    // language stays English and translation_set makes a new dictionary when it needs one.
    if (!(preferences_path("", 0, &prefs) == 0 && prefs &&
          dictionary_read(TRANSLATION_PREFFILE, prefs, &d) == 0) &&
        !(support && dictionary_read("translation.ruvpref", support, &d) == 0) &&
        !(prefs && dictionary_read("translation.ruvpref", prefs, &d) == 0))
        return;
    s.prefs = d;
    symbol *chosen = nullptr;
    if (!d || dictionary_getsym(d, gensym("current_translation"), &chosen) != RUV_ERR_NONE || !chosen) return;
    // English needs no table, so nothing is loaded and lookups stay off. A saved choice whose
    // folder is gone ends the same way just below.
    if (matches(chosen, gensym("en"))) return;
    Entry *e = find_entry(chosen);
    if (!e) return;
    load(*e);
    s.current = chosen;
    if (packages_settranslation) packages_settranslation(chosen, e->folder);
    s.loaded = e;
}

void translation_initpaths(void)
{
    State &s = state();
    if (s.paths_done) return;
    s.paths_done = true;
    // Nothing is loaded for English, and the search path is then left alone.
    if (s.loaded) switchpaths(*s.loaded);
}

namespace {

// Names the choices into the attribute unless it already holds them or stored values.
void name_choices(void *owner, void *attribute)
{
    State &s = state();
    std::lock_guard guard(s.choices_lock);
    // The attribute is marked in the same step that tests it, so two threads reading at once name
    // the choices only once.
    if (!s.choices_held.insert(attribute).second) return;
    std::vector<atom> values;
    for (size_t i = 0; i < s.choice_codes.size(); i++) {
        atom a;
        atom_setsym(&a, gensym(display_entry(s.choice_codes[i].c_str(), i == 0).c_str()));
        values.push_back(a);
    }
    // The default setter is called directly: choices_set takes choices_lock, which is already held
    // here, and would wait for itself.
    auto set = reinterpret_cast<attr_setter>(object_method(attribute, gensym("set_default")));
    if (set) set(owner, attribute, static_cast<long>(values.size()), values.data());
}

ruv_err choices_get(void *owner, void *attribute, long *ac, atom **av)
{
    // The names must be in the attribute before the default getter reads it.
    name_choices(owner, attribute);
    auto get = reinterpret_cast<attr_getter>(object_method(attribute, gensym("get_default")));
    if (!get) return RUV_ERR_GENERIC;
    return get(owner, attribute, ac, av);
}

ruv_err choices_set(void *owner, void *attribute, long ac, atom *av)
{
    State &s = state();
    {
        std::lock_guard guard(s.choices_lock);
        // Marked before the values are stored, so that a later read does not replace them with the
        // named choices. The lock is released before the setter runs.
        s.choices_held.insert(attribute);
    }
    auto set = reinterpret_cast<attr_setter>(object_method(attribute, gensym("set_default")));
    if (!set) return RUV_ERR_GENERIC;
    return set(owner, attribute, ac, av);
}

}  // namespace

void translation_initpreferences(void)
{
    State &s = state();
    preferences_define("translation", "symbol", "Language", "enum", "Language", 0,
                       reinterpret_cast<method>(pref_get), reinterpret_cast<method>(pref_set), 0);
    ruvclass *c = preferences_class();
    class_attr_addattr_parse(c, "translation", "basic", gensym("long"), 0, "1");
    {
        std::lock_guard guard(s.choices_lock);
        // English comes first, followed by the folders in the order found: with folders de and fr
        // the codes are en, de, fr.
        s.choice_codes = {"en"};
        s.choices_held.clear();
        for (const Entry &e : s.entries) s.choice_codes.push_back(e.name->name);
    }
    object *choices = attribute_new("enumvals", gensym("atom"), 0, reinterpret_cast<method>(choices_get),
                                    reinterpret_cast<method>(choices_set));
    // If the class does not take the attribute, it is still owned here and has to be freed.
    if (choices && class_attr_addattr(c, gensym("translation"), choices) != RUV_ERR_NONE)
        object_free(choices);
}

void translation_getpreferredlanguage(char **code, char **name)
{
    // Cleared first, so that both results are null when the weak function is absent.
    if (code) *code = nullptr;
    if (name) *name = nullptr;
    if (cocoa_utils_getpreferredlanguage) cocoa_utils_getpreferredlanguage(code, name);
}

long translation_set(symbol *name)
{
    State &s = state();
    // Null, the empty name and any name for English all become the one English symbol. Another
    // name must match a folder found at start-up, or the call fails with -1 and the current choice
    // stays.
    if (!name || name == gensym("") || matches(name, gensym("en"))) {
        name = english();
    } else if (!find_entry(name)) {
        error("%s: no such translation", name->name);
        return -1;
    }
    s.current = name;
    if (!s.prefs) s.prefs = dictionary_new();
    // This is the key that translation_init reads at the next start. The other entries of the
    // dictionary are written back with it.
    dictionary_appendsym(s.prefs, gensym("current_translation"), name);
    short prefs = 0;
    // The choice for this run is already changed at this point; -1 then says that it could not be
    // saved.
    if (preferences_path("", 1, &prefs) != 0 || !prefs) return -1;
    return dictionary_write(s.prefs, TRANSLATION_PREFFILE, prefs) == 0 ? 0 : -1;
}

void translation_shutdown(void)
{
    State &s = state();
    if (s.prefs) object_free(s.prefs);
    // Cleared after the free, so that a second shutdown does not free it again.
    s.prefs = nullptr;
    preferences_removeclient(preference_client);
}
