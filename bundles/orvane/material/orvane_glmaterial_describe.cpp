// What a material says of itself and how it is copied: its description dictionary with
// a PNG per texture and a rendered thumbnail, slot textures loaded back from a
// description, clones, and a slot's texture copied into a matrix.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"
#include "tzl_glmaterial.h"
#include "tzl_gltextures.h"
#include "tzl_glutil.h"

namespace {

// Interns the text, so equal strings give the same symbol pointer. The class and key comparisons
// in this code rely on that and use == instead of comparing characters.
symbol *S(const char *text)
{
    return gensym(text);
}

bool empty(symbol *s)
{
    // A null symbol and one with no characters count the same, so callers can pass a missing path
    // or texture name without checking it first.
    return !s || !s->name[0];
}

bool is_class(void *o, const char *name)
{
    // The tzl_object_is test comes before the class lookup, so a null pointer or a foreign object
    // gives false and its class is not asked for.
    return o && tzl_object_is(o) && tzl_object_classname(o) == S(name);
}

symbol *destination(t_tzl_gl_material *x)
{
    // Only the first drawto entry is used, so an object drawing to several destinations has its
    // textures and clones created for the first one.
    return x->ob3d && x->ob3d->drawto_count > 0 ? x->ob3d->drawto[0] : S("");
}

// A 4-plane char matrix of a size (1 by 1 when none is given).
void *new_matrix(long width = 1, long height = 1)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = S("char");
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = width;
    info.dim[1] = height;
    return tzl_object_new(S("tzl_matrix"), &info);
}

// Finds the address of one cell and refills info on the way, so callers may read dimensions and
// planes from info after the call. Returns null when there is no data, fewer than two dimensions,
// or x or y is past the end. Negative coordinates are not checked, nor are type and plane count,
// which are left to the caller.
unsigned char *cell(void *matrix, t_tzl_matrix_info &info, long x, long y)
{
    char *data = nullptr;
    tzl_object_method(matrix, S("getinfo"), &info);
    tzl_object_method(matrix, S("getdata"), &data);
    if (!data || info.dimcount < 2 || x >= info.dim[0] || y >= info.dim[1]) return nullptr;
    // Steps by the matrix's own strides, not by width times planes, because rows may be padded.
    // With dimstride {4, 640}, cell (2, 3) lies 3 * 640 + 2 * 4 = 1928 bytes in.
    return reinterpret_cast<unsigned char *>(data) + y * info.dimstride[1] + x * info.dimstride[0];
}

// Writes a 4-plane char matrix (alpha, red, green, blue) as a PNG file.
bool write_png(void *matrix, const std::string &file)
{
    t_tzl_matrix_info info;
    // This first call also fills info, which the surface size and both loops below depend on. A
    // matrix without data is refused here, before a surface exists that would have to be
    // destroyed.
    if (!cell(matrix, info, 0, 0) || info.planecount < 4) return false;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, info.dim[0], info.dim[1]);
    if (!s) return false;
    for (long y = 0; y < info.dim[1]; ++y)
        for (long x = 0; x < info.dim[0]; ++x) {
            const unsigned char *c = cell(matrix, info, x, y);
            // The matrix keeps alpha in plane 0, while jrgba lists red, green, blue and then
            // alpha, so plane 0 goes last. A cell of 255, 255, 0, 0 becomes red 1.0 with alpha
            // 1.0.
            const jrgba colour = {c[1] / 255.0, c[2] / 255.0, c[3] / 255.0, c[0] / 255.0};
            jgraphics_image_surface_set_pixel(s, x, y, &colour);
        }
    char name[MAX_PATH_CHARS];
    short path = 0;
    // Both calls return 0 on success, and the path must be resolved first because it fills in the
    // name and path id that the writer takes.
    const bool ok = path_frompotentialpathname(file.c_str(), &path, name) == 0 &&
                    jgraphics_image_surface_writepng(s, name, path, 72) == 0;
    jgraphics_surface_destroy(s);
    return ok;
}

