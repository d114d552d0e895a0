// The cube map: faces filled from a panorama and read back from GL, the panorama
// written back out, binding on a unit and putting back what was bound there, and bad
// matrices and edges refused or clamped with a console error.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "ruv/atom.h"
#include "tzl_glcubemap.h"

namespace {

using Argb = std::array<int, 4>;  // alpha, red, green, blue

// Checks the cube map object against GL itself: panoramas painted with known colours go in by
// message, and the result is read back from the face textures or from a panorama written out. The
// fixture makes a root context and one object for each test. Reading a face or a sampling
// parameter goes through GL's current cube map binding, so a test has to bind the object first and
// unbind it after. The geometry test at the end runs without the fixture and calls only the two
// direction functions.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Six colours, one per axis direction of the panorama: +x, -x, +y, -y, +z, -z.
const Argb kAxis[6] = {{255, 200, 0, 0},   {255, 0, 200, 0},   {255, 0, 0, 200},
                       {255, 200, 200, 0}, {255, 0, 200, 200}, {255, 200, 0, 200}};

// The axis colour of a panorama point: the top and bottom quarters look up and down,
// the rest by quarters of longitude (-z in the middle, +x three quarters across).
Argb axisColour(double u, double v)
{
    // In a panorama 32 rows high, cell centres put rows 0 to 7 here (7.5 / 32 = 0.234) and row 8
    // (0.266) already among the sides.
    if (v < 0.25) return kAxis[2];
    if (v > 0.75) return kAxis[3];
    // The +z quarter straddles the seam where the panorama wraps, so it needs both ends: columns 0
    // to 7 and 56 to 63 of 64.
    if (u < 0.125 || u >= 0.875) return kAxis[4];
    if (u < 0.375) return kAxis[1];
    if (u < 0.625) return kAxis[5];
    return kAxis[0];
}

// Writes four bytes into each cell through the matrix's own data pointer, so the matrix must be
// char with at least four planes. The colour function also gets the size, which lets one pattern
// fit any panorama.
void fill(void *matrix, Argb (*colour)(long x, long y, long w, long h))
{
    t_tzl_matrix_info info;
    unsigned char *data = matrixData(matrix, &info);
    for (long y = 0; y < info.dim[1]; ++y)
        for (long x = 0; x < info.dim[0]; ++x) {
            const Argb c = colour(x, y, info.dim[0], info.dim[1]);
            // Steps by the strides the matrix reports, because a row may be longer than its width
            // times four.
            unsigned char *cell = data + y * info.dimstride[1] + x * info.dimstride[0];
            for (int p = 0; p < 4; ++p) cell[p] = static_cast<unsigned char>(c[p]);
        }
}

Argb axisCell(long x, long y, long w, long h)
{
    // Half a cell is added to sample the centre. At 64 columns the border 0.125 then falls between
    // column 7 (0.117) and column 8 (0.133), never on a cell.
    return axisColour((x + 0.5) / w, (y + 0.5) / h);
}

// Blocks of 8 by 8 cells, each of its own colour.
Argb blockCell(long x, long y, long, long)
{
    // A 64 by 32 panorama has bx 0 to 7 and by 0 to 3, so red stays at or below 210 and green at
    // or below 180. Block (2, 1) is {255, 60, 60, 27}.
    const int bx = static_cast<int>(x / 8), by = static_cast<int>(y / 8);
    return {255, bx * 30, by * 60, (bx * 7 + by * 13) % 256};
}

// Returns the planes in the order of Argb, alpha first. The position is not checked against the
// size, so callers keep it inside.
Argb cellOf(void *matrix, long x, long y)
{
    t_tzl_matrix_info info;
    const unsigned char *c = matrixData(matrix, &info) + y * info.dimstride[1] + x * info.dimstride[0];
    return {c[0], c[1], c[2], c[3]};
}

// Owns one matrix and frees it at the end of the scope. Copying is deleted because two owners
// would free the same matrix twice.
struct Matrix {
    void *m;
    Matrix(long w, long h, long planes = 4, const char *type = "char") : m(newCharMatrix(w, h, planes, type)) {}
    ~Matrix()
    {
        if (m) tzl_object_free(m);
    }
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
};

atom objAtom(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// Sends a typed message by name and hands back the method's status, 0 for success. The atoms are
// taken by value so the method gets an array it may write to.
long send(void *x, const char *message, std::vector<atom> atoms)
{
    return tzl_object_method_typed(x, gensym(message), static_cast<long>(atoms.size()), atoms.data(), nullptr);
}

// The context is a member and the object is freed in TearDown, which runs before members are
// destroyed, so the object goes while its context still exists.
struct GuiGlCubemap : ::testing::Test {
    RootContext root;
    tzl_gl_cubemap *x = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        atom dest;
        atom_setsym(&dest, gensym("ctx"));
        // The argument count travels as a pointer-sized value, followed by the address of the one
        // atom that names the context.
        x = static_cast<tzl_gl_cubemap *>(tzl_object_new(gensym("tzl_gl_cubemap"), (void *)1, &dest));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
        // glGetError hands out one recorded error a call, so this repeats until none is left.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // The r, g, b, a bytes GL holds for one face.
    std::vector<unsigned char> face(long f)
    {
        // The buffer must match the uploaded level: GL writes edge * edge * 4 bytes, 256 for an
        // edge of 8, without knowing the vector's size.
        const long e = x->edge_length;
        std::vector<unsigned char> bytes(static_cast<size_t>(e * e * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The six face targets are consecutive constants, in the same order as kAxis. GL reads the
        // map bound on the active unit.
        glGetTexImage(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      bytes.data());
        return bytes;
    }
};

TEST_F(GuiGlCubemap, FacesComeFromThePanoramaAndBindOnAUnit)
{
    EXPECT_EQ(tzl_object_classname(x), gensym("tzl_gl_cubemap"));
    EXPECT_EQ(tzl_attr_getlong(x, gensym("edge_length")), 256);
    tzl_attr_setlong(x, gensym("edge_length"), 8);
    Matrix pano(64, 32);
    fill(pano.m, axisCell);
    ASSERT_EQ(send(x, "panorama_matrix", {objAtom(pano.m)}), 0);
    ASSERT_EQ(tzl_gl_cubemap_bind(x, nullptr, 0, nullptr), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, tzl_attr_getlong(x, gensym("glid")));
    EXPECT_GT(bound, 0);
    // Each face's centre looks along its axis; so does most of each face but the poles'.
    for (long f = 0; f < 6; ++f) {
        const std::vector<unsigned char> bytes = face(f);
        // With an edge of 8 the centre lies between texels 3 and 4, so three of the four around it
        // are read: 27, 36 and 28, counted as row * 8 + column.
        for (long texel : {3 * 8 + 3, 4 * 8 + 4, 3 * 8 + 4}) {
            const unsigned char *c = &bytes[static_cast<size_t>(texel * 4)];
            // GL delivers red first, so the alpha in c[3] is moved to the front to compare with
            // kAxis.
            EXPECT_EQ((Argb{c[3], c[0], c[1], c[2]}), kAxis[f]) << "face " << f << " texel " << texel;
        }
    }
    tzl_gl_cubemap_unbind(x, nullptr, 0, nullptr);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
}

TEST_F(GuiGlCubemap, PanoramaRoundTripsThroughTheFaces)
{
    // Before any panorama: opaque black, 4 by 2 edges.
    tzl_attr_setlong(x, gensym("edge_length"), 16);
    // Starts at 1 by 1 to show that the method resizes its output: an edge of 16 gives 64 by 32.
    Matrix out(1, 1);
    ASSERT_EQ(send(x, "to_panorama_matrix", {objAtom(out.m)}), 0);
    t_tzl_matrix_info info;
    matrixData(out.m, &info);
    EXPECT_EQ(info.dim[0], 64);
    EXPECT_EQ(info.dim[1], 32);
    EXPECT_EQ(cellOf(out.m, 10, 20), (Argb{255, 0, 0, 0}));

    // Four by two edges would now be 128 by 64, yet the output is expected at 64 by 32, the size
    // of the panorama loaded below.
    tzl_attr_setlong(x, gensym("edge_length"), 32);
    Matrix pano(64, 32);
    fill(pano.m, blockCell);
    ASSERT_EQ(send(x, "panorama_matrix", {objAtom(pano.m)}), 0);
    ASSERT_EQ(send(x, "to_panorama_matrix", {objAtom(out.m)}), 0);
    matrixData(out.m, &info);
    ASSERT_EQ(info.dim[0], 64);
    ASSERT_EQ(info.dim[1], 32);
    // Block centres away from the poles come back as they went in.
    for (long by = 1; by <= 2; ++by)
        for (long bx = 0; bx < 8; ++bx) {
            // The centre is about four cells from the block's borders, so blending between
            // neighbouring texels does not reach it. Block rows 0 and 3 touch the poles and are
            // left out.
            const long cx = bx * 8 + 4, cy = by * 8 + 4;
            EXPECT_EQ(cellOf(out.m, cx, cy), cellOf(pano.m, cx, cy)) << cx << " " << cy;
        }
    // A smaller edge resamples the faces: the equator's blocks survive it.
    tzl_attr_setlong(x, gensym("edge_length"), 16);
    // No panorama is sent after the edge changed, so the picture can only come from the faces
    // already held.
    ASSERT_EQ(send(x, "to_panorama_matrix", {objAtom(out.m)}), 0);
    for (long bx = 0; bx < 8; ++bx)
        EXPECT_EQ(cellOf(out.m, bx * 8 + 4, 12), cellOf(pano.m, bx * 8 + 4, 12)) << bx;
}

TEST_F(GuiGlCubemap, BindingPutsBackTheUnitsCubeMap)
{
    if (!root.ctx || !gl()->ActiveTexture) GTEST_SKIP() << "no multitexture";
    tzl_attr_setlong(x, gensym("edge_length"), 4);
    GLuint other = 0;
    glGenTextures(1, &other);
    gl()->ActiveTexture(GL_TEXTURE1);
    // Gives unit 1 a map of its own, so that unbind has a binding other than 0 to restore.
    glBindTexture(GL_TEXTURE_CUBE_MAP, other);
    // Unit 0 is made active again, so the checks can tell whether bind returns to the unit it
    // found.
    gl()->ActiveTexture(GL_TEXTURE0);

    atom unit;
    atom_setlong(&unit, 1);
    ASSERT_EQ(send(x, "bind", {unit}), 0);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0) << "unit 0 untouched";
    // Binding and enable queries answer for the active unit only, hence the switch before them.
    gl()->ActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, x->texture_id);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    gl()->ActiveTexture(GL_TEXTURE0);

    ASSERT_EQ(send(x, "unbind", {unit}), 0);
    gl()->ActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(other));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    gl()->ActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &other);
}

