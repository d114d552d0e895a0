// The buffer collection wavecrate: a named, shared list of items, each backed by a box
// of the engine's "buffer~" class in a hidden patcher the collection owns. It reads a
// folder of sound files or single files into its items, makes empty buffers, writes
// them to a folder, answers lists and dictionaries of its items, filters them by a
// search text and tells its clients (through the global-symbol registry) when its list
// or a buffer changes.
#include "wavecrate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace wavecrate {
namespace {

// Both class pointers stay null until crate_initclass and item_initclass have registered their
// classes. object_alloc in wavecrate_new and item_new depends on them.
ruvclass *s_crate = nullptr;
ruvclass *s_item = nullptr;
constexpr const char *kBufferClass = "buffer~";
// Upper bound for the channel count that appendempty accepts; larger requests are clamped down to
// it.
constexpr long kMaxChannels = 4;

// Turns a function of whatever signature into the generic method pointer the class calls take. The
// step through void (*)(void) is the form compilers accept without a function-cast warning. The
// cast drops the parameter types, so nothing checks that the type list given to class_addmethod
// agrees with the function.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Copies at most room - 1 characters and ends the result with a zero byte, so an overlong path is
// cut instead of running past its array. A null source gives an empty string.
void copy_cut(char *to, size_t room, const char *from)
{
    std::snprintf(to, room, "%s", from ? from : "");
}

// The test used before an object pointer is followed: it rejects null as well as an object the
// engine reports as no good.
bool live(void *o)
{
    return o && !object_isnogood(o);
}

// Gives 0 when the list itself is missing, which lets the helpers built on it run when there is no
// list.
long item_count(Crate *x)
{
    return x->items ? linklist_getsize(x->items) : 0;
}

// A snapshot of the item pointers in list order. Loops over it are not disturbed when the list
// changes, but the items still belong to the list, so the pointers go stale once linklist_clear
// has run.
std::vector<Item *> items_of(Crate *x)
{
    std::vector<Item *> out;
    const long n = item_count(x);
    for (long i = 0; i < n; ++i) out.push_back(static_cast<Item *>(linklist_getindex(x->items, i)));
    return out;
}

// Sends a notice to the clients attached to this collection's name. It reads x->name, so it works
// from the moment the name is set until the name is unbound in wavecrate_free.
void tell(Crate *x, const char *message, void *data)
{
    globalsymbol_notify(&x->ob, x->name->name, S(message), data);
}

// ---- items ---------------------------------------------------------------------------

std::string buffer_name(Crate *x, long index)
{
    // The collection name, a dot and the index: for a collection named drums, index 3 gives
    // drums.3.
    char name[512];
    std::snprintf(name, sizeof name, "%s.%ld", x->name->name, index);
    return name;
}

// Compares symbol pointers instead of text, which is enough because gensym returns the same symbol
// for the same string.
bool is_item_buffer(Crate *x, symbol *name)
{
    for (Item *item : items_of(x))
        if (item->buffername == name) return true;
    return false;
}

// The first index above the count whose buffer name is free, or is a buffer no item of
// this collection holds: a name some other kind of object took must not stop every
// later item from being added.
long next_index(Crate *x)
{
    // Starting above the count is a shortcut, not a guarantee. With items drums.1 and drums.2, and
    // drums.3 taken by a live object of another class, the answer is 4. The next call has a count
    // of 3, starts at 4, finds that name on an item and answers 5. Index and list position can
    // therefore differ.
    for (long index = item_count(x) + 1;; ++index) {
        symbol *name = S(buffer_name(x, index).c_str());
        if (is_item_buffer(x, name)) continue;
        if (!live(name->thing) || object_classname_compare(name->thing, S(kBufferClass))) return index;
    }
}

// Builds an item that knows its index and buffer name but has no box and is not yet in the list.
// Returns null when allocation fails or when the name belongs to a live object that is not a
// buffer~. The caller follows with one of the make functions and then add_item.
Item *item_new(Crate *x, long index)
{
    auto *item = static_cast<Item *>(object_alloc(s_item));
    if (!item) return nullptr;
    item->index = index;
    item->buffername = S(buffer_name(x, index).c_str());
    auto *bound = static_cast<object *>(item->buffername->thing);
    // A live buffer~ under this name is accepted, in line with next_index; an object of another
    // class is refused, because a box could not take over its name.
    if (live(bound) && !object_classname_compare(bound, S(kBufferClass))) {
        object_error(voice(x), "buffer: symbol (%s) already in use. Wavecrate can't proceed adding buffer~!",
                     item->buffername->name);
        // The item has not reached the list yet, so it has to be freed here.
        object_free(item);
        return nullptr;
    }
    return item;
}

// Creates the box in the hidden patcher from its typed text, then takes a registry reference to
// the buffer under the item's name. The box comes first so that the name has a buffer to refer to.
// The reference is given back by clear_items or by the patcher's free notice.
void place_box(Crate *x, Item *item, const std::string &text)
{
    // Boxes are stacked by index, 25 units apart: index 3 gives 3 * 25 + 10 = 85.
    const double top = double(item->index) * 25 + 10;
    item->bufferbox =
        newobject_sprintf(x->patcher, "@ruvclass newobj @text \"%s\" @patching_rect %.6f %.6f %.6f %.6f",
                          text.c_str(), 10.0, top, 200.0, 25.0);
    item->buffer =
        static_cast<object *>(globalsymbol_reference(&x->ob, item->buffername->name, kBufferClass));
}

// Records where the sound comes from but reads nothing: the box gets just a name, and item_load
// later asks the buffer to read item->path.
void make_buffer_from_file(Crate *x, Item *item, const char *path, const char *filename)
{
    copy_cut(item->path, sizeof item->path, path);
    copy_cut(item->filename, sizeof item->filename, filename);
    place_box(x, item, std::string(kBufferClass) + " " + item->buffername->name);
}

// Leaves path and filename empty, which is how other code recognises a buffer without a file: dump
// shows "(undefined)", getbufferfile answers with duration and channels, and writetofolder builds
// a name from the buffer's own.
void make_empty_buffer(Crate *x, Item *item, double ms, long channels)
{
    item->path[0] = item->filename[0] = 0;
    char text[700];
    std::snprintf(text, sizeof text, "%s %s %f %ld", kBufferClass, item->buffername->name, ms, channels);
    place_box(x, item, text);
}

// Refreshes the item's cached facts from its buffer. When the buffer is gone it returns early and
// the earlier values stay.
void item_info(Item *item)
{
    object *b = item->buffer;
    if (!live(b)) return;
    // The buffer's own file name replaces both stored strings when it is not empty; otherwise the
    // strings set at creation are kept.
    symbol *file = object_attr_getsym(b, S("filename"));
    if (file && *file->name) {
        copy_cut(item->filename, sizeof item->filename, file->name);
        copy_cut(item->path, sizeof item->path, file->name);
    }
    item->channels = long(object_attr_getlong(b, S("channels")));
    item->frames = long(object_attr_getlong(b, S("frames")));
    // Counts four bytes a sample: 2 channels of 44100 frames give 352800.
    item->size = item->channels * item->frames * 4;
    item->sr = double(float(object_attr_getfloat(b, S("sr"))));
    // Milliseconds: 44100 frames at a rate of 44100 give 1000. A rate of zero would divide by
    // zero, so it yields a duration of 0.
    item->duration = item->sr > 0 ? double(item->frames) * (1000.0 / item->sr) : 0;
}

void item_load(Item *item)
{
    // Set before the buffer is asked to read, so that a buffer_modified notice arriving during the
    // call already finds the item marked as loading.
    item->loading = 1;
    if (!live(item->buffer)) return;
    atom a;
    atom_setsym(&a, S(item->path));
    object_method_typed(item->buffer, S("replace"), 1, &a, nullptr);
}

// True when the buffer name or the file name contains the search text. The caller passes text that
// is already in lower case; just the item's side is lowered here. The lowering covers the letters
// A to Z, so other characters must match exactly.
bool matches(Item *item, const std::string &lowered)
{
    auto lower = [](const char *s) {
        std::string t = s;
        for (char &c : t)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return t;
    };
    return lower(item->buffername->name).find(lowered) != std::string::npos ||
           lower(item->filename).find(lowered) != std::string::npos;
}

// The search text in the form matches() expects, cut to 511 bytes. x->search must not be null,
// which wavecrate_new and wavecrate_searchtext see to by falling back to an empty symbol.
std::string lowered_search(Crate *x)
{
    std::string t = std::string(x->search->name).substr(0, 511);
    for (char &c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t;
}

// ---- totals ----------------------------------------------------------------------------

void recompute_size(Crate *x)
{
    // Adds up the cached item sizes without asking the buffers, so item_info has to run first for
    // a changed buffer to count. The window gets the total squeezed into a pointer-sized argument.
    atom_long total = 0;
    for (Item *item : items_of(x)) total += item->size;
    x->size = total;
    if (live(x->window)) object_method(x->window, S("size"), reinterpret_cast<void *>(intptr_t(total)));
}

// Counts the hidden flags as they stand and sends the window two numbers, visible first and total
// second. With 5 items of which 2 are hidden it sends 3 and 5. It does not rerun the search.
void recount(Crate *x)
{
    long visible = 0;
    const auto all = items_of(x);
    for (Item *item : all)
        if (!item->hidden) ++visible;
    x->visible = visible;
    if (live(x->window)) {
        atom a[2];
        atom_setlong(a, visible);
        atom_setlong(a + 1, long(all.size()));
        object_method_typed(x->window, S("update_items"), 2, a, nullptr);
    }
}

// Tells the window whether the collection is empty, so it belongs after a change to the list, not
// before.
void drop_visibility(Crate *x)
{
    if (live(x->window)) window_dropvisibility(x->window, item_count(x) == 0);
}

// Hands the item to the list, which owns it from here. The active search is applied at once, so
// the item's filename must already be filled in; an item that does not match joins the list but
// gets no row.
void add_item(Crate *x, Item *item)
{
    linklist_append(x->items, item);
    if (*x->search->name) item->hidden = matches(item, lowered_search(x)) ? 0 : 1;
    if (!item->hidden && live(x->window)) window_addrow(x->window, item);
}

// The target is the object that gets "done" when loading ends, and pending is the number of
// buffers still awaited. The two are set together because buffer_changed counts down just when
// both a target and a positive number are present; -1 stands for no wait.
void set_target(Crate *x, object *target, long pending)
{
    x->target = target;
    x->pending = pending;
}

// Empties the collection; an empty one returns at once and sends no notice. The order matters:
// rows go while their items still exist, buffer references are returned before the boxes that hold
// the buffers are removed, and the items themselves go last. The silent form is for doreadfolder,
// which sends its own notices around the new contents.
void clear_items(Crate *x, bool silent)
{
    if (item_count(x) == 0) return;
    if (!silent) tell(x, "count_will_change", x);
    const auto all = items_of(x);
    if (live(x->window))
        for (Item *item : all) window_deleterow(x->window, item);
    for (Item *item : all) {
        if (item->buffer) globalsymbol_dereference(&x->ob, item->buffername->name, kBufferClass);
        item->buffer = nullptr;
        // The patcher may already be gone, in which case its boxes went with it and there is
        // nothing to remove.
        if (x->patcher && item->bufferbox) {
            atom a;
            atom_setobj(&a, item->bufferbox);
            object_method_typed(x->patcher, S("remove"), 1, &a, nullptr);
        }
    }
    // Clearing the list frees the items, so the pointers in the snapshot above must not be used
    // past this line.
    linklist_clear(x->items);
    drop_visibility(x);
    recount(x);
    if (live(x->window)) object_method(x->window, S("size"), reinterpret_cast<void *>(intptr_t(-1)));
    if (!silent) tell(x, "count_changed", x);
}

// ---- file types ------------------------------------------------------------------------

struct AudioTypes {
    // The list of sound file type codes, fetched for the length of one operation and released with
    // it.
    long count = 0;
    long *types = nullptr;
    char owned = 0;
    AudioTypes() { filekind_getfiletypes(S("audiofile"), &count, &types, &owned); }
    ~AudioTypes()
    {
        // The engine says through the owned flag whether the list was allocated for the caller; a
        // list that was not must be left alone.
        if (owned && types) sysmem_freeptr(types);
    }
    // A copy would hold the same pointer and free it a second time, so copying is ruled out.
    AudioTypes(const AudioTypes &) = delete;
    AudioTypes &operator=(const AudioTypes &) = delete;
    bool holds(long type) const
    {
        // An empty type list accepts everything, since there is then nothing to filter by.
        return count == 0 || std::find(types, types + count, type) != types + count;
    }
};

// Whether the file at the full path name is a sound file: found with the audio
// filter. Not found even without one is an error.
bool audio_lookup(Crate *x, const AudioTypes &audio, const char *fullpath)
{
    char name[kPathChars];
    short path = 0;
    long type = 0;
    // The lookup takes a writable name buffer and can change it, so it works on a copy, and the
    // second lookup below starts from a fresh one.
    copy_cut(name, sizeof name, fullpath);
    // Zero means found. A file that exists but is not a sound file falls through to the unfiltered
    // lookup, succeeds there and is turned down without an error message.
    if (locatefile_extended(name, &path, &type, audio.types, short(audio.count)) == 0) return true;
    copy_cut(name, sizeof name, fullpath);
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        object_error(voice(x), "couldn't find %s", fullpath);
    return false;
}

// The object to be told "done" is passed as the last argument, after the ordinary ones. A call
// without one gives null.
object *last_object(long argc, atom *argv)
{
    return argc > 0 && atom_gettype(argv + argc - 1) == atomtype_obj
               ? static_cast<object *>(atom_getobj(argv + argc - 1))
               : nullptr;
}

// ---- reading ---------------------------------------------------------------------------

void doreadfolder(Crate *x, symbol *, long argc, atom *argv)
{
    // Replaces the contents with the sound files of one folder in two passes: first an item and a
    // box for each accepted file, then the loading. The buffers report back later through
    // buffer_changed.
    AudioTypes audio;
    char text[kPathChars] = "";
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) {
        copy_cut(text, sizeof text, atom_getsym(argv)->name);
    } else {
        short chosen = 0;
        // Without a path argument the user picks a folder; cancelling leaves the collection as it
        // was.
        if (getfolder(&chosen) != 0 || path_topathname(chosen, "", text) != 0) return;
    }
    object *target = last_object(argc, argv);
    // The owner stands in when the message names no target, so it hears about the end of the read.
    // doappend has no such fallback.
    if (!target) target = x->owner;
    short folder = 0;
    char filename[MAX_FILENAME_CHARS] = "";
    // A name left over after the folder was split off means the path leads to a file, not a
    // folder.
    if (path_frompathname(text, &folder, filename) != 0 || *filename) {
        object_error(voice(x), "%s is not a Folder", text);
        return;
    }
    void *walk = path_openfolder(folder);
    if (!walk) {
        object_post(voice(x), "could not open the folder %s", text);
        return;
    }
    // Done after the folder has been opened, so a wrong path or a folder that cannot be opened
    // does not cost the user the present items.
    clear_items(x, true);
    long added = 0;
    long type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (type == RUV_FOURCC('f', 'o', 'l', 'd')) continue;
        char full[MAX_PATH_CHARS] = "";
        if (path_topathname(folder, name, full) != 0) continue;
        // The type code reported by the folder walk is tried first; the lookup by full path is the
        // second chance for a file whose code is not in the list.
        if (!audio.holds(type) && !audio_lookup(x, audio, full)) continue;
        Item *item = item_new(x, next_index(x));
        // A file whose item cannot be made is skipped, and it is not counted in added, which later
        // becomes the number of notices to wait for.
        if (!item) continue;
        make_buffer_from_file(x, item, full, name);
        add_item(x, item);
        ++added;
    }
    path_closefolder(walk);
    if (added == 0) return;
    tell(x, "count_will_change", x);
    drop_visibility(x);
    // Set before the first load, because a buffer may report back while the loop below is still
    // running. With 3 files, pending starts at 3 and "done" goes out after the third loading item
    // has reported.
    if (target && item_count(x) > 0) set_target(x, target, added);
    // The list answers and writetofolder take the same lock, so one of them running on another
    // thread waits until the loads have been requested.
    systhread_mutex_lock(x->lock);
    for (Item *item : items_of(x)) item_load(item);
    systhread_mutex_unlock(x->lock);
    tell(x, "count_changed", x);
    recompute_size(x);
}

