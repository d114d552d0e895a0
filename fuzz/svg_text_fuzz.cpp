// Fuzz target of SVG text: any bytes are read as a drawing; one that comes out is
// sized, drawn fitted (with and without its view box) into a small surface, drawn as
// it is, and recoloured.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jsvg.h"
#include "ruv/startup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    // Its exit empties the toolkit's list of what is deleted at shutdown, which the
    // first font of a drawing's text would make: made after the exit handler, the list
    // would be destroyed before it. A font made first puts the list in place.
    jfont_destroy(jfont_create("Arial", 0, 0, 12));
    std::atexit(ruv_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    if (!svg) return 0;
    // The size is the right and bottom edges of the drawing, which are negative for one
    // left of and above the origin; the reader refuses a drawing reaching more than
    // 2^29 units out.
    double width = std::nan(""), height = std::nan("");
    jsvg_get_size(svg, &width, &height);
    constexpr double kReach = double(1 << 29);
    if (!(std::fabs(width) <= kReach) || !(std::fabs(height) <= kReach)) abort();
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    t_jgraphics *g = jgraphics_create(s);
    const rect r{0, 0, 32, 32};
    jgraphics_draw_jsvg(g, svg, &r, 0, 1.0);
    jgraphics_draw_jsvg(g, svg, &r, JGRAPHICS_SVG_CONTENTAREA, 0.5);
    jsvg_render(svg, g);

    t_jsvg_remap *remap = jsvg_remap_create(svg);
    const jrgba black{0, 0, 0, 1}, red{1, 0, 0, 1};
    jsvg_remap_addcolor(remap, &black, &red);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    jsvg_remap_destroy(remap);
    jgraphics_draw_jsvg(g, copy, &r, 0, 1.0);
    jsvg_destroy(copy);

    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    jsvg_destroy(svg);
    return 0;
}
