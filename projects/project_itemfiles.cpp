// Files coming into a project: the category folders, adding a file or a whole folder,
// the files the user chooses or makes through the dialogs, copying and moving files
// into their category folder, and the files an object reports while the project
// gathers what it uses.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "editor/texteditor/jed.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jdialog_ask.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/templates.h"
#include "ruv/typedcall.h"

using project_detail::S;

namespace {

// Sorts a file name to a kind, the kind to a category and the category to a folder, and makes
// items through project_add_file. The folder walk, the open dialog and the new-file dialog all
// lead to that function, which also settles whether an item uses the project's copy, a search by
// name or a fixed folder. The file-usage functions at the end only copy files into category
// folders and make no items. Copies made through into_category are followed by a rebuild of the
// path cache, because later lookups have to find the file in its new place.
symbol *kind_of(const char *name, short folder)
{
    symbol *kind = nullptr;
    if (folder && filekind_getname(name, folder, &kind) == 0 && kind && kind != S("folder")) return kind;
    kind = nullptr;
    if (filekind_getname_fromfilename(name, 0, &kind) != 0 || !kind) kind = S("file");
    return kind;
}

// Only the exact lower-case word counts; a property that is not there (null) means no.
bool is_yes(symbol *s)
{
    return s && std::strcmp(s->name, "yes") == 0;
}

// Externals the application ships, or that say they stay out of collectives, belong to
// no project.
bool refused_external(const char *name)
{
    symbol *file = gensym(name);
    if (is_yes(classfilename_getproperty(file, S("q31factoryexternal")))) {
        object_warn(nullptr, "%s: cannot add Q31 factory externals to projects", name);
        return true;
    }
    if (is_yes(classfilename_getproperty(file, S("q31excludefromcollectives")))) {
        object_warn(nullptr, "%s: cannot add excluded external to projects", name);
        return true;
    }
    return false;
}

bool category_is_empty(project *x, project_catref *cat)
{
    // A category without a dictionary counts as empty too, so callers need no null test of their
    // own.
    dictionary *d = project_category_dictionary(x, cat);
    return !d || dictionary_getentrycount(d) == 0;
}

}  // namespace

// Answers the category's folder inside the project folder, making it on first use. 0 means there
// is none: no project folder yet, or the folder could not be created. Callers must test for 0
// before they copy anything.
short project_getpathforcategory(project *x, project_catref *cat)
{
    if (!x || !cat || !project_has_path(x)) return 0;
    short id = 0;
    if (path_getpath(x->path, cat->name->name, &id) == 0 && id) return id;
    // A new folder the watchers of the project folder would report as a change.
    project_filewatchers_stop(x);
    if (path_createfolder(x->path, cat->name->name, &id) != 0) id = 0;
    // Reached whether or not the folder was made, so a failure does not leave the project
    // unwatched.
    project_filewatchers_start(x);
    return id;
}

short project_getpathforfilekind(project *x, symbol *kind)
{
    return project_getpathforcategory(x, project_category_forkind(kind));
}

namespace {

// Copies or moves the file into the category folder, then the lookups see it there.
short into_category(project *x, project_catref *cat, const char *name, short from, short *out,
                    short (*op)(short, const char *, short))
{
    short into = project_getpathforcategory(x, cat);
    // Written before any test, so the caller gets 0 here when the category has no folder.
    if (out) *out = into;
    if (!into || !name) return -1;
    const short err = op(from, name, into);
    // Done even after a failed copy or move; the error is still what the caller receives.
    project_pathcache_rebuild(x);
    return err;
}

}  // namespace

short project_copylocalfile(project *x, project_catref *cat, const char *name, short from, short *out)
{
    return into_category(x, cat, name, from, out, path_copyfile);
}

short project_movelocalfile(project *x, project_catref *cat, const char *name, short from, short *out)
{
    return into_category(x, cat, name, from, out, path_movefile);
}