// A new matrix holding a PNG file, or null.
void *read_png(const std::string &file)
{
    // The caller owns the matrix returned and must free it. A path that does not resolve or an
    // image that does not load gives null, which set_textures takes as having no picture to load.
    char name[MAX_PATH_CHARS];
    short path = 0;
    if (path_frompathname(file.c_str(), &path, name)) return nullptr;
    t_jsurface *s = jgraphics_image_surface_create_from_file(name, path);
    if (!s) return nullptr;
    const long width = jgraphics_image_surface_get_width(s), height = jgraphics_image_surface_get_height(s);
    void *matrix = new_matrix(width, height);
    t_tzl_matrix_info info;
    // The matrix test sits in the loop condition so that a failed allocation skips the copying but
    // still reaches the surface's destruction below.
    for (long y = 0; matrix && y < height; ++y)
        for (long x = 0; x < width; ++x) {
            jrgba c;
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            if (unsigned char *p = cell(matrix, info, x, y)) {
                // Adding 0.5 rounds to the nearest byte, because the cast alone cuts off the
                // fraction. A level of 0.5 gives 127.5 + 0.5 = 128, and a stored 200 read back as
                // 199.9999 still becomes 200.
                p[0] = (unsigned char)(c.alpha * 255 + 0.5);
                p[1] = (unsigned char)(c.red * 255 + 0.5);
                p[2] = (unsigned char)(c.green * 255 + 0.5);
                p[3] = (unsigned char)(c.blue * 255 + 0.5);
            }
        }
    jgraphics_surface_destroy(s);
    return matrix;
}

std::string stem_file(symbol *stem, const char *suffix)
{
    // A stem of "/tmp/mat" and a suffix of "bump" give "/tmp/mat.bump.png". Writing and loading
    // textures both build their names here with the dictionary key as suffix, so a change to the
    // pattern affects both directions.
    char file[2048];
    std::snprintf(file, sizeof file, "%s.%s.png", stem->name, suffix);
    return file;
}

// Copies an object's texture into a new matrix that takes its size, type and planes.
void *texture_to_matrix(void *texture)
{
    // Starts as a 1 by 1 matrix that the texture's tomatrix message fills. The result of that
    // message is not checked, so a non-null return only proves that the matrix was created. The
    // caller frees it.
    void *matrix = new_matrix();
    if (!matrix) return nullptr;
    atom args[2];
    atom_setobj(args, matrix);
    atom_setlong(args + 1, 1);
    tzl_object_method_typed(texture, S("tomatrix"), 2, args, nullptr);
    return matrix;
}

void *panorama_to_matrix(void *cubemap)
{
    void *matrix = new_matrix();
    if (!matrix) return nullptr;
    atom a;
    atom_setobj(&a, matrix);
    tzl_object_method_typed(cubemap, S("to_panorama_matrix"), 1, &a, nullptr);
    return matrix;
}

void append_attr(dictionary *d, void *o, const char *name, long max)
{
    // Holds four atoms, so max must not exceed 4; list_max keeps to that. An attribute that yields
    // no values is left out of the dictionary.
    atom values[4];
    const long n = tzl_attr_getatoms(o, S(name), max, values);
    if (n > 0) dictionary_appendatoms(d, S(name), n, values);
}

// The slot objects of the holder's sampler parameters whose texture names an object.
template <typename F>
void each_named_sampler(t_tzl_gl_material *x, F fn)
{
    // Walks the parameter list and calls fn with each sampler whose texture name resolves to a
    // registered object. Samplers with no name or an unknown one are passed over silently.
    tzl_gl_material_param_list *list = nullptr;
    tzl_gl_material_shader_get_params(x->parameter_holder, &list);
    struct Ctx {
        // The list walker takes a plain function pointer, which cannot capture, so fn travels
        // through the void pointer argument. It points at this call's own copy of fn and is valid
        // only until the function returns.
        F *fn;
    } ctx{&fn};
    tzl_gl_material_param_list_funall(
        list,
        [](tzl_gl_material_param *p, void *arg) {
            if (!tzl_gl_material_param_is_sampler(p) || empty(p->texture)) return;
            if (void *o = tzl_object_findregistered(p->texture)) (*static_cast<Ctx *>(arg)->fn)(p, o);
        },
        &ctx);
}

