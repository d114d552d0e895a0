// The sequencer "seq" on a scheduler the test advances itself: recording with logical
// times, playback at other rates and by external ticks, the end bang, editing, the
// console texts of its warnings, printing, and sequences written and read as message
// text and as MIDI files.
#include <filesystem>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "media/midi/direct_call.h"
#include "media/midi/midiseq.h"
#include "ruv/dialogs.h"
#include "ruv/midifile.h"
#include "ruv/path.h"
#include "stepped_patcher.h"
#include "test_files.h"

using namespace builtins_test;

namespace {

// The log with the logical time of every message.
Texts timed_log()
{
    Texts out;
    // The cast drops any fraction of a millisecond, so an end bang at 1500 reads "1500 o1 bang"
    // and expected texts can be built from whole numbers.
    for (const Event &e : Log::get().events()) out.push_back(std::to_string(long(e.time)) + " " + e.text);
    return out;
}

// Returns the stored events as rows of the time followed by the data bytes, so {1000, 144, 60,
// 100} is a note-on at 1000. It asks the event list inside the object directly, without playing
// anything. The cast holds only for an object made as "seq".
std::vector<std::vector<int>> sequence(object *seq)
{
    auto *x = reinterpret_cast<t_midiseq *>(seq);
    std::vector<std::vector<int>> out;
    const atom_long n = ruv::direct_call<atom_long>(x->events, gensym("getnumevents"), atom_long(0));
    for (atom_long i = 0; i < n; ++i) {
        _midifile_event e{};
        ruv::direct_call<atom_long>(x->events, gensym("getevent"), atom_long(-1), i, &e);
        std::vector<int> row{int(e.time)};
        for (int64_t k = 0; k < e.size; ++k) row.push_back(e.data[k]);
        out.push_back(row);
    }
    return out;
}

// The scheduler belongs to the fixture, so it is there before a test makes its boxes and outlives
// them, since they are locals of the test body.
class Seq : public BuiltinsTest {
protected:
    SteppedPatcher clock;
    // Expects the clock at 0 and leaves it at 1500 with two events stored. Playback that follows
    // therefore starts at 1500, which is why the tests measure from the time of the start.
    void record_two_notes(Box &seq)
    {
        seq.message(0, "record");
        clock.to(1000);
        // The bytes go in one at a time, as from a MIDI input; the sequencer joins a status byte
        // and its data into one event.
        for (int b : {144, 60, 100}) seq.send(0, b);
        clock.to(1500);
        for (int b : {128, 60, 0}) seq.send(0, b);
        seq.message(0, "stop");
    }
};

TEST_F(Seq, RecordsBytesWithTheirTimesSinceRecordingBegan)
{
    Box seq(clock.make("seq"));
    ASSERT_TRUE(seq);
    EXPECT_EQ(seq.outlets(), 2);
    EXPECT_EQ(seq.assist(ASSIST_INLET, 0), " MIDI Data In, Many Other Messages");
    EXPECT_EQ(seq.assist(ASSIST_OUTLET, 0), " MIDI Data Out When Playing");
    EXPECT_EQ(seq.assist(ASSIST_OUTLET, 1), " bang When Sequence Done");
    record_two_notes(seq);
    EXPECT_EQ(sequence(seq.obj()), (std::vector<std::vector<int>>{{1000, 144, 60, 100}, {1500, 128, 60, 0}}));
    // Active sensing is never recorded, and a float records its integer part.
    seq.message(0, "append");
    // The append began at 1500, where the last event lies, so a byte 200 later is stored at 1700.
    clock.to(1700);
    seq.send(0, 254);
    seq.send(0, 192);
    seq.send(0, 60.7);
    // A program change is complete with one data byte, so this row has two bytes. Had 254 been
    // stored, it would have been a row of its own or broken into this one.
    EXPECT_EQ(sequence(seq.obj()).back(), (std::vector<int>{1500 + 200, 192, 60}));
    EXPECT_TRUE(log().empty());  // nothing plays while recording
}

// A rate of 1024 is normal speed and times scale by 1024 / rate: at 2048 the event at 1000 sounds
// after 500, at 512 after 2000. A rate of 0 plays like 1024.
TEST_F(Seq, PlaysAtTheRateAskedWithTheEndBangAfterTheLastBytes)
{
    struct Row {
        const char *how;
        atom_long rate;
        long first, second;
    } const rows[] = {{"normal", 1024, 1000, 1500},
                      {"zero", 0, 1000, 1500},
                      {"double", 2048, 500, 750},
                      {"half", 512, 2000, 3000}};
    Box seq(clock.make("seq"));
    record_two_notes(seq);
    for (const Row &r : rows) {
        Log::get().clear();
        // The clock is never wound back between rows, so each row's times are counted from its own
        // start.
        const long start = long(clock.now);
        seq.message(0, "start", {A(r.rate)});
        // The slowest row ends 3000 after its start, so 3500 lets each playback finish before the
        // next begins.
        clock.to(clock.now + 3500);
        const std::string a = std::to_string(start + r.first) + " ",
                          b = std::to_string(start + r.second) + " ";
        EXPECT_EQ(timed_log(), (Texts{a + "o0 int 144", a + "o0 int 60", a + "o0 int 100", b + "o0 int 128",
                                      b + "o0 int 60", b + "o0 int 0", b + "o1 bang"}))
            << r.how;
    }
    Log::get().clear();
    const long start = long(clock.now);
    // The last row ran at half speed, yet a bang ends after 1500: it plays at normal speed and
    // does not keep the earlier rate.
    seq.bang();
    clock.to(clock.now + 2000);
    EXPECT_EQ(timed_log().back(), std::to_string(start + 1500) + " o1 bang");
}

TEST_F(Seq, AMetaEventTakesItsPlaceButSendsNothing)
{
    Box seq(clock.make("seq"));
    seq.message(0, "record");
    for (int b : {144, 60, 100}) seq.send(0, b);
    clock.to(100);
    // The lone 255 becomes an event of its own at 100, which is why three events are counted
    // below.
    seq.send(0, 255);
    clock.to(200);
    for (int b : {128, 60, 0}) seq.send(0, b);
    seq.message(0, "stop");
    ASSERT_EQ(sequence(seq.obj()).size(), 3u);
    seq.message(0, "start");
    clock.to(clock.now + 500);
    // Playback starts at 200, so the notes fall at 200 and 400. The meta event would be due at
    // 300, and no message carries that time.
    EXPECT_EQ(timed_log(), (Texts{"200 o0 int 144", "200 o0 int 60", "200 o0 int 100", "400 o0 int 128",
                                  "400 o0 int 60", "400 o0 int 0", "400 o1 bang"}));
}

TEST_F(Seq, ExternalTicksDriveThePlayback)
{
    Box seq(clock.make("seq"));
    seq.message(0, "record");
    for (int b : {144, 60, 100}) seq.send(0, b);
    clock.to(100);
    for (int b : {128, 60, 0}) seq.send(0, b);
    seq.message(0, "stop");
    const long start = long(clock.now);
    seq.message(0, "start", {A(-1)});
    seq.message(0, "tick");  // sets the time base only
    // The first event lies at time 0, but neither the start nor the first tick sends it; it waits
    // for the second tick.
    clock.to(start + 20);
    EXPECT_TRUE(log().empty());
    // Ticks 20 ms apart: a little slower than 20.83, so close to normal speed.
    for (int i = 1; i <= 5; ++i) {
        // On the first pass the clock is already at start + 20, so only the tick is new.
        clock.to(start + 20 * i);
        seq.message(0, "tick");
    }
    // A further 100 ms without ticks must add nothing after the end bang.
    clock.to(start + 200);
    const std::string first = std::to_string(start + 20), second = std::to_string(start + 100);
    EXPECT_EQ(timed_log(), (Texts{first + " o0 int 144", first + " o0 int 60", first + " o0 int 100",
                                  second + " o0 int 128", second + " o0 int 60", second + " o0 int 0",
                                  second + " o1 bang"}));
}

TEST_F(Seq, StoppingInsideASysexClosesIt)
{
    Box seq(clock.make("seq"));
    seq.message(0, "record");
    for (int b : {0xF0, 1, 2}) seq.send(0, b);
    ConsoleCapture capture;
    // The stop finds a sysex without its end byte, so it appends 0xF7 and says so; the event is
    // kept rather than dropped.
    seq.message(0, "stop");
    EXPECT_EQ(capture.texts(0), Texts{"incomplete sysex"});
    EXPECT_EQ(sequence(seq.obj()), (std::vector<std::vector<int>>{{0, 0xF0, 1, 2, 0xF7}}));
}

TEST_F(Seq, EditingWarnings)
{
    Box seq(clock.make("seq"));
    ConsoleCapture capture;
    // On an empty sequence the two editing messages warn "empty", while print posts its own line
    // at another level.
    seq.message(0, "delay", {A(10)});
    seq.message(0, "addeventdelay", {A(5.0)});
    seq.message(0, "print");
    EXPECT_EQ(capture.texts(2), (Texts{"empty", "empty"}));
    EXPECT_EQ(capture.texts(0), Texts{"no sequence"});
    seq.message(0, "record");
    clock.to(20);
    for (int b : {144, 60, 100}) seq.send(0, b);
    clock.to(40);
    for (int b : {128, 60, 0}) seq.send(0, b);
    seq.message(0, "stop");
    capture.clear();
    // Moving the first event from 20 by -50 would put it at -30, so the edit is refused and the
    // time stays 20.
    seq.message(0, "addeventdelay", {A(-50.0)});
    EXPECT_EQ(capture.texts(2), Texts{"first event delayed before time 0"});
    EXPECT_EQ(sequence(seq.obj()).front()[0], 20);
    // The delay message sets the first event's time to 100 instead of adding to it, and leaves the
    // second at 40.
    seq.message(0, "delay", {A(100)});
    EXPECT_EQ(sequence(seq.obj()), (std::vector<std::vector<int>>{{100, 144, 60, 100}, {40, 128, 60, 0}}));
    // The hook message multiplies every time by its argument: 100 becomes 200 and 40 becomes 80.
    seq.message(0, "hook", {A(2.0)});
    EXPECT_EQ(sequence(seq.obj()), (std::vector<std::vector<int>>{{200, 144, 60, 100}, {80, 128, 60, 0}}));
}

TEST_F(Seq, PrintShowsSixteenEvents)
{
    Box seq(clock.make("seq"));
    seq.message(0, "record");
    for (int b : {0xF0, 1, 2, 0xF7}) seq.send(0, b);
    for (int i = 0; i < 19; ++i) {
        clock.to(10.0 * (i + 1));
        for (int b : {144, 60 + i, 100}) seq.send(0, b);
    }
    seq.message(0, "stop");
    ConsoleCapture capture;
    seq.message(0, "print");
    const Texts rows = capture.texts(0);
    // Twenty events are held and sixteen shown: the heading, two rows for the sysex, fifteen notes
    // and the closing dots make 19 rows.
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0], "midiseq:");
    EXPECT_EQ(rows[1], "(0) -> sysex start");
    EXPECT_EQ(rows[2], " -> 1 2 247 ");
    EXPECT_EQ(rows[3], "(10) 144 60 100");
    EXPECT_EQ(rows[17], "(150) 144 74 100");  // the sixteenth event
    EXPECT_EQ(rows[18], "...");
}

