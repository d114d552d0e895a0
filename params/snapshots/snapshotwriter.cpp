// The snapshot writer: builds snapshot dictionaries from a name, origin, type and
// payload (or a whole list), with or without the reference to the file that holds
// them, and writes ".ruvsnap" files; and the helpers that read and change snapshot
// dictionaries directly (file references, file ids, the snapshot folder, free file
// names, deleting a snapshot's file).
#include <limits.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "kernel/objects/class_internal.h"
#include "params/snapshots/snapshot_internal.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/json.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/ruvdb.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

namespace snapshots {

// The result is still part of d, so callers must not free it and must clone whatever should
// outlive d.
dictionary *subdict(dictionary *d, symbol *key)
{
    object *o = nullptr;
    if (!d || dictionary_getdictionary(d, key, &o) != RUV_ERR_NONE || !o) return nullptr;
    return as_dict(o);
}

symbol *getsym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    // A missing or unreadable entry gives the empty symbol instead of null, so callers can read
    // ->name without a test.
    if (!d || !dictionary_hasentry(d, S(key))) return empty();
    if (dictionary_getsym(d, S(key), &s) != RUV_ERR_NONE || !s) return empty();
    return s;
}

void append_clone(dictionary *into, symbol *key, dictionary *d)
{
    // A null d adds no key at all, and the reader takes a missing key as the sign to look in the
    // referenced file.
    if (!into || !d) return;
    // The copy becomes part of "into", while the original stays with its owner; each can then be
    // freed on its own.
    if (dictionary *copy = dictionary_clone(d))
        dictionary_appenddictionary(into, key, reinterpret_cast<object *>(copy));
}

std::string real_path(const std::string &path)
{
    if (path.empty()) return {};
    char buffer[PATH_MAX];
    // realpath resolves links and needs the path to exist, so a file not yet written gives an
    // empty string.
    if (!realpath(path.c_str(), buffer)) return {};
    return buffer;
}

std::string snapshot_native_path(dictionary *d)
{
    symbol *name = nullptr;
    short path = 0;
    // Goes from the stored reference to a path id and name, and from there to a system path. An
    // empty string means that the reference is absent or one of the two steps failed.
    if (snapshot_getfilenameandvol(d, &name, &path) != 0 || blank(name)) return {};
    char native[MAX_PATH_CHARS] = {};
    if (path_toabsolutesystempath(path, name->name, native) != 0) return {};
    return native;
}

}  // namespace snapshots

using namespace snapshots;

namespace {

ruvclass *g_writer_class = nullptr;

// The writer owns all three dictionaries separately, unlike the reader, whose payload and list are
// parts of one.
void writer_free(snapshotwriter *w)
{
    if (w->built) object_free(w->built);
    if (w->payload) object_free(w->payload);
    if (w->list) object_free(w->list);
}

}  // namespace

void snapshotwriter_makeclass(void)
{
    DeferredMaker making(snapshotwriter_makeclass);
    if (!making.first() || g_writer_class) return;
    ruvclass *c = class_new("snapshotwriter", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                            reinterpret_cast<method>(writer_free), static_cast<long>(sizeof(snapshotwriter)),
                            nullptr, 0);
    class_register(S("nobox"), c);
    g_writer_class = c;
}

