// Drawing contexts: making them on image surfaces or around a component's graphics,
// their state and its stack, the user matrix, and solid sources.
#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"

// ---- state ----

t_jgraphics_state::t_jgraphics_state(t_jsurface *s)
    : surface(jgraphics_surface_reference(s)),
      // A share of the one default font: making a toolkit font anew for every context
      // (several for each box painted) cost more than the rest of the context's set-up,
      // and a font that is changed later gets a copy of its own.
      font(jfont_juce_font(nullptr)),
      source(jgraphics_pattern_create_rgba(0, 0, 0, 1))
{
    // Every context on one image shares the image's one toolkit graphics.
    jgraphics_surface_graphics(surface);
}

t_jgraphics_state::t_jgraphics_state(const t_jgraphics_state &o)
    : surface(jgraphics_surface_reference(o.surface)),
      device_transform(o.device_transform),
      user_matrix(o.user_matrix),
      inverse_user_matrix(o.inverse_user_matrix),
      source_matrix(o.source_matrix),
      fill_rule(o.fill_rule),
      line_cap(o.line_cap),
      line_join(o.line_join),
      line_width(o.line_width),
      dash_count(o.dash_count),
      dash_offset(o.dash_offset),
      font(o.font),
      source(jgraphics_pattern_reference(o.source)),
      color(o.color)
{
    std::copy(std::begin(o.color_transform), std::end(o.color_transform), color_transform);
    if (dash_count > 0) {
        dashes = new float[static_cast<size_t>(dash_count)];
        std::memcpy(dashes, o.dashes, sizeof(float) * static_cast<size_t>(dash_count));
    }
}

t_jgraphics_state::~t_jgraphics_state()
{
    delete[] dashes;
    jgraphics_pattern_destroy(source);
    jgraphics_surface_destroy(surface);
}

// ---- contexts ----

_jgraphics::_jgraphics(t_jsurface *target, const juce::AffineTransform &device)
    : surface(target ? jgraphics_surface_reference(target)
                     : jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1))
{
    state = new t_jgraphics_state(surface);
    state->device_transform = device;
}

_jgraphics::_jgraphics(juce::Graphics *borrowed, const juce::AffineTransform &device, double width,
                       double height)
    : surface(new t_jsurface)
{
    surface->graphics = borrowed;
    surface->nominal_width = width;
    surface->nominal_height = height;
    state = new t_jgraphics_state(surface);
    state->device_transform = device;
}

_jgraphics::~_jgraphics()
{
    delete state;
    while (!saved.empty()) {
        delete saved.back();
        saved.pop_back();
    }
    for (void *block : spare_states) ::operator delete(block);
    jgraphics_surface_destroy(surface);
}

namespace {

// Contexts around a component's graphics that were freed, kept on their thread for the
// next one: a canvas makes several for every box it paints, and each had a surface, a
// state, a source, paths and a state stack of its own on the heap.
struct SpareContexts {
    std::vector<t_jgraphics *> contexts;
    ~SpareContexts()
    {
        for (t_jgraphics *g : contexts) delete g;
    }
};

thread_local SpareContexts t_spare;
constexpr size_t kSpareContexts = 8;

// Keeps a context whose count reached 0 for reuse when nothing else holds its surface
// (a target taken by reference must stay what it was); false to free it instead.
bool keep_for_reuse(t_jgraphics *g)
{
    t_jsurface *s = g->surface;
    if (!g->around_graphics || t_spare.contexts.size() >= kSpareContexts || !g->state ||
        g->state->surface != s || s->refcount != 2 + static_cast<int32_t>(g->saved.size()) || s->lock ||
        s->cache_key || s->owns_graphics || s->image.isValid())
        return false;
    while (!g->saved.empty()) {
        delete g->saved.back();
        g->saved.pop_back();
    }
    // The toolkit graphics it borrowed are gone after this: nothing may reach them.
    s->graphics = nullptr;
    g->path.clear();
    g->scratch.clear();
    t_spare.contexts.push_back(g);
    return true;
}

}  // namespace

t_jgraphics *jgraphics_create(t_jsurface *target)
{
    return new t_jgraphics(target, juce::AffineTransform());
}

t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom)
{
    const float z = static_cast<float>(zoom);
    return new t_jgraphics(target, juce::AffineTransform::scale(z, z));
}

t_jgraphics *jgraphics_create_internal(juce::Graphics &g, const juce::AffineTransform &transform,
                                       double width, double height)
{
    if (!t_spare.contexts.empty()) {
        t_jgraphics *x = t_spare.contexts.back();
        t_spare.contexts.pop_back();
        t_jsurface *s = x->surface;
        s->graphics = &g;
        s->nominal_width = width;
        s->nominal_height = height;
        s->device_offset_x = s->device_offset_y = 0.0;
        // A state as a new context's: the defaults, and the new device transform.
        x->state->~t_jgraphics_state();
        new (x->state) t_jgraphics_state(s);
        x->state->device_transform = transform;
        x->refcount = 1;
        return x;
    }
    auto *x = new t_jgraphics(&g, transform, width, height);
    x->around_graphics = true;
    return x;
}

t_jgraphics *jgraphics_reference(t_jgraphics *g)
{
    if (g) ++g->refcount;
    return g;
}

void jgraphics_destroy(t_jgraphics *g)
{
    if (g && --g->refcount <= 0 && !keep_for_reuse(g)) delete g;
}

