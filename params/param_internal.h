// The records of the parameter system and what its files share: the parameter
// object, the hub, the pre-made symbols, and the steps one file asks of another.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "params/param_sets.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/parameter.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/systhread.h"

namespace params {

struct ParamObject {
    object ob;
    void *obex;
    object *owner;
    char enabled;
    int32_t type;
    char type_enable;
    atom_long order;
    atom_long index;
    char linknames;
    symbol *longname;
    symbol *shortname;
    double mmin, mmax;
    atom *enumv;
    atom_long enumcount;
    atom *icons;
    atom_long iconcount;
    double lmin, lmax;
    double curval;
    atomarray *stored;
    int32_t modmode;
    double modmin, modmax;
    char initial_enable;
    atomarray *initial;
    char initial_applied;
    int32_t unitstyle;
    double exponent;
    atom_long steps;
    double speedlim;
    char defer;
    symbol *units;
    symbol *info;
    object *toppatcher;
    symbol *regname;
    int32_t bogus;
    char text[256];
    char initialized;
    char focus;
    symbol *annotation;
    char invisible;
    double display;
    int32_t suppress;  // only through std::atomic_ref
    char renaming;
    double autoval, arate, astamp, aremain;
    double modval, mrate, mstamp, mremain;
    int32_t autostate;
    char pending;
    char dirty;
    symbol *assign_midi, *assign_key, *assign_macro;
    atom_long mapindex;
    int32_t learning;
    symbol *fileref_path, *fileref_displaypath, *fileref_displayname;
    symbol *savedpath;
    atom_long cachedcount;
    atom *cached;
    char readonly;
    char userchange;
    double lasttick;
    ruv_clock *speedclock;
    // Set before the speed-limit clock is armed and cleared once it fired or was
    // unset: while it is clear the clock is not set and a tick need not unset it.
    // Only through std::atomic_ref.
    char speedclock_armed;
    qelem *deferq;
    atom_long deferarg;
    atom_long autoclients;
    char accept_restore;
    critical lock;
    char noblobcache;
    object *cached_hub;
    object *cached_device;
    object *cached_valueattr;
    char has_cached_hub, has_cached_device, has_cached_valueattr;
    atom_long listpos;  // only through std::atomic_ref
    qelem *gestureq;
    scheduler *clocksched;  // the scheduler the speed-limit clock runs on
    // Whether the owner answers "setvalueof_ext" and the method the value set reaches
    // straight in it, with the count of method changes they were found at (0: not
    // found yet); see owner_setvalueof_ext. Only through std::atomic_ref.
    uint64_t owner_ext;
    method owner_fn;
    // The snapshot list of the owner's patcher as the main thread last found it.
    object *snaplist_patcher;
    void *snaplist;
    uint64_t snaplist_changes;
};

using HubSet = ParamSet<ParamObject>;

struct BankList {
    std::vector<param_bank> banks;  // ordered by index, numbered without gaps
};
struct HubTexts;

// Values a restore gathers by long name until "endrestore" applies them: a single
// atom without an object is kept as it is, anything else as an array that owns the
// objects it holds. A value stored again replaces the one before.
class RestoreTable {
public:
    explicit RestoreTable(size_t expected = 0) { entries_.reserve(expected); }
    ~RestoreTable();
    RestoreTable(const RestoreTable &) = delete;
    RestoreTable &operator=(const RestoreTable &) = delete;
    void store(symbol *name, const atom &a);
    void store_owned(symbol *name, atomarray *a);
    // The values stored under name into out, or false when there are none.
    bool lookup(symbol *name, std::vector<atom> &out) const;
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        atom single{};
        atomarray *array = nullptr;
    };
    std::unordered_map<symbol *, Entry> entries_;
};

