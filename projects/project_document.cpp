// The project document: the dictionary a project writes as "%s.ruvproj" (or under
// "project" in a device document) and reads back, and the items it lists by category.
#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "projects/project_internal.h"

using project_detail::M;
using project_detail::S;
#include "ruv/atom.h"
#include "ruv/charset.h"
#include "ruv/defer.h"
#include "ruv/json.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"

namespace {

long get_long(dictionary *d, const char *key, long def)
{
    atom_long v = def;
    dictionary_getdeflong(d, S(key), &v, def);
    return (long)v;
}

symbol *get_sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (dictionary_getsym(d, S(key), &s) != RUV_ERR_NONE) return nullptr;
    return s;
}

dictionary *get_dict(dictionary *d, const char *key)
{
    object *o = nullptr;
    if (dictionary_getdictionary(d, S(key), &o) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// The folder in the file index's form, and seen from the project folder, for a
// document that moves with its folder.
struct FolderTexts {
    symbol *boot = nullptr;  // null: the folder has no such form
    symbol *relative = nullptr;
};

FolderTexts folder_texts(project *x, short folder)
{
    FolderTexts t;
    char full[MAX_PATH_CHARS], db[MAX_PATH_CHARS];
    if (path_topathname(folder, "", full) != 0) return t;
    path_nameconform(full, db, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
    if (!db[0]) return t;
    t.boot = S(db);
    char rel[MAX_PATH_CHARS];
    if (project_has_path(x) && strncasecmp(db, "Q31:/", 5) != 0 &&
        path_torelativepath(x->path, full, rel) == 0)
        t.relative = S(rel);
    return t;
}

void append_texts(dictionary *d, const FolderTexts &t)
{
    if (!t.boot) return;
    dictionary_appendsym(d, S("bootpath"), t.boot);
    if (t.relative) dictionary_appendsym(d, S("projectrelativepath"), t.relative);
}

void append_folder(project *x, dictionary *d, short folder)
{
    append_texts(d, folder_texts(x, folder));
}

// A folder named by a stored text, in the full (or index) form or relative to the
// project folder, trying the relative one first when asked.
short folder_of(project *x, symbol *boot, symbol *relative, bool relative_first)
{
    char name[MAX_FILENAME_CHARS];
    short id = 0;
    auto by_relative = [&] {
        return relative && *relative->name && project_has_path(x) &&
               path_fromrelativepath(x->path, relative->name, name, &id, 0) == 0 && !name[0];
    };
    auto by_full = [&] {
        return boot && *boot->name && path_frompathname(boot->name, &id, name) == 0 && !name[0];
    };
    if (relative_first ? (by_relative() || by_full()) : (by_full() || by_relative())) return id;
    return 0;
}

void open_later(project *x, symbol *, long argc, atom *argv)
{
    if (argc > 0) project_open_patcher(x, atom_getsym(argv)->name, 1);
}

}  // namespace

dictionary *project_serialize_contents(project *x, long exporting)
{
    dictionary *contents = dictionary_new();
    // Most items of a folder share it: its texts are made once.
    std::unordered_map<short, FolderTexts> texts;
    for (project_catref &cat : s_project_catrefs) {
        dictionary *items = project_category_dictionary(x, &cat);
        long n = 0;
        symbol **names = nullptr;
        if (!items || dictionary_getkeys_ordered(items, &n, &names) != RUV_ERR_NONE || n == 0) continue;
        dictionary *written = dictionary_new();
        for (long i = 0; i < n; i++) {
            dataspec *item = project_spec_from_cat_item_impl(x, &cat, names[i], 0);
            if (!item || !item->explicit_ || item->path == PROJECT_DEVICE_PATH ||
                (exporting && item->toplevel))
                continue;
            dictionary *entry = dictionary_new();
            dictionary_appendsym(entry, S("kind"), item->kind);
            if (item->local) dictionary_appendlong(entry, S("local"), 1);
            if (item->toplevel) dictionary_appendlong(entry, S("toplevel"), 1);
            if (item->path) {
                dictionary *single = dictionary_new();
                auto known = texts.find(item->path);
                if (known == texts.end())
                    known = texts.emplace(item->path, folder_texts(x, item->path)).first;
                append_texts(single, known->second);
                dictionary_appenddictionary(entry, S("singleton"), reinterpret_cast<object *>(single));
            }
            dictionary_appenddictionary(written, item->name, reinterpret_cast<object *>(entry));
        }
        dictionary_freekeys(items, n, names);
        dictionary_appenddictionary(contents, cat.name, reinterpret_cast<object *>(written));
    }
    return contents;
}

dictionary *project_serialize_searchpath(project *x)
{
    dictionary *list = dictionary_new();
    long counter = 0;
    for (project_searchpath_entry *e : *x->searchpath) {
        if (e->self || !e->folder || e->folder == S("<none>")) continue;
        dictionary *entry = dictionary_new();
        // An entry that does not resolve now keeps what its document said of it.
        if (e->id)
            append_folder(x, entry, e->id);
        else if (e->stored) {
            if (symbol *b = get_sym(e->stored, "bootpath")) dictionary_appendsym(entry, S("bootpath"), b);
            if (symbol *r = get_sym(e->stored, "projectrelativepath"))
                dictionary_appendsym(entry, S("projectrelativepath"), r);
        }
        dictionary_appendsym(entry, S("label"), e->label ? e->label : S(""));
        dictionary_appendlong(entry, S("recursive"), e->recursive ? 1 : 0);
        dictionary_appendlong(entry, S("enabled"), e->enabled ? 1 : 0);
        dictionary_appendlong(entry, S("includeincollective"), e->includeincollective ? 1 : 0);
        char key[32];
        std::snprintf(key, sizeof key, "%ld", counter++);
        dictionary_appenddictionary(list, S(key), reinterpret_cast<object *>(entry));
    }
    return list;
}

dictionary *project_serialize(project *x)
{
    if (!x) return nullptr;
    dictionary *d = dictionary_new();
    if (!project_is_device(x)) dictionary_appendsym(d, S("name"), x->name);
    dictionary_appendlong(d, S("version"), 1);
    dictionary_appendlong(d, S("creationdate"), (atom_long)x->creationdate);
    dictionary_appendlong(d, S("modificationdate"), (atom_long)x->modificationdate);
    atom rect[4];
    for (int i = 0; i < 4; i++) atom_setfloat(rect + i, x->viewrect[i]);
    dictionary_appendatoms(d, S("viewrect"), 4, rect);
    dictionary_appendlong(d, S("autoorganize"), x->autoorganize ? 1 : 0);
    dictionary_appendlong(d, S("hideprojectwindow"), x->hideprojectwindow ? 1 : 0);
    dictionary_appendlong(d, S("showdependencies"), x->showdependencies ? 1 : 0);
    dictionary_appendlong(d, S("autolocalize"), x->autolocalize ? 1 : 0);
    if (x->browsertext && *x->browsertext->name) dictionary_appendsym(d, S("browsertext"), x->browsertext);
    dictionary_appenddictionary(d, S("contents"),
                                reinterpret_cast<object *>(project_serialize_contents(x, 0)));
    dictionary_appenddictionary(d, S("layout"), reinterpret_cast<object *>(dictionary_new()));
    dictionary_appenddictionary(d, S("searchpath"),
                                reinterpret_cast<object *>(project_serialize_searchpath(x)));
    dictionary_appendlong(d, S("detailsvisible"), x->detailsvisible ? 1 : 0);
    dictionary_appendlong(d, S("vrvdtype"), (atom_long)(uint32_t)x->vrvdtype);
    dictionary_appendlong(d, S("readonly"), x->readonly ? 1 : 0);
    dictionary_appendlong(d, S("devpathtype"), x->devpathtype);
    dictionary_appendsym(d, S("devpath"), x->devpath ? x->devpath : S("."));
    dictionary_appendlong(d, S("sortmode"), x->sortmode);
    dictionary_appendlong(d, S("viewmode"), x->viewmode ? 1 : 0);
    return d;
}

std::string project_document_text(project *x)
{
    dictionary *d = project_serialize(x);
    if (!d) return {};
    jsonwriter *w = jsonwriter_new();
    std::string text;
    ruv_handle h = nullptr;
    if (w && jsonwriter_writedictionary(w, d) == 0 && jsonwriter_getoutput(w, &h) == 0 && h) text = *h;
    if (w) object_free(w);
    object_free(d);
    return text;
}

symbol *project_searchpath_folderfromproperties(project *x, dictionary *d, long *recursive, long *enabled,
                                                long *include, symbol **label)
{
    symbol *boot = dictionary_hasentry(d, S("path")) ? get_sym(d, "path") : get_sym(d, "bootpath");
    symbol *relative = get_sym(d, "projectrelativepath");
    if (recursive) *recursive = get_long(d, "recursive", 0);
    if (enabled) *enabled = get_long(d, "enabled", 1);
    if (include) *include = get_long(d, "includeincollective", 0);
    if (label) {
        *label = get_sym(d, "label");
        if (!*label) *label = S("");
    }
    short id = folder_of(x, boot, relative, true);
    if (id) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(id, "", full) == 0) return S(full);
    }
    // Kept by its stored text, so that a later rebuild can try again.
    if (boot && *boot->name) return boot;
    if (relative && *relative->name) return relative;
    return nullptr;
}

