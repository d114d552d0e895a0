// Text on drawing contexts and text layouts: the context's font, text shown at the
// current point or added to the path, and layouts of glyphs placed in a rectangle,
// measured, queried per character and drawn in their colour.
#include <cmath>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// A baseline no glyph has, so that the first glyph starts a line.
constexpr float kNoBaseline = -100000000.0f;

// Whether the fill set is a plain colour.
bool set_fill_from_source(t_jgraphics_state *s, juce::Graphics &toolkit)
{
    if (!s->source) return false;
    const juce::FillType &fill =
        s->source->getFillType(s->source_matrix.followedBy(s->device_transform), 1.0);
    toolkit.setFillType(fill);
    return fill.isColour();
}

// Draws the glyphs through the context's transform. Given as the context's own, a zoom
// lets the toolkit draw each glyph from its cache of glyphs at the zoomed size, as it
// does with no zoom; passed with the glyphs, it makes every glyph's outline again on
// every draw. A fill other than a colour is placed in device space, so it keeps the
// general form.
void draw_glyphs(const juce::GlyphArrangement &glyphs, juce::Graphics &toolkit,
                 const juce::AffineTransform &t, bool colour)
{
    if (t.isIdentity()) {
        glyphs.draw(toolkit);
    } else if (colour) {
        const juce::Graphics::ScopedSaveState saved(toolkit);
        toolkit.addTransform(t);
        glyphs.draw(toolkit);
    } else {
        glyphs.draw(toolkit, t);
    }
}

void place_line(juce::GlyphArrangement &glyphs, const juce::Font &font, const char *utf8, double x, double y)
{
    glyphs.addLineOfText(font, juce::String::fromUTF8(utf8), static_cast<float>(x), static_cast<float>(y));
}

// The right end of the glyphs' box, trailing whitespace included, from the start.
double advance_of(const juce::GlyphArrangement &glyphs, double x)
{
    if (glyphs.getNumGlyphs() == 0) return x;
    return x + glyphs.getBoundingBox(0, -1, true).getWidth();
}

bool valid_index(const t_jtextlayout *l, long index)
{
    return index >= 0 && index < l->glyphs.getNumGlyphs();
}

}  // namespace

// ---- text on a context ----

void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant, long weight)
{
    if (!g) return;
    const double size = g->state->font.getHeightInPoints() / jgraphics_getfontscale();
    g->state->font = jfont_make_juce_font(family, slant != 0, weight != 0, size);
}

void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f)
{
    if (g && f) g->state->font = f->font;
}

void jgraphics_set_font_size(t_jgraphics *g, double size)
{
    if (g)
        g->state->font = g->state->font.withPointHeight(static_cast<float>(size * jgraphics_getfontscale()));
}

void jgraphics_set_underline(t_jgraphics *g, long underline)
{
    if (g) g->state->font.setUnderline(underline != 0);
}

void jgraphics_show_text(t_jgraphics *g, const char *utf8)
{
    if (!g || !utf8) return;
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    place_line(glyphs, g->state->font, utf8, x, y);
    if (juce::Graphics *toolkit = jgraphics_surface_graphics(g->state->surface)) {
        const bool colour = set_fill_from_source(g->state, *toolkit);
        draw_glyphs(glyphs, *toolkit, g->state->user_matrix.followedBy(g->state->device_transform), colour);
    }
    jgraphics_move_to(g, advance_of(glyphs, x), y);
}

void jgraphics_text_path(t_jgraphics *g, const char *utf8)
{
    if (!g || !utf8) return;
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    place_line(glyphs, g->state->font, utf8, x, y);
    juce::Path outlines;
    glyphs.createPath(outlines);
    g->path.addPath(outlines, g->state->user_matrix);
    jgraphics_move_to(g, advance_of(glyphs, x), y);
}

void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents)
{
    if (!g || !extents) return;
    t_jfont font;
    font.font = g->state->font;
    jfont_extents(&font, extents);
}

void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height)
{
    if (!g) return;
    t_jfont font;
    font.font = g->state->font;
    jfont_text_measure(&font, utf8, width, height);
}

void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8, long includewhitespace,
                                        double *width, double *height, long *numlines, double wrapwidth)
{
    if (!g) return;
    t_jfont font;
    font.font = g->state->font;
    jfont_text_measuretext_wrapped(&font, utf8, includewhitespace, width, height, numlines, wrapwidth);
}

// ---- text layouts ----

t_jtextlayout *jtextlayout_create(void)
{
    return new t_jtextlayout;
}

t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *, const jrgba *)
{
    return jtextlayout_create();
}

