// Shaders: the parameter class "tzl_gl_shader_param" (one named input of a program with
// its shape, default, bounds and GL values), the program class "tzl_gl_shader_program"
// (one program text of a shader with its parameters) and the process-wide program
// cache, the shader object "tzl_gl_shader", its program loading and listings, its
// description documents and its GLSL back end.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysmem.h"

#ifdef __cplusplus
extern "C" {
#endif

// Keeps a function exported even when the library is built with hidden visibility. Declarations
// without it follow the build's setting.
#define TZL_SHADER_API __attribute__((visibility("default")))

// Results besides 0.
#define TZL_SHADER_EROR 0x45524F52L  // generic failure
// The codes are positive, so test a result against 0 and not for a negative sign. The list is not
// complete either: tzl_gl_shader_read_buffer answers -1 for text that is not well-formed XML.
#define TZL_SHADER_INVP 0x494E5650L  // missing object or value, or no memory
#define TZL_SHADER_MSTP 0x4D535450L  // no or wrong back end
#define TZL_SHADER_DUVL 0x4455564CL  // program source unavailable
#define TZL_SHADER_HUVL 0x4855564CL  // hardware or extension unavailable
#define TZL_SHADER_INOB 0x494E4F42L  // missing object

// Value kinds of a parameter.
enum { TZL_SHADER_KIND_INT = 0, TZL_SHADER_KIND_BOOL = 1, TZL_SHADER_KIND_FLOAT = 2 };

// Arrays are bare pointers with their count in a separate field, so whoever replaces one must
// change both together. Readers loop by the count and cannot detect a mismatch.
typedef struct _tzl_gl_shader_param {
    object ob;
    // Symbols are interned, so equal texts share one address and names are compared by pointer, as
    // in name == gensym("scale").
    symbol *name;
    // The name of the program that the bind element gives, such as "fp", not a pointer to the
    // program.
    symbol *program;
    // Names the automatic source of the value, such as MODELVIEW_PROJECTION_MATRIX. It also
    // decides the listings: parameters with a state appear under "state", the others under "user".
    symbol *state;
    // Derived from the bind's target, so "env[3]" gives "environment". An index out of range, as
    // in "env[8]", leaves that whole text as the kind, which then matches none of the three names.
    // A POSITION state gives "attribute" without any target.
    symbol *kind;  // "environment", "local", "attribute", else a uniform
    // Set for instance to TRANSPOSE, and applied to a matrix after it has been assigned.
    symbol *transform;
    symbol *type;
    symbol *description;
    // Zero is a real bound (a minimum of "0 0" raises -1 to 0), so presence cannot be told from
    // the bound's value.
    long has_lower;
    long has_upper;
    long lower_count;
    // Bounds go by component: with minimum "0 0" and maximum "1 1", the pair 2, -1 becomes 1, 0.
    float *lower_values;
    long upper_count;
    float *upper_values;
    long texture_unit;
    long element_size;
    // Grows with the default: a vec4 given 12 numbers has 3 elements.
    long element_count;
    // One of the TZL_SHADER_KIND values.
    long value_kind;
    long rows;
    // The length of a vector is kept here, so a vec3 has 3 columns.
    long columns;
    long default_count;
    // Kept apart from the current value, so that setting a parameter does not lose the default it
    // can return to.
    atom *default_atoms;
    // Can differ from what the type name suggests: a mat4 with the NORMAL_MATRIX state has 9
    // values, not 16.
    long value_count;
    atom *value_atoms;
    long float_count;
    // Can be null, so check it before reading float_count numbers from it.
    float *float_values;
    long int_count;
    // Fixed at 32 bits to match GL's integers. A long is 64 bits on common 64-bit Unix systems and
    // could not be handed over as it is.
    int32_t *int_values;
    long changed;
    // For a target with an index this is the number in brackets, 2 for "local[2]".
    long location;
    // The state as last looked up, and what it named: kept so that a bind finds each
    // parameter's state without a table lookup.
    symbol *state_seen;
    // Valid together with state_index only while state_seen equals state. After the state changes,
    // both describe the old one until it is looked up again.
    long state_entry;
    long state_index;
} tzl_gl_shader_param;

TZL_SHADER_API long tzl_gl_shader_param_init(void);
TZL_SHADER_API tzl_gl_shader_param *tzl_gl_shader_param_new(symbol *name);
TZL_SHADER_API void tzl_gl_shader_param_free(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_reset(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_reset_excluding_default(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy_excluding_default(tzl_gl_shader_param *x);
// Writes to this parameter alone. A value the shader holds for the same name is not touched, and
// reading the unchanged description again sends that held value over this one.
TZL_SHADER_API long tzl_gl_shader_param_setvalueof(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_create_default(tzl_gl_shader_param *x, long count);
TZL_SHADER_API long tzl_gl_shader_param_setdefault(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_update_default(tzl_gl_shader_param *x, symbol *s, long argc,
                                                       atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_restoredefault(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_setmin(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_setmax(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_programparam_setvalueof(tzl_gl_shader_param *x, symbol *s, long argc,
                                                          atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_create_block(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy_block(tzl_gl_shader_param *x);

// The shape a type name gives (kind, rows, columns); 1 when the name is listed.
long tzl_gl_shader_type_shape(symbol *type, long *kind, long *rows, long *columns);

// One entry of a shader's programs array. Parameters refer to it by name, and it holds pointers to
// those bound to it.
typedef struct _tzl_gl_shader_program {
    object ob;
    // Description path, a colon and the program name, as in "/tmp/x/beside.tzs:fp".
    symbol *key;
    // What the program attribute of a bind must match. A parameter bound to a name that no program
    // of the language has is left out of the shader.
    symbol *name;
    symbol *source_file;
    long from_object;
    symbol *entry;
    // A handle, so the text is *source. Resizing a handle may move its block, so fetch the pointer
    // again afterwards. When a file is refused, the handle remains and holds empty text.
    ruv_handle source;
    long source_length;
    char *cached_text;
    long cached_length;
    long instruction_count;
    tzl_gl_shader_param **params;
    // Counts the texture-size parameters as well: mvp, nm and pos with one texture unit in use
    // make 4.
    long param_count;
    long param_capacity;
    symbol *language;
    symbol *profile;
    symbol *type;
    uint32_t target;
    uint32_t date;
    long vertices_out;
    symbol *input_type;
    symbol *output_type;
    long gl_object;
} tzl_gl_shader_program;

TZL_SHADER_API long tzl_gl_shader_program_init(void);
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_program_new(void);
TZL_SHADER_API void tzl_gl_shader_program_free(tzl_gl_shader_program *x);
TZL_SHADER_API long tzl_gl_shader_program_reset(tzl_gl_shader_program *x);
TZL_SHADER_API long tzl_gl_shader_program_param_init(tzl_gl_shader_program *x, long count, long make);
TZL_SHADER_API long tzl_gl_shader_program_param_resize(tzl_gl_shader_program *x, long count);
TZL_SHADER_API tzl_gl_shader_param *tzl_gl_shader_program_get_param_by_name(tzl_gl_shader_program *x,
                                                                            symbol *name);

// The program cache.
typedef struct _tzl_gl_shader_cache_entry {
    object ob;
    // Has the same form as the program's key. Since it starts with the description's path, equally
    // named programs of different descriptions get separate entries in this process-wide cache.
    symbol *key;
    symbol *source_file;
    char *text;
    long length;
    uint32_t date;
} tzl_gl_shader_cache_entry;

TZL_SHADER_API long tzl_gl_shader_cache_init(void);
TZL_SHADER_API long tzl_gl_shader_cache_entry_init(void);
// Takes the whole program instead of a key, as the insert does, so the program must have its key
// before either call.
TZL_SHADER_API long tzl_gl_shader_cache_lookup(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_insert(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_flush(void);
TZL_SHADER_API tzl_gl_shader_cache_entry *tzl_gl_shader_cache_entry_new(tzl_gl_shader_program *program);
TZL_SHADER_API void tzl_gl_shader_cache_entry_free(tzl_gl_shader_cache_entry *entry);
TZL_SHADER_API long tzl_gl_shader_cache_entry_reset(tzl_gl_shader_cache_entry *entry);
TZL_SHADER_API long tzl_gl_shader_cache_entry_create(tzl_gl_shader_cache_entry *entry,
                                                     tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_entry_destroy(tzl_gl_shader_cache_entry *entry);
// The number of entries the cache holds.
long tzl_gl_shader_cache_size(void);

// ---- the shader object ----------------------------------------------------------------

#define TZL_SHADER_PROGRAMS 3
// Units run from 0 to 31. A texture element asking for 40 is reported and gets no slot. The three
// per-unit arrays of the shader are sized by this, so one index serves them all.
#define TZL_SHADER_TEXTURES 32
#define TZL_SHADER_PENDING_SLOTS 256
// One less than the slots, so even a full list leaves the last entry of pending free.
#define TZL_SHADER_PENDING_MAX 255
#define TZL_SHADER_PROGRAM_PARAMS 8

// Program slots.
enum { TZL_SHADER_SLOT_VERTEX = 0, TZL_SHADER_SLOT_GEOMETRY = 1, TZL_SHADER_SLOT_FRAGMENT = 2 };

// Declared only by name, so users of this header do not need the XML library's headers.
struct _xmltree_document;

// Reading a description fills language, version, programs and textures, and the parameters hang on
// the programs. Values set by name before that wait in pending and are applied once their
// parameters exist.
typedef struct _tzl_gl_shader {
    // The struct's own address is passed to calls such as tzl_object_method_typed, so the object
    // header has to be the first member.
    object ob;
    void *ob3d;
    void *bound;  // the drawable of the last "bind"
    symbol *file;
    struct _xmltree_document *document;
    // Indexed by the slot constants, not by document order. A program whose file could not be
    // loaded can still occupy its slot, so a non-null entry does not mean there is source text.
    tzl_gl_shader_program *programs[TZL_SHADER_PROGRAMS];
    long program_count;
    // Values given by name while no description is loaded. They outlive the read and are sent
    // again when the same unchanged file is read. A name unknown to a loaded shader is not added.
    tzl_gl_shader_param *pending[TZL_SHADER_PENDING_SLOTS];
    long pending_count;
    symbol *language;
    // A float, so 1.2 is stored as about 1.20000005. Comparing it with == against the double 1.2
    // fails, so allow a tolerance.
    float version;
    symbol *backend;  // "glsl", "asm" or none
    long verbose;
    long stateflags;
    long verbose_warning;
    long needs_full_upload;
    // The index is the texture unit. It comes from the element's unit attribute or else from the
    // element's position.
    void *textures[TZL_SHADER_TEXTURES];
    // 1 for a texture the shader made from a file, which the next description frees, and 0 for one
    // found by name, which belongs to someone else. Setting a slot without setting this flag
    // either leaks a texture or frees a foreign one.
    long texture_owned[TZL_SHADER_TEXTURES];
    long rectangle[TZL_SHADER_TEXTURES];
    uint32_t date;
    long built_program;
    long renderer_workaround;
    tzl_gl_shader_param *program_params[TZL_SHADER_PROGRAM_PARAMS];
    long program_param_count;
    // Maps a parameter's name to an atomarray of its current numbers, and holds user parameters
    // only. The table keeps the arrays, so do not free one after a lookup.
    void *cached_values;    // hashtab
    void *cached_defaults;  // hashtab
    // Remains 0 when the description was given by its full path, in which case file holds that
    // whole path.
    short description_folder;
    // The GL context the program was built in.
    void *built_context;
    // The vertex-attribute arrays the GLSL back end enabled, by location.
    uint64_t enabled_attributes;
} tzl_gl_shader;

TZL_SHADER_API long tzl_gl_shader_init(void);
// A null dest_name is accepted, and the result can read descriptions without any GL context. It
// has to be released with tzl_gl_shader_free.
TZL_SHADER_API tzl_gl_shader *tzl_gl_shader_new(symbol *dest_name);
TZL_SHADER_API void tzl_gl_shader_free(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_bind(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_unbind(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_compile(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_link(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_disable(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_destroy(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_dispose(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_reset(tzl_gl_shader *x);
// The first atom is the parameter's name and the rest are its numbers, so argc counts the name
// too. Fewer numbers than components are spread: one 0.75 sets both parts of a vec2. The result is
// clamped to the bounds.
TZL_SHADER_API long tzl_gl_shader_setparam(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
// Here the name comes separately, so argv starts with the first number.
TZL_SHADER_API long tzl_gl_shader_do_setparam(tzl_gl_shader *x, symbol *name, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_setprogram_param(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
// Puts parameters back to their defaults, so a scale set to 0.75 returns to 0.5, 0.25. A null
// owner is accepted.
TZL_SHADER_API long tzl_gl_shader_build_reset(tzl_gl_shader *x, void *owner);
// Fills cached_values and cached_defaults from the user parameters and answers 0 on success.
// Parameters with a state are not found in cached_values.
TZL_SHADER_API long tzl_gl_shader_cache_params(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_dest_changed(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_dest_closing(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_dump(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
// Null for a name that was declared but not bound, or bound to a program the language lacks. The
// pointer stays good when an unchanged file is read again, but look it up anew after a different
// description.
TZL_SHADER_API tzl_gl_shader_param *tzl_gl_shader_getshaderparam(tzl_gl_shader *x, symbol *name);

// Program loading and diagnostics.
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_get_program_by_type(tzl_gl_shader *x, symbol *type);
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_get_program_by_name(tzl_gl_shader *x, symbol *name);
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_get_program_by_profile(tzl_gl_shader *x, symbol *profile,
                                                                           long *slot);
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_get_program_by_filename(tzl_gl_shader *x, symbol *file,
                                                                            long *slot);
TZL_SHADER_API long tzl_gl_shader_set_geometry_shader_parameters(tzl_gl_shader *x, long vertices_out,
                                                                 symbol *input_type, symbol *output_type);
// The program text comes either inline, as text with its length, or from the file named by source.
// A description's object attribute also names a file, under the same rule about folders.
TZL_SHADER_API long tzl_gl_shader_load_program(tzl_gl_shader *x, symbol *language, symbol *name,
                                               symbol *source, symbol *type, long from_object,
                                               const char *text, long length, symbol *profile, symbol *entry);
// A bare file name is found in the folder of the description that names it.
TZL_SHADER_API long tzl_gl_shader_load_program_from_file(tzl_gl_shader *x, tzl_gl_shader_program *program);
// The handle is passed by value, so the caller cannot receive a new one. It must exist before the
// call, and the text ends up in the block it refers to.
TZL_SHADER_API long tzl_gl_shader_load_source_from_file(tzl_gl_shader *x, symbol *name, ruv_handle handle,
                                                        long *length, uint32_t *date);
TZL_SHADER_API long tzl_gl_shader_load_source_from_mem(tzl_gl_shader *x, const char *text, long length,
                                                       ruv_handle handle, long *length_out, uint32_t *date);
TZL_SHADER_API long tzl_gl_shader_dump_program_params(tzl_gl_shader *x, tzl_gl_shader_program *program);
TZL_SHADER_API void tzl_gl_shader_post_log(const char *text);
TZL_SHADER_API long tzl_str_begins_with(const char *text, const char *prefix);
TZL_SHADER_API long tzl_gl_shader_texture_passthru_enable(void *rectangle);
TZL_SHADER_API long tzl_gl_shader_texture_passthru_disable(void);
// 1 when a file name from a document may be looked up: bare or relative to a search
// folder, never absolute and never leaving its folder.
long tzl_gl_shader_document_name_ok(const char *name);

// The GLSL back end.
TZL_SHADER_API long tzl_gl_shader_load_glsl(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_glslvp_from_file(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_glslfp_from_file(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_glsl_program_from_file(tzl_gl_shader *x, symbol *s, long argc,
                                                              atom *file, symbol *type);
TZL_SHADER_API long tzl_gl_shader_load_glsl_program_from_mem(tzl_gl_shader *x, const char *text, long length,
                                                             symbol *type);
TZL_SHADER_API long tzl_gl_shader_verify_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_compile_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_link_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_build_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_bind_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_submit_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_unbind_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_destroy_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_destroy_glsl_byptr(tzl_gl_shader *x, tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_validate_glsl(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_dump_glsl(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_error_glsl(tzl_gl_shader *x, long object, const char *label);
TZL_SHADER_API long tzl_gl_shader_program_type_glsl(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_geometry_program_enum_for_symbol(symbol *s);
TZL_SHADER_API long tzl_gl_shader_param_is_vertex_attribute_glsl(tzl_gl_shader_param *param);
TZL_SHADER_API long tzl_gl_shader_submit_program_parameters_glsl(tzl_gl_shader *x, long program);

// The assembly back ends (ARB and NV programs).
TZL_SHADER_API long tzl_gl_shader_load_asm(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_asmvp_from_file(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_asmfp_from_file(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_load_asmvp_from_mem(tzl_gl_shader *x, const char *text, long length);
TZL_SHADER_API long tzl_gl_shader_load_asmfp_from_mem(tzl_gl_shader *x, const char *text, long length);
TZL_SHADER_API long tzl_gl_shader_verify_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_compile_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_link_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_bind_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_submit_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_unbind_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_destroy_asm(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_destroy_asm_byptr(tzl_gl_shader *x, tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_dump_asm(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_init_lang_from_source_asm(tzl_gl_shader_program *program);
TZL_SHADER_API void tzl_gl_shader_post_compile_error_asm(const char *message, const char *text,
                                                         long position);
TZL_SHADER_API long tzl_gl_shader_verify_asm_arb(tzl_gl_shader *x);
// From here on the ARB steps work on a single program, whereas verifying takes the whole shader.
// The NV set below is split in the same way.
TZL_SHADER_API long tzl_gl_shader_compile_asm_arb(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_destroy_asm_arb(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_bind_asm_arb(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_unbind_asm_arb(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_submit_asm_arb(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_verify_asm_nv(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_compile_asm_nv(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_destroy_asm_nv(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_bind_asm_nv(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_unbind_asm_nv(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_submit_asm_nv(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_asm_arb_count_vertex_instructions(const char *text);
TZL_SHADER_API long tzl_gl_shader_asm_arb_count_fragment_instructions(const char *text);
TZL_SHADER_API long tzl_gl_shader_asm_arb_is_valid_vertex_instruction(const char *text);
TZL_SHADER_API long tzl_gl_shader_asm_arb_is_valid_fragment_instruction(const char *text);
TZL_SHADER_API long tzl_gl_shader_asm_arb_query_max_vertex_instructions(void *unused, long *count);
TZL_SHADER_API long tzl_gl_shader_asm_arb_query_max_fragment_instructions(void *unused, long *count);

// Description documents.
TZL_SHADER_API long tzl_gl_shader_read_tzs(tzl_gl_shader *x, symbol *s, long argc, atom *argv);
// Answers 0 for a document without any language, TZL_SHADER_EROR when none of its languages can be
// used, and -1 for malformed XML. A new document replaces the old textures, freeing those the
// shader made.
TZL_SHADER_API long tzl_gl_shader_read_buffer(tzl_gl_shader *x, const char *text);
TZL_SHADER_API long tzl_gl_shader_read_xml(tzl_gl_shader *x);
// An element that fails is reported and its slot stays empty, but the read goes on. A file that
// cannot be loaded still gets a texture object in its slot, under its name if it has one.
TZL_SHADER_API long tzl_gl_shader_tzs_load_textures(tzl_gl_shader *x);
TZL_SHADER_API void tzl_gl_shader_tzs_load_texture_attributes(void *texture, void *element);
// Picks one language as the start and moves on only to later elements when it fails, so a usable
// language placed before the start is never reached.
TZL_SHADER_API long tzl_gl_shader_tzs_load_languages(tzl_gl_shader *x);
// Connects declared parameters to programs through the binds, which needs the programs of the
// chosen language to be in place.
TZL_SHADER_API long tzl_gl_shader_setup_program_params(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_tzs_get_binding_info(tzl_gl_shader *x, linklist **binds);
// "env[3]" gives "environment" and 3, and plain "local" gives "local" and 0. The index may reach 7
// for env and 16 for local; beyond that the kind is the whole text and the index -1. A null target
// gives a null kind and -1.
TZL_SHADER_API long tzl_gl_shader_parse_target(symbol *target, symbol **kind, long *index);

// Automatic state bindings: the three steps of every bind, in this order.
TZL_SHADER_API long tzl_gl_shader_compute_state_params(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_set_matrix_state_param(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_set_texture_state_param(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_set_general_state_param(tzl_gl_shader *x);
TZL_SHADER_API long tzl_gl_shader_assign_matrix_state_to_param(tzl_gl_shader *x, tzl_gl_shader_param *p);
// Gets only the parameter, so the matrix has to be assigned to it first.
TZL_SHADER_API long tzl_gl_shader_apply_matrix_transform_to_param(tzl_gl_shader_param *p);
TZL_SHADER_API long tzl_gl_shader_assign_general_state_to_param(tzl_gl_shader *x, tzl_gl_shader_param *p);
TZL_SHADER_API long tzl_gl_shader_get_texture_dim(tzl_gl_shader *x, long k, float *width, float *height,
                                                  float *depth);
TZL_SHADER_API long tzl_gl_shader_get_flag_from_state(symbol *state, long *flag);
// The active camera, and light n, of a scene graph or the scene graphs it draws into.
TZL_SHADER_API void *tzl_gl_shader_find_active_camera(void *scenegraph);
TZL_SHADER_API void *tzl_gl_shader_find_light_index(void *scenegraph, long n);

// Answered by the scene-graph layer where the bundle has one.
void *tzl_gl_scenegraph_first_active_camera(void *scenegraph) __attribute__((weak));
// A weak function that is not linked in has a null address, so compare it with null before
// calling. The same goes for the declaration above.
void *tzl_gl_scenegraph_get_light(void *scenegraph, long n) __attribute__((weak));

#ifdef __cplusplus
}
#endif
