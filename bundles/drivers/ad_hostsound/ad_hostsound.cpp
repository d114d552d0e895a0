// The system audio driver "ad_hostsound": the audio engine's way to the computer's
// audio devices through the audio-device wrapper ("jaudiowrapper"). It picks an input
// and an output device by name, checks rates and vector sizes against what they offer,
// converts samples in the device's I/O callback, follows changes of the device list
// and saves the chosen device names as preferences.
//
// The device's thread runs the I/O callback; everything else runs on the main thread.
// Before the driver's buffers are released or made again the device is stopped and the
// driver waits until no callback is under way, so that a callback never meets a buffer
// that is being freed; the busy flag silences callbacks during a reconfiguration.
#include <dlfcn.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "bundles/drivers/ad_hostsound/hostsound_convert.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// adhostsound_new makes the wrapper, picks the default devices and calls create_pair, which
// creates the device and sizes the channel buffers; adhostsound_start then sets the rate and
// vector size and runs it. For each block the wrapper calls io_callback, which converts the input
// to doubles, runs the engine's process function and converts the result back. A changed device,
// whether chosen by the user or forced by the hardware, goes through create_pair again, after
// which the engine is told to reset. d.bufsize must be set before buffers are allocated and stay
// the same while they exist, because the size of each block is worked out from it both when
// allocating and when freeing.
constexpr int64_t kBufferSize = 4096;
// Half of kBufferSize, so an accepted vector size always fits in a channel buffer.
constexpr long kLargestVectorSize = 2048;

// d comes first, so a pointer to the driver is also a pointer to its _adobj, which is what the
// process function receives.
struct t_adhostsound {
    _adobj d;
    symbol *devicetype;
    object *wrapper;
    // Say whether the direction's arrays exist, which a channel count of 0 cannot tell: arrays are
    // allocated even for no channels.
    char inallocated;
    char outallocated;
    // Set by create_pair and cleared by close_pair; adhostsound_start makes a pair only when it is
    // 0.
    char devicecreated;
    // The addresses as allocated, needed for freeing. d.inbufs and d.outbufs hold aligned
    // addresses inside these blocks.
    char **inraw;
    char **outraw;
    symbol *indevice;
    symbol *outdevice;
    // Read on the device's thread. The main thread sets it with exchange and later puts the
    // earlier value back, so a section running inside another does not end the silence early.
    std::atomic<char> busy;
    // callbacks under way on the device's thread
    std::atomic<int> incallback;
};

ruvclass *s_class = nullptr;
// Bound to "__adtimeinfo__" while a driver exists; nothing here writes it.
char g_timeinfo[24] = {};

symbol *S(const char *name)
{
    return gensym(name);
}

symbol *empty()
{
    return gensym("");
}

// Null while nothing is bound to "dsp"; tell_engine then sends nothing.
object *engine()
{
    return static_cast<object *>(S("dsp")->thing);
}

void tell_engine(const char *message)
{
    if (object *dsp = engine()) typedmess(dsp, S(message), 0, nullptr);
}

// ---- what the wrapper lists ----------------------------------------------------------

template <typename T>
struct KernelArray {
    // Owned by the array and freed with sysmem_freeptr, so whatever fills it must allocate to
    // match. Pass a KernelArray by reference: a copy would free the same block twice.
    T *items = nullptr;
    long count = 0;
    ~KernelArray()
    {
        if (items) sysmem_freeptr(items);
    }
};

// The flag is passed as a long because object_method is an untyped call and does not convert its
// arguments.
void device_names(t_adhostsound *x, bool output, KernelArray<symbol *> &names)
{
    object_method(x->wrapper, S("getdevicenames"), long(output ? 1 : 0), &names.items, &names.count);
}

// Here the flag means input, while device_names, default_index and name_at take one that means
// output.
void channel_names(t_adhostsound *x, bool input, KernelArray<symbol *> &names)
{
    object_method(x->wrapper, S(input ? "getinputchannelnames" : "getoutputchannelnames"), &names.items,
                  &names.count);
}