void jtextlayout_destroy(t_jtextlayout *l)
{
    delete l;
}

void jtextlayout_set(t_jtextlayout *l, const char *utf8, t_jfont *f, double x, double y, double width,
                     double height, long justification, long flags)
{
    if (!l) return;
    l->glyphs.clear();
    if (width == 0.0 || height == 0.0 || !utf8) return;
    const juce::Font &font = jfont_juce_font(f);
    const int masked = static_cast<int>(justification & 0x7f);
    const juce::Justification just(masked);
    const bool vertical = (masked & (16 | 32 | 64)) != 0;
    const double baseline = vertical ? 0.0 : static_cast<double>(jgraphics_round(y + font.getAscent()));
    const float rx = static_cast<float>(jgraphics_round(x));
    const float ry = static_cast<float>(jgraphics_round(y));
    const juce::String text = juce::String::fromUTF8(utf8);
    if (!(flags & JGRAPHICS_TEXTLAYOUT_NOWRAP)) {
        l->glyphs.addJustifiedText(font, text, rx, static_cast<float>(baseline), static_cast<float>(width),
                                   just);
        if (vertical)
            l->glyphs.justifyGlyphs(0, l->glyphs.getNumGlyphs(), rx, ry, static_cast<float>(width),
                                    static_cast<float>(height), just);
        return;
    }
    juce::String shortened;
    if ((flags & 2) && jfont_ellipsified(font, text, width, shortened)) {
        // The toolkit would end the line with three dots; this line ends with "…".
        l->glyphs.addLineOfText(font, shortened, rx, static_cast<float>(baseline));
    } else {
        l->glyphs.addCurtailedLineOfText(font, text, rx, static_cast<float>(baseline),
                                         static_cast<float>(width), (flags & 2) != 0);
    }
    if (masked > 1 || vertical)
        l->glyphs.justifyGlyphs(0, l->glyphs.getNumGlyphs(), rx, ry, static_cast<float>(width),
                                static_cast<float>(height), just);
}

void jtextlayout_settext(t_jtextlayout *l, const char *utf8, t_jfont *f)
{
    if (!l) return;
    l->glyphs.clear();
    if (utf8) place_line(l->glyphs, jfont_juce_font(f), utf8, 0, 0);
}

void jtextlayout_settextcolor(t_jtextlayout *l, const jrgba *c)
{
    if (l && c) l->color = *c;
}

void jtextlayout_measuretext(t_jtextlayout *l, long start, long count, long includewhitespace, double *width,
                             double *height, long *numlines)
{
    if (!l) return;
    const juce::Rectangle<float> box =
        l->glyphs.getBoundingBox(static_cast<int>(start), static_cast<int>(count), includewhitespace != 0);
    if (width) *width = box.getWidth();
    if (height) *height = box.getHeight();
    if (numlines) {
        long lines = 0;
        float last = kNoBaseline;
        for (const juce::PositionedGlyph &glyph : l->glyphs) {
            if (glyph.getBaselineY() != last) ++lines;
            last = glyph.getBaselineY();
        }
        *numlines = lines;
    }
}

void jtextlayout_draw(t_jtextlayout *l, t_jgraphics *g)
{
    if (!l || !g) return;
    jgraphics_save(g);
    jgraphics_set_source_jrgba(g, &l->color);
    t_jgraphics_state *s = g->state;
    if (juce::Graphics *toolkit = jgraphics_surface_graphics(s->surface)) {
        const bool colour = set_fill_from_source(s, *toolkit);
        draw_glyphs(l->glyphs, *toolkit, s->user_matrix.followedBy(s->device_transform), colour);
    }
    jgraphics_restore(g);
}

long jtextlayout_getnumchars(t_jtextlayout *l)
{
    return l ? l->glyphs.getNumGlyphs() : 0;
}

ruv_err jtextlayout_getcharbox(t_jtextlayout *l, long index, rect *box)
{
    if (!l || !box || !valid_index(l, index)) return RUV_ERR_GENERIC;
    const juce::Rectangle<float> b = l->glyphs.getGlyph(static_cast<int>(index)).getBounds();
    *box = {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    return RUV_ERR_NONE;
}

ruv_err jtextlayout_getchar(t_jtextlayout *l, long index, long *code)
{
    if (!l || !code || !valid_index(l, index)) return RUV_ERR_GENERIC;
    *code = static_cast<long>(l->glyphs.getGlyph(static_cast<int>(index)).getCharacter());
    return RUV_ERR_NONE;
}

t_jpath *jtextlayout_createpath(t_jtextlayout *l)
{
    auto *p = new t_jpath;
    if (l) l->glyphs.createPath(p->path);
    return p;
}
