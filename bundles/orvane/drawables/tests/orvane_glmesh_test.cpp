// The mesh: defaults and the attributes that shape its caches, the slot conversions
// of arriving matrices, batch layouts, combined matrices, refusals, the colour and
// generation switches, read back through get_cache.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "orvane_drawables_test_support.h"
#include "orvane_mesh_test_support.h"
#include "ruv/mainthread.h"
#include "ruv/qelem.h"
#include "tzl_glmesh.h"

using namespace drawtest;
using namespace meshtest;

namespace {

// Sends matrices to a mesh and inspects its state at each stage, mostly without drawing. A send
// stores a converted copy in matrices[slot] and marks the mesh for a rebuild; the rebuild pours
// the copies into caches[slot], in the vertex order of the draw mode. The same slot number indexes
// both arrays, and input_type holds the slot last addressed. Many tests check the two sides apart,
// since a cache can be empty while its matrix is still held.
TEST(Mesh, DefaultsAndTheCacheModeOnlyChangeOnANewValue)
{
    Mesh m;
    EXPECT_EQ(tzl_attr_getsym(m.x, S("cache_mode")), S("auto"));
    EXPECT_EQ(tzl_attr_getsym(m.x, S("draw_mode")), S("tri_grid"));
    EXPECT_EQ(tzl_attr_getsym(m.x, S("color_mode")), S("position"));
    // Still 0, unresolved, although the attribute already reads auto; it takes a change of symbol
    // to resolve it.
    EXPECT_EQ(m.x->resolved_mode, 0);
    EXPECT_EQ(m.x->grid, 1);
    EXPECT_EQ(m.x->needs_rebuild, 1);
    EXPECT_EQ(m.x->use_color, 1);
    EXPECT_EQ(m.x->primitive_mode, GL_TRIANGLE_STRIP);
    tzl_attr_setsym(m.x, S("cache_mode"), S("auto"));
    EXPECT_EQ(m.x->resolved_mode, 0) << "the same symbol";
    tzl_attr_setsym(m.x, S("cache_mode"), S("vertexarray"));
    EXPECT_EQ(m.x->resolved_mode, 3);
    // Now auto is a real change, coming from vertexarray, and resolves to 1, the vertex buffer
    // mode.
    tzl_attr_setsym(m.x, S("cache_mode"), S("auto"));
    EXPECT_EQ(m.x->resolved_mode, 1);
    tzl_attr_setsym(m.x, S("cache_mode"), S("dl"));
    EXPECT_EQ(m.x->resolved_mode, 2);
    // The numbers are the GL primitive constants, so quad_grid gives 8, the quad strip. An unknown
    // word falls back to 1, which is GL_LINES.
    for (auto [mode, expected] : {std::pair{"points", 0L},
                                  {"line_strip", 3L},
                                  {"quads", 7L},
                                  {"quad_grid", 8L},
                                  {"triangle_strip_adjacency", 13L},
                                  {"blob", 1L}})
        EXPECT_EQ(tzl_gl_mesh_enumtype_from_sym(S(mode)), expected) << mode;
}

// A matrix sent to a slot: the owned copy's type and planes, the cache's GL type.
struct SlotCase {
    const char *message, *type;
    long planes;
    // Type and planes of the mesh's own copy, which may differ from what was sent.
    const char *owned_type;
    long owned_planes, datatype;
    // A name to look the cache up by, or null for the index slot, which has none.
    const char *cache;
};
// Each slot limits planes and types in its own way. Positions take two to four planes, so one
// becomes two, and texture coordinates sent with five are cut to four. Char widens to long for
// positions and normals but to float32 for tangents, while colours and indices keep it. Edge flags
// always end up as one long plane, and a generic attribute keeps all six.
const SlotCase kSlotCases[] = {
    {"vertex_matrix", "float32", 3, "float32", 3, GL_FLOAT, "vertex"},
    {"vertex_matrix", "char", 2, "long", 2, GL_INT, "position"},
    {"vertex_matrix", "float64", 1, "float64", 2, GL_DOUBLE, "POSITION"},
    {"texcoord_matrix", "float32", 5, "float32", 4, GL_FLOAT, "texcoord"},
    {"normal_matrix", "char", 3, "long", 3, GL_INT, "normal"},
    {"color_matrix", "char", 4, "char", 4, GL_UNSIGNED_BYTE, "color"},
    {"color_matrix", "float32", 2, "float32", 3, GL_FLOAT, "color"},
    {"edgeflag_matrix", "float32", 2, "long", 1, TZL_GL_MESH_EDGEFLAG_TYPE, "edgeflag"},
    {"tangent_matrix", "char", 3, "float32", 3, GL_FLOAT, "TANGENT"},
    {"bitangent_matrix", "float64", 3, "float64", 3, GL_DOUBLE, "bitangent"},
    {"index_matrix", "float64", 1, "long", 1, GL_UNSIGNED_INT, nullptr},
    {"index_matrix", "char", 1, "char", 1, GL_UNSIGNED_BYTE, nullptr},
    {"vertex_attr_matrix", "long", 6, "long", 6, GL_INT, "VERTEX_ATTR"},
};

TEST(Mesh, EachSlotConvertsItsMatrix)
{
    for (const SlotCase &c : kSlotCases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.type);
        Mesh m;
        Matrix source(c.type, c.planes, 4, 3);
        ASSERT_EQ(m.send(c.message, source), 0);
        // The send leaves its slot number here, so the test need not know which message goes to
        // which slot.
        const long slot = m.x->input_type;
        void *own = m.x->matrices[slot];
        ASSERT_NE(own, nullptr);
        const t_tzl_matrix_info info = info_of(own);
        EXPECT_EQ(info.type, S(c.owned_type));
        EXPECT_EQ(info.planecount, c.owned_planes);
        EXPECT_EQ(m.x->caches[slot]->data_type, c.datatype);
        // Read directly, with no rebuild called: the type and the valid flag are already set by
        // the send.
        EXPECT_EQ(m.x->caches[slot]->valid, 1);
        if (c.cache) {
            EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(m.x, S(c.cache)), m.x->caches[slot]);
        }
    }
}

