// The legacy class API: install records filled by a definer (setup or c_new, then
// addmess, addbang, addint ... and alias) and turned into a registered class by
// c_install; kernel classes made on first use (obj_new), classes over static method
// tables (c_newobject), and the new-object pseudo-object with the newest object.
//
// A class made this way is known by its class variable: a messlist pointer that
// c_install points at entry 0 of the class's method list, whose selector slot holds
// the class record.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// One definition in progress. Records form a stack (definitions may nest); the
// current one is on top.
typedef struct _installrecord installrecord;

// Room for pending entries a record starts with and grows by.
#define INSTALL_CHUNK 10

// Pushes a new install record. The bundle loader gives the constructor entry
// {class name, null, no types} that setup fills, the class name, the path id of the
// bundle's folder and the bundle's file name; kernel classes pass nulls and 0.
RUV_API void c_setup(messlist *newmess, symbol *name, short path, symbol *filename);

// Describes a kernel class in the current record: name and file name are `name`,
// flags 0, everything else cleared.
RUV_API void c_new(symbol *name, method freefn, long size, char reducedheader, char nofirstinlet);

// Describes a bundle's class the old way. Type codes (at most six) follow `type`
// and end with 0. A non-null menu function is refused: nothing gets registered.
RUV_API void setup(messlist **classvar, method newfn, method freefn, long size, method menufn, short type,
                   ...);

// Pending method entries: at most seven type codes, the argument list ends with 0.
RUV_API void c_addmess(method fn, symbol *sel, short type, ...);
RUV_API void addmess(method fn, const char *sel, short type, ...);
RUV_API void addbang(method fn);
RUV_API void addint(method fn);
RUV_API void addfloat(method fn);
// "in1" to "in9" (type 1) and "ft1" to "ft9" (type 2); n outside 1..9 is an error
// and adds the entry for inlet 1.
RUV_API void addinx(method fn, short n);
RUV_API void addftx(method fn, short n);

// Adds an alias name to the current record.
RUV_API void alias(const char *name);

// Sets the class name and file name of the current record.
RUV_API void class_setname(const char *name, const char *filename);

// The class of the variable (when it has been installed) or else the class being
// described in the current record no longer gets a leftmost inlet of its own.
RUV_API void class_noinlet(messlist *classvar);
RUV_API void class_setnoinlet(ruvclass *c);

// Builds and registers the class of the current record, stores its method list in
// the class variable (or in the one given to setup), pops and frees the record.
// Answers the record's return value (null unless one was set).
RUV_API void *c_install(messlist **classvar);

// The current install record (null when none is in progress), its next pending
// entry (null when it cannot grow), and freeing a record that was never installed.
RUV_API installrecord *install_current(void);
RUV_API messlist *install_add(installrecord *r);
RUV_API void install_free(installrecord *r);
// Sets the value the record's c_install will answer.
RUV_API void install_setreturn(installrecord *r, void *value);

// The path id of the folder of the bundle being loaded; 0 when none.
RUV_API short install_loadingpath(void);
// The file name of the bundle being loaded (with its suffix); null when none.
RUV_API symbol *install_loadingfilename(void);

// New instance of a kernel class, defining the class on first use with the definer;
// box_obj_new makes it a box class.
RUV_API void *obj_new(messlist **classvar, method definer);
RUV_API void *box_obj_new(messlist **classvar, method definer);

// New instance of the class named in entry 0 of a static method table.
RUV_API void *c_newobject(messlist *list);

// When the file name without its bundle suffix differs from the class name, adds the
// file name (suffix removed) as an alias of the current record.
RUV_API void check_alias(symbol *filename, symbol *classname);

// Takes file name and path from the current install record (when there is one) and
// registers the class in "box".
RUV_API ruv_err box_class_register(ruvclass *c);

// The new-object pseudo-object: the live object of the legacy class "#N", whose
// method list maps creation names to constructors. Typed dispatch recognises it by
// this pointer and calls its constructors without an object argument. Null until the
// application object has started.
RUV_API extern object *g_ruv_qnewobj;

// The newest object made through the pseudo-object while a document loads.
RUV_API extern void *g_ruv_newest;

RUV_END_C
