// Parameters: the parameter object an object gets in parameter mode, the value
// attribute and mirror attributes that show it on its owner, the value scales and
// their conversions, the class interface that makes a box class parameter-capable,
// and the parameter hub of a patcher tree that gathers, orders and numbers them.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Parameter types.
enum {
    PARAM_TYPE_FLOAT = 0,
    PARAM_TYPE_INT = 1,
    PARAM_TYPE_ENUM = 2,
    PARAM_TYPE_BLOB = 3,
    PARAM_TYPE_FILE = 4
};

// Kinds of object_parameter_value_set.
enum {
    PARAM_VALUE_SET_DISTANCE = 0,
    PARAM_VALUE_SET_REAL = 1,
    PARAM_VALUE_QUERY = 2,
    PARAM_VALUE_SET_DISTANCE_NONOTIFY = 3,
    PARAM_VALUE_SET_REAL_NONOTIFY = 4
};

// The record object_parameter_notify fills: an info code (or -1) with the
// attribute's new value (atoms owned by the caller when set).
typedef struct _param_notify_record {
    atom_long code;
    atom_long count;
    atom *atoms;
} param_notify_record;

// ---- start-up ------------------------------------------------------------------

RUV_API void parameter_init(void);
RUV_API void parameter_free(void);

// ---- class interface -------------------------------------------------------------

RUV_API long class_parameter_init(ruvclass *c);
RUV_API long class_parameter_setinfo(ruvclass *c, long code, long count, atom *atoms);
RUV_API long class_parameter_getinfo(ruvclass *c, long code, long *count, atom **atoms);
RUV_API long class_parameter_addmethod(ruvclass *c, method m, const char *name, long flags, ...);
RUV_API void parameter_get_methods(object *x, symbol *name, long prepost, method *real, method *pre,
                                   method *post);
RUV_API symbol *object_parameter_type2symbol(long code);
RUV_API long object_parameter_symbol2type(symbol *name);

// ---- owners ----------------------------------------------------------------------

RUV_API long object_parameter_init(object *owner, long type);
RUV_API long object_parameter_init_flags(object *owner, long type, long flags);
RUV_API long object_parameter_alloc(object *owner);
RUV_API long object_parameter_dictionary_process(object *owner, dictionary *d);
RUV_API long object_parameter_free(object *owner);
RUV_API object *object_parameter_lookup(object *owner, long create);
RUV_API object *object_parameter_getparameter(object *owner);
RUV_API object *object_parameter_get_hub(object *x);
RUV_API long object_parameter_getinfo(object *owner, long code, long *count, atom **atoms);
RUV_API long object_parameter_setinfo(object *owner, long code, long count, atom *atoms);
RUV_API int object_parameter_notify(object *owner, symbol *sendername, symbol *message, void *sender,
                                    void *data, param_notify_record *record);
RUV_API long object_parameter_is_parameter(object *owner);
RUV_API long object_parameter_is_initialized(object *owner);
RUV_API atom_long object_parameter_get_order(object *owner);
RUV_API long object_parameter_wants_focus(object *owner);
RUV_API long object_parameter_current_to_initial(object *owner);
RUV_API long object_parameter_is_automated(object *owner);
RUV_API long object_parameter_is_in_Vell(object *owner);
RUV_API long object_parameter_is_in_ruvtilde(object *owner);
RUV_API long object_parameter_getplugdevice(object *x, object **device);
RUV_API long object_parameter_getcontextmenuitems(object *owner, long *count, void *r1, void *r2, void *last);
RUV_API long object_parameter_contextaction(object *owner, long action);
RUV_API long object_parameter_enable_get(object *owner, void *attr, long *ac, atom **av);
RUV_API long object_parameter_enable_set(object *owner, void *attr, long ac, atom *av);

// ---- values ----------------------------------------------------------------------

RUV_API long object_parameter_value_set(object *owner, long kind, double *distance, double *value,
                                        char change);
RUV_API long object_parameter_value_get(object *owner, long kind, long scale, double *out);
RUV_API long object_parameter_value_changed(object *owner, char change);
RUV_API long object_parameter_value_changed_nonotify(object *owner, char change);
RUV_API long object_parameter_value_getvalueof(object *owner, long *count, atom **atoms);
RUV_API long object_parameter_value_setvalueof(object *owner, long count, atom *atoms, char change);
RUV_API long object_parameter_value_setvalueof_nonotify(object *owner, long count, atom *atoms, char change);

