// Event probes of outlets: which object each probed outlet tells of its messages, the
// copy of the last message sent into the outlet's last-message record, and the queue
// element that brings the news to the main thread. Outlets without a probe never come
// here: the caching bit in their flags keeps them off the fast path only while set.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/outlet_probe.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using namespace ruv_messaging;

namespace {

struct Probe {
    object *probe = nullptr;
    qelem *news = nullptr;
};

std::mutex &table_lock()
{
    static std::mutex m;
    return m;
}

std::unordered_map<outlet *, Probe> &table()
{
    static auto *t = new std::unordered_map<outlet *, Probe>();
    return *t;
}

void tell(object *probe)
{
    if (probe && !object_isnogood(probe)) object_method(probe, gensym("setdata"));
}

void set_probed_bit(outlet *x, bool on)
{
    const char flags = on ? static_cast<char>(x->flags | OUTLET_FLAG_CACHED)
                          : static_cast<char>(x->flags & ~OUTLET_FLAG_CACHED);
    __atomic_store_n(&x->flags, flags, __ATOMIC_RELEASE);
}

}  // namespace

void outlet_seteventprobe(outlet *x, object *probe)
{
    if (!outlet_isoutlet(x)) return;
    qelem *old = nullptr;
    {
        std::lock_guard<std::mutex> hold(table_lock());
        auto it = table().find(x);
        if (it != table().end()) {
            old = it->second.news;
            table().erase(it);
        }
        if (probe) {
            qelem *q = qelem_new(probe, reinterpret_cast<method>(tell));
            if (q) table()[x] = Probe{probe, q};
            probe = q ? probe : nullptr;
        }
        set_probed_bit(x, probe != nullptr);
    }
    if (old) qelem_free(old);
}

object *outlet_geteventprobe(outlet *x)
{
    std::lock_guard<std::mutex> hold(table_lock());
    auto it = table().find(x);
    return it != table().end() ? it->second.probe : nullptr;
}

namespace ruv_messaging {

void outlet_probe_record(outlet *x, symbol *selector, long count, const atom *atoms)
{
    outlet_cache_init();
    systhread_mutex cache = outlet_cache_mutex();
    if (cache) systhread_mutex_lock(cache);
    if (count < 0 || !atoms) count = 0;
    atom *many = nullptr;
    if (count > 1) {
        many = static_cast<atom *>(sysmem_newptr(count * static_cast<long>(sizeof(atom))));
        if (many) std::memcpy(many, atoms, static_cast<size_t>(count) * sizeof(atom));
    }
    if (x->last_atoms) sysmem_freeptr(x->last_atoms);
    x->last_atoms = many;
    x->last_selector = selector;
    if (count == 1) x->last_atom = atoms[0];
    x->last_count = count > 1 && !many ? 0 : count;
    ++x->last_stamp;
    if (cache) systhread_mutex_unlock(cache);
    std::lock_guard<std::mutex> hold(table_lock());
    auto it = table().find(x);
    if (it != table().end() && it->second.news) qelem_set(it->second.news);
}

void outlet_probe_forget(outlet *x)
{
    if (!(x->flags & OUTLET_FLAG_CACHED)) return;
    outlet_seteventprobe(x, nullptr);
}

}  // namespace ruv_messaging
