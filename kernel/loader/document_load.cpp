// Documents by type. Each four-character type has at most one opener; the layers that
// know a document kind (patchers, snippets, lessons, packages, projects) register
// theirs when they start, and until then a document of that kind gets a clear
// "cannot open" line. Bundles and collectives are opened by the loader itself, device
// documents are unwrapped here and their patcher handed to the patcher opener.
// Every top-level load runs inside the load bracket (load bangs wait for its end) and
// a loading event context that says which document is being built.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/loader/loader_internal.h"
#include "ruv/atom.h"
#include "ruv/collective.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

bool g_phase2 = false;

ruv_loader::OpenerTable<loader_opener_fn> &openers()
{
    static ruv_loader::OpenerTable<loader_opener_fn> table;
    return table;
}

// Documents handed over before the document-opening service was ready.
struct Deferred {
    std::string name;
    short path;
};
std::mutex g_deferred_lock;
std::vector<Deferred> g_deferred;
bool g_ready = false;

// Open top-level documents, by the absolute path of their file.
struct TopLevel {
    void *document;
    std::string file;
};
std::mutex g_toplevel_lock;
std::vector<TopLevel> g_toplevel;

// Counts the argument lists padded: every message text evaluated takes one, so a
// lock-free count.
std::atomic<long> g_argpad_counter{0};

constexpr long kPatcherSniffBytes = 256;

std::atomic<loader_unopened_fn> g_unopened{nullptr};

std::string full_name(const char *name, short path)
{
    char full[MAX_PATH_CHARS];
    if (!name) return {};
    if (name[0] == '/') return name;
    if (path_topathname(path, name, full) != 0) return {};
    return full;
}

// A patcher file names the key "patcher" (with its quotes) near its start.
bool looks_like_patcher(const char *name, short path)
{
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) return false;
    char head[kPatcherSniffBytes + 1] = {};
    sysfile_offset count = kPatcherSniffBytes;
    sysfile_read(f, &count, head);
    sysfile_close(f);
    if (count < 0 || count > kPatcherSniffBytes) return false;
    head[count] = 0;
    return memmem(head, (size_t)count, "\"patcher\"", 9) != nullptr;
}

void *open_with(loader_opener_fn opener, const char *name, short path, long type, long argc, atom *argv,
                long flags)
{
    if (flags & LOWLOAD_NESTED) return opener(name, path, type, argc, argv, flags);
    ruv_loader::LoadRecord record{name, path, type};
    lowload_preload();
    void *made = nullptr;
    {
        EventContextScope context(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, &record,
                                  nullptr);
        made = opener(name, path, type, argc, argv, flags);
    }
    lowload_postload();
    return made;
}

// The device document reader, when no later layer registered one of its own.
void *open_device_document(const char *name, short path, long, long, atom *, long flags)
{
    ruv_handle bytes = nullptr;
    if (loader_loadvrvd_tohandle(name, path, &bytes) != 0) return nullptr;
    // The same unwrapping as for a document a host hands over as bytes.
    void *made =
        lowload_jpatcher_fromvrvd_data(name, *bytes, sysmem_handlesize(bytes), flags | LOWLOAD_NESTED);
    sysmem_freehandle(bytes);
    return made;
}

void open_when_ready(void *, symbol *, long, atom *)
{
    if (ruv_startup_phase2_done()) loader_setready(1);
}

}  // namespace

