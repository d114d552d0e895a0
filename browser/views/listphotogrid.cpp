// The list photo grid's viewport, content and cells.
#include "browser/views/listphotogrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Messages to objects carry their arguments as pointers, so an index is widened to pointer size
// and cast. It is a number in disguise and must not be dereferenced.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

using PaintPhotoFn = void (*)(object *model, object *view, long index, long unused, double width,
                              double height);

// Whether the model paints every cell itself, so that no file is read for one.
bool model_paints(object *model)
{
    // The method is looked up first, so a model without it counts as not painting, and is never
    // sent a message it lacks.
    return my_object_getmethod(model, S("photomanagecontent")) &&
           object_method(model, S("photomanagecontent")) != nullptr;
}

}  // namespace

// ---- a cell -----------------------------------------------------------------------------------

PhotoComponent::PhotoComponent(PhotoGridContentComponent *owner, object *model, int index,
                               const juce::String &name, short path)
    : owner_(owner), model_(model), index_(index), name_(name), path_(path)
{
    // The file is read when the cell is built. An empty name skips that and leaves the cell
    // without a surface, which makes paint hand it to the model.
    if (name.isNotEmpty()) surface_ = jgraphics_image_surface_create_from_file(name.toRawUTF8(), path);
    // The size is noted now because paint later releases the surface.
    if (surface_) {
        sourceWidth_ = surface_->image.getWidth();
        sourceHeight_ = surface_->image.getHeight();
    }
}

PhotoComponent::~PhotoComponent()
{
    if (surface_) jgraphics_surface_destroy(surface_);
}

// A cell is in one of three states: no picture, so the model paints it; a loaded surface, which
// the first paint scales and releases; or a scaled picture that later paints simply draw.
void PhotoComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // A cell without a picture of its own is the model's to paint.
    if (!surface_ && !picture_.isValid()) {
        const juce::Rectangle<int> clip = g.getClipBounds();
        const double width = clip.getWidth(), height = clip.getHeight();
        if (t_jgraphics *context = jgraphics_create_internal(g, juce::AffineTransform(), width, height)) {
            if (auto paint = reinterpret_cast<PaintPhotoFn>(my_object_getmethod(model_, S("paintphoto")))) {
                object *view = owner_->getView();
                // The view lends the model this context only for the length of the call. It is
                // taken back before the context is destroyed, so the view is not left pointing at
                // a dead one.
                patcherview_set_jgraphics(view, context);
                jgraphics_save(context);
                jgraphics_rectangle(context, 0, 0, width, height);
                jgraphics_clip(context, 0, 0, width, height);
                // Drops the rectangle used for clipping, so the model starts with an empty path.
                jgraphics_new_path(context);
                paint(model_, view, index_, 0, width, height);
                jgraphics_new_path(context);
                jgraphics_restore(context);
                patcherview_set_jgraphics(view, nullptr);
            }
            jgraphics_destroy(context);
        }
        // Remembered because every mouse message to the model carries it.
        customPaintWidth_ = width;
    }
    if (!picture_.isValid()) {
        // A cell painted by the model also leaves here, so the selection frame below is drawn only
        // around pictures. The size test avoids scaling to an empty image.
        if (!surface_ || w <= 2 || h <= 2) return;
        // One pixel is left free on each side, so a cell of 80 holds a picture of 78 by 78.
        picture_ = surface_->image.rescaled(w - 2, h - 2, juce::Graphics::mediumResamplingQuality);
        jgraphics_surface_destroy(surface_);
        // Without this the destructor would release the surface a second time.
        surface_ = nullptr;
    }
    g.setOpacity(1.0f);
    g.drawImage(picture_, 1, 1, w - 2, h - 2, 0, 0, picture_.getWidth(), picture_.getHeight());
    if (index_ == owner_->getSelected()) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(0, 0, static_cast<int>(w - 1.5), static_cast<int>(h - 1.5), 3);
    }
}

// The model receives addresses of local variables, which are valid only until the call returns.
void PhotoComponent::tell(const char *message, const juce::MouseEvent &e)
{
    pt point{e.position.x, e.position.y};
    long modifiers = ruv_modifiers_from_juce_modifier_keys(e.mods, e.getNumberOfClicks());
    object_method(model_, S(message), as_arg(index_), &point, &customPaintWidth_, &modifiers);
}

void PhotoComponent::mouseDown(const juce::MouseEvent &e)
{
    tell("photomousedown", e);
    mouseDown_ = true;
    // The model has already been told at this point. The content then moves the selection and
    // informs the list.
    owner_->handleMouse(index_, true);
    repaint();
}

void PhotoComponent::mouseUp(const juce::MouseEvent &e)
{
    tell("photomouseup", e);
    mouseDown_ = false;
    // A release is reported to the list but does not change the selection.
    owner_->handleMouse(index_, false);
    repaint();
}

void PhotoComponent::mouseDrag(const juce::MouseEvent &e)
{
    tell("photomousedrag", e);
}

void PhotoComponent::mouseEnter(const juce::MouseEvent &e)
{
    tell("photomouseenter", e);
    mouseDown_ = false;
    repaint();
}

void PhotoComponent::mouseExit(const juce::MouseEvent &e)
{
    tell("photomouseexit", e);
    mouseDown_ = false;
    repaint();
}

// JUCE sends this only while no button is held, so the pressed state can be cleared.
void PhotoComponent::mouseMove(const juce::MouseEvent &e)
{
    tell("photomousemove", e);
    mouseDown_ = false;
    repaint();
}

