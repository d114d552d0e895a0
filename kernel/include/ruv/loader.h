// The loader: bundles (a NAME.rvq folder holding NAME.so) found by class name and
// entered once through ext_main inside an install record, their properties; documents
// opened by file type through a table of openers, with the load-bang bracket around a
// top-level load; device documents; and the hand-over of the kernel's functions to
// the outside API framework, with the program's version number.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/legacy.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// Suffix of a bundle folder and of its shared object.
#define BUNDLE_SUFFIX ".rvq"
#define BUNDLE_LIBRARY_SUFFIX ".so"
// Name of the entry every bundle exports.
#define BUNDLE_ENTRY "ext_main"
// The bundle's properties, a JSON object of strings beside its shared object.
#define BUNDLE_INFO_FILE "Info.json"

typedef void (*ext_main_fn)(void *reserved);

// ---- Bundles ----

// Loads the bundle `file` (a NAME.rvq folder, or a path name) in folder `path` and
// runs its entry once; objectname is the class asked for (null: the file's object
// name). Bundles load only from folders of the search path (and their subfolders)
// and from the application's own folders. 0 when it was loaded (now or before) and
// its entry ran; -1 after posting the reason when it could not be loaded.
RUV_API short external_load(const char *file, short path, symbol *objectname);

// Non-zero when the bundle folder's shared object has been loaded. Loaded bundles
// stay loaded for the life of the process (their classes point into them).
RUV_API short external_isloaded(const char *file, short path);

// Opens the shared object of every bundle directly inside the native folder (absolute)
// on a thread of its own, ahead of its loading, so that external_load later finds it
// opened: no entry runs, nothing is registered or posted, a bundle that does not open
// is left to external_load to report. Nothing is opened from a folder bundles do not
// load from. One folder at a time: a call first finishes the one before.
RUV_API void external_preload(const char *folder);
// Waits until the opening is over and lets go of what it opened: bundles that were
// loaded meanwhile stay loaded, the others go. Nothing when no opening was started.
RUV_API void external_preload_finish(void);

// Legacy code-fragment externals: refused with "%s: loading old CFM externals
// disabled" while g_ruv_disablecfmobjects is set (it is at start), else handed to
// external_load. 0 when loaded.
RUV_API short external_fragload(const char *file, short path);
RUV_API extern char g_ruv_disablecfmobjects;

// Finds the class in "box" (loading its bundle), makes an object with the atoms.
// Null, after an error line, when there is no such class.
RUV_API void *newload(symbol *classname, long argc, atom *argv);

// newinstance makes an object of the class from the bundle of that name in the folder
// (and with the type) given to loader_setpath beforehand; without one it is newload.
RUV_API void loader_setpath(long type, short path);
RUV_API void *newinstance(symbol *classname, long argc, atom *argv);

// A property of the bundle a class was loaded from (its Info.json), or of the bundle
// named `filename` ("NAME" or "NAME.rvq") found along the search path. Null when the
// class has no bundle, the bundle has no such property, or its value is no text.
RUV_API symbol *class_getproperty(ruvclass *c, symbol *property);
RUV_API symbol *classfilename_getproperty(symbol *filename, symbol *property);

// ---- Documents by type ----

// An opener of one document type: makes (or hands on) what the document holds and
// answers it, or null when it could not. `flags` are the LOWLOAD_* flags.
typedef void *(*loader_opener_fn)(const char *name, short path, long type, long argc, atom *argv, long flags);
// Registers the opener of a type (a second registration replaces the first; null
// removes it). Types without one give "%s: cannot open document of type %s".
RUV_API void loader_registeropener(long type, loader_opener_fn fn);
RUV_API loader_opener_fn loader_getopener(long type);

// Flags of lowload_type.
enum {
    LOWLOAD_NESTED = 0x1,      // a load inside another one: no load-bang bracket of its own
    LOWLOAD_INVISIBLE = 0x2,   // the document is made without showing a window
    LOWLOAD_UNIQUE = 0x4,      // an open top-level document of that file is brought forward
    LOWLOAD_ABSTRACTION = 0x8  // a patcher used as an object in another: no window, not top-level
};

// Loads a document of a known type through its opener, inside the load bracket.
RUV_API void *lowload_type(const char *name, short path, long type, long argc, atom *argv, long flags);
// The document's type from its name (and content), then lowload_type with the ten
// placeholder arguments of argpad.
RUV_API void *fileload(const char *name, short path);
RUV_API void *fileload_type(const char *name, short path, long type);
// With unique set, an open top-level document of the same file is brought forward
// and answered instead of opening a second copy.
RUV_API void *fileload_unique(const char *name, short path, long type, short unique);
RUV_API void *fileload_unique_args(const char *name, short path, long argc, atom *argv, short unique);
// Finds the document by name along the search path and loads it as a top-level,
// hidden document.
RUV_API void *nameload(const char *name, long argc, atom *argv, short unique);
RUV_API void *nameload_unique(const char *name, long argc, atom *argv, short show, short reuse);

// Files the loader was asked to open and did not open itself (of a type no opener
// takes, or a patcher document that failed to load) go to the handler that a higher
// layer sets at start-up; it answers 1 when something took the file. Without a
// handler, or when nothing took it, loader_unopened answers 0.
typedef long (*loader_unopened_fn)(const char *name, short path, long type);
RUV_API void loader_setunopenedhandler(loader_unopened_fn fn);
RUV_API long loader_unopened(const char *name, short path, long type);

