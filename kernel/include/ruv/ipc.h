// Inter-process communication: the connection classes (TCP, local sockets, named
// pipes), the remote-object protocol, remote objects and their server, HTTP requests
// and the message wrapper, named semaphores, shared memory and processes.
#pragma once

#include <semaphore.h>

#include "ruv/core.h"

RUV_BEGIN_C

// ---- connections ------------------------------------------------------------------

// Folder of the local sockets and named pipes of this user: the prefix, then ".",
// the effective user id. Made 0700 when missing; an existing one must be a real
// folder of this user without group or other access.
#define RUV_IPC_FOLDER_PREFIX "/tmp/org.ruv.ipc"
// Longest local-socket path in bytes.
#define RUV_LOCALSOCKET_PATH_MAX 103
// Longest line "readline" hands over; a longer one ends the read with -1.
#define RUV_IPC_LINE_MAX (1L << 20)
// Most connection threads of all listeners at once.
#define RUV_IPC_MAX_CONNECTION_THREADS 64

// Registers "tcpconnection", "namedpipeconnection" and "namedpipewrapper" (once).
RUV_API void tcpconnection_initclass(void);
RUV_API void namedpipe_initclass(void);
// The local-socket path of a name: the private folder and the name when prefixed,
// else the name. 0, or -1 when it would not fit RUV_LOCALSOCKET_PATH_MAX.
RUV_API long tcpconnection_localpath(const char *name, long prefixed, char *path, long size);
// Reads on the connection fail once this many milliseconds have passed from now;
// 0 lifts the limit.
RUV_API void tcpconnection_setreadtimeout(object *connection, long ms);
RUV_API long namedpipewrapper_createnewpipe_flags(object *wrapper, symbol *name, long flags);

// ---- the remote-object protocol -----------------------------------------------------

// Longest header (everything before the argument text) and longest content block.
#define RUVREMOTE_HEADER_MAX 2047
#define RUVREMOTE_CONTENT_MAX (64L << 20)

RUV_API void ruvremote_init(void);
RUV_API void ruvremote_initsyms(void);
// Frees the server and forgets the transport of the path synchronisation (shutdown).
RUV_API void ruvremote_shutdown(void);
RUV_API long ruvremote_sendmessage(object *connection, symbol *selector, long argc, atom *argv, long flags,
                                   long content_length, const char *content);
RUV_API long ruvremote_doreadmessage(object *connection, symbol **selector, long *argc, atom **argv,
                                     long *flags, long *content_length, char **content);
RUV_API long ruvremote_readmessage(object *connection, symbol **selector, long *argc, atom **argv,
                                   long *flags, long *content_length, char **content);
