// Box components: their place and margin on the canvas, opacity and image
// buffering, the lock state and what it changes, contained components and progress
// bars, and the relay of plain mouse events to the patcher's box listeners.
#include "patcher/view/components/box_component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "patcher/boxes/box_layer.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

jbox *B(object *box)
{
    return reinterpret_cast<jbox *>(box);
}

bool answers(object *o, const char *message)
{
    return o && zgetfn(o, S(message));
}

bool finite_rect(const rect &r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

// Plain mouse events of the component reach the patcher's box listeners.
class BoxComponent::MouseRelay : public juce::MouseListener {
public:
    explicit MouseRelay(BoxComponent &owner) : owner_(owner) { owner_.addMouseListener(this, false); }
    ~MouseRelay() override { owner_.removeMouseListener(this); }
    void mouseMove(const juce::MouseEvent &) override { send("boxmousemove"); }
    void mouseEnter(const juce::MouseEvent &) override { send("boxmouseenter"); }
    void mouseExit(const juce::MouseEvent &) override { send("boxmouseleave"); }
    void mouseDown(const juce::MouseEvent &) override { send("boxmousedown"); }
    void mouseUp(const juce::MouseEvent &) override { send("boxmouseup"); }

private:
    void send(const char *message)
    {
        auto *p = reinterpret_cast<jpatcher *>(owner_.getCanvas().getPatcher());
        if (jpatcher_boxlistenercount(p) > 0)
            jpatcher_sendboxlisteners(p, S(message), owner_.getBox(), owner_.getCanvas().getView());
    }
    BoxComponent &owner_;
};

// Tells a box that asks for it where its component is on screen and whether it shows.
class BoxComponent::MovementWatcher : public juce::ComponentMovementWatcher {
public:
    explicit MovementWatcher(BoxComponent &owner) : juce::ComponentMovementWatcher(&owner), owner_(owner) {}
    void componentMovedOrResized(bool, bool) override { screenRectChanged(); }
    void componentPeerChanged() override { screenRectChanged(); }
    void componentVisibilityChanged() override
    {
        object *box = owner_.getBox();
        if (answers(box, "boxvisibilitychanged"))
            object_method(box, S("boxvisibilitychanged"), owner_.getCanvas().getView(),
                          static_cast<long>(owner_.isVisible() ? 1 : 0));
    }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    void screenRectChanged()
    {
        object *box = owner_.getBox();
        if (answers(box, "boxscreenrectchanged"))
            object_method(box, S("boxscreenrectchanged"), owner_.getCanvas().getView());
    }
    BoxComponent &owner_;
};

// Boxes shown from images of an earlier zoom, drawn again a few at a time on later
// message-loop turns, so that a zoom of a large canvas shows at once and sharpens.
class BoxImageRefresher : private juce::Timer, public juce::DeletedAtShutdown {
public:
    ~BoxImageRefresher() override;
    void add(BoxComponent *c)
    {
        pending_.emplace_back(c);
        if (!isTimerRunning()) startTimer(kIntervalMs);
    }

private:
    static constexpr int kIntervalMs = 15;
    static constexpr size_t kBoxesPerTurn = 150;
    void timerCallback() override
    {
        size_t done = 0;
        while (!pending_.empty() && done < kBoxesPerTurn) {
            juce::Component::SafePointer<BoxComponent> c = pending_.front();
            pending_.pop_front();
            if (c && c->refreshZoomedImage()) ++done;
        }
        if (pending_.empty()) stopTimer();
    }
    std::deque<juce::Component::SafePointer<BoxComponent>> pending_;
};

BoxImageRefresher *g_box_image_refresher = nullptr;

BoxImageRefresher::~BoxImageRefresher()
{
    stopTimer();
    if (g_box_image_refresher == this) g_box_image_refresher = nullptr;
}

BoxImageRefresher &box_image_refresher()
{
    if (!g_box_image_refresher) g_box_image_refresher = new BoxImageRefresher();
    return *g_box_image_refresher;
}

// The component's painting kept in an image, as the toolkit's own buffering keeps it,
// but blitting only the rectangle of pixels it actually covers: most of a box's image
// is the transparent margin around it, and a canvas of thousands of boxes spends its
// repaint blending those empty pixels.
//
// A box that changes at every paint (a widget shown a new value at every frame) gains
// nothing from its image: drawing into it, finding its covered part and blending that
// onto the canvas costs more than drawing the box onto the canvas. Such a box drops
// its image and is drawn straight onto the canvas, until it is painted again without
// having changed, when keeping its image pays once more.
class BoxComponent::BufferedImage : public juce::CachedComponentImage {
public:
    explicit BufferedImage(BoxComponent &owner) : owner_(owner) {}

    // The view zoomed and nothing else changed: until the box is drawn again at the
    // new zoom (soon, a few boxes at a time), its image is shown scaled.
    void zoomed()
    {
        if (!image_.isNull()) stale_ = true;
    }
    // Draws the box again at its current size.
    void refresh()
    {
        queued_ = false;
        if (!stale_) return;
        stale_ = false;
        scaled_ = juce::Image();
        valid_.clear();
        owner_.repaint();
    }

    void paint(juce::Graphics &g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const juce::Rectangle<int> bounds = owner_.getLocalBounds();
        const juce::Rectangle<int> imageBounds = bounds * scale;
        if (stale_ && !image_.isNull() && image_.getBounds() != imageBounds && !bounds.isEmpty()) {
            paintScaled(g, bounds);
            return;
        }
        stale_ = false;
        scaled_ = juce::Image();
        // A canvas just opened draws thousands of boxes at once, and making every box's
        // image then touches fresh memory for each. Like the layers, the image is made
        // when the box is drawn again, so the first paint costs what drawing the box
        // costs. A box drawn at another scale or faded is drawn from its image at once.
        const bool straight = imageBounds == bounds && owner_.getAlpha() == 1.0f;
        if (straight && direct_) {
            // Painted again unchanged twice in a row: the image would have served.
            unchangedPaints_ = changed_ ? 0 : unchangedPaints_ + 1;
            changed_ = false;
            if (unchangedPaints_ < kUnchangedPaintsForImage) {
                paintStraight(g, bounds);
                return;
            }
            direct_ = false;
            redrawnPaints_ = 0;
        }
        direct_ = false;
        changed_ = false;
        if (image_.isNull() && !paintedOnce_ && straight) {
            paintedOnce_ = true;
            paintStraight(g, bounds);
            return;
        }
        bool cleared = false;
        if (image_.isNull() || image_.getBounds() != imageBounds) {
            image_ = juce::Image(owner_.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                                 std::max(1, imageBounds.getWidth()), std::max(1, imageBounds.getHeight()),
                                 !owner_.isOpaque());
            valid_.clear();
            cleared = !owner_.isOpaque();
        }
        if (!valid_.containsRectangle(bounds)) {
            if (straight && ++redrawnPaints_ >= kRedrawnPaintsForDirect) {
                dropImage();
                direct_ = true;
                unchangedPaints_ = 0;
                paintStraight(g, bounds);
                return;
            }
            {
                juce::Graphics ig(image_);
                auto &context = ig.getInternalContext();
                context.addTransform(juce::AffineTransform::scale(scale));
                for (auto &r : valid_) context.excludeClipRectangle(r);
                // A new image is clear already.
                if (!owner_.isOpaque() && !cleared) {
                    context.setFill(juce::Colours::transparentBlack);
                    context.fillRect(bounds, true);
                    context.setFill(juce::Colours::black);
                }
                owner_.paintEntireComponent(ig, true);
            }
            findCovered();
        } else {
            redrawnPaints_ = 0;
        }
        valid_ = bounds;
        g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
        if (imageBounds == bounds) {
            // Pixels left out are fully transparent: blending them changes nothing.
            if (!covered_.isEmpty()) g.drawImageAt(coveredImage_, covered_.getX(), covered_.getY());
        } else {
            g.drawImageTransformed(image_,
                                   juce::AffineTransform::scale(
                                       static_cast<float>(bounds.getWidth()) / imageBounds.getWidth(),
                                       static_cast<float>(bounds.getHeight()) / imageBounds.getHeight()),
                                   false);
        }
    }

    bool holdsImage() const { return !image_.isNull(); }

    bool invalidateAll() override
    {
        valid_.clear();
        changed_ = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &area) override
    {
        valid_.subtract(area);
        changed_ = true;
        return true;
    }
    void releaseResources() override
    {
        // The canvas hides its world for a moment while it zooms: a box that is itself
        // still visible keeps its image to show until it is drawn at the new zoom. A
        // canvas that goes out of sight frees its boxes' images itself.
        if (owner_.isVisible()) return;
        dropImage();
    }

private:
    // Boxes drawn again (even in part: their painting runs whole, only clipped) this
    // many paints in a row are drawn straight onto the canvas; painted this many
    // times in a row unchanged, they keep an image again.
    static constexpr int kRedrawnPaintsForDirect = 3;
    static constexpr int kUnchangedPaintsForImage = 2;

    void paintStraight(juce::Graphics &g, const juce::Rectangle<int> &bounds)
    {
        juce::Graphics::ScopedSaveState saved(g);
        if (g.reduceClipRegion(bounds)) owner_.paintEntireComponent(g, true);
    }

    void dropImage()
    {
        image_ = juce::Image();
        scaled_ = juce::Image();
        coveredImage_ = juce::Image();
        covered_ = {};
        valid_.clear();
    }

    // The earlier image enlarged or reduced to the component's size, nearest pixel
    // first: a zoom shows hundreds of boxes at once, and sampling each through the
    // toolkit's general transform costs several times as much.
    void paintScaled(juce::Graphics &g, const juce::Rectangle<int> &bounds)
    {
        if (!queued_) box_image_refresher().add(&owner_);
        queued_ = true;
        if (covered_.isEmpty()) return;
        const double sx = static_cast<double>(bounds.getWidth()) / image_.getWidth();
        const double sy = static_cast<double>(bounds.getHeight()) / image_.getHeight();
        const int x0 = static_cast<int>(std::lround(covered_.getX() * sx));
        const int y0 = static_cast<int>(std::lround(covered_.getY() * sy));
        const int w = std::max(1, static_cast<int>(std::lround(covered_.getRight() * sx)) - x0);
        const int h = std::max(1, static_cast<int>(std::lround(covered_.getBottom() * sy)) - y0);
        if (scaled_.isNull() || scaled_.getWidth() != w || scaled_.getHeight() != h) {
            scaled_ = juce::Image(coveredImage_.getFormat(), w, h, false);
            const juce::Image::BitmapData from(coveredImage_, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to(scaled_, juce::Image::BitmapData::writeOnly);
            const int stride = from.pixelStride;
            std::vector<int> columns(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x)
                columns[static_cast<size_t>(x)] =
                    std::min(from.width - 1, static_cast<int>(x * from.width / w));
            for (int y = 0; y < h; ++y) {
                const uint8_t *src = from.getLinePointer(std::min(from.height - 1, y * from.height / h));
                uint8_t *dst = to.getLinePointer(y);
                for (int x = 0; x < w; ++x, dst += stride)
                    std::memcpy(dst, src + columns[static_cast<size_t>(x)] * stride,
                                static_cast<size_t>(stride));
            }
        }
        g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
        g.drawImageAt(scaled_, x0, y0);
    }

    // The smallest rectangle holding every pixel that is not fully transparent.
    void findCovered()
    {
        if (!image_.hasAlphaChannel()) {
            covered_ = image_.getBounds();
        } else {
            const juce::Image::BitmapData data(image_, juce::Image::BitmapData::readOnly);
            int left = data.width, right = -1, top = data.height, bottom = -1;
            for (int y = 0; y < data.height; ++y) {
                const auto *row = reinterpret_cast<const juce::PixelARGB *>(data.getLinePointer(y));
                int first = 0;
                while (first < data.width && row[first].getAlpha() == 0) ++first;
                if (first == data.width) continue;
                int last = data.width - 1;
                while (row[last].getAlpha() == 0) --last;
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, y);
                bottom = y;
            }
            covered_ = right < 0 ? juce::Rectangle<int>()
                                 : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
        }
        // The covered part shares the image's pixels: a copy would hold most of the box
        // twice.
        coveredImage_ = covered_.isEmpty() ? juce::Image() : image_.getClippedImage(covered_);
    }

    BoxComponent &owner_;
    bool stale_ = false, queued_ = false, paintedOnce_ = false;
    // Drawn straight onto the canvas; invalidated since the last paint.
    bool direct_ = false, changed_ = false;
    int redrawnPaints_ = 0, unchangedPaints_ = 0;
    juce::Image scaled_;
    juce::Image image_;
    juce::Image coveredImage_;
    juce::Rectangle<int> covered_;
    juce::RectangleList<int> valid_;
};

BoxComponent::BoxComponent(PatcherComponent &canvas, object *box)
    : SelectableComponent(canvas.getZoomController()), canvas_(canvas), box_(box)
{
    drop_ = box_drop_new(*this);
    jbox *b = B(box);
    if (b->opaque) setOpaque(true);
    if (b->useimagebuffer) setBuffered(true);
    // Boxes paint inside their bounds (the margin holds their frame): the canvas then
    // skips clipping each one against its siblings, which grows with the square of
    // the boxes in a layer.
    setPaintingIsUnclipped(true);
    mouseRelay_ = std::make_unique<MouseRelay>(*this);
    getProperties().set("selected", false);
    getProperties().set("BoxComponent", true);
    if (object *field = jbox_get_textfield(box)) {
        textfield_ = std::make_unique<TextfieldComponent>(*this);
        if (object_attr_getchar(field, S("editwhenunlocked"))) textfield_->setEditWhenUnlocked(true);
        // Out of the box's children until an edit opens (the box draws its text
        // itself): a box without children is painted without a save of the drawing
        // state and without a walk of its children at every level above it.
        textfield_->updateComponentBounds();
    }
    if (answers(box, "boxscreenrectchanged") || answers(box, "boxvisibilitychanged"))
        watcher_ = std::make_unique<MovementWatcher>(*this);
    notify_locked(canvas.getLocked());
}

BoxComponent::~BoxComponent()
{
    box_drop_free(drop_);
    drop_ = nullptr;
    for (auto &[name, layer] : layers_) object_free(layer);
    layers_.clear();
    watcher_.reset();
    mouseRelay_.reset();
    if (object *view = canvas_.getView(); view && answers(box_, "freepatcherview"))
        object_method(box_, S("freepatcherview"), view);
    if (juce::Component *c = contained_.getComponent()) delete c;
    progress_.reset();
    textfield_.reset();
}

symbol *BoxComponent::getType() const
{
    return S("box");
}

void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    jbox *b = B(box_);
    rect r = b->presentation && canvas_.getPresentation() ? jbox_presentation_rect(b) : b->patching_rect;
    if (!finite_rect(r)) r = {0, 0, 0, 0};
    x = r.x - kMargin;
    y = r.y - kMargin;
    width = r.width + 2 * kMargin;
    height = r.height + 2 * kMargin;
}

