// The snapshot list of a client object: an ordered list of containers (a unique id
// around a snapshot dictionary) with a current position, the messages that take,
// restore, add, delete, rename, move, export and import snapshots (through the
// editing controller when a person asked), the saved "autosave" and "snapshot"
// entries, and the momentary snapshot of the client's present state.
//
// A snapshot's file is deleted only when this list wrote it or it lies in the
// snapshot folder, and never at once when an undoable edit removes the container: the
// file stays until the list goes, so that a redo or an undo brings the snapshot back
// whole.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "params/snapshots/snapshot_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/parameter.h"
#include "ruv/patcher_context.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

using namespace snapshots;

// Keeps a client's snapshots as dictionaries, each wrapped with an id, and turns the client's
// messages into changes of that list. The handlers look the list up through the client; taking and
// importing build a dictionary with a snapshot writer, while restoring gets a payload through a
// reader and hands it back to the client. A change goes to the editing controller when one is
// found for the request, and otherwise straight to the containers. The methods share the current
// position, which is an index and so must be worked out again when containers are removed or
// moved.
struct _snapshotlist {
    object ob;
    object *client;
    symbol *listname;
    symbol *classname;
    // Owned by the list. Insertion stores clones, so no caller may keep using its own container as
    // if it were the stored one, and a pointer from here is dead once its container is replaced or
    // removed.
    std::vector<dictionary *> *containers;
    // File id of each file-backed snapshot, mapped to a mark that matters only during
    // `update_files`: null for not met yet, the duplicate marker for met already, or a name to
    // give to the snapshot.
    std::unordered_map<symbol *, symbol *> *fileids;
    // Index into the containers, or -1 for none. It may also lie out of range, for instance 0 in
    // an empty list, so it is used through `container_at`, which then gives null.
    int64_t current;
    // Snapshot types the client accepts. "list" is left out at setup, since the readers' checks
    // admit lists by a separate flag.
    std::vector<symbol *> *types;
    // Says whether the cached momentary snapshot still shows the client's present state. Taking,
    // devalidating and the file update clear it, and the next request then builds a new one.
    char momentary_valid;
    dictionary *momentary;
    // 1 while the client's state still matches the snapshot last taken or restored. It is the
    // value behind the "snapshotvalid" attribute.
    char valid;
    char autosave;
    // Set for the length of a restore: it refuses a nested restore and holds back the notices to
    // the parent patcher until the end.
    char restoring;
    object *listener;
    // While 1, `defer_update` and `update_files` return at once. It must be cleared to make the
    // file check run again.
    char uptodate;
    char updating;
    // While 1, `announce` does nothing, so that a series of changes does not notify the client at
    // every step.
    char quiet;
    std::set<std::string> *written;     // real paths of the files this list wrote
    std::vector<dictionary *> *doomed;  // snapshots whose files go when the list goes
    std::atomic<char> devalidating;     // a devalidation from another thread waits on the main thread
};

