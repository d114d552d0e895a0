// Projects: a project document ("%s.ruvproj" in a folder of the project's name) that
// gathers the files of one piece of work, answers the file lookups of its objects
// from its own folders first, and writes its document back when it changed. The
// functions are defined by the projects layer; lower layers reach them through the
// hooks that layer installs.
#pragma once

#include "ruv/core.h"
#include "ruv/path.h"

RUV_BEGIN_C

typedef struct _project project;
typedef struct _project_searchpath_entry project_searchpath_entry;
// One item of a project (a file, or a device's own patcher) and one of the six fixed
// categories that hold items; both are laid out in the projects layer.
typedef struct _dataspec dataspec;
typedef struct _project_catref project_catref;

// Path id of a project that belongs to a device patcher and has no folder of its own.
#define PROJECT_DEVICE_PATH 0x7fff

// Construction flags.
enum { PROJECT_FLAG_NOAUTOOPEN = 1, PROJECT_FLAG_NODATABASE = 2 };

// Registers the class (idempotent); the shutdown frees what the open projects hold.
RUV_API void project_init(void);
RUV_API void project_shutdown(void);

// The class constructor: a project of that name in that folder, its document read.
RUV_API project *project_new(symbol *name, short path, long flags);
// An already open project of that document in that folder, or a new one; null when the
// document is not in a folder of the project's name.
RUV_API project *project_load(const char *filename, short path);
RUV_API void project_initload(project *x);
RUV_API void project_unload(project *x);
RUV_API void project_free(project *x);
// Runs "openactions.txt" of the project folder when the user allows it.
RUV_API void project_openactions_read(project *x);
RUV_API project *project_newfrompatcherdictionary(object *patcher, dictionary *d);
// A device's project with no document of its own yet (its window kept shut).
RUV_API project *project_newfromdevicepatcher(symbol *name, object *patcher);
RUV_API void project_embed_in_existing_patcher(project *x, object *patcher);
RUV_API void project_setowner(project *x, object *patcher);
// 1 for a device project whose patcher came from a collective (that collective out).
RUV_API long project_is_frozendevice(project *x, object **collective);
RUV_API void project_getplugdevice(project *x, object **out);

RUV_API long project_has_path(project *x);
RUV_API short project_getprojectfolder(project *x);
// The name of the project's folder inside its development or default folder (room for
// MAX_PATH_CHARS); empty when the development folder is the project folder itself.
RUV_API void project_getprojectfoldername(project *x, char *out);
RUV_API short project_get_devpath(project *x);
RUV_API void project_set_devpathtype(project *x, long type);
RUV_API void project_set_devpath(project *x, symbol *path, long rebuild);
RUV_API long project_is_device(project *x);

// The default folders of new projects (device 0) and device projects (device 1).
RUV_API short project_get_defaultpath(project *x);
RUV_API short project_setdefaultpath(short folder, long device);
// The preference's setter: text (room for MAX_PATH_CHARS) in and out.
RUV_API void project_setdefaultpotentialpath(char *text, long device);
RUV_API void project_getdefaultpotentialpath(char *out, long device);
// Deletes the default folder of that kind when it exists and is empty.
RUV_API void project_clean_defaultpath(long device);

// The project of the object handling the current event, or null; *patcher the last
// top-level patcher seen on the way (or null).
RUV_API project *event_getproject(object **patcher);

// The document: a new dictionary the caller owns, and applying one.
RUV_API dictionary *project_serialize(project *x);
RUV_API void project_deserialize(project *x, dictionary *d);
RUV_API dictionary *project_serialize_contents(project *x, long exporting);
RUV_API dictionary *project_serialize_searchpath(project *x);
RUV_API void project_deserialize_contents(project *x, dictionary *d);
RUV_API void project_deserialize_searchpath(project *x, dictionary *d);
// Writes the document to "%s.ruvproj" in the project folder when it differs from what
// was last read or written, unless the project is read-only (a document without
// "readonly" reads as read-only). 0 (also when nothing had to be written), -1 on failure.
RUV_API long project_writeback(project *x);

