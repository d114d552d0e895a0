// Paths and files: the path table (folders by signed 16-bit path id) and the special
// folders, path names in every style and form, the named path lists (search, help,
// start-up) with the fast path cache, folder walks and file operations, file types,
// kinds and type lists, locating files by name along the paths, the object-name
// table, semantic versions, file usage and the remote path synchronisation client.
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

// Named path lists.
enum {
    PATH_LIST_STARTUP = 0,
    PATH_LIST_SEARCH = 1,
    PATH_LIST_ACTION = 2,  // always empty
    PATH_LIST_HELP = 3,
    PATH_LIST_DEFAULT = 4
};

// Sets up the path table (safe to call more than once).
RUV_API void path_init(void);
// Forgets every folder, the default path and the search path.
RUV_API void path_shutdown(void);

// The id of the default list's first folder (0 while the list is empty), which
// path_setdefault takes back to restore that folder.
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
// Writes the handle's text (line feeds) as the file `name` of the folder with that
// type: into a private file beside it, which then replaces it, so a failed write
// leaves the old file whole. 0, or the error of creating, writing or replacing.
RUV_API long path_writetextfile(const char *name, short path, long type, ruv_handle text);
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

// ---- start-up options and special folders ---------------------------------------

// Reads the options of a command line that concern the path layer (each argument
// starting with "-"; the others are documents and are left alone). "-ruvroot=<dir>"
// roots every folder of the layer (application, resources, home, shared, temporary)
// inside <dir>, for tests. Call before the early start-up; calling it later moves the
// special folders too. Answers the number of options taken.
RUV_API long path_startup_options(long argc, char **argv);
// The same for one root folder; null or "" goes back to the system's folders.
// 0, -1 when the folder is not absolute (the root is then unchanged).
RUV_API short path_setruvroot(const char *folder);
// The root set by -ruvroot (empty when none); room for MAX_PATH_CHARS.
RUV_API void path_getruvroot(char *out);

// The native folders of the layer, by kind; none of them is created here.
enum {
    PATH_FOLDER_APPLICATION = 1,  // the program's folder, "./"
    PATH_FOLDER_RESOURCES,        // application resources and support files, "Q31:/"
    PATH_FOLDER_HOME,             // "~/"
    PATH_FOLDER_PREFERENCES,      // the user's settings
    PATH_FOLDER_USERPRODUCT,      // the user's own Ruv folder
    PATH_FOLDER_DOCUMENTS,
    PATH_FOLDER_DESKTOP,
    PATH_FOLDER_SHARED,  // shared by every user
    PATH_FOLDER_TEMPORARY,
    PATH_FOLDER_CACHE,
    PATH_FOLDER_VSTINFO,   // plug-in info folders in the settings folder,
    PATH_FOLDER_VST3INFO,  //   "Q31_VST:/", "Q31_VST3:/" and "Q31_AU:/"
    PATH_FOLDER_AUINFO
};
// The native path of the folder (room for MAX_PATH_CHARS). 0, -1 for an unknown kind.
RUV_API short path_standardfolder(long which, char *out);

RUV_API short path_getapppath(void);
RUV_API short path_getsupportpath(void);
// The shared folder, found once and remembered; 0 with the error "could not locate
// shared folder" when it does not exist.
RUV_API short path_systemruvfolder(void);
// Each 0 when the folder does not exist.
RUV_API short path_userruvfolder(void);
RUV_API short path_userdocfolder(void);
RUV_API short path_desktopfolder(void);
// The support folder's "examples", 0 when there is none.
RUV_API short path_examplesfolder(void);
// The private temporary folder (made when missing, 0700, never through a link); 0
// when it cannot be made.
RUV_API short path_tempfolder(void);
// The file cache folder (made when missing); 0 when it cannot be made.
RUV_API short ruvcache_getpath(void);
// Records that a cached file was used: its source's full path and date.
RUV_API void ruvcache_usefile(const char *cachedname, const char *sourcepath, uint32_t sourcedate);
// The last recorded use of a cached file. 0, -1 when none.
RUV_API short ruvcache_getusage(const char *cachedname, char *sourcepath, uint32_t *sourcedate);

// ---- folders of the table --------------------------------------------------------

