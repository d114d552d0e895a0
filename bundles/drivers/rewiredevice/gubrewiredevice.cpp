// The ReWire device GubReWireDevice: the entry points a mixer calls. It makes the link's
// device side when the mixer opens it, and on the mixer's audio thread hands every
// block to the program's audio driver, copies the program's output into the mixer's
// buffers, passes synchronisation and events both ways and turns the program's
// transport wishes into requests. A block that finds the link down reopens it, so the
// device reconnects by itself; until then its blocks are silent.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bundles/drivers/rewiredevice/rewiredevice_strings.h"
#include "bundles/drivers/tandemlink/tandemlink.h"
#include "platform/rewire/ruvrewire.h"

using namespace rewiredevice;

namespace {

constexpr int32_t kDeviceVersion = 1000000;
constexpr int32_t kMaxOutputEvents = 512;
constexpr int64_t kMaxVector = 8192;  // the driver's buffer size
// How long a stop or play request may go unanswered before the next request is allowed.
constexpr int64_t kStopDeadlineMs = 500;
// After a reposition, play waits for both this time and the block count below.
constexpr int64_t kPlayAfterRepositionMs = 50;
// Counted in blocks and taken down before it is tested: 5 holds back four blocks, and the fifth
// goes on.
constexpr int32_t kPlayAfterRepositionSleep = 5;
constexpr int32_t kSyncFlags = 95;
constexpr double kTicks = kLinkTicksPerQuarter;

// The program's transport wishes (the want fields) and the request now awaiting the mixer's
// reaction (the pending fields). way and pendingway are 1 for play and 0 for stop.
// link_event_to_mixer records the wishes, and request_transport turns them into at most one event
// a block.
struct Transport {
    bool wanttransport = false;
    int32_t way = 0;
    bool wantreposition = false;
    int32_t position = 0;
    bool playafterreposition = false;
    bool pending = false;
    int32_t pendingway = 0;
    int64_t deadline = 0;
    int32_t sleep = 0;
};

struct Device {
    _gubrewireconfig config{};
    bool configread = false;
    char folder[4096] = {};
    _gubconnector link{};
    ReWireOpenInfo openinfo{};
    // Set when the mixer changes the sample rate, and carried out at the start of the next block.
    bool resetpending = false;
    // A link was torn down and reopened, and the mixer has yet to be told that the event targets
    // may have changed.
    bool closecleanup = false;
    Transport transport;
    int32_t filledinputs = 0;
    int64_t available = 0;  // processed frames not yet given to the mixer
};

// The entry points take no handle, so they all work on this one device.
Device g_device;

// ---- configuration ---------------------------------------------------------------------

// The folder holding this bundle's folder, where the driver keeps the configuration.
void find_folder(Device &d)
{
    // dladdr on a function of this bundle gives the path of the library itself. Cutting two parts
    // turns /a/b/c.so into /a; when the lookup fails, the folder stays empty.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&find_folder), &info) || !info.dli_fname) return;
    str_copy(d.folder, info.dli_fname, sizeof d.folder);
    for (int up = 0; up < 2; ++up)
        if (char *slash = std::strrchr(d.folder, '/')) *slash = 0;
}

void read_config(Device &d)
{
    if (d.configread) return;
    // Set before the read, so the file is tried once, whatever comes of it.
    d.configread = true;
    str_copy(d.config.name, "Ruv", sizeof d.config.name);
    d.config.channels = 16;
    find_folder(d);
    char path[4096 + 32];
    std::snprintf(path, sizeof path, "%s/gub_rewire.config", d.folder);
    gubrewireconfig_read(path, &d.config);
}

// ---- the client side of the link ----------------------------------------------------------

void close_block(_rwshmem *block)
{
    if (block->addr) rwshmem_close(block);
}

void close_driver_blocks(_gubconnector &g)
{
    close_block(&g.mc1);
    close_block(&g.mc6);
    // Cleared along with the blocks they point into; linked and link_events_to_mixer take null to
    // mean that there is no driver.
    g.driverparams = nullptr;
    g.driverring = nullptr;
}

void close_client(Device &d)
{
    // Undoes open_client from whatever stage it reached, so it is also that function's failure
    // path. Audio is closed first, while the parameter blocks are still there.
    _gubconnector &g = d.link;
    if (g.paramsstate == kParamsAudio) rwlink_closeaudio(&g);
    g.deviceparams = nullptr;
    g.devicering = nullptr;
    close_block(&g.mc2);
    close_block(&g.mc5);
    // These two blocks are the device's own, so their names are removed as well; the driver's
    // blocks are only closed on this side.
    rwlink_unlinkblock(&g, "mc2");
    rwlink_unlinkblock(&g, "mc5");
    close_driver_blocks(g);
    if (g.connector.stamps) connector_close(&g.connector);
    // RWDEFDriveAudio takes this state as the cue to open the link again.
    g.paramsstate = kParamsNone;
    d.available = 0;
    d.filledinputs = 0;
}

void write_rate(Device &d)
{
    // Does nothing until the device's block is open. open_client calls it too, so a rate set while
    // there was no link still reaches the driver.
    if (d.link.deviceparams) d.link.deviceparams->sr = double(d.openinfo.sampleRate);
}

bool open_client(Device &d)
{
    _gubconnector &g = d.link;
    // Wipes the link without closing anything, so whatever was open must have gone through
    // close_client before.
    std::memset(&g, 0, sizeof g);
    // 0 is a valid descriptor, so blocks that are not open must hold -1.
    g.mc1.fd = g.mc2.fd = g.mc3.fd = g.mc4.fd = g.mc5.fd = g.mc6.fd = -1;
    if (connector_open(&g.connector, d.config.name, kConnectorDevice) != 0) return false;
    str_copy(g.base, g.connector.base, sizeof g.base);
    if (rwlink_openblock(&g, &g.mc2, "mc2", kDeviceParamsBytes, 1, 0) != 0 ||
        rwlink_openblock(&g, &g.mc5, "mc5", kRingBytes, 1, 0) != 0) {
        close_client(d);
        return false;
    }
    g.deviceparams = static_cast<_linkdeviceparams *>(g.mc2.addr);
    g.devicering = static_cast<_linkring *>(g.mc5.addr);
    // The ring is made empty before the driver is told about the block.
    rwring_init(g.devicering);
    g.paramsstate = kParamsOwn;
    connector_pushcommand(&g.connector, kCmdDeviceParamsOpen);
    write_rate(d);
    return true;
}

// The driver's parameters, each range-checked: a vector size or a channel count out
// of range fails.
bool open_audio(Device &d)
{
    _gubconnector &g = d.link;
    if (!g.driverparams) return false;
    // Copied out first, because the driver can write to the shared block meanwhile; a later write
    // then can't change the values on their way to rwlink_openaudio.
    _linkdriverparams p;
    std::memcpy(&p, g.driverparams, sizeof p);
    return rwlink_openaudio(&g, 0, p.vs, kMaxVector, p.numinputs, p.inused, p.numoutputs, p.outused) == 0;
}

bool run_driver_code(Device &d, int32_t code)
{
    // Carries out one command from the driver. False makes tick leave the rest of the batch, since
    // later commands can depend on the failed one: without the driver's parameters, for instance,
    // audio can't be opened.
    _gubconnector &g = d.link;
    switch (code) {
        case kCmdDriverParamsOpen:
            // The driver may announce its blocks again, so earlier mappings go first. If either
            // block can't be opened both are closed, and the pointers stay null.
            close_driver_blocks(g);
            if (rwlink_openblock(&g, &g.mc1, "mc1", kDriverParamsBytes, 0, 1) != 0 ||
                rwlink_openblock(&g, &g.mc6, "mc6", kRingBytes, 0, 1) != 0) {
                close_driver_blocks(g);
                return false;
            }
            g.driverparams = static_cast<_linkdriverparams *>(g.mc1.addr);
            g.driverring = static_cast<_linkring *>(g.mc6.addr);
            return true;
        case kCmdAudioStarted:
            // On failure the state stays below kParamsAudio, so tick asks for no processing and
            // the mixer gets silence.
            if (!open_audio(d)) return false;
            g.paramsstate = kParamsAudio;
            d.available = 0;
            d.filledinputs = 0;
            return true;
        case kCmdProcessed:
            d.filledinputs = 0;
            // A whole vector is ready. With a vector of 512 and blocks of 128 it lasts four
            // blocks, while copy_output counts available down from 512 to 0.
            d.available = g.paramsstate == kParamsAudio ? g.vs : 0;
            return true;
        case kCmdAudioStopped:
            rwlink_closeaudio(&g);
            d.available = 0;
            d.filledinputs = 0;
            // Both sides' blocks stay open, so audio can start again without a new exchange of
            // parameters.
            g.paramsstate = kParamsBoth;
            return true;
        default:
            // Unknown commands are passed over and don't count as failures.
            return true;
    }
}

// One exchange with the driver: 0, or -1 when the link is down.
int32_t tick(Device &d)
{
    _gubconnector &g = d.link;
    // The states climb from kParamsOwn (the device's blocks are open) through kParamsBoth (the
    // driver is connected) to kParamsAudio. With the link down they fall back here in one go: an
    // audio link becomes kParamsBoth, passes the next test as well and ends at kParamsOwn.
    if (connector_checkconnect(&g.connector) != 0) {
        if (g.paramsstate == kParamsAudio) {
            rwlink_closeaudio(&g);
            d.available = 0;
            g.paramsstate = kParamsBoth;
        }
        if (g.paramsstate == kParamsBoth) {
            close_driver_blocks(g);
            // Commands still queued were meant for the lost driver. The one pushed next tells a
            // new driver about the device's blocks, which are still open.
            connector_clearcommands(&g.connector);
            connector_pushcommand(&g.connector, kCmdDeviceParamsOpen);
        }
        // kParamsNone is left alone, so that RWDEFDriveAudio still sees that the link has to be
        // opened.
        if (g.paramsstate != kParamsNone) g.paramsstate = kParamsOwn;
        return -1;
    }
    if (g.paramsstate == kParamsAudio) {
        // A new vector is asked for only when the last one is used up. Any earlier, kCmdProcessed
        // would reset available, and the frames left over would be lost.
        if ((g.numinputs == 0 || d.filledinputs >= g.numinputs) && d.available == 0)
            connector_pushcommand(&g.connector, kCmdProcess);
    } else if (g.paramsstate == kParamsOwn) {
        g.paramsstate = kParamsBoth;
    }
    // The mixer's audio thread waits here for the driver to answer the commands queued so far.
    if (connector_signal(&g.connector) != 0 || connector_wait(&g.connector) != 0) return -1;
    int32_t count = connector_commandcount(&g.connector);
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        if (connector_getcommand(&g.connector, &code, i) != 0 || !run_driver_code(d, code)) break;
    }
    // Done even after a command has failed, so that the rest of the batch isn't carried out on the
    // next tick.
    connector_clearcommands(&g.connector);
    return 0;
}

