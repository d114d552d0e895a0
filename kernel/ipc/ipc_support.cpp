// The private folder of this user's sockets and pipes, byte I/O on socket handles,
// the same-user checks of peers (credentials of local sockets; the owner of the
// peer's loopback TCP socket in the system's socket tables), the shared line reader
// and the budget of connection threads.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "kernel/ipc/ipc_internal.h"
#include "ruv/ipc.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace ruvipc {

// Whole milliseconds, the fraction cut off: 12 s and 345678901 ns give 12345. The clock ignores
// changes to the system time, so deadlines built from it stay valid.
int64_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string private_folder()
{
    return std::string(RUV_IPC_FOLDER_PREFIX) + "." + std::to_string(static_cast<long>(geteuid()));
}

// Works on the text alone: "/a/b" gives "/a", "/x" gives "/" and "x" gives ".".
std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool ensure_private_folder(const std::string &folder, const char *who)
{
    // lstat does not follow links, so a symbolic link at this path shows up as a link and fails
    // the S_ISDIR test below, even when it points to a proper folder.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), 0700) != 0) {
            // Someone may have made it in between: judge what is there now.
            if (errno != EEXIST) {
                error("%s: cannot make the folder %s", who, folder.c_str());
                return false;
            }
        }
        // Reached after a successful mkdir as well as after EEXIST, so st describes what is really
        // on disk before the ownership and mode tests read it.
        if (lstat(folder.c_str(), &st) != 0) {
            error("%s: cannot make the folder %s", who, folder.c_str());
            return false;
        }
    }
    // The mask 077 covers all group and other bits: mode 0750 leaves 050 and is refused, 0700
    // leaves 0 and passes.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        error("%s: %s is not a private folder of this user", who, folder.c_str());
        return false;
    }
    return true;
}

namespace {

// Waits until the handle is readable; false on a time-out or an error.
bool wait_readable(int fd, int64_t deadline)
{
    for (;;) {
        // Deadline 0 keeps the timeout at -1, which makes poll wait without limit. Otherwise the
        // time left is worked out anew in each round, so interrupting signals cannot stretch the
        // wait.
        int timeout = -1;
        if (deadline) {
            const int64_t left = deadline - now_ms();
            if (left <= 0) return false;
            timeout = static_cast<int>(left);
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, timeout);
        // A hang-up or socket error also counts as readable here; the recv that follows in
        // io_read_some then reports it.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

long io_write(int fd, const void *data, long n)
{
    if (fd < 0 || n < 0) return -1;
    const char *p = static_cast<const char *>(data);
    long done = 0;
    while (done < n) {
        // send may take only part of the bytes, so the loop goes on from p + done. MSG_NOSIGNAL
        // turns a closed peer into an EPIPE error instead of a signal that would end the process.
        const ssize_t r = send(fd, p + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd pw{fd, POLLOUT, 0};
                // The result of this wait is not needed: after room appears or 100 ms pass, send
                // is tried again and decides for itself.
                poll(&pw, 1, 100);
                continue;
            }
            return -1;
        }
        done += r;
    }
    return done;
}

long io_read_some(int fd, void *buffer, long n, int64_t deadline)
{
    // A length of 0 is refused because a return of 0 has to mean that the peer closed.
    if (fd < 0 || n <= 0) return -1;
    for (;;) {
        // Reading comes before waiting, so bytes that have already arrived are delivered even when
        // the deadline has passed. MSG_DONTWAIT keeps recv from blocking on a blocking socket,
        // which leaves the waiting to wait_readable and its deadline.
        const ssize_t r = recv(fd, buffer, static_cast<size_t>(n), MSG_DONTWAIT);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!wait_readable(fd, deadline)) return -1;
    }
}

long io_read(int fd, void *buffer, long n, int64_t deadline)
{
    if (fd < 0 || n < 0) return -1;
    char *p = static_cast<char *>(buffer);
    long got = 0;
    while (got < n) {
        // The deadline is a point in time, not a span, so all pieces share it. If it passes midway
        // the result is -1, and the count of bytes already placed in the buffer is not reported.
        const long r = io_read_some(fd, p + got, n - got, deadline);
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

bool local_peer_is_same_user(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials for a local socket; the peer does not send them and so
    // cannot choose them.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == geteuid();
}

namespace {

// The port of a socket address (host order), or -1.
long port_of(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
    return -1;
}

// "HEXADDRESS:HEXPORT" of the socket tables: the port.
long table_port(const std::string &field)
{
    const size_t colon = field.rfind(':');
    if (colon == std::string::npos) return -1;
    // The port is hexadecimal: "0100007F:1F90" gives 0x1F90, which is 8080, already in the host
    // order that port_of returns.
    return std::strtol(field.c_str() + colon + 1, nullptr, 16);
}

// The owner of the socket whose own port is `local` and whose peer port is `remote`
// in one table; -1 when there is none.
long table_owner(const char *file, long local, long remote)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local_address, remote_address, state, queues, timer, retransmits;
        long uid = -1;
        // The owner is the eighth column, so the seven before it are read just to get past them. A
        // row that does not parse is skipped, and a table that cannot be opened yields no rows and
        // so -1.
        if (!(fields >> slot >> local_address >> remote_address >> state >> queues >> timer >> retransmits >>
              uid))
            continue;
        if (table_port(local_address) == local && table_port(remote_address) == remote) return uid;
    }
    return -1;
}

}  // namespace

bool tcp_peer_is_same_user(int fd)
{
    sockaddr_storage peer{}, self{};
    socklen_t peer_size = sizeof peer, self_size = sizeof self;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peer_size) != 0) return false;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&self), &self_size) != 0) return false;
    const long peer_port = port_of(peer), own_port = port_of(self);
    if (peer_port < 0 || own_port < 0) return false;
    // The peer's end of the connection: its own port is the peer port.
    long uid = table_owner("/proc/net/tcp", peer_port, own_port);
    // Sockets of the IPv6 family are listed in a table of their own, even when they carry IPv4
    // traffic. The port order matters: with own port 8080 and peer port 50000 the row sought has
    // local 50000 and remote 8080; swapped, it would find this process's own end and its owner.
    if (uid < 0) uid = table_owner("/proc/net/tcp6", peer_port, own_port);
    return uid >= 0 && static_cast<uid_t>(uid) == geteuid();
}