TEST_F(GuiGlCubemap, SamplingAttributesReachGl)
{
    // The rows run in order on one object and build on each other: "sideways" must leave the
    // trilinear of the row before it, and "bogus" the mirrored repeat set in the second row.
    const struct {
        const char *attr, *value;
        GLenum pname;
        GLint expected;
    } cases[] = {
        {"wrap", "repeat", GL_TEXTURE_WRAP_S, GL_REPEAT},
        {"wrap", "mirroredrepeat", GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT},
        {"filter", "nearest", GL_TEXTURE_MAG_FILTER, GL_NEAREST},
        {"mipmap", "trilinear", GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
        // Refused values leave the last one.
        {"mipmap", "sideways", GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
        {"wrap", "bogus", GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT},
    };
    tzl_attr_setlong(x, gensym("edge_length"), 4);
    for (const auto &c : cases) {
        {
            ConsoleCapture quiet;
            tzl_attr_setsym(x, gensym(c.attr), gensym(c.value));
        }
        // glGetTexParameteriv reads the bound texture, so the object is bound before the query.
        ASSERT_EQ(tzl_gl_cubemap_bind(x, nullptr, 0, nullptr), 0) << c.value;
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, c.pname, &v);
        EXPECT_EQ(v, c.expected) << c.attr << " " << c.value;
        tzl_gl_cubemap_unbind(x, nullptr, 0, nullptr);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlCubemap, BadPanoramasAreRefusedAndLeaveTheFaces)
{
    tzl_attr_setlong(x, gensym("edge_length"), 8);
    Matrix good(16, 8);
    fill(good.m, axisCell);
    ASSERT_EQ(send(x, "panorama_matrix", {objAtom(good.m)}), 0);
    // Each matrix has the good one's size and differs in one property, planes or type, so a
    // refusal can have only that cause.
    Matrix three(16, 8, 3), floats(16, 8, 4, "float32"), one(16, 8, 1);
    atom unknown;
    atom_setsym(&unknown, gensym("no_such_matrix_here"));
    const struct {
        const char *label;
        std::vector<atom> atoms;
    } cases[] = {
        {"three planes", {objAtom(three.m)}},
        {"float32", {objAtom(floats.m)}},
        {"one plane", {objAtom(one.m)}},
        {"unknown name", {unknown}},
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        ConsoleCapture cap;
        // The table is const and the method takes a writable pointer, so each row is copied. The
        // last row passes a count of 0.
        std::vector<atom> atoms = c.atoms;
        EXPECT_NE(tzl_gl_cubemap_panorama_matrix(x, nullptr, static_cast<long>(atoms.size()), atoms.data()), 0)
            << c.label;
        const std::vector<std::string> errors = cap.texts(1);
        ASSERT_EQ(errors.size(), 1u) << c.label;
        EXPECT_EQ(errors[0].rfind("tzl.gl.cubemap: ", 0), 0u) << errors[0];
    }
    Matrix out(1, 1);
    ASSERT_EQ(send(x, "to_panorama_matrix", {objAtom(out.m)}), 0);
    // Cell (12, 4) of 16 by 8 has its centre at u 0.78, v 0.56, which axisColour paints as +x.
    EXPECT_EQ(cellOf(out.m, 12, 4), kAxis[0]) << "the good panorama's +x is kept";
    ConsoleCapture cap;
    EXPECT_NE(tzl_gl_cubemap_to_panorama_matrix(x, nullptr, 1, &unknown), 0);
    EXPECT_EQ(cap.texts(1).size(), 1u);
}

TEST_F(GuiGlCubemap, EdgeLengthIsClampedWithAConsoleError)
{
    // Values out of range move to the nearer limit with one error. 3 is kept silently, so an edge
    // need not be a power of two.
    const struct {
        long asked, kept;
        size_t errors;
    } cases[] = {
        {0, 1, 1}, {-5, 1, 1}, {1000000000L, TZL_GL_CUBEMAP_MAX_EDGE, 1}, {3, 3, 0}, {1, 1, 0},
    };
    for (const auto &c : cases) {
        ConsoleCapture cap;
        tzl_attr_setlong(x, gensym("edge_length"), c.asked);
        EXPECT_EQ(tzl_attr_getlong(x, gensym("edge_length")), c.kept) << c.asked;
        EXPECT_EQ(cap.texts(1).size(), c.errors) << c.asked;
        // Leaves large edges out of the upload, as six faces at such a size would take much
        // memory.
        if (c.kept <= 16) {
            // The faces take the edge and still upload.
            EXPECT_EQ(tzl_gl_cubemap_bind(x, nullptr, 0, nullptr), 0) << c.asked;
            GLint w = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &w);
            EXPECT_EQ(w, c.kept);
            tzl_gl_cubemap_unbind(x, nullptr, 0, nullptr);
        }
    }
}

TEST(GlCubemapGeometry, FaceDirectionsAndLookupAgree)
{
    // Face centres look along their axes; every point's direction finds it again.
    const double axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (long f = 0; f < 6; ++f) {
        double d[3];
        tzl_gl_cubemap_face_direction(f, 0.5, 0.5, d);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], axes[f][i], 1e-12) << f;
        // The points stay off the face borders, where two faces share a direction and the lookup
        // could name either.
        for (double s : {0.1, 0.5, 0.9})
            for (double t : {0.2, 0.7}) {
                tzl_gl_cubemap_face_direction(f, s, t, d);
                double s2 = 0, t2 = 0;
                EXPECT_EQ(tzl_gl_cubemap_direction_face(d, &s2, &t2), f);
                EXPECT_NEAR(s2, s, 1e-12);
                EXPECT_NEAR(t2, t, 1e-12);
            }
    }
}

}  // namespace
