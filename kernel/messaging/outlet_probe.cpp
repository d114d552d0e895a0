// Event probes of outlets: which object each probed outlet tells of its messages, the
// copy of the last message sent into the outlet's last-message record, and the queue
// element that brings the news to the main thread. Outlets without a probe never come
// here: the caching bit in their flags keeps them off the fast path only while set.
#include <atomic>
#include <cstring>
#include <vector>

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

// Few outlets are probed at once (one cord per canvas under the mouse): a short list,
// read and changed under the last-message lock that a recording holds anyway.
struct Probe {
    outlet *out = nullptr;
    object *probe = nullptr;
    qelem *news = nullptr;
    // Set by a recording, cleared when the main thread tells the probe: one queue
    // element call however many messages pass in between.
    std::atomic<bool> pending{false};
};

std::vector<Probe *> &probes()
{
    static auto *list = new std::vector<Probe *>();
    return *list;
}

void tell(Probe *p)
{
    p->pending.store(false, std::memory_order_release);
    if (p->probe && !object_isnogood(p->probe)) object_method(p->probe, gensym("setdata"));
}

void set_caching(outlet *x, bool on)
{
    const char flags = on ? static_cast<char>(x->flags | OUTLET_FLAG_CACHED)
                          : static_cast<char>(x->flags & ~OUTLET_FLAG_CACHED);
    __atomic_store_n(&x->flags, flags, __ATOMIC_RELEASE);
}

struct CacheLock {
    systhread_mutex m;
    CacheLock() : m((outlet_cache_init(), outlet_cache_mutex()))
    {
        if (m) systhread_mutex_lock(m);
    }
    ~CacheLock()
    {
        if (m) systhread_mutex_unlock(m);
    }
};

Probe *find(outlet *x)
{
    for (Probe *p : probes())
        if (p->out == x) return p;
    return nullptr;
}

}  // namespace

void outlet_seteventprobe(outlet *x, object *probe)
{
    if (!outlet_isoutlet(x)) return;
    Probe *old = nullptr;
    Probe *made = probe ? new Probe() : nullptr;
    if (made) {
        made->out = x;
        made->probe = probe;
        made->news = qelem_new(made, reinterpret_cast<method>(tell));
        if (!made->news) {
            delete made;
            made = nullptr;
        }
    }
    {
        CacheLock hold;
        std::vector<Probe *> &list = probes();
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)->out == x) {
                old = *it;
                list.erase(it);
                break;
            }
        if (made) list.push_back(made);
        set_caching(x, made != nullptr);
    }
    if (old) {
        qelem_free(old->news);
        delete old;
    }
}

object *outlet_geteventprobe(outlet *x)
{
    CacheLock hold;
    Probe *p = find(x);
    return p ? p->probe : nullptr;
}

namespace ruv_messaging {

void outlet_probe_record(outlet *x, symbol *selector, long count, const atom *atoms)
{
    if (count < 0 || !atoms) count = 0;
    {
        CacheLock hold;
        atom *many = x->last_atoms;
        if (count > 1) {
            // The record's block is kept while lists fit in it.
            if (!many || x->last_count < count) {
                if (many) sysmem_freeptr(many);
                many = static_cast<atom *>(sysmem_newptr(count * static_cast<long>(sizeof(atom))));
            }
            if (many) std::memcpy(many, atoms, static_cast<size_t>(count) * sizeof(atom));
        } else if (many) {
            sysmem_freeptr(many);
            many = nullptr;
        }
        x->last_atoms = many;
        x->last_selector = selector;
        if (count == 1) x->last_atom = atoms[0];
        x->last_count = count > 1 && !many ? 0 : count;
        ++x->last_stamp;
        // Set while the lock holds the probe: a probe cleared by another thread frees
        // its queue element only after taking the lock.
        Probe *p = find(x);
        if (p && !p->pending.exchange(true, std::memory_order_acq_rel)) qelem_set(p->news);
    }
}

void outlet_probe_forget(outlet *x)
{
    if (!(x->flags & OUTLET_FLAG_CACHED)) return;
    outlet_seteventprobe(x, nullptr);
}

}  // namespace ruv_messaging
