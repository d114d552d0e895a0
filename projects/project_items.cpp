// The items of a project: the six fixed categories, the category dictionaries that hold
// the items in display order, and making, finding, locating, walking, reordering and
// freeing items.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using project_detail::S;

namespace {

// Keeps a project's items in six dictionaries, one for each category, and finds, places and frees
// them. An item's kind picks its category: the first five categories list the kinds they take, and
// the last one takes what they do not. Each attached item sits in two places, its category
// dictionary under its exact name and a lower-case index under a shortened name, so both must
// change together, through attach_item and detach_item. Creating an item locates its file first;
// adding it then attaches, watches and announces it. Removal runs the other way, detaching before
// the item is deleted, because both places are searched by the names the item still holds.
struct CategoryKinds {
    // Places a row leaves unfilled are null and kind_table skips them. The third row uses all
    // seven, so an eighth kind there needs a larger array.
    const char *kinds[7];
};

// Rows follow the order of kProjectCategoryNames, which project_catrefs_init pairs with them by
// index. The sixth category has no row, since it is defined by excluding these five.
constexpr CategoryKinds kKinds[kProjectCategories - 1] = {
    {{"patcher", "helpfile", "clipping", "snippetfile", "ruvforvell"}},
    {{"audiofile", "moviefile", "imagefile", "vectorimagefile", "material", "model"}},
    {{"javascript", "shader", "pass", "java", "lua", "yaztzl", "yazdsp"}},
    {{"textfile", "xmlfile", "json", "ruvsnapshot", "ruvdatafile", "tazzledatafile"}},
    {{"object"}},
};

// One row gives the inclusion table of a category; all five rows together give the exclusion table
// of the last one. The stored 1 has no meaning of its own, as table_holds asks just whether the
// key exists.
hashtab *kind_table(std::initializer_list<const CategoryKinds *> rows)
{
    hashtab *t = hashtab_new(0);
    for (const CategoryKinds *row : rows)
        for (const char *k : row->kinds)
            if (k) hashtab_storelong(t, S(k), 1);
    return t;
}

// The lookup's result code decides, not the value it reads into v.
bool table_holds(hashtab *t, symbol *kind)
{
    atom_long v = 0;
    return hashtab_lookuplong(t, kind, &v) == RUV_ERR_NONE;
}

// The dictionaries hold dataspec pointers cast to object pointers, and this undoes the cast made
// in store. A null dictionary, a null key and an unknown key all give null.
dataspec *entry_spec(dictionary *cat, symbol *key)
{
    object *o = nullptr;
    if (!cat || !key || dictionary_getobject(cat, key, &o) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<dataspec *>(o);
}

// The category dictionary holding the item, and the item's key there.
dictionary *home_of(project *x, dataspec *spec, project_catref **which = nullptr)
{
    for (long c = 0; c < kProjectCategories; c++) {
        project_catref *cat = &s_project_catrefs[c];
        dictionary *d = project_category_dictionary(x, cat);
        // The pointers are compared because another category may hold a different item of the same
        // name. The search uses the item's current name, so an item renamed while attached would
        // not be found.
        if (entry_spec(d, spec->name) == spec) {
            if (which) *which = cat;
            return d;
        }
    }
    return nullptr;
}

// Names longer than the copy keep their first bytes there.
void set_lowername(dataspec *spec, const char *name)
{
    size_t i = 0;
    // The bound leaves one byte for the terminator. The cast to unsigned char matters for bytes
    // above 127, which as negative values are not valid input for tolower.
    for (; name[i] && i + 1 < sizeof spec->lowername; i++)
        spec->lowername[i] = (char)std::tolower((unsigned char)name[i]);
    spec->lowername[i] = 0;
}

// Appends without the dictionary owning the item and without telling its clients.
void store(dictionary *cat, dataspec *spec)
{
    dictionary_appendobject_flags(cat, spec->name, reinterpret_cast<object *>(spec),
                                  ELEMENT_PLAIN | ELEMENT_QUIET);
}

// The index is made on first use. project_freeitems deletes it and nulls the pointer, so a later
// call simply starts a new one.
project_itemindex &index_of(project *x)
{
    if (!x->lowered) x->lowered = new project_itemindex;
    return *x->lowered;
}

// An item enters or leaves its category: the dictionary and the lower-case index.
void attach_item(project *x, project_catref *cat, dictionary *d, dataspec *spec)
{
    store(d, spec);
    // Several entries may share a key: the same name in two categories, names differing in case,
    // or long names with equal first bytes. The category number is stored beside the item so that
    // a lookup can tell them apart.
    index_of(x).byname.insert({spec->lowername, {project_catref_index(cat), spec}});
}

// Both removals use the names the item holds now, so this has to run before a rename and before
// the item is deleted.
void detach_item(project *x, dictionary *d, dataspec *spec)
{
    dictionary_chuckentry(d, spec->name);
    auto range = index_of(x).byname.equal_range(spec->lowername);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.spec == spec) {
            // Erasing invalidates the iterator, so the loop must stop here. An item has one entry,
            // so nothing is left to look for.
            index_of(x).byname.erase(it);
            break;
        }
}

bool file_exists_in(const char *name, short folder)
{
    // Folder 0 stands for no folder and gives false, and a folder that bears the name does not
    // count as the file.
    return folder && path_exists(folder, name) != 0 && !path_namesfolder(folder, name, 1);
}

}  // namespace

