// The device-host box ruv~ (alias vrvd~): it runs a device patcher inside an ordinary
// patcher through the engine's plug host. Its signal inlets and outlets follow the
// device's channel counts, MIDI bytes in are parsed into messages for the device and
// the device's MIDI comes out of the MIDI outlet, and the device reloads when its file
// changes. While no device runs (before the first load, during a load and after a failed
// one) audio and MIDI pass straight through.
#include "ruvtilde.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/filewatch.h"
#include "ruv/hashtab.h"
#include "ruv/inlet.h"
#include "ruv/lockfreequeue.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/parameter.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/snapshot.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Set once registration has succeeded. It also makes a second call of ext_main do nothing.
ruvclass *s_class = nullptr;

// Longest name a load tries; longer ones are cut and so are not found.
constexpr size_t kNameMax = 2048;
// One line the audio thread leaves for the system log, and how many may wait.
constexpr long kLogLine = 256;  // a power of two, as the queue rounds its elements up to one
// When all are taken a further line is dropped rather than making the audio thread wait.
constexpr long kLogLines = 8;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

bool suspended(const t_ruvtilde *x)
{
    // A count and not a flag, so that pauses can nest. It starts at 1 in a new box, which
    // therefore counts as suspended until its first device has loaded.
    return __atomic_load_n(&x->suspension, __ATOMIC_ACQUIRE) != 0;
}

// Stops perform from touching the plug host: raise the count, then wait out the perform
// calls in progress.
void pause(t_ruvtilde *x)
{
    // The count goes up before the wait, so that performs starting later take the pass-through
    // path and the wait can end. The wait sleeps in steps of a millisecond and so is not for the
    // audio thread.
    __atomic_fetch_add(&x->suspension, 1, __ATOMIC_ACQ_REL);
    while (__atomic_load_n(&x->performcount, __ATOMIC_ACQUIRE) != 0) usleep(1000);
}

void resume(t_ruvtilde *x)
{
    // Takes back one pause; the device is used again when the count reaches 0. At 0 already it
    // does nothing.
    if (__atomic_load_n(&x->suspension, __ATOMIC_ACQUIRE) > 0)
        __atomic_fetch_sub(&x->suspension, 1, __ATOMIC_ACQ_REL);
}

object *box_object(t_ruvtilde *x)
{
    return &x->head.ob;
}

void notify_box(t_ruvtilde *x, const char *what)
{
    ruvtilde_notifyview(x, what);
}

// ---- the audio thread's log lines ----

// The system log may block, so the audio thread only queues its line; the main thread
// writes it.
void log_drain(t_ruvtilde *x)
{
    // The queue hands back whole elements of kLogLine bytes, so this buffer must not be made
    // smaller than that.
    char line[kLogLine];
    while (lockfreequeue_pop(x->log, line) == 0) cpost("%s", line);
}

void log_from_audio(t_ruvtilde *x, const char *line)
{
    // The queue copies a full element whatever the text's length, so a short line is first put in
    // a buffer of that size; a longer one is cut. The main thread is woken only when the line got
    // into the queue.
    char copy[kLogLine];
    std::snprintf(copy, sizeof copy, "%s", line);
    if (x->log && lockfreequeue_push(x->log, copy) == 0) qelem_set(x->logqelem);
}

// ---- MIDI ----

void send_bytes(t_ruvtilde *x, long status, long data1, long data2)
{
    outlet_int(x->midiout, status);
    outlet_int(x->midiout, data1);
    outlet_int(x->midiout, data2);
}

// What the plug host calls for each event the device sends out.
void sendmidieventnow(void *owner, const t_plugmidievent *event)
{
    // The owner is the box pointer that replace_plughost or remote_set handed over together with
    // this function.
    auto *x = static_cast<t_ruvtilde *>(owner);
    if (x && event) send_bytes(x, event->status, event->data1, event->data2);
}

void midievent(t_ruvtilde *x, symbol *, long argc, atom *argv)
{
    // A status and one data byte are the least that is accepted; a missing third value counts as
    // 0.
    if (argc < 2) return;
    const long status = long(atom_getlong(argv)), data1 = long(atom_getlong(argv + 1));
    const long data2 = argc > 2 ? long(atom_getlong(argv + 2)) : 0;
    object *iface = x->plughost ? plughost_getpluginterface(x->plughost) : nullptr;
    // With no device to take it, or with processing switched off, the message goes straight to the
    // MIDI outlet, just as the audio is passed through then.
    if (suspended(x) || !x->active || !iface) {
        send_bytes(x, status, data1, data2);
        return;
    }
    t_plugmidievent event{};
    event.status = uint8_t(status);
    event.data1 = uint8_t(data1);
    event.data2 = uint8_t(data2);
    // A remote device gets its events through a buffer, stamped with the scheduler's present time.
    // A local one gets them at once from its runner.
    if (x->remote) {
        scheduler_gettime(scheduler_get(), &event.time);
        if (t_midibuffer *in = pluginterface_getmidiinbuffer(iface)) midibuffer_write(in, &event);
        return;
    }
    plugrunner_sendmidieventnow(pluginterface_getplugrunner(iface), &event);
}

// Whether the bytes gathered so far make a whole message; a first byte that cannot
// start one empties the parser.
bool analyze(t_ruvtilde *x)
{
    const uint8_t first = x->midibytes[0];
    const long n = x->midicount;
    if (first < 0x80 || first == 0xF7) {
        x->midicount = 0;
        return false;
    }
    // Channel messages have a fixed length: 0x90 waits for three bytes, while 0xC5 and 0xD0 are
    // whole after two.
    if (first < 0xC0 || (first >= 0xE0 && first < 0xF0)) return n == 3;
    if (first < 0xE0) return n == 2;
    switch (first) {
        case 0xF0:
            // With F0 alone the last byte is F0 itself, so gathering goes on until F7 arrives.
            return x->midibytes[n - 1] == 0xF7;
        case 0xF2:
            return n == 3;
        case 0xF3:
            return n == 2;
        case 0xF4:
            return false;
        default:
            return true;  // F1, F5, F6 and the real-time bytes
    }
}

void midiin(t_ruvtilde *x, long byte)
{
    const uint8_t b = uint8_t(byte);
    if (x->midicount >= 3) {
        x->midicount = 0;
        return;
    }
    // A status byte starts over and drops an unfinished message. F7 is the exception, because it
    // ends a message that F0 began. For 90 3C 64 the first two calls only gather, and the third
    // sends on 144, 60, 100.
    if (b >= 0x80 && b != 0xF7) {
        x->midibytes[0] = b;
        x->midicount = 1;
    } else {
        x->midibytes[x->midicount++] = b;
    }
    if (!analyze(x)) return;
    const long status = x->midibytes[0];
    // Data bytes of channel messages are cut to seven bits; those of system messages are kept
    // whole, or a closing F7 would turn into 77.
    const bool channel = status < 0xF0;
    long data[2] = {0, 0};
    for (long i = 1; i < x->midicount; ++i)
        data[i - 1] = channel ? (x->midibytes[i] & 0x7F) : x->midibytes[i];
    // Emptied before the message is sent on, so that bytes coming back to this box during the
    // output begin a message of their own.
    x->midicount = 0;
    atom a[3];
    atom_setlong(a, status);
    atom_setlong(a + 1, data[0]);
    atom_setlong(a + 2, data[1]);
    midievent(x, S("midievent"), 3, a);
}

