// Named pipes: the "namedpipeconnection" class (the connection interface over the
// toolkit's NamedPipe, with a listener that takes a client by its first byte) and
// the plain "namedpipewrapper". Every pipe lives in this user's private folder and
// its files are 0600.
#include <juce_core/juce_core.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/ipc/ipc_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using ruvipc::as_method;

namespace {

// The pipe's base path in the private folder (the toolkit adds "_in" and "_out");
// empty, after one console error, when the folder may not be used.
std::string pipe_path(const std::string &name, const char *who)
{
    const std::string folder = ruvipc::private_folder();
    if (name.empty() || !ruvipc::ensure_private_folder(folder, who)) return {};
    return folder + "/" + juce::File::createLegalFileName(juce::String(name)).toStdString();
}

void restrict_files(const std::string &base)
{
    chmod((base + "_in").c_str(), 0600);
    chmod((base + "_out").c_str(), 0600);
}

// A new pipe created under the name: nullptr on failure.
std::unique_ptr<juce::NamedPipe> create_pipe(const std::string &name, bool must_not_exist, const char *who)
{
    const std::string base = pipe_path(name, who);
    if (base.empty()) return nullptr;
    auto pipe = std::make_unique<juce::NamedPipe>();
    if (!pipe->createNewPipe(juce::String(base), must_not_exist)) return nullptr;
    restrict_files(base);
    return pipe;
}

std::unique_ptr<juce::NamedPipe> open_pipe(const std::string &name, const char *who)
{
    const std::string base = pipe_path(name, who);
    if (base.empty()) return nullptr;
    auto pipe = std::make_unique<juce::NamedPipe>();
    if (!pipe->openExisting(juce::String(base))) return nullptr;
    return pipe;
}

// ---- namedpipeconnection ---------------------------------------------------------------

struct t_namedpipeconnection {
    object ob;
    juce::NamedPipe *pipe;
    systhread listenthread;
    std::mutex *mutex;
    std::atomic<char> stop;
    object *handler;
    symbol *pipename;
    char pending;
    char haspending;
    char handleimmediate;
    // A pipe name is one pair of files that every pipe of that name shares: while
    // an accepted client holds it, the listener makes no new pipe that would read
    // the client's bytes. Set by the listener, cleared when the client lets go.
    std::shared_ptr<std::atomic<bool>> *inuse;
};

ruvclass *g_connection_class = nullptr;
ruvclass *g_wrapper_class = nullptr;

void drop_pipe(t_namedpipeconnection *x)
{
    delete x->pipe;
    x->pipe = nullptr;
    if (x->inuse) {
        (*x->inuse)->store(false, std::memory_order_release);
        delete x->inuse;
        x->inuse = nullptr;
    }
}

t_namedpipeconnection *make_connection()
{
    namedpipe_initclass();
    auto *x = static_cast<t_namedpipeconnection *>(object_alloc(g_connection_class));
    if (x) x->mutex = new std::mutex;
    return x;
}

void *npc_new(symbol *, long, atom *)
{
    return make_connection();
}

long npc_stoplistening(t_namedpipeconnection *x);

void npc_free(t_namedpipeconnection *x)
{
    npc_stoplistening(x);
    drop_pipe(x);
    delete x->mutex;
    x->mutex = nullptr;
}

long npc_connect(t_namedpipeconnection *x, symbol *name)
{
    if (!name) return -1;
    drop_pipe(x);
    auto pipe = open_pipe(name->name, "namedpipeconnection");
    if (!pipe) return -1;
    x->pipe = pipe.release();
    return 0;
}

long npc_disconnect(t_namedpipeconnection *x)
{
    if (!x->pipe) return -1;
    x->pipe->close();
    return 0;
}

long npc_isconnected(t_namedpipeconnection *x)
{
    return x->pipe && x->pipe->isOpen() ? 1 : 0;
}

long npc_write(t_namedpipeconnection *x, const char *data, long length)
{
    if (!x->pipe || !data || length <= 0) return 0;
    return x->pipe->write(data, (int)length, -1);
}

long npc_read(t_namedpipeconnection *x, char *buffer, long length)
{
    if (!buffer || length <= 0) return 0;
    if (!x->pipe) return -1;
    if (!x->haspending) return x->pipe->read(buffer, (int)length, -1);
    x->haspending = 0;
    buffer[0] = x->pending;
    long count = 1;
    if (length > 1) {
        const int more = x->pipe->read(buffer + 1, (int)(length - 1), 1);
        if (more > 0) count += more;
    }
    return count;
}

long npc_readline(t_namedpipeconnection *x, char **buffer, long *length)
{
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!npc_isconnected(x)) return -1;
    return ruvipc::read_line([x](char *c) { return npc_read(x, c, 1); }, buffer, length, false, false);
}

