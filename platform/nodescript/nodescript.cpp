// The "node.script" stand-in: a box that runs the side bar's search server script as
// a small HTTP server in this process. The server thread binds 127.0.0.1 only, serves
// one connection at a time, and answers GET /search and nothing else; a client that
// stays silent is dropped after a short wait, so it cannot hold the server.
#include "platform/nodescript/nodescript.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kScript = "q31search.server.js";
constexpr long kDefaultPort = 8080;
// How many ports from the asked one are tried before giving up.
constexpr long kPortTries = 100;
// A request head larger than this is no search of the page's.
constexpr size_t kHeadBytes = 8192;
// A client gets this long to send its request, in milliseconds.
constexpr int kReadWaitMs = 2000;
// How often the listening thread looks whether it should stop, in milliseconds.
constexpr int kStopPollMs = 100;

std::atomic<nodescript_searchfn> g_search{nullptr};

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query-string value: "+" is a blank, "%hh" a byte; a broken escape stays as it is.
std::string form_decode(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The value of the named parameter of a query string, and whether it was there.
bool query_value(const std::string &query, const char *name, std::string &value)
{
    const std::string key = std::string(name) + "=";
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        if (query.compare(at, key.size(), key) == 0) {
            value = form_decode(query.substr(at + key.size(), end - at - key.size()));
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The value of a header of the request head (its name in lower case), and whether the
// head has it.
bool header_value(const std::string &head, const char *name, std::string &value)
{
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t start = at + 2, end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string key = line.substr(0, colon);
            for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key == name) {
                size_t v = colon + 1;
                while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
                value = line.substr(v);
                return true;
            }
        }
        at = end;
    }
    return false;
}

void send_all(int fd, const std::string &text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void answer(int fd, const char *status, const std::string &body, const char *extra = "")
{
    // The page is a local file, whose origin is "null": it alone of web pages may read
    // the answer.
    send_all(fd, std::string("HTTP/1.1 ") + status +
                     "\r\nContent-Type: application/json; charset=utf-8\r\n"
                     "Access-Control-Allow-Origin: null\r\nCache-Control: no-store\r\nConnection: close\r\n" +
                     extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The request head (up to the blank line), or false when the client sent none in time
// or more than a search needs.
bool read_head(int fd, std::string &head)
{
    char buffer[1024];
    int waited = 0;
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kHeadBytes || waited >= kReadWaitMs) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kStopPollMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) {
            waited += kStopPollMs;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        head.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::string search_json(const std::string &text)
{
    nodescript_searchfn search = g_search.load();
    dictionary *result = dictionary_new();
    std::string json;
    if (result && search && search(text.c_str(), result) == 0) {
        jsonwriter *w = jsonwriter_new();
        ruv_handle h = nullptr;
        if (w && jsonwriter_writedictionary(w, result) == 0 && jsonwriter_getoutput(w, &h) == 0 && h)
            json = *h;
        if (w) object_free(w);
    }
    if (result) object_free(result);
    // A text that searches nothing finds nothing.
    return json.empty() ? std::string("{\"sqlresult\":[]}") : json;
}

void serve(int fd)
{
    std::string head;
    if (!read_head(fd, head)) {
        answer(fd, "400 Bad Request", "{}");
        return;
    }
    const size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second == std::string::npos || line.compare(second + 1, 5, "HTTP/") != 0) {
        answer(fd, "400 Bad Request", "{}");
        return;
    }
    const std::string verb = line.substr(0, first);
    const std::string target = line.substr(first + 1, second - first - 1);
    const size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    if (path != "/search") {
        answer(fd, "404 Not Found", "{}");
        return;
    }
    if (verb != "GET") {
        answer(fd, "405 Method Not Allowed", "{}", "Allow: GET\r\n");
        return;
    }
    // A web page the user's browser shows elsewhere names its origin: it gets nothing of
    // the user's files. The side bar's own page is a local file ("null").
    if (std::string origin; header_value(head, "origin", origin) && origin != "null") {
        answer(fd, "403 Forbidden", "{}");
        return;
    }
    std::string text;
    if (!query_value(query, "q", text)) {
        answer(fd, "400 Bad Request", "{}");
        return;
    }
    if (!g_search.load()) {
        answer(fd, "503 Service Unavailable", "{}");
        return;
    }
    answer(fd, "200 OK", search_json(text));
}

// The script's server: one listening socket on the loopback address and its thread.
class LoopbackServer {
public:
    ~LoopbackServer() { stop(); }

    // Listens at the first free port from the one given; that port, or -1.
    long start(long first)
    {
        for (long port = first; port < first + kPortTries && port <= 65535; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return -1;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                ::listen(fd, 8) == 0) {
                fd_ = fd;
                stopping_ = false;
                thread_ = std::thread([this] { run(); });
                return port;
            }
            ::close(fd);
        }
        return -1;
    }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    void run()
    {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kStopPollMs) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            serve(client);
            ::close(client);
        }
    }

    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

struct t_nodescript {
    object ob;
    outlet *out;   // outlet 0: "port n"
    outlet *dump;  // outlet 1: nothing is sent here by the stand-in
    symbol *script;
    long running;
    LoopbackServer *server;
};

ruvclass *g_class = nullptr;

void *nodescript_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_nodescript *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->script = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : gensym("");
    // Made last, outlet 0 comes first.
    x->dump = outlet_new(x, nullptr);
    x->out = outlet_new(x, nullptr);
    return x;
}

void nodescript_free(t_nodescript *x)
{
    delete x->server;
    x->server = nullptr;
}

// "script start <path> <port> ...": the path and the rest are the script's own; only
// the port is read here.
void nodescript_script(t_nodescript *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym || atom_getsym(argv) != gensym("start")) return;
    if (x->script != gensym(kScript)) {
        object_error(&x->ob, "node.script: no script engine");
        return;
    }
    if (x->running) return;
    long first = kDefaultPort;
    if (argc > 2 && (atom_gettype(argv + 2) == atomtype_long || atom_gettype(argv + 2) == atomtype_float)) {
        const atom_long asked = atom_getlong(argv + 2);
        if (asked > 0 && asked <= 65535) first = static_cast<long>(asked);
    }
    if (!x->server) x->server = new LoopbackServer;
    const long port = x->server->start(first);
    if (port < 0) {
        object_error(&x->ob, "node.script: no free port from %ld", first);
        return;
    }
    x->running = 1;
    atom a;
    atom_setlong(&a, port);
    outlet_anything(x->out, gensym("port"), 1, &a);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

void nodescript_initclass(void)
{
    if (g_class || class_findbyname(gensym("box"), gensym("node.script"))) return;
    ruvclass *c = class_new("node.script", M(nodescript_new), M(nodescript_free), sizeof(t_nodescript),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, M(nodescript_script), "script", atomtype_gimme, 0);
    class_addattr(c, attr_offset_new("running", gensym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, static_cast<long>(offsetof(t_nodescript, running))));
    class_register(gensym("box"), c);
    g_class = c;
}

void nodescript_setsearch(nodescript_searchfn fn)
{
    g_search = fn;
}
