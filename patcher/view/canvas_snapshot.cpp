// Images of a canvas: its content painted into a new image with no selection shown,
// optionally of the selection alone, and the view's "getimage" and "getzoomedimage",
// which render an area at a scale into an image surface of the drawing API, and the one
// bound on the size of every image a view makes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/class.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// An image of more pixels than this (1 GB) is refused rather than allocated, and no
// side of the zoomed canvas may pass what its integer coordinates hold.
constexpr double kMaxImagePixels = 256.0 * 1024 * 1024;
constexpr double kMaxZoomedSide = INT_MAX / 4.0;

void say_too_large(const char *what, double w, double h)
{
    error("%s: a %.0f by %.0f image is too large", what, std::ceil(w), std::ceil(h));
}

// Whether the canvas can render the area (null or empty: all of it) at the scale; a
// console error when not. Asked before zooming, since the zoom itself resizes the canvas.
bool fits(PatcherComponent *canvas, const rect *area, double scale, const char *what)
{
    const double zoom = canvas->getZoomFactor();
    const PatcherContentComponent *content = canvas->getContentComponent();
    const double canvasWidth = content ? content->getWidth() / zoom : 0;
    const double canvasHeight = content ? content->getHeight() / zoom : 0;
    const bool whole = !area || !(area->width > 0 && area->height > 0);
    const double w = (whole ? canvasWidth : area->width) * scale,
                 h = (whole ? canvasHeight : area->height) * scale;
    if (!(std::max(canvasWidth, canvasHeight) * scale <= kMaxZoomedSide)) {
        say_too_large(what, w, h);
        return false;
    }
    return patcherview_image_size_allowed(what, w, h);
}

// The "hidden" flags of every box and cord, to be put back after the snapshot.
struct HiddenState {
    std::vector<std::pair<object *, char>> boxes, lines;
};

}  // namespace

juce::Image PatcherComponent::createPatcherSnapshot(const juce::Rectangle<double> *area, bool hideUnselected,
                                                    bool noFade)
{
    HiddenState hidden;
    if (hideUnselected) {
        for (auto &c : boxComponents_) {
            hidden.boxes.emplace_back(c->getBox(), jbox_get_hidden(c->getBox()));
            if (!boxSelection_.isSelected(c.get())) jbox_set_hidden(c->getBox(), 1);
        }
        for (auto &c : lineComponents_) {
            object *line = c->getLine();
            hidden.lines.emplace_back(line, jpatchline_get_hidden(line));
            BoxComponent *from = boxComponentFromBox(jpatchline_get_box1(line));
            BoxComponent *to = boxComponentFromBox(jpatchline_get_box2(line));
            const bool between = from && to && boxSelection_.isSelected(from) && boxSelection_.isSelected(to);
            if (!between) jpatchline_set_hidden(line, 1);
        }
    }
    const std::deque<SelectableComponent *> boxes = boxSelection_.items(), lines = lineSelection_.items();
    boxSelection_.deselectAll();
    lineSelection_.deselectAll();

    juce::Rectangle<int> bounds = content_->getLocalBounds();
    if (area && area->getWidth() > 0 && area->getHeight() > 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        canvasToComponentPosition(content_.get(), area->getX(), area->getY(), x0, y0);
        canvasToComponentPosition(content_.get(), area->getRight(), area->getBottom(), x1, y1);
        bounds = juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1);
    }
    const int fade = s_boxfadetime;
    if (noFade) s_boxfadetime = 0;

    // The layers paint directly into the snapshot and get fresh caches after it.
    std::vector<PatcherLayerComponent *> cached;
    for (auto &layer : layers_)
        if (layer->getLayerImage()) {
            cached.push_back(layer.get());
            layer->setBufferLayerToImage(false);
        }
    juce::Image image =
        bounds.isEmpty() ? juce::Image() : content_->createComponentSnapshot(bounds, true, 1.0f);
    for (PatcherLayerComponent *layer : cached) layer->setBufferLayerToImage(true);

    s_boxfadetime = fade;
    for (SelectableComponent *c : boxes) boxSelection_.select(c);
    for (SelectableComponent *c : lines) lineSelection_.select(c);
    if (hideUnselected) {
        for (auto &[box, flag] : hidden.boxes) jbox_set_hidden(box, flag);
        for (auto &[line, flag] : hidden.lines) jpatchline_set_hidden(line, flag);
    }
    return image;
}

bool patcherview_image_size_allowed(const char *what, double w, double h)
{
    // Written so that a size that is not a number is refused too.
    if (w * h <= kMaxImagePixels) return true;
    say_too_large(what, w, h);
    return false;
}

t_jsurface *patcherview_dogetimage_ex(patcherview *x, const rect *r, double scale, bool selectedOnly,
                                      bool noFade, const char *what)
{
    if (!x || !x->canvas) return nullptr;
    if (!std::isfinite(scale) || scale <= 0) {
        object_error(reinterpret_cast<object *>(x), "image scale must be a number greater than 0");
        return nullptr;
    }
    PatcherComponent *canvas = x->canvas;
    if (!fits(canvas, r, scale, what)) return nullptr;
    const double zoom = canvas->getZoomFactor();
    canvas->ZoomTo(scale);
    juce::Rectangle<double> area;
    if (r) area = {r->x, r->y, r->width, r->height};
    juce::Image image = canvas->createPatcherSnapshot(r ? &area : nullptr, selectedOnly, noFade);
    canvas->ZoomTo(zoom);
    return image.isValid() ? jgraphics_surface_new(image) : nullptr;
}

namespace {

t_jsurface *view_getimage(patcherview *x, rect *r)
{
    return patcherview_dogetimage_ex(x, r, 1.0, false, false, "getimage");
}

// The kernel's call forms carry pointer-sized words, so the scale comes by address.
t_jsurface *view_getzoomedimage(patcherview *x, rect *r, double *scale)
{
    if (!scale) return nullptr;
    return patcherview_dogetimage_ex(x, r, *scale, false, false, "getzoomedimage");
}

}  // namespace

void patcherview_register_image_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_getimage), "getimage", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_getzoomedimage), "getzoomedimage", atomtype_cant, 0);
}
