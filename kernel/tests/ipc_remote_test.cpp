// Remote objects and the server over real connections: the server's addresses and
// its start from the command line, the six requests (ids, ownership, methods,
// attributes, objects returned by value, content blocks), requests that have no
// answer or never come, and two processes calling each other, with requests of
// the other side served (or held back when flagged 1) while a call waits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "ipc_test_support.h"
#include "peer_process.h"
#include "ruv/attr.h"
#include "ruv/ipc.h"
#include "ruv/mainthread.h"
#include "ruv/path.h"

namespace {

using namespace ruvtest;
using Clock = std::chrono::steady_clock;

// ---- objects the other side drives ----------------------------------------------------

struct Target {
    object ob;
    atom_long level;
};

std::atomic<int> g_targets_freed{0};
std::atomic<int> g_marks{0};
std::atomic<long> g_content_seen{-1};

long target_value(Target *, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, 42);
    return 0;
}

long target_mark(Target *, symbol *, long, atom *, atom *rv)
{
    g_marks.fetch_add(1);
    atom_setlong(rv, 0);
    return 0;
}

long target_sum(Target *, symbol *, long argc, atom *argv, atom *rv)
{
    atom_long sum = 0;
    for (long i = 0; i < argc; ++i) sum += atom_getlong(argv + i);
    atom_setlong(rv, sum);
    return 0;
}

long target_content(Target *, symbol *, long, atom *, atom *rv)
{
    long length = 0;
    char *content = nullptr;
    ruvserver_getcontent(&length, &content);
    g_content_seen = length;
    atom_setsym(rv, gensym(content ? std::string(content, (size_t)length).c_str() : ""));
    return 0;
}

ruvclass *blob_class();

// Returns a new object: one that travels by value, or one that cannot.
long target_make(Target *, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc > 0 && atom_getlong(argv) == 1) {
        Target *b = static_cast<Target *>(object_alloc(blob_class()));
        b->level = 77;
        atom_setobj(rv, b);
    } else {
        atom_setobj(rv, object_new_typed(gensym("nobox"), gensym("ipctest_target"), 0, nullptr));
    }
    return 0;
}

void *target_new(symbol *, long argc, atom *argv);

void target_free(Target *)
{
    g_targets_freed.fetch_add(1);
}