void npc_waitforclientdisconnect(t_namedpipeconnection *x)
{
    while (npc_isconnected(x)) {
        char c;
        if (npc_read(x, &c, 1) <= 0) break;
    }
}

void hand_over(t_namedpipeconnection *x, t_namedpipeconnection *client)
{
    if (x->handleimmediate) {
        object_method(x->handler, gensym("handleconnection"), client);
        return;
    }
    object *handler = x->handler;
    if (!ruvipc::run_on_connection_thread(
            [handler, client] { object_method(handler, gensym("handleconnection"), client); })) {
        cpost("namedpipeconnection: too many connections at once, closing one\n");
        object_free(client);
    }
}

void *npc_listenthread(void *arg)
{
    auto *x = static_cast<t_namedpipeconnection *>(arg);
    auto inuse = std::make_shared<std::atomic<bool>>(false);
    while (!x->stop.load(std::memory_order_acquire)) {
        if (inuse->load(std::memory_order_acquire)) {
            systhread_sleep(5);
            continue;
        }
        auto pipe = create_pipe(x->pipename->name, false, "namedpipeconnection");
        if (!pipe) {
            systhread_sleep(5);
            continue;
        }
        t_namedpipeconnection *client = make_connection();
        if (!client) break;
        client->handler = x->handler;
        client->pipe = pipe.get();
        {
            std::lock_guard guard(*x->mutex);
            delete x->pipe;
            x->pipe = pipe.release();
        }
        if (x->stop.load(std::memory_order_acquire)) {
            client->pipe = nullptr;
            object_free(client);
            break;
        }
        char first = 0;
        if (x->pipe->read(&first, 1, -1) == 1 && !x->stop.load(std::memory_order_acquire)) {
            std::lock_guard guard(*x->mutex);
            x->pipe = nullptr;  // the client owns it now
            client->pending = first;
            client->haspending = 1;
            inuse->store(true, std::memory_order_release);
            client->inuse = new std::shared_ptr<std::atomic<bool>>(inuse);
        } else {
            client->pipe = nullptr;
            object_free(client);
            continue;
        }
        hand_over(x, client);
    }
    return nullptr;
}

long npc_startlistening(t_namedpipeconnection *x, long argc, atom *argv)
{
    if (argc < 2 || !argv) return -1;
    npc_stoplistening(x);
    x->stop.store(0, std::memory_order_release);
    symbol *name = atom_getsym(argv);
    if (!name || !name->name[0]) return -1;
    if (pipe_path(name->name, "namedpipeconnection").empty()) return -1;
    x->pipename = name;
    x->handler = static_cast<object *>(atom_getobj(argv + 1));
    const long err = systhread_create(npc_listenthread, x, 0, 0, 0, &x->listenthread);
    if (err != 0) x->listenthread = nullptr;
    return err;
}

long npc_stoplistening(t_namedpipeconnection *x)
{
    if (!x->listenthread) return 0;
    x->stop.store(1, std::memory_order_release);
    {
        std::lock_guard guard(*x->mutex);
        if (x->pipe) x->pipe->close();
    }
    unsigned int result = 0;
    systhread_join(x->listenthread, &result);
    x->listenthread = nullptr;
    std::lock_guard guard(*x->mutex);
    drop_pipe(x);
    return 0;
}

// ---- namedpipewrapper ---------------------------------------------------------------------

