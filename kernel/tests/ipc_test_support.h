// Helpers of the connection and remote-object tests: connection objects made and
// driven by their messages, a free loopback port, a port held refusing connections, two
// neighbouring ports held for a server pair, and a catcher object whose
// "handleconnection" hands accepted connections to the test thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace ruvtest {

inline long send_long(void *x, const char *selector, void *a = nullptr, void *b = nullptr, void *c = nullptr)
{
    return (long)(intptr_t)object_method(x, gensym(selector), a, b, c);
}

inline object *new_connection(const char *classname = "tcpconnection")
{
    ruvremote_init();
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym(classname), 0, nullptr));
}

// A TCP port nobody listens on right now.
inline long free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

// A loopback port that refuses connections for as long as this lives: bound and not
// listening, so that no other server (another test's, run at the same time) can take it
// between the moment a port is found free and the moment a connection is tried.
class RefusedPort {
public:
    RefusedPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~RefusedPort()
    {
        if (fd_ >= 0) close(fd_);
    }
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;
    long port() const { return port_; }

private:
    int fd_ = -1;
    long port_ = 0;
};

// Two neighbouring loopback ports held for the life of a test: bound open to reuse and
// not listening, so that a server (ours, or another process's) still listens on them,
// but no outgoing connection takes one meanwhile. The port a bind is handed is odd,
// and the even one above is where outgoing connections take their own ports from: a
// server told to listen on "the port above" needs that one held too.
class HeldPortPair {
public:
    HeldPortPair()
    {
        for (int attempt = 0; attempt < 100 && port_ == 0; ++attempt) {
            const int low = bound(0);
            const long port = low >= 0 ? port_of(low) : 0;
            const int high = port > 0 && port < 65535 ? bound(port + 1) : -1;
            if (high >= 0) {
                fds_[0] = low;
                fds_[1] = high;
                port_ = port;
            } else if (low >= 0) {
                close(low);
            }
        }
    }
    ~HeldPortPair()
    {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    HeldPortPair(const HeldPortPair &) = delete;
    HeldPortPair &operator=(const HeldPortPair &) = delete;
    // The lower port (0 when no pair could be held); the other one is above it.
    long port() const { return port_; }

private:
    static int bound(long port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons((uint16_t)port);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    static long port_of(int fd)
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
        return ntohs(a.sin_port);
    }

    int fds_[2] = {-1, -1};
    long port_ = 0;
};

struct ReadLine {
    long result = -1;
    std::string text;
};

inline ReadLine read_line(object *connection)
{
    char *buffer = nullptr;
    long length = 0;
    ReadLine r;
    r.result = send_long(connection, "readline", &buffer, &length);
    if (buffer) {
        r.text.assign(buffer, (size_t)length);
        sysmem_freeptr(buffer);
    }
    return r;
}

inline long write_text(object *connection, const std::string &text)
{
    return send_long(connection, "write", (void *)text.data(), (void *)(intptr_t)text.size());
}

// Receives every accepted connection; the test takes them in order and frees them.
class Catcher {
public:
    Catcher()
    {
        static ruvclass *c = [] {
            ruvclass *k = class_new("ipctest_catcher", nullptr, nullptr, (long)sizeof(Record), nullptr, 0, 0);
            class_addmethod(k, as_method(&Catcher::handle), "handleconnection", atomtype_cant, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        record_ = static_cast<Record *>(object_alloc(c));
        record_->owner = this;
    }
    ~Catcher()
    {
        for (object *c : arrived_) object_free(c);
        object_free(record_);
    }
    Catcher(const Catcher &) = delete;
    Catcher &operator=(const Catcher &) = delete;

    object *handler() { return reinterpret_cast<object *>(record_); }

    // The next accepted connection (the caller frees it), or null after the wait.
    object *take(int ms = 5000)
    {
        std::unique_lock lock(mutex_);
        if (!cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !arrived_.empty(); }))
            return nullptr;
        object *c = arrived_.front();
        arrived_.pop_front();
        return c;
    }