// The last name of the folder and, when asked, its parent's id (0 for the root).
// 0, -1 for an unknown id.
RUV_API short path_getname(short path, char *name, short *parent);
// The id of the subfolder `name` (a plain name) of the folder. 0, non-zero when none.
RUV_API short path_getpath(short path, const char *name, short *newpath);
// Makes (or finds) the subfolder `name` of the folder. 0 and its id, else non-zero.
RUV_API short path_createfolder(short path, const char *name, short *newpath);
// Non-zero when the folder is `ancestor` or inside it.
RUV_API short path_inpath(short path, short ancestor);
// Non-zero when `name` in the folder is a folder; with nopackages 1 a bundle folder
// does not count.
RUV_API short path_namesfolder(short path, const char *name, short nopackages);
// Non-zero when `name` exists in the folder (the folder itself for the empty name).
RUV_API short path_exists(short path, const char *name);

// The system's reference to a file or folder: its absolute native path.
typedef struct _fsref {
    char path[MAX_PATH_CHARS];
} fsref;
RUV_API short path_fromfsref(const fsref *ref);
RUV_API short path_tofsref(short path, const char *name, fsref *ref);
// Finds `name` (a plain name or a relative one) in the folder or its volume; the name
// becomes the last name and *outpath its folder. 0 when found.
RUV_API short path_resolvefile(char *name, short path, short *outpath);
// The same along the default path and the search path.
RUV_API short path_findfile(char *name, short *outpath);

// ---- path names ------------------------------------------------------------------

// Styles and types of path_nameconform.
enum {
    PATH_STYLE_KERNEL = 0,  // "volume:/folders/file"; absolute names as the system writes them
    PATH_STYLE_NATIVE = 1,
    PATH_STYLE_COLON = 2,  // accepted, written as the kernel form
    PATH_STYLE_SLASH = 3
};
enum {
    PATH_TYPE_IGNORE = 0,  // the name as it is, separators conformed
    PATH_TYPE_ABSOLUTE = 1,
    PATH_TYPE_RELATIVE = 2,   // "./" (the application folder)
    PATH_TYPE_BOOT = 3,       // absolute from the root of the file system
    PATH_TYPE_RESOURCES = 4,  // "Q31:/" (the resource folder)
    PATH_TYPE_TILDE = 7,      // "~/" (home)
    PATH_TYPE_DATABASE = 10,  // the file database's form; never fails
    PATH_TYPE_PLUGIN = 11     // "Q31_VST:/", "Q31_VST3:/", "Q31_AU:/"
};
// Writes the name in the style and type asked (at most MAX_PATH_CHARS). An empty
// result means that the type does not apply to the name (a name outside the folder of
// a relative type). 0, non-zero when it cannot be converted (an empty result then).
RUV_API short path_nameconform(const char *src, char *dst, long style, long type);
// The path a file of that name would have in the folder; with check non-zero, -1
// also when it does not exist. 0, -1 for an unknown id.
RUV_API short path_topotentialname(short path, const char *name, char *pathname, short check);
// As path_frompathname when the last name need not exist; non-zero when the folder
// does not resolve.
RUV_API short path_frompotentialpathname(const char *pathname, short *path, char *filename);
// The absolute native path of the file in the folder. 0, non-zero when it cannot be made.
RUV_API short path_toabsolutesystempath(short path, const char *name, char *out);
// A full path name relative to the folder, "/"-separated: "." for the folder itself,
// "./sub/name" inside it, "../name" beside it (out holds MAX_PATH_CHARS). 0; -1 with
// out empty when the id or the name does not convert, or with the name copied
// unchanged when it lies on another volume.
RUV_API short path_torelativepath(short path, const char *fullpath, char *out);
// Resolves a relative name ("." , "..", "./a/b", "../../c", "a/../b") against the
// folder into the found file's name and folder, as path_frompathname does. With
// create set, the missing folders of the name are made first. 0, -1 for an empty
// name, a colon-separated one or a folder without path name.
RUV_API short path_fromrelativepath(short path, const char *relative, char *filename, short *outpath,
                                    long create);
