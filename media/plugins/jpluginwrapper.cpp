// The plug-in wrapper "jpluginwrapper" ("nobox"): hosts one instance of an audio
// plug-in for the audio engine's plug-in host. It finds the plug-in (known-plugin cache
// first, then the file), instantiates it, processes blocks in place with MIDI through
// lock-free queues, opens its editor, reaches its parameters, programs, preset files and
// state blobs, and reports parameter and processor changes to its owner, whose
// transport record feeds the instance's play head. Driven with plain arguments.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "media/midi/direct_call.h"
#include "media/plugins/plugin_host.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/lockfreequeue.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/pluginhost.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// A preset file larger than this is refused before it is read.
constexpr int64_t kMaxPresetFileBytes = int64_t(64) << 20;
// Room for the MIDI events of one block, reserved once so that processing never
// allocates.
constexpr size_t kMidiBufferBytes = 8192;

symbol *S(const char *name)
{
    return gensym(name);
}

class WrapperInterface;

// The object comes from object_alloc, not from new, so what needs a constructor (listener, midi,
// window) hangs off pointers that jpluginwrapper_new fills and jpluginwrapper_free releases.
// Several fields are read straight from their offsets by the attributes in register_attributes, so
// a field's type and its attribute's type must change together.
struct t_jpluginwrapper {
    object ob;
    symbol *formatname;
    juce::AudioPluginFormat *format;
    // Owned here once jpluginwrapper_new stores it as one of its last steps; jpluginwrapper_free
    // swaps it for null before deleting it. Methods load it through instance_of and treat null as
    // nothing to do.
    std::atomic<juce::AudioPluginInstance *> instance;
    // Registered with the instance both as listener and as play head, so it has to live until the
    // instance is detached from it.
    WrapperInterface *listener;
    symbol *title;
    PluginWindow *window;
    // Not owned through this pointer: closing only clears it, while the window is what gets
    // deleted.
    juce::Component *editor;
    char dirty;
    char producesmidi;
    char listwindow;
    char haseditor;
    char issynth;
    // This count and the next are taken once, when the instance is made, and the attributes read
    // the stored values.
    int32_t parametercount;
    int32_t programcount;
    // Null unless scanning the plug-in file found two or more plug-ins; maps each plug-in's name
    // to its unique id.
    hashtab *idtab;
    t_presetformatinfo *presetformat;
    // 1 while a block is inside perform_block. jpluginwrapper_free waits for it to fall to 0
    // before it deletes anything a block uses.
    std::atomic<char> processing;
    char savesuserpresets;
    // the description's unique id, widened with its sign
    int64_t uniqueid;
    // reserved for the processing thread
    juce::MidiBuffer *midi;
};

ruvclass *s_jpluginwrapper_class = nullptr;