// ---- synchronisation and events ------------------------------------------------------------

void write_sync(Device &d, const ReWireDriveAudioInputParams *in)
{
    // The caller must have made sure that deviceparams is there. The record is put together
    // locally and copied over at the end, so the shared one is not seen half filled in during the
    // arithmetic.
    _linksync s{};
    // The mixer's tempo is in thousandths of a beat per minute: 120000 at 48000 Hz gives 24000
    // samples a quarter note.
    double sr = double(d.openinfo.sampleRate);
    // A tempo of 0 gives no length of a quarter note rather than an infinite one.
    s.samplesperquarter = in->tempo > 0 ? sr * 60.0 / (in->tempo / 1000.0) : 0.0;
    s.quarters = double(in->position) / kTicks;
    // Derived from the musical position at the present tempo, so it is not a count of samples
    // played, and a tempo change shifts it.
    s.samples = s.samplesperquarter * s.quarters;
    s.numerator = in->signatureNumerator;
    s.denominator = in->signatureDenominator;
    s.bar = 1;
    s.beat = 1;
    if (s.numerator > 0 && s.denominator > 0) {
        // The length of a bar in quarter notes. In 6/8 that is 3, so at quarter 4 the bar is
        // floor(4 / 3) + 1 = 2 and the beat is floor((4 - 3) * 6 / 3 + 1) = 3, both counted from
        // 1. A signature with a 0 in it skips this and reports bar 1, beat 1.
        double g = 4.0 * s.numerator / s.denominator;
        s.bar = int32_t(std::floor(s.quarters / g) + 1);
        s.beat = int32_t(std::floor((s.quarters - (s.bar - 1) * g) * s.numerator / g + 1));
    }
    s.fraction = s.quarters - std::floor(s.quarters);
    s.playing = in->playing ? 1 : 0;
    s.loopon = in->loopOn;
    s.loopstart = double(in->loopStart) / kTicks;
    s.loopend = double(in->loopEnd) / kTicks;
    s.flags = kSyncFlags;
    std::memcpy(&d.link.deviceparams->sync, &s, sizeof s);
}