// 1 for a relative name ("." or a name without root or volume), 0 otherwise.
RUV_API short path_isrelativepath(const char *name);
// Splits at the last separator: folder (room for MAX_PATH_CHARS) and name (room for
// MAX_FILENAME_CHARS). 0, -1 when the parts do not fit.
RUV_API short path_splitnames(const char *pathname, char *foldername, char *filename);
// The separator the text uses: '/', or '\\' for a text holding only that one.
RUV_API char path_getseparator(const char *pathname);
// Non-zero (also in *flag) when the name is a path rather than a plain name.
RUV_API short path_namehasseparators(const char *name, short *flag);
// "file://" and the full path of a file found by name or path name, blanks as "%20",
// a "#..." or "?..." suffix kept. 0, -1 when not found.
RUV_API short path_tourl(const char *name, char *out);
// Non-zero when the name is a plain name: not empty, no separator, not "." or "..".
RUV_API short path_isplainname(const char *name);

// ---- search-path lists and the path cache -----------------------------------------

// Adds a folder given by path text (any form path_frompathname reads) to a list.
// 0, -1 when the folder does not resolve.
RUV_API short path_addnamed(long list, const char *pathtext, short recursive, short flags);
// Replaces a list by one folder (with its subfolders when recursive); refuses a root
// folder with "cannot build search path from root directory". 0, -1.
RUV_API short path_build(long list, short path, short recursive);
// The folders of a list in order (up to max), answering their number.
RUV_API long path_getlist(long list, short *paths, long max);
RUV_API void path_setsearchpath(short path, short recursive);
RUV_API void path_sethelppath(short path, short recursive);
RUV_API void path_setactionpath(short path);
// Adds one file (by full path name) to the path cache, or takes it out. 0, -1.
RUV_API short path_addfile(const char *fullpath);
RUV_API short path_removefile(const char *fullpath);
// Each path (symbols or string objects) into the file cache; answers how many.
RUV_API long path_addfiles(struct _atomarray *paths);
// Each folder onto the search path; answers how many were added.
RUV_API long path_addfolders(struct _atomarray *paths);
// Sends the application folder's path with a final separator as a bare selector.
RUV_API void path_sendapppath(object *receiver);
// Posts the lists ("-- startup paths:" ...).
RUV_API void path_printnamed(void);
// Posts one list.
RUV_API void path_printlist(long list);
// Posts what the path cache holds.
RUV_API void path_dumppathcache(void);
// Posts how a name resolves ("pathtest").
RUV_API void path_test(const char *name);
// The search path of the current context (the current event's project's when one
// answers). A new array of ids the caller frees with sysmem_freeptr. 0, -1.
RUV_API short path_getsearchpath_forcontext(long *count, short **paths);
// Saves the search path list to "ruvsearchpaths.ruvpref" in the settings folder and
// reads it back. 0, -1.
RUV_API short path_savesearchpath(void);
RUV_API short path_loadsearchpath(void);

// The fast path cache: every file of its folders by name, so that a lookup needs no
// disk access.
typedef struct _pathcache_fast pathcache_fast;
RUV_API pathcache_fast *pathcache_fast_new(long flags);
RUV_API void pathcache_fast_free(pathcache_fast *cache);
RUV_API short pathcache_fast_addfolder(pathcache_fast *cache, short folder);
RUV_API short pathcache_fast_removefolder(pathcache_fast *cache, short folder);
RUV_API short pathcache_fast_containsfolder(pathcache_fast *cache, short folder);
// 0 when found, with the folder (the first added that holds it) and the type.
RUV_API short pathcache_fast_locatefile(pathcache_fast *cache, const char *name, short *path, long *type,
                                        const long *types, short count);
// Number of files the cache holds.
RUV_API long pathcache_fast_size(pathcache_fast *cache);
// (Re)builds the global search path's cache (start-up does this once the search path
// is known); later folder changes keep it up to date.
RUV_API void path_buildcache(void);
// Forgets the global cache: lookups go to the disk again until the next build.
RUV_API void path_dropcache(void);

// Lookups consult the path cache (1 by default).
RUV_API extern char g_ruv_enablepathcache;
// Non-zero: search-path folders are also looked at on disk when the cache misses.
RUV_API extern char g_ruv_use_slow_but_complete_searching;
// Zero: the current project is not asked for missing files ("searchformissingfiles").
RUV_API extern char g_ruv_searchformissingfiles;

// ---- locating files ----------------------------------------------------------------