// The owner's transport record, as the owner keeps it (read only).
struct TransportRecord {
    // The record is reached as plain bytes at fixed offsets, so the readers copy with memcpy,
    // which needs no alignment and breaks no aliasing rule.
    static double f64(const char *at)
    {
        double v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    static int32_t i32(const char *at)
    {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    static uint64_t u64(const char *at)
    {
        uint64_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
};

// Bits of the 64-bit flag word at offset 96 of the record. A word of 0x1A, for instance, is 0x10 +
// 0x8 + 0x2: playing, with tempo and position valid but no time signature.
constexpr uint64_t kPositionValid = 0x2, kSignatureValid = 0x4, kTempoValid = 0x8, kPlaying = 0x10;

// Tells the owner of parameter and processor changes and answers the instance's play
// head from the owner's transport record.
class WrapperInterface : public juce::AudioProcessorListener, public juce::AudioPlayHead {
public:
    // The owner may be null; the callbacks below check for that and then do nothing or give no
    // position.
    explicit WrapperInterface(object *owner) : owner_(owner) {}

    void audioProcessorParameterChanged(juce::AudioProcessor *, int index, float value) override
    {
        if (!owner_) return;
        ruv::direct_call_void(owner_, S("parameterchanged"), long(index), value);
    }

    void audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) override
    {
        if (owner_) object_method(owner_, S("processorchanged"));
    }

    // Asks the owner afresh on every call. Without an owner or a record the result is an empty
    // Optional, which tells the plug-in that there is no position; with a record, tempo, signature
    // and position are filled in only when their flag is set and otherwise stay unset.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!owner_) return {};
        const char *record = nullptr;
        // The owner answers by writing the record's address into this pointer. It starts as null
        // so that an owner that writes nothing is noticed on the next line.
        object_method(owner_, S("timeupdate"), &record);
        if (!record) return {};
        uint64_t flags = TransportRecord::u64(record + 96);
        PositionInfo info;
        if (flags & kTempoValid) info.setBpm(TransportRecord::f64(record + 120));
        if (flags & kSignatureValid)
            info.setTimeSignature(juce::AudioPlayHead::TimeSignature{TransportRecord::i32(record + 32),
                                                                     TransportRecord::i32(record + 40)});
        // Seconds are reported as 0 throughout, so the quarter-note position below is the one that
        // moves with the transport.
        info.setTimeInSeconds(0.0);
        info.setEditOriginTime(0.0);
        if (flags & kPositionValid) {
            double ppq = TransportRecord::f64(record + 24);
            info.setPpqPosition(ppq);
            // The value at offset 72 is how far the position lies past the start of its bar: a
            // position of 9.5 with 1.5 there puts the bar start at 8.0.
            info.setPpqPositionOfLastBarStart(ppq - TransportRecord::f64(record + 72));
        }
        info.setFrameRate(juce::AudioPlayHead::FrameRate());
        info.setIsPlaying((flags & kPlaying) != 0);
        info.setIsRecording(false);
        return info;
    }

private:
    object *owner_;
};

juce::AudioPluginInstance *instance_of(t_jpluginwrapper *x)
{
    // Callers load once and keep the result in a local, so that a whole call works on one pointer
    // even if the field is cleared meanwhile.
    return x->instance.load();
}

const char *interned(const juce::String &text)
{
    // The characters belong to the symbol, not to the juce::String, which may be a temporary of
    // the caller. The pointer therefore outlives that string, and whoever receives it must not
    // free it.
    return gensym(text.toRawUTF8())->name;
}

bool is_vst3(t_jpluginwrapper *x)
{
    // Decides in get_state and set_state whether the bank flag matters. Case is ignored, and a
    // wrapper without a format name counts as not VST3.
    return x->formatname && juce::String(x->formatname->name).equalsIgnoreCase("VST3");
}

// ---- processing ----------------------------------------------------------------------

void midieventbuf_tojucemidibuffer(lockfreequeue *queue, juce::MidiBuffer &buffer)
{
    // The same buffer serves every block and comes back from the plug-in with its output in it;
    // without this clear, events of the previous block would be played again.
    buffer.clear();
    if (!queue) return;
    uint8_t item[4];
    // Takes everything queued so far into this block. The queue carries no times, so each event is
    // placed at frame 0.
    while (lockfreequeue_pop(queue, item) == LOCKFREEQUEUE_OK) {
        // Program change (0xC0 to 0xCF) and channel pressure (0xD0 to 0xDF) have one data byte,
        // the other channel messages two: a status of 0xC3 gives length 2, 0x90 gives 3. The
        // fourth byte of an item is not used.
        int length = (item[0] >= 0xC0 && item[0] <= 0xDF) ? 2 : 3;
        buffer.addEvent(item, length, 0);
    }
}

void midieventbuf_fromjucemidibuffer(const juce::MidiBuffer &buffer, lockfreequeue *queue)
{
    if (!queue) return;
    for (const auto meta : buffer) {
        // Items have a fixed size of four bytes, so a shorter message is padded with zeros: C3 05
        // is queued as C3 05 00 00. The event's frame within the block is not passed on.
        uint8_t item[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3 && i < meta.numBytes; ++i) item[i] = meta.data[i];
        lockfreequeue_push(queue, item);  // an item the queue does not take is dropped
    }
}

// One body for both sample types. check_double is true only for the 64-bit entry point, where an
// instance without double support leaves the caller's channels untouched.
template <typename Sample>
void perform_block(t_jpluginwrapper *x, Sample **channels, long count, long frames, lockfreequeue *in,
                   lockfreequeue *out, bool check_double)
{
    // Must come before the instance is loaded. jpluginwrapper_free does the reverse, clearing the
    // instance and then reading this flag, so either this block finds null or the free sees the
    // flag and waits. Loading first would let the instance be deleted under a running block.
    x->processing.store(1);
    juce::AudioPluginInstance *instance = instance_of(x);
    if (!instance || (check_double && !instance->supportsDoublePrecisionProcessing())) {
        // Each way out has to lower the flag, or jpluginwrapper_free would spin forever.
        x->processing.store(0);
        return;
    }
    // Refers to the caller's channel memory instead of copying it, so what the plug-in writes
    // lands directly in channels.
    juce::AudioBuffer<Sample> buffer(channels, int(count), int(frames));
    midieventbuf_tojucemidibuffer(in, *x->midi);
    // The MIDI buffer is input and output at once: whatever the plug-in leaves in it, including
    // input it did not remove, goes to the out queue next.
    instance->processBlock(buffer, *x->midi);
    if (!x->midi->isEmpty()) midieventbuf_fromjucemidibuffer(*x->midi, out);
    x->processing.store(0);
}

void jpluginwrapper_perform(t_jpluginwrapper *x, float **channels, long count, long frames, lockfreequeue *in,
                            lockfreequeue *out)
{
    perform_block(x, channels, count, frames, in, out, false);
}

void jpluginwrapper_perform64(t_jpluginwrapper *x, double **channels, long count, long frames,
                              lockfreequeue *in, lockfreequeue *out)
{
    perform_block(x, channels, count, frames, in, out, true);
}

long jpluginwrapper_canperform64(t_jpluginwrapper *x)
{
    auto *instance = instance_of(x);
    return instance && instance->supportsDoublePrecisionProcessing() ? 1 : 0;
}

long jpluginwrapper_wantsperform64(t_jpluginwrapper *x)
{
    auto *instance = instance_of(x);
    if (!instance) return 0;
    // Unlike canperform64, this question changes the instance: it is switched to double precision,
    // and the answer is what it reports afterwards.
    instance->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    return instance->getProcessingPrecision() == juce::AudioProcessor::doublePrecision ? 1 : 0;
}

void jpluginwrapper_setsamplerateandvectorsize(t_jpluginwrapper *x, long rate, long vectorsize)
{
    // Replaces the provisional 44100 Hz and 256 frames that jpluginwrapper_new created the
    // instance with.
    if (auto *instance = instance_of(x)) instance->prepareToPlay(double(rate), int(vectorsize));
}

// ---- the editor ----------------------------------------------------------------------

long jpluginwrapper_openeditor(t_jpluginwrapper *x, long, long left, long top)
{
    auto *instance = instance_of(x);
    if (!instance) return 0;
    // There is one window per wrapper, so a second call only raises it. Every path returns 0, so
    // the result does not tell whether a window opened; getcomponent does, by giving null when
    // there is none.
    if (x->window) {
        x->window->bringEditorWindowToFront(int(left), int(top));
        return 0;
    }
    juce::Component *editor = instance->createEditorIfNeeded();
    // A plug-in without an editor of its own gets the toolkit's generic one, built from its
    // parameters.
    if (!editor) editor = new juce::GenericAudioProcessorEditor(*instance);
    editor->setBroughtToFrontOnMouseClick(false);
    x->editor = editor;
    x->window = new PluginWindow(editor, &x->ob, instance->getName());
    // For a new window, left and top both 0 mean that no position was asked for, and it stays
    // where it was created. Above, for a window already open, they are passed on as they are.
    if (left != 0 || top != 0) x->window->bringEditorWindowToFront(int(left), int(top));
    return 0;
}

void jpluginwrapper_closeeditor(t_jpluginwrapper *x)
{
    // Makes the call repeatable: the close message, the closeeditor message and
    // jpluginwrapper_free may each come when no window is open.
    if (!x->window) return;
    // The application object gives up its activewindow first if that is this wrapper, so it does
    // not go on naming a window that is being deleted. The editor pointer is cleared before the
    // window goes, and the window pointer after, which lets openeditor build a new one.
    JUCE_AUTORELEASEPOOL
    {
        if (auto *a = static_cast<object *>(S("ruv")->thing);
            a && object_attr_getobj(a, S("activewindow")) == &x->ob)
            object_attr_setobj(a, S("activewindow"), nullptr);
        x->window->setClosing();
        x->window->setVisible(false);
        x->editor = nullptr;
        delete x->window;
        x->window = nullptr;
    }
}

void jpluginwrapper_close(t_jpluginwrapper *x, symbol *, long, atom *)
{
    jpluginwrapper_closeeditor(x);
}

object *jpluginwrapper_geteditor(t_jpluginwrapper *x)
{
    auto *instance = instance_of(x);
    if (!instance) return nullptr;
    // Builds a new generic editor on each call, even for a plug-in with its own, and leaves window
    // and editor alone; closeeditor therefore does not close this view.
    return jpluginwrapper_editorview_new(new juce::GenericAudioProcessorEditor(*instance));
}

void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out)
{
    if (out) *out = x->window ? x->editor : nullptr;
}

