// What the canvas paints itself, under its boxes and cords: one colour in a locked
// view; in an unlocked view the editing colour, the device area (the size the
// patcher opens at, shaded around and outlined) and the grid, drawn from one tile
// of whole cells repeated over the visible area; over them, the rubber band.
#include <cmath>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/jpatcher_api.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *name)
{
    return gensym(name);
}

juce::Colour g_assistance_background{0xffe8e8e8};
juce::Colour g_assistance_text{0xff202020};

// One tile's whole-pixel size for a spacing, and how far it is from whole cells.
// The widest grid cell a tile is made for, in pixels.
constexpr double kMaxGridCellPixels = 2048;

void tile_extent(double spacing, int &size, double &drift)
{
    if (spacing < 512) {
        const double exact = std::round(512 / spacing) * spacing;
        size = static_cast<int>(std::round(exact));
        drift = size - exact;
    } else {
        size = static_cast<int>(std::round(spacing));
        drift = size - spacing;
    }
    if (size < 1) size = 1;
}

}  // namespace

juce::Colour PatcherComponent::getEditingBackgroundColour() const
{
    jrgba c{1, 1, 1, 1};
    if (jpatcher_get_editing_bgcolor(patcher_, &c) != RUV_ERR_NONE) c = jrgba{1, 1, 1, 1};
    return juce_color_from_jrgba(&c);
}

juce::Colour PatcherComponent::getCurrentBackgroundColour() const
{
    if (!getLocked()) return getEditingBackgroundColour();
    jrgba c{1, 1, 1, 1};
    jpatcher_get_bgcolor(patcher_, &c);
    return juce_color_from_jrgba(&c);
}

juce::Colour PatcherComponent::getAssistanceBackgroundColor()
{
    jcolor_getjucecolor(S("toolbar_background_active"), g_assistance_background);
    return g_assistance_background;
}

juce::Colour PatcherComponent::getAssistanceTextColor()
{
    jcolor_getjucecolor(S("ruvwindow_posttext"), g_assistance_text);
    return g_assistance_text;
}

bool PatcherContentComponent::coversWhatIsBehind() const
{
    return owner_.getLocked() && owner_.getCurrentBackgroundColour().isOpaque();
}

void PatcherContentComponent::updateOpaque()
{
    setOpaque(coversWhatIsBehind());
}

void PatcherContentComponent::paint(juce::Graphics &g)
{
    object *view = owner_.getView();
    object *patcher = owner_.getPatcher();
    if (owner_.getLocked()) {
        const juce::Colour background = owner_.getCurrentBackgroundColour();
        g.fillAll(background);
        // Filled whole in one opaque colour, the canvas spares the window the painting
        // behind it, a pass over every pixel of the window at every frame. A colour
        // that lets through what is behind gives up the claim (and repaints).
        if (isOpaque() != background.isOpaque()) setOpaque(background.isOpaque());
        return;
    }
    if (isOpaque()) setOpaque(false);
    const bool deviceArea = (view ? object_attr_getlong(view, S("presentation")) != 0 : false) ==
                            (object_attr_getlong(patcher, S("openinpresentation")) != 0);
    int ox = 0, oy = 0;
    owner_.canvasToComponentPosition(this, 0, 0, ox, oy);
    const juce::Colour editing = owner_.getEditingBackgroundColour();

    int dx = 0, dy = 0;
    bool sized = false;
    if (deviceArea) {
        const double dw = object_attr_getfloat(patcher, S("devicewidth"));
        const double dh = object_attr_getfloat(patcher, S("deviceheight"));
        rect open{0, 0, 0, 0};
        object_attr_get_rect(patcher, S("openrect"), &open);
        if (dw != 0 || dh != 0 || open.width > 0 || open.height > 0) {
            owner_.canvasToComponentPosition(this, dw != 0 ? dw : open.width, dh != 0 ? dh : open.height, dx,
                                             dy);
            if (dy == 0) dy = getHeight();
            sized = true;
        }
    }
    if (!sized) dy = getHeight();
    if (dx == 0) dx = getWidth();

    const juce::Rectangle<int> device = juce::Rectangle<int>::leftTopRightBottom(ox, oy, dx, dy);
    if (deviceArea) {
        juce::RectangleList<int> outside(getLocalBounds());
        outside.subtract(device);
        g.setColour(editing.contrasting(0.05f));
        g.fillRectList(outside);
    }
    g.setColour(editing);
    g.fillRect(device);
    paintGridWithTiledImage(g);
    if (deviceArea) {
        g.setColour(editing.contrasting(0.7f));
        g.drawRect(device.getX() - 1, device.getY() - 1, std::max(0, device.getWidth() + 2),
                   std::max(0, device.getHeight() + 2), 1);
    }
}

