// The 3D-object base on drawable classes of the tests' own: which methods and attributes
// each flag word gives a class, the defaults a new record writes, the setters with their
// side effects and clamps, the destination names (bounded render symbols, at most 32
// names) and the waiting list of drawables without destination.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_ob3d.h"

// The scene-graph layer as the setters see it: each render symbol's slot counts its
// clients, and every call is written down.
std::vector<std::string> g_graph_calls;
// Keyed by the address of a symbol's thing field, so drawables that share a render symbol share
// one count. A slot seen for the first time starts at 0, because operator[] creates the entry.
std::map<void **, int> g_graph_clients;

std::string slot_name(void **slot)
{
    // The slot is the address of a symbol's thing member, so stepping back by that member's offset
    // gives the symbol itself. This holds only for pointers that really lie inside a symbol.
    return reinterpret_cast<symbol *>(reinterpret_cast<char *>(slot) - offsetof(symbol, thing))->name;
}

extern "C" long tzl_gl_scenegraph_enter(void *, void **slot)
{
    g_graph_calls.push_back("enter " + slot_name(slot));
    // The old count decides: the first client finds 0 and fills the slot with its own address,
    // which serves merely as a non-null mark. A second client raises the count to 2 and leaves the
    // slot as it is.
    if (g_graph_clients[slot]++ == 0) *slot = slot;
    return 0;
}

extern "C" long tzl_gl_scenegraph_leave(void *, void **slot)
{
    g_graph_calls.push_back("leave " + slot_name(slot));
    // The new count decides: going from 2 to 1 keeps the slot filled, and going from 1 to 0
    // empties it for the next first client.
    if (--g_graph_clients[slot] == 0) *slot = nullptr;
    return 0;
}

// Marking a graph dirty is written down but touches neither the client count nor the slot.
extern "C" void tzl_gl_scenegraph_dirty(void **slot)
{
    g_graph_calls.push_back("dirty " + slot_name(slot));
}

