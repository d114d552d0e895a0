// Paths and files: the path table (folders by signed 16-bit path id), the default
// path and the search path, folder walks, file types and type lists, the file-type
// registry, locating files by name along the paths, and the object-name table that
// maps object names to the files that define them.
#pragma once

#include "ruv/core.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// Longest path text and longest file name the path layer reads or writes, each with
// its terminating zero.
#define MAX_PATH_CHARS 2048
#define MAX_FILENAME_CHARS 512

// Path ids. 0 is the default path; folders of the path table have negative ids;
// PATH_NONE is reserved and never resolves.
#define PATH_DEFAULT 0
#define PATH_NONE 32767

// Four-character file types.
#define FILETYPE_FOLDER RUV_FOURCC('f', 'o', 'l', 'd')
#define FILETYPE_TEXT RUV_FOURCC('T', 'E', 'X', 'T')
#define FILETYPE_JSON RUV_FOURCC('J', 'S', 'O', 'N')
#define FILETYPE_BUNDLE RUV_FOURCC('i', 'L', 'a', 'X')
#define FILETYPE_COLLECTIVE RUV_FOURCC('r', 'v', '@', 'c')
#define FILETYPE_DEVICE RUV_FOURCC('v', 'r', 'v', 'd')
#define FILETYPE_MESSAGES RUV_FOURCC('r', 'u', 'v', 'b')

// Kind bits of typelist_make.
enum {
    TYPELIST_PATCHERS = 1,      // patcher documents
    TYPELIST_EXTERNALS = 2,     // bundles ('iLaX')
    TYPELIST_COLLECTIVES = 4,   // 'rv@c'
    TYPELIST_DEVICES = 8,       // 'vrvd'
    TYPELIST_SNAPSHOTS = 16,    // 'rv@s'
    TYPELIST_GENPATCHERS = 32,  // 'yDSP', 'yTZL'
    TYPELIST_SNIPPETS = 64      // 'rSnp'
};
// Room a caller gives typelist_make.
#define TYPELIST_SIZE 32

// Path lists of path_remove.
enum { PATH_LIST_STARTUP = 0, PATH_LIST_SEARCH = 1, PATH_LIST_HELP = 3 };

// Sets up the path table (safe to call more than once).
RUV_API void path_init(void);
// Forgets every folder, the default path and the search path.
RUV_API void path_shutdown(void);

// The default path id (0) and the folder it stands for.
RUV_API short path_getdefault(void);
// Makes the folder `path` (and with recursive 1 its subfolders) the default path.
// 0, or -1 for an id the table does not know.
RUV_API short path_setdefault(short path, short recursive);

// Full path name of `name` in the folder, of the folder itself for the empty name.
// `fullpath` has room for MAX_PATH_CHARS. 0, non-zero for an unknown id.
RUV_API short path_topathname(short path, const char *name, char *fullpath);

// Folder path id and file name (empty for a folder) of an absolute path name. The
// folder gets an id when it has none. 0, -1 when the name does not resolve.
RUV_API short path_frompathname(const char *pathname, short *path, char *filename);

// Adds the folder (and with recursive 1 its subfolders) to the search path.
// 0, -1 for an unknown id or a folder that cannot be read.
RUV_API short path_addpath(short path, short recursive, short flags);
// Removes a folder (and with children 1 the folders added under it) from a path
// list; only the search path list exists so far. 0, -1 when it was not there.
RUV_API short path_remove(short list, short path, short children);
// Non-zero when the folder is on the search path.
RUV_API short path_insearchpath(short path);
// The search path in order: the number of folders, and up to `max` ids.
RUV_API long path_getsearchpath(short *paths, long max);

// Folder walk in name order, hidden entries left out. The next entry's name (room
// for MAX_FILENAME_CHARS) and type: 'fold' for a folder, 'iLaX' for a bundle folder,
// the registered type of a file's suffix, 0 when the suffix is not registered.
// With descend non-zero, a folder's entries follow it, named "folder/entry".
// Non-zero while there are entries.
RUV_API void *path_openfolder(short path);
RUV_API short path_foldernextfile(void *folder, long *filetype, char *name, short descend);
RUV_API void path_closefolder(void *folder);

// Fills `types` (room for TYPELIST_SIZE) with the types of the kinds asked.
RUV_API void typelist_make(long *types, long kinds, short *count);
// Non-zero when the type is in the list (a count of 0 includes every type).
RUV_API short typelist_included(long type, const long *types, short count);

