// Items at work: watching their files, opening them, following changes of their files
// and folders, the global copy the collective builder may ask for, the items'
// dependencies, and the messages through which the rest of the system reaches them.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/texteditor/jed.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/filewatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;

namespace {

// Keeps each item's file watcher, open patcher and table of dependents in step with the files on
// disk. Messages registered at the end go through thin wrappers to the project_ functions, most of
// which change items by name or by a walk over them. Opening attaches the project to the patcher,
// so that its later "free" reaches project_items_heard; closing by the project detaches first and
// does that bookkeeping itself. Dependencies are found by loading patchers invisibly, and become
// implicit items that are thrown away and gathered again on an update.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

long update_pathids(project *x, dataspec *spec, project_catref *, void *)
{
    // The answer 0 leaves the item in place; remove_implicit answers 1 for those to be taken out.
    project_itfn_updatepathids(x, spec);
    return 0;
}

long free_watcher(project *, dataspec *spec, project_catref *, void *)
{
    if (spec->watcher) object_free(spec->watcher);
    // Cleared at once, since other code takes any pointer here for a living watcher.
    spec->watcher = nullptr;
    return 0;
}

// The item whose open patcher this is, or null.
dataspec *item_of_patcher(project *x, object *patcher)
{
    // Carries the question in and the answer out through the walk's single data pointer, as a
    // lambda passed as a plain function cannot capture. The patcher asked for must not be null: it
    // would match any item with nothing open.
    struct Find {
        object *patcher;
        dataspec *found;
    } find{patcher, nullptr};
    project_iterate_specs(
        x,
        [](project *, dataspec *spec, project_catref *, void *data) -> long {
            auto *f = static_cast<Find *>(data);
            if (spec->patcher != f->patcher) return 0;
            f->found = spec;
            return 2;
        },
        &find);
    return find.found;
}

// ---- dependencies ----

struct Gather {
    dataspec *parent;
};

// The parent item depends on the file: an implicit item unless one of that name is
// there, and the parent in its dependents table either way.
void depend_on(project *x, dataspec *parent, const dependency_entry *e)
{
    // Names are symbols, so comparing pointers is enough to leave out a patcher that lists itself.
    if (!e->name || !*e->name->name || e->name == parent->name) return;
    dataspec *spec = nullptr;
    // Not 0 means no item has this name yet. The new one is made with explicit_ 0, which lets
    // remove_implicit take it away again.
    if (project_itemname_is_unique(x, e->name->name, &spec) != 0) {
        spec = project_create_dataspec(x, e->name->name, nullptr, 0, 1, 0, 0);
        if (!spec) return;
        if (project_add_dataspec(x, spec) != 0) {
            delete spec;
            return;
        }
    }
    // The lookup can still lead back to the parent when the symbols differ, so the item itself is
    // compared too.
    if (spec == parent) return;
    if (!spec->dependents) spec->dependents = hashtab_new(0);
    // Keyed by the parent's name: a parent that lists the same file twice has one entry.
    hashtab_storeflags(spec->dependents, parent->name, parent, ELEMENT_PLAIN);
}

long gather_one(project *x, dataspec *spec, project_catref *cat, void *)
{
    // Only items of the first category are read for dependencies, and device items have no patcher
    // file to load.
    if (cat != project_catref_getindex(0) || spec->path == PROJECT_DEVICE_PATH) return 0;
    project_gather_dependencies(x, spec);
    return 0;
}

long remove_implicit(project *, dataspec *spec, project_catref *, void *)
{
    // Explicit items lose their table as well, because it holds pointers to parents that this same
    // walk may remove. With an explicit a.ruvpat using an implicit b.ruvpat, a answers 0 and
    // stays, b answers 1 and goes.
    if (spec->dependents) {
        hashtab_chuck(spec->dependents);
        spec->dependents = nullptr;
    }
    return spec->explicit_ ? 0 : 1;
}

// ---- messages ----

void *add_method(project *x, const char *name, long folder)
{
    // The folder arrives as a long and is narrowed to a path id. Going through intptr_t keeps the
    // sign, so a caller that casts back still reads -1 on failure.
    return reinterpret_cast<void *>((intptr_t)project_add_file(x, name, (short)folder, nullptr, nullptr));
}

void *addfolder_method(project *x, long folder)
{
    return reinterpret_cast<void *>((intptr_t)project_addfolder(x, (short)folder));
}

void *getpathforfilekind_method(project *x, symbol *kind)
{
    return reinterpret_cast<void *>((intptr_t)project_getpathforfilekind(x, kind));
}

void filechanged_method(project *x, const char *name, long)
{
    project_filechanged(x, name);
}

void deleteitem_method(project *x, project_catref *cat, symbol *name)
{
    project_deleteitem(x, cat, name);
}

void *setfilewantsglobal_method(project *x, symbol *name, long flag)
{
    return reinterpret_cast<void *>((intptr_t)project_setfilewantsglobal(x, name, flag));
}

void *filewantsglobal_method(project *x, symbol *name)
{
    return reinterpret_cast<void *>((intptr_t)project_filewantsglobal(x, name));
}

void update_method(project *x)
{
    project_update_dependencies(x);
    // Touched even when dependencies are not shown and the call above did nothing.
    project_touch(x);
}

void addnewfile_method(project *x)
{
    // Without a category the dialog starts in the project folder, if there is one.
    project_do_add_newfile(x, nullptr);
}

void addexistingfile_method(project *x)
{
    project_addexistingfiles(x);
}

void releaseresources_method(project *x)
{
    project_filewatchers_free(x);
}

void consolidate_method(project *x)
{
    project_consolidate(x, 1, 0);
}

void deconsolidate_method(project *x)
{
    project_consolidate(x, 0, 0);
}

// A patcher the project opened went away: its item forgets it.
}  // namespace

