// Patch cord painting: the registry of paint methods by message type (signal,
// multichannel signal, matrix and texture cords), the untyped cord with its outline,
// the disc at a pending cord's loose end, the selection band and the moving dash of
// probed signal cords.
#include <cmath>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jpatchline_animation.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/boxes/jpatchline_raster.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/inlet.h"
#include "ruv/jpatcher_api.h"
#include "ruv/post.h"

namespace {

constexpr double kCordWidth = 3;
constexpr double kOutlineWidth = 0.5;
constexpr double kContrast = 0.3;
constexpr double kTypedContrast = 0.75;

// The paint methods by the type they paint, in the order they were first added: a
// cord holds its method's place in this list, in one byte.
struct TypedPaintMethod {
    symbol *type;
    jpatchline_paintmethod method;
};
constexpr size_t kMaxPaintMethods = 255;

std::vector<TypedPaintMethod> &registry()
{
    static std::vector<TypedPaintMethod> methods;
    return methods;
}

jrgba rgba_of(const double *c)
{
    return jrgba{c[0], c[1], c[2], c[3]};
}

// The patcher's cord colour, through its style attribute when it has one.
jrgba patcher_linecolor(jpatchline *x)
{
    jrgba c{0.8, 0.8, 0.8, 0.9};
    if (!x->patcher || !jpatcher_valid(x->patcher)) return c;
    c = rgba_of(x->patcher->default_plcolor);
    static symbol *const name = gensym("patchlinecolor");
    if (object_attr_get(x->patcher, name)) object_attr_getjrgba(x->patcher, name, &c);
    return c;
}

jrgba own_or(jpatchline *x, const double *named)
{
    if (x->owncolor) return rgba_of(jpatchline_cacheof(x)->color);
    if (named && x->patcher) return rgba_of(named);
    return patcher_linecolor(x);
}

void set_source(t_jgraphics *g, const jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
}

void stroke_path(t_jgraphics *g, t_jpath *p, double width, long cap, const jrgba &c)
{
    jgraphics_new_path(g);
    jgraphics_append_path(g, p);
    jgraphics_set_line_width(g, width);
    jgraphics_set_line_cap(g, cap);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_MITER);
    set_source(g, c);
    jgraphics_stroke(g);
}

void set_probe_dash(t_jgraphics *g, jpatchline *x)
{
    const char phase = jpatchline_cachevalues(x).probephase;
    if (phase == 0) {
        const double dash[2] = {4, 4};
        jgraphics_set_dash(g, dash, 2, 0);
        return;
    }
    double f = (phase % 16) / 16.0;
    if (f == 0) f = 0.01;
    double dash[32];
    dash[0] = 8 * f;
    for (int k = 1; k <= 30; ++k) dash[k] = 4;
    dash[31] = 8 * (1 - f);
    jgraphics_set_dash(g, dash, 32, 0);
}

void clear_dash(t_jgraphics *g)
{
    jgraphics_set_dash(g, nullptr, 0, 0);
}

// The thin line around the cord's body. Its own outline is kept with the cord: the
// body is a polygon with mitred corners, so stroking it in canvas units and scaling
// gives the shape that stroking it at the zoomed size gives.
t_jpath *outline_of(jpatchline *x, t_jpath *stroked)
{
    if (!jpatchline_cacheof(x)->outlinepath)
        jpatchline_cacheof(x)->outlinepath = jgraphics_path_createstroked(
            stroked, kOutlineWidth, JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_BUTT);
    return jpatchline_cacheof(x)->outlinepath;
}

// Fills one of the cord's kept paths where it is: copying every point of it into the
// context's path on each paint would cost about as much as building it.
void fill_kept(t_jgraphics *g, t_jpath *p, const jrgba &c)
{
    set_source(g, c);
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_WINDING);
    jgraphics_fill_stored_path(g, p);
}

struct KeptFill {
    t_jpath *path;
    jrgba colour;
};

