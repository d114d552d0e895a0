// The system MIDI driver "portmesh": the MIDI system's ports for every other
// program's and device's MIDI endpoint, Ruv's own endpoints "to Ruv 1/2" and
// "from Ruv 1/2", following plugging and unplugging; bytes sent are assembled into
// messages and sent at the scheduler's time plus the latency, and received messages
// are queued into the MIDI system's packet ring re-timed to the scheduler's clock.
//
// Port fields: refnum the driver word, data1 the endpoint's id, data2 the flag word
// (1 an endpoint of Ruv's own, 2 connected to receive, 4 belongs to no device),
// data3 the port's state (its link and, for outputs, its byte collector).
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bundles/drivers/portmesh/collector.h"
#include "bundles/drivers/portmesh/service.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"

namespace {

using namespace portmesh;

// endpoint_port and own_port write these into data2. mark_gone and delete_dynamic go by
// kOwnEndpoint to tell Ruv's own endpoints from the ports that follow other programs.
enum : int64_t { kOwnEndpoint = 1, kConnected = 2, kNoDevice = 4 };

struct PortState {
    // Null until the service has made a link, and left null when it could not; the send path tests
    // it and drops the bytes.
    Link *link = nullptr;
    std::string endpoint;  // the address of the endpoint it stands for
    // One per port, so half-finished messages on two ports don't mix.
    ByteCollector collector;
};

struct Driver;

// The service's callbacks, with the driver they belong to.
struct Client final : ServiceClient {
    Driver *driver = nullptr;
    void received(midiportinfo *port, const uint8_t *bytes, long n, double host_ms) override;
    void dropped(midiportinfo *port, long count) override;
    void endpoints_changed() override;
};

// object_alloc hands this out as plain memory and no constructor runs, so the members that need
// one are held by pointer, made in pm_new and deleted in pm_free. The mididriver member must stay
// first, because pm_sendbytes casts the object pointer it is given straight to Driver.
struct Driver {
    mididriver d;
    std::atomic<char> *busy;  // a change pass is queued or running, or set-up is settling
    qelem *change;
    ruv_clock *settle;
    Service *service;
    Client *client;
    long lastdir;
    float latency;
    std::mutex *time_lock;
    // The last conversion made by logical_to_host, guarded by time_lock. A host time of 0 counts
    // as no conversion yet.
    double cached_logical, cached_host;
    std::vector<PortState *> *states;  // every state made, freed with the driver
};

ruvclass *s_class = nullptr;
// The one live driver. Client::received and Client::dropped return early while it is null.
std::atomic<Driver *> s_instance{nullptr};

template <typename F>
method as_method(F fn)
{
    // Goes through void (*)(void), which GCC accepts as a neutral function type; a direct cast
    // between unlike signatures can draw a warning.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *name)
{
    return gensym(name);
}

PortState *state_of(midiportinfo *p)
{
    return reinterpret_cast<PortState *>(p->data3);
}

bool mine(Driver *x, midiportinfo *p)
{
    // A port may belong to another driver, whose data fields mean something else, so this is
    // tested before data2 or data3 is used.
    return p && p->driver == &x->d.ob;
}

const char *app_name()
{
    // The program's name is itself a symbol bound to this one; when it is unbound or empty, "Ruv"
    // stands in.
    auto *bound = static_cast<symbol *>(S("__#appname#__")->thing);
    return bound && bound->name && *bound->name ? bound->name : "Ruv";
}

// ---- sending ---------------------------------------------------------------------------

double logical_to_host(Driver *x, double logical)
{
    // Maps a scheduler time to host time by its distance from now: with now 1000, logical 1005 and
    // host time 50000 the answer is 50005, and a time already past gives 50000. The cache makes
    // bytes sent for one logical time share one host time; worked out anew for each, they would
    // drift apart by however long the calls took.
    std::lock_guard lock(*x->time_lock);
    if (logical == x->cached_logical && x->cached_host != 0) return x->cached_host;
    double now = systimer_gettime();
    double host = host_now_ms() + (logical > now ? logical - now : 0);
    x->cached_logical = logical;
    x->cached_host = host;
    return host;
}

void send_packet(Driver *x, midiportinfo *port, const uint8_t *bytes, long n, double host);

// System-exclusive data in pieces of at most 256 bytes, sent at once.
void send_sysex(Driver *x, midiportinfo *port, const uint8_t *bytes, long n)
{
    PortState *st = state_of(port);
    // The collector can call this directly, without passing through send_packet, so the port is
    // tested here too.
    if (!x->service || !st || !st->link || !port->enabled || port->deletemark) return;
    // 600 bytes go out as 256, 256 and 88. The time 0 means "at once", so a stamp given to
    // system-exclusive data is not used.
    for (long at = 0; at < n; at += 256)
        x->service->send(st->link, bytes + at, n - at < 256 ? n - at : 256, 0);
}

void send_packet(Driver *x, midiportinfo *port, const uint8_t *bytes, long n, double host)
{
    // A marked port's endpoint is gone: its bytes go nowhere.
    if (!port->enabled || port->deletemark || n <= 0) return;
    if (bytes[0] == 0xF0) {
        send_sysex(x, port, bytes, n);
        return;
    }
    PortState *st = state_of(port);
    if (x->service && st && st->link) x->service->send(st->link, bytes, n, host);
}

// Ties the collector's results back to the driver and port whose byte is being collected.
struct CollectorOut {
    Driver *x;
    midiportinfo *port;
    void packet(const uint8_t *bytes, long n, double stamp) { send_packet(x, port, bytes, n, stamp); }
    void sysex(const uint8_t *bytes, long n) { send_sysex(x, port, bytes, n); }
    void overflow() { error("buffer overflow, invalid long MIDI buffer"); }
};

void send_at(Driver *x, midiportinfo *port, long count, long b1, long b2, long b3, double host)
{
    // Two or three bytes are taken as a whole message and go out directly; a single byte joins the
    // port's collector until a message is complete. Single bytes above 247 are real-time messages
    // such as clock (248), which may fall in the middle of another message, so they bypass the
    // collector and leave its partial message alone.
    if (count != 1 || b1 > 247) {
        uint8_t bytes[3] = {static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), static_cast<uint8_t>(b3)};
        // Higher counts are cut to the three bytes there are; 0 or less sends nothing.
        if (count > 3) count = 3;
        if (count > 0) send_packet(x, port, bytes, count, host);
        return;
    }
    PortState *st = state_of(port);
    if (!st) return;
    CollectorOut out{x, port};
    collect(st->collector, static_cast<uint8_t>(b1), host, out);
}

long pm_sendbytes(object *driver, midiportinfo *port, long count, long b1, long b2, long b3)
{
    auto *x = reinterpret_cast<Driver *>(driver);
    if (!port || !port->enabled || !mine(x, port)) return 0;
    double logical = 0;
    clock_getftime(&logical);
    // The latency is added before the conversion, so the cache is keyed by the delayed time and a
    // new latency takes hold with the next send.
    send_at(x, port, count, b1, b2, b3, logical_to_host(x, logical + x->latency));
    return 0;
}

long pm_sendstampedbytes(Driver *x, midiportinfo *port, long count, long b1, long b2, long b3, double host)
{
    if (!port || !port->enabled || !mine(x, port)) return 0;
    // The caller's host time is used as it stands; neither the latency nor the time cache applies.
    send_at(x, port, count, b1, b2, b3, host);
    return 0;
}

// ---- receiving -------------------------------------------------------------------------

void Client::received(midiportinfo *port, const uint8_t *bytes, long n, double host_ms)
{
    // The service's threads may still deliver while pm_free is under way; pm_free clears
    // s_instance first, so those packets end here.
    if (!s_instance.load(std::memory_order_acquire) || !port || n <= 0) return;
    // Real-time bytes 0xF8 to 0xFC are handed at once, with their host time, to the object bound
    // to __rthook__ if it has a method of that name. The packet still goes on to split_packet
    // below.
    if (bytes[0] >= 0xF8 && bytes[0] <= 0xFC) {
        auto *hook = static_cast<object *>(S("__rthook__")->thing);
        method fn = hook ? zgetfn(hook, S("__rthook__")) : nullptr;
        if (fn)
            for (long i = 0; i < n; ++i)
                if (bytes[i] >= 0xF8 && bytes[i] <= 0xFC)
                    reinterpret_cast<void (*)(object *, long, double)>(fn)(hook, bytes[i], host_ms);
    }
    // Worked out once, so the entries split from one packet carry the same time.
    double when = arrival_time(host_ms, host_now_ms(), systimer_gettime());
    split_packet(bytes, n, [&](const uint8_t *entry, long length) {
        sysmidi_enqbigpacket(port, entry, length, 0, when);
    });
}

void Client::dropped(midiportinfo *port, long count)
{
    if (s_instance.load(std::memory_order_acquire) && port) sysmidi_countdropped(port, count);
}

// ---- ports -----------------------------------------------------------------------------

PortState *new_state(Driver *x)
{
    auto *st = new PortState;
    // The list owns the state. Ports keep a plain pointer to it in data3, and states are freed
    // only in pm_free, so a port that is marked or has lost its endpoint still points at a live
    // one.
    x->states->push_back(st);
    return st;
}

struct Match {
    Driver *x;
    const std::string *name;
    long highest = 0;
    midiportinfo *last = nullptr;
};

// The highest number after "#" among this driver's ports whose name contains the
// display name (a match without "#" counting as 1), and the last such port.
void match_name(midiportinfo *p, void *arg)
{
    auto *m = static_cast<Match *>(arg);
    // A substring test: an endpoint called Synth also matches a port called Synth Pad, which then
    // counts as 1.
    if (!mine(m->x, p) || !p->name || !strstr(p->name->name, m->name->c_str())) return;
    const char *hash = strrchr(p->name->name, '#');
    long n = hash ? strtol(hash + 1, nullptr, 10) : 1;
    if (n > m->highest) m->highest = n;
    m->last = p;
}

// Gives an endpoint its port: the old one when the highest match is 1 and the last match is
// marked, else a new one under the next number. With Synth and Synth #2 present the highest is 2,
// and the new port becomes Synth #3.
midiportinfo *endpoint_port(Driver *x, const Endpoint &e, bool input)
{
    std::string name = e.name.substr(0, 255);
    Match m{x, &name};
    sysmidi_iterate(match_name, &m, input);
    midiportinfo *p = nullptr;
    if (m.highest == 1 && m.last && m.last->deletemark) {
        p = m.last;  // a device that comes back gets its old port
        p->deletemark = 0;
        p->id = e.id;
        // The state and its link are kept and only pointed at the endpoint's present address.
        if (PortState *st = state_of(p); st && st->link) {
            st->endpoint = e.address;
            x->service->reconnect(st->link, e);
        }
    } else {
        if (m.highest > 0) name += " #" + std::to_string(m.highest + 1);
        p = sysmidi_createport(static_cast<long>(e.id), input ? 1 : 0, gensym(name.c_str()), &x->d.ob, input,
                               5);
        if (!p) return nullptr;
        PortState *st = new_state(x);
        p->data3 = reinterpret_cast<int64_t>(st);
        st->endpoint = e.address;
        // May be null; the port then exists, but bytes sent to it are dropped.
        st->link = x->service->connect(e, input, p);
    }
    // Both branches end here. data1 must hold the present id, since rescan and mark_gone match
    // ports to endpoints by it.
    p->data1 = e.id;
    p->data2 = input ? int64_t{kConnected} : int64_t{0};
    if (!e.physical) p->data2 |= kNoDevice;
    return p;
}

// Makes an endpoint that others can connect to, and the port for it. Set-up passes flags 5 and
// make_dynamic passes 1; an input port made with 5 gets id 0, whatever the service answered.
midiportinfo *own_port(Driver *x, const char *name, bool input, long flags, long id_wanted, bool has_id)
{
    int64_t id = 0;
    auto *st = new_state(x);
    // The port doesn't exist yet, so the link gets none until further down; Client::received
    // ignores a packet without a port.
    Link *link = x->service ? x->service->own_endpoint(name, input, nullptr, &id) : nullptr;
    if (!link) {
        error("portmesh: couldn't create %s %s", input ? "destination" : "source", name);
        return nullptr;
    }
    if (has_id) id = id_wanted;
    if (flags == 5 && input) id = 0;
    midiportinfo *p =
        sysmidi_createport(static_cast<long>(id), input ? 1 : 0, gensym(name), &x->d.ob, input, flags);
    if (!p) {
        // Without a port the endpoint would stay visible to others with nothing behind it, so it
        // is taken back.
        x->service->remove(link);
        return nullptr;
    }
    link->port = p;
    st->link = link;
    p->data1 = id;
    p->data2 = kOwnEndpoint;
    p->data3 = reinterpret_cast<int64_t>(st);
    return p;
}

void make_virtual_endpoints(Driver *x)
{
    auto *app = static_cast<object *>(S("ruv")->thing);
    const char *name = app_name();
    char text[300];
    // With no app object to ask, the endpoints are made; a nonzero attribute leaves out this
    // direction's pair.
    if (!app || !object_attr_getlong(app, S("disablevirtualmididestinations")))
        for (int i = 1; i <= 2; ++i) {
            snprintf(text, sizeof text, "to %s %d", name, i);
            own_port(x, text, true, 5, 0, false);
        }
    if (!app || !object_attr_getlong(app, S("disablevirtualmidisources")))
        for (int i = 1; i <= 2; ++i) {
            snprintf(text, sizeof text, "from %s %d", name, i);
            own_port(x, text, false, 5, 0, false);
        }
}

struct Scan {
    Driver *x;
    const std::vector<Endpoint> *list;
    bool input;
};

void mark_gone(midiportinfo *p, void *arg)
{
    auto *s = static_cast<Scan *>(arg);
    // Ruv's own endpoints come and go by request, not by the list, so they are skipped. Ports
    // already marked are skipped so that disconnect isn't repeated on them.
    if (!mine(s->x, p) || (p->data2 & kOwnEndpoint) || p->deletemark) return;
    for (const Endpoint &e : *s->list)
        if (e.id == p->data1) return;
    // The record stays, marked, so that endpoint_port can revive it if the device returns.
    p->deletemark = 1;
    if (PortState *st = state_of(p); st && st->link) s->x->service->disconnect(st->link);
}

void rescan(Driver *x, bool input)
{
    x->lastdir = input;
    std::vector<Endpoint> list = x->service->endpoints(input);
    for (const Endpoint &e : list) {
        midiportinfo *p = sysmidi_data1toport(static_cast<long>(e.id), input);
        if (p && mine(x, p)) {
            PortState *st = state_of(p);
            // Same id and same address: the endpoint is still there, or is back, and keeps its
            // port.
            if (st && st->endpoint == e.address) {
                if (p->deletemark && st->link) x->service->reconnect(st->link, e);
                p->deletemark = 0;
                continue;
            }
            // A service may give a new endpoint the id of one that went away.
            if (!(p->data2 & kOwnEndpoint)) {
                // With -1 the old port no longer answers to the id, which now belongs to the new
                // endpoint. Being marked, it can be taken over by endpoint_port if the name
                // matches.
                p->data1 = -1;
                p->deletemark = 1;
            }
        }
        // Ruv's own endpoints may show up in the other direction's list.
        midiportinfo *other = sysmidi_data1toport(static_cast<long>(e.id), !input);
        if (other && mine(x, other) && (other->data2 & kOwnEndpoint)) continue;
        endpoint_port(x, e, input);
    }
    Scan s{x, &list, input};
    sysmidi_iterate(mark_gone, &s, input);
}

void change_pass(Driver *x)
{
    if (!x->service) return;
    // While this is set, endpoints_changed ignores notices, including those that the pass's own
    // links may cause.
    x->busy->store(1);
    rescan(x, true);
    rescan(x, false);
    // Sent once, after both directions are up to date.
    object_notify(x, S("driverchanged"), nullptr);
    x->busy->store(0);
}

void Client::endpoints_changed()
{
    Driver *x = driver;
    if (!x || x->busy->load()) return;
    // This may run on a thread of the service, while the pass calls service methods that belong on
    // the main thread, so the pass is only queued here.
    qelem_front(x->change);
}

void settle_done(Driver *x)
{
    x->busy->store(0);
}

// ---- the class -------------------------------------------------------------------------

void *pm_new(symbol *, long, atom *)
{
    // One driver at a time; a second object is refused.
    if (s_instance.load()) return nullptr;
    auto *x = static_cast<Driver *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->d.name = S("portmesh");
    x->d.valid = 1;
    x->d.flag2 = 1;
    x->busy = new std::atomic<char>(0);
    x->client = new Client;
    x->client->driver = x;
    x->time_lock = new std::mutex;
    x->states = new std::vector<PortState *>;
    x->latency = 0;
    object_register_unique(S("nobox"), S("portmesh"), x);
    // Published after the members that the callbacks use are in place.
    s_instance.store(x);
    return x;
}

void pm_free(Driver *x)
{
    // The order matters from here on: packets are turned away first, then the queue element and
    // the clock go so that no pass or settling meets a half-freed driver, then the service, and
    // only then the states and the client that its threads use.
    if (s_instance.load() == x) s_instance.store(nullptr);
    if (x->change) qelem_free(x->change);
    if (x->settle) object_free(x->settle);
    for (long isinput = 0; isinput < 2; ++isinput)
        sysmidi_iterate(
            [](midiportinfo *p, void *arg) {
                auto *d = static_cast<Driver *>(arg);
                if (mine(d, p) && (p->data2 & kConnected) && !(p->data2 & kOwnEndpoint))
                    p->data2 &= ~kConnected;
            },
            x, isinput);
    delete x->service;  // closes the client: its threads end before the ports go
    x->service = nullptr;
    for (PortState *st : *x->states) delete st;  // their links went with the service
    delete x->states;
    delete x->client;
    delete x->busy;
    delete x->time_lock;
    object_unregister(x);
}

void pm_info(Driver *x)
{
    x->d.name = S("portmesh");
    x->d.valid = 1;
    x->d.flag2 = 1;
}

void pm_setup(Driver *x, object *manager)
{
    const char *name = app_name();
    std::string why_alsa, why_jack;
    // JACK is tried only when the ALSA sequencer can't be opened. If both fail, both reasons are
    // posted and the driver stays without a service, which the send path, change_pass and
    // make_dynamic test for.
    std::unique_ptr<Service> service = open_alsa(name, x->client, &why_alsa);
    if (!service) service = open_jack(name, x->client, &why_jack);
    if (!service) {
        error("portmesh: couldn't become a client");
        error("portmesh: ALSA sequencer: %s; JACK: %s", why_alsa.c_str(), why_jack.c_str());
        return;
    }
    x->d.name = S("portmesh");
    x->d.valid = 1;
    x->d.flag2 = 1;
    x->change = qelem_new(x, as_method(change_pass));
    x->settle = clock_new(x, as_method(settle_done));
    x->d.sendbytes = pm_sendbytes;
    x->d.second = nullptr;
    // Set before the first links are made and cleared by settle_done a second after set-up, so
    // that notices stirred up by making the ports don't start a change pass.
    x->busy->store(1);
    x->service = service.release();
    for (const Endpoint &e : x->service->endpoints(true)) endpoint_port(x, e, true);
    for (const Endpoint &e : x->service->endpoints(false)) endpoint_port(x, e, false);
    make_virtual_endpoints(x);
    if (manager) object_attach_byptr_register(manager, x, S("nobox"));
    clock_fdelay(x->settle, 1000);
}

void make_dynamic(Driver *x, symbol *msg, long argc, atom *argv)
{
    // Serves both createinport and createoutport; the selector picks the direction. The arguments
    // are a name, one that is not read here, and an optional integer id. Without that integer the
    // port keeps the id from the service.
    bool input = msg == S("createinport");
    if (argc < 1 || argv[0].type != atomtype_sym) {
        error("portmesh: %s: missing arguments", msg->name);
        return;
    }
    if (!x->service) return;
    bool has_id = argc > 2 && argv[2].type == atomtype_long;
    long id = has_id ? static_cast<long>(argv[2].value.v_long) : 0;
    if (midiportinfo *p = own_port(x, argv[0].value.v_sym->name, input, 1, id, has_id); p && !input)
        p->data2 = kOwnEndpoint;
}

void delete_dynamic(Driver *x, midiportinfo *port, long, short *done)
{
    if (done) *done = 0;
    // Only Ruv's own endpoints can be deleted by request. For other ports done stays 0, which
    // tells the caller that nothing was removed.
    if (!mine(x, port) || !(port->data2 & kOwnEndpoint)) return;
    if (PortState *st = state_of(port); st && st->link && x->service) x->service->remove(st->link);
    // The state stays until the driver goes: the MIDI system frees the port record.
    if (done) *done = 1;
}

void pm_latency(Driver *x, symbol *, long argc, atom *argv)
{
    // In milliseconds, and used by pm_sendbytes only; without an argument the old value stays.
    if (argc >= 1) x->latency = static_cast<float>(atom_getfloat(argv));
}

void pm_setupdialog(Driver *)
{
    error("portmesh: Could not find Audio MIDI Setup");
}

// Stands behind the messages that the driver accepts but has nothing to do for.
void pm_nothing(Driver *) {}

}  // namespace