void doappend(Crate *x, symbol *, long argc, atom *argv)
{
    // Adds one file and keeps the present items. A path argument is checked against the sound
    // types here; the dialog gets the same types as its filter.
    AudioTypes audio;
    char full[kPathChars] = "";
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) {
        copy_cut(full, sizeof full, atom_getsym(argv)->name);
        if (!audio_lookup(x, audio, full)) return;
    } else {
        char name[MAX_FILENAME_CHARS] = "";
        short path = 0;
        long type = 0;
        if (open_dialog(name, &path, &type, audio.types, short(audio.count)) != 0) return;
        if (path_topathname(path, name, full) != 0) return;
    }
    object *target = last_object(argc, argv);
    Item *item = item_new(x, next_index(x));
    if (!item) return;
    tell(x, "count_will_change", x);
    // The file name is what follows the last slash: /loops/kick.wav gives kick.wav. A path without
    // a slash is used whole.
    const char *slash = std::strrchr(full, '/');
    make_buffer_from_file(x, item, full, slash ? slash + 1 : full);
    add_item(x, item);
    drop_visibility(x);
    // One buffer is awaited when there is a target. Without one, -1 makes buffer_changed take its
    // ordinary branch.
    set_target(x, target, target ? 1 : -1);
    item_load(item);
    tell(x, "count_changed", x);
    recompute_size(x);
}