// Stays -1 when the wrapper gives no default; name_at turns that into the empty symbol.
long default_index(t_adhostsound *x, bool output)
{
    long index = -1;
    object_method(x->wrapper, S("getdefaultdeviceindex"), long(output ? 1 : 0), &index);
    return index;
}

symbol *name_at(t_adhostsound *x, bool output, long index)
{
    KernelArray<symbol *> names;
    device_names(x, output, names);
    if (!names.items || index < 0 || index >= names.count) return empty();
    return names.items[index];
}

bool listed(const KernelArray<symbol *> &names, symbol *name)
{
    for (long i = 0; i < names.count; ++i)
        if (names.items[i] == name) return true;
    return false;
}

// Rates are cut to whole numbers, 44100.0 becoming 44100. Room for at least one is allocated, so
// an empty list still has a block to free.
void rate_choices(t_adhostsound *x, KernelArray<long> &out)
{
    KernelArray<double> rates;
    object_method(x->wrapper, S("getsamplerates"), &rates.items, &rates.count);
    out.items = static_cast<long *>(sysmem_newptr(long(sizeof(long)) * std::max(1L, rates.count)));
    for (long i = 0; i < rates.count; ++i) out.items[i] = long(rates.items[i]);
    out.count = rates.count;
}

// A power of two shares no bit with the number below it: 256 & 255 is 0 and passes, 384 & 383 is
// 256 and fails. The lower bound is needed because 0 would pass the bit test.
bool power_of_two_up_to_2048(long size)
{
    return size >= 1 && size <= kLargestVectorSize && (size & (size - 1)) == 0;
}

// Keeps the wrapper's order and drops sizes the driver cannot use. The block has room for the
// whole list, so count may end up smaller than the allocation.
void size_choices(t_adhostsound *x, KernelArray<long> &out)
{
    KernelArray<long> sizes;
    object_method(x->wrapper, S("getvectorsizes"), &sizes.items, &sizes.count);
    out.items = static_cast<long *>(sysmem_newptr(long(sizeof(long)) * std::max(1L, sizes.count)));
    out.count = 0;
    for (long i = 0; i < sizes.count; ++i)
        if (power_of_two_up_to_2048(sizes.items[i])) out.items[out.count++] = sizes.items[i];
}

// A rate the device does not list, or an empty list, gives 44100.
long verified_rate(t_adhostsound *x, long rate)
{
    KernelArray<long> rates;
    rate_choices(x, rates);
    for (long i = 0; i < rates.count; ++i)
        if (rates.items[i] == rate) return rate;
    return 44100;
}

// Falls back to the last listed size: with 64, 128 and 256 on offer, 512 becomes 256. With no
// choices at all the size is returned unchanged.
long verified_size(t_adhostsound *x, long size)
{
    KernelArray<long> sizes;
    size_choices(x, sizes);
    for (long i = 0; i < sizes.count; ++i)
        if (sizes.items[i] == size) return size;
    return sizes.count > 0 ? sizes.items[sizes.count - 1] : size;
}

// The lists come from the current device, so this belongs after create_pair.
void verify(t_adhostsound *x)
{
    x->d.sr = double(verified_rate(x, long(x->d.sr)));
    x->d.vs = verified_size(x, long(x->d.vs));
}

// ---- buffers -------------------------------------------------------------------------

// Stops the device and waits until its thread has left the callback.
void quiesce(t_adhostsound *x)
{
    // Must not be called from within the I/O callback, which would then wait for itself without
    // end.
    if (x->wrapper) object_method(x->wrapper, S("stop"));
    while (x->incallback.load() != 0) std::this_thread::yield();
}

// 4096 frames give 4096 * 8 + 32 = 32800 bytes; the extra 32 leave room to move the start up to an
// aligned address.
long block_bytes(t_adhostsound *x)
{
    return long(x->d.bufsize) * 8 + 32;
}

