// The head every MIDI input and output object begins with, and the routines they
// share: the argument parser, the set-up that binds an object to its port (or to
// every port by channel, or to a hosted device's port), the port messages, menus,
// attribute and notices.
#pragma once

#include "ruv/core.h"
#include "ruv/internals.h"
#include "ruv/sysmidi.h"

RUV_BEGIN_C
// The second-stage constructor of a class: (port id, first number, second number,
// count of numeric arguments, letter, found).
typedef void *(*midi_ctor)(long portid, long t, long v, short count, short letter, short found);

// Resolves the box arguments and calls the constructor; null (after "%s: bad
// argument") for a number that is not an integer.
RUV_API void *getmidiargs(midi_ctor ctor, long isinput, const char *classname, long argc, atom *argv);

// Binds a MIDI object (its head, below) after allocation; t is the number the class
// takes as its channel.
RUV_API void midicommon_setup(void *x, long portid, long t, long letter, long found, long isinput);
// A hosted object without a port asks its host for one.
RUV_API void midicommon_getport(void *x);
RUV_END_C

namespace ruv::midi {

struct MidiCommon {
    object ob;
    object *host;        // a hosted device's interface, or null
    midiportinfo *port;  // null: every port by channel
    through *bus;        // inputs only
    int64_t isinput;
    int64_t portid;  // the bound port's id plus 1, or 0
    int16_t chan;    // 0 any; else a channel in the common numbering
    int16_t abbrev;
    int16_t savedabbrev;  // the letter typed, kept while no port has it
    char enabled;
    scheduler *sched;  // the scheduler the input listens on
    void *obex;
};

// The second-stage constructor of one kind of a family: New(K, port id, ...).
template <auto New, auto K>
void *midi_ctor_for(long portid, long t, long v, short count, short letter, short found)
{
    return New(K, portid, t, v, count, letter, found);
}

// Unbinds an input from its bus.
void midicommon_free(MidiCommon *x);

// Binds to a port (and its letter); false when there is none.
bool midicommon_bind(MidiCommon *x, midiportinfo *p, long letter);

// What every MIDI class answers: "port" and any other selector as a port name,
// "enable", "dblclick", the context menu, the notices of its direction and the
// "name" attribute.
void midicommon_addmethods(ruvclass *c, long isinput);

// Makes the class "midi_listener" (the listener of a bus of MIDI objects) if it is
// still to be made: at the first listener, or when the name is looked up.
void midi_listener_makeclass(void);

// The bus an input class listens on ("##stdin_notein##", "##midiin_sysexin##"...),
// made when the class is registered.
through *midicommon_bus(const char *classname);

}  // namespace ruv::midi

// The packet dispatcher's hand-overs to the input buses.
RUV_BEGIN_C
// Kind 1 real-time, 2 raw, 3 system-exclusive: the bytes, copied, to that bus.
RUV_API void midiin_sendinput(long kind, struct _scheduler *s, midiportinfo *state, midiportinfo *port,
                              unsigned char *bytes, long count);
// The channel message at the position: to the event notifier when the port reports
// to the mappings, then to the bus of its class.
RUV_API void stdin_sendinput(struct _scheduler *s, midiportinfo *state, midiportinfo *port, long position);
RUV_END_C
