// The widgets' pictures: finding, reading, drawing, collecting and following files.
#include "bundles/vellwidgets/vellpictures.h"

#include <cstring>

#include "ruv/path.h"
#include "ruv/post.h"

// Loads a picture as either a vector drawing or a pixel surface, draws it and reports on its file.
// Loading empties the record first and then fills one of two pointers, and the is_svg flag tells
// the other functions which one counts. The record owns what it points to, so it must be destroyed
// when no longer needed. Destroying clears the pointers, which makes a second call harmless.
void vellpicture_destroy(vellpicture *p)
{
    if (!p) return;
    if (p->svg) jsvg_destroy(p->svg);
    if (p->surface) jgraphics_surface_destroy(p->surface);
    p->svg = nullptr;
    p->surface = nullptr;
    p->is_svg = 0;
}

void vellpicture_load(object *x, vellpicture *p, short *path, const char *name)
{
    if (!p) return;
    // The old picture goes first, so an empty name or a failed look-up leaves the record empty.
    vellpicture_destroy(p);
    if (!name || !*name) return;
    // The look-up may write a corrected name back: it gets a buffer of its own size,
    // and a name that does not fit in it is one that cannot be found.
    char found[MAX_PATH_CHARS];
    // The count stops at the buffer's size, so a result equal to that size means there is no room
    // for the final zero.
    const size_t length = strnlen(name, sizeof found);
    short folder = 0;
    long type = 0;
    if (length >= sizeof found) {
        object_error(x, "can't find %s", name);
        return;
    }
    std::memcpy(found, name, length + 1);
    if (locatefile_extended(found, &folder, &type, nullptr, 0) != 0) {
        object_error(x, "can't find %s", name);
        return;
    }
    // Written only after a successful look-up; on failure the caller's folder keeps its old value.
    if (path) *path = folder;
    if (std::strstr(name, ".svg")) {
        // Set before the file is read: if reading yields null, the flag still points at the empty
        // svg field and the picture counts as not loaded.
        p->is_svg = 1;
        p->svg = jsvg_create_from_file(found, folder);
    } else {
        p->surface = jgraphics_image_surface_create_from_file(found, folder);
    }
}

bool vellpicture_loaded(const vellpicture *p)
{
    return p && (p->is_svg ? p->svg != nullptr : p->surface != nullptr);
}

void vellpicture_paint_svg(t_jgraphics *g, const vellpicture *p, const rect *target, bool viewbox,
                           const jrgba *remap)
{
    if (!g || !p || !p->is_svg || !p->svg || !target) return;
    const long flags = viewbox ? JGRAPHICS_SVG_CONTENTAREA : 0;
    if (!remap) {
        jgraphics_draw_jsvg(g, p->svg, target, flags, 1);
        return;
    }
    t_jsvg *copy = nullptr;
    // Recolouring works on a copy made for this one call, so the stored drawing keeps its colours
    // for later paints.
    if (t_jsvg_remap *r = jsvg_remap_create(p->svg)) {
        jsvg_remap_addsinglecolor(r, remap);
        jsvg_remap_perform(r, &copy);
        jsvg_remap_destroy(r);
    }
    // Without a recoloured copy the drawing keeps its own colours.
    jgraphics_draw_jsvg(g, copy ? copy : p->svg, target, flags, 1);
    if (copy) jsvg_destroy(copy);
}

void vellpicture_paint_surface(t_jgraphics *g, const vellpicture *p, const rect *target)
{
    if (!g || !p || p->is_svg || !p->surface || !target) return;
    const rect whole{0, 0, static_cast<double>(jgraphics_image_surface_get_width(p->surface)),
                     static_cast<double>(jgraphics_image_surface_get_height(p->surface))};
    // The whole image is mapped onto the target, so it is stretched if the proportions differ.
    jgraphics_image_surface_draw(g, p->surface, &whole, target);
}

void vellpicture_fileusage(void *usage, const vellpicture *p, const char *name, short path)
{
    if (!usage || !name || !*name || !vellpicture_loaded(p)) return;
    fileusage_addfile(usage, 0, name, path);
}

bool vellpicture_moved(const char *name, short path)
{
    return name && *name && updatepath_pathhaschanged(name, path) != 0;
}

// Moves each edge inwards by d, so the size shrinks by twice that: 44 by 15 at 0, 0 with d = 2
// becomes 40 by 11 at 2, 2.
rect vellpicture_inset(const rect &r, double d)
{
    return rect{r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}