namespace {

using List = snapshotlist;
// The user-interface context the snapshot window and toolbars begin around a request.
constexpr long kSnapshotRequest = 772;
// The context the host side begins around saving its document.
constexpr long kHostSaving = 13;
// Null until the first list is set up; `list_class` then makes the class and keeps it here.
ruvclass *g_list_class = nullptr;

std::atomic<uint64_t> g_list_changes{1};

// Must be called whenever a list is stored on a client or freed, since a list pointer kept by a
// caller is good only as long as the count stands still.
void lists_changed()
{
    g_list_changes.fetch_add(1, std::memory_order_acq_rel);
}

symbol *key_list()
{
    static symbol *const key = S("snapshotlist");
    return key;
}

// Signed on purpose: positions can be -1, and a comparison with the unsigned size would turn -1
// into a huge number.
long count(List *l)
{
    return static_cast<long>(l->containers->size());
}

// The one range check for positions. Callers pass -1, stale or user-given positions directly and
// test for null instead of checking the range themselves.
dictionary *container_at(List *l, long position)
{
    return position >= 0 && position < count(l) ? (*l->containers)[static_cast<size_t>(position)] : nullptr;
}

dictionary *snapshot_of(dictionary *container)
{
    return subdict(container, S("snapshot"));
}

// Ids are symbols, so the same text gives the same pointer and ids can be compared with ==. A null
// container gives the empty symbol, which `position_of` never matches.
symbol *id_of(dictionary *container)
{
    return container ? getsym(container, "ID") : empty();
}

// Linear search for the container's present index, or -1. Ids stay with a container when it moves,
// so a request that may run later should hold the id and ask for the position then.
long position_of(List *l, symbol *id)
{
    if (blank(id)) return -1;
    for (long i = 0; i < count(l); ++i)
        if (id_of(container_at(l, i)) == id) return i;
    return -1;
}

void announce(List *l)
{
    if (l->quiet) return;
    object_notify(l->client, S("snapshotlistchanged"), nullptr);
}

// Goes through the client's attribute rather than writing the field, so the change passes through
// `set_char` as any other setting of the attribute does.
void set_valid(List *l, char v)
{
    object_attr_setchar(l->client, S("snapshotvalid"), v);
}

// A new container around a copy of the snapshot (the caller frees it).
dictionary *make_container(dictionary *snapshot)
{
    dictionary *c = dictionary_new();
    // A new id at each call: the same snapshot wrapped twice gives two containers that can be
    // found, moved and deleted separately.
    dictionary_appendsym(c, S("ID"), symbol_unique());
    append_clone(c, S("snapshot"), snapshot);
    return c;
}

// Adds the id only if it is absent, so a mark already set for the same file is not reset.
void record_fileid(List *l, dictionary *container)
{
    symbol *id = snapshot_getfileid(snapshot_of(container));
    if (!blank(id) && !l->fileids->count(id)) (*l->fileids)[id] = nullptr;
}

// Has to run while the container still holds its snapshot, so before the container is freed or
// overwritten; the id is read from there.
void forget_fileid(List *l, dictionary *container)
{
    symbol *id = snapshot_getfileid(snapshot_of(container));
    if (!blank(id)) l->fileids->erase(id);
}

// The list keeps a clone and the caller still owns, and must free, what it passed in. A position
// below 0 or beyond the end means append: with 3 containers, both -1 and 7 insert at 3. The
// current position is not changed here.
void insert_copy(List *l, dictionary *container, long position, bool notify)
{
    dictionary *copy = dictionary_clone(container);
    if (!copy) return;
    if (position < 0 || position > count(l)) position = count(l);
    l->containers->insert(l->containers->begin() + position, copy);
    record_fileid(l, copy);
    // A snapshot back in the list keeps its file.
    symbol *fid = snapshot_getfileid(snapshot_of(copy));
    // Undoing a deletion brings back a snapshot with the same file id. Its waiting entry is
    // dropped, otherwise `list_free` would delete the file of a snapshot that is in use again.
    if (!blank(fid))
        for (auto it = l->doomed->begin(); it != l->doomed->end(); ++it)
            if (snapshot_getfileid(*it) == fid) {
                object_free(*it);
                l->doomed->erase(it);
                break;
            }
    if (notify) announce(l);
}

// Whether the snapshot's file may be deleted: written by this list, or inside the
// snapshot folder (links resolved on both sides).
bool may_delete_file(List *l, dictionary *snapshot)
{
    const std::string file = real_path(snapshot_native_path(snapshot));
    if (file.empty()) return false;
    // The set holds real paths, so the lookup works only because the snapshot's path was resolved
    // in the same way above.
    if (l->written->count(file)) return true;
    symbol *folder = snapshot_snapshotfolder();
    if (blank(folder)) return false;
    short path = 0;
    char name[MAX_PATH_CHARS] = {};
    if (path_frompathname(folder->name, &path, name) != 0) return false;
    char native[MAX_PATH_CHARS] = {};
    if (path_toabsolutesystempath(path, name, native) != 0) return false;
    const std::string dir = real_path(native);
    const size_t slash = file.rfind('/');
    // Only a file lying directly in the folder counts. With the folder /a/snaps, the file
    // /a/snaps/x.ruvsnap has the parent /a/snaps and passes, while /a/snaps/sub/x.ruvsnap has
    // /a/snaps/sub and does not.
    return !dir.empty() && slash != std::string::npos && file.substr(0, slash) == dir;
}

void delete_file_now(List *l, dictionary *snapshot)
{
    if (snapshot && may_delete_file(l, snapshot)) snapshot_deletefile(snapshot);
}

// Removes one container and corrects the current position. `with_file` false leaves the file
// alone; with it true, `keep_file_for_undo` decides between deleting the file now and putting that
// off until the list is freed. A position out of range does nothing.
void delete_container(List *l, long position, bool with_file, bool keep_file_for_undo)
{
    dictionary *c = container_at(l, position);
    if (!c) return;
    // The current container is remembered by pointer, because its index may shift with the erase.
    // This must be read before the erase.
    dictionary *remembered = container_at(l, l->current);
    if (with_file) {
        if (dictionary *snap = snapshot_of(c)) {
            if (keep_file_for_undo) {
                // A copy is stored because the container, and its snapshot with it, is freed
                // below. A missing file, or one the list may not delete, needs no entry.
                if (snapshot_fileexists(snap) && may_delete_file(l, snap))
                    if (dictionary *copy = dictionary_clone(snap)) l->doomed->push_back(copy);
            } else {
                delete_file_now(l, snap);
            }
        }
    }
    forget_fileid(l, c);
    l->containers->erase(l->containers->begin() + position);
    // With A, B, C and current 2 (C), deleting A leaves B, C and the search gives 1. Deleting C
    // itself makes the first container current.
    if (remembered == c) {
        l->current = 0;
    } else if (remembered) {
        l->current =
            std::find(l->containers->begin(), l->containers->end(), remembered) - l->containers->begin();
    } else if (count(l) > 0) {
        l->current = 0;
    }
    object_free(c);
    announce(l);
}

// Leaves the current position and the waiting file deletions as they are. A caller that fills the
// list again must set the position afterwards.
void clear_all(List *l)
{
    for (dictionary *c : *l->containers) object_free(c);
    l->containers->clear();
    l->fileids->clear();
}

// ---- client protocol ----

bool client_cansnapshot(List *l)
{
    // Asks whether the client answers the message before sending it; a client without it counts as
    // one that cannot be snapshotted.
    return zgetfn(l->client, S("cansnapshot")) && object_method(l->client, S("cansnapshot")) != nullptr;
}

symbol *client_snapshotname(List *l)
{
    if (!zgetfn(l->client, S("snapshotname"))) return empty();
    auto *s = static_cast<symbol *>(object_method(l->client, S("snapshotname")));
    return s ? s : empty();
}

// 0 and the payload (the caller frees it) with its type, subtype and origin.
long client_payload(List *l, symbol **type, symbol **subtype, symbol **origin, dictionary **payload)
{
    *type = *subtype = *origin = empty();
    *payload = nullptr;
    // The client fills the four results through the pointers. Names it leaves null become the
    // empty symbol, because the callers read `type->name` and `subtype->name` without a test.
    if (!zgetfn(l->client, S("createsnapshotpayload"))) return -1;
    object_method(l->client, S("createsnapshotpayload"), type, subtype, origin, payload);
    if (!*type) *type = empty();
    if (!*subtype) *subtype = empty();
    if (!*origin) *origin = empty();
    return *payload ? 0 : -1;
}

void client_apply(List *l, dictionary *payload)
{
    if (payload && zgetfn(l->client, S("applysnapshotpayload")))
        object_method(l->client, S("applysnapshotpayload"), payload);
}

// The parsed reader when the snapshot fits the accepted types.
snapshotreader *fitting(List *l, dictionary *snapshot, bool allowlist)
{
    snapshotreader *r = snapshotreader_from_dictionary(snapshot);
    if (!r) return nullptr;
    // With `allowlist` false a dictionary that holds a whole list is not accepted, as for a single
    // entry; it is true where a saved list may come in. The caller frees the reader it gets.
    if (!snapshotreader_fitstype(r, static_cast<long>(l->types->size()), l->types->data(),
                                 allowlist ? 1 : 0)) {
        object_free(r);
        return nullptr;
    }
    return r;
}

// The payload of a position (read from its file when the dictionary holds none).
dictionary *payload_at(List *l, long position)
{
    dictionary *c = container_at(l, position);
    if (!c) return nullptr;
    // The reader borrowed nothing that the caller needs: it is freed here, and the payload that
    // comes back is the caller's to free.
    snapshotreader *r = fitting(l, snapshot_of(c), false);
    if (!r) return nullptr;
    dictionary *payload = nullptr;
    snapshotreader_getpayload(r, &payload);
    object_free(r);
    return payload;
}

// ---- parsing into the list ----

long parse_reader(List *l, snapshotreader *r, long wanted, dictionary **momentary)
{
    if (momentary) *momentary = nullptr;
    dictionary *d = snapshotreader_dictionary(r);
    dictionary *list = subdict(d, S("snapshotlist"));
    if (list) {
        clear_all(l);
        // The old value is saved rather than assumed to be 0, since the caller may have silenced
        // the list already. One notice at the end stands for all the entries.
        const char quiet = l->quiet;
        l->quiet = 1;
        long n = 0;
        atom *entries = nullptr;
        if (dictionary_getatoms(list, S("entries"), &n, &entries) == RUV_ERR_NONE)
            for (long i = 0; i < n; ++i) {
                object *o = static_cast<object *>(atom_getobj(entries + i));
                // Entries that are no dictionaries are skipped, so the list can end up shorter
                // than the saved array.
                if (!o || object_classname(o) != S("dictionary")) continue;
                dictionary *c = make_container(as_dict(o));
                insert_copy(l, c, count(l), false);
                object_free(c);
            }
        l->quiet = quiet;
        atom_long current = 0;
        dictionary_getdeflong(list, S("current_snapshot"), &current, 0);
        // The momentary snapshot is cloned because the original belongs to the reader's
        // dictionary; the caller frees the clone.
        if (momentary)
            if (dictionary *m = subdict(list, S("momentary_snapshot"))) *momentary = dictionary_clone(m);
        announce(l);
        return static_cast<long>(current);
    }
    if (snapshotreader_haspayload(r) || !blank(snapshot_getfileid(d))) {
        dictionary *c = make_container(d);
        long result;
        if (wanted < 0 || wanted >= count(l)) {
            insert_copy(l, c, count(l), true);
            result = count(l) - 1;
        } else {
            dictionary *old = container_at(l, wanted);
            // The old file id is taken out before the old container is freed, and the new one
            // recorded once the new container is in place.
            forget_fileid(l, old);
            object_free(old);
            (*l->containers)[static_cast<size_t>(wanted)] = dictionary_clone(c);
            record_fileid(l, (*l->containers)[static_cast<size_t>(wanted)]);
            announce(l);
            result = wanted;
        }
        object_free(c);
        return result;
    }
    return -1;
}

// Loads the "snapshot" entry of the saved box. Without one, or when its type does not fit, the
// list stays as it was.
void read_from_dictionary(List *l, dictionary *box)
{
    dictionary *saved = subdict(box, S("snapshot"));
    if (!saved) return;
    snapshotreader *r = fitting(l, saved, true);
    if (!r) return;
    l->current = parse_reader(l, r, -1, nullptr);
    object_free(r);
}

// ---- undo ----

jpatchercontroller *undo_controller(List *l)
{
    // Walks outward through the enclosing contexts to one that is a snapshot request on this very
    // client. Without it the result is null, and callers change the list directly, with no undo
    // step.
    eventcontext *e = eventcontext_findtype(EVENTCONTEXT_CLASS_UI);
    for (; e; e = e->enclosing)
        if (e->type == EVENTCONTEXT_CLASS_UI && e->variant == kSnapshotRequest && e->source == l->client)
            break;
    if (!e) return nullptr;
    // A client that is a patcher uses its own controller; another object uses that of the patcher
    // stored under "#P".
    object *patcher = jpatcher_is_patcher(l->client) ? l->client : nullptr;
    if (!patcher) {
        object *p = nullptr;
        object_obex_lookup(l->client, S("#P"), &p);
        patcher = p;
    }
    return patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
}

// ---- taking ----

void take(List *l, long position, symbol *name, bool replace, symbol *path)
{
    if (!client_cansnapshot(l)) return;
    symbol *folder = empty(), *filename = empty();
    bool unwritable = false;
    if (!blank(path)) {
        short id = 0;
        char file[MAX_PATH_CHARS] = {};
        if (path_frompotentialpathname(path->name, &id, file) == 0 && *file) {
            char full[MAX_PATH_CHARS] = {};
            path_topathname(id, "", full);
            folder = gensym(full);
            filename = gensym(file);
        } else {
            // Named after the file it was meant for, and kept in the document.
            unwritable = true;
            std::string base = path->name;
            const size_t slash = base.rfind('/');
            if (slash != std::string::npos) base.erase(0, slash + 1);
            // "/x/Lead.ruvsnap" becomes "Lead". The test for a dot beyond the first character
            // keeps a name such as ".lead" from being cut to nothing.
            const size_t dot = base.rfind('.');
            if (dot != std::string::npos && dot > 0) base.erase(dot);
            if (blank(name) && !base.empty()) name = gensym(base.c_str());
            object_error(l->client, "could not write snapshot file %s: kept in the document", path->name);
        }
    }
    // Without a given name, the file's base name comes first, then the name already at this
    // position, so that retaking keeps it, and last the name the client offers.
    if (blank(name)) {
        if (!blank(filename)) {
            std::string base = filename->name;
            const size_t dot = base.rfind('.');
            if (dot != std::string::npos && dot > 0) base.erase(dot);
            name = gensym(base.c_str());
        } else if (dictionary *c = container_at(l, position)) {
            name = snapshot_getname(snapshot_of(c));
        }
        if (blank(name)) name = client_snapshotname(l);
    }
    symbol *type, *subtype, *origin;
    dictionary *payload = nullptr;
    // The payload is fetched before anything in the list changes, so a client that gives none
    // leaves the list untouched.
    if (client_payload(l, &type, &subtype, &origin, &payload) != 0) return;
    snapshotwriter *w = snapshotwriter_new(name, origin, type->name, subtype->name, 1);
    if (!w) {
        object_free(payload);
        return;
    }
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    const bool file = !blank(filename);
    if (file) {
        snapshotwriter_addfileref(w, filename, folder, -1);
        // A snapshot written to a file never overwrites an entry, even when the position names
        // one.
        replace = false;
    }
    jpatchercontroller *undo = undo_controller(l);
    // A snapshot whose file could not be placed is added beside the entry at the position instead
    // of overwriting it.
    if (position < 0 || unwritable) {
        if (position < 0) position = count(l);
        replace = replace && !unwritable;
    }
    // Replacing needs an existing container; without one the snapshot is inserted.
    if (replace && !container_at(l, position)) replace = false;
    long used = position;
    if (!replace) {
        // Clamps to the end, so position 9 in a list of 2 becomes 2. `used` follows, as it becomes
        // the current position.
        if (position > count(l)) position = count(l);
        used = position;
        // A snapshot with a file keeps its payload there and is not embedded; one without a file
        // must be embedded, or its payload would be in neither place.
        snapshotwriter_setembed(w, file ? 0 : 1);
        if (file) {
            if (snapshotwriter_writefilesnapshot(w) != 0) {
                // The writer said why; the snapshot is kept in the document rather than lost.
                snapshotwriter_resetfilename(w);
                // Embedding is switched back on because there is no file to read the payload from.
                snapshotwriter_setembed(w, 1);
            } else {
                // The dictionary is built once more only to learn where the file went. This has to
                // follow the write, because `real_path` gives an empty string for a file that does
                // not exist.
                dictionary *probe = nullptr;
                snapshotwriter_buildtodictionary(w, &probe);
                const std::string written = real_path(snapshot_native_path(probe));
                if (!written.empty()) l->written->insert(written);
                object_free(probe);
            }
        }
        dictionary *built = nullptr;
        snapshotwriter_buildtodictionary(w, &built);
        dictionary *c = make_container(built);
        object_free(built);
        if (undo)
            jpatchercontroller_addsnapshot(undo, l->client, c, position);
        else
            insert_copy(l, c, position, true);
        // Freed in both branches; `insert_copy` stored a clone.
        object_free(c);
        l->current = used;
    } else {
        dictionary *old = container_at(l, position);
        // The controller is told the container to replace by its id. The replacement comes with a
        // new id of its own, so the old id finds nothing once it is in place.
        symbol *oldid = id_of(old);
        dictionary *oldsnap = snapshot_of(old);
        // The new snapshot takes over the old one's file reference and its embed setting.
        // `oldsnap` lies inside `old`, so both must be read before `old` is freed below.
        snapshotwriter_copyfileref(w, oldsnap);
        snapshotwriter_setembed(w, snapshot_getembed(oldsnap));
        dictionary *built = nullptr;
        snapshotwriter_buildtodictionary(w, &built);
        dictionary *c = make_container(built);
        object_free(built);
        if (undo) {
            jpatchercontroller_replacesnapshot(undo, l->client, oldid, c);
        } else {
            forget_fileid(l, old);
            object_free(old);
            (*l->containers)[static_cast<size_t>(position)] = dictionary_clone(c);
            record_fileid(l, (*l->containers)[static_cast<size_t>(position)]);
            announce(l);
        }
        object_free(c);
    }
    object_free(w);
    // Replacing leaves the current position alone unless there was none.
    if (l->current == -1) l->current = used;
    // The client now matches the snapshot just taken. The cached momentary snapshot is dropped so
    // that the next request builds it afresh.
    set_valid(l, 1);
    l->momentary_valid = 0;
}

// "snapshot" / "addsnapshot" arguments: [path] [position] [name].
void take_message(List *l, long argc, atom *argv, bool add)
{
    symbol *path = empty(), *name = empty();
    long i = 0;
    bool has_position = false;
    long position = -1;
    if (i < argc && argv[i].type == atomtype_sym) path = atom_getsym(argv + i++);
    if (i < argc && (argv[i].type == atomtype_long || argv[i].type == atomtype_float)) {
        position = static_cast<long>(atom_getlong(argv + i++));
        has_position = true;
    }
    if (i < argc && argv[i].type == atomtype_sym) name = atom_getsym(argv + i++);
    if (add) {
        // A missing position, or one outside 0 to the count, adds at the end. The count itself is
        // allowed, as it is the place behind the last entry.
        if (!has_position || position < 0 || position > count(l)) position = count(l);
        take(l, position, name, false, path);
    } else if (!has_position) {
        // Without a position the current snapshot is retaken. When there is none, `replace` is
        // false and the snapshot is inserted: a current of -1 appends it.
        take(l, static_cast<long>(l->current), name,
             container_at(l, static_cast<long>(l->current)) != nullptr, path);
    } else {
        // In a list of 3, "snapshot 1" overwrites entry 1, while "snapshot 5" replaces nothing and
        // is clamped in `take` to an append at 3.
        take(l, position, name, position >= 0 && position < count(l), path);
    }
    announce(l);
}

// ---- restoring ----

void tell_parent(List *l)
{
    if (l->restoring) return;
    // Every value change of a parameter in a patcher with snapshots comes here: the
    // cheaper test first, a top-level patcher has no parent to tell.
    static symbol *const key = S("#P"), *const devalidate = S("devalidatesnapshot");
    object *patcher = nullptr;
    object_obex_lookup(l->client, key, &patcher);
    if (!patcher || patcher == l->client || !jpatcher_is_patcher(patcher)) return;
    // Only a client that is a parameter counts as part of the outer patcher's state.
    if (!object_parameter_is_parameter(l->client)) return;
    auto *holder =
        reinterpret_cast<object *>(jpatcher_get_hubholder(reinterpret_cast<struct _jpatcher *>(patcher)));
    if (holder && zgetfn(holder, devalidate)) object_method(holder, devalidate);
}

// Reads a snapshot file into the list. On success it returns 0 and `position` is the place to make
// current; a file holding a list has then replaced all containers. It does not set the current
// position, which is left to the caller.
long read_userpath(List *l, symbol *path, long *position)
{
    snapshotreader *r = snapshotreader_from_userpath(blank(path) ? nullptr : path->name, 1);
    if (!r) return -1;
    if (!snapshotreader_fitstype(r, static_cast<long>(l->types->size()), l->types->data(), 1)) {
        object_free(r);
        return -1;
    }
    // Without a wanted position, a file the list refers to already is read into that same entry,
    // found by its file id, instead of being added a second time.
    if (*position == -1) {
        symbol *fid = snapshotreader_getfileid(r);
        if (!blank(fid))
            for (long i = 0; i < count(l); ++i)
                if (snapshot_getfileid(snapshot_of(container_at(l, i))) == fid) {
                    *position = i;
                    break;
                }
    }
    *position = parse_reader(l, r, *position, nullptr);
    object_free(r);
    return *position >= 0 ? 0 : -1;
}

// Takes an optional position, then an optional path. With a path the file is read into the list
// first and the entry it landed in is restored; with neither, the current entry is.
void restore(List *l, long argc, atom *argv)
{
    // Applying a payload runs client code, which could ask for another restore before this one has
    // finished.
    if (l->restoring) {
        object_warn(l->client, "recursive snapshot restore - cancelled");
        return;
    }
    l->restoring = 1;
    long position = -1;
    symbol *path = empty();
    long i = 0;
    if (i < argc && (argv[i].type == atomtype_long || argv[i].type == atomtype_float))
        position = static_cast<long>(atom_getlong(argv + i++));
    if (i < argc && argv[i].type == atomtype_sym) path = atom_getsym(argv + i++);
    bool ok = true;
    if (!blank(path)) {
        if (read_userpath(l, path, &position) != 0) {
            object_error(l->client, "could not read snapshot: %s", path->name);
            ok = false;
        } else {
            l->current = position;
        }
    }
    if (ok) {
        // -1 stands for no position given, so the current one is used.
        if (position == -1) position = static_cast<long>(l->current);
        if (dictionary *payload = payload_at(l, position)) {
            client_apply(l, payload);
            object_free(payload);
            // The position moves only after a payload was found and applied. A position without a
            // readable payload leaves both the client and the current position as they were.
            l->current = position;
            // Must follow the apply: the value changes it causes may devalidate the list, and this
            // sets it valid again.
            set_valid(l, 1);
            announce(l);
        }
    }
    l->restoring = 0;
    // The flag has to be cleared first, or this call would return at once. It replaces the notices
    // held back during the restore with a single one.
    tell_parent(l);
}

// ---- the file-snapshot update ----

void update_files(List *l)
{
    if (l->uptodate || l->updating) return;
    l->updating = 1;
    l->quiet = 1;
    symbol *name = empty(), *origin = empty(), *type = empty(), *subtype = empty();
    // The client says which name, origin, type and subtype its snapshots should have; a blank
    // field matches anything.
    if (zgetfn(l->client, S("getsearchdata")))
        object_method(l->client, S("getsearchdata"), &name, &origin, &type, &subtype);
    if (!name) name = empty();
    if (!origin) origin = empty();
    if (!type) type = empty();
    if (!subtype) subtype = empty();
    std::vector<atom> patterns;
    const std::pair<const char *, symbol *> fields[] = {
        {"name", name}, {"origin", origin}, {"type", type}, {"subtype", subtype}};
    for (const auto &f : fields) {
        if (blank(f.second)) continue;
        // For the field name with the value Pad this gives %""name"" : ""Pad""%. Blank fields add
        // no pattern.
        const std::string p = std::string("%\"\"") + f.first + "\"\" : \"\"" + f.second->name + "\"\"%";
        atom a;
        atom_setsym(&a, gensym(p.c_str()));
        patterns.push_back(a);
    }
    dictionary *query = dictionary_new(), *results = dictionary_new();
    dictionary_appendatoms(query, S("_meta"), static_cast<long>(patterns.size()), patterns.data());
    // The database keeps no files yet: the search finds none, and the clean-up below
    // works on the list alone.
    ruvdb_search(results, query);
    object_free(query);
    object_free(results);

    // The marker's address is what counts: a file id mapped to this symbol was met earlier in the
    // same pass.
    static symbol *duplicate = S("##DUPLICATEXXDETECTOR##");
    for (long i = 0; i < count(l);) {
        dictionary *snap = snapshot_of(container_at(l, i));
        symbol *fid = snapshot_getfileid(snap);
        // A snapshot without a file id lives only in the document and is always kept.
        if (blank(fid)) {
            ++i;
            continue;
        }
        auto found = l->fileids->find(fid);
        symbol *mark = found != l->fileids->end() ? found->second : nullptr;
        bool keep;
        // The first entry for a file has been dealt with already. A further one for the same file
        // stays only if it is embedded, and so holds a payload of its own.
        if (mark == duplicate) {
            keep = snapshot_getembed(snap) != 0;
        } else if (mark) {
            // A mark that is some other symbol is the name to give to the snapshot.
            snapshot_setname(snap, mark);
            keep = true;
        } else if (snapshot_getembed(snap)) {
            // An embedded snapshot is kept whether its file exists or not.
            keep = true;
        } else {
            auto matches = [&](symbol *want, symbol *have) { return blank(want) || want == have; };
            // A snapshot that depends on its file needs the file to exist and all four non-blank
            // fields to match. Symbols are compared by pointer.
            keep = snapshot_fileexists(snap) && matches(name, snapshot_getname(snap)) &&
                   matches(origin, snapshot_getorigin(snap)) && matches(type, snapshot_gettype(snap)) &&
                   matches(subtype, snapshot_getsubtype(snap));
        }
        if (!keep) {
            // The index is not advanced: after the removal the next container stands at `i`.
            delete_container(l, i, false, false);
            continue;
        }
        (*l->fileids)[fid] = duplicate;
        ++i;
    }
    // Marks hold for one pass only. If they stayed, the next pass would take each first entry for
    // a duplicate.
    for (auto &entry : *l->fileids) entry.second = nullptr;
    l->quiet = 0;
    l->uptodate = 1;
    l->updating = 0;
    l->momentary_valid = 0;
}

// Queues the check for later on the main thread, so asking a question of the list never removes
// entries in the middle of the call. Several calls may be queued before the first runs; the later
// ones find `uptodate` set and return.
void defer_update(List *l)
{
    if (l->uptodate || l->updating) return;
    defer_low(l, reinterpret_cast<method>(+[](List *x, symbol *, long, atom *) { update_files(x); }), nullptr,
              0, nullptr);
}

// ---- messages of the client ----

List *list_of(object *client)
{
    return snapshotlist_get(client);
}

// The handler is passed for its type only. A lambda converted to a plain function pointer cannot
// capture, so `F{}` is made anew inside it and handlers must be types without state. The list is
// looked up when the call runs, and without one the message does nothing.
template <typename F>
void deferred(object *client, symbol *s, long argc, atom *argv, F)
{
    // Runs the handler on the main thread with the client as receiver.
    defer(client, reinterpret_cast<method>(+[](object *c, symbol *sel, long ac, atom *av) {
              if (List *l = list_of(c)) F{}(l, sel, ac, av);
          }),
          s, argc, argv);
}

struct DoSnapshot {
    void operator()(List *l, symbol *, long ac, atom *av) const { take_message(l, ac, av, false); }
};
struct DoAdd {
    void operator()(List *l, symbol *, long ac, atom *av) const { take_message(l, ac, av, true); }
};
struct DoRestore {
    void operator()(List *l, symbol *, long ac, atom *av) const { restore(l, ac, av); }
};
// Arguments are the position and, optionally, the position to make current afterwards. Without a
// controller there is no undo to serve, so a file the list may delete goes at once.
struct DoDelete {
    void operator()(List *l, symbol *, long ac, atom *av) const
    {
        if (ac < 1) return;
        const long position = static_cast<long>(atom_getlong(av));
        dictionary *c = container_at(l, position);
        if (!c) return;
        if (jpatchercontroller *undo = undo_controller(l))
            jpatchercontroller_deletesnapshot(undo, l->client, id_of(c), position);
        else
            delete_container(l, position, true, false);
        if (ac > 1) {
            const long now = static_cast<long>(atom_getlong(av + 1));
            if (now > 0 && count(l) > 0) {
                // Clamped to the shorter list: after deleting from 4 entries, a wanted 3 becomes
                // 2. A wanted position of 0 or less leaves the choice made by the deletion.
                l->current = std::min<long>(now, count(l) - 1);
                announce(l);
            }
        }
    }
};
struct DoExport {
    void operator()(List *l, symbol *, long ac, atom *av) const
    {
        // The position must be an integer atom; a float is refused with the same message as a
        // position out of range.
        if (ac < 1 || av[0].type != atomtype_long || !container_at(l, static_cast<long>(atom_getlong(av)))) {
            object_error(l->client, "No valid snapshot position given.");
            return;
        }
        dictionary *snap = snapshot_of(container_at(l, static_cast<long>(atom_getlong(av))));
        // The writer is made from the snapshot and gets a new file reference, so the list's own
        // entry keeps the reference it has.
        snapshotwriter *w = snapshotwriter_fromsnapshot(snap);
        if (!w) return;
        symbol *path = ac > 1 ? atom_getsym(av + 1) : empty();
        char filename[MAX_PATH_CHARS] = {};
        short folder = 0;
        if (snapshot_userpathtofilename(path, snapshot_getname(snap), filename, &folder) == 0 && *filename) {
            char full[MAX_PATH_CHARS] = {};
            path_topathname(folder, "", full);
            snapshotwriter_addfileref(w, gensym(filename), gensym(full), -1);
            snapshotwriter_writefilesnapshot(w);
        }
        object_free(w);
    }
};
// Reads like `restore`, an optional position and then an optional path, but only makes the entry
// current and does not apply it to the client.
struct DoImport {
    void operator()(List *l, symbol *, long ac, atom *av) const
    {
        long position = -1;
        symbol *path = empty();
        long i = 0;
        if (i < ac && (av[i].type == atomtype_long || av[i].type == atomtype_float))
            position = static_cast<long>(atom_getlong(av + i++));
        if (i < ac && av[i].type == atomtype_sym) path = atom_getsym(av + i++);
        if (read_userpath(l, path, &position) != 0) {
            if (blank(path))
                object_error(l->client, "could not read snapshot");
            else
                object_error(l->client, "could not read snapshot: %s", path->name);
            return;
        }
        l->current = position;
        announce(l);
    }
};

// ---- every snapshot out to a folder, files in as new snapshots ----

// The folder named by the first argument, else the one the folder dialog chose. False
// when cancelled or when the name is no folder (said on the console).
bool export_folder(List *l, long ac, atom *av, short *folder)
{
    if (ac > 0 && av[0].type == atomtype_sym && !blank(atom_getsym(av))) {
        char file[MAX_PATH_CHARS] = {};
        symbol *given = atom_getsym(av);
        // A file name left over after the split means that the path does not name a folder.
        if (path_frompathname(given->name, folder, file) != 0 || *file) {
            object_error(l->client, "could not export snapshots: %s is no folder", given->name);
            return false;
        }
        return true;
    }
    return getfolder(folder) == 0;
}

// Each snapshot is written into the folder as a file of its own, named after the
// snapshot (made safe as a file name, and counted up where a file of that name is
// there already), holding its payload even when the list keeps it in a file elsewhere.
struct DoExportAll {
    void operator()(List *l, symbol *, long ac, atom *av) const
    {
        if (count(l) == 0) {
            object_error(l->client, "no snapshots to export");
            return;
        }
        short folder = 0;
        if (!export_folder(l, ac, av, &folder)) return;
        char full[MAX_PATH_CHARS] = {};
        if (path_topathname(folder, "", full) != 0) return;
        for (long i = 0; i < count(l); ++i) {
            dictionary *snap = snapshot_of(container_at(l, i));
            dictionary *payload = payload_at(l, i);
            // One unreadable snapshot is reported and skipped, and the others are still exported.
            if (!payload) {
                object_error(l->client, "could not export snapshot %s: its contents cannot be read",
                             snapshot_getname(snap)->name);
                continue;
            }
            snapshotwriter *w =
                snapshotwriter_new(snapshot_getname(snap), snapshot_getorigin(snap),
                                   snapshot_gettype(snap)->name, snapshot_getsubtype(snap)->name, 1);
            if (w) {
                snapshotwriter_addpayload(w, payload);
                // No file name: the writer takes a free one in the folder.
                snapshotwriter_addfileref(w, empty(), gensym(full), -1);
                snapshotwriter_writefilesnapshot(w);
                object_free(w);
            }
            object_free(payload);
        }
    }
};

// The snapshots a file holds: its own, or each entry of the list it holds.
std::vector<dictionary *> snapshots_in(snapshotreader *r)
{
    std::vector<dictionary *> out;
    if (!snapshotreader_haslist(r)) {
        out.push_back(dictionary_clone(snapshotreader_dictionary(r)));
        return out;
    }
    dictionary *list = subdict(snapshotreader_dictionary(r), S("snapshotlist"));
    long n = 0;
    atom *entries = nullptr;
    if (list && dictionary_getatoms(list, S("entries"), &n, &entries) == RUV_ERR_NONE)
        for (long i = 0; i < n; ++i) {
            object *o = static_cast<object *>(atom_getobj(entries + i));
            if (o && object_classname(o) == S("dictionary")) out.push_back(dictionary_clone(as_dict(o)));
        }
    return out;
}

// One snapshot of a file appended to the list, its payload kept in the document so
// that the list no longer depends on the file. False when its payload cannot be read.
bool append_imported(List *l, snapshotreader *file, dictionary *snap, symbol *fallbackname)
{
    dictionary *payload = nullptr;
    if (snapshotreader_dictionary(file) != snap) {
        snapshotreader *entry = snapshotreader_from_dictionary(snap);
        if (entry) snapshotreader_getpayload(entry, &payload);
        if (entry) object_free(entry);
    } else {
        snapshotreader_getpayload(file, &payload);
    }
    if (!payload) return false;
    symbol *name = snapshot_getname(snap);
    // A snapshot without a name gets the fallback, which `import_file` takes from the file's name.
    if (blank(name)) name = fallbackname;
    snapshotwriter *w = snapshotwriter_new(name, snapshot_getorigin(snap), snapshot_gettype(snap)->name,
                                           snapshot_getsubtype(snap)->name, 1);
    if (!w) {
        object_free(payload);
        return false;
    }
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    dictionary *built = nullptr;
    snapshotwriter_buildtodictionary(w, &built);
    object_free(w);
    if (!built) return false;
    dictionary *c = make_container(built);
    object_free(built);
    // Read before the insertion, so it is the index the new entry will have and can be made
    // current afterwards.
    const long position = count(l);
    if (jpatchercontroller *undo = undo_controller(l))
        jpatchercontroller_addsnapshot(undo, l->client, c, position);
    else
        insert_copy(l, c, position, true);
    object_free(c);
    l->current = position;
    return true;
}

// The file's base name, for a snapshot that has no name of its own.
symbol *base_name(const char *file)
{
    std::string base = file;
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return gensym(base.c_str());
}

// Reports a failure and returns without changing the list, so the files after it in a series are
// still imported. In a file with several snapshots, one that fails does not stop the rest.
void import_file(List *l, const char *path)
{
    snapshotreader *r = snapshotreader_from_userpath(path, 1);
    if (!r) {
        object_error(l->client, "could not read snapshot: %s", path);
        return;
    }
    if (!snapshotreader_fitstype(r, static_cast<long>(l->types->size()), l->types->data(), 1)) {
        object_error(l->client, "could not import %s: not a snapshot of this object", path);
        object_free(r);
        return;
    }
    for (dictionary *snap : snapshots_in(r)) {
        // The base name is used for each unnamed entry, so several of them from one file all get
        // the same name.
        if (!append_imported(l, r, snap, base_name(path)))
            object_error(l->client, "could not read snapshot: %s", path);
        object_free(snap);
    }
    object_free(r);
}

// Each file named (the open dialog's choice without arguments) becomes new snapshots
// at the end of the list; the same file twice makes two copies.
struct DoImportAll {
    void operator()(List *l, symbol *, long ac, atom *av) const
    {
        std::vector<std::string> paths;
        for (long i = 0; i < ac; ++i)
            if (av[i].type == atomtype_sym && !blank(atom_getsym(av + i)))
                paths.push_back(atom_getsym(av + i)->name);
        // The dialog opens only when there are no arguments at all. Arguments that are no symbols
        // are ignored and do not open it.
        if (ac == 0) {
            char name[MAX_PATH_CHARS] = {};
            short folder = 0;
            long type = 0;
            long types[1] = {kSnapshotType};
            if (open_dialog(name, &folder, &type, types, 1) != 0) return;
            char full[MAX_PATH_CHARS] = {};
            if (path_topathname(folder, name, full) != 0) return;
            paths.push_back(full);
        }
        const long before = l->current;
        for (const std::string &p : paths) import_file(l, p.c_str());
        // `insert_copy` announces before the current position has moved to the new entry, so the
        // client is told again once the position is final.
        if (l->current != before) announce(l);
    }
};

void m_snapshot(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoSnapshot{});
}
void m_addsnapshot(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoAdd{});
}
void m_restore(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoRestore{});
}
void m_deletesnapshot(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoDelete{});
}
void m_exportsnapshot(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoExport{});
}
void m_importsnapshot(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoImport{});
}

