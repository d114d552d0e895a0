// Files and collections of the dict object, all on the main thread: importing a JSON
// or YAML file (found along the search path, or chosen in the open dialog), exporting
// to one (named, or chosen in the save dialog), remembering the file and watching it,
// and exchanging entries with a named collection.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/containers/dict_object_internal.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"

// The collection stand-in registers itself when linked in; it is reached by name.
extern "C" __attribute__((weak)) void coll_initclass(void);

namespace ruv_dictobj {

namespace {

// The type a selector asks for: 0 lets the suffix choose; -1 leaves the name alone.
long type_of_selector(symbol *s)
{
    // Only do_import treats -1 specially; do_export turns it into 0, so there the suffix decides.
    if (s == gensym("readany")) return -1;
    if (s == gensym("import_yaml") || s == gensym("export_yaml")) return static_cast<long>(FILETYPE_YAML);
    if (s == gensym("import_json") || s == gensym("export_json")) return static_cast<long>(FILETYPE_JSON);
    return 0;
}

// The name argument into buf; false (after a console error) when it does not fit.
bool name_argument(t_dictobj *x, symbol *name, char *buf)
{
    // A length equal to the limit is refused as well, because the terminating zero needs a place.
    // Cutting the name short could open a different file.
    if (std::strlen(name->name) >= DICTOBJ_FILENAME_MAX) {
        object_error(&x->ob, "file name too long: %.64s...", name->name);
        return false;
    }
    strncpy_zero(buf, name->name, DICTOBJ_FILENAME_MAX);
    return true;
}

// Records the file for later rereading and rewriting, and restarts the watcher when asked. When no
// absolute path can be formed, the remembered file is dropped instead.
void remember(t_dictobj *x, const char *name, short path, bool watch)
{
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) {
        forget_file(x);
        return;
    }
    x->file = gensym(full);
    x->path = path;
    // Only the last part is kept as the file name: "sub/a.json" gives "a.json".
    const char *slash = std::strrchr(name, '/');
    x->filename = gensym(slash ? slash + 1 : name);
    if (!watch) return;
    if (x->watcher) object_free(x->watcher);
    // Watch by the absolute name: a relative one may hold folders.
    short folder = 0;
    char leaf[MAX_FILENAME_CHARS];
    // Cleared right after the free, so a failure to split the path leaves null and not a dangling
    // pointer.
    x->watcher = nullptr;
    if (path_frompathname(full, &folder, leaf) == 0) x->watcher = filewatcher_new(x, folder, leaf);
    if (x->watcher) filewatcher_start(x->watcher);
}

void do_import(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    // The call was queued, so the object may have been freed before it runs. The type check must
    // come before x is read.
    if (!as_dictobj(x) || !x->dict) return;
    char name[DICTOBJ_FILENAME_MAX];
    short path = 0;
    long type = 0;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) != ps_) {
        if (!name_argument(x, atom_getsym(argv), name)) return;
        long wanted = type_of_selector(s);
        // "readany" skips the suffix step, so a remembered file is opened under the exact name it
        // was stored with.
        if (wanted >= 0) {
            // The type goes into a copy, because the suffix step may change it. With type 0, "a"
            // becomes "a.json" and "a.yml" stays as it is. The type used for reading comes from
            // locatefile_extended.
            long t = wanted;
            dictobj_enforce_filesuffix(name, DICTOBJ_FILENAME_MAX, &t);
        }
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            object_error(&x->ob, "file not found: %s", name);
            return;
        }
    } else {
        name[0] = 0;
        // A nonzero result from the dialog ends the import silently, with the dictionary
        // unchanged.
        if (open_dialog(name, &path, &type, nullptr, 0) != 0) return;
    }
    dictionary *d = nullptr;
    long err = type == static_cast<long>(FILETYPE_YAML) ? dictionary_read_yaml(name, path, &d)
                                                        : dictionary_read(name, path, &d);
    if (err != 0 || !d) {
        // The -1 is reported when the reader gave no error but also no dictionary.
        object_error(&x->ob, "cannot read dictionary: %ld", err != 0 ? err : -1L);
        if (d) object_free(d);
        return;
    }
    // The contents change only now, after a complete read, so a bad file does not damage what is
    // held.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dictobj_modify(&x->ob, nullptr);
    // filechanged passes a second atom, which leaves the running watcher in place. Imports with
    // one atom or none set up a new one.
    remember(x, name, path, argc < 2);
}

