// Binbufs and atombufs: the kernel's buffers of message text. A binbuf is an ordered
// run of atoms (semicolons end messages, commas split them) kept as a type area and a
// value area in one handle; an atombuf is one counted block of atoms (the text of one
// box). Both are read from text with the atom lexer and written back in the atom text
// form, which this file also owns: escaping, quoting and the printing of numbers.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// Longest text of one atom in the text form (and of one escaped or quoted text); the
// buffers of slash_flags and requote hold BINBUF_ATOMTEXT_SIZE bytes.
#define BINBUF_ATOMTEXT_MAX 32767
#define BINBUF_ATOMTEXT_SIZE (BINBUF_ATOMTEXT_MAX + 1)

// Longest message of binbuf_insert (longer ones are cut, with a warning), atoms of one
// batch read from text, and atoms of one binbuf_vinsert format.
#define BINBUF_MAXMESSAGE 4096
#define BINBUF_BATCH 4096
#define BINBUF_VINSERT_MAX 32

// Escaping flags of slash_flags and atombuf_totext_flags.
enum {
    SLASH_COMMA_ORDINARY = 1,  // commas are left alone
    SLASH_SEMI_ORDINARY = 2    // semicolons are left alone
};

// A binbuf (legacy class "binbuf"). The storage holds the type area (one type byte per
// atom, then a zero byte that ends every walk) and, from `valueoffset` on, one 8-byte
// value per atom that has one (every atom but semicolons and commas).
typedef struct _binbuf {
    object ob;
    ruv_handle storage;
    uint64_t valueoffset;  // start of the value area: above count, a multiple of 8
    int64_t count;         // atoms
    uint64_t used;         // bytes of the storage in use: valueoffset + 8 per valued atom
} binbuf;

// An atombuf: a plain memory block holding a count and that many atoms (room for at
// least one). Functions that replace or extend one take the address of the owner's
// pointer, free the old block and store the new one.
typedef struct _atombuf {
    int64_t count;
    atom atoms[1];
} atombuf;

// ---- binbufs ---------------------------------------------------------------

// An empty binbuf; freed with object_free (or freeobject).
RUV_API binbuf *binbuf_new(void);
// The class free function: frees the storage.
RUV_API void binbuf_free(binbuf *b);
// Back to the empty state.
RUV_API void binbuf_clear(binbuf *b);

// Appends one message and a semicolon (s is not used). At most BINBUF_MAXMESSAGE atoms
// (more: warning "message too long", the rest dropped); nothing for argc <= 0. Symbols
// "#N" become dollar arguments, "#N..." dollar-symbol arguments (in place).
RUV_API ruv_err binbuf_insert(binbuf *b, symbol *s, long argc, atom *argv);
// The same, built from type letters: l (32-bit int), f (double, rounded to single
// precision), s (symbol), o (object); other letters are skipped. A format of more than
// BINBUF_VINSERT_MAX atoms is refused with an error.
RUV_API ruv_err binbuf_vinsert(binbuf *b, const char *fmt, ...);
// Appends the atoms after the symbol conversion (in place on argv: "$N" -> dollar
// argument, "$N..." -> dollar-symbol, "," and ";" -> separators, backslashes removed);
// no semicolon is added.
RUV_API ruv_err binbuf_append(binbuf *b, symbol *s, long argc, atom *argv);
// Converts the same way, empties the binbuf and appends the atoms without spare room.
RUV_API ruv_err binbuf_set(binbuf *b, symbol *s, long argc, atom *argv);
// The raw append of n atoms: 0, or -1 when the storage cannot grow (warning "couldn't
// grow binbuf to %ld", the binbuf unchanged). grow: the type area grows by a quarter
// when it must move the values; keepcapacity: a larger storage is not shrunk.
RUV_API ruv_err binbuf_insq(binbuf *b, long n, const atom *atoms, long grow, long keepcapacity);
// Appends n integer atoms holding the n 64-bit numbers of the handle.
RUV_API ruv_err binbuf_inshandle(binbuf *b, ruv_handle h, long n);

// Text: binbuf_text replaces the contents by the atoms of length bytes of *h (text
// that is not valid UTF-8 is read as Mac Roman); binbuf_addtext appends them, with
// commas and semicolons as the symbols "," and ";". 0, or 1 when the binbuf cannot
// grow (or when text that is not UTF-8 cannot be read as Mac Roman either). A double
// quote left open is reported as an error of the binbuf ("unbalanced double quote at
// line %ld, character %ld") and the rest of the text is read as the quoted run.
RUV_API long binbuf_text(binbuf *b, ruv_handle h, long length);
RUV_API long binbuf_addtext(binbuf *b, ruv_handle h, long length);
// The text form, not terminated, into h (resized to exactly its length, stored in
// *size). 0, or 1 when h cannot grow (then 1 byte and *size 0).
RUV_API long binbuf_totext(binbuf *b, ruv_handle h, long *size);

