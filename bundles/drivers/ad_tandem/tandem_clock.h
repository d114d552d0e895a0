// The mixer's transport as the program's clock source "rewire": its answers read the
// synchronisation record the link server keeps bound, and the notice the server sends
// the source's transports before each block tells them what changed.
#pragma once

#include "bundles/drivers/tandemlink/tandemlink.h"
#include "ruv/itm.h"

namespace adtandem {

// What the last notice told, so that the next one carries only the changes.
struct NoticeState {
    char synced;  // clear until the first notice after audio starts
    long laststate;
    double lastspq;
    double lastquarters;
    itm_timesignature signature;
};

// Makes the source and gives it its answers (once, at load).
void clock_setup();

// Quarter notes per minute at a rate: 0 while the record gives no quarter-note length.
double tempo_of(const _linksync *sync, double sr);

// Starts the notices afresh: the next one tells everything.
void notice_reset(NoticeState &state);
// Tells the source's transports what changed since the last notice, at rate `sr`.
void notice_send(NoticeState &state, const _linksync *sync, double sr);

// The bound synchronisation record, null while no server runs.
const _linksync *bound_sync();

// The driver instance's rate, 44100 without an instance (defined by the driver).
double instance_samplerate();

}  // namespace adtandem