// A number of an appendempty argument: a non-empty symbol warns and counts as `fallback`.
double number_arg(Crate *x, const atom *a, double fallback)
{
    // An empty symbol gets no warning and is read as a number like other atoms.
    if (atom_gettype(a) == atomtype_sym) {
        symbol *s = atom_getsym(a);
        if (s && *s->name) {
            object_warn(voice(x), "%s: bad argument for message appendempty", s->name);
            return fallback;
        }
    }
    return atom_getfloat(a);
}

void wavecrate_appendempty(Crate *x, symbol *, long argc, atom *argv)
{
    // The arguments are an optional leading object, the length in milliseconds, an optional
    // channel count and an optional object to tell "done".
    const long first = argc > 0 && atom_gettype(argv) == atomtype_obj ? 1 : 0;
    // The leading object is left out of the count, so a message holding just that object does not
    // take it for the target as well. It then has no length and ends in the error below.
    object *target = argc - first > 0 ? last_object(argc, argv) : nullptr;
    const long rest = argc - first - (target ? 1 : 0);
    if (rest <= 0) {
        object_error(voice(x), "missing argument for message appendempty");
        return;
    }
    const atom *args = argv + first;
    // A negative length becomes 0. The channel count defaults to 1 and is held between 1 and 4, so
    // 0 gives 1 and 6 gives 4.
    const double ms = std::max(0.0, number_arg(x, args, 0));
    const long channels = std::clamp(rest >= 2 ? long(number_arg(x, args + 1, 1)) : 1L, 1L, kMaxChannels);
    Item *item = item_new(x, next_index(x));
    if (!item) return;
    tell(x, "count_will_change", x);
    make_empty_buffer(x, item, ms, channels);
    add_item(x, item);
    // No file load follows, so the facts are read straight away instead of on a later notice, and
    // before recompute_size adds them up.
    item_info(item);
    tell(x, "count_changed", x);
    recompute_size(x);
    drop_visibility(x);
    recount(x);
    // The buffer is complete at this point, so "done" is sent directly, without the target and
    // pending fields.
    if (target) object_method(target, S("done"));
}