// True only when the message is the going of a patcher that one of the items holds. The item stays
// in the project; just its pointer and the count of open items change.
bool project_items_heard(project *x, symbol *msg, void *sender)
{
    // While the project itself is being freed its items are left alone.
    if (msg != S("free") || !sender || x->freeing) return false;
    dataspec *spec = item_of_patcher(x, static_cast<object *>(sender));
    if (!spec) return false;
    spec->patcher = nullptr;
    if (x->openitems > 0) x->openitems--;
    if (x->autoorganize) project_organize(x, 0);
    return true;
}

// True when nothing is open any more, false when the patcher is still there after being asked to
// close. Callers that go on to change the file must stop on false, as project_item_updatedocument
// does.
bool project_close_itempatcher(project *x, dataspec *spec)
{
    object *patcher = spec->patcher;
    if (!live(patcher)) return true;
    // Not heard going: a patcher the project closes itself is no sign it is unused.
    object_detach_byptr(x, patcher);
    object_method(patcher, S("wclose"));
    if (live(patcher)) {
        // Still open, so the project has to listen again, or it would miss the patcher going later
        // and keep a dead pointer.
        object_attach_byptr(x, patcher);
        return false;
    }
    // With the project detached project_items_heard was not called, so its bookkeeping is done
    // here, without the organising.
    spec->patcher = nullptr;
    if (x->openitems > 0) x->openitems--;
    return true;
}

namespace {

// File-usage answers, as an object reporting its files sends them.
void *addfile_method(project *x, symbol *, long argc, atom *argv)
{
    // The atoms are flags, name and, if given, folder. For example "0 a.ruvpat -7" copies a.ruvpat
    // from folder -7, while "1 a.ruvpat -7" copies nothing, as the lowest flag bit is set.
    if (argc < 2 || !argv) return nullptr;
    symbol *name = atom_getsym(argv + 1);
    const short folder = argc > 2 ? (short)atom_getlong(argv + 2) : 0;
    project_fileusage_addfiletype(x, (long)atom_getlong(argv), name ? name->name : nullptr, folder);
    return nullptr;
}

void *addfilename_method(project *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv) return nullptr;
    symbol *name = atom_getsym(argv + 1);
    // An atom that gives no symbol becomes a null name, which the callee passes over.
    project_fileusage_addfilename(x, (long)atom_getlong(argv), name ? name->name : nullptr);
    return nullptr;
}

void *ignored_usage(project *, symbol *, long, atom *)
{
    // Answers the reports that the project understands but does nothing with.
    return nullptr;
}