const char *const kProjectCategoryNames[kProjectCategories] = {"patchers", "media",     "code",
                                                               "data",     "externals", "other"};

// Static storage starts out as nulls, and project_catrefs_init takes a null first name to mean
// that the table is not filled yet. Categories are passed around as pointers into this array.
project_catref s_project_catrefs[kProjectCategories] = {};

void project_catrefs_init()
{
    // Makes repeated calls cheap and keeps the kind tables from being built again, so any function
    // that needs the table may call this first.
    if (s_project_catrefs[0].name) return;
    for (int c = 0; c < kProjectCategories - 1; c++)
        s_project_catrefs[c] = {S(kProjectCategoryNames[c]), kind_table({&kKinds[c]}), nullptr};
    // The last category has no inclusion table and excludes the kinds of all five rows, so it
    // accepts a kind such as "file" that no other category lists.
    s_project_catrefs[kProjectCategories - 1] = {
        S(kProjectCategoryNames[kProjectCategories - 1]), nullptr,
        kind_table({&kKinds[0], &kKinds[1], &kKinds[2], &kKinds[3], &kKinds[4]})};
}

// Compares addresses, so a copy of an entry is not recognised and gives -1, as null does.
int project_catref_index(const project_catref *cat)
{
    for (int c = 0; c < kProjectCategories; c++)
        if (cat == &s_project_catrefs[c]) return c;
    return -1;
}

project_catref *project_catref_getindex(long index)
{
    project_catrefs_init();
    if (index < 0 || index >= kProjectCategories) return nullptr;
    return &s_project_catrefs[index];
}

project_catref *project_catref_fromname(symbol *name)
{
    project_catrefs_init();
    if (!name) return nullptr;
    // The symbol comparison settles the usual case; the text comparison lets "Patchers" find
    // "patchers" too.
    for (project_catref &cat : s_project_catrefs)
        if (cat.name == name || strcasecmp(cat.name->name, name->name) == 0) return &cat;
    return nullptr;
}

symbol *project_catref_getname(project_catref *cat)
{
    return cat ? cat->name : nullptr;
}

// A missing table sets no condition. For "json" the first category answers 0, as its inclusions
// lack it, and the fourth answers 1; the last answers 0 because its exclusions hold it. A null
// kind is accepted nowhere.
long project_category_accepts_file(project_catref *cat, symbol *kind)
{
    if (!cat || !kind) return 0;
    if (cat->inclusions && !table_holds(cat->inclusions, kind)) return 0;
    if (cat->exclusions && table_holds(cat->exclusions, kind)) return 0;
    return 1;
}