// Reading by position: a walk starts at typeindex 0, valuecursor 0. 0 and the atom
// (semicolons and commas: their type only), or 1 at the end (the position stays).
RUV_API long binbuf_getatom(binbuf *b, long *typeindex, long *valuecursor, atom *a);
// One atom: 0 and its low 32 bits when it is an integer, else 1; the position advances.
RUV_API long binbuf_getint32(binbuf *b, long *typeindex, long *valuecursor, int32_t *out);
// One atom: 0 when it is a semicolon, else 1.
RUV_API long binbuf_getsemi(binbuf *b, long *typeindex, long *valuecursor);
RUV_API atom_long binbuf_countatoms(binbuf *b);
// Removes the atoms of type indexes [fromtype, totype) with the value bytes
// [fromvalue, tovalue) of the value area (the caller gives matching ranges).
RUV_API void binbuf_delete(binbuf *b, long fromtype, long totype, long fromvalue, long tovalue);
// All atoms in a new block (sysmem_freeptr) and their count; count 0 and null for an
// empty binbuf. 0, or -1 for a null argument or when memory runs out.
RUV_API ruv_err binbuf_copyatoms(binbuf *b, long *count, atom **atoms);

// ---- the atom text form ----------------------------------------------------

// Escapes text into out (BINBUF_ATOMTEXT_SIZE bytes): "$1".."$9", and any text the lexer
// would read as a dollar argument ("$0", "$1a"), gets a backslash in front; ";" (unless
// SLASH_SEMI_ORDINARY), "," (unless SLASH_COMMA_ORDINARY), '"' and '\' get one each.
RUV_API void slash_flags(char *out, const char *text, long flags);
// Puts an escaped symbol text (in a buffer of BINBUF_ATOMTEXT_SIZE bytes) in double
// quotes, in place, when the lexer would split it (white space) or read it as a number.
// True when it did.
RUV_API long requote(char *text);
// The printing of floats: trailing zeros of a "%f" text removed and the float
// correction applied (integerpart is the value truncated toward zero).
RUV_API void eatzeros(char *text, long integerpart);
// The text form of one atom (without separators) into out (BINBUF_ATOMTEXT_SIZE bytes);
// answers its length.
RUV_API long binbuf_atomtext(const atom *a, char *out, long flags);

// ---- atombufs --------------------------------------------------------------

// A block holding a copy of argv (argv may be null: atoms left unset); null when
// memory runs out.
RUV_API atombuf *atombuf_new(long argc, const atom *argv);
RUV_API void atombuf_free(atombuf *ab);
RUV_API short atombuf_count(atombuf *ab);
// 0 and the first atom, or 1 when empty.
RUV_API long atombuf_firstatom(atombuf *ab, atom *a);
// 1 when *index >= count; else atom *index, *index + 1 and 0.
RUV_API long atombuf_next(atombuf *ab, long *index, atom *a);
// Overwrites atom index when it is below the count.
RUV_API void atombuf_subst(atombuf *ab, const atom *a, long index);
// The symbol conversion of binbuf_append over atoms [first, first + n); all atoms when
// first and n are both 0.
RUV_API void atombuf_set(atombuf *ab, long first, long n);
// A new converted block from argv replaces *pab; prepend and append put the converted
// new atoms before or after the old ones.
RUV_API void atombuf_replace(atombuf **pab, symbol *s, long argc, atom *argv);
RUV_API void atombuf_prepend(atombuf **pab, symbol *s, long argc, atom *argv);
RUV_API void atombuf_append(atombuf **pab, symbol *s, long argc, atom *argv);
// The atoms of b from the position to the end; the count is b's count minus skip.
RUV_API atombuf *atombuf_frombinbuf(binbuf *b, long typeindex, long valuecursor, long skip);
// atom_replacearg with the mark and flag (keep) over every atom: 1 when any was replaced.
RUV_API long atombuf_replaceargs(atombuf *ab, long argc, atom *argv, char mark, long flag);
RUV_API long atombuf_replacepoundargs(atombuf *ab, long argc, atom *argv);
// Replace *pab by the atoms of length bytes of *h (lexer flags of readatom_flags). All
// atoms are kept, however many.
RUV_API void atombuf_text(atombuf **pab, ruv_handle h, long length);
RUV_API void atombuf_text_flags(atombuf **pab, ruv_handle h, long length, long flags);
// The text form into h (flags: SLASH_*). 0, or 1 when h cannot grow.
RUV_API long atombuf_totext(atombuf *ab, ruv_handle h, long *size);
RUV_API long atombuf_totext_flags(atombuf *ab, ruv_handle h, long *size, long flags);
// The first min(count, limit) atoms as plain atoms that binbuf_append reads back:
// symbols escaped, separators as ";" and ",", dollar arguments as "$N" and "$text";
// object atoms leave their slot as it was.
RUV_API void atombuf_save(atombuf *ab, atom *out, long limit);
// Bit 1: the first atom is "patcher" or "p"; bit 2: more than one atom and any of them
// a semicolon or a comma.
RUV_API long atombuf_misc(atombuf *ab);