void ruvtilde_int(t_ruvtilde *x, long n)
{
    const long inlet = proxy_getinlet(box_object(x));
    // A box without signal inlets has MIDI as its leftmost inlet, so inlet 0 counts as the MIDI
    // inlet there. Integers in a signal inlet are ignored.
    if (inlet == kRuvtildeMidiInlet || (inlet == 0 && x->signalinlets == 0)) midiin(x, n);
}

// ---- inlets and outlets ----

void add_signal_inlets(t_ruvtilde *x, long count)
{
    // The array only grows. Slot i belongs to inlet i, and slot 0 stays empty because the box
    // itself is its leftmost inlet. When no memory is to be had, the inlets stay as they were.
    if (count > x->proxyroom) {
        auto **room = static_cast<void **>(sysmem_resizeptrclear(x->proxies, count * long(sizeof(void *))));
        if (!room) return;
        x->proxies = room;
        x->proxyroom = count;
    }
    // Going from 2 to 4 inlets makes numbers 2 and 3. Each is inserted after its left neighbour,
    // which keeps the MIDI inlet, already there on a constructed box, at the right end.
    for (long i = std::max(x->signalinlets, 1L); i < count; ++i) {
        void *after = i > 1 ? x->proxies[i - 1] : nullptr;
        x->proxies[i] = after ? proxy_insert(x, i, &x->inletnum, after) : proxy_new(x, i, &x->inletnum);
    }
    // Going from 4 to 1 deletes numbers 1 to 3. Their slots are cleared because ruvtilde_free goes
    // over the whole array and would delete them again.
    for (long i = count; i < x->signalinlets; ++i)
        if (i >= 1 && x->proxies[i]) {
            proxy_delete(x->proxies[i]);
            x->proxies[i] = nullptr;
        }
    x->signalinlets = count;
}

void set_signal_outlets(t_ruvtilde *x, long count)
{
    // Outlets are made to the left of the earlier ones, so the signal outlets, made
    // last, stay left of the MIDI and info outlets.
    while (x->outletsmade < count) {
        // Growing adds after the last signal outlet, so existing outlets keep their numbers. With
        // none there yet, a plain new outlet lands leftmost.
        outlet *last = x->outletsmade > 0 ? outlet_nth(box_object(x), x->outletsmade - 1) : nullptr;
        if (last)
            outlet_insert_after(box_object(x), nullptr, S("signal"), last);
        else
            outlet_new(x, "signal");
        ++x->outletsmade;
    }
    while (x->outletsmade > count && x->outletsmade > 0) {
        // The rightmost signal outlet goes first, so outletsmade - 1 stays the index of the last
        // one left.
        if (outlet *last = outlet_nth(box_object(x), x->outletsmade - 1)) outlet_delete(last);
        --x->outletsmade;
    }
}

void updateio(t_ruvtilde *x, long inputs, long outputs)
{
    // A reload with the same channel counts leaves the inlets and outlets, and so the cords on
    // them, alone.
    if (inputs == x->inputs && outputs == x->outputs) return;
    object *b = x->box;
    if (b) object_method(b, S("dynlet_begin"));
    // A multichannel box keeps its one signal inlet and outlet whatever the device has; only the
    // counts change, and multichanneloutputs reports the new output count.
    if (!x->multichannel) {
        add_signal_inlets(x, inputs);
        set_signal_outlets(x, outputs);
    }
    x->inputs = inputs;
    x->outputs = outputs;
    if (b) object_method(b, S("dynlet_end"));
}

// ---- loading ----

void typelist(long *types, short *count)
{
    typelist_make(types, TYPELIST_PATCHERS | TYPELIST_DEVICES, count);
}

void replace_plughost(t_ruvtilde *x)
{
    // The old host is freed before the new one is made, so perform must already be kept away from
    // it. If the new one cannot be made, the field is null and the load fails.
    if (x->plughost) object_free(x->plughost);
    x->plughost = static_cast<object *>(object_new(S("nobox"), S("plughost")));
    if (object *iface = x->plughost ? plughost_getpluginterface(x->plughost) : nullptr) {
        object_attr_setlong(iface, S("plugcontext"), 3);
        // A remote host gets no output function here; remote_set adds or removes it when the
        // attribute changes.
        if (!x->remote) pluginterface_setmidioutput(iface, sendmidieventnow, x);
    }
}

// The latency in whole vectors, rounded to the nearest.
long latency_vectors(const t_ruvtilde *x, double samplerate, long vectorsize)
{
    // For 10 ms at 44100 Hz and vectors of 64 samples: 441 / 64 = 6.89, plus 0.5 is 7.39, cut to
    // 7. For 5 ms it is 3.45 + 0.5, cut to 3. A vector size of 0 would divide by zero and gives 0.
    return vectorsize > 0
               ? long(std::trunc(0.001 * samplerate * double(x->latency) / double(vectorsize) + 0.5))
               : 0;
}

void latency_and_start(t_ruvtilde *x, long dspstate)
{
    double sr = 44100.0;
    long vs = 64, vectors = 0;
    auto *dsp = static_cast<object *>(S("dsp")->thing);
    // Without a live dsp object that answers both questions the device starts at 44100 Hz with
    // vectors of 64 and no latency; dsp64 starts it again with the true values when audio is
    // turned on.
    if (dsp && !object_isnogood(dsp) && zgetfn(dsp, S("getsr")) && zgetfn(dsp, S("getsigvs"))) {
        sr = double(reinterpret_cast<long>(object_method(dsp, S("getsr"))));
        vs = reinterpret_cast<long>(object_method(dsp, S("getsigvs")));
        vectors = latency_vectors(x, sr, vs);
    }
    plughost_clientstart(x->plughost, vs, vectors, dspstate, sr);
}

void watch(t_ruvtilde *x, const char *name, short path, long type)
{
    // The former watcher goes first, so a box never watches two files. Without a name the watching
    // simply ends.
    if (x->watcher) object_free(x->watcher);
    x->watcher = nullptr;
    if (!name || !*name) return;
    // Kept for filechanged, which is told a name and a path but no type.
    x->filetype = type;
    x->watcher = filewatcher_new(x, path, name);
    if (x->watcher) filewatcher_start(x->watcher);
}

object *parameter_hub(t_ruvtilde *x);
bool forwards(const t_ruvtilde *x);
void copyparameter(t_ruvtilde *x, symbol *name);