extern "C" RUV_API void ext_main(void *)
{
    ruvclass *c = class_new("portmesh", as_method(pm_new), as_method(pm_free), (long)sizeof(Driver), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(pm_info), "mididriverinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(pm_setup), "setup", atomtype_cant, 0);
    class_addmethod(c, as_method(pm_sendbytes), "sendbytes", atomtype_cant, 0);
    class_addmethod(c, as_method(pm_sendstampedbytes), "sendstampedbytes", atomtype_cant, 0);
    class_addmethod(c, as_method(make_dynamic), "createinport", atomtype_gimme, 0);
    class_addmethod(c, as_method(make_dynamic), "createoutport", atomtype_gimme, 0);
    class_addmethod(c, as_method(delete_dynamic), "deleteinport", atomtype_cant, 0);
    class_addmethod(c, as_method(delete_dynamic), "deleteoutport", atomtype_cant, 0);
    class_addmethod(c, as_method(pm_latency), "latency", atomtype_gimme, 0);
    class_addmethod(c, as_method(pm_setupdialog), "setupdialog", 0);
    class_addmethod(c, as_method(pm_setupdialog), "systemsetup", atomtype_cant, 0);
    for (const char *m : {"start", "stop", "suspend", "resume", "openports"})
        class_addmethod(c, as_method(pm_nothing), m, 0);
    for (const char *m : {"saveprefs", "portenable"})
        class_addmethod(c, as_method(pm_nothing), m, atomtype_cant, 0);
    class_register(gensym("box"), c);
    // pm_new allocates from this, so no driver can be made before it is set.
    s_class = c;
}
