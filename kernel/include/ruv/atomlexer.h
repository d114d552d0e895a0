// The atom lexer: reads message text into atoms one at a time.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Lexer flags of readatom_flags (the older lexer ignores them).
enum {
    READATOM_COMMA_ORDINARY = 1,  // a comma is an ordinary character
    READATOM_SEMI_ORDINARY = 2    // a semicolon is an ordinary character
};

// Size of the caller's token buffer.
#define READATOM_BUFSIZE 32768

// Reads the next atom of text[0..length) from *position into *a, advancing *position past
// what was consumed. 1 when an atom was stored, 0 at the end of the text. buffer receives
// the token's text and must hold READATOM_BUFSIZE bytes.
RUV_API long readatom(char *buffer, char **text, atom_long *position, atom_long length, atom *a);
RUV_API long readatom_flags(char *buffer, char **text, atom_long *position, atom_long length, atom *a,
                            long flags);

// Switches to the older lexer (on non-zero) or back; returns the previous setting.
RUV_API long cmdlex_setoldreadatom(long on);

RUV_END_C
