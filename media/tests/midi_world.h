// The MIDI system the media tests share: started once for the whole program, with the
// loopback driver bundle in a "mididrivers" folder of the search path and a real
// preferences file for it written before the manager reads it. Each test starts from
// the same port settings, and can play bytes through the driver's thread and poll
// the scheduler until they have been dispatched.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objects/tests/builtins_support.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "test_files.h"

namespace miditest {

// What the manager held right after it read the preferences file at start-up.
struct AtStart {
    long in2_abbrev = -1, in2_offset = -1, out1_enabled = -1, in1_mapping = -1, remembered = -1;
    long bymanager = -1, drivers = 0;
    // Before the manager existed.
    long numinports = -1, numoutports = -1, inchans = -1, outchans = -1;
    bool made_without_manager = false;
    std::vector<std::string> spied;  // what the preferences delivered elsewhere
};

AtStart &at_start();

// The loopback driver, or null when the manager found none.
object *driver();

midiportinfo *in(int n);
midiportinfo *out(int n);

// Plays the bytes on input port n from the driver's thread, waits until the thread
// has queued them and polls the scheduler until the ring is empty.
void play(int n, std::vector<long> bytes);
// Dispatches what waits in the ring.
void drain();
// The sends the driver saw since the last call, five numbers each: the output port
// (1 or 2), the count and the three bytes.
std::vector<long> sent();

// Ports back to their default settings; ports made on request are deleted.
void reset_ports();

class MidiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace miditest