TEST(Mesh, CacheNamesAreCaseSensitive)
{
    Mesh m;
    EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(m.x, S("color")), m.x->caches[TZL_GL_CACHE_COLOR]);
    EXPECT_EQ(tzl_object_method(m.x, S("get_cache"), S("NORMAL")), m.x->caches[TZL_GL_CACHE_NORMAL]);
    // Upper case works for some names, such as NORMAL above, but not for COLOR, and a capital
    // letter alone does not match either. The index list cannot be reached by name.
    for (const char *none : {"COLOR", "index", "specular", "Vertex"})
        EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(m.x, S(none)), nullptr) << none;
    // A null mesh gives null.
    EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(nullptr, S("color")), nullptr);
}

// How the position cache lays out a matrix under each draw mode.
struct BatchCase {
    const char *draw_mode;
    long w, h;
    // result is what the rebuild returns, size the vertices in one batch, and vertices the total
    // over all batches.
    long result, batches, size, vertices;
};
// A grid makes one strip per pair of rows, so 10 x 10 gives 9 strips of 20, 180 in all. Other
// modes make one batch per row, as 7 x 3 does with 3 of 7, but a single column of 30 becomes one
// batch of 30. A grid with one row succeeds with no batches, while a single cell is an error.
const BatchCase kBatchCases[] = {
    {"tri_grid", 10, 10, 0, 9, 20, 180},
    {"quad_grid", 3, 2, 0, 1, 6, 6},
    {"triangles", 7, 3, 0, 3, 7, 21},
    {"points", 1, 30, 0, 1, 30, 30},
    {"tri_grid", 1, 1, TZL_ERR_GENERIC, 0, 0, 0},
    {"tri_grid", 5, 1, 0, 0, 10, 0},
    {"lines", 30, 1, 0, 1, 30, 30},
};

