// The audio-device wrapper "jaudiowrapper" ("nobox") and its type list "jaw_typelist":
// an audio driver's way to the toolkit's device layer. It lists device types, devices,
// rates, vector sizes and channels, makes one input and output device pair, opens,
// starts and stops it, and hands every block and every change of the device list to
// plain function callbacks of its owner. Driven with plain arguments.
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "media/plugins/jack_clients.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/pluginhost.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

using audio_callback_fn = void (*)(object *owner, const float *const *in, int numin, float *const *out,
                                   int numout, int frames);
using hardware_callback_fn = void (*)(object *owner);

// The device types of the process, listed once.
struct TypeRegistry {
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    symbol **names = nullptr;  // kernel block, shared by every caller
    long count = 0;
};

TypeRegistry *g_registry = nullptr;

class WrapperCallback;

// How long a device may take to stop and close. A JACK device's close asks its server,
// and a server that stopped answering (halted, or gone while something still holds its
// end of the connection) never replies: the device is then left to finish on its own
// thread instead of holding the caller forever.
constexpr auto kCloseWait = std::chrono::seconds(5);

struct t_jaudiowrapper {
    object ob;
    object *owner;
    juce::AudioIODeviceType *type;
    juce::AudioIODevice *device;
    audio_callback_fn audiocallback;
    hardware_callback_fn hardwarecallback;
    // Shared with a device still closing on its own thread, which may call it until
    // it has closed.
    std::shared_ptr<WrapperCallback> *callback;
    double samplerate;
    long vectorsize;
    symbol *inputdevice;
    symbol *outputdevice;
    symbol *madein;  // the names the device was made with, to make it anew
    symbol *madeout;
};

class WrapperCallback : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener {
public:
    explicit WrapperCallback(t_jaudiowrapper *x) : x_(x) {}

    void audioDeviceIOCallbackWithContext(const float *const *in, int numin, float *const *out, int numout,
                                          int frames, const juce::AudioIODeviceCallbackContext &) override
    {
        t_jaudiowrapper *x = x_.load();
        if (!x) {
            for (int i = 0; i < numout; ++i)
                if (out && out[i]) juce::zeromem(out[i], sizeof(float) * size_t(std::max(0, frames)));
            return;
        }
        if (auto fn = x->audiocallback) fn(x->owner, in, numin, out, numout, frames);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}
    void audioDeviceListChanged() override
    {
        t_jaudiowrapper *x = x_.load();
        if (!x) return;
        if (auto fn = x->hardwarecallback) fn(x->owner);
    }
    // Once the wrapper is gone, a device that is still closing reaches nothing of it.
    void cut() { x_.store(nullptr); }

private:
    std::atomic<t_jaudiowrapper *> x_;
};

ruvclass *s_jaudiowrapper_class = nullptr;
ruvclass *s_typelist_class = nullptr;

// The types are listed when first asked for, not when the class is made: listing them
// opens the sound system's library and the JACK client library, which a start-up whose
// patch plays no sound through a device never needs.
std::mutex g_registry_lock;
bool g_registry_closed = false;  // after quit, nothing is listed again

// At quit the types go, and with them the names handed out (nobody asks after quit).
void jaudiowrapper_shutdown(void *)
{
    std::lock_guard<std::mutex> hold(g_registry_lock);
    g_registry_closed = true;
    if (g_registry) sysmem_freeptr(g_registry->names);
    delete g_registry;
    g_registry = nullptr;
}

void jaudiowrapper_setup()
{
    g_registry = new TypeRegistry();
    g_registry->manager.createAudioDeviceTypes(g_registry->types);
    g_registry->count = g_registry->types.size();
    g_registry->names =
        static_cast<symbol **>(sysmem_newptrclear(long(sizeof(symbol *)) * std::max(1L, g_registry->count)));
    for (int i = 0; i < g_registry->types.size(); ++i)
        g_registry->names[i] = gensym(g_registry->types[i]->getTypeName().toRawUTF8());
}

// ---- the type list -------------------------------------------------------------------

void *typelist_new(void)
{
    return object_alloc(s_typelist_class);
}

// The process's device types, listed on the first call; null once the program quits.
TypeRegistry *registry()
{
    std::lock_guard<std::mutex> hold(g_registry_lock);
    if (!g_registry && !g_registry_closed) jaudiowrapper_setup();
    return g_registry;
}

void typelist_gettypes(object *, symbol ***names, long *count)
{
    TypeRegistry *types = registry();
    if (names) *names = types ? types->names : nullptr;
    if (count) *count = types ? types->count : 0;
}

