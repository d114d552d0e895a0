// Test bundle "ruvunresolved": its entry calls a function that no library defines, so
// the loader's dlopen fails with the name of the missing symbol and the class is never
// registered.
#include "ruv/class.h"
#include "ruv/symbol.h"

extern "C" void ruvunresolved_missing_function(void);

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    ruvunresolved_missing_function();
}