TEST(Mesh, BatchesFollowTheDrawMode)
{
    for (const BatchCase &c : kBatchCases) {
        SCOPED_TRACE(std::string(c.draw_mode) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        Mesh m;
        tzl_attr_setsym(m.x, S("draw_mode"), S(c.draw_mode));
        Matrix pos("float32", 3, c.w, c.h);
        // Each value spells its cell: hundreds for the column, tens for the row, units for the
        // plane. A float read back from the cache therefore tells where it came from.
        pos.fill([](long i, long j, long p) { return float(i * 100 + j * 10 + p); });
        m.send("vertex_matrix", pos);
        EXPECT_EQ(tzl_gl_mesh_rebuild(m.x), c.result);
        // After a failed rebuild there is no layout to compare.
        if (c.result) continue;
        const tzl_gl_cache *v = m.cache("vertex");
        EXPECT_EQ(v->batch_count, c.batches);
        EXPECT_EQ(v->batch_size, c.size);
        EXPECT_EQ(v->vertex_count, c.vertices);
        EXPECT_EQ(v->valid, c.vertices > 0);
        if (c.vertices < 3) continue;
        // The second vertex: the next row's cell in a grid, else the next along.
        const float *f = static_cast<const float *>(v->data);
        const bool grid = m.x->grid;
        // f[3] is the first component of the second vertex. It reads 10 for cell (0,1), the next
        // row, and 100 for cell (1,0), the next column; a matrix one cell wide can only go on to
        // the next row.
        const float second = grid ? 10 : (c.w == 1 ? 10 : 100);
        EXPECT_EQ(f[3], second);
    }
}

TEST(Mesh, AFillThatGaveNoVerticesIsPouredAgainUnderAnotherDrawMode)
{
    Mesh m;
    Matrix pos("float32", 3, 5, 1);
    m.send("vertex_matrix", pos);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("vertex")->vertex_count, 0);
    // No matrix is sent again: the five vertices come from the copy the mesh kept. An empty cache
    // must therefore not be taken to mean that there is nothing to pour.
    tzl_attr_setsym(m.x, S("draw_mode"), S("points"));
    EXPECT_EQ(m.cache("vertex")->vertex_count, 5);
    EXPECT_EQ(m.cache("vertex")->valid, 1);
}

