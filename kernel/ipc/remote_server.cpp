// The remote-object server ("ruvserver"): it listens on loopback TCP or on the
// local socket, reads each request on the connection's thread and hands it to the
// main thread, which alone creates, calls and frees objects; the server contexts
// ("ruvservercontext") answer the six requests. A main thread that waits inside a
// remote call of its own keeps serving the other side's requests (all but those
// flagged 1), so two processes calling each other never deadlock.
#include <juce_events/juce_events.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kernel/ipc/ipc_internal.h"
#include "kernel/ipc/remote_internal.h"
#include "kernel/system/apphooks.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systhread.h"

using ruvipc::as_method;

namespace {

constexpr const char *kListenName = "glt87_966_QR";
constexpr const char *kCallName = "ukj05_651";

struct t_context;

struct Entry {
    symbol *name;
    bool owned;
};

// The parts of the server that C++ owns.
struct ServerState {
    std::map<atom_long, Entry> table;
    std::mutex mutex;  // the pending list, the live contexts, the thread count
    std::condition_variable cond;
    std::deque<t_context *> pending;
    std::set<t_context *> live;
    std::set<object *> connections;  // of the connection threads inside the server
    int threads = 0;
    bool closing = false;
    // Readable while requests wait: a main thread waiting for its own answer on a
    // socket waits on both at once.
    int wakefd = -1;
    std::condition_variable threads_done;
};

struct t_ruvserver {
    object ob;
    ServerState *state;
    object *listener;
    atom_long nextid;
    atom startparam;
    symbol *url;
};

struct t_context {
    object ob;
    t_ruvserver *server;
    object *connection;
    symbol *selector;
    long argc;
    atom *argv;
    long flags;
    long content_length;
    char *content;
    std::mutex *mutex;
    std::condition_variable *cond;
    bool done;
    bool answered;  // false when the request had no method: the connection closes at once
    qelem *freeer;
};

// Servers alive now. A connection thread may start just before its server is
// freed: it looks its server up here (without touching it) and counts itself in
// under the same lock, so that freeing waits for it or it sees the server gone.
std::mutex g_live_mutex;
std::set<t_ruvserver *> g_live_servers;

ruvclass *g_server_class = nullptr;
ruvclass *g_context_class = nullptr;
t_ruvserver *g_server = nullptr;
t_context *g_current = nullptr;
long g_entercount = 0;

const RemoteSyms &S()
{
    return remote_syms();
}

// ---- answers -------------------------------------------------------------------------

long answer(t_context *x, symbol *selector, long argc, atom *argv, long content_length = 0,
            const char *content = nullptr)
{
    return ruvremote_sendmessage(x->connection, selector, argc, argv, 0, content_length, content);
}

long answer_result(t_context *x, symbol *selector, long result, atom *rv)
{
    atom a;
    atom_setlong(&a, result);
    answer(x, selector, 1, &a);
    atom_setlong(rv, result);
    return 0;
}

long answer_result_id(t_context *x, symbol *selector, long result, atom_long id, atom *rv)
{
    atom a[2];
    atom_setlong(a, result);
    atom_setlong(a + 1, id);
    answer(x, selector, 2, a);
    atom_setlong(rv, result);
    return 0;
}

bool nonempty_symbol(const atom *a)
{
    return atom_gettype(a) == atomtype_sym && atom_getsym(a)->name[0];
}

object *lookup(t_ruvserver *server, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_long) return nullptr;
    return ruvserver_getobjectfromid(reinterpret_cast<object *>(server), atom_getlong(argv));
}

atom_long take_entry(t_ruvserver *server, symbol *name, bool owned)
{
    const atom_long id = server->nextid++;
    server->state->table[id] = Entry{name, owned};
    return id;
}

// ---- the six requests -------------------------------------------------------------------