TEST_F(Seq, SequencesWrittenAsTextAndAsMidiFilesReadBack)
{
    const auto dir = ruvtest::scratch_folder("ruv-seq");
    Box seq(clock.make("seq"));
    record_two_notes(seq);
    const std::string text = (dir / "notes.txt").string();
    ConsoleCapture capture;
    seq.message(0, "write", {A(text.c_str())});
    EXPECT_EQ(capture.texts(0), Texts{"writing: " + text});
    const std::string written = ruvtest::read_file(text);
    EXPECT_NE(written.find("1000 144 60 100;"), std::string::npos) << written;
    EXPECT_NE(written.find("1500 128 60 0;"), std::string::npos) << written;

    // A name without the text ending is written as a MIDI file with ".mid" added, even after
    // ".midi".
    const std::string midi = (dir / "notes").string();
    seq.message(0, "write", {A(midi.c_str())});
    EXPECT_TRUE(std::filesystem::exists(midi + ".mid"));
    const std::string midi2 = (dir / "notes2.midi").string();
    seq.message(0, "write", {A(midi2.c_str())});
    EXPECT_TRUE(std::filesystem::exists(midi2 + ".mid"));

    for (const std::string &file : {text, midi + ".mid"}) {
        Box back(clock.make("seq"));
        back.message(0, "read", {A(file.c_str())});
        // Equal rows mean that times and bytes survive both formats, including the conversion to
        // MIDI file ticks and back.
        EXPECT_EQ(sequence(back.obj()), sequence(seq.obj())) << file;
    }
    // A file name given as the argument is read while the object is made.
    Box named(clock.make("seq", {A((midi + ".mid").c_str())}));
    EXPECT_EQ(sequence(named.obj()), sequence(seq.obj()));
    capture.clear();
    Box missing(clock.make("seq", {A((dir / "nothing.mid").c_str())}));
    EXPECT_EQ(capture.texts(1), Texts{"could not locate " + (dir / "nothing.mid").string()});
    std::filesystem::remove_all(dir);
}