void m_exportallsnapshots(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoExportAll{});
}
void m_importsnapshots(object *c, symbol *s, long ac, atom *av)
{
    deferred(c, s, ac, av, DoImportAll{});
}

// Renames through the controller with both the old and the new name, or directly. It is a typed
// call that runs at once, not through `deferred`.
void m_setsnapshotname(object *client, long position, symbol *name)
{
    List *l = list_of(client);
    dictionary *c = l ? container_at(l, position) : nullptr;
    if (!c || !name) return;
    symbol *old = snapshot_getname(snapshot_of(c));
    if (jpatchercontroller *undo = undo_controller(l)) {
        jpatchercontroller_namesnapshot(undo, client, id_of(c), old, name);
    } else {
        snapshot_setname(snapshot_of(c), name);
        announce(l);
    }
}

// `to` counts in the list without the moved container. With A, B, C, D, moving A to 2 first leaves
// B, C, D and then gives B, C, A, D. The current position follows its container to the new index.
void move_container(List *l, symbol *id, long to)
{
    const long from = position_of(l, id);
    if (from < 0) return;
    dictionary *remembered = container_at(l, l->current);
    dictionary *moved = container_at(l, from);
    l->containers->erase(l->containers->begin() + from);
    if (to < 0 || to > count(l)) to = count(l);
    l->containers->insert(l->containers->begin() + to, moved);
    if (remembered)
        l->current =
            std::find(l->containers->begin(), l->containers->end(), remembered) - l->containers->begin();
    announce(l);
}