long ctx_object_new_typed(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_new_typed_response;
    if (argc < 2 || !nonempty_symbol(argv) || !nonempty_symbol(argv + 1))
        return answer_result_id(x, reply, -1, 0, rv);
    symbol *name_space = atom_getsym(argv), *classname = atom_getsym(argv + 1);
    object *made = static_cast<object *>(object_new_typed(name_space, classname, argc - 2, argv + 2));
    if (!made) {
        cpost("loading audio lib!\n");
        if (!gensym("dsp")->thing) {
            if (object *probe =
                    static_cast<object *>(object_new_typed(gensym("box"), gensym("cycle~"), 0, nullptr)))
                object_free(probe);
        }
        made = static_cast<object *>(object_new_typed(name_space, classname, argc - 2, argv + 2));
    }
    if (!made) return answer_result_id(x, reply, -1, 0, rv);
    symbol *name = symbol_unique();
    name->thing = made;
    return answer_result_id(x, reply, 0, take_entry(x->server, name, true), rv);
}

long ctx_object_get(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_get_response;
    if (argc < 1 || !nonempty_symbol(argv) || !atom_getsym(argv)->thing)
        return answer_result_id(x, reply, -1, 0, rv);
    return answer_result_id(x, reply, 0, take_entry(x->server, atom_getsym(argv), false), rv);
}

long ctx_object_free(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_free_response;
    if (argc < 1 || atom_gettype(argv) != atomtype_long) return answer_result(x, reply, -1, rv);
    auto &table = x->server->state->table;
    auto it = table.find(atom_getlong(argv));
    if (it == table.end()) return answer_result(x, reply, -1, rv);
    const Entry entry = it->second;
    table.erase(it);
    if (entry.owned && entry.name->thing) {
        object *obj = static_cast<object *>(entry.name->thing);
        entry.name->thing = nullptr;
        object_free(obj);
    }
    return answer_result(x, reply, 0, rv);
}

long ctx_object_method_typed(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_method_typed_response;
    object *obj = lookup(x->server, argc, argv);
    if (!obj || argc < 2 || atom_gettype(argv + 1) != atomtype_sym) {
        atom a[2];
        atom_setlong(a, -1);
        atom_setlong(a + 1, 0);
        answer(x, reply, 2, a);
        atom_setlong(rv, -1);
        return 0;
    }
    symbol *selector = atom_getsym(argv + 1);
    ruvremote_cpost(0, "ruvservercontext_object_method_typed: calling %s method on %p\n", selector->name,
                    static_cast<void *>(obj));
    atom ret;
    ret.type = atomtype_none;
    ret.value.v_long = 0;
    const long result = object_method_typed(obj, selector, argc - 2, argv + 2, &ret);
    ruv_handle blob = nullptr;
    if (ret.type == atomtype_obj) {
        object *returned = static_cast<object *>(atom_getobj(&ret));
        if (returned && zgetfn(returned, S().serializeblob)) {
            atom_setsym(&ret, object_classname(returned));
            blob = sysmem_newhandle(0);
            object_method(returned, S().serializeblob, blob);
        } else {
            if (returned) cpost("ruvservercontext_object_method_typed: object atom but no serializeblob\n");
            atom_setlong(&ret, 0);
        }
        if (returned) object_free(returned);
    }
    atom a[2];
    atom_setlong(a, result);
    a[1] = ret;
    const long blob_size = blob ? sysmem_handlesize(blob) : 0;
    answer(x, reply, 2, a, blob_size, blob && blob_size > 0 ? *blob : nullptr);
    if (blob) sysmem_freehandle(blob);
    atom_setlong(rv, result);
    return 0;
}

long ctx_object_attr_setvalueof(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_attr_setvalueof_response;
    object *obj = lookup(x->server, argc, argv);
    if (!obj || argc < 2 || atom_gettype(argv + 1) != atomtype_sym) return answer_result(x, reply, -1, rv);
    ruvremote_cpost(0, "ruvservercontext_object_attr_setvalueof: attrname=%s and obj=%p\n",
                    atom_getsym(argv + 1)->name, static_cast<void *>(obj));
    const long result = object_attr_setvalueof(obj, atom_getsym(argv + 1), argc - 2, argv + 2);
    return answer_result(x, reply, result, rv);
}