// Does not stop the device itself, so the caller must have called quiesce. The count is cleared
// last because the sizes passed to t_freebytes depend on it, and the minimum of 1 mirrors
// allocate_direction.
void release_direction(t_adhostsound *x, bool input)
{
    char &allocated = input ? x->inallocated : x->outallocated;
    if (!allocated) return;
    int64_t &count = input ? x->d.numinputs : x->d.numoutputs;
    double **&buffers = input ? x->d.inbufs : x->d.outbufs;
    int32_t *&used = input ? x->d.inused : x->d.outused;
    char **&raw = input ? x->inraw : x->outraw;
    long n = long(std::max<int64_t>(1, count));
    for (int64_t i = 0; i < count; ++i) t_freebytes(raw[i], block_bytes(x));
    t_freebytes(buffers, long(sizeof(double *)) * n);
    t_freebytes(used, long(sizeof(int32_t)) * n);
    t_freebytes(raw, long(sizeof(char *)) * n);
    buffers = nullptr;
    used = nullptr;
    raw = nullptr;
    count = 0;
    allocated = 0;
}

void release_buffers(t_adhostsound *x)
{
    quiesce(x);
    release_direction(x, true);
    release_direction(x, false);
}

// A negative count becomes 0, and 0 channels still get arrays of one element, so the pointers are
// set whenever the allocated flag is.
void allocate_direction(t_adhostsound *x, bool input, long channels)
{
    release_direction(x, input);
    int64_t &count = input ? x->d.numinputs : x->d.numoutputs;
    double **&buffers = input ? x->d.inbufs : x->d.outbufs;
    int32_t *&used = input ? x->d.inused : x->d.outused;
    char **&raw = input ? x->inraw : x->outraw;
    count = std::max(0L, channels);
    long n = long(std::max<int64_t>(1, count));
    used = reinterpret_cast<int32_t *>(t_getbytes(long(sizeof(int32_t)) * n));
    std::memset(used, 0, sizeof(int32_t) * size_t(n));
    buffers = reinterpret_cast<double **>(t_getbytes(long(sizeof(double *)) * n));
    raw = reinterpret_cast<char **>(t_getbytes(long(sizeof(char *)) * n));
    for (int64_t i = 0; i < count; ++i) {
        raw[i] = t_getbytes(block_bytes(x));
        // Rounds up to a multiple of 32: a block at 0x1008 gives 0x1028, masked to 0x1020. A block
        // already aligned at 0x1000 also gives 0x1020, a shift of 32, which is the most that
        // block_bytes allows for.
        buffers[i] = reinterpret_cast<double *>((reinterpret_cast<uintptr_t>(raw[i]) + 32) & ~uintptr_t(31));
    }
    (input ? x->inallocated : x->outallocated) = 1;
}

// ---- the device pair -----------------------------------------------------------------

symbol *chosen_device(t_adhostsound *x, bool output, symbol *remembered)
{
    // Prefers the remembered name while it is still listed, then the default device, then the
    // empty symbol. A device that was unplugged is thus replaced without an error.
    KernelArray<symbol *> names;
    device_names(x, output, names);
    if (names.count == 0) return empty();
    if (remembered && listed(names, remembered)) return remembered;
    long index = default_index(x, output);
    return index >= 0 && index < names.count ? names.items[index] : empty();
}

// Releases the old buffers before the device changes, and asks for channel counts only after the
// new one is created, since they depend on it. It does not start the device; that is left to
// adhostsound_start.
void create_pair(t_adhostsound *x)
{
    release_buffers(x);
    x->indevice = chosen_device(x, false, x->indevice);
    x->outdevice = chosen_device(x, true, x->outdevice);
    object_method(x->wrapper, S("createdevice"), x->indevice, x->outdevice);
    x->devicecreated = 1;
    long inputs = 0, outputs = 0;
    object_method(x->wrapper, S("getnuminputchannels"), &inputs);
    object_method(x->wrapper, S("getnumoutputchannels"), &outputs);
    allocate_direction(x, true, inputs);
    allocate_direction(x, false, outputs);
    // The engine gets each direction's device name with its channel count; the two atoms are
    // filled again for the output.
    if (object *dsp = engine()) {
        atom a[2];
        atom_setsym(a, x->indevice);
        atom_setlong(a + 1, inputs);
        typedmess(dsp, S("inremapname"), 2, a);
        atom_setsym(a, x->outdevice);
        atom_setlong(a + 1, outputs);
        typedmess(dsp, S("outremapname"), 2, a);
    }
}