void mixer_events_to_link(Device &d, const ReWireEventBuffer &events)
{
    _linkring *ring = d.link.devicering;
    // Held to the buffer's size, in case the mixer counted more events than it had room to store.
    uint32_t count = events.count < events.bufferSize ? events.count : events.bufferSize;
    int32_t written = 0;
    for (uint32_t i = 0; i < count && written < kLinkRingCapacity && events.events; ++i) {
        ReWireEvent *from = &events.events[i];
        _linkevent e{};
        switch (from->type) {
            case kReWireMIDIEvent: {
                ReWireMIDIEvent *m = ReWireCastToMIDIEvent(from);
                e.kind = kLinkEventMIDI;
                e.bus = int16_t(m->target.bus);
                e.channel = int16_t(m->target.channel);
                e.value = int32_t(m->offset + d.available);
                e.status = int16_t(m->status);
                e.data1 = int16_t(m->data1);
                e.data2 = int16_t(m->data2);
                break;
            }
            case kReWireRequestRepositionEvent:
                e.kind = kLinkEventReposition;
                e.value = ReWireCastToRequestRepositionEvent(from)->position;
                break;
            case kReWireRequestSignatureEvent: {
                ReWireRequestSignatureEvent *sig = ReWireCastToRequestSignatureEvent(from);
                e.kind = kLinkEventSignature;
                // Stored as single bytes 4 and 5 of the event. link_event_to_mixer reads the same
                // places, as it does byte 12 for the loop switch below, so the two must change
                // together.
                reinterpret_cast<unsigned char *>(&e)[4] = static_cast<unsigned char>(sig->numerator);
                reinterpret_cast<unsigned char *>(&e)[5] = static_cast<unsigned char>(sig->denominator);
                break;
            }
            case kReWireRequestTempoEvent:
                e.kind = kLinkEventTempo;
                e.value = ReWireCastToRequestTempoEvent(from)->tempo;
                break;
            case kReWireRequestLoopEvent: {
                ReWireRequestLoopEvent *loop = ReWireCastToRequestLoopEvent(from);
                e.kind = kLinkEventLoop;
                e.value = loop->loopStart;
                e.value2 = loop->loopEnd;
                reinterpret_cast<unsigned char *>(&e)[12] = loop->loopOn ? 1 : 0;
                break;
            }
            case kReWireRequestPlayEvent:
                e.kind = kLinkEventPlay;
                break;
            case kReWireRequestStopEvent:
                e.kind = kLinkEventStop;
                break;
            case kReWireRevealEventTargetEvent: {
                ReWireRevealEventTargetEvent *reveal = ReWireCastToRevealEventTargetEvent(from);
                e.kind = kLinkEventReveal;
                // Bus in the low half, channel in the high half: bus 2, channel 3 gives 0x30002.
                e.value = int32_t(reveal->target.bus) | int32_t(uint32_t(reveal->target.channel) << 16);
                break;
            }
            case kReWireEventTargetChangedEvent:
                e.kind = kLinkEventTargetsChanged;
                break;
            default:
                // This continues the for loop, not just the switch, so a type that the link
                // doesn't carry takes up no ring entry.
                continue;
        }
        ring->events[written++] = e;
    }
    // The ring is refilled from entry 0 each time, which replaces what it held; published is
    // written after the entries it counts.
    ring->start = 0;
    ring->pending = 0;
    ring->published = written;
}

