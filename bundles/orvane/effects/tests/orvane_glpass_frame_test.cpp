// A pass in the sub-scene of a capturing node, in frames of a real render object under
// the private X server: the node runs the pass after capturing, the pass's step draws
// into its output and that output becomes the node's final one; a disabled pass hands
// the node's capture on. The outputs are read back cell by cell and left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/scene/tests/orvane_scene_test_new.h"
#include "bundles/orvane/scene/tests/orvane_scene_test_support.h"
#include "bundles/orvane/scene/tests/orvane_scene_test_view.h"
#include "bundles/orvane/scene/tzl_glcamera.h"
#include "bundles/orvane/scene/tzl_glnode.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "console_capture.h"
#include "kernel/tests/support/test_files.h"
#include "ruv/path.h"
#include "tzl_glpass.h"

using scenetest::Cell;
using scenetest::Client;

namespace {

const Cell kRed{255, 255, 0, 0}, kBlue{255, 0, 0, 255};

// A step that paints blue whatever it reads.
const char *kBlueShader = R"(<tazzleshader name="blue">
  <param name="tex0" type="int" default="0"/>
  <language name="glsl" version="1.2">
    <bind param="tex0" program="fp"/>
    <program name="vp" type="vertex"><![CDATA[
void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }
]]></program>
    <program name="fp" type="fragment"><![CDATA[
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
]]></program>
  </language>
</tazzleshader>)";

struct GuiPassFrame : ::testing::Test {
    std::unique_ptr<scenetest::RenderedDestination> dest;
    std::filesystem::path folder;

    void SetUp() override
    {
        folder = ruvtest::scratch_folder("passframe");
        ruvtest::write_file(folder / "blue.tzs", kBlueShader);
        ruvtest::write_file(folder / "passes" / "blue.xml",
                            R"(<pass name="blue"><subpass file="blue.tzs" dim="16 8" adapt="0">
                                 <input source="COLOR"/></subpass></pass>)");
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 1, 0), 0);
        ASSERT_EQ(tzl_gl_mrt_interface_init(), 0);
        ASSERT_EQ(tzl_gl_camera_init(), 0);
        ASSERT_EQ(tzl_gl_node_init(), 0);
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        dest = std::make_unique<scenetest::RenderedDestination>("passframe", 32, 24);
        ASSERT_NE(dest->render, nullptr);
    }
    void TearDown() override
    {
        dest.reset();
        std::filesystem::remove_all(folder);
    }
    // The texture registered under the name, read into a matrix of 16 x 8.
    void *read(symbol *name)
    {
        const std::string matrix_name = std::string("passframe_read_") + name->name;
        void *matrix = scenetest::make_matrix(matrix_name.c_str(), 16, 8);
        EXPECT_EQ((long)tzl_object_method(dest->view, gensym("make_current")), 0);
        atom a;
        atom_setsym(&a, gensym(matrix_name.c_str()));
        void *texture = tzl_object_findregistered(name);
        EXPECT_NE(texture, nullptr) << name->name;
        if (texture) {
            EXPECT_EQ(tzl_object_method_typed(texture, gensym("tomatrix"), 1, &a, nullptr), 0);
        }
        tzl_object_method(dest->view, gensym("leave"));
        return matrix;
    }
};

// In every quality: "lo" char, "med" float16, "hi" float32 textures.
TEST_F(GuiPassFrame, TheNodeRunsItsPassOverItsCaptureAndTakesItsOutput)
{
    for (const char *quality : {"lo", "med", "hi"}) {
        SCOPED_TRACE(quality);
        const std::string sub = std::string("passframe_sub_") + quality;
        auto *n = scenetest::new_with_destination<t_tzl_gl_node>("tzl_gl_node", "passframe");
        ASSERT_NE(n, nullptr);
        tzl_attr_setsym(n, gensym("name"), gensym(sub.c_str()));
        tzl_attr_setlong(n, gensym("adapt"), 0);
        const long dim[2] = {16, 8};
        tzl_attr_setlong_array(n, gensym("dim"), 2, dim);
        tzl_attr_setlong(n, gensym("capture"), 1);
        Client red("red", sub.c_str());
        red.colour(1, 0, 0);
        ConsoleCapture quiet;  // no video plane class in this program
        t_tzl_gl_pass *p = tzl_gl_pass_new(gensym(sub.c_str()));
        ASSERT_NE(p, nullptr);
        tzl_attr_setsym(p, gensym("quality"), gensym(quality));
        tzl_attr_setsym(p, gensym("fxname"), gensym("blue"));

        dest->frame();
        symbol *out = tzl_attr_getsym(p, gensym("out_name"));
        EXPECT_EQ(static_cast<symbol *>(tzl_object_method(n, gensym("getfinalpassoutname"))), out);
        symbol *capture = static_cast<symbol *>(tzl_object_method(n, gensym("gettarget"), 1L));
        void *m = read(out);
        scenetest::write_matrix_picture(m, 16, 8, std::string("gl_pass_output_") + quality + ".png");
        EXPECT_EQ(scenetest::matrix_cell(m, 0, 0), kBlue);
        EXPECT_EQ(scenetest::matrix_cell(m, 15, 7), kBlue);
        tzl_object_free(m);
        m = read(capture);
        EXPECT_EQ(scenetest::matrix_cell(m, 8, 4), kRed);  // the step read it and left it
        tzl_object_free(m);

        // Disabled, the pass hands on the node's capture.
        tzl_attr_setlong(p, gensym("enable"), 0);
        dest->frame();
        EXPECT_EQ(tzl_attr_getsym(p, gensym("out_name")), capture);
        EXPECT_EQ(static_cast<symbol *>(tzl_object_method(n, gensym("getfinalpassoutname"))), capture);
        tzl_object_free(p);
        red.release();
        tzl_object_free(n);
    }
}

}  // namespace
