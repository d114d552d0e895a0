// Core records of the kernel API: the types every other kernel header and every
// bundle builds on. Records with a fixed layout are checked with static_asserts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define RUV_BEGIN_C extern "C" {
#define RUV_END_C }
#else
#define RUV_BEGIN_C
#define RUV_END_C
#endif

// Every function of the kernel API is exported by its C name from libruv;
// everything else in the library stays hidden.
#define RUV_API __attribute__((visibility("default")))

RUV_BEGIN_C

// Integer and float values carried by atoms.
typedef int64_t atom_long;
typedef double atom_float;

// Status codes of the kernel API.
enum {
    RUV_ERR_NONE = 0,
    RUV_ERR_GENERIC = -1,
    RUV_ERR_INVALID_PTR = -2,
    RUV_ERR_DUPLICATE = -3,
    RUV_ERR_OUT_OF_MEMORY = -4
};
typedef long ruv_err;

// A generic method. Methods are stored with this type and cast to their real
// signature when called.
typedef void *(*method)(void *, ...);

struct object;
struct ruvclass;
struct inlet;
struct outlet;
typedef struct _linklist linklist;
typedef struct _hashtab hashtab;
typedef struct _hashtab_entry hashtab_entry;
typedef struct _dictionary dictionary;
typedef struct _attr attr;

// An interned name. Records are made only by gensym and never freed or moved;
// two symbols are equal exactly when their pointers are equal.
typedef struct symbol {
    char *name;           // zero-terminated text, owned by the symbol table
    void *thing;          // binding slot: the object (or hook) bound to the name
    struct symbol *next;  // next record in the same hash chain
} symbol;

// Type codes of atoms and of method argument lists.
enum atomtype {
    atomtype_none = 0,
    atomtype_long = 1,
    atomtype_float = 2,
    atomtype_sym = 3,
    atomtype_obj = 4,
    atomtype_deflong = 5,
    atomtype_deffloat = 6,
    atomtype_defsym = 7,
    atomtype_gimme = 8,
    atomtype_cant = 9,
    atomtype_semi = 10,
    atomtype_comma = 11,
    atomtype_dollar = 12,
    atomtype_dollsym = 13,
    atomtype_gimmeback = 14
};

// One 8-byte value word.
typedef union atom_word {
    atom_long v_long;
    atom_float v_float;
    symbol *v_sym;
    void *v_obj;
} atom_word;

// A typed value: messages, attributes, dictionaries and message text are made of these.
typedef struct atom {
    short type;       // enum atomtype
    atom_word value;  // integer, double, symbol, object pointer or dollar number
} atom;

// One method-list entry: selector, function and up to seven type codes ending in 0.
// Entry 0 of a class's list is a header: the class pointer in the selector slot,
// no function, and the kind word in the type bytes.
typedef struct messlist {
    symbol *sel;
    method fn;
    char types[8];
} messlist;

// Kind words stored in the type bytes of a method list's header entry.
#define RUV_KIND_OBEX 0x6f626578  // "obex": classes made with class_new
#define RUV_KIND_TZL 0x545a4c21   // "TZL!": objects of the outside video library

// Validity magic of a live object, in the low 32 bits of its magic word (an outlet
// keeps its flags in the high half).
#define OBJECT_MAGIC 0x68cebd9bL

// Header of every kernel object. Reduced-header classes have only the first two
// words; their own fields follow directly.
typedef struct object {
    messlist *mlist;         // points at entry 1 of the class's method list
    long magic;              // OBJECT_MAGIC while valid, 0 after free
    struct inlet *inlets;    // first inlet record, or the extension container
    struct outlet *outlets;  // first outlet record
} object;

// Whether the object's magic word says it is live. Read as one word: another thread
// may be changing an outlet's flags in its high half meanwhile.
static inline int object_magic_ok(const object *x)
{
    return (uint32_t)__atomic_load_n(&x->magic, __ATOMIC_RELAXED) == (uint32_t)OBJECT_MAGIC;
}

// Class flags.
enum {
    CLASS_FLAG_BOX = 0x1,
    CLASS_FLAG_NEWDICTIONARY = 0x4,
    CLASS_FLAG_METHODOBJECTS_ONLY = 0x8,
    CLASS_FLAG_UI = 0x10,
    CLASS_FLAG_ALIAS = 0x20,
    CLASS_FLAG_MULTITOUCH = 0x40,
    CLASS_FLAG_STDARGS_ALL = 0x80,
    CLASS_FLAG_DONT_ZERO = 0x100,
    CLASS_FLAG_NOATTRIBUTES = 0x10000,
    CLASS_FLAG_PARAMETER = 0x40000,
    CLASS_FLAG_RETYPEABLE = 0x80000,
    CLASS_FLAG_OBJECT_METHODS = 0x100000,
    CLASS_FLAG_INLET_PROXIES = 0x400000,
    CLASS_FLAG_ADVISE_NOSAVE = 0x800000
};

// A class record: what a kind of kernel object is and answers.
typedef struct ruvclass {
    symbol *name;                   // class name
    long reserved;                  // always 0
    method freefn;                  // free function, called with the object (may be null)
    long size;                      // instance size in bytes, header included
    char smallheader;               // instances have only the two-word header
    char nofirstinlet;              // no leftmost inlet of the object's own
    char deferredattrs;             // kernel's: some instance keeps attributes to make later
    // Kernel's: instances take the pool's slabs of this lane (1 to 3) rather than those
    // shared by every class of their size; 0 for most classes.
    char poollane;
    symbol *filename;               // file the class came from (at first the class name)
    messlist *newentry;             // constructor entry {name, function, types}
    method menufn;                  // legacy menu function: stored and copied only
    int64_t flags;                  // CLASS_FLAG_*
    long messcount;                 // entries in mlist, header and terminator included
    messlist *mlist;                // method list
    hashtab *attributes;            // attribute name -> attribute object
    hashtab *extras;                // named extras of the class
    long obexoffset;                // byte offset of the extension-store pointer, or <= 0
    hashtab *methodobjects;         // selector -> method object (registered classes, once made)
    method attr_get_cache;          // 0 = not looked up yet, (method)-1 = none
    method attr_gettarget_cache;
    method attr_getnames_cache;
    struct ruvclass *superclass;
} ruvclass;

// Element ownership flags of linked lists, hash tables and dictionaries.
enum {
    ELEMENT_KEEP = 1,
    ELEMENT_PLAIN = 2,
    ELEMENT_MEMORY = 4,
    ELEMENT_QUIET = 0x100
};

// Four-character codes, first character in the most significant byte.
#define RUV_FOURCC(a, b, c, d) \
    ((uint32_t)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

RUV_END_C

#ifdef __cplusplus
static_assert(sizeof(symbol) == 24, "symbol layout");
static_assert(sizeof(atom) == 16 && offsetof(atom, value) == 8, "atom layout");
static_assert(sizeof(messlist) == 24 && offsetof(messlist, types) == 16, "messlist layout");
static_assert(sizeof(object) == 32 && offsetof(object, magic) == 8, "object header layout");
static_assert(offsetof(ruvclass, freefn) == 16 && offsetof(ruvclass, smallheader) == 32 &&
                  offsetof(ruvclass, poollane) == 35 && offsetof(ruvclass, filename) == 40 && offsetof(ruvclass, superclass) == 144,
              "class layout");
#endif