// ---- writing ---------------------------------------------------------------------------

const char *extension_for(long type)
{
    // Null means that the type has no suffix here; the caller decides what to do then.
    switch (type) {
        case RUV_FOURCC('.', 's', 'n', 'd'):
        case RUV_FOURCC('N', 'x', 'T', 'S'):
            return ".snd";
        case RUV_FOURCC('A', 'I', 'F', 'F'):
            return ".aif";
        case RUV_FOURCC('S', 'd', '2', 'f'):
            return ".sd2";
        case RUV_FOURCC('W', 'A', 'V', 'E'):
            return ".wav";
        default:
            return nullptr;
    }
}

void dowritetofolder(Crate *x, symbol *, long argc, atom *argv)
{
    // Asks each live buffer to write itself into one folder, named by the argument or picked in a
    // dialog. An item with a file name keeps it; one without gets its buffer name plus a suffix
    // for the buffer's file type, such as drums.2.aif.
    if (item_count(x) == 0) {
        object_warn(&x->ob, "no buffer~ to write");
        return;
    }
    char folder[kPathChars] = "";
    if (argc > 0) {
        if (atom_gettype(argv) != atomtype_sym) {
            object_error(voice(x), "wrong argument for message \"writetofolder\"");
            return;
        }
        const char *text = atom_getsym(argv)->name;
        short id = 0;
        char name[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(text, &id, name) != 0 || *name) {
            object_error(voice(x), "%s: not a folder", text);
            return;
        }
        copy_cut(folder, sizeof folder, text);
    } else {
        short chosen = 0;
        if (getfolder(&chosen) != 0 || path_topathname(chosen, "", folder) != 0) return;
    }
    // Trailing slashes are removed because one is added again before the file name. A lone "/" is
    // kept, so the root folder does not turn into an empty string.
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    systhread_mutex_lock(x->lock);
    for (Item *item : items_of(x)) {
        std::string target;
        if (*item->filename) {
            target = base + "/" + item->filename;
        } else {
            const long type = live(item->buffer) ? long(object_attr_getlong(item->buffer, S("filetype"))) : 0;
            const char *ext = extension_for(type);
            // A buffer of a type without a suffix of its own still gets written, as WAV.
            if (!ext) {
                object_warn(voice(x), "%s: unknown file type, written as .wav", item->buffername->name);
                ext = ".wav";
            }
            target = base + "/" + item->buffername->name + ext;
        }
        if (!live(item->buffer)) continue;
        atom a;
        atom_setsym(&a, S(target.c_str()));
        object_method_typed(item->buffer, S("write"), 1, &a, nullptr);
    }
    systhread_mutex_unlock(x->lock);
}

