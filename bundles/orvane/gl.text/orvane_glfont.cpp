// The GL text's fonts: the face fontconfig matches for a family, slant and weight, read
// by FTGL; glyph advances scaled by the tracking factor and laid out without kerning;
// solid and outline glyphs built from the outline in font units, so that glyphs of a
// face of size 1 keep their shape, with display lists and, for solid glyphs, chunks.
#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"
#include "bundles/orvane/gl.text/tzl_glfont.h"
#include "ruv/fontmap.h"
#include "ruv/symbol.h"

namespace tzl_gltext {

// Turns a font request into an FTGL font whose glyphs share one block of settings. make_font finds
// the file, fills a GlyphParams and hands it to a LayerFont, which owns it and passes its address
// to the font and, through MakeGlyph, to the glyphs. Tracking set later therefore reaches glyphs
// already loaded, while size, depth and precision shape a glyph when it is built. Texture glyphs
// wrap FTGL's own; the others turn a FreeType outline into path elements, contours, and then
// display lists or chunks. Building, drawing and deleting glyphs needs a current GL context.
bool find_font_file(const char *family, long slant, long weight, FontFile &out)
{
    // The static starts fontconfig once per process, on the first call; if that fails, later calls
    // return false as well.
    static const bool ready = FcInit() == FcTrue;
    if (!ready) return false;
    if (!family) family = "";
    // A mapping for the family wins; without one, or with one whose name is empty, the family is
    // searched as given.
    symbol *mapped = fontmap_getmapping(gensym(family), nullptr);
    const char *name = mapped && mapped->name && mapped->name[0] ? mapped->name : family;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name));
    FcPatternAddInteger(pattern, FC_SLANT, slant == 1 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, weight == 1 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied first: they add the configured
    // aliases and fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    bool found = false;
    // The match is the closest font fontconfig has, not necessarily the family asked for, so the
    // family really found is handed back in out.family.
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8 *file = nullptr, *matched = nullptr;
        int index = 0;
        // The file string belongs to the match, so it is copied into out before the match is
        // destroyed. Without a file, out stays as it was.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out.path = reinterpret_cast<const char *>(file);
            out.index = index;
            out.family = FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched
                             ? reinterpret_cast<const char *>(matched)
                             : "";
            found = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// A negative len means the text ends at its null byte. Malformed input doesn't stop the decoding:
// a byte that can't start a valid sequence becomes U+FFFD and the scan resumes at the next byte,
// so C0 80 gives two replacement characters.
std::wstring decode_utf8(const char *text, int len)
{
    std::wstring out;
    if (!text) return out;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const size_t n = len < 0 ? std::strlen(text) : size_t(len);
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The lead byte's high bits give the number of continuation bytes, or -1 for a stray
        // continuation byte or an invalid lead. For E2 82 AC, E2 >> 4 is 14, so two bytes follow
        // and cp starts as 2, then becomes 0x82 and finally 0x20AC.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            // The length test comes first, so a sequence cut off by the end of the text is
            // rejected without reading past it.
            if (i + k >= n || (s[i + k] & 0xc0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Rejects overlong forms, where a code point uses more bytes than it needs, and values
        // above the Unicode range.
        if (ok && extra > 0 && (cp < (extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u) || cp > 0x10ffff))
            ok = false;
        out.push_back(ok ? wchar_t(cp) : wchar_t(0xfffd));
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

namespace {

// What every glyph of one font shares.
struct GlyphParams {
    float tracking = 1;
    float size = 1;
    float depth = 0;
    float precision = 1;
    FontKind kind = FontKind::texture;
    // May be null; glyphs are then drawn without offering their chunks to anyone.
    GlyphOwner *owner = nullptr;
};

// A texture-font glyph whose advance carries the font's tracking.
class TrackedGlyph : public FTGlyph {
public:
    // Takes ownership of inner and deletes it with the wrapper; params is borrowed and must
    // outlive the glyph.
    TrackedGlyph(FT_GlyphSlot slot, FTGlyph *inner, const GlyphParams *params)
        : FTGlyph(slot), inner_(inner), params_(params)
    {
    }
    ~TrackedGlyph() override { delete inner_; }
    const FTPoint &Render(const FTPoint &pen, int mode) override
    {
        // FTGL moves the pen by the returned advance, so scaling it here spaces the drawn text the
        // same way as Advance measures it. The reference points into this glyph and holds until
        // its next Render.
        advance_ = inner_ ? inner_->Render(pen, mode) * params_->tracking : FTPoint();
        return advance_;
    }
    float Advance() const override { return inner_ ? inner_->Advance() * params_->tracking : 0; }
    const FTBBox &BBox() const override { return inner_ ? inner_->BBox() : FTGlyph::BBox(); }

private:
    FTGlyph *inner_;
    const GlyphParams *params_;
    FTPoint advance_;
};

int decompose_move(const FT_Vector *to, void *user);
int decompose_line(const FT_Vector *to, void *user);
int decompose_conic(const FT_Vector *c, const FT_Vector *to, void *user);
int decompose_cubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user);

// The user data of the four FreeType callbacks. They append path elements in drawing order, with
// coordinates already multiplied by scale, which turns font units into the size of the font.
struct Decomposition {
    std::vector<PathElem> elems;
    double scale = 1;
    float x(const FT_Vector *v) const { return float(v->x * scale); }
    float y(const FT_Vector *v) const { return float(v->y * scale); }
};

int decompose_move(const FT_Vector *to, void *user)
{
    auto *d = static_cast<Decomposition *>(user);
    // FreeType reports no end of a contour, so the next move closes the one before it; the
    // constructor of GeomGlyph closes the last one.
    if (!d->elems.empty()) d->elems.push_back({0, 0, 0, 0, 0, 0, PATH_CLOSE});
    d->elems.push_back({d->x(to), d->y(to), 0, 0, 0, 0, PATH_MOVE});
    // Zero tells FT_Outline_Decompose to go on; another value would abort it.
    return 0;
}

int decompose_line(const FT_Vector *to, void *user)
{
    auto *d = static_cast<Decomposition *>(user);
    d->elems.push_back({d->x(to), d->y(to), 0, 0, 0, 0, PATH_LINE});
    return 0;
}

int decompose_conic(const FT_Vector *c, const FT_Vector *to, void *user)
{
    auto *d = static_cast<Decomposition *>(user);
    // The unused coordinate slots stay zero; the end point sits in the second pair here and in the
    // third for a cubic, which is where end_point looks for it.
    d->elems.push_back({d->x(c), d->y(c), d->x(to), d->y(to), 0, 0, PATH_QUAD});
    return 0;
}

int decompose_cubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    auto *d = static_cast<Decomposition *>(user);
    d->elems.push_back({d->x(c1), d->y(c1), d->x(c2), d->y(c2), d->x(to), d->y(to), PATH_CUBIC});
    return 0;
}

// Draws the pieces in the plane z with one flat normal, nz being 1 for the front and -1 for the
// back. Texture coordinates are the glyph's own x and y, as in the chunks.
void emit_pieces(const std::vector<FacePiece> &pieces, double z, float nz)
{
    for (const FacePiece &piece : pieces) {
        glBegin(piece.type);
        glNormal3f(0, 0, nz);
        for (const Point2 &p : piece.points) {
            glTexCoord2d(p.x, p.y);
            glVertex3d(p.x, p.y, z);
        }
        glEnd();
    }
}

// A solid or outline glyph built from the slot's outline in font units.
class GeomGlyph : public FTGlyph {
public:
    GeomGlyph(FT_GlyphSlot slot, const GlyphParams *params) : FTGlyph(slot), params_(params)
    {
        // Falls back to 2048 units when the face gives none, so that the scale never divides by
        // zero. With a size of 1 and 2048 units per em, an advance of 1024 becomes 0.5.
        const double upem = slot->face && slot->face->units_per_EM ? slot->face->units_per_EM : 2048;
        const double scale = params->size / upem;
        // Set before the outline is looked at, so a glyph without contours, such as a space, still
        // moves the pen.
        advance_value_ = float(slot->metrics.horiAdvance * scale);
        Decomposition d;
        d.scale = scale;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Funcs funcs{decompose_move, decompose_line, decompose_conic, decompose_cubic, 0, 0};
            FT_Outline_Decompose(&slot->outline, &funcs, &d);
            if (!d.elems.empty()) d.elems.push_back({0, 0, 0, 0, 0, 0, PATH_CLOSE});
        }
        contours_ = contours_from_elements(d.elems, params->precision);
        size_t points = 0;
        double lx = 0, ly = 0, ux = 0, uy = 0;
        for (const Contour &c : contours_)
            for (const Point2 &p : c.points) {
                // The first point starts the box; otherwise the zeros above would pull the origin
                // into the box of every glyph. Without points the box stays at zero.
                if (!points++) lx = ux = p.x, ly = uy = p.y;
                lx = std::min(lx, p.x), ux = std::max(ux, p.x), ly = std::min(ly, p.y), uy = std::max(uy, p.y);
            }
        // Kinds other than extrude get no depth. The solid lies between z = 0 and z = -depth, so
        // the box swaps its z limits for a negative depth: 2 gives -2 to 0, and -2 gives 0 to 2.
        const double depth = params->kind == FontKind::extrude ? params->depth : 0;
        box_ = FTBBox(float(lx), float(ly), float(depth >= 0 ? -depth : 0), float(ux), float(uy),
                      float(depth >= 0 ? 0 : -depth));
        // Too few points for a face: lists_ stays 0 and chunks_ null, and Render then just returns
        // the advance.
        if (points < 3) return;
        if (params->kind == FontKind::outline) {
            build_outline_list();
            return;
        }
        // The back is tessellated on its own with the opposite normal, so that its triangles wind
        // the other way and face backwards.
        const std::vector<FacePiece> front = tessellate(contours_, 1), back = tessellate(contours_, -1);
        build_solid_lists(front, back, depth);
        // The chain holds the front pieces, then the back, then the sides. Each call appends at
        // the tail, and the glyph frees the whole chain in its destructor.
        append_face_chunks(&chunks_, front, 0, 1);
        append_face_chunks(&chunks_, back, -depth, -1);
        append_side_chunks(&chunks_, contours_, depth);
    }
    ~GeomGlyph() override
    {
        if (lists_) glDeleteLists(lists_, list_count_);
        tzl_glchunk_delete(chunks_);
    }
    // The advance is set on all paths, drawn or not, so the pen moves equally whether the owner
    // takes chunks, GL draws the glyph, or there is nothing to draw.
    const FTPoint &Render(const FTPoint &pen, int mode) override
    {
        advance_ = FTPoint(Advance(), 0);
        GlyphOwner *owner = params_->owner;
        // The owner gets the chunks in glyph coordinates together with the pen position, as the
        // vertices themselves aren't moved. It also decides whether the glyph is drawn as well.
        if (params_->kind == FontKind::extrude && owner && chunks_ && owner->wants_chunks()) {
            owner->addchunks(chunks_, pen.X(), pen.Y());
            if (!owner->draws_glyphs()) return advance_;
        }
        if (!lists_) return advance_;
        glTranslated(pen.X(), pen.Y(), pen.Z());
        if (params_->kind == FontKind::outline) {
            glCallList(lists_);
        } else {
            // The three lists follow each other in the order front, back, side, as
            // build_solid_lists compiled them; mode picks which to call.
            if (mode & FTGL::RENDER_FRONT) glCallList(lists_);
            if (mode & FTGL::RENDER_BACK) glCallList(lists_ + 1);
            if (mode & FTGL::RENDER_SIDE) glCallList(lists_ + 2);
        }
        // Undoes the translation above by its inverse instead of using the matrix stack, so the
        // next glyph's pen is again relative to the same origin.
        glTranslated(-pen.X(), -pen.Y(), -pen.Z());
        return advance_;
    }
    float Advance() const override { return advance_value_ * params_->tracking; }
    const FTBBox &BBox() const override { return box_; }
    const std::vector<Contour> &contours() const { return contours_; }
    tzl_glchunk *chunks() const { return chunks_; }

private:
    void build_outline_list()
    {
        list_count_ = 1;
        lists_ = glGenLists(1);
        // glGenLists returns 0 on failure; the destructor and Render both take 0 to mean that
        // there are no lists.
        if (!lists_) return;
        glNewList(lists_, GL_COMPILE);
        for (const Contour &c : contours_) {
            glBegin(GL_LINE_LOOP);
            for (const Point2 &p : c.points) glVertex2d(p.x, p.y);
            glEnd();
        }
        glEndList();
    }
    void build_solid_lists(const std::vector<FacePiece> &front, const std::vector<FacePiece> &back, double depth)
    {
        list_count_ = 3;
        lists_ = glGenLists(3);
        if (!lists_) return;
        glNewList(lists_, GL_COMPILE);
        emit_pieces(front, 0, 1);
        glEndList();
        glNewList(lists_ + 1, GL_COMPILE);
        emit_pieces(back, -depth, -1);
        glEndList();
        glNewList(lists_ + 2, GL_COMPILE);
        for (const Contour &c : contours_) {
            const size_t n = c.points.size();
            if (n < 2) continue;
            glBegin(GL_TRIANGLE_STRIP);
            // One strip runs around the contour and returns to its first point to close the wall:
            // 4 points give j from 0 to 4, that is 10 vertices.
            for (size_t j = 0; j <= n; ++j) {
                const Point2 &p = c.points[j % n], &before = c.points[(j + n - 1) % n];
                // The normal of the edge arriving at p, turned to its right. An edge from (0, 0)
                // to (2, 0) gives (0, -1), which points outwards because outer contours run
                // counter-clockwise. append_side_chunks uses the same formula, so keep the two
                // alike.
                double nx = p.y - before.y, ny = before.x - p.x;
                const double len = std::hypot(nx, ny);
                // Coinciding points keep a zero normal rather than dividing by zero.
                if (len > 0) nx /= len, ny /= len;
                glNormal3d(nx, ny, 0);
                glTexCoord2d(p.x, p.y);
                glVertex3d(p.x, p.y, 0);
                glVertex3d(p.x, p.y, -depth);
            }
            glEnd();
        }
        glEndList();
    }

    const GlyphParams *params_;
    std::vector<Contour> contours_;
    tzl_glchunk *chunks_ = nullptr;
    GLuint lists_ = 0;
    GLsizei list_count_ = 0;
    float advance_value_ = 0;
    FTBBox box_;
    FTPoint advance_;
};

// Lays text out character by character, so that no kerning pair applies and every
// character is loaded by its full code point.
template <class Base>
class Unkerned : public Base {
public:
    using Base::Base;
    FTBBox BBox(const char *s, const int len, FTPoint position, FTPoint spacing) override
    {
        return bbox(decode_utf8(s, len), position, spacing);
    }
    FTBBox BBox(const wchar_t *s, const int len, FTPoint position, FTPoint spacing) override
    {
        return bbox(wide(s, len), position, spacing);
    }
    float Advance(const char *s, const int len, FTPoint spacing) override
    {
        return advance(decode_utf8(s, len), spacing);
    }
    float Advance(const wchar_t *s, const int len, FTPoint spacing) override { return advance(wide(s, len), spacing); }
    FTPoint Render(const char *s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return render(decode_utf8(s, len), position, spacing, mode);
    }
    FTPoint Render(const wchar_t *s, const int len, FTPoint position, FTPoint spacing, int mode) override
    {
        return render(wide(s, len), position, spacing, mode);
    }

private:
    static std::wstring wide(const wchar_t *s, int len)
    {
        if (!s) return {};
        // As in decode_utf8, a negative length means up to the terminating null.
        return len < 0 ? std::wstring(s) : std::wstring(s, size_t(len));
    }
    FTBBox bbox(const std::wstring &text, FTPoint pen, FTPoint spacing)
    {
        FTBBox total;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t one[2] = {text[i], 0};
            // The qualified call goes to the base font's own method; an unqualified one would come
            // back to this override and recurse.
            const FTBBox b = Base::BBox(one, 1, pen, FTPoint());
            // The first box replaces the empty one, because merging into it would add the origin
            // to the result.
            if (i == 0) total = b;
            else total |= b;
            pen += FTPoint(Base::Advance(one, 1, FTPoint()), 0);
            if (i + 1 < text.size()) pen += spacing;
        }
        return total;
    }
    float advance(const std::wstring &text, FTPoint spacing)
    {
        float sum = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t one[2] = {text[i], 0};
            sum += Base::Advance(one, 1, FTPoint());
            // Spacing goes between characters and not after the last one. Advances of 5, 6 and 7
            // with a spacing of 1 add up to 20. bbox and render follow the same rule, so measured
            // and drawn text agree.
            if (i + 1 < text.size()) sum += spacing.Xf();
        }
        return sum;
    }
    FTPoint render(const std::wstring &text, FTPoint pen, FTPoint spacing, int mode)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t one[2] = {text[i], 0};
            // Base::Render returns the pen moved by the glyph's advance, tracking included, so it
            // isn't added again here.
            pen = Base::Render(one, 1, pen, FTPoint(), mode);
            if (i + 1 < text.size()) pen += spacing;
        }
        return pen;
    }
};