// ---- evaluation ------------------------------------------------------------
// Message text is evaluated as messages to receivers: the atom after a semicolon (or
// at the start, unless a receiver is given) names the receiver through the object bound
// to a symbol, commas split one receiver's atoms into several messages. Argument arrays
// are addressed from 1 (dollar argument N is element N; element 0 is the caller's
// slot). Each answers the result of the last message sent, null when none was.

RUV_API void *aeval(long n, atom *atoms, long argc, atom *argv, void *receiver);
// The storage of a binbuf (its handle and value offset) with a buffer of 4,096 atoms
// per message, or with the caller's buffer.
RUV_API void *eval(ruv_handle types, long valueoffset, long argc, atom *argv, void *receiver);
RUV_API void *eval_internal(ruv_handle types, long valueoffset, long argc, atom *argv, void *receiver,
                            atom *buffer, long capacity);
// Ten-element arguments (element 0 a counter, 1 to 9 the caller's first nine atoms,
// the rest the integer 0); the dynamic form uses a message buffer of the capacity given
// (0: the binbuf's atom count plus 20).
RUV_API void *binbuf_eval(binbuf *b, long argc, atom *argv, void *receiver);
RUV_API void *binbuf_eval_dynamic(binbuf *b, long argc, atom *argv, void *receiver, long capacity);
// The caller's arguments as given (argv[0] is the caller's slot).
RUV_API void *binbuf_make(binbuf *b, long argc, atom *argv, void *receiver);
// An atombuf; given arguments get the integer 0 in front as element 0.
RUV_API void *atombuf_eval(atombuf *ab, long argc, atom *argv, void *receiver);
// 1 when the first atom is "ruv", "new", "#N" or "table".
RUV_API long binbuf_chkload(binbuf *b);
// A table stored as message text: the symbol sym, then integers. 0 with a new handle
// of count 64-bit values, 1 when the first atom is not sym, -1 when no memory is left.
RUV_API long binbuf_gethandle(binbuf *b, ruv_handle *h, long *count, symbol *sym);
RUV_API long atombuf_gethandle(long n, atom *atoms, ruv_handle *h, long *count, symbol *sym);
// A table object for a table, else the evaluation's result when it is the loader's
// newest object (null otherwise).
RUV_API void *binbuf_loadeval(binbuf *b, long argc, atom *argv, void *receiver);
// True for a symbol "#" followed by a digit.
RUV_API long ispound(const atom *a);
RUV_API void helpstring(void);

// ---- message files -----------------------------------------------------------
// Text files ('TEXT', the text form with a line feed after every semicolon) and binary
// files ('ruvb'). A file is written under a temporary name beside the old one and then
// renamed over it; a read that fails leaves the binbuf as it was. Failures post one
// console line naming the file.

// Largest message file read (256 MiB); larger ones are refused.
#define BINBUF_FILE_MAXSIZE ((long)1 << 28)

// Replaces the contents of b by the file's atoms. 0; 1 when the file cannot be opened
// or read, is of the older binary form, or is damaged; -1 for a binary file whose
// header is not a known version, and for a text file that cannot be loaded.
RUV_API short binbuf_read(binbuf *b, const char *name, short path, short binary);
// 0, or 1 after posting why.
RUV_API short binbuf_write(binbuf *b, const char *name, short path, short binary);
RUV_API short binbuf_writefiletype(binbuf *b, const char *name, short path, short binary);
// Reads a binary file whole and evaluates it (a stored table gives the table object);
// the result, or null (also for a damaged file). Symbols that are not UTF-8 are read
// as Mac Roman.
RUV_API void *bf_fastload(const char *name, short path, long binary, long argc, atom *argv);
// The same for binary-form bytes held in a handle (the header's version is not checked).
RUV_API void *bf_singlefast(ruv_handle handle, long size, long argc, atom *argv);
// *isnew: the file is not of the older binary form. 0, or 1 when it cannot be read.
RUV_API long bf_newformat(const char *name, short path, long *isnew);
// A text file whole (line endings as line feeds, text brought to UTF-8) in a new handle
// and its size. 0, or 1 on failure.
RUV_API short readtohandle(const char *name, short path, ruv_handle *h, long *size);

RUV_END_C