ReWireEvent *append_event(ReWireDriveAudioOutputParams *out, uint16_t type)
{
    ReWireEventBuffer &b = out->eventsOut;
    // Null when the mixer gave no buffer or it is full. Link events are then dropped, while
    // request_transport keeps its wish for a later block.
    if (!b.events || b.count >= b.bufferSize) return nullptr;
    ReWireEvent *e = &b.events[b.count++];
    std::memset(e, 0, sizeof *e);
    e->type = type;
    return e;
}

void link_event_to_mixer(Device &d, const _linkevent &e, int64_t passoffset,
                         const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&e);
    switch (e.kind) {
        case kLinkEventMIDI:
            // A target outside the buses of 16 channels is dropped, not clipped to a valid one.
            if (e.bus < 0 || e.bus >= kLinkChannels / 16 || e.channel < 0 || e.channel >= 16) return;
            if (ReWireEvent *to = append_event(out, kReWireMIDIEvent)) {
                ReWireMIDIEvent *m = ReWireCastToMIDIEvent(to);
                m->target.bus = uint16_t(e.bus);
                m->target.channel = uint16_t(e.channel);
                // The driver counts from the start of its vector, and passoffset is where this
                // pass begins in the mixer's block. Offset 10 in a pass that starts at frame 256
                // becomes 266.
                m->offset = int32_t(e.value + passoffset);
                m->status = uint16_t(e.status & 0xFF);
                m->data1 = uint16_t(e.data1 & 0xFF);
                m->data2 = uint16_t(e.data2 & 0xFF);
            }
            return;
        case kLinkEventSignature:
            if (ReWireEvent *to = append_event(out, kReWireRequestSignatureEvent)) {
                ReWireCastToRequestSignatureEvent(to)->numerator = bytes[4];
                ReWireCastToRequestSignatureEvent(to)->denominator = bytes[5];
            }
            return;
        case kLinkEventTempo:
            if (ReWireEvent *to = append_event(out, kReWireRequestTempoEvent))
                ReWireCastToRequestTempoEvent(to)->tempo = e.value;
            return;
        case kLinkEventReveal:
            if (ReWireEvent *to = append_event(out, kReWireRevealEventTargetEvent)) {
                ReWireRevealEventTargetEvent *reveal = ReWireCastToRevealEventTargetEvent(to);
                reveal->target.bus = uint16_t(uint32_t(e.value) & 0xFFFF);
                reveal->target.channel = uint16_t(uint32_t(e.value) >> 16);
            }
            return;
        case kLinkEventTargetsChanged:
            append_event(out, kReWireEventTargetChangedEvent);
            return;
        case kLinkEventLoop:
            if (ReWireEvent *to = append_event(out, kReWireRequestLoopEvent)) {
                ReWireRequestLoopEvent *loop = ReWireCastToRequestLoopEvent(to);
                // The request carries both bounds, so a negative one, meaning unchanged, is filled
                // in with the mixer's present value.
                loop->loopStart = e.value < 0 ? in->loopStart : e.value;
                loop->loopEnd = e.value2 < 0 ? in->loopEnd : e.value2;
                loop->loopOn = bytes[12];
            }
            return;
        case kLinkEventReposition:
            // Transport wishes are kept here and not sent on, because request_transport has to
            // pace them by the mixer's reaction. A later wish of the same kind replaces an earlier
            // one.
            d.transport.wantreposition = true;
            d.transport.position = e.value;
            return;
        case kLinkEventPlay:
        case kLinkEventStop:
            d.transport.wanttransport = true;
            d.transport.way = e.kind == kLinkEventPlay ? 1 : 0;
            return;
        default:
            return;
    }
}

