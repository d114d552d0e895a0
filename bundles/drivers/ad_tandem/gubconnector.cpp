// The ReWire link server of the audio driver: its server and idle threads, the device's
// commands (parameters, blocks, events, synchronisation, reset), the engine's audio
// start and stop requests, the MIDI port tables and the outgoing event ring. Everything
// read from the device is range-checked before it is used.
#include "bundles/drivers/ad_tandem/gubconnector.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Runs the driver's end of the link on a server thread that opens the connection, waits for the
// device, carries out its commands and signals back, and begins again when the link drops. Calls
// from other threads set request flags or push events, which serve_block picks up after the
// device's commands. paramsstate records how far the link has come and decides whether blocks run
// and whether audio may start or stop. The server's lock guards the connector, the outgoing ring
// and the shared-block pointers that other threads test. gubconnector_openserver must come first;
// gubconnector_closeserver joins both threads before it frees what they use.
constexpr uint64_t kRealtimePeriodNs = 10'000'000;
// Shared by three waits: between attempts to open the link, between idle checks and between polls
// of a request flag.
constexpr long kRetryMs = 100;
constexpr int kStartPolls = 12;

// Changed here on the server thread only: defaults at its start, the device's record on kCmdSync,
// and the advance after each processed block.
_linksync g_hostsync;

symbol *S(const char *name)
{
    return gensym(name);
}

// nanosleep writes the unslept time back into ts, so a sleep cut short by a signal goes on with
// the remainder. 1500 ms becomes 1 s and 500,000,000 ns.
void sleep_ms(long ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void sync_defaults(_linksync *s)
{
    std::memset(s, 0, sizeof *s);
    s->numerator = 4;
    s->denominator = 4;
    s->samplesperquarter = 120.0;
    // Neither bit of 0x18 is set, so advance_position leaves this record still until the device
    // sends its own.
    s->flags = 1;
}

// ---- calls handed to the main thread and the scheduler ---------------------------------

object *engine()
{
    object *dsp = static_cast<object *>(S("dsp")->thing);
    return object_isnogood(dsp) ? nullptr : dsp;
}

void engine_stop_main(void *, symbol *, long, atom *)
{
    if (object *dsp = engine()) typedmess(dsp, S("stop"), 0, nullptr);
}

void engine_reset_main(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 1) gubconnector_reset(static_cast<_gubconnector *>(atom_getobj(argv)));
}

// Called when the link is lost or absent. The stop message is deferred because the server thread
// is one of the callers and the engine is to be messaged on the main thread.
void tell_engine_stop(_gubconnector *g)
{
    defer_low(g->server->driver, reinterpret_cast<method>(engine_stop_main), nullptr, 0, nullptr);
}

// The server thread calls this while holding the server's lock, which gubconnector_reset also
// takes; deferring keeps the two apart.
void queue_engine_reset(_gubconnector *g)
{
    atom a;
    atom_setobj(&a, g);
    defer_low(g->server->driver, reinterpret_cast<method>(engine_reset_main), nullptr, 1, &a);
}

// Scheduled by incoming_events with five atoms: the port, three MIDI bytes and the length. The
// time stamp is taken when this runs, not when the event was read.
void enqueue_midi(void *, symbol *, long argc, atom *argv)
{
    if (argc < 5) return;
    auto *port = static_cast<midiportinfo *>(atom_getobj(argv));
    unsigned char bytes[3] = {static_cast<unsigned char>(atom_getlong(argv + 1)),
                              static_cast<unsigned char>(atom_getlong(argv + 2)),
                              static_cast<unsigned char>(atom_getlong(argv + 3))};
    double now = 0;
    clock_getftime(&now);
    sysmidi_enqbigpacket(port, bytes, long(atom_getlong(argv + 4)), 0, now);
}

// ---- the server's side of the link --------------------------------------------------------

int64_t clamp_channels(int64_t n)
{
    return n < 0 ? 0 : n > int64_t(kLinkChannels) ? int64_t(kLinkChannels) : n;
}

// Clears the channel flags the device can see before the audio blocks go. It must run while
// driverparams still points into an open "mc1", which is why close_server_side calls it first. It
// also undoes a start that failed halfway.
void close_audio(_gubconnector *g)
{
    if (g->driverparams) {
        std::memset(g->driverparams->inused, 0, sizeof g->driverparams->inused);
        std::memset(g->driverparams->outused, 0, sizeof g->driverparams->outused);
    }
    rwlink_closeaudio(g);
    rwlink_unlinkblock(g, "mc3");
    rwlink_unlinkblock(g, "mc4");
}