void m_movesnapshot(object *client, long from, long to)
{
    List *l = list_of(client);
    // `to` may equal the count; once the container is taken out, `move_container` clamps that to
    // the end.
    if (!l || from < 0 || from == to || to < 0 || from >= count(l) || to > count(l)) return;
    symbol *id = id_of(container_at(l, from));
    if (jpatchercontroller *undo = undo_controller(l))
        jpatchercontroller_movesnapshot(undo, client, id, to);
    else
        move_container(l, id, to);
}

void m_setembedsnapshot(object *client, long, long)
{
    if (List *l = list_of(client)) announce(l);
}

void *m_filetype(object *, long *n, long **types, char *freeit)
{
    if (!n || !types) return nullptr;
    *types = static_cast<long *>(sysmem_newptrclear(static_cast<long>(32 * sizeof(long))));
    if (*types) (*types)[0] = kSnapshotType;
    *n = *types ? 1 : 0;
    if (freeit) *freeit = 1;
    return nullptr;
}

// Stores the position unchecked and without a notice. Uses of it go through `container_at`, so a
// position out of range acts as no current snapshot.
void *m_setcurrentsnapshot(object *client, long position)
{
    if (List *l = list_of(client)) l->current = position;
    return nullptr;
}

void *m_getcurrentsnapshot(object *client)
{
    List *l = list_of(client);
    // -1 rather than 0, since 0 is a real position.
    if (!l) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    // The update runs later, so the value returned here is the one from before any clean-up.
    defer_update(l);
    return reinterpret_cast<void *>(static_cast<intptr_t>(l->current));
}