void project_deserialize_searchpath(project *x, dictionary *d)
{
    if (!d) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; i++) {
        dictionary *entry = get_dict(d, keys[i]->name);
        if (!entry) continue;
        long recursive = 0, enabled = 1, include = 0;
        symbol *label = nullptr;
        symbol *folder =
            project_searchpath_folderfromproperties(x, entry, &recursive, &enabled, &include, &label);
        project_searchpath_doadd(x, folder, recursive, -1, enabled, include, label, entry);
    }
    dictionary_freekeys(d, count, keys);
}

void project_deserialize_contents(project *x, dictionary *d)
{
    if (!d) return;
    project_setup_itemdict(x);
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; i++) {
        bool known = false;
        for (const char *name : kProjectCategoryNames) known = known || strcasecmp(name, keys[i]->name) == 0;
        if (!known) object_warn(&x->ob, "invalid category %s in project %s", keys[i]->name, x->name->name);
        dictionary *cat = get_dict(d, keys[i]->name);
        if (!cat) continue;
        long n = 0;
        symbol **names = nullptr;
        if (dictionary_getkeys_ordered(cat, &n, &names) != RUV_ERR_NONE) continue;
        for (long j = 0; j < n; j++) {
            dictionary *entry = get_dict(cat, names[j]->name);
            if (!entry) continue;
            symbol *name = project_conformed_sym(names[j]->name);
            const long local = get_long(entry, "local", 0), toplevel = get_long(entry, "toplevel", 0);
            symbol *kind = get_sym(entry, "kind");
            short folder = 0;
            if (dictionary *single = get_dict(entry, "singleton"))
                folder =
                    folder_of(x, get_sym(single, "bootpath"), get_sym(single, "projectrelativepath"), false);
            dataspec *old = nullptr;
            if (project_itemname_is_unique(x, name->name, &old) == 0) {
                if (!old->missing) {
                    old->explicit_ = 1;
                    old->local = (int32_t)local;
                    old->toplevel = (int32_t)toplevel;
                    continue;
                }
                project_delete_dataspec(x, old, 1);
            }
            dataspec *item = project_create_dataspec(x, name->name, kind ? kind->name : nullptr, 1, local,
                                                     toplevel, folder);
            if (!item) continue;
            if (project_add_dataspec(x, item) != 0) {
                object_error(&x->ob, "project: error adding dataspec for %s (invalid data type)", name->name);
                delete item;
                continue;
            }
            if (!x->noautoopen && item->toplevel &&
                (item->kind == S("patcher") || item->kind == S("helpfile"))) {
                atom a;
                atom_setsym(&a, item->name);
                defer_low(x, M(open_later), nullptr, 1, &a);
            }
        }
        dictionary_freekeys(cat, n, names);
    }
    dictionary_freekeys(d, count, keys);
}

