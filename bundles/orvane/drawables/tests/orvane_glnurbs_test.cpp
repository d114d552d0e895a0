// The NURBS surface: its defaults and random net, knots for open and closed directions,
// the order checks, surfaces through and between known control points, weights, the
// parallel evaluation against the single one, matrix output, and a surface with its
// control net drawn into a matrix on the private X server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_mesh_test_support.h"
#include "tzl_glnurbs.h"

using namespace drawtest;
using meshtest::Matrix;
using meshtest::NamedMatrixOf;

namespace {

// Drives a NURBS surface object through its attributes and messages and reads the results back
// from its fields, its vertex chunk and the captured console. The fixture owns one object; a test
// sets order, closure, grid size or net, then has to evaluate the surface with nurbs_calc_surface
// or a draw before the chunk's vertices mean anything. The dirty field is the shared state that
// tells whether the surface is due for evaluation, so several tests clear it by hand and watch who
// sets it again. The last test goes through a render object instead and judges pixels.
struct Nurbs {
    t_tzl_gl_nurbs *x;
    explicit Nurbs(const char *dest = "")
    {
        EXPECT_EQ(tzl_gl_nurbs_init(), 0);
        atom a;
        atom_setsym(&a, S(dest));
        x = static_cast<t_tzl_gl_nurbs *>(tzl_object_new(S("tzl_gl_nurbs"), (void *)1L, &a));
        // gtest's fatal ASSERT macros cannot be used in a constructor, so a failed creation is
        // recorded with EXPECT.
        EXPECT_NE(x, nullptr);
    }
    ~Nurbs() { tzl_object_free(x); }
    // The destructor frees x, so a copy would free the same object twice.
    Nurbs(const Nurbs &) = delete;
    Nurbs &operator=(const Nurbs &) = delete;
    void set(const char *attr, std::vector<long> v)
    {
        // The vector's length is the value count, so {1} sends one value. What a single value
        // means is up to the attribute: order applies it to both directions, while closed takes it
        // for the first and opens the second.
        tzl_attr_setlong_array(x, S(attr), (long)v.size(), v.data());
    }
    std::vector<long> get(const char *attr)
    {
        // The result is cut to the count the getter returns, so an attribute that reports fewer
        // than two values fails the comparison by its length. A negative count becomes an empty
        // vector.
        long v[2] = {-1, -1};
        const long n = tzl_attr_getlong_array(x, S(attr), 2, v);
        return std::vector<long>(v, v + std::max(n, 0L));
    }
    // The control net from a registered matrix, as the message would give it.
    void net(const char *name)
    {
        atom a;
        atom_setsym(&a, S(name));
        tzl_gl_nurbs_ctlmatrix(x, S("ctlmatrix"), 1, &a);
    }
    // A vertex is 12 consecutive floats: position from 0, texture coordinates from 3, normal from
    // 5 and colour from 8. Tests add these offsets to the returned pointer.
    const float *vertex(long c, long r) { return vertex_at(x->chunk, c, r); }
    std::vector<double> knots(int d)
    {
        const long n = x->count[d], k = x->order[d];
        // The order field holds the attribute's value plus one. With 4 points and order 3, k is 4:
        // an open direction has 4 + 4 = 8 knots, and a closed one has 4 + 8 - 1 = 11, the extra k
        // - 1 being for the points that are repeated to wrap round.
        const long count = x->closed[d] ? n + 2 * k - 1 : n + k;
        return std::vector<double>(x->knots[d], x->knots[d] + count);
    }
};

// A net whose point (i, j) is (i, j, f(i, j)) and, with four planes, has weight
// w(i, j): stored as homogeneous coordinates, the position times its weight (a weight
// of 0 counting as 1).
void grid_net(Matrix &m, double (*height)(long, long), double (*weight)(long, long) = nullptr)
{
    m.fill([&](long i, long j, long p) {
        const double w = weight ? weight(i, j) : 1.0;
        if (p == 3) return w;
        // The position is multiplied here because plane 3 keeps the weight itself. Point (1, 1) of
        // bumps with weight 50 is stored as (50, 50, -100, 50); with weight 0 it stays (1, 1, -2)
        // and plane 3 holds 0.
        return (p == 0 ? double(i) : p == 1 ? double(j) : height(i, j)) * (w != 0 ? w : 1.0);
    });
}

double flat(long, long)
{
    return 0;
}

// Heights run from -2 to 2. Modulo 5, a step in i adds 2 and a step in j adds 3, so neighbours in
// a row or column differ and a shifted or transposed net shows up; bumps(1, 1) is 10 % 5 - 2 = -2.
double bumps(long i, long j)
{
    return double((i * 7 + j * 3) % 5) - 2;
}

void expect_point(const float *v, double x, double y, double z, const char *what)
{
    EXPECT_NEAR(v[0], x, 1e-5) << what;
    EXPECT_NEAR(v[1], y, 1e-5) << what;
    EXPECT_NEAR(v[2], z, 1e-5) << what;
}

TEST(Nurbs, ANewSurfaceIsBicubicOverARandomNet)
{
    Nurbs n;
    EXPECT_EQ(n.get("order"), (std::vector<long>{3, 3}));
    EXPECT_EQ(n.get("dim"), (std::vector<long>{20, 20}));
    EXPECT_EQ(n.x->dirty, 1);
    EXPECT_EQ(n.knots(0), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    const t_tzl_matrix_info ci = info_of(n.x->ctlmatrix);
    // Both sizes are checked as one number, 4 * 10 + 4. The check is fatal because the loops below
    // read four rows of four points.
    ASSERT_EQ(ci.dim[0] * 10 + ci.dim[1], 44);
    char *control = nullptr;
    tzl_object_method(n.x->ctlmatrix, S("getdata"), &control);
    for (long j = 0; j < 4; ++j)
        for (long i = 0; i < 4; ++i) {
            // The strides count bytes, so the address is worked out on the char pointer before the
            // cast.
            const auto *p =
                reinterpret_cast<const float *>(control + j * ci.dimstride[1] + i * ci.dimstride[0]);
            // Column i starts at i / 3 - 0.5 and is shifted by at most a sixth: column 1 lies
            // between -0.167 and 0, column 2 starts at 0.167. The random columns therefore keep
            // their order.
            EXPECT_GE(p[0], i / 3.0 - 0.5 - 1e-6);
            EXPECT_LE(p[0], i / 3.0 - 0.5 + 0.5 / 3 + 1e-6);
            EXPECT_GE(p[2], -0.5 - 1e-6);
            EXPECT_LE(p[2], 0.5 + 1e-6);
        }
    // The second argument picks the evaluation: 0 for the single one, 1 for the parallel one.
    ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
    // An open surface starts and ends on the corner points of its net.
    auto *first = reinterpret_cast<const float *>(control);
    auto *last = reinterpret_cast<const float *>(control + 3 * ci.dimstride[1] + 3 * ci.dimstride[0]);
    expect_point(n.vertex(0, 0), first[0], first[1], first[2], "first corner");
    expect_point(n.vertex(19, 19), last[0], last[1], last[2], "last corner");
    // Texture coordinates run from (0, 0) at the first corner to (1, 1) at the last.
    EXPECT_EQ(n.vertex(0, 0)[3] + n.vertex(0, 0)[4], 0);
    EXPECT_EQ(n.vertex(19, 19)[3] * n.vertex(19, 19)[4], 1);
    // Equal values change nothing.
    n.x->dirty = 0;
    n.set("order", {3, 3});
    n.set("dim", {20, 20});
    n.set("closed", {0, 0});
    n.set("displaylist", {0});
    EXPECT_EQ(n.x->dirty, 0);
    float colour[4] = {};
    ASSERT_EQ(tzl_attr_getfloat_array(n.x, S("color"), 4, colour), 4);
    EXPECT_EQ(std::vector<float>(n.vertex(7, 3) + 8, n.vertex(7, 3) + 12),
              std::vector<float>(colour, colour + 4));
}

TEST(Nurbs, RandMakesANewNetAndBadValuesAreBounded)
{
    Nurbs n;
    ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
    n.x->dirty = 0;
    char *control = nullptr;
    tzl_object_method(n.x->ctlmatrix, S("getdata"), &control);
    // The values are copied because the comparison after rand reads through the same pointer: the
    // new net is expected in the same storage.
    const std::vector<float> before(reinterpret_cast<float *>(control),
                                    reinterpret_cast<float *>(control) + 48);
    tzl_object_method_typed(n.x, S("rand"), 0, nullptr, nullptr);
    EXPECT_EQ(n.x->dirty, 1);
    EXPECT_NE(std::vector<float>(reinterpret_cast<float *>(control), reinterpret_cast<float *>(control) + 48),
              before);
    // An order beyond any net is bounded, and a net of one row is refused by its order.
    n.set("order", {100000, 2});
    EXPECT_EQ(n.get("order"), (std::vector<long>{255, 2}));
    NamedMatrixOf row("nurbs_test_row", "char", 3, 5, 1);
    n.net("nurbs_test_row");
    EXPECT_EQ(n.x->count[0] * 10 + n.x->count[1], 51);
    // Order 1 needs two points in each direction. The five columns suffice but the single row does
    // not, so the evaluation fails and posts one message.
    n.set("order", {1});
    ConsoleCapture console;
    EXPECT_EQ(nurbs_calc_surface(n.x, 1), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"tzl.gl.nurbs: requires order <= number of control points"});
}

TEST(Nurbs, KnotsForEachOrderAndClosure)
{
    // An empty closed list leaves that attribute at its default, both directions open.
    struct Case {
        std::vector<long> order, closed;
        std::vector<double> u, v;
    };
    // All cases use the default net of 4 by 4 points. An open direction repeats its end knots
    // order + 1 times: order 2 gives three 0s, one inner knot at 1 and three 2s. A closed
    // direction has evenly spaced knots without repeats, 0 to 10 for order 3.
    const Case cases[] = {
        {{2}, {}, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 0, 1, 2, 2, 2}},
        {{1, 3}, {}, {0, 0, 1, 2, 3, 3}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {{3}, {1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {{1}, {0, 1}, {0, 0, 1, 2, 3, 3}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        Nurbs n;
        n.set("order", c.order);
        if (!c.closed.empty()) n.set("closed", c.closed);
        EXPECT_EQ(n.knots(0), c.u);
        EXPECT_EQ(n.knots(1), c.v);
    }
    Nurbs n;
    n.set("closed", {1});
    EXPECT_EQ(n.get("closed"), (std::vector<long>{1, 0}));
    tzl_object_method_typed(n.x, S("closed"), 0, nullptr, nullptr);
    EXPECT_EQ(n.get("closed"), (std::vector<long>{0, 0})) << "no value opens both";
    // The lower limits are two vertices and order 1 per direction.
    n.set("dim", {1, 1});
    EXPECT_EQ(n.get("dim"), (std::vector<long>{2, 2}));
    n.set("order", {0});
    EXPECT_EQ(n.get("order"), (std::vector<long>{1, 1}));
}

TEST(Nurbs, AnOrderTheNetCannotCarryIsRefusedAndTheSurfaceStays)
{
    // Four points carry order 3 at most, so 4 is the first value refused.
    for (long order : {4L, 5L}) {
        SCOPED_TRACE(order);
        Nurbs n;
        ASSERT_EQ(nurbs_calc_surface(n.x, 1), 0);
        // A copy of one whole vertex from a successful evaluation, to show that the refused one
        // leaves the chunk's contents alone.
        const std::vector<float> before(n.vertex(5, 5), n.vertex(5, 5) + 12);
        n.set("order", {order});
        ConsoleCapture console;
        EXPECT_EQ(nurbs_calc_surface(n.x, 1), TZL_ERR_GENERIC);
        EXPECT_EQ(console.texts(),
                  std::vector<std::string>{"tzl.gl.nurbs: requires order <= number of control points"});
        EXPECT_EQ(std::vector<float>(n.vertex(5, 5), n.vertex(5, 5) + 12), before);
    }
}

TEST(Nurbs, BilinearPatchesRunThroughTheControlPoints)
{
    NamedMatrixOf net("nurbs_test_net", "float32", 3, 4, 3);
    grid_net(net, bumps);
    Nurbs n;
    n.net("nurbs_test_net");
    EXPECT_EQ(n.x->count[0] * 10 + n.x->count[1], 43);
    n.set("order", {1});
    // The grid has as many vertices as the net has points, so at order 1 the samples fall exactly
    // on the knots 0, 1, 2, 3 and each vertex meets a control point.
    n.set("dim", {4, 3});
    ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
    for (long j = 0; j < 3; ++j)
        for (long i = 0; i < 4; ++i) expect_point(n.vertex(i, j), i, j, bumps(i, j), "a control point");
    // Half way between points the surface is their mean, and faces against +z on a
    // flat net.
    grid_net(net, flat);
    n.net("nurbs_test_net");
    n.set("order", {1});
    // Seven columns over a width of 3 and five rows over a height of 2 both give steps of 0.5, so
    // vertex (1, 1) is at (0.5, 0.5) and vertex (3, 2) at (1.5, 1).
    n.set("dim", {7, 5});
    ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
    expect_point(n.vertex(1, 1), 0.5, 0.5, 0, "between");
    const float *v = n.vertex(3, 2);
    EXPECT_NEAR(v[5], 0, 1e-6);
    EXPECT_NEAR(v[6], 0, 1e-6);
    // On this net S_u points along +x and S_v along +y, and y cross x is -z. The bound of -0.1
    // checks the direction and that the normal is not zero, without fixing its length.
    EXPECT_LT(v[7], -0.1) << "the normal S_v x S_u";
    // Its bounds are those of the surface's positions.
    tzl_attr_setlong(n.x, S("boundcalc"), 1);
    EXPECT_EQ(tzl_ob3d_calcbounds(n.x, n.x->chunk, nullptr), 0);
    float bounds[6] = {};
    ASSERT_EQ(tzl_attr_getfloat_array(n.x, S("bounds"), 6, bounds), 6);
    // The minimum corner comes first, then the maximum.
    EXPECT_EQ(std::vector<float>(bounds, bounds + 6), (std::vector<float>{0, 0, 0, 3, 2, 0}));
    // A name that finds nothing, or no matrix, leaves the net.
    ConsoleCapture console;
    n.net("nurbs_test_nothing");
    EXPECT_EQ(n.x->count[0], 4);
    EXPECT_TRUE(console.texts().empty());
}

TEST(Nurbs, WeightsPullTheSurfaceAndZeroCountsAsOne)
{
    NamedMatrixOf plain("nurbs_test_plain", "float32", 3, 4, 4), zero("nurbs_test_zero", "float32", 4, 4, 4),
        heavy("nurbs_test_heavy", "float32", 4, 4, 4);
    grid_net(plain, bumps);
    grid_net(zero, bumps, [](long, long) { return 0.0; });
    grid_net(heavy, bumps, [](long i, long j) { return i == 1 && j == 1 ? 50.0 : 1.0; });
    std::vector<std::vector<float>> surfaces;
    for (const char *name : {"nurbs_test_plain", "nurbs_test_zero", "nurbs_test_heavy"}) {
        Nurbs n;
        n.net(name);
        ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
        // Eight floats take in position, texture coordinates and normal and leave out the colour.
        surfaces.emplace_back(n.vertex(8, 8), n.vertex(8, 8) + 8);
    }
    EXPECT_EQ(surfaces[0], surfaces[1]);
    // Cell (8, 8) of 20 lies between the points 1 and 2: the heavy weight draws it to
    // (1, 1).
    const double d_plain = std::hypot(surfaces[0][0] - 1, surfaces[0][1] - 1);
    const double d_heavy = std::hypot(surfaces[2][0] - 1, surfaces[2][1] - 1);
    EXPECT_LT(d_heavy, d_plain * 0.5);
}

TEST(Nurbs, TheParallelEvaluationIsTheSingleOne)
{
    for (std::vector<long> closed : {std::vector<long>{0, 0}, std::vector<long>{1, 1}}) {
        Nurbs n;
        n.set("dim", {100, 100});
        n.set("closed", closed);
        ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
        std::vector<float> single(n.vertex(0, 0), n.vertex(0, 0) + 100 * 100 * 12);
        // Without clearing, a parallel pass that skipped some vertices would still match through
        // the values left by the single pass. The comparison is exact, so both paths have to
        // produce the same floats.
        std::fill(const_cast<float *>(n.vertex(0, 0)), const_cast<float *>(n.vertex(0, 0)) + 100 * 100 * 12,
                  0.f);
        ASSERT_EQ(nurbs_calc_surface(n.x, 1), 0);
        EXPECT_EQ(std::vector<float>(n.vertex(0, 0), n.vertex(0, 0) + 100 * 100 * 12), single);
    }
}

TEST(Nurbs, AClosedDirectionWraps)
{
    Nurbs n;
    n.set("closed", {1, 0});
    n.set("dim", {9, 5});
    ASSERT_EQ(nurbs_calc_surface(n.x, 0), 0);
    for (long r = 0; r < 5; ++r) {
        // Columns 0 and 8 are the first and last of nine. In the closed direction they are the
        // same place on the surface, in every row.
        const float *a = n.vertex(0, r), *b = n.vertex(8, r);
        expect_point(b, a[0], a[1], a[2], "the seam");
    }
}

TEST(Nurbs, MatrixOutputSendsTheChunk)
{
    Nurbs n;
    Listener listener(n.x);
    tzl_attr_setlong(n.x, S("matrixoutput"), 1);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    tzl_attr_setfloat_array(n.x, S("color"), 4, colour);
    // The surface is new and still dirty, so the draw evaluates it before sending and leaves dirty
    // at 0. The matrix goes to the listener, so no render context is set up here.
    EXPECT_EQ(tzl_gl_nurbs_draw(n.x), 0);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], std::string("tzl_matrix ") + n.x->chunk->vertex_name->name + " quad_grid");
    EXPECT_EQ(std::vector<float>(n.vertex(19, 0) + 8, n.vertex(19, 0) + 12),
              std::vector<float>(colour, colour + 4));
    EXPECT_EQ(n.x->dirty, 0);
}

struct GuiNurbs : RenderedFrames {};

TEST_F(GuiNurbs, ASurfaceAndItsControlNetDraw)
{
    destination("nurbs_frame", 64, 64);
    NamedMatrixOf net("nurbs_frame_net", "float32", 3, 4, 4);
    // The points are spread evenly from -0.5 to 0.5 in the plane z = 0, which leaves a margin
    // round the surface: pixel (4, 4) stays unlit.
    net.fill([](long i, long j, long p) { return p == 0 ? i / 3.0 - 0.5 : p == 1 ? j / 3.0 - 0.5 : 0.0; });
    Nurbs n("nurbs_frame");
    n.net("nurbs_frame_net");
    const float green[4] = {0, 1, 0, 1};
    tzl_attr_setfloat_array(n.x, S("color"), 4, green);
    n.set("displaylist", {1});
    frame();
    picture("nurbs_surface.png");
    // With displaylist on, drawing a frame has to leave a compiled list behind.
    EXPECT_NE(n.x->list, 0);
    EXPECT_GT(rgb(32, 32)[1], 200);
    EXPECT_GT(rgb(24, 40)[1], 200);
    EXPECT_FALSE(lit(4, 4));
    tzl_attr_setlong(n.x, S("ctlshow"), 1);
    n.set("displaylist", {0});
    frame();
    picture("nurbs_control_net.png");
    // The net's middle lines run through a third of the way in.
    long red = 0;
    // Row 32 crosses the net's lines that run up the picture. Asking for strong red with little
    // green keeps the green surface itself out of the count.
    for (long x = 0; x < 64; ++x) red += rgb(x, 32)[0] > 200 && rgb(x, 32)[1] < 50;
    EXPECT_GT(red, 0) << "the net's lines";
    // A closing destination takes its display list with it: the handle returns to 0 and dirty asks
    // for a fresh evaluation.
    tzl_object_method(n.x, S("dest_closing"));
    EXPECT_EQ(n.x->list, 0);
    EXPECT_EQ(n.x->dirty, 1);
}

}  // namespace