// Forgets the window without deleting it, where closeeditor deletes it. Observers are told first,
// while the pointers are still set; afterwards closeeditor returns at once and openeditor makes a
// new window.
void jpluginwrapper_notifyclose(t_jpluginwrapper *x)
{
    object_notify(x, S("windowclosing"), nullptr);
    x->window = nullptr;
    x->editor = nullptr;
}

long jpluginwrapper_updatecommand(t_jpluginwrapper *, symbol *)
{
    return 0;
}

void jpluginwrapper_setpower(t_jpluginwrapper *, long) {}

long jpluginwrapper_canclose(t_jpluginwrapper *)
{
    return 1;
}

// ---- parameters and programs ---------------------------------------------------------

juce::AudioProcessorParameter *parameter_at(juce::AudioPluginInstance &instance, long index)
{
    const auto &parameters = instance.getParameters();
    // The range is checked on the long, before the cast to int. Cast first, an index of 4294967296
    // would, with a 64-bit long, become 0 and reach the first parameter.
    if (index < 0 || index >= parameters.size()) return nullptr;
    return parameters[int(index)];
}

// The text getters share one signature so that out_text can take any of them as a function
// pointer. An index without a parameter gives an empty string, or 0 for the value.
struct PluginInstanceMethods {
    static juce::String getParameterName(juce::AudioPluginInstance &i, long index)
    {
        auto *p = parameter_at(i, index);
        // 1024 is the longest name asked for. jpluginwrapper_getparameterindex asks with the same
        // limit, so a name obtained here can be looked up again there.
        return p ? p->getName(1024) : juce::String();
    }
    static juce::String getParameterText(juce::AudioPluginInstance &i, long index)
    {
        auto *p = parameter_at(i, index);
        return p ? p->getCurrentValueAsText() : juce::String();
    }
    static juce::String getParameterLabel(juce::AudioPluginInstance &i, long index)
    {
        auto *p = parameter_at(i, index);
        return p ? p->getLabel() : juce::String();
    }
    static float getParameter(juce::AudioPluginInstance &i, long index)
    {
        auto *p = parameter_at(i, index);
        return p ? p->getValue() : 0.0f;
    }
};

void jpluginwrapper_getidtab(t_jpluginwrapper *x, hashtab **out)
{
    // The table is only lent: the wrapper keeps it and frees it in jpluginwrapper_free.
    if (out) *out = x->idtab;
}

void jpluginwrapper_refreshparameters(t_jpluginwrapper *x)
{
    if (auto *instance = instance_of(x)) instance->refreshParameterList();
}

void jpluginwrapper_setparameter(t_jpluginwrapper *x, long index, double value)
{
    auto *instance = instance_of(x);
    if (!instance) return;
    // The value is the normalised one, from 0 to 1. Because the change is announced to listeners,
    // the owner gets a parameterchanged message for values it set itself, too.
    if (auto *p = parameter_at(*instance, index)) p->setValueNotifyingHost(float(value));
}

void jpluginwrapper_setprogram(t_jpluginwrapper *x, long index)
{
    if (auto *instance = instance_of(x)) instance->setCurrentProgram(int(index));
}