void *m_getnumsnapshots(object *client)
{
    List *l = list_of(client);
    if (!l) return nullptr;
    defer_update(l);
    return reinterpret_cast<void *>(static_cast<intptr_t>(count(l)));
}

// Answers 1 only when the current position names a container, which is also the condition for the
// initial restore.
void *m_restoreenabled(object *client)
{
    List *l = list_of(client);
    if (!l) return nullptr;
    defer_update(l);
    return reinterpret_cast<void *>(static_cast<intptr_t>(container_at(l, l->current) ? 1 : 0));
}

void *m_getsnapshotname(object *client, long position)
{
    List *l = list_of(client);
    if (!l) return empty();
    defer_update(l);
    dictionary *c = container_at(l, position);
    return c ? snapshot_getname(snapshot_of(c)) : empty();
}

void *m_getembedsnapshot(object *client, long position)
{
    List *l = list_of(client);
    dictionary *c = l ? container_at(l, position) : nullptr;
    return reinterpret_cast<void *>(static_cast<intptr_t>(c ? snapshot_getembed(snapshot_of(c)) : 0));
}

void *m_getfileinfo(object *client, long position, symbol **name, short *path)
{
    List *l = list_of(client);
    dictionary *c = l ? container_at(l, position) : nullptr;
    if (!c) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(snapshot_getfilenameandvol(snapshot_of(c), name, path)));
}