ruv_err autoorganize_set(project *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) {
        // Both fields take the new value together, so the saved one agrees with what was just set.
        x->autoorganize = x->autoorganize_saved = atom_getlong(av) != 0;
        project_organize_setup(x, 0);
    }
    return RUV_ERR_NONE;
}

ruv_err showdependencies_set(project *x, void *, long ac, atom *av)
{
    // The field is written by the callee, which needs to see the old value first.
    if (ac > 0 && av) project_set_showdependencies(x, atom_getlong(av) != 0);
    return RUV_ERR_NONE;
}

ruv_err autolocalize_set(project *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) {
        x->autolocalize = atom_getlong(av) != 0;
        project_touch(x);
    }
    return RUV_ERR_NONE;
}

}  // namespace

// Makes the item's watcher fit the folder its file is in; folder 0 means look it up. A watcher
// already on that folder is kept. If it watches -7 and the file is now in -9, it is replaced; if
// no folder is found, it is freed and none takes its place.
void project_watch_dataspec_forfile(project *x, dataspec *spec, short folder)
{
    if (!x || x->freeing || !spec) return;
    if (folder == 0) {
        object *kept = spec->watcher;
        // Set aside for the lookup, which thus runs on an item without a watcher, then put back
        // for the comparison below.
        spec->watcher = nullptr;
        char found[MAX_PATH_CHARS];
        project_locate_dataspec(x, spec, found, &folder, nullptr);
        spec->watcher = kept;
    }
    if (spec->watcher) {
        if ((short)object_attr_getlong(spec->watcher, S("path")) == folder) return;
        object_free(spec->watcher);
        spec->watcher = nullptr;
    }
    // Watching needs a real folder, which has a negative id; missing, device and embedded items
    // end here without a watcher.
    if (spec->missing || folder >= 0 || spec->path == PROJECT_DEVICE_PATH || spec->embedded) return;
    spec->watcher = static_cast<object *>(filewatcher_new(x, folder, spec->name->name));
    if (spec->watcher) filewatcher_start(spec->watcher);
}

void project_itfn_updatepathids(project *x, dataspec *spec)
{
    if (!x || !spec) return;
    // Freed first, as the call below would keep a watcher whose folder is unchanged; this way it
    // is made anew.
    if (spec->watcher) object_free(spec->watcher);
    spec->watcher = nullptr;
    project_watch_dataspec_forfile(x, spec, 0);
    if (live(spec->patcher)) {
        // The project is the context while the patcher handles the message; the scope ends with
        // the block.
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, &x->ob);
        object_method(spec->patcher, S("updatepathids"));
    }
}

void project_updatepathids(project *x)
{
    project_iterate_specs(x, update_pathids, nullptr);
}

void project_freeitemwatchers(project *x)
{
    project_iterate_specs(x, free_watcher, nullptr);
}

// Answers the item's open patcher, loading it if need be. Null means that it could not be found or
// loaded, or that the file is no patcher, device or snapshot and went to the text editor instead.
object *project_open_dataspec_vis(project *x, dataspec *spec, long show)
{
    if (!x || !spec) return nullptr;
    EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, &x->ob);
    if (live(spec->patcher)) {
        // Already open: it comes to the front whatever show says, and is not counted again.
        object_method(spec->patcher, S("front"));
        return spec->patcher;
    }
    spec->patcher = nullptr;
    char found[MAX_PATH_CHARS];
    short folder = 0;
    if (project_locate_dataspec(x, spec, found, &folder, nullptr) != 0) return nullptr;
    object *patcher = nullptr;
    long type = 0;
    if (folder == PROJECT_DEVICE_PATH) {
        // A device item's object exists already, so nothing is loaded and type stays 0.
        patcher = spec->embedded;
    } else {
        fileinfo info{};
        path_extendedfileinfo(found, folder, &info, nullptr, 0, PATH_EXTENDED_FOLLOWALIASES);
        type = info.type;
        long types[TYPELIST_SIZE];
        short count = 0;
        typelist_make(types, TYPELIST_PATCHERS | TYPELIST_DEVICES | TYPELIST_SNAPSHOTS, &count);
        bool loadable = false;
        for (short i = 0; i < count; i++) loadable = loadable || types[i] == type;
        if (!loadable) {
            // The item keeps no pointer to the editor, so such a file does not count as open.
            jed_openfile(found, folder);
            return nullptr;
        }
        patcher = static_cast<object *>(fileload_type(found, folder, type));
        if (!live(patcher)) return nullptr;
        recent_add(found, folder, type, 0);
    }
    if (!live(patcher)) return nullptr;
    // Loaded device files are not given the project; an embedded object is, because its type is
    // still 0 here.
    if (type != FILETYPE_DEVICE) object_attr_setobj(patcher, S("project"), x);
    if (show) object_method(patcher, S("vis"));
    // Without this the project would not hear the patcher's "free", and the item would keep a
    // pointer to a freed object.
    object_attach_byptr_register(x, patcher, S("nobox"));
    spec->patcher = patcher;
    // Matched by the decrement in project_items_heard or project_close_itempatcher, whichever sees
    // the patcher go.
    x->openitems++;
    return patcher;
}