// A block with no address was not mapped or is closed already, so closing may be asked for at any
// stage.
void close_block(_rwshmem *block)
{
    if (block->addr) rwshmem_close(block);
}

// The caller holds the server's lock. The pointers are cleared before the blocks are closed, so
// push_locked and gubconnector_reset, which test them under the same lock, find null and not a
// closed mapping. "mc2" and "mc5" are closed but not unlinked here.
void close_server_side(_gubconnector *g)
{
    if (g->paramsstate == kParamsAudio) close_audio(g);
    g->driverparams = nullptr;
    g->driverring = nullptr;
    g->deviceparams = nullptr;
    g->devicering = nullptr;
    close_block(&g->mc1);
    close_block(&g->mc6);
    rwlink_unlinkblock(g, "mc1");
    rwlink_unlinkblock(g, "mc6");
    close_block(&g->mc2);
    close_block(&g->mc5);
    connector_close(&g->connector);
    g->paramsstate = kParamsNone;
}

// Puts an event in the outgoing ring; serve_block publishes it at the end of a block. MIDI senders
// and the server thread both push, hence the lock. Without a ring, that is without a link, the
// result is -1.
int32_t push_locked(_gubconnector *g, const _linkevent *event)
{
    _gubserver *s = g->server;
    critical_enter(s->lock);
    int32_t result = g->driverring ? rwring_push(g->driverring, event) : -1;
    critical_exit(s->lock);
    return result;
}

void write_targets(_gubconnector *g)
{
    _gubserver *s = g->server;
    for (int i = 0; i < kLinkTargets; ++i) {
        _linktarget &t = g->driverparams->targets[i];
        // A slot holding both an input and an output port is announced under the input's name.
        midiportinfo *port = s->inports[i] ? s->inports[i] : s->outports[i];
        t.inuse = port ? 1 : 0;
        std::memset(t.name, 0, sizeof t.name);
        // Longer port names are cut to fit, terminator included.
        if (port && port->name) std::snprintf(t.name, sizeof t.name, "%s", port->name->name);
    }
    _linkevent changed{};
    changed.kind = kLinkEventTargetsChanged;
    push_locked(g, &changed);
}

// Fills in the block size, channel counts and channel flags before the device is told that audio
// has started. Only when the buffers open and the command is queued does the state become
// kParamsAudio; otherwise everything is closed and the state stays kParamsBoth, so a later request
// can try again.
void start_audio(_gubconnector *g)
{
    _adobj *d = g->server->driver;
    _linkdriverparams *p = g->driverparams;
    int64_t inputs = clamp_channels(d->numinputs);
    int64_t outputs = clamp_channels(d->numoutputs);
    p->vs = int32_t(d->vs);
    p->numinputs = int32_t(inputs);
    p->numoutputs = int32_t(outputs);
    for (int i = 0; i < kLinkChannels; ++i) {
        // Flags beyond the clamped channel count are written as 0: with 2 inputs, entries 0 and 1
        // are copied and the rest cleared.
        p->inused[i] = i < inputs ? g->server->inused[i] : 0;
        p->outused[i] = i < outputs ? g->server->outused[i] : 0;
    }
    // No rate yet (the device has not told it): no time passes per sample.
    g->server->mspersample = d->sr > 0 ? 1000.0 / d->sr : 0.0;
    if (rwlink_openaudio(g, 1, d->vs, d->bufsize, inputs, p->inused, outputs, p->outused) == 0 &&
        connector_pushcommand(&g->connector, kCmdAudioStarted) == 0)
        g->paramsstate = kParamsAudio;
    else
        close_audio(g);
}

void stop_audio(_gubconnector *g)
{
    close_audio(g);
    connector_pushcommand(&g->connector, kCmdAudioStopped);
    g->paramsstate = kParamsBoth;
}

