// Material files and descriptions in a private folder: what export writes and in which
// order, the thumbnail and texture pictures beside the file, import into a drawable's
// internal material (its set-up done even when the file cannot be read), names that
// leave their folder refused, "params" entries cut to 31 values, and clones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bundles/orvane/drawables/tzl_glgridshape.h"
#include "bundles/orvane/scene/tests/orvane_scene_frame_fixture.h"
#include "console_capture.h"
#include "kernel/tests/support/test_atoms.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/dictionary.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "tzl_gllua.h"
#include "tzl_glmaterial.h"
#include "tzl_glmaterialfile.h"
#include "tzl_glmaterialsystem.h"
#include "tzl_glshader.h"

using ruvtest::afloat;
using ruvtest::asym;

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool has(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The positions of the keys in a JSON text, in the order asked; -1 for a missing one.
std::vector<long> positions(const std::string &json, std::vector<std::string> keys)
{
    std::vector<long> out;
    for (const std::string &k : keys) {
        const size_t at = json.find("\"" + k + "\"");
        out.push_back(at == std::string::npos ? -1 : (long)at);
    }
    return out;
}

// The size of a PNG file of the default folder (0 0 when it cannot be read) and the
// colour of one of its pixels.
std::pair<long, long> pngPixel(const char *file, long x, long y, jrgba *colour)
{
    *colour = jrgba{};
    t_jsurface *png = jgraphics_image_surface_create_from_file(file, path_getdefault());
    if (!png) return {0, 0};
    jgraphics_image_surface_get_pixel(png, x, y, colour);
    const std::pair<long, long> size{jgraphics_image_surface_get_width(png), jgraphics_image_surface_get_height(png)};
    jgraphics_surface_destroy(png);
    return size;
}

// A private folder that is the default folder while the test runs.
struct DefaultFolder {
    fs::path dir;
    short previous = path_getdefault();
    DefaultFolder()
    {
        char name[] = "/tmp/orvane_mtlfile_XXXXXX";
        dir = mkdtemp(name);
        char file[MAX_PATH_CHARS];
        short path = 0;
        path_frompotentialpathname((dir / "x").c_str(), &path, file);
        path_setdefault(path, 0);
    }
    ~DefaultFolder()
    {
        path_setdefault(previous, 0);
        fs::remove_all(dir);
    }
};

// A class whose "param" message keeps the count of atoms it was sent.
long g_param_atoms = 0;
struct Probe {
    object ob;
};
void *probe_new()
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("mtlfile_param_probe", reinterpret_cast<method>(probe_new), nullptr,
                          (long)sizeof(Probe), (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(+[](Probe *, symbol *, long ac, atom *) -> long {
                                g_param_atoms = ac;
                                return 0;
                            }),
                            "param", (long)TZL_METHOD_ATOMS, 0L);
        tzl_class_register(c);
    }
    return tzl_object_alloc(c);
}

struct GuiMaterialFile : scenetest::GuiSceneGraph {
    DefaultFolder folder;
    void SetUp() override
    {
        GuiSceneGraph::SetUp();
        ASSERT_EQ(tzl_gl_material_init(), 0);
        ASSERT_EQ(tzl_gl_gridshape_init(), 0);
    }
    void *shape(const char *drawto)
    {
        atom a = asym(drawto);
        return tzl_object_new(S("tzl_gl_gridshape"), (void *)1, &a);
    }
    t_tzl_gl_material *material(const char *drawto, const char *name)
    {
        atom a = asym(drawto);
        auto *m = static_cast<t_tzl_gl_material *>(tzl_object_new(S("tzl_gl_material"), (void *)1, &a));
        tzl_attr_setsym(m, S("name"), S(name));
        return m;
    }
    long send(void *x, const char *msg, std::vector<atom> atoms)
    {
        return tzl_object_method_typed(x, S(msg), (long)atoms.size(), atoms.data(), nullptr);
    }
    // The two file messages with their results.
    long import(void *x, const char *name)
    {
        atom a = asym(name);
        return tzl_ob3d_import_material(x, S("import_material"), 1, &a);
    }
    long export_(void *x, const char *name)
    {
        atom a = asym(name);
        return tzl_ob3d_export_material(x, S("export_material"), 1, &a);
    }
};