namespace {

// The object header comes first, and the record pointer is found through the offset that
// make_class hands to the setup call. The texture test compares rebuilds with a value read just
// before, so its starting value does not matter.
struct Drawable {
    object ob;
    t_ob3d *ob3d;
    long rebuilds;
};

// One test class per flag word, made on first use.
constexpr long kFlagWords[] = {0,    0x2000,  0x1000,   0x800,   0x1800, 0x8000,
                               0x90, 0x80000, 0x18478F, 0xD47BE, 0x83808};
t_tzl_class *g_classes[std::size(kFlagWords)];

// Registered under its name on each test class, so the count shows whether a setter asked the
// drawable to rebuild itself.
long rebuild_geometry(Drawable *x)
{
    ++x->rebuilds;
    return 0;
}

// The constructor receives just its arguments and not its class, so the class index is baked in as
// a template parameter, giving one function per flag word.
template <size_t I>
void *drawable_new(long argc, atom *argv)
{
    auto *x = static_cast<Drawable *>(tzl_object_alloc(g_classes[I]));
    // Only the first argument counts, as the destination name. Without arguments the empty symbol
    // is passed, which makes a drawable without destination. If the allocation fails, no record is
    // set up and null is returned.
    if (x) tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

void drawable_free(Drawable *x)
{
    tzl_ob3d_free(x);
}

// The flag word is written in decimal, so 0x2000 gives ob3d_test_8192. The render name ignores the
// index, so only one flag word may ask for it.
std::string class_name(size_t i, bool render)
{
    return render ? "tzl_gl_render" : "ob3d_test_" + std::to_string(kFlagWords[i]);
}

// Does its work once per index and returns at once afterwards, so it can be called before each
// object is made. A failed assertion leaves this function early, with the entry still null.
template <size_t I>
void make_class(bool render)
{
    if (g_classes[I]) return;
    t_tzl_class *c = tzl_class_new(class_name(I, render).c_str(), reinterpret_cast<method>(drawable_new<I>),
                                   reinterpret_cast<method>(drawable_free), (long)sizeof(Drawable),
                                   (long)TZL_NEW_ATOMS, 0L);
    ASSERT_NE(c, nullptr);
    tzl_class_addmethod(c, reinterpret_cast<method>(rebuild_geometry), "rebuild_geometry",
                        (long)TZL_METHOD_PRIVATE, 0L);
    // Setup adds the attributes and methods that the flag word allows, and it needs the offset of
    // the record pointer to reach the record in an instance. It comes before the class is
    // registered and can be instantiated by name.
    ASSERT_NE(tzl_ob3d_setup(c, (long)offsetof(Drawable, ob3d), kFlagWords[I]), nullptr);
    tzl_class_register(c);
    // Stored last, so a non-null entry means that the class is set up and registered.
    g_classes[I] = c;
}

// The fold over the comma operator makes the classes in index order. With eleven flag words only
// index 10, the word 0x83808, gets render as true, so a new word must be put before the last one.
template <size_t... I>
void make_classes(std::index_sequence<I...>)
{
    // The last flag word is the render object's, set up under its class name.
    (make_class<I>(I + 1 == sizeof...(I)), ...);
}

// A word that is not listed gives index 0, the class of flag word 0. A new test case therefore
// needs its word in kFlagWords too.
size_t index_of(long flags)
{
    for (size_t i = 0; i < std::size(kFlagWords); ++i)
        if (kFlagWords[i] == flags) return i;
    return 0;
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
// Numbers are passed as floats even to whole-number attributes such as layer and enable, which
// take them from the float atom.
atom num(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

// Owns one instance for the length of a test. A test that wants to see the effects of freeing
// frees the instance itself and sets x to null.
struct Object {
    Drawable *x = nullptr;

    // A null drawto passes no argument at all, which drawable_new turns into the empty destination
    // name.
    explicit Object(long flags = 0, const char *drawto = nullptr)
    {
        make_classes(std::make_index_sequence<std::size(kFlagWords)>());
        const size_t i = index_of(flags);
        std::vector<atom> args;
        if (drawto) args.push_back(sym(drawto));
        // The classes take their arguments as atoms, so the call passes a count, widened to
        // pointer size, and the atom array.
        x = static_cast<Drawable *>(
            tzl_object_new(tzl_class_name(g_classes[i]), (void *)(long)args.size(), args.data()));
    }
    ~Object()
    {
        if (x) tzl_object_free(x);
    }
    // A copy would free the same instance a second time in its destructor.
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    bool has_attr(const char *name) const { return tzl_object_attr_get(x, gensym(name)) != nullptr; }
    // A missing method is not recognised by null but by the answer that a lookup with no object
    // and no name gives. Comparing with that answer tells a real method from the fallback.
    bool has_method(const char *name) const
    {
        return tzl_object_getmethod(x, gensym(name)) != tzl_object_getmethod(nullptr, nullptr);
    }
    // Sends the attribute's name as a message, so the setter runs as it does for a user's message,
    // and returns its error code. An empty vector sends the name with no values, which the shader
    // and capture tests use to clear an attribute.
    long set(const char *attr, std::vector<atom> v)
    {
        return tzl_object_method_typed(x, gensym(attr), (long)v.size(), v.data(), nullptr);
    }
    // The getter's return value sets the length of the result, so a comparison also checks how
    // many values an attribute has. Whole-number attributes are read as floats too, which lets one
    // table type cover them all.
    std::vector<float> floats(const char *attr)
    {
        float v[40] = {};
        return std::vector<float>(v, v + tzl_attr_getfloat_array(x, gensym(attr), 40, v));
    }
    std::vector<std::string> syms(const char *attr)
    {
        // The buffer holds 40 names, more than the 32 that may be kept, so a list that grew past
        // the limit would show up instead of being cut here.
        symbol *v[40] = {};
        std::vector<std::string> out;
        for (long i = 0, n = tzl_attr_getsym_array(x, gensym(attr), 40, v); i < n; ++i)
            out.push_back(v[i]->name);
        return out;
    }
    // Reads the name through the returned symbol without a null test, so the attribute must exist
    // on the object's class.
    std::string sym1(const char *attr) { return tzl_attr_getsym(x, gensym(attr))->name; }
};

// ---- Flag words ----

struct FlagCase {
    long flags;
    std::vector<const char *> present;
    std::vector<const char *> absent;
};

// The lists are samples: an attribute named in neither of them is not checked for that flag word.
TEST(Ob3dSetup, FlagWordsGiveExactlyTheirGroups)
{
    // Bits can take away as well as add. 0x2000 drops the destination names but gives
    // rotate_order, 0x1000 adds the camera group, 0x800 the lights, and 0x80000 drops the bounds.
    // The render word 0x83808 is those four plus 0x8, so it has camera, light_ambient and
    // rotate_order but neither layer nor boundcalc.
    const FlagCase cases[] = {
        {0,
         {"drawto",       "layer",       "animmode",
          "anim",         "filterclass", "enable",
          "dest_dim",     "position",    "quat",
          "rotatexyz",    "scale",       "gl_color",
          "color",        "poly_mode",   "depth_clear",
          "blend_mode",   "fog_density", "two_sided",
          "matfile",      "texture",     "capture",
          "texanchor",    "axes",        "shader",
          "material",     "inherit_all", "matrixoutput",
          "automatic",    "name",        "boundcalc",
          "aabb",         "override",    "implicit_context",
          "texturecount", "scalefactor"},
         {"rotate_order", "camera", "lookat", "ortho", "light_diffuse", "light_position"}},
        {0x2000, {"rotate_order", "anim", "enable"}, {"drawto", "layer", "animmode", "filterclass"}},
        {0x1000,
         {"camera", "lookat", "up", "lens_angle", "near_clip", "far_clip", "ortho"},
         {"light_ambient"}},
        {0x800,
         {"light_global_ambient", "light_ambient", "light_diffuse", "light_specular", "light_position"},
         {"camera"}},
        {0x90, {"boundcalc", "bounds"}, {"matrixoutput", "depth_enable", "depth_clear"}},
        {0x80000, {"matrixoutput", "enable"}, {"boundcalc", "bounds", "aabb", "drawbounds"}},
        {0x18478F,
         {"enable", "name", "override", "shader", "material", "matrixoutput", "automatic"},
         {"quat", "rotate", "poly_mode", "blend", "texture", "capture", "texturecount", "depth_enable",
          "color", "gl_color", "boundcalc", "antialias", "fog", "two_sided"}},
        // The render object never has depth_clear; it keeps its own drawto.
        {0x83808,
         {"depth_enable", "depth_write", "fog", "camera", "ortho", "light_ambient", "rotate_order", "anim"},
         {"depth_clear", "texture", "boundcalc", "drawto", "layer", "filterclass"}},
    };
    for (const FlagCase &c : cases) {
        Object o(c.flags);
        // Stops the test here, because the lookups below need an instance.
        ASSERT_NE(o.x, nullptr);
        // The flag word is printed in hexadecimal so that a failure can be matched with the table.
        for (const char *a : c.present) EXPECT_TRUE(o.has_attr(a)) << std::hex << c.flags << " lacks " << a;
        for (const char *a : c.absent) EXPECT_FALSE(o.has_attr(a)) << std::hex << c.flags << " has " << a;
    }
}

TEST(Ob3dSetup, FlagWordsGiveTheirMethods)
{
    struct MethodCase {
        long flags;
        std::vector<const char *> present, absent;
    };
    // Methods do not simply follow the attributes: 0x2000 keeps the anim attribute yet loses
    // anim_move. The cases holding 0x80000 lack calcbounds. 0x83808 holds both bits and lacks both
    // methods, while 0xD47BE holds only 0x80000 of the two and keeps anim_move.
    const MethodCase cases[] = {
        {0,
         {"this_is_the_tzl_class3d",
          "ob3d_get_offset",
          "ob3d_get",
          "ob3d_attach",
          "draw",
          "drawimmediate",
          "import_material",
          "export_material",
          "tzl_gl_texture",
          "do_ob3d_ui",
          "render_ptr",
          "get_render_ptr",
          "get_chunk",
          "getpatcher",
          "release_implicit",
          "calcbounds",
          "anim_move",
          "update_node",
          "anim_resettointernal",
          "world_to_screen",
          "screen_to_world"},
         {}},
        {0x2000,
         {"draw"},
         {"anim_move", "anim_turn", "anim_grow", "anim_reset", "update_node", "anim_resettointernal"}},
        {0x18478F, {"draw", "ob3d_get"}, {"tzl_gl_texture", "calcbounds"}},
        {0xD47BE,
         {"anim_move", "draw"},
         {"import_material", "export_material", "tzl_gl_texture", "calcbounds"}},
        {0x8000, {"import_material", "calcbounds"}, {"tzl_gl_texture"}},
        {0x83808,
         {"draw", "import_material"},
         {"tzl_gl_texture", "calcbounds", "anim_move", "anim_resettointernal"}},
    };
    for (const MethodCase &c : cases) {
        Object o(c.flags);
        for (const char *m : c.present) EXPECT_TRUE(o.has_method(m)) << std::hex << c.flags << " lacks " << m;
        for (const char *m : c.absent) EXPECT_FALSE(o.has_method(m)) << std::hex << c.flags << " has " << m;
    }
}

TEST(Ob3dSetup, RecordsOfThreeDAndOtherObjects)
{
    Object o;
    EXPECT_EQ(tzl_ob3d_get(o.x), o.x->ob3d);
    EXPECT_EQ(tzl_ob3d_get_ob3d(o.x), o.x->ob3d);
    EXPECT_EQ(tzl_ob3d_get_offset(o.x), (long)offsetof(Drawable, ob3d));
    EXPECT_EQ(o.x->ob3d->owner, o.x);
    EXPECT_EQ(o.x->ob3d->class3d->flags, 0);
    // An object of no 3D class: offset 0, no record, attaching refused.
    void *plain =
        tzl_object_new(gensym("tzl_attr_offset"), gensym("n"), gensym("long"), 0L, nullptr, nullptr, 0L);
    ASSERT_NE(plain, nullptr);
    // Offset 0 can mean "not a 3D class" because a drawable's object header occupies the start of
    // the instance, so a real record pointer never sits there.
    EXPECT_EQ(tzl_ob3d_get_offset(plain), 0);
    EXPECT_EQ(tzl_ob3d_get(plain), nullptr);
    // Value initialisation sets class3d to null, so the check after the refused call shows that
    // nothing was written into the record.
    t_ob3d spare{};
    EXPECT_NE(tzl_ob3d_set(plain, &spare), 0);
    EXPECT_EQ(spare.class3d, nullptr);
    // The record's handlers: no record answers the generic error, no object or
    // attribute the invalid-pointer code.
    void *attr = tzl_object_attr_get(o.x, gensym("layer"));
    ASSERT_NE(attr, nullptr);
    // A zero count and a null array ask the getter to allocate the atoms itself. The caller then
    // owns them and releases them after reading.
    long ac = 0;
    atom *av = nullptr;
    // The attribute is a valid one of the other object, so the error comes from the plain object
    // having no record.
    EXPECT_EQ(tzl_ob3d_attr_offset_get(plain, attr, &ac, &av), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(tzl_ob3d_attr_offset_get(nullptr, attr, &ac, &av), TZL_OB3D_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_ob3d_attr_offset_set(o.x, nullptr, 0, nullptr), TZL_OB3D_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_ob3d_attr_offset_get(o.x, attr, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 0);
    tzl_freebytes(av, 0);
    tzl_object_free(plain);
    // Attaching to a 3D object answers success.
    t_ob3d *own = o.x->ob3d;
    // Uses the record the object already has, so no second record comes into play that would need
    // an owner.
    EXPECT_EQ(tzl_ob3d_set(o.x, own), 0);
}

// ---- Defaults ----

TEST(Ob3dRecord, DefaultsOfANewDrawable)
{
    Object o(0x1800);  // with the camera and light groups
    struct F {
        const char *attr;
        std::vector<float> v;
    };
    // The values are compared exactly, which works because both sides are the same float
    // constants, such as 0.1f, and no arithmetic lies between them.
    const F floats[] = {
        {"enable", {1}},
        {"dest_dim", {1, 1}},
        {"color", {0.5f, 0.5f, 0.5f, 1}},
        {"gl_color", {0.5f, 0.5f, 0.5f, 1}},
        {"aux_color", {1, 1, 1, 1}},
        {"poly_mode", {0, 0}},
        {"point_size", {1}},
        {"line_width", {1}},
        {"blend_mode", {6, 7}},
        {"blend_enable", {0}},
        {"depth_enable", {1}},
        {"depth_write", {1}},
        {"fog_params", {0.5f, 0.5f, 0.5f, 0, 1, 1, 100}},
        {"fog_color", {0.5f, 0.5f, 0.5f, 0}},
        {"fog_range", {1, 100}},
        {"fog_density", {1}},
        {"camera", {0, 0, 2}},
        {"lookat", {0, 0, 0}},
        {"up", {0, 1, 0}},
        {"lens_angle", {45}},
        {"near_clip", {0.1f}},
        {"far_clip", {100}},
        {"ortho", {0}},
        {"light_global_ambient", {0, 0, 0, 1}},
        {"light_diffuse", {1, 1, 1, 1}},
        {"light_position", {1, 1, 1, 0}},
        {"two_sided", {1}},
        {"shadow_caster", {1}},
        {"auto_material", {1}},
        {"shininess", {10}},
        {"mat_ambient", {0.5f, 0.5f, 0.5f, 1}},
        {"mat_emission", {0, 0, 0, 1}},
        {"tex_plane_s", {1, 0, 0, 0}},
        {"tex_plane_t", {0, 1, 0, 0}},
        {"texzoom", {0.5f, 0.5f}},
        {"texanchor", {0, 0}},
        {"automatic", {1}},
        {"bounds", {-1, -1, -1, 1, 1, 1}},
        {"aabb", {0, 0, 0, 0, 0, 0}},
        {"apply_transform", {1}},
        {"texturecount", {0}},
        {"scalefactor", {1}},
        {"implicit_context", {1}},
        {"layer", {0}},
    };
    for (const F &f : floats) EXPECT_EQ(o.floats(f.attr), f.v) << f.attr;
    // The name alphablend belongs to the pair 6, 7 that blend_mode shows above, so the two
    // defaults must be changed together.
    const std::pair<const char *, const char *> syms[] = {
        {"blend", "alphablend"}, {"animmode", "parent"}, {"filterclass", "default"},
        {"shader", ""},          {"material", ""},       {"matfile", ""},
    };
    for (const auto &[attr, v] : syms) EXPECT_EQ(o.sym1(attr), v) << attr;
    // No destination is one empty name, not an empty list, whereas texture and capture start with
    // no names at all.
    EXPECT_EQ(o.syms("drawto"), std::vector<std::string>{""});
    EXPECT_TRUE(o.syms("texture").empty());
    EXPECT_TRUE(o.syms("capture").empty());
    EXPECT_NE(o.sym1("name"), "");
    // A new drawable gets a name without being given one and is registered under it, so it can be
    // found by that name at once.
    EXPECT_EQ(tzl_object_findregistered(gensym(o.sym1("name").c_str())), o.x);
    // rotate_order exists only with the 0x2000 bit, which the word 0x1800 lacks, so its default
    // needs an object of another class.
    Object hidden_anim(0x2000);
    EXPECT_EQ(hidden_anim.sym1("rotate_order"), "auto");
}

// ---- Setters ----

TEST(Ob3dRecord, ColourBlendFogAndTextureSetters)
{
    Object o;
    // The attribute that is set and the one that is read can differ, which is how side effects on
    // a related attribute are checked.
    struct Case {
        const char *attr;
        std::vector<atom> value;
        const char *read;
        std::vector<float> expect;
    };
    // The rows share one object and depend on their order. The fog rows fill fog_params piece by
    // piece: colour 1, 0, 1, 0.5, then range 3 to 30, then density 0.25; three values alone then
    // set the other four to 0. An unknown blend name keeps the pair 6, 1 of the row before.
    // boundcalc is clamped to 0 and 1, so -1 gives 0 and not 1.
    const Case cases[] = {
        // Three colour values leave alpha 0; the material diffuse follows.
        {"color", {num(1), num(0.25), num(0)}, "color", {1, 0.25f, 0, 0}},
        {"color", {num(0.2), num(0.3), num(0.4)}, "mat_diffuse", {0.2f, 0.3f, 0.4f, 0}},
        {"gl_color", {num(0.1), num(0.2), num(0.3), num(0.4)}, "color", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"blend", {sym("alphaadd")}, "blend_mode", {6, 1}},
        {"blend", {sym("nonesuch")}, "blend_mode", {6, 1}},
        {"blend_mode", {num(2), num(0)}, "blend_mode", {2, 0}},
        {"fog_color", {num(1), num(0), num(1), num(0.5)}, "fog_params", {1, 0, 1, 0.5f, 1, 1, 100}},
        {"fog_range", {num(3), num(30)}, "fog_params", {1, 0, 1, 0.5f, 1, 3, 30}},
        {"fog_density", {num(0.25)}, "fog_params", {1, 0, 1, 0.5f, 0.25f, 3, 30}},
        {"fog_params", {num(0), num(0), num(0)}, "fog_params", {0, 0, 0, 0, 0, 0, 0}},
        {"shininess", {num(300)}, "shininess", {255}},
        {"shininess", {num(-4)}, "shininess", {0}},
        {"bounds", {num(2), num(3)}, "bounds", {2, 3, 0, 0, 0, 0}},
        {"boundcalc", {num(7)}, "boundcalc", {1}},
        {"boundcalc", {num(-1)}, "boundcalc", {0}},
    };
    for (const Case &c : cases) {
        std::vector<atom> v = c.value;
        EXPECT_EQ(o.set(c.attr, v), 0) << c.attr;
        EXPECT_EQ(o.floats(c.read), c.expect) << c.attr << " then " << c.read;
    }
    // The blend name follows the pair and the pair the name.
    const std::pair<std::vector<atom>, const char *> names[] = {
        {{num(6), num(1)}, "alphaadd"}, {{num(2), num(2)}, ""}, {{num(6), num(7)}, "alphablend"}};
    // The pair 2, 2 has no name, so blend reads as empty instead of keeping alphaadd from the step
    // before.
    for (const auto &[pair, name] : names) {
        o.set("blend_mode", pair);
        EXPECT_EQ(o.sym1("blend"), name);
    }
    o.set("blend", {sym("screen")});
    EXPECT_EQ(o.floats("blend_mode"), (std::vector<float>{4, 1}));
    // An unknown name clears the stored name but leaves the pair of screen, 4 and 1, in force.
    o.set("blend", {sym("nonesuch")});
    EXPECT_EQ(o.sym1("blend"), "");
    EXPECT_EQ(o.floats("blend_mode"), (std::vector<float>{4, 1}));
}

TEST(Ob3dRecord, TexturePlanesFollowRotationZoomAndAnchor)
{
    Object o;
    // The 9s must all be overwritten by the setters below, while the third values, 7 and 8, must
    // survive, since rotation, zoom and anchor do not touch them.
    o.set("tex_plane_s", {num(9), num(9), num(7), num(9)});
    o.set("tex_plane_t", {num(9), num(9), num(8), num(9)});
    o.set("texzoom", {num(1), num(1)});
    o.set("texanchor", {num(0.25), num(0.75)});
    // The fourth value is the anchor. The first two agree with 0.5 divided by the zoom, times the
    // cosine and minus the sine of the angle: zoom 1 gives 0.5, and the default zoom 0.5 gives the
    // default plane's 1. The negative zero compares equal to 0.
    EXPECT_EQ(o.floats("tex_plane_s"), (std::vector<float>{0.5f, -0.f, 7, 0.25f}));
    EXPECT_EQ(o.floats("tex_plane_t"), (std::vector<float>{0, 0.5f, 8, 0.75f}));
    // A quarter turn moves the 0.5 from the first value to the second, with a minus sign. The
    // cosine of this rounded angle is not exactly 0, hence the tolerance.
    o.set("texrotate", {num(1.5707963267948966)});
    const auto s = o.floats("tex_plane_s");
    EXPECT_NEAR(s[0], 0, 1e-6);
    EXPECT_NEAR(s[1], -0.5, 1e-6);
    // Textures: the geometry is rebuilt and the count follows the names.
    const long before = o.x->rebuilds;
    o.set("texture", {sym("t1"), sym("t2")});
    // Two names set in one message cause one rebuild, not one per name.
    EXPECT_EQ(o.x->rebuilds, before + 1);
    EXPECT_EQ(o.floats("texturecount"), std::vector<float>{2});
    EXPECT_EQ(ob3d_texture_count(o.x->ob3d), 2);
    EXPECT_EQ(o.syms("texture"), (std::vector<std::string>{"t1", "t2"}));
}

TEST(Ob3dRecord, ShaderMaterialAndFilterclass)
{
    Object o;
    o.set("shader", {sym("sh")});
    // Bit 1 of shading says that a shader is set and bit 2 that a material is set.
    EXPECT_EQ(o.x->ob3d->shading & 1, 1);
    o.set("shader", {});
    EXPECT_EQ(o.x->ob3d->shading & 1, 0);
    EXPECT_EQ(o.sym1("shader"), "");
    o.set("material", {sym("m")});
    EXPECT_EQ(o.x->ob3d->shading & 2, 2);
    // Setting a material also switches lighting on and the automatic material off, whose default
    // is 1.
    EXPECT_EQ(o.floats("lighting_enable"), std::vector<float>{1});
    EXPECT_EQ(o.floats("auto_material"), std::vector<float>{0});
    EXPECT_EQ(o.floats("fog"), std::vector<float>{1});
    // An empty name clears the material bit just as an empty message clears the shader bit above.
    o.set("material", {sym("")});
    EXPECT_EQ(o.x->ob3d->shading & 2, 0);
    o.set("filterclass", {sym("cls")});
    EXPECT_EQ(o.sym1("filterclass"), "cls");
    // An empty name does not leave the attribute empty but brings back its default.
    o.set("filterclass", {sym("")});
    EXPECT_EQ(o.sym1("filterclass"), "default");
}

// ---- Names and destinations ----

TEST(Ob3dRecord, NameClashKeepsTheOldName)
{
    Object a, b;
    const std::string old = b.sym1("name");
    // Capturing starts after both objects exist, so only output of the rename can count towards
    // the single message expected.
    ConsoleCapture cap;
    EXPECT_NE(b.set("name", {sym(a.sym1("name").c_str())}), 0);
    EXPECT_EQ(b.sym1("name"), old);
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_NE(cap.texts()[0].find("already in use. ob3d does not allow multiple bindings"),
              std::string::npos);
    EXPECT_EQ(b.set("name", {sym("ob3d_test_fresh_name")}), 0);
    EXPECT_EQ(tzl_object_findregistered(gensym("ob3d_test_fresh_name")), b.x);
    // A successful rename also gives up the old name, so it no longer leads to the object.
    EXPECT_EQ(tzl_object_findregistered(gensym(old.c_str())), nullptr);
}

TEST(Ob3dRecord, DestinationNamesAndRenderSymbol)
{
    // A destination given at creation means no implicit context and no place on the waiting list.
    Object o(0, "ctx_a");
    EXPECT_EQ(o.floats("implicit_context"), std::vector<float>{0});
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(o.x));
    // The render symbol is a fixed prefix followed by the first destination name.
    EXPECT_STREQ(o.x->ob3d->render_sym->name, "tzl_r3nd3r_ctx_a");
    o.set("drawto", {sym("a"), sym("b")});
    EXPECT_EQ(o.syms("drawto"), (std::vector<std::string>{"a", "b"}));
    o.set("drawto", {sym("a")});
    EXPECT_EQ(o.syms("drawto"), std::vector<std::string>{"a"});
    // When the list shrinks from two names to one, the slot left over is reset to the empty
    // symbol. Symbols are unique per name, so comparing pointers is enough.
    EXPECT_EQ(o.x->ob3d->drawto[1], gensym(""));
    EXPECT_EQ(ob3d_dirty_get(o.x->ob3d), 1);
    // At most 32 names are kept.
    std::vector<atom> many;
    // Forty distinct names go in and the first 32 stay; d0 is still the first when the refused
    // name is tried below.
    for (int i = 0; i < 40; ++i) many.push_back(sym(("d" + std::to_string(i)).c_str()));
    o.set("drawto", many);
    EXPECT_EQ(o.syms("drawto").size(), 32u);
    // A name too long for a render symbol is refused with a message; nothing changes.
    const std::string longname(244, 'n');
    ConsoleCapture cap;
    EXPECT_NE(o.set("drawto", {sym(longname.c_str())}), 0);
    EXPECT_EQ(cap.texts().size(), 1u);
    // The refusal comes before any change, so both the list and the render symbol still stand for
    // d0.
    EXPECT_EQ(o.syms("drawto")[0], "d0");
    EXPECT_STREQ(o.x->ob3d->render_sym->name, "tzl_r3nd3r_d0");
    // The prefix takes 11 characters, so 243 more give a render symbol of 254, which is accepted,
    // while 244 would give 255 and is refused.
    const std::string fits(243, 'n');
    EXPECT_EQ(o.set("drawto", {sym(fits.c_str())}), 0);
    EXPECT_EQ(o.x->ob3d->render_sym->name, "tzl_r3nd3r_" + fits);
}

TEST(Ob3dRecord, DestinationChangesMoveTheDrawableBetweenSceneGraphs)
{
    // Other tests leave their own entries in the log, so it is emptied before the object is made
    // and its first enter is recorded.
    g_graph_calls.clear();
    Object o(0, "sg_a");
    o.set("drawto", {sym("sg_a"), sym("sg_b")});
    o.set("layer", {num(3)});
    o.set("layer", {num(3)});
    o.set("drawto", {sym("sg_a")});
    o.set("drawto", {sym("sg_c")});
    o.set("capture", {sym("cap")});
    // Adding sg_b enters only that graph, as sg_a is already joined. Layer 3 dirties the first
    // destination once, and setting 3 again does nothing. Dropping sg_b leaves it, and changing to
    // sg_c leaves sg_a before entering the new graph. Setting capture enters sg_c once more.
    const std::vector<std::string> expected = {
        "enter tzl_r3nd3r_sg_a", "enter tzl_r3nd3r_sg_b", "dirty tzl_r3nd3r_sg_a", "leave tzl_r3nd3r_sg_b",
        "leave tzl_r3nd3r_sg_a", "enter tzl_r3nd3r_sg_c", "enter tzl_r3nd3r_sg_c"};
    EXPECT_EQ(g_graph_calls, expected);
    g_graph_calls.clear();
    void *x = o.x;
    // Cleared before the free so that the destructor does not free the instance again; the
    // explicit free lets the log be read afterwards.
    o.x = nullptr;
    tzl_object_free(x);
    // Freeing a drawable that still has a destination must take it out of that scene graph.
    EXPECT_EQ(g_graph_calls, std::vector<std::string>{"leave tzl_r3nd3r_sg_c"});
    g_graph_calls.clear();
}

TEST(Ob3dRecord, CaptureNamesAndTargets)
{
    Object o;
    std::vector<atom> many;
    // One name more than the limit of 32, so c32 must be dropped.
    for (int i = 0; i < 33; ++i) many.push_back(sym(("c" + std::to_string(i)).c_str()));
    o.set("capture", many);
    EXPECT_EQ(o.syms("capture").size(), 32u);
    EXPECT_EQ(ob3d_is_capturing(o.x->ob3d), 1);
    // Targets count from 1: target 1 is c0 and target 32 is c31. Numbers outside that range, 0 and
    // 33 here, answer the empty symbol and not null.
    EXPECT_STREQ(tzl_ob3d_gettarget(o.x->ob3d, 1)->name, "c0");
    EXPECT_STREQ(tzl_ob3d_gettarget(o.x->ob3d, 32)->name, "c31");
    EXPECT_STREQ(tzl_ob3d_gettarget(o.x->ob3d, 33)->name, "");
    EXPECT_STREQ(tzl_ob3d_gettarget(o.x->ob3d, 0)->name, "");
    o.set("capture", {});
    EXPECT_EQ(ob3d_is_capturing(o.x->ob3d), 0);
}

TEST(Ob3dRecord, WaitingListFollowsDestinationAndEnable)
{
    // To wait, a drawable must both lack a destination and be enabled. The steps below break each
    // condition in turn and restore it.
    Object o;
    EXPECT_TRUE(tzl_gl_ob3d_freelist_contains(o.x));
    EXPECT_EQ(o.floats("implicit_context"), std::vector<float>{1});
    o.set("enable", {num(0)});
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(o.x));
    o.set("enable", {num(1)});
    EXPECT_TRUE(tzl_gl_ob3d_freelist_contains(o.x));
    o.set("drawto", {sym("somewhere")});
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(o.x));
    // An empty name counts as no destination, so the drawable goes back on the list.
    o.set("drawto", {sym("")});
    EXPECT_TRUE(tzl_gl_ob3d_freelist_contains(o.x));
    // Only the address is kept, to ask for it after the free; a drawable that stayed listed would
    // leave a dangling entry.
    void *gone = o.x;
    tzl_object_free(o.x);
    o.x = nullptr;
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(gone));
    // The render object made without a name does not wait.
    Object render(0x83808);
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(render.x));
    EXPECT_EQ(render.floats("implicit_context"), std::vector<float>{0});
}

TEST(Ob3dRecord, BoundsAndAccessors)
{
    Object nobounds(0x80000);
    t_ob3d *r = nobounds.x->ob3d;
    // A marker value: this class has no bounds, so calcbounds must answer success and leave the 5
    // alone.
    r->bounds[0] = 5;
    EXPECT_EQ(tzl_ob3d_calcbounds(nobounds.x, nullptr, nullptr), 0);
    EXPECT_EQ(r->bounds[0], 5);
    EXPECT_EQ(tzl_ob3d_calcbounds(nullptr, nullptr, nullptr), TZL_OB3D_ERR_INVALID_PTR);
    Object o;
    float c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The accessor has the same side effect as the color attribute: the diffuse material colour
    // follows.
    ob3d_set_color(o.x->ob3d, c);
    EXPECT_EQ(o.floats("mat_diffuse"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    ob3d_dest_dim_set(o.x->ob3d, 64, 32);
    long w = 0;
    // Either result pointer may be null, so a caller can ask for the width alone.
    ob3d_dest_dim_get(o.x->ob3d, &w, nullptr);
    EXPECT_EQ(w, 64);
    // Setting the dirty flag must also reset this one, so it is raised first to make the change
    // visible.
    o.x->ob3d->gl_error_primed = 1;
    ob3d_dirty_set(o.x->ob3d, 1);
    EXPECT_EQ(o.x->ob3d->gl_error_primed, 0);
    // Null records are tolerated.
    EXPECT_EQ(ob3d_enable_get(nullptr), 0);
    ob3d_dest_dim_get(nullptr, &w, &w);
    // Starts as a non-null pointer, so the check shows that the call wrote null and did not merely
    // leave the variable alone.
    void *chunk = &w;
    EXPECT_EQ(tzl_ob3d_get_chunk(o.x, &chunk), 0);
    EXPECT_EQ(chunk, nullptr);
}

}  // namespace

// ---- Exports ----

#include <dlfcn.h>

namespace {

TEST(Ob3dExports, TheBundleExportsTheInterfaceWithCLinkage)
{
    // The path is joined at compile time from the directory macro and the literal. RTLD_LOCAL
    // keeps the bundle's symbols out of the global lookup, so the names below are searched through
    // the handle.
    void *bundle = dlopen(RUV_BUNDLES_DIR "/orvane.rvq/orvane.so", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(bundle, nullptr) << dlerror();
    // dlsym looks for the plain name, so a function that lost its C linkage would have a mangled
    // name and not be found. Only presence is checked; nothing is called, and a changed signature
    // would go unnoticed.
    for (const char *name : {"tzl_ob3d_setup",
                             "tzl_ob3d_new",
                             "tzl_ob3d_set",
                             "tzl_ob3d_free",
                             "tzl_ob3d_get",
                             "tzl_ob3d_get_ob3d",
                             "tzl_ob3d_get_offset",
                             "tzl_ob3d_attach",
                             "tzl_ob3d_set_context",
                             "tzl_ob3d_get_contextview",
                             "ob3d_get_scenegraph",
                             "ob3d_is_capturing",
                             "ob3d_tzlob_get",
                             "ob3d_patcher_get",
                             "ob3d_auto_get",
                             "ob3d_enable_get",
                             "ob3d_ui_get",
                             "ob3d_outlet_get",
                             "ob3d_dirty_get",
                             "ob3d_dirty_set",
                             "ob3d_dest_dim_set",
                             "ob3d_dest_dim_get",
                             "ob3d_render_ptr_set",
                             "ob3d_render_ptr_get",
                             "ob3d_set_color",
                             "ob3d_get_color",
                             "ob3d_texture_count",
                             "tzl_ob3d_ui",
                             "tzl_ob3d_renderer_set",
                             "tzl_ob3d_renderer_get",
                             "tzl_ob3d_get_chunk",
                             "tzl_ob3d_getpatcher",
                             "tzl_ob3d_calcbounds",
                             "tzl_ob3d_attr_offset_get",
                             "tzl_ob3d_attr_offset_set",
                             "tzl_ob3d_attr_offset_array_get",
                             "tzl_ob3d_attr_offset_array_set",
                             "tzl_ob3d_dest_name_set",
                             "tzl_ob3d_layer_set",
                             "tzl_ob3d_enable_set",
                             "tzl_ob3d_filterclass_set",
                             "tzl_ob3d_camera_attr_set",
                             "tzl_ob3d_transform_attr_get",
                             "tzl_ob3d_transform_attr_set",
                             "tzl_ob3d_rotatexyz_set",
                             "tzl_ob3d_attr_color_get",
                             "tzl_ob3d_attr_color_set",
                             "tzl_ob3d_attr_gl_color_set",
                             "tzl_ob3d_blend_mode_set",
                             "tzl_ob3d_blend_set",
                             "tzl_ob3d_attr_fog_color_get",
                             "tzl_ob3d_attr_fog_color_set",
                             "tzl_ob3d_attr_fog_range_get",
                             "tzl_ob3d_attr_fog_range_set",
                             "tzl_ob3d_attr_fog_density_get",
                             "tzl_ob3d_attr_fog_density_set",
                             "tzl_ob3d_setattr_matfile",
                             "tzl_ob3d_texture_set",
                             "tzl_ob3d_capture_set",
                             "tzl_ob3d_texgenparam_set",
                             "tzl_ob3d_shader_set",
                             "tzl_ob3d_material_set",
                             "tzl_ob3d_name_set",
                             "tzl_ob3d_boundcalc_set",
                             "tzl_ob3d_bounds_set",
                             "tzl_ob3d_anim_node_set",
                             "tzl_gl_ob3d_freelist_append",
                             "tzl_gl_ob3d_freelist_remove"})
        EXPECT_NE(dlsym(bundle, name), nullptr) << name;
    // Reached even when names are missing, because the loop uses EXPECT, which reports each
    // missing name and goes on.
    dlclose(bundle);
}

}  // namespace
