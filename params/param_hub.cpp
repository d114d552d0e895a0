// The parameter hub of a hub holder patcher: its registry of parameters by long
// name, the ordered list it gathers from it and the numbers it gives the ones a host
// can automate, published to other threads as one set; the lookups by name, the
// value path of a changed parameter, automation from the host with its ticks, the
// cached names and values by box path, and the rule that leaves one hub per holder.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/messaging/notify_batch.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "params/mappings/parameter_map_internal.h"
#include "params/param_internal.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// The bits of the hub's value-changed state.
constexpr int kVisibleChanged = 1, kValueChangedSet = 2;

// Null until param_hub_classinit has registered the class. While it is null, is_hub answers false
// for any object.
ruvclass *g_hub_class = nullptr;

constexpr long kRegistrySlots = 4099;

// Casts a function of any signature to the method type. Lambdas need a leading + at the call,
// which turns them into plain function pointers first.
template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Decides which parameters may get a host number: those with an owner, a numeric type, and both
// bogus and invisible at 0. hub_gather counts with this test and hub_swap numbers with it, so a
// change here affects both.
bool indexable(ParamObject *p)
{
    return p->owner && is_number(p) && p->bogus == 0 && p->invisible == 0;
}

// Sorts by order, then by long name compared as bytes, so parameters with equal order still come
// out the same way each time. With equal orders, B comes before a, since 66 is less than 97.
bool order_less(ParamObject *a, ParamObject *b)
{
    if (a->order != b->order) return a->order < b->order;
    const auto *x = reinterpret_cast<const unsigned char *>(a->longname->name);
    const auto *y = reinterpret_cast<const unsigned char *>(b->longname->name);
    return std::strcmp(reinterpret_cast<const char *>(x), reinterpret_cast<const char *>(y)) < 0;
}

// Takes the registry's non-null values in the table's key order, which is not the parameter order;
// callers that need an order sort the result. The key array is freed here, while the parameters
// are only pointed to.
std::vector<ParamObject *> registry_values(hashtab *names)
{
    std::vector<ParamObject *> out;
    if (!names) return out;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(names, &n, &keys) != RUV_ERR_NONE || !keys) return out;
    for (long i = 0; i < n; ++i) {
        void *v = nullptr;
        if (hashtab_lookup(names, keys[i], &v) == RUV_ERR_NONE && v) out.push_back(static_cast<ParamObject *>(v));
    }
    sysmem_freeptr(keys);
    return out;
}

void notify_clients(Hub *h, symbol *msg, void *data)
{
    object_notify(h, msg, data);
}

void valuechanged_qfn(Hub *h)
{
    // Clears the bits before telling the clients. A change that comes in during the notification
    // then finds the set bit clear and queues another run, so it is not lost. Clients get 1 if a
    // visible parameter changed, otherwise 0.
    const int flag = h->visible_changed->exchange(0, std::memory_order_acq_rel) & kVisibleChanged;
    notify_clients(h, syms().param_valuechanged, reinterpret_cast<void *>(static_cast<intptr_t>(flag)));
}

// The attached flag makes a second call harmless. Members are tested with is_param first, because
// a set can still list a parameter that has since been freed.
void detach_set(Hub *h, HubSet *s)
{
    if (!s || !s->attached) return;
    for (ParamObject *p : s->list)
        if (is_param(O(p))) object_detach_byptr(h, p);
    s->attached = false;
}

void forget_orphan_path(Hub *h, ParamObject *p)
{
    if (!h->orphans) return;
    // Erases the path only if it still leads to this parameter, as a later orphan with the same
    // saved path may have taken the entry over.
    auto at = h->orphans->find(p->savedpath);
    if (at != h->orphans->end() && at->second == p) h->orphans->erase(at);
}

// Takes a freed or orphaned parameter out of the current set (main thread).
void drop_param(Hub *h, ParamObject *p)
{
    HubSet *s = h->sets->current();
    if (!s) return;
    s->list.erase(std::remove(s->list.begin(), s->list.end(), p), s->list.end());
    // Searches by value and not by long name, so an entry kept under an earlier name goes as well.
    for (auto it = s->byname.begin(); it != s->byname.end();)
        it = it->second == p ? s->byname.erase(it) : std::next(it);
    // The slot is emptied, not removed. The positions are the numbers the host uses, so closing
    // the gap would send automation to the wrong parameter: with three slots, dropping number 1
    // leaves number 2 where it was.
    for (auto &q : s->indexed)
        if (q == p) q = nullptr;
    s->filerefs.erase(std::remove(s->filerefs.begin(), s->filerefs.end(), p), s->filerefs.end());
    if (h->selected == p) h->selected = nullptr;
    forget_orphan_path(h, p);
}

void highlander(Hub *h);

// Gives highlander the signature that defer_low calls.
void highlander_deferred(Hub *h, symbol *, long, atom *)
{
    highlander(h);
}

