// The words of the shader classes.
#include "orvane_shader_symbols.h"

const tzl_shader_symbols &tzl_shader_syms()
{
    static const tzl_shader_symbols words = {
#define TZL_SHADER_SYMBOL_MAKE(var, text) gensym(text),
        TZL_SHADER_SYMBOLS(TZL_SHADER_SYMBOL_MAKE)
#undef TZL_SHADER_SYMBOL_MAKE
    };
    return words;
}