TEST_F(Seq, BadTextStopsReadingWhereItIs)
{
    const auto dir = ruvtest::scratch_folder("ruv-seq");
    const std::string file = (dir / "bad.txt").string();
    // The 1.5 in the second line is no MIDI byte. The first event is kept, and the good third line
    // is not reached.
    ruvtest::write_file(file, "50 144 61 90;\n100 144 60 1.5;\n200 128 60 0;\n");
    Box seq(clock.make("seq"));
    ConsoleCapture capture;
    seq.message(0, "read", {A(file.c_str())});
    EXPECT_EQ(capture.texts(1), Texts{"bad MIDI file (truncated)"});
    EXPECT_EQ(capture.texts(0), Texts{"reading bad.txt"});  // the name the search found
    EXPECT_EQ(sequence(seq.obj()), (std::vector<std::vector<int>>{{50, 144, 61, 90}}));
    std::filesystem::remove_all(dir);
}

// What the file dialogs answer: the name, the folder and the type chosen, and the
// name and types a dialog was offered.
struct DialogChoice {
    std::string name;
    short path = 0;
    long type = 0;
    std::string proposed;
    std::vector<long> offered;
};
// The provider holds plain function pointers, which can carry no state, so the answer and the
// record of the request are shared here.
DialogChoice g_choice;

