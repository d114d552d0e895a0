// LocalSocket: a stream socket of the local (Unix-domain) family beside the
// toolkit's StreamingSocket, with the same small surface: connect to a socket path
// with a time-out, listen on a path, accept clients. Listening keeps to this user's
// rules: the socket's folder is private (made 0700 when missing), only a stale
// socket of this user is removed from the path, and the socket file is 0600.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

namespace ruvipc {

class LocalSocket {
public:
    LocalSocket() = default;
    ~LocalSocket();
    LocalSocket(const LocalSocket &) = delete;
    LocalSocket &operator=(const LocalSocket &) = delete;

    // Connects to the socket at path, waiting at most timeout_ms; false on failure
    // (also for a path longer than RUV_LOCALSOCKET_PATH_MAX).
    bool connect(const std::string &path, int timeout_ms);
    // Listens on path (backlog 128); false, after one console error where the
    // folder is at fault, when it cannot.
    bool createListener(const std::string &path);
    // The next client, or null when the listener was shut down or accept failed.
    std::unique_ptr<LocalSocket> waitForNextConnection();

    // Wakes every thread blocked on the socket; the handle stays until close.
    void shutdown();
    // Closes the socket; a listener removes its own socket file.
    void close();

    int getRawSocketHandle() const { return fd_; }
    bool isConnected() const { return connected_; }

private:
    explicit LocalSocket(int accepted);

    int fd_ = -1;
    bool connected_ = false;
    bool listener_ = false;
    std::atomic<bool> stopping_{false};
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace ruvipc