struct Hub {
    object ob;
    void *obex;
    object *patcher;
    object *window;
    Published<HubSet> *sets;
    HubSet *spare;
    object *pluginterface;
    object *device;
    RestoreTable *restore;
    RestoreTable *applying;
    dictionary *cached_parameters;
    ParamObject *selected;
    uint32_t devicestate;
    char owns_parameters;
    char highlander_scheduled;
    qelem *valuechanged_q;
    // Bit 0: a visible parameter's value changed; bit 1: the value-changed queue
    // element is set and has not run yet, so that a change need not set it again.
    std::atomic<int> *visible_changed;
    object *registry;  // the name table the hub is attached to
    // The patcher's mapping table as the main thread last found it, and the count of
    // table changes it was found at (0: not found yet).
    void *maps_table;
    uint64_t maps_changes;
    // Orphans of the current list by the box path they kept, so that a box made again
    // finds its parameter without a walk of the list.
    std::unordered_map<symbol *, ParamObject *> *orphans;
    // Saved state: the block last handed out by "getblob", the bytes "setblob" was
    // given during the running restore, and the report of a changed blob to the host.
    char *returned_blob;
    long returned_blob_size;
    char *restore_blob;
    long restore_blob_size;
    char in_setblob;
    qelem *blobchanged_q;
    float sr;
    double ms_per_sample;
    // Banks, made on first use inside the host application, and their window.
    BankList *banks;
    object *bankswindow;
    dictionary *banks_handed;  // the state last given to "parameterbanks_state"'s reader
    // The item texts last handed out by "getparamenumnames" and "getparamenumicons".
    HubTexts *enumtexts;
};

inline ParamObject *P(object *p)
{
    return reinterpret_cast<ParamObject *>(p);
}
inline object *O(void *p)
{
    return static_cast<object *>(p);
}

inline int32_t suppressed(ParamObject *p)
{
    return std::atomic_ref<int32_t>(p->suppress).load(std::memory_order_acquire);
}
inline void suppress_add(ParamObject *p, int32_t d)
{
    std::atomic_ref<int32_t>(p->suppress).fetch_add(d, std::memory_order_acq_rel);
}
inline atom_long listpos(ParamObject *p)
{
    return std::atomic_ref<atom_long>(p->listpos).load(std::memory_order_acquire);
}
inline void set_listpos(ParamObject *p, atom_long v)
{
    std::atomic_ref<atom_long>(p->listpos).store(v, std::memory_order_release);
}

// A function as a method of a class or as a deferred call.
template <class F>
method as_method(F f)
{
    return reinterpret_cast<method>(f);
}

// Attaches client to x, registering x first when it is not yet registered.
void attach(void *client, void *x);

// The pre-made symbols.
struct Syms {
    symbol *empty, *nobox, *box, *valueof, *param_object, *param_hub, *attr_param, *parameter_ns;
    symbol *_parameter, *_parameter_hub, *_parameter_hash, *_parameter_initinfo, *old_longname, *pS, *pP, *pB,
        *pD;
    symbol *saved_attribute_attributes, *saved_object_attributes, *parameter_prototype, *parameter_minmax,
        *parameter_hasminmax;
    symbol *attr_modified, *free, *modified, *setvalueof, *loadbang_parameter, *loadbang_start, *getname,
        *varname, *rename, *hashtab_entry_new, *hashtab_entry_free, *pupdate, *param_add, *param_remove,
        *param_modify, *param_valuechanged, *parameter_valuemodified, *devicestatechanged, *getdevicestate,
        *getscheduler, *getcachedvalsforboxpath, *substitute_curdata, *has_gathered, *getplugdevice,
        *automappingindexexists, *wantsfocus, *parameter_attr_override, *param_automate, *param_modulate,
        *vellowner, *qzv_device, *ruvtilde_plugdevice, *plugdevice, *pluginterface, *plugcontext, *gethub,
        *getparameterstate, *parameter_mappable, *parameter_enable, *annotation_name, *readonly, *inspector,
        *invisible, *disabled, *enumenabled, *enumvals, *showforblob, *showforfile, *showonlyinVell9,
        *category, *label, *save, *methods, *real_method, *pre_method, *post_method, *traverse, *parameters,
        *parameterbanks, *filepath, *id, *getindex, *getassoc, *helpname, *newobj, *list, *transactions,
        *lastindex, *hubholder;
    symbol *setvalueof_ext;
};
// Made on first use; every value asks for them many times.
extern std::atomic<const Syms *> g_syms;
const Syms &syms_made();
inline const Syms &syms()
{
    const Syms *s = g_syms.load(std::memory_order_acquire);
    return s ? *s : syms_made();
}

// Attribute names of the parameter object, by attribute.
symbol *A(const char *name);

// ---- shared steps --------------------------------------------------------------