// ---- the devices of a type -----------------------------------------------------------

struct Devices {
    juce::StringArray inputs, outputs;
    const juce::StringArray &of(bool input) const { return input ? inputs : outputs; }
};

// Once a scan of the JACK devices reached no server, a console line says why, until
// one answers again.
std::atomic<bool> g_said_why_no_jack{false};

void tell_reach(ruv::jack::Reach reach)
{
    if (reach == ruv::jack::Reach::answered) {
        g_said_why_no_jack.store(false);
        return;
    }
    if (g_said_why_no_jack.exchange(true)) return;
    error("no JACK devices: %s", reach == ruv::jack::Reach::no_server
                                     ? "no JACK server answers"
                                     : "the JACK client library cannot be loaded");
}

// The type's devices, scanned anew. The JACK type's scan is kept off standard error,
// and the process's own clients (the devices' and the MIDI driver's) are no devices.
Devices scan(juce::AudioIODeviceType *type)
{
    if (type->getTypeName() != "JACK") {
        type->scanForDevices();
        return {type->getDeviceNames(true), type->getDeviceNames(false)};
    }
    const ruv::jack::Reach reach = ruv::jack::quiet_scan([type] { type->scanForDevices(); });
    tell_reach(reach);
    Devices found{type->getDeviceNames(true), type->getDeviceNames(false)};
    if (reach == ruv::jack::Reach::answered)
        for (const std::string &own : ruv::jack::own_clients()) {
            found.inputs.removeString(juce::String::fromUTF8(own.c_str()));
            found.outputs.removeString(juce::String::fromUTF8(own.c_str()));
        }
    return found;
}

// ---- lists handed out ----------------------------------------------------------------

symbol **symbol_array(const juce::StringArray &texts, long *count)
{
    auto **names = static_cast<symbol **>(sysmem_newptr(long(sizeof(symbol *)) * std::max(1, texts.size())));
    for (int i = 0; i < texts.size(); ++i) names[i] = gensym(texts[i].toRawUTF8());
    if (count) *count = texts.size();
    return names;
}

void jaudiowrapper_getsamplerates(t_jaudiowrapper *x, double **rates, long *count)
{
    if (!x->device) return;
    juce::Array<double> offered = x->device->getAvailableSampleRates();
    auto *out = static_cast<double *>(sysmem_newptr(long(sizeof(double)) * std::max(1, offered.size())));
    for (int i = 0; i < offered.size(); ++i) out[i] = offered[i];
    if (rates)
        *rates = out;
    else
        sysmem_freeptr(out);
    if (count) *count = offered.size();
}

void jaudiowrapper_getvectorsizes(t_jaudiowrapper *x, long **sizes, long *count)
{
    if (!x->device) return;
    juce::Array<int> offered = x->device->getAvailableBufferSizes();
    auto *out = static_cast<long *>(sysmem_newptr(long(sizeof(long)) * std::max(1, offered.size())));
    for (int i = 0; i < offered.size(); ++i) out[i] = offered[i];
    if (sizes)
        *sizes = out;
    else
        sysmem_freeptr(out);
    if (count) *count = offered.size();
}

void jaudiowrapper_getdevicenames(t_jaudiowrapper *x, long isoutput, symbol ***names, long *count)
{
    symbol **out = symbol_array(scan(x->type).of(isoutput == 0), count);
    if (names)
        *names = out;
    else
        sysmem_freeptr(out);
}

void jaudiowrapper_getnuminputchannels(t_jaudiowrapper *x, long *count)
{
    if (x->device && count) *count = x->device->getInputChannelNames().size();
}

void jaudiowrapper_getnumoutputchannels(t_jaudiowrapper *x, long *count)
{
    if (x->device && count) *count = x->device->getOutputChannelNames().size();
}

void jaudiowrapper_getinputchannelnames(t_jaudiowrapper *x, symbol ***names, long *count)
{
    if (!x->device) return;
    symbol **out = symbol_array(x->device->getInputChannelNames(), count);
    if (names)
        *names = out;
    else
        sysmem_freeptr(out);
}

void jaudiowrapper_getoutputchannelnames(t_jaudiowrapper *x, symbol ***names, long *count)
{
    if (!x->device) return;
    symbol **out = symbol_array(x->device->getOutputChannelNames(), count);
    if (names)
        *names = out;
    else
        sysmem_freeptr(out);
}

