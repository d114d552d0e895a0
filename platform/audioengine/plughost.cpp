// The engine stand-in's plug host: it loads a device document with the kernel's loader,
// lends the device patcher the objects its host hands over, counts the device's
// channels from its plugin~ and plugout~ boxes, and runs no signal chain: each input
// channel comes back out on the output of the same number and each MIDI event goes
// straight back out. There is no remote process, so the remote load answers -1.
#include "platform/audioengine/plughost.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Samples are held per channel, not interleaved. The client fills `in`, plugrunner_run copies from
// it to `out`, and the client reads `out`; both have `vectorsize` frames per channel once
// size_buffer has run.
struct _audiobuffer {
    std::vector<std::vector<double>> in;   // what the client writes, per device input
    std::vector<std::vector<double>> out;  // what the client reads, per device output
    long vectorsize = 0;
    std::atomic<int64_t> writevector{0};
    std::atomic<int64_t> readvector{0};
    std::atomic<double> schedtime{0.0};
};

// The handle holds only a way back to its interface, through which the runner reaches the audio
// buffer and the MIDI output function.
struct _plugrunner {
    object *iface;
};

constexpr long kMidiRing = 256;

// `write` and `read` count events since creation and are not wrapped; only the slot index is taken
// modulo kMidiRing. Their difference is the number of waiting events, so all 256 slots can be used
// and equal counters mean empty.
struct _midibuffer {
    t_plugmidievent events[kMidiRing];
    std::atomic<long> write{0};
    std::atomic<long> read{0};
};

namespace {

// A channel box of the device: the channel numbers it was typed with (default 1 2).
struct t_channelbox {
    object ob;
    long count;
    long channels[64];
};

// `ob` has to stay the first member, since the object pointer is cast to this struct and back. The
// interface owns the audio buffer and both MIDI rings, and the runner lies inside it, so pointers
// to them are valid only as long as the interface lives.
struct t_pluginterface {
    object ob;
    long plugcontext;
    long numinputs;
    long numoutputs;
    plug_midiout_fn midiout;
    void *midiowner;
    _audiobuffer *audio;
    _plugrunner runner;
    _midibuffer *midiin;
    _midibuffer *midiout_buffer;
};

struct t_plughost {
    object ob;
    // Owned by the host and null while no device is loaded; host_unload frees it.
    object *patcher;
    t_pluginterface *iface;
};

// These class pointers also serve as type checks: as_host, as_iface and highest_channel compare an
// object's class with them.
ruvclass *s_host = nullptr;
ruvclass *s_iface = nullptr;
ruvclass *s_plugin = nullptr;
ruvclass *s_plugout = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Both box classes share this constructor, and the typed name picks the class to allocate.
// Arguments that are not numbers or are below 1 are skipped: "plugin~ 3 0 4" keeps channels 3 and
// 4, and "plugin~ 0" falls back to 1 and 2.
void *channelbox_new(symbol *s, long argc, atom *argv)
{
    ruvclass *c = s == gensym("plugout~") ? s_plugout : s_plugin;
    auto *x = static_cast<t_channelbox *>(object_alloc(c));
    if (!x) return nullptr;
    x->count = 0;
    for (long i = 0; i < argc && x->count < long(std::size(x->channels)); ++i)
        if (argv[i].type == atomtype_long || argv[i].type == atomtype_float) {
            const long n = long(atom_getlong(argv + i));
            if (n >= 1) x->channels[x->count++] = n;
        }
    if (x->count == 0) {
        x->channels[0] = 1;
        x->channels[1] = 2;
        x->count = 2;
    }
    return x;
}

// The new buffer has no channels and a vector size of 0, so the client's channel pointers are null
// until plughost_clientstart sizes it.
void *iface_new()
{
    auto *x = static_cast<t_pluginterface *>(object_alloc(s_iface));
    if (!x) return nullptr;
    x->plugcontext = 0;
    x->numinputs = 2;
    x->numoutputs = 2;
    x->midiout = nullptr;
    x->midiowner = nullptr;
    x->audio = new _audiobuffer;
    x->runner.iface = &x->ob;
    x->midiin = new _midibuffer;
    x->midiout_buffer = new _midibuffer;
    return x;
}

void iface_free(t_pluginterface *x)
{
    delete x->audio;
    delete x->midiin;
    delete x->midiout_buffer;
}

void *host_new()
{
    auto *x = static_cast<t_plughost *>(object_alloc(s_host));
    if (!x) return nullptr;
    x->patcher = nullptr;
    // The interface is made by class name, so "pluginterface" must be registered before a host is
    // created. A null result is kept, which is why the functions that use the interface check for
    // it.
    x->iface = static_cast<t_pluginterface *>(object_new(gensym("nobox"), gensym("pluginterface")));
    return x;
}

void host_unload(t_plughost *x)
{
    if (x->patcher) object_free(x->patcher);
    // Clearing the pointer makes a second unload harmless, as when host_free follows a failed
    // load.
    x->patcher = nullptr;
}

void host_free(t_plughost *x)
{
    host_unload(x);
    if (x->iface) object_free(x->iface);
}

// Gives null for a null object, one of another class, or when the host class was not registered,
// so the public calls can turn down a wrong handle before they touch its fields.
t_plughost *as_host(object *host)
{
    // Class pointers, not names: these run on the audio thread, where gensym may block.
    if (!host || !s_host || object_class(host) != s_host) return nullptr;
    return reinterpret_cast<t_plughost *>(host);
}

t_pluginterface *as_iface(object *iface)
{
    if (!iface || !s_iface || object_class(iface) != s_iface) return nullptr;
    return reinterpret_cast<t_pluginterface *>(iface);
}

// The highest channel number among the device's boxes of one class, 0 without any.
long highest_channel(object *patcher, ruvclass *c)
{
    long top = 0;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        if (!o || object_class(o) != c) continue;
        const auto *ch = reinterpret_cast<t_channelbox *>(o);
        for (long i = 0; i < ch->count; ++i) top = std::max(top, ch->channels[i]);
    }
    return top;
}

