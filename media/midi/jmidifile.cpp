// The event list "jmidifile" ("nobox"): a time-ordered list of MIDI events in seconds
// over the toolkit's MIDI sequence classes, read from and written to standard MIDI
// files (960 ticks per quarter note on writing), filled byte by byte from a MIDI
// stream by its own parser, read and edited event by event in milliseconds. Driven with
// plain arguments; results are signed 64-bit.
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/midi/midifile_tempo.h"
#include "ruv/class.h"
#include "ruv/midifile.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct t_jmidifile {
    object ob;
    juce::MidiMessageSequence *events;
    juce::MidiFile *kept;
    juce::MidiMessageSequence *recorded;
    unsigned char *buffer;
    uint32_t capacity;
    uint32_t length;
    uint8_t status;
    double lastbytetime;
    char insysex;
};

ruvclass *s_jmidifile_class = nullptr;

}  // namespace

// ---- routines of reading and writing ------------------------------------------

// The file a name and a path id stand for; the empty file when they do not resolve.
juce::File jmidifile_getmidifile(const char *name, short path, short mustexist)
{
    if (!name || !*name) return {};
    char filename[MAX_FILENAME_CHARS] = "";
    short folder = path;
    if (path == 0 && path_frompotentialpathname(name, &folder, filename) == 0) {
        // a full path name
    } else {
        folder = path;
        std::snprintf(filename, sizeof filename, "%s", name);
    }
    char full[MAX_PATH_CHARS] = "";
    if (path_topotentialname(folder, filename, full, mustexist) != 0) return {};
    char native[MAX_PATH_CHARS] = "";
    if (path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0 || !*native) return {};
    if (!juce::File::isAbsolutePath(native)) return {};
    return juce::File(juce::String::fromUTF8(native));
}

// Deletes every meta event, from the last to the first.
void removeMetaMessages(juce::MidiMessageSequence &seq)
{
    for (int i = seq.getNumEvents(); --i >= 0;)
        if (seq.getEventPointer(i)->message.isMetaEvent()) seq.deleteEvent(i, false);
}

// The meta events of the sequence, in order.
juce::MidiMessageSequence extractMetaMessages(const juce::MidiMessageSequence &seq)
{
    juce::MidiMessageSequence metas;
    for (int i = 0; i < seq.getNumEvents(); ++i) {
        const auto &m = seq.getEventPointer(i)->message;
        if (m.isMetaEvent()) metas.addEvent(m);
    }
    return metas;
}

// Adds the sequence's tempo events to the list.
void extractTempoMessages(const juce::MidiMessageSequence &seq, juce::MidiMessageSequence &tempos)
{
    for (int i = 0; i < seq.getNumEvents(); ++i) {
        const auto &m = seq.getEventPointer(i)->message;
        if (m.isTempoMetaEvent()) tempos.addEvent(m);
    }
}

// The writer ends every track itself.
void removeEndOfTrackEvent(juce::MidiMessageSequence &seq)
{
    int last = seq.getNumEvents() - 1;
    if (last >= 0 && seq.getEventPointer(last)->message.isEndOfTrackMetaEvent()) seq.deleteEvent(last, false);
}

void convertSecondsToTicks(juce::MidiMessageSequence &seq, const juce::MidiMessageSequence &tempos)
{
    std::vector<ruv::midifile::TempoChange> changes;
    for (int i = 0; i < tempos.getNumEvents(); ++i) {
        const auto &m = tempos.getEventPointer(i)->message;
        const juce::uint8 *d = m.getRawData();
        if (m.getRawDataSize() < 6) continue;
        uint32_t micros = (uint32_t(d[3]) << 16) | (uint32_t(d[4]) << 8) | uint32_t(d[5]);
        changes.push_back({m.getTimeStamp(), micros});
    }
    const ruv::midifile::TempoMap map(changes);
    for (int i = 0; i < seq.getNumEvents(); ++i) {
        auto &m = seq.getEventPointer(i)->message;
        m.setTimeStamp(map.ticks_at(m.getTimeStamp()));
    }
    seq.updateMatchedPairs();
}