void *hub_new(object *patcher)
{
    auto *h = static_cast<Hub *>(object_alloc(g_hub_class));
    if (!h) return nullptr;
    h->patcher = patcher;
    h->sets = new (std::nothrow) Published<HubSet>();
    h->visible_changed = new (std::nothrow) std::atomic<int>(0);
    h->orphans = new (std::nothrow) std::unordered_map<symbol *, ParamObject *>();
    // Freeing the half-built hub runs hub_free, which must therefore cope with members that are
    // still null.
    if (!h->sets || !h->visible_changed || !h->orphans) {
        object_free(h);
        return nullptr;
    }
    attach(h, patcher);
    parameter_map_initpatcher(patcher);
    h->valuechanged_q = qelem_new(h, M(valuechanged_qfn));
    hub_state_init(h);
    object *pi = nullptr;
    // The plug-in interface and its device are taken up only when the context attribute is 1. A
    // hub without a device publishes its set by itself on a patcher update.
    if (object_obex_lookup(patcher, syms().pluginterface, &pi) == RUV_ERR_NONE && pi &&
        object_attr_getlong(pi, syms().plugcontext) == 1) {
        h->pluginterface = pi;
        object_obex_lookup(patcher, syms().plugdevice, &h->device);
    }
    // Attaching to the registry is what brings the table's new-entry and free-entry messages to
    // hub_notify, where parameters join and leave.
    if (hashtab *names = registry_of(patcher)) {
        attach(h, names);
        h->registry = reinterpret_cast<object *>(names);
    }
    // Outside class loading, the sweep for surplus hubs is put off to the low-priority queue.
    // During loading it is left to the patcher's loadbang_start message; the highlander_scheduled
    // flag keeps the two from both running it.
    if (!eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING)) {
        h->highlander_scheduled = 1;
        object_obex_needsqueuepurge_set(h, 1);
        defer_low(h, M(highlander_deferred), nullptr, 0, nullptr);
    }
    return h;
}

// Undoes what parameter_get_hub_for_patcher set up: the registry and the reverse table kept in the
// registry name's thing. It needs the hub's patcher, so it must run before that pointer is
// cleared.
void delete_hash(Hub *h)
{
    if (!h->patcher) return;
    hashtab *names = registry_of(h->patcher);
    if (!names) return;
    object_obex_chuck(h->patcher, syms()._parameter_hash);
    object_detach_byptr(h, names);
    h->registry = nullptr;
    object_unregister(names);
    symbol *rn = registry_name(h->patcher);
    if (rn->thing) object_free(rn->thing);
    rn->thing = nullptr;
    // Keeps the table's free from touching the parameters: those a hub owns are freed from its set
    // in hub_free.
    hashtab_flags(names, ELEMENT_PLAIN);
    object_free(names);
}

void hub_free(Hub *h)
{
    hub_window_free(h);
    if (h->patcher) object_detach_byptr(h, h->patcher);
    if (h->sets) {
        // Publishing null first means that new readers find no set. The old one stays usable for
        // the detaching and freeing below, until reclaim at the end.
        HubSet *old = h->sets->publish(nullptr);
        hub_swap_remotes(h, old, nullptr);
        detach_set(h, old);
        // Set only when the patcher of a hub holder is freed. In other cases the parameters live
        // on without the hub.
        if (h->owns_parameters && old)
            for (ParamObject *p : old->list)
                if (is_param(O(p))) object_free(p);
        h->sets->reclaim();
        delete h->sets;
    }
    delete h->spare;
    delete h->restore;
    if (h->cached_parameters) object_free(h->cached_parameters);
    if (h->valuechanged_q) qelem_free(h->valuechanged_q);
    hub_state_free(h);
    param_banks_free(h);
    hub_host_free(h);
    delete h->visible_changed;
    delete h->orphans;
}

// Edits the current set in place when the registry gains an entry. A parameter is either known
// already, replaces one with the same long name, or is inserted; a freshly inserted one has no
// host number until the next gather and swap.
void add_parameter(Hub *h, ParamObject *p)
{
    HubSet *s = h->sets->current();
    if (!s) {
        s = new (std::nothrow) HubSet();
        if (!s) return;
        h->sets->publish(s);
    }
    auto known = s->byname.find(p->longname);
    ParamObject *q = known != s->byname.end() ? known->second : nullptr;
    // A name entry counts only while it leads to a live parameter that still has that name. One
    // freed or renamed since is treated as absent.
    if (q && q != p && (!is_param(O(q)) || q->longname != p->longname)) q = nullptr;
    if (q) {
        if (q == p) {
            attach(h, p);
            return;
        }
        // Bogus values 0 and 1 are reported as an error, yet the replacement still goes ahead.
        if (q->bogus == 0 || q->bogus == 1)
            object_error(h->patcher, "attempting to replace a non-bogus object in param_hub_add_parameter!");
        std::replace(s->list.begin(), s->list.end(), q, p);
        // The newcomer takes over the slot and number of the one it replaces, so the host's number
        // keeps working.
        for (auto &r : s->indexed)
            if (r == q) {
                r = p;
                p->index = q->index;
            }
        s->byname[p->longname] = p;
        attach(h, p);
        return;
    }
    if (std::find(s->list.begin(), s->list.end(), p) == s->list.end()) {
        // Inserts before the first entry whose order is not lower: order 2 added to 1, 2, 3 lands
        // right after the 1. Names are not compared here; the full sort comes with the next
        // gather.
        auto at = std::find_if(s->list.begin(), s->list.end(), [&](ParamObject *r) { return r->order >= p->order; });
        s->list.insert(at, p);
    }
    s->byname[p->longname] = p;
    attach(h, p);
}

