// The buffer collection made by class name, over the engine's "buffer~" and WAV files
// the tests write: sharing by name, folder reads with their completion and notices,
// empty buffers, item names another object holds, forwarding to buffers, the answers
// (lists, short names, the file dictionary), writing to a folder, and console texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/sndfile.h"
#include "wavecrate_support.h"

using namespace crate_test;
namespace fs = std::filesystem;

namespace {

// Drives collections by messages and checks the outcome through their typed answers, through
// probes that count "done" and "dirty" and keep notices, and through the console and engine logs.
// Symbols and the loaded bundle are shared by the whole process, so each test uses its own
// collection name and unbinds whatever it bound by hand. The engine log is emptied by reading it,
// so it is read just before and just after the message under test. Checks follow directly on the
// messages, which relies on the reads having completed by then.
class WaveCrate : public CrateTest {};

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The six atoms per item of "dump", one text per item.
std::vector<std::string> dump_rows(Crate &c)
{
    atom rv;
    // Starting from a null object makes a missing answer come out as no rows instead of an
    // uninitialised pointer.
    atom_setobj(&rv, nullptr);
    object_method_typed(c.obj(), S("dump"), 0, nullptr, &rv);
    std::vector<std::string> rows;
    auto *array = static_cast<atomarray *>(atom_getobj(&rv));
    if (!array) return rows;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    // The bound skips an incomplete group at the end: 12 or 13 atoms both give two rows, from 0
    // and from 6.
    for (long i = 0; i + 6 <= ac; i += 6) rows.push_back(text_of(6, av + i));
    // The rows are copies as text, so the array that holds the atoms can go now.
    object_free(array);
    return rows;
}

// The collection bound to the name, through the bundle's exported lookup.
object *crate_of(const char *name)
{
    const std::string file = std::string(RUV_BUNDLES_DIR) + "/wavecrate.rvq/wavecrate.so";
    // RTLD_NOLOAD gives a handle only if the bundle is already in the process, so the lookup asks
    // the same copy that made the collections.
    void *bundle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    using Lookup = object *(*)(symbol *);
    auto lookup = bundle ? reinterpret_cast<Lookup>(dlsym(bundle, "wavecrate_getobject")) : nullptr;
    // The value -1 marks a lookup that could not be made; a null would look like the valid answer
    // that no collection has the name.
    object *found = lookup ? lookup(S(name)) : reinterpret_cast<object *>(-1);
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back without
    // unloading the bundle in use.
    if (bundle) dlclose(bundle);
    return found;
}

}  // namespace

TEST_F(WaveCrate, OwnersOfOneNameShareOneCollectionAndOtherObjectsKeepTheirNames)
{
    ConsoleCapture console;
    Crate a("sharedcrate");
    ASSERT_NE(a.obj(), nullptr);
    Crate b("sharedcrate");
    // Both wrappers hold the same pointer and each frees it in its destructor, so the collection
    // has to survive the first of those calls.
    EXPECT_EQ(a.obj(), b.obj());
    EXPECT_EQ(crate_of("sharedcrate"), a.obj());
    EXPECT_EQ(crate_of("nocrate"), nullptr);

    Probe *other = new_probe();
    S("takenname")->thing = other;
    Crate refused("takenname");
    EXPECT_EQ(refused.obj(), nullptr);
    // The name is unbound before its object is freed, so the symbol is not left pointing at
    // released memory.
    S("takenname")->thing = nullptr;
    object_free(other);

    auto *none = object_new_typed(S("nobox"), S("wavecrate"), 0, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"name takenname in use", "missing name in WaveCrate constructor"}));
}

