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
