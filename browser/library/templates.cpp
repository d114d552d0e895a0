// Patcher templates and the examples menu: the template folders (the user's own first,
// then the application's and the enabled packages'), the New From Template menu and the
// names its items stand for, saving a patcher as a template, the default template of
// each class namespace, copying a template's patcher settings onto a patcher, opening a
// template as a new patcher, and the examples menu.
#include "ruv/templates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Turns template names and menu picks into files, and files into patchers or settings. A name is
// searched through a shared folder list in order, and the first folder holding the file wins, so a
// user's template hides a package's of the same name. A menu pick is instead looked up in a table
// that the enumerate call filled, so enumeration has to come first. Saving writes to the user's
// folder and marks the folder list stale, and the next lookup rebuilds it. The patcher model
// reaches the loading functions through hooks set during static initialisation.
symbol *S(const char *s)
{
    return gensym(s);
}

constexpr const char *kSuffix = ".ruvpat";

// Shared by the calls below, with no lock of its own. The two tables are replaced whole at each
// enumeration, so an item id has meaning only against the latest one.
struct Templates {
    std::vector<short> folders;  // as last listed
    bool listed = false;
    hashtab *menu = nullptr;  // the template menu's items
    // Class namespace to template name; an empty name means no default. Held in memory only by
    // this code.
    std::unordered_map<symbol *, symbol *> defaults;
    hashtab *examples = nullptr;  // the examples menu's items
    short examplesfolder = 0;
    // Set even when the lookup gave 0, so the examples folder is asked for just once.
    bool examplesknown = false;
};

Templates &state()
{
    // Allocated once and not destroyed at exit, so code that runs during static destruction can
    // still use it.
    static auto *t = new Templates();
    return *t;
}

// The patcher settings a template passes on.
const std::unordered_set<std::string> &copied()
{
    // These are the template's own keys, tested before target_of renames them: "default_bgcolor"
    // is therefore listed, while "bgcolor" passes only if one of the other tests in the copying
    // loop accepts it.
    static const std::unordered_set<std::string> names = {"defrect",
                                                          "locked_bgcolor",
                                                          "editing_bgcolor",
                                                          "bglocked",
                                                          "openinpresentation",
                                                          "default_fontsize",
                                                          "default_fontface",
                                                          "default_fontname",
                                                          "gridonopen",
                                                          "gridsize",
                                                          "gridsnaponopen",
                                                          "statusbarvisible",
                                                          "toolbarvisible",
                                                          "lefttoolbarpinned",
                                                          "toptoolbarpinned",
                                                          "righttoolbarpinned",
                                                          "bottomtoolbarpinned",
                                                          "toolbars_unpinned_last_save",
                                                          "tallnewobj",
                                                          "boxanimatetime",
                                                          "enablehscroll",
                                                          "enablevscroll",
                                                          "devicewidth",
                                                          "style",
                                                          "showrootpatcherontab",
                                                          "objectsnaponopen",
                                                          "subpatcher_template",
                                                          "default_bgcolor",
                                                          "rect"};
    return names;
}

// The patcher attribute a template's key sets.
symbol *target_of(symbol *key)
{
    // The renaming is a single step, not a chain: "default_bgcolor" sets "bgcolor" and stops
    // there, though "bgcolor" as a key of its own sets "locked_bgcolor".
    static const std::unordered_map<std::string, const char *> renamed = {{"default_bgcolor", "bgcolor"},
                                                                          {"bgcolor", "locked_bgcolor"},
                                                                          {"default_fontname", "fontname"},
                                                                          {"default_fontface", "fontface"},
                                                                          {"default_fontsize", "fontsize"}};
    auto it = renamed.find(key->name);
    return it == renamed.end() ? key : S(it->second);
}

// The folders, the user's own first: saved templates are listed and found as defaults.
void list_folders()
{
    Templates &t = state();
    t.folders.clear();
    t.listed = true;
    // Goes in first because templates_find stops at the first match. A 0 means the folder could
    // neither be found nor made, and is left out.
    if (const short user = templates_getlibrarypath()) t.folders.push_back(user);
    linklist *list = packages_createsubpathlist("templates", 1);
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; ++i) {
        // The list's slots carry folder numbers in place of pointers, hence the cast through
        // intptr_t.
        const auto folder = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i)));
        // A folder listed twice would show its templates twice in the menu and in the name list.
        if (std::find(t.folders.begin(), t.folders.end(), folder) == t.folders.end())
            t.folders.push_back(folder);
    }
    if (list) object_free(list);
}

const std::vector<short> &folders()
{
    // Lists lazily: on first use, and again after a save has cleared the flag.
    if (!state().listed) list_folders();
    return state().folders;
}