// Moves the transport on by one block, so the position keeps running between the device's own sync
// records. It needs both bits of 0x18, a playing transport and a nonzero samplesperquarter, by
// which it divides.
void advance_position(_linksync *s, int64_t vs)
{
    if ((s->flags & 0x18) != 0x18 || !s->playing || s->samplesperquarter == 0) return;
    s->samples += double(vs);
    s->quarters += double(vs) / s->samplesperquarter;
    s->fraction = s->quarters - std::floor(s->quarters);
    if ((s->flags & 0x4) && s->numerator != 0 && s->denominator != 0) {
        // Length of a bar in quarters: 6/8 gives 3. At quarter 4 the bar is floor(4 / 3) + 1 = 2
        // and the beat is floor(6 / 3 × (4 - 3) + 1) = 3, both counted from 1.
        double g = 4.0 * s->numerator / s->denominator;
        s->bar = int32_t(std::floor(s->quarters / g) + 1);
        s->beat = int32_t(std::floor(s->numerator / g * (s->quarters - (s->bar - 1) * g) + 1));
    }
}

void process_block(_gubconnector *g)
{
    _gubserver *s = g->server;
    double now = 0;
    clock_getftime(&now);
    // incoming_events counts its sample offsets from this time, so events are placed relative to
    // the block processed last.
    s->blocktime = now;
    s->blockendtime = now + double(s->driver->vs) * s->mspersample;
    // When the engine does not run, the position stays put and the device gets no kCmdProcessed.
    if (!s->process || s->process(s->driver) == -1) return;
    // Advanced after the engine has run, so the engine sees the position at the start of its
    // block.
    advance_position(&g_hostsync, s->driver->vs);
    connector_pushcommand(&g->connector, kCmdProcessed);
}

// Turns the published MIDI events into scheduled calls. Events with a bus or channel outside 0 to
// 15, without a port, or with a system status are dropped.
void incoming_events(_gubconnector *g)
{
    if (!g->devicering) return;
    _gubserver *s = g->server;
    int32_t count = rwring_published(g->devicering, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        // Works on a copy, so the values checked below are the same ones used afterwards even
        // though the ring is shared with another process.
        _linkevent e = g->devicering->events[i];
        if (e.kind != kLinkEventMIDI) continue;
        if (e.bus < 0 || e.bus >= 16 || e.channel < 0 || e.channel >= 16) continue;
        // Bus 2, channel 3 gives slot 35; gubconnector_sendbytes does the reverse.
        int slot = e.bus * 16 + e.channel;
        midiportinfo *port = s->inports[slot] ? s->inports[slot] : s->outports[slot];
        int status = e.status & 0xFF;
        if (!port || status >= 0xF0) continue;
        // Program change (0xC0) and channel pressure (0xD0) have one data byte; the other channel
        // messages have two.
        long length = status >= 0xC0 && status <= 0xDF ? 2 : 3;
        atom args[5];
        atom_setobj(args, port);
        atom_setlong(args + 1, status);
        atom_setlong(args + 2, e.data1 & 0xFF);
        atom_setlong(args + 3, e.data2 & 0xFF);
        atom_setlong(args + 4, length);
        // The event's value is an offset in samples. At 48000 Hz, 480 samples put it 10 ms after
        // blocktime; with no rate known, it falls on blocktime itself.
        long when = long(std::floor(s->blocktime + double(e.value) * s->mspersample));
        schedule(s->driver, reinterpret_cast<method>(enqueue_midi), when, nullptr, 5, args);
    }
}

void run_command(_gubconnector *g, int32_t code)
{
    switch (code) {
        case kCmdDeviceParamsOpen:
            // Under the lock: the main thread's reset reads the rate from "mc2".
            critical_enter(g->server->lock);
            // The device may open its blocks again on the same link, so the previous mappings go
            // first. Both blocks must open before either pointer is set; if one fails, both are
            // closed and the pointers stay null.
            g->deviceparams = nullptr;
            g->devicering = nullptr;
            close_block(&g->mc2);
            close_block(&g->mc5);
            if (rwlink_openblock(g, &g->mc2, "mc2", kDeviceParamsBytes, 0, 1) == 0 &&
                rwlink_openblock(g, &g->mc5, "mc5", kRingBytes, 0, 1) == 0) {
                g->deviceparams = static_cast<_linkdeviceparams *>(g->mc2.addr);
                g->devicering = static_cast<_linkring *>(g->mc5.addr);
                queue_engine_reset(g);
            } else {
                close_block(&g->mc2);
                close_block(&g->mc5);
            }
            critical_exit(g->server->lock);
            break;
        case kCmdProcess:
            // A device that still runs audio from before a reconnection asks for blocks
            // this side has no buffers for.
            if (g->paramsstate == kParamsAudio) process_block(g);
            break;
        case kCmdEvents:
            incoming_events(g);
            break;
        case kCmdSync:
            if (g->deviceparams) std::memcpy(&g_hostsync, &g->deviceparams->sync, sizeof g_hostsync);
            break;
        case kCmdReset:
            queue_engine_reset(g);
            break;
        default:
            break;
    }
}

