// A recording browser communicator for the browser backend's tests: bound to
// `unibrowser_communicator`, it keeps every call it gets (from the server threads and
// the main thread alike) as a line of text, with a copy of each dictionary it is
// handed, and answers with what the test set up.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace pelloran_test {

// The state shared by the communicator's handlers and the tests. It lives outside the communicator
// object, so a test can set up answers and read calls without holding that object.
struct Recorded {
    // Not recursive: clear(), taken() and answer() take it themselves and must not be called while
    // it is held. Code that reads the fields directly has to lock it first.
    std::mutex lock;
    std::vector<std::string> calls;
    // Owned here and freed by clear(), so a pointer taken from this list is good only until then.
    std::vector<dictionary *> dictionaries;  // copies of the dictionaries handed over
    std::map<std::string, long> results;     // by selector; 0 when absent
    // Owned here once a test sets it: clear() frees it, so the test must not.
    dictionary *packages = nullptr;          // what getpackageinfo gives a copy of
    dictionary *package = nullptr;           // what getpackageinfo_ind gives a copy of
    std::string data;                        // "data" package_readfile puts in
    std::string text;                        // the text of getlicensefile and getreadme
    bool add_info = false;                   // package_getinfoforfolder adds "info"

    // Drops the prepared answers as well as the recorded calls, so a test that clears between
    // steps has to set its answers up again.
    void clear()
    {
        std::lock_guard guard(lock);
        calls.clear();
        for (dictionary *d : dictionaries) object_free(d);
        dictionaries.clear();
        results.clear();
        // Going through the addresses lets each pointer be reset after its dictionary is freed, so
        // a second clear() does not free it again.
        for (dictionary **d : {&packages, &package})
            if (*d) object_free(*d), *d = nullptr;
        data.clear();
        text.clear();
        add_info = false;
    }
    // Gives a copy and leaves the list as it is, so a caller can poll it and see the total so far.
    // Only clear() empties it.
    std::vector<std::string> taken()
    {
        std::lock_guard guard(lock);
        return calls;
    }
};

// A static inside an inline function is a single object for the whole program, and its first use
// is thread-safe, which matters as server threads may get here first.
inline Recorded &recorded()
{
    static Recorded r;
    return r;
}

// The object header has to come first, because the object system handles a pointer to this struct
// as a pointer to an object.
struct Communicator {
    object ob;
};

