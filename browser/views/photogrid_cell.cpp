// A photo grid cell and the picture services its grid gives it: the picture of the
// file (from the box's image supplier, an image file or a snippet's stored picture)
// scaled to the cell once and kept, the fade and title lines while the pointer is
// over it, the selection frame, the play button of a previewing grid, its context
// menu and its drag.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "browser/views/photogrid.h"
#include "editor/components/editor_look.h"
#include "graphics/jgraphics/drawableremapper.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/json.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// The box's kind is compared with the result by pointer, which relies on gensym giving one symbol
// for one spelling.
symbol *S(const char *s)
{
    return gensym(s);
}

// Packs a number into a pointer-sized argument for object_method. Going through intptr_t keeps the
// sign, so an index of -1 can be cast back as -1.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

juce::Font arial(bool bold)
{
    return jfont_make_juce_font("Arial", false, bold, 12);
}

// A copy of the drawing with its black shown in the results' light row colour.
std::unique_ptr<juce::Drawable> remapped(const juce::Drawable *drawing)
{
    if (!drawing) return nullptr;
    DrawableRemapper remapper(drawing);
    remapper.setMapColor(juce::Colours::black,
                         editor_theme_colour("patcherbrowser_results_lightrowbg", juce::Colours::white));
    return remapper.createRemappedCopy();
}

// Gives null when the load leaves no drawing. The result is not freed here; callers pass it
// straight to remapped, whose copy is theirs to keep.
const juce::Drawable *loaded_drawing(const juce::String &name)
{
    void *drawable = nullptr;
    jsvg_load_drawable(S(name.toRawUTF8()), &drawable);
    return static_cast<const juce::Drawable *>(drawable);
}

// The base-64 picture a snippet file stores at "patcher" / "snippetinfo" / "image".
t_jsurface *snippet_picture(const juce::String &name, short path)
{
    dictionary *d = nullptr;
    if (dictionary_read(name.toRawUTF8(), path, &d) != 0 || !d) return nullptr;
    t_jsurface *surface = nullptr;
    object *patcher = nullptr, *info = nullptr;
    const char *image = nullptr;
    if (dictionary_getdictionary(d, S("patcher"), &patcher) == RUV_ERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), S("snippetinfo"), &info) ==
            RUV_ERR_NONE &&
        info &&
        dictionary_getstring(reinterpret_cast<dictionary *>(info), S("image"), &image) == RUV_ERR_NONE &&
        image && *image)
        surface = jgraphics_image_surface_create_from_base64(image, std::strlen(image));
    // Freed only after the surface is made, since `image` is not copied here and may point into
    // the dictionary.
    object_free(d);
    return surface;
}

}  // namespace

// ---- the grid's picture services -------------------------------------------------------------

bool PhotoGrid2ContentComponent::getImage(int index, const juce::String &name, short path, int width,
                                          int height, juce::Image &out, int &sourceWidth, int &sourceHeight)
{
    // A false return leaves `out` and the source sizes as they were, so a caller can keep showing
    // what it already had.
    if (width <= 0 || height <= 0) return false;
    t_jsurface *surface = nullptr;
    // An image supplier takes precedence over the box's kind: when it leaves `surface` null there
    // is no fallback to reading the file.
    if (box_->imagesupplier)
        object_method(box_->imagesupplier, S("supplyimage"), as_arg(index), name.toRawUTF8(), as_arg(path),
                      &surface);
    else if (box_->kind == S("imagefile"))
        surface = jgraphics_image_surface_create_from_file(name.toRawUTF8(), path);
    else if (box_->kind == S("snippetfile"))
        surface = snippet_picture(name, path);
    if (!surface) return false;
    // A surface may exist without a valid image. That counts as no picture, yet the surface must
    // still be destroyed below.
    const bool made = surface->image.isValid();
    if (made) {
        sourceWidth = surface->image.getWidth();
        sourceHeight = surface->image.getHeight();
        out = rescaleImagePreservingSquareness(surface->image, width, height);
    }
    // The surface is given up here whichever source made it, so a supplier has to hand over one it
    // no longer needs. `out` survives because the rescaling drew it into an image of its own.
    jgraphics_surface_destroy(surface);
    return made;
}

