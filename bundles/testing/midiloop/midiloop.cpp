// Test bundle "midiloop": a MIDI driver with two input and two output ports. Bytes
// sent to output port N come back on input port N, queued into the packet ring from
// the driver's own thread, as a system MIDI service would deliver them. It answers
// every message of the driver protocol and counts what it was asked, so that tests
// can drive the MIDI manager end to end:
//   "play" N bytes...       queues the bytes as one packet of input port N
//   "change"                tells the manager its ports changed ("driverchanged")
//   "drain" (direct)        returns once its thread has queued everything
//   "takesent" (direct)     (long *out, long max): the sends since the last call,
//                           five numbers each (output port N, count, b1, b2, b3)
//   "count" (direct)        (symbol *what): "openports", "setupdialog", "stop",
//                           "portenable", "remembered", "bymanager"
// Ports made on request have flags 1, or 7 with "saved" as the third argument.
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"

namespace {

// One delivery on its way to an input port. It owns its bytes, so the sender's buffer may go while
// the packet waits for the thread.
struct Packet {
    midiportinfo *port;
    std::vector<unsigned char> bytes;
};

// The driver object, shared by its callers and the thread that runs run(). The mutex guards queue,
// sent, stopping and busy; the condition variable announces changes to queue, stopping and busy.
// The C++ members are held by pointer because the memory comes from object_alloc, which is only
// cast to Loop and runs no constructors: loop_new makes them and loop_free deletes them.
struct Loop {
    // Must stay the first member: the ports are made with &d.ob as their owner, and loop_send
    // casts that object pointer straight back to a Loop.
    mididriver d;
    midiportinfo *in[2];
    midiportinfo *out[2];
    std::mutex *mutex;
    std::condition_variable *wake;
    std::deque<Packet> *queue;
    std::vector<long> *sent;
    std::thread *thread;
    bool stopping;
    long busy;  // packets taken but not yet queued
    long openports, setupdialog, stops, portenable, remembered, bymanager;
};

ruvclass *s_class = nullptr;

template <typename F>
method as_method(F fn)
{
    // The step through void (*)(void) avoids a compiler warning about mismatched function types.
    // The signature is lost here, so the argument types given to class_addmethod have to fit the
    // function.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Body of the driver's thread: takes packets in the order they were pushed and hands each to the
// MIDI ring.
void run(Loop *x)
{
    std::unique_lock lock(*x->mutex);
    for (;;) {
        x->wake->wait(lock, [x] { return x->stopping || !x->queue->empty(); });
        // Stopping alone does not end the loop: packets still queued when stopping is set are
        // delivered first, and the thread leaves once the queue is empty.
        if (x->queue->empty()) return;
        Packet p = std::move(x->queue->front());
        x->queue->pop_front();
        // Counted under the same lock as the pop, so loop_drain never sees an empty queue while
        // this packet is still undelivered.
        ++x->busy;
        // The lock is released for the delivery, so push and loop_send can go on meanwhile.
        lock.unlock();
        sysmidi_enqbigpacket(p.port, p.bytes.data(), static_cast<long>(p.bytes.size()), 1, 0);
        lock.lock();
        --x->busy;
        x->wake->notify_all();
    }
}

// Queues bytes for the thread; a null port drops them. Takes the mutex itself, so the caller must
// not hold it.
void push(Loop *x, midiportinfo *port, std::vector<unsigned char> bytes)
{
    if (!port) return;
    std::lock_guard lock(*x->mutex);
    x->queue->push_back({port, std::move(bytes)});
    // Wakes all waiters, since the thread and loop_drain wait on the same condition variable with
    // different conditions; waking just one could pick the wrong one.
    x->wake->notify_all();
}

// Ends the thread after it has delivered what is queued. A second call finds a null thread and
// does nothing.
void stop_thread(Loop *x)
{
    if (!x->thread) return;
    {
        std::lock_guard lock(*x->mutex);
        x->stopping = true;
        x->wake->notify_all();
    }
    // Joined outside the lock, which the thread needs in order to see stopping and to finish its
    // last packets.
    x->thread->join();
    delete x->thread;
    x->thread = nullptr;
}

void *loop_new(symbol *, long, atom *)
{
    auto *x = static_cast<Loop *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Notes whether "#SM_DI" was already bound to something when this object was made; "count"
    // answers it as "bymanager".
    x->bymanager = gensym("#SM_DI")->thing != nullptr;
    x->mutex = new std::mutex;
    x->wake = new std::condition_variable;
    x->queue = new std::deque<Packet>;
    x->sent = new std::vector<long>;
    // Started last, because run() uses the mutex, condition variable and queue at once.
    x->thread = new std::thread(run, x);
    return x;
}

void loop_free(Loop *x)
{
    // Comes before the deletes: until it is joined the thread still uses these members.
    stop_thread(x);
    delete x->mutex;
    delete x->wake;
    delete x->queue;
    delete x->sent;
}

// The sendbytes entry of the driver. Sending 192, 5 with count 2 to output port 1 records 1, 2,
// 192, 5, 0 and queues the bytes 192, 5 for input port 1. At most three bytes are queued, but
// count is recorded and returned as given.
long loop_send(object *driver, midiportinfo *port, long count, long b1, long b2, long b3)
{
    auto *x = reinterpret_cast<Loop *>(driver);
    std::vector<unsigned char> bytes;
    const long b[3] = {b1, b2, b3};
    for (long i = 0; i < count && i < 3; ++i) bytes.push_back(static_cast<unsigned char>(b[i]));
    {
        std::lock_guard lock(*x->mutex);
        // Ports made on request are not in out[], so sends to them are recorded as port 0 and do
        // not come back.
        long n = port == x->out[0] ? 1 : port == x->out[1] ? 2 : 0;
        x->sent->insert(x->sent->end(), {n, count, b1, b2, b3});
    }
    for (int i = 0; i < 2; ++i)
        if (port == x->out[i]) push(x, x->in[i], std::move(bytes));
    return count;
}

void loop_info(Loop *x)
{
    x->d.name = gensym("midiloop");
    x->d.valid = 1;
    x->d.flag2 = 1;
}

void loop_setup(Loop *x, object *manager)
{
    const char *in[2] = {"Loop In 1", "Loop In 2"}, *out[2] = {"Loop Out 1", "Loop Out 2"};
    for (int i = 0; i < 2; ++i) {
        x->in[i] = sysmidi_createport(sysmidi_uniqueid(), 1, gensym(in[i]), &x->d.ob, 1, 5);
        x->out[i] = sysmidi_createport(sysmidi_uniqueid(), 0, gensym(out[i]), &x->d.ob, 0, 5);
    }
    // From here on sends to this driver's ports go through loop_send.
    x->d.sendbytes = loop_send;
    // Attaches the manager to this object, so that the notice sent by "change" reaches it.
    object_attach_byptr_register(manager, x, gensym("nobox"));
}

void loop_openports(Loop *x)
{
    ++x->openports;
}

void loop_portenable(Loop *x, midiportinfo *, long)
{
    ++x->portenable;
}

void loop_setupdialog(Loop *x)
{
    ++x->setupdialog;
}

// Adds one line in the form of the "remember" message, with the number last given to it, so that
// sending the line back restores the number.
void loop_saveprefs(Loop *x, symbol *md, binbuf *buf)
{
    atom a[3];
    atom_setsym(a, md);
    atom_setsym(a + 1, gensym("remember"));
    atom_setlong(a + 2, x->remembered);
    textpreferences_addatoms(buf, 3, a);
}

void loop_remember(Loop *x, long n)
{
    x->remembered = n;
}

void loop_stop(Loop *x)
{
    ++x->stops;
}

// Serves both "createinport" and "createoutport" and tells them apart by the message name. The new
// port is not kept in in[] or out[].
void make_port(Loop *x, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_sym) return;
    long flags = argc >= 3 && argv[2].type == atomtype_sym && argv[2].value.v_sym == gensym("saved") ? 7 : 1;
    sysmidi_createport(sysmidi_uniqueid(), 0, argv[0].value.v_sym, &x->d.ob, s == gensym("createinport"),
                       flags);
}

// Only answers whether the port may go: 0 for the four ports made in setup, 1 for others. It
// deletes nothing itself.
void delete_port(Loop *x, midiportinfo *port, long, short *result)
{
    bool fixed = false;
    for (int i = 0; i < 2; ++i) fixed = fixed || port == x->in[i] || port == x->out[i];
    if (result) *result = fixed ? 0 : 1;
}

// "play 2 144 60 100" queues 144, 60, 100 for in[1]. Arguments that are not integers are skipped,
// and values are cut to their low eight bits, so 300 becomes 44.
void loop_play(Loop *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_long) return;
    long n = static_cast<long>(argv[0].value.v_long);
    if (n < 1 || n > 2) return;
    std::vector<unsigned char> bytes;
    for (long i = 1; i < argc; ++i)
        if (argv[i].type == atomtype_long) bytes.push_back(static_cast<unsigned char>(argv[i].value.v_long));
    push(x, x->in[n - 1], std::move(bytes));
}