// Flags of locatefile_extended_flags.
enum { LOCATEFILE_SKIP_COLLECTIVES = 1, LOCATEFILE_SKIP_PROJECT = 2, LOCATEFILE_SKIP_PATCHERFOLDER = 8 };
// Flags of locatefile_extended_flags_internal.
enum {
    LOCATEFILE_INTERNAL_SKIP_COLLECTIVES = 1,
    LOCATEFILE_INTERNAL_SKIP_PATHS = 2,
    LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER = 8
};

RUV_API short locatefile_extended_flags(char *name, short *path, long *type, const long *typelist,
                                        short count, long flags);
RUV_API short locatefile_extended_flags_internal(char *name, short *path, long *type, const long *typelist,
                                                 short count, long flags);
// The default path only.
RUV_API short path_locatefile_defaultsearchpath(char *name, short *path, long *type, const long *typelist,
                                                short count);
// A folder by name: the support folder, the application folder, the support folder's
// "support", then the search path. 0, else non-zero with the id 0.
RUV_API short path_sysnameinpath(const char *name, short *path);
// The new folder id when the name now resolves elsewhere (or to another name), else 0.
RUV_API short updatepath_pathhaschanged(const char *name, short path);

// Hooks of the subsystems that find files outside the folders of the table. Each
// answers 0 when found (with name, *path and *type set); the project hook answers 1
// when there is no project to ask. A null hook is not asked.
typedef short (*locatefile_hook)(char *name, short *path, long *type, const long *typelist, short count);
RUV_API void locatefile_setcollectivehook(locatefile_hook hook);
RUV_API void locatefile_setprojecthook(locatefile_hook hook);
// The folder of the current event's patcher (0 when none).
typedef short (*locatefile_folderhook)(void);
RUV_API void locatefile_setpatcherfolderhook(locatefile_folderhook hook);
// The current event's project's search path (a new array the caller frees); 0 when one.
typedef short (*locatefile_searchpathhook)(long *count, short **paths);
RUV_API void locatefile_setprojectsearchpathhook(locatefile_searchpathhook hook);

// Volumes: positive path ids name folders that are not on disk (a collective's
// files). Their subsystem registers how a file of a volume is opened and copied out;
// path_opensysfile and path_copytotempfile then accept those ids.
typedef struct _path_volumehandler {
    short (*opensysfile)(short vol, const char *name, sysfile **file);
    // Copies the file out to a temporary file and gives its full path (MAX_PATH_CHARS).
    short (*copytotempfile)(short vol, const char *name, char *fullpath);
} path_volumehandler;
RUV_API void path_setvolumehandler(const path_volumehandler *handler);

// The file index's hooks: told of each folder that joins or leaves the search path and
// of each file added to or removed from the path cache on its own, and when the package
// layer has rebuilt its search paths. The index installs
// them as it opens (the folders already on the search path join at once) and takes
// them away (null) as it closes. Each answers 0 when done.
typedef struct _path_indexhooks {
    long (*addfolder)(short path);
    void (*removefolder)(short path);
    long (*addfile)(const char *fullpath);
    long (*removefile)(const char *fullpath);
    // The package layer rebuilt the package search paths.
    void (*config)(void);
} path_indexhooks;
RUV_API void path_setindexhooks(const path_indexhooks *hooks);

// ---- file information and operations ---------------------------------------------

typedef struct _fileinfo {
    long type;  // four-character type; 'fold' for a folder, 'iLaX' for a bundle
    long creator;
    uint32_t date;  // modification, seconds since 1 January 1904 (UTC)
    long flags;     // PATH_FILEINFO_*
    int64_t size;
} fileinfo;
enum { PATH_FILEINFO_ALIAS = 1, PATH_FILEINFO_FOLDER = 2, PATH_FILEINFO_PACKAGE = 4 };
// Flags of path_extendedfileinfo.
enum { PATH_EXTENDED_FOLLOWALIASES = 1 };
// 0 when the file exists.
RUV_API short path_fileinfo(const char *name, short path, fileinfo *info);
RUV_API short path_extendedfileinfo(const char *name, short path, fileinfo *info, const long *typelist,
                                    short count, short flags);
