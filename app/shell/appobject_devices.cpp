// The application object's device documents (made beside a patcher file, opened into
// a patcher), the conversion of a folder of patchers into snippets, revealing files in
// the file manager, the reports posted to the console, forwarding to named objects,
// buses and the MIDI manager, and the developer and diagnostic messages.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacyhelpers.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/attr.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/systime.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using appobject::as_method;
using appobject::S;

// Guards pointers that come from a symbol's thing or from a load before anything is sent to them.
// The null test comes first, so object_isnogood is not called with null.
bool live(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// Read in place: forwarding ("sendtonamed") reads two on every message.
symbol *sym_at(long argc, atom *argv, long i)
{
    // Null stands both for an atom that is absent and for one that is not a symbol, so callers
    // need a single test. The type must be checked before v_sym is read, since a number in the
    // same union would otherwise be taken for a pointer. The index has no lower check and is
    // expected to be zero or more.
    return i < argc && argv[i].type == atomtype_sym ? argv[i].value.v_sym : nullptr;
}

// ---- device documents -------------------------------------------------------------------

// The kind a first atom names, or 0 when it names none (then it may be a file name).
uint32_t device_kind(symbol *s)
{
    // The match is exact and case-sensitive: "m" and "midi" give the same code, while "Midi" gives
    // 0 and is then treated as a possible file name. A file whose whole name is "m" is therefore
    // read as a kind.
    if (!s) return 0;
    const std::string k = s->name;
    if (k.empty() || k == "audio" || k == "a") return RUV_FOURCC('a', 'a', 'a', 'a');
    if (k == "midi" || k == "m") return RUV_FOURCC('m', 'm', 'm', 'm');
    if (k == "instrument" || k == "i") return RUV_FOURCC('i', 'i', 'i', 'i');
    return 0;
}

// The largest patcher a device document can hold: its length is a 32-bit field.
constexpr int64_t kMaxDevicePatcher = 4294967295LL;

// Writes the bytes beside the target first, then puts them in its place, so that a
// write that fails leaves an existing document as it was.
bool write_beside(const char *target, short path, const char *data, long size)
{
    // The temporary file lives in the same folder under a hidden name: for "kick.vrvd" it is
    // ".kick.vrvd.writing". Nothing has touched the target until path_overwritefile runs.
    const std::string temporary = std::string(".") + target + ".writing";
    sysfile *f = nullptr;
    if (path_createsysfile(temporary.c_str(), path, FILETYPE_DEVICE, &f) != 0 || !f) return false;
    sysfile_offset count = size;
    ruv_err err = sysfile_write(f, &count, data);
    // sysfile_write reports through count how many bytes went out. A write that ends early without
    // an error, say 900 of 1000 bytes, has to count as a failure, or a cut-off document would
    // replace the good one.
    if (err == RUV_ERR_NONE && count != size) err = RUV_ERR_GENERIC;
    // The file is closed whatever the write returned, and an error from closing counts too,
    // because buffered data may fail only then. The first error is the one kept.
    const ruv_err closed = sysfile_close(f);
    if (err == RUV_ERR_NONE) err = closed;
    if (err != RUV_ERR_NONE || path_overwritefile(temporary.c_str(), path, target, FILETYPE_DEVICE) != 0) {
        // Reached when writing, closing or the replacement failed. The temporary file is removed
        // so that no stray copy stays in the user's folder.
        path_deletefile(temporary.c_str(), path);
        return false;
    }
    return true;
}

// The file manager shows the folder: its path goes to the desktop's opener as one
// argument.
void reveal_in_file_manager(short folder)
{
    char full[MAX_PATH_CHARS];
    // A folder that has no absolute path is passed over silently; only a failure of the opener
    // itself is posted to the console.
    if (path_toabsolutesystempath(folder, "", full) != 0) return;
    const long err = cocoa_utils_openwithdesktop(full);
    if (err != 0) error("reveal: the file manager could not be opened (%ld)", err);
}

// ---- converting patchers to snippets ---------------------------------------------------

std::string replace_suffix(const std::string &name, const char *suffix)
{
    // Only the text after the last dot is replaced: "kick.v2.json" with ".vrvd" becomes
    // "kick.v2.vrvd". A name without a dot keeps all its text and gains the suffix.
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + suffix;
}

// Mirrors the source tree under target, calling itself for each subfolder. The originals are only
// read: each patcher is copied first, and loading and saving work on the copy. A file or folder
// that fails is skipped and the walk goes on.
void convert_folder(short source, short target)
{
    void *folder = path_openfolder(source);
    if (!folder) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (type == FILETYPE_FOLDER) {
            // The subfolder is resolved in the source before its twin is created, so an entry that
            // cannot be resolved leaves no empty folder in the target.
            short from = 0, to = 0;
            if (path_getpath(source, name, &from) == 0 && path_createfolder(target, name, &to) == 0)
                convert_folder(from, to);
            continue;
        }
        // The choice rests on the file type and not on the suffix; entries of other types are left
        // out of the result.
        if (type != FILETYPE_JSON) continue;
        const std::string snippet = replace_suffix(name, ".ruvsnip");
        if (path_copyfile(source, name, target) != 0) continue;
        if (path_renamefile(name, target, snippet.c_str()) != 0) continue;
        // The copy already has its snippet name when it is loaded, so the save below writes over
        // that same file. The patcher belongs to this loop and is freed before the next entry,
        // which keeps one loaded document at a time however large the folder is.
        auto *patcher = static_cast<object *>(fileload_type(snippet.c_str(), target, FILETYPE_JSON));
        if (!live(patcher)) continue;
        object_method(patcher, S("vis"));
        jpatcher_saveto(reinterpret_cast<jpatcher *>(patcher), nullptr, snippet.c_str(), target, 0);
        object_free(patcher);
    }
    path_closefolder(folder);
}

