// Cord shapes filled by our own coverage rasteriser and drawn as one image
// (jpatchline_raster.cpp).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ruv/core.h"

// One shape of a cord and the colour it is filled in, by the path's own fill rule.
struct jpatchline_fill_layer {
    const juce::Path *path;
    juce::Colour colour;
};

// The most layers one call composes.
constexpr int kPatchlineFillLayers = 2;

// Fills the layers' paths mapped by `transform`, each over the ones before, as the
// toolkit's fillPath of each in turn would, with one image draw or straight into the
// software renderer's pixels: coverage is computed exactly from each flattened path and
// the layers are composed locally, which for small thin shapes costs far less than an
// edge table per fill. False, with nothing drawn, for what is left to the toolkit: a
// transform that turns or shears, a context that scales, an area too large for the
// scratch buffers, points out of reach, or more layers than it composes. The context's
// colour is left as the last fill leaves it.
RUV_API bool jpatchline_raster_fill(juce::Graphics &g, const juce::AffineTransform &transform,
                                    const jpatchline_fill_layer *layers, int count);
// A cord's body, and the line around it over it, filled as jpatchline_raster_fill fills
// the two paths jpatchline_strokes_of makes of `path` (the same pixels), from their edges
// as they are laid out, without making those paths. False, with nothing drawn, where
// either of those two is false.
RUV_API bool jpatchline_raster_fill_strokes(juce::Graphics &g, const juce::AffineTransform &transform,
                                            const juce::Path &path, juce::Colour body, juce::Colour outline);