int BoxComponent::getMarginForScreen() const
{
    return static_cast<int>(std::floor(getZoomController().getZoomFactor() * kMargin + 1.5e-8 + 0.5));
}

void BoxComponent::notify_rect()
{
    updateComponentBounds();
}

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    object *view = canvas_.getView();
    if (answers(box_, "patcherview_notify_presentation"))
        object_method(box_, S("patcherview_notify_presentation"), view);
    updateComponentBounds();
    setVisible(!jbox_hiddenforview(B(box_), view));
    setAlpha(1.0f);
    invalidateFrame();
    repaint();
}

void BoxComponent::notify_canhilite(bool locked)
{
    const bool focus = !locked || B(box_)->canhilite;
    setWantsKeyboardFocus(focus);
    setMouseClickGrabsKeyboardFocus(focus);
}

void BoxComponent::notify_locked(bool locked)
{
    notify_canhilite(locked);
    invalidateFrame();
    if (answers(box_, "patcherview_notify_locked"))
        object_method(box_, S("patcherview_notify_locked"), canvas_.getView());
    if (juce::Component *c = contained_.getComponent()) {
        if (locked)
            c->setInterceptsMouseClicks(containedClicks_, containedChildClicks_);
        else
            c->setInterceptsMouseClicks(false, false);
    }
    if (textfield_ && !doesDisplayPatcherView()) {
        if (locked && textfield_->isEditing()) endEdit();
        textfield_->updateMouseInterception();
    }
}