// File-type registry: suffixes (with the dot) and their four-character types.
RUV_API void fileformat_init(void);
// The type registered for the name's suffix. 0, -1 when none is registered.
RUV_API short fileformat_type(const char *name, long *type);
// Removes, in place, a suffix registered for one of the types (any registered suffix
// when count is 0). Non-zero when a suffix was removed.
RUV_API short fileformat_stripsuffix(char *name, const long *types, short count);

// Finds a file by name (or by a full path name) among the types listed (any type
// when count is 0): the default path, then the search path. 0 when found, with the
// folder's id, the file's type and `name` replaced by the found name; non-zero when
// not found. `name` has room for MAX_PATH_CHARS.
RUV_API short locatefile_extended(char *name, short *path, long *type, const long *typelist, short count);
// Finds a file of any type. 0 when found, with its name (room for MAX_FILENAME_CHARS)
// and folder id.
RUV_API short locateanyfile(const char *name, char *foundname, short *path);
// The search-path folder whose last name is `name`. 0 when found.
RUV_API short nameinpath(const char *name, short *path);

// Object-name table: object name -> file that defines it and its help name (the
// empty symbol or null: the file name).
RUV_API void nametab_add(symbol *objectname, symbol *filename, symbol *helpname, long flags);
// 1 and the file name (at most 512 bytes) when the table maps the class name to a
// different file; else the class name and 0.
RUV_API long nametab_filename(char *out, symbol *classname);
// 1 and the first object name the table knows for the file; else the file name
// without its suffix and 0.
RUV_API long nametab_objectname(const char *file, symbol **out);
// Adds to the current install record's aliases every object name listed for the
// file that no "box" class has yet (ignoring case). Answers 0.
RUV_API long nametab_makealiases(symbol *filename);

// Permissions of path_opensysfile.
enum { READ_PERM = 1, WRITE_PERM = 2, RW_PERM = 3 };

// Opens an existing file of the folder: permission READ_PERM, WRITE_PERM or RW_PERM
// (0 reads). An absolute name is opened as it stands; a relative name (also one
// holding folders, as folder walks give them) is taken inside the folder. 0 and a
// handle positioned at the start; otherwise a non-zero code (the system's error number,
// -1 for an unknown id or a bad argument), a null handle and g_ruv_file_error set.
RUV_API short path_opensysfile(const char *name, short path, sysfile **handle, short permission);
// Creates the file, or opens and empties an existing one, for writing, and records its
// four-character type (unless g_ruv_notypeinfo). A plain name is made in the folder;
// an absolute name as it stands; a relative name holding folders is resolved from the
// default path. The folder must exist. 0 and a handle, or a non-zero code, a null
// handle and g_ruv_file_error set.
RUV_API short path_createsysfile(const char *name, short path, long type, sysfile **handle);
// Deletes the file `name` of the folder. 0, or -1 (also for an unknown id or a folder).
RUV_API short path_deletefile(const char *name, short path);
// Replaces the file `target` of the folder by the file `source` of the same folder
// (renamed over it, so a reader sees the old file or the new one, never half of one),
// recording the type when target did not exist. Equal names do nothing. 0, or an error
// code after posting "%s: error %d renaming file", "%s: file is read-only" or
// "%s: error %d creating file" (with the target name).
RUV_API short path_overwritefile(const char *source, short path, const char *target, long type);
// Remembers the file about to be replaced by a save (a null or empty name forgets it);
// path_getexistingfile gives it back (0, or -1 when none is remembered).
RUV_API void path_setexistingfile(const char *name, short path);
RUV_API short path_getexistingfile(char *name, short *path);
// The four-character type recorded for a file when it was created; 0 when none.
RUV_API long path_getfiletypecode(const char *name, short path);

// Semantic versions: "major.minor.patch" with an optional "-" pre-release and an
// optional "+" metadata part.
#define SEMVER_PARTCHARS 128
typedef struct semver {
    long major;
    long minor;
    long patch;
    char prerelease[SEMVER_PARTCHARS];
    char metadata[SEMVER_PARTCHARS];
} semver;
// 0, or -1 when the text is not a valid version (or a part is longer than the record holds).
RUV_API short semver_parse(const char *text, semver *version);
// By major, minor, patch, then pre-release (a version without one is newer) and
// metadata: 1 when a is newer, -1 when older, 0 when equal.
RUV_API short semver_compare(const semver *a, const semver *b);

// Created files get no type record when non-zero.
RUV_API extern char g_ruv_notypeinfo;

// The file layer's last error.
RUV_API extern long g_ruv_file_error;

RUV_END_C