// The search path and file lookup.
RUV_API long project_searchpath_doadd(project *x, symbol *folder, long recursive, long index, long enabled,
                                      long includeincollective, symbol *label, dictionary *stored);
RUV_API long project_searchpath_validate(symbol *folder, short *path, long *type);
RUV_API void project_searchpath_addself(project *x);
RUV_API void project_searchpath_removeself(project *x);
RUV_API void project_pathcache_rebuild(project *x);
RUV_API void project_pathcache_free(project *x);
RUV_API long project_folder_filtered_impl(project *x, short parent, const char *name, long deep);
RUV_API short project_locatefile_flags(project *x, char *name, short *path, long *type, const long *types,
                                       short count, long *local, long flags);
RUV_API short project_object_locatefile(project *x, char *name, short *path, long *type, const long *types,
                                        short count, long flags);
RUV_API short project_doresolvefile(project *x, char *name, short *path, long frozen);
RUV_API long project_getsearchpath(project *x, long *count, short **paths);

// ---- items -------------------------------------------------------------------------

// A walker over the items: answer 1 to remove and free the item, 2 to stop the walk.
typedef long (*project_itfn)(project *x, dataspec *spec, project_catref *cat, void *data);

// Every item, categories in order and each category from its last key to its first;
// -1 when a walker stopped it, else 0.
RUV_API long project_iterate_specs(project *x, project_itfn fn, void *data);
// 0 and *out set when an item of that name exists (exact key first, else ignoring
// case, category by category), 1 otherwise.
RUV_API long project_itemname_is_unique(project *x, const char *name, dataspec **out);
// The item under that key of that category; with ignorecase set, a key equal but for
// case when the exact one is missing.
RUV_API dataspec *project_spec_from_cat_item_impl(project *x, project_catref *cat, symbol *name,
                                                  long ignorecase);
// The category dictionary (item name to item), made when missing.
RUV_API dictionary *project_category_dictionary(project *x, project_catref *cat);
RUV_API void project_setup_itemdict(project *x);
// The six categories in their fixed order ("patchers", "media", "code", "data",
// "externals", "other"); null past the end.
RUV_API project_catref *project_catref_getindex(long index);
RUV_API project_catref *project_catref_fromname(symbol *name);
RUV_API symbol *project_catref_getname(project_catref *cat);
RUV_API long project_category_accepts_file(project_catref *cat, symbol *kind);
// The first category that takes the kind ("other" takes every kind no other claims).
RUV_API project_catref *project_category_forkind(symbol *kind);

// A new item, not located: without a kind, the kind of the file name or "file".
RUV_API dataspec *project_init_dataspec(project *x, const char *name, const char *kind, long explicit_,
                                        long local, long toplevel, short path);
// A new item, located: marked missing when not found; null when found in a collective.
RUV_API dataspec *project_create_dataspec(project *x, const char *name, const char *kind, long explicit_,
                                          long local, long toplevel, short path);
RUV_API dataspec *project_create_dataspec_forfile(project *x, const char *name, short folder, long explicit_,
                                                  long local, long toplevel, short path);
// The item of a device's own patcher, held inside that patcher.
RUV_API dataspec *project_create_dataspec_forjpatcher(project *x, object *patcher);
// Adds the item to the category of its kind (the dictionary does not own it), watches
// its file and tells the clients "add": 0, or -1 when no category takes the kind.
RUV_API long project_add_dataspec(project *x, dataspec *spec);
// 0 when found: fullname (room for MAX_PATH_CHARS) the located name, *folder its folder.
RUV_API long project_locate_dataspec(project *x, dataspec *spec, char *fullname, short *folder, long *local);
// Frees an item that left its category (its watcher, its dependents, its open
// patcher) and tells the clients "delete".
RUV_API void project_free_dataspec(project *x, dataspec *spec);
// With force, or for an item nothing depends on: the item leaves its category and
// every dependents table, and is freed. Without force an item others depend on only
// becomes implicit.
RUV_API void project_delete_dataspec(project *x, dataspec *spec, long force);
// Moves the item to stand before the one now at that index: 0, or -1.
RUV_API long project_reorderitem(project *x, dictionary *cat, symbol *name, long index);

