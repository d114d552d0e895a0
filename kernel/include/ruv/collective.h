// Collectives: packed sets of documents and bundles in one ".rvf" file (type 'rv@c').
// An open collective is a volume with a positive path id; its documents are read in
// place through sysfile windows, and copied out only where a file name is needed.
// Writing builds a new collective entry by entry; its directory also remembers, for
// every entry, the file on disk it came from, so conflicts with the disk can be
// counted. Dependency lists gather the files a document uses (through the file-usage
// protocol) and build a collective from them.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// Suffix and type of a collective file.
#define COLLECTIVE_SUFFIX ".rvf"
// Limits of what a collective may hold; larger directories are refused as damaged.
#define COLLECTIVE_MAX_ENTRIES 65536
#define COLLECTIVE_MAX_NAME 255

typedef struct _xpcoll xpcoll;

// Merge actions of an entry.
enum { XPC_MERGE_NONE = 0, XPC_MERGE_USECOLLECTIVE = 2, XPC_MERGE_USEDISK = 3 };

// One document or bundle file of a collective, and what the disk holds under its name.
typedef struct xpcentry {
    char name[COLLECTIVE_MAX_NAME + 1];
    long type;
    int64_t size;     // bytes in the collective
    int64_t date;     // modification date in the collective (seconds since 1904, UTC)
    int64_t offset;   // of its bytes in the collective file
    short diskpath;   // folder of a file of that name on disk, 0 when none
    int64_t diskdate; // 0 when there is no disk file
    int64_t disksize;
    long mergeaction; // XPC_MERGE_*
} xpcentry;

// Opens (or finds open) a collective file: 0-terminated name in the folder. Each open
// counts as a reference. Null after an error line when it cannot be read or is damaged.
RUV_API xpcoll *xpcoll_open(const char *name, short path);
// Drops one reference; the last one closes the collective and frees its volume.
RUV_API void xpcoll_close(xpcoll *x);
RUV_API void xpcoll_reference(xpcoll *x);
RUV_API void xpcoll_dereference(xpcoll *x);
// The volume path id (positive) of an open collective; 0 for null.
RUV_API short xpcoll_getvol(xpcoll *x);
// The open collective of a volume id, or null.
RUV_API xpcoll *xpcoll_fromvol(short vol);
// The collective's file (full path).
RUV_API const char *xpcoll_getfilename(xpcoll *x);

// Entries, in directory order.
RUV_API long xpcoll_getsize(xpcoll *x);
RUV_API xpcentry *xpcoll_getentry(xpcoll *x, long index);
// The entry of that name (and of one of the types; count 0 any), or null.
RUV_API xpcentry *xpcoll_findentry(xpcoll *x, const char *name, const long *types, short count);

// Opens an entry as a read-only window of the collective file. 0 and a handle, or
// -1 (and a null handle) when there is no such entry.
RUV_API short xpcoll_opensysfile(short vol, const char *name, sysfile **file);
// Finds a file by name among the open collectives, the one being loaded first (or by
// a name "<collective>/<entry>"); 0 with the volume id and type, -1 when none has it.
RUV_API short xpcoll_locatefile(char *name, short *path, long *type, const long *types, short count);
// Copies an entry into the temporary folder under a fresh name with the entry's
// suffix; 0 and the file's full path (room for 2,048 bytes), -1 after an error line.
RUV_API short xpcoll_copytotempfile(short vol, const char *name, char *fullpath);

// Opens a dropped collective and loads its first patcher through the data opener of
// 'JSON' documents. 0 when it opened.
RUV_API short xpcoll_opendocument(const char *name, short path);

// Conflicts with the disk: an entry conflicts when a disk file of its name exists and
// the dates differ, or the dates are equal, the entry is no bundle and the sizes differ.
RUV_API short xpcentry_isconflict(const xpcentry *e);
RUV_API long xpcentry_mergeaction(const xpcentry *e);
// Sets the merge action of an entry of the collective (the count becomes stale).
RUV_API void xpcentry_setmergeaction(xpcoll *x, xpcentry *e, long action);
// Entries that conflict and have no merge action yet, counted again when stale (the
// disk is looked at again then).
RUV_API long xpcoll_numconflicts(xpcoll *x);
// Marks the count stale (a folder changed).
RUV_API void xpcoll_setstale(xpcoll *x);
// "dumpxpcolls": posts every open collective and its entries while non-zero.
RUV_API void xpcoll_setdebug(long debug);

// Writing a collective: begin with the file to make, add entries, end to write the
// directory and put the file in place (a temporary file renamed over the old one, so
// a failed write leaves the old collective). Entry names are plain file names.
typedef struct _xpcwriter xpcwriter;
RUV_API xpcwriter *xpcoll_beginwrite(const char *name, short path);
// Adds the file `name` of the folder (its bytes, type and date). 0, -1 after an error line.
RUV_API short xpcoll_addfile(xpcwriter *w, const char *name, short path, long type);
// Adds bytes under an entry name. 0, -1 after an error line (bad or repeated name).
RUV_API short xpcoll_addbytes(xpcwriter *w, const char *entryname, long type, const void *data, int64_t size,
                              int64_t date);
// Writes the directory and finishes the file; frees the writer. 0, -1 after an error line.
RUV_API short xpcoll_endwrite(xpcwriter *w);
// Drops a writer without writing anything.
RUV_API void xpcoll_abortwrite(xpcwriter *w);

// Start-up and shutdown of the collective layer: closing every collective still open.
RUV_API void xpcoll_startup(void);
RUV_API void xpcoll_shutdown(void);

// ---- File usage and dependency lists ----

// Flags of a dependency.
enum { DEPENDENCY_FLAG_EXPLICIT = 1, DEPENDENCY_FLAG_FROMONLYFOLDER = 2 };

// One file a document depends on.
typedef struct dependency_entry {
    symbol *name;
    long type;
    long flags;
    short path;
    int64_t moddate;
    int64_t size;
    symbol *source;  // who reported it (class name of the object), or null
} dependency_entry;

typedef struct _dependencylist dependencylist;

// A dependency list of a root object: its "fileusage" method is called with the list
// (the collection, void *usage) and reports each file with fileusage_addfile
// (ruv/path.h), and each object whose files count too with dependencylist_addobject.
// The classes "dependencylist" and "dependency" (registered on first use, or by the
// init calls at start-up).
RUV_API void dependencylist_initclass(void);
RUV_API void dependency_initclass(void);
RUV_API dependencylist *dependencylist_new(object *root);
RUV_API void dependencylist_free(dependencylist *x);
// Asks the objects again. 0.
RUV_API long dependencylist_refresh(dependencylist *x);
RUV_API long dependencylist_getsize(dependencylist *x);
RUV_API const dependency_entry *dependencylist_getindex(dependencylist *x, long index);
// Objects whose files count too (a patcher reports its boxes' objects).
RUV_API void dependencylist_addobject(void *usage, object *x);
// Builds a collective file of the list's files. 0, -1 after an error line.
RUV_API long dependencylist_buildcollective(dependencylist *x, const char *name, short path);

RUV_END_C