// The result has the requested size whatever the source's shape. With scalingmode 0 the source is
// cropped to fill it; otherwise the whole source is fitted in and the rest keeps imagebgcolor.
juce::Image PhotoGrid2ContentComponent::rescaleImagePreservingSquareness(const juce::Image &image, int width,
                                                                         int height)
{
    juce::Image result(image.getFormat() == juce::Image::RGB ? juce::Image::RGB : juce::Image::ARGB,
                       std::max(1, width), std::max(1, height), true);
    juce::Graphics g(result);
    g.setColour(juce_color_from_jrgba(&box_->imagebgcolor));
    g.fillAll();
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    // The toolkit draws images at the current colour's opacity.
    g.setOpacity(1.0f);
    const int IW = image.getWidth(), IH = image.getHeight();
    // Empty sizes stop here, before the divisions for the ratios; the caller gets the plain
    // background.
    if (IW <= 0 || IH <= 0 || width <= 0 || height <= 0) return result;
    const double tr = static_cast<double>(width) / height, ir = static_cast<double>(IW) / IH;
    // Crops the longer direction. A 200 x 100 source for a 78 x 78 cell has tr 1 and ir 2, so sw
    // becomes 100 and the full height is used. With centeringmode sx is 50, the middle square;
    // without it sx stays 0, the left one.
    if (!box_->scalingmode) {
        int sx = 0, sy = 0, sw = IW, sh = IH;
        if (tr > ir) {
            sh = static_cast<int>(IW / tr);
            if (box_->centeringmode) sy = IH / 2 - sh / 2;
        } else {
            sw = static_cast<int>(IH * tr);
            if (box_->centeringmode) sx = IW / 2 - sw / 2;
        }
        g.drawImage(image, 0, 0, width, height, sx, sy, sw, sh);
    } else {
        // The cap of 1.0 keeps small pictures from being enlarged. A 312 x 156 source for 78 x 78
        // gives f = 0.25 and is drawn 78 x 39 at the top left; centeringmode plays no part in this
        // mode.
        const double f = std::min({1.0, static_cast<double>(width) / IW, static_cast<double>(height) / IH});
        g.drawImage(image, 0, 0, static_cast<int>(IW * f), static_cast<int>(IH * f), 0, 0, IW, IH);
    }
    return result;
}

// The box writes both lines through the pointers. They are emptied first, so lines it does not set
// come back empty rather than holding old text.
void PhotoGrid2ContentComponent::getInfoText(int index, juce::String &title, juce::String &second)
{
    title = {};
    second = {};
    object_method(box_, S("gettext"), as_arg(index), &title, &second);
}

void PhotoGrid2ContentComponent::playPreview(int index, const juce::String &name, short path, bool start)
{
    // Comes before the supplier is told, so the cell previewed before has already lost its marks
    // when the new preview starts or pauses.
    setPreview(index);
    if (box_->imagesupplier)
        object_method(box_->imagesupplier, S("playpreview"), box_, as_arg(index), name.toRawUTF8(),
                      as_arg(path), as_arg(start ? 1 : 0));
}

// Keeps at most one cell of the grid as the preview, -1 standing for none. Only the previous
// cell's flags are cleared here; the new cell's flags are set by the cell itself in mouseDown and
// play.
void PhotoGrid2ContentComponent::setPreview(int index)
{
    if (preview_ != index && preview_ != -1)
        if (Photo2Component *previous = getCell(preview_)) {
            previous->setPreviewCurrent(false);
            previous->setPlaying(false);
        }
    preview_ = index;
}

// ---- the cell ---------------------------------------------------------------------------------