void loop_change(Loop *x)
{
    object_notify(x, gensym("driverchanged"), nullptr);
}

void loop_drain(Loop *x)
{
    std::unique_lock lock(*x->mutex);
    // An empty queue is not enough: the last packet may be taken but not yet handed over, which
    // busy shows.
    x->wake->wait(lock, [x] { return x->queue->empty() && x->busy == 0; });
}

// Copies up to max numbers and returns how many. The whole record is cleared, also what did not
// fit: after three sends (15 numbers) a max of 10 returns 10 and drops the other five.
long loop_takesent(Loop *x, long *out, long max)
{
    std::lock_guard lock(*x->mutex);
    long n = 0;
    for (; n < max && n < static_cast<long>(x->sent->size()); ++n)
        out[n] = (*x->sent)[static_cast<size_t>(n)];
    x->sent->clear();
    return n;
}

long loop_count(Loop *x, symbol *what)
{
    const char *w = what ? what->name : "";
    struct {
        const char *name;
        long value;
    } counts[] = {
        {"openports", x->openports},   {"setupdialog", x->setupdialog}, {"stop", x->stops},
        {"portenable", x->portenable}, {"remembered", x->remembered},   {"bymanager", x->bymanager}};
    for (auto &c : counts)
        if (std::string_view(w) == c.name) return c.value;
    // A name that is not in the table gives -1, which no counter reaches by counting.
    return -1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    ruvclass *c = class_new("midiloop", as_method(loop_new), as_method(loop_free), (long)sizeof(Loop),
                            nullptr, atomtype_gimme, 0);
    // The methods marked atomtype_cant take C arguments such as pointers directly, not atoms.
    class_addmethod(c, as_method(loop_info), "mididriverinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_setup), "setup", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_openports), "openports", 0);
    class_addmethod(c, as_method(loop_portenable), "portenable", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_setupdialog), "setupdialog", 0);
    class_addmethod(c, as_method(loop_saveprefs), "saveprefs", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_remember), "remember", atomtype_long, 0);
    class_addmethod(c, as_method(loop_stop), "stop", 0);
    class_addmethod(c, as_method(make_port), "createinport", atomtype_gimme, 0);
    class_addmethod(c, as_method(make_port), "createoutport", atomtype_gimme, 0);
    class_addmethod(c, as_method(delete_port), "deleteinport", atomtype_cant, 0);
    class_addmethod(c, as_method(delete_port), "deleteoutport", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_play), "play", atomtype_gimme, 0);
    class_addmethod(c, as_method(loop_change), "change", 0);
    class_addmethod(c, as_method(loop_drain), "drain", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_takesent), "takesent", atomtype_cant, 0);
    class_addmethod(c, as_method(loop_count), "count", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // loop_new allocates from s_class, so it has to be set before an object is made.
    s_class = c;
}
