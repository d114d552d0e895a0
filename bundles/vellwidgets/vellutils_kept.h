// What a widget keeps from one paint to the next: its box font, its parameter's short
// name and texts laid out in that font. They are made again once the record's count of
// look changes moved (a font attribute of the box or a text of the parameter changed,
// counted by vellutils_notify) or, for a text, once its text, rectangle or layout flags
// differ. A kept layout also keeps the pictures of its glyphs that the drawing layer
// makes when a layout is drawn the same way again. Main thread only, as paint is.
#pragma once

#include <cstdint>
#include <string>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"

class VellKeptFont {
public:
    VellKeptFont() = default;
    VellKeptFont(const VellKeptFont &) = delete;
    VellKeptFont &operator=(const VellKeptFont &) = delete;
    ~VellKeptFont();

    // The box's font as its attributes give it now; null when none can be made.
    t_jfont *font(object *x, const vellutils_common *c);
    // The parameter's short name (info code 5) as it is now; null when there is none.
    symbol *shortname(object *x, const vellutils_common *c);
    // Moves on whenever the font is made again: what was laid out in it is stale.
    uint64_t version() const { return version_; }

private:
    void refresh(object *x, const vellutils_common *c);

    t_jfont *font_ = nullptr;
    symbol *shortname_ = nullptr;
    bool made_ = false;
    uint32_t seen_ = 0;
    uint64_t version_ = 0;
};

class VellKeptText {
public:
    VellKeptText() = default;
    VellKeptText(const VellKeptText &) = delete;
    VellKeptText &operator=(const VellKeptText &) = delete;
    ~VellKeptText();

    // Draws the text as jtextlayout_set with these arguments, then
    // jtextlayout_settextcolor and jtextlayout_draw would, laying it out only when
    // something it depends on changed.
    void draw(t_jgraphics *g, const VellKeptFont &kept, t_jfont *font, const char *text, double x, double y,
              double w, double h, long justification, long flags, const jrgba *colour);

private:
    t_jtextlayout *layout_ = nullptr;
    std::string text_;
    uint64_t font_version_ = 0;
    double x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    long justification_ = 0, flags_ = 0;
};

// The parameter's short name drawn in the box font, as the dial and the slider show it
// above their controls: the font, the laid-out name and its measured height.
class VellKeptName {
public:
    VellKeptFont font;
    VellKeptText text;
    // The height jfont_text_measure gives the name in the kept font, measured again
    // only when the font or the name changed.
    double height(t_jfont *f, const char *name);

private:
    uint64_t measured_version_ = 0;
    std::string measured_;
    double height_ = 0;
};
