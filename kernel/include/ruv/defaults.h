// Object defaults: the table of class attributes whose default value the user may
// change for every patcher ("defaultname" attributes), and the "defaults" objects
// that hold those values (one global, and any a patcher keeps in its extension
// store under "defaults").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// ---- registration table ---------------------------------------------------------
//
// Class registration calls defaults_register for every attribute that has a
// "defaultname". The table is ready before any class exists (it needs only the
// symbol table), and a second call for the same class and attribute name replaces
// the earlier record. Safe from any thread.

// Records `attribute` (an attribute object of the class) as an object default.
// The attribute's name is asked of the attribute ("getname"); when it does not
// answer, the class's attribute table is searched for it. 0, or -1 for a null
// class or attribute, or one whose name cannot be found.
RUV_API ruv_err defaults_register(ruvclass *c, object *attribute);
// The same by name, for callers that have the name at hand (the attribute object
// may be null).
RUV_API ruv_err defaults_register_name(ruvclass *c, symbol *attrname, object *attribute);
// 1 when the class name and attribute name were registered, else 0.
RUV_API long defaults_isregistered(symbol *classname, symbol *attrname);
// The attribute object recorded for the class name and attribute name (null when
// none was recorded or the record was made by name only).
RUV_API object *defaults_registered_attribute(symbol *classname, symbol *attrname);
// Number of records (all classes).
RUV_API long defaults_registered_count(void);
// The records' attribute names for one class, in registration order, in a block the
// caller frees with sysmem_freeptr (null and 0 when the class has none).
RUV_API ruv_err defaults_registered_names(symbol *classname, long *count, symbol ***names);

// The symbol naming the default of (class name, attribute name): "class::attribute".
RUV_API symbol *defaults_sym(symbol *classname, symbol *attrname);
// Splits such a symbol again. 0, or -1 when it is not one.
RUV_API ruv_err defaults_sym_split(symbol *defaultsym, symbol **classname, symbol **attrname);

// ---- the "defaults" objects ---------------------------------------------------------
//
// A "defaults" object (class "defaults", made in "nobox" with the argument
// "defaults") holds default values by (class name, attribute name); each value is
// also an attribute of the object named by defaults_sym, so that it is read and set
// like any attribute. There is one global object (defaults_getinstance); a patcher
// may keep its own in its extension store under "defaults", which then comes first
// for the patcher's objects.
//
// Every change is told to the object's clients (patchers attach to it): outside a
// transaction as "defaultvaluechanged" with a defaults_change record, inside one as
// a single "defaultupdatetransaction" with the defaults_transaction record when the
// outermost transaction ends. The records live only during the notification.

typedef struct defaults_change {
    symbol *classname;
    symbol *attrname;
    long count;
    atom *atoms;
} defaults_change;

typedef struct defaults_transaction {
    long count;
    defaults_change *changes;  // in the order they were made (a repeated change: the last one)
} defaults_transaction;

// The global defaults object, made on first use and registered in "nobox" under
// "defaults_instance" so that patchers can attach to it.
RUV_API object *defaults_getinstance(void);

// Values of one defaults object. defaults_setvalue notifies as above; a count of 0
// removes the value. 0, or -1 for a bad argument.
RUV_API ruv_err defaults_setvalue(object *defaults, symbol *classname, symbol *attrname, long count,
                                  atom *atoms);
// 0 and a copy (sysmem_freeptr), -1 when that object holds no value.
RUV_API ruv_err defaults_class_attr_get(object *defaults, symbol *classname, symbol *attrname, long *count,
                                        atom **atoms);
// "initnameddefault" classname attrname: makes sure the object has the attribute of
// the default; without a value yet it starts from the class attribute's
// "defaultname" value.
RUV_API ruv_err defaults_initnameddefault(object *defaults, symbol *classname, symbol *attrname);

// Transactions nest; the outermost end sends the collected changes.
RUV_API void defaults_update_transaction_begin(object *defaults);
RUV_API void defaults_update_transaction_end(object *defaults);

// The default of x's attribute `name` for x's class: x's own "defaults" object, then
// its patcher's ("#P"), then the global one. 0 and the atoms (*owned 1: the caller
// frees them with sysmem_freeptr), or -1 when none has a value.
RUV_API ruv_err defaults_attr_getvalueof(object *x, symbol *name, long *count, atom **atoms, char *owned);
// 1 when x's attribute has as many atoms as its default and every atom is equal;
// 0 otherwise, also when no default is stored.
RUV_API long defaults_comparevalue(object *x, symbol *name);
// True when the default exists as four values equal to the colour (red, green,
// blue, alpha).
RUV_API long defaults_comparecolor(object *x, symbol *name, const double *rgba);
// Applies a change to x when it names x's class and a registered attribute: x's
// attribute is set to the value. 0 when applied, -1 otherwise.
RUV_API ruv_err defaults_setdefaultvalue(object *x, const defaults_change *change);
// Applies every change of the transaction to x as defaults_setdefaultvalue does.
// The number applied.
RUV_API long defaults_update_transaction_object_apply(const defaults_transaction *t, object *x);

// Start-up: reads every ".ruvdefaults" file of the preferences folder (in name
// order; a later file wins) into the global object. Shutdown: writes the values the
// user set in this run, and those read from "user.ruvdefaults", back to
// "user.ruvdefaults"; then frees the global object.
RUV_API void defaults_init(void);
RUV_API void defaults_shutdown(void);
#define DEFAULTS_USERFILE "user.ruvdefaults"

RUV_END_C
