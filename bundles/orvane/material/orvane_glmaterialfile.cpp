// Material files (".tzlmtl", the JSON form of one dictionary of type 'Tmtl'): a drawable
// or a material exports its material's description with its own colour and material
// values, and imports one into its internal material (or, a material, into itself).
// Names from patches are bare or found on the search path; names with folders are
// refused.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"
#include "tzl_glmaterial.h"
#include "tzl_glmaterialfile.h"

namespace {

constexpr long kMaterialFileType = 0x546D746CL;  // 'Tmtl'
// Leaves room for the key in front: a "param" message built here never has more than 32 atoms.
constexpr long kMaxParamValues = 31;

symbol *S(const char *text)
{
    return gensym(text);
}

bool empty(symbol *s)
{
    return !s || !s->name[0];
}

// Compares interned symbols by pointer. A null x answers false, so the result of a lookup can be
// passed straight in.
bool is_material(void *x)
{
    return x && tzl_object_classname(x) == S("tzl_gl_material");
}

t_ob3d *record(void *x)
{
    return x ? static_cast<t_ob3d *>(tzl_ob3d_get(x)) : nullptr;
}

// A name from a patch: bare, never naming a folder or leaving one.
bool bare_name(const char *name)
{
    return name && *name && !std::strchr(name, '/') && !std::strstr(name, "..");
}

// Export writes these keys and import reads them back through the same array, so a key added here
// joins both directions.
const char *const kStateKeys[] = {"color",        "mat_emission", "mat_ambient", "mat_diffuse",
                                  "mat_specular", "shininess",    "fog_params"};

}  // namespace

extern "C" {

// Answers an interned symbol, so the path outlives the two local buffers. The slash style matters
// to export, which looks for '/' when it cuts the suffix.
symbol *tzl_ob3d_full_path(const char *name, short path)
{
    char potential[MAX_PATH_CHARS] = "", conformed[MAX_PATH_CHARS] = "";
    path_topotentialname(path, name, potential, 0);
    path_nameconform(potential, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT);
    return S(conformed);
}

// An attribute that yields no values writes no key, and import then leaves that setting as it was.
// Up to 16 atoms fit, so a color of four numbers becomes one key with four atoms.
void tzl_ob3d_get_material_attr(dictionary *d, void *x, symbol *name)
{
    atom values[16];
    const long n = tzl_attr_getatoms(x, name, 16, values);
    if (n > 0) dictionary_appendatoms(d, name, n, values);
}

// Sends the stored atoms as a message named after the key rather than setting an attribute. A key
// that is absent or has no atoms changes nothing.
void tzl_ob3d_set_material_attr(dictionary *d, void *x, symbol *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, name, &ac, &av) == 0 && ac > 0)
        tzl_object_method_typed(x, name, ac, av, nullptr);
}

// Import also uses this for "fog" and "heightmap_mode", not just for the two models. Only a first
// atom that is a symbol is taken; a number under the same key is passed over.
void tzl_ob3d_set_shading_model(dictionary *d, symbol *name, void *x)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, name, &ac, &av) == 0 && ac > 0 && atom_gettype(av) == atomtype_sym)
        tzl_attr_setsym(x, name, atom_getsym(av));
}

// Answers null when the key is absent or holds something other than a dictionary. The result still
// belongs to d: it must not be freed and is good only until d is.
dictionary *tzl_ob3d_get_named_dictionary(dictionary *d, symbol *name)
{
    object *o = nullptr;
    if (!dictionary_entryisdictionary(d, name) || dictionary_getdictionary(d, name, &o)) return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

void tzl_ob3d_apply_material_state(void *x, dictionary *d)
{
    for (const char *key : kStateKeys) tzl_ob3d_set_material_attr(d, x, S(key));
}

// One "params" entry sent as "param": the key and at most 31 values.
void tzl_ob3d_set_internal_material_params(dictionary *d, symbol *key, void *material)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) || ac < 1) return;
    atom args[kMaxParamValues + 1];
    atom_setsym(args, key);
    long n = 0;
    // An array value arrives as a single object atom wrapping the list, so it is unpacked first.
    // For a key gain with [0.5, 0.25], n ends at 2 and the message carries 3 atoms: gain 0.5 0.25.
    if (ac == 1 && atom_gettype(av) == atomtype_obj) {
        long inner = 0;
        atom *values = nullptr;
        atomarray_getatoms(static_cast<atomarray *>(atom_getobj(av)), &inner, &values);
        for (; n < inner && n < kMaxParamValues; ++n) args[n + 1] = values[n];
    } else {
        for (; n < ac && n < kMaxParamValues; ++n) args[n + 1] = av[n];
    }
    tzl_object_method_typed(material, S("param"), n + 1, args, nullptr);
}

// Acts on the drawable itself, not on its internal material; import calls it only when x is no
// material.
void tzl_ob3d_material_setup(void *x)
{
    tzl_attr_setlong(x, S("lighting_enable"), 1);
    tzl_attr_setlong(x, S("auto_material"), 0);
    tzl_attr_setlong(x, S("fog"), 1);
}

