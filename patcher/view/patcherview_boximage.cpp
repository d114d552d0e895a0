// One box rendered into an image surface by its view: the box's own area, without
// the margin around it, at four times its size, drawn as the box component paints it
// with nothing selected; the view's zoom and scroll position come back as they were.
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/class.h"
#include "ruv/jgraphics.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr double kBoxImageScale = 4.0;

t_jsurface *view_getboximage(patcherview *x, object *box, rect *area)
{
    PatcherComponent *canvas = x ? x->canvas : nullptr;
    if (!canvas || !box || !area) return nullptr;
    const double w = std::round(kBoxImageScale * area->width), h = std::round(kBoxImageScale * area->height);
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) return nullptr;
    if (!patcherview_image_size_allowed("getboximage", w, h)) return nullptr;
    const double zoom = canvas->getZoomFactor();
    PatcherViewport *viewport = canvas->getViewport();
    const juce::Point<int> scroll = viewport ? viewport->getViewPosition() : juce::Point<int>();
    canvas->ZoomTo(kBoxImageScale);
    juce::Image image;
    if (BoxComponent *c = canvas->boxComponentFromBox(box)) {
        const int m = static_cast<int>(std::round(kBoxImageScale * c->getMargin()));
        SelectedComponentSet &selection = canvas->getBoxSelection();
        const std::vector<SelectableComponent *> selected(selection.items().begin(), selection.items().end());
        selection.deselectAll();
        image = c->createComponentSnapshot({m, m, static_cast<int>(w), static_cast<int>(h)}, false, 1.0f);
        selection.setSelectedComponents(selected);
    }
    canvas->ZoomTo(zoom);
    if (viewport) viewport->setViewPosition(scroll.x, scroll.y);
    return image.isValid() ? jgraphics_surface_new(image) : nullptr;
}

}  // namespace

void patcherview_register_boximage(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_getboximage), "getboximage", atomtype_cant, 0);
}
