// The font, short name and laid-out texts a widget keeps from one paint to the next.
#include "bundles/vellwidgets/vellutils_kept.h"

// Caches the font, short name, text layout and measured height between paints. The font cache
// compares the record's change counter with the one it last saw and raises its version on a
// rebuild; layouts and heights compare that version, so the font should be fetched before they are
// used in a paint.
VellKeptFont::~VellKeptFont()
{
    if (font_) jfont_destroy(font_);
}

void VellKeptFont::refresh(object *x, const vellutils_common *c)
{
    // Read before the font is made: a change arriving meanwhile leaves `seen_` behind the counter,
    // and the next call rebuilds.
    const uint32_t now = c->look_changes.load(std::memory_order_acquire);
    if (made_ && now == seen_) return;
    if (font_) jfont_destroy(font_);
    font_ = vellutils_box_font(x);
    shortname_ = vellutils_getshortname(x);
    seen_ = now;
    made_ = true;
    ++version_;
}

t_jfont *VellKeptFont::font(object *x, const vellutils_common *c)
{
    refresh(x, c);
    return font_;
}

symbol *VellKeptFont::shortname(object *x, const vellutils_common *c)
{
    refresh(x, c);
    return shortname_;
}

VellKeptText::~VellKeptText()
{
    if (layout_) jtextlayout_destroy(layout_);
}

void VellKeptText::draw(t_jgraphics *g, const VellKeptFont &kept, t_jfont *font, const char *text, double x,
                        double y, double w, double h, long justification, long flags, const jrgba *colour)
{
    if (!g || !font || !text) return;
    if (!layout_) {
        layout_ = jtextlayout_create();
        if (!layout_) return;
        // One off the current version, so a new layout always fails the test below and gets set.
        font_version_ = kept.version() - 1;
    }
    if (font_version_ != kept.version() || text_ != text || x_ != x || y_ != y || w_ != w || h_ != h ||
        justification_ != justification || flags_ != flags) {
        jtextlayout_set(layout_, text, font, x, y, w, h, justification, flags);
        text_ = text;
        font_version_ = kept.version();
        x_ = x, y_ = y, w_ = w, h_ = h;
        justification_ = justification;
        flags_ = flags;
    }
    // Colour is applied at each draw and is not compared, so changing it costs no new layout.
    jtextlayout_settextcolor(layout_, colour);
    jtextlayout_draw(layout_, g);
}

double VellKeptName::height(t_jfont *f, const char *name)
{
    if (!f || !name) return 0;
    if (measured_version_ != font.version() || measured_ != name) {
        double w = 0, h = 0;
        jfont_text_measure(f, name, &w, &h);
        height_ = h;
        measured_ = name;
        measured_version_ = font.version();
    }
    return height_;
}