namespace {

ruvclass *writer_class()
{
    if (!g_writer_class) snapshotwriter_makeclass();
    return g_writer_class;
}

bool has_dot(const char *t)
{
    // Any dot counts as an extension, not just kSuffix, so "lead.v2" is left without a suffix.
    return t && std::strchr(t, '.') != nullptr;
}

// Folder + "/" + name, each bounded.
std::string joined(symbol *folder, symbol *name)
{
    std::string f(folder->name, strnlen(folder->name, MAX_PATH_CHARS));
    std::string n(name->name, strnlen(name->name, MAX_PATH_CHARS));
    std::string all = f + "/" + n;
    // Leaves room for the terminating zero in the MAX_PATH_CHARS buffers used with these paths.
    if (all.size() >= MAX_PATH_CHARS) all.resize(MAX_PATH_CHARS - 1);
    return all;
}

// The folder's path id from its path name symbol; 0 when it does not resolve.
short folder_id(symbol *folder)
{
    if (blank(folder)) return 0;
    short path = 0;
    char file[MAX_PATH_CHARS] = {};
    // A path ending in "a/b" may come back as folder a with "b" as the file part, and b is then
    // looked up as a subfolder of a.
    if (path_frompathname(folder->name, &path, file) != 0) return 0;
    if (*file) {
        // A folder given by its own name: resolve it as a subfolder.
        short sub = 0;
        if (path_getpath(path, file, &sub) != 0) return 0;
        path = sub;
    }
    return path;
}

}  // namespace

snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type, const char *subtype,
                                   char embed)
{
    // Type and subtype are required, while a null name or origin becomes the empty symbol. The
    // writer can therefore use ->name on its symbols without testing them.
    if (!type || !subtype) return nullptr;
    auto *w = static_cast<snapshotwriter *>(object_alloc(writer_class()));
    if (!w) return nullptr;
    w->name = name ? name : empty();
    w->origin = origin ? origin : empty();
    w->type = gensym(type);
    w->subtype = gensym(subtype);
    w->built = dictionary_new();
    w->filename = empty();
    w->folder = empty();
    w->filepos = -1;
    w->embed = embed;
    return w;
}

snapshotwriter *snapshotwriter_fromsnapshot(dictionary *d)
{
    if (!d) return nullptr;
    // The snapshot_get helpers give empty symbols for missing entries, so ->name can be read even
    // from a sparse dictionary. What d lacks simply stays unset in the writer.
    snapshotwriter *w =
        snapshotwriter_new(snapshot_getname(d), snapshot_getorigin(d), snapshot_gettype(d)->name,
                           snapshot_getsubtype(d)->name, snapshot_getembed(d));
    if (!w) return nullptr;
    snapshotwriter_copyfileref(w, d);
    snapshotwriter_copypayload(w, d);
    snapshotwriter_copylist(w, d);
    return w;
}

void snapshotwriter_copyfileref(snapshotwriter *w, dictionary *d)
{
    if (!w || !d) return;
    dictionary *ref = subdict(d, S("fileref"));
    // Without a reference in d the writer keeps the one it has.
    if (!ref) return;
    w->filename = getsym(ref, "filename");
    w->folder = getsym(ref, "filepath");
    atom_long pos = -1;
    dictionary_getdeflong(ref, S("filepos"), &pos, -1);
    w->filepos = pos;
}

void snapshotwriter_copypayload(snapshotwriter *w, dictionary *d)
{
    if (!w || !d) return;
    // Goes through a reader so that a payload held only in the referenced file is loaded too. A
    // dictionary that does not parse leaves the writer unchanged.
    snapshotreader *r = snapshotreader_from_dictionary(d);
    if (!r) return;
    dictionary *payload = nullptr;
    snapshotreader_getpayload(r, &payload);
    // The payload is already a separate clone, so the reader can go before it is used.
    object_free(r);
    if (!payload) return;
    if (w->payload) object_free(w->payload);
    w->payload = payload;
}

void snapshotwriter_copylist(snapshotwriter *w, dictionary *d)
{
    if (!w || !d) return;
    snapshotreader *r = snapshotreader_from_dictionary(d);
    if (!r) return;
    dictionary *list = nullptr;
    // Like the payload, the list may come from the referenced file; when none is found the old
    // list stays.
    snapshotreader_getlist(r, &list);
    object_free(r);
    if (!list) return;
    if (w->list) object_free(w->list);
    w->list = list;
}

void snapshotwriter_addpayload(snapshotwriter *w, dictionary *payload)
{
    if (!w || !payload) return;
    // Cloning before freeing keeps the old payload if the clone fails, and makes it possible to
    // pass the writer's own payload.
    dictionary *copy = dictionary_clone(payload);
    if (!copy) return;
    if (w->payload) object_free(w->payload);
    w->payload = copy;
}