TEST_F(GuiMaterialFile, ADrawableWithoutMaterialExportsItsOwnValues)
{
    make("mtlfile_a");
    void *s = shape("mtlfile_a");
    ASSERT_EQ(export_(s, "plain.tzlmtl"), 0);
    const std::string json = slurp(folder.dir / "plain.tzlmtl");
    const std::vector<long> at = positions(json, {"filename", "color", "mat_emission", "mat_ambient",
                                                  "mat_diffuse", "mat_specular", "shininess", "fog_params"});
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << i << "\n" << json;
        if (i) {
            EXPECT_GT(at[i], at[i - 1]) << i;
        }
    }
    EXPECT_EQ(json.find("diffuse_model"), std::string::npos);
    EXPECT_NE(json.find("\"plain.tzlmtl\""), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir), fs::directory_iterator()), 1);
    tzl_object_free(s);
}

TEST_F(GuiMaterialFile, AMaterialExportsItsDescriptionPicturesAndImportsBack)
{
    make("mtlfile_b");
    t_tzl_gl_material *m = material("mtlfile_b", "mtlfile_mb");
    tzl_attr_setsym(m, S("diffuse_model"), S("toon"));
    tzl_attr_setsym(m, S("fog"), S("exp"));
    NamedMatrix picture("mtlfile_picture", 8, 4);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 8; ++x) {
            unsigned char *c = picture.cell(x, y);
            c[0] = 255, c[1] = 0, c[2] = 200, c[3] = 0;
        }
    send(m, "diffuse_texture", {asym("mtlfile_picture")});
    void *s = shape("mtlfile_b");
    tzl_attr_setsym(s, S("material"), S("mtlfile_mb"));
    frame();
    // The matrix went into the slot's own texture, which the slot now names and the
    // shader draws with at the diffuse unit.
    EXPECT_EQ(m->texture_names[0], tzl_attr_getsym(m->slot_textures[0], S("name")));
    EXPECT_EQ(static_cast<tzl_gl_shader *>(m->shader)->textures[0], m->slot_textures[0]);
    EXPECT_EQ(m->type, S("tzl.material.toon.blinn.diffuse"));
    tzl_attr_setfloat(m, S("diffuse_size"), 0.6);
    ASSERT_EQ(export_(m, "shiny.tzlmtl"), 0);

    const std::string json = slurp(folder.dir / "shiny.tzlmtl");
    const std::vector<long> at = positions(json, {"diffuse_model", "specular_model", "tex_diffuse", "fog",
                                                  "params", "textures", "filename", "color", "fog_params"});
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << i << "\n" << json;
        if (i) {
            EXPECT_GT(at[i], at[i - 1]) << i;
        }
    }
    // The thumbnail: 160 by 120, its first cell red.
    jrgba c;
    EXPECT_EQ(pngPixel("shiny.thumbnail.png", 0, 0, &c), (std::pair<long, long>{160, 120}));
    EXPECT_EQ(c.red, 1.0);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.alpha, 1.0);
    ruvtest::write_picture(juce::ImageFileFormat::loadFrom(juce::File((folder.dir / "shiny.thumbnail.png").string())),
                           "material_thumbnail");
    t_jsurface *tex = jgraphics_image_surface_create_from_file("shiny.diffuse.png", path_getdefault());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(tex), 8);
    jgraphics_image_surface_get_pixel(tex, 3, 2, &c);
    EXPECT_NEAR(c.green, 200 / 255.0, 0.01);
    jgraphics_surface_destroy(tex);

    // Into a drawable: its internal material takes the models, fog, values and texture.
    void *other = shape("mtlfile_b");
    tzl_attr_setsym(other, S("material"), S("mtlfile_mb"));
    ASSERT_EQ(import(other, "shiny.tzlmtl"), 0);
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get(other));
    auto *inner = static_cast<t_tzl_gl_material *>(r->internal_material);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(r->material, S(""));
    EXPECT_EQ(r->shading & 4, 4);
    EXPECT_EQ(inner->generator->diffuse, S("toon"));
    EXPECT_EQ(inner->fog, S("exp"));
    EXPECT_EQ(inner->generate, 1);
    EXPECT_FLOAT_EQ(inner->diffuse_size, 0.6f);
    EXPECT_FALSE(inner->texture_names[0] == S(""));
    frame();
    EXPECT_EQ(inner->type, S("tzl.material.toon.blinn.diffuse"));
    // The internal material goes with its drawable.
    const long alive = tzl_gl_material_get_counters().materials;
    tzl_object_free(other);
    EXPECT_EQ(tzl_gl_material_get_counters().materials, alive - 1);
    tzl_object_free(s);
    tzl_object_free(m);
}

