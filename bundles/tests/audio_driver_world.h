// What the audio driver tests share: loading a driver bundle from the audio drivers'
// folder, the engine stand-in's control object and its log, and a process function
// that records each call.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/object.h"

namespace drivertest {

// Loads the bundle NAME.rvq of share/ruv/ad once; false when it is not there.
bool load_driver(const char *name);

// A driver made by class name in the "box" namespace while "#DI2" is bound (as the
// engine does), with the given atoms; null when the driver makes none.
_adobj *new_driver(const char *name, long argc, atom *argv, bool bound = true);

// The engine stand-in: its processing state and what its control object was told
// since the last call, one message a line.
void set_dspstate(bool on);
std::string engine_log();

// The text form of a binbuf.
std::string binbuf_text(binbuf *b);

// Counts process calls and the vector length of the last one; writes `level` to
// every output buffer.
struct ProcessRecord {
    std::atomic<long> calls{0};
    std::atomic<long> frames{0};
    std::atomic<long> flagged{0};  // calls that saw the engine's process flag raised
    double level = 0;
};
ProcessRecord &record();
void record_process(_adobj *driver, long n);

}  // namespace drivertest
