// The GL start-up: the registrations run in their order, once, with the shared symbols
// made after them; the whole path from an unknown engine class name through the bundle
// (in a process of its own, where nothing has started GL yet); the small GL helpers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "console_capture.h"
#include "peer_process.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/class.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"

namespace {

std::vector<std::string> g_registered;
bool g_symbols_before_classes = false;

long record(const char *name, long status = 0)
{
    if (g_registered.empty()) g_symbols_before_classes = ps_setup != nullptr;
    g_registered.push_back(name);
    return status;
}

}  // namespace

// Registrations of a few of the classes, as the folders that make them define them.
extern "C" {
long tzl_gl_shader_init(void)
{
    return record("tzl_gl_shader_init");
}
long tzl_gl_texture_init(void)
{
    return record("tzl_gl_texture_init");
}
// A folder's own registration runs in place of its class's.
long tzl_gl_context_view_init(void)
{
    return record("tzl_gl_context_view_init");
}
long orvane_view_init(void)
{
    return record("orvane_view_init", TZL_ERR_OUT_OF_MEM);
}
long tzl_gl_render_init(void)
{
    return record("tzl_gl_render_init", TZL_ERR_GENERIC);
}
long tzl_gl_picker_init(void)
{
    return record("tzl_gl_picker_init");
}
}

TEST(GlStart, RegistersTheClassesThereAreInOrderOnceThenMakesTheSharedSymbols)
{
    ConsoleCapture console;
    // Failures are reported and the rest still register; the first failure is the answer.
    EXPECT_EQ(tzl_gl_init(), TZL_ERR_OUT_OF_MEM);
    EXPECT_EQ(g_registered,
              (std::vector<std::string>{"tzl_gl_shader_init", "tzl_gl_texture_init", "orvane_view_init",
                                        "tzl_gl_render_init", "tzl_gl_picker_init"}));
    EXPECT_FALSE(g_symbols_before_classes);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"tzl_gl_init: orvane_view_init failed (1330464077)",
                                        "tzl_gl_init: tzl_gl_render_init failed (1163022162)"}));

    EXPECT_EQ(_tzl_glreadback, gensym("fbo"));
    const std::vector<std::pair<symbol *, const char *>> symbols = {
        {ps_setup, "setup"},
        {ps_tzl_gl_render, "tzl_gl_render"},
        {ps_TZL_CLASS3D_FINDER, "this_is_the_tzl_class3d"},
        {ps_nobox, "nobox"},
        {ps_camera, "camera"},
    };
    for (const auto &[held, text] : symbols) EXPECT_EQ(held, gensym(text)) << text;

    // Started again, nothing registers twice and the answer stays.
    g_registered.clear();
    EXPECT_EQ(tzl_gl_init(), TZL_ERR_OUT_OF_MEM);
    EXPECT_TRUE(g_registered.empty());
}

namespace {

int g_starts = 0;

long count_start()
{
    ++g_starts;
    return 0;
}

}  // namespace

// From an unknown class name to the bundle's start-up. Exit status: 1 the status class
// or the shared symbols were there before, 2 the name made an object, 4 the bundle's
// status class is missing or publishes no start-up, 8 the start-up did not run, 16 no
// bundle folder, 32 a second unknown name started GL again, 64 the bundle's gateway does
// not reach a function of a folder above the entry.
RUV_TEST_PEER(gl_start_from_unknown_name)
{
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 16;
    symbol *status = gensym("orvanestatus");
    int failures = 0;
    if (class_findbyname(gensym("nobox"), status) || lookupsym("this_is_the_tzl_class3d", nullptr))
        failures |= 1;
    tzl_gl_start_reset();
    if (tzl_object_new(gensym("tzl_gl_not_a_class"))) failures |= 2;
    if (!class_findbyname(gensym("nobox"), status) || !gensym("orvanestatus_initgl")->thing) failures |= 4;
    if (!lookupsym("this_is_the_tzl_class3d", nullptr)) failures |= 8;
    // Started once: another unknown name does not ask for the start-up again.
    symbol *initgl = gensym("orvanestatus_initgl");
    void *const start = initgl->thing;
    initgl->thing = reinterpret_cast<void *>(count_start);
    if (tzl_object_new(gensym("tzl_gl_not_a_class_either")) || g_starts != 0) failures |= 32;
    initgl->thing = start;
    // The swap interval is set by the view's folder: 1 for a record, through the bundle.
    auto gateway = reinterpret_cast<long (*)(symbol *, void *, long)>(gensym("orvanestatus_gl_function")->thing);
    tzl_gl_context record{};
    if (!gateway || gateway(gensym("tzl_gl_set_swap_interval"), &record, 1) != 1) failures |= 64;
    return failures;
}

