// Registered objects: registration under a name in a namespace, lookup by name and
// by pointer, owners (retain and release), attachment of clients, subscriptions to
// names not registered yet, notification of clients, and the unique names "u" and
// nine digits. The registry entry, the store record that holds an object's
// registration state and object_notify itself are in ruv/object.h.
#pragma once

#include "ruv/core.h"
#include "ruv/object.h"

RUV_BEGIN_C

// ---- registration ------------------------------------------------------------

// Registers x under name in the namespace (null: "nobox"). A null name registers
// it under a fresh unique name; the empty symbol unregisters it. Answers the object
// now registered under the name (an earlier one of the same class, whose owner count
// grew by one; x is then freed), or null (x freed when the name is taken by an
// object of another class).
RUV_API void *object_register(symbol *name_space, symbol *name, void *x);

// Registers x under name when it is free, else under "base[1]", "base[2]"... where
// base is name up to its first "[". The name used, or null.
RUV_API symbol *object_register_unique(symbol *name_space, symbol *name, void *x);

// One registration fewer: -1 while other owners keep x registered, else 0.
RUV_API ruv_err object_unregister(void *x);

RUV_API void *object_findregistered(symbol *name_space, symbol *name);
RUV_API reg_object *object_findregistered_regob(symbol *name_space, symbol *name);
// 0 with where x is registered; -1 (*name null) when it is not.
RUV_API ruv_err object_findregisteredbyptr(symbol **name_space, symbol **name, void *x);
// The names of a namespace (the caller frees the array with sysmem_freeptr); -1
// when the namespace has no table.
RUV_API ruv_err object_register_getnames(symbol *name_space, long *count, symbol ***names);

// "obj:<namespace>:<name>" of a registered object, or null when none is registered there.
RUV_API symbol *reg_object_singlesym(symbol *name_space, symbol *name);
// 0 with both parts when s has that form and an object is registered there; else
// -1 with both parts null.
RUV_API ruv_err reg_object_singlesym_split(symbol *s, symbol **name_space, symbol **name);

// Unique names: freed ones are reused, oldest first, once more than 10,000 wait.
RUV_API symbol *symbol_unique(void);
RUV_API long symbol_is_unique(symbol *s);

// ---- owners ------------------------------------------------------------------

// One owner more: 0, or -1 when x cannot have an extension store.
RUV_API ruv_err object_retain(void *x);
// One owner fewer: freeobject, which frees x once no owner remains.
RUV_API void object_release(void *x);
// One owner fewer; 1 when x may be freed now, 0 when owners remain.
RUV_API long object_release_canfree(void *x);
// Lowers the registration count of a registered object by one, never below 1.
RUV_API void object_decrement_registered(void *x);

// ---- attachment --------------------------------------------------------------

// Attaches client to the object registered under name: the object, or null.
RUV_API void *object_attach(symbol *name_space, symbol *name, void *client);
// 0, or -1 (null client, nothing registered, no clients).
RUV_API ruv_err object_detach(symbol *name_space, symbol *name, void *client);
// 0, or -1 when x is not registered (posted as an error).
RUV_API ruv_err object_attach_byptr(void *client, void *x);
// Registers x under a unique name in the namespace first when it is not registered.
RUV_API ruv_err object_attach_byptr_register(void *client, void *x, symbol *name_space);
RUV_API ruv_err object_detach_byptr(void *client, void *x);

// The own-client flag (x notifies itself) and the has-clients flag.
RUV_API ruv_err object_obex_autostimulate_set(void *x, long on);
RUV_API ruv_err object_obex_has_clients_set(void *x, long on);

// The client's list of the registered objects it is attached to.
RUV_API void object_attach_addserver(void *client, void *server);
RUV_API void object_detach_removeserver(void *client, void *server);

// ---- subscription ------------------------------------------------------------

// Subscribes client to a name: it is attached now when an object is registered
// there (answered) and whenever one of the class named by classname (null or the
// empty symbol: any class) registers there later. Null also when client already
// subscribed.
RUV_API void *object_subscribe(symbol *name_space, symbol *name, symbol *classname, void *client);
// 0, or -1 when client did not subscribe. classname is not read.
RUV_API ruv_err object_unsubscribe(symbol *name_space, symbol *name, symbol *classname, void *client);

// ---- notification --------------------------------------------------------------

// Calls only that client's "notify" method: 0, or -1 for an invalid object.
RUV_API ruv_err object_notify_specific(void *x, symbol *message, void *data, void *client);

// ---- kernel-internal -----------------------------------------------------------

// Makes the classes "reg_object", "reg_object_subscription_entry" and
// "reg_object_subscriber" (obex_init, at the registration step).
void reg_object_init(void);
// What freeing does with a store still attached to registered objects: leaves each.
void object_detach_allservers(object *x);

RUV_END_C