TEST_F(WaveCrate, AFolderReadLoadsItsOwnSoundFilesAndSendsDoneAfterTheLastBuffer)
{
    write_wav(dir_ / "kick.wav", 1, 4410);
    write_wav(dir_ / "snare.wav", 2, 22050, 22050);
    write_wav(dir_ / "hat.wav", 1, 441);
    write_wav(dir_ / "sub" / "deep.wav", 1, 100);
    ruvtest::write_file(dir_ / "notes.txt", "not a sound");

    Crate c("drums");
    ASSERT_NE(c.obj(), nullptr);
    Probe *client = new_probe();
    globalsymbol_reference(&client->ob, "drums", "wavecrate");
    Probe *target = new_probe();
    c.send("readfolder", "so", S(dir_.c_str()), target);

    EXPECT_EQ(target->done, 1);
    EXPECT_EQ(c.count(), 3);
    // Durations are frames over rate: 441 / 44100 is 10 ms, 4410 / 44100 is 100 ms and 22050 /
    // 22050 is 1000 ms. The file in "sub" and the text file get no row.
    EXPECT_EQ(sorted(dump_rows(c)),
              sorted({"1 drums.1 hat.wav 10.00 1 44100.00", "2 drums.2 kick.wav 100.00 1 44100.00",
                      "3 drums.3 snare.wav 1000.00 2 22050.00"}))
        << "(the order of the rows follows the folder; names and numbers are by file)";
    // 441 + 4410 frames of one channel and 22050 of two, four bytes a sample.
    EXPECT_EQ(c.size(), (441 + 4410 + 2 * 22050) * 4);
    EXPECT_EQ(std::count(client->heard->begin(), client->heard->end(), "child_modified"), 3);
    EXPECT_EQ(client->heard->front(), "count_will_change");

    // A later change of a buffer is forwarded but completes nothing.
    client->heard->clear();
    // Item 1 is the buffer of hat.wav; the atoms after the item number are the message it
    // receives, here "replace" with a file.
    c.send("send", "lss", 1L, S("replace"), S((dir_ / "snare.wav").c_str()));
    EXPECT_EQ(target->done, 1);
    EXPECT_EQ(*client->heard, std::vector<std::string>{"child_modified"});

    // A folder without sound files empties the collection without notices or done.
    const fs::path empty = dir_ / "sub" / "nothing";
    fs::create_directories(empty);
    ruvtest::write_file(empty / "readme.txt", "x");
    client->heard->clear();
    c.send("readfolder", "so", S(empty.c_str()), target);
    EXPECT_EQ(c.count(), 0);
    // The count stays at 1 although the target was passed again, because no buffer was loaded.
    EXPECT_EQ(target->done, 1);
    EXPECT_EQ(*client->heard, std::vector<std::string>{});

    // The client gives up its reference before it is freed, so the name keeps no pointer to it.
    globalsymbol_dereference(&client->ob, "drums", "wavecrate");
    object_free(client);
    object_free(target);
}

TEST_F(WaveCrate, ANameAnotherObjectHoldsIsPassedOverAndLaterItemsStillCome)
{
    ConsoleCapture console;
    Crate c("held");
    Probe *squatter = new_probe();
    S("held.1")->thing = squatter;
    c.send("appendempty", "l", 100L);
    c.send("appendempty", "l", 200L);
    // The first append finds "held.1" taken and uses 2, and the second uses 3. Skipping a number
    // is not reported as an error.
    EXPECT_EQ(c.answer("getbufferlist"), "held.2 held.3");
    EXPECT_EQ(console.texts(1), std::vector<std::string>{});
    S("held.1")->thing = nullptr;
    object_free(squatter);
}

TEST_F(WaveCrate, EmptyBuffersTakeTheirDurationAndAtMostFourChannelsAndAreDoneAtOnce)
{
    ConsoleCapture console;
    Crate c("empties");
    Probe *target = new_probe();
    // Eight channels are asked for and four are made, as the first row below shows.
    c.send("appendempty", "llo", 500L, 8L, target);
    EXPECT_EQ(target->done, 1);
    c.send("appendempty", "l", -10L);
    // The symbol in place of a duration counts as 0 with a warning, and 2.7 channels are cut to 2.
    // The buffer is still made and "done" still sent.
    c.send("appendempty", "sdo", S("wide"), 2.7, target);
    EXPECT_EQ(target->done, 2);
    EXPECT_EQ(dump_rows(c), (std::vector<std::string>{"1 empties.1 (undefined) 500.00 4 44100.00",
                                                      "2 empties.2 (undefined) 0.00 1 44100.00",
                                                      "3 empties.3 (undefined) 0.00 2 44100.00"}));
    // With only the target object there is no duration at all, which is an error, unlike the bad
    // duration above.
    c.send("appendempty", "o", target);
    EXPECT_EQ(console.texts(2), std::vector<std::string>{"wide: bad argument for message appendempty"});
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"missing argument for message appendempty"});
    object_free(target);
}

TEST_F(WaveCrate, SendReachesOneBufferOrEveryBuffer)
{
    ConsoleCapture console;
    Crate c("sends");
    for (int i = 0; i < 3; ++i) c.send("appendempty", "l", 10L);
    // Discards what making the buffers logged, so the next read holds only the forwarded messages.
    engine_log();
    // Item numbers start at 1, and 0 addresses every buffer in turn.
    c.send("send", "ls", 0L, S("set"));
    EXPECT_EQ(engine_log(), "set sends.1\nset sends.2\nset sends.3\n");
    // A bare number after the item needs no selector: 0.5 arrives as "float", and the 7 below as
    // "int".
    c.send("send", "ld", 3L, 0.5);
    EXPECT_EQ(engine_log(), "float sends.3 0.500000\n");
    c.send("send", "ll", 2L, 7L);
    EXPECT_EQ(engine_log(), "int sends.2 7\n");
    // An item number past the end reaches no buffer and adds no console error, as the two texts
    // expected at the end show.
    c.send("send", "ls", 9L, S("set"));
    EXPECT_EQ(engine_log(), "");
    // Both forms are refused: the item must be a number, and something to send must follow it.
    c.send("send", "sl", S("one"), 1L);
    c.send("send", "l", 1L);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{"wrong argument(s) for message \"send\"",
                                                          "wrong argument(s) for message \"send\""}));
}