// ---- the allocation benchmark ----------------------------------------------------------

constexpr long kBenchSamples = 10240;

// One allocation: the size drawn for it and the milliseconds spent on getting and on freeing the
// block.
struct BenchSample {
    long size;
    double alloc_ms;
    double free_ms;
};

// steady_clock never runs backwards, so the difference of two readings cannot be negative. A
// single reading has no meaning as a time of day.
double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Runs four passes of kBenchSamples allocations on the calling thread and posts the worst and
// average times of each. It is called directly by membench and again from the clock, which lets
// the two threads be compared. The unused parameter is null in both calls.
void membench_body(void *)
{
    const char *thread = systhread_ismainthread() ? "main" : systhread_istimerthread() ? "timer" : "unknown";
    const char *inpoll = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    // Each run has a table of its own: the main thread's run and the scheduler's run
    // may overlap.
    std::vector<BenchSample> table(kBenchSamples);
    // The fixed seed gives every run the same sequence of sizes, so results from different threads
    // or launches can be set side by side.
    std::minstd_rand random(0);
    static const char *const kEntering[] = {
        "entering getbytes iteration in %s thread%s\n", "entering 1. > getbytes iteration in %s thread%s\n",
        "entering 2. > getbytes iteration in %s thread%s\n", "entering 3. > getbytes iteration in %s thread%s\n"};
    for (int pass = 0; pass < 4; ++pass) {
        cpost(kEntering[pass], thread, inpoll);
        for (BenchSample &sample : table) {
            // The mask keeps the value between 0 and 2147483647, so the remainders below are never
            // negative.
            const long r = (long)(random() & 0x7fffffff);
            switch (pass) {
                // The passes cover separate size ranges: 0 to 32750, 32752 to 65502, 1048576 to
                // 2097151, and 20971521 to 22020096 bytes. For example, r = 40000 gives 7249 in
                // the first pass and 40001 in the second.
                case 0: sample.size = r % 32751; break;
                case 1: sample.size = 32752 + r % 32751; break;
                case 2: sample.size = 1048576 + r % 1048576; break;
                default: sample.size = 20971521 + r % 1048576; break;
            }
            const double t0 = now_ms();
            // A drawn size of 0 is allocated as 1 byte, though the table still records 0. Each
            // block is freed before the next one is requested, so the benchmark holds one block at
            // a time even in the pass with the largest sizes.
            void *block = sysmem_newptr(sample.size > 0 ? sample.size : 1);
            const double t1 = now_ms();
            sysmem_freeptr(block);
            const double t2 = now_ms();
            sample.alloc_ms = t1 - t0;
            sample.free_ms = t2 - t1;
        }
        // Statistics are gathered after the timed loop so that their cost stays out of the
        // measurements. With the strict comparison, the first of several equal maxima is the one
        // whose size is reported.
        BenchSample worst_alloc{0, 0, 0}, worst_free{0, 0, 0};
        double alloc_sum = 0, free_sum = 0, size_sum = 0;
        for (const BenchSample &sample : table) {
            if (sample.alloc_ms > worst_alloc.alloc_ms) worst_alloc = sample;
            if (sample.free_ms > worst_free.free_ms) worst_free = sample;
            alloc_sum += sample.alloc_ms;
            free_sum += sample.free_ms;
            size_sum += (double)sample.size;
        }
        cpost("membench pass %d (%s thread%s, system allocator): max alloc %f ms (size %ld), avg alloc %f ms "
              "(avg size %f), max free %f ms (size %ld), avg free %f ms\n",
              pass, thread, inpoll, worst_alloc.alloc_ms, worst_alloc.size, alloc_sum / kBenchSamples,
              size_sum / kBenchSamples, worst_free.free_ms, worst_free.size, free_sum / kBenchSamples);
    }
}