// These two lists decide which attributes are both described and cloned. A key added here takes
// part in both, and one that can hold more than one value also needs a case in list_max.
const char *const kTextureKeys[] = {"type",   "colormode", "rectangle", "correction",  "filter",
                                    "mipmap", "texgen",    "wrap",      "bordercolor", "anisotropy"};
const char *const kCubemapKeys[] = {"edge_length", "wrap", "bordercolor", "filter", "mipmap"};

long list_max(const char *key)
{
    return !std::strcmp(key, "wrap") || !std::strcmp(key, "bordercolor") ? 4 : 1;
}

void copy_attrs(void *from, void *to, const char *const *keys, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        atom values[4];
        const long n = tzl_attr_getatoms(from, S(keys[i]), list_max(keys[i]), values);
        // Each value is sent as a message named after the attribute, the same way set_textures
        // replays a description. An attribute with no values leaves the target's own setting
        // alone.
        if (n > 0) tzl_object_method_typed(to, S(keys[i]), n, values, nullptr);
    }
}

void *make_cubemap(symbol *dest)
{
    atom a;
    atom_setsym(&a, dest);
    // The object takes an atom count and an atom array, so the 1 is a count passed in a
    // pointer-sized argument.
    return tzl_object_new(S("tzl_gl_cubemap"), (void *)1, &a);
}

// Attaches an object to a slot by name, as the slot's message does.
void attach(t_tzl_gl_material *x, long slot, symbol *name)
{
    // The message name is built from the slot's kind, so a kind named "diffuse" sends
    // "diffuse_texture". What is passed is a name, so the object must already be registered under
    // it.
    char message[64];
    std::snprintf(message, sizeof message, "%s_texture", tzl_gl_material_slot_kind(slot)->name);
    atom a;
    atom_setsym(&a, name);
    tzl_object_method_typed(x, S(message), 1, &a, nullptr);
}

}  // namespace

long tzl_gl_material_check_thumbnail_objects(void)
{
    // Looked for until both are there, then remembered.
    static bool ready = false;
    // Once both classes have been found the lookup is not repeated. Until then each call tries
    // again, so classes that are loaded later are still picked up.
    if (!ready)
        ready = tzl_class_findbyname(S("tzl_gl_render")) && tzl_class_findbyname(S("tzl_gl_gridshape"));
    return ready ? 0 : TZL_ERR_GENERIC;
}

dictionary *tzl_gl_material_write_textures(t_tzl_gl_material *x, symbol *path)
{
    dictionary *d = dictionary_new();
    // A null material gives an empty dictionary, not null, so the caller can append the result
    // without testing for that case.
    if (!x || !d) return d;
    const bool files = !empty(path);
    each_named_sampler(x, [&](tzl_gl_material_param *p, void *o) {
        const bool cube = is_class(o, "tzl_gl_cubemap");
        if (!cube && !is_class(o, "tzl_gl_texture")) return;
        dictionary *e = dictionary_new();
        if (cube) {
            // Marks the entry as a cubemap. set_textures reads this flag to decide which kind of
            // object the slot must hold before it applies the other keys.
            dictionary_appendlong(e, S("cubemap"), 1);
            for (const char *k : kCubemapKeys) append_attr(e, o, k, list_max(k));
        } else {
            for (const char *k : kTextureKeys) append_attr(e, o, k, list_max(k));
        }
        if (files) {
            // A cubemap is flattened into a single panorama picture, so each sampler gets exactly
            // one file whatever its kind. The matrix is temporary and freed once written.
            void *m = cube ? panorama_to_matrix(o) : texture_to_matrix(o);
            if (m) {
                write_png(m, stem_file(path, p->name->name));
                tzl_object_free(m);
            }
        }
        dictionary_appenddictionary(d, p->name, reinterpret_cast<object *>(e));
    });
    return d;
}