// Answers 0 with the item in out, whether it is new or was there already, and -1 when nothing was
// added. A folder is a negative path id, or 0 when none is known; positive values are refused.
long project_add_file(project *x, const char *name, short folder, symbol *before, dataspec **out)
{
    if (out) *out = nullptr;
    if (!x || !name || !*name || folder > 0) return -1;
    symbol *kind = kind_of(name, folder);
    project_catref *cat = project_category_forkind(kind);
    if (!cat) return -1;
    if (cat == project_catref_fromname(S("externals")) && refused_external(name)) return -1;
    dataspec *old = nullptr;
    // Here 0 means the name is taken and old is set. An item whose file is present is kept and at
    // most becomes explicit; before is then ignored. An item marked missing is deleted and built
    // anew below, so that its place is worked out from the file now given.
    if (project_itemname_is_unique(x, name, &old) == 0) {
        if (!old->missing) {
            if (!old->explicit_) {
                old->explicit_ = 1;
                project_touch(x);
            }
            if (out) *out = old;
            return 0;
        }
        project_delete_dataspec(x, old, 1);
    }
    // The defaults stand for the project's copy found by name. For a file in folder -7 without
    // autolocalize: if the general search finds the name in -7, local becomes 0; if it does not
    // but the project's search does, the defaults stay; if neither arrives at -7, path becomes -7
    // and the item is tied to that folder.
    long local = 1;
    short path = 0;
    char found[MAX_PATH_CHARS];
    short where = 0;
    if (x->autolocalize && project_has_path(x)) {
        // The lookups get a buffer of their own that they may rewrite; name stays as given for the
        // copy and the item.
        std::snprintf(found, sizeof found, "%s", name);
        // Copied only when the project's own search does not find the name already, so an existing
        // copy is not overwritten.
        if (project_doresolvefile(x, found, &where, 0) != 0)
            project_copylocalfile(x, cat, name, folder, nullptr);
    } else {
        std::snprintf(found, sizeof found, "%s", name);
        long type = 0;
        if (locatefile_extended_flags_internal(found, &where, &type, nullptr, 0, 8) == 0 && where == folder) {
            local = 0;
        } else {
            // Filled again, because the search before may have changed it.
            std::snprintf(found, sizeof found, "%s", name);
            if (project_doresolvefile(x, found, &where, 0) != 0 || where != folder) path = folder;
        }
    }
    // Asked before the item is added, as the category would not be empty afterwards: only the
    // first item of the first category starts as top level.
    const long toplevel = cat == project_catref_getindex(0) && category_is_empty(x, cat) ? 1 : 0;
    dataspec *spec = project_create_dataspec_forfile(x, name, path ? folder : 0, 1, local, toplevel, path);
    if (!spec) return -1;
    if (project_add_dataspec(x, spec) != 0) {
        // Not taken into the project, so it still belongs to this function.
        delete spec;
        return -1;
    }
    if (before && *before->name) {
        dictionary *d = project_category_dictionary(x, project_category_forkind(spec->kind));
        long count = 0;
        symbol **keys = nullptr;
        // Read after the item was added, so the list includes it. Keys are compared as symbols, by
        // pointer; when before is not among them the item stays where adding put it.
        if (d && dictionary_getkeys_ordered(d, &count, &keys) == RUV_ERR_NONE) {
            for (long i = 0; i < count; i++)
                if (keys[i] == before) {
                    project_reorderitem(x, d, spec->name, i);
                    break;
                }
            dictionary_freekeys(d, count, keys);
        }
    }
    if (out) *out = spec;
    return 0;
}

// Walks the folder and, by calling itself, the folders in it. A file that project_add_file refuses
// does not stop the walk or change the result; -1 means the folder itself could not be opened.
long project_addfolder(project *x, short folder)
{
    if (!x) return -1;
    void *walk = path_openfolder(folder);
    if (!walk) return -1;
    char name[MAX_PATH_CHARS];
    long type = 0;
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (type == FILETYPE_FOLDER) {
            short sub = 0;
            if (path_getpath(folder, name, &sub) != 0 || !sub) {
                cpost("project_addfolder: could not add path %s\n", name);
                // One unreachable subfolder is reported and passed over; the rest is still added.
                continue;
            }
            project_addfolder(x, sub);
        } else {
            project_add_file(x, name, folder, nullptr, nullptr);
        }
    }
    path_closefolder(walk);
    return 0;
}