void BoxComponent::notify_textchanged()
{
    if (textfield_) textfield_->somethingChanged();
}
void BoxComponent::notify_textcolor()
{
    notify_textchanged();
}
void BoxComponent::notify_textmargins()
{
    if (textfield_) textfield_->updateComponentBounds(true);
}
void BoxComponent::notify_readonly()
{
    notify_textchanged();
}
void BoxComponent::notify_wordwrap()
{
    notify_textchanged();
}
void BoxComponent::notify_useellipsis()
{
    notify_textchanged();
}
void BoxComponent::notify_autoscroll()
{
    notify_textchanged();
}
void BoxComponent::notify_wantsreturn()
{
    notify_textchanged();
}
void BoxComponent::notify_wantstab()
{
    notify_textchanged();
}
void BoxComponent::notify_editonclick()
{
    if (textfield_) textfield_->updateMouseInterception();
}
void BoxComponent::invalidateFrame()
{
    invalidateLayer(S("#framelayer"));
    invalidateLayer(S("#bglayer"));
    repaint();
}

object *BoxComponent::getLayer(symbol *name, bool create)
{
    if (!name) return nullptr;
    auto it = layers_.find(name);
    if (it != layers_.end()) return it->second;
    if (!create) return nullptr;
    boxlayer *layer = boxlayer_new(name);
    if (!layer) return nullptr;
    layers_[name] = reinterpret_cast<object *>(layer);
    return reinterpret_cast<object *>(layer);
}