void jpluginwrapper_setlatency(t_jpluginwrapper *x, long samples)
{
    // A latency that differs from the current one makes the instance announce a change, which
    // reaches the owner as processorchanged. The initialdelay attribute reads the same number
    // back.
    if (auto *instance = instance_of(x)) instance->setLatencySamples(int(samples));
}

// Writes 0.0 both without an instance and for an index out of range, so a caller cannot tell these
// from a parameter that stands at 0.
void jpluginwrapper_getparameter(t_jpluginwrapper *x, long index, double *out)
{
    if (!out) return;
    auto *instance = instance_of(x);
    *out = instance ? double(PluginInstanceMethods::getParameter(*instance, index)) : 0.0;
}

// Two kinds of nothing come out of here: a null pointer when there is no instance, and an empty
// string when the instance has no parameter at the index.
void out_text(t_jpluginwrapper *x, const char **out, juce::String (*get)(juce::AudioPluginInstance &, long),
              long index)
{
    if (!out) return;
    auto *instance = instance_of(x);
    *out = instance ? interned(get(*instance, index)) : nullptr;
}

void jpluginwrapper_getparametername(t_jpluginwrapper *x, long index, const char **out)
{
    out_text(x, out, PluginInstanceMethods::getParameterName, index);
}

void jpluginwrapper_getparametertext(t_jpluginwrapper *x, long index, const char **out)
{
    out_text(x, out, PluginInstanceMethods::getParameterText, index);
}

void jpluginwrapper_getparameterlabel(t_jpluginwrapper *x, long index, const char **out)
{
    out_text(x, out, PluginInstanceMethods::getParameterLabel, index);
}

// Matches the whole name, case included, and the first match wins: with parameters Gain, Mix, Mix
// the name Mix gives 1. No match gives -1.
long jpluginwrapper_getparameterindex(t_jpluginwrapper *x, symbol *name)
{
    auto *instance = instance_of(x);
    if (!instance || !name) return -1;
    juce::String wanted = juce::String::fromUTF8(name->name);
    const auto &parameters = instance->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i] && parameters[i]->getName(1024) == wanted) return i;
    return -1;
}

void jpluginwrapper_getprogramname(t_jpluginwrapper *x, long index, const char **out)
{
    if (!out) return;
    auto *instance = instance_of(x);
    *out = instance ? interned(instance->getProgramName(int(index))) : nullptr;
}

void jpluginwrapper_setprogramname(t_jpluginwrapper *x, symbol *name)
{
    auto *instance = instance_of(x);
    if (!instance || !name) return;
    // Only the current program can be renamed; to rename another, select it with setprogram first.
    instance->changeProgramName(instance->getCurrentProgram(), juce::String::fromUTF8(name->name));
}

void jpluginwrapper_getpluginname(t_jpluginwrapper *x, const char **out)
{
    if (!out) return;
    auto *instance = instance_of(x);
    *out = instance ? interned(instance->getName()) : nullptr;
}

// ---- presets, state blobs ------------------------------------------------------------

void jpluginwrapper_getpresetname(t_jpluginwrapper *x, long index, const char **out)
{
    if (!out) return;
    auto *instance = instance_of(x);
    // The count is asked anew each time because presets can be saved while the wrapper lives. With
    // three presets the indexes 0 to 2 have names and 3 gives null.
    if (!instance || index < 0 || index >= pluginhost::user_preset_count(*instance)) {
        *out = nullptr;
        return;
    }
    *out = interned(pluginhost::user_preset_name(*instance, int(index)));
}

void get_state(t_jpluginwrapper *x, juce::AudioPluginInstance &instance, bool bank, juce::MemoryBlock &state)
{
    // VST3 is given its whole state whether or not a bank is asked for; for other formats the flag
    // chooses between everything and the current program.
    if (bank || is_vst3(x))
        instance.getStateInformation(state);
    else
        instance.getCurrentProgramStateInformation(state);
}

void set_state(t_jpluginwrapper *x, juce::AudioPluginInstance &instance, bool bank, const void *data,
               int size)
{
    // Has to make the same choice as get_state: data taken as a whole state must go back as one,
    // so callers restore with the bank flag they saved with.
    if (bank || is_vst3(x))
        instance.setStateInformation(data, size);
    else
        instance.setCurrentProgramStateInformation(data, size);
}

// The arrays, where given, need room for two entries: the preset type comes first and the bank
// type, if the format has one, second. Either array may be null, but without count nothing is
// written.
void jpluginwrapper_presetfiletypes(t_jpluginwrapper *x, uint32_t *types, symbol **extensions, short *count)
{
    if (!count) return;
    t_presetformatinfo *info = x->presetformat;
    if (!info) {
        *count = 0;
        return;
    }
    if (types) types[0] = info->presettype;
    if (extensions) extensions[0] = info->presetext;
    *count = 1;
    if (info->hasbank) {
        if (types) types[1] = info->banktype;
        if (extensions) extensions[1] = info->bankext;
        *count = 2;
    }
}