ruvclass *target_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("ipctest_target", as_method(target_new), as_method(target_free),
                                (long)sizeof(Target), nullptr, atomtype_gimme, 0);
        class_addmethod(k, as_method(target_value), "value", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(target_mark), "mark", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(target_sum), "sum", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(target_content), "content", atomtype_gimmeback, 0);
        class_addmethod(k, as_method(target_make), "make", atomtype_gimmeback, 0);
        class_addattr(
            k, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, (long)offsetof(Target, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void *target_new(symbol *, long argc, atom *argv)
{
    Target *x = static_cast<Target *>(object_alloc(target_class()));
    if (x && argc > 0) x->level = atom_getlong(argv);
    return x;
}

// An object that travels by value: its level as eight bytes.
void blob_serialize(Target *x, ruv_handle h)
{
    sysmem_resizehandle(h, sizeof x->level);
    std::memcpy(*h, &x->level, sizeof x->level);
}

long blob_deserialize(Target *x, long length, const char *bytes)
{
    if (length != (long)sizeof x->level) return -1;
    std::memcpy(&x->level, bytes, sizeof x->level);
    return 0;
}

ruvclass *blob_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("ipctest_blob",
                      as_method(+[](symbol *, long, atom *) -> void * { return object_alloc(blob_class()); }),
                      nullptr, (long)sizeof(Target), nullptr, atomtype_gimme, 0);
        class_addmethod(k, as_method(blob_serialize), "serializeblob", atomtype_cant, 0);
        class_addmethod(k, as_method(blob_deserialize), "deserializeblob", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// ---- helpers -----------------------------------------------------------------------------

std::string tcp_address(long port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Runs the main loop until the server's deferred start listens on the address.
bool wait_until_listening(const std::string &address, int ms = 5000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        ruvapplication_runfor(2);
        object *probe = new_connection();
        const long r = send_long(probe, "connect", gensym(address.c_str()));
        object_free(probe);
        if (r == 0) return true;
    }
    return false;
}

// A server of this process on a free port, freed at the end.
class LocalServer {
public:
    explicit LocalServer(long port = free_port()) : port_(port)
    {
        server_ = ruvserver_new();
        atom a = along(port_);
        ruvserver_start(server_, nullptr, 1, &a);
        listening_ = wait_until_listening(address());
    }
    ~LocalServer()
    {
        if (ruvserver_get() == server_) object_free(server_);
        ruvapplication_runfor(5);
    }
    std::string address() const { return tcp_address(port_); }
    long port() const { return port_; }
    bool listening() const { return listening_; }
    object *server() const { return server_; }

private:
    long port_;
    object *server_ = nullptr;
    bool listening_ = false;
};

// ---- one process -------------------------------------------------------------------------

TEST(RemoteServer, AddressesFollowThePortOrTheLocalSocketPair)
{
    {
        LocalServer s;
        ASSERT_TRUE(s.listening());
        EXPECT_EQ(std::string(ruvserver_getremoteurl()->name),
                  "ruvremote://127.0.0.1:" + std::to_string(s.port() + 1));
        long count = 0;
        atom *values = nullptr;
        object_attr_getvalueof(s.server(), gensym("startparam"), &count, &values);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(atom_getlong(values), s.port());
        sysmem_freeptr(values);
        EXPECT_EQ(ruvserver_stop(s.server()), 0);
        EXPECT_EQ(ruvserver_stop(s.server()), -1) << "nothing listens any more";
    }
    EXPECT_EQ(ruvserver_get(), nullptr);

    object *server = ruvserver_new();
    ruvserver_start(server, nullptr, 0, nullptr);
    EXPECT_EQ(std::string(ruvserver_getremoteurl()->name), "ukj05_651");
    EXPECT_TRUE(wait_until_listening("glt87_966_QR"));
    char path[RUV_LOCALSOCKET_PATH_MAX + 1];
    tcpconnection_localpath("glt87_966_QR", 1, path, sizeof path);
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    object_free(server);
    EXPECT_NE(lstat(path, &st), 0) << "the socket file goes with the server";
}

TEST(RemoteServer, TheCommandLineStartsTheServerWhenAnAddressIsAsked)
{
    char *saved = g_ruvapp_commandline;
    const long port = free_port();
    struct Case {
        std::string line;
        std::string url;
    } cases[] = {
        {"song.ruvpat /zqk " + std::to_string(port), "ruvremote://127.0.0.1:" + std::to_string(port + 1)},
        {"song.ruvpat /zqk", ""},
        {"song.ruvpat", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        g_ruvapp_commandline = line.data();
        symbol *url = ruvserver_getremoteurl();
        EXPECT_EQ(url ? std::string(url->name) : "", c.url);
        if (ruvserver_get()) {
            EXPECT_TRUE(wait_until_listening(tcp_address(port)));
            typedmess(appobject_get(), gensym("stopruvserver"), 0, nullptr);
        }
        EXPECT_EQ(ruvserver_get(), nullptr);
    }
    g_ruvapp_commandline = saved;
}

TEST(RemoteServer, RemoteObjectsReachTheirObjects)
{
    LocalServer s;
    ASSERT_TRUE(s.listening());
    const std::string address = s.address();
    Target *named = static_cast<Target *>(target_new(nullptr, 0, nullptr));
    symbol *name = gensym("ipctest_named_target");
    name->thing = named;
    const int freed_before = g_targets_freed.load();

    // Two proxies of one bound object: two ids, and freeing them frees nothing.
    object *a = remote_object_get(address.c_str(), name, 0, nullptr);
    object *b = remote_object_get(address.c_str(), name, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(remote_object_getid(a), remote_object_getid(b));
    EXPECT_EQ(remote_object_get(address.c_str(), gensym("ipctest_nobody"), 0, nullptr), nullptr);

    atom result;
    EXPECT_EQ(remote_object_method_typed(a, gensym("value"), 0, nullptr, &result, 0, nullptr), 0);
    EXPECT_EQ(atom_gettype(&result), atomtype_long);
    EXPECT_EQ(atom_getlong(&result), 42);
    atom numbers[3] = {along(1), along(2), along(3)};
    EXPECT_EQ(remote_object_method_typed(b, gensym("sum"), 3, numbers, &result, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&result), 6);

    // Attributes both ways.
    atom level = along(9);
    EXPECT_EQ(remote_object_attr_setvalueof(a, gensym("level"), 1, &level, 0, nullptr), 0);
    EXPECT_EQ(named->level, 9);
    long count = 0;
    atom *values = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(b, gensym("level"), &count, &values, 0, nullptr), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(values), 9);
    sysmem_freeptr(values);
    EXPECT_NE(remote_object_attr_getvalueof(b, gensym("nosuchattr"), &count, &values, 0, nullptr), 0);
    EXPECT_EQ(count, 0);

    // The request's content reaches the method being served.
    EXPECT_EQ(remote_object_method_typed(a, gensym("content"), 0, nullptr, &result, 5, "hello"), 0);
    EXPECT_EQ(g_content_seen.load(), 5);
    EXPECT_EQ(std::string(atom_getsym(&result)->name), "hello");

    // Returned objects: by value when they can be serialised, else as 0.
    atom one = along(1), two = along(2);
    EXPECT_EQ(remote_object_method_typed(a, gensym("make"), 1, &one, &result, 0, nullptr), 0);
    ASSERT_EQ(atom_gettype(&result), atomtype_obj);
    object *copy = static_cast<object *>(atom_getobj(&result));
    EXPECT_EQ(object_classname(copy), gensym("ipctest_blob"));
    EXPECT_EQ(reinterpret_cast<Target *>(copy)->level, 77);
    object_free(copy);
    const int freed_mid = g_targets_freed.load();
    EXPECT_EQ(remote_object_method_typed(a, gensym("make"), 1, &two, &result, 0, nullptr), 0);
    EXPECT_EQ(atom_gettype(&result), atomtype_long);
    EXPECT_EQ(atom_getlong(&result), 0);
    EXPECT_EQ(g_targets_freed.load(), freed_mid + 1) << "the server frees the returned object";

    // A method the object lacks: the call fails and the answer still comes.
    EXPECT_NE(remote_object_method_typed(a, gensym("nosuchmethod"), 0, nullptr, &result, 0, nullptr), 0);

    object_free(a);
    object_free(b);
    EXPECT_EQ(g_targets_freed.load(), freed_mid + 1) << "objects got by name stay";

    // Made by the client, freed with its id.
    atom start = along(5);
    object *made = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("ipctest_target"), 1,
                                           &start, 0, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(remote_object_attr_getvalueof(made, gensym("level"), &count, &values, 0, nullptr), 0);
    EXPECT_EQ(count == 1 ? atom_getlong(values) : -1, 5);
    sysmem_freeptr(values);
    EXPECT_EQ(remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("ipctest_noclass"), 0, nullptr,
                                      0, nullptr),
              nullptr);
    object_free(made);
    EXPECT_EQ(g_targets_freed.load(), freed_mid + 2);

    name->thing = nullptr;
    object_free(named);
    EXPECT_EQ(g_targets_freed.load(), freed_mid + 3);
    (void)freed_before;
}

TEST(RemoteServer, CallsWithoutAnIdOrServerFailAtOnce)
{
    ruvremote_init();
    object *empty =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("remoteobject"), 0, nullptr));
    ASSERT_NE(empty, nullptr);
    atom result;
    const auto start = Clock::now();
    EXPECT_EQ(remote_object_method_typed(empty, gensym("value"), 0, nullptr, &result, 0, nullptr), -1);
    EXPECT_EQ(atom_gettype(&result), atomtype_none);
    object_free(empty);
    // Nobody listens here.
    const ruvtest::RefusedPort refused;
    EXPECT_EQ(remote_object_get(tcp_address(refused.port()).c_str(), gensym("x"), 0, nullptr), nullptr);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);
}