RUV_API double param_object_linear2real(object *p, double x);
RUV_API double param_object_real2linear(object *p, double x);
RUV_API double param_object_distance2real(object *p, double d);
RUV_API double param_object_real2distance(object *p, double x);
RUV_API double param_object_clip_and_step(object *p, double x);

// The setting state of the calling thread for a parameter object (-1 without one)
// and whether changes are to be notified (1 without one).
RUV_API long param_get_setting_state(object *p);
RUV_API long param_get_notify_state(object *p);
RUV_API void param_begin_setting_state(object *p, long state, long notify, long fallback);
RUV_API void param_end_setting_state(object *p);

// ---- hub -------------------------------------------------------------------------

RUV_API object *parameter_get_hub_for_patcher(object *patcher, long create);
RUV_API void param_hub_update_values_for_param(object *hub, object *p);
RUV_API void param_object_set_automation_value(object *p, double value);
RUV_API long param_hub_get_param_index(object *hub, symbol *longname);
RUV_API object *object_parameter_get_param_object(object *x, symbol *longname);
RUV_API object *param_hub_owner_get(object *hub);
RUV_API void param_hub_fileref_changed(object *hub, symbol *longname, symbol *path);
RUV_API long param_hub_is_in_Vell(object *hub);
// Whether the parameters window lets the user edit the attribute of the parameter
// object; and the hub's order of two parameter objects (-1, 0, 1).
RUV_API long param_object_display_enabled(object *param, symbol *name);
RUV_API long param_hub_param_sort_byorder(object *a, object *b);
// Registers the classes of the parameter tool windows (once).
RUV_API void paramwindows_initclass(void);

// ---- queries for the patcher -------------------------------------------------------

// What "api_getinfo" tells of a parameter found by its long name.
typedef struct _parameter_info {
    object *owner;
    symbol *longname;
    symbol *shortname;
    int64_t type;
    double min;
    double max;
} parameter_info;

RUV_API long parameter_api_verify_paramname(object *patcher, symbol *name);
RUV_API object *parameter_api_box_fromparamname(object *patcher, symbol *name);
RUV_API long parameter_api_getinfo(object *patcher, symbol *name, parameter_info *info);
RUV_API long parameter_api_setvalue(object *patcher, symbol *name, long count, atom *atoms);
RUV_API long parameter_api_getvalue(object *patcher, symbol *name, long *count, atom **atoms);
RUV_API long parameter_api_getnormalizedvalue(object *patcher, symbol *name, long *count, atom **atoms);
RUV_API long parameter_api_getvalue_impl(object *patcher, symbol *name, long *count, atom **atoms,
                                         long normalised);
RUV_API object *parameter_api_getparameter(object *asker, object *box);
RUV_API long parameter_api_objectisparameter(object *asker, object *box);
RUV_API long parameter_api_objectismappable(object *asker, object *box, long include_range);
RUV_API long parameter_api_getparameterenablestate(object *asker, object *box);
RUV_API symbol *parameter_api_getparamname(object *asker, object *box);

// ---- banks ---------------------------------------------------------------------

#define PARAM_BANK_SLOTS 8

// A bank of up to eight parameters of one hub, by long name ("-" for an empty slot).
typedef struct _param_bank {
    int64_t index;
    symbol *name;
    symbol *parameters[PARAM_BANK_SLOTS];
    char placeholder;  // 1 for a bank that only fills a gap in the numbering
} param_bank;

RUV_API long param_banks_newbank(object *hub, object *client, long index, symbol *name, long count,
                                 atom *atoms);
RUV_API long param_banks_editbank(object *hub, object *client, long index, symbol *name, long count,
                                  atom *atoms);
RUV_API long param_banks_deletebank(object *hub, object *client, long index);
RUV_API void param_banks_showbankswindow(object *hub);
RUV_API long param_banks_getbankcount(object *hub);
RUV_API symbol *param_banks_getbankname(object *hub, long index);
RUV_API long param_banks_getbankparameters(object *hub, long index, long count, atom_long *indexes);
RUV_API long param_banks_getbankparamnames(object *hub, long index, long count, atom *names);
RUV_API long param_banks_editbank_direct(object *hub, object *client, param_bank *bank);
RUV_API long param_banks_state_get(object *hub, object *attr, long *count, atom **atoms);
RUV_API long param_banks_state_set(object *hub, object *attr, long count, atom *atoms);

// ---- display text ----------------------------------------------------------------

