// The non-real-time audio driver "ad_offline": made only while the engine allows it,
// dummies that own nothing, its lists, options and channels, the pending vector size
// handed to the engine once the preferences are in, and processing on the main thread
// vector by vector, or one vector per request in passive mode.
#include <gtest/gtest.h>

#include "audio_driver_world.h"
#include "gui_display.h"
#include "media/midi/direct_call.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using drivertest::record;

namespace {

// Each test gets a freshly loaded engine and at most one driver in d_. The driver has to be freed
// while the engine is still loaded, which fixes the order of steps in TearDown.
class AdOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(audioengine_load(), 0);
        ASSERT_TRUE(drivertest::load_driver("ad_offline"));
        // The returned text is dropped on purpose: tests compare the log as a whole, so entries
        // from loading must not be left in it.
        drivertest::engine_log();
        record().calls = 0;
        record().level = 0;
    }
    void TearDown() override
    {
        // Processing goes off before the driver is freed, so no pass is wanted from an object that
        // is going away. The null test covers tests that never made a driver or whose SetUp
        // failed.
        drivertest::set_dspstate(false);
        if (d_) object_free(d_);
        d_ = nullptr;
        audioengine_unload();
    }
    // Makes a real driver by passing one argument, since a call with none yields a dummy. The
    // process hook is then replaced by the recorder, so record().calls counts the passes the
    // driver makes.
    _adobj *make()
    {
        atom a;
        atom_setlong(&a, 1);
        d_ = drivertest::new_driver("ad_offline", 1, &a);
        if (d_) d_->process = drivertest::record_process;
        return d_;
    }
    void send(const char *selector, long value)
    {
        atom a;
        atom_setlong(&a, value);
        typedmess(d_, gensym(selector), 1, &a);
    }
    // A negative index means the message takes no index and gets only the address for its answer.
    // The starting value of -99 is returned if the method writes nothing, so a missing answer
    // cannot pass for 0 or 1.
    long get(const char *selector, long index = -1)
    {
        long value = -99;
        if (index < 0)
            ruv::direct_call_void(d_, gensym(selector), &value);
        else
            ruv::direct_call_void(d_, gensym(selector), index, &value);
        return value;
    }

    _adobj *d_ = nullptr;
};

TEST_F(AdOffline, MadeOnlyWhileTheEngineAllowsAndDummiesOwnNothing)
{
    atom a;
    atom_setlong(&a, 1);
    // The last argument withholds the engine's permission. The other arguments match those in
    // make(), so the refusal alone explains the null result.
    EXPECT_EQ(drivertest::new_driver("ad_offline", 1, &a, false), nullptr);
    _adobj *dummy = drivertest::new_driver("ad_offline", 0, nullptr);
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->dummy, 1);
    EXPECT_EQ(dummy->inbufs, nullptr);
    object_free(dummy);
    ASSERT_TRUE(make());
    EXPECT_EQ(d_->dummy, 0);
    EXPECT_EQ(d_->numinputs, 4);
    EXPECT_EQ(d_->numoutputs, 4);
    EXPECT_EQ(d_->bufsize, 8192);
    // The vector size starts out equal to the buffer size.
    EXPECT_EQ(d_->vs, 8192);
    EXPECT_EQ(d_->sr, 44100);
    // Every input is the one silent block; outputs are aligned blocks of their own.
    EXPECT_EQ(d_->inbufs[0], d_->inbufs[3]);
    EXPECT_EQ(d_->inbufs[2][100], 0.0);
    EXPECT_NE(d_->outbufs[0], d_->outbufs[1]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d_->outbufs[2]) % 32, 0u);
}

