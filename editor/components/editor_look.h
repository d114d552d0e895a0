// The two looks the editor's small components share: a theme colour read by name at
// paint time (with a fallback while the theme has none), and the system font.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

inline juce::Colour editor_theme_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

inline juce::Font editor_system_font(double height, bool bold = false)
{
    symbol *name = preferences_getsystemfontname();
    return jfont_make_juce_font(name && name->name && *name->name ? name->name : "Arial", false, bold,
                                height);
}
