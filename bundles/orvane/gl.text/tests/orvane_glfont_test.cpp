// The font layer and glyph geometry: curve steps, contours and their direction, face
// tessellation and side strips as chunks, the fonts fontconfig finds, and the glyph
// advances, line heights and outlines FTGL lays out.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"
#include "bundles/orvane/gl.text/tzl_glfont.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

using namespace tzl_gltext;

namespace {

// The helpers fill the six coordinates and the type by position: a move or a line has its point in
// the first pair, a quad its control point there and its end in the second pair, a cubic two
// control points and its end in the third.
PathElem move(float x, float y)
{
    return {x, y, 0, 0, 0, 0, PATH_MOVE};
}
PathElem line(float x, float y)
{
    return {x, y, 0, 0, 0, 0, PATH_LINE};
}
PathElem quad(float cx, float cy, float x, float y)
{
    return {cx, cy, x, y, 0, 0, PATH_QUAD};
}
PathElem cubic(float ax, float ay, float bx, float by, float x, float y)
{
    return {ax, ay, bx, by, x, y, PATH_CUBIC};
}
PathElem close_path()
{
    return {0, 0, 0, 0, 0, 0, PATH_CLOSE};
}

// A square from (x, y) of side s, counter-clockwise or clockwise.
std::vector<PathElem> square(float x, float y, float s, bool ccw)
{
    // Both orders go back to the start with a line before the close, so five points go in and a
    // contour has to drop the repeated one to come out with 4.
    if (ccw) return {move(x, y), line(x + s, y), line(x + s, y + s), line(x, y + s), line(x, y), close_path()};
    return {move(x, y), line(x, y + s), line(x + s, y + s), line(x + s, y), line(x, y), close_path()};
}

// The signed area of the triangles of the pieces in the plane.
double pieces_area(const std::vector<FacePiece> &pieces)
{
    double area = 0;
    // Half the cross product of two sides, positive for a counter-clockwise triangle: (0, 0), (1,
    // 0), (1, 1) gives (1 * 1 - 1 * 0) / 2 = 0.5. Pieces that face the back therefore sum to a
    // negative area.
    auto tri = [&](Point2 a, Point2 b, Point2 c) { area += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2; };
    for (const FacePiece &p : pieces) {
        const auto &v = p.points;
        // The bound is written as k + 2 < size because size is unsigned: a piece with fewer than
        // three points gives no triangle, where size - 2 would wrap around.
        for (size_t k = 0; k + 2 < v.size(); ++k) {
            if (p.type == GL_TRIANGLES) {
                // Separate triangles begin at each third point; the positions between them would
                // join points of two triangles.
                if (k % 3 == 0) tri(v[k], v[k + 1], v[k + 2]);
            } else if (p.type == GL_TRIANGLE_FAN) {
                tri(v[0], v[k + 1], v[k + 2]);
            } else if (k % 2 == 0) {
                tri(v[k], v[k + 1], v[k + 2]);
            } else {
                // A strip's winding alternates, so odd triangles have their first two points
                // swapped. Without that their areas would cancel those of the even ones.
                tri(v[k + 1], v[k], v[k + 2]);
            }
        }
    }
    return area;
}

// Copies all planes of cell i, found by the byte stride of the first dimension, so the values
// outlive the chunk. The data is read as float32 without a check of the type, and i must be below
// the vertex count.
std::vector<float> vertex(const tzl_glchunk *chunk, long i)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, gensym("getinfo"), &info);
    tzl_object_method(chunk->vertex_matrix, gensym("getdata"), &data);
    const float *cell = reinterpret_cast<const float *>(data + i * info.dimstride[0]);
    return std::vector<float>(cell, cell + info.planecount);
}

// A null chain has length 0, so this can be asked of a chain to which nothing was appended.
long chain_length(const tzl_glchunk *c)
{
    long n = 0;
    for (; c; c = c->next) ++n;
    return n;
}

}  // namespace