void project_deserialize(project *x, dictionary *d)
{
    if (!x || !d) return;
    if (project_is_device(x)) {
        symbol *device = nullptr;
        if (object_obex_lookupsym(x->owner, S("##devicename##"), &device) != RUV_ERR_NONE || !device ||
            !*device->name)
            object_warn(&x->ob, "missing device name");
    } else if (!x->name || !*x->name->name) {
        object_post(nullptr, "project has invalid name (project_deserialize()): what went wrong?");
    } else if (dictionary_hasentry(d, S("name"))) {
        const char *stored = nullptr;
        if (dictionary_getstring(d, S("name"), &stored) == RUV_ERR_NONE && stored &&
            project_conformed_sym(stored) != x->name)
            object_warn(&x->ob, "project '%s' has been renamed to '%s'", stored, x->name->name);
    }
    if (get_long(d, "version", 1) > 1)
        object_warn(&x->ob, "project %s created with a newer version of Ruv", x->name->name);
    atom_long seconds = 0;
    if (dictionary_getlong(d, S("creationdate"), &seconds) == RUV_ERR_NONE)
        x->creationdate = (uint64_t)seconds;
    if (dictionary_getlong(d, S("modificationdate"), &seconds) == RUV_ERR_NONE)
        x->modificationdate = (uint64_t)seconds;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("viewrect"), &ac, &av) == RUV_ERR_NONE && ac == 4)
        for (int i = 0; i < 4; i++) x->viewrect[i] = atom_getfloat(av + i);
    x->hideprojectwindow = get_long(d, "hideprojectwindow", x->hideprojectwindow) != 0;
    x->showdependencies = get_long(d, "showdependencies", x->showdependencies) != 0;
    x->autolocalize = get_long(d, "autolocalize", x->autolocalize) != 0;
    x->detailsvisible = get_long(d, "detailsvisible", x->detailsvisible) != 0;
    symbol *text = get_sym(d, "browsertext");
    x->browsertext = text ? text : S("");
    x->vrvdtype = get_long(d, "vrvdtype", 0);
    x->readonly = get_long(d, "readonly", 1) != 0;
    project_set_devpathtype(x, get_long(d, "devpathtype", 0));
    project_set_devpath(x, get_sym(d, "devpath"), 0);
    if (project_is_device(x)) {
        short folder = project_getprojectfolder(x);
        if (folder) x->path = folder;
    }
    if (dictionary_hasentry(d, S("autoorganize")))
        x->autoorganize = x->autoorganize_saved = get_long(d, "autoorganize", 1) != 0;
    project_searchpath_clear(x);
    project_deserialize_searchpath(x, get_dict(d, "searchpath"));
    project_searchpath_addself(x);
    project_pathcache_rebuild(x);
    project_deserialize_contents(x, get_dict(d, "contents"));
    x->sortmode = get_long(d, "sortmode", x->sortmode);
    x->viewmode = get_long(d, "viewmode", x->viewmode) != 0;
    if (!project_is_frozendevice(x, nullptr)) project_organize_setup(x, 1);
    project_update_dependencies(x);
}
