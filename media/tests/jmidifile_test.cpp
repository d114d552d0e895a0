// The event list "jmidifile" through its plain-argument messages: the byte parser,
// event access and editing in milliseconds, and standard MIDI files made byte by byte
// with a tempo map of their own, read, written in both forms and read back.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

#include "media/midi/direct_call.h"
#include "media_bytes.h"
#include "ruv/midifile.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

using mediatest::Bytes;
using mediatest::Scratch;

namespace {

using Event = std::vector<int>;

// Owns one "jmidifile" object and hides the untyped calls. The -99 given to the calls that return
// a number is a result no test expects, so it can't be mistaken for the object's own 0, -1 or byte
// count.
class MidiList {
public:
    MidiList()
    {
        jmidifile_initclass();
        obj_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jmidifile"), 0, nullptr));
    }
    ~MidiList()
    {
        if (obj_) object_free(obj_);
    }
    object *obj() const { return obj_; }
    atom_long add(double ms, int byte)
    {
        // The record lives on the stack, so its address is good just for the duration of the call.
        _midifile_byte b{ms, static_cast<unsigned char>(byte)};
        return ruv::direct_call<atom_long>(obj_, gensym("addbyte"), atom_long(-99), &b);
    }
    void add_all(double ms, std::vector<int> bytes)
    {
        // Gives the bytes one common time and drops the answers; tests that care about the answers
        // call add themselves.
        for (int b : bytes) add(ms, b);
    }
    atom_long count() { return ruv::direct_call<atom_long>(obj_, gensym("getnumevents"), atom_long(-99)); }
    atom_long get(atom_long i, _midifile_event *e)
    {
        return ruv::direct_call<atom_long>(obj_, gensym("getevent"), atom_long(-99), i, e);
    }
    // Every event as its time (whole ms) followed by its bytes.
    std::vector<Event> events()
    {
        std::vector<Event> out;
        for (atom_long i = 0; i < count(); ++i) {
            _midifile_event e{};
            // A failed read is reported but does not stop the loop. Since e starts zeroed, the
            // failure shows up as a row holding just the time 0.
            EXPECT_EQ(get(i, &e), 0);
            // Adding 0.5 before the cut rounds to the nearest millisecond, which works because
            // event times are not negative. A time of 2999.9999 after tempo arithmetic still
            // compares as 3000.
            Event row{int(e.time + 0.5)};
            // The bytes are copied out, so a saved result stays comparable after the list is
            // edited.
            for (int64_t k = 0; k < e.size; ++k) row.push_back(e.data[k]);
            out.push_back(row);
        }
        return out;
    }
    atom_long read(const std::string &file)
    {
        return ruv::direct_call<atom_long>(obj_, gensym("read"), atom_long(-99), file.c_str(), short(0));
    }
    atom_long write(const std::string &file, atom_long multitrack)
    {
        return ruv::direct_call<atom_long>(obj_, gensym("write"), atom_long(-99), file.c_str(), short(0),
                                           multitrack);
    }
    atom_long call(const char *selector, double v)
    {
        return ruv::direct_call<atom_long>(obj_, gensym(selector), atom_long(-99), v);
    }
    void clear() { ruv::direct_call_void(obj_, gensym("clear")); }
    void scale(double f) { ruv::direct_call_void(obj_, gensym("scaleevents"), f); }

private:
    object *obj_ = nullptr;
};

TEST(Jmidifile, ByteParserGroupsMessages)
{
    struct Row {
        const char *label;
        std::vector<int> bytes;
        // The first number of an expected event is its time, 10 throughout because the loop below
        // feeds the bytes at that time; the rest are the message bytes.
        std::vector<Event> events;
    } const rows[] = {
        {"a note-on, then two bytes under its running status",
         {144, 60, 100, 62, 100},
         {{10, 144, 60, 100}, {10, 144, 62, 100}}},
        {"a system-exclusive message up to its end",
         {0xF0, 67, 16, 76, 0xF7},
         {{10, 0xF0, 67, 16, 76, 0xF7}}},
        {"a program change of two bytes", {0xC3, 5, 7}, {{10, 0xC3, 5}, {10, 0xC3, 7}}},
        {"a status byte inside a message takes the bytes in front", {144, 60, 128}, {{10, 144, 60, 128}}},
        {"data bytes after a real-time byte are dropped",
         {0xF8, 62, 100, 144, 61, 90},
         {{10, 0xF8}, {10, 144, 61, 90}}},
        {"data bytes before any status make nothing", {60, 100}, {}},
    };
    for (const Row &r : rows) {
        // A fresh list for each row is needed because the parser remembers its running status.
        // With a shared list, the final row's data bytes could complete a message under an earlier
        // row's status.
        MidiList list;
        list.add_all(10, r.bytes);
        EXPECT_EQ(list.events(), r.events) << r.label;
    }
}

TEST(Jmidifile, AddbyteAnswersTheBytesOfACompletedMessage)
{
    MidiList list;
    EXPECT_EQ(list.add(0, 144), 0);
    EXPECT_EQ(list.add(0, 60), 0);
    // The answer stays 0 while a message is incomplete, then gives the number of bytes it took
    // from the stream.
    EXPECT_EQ(list.add(0, 100), 3);
    EXPECT_EQ(list.add(5, 62), 0);
    EXPECT_EQ(list.add(5, 1), 2);  // running status: two bytes of the stream
    EXPECT_EQ(list.add(7, 0xF0), 0);
    EXPECT_EQ(list.add(7, 1), 0);
    EXPECT_EQ(list.add(8, 0xF7), 3);
    // An event carries the time of its last byte: the system-exclusive message began at 7 and is
    // stored at 8. The second note is stored with its status 144 filled in, although the answer
    // counted two bytes.
    EXPECT_EQ(list.events(), (std::vector<Event>{{0, 144, 60, 100}, {5, 144, 62, 1}, {8, 0xF0, 1, 0xF7}}));
}

TEST(Jmidifile, AMessageThatNeverEndsIsDroppedAtItsBound)
{
    MidiList list;
    list.add(0, 0xF0);
    // Feeds 1,048,676 bytes, 100 more than 2 to the power 20. The mask keeps them below 128, so
    // none is a status byte that would end the message early.
    for (int i = 0; i < (1 << 20) + 100; ++i) list.add(0, i & 0x7f);
    // The end byte must not produce an event from the dropped message, and the note after it must
    // parse normally.
    list.add(0, 0xF7);
    list.add_all(5, {144, 60, 100});
    EXPECT_EQ(list.events(), (std::vector<Event>{{5, 144, 60, 100}}));
}

TEST(Jmidifile, EditingInMilliseconds)
{
    MidiList list;
    _midifile_event e{};
    EXPECT_EQ(list.get(0, &e), -1);
    EXPECT_EQ(list.call("setinitialdelay", 10), -1);  // no list yet
    EXPECT_EQ(list.call("delayevents", 10), -1);
    list.add_all(20, {144, 60, 100});
    list.add_all(50, {128, 60, 0});
    // Valid indexes run from 0 to count - 1, so the count itself is already out of range.
    EXPECT_EQ(list.get(list.count(), &e), -1);
    // A shift of 0 is refused with -1, not treated as a successful change of nothing.
    EXPECT_EQ(list.call("delayevents", 0), -1);
    // The first event is at 20, so -50 would put it at -30. The whole edit is refused, and the
    // next check shows that neither event moved.
    EXPECT_EQ(list.call("delayevents", -50), -1);  // the first event would fall before 0
    EXPECT_EQ(list.events(), (std::vector<Event>{{20, 144, 60, 100}, {50, 128, 60, 0}}));
    EXPECT_EQ(list.call("delayevents", 30), 0);
    EXPECT_EQ(list.events(), (std::vector<Event>{{50, 144, 60, 100}, {80, 128, 60, 0}}));
    // Scaling multiplies the absolute times, so 50 and 80 become 25 and 40.
    list.scale(0.5);
    EXPECT_EQ(list.events(), (std::vector<Event>{{25, 144, 60, 100}, {40, 128, 60, 0}}));
    EXPECT_EQ(list.call("setinitialdelay", -1), -1);
    EXPECT_EQ(list.call("setinitialdelay", 5), 0);  // the first event only
    EXPECT_EQ(list.events(), (std::vector<Event>{{5, 144, 60, 100}, {40, 128, 60, 0}}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // A cleared list still exists, so the same calls that answered -1 before the first event now
    // answer 0.
    EXPECT_EQ(list.call("setinitialdelay", 5), 0);
    EXPECT_EQ(list.call("delayevents", 5), 0);
}

// ---- standard MIDI files ---------------------------------------------------------------

std::string varlen(uint32_t v)
{
    // The lowest seven bits form the last byte, with its top bit clear. The loop puts the higher
    // groups in front with the top bit set, meaning more follows: 960 is 7 * 128 + 64 and gives
    // 0x87 0x40. Zero still gives one byte.
    std::string out(1, char(v & 0x7f));
    while (v >>= 7) out.insert(out.begin(), char((v & 0x7f) | 0x80));
    return out;
}

// A track of (tick, bytes) events, ended by its end-of-track event.
std::string track(std::vector<std::pair<uint32_t, std::vector<int>>> events)
{
    Bytes body;
    uint32_t at = 0;
    for (const auto &[tick, bytes] : events) {
        // The input has absolute ticks but the file stores gaps: 960 then 2720 writes 960 and
        // 1760. Events must come in ascending order, or the unsigned subtraction wraps.
        body.raw(varlen(tick - at));
        for (int b : bytes) body.u8(uint32_t(b));
        at = tick;
    }
    body.u8(0).u8(0xFF).u8(0x2F).u8(0);
    // The length counts the events and the four end-of-track bytes just added, but not the eight
    // bytes of chunk name and length.
    return Bytes().id("MTrk").be32(uint32_t(body.size())).raw(body.s).s;
}

std::string smf(int ppq, std::vector<std::string> tracks)
{
    Bytes b;
    // The header's 6 is the length of the three 16-bit fields after it: format 1 for simultaneous
    // tracks, the track count, and the ticks per quarter note.
    b.id("MThd").be32(6).be16(1).be16(uint32_t(tracks.size())).be16(uint32_t(ppq));
    for (const auto &t : tracks) b.raw(t);
    return b.s;
}

std::vector<int> tempo(uint32_t micros)
{
    // The tempo is stored as microseconds per quarter note in three bytes, highest first, so it
    // must fit in 24 bits. 600000 becomes 9, 39, 192, which is 100 beats per minute.
    return {0xFF, 0x51, 3, int(micros >> 16), int((micros >> 8) & 0xff), int(micros & 0xff)};
}

// At 480 per quarter: 120 beats per minute until 2 s (tick 1920), 100 from there
// (800 ticks a second). The tempo track, then notes on channel 1 and on channel 2.
std::string tempo_map_file()
{
    // No tempo event stands at tick 0, so the standard's default of 120 applies up to tick 1920.
    // The first track also has a name, which gives the tests a meta event besides the tempo.
    return smf(480, {track({{0, {0xFF, 0x03, 1, 'T'}}, {1920, tempo(600000)}}),
                     track({{960, {0x90, 60, 100}}, {2720, {0x80, 60, 0}}}),
                     track({{1920, {0x91, 64, 90}}, {2720, {0x81, 64, 0}}})});
}

// The ticks of every event of each track of a written file (end-of-track events aside).
std::vector<std::vector<std::pair<int, int>>> written_ticks(const std::string &file)
{
    juce::FileInputStream in{juce::File(file)};
    juce::MidiFile mf;
    EXPECT_TRUE(in.openedOk() && mf.readFrom(in)) << file;
    // Written files count 960 ticks per quarter note, twice the 480 of the source file, so
    // expected ticks below can't be compared directly with those in tempo_map_file.
    EXPECT_EQ(mf.getTimeFormat(), 960);
    std::vector<std::vector<std::pair<int, int>>> out;
    for (int t = 0; t < mf.getNumTracks(); ++t) {
        std::vector<std::pair<int, int>> row;
        const auto *seq = mf.getTrack(t);
        for (int i = 0; i < seq->getNumEvents(); ++i) {
            const auto &m = seq->getEventPointer(i)->message;
            if (m.isEndOfTrackMetaEvent()) continue;
            // An event is reduced to its rounded tick and first byte. Meta events therefore appear
            // as 0xFF whatever their kind.
            row.push_back({int(m.getTimeStamp() + 0.5), m.getRawData()[0]});
        }
        out.push_back(row);
    }
    return out;
}

TEST(Jmidifile, ReadingMergesTheTracksInMillisecondsWithoutMetaEvents)
{
    Scratch scratch;
    MidiList list;
    ASSERT_EQ(list.read(scratch.file("map.mid", tempo_map_file())), 0);
    // Tick 960 is 1 s and 1920 is 2 s at the default tempo; 2720 is 800 ticks later at the slower
    // one, hence 3 s. The two note-offs share that time and come in track order.
    EXPECT_EQ(list.events(),
              (std::vector<Event>{
                  {1000, 0x90, 60, 100}, {2000, 0x91, 64, 90}, {3000, 0x80, 60, 0}, {3000, 0x81, 64, 0}}));
}

TEST(Jmidifile, MultitrackWriteConvertsEachGapAtTheTemposItSpans)
{
    Scratch scratch;
    MidiList list;
    ASSERT_EQ(list.read(scratch.file("map.mid", tempo_map_file())), 0);
    const std::string out = scratch.path("out.mid");
    ASSERT_EQ(list.write(out, 1), 0);
    // 1 s at 120 beats per minute is 1920 ticks of 960; 2 s is 3840 (an event at the
    // change is still counted at the old tempo); 3 s adds one second at 100: 5440.
    const auto ticks = written_ticks(out);
    ASSERT_EQ(ticks.size(), 3u);
    // The track name and the tempo change come back at their places although events() does not
    // list them, so reading has to keep them for a later multitrack write.
    EXPECT_EQ(ticks[0], (std::vector<std::pair<int, int>>{{0, 0xFF}, {3840, 0xFF}}));
    EXPECT_EQ(ticks[1], (std::vector<std::pair<int, int>>{{1920, 0x90}, {5440, 0x80}}));
    EXPECT_EQ(ticks[2], (std::vector<std::pair<int, int>>{{3840, 0x91}, {5440, 0x81}}));

    // Read and written again, nothing drifts.
    MidiList again;
    ASSERT_EQ(again.read(out), 0);
    const std::string twice = scratch.path("twice.mid");
    ASSERT_EQ(again.write(twice, 1), 0);
    EXPECT_EQ(written_ticks(twice), ticks);
    // Equal ticks alone would not show that the second read understood the tempo map; equal
    // milliseconds do.
    EXPECT_EQ(again.events(), list.events());
}

TEST(Jmidifile, TracksOfTheWrittenForms)
{
    Scratch scratch;
    MidiList list;
    ASSERT_EQ(list.read(scratch.file("map.mid", tempo_map_file())), 0);
    // Recorded since: a note on channel 2 (which a track already plays) and one on channel 5.
    list.add_all(4000, {0x91, 67, 80});
    // The low four bits of the status hold the channel counted from 0, so 0x94 is channel 5, which
    // no track read from the file plays.
    list.add_all(4000, {0x94, 70, 80});
    const std::string multi = scratch.path("multi.mid");
    ASSERT_EQ(list.write(multi, 1), 0);
    const auto tracks = written_ticks(multi);
    // The three tracks read from the file, plus one made for channel 5. The new note on channel 2
    // joins the track that already has that channel.
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[2].back(), (std::pair<int, int>{7040, 0x91}));  // 3840 + 2 s at 100
    EXPECT_EQ(tracks[3], (std::vector<std::pair<int, int>>{{7040, 0x94}}));
    // The single-track form: every event of the list, in one track at 120 beats per
    // minute without a tempo event.
    const std::string single = scratch.path("single.mid");
    ASSERT_EQ(list.write(single, 0), 0);
    const auto one = written_ticks(single);
    ASSERT_EQ(one.size(), 1u);
    // Four events from the file and the two added since; the track name and tempo are left out.
    EXPECT_EQ(one[0].size(), 6u);
    EXPECT_EQ(one[0].front(), (std::pair<int, int>{1920, 0x90}));
    // With one tempo throughout, 4 s is 4 * 1920 = 7680 ticks, where the multitrack form gave 7040
    // for the same note.
    EXPECT_EQ(one[0].back(), (std::pair<int, int>{7680, 0x94}));
}

TEST(Jmidifile, BadFilesLeaveTheListAsItWas)
{
    Scratch scratch;
    MidiList list;
    const std::string good = tempo_map_file();
    ASSERT_EQ(list.read(scratch.file("good.mid", good)), 0);
    const auto before = list.events();
    // The first case loses the end-of-track event and the last note-off's three bytes, so its
    // final track is shorter than its stated length. The second stops inside the 14-byte header,
    // and the last announces five tracks but holds one.
    const std::vector<std::pair<const char *, std::string>> bad = {
        {"truncated.mid", good.substr(0, good.size() - 7)},
        {"header.mid", good.substr(0, 10)},
        {"notmidi.mid", "RIFF this is not a MIDI file at all"},
        {"trailing.mid", good + "junk"},
        {"tracks.mid", smf(480, {}).substr(0, 10) + Bytes().be16(5).be16(480).s + track({{0, {0x90, 1, 1}}})},
    };
    for (const auto &[name, bytes] : bad) {
        EXPECT_EQ(list.read(scratch.file(name, bytes)), -1) << name;
        // Comparing after each refusal shows that a bad file neither empties the list nor leaves
        // part of its own events behind.
        EXPECT_EQ(list.events(), before) << name;
    }
    EXPECT_EQ(list.read(scratch.path("missing.mid")), -1);
    EXPECT_EQ(list.read(""), -1);
    EXPECT_EQ(list.events(), before);
}

TEST(Jmidifile, WritingNeedsAListAndKeepsTheOldFileOnFailure)
{
    Scratch scratch;
    MidiList empty;
    // A list that never received an event can't be written, and the refusal must not leave a file
    // behind.
    EXPECT_EQ(empty.write(scratch.path("none.mid"), 0), -1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path("none.mid")));
    MidiList list;
    list.add_all(0, {144, 60, 100});
    // The folder is not created on demand; the write just answers -1.
    EXPECT_EQ(list.write(scratch.path("missing-folder/x.mid"), 0), -1);
    const std::string target = scratch.file("kept.mid", "old bytes");
    // Writing over an existing file is allowed. That the result parses as one track shows the old
    // bytes are gone.
    ASSERT_EQ(list.write(target, 0), 0);
    EXPECT_EQ(written_ticks(target).size(), 1u);
    // Nothing but the file is left in the folder: the temporary file went with the rename.
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

}  // namespace