// ---- messages --------------------------------------------------------------------------

void wavecrate_readfolder(Crate *x, symbol *s, long argc, atom *argv)
{
    // Reading may open a dialog and creates boxes, so it is put off instead of running inside the
    // message call. The sender gets control back before the items exist and learns of the result
    // through the notices or "done".
    defer_medium(x, M(doreadfolder), s, argc, argv);
}

void wavecrate_writetofolder(Crate *x, symbol *s, long argc, atom *argv)
{
    defer_medium(x, M(dowritetofolder), s, argc, argv);
}

void wavecrate_append(Crate *x, symbol *s, long argc, atom *argv)
{
    defer_medium(x, M(doappend), s, argc, argv);
}

void wavecrate_clear(Crate *x, symbol *, long argc, atom *argv)
{
    // Noted before clearing, since the count is 0 afterwards. The object in the first argument is
    // marked dirty just when something was removed.
    const bool had = item_count(x) > 0;
    clear_items(x, false);
    if (had && argc > 0 && atom_gettype(argv) == atomtype_obj) object_method(atom_getobj(argv), S("dirty"));
}

void wavecrate_print(Crate *x)
{
    const auto all = items_of(x);
    object_post(voice(x), "Number of items: %d", int(all.size()));
    for (Item *item : all) post("%s %s %s", item->buffername->name, item->path, item->filename);
}

// Passes a message on and drops its result; an item whose buffer is gone is skipped.
void send_to(object *buffer, symbol *selector, long argc, atom *argv)
{
    if (live(buffer)) object_method_typed(buffer, selector, argc, argv, nullptr);
}

void wavecrate_send(Crate *x, symbol *, long argc, atom *argv)
{
    // Needs a whole number to choose the item and something to send it.
    if (argc < 2 || atom_gettype(argv) != atomtype_long) {
        object_error(voice(x), "wrong argument(s) for message \"send\"");
        return;
    }
    const long index = long(atom_getlong(argv));
    symbol *selector = nullptr;
    long count = 0;
    atom *args = nullptr;
    if (atom_gettype(argv + 1) == atomtype_sym) {
        selector = atom_getsym(argv + 1);
        count = argc - 2;
        args = argv + 2;
    } else {
        // A number in second place has no selector of its own, so one is supplied and the number
        // stays in the arguments: "send 2 5" sends "int 5" to the second item, while "send 2
        // replace a.wav" sends "replace a.wav".
        selector = atom_gettype(argv + 1) == atomtype_long ? S("int") : S("float");
        count = argc - 1;
        args = argv + 1;
    }
    const auto all = items_of(x);
    // 0 addresses the whole collection. Other values are positions in the list starting at 1, the
    // same numbers dump reports, and not the index inside the buffer name. A position out of range
    // is ignored.
    if (index == 0) {
        for (Item *item : all) send_to(item->buffer, selector, count, args);
    } else if (index >= 1 && index <= long(all.size())) {
        send_to(all[size_t(index - 1)]->buffer, selector, count, args);
    }
}

// Stores the text so that items added later are filtered by it too, then sets the hidden flag of
// each present item. Empty text shows everything again.
void wavecrate_searchtext(Crate *x, symbol *text)
{
    x->search = text ? text : S("");
    const std::string lowered = lowered_search(x);
    for (Item *item : items_of(x)) item->hidden = lowered.empty() ? 0 : (matches(item, lowered) ? 0 : 1);
    recount(x);
}