void link_events_to_mixer(Device &d, int64_t passoffset, const ReWireDriveAudioInputParams *in,
                          ReWireDriveAudioOutputParams *out)
{
    _linkring *ring = d.link.driverring;
    if (!ring) return;
    int32_t start = 0;
    int32_t count = rwring_published(ring, &start);
    for (int32_t i = 0; i < count; ++i) {
        if (out->eventsOut.count >= out->eventsOut.bufferSize) break;
        // The index wraps at the end of the ring: with start two below the capacity, the third
        // event comes from entry 0.
        _linkevent e = ring->events[(start + i) % kLinkRingCapacity];
        link_event_to_mixer(d, e, passoffset, in, out);
    }
}

// ---- audio -------------------------------------------------------------------------------

bool requested(const ReWireDriveAudioInputParams *in, int32_t ch)
{
    return ReWireIsBitInBitFieldSet(in->requestedChannels, uint32_t(ch)) != 0;
}

void copy_output(Device &d, const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out,
                 int64_t delivered, int64_t n)
{
    _gubconnector &g = d.link;
    int64_t outputs = g.driverparams ? g.driverparams->numoutputs : 0;
    // The read position in the vector: with 512 frames of which 384 are still available, reading
    // goes on at 128.
    int64_t from = g.vs - d.available;
    for (int32_t ch = 0; ch < kLinkChannels; ++ch) {
        if (!requested(in, ch)) continue;
        double *slice = ch < outputs ? g.outbufs[ch] : nullptr;
        float *to = in->audioBuffers[ch];
        // The mixer asked for a channel that the driver has no output for, or gave no buffer for
        // it. It is reported as not served, and nothing is written.
        if (!slice || !to) {
            ReWireClearBitInBitField(out->servedChannels, uint32_t(ch));
            continue;
        }
        for (int64_t i = 0; i < n; ++i) {
            to[delivered + i] = float(slice[from + i]);
            // Cleared once read, so that an output the driver leaves unwritten next time is heard
            // as silence and not as a repeat.
            slice[from + i] = 0;
        }
        ReWireSetBitInBitField(out->servedChannels, uint32_t(ch));
    }
    // Taken down once, after the loop, since all channels share one read position.
    d.available -= n;
}