// Leaves the buffers in place; the create_pair that follows releases them.
void close_pair(t_adhostsound *x)
{
    tell_engine("stop");
    if (x->wrapper) object_method(x->wrapper, S("stop"));
    x->devicecreated = 0;
}

// ---- the device's thread -------------------------------------------------------------

void io_callback(t_adhostsound *x, const float *const *in, int numin, float *const *out, int numout, int n)
{
    // Raised before any buffer is touched and lowered on both ways out. quiesce waits for it to
    // reach 0, so a return that skipped the decrement would hang the main thread.
    x->incallback.fetch_add(1);
    // A block longer than the driver's buffers is processed only as far as they go.
    int frames = int(std::min<int64_t>(n, x->d.bufsize));
    // With the engine off, a reconfiguration under way, no frames or no process function, the
    // outputs are filled with silence, as the device would otherwise play whatever they held. The
    // max keeps a negative n from becoming a huge byte count.
    if (!sys_getdspstate() || x->busy.load() || frames <= 0 || !x->d.process) {
        for (int i = 0; i < numout; ++i)
            if (out && out[i]) std::memset(out[i], 0, sizeof(float) * size_t(std::max(0, n)));
        x->incallback.fetch_sub(1);
        return;
    }
    sys_setprocessflag(1);
    // The device may pass more or fewer channels than there are buffers, so only those that exist
    // on both sides are converted.
    int64_t inputs = std::min<int64_t>(numin, x->d.numinputs);
    for (int64_t i = 0; i < inputs; ++i)
        if (x->d.inbufs[i] && in && in[i]) hostsound::from_device(in[i], x->d.inbufs[i], frames);
    x->d.process(&x->d, frames);
    int64_t outputs = std::min<int64_t>(numout, x->d.numoutputs);
    // Runs over the device's channels and not the driver's, so none is left unwritten: with 4
    // device channels and 2 buffers, channels 0 and 1 are converted and 2 and 3 are zeroed.
    for (int64_t i = 0; i < numout; ++i) {
        if (!out || !out[i]) continue;
        if (i < outputs && x->d.outbufs[i]) {
            hostsound::to_device(x->d.outbufs[i], out[i], frames);
            // A block of 5000 frames gets 4096 converted ones and 904 of silence.
            if (n > frames) std::memset(out[i] + frames, 0, sizeof(float) * size_t(n - frames));
        } else {
            std::memset(out[i], 0, sizeof(float) * size_t(n));
        }
    }
    sys_setprocessflag(0);
    x->incallback.fetch_sub(1);
}

void hardware_changed_main(t_adhostsound *x, symbol *, long, atom *)
{
    if (!x->wrapper) return;
    KernelArray<symbol *> inputs, outputs;
    device_names(x, false, inputs);
    device_names(x, true, outputs);
    // While both chosen devices are still there, only the engine's display needs refreshing, and
    // sound goes on undisturbed.
    if (listed(inputs, x->indevice) && listed(outputs, x->outdevice)) {
        tell_engine("initui");
        return;
    }
    object_method(x->wrapper, S("stop"));
    // Keeps whichever of the two names is still listed and replaces the other with the default.
    create_pair(x);
    tell_engine("reset");
}

// Only queues the work: rebuilding the pair frees buffers and talks to the engine, which must
// happen on the main thread and outside the wrapper's own call.
void hardware_changed(t_adhostsound *x)
{
    defer_low(x, reinterpret_cast<method>(hardware_changed_main), nullptr, 0, nullptr);
}

// ---- the driver interface ------------------------------------------------------------