TEST_F(AdOffline, ListsOptionsAndChannels)
{
    ASSERT_TRUE(make());
    long rates[16] = {}, count = 0;
    // The driver fills the caller's array and writes the number of entries to count; only that
    // many are compared, here 6 of 16 places.
    ruv::direct_call_void(d_, gensym("srchoices"), rates, &count);
    EXPECT_EQ(std::vector<long>(rates, rates + count),
              (std::vector<long>{22050, 32000, 44100, 48000, 96000, 192000}));
    long sizes[16] = {};
    ruv::direct_call_void(d_, gensym("vschoices"), sizes, &count);
    EXPECT_EQ(std::vector<long>(sizes, sizes + count),
              (std::vector<long>{32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    EXPECT_EQ(get("numoptions"), 1);
    // The index is not looked at: 0, 1 and 7 give the same answer, both before and after the
    // option is switched on.
    for (long index : {0L, 1L, 7L}) EXPECT_EQ(get("getoption", index), 0) << index;
    send("passivemode", 1);
    for (long index : {0L, 1L, 7L}) EXPECT_EQ(get("getoption", index), 1) << index;

    symbol *choices[4] = {};
    // The zeroed record makes the first check below meaningful: index 1 lies past the only option,
    // so label must still be null afterwards. The choices array belongs to the caller and has to
    // be attached before the call.
    _optiondefblk def{};
    def.choices = choices;
    ruv::direct_call_void(d_, gensym("defoption"), 1L, &def);
    EXPECT_EQ(def.label, nullptr);
    ruv::direct_call_void(d_, gensym("defoption"), 0L, &def);
    EXPECT_STREQ(def.label->name, "Passive Mode");
    EXPECT_STREQ(def.message->name, "passivemode");
    EXPECT_EQ(def.worda, 1);
    EXPECT_EQ(def.wordb, 1);
    ASSERT_EQ(def.choicecount, 2);
    EXPECT_STREQ(choices[1]->name, "On");

    _chandefblk chan{};
    // Channel indexes count from zero while names and numbers count from one, so index 2 gives
    // "Output 3". The second number picks the direction: 0 for outputs, 1 for inputs.
    ruv::direct_call_void(d_, gensym("defchan"), 2L, 0L, &chan);
    EXPECT_STREQ(chan.name->name, "Output 3");
    EXPECT_EQ(chan.number, 3);
    EXPECT_EQ(chan.wordc, 4);
    ruv::direct_call_void(d_, gensym("defchan"), 0L, 1L, &chan);
    EXPECT_STREQ(chan.name->name, "Input 1");

    long rate = 96000;
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    float sr = 0;
    ruv::direct_call_void(d_, gensym("getsr"), &sr);
    EXPECT_EQ(sr, 96000.0f);
    symbol *name = nullptr;
    long flags = -1;
    ruv::direct_call_void(d_, gensym("driverinfo"), &name, &flags);
    EXPECT_STREQ(name->name, "NonRealTime");
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(get("audiothreadismainthread"), 1);

    binbuf *b = binbuf_new();
    ruv::direct_call_void(d_, gensym("saveprefs"), b);
    EXPECT_EQ(drivertest::binbuf_text(b), "#AD version 1;\r");
    object_free(b);
}

TEST_F(AdOffline, PendingVectorSizeGoesToTheEngineOnceThePreferencesAreIn)
{
    ASSERT_TRUE(make());
    send("version", 1);
    long vs = 512;
    ruv::direct_call_void(d_, gensym("setvs"), &vs);
    // The main loop has not run since the driver was made, so the size is only held back and both
    // fields keep their old 8192.
    EXPECT_EQ(d_->vs, 8192);
    EXPECT_EQ(d_->bufsize, 8192);
    ruvtest::run_loop(50);
    EXPECT_EQ(drivertest::engine_log(), "iovs 512\n");
    // From now on a size takes effect at once.
    ruv::direct_call_void(d_, gensym("setvs"), &vs);
    EXPECT_EQ(d_->vs, 512);
    EXPECT_EQ(d_->bufsize, 512);
}

TEST_F(AdOffline, ProcessesVectorsOnTheMainThread)
{
    ASSERT_TRUE(make());
    long vs = 64;
    // Running the loop first gets the driver past the stage where a size is held back, so the 64
    // set next applies at once and shows up as the frame count of each pass.
    ruvtest::run_loop(20);
    ruv::direct_call_void(d_, gensym("setvs"), &vs);
    drivertest::set_dspstate(true);
    ruv::direct_call_void(d_, gensym("start"));
    // Passes need the main loop to turn, so the wait runs it until more than ten have been
    // recorded or 3000 ms are over.
    EXPECT_TRUE(ruvtest::run_loop_until([] { return record().calls > 10; }, 3000));
    EXPECT_EQ(record().frames, 64);
    // Switching processing off ends the passes.
    drivertest::set_dspstate(false);
    // A pass that was already due may still run here. Only after this is the count taken, and it
    // must then stay the same for 50 ms.
    ruvtest::run_loop(30);
    long calls = record().calls;
    ruvtest::run_loop(50);
    EXPECT_EQ(record().calls, calls);
}

TEST_F(AdOffline, PassiveModeProcessesOneVectorPerRequest)
{
    ASSERT_TRUE(make());
    send("passivemode", 1);
    drivertest::set_dspstate(true);
    ruv::direct_call_void(d_, gensym("start"));
    ruvtest::run_loop(50);
    // Processing is on and the driver started, yet 50 ms of loop time bring no pass: in passive
    // mode starting alone is not enough.
    EXPECT_EQ(record().calls, 0);
    // The loop runs after each request and the total is checked every time, so it must go 1, 2, 3,
    // with neither a missed nor an extra pass.
    for (long i = 1; i <= 3; ++i) {
        typedmess(d_, gensym("bufferready"), 0, nullptr);
        ruvtest::run_loop(20);
        EXPECT_EQ(record().calls, i);
    }
    drivertest::set_dspstate(false);
    // A request made while processing is off adds nothing, so the total stays at 3.
    typedmess(d_, gensym("bufferready"), 0, nullptr);
    ruvtest::run_loop(20);
    EXPECT_EQ(record().calls, 3);
}

}  // namespace