// Carries the clock to its own callback, which needs the pointer in order to free it. Once the
// clock is set, membench_tick owns both and membench must not touch them again.
struct BenchClock {
    ruv_clock *clock = nullptr;
};

void membench_tick(BenchClock *b)
{
    membench_body(nullptr);
    // The clock pointer is copied out first because b is deleted before the clock is freed. The
    // clock fires once and is never set again, so this is the end of both.
    ruv_clock *c = b->clock;
    delete b;
    clock_free(c);
}

// ---- the string objects the purge test schedules ----------------------------------------

void purge_print(object *x, symbol *, long, atom *)
{
    // The purge test frees its strings while their calls are still pending, so the object is
    // tested here before its text is read.
    if (live(x)) cpost("%s\n", string_getptr(reinterpret_cast<string *>(x)));
}

}  // namespace

namespace appobject {

// "makevrvd" [kind] [file] [path] [annotation]
void makevrvd(AppObject *x, symbol *, long argc, atom *argv)
{
    symbol *first = sym_at(argc, argv, 0);
    uint32_t kind = RUV_FOURCC('a', 'a', 'a', 'a');
    // Tells the forms of the message apart. With two arguments, "midi kick.json" gives a kind and
    // a file, while a first symbol that names no kind is itself the file and the kind stays at the
    // audio default.
    bool first_is_kind = argc < 1 || (first && device_kind(first));
    if (first && device_kind(first)) kind = device_kind(first);
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    const long types[] = {FILETYPE_JSON, FILETYPE_MESSAGES, FILETYPE_TEXT};
    bool have = false;
    if (argc == 2) {
        symbol *file = first_is_kind ? sym_at(argc, argv, 1) : first;
        // The strict comparison leaves room for the terminating zero, so the strcpy below fits. A
        // longer name leaves have false and leads to the dialog.
        if (file && std::strlen(file->name) < sizeof name) {
            std::strcpy(name, file->name);
            long type = 0;
            have = locatefile_extended(name, &path, &type, types, 3) == 0;
        }
    } else if (argc >= 3) {
        // With three or more arguments the positions are fixed: file second, folder id third. The
        // id is used as given, without a search, so path_getfilesize below is the first call to
        // find out whether the file is there.
        symbol *file = sym_at(argc, argv, 1);
        if (file && std::strlen(file->name) < sizeof name) {
            std::strcpy(name, file->name);
            path = (short)atom_getlong(argv + 2);
            have = true;
        }
    }
    if (!have) {
        long type = 0;
        long asked[] = {FILETYPE_JSON, FILETYPE_MESSAGES, FILETYPE_TEXT};
        // A failed search may have left text in name, so it is cleared before the dialog uses the
        // buffer. A cancelled dialog ends the command without a message.
        name[0] = 0;
        if (open_dialog(name, &path, &type, asked, 3) != 0) return;
    }
    // The size is checked before the file is read, so an oversized patcher is refused without
    // being loaded. A length of 4294967295 still passes; one byte more does not.
    int64_t length = 0;
    if (path_getfilesize(name, path, &length) != 0) return;
    if (length > kMaxDevicePatcher) {
        object_error((object *)x, "makevrvd: %s is too large for a device document", name);
        return;
    }
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) return;
    ruv_handle source = nullptr;
    // The result is kept while the file is closed, so that closing happens on success and on
    // failure alike. A handle that came back with an error or without content is freed before
    // leaving.
    const ruv_err read = sysfile_readtohandle(f, &source);
    sysfile_close(f);
    if (read != RUV_ERR_NONE || !source || sysmem_handlesize(source) <= 0) {
        if (source) sysmem_freehandle(source);
        return;
    }
    // An annotation is taken only as a fourth argument; if it is missing or not a symbol,
    // vrvd_build gets null.
    symbol *annotation = argc >= 4 ? sym_at(argc, argv, 3) : nullptr;
    ruv_handle document =
        vrvd_build(kind, annotation ? annotation->name : nullptr, *source, sysmem_handlesize(source));
    // The document is a handle of its own, so the source can go at once, before the result is
    // tested; that way the early return does not leak it.
    sysmem_freehandle(source);
    if (!document) return;
    // The device lands in the patcher's own folder under the same stem: "kick.json" gives
    // "kick.vrvd", replacing a document that already has that name.
    const std::string target = replace_suffix(name, ".vrvd");
    if (!write_beside(target.c_str(), path, *document, sysmem_handlesize(document)))
        object_error((object *)x, "Could not open %s for writing", target.c_str());
    sysmem_freehandle(document);
}