long loadpatcher(t_ruvtilde *x, const char *name, short path, long type)
{
    // A new box is suspended from the start and a failed load leaves it so. Raising the count
    // again would leave it at 1 after the single resume at the end, and the device would stay
    // silent.
    if (!suspended(x)) pause(x);
    replace_plughost(x);
    x->devicewidth = 0;
    snapshotlist_devalidate_snapshot(x->snapshots);
    if (!x->plughost) return -1;
    if (x->remote) return plughost_loadpatcher_remote(x->plughost, name, path, type);

    // The table offers the loading device two names to look up: its helper object and this box,
    // which defines attributes for the device's objects.
    hashtab *table = hashtab_new(0);
    hashtab_storeflags(table, S("##plugdevice##"), x->helper, ELEMENT_PLAIN);
    hashtab_storeflags(table, S("##attributedefiner##"), box_object(x), ELEMENT_PLAIN);
    object *patcher = x->containing ? x->containing : static_cast<object *>(S("#P")->thing);
    const bool canhide = patcher && !object_isnogood(patcher) &&
                         zgetfn(patcher, S("getdontshowsubpatcher")) &&
                         zgetfn(patcher, S("setdontshowsubpatcher"));
    long hidden = 0;
    // The surrounding patcher is told not to show subpatchers while the device loads. Its former
    // setting is put back before the result is looked at, so a failed load restores it as well.
    if (canhide) {
        hidden = reinterpret_cast<long>(object_method(patcher, S("getdontshowsubpatcher")));
        object_method(patcher, S("setdontshowsubpatcher"), reinterpret_cast<void *>(1L));
    }
    const long result = plughost_loadpatcher(x->plughost, name, path, type, table);
    if (canhide) object_method(patcher, S("setdontshowsubpatcher"), reinterpret_cast<void *>(hidden));
    object_free(table);
    // Leaving here skips the resume, so after a failed load audio and MIDI go on passing straight
    // through.
    if (result != 0) return result;

    if (object *device = plughost_getpatcher(x->plughost)) {
        object_attr_setlong(device, S("noedit"), 1);
        object_attr_setsym(device, S("toolbarid"), S(""));
    }
    object *iface = plughost_getpluginterface(x->plughost);
    const long inputs = iface ? pluginterface_getnuminputs(iface) : x->inputs;
    const long outputs = iface ? pluginterface_getnumoutputs(iface) : x->outputs;
    // During construction the counts are only noted, since ruvtilde_new makes the inlets and
    // outlets from them afterwards. A finished box has to change the ones it already has.
    if (!x->constructed) {
        x->inputs = inputs;
        x->outputs = outputs;
    } else {
        updateio(x, inputs, outputs);
    }
    // The box hears the hub's changes, which make its current snapshot out of date.
    if (object *hub = parameter_hub(x)) object_attach_byptr_register(x, hub, S("nobox"));
    // The host is started before the resume below, so that perform never meets one that was not
    // started.
    latency_and_start(x, 0);
    x->path = path;
    watch(x, name, path, type);
    // The last step: from here perform may use the new host.
    resume(x);
    return 0;
}

// The device patcher's parameter hub, asked for each time, so that a hub the device
// freed is never used.
object *parameter_hub(t_ruvtilde *x)
{
    object *device = x->plughost ? plughost_getpatcher(x->plughost) : nullptr;
    object *hub = nullptr;
    if (!device || object_obex_lookup(device, S("_parameter_hub"), &hub) != RUV_ERR_NONE || !hub ||
        object_isnogood(hub))
        return nullptr;
    return hub;
}

void settodefault(t_ruvtilde *x)
{
    // The hub is taken through a whole restore without being given any values between the steps.
    // Without a hub nothing happens.
    if (object *hub = parameter_hub(x))
        for (const char *step : {"beginrestore", "endrestore", "gather", "swap"}) object_method(hub, S(step));
}

// The device takes the box's current snapshot, or else its parameters start from their
// defaults; then its helper says it is ready.
void device_ready(t_ruvtilde *x)
{
    if (!snapshotlist_initial_restore(x->snapshots)) settodefault(x);
    if (x->helper) object_attr_setlong(x->helper, S("ready"), 1);
}

// Loads inside the device host's own loading context, so that the device's boxes do not
// take it for the load of the document around the box.
long reload(t_ruvtilde *x, const char *name, short path, long type)
{
    // A ruv~ inside the device looks at this context's variant in ruvtilde_new and so does not
    // wait for a document that is not loading.
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_DEVICEHOST, nullptr, box_object(x));
    const long result = loadpatcher(x, name, path, type);
    eventcontext_end();
    return result;
}

long locate(t_ruvtilde *x, const char *wanted, char *name, short *path, long *type)
{
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist(types, &count);
    std::snprintf(name, kNameMax + 1, "%s", wanted);
    // A name that had to be cut, or one too long for a path, is refused before the search, so that
    // a cut name cannot match some other file.
    if (std::strlen(wanted) <= kNameMax && std::strlen(name) < MAX_PATH_CHARS &&
        locatefile_extended(name, path, type, types, count) == 0)
        return 0;
    // The search may have altered the buffer, so the wanted name is written again for the caller's
    // error message.
    std::snprintf(name, kNameMax + 1, "%s", wanted);
    (void)x;
    return -1;
}

// The device file the user picks in the open dialog; false when the dialog is cancelled.
bool choose(char *name, short *path, long *type)
{
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist(types, &count);
    name[0] = 0;
    dialog_setkey(RUV_FOURCC('v', 'r', 'v', 'd'));
    // A dialog that ends without a name counts as cancelled.
    return open_dialog(name, path, type, types, count) == 0 && name[0];
}

long dosetpatchername(t_ruvtilde *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv[0].type != atomtype_sym) {
        object_error(box_object(x), "wrong argument for message patchername");
        return -1;
    }
    // Large enough for both writers: locate fills up to kNameMax characters and the terminator,
    // the open dialog up to MAX_FILENAME_CHARS.
    char name[std::max<size_t>(kNameMax, MAX_FILENAME_CHARS) + 1];
    short path = 0;
    long type = 0;
    symbol *wanted = nullptr;
    if (argc > 0) {
        wanted = atom_getsym(argv);
        if (wanted == S("<none>") || !*wanted->name) return 0;
        // The wanted name is tried first and the stored fallback only if that fails. When both
        // fail, the error shows the name tried last, which is the fallback's.
        long found = locate(x, wanted->name, name, &path, &type);
        if (found != 0 && x->fallbackname && *x->fallbackname->name)
            found = locate(x, x->fallbackname->name, name, &path, &type);
        if (found != 0) {
            object_error(box_object(x), "no patcher %s", name);
            return -1;
        }
    } else {
        // Without a name the user picks the file; a cancelled dialog changes nothing.
        if (!choose(name, &path, &type)) return -1;
        wanted = S(name);
    }
    // The load frees the present host with its patcher, so the view showing that patcher has to go
    // first.
    notify_box(x, "freecontainedview");
    long result;
    // During construction the parameter values come later, from the device_ready call in
    // ruvtilde_new or on loadbang_end. A finished box outside any load gets its own loading
    // context and the defaults at once.
    if (eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING) || !x->constructed)
        result = loadpatcher(x, name, path, type);
    else {
        result = reload(x, name, path, type);
        if (result == 0) settodefault(x);
    }
    if (result != 0) return result;
    // The name changes only after a successful load, so a failed one leaves the attribute naming
    // the former file.
    x->patchername = wanted;
    char full[MAX_PATH_CHARS];
    // The file's absolute path becomes the fallback, so a later load can still find the file when
    // the plain name is no longer found.
    x->fallbackname = path_toabsolutesystempath(path, name, full) == 0 ? S(full) : S("");
    notify_box(x, "rebuildcontainedview");
    snapshotlist_forceupdatefilesnapshots(x->snapshots);
    return 0;
}

