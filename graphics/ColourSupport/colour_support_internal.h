// Set-up shared by the colour panel's files, and what the panel asks of the editor
// above it: the maker of its colour chooser box, a box of the editor's colours, which
// the editor fills in as the library loads. Until then the panel has no chooser box.
#pragma once

#include "ruv/core.h"

// Registers the "colorselector" box class (once); made by the editor.
RUV_API void colorselector_initclass(void);

struct ColorPanelHooks {
    void (*colorselector_initclass)();
};

RUV_API ColorPanelHooks &colorpanel_hooks();