// A walker: the item named by data (a symbol) no longer depends on this one; answers 1
// for an implicit item left without dependents.
RUV_API long project_itfn_delete_dataspec(project *x, dataspec *spec, project_catref *cat, void *data);

// The category's folder in the project folder, made when missing; 0 without a folder.
RUV_API short project_getpathforcategory(project *x, project_catref *cat);
RUV_API short project_getpathforfilekind(project *x, symbol *kind);
// Copy or move a file into the category folder (handed out in *out): 0, -1.
RUV_API short project_copylocalfile(project *x, project_catref *cat, const char *name, short from,
                                    short *out);
RUV_API short project_movelocalfile(project *x, project_catref *cat, const char *name, short from,
                                    short *out);
// Adds a file of a folder as an explicit item (before the item named `before` when
// given): 0, -1 when nothing was added.
RUV_API long project_add_file(project *x, const char *name, short folder, symbol *before, dataspec **out);
// Adds every file of the folder and its subfolders: 0, -1 when it cannot be opened.
RUV_API long project_addfolder(project *x, short folder);
// The open dialog for several files, each then added.
RUV_API void project_addexistingfiles(project *x);
// The save dialog for a new file (starting in the category's folder when given), the
// file made, added and opened.
RUV_API dataspec *project_do_add_newfile(project *x, project_catref *cat);
// File-usage answers: the file copied into its category folder unless flag bit 0.
RUV_API long project_fileusage_addfiletype(project *x, long flags, const char *name, short folder);
RUV_API long project_fileusage_addfilename(project *x, long flags, const char *name);

// Watches the item's file in that folder (0: where it is found now).
RUV_API void project_watch_dataspec_forfile(project *x, dataspec *spec, short folder);
RUV_API void project_itfn_updatepathids(project *x, dataspec *spec);
RUV_API void project_updatepathids(project *x);
RUV_API void project_freeitemwatchers(project *x);
// Opens the item (a patcher, or its text in the editor); the open patcher or null.
RUV_API object *project_open_dataspec_vis(project *x, dataspec *spec, long show);
RUV_API object *project_open_dataspec(project *x, dataspec *spec);
RUV_API object *project_open_patcher(project *x, const char *name, long show);
// The item's file changed (name), or a watched folder did (empty name).
RUV_API void project_filechanged(project *x, const char *name);
RUV_API void project_deleteitem(project *x, project_catref *cat, symbol *name);
RUV_API long project_setfilewantsglobal(project *x, symbol *name, long flag);
RUV_API long project_filewantsglobal(project *x, symbol *name);
// Dependencies: a patcher item's are the files its patcher uses, implicit items
// whose dependents tables name it.
RUV_API void project_gather_dependencies(project *x, dataspec *spec);
RUV_API void project_update_dependencies(project *x);
RUV_API void project_set_showdependencies(project *x, long on);

// Organising: every file in the folder of its category.
RUV_API long project_organize(project *x, long force);
RUV_API long project_do_organize(project *x, short folder, const char *foldername, long *changed,
                                 const char *duplicates, long force);
RUV_API void project_organize_setup(project *x, long force);
RUV_API void project_filewatchers_start(project *x);
RUV_API void project_filewatchers_stop(project *x);
RUV_API void project_filewatchers_free(project *x);
// Gathers every item's file into the project folder (consolidate 1) or hands items back
// to their global copies (0); what no item claims goes to "_DeletedItems".
RUV_API long project_consolidate(project *x, long consolidate, long snapshot);

// The fields of an item.
RUV_API symbol *dataspec_getname(dataspec *spec);
RUV_API const char *dataspec_getkind(dataspec *spec);
RUV_API short dataspec_getpath(dataspec *spec);

RUV_END_C