// Fills kept paths in turn, as fill_kept of each would: through the cord rasteriser in
// one image when they are the cord's own strokes and it takes them, else one toolkit
// fill each. The toolkit stroker's shapes fold over themselves at sharp turns, which
// the toolkit's fill resolves its own way.
void fill_kept_layers(t_jgraphics *g, jpatchline *x, const KeptFill *fills, int count)
{
    jpatchline_fill_layer layers[kPatchlineFillLayers];
    juce::Graphics *toolkit = nullptr;
    juce::AffineTransform transform;
    bool ours = count <= kPatchlineFillLayers && jpatchline_cacheof(x) && jpatchline_cacheof(x)->ownstrokes;
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_WINDING);
    for (int i = 0; ours && i < count; ++i) {
        set_source(g, fills[i].colour);
        juce::Colour colour;
        toolkit = jgraphics_solid_fill_target(g, transform, colour);
        juce::Path *path = jgraphics_juce_path_from_path(fills[i].path);
        ours = toolkit && path;
        if (!ours) break;
        path->setUsingNonZeroWinding(true);
        layers[i] = {path, colour};
    }
    if (ours && jpatchline_raster_fill(*toolkit, transform, layers, count)) return;
    for (int i = 0; i < count; ++i) fill_kept(g, fills[i].path, fills[i].colour);
}

// The cord's body (its path stroked W - 1 wide, mitred and with rounded caps) and the
// thin line around it, filled from the paths the cord keeps: the shapes that stroking
// the path, and then the body's edge, on every paint would give.
void fill_body(t_jgraphics *g, jpatchline *x, const jrgba &c)
{
    if (t_jpath *stroked = jpatchline_getstrokedpath(reinterpret_cast<object *>(x))) {
        const KeptFill fill{stroked, c};
        fill_kept_layers(g, x, &fill, 1);
    }
}

void fill_outline(t_jgraphics *g, jpatchline *x, const jrgba &c)
{
    if (t_jpath *stroked = jpatchline_getstrokedpath(reinterpret_cast<object *>(x)))
        if (t_jpath *outline = outline_of(x, stroked)) {
            const KeptFill fill{outline, c};
            fill_kept_layers(g, x, &fill, 1);
        }
}

// The body with the line around it over it from their edges as they are laid out,
// without making the paths a cord keeps for the toolkit's fills.
bool fill_laid_out(t_jgraphics *g, jpatchline *x, const jrgba &body, const jrgba &line)
{
    const t_jpath *path = jpatchline_builtpath(x);
    if (!path) return false;
    juce::AffineTransform transform;
    juce::Colour bodyColour, lineColour;
    set_source(g, body);
    juce::Graphics *toolkit = jgraphics_solid_fill_target(g, transform, bodyColour);
    set_source(g, line);
    if (!toolkit || !jgraphics_solid_fill_target(g, transform, lineColour)) return false;
    return jpatchline_raster_fill_strokes(*toolkit, transform, path->path, bodyColour, lineColour);
}

// The body with the line around it over it, composed in one image when they can be:
// straight from their edges while the cord keeps no paths for them (it makes them only
// where that cannot be done), else from those paths.
void fill_body_and_outline(t_jgraphics *g, jpatchline *x, const jrgba &body, const jrgba &line)
{
    if (!(jpatchline_cacheof(x) && jpatchline_cacheof(x)->strokedpath) && fill_laid_out(g, x, body, line))
        return;
    t_jpath *stroked = jpatchline_getstrokedpath(reinterpret_cast<object *>(x));
    if (!stroked) return;
    t_jpath *outline = outline_of(x, stroked);
    if (!outline) {
        fill_body(g, x, body);
        return;
    }
    const KeptFill fills[2] = {{stroked, body}, {outline, line}};
    fill_kept_layers(g, x, fills, 2);
}

void paint_signal_kind(object *l, t_jgraphics *g, bool multichannel)
{
    jpatchline *x = jpatchline_cast(l);
    const jrgba c =
        own_or(x, multichannel ? x->patcher->default_multichannelplcolor : x->patcher->default_sigplcolor);
    const jrgba k = jgraphics_jrgba_contrasting(&c, kTypedContrast);
    const double width = multichannel ? kCordWidth - 1 + 1.5 : kCordWidth - 1;
    const jrgba grey{180 / 255.0, 180 / 255.0, 180 / 255.0, 1};
    if (!multichannel) {
        fill_body(g, x, c);
        set_probe_dash(g, x);
        stroke_path(g, jpatchline_builtpath(x), width, JGRAPHICS_LINE_CAP_ROUND, k);
        clear_dash(g);
        fill_outline(g, x, grey);
        return;
    }
    stroke_path(g, jpatchline_builtpath(x), width, JGRAPHICS_LINE_CAP_ROUND, c);
    set_probe_dash(g, x);
    stroke_path(g, jpatchline_builtpath(x), width, JGRAPHICS_LINE_CAP_ROUND, k);
    clear_dash(g);
    t_jpath *outline = jgraphics_path_createstroked(jpatchline_builtpath(x), (kCordWidth - 1) * 1.5,
                                                    JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_BUTT);
    if (outline) stroke_path(g, outline, kOutlineWidth, JGRAPHICS_LINE_CAP_ROUND, grey);
    jgraphics_path_destroy(outline);
}