// The file types the chooser of the patchername attribute offers: patcher documents,
// and device documents too for a vrvd~ box, as a new list of four-character codes with
// room for 32 that the caller frees.
void filetype(t_ruvtilde *x, long *count, uint32_t **types, char *flag)
{
    // Both results are cleared first, so every early return leaves the caller with a count of 0
    // and no list.
    if (count) *count = 0;
    if (types) *types = nullptr;
    if (!count || !types) return;
    long kinds[TYPELIST_SIZE];
    short n = 0;
    typelist_make(kinds, TYPELIST_PATCHERS | (x->createdasvrvd ? TYPELIST_DEVICES : 0), &n);
    auto *list = static_cast<uint32_t *>(sysmem_newptrclear(long(TYPELIST_SIZE * sizeof(uint32_t))));
    if (!list) return;
    for (short i = 0; i < n && i < TYPELIST_SIZE; ++i) list[i] = uint32_t(kinds[i]);
    *types = list;
    *count = n;
    if (flag) *flag = 1;
}

ruv_err patchername_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    // The load is deferred, with its arguments, to the main thread. The setter therefore reports
    // success before the file has even been looked for; a failure shows up as an error on the box.
    defer(x, M(dosetpatchername), S("patchername"), argc, argv);
    return RUV_ERR_NONE;
}

// Room for an attribute's one atom: what the caller gave, or new room; null when there
// is no memory for it.
atom *answer_room(long *argc, atom **argv)
{
    if (!*argv || *argc < 1) *argv = static_cast<atom *>(sysmem_newptr(long(sizeof(atom))));
    if (*argv) *argc = 1;
    return *argv;
}

ruv_err answer_symbol(symbol *value, long *argc, atom **argv)
{
    atom *room = answer_room(argc, argv);
    if (!room) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(room, value ? value : S(""));
    return RUV_ERR_NONE;
}

ruv_err patchername_get(t_ruvtilde *x, object *, long *argc, atom **argv)
{
    return answer_symbol(x->patchername, argc, argv);
}

ruv_err fallback_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    // This only stores the name and loads nothing; anything but a symbol is ignored.
    // applysnapshotpayload relies on that when it sets the fallback ahead of the load.
    if (argc >= 1 && argv[0].type == atomtype_sym) x->fallbackname = atom_getsym(argv);
    return RUV_ERR_NONE;
}

ruv_err fallback_get(t_ruvtilde *x, object *, long *argc, atom **argv)
{
    return answer_symbol(x->fallbackname, argc, argv);
}

ruv_err active_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    if (argc == 1 && (argv[0].type == atomtype_long || argv[0].type == atomtype_float))
        x->active = atom_getlong(argv) != 0 ? 1 : 0;
    // The display is brought up to date even when the argument was not a single number and the
    // state stayed as it was.
    ruvtilde_showactive(x);
    return RUV_ERR_NONE;
}

ruv_err remote_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    if (argc != 1 || argv[0].type != atomtype_long) return RUV_ERR_NONE;
    // The next loadpatcher reads this to choose how to load. For the present host only the MIDI
    // output function changes: none while remote, sendmidieventnow otherwise.
    x->remote = long(atom_getlong(argv));
    if (object *iface = x->plughost ? plughost_getpluginterface(x->plughost) : nullptr)
        pluginterface_setmidioutput(iface, x->remote ? nullptr : sendmidieventnow, x);
    return RUV_ERR_NONE;
}

void filechanged(t_ruvtilde *x, const char *name, long path)
{
    if (!name || !x->patchername || std::strcmp(name, x->patchername->name) != 0) return;
    // The view lets go before the reload frees the host, and is rebuilt only when the new device
    // loaded.
    notify_box(x, "freecontainedview");
    if (reload(x, name, short(path), x->filetype) == 0) notify_box(x, "rebuildcontainedview");
}

// ---- signal ----

void dsp64(t_ruvtilde *x, object *chain, short *, double samplerate, long maxvectorsize, long)
{
    // A suspended box is skipped because the load starts the host itself when it is done. The box
    // joins the signal chain in either case, so that it can pass audio through without a device.
    if (!suspended(x) && x->plughost)
        plughost_clientstart(x->plughost, maxvectorsize, latency_vectors(x, samplerate, maxvectorsize), 1,
                             samplerate);
    dsp_add64(chain, box_object(x), reinterpret_cast<dsp_perform64>(ruvtilde_perform64), 0, nullptr);
}

void dspstate(t_ruvtilde *x, long on)
{
    // Only switching off matters here; switching on reaches the host through dsp64, which knows
    // the rate and the vector size.
    if (!on && x->plughost) plughost_clientstopdsp(x->plughost);
}

void pass_through(double **ins, long numins, double **outs, long numouts, long n)
{
    // Outputs beyond the inputs are silenced: with one input and two outputs the first is a copy
    // and the second zeros. An output that shares its input's buffer already holds the samples and
    // is not copied onto itself.
    for (long i = 0; i < numouts; ++i) {
        if (!outs[i]) continue;
        if (i < numins && ins[i]) {
            if (outs[i] != ins[i]) std::memcpy(outs[i], ins[i], size_t(n) * sizeof(double));
        } else {
            std::memset(outs[i], 0, size_t(n) * sizeof(double));
        }
    }
}

// ---- messages ----

void *multichanneloutputs(t_ruvtilde *x, long index)
{
    // Only the signal outlet of a multichannel box carries more than one channel; the other
    // outlets, and those of a plain box, answer 1.
    return reinterpret_cast<void *>(index != 0 || !x->multichannel ? 1L : x->outputs);
}

void *isvrvdtilde(t_ruvtilde *x)
{
    return reinterpret_cast<void *>(long(x->createdasvrvd));
}

void *subpatcher(t_ruvtilde *x, long index, void *arg)
{
    if (index != 0 || !x->plughost) return nullptr;
    auto *o = static_cast<object *>(arg);
    // The argument may be a small integer instead of an object, so values up to 4096 are not
    // looked at as pointers. A signal chain that asks is told there is no subpatcher, since
    // perform already runs the device's audio through its own runner.
    if (o && reinterpret_cast<uintptr_t>(o) > 4096 && !object_isnogood(o) &&
        object_classname(o) == S("dspchain"))
        return nullptr;
    return plughost_getpatcher(x->plughost);
}

void assist(t_ruvtilde *x, void *, long io, long index, char *text)
{
    // Inlets come with io 1. The MIDI inlet follows the signal inlets, and the MIDI and info
    // outlets follow the signal outlets: with two signal outlets, index 2 is MIDI and 3 is info.
    // Channels are counted from 1 in the text.
    const bool in = io == 1;
    if (in && index == x->signalinlets)
        std::snprintf(text, 512, "MIDI In");
    else if (!in && index == x->outletsmade + 1)
        std::snprintf(text, 512, "Info Out");
    else if (!in && index == x->outletsmade)
        std::snprintf(text, 512, "MIDI Out");
    else if (x->multichannel)
        std::snprintf(text, 512, in ? "(multi-channel signal) Input" : "(multi-channel signal) Output");
    else
        std::snprintf(text, 512, in ? "(signal) Channel %ld in" : "(signal) Channel %ld out", index + 1);
}

