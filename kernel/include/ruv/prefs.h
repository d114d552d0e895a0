// Preferences: the preference store and its file "ruvpreferences.ruvpref" in the
// user's settings folder, with its clients; the simple preferences (one dictionary
// kept in "ruvsimplepreferences.json"); text preferences (message files whose lines
// go to the objects bound to their first symbol); dictionary files of the
// preferences folder.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// ---- the preference store --------------------------------------------------------
//
// A preference is an attribute of the store object (class "preferences", made in
// "nobox") with a type ("char", "long", "int32", "float32", "float64", "symbol",
// "atom"), a label, a style and a category for the preferences window, and an
// optional getter and setter with the attribute signatures
//     ruv_err getter(object *store, object *attribute, long *count, atom **atoms)
//     ruv_err setter(object *store, object *attribute, long count, atom *atoms)
// The store calls a getter with *count 0 and *atoms null; the getter allocates the
// atoms (sysmem_newptr) and the store frees them. A preference without a getter
// reads the value the store keeps; a setter is told every new value (it may keep it
// elsewhere, the scheduler's settings for instance).
//
// Values given before the preference is defined (read from the file at start-up,
// or set by name) are kept; defining the preference then hands the kept value to
// its setter at once. Values in the file for preferences that nobody defines in
// this run are written back unchanged.
//
// Definitions, setting and saving belong to the main thread; reading a value
// (preferences_get*) is safe from any thread.

// Preference flags (last argument of preferences_define).
enum {
    PREFERENCE_FLAG_HIDDEN = 1,  // kept out of the preferences window
    PREFERENCE_FLAG_NOSAVE = 2   // never written to the file
};

// Events told to clients.
enum { PREFERENCES_LOADED = 1, PREFERENCES_SAVED = 2 };
// Called with PREFERENCES_LOADED once the preferences are restored at start-up (at
// once when a client is added later) and with PREFERENCES_SAVED after each save,
// with the path id of the preferences folder.
typedef void (*preferences_client_fn)(long event, short path);

// The file of the store, in the preferences folder.
#define PREFERENCES_FILENAME "ruvpreferences.ruvpref"

// Defines (or refreshes) a preference. A preference defined again keeps its value:
// its label, style, category, flags, getter and setter are replaced and the setter
// is called with the current value. 0, or -1 for a missing name or an unknown type.
RUV_API ruv_err preferences_define(const char *name, const char *type, const char *label, const char *style,
                                   const char *category, long attrflags, method getter, method setter,
                                   long prefflags);
// The same, with the attribute also added to class c (which then answers it by
// name, as the application class does).
RUV_API ruv_err preferences_class_define(ruvclass *c, const char *name, const char *type, const char *label,
                                         const char *style, const char *category, long attrflags,
                                         method getter, method setter, long prefflags);
// An on/off preference whose value lives in the caller's byte (read and written
// by the store); `changed`, when given, is called as changed(store, attribute)
// after each new value. `flags` are the preference flags.
RUV_API ruv_err preferences_defineoption(const char *name, const char *label, const char *category,
                                         char *storage, method changed, long flags);

// The store object and its class (made on first use).
RUV_API object *preferences_object(void);
RUV_API ruvclass *preferences_class(void);
// Adds every preference attribute defined so far to class c, and each later one
// as it is defined (the application object's class).
RUV_API void preferences_ruvclass(ruvclass *c);

// Reading by name (any thread). The getters answer 0 (0.0, the empty symbol) for
// an unknown preference or one without a value.
RUV_API atom_long preferences_getlong(symbol *name);
RUV_API double preferences_getfloat(symbol *name);
RUV_API symbol *preferences_getsym(symbol *name);
// 0 and the first atom of the value when the store has a value for the name; -1.
RUV_API long preferences_getatomforkey(symbol *name, atom *value);
// 0 and a copy of the value (the caller frees *atoms with sysmem_freeptr); -1.
RUV_API ruv_err preferences_getatoms(symbol *name, long *count, atom **atoms);

// Setting by name: the value is brought to the preference's type and the setter
// runs (a setter that answers non-zero refuses the value, which is then not kept).
// A name not defined yet keeps the value for its definition. Called from another
// thread, the value is handed to the main thread and 0 answered at once. 0, -1 for
// a value that does not fit the type, or the setter's error.
RUV_API ruv_err preferences_setatoms(symbol *name, long count, atom *atoms);
RUV_API ruv_err preferences_setlong(symbol *name, atom_long value);
RUV_API ruv_err preferences_setfloat(symbol *name, double value);
RUV_API ruv_err preferences_setsym(symbol *name, symbol *value);
// Gives a defined preference its starting value when it has none yet (a value read
// from the file stays). 0, or -1 when the preference is not defined.
RUV_API ruv_err preferences_setdefault(symbol *name, long count, atom *atoms);

// Facts the preferences window needs; null arguments are skipped. 0, -1 when
// the preference is not defined.
RUV_API ruv_err preferences_getinfo(symbol *name, symbol **type, symbol **label, symbol **style,
                                    symbol **category, long *prefflags);
