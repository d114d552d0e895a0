// The video-matrix engine's C interface: engine classes with their methods,
// attributes and interface objects, engine objects with registration, attachment and
// notification, attribute reads and writes, and the matrix class with its info record
// and copy description. Engine objects carry the kernel's object header with the
// engine's kind word, so the kernel passes messages to them through the engine.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#define TAZZLE_API extern "C" __attribute__((visibility("default")))

// Results besides 0.
#define TZL_ERR_GENERIC 0x45524F52L      // 'EROR'
#define TZL_ERR_INVALID_PTR 0x494E5650L  // 'INVP'
#define TZL_ERR_OUT_OF_MEM 0x4F4D454DL   // 'OMEM'

// Method types.
enum {
    TZL_METHOD_NONE = 0,
    TZL_METHOD_ATOMS = 8,
    TZL_METHOD_PRIVATE = 9,
    TZL_METHOD_TYPED_ANSWER = 14,
    TZL_METHOD_DEFER = 65,
    TZL_METHOD_DEFER_LOW = 67,
    TZL_METHOD_DEFER_LOW_REPLACE = 68,
};

// Constructor argument types.
enum {
    TZL_NEW_POINTERS = 0,
    TZL_NEW_OPTIONAL_SYMBOL = 7,
    TZL_NEW_ATOMS = 8,
};

// Attribute flags.
enum {
    TZL_ATTR_READONLY = 0x2,
    TZL_ATTR_NO_USER_GET = 0x100,
    TZL_ATTR_NO_USER_SET = 0x200,
    TZL_ATTR_DEFER_GET = 0x40000,
    TZL_ATTR_DEFER_SET = 0x8000000,
};

#define TZL_MATRIX_MAX_DIMCOUNT 32
#define TZL_MATRIX_MAX_PLANECOUNT 32

// What a matrix is made from and answers to "getinfo": strides in bytes, 0 the cell,
// 1 the row.
typedef struct _tzl_matrix_info {
    long size;
    symbol *type;
    long flags;
    long dimcount;
    long dim[TZL_MATRIX_MAX_DIMCOUNT];
    long dimstride[TZL_MATRIX_MAX_DIMCOUNT];
    long planecount;
} t_tzl_matrix_info;

// Copy description of "frommatrix": output plane i takes source plane planemap[i];
// the ranges (end exclusive) apply with flags TZL_COPY_SRCDIM / TZL_COPY_DSTDIM.
enum {
    TZL_COPY_CLAMP = 1,
    TZL_COPY_INTERP = 2,
    TZL_COPY_SRCDIM = 4,
    TZL_COPY_DSTDIM = 8,
};
typedef struct _tzl_matrix_conv_info {
    long flags;
    long planemap[TZL_MATRIX_MAX_PLANECOUNT];
    long srcdimstart[TZL_MATRIX_MAX_DIMCOUNT];
    long srcdimend[TZL_MATRIX_MAX_DIMCOUNT];
    long dstdimstart[TZL_MATRIX_MAX_DIMCOUNT];
    long dstdimend[TZL_MATRIX_MAX_DIMCOUNT];
} t_tzl_matrix_conv_info;

typedef struct _tzl_class t_tzl_class;

// Getter and setter of an attribute: a getter fills at most *ac atoms of *av (or
// allocates with tzl_getbytes when *av is null) and sets *ac.
typedef ruv_err (*tzl_attr_getter)(void *x, void *attr, long *ac, atom **av);
typedef ruv_err (*tzl_attr_setter)(void *x, void *attr, long ac, atom *av);

TAZZLE_API t_tzl_class *tzl_class_new(const char *name, method mnew, method mfree, long size, long argtype,
                                      ...);
TAZZLE_API ruv_err tzl_class_addmethod(t_tzl_class *c, method fn, const char *name, ...);
TAZZLE_API ruv_err tzl_class_addattr(t_tzl_class *c, void *attr);
TAZZLE_API ruv_err tzl_class_addinterface(t_tzl_class *c, t_tzl_class *iclass, long fieldoffset, long flags);
TAZZLE_API ruv_err tzl_class_register(t_tzl_class *c);
TAZZLE_API t_tzl_class *tzl_class_findbyname(symbol *name);
TAZZLE_API void *tzl_class_attr_get(t_tzl_class *c, symbol *name);
// Filters on an attribute's writes (the attribute as tzl_class_attr_get answers it): the
// values are kept within min and max where usemin and usemax say so, or passed through
// proc(object, attribute, count, values), which may change them, before the setter
// sees them. Installing one again replaces it. The generic error for no attribute.
TAZZLE_API ruv_err tzl_attr_addfilterset_proc(void *attr, method proc);
TAZZLE_API ruv_err tzl_attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax);
TAZZLE_API symbol *tzl_class_name(t_tzl_class *c);
// How the class's constructor takes its arguments (TZL_NEW_POINTERS and kin).
TAZZLE_API long tzl_class_argtype(t_tzl_class *c);
// Calls fn with each registered class, in the order of their names.
TAZZLE_API void tzl_class_funall(void (*fn)(t_tzl_class *c, void *arg), void *arg);

