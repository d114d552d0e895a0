// The records behind the drawing API's opaque types (surface, pattern, context and
// its state) and the C++-only calls that code inside the application uses: making a
// context around a component's toolkit graphics, the toolkit path of a stored path,
// the scale factor of a transform, and the table of surfaces shared by file.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ruv/jgraphics.h"
#include "ruv/symbol.h"

// The pixels of a surface and the toolkit graphics drawing into them. A surface that
// stands for a component being painted has no image and borrows the graphics.
struct _jsurface {
    juce::Image image;
    // Made when the first context state is created on an image without one; then owned.
    juce::Graphics *graphics = nullptr;
    bool owns_graphics = false;
    // The painted area of a surface around borrowed graphics; 0 for image surfaces.
    double nominal_width = 0.0;
    double nominal_height = 0.0;
    double device_offset_x = 0.0;
    double device_offset_y = 0.0;
    int32_t refcount = 1;
    // The key under which the surface is shared by file, or null.
    symbol *cache_key = nullptr;
    // The one active pixel lock, or null.
    juce::Image::BitmapData *lock = nullptr;
};

// A paint source. The matrix maps pattern coordinates to user coordinates.
struct RUV_API _jpattern {
    _jpattern() = default;
    _jpattern(const _jpattern &) = delete;
    _jpattern &operator=(const _jpattern &) = delete;
    virtual ~_jpattern();
    virtual int32_t getType() const = 0;
    // The fill to paint with under `transform` (source matrix then device transform)
    // and `alpha`. The reference stays valid until the next call or a change of the
    // pattern.
    virtual const juce::FillType &getFillType(const juce::AffineTransform &transform, double alpha) = 0;
    void clearFillType();

    int32_t refcount = 1;
    juce::AffineTransform matrix;
    int32_t extend = JGRAPHICS_EXTEND_NONE;
    // The last fill made, with what it was made for; kept (invalid) across changes.
    std::unique_ptr<juce::FillType> fill;
    bool fill_valid = false;
    juce::AffineTransform fill_transform;
    double fill_alpha = -1.0;
};

struct RUV_API t_jpattern_solid final : _jpattern {
    t_jpattern_solid(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    int32_t getType() const override { return JGRAPHICS_PATTERN_TYPE_SOLID; }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, double alpha) override;

    double red, green, blue, alpha;  // unclamped
};

struct RUV_API t_jpattern_image final : _jpattern {
    explicit t_jpattern_image(t_jsurface *s);
    ~t_jpattern_image() override;
    int32_t getType() const override { return JGRAPHICS_PATTERN_TYPE_SURFACE; }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, double alpha) override;

    t_jsurface *surface = nullptr;  // counted reference, may be null
    juce::Image image;              // shares the surface's pixels
    double offset_x = 0.0, offset_y = 0.0;
};

struct RUV_API t_jpattern_gradient final : _jpattern {
    t_jpattern_gradient(float x1, float y1, float x2, float y2, bool radial, float r0 = 0.0f,
                        float r1 = 0.0f);
    int32_t getType() const override
    {
        return gradient.isRadial ? JGRAPHICS_PATTERN_TYPE_RADIAL : JGRAPHICS_PATTERN_TYPE_LINEAR;
    }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, double alpha) override;

    juce::ColourGradient gradient;
    float radius0 = 0.0f, radius1 = 0.0f;
};

// One entry of a context's state stack.
struct t_jgraphics_state {
    explicit t_jgraphics_state(t_jsurface *s);
    t_jgraphics_state(const t_jgraphics_state &other);
    t_jgraphics_state &operator=(const t_jgraphics_state &) = delete;
    ~t_jgraphics_state();

    t_jsurface *surface = nullptr;  // counted reference: the surface drawn into now
    juce::AffineTransform device_transform;
    juce::AffineTransform user_matrix;
    juce::AffineTransform inverse_user_matrix;
    juce::AffineTransform source_matrix;
    // Red factor, red addend, green factor, green addend, blue..., alpha...
    double color_transform[8] = {1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
    int32_t fill_rule = JGRAPHICS_FILL_RULE_WINDING;
    int32_t line_cap = JGRAPHICS_LINE_CAP_BUTT;
    int32_t line_join = JGRAPHICS_LINE_JOIN_MITER;
    double line_width = 1.0;
    int32_t dash_count = 0;
    float *dashes = nullptr;  // owned, dash_count lengths
    double dash_offset = 0.0;
    juce::Font font;
    t_jpattern *source = nullptr;  // counted reference
    juce::Colour color{0xff000000};
    // Set on the copy that a group's push saved, so that only its pop restores it.
    bool group = false;
};

struct _jgraphics {
    _jgraphics(t_jsurface *target, const juce::AffineTransform &device);
    _jgraphics(juce::Graphics *borrowed, const juce::AffineTransform &device, double width, double height);
    _jgraphics(const _jgraphics &) = delete;
    _jgraphics &operator=(const _jgraphics &) = delete;
    ~_jgraphics();

