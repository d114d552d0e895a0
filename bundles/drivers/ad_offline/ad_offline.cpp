// The non-real-time audio driver "ad_offline": no device at all. Four silent inputs
// and four outputs; with passive mode off it processes one vector per pass of the main
// thread's low-priority queue while the engine's processing is on, with passive mode
// on exactly one vector per "bufferready". Everything runs on the main thread.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

// Drives the engine's process call from a queue element that sets itself again after each vector,
// so the engine runs as fast as the main thread's queue allows. adoffline_start sets the element
// for the first time, and the chain ends when the processing is off, adoffline_stop unsets it or
// passive mode makes the tick return early. The buffers belong to the object and are sized by
// d.bufsize, which therefore may change only between release and allocate. Sizes asked for before
// the deferred adoffline_prefsdone are parked and sent on by it. An object made without arguments
// is a dummy that owns neither buffers nor queue element.
constexpr int kOutputs = 4;
constexpr long kRates[] = {22050, 32000, 44100, 48000, 96000, 192000};
constexpr long kSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};

// The raw pointers are what was allocated and must be freed; in and out are the aligned addresses
// inside those blocks and must never be freed themselves.
struct t_adoffline {
    _adobj d;
    char prefsdone;
    long version;
    long pendingvs;
    char allocated;
    char *inraw;
    double *in;
    char *outraw[kOutputs];
    double *out[kOutputs];
    qelem *q;
    char passive;
};

ruvclass *s_class = nullptr;

long block_bytes(t_adoffline *x)
{
    // Eight bytes for each double, and 32 spare bytes that aligned may skip at the front. For 64
    // samples that is 544 bytes.
    return long(x->d.bufsize) * 8 + 32;
}

double *aligned(char *raw)
{
    // Moves forward by 1 to 32 bytes to the next 32-byte boundary: 0x1008 becomes 0x1020, and so
    // does 0x1000. The skip never exceeds the 32 spare bytes of block_bytes, so bufsize doubles
    // still fit behind it.
    return reinterpret_cast<double *>((reinterpret_cast<uintptr_t>(raw) + 32) & ~uintptr_t(31));
}

// Builds the channel tables and sample blocks from numinputs, numoutputs and bufsize, which must
// be set before the call. Blocks already held have to be released first, since the pointers are
// overwritten.
void allocate(t_adoffline *x)
{
    x->d.inbufs = reinterpret_cast<double **>(t_getbytes(long(sizeof(double *)) * x->d.numinputs));
    x->d.outbufs = reinterpret_cast<double **>(t_getbytes(long(sizeof(double *)) * x->d.numoutputs));
    x->d.inused = reinterpret_cast<int32_t *>(t_getbytes(long(sizeof(int32_t)) * x->d.numinputs));
    x->d.outused = reinterpret_cast<int32_t *>(t_getbytes(long(sizeof(int32_t)) * x->d.numoutputs));
    std::memset(x->d.inused, 0, sizeof(int32_t) * size_t(x->d.numinputs));
    std::memset(x->d.outused, 0, sizeof(int32_t) * size_t(x->d.numoutputs));
    // One silent block serves every input.
    x->inraw = t_getbytes(block_bytes(x));
    x->in = aligned(x->inraw);
    set_zero64(x->in, long(x->d.bufsize));
    for (int64_t i = 0; i < x->d.numinputs; ++i) x->d.inbufs[i] = x->in;
    // Counts to kOutputs while the tables are sized by numoutputs; adoffline_new sets the two
    // equal, and they have to stay so.
    for (int i = 0; i < kOutputs; ++i) {
        x->outraw[i] = t_getbytes(block_bytes(x));
        x->out[i] = aligned(x->outraw[i]);
        set_zero64(x->out[i], long(x->d.bufsize));
        x->d.outbufs[i] = x->out[i];
    }
    x->allocated = 1;
}

