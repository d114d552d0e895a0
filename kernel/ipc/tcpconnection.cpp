// The "tcpconnection" class: a TCP socket (the toolkit's StreamingSocket) or a
// local stream socket (LocalSocket) behind one small message interface ("connect",
// "write", "read", "readline" ...), and a listening mode whose thread accepts
// clients of this user only and hands each to a handler object, on a thread of its
// own or on the listening thread.
#include <juce_core/juce_core.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/ipc/ipc_internal.h"
#include "kernel/ipc/localsocket.h"
#include "kernel/ipc/remote_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using ruvipc::as_method;

namespace {

// The socket of a connection: one of the two kinds.
struct Socket {
    // At most one of the two pointers is set by the code that fills a Socket; the methods below
    // test which one it is.
    std::unique_ptr<juce::StreamingSocket> tcp;
    std::unique_ptr<ruvipc::LocalSocket> local;

    int handle() const
    {
        // Returns -1 when neither kind is set, which callers treat as having no socket.
        if (tcp) return tcp->getRawSocketHandle();
        if (local) return local->getRawSocketHandle();
        return -1;
    }
    bool connected() const { return (tcp && tcp->isConnected()) || (local && local->isConnected()); }
    // Wakes threads blocked on the socket without giving its handle away.
    void wake()
    {
        // Shutting down ends blocked calls but keeps the descriptor number taken. Closing instead
        // would let the system reuse that number while another thread is still working with it.
        if (local) local->shutdown();
        if (tcp && tcp->getRawSocketHandle() >= 0) ::shutdown(tcp->getRawSocketHandle(), SHUT_RDWR);
    }
    void close()
    {
        if (tcp) tcp->close();
        if (local) local->close();
    }
};

struct t_tcpconnection {
    // Must stay the first member: pointers to this struct and to object are cast into each other.
    object ob;
    Socket *socket;
    // Null means not listening; tcpconnection_stoplistening relies on this to know whether there
    // is a thread to join.
    systhread listenthread;
    std::atomic<char> stop;
    // On a listener, the object that receives "handleconnection"; hand_over copies the pointer
    // into each client it makes.
    object *handler;
    char handleimmediate;
    char wantsprefix;
    std::atomic<int64_t> deadline;  // reads fail once the monotonic clock passes it; 0: never
    // Threads started for accepted clients that have not returned from the handler;
    // shared with them, since they may outlive a listener that is not freed.
    std::shared_ptr<std::atomic<int>> *handoffs;
};

ruvclass *g_class = nullptr;

int64_t deadline_of(t_tcpconnection *x)
{
    // Relaxed order is enough, since the deadline is a single value that publishes no other data.
    return x->deadline.load(std::memory_order_relaxed);
}

void drop_socket(t_tcpconnection *x)
{
    // Clears the pointer after deleting, so a second call does nothing.
    if (!x->socket) return;
    x->socket->close();
    delete x->socket;
    x->socket = nullptr;
}

t_tcpconnection *make_connection()
{
    // Accepted clients are made on the listening thread, so the class is set up here on demand;
    // repeated calls cost nothing because of the once flag.
    tcpconnection_initclass();
    return static_cast<t_tcpconnection *>(object_alloc(g_class));
}

void *tcpconnection_new(symbol *, long, atom *)
{
    t_tcpconnection *x = make_connection();
    // Connections made by name start with the private folder prefix on. Clients made by hand_over
    // skip this step, as they already have a socket and look up no path.
    if (x) x->wantsprefix = 1;
    return x;
}

long tcpconnection_stoplistening(t_tcpconnection *x);

void tcpconnection_free(t_tcpconnection *x)
{
    // The listening thread is joined before the socket is dropped, because it reads x->socket
    // without a lock.
    tcpconnection_stoplistening(x);
    drop_socket(x);
    // The handler may be freed right after its listener: no thread may still be on
    // its way to it.
    if (x->handoffs) {
        while ((*x->handoffs)->load(std::memory_order_acquire) > 0) systhread_sleep(1);
        delete x->handoffs;
        x->handoffs = nullptr;
    }
}

// ---- connecting --------------------------------------------------------------------

long tcpconnection_connect(t_tcpconnection *x, symbol *address)
{
    if (!address) return -1;
    // The old socket goes first, so after a failed connect the object has no socket at all rather
    // than the previous one.
    drop_socket(x);
    std::string text = address->name;
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos) text = text.substr(scheme + 3);
    if (text.size() > 2047) text.resize(2047);

