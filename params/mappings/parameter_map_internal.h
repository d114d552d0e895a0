// The records behind the parameter mappings: the mapping table of a top-level
// patcher, the source registry, the source event, the feedback records, and the
// steps the files of the mappings ask of each other.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "params/mappings/map_lookup_cache.h"
#include "ruv/atom.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/parameter_map.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/systhread.h"

namespace params::mappings {

constexpr double kEpsilon = 2.220446049250313e-16;

// The destinations one source name drives, in the order they were mapped.
using Destinations = std::vector<symbol *>;

// The mappings of one source type: records by destination (owned) in insertion
// order, and the index from source name to destinations.
struct SourceMaps {
    symbol *srctype = nullptr;
    std::vector<symbol *> order;
    std::unordered_map<symbol *, std::unique_ptr<_parameter_mapinfo>> records;
    std::unordered_map<symbol *, Destinations> index;
};

struct Outgoing;

struct Table {
    object ob;
    void *obex;
    object *patcher;
    object *hub;                                      // attached to once a mapping needs it
    std::vector<std::unique_ptr<SourceMaps>> *types;  // in the order the types first came
    systhread_rwlock lock;
    qelem *update;
    char learning;
    symbol *learntype;
    std::unordered_map<symbol *, Outgoing *> *feedback;
    std::mutex *feedbackguard;
    LookupCache<symbol, Destinations> *cache;
    std::unordered_map<object *, symbol *> *listened;  // mapped parameters and their names
    std::mutex *listenguard;
    // The count of "midi" mappings, written under the write lock and read without a
    // lock (only through std::atomic_ref): a value change of a table without any has
    // no feedback to look for.
    int64_t midi_records;
};

// The source event handed to every table.
struct SourceEvent {
    symbol *srctype;
    symbol *srcname;
    void *report;  // midi_eventnotification for MIDI, null for keys
    atom raw;
    double position;
    _parameter_map_source *source;
    _parameter_map_flags flags;
    int32_t result;
};

// A feedback record of one destination.
struct Outgoing {
    object ob;
    ruv_clock *clock;
    _parameter_mapinfo mapping;
    unsigned char bytes[3];
    int64_t channel;
    symbol *portname;
    int16_t portabbrev;
    Table *table;
};

// What the mappings need of the MIDI manager: open the ports, count and find the
// output ports with their mapping switch and channel offset, send bytes.
struct MidiPorts {
    void (*openports)();
    long (*numoutports)();
    // The output port at index, or null; *mapping and *offset filled when found.
    void *(*outport)(long index, long *mapping, long *offset);
    long (*sendbytes)(void *port, long b1, long b2, long b3);
};
// The ports in use (the MIDI manager unless replaced, as tests and benchmarks do);
// null restores the manager.
RUV_API const MidiPorts &midi_ports();
RUV_API void set_midi_ports(const MidiPorts *ports);

symbol *S(const char *text);
Table *table_of(object *x, bool create);
// Counts the tables made and freed (from 1), so that a caller may keep the table it
// found for a patcher until the count moves.
RUV_API uint64_t table_changes();
bool is_table(object *x);

// ---- the table (parameter_map.cpp) ----

SourceMaps *source_maps(Table *t, symbol *srctype, bool create);
_parameter_mapinfo *lookup_dst(Table *t, symbol *srctype, symbol *dstname);
Destinations *getsrcdict(Table *t, symbol *srctype, symbol *srcname);
long insert(Table *t, const _parameter_mapinfo &record, bool lock);
long remove(Table *t, const _parameter_mapinfo &record, bool lock);
void clear(Table *t);
void set_update(Table *t);
void rdlock(Table *t);
void rdunlock(Table *t);
void wrlock(Table *t);
void wrunlock(Table *t);
// Every view of every patcher of the table's hierarchy.
void each_view(Table *t, void (*fn)(object *view, void *data), void *data);
long enablemapping(Table *t, symbol *srctype, long on);

// ---- edits (parameter_map_edits.cpp) ----

long create(Table *t, const _parameter_mapinfo &prototype);
long docreate(Table *t, const _parameter_mapinfo &record);
long remove_edit(Table *t, const _parameter_mapinfo &record, bool update);
object *controller_of(Table *t);

// ---- the registry (parameter_map_global.cpp) ----

object *registry();
void registry_init();

// ---- source names (parameter_map_sources.cpp) ----

void sources_init();
object *midi_provider();
object *key_provider();
ruvclass *midi_provider_class();
ruvclass *key_provider_class();
symbol *midi_getreadablename(object *, symbol *name);
symbol *midi_setreadablename(object *, symbol *text);
long midi_custommap(object *, _parameter_mapinfo *mapping, double *out, double position);
long midi_isequal(object *, symbol *stored, symbol *event);
symbol *key_getreadablename(object *, symbol *name);
symbol *key_setreadablename(object *, symbol *text);
long key_custommap(object *, _parameter_mapinfo *mapping, double *out, double position);
// The layout character of a native key code, or 0.
unsigned short getStringForKey(long code);

// ---- events (parameter_map_events.cpp) ----

long event(Table *t, SourceEvent *e);
void events_init();
// The remembered control change is forgotten (tests start from a clean state).
RUV_API void forget_controller();

// ---- feedback (parameter_map_feedback.cpp) ----

// The destination whose value an incoming MIDI event is setting on this thread; its
// feedback is armed by the event, not by the value change.
struct Arming {
    Table *table = nullptr;
    symbol *destination = nullptr;
};
extern thread_local Arming t_arming;

void feedback_init();
void arm_after_event(Table *t, SourceEvent *e, const _parameter_mapinfo &record);
void feedback_process(Table *t, symbol *longname);
// parameter_map_valueof_set for a patcher whose table the caller keeps in *table,
// found at the count of table changes in *changes. One thread only.
RUV_API void valueof_set_kept(object *patcher, symbol *longname, void **table, uint64_t *changes);
void feedback_free(Table *t);
// The messages of a destination's feedback now: up to two of three bytes each.
long feedback_calculate(Outgoing *o, unsigned char out[2][3]);
void feedback_tick(Outgoing *o);

// ---- the box (parameter_map_box.cpp) ----

void box_init();

// Hit and miss counts of a table's lookup cache (benchmarks).
RUV_API void cache_counts(object *table, uint64_t *hits, uint64_t *misses);
void table_init();

}  // namespace params::mappings