void release(t_adoffline *x)
{
    // Makes a second call harmless, because the flag is cleared at the end.
    if (!x->allocated) return;
    // The sizes handed to t_freebytes are computed again from the channel counts and bufsize, so
    // these must still hold the values allocate saw.
    t_freebytes(x->d.inbufs, long(sizeof(double *)) * x->d.numinputs);
    t_freebytes(x->d.outbufs, long(sizeof(double *)) * x->d.numoutputs);
    t_freebytes(x->d.inused, long(sizeof(int32_t)) * x->d.numinputs);
    t_freebytes(x->d.outused, long(sizeof(int32_t)) * x->d.numoutputs);
    t_freebytes(x->inraw, block_bytes(x));
    for (int i = 0; i < kOutputs; ++i) t_freebytes(x->outraw[i], block_bytes(x));
    x->d.inbufs = x->d.outbufs = nullptr;
    x->d.inused = x->d.outused = nullptr;
    x->inraw = nullptr;
    x->allocated = 0;
}

// One vector: silence out, the engine's process call, and the queue element again.
void process_vector(t_adoffline *x)
{
    // Returning here also leaves the queue element unset, which is how the chain ends once
    // processing is switched off.
    if (!sys_getdspstate()) return;
    // Clears what the previous vector left in the outputs, as no device takes it away.
    for (int64_t i = 0; i < x->d.numoutputs; ++i) set_zero64(x->d.outbufs[i], long(x->d.bufsize));
    if (x->d.process) x->d.process(&x->d, long(x->d.vs));
    // Set in passive mode too, where the next tick finds the flag and returns without setting it
    // again, so one "bufferready" still gives one vector.
    qelem_set(x->q);
}

void adoffline_tick(t_adoffline *x)
{
    if (x->passive) return;
    process_vector(x);
}

void adoffline_bufferready(t_adoffline *x)
{
    if (x->passive) process_vector(x);
}

void adoffline_prefsdone(t_adoffline *x, symbol *, long, atom *)
{
    // Set before the message below, so that a setvs arriving in answer to it is applied and not
    // parked again.
    x->prefsdone = 1;
    // A size asked for while the preferences were loading goes to the engine now.
    if (x->version >= 1 && x->pendingvs != 0 && x->pendingvs != x->d.vs)
        if (auto *dsp = static_cast<object *>(gensym("dsp")->thing)) {
            atom a;
            atom_setlong(&a, x->pendingvs);
            typedmess(dsp, gensym("iovs"), 1, &a);
        }
}

void adoffline_start(t_adoffline *x)
{
    if (x->q) qelem_set(x->q);
}

void adoffline_stop(t_adoffline *x)
{
    if (x->q) qelem_unset(x->q);
}

void adoffline_getvs(t_adoffline *x, long *vs)
{
    if (vs) *vs = long(x->d.vs);
}

void adoffline_getsr(t_adoffline *x, float *sr)
{
    if (sr) *sr = float(x->d.sr);
}

void adoffline_setsr(t_adoffline *x, long *sr)
{
    if (sr) x->d.sr = double(*sr);
}

// Before the preferences are done the size is only remembered in pendingvs, and d.vs stays as it
// was. Afterwards the buffers are rebuilt to hold exactly one vector.
void adoffline_setvs(t_adoffline *x, long *vs)
{
    if (!vs) return;
    if (!x->prefsdone) {
        x->pendingvs = *vs;
        return;
    }
    // Has to come before bufsize changes, because release computes the sizes of the old blocks
    // from it.
    release(x);
    x->d.bufsize = x->d.vs = *vs;
    allocate(x);
}

void adoffline_getoption(t_adoffline *x, long, long *value)
{
    if (value) *value = x->passive ? 1 : 0;
}

// A null rates asks for the count alone; otherwise the array needs room for all the entries of
// kRates.
void adoffline_srchoices(t_adoffline *, long *rates, long *count)
{
    long n = 0;
    for (long r : kRates)
        if (rates) rates[n++] = r;
    if (count) *count = long(sizeof kRates / sizeof kRates[0]);
}

void adoffline_vschoices(t_adoffline *, long *sizes, long *count)
{
    long n = 0;
    for (long s : kSizes)
        if (sizes) sizes[n++] = s;
    if (count) *count = long(sizeof kSizes / sizeof kSizes[0]);
}

void adoffline_numoptions(t_adoffline *, long *count)
{
    if (count) *count = 1;
}