// The first category that accepts the kind wins. Any kind that is not null finds one, since the
// last category takes whatever the others refuse; a null kind gives null.
project_catref *project_category_forkind(symbol *kind)
{
    project_catrefs_init();
    for (project_catref &cat : s_project_catrefs)
        if (project_category_accepts_file(&cat, kind)) return &cat;
    return nullptr;
}

symbol *project_conformed_sym(const char *text)
{
    char *out = nullptr;
    long size = 0;
    if (ruvstring_conform(text, (long)std::strlen(text), &out, &size) == 1 && out) {
        // The symbol is made before the buffer is freed. When the conversion yields nothing, the
        // text is used as it came.
        symbol *s = gensym(out);
        sysmem_freeptr(out);
        return s;
    }
    return gensym(text);
}

void project_setup_itemdict(project *x)
{
    if (!x) return;
    project_catrefs_init();
    if (!x->itemdict) x->itemdict = dictionary_new();
    // Adds just the categories that are absent, so it can run again on a project that has items
    // without losing them.
    for (project_catref &cat : s_project_catrefs)
        if (!dictionary_hasentry(x->itemdict, cat.name))
            dictionary_appenddictionary(x->itemdict, cat.name, reinterpret_cast<object *>(dictionary_new()));
}

// Creates the dictionaries on demand and looks once more, so callers need not set the project up
// first. The result stays the project's own.
dictionary *project_category_dictionary(project *x, project_catref *cat)
{
    if (!x || !cat) return nullptr;
    object *o = nullptr;
    if (!x->itemdict || dictionary_getdictionary(x->itemdict, cat->name, &o) != RUV_ERR_NONE) {
        project_setup_itemdict(x);
        if (dictionary_getdictionary(x->itemdict, cat->name, &o) != RUV_ERR_NONE) {
            cpost("dictionary: bad catagory requested (%s)\n", cat->name->name);
            return nullptr;
        }
    }
    return reinterpret_cast<dictionary *>(o);
}

// Visits the categories in order and the items of each from last to first. The walker's answer
// steers the walk: 1 has the item detached and freed here, 2 ends the whole walk with -1, and any
// other value goes on.
long project_iterate_specs(project *x, project_itfn fn, void *data)
{
    if (!x || !fn) return 0;
    for (project_catref &cat : s_project_catrefs) {
        dictionary *d = project_category_dictionary(x, &cat);
        if (!d) continue;
        long count = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) continue;
        long result = 0;
        // From the last key down, so that a walker may remove the item it is given.
        for (long i = count - 1; i >= 0; i--) {
            // The keys are a snapshot, so each is looked up again; an item that went away during
            // the walk gives null and is skipped.
            dataspec *spec = entry_spec(d, keys[i]);
            if (!spec) continue;
            result = fn(x, spec, &cat, data);
            if (result == 1) {
                // Detaching comes first, because it reads the names of the item that the next call
                // deletes.
                detach_item(x, d, spec);
                project_free_dataspec(x, spec);
            } else if (result == 2) {
                break;
            }
        }
        // Stands before the early return so that a stopped walk releases its keys too.
        dictionary_freekeys(d, count, keys);
        if (result == 2) return -1;
    }
    return 0;
}