// Takes the last part of a path and drops its last suffix: /loops/kick.v2.wav gives kick.v2.
// Trailing separators are removed first, so a path ending in a slash still yields a name. Slash,
// colon and backslash all count as separators.
std::string short_name(const char *path)
{
    std::string p = path;
    auto separator = [](char c) { return c == '/' || c == ':' || c == '\\'; };
    while (!p.empty() && separator(p.back())) p.pop_back();
    size_t at = p.size();
    while (at > 0 && !separator(p[at - 1])) --at;
    std::string name = p.substr(at);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

using ResultFill = void (*)(Crate *, const std::vector<Item *> &, std::vector<atom> &);

// The common frame of the three list answers: it holds the lock while fill reads the items, then
// packs the atoms into an array for the caller. When the collection is empty, rv is left
// untouched. fill is a plain function pointer, so the lambdas passed in cannot capture anything.
void answer_array(Crate *x, atom *rv, ResultFill fill)
{
    systhread_mutex_lock(x->lock);
    const auto all = items_of(x);
    if (!all.empty() && rv) {
        std::vector<atom> out;
        fill(x, all, out);
        if (atomarray *array = atomarray_new(long(out.size()), out.data())) atom_setobj(rv, array);
    }
    systhread_mutex_unlock(x->lock);
}

void wavecrate_dump(Crate *x, symbol *, long, atom *, atom *rv)
{
    answer_array(x, rv, [](Crate *, const std::vector<Item *> &all, std::vector<atom> &out) {
        // Six atoms an item in a flat run, so two items give 12: position, buffer name, path,
        // duration in milliseconds, channels and sample rate. A reader splits the array by that
        // fixed step, so a new field changes the format for its users.
        for (size_t i = 0; i < all.size(); ++i) {
            Item *item = all[i];
            atom a[6];
            atom_setlong(a, long(i + 1));
            atom_setsym(a + 1, item->buffername);
            atom_setsym(a + 2, S(*item->path ? item->path : "(undefined)"));
            atom_setfloat(a + 3, item->duration);
            atom_setlong(a + 4, item->channels);
            atom_setfloat(a + 5, item->sr);
            out.insert(out.end(), a, a + 6);
        }
    });
}

void wavecrate_getshortname(Crate *x, symbol *, long, atom *, atom *rv)
{
    // Two atoms an item: the buffer name, then the short file name or "(undefined)".
    answer_array(x, rv, [](Crate *, const std::vector<Item *> &all, std::vector<atom> &out) {
        for (Item *item : all) {
            atom a[2];
            atom_setsym(a, item->buffername);
            atom_setsym(a + 1, S(*item->path ? short_name(item->path).c_str() : "(undefined)"));
            out.insert(out.end(), a, a + 2);
        }
    });
}

void wavecrate_getbufferlist(Crate *x, symbol *, long, atom *, atom *rv)
{
    answer_array(x, rv, [](Crate *, const std::vector<Item *> &all, std::vector<atom> &out) {
        for (Item *item : all) {
            atom a;
            atom_setsym(&a, item->buffername);
            out.push_back(a);
        }
    });
}

void wavecrate_getbufferfile(Crate *x, symbol *, long, atom *, atom *rv)
{
    systhread_mutex_lock(x->lock);
    const auto all = items_of(x);
    // Set first so that an empty collection answers with a null object, unlike the list answers,
    // which leave rv alone.
    if (rv) atom_setobj(rv, nullptr);
    if (!all.empty() && rv) {
        dictionary *d = dictionary_new();
        // The buffer name is the key. The value is the file name when there is one, otherwise a
        // small dictionary with the duration and channels of the file-less buffer.
        for (Item *item : all) {
            if (*item->filename) {
                dictionary_appendsym(d, item->buffername, S(item->filename));
            } else {
                dictionary *sub = dictionary_new();
                dictionary_appendfloat(sub, S("duration"), item->duration);
                dictionary_appendlong(sub, S("channels"), item->channels);
                dictionary_appenddictionary(d, item->buffername, reinterpret_cast<object *>(sub));
            }
        }
        atom_setobj(rv, d);
    }
    systhread_mutex_unlock(x->lock);
}

// ---- the window ------------------------------------------------------------------------

void wavecrate_dblclick(Crate *x)
{
    // An existing window is reused: a hidden view is made visible, a visible one is sent "vis"
    // through defer. The code below runs when there is no live window yet.
    if (live(x->window)) {
        auto *view = static_cast<object *>(object_method(x->window, S("getpatcherview")));
        if (!live(view)) return;
        if (!object_attr_getlong(view, S("visible")))
            object_attr_setlong(view, S("visible"), 1);
        else
            defer(view, M(typedmess), S("vis"), 0, nullptr);
        return;
    }
    x->window = window_new(x);
    if (!x->window) return;
    // Attaching makes the window's "free" notice reach wavecrate_notify, which then resets
    // x->window.
    object_attach_byptr_register(x, x->window, S("nobox"));
    // The helpers look at x->window, so they can run now that it is set; together they give the
    // new window its empty state, size and counts before its data view is updated.
    drop_visibility(x);
    recompute_size(x);
    recount(x);
    object_method(x->window, S("updatedataview"));
}

void dblclick_deferred(Crate *x, symbol *, long, atom *)
{
    wavecrate_dblclick(x);
}

void wavecrate_open(Crate *x)
{
    defer(x, M(dblclick_deferred), nullptr, 0, nullptr);
}

void wclose_deferred(Crate *x, symbol *, long, atom *)
{
    if (x->window) {
        object *w = x->window;
        // Detached first, so that freeing the window does not send its notice back here, and the
        // field is reset before the window goes, so nothing reached during the free finds the old
        // pointer.
        object_detach_byptr(x, w);
        x->window = nullptr;
        object_free(w);
    }
}

void wavecrate_wclose(Crate *x)
{
    defer(x, M(wclose_deferred), nullptr, 0, nullptr);
}

// Asked to open the hidden patcher: shows the owner's view instead and answers with it,
// or with null when there is none.
object *wavecrate_openassoc(Crate *x)
{
    if (!live(x->owner)) return nullptr;
    object *patcher = nullptr;
    // The owner may live outside a patcher, or its patcher may have no view yet; both cases answer
    // null.
    if (object_obex_lookup(x->owner, S("#P"), &patcher) != RUV_ERR_NONE || !live(patcher)) return nullptr;
    auto *view = static_cast<object *>(object_attr_getobj(patcher, S("firstview")));
    if (!live(view)) return nullptr;
    typedmess(view, S("vis"), 0, nullptr);
    atom a[4];
    atom_setlong(a, 1);
    atom_setobj(a + 1, x->owner);
    atom_setlong(a + 2, 1);
    atom_setlong(a + 3, 1);
    object_method_typed(view, S("tinge"), 4, a, nullptr);
    return view;
}

// ---- notifications ---------------------------------------------------------------------

void buffer_changed(Crate *x, object *buffer)
{
    // A buffer's change is passed on to the clients first, then the cached facts, the totals and
    // the window are brought up to date.
    tell(x, "child_modified", buffer);
    const auto all = items_of(x);
    // While a target waits, the notice of a loading item counts once: its flag is cleared, so a
    // second notice from the same buffer does not lower pending again. Going from 3 to 0 takes
    // three different items.
    if (x->target && x->pending > 0) {
        Item *loaded = nullptr;
        for (Item *item : all)
            if (item->buffer == buffer && item->loading) {
                loaded = item;
                break;
            }
        if (loaded) {
            loaded->loading = 0;
            --x->pending;
            item_info(loaded);
        } else {
            // The notice came from a buffer that is not loading, so nothing is counted and the
            // facts of the whole list are refreshed.
            for (Item *item : all) item_info(item);
        }
        if (x->pending <= 0) {
            object *target = x->target;
            // Reset before "done" is sent, because the target may start another read from inside
            // that call, and resetting afterwards would wipe out the new wait.
            set_target(x, nullptr, -1);
            if (live(target)) object_method(target, S("done"));
        }
    } else {
        for (Item *item : all) {
            if (item->buffer == buffer) item->loading = 0;
            item_info(item);
        }
    }
    // After item_info, since the total is built from the sizes it stores.
    recompute_size(x);
    recount(x);
    if (live(x->window)) window_redraw(x->window);
}

void *wavecrate_notify(Crate *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        if (sender && sender == x->patcher) {
            // The buffers live in the patcher's boxes and go with it, so the references are
            // returned and both pointers are reset. The items stay in the list, with their names
            // but without buffers.
            for (Item *item : items_of(x)) {
                if (item->buffer) globalsymbol_dereference(&x->ob, item->buffername->name, kBufferClass);
                item->buffer = nullptr;
                item->bufferbox = nullptr;
            }
            object_detach_byptr(x, x->patcher);
            // With the field null, clear_items no longer tries to remove boxes from the patcher.
            x->patcher = nullptr;
        } else if (sender && sender == x->window) {
            object_detach_byptr(x, x->window);
            x->window = nullptr;
        }
    } else if (msg == S("buffer_modified")) {
        // The registry relays the buffer's notice: the buffer is the data.
        auto *buffer = static_cast<object *>(live(data) ? data : sender);
        buffer_changed(x, buffer);
    }
    return nullptr;
}