TEST_F(GuiMaterialFile, ImportSetsUpTheDrawableEvenWhenTheFileIsUnreadable)
{
    make("mtlfile_c");
    std::ofstream(folder.dir / "broken.tzlmtl") << "{ this is not json";
    void *s = shape("mtlfile_c");
    tzl_attr_setlong(s, S("lighting_enable"), 0);
    tzl_attr_setlong(s, S("auto_material"), 1);
    tzl_attr_setlong(s, S("fog"), 0);
    tzl_attr_setsym(s, S("material"), S("mtlfile_elsewhere"));
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get(s));
    ASSERT_NE(r, nullptr);
    ConsoleCapture cap;
    EXPECT_NE(import(s, "broken.tzlmtl"), 0);
    EXPECT_EQ(tzl_attr_getsym(s, S("material")), S(""));
    void *inner = r->internal_material;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(r->shading & 4, 4);
    // Naming a material puts the internal one aside; the next import takes it up again.
    tzl_attr_setsym(s, S("material"), S("mtlfile_elsewhere"));
    EXPECT_EQ(r->shading & 4, 0);
    EXPECT_NE(import(s, "broken.tzlmtl"), 0);
    EXPECT_EQ(r->internal_material, inner);
    EXPECT_EQ(r->shading & 4, 4);
    EXPECT_EQ(tzl_attr_getlong(s, S("lighting_enable")), 1);
    EXPECT_EQ(tzl_attr_getlong(s, S("auto_material")), 0);
    EXPECT_EQ(tzl_attr_getlong(s, S("fog")), 1);
    EXPECT_TRUE(has(cap.texts(), "unable to load Tazzle material file broken.tzlmtl"));

    // A name that cannot be found, or one naming a folder, fails quietly.
    cap.clear();
    EXPECT_EQ(import(s, "missing.tzlmtl"), TZL_ERR_GENERIC);
    EXPECT_EQ(import(s, "../broken.tzlmtl"), TZL_ERR_GENERIC);
    EXPECT_TRUE(cap.texts().empty());
    // Export refuses names that leave the folder, and says so.
    for (const char *bad : {"../out.tzlmtl", "/tmp/out.tzlmtl", "sub/out.tzlmtl"}) {
        EXPECT_EQ(export_(s, bad), TZL_ERR_GENERIC);
        EXPECT_TRUE(has(cap.texts(), std::string("unable to save Tazzle material file ") + bad));
    }
    EXPECT_FALSE(fs::exists("/tmp/out.tzlmtl"));
    // matfile imports at once; without a name it stores the empty symbol.
    tzl_attr_setsym(s, S("matfile"), S("broken.tzlmtl"));
    EXPECT_EQ(tzl_attr_getsym(s, S("matfile")), S("broken.tzlmtl"));
    cap.clear();
    tzl_object_method_typed(s, S("matfile"), 0, nullptr, nullptr);
    EXPECT_EQ(tzl_attr_getsym(s, S("matfile")), S(""));
    EXPECT_TRUE(cap.texts().empty());
    tzl_object_free(s);
}

