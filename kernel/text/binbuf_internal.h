// Pieces shared by the binbuf, atombuf and text-form files: the symbol conversion that
// turns "$1", "," and ";" symbols into argument and separator atoms, the text form of a
// run of atoms, the hand-over of a finished text into a handle, and the lexer's token
// buffer.
#pragma once

#include <string>

#include "ruv/binbuf.h"

namespace ruv_text {

// The symbol conversion of binbuf_append, in place on the atoms.
void convert_symbols(atom *atoms, long n);

// True when the lexer reads the whole text as a number (so a symbol of that text must
// be quoted to stay a symbol).
bool reads_as_number(const char *text);

// Appends the text form of the atoms to out (separators as binbuf_totext writes them;
// flags: SLASH_*).
void append_textform(std::string &out, const atom *atoms, long n, long flags);
// The text form of one atom.
void append_atomtext(std::string &out, const atom *a, long flags);

// Puts the text into h, resized to exactly its length, which goes to *size. 0, or 1
// when h cannot grow (then h holds 1 byte and *size is 0).
long text_to_handle(const std::string &text, ruv_handle h, long *size);

// A token buffer of READATOM_BUFSIZE bytes for one run of readatom, lent from a store
// the thread keeps: parsing a box's few words must not first allocate and clear 32 KB
// (a sixth of the time of opening a large patcher went there). Borrowing again while one is
// lent (a nested parse) gets a buffer of its own.
class TokenBuffer {
public:
    TokenBuffer();
    ~TokenBuffer();
    TokenBuffer(const TokenBuffer &) = delete;
    TokenBuffer &operator=(const TokenBuffer &) = delete;
    char *data() const { return buffer_; }

private:
    char *buffer_;
};

}  // namespace ruv_text