// The box glue: the engine object a box of the patcher holds (null for none), and the
// box's record of it (null to forget it).
TAZZLE_API void *ruv_tzl_obex_tzlob_get(void *box);
TAZZLE_API void ruv_tzl_obex_tzlob_set(void *box, void *ob);
// The engine's five-bit modifier word (1 command, 2 shift, 4 caps lock, 8 option,
// 16 control) of the kernel's modifier flags.
TAZZLE_API long tzl_modifiers_from_kernel(long flags);
// Starts GL once a process, as the first GL object asked for does.
TAZZLE_API void tzl_gl_start(void);

TAZZLE_API void *tzl_object_alloc(t_tzl_class *c);
// Objects are made and sent messages with up to eight pointer-sized arguments. The
// exported variadic forms read all eight, so code of this tree calls the padded forms
// below, which pass the missing ones as 0; the variadic ones are declared only where
// TAZZLE_VARIADIC_FORMS is defined (the engine itself, and code that needs their address).
TAZZLE_API void *tzl_object_new_imp(symbol *classname, void *a1, void *a2, void *a3, void *a4, void *a5,
                                    void *a6, void *a7, void *a8);
#ifdef TAZZLE_VARIADIC_FORMS
TAZZLE_API void *tzl_object_new(symbol *classname, ...);
#endif
TAZZLE_API ruv_err tzl_object_free(void *x);
TAZZLE_API int tzl_object_is(void *x);
TAZZLE_API symbol *tzl_object_classname(void *x);
TAZZLE_API void *tzl_object_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5,
                                       void *a6, void *a7, void *a8);
#ifdef TAZZLE_VARIADIC_FORMS
TAZZLE_API void *tzl_object_method(void *x, symbol *s, ...);
#endif
TAZZLE_API method tzl_object_getmethod(void *x, symbol *s);
// The class's own method that tzl_object_method calls with its eight arguments as they
// stand (neither an atom-list method nor one answering an atom), for a caller that calls
// it directly; null otherwise.
TAZZLE_API method tzl_object_getmethod_direct(void *x, symbol *s);
TAZZLE_API ruv_err tzl_object_method_typed(void *x, symbol *s, long argc, atom *argv, atom *rv);
TAZZLE_API void *tzl_object_register(void *x, symbol *name);
TAZZLE_API ruv_err tzl_object_unregister(void *x);
TAZZLE_API void *tzl_object_findregistered(symbol *name);
TAZZLE_API symbol *tzl_object_findregisteredname(void *x);
TAZZLE_API void *tzl_object_attach(symbol *name, void *client);
TAZZLE_API ruv_err tzl_object_detach(symbol *name, void *client);
TAZZLE_API ruv_err tzl_object_notify(void *x, symbol *msg, void *data);
TAZZLE_API void *tzl_object_attr_get(void *x, symbol *name);
// The names of every attribute of x, those of its interface objects included, in a new
// block the caller frees with sysmem_freeptr (count 0 and null when there are none).
TAZZLE_API ruv_err tzl_object_attr_getnames(void *x, long *count, symbol ***names);
// Whether users may read the attribute of x of that name (0 when it has none).
TAZZLE_API long tzl_attr_usercanget(void *x, symbol *name);
// Tells the listeners of x that its attribute changed as if a user had set it:
// "attr_modified" with the attribute's name. 'EROR' when x has no such attribute.
TAZZLE_API ruv_err tzl_attr_user_touch(void *x, symbol *name);
// Gives the class's attribute a property for the inspector ("label", "style",
// "enumvals", "basic", "category"...) read from text: words become symbols, numbers
// numbers, a text in double quotes one symbol. 'EROR' when the class has no such
// attribute.
TAZZLE_API ruv_err tzl_class_attr_addattr_parse(t_tzl_class *c, const char *attrname, const char *property,
                                                const char *text);
// The property of x's attribute (its interface objects' too), at most max atoms into
// out: the count, 0 when it has none.
TAZZLE_API long tzl_object_attr_getattr(void *x, symbol *attrname, symbol *property, long max, atom *out);
// Attributes of one object alone: kernel attribute objects ("attr_offset",
// "attr_offset_array", with their filters) that the object then owns; the attribute
// reads and writes below reach them when the class has no attribute of the name.
TAZZLE_API ruv_err tzl_object_addattr(void *x, void *attr);
TAZZLE_API ruv_err tzl_object_deleteattr(void *x, symbol *name);