RUV_API char *param_object_parameter_string_get(object *p, char **out, double x);
RUV_API long object_parameter_string_get(object *owner, char **out, double x);
RUV_API double param_object_parameter_value_get(object *p, const char *text);
RUV_API long object_parameter_stringtovalue(object *owner, double *value, const char *text);
RUV_API long param_object_parameter_valuetostring(object *p, char *buffer, long length, double x);
RUV_API long param_object_parameter_stringtovalue(object *p, double *value, const char *text);
RUV_API void param_object_parameter_cnote2str(long note, char *buffer, long length, long shift);
RUV_API void param_object_parameter_num2note(long note, char *buffer, long length);
RUV_API int param_object_parameter_note2num(const char *text);
RUV_API void param_object_get_value_and_unit(const char *text, double *value, char unit[4]);

// ---- host palette ----------------------------------------------------------------

struct _jrgba;
RUV_API long vell_default_color_count(void);
RUV_API symbol *vell_default_color_symbol(long index);
RUV_API const char *vell_default_color_rgbastring(long index);
RUV_API void vell_default_color_rgba(struct _jrgba *result, long index);
RUV_API long object_parameter_color_get(object *ignored, symbol *name, struct _jrgba *result);
RUV_API long class_parameter_register_default_color(ruvclass *c, symbol *attrname, symbol *colorname);
RUV_API long class_parameter_register_default_color_flags(ruvclass *c, symbol *attrname, symbol *colorname,
                                                          long flags);
RUV_API object *param_global_new(void);
RUV_API void param_global_colors_changed(object *global, dictionary *d);
RUV_API void param_global_initializecolors(void);
RUV_API symbol *param_global_index_to_colorname(object *global, long index);
RUV_API long param_global_colorname_to_index(object *global, symbol *name);
RUV_API void param_global_init(void);

// ---- mappable classes ------------------------------------------------------------

// What a value-holding class says of its value and of the attributes or functions
// that hold its range: nine machine words.
typedef struct _parameter_mappable_info {
    intptr_t flags;       // bits 0-3 the kind of value; 0x10 a range source follows
    intptr_t source;      // 1 minimum and maximum attributes, 2 a size attribute, 3 functions
    void *first;          // the minimum or size attribute's name, or the range getter
    void *second;         // the maximum attribute's name, a read-only flag, or the range setter
    intptr_t readonly;    // for minimum and maximum attributes: a read-only flag
    method hasrange_get;  // (owner): non-zero while the object has a range
    method hasrange_set;  // (owner, char)
    method enum_get;      // (owner, long *count, atom **items): 0 with items the caller frees
    method enum_set;      // (owner, long count, atom *items): 0 on success
} parameter_mappable_info;

enum {
    PARAM_MAPPABLE_TOGGLE_ZEROONE = 1,
    PARAM_MAPPABLE_TOGGLE_OFFON = 2,
    PARAM_MAPPABLE_ENUM = 3,
    PARAM_MAPPABLE_INT_127 = 4,
    PARAM_MAPPABLE_INT_255 = 5,
    PARAM_MAPPABLE_INT_RANGE = 6,
    PARAM_MAPPABLE_HAS_SOURCE = 0x10
};

enum { PARAM_RANGE_MINMAX = 1, PARAM_RANGE_SIZE = 2, PARAM_RANGE_FUNCTIONS = 3 };

RUV_API long class_parameter_mappable(ruvclass *c, parameter_mappable_info *info);
// Whether the calling thread is learning a mapping (an event context of type 16 with
// the value 4096): a mappable object made then takes its own range.
RUV_API long object_parameter_enable_inmapping(void);
RUV_API long object_parameter_hasminmax_get(object *owner, object *attr, long *count, atom **atoms);
RUV_API long object_parameter_hasminmax_set(object *owner, object *attr, long count, atom *atoms);
RUV_API long object_parameter_minmax_get(object *owner, object *attr, long *count, atom **atoms);
RUV_API long object_parameter_minmax_set(object *owner, object *attr, long count, atom *atoms);
RUV_API long object_parameter_override_minimum_set(object *owner, object *attr, long count, atom *atoms);
RUV_API long object_parameter_override_maximum_set(object *owner, object *attr, long count, atom *atoms);
RUV_API long object_parameter_override_size_set(object *owner, object *attr, long count, atom *atoms);
RUV_API long object_parameter_range_from_minmax(object *owner, long type, long *count, atom **atoms);
RUV_API long object_parameter_minmax_set_fromrange(object *owner, long type, atom *minimum, atom *maximum,
                                                   long count, atom *atoms, long *rcount, atom **ratoms);
RUV_API long object_parameter_enum_toggle_zeroone(object *owner, long *count, atom **atoms);
RUV_API long object_parameter_enum_toggle_offon(object *owner, long *count, atom **atoms);

RUV_END_C