Photo2Component::Photo2Component(PhotoGrid2ContentComponent *owner, int index, const juce::String &name,
                                 short path)
    : owner_(owner), index_(index), name_(name), path_(path)
{
    // Settled once for the cell's life. A drawing is painted from its vector form and does not go
    // through getImage.
    drawing_ = name.endsWith(".svg");
    playButton_ = owner && owner->getBox()->playpreview != 0;
}

Photo2Component::~Photo2Component()
{
    stopTimer();
}

// Letting go of a cell resets its hover and fade but keeps picture_ and vector_, so a later grid
// can show it without loading the file again.
void Photo2Component::setOwner(PhotoGrid2ContentComponent *owner)
{
    owner_ = owner;
    if (owner) return;
    // Out of every grid: no pointer is over it any more.
    stopTimer();
    hover_ = overButton_ = false;
    alpha_ = step_ = 0;
}

bool Photo2Component::inPlayButton(int x, int y) const
{
    // A square of 24 pixels around the ring that paintPlayButton draws; the two must change
    // together. In a cell 100 wide, c is 50 and the button takes x 38 to 61 and y 20 to 43.
    const int c = getWidth() / 2;
    return x >= c - 12 && x < c + 12 && y >= 20 && y < 44;
}

// Loads the picture on the first paint that has a size, then draws in layers: picture, fade, title
// lines and play button, selection frame. Later layers cover earlier ones, so the order matters.
void Photo2Component::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // The picture is inset by a pixel on each side, so w - 2 and h - 2 must be positive. Leaving
    // here also keeps a cell without a size from being marked as having no picture.
    if (!owner_ || w <= 2 || h <= 2) return;
    if (drawing_ && !noPicture_)
        paintDrawing(g);
    else if (!picture_.isValid() && !noPicture_)
        owner_->getImage(index_, name_, path_, w - 2, h - 2, picture_, sourceWidth_, sourceHeight_);
    // The failure is remembered and not reset, so a file that gave no picture is not read again at
    // each repaint.
    if (!picture_.isValid() && !drawing_) noPicture_ = true;
    if (noPicture_) {
        paintNoPicture(g);
        return;
    }
    if (!drawing_) {
        // Copying a juce::Image shares its pixels, so this is cheap. picture_ itself stays the
        // file's still picture while `shown` may become a preview frame.
        juce::Image shown = picture_;
        if (playButton_ && previewCurrent_) {
            juce::Image frame;
            int fw = 0, fh = 0;
            // The previewed cell asks for a fresh frame at each paint, with its sizes dropped so
            // that sourceWidth_ and sourceHeight_ stay the still picture's. When no frame comes
            // and no read is pending, playing_ ends and the button shows its triangle again.
            if (owner_->getImage(index_, name_, path_, w - 2, h - 2, frame, fw, fh))
                shown = frame;
            else if (!owner_->getBox()->readpending)
                playing_ = false;
        }
        g.drawImage(shown, 1, 1, w - 2, h - 2, 0, 0, shown.getWidth(), shown.getHeight());
    }
    // The titles and the button depend on hover_, not on alpha_: when the pointer leaves they go
    // at the next paint, while the dark layer fades out in steps.
    if (alpha_ > 0) {
        g.setColour(juce::Colour(40, 40, 40).withAlpha(alpha_));
        g.fillRect(0, 0, w - 2, h - 2);
        if (hover_) {
            paintTitleLines(g, juce::Colours::white);
            if (playButton_) paintPlayButton(g);
        }
    }
    if (owner_->isSelected(index_)) {
        g.setColour(editor_theme_colour("patcher_box_selection", juce::Colour(51, 102, 230)));
        g.drawRect(0, 0, static_cast<int>(w - 1.5), static_cast<int>(h - 1.5), 3);
    }
}