struct t_namedpipewrapper {
    object ob;
    juce::NamedPipe *pipe;
};

void *npw_new(symbol *, long, atom *)
{
    namedpipe_initclass();
    return object_alloc(g_wrapper_class);
}

void npw_free(t_namedpipewrapper *x)
{
    delete x->pipe;
    x->pipe = nullptr;
}

long npw_createnewpipe(t_namedpipewrapper *x, symbol *name)
{
    return namedpipewrapper_createnewpipe_flags(reinterpret_cast<object *>(x), name, 0);
}

long npw_openexisting(t_namedpipewrapper *x, symbol *name)
{
    if (!name) return -1;
    delete x->pipe;
    x->pipe = open_pipe(name->name, "namedpipewrapper").release();
    return x->pipe ? 0 : -1;
}

long npw_isopen(t_namedpipewrapper *x)
{
    return x->pipe && x->pipe->isOpen() ? 1 : 0;
}

long npw_close(t_namedpipewrapper *x)
{
    if (!x->pipe) return -1;
    x->pipe->close();
    return 0;
}

long npw_write(t_namedpipewrapper *x, const char *data, long length, long timeout)
{
    if (!x->pipe || !data || length <= 0) return 0;
    return x->pipe->write(data, (int)length, (int)timeout);
}

long npw_read(t_namedpipewrapper *x, char *buffer, long length, long timeout)
{
    if (!buffer || length <= 0) return -1;
    if (!x->pipe) return -1;
    return x->pipe->read(buffer, (int)length, (int)timeout);
}

long npw_readline(t_namedpipewrapper *x, char **buffer, long *length, long timeout)
{
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!npw_isopen(x)) return -1;
    juce::NamedPipe *pipe = x->pipe;
    // A time-out reads as 0 and is tried again; only an error ends the line.
    return ruvipc::read_line(
        [pipe, timeout](char *c) {
            if (!pipe->isOpen()) return -1L;
            const int r = pipe->read(c, 1, (int)timeout);
            return r < 0 && timeout >= 0 ? 0L : (long)r;
        },
        buffer, length, true, true);
}

}  // namespace

void namedpipe_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        symbol *nobox = gensym("nobox");
        ruvclass *c = class_new("namedpipeconnection", as_method(npc_new), as_method(npc_free),
                                (long)sizeof(t_namedpipeconnection), nullptr, atomtype_gimme, 0);
        class_addmethod(c, as_method(npc_connect), "connect", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_disconnect), "disconnect", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_startlistening), "startlistening", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_stoplistening), "stoplistening", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_isconnected), "isconnected", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_write), "write", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_read), "read", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_readline), "readline", atomtype_cant, 0);
        class_addmethod(c, as_method(npc_waitforclientdisconnect), "waitforclientdisconnect", atomtype_cant,
                        0);
        class_addattr(c, attr_offset_new("handleimmediate", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(t_namedpipeconnection, handleimmediate)));
        class_register(nobox, c);
        g_connection_class = c;

        ruvclass *w = class_new("namedpipewrapper", as_method(npw_new), as_method(npw_free),
                                (long)sizeof(t_namedpipewrapper), nullptr, atomtype_gimme, 0);
        class_addmethod(w, as_method(npw_createnewpipe), "createnewpipe", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_openexisting), "openexisting", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_isopen), "isopen", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_close), "close", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_write), "write", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_read), "read", atomtype_cant, 0);
        class_addmethod(w, as_method(npw_readline), "readline", atomtype_cant, 0);
        class_register(nobox, w);
        g_wrapper_class = w;
    });
}

long namedpipewrapper_createnewpipe_flags(object *wrapper, symbol *name, long flags)
{
    if (!wrapper || !name || object_classname(wrapper) != gensym("namedpipewrapper")) return -1;
    auto *x = reinterpret_cast<t_namedpipewrapper *>(wrapper);
    delete x->pipe;
    x->pipe = create_pipe(name->name, (flags & 1) != 0, "namedpipewrapper").release();
    return x->pipe ? 0 : -1;
}