// Applies a dictionary from outside. One with a list replaces all containers; a single snapshot is
// applied to the client and leaves the containers alone.
void apply_dictionary(List *l, dictionary *d)
{
    if (!d) return;
    if (snapshotreader *r = fitting(l, d, true)) {
        dictionary *payload = nullptr;
        if (snapshotreader_haslist(r)) {
            dictionary *momentary = nullptr;
            l->current = parse_reader(l, r, -1, &momentary);
            // A momentary snapshot is the state the client was in when it was saved, so it is
            // applied in preference to the current entry. That state is no entry of the list,
            // hence the position -1.
            if (momentary) {
                if (snapshotreader *m = snapshotreader_from_dictionary(momentary)) {
                    snapshotreader_getpayload(m, &payload);
                    object_free(m);
                }
                object_free(momentary);
                l->current = -1;
            } else {
                payload = payload_at(l, static_cast<long>(l->current));
            }
        } else {
            snapshotreader_getpayload(r, &payload);
            // The client now shows a state that does not come from any entry, so none is current.
            l->current = -1;
        }
        object_free(r);
        if (payload) {
            client_apply(l, payload);
            object_free(payload);
        }
    }
    set_valid(l, 1);
    announce(l);
}

void *m_applysnapshot(object *client, dictionary *d)
{
    if (List *l = list_of(client)) apply_dictionary(l, d);
    return nullptr;
}

void *m_snapshotlist(object *client)
{
    return list_of(client);
}

// Finds a name that no snapshot in the list has. A negative position starts from the client's own
// name and returns it unchanged if it is free; otherwise the name at the position gets a number in
// brackets.
symbol *propose(List *l, long position)
{
    auto taken = [l](const std::string &n) {
        for (long i = 0; i < count(l); ++i)
            if (snapshot_getname(snapshot_of(container_at(l, i)))->name == n) return true;
        return false;
    };
    std::string base;
    if (position < 0) {
        base = client_snapshotname(l)->name;
        if (!base.empty() && !taken(base)) return gensym(base.c_str());
    } else if (dictionary *c = container_at(l, position)) {
        base = snapshot_getname(snapshot_of(c))->name;
    }
    if (base.empty()) return empty();
    long n = 1;
    static const std::regex suffix("\\[(\\d.*)\\]$");
    std::smatch m;
    // "Pad[3]" gives n = 3 and the base "Pad"; as "Pad[3]" is taken by that snapshot itself, the
    // next free name is "Pad[4]". A plain "Pad" starts at "Pad[1]".
    if (std::regex_search(base, m, suffix)) {
        // The number is read before the base is cut, because the match refers to the characters of
        // `base`. `strtol` stops at the first character that is no digit.
        n = std::strtol(m[1].str().c_str(), nullptr, 10);
        base.erase(static_cast<size_t>(m.position(0)));
    }
    for (;; ++n) {
        const std::string candidate = base + "[" + std::to_string(n) + "]";
        if (!taken(candidate)) return gensym(candidate.c_str());
    }
}

void *m_proposename(object *client, long position)
{
    List *l = list_of(client);
    return l ? propose(l, position) : empty();
}

void *m_updatefilesnapshots(object *client)
{
    if (List *l = list_of(client)) defer_update(l);
    return nullptr;
}

void *m_devalidatesnapshot(object *client)
{
    if (List *l = list_of(client)) snapshotlist_devalidate_snapshot(l);
    return nullptr;
}

// ---- container methods of the list ----

void *c_insertcontainer(List *l, dictionary *c, long position, long)
{
    insert_copy(l, c, position, true);
    return nullptr;
}

void *c_appendcontainer(List *l, dictionary *c, long notify)
{
    insert_copy(l, c, count(l), notify != 0);
    return nullptr;
}

// The file is not deleted here but put among the doomed ones, so that the container can come back
// with its file. An unknown id gives position -1 and nothing happens.
void *c_deletecontainerandfile(List *l, symbol *id)
{
    delete_container(l, position_of(l, id), true, true);
    return nullptr;
}

void *c_movecontainer(List *l, symbol *id, long position)
{
    move_container(l, id, position);
    return nullptr;
}

void *c_namecontainer(List *l, symbol *id, symbol *name)
{
    dictionary *c = container_at(l, position_of(l, id));
    if (c && name) {
        snapshot_setname(snapshot_of(c), name);
        announce(l);
    }
    return nullptr;
}

// The copy is made before the old container is freed, so a failed clone leaves the list whole.
// Afterwards the entry answers to the id inside `c`.
void *c_replacecontainer(List *l, symbol *id, dictionary *c)
{
    const long position = position_of(l, id);
    if (position < 0 || !c) return nullptr;
    dictionary *copy = dictionary_clone(c);
    if (!copy) return nullptr;
    dictionary *old = container_at(l, position);
    forget_fileid(l, old);
    object_free(old);
    (*l->containers)[static_cast<size_t>(position)] = copy;
    record_fileid(l, copy);
    announce(l);
    return nullptr;
}

// Returns the stored container, not a copy: it must not be freed, and it lasts only until the
// entry is replaced or removed.
void *c_getcontainerbyid(List *l, symbol *id)
{
    return container_at(l, position_of(l, id));
}

void *c_getcontainerid(List *, dictionary *c)
{
    return id_of(c);
}

void *c_getcontainerposition(List *l, symbol *id)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(position_of(l, id)));
}

// Counts the change first, so that callers see their kept pointers as outdated, then detaches from
// the listener before anything is torn down.
void list_free(List *l)
{
    lists_changed();
    if (l->listener) object_detach_byptr(l, l->listener);
    // Files kept for undo go with the history that could have brought them back.
    for (dictionary *d : *l->doomed) {
        // Uses the set of written files, so this loop has to come before that set is deleted.
        delete_file_now(l, d);
        object_free(d);
    }
    delete l->doomed;
    clear_all(l);
    delete l->containers;
    delete l->fileids;
    delete l->types;
    delete l->written;
    if (l->momentary) object_free(l->momentary);
}