void prune(Hub *h)
{
    hashtab *names = registry_of(h->patcher);
    if (!names) return;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(names, &n, &keys) != RUV_ERR_NONE || !keys) return;
    // The keys are a separate array, so entries can be taken out of the table during the loop.
    for (long i = 0; i < n; ++i) {
        void *v = nullptr;
        if (hashtab_lookup(names, keys[i], &v) != RUV_ERR_NONE || !v) continue;
        auto *p = static_cast<ParamObject *>(v);
        if (p->bogus != 2 && p->bogus != 3) continue;
        // The parameter leaves the set first, then the registry, and is freed last, so neither
        // names a freed object.
        drop_param(h, p);
        hashtab_chuckkey(names, keys[i]);
        p->regname = syms().empty;
        object_free(p);
    }
    sysmem_freeptr(keys);
}

// Every patcher below a hub holder that is not a hub holder itself loses any hub of
// its own; nested hub holders keep theirs and the walk goes on below them.
long highlander_one(jpatcher *jp, void *)
{
    object *o = reinterpret_cast<object *>(jp);
    if (hubholder_of(o) == o) return 0;
    object *hub = nullptr;
    if (object_obex_lookup(o, syms()._parameter_hub, &hub) == RUV_ERR_NONE && hub && is_hub(hub)) {
        // The registry goes first, as finding it takes the patcher the hub still points to. The
        // hub is then taken out of the patcher's storage before it is freed, so the patcher keeps
        // no pointer to it.
        delete_hash(reinterpret_cast<Hub *>(hub));
        object_obex_chuck(o, syms()._parameter_hub);
        object_free(hub);
    }
    return 0;
}

void highlander(Hub *h)
{
    // Only the hub of a holder sweeps the patchers below; called for any other hub this does
    // nothing.
    if (!h->patcher || hubholder_of(h->patcher) != h->patcher) return;
    long result = 0;
    jpatcher_traverse(reinterpret_cast<jpatcher *>(h->patcher), highlander_one, h, &result);
}