std::string file_name(const char *name)
{
    std::string file = name ? name : "";
    // "Synth" becomes "Synth.ruvpat", while "Synth.ruvpat" stays as it is, so callers may pass a
    // name with or without the suffix.
    if (file.find(kSuffix) == std::string::npos) file += kSuffix;
    return file.substr(0, 511);
}

// A template's name is one plain file name: nothing that climbs out of the folder, hides
// the file or cannot be written in a name.
bool refused_name(const char *name)
{
    if (!name || !*name) return true;
    // The ".." test looks anywhere in the name, so "a..b" is refused too. Both slashes are refused
    // on every platform.
    if (name[0] == '.' || std::strstr(name, "..") || std::strchr(name, '/') || std::strchr(name, '\\'))
        return true;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
    // otherwise be negative, fall below 0x20 and be refused.
    for (const char *c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return true;
    return false;
}

// A patcher read from a template document, made without a window.
object *patcher_from(const char *filename, short path)
{
    // Stays null if the read yields nothing, which the test below treats as a failure like an
    // error code.
    dictionary *d = nullptr;
    if (!filename || !*filename || dictionary_read(filename, path, &d) != 0 || !d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is only the constructor's argument and is released here whether or not a
    // patcher came back.
    object_free(d);
    return p;
}

// A new untitled patcher from a template file, shown, as File > New would open it.
long open_new(const char *filename, short path)
{
    object *p = templates_load(filename, path);
    if (!p) return -1;
    // The hook may be unset, in which case the patcher keeps the name it was made with.
    if (auto untitled = patcher_hooks().next_untitled) object_attr_setsym(p, S("name"), untitled());
    object_method(p, S("vis"));
    // Comes after "vis", so the loadbang reaches a patcher that has already been told to show
    // itself.
    loadbang_patcher(p);
    return 0;
}

long examples_filter(long, const char *name, short)
{
    // The filter's result is inverted: 0 keeps a file and 1 skips it. The suffix is matched
    // anywhere in the name.
    const bool kept =
        std::strstr(name, ".ruvpat") || std::strstr(name, ".ruvhelp") || std::strstr(name, ".vrvd");
    return kept ? 0 : 1;
}

long examples_folderfilter(long, const char *name, short)
{
    // Skips folders named exactly "lib"; "library" or "Lib" is kept.
    return std::strcmp(name, "lib") == 0 ? 1 : 0;
}

void hook_applyattributes(object *patcher, const char *name)
{
    templates_applyattributes(patcher, name);
}

// The initialiser runs for its side effect, before main in an ordinary build, and the bool exists
// only to give it a place to run.
[[maybe_unused]] const bool s_hooked = [] {
    PatcherHooks &hooks = patcher_hooks();
    hooks.templates_loaddefault = templates_loaddefault;
    hooks.templates_load = templates_load;
    hooks.templates_applyattributes = hook_applyattributes;
    return true;
}();

}  // namespace

void templates_enumerate(t_jmenu *menu, t_jcommand *command)
{
    Templates &t = state();
    // Relists on every call, whatever the flag says, so folders that appeared since the last time
    // are picked up.
    list_folders();
    if (t.folders.empty() || !menu || !command) return;
    // The old table goes before the new one is filled; ids taken from the earlier menu no longer
    // resolve against it.
    if (t.menu) object_free(t.menu);
    t.menu = hashtab_new(0);
    bool first = true;
    // The first folder is enumerated without the keep flag and the later ones with it, so each
    // adds to the items before it. With three folders, the second and third carry
    // JMENU_ENUM_KEEPITEMS.
    for (short folder : t.folders) {
        const long flags =
            JMENU_ENUM_SUBFOLDERS | JMENU_ENUM_STRIPSUFFIX | (first ? 0 : JMENU_ENUM_KEEPITEMS);
        jmenu_enumerate_path(menu, command, folder, flags, nullptr, TYPELIST_PATCHERS, t.menu, "templates");
        // This runs at each enumeration, so the test keeps one command from watching the same
        // folder again.
        if (!jcommand_iswatchingpath(command, folder)) jcommand_watchpath(command, folder, 0);
        first = false;
    }
}

void templates_getfilenames(long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    long types[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(types, TYPELIST_PATCHERS, &ntypes);
    std::vector<symbol *> kept;
    for (short folder : folders()) {
        void *walk = path_openfolder(folder);
        if (!walk) continue;
        long type = 0;
        char name[MAX_FILENAME_CHARS];
        while (path_foldernextfile(walk, &type, name, 0)) {
            if (!type || !typelist_included(type, types, ntypes)) continue;
            char full[MAX_PATH_CHARS] = "";
            path_topathname(folder, name, full);
            cpost("appending file %s\n", full);
            // Strips the suffix in place, so the full path has to be built from the name before
            // this.
            fileformat_stripsuffix(name, types, ntypes);
            kept.push_back(S(name));
        }
        path_closefolder(walk);
    }
    if (kept.empty() || !count || !names) return;
    // Byte order, so "Zed" sorts before "alpha". Names found in two folders both stay.
    std::sort(kept.begin(), kept.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    auto **out =
        static_cast<symbol **>(sysmem_newptr(static_cast<long>((kept.size() + 1) * sizeof(symbol *))));
    if (!out) return;
    out[0] = S(str_tr("<none>"));
    for (size_t i = 0; i < kept.size(); ++i) {
        out[i + 1] = kept[i];
        cpost("name %ld is %s\n", static_cast<long>(i + 1), kept[i]->name);
    }
    *count = static_cast<long>(kept.size() + 1);
    *names = out;
}

symbol *templates_getdefaultname(symbol *classnamespace)
{
    // A null namespace stands for "box", here and in the setter, so both reach the same entry. The
    // result is never null: no default gives the empty symbol.
    auto it = state().defaults.find(classnamespace ? classnamespace : S("box"));
    return it == state().defaults.end() || !it->second ? S("") : it->second;
}

void templates_setdefaultname(symbol *name, symbol *classnamespace)
{
    if (!name || name == S(str_tr("<none>"))) name = S("");
    state().defaults[classnamespace ? classnamespace : S("box")] = name;
}

long templates_find(const char *name, char *filename, short *folder)
{
    if (!name || !*name) return -1;
    const std::string file = file_name(name);
    // Walks the folders in list order and reports the first hit; either output may be null if the
    // caller only wants to know that the template exists.
    for (short f : folders())
        if (path_exists(f, file.c_str())) {
            if (filename) {
                std::strncpy(filename, file.c_str(), MAX_FILENAME_CHARS - 1);
                // strncpy writes no terminator when the name fills the space, so the last byte is
                // set by hand.
                filename[MAX_FILENAME_CHARS - 1] = 0;
            }
            if (folder) *folder = f;
            return 0;
        }
    return -1;
}

void templates_applyattributes(object *patcher, const char *name)
{
    char file[MAX_FILENAME_CHARS];
    short folder = 0;
    if (!patcher || templates_find(name, file, &folder) != 0) return;
    dictionary *d = nullptr;
    if (dictionary_read(file, folder, &d) != 0 || !d) return;
    templates_applyattributesfrompatcherdictionary(patcher, d);
    object_free(d);
}

void templates_applyattributesfrompatcherdictionary(object *patcher, dictionary *d)
{
    object *inner = nullptr;
    // The settings sit under the document's "patcher" key; a document without it changes nothing.
    // The inner dictionary belongs to the outer one and isn't freed here.
    if (!patcher || !d || dictionary_getdictionary(d, S("patcher"), &inner) != RUV_ERR_NONE || !inner) return;
    auto *p = reinterpret_cast<dictionary *>(inner);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(p, &n, &keys);
    for (long i = 0; i < n; ++i) {
        symbol *key = keys[i];
        // Any one test is enough: a listed key, an attribute the patcher marks for saving, a style
        // attribute, or a key containing "bgfillcolor". Keys that pass none, such as those holding
        // the document's contents, are meant to stay out.
        const bool applies = copied().count(key->name) || object_attr_attr_getlong(patcher, key, S("save")) ||
                             object_attr_isstyleattr(patcher, key) || std::strstr(key->name, "bgfillcolor");
        if (!applies) continue;
        dictionary_getattribute(p, key, target_of(key), patcher);
        // The document keeps "on open" as 2; the patcher's setting is on or off.
        if (key == S("gridonopen") || key == S("gridsnaponopen"))
            object_attr_setlong(patcher, key, object_attr_getlong(patcher, key) == 2 ? 1 : 0);
    }
    // The key array was allocated for this call; the symbols in it stay.
    if (keys) sysmem_freeptr(keys);
    auto *jp = reinterpret_cast<jpatcher *>(patcher);
    jpatcher_toolbarmods_fromdictionary(jp, p);
    long differs = 0;
    jpatcher_definestylesfromdictionary(jp, p, &differs);
}

short templates_getlibrarypath(void)
{
    short user = path_userruvfolder();
    if (!user) {
        // The user's product folder is made on demand too.
        char folder[MAX_PATH_CHARS] = "";
        // With an error_code, create_directories reports failure without throwing. The code isn't
        // inspected: the second path_userruvfolder call decides whether it worked.
        std::error_code ec;
        if (path_standardfolder(PATH_FOLDER_USERPRODUCT, folder) == 0 && *folder)
            std::filesystem::create_directories(folder, ec);
        user = path_userruvfolder();
    }
    if (!user) return 0;
    short folder = 0;
    if (path_getpath(user, "Templates", &folder) == 0 && folder) return folder;
    // Reached only when "Templates" isn't there yet. The result is 0 on failure, which callers
    // take to mean no folder.
    if (path_createfolder(user, "Templates", &folder) != 0 || !folder) return 0;
    return folder;
}

void templates_savepatcher(object *patcher, symbol *name, long makedefault)
{
    const char *text = name ? name->name : "";
    // Asked for before the name is checked, so the folder may be created even when the name is
    // then refused.
    const short library = templates_getlibrarypath();
    if (!library) {
        error("%s: can't create templates folder", text);
        return;
    }
    if (!*text) {
        error("can't create template with a blank name");
        return;
    }
    if (refused_name(text)) {
        error("%s: a template name can't hold a folder, \"..\", a leading \".\" or control characters", text);
        return;
    }
    char **document = nullptr;
    if (!patcher || jpatcher_savetohandle(reinterpret_cast<jpatcher *>(patcher), &document) != 0 ||
        !document) {
        error("%s: can't save template", text);
        return;
    }
    const std::string file = file_name(text);
    if (path_writetextfile(file.c_str(), library, FILETYPE_JSON, document) != 0) {
        error("%s: can't save template", text);
    } else {
        // Only a file that was written can become the default, and it does so for the saved
        // patcher's own class namespace.
        if (makedefault) templates_setdefaultname(name, object_attr_getsym(patcher, S("classnamespace")));
        // The menu lists the new file when it is next shown.
        state().listed = false;
    }
    // Reached after a failed write as well as a good one, so the handle is released either way.
    sysmem_freehandle(document);
}

object *templates_loaddefault(symbol *classnamespace)
{
    symbol *name = templates_getdefaultname(classnamespace);
    char file[MAX_FILENAME_CHARS];
    short folder = 0;
    // No default, or a default whose file has since gone, gives null.
    if (!name || !*name->name || templates_find(name->name, file, &folder) != 0) return nullptr;
    return patcher_from(file, folder);
}

object *templates_load(const char *filename, short path)
{
    return patcher_from(filename, path);
}

long templates_fromcmd(long id)
{
    symbol *name = nullptr;
    short path = 0;
    long type = 0;
    // Without an earlier templates_enumerate there is no table, and each id gives -1.
    if (!state().menu || jmenu_enumerate_getfile(state().menu, id, &type, &name, &path, nullptr) != 0 ||
        !name)
        return -1;
    return open_new(name->name, path);
}

long templates_fromname(symbol *name)
{
    char file[MAX_FILENAME_CHARS];
    short folder = 0;
    // Searches the folders itself, so it works without the menu having been enumerated.
    if (!name || templates_find(name->name, file, &folder) != 0) return -1;
    return open_new(file, folder);
}

void examples_enumerate(t_jmenu *menu, t_jcommand *command)
{
    Templates &t = state();
    if (!t.examplesknown) {
        t.examplesfolder = path_examplesfolder();
        t.examplesknown = true;
    }
    if (!t.examplesfolder || !menu || !command) return;
    if (t.examples) object_free(t.examples);
    t.examples = hashtab_new(0);
    // Clears the earlier items here, where the template menu leaves that to the flags of its first
    // folder.
    jmenu_clearenums(menu, command);
    jmenu_enumerate_path_ext(menu, command, t.examplesfolder, JMENU_ENUM_SUBFOLDERS | JMENU_ENUM_STRIPSUFFIX,
                             examples_filter, examples_folderfilter, TYPELIST_PATCHERS, t.examples, 0,
                             "examples");
}

void examples_fromcmd(long id)
{
    symbol *name = nullptr;
    short path = 0;
    long type = 0;
    if (state().examples &&
        jmenu_enumerate_getfile(state().examples, id, &type, &name, &path, nullptr) == 0 && name)
        examples_openfile(name->name, path);
}

void examples_fromname(symbol *name)
{
    symbol *file = nullptr;
    short path = 0;
    long type = 0;
    // Resolves against the last enumerated examples menu; before one exists, or for an unknown
    // name, nothing happens.
    if (state().examples && name &&
        jmenu_enumerate_getfilebyname(state().examples, name, &type, &file, &path, nullptr) == 0 && file)
        examples_openfile(file->name, path);
}

void examples_openfile(const char *filename, short path)
{
    auto *loaded = static_cast<object *>(onecopy_fileload(filename, path));
    // The file may load as something other than a patcher, and only a patcher is asked for its
    // first view.
    if (!loaded || !jpatcher_is_patcher(loaded)) return;
    if (object *view = jpatcher_get_firstview(loaded)) object_attr_setlong(view, S("listwindow"), 0);
}
