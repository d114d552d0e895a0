// The record shared by the dict box object and the dictionary wrapper, and the steps
// both classes are made of (kept in the dict_object and dict_wrapper files).
#pragma once

#include "ruv/core.h"
#include "ruv/string.h"

struct outlet;
struct _atomarray;

namespace ruv_dictobj {

struct t_dictobj {
    object ob;
    struct outlet *outlets[4];  // 0 leftmost ("dictionary"); the dict class only
    void *proxy;                // inlet 1; the dict class only
    long inletnum;
    symbol *name;
    dictionary *dict;  // retained
    object *editor;
    char embed;
    char quiet;
    string *stringify;
    symbol *file;  // absolute path of the file last read or written
    short path;
    symbol *filename;
    void *watcher;
    char wrapper;  // a "dictwrap"
};

// The free function of both classes.
void free_instance(t_dictobj *x);

// The instance when x is a live dict or dictwrap, else null.
t_dictobj *as_dictobj(void *x);

// ---- editing (dict_object_edit.cpp) -----------------------------------------------
// Each posts its errors on behalf of x and sends the change notice itself.
void set_values(t_dictobj *x, symbol *selector, long argc, atom *argv);
void append_values(t_dictobj *x, long argc, atom *argv);
void parse_all(t_dictobj *x, long argc, atom *argv);
void setparse(t_dictobj *x, long argc, atom *argv);
void remove_key(t_dictobj *x, const atom *key);
void clone_from(t_dictobj *x, symbol *name);

// ---- queries (dict_object_query.cpp) ------------------------------------------------
// The values of a key path (pointers into the dictionary, atoms of type 0 made integer
// 0 in place); false after posting a path error.
bool get_values(t_dictobj *x, const atom *key, long *ac, atom **av, bool quiet);
bool contains(t_dictobj *x, const atom *key);
// Sizes and types: false when the path fails or (gettype) the key has no values; an
// index that lies outside the values is refused with a console error.
bool getsize(t_dictobj *x, const atom *key, atom_long *size);
bool gettype(t_dictobj *x, const atom *key, symbol **type);
// The keys (sorted when asked) and the registered names; new atom arrays or null.
_atomarray *keys_array(t_dictobj *x, bool sorted);
_atomarray *names_array(bool with_unique);

// ---- files and collections (dict_object_io.cpp) --------------------------------------
// Selectors: "read", "import" and "import_json" (suffix by type, 'JSON' unless it says
// YAML), "import_yaml" ('YAML'), "readany" (the name as it stands); "write", "export",
// "export_json", "export_yaml" likewise.
void import_deferred(t_dictobj *x, symbol *selector, long argc, atom *argv);
void export_deferred(t_dictobj *x, symbol *selector, symbol *name);
void writeagain(t_dictobj *x);
// Reads the remembered file again (a write here would overwrite what it is asked to read).
void readagain(t_dictobj *x);
void pull_from_coll(t_dictobj *x, symbol *name);
void push_to_coll(t_dictobj *x, symbol *name);
void forget_file(t_dictobj *x);
// The file watcher's notice: re-reads the remembered file, keeping the watcher.
void filechanged(t_dictobj *x, const char *name, long path);

// ---- the dict class (dict_object.cpp) ---------------------------------------------------
// Outputs "dictionary" and the name out of outlet 0.
void output_bang(t_dictobj *x);
// Registers the dictwrap class (dict_wrapper.cpp), which hands it back here.
void dictwrap_makeclass();
void register_dictwrap_class(ruvclass *c);
// The methods both classes share, added to c (dict_object.cpp).
void add_shared(ruvclass *c);

}  // namespace ruv_dictobj