// "openvrvd" [file]
void openvrvd(AppObject *, symbol *, long argc, atom *argv)
{
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[] = {FILETYPE_DEVICE};
    symbol *file = sym_at(argc, argv, 0);
    // The dialog appears only when no file is named. A name that is too long or cannot be found
    // ends the command instead of falling back to the dialog.
    if (file && *file->name) {
        if (std::strlen(file->name) >= sizeof name) return;
        std::strcpy(name, file->name);
        if (locatefile_extended(name, &path, &type, types, 1) != 0) return;
    } else if (open_dialog(name, &path, &type, types, 1) != 0) {
        return;
    }
    // The loader fills a handle that this method must free. It is needed only while the patcher is
    // built from its bytes, and it is freed before the patcher is tested so that a failed build
    // does not leak it. The patcher is not freed here: it stays open for the user.
    ruv_handle document = nullptr;
    if (loader_loadvrvd_tohandle(name, path, &document) != 0 || !document) return;
    auto *patcher =
        static_cast<object *>(lowload_jpatcher_fromvrvd_data("testdevice", *document, sysmem_handlesize(document), 0));
    sysmem_freehandle(document);
    if (live(patcher)) object_method(patcher, S("vis"));
}

// Asks for a folder and converts it into a new folder on the desktop. Cancelling the choice or
// having no desktop folder ends the command before anything is created.
void ruvpat_to_ruvsnip(AppObject *, symbol *, long, atom *)
{
    short source = 0;
    if (getfolder(&source) != 0) return;
    const short desktop = path_desktopfolder();
    if (!desktop) return;
    std::string name = "Converted Snippets";
    // Counts up until a name is free, so an earlier conversion is never mixed with the new one:
    // "Converted Snippets", then "Converted Snippets 1", then "Converted Snippets 2".
    for (long n = 1; path_exists(desktop, name.c_str()); ++n) name = "Converted Snippets " + std::to_string(n);
    short target = 0;
    if (path_createfolder(desktop, name.c_str(), &target) != 0) return;
    convert_folder(source, target);
}

// ---- revealing files -----------------------------------------------------------------

void reveal(AppObject *x, symbol *, long argc, atom *argv)
{
    symbol *file = sym_at(argc, argv, 0);
    if (!file) return;
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    char absolute[MAX_PATH_CHARS];
    char leaf[MAX_FILENAME_CHARS];
    short folder = 0;
    bool found = std::strlen(file->name) < sizeof name;
    if (found) {
        std::strcpy(name, file->name);
        long type = 0;
        // The three steps depend on each other in this order: the search yields a folder id and
        // name, these become an absolute path, and that is split again to get the folder that
        // directly holds the file. Any failure, like a name too long for the buffer, ends in the
        // one warning below.
        found = locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
                path_toabsolutesystempath(path, name, absolute) == 0 &&
                path_frompathname(absolute, &folder, leaf) == 0;
    }
    if (!found) {
        object_warn((object *)x, "Could not locate file at path %s", file->name);
        return;
    }
    reveal_in_file_manager(folder);
}