TEST_F(WaveCrate, AnswersNameItemsByShortNameAndFile)
{
    write_wav(dir_ / "drums" / "kick.wav", 1, 441);
    Crate c("answers");
    // An empty collection gives no array at all, which the helper reads as "none".
    EXPECT_EQ(c.answer("getshortname"), "none");
    c.send("append", "s", S((dir_ / "drums" / "kick.wav").c_str()));
    c.send("appendempty", "ll", 250L, 2L);
    EXPECT_EQ(c.answer("getshortname"), "answers.1 kick answers.2 (undefined)");
    EXPECT_EQ(c.answer("getbufferlist"), "answers.1 answers.2");

    atom rv;
    object_method_typed(c.obj(), S("getbufferfile"), 0, nullptr, &rv);
    auto *d = static_cast<dictionary *>(atom_getobj(&rv));
    ASSERT_NE(d, nullptr);
    symbol *file = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("answers.1"), &file), 0);
    EXPECT_EQ(file, S("kick.wav"));
    dictionary *sub = nullptr;
    // A buffer without a file has a dictionary as its entry, holding duration and channels, where
    // a loaded one has the file's name.
    ASSERT_EQ(dictionary_getdictionary(d, S("answers.2"), reinterpret_cast<object **>(&sub)), 0);
    double duration = 0;
    atom_long channels = 0;
    dictionary_getfloat(sub, S("duration"), &duration);
    dictionary_getlong(sub, S("channels"), &channels);
    EXPECT_DOUBLE_EQ(duration, 250.0);
    EXPECT_EQ(channels, 2);
    object_free(d);

    {
        // A capture in its own scope sees just the output of "print". The buffer without a file
        // leaves its two file fields empty, hence the two trailing spaces.
        ConsoleCapture console;
        c.send("print");
        EXPECT_EQ(console.texts(), (std::vector<std::string>{"Number of items: 2",
                                                             "answers.1 kick.wav kick.wav", "answers.2  "}));
    }

    Probe *patcher = new_probe();
    // The probe takes the patcher's place and is told "dirty" only when the clear removed
    // something.
    c.send("clear", "o", patcher);
    EXPECT_EQ(patcher->dirty, 1);
    EXPECT_EQ(c.count(), 0);
    c.send("clear", "o", patcher);  // nothing left: no dirty
    EXPECT_EQ(patcher->dirty, 1);
    object_free(patcher);
}

TEST_F(WaveCrate, WritingToAFolderNamesFilesAfterTheirFileOrTheirBuffer)
{
    ConsoleCapture console;
    write_wav(dir_ / "in" / "a.wav", 2, 300);
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    Crate c("bank");
    c.send("writetofolder", "s", S(out.c_str()));
    // Having nothing to write is a warning, while the wrong argument and the path that is no
    // folder below are errors.
    EXPECT_EQ(console.texts(2), std::vector<std::string>{"no buffer~ to write"});
    c.send("append", "s", S((dir_ / "in" / "a.wav").c_str()));
    c.send("appendempty", "l", 100L);
    c.send("writetofolder", "s", S(out.c_str()));
    _sndfileinfo info{};
    ASSERT_EQ(soundfile_info((out / "a.wav").c_str(), 0, 0, &info), 0);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 300);
    // The empty buffer has no file name to reuse, so its own name is taken; 100 ms at 44100 Hz are
    // 4410 frames.
    ASSERT_EQ(soundfile_info((out / "bank.2.wav").c_str(), 0, 0, &info), 0);
    EXPECT_EQ(info.frames, 4410);

    c.send("writetofolder", "l", 3L);
    c.send("writetofolder", "s", S((dir_ / "in" / "a.wav").c_str()));
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"wrong argument for message \"writetofolder\"",
                                        (dir_ / "in" / "a.wav").string() + ": not a folder"}));
}

TEST_F(WaveCrate, BadFoldersAndFilesSayWhatWentWrong)
{
    ConsoleCapture console;
    write_wav(dir_ / "one.wav", 1, 10);
    Crate c("badinput");
    c.send("readfolder", "s", S((dir_ / "one.wav").c_str()));
    c.send("append", "s", S((dir_ / "missing.wav").c_str()));
    // Neither failure leaves an item behind.
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{(dir_ / "one.wav").string() + " is not a Folder",
                                        "couldn't find " + (dir_ / "missing.wav").string()}));
}

TEST_F(WaveCrate, FreeingTellsTheClientsAndReleasesTheName)
{
    Probe *client = new_probe();
    {
        Crate c("going");
        globalsymbol_reference(&client->ob, "going", "wavecrate");
        c.send("appendempty", "l", 10L);
        // Shows that the item's name is bound while the collection lives, so the null check after
        // the scope proves a release.
        EXPECT_NE(S("going.1")->thing, nullptr);
    }
    // The collection was freed at the closing brace while the client was still attached, so its
    // farewell is the last notice heard.
    EXPECT_EQ(client->heard->back(), "wavecrate_free");
    EXPECT_EQ(S("going")->thing, nullptr);
    EXPECT_EQ(S("going.1")->thing, nullptr);
    globalsymbol_dereference(&client->ob, "going", "wavecrate");
    object_free(client);
}
