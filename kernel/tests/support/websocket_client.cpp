// The tests' web-socket client: a blocking socket on the loopback address, masked
// client frames, whole server frames.
#include "websocket_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace ruvtest {

// Each early return leaves `status_` at 0, so a socket, connect or send failure reads to the
// caller as a server that gave no answer. Nothing is thrown, and the destructor still closes
// whatever descriptor was opened.
WebSocketClient::WebSocketClient(long port, const std::string &path, const std::string &origin,
                                 int timeout_ms, int receive_buffer)
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    // Set before `connect`, because TCP settles the window it offers from the buffer size while
    // connecting.
    if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 µs.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    request += "\r\n";
    if (!send_raw(request)) return;
    std::string head;
    char c;
    // One byte at a time, so that reading stops exactly behind the blank line and a frame the
    // server sends straight after its answer stays in the socket for `read_frame`.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (recv(fd_, &c, 1, 0) != 1) break;
        head.push_back(c);
    }
    // The number starts behind the nine characters of "HTTP/1.1 ", so "HTTP/1.1 101 ..." gives
    // 101.
    if (head.rfind("HTTP/1.1 ", 0) == 0) status_ = std::atoi(head.c_str() + 9);
}

WebSocketClient::~WebSocketClient()
{
    if (fd_ >= 0) close(fd_);
}

bool WebSocketClient::send_raw(const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // `send` may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into a false return, where SIGPIPE would end the whole test program.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool WebSocketClient::send_frame(int opcode, const std::string &payload, bool fin)
{
    std::string f;
    // A whole text message starts with 0x81, an unfinished one with 0x01.
    f.push_back(static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0F)));
    const uint64_t n = payload.size();
    // The length takes the shortest of three forms, high byte first, with 0x80 marking the frame
    // as masked. 300 bytes give 0xFE 0x01 0x2C; 65536 bytes need the eight-byte form.
    if (n <= 125) {
        f.push_back(static_cast<char>(0x80 | n));
    } else if (n <= 0xFFFF) {
        f.push_back(static_cast<char>(0x80 | 126));
        f.push_back(static_cast<char>(n >> 8));
        f.push_back(static_cast<char>(n & 0xFF));
    } else {
        f.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) f.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    // The fixed seed gives the same sequence of masks in each run; all clients of the process draw
    // from it.
    static std::mt19937 random(12345);
    unsigned char mask[4];
    for (unsigned char &m : mask) m = static_cast<unsigned char>(random());
    f.append(reinterpret_cast<char *>(mask), 4);
    const size_t at = f.size();
    f += payload;
    for (size_t i = 0; i < payload.size(); ++i) f[at + i] = static_cast<char>(f[at + i] ^ mask[i % 4]);
    return send_raw(f);
}

bool WebSocketClient::read_exact(void *to, size_t n)
{
    auto *p = static_cast<char *>(to);
    while (n && !pending_.empty()) {
        *p++ = pending_.front();
        pending_.erase(0, 1);
        --n;
    }
    while (n) {
        const ssize_t got = recv(fd_, p, n, 0);
        // A negative result, as when the receive timeout runs out, is kept apart from 0, the
        // server's orderly end; `closed_by_server` depends on the difference.
        if (got < 0) timed_out_ = true;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The fields of `f` are filled only once the whole payload is in, so each early return hands back
// opcode -1.
WebSocketFrame WebSocketClient::read_frame()
{
    WebSocketFrame f;
    unsigned char b[2];
    if (fd_ < 0 || !read_exact(b, 2)) return f;
    std::string header(reinterpret_cast<char *>(b), 2);
    uint64_t n = b[1] & 0x7F;
    if (n == 126 || n == 127) {
        unsigned char ext[8];
        const size_t size = n == 126 ? 2 : 8;
        if (!read_exact(ext, size)) return f;
        header.append(reinterpret_cast<char *>(ext), size);
        n = 0;
        for (size_t i = 0; i < size; ++i) n = (n << 8) | ext[i];
    }
    // A length no test sends back means the stream is broken.
    if (n > (uint64_t(64) << 20)) return f;
    std::string payload(n, '\0');
    if (n && !read_exact(payload.data(), n)) return f;
    f.fin = (b[0] & 0x80) != 0;
    f.opcode = b[0] & 0x0F;
    f.header = std::move(header);
    f.payload = std::move(payload);
    return f;
}

std::string WebSocketClient::read_text()
{
    WebSocketFrame f = read_frame();
    return f.opcode == 0x1 ? f.payload : std::string();
}

bool WebSocketClient::closed_by_server()
{
    // Data frames still on their way are read and dropped.
    for (;;) {
        WebSocketFrame f = read_frame();
        if (f.opcode == 0x8) return true;
        if (f.opcode == -1) return !timed_out_;
    }
}

}  // namespace ruvtest