void adhostsound_start(t_adhostsound *x)
{
    if (!x->wrapper) return;
    // Callbacks give silence while the rate and vector size are being set. The old value is put
    // back before "start", so the first blocks are already processed.
    char was = x->busy.exchange(1);
    if (!x->devicecreated) create_pair(x);
    verify(x);
    object_method(x->wrapper, S("setsamplerate"), long(x->d.sr));
    object_method(x->wrapper, S("setvectorsize"), long(x->d.vs));
    x->busy.store(was);
    object_method(x->wrapper, S("start"));
}

void adhostsound_stop(t_adhostsound *x)
{
    if (x->wrapper) object_method(x->wrapper, S("stop"));
}

void adhostsound_getvs(t_adhostsound *x, long *vs)
{
    if (vs) *vs = long(x->d.vs);
}

void adhostsound_getsr(t_adhostsound *x, float *sr)
{
    if (sr) *sr = float(x->d.sr);
}

// *sr goes in as the wanted rate and comes back as the one taken. It is only stored here; the
// device gets it at the next adhostsound_start.
void adhostsound_setsr(t_adhostsound *x, long *sr)
{
    if (!sr || !x->wrapper) return;
    *sr = verified_rate(x, *sr);
    if (double(*sr) != x->d.sr) x->d.sr = double(*sr);
}

// Limits the size to the buffers first, then to what the device offers: 8192 becomes 4096, which
// is above the largest allowed size, so the last listed choice is taken. A real change stops the
// device, as the new size is applied only in adhostsound_start.
void adhostsound_setvs(t_adhostsound *x, long *vs)
{
    if (!vs || !x->wrapper) return;
    *vs = std::min<long>(*vs, long(x->d.bufsize));
    *vs = verified_size(x, *vs);
    if (*vs != x->d.vs) {
        x->d.vs = *vs;
        object_method(x->wrapper, S("stop"));
    }
}

long adhostsound_reset(t_adhostsound *)
{
    return 0;
}

void adhostsound_driverinfo(t_adhostsound *, symbol **name, long *flags)
{
    if (name) *name = S("Core Audio");
    if (flags) *flags = 0;
}

// Either pointer may be null, so a caller can ask for the count alone. The rates array must have
// room for the whole list, and without a wrapper neither output is written.
void adhostsound_srchoices(t_adhostsound *x, long *rates, long *count)
{
    if (!x->wrapper) return;
    KernelArray<long> choices;
    rate_choices(x, choices);
    if (rates) std::copy(choices.items, choices.items + choices.count, rates);
    if (count) *count = choices.count;
}

void adhostsound_vschoices(t_adhostsound *x, long *sizes, long *count)
{
    if (!x->wrapper) return;
    KernelArray<long> choices;
    size_choices(x, choices);
    if (sizes) std::copy(choices.items, choices.items + choices.count, sizes);
    if (count) *count = choices.count;
}

// Channels are numbered from 1 while index starts at 0. An index outside the list still fills the
// record, with " - " as the name.
void adhostsound_defchan(t_adhostsound *x, long index, long isinput, _chandefblk *def)
{
    if (!def) return;
    KernelArray<symbol *> names;
    if (x->wrapper) channel_names(x, isinput != 0, names);
    def->name = index >= 0 && index < names.count ? names.items[index] : S(" - ");
    def->isinput = isinput;
    def->number = index + 1;
    def->wordd = 0;
}

// Option 0 is the input device and option 1 the output device; adhostsound_getoption and
// adhostsound_defoption accept only these.
void adhostsound_numoptions(t_adhostsound *, long *count)
{
    if (count) *count = 2;
}

void adhostsound_getoption(t_adhostsound *x, long index, long *value)
{
    if (!value || !x->wrapper || (index != 0 && index != 1)) return;
    object_method(x->wrapper, S(index == 0 ? "getcurrentinputdeviceindex" : "getcurrentoutputdeviceindex"),
                  value);
}

