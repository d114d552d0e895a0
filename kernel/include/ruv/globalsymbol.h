// Rendezvous by name: named connections (one server, a chain of clients linked
// through a field inside each client) and global symbols (an object bound under a
// name and its class name, found by objects that reference the pair and told when
// it binds, unbinds or broadcasts).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Given a client, answers the next client of the chain and stores the address of
// the client's own link field (where the next client is written) in *link.
typedef void *(*connection_nextfn)(void *client, void ***link);

// Makes `server` the server of the connection `name`. Clients already waiting hear
// "freeserver" (when another server was there) and "newserver".
RUV_API void connection_server(void *server, const char *name);
// Adds `client` to the chain of `name`; answers the server (0 when none yet), or -1
// when the server's class name is not `classname` (nothing changes then).
RUV_API long connection_client(void *client, const char *name, const char *classname, connection_nextfn next);
// Sends selector(client, server, argument) to every client; only the server may send.
RUV_API void connection_send(void *server, const char *name, symbol *selector, void *argument);
// Removes the server or a client of `name`.
RUV_API void connection_delete(void *object, const char *name);

// The broker class and the notification symbols; start-up.
RUV_API void globalsymbol_initclass(void);
RUV_API extern symbol *globalsymbol_binding;
RUV_API extern symbol *globalsymbol_unbinding;

// The object bound under (name, classname), or null; the client is attached to the
// name's broker until it dereferences.
RUV_API void *globalsymbol_reference(object *client, const char *name, const char *classname);
RUV_API void globalsymbol_dereference(object *client, const char *name, const char *classname);
// Binds the object under `name` with its own class name: 0, or -1 (empty name, or a
// broker of another class holds the key).
RUV_API long globalsymbol_bind(object *x, const char *name);
// Unbinds the object when it is the one bound under `name`; otherwise nothing.
RUV_API void globalsymbol_unbind(object *x, const char *name);
// Broadcasts message and data to everybody who references the object's name.
RUV_API void globalsymbol_notify(object *x, const char *name, symbol *message, void *data);

RUV_END_C