// One round of the exchange. The device's commands run first, then the driver's requests, and the
// signal comes last, when the replies and events of this round are in place.
void serve_block(_gubconnector *g)
{
    _gubserver *s = g->server;
    int32_t count = connector_commandcount(&g->connector);
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        if (connector_getcommand(&g->connector, &code, i) == 0) run_command(g, code);
    }
    connector_clearcommands(&g->connector);
    // Clearing the flag releases await_request whatever the outcome; paramsstate tells whether
    // audio opened. If both requests are set, the stop waits for the next round.
    if (s->startrequest) {
        if (g->paramsstate == kParamsBoth) start_audio(g);
        s->startrequest = 0;
    } else if (s->stoprequest) {
        if (g->paramsstate == kParamsAudio) stop_audio(g);
        s->stoprequest = 0;
    }
    if (s->targetschanged) {
        // Cleared before the tables are read, so a port attached meanwhile sets it again and is
        // announced in the next round.
        s->targetschanged = 0;
        write_targets(g);
    }
    critical_enter(s->lock);
    rwring_publish(g->driverring);
    critical_exit(s->lock);
    connector_signal(&g->connector);
}

bool link_up(_gubconnector *g)
{
    return connector_checkconnect(&g->connector) == 0;
}

// The connector opens and closes under the server's lock, so that the idle thread
// and a closing server never post a semaphore that is going away.
bool open_link(_gubconnector *g)
{
    critical_enter(g->server->lock);
    bool ok = connector_open(&g->connector, g->base, kConnectorDriver) == 0;
    if (ok && (rwlink_openblock(g, &g->mc1, "mc1", kDriverParamsBytes, 1, 0) != 0 ||
               rwlink_openblock(g, &g->mc6, "mc6", kRingBytes, 1, 0) != 0)) {
        close_block(&g->mc1);
        close_block(&g->mc6);
        connector_close(&g->connector);
        ok = false;
    }
    if (ok) {
        g->driverparams = static_cast<_linkdriverparams *>(g->mc1.addr);
        g->driverring = static_cast<_linkring *>(g->mc6.addr);
        rwring_init(g->driverring);
    }
    critical_exit(g->server->lock);
    return ok;
}

// Alternates between two states: linked, serving one round per wake-up, and unlinked, retrying
// every 100 ms. A failed wait only leads back to the link check. When the link goes or quit is
// set, the linked state is torn down before anything else happens.
void *server_thread(void *arg)
{
    auto *g = static_cast<_gubconnector *>(arg);
    _gubserver *s = g->server;
    sync_defaults(&g_hostsync);
    S("##hostsync_struct##")->thing = &g_hostsync;
    S("__hostsync_driver__")->thing = &s->driver->ob;
    bool linked = false;
    for (;;) {
        if (linked && !s->quit && link_up(g)) {
            if (connector_wait(&g->connector) == 0 && !s->quit) serve_block(g);
            continue;
        }
        if (linked) {
            // Realtime priority is held only while linked; the retry loop with its sleeps runs
            // without it.
            machthread_clearrealtime(machthread_self(), 0);
            critical_enter(s->lock);
            close_server_side(g);
            critical_exit(s->lock);
            // A closing server does not message the engine; only a lost link does.
            if (!s->quit) tell_engine_stop(g);
            linked = false;
        }
        if (s->quit) break;
        if (!open_link(g)) {
            sleep_ms(kRetryMs);
            continue;
        }
        // Set before the command goes out, so the state is right by the time the device answers.
        g->paramsstate = kParamsBoth;
        s->targetschanged = 1;
        linked = true;
        connector_pushcommand(&g->connector, kCmdDriverParamsOpen);
        machthread_setrealtime(machthread_self(), kRealtimePeriodNs);
    }
    S("##hostsync_struct##")->thing = nullptr;
    S("__hostsync_driver__")->thing = nullptr;
    g->paramsstate = kParamsNone;
    return nullptr;
}