    // Startlistening arguments: [port or name, this catcher].
    long listen(object *listener, atom where)
    {
        atom args[2] = {where, aobj(handler())};
        return send_long(listener, "startlistening", (void *)2, args);
    }

private:
    struct Record {
        object ob;
        Catcher *owner;
    };
    static void handle(Record *r, object *connection)
    {
        std::lock_guard guard(r->owner->mutex_);
        r->owner->arrived_.push_back(connection);
        r->owner->cond_.notify_all();
    }

    Record *record_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<object *> arrived_;
};

// A connection over memory: "write" appends to written(), "read" and "readline"
// take from the bytes given to feed(), "disconnect" is counted. Carries the
// protocol without sockets, so frames can be compared byte for byte.
class MemoryConnection {
public:
    MemoryConnection()
    {
        static ruvclass *c = [] {
            ruvclass *k = class_new("ipctest_memconn", nullptr, nullptr, (long)sizeof(Record), nullptr, 0, 0);
            class_addmethod(k, as_method(&MemoryConnection::m_write), "write", atomtype_cant, 0);
            class_addmethod(k, as_method(&MemoryConnection::m_read), "read", atomtype_cant, 0);
            class_addmethod(k, as_method(&MemoryConnection::m_readline), "readline", atomtype_cant, 0);
            class_addmethod(k, as_method(&MemoryConnection::m_disconnect), "disconnect", atomtype_cant, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        record_ = static_cast<Record *>(object_alloc(c));
        record_->owner = this;
    }
    ~MemoryConnection() { object_free(record_); }
    MemoryConnection(const MemoryConnection &) = delete;
    MemoryConnection &operator=(const MemoryConnection &) = delete;

    object *connection() { return reinterpret_cast<object *>(record_); }
    void feed(const std::string &bytes) { input_ += bytes; }
    const std::string &written() const { return written_; }
    size_t unread() const { return input_.size() - at_; }
    int disconnects() const { return disconnects_; }
    // "read" hands over at most this many bytes per call (0: all asked for).
    void set_read_chunk(long n) { chunk_ = n; }
    // "write" accepts at most this many bytes in all (-1: no limit).
    void set_write_limit(long n) { write_limit_ = n; }

private:
    struct Record {
        object ob;
        MemoryConnection *owner;
    };
    static long m_write(Record *r, const char *data, long length)
    {
        MemoryConnection *m = r->owner;
        if (m->write_limit_ >= 0 && (long)m->written_.size() + length > m->write_limit_) return -1;
        m->written_.append(data, (size_t)length);
        return length;
    }
    static long m_read(Record *r, char *buffer, long length)
    {
        MemoryConnection *m = r->owner;
        long n = std::min<long>(length, (long)m->unread());
        if (m->chunk_ > 0) n = std::min(n, m->chunk_);
        std::memcpy(buffer, m->input_.data() + m->at_, (size_t)n);
        m->at_ += (size_t)n;
        return n;
    }
    static long m_readline(Record *r, char **buffer, long *length)
    {
        MemoryConnection *m = r->owner;
        std::string line;
        long result = -1;
        while (m->at_ < m->input_.size()) {
            const char c = m->input_[m->at_++];
            if (c == '\r') continue;
            if (c == '\n') {
                result = 0;
                break;
            }
            line += c;
        }
        *buffer = static_cast<char *>(sysmem_newptr((long)line.size() + 1));
        std::memcpy(*buffer, line.data(), line.size());
        (*buffer)[line.size()] = 0;
        *length = (long)line.size();
        return result;
    }
    static long m_disconnect(Record *r)
    {
        ++r->owner->disconnects_;
        return 0;
    }

    Record *record_ = nullptr;
    std::string input_;
    size_t at_ = 0;
    std::string written_;
    int disconnects_ = 0;
    long chunk_ = 0;
    long write_limit_ = -1;
};

}  // namespace ruvtest