namespace communicator_detail {

// Common end of the handlers: it records the call and looks up the result under one lock, so calls
// from several threads stay whole.
inline void *answer(const std::string &selector, const std::string &line, dictionary *d = nullptr)
{
    Recorded &r = recorded();
    std::lock_guard guard(r.lock);
    r.calls.push_back(line);
    // Copied at once, before a handler adds its answer to the dictionary, so the record shows the
    // request as it came in.
    if (d) r.dictionaries.push_back(dictionary_clone(d));
    auto it = r.results.find(selector);
    // The number travels in the pointer itself: a result of 1 for "installpackage" is returned as
    // the pointer value 1, and a selector without an entry gives null.
    return reinterpret_cast<void *>(static_cast<intptr_t>(it == r.results.end() ? 0 : it->second));
}

inline std::string name_of(symbol *s)
{
    // A null symbol becomes visible text in the recorded line instead of a crash.
    return s ? s->name : "(none)";
}

inline void *with_name(Communicator *, symbol *name, const char *selector)
{
    return answer(selector, std::string(selector) + " " + name_of(name));
}

// The class keeps bare function pointers, which cannot carry a selector along. Making it a
// template argument gives each selector a function of its own.
template <const char *Selector>
void *named(Communicator *x, symbol *name)
{
    return with_name(x, name, Selector);
}

// The line holds only the selector; what was passed is found in the recorded dictionaries.
template <const char *Selector>
void *given(Communicator *, dictionary *d)
{
    return answer(Selector, Selector, d);
}

// These are named arrays because a string literal cannot be a template argument.
inline constexpr char kRemove[] = "removepackage";
inline constexpr char kIsModified[] = "package_ismodified";
inline constexpr char kInstall[] = "installpackage";
inline constexpr char kSetDomain[] = "package_setdomain";
inline constexpr char kSetInfo[] = "package_setinfoforfolder";
inline constexpr char kPack[] = "package_packfolder";
inline constexpr char kHome[] = "package_openhomepatcher";
inline constexpr char kWrite[] = "package_writefile";
inline constexpr char kSelfUpdate[] = "packagemanager_selfupdate";

inline void *getpackageinfo(Communicator *)
{
    // Called before the guard below, since answer() takes the same lock and would block if it were
    // already held. Its return value is dropped, so an entry in `results` has no effect on this
    // message.
    answer("getpackageinfo", "getpackageinfo");
    std::lock_guard guard(recorded().lock);
    // The caller gets a clone it may free, while the prepared dictionary stays for further calls.
    // Null stands for nothing prepared.
    return recorded().packages ? dictionary_clone(recorded().packages) : nullptr;
}

inline void *getpackageinfo_ind(Communicator *x, symbol *name)
{
    with_name(x, name, "getpackageinfo_ind");
    std::lock_guard guard(recorded().lock);
    return recorded().package ? dictionary_clone(recorded().package) : nullptr;
}

// The flag arrives as a pointer-sized value and is turned back into a number, so enabling Foo is
// recorded as "enablepackage Foo 1".
inline void *enablepackage(Communicator *, symbol *name, void *enable)
{
    return answer("enablepackage", "enablepackage " + name_of(name) + " " +
                                       std::to_string(static_cast<long>(reinterpret_cast<intptr_t>(enable))));
}

// Replies by adding to the caller's own dictionary; the return value is only the status.
inline void *getinfoforfolder(Communicator *, dictionary *d)
{
    void *result = answer("package_getinfoforfolder", "package_getinfoforfolder", d);
    if (recorded().add_info) {
        dictionary *info = dictionary_new();
        dictionary_appendstring(info, gensym("author"), "someone");
        dictionary_appenddictionary(d, gensym("info"), reinterpret_cast<object *>(info));
    }
    return result;
}

inline void *readfile(Communicator *, dictionary *d)
{
    void *result = answer("package_readfile", "package_readfile", d);
    std::lock_guard guard(recorded().lock);
    // With no text prepared the key is left out altogether, so a test can tell a missing "data"
    // from a present one.
    if (!recorded().data.empty()) dictionary_appendstring(d, gensym("data"), recorded().data.c_str());
    return result;
}

inline void *getfiletypes(Communicator *, dictionary *d)
{
    void *result = answer("packagemanager_getfiletypes", "packagemanager_getfiletypes", d);
    dictionary_appendstring(d, gensym("types"), "rvpat");
    return result;
}

// A null query is recorded as the selector with a trailing space and nothing after it.
inline void *openinfilebrowser(Communicator *, const char *query)
{
    return answer("package_openinfilebrowser",
                  std::string("package_openinfilebrowser ") + (query ? query : ""));
}

// Replies through `out`, which is left untouched when no text is prepared, so the caller has to
// initialise it.
inline void *text_of(symbol *name, char **out, const char *selector)
{
    void *result = answer(selector, std::string(selector) + " " + name_of(name));
    std::lock_guard guard(recorded().lock);
    // The block is not kept here, so releasing it is up to the caller. The extra byte is for the
    // terminator: a text of 7 characters takes 8 bytes.
    if (out && !recorded().text.empty()) {
        *out = static_cast<char *>(sysmem_newptr(static_cast<long>(recorded().text.size() + 1)));
        std::memcpy(*out, recorded().text.c_str(), recorded().text.size() + 1);
    }
    return result;
}

inline void *licensefile(Communicator *, symbol *name, char **out)
{
    return text_of(name, out, "package_getlicensefile");
}
inline void *readme(Communicator *, symbol *name, char **out)
{
    return text_of(name, out, "package_getreadme");
}
inline void *relaunch(Communicator *)
{
    return answer("relaunchruv", "relaunchruv");
}

// The typed messages of the main thread: selector and atoms as text, dictionaries kept.
inline void anything(Communicator *, symbol *s, long argc, atom *argv)
{
    // Builds one line from the selector and its atoms: "showdoc" with the symbols dial and
    // reference gives "showdoc dial reference", and a dictionary argument adds its class name, as
    // in "openfiles dictionary".
    std::string line = s->name;
    dictionary *d = nullptr;
    for (long i = 0; i < argc; ++i) {
        if (atom_gettype(argv + i) == atomtype_sym)
            line += std::string(" ") + atom_getsym(argv + i)->name;
        else if (atom_gettype(argv + i) == atomtype_obj) {
            auto *o = static_cast<object *>(atom_getobj(argv + i));
            line += std::string(" ") + (o ? object_classname(o)->name : "null");
            // Only one dictionary is kept per message; with several, the last one wins.
            if (o && object_classname(o) == gensym("dictionary")) d = reinterpret_cast<dictionary *>(o);
        } else
            line += " " + std::to_string(static_cast<long>(atom_getlong(argv + i)));
    }
    answer(s->name, line, d);
}

// Converts handlers of differing signatures to the one type the class table takes. Nothing checks
// the arguments afterwards, so each handler must match how its message is called.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace communicator_detail

inline ruvclass *communicator_class()
{
    using namespace communicator_detail;
    // Built and registered on first use and then reused, so one class serves all communicators of
    // the process.
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("pelloran_test_communicator", nullptr, nullptr, sizeof(Communicator), nullptr, 0);
        const struct {
            const char *name;
            method m;
        } cant[] = {
            {"getpackageinfo", as_method(getpackageinfo)},
            {"getpackageinfo_ind", as_method(getpackageinfo_ind)},
            {"enablepackage", as_method(enablepackage)},
            {"removepackage", as_method(named<kRemove>)},
            {"package_ismodified", as_method(named<kIsModified>)},
            {"installpackage", as_method(given<kInstall>)},
            {"package_setdomain", as_method(given<kSetDomain>)},
            {"package_getinfoforfolder", as_method(getinfoforfolder)},
            {"package_setinfoforfolder", as_method(given<kSetInfo>)},
            {"package_packfolder", as_method(given<kPack>)},
            {"package_openhomepatcher", as_method(given<kHome>)},
            {"package_openinfilebrowser", as_method(openinfilebrowser)},
            {"package_readfile", as_method(readfile)},
            {"package_writefile", as_method(given<kWrite>)},
            {"package_getlicensefile", as_method(licensefile)},
            {"package_getreadme", as_method(readme)},
            {"packagemanager_selfupdate", as_method(given<kSelfUpdate>)},
            {"packagemanager_getfiletypes", as_method(getfiletypes)},
            {"relaunchruv", as_method(relaunch)},
        };
        // These handlers take raw C arguments such as char ** instead of atoms, hence
        // atomtype_cant.
        for (const auto &m : cant) class_addmethod(k, m.m, m.name, atomtype_cant, 0);
        // Receives the messages that arrive as a selector with atoms, whatever the selector, so a
        // new typed message needs no entry above.
        class_addmethod(k, as_method(anything), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Binds a recording communicator for the test's life; the one bound before comes back.
class RecordingCommunicator {
public:
    RecordingCommunicator()
    {
        // Clears what came before, so answers have to be set up after the communicator is made.
        recorded().clear();
        self_ = static_cast<object *>(object_alloc(communicator_class()));
        // Saved before the next line overwrites the binding, for the destructor to put back.
        before_ = gensym("unibrowser_communicator")->thing;
        gensym("unibrowser_communicator")->thing = self_;
    }
    ~RecordingCommunicator()
    {
        // The old binding returns before the object is freed, so the symbol does not point to a
        // freed object.
        gensym("unibrowser_communicator")->thing = before_;
        object_free(self_);
        recorded().clear();
    }
    // A copy would free the same object a second time, so copying is ruled out.
    RecordingCommunicator(const RecordingCommunicator &) = delete;
    RecordingCommunicator &operator=(const RecordingCommunicator &) = delete;

private:
    object *self_ = nullptr;
    void *before_ = nullptr;
};

// No communicator at all for the test's life.
class NoCommunicator {
public:
    // The member is initialised before the body runs, so it holds the old binding and not the null
    // set there.
    NoCommunicator() : before_(gensym("unibrowser_communicator")->thing)
    {
        gensym("unibrowser_communicator")->thing = nullptr;
    }
    // Restores what was bound at construction, so nested helpers have to end in reverse order, as
    // local variables do.
    ~NoCommunicator() { gensym("unibrowser_communicator")->thing = before_; }
    NoCommunicator(const NoCommunicator &) = delete;
    NoCommunicator &operator=(const NoCommunicator &) = delete;

private:
    void *before_;
};

}  // namespace pelloran_test