RUV_API void ruvremote_cpost(long indent, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The protocol trace switch (the application object's "debugipc").
RUV_API void ruvremote_setdebug(long on);
RUV_API long ruvremote_getdebug(void);

// ---- remote objects ------------------------------------------------------------------

RUV_API object *remote_object_new_typed(const char *address, symbol *name_space, symbol *classname, long argc,
                                        atom *argv, long content_length, const char *content);
RUV_API object *remote_object_new_typed_flags(const char *address, symbol *name_space, symbol *classname,
                                              long argc, atom *argv, long flags, long content_length,
                                              const char *content);
RUV_API object *remote_object_get(const char *address, symbol *name, long content_length,
                                  const char *content);
RUV_API object *remote_object_get_flags(const char *address, symbol *name, long flags, long content_length,
                                        const char *content);
RUV_API long remote_object_method_typed(object *remote, symbol *selector, long argc, atom *argv, atom *result,
                                        long content_length, const char *content);
RUV_API long remote_object_method_typed_flags(object *remote, symbol *selector, long argc, atom *argv,
                                              atom *result, long flags, long content_length,
                                              const char *content);
RUV_API long remote_object_attr_setvalueof(object *remote, symbol *attrname, long argc, atom *argv,
                                           long content_length, const char *content);
RUV_API long remote_object_attr_setvalueof_flags(object *remote, symbol *attrname, long argc, atom *argv,
                                                 long flags, long content_length, const char *content);
RUV_API long remote_object_attr_getvalueof(object *remote, symbol *attrname, long *argc, atom **argv,
                                           long content_length, const char *content);
RUV_API long remote_object_attr_getvalueof_flags(object *remote, symbol *attrname, long *argc, atom **argv,
                                                 long flags, long content_length, const char *content);
// The id of the remote object in the other process (0 for none or not a remote object).
RUV_API atom_long remote_object_getid(object *remote);

// ---- the server ----------------------------------------------------------------------

// A client that waits longer than this for an answer gives up.
#define RUVSERVER_CLIENT_TIMEOUT_MS 30000
// A connection that sends no request within this time is closed.
#define RUVSERVER_REQUEST_TIMEOUT_MS 5000

RUV_API object *ruvserver_new(void);
RUV_API long ruvserver_start(object *server, void *reserved, long argc, atom *argv);
RUV_API long ruvserver_stop(object *server);
RUV_API long ruvserver_handleconnection(object *server, object *connection);
RUV_API symbol *ruvserver_getremoteurl(void);
RUV_API long ruvserver_getcontent(long *content_length, char **content);
RUV_API void ruvserver_serviceconnections(long fromread);
RUV_API object *ruvserver_getobjectfromid(object *server, atom_long id);
RUV_API long ruvserver_readmessage_lock(void);
RUV_API long ruvserver_readmessage_unlock(void);
RUV_API long ruvserver_readmessage_signal(void);
RUV_API long ruvserver_readmessage_wait(void);
RUV_API long ruvserver_connectionspending(void);
// The current server, or null.
RUV_API object *ruvserver_get(void);

// ---- HTTP requests and the message wrapper -------------------------------------------

// The message header number that both ends of an ipcwrapper connection share.
#define RUV_IPCWRAPPER_MAGIC 0x52757663

// Registers "jurl" and "ipcwrapper" (once).
RUV_API void jipcwrapper_initclass(void);
// Makes the request the dictionary describes; without "receiver" it blocks and
// stores a copy of a non-empty body in *text (sysmem_freeptr).
RUV_API long jurl_dictionary(object *jurl, dictionary *request, char **text);
RUV_API void jurl_notify(object *jurl, symbol *sender_name, symbol *message, void *sender, void *data);
RUV_API object *ipcwrapper_new(object *owner, long port);

// ---- semaphores, shared memory, processes ----------------------------------------------

// A mapped block of named shared memory (sysshmem_alloc, freed by sysshmem_close).
typedef struct _sysshmem sysshmem;

// Semaphore and shared-memory names are this user's: two processes of one user
// meet under the same name, other users' objects of that name are never touched.

RUV_API long syssem_create(sem_t **sem, const char *name, long flags, long value);
RUV_API long syssem_new(sem_t **sem, const char *name, long create, long flags, long value);
RUV_API long syssem_open(sem_t **sem, const char *name, long flags);
RUV_API long syssem_close(sem_t *sem);
RUV_API long syssem_wait(sem_t *sem);
RUV_API long syssem_trywait(sem_t *sem);
RUV_API long syssem_post(sem_t *sem);

// Flag of sysshmem_alloc: map for reading only.
#define SYSSHMEM_READONLY 1
RUV_API long sysshmem_alloc(sysshmem **block, const char *name, long size, long flags);
RUV_API long sysshmem_open(sysshmem **block, const char *name, long flags);
RUV_API long sysshmem_getsize(sysshmem *block);
RUV_API void *sysshmem_getptr(sysshmem *block);
RUV_API long sysshmem_close(sysshmem *block);

// Most arguments sysprocess_launch passes behind the executable.
#define SYSPROCESS_MAXARGS 12
RUV_API long sysprocess_launch(const char *path, const char *arguments);
RUV_API long sysprocess_launch_withflags(const char *path, const char *arguments, long flags);
RUV_API long sysprocess_execpath(const char *path, char *out);
RUV_API long sysprocess_kill(long pid);
RUV_API long sysprocess_isrunning(long pid);
RUV_API long sysprocess_isrunning_with_returnvalue(long pid, int *status);
RUV_API long sysprocess_getid(const char *path);
RUV_API long sysprocess_getcurrentid(void);
RUV_API long sysprocess_getpath(long pid, char **path);
RUV_API long sysprocess_activate(long pid);
RUV_API long sysprocess_isfront(void);
RUV_API long sysprocess_fitsarch(long pid);
typedef void (*sysprocesswatcher_fn)(void *argument);
RUV_API object *sysprocesswatcher_new(long pid, sysprocesswatcher_fn callback, void *argument);

RUV_END_C