    auto socket = std::make_unique<Socket>();
    const size_t colon = text.find(':');
    // A colon in the remaining text selects TCP; without one the text is the name of a local
    // socket.
    if (colon != std::string::npos) {
        const std::string host = text.substr(0, colon);
        const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        socket->tcp = std::make_unique<juce::StreamingSocket>();
        // strtol gives 0 for text that has no number, so a missing port fails the range check. The
        // connection attempt is limited to 100 milliseconds.
        if (port <= 0 || port > 65535 || !socket->tcp->connect(juce::String(host), (int)port, 100)) return -1;
    } else {
        char path[RUV_LOCALSOCKET_PATH_MAX + 1];
        ruvremote_cpost(0, "tcpconnection_connect: calling connect\n");
        socket->local = std::make_unique<ruvipc::LocalSocket>();
        if (tcpconnection_localpath(text.c_str(), x->wantsprefix, path, sizeof path) != 0 ||
            !socket->local->connect(path, 100)) {
            ruvremote_cpost(0, "tcpconnection_connect: failed!\n");
            return -1;
        }
        ruvremote_cpost(0, "tcpconnection_connect: succeeded\n");
    }
    // Ownership moves to the object only after success; on the early returns the unique_ptr
    // deletes the half-made socket.
    x->socket = socket.release();
    return 0;
}

long tcpconnection_disconnect(t_tcpconnection *x)
{
    if (!x->socket) return -1;
    // The closed Socket stays attached until the next connect, listen or free, so a second
    // disconnect still returns 0 while isconnected reports 0.
    x->socket->close();
    return 0;
}

long tcpconnection_isconnected(t_tcpconnection *x)
{
    return x->socket && x->socket->connected() ? 1 : 0;
}

// ---- bytes ----------------------------------------------------------------------------

long tcpconnection_write(t_tcpconnection *x, const char *data, long length)
{
    // A missing socket gives 0 bytes written here, whereas tcpconnection_read reports it as -1.
    if (!x->socket || x->socket->handle() < 0) return 0;
    if (!data || length <= 0) return 0;
    return ruvipc::io_write(x->socket->handle(), data, length);
}

long tcpconnection_read(t_tcpconnection *x, char *buffer, long length)
{
    // The buffer test comes before the socket test, so an empty request returns 0 even without a
    // socket.
    if (!buffer || length <= 0) return 0;
    if (!x->socket) return -1;
    return ruvipc::io_read(x->socket->handle(), buffer, length, deadline_of(x));
}

long tcpconnection_readline(t_tcpconnection *x, char **buffer, long *length)
{
    // The outputs are cleared before any return, so a caller never sees stale values after a
    // failure.
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!tcpconnection_isconnected(x)) return -1;
    const int fd = x->socket->handle();
    const int64_t deadline = deadline_of(x);
    // Asks for one byte at a time, so bytes after the end of the line stay in the socket for the
    // next read. The handle and deadline are copied once, so a timeout changed during the line
    // takes effect with the next call.
    return ruvipc::read_line([fd, deadline](char *c) { return ruvipc::io_read_some(fd, c, 1, deadline); },
                             buffer, length, false, false);
}

void tcpconnection_waitforclientdisconnect(t_tcpconnection *x)
{
    while (tcpconnection_isconnected(x)) {
        char c;
        // Incoming bytes are thrown away; the loop is only after the end of the stream, an error
        // or a passed deadline, which give 0 or less. The deadline is loaded again for each byte.
        if (ruvipc::io_read_some(x->socket->handle(), &c, 1, deadline_of(x)) <= 0) break;
    }
}

// ---- listening ---------------------------------------------------------------------------