TEST(RemoteServer, UnknownRequestsAndSilentClientsAreClosed)
{
    LocalServer s;
    ASSERT_TRUE(s.listening());
    // A request nobody answers: the connection closes at once, so the read fails.
    std::atomic<long> result{1};
    std::atomic<bool> finished{false};
    std::thread client([&] {
        object *c = new_connection();
        if (send_long(c, "connect", gensym(s.address().c_str())) == 0) {
            ruvremote_sendmessage(c, gensym("object_explode"), 0, nullptr, 0, 0, nullptr);
            symbol *selector = nullptr;
            result = ruvremote_doreadmessage(c, &selector, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        object_free(c);
        finished = true;
    });
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!finished && Clock::now() < until) ruvapplication_runfor(2);
    client.join();
    EXPECT_EQ(result.load(), -1);

    // A client that sends nothing is closed after its time.
    object *silent = new_connection();
    ASSERT_EQ(send_long(silent, "connect", gensym(s.address().c_str())), 0);
    const auto start = Clock::now();
    char byte;
    std::atomic<long> got{1};
    std::thread reader([&] { got = send_long(silent, "read", &byte, (void *)1); });
    while (got == 1 && Clock::now() < start + std::chrono::seconds(20)) ruvapplication_runfor(5);
    reader.join();
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(got.load(), 0);
    EXPECT_GE(waited, RUVSERVER_REQUEST_TIMEOUT_MS - 100);
    EXPECT_LT(waited, RUVSERVER_REQUEST_TIMEOUT_MS + 5000);
    object_free(silent);
}

// Collects what is written to standard error (the system log) while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        fflush(stderr);
        if (pipe(fds_) != 0) return;
        saved_ = dup(2);
        dup2(fds_[1], 2);
        reader_ = std::thread([this] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text_.append(buffer, (size_t)n);
        });
    }
    std::string finish()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        close(fds_[1]);
        reader_.join();
        close(fds_[0]);
        return text_;
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    std::thread reader_;
    std::string text_;
};

