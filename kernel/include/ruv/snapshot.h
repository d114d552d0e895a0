// Snapshots: the stored state of one client object (a patcher, the device-host object)
// with its name, origin, type and subtype, held as a snapshot dictionary in memory and
// in documents, and as JSON text in ".ruvsnap" files. The writer builds dictionaries
// and writes files, the reader parses them, the helpers work on dictionaries directly,
// and a snapshot list gives a client an ordered, undoable list of snapshots.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _snapshotwriter snapshotwriter;
typedef struct _snapshotreader snapshotreader;
typedef struct _snapshotlist snapshotlist;

// ---- writer ------------------------------------------------------------------------

// Null when the type or subtype text is missing. Freed with object_free.
RUV_API snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type,
                                           const char *subtype, char embed);
RUV_API snapshotwriter *snapshotwriter_fromsnapshot(dictionary *d);
RUV_API void snapshotwriter_copyfileref(snapshotwriter *w, dictionary *d);
RUV_API void snapshotwriter_copypayload(snapshotwriter *w, dictionary *d);
RUV_API void snapshotwriter_copylist(snapshotwriter *w, dictionary *d);
RUV_API void snapshotwriter_addpayload(snapshotwriter *w, dictionary *payload);
RUV_API void snapshotwriter_addlist(snapshotwriter *w, dictionary *list);
RUV_API void snapshotwriter_addfileref(snapshotwriter *w, symbol *filename, symbol *folder,
                                       atom_long position);
RUV_API void snapshotwriter_ensure_suffix(snapshotwriter *w);
RUV_API void snapshotwriter_setembed(snapshotwriter *w, char embed);
RUV_API void snapshotwriter_setorigin(snapshotwriter *w, symbol *origin);
RUV_API void snapshotwriter_resetfilename(snapshotwriter *w);
// Fills the writer's own dictionary (with the file reference when asked and a file
// name is set).
RUV_API void snapshotwriter_createdict(snapshotwriter *w, long with_fileref);
// A copy the caller frees, with the file reference. 0.
RUV_API long snapshotwriter_buildtodictionary(snapshotwriter *w, dictionary **out);
// The JSON text without the file reference (a handle the caller frees). 0 or -1.
RUV_API long snapshotwriter_buildtohandle(snapshotwriter *w, ruv_handle *out);
// Writes the file into the folder. 0, or the first failing step's error.
RUV_API long snapshotwriter_saveto(snapshotwriter *w, const char *filename, short path);
// Writes the snapshot file (a free name in the snapshot folder when none is set).
// 0, or -1 with a console error when the file cannot be formed or written.
RUV_API long snapshotwriter_writefilesnapshot(snapshotwriter *w);
// The writer's file name and folder (empty symbols when unset).
RUV_API symbol *snapshotwriter_getfilename(snapshotwriter *w);
RUV_API symbol *snapshotwriter_getfolder(snapshotwriter *w);

// ---- helpers on snapshot dictionaries ----------------------------------------------

RUV_API void snapshot_append_fileref(dictionary *d, symbol *name, symbol *filename, symbol *folder,
                                     symbol *origin, atom_long position);
RUV_API symbol *snapshot_createfileid(const char *filename, short path, symbol *origin, atom_long position);
RUV_API symbol *snapshot_getfileid(dictionary *d);
RUV_API symbol *snapshot_getname(dictionary *d);
RUV_API symbol *snapshot_getorigin(dictionary *d);
RUV_API symbol *snapshot_gettype(dictionary *d);
RUV_API symbol *snapshot_getsubtype(dictionary *d);
RUV_API char snapshot_getembed(dictionary *d);
RUV_API void snapshot_setname(dictionary *d, symbol *name);
RUV_API void snapshot_getfilepathandname(dictionary *d, symbol **folder, symbol **filename);
RUV_API long snapshot_getfilenameandvol(dictionary *d, symbol **filename, short *path);
RUV_API long snapshot_fileexists(dictionary *d);
RUV_API void snapshot_deletefile(dictionary *d);
RUV_API symbol *snapshot_snapshotfolder(void);
RUV_API symbol *snapshot_newname(snapshotwriter *w);
// A snapshot name made into one file name component: no separators, no leading dots.
RUV_API void snapshot_safefilename(const char *name, char *out, long size);
RUV_API long snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, short *folder);

// ---- reader ------------------------------------------------------------------------

RUV_API snapshotreader *snapshotreader_from_dictionary(dictionary *d);
RUV_API snapshotreader *snapshotreader_from_filename(const char *filename, short path);
RUV_API snapshotreader *snapshotreader_from_fileref(snapshotreader *r);
RUV_API snapshotreader *snapshotreader_from_userpath(const char *path, long import);
RUV_API long snapshotreader_parse(snapshotreader *r, dictionary *d);
RUV_API long snapshotreader_fitstype(snapshotreader *r, long count, symbol **types, long allowlist);
RUV_API long snapshotreader_getsnapshot(snapshotreader *r, dictionary **out);
RUV_API long snapshotreader_getpayload(snapshotreader *r, dictionary **out);
RUV_API long snapshotreader_getlist(snapshotreader *r, dictionary **out);
RUV_API long snapshotreader_haspayload(snapshotreader *r);
RUV_API long snapshotreader_haslist(snapshotreader *r);
RUV_API symbol *snapshotreader_getname(snapshotreader *r);
RUV_API symbol *snapshotreader_getorigin(snapshotreader *r);
RUV_API symbol *snapshotreader_gettype(snapshotreader *r);
RUV_API symbol *snapshotreader_getfileid(snapshotreader *r);
// The reader's own dictionary (not a copy).
RUV_API dictionary *snapshotreader_dictionary(snapshotreader *r);

// ---- lists of client objects -------------------------------------------------------

RUV_API snapshotlist *snapshotlist_setup(object *client, symbol *name, symbol *classname, long count,
                                         symbol **types, dictionary *box, char autosave);
// The list of a client, or null.
RUV_API snapshotlist *snapshotlist_get(object *client);
RUV_API long snapshotlist_will_restore(snapshotlist *l);
RUV_API long snapshotlist_initial_restore(snapshotlist *l);
RUV_API void snapshotlist_forceupdatefilesnapshots(snapshotlist *l);
RUV_API void snapshotlist_devalidate_snapshot(snapshotlist *l);
RUV_API void snapshotlist_appendtodictionary(snapshotlist *l, dictionary *d);
RUV_API long snapshotlist_momentary_snapshot(snapshotlist *l, dictionary **out);
RUV_API long snapshotlist_getvalueof(snapshotlist *l, long *count, atom **atoms);
RUV_API long snapshotlist_setvalueof(snapshotlist *l, long count, atom *atoms);
RUV_API void snapshotlist_fileusage(snapshotlist *l, void *usage);
RUV_API void snapshotlist_rewriteorigin(snapshotlist *l, symbol *origin);
RUV_API void snapshotlist_deleteallsnapshots(snapshotlist *l);

RUV_END_C