TEST(MaterialFile, ParamsEntriesKeepAtMostThirtyOneValues)
{
    void *probe = probe_new();
    dictionary *d = dictionary_new();
    for (const long n : {31L, 40L}) {
        std::vector<atom> values;
        for (long i = 0; i < n; ++i) values.push_back(afloat((double)i));
        dictionary_appendatoms(d, S("many"), (long)values.size(), values.data());
        tzl_ob3d_set_internal_material_params(d, S("many"), probe);
        EXPECT_EQ(g_param_atoms, 32) << n;
    }
    object_free(d);
    tzl_object_free(probe);
}

TEST_F(GuiMaterialFile, ClonesAndEmptyDescriptions)
{
    make("mtlfile_d");
    t_tzl_gl_material *m = material("mtlfile_d", "mtlfile_md");
    tzl_attr_setsym(m, S("specular_model"), S("phong"));
    const float red[4] = {1, 0, 0, 1};
    tzl_attr_setfloat_array(m, S("mat_diffuse"), 4, red);
    tzl_attr_setfloat(m, S("roughness"), 0.7);
    NamedMatrix picture("mtlfile_picture_d", 4, 4);
    send(m, "specular_texture", {asym("mtlfile_picture_d")});
    void *s = shape("mtlfile_d");
    tzl_attr_setsym(s, S("material"), S("mtlfile_md"));
    frame();

    t_tzl_gl_material *c = tzl_gl_material_clone(m);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->generator->specular, S("phong"));
    EXPECT_FLOAT_EQ(c->ob3d->mat_diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(c->roughness, 0.7f);
    EXPECT_FALSE(c->texture_names[1] == S(""));
    EXPECT_NE(c->texture_names[1], m->texture_names[1]);  // a texture of its own
    EXPECT_EQ(tzl_attr_getsym(c, S("drawto")), S("mtlfile_d"));

    // The classes a thumbnail is drawn with are found.
    EXPECT_EQ(tzl_gl_material_check_thumbnail_objects(), 0);
    // An empty path writes no pictures, but the description is whole.
    dictionary *d = tzl_gl_material_get_description(m, S(""));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, S("textures")));
    EXPECT_TRUE(dictionary_hasentry(d, S("params")));
    EXPECT_TRUE(fs::is_empty(folder.dir));
    object_free(d);
    // The copied slot's texture into a matrix; a slot without texture refuses.
    NamedMatrix out("mtlfile_out", 1, 1);
    EXPECT_EQ(tzl_gl_material_copy_texture(m, S("specular"), out.matrix), 0);
    t_tzl_matrix_info info;
    matrixData(out.matrix, &info);
    EXPECT_EQ(info.dim[0], 4);
    EXPECT_EQ(tzl_gl_material_copy_texture(m, S("diffuse"), out.matrix), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_material_copy_texture(m, S("nothing"), out.matrix), TZL_ERR_GENERIC);

    // The same through the materials' Lua methods.
    lua_State *L = tzl_gl_material_system_lua_state();
    ASSERT_NE(L, nullptr);
    t_tzl_gl_material *blank = material("mtlfile_d", "mtlfile_blank");
    tzl_lua_pushobject(L, "tzl_gl_material", blank);
    lua_setglobal(L, "blank");
    tzl_lua_pushobject(L, "tzl_gl_material", m);
    lua_setglobal(L, "source");
    lua_pushlightuserdata(L, out.matrix);
    lua_setglobal(L, "target");
    ASSERT_EQ(luaL_dostring(L,
                            "blank:clone(source) "
                            "return tostring(source:copy_texture('specular', target)) .. ' ' .."
                            " tostring(blank:copy_texture('diffuse', target))"),
              0);
    EXPECT_STREQ(lua_tostring(L, -1), "true false");
    lua_settop(L, 0);
    EXPECT_EQ(blank->generator->specular, S("phong"));
    EXPECT_NE(luaL_dostring(L, "blank:clone(42)"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "tzl_gl_material.clone: invalid arguments");
    lua_settop(L, 0);
    tzl_object_free(blank);
    tzl_object_free(c);
    tzl_object_free(s);
    tzl_object_free(m);
}

