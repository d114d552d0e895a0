// The snapshot reader: parses a snapshot dictionary from memory or a ".ruvsnap" file,
// tells whether a client of some snapshot types may apply it, and hands out copies of
// its payload or list, reading them from the referenced file when the dictionary
// holds none.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "params/snapshots/snapshot_internal.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/json.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

using namespace snapshots;

namespace {

// Stays null until snapshotreader_makeclass has registered the class. reader_class() fills it on
// demand, so readers can be made before an explicit call to the maker.
ruvclass *g_reader_class = nullptr;

// Frees the dictionary alone: payload and list point into it, so releasing them as well would free
// the same objects twice.
void reader_free(snapshotreader *r)
{
    if (r->dict) object_free(r->dict);
}

}  // namespace

void snapshotreader_makeclass(void)
{
    DeferredMaker making(snapshotreader_makeclass);
    // A repeated call leaves the class that is already registered in place.
    if (!making.first() || g_reader_class) return;
    ruvclass *c = class_new("snapshotreader", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                            reinterpret_cast<method>(reader_free), static_cast<long>(sizeof(snapshotreader)),
                            nullptr, 0);
    class_register(S("nobox"), c);
    g_reader_class = c;
}

namespace {

ruvclass *reader_class()
{
    if (!g_reader_class) snapshotreader_makeclass();
    return g_reader_class;
}

snapshotreader *blank_reader()
{
    auto *r = static_cast<snapshotreader *>(object_alloc(reader_class()));
    if (!r) return nullptr;
    // Symbols start as the empty symbol, not null, so blank() and the getters work on a reader
    // whose dictionary has no origin, subtype or file reference.
    r->filetype = r->type = r->subtype = r->name = r->origin = r->filename = r->folder = empty();
    r->filepos = -1;
    return r;
}

// A symbol (or string) entry that must be there.
bool required_sym(dictionary *d, const char *key, symbol **out)
{
    *out = empty();
    // On failure *out stays the empty symbol, so a partly parsed reader holds no null names.
    if (!dictionary_hasentry(d, S(key))) return false;
    symbol *s = nullptr;
    if (dictionary_getsym(d, S(key), &s) != RUV_ERR_NONE || !s) return false;
    *out = s;
    return true;
}

bool type_in(symbol *type, long count, symbol **types)
{
    // Symbols are interned, so comparing pointers compares names. A null array or a count of 0
    // matches nothing.
    for (long i = 0; types && i < count; ++i)
        if (types[i] == type) return true;
    return false;
}

// Whatever "take" picks out of the referenced file's reader.
template <typename Take>
long from_file(snapshotreader *r, dictionary **out, Take take)
{
    if (blank(r->filename)) return -1;
    // Goes one file deep: "take" reads the fields of the opened reader directly, so a reference
    // stored inside that file is not followed in turn.
    snapshotreader *file = snapshotreader_from_fileref(r);
    if (!file) return -1;
    // "found" belongs to the file's reader and goes away with it, so the clone has to be made
    // before object_free.
    dictionary *found = take(file);
    *out = found ? dictionary_clone(found) : nullptr;
    object_free(file);
    return *out ? 0 : -1;
}

}  // namespace

// Fills r from d without copying d. Payload and list become pointers into d, so d must live as
// long as r, which is why callers pass the dictionary held in r->dict. A failure can leave earlier
// fields set; callers drop the reader on any nonzero result.
long snapshotreader_parse(snapshotreader *r, dictionary *d)
{
    if (!r || !d) return -1;
    atom_long version = 0;
    if (!required_sym(d, "filetype", &r->filetype) || !required_sym(d, "type", &r->type)) return -1;
    if (dictionary_getlong(d, S("version"), &version) != RUV_ERR_NONE) return -1;
    r->version = version;
    atom_long minor = 0;
    dictionary_getdeflong(d, S("minorversion"), &minor, 0);
    r->minorversion = minor;
    // Version 2, which the writer puts in, is the highest accepted; a 3 is refused whatever its
    // minor version.
    if (version > 2) return -1;
    if (!required_sym(d, "name", &r->name)) return -1;
    r->origin = getsym(d, "origin");
    r->subtype = getsym(d, "subtype");
    atom_long zipped = 0;
    dictionary_getdeflong(d, S("snapshot_is_zipped"), &zipped, 0);
    r->zipped = zipped;
    // Null when the entry is missing, which is what later sends the getters to the referenced
    // file.
    r->payload = subdict(d, S("snapshot"));
    r->list = subdict(d, S("snapshotlist"));
    if (dictionary *ref = subdict(d, S("fileref"))) {
        r->filename = getsym(ref, "filename");
        r->folder = getsym(ref, "filepath");
        atom_long pos = -1;
        dictionary_getdeflong(ref, S("filepos"), &pos, -1);
        r->filepos = pos;
    }
    return 0;
}

snapshotreader *snapshotreader_from_dictionary(dictionary *d)
{
    if (!d) return nullptr;
    snapshotreader *r = blank_reader();
    if (!r) return nullptr;
    // Works on its own clone, so the caller keeps d and may change or free it afterwards.
    r->dict = dictionary_clone(d);
    if (!r->dict || snapshotreader_parse(r, r->dict) != 0) {
        object_free(r);
        return nullptr;
    }
    return r;
}

snapshotreader *snapshotreader_from_filename(const char *filename, short path)
{
    if (!filename || !*filename) return nullptr;
    if (!path_exists(path, filename)) return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != 0 || !d) return nullptr;
    snapshotreader *r = blank_reader();
    if (!r) {
        object_free(d);
        return nullptr;
    }
    // The reader takes over d before parsing, so object_free on a failed parse releases the
    // dictionary too. Only the branch above, where no reader exists yet, has to free d by hand.
    r->dict = d;
    if (snapshotreader_parse(r, d) != 0) {
        object_free(r);
        return nullptr;
    }
    return r;
}

