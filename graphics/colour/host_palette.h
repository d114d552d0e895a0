// The host palette: the 42 named interface colours with their default values, which
// the parameter layer's colour registrations follow and the colour chooser's third
// palette shows. The table is fixed; what the host sets later is kept above it.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

// The number of named colours.
long host_palette_count();
// The entry's name as a C string; index in range.
const char *host_palette_name(long index);
// The entry's default colour (opaque); index in range.
jrgba host_palette_rgba(long index);
// The entry's default colour as "%0.6f %0.6f %0.6f %0.6f"; index in range.
const char *host_palette_text(long index);
// The position of the colour of that name, or -1.
long host_palette_index(symbol *name);