// Sorts incoming messages by sender: parameters, the registry, the patcher, then the window and
// the banks. Those not claimed earlier end in hub_banks_notify.
void hub_notify(Hub *h, symbol *, symbol *msg, void *sender, void *data)
{
    const Syms &s = syms();
    if (msg == s.attr_modified && is_param(O(sender))) {
        auto *p = P(O(sender));
        symbol *name = data ? static_cast<symbol *>(object_method(data, s.getname)) : nullptr;
        if (name == A("parameter_order")) {
            // Reorders the list in place. The host numbers stay as they are until the next gather
            // and swap.
            if (HubSet *set = h->sets->current()) std::stable_sort(set->list.begin(), set->list.end(), order_less);
        } else if (name == A("parameter_vellval") || name == A("parameter_maxval")) {
            return;
        } else if (name == A("parameter_bogus")) {
            if (h->selected == p) h->selected = nullptr;
            // A parameter whose bogus becomes 2 or 3 is filed under its saved box path, where
            // hub_getcachedvalsforboxpath can find its names and values. Any other bogus value
            // takes it out again.
            if ((p->bogus == 2 || p->bogus == 3) && h->orphans && p->savedpath != syms().empty)
                (*h->orphans)[p->savedpath] = p;
            else
                forget_orphan_path(h, p);
        }
        // The record is on the stack: clients may read the parameter, attribute name and attribute
        // during the notification, but must not keep the pointer.
        void *record[3] = {p, name, data};
        notify_clients(h, s.param_modify, record);
        return;
    }
    if (msg == s.hashtab_entry_new && sender == h->registry) {
        void *v = nullptr;
        // The message carries only the key, so the parameter is fetched from the table.
        if (hashtab_lookup(reinterpret_cast<hashtab *>(sender), static_cast<symbol *>(data), &v) == RUV_ERR_NONE &&
            v) {
            add_parameter(h, static_cast<ParamObject *>(v));
            notify_clients(h, s.param_add, v);
        }
        return;
    }
    if (msg == s.hashtab_entry_free && sender == h->registry) {
        void *v = nullptr;
        if (hashtab_lookup(reinterpret_cast<hashtab *>(sender), static_cast<symbol *>(data), &v) == RUV_ERR_NONE &&
            v) {
            // Stops listening and tells the clients, but leaves the parameter in the current set.
            // It goes from there when it is itself freed, or when a later gather builds a new set.
            object_detach_byptr(h, v);
            notify_clients(h, s.param_remove, v);
        }
        return;
    }
    if (msg == s.pupdate && sender == h->patcher) {
        hub_gather(h, true);
        // With a device the gathered set waits as the spare until the swap message arrives, so the
        // numbers the host sees do not change here.
        if (!h->device) hub_swap(h);
        return;
    }
    if (msg == s.loadbang_start && sender == h->patcher) {
        if (!h->highlander_scheduled) {
            h->highlander_scheduled = 1;
            highlander(h);
        }
        return;
    }
    // The window handler is asked before the general free handling and may end the processing by
    // answering non-zero.
    if (hub_window_notify(h, msg, sender)) return;
    if (msg == s.free) {
        if (sender == h->patcher) {
            if (hubholder_of(h->patcher) == h->patcher) {
                // On the way out the hub frees every parameter of its registry with its set.
                h->owns_parameters = 1;
                // The set is completed from the registry, because delete_hash removes the registry
                // just below and hub_free then has only the set to free from. If no set exists,
                // one is made for this purpose.
                HubSet *set = h->sets->current();
                if (!set && (set = new (std::nothrow) HubSet())) h->sets->publish(set);
                if (set)
                    for (ParamObject *p : registry_values(registry_of(h->patcher)))
                        if (std::find(set->list.begin(), set->list.end(), p) == set->list.end())
                            set->list.push_back(p);
            }
            object_detach_byptr(h, h->patcher);
            delete_hash(h);
            // The hub may outlive its patcher for a while. The null pointer is what the other
            // methods test before using it.
            h->patcher = nullptr;
        } else if (is_param(O(sender))) {
            object_detach_byptr(h, sender);
            drop_param(h, P(O(sender)));
            notify_clients(h, s.param_remove, sender);
        } else {
            hub_forget_remote(h, sender);
            hub_banks_notify(h, msg, sender, data);
        }
        return;
    }
    hub_banks_notify(h, msg, sender, data);
}

// ---- the value path ----

void schedule(Hub *h, HubSet *set, ParamObject *p)
{
    // Only a set that hub_gather prepared has touched arrays. In one made by add_parameter alone
    // there is nowhere to queue the parameter, so the call does nothing.
    if (!set || !set->touched[0]) return;
    // The slot is the position in the whole list, given by hub_swap, and not the host number: the
    // touched arrays are sized by the list. The notify state is captured now, so that hub_tick can
    // apply it later.
    const atom_long slot = listpos(p);
    if (slot < 0) return;
    set->collector()->schedule(static_cast<size_t>(slot), p, param_get_notify_state(O(p)) != 0);
    (void)h;
}

}  // namespace

namespace {

// The count of method changes at which parameters were found to take
// "param_automate" straight in param_object_automate_entry (0: not found so).
std::atomic<uint64_t> g_automate_direct{0};

// object_method(p, "param_automate", notice), straight to the parameter's method
// while its class gives its objects no methods of their own and no method has
// changed anywhere since it was found to be that one.
void tell_automate(ParamObject *p, void *notice)
{
    // The count is read before the method is looked up. If a method changes in between, the stored
    // count no longer matches and the next call looks again, so a stale shortcut is not used. Zero
    // is kept to mean not found.
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    ruvclass *c = ruv_dispatch_internal::class_of(O(p));
    if (c && !(ruv_dispatch_internal::class_flags(c) & CLASS_FLAG_OBJECT_METHODS) && changes != 0) {
        bool direct = g_automate_direct.load(std::memory_order_acquire) == changes;
        if (!direct &&
            object_method_direct(O(p), syms().param_automate) == as_method(param_object_automate_entry)) {
            g_automate_direct.store(changes, std::memory_order_release);
            direct = true;
        }
        if (direct) {
            param_object_automate_entry(p, notice);
            return;
        }
    }
    object_method(p, syms().param_automate, notice);
}

}  // namespace

void hub_set_automation(Hub *h, long index, double value, double time, double ramp, double extra)
{
    hub_set_automation_at(h, index, value, time, ramp, extra, nullptr);
}