// Shows the folder that contains the support folder: path_getname hands back the parent id along
// with the name, and only the parent is used.
void reveal_resources(AppObject *, symbol *, long, atom *)
{
    const short support = path_getsupportpath();
    char name[MAX_FILENAME_CHARS] = "";
    short parent = 0;
    if (!support || path_getname(support, name, &parent) != 0) return;
    reveal_in_file_manager(parent);
}

// ---- reports ---------------------------------------------------------------------------

void paths(AppObject *, symbol *, long, atom *)
{
    post("-- startup paths:");
    path_printlist(PATH_LIST_STARTUP);
    post("-- search paths:");
    path_printlist(PATH_LIST_SEARCH);
    post("-- help paths:");
    path_printlist(PATH_LIST_HELP);
    post("-- action paths:");
    path_printlist(PATH_LIST_ACTION);
    post("-- current default paths:");
    path_printlist(PATH_LIST_DEFAULT);
}

// The classes of boxes that were loaded from files, each with where it came from.
void externs(AppObject *, symbol *, long, atom *)
{
    post("%s", str_tr("Installed external objects"));
    long count = 0;
    symbol **names = nullptr;
    if (class_namespace_getclassnames(S("box"), &count, &names) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        ruvclass *c = class_findbyname(S("box"), names[i]);
        // Classes without a recorded path were not loaded from a file, so they are left out of the
        // list.
        const short path = c ? class_getpath(c) : 0;
        if (!path) continue;
        std::string line;
        char folder[MAX_PATH_CHARS];
        // Folder ids are negative (their 0x8000 bit set); others name a collective.
        if ((path & 0x8000) && path_topathname(path, "", folder) == 0) {
            line = folder;
            // Adds a slash only where the folder does not end in one, so "/ext" and "/ext/" both
            // lead to "/ext/name".
            if (line.empty() || line.back() != '/') line += "/";
            line += names[i]->name;
        } else {
            line = std::string(names[i]->name) + " (" + str_tr("installed from a collective") + ")";
        }
        post(" %s", line.c_str());
    }
    // Only the array is released; the symbols in it belong to the symbol table.
    if (names) sysmem_freeptr(names);
}

namespace {

// Walks the folder and its subfolders and posts each external that is not marked as a factory one.
// The type list is made once by the caller and passed down unchanged.
void report_nonfactory(short folder, const long *types, short ntypes)
{
    void *walk = path_openfolder(folder);
    if (!walk) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(walk, &type, name, 0)) {
        // The externals test comes before the folder test, so an entry whose type is in the list
        // is reported as an external and never entered as a folder. With an empty list nothing is
        // reported.
        if (typelist_included(type, types, ntypes) && ntypes > 0) {
            symbol *made = classfilename_getproperty(S(name), S("q31factoryexternal"));
            // A file without the property yields a symbol other than "yes" or null, and both count
            // as non-factory.
            if (made != S("yes")) post("%s: non-factory external\n", name);
        } else if (type == FILETYPE_FOLDER) {
            short sub = 0;
            if (path_getpath(folder, name, &sub) == 0) report_nonfactory(sub, types, ntypes);
        }
    }
    path_closefolder(walk);
}

}  // namespace

void reportnonfactoryexternals(AppObject *, symbol *, long, atom *)
{
    long types[TYPELIST_SIZE] = {};
    short ntypes = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &ntypes);
    if (const short support = path_getsupportpath()) report_nonfactory(support, types, ntypes);
}

void formats(AppObject *, symbol *, long, atom *)
{
    fileformat_printlist();
}

void dumppathcache(AppObject *, symbol *, long, atom *)
{
    path_dumppathcache();
}

// ---- forwarding ----------------------------------------------------------------------

// "sendtonamed" <name> <selector> [atoms]: only what a message may reach, never a
// method other code calls directly.
void sendtonamed(AppObject *, symbol *, long argc, atom *argv)
{
    // The first two atoms are the address and the message; the rest are its arguments.
    // "sendtonamed foo set 5" sends "set" with the single atom 5 to the object bound to "foo". Too
    // few atoms, or a number in either place, makes the message do nothing.
    symbol *name = sym_at(argc, argv, 0), *selector = sym_at(argc, argv, 1);
    if (argc < 2 || !name || !selector) return;
    // The same test as live(), inline: the message is sent without testing again.
    auto *to = static_cast<object *>(name->thing);
    // typedmess_live relies on this test having been made, so the two lines must stay together.
    if (!object_live(to)) return;
    ruv_dispatch_internal::typedmess_live(to, selector, argc - 2, argv + 2);
}

