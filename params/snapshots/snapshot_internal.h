// What the snapshot reader, writer and list share: their records and small helpers
// on symbols and dictionaries.
#pragma once

#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/snapshot.h"
#include "ruv/symbol.h"

struct _snapshotwriter {
    object ob;
    symbol *name;
    symbol *origin;
    symbol *type;
    symbol *subtype;
    dictionary *built;
    dictionary *payload;
    dictionary *list;
    symbol *filename;
    symbol *folder;
    int64_t filepos;
    char embed;
    char zipped;
};

struct _snapshotreader {
    object ob;
    dictionary *dict;
    dictionary *payload;
    dictionary *list;
    symbol *filetype;
    symbol *type;
    symbol *subtype;
    int64_t version;
    int64_t minorversion;
    symbol *name;
    symbol *origin;
    symbol *filename;
    symbol *folder;
    int64_t filepos;
    int64_t zipped;
};

namespace snapshots {

inline symbol *S(const char *t)
{
    return gensym(t);
}
inline symbol *empty()
{
    return gensym("");
}
inline bool blank(symbol *s)
{
    return !s || !*s->name;
}
inline dictionary *as_dict(object *o)
{
    return reinterpret_cast<dictionary *>(o);
}
// The sub-dictionary under the key, or null.
dictionary *subdict(dictionary *d, symbol *key);
// A symbol entry (a string counts), or the empty symbol.
symbol *getsym(dictionary *d, const char *key);
// A dictionary atom holding a clone of d (null d: nothing appended).
void append_clone(dictionary *into, symbol *key, dictionary *d);

constexpr const char *kSuffix = ".ruvsnap";
constexpr long kSnapshotType = ('r' << 24) | ('v' << 16) | ('@' << 8) | 's';

// Counts the snapshot lists made and freed (from 1), so that a caller may keep the
// list it found for a patcher until the count moves.
uint64_t list_changes();

// Devalidates the list's current snapshot on the main thread, for a value changed on
// another: values changed while a call waits share it.
void devalidate_later(snapshotlist *l);

// The real path of a file or folder (links resolved), or empty when it does not exist.
std::string real_path(const std::string &path);
// The native full path of the snapshot's file, or empty.
std::string snapshot_native_path(dictionary *d);

}  // namespace snapshots

// For a class every instance of which sets up a list: adds the list's messages to the
// class once, so that `snapshotlist_setup` adds none to each instance.
void snapshotlist_addclassmethods(ruvclass *c);

// Make the classes "snapshotreader" and "snapshotwriter" if they are still to be made:
// at the first reader or writer, or when the name is looked up.
void snapshotreader_makeclass(void);
void snapshotwriter_makeclass(void);