// ---- life ------------------------------------------------------------------------------

void make_hidden_patcher(Crate *x)
{
    // Builds the patcher that holds the buffer boxes from a dictionary of settings. The dictionary
    // is needed just for the creation call and is freed right after it. On failure x->patcher
    // stays null.
    dictionary *d = dictionary_sprintf("@createowner 0 @hasmenu 0 @toolbarid \"\"");
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!x->patcher) return;
    // Needed for the patcher's "free" notice, on which the return of the buffer references
    // depends.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
    atom self;
    // Ties the patcher to this collection, whose openassoc method answers when the patcher is to
    // be opened.
    atom_setobj(&self, x);
    object_method_typed(x->patcher, S("setassoc"), 1, &self, nullptr);
}

void *wavecrate_new(symbol *, long argc, atom *argv)
{
    // The mask clears the last three bits of the version: 0x517 becomes 0x510 and is refused,
    // while 0x518 stays 0x518 and passes.
    if ((ruvversion() & 0xff8) <= 0x517) {
        object_warn(nullptr, "requires Ruv 5.1.8 or higher");
        return nullptr;
    }
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) {
        object_error(nullptr, "missing name in WaveCrate constructor");
        return nullptr;
    }
    symbol *name = atom_getsym(argv);
    // A second request for the same name gets the existing collection with one more reference,
    // which is how several clients share it. The remaining arguments are not applied in that case.
    if (wavecrate_symbol_is_wavecrate(name)) {
        object_retain(name->thing);
        return name->thing;
    }
    // The name belongs to some other live object, and taking it over would cut that object off
    // from its users.
    if (live(name->thing)) {
        object_error(nullptr, "name %s in use", name->name);
        return nullptr;
    }
    auto *x = static_cast<Crate *>(object_alloc(s_crate));
    if (!x) return nullptr;
    // Recursive, so a thread that holds the lock while buffers load or write can take it again,
    // for instance when a client asks for a list from inside a notice.
    systhread_mutex_new(&x->lock, SYSTHREAD_MUTEX_RECURSIVE);
    x->name = name;
    // From here on wavecrate_symbol_is_wavecrate recognises the name, and the binding below lets
    // clients attach to it and receive notices.
    name->thing = &x->ob;
    x->items = linklist_new();
    globalsymbol_bind(&x->ob, name->name);
    x->rect[0] = 200, x->rect[1] = 200, x->rect[2] = 650, x->rect[3] = 300;
    x->search = S("");
    set_target(x, nullptr, -1);
    make_hidden_patcher(x);
    // Attributes come last, when the fields they may touch have their starting values. The first
    // argument is the name and is skipped.
    if (argc > 1) attr_args_process(x, short(argc - 1), argv + 1);
    return x;
}

void wavecrate_free(Crate *x)
{
    if (x->name && x->name->thing == &x->ob) {
        // Sent while the name is still bound; after the unbinding the notice would no longer reach
        // the clients.
        tell(x, "wavecrate_free", x);
        globalsymbol_unbind(&x->ob, x->name->name);
        x->name->thing = nullptr;
    }
    if (x->window) {
        object *w = x->window;
        object_detach_byptr(x, w);
        x->window = nullptr;
        object_free(w);
    }
    if (x->patcher) {
        object *p = x->patcher;
        object_free(p);  // its notice gives the buffers back
        x->patcher = nullptr;
    }
    // The list has to outlast the patcher, because the patcher's free notice walks the items to
    // return their references.
    if (x->items) object_free(x->items);
    x->items = nullptr;
    if (x->lock) systhread_mutex_free(x->lock);
    x->lock = nullptr;
}