dictionary *tzl_gl_material_get_description(t_tzl_gl_material *x, symbol *path)
{
    if (!x) return nullptr;
    dictionary *d = tzl_gl_material_generator_get_description(x->generator);
    if (!d) return nullptr;
    dictionary_appendsym(d, S("fog"), x->fog);
    dictionary_appenddictionary(
        d, S("params"),
        reinterpret_cast<object *>(tzl_gl_material_shader_get_description(x->parameter_holder)));
    dictionary_appenddictionary(d, S("textures"),
                                reinterpret_cast<object *>(tzl_gl_material_write_textures(x, path)));
    void *wrapper = tzl_object_new(S("tzl_matrix_wrapper"));
    // A nonzero result means failure. It is only reported, and the description is still returned
    // without a picture. The thumbnail is rendered even when there is no path; the path only
    // decides whether it is saved.
    if (!wrapper || tzl_gl_material_generate_thumbnail(x, wrapper)) {
        object_error(nullptr, "tzl.gl.material: unable to write thumbnail");
    } else if (!empty(path)) {
        char file[2048];
        std::snprintf(file, sizeof file, "%s.thumbnail.png", path->name);
        write_png(tzl_object_method(wrapper, S("getmatrix")), file);
    }
    if (wrapper) tzl_object_free(wrapper);
    return d;
}

// Renders a clone of the material on a torus into a private matrix, then copies the picture into
// the wrapper's matrix. Working on a clone keeps the drawto, override and name changes away from
// the caller's material. Returns 0 only once the target really holds cells.
long tzl_gl_material_generate_thumbnail(t_tzl_gl_material *x, void *wrapper)
{
    void *target = wrapper ? tzl_object_method(wrapper, S("getmatrix")) : nullptr;
    if (!x || !target || tzl_gl_material_check_thumbnail_objects()) return TZL_ERR_GENERIC;
    // The thumbnail's scene draws into a matrix of its own under a name of its own.
    void *canvas = new_matrix(160, 120);
    // The unique name ties the scene together: the renderer, the shape and the clone are all given
    // it as their destination, so they meet on this canvas and not in a scene of the user's.
    symbol *name = symbol_unique();
    if (!canvas || !tzl_object_register(canvas, name)) {
        if (canvas) tzl_object_free(canvas);
        return TZL_ERR_GENERIC;
    }
    // Taken before the clone and the renderer are made, as their work may change the current
    // context. It is put back after everything has been freed.
    tzl_gl_context *kept = tzl_gl_get_context();
    t_tzl_gl_material *clone = tzl_gl_material_clone(x);
    atom n;
    atom_setsym(&n, name);
    void *render = tzl_object_new(S("tzl_gl_render"), (void *)1, &n);
    void *shape = tzl_object_new(S("tzl_gl_gridshape"), (void *)1, &n);
    long result = TZL_ERR_GENERIC;
    if (clone && render && shape) {
        tzl_attr_setsym(clone, S("drawto"), name);
        tzl_attr_setlong(clone, S("override"), 1);
        symbol *clone_name = symbol_unique();
        // The shape finds its material by name, so the clone must be named before the shape's
        // material attribute is set below.
        tzl_attr_setsym(clone, S("name"), clone_name);
        const float camera[3] = {0, 0, 4}, black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, S("camera"), 3, camera);
        tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
        tzl_attr_setsym(shape, S("shape"), S("torus"));
        const long dim[2] = {80, 80};
        tzl_attr_setlong_array(shape, S("dim"), 2, dim);
        tzl_attr_setsym(shape, S("material"), clone_name);
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
        t_tzl_matrix_info info;
        tzl_object_method(canvas, S("getinfo"), &info);
        // The target takes on the canvas's layout first, so the copy lands in a 160 by 120 matrix
        // of the same type and planes whatever size the target had.
        tzl_object_method(target, S("setinfo"), &info);
        tzl_object_method(target, S("frommatrix"), canvas, nullptr);
        // Reading the first cell also confirms that the target has data, and this is the only
        // place where result becomes 0. That cell is then overwritten with opaque red: alpha 255,
        // red 255, green 0, blue 0.
        if (unsigned char *c = cell(target, info, 0, 0)) {
            c[0] = 255, c[1] = 255, c[2] = 0, c[3] = 0;
            result = 0;
        }
    }
    if (render) tzl_object_free(render);
    if (shape) tzl_object_free(shape);
    if (clone) tzl_object_free(clone);
    tzl_object_free(canvas);
    if (kept) tzl_gl_set_context(kept);
    return result;
}

