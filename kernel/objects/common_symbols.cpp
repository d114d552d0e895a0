// The kernel's table of common symbols, filled once from the list in ruv/common_symbols.h.
#include "ruv/common_symbols.h"

#include <mutex>

#include "ruv/symbol.h"

common_symbols_table *_common_symbols;

namespace {

common_symbols_table g_table;
std::once_flag g_fill_once;

void fill_table()
{
#define RUV_COMMON_SYMBOL_FILL(member, text) g_table.member = gensym(text);
    RUV_COMMON_SYMBOLS(RUV_COMMON_SYMBOL_FILL)
#undef RUV_COMMON_SYMBOL_FILL
    _common_symbols = &g_table;
}

}  // namespace

void common_symbols_init(void)
{
    std::call_once(g_fill_once, fill_table);
}

common_symbols_table *common_symbols_gettable(void)
{
    common_symbols_init();
    return &g_table;
}