void adhostsound_defoption(t_adhostsound *x, long index, _optiondefblk *def)
{
    if (!def || (index != 0 && index != 1)) return;
    def->label = S(index == 0 ? "Input Device" : "Output Device");
    // Names the method, registered in ext_main, that takes the chosen index. The choices are in
    // the wrapper's order, the same order in which choose_device looks the index up.
    def->message = S(index == 0 ? "inputdeviceopt" : "outputdeviceopt");
    def->third = empty();
    def->worda = 0;
    def->wordb = 1;
    KernelArray<symbol *> names;
    if (x->wrapper) device_names(x, index == 1, names);
    if (def->choices) std::copy(names.items, names.items + names.count, def->choices);
    def->choicecount = names.count;
}

void adhostsound_version(t_adhostsound *, long) {}

void adhostsound_saveprefs(t_adhostsound *x, binbuf *b)
{
    if (!b) return;
    binbuf_vinsert(b, "ssl", S("#AD"), S("version"), 1);
    // The input comes before the output on purpose: when the lines are played back in order,
    // adhostsound_outputdevicepref builds the pair and needs the input name by then.
    binbuf_vinsert(b, "sss", S("#AD"), S("inputdevicepref"), x->indevice ? x->indevice : empty());
    binbuf_vinsert(b, "sss", S("#AD"), S("outputdevicepref"), x->outdevice ? x->outdevice : empty());
}

// An index outside the list gives the empty symbol, which create_pair then replaces with the
// default device. The engine is reset even when the choice did not change.
void choose_device(t_adhostsound *x, bool output, long index)
{
    if (!x->wrapper) return;
    symbol *chosen = name_at(x, output, index);
    symbol *&current = output ? x->outdevice : x->indevice;
    if (chosen != current) {
        char was = x->busy.exchange(1);
        // Stored before create_pair, which reads this field as the name to prefer.
        current = chosen;
        close_pair(x);
        create_pair(x);
        verify(x);
        x->busy.store(was);
    }
    tell_engine("reset");
}

void adhostsound_inputdeviceopt(t_adhostsound *x, long index)
{
    choose_device(x, false, index);
}

void adhostsound_outputdeviceopt(t_adhostsound *x, long index)
{
    choose_device(x, true, index);
}

// Only remembers the name; the pair is built when the output preference arrives.
void adhostsound_inputdevicepref(t_adhostsound *x, symbol *name)
{
    x->indevice = name ? name : empty();
}

// Rebuilds the pair with both remembered names. A name that is no longer listed falls back to the
// default in chosen_device.
void adhostsound_outputdevicepref(t_adhostsound *x, symbol *name)
{
    x->outdevice = name ? name : empty();
    if (!x->wrapper) return;
    create_pair(x);
    tell_engine("reset");
}

void adhostsound_setup(t_adhostsound *)
{
    error("hostsound: Could not find Audio MIDI Setup");
}

void quiet(const char *) {}

// A JACK server answers when a client can connect without starting one. The library
// stays loaded: the audio devices use it too. Its messages are kept off standard error
// (with no server it writes several lines on why), as the MIDI driver keeps them.
bool jack_server_answers()
{
    // Loaded once and kept; a failed load is remembered too, so later calls answer false without
    // trying again.
    static void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!jack) return false;
    using open_fn = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
    using close_fn = int (*)(jack_client_t *);
    using message_fn = void (*)(void (*)(const char *));
    auto open = reinterpret_cast<open_fn>(dlsym(jack, "jack_client_open"));
    auto close = reinterpret_cast<close_fn>(dlsym(jack, "jack_client_close"));
    // Done before the client is opened, since opening is what makes the library write its
    // messages.
    for (const char *setter : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<message_fn>(dlsym(jack, setter))) set(quiet);
    bool answers = false;
    if (open && close) {
        jack_status_t status{};
        jack_client_t *client = open("Ruv probe", JackNoStartServer, &status);
        // A server that answers but refuses this one client still answers.
        answers = client != nullptr || !(status & JackServerFailed);
        if (client) close(client);
    }
    return answers;
}