// The names of the defined preferences in definition order; with visible 1 only
// those the window shows. The caller frees *names with sysmem_freeptr.
RUV_API ruv_err preferences_getnames(long visible, long *count, symbol ***names);

// Clients.
RUV_API void preferences_addclient(preferences_client_fn fn);
RUV_API void preferences_removeclient(preferences_client_fn fn);

// Writes the file now (main thread): every saved preference's value (asked of its
// getter when it has one) and the values kept for undefined ones; then clients are
// told PREFERENCES_SAVED. 0, or the error of writing (the old file is kept).
RUV_API ruv_err preferences_savenow(void);

// Start-up and shutdown. preferences_load reads the file (early start-up, before
// most preferences are defined): a file that does not parse is renamed aside with
// the suffix ".broken" (".broken-2" ... when taken), reported once on the console,
// and the defaults are used. preferences_restore (main start-up) marks the store
// loaded and tells the clients. preferences_shutdown saves the store (only when it
// was loaded in this run) and frees it.
RUV_API void preferences_load(void);
RUV_API void preferences_restore(void);
RUV_API void preferences_shutdown(void);
// 1 once preferences_restore has run.
RUV_API long preferences_isloaded(void);

// The "startuptour" option: 1 while the tour is to be shown at start-up.
RUV_API extern char g_ruv_startuptour;

// Fonts of the preferences: the default box font ("Arial", 12) and the system font.
RUV_API symbol *preferences_getdefaultfontname(void);
RUV_API double preferences_getdefaultfontsize(void);
RUV_API symbol *preferences_getsystemfontname(void);
RUV_API symbol *preferences_getsystemfontname_style(long bold, long italic);

// ---- simple preferences ------------------------------------------------------------
//
// One dictionary that editor parts keep small settings in by key, read from
// "ruvsimplepreferences.json" in the preferences folder at start-up and written
// back shortly after it changes (on the main thread). Changes inside a nested
// dictionary or array are not seen by the watcher: call simpleprefs_changed.

#define SIMPLEPREFS_FILENAME "ruvsimplepreferences.json"

// The dictionary (read on first use when simpleprefs_init has not run). The store
// owns it: never free it.
RUV_API dictionary *simpleprefs_dictionary(void);
// Asks for a write soon (any thread).
RUV_API void simpleprefs_changed(void);
// Writes the file now (main thread; from another thread it asks for a write).
RUV_API void simpleprefs_watcher_qfn(void);
// Start-up (reads the file; one that does not parse is kept aside, see
// preferences_load) and shutdown (writes changes not written yet, frees the
// dictionary).
RUV_API void simpleprefs_init(void);
RUV_API void simpleprefs_shutdown(void);

// ---- text preferences ----------------------------------------------------------------
//
// Message files of the preferences folder ("ruvdialogpaths.txt", "ruvboxcolors.txt",
// "ruvmidiprefs.txt", "midi@<driver>.txt" ...): one message per line, ended by ";".
// Reading sends each message to the object bound to its first symbol (the
// application object for "ruv" messages), the second symbol as selector; messages
// whose first symbol has no object are skipped.

typedef struct _binbuf textpreferences;

// An empty buffer (freed by textpreferences_close).
RUV_API textpreferences *textpreferences_open(void);
// Appends the message "ruv <values>" built from the format letters: s (symbol *),
// l (long), f (double); other letters are skipped.
RUV_API ruv_err textpreferences_add(textpreferences *buf, const char *format, ...);
// Appends the message "<values>" as listed.
RUV_API ruv_err textpreferences_addraw(textpreferences *buf, const char *format, ...);
// Appends a message of atoms.
RUV_API ruv_err textpreferences_addatoms(textpreferences *buf, long argc, atom *argv);
// Writes the buffer as the 'TEXT' file `name` (a temporary file renamed over the
// old one) in folder `path` (0: the preferences folder, made when missing) and
// frees the buffer. 0, or non-zero when the old file was left.
RUV_API ruv_err textpreferences_close(textpreferences *buf, const char *name, short path);
// Reads the file `name` of folder `path` (0: the preferences folder) and delivers
// its messages. 0, or non-zero when the file is missing or unreadable.
RUV_API ruv_err textpreferences_read(const char *name, short path, long flags);

// ---- the preferences folder --------------------------------------------------------

// The path id of the preferences folder (the empty or null name) or of its subfolder
// `name`, made when missing and `create` is 1. 0, or non-zero with *path 0.
RUV_API short preferences_path(const char *name, short create, short *path);
// The subfolder `name` (a plain name) of folder `parent`, made when missing and
// `create` is 1. 0, or non-zero with *path 0.
RUV_API short preferences_subpath(const char *name, short parent, short create, short *path);

// ---- dictionary files of the preferences folder ------------------------------------

// Reads the JSON file `name` of the preferences folder. 0 and *d (the caller owns
// it); non-zero and *d untouched when the folder or the file is missing or the file
// does not parse.
RUV_API long preferences_readdictionary(const char *name, dictionary **d);
// Writes it there, through a temporary file renamed over the old one. 0, or non-zero.
RUV_API long preferences_writedictionary(dictionary *d, const char *name);

RUV_END_C