TEST(GlyphGeometry, CurveStepsFollowTheCurveSize)
{
    struct Case {
        double precision, d;
        int steps;
    };
    // Doubling either the precision or the distance takes 17 steps to 33. The count never falls
    // below 1 in these cases, even for a zero distance, a NaN or a negative precision, and a huge
    // distance is held at kMaxCurveSteps.
    const Case cases[] = {{1, 0.25, 17}, {1, 0, 1}, {2, 0.25, 33}, {1, 0.5, 33}, {0.1, 0.25, 1},
                          {1, 1e12, kMaxCurveSteps}, {NAN, 0.25, 1}, {-3, 0.25, 1}};
    for (const Case &c : cases) EXPECT_EQ(curve_steps(c.precision, c.d), c.steps) << c.precision << " " << c.d;
}

TEST(GlyphGeometry, ContoursTakeTheirPointsOnceAndKnowTheirDirection)
{
    struct Case {
        const char *what;
        std::vector<PathElem> elems;
        size_t points;
        bool clockwise;
    };
    // Start-to-middle distance 0.25: 17 steps, of which t = 0 is the start point.
    const Case cases[] = {
        {"square ccw", square(0, 0, 1, true), 4, false},
        {"square cw", square(0, 0, 1, false), 4, true},
        {"quadratic", {move(0, 0), quad(0.25f, 0, 0.5f, 0), line(0.25f, 0.5f), close_path()}, 1 + 17 + 1 + 1, false},
        {"cubic", {move(0, 0), cubic(0.5f, 0, 0.5f, 0, 1, 0), line(0.5f, 1), close_path()}, 1 + 33 + 1 + 1, false},
        {"empty", {}, 0, false},
        {"lone move", {move(3, 3)}, 0, false},
    };
    // The distance that sets the steps runs to the curve's point at t = 0.5. For the cubic that is
    // (0.5, 0), so 33 steps, and the contour has 36 points: the start, the steps, the end and the
    // line's point. The close adds none.
    for (const Case &c : cases) {
        const Contour contour = contour_from_elements(c.elems.data(), c.elems.size(), 1);
        EXPECT_EQ(contour.points.size(), c.points) << c.what;
        EXPECT_EQ(contour.clockwise, c.clockwise) << c.what;
        // Neighbours are compared here, not the last point with the first; that a square's return
        // to its start is dropped shows in its count of 4. Starting at 1 also lets an empty
        // contour pass.
        for (size_t i = 1; i < contour.points.size(); ++i) {
            const Point2 a = contour.points[i - 1], b = contour.points[i];
            EXPECT_FALSE(a.x == b.x && a.y == b.y) << c.what << " repeats point " << i;
        }
    }
    // The quadratic's points lie on the curve, evenly in t.
    const std::vector<PathElem> q = {move(0, 0), quad(0.25f, 1, 0.5f, 0)};
    const Contour curve = contour_from_elements(q.data(), q.size(), 1);
    // At t = 0.5 this curve is at (0.25, 0.5), half as high as its control point, hence the
    // distance used.
    const int n = curve_steps(1, std::hypot(0.25, 0.5));
    ASSERT_EQ(curve.points.size(), size_t(n + 2));  // the start, n steps after it, the end
    // Point 0 is t = 0 and point n + 1 is t = 1, so point k lies at k / (n + 1).
    const double t = 5.0 / (n + 1);
    // With the control point at x 0.25 and the end at 0.5, x grows evenly as 0.5 * t, while y is
    // the control point's share alone, 2 * t * (1 - t).
    EXPECT_NEAR(curve.points[5].x, 0.5 * t, 1e-6);
    EXPECT_NEAR(curve.points[5].y, 2 * t * (1 - t), 1e-6);
}

TEST(GlyphGeometry, BadPathElementsAreReportedAndAddNothing)
{
    // The capture has to exist before the contour is made, or the messages would not be in it.
    ConsoleCapture console;
    std::vector<PathElem> elems = square(0, 0, 1, true);
    // The close lands in the middle of the square and the odd element directly after it; index 3
    // counts on this insertion having been made first.
    elems.insert(elems.begin() + 2, close_path());
    PathElem odd = line(5, 5);
    odd.type = 9;
    elems.insert(elems.begin() + 3, odd);
    int bad = 0;
    const Contour c = contour_from_elements(elems.data(), elems.size(), 1, &bad);
    // The early close and the unknown type count as bad, the close at the end does not.
    EXPECT_EQ(bad, 2);
    // The elements after the bad ones are still read, which completes the square, and (5, 5) is
    // not among the points.
    EXPECT_EQ(c.points.size(), 4u);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"tzl.gl.text: bad path data", "tzl.gl.text: bad path data"}));
}

