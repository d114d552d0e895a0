// What the inspector is told of the effect classes' attributes: labels, styles,
// choices and the basic ones, and the inert `file` of the hosts kept out of sight.
#include <gtest/gtest.h>

#include <string>

#include "bundles/orvane/context/tests/orvane_attr_properties.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "ruv/symbol.h"
#include "tzl_glbfg.h"
#include "tzl_glpass.h"
#include "tzl_glpix.h"
#include "tzl_glshader.h"
#include "tzl_glslab.h"

namespace {

// Makes one object of each effect class inside a test context and compares the attribute
// properties reported to the inspector with a table of expected strings. The slab's attributes are
// checked on the slab itself and, for outputs, also on the two hosts that show them as their own.
symbol *S(const char *s)
{
    return gensym(s);
}

TEST(GuiEffectLabels, AttributesTellTheInspectorTheirLabelsStylesAndChoices)
{
    RootContext root;
    // The classes have to be registered before their objects can be made, so ASSERT ends the test
    // here if one of them fails.
    ASSERT_EQ(tzl_gl_shader_init(), 0);
    ASSERT_EQ(tzl_gl_pass_init(), 0);
    ASSERT_EQ(tzl_gl_pix_init(), 0);
    ASSERT_EQ(tzl_gl_bfg_init(), 0);
    void *pass = tzl_gl_pass_new(S("labelctx"));
    void *pix = tzl_gl_pix_new(S("labelctx"));
    void *bfg = tzl_gl_bfg_new(S("labelctx"));
    void *slab = tzl_gl_slab_new(S("labelctx"));
    ASSERT_TRUE(pass && pix && bfg && slab);
    // Expected values are compared even when empty, so an empty string in a row pins that nothing
    // is reported for that property.
    const struct {
        void *x;
        const char *attr, *label, *style, *enumvals, *basic;
    } cases[] = {
        {pass, "file", "File", "", "", "1"},
        {pass, "quality", "Quality", "enum", "lo med hi", "1"},
        {pass, "child", "Child", "", "", ""},
        {pass, "out_name", "Out Name", "", "", ""},
        {pass, "depth_drawto", "Depth Drawto", "", "", "1"},
        {pix, "yaz", "Yaz", "", "", ""},
        {pix, "title", "Title", "", "", ""},
        {pix, "dirty", "Dirty", "", "", ""},
        {pix, "exportfolder", "Folder to export into", "filefolder", "", ""},
        {slab, "adapt", "Adapt", "onoff", "", "1"},
        {slab, "type", "Type", "enum", "auto char long half float float16 float32", ""},
        {slab, "dimscale", "Dim Scale", "", "", ""},
        {slab, "texrect", "Tex Rect", "", "", ""},
        {slab, "file", "File", "", "", "1"},
        {slab, "colormode", "Colormode", "enum", "argb uyvy", ""},
        {slab, "rectangle", "Rectangle", "onoff", "", ""},
        {slab, "subdiv", "Subdiv", "", "", ""},
        {bfg, "basis", "Basis", "enum",
         "noise.cell noise.checker noise.distorted noise.gradient noise.simplex noise.voronoi fractal.mono "
         "fractal.hetero fractal.multi fractal.multi.hybrid fractal.multi.ridged fractal.turbulence",
         "1"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed attribute name helps
    // to tell which row failed.
    for (const auto &c : cases) {
        EXPECT_EQ(orvanetest::attr_property(c.x, c.attr, "label"), c.label) << c.attr;
        EXPECT_EQ(orvanetest::attr_property(c.x, c.attr, "style"), c.style) << c.attr;
        EXPECT_EQ(orvanetest::attr_property(c.x, c.attr, "enumvals"), c.enumvals) << c.attr;
        EXPECT_EQ(orvanetest::attr_property(c.x, c.attr, "basic"), c.basic) << c.attr;
    }
    EXPECT_EQ(orvanetest::attr_property(pix, "exportfolder", "category"), "Export");
    EXPECT_EQ(orvanetest::attr_property(slab, "outputs", "introduced"), "7.0.0");
    EXPECT_EQ(orvanetest::attr_property(slab, "adapt", "default"), "1");
    // subdiv is in the table as well: an attribute marked obsolete still has to report its label.
    for (const char *retired : {"subdiv", "shape", "displaylist", "depth", "edges", "wrap"}) {
        EXPECT_EQ(orvanetest::attr_property(slab, retired, "obsolete"), "1") << retired;
        EXPECT_EQ(orvanetest::attr_property(slab, retired, "invisible"), "1") << retired;
    }
    // The hosts show their slab's attributes as their own.
    EXPECT_EQ(orvanetest::attr_property(pix, "outputs", "label"), "Outputs");
    // The same value as expected of the slab above, here asked of a host.
    EXPECT_EQ(orvanetest::attr_property(bfg, "outputs", "introduced"), "7.0.0");
    // The slab's own file is a basic attribute in the table, while on these hosts the attribute of
    // that name has to be retired and hidden.
    for (void *host : {pix, bfg}) {
        EXPECT_EQ(orvanetest::attr_property(host, "file", "obsolete"), "1");
        EXPECT_EQ(orvanetest::attr_property(host, "file", "invisible"), "1");
    }
    // Newest first, the reverse of creation, and before root leaves scope.
    for (void *x : {slab, bfg, pix, pass}) tzl_object_free(x);
}

}  // namespace