TEST(Mesh, CombinedMatricesSplitByTheirPlanes)
{
    struct Case {
        long planes;
        std::vector<const char *> filled, empty;
    };
    // Planes are shared out in order: 3 for position, 2 for texture, 3 for normal, 4 for colour, 1
    // for edge flag, so the groups are complete at 3, 5, 8, 12 and 13. A group that is not
    // complete stays empty: of 7 planes, the last two are too few for a normal. With 17 planes
    // nothing is filled, yet neither the send nor the rebuild reports an error.
    const Case cases[] = {
        {4, {"vertex"}, {"texcoord", "normal", "color", "edgeflag"}},
        {7, {"vertex", "texcoord"}, {"normal", "color"}},
        {12, {"vertex", "texcoord", "normal", "color"}, {"edgeflag"}},
        {13, {"vertex", "texcoord", "normal", "color", "edgeflag"}, {}},
        {17, {}, {"vertex", "texcoord", "normal", "color", "edgeflag"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.planes);
        Mesh m;
        Matrix chunk("float32", c.planes, 3, 2);
        chunk.fill([](long i, long j, long p) {
            // Plane 12 is the edge flag, above zero in column 1 only. The other planes encode
            // plane, column and row in one number.
            return p == 12 ? (i == 1 ? 0.5f : -1.f) : float(p + 10 * i + 100 * j);
        });
        ASSERT_EQ(m.send("vertex_matrix", chunk), 0);
        // The send only marks the work; the caches are filled by the rebuild.
        EXPECT_EQ(m.x->needs_rebuild, 1);
        ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
        for (const char *name : c.filled) {
            const tzl_gl_cache *k = m.cache(name);
            EXPECT_EQ(k->valid, 1) << name;
            EXPECT_EQ(k->vertex_count, 6) << name;
        }
        for (const char *name : c.empty) EXPECT_EQ(m.cache(name)->valid, 0) << name;
        if (c.planes < 12 || c.planes > 16) continue;
        // Vertex 3 of the strip is cell (1, 1): the colour holds planes 8-11 of it.
        const float *col = static_cast<const float *>(m.cache("color")->data) + 3 * 4;
        // Cell (1,1) holds 110 plus the plane, so planes 8 to 11 read 118 to 121, and the normal,
        // which starts at plane 5, reads 115.
        EXPECT_EQ(std::vector<float>(col, col + 4), (std::vector<float>{118, 119, 120, 121}));
        const float *nor = static_cast<const float *>(m.cache("normal")->data) + 3 * 3;
        EXPECT_EQ(nor[0], 115);
        EXPECT_EQ(m.cache("color")->data_type, GL_FLOAT);
        if (c.planes < 13) continue;
        // The edge flag goes in as bytes, 1 where the value is above 0.
        const tzl_gl_cache *e = m.cache("edgeflag");
        EXPECT_EQ(e->data_type, TZL_GL_MESH_EDGEFLAG_TYPE);
        const auto *flags = static_cast<const uint8_t *>(e->data);
        // The strip visits columns 0, 0, 1, 1, 2, 2, so only its middle pair is set.
        EXPECT_EQ(std::vector<int>(flags, flags + 6), (std::vector<int>{0, 0, 1, 1, 0, 0}));
    }
}

TEST(Mesh, AttributesOfAnEarlierCombinedMatrixGoWithIt)
{
    Mesh m;
    Matrix chunk("float32", 13, 3, 3), fewer("float32", 7, 4, 4), plain("float32", 3, 5, 5),
        colour("char", 4, 5, 5);
    m.send("vertex_matrix", chunk);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("edgeflag")->valid, 1);
    m.send("vertex_matrix", fewer);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    // Four columns and four rows give 2 * 4 * 3 = 24.
    EXPECT_EQ(m.cache("texcoord")->vertex_count, 24);
    for (const char *gone : {"normal", "color", "edgeflag"}) EXPECT_EQ(m.cache(gone)->valid, 0) << gone;
    // A plain position matrix keeps a colour matrix of its own.
    m.send("color_matrix", colour);
    m.send("vertex_matrix", plain);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("texcoord")->valid, 0);
    EXPECT_EQ(m.cache("color")->vertex_count, 40);
    EXPECT_EQ(m.cache("vertex")->vertex_count, 40);
}