short choose(const dialog_request *request, char *name, short *path, long *type)
{
    // The name serves as both input and output, so the proposal must be copied before the answer
    // overwrites it.
    g_choice.proposed = name;
    // A negative count is taken as 0, which keeps the range from running backwards.
    g_choice.offered.assign(request->types, request->types + std::max<short>(request->count, 0));
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_choice.name.c_str());
    *path = g_choice.path;
    *type = g_choice.type;
    return 0;
}

TEST_F(Seq, DialogsChooseWhatIsReadWrittenAndDumped)
{
    const auto dir = ruvtest::scratch_folder("ruv-seq");
    dialog_provider provider{choose, choose, nullptr};
    dialog_setprovider(&provider);
    const long midi = long(RUV_FOURCC('M', 'i', 'd', 'i'));
    g_choice = {"chosen.midi", ruvtest::folder_id(dir), midi, {}, {}};
    Box seq(clock.make("seq"));
    record_two_notes(seq);
    seq.message(0, "write", {A(1)});
    EXPECT_EQ(g_choice.proposed, "Untitled.mid");
    EXPECT_EQ(g_choice.offered, (std::vector<long>{midi, long(FILETYPE_TEXT)}));
    // The dialog's answer gets ".mid" added just as a typed name does.
    ASSERT_TRUE(std::filesystem::exists(dir / "chosen.midi.mid"));

    g_choice.name = "chosen.midi.mid";
    Box back(clock.make("seq"));
    back.message(0, "read");
    EXPECT_EQ(sequence(back.obj()), sequence(seq.obj()));

    ConsoleCapture capture;
    g_choice.name = "gone.mid";
    back.message(0, "dump");
    EXPECT_EQ(capture.texts(0), Texts{"gone.mid: can't open"});
    // Taking the provider off keeps later tests from being answered by choose.
    dialog_setprovider(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