long stdargs(dictionary *d, symbol *, long argc, atom *argv)
{
    // The first typed argument is stored under the key that ruvtilde_new looks up, so a typed box
    // and one read from a file are created the same way.
    if (argc >= 1 && argv[0].type == atomtype_sym) {
        dictionary_appendsym(d, S("patchername"), atom_getsym(argv));
        return 0;
    }
    error("ruv~ requires patcher name argument");
    return -1;
}

void ruvtilde_notify(t_ruvtilde *x, symbol *, symbol *message, void *sender, void *data)
{
    // The view's share of the notifications is taken out first; what it handles goes no further.
    if (ruvtilde_view_notify(x, message, sender, data)) return;
    if (sender && sender == parameter_hub(x)) {
        // A changed value makes the current snapshot out of date, while a modified one is passed
        // on to the other instances of a multichannel wrapper. Nothing else from the hub matters,
        // and it must not reach the loading code below.
        if (message == S("param_valuechanged") && reinterpret_cast<intptr_t>(data) == 1)
            snapshotlist_devalidate_snapshot(x->snapshots);
        else if (message == S("parameter_valuemodified") && forwards(x))
            copyparameter(x, static_cast<symbol *>(data));
        return;
    }
    if (message != S("loadbang_end")) return;
    // The document around the box has finished loading. Later loads of that patcher
    // are none of the box's business: hearing them would reset the device each time,
    // losing the values the user gave it since.
    if (x->containing && sender == x->containing) {
        // Detached once the first loadbang_end has come, which leaves containing null, so
        // ruvtilde_free does not detach it again.
        object_detach_byptr(x, x->containing);
        x->containing = nullptr;
    }
    device_ready(x);
}

// ---- the device's parameters ----

void info(t_ruvtilde *x, long argc, atom *argv)
{
    outlet_anything(x->infoout, S("info"), argc, argv);
}

void getparams(t_ruvtilde *x)
{
    object *hub = parameter_hub(x);
    // Without a device nothing is sent, not even the closing done. With one, done follows even
    // when there are no parameters, so a receiver can tell that the list has ended.
    if (!hub) return;
    long count = 0;
    object_method(hub, S("getparamcount"), &count);
    using NameFn = long (*)(object *, long, const char **);
    // The method is fetched and called with its real signature, since it returns its text through
    // a pointer.
    auto name_of = reinterpret_cast<NameFn>(zgetfn(hub, S("getparamname")));
    for (long i = 0; name_of && i < count; ++i) {
        const char *name = nullptr;
        if (name_of(hub, i, &name) != 0 || !name) continue;
        atom a[2];
        atom_setsym(a, S("param"));
        atom_setsym(a + 1, S(name));
        info(x, 2, a);
    }
    atom done;
    atom_setsym(&done, S("done"));
    info(x, 1, &done);
}

void getvalue(t_ruvtilde *x, symbol *name)
{
    object *hub = parameter_hub(x);
    using ValueFn = long (*)(object *, symbol *, double *);
    auto value_of = hub ? reinterpret_cast<ValueFn>(zgetfn(hub, S("getparamvaluebyname"))) : nullptr;
    double value = 0;
    // An unknown name, or a box with no device, gives no output at all.
    if (!value_of || value_of(hub, name, &value) != 0) return;
    atom a[2];
    atom_setsym(a, name);
    atom_setfloat(a + 1, value);
    outlet_anything(x->infoout, S("value"), 2, a);
}

void getinfo(t_ruvtilde *x, symbol *name)
{
    object *hub = parameter_hub(x);
    using InfoFn = long (*)(object *, symbol *, long *, atom **);
    auto info_of = hub ? reinterpret_cast<InfoFn>(zgetfn(hub, S("getparaminfobyname"))) : nullptr;
    long count = 0;
    atom *atoms = nullptr;
    if (!info_of) return;
    info_of(hub, name, &count, &atoms);
    if (count > 0 && atoms) {
        atom a[2];
        atom_setsym(a, S("name"));
        atom_setsym(a + 1, name);
        info(x, 2, a);
        // The answer is a flat run of key and value pairs, each sent as one message: four atoms
        // give the pairs 0, 1 and 2, 3. A leftover single atom would be skipped.
        for (long i = 0; i + 1 < count; i += 2) info(x, 2, atoms + i);
        atom done;
        atom_setsym(&done, S("done"));
        info(x, 1, &done);
    }
    // The list was allocated for this call and is freed even when it was empty.
    if (atoms) sysmem_freeptr(atoms);
}

// Inside a multichannel wrapper, a parameter changed in one instance is changed in the
// others too, unless the box keeps its own.
bool forwards(const t_ruvtilde *x)
{
    return x->mcwrapper && !object_isnogood(x->mcwrapper) && !x->mcisolate;
}

void copyparameter(t_ruvtilde *x, symbol *name)
{
    object *hub = parameter_hub(x);
    using ValueFn = long (*)(object *, symbol *, double *);
    auto value_of = hub ? reinterpret_cast<ValueFn>(zgetfn(hub, S("getparamvaluebyname"))) : nullptr;
    double value = 0;
    // The notification brings only the parameter's name, so its present value is read back from
    // the hub before it is passed on as one atom.
    if (!name || !value_of || value_of(hub, name, &value) != 0) return;
    atom a;
    atom_setfloat(&a, value);
    object_method(x->mcwrapper, S("wrapperparamchange"), x, name, reinterpret_cast<void *>(1L), &a);
}

// Any other message sets the device parameter of that name.
void setparameter(t_ruvtilde *x, symbol *s, long argc, atom *argv)
{
    object *hub = parameter_hub(x);
    using SetFn = long (*)(object *, symbol *, double);
    auto set = hub ? reinterpret_cast<SetFn>(zgetfn(hub, S("setparamvaluebyname"))) : nullptr;
    // With no device, or a hub lacking this method, the message is dropped without an error.
    if (!set) return;
    set(hub, s, argc > 0 ? atom_getfloat(argv) : 0.0);
    if (forwards(x))
        object_method(x->mcwrapper, S("wrapperparamchange"), x, s, reinterpret_cast<void *>(argc), argv);
}

void *cansnapshot(t_ruvtilde *x)
{
    // The answer is yes only while a device patcher is loaded. createsnapshotpayload and
    // getsearchdata ask here too, so neither describes a box without a device.
    return reinterpret_cast<void *>(long(x->plughost && plughost_getpatcher(x->plughost)));
}