class TextureBase : public FTTextureFont {
public:
    TextureBase(const char *path, GlyphParams *params) : FTTextureFont(path), params_(params) {}

protected:
    FTGlyph *MakeGlyph(FT_GlyphSlot slot) override
    {
        // FTGL builds the texture glyph first; a null result is passed on unwrapped.
        FTGlyph *inner = FTTextureFont::MakeGlyph(slot);
        return inner ? new TrackedGlyph(slot, inner, params_) : nullptr;
    }

private:
    GlyphParams *params_;
};

// The metrics of a face in font units, read once when the font is made.
struct FaceMetrics {
    double upem = 0, ascender = 0, descender = 0, height = 0;
};

bool read_metrics(const FontFile &file, FaceMetrics &m)
{
    static FT_Library library = nullptr;
    // The FreeType library used for reading metrics is opened on the first call and kept for later
    // ones.
    static const bool ready = FT_Init_FreeType(&library) == 0;
    if (!ready) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face)) return false;
    m.upem = face->units_per_EM;
    m.ascender = face->ascender;
    m.descender = face->descender;
    m.height = face->height;
    FT_Done_Face(face);
    // A face without a units-per-em value is refused, since unit() divides by it.
    return m.upem > 0;
}

class GeomBase : public FTFont {
public:
    GeomBase(const char *path, GlyphParams *params, const FaceMetrics &metrics)
        : FTFont(path), params_(params), metrics_(metrics)
    {
        // Outlines in font units, never fitted to the pixel grid of a small face.
        GlyphLoadFlags(FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    }
    bool FaceSize(const unsigned int size, const unsigned int res) override
    {
        // Resolution is in dots per inch and a point is 1/72 inch: size 12 at 144 gives 24. The
        // value is stored before the base call, so glyphs made from then on use it.
        params_->size = float(size) * float(res) / 72.0f;
        return FTFont::FaceSize(size, res);
    }
    // Takes effect for glyphs built after the call, because GeomGlyph reads the depth in its
    // constructor.
    void Depth(float depth) override { params_->depth = depth; }
    float Ascender() const override { return float(metrics_.ascender * unit()); }
    float Descender() const override { return float(metrics_.descender * unit()); }
    float LineHeight() const override { return float(metrics_.height * unit()); }

protected:
    FTGlyph *MakeGlyph(FT_GlyphSlot slot) override { return new GeomGlyph(slot, params_); }

private:
    // The size of one font unit. An ascender of 1536 in a face of 2048 units gives 0.75 at size 1,
    // with no rounding to whole pixels.
    double unit() const { return params_->size / metrics_.upem; }
    GlyphParams *params_;
    FaceMetrics metrics_;
};

template <class Font>
class LayerFont : public TrackedFont {
public:
    template <typename... A>
    LayerFont(const FontFile &file, std::unique_ptr<GlyphParams> params, A &&...a)
        : params_(std::move(params)), font_(file.path.c_str(), params_.get(), std::forward<A>(a)...)
    {
        file_ = file;
    }
    FTFont &font() override { return font_; }
    void set_tracking(float factor) override { params_->tracking = factor; }
    float tracking() const override { return params_->tracking; }

private:
    // Must stay declared before font_: it is then set when font_ is constructed with its address,
    // and destroyed after the font and the glyphs that still point to it.
    std::unique_ptr<GlyphParams> params_;
    Unkerned<Font> font_;
};

}  // namespace

// Returns a font the caller owns, or null when no file matches, the metrics can't be read or FTGL
// reports an error. The face size isn't set here.
TrackedFont *make_font(const FontRequest &request)
{
    FontFile file;
    if (!find_font_file(request.family.c_str(), request.slant, request.weight, file)) return nullptr;
    auto params = std::make_unique<GlyphParams>();
    params->kind = request.kind;
    params->precision = request.precision;
    params->owner = request.owner;
    TrackedFont *font = nullptr;
    if (request.kind == FontKind::texture) {
        font = new LayerFont<TextureBase>(file, std::move(params));
    } else {
        FaceMetrics metrics;
        if (!read_metrics(file, metrics)) return nullptr;
        font = new LayerFont<GeomBase>(file, std::move(params), metrics);
    }
    // FTGL's constructor reports a file it couldn't open through Error(), so the font is checked
    // before it is handed out.
    if (font->font().Error()) {
        delete font;
        return nullptr;
    }
    return font;
}

}  // namespace tzl_gltext
