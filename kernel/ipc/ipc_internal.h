// Shared pieces of the connection classes: the private folder of this user's
// sockets and pipes, byte I/O on socket handles (bounded waits, no SIGPIPE), the
// checks that a peer belongs to this user, the line reader the three classes share
// and the budget of connection threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ruv/core.h"

namespace juce {
class StringPairArray;
}

// A new hash table of the pairs: each name a symbol key, each value a symbol stored
// plain (flag 2).
hashtab *hashtab_fromstringpair(const juce::StringPairArray &pairs);

namespace ruvipc {

// Milliseconds of the monotonic clock.
int64_t now_ms();

// RUV_IPC_FOLDER_PREFIX "." euid.
std::string private_folder();
// Makes the folder 0700 when it is missing; an existing one must be a real folder
// (not a link) of this user without group or other access. On failure one console
// error naming `who` and false.
bool ensure_private_folder(const std::string &folder, const char *who);
// The folder part of a path ("." when it has none).
std::string folder_of(const std::string &path);

// Writes all n bytes (never raising SIGPIPE): n, or -1.
long io_write(int fd, const void *data, long n);
// Reads until n bytes came or the peer closed: the count (short when the peer
// closed), or -1 on an error or when deadline (monotonic ms, 0 = none) passed.
long io_read(int fd, void *buffer, long n, int64_t deadline);
// One recv of at most n bytes after waiting for input: the count, 0 at the end, -1.
long io_read_some(int fd, void *buffer, long n, int64_t deadline);

// True when the peer of a connected socket runs as this process's effective user.
bool local_peer_is_same_user(int fd);
bool tcp_peer_is_same_user(int fd);

// One line byte by byte through readbyte (answers what a one-byte read answers):
// carriage returns skipped, a line feed (and, with zero_ends, a zero byte) ends the
// line; the buffer starts at 256 bytes and doubles; a line longer than
// RUV_IPC_LINE_MAX ends the read with -1. With retry_zero a read of 0 is tried
// again, otherwise it ends the read. The zero-terminated buffer (sysmem) goes to
// *buffer also on failure.
long read_line(const std::function<long(char *)> &readbyte, char **buffer, long *length, bool zero_ends,
               bool retry_zero);

// Runs the task on a connection thread: an idle one kept from earlier tasks, or a
// new one. False (the task is not run) when RUV_IPC_MAX_CONNECTION_THREADS are
// busy or no thread can be made.
bool run_on_connection_thread(std::function<void()> task);

template <typename F>
inline method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace ruvipc
