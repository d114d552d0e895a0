// The remote-object protocol on the wire: one text line per request or answer
// ("remote ", optional flags and content length, "message ", the selector and the
// quoted argument text with its zero byte, CR LF), optionally followed by a block of
// raw bytes. The writer and the reader talk to a connection object only through its
// "write", "read", "readline" and "disconnect" messages. Also the protocol trace.
#include <sys/time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/ipc/remote_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

std::atomic<long> g_debug{0};

long send_bytes(object *connection, const char *data, long length)
{
    const long written = (long)(intptr_t)object_method(connection, remote_syms().write, data, length);
    return written == length ? 0 : -1;
}

// "name " at text: the position behind it, or null.
const char *behind(const char *text, const char *name)
{
    const size_t n = std::strlen(name);
    return std::strncmp(text, name, n) == 0 ? text + n : nullptr;
}

// Reads the whole announced block: false when the connection gave less.
bool read_block(object *connection, char *block, long length)
{
    long got = 0;
    while (got < length) {
        const long r =
            (long)(intptr_t)object_method(connection, remote_syms().read, block + got, length - got);
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

// A peer that sent something unreadable gets no more of our time.
long refuse(object *connection, char *line)
{
    if (line) sysmem_freeptr(line);
    object_method(connection, remote_syms().disconnect);
    return -1;
}

}  // namespace

const RemoteSyms &remote_syms()
{
    static const RemoteSyms syms = [] {
        RemoteSyms s{};
        s.object_new_typed = gensym("object_new_typed");
        s.object_get = gensym("object_get");
        s.object_free = gensym("object_free");
        s.object_method_typed = gensym("object_method_typed");
        s.object_attr_setvalueof = gensym("object_attr_setvalueof");
        s.object_attr_getvalueof = gensym("object_attr_getvalueof");
        s.object_new_typed_response = gensym("object_new_typed_response");
        s.object_get_response = gensym("object_get_response");
        s.object_free_response = gensym("object_free_response");
        s.object_method_typed_response = gensym("object_method_typed_response");
        s.object_attr_setvalueof_response = gensym("object_attr_setvalueof_response");
        s.object_attr_getvalueof_response = gensym("object_attr_getvalueof_response");
        s.tcpconnection = gensym("tcpconnection");
        s.namedpipeconnection = gensym("namedpipeconnection");
        s.readline = gensym("readline");
        s.isconnected = gensym("isconnected");
        s.deserializeblob = gensym("deserializeblob");
        s.serializeblob = gensym("serializeblob");
        s.write = gensym("write");
        s.read = gensym("read");
        s.disconnect = gensym("disconnect");
        s.connect = gensym("connect");
        s.nobox = gensym("nobox");
        return s;
    }();
    return syms;
}

void ruvremote_initsyms(void)
{
    (void)remote_syms();
}

void ruvremote_setdebug(long on)
{
    g_debug.store(on ? 1 : 0, std::memory_order_relaxed);
}

long ruvremote_getdebug(void)
{
    return g_debug.load(std::memory_order_relaxed);
}

void ruvremote_cpost(long indent, const char *format, ...)
{
    if (!g_debug.load(std::memory_order_relaxed) || !format) return;
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    timeval now{};
    gettimeofday(&now, nullptr);
    std::string prefix(64, '\0');
    const int n =
        std::snprintf(prefix.data(), prefix.size(), "RUV (%ld.%6ld): ", (long)now.tv_sec, (long)now.tv_usec);
    prefix.resize(n > 0 ? (size_t)n : 0);
    for (long i = 0; i < indent; ++i) prefix += "  ";
    cpost("%s%s", prefix.c_str(), message);
}

long ruvremote_sendmessage(object *connection, symbol *selector, long argc, atom *argv, long flags,
                           long content_length, const char *content)
{
    if (!connection || !selector) return -1;
    const bool with_content = content_length > 0 && content;
    std::string header = "remote ";
    if (flags) header += "flags " + std::to_string(flags) + " ";
    if (with_content) header += "content-length " + std::to_string(content_length) + " ";
    header += "message ";
    header += selector->name;

    char *text = nullptr;
    long size = 0;
    if (argc > 0 && argv && atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_SYM_FORCE_QUOTE) != 0) {
        text = nullptr;
        size = 0;
    }
    if (text) header += " ";
    // The header is built in a buffer of 2,048 bytes: one that does not fit is not
    // sent at all, rather than cut.
    if ((long)header.size() > RUVREMOTE_HEADER_MAX) {
        if (text) sysmem_freeptr(text);
        ruvremote_cpost(0, "ruvremote_sendmessage: header too long\n");
        return -1;
    }
    ruvremote_cpost(0, "ruvremote_sendmessage: (%s thread) [%s%s]\n",
                    systhread_ismainthread() ? "main" : "secondary", header.c_str(), text ? text : "");

    long err = send_bytes(connection, header.data(), (long)header.size());
    if (!err && text) err = send_bytes(connection, text, size);
    if (!err) err = send_bytes(connection, "\r\n", 2);
    if (!err && with_content) err = send_bytes(connection, content, content_length);
    if (!err && with_content) err = send_bytes(connection, "\r\n", 2);
    if (text) sysmem_freeptr(text);
    ruvremote_cpost(0, "ruvremote_sendmessage: out err=%d\n", (int)err);
    return err;
}