// "handleremotesend" <name> <selector> [atoms]: to a send/receive bus only.
void handleremotesend(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *name = sym_at(argc, argv, 0), *selector = sym_at(argc, argv, 1);
    if (argc < 2 || !name || !selector) return;
    auto *bus = static_cast<object *>(name->thing);
    // The class must be checked before the cast below, since a symbol can be bound to an object of
    // any class. The liveness test precedes it because object_classname has to read the object.
    if (!live(bus) || object_classname(bus) != S("through")) return;
    through_scheduler_sendit(reinterpret_cast<through *>(bus), nullptr, nullptr, 0, selector, argc - 2, argv + 2);
}

void midi(AppObject *, symbol *, long argc, atom *argv)
{
    symbol *selector = sym_at(argc, argv, 0);
    auto *manager = static_cast<object *>(S("#SM")->thing);
    // A selector that is not null proves there is at least one atom, so argc - 1 cannot fall below
    // zero.
    if (!selector || !live(manager)) return;
    typedmess(manager, selector, argc - 1, argv + 1);
}

// "midilist": the MIDI ports, with their drivers, letters and offsets.
void midilist(AppObject *, symbol *, long, atom *)
{
    sysmidi_listinfo();
}

void dspstatus(AppObject *, symbol *, long, atom *)
{
    auto *dsp = static_cast<object *>(S("dsp")->thing);
    if (live(dsp)) {
        typedmess(dsp, S("status"), 0, nullptr);
        return;
    }
    // Making an audio object brings the audio engine's "dsp" object into being.
    auto *oscillator = static_cast<object *>(object_new_typed(S("box"), S("cycle~"), 0, nullptr));
    // The binding is looked up again because creating the oscillator may have filled it. The
    // oscillator is kept until the status has been requested, and it is freed even if no "dsp"
    // object appeared.
    dsp = static_cast<object *>(S("dsp")->thing);
    if (live(dsp)) typedmess(dsp, S("status"), 0, nullptr);
    if (oscillator) object_free(oscillator);
}

namespace {

using Fullscan = long (*)(long, atom *);

// The scan preference as last given: "inscan" while a scan runs, the text a scan was
// asked for with, or empty. Read and given on the main thread.
symbol *g_vstscan = nullptr;

symbol *vstscan_given()
{
    // g_vstscan is null until the preference is first set, so readers go through here and always
    // get a symbol whose name can be read.
    return g_vstscan ? g_vstscan : S("");
}

// "vstscan" given a value while no scan shows as running asks for a full scan; "inscan"
// is what the notification handler sets while one runs, and asks for nothing.
ruv_err set_vstscan(object *, object *, long argc, atom *argv)
{
    symbol *next = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    // While "inscan" is stored, any new value is merely recorded, so a running scan is not started
    // a second time.
    if (!*vstscan_given()->name && *next->name && next != S("inscan")) {
        // The scan function is reached through a symbol that the scan bundle binds, so there is no
        // link dependency on it. When it is unbound, the early return leaves the stored value
        // untouched and a later attempt can ask again.
        auto fullscan = reinterpret_cast<Fullscan>(S("##scanwright_fullscan##")->thing);
        // Without the scan bundle nothing runs, and nothing may look as if it did.
        if (!fullscan) return RUV_ERR_GENERIC;
        atom mode;
        atom_setsym(&mode, S("full"));
        fullscan(1, &mode);
    }
    // Stored only after the scan request has been made, so a refused request changes nothing.
    g_vstscan = next;
    return RUV_ERR_NONE;
}

// While a scan runs the preference reads "scanning...".
ruv_err get_vstscan(object *, object *, long *argc, atom **argv)
{
    if (!argc || !argv) return RUV_ERR_INVALID_PTR;
    // An atom supplied by the caller is used in place; otherwise one is allocated, and it then
    // belongs to the caller, who releases it with sysmem_freeptr.
    if (!*argv || *argc < 1) *argv = static_cast<atom *>(sysmem_newptr(long(sizeof(atom))));
    if (!*argv) return RUV_ERR_OUT_OF_MEMORY;
    *argc = 1;
    symbol *value = vstscan_given();
    // Only the answer is translated. The stored symbol stays "inscan", which is what set_vstscan
    // compares with.
    atom_setsym(*argv, value == S("inscan") ? gensym_tr("scanning...") : value);
    return RUV_ERR_NONE;
}

}  // namespace