// A panorama whose left half is red and right half green, and the colour a cube map
// gives back at a cell of its panorama.
void halves(NamedMatrix &m, long width, long height)
{
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            unsigned char *c = m.cell(x, y);
            const bool left = x < width / 2;
            c[0] = 255, c[1] = left ? 255 : 0, c[2] = left ? 0 : 255, c[3] = 0;
        }
}

scenetest::Argb panoramaCell(void *cube, long x, long y)
{
    NamedMatrix out("mtlfile_panorama_out", 1, 1);
    atom a;
    atom_setobj(&a, out.matrix);
    tzl_object_method_typed(cube, S("to_panorama_matrix"), 1, &a, nullptr);
    const unsigned char *c = out.cell(x, y);
    return {c[0], c[1], c[2], c[3]};
}

bool isClass(void *o, const char *name)
{
    return o && tzl_object_classname(o) == S(name);
}

TEST_F(GuiMaterialFile, ACubeMapEnvironmentIsDrawnDescribedReadBackAndCloned)
{
    make("mtlfile_c");
    t_tzl_gl_material *m = material("mtlfile_c", "mtlfile_mc");
    atom dest = asym("mtlfile_c");
    void *cube = tzl_object_new(S("tzl_gl_cubemap"), (void *)1, &dest);
    ASSERT_NE(cube, nullptr);
    tzl_attr_setlong(cube, S("edge_length"), 8);
    tzl_attr_setsym(cube, S("wrap"), S("repeat"));
    NamedMatrix pano("mtlfile_pano", 16, 8);
    halves(pano, 16, 8);
    ASSERT_EQ(send(cube, "panorama_matrix", {asym("mtlfile_pano")}), 0);
    symbol *cubeName = tzl_attr_getsym(cube, S("name"));
    ASSERT_EQ(tzl_object_findregistered(cubeName), cube);
    send(m, "environment_texture", {asym(cubeName->name)});
    EXPECT_EQ(m->texture_names[5], cubeName);

    // Drawn: the shader binds the cube map at the environment's unit.
    void *s = shape("mtlfile_c");
    tzl_attr_setsym(s, S("material"), S("mtlfile_mc"));
    frame();
    EXPECT_EQ(m->type, S("tzl.material.lambert.blinn.fresnel.cubemap"));
    auto *shader = static_cast<tzl_gl_shader *>(m->shader);
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(std::find(shader->textures, shader->textures + TZL_SHADER_TEXTURES, cube),
              shader->textures + TZL_SHADER_TEXTURES);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Described: its entry and its panorama beside the file.
    const std::string stem = (folder.dir / "env").string();
    dictionary *d = tzl_gl_material_write_textures(m, S(stem.c_str()));
    ASSERT_NE(d, nullptr);
    object *entry = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("environment"), &entry), 0);
    auto *e = reinterpret_cast<dictionary *>(entry);
    const auto first = [e](const char *key) {
        long ac = 0;
        atom *av = nullptr;
        EXPECT_EQ(dictionary_getatoms(e, S(key), &ac, &av), 0) << key;
        return ac > 0 && av ? av[0] : atom{};
    };
    atom a = first("cubemap");
    EXPECT_EQ(atom_getlong(&a), 1);
    a = first("edge_length");
    EXPECT_EQ(atom_getlong(&a), 8);
    a = first("wrap");
    EXPECT_EQ(atom_getsym(&a), S("repeat"));
    for (const char *key : {"bordercolor", "filter", "mipmap"}) EXPECT_TRUE(dictionary_hasentry(e, S(key))) << key;
    jrgba c;
    EXPECT_EQ(pngPixel("env.environment.png", 12, 4, &c), (std::pair<long, long>{16, 8}));
    EXPECT_EQ(c.green, 1.0);
    EXPECT_EQ(c.red, 0.0);

    // Read back into another material: its environment slot becomes a cube map.
    t_tzl_gl_material *r = material("mtlfile_c", "mtlfile_mr");
    ASSERT_EQ(tzl_gl_material_set_textures(r, S(stem.c_str()), d), 0);
    void *held = r->slot_textures[5];
    ASSERT_TRUE(isClass(held, "tzl_gl_cubemap"));
    EXPECT_EQ(tzl_attr_getlong(held, S("edge_length")), 8);
    EXPECT_EQ(tzl_attr_getsym(held, S("wrap")), S("repeat"));
    EXPECT_EQ(r->texture_names[5], tzl_attr_getsym(held, S("name")));
    EXPECT_EQ(panoramaCell(held, 4, 4), scenetest::kRed);
    EXPECT_EQ(panoramaCell(held, 12, 4), scenetest::kGreen);

    // Cloned once drawn (its samplers are known then): the clone's environment slot
    // holds a cube map of its own, alike.
    void *rs = shape("mtlfile_c");
    tzl_attr_setsym(rs, S("material"), S("mtlfile_mr"));
    frame();
    t_tzl_gl_material *k = tzl_gl_material_clone(r);
    ASSERT_NE(k, nullptr);
    void *cloned = k->slot_textures[5];
    ASSERT_TRUE(isClass(cloned, "tzl_gl_cubemap"));
    EXPECT_NE(cloned, held);
    EXPECT_EQ(tzl_attr_getlong(cloned, S("edge_length")), 8);
    EXPECT_EQ(tzl_attr_getsym(cloned, S("wrap")), S("repeat"));
    EXPECT_EQ(k->texture_names[5], tzl_attr_getsym(cloned, S("name")));
    EXPECT_EQ(panoramaCell(cloned, 4, 4), scenetest::kRed);
    EXPECT_EQ(panoramaCell(cloned, 12, 4), scenetest::kGreen);

    // A matrix into the cloned cube map's slot: a texture takes its place, and the
    // environment is no cube map any more.
    const auto cubemapOption = [](t_tzl_gl_material *x) {
        for (long i = 0; i < x->generator->option_count; ++i)
            if (x->generator->options[i].name == S("cubemap")) return static_cast<long>(x->generator->options[i].flag);
        return -1L;
    };
    EXPECT_EQ(cubemapOption(k), 1);
    k->activeinput = 5;
    send(k, "tzl_matrix", {asym("mtlfile_pano")});
    EXPECT_TRUE(isClass(k->slot_textures[5], "tzl_gl_texture"));
    EXPECT_EQ(k->texture_names[5], tzl_attr_getsym(k->slot_textures[5], S("name")));
    EXPECT_EQ(cubemapOption(k), 0);

    // A description whose environment is no cube map puts a texture back in the slot.
    dictionary *plain = dictionary_new();
    dictionary *off = dictionary_new();
    dictionary_appendlong(off, S("cubemap"), 0);
    dictionary_appenddictionary(plain, S("environment"), reinterpret_cast<object *>(off));
    ASSERT_EQ(tzl_gl_material_set_textures(r, S(""), plain), 0);
    EXPECT_TRUE(isClass(r->slot_textures[5], "tzl_gl_texture"));
    object_free(plain);
    object_free(d);

    tzl_object_free(k);
    tzl_object_free(rs);
    tzl_object_free(r);
    tzl_object_free(s);
    tzl_object_free(m);
    tzl_object_free(cube);
}

}  // namespace
