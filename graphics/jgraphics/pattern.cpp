// Paint sources: the pattern record with its references, solid colours, and the
// fills they give for painting.
#include "graphics/jgraphics/jgraphics_internal.h"

_jpattern::~_jpattern() = default;

void _jpattern::clearFillType()
{
    fill.reset();
    fill_alpha = -1.0;
}

const juce::FillType &t_jpattern_solid::getFillType(const juce::AffineTransform &, double a)
{
    // Solid fills do not depend on the transform, and the colour never changes.
    if (fill && fill_alpha == a) return *fill;
    juce::Colour c = juce_color_from_doubles(red, green, blue, alpha);
    if (a < 1.0) c = c.withMultipliedAlpha(static_cast<float>(a));
    if (fill)
        fill->setColour(c);
    else
        fill = std::make_unique<juce::FillType>(c);
    fill_alpha = a;
    return *fill;
}

t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha)
{
    return new t_jpattern_solid(red, green, blue, alpha);
}

t_jpattern *jgraphics_pattern_reference(t_jpattern *p)
{
    if (p) ++p->refcount;
    return p;
}

void jgraphics_pattern_destroy(t_jpattern *p)
{
    if (p && --p->refcount <= 0) delete p;
}

long jgraphics_pattern_get_type(t_jpattern *p)
{
    return p ? p->getType() : JGRAPHICS_PATTERN_TYPE_SOLID;
}