void jaudiowrapper_getdefaultdeviceindex(t_jaudiowrapper *x, long isoutput, long *index)
{
    if (index) *index = x->type->getDefaultDeviceIndex(isoutput == 0);
}

long current_index(t_jaudiowrapper *x, symbol *name, bool input)
{
    if (!x->device || !name) return 0;
    int at = scan(x->type).of(input).indexOf(juce::String::fromUTF8(name->name));
    return at < 0 ? 0 : at;
}

void jaudiowrapper_getcurrentinputdeviceindex(t_jaudiowrapper *x, long *index)
{
    if (index) *index = current_index(x, x->inputdevice, true);
}

void jaudiowrapper_getcurrentoutputdeviceindex(t_jaudiowrapper *x, long *index)
{
    if (index) *index = current_index(x, x->outputdevice, false);
}

void jaudiowrapper_getdefaultvectorsize(t_jaudiowrapper *x, long *size)
{
    if (size) *size = x->device ? x->device->getDefaultBufferSize() : 0;
}

void jaudiowrapper_getdefaultsamplerate(t_jaudiowrapper *x, double *rate)
{
    if (!rate) return;
    *rate = 0;
    if (!x->device) return;
    juce::Array<double> offered = x->device->getAvailableSampleRates();
    if (offered.contains(44100.0))
        *rate = 44100.0;
    else if (!offered.isEmpty())
        *rate = offered[0];
}

// ---- running the device --------------------------------------------------------------

void open_device(t_jaudiowrapper *x)
{
    if (!x->device || x->device->isOpen()) return;
    juce::BigInteger inputs, outputs;
    inputs.setRange(0, x->device->getInputChannelNames().size(), true);
    outputs.setRange(0, x->device->getOutputChannelNames().size(), true);
    // A device that does not open stays closed; start then asks it anyway.
    x->device->open(inputs, outputs, x->samplerate, int(x->vectorsize));
}

// Deleting a device stops and closes it. That runs on a thread of its own, waited for
// up to kCloseWait: a device that closes in time runs no callback once this returns; one
// that does not is reported and left to finish on that thread, keeping the callback
// object it may still call alive until then.
void delete_device(t_jaudiowrapper *x)
{
    juce::AudioIODevice *device = x->device;
    x->device = nullptr;
    if (!device) return;
    struct Closing {
        std::mutex lock;
        std::condition_variable done;
        bool closed = false;
    };
    auto closing = std::make_shared<Closing>();
    std::shared_ptr<WrapperCallback> keep = x->callback ? *x->callback : nullptr;
    juce::String name = device->getName();
    std::thread([device, closing, keep]() mutable {
        delete device;
        keep.reset();
        std::lock_guard hold(closing->lock);
        closing->closed = true;
        closing->done.notify_all();
    }).detach();
    std::unique_lock hold(closing->lock);
    if (!closing->done.wait_for(hold, kCloseWait, [&] { return closing->closed; }))
        error("the audio device %s did not close within %d s and is left to close on its own",
              name.toRawUTF8(), int(std::chrono::duration_cast<std::chrono::seconds>(kCloseWait).count()));
}

void make_device(t_jaudiowrapper *x, symbol *input, symbol *output)
{
    x->madein = input;
    x->madeout = output;
    x->device =
        x->type->createDevice(juce::String::fromUTF8(output->name), juce::String::fromUTF8(input->name));
}

// An open device is reopened as a new device of the same names, never closed and opened
// again: a JACK device's close ends its client's process thread by asynchronous
// cancellation, which can stop that thread inside a cycle holding the device's callback
// lock, and the next start on that device then waits for the lock forever.
void reopen_device(t_jaudiowrapper *x)
{
    if (!x->device || !x->device->isOpen()) return;
    bool playing = x->device->isPlaying();
    delete_device(x);
    make_device(x, x->madein, x->madeout);
    if (!x->device) {
        error("cannot reopen the audio device %s", x->madeout->name[0] ? x->madeout->name : x->madein->name);
        return;
    }
    open_device(x);
    if (playing) x->device->start(x->callback->get());
}

void jaudiowrapper_setsamplerate(t_jaudiowrapper *x, long rate)
{
    if (double(rate) == x->samplerate) return;
    x->samplerate = double(rate);
    reopen_device(x);
}

void jaudiowrapper_setvectorsize(t_jaudiowrapper *x, long size)
{
    if (size == x->vectorsize) return;
    x->vectorsize = size;
    reopen_device(x);
}