void jpluginwrapper_savepresetfile(t_jpluginwrapper *x, const char *filename, long folder, long bank)
{
    auto *instance = instance_of(x);
    if (!filename || !*filename || !instance) return;
    // A plug-in that keeps its own user presets takes the name alone; folder and bank play no
    // part, and no file is written by the code below.
    if (pluginhost::can_save_user_presets(*instance)) {
        pluginhost::save_user_preset(*instance, juce::String::fromUTF8(filename), true);
        return;
    }
    t_presetformatinfo *info = x->presetformat;
    if (!info) return;
    juce::MemoryBlock state;
    get_state(x, *instance, bank != 0, state);
    symbol *ext = bank ? info->bankext : info->presetext;
    uint32_t type = bank ? info->banktype : info->presettype;
    std::string name = filename;
    std::string suffix = std::string(".") + ext->name;
    // The size test comes first, since the subtraction in the comparison would wrap for a name
    // shorter than the suffix. With the extension ext, lead.ext is kept, while lead and lead..
    // both become lead.ext, trailing dots being dropped before the suffix is added.
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        while (!name.empty() && name.back() == '.') name.pop_back();
        name += suffix;
    }
    // A name that does not fit with its extension is not written at all.
    if (name.size() + 1 > MAX_PATH_CHARS) return;
    // Checked before the file is created, so a plug-in that returns no state does not leave an
    // empty file behind.
    if (state.getSize() == 0) return;
    sysfile *file = nullptr;
    if (path_createsysfile(name.c_str(), short(folder), long(type), &file) != 0 || !file) return;
    sysfile_offset count = sysfile_offset(state.getSize());
    sysfile_write(file, &count, state.getData());
    sysfile_close(file);
}

void jpluginwrapper_loadpresetfile(t_jpluginwrapper *x, const char *filename, long folder, long bank)
{
    auto *instance = instance_of(x);
    if (!instance || !filename) return;
    // Mirrors the choice in savepresetfile, so that a name saved as a user preset is also looked
    // for as one.
    if (pluginhost::can_save_user_presets(*instance)) {
        pluginhost::load_user_preset(*instance, juce::String::fromUTF8(filename));
        return;
    }
    sysfile *file = nullptr;
    if (path_opensysfile(filename, short(folder), &file, READ_PERM) != 0 || !file) return;
    sysfile_offset size = 0;
    if (sysfile_geteof(file, &size) != 0 || size < 0) {
        sysfile_close(file);
        return;
    }
    // Comes before the allocation. A file of exactly 67108864 bytes still loads and one byte more
    // is refused; the limit also keeps the later cast of count to int in range.
    if (size > kMaxPresetFileBytes) {
        sysfile_close(file);
        object_error(&x->ob, "%s: preset file larger than 64 MiB, not loaded", filename);
        return;
    }
    juce::MemoryBlock bytes{size_t(size)};
    sysfile_offset count = size;
    // count goes in as the bytes wanted and is what set_state is told afterwards. After a failed
    // read it is 0, so the block's unread contents are not taken for state.
    if (size > 0 && sysfile_read(file, &count, bytes.getData()) != 0) count = 0;
    sysfile_close(file);
    set_state(x, *instance, bank != 0, bytes.getData(), int(count));
}

void jpluginwrapper_getpresetblobbase64(t_jpluginwrapper *x, long bank, uint64_t *length, char **text)
{
    auto *instance = instance_of(x);
    if (!instance) return;
    juce::MemoryBlock state;
    get_state(x, *instance, bank != 0, state);
    juce::String encoded = state.toBase64Encoding();
    // The toolkit's encoding is its own: the byte count, a dot, then the characters. Three bytes
    // of state give 3. and four characters, which is 6, and the terminating zero makes the
    // reported length 7.
    size_t bytes = encoded.getNumBytesAsUTF8() + 1;
    char *copy = static_cast<char *>(sysmem_newptr(long(bytes)));
    if (!copy) return;
    std::memcpy(copy, encoded.toRawUTF8(), bytes);
    if (length) *length = bytes;
    // The caller that receives the text owns it and frees it with sysmem_freeptr. One that passes
    // no text pointer still gets the length, and the copy is released here.
    if (text)
        *text = copy;
    else
        sysmem_freeptr(copy);
}

void jpluginwrapper_setpresetblobbase64(t_jpluginwrapper *x, long bank, const char *text)
{
    auto *instance = instance_of(x);
    if (!instance) return;
    juce::MemoryBlock state;
    // Reads the form that getpresetblobbase64 writes, with its leading byte count, not ordinary
    // base64.
    state.fromBase64Encoding(juce::String::fromUTF8(text ? text : ""));
    set_state(x, *instance, bank != 0, state.getData(), int(state.getSize()));
}

// ---- attributes ----------------------------------------------------------------------