long ctx_object_attr_getvalueof(t_context *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *reply = S().object_attr_getvalueof_response;
    object *obj = lookup(x->server, argc, argv);
    if (!obj || argc < 2 || atom_gettype(argv + 1) != atomtype_sym) return answer_result(x, reply, -1, rv);
    ruvremote_cpost(0, "ruvservercontext_object_attr_getvalueof: attrname=%s obj=%p\n",
                    atom_getsym(argv + 1)->name, static_cast<void *>(obj));
    long count = 0;
    atom *values = nullptr;
    const long result = object_attr_getvalueof(obj, atom_getsym(argv + 1), &count, &values);
    if (result != 0) {
        if (values) sysmem_freeptr(values);
        return answer_result(x, reply, -1, rv);
    }
    std::vector<atom> out((size_t)count + 1);
    atom_setlong(out.data(), 0);
    for (long i = 0; i < count; ++i) out[(size_t)i + 1] = values[i];
    answer(x, reply, (long)out.size(), out.data());
    if (values) sysmem_freeptr(values);
    atom_setlong(rv, 0);
    return 0;
}

// ---- contexts ------------------------------------------------------------------------------

void context_free(t_context *x)
{
    if (x->freeer) qelem_free(x->freeer);
    x->freeer = nullptr;
    if (x->connection) object_free(x->connection);
    x->connection = nullptr;
    if (x->argv) sysmem_freeptr(x->argv);
    if (x->content) sysmem_freeptr(x->content);
    x->argv = nullptr;
    x->content = nullptr;
    delete x->mutex;
    delete x->cond;
    x->mutex = nullptr;
    x->cond = nullptr;
}

// The main thread frees a context once its client has gone.
void context_release(t_context *x)
{
    ruvremote_cpost(0, "ruvservercontext_free: x=%p\n", static_cast<void *>(x));
    if (x->server) {
        std::lock_guard guard(x->server->state->mutex);
        x->server->state->live.erase(x);
    }
    object_free(x);
}

void context_finish(t_context *x, bool answered)
{
    std::lock_guard guard(*x->mutex);
    x->answered = answered;
    x->done = true;
    x->cond->notify_all();
}

void process(t_context *x)
{
    t_context *previous = g_current;
    g_current = x;
    bool answered = false;
    if (zgetfn(x, x->selector)) {
        atom result;
        result.type = atomtype_none;
        result.value.v_long = 0;
        object_method_typed(x, x->selector, x->argc, x->argv, &result);
        answered = true;
    }
    g_current = previous;
    if (x->argv) sysmem_freeptr(x->argv);
    if (x->content) sysmem_freeptr(x->content);
    x->argv = nullptr;
    x->content = nullptr;
    x->argc = 0;
    x->content_length = 0;
    context_finish(x, answered);
}

// ---- the server object -----------------------------------------------------------------------

void *server_new_instance(symbol *, long, atom *)
{
    return ruvserver_new();
}

void server_stop_listener(t_ruvserver *x)
{
    if (!x->listener) return;
    object_method(x->listener, gensym("stoplistening"));
    object_free(x->listener);
    x->listener = nullptr;
}

void server_quittask(void *x)
{
    object_free(x);
}

void server_free(t_ruvserver *x)
{
    quittask_remove2(server_quittask, x);
    // No new connections; the listener itself goes once its connection threads,
    // released below, have returned.
    object *listener = x->listener;
    x->listener = nullptr;
    if (listener) object_method(listener, gensym("stoplistening"));
    ServerState *state = x->state;
    if (state) {
        {
            std::lock_guard live(g_live_mutex);
            g_live_servers.erase(x);
        }
        std::unique_lock lock(state->mutex);
        state->closing = true;
        // Requests that will not be served now: their connections close.
        for (t_context *c : state->pending) {
            std::lock_guard guard(*c->mutex);
            c->answered = false;
            c->done = true;
            c->cond->notify_all();
        }
        state->pending.clear();
        for (object *c : state->connections) tcpconnection_wake(c);
        state->threads_done.wait(lock, [state] { return state->threads == 0; });
        std::set<t_context *> left;
        left.swap(state->live);
        lock.unlock();
        if (listener) object_free(listener);
        listener = nullptr;
        for (t_context *c : left) {
            c->server = nullptr;
            object_free(c);
        }
        // Objects that clients made stay: only the table goes.
        if (state->wakefd >= 0) close(state->wakefd);
        delete state;
        x->state = nullptr;
    }
    if (listener) object_free(listener);
    if (g_server == x) {
        g_server = nullptr;
        symbol *instance = gensym("s_ruvserver_instance");
        if (instance->thing == x) instance->thing = nullptr;
    }
}

struct ListenRequest {
    object *listener;
};