// Called after every store or removal of an owner's "_parameter" entry and before a
// parameter goes: object_parameter_getparameter keeps what it found until then.
void parameter_links_changed();

// parameter object: its class "param_object" is made at the first look-up of its
// name (every parameter object is made by name) or by param_object_classinit.
ruvclass *param_object_class();
bool is_param(object *x);
RUV_API void param_object_classinit();
double lo_of(ParamObject *p);
double hi_of(ParamObject *p);
// Inline: every value step asks these several times.
inline bool is_number(ParamObject *p)
{
    return p->type >= PARAM_TYPE_FLOAT && p->type <= PARAM_TYPE_ENUM;
}
void apply_enabling(ParamObject *p);
object *valueattr_of(ParamObject *p);
object *owner_valueattr(object *owner);
inline bool is_visible(ParamObject *p)
{
    return p->invisible != 2;
}
bool is_automated(ParamObject *p);
object *plugdevice_of(ParamObject *p);
bool device_is_vell(object *device);

// values
double round_half_away(double x);
void value_classinit();
void write_current(ParamObject *p);  // the current value through clipping and stepping again
void param_object_parameter_vellval_setter(ParamObject *p, double x);
void param_object_parameter_setvellval(ParamObject *p, double x);
void param_object_update_values(ParamObject *p);
void param_object_tick(ParamObject *p, bool force, double now);
void param_object_tick_finish(ParamObject *p, double now);
void param_object_parameter_setblobval(ParamObject *p, long ac, atom *av);
long object_valueof_get(object *owner, object *attr, long *ac, atom **av);
long object_valueof_set(object *owner, object *attr, long ac, atom *av);
double do_vellval_set(ParamObject *p, double x);
// object_parameter_value_set; with readback false a set leaves *value as given
// instead of reading the owner's value back, for callers that do not look at it.
long value_set(object *owner, long kind, double *distance, double *value, char change, bool readback);
// The same for p, the parameter the caller has found owner to have.
long value_set_of(ParamObject *p, object *owner, long kind, double *distance, double *value, char change,
                  bool readback);
// The hub parameter_api_setvalue finds for a patcher, and parameter_api_setvalue
// through a hub found so, for a caller that sets many values of one patcher at once
// (a hub that is gone by then makes it look the hub up again).
object *api_hub_of(object *patcher);
long api_setvalue_through(object *hub, object *patcher, symbol *name, long count, atom *atoms);
void replace_speedclock(ParamObject *p, scheduler *s);

// While a Moment lives on a thread, values set there are set at one moment: the time
// of each scheduler is read once (a mapping event sets many parameters at once).
class Moment {
public:
    Moment();
    ~Moment();
    Moment(const Moment &) = delete;
    Moment &operator=(const Moment &) = delete;
};
// The time of s, as read once for the moment that lives on this thread, or now.
double moment_time(scheduler *s);
// The time of p's scheduler (object_getftime), through the moment when one lives.
double moment_time_of(ParamObject *p);
void free_timers(ParamObject *p);

// lifecycle
void param_object_loadfn(ParamObject *p);
void param_object_bogusify(ParamObject *p);
// Frees the parameter's cached value and the dictionaries it holds.
void param_free_cached(ParamObject *p);
void param_atom_fix_objects(const atom *src, atom *dst, bool freeit);
object *hub_of(ParamObject *p);
object *hubholder_of(object *patcher);
object *owner_patcher(object *owner);
object *owner_box(object *owner);
symbol *param_object_get_boxpath(ParamObject *p);
hashtab *registry_of(object *holder);
hashtab *reverse_of(object *holder);
symbol *registry_name(object *holder);

// value attribute and mirrors: the start-up leaves the value attribute's class
// "attr_param" to be made by attr_param_makeclass at its first use or look-up.
void attr_param_init();
RUV_API void attr_param_makeclass();
RUV_API object *attr_param_new(object *owner, symbol *name, symbol *type, long flags, method get, method set);
// Whether va is a live value attribute made for owner: only its owner's "valueof" is
// such an attribute, and it stays so until it is freed.
bool is_valueattr_of(object *va, object *owner);
long class_parameter_dummy_attr_init(ruvclass *c);
void object_parameter_enable_dummy_attrs(object *owner);
void object_parameter_disable_dummy_attrs(object *owner);
long object_parameter_enable(object *owner, ParamObject *p);
symbol *parameter_path_of(object *valueattr, bool *failed);