void snapshotwriter_addlist(snapshotwriter *w, dictionary *list)
{
    if (!w || !list) return;
    dictionary *copy = dictionary_clone(list);
    // The old list is given up only once its replacement exists.
    if (!copy) return;
    if (w->list) object_free(w->list);
    w->list = copy;
}

void snapshotwriter_ensure_suffix(snapshotwriter *w)
{
    // Running this twice changes nothing, since the name has a dot after the first time. A blank
    // name stays blank and so still counts as missing for snapshotwriter_writefilesnapshot.
    if (!w || blank(w->filename) || has_dot(w->filename->name)) return;
    w->filename = gensym((std::string(w->filename->name) + kSuffix).c_str());
}

void snapshotwriter_addfileref(snapshotwriter *w, symbol *filename, symbol *folder, atom_long position)
{
    if (!w) return;
    w->filename = filename ? filename : empty();
    w->folder = folder ? folder : empty();
    w->filepos = position;
    snapshotwriter_ensure_suffix(w);
}

void snapshotwriter_setembed(snapshotwriter *w, char embed)
{
    if (w) w->embed = embed;
}

void snapshotwriter_setorigin(snapshotwriter *w, symbol *origin)
{
    if (w) w->origin = origin ? origin : empty();
}

void snapshotwriter_resetfilename(snapshotwriter *w)
{
    // The next snapshotwriter_writefilesnapshot then picks a fresh free name instead of writing
    // over the earlier file.
    if (w) w->filename = empty();
}

symbol *snapshotwriter_getfilename(snapshotwriter *w)
{
    return w ? w->filename : empty();
}

symbol *snapshotwriter_getfolder(snapshotwriter *w)
{
    return w ? w->folder : empty();
}

// Rebuilds w->built from the writer's fields on every call, so changes made directly to the built
// dictionary are lost. The entries have to satisfy snapshotreader_parse, which insists on
// filetype, type, version and name.
void snapshotwriter_createdict(snapshotwriter *w, long with_fileref)
{
    if (!w) return;
    if (!w->built) w->built = dictionary_new();
    dictionary *d = w->built;
    dictionary_clear(d);
    dictionary_appendsym(d, S("filetype"), S("Q31Snapshot"));
    // Must not exceed the highest version snapshotreader_parse accepts, or the reader would refuse
    // what is written here.
    dictionary_appendlong(d, S("version"), 2);
    dictionary_appendlong(d, S("minorversion"), 0);
    dictionary_appendsym(d, S("name"), w->name);
    dictionary_appendsym(d, S("origin"), w->origin);
    dictionary_appendsym(d, S("type"), w->type);
    dictionary_appendsym(d, S("subtype"), w->subtype);
    dictionary_appendlong(d, S("embed"), w->embed ? 1 : 0);
    // Written only when set; the reader takes a missing entry as 0.
    if (w->zipped) dictionary_appendlong(d, S("snapshot_is_zipped"), 1);
    append_clone(d, S("snapshot"), w->payload);
    append_clone(d, S("snapshotlist"), w->list);
    if (with_fileref && !blank(w->filename))
        snapshot_append_fileref(d, w->name, w->filename, w->folder, w->origin, w->filepos);
}

long snapshotwriter_buildtodictionary(snapshotwriter *w, dictionary **out)
{
    if (out) *out = nullptr;
    if (!w || !out) return 0;
    // The caller gets a clone because w->built is cleared and refilled by the next build.
    snapshotwriter_createdict(w, 1);
    *out = dictionary_clone(w->built);
    return 0;
}