// Sets a parameter's automation target. A non-null known_now is the current time already read by
// the caller and spares reading the clock again.
void hub_set_automation_at(Hub *h, long index, double value, double time, double ramp, double extra,
                           const double *known_now)
{
    // The reader holds on to the published set to the end of the function, so a swap on another
    // thread cannot free it in the meantime.
    Published<HubSet>::Reader set(*h->sets);
    if (!set) return;
    ParamObject *p = set->at(index);
    if (!p) return;
    value = param_object_clip_and_step(O(p), value);
    // While a restore store is present, the value is only recorded under the long name; the
    // parameter itself is not changed and no one is told.
    if (h->restore) {
        atom a;
        atom_setfloat(&a, value);
        h->restore->store(p->longname, a);
        return;
    }
    double now = 0;
    if (known_now)
        now = *known_now;
    else
        object_getftime(p, &now);
    const double diff = value - p->autoval;
    // With a ramp this is the change per unit of time: from 0.2 to 0.7 over 100 gives 0.005.
    // Without one it is the whole difference, and with no difference it is 0, which also marks the
    // parameter as not moving.
    p->arate = diff == 0 ? 0 : (ramp != 0 ? diff / ramp : diff);
    p->aremain = ramp;
    p->astamp = time;
    // A jump that is already due is applied at once. Ramps and later times are left to hub_tick.
    if (ramp == 0 && time >= now) param_object_tick(p, false, time);
    // The receiver gets this as an untyped pointer, so the order and types of the fields must
    // match what it reads. It is on the stack and valid only during the call.
    struct {
        double time;
        atom_long index;
        float value;
        double ramp, extra;
    } notice{time, index, static_cast<float>(value), ramp, extra};
    tell_automate(p, &notice);
    schedule(h, set.get(), p);
}

namespace {

long hub_setautomationvalue(Hub *h, long index, double value, double time, double ramp, double extra)
{
    hub_set_automation(h, index, value, time, ramp, extra);
    return 0;
}

long hub_setmodulationvalue(Hub *h, long index, double value, double time, double ramp, double extra)
{
    // Modulation that arrives while a state is being restored or applied is dropped, not stored.
    if (h->restore || h->applying) return 0;
    Published<HubSet>::Reader set(*h->sets);
    if (!set) return 0;
    ParamObject *p = set->at(index);
    if (!p) return 0;
    // Modulation has its own value, rate, remainder and stamp next to those of automation, so the
    // two can ramp at the same time. The value is not clipped here, in contrast to
    // hub_set_automation_at.
    const double diff = value - p->modval;
    p->mrate = diff == 0 ? 0 : (ramp != 0 ? diff / ramp : diff);
    p->mremain = ramp;
    p->mstamp = time;
    double now = 0;
    object_getftime(p, &now);
    if (ramp == 0 && time >= now) param_object_tick(p, false, time);
    (void)extra;
    schedule(h, set.get(), p);
    return 0;
}

// Advances the parameters queued since the last tick. With nothing queued it returns before it
// touches the clock or opens a notification batch.
long hub_tick(Hub *h)
{
    Published<HubSet>::Reader set(*h->sets);
    if (!set || set->indexed_count == 0 || !set->touched[0] || set->collector()->count() == 0) return 0;
    // From here on schedule fills the other array. Parameters queued again during the drain
    // therefore wait for the next tick and do not prolong this one.
    TouchedArray<ParamObject> *full = set->switch_collector();
    bool have_now = false;
    double now = 0;
    // Every parameter of the tick notifies its owner's clients and the hub's.
    ruv_registry::NotifyBatch batch;
    full->drain([&](ParamObject *p, bool notify) {
        if (!have_now) {
            // The time is read once, from the first parameter drained, so that all parameters of
            // the tick move to the same moment.
            object_getftime(p, &now);
            have_now = true;
        }
        // Applies the notify state captured at scheduling for as long as this parameter is being
        // ticked.
        SettingState s(p, 0, notify);
        param_object_tick(p, false, now);
        // A rate that is still non-zero means a ramp under way, so the parameter is queued again;
        // one that has arrived drops out by itself.
        if (p->arate != 0 || p->mrate != 0) schedule(h, set.get(), p);
    });
    return 0;
}

// ---- lookups ----

void *hub_getnamedparameter(Hub *h, symbol *name, object **out)
{
    // The answer comes through out alone; the return value is always null. Only parameters with a
    // host number are searched, so a non-numeric one is not found here.
    if (out) *out = nullptr;
    HubSet *s = h->sets->current();
    if (!s || !out) return nullptr;
    for (int64_t i = 0; i < s->indexed_count; ++i)
        if (ParamObject *p = s->at(i); p && p->longname == name) {
            *out = O(p);
            break;
        }
    return nullptr;
}

long hub_has_gathered(Hub *h)
{
    HubSet *s = h->sets->current();
    // A count of 0 still means gathered. A negative one marks a set that has not been counted yet.
    return s && s->indexed_count >= 0 ? 1 : 0;
}

void *hub_getscheduler(Hub *h)
{
    return h->patcher ? scheduler_fromobject(h->patcher) : nullptr;
}

void *hub_getowner(Hub *h)
{
    return h->patcher;
}

long hub_hasparameters(Hub *h)
{
    HubSet *s = h->sets->current();
    if (!s) return 0;
    for (ParamObject *p : s->list)
        if (p->bogus == 0) return 1;
    return 0;
}

long hub_getparamcount(Hub *h, long *count)
{
    // The first question gathers and publishes a set if there is none. The count is -1 only if no
    // set is there or it has not been counted.
    if (!h->sets->current()) {
        hub_gather(h, false);
        hub_swap(h);
    }
    HubSet *s = h->sets->current();
    if (count) *count = s ? static_cast<long>(s->indexed_count) : -1;
    return 0;
}

// Hands a recreated box the names and values remembered for its path: first from the cached
// dictionary, then from an orphaned parameter. The result is a new atomarray, or null.
void *hub_getcachedvalsforboxpath(Hub *h, symbol *path)
{
    if (!path) return nullptr;
    if (h->cached_parameters && dictionary_hasentry(h->cached_parameters, path)) {
        long ac = 0;
        atom *av = nullptr;
        atomarray *out = nullptr;
        if (dictionary_getatoms(h->cached_parameters, path, &ac, &av) == RUV_ERR_NONE && ac > 0)
            out = atomarray_new(ac, av);
        // A cached entry answers only once. The array is built before the entry is deleted, since
        // the atoms may be the entry's own.
        dictionary_deleteentry(h->cached_parameters, path);
        return out;
    }
    if (!h->orphans) return nullptr;
    auto found = h->orphans->find(path);
    if (found == h->orphans->end()) return nullptr;
    ParamObject *p = found->second;
    // The orphan may have been freed or brought back into use since it was filed. The entry is
    // then out of date and is removed.
    if (!is_param(O(p)) || (p->bogus != 2 && p->bogus != 3)) {
        h->orphans->erase(found);
        return nullptr;
    }
    // The layout is long name, short name, order, and then an array of the cached values if there
    // are any, so the result has three or four items.
    atom items[4];
    atom_setsym(items, p->longname);
    atom_setsym(items + 1, p->shortname);
    atom_setlong(items + 2, p->order);
    long n = 3;
    if (p->cached && p->cachedcount > 0) {
        atom_setobj(items + 3, atomarray_new(static_cast<long>(p->cachedcount), p->cached));
        n = 4;
    }
    atomarray *out = atomarray_new(n, items);
    if (out && n == 4) atomarray_flags(out, 1);
    return out;
}

}  // namespace

