// The node's own settings and messages: the render-target count it raises, the capture
// targets it names, its hidden attributes and filters, and its refusals without a
// context or a root owner.
#include <gtest/gtest.h>

#include <vector>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "orvane_scene_test_new.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glnode.h"

namespace {

// Owns one node whose destination is only a name, with no render object behind it. That is enough
// for attributes and names, and it is what makes drawing and setup refuse.
struct NodeObject {
    t_tzl_gl_node *x = nullptr;

    explicit NodeObject(const char *dest = "nodeparent")
    {
        // The texture and render-target classes are registered first, because the node's iface and
        // its capture textures are built from them.
        orvane_textures_init();
        tzl_gl_mrt_interface_init();
        tzl_gl_node_init();
        x = scenetest::new_with_destination<t_tzl_gl_node>("tzl_gl_node", dest);
    }
    ~NodeObject()
    {
        // The pointer stays null if the node could not be made, and then there is nothing to free.
        if (x) tzl_object_free(x);
    }
    // A copy would free the same node a second time.
    NodeObject(const NodeObject &) = delete;
    NodeObject &operator=(const NodeObject &) = delete;

    long capture() { return tzl_attr_getlong(x, gensym("capture")); }
};

TEST(GlNode, EnablemrtRaisesTheCaptureCountToAtMostThree)
{
    struct Case {
        long capture, n, after;
    };
    // The result is the larger of the old count and n, with n held to 3. So 1 then 5 gives 3,
    // while 3 then 2 stays 3, and zero or negative requests change nothing.
    const Case cases[] = {{1, 5, 3}, {3, 2, 3}, {1, 0, 1}, {0, 2, 2}, {2, -1, 2}, {0, 1, 1}};
    for (const Case &c : cases) {
        // A new node for each case, so that a count raised earlier does not carry over.
        NodeObject node;
        ASSERT_NE(node.x, nullptr);
        tzl_attr_setlong(node.x, gensym("capture"), c.capture);
        tzl_object_method(node.x, gensym("enablemrt"), c.n);
        EXPECT_EQ(node.capture(), c.after) << c.capture << " then enablemrt " << c.n;
    }
}

TEST(GlNode, TargetsAreCountedFromOne)
{
    NodeObject node;
    tzl_attr_setlong(node.x, gensym("capture"), 2);
    auto target = [&](long n) {
        return static_cast<symbol *>(tzl_object_method(node.x, gensym("gettarget"), n));
    };
    EXPECT_EQ(target(0), gensym(""));
    EXPECT_EQ(target(-1), gensym(""));
    EXPECT_EQ(target(1), tzl_attr_getsym(node.x, gensym("out_name")));
    // Target 2 is texture index 1. With a capture of 2, numbers outside 1 to 2 give the empty
    // symbol.
    EXPECT_EQ(target(2),
              tzl_gl_mrt_interface_texture_name(static_cast<t_tzl_gl_mrt_interface *>(node.x->iface), 1));
    EXPECT_EQ(target(3), gensym(""));
    EXPECT_EQ(target(33), gensym(""));
}

TEST(GlNode, HiddenAttributesAndFilters)
{
    NodeObject node;
    EXPECT_EQ(node.x->world, 0);
    EXPECT_FLOAT_EQ(node.x->scale, 1);
    tzl_attr_setlong(node.x, gensym("tzl_world"), 1);
    EXPECT_EQ(node.x->world, 1);
    tzl_attr_setsym(node.x, gensym("name"), gensym("node_sub"));
    EXPECT_EQ(tzl_attr_getsym(node.x, gensym("ctxname")), gensym("node_sub"));
    tzl_attr_setsym(node.x, gensym("drawto"), gensym("node_other"));
    // One write to the node's drawto must reach its ob3d and its capture textures as well, or they
    // would stay with the old destination.
    EXPECT_EQ(node.x->ob3d->drawto[0], gensym("node_other"));
    auto *i = static_cast<t_tzl_gl_mrt_interface *>(node.x->iface);
    EXPECT_EQ(i->capture_textures[0]->drawto, gensym("node_other")) << "the capture textures follow";
}

TEST(GlNode, RefusesToDrawWithoutContextAndToSetUpWithoutRootOwner)
{
    NodeObject node;
    EXPECT_EQ(tzl_gl_node_draw(node.x), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_node_capture(node.x, nullptr), TZL_OB3D_ERR_GENERIC);
    // Setup reports an invalid pointer for a missing root owner, the same code that capture gives
    // for a null node; a missing context gives the generic error.
    EXPECT_EQ((long)tzl_object_method(node.x, gensym("setup")), TZL_OB3D_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_node_capture(nullptr, nullptr), TZL_OB3D_ERR_INVALID_PTR);
}

}  // namespace