long snapshotwriter_buildtohandle(snapshotwriter *w, ruv_handle *out)
{
    if (out) *out = nullptr;
    if (!w || !out) return -1;
    // Text meant for a file carries no file reference, so it does not record a location that would
    // be wrong once the file is moved.
    snapshotwriter_createdict(w, 0);
    jsonwriter *j = jsonwriter_new();
    if (!j) return -1;
    long err = jsonwriter_writedictionary(j, w->built);
    if (err == 0) {
        jsonwriter_getoutput(j, out);
        // Detaching hands the text over to the caller, who frees it with sysmem_freehandle; it has
        // to happen before the writer object is freed.
        jsonwriter_detachoutput(j, 1);
    }
    object_free(j);
    return *out ? err : -1;
}

long snapshotwriter_saveto(snapshotwriter *w, const char *filename, short path)
{
    if (!w || !filename || !*filename) return -1;
    ruv_handle text = nullptr;
    long err = snapshotwriter_buildtohandle(w, &text);
    if (err != 0 || !text) return err ? err : -1;
    // Written beside the file and renamed over it, so a failed write leaves an older
    // file whole.
    const std::string temp = std::string(".") + filename + ".tmp";
    sysfile *f = nullptr;
    // The temporary file sits in the same folder as the target: "a.x" is first written as
    // ".a.x.tmp".
    err = path_createsysfile(temp.c_str(), path, kSnapshotType, &f);
    if (err == 0 && f) {
        // The handle holds zero-terminated text, so its length comes from strlen; the zero itself
        // is not written.
        sysfile_offset count = static_cast<sysfile_offset>(std::strlen(*text));
        err = sysfile_write(f, &count, *text);
        if (err == 0) err = sysfile_seteof(f, count);
        // The file is closed before it takes the place of the target, and on failures too, so that
        // the temporary can be deleted.
        sysfile_close(f);
        if (err == 0) err = path_overwritefile(temp.c_str(), path, filename, kSnapshotType);
        if (err != 0) path_deletefile(temp.c_str(), path);
    } else if (err == 0) {
        // No error but no file either still has to count as a failure.
        err = -1;
    }
    sysmem_freehandle(text);
    return err;
}

// Settles name, folder and suffix in that order, then saves. What it picks is stored in the
// writer, so a second call writes to the same file unless snapshotwriter_resetfilename comes
// between.
long snapshotwriter_writefilesnapshot(snapshotwriter *w)
{
    if (!w) return -1;
    if (blank(w->filename)) {
        // With a blank folder, snapshot_newname searches the snapshot folder, the same default
        // that is filled in below, so the free name is free where the file will go.
        w->filename = snapshot_newname(w);
        w->filepos = -1;
    }
    if (blank(w->folder)) w->folder = snapshot_snapshotfolder();
    snapshotwriter_ensure_suffix(w);
    // snapshot_newname gives an empty name when the folder does not resolve, which ends up here.
    if (blank(w->filename) || blank(w->folder)) {
        error("snapshot: no folder for the snapshot file of %s", w->name->name);
        return -1;
    }
    const std::string full = joined(w->folder, w->filename);
    short path = 0;
    char name[MAX_PATH_CHARS] = {};
    // Resolves a path whose file need not exist yet.
    if (path_frompotentialpathname(full.c_str(), &path, name) != 0 || !*name) {
        error("snapshot: cannot write %s", full.c_str());
        return -1;
    }
    const long err = snapshotwriter_saveto(w, name, path);
    if (err != 0) {
        error("snapshot: error %ld writing %s", err, full.c_str());
        return -1;
    }
    return 0;
}

// ---- helpers ----