TEST(GlyphGeometry, OuterContoursRunCounterClockwiseAndHolesClockwise)
{
    // All four combinations of incoming directions have to end in the same result, so the
    // direction comes from the nesting and not from the font's data.
    for (bool outer_ccw : {true, false})
        for (bool hole_ccw : {true, false}) {
            std::vector<PathElem> elems = square(0, 0, 4, outer_ccw);
            const std::vector<PathElem> hole = square(1, 1, 2, hole_ccw);
            elems.insert(elems.end(), hole.begin(), hole.end());
            const std::vector<Contour> contours = contours_from_elements(elems, 1);
            ASSERT_EQ(contours.size(), 2u);
            EXPECT_FALSE(contours[0].clockwise);
            EXPECT_TRUE(contours[1].clockwise);
            // The x tells the contours apart, as the outer one has points at 0 and 4 and the hole
            // at 1 and 3. The order of the input is kept.
            EXPECT_EQ(contours[0].points[0].x, 0);
            EXPECT_EQ(contours[1].points[0].x, 1);
            // The faces cover the ring: 16 - 4, facing the front or the back.
            EXPECT_NEAR(pieces_area(tessellate(contours, 1)), 12, 1e-9);
            EXPECT_NEAR(pieces_area(tessellate(contours, -1)), -12, 1e-9);
        }
}

TEST(GlyphGeometry, FaceAndSideChunksCarryPositionsTexturesAndNormals)
{
    const std::vector<Contour> contours = contours_from_elements(square(0, 0, 1, true), 1);
    // The chain starts as null, and the first append sets its head. The calls then fix the order
    // the checks rely on: front, back, sides.
    tzl_glchunk *chain = nullptr;
    append_face_chunks(&chain, tessellate(contours, 1), 0, 1);
    append_face_chunks(&chain, tessellate(contours, -1), -0.5, -1);
    append_side_chunks(&chain, contours, 0.5);
    ASSERT_NE(chain, nullptr);
    long planes = 0;
    // One contour gives one strip, and the sides went in last, so the strip is the end of the
    // chain.
    const tzl_glchunk *side = chain;
    while (side->next) side = side->next;
    EXPECT_EQ(side->primitive, gensym("tri_strip"));
    // Four points give a front and a back vertex each, and the first pair is repeated to close the
    // strip: 4 * 2 + 2 = 10.
    EXPECT_EQ(glchunk_vertex_count(side, &planes), 10);
    // Planes 0 to 2 are the position, 3 and 4 the texture coordinates, 5 to 7 the normal.
    EXPECT_EQ(planes, 8);
    // Point 0 closes the edge from (0, 1) down the left side: normal to the left; point
    // 1 the edge along the bottom: normal down.
    EXPECT_EQ(vertex(side, 0), (std::vector<float>{0, 0, 0, 0, 0, -1, 0, 0}));
    EXPECT_EQ(vertex(side, 1), (std::vector<float>{0, 0, -0.5f, 0, 0, -1, 0, 0}));
    EXPECT_EQ(vertex(side, 2), (std::vector<float>{1, 0, 0, 1, 0, 0, -1, 0}));
    EXPECT_EQ(vertex(side, 8), vertex(side, 0));
    // The front chunk faces +z at z 0, the back -z at -depth.
    const std::vector<float> front = vertex(chain, 0);
    EXPECT_EQ(front[2], 0);
    EXPECT_EQ(front[7], 1);
    EXPECT_EQ(front[3], front[0]);
    EXPECT_EQ(front[4], front[1]);
    // The tessellator decides how many chunks a face takes, so the back is found as the last one
    // before the sides.
    const tzl_glchunk *back = chain;
    while (back->next != side) back = back->next;
    EXPECT_EQ(vertex(back, 0)[2], -0.5f);
    EXPECT_EQ(vertex(back, 0)[7], -1);
    tzl_glchunk_delete(chain);
}

