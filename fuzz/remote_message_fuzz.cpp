// Fuzz target of the remote-object protocol's reader: any bytes arrive on a
// connection in memory and are read as messages until the reader gives up; every
// message read is written again and must read back as the same selector, flags,
// atoms and content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The bytes of one connection: reads take from input, writes go to output.
struct t_memconn {
    object ob;
    std::string *input;
    size_t at;
    std::string *output;
};

ruvclass *g_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

long m_write(t_memconn *x, const char *data, long length)
{
    x->output->append(data, (size_t)length);
    return length;
}

long m_read(t_memconn *x, char *buffer, long length)
{
    const long left = (long)(x->input->size() - x->at);
    const long n = length < left ? length : left;
    std::memcpy(buffer, x->input->data() + x->at, (size_t)n);
    x->at += (size_t)n;
    return n;
}

long m_readline(t_memconn *x, char **buffer, long *length)
{
    std::string line;
    long result = -1;
    while (x->at < x->input->size()) {
        const char c = (*x->input)[x->at++];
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

long m_disconnect(t_memconn *x)
{
    x->at = x->input->size();
    return 0;
}

t_memconn *new_connection(std::string *input, std::string *output)
{
    auto *x = static_cast<t_memconn *>(object_alloc(g_class));
    x->input = input;
    x->at = 0;
    x->output = output;
    return x;
}

struct Message {
    symbol *selector = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    long flags = 0;
    long content_length = 0;
    char *content = nullptr;
    long read(object *connection)
    {
        return ruvremote_doreadmessage(connection, &selector, &argc, &argv, &flags, &content_length,
                                       &content);
    }
    ~Message()
    {
        if (argv) sysmem_freeptr(argv);
        if (content) sysmem_freeptr(content);
    }
};

// Two atom lists that print the same text: floats are written with six decimals,
// so only the texts are compared.
std::string text_of(long argc, atom *argv)
{
    if (argc == 0) return "";
    char *text = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &text, 4);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    g_class = class_new("fuzz_memconn", nullptr, nullptr, (long)sizeof(t_memconn), nullptr, 0, 0);
    class_addmethod(g_class, as_method(m_write), "write", atomtype_cant, 0);
    class_addmethod(g_class, as_method(m_read), "read", atomtype_cant, 0);
    class_addmethod(g_class, as_method(m_readline), "readline", atomtype_cant, 0);
    class_addmethod(g_class, as_method(m_disconnect), "disconnect", atomtype_cant, 0);
    class_register(gensym("nobox"), g_class);
    std::atexit(ruv_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string unused;
    t_memconn *in = new_connection(&input, &unused);
    for (int messages = 0; messages < 64; ++messages) {
        Message m;
        const size_t before = in->at;
        if (m.read(reinterpret_cast<object *>(in)) != 0) {
            if (m.selector || m.argv || m.content) abort();
            break;
        }
        if (!m.selector || in->at == before) abort();
        if (m.content_length < 0 || m.content_length > RUVREMOTE_CONTENT_MAX) abort();
        if (std::strlen(m.selector->name) > RUVREMOTE_HEADER_MAX) abort();

        // Written again, the message reads back the same (when its header fits).
        std::string frame, none;
        t_memconn *out = new_connection(&none, &frame);
        const long sent = ruvremote_sendmessage(reinterpret_cast<object *>(out), m.selector, m.argc, m.argv,
                                                m.flags, m.content_length, m.content);
        object_free(out);
        if (sent != 0) continue;
        t_memconn *back = new_connection(&frame, &none);
        Message again;
        const long r = again.read(reinterpret_cast<object *>(back));
        object_free(back);
        // A selector holding what the reader looks for ("remote ", a blank) has no
        // fixed point; the others must come back whole.
        if (std::strchr(m.selector->name, ' ') || std::strstr(m.selector->name, "remote")) continue;
        if (r != 0 || again.selector != m.selector || again.flags != m.flags ||
            again.content_length != m.content_length)
            abort();
        if (m.content_length > 0 && std::memcmp(again.content, m.content, (size_t)m.content_length) != 0)
            abort();
        if (text_of(again.argc, again.argv) != text_of(m.argc, m.argv)) abort();
    }
    object_free(in);
    return 0;
}
