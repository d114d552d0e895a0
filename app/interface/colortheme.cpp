// Colour themes: the list of theme files (the shipped "themes" folder of the
// interfaces folder, then the user's own themes folder, whose themes take the place
// of shipped ones of the same name), loading a theme over the current colours,
// writing the current colours as a theme (never over a shipped file), and the
// "colortheme" preference with the theme names as its choices.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/colour/jcolor_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Keeps one list of known themes, filled at start-up from two folders, and moves colours between
// the live colour table and theme files. Start-up scans the folders, loads the shipped default and
// then publishes the names as preference choices, in that order, since the choices are taken from
// the list. Loading checks the whole colour list before it applies an entry, and saving builds a
// dictionary from the live colours and writes it. The chosen name is separate state: neither
// loading nor saving changes it.
struct Theme {
    symbol *name;
    short path;
    symbol *filename;
};

// Holds one entry per name, in the order the user sees the choices: shipped themes sorted, then
// the user's additional ones sorted.
std::vector<Theme> s_themes;
// Null before start-up and after shutdown; readers go through jcolor_current_theme, which turns
// null into "default".
symbol *s_current = nullptr;
// Zero when no shipped folder was found, and then the overwrite check in jcolor_savetheme does not
// apply.
short s_shipped = 0;

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr const char *kSuffix = ".ruvtheme";

void add_folder(short folder)
{
    void *walk = path_openfolder(folder);
    if (!walk) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    std::vector<std::string> found;
    while (path_foldernextfile(walk, &type, name, 0))
        if (std::strstr(name, kSuffix)) found.push_back(name);
    path_closefolder(walk);
    // The folder walk promises no order, so sorting keeps the choices the same from run to run.
    std::sort(found.begin(), found.end());
    for (const std::string &file : found) {
        const std::string base = file.substr(0, file.find(kSuffix));
        Theme t{S(base.c_str()), folder, S(file.c_str())};
        // Symbols are unique per text, so comparing the pointers compares the names.
        auto same =
            std::find_if(s_themes.begin(), s_themes.end(), [&](const Theme &e) { return e.name == t.name; });
        if (same != s_themes.end())
            *same = t;
        else
            s_themes.push_back(t);
    }
}

// Lets the loader refuse a malformed list before a single colour has changed. An empty array
// passes.
bool colors_are_entries(atomarray *colors)
{
    long ac = 0;
    atom *av = nullptr;
    if (atomarray_getatoms(colors, &ac, &av) != RUV_ERR_NONE) return false;
    symbol *const entry_class = S("dictionary");
    for (long i = 0; i < ac; ++i)
        if (av[i].type != atomtype_obj || object_classname(atom_getobj(av + i)) != entry_class)
            return false;
    return true;
}

// Uses the caller's atom when both the count and the pointer are set; otherwise it allocates one
// and hands it over through av.
ruv_err pref_get(void *, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    atom_setsym(*av, jcolor_current_theme());
    return RUV_ERR_NONE;
}

// Choosing a name does not load the theme: "loadtheme" does.
ruv_err pref_set(void *, void *, long ac, atom *av)
{
    // An empty name or a non-symbol is ignored without an error, and the name is not checked
    // against the list.
    if (ac >= 1 && av && av->type == atomtype_sym && *atom_getsym(av)->name) s_current = atom_getsym(av);
    return RUV_ERR_NONE;
}

}  // namespace

symbol *jcolor_current_theme(void)
{
    return s_current ? s_current : S("default");
}

short jcolor_themes_folder(void)
{
    return s_shipped;
}

short jcolor_user_themes_folder(void)
{
    short path = 0;
    if (preferences_path("themes", 1, &path) != 0) return 0;
    return path;
}

// Gives the user's folder for a name that exists in both, since that entry was replaced. Zero
// means the name is not listed.
short jcolor_theme_path(symbol *name)
{
    for (const Theme &t : s_themes)
        if (t.name == name) return t.path;
    return 0;
}

// Colours the file does not mention keep their values. Returns 0 on success, the reader's error
// code if it gave one, and -1 for the other failures.
long jcolor_loadtheme(const char *filename, short path, long flags)
{
    if (!filename) return -1;
    dictionary *d = nullptr;
    char full[MAX_PATH_CHARS] = "";
    std::error_code ec;
    // The buffer starts empty, so the message can fall back to the bare file name when no full
    // path was made.
    if (path_toabsolutesystempath(path, filename, full) != 0 || !std::filesystem::is_regular_file(full, ec)) {
        error("%s: no such theme file", *full ? full : filename);
        return -1;
    }
    // Its strings are read as symbols or as text only: made symbols at once.
    const long err = dictionary_read_symbols(filename, path, &d);
    if (err != 0 || !d) {
        // The reader has said why on the console.
        if (d) object_free(d);
        return err ? err : -1;
    }
    object *colors = nullptr;
    // A file without "colors" is accepted and may still bring style defaults; only an entry of the
    // wrong shape is an error.
    if (dictionary_hasentry(d, S("colors"))) {
        if (dictionary_getatomarray(d, S("colors"), &colors) != RUV_ERR_NONE || !colors ||
            !colors_are_entries(reinterpret_cast<atomarray *>(colors))) {
            error("%s: \"colors\" is not an array of colour entries", full);
            object_free(d);
            return -1;
        }
    }
    if (colors) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<atomarray *>(colors), &ac, &av);
        for (long i = 0; i < ac; ++i) jcolor_fromdictionary(static_cast<dictionary *>(atom_getobj(av + i)));
    }
    object *defaults = nullptr;
    if ((flags & JCOLOR_THEME_STYLEDEFAULTS) &&
        dictionary_getdictionary(d, S("styledefaults"), &defaults) == 0 && defaults)
        style_defaultcolors_fromdictionary(reinterpret_cast<dictionary *>(defaults));
    // The colour entries and style defaults were reached through this dictionary, so it is freed
    // only after both have been applied.
    object_free(d);
    return 0;
}

