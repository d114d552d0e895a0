// The browser backend's shared interface: the instance record of class "pelloran", the
// web-socket connection it serves, and the selector table through which every request
// of a page is answered.
//
// Adding a selector
// -----------------
// A selector is one function in a source file of this folder (the build picks up every
// pelloran_*.cpp here), registered once at load time:
//
//     bool object_list(pelloran::Request &r) { ...fill r.result...; return true; }
//     PELLORAN_SELECTOR("object_list", object_list);
//
// The function runs on the server thread of the connection that sent the request. It
// gets the instance, the connection, the selector and the payload (the text after the
// first blank; the whole message when there is none) and an empty result dictionary
// that the caller owns and frees. It answers true to have the result written back to
// the requester as {"id": selector, "data": result}, false for no reply. Whatever
// changes application state is handed to the main thread (`defer_to_communicator`, or
// the kernel's defer_low with the instance as owner); pushes to the page's listener go
// through `push`, from any thread. A selector that is in no table gets no reply.
#pragma once

#include <mutex>
#include <string>

#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

struct mg_context;
struct mg_connection;

namespace pelloran {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *S(const char *name)
{
    return gensym(name);
}

struct Connection;
// A pending registration poll of added files or folders; the code that makes polls
// defines it and installs `poll_free`.
struct Poll;

struct t_pelloran {
    object ob;
    atom_long port;
    mg_context *server;
    // The connection that last sent "listener"; cleared when it closes. Read and
    // written only under `lock`, which every push also holds while it writes.
    Connection *listener;
    Poll *folderpoll;
    Poll *filepoll;
    // 32 hex digits a page must show as "/?token=" to connect (read-only "token").
    symbol *token;
    std::mutex *lock;
};

struct Request {
    t_pelloran *instance;
    Connection *connection;
    const char *selector;
    const char *payload;
    dictionary *result;
};

using SelectorFn = bool (*)(Request &request);

// Later registrations of one name replace earlier ones.
void add_selector(const char *name, SelectorFn fn);
SelectorFn find_selector(const char *name);

struct SelectorRegistration {
    SelectorRegistration(const char *name, SelectorFn fn) { add_selector(name, fn); }
};

#define PELLORAN_CONCAT2(a, b) a##b
#define PELLORAN_CONCAT(a, b) PELLORAN_CONCAT2(a, b)
#define PELLORAN_SELECTOR(name, fn) \
    static const ::pelloran::SelectorRegistration PELLORAN_CONCAT(s_selector_, __LINE__)(name, fn)

// ---- answering ----------------------------------------------------------------------

// Writes {"id": selector, "data": result} to the requesting connection. Without a
// listener on its instance nothing is sent and the system log says so. The result
// stays the caller's.
void reply(Connection *connection, const char *selector, dictionary *result);
// Writes {"id": name, "data": data} to the instance's listener; nothing without one.
void push(t_pelloran *x, const char *name, dictionary *data);
// The same to the instance bound to the symbol; nothing when it is unbound.
void push_symbolic(symbol *binding, const char *name, dictionary *data);

// ---- reading requests -----------------------------------------------------------------

struct RequestId {
    std::string id;
    // The rest of the first line, beginning with the white space that ended the id.
    std::string remainder;
};
// The first word of the payload and the rest of its first line; no word: an empty id
// and the whole payload.
RequestId parse_request_id(const char *payload);

// A payload parsed by a "jsonreader" made for it. `reader` false: none could be made
// (the request is then dropped). `status` is the reader's (0 parsed); `value` the
// dictionary or atom array it gave, owned by the caller (null on failure).
struct Json {
    bool reader = false;
    long status = -1;
    object *value = nullptr;
};
Json parse_json(const char *text);
// Non-zero when the object is of that kernel class ("dictionary", "atomarray").
bool is_class(object *o, const char *classname);

// ---- the rest of the application -------------------------------------------------------

// The object bound to `unibrowser_communicator`, read afresh each time; null when none.
object *communicator();
// The instance bound to the symbol ("##pelloran_file##"...), or null.
t_pelloran *bound_instance(const char *binding);
// "file", "pman" or "docs": which server the instance is.
const char *browsertype(t_pelloran *x);
// Queues selector and atoms for the main thread, owned by the instance: there they go
// as a typed message to the communicator, and every object atom is freed afterwards
// (also when the owner went meanwhile, then without sending).
void defer_to_communicator(t_pelloran *owner, symbol *selector, long argc, atom *argv);

// Adds to the reply one entry per package category the communicator's `getpackageinfo`
// gives: an array of copies of the category's package dictionaries, in key order.
void packagemanager_get_package_dict(dictionary *reply);

// Installed by the code that makes polls: frees one (the instance's slots are cleared
// by the caller).
extern void (*poll_free)(Poll *poll);

// ---- the server ------------------------------------------------------------------------

// Whether the web server library, opened on first use, is there (it is opened now).
bool server_library_opens();
// Starts the web-socket server of the instance on 127.0.0.1 at the first free port of
// base, base + 2, base + 4...; `port` is that port, `server` null when it could not start.
void start_server(t_pelloran *x, long base);
// From `hold_server_starts` on, an instance made leaves both the choice of its port
// (the probes) and its server's start (the listening socket and the threads) to
// `start_held_servers`, which chooses and starts them on a thread of its own, in the
// order their instances were made, each walking past the ports in use and those the
// ones before it chose (a port lost to another program at the bind is walked on from
// as above), and returns at once. `wait_for_server_starts` waits for that thread:
// reading "port" and the stop do, so that they see the port the server listens on.
void hold_server_starts(void);
void start_held_servers(void);
void wait_for_server_starts(void);
// Stops it (waiting for its threads) and clears the listener.
void stop_server(t_pelloran *x);
// Whether something accepts TCP connections on 127.0.0.1 at that port.
bool port_in_use(long port);

// The largest message a connection may send; a larger one closes it.
constexpr size_t kMaxMessageBytes = size_t(16) << 20;

}  // namespace pelloran
