// Parameter mappings: MIDI controllers, notes, pitch bend and computer keys driving
// the parameters of a top-level patcher. The mapping record, the source record of
// each registered source type, the table operations the controller, the canvas and
// the windows call, the source names of the two providers and the mapping functions
// of the event path.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Bits of a source's or a mapping's flags.
typedef uint32_t _parameter_map_flags;
enum {
    PARAMETER_MAP_FLAG_TRIGGER = 1,  // on/off triggers: trigger mode, no exponent or steps
    PARAMETER_MAP_FLAG_MIDI7 = 2     // 7-bit MIDI values: relative mode applies
};

// One mapping of a source to a parameter (by long name).
typedef struct _parameter_mapinfo {
    object *owner;    // the top-level patcher
    symbol *srctype;  // "midi" or "key"
    symbol *srcname;  // e.g. 7.ctrl.0.chan.midi, 0.modifiers.-2.code.key
    symbol *dstname;  // the parameter's long name
    double min;       // parameter value at source position 0
    double max;       // ... at position 1 (may be below min)
    double exponent;  // curve
    int64_t steps;    // quantisation of the position, 0 none
    _parameter_map_flags flags;
    char active;          // an inactive mapping ignores events
    int32_t relative;     // 0 off, 1 to 3
    int32_t trigger;      // 0 toggle, 1 momentary, 2 cycle, 3 retrigger
    int32_t pickup;       // 0 off, 1 pickup, 2 scale
    double pickupmemory;  // the source's previous position (written by the event path)
} _parameter_mapinfo;

typedef symbol *(*parameter_map_readablefn)(object *provider, symbol *name);
typedef long (*parameter_map_custommapfn)(object *provider, _parameter_mapinfo *mapping, double *out,
                                          double position);
typedef long (*parameter_map_isequalfn)(object *provider, symbol *stored, symbol *event);

// One registered source type.
typedef struct _parameter_map_source {
    object *provider;
    symbol *srctype;
    parameter_map_readablefn getreadablename;
    parameter_map_readablefn setreadablename;
    parameter_map_custommapfn custommap;  // may be null
    parameter_map_isequalfn isequal;      // may be null
    _parameter_map_flags flags;
    double rgb[3];
} _parameter_map_source;

// ---- start-up ----

RUV_API void parameter_map_init(void);
// The two key-name tables (made once).
RUV_API void parameter_map_symtab_init(void);

// ---- the table of a top-level patcher ----

RUV_API object *parameter_map_frompatcher(object *x, long create);
RUV_API object *parameter_map_initpatcher(object *patcher);
RUV_API void parameter_map_appendtodictionary(object *patcher, dictionary *d);
RUV_API void parameter_map_fromdictionary_direct(object *patcher, dictionary *d, long requirebox);
RUV_API long parameter_map_docreate_direct(object *patcher, dictionary *full);
RUV_API long parameter_map_dodelete_direct(object *patcher, dictionary *full);
RUV_API long parameter_map_doupdate_direct(object *patcher, dictionary *from, dictionary *to);
RUV_API long parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *dstname);
// list: a linklist of _parameter_mapinfo pointers (not owned), or null for all.
RUV_API long parameter_map_deletemaps(object *patcher, linklist *list);
RUV_API long parameter_map_active(object *patcher, _parameter_mapinfo *record, long on);
RUV_API long parameter_map_updatesrcdst(object *patcher, _parameter_mapinfo *record, symbol *text,
                                        long isdestination, _parameter_mapinfo **out);
RUV_API long parameter_map_updatemap(object *patcher, _parameter_mapinfo *record,
                                     _parameter_mapinfo *newrecord);
RUV_API long parameter_map_ismapped(object *patcher, symbol *srctype, symbol *dstname);
// rgb: room for three doubles (may be null).
RUV_API long parameter_map_ismapping(object *patcher, symbol **srctype, double *rgb);
RUV_API long parameter_map_mappingenabled(object *patcher, symbol *srctype, long on);
RUV_API object *parameter_map_showmappings(object *patcher);
RUV_API void parameter_map_setlearning_forparameter(object *patcher, symbol *longname);
RUV_API void parameter_map_savemappings(object *patcher, symbol *name);
RUV_API void parameter_map_loadmappings(object *patcher, symbol *name);
RUV_API long parameter_map_mapcount_forsource(object *patcher, symbol *srctype);
RUV_API long parameter_map_valueof_set(object *patcher, symbol *longname);
// A copy of the mapping stored under (srctype, dstname), for reading; 0 when found.
RUV_API long parameter_map_getmapping(object *patcher, symbol *srctype, symbol *dstname,
                                      _parameter_mapinfo *out);

// ---- records and their dictionary forms ----

RUV_API void parameter_mapinfo_init(_parameter_mapinfo *x);
// full: with "srctype" and "dstname".
RUV_API dictionary *parameter_mapinfo_todictionary(const _parameter_mapinfo *x, long full);
// 0 and *out filled, or -1 (no "srcname", no destination, no source type).
RUV_API long parameter_mapinfo_fromdictionary(object *owner, symbol *srctype, symbol *dstname, dictionary *d,
                                              _parameter_mapinfo *out);

// ---- the source registry ----

RUV_API long parameter_map_global_verify_srctype(symbol *srctype);
RUV_API symbol *parameter_map_global_getsrctype(long index);
RUV_API _parameter_map_source *parameter_map_global_getsource(symbol *srctype);
RUV_API symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname);
// Fills a source event and hands it to every table: its result bits, or 2 for an
// unregistered source type. flags -1: the source's own.
RUV_API long parameter_map_global_sourceevent_flags(symbol *srctype, symbol *srcname, void *report, long raw,
                                                    double position, long flags);

// ---- source names ----

RUV_API symbol *parameter_map_source_keycode_readablesym(long code, long modifiers);
RUV_API symbol *parameter_map_source_keycode_readablesym_old(long code);
RUV_API symbol *parameter_map_source_key_readablesym(const char *utf8text);
RUV_API symbol *parameter_map_source_key_fromreadablesym(symbol *name);
RUV_API long parameter_map_source_keycode_fromreadablesym(symbol *name);
// buffer: room for 32 bytes.
RUV_API void parameter_map_source_keycode_modstr(long modifiers, char *buffer);
RUV_API symbol *parameter_map_source_midi_getreadablename_type(symbol *name, const char *label,
                                                               const char *kind);
RUV_API symbol *parameter_map_source_midi_setreadablename_type(symbol *text, const char *label,
                                                               const char *kind);
RUV_API long parameter_map_source_key_newevent_keycode(long code, long modifiers, long down);
RUV_API long parameter_map_source_midi_newevent(void *report);

// ---- mapping functions ----

RUV_API double parameter_map_default_mapping(_parameter_mapinfo *x, double position);
RUV_API long parameter_map_default_trigger(_parameter_mapinfo *x, double *out, double position);

RUV_END_C