long read_line(const std::function<long(char *)> &readbyte, char **buffer, long *length, bool zero_ends,
               bool retry_zero)
{
    long size = 256;
    char *line = static_cast<char *>(sysmem_newptr(size));
    // This early return leaves *buffer and *length unwritten, unlike the later failures, which
    // hand over what was read so far.
    if (!line) return -1;
    long used = 0;
    long result = -1;
    for (;;) {
        char c = 0;
        const long r = readbyte(&c);
        // In this mode only a negative result ends the read without a line end, so readbyte has to
        // do any waiting itself.
        if (r == 0 && retry_zero) continue;
        if (r <= 0) break;
        if (c == '\r') continue;
        if (c == '\n' || (zero_ends && c == '\0')) {
            result = 0;
            break;
        }
        // One place stays reserved for the closing zero: 255 characters fit into the first 256
        // bytes, and the next one doubles the buffer.
        if (used + 1 >= size) {
            if (size >= RUV_IPC_LINE_MAX) break;
            char *bigger = static_cast<char *>(sysmem_resizeptr(line, size * 2));
            if (!bigger) break;
            line = bigger;
            size *= 2;
        }
        line[used++] = c;
    }
    line[used] = '\0';
    if (buffer)
        *buffer = line;
    else
        sysmem_freeptr(line);
    // The length leaves out the closing zero and skipped carriage returns. Without zero_ends a
    // zero byte can be part of the line, so the length may exceed what strlen finds.
    if (length) *length = used;
    return result;
}

namespace {

// Connection threads wait here for their next task once they are done; making a
// thread for every connection would cost more than many a connection's work.
class ConnectionThreads {
public:
    static ConnectionThreads &get()
    {
        // Never destroyed: idle threads wait on it until the process ends.
        static auto *pool = new ConnectionThreads;
        return *pool;
    }

    // Takes the most recently idle worker or starts a new one. Since a thread is made only when
    // none is idle, busy and idle workers together stay within RUV_IPC_MAX_CONNECTION_THREADS.
    bool run(std::function<void()> task)
    {
        Worker *worker = nullptr;
        {
            std::lock_guard guard(mutex_);
            if (busy_ >= RUV_IPC_MAX_CONNECTION_THREADS) return false;
            // The slot is taken under the same lock as the test, so two callers cannot both get
            // the last one. A failed thread start below gives it back.
            ++busy_;
            if (!idle_.empty()) {
                worker = idle_.back();
                idle_.pop_back();
            }
        }
        if (!worker) {
            worker = new Worker;
            systhread thread = nullptr;
            if (systhread_create(loop, worker, 0, 0, 0, &thread) != 0) {
                delete worker;
                std::lock_guard guard(mutex_);
                --busy_;
                return false;
            }
            systhread_detach(thread);
        }
        std::lock_guard guard(worker->mutex);
        worker->task = std::move(task);
        worker->cond.notify_one();
        return true;
    }

private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable cond;
        std::function<void()> task;
    };

    static void *loop(void *arg)
    {
        auto *worker = static_cast<Worker *>(arg);
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(worker->mutex);
                // The predicate covers a task stored before this thread began to wait, when the
                // notification finds no waiter. It also means that a task must not be an empty
                // function, which would never wake the worker.
                worker->cond.wait(lock, [worker] { return static_cast<bool>(worker->task); });
                task = std::move(worker->task);
                worker->task = nullptr;
            }
            task();
            // Destroys whatever the task captured before the worker counts as idle, and outside
            // the pool's lock, so those destructors may themselves call run.
            task = nullptr;
            ConnectionThreads &pool = get();
            std::lock_guard guard(pool.mutex_);
            --pool.busy_;
            pool.idle_.push_back(worker);
        }
        return nullptr;
    }

    std::mutex mutex_;
    int busy_ = 0;
    std::vector<Worker *> idle_;
};

}  // namespace

bool run_on_connection_thread(std::function<void()> task)
{
    return ConnectionThreads::get().run(std::move(task));
}

}  // namespace ruvipc