long BoxComponent::removeLayer(symbol *name)
{
    auto it = layers_.find(name);
    if (it == layers_.end()) return -1;
    object_free(it->second);
    layers_.erase(it);
    return 0;
}

long BoxComponent::invalidateLayer(symbol *name)
{
    auto it = layers_.find(name);
    if (it == layers_.end()) return -1;
    boxlayer_invalidate(reinterpret_cast<boxlayer *>(it->second));
    return 0;
}

void BoxComponent::invalidateAllLayers()
{
    for (auto &[name, layer] : layers_) boxlayer_invalidate(reinterpret_cast<boxlayer *>(layer));
    repaint();
}

void BoxComponent::forgetContainedComponent()
{
    contained_ = nullptr;
}

void BoxComponent::repaintCanvasInset(double inset)
{
    const int d = static_cast<int>(getZoomController().getZoomFactor() * inset) + getMarginForScreen();
    repaint(getLocalBounds().reduced(std::max(0, d)));
}

void BoxComponent::setContainedComponent(juce::Component *c)
{
    contained_ = c;
    if (!c) return;
    c->getInterceptsMouseClicks(containedClicks_, containedChildClicks_);
    addAndMakeVisible(c);
    if (!canvas_.getLocked()) c->setInterceptsMouseClicks(false, false);
    resized();
    if (watcher_) watcher_->componentMovedOrResized(true, true);
}