snapshotreader *snapshotreader_from_fileref(snapshotreader *r)
{
    if (!r || blank(r->folder) || blank(r->filename)) return nullptr;
    short path = 0;
    char file[MAX_PATH_CHARS] = {};
    const std::string folder = r->folder->name;
    // Joins folder and file name, then splits them into the path id and bare name that
    // snapshotreader_from_filename expects.
    if (path_frompathname((folder + "/" + r->filename->name).c_str(), &path, file) != 0) return nullptr;
    return snapshotreader_from_filename(file, path);
}

snapshotreader *snapshotreader_from_userpath(const char *pathtext, long)
{
    char name[MAX_PATH_CHARS] = {};
    short path = 0;
    long type = 0;
    long types[1] = {kSnapshotType};
    if (pathtext && *pathtext) {
        std::snprintf(name, 512, "%s", pathtext);
        if (locatefile_extended(name, &path, &type, types, 1) != 0) {
            // The suffix is tried only for text without a dot: "warm" is looked up again with
            // kSuffix added, while "warm.v2" fails at once. A dot in a folder name counts as well.
            if (std::strchr(pathtext, '.')) return nullptr;
            std::snprintf(name, 512, "%s%s", pathtext, kSuffix);
            if (locatefile_extended(name, &path, &type, types, 1) != 0) return nullptr;
        }
    } else {
        if (open_dialog(name, &path, &type, types, 1) != 0) return nullptr;
    }
    snapshotreader *r = snapshotreader_from_filename(name, path);
    if (!r) return nullptr;
    char folder[MAX_PATH_CHARS] = {};
    if (path_topathname(path, "", folder) == 0) {
        // Records where the file was really found, in place of any reference saved inside it. The
        // parse has already run, so the reader's fields must be set again to agree with the
        // dictionary.
        snapshot_append_fileref(r->dict, r->name, gensym(name), gensym(folder), r->origin, -1);
        r->filename = gensym(name);
        r->folder = gensym(folder);
        r->filepos = -1;
    }
    return r;
}

long snapshotreader_fitstype(snapshotreader *r, long count, symbol **types, long allowlist)
{
    if (!r) return 0;
    // With allowlist set, a list is judged by its entries instead of by its own type. Missing or
    // unreadable entries put up no objection, so an empty list fits every client.
    if (allowlist && r->type == S("list")) {
        if (!r->list) return 1;
        long n = 0;
        atom *entries = nullptr;
        if (!dictionary_hasentry(r->list, S("entries"))) return 1;
        if (dictionary_getatoms(r->list, S("entries"), &n, &entries) != RUV_ERR_NONE) return 1;
        for (long i = 0; i < n; ++i) {
            object *o = static_cast<object *>(atom_getobj(entries + i));
            // Entries that are not dictionaries, or do not parse as snapshots, are passed over and
            // do not make the list unfit.
            if (!o || object_classname(o) != S("dictionary")) continue;
            snapshotreader *entry = snapshotreader_from_dictionary(as_dict(o));
            if (!entry) continue;
            const bool fits = type_in(entry->type, count, types);
            object_free(entry);
            // One entry of a foreign type is enough: entries of types A and B against the types
            // {A} give 0.
            if (!fits) return 0;
        }
        return 1;
    }
    // Without allowlist a list fits only if "list" itself is among the types.
    return type_in(r->type, count, types) ? 1 : 0;
}

long snapshotreader_getsnapshot(snapshotreader *r, dictionary **out)
{
    if (out) *out = nullptr;
    if (!r || !out) return -1;
    if (r->dict) {
        *out = dictionary_clone(r->dict);
        return *out ? 0 : -1;
    }
    return from_file(r, out, [](snapshotreader *f) { return f->dict; });
}

long snapshotreader_getpayload(snapshotreader *r, dictionary **out)
{
    if (out) *out = nullptr;
    if (!r || !out) return -1;
    // The reader's own payload wins; the file is opened only when the dictionary has none. The
    // caller owns the clone and must free it.
    if (r->payload) {
        *out = dictionary_clone(r->payload);
        return *out ? 0 : -1;
    }
    return from_file(r, out, [](snapshotreader *f) { return f->payload; });
}

long snapshotreader_getlist(snapshotreader *r, dictionary **out)
{
    if (out) *out = nullptr;
    if (!r || !out) return -1;
    if (r->list) {
        *out = dictionary_clone(r->list);
        return *out ? 0 : -1;
    }
    return from_file(r, out, [](snapshotreader *f) { return f->list; });
}

long snapshotreader_haspayload(snapshotreader *r)
{
    // Looks at the dictionary alone and opens no file, so snapshotreader_getpayload can still
    // succeed when this gives 0.
    return r && r->dict && r->payload;
}

long snapshotreader_haslist(snapshotreader *r)
{
    return r && r->dict && r->list;
}

symbol *snapshotreader_getname(snapshotreader *r)
{
    return r ? r->name : empty();
}

symbol *snapshotreader_getorigin(snapshotreader *r)
{
    return r ? r->origin : empty();
}

symbol *snapshotreader_gettype(snapshotreader *r)
{
    return r ? r->type : empty();
}

symbol *snapshotreader_getfileid(snapshotreader *r)
{
    return r && r->dict ? snapshot_getfileid(r->dict) : empty();
}

dictionary *snapshotreader_dictionary(snapshotreader *r)
{
    // Still owned by the reader: callers must not free it or use it after the reader is gone.
    return r ? r->dict : nullptr;
}