ruv_err out_atoms(long *ac, atom **av, long n)
{
    char alloc = 0;
    // Null ac or av is reported with the same error as a failed allocation, and the callers pass
    // that error on without touching the atoms.
    if (!ac || !av || atom_alloc_array(n, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    *ac = n;
    return RUV_ERR_NONE;
}

ruv_err get_long(long *ac, atom **av, atom_long value)
{
    if (out_atoms(ac, av, 1) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, value);
    return RUV_ERR_NONE;
}

// Gives left, top, width and height, not the right and bottom edges. Without a window the answer
// is 0, 0, 500, 200.
ruv_err get_windowrect(t_jpluginwrapper *x, object *, long *ac, atom **av)
{
    if (out_atoms(ac, av, 4) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    double r[4] = {0, 0, 500, 200};
    if (x->window) {
        auto bounds = x->window->getBounds();
        r[0] = bounds.getX();
        r[1] = bounds.getY();
        // A size of at most 1 in both directions counts as not laid out yet and keeps the default
        // size: bounds of 10, 20, 1, 1 are reported as 10, 20, 500, 200.
        if (bounds.getWidth() > 1 || bounds.getHeight() > 1) {
            r[2] = bounds.getWidth();
            r[3] = bounds.getHeight();
        }
    }
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUV_ERR_NONE;
}

ruv_err set_windowrect(t_jpluginwrapper *, object *, long ac, atom *)
{
    return ac >= 4 ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

// Builds getters that ask the instance at the time of the call, for values that can change after
// creation. The expression may use the local named instance freely, as it is evaluated only when
// that is not null; otherwise the attribute reads 0.
#define CURRENT_GETTER(fname, expr)                                   \
    ruv_err fname(t_jpluginwrapper *x, object *, long *ac, atom **av) \
    {                                                                 \
        auto *instance = instance_of(x);                              \
        return get_long(ac, av, instance ? atom_long(expr) : 0);      \
    }

CURRENT_GETTER(get_acceptsmidi, instance->acceptsMidi() ? 1 : 0)
CURRENT_GETTER(get_presetcount,
               pluginhost::can_save_user_presets(*instance) ? pluginhost::user_preset_count(*instance) : 0)
CURRENT_GETTER(get_initialdelay, instance->getLatencySamples())
CURRENT_GETTER(get_numinputs, instance->getTotalNumInputChannels())
CURRENT_GETTER(get_numoutputs, instance->getTotalNumOutputChannels())
CURRENT_GETTER(get_nummaininputs,
               instance->getBusCount(true) > 0 ? instance->getChannelCountOfBus(true, 0) : 0)
CURRENT_GETTER(get_nummainoutputs,
               instance->getBusCount(false) > 0 ? instance->getChannelCountOfBus(false, 0) : 0)

#undef CURRENT_GETTER

// ---- creation ------------------------------------------------------------------------

// The native full path of a name in a folder, or empty.
juce::String file_in_folder(const char *name, long folder)
{
    if (!name || !*name) return {};
    // Two steps: the name and folder number give a full path, which is then turned into the
    // platform's native form that juce::File needs. A failure in either gives an empty string,
    // which jpluginwrapper_new ends up reporting as a file not found.
    char full[MAX_PATH_CHARS] = "";
    if (path_topathname(short(folder), name, full) != 0 || !*full) return {};
    char native[MAX_PATH_CHARS] = "";
    if (path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0 || !*native) return {};
    return juce::String::fromUTF8(native);
}

void report(const char *format, const char *a, const char *b = "", const char *c = "")
{
    // The format is translated before it is filled in, so a translation must keep the %s fields in
    // the same order. Arguments beyond the fields in the format are ignored, which lets messages
    // with one field share this function.
    error(str_tr(format), a, b, c);
}

void *jpluginwrapper_new(symbol *formatname, const char *pluginname, long folder, object *owner,
                         const char *fileoridentifier, long uniqueid)
{
    if (!s_jpluginwrapper_class) return nullptr;
    const char *name = pluginname ? pluginname : "";
    const char *text = fileoridentifier ? fileoridentifier : "";
    juce::AudioPluginFormat *format = pluginhost::jpluginwrapper_getnamedformat(formatname);
    if (!format) {
        object_error(owner, "%s: not a valid plug-in format", formatname ? formatname->name : "");
        return nullptr;
    }
    // From here on a failure frees x with object_free, so jpluginwrapper_free has to cope with a
    // wrapper that has no instance, listener or table yet. Fields not set below on such a path are
    // relied on to start as zero.
    auto *x = static_cast<t_jpluginwrapper *>(object_alloc(s_jpluginwrapper_class));
    if (!x) return nullptr;
    x->formatname = formatname;
    x->format = format;
    x->presetformat = pluginhost::preset_format(formatname);
    x->title = gensym(*text ? text : name);
    x->listwindow = 1;
    x->midi = new juce::MidiBuffer();
    x->midi->ensureSize(kMidiBufferBytes);

    juce::OwnedArray<juce::PluginDescription> list;
    bool add_to_cache = true;
    std::unique_ptr<juce::PluginDescription> cached;
    // Tried first because a hit spares opening and scanning the plug-in file. It is possible only
    // when a file or identifier was given.
    if (*text) cached.reset(jpluginwrapper_getdescriptionfromxmlfile(format, text, name, uniqueid));
    if (cached) {
        // A copy, because list deletes its elements and cached deletes its own description;
        // sharing one pointer would delete it twice. The list then has this single entry, so no
        // idtab is made on this path.
        list.add(new juce::PluginDescription(*cached));
        add_to_cache = false;
    } else {
        juce::File plugin_file;
        if (*text) {
            // An Audio Unit identifier is not a path and goes to the format as it stands. An
            // absolute path is taken only if it exists; any other text leaves plugin_file empty,
            // and the name and folder are tried instead.
            if (juce::String(text).startsWith("AudioUnit:"))
                format->findAllTypesForFile(list, juce::String::fromUTF8(text));
            else if (juce::File::isAbsolutePath(juce::String::fromUTF8(text)) &&
                     juce::File(juce::String::fromUTF8(text)).exists())
                plugin_file = juce::File(juce::String::fromUTF8(text));
        }
        if (list.isEmpty()) {
            if (plugin_file == juce::File()) {
                juce::String resolved = file_in_folder(name, folder);
                if (resolved.isNotEmpty() && juce::File::isAbsolutePath(resolved))
                    plugin_file = juce::File(resolved);
            }
            // Only plug-ins where plug-ins are installed, or that the cache lists, load.
            if (plugin_file == juce::File() || !plugin_file.exists() ||
                !pluginhost::is_trusted_plugin_file(*format, plugin_file)) {
                report("%s: plugin file not found", name);
                object_free(x);
                return nullptr;
            }
            // One file can hold several plug-ins, so this may add more than one description; which
            // of them is used is settled below.
            format->findAllTypesForFile(list, plugin_file.getFullPathName());
        }
        if (list.isEmpty()) {
            report("%s: no format %s exists", name, formatname->name);
            object_free(x);
            return nullptr;
        }
    }

    juce::PluginDescription *chosen = list[0];
    // Ids are compared as signed 64-bit values: a plug-in with id -5 is found with -5, not with
    // 4294967291. If no id matches, the first plug-in of the file stays chosen, as it does for an
    // id of 0.
    if (!cached && uniqueid != 0)
        for (auto *d : list)
            if (int64_t(d->uniqueId) == int64_t(uniqueid)) {
                chosen = d;
                break;
            }
    // Stores only the description chosen, not the others found in the file, and skips one that was
    // read from the cache.
    if (add_to_cache) jpluginwrapper_adddescriptiontoxmlfile(format, *chosen);

    juce::String failure;
    // The unique_ptr owns the instance through the setup below, until release hands it to x. The
    // rate and block size are placeholders until setsamplerateandvectorsize is called.
    std::unique_ptr<juce::AudioPluginInstance> instance =
        pluginhost::format_manager().createPluginInstance(*chosen, 44100.0, 256, failure);
    if (!instance) {
        report("%s (format %s): failed to instantiate, error: %s", name, formatname->name,
               failure.toRawUTF8());
        object_free(x);
        return nullptr;
    }
    // Only a file with several plug-ins needs the table, through which the owner can find the id
    // of a sibling by name and ask for that one.
    if (list.size() >= 2) {
        x->idtab = hashtab_new(0);
        hashtab_flags(x->idtab, 2);
        for (auto *d : list) hashtab_storelong(x->idtab, gensym(d->name.toRawUTF8()), atom_long(d->uniqueId));
    }
    x->listener = new WrapperInterface(owner);
    instance->addListener(x->listener);
    instance->setPlayHead(x->listener);
    x->producesmidi = instance->producesMidi() ? 1 : 0;
    x->parametercount = int32_t(instance->getParameters().size());
    x->programcount = int32_t(instance->getNumPrograms());
    x->haseditor = instance->hasEditor() ? 1 : 0;
    x->issynth = chosen->isInstrument ? 1 : 0;
    x->uniqueid = int64_t(chosen->uniqueId);
    // Done before the instance is published, so the channel counts that the attributes read later
    // already include the enabled buses.
    instance->enableAllBuses();
    x->savesuserpresets = pluginhost::can_save_user_presets(*instance) ? 1 : 0;
    // Published only after the listener, the play head and the stored properties are in place,
    // since from this store on the other methods and perform_block will use the instance.
    x->instance.store(instance.release());
    object_register(S("nobox"), symbol_unique(), x);
    return x;
}

void jpluginwrapper_free(t_jpluginwrapper *x)
{
    // Later blocks find no instance; a block under way finishes first.
    juce::AudioPluginInstance *instance = x->instance.exchange(nullptr);
    while (x->processing.load()) std::this_thread::yield();
    // The editor refers to the instance, so it has to go while the instance still exists.
    jpluginwrapper_closeeditor(x);
    if (instance) {
        // The instance holds plain pointers to the listener, so both links are cut before it is
        // deleted, and the listener itself goes only after that.
        instance->removeListener(x->listener);
        instance->setPlayHead(nullptr);
        delete instance;
    }
    delete x->listener;
    x->listener = nullptr;
    if (x->idtab) object_free(x->idtab);
    x->idtab = nullptr;
    // No block can be using the buffer any more: the wait above has ended, and later blocks turn
    // back on the null instance before they reach it.
    delete x->midi;
    x->midi = nullptr;
}

// The order of registration is the class's public face.
void register_messages(ruvclass *c)
{
    struct Row {
        const char *name;
        method fn;
    };
// The message name and the function come from one word: ROW(perform) gives the string perform and
// the function jpluginwrapper_perform. Renaming a function therefore renames the message that
// callers send.
#define ROW(n)                                             \
    {                                                      \
#n, reinterpret_cast < method>(jpluginwrapper_##n) \
    }
    const Row rows[] = {
        ROW(setsamplerateandvectorsize),
        ROW(perform),
        ROW(perform64),
        ROW(canperform64),
        ROW(wantsperform64),
        ROW(openeditor),
        ROW(geteditor),
        ROW(closeeditor),
        ROW(getcomponent),
        ROW(updatecommand),
        ROW(setpower),
        ROW(getidtab),
        ROW(notifyclose),
        ROW(refreshparameters),
        ROW(setparameter),
        ROW(setprogram),
        ROW(setlatency),
        ROW(getparameter),
        ROW(getparametername),
        ROW(getparametertext),
        ROW(getparameterlabel),
        ROW(getparameterindex),
        ROW(getprogramname),
        ROW(setprogramname),
        ROW(getpresetname),
        ROW(getpluginname),
        ROW(savepresetfile),
        ROW(loadpresetfile),
        ROW(presetfiletypes),
        ROW(getpresetblobbase64),
        ROW(setpresetblobbase64),
        ROW(canclose),
    };
#undef ROW
    // These methods take plain C arguments of their own types rather than a list of atoms, so a
    // caller must match the function's signature exactly.
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    // The one message with an atom-list signature, which is why its function takes a symbol, a
    // count and atoms that it does not use.
    class_addmethod(c, reinterpret_cast<method>(jpluginwrapper_close), "close", atomtype_gimme, 0);
}

// Read-only attributes refuse a value from code as well as from the user.
ruv_err refuse_set(t_jpluginwrapper *, object *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

void register_attributes(ruvclass *c)
{
    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    const method refuse = reinterpret_cast<method>(refuse_set);
    symbol *chr = S("char"), *i32 = S("int32"), *sym = S("symbol");
// An offset attribute reads the field in place, so the type beside it must have the field's width:
// char for the flags, int32 for the two counts, atom_long for uniqueid.
#define OFF(f) long(offsetof(t_jpluginwrapper, f))
#define GET(f) reinterpret_cast<method>(f)
    class_addattr(c, attr_offset_new("title", sym, 0, nullptr, nullptr, OFF(title)));
    class_addattr(c, attr_offset_new("dirty", chr, 0, nullptr, nullptr, OFF(dirty)));
    class_addattr(c, attr_offset_new("listwindow", chr, 0, nullptr, nullptr, OFF(listwindow)));
    class_addattr(c, attribute_new("windowrect", S("float64"), 0, GET(get_windowrect), GET(set_windowrect)));
    // Attributes made with attribute_new compute their value through a getter on each read; those
    // made with attr_offset_new return what was stored in the struct.
    class_addattr(c, attribute_new("acceptsmidi", chr, readonly, GET(get_acceptsmidi), refuse));
    class_addattr(c, attr_offset_new("producesmidi", chr, readonly, nullptr, refuse, OFF(producesmidi)));
    class_addattr(c, attr_offset_new("parametercount", i32, readonly, nullptr, refuse, OFF(parametercount)));
    class_addattr(c, attr_offset_new("programcount", i32, readonly, nullptr, refuse, OFF(programcount)));
    class_addattr(c, attribute_new("presetcount", i32, readonly, GET(get_presetcount), refuse));
    class_addattr(c, attr_offset_new("haseditor", chr, readonly, nullptr, refuse, OFF(haseditor)));
    class_addattr(c, attr_offset_new("issynth", chr, readonly, nullptr, refuse, OFF(issynth)));
    class_addattr(c, attr_offset_new("uniqueid", S("atom_long"), readonly, nullptr, refuse, OFF(uniqueid)));
    class_addattr(c, attribute_new("initialdelay", i32, readonly, GET(get_initialdelay), refuse));
    class_addattr(c, attribute_new("numinputs", i32, readonly, GET(get_numinputs), refuse));
    class_addattr(c,
                  attr_offset_new("savesuserpresets", chr, readonly, nullptr, refuse, OFF(savesuserpresets)));
    class_addattr(c, attribute_new("numoutputs", i32, readonly, GET(get_numoutputs), refuse));
    class_addattr(c, attribute_new("nummaininputs", i32, readonly, GET(get_nummaininputs), refuse));
    class_addattr(c, attribute_new("nummainoutputs", i32, readonly, GET(get_nummainoutputs), refuse));
#undef GET
#undef OFF
}

}  // namespace

namespace pluginhost {

// The path with every link resolved, or empty.
juce::File resolved(const juce::File &file)
{
    // Fails for a path that does not exist, which gives the empty result. With a null second
    // argument realpath allocates the buffer, which is why it is released with free below.
    char *real = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (!real) return {};
    juce::File result(juce::String::fromUTF8(real));
    std::free(real);
    return result;
}

bool is_trusted_plugin_file(juce::AudioPluginFormat &format, const juce::File &file)
{
    // A link inside a plug-in folder that leads elsewhere does not make its target trusted.
    juce::File real = resolved(file);
    // An empty file means that the path could not be resolved. It has to stop here, or it would
    // equal any cache entry that does not resolve either.
    if (real == juce::File()) return false;
    const juce::File folders[] = {
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3"),
        juce::File("/usr/local/lib/vst3"),
        juce::File("/usr/lib/vst3"),
    };
    // The folders are resolved as well, so that a folder which is itself a link still compares
    // equal in kind; one that does not exist is skipped. A Foo.vst3 in .vst3 that links to
    // /opt/Foo.vst3 fails this test and passes only if the cache lists it.
    for (const juce::File &folder : folders)
        if (juce::File r = resolved(folder); r != juce::File() && real.isAChildOf(r)) return true;
    // The cache file is read only when no folder matched. Its paths are resolved before comparing,
    // so an entry that reaches the same file through a link counts too; identifiers that are not
    // absolute paths are passed over.
    juce::KnownPluginList list;
    read_cache(cache_file(format), list);
    for (const auto &type : list.getTypes())
        if (juce::File::isAbsolutePath(type.fileOrIdentifier) &&
            resolved(juce::File(type.fileOrIdentifier)) == real)
            return true;
    return false;
}

}  // namespace pluginhost

void jpluginwrapper_initclass(void)
{
    // Makes a repeated call harmless, so the class is registered once.
    if (s_jpluginwrapper_class) return;
    ruvclass *c =
        class_new("jpluginwrapper", reinterpret_cast<method>(jpluginwrapper_new),
                  reinterpret_cast<method>(jpluginwrapper_free), long(sizeof(t_jpluginwrapper)), nullptr, 0);
    if (!c) return;
    register_messages(c);
    register_attributes(c);
    class_register(S("nobox"), c);
    // Set after the messages and attributes are in place; until then jpluginwrapper_new returns
    // null.
    s_jpluginwrapper_class = c;
    jpluginwrapper_editorview_initclass();
    pluginhost::jpluginwrapper_setup();
}
