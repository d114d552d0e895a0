// The browser backend's web-socket server: CivetWeb on 127.0.0.1 with three worker
// threads, a connect handler that admits only our own pages (the token, and an Origin
// of a local file), one message per text frame or reassembled fragments, control
// frames answered, and every outgoing frame written whole under its connection's lock.
#include <arpa/inet.h>
#include <civetweb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bundles/pelloran/pelloran.h"
#include "ruv/json.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace pelloran {

struct Connection {
    mg_connection *conn = nullptr;
    t_pelloran *instance = nullptr;
    // Held for each frame written, so that a push from the main thread and a reply
    // from the worker thread never interleave on the wire.
    std::mutex write;
    std::string message;
    bool fragmented = false;
};

namespace {

constexpr int kFin = 0x80;
constexpr int kOpContinuation = 0x0;
constexpr int kOpText = 0x1;
constexpr int kOpBinary = 0x2;
constexpr int kOpClose = 0x8;
constexpr int kOpPing = 0x9;
constexpr int kOpPong = 0xA;
// How often a probed port may be lost to another program before the server gives up.
constexpr int kMaxLostPorts = 16;

// A server frame: never masked, never fragmented.
std::string frame(int opcode, const char *data, size_t length)
{
    std::string f;
    f.reserve(length + 10);
    f.push_back(static_cast<char>(kFin | opcode));
    if (length <= 125) {
        f.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        f.push_back(static_cast<char>(126));
        f.push_back(static_cast<char>((length >> 8) & 0xFF));
        f.push_back(static_cast<char>(length & 0xFF));
    } else {
        f.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            f.push_back(static_cast<char>((uint64_t(length) >> shift) & 0xFF));
    }
    f.append(data, length);
    return f;
}

void write_frame(Connection *c, int opcode, const char *data, size_t length)
{
    const std::string f = frame(opcode, data, length);
    std::lock_guard guard(c->write);
    mg_write(c->conn, f.data(), f.size());
}

void write_close(Connection *c, uint16_t code)
{
    const char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    write_frame(c, kOpClose, body, sizeof body);
}

// The envelope's JSON text; the result stays the caller's.
std::string envelope_text(const char *selector, dictionary *result)
{
    dictionary *envelope = dictionary_new();
    dictionary_appendstring(envelope, gensym("id"), selector ? selector : "");
    dictionary_appenddictionary(envelope, gensym("data"), reinterpret_cast<object *>(result));
    std::string text;
    if (jsonwriter *w = jsonwriter_new()) {
        jsonwriter_writedictionary(w, envelope);
        ruv_handle out = nullptr;
        if (jsonwriter_getoutput(w, &out) == 0 && out && *out) text.assign(*out, std::strlen(*out));
        object_free(w);
    }
    dictionary_chuckentry(envelope, gensym("data"));
    object_free(envelope);
    return text;
}

void write_envelope(Connection *c, const char *selector, dictionary *result)
{
    const std::string text = envelope_text(selector, result);
    write_frame(c, kOpText, text.data(), text.size());
}

// A token of our own in the query, and an Origin that is absent or a local file's.
bool admitted(const mg_request_info *info, const t_pelloran *x)
{
    if (!x || !x->token) return false;
    const char *query = info->query_string;
    char token[64] = {};
    if (!query || mg_get_var(query, std::strlen(query), "token", token, sizeof token) <= 0) return false;
    if (std::strcmp(token, x->token->name) != 0) return false;
    for (int i = 0; i < info->num_headers; ++i) {
        if (strcasecmp(info->http_headers[i].name, "Origin") != 0) continue;
        const char *origin = info->http_headers[i].value;
        if (!origin || (std::strcmp(origin, "null") != 0 && std::strcmp(origin, "file://") != 0))
            return false;
    }
    return true;
}

int on_connect(const mg_connection *conn, void *)
{
    const mg_request_info *info = mg_get_request_info(conn);
    auto *x = static_cast<t_pelloran *>(info ? info->user_data : nullptr);
    if (!info || !admitted(info, x)) {
        // Written by hand: in the upgrade's handler the server's own error page would
        // go out without its status line.
        mg_printf(const_cast<mg_connection *>(conn),
                  "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return 1;
    }
    auto *c = new Connection;
    c->conn = const_cast<mg_connection *>(conn);
    c->instance = x;
    mg_set_user_connection_data(conn, c);
    return 0;
}

void on_close(const mg_connection *conn, void *)
{
    auto *c = static_cast<Connection *>(mg_get_user_connection_data(conn));
    if (!c) return;
    if (t_pelloran *x = c->instance) {
        // Under the instance's lock: a push holds it while writing, so none is on its
        // way to this connection once the listener is cleared.
        std::lock_guard guard(*x->lock);
        if (x->listener == c) x->listener = nullptr;
    }
    mg_set_user_connection_data(conn, nullptr);
    delete c;
}

// One whole message: selector, blank, payload.
void handle_message(Connection *c, std::string &text)
{
    t_pelloran *x = c->instance;
    char *selector = text.data();
    char *blank = std::strchr(selector, ' ');
    const char *payload = selector;
    if (blank) {
        *blank = 0;
        payload = blank + 1;
    }
    if (std::strcmp(selector, "listener") == 0) {
        std::lock_guard guard(*x->lock);
        x->listener = c;
        return;
    }
    SelectorFn fn = find_selector(selector);
    if (!fn) return;
    dictionary *result = dictionary_new();
    Request request{x, c, selector, payload, result};
    if (fn(request)) reply(c, selector, result);
    object_free(result);
}

int on_data(mg_connection *conn, int bits, char *data, size_t length, void *)
{
    auto *c = static_cast<Connection *>(mg_get_user_connection_data(conn));
    if (!c || !c->instance) return 0;
    const int opcode = bits & 0x0F;
    const bool fin = (bits & kFin) != 0;
    switch (opcode) {
        case kOpPing:
            write_frame(c, kOpPong, data, length);
            return 1;
        case kOpPong:
            return 1;
        case kOpClose:
            write_frame(c, kOpClose, data, length < 2 ? length : 2);
            return 0;
        case kOpText:
        case kOpBinary:
            c->message.clear();
            c->fragmented = !fin;
            break;
        case kOpContinuation:
            if (!c->fragmented) {
                write_close(c, 1002);
                return 0;
            }
            c->fragmented = !fin;
            break;
        default:
            write_close(c, 1002);
            return 0;
    }
    if (c->message.size() + length > kMaxMessageBytes) {
        cpost("pelloran: a message over %zu bytes closes its connection\n", kMaxMessageBytes);
        write_close(c, 1009);
        return 0;
    }
    c->message.append(data, length);
    if (c->fragmented) return 1;
    std::string text;
    text.swap(c->message);
    if (text.empty() || std::strlen(text.c_str()) == 0) return 0;
    handle_message(c, text);
    return 1;
}

}  // namespace

void reply(Connection *connection, const char *selector, dictionary *result)
{
    if (!connection) return;
    t_pelloran *x = connection->instance;
    {
        std::lock_guard guard(*x->lock);
        if (!x->listener) {
            cpost("pelloran: missing listener, cannot write to socket yet\n");
            return;
        }
    }
    write_envelope(connection, selector, result);
}

void push(t_pelloran *x, const char *name, dictionary *data)
{
    if (!x || !x->lock) return;
    std::lock_guard guard(*x->lock);
    if (x->listener) write_envelope(x->listener, name, data);
}

void push_symbolic(symbol *binding, const char *name, dictionary *data)
{
    if (!binding || !binding->thing) return;
    push(reinterpret_cast<t_pelloran *>(binding->thing), name, data);
}

bool port_in_use(long port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool used = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    shutdown(s, SHUT_RDWR);
    close(s);
    return used;
}

bool start_on(t_pelloran *x, long port)
{
    // Once, before the first server, on the thread that starts it.
    static const bool initialised = (mg_init_library(0), true);
    (void)initialised;
    const std::string ports = "127.0.0.1:" + std::to_string(port);
    const char *options[] = {
        "listening_ports",    ports.c_str(), "num_threads", "3", "websocket_timeout_ms", "-1",
        "request_timeout_ms", "-1",          nullptr};
    mg_callbacks callbacks{};
    x->server = mg_start(&callbacks, x, options);
    if (!x->server) return false;
    mg_set_websocket_handler(x->server, "/", on_connect, nullptr, on_data, on_close, nullptr);
    return true;
}

namespace {

// The instances made while starts are held, in the order they were made (main thread
// only), and the thread that starts their servers.
bool s_holding = false;
std::vector<t_pelloran *> s_held;
std::mutex s_starter_lock;
std::thread *s_starter = nullptr;

// A port an instance made earlier chose counts as taken, as it will be once its server
// listens: the instances made after it walk on past it.
bool taken(long port, const std::vector<t_pelloran *> &earlier, size_t count)
{
    if (port_in_use(port)) return true;
    for (size_t i = 0; i < count; ++i)
        if (earlier[i]->port == port) return true;
    return false;
}

// Starts the server at the chosen port. Another program may take the port between the
// probe and the bind: then the walk goes on from there, as if it had been taken before.
void start_walking(t_pelloran *x, long port)
{
    if (!server_library_opens()) {
        error("pelloran: no server on port %ld: the web server library cannot be loaded", port);
        return;
    }
    for (int lost = 0; lost < kMaxLostPorts; ++lost) {
        if (start_on(x, port)) return;
        do port += 2;
        while (port <= 65535 && port_in_use(port));
        if (port > 65535) return;
        x->port = port;
    }
}

// The held instances in the order they were made, each from its base port: each walks
// past the ports in use and those the instances before it chose. All are chosen, one
// after another, before any server starts, as they would be if each had chosen as it
// was made; then the servers start in that order.
void choose_and_start(const std::vector<t_pelloran *> &held)
{
    for (size_t i = 0; i < held.size(); ++i) {
        long port = held[i]->port;
        while (port <= 65535 && taken(port, held, i)) port += 2;
        held[i]->port = port;
    }
    for (t_pelloran *x : held)
        if (x->port <= 65535) start_walking(x, x->port);
}

}  // namespace

void start_server(t_pelloran *x, long base)
{
    char folder[MAX_PATH_CHARS];
    const bool has_folder = path_topotentialname(path_getapppath(), "", folder, 0) == 0;
    if (s_holding && has_folder) {
        // The port is chosen where the server starts: the probes wait on the loopback
        // there, not here. Until then the port read through the attribute waits too.
        x->port = base;
        {
            std::lock_guard guard(*x->lock);
            x->listener = nullptr;
        }
        s_held.push_back(x);
        return;
    }
    long port = base;
    while (port <= 65535 && taken(port, s_held, s_held.size())) port += 2;
    x->port = port;
    if (port > 65535 || !has_folder) return;
    {
        std::lock_guard guard(*x->lock);
        x->listener = nullptr;
    }
    start_walking(x, port);
}

void hold_server_starts(void)
{
    s_holding = true;
}

void start_held_servers(void)
{
    s_holding = false;
    if (s_held.empty()) return;
    wait_for_server_starts();
    std::vector<t_pelloran *> held;
    held.swap(s_held);
    std::lock_guard guard(s_starter_lock);
    try {
        // Never destroyed: a process that ends without freeing the instances does not
        // wait for it.
        s_starter = new std::thread([held] { choose_and_start(held); });
        return;
    } catch (const std::exception &) {
        s_starter = nullptr;
    }
    // No thread to be had: the servers start here, as they would without the hold.
    choose_and_start(held);
}

void wait_for_server_starts(void)
{
    std::lock_guard guard(s_starter_lock);
    if (!s_starter) return;
    s_starter->join();
    delete s_starter;
    s_starter = nullptr;
}

// The server's listening thread looks at its stop flag only between waits of up to two
// seconds, and the stop waits for it: a connection to the port ends that wait at once
// (once the flag is up nothing more is accepted), so quitting does not sit it out.
void stop_server(t_pelloran *x)
{
    wait_for_server_starts();
    if (x->server) {
        std::atomic<bool> stopped{false};
        std::thread stopper([server = x->server, &stopped] {
            mg_stop(server);
            stopped.store(true, std::memory_order_release);
        });
        while (!stopped.load(std::memory_order_acquire)) {
            port_in_use(x->port);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stopper.join();
    }
    x->server = nullptr;
    std::lock_guard guard(*x->lock);
    x->listener = nullptr;
}

}  // namespace pelloran