// make_class calls this before preferences_ruvclass, so that both preferences exist when the
// preferences are turned into attributes of the application object.
void define_scan_preferences()
{
    // Set while a plug-in scan runs; it means nothing at the next start.
    preferences_define("vstscan", "symbol", "Plug-in Scan", nullptr, "", 0, as_method(get_vstscan),
                       as_method(set_vstscan),
                       PREFERENCE_FLAG_HIDDEN | PREFERENCE_FLAG_NOSAVE);
    // Whether the start-up scan leaves the plug-ins to the scanner program: every scan
    // by that program but a reset turns it on, and it is kept for the next start.
    preferences_define("vstscanmode", "long", "Plug-in Scan Mode", nullptr, "", 0, nullptr, nullptr,
                       PREFERENCE_FLAG_HIDDEN);
    atom off;
    atom_setlong(&off, 0);
    preferences_setdefault(S("vstscanmode"), 1, &off);
}

// Returns -1 when the scan bundle has not bound its function, which keeps that case apart from a
// scan at 0 percent.
long vstscan_getprogress(AppObject *)
{
    using Fn = long (*)(long);
    auto fn = reinterpret_cast<Fn>(S("##scanwright_vstscan_percent##")->thing);
    return fn ? fn(0) : -1;
}

// Follows the same pattern as vstscan_getprogress, with null as the answer when the function is
// not bound.
void *vstscan_gettooltip(AppObject *)
{
    using Fn = void *(*)(long);
    auto fn = reinterpret_cast<Fn>(S("##scanwright_vstscan_progressmsg##")->thing);
    return fn ? fn(0) : nullptr;
}

// ---- developer and diagnostic messages ---------------------------------------------------

void size(AppObject *, symbol *, long, atom *)
{
    post("%lld symbols in memory", (long long)symtab_total());
}

void goto_date(AppObject *, long month, long day, long year)
{
    // Fields that are not set below stay zero, so the date stands for its very start. The
    // arguments arrive as month, day, year, and the seconds are posted in hexadecimal.
    t_datetime when{};
    when.year = (int32_t)year;
    when.month = (int32_t)month;
    when.day = (int32_t)day;
    post("%llx", (unsigned long long)systime_datetoseconds(&when));
}

void pupdate(AppObject *, long x, long y)
{
    jmouse_setposition_global((double)x, (double)y);
}

void movecursor(AppObject *, long x, long y)
{
    // Keeps the low 16 bits of each coordinate as a signed number, unlike pupdate, which passes
    // them whole: 65535 becomes -1 and 70000 becomes 4464.
    jmouse_setposition_global((double)(int16_t)x, (double)(int16_t)y);
}

// Pairs the platform calls: hide, hide, show reaches the platform as one hide and one show.
// Without it, repeated hides could need as many shows before the cursor returned.
bool g_cursor_hidden = false;

void hidecursor(AppObject *, symbol *, long, atom *)
{
    if (g_cursor_hidden) return;
    cocoa_utils_hidecursor();
    g_cursor_hidden = true;
}

void showcursor(AppObject *, symbol *, long, atom *)
{
    if (!g_cursor_hidden) return;
    cocoa_utils_showcursor();
    g_cursor_hidden = false;
}

void printsymvalue(AppObject *, symbol *s)
{
    // Posts the same pointer in hexadecimal and decimal without following it, so it works whatever
    // the symbol is bound to.
    post("%s value %lx (%ld)", s->name, (unsigned long)(uintptr_t)s->thing, (long)(intptr_t)s->thing);
}

void printproperty(AppObject *, symbol *classname, symbol *property)
{
    ruvclass *c = class_findbyname(S("box"), classname);
    symbol *value = c ? class_getproperty(c, property) : nullptr;
    // An unknown class and a property that is not set both end without a message.
    if (value) post("property %s of %s is %s", property->name, classname->name, value->name);
}

