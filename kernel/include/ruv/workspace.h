// The workspace: one object that keeps, while the application runs, a data dictionary
// per patcher key, counts nested restores and takes a snapshot of its data when the
// application may quit; and the crypto start-up.
#pragma once

#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/qelem.h"

RUV_BEGIN_C

typedef struct _ruvworkspace {
    object ob;
    dictionary *data;   // one dictionary per data key
    linklist *clients;  // never filled: registering a client does nothing
    linklist *unused;
    qelem *changed;     // set whenever the data change
    int32_t restoring;  // nesting of restores
    char mightquit;
    dictionary *snapshot;  // the data when the application may quit, or null
} t_ruvworkspace;

// The global workspace, made on first use and kept in the application object's store
// under "workspace"; freed by a quit task.
RUV_API t_ruvworkspace *ruvworkspace_getglobal(void);
// Takes the dictionary (the data own it from here on).
RUV_API ruv_err ruvworkspace_adddata(t_ruvworkspace *x, symbol *key, dictionary *d);
// 0 with the dictionary of the key; -1 when the output is missing.
RUV_API ruv_err ruvworkspace_getdata(t_ruvworkspace *x, symbol *key, dictionary **d);
RUV_API void ruvworkspace_removedata(t_ruvworkspace *x, symbol *key);
RUV_API void ruvworkspace_set_inside_restore(t_ruvworkspace *x, long inside);
RUV_API long ruvworkspace_inside_restore(t_ruvworkspace *x, long *flag);
RUV_API void ruvworkspace_notifymightquit(t_ruvworkspace *x);
RUV_API void ruvworkspace_notifywillquit(t_ruvworkspace *x);
RUV_API void ruvworkspace_notifyquitcancelled(t_ruvworkspace *x);
// The workspace is not written to disk: -1.
RUV_API long ruvworkspace_writetodisk(void);
RUV_API long ruvworkspace_addclient(t_ruvworkspace *x, object *client);
RUV_API void ruvworkspace_removeclient(t_ruvworkspace *x, object *client);
RUV_API void ruvworkspace_removeclient_sync(t_ruvworkspace *x, object *client);
RUV_API void ruvworkspace_notifychange(t_ruvworkspace *x);
RUV_API long ruvworkspace_hasclient(t_ruvworkspace *x, object *client);
RUV_API void ruvworkspace_shutdown(void);

// Seeds the C library's random numbers with the time and starts the crypto library
// (its error texts and algorithms). Answers 0.
RUV_API long syscrypto_init(void);

RUV_END_C
