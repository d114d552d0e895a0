// Test bundle "ruvopenmark": counts how often its shared object was opened (its
// constructor ran) in the thing of the symbol "ruvopenmark_opened", and how often its
// entry ran in that of "ruvopenmark_entered". It registers nothing.
#include <stdint.h>

#include "ruv/symbol.h"

namespace {

void count(const char *name)
{
    symbol *s = gensym(name);
    s->thing = reinterpret_cast<void *>(reinterpret_cast<intptr_t>(s->thing) + 1);
}

__attribute__((constructor)) void opened()
{
    count("ruvopenmark_opened");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    count("ruvopenmark_entered");
}
