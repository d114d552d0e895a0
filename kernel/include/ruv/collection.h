// File collections: named sets of files that the file browser shows as one category,
// a list of file names ("filelist"), a stored search ("query") or a group of further
// collections ("container"). The user's are one ".ruvcoll" file each in the folder
// "collections" of the user's product folder; the factory's are one list file
// ("factory_content.json" in "interfaces"); packages keep theirs in their "collections"
// folders. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _atomarray;

enum {
    COLLECTION_TYPE_UNKNOWN = 0,
    COLLECTION_TYPE_CONTAINER = 1,
    COLLECTION_TYPE_FILELIST = 2,
    COLLECTION_TYPE_QUERY = 4
};

// Where the lookups across places look.
enum { COLLECTION_USER = 1, COLLECTION_FACTORY = 2, COLLECTION_PACKAGES = 4 };

typedef struct _collection t_collection;
typedef struct _collectionlist t_collectionlist;

// Registers "collection", "collectionlist" and "collectionmanager" and binds the one
// manager to "##collectionmanager##". Once, at start-up.
RUV_API void collection_initclass(void);

RUV_API t_collection *collection_new(symbol *name, long type, long argc, atom *argv);
RUV_API symbol *collection_getname(t_collection *x);
RUV_API symbol *collection_gettype(t_collection *x);
// A new atom array of the contents (nested collections as dictionaries) that owns its
// objects.
RUV_API struct _atomarray *collection_getcontents(t_collection *x);
RUV_API struct _atomarray *collection_linklist_toatomarray(linklist *contents);
RUV_API dictionary *collection_todictionary(t_collection *x);
RUV_API t_collection *collection_fromdictionary(dictionary *d);
// Writes "<name>.ruvcoll" into the folder and tells the manager's clients "modified";
// only file lists and queries are written. 0, -1 for a name that can't be a file name.
RUV_API long collection_write(t_collection *x, short folder);

RUV_API t_collectionlist *collectionlist_new(void);
RUV_API void collectionlist_free(t_collectionlist *x);
RUV_API long collectionlist_append(t_collectionlist *x, t_collection *c);
RUV_API long collectionlist_getsize(t_collectionlist *x);
RUV_API t_collection *collectionlist_getindex(t_collectionlist *x, long index);
RUV_API t_collection *collectionlist_getnamed(t_collectionlist *x, symbol *name);
RUV_API t_collection *collectionlist_findbyname(t_collectionlist *x, symbol *name);
RUV_API long collectionlist_write(t_collectionlist *x, const char *filename, short folder);
RUV_API dictionary *collectionlist_todictionary(t_collectionlist *x);
// The names of the list's collections (container members by their path); *names is
// allocated for the caller (sysmem_freeptr).
RUV_API long collectionlist_getnames(t_collectionlist *x, long *count, symbol ***names);
RUV_API t_collectionlist *collectionlist_fromdictionary(dictionary *d);
RUV_API long collectionlist_read(const char *filename, short folder, t_collectionlist **out);
RUV_API void collectionlist_writeindividual(t_collectionlist *x, short folder);

// Lookups in one place: with a list file, in that list; else the ".ruvcoll" files of
// the folder (0: the user's collections folder).
RUV_API t_collection *collection_getnamedinvol(const char *listfile, short folder, const char *name);
RUV_API struct _atomarray *collection_getatomarrayforvol(const char *listfile, short folder);
RUV_API long collection_getnamesinvol(const char *listfile, short folder, long *count, symbol ***names);

// Lookups across the places the flags select, in the order user, factory, packages.
RUV_API long collection_getallnames(struct _atomarray **out, long flags);
RUV_API t_collection *collection_findnamed(symbol *name, long flags);
RUV_API long collection_getall(struct _atomarray **out, long flags);

// Edits of the user's collections. -1 when nothing was done.
RUV_API long collection_updatefromdictionary(dictionary *d);
RUV_API long collection_deletenamed(const char *name);
RUV_API long collection_renamenamed(const char *oldname, const char *newname);

// A new dictionary whose keys are the file names of the collection's members.
RUV_API void collection_maketestdictionary(t_collection *x, dictionary **out);

// The user's collections folder, made when make is non-zero; 0 when it is missing.
RUV_API short collection_userfolder(long make);
// The factory list's folder ("interfaces"), 0 when it is not found.
RUV_API short collection_factoryfolder(void);
// True when the name may be a collection file's name: no "/", "\", "..", control
// characters or leading ".".
RUV_API long collection_nameisvalid(const char *name);

RUV_END_C