void do_export(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    if (!as_dictobj(x) || !x->dict) return;
    char name[DICTOBJ_FILENAME_MAX];
    short path = 0;
    long type = type_of_selector(s);
    if (type < 0) type = 0;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) != ps_) {
        if (!name_argument(x, atom_getsym(argv), name)) return;
        // A name of a file in a folder other than the default one.
        if (name[0] == '/') {
            char leaf[MAX_FILENAME_CHARS];
            // An absolute name is split into folder and file: "/data/a.yaml" gives "/data" and
            // "a.yaml". For "/a.json" the folder part is empty, so "/" is used below.
            std::string folder(name, static_cast<size_t>(std::strrchr(name, '/') - name));
            short p = 0;
            if (path_frompathname(folder.empty() ? "/" : folder.c_str(), &p, leaf) == 0) {
                path = p;
                // Source and target overlap in the same buffer, hence memmove; the extra 1 carries
                // the terminating zero.
                std::memmove(name, std::strrchr(name, '/') + 1, std::strlen(std::strrchr(name, '/') + 1) + 1);
            }
        }
    } else {
        long types[3] = {static_cast<long>(RUV_FOURCC('D', 'I', 'C', 'T')), static_cast<long>(FILETYPE_JSON),
                         static_cast<long>(FILETYPE_YAML)};
        name[0] = 0;
        saveas_promptset("Export as file...");
        if (saveasdialog_extended(name, &path, &type, types, 3) != 0) return;
    }
    // A type of 0 is settled here from the suffix, and the result picks the writer below: "a.yml"
    // is written as YAML, while "a" becomes "a.json".
    dictobj_enforce_filesuffix(name, DICTOBJ_FILENAME_MAX, &type);
    long err = type == static_cast<long>(FILETYPE_YAML) ? dictionary_write_yaml(x->dict, name, path)
                                                        : dictionary_write(x->dict, name, path);
    // After a failed write no file is remembered, so writeagain and readagain do nothing until
    // another file is read or written.
    if (err != 0) {
        forget_file(x);
        return;
    }
    remember(x, name, path, true);
}

// The collection bound to the symbol, or null after saying why.
object *coll_of(t_dictobj *x, symbol *name)
{
    void *thing = name ? name->thing : nullptr;
    if (!thing) {
        object_error(&x->ob, "%s is not an object reference", name ? name->name : "");
        return nullptr;
    }
    // The symbol may be bound to some other kind of object. Only one that reports this same symbol
    // as its name is accepted, and its validity is tested before it is called.
    if (object_isnogood(thing) || object_method(thing, gensym("getname")) != name) {
        object_error(&x->ob, "%s is not a valid coll reference", name->name);
        return nullptr;
    }
    return static_cast<object *>(thing);
}

void do_pull(t_dictobj *x, symbol *name, long, atom *)
{
    if (!as_dictobj(x) || !x->dict) return;
    object *coll = coll_of(x, name);
    if (!coll) return;
    // The method result is pointer sized, so the count is cast back through intptr_t.
    long count = static_cast<long>(reinterpret_cast<intptr_t>(object_method(coll, gensym("entrycount"))));
    for (long i = 0; i < count; i++) {
        atom key{};
        long ac = 0;
        atom *av = nullptr;
        // A non-null result ends the loop. Entries copied so far stay, and the notice is still
        // sent.
        if (object_method(coll, gensym("getentry"), i, &key, &ac, &av) != nullptr) break;
        symbol *k = atom_gettype(&key) == atomtype_sym ? atom_getsym(&key) : gensym(atom_string(&key));
        // The collection keeps its own objects: only names and placeholders come over.
        std::vector<atom> values(av, av + ac);
        for (atom &a : values)
            if (a.type == atomtype_obj) dictobj_atom_safety_flags(&a, 0);
        // The key's old entry is dropped first. Keys that the collection lacks are left alone, so
        // a pull merges rather than clears.
        dictionary_deleteentry(x->dict, k);
        if (values.empty())
            dictionary_appendsym(x->dict, k, ps_);
        else
            dictionary_appendatoms(x->dict, k, static_cast<long>(values.size()), values.data());
    }
    dictobj_modify(&x->ob, nullptr);
}

