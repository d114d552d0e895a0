// Surfaces shared by file: everybody who reads the same file of the same folder
// through the shared form gets the one surface, which leaves the table when freed.
#include <cstring>
#include <string>

#include "graphics/jgraphics/image_surface_internal.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path)
{
    // The key is the whole name and folder: no two files share a surface. Names too
    // long to be read are refused by the reader, so keys stay far below the symbol
    // table's longest text.
    if (!filename || std::strlen(filename) >= MAX_PATH_CHARS) return nullptr;
    symbol *key = gensym((std::string(filename) + "_" + std::to_string(path)).c_str());
    if (t_jsurface *shared = jgraphics_surface_cache_find(key)) return jgraphics_surface_reference(shared);
    t_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    if (s) jgraphics_surface_cache_store(key, s);
    return s;
}