void adoffline_defoption(t_adoffline *, long index, _optiondefblk *def)
{
    if (index != 0 || !def) return;
    def->label = gensym("Passive Mode");
    def->message = gensym("passivemode");
    def->third = gensym("");
    def->worda = 1;
    def->wordb = 1;
    // The position of each choice is the value it stands for: 0 is off and 1 is on, as
    // adoffline_getoption reports it.
    if (def->choices) {
        def->choices[0] = gensym("Off");
        def->choices[1] = gensym("On");
    }
    def->choicecount = 2;
}

void adoffline_defchan(t_adoffline *, long index, long isinput, _chandefblk *def)
{
    if (!def) return;
    char name[64];
    // Channels are counted from 0 by the caller and from 1 in the name, so index 0 gives "Input 1"
    // or "Output 1".
    std::snprintf(name, sizeof name, isinput ? "Input %ld" : "Output %ld", index + 1);
    def->name = gensym(name);
    def->isinput = isinput;
    def->number = index + 1;
    def->wordc = 4;
    def->wordd = 0;
}

void adoffline_saveprefs(t_adoffline *, binbuf *b)
{
    // The saved version of 1 is what lets adoffline_prefsdone pass on a parked size when the
    // message comes back through adoffline_version.
    if (b) binbuf_vinsert(b, "ssl", gensym("#AD"), gensym("version"), 1);
}

void adoffline_version(t_adoffline *x, long v)
{
    x->version = v;
}

void adoffline_driverinfo(t_adoffline *, symbol **name, long *flags)
{
    if (name) *name = gensym("NonRealTime");
    if (flags) *flags = 0;
}

void adoffline_passivemode(t_adoffline *x, long on)
{
    x->passive = on != 0 ? 1 : 0;
}

void adoffline_audiothreadismainthread(t_adoffline *, long *yes)
{
    if (yes) *yes = 1;
}

void *adoffline_new(symbol *, long argc, atom *)
{
    if (!gensym("#DI2")->thing) return nullptr;
    auto *x = static_cast<t_adoffline *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Only the number of arguments counts, not their values. A dummy returns before anything is
    // allocated, and adoffline_free skips it for that reason.
    if (argc == 0) {
        x->d.dummy = 1;
        return x;
    }
    x->d.sr = 44100;
    x->d.bufsize = x->d.vs = 8192;
    x->d.numinputs = x->d.numoutputs = kOutputs;
    allocate(x);
    x->q = qelem_new(x, reinterpret_cast<method>(adoffline_tick));
    // Deferred, so that it runs after this call has returned and setvs requests can be parked
    // until then.
    defer_low(x, reinterpret_cast<method>(adoffline_prefsdone), nullptr, 0, nullptr);
    return x;
}

void adoffline_free(t_adoffline *x)
{
    if (x->d.dummy) return;
    // The queue element goes before the buffers, so no tick can run on freed memory.
    if (x->q) {
        qelem_unset(x->q);
        qelem_free(x->q);
        x->q = nullptr;
    }
    release(x);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    gensym("#AD");
    gensym("dsp");
    gensym("#DI2");
    ruvclass *c = class_new("ad_offline", reinterpret_cast<method>(adoffline_new),
                            reinterpret_cast<method>(adoffline_free), long(sizeof(t_adoffline)), nullptr,
                            atomtype_gimme, 0);
    struct Row {
        const char *name;
        method fn;
    };
// Makes the message name and the function from one word: ROW(start) gives "start" and
// adoffline_start. Renaming such a function therefore renames the message.
#define ROW(n)                                        \
    {                                                 \
#n, reinterpret_cast < method>(adoffline_##n) \
    }
    const Row rows[] = {
        ROW(start),     ROW(stop),      ROW(getvs),     ROW(getsr),      ROW(setsr),
        ROW(setvs),     ROW(getoption), ROW(srchoices), ROW(vschoices),  ROW(numoptions),
        ROW(defoption), ROW(defchan),   ROW(saveprefs), ROW(driverinfo), ROW(audiothreadismainthread)};
#undef ROW
    // Registered without argument checking, as these take C pointers that a patch's message can't
    // supply; callers must match the signatures exactly.
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(adoffline_version), "version", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(adoffline_passivemode), "passivemode", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(adoffline_bufferready), "bufferready", 0);
    class_register(gensym("box"), c);
    s_class = c;
}