// A client accepted by the listener: refused unless it runs as this user.
void hand_over(t_tcpconnection *x, Socket *accepted)
{
    // Takes ownership of accepted: on each path it is either closed and deleted here or given to a
    // client object. Runs on the listening thread, before any handler sees the client.
    const int fd = accepted->handle();
    const bool same_user =
        accepted->local ? ruvipc::local_peer_is_same_user(fd) : ruvipc::tcp_peer_is_same_user(fd);
    if (!same_user) {
        cpost("tcpconnection: refused a connection from another user\n");
        accepted->close();
        delete accepted;
        return;
    }
    t_tcpconnection *client = make_connection();
    if (!client) {
        accepted->close();
        delete accepted;
        return;
    }
    // From here the client owns the socket, so freeing the client is what closes it.
    client->socket = accepted;
    client->handler = x->handler;
    // In this mode the handler runs on the listening thread, so the next client is not accepted
    // until it returns.
    if (x->handleimmediate) {
        ruvremote_cpost(0, "tcpconnection_listenthread: calling handleconnection\n");
        object_method(x->handler, gensym("handleconnection"), client);
        return;
    }
    if (!x->handoffs)
        x->handoffs = new std::shared_ptr<std::atomic<int>>(std::make_shared<std::atomic<int>>(0));
    // The thread holds its own reference to the counter, so the final decrement stays valid even
    // if the listener has deleted its reference.
    std::shared_ptr<std::atomic<int>> running = *x->handoffs;
    object *handler = x->handler;
    // Counted before the thread starts; otherwise tcpconnection_free could read 0 while a thread
    // is still on its way to the handler.
    running->fetch_add(1, std::memory_order_acq_rel);
    ruvremote_cpost(0, "tcpconnection_listenthread: calling systhread_create\n");
    const bool started = ruvipc::run_on_connection_thread([handler, client, running] {
        object_method(handler, gensym("handleconnection"), client);
        running->fetch_sub(1, std::memory_order_acq_rel);
    });
    if (!started) {
        // No thread will run the lambda, so its decrement is made here; without it
        // tcpconnection_free would wait forever.
        running->fetch_sub(1, std::memory_order_acq_rel);
        cpost("tcpconnection: too many connections at once, closing one\n");
        object_free(client);
    }
}

void *listen_thread(void *arg)
{
    auto *x = static_cast<t_tcpconnection *>(arg);
    while (!x->stop.load(std::memory_order_acquire)) {
        Socket *accepted = nullptr;
        if (x->socket && x->socket->tcp) {
            // The toolkit returns a new socket that the caller must delete, or null when waiting
            // ended without a client.
            if (juce::StreamingSocket *s = x->socket->tcp->waitForNextConnection()) {
                accepted = new Socket;
                accepted->tcp.reset(s);
            }
        } else if (x->socket && x->socket->local) {
            if (auto s = x->socket->local->waitForNextConnection()) {
                accepted = new Socket;
                accepted->local = std::move(s);
            }
        }
        ruvremote_cpost(0, "tcpconnection_listenthread: returned %p from waitForNextConnection\n",
                        static_cast<void *>(accepted));
        if (!accepted) {
            // A short pause keeps a listener whose wait fails at once from spinning; the loop then
            // looks at the stop flag again.
            systhread_sleep(5);
            continue;
        }
        // A client can arrive just as listening is being stopped; it is closed here instead of
        // reaching the handler.
        if (x->stop.load(std::memory_order_acquire)) {
            accepted->close();
            delete accepted;
            break;
        }
        hand_over(x, accepted);
    }
    return nullptr;
}

long tcpconnection_startlistening(t_tcpconnection *x, long argc, atom *argv)
{
    // The first atom is a socket name or a port, the second the handler object.
    if (argc < 2 || !argv) return -1;
    tcpconnection_stoplistening(x);
    // Cleared only after the previous thread has been joined; clearing it earlier could let that
    // thread carry on.
    x->stop.store(0, std::memory_order_release);
    drop_socket(x);

    auto socket = std::make_unique<Socket>();
    symbol *name = atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    // A non-empty symbol names a local socket. Anything else, including an empty symbol, is read
    // as a port number.
    if (name && name->name[0]) {
        char path[RUV_LOCALSOCKET_PATH_MAX + 1];
        if (tcpconnection_localpath(name->name, x->wantsprefix, path, sizeof path) != 0) return -1;
        socket->local = std::make_unique<ruvipc::LocalSocket>();
        if (!socket->local->createListener(path)) return -1;
    } else {
        const atom_long port = atom_getlong(argv);
        if (port < 0 || port > 65535) return -1;
        socket->tcp = std::make_unique<juce::StreamingSocket>();
        // Binding to the loopback interface keeps the port unreachable from other machines. Port 0
        // passes the range check and lets the system pick a free port.
        if (!socket->tcp->createListener((int)port, "127.0.0.1")) return -1;
    }
    // Handler and socket are stored before the thread is created, because listen_thread uses both
    // without a lock.
    x->handler = static_cast<object *>(atom_getobj(argv + 1));
    x->socket = socket.release();
    const long err = systhread_create(listen_thread, x, 0, 0, 0, &x->listenthread);
    if (err != 0) {
        // A null thread marks the object as not listening, so a later stop does not join a thread
        // that was never made.
        x->listenthread = nullptr;
        drop_socket(x);
    }
    return err;
}