RUV_API short getfiletype(const char *name, short path, long *type);
// The type, trying the patcher types (a packed message file is 'ruvb').
RUV_API short path_getruvfiletype(const char *name, short path, long *type);
// Seconds since 1 January 1904, UTC; cleared first. 0, -1.
RUV_API short path_getfilemoddate(const char *name, short path, uint32_t *date);
RUV_API short path_getmoddate(short path, uint32_t *date);
RUV_API short path_getfilesize(const char *name, short path, int64_t *size);

RUV_API short path_deletefolder(short parent, const char *name);
// Copies the file `name` of the folder into `destpath` (same name). 0, -1.
RUV_API short path_copyfile(short path, const char *name, short destpath);
RUV_API short path_movefile(short path, const char *name, short destpath);
RUV_API short path_renamefile(const char *name, short path, const char *newname);
// Copies a folder into another under newname (its own name when empty); with flag 1
// an existing folder is replaced. 0 and the copy's id, else non-zero.
RUV_API short path_copyfolder(short from, short to, const char *newname, short flag, short *out);
// Copies the folder's content into the subfolder `name` of `into` (made when missing);
// with replace 1 existing files are replaced. 0, -1.
RUV_API short path_mergefolder(short from, short into, const char *name, short replace);
// Non-zero when the folder holds nothing but hidden entries.
RUV_API short path_folder_is_essentially_empty(short path);
// Copies the file into the temporary folder under a unique name with the same suffix;
// the copy is removed at shutdown. 0, non-zero.
RUV_API short path_copytotempfile(short path, const char *name, short *temppath, char *tempname);
// Removes the temporary copies made so far.
RUV_API void path_removetempfiles(void);

// ---- file-type registry and kinds ---------------------------------------------------

// Flags of registry rows.
enum { FILEFORMAT_FLAG_IMAGE = 2 };
// Adds a row: suffix (with or without the dot), type, flags, description and up to
// `nkinds` kind names.
RUV_API void fileformat_addmulti(const char *suffix, long type, long flags, const char *description,
                                 long nkinds, const char **kinds);
RUV_API void fileformat_add(const char *suffix, long type, long flags, const char *description,
                            const char *kind);
// The application message "fileformat": suffix type [flags] [description] [kinds...].
RUV_API short fileformat_addatoms(long argc, const atom *argv);
// A sniffer looks at the first bytes of a file whose suffix is not registered and
// answers its type, or 0.
typedef long (*fileformat_sniffer)(const char *name, const unsigned char *head, long size);
RUV_API void fileformat_definesniffer(fileformat_sniffer sniffer);
RUV_API void fileformat_shutdown(void);
// The type of a file in a folder: suffix, then sniffers, then the recorded type; 0
// when unknown. With a list, only its types count.
RUV_API short fileformat_filetype(const char *name, short path, long *type, const long *typelist, short count,
                                  long flags);
// The suffix from the last dot (room for MAX_FILENAME_CHARS). 0, -1 when none.
RUV_API short fileformat_suffix(const char *name, char *out);
// Splits at the last "." (a "." in the first position does not count). Either output
// may be null. Non-zero when there is a suffix.
RUV_API short fileformat_divide(const char *name, char *suffix, char *base);
// The suffix of one of the types that the name already ends with; empty when none.
RUV_API short fileformat_typesuffix(const char *name, char *out, const long *typelist, short count);
// The suffixes of a type (up to *count, at most 64; *count becomes their number).
RUV_API short fileformat_typetosuffix(long type, symbol **suffixes, short *count);
// The first suffix of a type; the empty symbol when none.
RUV_API symbol *fileformat_typetofirstsuffix(long type);
// Non-zero when the suffix is registered.
RUV_API short fileformat_subok(const char *suffix);
// Non-zero when the name has no suffix or its (lower-cased) suffix is registered for the type.
RUV_API short fileformat_suffixcouldmap(const char *name, long type);
// Flags of the name's suffix; 0 when unregistered.
RUV_API long fileformat_getflags(const char *name);
// As fileformat_stripsuffix without trying the types' other suffixes.
RUV_API short fileformat_stripsuffixnosub(char *name, const long *types, short count);
// First four characters, padded with blanks.
RUV_API short fileformat_symtofiletype(symbol *sym, long *type);
RUV_API symbol *fileformat_filetypetosym(long type);
// Four characters and a zero (room for 5).
RUV_API void fileformat_typetostring(long type, char *out);
// The description of a type; "" when none. Room for MAX_FILENAME_CHARS.
RUV_API short fileformat_description(long type, char *out);
// Posts the rows ("formats").
RUV_API void fileformat_printlist(void);