void paint_signal(object *l, t_jgraphics *g, object *, long, long)
{
    paint_signal_kind(l, g, false);
}

void paint_multichannel(object *l, t_jgraphics *g, object *, long, long)
{
    paint_signal_kind(l, g, true);
}

void paint_dashed_kind(object *l, t_jgraphics *g, const jrgba &c)
{
    jpatchline *x = jpatchline_cast(l);
    const jrgba k = jgraphics_jrgba_contrasting(&c, kTypedContrast);
    fill_body(g, x, k);
    const double dash[2] = {4, 2};
    jgraphics_set_dash(g, dash, 2, 0);
    stroke_path(g, jpatchline_builtpath(x), kCordWidth - 1, JGRAPHICS_LINE_CAP_ROUND, c);
    clear_dash(g);
    fill_outline(g, x, k);
}

void paint_matrix(object *l, t_jgraphics *g, object *, long, long)
{
    jpatchline *x = jpatchline_cast(l);
    paint_dashed_kind(l, g, own_or(x, x->patcher->default_matrixplcolor));
}

void paint_texture(object *l, t_jgraphics *g, object *, long, long)
{
    jpatchline *x = jpatchline_cast(l);
    const jrgba fixed{142 / 255.0, 198 / 255.0, 243 / 255.0, 1};
    paint_dashed_kind(l, g, x->owncolor ? rgba_of(jpatchline_cacheof(x)->color) : fixed);
}

void paint_untyped(jpatchline *x, t_jgraphics *g)
{
    const jrgba c = own_or(x, nullptr);
    fill_body_and_outline(g, x, c, jgraphics_jrgba_contrasting(&c, kContrast));
}

void register_builtin_methods()
{
    static bool done = false;
    if (done) return;
    done = true;
    jpatchline_addpaintmethod(gensym("signal"), paint_signal, 3, 3);
    jpatchline_addpaintmethod(gensym("tzl_matrix"), paint_matrix, 3, 3);
    jpatchline_addpaintmethod(gensym("tzl_gl_texture"), paint_texture, 3, 3);
    jpatchline_addpaintmethod(gensym("multichannelsignal"), paint_multichannel, 3, 3);
}

symbol *feeding_type(jpatchline *x)
{
    if (x->o) return outlet_gettype(x->o);
    if (x->i && inlet_isinlet(x->i)) return inlet_getselector(static_cast<inlet *>(x->i));
    return nullptr;
}

void line_paint(jpatchline *x, object *view, long highlight, long shadow)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return;
    const bool animating = jpatchline_curveanimator_running(nullptr) || jpatchline_cachevalues(x).animation;
    const jpatchline_cache *k = jpatchline_cacheof(x);
    if (k && k->path &&
        (k->curveheightused != 0.3 || k->curvedused != (g_jpatchline_curved ? 1 : 0) || animating))
        jpatchline_freecaches(x);
    if (!jpatchline_buildpath(x)) return;
    jgraphics_save(g);
    if (const jpatchline_paintmethod *m = jpatchline_paintmethod_of(x))
        m->fn(reinterpret_cast<object *>(x), g, view, highlight, shadow);
    else
        paint_untyped(x, g);
    if ((x->box1 != nullptr) != (x->box2 != nullptr)) {
        double lx = 0, ly = 0;
        const bool have = x->box1 ? jpatchline_endpoint(x, &lx, &ly) : jpatchline_startpoint(x, &lx, &ly);
        if (have) {
            jgraphics_new_path(g);
            jgraphics_ellipse(g, lx - 3, ly - 3, 6, 6);
            jgraphics_set_source_rgba(g, 0.7, 0.7, 0.7, 1);
            jgraphics_fill(g);
        }
    }
    if (highlight && !x->editactive)
        stroke_path(g, jpatchline_builtpath(x), kSelectionBandWidth, JGRAPHICS_LINE_CAP_BUTT,
                    jrgba{0, 0.2, 0.8, 0.35});
    jgraphics_new_path(g);
    jgraphics_restore(g);
}

