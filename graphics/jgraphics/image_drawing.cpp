// Drawing image surfaces into contexts: axis-aligned at the mapped corners of the
// destination (a rotation does not turn the image), at the current colour's opacity.
#include "graphics/jgraphics/image_surface_internal.h"

namespace {

// The toolkit graphics the context paints through now, or null.
juce::Graphics *target_graphics(t_jgraphics *g)
{
    return g && g->state ? jgraphics_surface_graphics(g->state->surface) : nullptr;
}

juce::AffineTransform full_transform(t_jgraphics *g)
{
    return g->state->user_matrix.followedBy(g->state->device_transform);
}

int whole(double v)
{
    return int(jgraphics_round(v));
}

}  // namespace

void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, const rect *src, const rect *dest)
{
    if (!s || !s->image.isValid() || !src || !dest) return;
    juce::Graphics *toolkit = target_graphics(g);
    if (!toolkit) return;
    const juce::AffineTransform t = full_transform(g);
    float x1 = float(dest->x), y1 = float(dest->y);
    float x2 = float(dest->x + dest->width), y2 = float(dest->y + dest->height);
    t.transformPoint(x1, y1);
    t.transformPoint(x2, y2);
    toolkit->saveState();
    toolkit->setOpacity(g->state->color.getFloatAlpha());
    toolkit->drawImage(s->image, whole(x1), whole(y1), whole(x2 - x1), whole(y2 - y1), whole(src->x),
                       whole(src->y), whole(src->width), whole(src->height), false);
    toolkit->restoreState();
}

void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s)
{
    if (!s || !s->image.isValid()) return;
    juce::Graphics *toolkit = target_graphics(g);
    if (!toolkit) return;
    float x = 0, y = 0;
    full_transform(g).transformPoint(x, y);
    toolkit->saveState();
    toolkit->setOpacity(g->state->color.getFloatAlpha());
    toolkit->drawImageAt(s->image, whole(x), whole(y), false);
    toolkit->restoreState();
}