// An exact match wins over any that differs in case. Otherwise the lower-case index yields
// candidates, which are then checked for category and full name.
dataspec *project_spec_from_cat_item_impl(project *x, project_catref *cat, symbol *name, long ignorecase)
{
    dictionary *d = project_category_dictionary(x, cat);
    if (!d || !name) return nullptr;
    if (dataspec *exact = entry_spec(d, name)) return exact;
    if (!ignorecase) return nullptr;
    std::string lowered = name->name;
    for (char &c : lowered) c = (char)std::tolower((unsigned char)c);
    // The index keeps the first bytes of long names: the match is told by the names.
    lowered.resize(std::min(lowered.size(), sizeof(dataspec::lowername) - 1));
    const int wanted = project_catref_index(cat);
    std::vector<dataspec *> matches;
    auto range = index_of(x).byname.equal_range(lowered);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.category == wanted && strcasecmp(it->second.spec->name->name, name->name) == 0)
            matches.push_back(it->second.spec);
    // Two items such as "Foo.js" and "foo.js" can both match "FOO.JS"; just then is the cost of
    // reading the ordered keys paid.
    if (matches.size() < 2) return matches.empty() ? nullptr : matches[0];
    // The first in display order, as a walk over the keys finds it.
    long count = 0;
    symbol **keys = nullptr;
    dataspec *found = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return matches[0];
    for (long i = 0; i < count && !found; i++)
        for (dataspec *m : matches)
            if (m->name == keys[i]) found = m;
    dictionary_freekeys(d, count, keys);
    return found ? found : matches[0];
}

// Returns 1 when no category has the name, ignoring case, and 0 with the item in out otherwise. A
// 0 therefore means found, which is how lookups by name alone use it.
long project_itemname_is_unique(project *x, const char *name, dataspec **out)
{
    if (out) *out = nullptr;
    if (!x || !name) return 1;
    symbol *key = gensym(name);
    for (project_catref &cat : s_project_catrefs)
        if (dataspec *spec = project_spec_from_cat_item_impl(x, &cat, key, 1)) {
            if (out) *out = spec;
            return 0;
        }
    return 1;
}

// Fills an item without attaching it, so the caller owns it until it is attached. The kind comes
// from the argument, else from the file name, else it is "file"; an empty kind counts as none
// given.
dataspec *project_init_dataspec(project *, const char *name, const char *kind, long explicit_, long local,
                                long toplevel, short path)
{
    if (!name) return nullptr;
    auto *spec = new dataspec;
    spec->name = gensym(name);
    symbol *k = kind && *kind ? gensym(kind) : nullptr;
    if (!k && (filekind_getname_fromfilename(name, 0, &k) != 0 || !k)) k = S("file");
    spec->kind = k;
    spec->explicit_ = (int32_t)explicit_;
    spec->local = (int32_t)local;
    spec->toplevel = (int32_t)toplevel;
    spec->path = path;
    set_lowername(spec, name);
    return spec;
}