void start_listening_deferred(object *listener, symbol *, long argc, atom *argv)
{
    const long err = (long)(intptr_t)object_method(listener, gensym("startlistening"), argc, argv);
    if (err != 0) ruvremote_cpost(0, "ruvserver_start: the listener did not start (%ld)\n", err);
}

// Serves what is pending at once: a toolkit message wakes the main thread without
// waiting for the event handler's next service.
void wake_main_thread()
{
    if (juce::MessageManager::getInstanceWithoutCreating())
        juce::MessageManager::callAsync([] { ruvserver_serviceconnections(0); });
}

}  // namespace

// ---- classes ----------------------------------------------------------------------------------

static void server_initclasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        symbol *nobox = gensym("nobox");
        ruvclass *c = class_new("ruvserver", as_method(server_new_instance), as_method(server_free),
                                (long)sizeof(t_ruvserver), nullptr, atomtype_gimme, 0);
        class_addmethod(c, as_method(ruvserver_start), "start", atomtype_cant, 0);
        class_addmethod(c, as_method(ruvserver_stop), "stop", atomtype_cant, 0);
        class_addmethod(c, as_method(ruvserver_handleconnection), "handleconnection", atomtype_cant, 0);
        class_addattr(c, attr_offset_new("startparam", gensym("atom"), 0, nullptr, nullptr,
                                         (long)offsetof(t_ruvserver, startparam)));
        class_register(nobox, c);
        g_server_class = c;

        ruvclass *k = class_new("ruvservercontext", nullptr, as_method(context_free), (long)sizeof(t_context),
                                nullptr, 0, 0);
        class_addmethod(k, as_method(ctx_object_new_typed), "object_new_typed", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(ctx_object_get), "object_get", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(ctx_object_free), "object_free", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(ctx_object_method_typed), "object_method_typed", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(ctx_object_attr_setvalueof), "object_attr_setvalueof",
                        atomtype_gimmeback, 0);
        class_addmethod(k, as_method(ctx_object_attr_getvalueof), "object_attr_getvalueof",
                        atomtype_gimmeback, 0);
        class_register(nobox, k);
        g_context_class = k;
    });
}

void ruvremote_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvremote_initsyms();
        tcpconnection_initclass();
        namedpipe_initclass();
        server_initclasses();
        remoteobject_initclass();
    });
}

object *ruvserver_new(void)
{
    ruvremote_init();
    auto *x = static_cast<t_ruvserver *>(object_alloc(g_server_class));
    if (!x) return nullptr;
    x->state = new ServerState;
    x->state->wakefd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard live(g_live_mutex);
        g_live_servers.insert(x);
    }
    x->nextid = 1;
    atom_setlong(&x->startparam, 0);
    if (g_server && g_server != x) ruvremote_cpost(0, "ruvserver_new: a second server replaces the first\n");
    g_server = x;
    gensym("s_ruvserver_instance")->thing = x;
    // The server goes when the application quits.
    quittask_install(server_quittask, x);
    return reinterpret_cast<object *>(x);
}

object *ruvserver_get(void)
{
    return reinterpret_cast<object *>(g_server);
}

long ruvserver_start(object *server, void *, long argc, atom *argv)
{
    if (!server || object_classname(server) != gensym("ruvserver")) return -1;
    auto *x = reinterpret_cast<t_ruvserver *>(server);
    server_stop_listener(x);
    object *listener = static_cast<object *>(object_new_typed(S().nobox, S().tcpconnection, 0, nullptr));
    if (!listener) return -1;
    x->listener = listener;
    atom args[2];
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_long) {
        const atom_long port = atom_getlong(argv);
        atom_setlong(&x->startparam, port);
        char url[64];
        std::snprintf(url, sizeof url, "ruvremote://127.0.0.1:%ld", (long)(port + 1));
        x->url = gensym(url);
        atom_setlong(args, port);
    } else {
        atom_setsym(&x->startparam, gensym(kCallName));
        x->url = gensym(kCallName);
        atom_setsym(args, gensym(kListenName));
    }
    atom_setobj(args + 1, x);
    defer_low(listener, as_method(start_listening_deferred), nullptr, 2, args);
    return 0;
}

long ruvserver_stop(object *server)
{
    if (!server || object_classname(server) != gensym("ruvserver")) return -1;
    auto *x = reinterpret_cast<t_ruvserver *>(server);
    if (!x->listener) return -1;
    server_stop_listener(x);
    return 0;
}