// The program's own bundles are on no search path: the start-up's file line ("ruv
// objectfile orvanestatus orvane") names the bundle of the status class, which is then
// found among them. Exit status: 1 the status class is missing, 2 the start-up did not
// run.
RUV_TEST_PEER(gl_start_from_own_bundles)
{
    nametab_add(gensym("orvanestatus"), gensym("orvane"), nullptr, 0);
    tzl_gl_start_reset();
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    int failures = 0;
    if (!class_findbyname(gensym("nobox"), gensym("orvanestatus"))) failures |= 1;
    if (!lookupsym("this_is_the_tzl_class3d", nullptr)) failures |= 2;
    return failures;
}

TEST(GlStart, AnUnknownEngineClassNameLoadsTheBundleAndStartsGl)
{
    ruvtest::PeerProcess peer("gl_start_from_unknown_name", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: started before, 2: an object was made, 4: no status class, "
                                 "8: the start-up did not run, 16: no bundle folder, 32: started twice, "
                                 "64: the gateway misses the view's functions";
    ruvtest::PeerProcess own("gl_start_from_own_bundles", {}, 30000);
    EXPECT_EQ(own.wait(), 0) << "1: no status class, 2: the start-up did not run";
}

TEST(GlHelpers, TablesOfBlendFactorsPlanesAndElementSizes)
{
    const std::vector<std::pair<long, long>> blends = {
        {0, GL_ZERO},
        {1, GL_ONE},
        {2, GL_DST_COLOR},
        {5, GL_ONE_MINUS_SRC_COLOR},
        {7, GL_ONE_MINUS_SRC_ALPHA},
        {10, GL_SRC_ALPHA_SATURATE},
        {11, GL_ZERO},
        {-1, GL_ZERO},
    };
    for (const auto &[index, factor] : blends) EXPECT_EQ(tzl_gl_get_blend_mode(index), factor) << index;

    const std::vector<std::pair<long, long>> planes = {
        {GL_RGB, 3},
        {GL_RGBA, 4},
        {GL_LUMINANCE_ALPHA, 2},
        {GL_LUMINANCE, 1},
        {GL_DEPTH_COMPONENT, 1},
        {GL_ALPHA, 1},
        {0x80E1 /* GL_BGRA */, 4},
        {0, 4},
    };
    for (const auto &[format, count] : planes) EXPECT_EQ(tzl_gl_plane_from_format(format), count) << format;

    const std::vector<std::pair<long, long>> sizes = {
        {GL_UNSIGNED_BYTE, 1},
        {0x8367 /* 8_8_8_8_REV */, 1},
        {0x140B /* half float */, 2},
        {0x85BA, 2},
        {GL_DOUBLE, 8},
        {GL_FLOAT, 4},
        {GL_BYTE, 1},
        {GL_SHORT, 2},
        {GL_UNSIGNED_SHORT, 2},
        {GL_INT, 4},
    };
    for (const auto &[type, bytes] : sizes) EXPECT_EQ(tzl_gl_get_datasize_from_datatype(type), bytes) << type;

    float floats[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    tzl_gl_set_floats(floats, 3, 0.5, -2.0, 1e40);
    EXPECT_EQ(floats[0], 0.5f);
    EXPECT_EQ(floats[1], -2.0f);
    EXPECT_EQ(floats[2], (float)1e40);
    EXPECT_EQ(floats[3], 9.0f);
    EXPECT_EQ(tzl_gl_available(), 1);
}