// Tries the cheapest answers first: the embedded patcher, the watcher's folder, the remembered
// folder, then a search. Returns 0 when found and -1 otherwise. fullname must have room for
// MAX_PATH_CHARS and receives a name on failure too. For local items a search also updates the
// remembered folder.
long project_locate_dataspec(project *x, dataspec *spec, char *fullname, short *folder, long *local)
{
    char found[MAX_PATH_CHARS];
    short where = 0;
    if (folder) *folder = 0;
    if (!x || !spec) return -1;
    std::snprintf(found, sizeof found, "%s", spec->name->name);
    // The lambda reads where and found by reference, so both must be set before it is called. On
    // failure it reports folder 0 whatever where holds.
    auto answer = [&](long result) {
        if (fullname) std::snprintf(fullname, MAX_PATH_CHARS, "%s", found);
        if (folder) *folder = result == 0 ? where : 0;
        return result;
    };
    // An item on the device path is not looked for on disk; it counts as found exactly when it has
    // an embedded patcher.
    if (spec->path == PROJECT_DEVICE_PATH) {
        where = spec->embedded ? PROJECT_DEVICE_PATH : 0;
        return answer(spec->embedded ? 0 : -1);
    }
    if (spec->watcher) {
        const atom_long watched = object_attr_getlong(spec->watcher, S("path"));
        if (watched && file_exists_in(found, (short)watched)) {
            where = (short)watched;
            return answer(0);
        }
    }
    if (spec->path && file_exists_in(found, spec->path)) {
        where = spec->path;
        return answer(0);
    }
    long count = 0;
    long *types = nullptr;
    char owned = 0;
    // The kind "file" names no types, so its search is not limited by type.
    if (spec->kind != S("file")) filekind_getfiletypes(spec->kind, &count, &types, &owned);
    long result = -1;
    if (spec->local) {
        if (project_doresolvefile(x, found, &where, project_is_frozendevice(x, nullptr)) == 0) {
            // Found through the project's own lookup, so no folder is remembered and the next call
            // resolves the name afresh.
            spec->path = 0;
            result = 0;
        } else {
            // The lookup before may have written to the buffer, so the second search starts from
            // the item's own name again.
            std::snprintf(found, sizeof found, "%s", spec->name->name);
            long is_local = local ? *local : 1;
            long type = 0;
            if (project_locatefile_flags(x, found, &where, &type, types, (short)count, &is_local, 0) == 0) {
                // Remembers the folder just when the hit is reported as local; a hit elsewhere
                // leaves no fixed place.
                spec->path = is_local == 1 ? where : 0;
                if (local) *local = is_local;
                result = 0;
            }
        }
    } else {
        // Passing 0 makes project_locatefile_flags ask the kernel's search first, ahead of the
        // project's items and cache.
        long is_local = 0;
        long type = 0;
        if (local) *local = 0;
        if (project_locatefile_flags(x, found, &where, &type, types, (short)count, &is_local, 0) == 0) {
            if (local) *local = is_local;
            result = 0;
        }
    }
    // The type list is freed just when filekind_getfiletypes handed over its ownership.
    if (owned && types) sysmem_freeptr(types);
    if (result != 0) std::snprintf(found, sizeof found, "%s", spec->name->name);
    return answer(result);
}

// Yields an item even when no file is found, marked as missing. Null comes back for a null name,
// or for a file found in a folder with a positive number while the project is not a device.
dataspec *project_create_dataspec(project *x, const char *name, const char *kind, long explicit_, long local,
                                  long toplevel, short path)
{
    dataspec *spec = project_init_dataspec(x, name, kind, explicit_, local, toplevel, path);
    if (!spec) return nullptr;
    char found[MAX_PATH_CHARS];
    short folder = 0;
    long reported = local;
    if (project_locate_dataspec(x, spec, found, &folder, &reported) != 0) {
        spec->missing = 1;
        // The kind guessed from the file name is dropped here: with no kind given, a missing item
        // becomes "file" and so belongs to the last category.
        spec->kind = kind && *kind ? gensym(kind) : S("file");
        spec->path = 0;
        return spec;
    }
    if (folder > 0 && folder != PROJECT_DEVICE_PATH && !project_is_device(x)) {
        delete spec;
        return nullptr;
    }
    // The folder given is kept just when the file was found in that very folder.
    if (folder != path) spec->path = 0;
    // A search may answer with another name, as when "a.pat" finds "a.ruvpat". The item takes that
    // name now, before it is attached, so its keys will agree with it.
    if (std::strcmp(found, spec->name->name) != 0) {
        spec->name = gensym(found);
        set_lowername(spec, found);
    }
    symbol *found_kind = nullptr;
    if (folder != PROJECT_DEVICE_PATH && filekind_getname(found, folder, &found_kind) == 0 && found_kind &&
        found_kind != S("folder"))
        spec->kind = found_kind;
    // Records that the file was found on the other side than requested. With local 1 and a hit in
    // the kernel's search, reported is 0, so mismatch becomes 1 and local 0.
    if (reported != spec->local) {
        spec->mismatch = 1;
        spec->local = (int32_t)reported;
    }
    spec->missing = 0;
    return spec;
}

