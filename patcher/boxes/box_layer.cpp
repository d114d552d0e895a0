// Box layers: the class of the cached images, and the functions box painting uses
// to draw a layer only when it is invalid or its size changed and to blit it
// otherwise, unscaled up to zoom 4 and scaled up beyond.
#include "patcher/boxes/box_layer.h"

#include <algorithm>
#include <cmath>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jboxlayer.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Keeps drawn box images between repaints, asking the view for the layer record each time. A
// painter calls jbox_start_layer, draws into the context it returns if there is one, closes it
// with jbox_end_layer, then blits with jbox_paint_layer. The record's invalid flag and the image's
// pixel size decide whether start hands out a context. Invalidate and remove requests go out as
// messages to one view or to the views of the box's patcher.
ruvclass *s_boxlayer_class = nullptr;

symbol *S(const char *text)
{
    return gensym(text);
}

// Also called by jbox_start_layer to drop the old image while the record lives on, hence the
// cleared pointers. The context goes first because it draws on the image.
void boxlayer_free(boxlayer *x)
{
    if (x->context) jgraphics_destroy(x->context);
    x->context = nullptr;
    if (x->image) jgraphics_surface_destroy(x->image);
    x->image = nullptr;
}

// A view without the method, or an answer that is zero, negative or not finite, counts as 1, so
// sizes can be multiplied by it.
double device_scale(object *view)
{
    double scale = 1;
    if (zgetfn(view, S("getdevicescalefactor"))) object_method(view, S("getdevicescalefactor"), &scale);
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

double zoom_of(object *view)
{
    const double z = object_attr_getfloat(view, S("zoomfactor"));
    return z > 0 && std::isfinite(z) ? z : 1;
}

boxlayer *layer_of(object *box, object *view, symbol *name)
{
    if (!box || !view || !name || object_isnogood(view) || !zgetfn(view, S("getboxlayer"))) return nullptr;
    return static_cast<boxlayer *>(object_method(view, S("getboxlayer"), box, name));
}

// The message to one view, or to every view of the box's patcher without one.
long to_views(object *box, object *view, symbol *name, const char *named, const char *all)
{
    // With a name the "named" message is sent, without one the box-wide "all" message. When no
    // view is given, the answer is the last view's, or -1 if there are none.
    if (!box) return -1;
    auto send = [&](object *v) -> long {
        if (!v || object_isnogood(v)) return -1;
        if (name)
            return zgetfn(v, S(named)) ? reinterpret_cast<long>(object_method(v, S(named), box, name)) : -1;
        return all && zgetfn(v, S(all)) ? reinterpret_cast<long>(object_method(v, S(all), box)) : -1;
    };
    if (view) return send(view);
    auto *p = reinterpret_cast<jpatcher *>(jbox_get_patcher(box));
    long answer = -1;
    for (long i = 0; i < jpatcher_getviewcount(p); ++i) answer = send(jpatcher_getnthview(p, i));
    return answer;
}

}  // namespace

void boxlayer_initclass(void)
{
    if (s_boxlayer_class) return;
    ruvclass *c =
        class_new("boxlayer", nullptr, reinterpret_cast<method>(boxlayer_free), sizeof(boxlayer), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(boxlayer_invalidate), "invalidate", 0);
    class_register(S("nobox"), c);
    s_boxlayer_class = c;
}

boxlayer *boxlayer_new(symbol *name)
{
    if (!s_boxlayer_class) boxlayer_initclass();
    auto *x = static_cast<boxlayer *>(object_alloc(s_boxlayer_class));
    if (!x) return nullptr;
    x->name = name;
    x->width = x->height = 0;
    x->zoom = x->scale = 1;
    x->image = nullptr;
    x->context = nullptr;
    // Starting invalid makes the first start draw.
    x->invalid = 1;
    return x;
}

void boxlayer_invalidate(boxlayer *x)
{
    if (x) x->invalid = 1;
}

