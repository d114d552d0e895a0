// The bundle's GL start registers the camera, the node and their render-target
// interface (in a process of its own, where nothing has started GL yet): objects of each
// are made by class name and answer through the bundle's own code.
#include <gtest/gtest.h>

#include "peer_process.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

// Exit status: 16 no bundle folder; 1, 2, 4 the camera, node or interface class is
// missing; 8 the camera does not clamp its lens angle; 32 the node has no capture
// targets.
RUV_TEST_PEER(scene_classes_from_the_bundle)
{
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 16;
    tzl_gl_start_reset();
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    int failures = 0;
    if (!tzl_class_findbyname(gensym("tzl_gl_camera"))) failures |= 1;
    if (!tzl_class_findbyname(gensym("tzl_gl_node"))) failures |= 2;
    if (!tzl_class_findbyname(gensym("tzl_gl_mrt_interface"))) failures |= 4;
    atom dest;
    atom_setsym(&dest, gensym("bundle_scene"));
    if (void *camera = tzl_object_new(gensym("tzl_gl_camera"), 1L, &dest)) {
        tzl_attr_setfloat(camera, gensym("lens_angle"), 200);
        if (tzl_attr_getfloat(camera, gensym("lens_angle")) != 180) failures |= 8;
        tzl_object_free(camera);
    } else {
        failures |= 8;
    }
    if (void *node = tzl_object_new(gensym("tzl_gl_node"), 1L, &dest)) {
        tzl_attr_setlong(node, gensym("capture"), 2);
        symbol *names[32];
        if (tzl_attr_getsym_array(node, gensym("out_names"), 32, names) != 2) failures |= 32;
        tzl_object_free(node);
    } else {
        failures |= 32;
    }
    return failures;
}

TEST(SceneBundle, TheGlStartRegistersCamerasNodesAndTheirRenderTargets)
{
    ruvtest::PeerProcess peer("scene_classes_from_the_bundle", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "16: no bundle folder; 1, 2, 4: no camera, node or interface class; "
                                 "8: no lens clamp; 32: no capture targets";
}