// Keeps checking until quit is set and the state is kParamsNone, so a server thread still waiting
// during shutdown can be released.
void *idle_thread(void *arg)
{
    auto *g = static_cast<_gubconnector *>(arg);
    while (!(g->server->quit && g->paramsstate == kParamsNone)) {
        critical_enter(g->server->lock);
        connector_idlecheck(&g->connector);
        critical_exit(g->server->lock);
        sleep_ms(kRetryMs);
    }
    return nullptr;
}

int32_t slot_of(const midiportinfo *port)
{
    return port && port->data2 >= 0 && port->data2 < kLinkTargets ? int32_t(port->data2) : -1;
}

// Takes the first free slot and stores its number in the port's data2, where slot_of finds it when
// the port sends. With no free slot the result is -1.
int32_t attach(_gubconnector *g, midiportinfo **table, midiportinfo *port)
{
    if (!g->server || !port) return -1;
    for (int32_t i = 0; i < kLinkTargets; ++i) {
        if (table[i]) continue;
        table[i] = port;
        port->data2 = i;
        g->server->targetschanged = 1;
        return 0;
    }
    return -1;
}

// data2 is left as it is; gubconnector_sendbytes therefore also checks that the table still holds
// the port in that slot.
int32_t detach(_gubconnector *g, midiportinfo **table, midiportinfo *port)
{
    if (!g->server || !port) return -1;
    for (int32_t i = 0; i < kLinkTargets; ++i) {
        if (table[i] != port) continue;
        table[i] = nullptr;
        g->server->targetschanged = 1;
        return 0;
    }
    return -1;
}

// Polls a request flag every 100 ms until the server thread clears it; false when
// it is still set after the last poll.
bool await_request(volatile int32_t *flag)
{
    sleep_ms(1);
    for (int poll = 0; poll < kStartPolls; ++poll) {
        if (!*flag) return true;
        sleep_ms(kRetryMs);
    }
    return !*flag;
}

}  // namespace

_linksync *gubconnector_hostsync(void)
{
    return &g_hostsync;
}

int32_t gubconnector_openserver(_gubconnector *g, const char *name, _adobj *driver,
                                gubconnector_processfn process)
{
    if (!g || !driver) return -1;
    std::memset(g, 0, sizeof *g);
    // 0 is a valid file descriptor, so the cleared record needs -1 to say that nothing is open.
    g->mc1.fd = g->mc2.fd = g->mc3.fd = g->mc4.fd = g->mc5.fd = g->mc6.fd = -1;
    auto *s = static_cast<_gubserver *>(sysmem_newptrclear(long(sizeof(_gubserver))));
    if (!s) return -1;
    g->server = s;
    // The engine works directly in this connector's buffers and flags, so the connector must
    // outlive the driver's use of them.
    driver->inbufs = g->inbufs;
    driver->outbufs = g->outbufs;
    driver->inused = s->inused;
    driver->outused = s->outused;
    s->driver = driver;
    s->process = process;
    if (rwlink_basename(name ? name : "", g->base, sizeof g->base) != 0) {
        sysmem_freeptr(s);
        g->server = nullptr;
        return -1;
    }
    g->paramsstate = kParamsOwn;
    critical_new(&s->lock);
    if (int e = pthread_create(&s->serverthread, nullptr, server_thread, g)) {
        critical_free(s->lock);
        sysmem_freeptr(s);
        g->server = nullptr;
        return e;
    }
    s->idlestarted = pthread_create(&s->idlethread, nullptr, idle_thread, g) == 0;
    // Gives the server thread up to 100 ms to bind its symbols, so a caller can normally look them
    // up on return. Running out of time is not an error.
    for (int i = 0; i < 10 && S("__hostsync_driver__")->thing != &driver->ob; ++i) sleep_ms(10);
    return 0;
}

void gubconnector_closeserver(_gubconnector *g)
{
    if (!g || !g->server) return;
    _gubserver *s = g->server;
    // A server thread blocked on the device is let go at once.
    critical_enter(s->lock);
    s->quit = 1;
    // Posted under the lock because the server thread closes the connector under it; the semaphore
    // cannot vanish between the test and the post.
    if (g->connector.todriver.sem) rwsem_post(&g->connector.todriver);
    critical_exit(s->lock);
    // Both threads use the lock and the server record, so they are joined before either is freed.
    pthread_join(s->serverthread, nullptr);
    if (s->idlestarted) pthread_join(s->idlethread, nullptr);
    s->quit = 0;
    bool marked[2] = {false, false};
    for (int i = 0; i < kLinkTargets; ++i) {
        if (s->inports[i]) s->inports[i]->deletemark = 1, marked[1] = true;
        if (s->outports[i]) s->outports[i]->deletemark = 1, marked[0] = true;
    }
    if (marked[1]) sysmidi_deletemarked(1);
    if (marked[0]) sysmidi_deletemarked(0);
    critical_free(s->lock);
    sysmem_freeptr(s);
    g->server = nullptr;
}

