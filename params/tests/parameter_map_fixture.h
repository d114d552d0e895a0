// A patcher with named parameters for the mapping tests, a recording stand-in for
// the MIDI ports the mappings open and send feedback to, and a scheduler of the
// patcher's own for the feedback clocks.
#pragma once

#include <string>
#include <vector>

#include "parameter_fixture.h"
#include "params/mappings/parameter_map_internal.h"
#include "ruv/parameter_map.h"
#include "ruv/sched.h"
#include "ruv/sysmidi.h"

namespace paramtest {

// What the mappings did with the MIDI ports: "open", and "send PORT STATUS D1 D2".
struct MidiRecord {
    std::vector<std::string> calls;
    // Output ports: mapping switch and channel offset of each.
    struct Port {
        long mapping, offset;
    };
    std::vector<Port> ports{{1, 0}, {0, 0}, {1, 16}};
};
MidiRecord &midi_record();
void install_recording_midi();
void remove_recording_midi();

class MapPatcher : public ParamPatcher {
public:
    // The controller's clock, which the tests move on.
    static double g_now;

protected:
    void SetUp() override;
    void TearDown() override;

    object *pat() { return reinterpret_cast<object *>(patcher_); }
    // A number parameter of that long name, type and range.
    object *named(const char *name, long type = PARAM_TYPE_FLOAT, double lo = 0, double hi = 1);
    double value(object *b) { return reinterpret_cast<Valued *>(owner(b))->value; }
    void set(object *b, double v)
    {
        atom a;
        atom_setfloat(&a, v);
        parameter_api_setvalue(pat(), S(longname(b).c_str()), 1, &a);
    }
    // A mapping's full form.
    static dictionary *full(const char *srctype, const char *srcname, const char *dst, double lo = 0,
                            double hi = 1);
    long create(const char *srctype, const char *srcname, const char *dst, double lo = 0, double hi = 1);
    bool mapped(const char *srctype, const char *dst)
    {
        return parameter_map_ismapped(pat(), S(srctype), S(dst));
    }
    _parameter_mapinfo mapping(const char *srctype, const char *dst)
    {
        _parameter_mapinfo m;
        parameter_mapinfo_init(&m);
        parameter_map_getmapping(pat(), S(srctype), S(dst), &m);
        return m;
    }
    std::string srcname(const char *srctype, const char *dst)
    {
        _parameter_mapinfo m = mapping(srctype, dst);
        return m.srcname ? m.srcname->name : "";
    }
    jpatchercontroller *controller()
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(pat()));
    }
    // The controller's clock jumps past the time in which like edits merge.
    void later() { g_now += 1000; }
    // Runs the test's scheduler to `ms` after its current time.
    void run_clocks(double ms);
    // A MIDI report to the event notifier.
    static void midi(unsigned char type, unsigned char d1, unsigned char d2, long channel = 0,
                     long letter = 0, const char *port = "in");
    static void key(long code, long modifiers, bool down = true);

    scheduler *sched_ = nullptr;
};

}  // namespace paramtest
