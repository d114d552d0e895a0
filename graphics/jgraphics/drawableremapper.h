// Recoloured copies of vector drawings: each solid colour of a drawing mapped to
// another fill, or every visible solid colour painted in one colour.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"

class RUV_API DrawableRemapper {
public:
    // The drawing is not owned and is never changed.
    explicit DrawableRemapper(const juce::Drawable *drawing);
    ~DrawableRemapper();
    DrawableRemapper(const DrawableRemapper &) = delete;
    DrawableRemapper &operator=(const DrawableRemapper &) = delete;

    void setDrawable(const juce::Drawable *drawing);
    // Paints every solid colour that is not fully transparent in c from now on.
    void setSingleMapColor(juce::Colour c);
    void setMapColor(juce::Colour from, juce::Colour to);
    // The map takes the fill description over.
    void setMapDictionary(juce::Colour from, dictionary *fill, double, double);
    void clear();

    // A new deep copy of the drawing with the colours mapped; the caller owns it. Null
    // without a drawing.
    std::unique_ptr<juce::Drawable> createRemappedCopy() const;
    void remapInternal(juce::Drawable *d) const;

private:
    void remapFill(juce::FillType &fill, bool &changed) const;

    const juce::Drawable *drawing_ = nullptr;
    hashtab *map_ = nullptr;
    bool single_ = false;
    juce::Colour singleColour_;
};
