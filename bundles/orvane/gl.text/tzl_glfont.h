// The font layer of the GL text: fonts found through fontconfig by name, slant and
// weight, the fonts the text object lays out with (a texture font for flat text, an
// extrude font for solid glyphs, an outline font for glyph outlines), and the glyph
// geometry behind the last two: contours read from the glyph's outline in font units,
// curves stepped by their size, faces tessellated, and geometry chunks of the faces and
// sides of extruded glyphs for the owner's bounds and matrix output.
#pragma once

#include <FTGL/ftgl.h>

#include <string>
#include <vector>

#include "bundles/orvane/geometry/tzl_glchunk.h"

namespace tzl_gltext {

// The file fontconfig matches for a family name with a slant (1 italic) and a weight
// (1 bold). An unknown family gives fontconfig's default sans face; false only when
// fontconfig has no face at all.
struct FontFile {
    std::string path;
    int index = 0;
    std::string family;  // the family of the face matched
};
bool find_font_file(const char *family, long slant, long weight, FontFile &out);

// One element of a glyph's outline: a move, a line, a quadratic curve with control
// (x1, y1) and end (x2, y2), a cubic curve with controls (x1, y1), (x2, y2) and end
// (x3, y3), or a close. Coordinates with y up.
enum PathElemType : int { PATH_MOVE = 0, PATH_LINE = 1, PATH_QUAD = 2, PATH_CUBIC = 3, PATH_CLOSE = 4 };
struct PathElem {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    int type = PATH_MOVE;
};

struct Point2 {
    double x = 0, y = 0;
};

struct Contour {
    std::vector<Point2> points;
    bool clockwise = false;
};

// The steps of a curve whose start-to-middle distance is d: an odd count, at most
// kMaxCurveSteps.
constexpr int kMaxCurveSteps = 1023;
int curve_steps(double precision, double d);

// One contour from the elements of one move up to the next, curves stepped with
// `precision`; a close element ends it. An element of any other type reports bad path
// data through `bad` (counted) and adds nothing.
Contour contour_from_elements(const PathElem *elems, size_t count, double precision, int *bad = nullptr);

// The contours of a whole outline, ordered for filling: outer contours (inside an even
// number of others) run counter-clockwise, holes clockwise.
std::vector<Contour> contours_from_elements(const std::vector<PathElem> &elems, double precision,
                                            int *bad = nullptr);

// A tessellated piece of a face: a GL primitive (GL_TRIANGLES, GL_TRIANGLE_STRIP or
// GL_TRIANGLE_FAN) and its points.
struct FacePiece {
    unsigned type = 0;
    std::vector<Point2> points;
};
// The face of the contours (odd winding), wound counter-clockwise seen from the side
// the normal's sign points to (+1 the front, -1 the back).
std::vector<FacePiece> tessellate(const std::vector<Contour> &contours, int normal_sign);

// Chunks of 8 planes (position, texture coordinates, normal) for the pieces at z with
// the normal (0, 0, normal_sign), and the side strips of the contours between z = 0 and
// z = -depth; appended to *chain (a failure posts and stops).
void append_face_chunks(tzl_glchunk **chain, const std::vector<FacePiece> &pieces, double z, int normal_sign);
void append_side_chunks(tzl_glchunk **chain, const std::vector<Contour> &contours, double depth);

// What a font tells the object that owns it while glyphs are drawn.
class GlyphOwner {
public:
    virtual ~GlyphOwner() = default;
    // Whether glyph chunks are wanted (matrix output or bounds), and whether the glyphs
    // are drawn at all (not with matrix output).
    virtual bool wants_chunks() = 0;
    virtual bool draws_glyphs() = 0;
    // The chunks of one glyph at the pen position.
    virtual void addchunks(tzl_glchunk *chain, double x, double y) = 0;
};

enum class FontKind { texture, extrude, outline };

// What the text object makes its font from.
struct FontRequest {
    FontKind kind = FontKind::texture;
    std::string family = "Helvetica";
    long slant = 0;
    long weight = 0;
    float precision = 1;
    GlyphOwner *owner = nullptr;
};

// The layer's fonts: FTGL fonts whose glyphs carry the tracking factor, with no kerning,
// every character loaded by its full code point.
class TrackedFont {
public:
    virtual ~TrackedFont() = default;
    virtual FTFont &font() = 0;
    virtual void set_tracking(float factor) = 0;
    virtual float tracking() const = 0;
    const FontFile &file() const { return file_; }

protected:
    FontFile file_;
};

// Made from the matched file; null when FTGL cannot open it.
TrackedFont *make_font(const FontRequest &request);

// UTF-8 text as code points (a malformed sequence gives U+FFFD).
std::wstring decode_utf8(const char *text, int len = -1);

}  // namespace tzl_gltext