long tcpconnection_stoplistening(t_tcpconnection *x)
{
    if (!x->listenthread) return 0;
    // The order matters: the flag is set before the wake so that the woken thread sees it, and the
    // socket is deleted only after the join because the thread uses it until then.
    x->stop.store(1, std::memory_order_release);
    if (x->socket) x->socket->wake();
    unsigned int result = 0;
    systhread_join(x->listenthread, &result);
    x->listenthread = nullptr;
    drop_socket(x);
    return 0;
}

}  // namespace

void tcpconnection_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvclass *c = class_new("tcpconnection", as_method(tcpconnection_new), as_method(tcpconnection_free),
                                (long)sizeof(t_tcpconnection), nullptr, atomtype_gimme, 0);
        class_addmethod(c, as_method(tcpconnection_connect), "connect", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_disconnect), "disconnect", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_startlistening), "startlistening", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_stoplistening), "stoplistening", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_isconnected), "isconnected", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_write), "write", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_read), "read", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_readline), "readline", atomtype_cant, 0);
        class_addmethod(c, as_method(tcpconnection_waitforclientdisconnect), "waitforclientdisconnect",
                        atomtype_cant, 0);
        // Both attributes are accessed as char at a byte offset, so the fields must keep that
        // type.
        symbol *type = gensym("char");
        class_addattr(c, attr_offset_new("handleimmediate", type, 0, nullptr, nullptr,
                                         (long)offsetof(t_tcpconnection, handleimmediate)));
        class_addattr(c, attr_offset_new("wantsprefix", type, 0, nullptr, nullptr,
                                         (long)offsetof(t_tcpconnection, wantsprefix)));
        class_register(gensym("nobox"), c);
        // Set last, inside the once block: callers that return from tcpconnection_initclass find
        // the class complete.
        g_class = c;
    });
}

long tcpconnection_localpath(const char *name, long prefixed, char *path, long size)
{
    if (!name || !path || size <= 0) return -1;
    const std::string full = prefixed ? ruvipc::private_folder() + "/" + name : std::string(name);
    // The length must stay below size to leave room for the closing zero. With a buffer of
    // RUV_LOCALSOCKET_PATH_MAX + 1 bytes, a path of exactly the maximum length still fits.
    if (full.empty() || full.size() > RUV_LOCALSOCKET_PATH_MAX || (long)full.size() >= size) return -1;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

void tcpconnection_setreadtimeout(object *connection, long ms)
{
    if (!connection || object_classname(connection) != gensym("tcpconnection")) return;
    auto *x = reinterpret_cast<t_tcpconnection *>(connection);
    // Stores a point in time, not a duration: at clock 5000 a timeout of 200 gives 5200, shared by
    // all later reads until it is set again. Zero or a negative value removes the limit.
    x->deadline.store(ms > 0 ? ruvipc::now_ms() + ms : 0, std::memory_order_relaxed);
}

void tcpconnection_wake(object *connection)
{
    if (!connection || object_classname(connection) != gensym("tcpconnection")) return;
    auto *x = reinterpret_cast<t_tcpconnection *>(connection);
    // Lets another thread end a blocked read while the connection keeps its socket and handle.
    if (x->socket) x->socket->wake();
}

int tcpconnection_handle(object *connection)
{
    if (!connection || object_classname(connection) != gensym("tcpconnection")) return -1;
    auto *x = reinterpret_cast<t_tcpconnection *>(connection);
    // The handle still belongs to the connection, so the caller must not close it.
    return x->socket ? x->socket->handle() : -1;
}

int64_t tcpconnection_deadline(object *connection)
{
    // An object of another class gives 0, the same value as a connection without a deadline.
    if (!connection || object_classname(connection) != gensym("tcpconnection")) return 0;
    return deadline_of(reinterpret_cast<t_tcpconnection *>(connection));
}