// The count is taken from the list at the time of asking, not from a stored field. atom_alloc
// provides the result atom when the caller brings none.
ruv_err count_get(Crate *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom_setlong(*av, item_count(x));
    return RUV_ERR_NONE;
}

// Sums afresh and stores the result like recompute_size, but does not message the window, so
// reading the attribute has no visible effect.
ruv_err size_get(Crate *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom_long total = 0;
    for (Item *item : items_of(x)) total += item->size;
    x->size = total;
    atom_setlong(*av, total);
    return RUV_ERR_NONE;
}

// With a null getter the attribute is read straight from the field at the offset, so type has to
// match that field. An attribute the class did not take is freed here.
void add_attr(ruvclass *c, const char *name, const char *type, long flags, method get, long offset)
{
    object *attr = attr_offset_new(name, S(type), flags, get, nullptr, offset);
    if (attr && class_addattr(c, attr) != RUV_ERR_NONE) object_free(attr);
}

void crate_initclass()
{
    ruvclass *c = class_new("wavecrate", M(wavecrate_new), M(wavecrate_free), sizeof(Crate), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    // The methods are grouped by signature, because the type list given for a group must fit the
    // functions in it; M has removed the types that would have shown a mismatch.
    const std::pair<const char *, method> none[] = {
        {"open", M(wavecrate_open)}, {"wclose", M(wavecrate_wclose)}, {"print", M(wavecrate_print)}};
    for (const auto &[n, fn] : none) class_addmethod(c, fn, n, 0);
    const std::pair<const char *, method> lists[] = {
        {"readfolder", M(wavecrate_readfolder)}, {"writetofolder", M(wavecrate_writetofolder)},
        {"append", M(wavecrate_append)},         {"appendempty", M(wavecrate_appendempty)},
        {"clear", M(wavecrate_clear)},           {"send", M(wavecrate_send)}};
    for (const auto &[n, fn] : lists) class_addmethod(c, fn, n, atomtype_gimme, 0);
    // These functions take the extra rv argument for their answer, which is what
    // atomtype_gimmeback provides.
    const std::pair<const char *, method> results[] = {{"dump", M(wavecrate_dump)},
                                                       {"getshortname", M(wavecrate_getshortname)},
                                                       {"getbufferlist", M(wavecrate_getbufferlist)},
                                                       {"getbufferfile", M(wavecrate_getbufferfile)}};
    for (const auto &[n, fn] : results) class_addmethod(c, fn, n, atomtype_gimmeback, 0);
    class_addmethod(c, M(wavecrate_searchtext), "searchtext", atomtype_sym, 0);
    // Marked atomtype_cant because their arguments are raw pointers that the engine passes in C;
    // they must not be reachable by typed messages.
    const std::pair<const char *, method> direct[] = {{"dblclick", M(wavecrate_dblclick)},
                                                      {"notify", M(wavecrate_notify)},
                                                      {"openassoc", M(wavecrate_openassoc)}};
    for (const auto &[n, fn] : direct) class_addmethod(c, fn, n, atomtype_cant, 0);
    add_attr(c, "owner", "object", 0, nullptr, long(offsetof(Crate, owner)));
    add_attr(c, "name", "symbol", 0, nullptr, long(offsetof(Crate, name)));
    // count and size are derived from the items, so the flags forbid setting them.
    add_attr(c, "count", "long", ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, M(count_get),
             long(offsetof(Crate, count)));
    add_attr(c, "size", "atom_long", ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, M(size_get),
             long(offsetof(Crate, size)));
    c->flags = 2;
    class_register(S("nobox"), c);
    s_crate = c;
}

void *item_alloc(symbol *, long, atom *)
{
    return object_alloc(s_item);
}

// Registers the class behind the entries of the list. It has no free function of its own, so
// whatever an item refers to, above all its buffer reference, must be given back before the item
// is freed.
void item_initclass()
{
    ruvclass *c =
        class_new("wavecrate_item", M(item_alloc), nullptr, sizeof(Item), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_register(S("nobox"), c);
    s_item = c;
}

}  // namespace

// The object in whose name messages are posted: the owner when it is alive, otherwise null, so
// that no message is tied to an owner that is gone.
object *voice(Crate *x)
{
    return live(x->owner) ? x->owner : nullptr;
}

}  // namespace wavecrate

using namespace wavecrate;

// Answers 0 for a null symbol, for one bound to nothing and for a dead object, so it can be called
// on an unchecked name. Class names are symbols, so comparing pointers is enough.
long wavecrate_symbol_is_wavecrate(symbol *s)
{
    if (!s || !live(s->thing)) return 0;
    return object_classname(s->thing) == gensym("wavecrate") ? 1 : 0;
}

object *wavecrate_getobject(symbol *s)
{
    return wavecrate_symbol_is_wavecrate(s) ? static_cast<object *>(s->thing) : nullptr;
}

// Runs when the external is loaded and registers the four classes. The item class must be in place
// before the first collection adds an item, since item_new allocates from it.
WAVECRATE_EXPORT void ext_main(void *)
{
    common_symbols_init();
    crate_initclass();
    window_initclass();
    table_initclass();
    item_initclass();
}