void takedump(AppObject *, symbol *, long, atom *)
{
    sched_takedump();
}

void printqueue(AppObject *, symbol *, long, atom *)
{
    sched_printqueue();
}

void findertest(AppObject *, symbol *, long, atom *)
{
    finder_test();
}

void pathtest(AppObject *, symbol *name, long)
{
    path_test(name ? name->name : "");
}

// Numbers the values from 1 on a single line: 1.5 and 2 give "f1=1.500000, f2=2.000000". Each
// piece is formatted into a fixed buffer, where snprintf cuts longer text to 63 characters.
void post_floats(std::initializer_list<double> values)
{
    std::string line;
    char part[64];
    long i = 0;
    for (double v : values) {
        std::snprintf(part, sizeof part, "%sf%ld=%f", i ? ", " : "", i + 1, v);
        line += part;
        ++i;
    }
    post("%s", line.c_str());
}

void test2floats(AppObject *, double a, double b)
{
    post_floats({a, b});
}
void test3floats(AppObject *, double a, double b, double c)
{
    post_floats({a, b, c});
}
void test4floats(AppObject *, double a, double b, double c, double d)
{
    post_floats({a, b, c, d});
}
// Five typed floats are more than the kernel checks: the count and the kinds are
// checked here.
void test5floats(AppObject *x, symbol *s, long argc, atom *argv)
{
    // When the count is not five the loop does not run and no atom is read. Integers are accepted
    // beside floats, since atom_getfloat converts them.
    bool numbers = argc == 5;
    for (long i = 0; numbers && i < argc; ++i)
        numbers = atom_gettype(argv + i) == atomtype_long || atom_gettype(argv + i) == atomtype_float;
    if (!numbers) {
        object_error((object *)x, "%s: needs five numbers", s->name);
        return;
    }
    post_floats({atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3),
                 atom_getfloat(argv + 4)});
}

void testdialog(AppObject *, symbol *message, symbol *initial)
{
    char *text = nullptr;
    const long result = cocoa_utils_textdialog(message->name, initial->name, 0, &text);
    post("result is %ld", result);
    if (text && *text) post("and text is %s", text);
    // The text is released here even when it is empty and was not posted.
    if (text) sysmem_freeptr(text);
}

void testschedulepurge(AppObject *, symbol *, long, atom *)
{
    struct Scheduled {
        const char *text;
        long delay;
    };
    // "hello" occurs twice with different delays, and two entries share one delay, so neither text
    // nor time alone identifies a call.
    const Scheduled made[] = {{"hello", 1000000}, {"hello again", 1000000}, {"hello", 2000000}, {"again", 3000000}};
    // The first goes at once; the other three after all three are scheduled.
    string *first = string_new(made[0].text);
    if (first) {
        // The call is still pending when its string is freed on the next line; that overlap is
        // what the test exercises.
        schedule_delay(first, as_method(purge_print), made[0].delay, nullptr, 0, nullptr);
        object_free(first);
    }
    string *rest[3] = {};
    for (int i = 0; i < 3; ++i) {
        rest[i] = string_new(made[i + 1].text);
        if (rest[i]) schedule_delay(rest[i], as_method(purge_print), made[i + 1].delay, nullptr, 0, nullptr);
    }
    for (string *s : rest)
        if (s) object_free(s);
}

void membench(AppObject *x, symbol *, long, atom *)
{
    std::minstd_rand seeded(0);
    (void)seeded();
    cpost(object_attr_getlong(x, S("overdrive")) ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    // The clock run is requested first and the direct run follows, so the two may overlap. If no
    // clock can be made, the holder is deleted here and only the direct run takes place.
    auto *bench = new BenchClock();
    bench->clock = clock_new(bench, as_method(membench_tick));
    if (bench->clock)
        clock_delay(bench->clock, 0);
    else
        delete bench;
    membench_body(nullptr);
}

// Gives the kernel's function the receiver parameter that a message needs. The name differs
// because a function called within_freeobject in this namespace would hide the one called here.
long within_freeobject_message(AppObject *)
{
    return within_freeobject();
}

const char *getpattr_separator(AppObject *)
{
    // A string literal, valid for the whole run; callers must not free or change it.
    return "::";
}

}  // namespace appobject
