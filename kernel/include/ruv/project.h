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

RUV_END_C