// Silence from `delivered` on: what an earlier pass of the block delivered stays.
void silence(const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out, int64_t delivered,
             int64_t frames)
{
    for (int32_t ch = 0; ch < kLinkChannels; ++ch) {
        if (!requested(in, ch) || !in->audioBuffers[ch]) continue;
        std::memset(in->audioBuffers[ch] + delivered, 0, size_t(frames - delivered) * sizeof(float));
        // Marked as served, so that the zeros count as the device's output.
        ReWireSetBitInBitField(out->servedChannels, uint32_t(ch));
    }
}

// ---- transport requests ----------------------------------------------------------------------

void request_transport(Device &d, const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out)
{
    Transport &t = d.transport;
    int64_t now = connector_gettickcount();
    // A request is settled once the mixer's playing state matches it, and given up when the
    // deadline has passed.
    if (t.pending && ((in->playing ? 1 : 0) == t.pendingway || now > t.deadline)) t.pending = false;
    if (t.sleep > 0 && --t.sleep > 0) return;
    // One request at a time, and only into a block that carries no other events.
    if (t.pending || out->eventsOut.count > 0) return;
    // Stop is looked at before reposition; the step below relies on that.
    if (t.wanttransport && t.way == 0) {
        if (!append_event(out, kReWireRequestStopEvent)) return;
        t.wanttransport = false;
        t.pending = true;
        t.pendingway = 0;
        t.deadline = now + kStopDeadlineMs;
    } else if (t.wantreposition) {
        // A reposition during playback becomes stop, move, play over several blocks. This block
        // only records the stop and a later one sends it. Once the mixer reports that it has
        // stopped, the position goes out, and play follows after the wait.
        if (in->playing) {
            t.wanttransport = true;
            t.way = 0;
            t.playafterreposition = true;
            return;
        }
        ReWireEvent *e = append_event(out, kReWireRequestRepositionEvent);
        if (!e) return;
        ReWireCastToRequestRepositionEvent(e)->position = t.position;
        t.wantreposition = false;
        t.position = 0;
        if (t.playafterreposition) {
            t.playafterreposition = false;
            t.wanttransport = true;
            t.way = 1;
            // Marked as pending although play has not been sent yet: this is what holds it back
            // for 50 ms. It ends sooner if the mixer starts by itself.
            t.pending = true;
            t.pendingway = 1;
            t.deadline = now + kPlayAfterRepositionMs;
            t.sleep = kPlayAfterRepositionSleep;
        }
    } else if (t.wanttransport && t.way == 1) {
        if (!append_event(out, kReWireRequestPlayEvent)) return;
        t.wanttransport = false;
        t.pending = true;
        t.pendingway = 1;
        t.deadline = now + kStopDeadlineMs;
    }
}

bool linked(Device &d)
{
    // The queries below read driverparams directly, so they need both a live connection and the
    // driver's block.
    return connector_checkconnect(&d.link.connector) == 0 && d.link.driverparams;
}

const _linktarget *used_target(Device &d, const ReWireEventTarget *target)
{
    if (!target || target->bus >= kLinkChannels / 16 || target->channel >= 16) return nullptr;
    // Sixteen targets to a bus: bus 1, channel 2 is entry 18. Callers must have tested linked
    // first, as driverparams is used here without a check.
    const _linktarget &t = d.link.driverparams->targets[target->bus * 16 + target->channel];
    return t.inuse ? &t : nullptr;
}

}  // namespace