// Kinds: a named set of types ("patcher", "audiofile", "imagefile").
RUV_API void filekind_define(const char *kind, long ntypes, const long *types);
// "folder", "file" or the kind of the file. 0, -1 when not registered.
RUV_API short filekind_getname(const char *name, short path, symbol **kind);
// "file", the kind of the suffix, else of the fallback type. 0 when found.
RUV_API short filekind_getname_fromfilename(const char *name, long fallbacktype, symbol **kind);
// The types of a kind (*owned 1: the caller frees the array). Non-zero for an unknown kind.
RUV_API short filekind_getfiletypes(symbol *kind, long *count, long **types, char *owned);
// Sorted kind names; the caller frees the array with sysmem_freeptr.
RUV_API short filekind_getnames(long *count, symbol ***names);
RUV_API void filekind_dump(void);
// Surfaces for kinds come from the drawing layer once it registers a loader.
typedef void *(*filekind_iconloader)(const char *filename);
RUV_API void filekind_seticonloader(filekind_iconloader loader);
RUV_API void *filekind_nametoicon(symbol *kind);

// ---- object-name table, help names ---------------------------------------------------

// Names that start with (prefix 1) or contain (0) the text, in table order; none for
// texts shorter than 2 characters. The caller frees the array with sysmem_freeptr.
RUV_API void nametab_getmatches(const char *text, long *count, symbol ***names, long prefix);
// 1 and the help name (room for 256) when the table knows the name; else "" and 0.
RUV_API long nametab_helpname(char *buffer, symbol *name);
// The file of a help name; null when none.
RUV_API symbol *nametab_filename_for_helpname(symbol *help);
// Help categories: the help name for class names, texts, tags and general topics.
RUV_API void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category);
RUV_API void nametab_definetexthelpcategory(symbol *text, symbol *category);
RUV_API void nametab_definetaghelpcategory(symbol *tag, symbol *category);
RUV_API void nametab_definegeneralhelpcategory(symbol *category);
RUV_API void nametab_definehelpnameforcategory(symbol *category, symbol *helpname);
// The general help names for a class name (its category's help names); a new array
// the caller frees with sysmem_freeptr.
RUV_API void nametab_generalhelpforbox(symbol *classname, long *count, long ignored, symbol ***names);

// ---- file usage -------------------------------------------------------------------------

// Reports one file to the collection being built (the walker bound to "#CX" answers
// "addfile" flags name path).
RUV_API void fileusage_addfile(void *usage, long flags, const char *name, short path);
RUV_API void fileusage_addfilename(void *usage, long flags, const char *name);
RUV_API void fileusage_addfiletype(void *usage, long flags, long type);
RUV_API void fileusage_addpathname(void *usage, long flags, const char *pathname);
RUV_API void fileusage_copyfolder(void *usage, short path, const char *name);
RUV_API void fileusage_makefolder(void *usage, const char *name);
RUV_API void fileusage_addpackage(void *usage, const char *name, object *subfoldernames);

// ---- remote path synchronisation ------------------------------------------------------

// How the client reaches the other process (the remote-call layer registers it).
typedef struct _pathsync_transport {
    // Address of the other process; null when there is none.
    const char *(*remoteurl)(void);
    // A remote object by address and name; null when it cannot be had.
    void *(*get)(const char *address, symbol *name);
    // Sends a typed message to the remote object. 0 on success.
    long (*method_typed)(void *remote, symbol *message, long argc, atom *argv, atom *result);
} pathsync_transport;
RUV_API void remoteruvpathsync_settransport(const pathsync_transport *transport);
// Copies the transport in use into *out: 1, or 0 (and *out emptied) when there is none.
RUV_API long remoteruvpathsync_gettransport(pathsync_transport *out);
// The remote object of the other process (got once, then reused); null when none.
RUV_API void *remoteruvpathsync_getremoteobject(void);
// Sends one path notification: message, the path's name and an integer. 0 when sent.
RUV_API long remoteruvpathsync_notify(symbol *message, const char *pathname, long value);
// Forgets the remote object.
RUV_API void remoteruvpathsync_reset(void);

RUV_END_C