TEST(GlyphChunks, AFlatCopyHoldsTheTrianglesOfTheChainMoved)
{
    const std::vector<Contour> contours = contours_from_elements(square(0, 0, 1, true), 1);
    tzl_glchunk *chain = nullptr;
    append_side_chunks(&chain, contours, 1);
    // The pieces are written by hand to fix their primitive types, which a tessellation would
    // choose itself.
    append_face_chunks(&chain, {{GL_TRIANGLE_FAN, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, 0, 1);
    append_face_chunks(&chain, {{GL_TRIANGLES, {{0, 0}, {1, 0}, {1, 1}}}}, 0, 1);
    ASSERT_EQ(chain_length(chain), 3);
    const float by[3] = {10, 20, 0};
    tzl_glchunk *flat = glchunk_flat_copy(chain, by);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(chain_length(flat), 1);
    EXPECT_EQ(flat->primitive, gensym("triangles"));
    // Strip: 8 triangles of 10 vertices; fan: 2 of 4; triangles as they are.
    ASSERT_EQ(glchunk_vertex_count(flat), 8 * 3 + 6 + 3);
    // The position moves, while the texture coordinates and the normal have to arrive unchanged.
    auto moved = [&](const tzl_glchunk *c, long i) {
        std::vector<float> v = vertex(c, i);
        v[0] += 10;
        v[1] += 20;
        return v;
    };
    const tzl_glchunk *strip = chain, *fan = chain->next, *tris = chain->next->next;
    // Strip triangle 0 (v0, v1, v2), triangle 1 (odd) with its first two swapped: (v2, v1, v3).
    const long strip_order[] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    for (long i = 0; i < 9; ++i) EXPECT_EQ(vertex(flat, i), moved(strip, strip_order[i])) << i;
    const long fan_order[] = {0, 1, 2, 0, 2, 3};
    // The fan starts at 24, after the strip's 8 * 3 vertices, and the separate triangles at 30,
    // after the fan's 6.
    for (long i = 0; i < 6; ++i) EXPECT_EQ(vertex(flat, 24 + i), moved(fan, fan_order[i])) << i;
    for (long i = 0; i < 3; ++i) EXPECT_EQ(vertex(flat, 30 + i), moved(tris, i)) << i;
    // The chain itself is untouched.
    EXPECT_EQ(chain_length(chain), 3);
    EXPECT_EQ(chain->primitive, gensym("tri_strip"));
    EXPECT_EQ(vertex(chain, 0)[0], 0);
    // The flat copy goes first, and the chain is still read and copied afterwards, so the two must
    // not share a matrix.
    tzl_glchunk_delete(flat);

    // Copies are deep and never registered.
    tzl_glchunk *copy = nullptr;
    ASSERT_EQ(tzl_glchunk_copy(&copy, chain), 0);
    ASSERT_EQ(chain_length(copy), 3);
    EXPECT_NE(copy->vertex_matrix, chain->vertex_matrix);
    EXPECT_EQ(copy->next->primitive, gensym("tri_fan"));
    EXPECT_EQ(vertex(copy->next->next, 2), vertex(tris, 2));
    // The empty name shows that the copy was not registered, though its source has matrices of its
    // own.
    EXPECT_EQ(copy->vertex_name, gensym(""));
    tzl_glchunk_delete(copy);
    tzl_glchunk_delete(chain);
}

TEST(GlFonts, FontconfigFindsTheFaceForNameSlantAndWeight)
{
    struct Case {
        const char *family;
        long slant, weight;
        const char *file;
    };
    const Case cases[] = {{"Helvetica", 0, 0, "LiberationSans-Regular"},
                          {"Helvetica", 1, 0, "LiberationSans-Italic"},
                          {"Helvetica", 0, 1, "LiberationSans-Bold"},
                          {"Helvetica", 1, 1, "LiberationSans-BoldItalic"},
                          {"Courier", 0, 0, "LiberationMono-Regular"}};
    for (const Case &c : cases) {
        FontFile f;
        ASSERT_TRUE(find_font_file(c.family, c.slant, c.weight, f)) << c.family;
        // The file name is searched for within the path, since the folder depends on the system.
        // The cases need the Liberation fonts installed.
        EXPECT_NE(f.path.find(c.file), std::string::npos) << f.path;
    }
    // An unknown family: the default sans.
    FontFile unknown, sans;
    ASSERT_TRUE(find_font_file("no such family at all", 0, 0, unknown));
    ASSERT_TRUE(find_font_file("sans-serif", 0, 0, sans));
    EXPECT_EQ(unknown.path, sans.path);
}

TEST(GlFonts, Utf8GivesFullCodePoints)
{
    // One to four bytes per character. The last, f0 90 81 81, is 0x10000 + 0x40 + 1 = 0x10041,
    // which needs a wchar_t wider than 16 bits.
    EXPECT_EQ(decode_utf8("A\xc3\xa9\xe2\x82\xac\xf0\x90\x81\x81"), (std::wstring{L'A', 0xe9, 0x20ac, 0x10041}));
    // Malformed: a lone continuation byte, a cut sequence, an overlong form.
    EXPECT_EQ(decode_utf8("\x80x\xe2\x82"), (std::wstring{0xfffd, L'x', 0xfffd, 0xfffd}));
    // c0 af would be a two-byte form of the slash, 0x2f. Each of its bytes gives one replacement
    // character.
    EXPECT_EQ(decode_utf8("\xc0\xaf"), (std::wstring{0xfffd, 0xfffd}));
    EXPECT_EQ(decode_utf8("abc", 2), L"ab");
}

namespace {

// Answers null when the font cannot be made, so callers check before use. At 72 dots per inch a
// point is a pixel, and the size is the em in pixels.
std::unique_ptr<TrackedFont> font_of(FontKind kind, unsigned size)
{
    FontRequest request;
    request.kind = kind;
    std::unique_ptr<TrackedFont> f(make_font(request));
    if (f) f->font().FaceSize(size, 72);
    return f;
}

}  // namespace

TEST(GlFonts, TrackingScalesEveryAdvanceAndNoKerningApplies)
{
    for (FontKind kind : {FontKind::texture, FontKind::extrude, FontKind::outline}) {
        const unsigned size = kind == FontKind::texture ? 9 : 1;
        std::unique_ptr<TrackedFont> f = font_of(kind, size);
        ASSERT_TRUE(f);
        FTFont &font = f->font();
        const float a = font.Advance("A"), v = font.Advance("V");
        ASSERT_GT(a, 0);
        // The pair kerned in the face is laid out as its two glyphs.
        EXPECT_FLOAT_EQ(font.Advance("AV"), a + v);
        // With tracking 0 the glyphs all stand on one spot, and the width of the string is 0.
        f->set_tracking(0);
        EXPECT_EQ(font.Advance("AVA"), 0);
        f->set_tracking(2);
        EXPECT_FLOAT_EQ(font.Advance("AV"), 2 * (a + v));
        // Back to the tracking at which a was measured, or the comparison below would mix two
        // scales.
        f->set_tracking(1);
        // A character beyond U+FFFF is its own glyph, not the one of its low 16 bits.
        EXPECT_NE(font.Advance(L"\U00010041"), a);
    }
}

TEST(GlFonts, FacesOfSizeOneKeepTheirMetricsAndOutlines)
{
    std::unique_ptr<TrackedFont> f = font_of(FontKind::extrude, 1);
    ASSERT_TRUE(f);
    FTFont &font = f->font();
    // Liberation Sans: 2048 units to the em, ascent 1854, descent -434, line gap 67.
    EXPECT_NEAR(font.Ascender(), 1854.0 / 2048, 1e-4);
    EXPECT_NEAR(font.Descender(), -434.0 / 2048, 1e-4);
    EXPECT_NEAR(font.LineHeight(), 2355.0 / 2048, 1e-3);
    // 1366 / 2048 is about 0.667. Advances rounded to whole pixels would be 1 at this size, and
    // the tolerance rules that out.
    EXPECT_NEAR(font.Advance("A"), 1366.0 / 2048, 1e-4);
    // "O" stands on the baseline, about as high as the capitals.
    const FTBBox o = font.BBox("O");
    // Round letters reach slightly past the baseline and the capital height, so the tolerance is
    // wider than for the metrics.
    EXPECT_NEAR(o.Lower().Y(), 0, 0.03);
    EXPECT_NEAR(o.Upper().Y(), 1409.0 / 2048, 0.03);
    EXPECT_GT(o.Upper().X() - o.Lower().X(), 0.6);
    // A blank has no outline.
    const FTBBox blank = font.BBox(" ");
    EXPECT_EQ(blank.Upper().X() - blank.Lower().X(), 0);
}