void do_push(t_dictobj *x, symbol *name, long, atom *)
{
    if (!as_dictobj(x) || !x->dict) return;
    // Checked first, so a push to an unbound name is an error and does not create a collection of
    // that name.
    if (!coll_of(x, name)) return;
    // The weak symbol is null when the collection class is not linked in, so it must be tested
    // before the call.
    if (coll_initclass) coll_initclass();
    atom args[2];
    atom_setsym(&args[0], name);
    atom_setlong(&args[1], 1);
    // A temporary coll object created with this name receives the store messages; it is freed at
    // the end, unlike the object found by coll_of.
    object *coll = static_cast<object *>(object_new_typed(gensym("box"), gensym("coll"), 2, args));
    if (!coll) return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(x->dict, &n, &keys);
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(x->dict, keys[i], &ac, &av) != RUV_ERR_NONE || ac <= 0) continue;
        std::vector<atom> message;
        message.reserve(static_cast<size_t>(ac) + 2);
        atom k;
        atom_setsym(&k, keys[i]);
        message.push_back(k);
        for (long j = 0; j < ac; j++) {
            // Works on a copy, because av points at the dictionary's own atoms and the placeholder
            // step overwrites what it is given.
            atom a = av[j];
            if (atomisdictionary(&a)) {
                atom word;
                atom_setsym(&word, gensym("dictionary"));
                message.push_back(word);
                // A dictionary travels as a word and its registered name: key k with the values 1
                // and a dictionary registered as foo sends "store k 1 dictionary foo". Without a
                // registered name only the word is sent.
                if (symbol *registered = dictobj_namefromptr(static_cast<dictionary *>(atom_getobj(&a)))) {
                    atom_setsym(&a, registered);
                    message.push_back(a);
                }
                continue;
            }
            if (a.type == atomtype_obj) dictobj_atom_safety_flags(&a, 0);
            message.push_back(a);
        }
        typedmess(coll, gensym("store"), static_cast<long>(message.size()), message.data());
    }
    if (keys) dictionary_freekeys(x->dict, n, keys);
    object_free(coll);
}

}  // namespace

// writeagain, readagain and filechanged all test x->file, so clearing it turns them off. The
// watcher is not freed here.
void forget_file(t_dictobj *x)
{
    x->file = nullptr;
    x->path = 0;
    x->filename = nullptr;
}

void import_deferred(t_dictobj *x, symbol *selector, long argc, atom *argv)
{
    defer_medium(x, reinterpret_cast<method>(do_import), selector, argc, argv);
}

// A null name becomes the empty symbol, which makes do_export open the save dialog.
void export_deferred(t_dictobj *x, symbol *selector, symbol *name)
{
    atom a;
    atom_setsym(&a, name ? name : ps_);
    defer_medium(x, reinterpret_cast<method>(do_export), selector, 1, &a);
}

// The stored name is absolute, so do_export splits it into folder and file again, and its suffix
// selects the format.
void writeagain(t_dictobj *x)
{
    if (!x->file) return;
    atom a;
    atom_setsym(&a, x->file);
    defer_medium(x, reinterpret_cast<method>(do_export), gensym("readany"), 1, &a);
}

// A single atom is passed, so do_import also renews the watcher.
void readagain(t_dictobj *x)
{
    if (!x->file) return;
    atom a;
    atom_setsym(&a, x->file);
    defer_medium(x, reinterpret_cast<method>(do_import), gensym("readany"), 1, &a);
}

// The collection's name travels in the selector's place, which is where do_pull expects it.
void pull_from_coll(t_dictobj *x, symbol *name)
{
    defer(x, reinterpret_cast<method>(do_pull), name, 0, nullptr);
}

void push_to_coll(t_dictobj *x, symbol *name)
{
    defer(x, reinterpret_cast<method>(do_push), name, 0, nullptr);
}

// The reported name and path are ignored in favour of the remembered file. Only the presence of
// the second atom matters to do_import; its value is not read.
void filechanged(t_dictobj *x, const char *, long)
{
    if (!x->file) return;
    atom args[2];
    atom_setsym(&args[0], x->file);
    atom_setlong(&args[1], 1);
    defer_medium(x, reinterpret_cast<method>(do_import), gensym("readany"), 2, args);
}

}  // namespace ruv_dictobj
