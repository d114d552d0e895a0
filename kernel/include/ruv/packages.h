// Packages: folders that extend the application with content of their own (objects,
// start-up files, extensions, media, help ...), each in a standard content folder of
// the package. The package table maps each package name to its information
// dictionary; the lists below name, for a content folder such as "styles", the
// folders of that name to search. The user's choices (enabled, active domain) live in
// "ruvpackages.json" in the preferences folder.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Domain codes of one copy of a package (bit values, so that "domains" collects them).
#define PACKAGE_DOMAIN_NONE 0
#define PACKAGE_DOMAIN_BASE 1
#define PACKAGE_DOMAIN_USER 4
#define PACKAGE_DOMAIN_USER_ALIAS 16
#define PACKAGE_DOMAIN_APP 32

// The path id of a root that is not set (it never resolves).
#define PACKAGE_PATH_UNSET 32767

// Zero-terminated package roots in visiting order, and the two application roots.
RUV_API extern short package_paths[];
RUV_API extern short package_path_q31;
RUV_API extern short package_path_app;

// Resolves the roots not resolved yet (a root made after the start is found at the
// next rebuild) and starts a watcher on each. Nothing in safe mode.
RUV_API void packages_initpaths(void);
// Rebuilds the package table and adds the enabled packages' content folders (with
// their sub-folders) to the search path.
RUV_API void packages_path_build(void);
// packages_path_build, then "package_changed" to the package manager when notify.
RUV_API void packages_rebuild(long notify);
RUV_API void packages_notifymanager(void);

// A new list of the path ids (stored as plain integers) of the folders named `name`:
// with a negative `extra` that path first; with a positive one the application's own
// folder of that name (the support folder itself for "."), when it exists; then each
// enabled package's folder of that name (the package folder itself for ".") in the
// order of the package names. Empty in safe mode and before the first rebuild. The
// caller frees the list with object_free.
RUV_API linklist *packages_createsubpathlist(const char *name, long extra);
// One file found by packages_getsubpathcontents: its name, its name without the
// suffix, and the folder that holds it.
typedef struct _packages_subpathentry {
    symbol *name;
    symbol *basename;
    short path;
} packages_subpathentry;

// The list of packages_createsubpathlist(name, extra), and a dictionary from base name
// to packages_subpathentry of the files directly inside those folders whose suffix
// (with its dot) is `extension`; the first file of a base name wins (a warning names
// the others), entries ordered by the first letter of the file name. A null out
// pointer frees that result. Always 0.
RUV_API long packages_getsubpathcontents(const char *name, const char *extension, long extra, linklist **list,
                                         dictionary **contents);
// Registers the "packages" class (its "getsubpaths" answers an atomarray of the
// absolute names of packages_createsubpathlist's folders) and makes its one instance.
RUV_API void packages_initclass(void);
// The path id of the named package's folder, 0 when there is no such package.
RUV_API short packages_getpackagepath(symbol *name);
// The zero-terminated standard content folder names.
RUV_API const char **packages_getsearchpaths(void);
// The registered form of a name differing only in case, else name itself.
RUV_API symbol *packages_checkduplicatepackagename(symbol *name);
// As above, but the empty symbol (and a system-log line) when no package matches.
RUV_API symbol *packages_verifypackagename(symbol *name);
// 1 when the package's requirements ("os" / "macintosh") let it load here, else 0
// with a console warning.
RUV_API long packages_verifyversions(symbol *name, dictionary *info);
RUV_API long packages_pathtodomain(symbol *name, short root);
// The package the named one extends, when it names an extensible package; else name.
RUV_API symbol *packages_getlogicalname(symbol *name);
// A new dictionary read from "package-info.json" of the folder `name` in the root of
// a domain, or null.
RUV_API dictionary *packages_getinfo_fordomain(symbol *name, long domain);
RUV_API long packages_is_domain_newer_than_info(symbol *name, long domain, dictionary *info,
                                                dictionary **out);
// A clone of the table; with reduce, each package's version (symbol) instead.
RUV_API dictionary *packages_cloneinfo(long reduce);
// This system has no package server and knows of no updates.
RUV_API dictionary *packages_getserverpackages(void);
RUV_API long packages_hasupdates(void);
// The packages of the current translation, used in place of the packages they name.
RUV_API void packages_settranslation(symbol *name, short folder);

// ---- enable state, install and removal -------------------------------------------

// state 1 enables the package (rebuilding the table and loading its "init" folder, and
// after start-up its "extensions" folder), 0 disables it, -1 forgets it (both taking
// its content folders off the search path); the choice is saved at once.
RUV_API void packages_enablepackage_internal(symbol *name, long state, long notify);
// -1 without a state, 1 when the change waits for a restart, 0 when applied.
RUV_API long packages_setactivedomain(symbol *name, long domain);
// Non-zero when a standard content folder of the package folder holds, at any depth,
// a bundle or a Java archive: code the running application may have loaded.
RUV_API long packages_needsrestart(short folder);
RUV_API long packages_needsrestart_test(short folder, const long *types, long count);
// Non-zero when the package folder's "lessons" folder holds a lesson document.
RUV_API long packages_containslesson(short folder);
// What enabling a package with lessons calls (after start-up) to harvest them again;
// the lessons layer installs it.
RUV_API void packages_setlessonharvesthook(void (*hook)(void));
// Non-zero when anything in the package's folder changed after its "installdate".
RUV_API long packages_ismodified(symbol *name);
// Carries out the removals and installs scheduled in "packages_install.json"; once, in
// the main start-up, before the "extensions" folders load.
RUV_API void packages_startup(void);
// 0 when the user package's folder was deleted, 1 when its deletion waits for the next
// start, -1 when it is unknown, not removable, has no folder, or was not deleted.
RUV_API long packages_removepackage(symbol *name);
// Installs the package archive `archive` of `folder` into the user package folder: 0
// when installed, 1 when scheduled for the next start, -1 otherwise.
RUV_API long packages_unpack(const char *archive, short folder, long replace, long mark);
// Forgets the package, keeps it out of the table for the rest of the run, and deletes
// its entry.
RUV_API void packages_removepackage_infodict(symbol *name);

// Rebuilds the Extras menu from the packages' "extras" folders, through the hook the
// menu layer installs (nothing without one).
RUV_API void extras_update(void);
RUV_API void extras_setupdatehook(void (*hook)(void));

// The state file "ruvpackages.json": read on first use, an empty state when missing or
// damaged.
RUV_API dictionary *packages_prefdict_get(void);
// Writes dict as the state file and makes it the current state (freeing another one).
RUV_API void packages_prefdict_update(dictionary *dict);
// 1 unless the package's record says "enable" 0.
RUV_API long packages_getenable(symbol *name);
// The package's active domain, 0 when none.
RUV_API long packages_getactivedomain(symbol *name);

RUV_END_C