void project_addexistingfiles(project *x)
{
    if (!x) return;
    linklist *chosen = nullptr;
    if (jdialog_open_dialog_multi(&chosen, project_has_path(x) ? x->path : 0, nullptr, 0) == 0 && chosen) {
        for (long i = 0, n = linklist_getsize(chosen); i < n; i++) {
            auto *item = static_cast<cocoa_utils_fileitem *>(linklist_getindex(chosen, i));
            // Folders among the choice are left out here, not walked.
            if (item && item->type != FILETYPE_FOLDER)
                project_add_file(x, item->name, item->path, nullptr, nullptr);
        }
    }
    if (chosen) object_free(chosen);
    project_touch(x);
}

// Asks for a name and place, makes the file, adds it and opens it. Null when the dialog gives no
// file, the file cannot be made, or project_add_file refuses it.
dataspec *project_do_add_newfile(project *x, project_catref *cat)
{
    if (!x) return nullptr;
    char name[MAX_FILENAME_CHARS] = "New File.ruvpat";
    long types[] = {FILETYPE_JSON, FILETYPE_TEXT};
    short start = cat ? project_getpathforcategory(x, cat) : (project_has_path(x) ? x->path : 0);
    dialog_setkey(RUV_FOURCC('p', 's', 'p', 'j'));
    if (start) saveasdialog_pathset(start, 1);
    short folder = 0;
    long type = 0;
    if (saveasdialog_extended(name, &folder, &type, types, 2) != 0) return nullptr;
    // The file does not exist yet, so folder 0 makes kind_of judge by the name alone.
    symbol *kind = kind_of(name, 0);
    // The project folder's top holds only the document: a file made there goes where
    // organising would move it.
    if (project_has_path(x) && folder == x->path)
        if (short into = project_getpathforcategory(x, project_category_forkind(kind))) folder = into;
    const bool patcher = kind == S("patcher") || kind == S("helpfile");
    if (patcher) {
        // The box namespace's default template, when one is set, gives the new patcher.
        object *made = templates_loaddefault(S("box"));
        if (!made) made = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        auto *p = reinterpret_cast<jpatcher *>(made);
        const long err = p ? jpatcher_saveto(p, nullptr, name, folder, 0) : -1;
        // This object only served to write the file; the item's patcher is loaded from disk
        // further down.
        if (p) object_free(p);
        if (err != 0) {
            object_error(&x->ob, "could not create file %s", name);
            return nullptr;
        }
    } else {
        char full[MAX_PATH_CHARS];
        const bool made = path_topathname(folder, name, full) == 0 &&
                          std::ofstream(full, std::ios::binary | std::ios::trunc).good();
        if (!made) {
            object_error(&x->ob, "could not create file %s", name);
            return nullptr;
        }
    }
    // Before the adding, whose searches must already see the new file.
    project_pathcache_rebuild(x);
    dataspec *spec = nullptr;
    project_add_file(x, name, folder, nullptr, &spec);
    project_organize_setup(x, 0);
    if (spec) {
        object *opened = project_open_dataspec_vis(x, spec, 1);
        // A text file opens in the editor and gives back null, so only a patcher gets here; its
        // first view is unlocked, ready for editing.
        if (patcher && opened && !object_isnogood(opened))
            if (object *view = jpatcher_get_firstview(opened)) object_attr_setlong(view, S("locked"), 0);
    }
    project_touch(x);
    return spec;
}

// Copies a reported file into its category's folder. 0 also covers the cases where nothing is
// copied: the lowest flag bit is set, there is no folder, or a file of that name is there and is
// kept.
long project_fileusage_addfiletype(project *x, long flags, const char *name, short folder)
{
    if (!x || !name || !*name || (flags & 1)) return 0;
    short into = project_getpathforfilekind(x, kind_of(name, folder));
    if (!into || path_exists(into, name)) return 0;
    return path_copyfile(folder, name, into);
}

long project_fileusage_addfilename(project *x, long flags, const char *name)
{
    if (!x || !name) return 0;
    char found[MAX_PATH_CHARS];
    std::snprintf(found, sizeof found, "%s", name);
    short folder = 0;
    long type = 0;
    // The report has only a name, so the search supplies the folder; a name it cannot find is
    // passed over as 0.
    if (project_locatefile_flags(x, found, &folder, &type, nullptr, 0, nullptr, 0) != 0) return 0;
    return project_fileusage_addfiletype(x, flags, found, folder);
}
