// Paint sources: the pattern record with its references, solid colours, and the
// fills they give for painting.
#include <algorithm>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/svg_internal.h"
#include "ruv/sysservices.h"

_jpattern::~_jpattern() = default;

// The setters that change the matrix or the colour stops call this; without it getFillType would
// go on returning the fill built from the old values.
void _jpattern::clearFillType()
{
    // The fill object itself is kept for the next one: renewing a source must not
    // allocate.
    fill_valid = false;
}

// The reference given out belongs to the pattern and the object is reused, so it holds good only
// until the next call with another opacity or the pattern's end.
const juce::FillType &t_jpattern_solid::getFillType(const juce::AffineTransform &, double a)
{
    // Solid fills do not depend on the transform, and the colour never changes.
    if (fill && fill_valid && fill_alpha == a) return *fill;
    juce::Colour c = juce_color_from_doubles(red, green, blue, alpha);
    // The painting opacity multiplies the colour's own: alpha 0.5 painted at 0.5 gives 0.25. At 1
    // or above the colour is left as it is.
    if (a < 1.0) c = c.withMultipliedAlpha(static_cast<float>(a));
    if (fill)
        fill->setColour(c);
    else
        fill = std::make_unique<juce::FillType>(c);
    fill_alpha = a;
    fill_valid = true;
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

// Each create and each reference needs one call here; the pattern is deleted when the count runs
// out.
void jgraphics_pattern_destroy(t_jpattern *p)
{
    if (p && --p->refcount <= 0) delete p;
}

long jgraphics_pattern_get_type(t_jpattern *p)
{
    return p ? p->getType() : JGRAPHICS_PATTERN_TYPE_SOLID;
}

// ---- image patterns ----

t_jpattern_image::t_jpattern_image(t_jsurface *s) : surface(jgraphics_surface_reference(s))
{
    if (s) image = s->image;
}

t_jpattern_image::~t_jpattern_image()
{
    jgraphics_surface_destroy(surface);
}

const juce::FillType &t_jpattern_image::getFillType(const juce::AffineTransform &transform, double a)
{
    // Matrix and offsets are not compared here, so a change to them shows only once the fill has
    // been cleared.
    if (fill && fill_valid && fill_alpha == a && fill_transform == transform) return *fill;
    // The matrix leads from painting space to the pattern, so its inverse places the image: a
    // scale of 2 draws it at half size. The offset comes last, so the transform does not scale it.
    const juce::AffineTransform t = matrix.inverted().followedBy(transform).translated(
        static_cast<float>(offset_x), static_cast<float>(offset_y));
    if (!fill) fill = std::make_unique<juce::FillType>();
    fill->setTiledImage(image, t);
    fill->setOpacity(a < 1.0 ? static_cast<float>(a) : 1.0f);
    fill_transform = transform;
    fill_alpha = a;
    fill_valid = true;
    return *fill;
}

// ---- gradients ----

t_jpattern_gradient::t_jpattern_gradient(float x1, float y1, float x2, float y2, bool radial, float r0,
                                         float r1)
    : radius0(r0), radius1(r1)
{
    extend = JGRAPHICS_EXTEND_PAD;
    gradient.point1 = {x1, y1};
    gradient.point2 = {x2, y2};
    gradient.isRadial = radial;
}

const juce::FillType &t_jpattern_gradient::getFillType(const juce::AffineTransform &transform, double a)
{
    if (fill && fill_valid && fill_alpha == a && fill_transform == transform) return *fill;
    if (!fill) fill = std::make_unique<juce::FillType>();
    if (gradient.getNumColours() == 0) {
        // Nothing to paint with: nothing is painted.
        fill->setColour(juce::Colours::transparentBlack);
    } else {
        fill->setGradient(gradient);
        // Assigned on each rebuild because the kept fill object still carries the transform of the
        // last one.
        fill->transform = matrix.inverted().followedBy(transform);
        fill->setOpacity(a < 1.0 ? static_cast<float>(a) : 1.0f);
    }
    fill_transform = transform;
    fill_alpha = a;
    fill_valid = true;
    return *fill;
}

t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *s)
{
    return new t_jpattern_image(s);
}

t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2)
{
    return new t_jpattern_gradient(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                   static_cast<float>(y2), false);
}

t_jpattern *jgraphics_pattern_create_radial(double x0, double y0, double r0, double x1, double y1, double r1)
{
    return new t_jpattern_gradient(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                   static_cast<float>(y1), true, static_cast<float>(r0),
                                   static_cast<float>(r1));
}