void Photo2Component::paintDrawing(juce::Graphics &g)
{
    if (!vectorTried_) {
        // Set before the load, so a drawing that fails to load is not tried again.
        vectorTried_ = true;
        vector_ = remapped(loaded_drawing(name_));
    }
    // paint tests noPicture_ right after this returns, so the same paint goes on to show the
    // substitute mark.
    if (!vector_) {
        noPicture_ = true;
        return;
    }
    vector_->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void Photo2Component::paintNoPicture(juce::Graphics &g)
{
    std::unique_ptr<juce::Drawable> mark = remapped(loaded_drawing("no.svg"));
    if (!mark) return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The mark takes the middle 60 percent: in a 100 x 100 cell, from 20 to 80 both ways.
    mark->drawWithin(g, {0.2f * w, 0.2f * h, 0.6f * w, 0.6f * h}, juce::RectanglePlacement::centred, 1.0f);
    paintTitleLines(g, juce::Colours::white);
}

void Photo2Component::paintTitleLines(juce::Graphics &g, juce::Colour colour)
{
    juce::String title, second;
    owner_->getInfoText(index_, title, second);
    const int W = getWidth() - 2;
    // H is half the inner height, 50 for a cell 102 high. Two lines take the upper and lower
    // halves; a title alone goes in the lower half.
    const int H = static_cast<int>((getHeight() - 2) * 0.5);
    g.setColour(colour);
    g.setFont(arial(true));
    if (second.isNotEmpty()) {
        g.drawFittedText(title, 1, 1, W, H, juce::Justification::centred, 3, 1.0f);
        g.setFont(arial(false));
        g.drawFittedText(second, 1, H, W, H, juce::Justification::centred, 3, 1.0f);
    } else {
        g.drawFittedText(title, 1, H, W, H, juce::Justification::centred, 3, 1.0f);
    }
}

void Photo2Component::paintPlayButton(juce::Graphics &g)
{
    const int c = getWidth() / 2;
    g.setColour(juce::Colours::white.withAlpha(overButton_ ? 0.8f : 0.6f));
    g.drawEllipse(static_cast<float>(c - 12), 20.0f, 24.0f, 24.0f, 4.0f);
    const float x0 = static_cast<float>(c - 5);
    // Both flags are needed for the pause bars. A cell that is paused, or no longer the current
    // preview, shows the triangle.
    if (previewCurrent_ && playing_) {
        g.fillRect(x0, 27.0f, 4.0f, 10.0f);
        g.fillRect(x0 + 6, 27.0f, 4.0f, 10.0f);
    } else {
        juce::Path triangle;
        triangle.addTriangle(x0 + 1, 27, x0 + 10, 32, x0 + 1, 37);
        g.fillPath(triangle);
    }
}

// ---- fade -------------------------------------------------------------------------------------

void Photo2Component::startFade(float step)
{
    // A new step replaces the running one, so leaving in mid-fade turns the fade round from the
    // present alpha_.
    step_ = step;
    startTimer(100);
}

void Photo2Component::fadeTick()
{
    // Fading in goes 0.2, 0.4 and stops at the following tick; fading out goes 0.4, 0.2, 0 and
    // stops likewise. The sign of step_ picks which end to test.
    if (step_ > 0 ? static_cast<double>(alpha_) >= 0.4 : alpha_ <= 0) {
        stopTimer();
        return;
    }
    alpha_ += step_;
    repaint();
}

void Photo2Component::timerCallback()
{
    fadeTick();
}

void Photo2Component::mouseEnter(const juce::MouseEvent &)
{
    if (owner_) owner_->handleMouseTrack(index_);
    hover_ = true;
    // The first step is shown at once rather than after the timer's first 100 ms.
    alpha_ = 0.2f;
    startFade(0.2f);
    repaint();
}

void Photo2Component::mouseExit(const juce::MouseEvent &)
{
    hover_ = false;
    overButton_ = false;
    startFade(-0.2f);
}

void Photo2Component::mouseMove(const juce::MouseEvent &e)
{
    const bool over = playButton_ && inPlayButton(e.x, e.y);
    // Repaints only when the pointer crosses the button's edge, not at each move.
    if (over == overButton_) return;
    overButton_ = over;
    repaint();
}

// ---- clicks and drags -------------------------------------------------------------------------

void Photo2Component::mouseDown(const juce::MouseEvent &e)
{
    if (!owner_) return;
    // A menu click returns before handleMouse, so it leaves the selection alone.
    if (e.mods.isPopupMenu()) {
        DarkStylePopupMenu menu(0, std::nullopt);
        owner_->getContextMenu(index_, menu);
        if (menu.getNumItems() == 0) return;
        const juce::Point<int> at = e.getScreenPosition();
        // The menu outlives this call, and the cell may be deleted or let go of before a choice is
        // made. The safe pointer covers the first case and the owner_ test the second; the index
        // is the one the menu was opened for.
        juce::Component::SafePointer<Photo2Component> self(this);
        const int index = index_;
        jpopupmenu_show_async(menu, juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}),
                              [self, index](int chosen) {
                                  if (chosen <= 0 || !self || !self->owner_) return;
                                  // Menu ids start at 1 because 0 means dismissed, so one is taken
                                  // off to give the box its own item number.
                                  object_method(self->owner_->getBox(), S("contextmenu"), as_arg(index),
                                                as_arg(chosen - 1));
                              });
        return;
    }
    mouseDown_ = true;
    // A press on the button plays or pauses without changing the selection or sending the box a
    // "mouse" press.
    if (playButton_ && inPlayButton(e.x, e.y)) {
        if (playing_) {
            pause();
        } else {
            previewCurrent_ = true;
            play();
        }
    } else {
        owner_->handleMouse(index_, e.getNumberOfClicks(), e.mods, true);
    }
    repaint();
}