ruvclass *list_class()
{
    if (g_list_class) return g_list_class;
    // The constructor makes nothing, because `snapshotlist_setup` allocates and fills the list
    // itself.
    ruvclass *c = class_new("snapshotlist", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                            reinterpret_cast<method>(list_free), static_cast<long>(sizeof(List)), nullptr, 0);
    struct Entry {
        method m;
        const char *name;
    };
    const Entry entries[] = {
        {reinterpret_cast<method>(c_insertcontainer), "insertcontainer"},
        {reinterpret_cast<method>(c_appendcontainer), "appendcontainer"},
        {reinterpret_cast<method>(c_deletecontainerandfile), "deletecontainerandfile"},
        {reinterpret_cast<method>(c_movecontainer), "movecontainer"},
        {reinterpret_cast<method>(c_namecontainer), "namecontainer"},
        {reinterpret_cast<method>(c_replacecontainer), "replacecontainer"},
        {reinterpret_cast<method>(c_getcontainerbyid), "getcontainerbyid"},
        {reinterpret_cast<method>(c_getcontainerid), "getcontainerid"},
        {reinterpret_cast<method>(c_getcontainerposition), "getcontainerposition"},
        {reinterpret_cast<method>(+[](List *, symbol *, symbol *, void *, void *) {}), "notify"},
    };
    for (const Entry &e : entries) class_addmethod(c, e.m, e.name, atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_list_class = c;
    return c;
}

// One getter serves both attributes and tells them apart by name; whatever is not "autosave" reads
// the valid flag. A client without a list reads 0.
ruv_err get_char(object *client, object *attr, long *ac, atom **av)
{
    List *l = list_of(client);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    const symbol *name = attr_getname(attr);
    const char v = !l ? 0 : name == S("autosave") ? l->autosave : l->valid;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

ruv_err set_char(object *client, object *attr, long ac, atom *av)
{
    List *l = list_of(client);
    if (!l || ac < 1 || !av) return RUV_ERR_NONE;
    // Any value other than 0 is stored as 1, so the fields hold just 0 or 1.
    const char v = atom_getlong(av) != 0 ? 1 : 0;
    if (attr_getname(attr) == S("autosave"))
        l->autosave = v;
    else
        l->valid = v;
    return RUV_ERR_NONE;
}

// What the inspector shows of the two attributes, given as values: each patcher that
// gets a list adds them, so no text is parsed for them each time. The defaults are
// numbers, as the attributes' values are: a default typed as a symbol would hold no
// number, and a reset to it would turn both off.
struct AttrDescription {
    const char *attr, *attrattr;
    const char *type;
    const char *text;  // a symbol's name, or null for the number
    atom_long value;
};

const AttrDescription kAttrDescriptions[] = {
    {"autosave", "snapshot", "long", nullptr, 1},
    {"autosave", "category", "symbol", "Snapshot", 0},
    {"autosave", "style", "symbol", "onoff", 0},
    {"autosave", "label", "symbol", "Autosave snapshot", 0},
    {"autosave", "default", "long", nullptr, 1},
    {"autosave", "save", "long", nullptr, 1},
    {"snapshotvalid", "snapshot", "long", nullptr, 1},
    {"snapshotvalid", "default", "long", nullptr, 1},
    {"snapshotvalid", "invisible", "long", nullptr, 1},
};

void add_attributes(object *client)
{
    symbol *type = S("char");
    object *autosave = attribute_new("autosave", type, 0, reinterpret_cast<method>(get_char),
                                     reinterpret_cast<method>(set_char));
    object *valid = attribute_new("snapshotvalid", type, 0, reinterpret_cast<method>(get_char),
                                  reinterpret_cast<method>(set_char));
    if (autosave) object_addattr(client, autosave);
    if (valid) object_addattr(client, valid);
    for (const AttrDescription &d : kAttrDescriptions) {
        atom value;
        if (d.text)
            atom_setsym(&value, S(d.text));
        else
            atom_setlong(&value, d.value);
        // The row with "style" and "onoff" attaches a symbol, while the row with "default" and no
        // text attaches the number 1.
        object_attr_addattr_atoms(client, d.attr, d.attrattr, S(d.type), 0, 1, &value);
    }
}

// The messages a list answers on its client: typed ones, then direct calls.
struct ListMethod {
    method m;
    const char *name;
    short t1, t2;
};

// The same table feeds the instance methods and the class methods, so a message added here reaches
// both kinds of client.
const ListMethod kListMethods[] = {
    {reinterpret_cast<method>(m_snapshot), "snapshot", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_restore), "restore", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_addsnapshot), "addsnapshot", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_deletesnapshot), "deletesnapshot", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_exportsnapshot), "exportsnapshot", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_importsnapshot), "importsnapshot", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_exportallsnapshots), "exportallsnapshots", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_importsnapshots), "importsnapshots", atomtype_gimme, 0},
    {reinterpret_cast<method>(m_setsnapshotname), "setsnapshotname", atomtype_long, atomtype_sym},
    {reinterpret_cast<method>(m_movesnapshot), "movesnapshot", atomtype_long, atomtype_long},
    {reinterpret_cast<method>(m_setembedsnapshot), "setembedsnapshot", atomtype_long, atomtype_long},
    {reinterpret_cast<method>(m_filetype), "filetype", atomtype_cant, 0},
    {reinterpret_cast<method>(m_filetype), "snapshotfiletype", atomtype_cant, 0},
    {reinterpret_cast<method>(m_setcurrentsnapshot), "setcurrentsnapshot", atomtype_cant, 0},
    {reinterpret_cast<method>(m_getcurrentsnapshot), "getcurrentsnapshot", atomtype_cant, 0},
    {reinterpret_cast<method>(m_getnumsnapshots), "getnumsnapshots", atomtype_cant, 0},
    {reinterpret_cast<method>(m_restoreenabled), "restoreenabled", atomtype_cant, 0},
    {reinterpret_cast<method>(m_getsnapshotname), "getsnapshotname", atomtype_cant, 0},
    {reinterpret_cast<method>(m_getembedsnapshot), "getembedsnapshot", atomtype_cant, 0},
    {reinterpret_cast<method>(m_getfileinfo), "getfileinfo", atomtype_cant, 0},
    {reinterpret_cast<method>(m_applysnapshot), "applysnapshot", atomtype_cant, 0},
    {reinterpret_cast<method>(m_snapshotlist), "snapshotlist", atomtype_cant, 0},
    {reinterpret_cast<method>(m_proposename), "proposename", atomtype_cant, 0},
    {reinterpret_cast<method>(m_updatefilesnapshots), "updatefilesnapshots", atomtype_cant, 0},
    {reinterpret_cast<method>(m_devalidatesnapshot), "devalidatesnapshot", atomtype_cant, 0},
};

// Classes every instance of which keeps a list: they answer the list's messages as
// class methods, added once, so their instances need none of their own.
std::set<ruvclass *> &classes_with_list_methods()
{
    static std::set<ruvclass *> classes;
    return classes;
}

// A client class that answers "filetype" for files of its own (a box's file chooser
// asks it) keeps that answer; its snapshot files' types are "snapshotfiletype" then.
bool keeps_its_own(ruvclass *c, const ListMethod &e)
{
    // `method_false` is what the lookup gives for a message the class does not have. Only what the
    // class answers at this moment counts, so its own "filetype" must be added before its list
    // methods are.
    return e.m == reinterpret_cast<method>(m_filetype) && !std::strcmp(e.name, "filetype") && c &&
           class_method(c, S("filetype")) != reinterpret_cast<method>(method_false);
}

void add_methods(object *client)
{
    ruvclass *c = object_class(client);
    // A class that already has the messages needs no copy on the instance.
    if (classes_with_list_methods().count(c)) return;
    for (const ListMethod &e : kListMethods)
        if (!keeps_its_own(c, e)) object_addmethod(client, e.m, e.name, e.t1, e.t2, 0);
}

}  // namespace

void snapshotlist_addclassmethods(ruvclass *c)
{
    // `insert` reports false for a class that is in the set already, so a second call adds
    // nothing.
    if (!c || !classes_with_list_methods().insert(c).second) return;
    for (const ListMethod &e : kListMethods)
        if (!keeps_its_own(c, e)) class_addmethod(c, e.m, e.name, e.t1, e.t2, 0);
}

void snapshots::devalidate_later(snapshotlist *l)
{
    // One call waits at a time: it serves every value changed before it begins, and a
    // value changed after it began queues the next.
    if (!l || l->devalidating.load(std::memory_order_acquire) || l->devalidating.exchange(1)) return;
    defer_low(l, reinterpret_cast<method>(+[](snapshotlist *x, symbol *, long, atom *) {
                  // The flag is cleared before the work, not after it, so a value changed during
                  // the devalidation can queue another call and is not lost.
                  x->devalidating.store(0);
                  snapshotlist_devalidate_snapshot(x);
              }),
              nullptr, 0, nullptr);
}

uint64_t snapshots::list_changes()
{
    return g_list_changes.load(std::memory_order_acquire);
}

// Returns null for a null client, for one without a list and when the object stored under the key
// is of another class. Callers use the result as proof that the list exists.
snapshotlist *snapshotlist_get(object *client)
{
    object *l = nullptr;
    if (!client || object_obex_lookup(client, key_list(), &l) != RUV_ERR_NONE || !l) return nullptr;
    return object_classname(l) == key_list() ? reinterpret_cast<List *>(l) : nullptr;
}

// Makes the list, stores it on the client, adds attributes and messages, and last loads the saved
// snapshots. The object stored on the client must exist before its messages can find it.
snapshotlist *snapshotlist_setup(object *client, symbol *, symbol *, long ntypes, symbol **types,
                                 dictionary *box, char autosave)
{
    if (!client) return nullptr;
    auto *l = static_cast<List *>(object_alloc(list_class()));
    if (!l) return nullptr;
    l->client = client;
    l->listname = key_list();
    l->classname = object_classname(client);
    l->containers = new std::vector<dictionary *>();
    l->fileids = new std::unordered_map<symbol *, symbol *>();
    l->types = new std::vector<symbol *>();
    l->written = new std::set<std::string>();
    l->doomed = new std::vector<dictionary *>();
    for (long i = 0; types && i < ntypes; ++i)
        if (types[i] && types[i] != S("list")) l->types->push_back(types[i]);
    l->current = -1;
    l->valid = 1;
    if ((l->listener = ruvdb_getlistener())) object_attach_byptr(l, l->listener);
    object_obex_store(client, key_list(), reinterpret_cast<object *>(l));
    // Counted after the list is stored, so a caller that sees the new count can find the list.
    lists_changed();
    add_attributes(client);
    add_methods(client);
    atom_long saved = autosave;
    bool have = false;
    // The setting saved in the box wins, then the class's prototype, then the argument. A box that
    // holds 0 turns autosave off even when the caller passes 1.
    if (box && dictionary_getlong(box, S("autosave"), &saved) == RUV_ERR_NONE) have = true;
    if (!have)
        if (dictionary *proto = dictionary_prototypefromclass(object_class(client)))
            have = dictionary_getlong(proto, S("autosave"), &saved) == RUV_ERR_NONE;
    l->autosave = static_cast<char>((have ? saved : autosave) ? 1 : 0);
    // Comes after the types are filled in, as the saved snapshot is checked against them.
    if (box) read_from_dictionary(l, box);
    return l;
}