ruvclass *param_hub_class()
{
    if (!g_hub_class) param_hub_classinit();
    return g_hub_class;
}

bool is_hub(object *x)
{
    // The library's own live test and class read: every value asks this several times.
    return x && g_hub_class && object_live(x) && ruv_dispatch_internal::class_of(x) == g_hub_class;
}

// Builds the next set in spare without publishing it. Readers on other threads go on with the
// current set until hub_swap, which also gives out the numbers.
void hub_gather(Hub *h, bool patcherupdate)
{
    // Must come before the registry is read: it frees orphaned parameters, which would otherwise
    // be left in the new list as dead pointers.
    prune(h);
    // A set that was gathered earlier but never swapped in is thrown away.
    delete h->spare;
    h->spare = new (std::nothrow) HubSet();
    if (!h->spare) return;
    HubSet *s = h->spare;
    s->list = registry_values(h->patcher ? registry_of(h->patcher) : nullptr);
    std::stable_sort(s->list.begin(), s->list.end(), order_less);
    for (ParamObject *p : s->list) s->byname[p->longname] = p;
    int64_t count = 0;
    for (ParamObject *p : s->list) {
        if (!indexable(p)) continue;
        if (patcherupdate && p->index == -1 && owner_patcher(p->owner) == h->patcher) continue;
        ++count;
    }
    s->indexed_count = count;
    // Sized by the whole list, because schedule uses the list position as its slot.
    s->make_touched(s->list.size());
    hub_gather_remotes(h, s, patcherupdate);
    s->fileref_count = 0;
    for (ParamObject *p : s->list)
        if (p->type == PARAM_TYPE_FILE && p->bogus == 0) s->filerefs.push_back(p);
    s->fileref_count = static_cast<int64_t>(s->filerefs.size());
}

