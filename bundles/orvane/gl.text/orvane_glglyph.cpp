// Glyph geometry of the GL text: contours from outline elements with curves stepped by
// their size, their order and direction for filling, GLU tessellation of glyph faces,
// and the geometry chunks of faces and extruded sides.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>

#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"
#include "bundles/orvane/gl.text/tzl_glfont.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

#ifndef CALLBACK
#define CALLBACK
#endif

namespace tzl_gltext {

namespace {

// Turns path elements into closed point lists and those into drawable geometry.
// contours_from_elements splits the elements at each move, flattens each part with
// contour_from_elements and then fixes the directions by nesting. The resulting contours go to
// tessellate for the faces and to append_side_chunks for the walls, whose normals rely on those
// directions. The append functions write vertices straight into the matrices of new chunks and
// link them to the end of the caller's chain.
constexpr double kPi = 3.14159265358979323846;

// Posts a message for each bad element; bad is an optional counter that callers may leave null.
void bad_path(int *bad)
{
    object_post(nullptr, "tzl.gl.text: bad path data");
    if (bad) ++*bad;
}

// The end point of an element.
bool end_point(const PathElem &e, Point2 &p)
{
    switch (e.type) {
    case PATH_MOVE:
    case PATH_LINE: p = {e.x1, e.y1}; return true;
    case PATH_QUAD: p = {e.x2, e.y2}; return true;
    case PATH_CUBIC: p = {e.x3, e.y3}; return true;
    // An element without an end point, such as a close, leaves the caller's current point
    // unchanged.
    default: return false;
    }
}

Point2 lerp(Point2 a, Point2 b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// De Casteljau's scheme, repeated interpolation between the control points. For (0, 0), (1, 2),
// (2, 0) and t = 0.5 the inner points are (0.5, 1) and (1.5, 1), and the result is (1, 1).
Point2 quadratic(Point2 a, Point2 c, Point2 b, double t)
{
    return lerp(lerp(a, c, t), lerp(c, b, t), t);
}

Point2 cubic_bezier(Point2 a, Point2 c1, Point2 c2, Point2 b, double t)
{
    const Point2 ab = lerp(a, c1, t), bc = lerp(c1, c2, t), cd = lerp(c2, b, t);
    return lerp(lerp(ab, bc, t), lerp(bc, cd, t), t);
}

double distance(Point2 a, Point2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Adds a point unless it repeats the last one or the first one.
void add_point(std::vector<Point2> &pts, Point2 p)
{
    if (pts.empty()) {
        pts.push_back(p);
        return;
    }
    const Point2 &last = pts.back(), &first = pts.front();
    // Comparison is exact. Dropping a repeat of the first point keeps the contour implicitly
    // closed, so no zero-length edge appears between the last point and the first.
    if ((p.x != last.x || p.y != last.y) && (p.x != first.x || p.y != first.y)) pts.push_back(p);
}

template <typename Curve>
void add_curve(std::vector<Point2> &pts, double precision, Point2 start, Curve at)
{
    // The distance from the start to the curve's midpoint stands for its size, so bigger curves
    // get more points.
    const int n = curve_steps(precision, distance(start, at(0.5)));
    // The end, t = 1, is left to the caller, which adds it exactly. With n = 3 the samples are 0,
    // 0.25, 0.5 and 0.75; the first repeats the start and is normally dropped by add_point.
    for (int i = 0; i <= n; ++i) add_point(pts, at(double(i) / (n + 1)));
}

// Whether a point lies inside a closed contour (even-odd crossings of a ray to +x).
bool inside(const Contour &c, Point2 p)
{
    bool in = false;
    const size_t n = c.points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2 &a = c.points[i], &b = c.points[j];
        // An edge counts when exactly one end lies above p. A corner shared by two edges is thus
        // not counted twice on the way through, and horizontal edges drop out before the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

}  // namespace

// Truncates and makes the count odd, so that add_curve divides by an even number and hits the
// midpoint. With precision 1, a distance of 0.07 gives 4.48, then 4, then 5; zero, negative or
// non-finite input gives 1. The cap is applied before the conversion to long, which therefore
// can't overflow.
int curve_steps(double precision, double d)
{
    const double raw = precision * 64.0 * d;
    long n = std::isfinite(raw) && raw > 0 ? (raw >= kMaxCurveSteps ? kMaxCurveSteps : (long)raw) : 0;
    return int(n | 1);
}

// Flattens one contour. The direction flag is worked out from the points kept, after repeats are
// gone.
Contour contour_from_elements(const PathElem *elems, size_t count, double precision, int *bad)
{
    Contour c;
    // A close element at the end belongs to no point.
    if (count > 0 && elems[count - 1].type == PATH_CLOSE) --count;
    Point2 prev{};
    bool have_prev = false;
    for (size_t i = 0; i < count; ++i) {
        const PathElem &e = elems[i];
        // Without an earlier end point, drawing starts from the origin.
        const Point2 p0 = have_prev ? prev : Point2{};
        switch (e.type) {
        // A move adds no point itself; the drawing element after it adds the start. A move with
        // nothing behind it thus leaves an empty contour, which contours_from_elements drops.
        case PATH_MOVE: break;
        case PATH_LINE:
            if (i > 0 && elems[i - 1].type == PATH_MOVE) add_point(c.points, p0);
            add_point(c.points, {e.x1, e.y1});
            break;
        case PATH_QUAD: {
            const Point2 ctl{e.x1, e.y1}, end{e.x2, e.y2};
            if (i > 0 && elems[i - 1].type == PATH_MOVE) add_point(c.points, p0);
            add_curve(c.points, precision, p0, [&](double t) { return quadratic(p0, ctl, end, t); });
            add_point(c.points, end);
            break;
        }
        case PATH_CUBIC: {
            const Point2 c1{e.x1, e.y1}, c2{e.x2, e.y2}, end{e.x3, e.y3};
            if (i > 0 && elems[i - 1].type == PATH_MOVE) add_point(c.points, p0);
            add_curve(c.points, precision, p0, [&](double t) { return cubic_bezier(p0, c1, c2, end, t); });
            add_point(c.points, end);
            break;
        }
        // A close that isn't the last element ends up here too, as does an unknown type; the
        // element is reported and skipped.
        default: bad_path(bad); break;
        }
        Point2 p;
        if (end_point(e, p)) {
            prev = p;
            have_prev = true;
        }
    }
    // The direction: the sum of the turns from point to point around the contour.
    const size_t n = c.points.size();
    // Each turn is brought into the range above -pi up to pi before it is added. A
    // counter-clockwise square turns four times by pi/2, a sum of 2 pi; clockwise the sum is -2
    // pi. Going on to k = n includes the turn back into the first edge.
    if (n >= 2) {
        double sum = 0;
        auto dir = [&](size_t k) {
            const Point2 &a = c.points[k % n], &b = c.points[(k + 1) % n];
            return std::atan2(b.y - a.y, b.x - a.x);
        };
        double last = dir(0);
        for (size_t k = 1; k <= n; ++k) {
            const double d = dir(k);
            double turn = d - last;
            while (turn > kPi) turn -= 2 * kPi;
            while (turn <= -kPi) turn += 2 * kPi;
            sum += turn;
            last = d;
        }
        c.clockwise = sum < 0;
    }
    return c;
}

std::vector<Contour> contours_from_elements(const std::vector<PathElem> &elems, double precision, int *bad)
{
    std::vector<Contour> out;
    size_t start = 0;
    while (start < elems.size()) {
        // Starting one past start guarantees progress and keeps the opening move in its own part.
        size_t end = start + 1;
        while (end < elems.size() && elems[end].type != PATH_MOVE) ++end;
        Contour c = contour_from_elements(elems.data() + start, end - start, precision, bad);
        if (!c.points.empty()) out.push_back(std::move(c));
        start = end;
    }
    // Parity: how many other contours hold a contour's leftmost point. Outer contours run
    // counter-clockwise, holes clockwise, so that side normals point out of the solid.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].points.size() < 3) continue;
        // A leftmost point is an extreme of its contour, which makes it a good probe for nesting.
        // In a ring the inner contour's point lies within the outer one, parity 1, so it must run
        // clockwise; an island inside the hole has parity 2 and runs like an outer contour.
        const Point2 left = *std::min_element(out[i].points.begin(), out[i].points.end(),
                                              [](Point2 a, Point2 b) { return a.x < b.x; });
        int parity = 0;
        for (size_t j = 0; j < out.size(); ++j)
            if (j != i && out[j].points.size() >= 3 && inside(out[j], left)) ++parity;
        const bool want_clockwise = parity & 1;
        // Contours may be reversed while later ones are still being tested, because the crossing
        // count in inside() doesn't depend on direction.
        if (out[i].clockwise != want_clockwise) {
            // A, B, C, D becomes D, C, B, A, and the rotation then makes it A, D, C, B.
            std::reverse(out[i].points.begin(), out[i].points.end());
            // Keep the first point first.
            std::rotate(out[i].points.begin(), out[i].points.end() - 1, out[i].points.end());
            out[i].clockwise = want_clockwise;
        }
    }
    return out;
}

namespace {

struct TessState {
    std::vector<FacePiece> pieces;
    // GLU keeps the vertex pointers until the polygon ends, so the storage mustn't move as it
    // grows. A deque keeps its elements in place on push_back; a vector would not.
    std::deque<std::array<double, 3>> storage;
};

void CALLBACK tess_begin(GLenum type, void *data)
{
    static_cast<TessState *>(data)->pieces.push_back({type, {}});
}

void CALLBACK tess_vertex(void *vertex, void *data)
{
    auto *s = static_cast<TessState *>(data);
    const double *v = static_cast<const double *>(vertex);
    // Vertices belong to the piece opened by the latest begin. The z is dropped, and the faces get
    // theirs when they are emitted.
    if (!s->pieces.empty()) s->pieces.back().points.push_back({v[0], v[1]});
}

// GLU calls this where contours cross or points merge and a new vertex is needed. The position is
// enough, as nothing else is stored per vertex, so the weights go unused.
void CALLBACK tess_combine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data)
{
    auto *s = static_cast<TessState *>(data);
    s->storage.push_back({coords[0], coords[1], coords[2]});
    *out = s->storage.back().data();
}

void CALLBACK tess_end(void *) {}

void CALLBACK tess_error(GLenum, void *) {}

}  // namespace

// Fills the contours and returns triangles, strips and fans; normal_sign picks the side they face.
// Null from gluNewTess gives an empty result.
std::vector<FacePiece> tessellate(const std::vector<Contour> &contours, int normal_sign)
{
    TessState state;
    GLUtesselator *tess = gluNewTess();
    if (!tess) return {};
    using Fn = void(CALLBACK *)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(tess_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(tess_vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(tess_combine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(tess_end));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(tess_error));
    // The odd rule cuts holes by overlap alone, so the fill doesn't depend on the direction of the
    // contours.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // All input lies in the plane z = 0, so the normal is given rather than computed; its sign
    // sets the winding of the triangles.
    gluTessNormal(tess, 0, 0, normal_sign >= 0 ? 1 : -1);
    gluTessBeginPolygon(tess, &state);
    for (const Contour &c : contours) {
        if (c.points.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const Point2 &p : c.points) {
            state.storage.push_back({p.x, p.y, 0});
            // The same pointer serves as the position GLU reads and as the data it hands back to
            // tess_vertex.
            gluTessVertex(tess, state.storage.back().data(), state.storage.back().data());
        }
        gluTessEndContour(tess);
    }
    // GLU may hold back its output until this call, so state has to live, and its pieces be read,
    // after it.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return std::move(state.pieces);
}

namespace {

// A chunk of 8 planes with n vertices, its vertex cells reached through `cells`; null
// (after the message) when it cannot be made.
tzl_glchunk *new_chunk(const char *primitive, long n, float **cells, long *stride)
{
    // Eight planes cover position, texture coordinates and normal; zero indices means that
    // vertices are used in order.
    tzl_glchunk *chunk = tzl_glchunk_new(gensym(primitive), 8, (int32_t)n, 0);
    if (!chunk) {
        object_post(nullptr, "tzl.gl.text3d: couldn't make chunk");
        return nullptr;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(chunk->vertex_matrix, gensym("getinfo"), &info);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, gensym("getdata"), &data);
    // One cell needs 8 floats of 4 bytes, 32 in all. The stride may be larger, so callers step by
    // it and not by 8.
    if (!data || info.dimstride[0] < 32) {
        object_post(nullptr, "tzl.gl.text3d: chunk too small?!");
        // The chunk isn't in a chain yet, so it must be freed here.
        tzl_glchunk_delete(chunk);
        return nullptr;
    }
    *cells = reinterpret_cast<float *>(data);
    *stride = info.dimstride[0] / (long)sizeof(float);
    return chunk;
}

void put_vertex(float *cell, double x, double y, double z, double nx, double ny, double nz)
{
    // The order follows the chunk's planes: position in 0-2, x and y again as texture coordinates
    // in 3-4, normal in 5-7.
    const float v[8] = {(float)x, (float)y, (float)z, (float)x, (float)y, (float)nx, (float)ny, (float)nz};
    std::memcpy(cell, v, sizeof v);
}

// Walks to the tail, which keeps the order of creation, and hands the chunk over to the chain. An
// empty chain gets it as its head.
void append(tzl_glchunk **chain, tzl_glchunk *chunk)
{
    while (*chain) chain = &(*chain)->next;
    *chain = chunk;
}

}  // namespace

// Makes one chunk per non-empty piece, since a chunk holds a single primitive.
void append_face_chunks(tzl_glchunk **chain, const std::vector<FacePiece> &pieces, double z, int normal_sign)
{
    for (const FacePiece &piece : pieces) {
        if (piece.points.empty()) continue;
        const char *primitive = piece.type == GL_TRIANGLE_FAN     ? "tri_fan"
                                : piece.type == GL_TRIANGLE_STRIP ? "tri_strip"
                                                                  : "triangles";
        float *cells = nullptr;
        long stride = 0;
        tzl_glchunk *chunk = new_chunk(primitive, (long)piece.points.size(), &cells, &stride);
        // Chunks appended so far stay in the chain and remain its owner's to free.
        if (!chunk) return;
        for (size_t i = 0; i < piece.points.size(); ++i)
            put_vertex(cells + i * stride, piece.points[i].x, piece.points[i].y, z, 0, 0, normal_sign);
        append(chain, chunk);
    }
}

void append_side_chunks(tzl_glchunk **chain, const std::vector<Contour> &contours, double depth)
{
    for (const Contour &c : contours) {
        const size_t n = c.points.size();
        if (n < 2) continue;
        float *cells = nullptr;
        long stride = 0;
        // Two vertices for each point and two more to close the strip: 4 points need 10 cells,
        // matching j from 0 to n below.
        tzl_glchunk *chunk = new_chunk("tri_strip", long(2 * n + 2), &cells, &stride);
        if (!chunk) return;
        for (size_t j = 0; j <= n; ++j) {
            const Point2 &p = c.points[j % n], &before = c.points[(j + n - 1) % n];
            double nx = p.y - before.y, ny = before.x - p.x;
            const double len = std::hypot(nx, ny);
            if (len > 0) {
                nx /= len;
                ny /= len;
            }
            // Even cells hold the front edge at z = 0 and odd cells the back edge at -depth, the
            // alternation a triangle strip needs to form the wall.
            put_vertex(cells + (2 * j) * stride, p.x, p.y, 0, nx, ny, 0);
            put_vertex(cells + (2 * j + 1) * stride, p.x, p.y, -depth, nx, ny, 0);
        }
        append(chain, chunk);
    }
}

}  // namespace tzl_gltext