long ruvremote_doreadmessage(object *connection, symbol **selector, long *argc, atom **argv, long *flags,
                             long *content_length, char **content)
{
    if (!connection || !selector) return -1;
    *selector = nullptr;
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (flags) *flags = 0;
    if (content_length) *content_length = 0;
    if (content) *content = nullptr;

    const RemoteSyms &s = remote_syms();
    char *line = nullptr;
    long length = 0;
    for (;;) {
        line = nullptr;
        length = 0;
        const long r = (long)(intptr_t)object_method(connection, s.readline, &line, &length);
        if (r != 0) {
            if (line) sysmem_freeptr(line);
            return r < 0 ? r : -1;
        }
        if (length > 0) break;
        if (line) sysmem_freeptr(line);
    }

    const char *at = std::strstr(line, "remote ");
    if (!at) return refuse(connection, line);
    at += 7;
    long flag_word = 0, block = 0;
    if (const char *p = behind(at, "flags ")) {
        char *end = nullptr;
        flag_word = std::strtol(p, &end, 10);
        const char *blank = std::strchr(end, ' ');
        if (end == p || !blank) return refuse(connection, line);
        at = blank + 1;
    }
    if (const char *p = behind(at, "content-length ")) {
        char *end = nullptr;
        block = std::strtol(p, &end, 10);
        if (end == p) return refuse(connection, line);
        at = end;
    }
    const char *message = std::strstr(at, "message ");
    if (!message) return refuse(connection, line);
    // A block too big to hold is refused before a byte of it is read.
    if (block > RUVREMOTE_CONTENT_MAX) return refuse(connection, line);

    const char *name = message + 8;
    const char *name_end = std::strchr(name, ' ');
    const size_t name_length = name_end ? (size_t)(name_end - name) : std::strlen(name);
    std::string selector_name(name, name_length > RUVREMOTE_HEADER_MAX ? RUVREMOTE_HEADER_MAX : name_length);

    long count = 0;
    atom *atoms = nullptr;
    if (argc && argv && name_end) atom_setparse(&count, &atoms, name_end + 1);
    sysmem_freeptr(line);

    char *bytes = nullptr;
    if (block > 0) {
        bytes = static_cast<char *>(sysmem_newptr(block));
        if (!bytes || !read_block(connection, bytes, block)) {
            if (bytes) sysmem_freeptr(bytes);
            if (atoms) sysmem_freeptr(atoms);
            return refuse(connection, nullptr);
        }
    }

    *selector = gensym(selector_name.c_str());
    if (argc && argv) {
        *argc = count;
        *argv = atoms;
    }
    if (flags) *flags = flag_word;
    if (content_length) *content_length = block > 0 ? block : 0;
    if (content)
        *content = bytes;
    else if (bytes)
        sysmem_freeptr(bytes);
    return 0;
}