long snapshotlist_will_restore(snapshotlist *l)
{
    return l && container_at(l, static_cast<long>(l->current)) ? 1 : 0;
}

long snapshotlist_initial_restore(snapshotlist *l)
{
    if (!l) return 0;
    long done = 0;
    if (container_at(l, static_cast<long>(l->current))) {
        restore(l, 0, nullptr);
        done = 1;
    }
    // Cleared whether or not something was restored, so that the next query queues a check of the
    // files.
    l->uptodate = 0;
    return done;
}

void snapshotlist_forceupdatefilesnapshots(snapshotlist *l)
{
    if (!l) return;
    l->uptodate = 0;
    defer_update(l);
    announce(l);
}

void snapshotlist_devalidate_snapshot(snapshotlist *l)
{
    if (!l) return;
    // With a current entry the change goes through the attribute; without one only the field is
    // written. The parent is told even when the flag was 0 already, because the parent may have
    // been made valid since.
    if (l->valid) {
        if (container_at(l, static_cast<long>(l->current)))
            set_valid(l, 0);
        else
            l->valid = 0;
    }
    tell_parent(l);
    l->momentary_valid = 0;
}

// Writes the autosave setting and, if there are snapshots, the whole list into `d`. With autosave
// on it may first take a snapshot, and so change the list, when the host is saving its document.
void snapshotlist_appendtodictionary(snapshotlist *l, dictionary *d)
{
    if (!l || !d) return;
    // Always, also for a patcher read from a document saved without it: reading it
    // again gives the same setting whatever default the client passes.
    dictionary_appendlong(d, S("autosave"), l->autosave);
    if (l->autosave) {
        eventcontext *e = eventcontext_findtype(kHostSaving);
        if (e) {
            // Retakes the current entry if there is one, else the first, and in an empty list adds
            // a new one. With 3 entries and current -1 the position is 0 and entry 0 is
            // overwritten.
            const long position = container_at(l, static_cast<long>(l->current))
                                      ? static_cast<long>(l->current)
                                  : count(l) > 0 ? 0
                                                 : -1;
            take(l, position, empty(), position >= 0, empty());
        }
    }
    if (count(l) == 0) return;
    snapshotwriter *w = snapshotwriter_new(key_list(), l->classname, "list", "Undefined", 1);
    if (!w) return;
    // The current entry's payload is stored beside the list, so the saved dictionary holds it
    // directly as well as the entries.
    if (dictionary *payload = payload_at(l, static_cast<long>(l->current))) {
        snapshotwriter_addpayload(w, payload);
        object_free(payload);
    }
    dictionary *list = dictionary_new();
    dictionary_appendlong(list, S("current_snapshot"), l->current);
    std::vector<atom> entries;
    entries.reserve(l->containers->size());
    for (dictionary *c : *l->containers)
        if (dictionary *snap = snapshot_of(c))
            if (dictionary *copy = dictionary_clone(snap)) {
                atom a;
                atom_setobj(&a, copy);
                entries.push_back(a);
            }
    dictionary_appendatoms(list, S("entries"), static_cast<long>(entries.size()), entries.data());
    // The writer copies the list; the entries went to this one.
    w->list = list;
    snapshotwriter_createdict(w, 0);
    dictionary_appenddictionary(d, S("snapshot"), reinterpret_cast<object *>(w->built));
    // The built dictionary now belongs to `d`. The field is cleared so that freeing the writer
    // does not free it as well.
    w->built = nullptr;
    object_free(w);
}

// Gives a snapshot of the present state without adding it to the list. On 0 the caller owns `out`
// and must free it; on -1 it is null.
long snapshotlist_momentary_snapshot(snapshotlist *l, dictionary **out)
{
    if (out) *out = nullptr;
    if (!l || !out) return -1;
    if (l->momentary_valid && l->momentary) {
        *out = dictionary_clone(l->momentary);
        return *out ? 0 : -1;
    }
    if (!client_cansnapshot(l)) return -1;
    symbol *type, *subtype, *origin;
    dictionary *payload = nullptr;
    if (client_payload(l, &type, &subtype, &origin, &payload) != 0) return -1;
    snapshotwriter *w = snapshotwriter_new(client_snapshotname(l), origin, type->name, subtype->name, 1);
    if (!w) {
        object_free(payload);
        return -1;
    }
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    dictionary *built = nullptr;
    snapshotwriter_buildtodictionary(w, &built);
    object_free(w);
    if (!built) return -1;
    if (l->momentary) object_free(l->momentary);
    // The cache keeps a clone and the caller gets the built dictionary, so either can be freed
    // without harm to the other. If cloning fails the flag stays 0 and the next call builds again.
    l->momentary = dictionary_clone(built);
    l->momentary_valid = l->momentary != nullptr;
    *out = built;
    return 0;
}

long snapshotlist_getvalueof(snapshotlist *l, long *ac, atom **av)
{
    dictionary *d = nullptr;
    // With no snapshot to give, `ac` and `av` are left as they came and the result is 0 all the
    // same.
    if (snapshotlist_momentary_snapshot(l, &d) != 0 || !d) return 0;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) {
        object_free(d);
        return 0;
    }
    // The dictionary goes out in the atom and is not freed here.
    atom_setobj(*av, d);
    return 0;
}

long snapshotlist_setvalueof(snapshotlist *l, long ac, atom *av)
{
    if (!l || ac < 1 || !av) return 0;
    object *o = static_cast<object *>(atom_getobj(av));
    if (o && object_classname(o) == S("dictionary")) apply_dictionary(l, as_dict(o));
    return 0;
}

void snapshotlist_fileusage(snapshotlist *l, void *usage)
{
    if (!l || !usage) return;
    for (dictionary *c : *l->containers) {
        symbol *name = nullptr;
        short path = 0;
        if (snapshot_getfilenameandvol(snapshot_of(c), &name, &path) == 0 && !blank(name))
            fileusage_addfile(usage, 0, name->name, path);
    }
}

// Gives every snapshot a new origin by rebuilding it through a writer. An entry that already has
// this origin, or that cannot be rebuilt, stays as it is.
void snapshotlist_rewriteorigin(snapshotlist *l, symbol *origin)
{
    if (!l || !origin) return;
    bool changed = false;
    for (size_t i = 0; i < l->containers->size(); ++i) {
        dictionary *c = (*l->containers)[i];
        dictionary *snap = snapshot_of(c);
        symbol *old = snapshot_getorigin(snap);
        if (!snap || old == origin) continue;
        // A snapshot that is neither embedded nor backed by an existing file has no payload to
        // rebuild from.
        if (!snapshot_getembed(snap) && !snapshot_fileexists(snap)) continue;
        snapshotwriter *w = snapshotwriter_fromsnapshot(snap);
        if (!w) continue;
        snapshotwriter_setorigin(w, origin);
        // The file name is kept only when the old origin begins with "Untitled"; otherwise the
        // rebuilt snapshot lets go of it.
        if (std::strncmp(old->name, "Untitled", 8) != 0) snapshotwriter_resetfilename(w);
        dictionary *built = nullptr;
        snapshotwriter_buildtodictionary(w, &built);
        object_free(w);
        if (!built) continue;
        dictionary *fresh = dictionary_new();
        // Unlike `make_container`, this keeps the old id, so whoever holds the id still finds the
        // entry.
        dictionary_appendsym(fresh, S("ID"), id_of(c));
        // `built` is handed over to the new container, not cloned, and so is not freed here.
        dictionary_appenddictionary(fresh, S("snapshot"), reinterpret_cast<object *>(built));
        forget_fileid(l, c);
        object_free(c);
        (*l->containers)[i] = fresh;
        record_fileid(l, fresh);
        changed = true;
    }
    if (changed) announce(l);
}

// Deletes each entry from the front, along with its file where the list may delete it. The files
// go at once, so nothing is kept back for an undo.
void snapshotlist_deleteallsnapshots(snapshotlist *l)
{
    if (!l) return;
    while (count(l) > 0) delete_container(l, 0, true, false);
}