// Reads the channel counts from the interface, so they must be set first. It rebuilds and zeroes
// both sides, so a client must fetch its channel pointers again afterwards. A negative size counts
// as 0.
void size_buffer(t_pluginterface *x, long vectorsize)
{
    _audiobuffer *b = x->audio;
    b->vectorsize = std::max(vectorsize, 0L);
    b->in.assign(size_t(x->numinputs), std::vector<double>(size_t(b->vectorsize), 0.0));
    b->out.assign(size_t(x->numoutputs), std::vector<double>(size_t(b->vectorsize), 0.0));
}

}  // namespace

object *plughost_getpluginterface(object *host)
{
    t_plughost *x = as_host(host);
    return x && x->iface ? &x->iface->ob : nullptr;
}

object *plughost_getpatcher(object *host)
{
    t_plughost *x = as_host(host);
    return x ? x->patcher : nullptr;
}

object *plughost_getpatcherview(object *host, symbol *holder, void *)
{
    object *patcher = plughost_getpatcher(host);
    if (!patcher) return nullptr;
    atom a[2];
    atom_setobj(a, patcher);
    // The second atom is set only with a holder; the count of 1 passed otherwise keeps the unset
    // one from being read.
    if (holder) atom_setsym(a + 1, holder);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), holder ? 2 : 1, a));
}

long plughost_loadpatcher(object *host, const char *name, short path, long type, hashtab *table)
{
    t_plughost *x = as_host(host);
    if (!x || !x->iface || !name || !*name) return -1;
    // The old device goes before the new one is read, so a failed load leaves the host empty
    // rather than with the previous device.
    host_unload(x);
    atom none[10];
    long count = 0;
    argpad(0, nullptr, &count, none);
    auto *patcher = static_cast<object *>(lowload_type(name, path, type, count, none, LOWLOAD_INVISIBLE));
    if (!patcher || object_classname(patcher) != gensym("jpatcher")) return -1;
    x->patcher = patcher;
    if (table) {
        long n = 0;
        symbol **keys = nullptr;
        if (hashtab_getkeys(table, &n, &keys) == RUV_ERR_NONE) {
            for (long i = 0; i < n; ++i) {
                void *value = nullptr;
                if (hashtab_lookup(table, keys[i], &value) == RUV_ERR_NONE)
                    object_obex_storeflags(patcher, keys[i], static_cast<object *>(value), ELEMENT_KEEP);
            }
            // The key array belongs to the caller; the keys and values themselves are not freed
            // here.
            sysmem_freeptr(keys);
        }
    }
    const long ins = highest_channel(patcher, s_plugin), outs = highest_channel(patcher, s_plugout);
    x->iface->numinputs = ins > 0 ? ins : 2;
    x->iface->numoutputs = outs > 0 ? outs : 2;
    // Keeps the vector size of an earlier plughost_clientstart and changes the channels to fit the
    // new device. Before any start that size is 0, and the channels stay empty.
    size_buffer(x->iface, x->iface->audio->vectorsize);
    return 0;
}

