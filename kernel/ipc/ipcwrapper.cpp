// The inter-process message wrapper ("ipcwrapper"): a message connection of the
// toolkit to a TCP port of this machine whose incoming messages reach the owner
// object on the main thread; and the registration of the two network classes.
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/ipc/ipc_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

void jurl_initclass();

using ruvipc::as_method;

namespace {

struct t_ipcwrapper;

class WrapperConnection : public juce::InterprocessConnection {
public:
    WrapperConnection(t_ipcwrapper *wrapper, object *owner, long port)
        : juce::InterprocessConnection(true, RUV_IPCWRAPPER_MAGIC),
          wrapper_(wrapper),
          owner_(owner),
          port_(port)
    {
    }
    // Disconnects while this class is still whole, since the base class delivers its callbacks
    // through the overrides below.
    ~WrapperConnection() override { disconnect(); }

    bool connect()
    {
        // Blocks the caller for up to 2000 ms. The result is stored at once because connectionMade
        // arrives separately, through the message thread.
        connected_ = connectToSocket("localhost", (int)port_, 2000);
        return connected_;
    }
    bool connected() const { return connected_; }

    void connectionMade() override
    {
        connected_ = true;
        cpost("WrapperInterprocessConnection(%p): RUV SIDE connection made %d\n", static_cast<void *>(this),
              (int)port_);
    }
    void connectionLost() override
    {
        connected_ = false;
        cpost("WrapperInterprocessConnection(%p): RUV SIDE connection lost %d\n", static_cast<void *>(this),
              (int)port_);
    }
    void messageReceived(const juce::MemoryBlock &message) override
    {
        if (owner_)
            object_method(owner_, gensym("handlemessage"), wrapper_, const_cast<void *>(message.getData()),
                          (void *)(intptr_t)message.getSize());
    }

private:
    t_ipcwrapper *wrapper_;
    // A plain pointer that is not owned: the owner must stay alive as long as messages can arrive.
    // Null is allowed and drops them.
    object *owner_;
    long port_;
    std::atomic<bool> connected_{false};
};

struct t_ipcwrapper {
    object ob;
    WrapperConnection *connection;
};

ruvclass *g_class = nullptr;

void *wrapper_new(object *owner, long port)
{
    return ipcwrapper_new(owner, port);
}

void wrapper_free(t_ipcwrapper *x)
{
    // The connection points back to this object, so it has to be gone before the object's memory
    // is released.
    delete x->connection;
    x->connection = nullptr;
}

long wrapper_connect(t_ipcwrapper *x)
{
    return x->connection && x->connection->connect() ? 1 : 0;
}

void wrapper_sendmessage(t_ipcwrapper *x, const char *text)
{
    if (!x->connection || !text) return;
    // A lost or never made connection is tried again here, so sending can block for the connect
    // timeout; if that fails the message is dropped.
    if (!x->connection->connected() && !x->connection->connect()) return;
    // The closing zero is sent too: "hi" goes out as three bytes.
    x->connection->sendMessage(juce::MemoryBlock(text, std::strlen(text) + 1));
}

void wrapper_disconnect(t_ipcwrapper *x)
{
    if (x->connection) x->connection->disconnect();
}

}  // namespace

object *ipcwrapper_new(object *owner, long port)
{
    jipcwrapper_initclass();
    auto *x = static_cast<t_ipcwrapper *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->connection = new WrapperConnection(x, owner, port);
    // The result is ignored on purpose of the return value: the object is returned even when
    // nothing listens on the port, and a later connect or sendmessage tries again.
    x->connection->connect();
    return reinterpret_cast<object *>(x);
}

void jipcwrapper_initclass(void)
{
    static std::once_flag once;
    // Concurrent first callers wait until the block is done, so g_class is set for each of them on
    // return. ipcwrapper_new relies on this before it allocates.
    std::call_once(once, [] {
        jurl_initclass();
        ruvclass *c = class_new("ipcwrapper", as_method(wrapper_new), as_method(wrapper_free),
                                (long)sizeof(t_ipcwrapper), nullptr, atomtype_cant, 0);
        class_addmethod(c, as_method(wrapper_connect), "connect", atomtype_cant, 0);
        class_addmethod(c, as_method(wrapper_sendmessage), "sendmessage", atomtype_cant, 0);
        class_addmethod(c, as_method(wrapper_disconnect), "disconnect", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_class = c;
    });
}