// The whole device as a snapshot: which file it is, and its parameters' values.
void createsnapshotpayload(t_ruvtilde *x, symbol **type, symbol **subtype, symbol **name,
                           dictionary **payload)
{
    if (type) *type = S("vrvd");
    if (subtype) *subtype = S("Undefined");
    if (name) *name = x->patchername;
    // Each result is optional, so a caller may ask for the type or the name without having a
    // payload built.
    if (!payload) return;
    *payload = nullptr;
    if (!cansnapshot(x)) return;
    dictionary *d = dictionary_new();
    if (!d) return;
    // The name as the user gave it, with the absolute path beside it: applysnapshotpayload looks
    // for the first and falls back on the second.
    dictionary_appendsym(d, S("name"), x->patchername);
    dictionary_appendstring(d, S("origname"), x->fallbackname ? x->fallbackname->name : "");
    if (object *hub = parameter_hub(x)) {
        dictionary *values = dictionary_new();
        if (values) {
            object_method(hub, S("getvaluedictionary"), values);
            dictionary_appenddictionary(d, S("valuedictionary"), reinterpret_cast<object *>(values));
        }
    }
    *payload = d;
}

void applysnapshotpayload(t_ruvtilde *x, dictionary *payload)
{
    // Applying a payload may load another device and change the ports, which a box still under
    // construction cannot do.
    if (!x->constructed || !payload) return;
    symbol *name = nullptr;
    const char *origname = nullptr;
    // Another device is loaded only when the payload names one different from the present one.
    // Symbols are unique, so comparing the pointers compares the names.
    if (dictionary_getsym(payload, S("name"), &name) == RUV_ERR_NONE && name &&
        dictionary_getstring(payload, S("origname"), &origname) == RUV_ERR_NONE && origname &&
        name != x->patchername) {
        atom a;
        atom_setsym(&a, S(origname));
        // The fallback is set before the load, because dosetpatchername turns to it when the name
        // is not found.
        fallback_set(x, nullptr, 1, &a);
        atom_setsym(&a, name);
        dosetpatchername(x, S("patchername"), 1, &a);
    }
    object *values = nullptr;
    // Asked for after the possible load, so that the values go to the new device's hub and not to
    // one that was freed with the old device.
    object *hub = parameter_hub(x);
    if (hub && dictionary_getdictionary(payload, S("valuedictionary"), &values) == RUV_ERR_NONE && values)
        object_method(hub, S("setvaluedictionary"), values);
}

// The device's values are its snapshots': a blob has no initial value of its own to
// show, enable or edit.
void parameter_attr_override(t_ruvtilde *, object *owner)
{
    if (!owner) return;
    for (const char *name : {"parameter_initial_enable", "parameter_invisible", "parameter_initial"})
        if (object_attr_get(owner, S(name))) object_attr_setinvisible(owner, S(name), 1);
    if (object_attr_get(owner, S("parameter_initial")))
        object_attr_addattr_parse(owner, "parameter_initial", "inspector", S("long"), 0, "0");
    object_attr_setlong(owner, S("parameter_initial_editable"), 0);
}

// The box's snapshots are saved with it, and are its value.
void appendtodictionary(t_ruvtilde *x, dictionary *d)
{
    snapshotlist_appendtodictionary(x->snapshots, d);
}

long getvalueof(t_ruvtilde *x, long *argc, atom **argv)
{
    return snapshotlist_getvalueof(x->snapshots, argc, argv);
}

long setvalueof(t_ruvtilde *x, long argc, atom *argv)
{
    snapshotlist_setvalueof(x->snapshots, argc, argv);
    return 0;
}

void fileusage(t_ruvtilde *x, void *usage)
{
    snapshotlist_fileusage(x->snapshots, usage);
}

void *snapshotname(t_ruvtilde *x)
{
    return x->patchername;
}

void getsearchdata(t_ruvtilde *x, symbol **name, symbol **type)
{
    if (!cansnapshot(x)) return;
    if (name) *name = x->patchername;
    if (type) *type = S("vrvd");
}

void helpname(t_ruvtilde *x, char *text)
{
    // The name the box was created with, so that a vrvd~ box gets its own help.
    if (text) std::snprintf(text, MAX_FILENAME_CHARS, "%s", x->creationname ? x->creationname->name : "ruv~");
}

ruv_err defined_latency_get(object *, object *, long *argc, atom **argv)
{
    atom *room = answer_room(argc, argv);
    if (!room) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(room, 0);
    return RUV_ERR_NONE;
}

ruv_err defined_latency_set(object *, object *, long, atom *)
{
    return RUV_ERR_NONE;
}

// The device's objects ask the box as their attribute definer: they get a latency that
// always reads 0.
void defineattributes(t_ruvtilde *, object *target)
{
    if (!target) return;
    object *attr = attribute_new("latency", S("long"), 0, M(defined_latency_get), M(defined_latency_set));
    if (!attr || object_addattr(target, attr) != RUV_ERR_NONE) {
        // The target takes the attribute over only when adding it succeeds; otherwise it is still
        // ours to free.
        if (attr) object_free(attr);
        return;
    }
    atom label;
    atom_setsym(&label, S("\"Defined Latency\""));
    object_attr_addattr_atoms(target, "latency", "label", S("symbol"), 0, 1, &label);
    object_attr_addattr_parse(target, "latency", "invisible", S("long"), 0, "1");
}

void saveattributes(t_ruvtilde *, object *, dictionary *d)
{
    if (d) dictionary_appendlong(d, S("latency"), 0);
}

// ---- life ----