void *adhostsound_new(symbol *, long argc, atom *)
{
    // Without an object bound to "#DI2" no driver is made.
    if (!S("#DI2")->thing) return nullptr;
    auto *x = static_cast<t_adhostsound *>(object_alloc(s_class));
    if (!x) return nullptr;
    if (argc == 0) {
        x->d.dummy = 1;
        return x;
    }
    x->devicetype = S(jack_server_answers() ? "JACK" : "ALSA");
    x->wrapper = static_cast<object *>(object_new(S("nobox"), S("jaudiowrapper"), x, x->devicetype));
    // A second try with an empty device type, for when the preferred one cannot be made.
    if (!x->wrapper)
        x->wrapper = static_cast<object *>(object_new(S("nobox"), S("jaudiowrapper"), x, empty()));
    if (!x->wrapper) {
        error("fatal error with the audio wrapper");
        object_free(x);
        return nullptr;
    }
    // Both callbacks are set before create_pair, so the wrapper has them when the device is
    // created.
    object_method(x->wrapper, S("setiocallback"), reinterpret_cast<void *>(io_callback));
    object_method(x->wrapper, S("sethardwarecallback"), reinterpret_cast<void *>(hardware_changed));
    x->indevice = name_at(x, false, default_index(x, false));
    x->outdevice = name_at(x, true, default_index(x, true));
    double rate = 0;
    object_method(x->wrapper, S("getdefaultsamplerate"), &rate);
    x->d.sr = rate;
    long size = 0;
    object_method(x->wrapper, S("getdefaultvectorsize"), &size);
    // A wrapper that reports no default size gives 512.
    x->d.vs = size != 0 ? size : 512;
    // Has to be set before create_pair, because the channel blocks are sized from it.
    x->d.bufsize = kBufferSize;
    create_pair(x);
    S("__adtimeinfo__")->thing = g_timeinfo;
    return x;
}

void adhostsound_free(t_adhostsound *x)
{
    if (!x->d.dummy && x->wrapper) {
        // Stops the device and waits for its thread before the wrapper goes, so no callback can
        // run on freed buffers.
        release_buffers(x);
        object_free(x->wrapper);
        x->wrapper = nullptr;
    }
    // Cleared only while it still points at this file's block, so another object's binding is left
    // alone.
    if (S("__adtimeinfo__")->thing == g_timeinfo) S("__adtimeinfo__")->thing = nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    S("#AD");
    S("dsp");
    S("#DI2");
    S("__adtimeinfo__");
    ruvclass *c = class_new("ad_hostsound", reinterpret_cast<method>(adhostsound_new),
                            reinterpret_cast<method>(adhostsound_free), long(sizeof(t_adhostsound)), nullptr,
                            atomtype_gimme, 0);
    struct Row {
        const char *name;
        method fn;
    };
#define ROW(n)                                          \
    {                                                   \
#n, reinterpret_cast < method>(adhostsound_##n) \
    }
    // ROW(start) pairs the name "start" with adhostsound_start, so the functions' names must
    // follow the messages. These rows are registered as untyped calls, whose arguments are not
    // checked against the signatures.
    const Row rows[] = {ROW(start),     ROW(stop),      ROW(getvs),     ROW(getsr),      ROW(setsr),
                        ROW(setvs),     ROW(getoption), ROW(srchoices), ROW(vschoices),  ROW(numoptions),
                        ROW(defoption), ROW(defchan),   ROW(saveprefs), ROW(driverinfo), ROW(reset)};
#undef ROW
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_version), "version", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_inputdeviceopt), "inputdeviceopt", atomtype_long,
                    0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_outputdeviceopt), "outputdeviceopt",
                    atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_inputdevicepref), "inputdevicepref",
                    atomtype_defsym, 0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_outputdevicepref), "outputdevicepref",
                    atomtype_defsym, 0);
    class_addmethod(c, reinterpret_cast<method>(adhostsound_setup), "setup", 0);
    class_register(S("box"), c);
    s_class = c;
}