t_jsurface *jgraphics_get_target(t_jgraphics *g)
{
    return g->surface;
}

void jgraphics_save(t_jgraphics *g)
{
    // Box painting saves and restores around every box: the block a restore left is
    // taken again.
    if (!g->spare_states.empty()) {
        void *block = g->spare_states.back();
        g->spare_states.pop_back();
        g->saved.push_back(new (block) t_jgraphics_state(*g->state));
    } else {
        g->saved.push_back(new t_jgraphics_state(*g->state));
    }
    if (juce::Graphics *toolkit = g->state->surface->graphics) toolkit->saveState();
}

void jgraphics_restore(t_jgraphics *g)
{
    if (g->saved.empty()) return;
    g->state->~t_jgraphics_state();
    g->spare_states.push_back(g->state);
    g->state = g->saved.back();
    g->saved.pop_back();
    if (juce::Graphics *toolkit = g->state->surface->graphics) toolkit->restoreState();
}

// ---- the user matrix ----

void jgraphics_translate(t_jgraphics *g, double tx, double ty)
{
    const float x = static_cast<float>(tx), y = static_cast<float>(ty);
    t_jgraphics_state *s = g->state;
    s->user_matrix = juce::AffineTransform::translation(x, y).followedBy(s->user_matrix);
    s->inverse_user_matrix = s->inverse_user_matrix.translated(-x, -y);
}

void jgraphics_scale(t_jgraphics *g, double sx, double sy)
{
    t_jgraphics_state *s = g->state;
    s->user_matrix = juce::AffineTransform::scale(static_cast<float>(sx), static_cast<float>(sy))
                         .followedBy(s->user_matrix);
    s->inverse_user_matrix =
        s->inverse_user_matrix.scaled(static_cast<float>(1.0 / sx), static_cast<float>(1.0 / sy));
}

void jgraphics_rotate(t_jgraphics *g, double angle)
{
    t_jgraphics_state *s = g->state;
    s->user_matrix = juce::AffineTransform::rotation(static_cast<float>(angle)).followedBy(s->user_matrix);
    s->inverse_user_matrix = s->inverse_user_matrix.rotated(static_cast<float>(-angle));
}

void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m)
{
    if (!m) return;
    t_jgraphics_state *s = g->state;
    s->user_matrix = juce_matrix_from_matrix(m).followedBy(s->user_matrix);
    s->inverse_user_matrix = s->user_matrix.inverted();
}

void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m)
{
    if (!m) return;
    t_jgraphics_state *s = g->state;
    s->user_matrix = juce_matrix_from_matrix(m);
    // The toolkit leaves a singular matrix as it is.
    s->inverse_user_matrix = s->user_matrix.inverted();
}

void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *out)
{
    if (out) jgraphics_matrix_from_juce(g->state->user_matrix, out);
}

void jgraphics_identity_matrix(t_jgraphics *g)
{
    g->state->user_matrix = juce::AffineTransform();
    g->state->inverse_user_matrix = juce::AffineTransform();
}

void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y)
{
    if (x && y) jgraphics_transform_point(g->state->user_matrix, x, y);
}

void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y)
{
    if (x && y) jgraphics_transform_point(g->state->inverse_user_matrix, x, y);
}

// ---- solid sources ----

void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha)
{
    t_jgraphics_state *s = g->state;
    const double *k = s->color_transform;
    const double r = red * k[0] + k[1], gr = green * k[2] + k[3], b = blue * k[4] + k[5],
                 a = alpha * k[6] + k[7];
    // The toolkit's fill is not reset to its default here, as it is when a source is
    // dropped: a solid source is always there to set the fill before anything paints.
    if (s->source) {
        // A solid source nobody else holds is renewed in place: setting colours is the
        // commonest call of box painting and should not allocate.
        // Only the solid pattern is of the solid type (it is final): no dynamic cast.
        auto *solid = s->source->getType() == JGRAPHICS_PATTERN_TYPE_SOLID
                          ? static_cast<t_jpattern_solid *>(s->source)
                          : nullptr;
        if (solid && solid->refcount == 1) {
            solid->red = r;
            solid->green = gr;
            solid->blue = b;
            solid->alpha = a;
            solid->clearFillType();
        } else {
            jgraphics_pattern_destroy(s->source);
            s->source = nullptr;
        }
    }
    if (!s->source) s->source = jgraphics_pattern_create_rgba(r, gr, b, a);
    s->color = juce_color_from_doubles(r, gr, b, a);
}

void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue)
{
    jgraphics_set_source_rgba(g, red, green, blue, 1.0);
}

void jgraphics_set_source_jrgba(t_jgraphics *g, const jrgba *c)
{
    if (g && c) jgraphics_set_source_rgba(g, c->red, c->green, c->blue, c->alpha);
}

void jgraphics_scale_source_rgba(t_jgraphics *g, double fr, double fg, double fb, double fa)
{
    double *k = g->state->color_transform;
    k[0] *= fr;
    k[2] *= fg;
    k[4] *= fb;
    k[6] *= fa;
}

void jgraphics_translate_source_rgba(t_jgraphics *g, double ar, double ag, double ab, double aa)
{
    double *k = g->state->color_transform;
    k[1] += ar;
    k[3] += ag;
    k[5] += ab;
    k[7] += aa;
}