void *ruvtilde_new(symbol *s, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    auto *patcher = static_cast<object *>(S("#P")->thing);
    if (!d || !patcher) return nullptr;
    // The method is looked up before it is called, as not every patcher has it.
    if (zgetfn(patcher, S("isinvell")) && object_method(patcher, S("isinvell"))) {
        warn("ruv~ and vrvd~ objects are not supported in Vell");
        return nullptr;
    }
    symbol *name = nullptr;
    // Checked before the object is allocated, so there is nothing to undo on this way out.
    if (dictionary_getsym(d, S("patchername"), &name) != RUV_ERR_NONE || !name) {
        error("ruv~ requires patcher name argument");
        return nullptr;
    }
    auto *x = static_cast<t_ruvtilde *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Any creation name other than these two makes a multichannel box.
    x->multichannel = s != S("ruv~") && s != S("vrvd~");
    // Outlets are created from right to left: info first, then MIDI, and the signal outlets near
    // the end of this function.
    x->infoout = outlet_new(x, nullptr);
    x->midiout = outlet_new(x, nullptr);
    // Perform and MIDI keep away from the host until loadpatcher takes this back at the end of its
    // first success.
    x->suspension = 1;
    x->autosize = 1;
    x->showheader = 1;
    x->active = 1;
    x->headerheight = kRuvtildeHeaderHeight;
    // These counts stand when the load fails, so the box still has two signal inlets and outlets
    // to pass audio through.
    x->inputs = 2;
    x->outputs = 2;
    x->log = lockfreequeue_new(kLogLines, kLogLine);
    x->logqelem = qelem_new(x, M(log_drain));
    x->helper = static_cast<object *>(object_new(S("nobox"), S("ruvtilde_plugdevice")));
    // The helper points back to its box; loadpatcher hands the helper to the device as
    // ##plugdevice##.
    if (x->helper) reinterpret_cast<t_plugdevice *>(x->helper)->owner = x;
    x->patchername = S("");
    x->fallbackname = S("");
    symbol *types[2] = {S("vrvd"), S("list")};
    x->snapshots = snapshotlist_setup(box_object(x), S("snapshotlist"), object_classname(x), 2, types,
                                      static_cast<dictionary *>(S("#D")->thing), 1);

    object *box = nullptr;
    // When the box was not yet stored with the object it is taken from the current binding, and
    // stored together with the patcher for later lookups.
    if (object_obex_lookup(x, S("#B"), &box) != RUV_ERR_NONE || !box) {
        box = static_cast<object *>(S("#B")->thing);
        object_obex_storeflags(x, S("#B"), box, ELEMENT_KEEP);
        object_obex_storeflags(x, S("#P"), patcher, ELEMENT_KEEP);
    }
    x->box = box;
    plugintoolbar_init(&x->toolbar, box_object(x), box_object(x), box, kRuvtildeHeaderHeight);
    x->createdasvrvd = box && std::strstr(s->name, "vrvd~") ? 1 : 0;
    object_obex_storeflags(x, S("##noimbedinoutlets##"), nullptr, ELEMENT_KEEP);
    x->creationname = s;
    x->indrop = zgetfn(patcher, S("isindrop")) && object_method(patcher, S("isindrop")) ? 1 : 0;

    // Left in the dictionary, the name would reach patchername_set below, which would queue a
    // second load after this one.
    dictionary_deleteentry(d, S("patchername"));
    // The whole device is one value of the patcher around it, recalled with its snapshots.
    object_parameter_init_flags(box_object(x), PARAM_TYPE_BLOB, 1);
    object_attr_setlong(x, S("parameter_enable"), 1);
    // The attributes come before the load, because loadpatcher already uses remote and latency.
    attr_dictionary_process(x, d);
    symbol *fallback = nullptr;
    if (dictionary_getsym(d, S("patchername_fallback"), &fallback) == RUV_ERR_NONE && fallback &&
        fallback != S("<none>"))
        x->fallbackname = fallback;
    atom a;
    atom_setsym(&a, name);
    // Called directly and not deferred: the port counts must be known before the inlets and
    // outlets are made below. The result is not tested, so a box whose file is missing is still
    // created.
    dosetpatchername(x, S("patchername"), 1, &a);

    eventcontext *loading = eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING);
    // A device host's own loading context does not count, because no loadbang_end from the
    // document is awaited then. When a document is loading, device_ready waits for that message
    // instead of running at the end here.
    const bool document_loads = loading && loading->variant != EVENTCONTEXT_VARIANT_DEVICEHOST;
    if (document_loads) {
        object_attach_byptr_register(x, patcher, S("nobox"));
        x->containing = patcher;
    }

    x->mcwrapper = static_cast<object *>(S("__mc.wrapper~__")->thing);
    if (!x->mcwrapper) object_attr_setdisabled(x, S("mcisolate"), 1);

    if (x->multichannel || x->inputs > 0) {
        // The count starts at 0 for a plain box, and add_signal_inlets then sets it along with the
        // proxies it makes.
        x->signalinlets = x->multichannel ? 1 : 0;
        if (!x->multichannel) add_signal_inlets(x, x->inputs);
        x->head.options = x->multichannel ? 33 : 1;
    }
    x->head.signalinlets = x->signalinlets;
    // Appended after the signal inlets, so that MIDI is the rightmost inlet.
    x->midiproxy = proxy_append(x, kRuvtildeMidiInlet, &x->inletnum);
    if (x->multichannel) {
        outlet_new(x, "multichannelsignal");
        x->outletsmade = 1;
    } else {
        set_signal_outlets(x, x->outputs);
    }
    // From here on loads change the ports through updateio, and snapshots may be applied.
    x->constructed = 1;
    // A snapshot names the device it holds: recalling one may load another device and
    // change the ports, which only a constructed box does.
    if (!document_loads) device_ready(x);
    return x;
}

void ruvtilde_free(t_ruvtilde *x)
{
    // Waits until no perform call is in progress. There is no resume, so none can use the host
    // while it is taken down.
    pause(x);
    object_parameter_free(box_object(x));
    // The views let go of the header first, so that none is left showing a freed one.
    ruvtilde_notifyview(x, "freecontainedview");
    ruvtilde_releaseheaders(x, true);
    sysmem_freeptr(x->oldheaders);
    if (x->windowview) {
        object *window = x->windowview;
        // The field is cleared and the window detached before it is freed, so its free
        // notification finds nothing to act on.
        x->windowview = nullptr;
        object_detach_byptr(x, window);
        object_free(window);
    }
    if (x->box) object_detach_byptr(x, x->box);
    if (x->containing) object_detach_byptr(x, x->containing);
    if (x->watcher) object_free(x->watcher);
    ruvtilde_freeshown(x->plughost, x->helper);
    x->plughost = nullptr;
    // The queue element goes before the queue, because its function log_drain reads from the
    // queue.
    if (x->logqelem) qelem_free(x->logqelem);
    if (x->log) lockfreequeue_free(x->log);
    // Goes over all the room ever made; the slots of inlets already deleted are null and are
    // skipped.
    for (long i = 1; i < x->proxyroom; ++i)
        if (x->proxies[i]) proxy_delete(x->proxies[i]);
    if (x->midiproxy) proxy_delete(x->midiproxy);
    sysmem_freeptr(x->proxies);
}

void add_attr(ruvclass *c, const char *name, const char *type, method get, method set, long offset,
              const char *label, const char *style)
{
    // A null getter or setter leaves the plain reading or writing of the field at this offset. An
    // attribute the class refuses is freed here and gets none of the settings below; an accepted
    // one is saved with the box.
    object *attr = attr_offset_new(name, S(type), 0, get, set, offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
    if (label) class_attr_addattr_format(c, name, "label", S("symbol"), 0, "s", S(label));
    if (style) class_attr_addattr_parse(c, name, "style", S("symbol"), 0, style);
}

}  // namespace