// ---- the content ------------------------------------------------------------------------------

PhotoGridContentComponent::PhotoGridContentComponent(object *listbox, object *model, object *view)
    : listbox_(listbox), model_(model), view_(view)
{
}

PhotoGridContentComponent::~PhotoGridContentComponent()
{
    // Detaches the cells while they still exist. JUCE does not delete them here; cells_ owns them
    // and destroys them afterwards.
    removeAllChildren();
}

void PhotoGridContentComponent::paint(juce::Graphics &g)
{
    // The colour the drag list was given, unless the model has one of its own.
    jrgba background = draglist_bgcolor(listbox_);
    object_attr_getcolor(model_, S("bgcolor"), &background);
    g.fillAll(juce_color_from_jrgba(&background));
}

void PhotoGridContentComponent::resized()
{
    const int side = columns_ > 0 ? getWidth() / columns_ : 0;
    for (size_t i = 0; i < cells_.size(); ++i) {
        const int n = static_cast<int>(i);
        // Cells fill row by row. With a width of 400 and 5 columns the side is 80, so cell 7 is in
        // column 2 of row 1, at x 160, y 80.
        cells_[i]->setBounds((n % columns_) * side, (n / columns_) * side, side, side);
    }
}

// Rebuilds the cells from the model. Each item gets exactly one cell, even if its file is not
// found, so that a cell's index is also the model's index.
void PhotoGridContentComponent::regenerate()
{
    if (!model_) return;
    removeAllChildren();
    cells_.clear();
    // The old index could point to a different item after the rebuild, so nothing is selected.
    selected_ = -1;
    const long count = static_cast<long>(reinterpret_cast<intptr_t>(object_method(model_, S("getnumitems"))));
    const bool painted = count > 0 && model_paints(model_);
    for (long i = 0; i < count; ++i) {
        auto *source = static_cast<symbol *>(object_method(model_, S("getitem_source"), as_arg(i)));
        if (painted) {
            addItem({}, 0);
            continue;
        }
        const char *text = source && source->name ? source->name : "";
        char name[MAX_PATH_CHARS] = "";
        short path = 0;
        // The source is first tried as a path of its own, and only if that fails is it searched
        // for by name.
        if (*text && path_frompathname(text, &path, name) == 0) {
            addItem(juce::String::fromUTF8(name), path);
            continue;
        }
        // A name to look for along the search path.
        char located[512];
        std::snprintf(located, sizeof located, "%s", text);
        long type = 0;
        path = 0;
        if (!*located || locatefile_extended(located, &path, &type, nullptr, 0) != 0) path = 0;
        addItem(juce::String::fromUTF8(located), path);
    }
}

PhotoComponent *PhotoGridContentComponent::addItem(const juce::String &name, short path)
{
    // The index is the number of cells before this one is added, so the first cell gets 0.
    cells_.push_back(std::make_unique<PhotoComponent>(this, model_, getNumCells(), name, path));
    PhotoComponent *cell = cells_.back().get();
    addAndMakeVisible(cell);
    resized();
    return cell;
}

// Returns null outside the range, including for the -1 that means no selection, so callers can
// pass selected_ unchecked.
PhotoComponent *PhotoGridContentComponent::getCell(int index) const
{
    return index >= 0 && index < getNumCells() ? cells_[static_cast<size_t>(index)].get() : nullptr;
}

void PhotoGridContentComponent::handleMouse(int index, bool down)
{
    if (cells_.empty()) return;
    if (down) setSelected(index);
    object_method(listbox_, S("mouse"), as_arg(index), as_arg(down ? 1 : 0));
}

void PhotoGridContentComponent::setSelected(int index)
{
    // Each cell compares its index with the selection when it paints, so both the old and the new
    // one need a repaint to move the frame.
    if (PhotoComponent *previous = getCell(selected_)) previous->repaint();
    selected_ = index;
    if (PhotoComponent *cell = getCell(selected_)) cell->repaint();
}

// ---- the viewport -----------------------------------------------------------------------------

PhotoGridComponent::PhotoGridComponent(object *listbox, object *model, object *view)
    : content_(new PhotoGridContentComponent(listbox, model, view))
{
    // The true hands ownership of the content to the viewport, which is why it is created with a
    // bare new and never deleted here.
    setViewedComponent(content_, true);
    setScrollBarsShown(true, false);
    regenerateContent();
}

PhotoGridComponent::~PhotoGridComponent() = default;

void PhotoGridComponent::regenerateContent()
{
    content_->regenerate();
    // Runs after the rebuild because the content's height depends on the number of cells.
    resized();
}

void PhotoGridComponent::resized()
{
    const int W = getWidth();
    // About one column for every 80 pixels, but never fewer than two: a width of 130 gives 2 and
    // 400 gives 5.
    const int columns = W <= 100 ? 2 : std::max(2, W / 80);
    content_->setColumns(columns);
    const double cell = static_cast<double>(W) / columns;
    const int n = content_->getNumCells();
    // A partly filled last row counts as a row. With 12 cells in 5 columns there are 3 rows, which
    // at a cell size of 80 makes the content 240 high.
    const int rows = n / columns + (n % columns ? 1 : 0);
    content_->setSize(W, std::max(100, static_cast<int>(rows * cell)));
    // setSize triggers a layout only when the size changes, so this call places the cells even
    // when only their number or the columns changed.
    content_->resized();
    juce::Viewport::resized();
}
