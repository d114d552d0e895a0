// Simple preferences: one dictionary of small settings kept in
// "ruvsimplepreferences.json", watched so that a change is written back soon after
// it happens, on the main thread.
#include <atomic>
#include <mutex>

#include "kernel/prefs/prefs_internal.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

// A change to the dictionary reaches the file in steps: watcher_notify calls simpleprefs_changed,
// which sets `dirty` and the qelem; the qelem then runs simpleprefs_watcher_qfn, which writes the
// file. fileRead is false while the file must not be written.
struct SimplePrefs {
    std::mutex lock;  // guards making and freeing the dictionary
    dictionary *dict = nullptr;
    object *watcher = nullptr;
    qelem *writer = nullptr;
    std::atomic<bool> dirty{false};
    bool fileRead = false;
};

SimplePrefs &state()
{
    static SimplePrefs *s = new SimplePrefs;
    return *s;
}

ruvclass *g_watcher_class = nullptr;

void watcher_write(object *)
{
    simpleprefs_watcher_qfn();
}

void watcher_notify(object *, symbol *, symbol *message, object *, void *)
{
    // gensym gives one symbol per text, so comparing pointers is enough. Messages other than these
    // three do not mark the preferences as changed.
    static symbol *entry_new = gensym("hashtab_entry_new");
    static symbol *entry_free = gensym("hashtab_entry_free");
    static symbol *cleared = gensym("hashtab_free");
    if (message == entry_new || message == entry_free || message == cleared) simpleprefs_changed();
}

void *watcher_new()
{
    return object_alloc(g_watcher_class);
}

object *make_watcher()
{
    if (!g_watcher_class) {
        g_watcher_class = class_new("simpleprefs_watcher", reinterpret_cast<method>(watcher_new), nullptr,
                                    static_cast<long>(sizeof(object)), nullptr, 0);
        if (!g_watcher_class) return nullptr;
        class_addmethod(g_watcher_class, reinterpret_cast<method>(watcher_notify), "notify", atomtype_cant,
                        0);
        class_register(gensym("nobox"), g_watcher_class);
    }
    return static_cast<object *>(object_alloc(g_watcher_class));
}

// Reads the file (once per run) and starts watching the dictionary.
dictionary *ensure_locked(SimplePrefs &s)
{
    // The caller holds s.lock. While the dictionary exists the file is not read again; after
    // simpleprefs_shutdown the next call reads it anew.
    if (s.dict) return s.dict;
    dictionary *d = nullptr;
    short path = 0;
    ruv_prefs::ReadResult read = ruv_prefs::ReadResult::missing;
    if (ruv_prefs::folder("", false, &path) == 0)
        read = ruv_prefs::read_json(SIMPLEPREFS_FILENAME, path, &d, "simpleprefs");
    // A missing or unreadable file gives an empty dictionary, so callers get null only when none
    // can be made.
    if (!d) d = dictionary_new();
    if (!d) return nullptr;
    s.dict = d;
    // A file that could be neither read nor kept aside is never written over.
    s.fileRead = read != ruv_prefs::ReadResult::stuck;
    s.watcher = make_watcher();
    // Without a watcher the dictionary still works, but only direct calls of simpleprefs_changed
    // mark it, and with no writer the saving waits for shutdown.
    if (s.watcher) {
        s.writer = qelem_new(s.watcher, reinterpret_cast<method>(watcher_write));
        object_attach_byptr_register(s.watcher, d, gensym("nobox"));
    }
    return d;
}

}  // namespace

dictionary *simpleprefs_dictionary(void)
{
    SimplePrefs &s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return ensure_locked(s);
}

void simpleprefs_changed(void)
{
    SimplePrefs &s = state();
    // Set before the writer is looked at, so that a change made while there is no writer is still
    // saved at shutdown.
    s.dirty.store(true);
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.writer) qelem_set(s.writer);
}

void simpleprefs_watcher_qfn(void)
{
    SimplePrefs &s = state();
    if (!ruv_prefs::on_main_thread()) {
        // Off the main thread nothing is written; the work is queued again through the qelem.
        simpleprefs_changed();
        return;
    }
    // Cleared before the write, not after: a change that arrives during the write sets it again
    // and is not lost.
    s.dirty.store(false);
    dictionary *d = nullptr;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.fileRead) d = s.dict;
    }
    if (!d) return;
    short path = 0;
    if (ruv_prefs::folder("", true, &path) != 0 || dictionary_write(d, SIMPLEPREFS_FILENAME, path) != 0)
        s.dirty.store(true);  // tried again at the next change or at shutdown
}

void simpleprefs_init(void)
{
    simpleprefs_dictionary();
}

void simpleprefs_shutdown(void)
{
    SimplePrefs &s = state();
    // Runs before the lock is taken, because the function takes it itself, and while the
    // dictionary still exists.
    if (s.dirty.load()) simpleprefs_watcher_qfn();
    std::lock_guard<std::mutex> hold(s.lock);
    // Detached before anything is freed: a notification from the dictionary would lead to
    // simpleprefs_changed, which waits for the lock held here.
    if (s.watcher && s.dict) object_detach_byptr(s.watcher, s.dict);
    if (s.writer) qelem_free(s.writer);
    if (s.dict) object_free(s.dict);
    if (s.watcher) object_free(s.watcher);
    s.writer = nullptr;
    s.dict = nullptr;
    s.watcher = nullptr;
    s.fileRead = false;
    s.dirty.store(false);
}