// Opens a document dropped or named on the command line by its type (collectives,
// bundles, patchers, device documents and the openers of later layers). Non-zero when
// it was opened or handed on.
RUV_API short dropload(const char *name, short path);
// Before the document-opening service is ready (loader_setready(1), or the end of
// the second start-up phase), dropload queues what it is given; loader_setready(1)
// opens the queue in order and lets later calls through (the main loop's first pass
// does the same once the second phase is over).
RUV_API void loader_setready(short ready);

// The top-level document open from that file, or null. Openers record what they open
// with loader_addtoplevel and forget it with loader_removetoplevel.
RUV_API void *loader_findtoplevelwindow(const char *name, short path);
RUV_API void loader_addtoplevel(void *document, const char *name, short path);
RUV_API void loader_removetoplevel(void *document);

// Ten placeholder atoms: element 0 a process-wide counter that goes up by one per
// call, elements 1 to 9 the first nine of argv, the rest integer 0; *count becomes 10.
RUV_API void argpad(long argc, atom *argv, long *count, atom *out);
// The ten placeholder symbols "#0" ... "#9".
RUV_API void crosshatch(atom *out);

// The load bracket: the outermost preload marks a load in progress; the matching
// postload clears it and, unless load bangs are suspended, sends the queued load bangs
// inside a loading event context (variant "load-bang").
RUV_API void lowload_preload(void);
RUV_API void lowload_postload(void);
// 1 while a document loads.
RUV_API extern char g_loader_inlowload;
// Queues an object for its load bang at the end of the running load; sent at once
// (inside the load-bang context) when no load is in progress and none is suspended.
RUV_API void loadbang_enqueue(object *x);
// Removes an object from the queue (it is being freed).
RUV_API void loadbang_dequeue(object *x);
// Suspension: the first suspend clears the queue; the last resume outside a load
// serves it.
RUV_API void loadbang_suspend(void);
RUV_API void loadbang_resume(void);
RUV_API long loadbang_suspended(void);
// Non-zero while load bangs are switched off for every document (never, here).
RUV_API long noloadbangdisable_get(void);

// ---- Device documents ----

// Reads a device document file into a new handle (caller frees) after checking its
// layout. 0, or -1 after an error line naming the document and what is wrong with it.
RUV_API short loader_loadvrvd_tohandle(const char *name, short path, ruv_handle *document);
// The parts of device document bytes: its kind ('aaaa', 'mmmm' or 'iiii'), its
// annotation (a null pointer when absent) and the patcher bytes. 0, -1 when malformed.
typedef struct vrvd_parts {
    uint32_t kind;
    const char *annotation;
    long annotationsize;  // with its zero byte
    const char *patcher;
    long patchersize;
} vrvd_parts;
RUV_API short vrvd_parse(const char *data, long size, vrvd_parts *parts);
// Builds device document bytes into a new handle (caller frees); null annotation for none.
RUV_API ruv_handle vrvd_build(uint32_t kind, const char *annotation, const char *patcher, long patchersize);
// An opener of document bytes held in memory (the patcher inside a device document).
typedef void *(*loader_dataopener_fn)(const char *name, const char *data, long size, long flags);
RUV_API void loader_registerdataopener(long type, loader_dataopener_fn fn);
RUV_API loader_dataopener_fn loader_getdataopener(long type);
// Opens the patcher of device document bytes through the 'JSON' data opener, inside
// the device-document event context (and the load bracket unless LOWLOAD_NESTED).
RUV_API void *lowload_jpatcher_fromvrvd_data(const char *name, const char *data, long size, long flags);
// Non-zero while a device document loads; its information then: "name",
// "collective", "frozen", "vrvdtype" (a dictionary the caller frees; null otherwise).
RUV_API short fileutils_is_lowload_vrvd(void);
RUV_API dictionary *fileutils_get_vrvd_info(void);

// ---- The outside API framework and the version ----

// Hands the functions of the exported kernel API to the outside framework RuvAPI
// (libRuvAPI.so in the "frameworks" folder beside libruv) through its setters named
// "fset_" and the function's name. Without the framework it does nothing, silently.
RUV_API void machoglue_init(void);
// The same with the framework at `library`: the number of functions handed, -1 when
// it cannot be opened (silently).
RUV_API long machoglue_bind(const char *library);
// Releases the framework (shutdown).
RUV_API void machoglue_release(void);

// Opens the outside audio engine RuvAudioAPI (libRuvAudioAPI.so in the "frameworks"
// folder beside libruv) for the whole process and starts it; without it the program
// runs without an audio engine, silently. 0 when it was opened, -1 otherwise.
RUV_API long audioengine_load(void);
// The same with the engine at `library`.
RUV_API long audioengine_loadfrom(const char *library);
// Shuts the engine down and closes it.
RUV_API void audioengine_unload(void);

// The program's version number, major * 256 + minor * 16 + patch, from the version
// string "%d.%d.%d" (2051 when it is missing or does not read); computed at start-up.
RUV_API short get_ruvversion(void);
RUV_API short ruvversion(void);
// The version number of a version text, or -1 when it does not read.
RUV_API long ruvversion_fromstring(const char *text);

// The host edition's idle entry: one pass of the low-priority queue.
RUV_API void qzv_idle(void);

RUV_END_C