TEST(RemoteServer, TheApplicationObjectStartsStopsAndTraces)
{
    object *app = appobject_get();
    ASSERT_NE(app, nullptr);
    const long port = free_port();
    atom a = along(port);
    typedmess(app, gensym("startruvserver"), 1, &a);
    object *server = ruvserver_get();
    ASSERT_NE(server, nullptr);
    typedmess(app, gensym("startruvserver"), 0, nullptr);
    EXPECT_EQ(ruvserver_get(), server) << "a second start keeps the server";
    ASSERT_TRUE(wait_until_listening(tcp_address(port)));

    Target *named = static_cast<Target *>(target_new(nullptr, 0, nullptr));
    gensym("ipctest_traced")->thing = named;
    atom on = along(1), off = along(0);
    typedmess(app, gensym("debugipc"), 1, &on);
    EXPECT_EQ(ruvremote_getdebug(), 1);
    StderrCapture log;
    ConsoleCapture console;
    object *remote = remote_object_get(tcp_address(port).c_str(), gensym("ipctest_traced"), 0, nullptr);
    const std::string text = log.finish();
    typedmess(app, gensym("debugipc"), 1, &off);
    EXPECT_EQ(ruvremote_getdebug(), 0);
    EXPECT_TRUE(console.texts().empty()) << "the trace stays out of the console";
    EXPECT_NE(
        text.find("ruvremote_sendmessage: (main thread) [remote message object_get \"ipctest_traced\"]"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("RUV (", 0), 0u) << text;
    EXPECT_NE(text.find("ruvremote_readmessage in("), std::string::npos);

    object_free(remote);
    gensym("ipctest_traced")->thing = nullptr;
    object_free(named);
    typedmess(app, gensym("stopruvserver"), 0, nullptr);
    EXPECT_EQ(ruvserver_get(), nullptr);
}

// ---- two processes -------------------------------------------------------------------------

// The other side: a server on the port it is given, and an object bound to
// "ipcpeer_caller" whose methods call back into the test's process at the
// test's address.
std::string g_peer_back;  // the test process's address
std::atomic<bool> g_peer_quit{false};

long peer_callback(Target *, symbol *, long, atom *, atom *rv)
{
    object *target = remote_object_get(g_peer_back.c_str(), gensym("ipctest_target_here"), 0, nullptr);
    atom value;
    atom_setlong(&value, -1);
    if (target) remote_object_method_typed(target, gensym("value"), 0, nullptr, &value, 0, nullptr);
    if (target) object_free(target);
    atom_setlong(rv, atom_getlong(&value) + 1000);
    return 0;
}

// Sends "mark" back with the flags given: with flags 0 at once (it is served while
// the test's process waits for this answer); with flags 1 from another thread,
// answering a while after it went out (the request must wait for this answer).
long peer_markback(Target *, symbol *, long argc, atom *argv, atom *rv)
{
    const long flags = argc > 0 ? (long)atom_getlong(argv) : 0;
    auto mark = [flags] {
        object *target = remote_object_get(g_peer_back.c_str(), gensym("ipctest_target_here"), 0, nullptr);
        if (!target) return;
        atom ignored;
        remote_object_method_typed_flags(target, gensym("mark"), 0, nullptr, &ignored, flags, 0, nullptr);
        object_free(target);
    };
    if (flags == 0) {
        mark();
    } else {
        std::thread(mark).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    atom_setlong(rv, 0);
    return 0;
}

// The path notifications that reach the object bound to "ruvpathsync".
std::string g_peer_lastpath;

long peer_pathchanged(Target *, symbol *selector, long argc, atom *argv, atom *rv)
{
    char *text = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &text, 0);
    g_peer_lastpath = std::string(selector->name) + " " + (text ? text : "");
    if (text) sysmem_freeptr(text);
    atom_setlong(rv, 0);
    return 0;
}

long peer_lastpath(Target *, symbol *, long, atom *, atom *rv)
{
    atom_setsym(rv, gensym(g_peer_lastpath.c_str()));
    return 0;
}

long peer_quit(Target *, symbol *, long, atom *, atom *rv)
{
    g_peer_quit = true;
    atom_setlong(rv, 0);
    return 0;
}

RUV_TEST_PEER(remote_peer)
{
    if (args.size() < 2) return 2;
    g_peer_back = args[1];
    ruvclass *c = class_new("ipcpeer_caller", nullptr, nullptr, (long)sizeof(Target), nullptr, 0, 0);
    class_addmethod(c, as_method(peer_callback), "callback", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(peer_markback), "markback", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(peer_quit), "quit", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(peer_pathchanged), "pathchanged", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(peer_lastpath), "lastpath", atomtype_gimmeback, 0);
    class_register(gensym("nobox"), c);
    object *caller = static_cast<object *>(object_alloc(c));
    gensym("ipcpeer_caller")->thing = caller;
    gensym("ruvpathsync")->thing = caller;
    object *server = ruvserver_new();
    atom port = along(std::stol(args[0]));
    ruvserver_start(server, nullptr, 1, &port);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!g_peer_quit && Clock::now() < until) ruvapplication_runfor(5);
    // The detached callers of "markback" have long finished.
    ruvapplication_runfor(50);
    object_free(server);
    gensym("ruvpathsync")->thing = nullptr;
    gensym("ipcpeer_caller")->thing = nullptr;
    object_free(caller);
    return g_peer_quit ? 0 : 1;
}

class TwoProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ports_.port(), 0);
        ASSERT_TRUE(here_.listening());
        target_ = static_cast<object *>(target_new(nullptr, 0, nullptr));
        gensym("ipctest_target_here")->thing = target_;
        // The other side listens where this side's server says the other process is.
        peer_port_ = here_.port() + 1;
        peer_ = std::make_unique<PeerProcess>(
            "remote_peer", std::vector<std::string>{std::to_string(peer_port_), here_.address()});
        // The peer's server starts listening from its main loop.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!caller_ && Clock::now() < until) {
            caller_ =
                remote_object_get(tcp_address(peer_port_).c_str(), gensym("ipcpeer_caller"), 0, nullptr);
            if (!caller_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(caller_, nullptr);
    }
    void TearDown() override
    {
        if (caller_) {
            atom ignored;
            remote_object_method_typed(caller_, gensym("quit"), 0, nullptr, &ignored, 0, nullptr);
            object_free(caller_);
        }
        if (peer_) {
            EXPECT_EQ(peer_->wait(), 0);
        }
        peer_.reset();
        gensym("ipctest_target_here")->thing = nullptr;
        object_free(target_);
    }

    // The other side listens on the port above this side's, where this side's server
    // says it is: both are held, so that no connection takes the upper one meanwhile.
    HeldPortPair ports_;
    LocalServer here_{ports_.port()};
    object *target_ = nullptr;
    long peer_port_ = 0;
    std::unique_ptr<PeerProcess> peer_;
    object *caller_ = nullptr;
};

TEST_F(TwoProcesses, ACallBackWhileWaitingIsServed)
{
    atom result;
    const auto start = Clock::now();
    ASSERT_EQ(remote_object_method_typed(caller_, gensym("callback"), 0, nullptr, &result, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&result), 1042);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
}

TEST_F(TwoProcesses, PathNotificationsReachTheOtherSide)
{
    EXPECT_EQ(std::string(ruvserver_getremoteurl()->name),
              "ruvremote://127.0.0.1:" + std::to_string(peer_port_));
    EXPECT_EQ(remoteruvpathsync_notify(gensym("pathchanged"), "songs", 3), 0);
    EXPECT_EQ(remoteruvpathsync_notify(gensym("pathchanged"), "loops", 4), 0);
    atom result;
    ASSERT_EQ(remote_object_method_typed(caller_, gensym("lastpath"), 0, nullptr, &result, 0, nullptr), 0);
    EXPECT_EQ(std::string(atom_getsym(&result)->name), "pathchanged loops 4");
    object *cached = static_cast<object *>(remoteruvpathsync_getremoteobject());
    remoteruvpathsync_reset();
    object_free(cached);
}

TEST_F(TwoProcesses, FlaggedRequestsWaitUntilTheAnswerCame)
{
    struct Case {
        long flags;
        int marks_at_answer;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        g_marks = 0;
        atom flags = along(c.flags), result;
        ASSERT_EQ(remote_object_method_typed(caller_, gensym("markback"), 1, &flags, &result, 0, nullptr), 0);
        EXPECT_EQ(g_marks.load(), c.marks_at_answer);
        // Afterwards the main loop serves what waited.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (g_marks.load() < 1 && Clock::now() < until) ruvapplication_runfor(2);
        EXPECT_EQ(g_marks.load(), 1);
    }
}

}  // namespace