void BoxComponent::startProgress(double *value)
{
    if (progress_ || !value) return;
    progress_ = std::make_unique<juce::ProgressBar>(*value);
    progress_->setPercentageDisplay(false);
    progress_->setColour(juce::ProgressBar::backgroundColourId, juce::Colours::white.withAlpha(0.0f));
    double c[4] = {1, 1, 1, 1};
    object_attr_getdouble_array(box_, S("bgcolor"), 4, c);
    const juce::Colour bg = juce::Colour::fromFloatRGBA(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                        static_cast<float>(c[2]), 1.0f);
    progress_->setColour(juce::ProgressBar::foregroundColourId, bg.contrasting(1.0f).withAlpha(0.5f));
    addAndMakeVisible(*progress_);
    resized();
}

void BoxComponent::stopProgress()
{
    progress_.reset();
}

void BoxComponent::setHilitedInletOutlet(int index, bool outlet)
{
    (outlet ? hilitedOutlet_ : hilitedInlet_) = index < 0 ? -1 : index;
    repaint();
}

bool BoxComponent::boxWantsDoubleClick() const
{
    if (object_classname(box_) == S("newobj")) {
        object *inner = jbox_get_object(box_);
        return answers(inner, "dblclick") || answers(inner, "mousedoubleclick");
    }
    return answers(box_, "mousedoubleclick");
}

