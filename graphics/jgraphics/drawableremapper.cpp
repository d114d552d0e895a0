// Recolouring a copy of a drawing: the map from a source colour's ARGB value to a fill
// description, or a single colour for every visible solid colour.
#include "graphics/jgraphics/drawableremapper.h"

#include "graphics/boxstyle/boxstyle_internal.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// The colour's 32-bit value itself serves as the key: opaque red becomes 0xFFFF0000. It isn't a
// real symbol and must never be dereferenced. Alpha is part of it, so a half-transparent red
// doesn't match an entry for opaque red.
symbol *argb_key(juce::Colour c)
{
    return reinterpret_cast<symbol *>(static_cast<uintptr_t>(c.getARGB()));
}

}  // namespace

DrawableRemapper::DrawableRemapper(const juce::Drawable *drawing) : drawing_(drawing), map_(hashtab_new(0)) {}

DrawableRemapper::~DrawableRemapper()
{
    if (map_) object_free(reinterpret_cast<object *>(map_));
}

void DrawableRemapper::setDrawable(const juce::Drawable *drawing)
{
    drawing_ = drawing;
}

void DrawableRemapper::setSingleMapColor(juce::Colour c)
{
    // From here on the single colour goes before the map in remapFill. clear() empties the map but
    // leaves this mode on.
    single_ = true;
    singleColour_ = c;
}

void DrawableRemapper::setMapColor(juce::Colour from, juce::Colour to)
{
    // A plain colour is stored as a fill description of type "color", so look-ups treat it like
    // any other entry.
    dictionary *d = dictionary_new();
    if (!d) return;
    atom rgba[4];
    atom_setfloat(&rgba[0], to.getFloatRed());
    atom_setfloat(&rgba[1], to.getFloatGreen());
    atom_setfloat(&rgba[2], to.getFloatBlue());
    atom_setfloat(&rgba[3], to.getFloatAlpha());
    dictionary_appendatoms(d, gensym("color"), 4, rgba);
    dictionary_appendsym(d, gensym("type"), gensym("color"));
    setMapDictionary(from, d, 0.0, 0.0);
}

void DrawableRemapper::setMapDictionary(juce::Colour from, dictionary *fill, double, double)
{
    // Takes over the dictionary: it goes into the map, or is freed here when there is no map or
    // storing fails. The caller must not free it afterwards.
    if (!fill) return;
    if (!map_ || hashtab_store(map_, argb_key(from), fill) != RUV_ERR_NONE)
        object_free(reinterpret_cast<object *>(fill));
}

void DrawableRemapper::clear()
{
    if (map_) hashtab_clear(map_);
}

std::unique_ptr<juce::Drawable> DrawableRemapper::createRemappedCopy() const
{
    if (!drawing_) return nullptr;
    std::unique_ptr<juce::Drawable> copy = drawing_->createCopy();
    // Only the copy is recoloured; the source drawing stays as it was.
    if (copy) remapInternal(copy.get());
    return copy;
}

void DrawableRemapper::remapFill(juce::FillType &fill, bool &changed) const
{
    // Gradient and image fills keep their look; only solid colours are remapped.
    if (!fill.isColour()) return;
    const juce::Colour c = fill.colour;
    // The replacement brings its own alpha, so a half-transparent fill takes on the single
    // colour's opacity. Fully transparent fills skip this branch and may still match the map.
    if (single_ && c.getAlpha() != 0) {
        fill = juce::FillType(singleColour_);
        changed = true;
        return;
    }
    void *found = nullptr;
    if (!map_ || hashtab_lookup(map_, argb_key(c), &found) != RUV_ERR_NONE || !found) return;
    jgraphics_filltype_from_dictionary(static_cast<dictionary *>(found), 0.0, 0.0, 100.0, 100.0, fill);
    changed = true;
}

void DrawableRemapper::remapInternal(juce::Drawable *d) const
{
    if (!d) return;
    for (int i = 0; i < d->getNumChildComponents(); ++i) {
        juce::Component *child = d->getChildComponent(i);
        // Shapes are tested first because a DrawableShape is also a Drawable: in the other order
        // each shape would be taken for a group and keep its colours.
        if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
            juce::FillType fill = shape->getFill();
            bool changed = false;
            remapFill(fill, changed);
            if (changed) shape->setFill(fill);
            juce::FillType stroke = shape->getStrokeFill();
            // Reset so that a changed fill doesn't also cause an untouched stroke to be set again.
            changed = false;
            remapFill(stroke, changed);
            if (changed) shape->setStrokeFill(stroke);
        } else if (auto *group = dynamic_cast<juce::Drawable *>(child)) {
            remapInternal(group);
        }
    }
}