void jaudiowrapper_createdevice(t_jaudiowrapper *x, symbol *input, symbol *output)
{
    delete_device(x);
    const char *in = input ? input->name : "";
    const char *out = output ? output->name : "";
    cpost("jaudiowrapper_createdevice %s %s\n", in, out);
    x->inputdevice = input ? input : gensym("");
    x->outputdevice = output ? output : gensym("");
    make_device(x, x->inputdevice, x->outputdevice);
}

void jaudiowrapper_setiocallback(t_jaudiowrapper *x, audio_callback_fn fn)
{
    x->audiocallback = fn;
}

void jaudiowrapper_sethardwarecallback(t_jaudiowrapper *x, hardware_callback_fn fn)
{
    x->hardwarecallback = fn;
}

void jaudiowrapper_start(t_jaudiowrapper *x)
{
    if (!x->device) return;
    open_device(x);
    x->device->start(x->callback->get());
}

void jaudiowrapper_stop(t_jaudiowrapper *x)
{
    if (x->device) x->device->stop();
}

// ---- creation ------------------------------------------------------------------------

juce::String name_at(const juce::StringArray &names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : juce::String();
}

void *jaudiowrapper_new(object *owner, symbol *typename_)
{
    TypeRegistry *types = s_jaudiowrapper_class ? registry() : nullptr;
    if (!types) return nullptr;
    juce::AudioIODeviceType *type = nullptr;
    symbol *empty = gensym("");
    if (!typename_ || typename_ == empty) {
        if (!types->types.isEmpty()) type = types->types[0];
    } else {
        for (long i = 0; i < types->count; ++i)
            if (types->names[i] == typename_) type = types->types[int(i)];
    }
    if (!type) {
        error("unknown audio device type %s", typename_ ? typename_->name : "");
        return nullptr;
    }
    auto *x = static_cast<t_jaudiowrapper *>(object_alloc(s_jaudiowrapper_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->type = type;
    const Devices devices = scan(type);
    juce::String input = name_at(devices.inputs, type->getDefaultDeviceIndex(true));
    juce::String output = name_at(devices.outputs, type->getDefaultDeviceIndex(false));
    make_device(x, gensym(input.toRawUTF8()), gensym(output.toRawUTF8()));
    x->callback = new std::shared_ptr<WrapperCallback>(std::make_shared<WrapperCallback>(x));
    type->addListener(x->callback->get());
    return x;
}

void jaudiowrapper_free(t_jaudiowrapper *x)
{
    delete_device(x);
    if (x->callback) {
        if (x->type) x->type->removeListener(x->callback->get());
        (*x->callback)->cut();
        delete x->callback;
        x->callback = nullptr;
    }
}

}  // namespace

void jaudiowrapper_initclass(void)
{
    if (s_jaudiowrapper_class) return;
    ruvclass *t = class_new("jaw_typelist", reinterpret_cast<method>(typelist_new), nullptr,
                            long(sizeof(object)), nullptr, 0);
    class_addmethod(t, reinterpret_cast<method>(typelist_gettypes), "gettypes", atomtype_cant, 0);
    class_register(gensym("nobox"), t);
    s_typelist_class = t;

    ruvclass *c =
        class_new("jaudiowrapper", reinterpret_cast<method>(jaudiowrapper_new),
                  reinterpret_cast<method>(jaudiowrapper_free), long(sizeof(t_jaudiowrapper)), nullptr, 0);
    struct Row {
        const char *name;
        method fn;
    };
#define ROW(n)                                            \
    {                                                     \
#n, reinterpret_cast < method>(jaudiowrapper_##n) \
    }
    const Row rows[] = {
        ROW(getsamplerates),
        ROW(getvectorsizes),
        ROW(getdevicenames),
        ROW(getnuminputchannels),
        ROW(getnumoutputchannels),
        ROW(getinputchannelnames),
        ROW(getoutputchannelnames),
        ROW(getdefaultdeviceindex),
        ROW(getcurrentinputdeviceindex),
        ROW(getcurrentoutputdeviceindex),
        ROW(getdefaultvectorsize),
        ROW(getdefaultsamplerate),
        ROW(setsamplerate),
        ROW(setvectorsize),
        ROW(createdevice),
        ROW(setiocallback),
        ROW(sethardwarecallback),
        ROW(start),
        ROW(stop),
    };
#undef ROW
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_jaudiowrapper_class = c;
    quittask_install(jaudiowrapper_shutdown, nullptr);
}
