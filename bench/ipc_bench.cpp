// Remote calls and connection throughput between two processes, each beside a bare
// socket pair doing the same work:
//   RemoteCall       one remote call over the local socket (connect, request,
//                    answer, close) to a method returning its integer; median and
//                    99th percentile in microseconds and calls per second
//   BareLocalCall    the same exchange of one line each way on a bare AF_UNIX pair
//   TcpConnection64k 64 KiB writes through a tcpconnection to a tcpconnection in
//                    the other process, which reads them (bytes per second)
//   BareTcp64k       the same on bare loopback sockets
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// Each benchmark times a client in this process against a server in another one, and ends that
// process before it returns. In the library variants the server is this same executable, started
// by start_peer and entered through ruv_bench_peer_main, which passes the mode to run_peer. The
// bare variants fork a child that serves raw sockets until it is killed. The latency benchmarks
// collect one sample per iteration for report, while the throughput benchmarks wait for a one-byte
// answer after each batch, so their figures cover data the other side has read.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kBlock = 64 * 1024;
// Both ends rely on this count: the sink answers after 16 blocks and the client waits for one byte
// after writing 16, so one iteration moves 16 * 65,536 = 1,048,576 bytes.
constexpr int kBlocksPerAck = 16;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Sizes and pointers both travel as void * arguments, and the pointer-sized result is read back as
// a number. The selector is turned into a symbol on each call, so that lookup is part of the
// measured throughput.
long send_long(void *x, const char *selector, void *a = nullptr, void *b = nullptr)
{
    return (long)(intptr_t)object_method(x, gensym(selector), a, b);
}

// The zeroed port asks the kernel to pick a free one, getsockname reads back its choice, and ntohs
// turns it into host order. Closing the socket releases the number for the server that is given
// it.
long free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

// ---- the peer process --------------------------------------------------------------------

std::atomic<bool> g_quit{false};

struct Echo {
    object ob;
};

long echo_value(Echo *, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, argc > 0 ? atom_getlong(argv) : 0);
    return 0;
}

// Ends either form of the peer's main loop: g_quit stops the timed one, and the posted call stops
// the dispatch loop. Posting makes the stop run on the message thread, whichever thread serves
// this call.
long echo_quit(Echo *, symbol *, long, atom *, atom *rv)
{
    g_quit = true;
    juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    atom_setlong(rv, 0);
    return 0;
}

// Reads blocks and answers one byte for every kBlocksPerAck of them.
void sink_handle(object *, object *connection)
{
    std::vector<char> block(kBlock);
    for (long blocks = 0;; ++blocks) {
        if (send_long(connection, "read", block.data(), (void *)kBlock) != kBlock) break;
        // blocks counts from 0, so answers follow blocks 15, 31 and 47, that is after 16, 32 and
        // 48 blocks read.
        if ((blocks + 1) % kBlocksPerAck == 0) send_long(connection, "write", (void *)"k", (void *)1);
    }
    object_free(connection);
}

// Serves until told to stop. In remote mode a server answers calls to the echo object and port is
// not used; in any other mode a tcpconnection listens on port and hands connections to
// sink_handle. The timed loop also ends when the parent process is gone, seen as a parent id of 1.
int run_peer(const std::string &mode, long port)
{
    ruvremote_init();
    ruvclass *c = class_new("ipcbench_echo", nullptr, nullptr, (long)sizeof(Echo), nullptr, 0, 0);
    class_addmethod(c, as_method(echo_value), "value", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(echo_quit), "quit", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(sink_handle), "handleconnection", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    object *echo = static_cast<object *>(object_alloc(c));
    // The client asks for the object by this name, so the binding is made before the server
    // starts.
    gensym("ipcbench_echo")->thing = echo;
    object *server = nullptr, *listener = nullptr;
    if (mode == "remote") {
        server = ruvserver_new();
        ruvserver_start(server, nullptr, 0, nullptr);
    } else {
        listener =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("tcpconnection"), 0, nullptr));
        atom args[2];
        atom_setlong(args, port);
        atom_setobj(args + 1, echo);
        send_long(listener, "startlistening", (void *)2, args);
    }
    // The toolkit's own loop, as in the application: it sleeps until a message comes.
    if (server) {
        juce::MessageManager::getInstance()->runDispatchLoop();
    } else {
        while (!g_quit && getppid() != 1) ruvapplication_runfor(50);
    }
    if (server) object_free(server);
    if (listener) object_free(listener);
    gensym("ipcbench_echo")->thing = nullptr;
    object_free(echo);
    return 0;
}