namespace {

// The tracks of the source, each copied, in ticks and without its end-of-track event.
std::vector<juce::MidiMessageSequence> ticked_tracks(const juce::MidiFile *source,
                                                     const juce::MidiMessageSequence &tempos)
{
    std::vector<juce::MidiMessageSequence> tracks;
    if (!source) return tracks;
    for (int t = 0; t < source->getNumTracks(); ++t) {
        juce::MidiMessageSequence copy(*source->getTrack(t));
        convertSecondsToTicks(copy, tempos);
        removeEndOfTrackEvent(copy);
        tracks.push_back(std::move(copy));
    }
    return tracks;
}

bool holds_channel(const juce::MidiMessageSequence &seq, int channel)
{
    for (int i = 0; i < seq.getNumEvents(); ++i)
        if (seq.getEventPointer(i)->message.isForChannel(channel)) return true;
    return false;
}

// The kept file's tracks with what was recorded since: its meta events join the first
// track, and each new channel the first track that already plays it, or a track of its own.
void add_multitrack(juce::MidiFile &out, const juce::MidiFile *source,
                    const juce::MidiMessageSequence *recorded, juce::MidiMessageSequence &tempos)
{
    std::vector<juce::MidiMessageSequence> tracks = ticked_tracks(source, tempos);
    const size_t n = tracks.size();
    if (recorded) {
        juce::MidiMessageSequence copy(*recorded);
        extractTempoMessages(copy, tempos);
        convertSecondsToTicks(copy, tempos);
        juce::MidiMessageSequence metas = extractMetaMessages(copy);
        if (metas.getNumEvents() > 0) {
            if (n > 0) {
                tracks[0].addSequence(metas, 0);
            } else {
                removeEndOfTrackEvent(metas);
                tracks.push_back(std::move(metas));
            }
        }
        for (int channel = 1; channel <= 16; ++channel) {
            juce::MidiMessageSequence played;
            copy.extractMidiChannelMessages(channel, played, false);
            if (played.getNumEvents() == 0) continue;
            size_t into = n;
            for (size_t t = 0; t < n && into == n; ++t)
                if (holds_channel(tracks[t], channel)) into = t;
            if (into < n) {
                tracks[into].addSequence(played, 0);
                tracks[into].updateMatchedPairs();
            } else {
                removeEndOfTrackEvent(played);
                tracks.push_back(std::move(played));
            }
        }
    }
    for (const auto &track : tracks) out.addTrack(track);
}

void add_single_track(juce::MidiFile &out, const juce::MidiFile *source,
                      const juce::MidiMessageSequence &tempos)
{
    juce::MidiMessageSequence merged;
    for (const auto &track : ticked_tracks(source, tempos)) merged.addSequence(track, 0);
    merged.updateMatchedPairs();
    out.addTrack(merged);
}

// Written beside the target and renamed over it, so a failed write leaves the old file.
bool write_file(const juce::MidiFile &out, const juce::File &target)
{
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile(), 16384);
        if (!stream.openedOk() || !stream.setPosition(0)) return false;
        if (!out.writeTo(stream, 1)) return false;
        stream.flush();
        if (stream.getStatus().failed()) return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// ---- messages ---------------------------------------------------------------------

atom_long jmidifile_read(t_jmidifile *x, const char *name, short path)
{
    if (!name || !*name) return -1;
    juce::File file = jmidifile_getmidifile(name, path, 1);
    if (file == juce::File()) return -1;
    juce::FileInputStream stream(file);
    if (!stream.openedOk()) return -1;
    auto read = std::make_unique<juce::MidiFile>();
    if (!read->readFrom(stream)) return -1;
    read->convertTimestampTicksToSeconds();
    auto events = std::make_unique<juce::MidiMessageSequence>();
    for (int t = 0; t < read->getNumTracks(); ++t) events->addSequence(*read->getTrack(t), 0, 0, 1.0e300);
    removeMetaMessages(*events);
    events->updateMatchedPairs();
    delete x->events;
    x->events = events.release();
    delete x->kept;
    x->kept = read->getNumTracks() >= 2 ? read.release() : nullptr;
    return 0;
}

atom_long jmidifile_write(t_jmidifile *x, const char *name, short path, atom_long multitrack)
{
    if (!name || !*name || !x->events) return -1;
    juce::File file = jmidifile_getmidifile(name, path, 0);
    if (file == juce::File()) return -1;
    std::unique_ptr<juce::MidiFile> temporary;
    const juce::MidiFile *source = x->kept;
    if (!multitrack) {
        temporary = std::make_unique<juce::MidiFile>();
        temporary->addTrack(*x->events);
        source = temporary.get();
    }
    juce::MidiMessageSequence tempos;
    if (source) source->findAllTempoEvents(tempos);
    juce::MidiFile out;
    out.setTicksPerQuarterNote(960);
    if (multitrack)
        add_multitrack(out, source, x->recorded, tempos);
    else
        add_single_track(out, source, tempos);
    return write_file(out, file) ? 0 : -1;
}

atom_long jmidifile_getnumevents(t_jmidifile *x)
{
    return x->events ? x->events->getNumEvents() : 0;
}

atom_long jmidifile_getevent(t_jmidifile *x, atom_long index, _midifile_event *event)
{
    if (!event || !x->events || index < 0 || index >= x->events->getNumEvents()) return -1;
    const auto &m = x->events->getEventPointer(int(index))->message;
    event->time = m.getTimeStamp() * 1000.0;
    event->size = m.getRawDataSize();
    event->data = const_cast<unsigned char *>(m.getRawData());
    return 0;
}

atom_long jmidifile_delayevents(t_jmidifile *x, double ms)
{
    if (ms == 0 || !x->events) return -1;
    if (x->events->getNumEvents() == 0) return 0;
    if (x->events->getEventTime(0) + ms / 1000.0 < 0) return -1;
    x->events->addTimeToMessages(ms / 1000.0);
    return 0;
}

void jmidifile_scaleevents(t_jmidifile *x, double factor)
{
    if (!x->events) return;
    for (int i = 0; i < x->events->getNumEvents(); ++i) {
        auto &m = x->events->getEventPointer(i)->message;
        m.setTimeStamp(m.getTimeStamp() * factor);
    }
}

void jmidifile_clear(t_jmidifile *x)
{
    if (x->events) x->events->clear();
    if (x->recorded) x->recorded->clear();
    delete x->kept;
    x->kept = nullptr;
}

atom_long jmidifile_setinitialdelay(t_jmidifile *x, double ms)
{
    if (!(ms >= 0) || !x->events) return -1;
    if (x->events->getNumEvents() == 0) return 0;
    x->events->getEventPointer(0)->message.setTimeStamp(ms / 1000.0);
    return 0;
}

// The length of a message that begins with the status (MIDI 1.0); 0 for a system
// exclusive message, which gathers until its end.
int message_length(uint8_t status)
{
    switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return 3;
        case 0xC0:
        case 0xD0:
            return 2;
        default:
            break;
    }
    switch (status) {
        case 0xF0:
            return 0;
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

// The most bytes one message may gather: a stream from outside that never completes
// one (data bytes without a status, a system-exclusive message without its end) is
// dropped there rather than growing without end.
constexpr uint32_t kLongestMessage = 1u << 20;

bool grow_buffer(t_jmidifile *x)
{
    if (x->length + 1 < x->capacity) return true;
    if (x->capacity >= kLongestMessage) {
        cpost("jmidifile_addbytes: %u bytes without a complete message dropped\n", x->length);
        x->length = 0;
        return true;
    }
    if (!x->buffer) {
        x->buffer = static_cast<unsigned char *>(sysmem_newptr(64));
        if (!x->buffer) return false;
        x->capacity = 64;
        x->length = 0;
        x->status = 0;
        return true;
    }
    auto *grown = static_cast<unsigned char *>(sysmem_resizeptr(x->buffer, long(x->capacity) * 2));
    if (!grown) return false;
    x->buffer = grown;
    x->capacity *= 2;
    return true;
}

void add_message(t_jmidifile *x, const juce::MidiMessage &m)
{
    if (!x->events) x->events = new juce::MidiMessageSequence();
    if (!x->recorded) x->recorded = new juce::MidiMessageSequence();
    x->events->addEvent(m);
    x->recorded->addEvent(m);
}

atom_long jmidifile_addbyte(t_jmidifile *x, _midifile_byte *in)
{
    if (!in || !grow_buffer(x)) return 0;
    const uint8_t b = in->byte;
    if (b == 0xF0) {
        x->status = 0xF0;
        x->insysex = 1;
    } else if (!x->insysex && b >= 0x80) {
        x->status = b;
        if (x->length > 0) cpost("jmidifile_addbytes: status byte should be first");
    }
    if (b == 0xF7) {
        if (!x->insysex) cpost("jmidifile_addbytes: end sysex without start");
        x->insysex = 0;
    }
    x->buffer[x->length++] = b;
    x->lastbytetime = in->time;
    if (x->insysex) return 0;

    if (x->status < 0x80) {
        cpost("unknown status byte %d\n", x->status >> 4);
        return 0;
    }
    const bool channel = x->status < 0xF0;
    int needed = x->status == 0xF0 ? int(x->length) : message_length(x->status);
    if (channel && x->buffer[0] < 0x80) needed -= 1;
    if (int(x->length) < needed) return 0;

    int used = 0;
    juce::MidiMessage m(x->buffer, int(x->length), used, channel ? x->status : 0, x->lastbytetime / 1000.0,
                        false);
    const int gathered = int(x->length);
    x->length = 0;
    if (used < gathered) {
        cpost("jmidifile_addbytes: only used %d bytes from %d. MIDI stream probably corrupt.\n",
              std::max(used, 0), gathered);
    }
    // Data bytes after a system status give nothing the decoder can use: they are
    // dropped with the line above rather than gathered in front of the next message.
    if (used <= 0) return 0;
    add_message(x, m);
    return used;
}

void jmidifile_free(t_jmidifile *x)
{
    delete x->events;
    delete x->recorded;
    delete x->kept;
    x->events = x->recorded = nullptr;
    x->kept = nullptr;
    if (x->buffer) sysmem_freeptr(x->buffer);
    x->buffer = nullptr;
}

void *jmidifile_new(void)
{
    // Every field of a new object is null or zero.
    return object_alloc(s_jmidifile_class);
}

}  // namespace

void jmidifile_initclass(void)
{
    if (s_jmidifile_class) return;
    auto M = [](auto fn) { return reinterpret_cast<method>(fn); };
    ruvclass *c =
        class_new("jmidifile", M(jmidifile_new), M(jmidifile_free), long(sizeof(t_jmidifile)), nullptr, 0);
    if (!c) return;
    class_addmethod(c, M(jmidifile_read), "read", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_write), "write", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_getnumevents), "getnumevents", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_getevent), "getevent", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_delayevents), "delayevents", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_scaleevents), "scaleevents", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_clear), "clear", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_setinitialdelay), "setinitialdelay", atomtype_cant, 0);
    class_addmethod(c, M(jmidifile_addbyte), "addbyte", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_jmidifile_class = c;
}