void PatcherContentComponent::paintOverChildren(juce::Graphics &g)
{
    const CanvasGesture &gesture = owner_.getGesture();
    if (!gesture.rubberBand || gesture.dragRect.isEmpty()) return;
    g.setOrigin(owner_.getWorldComponent()->getPosition());
    g.setColour(juce::Colours::white);
    g.drawRect(gesture.dragRect, 1);
    juce::Colour fill = juce::Colour(0x4d3c78d8);
    jcolor_getjucecolor(S("box_selection_background"), fill);
    g.setColour(fill);
    g.fillRect(gesture.dragRect);
}

void PatcherContentComponent::makeGridBrushImageCurrent()
{
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(owner_.getPatcher(), &gx, &gy);
    // An axis with a step of 0 has no grid; the tile still steps along it by the
    // other axis' step.
    const bool axisX = gx > 0, axisY = gy > 0;
    if (!axisX && !axisY) {
        spacingX_ = spacingY_ = 0;
        return;
    }
    if (!axisX) gx = gy;
    if (!axisY) gy = gx;
    const double zoom = owner_.getZoomFactor();
    if (!(gx * zoom > 0) || !(gy * zoom > 0)) return;
    const double sx = gx * zoom, sy = gy * zoom;
    // A tile holds at least one whole cell: cells wider than any window would make an
    // image larger than memory, and such a grid shows nothing on screen anyway.
    if (sx > kMaxGridCellPixels || sy > kMaxGridCellPixels) {
        gridBrush_ = {};
        spacingX_ = spacingY_ = 0;
        return;
    }
    object *view = owner_.getView();
    const bool lines = view && object_attr_getlong(view, S("grid")) != 0;
    const juce::Colour editing = owner_.getEditingBackgroundColour();
    if (gridBrush_.isValid() && sx == spacingX_ && sy == spacingY_ && lines == brushIsLines_ &&
        editing == brushColour_ && axisX == brushAxisX_ && axisY == brushAxisY_)
        return;

    int w = 0, h = 0;
    tile_extent(sx, w, driftX_);
    tile_extent(sy, h, driftY_);
    gridBrush_ = juce::Image(juce::Image::ARGB, w, h, true);
    spacingX_ = sx;
    spacingY_ = sy;
    brushIsLines_ = lines;
    brushColour_ = editing;
    brushAxisX_ = axisX;
    brushAxisY_ = axisY;

    juce::Image::BitmapData pixels(gridBrush_, juce::Image::BitmapData::writeOnly);
    if (lines) {
        const juce::Colour c = editing.contrasting(0.1f);
        for (int k = 0; axisX; ++k) {
            const int x = static_cast<int>(std::round(k * sx));
            if (x >= w) break;
            for (int y = 0; y < h; ++y) pixels.setPixelColour(x, y, c);
        }
        for (int j = 0; axisY; ++j) {
            const int y = static_cast<int>(std::round(j * sy));
            if (y >= h) break;
            for (int x = 0; x < w; ++x) pixels.setPixelColour(x, y, c);
        }
    } else if (axisX && axisY) {
        // Dots stand where lines of both axes would cross.
        const juce::Colour c = editing.contrasting(0.2f);
        for (int j = 0;; ++j) {
            const int y = static_cast<int>(std::round(j * sy));
            if (y >= h) break;
            for (int k = 0;; ++k) {
                const int x = static_cast<int>(std::round(k * sx));
                if (x >= w) break;
                pixels.setPixelColour(x, y, c);
            }
        }
    }
}

void PatcherContentComponent::paintGridWithTiledImage(juce::Graphics &g)
{
    PatcherViewport *viewport = owner_.getViewport();
    if (!viewport) return;
    const int vx = viewport->getViewPositionX(), vy = viewport->getViewPositionY();
    const int vw = viewport->getMaximumVisibleWidth(), vh = viewport->getMaximumVisibleHeight();
    makeGridBrushImageCurrent();
    if (spacingX_ == 0 || spacingY_ == 0 || !gridBrush_.isValid()) return;
    int ox = 0, oy = 0;
    owner_.canvasToComponentPosition(this, 0, 0, ox, oy);
    const auto anchor = [](double origin, double spacing, int view, int tile, double drift) {
        double whole = 0;
        const double fraction = std::modf(origin / spacing, &whole);
        return static_cast<int>(std::round(fraction * spacing)) -
               static_cast<int>(std::round((view / tile) * drift));
    };
    const int ax = anchor(ox, spacingX_, vx, gridBrush_.getWidth(), driftX_);
    const int ay = anchor(oy, spacingY_, vy, gridBrush_.getHeight(), driftY_);
    g.setTiledImageFill(gridBrush_, ax, ay, 1.0f);
    g.fillRect(vx, vy, vw, vh);
}
