// The whole bundle as the engine loads it: the real start-up registers every class of
// the geometry, text, model and video-texture objects, and the bundle exports the C
// functions those objects are made of, each under its own name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "peer_process.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"

namespace {

const char *const kClasses[] = {
    "tzl_gl_vbo",       "tzl_gl_mesh",       "tzl_gl_gridshape",    "tzl_gl_videoplane",
    "tzl_gl_plato",     "tzl_gl_nurbs",      "tzl_gl_isosurf",      "tzl_gl_cornerpin",
    "tzl_gl_text",      "tzl_gl_model",      "tzl_gl_model_assimp", "tzl_gl_model_animator",
    "tzl_gl_model_mat", "tzl_gl_model_bone", "tzl_gl_fbo_texture",  "tzl_gl_video_texture",
};

const char *const kFunctions[] = {
    // chunks
    "tzl_glchunk_copy",
    "tzl_glchunk_delete",
    "tzl_glchunk_grid_new",
    "tzl_glchunk_new",
    // caches
    "tzl_gl_cache_append",
    "tzl_gl_cache_bind_dl",
    "tzl_gl_cache_bind_var",
    "tzl_gl_cache_bind_vbo",
    "tzl_gl_cache_buffer_destroy",
    "tzl_gl_cache_clear",
    "tzl_gl_cache_compare",
    "tzl_gl_cache_delete_dl",
    "tzl_gl_cache_destroy",
    "tzl_gl_cache_destroy_dl",
    "tzl_gl_cache_destroy_var",
    "tzl_gl_cache_draw_dl",
    "tzl_gl_cache_draw_var",
    "tzl_gl_cache_draw_vbo",
    "tzl_gl_cache_free",
    "tzl_gl_cache_grow",
    "tzl_gl_cache_init_dl",
    "tzl_gl_cache_init_var",
    "tzl_gl_cache_new",
    "tzl_gl_cache_replace",
    "tzl_gl_cache_reset",
    "tzl_gl_cache_resize",
    "tzl_gl_cache_unbind_dl",
    "tzl_gl_cache_unbind_var",
    "tzl_gl_cache_unbind_vbo",
    "tzl_gl_cache_vbo_fromtexture",
    "tzl_gl_cache_weld",
    // buffer objects
    "tzl_gl_vbo_bind",
    "tzl_gl_vbo_create",
    "tzl_gl_vbo_destroy",
    "tzl_gl_vbo_free_buffer",
    "tzl_gl_vbo_get_data",
    "tzl_gl_vbo_leave_data",
    "tzl_gl_vbo_reset",
    "tzl_gl_vbo_set_format_from_planecount",
    "tzl_gl_vbo_submit",
    "tzl_gl_vbo_unbind",
    // meshes
    "mesh_normalize_normalf32",
    "mesh_normalize_normalf64",
    "tzl_gl_mesh_bind",
    "tzl_gl_mesh_dest_changed",
    "tzl_gl_mesh_dest_closing",
    "tzl_gl_mesh_draw",
    "tzl_gl_mesh_enumtype_from_sym",
    "tzl_gl_mesh_free",
    "tzl_gl_mesh_generate_colors",
    "tzl_gl_mesh_generate_normals",
    "tzl_gl_mesh_generate_tangentspace",
    "tzl_gl_mesh_get_cache_by_name",
    "tzl_gl_mesh_make_grid_facet_normals",
    "tzl_gl_mesh_make_grid_vertex_normals",
    "tzl_gl_mesh_mode_from_sym",
    "tzl_gl_mesh_new",
    "tzl_gl_mesh_rebuild",
    "tzl_gl_mesh_recalc",
    "tzl_gl_mesh_reorder_grid_normals",
    "tzl_gl_mesh_reset",
    "tzl_gl_mesh_reset_cache",
    "tzl_gl_mesh_tzl_matrix",
    "tzl_gl_mesh_unbind",
    // grid shapes
    "tzl_gl_gridshape_draw",
    // video planes
    "tzl_gl_videoplane_draw",
    "tzl_gl_videoplane_free",
    "tzl_gl_videoplane_get_color",
    "tzl_gl_videoplane_new",
    "vp_calc_plane",
    "vp_color_surface",
    "vp_draw_grid",
    // NURBS
    "tzl_gl_nurbs_allocknots",
    "tzl_gl_nurbs_free",
    "tzl_gl_nurbs_freeknots",
    "tzl_gl_nurbs_new",
    // iso-surfaces
    "tzl_gl_isosurf_free",
    "tzl_gl_isosurf_new",
    // corner pins
    "cornerpin_begin",
    "cornerpin_drag_corner",
    "cornerpin_draw_corners",
    "cornerpin_draw_preserve_aspect",
    "cornerpin_draw_quad",
    "cornerpin_end",
    "cornerpin_find_homography",
    "cornerpin_get_points",
    "cornerpin_init_corner",
    "cornerpin_rebuild",
    "cornerpin_release_focus",
    "cornerpin_test_intersection",
    "cornerpin_update_attr_from_corner",
    "cornerpin_update_corner",
    "draw_corner",
    "gaussian_elimination",
    "tzl_gl_cornerpin_corner_set",
    "tzl_gl_cornerpin_cornermode_set",
    "tzl_gl_cornerpin_draw",
    "tzl_gl_cornerpin_draw_preamble",
    "tzl_gl_cornerpin_free",
    "tzl_gl_cornerpin_new",
    "tzl_gl_cornerpin_reset",
    "tzl_gl_cornerpin_ui",
    "tzl_gl_cornerpin_ui_priority_set",
    // text
    "tzl_gl_text_addchunks",
    "tzl_gl_text_draw",
    // models
    "model_begin_buffer",
    "model_bindtexture",
    "model_build_display_lists",
    "model_end_buffer",
    "model_init_groups",
    "model_load_scene",
    "model_matrixoutput",
    "model_render_mesh",
    "model_render_scene",
    "model_unload_scene",
    "recursive_createnodeobtree",
    "tzl_gl_model_draw",
    "tzl_gl_model_free",
    "tzl_gl_model_mat_apply",
    "tzl_gl_model_mat_write_dict",
    "tzl_gl_model_new",
    "tzl_gl_model_read",
    "tzl_gl_model_read_typed",
    // model meshes
    "find_node_with_name",
    "model_build_skeleton",
    "recursive_meshattachnode",
    "tzl_gl_model_mesh_build_groups",
    "tzl_gl_model_mesh_doskinning",
    "tzl_gl_model_mesh_drawchunk",
    "tzl_gl_model_mesh_drawimmediate",
    "tzl_gl_model_mesh_drawvar",
    "tzl_gl_model_mesh_drawvbo",
    "tzl_gl_model_mesh_free_list",
    "tzl_gl_model_mesh_new_list",
    "tzl_gl_model_node_drawaxes",
    "tzl_gl_model_node_drawbones",
    // video textures
    "fbo_texture_platform_bind_yuv420",
    "mp_get_csp_matrix",
    "mp_get_csp_mul",
    "tzl_gl_fbo_texture_clear_texture",
    "tzl_gl_fbo_texture_draw_texture",
    "tzl_gl_fbo_texture_dsttexfrombuffer",
    "tzl_gl_fbo_texture_platform_closegl",
    "tzl_gl_fbo_texture_platform_drawtexture_hwdec",
    "tzl_gl_fbo_texture_platform_dsttexfrombuffer",
    "tzl_gl_fbo_texture_platform_flush",
    "tzl_gl_fbo_texture_platform_free",
    "tzl_gl_fbo_texture_platform_getdsttarget",
    "tzl_gl_fbo_texture_platform_getsrctarget",
    "tzl_gl_fbo_texture_platform_initgl",
    "tzl_gl_fbo_texture_platform_isdstflipped",
    "tzl_gl_fbo_texture_platform_isglinited",
    "tzl_gl_fbo_texture_platform_issrcflipped",
    "tzl_gl_fbo_texture_platform_new",
    "tzl_gl_fbo_texture_platform_srctexfrombuffer",
    "tzl_gl_fbo_texture_setsourcetexture",
    "tzl_gl_fbo_texture_submit_bitmap",
    "tzl_gl_fbo_texture_submit_cvbuffer",
    "tzl_gl_fbo_texture_submit_texinfo",
    "tzl_gl_video_texture_getglsl",
    "tzl_gl_video_texture_getyuv420glsl",
};

}  // namespace

// Exit status: 1 no bundle folder, 2 the bundle's library is not loaded, 4 a class is
// missing (named on the error stream), 8 a function is missing (named there too).
RUV_TEST_PEER(gl_bundle_classes_and_exports)
{
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 1;
    tzl_gl_start_reset();
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    void *library = dlopen(RUV_BUNDLES_DIR "/orvane.rvq/orvane.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return 2;
    int failures = 0;
    for (const char *name : kClasses)
        if (!tzl_class_findbyname(gensym(name))) {
            fprintf(stderr, "class missing: %s\n", name);
            failures |= 4;
        }
    for (const char *name : kFunctions)
        if (!dlsym(library, name)) {
            fprintf(stderr, "function missing: %s\n", name);
            failures |= 8;
        }
    dlclose(library);
    return failures;
}

TEST(GlStart, TheBundleRegistersEveryDrawableAndTextureClassAndExportsTheirFunctions)
{
    ruvtest::PeerProcess peer("gl_bundle_classes_and_exports", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: no bundle folder, 2: the bundle's library is not loaded, "
                                 "4: a class is not registered, 8: a function is not exported";
}