object *project_open_dataspec(project *x, dataspec *spec)
{
    return project_open_dataspec_vis(x, spec, 1);
}

object *project_open_patcher(project *x, const char *name, long show)
{
    dataspec *spec = nullptr;
    if (!x || !name || project_itemname_is_unique(x, name, &spec) != 0) return nullptr;
    return project_open_dataspec_vis(x, spec, show);
}

// With a name, that one file changed and its item is dealt with. Without one, something in the
// folders changed: the project is organised or, if that does not settle it, the path cache is
// rebuilt.
void project_filechanged(project *x, const char *name)
{
    if (!x || x->freeing) return;
    if (name && *name) {
        dataspec *spec = nullptr;
        project_pathrecord record{};
        // Taken before the walk, which may remove the item and with it the means to work out its
        // path. Without such an item the clients get the zeroed record.
        if (project_itemname_is_unique(x, name, &spec) == 0) project_dataspec_topath(x, spec, &record);
        project_iterate_specs(x, project_itfn_delete_dataspec, gensym(name));
        // What a changed patcher uses now (the walk may have taken the item itself, when
        // it only stood for what others used).
        if (x->showdependencies && project_itemname_is_unique(x, name, &spec) == 0 &&
            project_category_forkind(spec->kind) == project_catref_getindex(0))
            project_gather_dependencies(x, spec);
        object_notify(x, S("modified"), &record);
        project_touch(x);
        return;
    }
    if (x->autoorganize && project_organize(x, 0)) return;
    // Stopped around the rebuild and started again on what it found.
    project_filewatchers_stop(x);
    project_pathcache_rebuild(x);
    project_filewatchers_start(x);
}

void project_deleteitem(project *x, project_catref *cat, symbol *name)
{
    dataspec *spec = project_spec_from_cat_item_impl(x, cat, name, 0);
    // An implicit item stands for something a patcher uses and cannot be deleted by itself.
    if (!spec || !spec->explicit_) return;
    // An embedded object that belongs to this project keeps its item.
    if (live(spec->embedded) && object_attr_getobj(spec->embedded, S("project")) == x) return;
    project_delete_dataspec(x, spec, 0);
    project_touch(x);
}

long project_setfilewantsglobal(project *x, symbol *name, long flag)
{
    dataspec *spec = nullptr;
    if (!x || !name || project_itemname_is_unique(x, name->name, &spec) != 0) return -1;
    // The flag is the reverse of the field: wanting the global file (1) stores local 0.
    spec->local = flag ? 0 : 1;
    project_touch(x);
    return 0;
}

long project_filewantsglobal(project *x, symbol *name)
{
    dataspec *spec = nullptr;
    // A name without an item answers 0, the same as an item that uses the project's copy.
    if (!x || !name || project_itemname_is_unique(x, name->name, &spec) != 0) return 0;
    return spec->local ? 0 : 1;
}

