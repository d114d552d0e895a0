// Links between the files of the remote-object layer: the protocol's symbols
// (made once, compared by pointer) and the waking of a connection's blocked reads.
#pragma once

#include <cstdint>

#include "ruv/core.h"

struct RemoteSyms {
    symbol *object_new_typed, *object_get, *object_free, *object_method_typed, *object_attr_setvalueof,
        *object_attr_getvalueof;
    symbol *object_new_typed_response, *object_get_response, *object_free_response,
        *object_method_typed_response, *object_attr_setvalueof_response, *object_attr_getvalueof_response;
    symbol *tcpconnection, *namedpipeconnection, *readline, *isconnected, *deserializeblob, *serializeblob;
    symbol *write, *read, *disconnect, *connect, *nobox;
};

const RemoteSyms &remote_syms();

// Shuts a tcpconnection's socket down so that a thread blocked on it returns.
void tcpconnection_wake(object *connection);
// A tcpconnection's socket handle (-1 for none or another kind of connection) and
// the monotonic time in ms at which its reads fail (0: never).
int tcpconnection_handle(object *connection);
int64_t tcpconnection_deadline(object *connection);

// Registers the remote-object class (remote_object.cpp).
void remoteobject_initclass();