// Does nothing for a null pattern or one that is not a gradient. An offset outside the range is
// moved to its nearer end, so 1.5 counts as 1.
void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double red, double green,
                                           double blue, double alpha)
{
    auto *gp = dynamic_cast<t_jpattern_gradient *>(p);
    if (!gp) return;
    gp->gradient.addColour(std::clamp(offset, 0.0, 1.0), juce_color_from_doubles(red, green, blue, alpha));
    gp->clearFillType();
}

// Takes the colour now halfway along and adds it as a stop at the given place. With black at 0 and
// white at 1, a proportion of 0.3 puts the middle grey at 0.3. The end stops must be there first,
// since the colour is read from them.
void jgraphics_pattern_add_color_for_proportion(t_jpattern *p, double proportion)
{
    auto *gp = dynamic_cast<t_jpattern_gradient *>(p);
    if (!gp || gp->gradient.getNumColours() == 0) return;
    const jrgba mid = jrgba_from_juce_color(gp->gradient.getColourAtPosition(0.5));
    jgraphics_pattern_add_color_stop_rgba(p, proportion, mid.red, mid.green, mid.blue, mid.alpha);
}

void jgraphics_pattern_set_extend(t_jpattern *p, long extend)
{
    if (p) p->extend = static_cast<int32_t>(extend);
}

long jgraphics_pattern_get_extend(t_jpattern *p)
{
    return p ? p->extend : JGRAPHICS_EXTEND_NONE;
}

void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m)
{
    if (!p || !m) return;
    p->matrix = juce_matrix_from_matrix(m);
    p->clearFillType();
}

void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *out)
{
    if (p && out) jgraphics_matrix_from_juce(p->matrix, out);
}

// Added after the existing matrix. As painting uses the inverse, a tx of 10 on an identity matrix
// moves the paint by -10.
void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty)
{
    if (!p) return;
    p->matrix = p->matrix.translated(static_cast<float>(tx), static_cast<float>(ty));
    p->clearFillType();
}

void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy)
{
    if (!p) return;
    p->matrix = p->matrix.scaled(static_cast<float>(sx), static_cast<float>(sy));
    p->clearFillType();
}

void jgraphics_pattern_rotate(t_jpattern *p, double angle)
{
    if (!p) return;
    p->matrix = p->matrix.rotated(static_cast<float>(angle));
    p->clearFillType();
}

void jgraphics_pattern_identity_matrix(t_jpattern *p)
{
    if (!p) return;
    p->matrix = juce::AffineTransform();
    p->clearFillType();
}

// The surface is borrowed: no reference is added, so the caller must not destroy it, and it may go
// with the pattern.
t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p)
{
    auto *ip = dynamic_cast<t_jpattern_image *>(p);
    return ip ? ip->surface : nullptr;
}

// ---- the shared checkerboard ----

namespace {

t_jpattern *g_checkerboard = nullptr;

}  // namespace

void jgraphics_initpatterns(void)
{
    if (g_checkerboard) return;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            s->image.setPixelAt(x, y, (x + y) % 2 ? juce::Colours::white : juce::Colours::black);
    g_checkerboard = jgraphics_pattern_create_for_surface(s);
    // The pattern holds its own reference to the surface, so this gives up only the local one.
    jgraphics_surface_destroy(s);
}

void jgraphics_freepatterns(void)
{
    jgraphics_pattern_destroy(g_checkerboard);
    // Cleared so that a second call does nothing and jgraphics_initpatterns can build the pattern
    // again.
    g_checkerboard = nullptr;
}

// Built on demand and lent: a caller that keeps it past jgraphics_freepatterns needs a reference
// of its own.
t_jpattern *jgraphics_shared_pattern(void)
{
    jgraphics_initpatterns();
    return g_checkerboard;
}

void jgraphics_init(void)
{
    jgraphics_initpatterns();
    // The shared patterns go at shutdown with the other quit tasks, whoever started
    // the drawing layer.
    static const bool installed = [] {
        quittask_install([](void *) { jgraphics_cleanup(); }, nullptr);
        return true;
    }();
    (void)installed;
}

void jgraphics_cleanup(void)
{
    jgraphics_freepatterns();
}

// Also drops the SVG cache, which jgraphics_cleanup alone leaves in place.
void jgraphics_shutdown(void)
{
    jgraphics_cleanup();
    jsvg_cache_free();
}