// This program again, as the peer of one mode.
pid_t start_peer(const std::string &mode, long port)
{
    char self[4096];
    // readlink writes no terminating zero and may fill all the space it is given, so one byte is
    // held back.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    // argv needs writable pointers, so the strings are kept in variables that live until
    // posix_spawn returns. Mode sink and port 5000 become --ruv-bench-peer=sink and 5000.
    std::string option = "--ruv-bench-peer=" + mode, port_text = std::to_string(port);
    char *argv[] = {self, option.data(), port_text.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// Gives the peer a moment to end by itself (after "quit"), then ends it.
void stop_peer(pid_t pid)
{
    if (pid <= 0) return;
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until)
        if (waitpid(pid, &status, WNOHANG) == pid) return;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
}

// Sorts the samples in place and picks by rank: of 3,000 samples, index 1,500 is the median and
// index 2,970 the 99th percentile. An empty list leaves the counters unset.
void report(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["calls_per_s"] = benchmark::Counter((double)micros.size(), benchmark::Counter::kIsRate);
}

// ---- remote calls ------------------------------------------------------------------------

void RemoteCall(benchmark::State &state)
{
    const pid_t peer = start_peer("remote", 0);
    // Both processes run a server, so the caller's main thread serves while it waits.
    object *own = ruvserver_new();
    atom own_port;
    atom_setlong(&own_port, free_port());
    ruvserver_start(own, nullptr, 1, &own_port);
    object *remote = nullptr;
    const auto until = Clock::now() + std::chrono::seconds(20);
    // The peer needs time to start and publish its object, so the lookup is retried every 20 ms
    // for up to 20 seconds.
    while (!remote && Clock::now() < until) {
        remote = remote_object_get("glt87_966_QR", gensym("ipcbench_echo"), 0, nullptr);
        if (!remote) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!remote) {
        state.SkipWithError("the peer did not answer");
        stop_peer(peer);
        object_free(own);
        return;
    }
    std::vector<double> micros;
    atom arg, result;
    long i = 0;
    for (auto _ : state) {
        // Each call sends a new number, so an answer belonging to an earlier call would not equal
        // i and would stop the benchmark.
        atom_setlong(&arg, ++i);
        const auto start = Clock::now();
        const long err = remote_object_method_typed(remote, gensym("value"), 1, &arg, &result, 0, nullptr);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (err != 0 || atom_getlong(&result) != i) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    report(state, micros);
    // The quit is sent while remote still exists, so that stop_peer can find the process ending by
    // itself.
    remote_object_method_typed(remote, gensym("quit"), 0, nullptr, &result, 0, nullptr);
    object_free(remote);
    stop_peer(peer);
    object_free(own);
}
// The fixed count gives report 3,000 samples. Real time is used because this process's CPU time
// would leave out the waiting for the peer.
BENCHMARK(RemoteCall)->Iterations(3000)->UseRealTime();

// The bare pair: a forked server that answers each line with a line and waits for
// the client to close, as the server does.
void BareLocalCall(benchmark::State &state)
{
    const std::string path = "/tmp/ruv-bench-bare-" + std::to_string(getpid());
    unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener, 128);
    // The fork comes after listen, so the client's first connect is queued even if the child has
    // not reached accept yet.
    const pid_t child = fork();
    if (child == 0) {
        char buffer[256];
        for (;;) {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0) _exit(0);
            const ssize_t n = read(c, buffer, sizeof buffer);
            if (n > 0 && write(c, buffer, (size_t)n) < 0) _exit(1);
            while (read(c, buffer, sizeof buffer) > 0) {
            }
            close(c);
        }
    }
    std::vector<double> micros;
    const char request[] = "remote message object_method_typed 1 \"value\" 7\r\n";
    char answer[256];
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (write(fd, request, sizeof request - 1) < 0 || read(fd, answer, sizeof answer) <= 0) {
            state.SkipWithError("the bare exchange failed");
            close(fd);
            break;
        }
        close(fd);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(listener);
    unlink(path.c_str());
}
BENCHMARK(BareLocalCall)->Iterations(3000)->UseRealTime();

// ---- throughput --------------------------------------------------------------------------

void TcpConnection64k(benchmark::State &state)
{
    const long port = free_port();
    const pid_t peer = start_peer("sink", port);
    object *client =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("tcpconnection"), 0, nullptr));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (send_long(client, "connect", gensym(address.c_str())) != 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<char> block(kBlock, 'b');
    char ack;
    for (auto _ : state) {
        // The 16 writes and the one-byte answer form one iteration. Without the answer the loop
        // could finish while data still sat in socket buffers.
        for (int i = 0; i < kBlocksPerAck; ++i)
            if (send_long(client, "write", block.data(), (void *)kBlock) != kBlock)
                state.SkipWithError("write");
        if (send_long(client, "read", &ack, (void *)1) != 1) state.SkipWithError("ack");
    }
    state.SetBytesProcessed(state.iterations() * kBlock * kBlocksPerAck);
    object_free(client);
    stop_peer(peer);
}
BENCHMARK(TcpConnection64k)->UseRealTime();

void BareTcp64k(benchmark::State &state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &size);
    listen(listener, 1);
    const pid_t child = fork();
    if (child == 0) {
        const int c = accept(listener, nullptr, nullptr);
        std::vector<char> block(kBlock);
        for (long blocks = 0;; ++blocks) {
            long got = 0;
            // A stream read may return part of a block, for example 40,000 bytes and then 25,536,
            // so the parts are added up to 65,536 before the block counts as read.
            while (got < kBlock) {
                const ssize_t n = read(c, block.data() + got, (size_t)(kBlock - got));
                // The parent's close of fd makes this read return 0, which ends the child.
                if (n <= 0) _exit(0);
                got += n;
            }
            if ((blocks + 1) % kBlocksPerAck == 0 && write(c, "k", 1) != 1) _exit(1);
        }
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    std::vector<char> block(kBlock, 'b');
    char ack;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerAck; ++i) {
            long sent = 0;
            while (sent < kBlock) {
                const ssize_t n = write(fd, block.data() + sent, (size_t)(kBlock - sent));
                if (n <= 0) break;
                sent += n;
            }
        }
        if (read(fd, &ack, 1) != 1) state.SkipWithError("ack");
    }
    state.SetBytesProcessed(state.iterations() * kBlock * kBlocksPerAck);
    close(fd);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(listener);
}
BENCHMARK(BareTcp64k)->UseRealTime();

}  // namespace

// Entry point of a process started by start_peer. argv[1] must begin with the option prefix,
// because the mode is whatever follows that many characters: --ruv-bench-peer=remote gives remote.
// Without a port argument the port is 0, and one that is not a number makes std::stol throw.
extern "C" int ruv_bench_peer_main(int argc, char **argv)
{
    const std::string mode = argv[1] + std::strlen("--ruv-bench-peer=");
    return run_peer(mode, argc > 2 ? std::stol(argv[2]) : 0);
}