    t_jgraphics_state *state = nullptr;  // owned
    juce::Path path;                     // path coordinates
    juce::Path scratch;                  // shapes in user coordinates, reused
    std::vector<t_jgraphics_state *> saved;
    // Blocks of states restored, for the next saves: raw storage, no state in them.
    std::vector<void *> spare_states;
    t_jsurface *surface = nullptr;  // counted reference: the target
    long refcount = 1;
    // Made around a component's graphics: kept for the next such context on the thread.
    bool around_graphics = false;
};

struct _jpath {
    juce::Path path;
};

// The toolkit's 8-bit colour: each channel clamped to 0..1, times 255, rounded; back,
// each byte / 255.
RUV_API juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha);
RUV_API juce::Colour juce_color_from_jrgba(const jrgba *c);
RUV_API jrgba jrgba_from_juce_color(const juce::Colour &c);

// The matrix record as the toolkit's transform (each value rounded to single precision),
// and back.
RUV_API juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix *m);
void jgraphics_matrix_from_juce(const juce::AffineTransform &t, t_jmatrix *out);
// Maps the point in place in single precision.
void jgraphics_transform_point(const juce::AffineTransform &t, double *x, double *y);

// The shared checkerboard pattern, made on first use; no reference added.
RUV_API t_jpattern *jgraphics_shared_pattern(void);

// A context for painting a component: `transform` maps the box's coordinates to the
// component's graphics, width and height are the painted area.
RUV_API t_jgraphics *jgraphics_create_internal(juce::Graphics &g, const juce::AffineTransform &transform,
                                               double width, double height);
// The toolkit graphics a state paints through (made on first use for image surfaces),
// or null for an empty surface.
RUV_API juce::Graphics *jgraphics_surface_graphics(t_jsurface *s);
RUV_API juce::Path *jgraphics_juce_path_from_path(t_jpath *p);
// Fills a stored path as appending it to the context's path and filling would (source,
// fill rule, user matrix and device transform), without copying it: the context's own
// path is left as it was.
RUV_API void jgraphics_fill_stored_path(t_jgraphics *g, t_jpath *p);
// What a fill made outside the toolkit's own needs to paint as filling now would: the
// toolkit graphics (returned), the transform from user coordinates to them and the
// colour of the source. Null when the source is not one solid colour or there is
// nothing to paint into.
RUV_API juce::Graphics *jgraphics_solid_fill_target(t_jgraphics *g, juce::AffineTransform &transform,
                                                    juce::Colour &colour);
RUV_API double jgraphics_scale_factor_from_transform(const juce::AffineTransform &t);
// For drawing straight into the software renderer's pixels: its target image, where the
// graphics' (0, 0) falls in it and its clip's rectangles (valid until the graphics' state
// next changes), when it hands them out and they are ARGB or RGB; false for any other
// context, transform, clip or format.
RUV_API bool jgraphics_pixel_target(juce::Graphics &g, juce::Image &target, juce::Point<int> &origin,
                                    const juce::RectangleList<int> *&clip);
// Draws a premultiplied ARGB picture with its corner at whole pixels (x, y) of the
// toolkit graphics, as drawImageAt draws it with an opaque colour set, pixel for pixel:
// straight into the software renderer's pixels when it hands them out (the fill is then
// left as it was), else through drawImageAt after setting black.
RUV_API void jgraphics_draw_picture_at(juce::Graphics &g, const juce::Image &picture, int x, int y);
// A new surface around a toolkit image (null for an invalid image), refcount 1.
RUV_API t_jsurface *jgraphics_surface_new(const juce::Image &image);

// The surfaces shared by file, by key. The table holds no reference: a surface leaves
// it when it is freed.
RUV_API t_jsurface *jgraphics_surface_cache_find(symbol *key);
RUV_API void jgraphics_surface_cache_store(symbol *key, t_jsurface *s);
// Removes the key only when it still maps to s.
RUV_API void jgraphics_surface_cache_remove(symbol *key, t_jsurface *s);