// Folder 0 means that the file has to be searched for, and a positive folder is refused. A
// negative one must hold the file, which is then taken as it is, without a search.
dataspec *project_create_dataspec_forfile(project *x, const char *name, short folder, long explicit_,
                                          long local, long toplevel, short path)
{
    if (folder > 0) return nullptr;
    if (folder == 0) return project_create_dataspec(x, name, nullptr, explicit_, local, toplevel, path);
    if (!file_exists_in(name, folder)) return nullptr;
    symbol *kind = nullptr;
    if (filekind_getname(name, folder, &kind) != 0 || !kind) kind = S("file");
    return project_init_dataspec(x, name, kind->name, explicit_, local, toplevel, path);
}

dataspec *project_create_dataspec_forjpatcher(project *x, object *patcher)
{
    if (!x || !patcher) return nullptr;
    dataspec *spec = project_init_dataspec(x, x->name->name, "patcher", 1, 1, 1, PROJECT_DEVICE_PATH);
    // Both fields hold the same patcher, by which project_free_dataspec knows not to close it.
    spec->embedded = patcher;
    spec->patcher = patcher;
    return spec;
}

void project_dataspec_topath(project *x, dataspec *spec, project_pathrecord *out)
{
    std::memset(out, 0, sizeof *out);
    short folder = 0;
    // Callers get a usable name in either case; path 0 in the record tells them that the file was
    // not located.
    if (project_locate_dataspec(x, spec, out->name, &folder, nullptr) != 0) {
        std::snprintf(out->name, sizeof out->name, "%s", spec->name->name);
        folder = 0;
    }
    out->path = folder;
}

long project_add_dataspec(project *x, dataspec *spec)
{
    return spec ? project_add_dataspec_to(x, project_category_forkind(spec->kind), spec) : -1;
}

// Returns -1 without taking the item when there is no category dictionary, so it stays the
// caller's. The watcher is set up just for an item that was located.
long project_add_dataspec_to(project *x, project_catref *cat, dataspec *spec)
{
    if (!project_attach_dataspec(x, cat, spec)) return -1;
    project_pathrecord record;
    project_dataspec_topath(x, spec, &record);
    if (record.path) project_watch_dataspec_forfile(x, spec, record.path);
    // The record lives on this stack frame, so it is valid for clients during the call and no
    // longer.
    object_notify(x, S("add"), &record);
    project_touch(x);
    return 0;
}

// Expects the item to be out of its dictionary and index already, as it removes it from neither.
// The record is taken first because the last notice needs the name and folder after the item is
// gone.
void project_free_dataspec(project *x, dataspec *spec)
{
    if (!spec) return;
    project_pathrecord record;
    project_dataspec_topath(x, spec, &record);
    if (spec->watcher) object_free(spec->watcher);
    if (spec->dependents) hashtab_chuck(spec->dependents);
    object *patcher = spec->patcher;
    if (x && patcher && patcher != spec->embedded && !object_isnogood(patcher)) {
        // The project stops listening before the window closes, as the count of open items is
        // lowered right here.
        object_detach_byptr(x, patcher);
        object_method(patcher, S("wclose"));
        if (x->openitems > 0) x->openitems--;
        if (!x->freeing && x->autoorganize) project_organize(x, 0);
    }
    delete spec;
    if (x && !x->freeing) object_notify(x, S("delete"), &record);
}

// A walker: the named item no longer depends on this one.
long project_itfn_delete_dataspec(project *, dataspec *spec, project_catref *, void *data)
{
    // The data is the name of the item that went. Items that did not depend on that name answer 0
    // and stay, even when they are implicit.
    auto *gone = static_cast<symbol *>(data);
    if (!spec->dependents || hashtab_chuckkey(spec->dependents, gone) != RUV_ERR_NONE) return 0;
    if (hashtab_getsize(spec->dependents) > 0) return 0;
    hashtab_chuck(spec->dependents);
    spec->dependents = nullptr;
    // An item that only existed for the one that went goes with it.
    return spec->explicit_ ? 0 : 1;
}