symbol *ruvserver_getremoteurl(void)
{
    if (g_server) return g_server->url;
    const char *commandline = apphooks_commandline();
    if (!commandline) return nullptr;
    const char *switch_at = std::strstr(commandline, "/zqk ");
    if (!switch_at) return nullptr;
    std::string rest = switch_at + 5;
    char token[READATOM_BUFSIZE];
    char *text = rest.data();
    atom_long position = 0;
    atom a;
    atom_setlong(&a, 0);
    if (!readatom(token, &text, &position, (atom_long)rest.size(), &a)) return nullptr;
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (app) typedmess(app, gensym("startruvserver"), 1, &a);
    return g_server ? g_server->url : nullptr;
}

long ruvserver_handleconnection(object *server, object *connection)
{
    auto *x = reinterpret_cast<t_ruvserver *>(server);
    ServerState *state = nullptr;
    {
        std::lock_guard live(g_live_mutex);
        if (connection && g_live_servers.count(x)) {
            state = x->state;
            std::lock_guard guard(state->mutex);
            if (state->closing) {
                state = nullptr;
            } else {
                ++state->threads;
                state->connections.insert(connection);
            }
        }
    }
    if (!state) {
        if (connection) object_free(connection);
        return -1;
    }
    ruvremote_cpost(0, "ruvserver_handleconnection: x=%p connection=%p\n", static_cast<void *>(x),
                    static_cast<void *>(connection));
    auto leave = [state, connection] {
        std::lock_guard guard(state->mutex);
        state->connections.erase(connection);
        if (--state->threads == 0) state->threads_done.notify_all();
    };

    // A connection that sends nothing gets no thread for long.
    tcpconnection_setreadtimeout(connection, RUVSERVER_REQUEST_TIMEOUT_MS);
    symbol *selector = nullptr;
    long argc = 0, flags = 0, content_length = 0;
    atom *argv = nullptr;
    char *content = nullptr;
    if (ruvremote_readmessage(connection, &selector, &argc, &argv, &flags, &content_length, &content) != 0) {
        leave();
        object_free(connection);
        return -1;
    }
    tcpconnection_setreadtimeout(connection, 0);

    auto *c = static_cast<t_context *>(object_alloc(g_context_class));
    if (!c) {
        if (argv) sysmem_freeptr(argv);
        if (content) sysmem_freeptr(content);
        leave();
        object_free(connection);
        return -1;
    }
    c->server = x;
    c->connection = connection;
    c->selector = selector;
    c->argc = argc;
    c->argv = argv;
    c->flags = flags;
    c->content_length = content_length;
    c->content = content;
    c->mutex = new std::mutex;
    c->cond = new std::condition_variable;
    c->freeer = qelem_new(c, as_method(context_release));
    {
        std::lock_guard guard(state->mutex);
        if (state->closing) {
            c->server = nullptr;
            object_free(c);
            leave();
            return -1;
        }
        state->live.insert(c);
        state->pending.push_back(c);
        state->cond.notify_all();
        if (state->wakefd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(state->wakefd, &one, sizeof one);
        }
    }
    wake_main_thread();

    bool answered = false;
    {
        std::unique_lock lock(*c->mutex);
        c->cond->wait(lock, [c] { return c->done; });
        answered = c->answered;
    }
    ruvremote_cpost(0, "ruvserver_handleconnection: x=%p connection=%p msc=%p waitcompletion returned\n",
                    static_cast<void *>(x), static_cast<void *>(connection), static_cast<void *>(c));
    // A request nobody answers closes at once, so that its client does not wait.
    if (answered) {
        object_method(connection, gensym("waitforclientdisconnect"));
        ruvremote_cpost(
            0, "ruvserver_handleconnection: x=%p connection=%p msc=%p waitforclientdisconnect returned\n",
            static_cast<void *>(x), static_cast<void *>(connection), static_cast<void *>(c));
    } else {
        ruvremote_cpost(0, "ruvserver_handleconnection: no method for %s, closing\n", selector->name);
    }
    object_method(connection, S().disconnect);
    qelem_set(c->freeer);
    leave();
    return 0;
}

