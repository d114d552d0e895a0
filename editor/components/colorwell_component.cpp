// The colour well's component: painting, the caption on hover, the click that opens
// or closes the popup, and dragging the well out.
#include "editor/components/colorwell_component.h"

#include <cstdio>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "objects/ui/colorwell_face.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

jrgba box_colour(object *box, const char *name)
{
    // The colour starts as opaque black, so it is defined before the attribute is read into it.
    jrgba c{0, 0, 0, 1};
    object_attr_getjrgba(box, S(name), &c);
    return c;
}

jrgba to_jrgba(juce::Colour c)
{
    return jrgba{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// The fill description of one colour; the caller owns it.
dictionary *solid_fill(const jrgba &colour)
{
    dictionary *d = dictionary_new();
    // The fill is zeroed, so the colour is the only field given a value here.
    t_fillspec fill{};
    fill.color = colour;
    if (d) fillspec_setdictionary(&fill, d);
    return d;
}

// The side of a gradient's first colour (or of its second) of the line halfway
// between its points and across them, in the icon's coordinates, where the remapper
// lays fills over the square from 0 to 100.
juce::Path split_side(const t_fillspec &fill, bool first)
{
    // The reach is far larger than the square of 100, so the four-sided shape built below acts as
    // a half plane wherever the icon lies.
    constexpr float box = 100, reach = 1.0e4f;
    const juce::Point<float> p1(static_cast<float>(fill.pt1.x) * box, static_cast<float>(fill.pt1.y) * box);
    const juce::Point<float> p2(static_cast<float>(fill.pt2.x) * box, static_cast<float>(fill.pt2.y) * box);
    const juce::Point<float> mid = (p1 + p2) * 0.5f;
    juce::Point<float> along = p2 - p1;
    const float length = along.getDistanceFromOrigin();
    // Points that coincide give no direction, so the split falls back to straight down instead of
    // dividing by zero.
    along = length > 0 ? along / length : juce::Point<float>(0, 1);
    // For points (0.5, 0.49) and (0.5, 0.51) the middle is (50, 50) and the direction (0, 1). The
    // first side turns it to (0, -1) and covers y below 50; the second covers y above 50.
    if (first) along = -along;
    const juce::Point<float> across(-along.y, along.x);
    juce::Path side;
    side.startNewSubPath(mid + across * reach);
    side.lineTo(mid + across * reach + along * reach);
    side.lineTo(mid - across * reach + along * reach);
    side.lineTo(mid - across * reach);
    side.closeSubPath();
    return side;
}

}  // namespace

ColorWellComponent::ColorWellComponent(object *box) : box_(box)
{
    // The background is read once, at construction, whereas paint() reads the well's colour afresh
    // each time.
    const jrgba bg = box_colour(box, "bgcolor");
    background_ = juce_color_from_jrgba(&bg);
    getPreview();
}

ColorWellComponent::~ColorWellComponent() = default;

void ColorWellComponent::getPreview()
{
    symbol *preview = object_attr_getsym(box_, S("preview"));
    // Without a preview name icon_ stays null, and paint() draws a circle instead.
    if (!preview || !*preview->name) return;
    char name[600];
    // A preview called "x" looks for "cp_x.svg". A name too long for the buffer is cut short, not
    // overrun.
    std::snprintf(name, sizeof name, "cp_%s.svg", preview->name);
    void *drawable = nullptr;
    jsvg_load_drawable(S(name), &drawable);
    if (!drawable) return;
    // The drawing is borrowed and must not be deleted here. The remapper is built once with it and
    // reused by each paint.
    icon_ = static_cast<const juce::Drawable *>(drawable);
    remapper_ = std::make_unique<DrawableRemapper>(icon_);
}

void ColorWellComponent::setHighlight(bool on, bool repaintNow)
{
    // An unchanged state costs nothing. With repaintNow false the caller has to see to the redraw.
    if (highlight_ == on) return;
    highlight_ = on;
    if (repaintNow) repaint();
}

void ColorWellComponent::paint(juce::Graphics &g)
{
    // The face is a square as high as the component, with a margin of 3 on each side: a height of
    // 20 gives a circle 14 across, from 3 to 17.
    const float s = static_cast<float>(getHeight());
    const float d = s - 6;
    const jrgba plain = box_colour(box_, "color");
    juce::Colour c = juce_color_from_jrgba(&plain);
    // Pressing darkens the well only if the press began in the left 67% of its width: up to x 40
    // in a well 60 wide. The darker colour reaches the opaque icon and the plain circle; the fill
    // and the transparent split do not use it.
    if (isMouseButtonDown() && pressX_ <= 0.67 * getWidth()) c = c.darker(0.5f);
    const bool isfill = object_attr_getchar(box_, S("isfillattr")) != 0;
    if (icon_ && remapper_) {
        if (highlight_) {
            g.setColour(background_.darker(0.4f));
            g.fillRect(0.0f, 0.0f, s, s);
        }
        const jrgba bg = to_jrgba(background_);
        const jrgba contrast = jgraphics_jrgba_contrasting(&bg, 0.6);
        const juce::Rectangle<float> area{3.0f, 3.0f, d, d};
        // The icon with its black mapped to the fill, its white to the background's contrast.
        auto draw = [&](dictionary *black) {
            // The remapper is shared by successive draws, so the mappings of the previous one are
            // dropped first.
            remapper_->clear();
            remapper_->setMapDictionary(juce::Colours::black, black, 0, 0);
            remapper_->setMapColor(juce::Colours::white, juce_color_from_jrgba(&contrast));
            if (std::unique_ptr<juce::Drawable> copy = remapper_->createRemappedCopy())
                copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
        };
        if (plain.alpha != 1) {
            // A hard split of the colour over white and over black shows its transparency.
            const jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
            // Half-transparent red, for instance, shows as pink on the side over white and as dark
            // red on the side over black.
            const jrgba over_white = jgraphics_jrgba_overlay(&white, &plain);
            const jrgba over_black = jgraphics_jrgba_overlay(&black, &plain);
            dictionary *split = dictionary_sprintf(
                "@type gradient @color1 %.2f %.2f %.2f 1. @color2 %.2f %.2f %.2f 1. @angle 270 @proportion "
                "0.5 "
                "@pt1 0.5 0.49 @pt2 0.5 0.51",
                over_white.red, over_white.green, over_white.blue, over_black.red, over_black.green,
                over_black.blue);
            t_fillspec halves{};
            fillspec_fromdictionary(split, &halves);
            // The description can go as soon as its values are in halves; the loop below works
            // from that copy.
            if (split) object_free(split);
            // The toolkit paints a gradient whose points lie less than a pixel apart in its
            // last colour alone, as the split's do at a well's size: each side of the line
            // halfway between the points is painted in its own colour instead.
            const juce::AffineTransform placed = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                                     .getTransformToFit(icon_->getDrawableBounds(), area);
            for (const bool first : {true, false}) {
                // The clip is restored after each pass. Otherwise the second side would be
                // intersected with the first and nothing of it would be painted.
                const juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(split_side(halves, first), placed);
                draw(solid_fill(first ? halves.color1 : halves.color2));
            }
        } else if (isfill) {
            dictionary *fill = dictionary_new();
            fillspec_setdictionary(&fill_, fill);
            draw(fill);
        } else {
            draw(solid_fill(to_jrgba(c)));
        }
        return;
    }
    if (isfill) {
        juce::FillType type;
        // The fill is built for a square at the origin and then moved by the margin of 3, so that
        // it lines up with the ellipse below.
        jgraphics_filltype_from_fillspec(&fill_, 0, 0, d, d, type);
        type.transform = type.transform.translated(3.0f, 3.0f);
        g.setFillType(type);
    } else {
        g.setColour(c);
    }
    g.fillEllipse(3.0f, 3.0f, d, d);
}

void ColorWellComponent::mouseEnter(const juce::MouseEvent &)
{
    object_method(box_, S("showcaption"));
    repaint();
}

void ColorWellComponent::mouseExit(const juce::MouseEvent &)
{
    object_method(box_, S("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseDown(const juce::MouseEvent &e)
{
    // The position is kept because paint() decides from it whether the pressed well is darkened.
    pressX_ = e.x;
    object_method(box_, S("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseUp(const juce::MouseEvent &e)
{
    repaint();
    // A release that ends a drag is not a click and leaves the popup alone.
    if (e.mouseWasDraggedSinceMouseDown()) return;
    object_method(box_, S("hidecaption"));
    // The closing time must come from the same millisecond counter. If the popup closed at 10000,
    // a release at 10120 does nothing, while one at 10600 opens it.
    const double closed = object_attr_getfloat(box_, S("popupclosetime"));
    // The click that closed the popup does not open it again.
    if (juce::Time::getMillisecondCounterHiRes() - closed > 500) object_method(box_, S("showpopup"));
}

void ColorWellComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Small movements during a click stay below the toolkit's drag threshold and start nothing.
    if (!e.mouseWasDraggedSinceMouseDown()) return;
    juce::String description;
    // For a well that is not draggable, or when no drag object can be made, the description stays
    // empty and the test below gives up.
    if (object_attr_getchar(box_, S("draggable"))) {
        jdrag *d = jdrag_new();
        if (d) {
            jdrag_addsource(d, box_, nullptr);
            description = juce::String::fromUTF8(jdrag_tostring(d));
        }
    }
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep coming while the mouse moves, so an operation already under way must not be
    // started again.
    if (description.isEmpty() || !container || container->isDragAndDropActive()) return;
    if (isMouseOver()) repaint();
    const int side = getHeight();
    juce::Image image(juce::Image::ARGB, side, side, true);
    {
        // The inner block ends the graphics context before the image's alpha is changed. The image
        // is a square of the well's height, so a wider well is cut at the right.
        juce::Graphics ig(image);
        ig.fillAll(juce::Colour(83, 88, 95));
        paintEntireComponent(ig, false);
    }
    image.multiplyAllAlphas(0.9f);
    // The last argument lets the drag leave this window for others of the application.
    container->startDragging(description, this, juce::ScaledImage(image), true);
}

namespace {

ColorWellComponent *well(void *c)
{
    // The cast gives null for a null pointer or another kind of component, and the callbacks below
    // then do nothing.
    return dynamic_cast<ColorWellComponent *>(static_cast<juce::Component *>(c));
}

// The constant exists for its initialiser, which fills the table of callbacks when the program or
// library is loaded.
[[maybe_unused]] const bool g_faces_installed = [] {
    ColorWellFaces &faces = colorwell_faces();
    faces.make = [](object *box) -> void * { return new ColorWellComponent(box); };
    // Storing a fill does not redraw the well; that takes a separate call to the repaint callback.
    faces.setfill = [](void *c, const t_fillspec *fill) {
        if (ColorWellComponent *w = well(c); w && fill) w->setFill(*fill);
    };
    faces.sethighlight = [](void *c, long on, long repaint) {
        if (ColorWellComponent *w = well(c)) w->setHighlight(on != 0, repaint != 0);
    };
    faces.repaint = [](void *c) {
        if (ColorWellComponent *w = well(c)) w->repaint();
    };
    return true;
}();

}  // namespace
