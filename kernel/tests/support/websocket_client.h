// A small web-socket client for tests: it opens a connection to a server on the
// loopback address, makes the opening handshake (its HTTP status is kept, so a refused
// handshake can be checked), sends client frames (always masked, as a client must) and
// reads server frames whole, with the bytes of their headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvtest {

struct WebSocketFrame {
    bool fin = false;
    int opcode = -1;     // -1: the connection ended before a whole frame came
    std::string header;  // the frame's first bytes up to the payload, as sent
    std::string payload;
};

class WebSocketClient {
public:
    // Connects to 127.0.0.1:port and asks for `path` ("/?token=..."); `origin` empty
    // sends no Origin header. A read waits at most `timeout_ms` before it counts as the
    // connection's end, so a missing frame fails a test instead of hanging it.
    // `receive_buffer` > 0 makes the socket's receive buffer that small, so that a
    // server writing much at once has to wait for the reader part way.
    WebSocketClient(long port, const std::string &path, const std::string &origin = "",
                    int timeout_ms = 20000, int receive_buffer = 0);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient &) = delete;
    WebSocketClient &operator=(const WebSocketClient &) = delete;

    // The handshake's HTTP status (101 when the socket is open), 0 without an answer.
    int status() const { return status_; }
    bool open() const { return status_ == 101; }

    // One masked frame; `fin` false leaves a message unfinished.
    bool send_frame(int opcode, const std::string &payload, bool fin = true);
    bool send_text(const std::string &text) { return send_frame(0x1, text); }
    // Raw bytes, for frames the helper would not make.
    bool send_raw(const std::string &bytes);
    WebSocketFrame read_frame();
    // The next frame's payload when it is text, else empty.
    std::string read_text();
    // Whether the server closes the connection: reads frames until a close frame or the
    // end of the stream; false when the wait runs out first.
    bool closed_by_server();

private:
    bool read_exact(void *to, size_t n);
    int fd_ = -1;
    int status_ = 0;
    bool timed_out_ = false;
    std::string pending_;  // bytes read past the handshake
};

}  // namespace ruvtest