void ruvserver_serviceconnections(long fromread)
{
    if (!g_server || !systhread_ismainthread()) return;
    ++g_entercount;
    ruvremote_cpost(0, "ruvserver_serviceconnections: fromread=%s entercount=%d\n",
                    fromread ? "true" : "false", (int)g_entercount);
    for (;;) {
        if (!g_server) break;
        ServerState *state = g_server->state;
        t_context *next = nullptr;
        {
            std::lock_guard guard(state->mutex);
            for (auto it = state->pending.begin(); it != state->pending.end(); ++it) {
                if (fromread && ((*it)->flags & 1)) continue;
                next = *it;
                state->pending.erase(it);
                break;
            }
        }
        if (!next) break;
        process(next);
    }
    --g_entercount;
}

object *ruvserver_getobjectfromid(object *server, atom_long id)
{
    if (!server || object_classname(server) != gensym("ruvserver")) return nullptr;
    auto *x = reinterpret_cast<t_ruvserver *>(server);
    auto it = x->state->table.find(id);
    if (it == x->state->table.end()) {
        ruvremote_cpost(0, "ruvserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n", nullptr, "");
        return nullptr;
    }
    object *obj = static_cast<object *>(it->second.name->thing);
    if (!obj || object_isnogood(obj)) {
        ruvremote_cpost(0, "ruvserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n",
                        static_cast<void *>(&it->second), it->second.name->name);
        return nullptr;
    }
    return obj;
}

long ruvserver_getcontent(long *content_length, char **content)
{
    if (!g_current) {
        if (content_length) *content_length = 0;
        if (content) *content = nullptr;
        return -1;
    }
    if (content_length) *content_length = g_current->content_length;
    if (content) *content = g_current->content;
    return 0;
}

long ruvserver_readmessage_lock(void)
{
    if (!g_server) return -1;
    g_server->state->mutex.lock();
    return 0;
}

long ruvserver_readmessage_unlock(void)
{
    if (!g_server) return -1;
    g_server->state->mutex.unlock();
    return 0;
}

long ruvserver_readmessage_signal(void)
{
    if (!g_server) return -1;
    g_server->state->cond.notify_all();
    return 0;
}

long ruvserver_readmessage_wait(void)
{
    if (!g_server) return -1;
    // The caller holds the mutex (ruvserver_readmessage_lock).
    std::unique_lock lock(g_server->state->mutex, std::adopt_lock);
    g_server->state->cond.wait_for(lock, std::chrono::milliseconds(50));
    lock.release();
    return 0;
}

long ruvserver_connectionspending(void)
{
    if (!g_server) return 0;
    std::lock_guard guard(g_server->state->mutex);
    return (long)g_server->state->pending.size();
}

// ---- reading on the main thread ---------------------------------------------------------------

namespace {

struct ClientRead {
    object *connection;
    symbol **selector;
    long *argc;
    atom **argv;
    long *flags;
    long *content_length;
    char **content;
    long result;
    std::atomic<bool> done;
};

void *client_read_thread(void *arg)
{
    auto *r = static_cast<ClientRead *>(arg);
    r->result = ruvremote_doreadmessage(r->connection, r->selector, r->argc, r->argv, r->flags,
                                        r->content_length, r->content);
    // The server may come or go meanwhile only on the main thread, which is waiting here.
    if (g_server) {
        std::lock_guard guard(g_server->state->mutex);
        r->done.store(true, std::memory_order_release);
        g_server->state->cond.notify_all();
    } else {
        r->done.store(true, std::memory_order_release);
    }
    return nullptr;
}

// Reader threads of the main thread's reads, kept for the next read: making a
// thread per call would cost more than the call. A nested read (a request served
// while waiting makes a call of its own) takes another reader.
class Readers {
public:
    static bool start(ClientRead *r)
    {
        Readers &pool = get();
        Reader *reader = nullptr;
        {
            std::lock_guard guard(pool.mutex_);
            if (!pool.idle_.empty()) {
                reader = pool.idle_.back();
                pool.idle_.pop_back();
            }
        }
        if (!reader) {
            reader = new Reader;
            systhread thread = nullptr;
            if (systhread_create(loop, reader, 0, 0, 0, &thread) != 0) {
                delete reader;
                return false;
            }
            systhread_detach(thread);
        }
        std::lock_guard guard(reader->mutex);
        reader->job = r;
        reader->cond.notify_one();
        return true;
    }

private:
    struct Reader {
        std::mutex mutex;
        std::condition_variable cond;
        ClientRead *job = nullptr;
    };