object *jbox_get_layer(object *box, object *view, symbol *name)
{
    return reinterpret_cast<object *>(layer_of(box, view, name));
}

// Null can mean the cached image is still good as well as a failure, so a caller skips drawing and
// can still try jbox_paint_layer.
t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width, double height)
{
    // Written as negated comparisons so that NaN is refused too.
    if (!(width >= 0) || !(height >= 0) || !std::isfinite(width) || !std::isfinite(height)) return nullptr;
    boxlayer *x = layer_of(box, view, name);
    if (!x) return nullptr;
    const double ds = device_scale(view);
    // Each zero side is taken from the box's rectangle in this view, independently of the other.
    if (width == 0 || height == 0) {
        rect r{0, 0, 0, 0};
        jbox_get_rect_for_view(box, view, &r);
        if (width == 0) width = r.width;
        if (height == 0) height = r.height;
    }
    x->zoom = zoom_of(view);
    // At zoom 6 and device scale 2, a layer 100 units wide gets 100 * 4 * 2 = 800 pixels.
    x->scale = std::min(x->zoom, 4.0);
    const double fx = width * x->scale * ds, fy = height * x->scale * ds;
    // Bounds the values before the casts to long, which then drop any fraction: 15.75 becomes 15.
    if (!(fx < 1e9) || !(fy < 1e9)) return nullptr;
    const long px = static_cast<long>(fx), py = static_cast<long>(fy);
    // Comparing pixels also catches a changed zoom or device scale: 100 units need 100 pixels at
    // zoom 1 but 200 at zoom 2. Going from zoom 5 to 6 keeps the image, since both are capped at
    // 4.
    if (!x->invalid) {
        if (!x->image || jgraphics_image_surface_get_width(x->image) != px ||
            jgraphics_image_surface_get_height(x->image) != py)
            x->invalid = 1;
        else
            return nullptr;
    }
    boxlayer_free(x);
    if (px <= 0 || py <= 0) return nullptr;
    x->image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, px, py);
    if (!x->image) return nullptr;
    x->width = width;
    x->height = height;
    // Cleared only once an image exists; the earlier returns leave the layer invalid, so the next
    // start tries again.
    x->invalid = 0;
    x->context = jgraphics_create(x->image);
    // Lets the box draw in canvas units whatever the image's resolution.
    if (x->context) jgraphics_scale(x->context, x->scale * ds, x->scale * ds);
    return x->context;
}

long jbox_end_layer(object *box, object *view, symbol *name)
{
    boxlayer *x = layer_of(box, view, name);
    // Nothing is open if start returned null, so end answers -1 and leaves the image alone.
    if (!x || !x->context) return -1;
    jgraphics_destroy(x->context);
    x->context = nullptr;
    return 0;
}

long jbox_paint_layer(object *box, object *view, symbol *name, double x, double y)
{
    boxlayer *layer = layer_of(box, view, name);
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!layer || !layer->image || !g) return -1;
    const double ds = device_scale(view);
    // Image pixels match the view's only below the zoom cap and at device scale 1; otherwise the
    // image is stretched from pixels (src) to canvas units (dest).
    if (layer->scale == layer->zoom && ds == 1) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_fast(g, layer->image);
        // The context is the view's, so its origin is put back for whatever is painted next.
        jgraphics_translate(g, -x, -y);
    } else {
        const rect src{0, 0, layer->width * layer->scale * ds, layer->height * layer->scale * ds};
        const rect dest{x, y, layer->width, layer->height};
        jgraphics_image_surface_draw(g, layer->image, &src, &dest);
    }
    return 0;
}

long jbox_invalidate_layer(object *box, object *view, symbol *name)
{
    return to_views(box, view, name, "invalidateboxlayer", "invalidateallboxlayers");
}

long jbox_remove_layer(object *box, object *view, symbol *name)
{
    // Removal needs a name: null answers -1 without asking a view.
    return name ? to_views(box, view, name, "removeboxlayer", nullptr) : -1;
}
