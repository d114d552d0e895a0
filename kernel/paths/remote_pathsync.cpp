// The remote path synchronisation client: when another process of the system runs
// beside this one (a host and its device editor), path changes here are sent there.
// The remote object is got once, by a name kept here, and reused for every
// notification. The remote-call layer registers how to reach the other process.
#include <mutex>

#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kRemoteName = "ruvpathsync";

struct PathSync {
    std::mutex lock;
    pathsync_transport transport{};
    bool have_transport = false;
    void *remote = nullptr;
};

PathSync &sync()
{
    static PathSync s;
    return s;
}

}  // namespace

void remoteruvpathsync_settransport(const pathsync_transport *transport)
{
    PathSync &s = sync();
    std::lock_guard guard(s.lock);
    s.have_transport = transport && transport->remoteurl && transport->get && transport->method_typed;
    s.transport = s.have_transport ? *transport : pathsync_transport{};
    s.remote = nullptr;
}

long remoteruvpathsync_gettransport(pathsync_transport *out)
{
    if (!out) return 0;
    PathSync &s = sync();
    std::lock_guard guard(s.lock);
    *out = s.transport;
    return s.have_transport ? 1 : 0;
}

void *remoteruvpathsync_getremoteobject(void)
{
    PathSync &s = sync();
    std::lock_guard guard(s.lock);
    if (s.remote || !s.have_transport) return s.remote;
    const char *address = s.transport.remoteurl();
    if (!address || !*address) return nullptr;
    s.remote = s.transport.get(address, gensym(kRemoteName));
    return s.remote;
}

long remoteruvpathsync_notify(symbol *message, const char *pathname, long value)
{
    if (!message || !pathname) return -1;
    void *remote = remoteruvpathsync_getremoteobject();
    pathsync_transport transport;
    {
        PathSync &s = sync();
        std::lock_guard guard(s.lock);
        if (!remote || !s.have_transport) return -1;
        transport = s.transport;
    }
    atom av[2];
    av[0].type = atomtype_sym;
    av[0].value.v_sym = gensym(pathname);
    av[1].type = atomtype_long;
    av[1].value.v_long = value;
    atom result{};
    return transport.method_typed(remote, message, 2, av, &result);
}

void remoteruvpathsync_reset(void)
{
    PathSync &s = sync();
    std::lock_guard guard(s.lock);
    s.remote = nullptr;
}