    static Readers &get()
    {
        // Never destroyed: idle readers wait on it until the process ends.
        static Readers *pool = new Readers;
        return *pool;
    }

    static void *loop(void *arg)
    {
        auto *reader = static_cast<Reader *>(arg);
        for (;;) {
            ClientRead *job = nullptr;
            {
                std::unique_lock lock(reader->mutex);
                reader->cond.wait(lock, [reader] { return reader->job != nullptr; });
                job = reader->job;
                reader->job = nullptr;
            }
            client_read_thread(job);
            Readers &pool = get();
            std::lock_guard guard(pool.mutex_);
            pool.idle_.push_back(reader);
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::vector<Reader *> idle_;
};

std::atomic<int> g_readcount{0};

// The main thread's read of an answer on a socket: it serves the other side's
// requests (but those flagged 1) until the answer is there, then reads it itself.
long read_serving(object *connection, symbol **selector, long *argc, atom **argv, long *flags,
                  long *content_length, char **content)
{
    for (;;) {
        ruvserver_serviceconnections(1);
        const int fd = tcpconnection_handle(connection);
        if (!g_server || fd < 0) break;
        const int64_t deadline = tcpconnection_deadline(connection);
        const int64_t now = ruvipc::now_ms();
        if (deadline && now >= deadline) return -1;
        const int wait = deadline ? (int)std::min<int64_t>(100, deadline - now) : 100;
        pollfd p[2] = {{fd, POLLIN, 0}, {g_server->state->wakefd, POLLIN, 0}};
        if (poll(p, g_server->state->wakefd >= 0 ? 2 : 1, wait) < 0 && errno != EINTR) break;
        if (p[0].revents) break;
        if (p[1].revents) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(g_server->state->wakefd, &count, sizeof count);
        }
    }
    return ruvremote_doreadmessage(connection, selector, argc, argv, flags, content_length, content);
}

}  // namespace

long ruvremote_readmessage(object *connection, symbol **selector, long *argc, atom **argv, long *flags,
                           long *content_length, char **content)
{
    const int number = g_readcount.fetch_add(1, std::memory_order_relaxed);
    const bool main = systhread_ismainthread();
    ruvremote_cpost(0,
                    main ? "ruvremote_readmessage in(%d): called on main thread\n"
                         : "ruvremote_readmessage in(%d): called on secondary thread\n",
                    number);
    long result = -1;
    // Without a server of this process there is nothing to serve meanwhile.
    if (!main || !g_server) {
        result = ruvremote_doreadmessage(connection, selector, argc, argv, flags, content_length, content);
    } else if (tcpconnection_handle(connection) >= 0) {
        result = read_serving(connection, selector, argc, argv, flags, content_length, content);
    } else {
        ClientRead r{connection, selector, argc, argv, flags, content_length, content, -1, {false}};
        if (!Readers::start(&r)) {
            result =
                ruvremote_doreadmessage(connection, selector, argc, argv, flags, content_length, content);
        } else {
            while (!r.done.load(std::memory_order_acquire)) {
                ruvserver_serviceconnections(1);
                // A request served just now may have freed the server.
                if (!g_server) {
                    systhread_sleep(-200);
                    continue;
                }
                std::unique_lock lock(g_server->state->mutex);
                bool waiting = false;
                for (t_context *c : g_server->state->pending)
                    if (!(c->flags & 1)) waiting = true;
                if (!r.done.load(std::memory_order_acquire) && !waiting)
                    g_server->state->cond.wait_for(lock, std::chrono::milliseconds(100));
            }
            result = r.result;
        }
    }
    ruvremote_cpost(0, "ruvremote_readmessage out(%d): err=%d s=%s argc=%d flags=%d contentlength=%d\n",
                    number, (int)result, selector && *selector ? (*selector)->name : "(null)",
                    argc ? (int)*argc : 0, flags ? (int)*flags : 0,
                    content_length ? (int)*content_length : 0);
    return result;
}

void ruvremote_shutdown(void)
{
    if (g_server) object_free(g_server);
    g_server = nullptr;
    remoteruvpathsync_settransport(nullptr);
}
