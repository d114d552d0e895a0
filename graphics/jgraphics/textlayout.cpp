// Text on drawing contexts and text layouts: the context's font, text shown at the
// current point or added to the path, and layouts of glyphs placed in a rectangle,
// measured, queried per character and drawn in their colour (a layout drawn again the
// same way from a picture of its glyphs).
#include <algorithm>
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

// Pictures kept per layout, and the largest one in pixels: larger texts draw directly.
constexpr size_t kMostPictures = 4;
constexpr long kMostPicturePixels = 1L << 16;

// Draws the glyphs into the picture's image: the same glyphs, filled in the same colour
// under the same scale from the same place within a pixel as when they are drawn
// directly, so it holds the same pixels. False when it would be too large or empty.
bool make_picture(const t_jtextlayout &l, t_textpicture &p)
{
    // Ink can reach past the glyphs' boxes (slanted faces, accents): a line's height
    // more on every side, cut back to the ink afterwards.
    const juce::Rectangle<float> box = l.glyphs.getBoundingBox(0, -1, true);
    float margin = 0;
    for (const juce::PositionedGlyph &glyph : l.glyphs)
        margin = std::max(margin, glyph.getBounds().getHeight());
    const double x0 = std::floor(p.fx + (box.getX() - margin) * p.sx) - 1;
    double y0 = std::floor(p.fy + (box.getY() - margin) * p.sy) - 1;
    // The picture's rows keep the parity of the rows it is drawn at.
    if ((static_cast<long>(y0) + p.oddrow) % 2 != 0) y0 -= 1;
    const double x1 = std::ceil(p.fx + (box.getRight() + margin) * p.sx) + 1;
    const double y1 = std::ceil(p.fy + (box.getBottom() + margin) * p.sy) + 1;
    if (!(x1 - x0 > 0 && y1 - y0 > 0) || (x1 - x0) * (y1 - y0) > static_cast<double>(kMostPicturePixels))
        return false;
    juce::Image image(juce::Image::ARGB, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colour(p.argb));
        g.addTransform(juce::AffineTransform(p.sx, 0, p.fx - static_cast<float>(x0), 0, p.sy,
                                             p.fy - static_cast<float>(y0)));
        l.glyphs.draw(g);
    }
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int left = data.width, right = -1, top = data.height, bottom = -1;
    for (int y = 0; y < data.height; ++y) {
        const auto *row = reinterpret_cast<const juce::PixelARGB *>(data.getLinePointer(y));
        for (int x = 0; x < data.width; ++x)
            if (row[x].getAlpha() != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = y;
            }
    }
    if (right < 0) return false;
    const juce::Rectangle<int> ink(left, top, right - left + 1, bottom - top + 1);
    p.image = image.getClippedImage(ink).createCopy();
    p.x = static_cast<int>(x0) + left;
    p.y = static_cast<int>(y0) + top;
    return true;
}

// Draws the layout from a picture of its glyphs; false (nothing drawn) when the toolkit
// context is scaled by itself, the transform turns or mirrors, or the layout was not
// yet drawn this way: most texts are drawn once, and for those a picture only adds
// work. The fill is the colour again afterwards, as after drawing the glyphs.
bool draw_from_picture(t_jtextlayout &l, juce::Graphics &toolkit, const juce::AffineTransform &t,
                       const juce::FillType &fill)
{
    if (l.glyphs.getNumGlyphs() == 0 || !fill.isColour()) return false;
    if (t.mat01 != 0 || t.mat10 != 0 || !(t.mat00 > 0) || !(t.mat11 > 0)) return false;
    if (toolkit.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) return false;
    const float ox = t.getTranslationX(), oy = t.getTranslationY();
    if (!std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1e6f || std::fabs(oy) > 1e6f)
        return false;
    const float ix = std::floor(ox), iy = std::floor(oy);
    t_textpicture key;
    key.sx = t.mat00;
    key.sy = t.mat11;
    key.fx = ox - ix;
    key.fy = oy - iy;
    key.oddrow = static_cast<long>(iy) % 2 != 0 ? 1 : 0;
    key.argb = fill.colour.getARGB();
    auto found = std::find_if(l.pictures.begin(), l.pictures.end(), [&](const t_textpicture &p) {
        return p.sx == key.sx && p.sy == key.sy && p.fx == key.fx && p.fy == key.fy &&
               p.oddrow == key.oddrow && p.argb == key.argb;
    });
    if (found == l.pictures.end()) {
        if (l.pictures.size() >= kMostPictures) l.pictures.erase(l.pictures.begin());
        l.pictures.push_back(key);
        return false;
    }
    if (found->direct) return false;
    if (found->image.isNull() && !make_picture(l, *found)) {
        found->direct = true;
        return false;
    }
    jgraphics_draw_picture_at(toolkit, found->image, static_cast<int>(ix) + found->x,
                              static_cast<int>(iy) + found->y);
    toolkit.setFillType(fill);
    return true;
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
    const double size = jfont_size_of(g->state->font);
    g->state->font = jfont_make_juce_font(family, slant != 0, weight != 0, size);
}

void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f)
{
    if (g && f) g->state->font = f->font;
}

void jgraphics_set_font_size(t_jgraphics *g, double size)
{
    if (g) g->state->font = jfont_sized(g->state->font, size);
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
    l->pictures.clear();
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
    l->pictures.clear();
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
        const juce::AffineTransform t = s->user_matrix.followedBy(s->device_transform);
        if (s->source) {
            const juce::FillType fill =
                s->source->getFillType(s->source_matrix.followedBy(s->device_transform), 1.0);
            toolkit->setFillType(fill);
            if (!draw_from_picture(*l, *toolkit, t, fill))
                draw_glyphs(l->glyphs, *toolkit, t, fill.isColour());
        } else {
            draw_glyphs(l->glyphs, *toolkit, t, false);
        }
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
