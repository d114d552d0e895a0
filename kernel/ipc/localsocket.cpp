// The local stream socket: connecting with a time-out, listening under this user's
// folder and file rules, accepting clients.
#include "kernel/ipc/localsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/ipc/ipc_internal.h"
#include "ruv/ipc.h"
#include "ruv/post.h"

namespace ruvipc {

namespace {

bool make_address(const std::string &path, sockaddr_un &address)
{
    if (path.empty() || path.size() > RUV_LOCALSOCKET_PATH_MAX) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int new_socket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void set_buffers(int fd)
{
    const int size = 65536;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// True when something accepts connections at the path.
bool someone_listens(const sockaddr_un &address)
{
    const int fd = new_socket();
    if (fd < 0) return true;  // cannot tell: leave the file alone
    const int r = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int err = errno;
    ::close(fd);
    return r == 0 || (err != ECONNREFUSED && err != ENOENT);
}

}  // namespace

LocalSocket::LocalSocket(int accepted) : fd_(accepted), connected_(accepted >= 0) {}

LocalSocket::~LocalSocket()
{
    close();
}

bool LocalSocket::connect(const std::string &path, int timeout_ms)
{
    close();
    sockaddr_un address{};
    if (!make_address(path, address)) return false;
    const int fd = new_socket();
    if (fd < 0) return false;
    const int was = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, was | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        pollfd p{fd, POLLOUT, 0};
        r = -1;
        if (poll(&p, 1, timeout_ms) > 0) {
            int err = 0;
            socklen_t size = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) == 0 && err == 0) r = 0;
        }
    }
    if (r != 0) {
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, was);
    set_buffers(fd);
    fd_ = fd;
    connected_ = true;
    return true;
}

bool LocalSocket::createListener(const std::string &path)
{
    close();
    sockaddr_un address{};
    if (!make_address(path, address)) return false;
    if (!ensure_private_folder(folder_of(path), "tcpconnection")) return false;

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        // Only a socket of this user that nobody listens on any more is ours to remove.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid() || someone_listens(address)) return false;
        if (unlink(path.c_str()) != 0) return false;
    }

    const int fd = new_socket();
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, 128) != 0) {
        ::close(fd);
        unlink(path.c_str());
        return false;
    }
    fd_ = fd;
    stopping_.store(false, std::memory_order_release);
    listener_ = true;
    connected_ = true;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

std::unique_ptr<LocalSocket> LocalSocket::waitForNextConnection()
{
    if (!listener_ || fd_ < 0) return nullptr;
    // Short waits, so that a shutdown from another thread is seen whatever the
    // system does with a blocked accept.
    while (!stopping_.load(std::memory_order_acquire)) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return nullptr;
        if (ready <= 0) continue;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            set_buffers(client);
            return std::unique_ptr<LocalSocket>(new LocalSocket(client));
        }
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) return nullptr;
    }
    return nullptr;
}

void LocalSocket::shutdown()
{
    stopping_.store(true, std::memory_order_release);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void LocalSocket::close()
{
    if (fd_ < 0) return;
    if (listener_) {
        // The file is removed only while it is still the one this socket made.
        struct stat st {};
        if (lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
            unlink(path_.c_str());
    }
    ::close(fd_);
    fd_ = -1;
    connected_ = false;
    listener_ = false;
    path_.clear();
}

}  // namespace ruvipc