TEST(Mesh, RefusalsSayWhatWentWrong)
{
    Mesh m;
    Matrix pos("float32", 3, 2, 2);
    ConsoleCapture console;
    EXPECT_EQ(m.send("specular_matrix", pos), TZL_ERR_GENERIC);
    EXPECT_EQ(m.send_name("normal_matrix", "mesh_test_nothing_here"), TZL_ERR_GENERIC);
    // The plain tzl_matrix message goes to whatever slot input_type names, and slot 12 has no
    // cache.
    tzl_attr_setlong(m.x, S("input_type"), 12);
    EXPECT_EQ(m.send("tzl_matrix", pos), TZL_ERR_INVALID_PTR);
    tzl_attr_setsym(m.x, S("color_mode"), S("index"));
    // A refused mode leaves the earlier one in force.
    EXPECT_EQ(tzl_attr_getsym(m.x, S("color_mode")), S("position"));
    atom none;
    // An integer where a name should be is ignored: the result is 0 and nothing is added to the
    // console list below.
    atom_setlong(&none, 3);
    EXPECT_EQ(tzl_gl_mesh_tzl_matrix(m.x, S("vertex_matrix"), 1, &none), 0) << "no name: nothing";
    Mesh other;
    // The atom does hold an object this time, but a mesh, and it gets the same message as an
    // unknown name.
    atom_setobj(&none, other.x);
    EXPECT_EQ(tzl_gl_mesh_tzl_matrix(m.x, S("vertex_matrix"), 1, &none), TZL_ERR_GENERIC) << "not a matrix";
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "tzl.gl.mesh: specular matrix currently unsupported",
                                   "tzl.gl.mesh: couldn't get matrix object!",
                                   "tzl.gl.mesh: no cache associated with given input type!",
                                   "tzl.gl.mesh: invalid color mode: 'index'",
                                   "tzl.gl.mesh: couldn't get matrix object!",
                               }));
    // The word before the name, and a registered matrix.
    NamedMatrixOf named("mesh_test_named", "float32", 3, 4, 4);
    atom words[2];
    atom_setsym(words, S("tzl_matrix"));
    atom_setsym(words + 1, S("mesh_test_named"));
    EXPECT_EQ(tzl_gl_mesh_tzl_matrix(m.x, S("vertex_matrix"), 2, words), 0);
    // The named message sets the slot back to 0, from the 12 set above.
    EXPECT_EQ(m.x->input_type, 0);
    EXPECT_EQ(info_of(m.x->matrices[0]).dim[0], 4);
}

TEST(Mesh, EmptyAndUnnumberedPositionsDrawNothingAndBreakNothing)
{
    Mesh m;
    tzl_attr_setlong(m.x, S("auto_normals"), 1);
    tzl_attr_setlong(m.x, S("auto_tangents"), 1);
    Matrix empty("float32", 3, 0, 0);
    // An empty matrix is accepted on arrival; it is the rebuild and the draw that report the lack
    // of data.
    EXPECT_EQ(m.send("vertex_matrix", empty), 0);
    EXPECT_EQ(tzl_gl_mesh_rebuild(m.x), TZL_ERR_INVALID_PTR) << "no data";
    EXPECT_EQ(tzl_gl_mesh_draw(m.x), TZL_ERR_INVALID_PTR);
    Matrix nan("float64", 3, 4, 4);
    // Column 2 is not a number in every plane, so the normals beside it cannot be real directions.
    // The vertices are still poured and counted, 2 * 4 * 3 = 24 for positions and normals alike.
    nan.fill([](long i, long, long) { return i == 2 ? std::nan("") : double(i); });
    EXPECT_EQ(m.send("vertex_matrix", nan), 0);
    ConsoleCapture console;
    EXPECT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("vertex")->vertex_count, 24);
    EXPECT_EQ(m.cache("normal")->vertex_count, 24);
    // The tangents fail for want of texture coordinates. One message, and not several, shows that
    // reading the caches after the rebuild did not generate again.
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.mesh: failed to auto generate tangents!"});
}

TEST(Mesh, AMatrixFromAnotherThreadArrivesOnTheMainThread)
{
    Mesh m;
    NamedMatrixOf pos("mesh_test_threaded", "float32", 3, 4, 4);
    auto drain = [] {
        // The limit of 1000 ends the loop even if an event keeps putting itself back in the queue.
        for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
        sysqelem_dequeue();
    };
    // Clears what earlier work left queued, so that the second drain delivers this test's message.
    drain();
    std::thread other([&] {
        atom a[2];
        // These atoms live on the other thread's stack and are gone before the queue is drained,
        // so the deferred call cannot depend on them.
        atom_setsym(a, S("tzl_matrix"));
        atom_setsym(a + 1, S("mesh_test_threaded"));
        tzl_object_method_typed(m.x, S("vertex_matrix"), 2, a, nullptr);
    });
    // Joining first means that the message has been queued and nothing else touches the mesh while
    // its slots are read.
    other.join();
    EXPECT_EQ(m.x->matrices[TZL_GL_CACHE_VERTEX], nullptr) << "not yet";
    drain();
    ASSERT_NE(m.x->matrices[TZL_GL_CACHE_VERTEX], nullptr);
    EXPECT_EQ(info_of(m.x->matrices[TZL_GL_CACHE_VERTEX]).dim[0], 4);
}