namespace ruv_loader {

std::string type_text(long type)
{
    char text[5];
    for (int i = 0; i < 4; i++) {
        char c = (char)((type >> (24 - 8 * i)) & 0xff);
        text[i] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    text[4] = 0;
    return text;
}

long document_type(const char *name, short path)
{
    long type = 0;
    if (fileformat_type(name, &type) == 0 && type) return type;
    if ((type = path_getfiletypecode(name, path)) != 0) return type;
    if (looks_like_patcher(name, path)) return FILETYPE_JSON;
    return 0;
}

void cannot_open(const char *name, long type)
{
    if (type)
        error("%s: cannot open document of type %s", name, type_text(type).c_str());
    else
        error("%s: cannot open document of unknown type", name);
}

}  // namespace ruv_loader

void loader_setunopenedhandler(loader_unopened_fn fn)
{
    g_unopened.store(fn, std::memory_order_release);
}

long loader_unopened(const char *name, short path, long type)
{
    loader_unopened_fn fn = g_unopened.load(std::memory_order_acquire);
    return fn && name ? fn(name, path, type) : 0;
}

void loader_registeropener(long type, loader_opener_fn fn)
{
    openers().set(type, fn);
}

loader_opener_fn loader_getopener(long type)
{
    return openers().get(type);
}

void argpad(long argc, atom *argv, long *count, atom *out)
{
    if (!out) return;
    atom_setlong(&out[0], g_argpad_counter.fetch_add(1, std::memory_order_relaxed) + 1);
    long given = (argv && argc > 0) ? (argc < 9 ? argc : 9) : 0;
    for (long i = 1; i < 10; i++) {
        if (i <= given)
            out[i] = argv[i - 1];
        else
            atom_setlong(&out[i], 0);
    }
    if (count) *count = 10;
}

void crosshatch(atom *out)
{
    if (!out) return;
    char text[3] = {'#', '0', 0};
    for (int i = 0; i < 10; i++) {
        text[1] = (char)('0' + i);
        atom_setsym(&out[i], gensym(text));
    }
}

void *lowload_type(const char *name, short path, long type, long argc, atom *argv, long flags)
{
    if (!name || !*name) {
        error("lowload: no document name");
        return nullptr;
    }
    if (flags & LOWLOAD_UNIQUE) {
        if (void *open = loader_findtoplevelwindow(name, path)) {
            if (zgetfn(open, gensym("front"))) object_method(open, gensym("front"));
            return open;
        }
    }
    loader_opener_fn opener = loader_getopener(type);
    if (!opener && type == FILETYPE_DEVICE) opener = open_device_document;
    if (!opener) {
        // A patch may handle documents of its own kinds; only unclaimed ones are errors.
        if (!loader_unopened(name, path, type)) ruv_loader::cannot_open(name, type);
        return nullptr;
    }
    return open_with(opener, name, path, type, argc, argv, flags);
}

void *fileload_type(const char *name, short path, long type)
{
    atom args[10];
    long count = 0;
    argpad(0, nullptr, &count, args);
    return lowload_type(name, path, type, count, args, 0);
}

void *fileload(const char *name, short path)
{
    if (!name || !*name) {
        error("fileload: no document name");
        return nullptr;
    }
    return fileload_type(name, path, ruv_loader::document_type(name, path));
}

void *fileload_unique(const char *name, short path, long type, short unique)
{
    if (!name || !*name) return nullptr;
    if (!type) type = ruv_loader::document_type(name, path);
    atom args[10];
    long count = 0;
    argpad(0, nullptr, &count, args);
    return lowload_type(name, path, type, count, args, unique ? LOWLOAD_UNIQUE : 0);
}

void *fileload_unique_args(const char *name, short path, long argc, atom *argv, short unique)
{
    if (!name || !*name) return nullptr;
    atom args[10];
    long count = 0;
    argpad(argc, argv, &count, args);
    return lowload_type(name, path, ruv_loader::document_type(name, path), count, args,
                        unique ? LOWLOAD_UNIQUE : 0);
}

void *nameload_unique(const char *name, long argc, atom *argv, short show, short reuse)
{
    if (!name || !*name) return nullptr;
    char found[MAX_PATH_CHARS];
    if (strlen(name) >= sizeof found) {
        error("%s: name too long", name);
        return nullptr;
    }
    strcpy(found, name);
    short path = 0;
    long type = 0;
    long types[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(types, TYPELIST_PATCHERS | TYPELIST_DEVICES, &ntypes);
    if (locatefile_extended(found, &path, &type, types, ntypes) != 0) {
        error("%s: can't find file", name);
        return nullptr;
    }
    atom args[10];
    long count = 0;
    argpad(argc, argv, &count, args);
    long flags = (show ? 0 : LOWLOAD_INVISIBLE) | (reuse ? LOWLOAD_UNIQUE : 0);
    return lowload_type(found, path, type ? type : ruv_loader::document_type(found, path), count, args,
                        flags);
}

void *nameload(const char *name, long argc, atom *argv, short unique)
{
    return nameload_unique(name, argc, argv, 0, unique);
}

short dropload(const char *name, short path)
{
    if (!name || !*name) {
        error("dropload: no document name");
        return 0;
    }
    {
        std::lock_guard guard(g_deferred_lock);
        if (!g_ready && !ruv_startup_phase2_done()) {
            // Opened by loader_setready(1), or by the main loop's first pass once the
            // second start-up phase is over.
            if (g_deferred.empty())
                defer_low(nullptr, reinterpret_cast<method>(open_when_ready), nullptr, 0, nullptr);
            g_deferred.push_back({name, path});
            return 1;
        }
    }
    long type = ruv_loader::document_type(name, path);
    if (void *open = loader_findtoplevelwindow(name, path)) {
        if (zgetfn(open, gensym("front"))) object_method(open, gensym("front"));
        return 1;
    }
    if (type == FILETYPE_COLLECTIVE) return xpcoll_opendocument(name, path) == 0 ? 1 : 0;
    // A bundle dropped or named on the command line loads only when it sits in a
    // folder bundles may come from: external_load says so when it does not.
    if (type == FILETYPE_BUNDLE) return external_load(name, path, nullptr) == 0 ? 1 : 0;
    atom args[10];
    long count = 0;
    argpad(0, nullptr, &count, args);
    return lowload_type(name, path, type, count, args, 0) ? 1 : 0;
}

// The second phase of start-up: the documents handed over before it open, in order;
// later ones open at once.
void ruv_startup_phase2(void)
{
    g_phase2 = true;
    loader_setready(1);
}

short ruv_startup_phase2_done(void)
{
    return g_phase2 ? 1 : 0;
}

void loader_setready(short ready)
{
    std::vector<Deferred> waiting;
    {
        std::lock_guard guard(g_deferred_lock);
        g_ready = ready != 0;
        if (!g_ready) return;
        waiting.swap(g_deferred);
    }
    for (const Deferred &d : waiting) dropload(d.name.c_str(), d.path);
}

void *loader_findtoplevelwindow(const char *name, short path)
{
    std::string file = full_name(name, path);
    if (file.empty()) return nullptr;
    std::lock_guard guard(g_toplevel_lock);
    for (auto it = g_toplevel.begin(); it != g_toplevel.end(); ++it) {
        if (it->file != file) continue;
        // A document freed without saying so is forgotten here.
        if (object_isnogood(it->document)) {
            g_toplevel.erase(it);
            return nullptr;
        }
        return it->document;
    }
    return nullptr;
}

void loader_addtoplevel(void *document, const char *name, short path)
{
    std::string file = full_name(name, path);
    if (!document || file.empty()) return;
    std::lock_guard guard(g_toplevel_lock);
    for (TopLevel &t : g_toplevel)
        if (t.document == document) {
            t.file = file;
            return;
        }
    g_toplevel.push_back({document, file});
}

void loader_removetoplevel(void *document)
{
    std::lock_guard guard(g_toplevel_lock);
    for (auto it = g_toplevel.begin(); it != g_toplevel.end(); ++it)
        if (it->document == document) {
            g_toplevel.erase(it);
            return;
        }
}

// ---- abstractions ----

namespace {

// The files of the abstractions being loaded on this thread, outermost first: a file
// met again there would load itself without end.
thread_local std::vector<std::string> t_abstraction_chain;

bool has_patcher_suffix(const std::string &name)
{
    for (const char *suffix : {".ruvpat", ".json"}) {
        const size_t n = strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) return true;
    }
    return false;
}

}  // namespace

void *ruv_loader::load_abstraction(const char *name, long argc, atom *argv, bool *found)
{
    if (found) *found = false;
    if (!name || !*name || strchr(name, '/')) return nullptr;
    const std::string given = name;
    char file[MAX_PATH_CHARS];
    short path = 0;
    long type = 0;
    long types[TYPELIST_SIZE];
    short ntypes = 0;
    typelist_make(types, TYPELIST_PATCHERS, &ntypes);
    const std::string candidate = has_patcher_suffix(given) ? given : given + ".ruvpat";
    if (candidate.size() >= sizeof file) return nullptr;
    strcpy(file, candidate.c_str());
    if (locatefile_extended(file, &path, &type, types, ntypes) != 0) return nullptr;
    if (found) *found = true;
    const std::string whole = full_name(file, path);
    for (const std::string &loading : t_abstraction_chain)
        if (loading == whole) {
            error("%s: loads itself: not loaded again", file);
            return nullptr;
        }
    atom args[10];
    long count = 0;
    argpad(argc, argv, &count, args);
    t_abstraction_chain.push_back(whole);
    void *made = lowload_type(file, path, type ? type : ruv_loader::document_type(file, path), count, args,
                              LOWLOAD_INVISIBLE | LOWLOAD_ABSTRACTION);
    t_abstraction_chain.pop_back();
    return made;
}
