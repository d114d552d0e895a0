// Interned names: gensym and the symbol table, the pre-made selector symbols,
// the local-name context used while device patchers load, and small symbol utilities.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Pre-made symbols of the static table, filled by symbols_init.
RUV_API extern symbol *ps_int;       // "int"
RUV_API extern symbol *ps_bang;      // "bang"
RUV_API extern symbol *ps_float;     // "float"
RUV_API extern symbol *ps_list;      // "list"
RUV_API extern symbol *ps_set;       // "set"
RUV_API extern symbol *ps_in1;       // "in1"
RUV_API extern symbol *ps_in2;       // "in2"
RUV_API extern symbol *ps_ft1;       // "ft1"
RUV_API extern symbol *ps_ft2;       // "ft2"
RUV_API extern symbol *ps_assist;    // "assist"
RUV_API extern symbol *ps_anything;  // "anything"
RUV_API extern symbol *ps_dblclick;  // "dblclick"
RUV_API extern symbol *ps_click;     // "click"
RUV_API extern symbol *ps_enable;    // "enable"
RUV_API extern symbol *ps_update;    // "update"
RUV_API extern symbol *ps_;          // the empty symbol ""
RUV_API extern symbol *ps_symbol;    // "symbol"
RUV_API extern symbol *ps_monitor;   // "monitor"

// MIDI port letters "a" to "f", filled by mess_init.
RUV_API extern symbol *g_ruv_ports[6];

// The unique symbol of a text; null only when memory runs out. Safe from any thread.
// Texts of 32,767 or more characters are cut to their first 32,767.
RUV_API symbol *gensym(const char *text);

// Looks a text up without creating it. When it is not found, *chainindex (if given)
// receives the dynamic chain the text belongs to.
RUV_API symbol *lookupsym(const char *text, long *chainindex);

// The 64-bit text hash the symbol table reduces to its slot numbers.
RUV_API uint64_t rawhash(const char *text);

// Builds the symbol table; called once by the early start-up before anything interns a name.
RUV_API void mess_init(void);

// Fills the ps_* pointers (called by mess_init).
RUV_API void symbols_init(void);

// Posts "%lld static symbols" and returns the number of symbols in memory.
RUV_API long symtab_total(void);

// The records compiled into the program, in their fixed order (the last is the empty symbol).
RUV_API long symtab_static_count(void);
RUV_API symbol *symtab_static_record(long index);

// Local-name context: with the context in use, a name beginning with exactly three dashes
// is interned with the three context digits in place of the dashes.
RUV_API void utils_setcontext(long n);
RUV_API long utils_usecontext(long flag);  // returns the previous flag
RUV_API long utils_getcontextnumber(void);
RUV_API long utils_contextinuse(void);

// Expands a dollar-symbol (text: a digit k and a rest) with argument k, where argument k is
// argv[k - 1] (arguments counted from 1). Null when k is 0 or greater than argc.
RUV_API symbol *getdollsym(symbol *s, long argc, const atom *argv);

// True when the text of a sorts before or equal to the text of b (byte-wise).
RUV_API long symbol_compare(symbol *a, symbol *b);

// Sorts an array of symbols by text, ascending. 0, or -1 when no list could be made.
RUV_API long symbolarray_sort(long ac, symbol **av);

// The symbol of the text between a leading and a trailing double quote, else s itself.
RUV_API symbol *symbol_stripquotes(symbol *s);

// Post the symbol's text verbatim as an error line or a plain line on behalf of x.
RUV_API void error_sym(void *x, symbol *s);
RUV_API void post_sym(void *x, symbol *s);

RUV_END_C