bool probed_kind(jpatchline *x)
{
    const jpatchline_paintmethod *m = jpatchline_paintmethod_of(x);
    return m && (m->fn == paint_signal || m->fn == paint_multichannel);
}

void line_showprobe(jpatchline *x, long value, long *redraw)
{
    if (!probed_kind(x)) return;
    if (value) {
        jpatchline_cache *k = jpatchline_cacheblock(x);
        if (!k) return;
        k->probephase = static_cast<char>(k->probephase >= 31 ? 0 : k->probephase + 1);
        if (redraw) *redraw = 1;
    } else if (jpatchline_cachevalues(x).probephase == 0 && redraw) {
        *redraw = 1;
    }
}

void line_exitprobe(jpatchline *x, long *redraw)
{
    if (!probed_kind(x)) return;
    if (jpatchline_cacheof(x)) jpatchline_cacheof(x)->probephase = 0;
    if (redraw) *redraw = 1;
}

}  // namespace

void jpatchline_addpaintmethod(symbol *type, jpatchline_paint_fn fn, long number1, long number2)
{
    if (!type || !fn) return;
    std::vector<TypedPaintMethod> &methods = registry();
    for (TypedPaintMethod &m : methods)
        if (m.type == type) {
            m.method = jpatchline_paintmethod{fn, number1, number2};
            return;
        }
    if (methods.size() >= kMaxPaintMethods) {
        error("jpatchline_addpaintmethod: no room for a paint method of type %s: %zu types have one",
              type->name, kMaxPaintMethods);
        return;
    }
    methods.push_back({type, jpatchline_paintmethod{fn, number1, number2}});
}

const jpatchline_paintmethod *jpatchline_paintmethod_of(const jpatchline *x)
{
    return x->paintkind ? &registry()[x->paintkind - 1u].method : nullptr;
}

void jpatchline_initpaintmethod(jpatchline *x)
{
    register_builtin_methods();
    symbol *type = feeding_type(x);
    if (!type) type = jpatchline_cachevalues(x).defpaintmethod;
    x->paintkind = 0;
    if (!type) return;
    const std::vector<TypedPaintMethod> &methods = registry();
    for (size_t k = 0; k < methods.size(); ++k)
        if (methods[k].type == type) {
            x->paintkind = static_cast<unsigned char>(k + 1);
            return;
        }
}

void jpatchline_paintcolor(jpatchline *x, jrgba *c)
{
    if (x->owncolor) {
        *c = rgba_of(jpatchline_cacheof(x)->color);
        return;
    }
    const jpatchline_paintmethod *m = jpatchline_paintmethod_of(x);
    if (m && m->fn == paint_signal) {
        *c = rgba_of(x->patcher->default_sigplcolor);
    } else if (m && m->fn == paint_multichannel) {
        *c = rgba_of(x->patcher->default_multichannelplcolor);
    } else {
        *c = patcher_linecolor(x);
    }
}

long jpatchline_issignaltype(object *line)
{
    jpatchline *x = jpatchline_cast(line);
    return x && probed_kind(x) ? 1 : 0;
}

long jpatchline_ismultichannelsignal(object *line)
{
    jpatchline *x = jpatchline_cast(line);
    const jpatchline_paintmethod *m = x ? jpatchline_paintmethod_of(x) : nullptr;
    return m && m->fn == paint_multichannel ? 1 : 0;
}

jrgba jpatchline_patchercolor(jpatchline *x)
{
    return patcher_linecolor(x);
}

void jpatchline_paint_addtoclass(ruvclass *c)
{
    register_builtin_methods();
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(line_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, M(line_showprobe), "showprobe", atomtype_cant, 0);
    class_addmethod(c, M(line_exitprobe), "exitprobe", atomtype_cant, 0);
}