long plughost_loadpatcher_remote(object *, const char *, short, long)
{
    return -1;
}

long plughost_clientstart(object *host, long vectorsize, long latency, long dspstate, double samplerate)
{
    t_plughost *x = as_host(host);
    if (!x || !x->iface) return -1;
    size_buffer(x->iface, vectorsize);
    atom a[4];
    atom_setlong(a, vectorsize);
    atom_setlong(a + 1, latency);
    atom_setlong(a + 2, dspstate);
    atom_setfloat(a + 3, samplerate);
    ruvaudio_note(gensym("plughost_clientstart"), 4, a);
    return 0;
}

// Only notes the call: the buffer keeps its size and its channel pointers stay valid.
void plughost_clientstopdsp(object *host)
{
    if (as_host(host)) ruvaudio_note(gensym("plughost_clientstopdsp"), 0, nullptr);
}

long pluginterface_getnuminputs(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? x->numinputs : 0;
}

long pluginterface_getnumoutputs(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? x->numoutputs : 0;
}

t_audiobuffer *pluginterface_getaudiobuffer(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? x->audio : nullptr;
}

t_plugrunner *pluginterface_getplugrunner(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? &x->runner : nullptr;
}

void pluginterface_setmidioutput(object *iface, plug_midiout_fn fn, void *owner)
{
    if (t_pluginterface *x = as_iface(iface)) {
        x->midiout = fn;
        x->midiowner = owner;
    }
}

t_midibuffer *pluginterface_getmidiinbuffer(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? x->midiin : nullptr;
}

t_midibuffer *pluginterface_getmidioutbuffer(object *iface)
{
    t_pluginterface *x = as_iface(iface);
    return x ? x->midiout_buffer : nullptr;
}

// `channel` counts from 0, so the device's channel 1 is index 0, and with 2 inputs only 0 and 1
// give a pointer. The samples stay owned by the buffer.
double *audiobuffer_clientgetwriteptr(t_audiobuffer *b, long channel)
{
    if (!b || b->vectorsize <= 0 || channel < 0 || size_t(channel) >= b->in.size()) return nullptr;
    return b->in[size_t(channel)].data();
}

double *audiobuffer_clientgetreadptr(t_audiobuffer *b, long channel)
{
    if (!b || b->vectorsize <= 0 || channel < 0 || size_t(channel) >= b->out.size()) return nullptr;
    return b->out[size_t(channel)].data();
}

void audiobuffer_clientadvancewrite(t_audiobuffer *b)
{
    // Relaxed order is enough for a plain count, but it does not publish the samples written
    // before it to another thread.
    if (b) b->writevector.fetch_add(1, std::memory_order_relaxed);
}

void audiobuffer_clientadvanceread(t_audiobuffer *b)
{
    if (b) b->readvector.fetch_add(1, std::memory_order_relaxed);
}

long audiobuffer_clientvectorsize(t_audiobuffer *b)
{
    return b ? b->vectorsize : 0;
}

double audiobuffer_clientgetschedtime(t_audiobuffer *b)
{
    return b ? b->schedtime.load(std::memory_order_relaxed) : 0.0;
}

void audiobuffer_clientsetschedtime(t_audiobuffer *b, double ms)
{
    if (b) b->schedtime.store(ms, std::memory_order_relaxed);
}