long tzl_ob3d_export_material(void *x, symbol *, long ac, atom *av)
{
    char name[MAX_PATH_CHARS] = "";
    short path = path_getdefault();
    if (ac > 0 && av && atom_gettype(av) == atomtype_sym && !empty(atom_getsym(av))) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(av)->name);
        if (!bare_name(name)) {
            object_error(nullptr, "unable to save Tazzle material file %s", name);
            return TZL_ERR_GENERIC;
        }
    } else {
        saveas_promptset("Save Materials...");
        std::snprintf(name, sizeof name, "untitled.tzlmtl");
        long type = kMaterialFileType;
        long types[1] = {kMaterialFileType};
        if (saveasdialog_extended(name, &path, &type, types, 1)) return 0;
    }
    t_ob3d *r = record(x);
    if (!r) return TZL_ERR_GENERIC;
    symbol *full = tzl_ob3d_full_path(name, path);
    // The stem of the side files: the full path without its suffix.
    std::string stem = full->name;
    // A dot counts as a suffix only when no slash follows it: /a.b/look stays whole, while
    // /a.b/look.tzlmtl becomes /a.b/look.
    if (const size_t dot = stem.rfind('.');
        dot != std::string::npos && stem.find('/', dot) == std::string::npos)
        stem.erase(dot);
    void *material = is_material(x) ? x : nullptr;
    // For a drawable, the material is looked up by name and used only if an object of the right
    // class is registered under it; otherwise the file holds just the filename and the drawable's
    // own values.
    if (!material && !empty(r->material)) {
        void *named = tzl_object_findregistered(r->material);
        if (is_material(named)) material = named;
    }
    dictionary *d = material ? tzl_gl_material_get_description(static_cast<t_tzl_gl_material *>(material),
                                                               S(stem.c_str()))
                             : dictionary_new();
    if (!d) return TZL_ERR_GENERIC;
    dictionary_appendsym(d, S("filename"), S(name));
    for (const char *key : kStateKeys) tzl_ob3d_get_material_attr(d, x, S(key));
    const long err = tzl_err_from_ruv_err(dictionary_write(d, name, path));
    if (err) object_error(nullptr, "unable to save Tazzle material file %s", name);
    object_free(d);
    return err;
}

long tzl_ob3d_import_material(void *x, symbol *, long ac, atom *av)
{
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    long type = 0;
    if (ac > 0 && av && atom_gettype(av) == atomtype_sym && !empty(atom_getsym(av))) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(av)->name);
        if (!bare_name(name) || locatefile_extended(name, &path, &type, nullptr, 0)) return TZL_ERR_GENERIC;
    } else if (open_dialog(name, &path, &type, nullptr, 0)) {
        return 0;
    }
    t_ob3d *r = record(x);
    if (!r) return TZL_ERR_GENERIC;
    r->matfile = S(name);
    void *target = nullptr;
    if (is_material(x)) {
        tzl_attr_setlong(x, S("override"), 1);
        target = x;
    } else {
        if (!r->internal_material) {
            // A new internal material draws to the first destination of the drawable, or to the
            // empty name when it has none.
            atom dest;
            atom_setsym(&dest, r->drawto_count > 0 ? r->drawto[0] : S(""));
            r->internal_material = tzl_object_new(S("tzl_gl_material"), (void *)1, &dest);
        }
        if (!r->internal_material) return TZL_ERR_GENERIC;
        target = r->internal_material;
        r->material = S("");
        r->shading |= 4;
        tzl_ob3d_material_setup(x);
    }
    dictionary *d = nullptr;
    const long status = dictionary_read(name, path, &d);
    if (status || !d) {
        object_error(nullptr, "unable to load Tazzle material file %s", name);
        return status ? tzl_err_from_ruv_err(status) : TZL_ERR_GENERIC;
    }
    // Comes before the models, parameters and textures of the file, so that nothing set below is
    // reset again.
    tzl_object_method(target, S("reset_generator"));
    for (const char *key : {"diffuse_model", "specular_model", "fog", "heightmap_mode"})
        tzl_ob3d_set_shading_model(d, S(key), target);
    // A drawable and its internal material both receive the state; a material importing into
    // itself gets it just once.
    if (target != x) tzl_ob3d_apply_material_state(x, d);
    tzl_ob3d_apply_material_state(target, d);
    if (dictionary *params = tzl_ob3d_get_named_dictionary(d, S("params"))) {
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(params, &count, &keys);
        for (long i = 0; i < count; ++i) tzl_ob3d_set_internal_material_params(params, keys[i], target);
        if (keys) dictionary_freekeys(params, count, keys);
    }
    if (dictionary *textures = tzl_ob3d_get_named_dictionary(d, S("textures"))) {
        // For look.tzlmtl this is the full path ending in look, the same stem under which export
        // asked for the description.
        std::string full = tzl_ob3d_full_path(name, path)->name;
        if (const size_t dot = full.rfind('.'); dot != std::string::npos) full.erase(dot);
        tzl_gl_material_set_textures(static_cast<t_tzl_gl_material *>(target), S(full.c_str()), textures);
    }
    // Set once all values are in, and before the notification, so that listeners find the mark
    // already made.
    static_cast<t_tzl_gl_material *>(target)->generate = 1;
    tzl_object_notify(target, S("import_material"), nullptr);
    // params and textures live inside d, so it is freed only after both were used.
    object_free(d);
    return 0;
}

}  // extern "C"
