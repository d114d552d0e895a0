// The score follower "follow" on a scheduler the test advances: a score recorded into
// it (or read from a file), followed note by note with its look-ahead, time window,
// pending skipped notes and octave matching, "next", and "stop".
#include <filesystem>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "stepped_patcher.h"
#include "test_files.h"

using namespace builtins_test;

namespace {

// Drives a follower box by messages and compares what leaves its outlets with a shared text log,
// where "o0" is the left outlet with the score position and "o1" the right one with pitches. Time
// moves only when the clock is told to, so recorded spacings are exact. A follower test records or
// loads a score, sends "follow" with a start index, which itself reports that index, and then
// checks what each further pitch or message adds.
class Follow : public BuiltinsTest {
protected:
    SteppedPatcher clock;
    // Records the pitches into the follower, `gap` ms apart.
    void record(Box &f, std::vector<int> pitches, double gap = 50)
    {
        f.message(0, "record");
        for (int p : pitches) {
            f.send(0, p);
            // The clock moves after the last pitch too, so four notes at the default gap lie 0,
            // 50, 100 and 150 ms after the first, and "stop" comes at 200.
            clock.to(clock.now + gap);
        }
        f.message(0, "stop");
    }
};

TEST_F(Follow, FollowsWithLookAheadAndAbsorbsSkippedNotes)
{
    Box f(clock.make("follow"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f.outlets(), 2);
    EXPECT_EQ(f.inlets(), 1);
    EXPECT_EQ(f.assist(ASSIST_INLET, 0), " MIDI Pitch Input, Many Other Messages");
    EXPECT_EQ(f.assist(ASSIST_OUTLET, 0), " Number of Note In Score");
    EXPECT_EQ(f.assist(ASSIST_OUTLET, 1), " MIDI Pitch Output");
    record(f, {60, 62, 64, 65});
    EXPECT_TRUE(log().empty());
    f.message(0, "follow", {A(0)});
    EXPECT_EQ(log(), Texts{"o0 int 0"});
    Log::get().clear();
    f.send(0, 60);
    EXPECT_EQ(log(), Texts{"o0 int 1"});
    Log::get().clear();
    f.send(0, 64);  // 62 is skipped and pending
    // Both the skipped note and the matched one are counted, so the position moves from 1 through
    // 2 to 3.
    EXPECT_EQ(log(), (Texts{"o0 int 2", "o0 int 3"}));
    Log::get().clear();
    f.send(0, 62);  // absorbed
    EXPECT_TRUE(log().empty());
    f.send(0, 65);
    EXPECT_EQ(log(), Texts{"o0 int 4"});
}

TEST_F(Follow, AWrongNoteLeavesTheFollowerWhereItWas)
{
    Box f(clock.make("follow"));
    // The wide gap matters for 67: it comes 200 ms after 64, the second note ahead, while the
    // default 50 ms would put it only 100 ms after.
    record(f, {60, 62, 64, 65, 67}, 100);
    f.message(0, "follow", {A(0)});
    Log::get().clear();
    f.send(0, 50);
    EXPECT_TRUE(log().empty());
    f.send(0, 67);  // four notes ahead: beyond the look-ahead of 2 and 150 ms past it
    EXPECT_TRUE(log().empty());
    f.send(0, 60);
    EXPECT_EQ(log(), Texts{"o0 int 1"});
    Log::get().clear();
    f.message(0, "stop");
    f.send(0, 62);
    EXPECT_TRUE(log().empty());
    f.message(0, "follow", {A(1)});
    f.send(0, 62);
    // The log is not cleared after "follow", so its own report of index 1 comes first.
    EXPECT_EQ(log(), (Texts{"o0 int 1", "o0 int 2"}));
}

TEST_F(Follow, NextPlaysTheAwaitedNote)
{
    Box f(clock.make("follow"));
    ConsoleCapture capture;
    f.message(0, "next");
    EXPECT_EQ(capture.texts(1), Texts{"next: need to turn on follow"});
    record(f, {60, 62, 64, 65});
    f.message(0, "follow", {A(2)});
    EXPECT_EQ(log(), Texts{"o0 int 2"});
    Log::get().clear();
    f.message(0, "next");
    // The pitch leaves the right outlet before the position leaves the left one.
    EXPECT_EQ(log(), (Texts{"o1 int 64", "o0 int 3"}));
    Log::get().clear();
    f.message(0, "next");
    f.message(0, "next");
    // The second "next" finds no note left: it repeats position 4 without a pitch and posts "end
    // of score".
    EXPECT_EQ(log(), (Texts{"o1 int 65", "o0 int 4", "o0 int 4"}));
    EXPECT_EQ(capture.texts(0), Texts{"end of score"});
}

TEST_F(Follow, ArgumentsSetOctavesLookAheadAndWindow)
{
    const auto dir = ruvtest::scratch_folder("ruv-follow");
    const std::string score = (dir / "score.txt").string();
    {
        Box writer(clock.make("follow"));
        record(writer, {60, 62, 64});
        writer.message(0, "write", {A(score.c_str())});
    }
    ASSERT_TRUE(std::filesystem::exists(score));
    {
        // Look-ahead 0, window 0: only the next note matches.
        Box f(clock.make("follow", {A(score.c_str()), A(0), A(0)}));
        f.message(0, "follow", {A(0)});
        Log::get().clear();
        f.send(0, 62);
        EXPECT_TRUE(log().empty());
        f.send(0, 60);
        EXPECT_EQ(log(), Texts{"o0 int 1"});
    }
    Log::get().clear();
    {
        Box f(clock.make("follow", {A("-o"), A(score.c_str())}));
        f.message(0, "follow", {A(0)});
        Log::get().clear();
        // 72 is 12 semitones above the awaited 60, so only its octave differs.
        f.send(0, 72);
        EXPECT_EQ(log(), Texts{"o0 int 1"});
    }
    ConsoleCapture capture;
    Box bad(clock.make("follow", {A(3)}));
    Box third(clock.make("follow", {A(score.c_str()), A("x")}));
    Box fourth(clock.make("follow", {A(score.c_str()), A(1), A(2.5)}));
    const std::string reading = "reading score.txt";  // the name the search found
    // The numbers in these messages run one ahead of the atom list: "x" is the second atom but the
    // "third arg". The file is read before the later arguments are complained about, and 2.5 does
    // not pass as an integer.
    EXPECT_EQ(capture.texts(0), (Texts{"bad filename", reading, "third arg needs an integer", reading,
                                       "fourth arg needs an integer"}));
    std::filesystem::remove_all(dir);
}

TEST_F(Follow, PlaybackSendsOnlyPitches)
{
    Box f(clock.make("follow"));
    record(f, {60, 62});
    f.message(0, "start");
    clock.to(clock.now + 200);
    // The 200 ms cover both notes, and no position appears on the left outlet.
    EXPECT_EQ(log(), (Texts{"o1 int 60", "o1 int 62"}));
}

}  // namespace