void plugrunner_run(t_plugrunner *r, long n)
{
    if (!r) return;
    _audiobuffer *b = reinterpret_cast<t_pluginterface *>(r->iface)->audio;
    // Clamped to the allocated frames so the copies stay in bounds: with a vector size of 64, n of
    // 100 processes 64 frames, while n of 32 leaves output frames 32 to 63 as they were.
    n = std::min(n, b->vectorsize);
    if (n <= 0) return;
    for (size_t i = 0; i < b->out.size(); ++i) {
        if (i < b->in.size())
            std::memcpy(b->out[i].data(), b->in[i].data(), size_t(n) * sizeof(double));
        else
            std::memset(b->out[i].data(), 0, size_t(n) * sizeof(double));
    }
}

// The output function runs inside this call, on the caller's thread, and gets the caller's own
// event pointer. Without an installed function the event is dropped.
void plugrunner_sendmidieventnow(t_plugrunner *r, const t_plugmidievent *event)
{
    if (!r || !event) return;
    auto *x = reinterpret_cast<t_pluginterface *>(r->iface);
    if (x->midiout) x->midiout(x->midiowner, event);
}

long midibuffer_write(t_midibuffer *b, const t_plugmidievent *event)
{
    if (!b || !event) return -1;
    const long w = b->write.load(std::memory_order_relaxed);
    // With write at 256 and read at 0 the ring is full and the event is refused; once read is 1,
    // the event goes into slot 0. The acquire load pairs with the release in midibuffer_advance,
    // so a slot is reused only after the consumer has let go of it.
    if (w - b->read.load(std::memory_order_acquire) >= kMidiRing) return -1;
    b->events[w % kMidiRing] = *event;
    // Stored after the event is copied, with release order, so a consumer that sees the new count
    // also sees the whole event.
    b->write.store(w + 1, std::memory_order_release);
    return 0;
}

// The event stays in the ring and the pointer is good only until midibuffer_advance, after which
// the producer may overwrite the slot. Copy what is needed before advancing.
const t_plugmidievent *midibuffer_peek(t_midibuffer *b)
{
    if (!b) return nullptr;
    const long r = b->read.load(std::memory_order_relaxed);
    if (r == b->write.load(std::memory_order_acquire)) return nullptr;
    return &b->events[r % kMidiRing];
}

void midibuffer_advance(t_midibuffer *b)
{
    if (!b) return;
    const long r = b->read.load(std::memory_order_relaxed);
    // On an empty ring nothing moves; otherwise read would pass write and the difference between
    // them would no longer be the number of waiting events.
    if (r != b->write.load(std::memory_order_acquire)) b->read.store(r + 1, std::memory_order_release);
}

// A class whose registration is refused is freed and left unset.
ruvclass *registered(const char *name_space, ruvclass *c)
{
    if (c && class_register(gensym(name_space), c) != RUV_ERR_NONE) {
        class_free(c);
        return nullptr;
    }
    return c;
}

void plughost_initclass(void)
{
    if (s_host) return;
    ruvclass *iface =
        class_new("pluginterface", M(iface_new), M(iface_free), long(sizeof(t_pluginterface)), nullptr, 0);
    if (!iface) return;
    // The attribute reaches the field by its offset, so `plugcontext` has to remain a long to
    // match the declared type. An attribute the class refuses is still ours to free.
    if (object *attr = attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                       long(offsetof(t_pluginterface, plugcontext))))
        if (class_addattr(iface, attr) != RUV_ERR_NONE) object_free(attr);
    s_iface = registered("nobox", iface);
    s_host = registered(
        "nobox", class_new("plughost", M(host_new), M(host_free), long(sizeof(t_plughost)), nullptr, 0));
    // The loop variable points at the static to fill, which also decides the class name. No free
    // function is given because a channel box holds its numbers inline and owns nothing else.
    for (ruvclass **c : {&s_plugin, &s_plugout})
        *c = registered("box", class_new(c == &s_plugin ? "plugin~" : "plugout~", M(channelbox_new), nullptr,
                                         long(sizeof(t_channelbox)), nullptr, atomtype_gimme, 0));
}