// The caller owns the result and frees it with object_free. Null means there were no colours to
// write.
dictionary *jcolor_create_current_theme_dictionary(long flags)
{
    long count = 0;
    symbol **names = nullptr;
    jcolor_getnames(&count, &names);
    if (count <= 0 || !names) {
        if (names) sysmem_freeptr(names);
        return nullptr;
    }
    // Sorted by text, so that saving the same colours twice gives the entries in the same order.
    std::sort(names, names + count, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    std::vector<atom> entries;
    for (long i = 0; i < count; ++i) {
        t_jcolor *c = jcolor_lookup(names[i]);
        if (!c) continue;
        dictionary *e = dictionary_new();
        dictionary_appendsym(e, S("id"), c->id);
        atom v[4];
        for (int k = 0; k < 4; ++k) atom_setfloat(v + k, c->oncolor[k]);
        dictionary_appendatoms(e, S("oncolor"), 4, v);
        // A colour flagged as having no off colour gets no "offcolor" key at all, rather than a
        // copy of the on colour.
        if (!(c->flags & JCOLOR_FLAG_NOOFFCOLOR)) {
            for (int k = 0; k < 4; ++k) atom_setfloat(v + k, c->offcolor[k]);
            dictionary_appendatoms(e, S("offcolor"), 4, v);
        }
        if (c->category) dictionary_appendstring(e, S("category"), c->category->name);
        if (c->label) dictionary_appendstring(e, S("label"), c->label->name);
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    sysmem_freeptr(names);
    dictionary *d = dictionary_new();
    atomarray *array = atomarray_new((long)entries.size(), entries.data());
    // Makes the array responsible for its entry dictionaries, so freeing the outer dictionary
    // releases them too.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, S("colors"), reinterpret_cast<object *>(array));
    if (flags & JCOLOR_THEME_STYLEDEFAULTS) {
        dictionary *defaults = dictionary_new();
        style_defaultcolors_appendtodictionary(defaults);
        dictionary_appenddictionary(d, S("styledefaults"), reinterpret_cast<object *>(defaults));
    }
    return d;
}

// Does not touch the theme list, which is filled only by jcolor_initthemes. Any failure comes back
// as -1.
long jcolor_savetheme(const char *filename, short path, long flags)
{
    if (!filename || !*filename) return -1;
    if (path && s_shipped && path == s_shipped) {
        error("%s: the shipped themes are not overwritten; save themes to your own themes folder", filename);
        return -1;
    }
    dictionary *d = jcolor_create_current_theme_dictionary(flags);
    if (!d) return -1;
    const long err = dictionary_write(d, filename, path);
    object_free(d);
    return err == 0 ? 0 : -1;
}

void jcolor_initthemes(short interfacespath)
{
    themecolor_initclass();
    // Cleared first, so a second call rebuilds the list instead of mixing in old entries.
    s_themes.clear();
    s_shipped = 0;
    short themes = 0;
    if (interfacespath && path_getpath(interfacespath, "themes", &themes) == 0 && themes) {
        s_shipped = themes;
        add_folder(themes);
    }
    short user = 0;
    if (preferences_path("themes", 0, &user) == 0 && user) add_folder(user);
    s_current = S("default");
    // Names the shipped folder directly, so the shipped default is loaded even when the user has a
    // theme called "default".
    if (s_shipped) jcolor_loadtheme("default.ruvtheme", s_shipped, JCOLOR_THEME_STYLEDEFAULTS);
    jcolor_theme_initpreferences();
}

// Gives the names joined by spaces, such as "default night", in a new block that passes to the
// caller. The result is null when there are no themes or no memory.
void jcolor_theme_getenumstring(char **text)
{
    if (!text) return;
    *text = nullptr;
    if (s_themes.empty()) return;
    std::string joined;
    for (const Theme &t : s_themes) {
        if (!joined.empty()) joined += " ";
        joined += t.name->name;
    }
    *text = static_cast<char *>(sysmem_newptr((long)joined.size() + 1));
    if (*text) std::memcpy(*text, joined.c_str(), joined.size() + 1);
}

// Copies the names as they are now, so the list must be filled before this runs.
void jcolor_theme_initpreferences(void)
{
    preferences_define("colortheme", "symbol", "Color Theme", nullptr, "Interface", 0,
                       reinterpret_cast<method>(pref_get), reinterpret_cast<method>(pref_set), 0);
    class_attr_addattr_parse(preferences_class(), "colortheme", "basic", S("long"), 0, "1");
    ruvclass *app = class_findbyname(S("nobox"), S("ruv"));
    // The preference itself is already defined by now; without the class only its list of choices
    // is left out.
    if (!app) return;
    std::vector<atom> names;
    for (const Theme &t : s_themes) {
        atom a;
        atom_setsym(&a, t.name);
        names.push_back(a);
    }
    class_attr_addattr_parse(app, "colortheme", "style", S("symbol"), 0, "enum");
    class_attr_addattr_atoms(app, "colortheme", "enumvals", S("atom"), 0, (long)names.size(), names.data());
    class_attr_addattr_parse(app, "colortheme", "basic", S("long"), 0, "1");
}

namespace {

void themes_shutdown()
{
    s_themes.clear();
    s_shipped = 0;
    s_current = nullptr;
}

// The comma expression stores the function in the hook while static objects are initialised, which
// lets code outside reach a function private to this namespace.
[[maybe_unused]] const bool g_themes_hook_installed = (g_jcolor_themes_shutdown = themes_shutdown, true);

}  // namespace