// display text
void parameter_text_free();

// mappable classes: the owner's enum getter's items become the enum items directly
void mappable_items_to_enum(object *owner, ParamObject *p);

// host palette
void parameter_colors_free();

// hub: its class "param_hub" is made at the first look-up of its name (every hub is
// made by name) or by param_hub_classinit.
RUV_API void param_hub_classinit();
ruvclass *param_hub_class();
void drop_from_registry(ParamObject *p);
void parameter_symtab_free();
void param_object_classfree();
void attr_param_classfree();
void param_object_notify_entry(ParamObject *p, symbol *sendername, symbol *msg, void *sender, void *data);
void param_object_automate_entry(ParamObject *p, void *record);
void param_object_modulate_entry(ParamObject *p, void *record);
void param_object_autoclient_add(ParamObject *p);
void param_object_autoclient_remove(ParamObject *p);
bool is_hub(object *x);
void hub_gather(Hub *h, bool patcherupdate);
void hub_swap(Hub *h);
void hub_schedule(Hub *h, ParamObject *p);
// param_hub_update_values_for_param for a live parameter and a hub known to be one.
void hub_update_values(Hub *h, ParamObject *p);

// hub state: saved forms, the restore bracket, blobs, file references and remotes
void hub_state_addmethods(ruvclass *c);
void hub_set_automation(Hub *h, long index, double value, double time, double ramp, double extra);
// The same for a caller that has just read the parameter's scheduler time (null: it
// is read here).
void hub_set_automation_at(Hub *h, long index, double value, double time, double ramp, double extra,
                           const double *known_now);
void hub_gather_remotes(Hub *h, HubSet *spare, bool patcherupdate);
void hub_swap_remotes(Hub *h, HubSet *old, HubSet *now);
void hub_forget_remote(Hub *h, void *sender);
void hub_state_init(Hub *h);
void hub_state_free(Hub *h);
bool is_blob_stored(ParamObject *p);
void hub_blob_changed_test(Hub *h, ParamObject *p);

// banks
void hub_banks_addmethods(ruvclass *c);
void param_banks_free(Hub *h);
void hub_banks_notify(Hub *h, symbol *msg, void *sender, void *data);
dictionary *param_banks_todictionary(Hub *h);

// the Parameters window of a hub
void hub_window_addmethods(ruvclass *c);
bool hub_window_notify(Hub *h, symbol *msg, void *sender);  // true when the window sent it
void hub_window_free(Hub *h);

// the host side: index queries, automation written to the host, focus, device state
void hub_host_addmethods(ruvclass *c);
void hub_api_addmethods(ruvclass *c);
void hub_host_free(Hub *h);
long param_hub_create_param_automation(Hub *h, ParamObject *p);
void hub_defer_automation_states(Hub *h);

// setting states
constexpr long PARAM_EVENTCONTEXT = 9;
constexpr long PARAM_NOTIFY_BIT = 0x10000000;
// The variant of the context of a setting state (fallback: for a state out of range).
inline long setting_variant(long state, long notify, long fallback)
{
    long value = state >= -1 && state <= 3 ? 0x900 + (state > 0 ? state : 0) : fallback;
    if (notify) value |= PARAM_NOTIFY_BIT;
    return value;
}
// The context of a setting state for the lifetime of the guard, in a record of its
// own: every value step begins several.
struct SettingState {
    SettingState(ParamObject *p, long state, bool notify)
    {
        eventcontext_begin_record(&record_, PARAM_EVENTCONTEXT, setting_variant(state, notify ? 1 : 0, 0x900),
                                  nullptr, O(p));
    }
    ~SettingState() { eventcontext_end_record(&record_); }
    SettingState(const SettingState &) = delete;
    SettingState &operator=(const SettingState &) = delete;

private:
    eventcontext record_;
};

}  // namespace params

// A parameter's value changed: the snapshot list of its owner's patcher hears it.
void snapshots_parameter_changed(object *owner);
// The same with the list the main thread found last kept by the caller: the patcher
// it was found for, the list (or null) and the count of list changes it was found at
// (0: not found yet). Other threads keep the list they told last, each its own.
void snapshots_parameter_changed_kept(object *owner, object **patcher_kept, void **list_kept,
                                      uint64_t *changes_kept);
