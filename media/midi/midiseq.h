// The sequencer's record and routines. The score follower begins its own record with
// these fields and installs the routines as its methods, so they touch nothing else.
#pragma once

#include <cstdint>

#include "ruv/core.h"
#include "ruv/outlet.h"
#include "ruv/sched.h"

struct t_midiseq {
    object ob;
    outlet *out;         // every byte of an event when playing
    outlet *bangout;     // end of playback
    int64_t tickcount;   // ticks since playback started
    int64_t lasttick;    // logical time of the previous tick, whole ms
    double syncmode;     // 0 internal clock, -1 external ticks
    ruv_clock *clock;    // runs midiseq_clk
    double recordstart;  // logical time (ms) recording or appending began
    symbol *filename;    // creation argument, or null
    char playing;
    char recording;
    char following;  // the score follower's; stop clears it
    char insysex;
    object *events;       // the "jmidifile" event list
    int64_t index;        // the event playback examines next
    double timescale;     // event-time differences to clock delays
    double position;      // sequence time playback has reached, ms
    double appendoffset;  // added to every recorded byte's time, ms
};

// Fills the shared fields of a new record: the outlets given, the clock, the event list.
void midiseq_setup(t_midiseq *x, outlet *out, outlet *bangout);

void midiseq_clk(t_midiseq *x);
void midiseq_start(t_midiseq *x, atom_long rate);
void midiseq_bang(t_midiseq *x);
void midiseq_stop(t_midiseq *x);
void midiseq_record(t_midiseq *x);
void midiseq_append(t_midiseq *x);
void midiseq_int(t_midiseq *x, atom_long byte);
void midiseq_delay(t_midiseq *x, atom_long ms);
void midiseq_print(t_midiseq *x);
void midiseq_dump(t_midiseq *x);
// "read" and "write", run on the main thread.
void midiseq_rw(t_midiseq *x, symbol *selector, long argc, atom *argv);
// The "read" and "write" messages: handed to the main thread.
void midiseq_read(t_midiseq *x, symbol *selector, long argc, atom *argv);
void midiseq_write(t_midiseq *x, symbol *selector, long argc, atom *argv);
// 0 when a file of a known type was found (whatever its reader then said), else 1.
long midiseq_locate(t_midiseq *x, const char *name);
void midiseq_free(t_midiseq *x);