void hub_swap(Hub *h)
{
    HubSet *s = h->spare ? h->spare : new (std::nothrow) HubSet();
    h->spare = nullptr;
    if (!s) return;
    if (s->indexed_count > 0) {
        // Numbers run without gaps in list order. Of a numeric, a file and another numeric
        // parameter, the first gets 0, the file gets -1 and the last gets 1.
        s->indexed.assign(static_cast<size_t>(s->indexed_count), nullptr);
        int64_t next = 0;
        for (ParamObject *p : s->list) {
            if (next >= s->indexed_count) break;
            if (indexable(p) && !(p->index == -1 && false)) {
                s->indexed[static_cast<size_t>(next)] = p;
                p->index = next++;
            } else {
                p->index = -1;
            }
        }
        // An index names the parameter's entry in the array, or none: no parameter
        // keeps a number another one now holds.
        for (ParamObject *p : s->list)
            if (p->index >= 0 && (p->index >= s->indexed_count || s->indexed[static_cast<size_t>(p->index)] != p))
                p->index = -1;
    }
    // The list positions are written before the set is published, so a thread that sees the new
    // set also finds the matching slots.
    for (size_t i = 0; i < s->list.size(); ++i) set_listpos(s->list[i], static_cast<atom_long>(i));
    HubSet *old = h->sets->publish(s);
    // The hub stays attached to the members both sets share.
    std::unordered_map<ParamObject *, bool> staying;
    staying.reserve(s->list.size());
    for (ParamObject *p : s->list) staying[p] = false;
    hub_swap_remotes(h, old, s);
    if (old && old->attached) {
        for (ParamObject *p : old->list) {
            if (!is_param(O(p))) continue;
            // A member of the old set that is missing from the new one is detached; a shared one
            // is marked, so that the loop below does not attach it a second time.
            auto it = staying.find(p);
            if (it == staying.end()) object_detach_byptr(h, p);
            else it->second = true;
        }
        old->attached = false;
    }
    for (ParamObject *p : s->list)
        if (!staying[p] && is_param(O(p))) attach(h, p);
    s->attached = true;
    // The old set was still being walked above, so it may be given back only now.
    h->sets->reclaim();
    if (h->device) hub_defer_automation_states(h);
}

}  // namespace params

using namespace params;