TEST(Mesh, UseColourZeroDropsTheColours)
{
    Mesh m;
    Matrix pos("float32", 3, 3, 3), colour("char", 4, 3, 3);
    m.send("vertex_matrix", pos);
    m.send("color_matrix", colour);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("color")->valid, 1);
    tzl_attr_setlong(m.x, S("use_color"), 0);
    // The switch takes effect on the colour cache through a rebuild; the held copy is not touched.
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.cache("color")->valid, 0);
    EXPECT_NE(m.x->matrices[TZL_GL_CACHE_COLOR], nullptr) << "the matrix stays";
}

TEST(Mesh, AGenerationSwitchKeepsTheSuppliedMatrixUnpoured)
{
    Mesh m;
    tzl_attr_setsym(m.x, S("draw_mode"), S("triangles"));
    Matrix pos("float32", 3, 3, 1), normals("float32", 3, 3, 1);
    // A triangle at (0,0), (1,0) and (0,1), whose own normal is (0,0,1). The supplied normals
    // point along x, so one reading tells which of the two is in the cache.
    pos.fill([](long i, long, long p) { return p == 0 ? float(i == 1) : p == 1 ? float(i == 2) : 0.f; });
    normals.fill([](long, long, long p) { return p == 0 ? 1.f : 0.f; });
    m.send("vertex_matrix", pos);
    m.send("normal_matrix", normals);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.vec3("normal", 0), (V3{1, 0, 0})) << "supplied";
    tzl_attr_setlong(m.x, S("auto_normals"), 1);
    EXPECT_EQ(m.vec3("normal", 0), (V3{0, 0, 1})) << "generated";
    EXPECT_NE(m.x->matrices[TZL_GL_CACHE_NORMAL], nullptr);
    // Switching off does not bring the supplied normals back, although their matrix is still held;
    // they have to be sent again, as happens below.
    tzl_attr_setlong(m.x, S("auto_normals"), 0);
    EXPECT_EQ(m.cache("normal")->valid, 0) << "empty until a normal matrix comes";
    m.send("normal_matrix", normals);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    EXPECT_EQ(m.vec3("normal", 2), (V3{1, 0, 0}));
}

}  // namespace

namespace {

TEST(Mesh, BoundsComeFromThePositionCache)
{
    Mesh m;
    tzl_attr_setlong(m.x, S("boundcalc"), 1);
    Matrix pos("float32", 3, 3, 2);
    pos.fill([](long i, long j, long p) {
        // The middle cell of the second row has no number in any plane. One such value let into
        // the minimum or maximum could spoil a whole side of the bounds.
        if (i == 1 && j == 1) return std::nan("");
        return p == 0 ? i * 2.0 - 2 : p == 1 ? j * 0.5 : -(i + j) * 1.0;
    });
    m.send("vertex_matrix", pos);
    ConsoleCapture console;
    // No rebuild is called here: the draw itself fills the position cache and works out the
    // bounds.
    EXPECT_EQ(tzl_gl_mesh_draw(m.x), 0);
    EXPECT_TRUE(console.texts(1).empty());
    float bounds[6] = {};
    ASSERT_EQ(tzl_attr_getfloat_array(m.x, S("bounds"), 6, bounds), 6);
    // The three minima come first, then the three maxima. x runs over -2, 0, 2 and y over 0, 0.5,
    // while z is minus column plus row, down to -3 at cell (2,1).
    EXPECT_EQ(std::vector<float>(bounds, bounds + 6), (std::vector<float>{-2, 0, -3, 2, 0.5f, 0}))
        << "the cell of no number takes no part";
}

}  // namespace