TAZZLE_API void *tzl_getbytes(long size);
TAZZLE_API void tzl_freebytes(void *p, long size);
// Copies bytes between blocks that may overlap; nothing for a null block or a count
// below 1.
TAZZLE_API void tzl_copy_bytes(const void *src, void *dst, long bytes);
// The next value of the engine's pseudo-random generator, from 1 to 2147483646.
TAZZLE_API long tzl_rand(void);
// A symbol no other name has had, for registering objects under a fresh name.
TAZZLE_API symbol *tzl_symbol_unique(void);
// Console rows in the name of an object (null: none), printf-style.
TAZZLE_API void tzl_object_post(void *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
TAZZLE_API void tzl_object_error(void *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The default read and write of an offset attribute, on the record at base rather than
// on the object: for handlers whose fields live in a record the object points to.
TAZZLE_API ruv_err tzl_attr_offset_get_at(void *base, void *attr, long *ac, atom **av);
TAZZLE_API ruv_err tzl_attr_offset_set_at(void *base, void *attr, long ac, atom *av);

TAZZLE_API long tzl_attr_getlong(void *x, symbol *s);
TAZZLE_API double tzl_attr_getfloat(void *x, symbol *s);
TAZZLE_API symbol *tzl_attr_getsym(void *x, symbol *s);
TAZZLE_API ruv_err tzl_attr_setlong(void *x, symbol *s, long v);
TAZZLE_API ruv_err tzl_attr_setfloat(void *x, symbol *s, double v);
TAZZLE_API ruv_err tzl_attr_setsym(void *x, symbol *s, symbol *v);
TAZZLE_API long tzl_attr_getlong_array(void *x, symbol *s, long max, long *vals);
TAZZLE_API long tzl_attr_getfloat_array(void *x, symbol *s, long max, float *vals);
TAZZLE_API long tzl_attr_getsym_array(void *x, symbol *s, long max, symbol **vals);
// The value as atoms, at most max of them: the count read.
TAZZLE_API long tzl_attr_getatoms(void *x, symbol *s, long max, atom *vals);
TAZZLE_API ruv_err tzl_attr_setlong_array(void *x, symbol *s, long count, const long *vals);
TAZZLE_API ruv_err tzl_attr_setfloat_array(void *x, symbol *s, long count, const float *vals);
TAZZLE_API ruv_err tzl_attr_setsym_array(void *x, symbol *s, long count, symbol *const *vals);

// The matrix: "getinfo", "setinfo", "getdata", "frommatrix", "register", "lock".
TAZZLE_API void tzl_matrix_info_default(t_tzl_matrix_info *info);
TAZZLE_API void tzl_matrix_conv_info_default(t_tzl_matrix_conv_info *conv);
// Fills one plane (all of them for a negative plane) of the matrix with the value of an
// expression of each cell's coordinates cell[i] and the sizes dim[i], written as in C;
// char cells take it as a level (1 is 255). 0, or an error code with the console told
// and the matrix as it was ("exprfill [plane] expression" as a message).
TAZZLE_API long tzl_matrix_exprfill(void *matrix, long plane, const char *expression);

// The parallel n-dimensional calculation: the function is called once per slice (a band
// of whole rows of a matrix of dim), maybe on worker threads, with the slice's sizes, the
// matrix information and the slice's first cell; the worker's offsets say where the slice
// starts in the whole matrix. Returns when every slice is done. Small matrices are done
// in one slice unless the flags say that every cell is costly.
enum {
    TZL_PARALLEL_COSTLY_CELLS = 1,  // a band for every core, whatever the cell count
};
typedef struct _tzl_parallel_ndim_worker {
    long offset[TZL_MATRIX_MAX_DIMCOUNT];
    long index;
} t_tzl_parallel_ndim_worker;
typedef void (*tzl_parallel_ndim_fn)(void *data, long dimcount, long *dim, long planecount,
                                     t_tzl_matrix_info *info, char *bp, t_tzl_parallel_ndim_worker *worker);
TAZZLE_API void tzl_parallel_ndim_simplecalc1(tzl_parallel_ndim_fn fn, void *data, long dimcount, long *dim,
                                              long planecount, t_tzl_matrix_info *info, char *bp, long flags);

// IEEE 754 half precision, rounded to nearest even; tzl_half_init readies the tables
// of the conversions (calling it again does nothing).
TAZZLE_API void tzl_half_init(void);
TAZZLE_API uint16_t tzl_float_to_half(float f);
TAZZLE_API float tzl_half_to_float(uint16_t h);

// Image files and image surfaces reach the engine's matrices through readers that a
// user of the drawing layer installs (the engine draws and decodes nothing itself):
// each fills the matrix with 4 planes of char, alpha first, and answers 0, or an error
// code with the matrix left as it was. "importmovie" of "tzl_matrix_wrapper" and
// "from_image_surface" of "tzl_matrix" call them; without a reader they refuse.
typedef long (*tzl_image_file_reader)(const char *name, void *matrix);
typedef long (*tzl_image_surface_reader)(void *surface, void *matrix);
TAZZLE_API void tzl_engine_set_image_readers(tzl_image_file_reader file, tzl_image_surface_reader surface);

// Binds the engine's object to "tazzle" and "tzl" (the kernel then passes messages to
// engine objects through it) and answers it.
TAZZLE_API object *tzl_engine_bind(void);
// Lets the next unknown class name start GL again (tests).
TAZZLE_API void tzl_gl_start_reset(void);

#ifndef TAZZLE_VARIADIC_FORMS
#include "ruv/words.h"

template <typename... A>
inline void *tzl_object_new(symbol *classname, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_words::to_word(a)...};
    return tzl_object_new_imp(classname, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

template <typename... A>
inline void *tzl_object_method(void *x, symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_words::to_word(a)...};
    return tzl_object_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
#endif