void params::param_hub_classinit()
{
    DeferredMaker making(params::param_hub_classinit);
    // Nothing is done if the class exists already or if this call is not the first maker, so the
    // class is registered once even when several callers ask for it.
    if (!making.first() || g_hub_class) return;
    ruvclass *c = class_new("param_hub", M(hub_new), M(hub_free), static_cast<long>(sizeof(Hub)), nullptr,
                            atomtype_obj, 0);
    // Tells the library where in the Hub struct the obex pointer lies; hub_new and the patcher's
    // storage calls depend on it.
    class_obexoffset_set(c, static_cast<long>(offsetof(Hub, obex)));
    class_addmethod(c, M(hub_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(+[](Hub *h, long flag) { hub_gather(h, flag != 0); }), "gather", atomtype_cant, 0);
    class_addmethod(c, M(+[](Hub *h) { hub_swap(h); }), "swap", atomtype_cant, 0);
    // Swaps one parameter object for another without a new gather. The list and names are read
    // again from the registry, then the first slot that held the old object goes to the new one
    // together with its number.
    class_addmethod(c, M(+[](Hub *h, ParamObject *old, ParamObject *now) {
                        HubSet *s = h->sets->current();
                        if (!s) return;
                        s->list = registry_values(registry_of(h->patcher));
                        s->byname.clear();
                        for (ParamObject *q : s->list) s->byname[q->longname] = q;
                        for (auto &q : s->indexed)
                            if (q == old) {
                                q = now;
                                now->index = old->index;
                                break;
                            }
                    }),
                    "substitute_curdata", atomtype_cant, 0);
    class_addmethod(c, M(hub_getnamedparameter), "getnamedparameter", atomtype_cant, 0);
    class_addmethod(c, M(hub_has_gathered), "has_gathered", atomtype_cant, 0);
    class_addmethod(c, M(hub_getscheduler), "getscheduler", atomtype_cant, 0);
    class_addmethod(c, M(hub_getowner), "getowner", atomtype_cant, 0);
    class_addmethod(c, M(hub_hasparameters), "hasparameters", atomtype_cant, 0);
    class_addmethod(c, M(hub_getparamcount), "getparamcount", atomtype_cant, 0);
    class_addmethod(c, M(hub_setautomationvalue), "setautomationvalue", atomtype_cant, 0);
    class_addmethod(c, M(hub_setmodulationvalue), "setmodulationvalue", atomtype_cant, 0);
    class_addmethod(c, M(hub_tick), "tick", atomtype_cant, 0);
    class_addmethod(c, M(hub_getcachedvalsforboxpath), "getcachedvalsforboxpath", atomtype_cant, 0);
    hub_state_addmethods(c);
    hub_banks_addmethods(c);
    hub_window_addmethods(c);
    hub_host_addmethods(c);
    hub_api_addmethods(c);
    class_register(syms().nobox, c);
    // Set last, after all methods are added and the class is registered, so no one sees a
    // half-built class through it.
    g_hub_class = c;
}

// Gives the patcher's hub, making it on request. A hub already stored is returned whatever create
// says; without create, a missing one gives null and leaves the patcher unchanged.
object *parameter_get_hub_for_patcher(object *patcher, long create)
{
    if (!patcher || object_isnogood(patcher)) return nullptr;
    object *hub = nullptr;
    if (object_obex_lookup(patcher, syms()._parameter_hub, &hub) == RUV_ERR_NONE && hub) return hub;
    if (!create || !params::param_hub_class()) return nullptr;
    symbol *rn = registry_name(patcher);
    // The registry has to exist before the hub, because hub_new attaches to it only if it finds
    // it.
    if (!registry_of(patcher)) {
        // The tables do not grow: enough slots that thousands of parameters keep
        // their lookups short.
        hashtab *names = hashtab_new(kRegistrySlots);
        // The registry refers to parameters without owning them; they are freed elsewhere.
        hashtab_flags(names, ELEMENT_PLAIN);
        object_register(syms().parameter_ns, rn, names);
        object_obex_storeflags(patcher, syms()._parameter_hash, reinterpret_cast<object *>(names), ELEMENT_PLAIN);
        hashtab *reverse = hashtab_new(kRegistrySlots);
        // The reverse table hangs on the registry name's symbol and is freed by delete_hash.
        rn->thing = reverse;
    }
    hub = static_cast<object *>(object_new(syms().nobox, syms().param_hub, patcher));
    if (!hub) return nullptr;
    object_obex_store(patcher, syms()._parameter_hub, hub);
    attach(patcher, hub);
    return hub;
}

void param_hub_update_values_for_param(object *hubo, object *po)
{
    if (!hubo || !is_hub(hubo) || !is_param(po)) return;
    params::hub_update_values(reinterpret_cast<Hub *>(hubo), P(po));
}

void params::hub_update_values(Hub *h, ParamObject *p)
{
    // A changed value is first taken into automation, unless suppressed, then compared with the
    // stored state, announced to the clients and passed to the mappings. The queued summary for
    // slower listeners comes last.
    if (suppressed(p) == 0) param_hub_create_param_automation(h, p);
    hub_blob_changed_test(h, p);
    notify_clients(h, syms().parameter_valuemodified, p->longname);
    // The main thread keeps the patcher's mapping table between values.
    if (h->patcher) {
        // The table and change count cached in the hub are used by the main thread only. Other
        // threads take the general look-up, so the two fields need no lock.
        if (systhread_ismainthread())
            params::mappings::valueof_set_kept(h->patcher, p->longname, &h->maps_table, &h->maps_changes);
        else
            parameter_map_valueof_set(h->patcher, p->longname);
    }
    // fetch_or returns the bits from before, so only the first change since the last run sets the
    // queue element: a hundred quick changes cause one param_valuechanged. The visible bit adds up
    // over all of them.
    const int was = h->visible_changed->fetch_or(
        is_visible(p) ? kVisibleChanged | kValueChangedSet : kValueChangedSet, std::memory_order_acq_rel);
    if (h->valuechanged_q && !(was & kValueChangedSet)) qelem_set(h->valuechanged_q);
}

void param_object_set_automation_value(object *po, double value)
{
    ParamObject *p = P(po);
    auto *h = reinterpret_cast<Hub *>(hub_of(p));
    // While the hub restores or applies a state, outside values are refused, unless the parameter
    // accepts them or its invisible is 2.
    if (h && (h->restore || h->applying) && !p->accept_restore && p->invisible != 2) return;
    value = param_object_clip_and_step(po, value);
    double now = moment_time_of(p);
    // A numbered parameter goes through the hub, so that it is told and scheduled like automation
    // from the host. One without a number is set directly, with its ramp cleared so that an older
    // one does not carry on.
    if (h && p->index >= 0) {
        hub_set_automation_at(h, static_cast<long>(p->index), value, now, 0, 0, &now);
        param_object_tick(p, false, now);
    } else {
        p->autoval = value;
        p->arate = 0;
        p->aremain = 0;
        param_object_tick(p, true, now);
    }
    if (h) param_hub_create_param_automation(h, p);
}

long param_hub_get_param_index(object *hubo, symbol *name)
{
    if (!is_hub(hubo)) return -1;
    HubSet *s = reinterpret_cast<Hub *>(hubo)->sets->current();
    if (!s) return -1;
    // Searches all parameters, but answers with a number only for a numeric one that has one. Not
    // found and not automatable both give -1.
    for (ParamObject *p : s->list)
        if (p->longname == name) return is_number(p) && p->index >= 0 ? static_cast<long>(p->index) : -1;
    return -1;
}

object *object_parameter_get_param_object(object *x, symbol *name)
{
    object *hubo = object_parameter_get_hub(x);
    if (!is_hub(hubo)) return nullptr;
    HubSet *s = reinterpret_cast<Hub *>(hubo)->sets->current();
    if (!s) return nullptr;
    // Searches the full list, so it also finds parameters without a host number, which
    // hub_getnamedparameter passes over.
    for (ParamObject *p : s->list)
        if (p->longname == name) return O(p);
    return nullptr;
}

// Also null once the hub's patcher has been freed, since hub_notify clears the pointer then.
object *param_hub_owner_get(object *hub)
{
    return is_hub(hub) ? reinterpret_cast<Hub *>(hub)->patcher : nullptr;
}