void BoxComponent::applyBuffering()
{
    const double pixels = static_cast<double>(getWidth()) * getHeight();
    setBuffered(B(box_)->useimagebuffer && getZoomController().getZoomFactor() <= 4.0 &&
                pixels <= kMaxBufferedPixels);
}

void BoxComponent::setBuffered(bool on)
{
    if (!on)
        setCachedComponentImage(nullptr);
    else if (!getCachedComponentImage())
        setCachedComponentImage(new BufferedImage(*this));
}

void BoxComponent::placeChildren()
{
    const juce::Rectangle<int> inner = getLocalBounds().reduced(getMarginForScreen());
    if (juce::Component *c = contained_.getComponent()) c->setBounds(inner);
    if (progress_) progress_->setBounds(inner);
}

void BoxComponent::moved()
{
    placeChildren();
}

void BoxComponent::resized()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    const double zoom = getZoomController().getZoomFactor();
    const juce::Rectangle<double> place(x, y, w, h);
    const bool zoomOnly = place == lastPlace_ && zoom != lastZoom_;
    lastPlace_ = place;
    lastZoom_ = zoom;
    applyBuffering();
    // The layers follow the zoom by their size; a zoom alone keeps the image to show
    // scaled until the box is drawn again.
    auto *buffer = dynamic_cast<BufferedImage *>(getCachedComponentImage());
    if (zoomOnly && buffer)
        buffer->zoomed();
    else
        invalidateFrame();
    placeChildren();
    if (textfield_) textfield_->updateComponentBounds();
}

bool BoxComponent::holdsBufferedImage() const
{
    auto *buffer = dynamic_cast<BufferedImage *>(getCachedComponentImage());
    return buffer && buffer->holdsImage();
}

bool BoxComponent::refreshZoomedImage()
{
    auto *buffer = dynamic_cast<BufferedImage *>(getCachedComponentImage());
    if (!buffer) return false;
    buffer->refresh();
    return true;
}

long jbox_is_selected_in_view(object *box, object *view)
{
    if (!box || !view || object_isnogood(view)) return 0;
    if (object_attr_getlong(view, S("locked"))) return 0;
    if (zgetfn(view, S("formatpalette_istarget")) && object_method(view, S("formatpalette_istarget"), box))
        return 0;
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    BoxComponent *c = canvas ? canvas->boxComponentFromBox(box) : nullptr;
    return c && static_cast<bool>(c->getProperties()["selected"]) ? 1 : 0;
}