// Loads the item's file, adds an item for each file it reports that has none yet, and enters this
// item as their parent. It only adds; clearing old entries is the work of remove_implicit.
void project_gather_dependencies(project *x, dataspec *spec)
{
    if (!x || !spec || x->freeing) return;
    char found[MAX_PATH_CHARS];
    short folder = 0;
    if (project_locate_dataspec(x, spec, found, &folder, nullptr) != 0 || folder == PROJECT_DEVICE_PATH)
        return;
    // Read without a window: the project only asks what the patcher uses.
    EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, &x->ob);
    long type = 0;
    path_getruvfiletype(found, folder, &type);
    object *patcher = static_cast<object *>(lowload_type(found, folder, type, 0, nullptr, LOWLOAD_INVISIBLE));
    if (!live(patcher)) return;
    if (dependencylist *list = jpatcher_getdependencylist(reinterpret_cast<jpatcher *>(patcher))) {
        for (long i = 0, n = dependencylist_getsize(list); i < n; i++)
            if (const dependency_entry *e = dependencylist_getindex(list, i)) depend_on(x, spec, e);
    }
    // The patcher was loaded for this reading alone and never became spec->patcher, so openitems
    // is not touched. The list is read before this point.
    object_free(patcher);
}

void project_update_dependencies(project *x)
{
    if (!x || !x->showdependencies) return;
    // A walk of its own, finished before the gathering starts: in a single walk the items and
    // tables just gathered could be removed again.
    project_iterate_specs(x, remove_implicit, nullptr);
    project_iterate_specs(x, gather_one, nullptr);
}

// Turning it off leaves only the explicit items, without tables of dependents.
void project_set_showdependencies(project *x, long on)
{
    if (!x) return;
    const bool was = x->showdependencies;
    x->showdependencies = on ? 1 : 0;
    project_iterate_specs(x, remove_implicit, nullptr);
    if (on && !was) project_iterate_specs(x, gather_one, nullptr);
    project_touch(x);
}

void project_items_addmethods(ruvclass *c)
{
    // Messages marked atomtype_cant get their C arguments straight from the caller, so each
    // handler's signature must match what callers pass. Those marked atomtype_gimme get a symbol,
    // a count and atoms.
    class_addmethod(c, M(add_method), "add", atomtype_cant, 0);
    class_addmethod(c, M(addfolder_method), "addfolder", atomtype_cant, 0);
    class_addmethod(c, M(getpathforfilekind_method), "getpathforfilekind", atomtype_cant, 0);
    class_addmethod(c, M(filechanged_method), "filechanged", atomtype_cant, 0);
    class_addmethod(c, M(deleteitem_method), "deleteitem", atomtype_cant, 0);
    class_addmethod(c, M(setfilewantsglobal_method), "setfilewantsglobal", atomtype_cant, 0);
    class_addmethod(c, M(filewantsglobal_method), "filewantsglobal", atomtype_cant, 0);
    class_addmethod(c, M(update_method), "update", 0);
    class_addmethod(c, M(addnewfile_method), "addnewfile", 0);
    class_addmethod(c, M(addexistingfile_method), "addexistingfile", 0);
    class_addmethod(c, M(releaseresources_method), "releaseresources", 0);
    class_addmethod(c, M(consolidate_method), "consolidate", 0);
    class_addmethod(c, M(deconsolidate_method), "deconsolidate", 0);
    class_addmethod(c, M(addfile_method), "addfile", atomtype_gimme, 0);
    // The same handler serves both names, as the two reports carry the same atoms.
    class_addmethod(c, M(addfile_method), "addfiletype", atomtype_gimme, 0);
    class_addmethod(c, M(addfilename_method), "addfilename", atomtype_gimme, 0);
    for (const char *ignored : {"addpathname", "copyfolder", "makefolder", "addpackage"})
        class_addmethod(c, M(ignored_usage), ignored, atomtype_gimme, 0);
    // Each attribute is stored in the project at the given offset as a char, so the field must
    // keep that size. The setters replace the plain store because a change has to do more, such as
    // organising, gathering or touching the project.
    class_addattr(c, attr_offset_new("autoorganize", S("char"), 0, nullptr, M(autoorganize_set),
                                     offsetof(project, autoorganize)));
    class_addattr(c, attr_offset_new("showdependencies", S("char"), 0, nullptr, M(showdependencies_set),
                                     offsetof(project, showdependencies)));
    class_addattr(c, attr_offset_new("autolocalize", S("char"), 0, nullptr, M(autolocalize_set),
                                     offsetof(project, autolocalize)));
}