extern "C" {

RUVREWIRE_API int32_t RWDEFGetDeviceNameAndVersion(int32_t *version, char *name)
{
    read_config(g_device);
    if (version) *version = kDeviceVersion;
    if (name) str_copy(name, g_device.config.name, kReWireNameSize);
    return 0;
}

RUVREWIRE_API int32_t RWDEFGetDeviceInfo(ReWireDeviceInfo *info)
{
    if (!info) return -1;
    read_config(g_device);
    str_copy(info->name, g_device.config.name, sizeof info->name);
    info->version = kDeviceVersion;
    info->channelCount = g_device.config.channels;
    for (int32_t i = 0; i < kReWireMaxChannels; ++i) {
        char full[kLinkNameSize + 24] = {};
        // Channels within the count are named like "Ruv 3"; the rest get an empty name.
        if (i < info->channelCount)
            std::snprintf(full, sizeof full, "%s %ld", g_device.config.name, long(i + 1));
        str_copy(info->channelNames[i], full, sizeof info->channelNames[i]);
    }
    ReWireClearBitField(info->suggestedChannels, kReWireMaxChannels);
    ReWireSetBitInBitField(info->suggestedChannels, 0);
    ReWireSetBitInBitField(info->suggestedChannels, 1);
    ReWireClearBitField(info->stereoPairs, kReWireMaxChannels);
    ReWireSetBitInBitField(info->stereoPairs, 0);
    info->maxEventOutputBufferSize = kMaxOutputEvents;
    return 0;
}

RUVREWIRE_API int32_t RWDEFOpenDevice(const ReWireOpenInfo *openinfo)
{
    int32_t opened = RWDOpen();
    if (opened != kReWireOK) return opened;
    // Needed before open_client, which opens the connector under the configured name.
    read_config(g_device);
    if (openinfo) g_device.openinfo = *openinfo;
    // Wishes left from an earlier session must not reach this one.
    g_device.transport = Transport{};
    if (!open_client(g_device)) {
        // Balances the RWDOpen above when the link can't be made.
        RWDClose();
        return kReWireOpenFailed;
    }
    return kReWireOK;
}

RUVREWIRE_API int32_t RWDEFIsCloseOK(void)
{
    return 1;
}

RUVREWIRE_API void RWDEFCloseDevice(void)
{
    close_client(g_device);
    RWDClose();
}

RUVREWIRE_API void RWDEFDriveAudio(const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out)
{
    if (!in || !out) return;
    Device &d = g_device;
    _gubconnector &g = d.link;
    out->eventsOut.count = 0;
    ReWireClearBitField(out->servedChannels, kReWireMaxChannels);
    if (d.resetpending) {
        // The new rate is in place before kCmdReset is pushed, so the driver finds it when it gets
        // the command.
        write_rate(d);
        connector_pushcommand(&g.connector, kCmdReset);
        d.resetpending = false;
    }
    if (connector_checkconnect(&g.connector) != 0) {
        // With nothing open, the link is opened. In kParamsOwn the device's blocks are already
        // waiting for a driver and are left alone. In the states above that a driver was connected
        // and is lost, so the link is rebuilt and the mixer is to be told.
        if (g.paramsstate == kParamsNone) {
            open_client(d);
        } else if (g.paramsstate != kParamsOwn) {
            close_client(d);
            d.closecleanup = true;
            open_client(d);
        }
    }
    if (g.deviceparams) {
        write_sync(d, in);
        connector_pushcommand(&g.connector, kCmdSync);
    }
    if (in->eventsIn.count > 0 && g.devicering) {
        mixer_events_to_link(d, in->eventsIn);
        connector_pushcommand(&g.connector, kCmdEvents);
    }
    int64_t frames = in->framesToRender > 0 ? in->framesToRender : 0;
    int64_t delivered = 0;
    // Each pass makes one exchange and delivers up to one vector. For a block of 512 and a vector
    // of 256, two passes deliver 256 frames each; with a vector of 1024 one pass is enough, and
    // the frames left over serve the next block. A pass without audio fills the rest with silence
    // and ends the loop. A block of 0 frames still makes one exchange.
    for (;;) {
        bool failed = tick(d) != 0;
        // Taken before the copy moves delivered on, because the events of this pass count from its
        // first frame.
        int64_t passoffset = delivered;
        bool done = true;
        if (frames - delivered > 0) {
            if (g.paramsstate == kParamsAudio && d.available > 0) {
                int64_t n = frames - delivered < d.available ? frames - delivered : d.available;
                copy_output(d, in, out, delivered, n);
                delivered += n;
                done = failed || delivered == frames;
            } else {
                silence(in, out, delivered, frames);
            }
        }
        if (!failed) link_events_to_mixer(d, passoffset, in, out);
        if (done) break;
    }
    // Comes after the loop, so that wishes which arrived during this block can already go out with
    // it.
    request_transport(d, in, out);
    // Tried again with each block until the event finds room. It follows request_transport because
    // an event already in the buffer would hold back a transport request.
    if (d.closecleanup && append_event(out, kReWireEventTargetChangedEvent)) d.closecleanup = false;
}

RUVREWIRE_API void RWDEFIdle(void)
{
    connector_idlecheck(&g_device.link.connector);
}

RUVREWIRE_API void RWDEFSetAudioInfo(const ReWireAudioInfo *info)
{
    if (!info) return;
    // Stored even without a link, so that the next open_client writes it.
    g_device.openinfo.sampleRate = info->sampleRate;
    g_device.openinfo.maxBlockSize = info->maxBlockSize;
    _linkdeviceparams *p = g_device.link.deviceparams;
    // Only flagged here and only for a real change; RWDEFDriveAudio writes the rate and pushes the
    // reset, which keeps that exchange with the driver inside the audio call.
    if (p && p->sr != double(info->sampleRate)) g_device.resetpending = true;
}

RUVREWIRE_API int32_t RWDEFLaunchPanelApp(void)
{
    // Starts nothing: the answer is OK only if a program is already connected to the link.
    int32_t state = g_device.link.paramsstate;
    return state == kParamsBoth || state == kParamsAudio ? kReWireOK : kReWirePanelNotRunning;
}

RUVREWIRE_API int32_t RWDEFIsPanelAppLaunched(void)
{
    int32_t state = g_device.link.paramsstate;
    return state == kParamsBoth || state == kParamsAudio ? 1 : 0;
}

RUVREWIRE_API int32_t RWDEFQuitPanelApp(void)
{
    return 1;
}

RUVREWIRE_API int32_t RWDEFGetEventInfo(ReWireEventInfo *info)
{
    if (!linked(g_device)) return -1;
    if (!info) return 0;
    // One bit a bus, set if at least one of its 16 targets is in use: target 18 sets bit 1.
    ReWireClearBitField(info->usedBuses, kReWireMaxChannels);
    for (int32_t i = 0; i < kLinkTargets; ++i)
        if (g_device.link.driverparams->targets[i].inuse)
            ReWireSetBitInBitField(info->usedBuses, uint32_t(i / 16));
    return 0;
}

RUVREWIRE_API int32_t RWDEFGetEventBusInfo(uint16_t bus, ReWireEventBusInfo *info)
{
    if (!linked(g_device)) return -1;
    // A bus out of range is not an error: the answer is 0 and info is left as it was.
    if (!info || bus >= kLinkChannels / 16) return 0;
    info->flags = 0;
    info->usedChannels = 0;
    for (int32_t c = 0; c < 16; ++c)
        if (g_device.link.driverparams->targets[bus * 16 + c].inuse) info->usedChannels |= uint16_t(1u << c);
    return 0;
}

RUVREWIRE_API int32_t RWDEFGetEventChannelInfo(const ReWireEventTarget *target, ReWireEventChannelInfo *info)
{
    if (!linked(g_device)) return -1;
    const _linktarget *t = used_target(g_device, target);
    // A free or out-of-range target also answers 0, with info left as it was.
    if (!t || !info) return 0;
    ReWireClearBitField(info->usedNotes, 128);
    ReWireClearBitField(info->usedControllers, 256);
    // These ranges are the same for each target in use; only the name comes from the driver's
    // table.
    ReWireSetBitRangeInBitField(info->usedNotes, 0, 127);
    ReWireSetBitRangeInBitField(info->usedControllers, 0, 128);
    // The smaller of the two name sizes limits the copy.
    str_copy(info->name, t->name, sizeof info->name < sizeof t->name ? sizeof info->name : sizeof t->name);
    return 0;
}

RUVREWIRE_API int32_t RWDEFGetEventControllerInfo(const ReWireEventTarget *target, uint16_t controller,
                                                  ReWireEventControllerInfo *info)
{
    if (!linked(g_device)) return -1;
    if (!used_target(g_device, target) || !info) return 0;
    // Controllers are all described alike and named by number: controller 7 becomes "Ctrl 7".
    info->valid = 1;
    info->minValue = 0;
    info->maxValue = 127;
    std::snprintf(info->name, sizeof info->name, "Ctrl %ld", long(controller));
    return 0;
}

RUVREWIRE_API int32_t RWDEFGetEventNoteInfo(const ReWireEventTarget *target, uint16_t note,
                                            ReWireEventNoteInfo *info)
{
    (void)note;
    if (!linked(g_device)) return -1;
    if (!used_target(g_device, target) || !info) return 0;
    // The note's number plays no part; it is enough that the target is in use.
    info->valid = 1;
    return 0;
}

}  // extern "C"