// Relies on the order of the state constants: kParamsBoth and whatever ranks above it count as
// linked. The connection itself is checked too.
int32_t gubconnector_islinked(_gubconnector *g)
{
    return g && g->server && g->paramsstate >= kParamsBoth && link_up(g) ? 1 : 0;
}

// Asks the server thread to open audio and waits for it to take the request. Without a link the
// engine is told to stop and the result is -1; audio already running is a success.
int32_t gubconnector_startaudio(_gubconnector *g)
{
    if (!gubconnector_islinked(g)) {
        if (g && g->server) tell_engine_stop(g);
        return -1;
    }
    if (g->paramsstate == kParamsAudio) return 0;
    g->server->startrequest = 1;
    if (!await_request(&g->server->startrequest)) {
        object_error(nullptr, "ad_tandem: timeout waiting for audio to start");
        return -1;
    }
    return 0;
}

// Does nothing unless audio runs; otherwise it waits until the server thread has taken the request
// or the polling ends.
void gubconnector_stopaudio(_gubconnector *g)
{
    if (!g || !g->server || g->paramsstate != kParamsAudio) return;
    g->server->stoprequest = 1;
    await_request(&g->server->stoprequest);
}

int32_t gubconnector_pushevent(_gubconnector *g, const _linkevent *event)
{
    if (!g || !g->server || !event) return -1;
    return push_locked(g, event);
}

int32_t gubconnector_attachmidiinput(_gubconnector *g, midiportinfo *port)
{
    // The null table is not read: attach returns -1 first when there is no server.
    return g ? attach(g, g->server ? g->server->inports : nullptr, port) : -1;
}

int32_t gubconnector_detachmidiinput(_gubconnector *g, midiportinfo *port)
{
    return g ? detach(g, g->server ? g->server->inports : nullptr, port) : -1;
}

int32_t gubconnector_attachmidioutput(_gubconnector *g, midiportinfo *port)
{
    return g ? attach(g, g->server ? g->server->outports : nullptr, port) : -1;
}

int32_t gubconnector_detachmidioutput(_gubconnector *g, midiportinfo *port)
{
    return g ? detach(g, g->server ? g->server->outports : nullptr, port) : -1;
}

int32_t gubconnector_nummidiports(_gubconnector *g)
{
    if (!g || !g->server) return 0;
    int32_t n = 0;
    // A slot with both an input and an output port counts once.
    for (int i = 0; i < kLinkTargets; ++i) n += g->server->inports[i] || g->server->outports[i] ? 1 : 0;
    return n;
}

int32_t gubconnector_sendbytes(_gubconnector *g, midiportinfo *port, long count, long b1, long b2, long b3,
                               double time)
{
    (void)count;
    (void)time;
    if (!g || !g->server) return -1;
    int32_t slot = slot_of(port);
    if (slot < 0 || g->server->outports[slot] != port || !port->enabled) return -1;
    _linkevent e{};
    e.kind = kLinkEventMIDI;
    e.bus = int16_t(slot / 16);
    e.channel = int16_t(slot % 16);
    // The channel nibble is replaced by the slot's channel: 0x93 from the port in slot 35 goes out
    // as status 0x90, bus 2, channel 3.
    e.status = int16_t(b1 & 0xF0);
    e.data1 = int16_t(b2);
    e.data2 = int16_t(b3);
    return push_locked(g, &e);
}

void gubconnector_reset(_gubconnector *g)
{
    object *dsp = engine();
    if (!g || !g->server || !dsp) return;
    // The server thread closes "mc2" under the lock when the link goes.
    critical_enter(g->server->lock);
    bool open = g->deviceparams != nullptr;
    // Copied under the lock and sent after it is released, so the server thread is not held up
    // while the engine handles the message.
    double sr = open ? g->deviceparams->sr : 0;
    critical_exit(g->server->lock);
    if (!open) return;
    atom a;
    atom_setlong(&a, long(sr));
    typedmess(dsp, S("prefsr"), 1, &a);
}