void ruvtilde_perform64(t_ruvtilde *x, object *, double **ins, long numins, double **outs, long numouts,
                        long n, long, void *)
{
    // Raised before the suspension is read, because pause works the other way round: it raises the
    // suspension and then waits for this count to fall to 0.
    __atomic_fetch_add(&x->performcount, 1, __ATOMIC_ACQ_REL);
    object *iface = nullptr;
    t_audiobuffer *buffer = nullptr;
    if (!suspended(x) && x->active && x->plughost) iface = plughost_getpluginterface(x->plughost);
    if (iface) buffer = pluginterface_getaudiobuffer(iface);
    if (!iface) {
        pass_through(ins, numins, outs, numouts, n);
    } else if (buffer) {
        double now = 0;
        scheduler_gettime(scheduler_get(), &now);
        const double delta = now - audiobuffer_clientgetschedtime(buffer);
        // The device's clock is set again when it is more than 100 off the scheduler either way:
        // 150 and -150 do it, 50 does not. The second test is written as a negation so that a
        // delta that is not a number also counts as off.
        if (delta > 100 || !(delta >= -100)) {
            char line[kLogLine];
            std::snprintf(line, sizeof line,
                          "ruvtilde_perform64: setting audiobuffer client time to %f (delta was %f)\n", now,
                          delta);
            log_from_audio(x, line);
            audiobuffer_clientsetschedtime(buffer, now);
        }
        for (long i = 0; i < numins; ++i)
            if (double *w = audiobuffer_clientgetwriteptr(buffer, i); w && ins[i])
                std::memcpy(w, ins[i], size_t(n) * sizeof(double));
        // The order matters: the inputs are written and the write position advanced before the
        // runner processes these n samples, and the outputs are read before the read position
        // moves on.
        audiobuffer_clientadvancewrite(buffer);
        plugrunner_run(pluginterface_getplugrunner(iface), n);
        for (long i = 0; i < numouts; ++i)
            if (double *r = audiobuffer_clientgetreadptr(buffer, i); r && outs[i]) {
                std::memcpy(outs[i], r, size_t(n) * sizeof(double));
                // The block is cleared after it is copied, so that old samples are not heard again
                // if the device does not fill this channel next time.
                std::memset(r, 0, size_t(n) * sizeof(double));
            }
        audiobuffer_clientadvanceread(buffer);
    }
    // Lowered last, after the final use of the host and its buffers, since pause takes 0 to mean
    // that they are free to go.
    __atomic_fetch_sub(&x->performcount, 1, __ATOMIC_ACQ_REL);
}

RUVTILDE_API void ext_main(void *)
{
    if (s_class) return;
    ruvclass *c = class_new("ruv~", M(ruvtilde_new), M(ruvtilde_free), long(sizeof(t_ruvtilde)), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    // Creation arguments then arrive as a dictionary, which ruvtilde_new insists on.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    class_addmethod(c, M(stdargs), "stdargs", atomtype_cant, 0);
    class_addmethod(c, M(assist), "assist", atomtype_cant, 0);
    class_addmethod(c, M(isvrvdtilde), "isvrvdtilde", atomtype_cant, 0);
    class_addmethod(c, M(ruvtilde_int), "int", atomtype_long, 0);
    class_addmethod(c, M(midiin), "midiin", atomtype_long, 0);
    class_addmethod(c, M(midievent), "midievent", atomtype_gimme, 0);
    class_addmethod(c, M(dsp64), "dsp64", atomtype_cant, 0);
    class_addmethod(c, M(dspstate), "dspstate", atomtype_long, 0);
    class_addmethod(c, M(multichanneloutputs), "multichanneloutputs", atomtype_cant, 0);
    class_addmethod(c, M(filechanged), "filechanged", atomtype_cant, 0);
    class_addmethod(c, M(filetype), "filetype", atomtype_cant, 0);
    class_addmethod(c, M(subpatcher), "subpatcher", atomtype_cant, 0);
    class_addmethod(c, M(ruvtilde_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(getparams), "getparams", 0);
    class_addmethod(c, M(cansnapshot), "cansnapshot", atomtype_cant, 0);
    class_addmethod(c, M(snapshotname), "snapshotname", atomtype_cant, 0);
    class_addmethod(c, M(createsnapshotpayload), "createsnapshotpayload", atomtype_cant, 0);
    class_addmethod(c, M(applysnapshotpayload), "applysnapshotpayload", atomtype_cant, 0);
    class_addmethod(c, M(getsearchdata), "getsearchdata", atomtype_cant, 0);
    class_addmethod(c, M(helpname), "helpname", atomtype_cant, 0);
    class_addmethod(c, M(defineattributes), "defineattributes", atomtype_cant, 0);
    class_addmethod(c, M(saveattributes), "saveattributes", atomtype_cant, 0);
    class_addmethod(c, M(getvalue), "getvalue", atomtype_sym, 0);
    class_addmethod(c, M(getinfo), "getinfo", atomtype_sym, 0);
    // The catch-all: a message with no method of its own is taken as the name of a device
    // parameter.
    class_addmethod(c, M(setparameter), "anything", atomtype_gimme, 0);
    class_addmethod(c, M(appendtodictionary), "appendtodictionary", atomtype_cant, 0);
    class_addmethod(c, M(getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, M(fileusage), "fileusage", atomtype_cant, 0);
    class_addmethod(c, M(parameter_attr_override), "parameter_attr_override", atomtype_cant, 0);
    class_parameter_init(c);
    // New boxes take the class's defaults from their dictionary after creation has
    // enabled parameter mode: the default must not turn it off again.
    class_attr_addattr_parse(c, "parameter_enable", "default", S("atom"), 0, "1");
    ruvtilde_view_addmethods(c);
    add_attr(c, "patchername_fallback", "symbol", M(fallback_get), M(fallback_set),
             long(offsetof(t_ruvtilde, fallbackname)), nullptr, nullptr);
    class_attr_addattr_parse(c, "patchername_fallback", "invisible", S("long"), 0, "1");
    add_attr(c, "patchername", "symbol", M(patchername_get), M(patchername_set),
             long(offsetof(t_ruvtilde, patchername)), "Patcher/Device File", "file");
    class_attr_addattr_parse(c, "patchername", "filetypemessage", S("symbol"), 0, "filetype");
    add_attr(c, "autosize", "long", nullptr, M(ruvtilde_autosize_set), long(offsetof(t_ruvtilde, autosize)),
             "Automatically Calculate Size", "onoff");
    add_attr(c, "remote", "long", nullptr, M(remote_set), long(offsetof(t_ruvtilde, remote)),
             "Run Patcher in Remote Process", "onoff");
    class_attr_addattr_parse(c, "remote", "invisible", S("long"), 0, "1");
    add_attr(c, "latency", "long", nullptr, nullptr, long(offsetof(t_ruvtilde, latency)), "Latency (ms)",
             "text");
    class_attr_addattr_parse(c, "latency", "invisible", S("long"), 0, "1");
    add_attr(c, "showheader", "char", nullptr, M(ruvtilde_showheader_set),
             long(offsetof(t_ruvtilde, showheader)), "Show Header", "onoff");
    add_attr(c, "mcisolate", "char", nullptr, nullptr, long(offsetof(t_ruvtilde, mcisolate)),
             "Isolate Parameter Changes", "onoff");
    class_attr_addattr_parse(c, "mcisolate", "category", S("symbol"), 0, "Behavior");
    add_attr(c, "active", "char", nullptr, M(active_set), long(offsetof(t_ruvtilde, active)),
             "Audio & MIDI processing active", "onoff");
    // If registration fails the class is freed and s_class stays null, so no box can be made from
    // it.
    if (class_register(S("box"), c) != RUV_ERR_NONE) {
        class_free(c);
        return;
    }
    // Only a registered class is a box class, and so is its alias.
    class_alias(c, S("vrvd~"));
    // The device's values change without the box hearing of it: the patcher's parameters
    // ask the box for its value each time they gather theirs.
    atom on;
    atom_setlong(&on, 1);
    class_parameter_setinfo(c, object_parameter_symbol2type(S("parameter_noblobcache")), 1, &on);
    // Set only now, with the attributes, the alias and the registration complete. The helper class
    // that ruvtilde_new creates by name is set up right after.
    s_class = c;
    ruvtilde_plugdevice_initclass();
    ruvtilde_vrvdholder_initclass();
}