void Photo2Component::mouseUp(const juce::MouseEvent &e)
{
    mouseDown_ = false;
    if (owner_) {
        // A release is reported with a click count of 0 and does not touch the selection. The
        // "dragend" after it is sent on any release, even when no drag had started.
        owner_->handleMouse(index_, 0, e.mods, false);
        object_method(owner_->getBox(), S("dragend"));
    }
    dragging_ = false;
    repaint();
}

juce::String Photo2Component::getDragSourceDescription()
{
    // An empty description is how a cell without a picture refuses to be dragged: mouseDrag gives
    // up on it.
    return noPicture_ || !owner_ ? juce::String() : owner_->getDragDescriptionForSelectedItems();
}

void Photo2Component::mouseDrag(const juce::MouseEvent &e)
{
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown() || !owner_) return;
    const juce::String description = getDragSourceDescription();
    if (description.isEmpty()) return;
    // Set before the container is looked up, so one press makes one attempt; mouseUp allows the
    // next.
    dragging_ = true;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container) return;
    juce::Point<int> offset;
    juce::Image image = owner_->getDragImageForSelectedItems(index_, offset);
    if (image.isValid()) image.multiplyAllAlphas(0.6f);
    object_method(owner_->getBox(), S("dragstart"));
    // The drag wants the image's corner relative to the pointer. If this cell lies 80 pixels right
    // of the image's left edge and the pointer is at (10, 20) in it, the corner is at (-90, -20).
    const juce::Point<int> fromMouse = -(offset + e.getPosition());
    container->startDragging(description, this, juce::ScaledImage(image), true, &fromMouse);
}

juce::Image Photo2Component::getDragImage()
{
    const int h = std::max(1, getHeight());
    juce::Image image(juce::Image::ARGB, h, h, true);
    const int index = index_;
    const bool hover = hover_;
    // The cell paints itself under an index that is not selected and with the hover off, which
    // leaves out the selection frame and the hover's title lines. Both values must be put back
    // afterwards.
    index_ = -1;
    hover_ = false;
    {
        // The block ends the Graphics before the image is handed on, so its drawing is complete.
        juce::Graphics g(image);
        paint(g);
    }
    index_ = index;
    hover_ = hover;
    return image;
}

void Photo2Component::play()
{
    playing_ = true;
    if (owner_) owner_->playPreview(index_, name_, path_, true);
}

void Photo2Component::pause()
{
    // previewCurrent_ stays set, so the paused cell still asks for its preview frame when painted.
    playing_ = false;
    if (owner_) owner_->playPreview(index_, name_, path_, false);
}
