// The whole bundle as the engine loads it: the real start-up registers every class of
// the geometry, text, model and video-texture objects, the bundle exports the C
// functions (and the iso-surface tables) those objects are made of, each under its own
// name, and their attributes tell the inspector their labels, styles and choices.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer_process.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"

namespace {

// Looked up by name after the bundle's start-up. A class added to the bundle is checked only once
// it stands here, and one that is renamed or no longer registered fails the test by name.
const char *const kClasses[] = {
    "tzl_gl_vbo",       "tzl_gl_mesh",       "tzl_gl_gridshape",    "tzl_gl_videoplane",
    "tzl_gl_plato",     "tzl_gl_nurbs",      "tzl_gl_isosurf",      "tzl_gl_cornerpin",
    "tzl_gl_text",      "tzl_gl_model",      "tzl_gl_model_assimp", "tzl_gl_model_animator",
    "tzl_gl_model_mat", "tzl_gl_model_bone", "tzl_gl_fbo_texture",  "tzl_gl_video_texture",
};

// Looked up with dlsym, so each must be exported under its plain C name; a function that loses its
// extern "C" linkage gets a mangled name and counts as missing. The iso-surface tables are data,
// which dlsym finds in the same way. Only the presence of an address is tested, not a signature or
// what a call does.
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
    // the iso-surface tables
    "tzl_gl_isosurf_cube_connects",
    "tzl_gl_isosurf_cube_dirs",
    "tzl_gl_isosurf_cube_edgebits",
    "tzl_gl_isosurf_cube_offsets",
    "tzl_gl_isosurf_cube_offsets_fixed",
    "tzl_gl_isosurf_cube_tetras",
    "tzl_gl_isosurf_tetra_connects",
    "tzl_gl_isosurf_tetra_edgebits",
    "tzl_gl_isosurf_tetra_tri",
    "tzl_gl_isosurf_tri_connects",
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
    // Without the folder on the search path the bundle cannot be found by the steps below, so the
    // process ends here with a status of its own.
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 1;
    // Puts the engine's start-up back to not yet tried, so that the unknown name on the next line
    // sets it off.
    tzl_gl_start_reset();
    // The object itself is not wanted and the result is ignored. Asking for a class the engine
    // does not know makes it load the bundle and run the registrations, so the name must stay one
    // that no class has.
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    // With RTLD_NOLOAD a handle comes back only if the library is already in the process. The test
    // therefore cannot load the bundle itself and so hide a start-up that failed to.
    void *library = dlopen(RUV_BUNDLES_DIR "/orvane.rvq/orvane.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return 2;
    // Each kind of failure has its own bit, so one exit status can tell of several: 12 means that
    // both a class (4) and a function (8) are missing.
    int failures = 0;
    // The loop goes on after a miss, so a single run names every missing class on the error
    // stream.
    for (const char *name : kClasses)
        if (!tzl_class_findbyname(gensym(name))) {
            fprintf(stderr, "class missing: %s\n", name);
            failures |= 4;
        }
    // The lookup goes through the bundle's own handle, so a function of the same name in the test
    // program does not count.
    for (const char *name : kFunctions)
        if (!dlsym(library, name)) {
            fprintf(stderr, "function missing: %s\n", name);
            failures |= 8;
        }
    // Even with RTLD_NOLOAD, dlopen adds a reference to the library; this gives it back.
    dlclose(library);
    return failures;
}

TEST(GlStart, TheBundleRegistersEveryDrawableAndTextureClassAndExportsTheirFunctions)
{
    // The checks run in a process of their own because they reset and start GL, which would
    // otherwise carry over into the other tests. The name must be that of the RUV_TEST_PEER block
    // above.
    ruvtest::PeerProcess peer("gl_bundle_classes_and_exports", {}, 30000);
    // The exit status is compared with 0, and the bits in the message tell what went wrong. The
    // names of missing classes and functions are on the child's error stream.
    EXPECT_EQ(peer.wait(), 0) << "1: no bundle folder, 2: the bundle's library is not loaded, "
                                 "4: a class is not registered, 8: a function is not exported";
}

namespace {

// An attribute property as words, and how many atoms it has.
std::string property(void *x, const char *attr, const char *name, long *count)
{
    // Room for 16 atoms, which is just what the longest list below needs, the draw_mode of
    // tzl_gl_mesh. A longer list needs a larger array and a larger limit in the call.
    atom v[16];
    const long n = tzl_object_attr_getattr(x, gensym(attr), gensym(name), 16, v);
    // The caller needs the count because the joined words no longer show where one atom ends. The
    // material_mode of tzl_gl_model reads as 18 words but is only four choices.
    if (count) *count = n;
    std::string out;
    // Symbols give their names and other atoms are read as integers, so a "basic" of 1 becomes the
    // text "1". The separator goes before each atom but the first. With no atoms the result has no
    // words.
    for (long i = 0; i < n; ++i)
        out += (i ? " " : "") + (atom_gettype(v + i) == atomtype_sym ? std::string(atom_getsym(v + i)->name)
                                                                     : std::to_string(atom_getlong(v + i)));
    return out;
}

}  // namespace

// Exit status: 1 no bundle folder, 2 an object could not be made, 4 a property differs
// (each named on the error stream).
RUV_TEST_PEER(gl_bundle_attribute_labels)
{
    // The same start as in the class check above: search path, reset, then an unknown name that
    // loads the bundle. This process is a new one, so nothing carries over from there.
    if (path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) != 0) return 1;
    tzl_gl_start_reset();
    tzl_object_new(gensym("tzl_gl_not_a_class"));
    // One row is one attribute of one class with the four properties expected of it. An empty text
    // stands for a property without atoms, so such a property turning up unexpectedly fails as
    // well.
    struct Case {
        const char *cls, *attr, *label, *style, *enumvals, *basic;
        // Checked besides the text, since choices split at the wrong spaces would still join to
        // the same words.
        long choices;  // atoms of enumvals
    };
    // The words are compared exactly, so a changed label or a new order of choices in the bundle
    // has to be repeated here. The input_type row expects none of the four properties.
    const Case cases[] = {
        {"tzl_gl_gridshape", "shape", "Shape", "enum",
         "sphere torus cylinder opencylinder cube opencube plane circle cone capsule", "1", 10},
        {"tzl_gl_gridshape", "rad_minor", "Radius Minor", "", "", "", 0},
        {"tzl_gl_gridshape", "gridmode", "Grid Mode", "onoff", "", "", 0},
        {"tzl_gl_plato", "shape", "Shape", "enumindex", "none tetra hexa octa dodeca icosa", "1", 6},
        {"tzl_gl_mesh", "draw_mode", "Draw Mode", "enum",
         "tri_grid quad_grid points lines line_strip line_loop triangles tri_fan tri_strip quads quad_strip "
         "polygon lines_adjacency line_strip_adjacency triangles_adjacency triangle_strip_adjacency",
         "1", 16},
        {"tzl_gl_mesh", "color_mode", "Color Mode", "enum",
         "vertex position texcoord normal tangent bitangent edgeflag", "", 7},
        {"tzl_gl_mesh", "auto_bitangents", "Auto Bitangents", "onoff", "", "", 0},
        {"tzl_gl_mesh", "input_type", "", "", "", "", 0},
        {"tzl_gl_nurbs", "dim", "Dim", "", "", "1", 0},
        {"tzl_gl_nurbs", "ctlshow", "Ctlshow", "onoff", "", "", 0},
        {"tzl_gl_isosurf", "mode", "", "enum", "cubes tetra", "1", 2},
        {"tzl_gl_isosurf", "isolevel", "Isolevel", "", "", "1", 0},
        {"tzl_gl_videoplane", "preserve_aspect", "Preserve Aspect Ratio of Input", "onoff", "", "", 0},
        {"tzl_gl_videoplane", "gridmode", "Grid Mode", "enumindex", "trigrid quadgrid", "", 2},
        {"tzl_gl_videoplane", "tex_scale_y", "Tex Scale Y", "", "", "", 0},
        {"tzl_gl_cornerpin", "drawcorners", "Draw Corners", "enumindex", "off on on_hover on_click", "", 4},
        {"tzl_gl_cornerpin", "cornermode", "Corner Mode", "enum", "relative absolute absolute_texture", "",
         3},
        {"tzl_gl_cornerpin", "corner_color", "Corner Color", "rgba", "", "", 0},
        {"tzl_gl_cornerpin", "ui_priority", "UI Priority", "", "", "", 0},
        {"tzl_gl_text", "leadscale", "Leading Scale", "", "", "", 0},
        {"tzl_gl_text", "align", "Align", "enumindex", "left center right justify", "", 4},
        {"tzl_gl_text", "weight", "Weight", "enumindex", "normal bold", "", 2},
        {"tzl_gl_model", "material_mode", "Material Mode", "enumindex",
         "Ignore (Inherit Colors From OB3D) Diffuse (Use Diffuse Only) All (Use All Color Values) TZMTL (Use "
         "Tazzle Material)",
         "", 4},
        {"tzl_gl_model", "animblendmode", "Anim Blend Mode", "enumindex", "Average Cumulative", "", 2},
        {"tzl_gl_model", "smoothing_angle", "Smoothing Angle", "", "", "", 0},
        {"tzl_gl_model", "numanimations", "Num Animations", "", "", "", 0},
        {"tzl_gl_video_texture", "output_texture", "Output Texture", "onoff", "", "", 0},
        {"tzl_gl_video_texture", "texture_name", "Texture Name", "", "", "", 0},
    };
    int failures = 0;
    for (const Case &c : cases) {
        // The video texture is made with a null argument, the other classes with a symbol. Each
        // row gets a new object, even when the class is the same as in the row before.
        void *x = std::string(c.cls) == "tzl_gl_video_texture" ? tzl_object_new(gensym(c.cls), nullptr)
                                                               : tzl_object_new(gensym(c.cls), gensym(""));
        if (!x) {
            fprintf(stderr, "no object: %s\n", c.cls);
            failures |= 2;
            // There is nothing to query or free, so the run goes on with the next row and the
            // missing object is reported through bit 2.
            continue;
        }
        long choices = 0;
        // The enumvals call also fills choices, so the count may be read only after this list is
        // built.
        const std::vector<std::pair<const char *, std::string>> seen = {
            {"label", property(x, c.attr, "label", nullptr)},
            {"style", property(x, c.attr, "style", nullptr)},
            {"enumvals", property(x, c.attr, "enumvals", &choices)},
            {"basic", property(x, c.attr, "basic", nullptr)},
        };
        // In the same order as the list above, since the two are compared by index. A property
        // added to one must be added to the other at the same place.
        const char *expected[] = {c.label, c.style, c.enumvals, c.basic};
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].second != expected[i]) {
                // Shows what the bundle gave first and what was expected second. Any number of
                // differences sets the same bit, so these lines are what tells them apart.
                fprintf(stderr, "%s %s %s: \"%s\", not \"%s\"\n", c.cls, c.attr, seen[i].first,
                        seen[i].second.c_str(), expected[i]);
                failures |= 4;
            }
        // For example, the shape of tzl_gl_plato must come as six atoms, "none" to "icosa"; one
        // single symbol with the same words would pass the text comparison and fail here.
        if (choices != c.choices) {
            fprintf(stderr, "%s %s: %ld choices, not %ld\n", c.cls, c.attr, choices, c.choices);
            failures |= 4;
        }
        // Freed at the end of its row, so only one of these objects exists at a time.
        tzl_object_free(x);
    }
    return failures;
}

TEST(GlStart, DrawableTextModelAndVideoTextureAttributesTellTheInspectorTheirLabelsStylesAndChoices)
{
    // Again a separate process, so the reset and the objects made there do not touch this one.
    ruvtest::PeerProcess peer("gl_bundle_attribute_labels", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: no bundle folder, 2: an object could not be made, 4: a property differs";
}
