// What the MIDI manager's files share: the manager record, its symbols, and the
// steps of the manager that more than one file takes (port lists, notices, the
// preferences of a driver).
#pragma once

#include "ruv/core.h"
#include "ruv/sysmidi.h"

namespace ruv::midi {

struct Manager {
    object ob;
    linklist *drivers;  // driver objects in the order they were added
    linklist *inports;  // port records in creation order
    linklist *outports;
    short opened;  // the drivers were asked to open their ports
};

// The one manager, or null before start-up and after quit.
Manager *manager();

inline linklist *ports(Manager *m, long isinput)
{
    return isinput ? m->inports : m->outports;
}

// The port at that list position (marked ports counted), or null.
midiportinfo *port_at(Manager *m, long index, long isinput);
long port_count(Manager *m, long isinput);

// The first port of the direction whose field passes the test; null when none does.
template <typename Test>
midiportinfo *find_port(long isinput, Test test)
{
    Manager *m = manager();
    if (!m) return nullptr;
    for (long i = 0, n = port_count(m, isinput); i < n; ++i)
        if (midiportinfo *p = port_at(m, i, isinput); p && test(p)) return p;
    return nullptr;
}

// The notice with the port to every box object that answers it.
void notify_objects(midiportinfo *port, long isinput, symbol *message);
// After the notices of a deletion: MIDI objects outside every patcher still bound to
// the port let it go too (midicommon.cpp).
void forget_port(midiportinfo *port);

// The driver's preferences file: read when the driver is added, written at quit. A
// caller that adds several drivers gives the preferences folder it looked up once
// (0: the folder is looked up here).
void read_driver_prefs(object *driver, short folder = 0);
void write_driver_prefs(Manager *m, object *driver);

// While a preferences file is read, a port it asks for that exists already is no fault.
void set_reading_prefs(bool on);

// The driver's name, or the empty symbol.
symbol *driver_name(object *driver);

// Calls a driver method found with getfn; false (after the kernel's report) when the
// driver lacks it.
method driver_method(object *driver, const char *selector);

}  // namespace ruv::midi