long tzl_gl_material_set_textures(t_tzl_gl_material *x, symbol *path, dictionary *d)
{
    if (!x || !d) return TZL_ERR_INVALID_PTR;
    // Names are reset for all slots, not just for those the dictionary mentions.
    for (symbol *&n : x->texture_names) n = S("");
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &count, &keys);
    for (long i = 0; i < count; ++i) {
        const long slot = tzl_gl_material_slot_index(keys[i]);
        object *value = nullptr;
        // Keys that match no slot, and values that are not dictionaries, are skipped without an
        // error, so one unusable entry does not stop the others.
        if (slot < 0 || dictionary_getdictionary(d, keys[i], &value) || !value) continue;
        auto *e = reinterpret_cast<dictionary *>(value);
        // A reference into the slot array, so replacing held below changes the material's slot
        // itself.
        void *&held = x->slot_textures[slot];
        // Slot 5 is the only one here whose object can change kind. A texture is swapped for a
        // cubemap when the entry is flagged as one, and anything else, including an empty slot, is
        // replaced by a texture when it is not. An object already of the right kind is kept.
        if (slot == 5) {
            atom_long cube = 0;
            dictionary_getlong(e, S("cubemap"), &cube);
            if (cube && is_class(held, "tzl_gl_texture")) {
                tzl_object_free(held);
                held = make_cubemap(destination(x));
            } else if (!cube && !is_class(held, "tzl_gl_texture")) {
                if (held) tzl_object_free(held);
                held = tzl_object_new(S("tzl_gl_texture"), destination(x));
            }
        }
        if (!held) continue;
        long n = 0;
        symbol **names = nullptr;
        dictionary_getkeys(e, &n, &names);
        for (long k = 0; k < n; ++k) {
            long ac = 0;
            atom *av = nullptr;
            // The cubemap flag describes the entry and is not an attribute, so it is not sent to
            // the object.
            if (names[k] == S("cubemap") || dictionary_getatoms(e, names[k], &ac, &av) || ac < 1) continue;
            bool whole = true;
            for (long a = 0; a < ac; ++a)
                whole =
                    whole && (atom_gettype(av + a) == atomtype_long || atom_gettype(av + a) == atomtype_sym);
            if (whole) tzl_object_method_typed(held, names[k], ac, av, nullptr);
        }
        if (names) dictionary_freekeys(e, n, names);
        void *matrix = empty(path) ? nullptr : read_png(stem_file(path, keys[i]->name));
        // The tzl_matrix message below carries only the matrix and no slot, so the active input
        // has to be chosen before it is sent.
        x->activeinput = slot;
        if (matrix) {
            atom a;
            atom_setobj(&a, matrix);
            if (is_class(held, "tzl_gl_cubemap")) {
                // A cubemap loads its faces from the panorama itself and is then attached by its
                // own name, whereas a plain texture's picture goes through the material.
                tzl_object_method_typed(held, S("panorama_matrix"), 1, &a, nullptr);
                attach(x, slot, tzl_attr_getsym(held, S("name")));
            } else {
                tzl_object_method_typed(x, S("tzl_matrix"), 1, &a, nullptr);
            }
            tzl_object_free(matrix);
        }
    }
    if (keys) dictionary_freekeys(d, count, keys);
    return 0;
}

t_tzl_gl_material *tzl_gl_material_clone(t_tzl_gl_material *x)
{
    if (!x) return nullptr;
    t_tzl_gl_material *d = tzl_gl_material_new(destination(x));
    // The status of the copy is not passed on, so a non-null result means only that the new
    // material exists. The caller owns it, as generate_thumbnail shows by freeing its clone.
    if (d) tzl_gl_material_do_clone(x, d);
    return d;
}