void snapshot_append_fileref(dictionary *d, symbol *name, symbol *filename, symbol *folder, symbol *origin,
                             atom_long position)
{
    if (!d) return;
    if (!name) name = empty();
    if (!filename) filename = empty();
    if (!folder) folder = empty();
    if (!origin) origin = empty();
    dictionary *ref = dictionary_new();
    dictionary_appendsym(ref, S("name"), name);
    dictionary_appendsym(ref, S("filename"), filename);
    char conformed[MAX_PATH_CHARS] = {};
    // A blank folder is stored as an empty string rather than being conformed.
    if (!blank(folder)) path_nameconform(folder->name, conformed, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
    dictionary_appendstring(ref, S("filepath"), conformed);
    dictionary_appendlong(ref, S("filepos"), position);
    // The id is fixed at this moment from file, folder, origin and position; changing any of them
    // later requires a new reference.
    dictionary_appendsym(ref, S("snapshotfileid"),
                         snapshot_createfileid(filename->name, folder_id(folder), origin, position));
    dictionary_appenddictionary(d, S("fileref"), reinterpret_cast<object *>(ref));
}

// Hashes the full path, origin and decimal position joined without separators: "/x/a", "synth" and
// -1 give the MD5 of "/x/asynth-1". Moving the file changes its id, and changing this order would
// break the match with ids already stored.
symbol *snapshot_createfileid(const char *filename, short path, symbol *origin, atom_long position)
{
    char full[MAX_PATH_CHARS] = {};
    path_topotentialname(path, filename ? filename : "", full, 0);
    std::string text = full;
    text += origin ? origin->name : "";
    text += std::to_string(static_cast<long long>(position));
    char *digest = nullptr;
    if (md5_hash(text.data(), static_cast<long>(text.size()), &digest) != 0 || !digest) return empty();
    symbol *id = gensym(digest);
    sysmem_freeptr(digest);
    return id;
}

symbol *snapshot_getfileid(dictionary *d)
{
    dictionary *ref = subdict(d, S("fileref"));
    // Reads the stored id without computing it again.
    return ref ? getsym(ref, "snapshotfileid") : empty();
}

symbol *snapshot_getname(dictionary *d)
{
    return getsym(d, "name");
}

symbol *snapshot_getorigin(dictionary *d)
{
    return getsym(d, "origin");
}

symbol *snapshot_gettype(dictionary *d)
{
    return getsym(d, "type");
}

symbol *snapshot_getsubtype(dictionary *d)
{
    return getsym(d, "subtype");
}

char snapshot_getembed(dictionary *d)
{
    atom_long embed = 0;
    if (d) dictionary_getdeflong(d, S("embed"), &embed, 0);
    // Only the low byte survives: 1 stays 1, but 256 would become 0.
    return static_cast<char>(embed & 0xff);
}

void snapshot_setname(dictionary *d, symbol *name)
{
    // Touches the top-level name only; the copy inside the file reference stays as it was.
    if (d && name) dictionary_appendsym(d, S("name"), name);
}

void snapshot_getfilepathandname(dictionary *d, symbol **folder, symbol **filename)
{
    dictionary *ref = subdict(d, S("fileref"));
    // Either output may be null. Without a reference both come back as the empty symbol.
    if (folder) *folder = ref ? getsym(ref, "filepath") : empty();
    if (filename) *filename = ref ? getsym(ref, "filename") : empty();
}

long snapshot_getfilenameandvol(dictionary *d, symbol **filename, short *path)
{
    // The outputs are reset first and filled only on success, so an error leaves an empty name and
    // path 0.
    if (filename) *filename = empty();
    if (path) *path = 0;
    symbol *folder = nullptr, *name = nullptr;
    snapshot_getfilepathandname(d, &folder, &name);
    if (blank(name)) return -1;
    const std::string full = joined(folder, name);
    short found = 0;
    char file[MAX_PATH_CHARS] = {};
    const short err = path_frompathname(full.c_str(), &found, file);
    if (err != 0) return err;
    if (filename) *filename = gensym(file);
    if (path) *path = found;
    return 0;
}

long snapshot_fileexists(dictionary *d)
{
    // Existence is judged by whether the stored reference resolves to a path.
    return snapshot_getfilenameandvol(d, nullptr, nullptr) == 0;
}

void snapshot_deletefile(dictionary *d)
{
    symbol *name = nullptr;
    short path = 0;
    if (snapshot_getfilenameandvol(d, &name, &path) != 0 || blank(name)) return;
    char full[MAX_PATH_CHARS] = {};
    // The full path is taken while the file still exists. The database entry is removed only if
    // the deletion worked, so a file that could not be deleted stays listed.
    path_topathname(path, name->name, full);
    if (path_deletefile(name->name, path) == 0) ruvdb_removefile(full);
}

symbol *snapshot_snapshotfolder()
{
    short folder = 0;
    // Prefers "Snapshots" in the user's folder, creating it on first use. If there is no user
    // folder or the creation fails, the desktop is used, and the result is empty if that is
    // missing too.
    if (short user = path_userruvfolder()) {
        if (path_getpath(user, "Snapshots", &folder) != 0) {
            folder = 0;
            const short err = path_createfolder(user, "Snapshots", &folder);
            if (err != 0) {
                error("could not create '%s' folder in the Ruv folder (%i)", "Snapshots",
                      static_cast<int>(err));
                folder = 0;
            }
        }
    }
    if (!folder) folder = path_desktopfolder();
    if (!folder) return empty();
    char full[MAX_PATH_CHARS] = {};
    if (path_topathname(folder, "", full) != 0) return empty();
    return gensym(full);
}

void snapshot_safefilename(const char *name, char *out, long size)
{
    if (!out || size < 2) return;
    std::string safe;
    for (const char *p = name ? name : ""; *p; ++p) {
        const char c = *p;
        // Separators and control characters become underscores: "../a:b" turns into ".._a_b", and
        // stripping the leading dots leaves "_a_b".
        safe += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    }
    const size_t first = safe.find_first_not_of('.');
    safe = first == std::string::npos ? std::string() : safe.substr(first);
    // A name of nothing but dots, or none at all, still needs a usable file name.
    if (safe.empty()) safe = "snapshot";
    std::snprintf(out, static_cast<size_t>(size), "%s", safe.c_str());
}

symbol *snapshot_newname(snapshotwriter *w)
{
    if (!w) return empty();
    symbol *folder = blank(w->folder) ? snapshot_snapshotfolder() : w->folder;
    const short path = folder_id(folder);
    if (!path) return empty();
    char base[512] = {};
    snapshot_safefilename(w->name->name, base, sizeof base);
    std::string candidate = std::string(base) + kSuffix;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // With D as today's date, the names tried for "pad" are pad, pad_D, pad_D_1, pad_D_2 and so
    // on, each with kSuffix. The retry limit keeps the search finite.
    for (long retry = 1; path_exists(path, candidate.c_str()) && retry < 100000; ++retry) {
        // Takes off the suffix added last, so that the counter goes before it. The last dot is the
        // right one even when the name has dots of its own.
        candidate.erase(candidate.rfind('.'));
        if (retry == 1) {
            candidate += std::string("_") + date;
        } else if (retry == 2) {
            candidate += "_1";
        } else {
            // Replaces only the number after the last underscore, which relies on the "_1" added
            // in the second retry; the third retry writes 2.
            candidate.erase(candidate.rfind('_') + 1);
            candidate += std::to_string(retry - 1);
        }
        candidate += kSuffix;
    }
    return gensym(candidate.c_str());
}

long snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, short *folder)
{
    if (!filename || !folder) return -1;
    if (!blank(path)) {
        *filename = 0;
        *folder = 0;
        path_frompotentialpathname(path->name, folder, filename);
        return 0;
    }
    std::string proposal = name ? name->name : "";
    const size_t dot = proposal.rfind('.');
    // Drops an extension so that kSuffix replaces it: "take.json" is proposed as "take" plus
    // kSuffix. A dot in first place is no extension and is left for snapshot_safefilename to
    // strip.
    if (dot != std::string::npos && dot > 0) proposal.erase(dot);
    char safe[500] = {};
    snapshot_safefilename(proposal.c_str(), safe, sizeof safe);
    // The caller's buffer must hold 512 characters; the 500 of "safe" leave room for the suffix.
    std::snprintf(filename, 512, "%s%s", safe, kSuffix);
    long types[1] = {kSnapshotType};
    long type = kSnapshotType;
    return saveasdialog_extended(filename, folder, &type, types, 1);
}