void project_delete_dataspec(project *x, dataspec *spec, long force)
{
    if (!x || !spec) return;
    const bool depended = spec->dependents && hashtab_getsize(spec->dependents) > 0;
    // An item that others still need is not removed unless forced. It becomes implicit, and the
    // items it had brought in lose their tie to it.
    if (!force && depended) {
        spec->explicit_ = 0;
        project_iterate_specs(x, project_itfn_delete_dataspec, spec->name);
        project_touch(x);
        return;
    }
    if (dictionary *home = home_of(x, spec)) detach_item(x, home, spec);
    // The name is kept apart because the item is deleted before the walk that needs it.
    symbol *name = spec->name;
    project_free_dataspec(x, spec);
    project_iterate_specs(x, project_itfn_delete_dataspec, name);
    project_touch(x);
}

// Places the item without notice, watcher or change mark, unlike project_add_dataspec_to. Null
// means that nothing was attached.
dictionary *project_attach_dataspec(project *x, project_catref *cat, dataspec *spec)
{
    dictionary *d = x && spec ? project_category_dictionary(x, cat) : nullptr;
    if (d) attach_item(x, cat, d, spec);
    return d;
}

// The item is not freed. The dictionary it came from is returned, and null says it was in none.
dictionary *project_detach_dataspec(project *x, dataspec *spec)
{
    dictionary *home = x && spec ? home_of(x, spec) : nullptr;
    if (home) detach_item(x, home, spec);
    return home;
}

// Call this while the item is detached, since the dictionary and the index are keyed by the old
// names: detach, set the name, attach again.
void project_dataspec_setname(dataspec *spec, const char *name)
{
    if (!spec || !name) return;
    spec->name = gensym(name);
    set_lowername(spec, name);
}

// The index counts in the order before the move, and the item lands before whatever stood there.
// With A B C D, moving D to 1 takes out D, B and C and appends D, B, C, giving A D B C; moving A
// to 2 gives B A C D. An index past the end moves the item last.
long project_reorderitem(project *x, dictionary *cat, symbol *name, long index)
{
    if (!x || !cat || !name || index < 0) return -1;
    dataspec *moving = entry_spec(cat, name);
    if (!moving) return -1;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(cat, &count, &keys) != RUV_ERR_NONE) return -1;
    // The entries from the index on are taken out and put back after the moving one:
    // the dictionary keeps its order as the order of appending.
    std::vector<dataspec *> after;
    for (long i = index; i < count; i++)
        if (keys[i] != name) after.push_back(entry_spec(cat, keys[i]));
    dictionary_freekeys(cat, count, keys);
    // Only the dictionary changes here: category, names and pointers stay the same, so the
    // lower-case index remains right.
    dictionary_chuckentry(cat, name);
    for (dataspec *spec : after) dictionary_chuckentry(cat, spec->name);
    store(cat, moving);
    for (dataspec *spec : after) store(cat, spec);
    project_touch(x);
    return 0;
}

void project_freeitems(project *x)
{
    if (!x || !x->itemdict) return;
    const char saved = x->freeing;
    // Freeing every item is no change the clients are told one by one.
    x->freeing = 1;
    project_iterate_specs(
        x, [](project *, dataspec *, project_catref *, void *) -> long { return 1; }, nullptr);
    x->freeing = saved;
    // Deleted after the walk, because detach_item uses the index for each item it removes.
    delete x->lowered;
    x->lowered = nullptr;
}

symbol *dataspec_getname(dataspec *spec)
{
    return spec ? spec->name : nullptr;
}

// Gives an empty string rather than null, so the result can be compared or printed directly.
const char *dataspec_getkind(dataspec *spec)
{
    return spec && spec->kind ? spec->kind->name : "";
}

short dataspec_getpath(dataspec *spec)
{
    return spec ? spec->path : 0;
}