long tzl_gl_material_do_clone(t_tzl_gl_material *src, t_tzl_gl_material *dst)
{
    if (!src || !dst) return TZL_ERR_INVALID_PTR;
    tzl_gl_context *kept = tzl_gl_get_context();
    // The generator is reset before anything is copied, so that the attributes sent below build on
    // a fresh state and are not wiped by the reset.
    tzl_object_method(dst, S("reset_generator"));
    const auto copy = [&](const char *name, long max) {
        // Room for eight values; the largest request below is the seven of fog_params. Attributes
        // that return nothing keep the destination's value.
        atom values[8];
        const long n = tzl_attr_getatoms(src, S(name), max, values);
        if (n > 0) tzl_object_method_typed(dst, S(name), n, values, nullptr);
    };
    for (const char *name : {"diffuse_model", "specular_model", "fog", "heightmap_mode"}) copy(name, 1);
    for (const char *name : {"color", "mat_emission", "mat_ambient", "mat_diffuse", "mat_specular"})
        copy(name, 4);
    copy("shininess", 1);
    copy("fog_params", 7);
    each_named_sampler(src, [&](tzl_gl_material_param *p, void *o) {
        const long slot = tzl_gl_material_slot_index(p->alias);
        if (slot < 0) return;
        void *matrix = nullptr;
        if (is_class(o, "tzl_gl_texture")) {
            tzl_gl_texture_get(&dst->slot_textures[slot], destination(dst));
            if (dst->slot_textures[slot])
                copy_attrs(o, dst->slot_textures[slot], kTextureKeys,
                           sizeof kTextureKeys / sizeof *kTextureKeys);
            matrix = texture_to_matrix(o);
            if (matrix) {
                symbol *name = symbol_unique();
                // The slot message takes a name, so the matrix is registered under a unique one
                // before it is attached. It is released at the end of the callback, after the
                // message has been sent.
                tzl_object_register(matrix, name);
                dst->activeinput = slot;
                attach(dst, slot, name);
            }
        } else if (is_class(o, "tzl_gl_cubemap")) {
            void *&held = dst->slot_textures[slot];
            // Only a slot holding a plain texture is converted. A cubemap already there is reused,
            // and an empty slot stays empty and is skipped by the test below.
            if (is_class(held, "tzl_gl_texture")) {
                tzl_object_free(held);
                held = make_cubemap(destination(dst));
            }
            if (held) {
                copy_attrs(o, held, kCubemapKeys, sizeof kCubemapKeys / sizeof *kCubemapKeys);
                matrix = panorama_to_matrix(o);
                atom a;
                atom_setobj(&a, matrix);
                if (matrix) tzl_object_method_typed(held, S("panorama_matrix"), 1, &a, nullptr);
                attach(dst, slot, tzl_attr_getsym(held, S("name")));
            }
        }
        if (matrix) tzl_object_free(matrix);
    });
    for (const char *name :
         {"diffuse_size", "diffuse_smooth", "specular_size", "specular_smooth", "roughness", "darkness"})
        copy(name, 1);
    tzl_gl_material_param_list *from = nullptr, *to = nullptr;
    tzl_gl_material_shader_get_params(src->parameter_holder, &from);
    tzl_gl_material_shader_get_params(dst->parameter_holder, &to);
    // Parameters are merged last, from source into destination, after the attributes and textures
    // have been set.
    tzl_gl_material_param_list_merge(from, to);
    if (kept) tzl_gl_set_context(kept);
    return 0;
}

long tzl_gl_material_copy_texture(t_tzl_gl_material *x, symbol *kind, void *matrix)
{
    // A null material takes the same path as an unknown kind, since both give a negative slot. An
    // unnamed slot or a name with no registered object also ends in an error, and the matrix is
    // left untouched.
    const long slot = x ? tzl_gl_material_slot_index(kind) : -1;
    if (slot < 0 || empty(x->texture_names[slot])) return TZL_ERR_GENERIC;
    void *o = tzl_object_findregistered(x->texture_names[slot]);
    if (!o) return TZL_ERR_GENERIC;
    tzl_gl_context *kept = tzl_gl_get_context();
    // The texture is read back with the material's own context current, so the one in use is
    // remembered just above and restored after the copy.
    if (tzl_ob3d_set_context(x)) return TZL_ERR_GENERIC;
    atom args[2];
    atom_setobj(args, matrix);
    atom_setlong(args + 1, 1);
    tzl_object_method_typed(o, S("tomatrix"), 2, args, nullptr);
    if (kept) tzl_gl_set_context(kept);
    return 0;
}
