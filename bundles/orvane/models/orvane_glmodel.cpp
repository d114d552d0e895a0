// The model drawable "tzl_gl_model": reading through its importer, loading the scene
// into meshes, materials, textures, skeleton and animator, the display list and the
// four drawing modes, materials and textures bound per mesh, matrix output, the groups,
// the queries, and the node tree copied to the clipboard as animation-node boxes.
#include <GL/gl.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

// Draws an imported model and answers messages about it, with the importer object doing the file
// parsing. A read marks the file as read, loading turns the importer's scene into meshes,
// textures, materials, skeleton and animator, and the draw call rebuilds whatever the recalc flag
// says is stale before it renders. Most setters just store a value and raise recalc, so GL work
// waits for the next draw, when a context is current. The flags computed during a rebuild and kept
// in renderflags steer the later mesh loop, so a rebuild must come before any pass that uses them.
extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

using namespace tzl_glmodel;

namespace {

// Doubles as the mark that tzl_gl_model_init has finished: it stays null until the last step
// there, and a second call returns early once it is set.
t_tzl_class *g_class = nullptr;
t_tzl_class *g_mat_class = nullptr;
t_tzl_class *g_bone_class = nullptr;

// The most names a query answers.
constexpr long kMaxNames = 1024;

// Gives the empty symbol instead of null when the drawable has no texture, so callers can compare
// the result by pointer with S("") and need no null check.
symbol *first_texture(const t_tzl_gl_model *x)
{
    symbol *t = x->ob3d && x->ob3d->texture_count > 0 ? x->ob3d->texture[0] : nullptr;
    return t ? t : S("");
}

bool has_own_texture(const t_tzl_gl_model *x)
{
    return first_texture(x) != S("");
}

symbol *drawto(const t_tzl_gl_model *x)
{
    return x->ob3d && x->ob3d->drawto_count > 0 && x->ob3d->drawto[0] ? x->ob3d->drawto[0] : S("");
}

symbol *model_name(const t_tzl_gl_model *x)
{
    return x->ob3d && x->ob3d->name ? x->ob3d->name : S("");
}

// Packs the atoms into one atomarray and hands it over through rv. With no atoms, or no rv, rv is
// left as the caller set it, so an empty result produces no list at all.
void reply_atoms(atom *rv, long ac, const atom *av)
{
    if (!rv || ac <= 0) return;
    if (atomarray *list = atomarray_new(ac, av)) atom_setobj(rv, list);
}

// ---- The material record ----

void *mat_new(symbol *modelname, long index)
{
    auto *m = static_cast<tzl_gl_model_mat *>(tzl_object_alloc(g_mat_class));
    if (!m) return nullptr;
    m->modelname = modelname;
    char text[64];
    snprintf(text, sizeof text, "material_%ld", index);
    symbol *name = symbol_from_name_and_string(modelname, text);
    if (dictionary *d = dictionary_new()) {
        // The name goes in by address and is read back after the call, so dictname holds whatever
        // name the registration left there. A failed registration leaves both fields null, and
        // getmaterial_dict then answers nothing.
        m->dict = dictobj_register(d, &name);
        m->dictname = m->dict ? name : nullptr;
    }
    // These equal OpenGL's initial material values: diffuse 0.8, ambient 0.2, specular and
    // emission black, alpha 1. Note that the array called white holds 0.8, not 1.
    const float white[4] = {0.8f, 0.8f, 0.8f, 1}, black[4] = {0, 0, 0, 1}, grey[4] = {0.2f, 0.2f, 0.2f, 1};
    std::memcpy(m->diffuse, white, sizeof white);
    std::memcpy(m->specular, black, sizeof black);
    std::memcpy(m->ambient, grey, sizeof grey);
    std::memcpy(m->emission, black, sizeof black);
    return m;
}

void mat_free(tzl_gl_model_mat *m)
{
    if (m->material) tzl_object_free(m->material);
    if (m->dict) {
        // The dictionary is unregistered before it is freed, so its name stops leading to it while
        // the object still exists.
        dictobj_unregister(static_cast<dictionary *>(m->dict));
        object_free(m->dict);
    }
    m->material = m->dict = nullptr;
}

void *bone_new()
{
    return tzl_object_alloc(g_bone_class);
}

}  // namespace

// The flags pick one of three outcomes. The full or material modes set all four colours and the
// shininess, the diffuse mode sets one colour, and anything else leaves the drawable's own colours
// alone. With matrix output the values go to the model's attributes instead of into GL state,
// which is why model_matrixoutput saves and restores what this overwrites.
void tzl_gl_model_mat_apply(t_tzl_gl_model *x, tzl_gl_model_mat *m, int64_t flags, bool matrixoutput)
{
    if (!m) return;
    if (flags & (TZL_MODEL_MTL_ALL | TZL_MODEL_MTL_MATERIAL)) {
        if (matrixoutput) {
            tzl_attr_setfloat_array(x, S("mat_diffuse"), 4, m->diffuse);
            tzl_attr_setfloat_array(x, S("mat_specular"), 4, m->specular);
            tzl_attr_setfloat_array(x, S("mat_ambient"), 4, m->ambient);
            tzl_attr_setfloat_array(x, S("mat_emission"), 4, m->emission);
            tzl_attr_setfloat(x, S("shininess"), m->shininess);
        } else {
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m->diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->specular);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m->ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m->emission);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
        }
    } else if (flags & TZL_MODEL_MTL_DIFFUSE) {
        if (matrixoutput)
            tzl_attr_setfloat_array(x, S("color"), 4, m->diffuse);
        else
            glColor4fv(m->diffuse);
    }
}

// Uses the same keys as the attributes set in tzl_gl_model_mat_apply, so the dictionary's entries
// carry the names under which the model takes these values.
void tzl_gl_model_mat_write_dict(tzl_gl_model_mat *m, dictionary *d)
{
    const std::pair<const char *, const float *> colours[] = {{"mat_diffuse", m->diffuse},
                                                              {"mat_specular", m->specular},
                                                              {"mat_ambient", m->ambient},
                                                              {"mat_emission", m->emission}};
    for (const auto &[key, c] : colours) {
        atom a[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(a + i, c[i]);
        dictionary_appendatoms(d, S(key), 4, a);
    }
    atom s;
    atom_setfloat(&s, m->shininess);
    dictionary_appendatom(d, S("shininess"), &s);
}

namespace {

// ---- Loading ----

void free_objects(linklist *&list)
{
    if (!list) return;
    const long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i)
        if (void *o = linklist_getindex(list, i)) tzl_object_free(o);
    object_free(list);
    list = nullptr;
}

// Lists made here leave their elements alone when they are freed. Textures and materials are
// therefore freed one by one in free_objects, while the skeleton list merely refers to nodes and
// is freed without touching them.
linklist *kept_list()
{
    linklist *l = linklist_new();
    if (l) linklist_flags(l, ELEMENT_KEEP);
    return l;
}

}  // namespace

// Runs once per load, in a fixed order: textures for each mesh, one material record per scene
// material, the link from mesh to record, then "mat_build" for each record, and last the skeleton,
// the animator and the attachment of meshes to nodes. The mesh links index into the materials
// list, so that list has to be filled first and in scene order.
void model_init_groups(t_tzl_gl_model *x, symbol *dest)
{
    const aiScene *scene = x->info.scene;
    for (long i = 0; i < x->meshcount; ++i) {
        tzl_gl_model_mesh *mesh = x->meshes + i;
        if (!mesh->mesh || !scene->mMaterials || mesh->mesh->mMaterialIndex >= scene->mNumMaterials) continue;
        const aiMaterial *mat = scene->mMaterials[mesh->mesh->mMaterialIndex];
        // Slots without a texture are skipped, and the position in texnames later becomes the
        // texture unit. A mesh with textures in slots 0 and 5 gets two names, drawn on units 0 and
        // 1, so a unit number does not tell the slot.
        for (long slot = 0; slot < 7; ++slot) {
            void *t = tzl_object_method(x->importer, S("create_mesh_texture"), mat, slot, dest);
            if (!t) continue;
            mesh->hasmattex = 1;
            linklist_append(mesh->texnames, tzl_attr_getsym(t, S("name")));
            // Several meshes can share a material and get the same texture object back. It is
            // listed once, because free_objects frees each entry and a duplicate would be freed
            // twice.
            if (linklist_objptr2index(x->textures, t) < 0) linklist_append(x->textures, t);
        }
    }
    for (unsigned i = 0; scene->mMaterials && i < scene->mNumMaterials; ++i) {
        auto *m =
            static_cast<tzl_gl_model_mat *>(tzl_object_new(S("tzl_gl_model_mat"), model_name(x), (long)i));
        if (!m) continue;
        m->material = tzl_gl_new_in_destination(S("tzl_gl_material"), dest);
        // This points into the importer's scene and is not owned, so the record must be gone
        // before the scene is unloaded.
        m->aimat = scene->mMaterials[i];
        linklist_append(x->materials, m);
    }
    for (long i = 0; i < x->meshcount; ++i) {
        tzl_gl_model_mesh *mesh = x->meshes + i;
        if (mesh->mesh)
            mesh->material =
                static_cast<tzl_gl_model_mat *>(linklist_getindex(x->materials, mesh->mesh->mMaterialIndex));
    }
    const long n = linklist_getsize(x->materials);
    for (long i = 0; i < n; ++i)
        tzl_object_method(x->importer, S("mat_build"), linklist_getindex(x->materials, i));
    if (x->info.hasbones) {
        x->skeleton = kept_list();
        model_build_skeleton(x->info.root, x);
    }
    x->numanimations = scene->mAnimations ? scene->mNumAnimations : 0;
    x->animator = tzl_object_new(S("tzl_gl_model_animator"));
    // The animator gets the address of x->info, not a copy, and the current blend mode. It must
    // therefore be freed before info is cleared, as model_unload_scene does.
    if (x->animator) tzl_object_method(x->animator, S("build"), &x->info, x, x->animblendmode);
    recursive_meshattachnode(x->info.root, x);
}

extern "C" {

// Tears down in dependency order. Meshes, material records and the animator refer to the scene, so
// they go first, then the importer is told to unload, and clearing info removes the last pointers
// to it. Everything is reset to null or zero, so calling this on an empty or half-loaded model is
// harmless. The importer itself survives for the next read.
void model_unload_scene(t_tzl_gl_model *x)
{
    if (x->meshes) {
        for (long i = 0; i < x->meshcount; ++i)
            if (x->meshes[i].chunk) {
                tzl_glchunk_delete(x->meshes[i].chunk);  // the chain of every mesh's chunk
                break;
            }
        tzl_gl_model_mesh_free_list(x->meshcount, x->meshes);
    }
    x->meshes = nullptr;
    x->meshcount = 0;
    free_objects(x->materials);
    free_objects(x->textures);
    if (x->skeleton) object_free(x->skeleton);
    x->skeleton = nullptr;
    if (x->animator) tzl_object_free(x->animator);
    x->animator = nullptr;
    if (x->importer) tzl_object_method(x->importer, S("unload_scene"));
    std::memset(&x->info, 0, sizeof x->info);
    x->sceneloaded = 0;
}

// Replaces the current scene with the one the importer holds. The old scene is gone before the new
// one is tried, so a failure leaves the model empty. In that case fileread is cleared too, and
// draws return at once until another read succeeds, instead of retrying every frame.
long model_load_scene(t_tzl_gl_model *x)
{
    model_unload_scene(x);
    x->textures = kept_list();
    x->materials = kept_list();
    const long err =
        (long)(intptr_t)tzl_object_method(x->importer, S("load_scene"), &x->info, x->normalize, x->verbose);
    if (err || !x->info.scene) {
        std::memset(&x->info, 0, sizeof x->info);
        x->fileread = 0;
        // A load that reports no error but yields no scene still has to count as a failure, so it
        // gets the generic error code.
        return err ? err : TZL_ERR_GENERIC;
    }
    x->meshcount = x->info.numgroups;
    x->meshes = tzl_gl_model_mesh_new_list(x->ob3d, x->importer, x->meshcount);
    // The count must agree with the array: every mesh loop runs to meshcount and would walk a null
    // pointer if the allocation failed.
    if (!x->meshes) x->meshcount = 0;
    tzl_gl_model_mesh_build_groups(x->meshes, x->meshcount, x->info.scene, x->normalize,
                                   x->info.normalization);
    model_init_groups(x, drawto(x));
    // Forces the next draw to rebuild flags, texture modes and display list, and to play the new
    // list once right after compiling it.
    x->destchanged = 1;
    x->recalc = 1;
    x->sceneloaded = 1;
    return 0;
}

}  // extern "C"

namespace {

// The read notification, later on the main thread.
void notify_read(t_tzl_gl_model *x, symbol *s, long argc, atom *argv)
{
    atomarray *list = atomarray_new(argc, argv);
    tzl_object_notify(x, s, list);
    if (list) object_free(list);
}

}  // namespace

// Has the importer parse the file, then loads the scene at once on the main thread or leaves that
// to the next draw on any other. The importer fills reply, which is what listeners are sent. If
// the scene then fails to load, its second atom is put back to 0 and fileread, cleared by the
// load, makes this return an error.
extern "C" long tzl_gl_model_read(t_tzl_gl_model *x, symbol *s, long argc, atom *argv)
{
    x->fileread = 0;
    atom reply[2];
    atom_setsym(reply, S(""));
    atom_setlong(reply + 1, 0);
    const long err = (long)(intptr_t)tzl_object_method(x->importer, S("read"), s, argc, argv, reply);
    if (err == 0) {
        x->fileread = 1;
        if (systhread_ismainthread()) {
            if (model_load_scene(x)) atom_setlong(reply + 1, 0);
        } else {
            // The scene in use stays until the next draw, on the main thread between
            // frames, swaps the new one in.
            x->sceneloaded = 0;
        }
    }
    if (x->defer_set_file)
        defer_low(x, reinterpret_cast<method>(notify_read), s, 2, reply);
    else
        notify_read(x, s, 2, reply);
    return x->fileread ? 0 : TZL_ERR_GENERIC;
}

// The form with an answer. It passes on at most two arguments, or one empty symbol when there are
// none, and answers with the first argument and a success flag: reading "a.obj" without error
// gives "a.obj" 1. Off the main thread the 1 means that the file was read, not yet that its scene
// was loaded.
void *tzl_gl_model_read_typed(t_tzl_gl_model *x, symbol *s, long argc, atom *argv, atom *rv)
{
    atom args[2];
    long n = std::min(argc, 2L);
    if (n <= 0 || !argv) {
        atom_setsym(args, S(""));
        n = 1;
    } else {
        std::copy(argv, argv + n, args);
    }
    const long err = tzl_gl_model_read(x, s, n, args);
    atom out[2] = {args[0]};
    atom_setlong(out + 1, err == 0 ? 1 : 0);
    reply_atoms(rv, 2, out);
    return nullptr;
}

namespace {

// Setting the attribute reads the file straight away. Anything but a symbol clears the stored name
// and stops there, so the model already loaded stays in place. The result of the read is not
// passed on; listeners learn it from the notification.
ruv_err set_file(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    x->file = S("");
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    x->file = atom_getsym(av);
    tzl_gl_model_read(x, S("read"), 1, av);
    return 0;
}

// One setter for any long field that affects the built geometry or list. An unchanged value
// returns early, which saves a full rebuild when a patch keeps sending the same number.
template <auto Member>
ruv_err set_recalc(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long v = (long)atom_getlong(av);
    if (v == x->*Member) return 0;
    x->*Member = v;
    x->recalc = 1;
    return 0;
}

ruv_err set_verbose(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac >= 1 && av) x->verbose = (long)atom_getlong(av);
    return 0;
}

// The value is stored unchecked. Modes 0, 1 and 3 are recognised when the list is rebuilt, and any
// other number, such as 7, is turned into 2 there. Mode 3 also switches lighting on for the
// drawable.
ruv_err set_material_mode(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->material_mode = (long)atom_getlong(av);
    x->recalc = 1;
    if (x->material_mode == 3) tzl_attr_setlong(x, S("lighting_enable"), 1);
    return 0;
}

ruv_err set_drawgroup(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    long v = (long)atom_getlong(av);
    // Groups count from 1 and 0 means all of them. With 4 groups, -2 becomes 0 and 9 becomes 4.
    // Before a scene is loaded numgroups is 0 and the number is kept as given, so a value set
    // ahead of the file survives.
    if (x->info.numgroups > 0) v = v < 1 ? 0 : std::min(v, (long)x->info.numgroups);
    if (v == x->drawgroup) return 0;
    x->drawgroup = v;
    x->recalc = 1;
    return 0;
}

ruv_err set_normalize(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long v = (long)atom_getlong(av);
    if (v == x->normalize) return 0;
    x->normalize = v;
    x->recalc = 1;
    tzl_object_method(x->importer, S("normalize"), v);
    return 0;
}

// Both the mode and the cache_mode attribute end here and share one field. The long names are
// folded into the short ones first, so "vertexbuffer" reads back as "vbo" and the comparisons
// elsewhere need to know just one spelling.
ruv_err set_mode(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *m = atom_getsym(av);
    if (m == S("vertexarray"))
        m = S("var");
    else if (m == S("vertexbuffer"))
        m = S("vbo");
    if (m == x->mode) return 0;
    x->mode = m;
    x->recalc = 1;
    return 0;
}

// The value is kept in the model as well as sent on, because each load makes a new animator, which
// receives it in "build".
ruv_err set_animblendmode(t_tzl_gl_model *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->animblendmode = (long)atom_getlong(av);
    if (x->animator) tzl_attr_setlong(x->animator, S("animblendmode"), x->animblendmode);
    return 0;
}

// The generation settings live in the importer.
ruv_err get_importer_attr(t_tzl_gl_model *x, void *attr, long *ac, atom **av)
{
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, S("getname")));
    if (!name) return TZL_ERR_GENERIC;
    atom a;
    if (tzl_attr_getatoms(x->importer, name, 1, &a) < 1) return TZL_ERR_GENERIC;
    if (atom_gettype(&a) == atomtype_float) {
        const float v = (float)atom_getfloat(&a);
        return tzl_gl_attr_answer(&v, 1, ac, av);
    }
    const long v = (long)atom_getlong(&a);
    return tzl_gl_attr_answer(&v, 1, ac, av);
}

ruv_err set_importer_attr(t_tzl_gl_model *x, void *attr, long ac, atom *av)
{
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, S("getname")));
    if (!name || ac < 1 || !av) return 0;
    tzl_object_method_typed(x->importer, name, 1, av, nullptr);
    return 0;
}

// Any name other than the first two falls through to the animation count, so a new read-only
// attribute using this getter needs its own case here.
ruv_err get_info_word(t_tzl_gl_model *x, void *attr, long *ac, atom **av)
{
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, S("getname")));
    const long v = name == S("numgroups")  ? (long)x->info.numgroups
                   : name == S("hasbones") ? (long)x->info.hasbones
                                           : (long)x->numanimations;
    return tzl_gl_attr_answer(&v, 1, ac, av);
}

// Swallows a write to a read-only attribute and reports success, leaving the value as it was.
ruv_err refuse(t_tzl_gl_model *, void *, long, atom *)
{
    return 0;
}

// Moves the textures and material objects to the new destination before the drawable itself, since
// drawto(x) must still give the old name for the comparison. Without a loaded scene there is
// nothing to move: model_init_groups later creates them in the destination current at that time.
ruv_err set_drawto(t_tzl_gl_model *x, void *attr, long ac, atom *av)
{
    symbol *now = drawto(x);
    symbol *next = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (x->sceneloaded && next && next != now) {
        const long nt = linklist_getsize(x->textures);
        for (long i = 0; i < nt; ++i)
            tzl_object_method_typed(linklist_getindex(x->textures, i), S("drawto"), 1, av, nullptr);
        const long nm = linklist_getsize(x->materials);
        for (long i = 0; i < nm; ++i) {
            auto *m = static_cast<tzl_gl_model_mat *>(linklist_getindex(x->materials, i));
            if (m->material) tzl_attr_setsym(m->material, S("drawto"), next);
        }
        x->recalc = 1;
        x->destchanged = 1;
    }
    return tzl_ob3d_dest_name_set(x, attr, ac, av);
}

ruv_err set_name(t_tzl_gl_model *x, void *attr, long ac, atom *av)
{
    symbol *before = model_name(x);
    const ruv_err err = tzl_ob3d_name_set(x, attr, ac, av);
    // The material dictionaries are named after the model: the next draw loads again.
    if (x->sceneloaded && model_name(x) != before) model_unload_scene(x);
    return err;
}

}  // namespace

// ---- Drawing ----

void model_bindtexture(t_tzl_gl_model *x, tzl_gl_drawinfo *di, symbol *name, long unit)
{
    tzl_gl_bindtexture(di, name, unit);
    const t_ob3d *o = x->ob3d;
    auto planes = [&](GLenum mode, GLenum plane) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        if (plane) {
            glTexGenfv(GL_S, plane, o->tex_plane_s);
            glTexGenfv(GL_T, plane, o->tex_plane_t);
        }
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    };
    switch (o->tex_map) {
        case 1:
            planes(GL_OBJECT_LINEAR, GL_OBJECT_PLANE);
            break;
        case 2:
            planes(GL_SPHERE_MAP, 0);
            break;
        case 3:
            planes(GL_EYE_LINEAR, GL_EYE_PLANE);
            break;
        default:
            break;
    }
}

// Has to be paired with model_end_buffer, and info.normals and the texture bit of renderflags must
// not change in between, as both functions test them to decide which arrays to switch.
void model_begin_buffer(t_tzl_gl_model *x)
{
    if (x->info.normals) glEnableClientState(GL_NORMAL_ARRAY);
    if (!(x->renderflags & TZL_MODEL_TEX_NONE)) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
}

void model_end_buffer(t_tzl_gl_model *x, tzl_gl_drawinfo *di)
{
    const long n = tzl_gl_model_texunits(di);
    tzl_gl_proctable *p = _tzl_gl_get_proctable();
    if (x->mode == S("vbo") && p && p->BindBuffer) {
        // With a buffer still bound, GL would read the next client array pointer as an offset into
        // that buffer, which would upset whatever draws after this model.
        p->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        p->BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (x->info.normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (!(x->renderflags & TZL_MODEL_TEX_NONE)) {
        // Coordinate arrays are switched off on every unit, since a mesh with several textures may
        // have enabled more than the first. The active client unit then goes back to 0, where
        // other code expects it.
        for (long i = 0; i < n; ++i) {
            if (p && p->ClientActiveTexture) p->ClientActiveTexture((GLenum)(GL_TEXTURE0 + i));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (p && p->ClientActiveTexture) p->ClientActiveTexture(GL_TEXTURE0);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The mesh loop shared by all drawing modes, with draw as the function that emits one mesh. For
// each mesh it applies the material, binds textures, skins, draws and then undoes the binding in
// the mirrored branches below, so a change to one half needs the same change in the other.
void model_render_scene(t_tzl_gl_model *x, tzl_gl_drawinfo *di, tzl_gl_model_mesh_drawfn draw,
                        bool matrixoutput)
{
    const int64_t flags = x->renderflags;
    for (long i = 0; i < x->meshcount; ++i) {
        // Group numbers start at 1: drawgroup 2 lets index 1 through alone, and 0 lets all pass.
        if (x->drawgroup != 0 && x->drawgroup != i + 1) continue;
        tzl_gl_model_mesh *mesh = x->meshes + i;
        if (!mesh->mesh) continue;
        x->curmesh = i;
        void *material = mesh->material ? mesh->material->material : nullptr;
        bool rebind = false;
        if (!(flags & TZL_MODEL_SHADOW)) {
            tzl_gl_model_mat_apply(x, mesh->material, flags, matrixoutput);
            symbol *own = first_texture(x);
            // The drawable's own texture is already bound when the loop starts. A mesh that uses
            // its group's or its material's textures, or none, must not show it, so it is unbound
            // here and bound again after the mesh, ready for the next one.
            if (!(flags & TZL_MODEL_MTL_MATERIAL) && mesh->texmode != 1 && own != S("")) {
                rebind = true;
                tzl_gl_unbindtexture(di, nullptr, 0);
            }
            // Capturing into many targets, each node's draw binds the material itself.
            if (flags & TZL_MODEL_MANY_TARGETS) {
                // nothing here
            } else if (flags & TZL_MODEL_MTL_MATERIAL) {
                if (material) send_to_material(material, S("bind"), x);
            } else if (flags & TZL_MODEL_TEX_GROUP) {
                if (mesh->texmode == 2) {
                    model_bindtexture(x, di, mesh->grouptexture, 0);
                } else if (mesh->texmode == 3) {
                    const long n = linklist_getsize(mesh->texnames);
                    for (long u = 0; u < n; ++u)
                        model_bindtexture(x, di, static_cast<symbol *>(linklist_getindex(mesh->texnames, u)),
                                          u);
                    // Two fields with similar names: texturecount is the number in use for the
                    // current draw, texture_count the number the drawable owns. The first is
                    // raised to the mesh's count here and must be set back from the second
                    // afterwards.
                    x->ob3d->texturecount = n;
                }
            }
        }
        // Skinning also runs in shadow passes, so that shadows follow the pose. With normalize on,
        // it is bracketed by "updateunitnode" with 0 before and 1 after; an early exit between the
        // two would leave the importer in the wrong state. Playing a display list does not come
        // through here.
        if (mesh->mesh->mNumBones) {
            if (x->normalize) tzl_object_method(x->importer, S("updateunitnode"), 0L);
            tzl_gl_model_mesh_doskinning(mesh, x->info.nodes, x->invxform);
            if (x->normalize) tzl_object_method(x->importer, S("updateunitnode"), 1L);
        }
        model_render_mesh(x, mesh, di, draw, x->info.nodes, x->invxform);
        if (!(flags & (TZL_MODEL_SHADOW | TZL_MODEL_MANY_TARGETS))) {
            if (flags & TZL_MODEL_MTL_MATERIAL) {
                if (material) send_to_material(material, S("unbind"), x);
            } else if (flags & TZL_MODEL_TEX_GROUP) {
                if (mesh->texmode == 2) {
                    tzl_gl_unbindtexture(di, mesh->grouptexture, 0);
                } else if (mesh->texmode == 3) {
                    const long n = linklist_getsize(mesh->texnames);
                    for (long u = 0; u < n; ++u)
                        tzl_gl_unbindtexture(di, static_cast<symbol *>(linklist_getindex(mesh->texnames, u)),
                                             u);
                    x->ob3d->texturecount = x->ob3d->texture_count;
                }
            }
            if (rebind) model_bindtexture(x, di, nullptr, 0);
        }
    }
}

// Decides the texture mode of each mesh and the renderflags, then draws the scene once. Without
// compile the commands go straight to GL; with it they are recorded into a new list and not
// executed. The texture modes are 0 for none, 1 for the drawable's own, 2 for a texture given to
// the group and 3 for the material's textures.
long model_build_display_lists(t_tzl_gl_model *x, bool compile)
{
    tzl_gl_drawinfo di;
    if (tzl_gl_drawinfo_setup(x, &di)) return TZL_ERR_GENERIC;
    if (!x->ob3d || !x->sceneloaded) return 0;
    int64_t flags = TZL_MODEL_TEX_NONE;
    for (long i = 0; i < x->meshcount; ++i) x->meshes[i].texmode = 0;
    const bool own = has_own_texture(x);
    if (own) {
        flags = TZL_MODEL_TEX_OWN;
        for (long i = 0; i < x->meshcount; ++i) x->meshes[i].texmode = 1;
    }
    for (long i = 0; i < x->meshcount; ++i) {
        tzl_gl_model_mesh *mesh = x->meshes + i;
        // A group texture wins over the drawable's own, and the drawable's own wins over the
        // textures from the file. The trial bind and unbind happen before glNewList, so they take
        // effect immediately and are not recorded.
        if (mesh->grouptexture) {
            mesh->texmode = 2;
            flags |= TZL_MODEL_TEX_GROUP;
            if (flags & TZL_MODEL_TEX_OWN) tzl_gl_unbindtexture(&di, nullptr, 0);
            tzl_gl_bindtexture(&di, mesh->grouptexture, 0);
            tzl_gl_unbindtexture(&di, mesh->grouptexture, 0);
            if (flags & TZL_MODEL_TEX_OWN) tzl_gl_bindtexture(&di, nullptr, 0);
        } else if (!(flags & TZL_MODEL_TEX_OWN) && mesh->hasmattex) {
            mesh->texmode = 3;
            flags |= TZL_MODEL_TEX_GROUP;
        }
    }
    if (compile && x->displaylist_id) {
        glDeleteLists(x->displaylist_id, 1);
        x->displaylist_id = 0;
    }
    switch (x->material_mode) {
        case 3:
            flags |= TZL_MODEL_MTL_MATERIAL;
            break;
        case 1:
            flags |= TZL_MODEL_MTL_DIFFUSE;
            break;
        case 0:
            flags |= TZL_MODEL_MTL_IGNORE;
            break;
        default:
            x->material_mode = 2;
            flags |= TZL_MODEL_MTL_ALL;
            break;
    }
    x->renderflags = flags;
    GLuint list = 0;
    if (compile) {
        list = glGenLists(1);
        if (list) glNewList(list, GL_COMPILE);
    }
    // The importer may alter the flags before they are used, so renderflags and not the local
    // flags is what counts from here on.
    x->renderflags = (int64_t)(intptr_t)tzl_object_method(x->importer, S("getmtlmode"), (long)x->renderflags);
    // GL executes client state calls immediately even while compiling, and copies the array
    // contents into the list when the draw call is recorded. The list therefore keeps the vertices
    // as they are now, and later changes need another rebuild.
    if (x->displaylist && x->mode == S("var")) {
        model_begin_buffer(x);
        model_render_scene(x, &di, tzl_gl_model_mesh_drawvar, false);
        model_end_buffer(x, &di);
    } else {
        if (x->mode == S("vbo"))
            for (long i = 0; i < x->meshcount; ++i) x->meshes[i].indisplaylist = x->displaylist;
        model_render_scene(x, &di, tzl_gl_model_mesh_drawimmediate, false);
    }
    if (compile && list) {
        glEndList();
        x->displaylist_id = list;
    }
    return 0;
}

namespace {

// Draws without the list, in the current mode. Any mode other than var or vbo, including
// "displaylist" when no list exists, falls to immediate drawing, which asks the importer for the
// flags again.
void draw_by_mode(t_tzl_gl_model *x, tzl_gl_drawinfo *di)
{
    if (x->mode == S("var") || x->mode == S("vbo")) {
        model_begin_buffer(x);
        model_render_scene(x, di, x->mode == S("var") ? tzl_gl_model_mesh_drawvar : tzl_gl_model_mesh_drawvbo,
                           false);
        model_end_buffer(x, di);
    } else {
        x->renderflags =
            (int64_t)(intptr_t)tzl_object_method(x->importer, S("getmtlmode"), (long)x->renderflags);
        model_render_scene(x, di, tzl_gl_model_mesh_drawimmediate, false);
    }
}

}  // namespace

// Draws through the mesh chunks for matrix capture, where colours travel as attributes of the
// drawable. Each mesh overwrites them, so the auto_material setting or the colour is saved before
// the loop and restored after it; otherwise the last mesh's diffuse colour would remain as the
// user's colour. In the full material modes auto_material is held at 0 while the loop runs.
extern "C" long model_matrixoutput(t_tzl_gl_model *x)
{
    tzl_gl_drawinfo di;
    if (const long err = tzl_gl_drawinfo_setup(x, &di)) return err;
    long auto_material = 0;
    float color[4] = {1, 1, 1, 1};
    const bool materials = x->renderflags & (TZL_MODEL_MTL_ALL | TZL_MODEL_MTL_MATERIAL);
    const bool diffuse = !materials && (x->renderflags & TZL_MODEL_MTL_DIFFUSE);
    if (materials) {
        auto_material = x->ob3d->auto_material;
        x->ob3d->auto_material = 0;
    } else if (diffuse) {
        ob3d_get_color(x->ob3d, color);
    }
    model_render_scene(x, &di, tzl_gl_model_mesh_drawchunk, true);
    if (materials)
        x->ob3d->auto_material = auto_material;
    else if (diffuse)
        ob3d_set_color(x->ob3d, color);
    return 0;
}

// The per-frame entry. It loads a waiting scene, notices texture changes, advances the animation,
// rebuilds if needed and then takes one of three ways out: matrix output, shadow pass or normal
// drawing.
extern "C" long tzl_gl_model_draw(t_tzl_gl_model *x)
{
    if (!x->fileread) return 0;
    const bool shadow = x->ob3d && x->ob3d->shadow_pass;
    // A shadow pass does not rebuild. If anything is stale the model is left out of that pass, and
    // recalc stays set for the normal draw to deal with.
    if (shadow && x->recalc) return 0;
    // A scene read since (on another thread, maybe while the last frame was drawn) is
    // taken in here, between frames.
    if ((!x->sceneloaded || tzl_object_method(x->importer, S("haspending"))) && model_load_scene(x)) return 0;
    if (!x->ob3d) return TZL_ERR_GENERIC;
    const long matrixoutput = x->ob3d->matrixoutput;
    symbol *texture = first_texture(x);
    // The texture is compared with that of the last frame because no setter here reports its
    // change. A switch from none to some alters the texture mode of the meshes, and tex_map calls
    // are recorded in the list, so either one makes the list stale.
    if (texture != x->lasttexture || x->ob3d->tex_map != x->lasttexmap) {
        x->lasttexture = texture;
        x->lasttexmap = x->ob3d->tex_map;
        x->recalc = 1;
    }
    // The animator moves the nodes first, then the inverse transform is fetched, and only after
    // that are meshes skinned and drawn. Swapping these would draw with the previous frame's pose
    // or transform.
    if (x->animator) tzl_object_method(x->animator, S("update"));
    tzl_object_method(x->importer, S("getinvxform"), x->invxform);
    if (x->recalc) {
        if (x->verbose) object_post(reinterpret_cast<object *>(x), "rebuilding");
        for (long i = 0; i < x->meshcount; ++i) {
            x->meshes[i].normalize = x->normalize;
            for (tzl_gl_vbo *v : x->meshes[i].vbos)
                if (v) tzl_gl_vbo_destroy(v);
        }
        // The first pass runs against live GL state and the second records the list. As recording
        // does not execute, the list is also played once after a change of destination or scene.
        model_build_display_lists(x, false);
        model_build_display_lists(x, true);
        if (x->destchanged && x->displaylist_id) glCallList(x->displaylist_id);
        x->recalc = 0;
        // Bounds are computed after the passes above, and from the first mesh's chunk, because the
        // chunks of all meshes hang together in one chain.
        if (x->ob3d->boundcalc && x->meshcount > 0 && x->meshes[0].chunk)
            tzl_object_method(x, S("calcbounds"), x->meshes[0].chunk, nullptr);
    }
    if (matrixoutput) {
        const long err = model_matrixoutput(x);
        x->destchanged = 0;
        return err;
    }
    tzl_gl_drawinfo di;
    if (tzl_gl_drawinfo_setup(x, &di)) return TZL_ERR_GENERIC;
    // Worked out afresh for each frame, as many_targets can change without a rebuild. The bit
    // tells the mesh loop to leave material binding to the nodes.
    if ((x->renderflags & TZL_MODEL_MTL_MATERIAL) && x->ob3d->many_targets)
        x->renderflags |= TZL_MODEL_MANY_TARGETS;
    else
        x->renderflags &= ~TZL_MODEL_MANY_TARGETS;
    if (shadow) {
        // The shadow bit is set just around this draw. Left in place, it would make the next
        // normal draw skip materials and textures.
        x->renderflags |= TZL_MODEL_SHADOW;
        draw_by_mode(x, &di);
        x->renderflags &= ~TZL_MODEL_SHADOW;
        x->destchanged = 0;
        return 0;
    }
    const bool material = x->renderflags & TZL_MODEL_MTL_MATERIAL;
    // A Tazzle material brings its own textures, so the drawable's texture is taken off for the
    // draw and put back below under the same condition.
    if (material && texture != S("")) tzl_gl_unbindtexture(&di, nullptr, 0);
    if (x->renderflags & TZL_MODEL_MTL_DIFFUSE)
        glEnable(GL_COLOR_MATERIAL);
    else
        glDisable(GL_COLOR_MATERIAL);
    // The list is compiled on every rebuild, whatever the settings. It is played when the
    // displaylist attribute is on or the mode is "displaylist", and otherwise the meshes are drawn
    // directly.
    if ((x->displaylist || x->mode == S("displaylist")) && x->displaylist_id)
        glCallList(x->displaylist_id);
    else
        draw_by_mode(x, &di);
    if (x->renderflags & TZL_MODEL_MTL_DIFFUSE) glDisable(GL_COLOR_MATERIAL);
    if (material && texture != S("")) model_bindtexture(x, &di, nullptr, 0);
    if (x->info.hasbones && x->drawskeleton && x->skeleton) {
        glPushMatrix();
        glMultMatrixf(x->invxform);
        const long n = linklist_getsize(x->skeleton);
        for (long i = 0; i < n; ++i)
            tzl_gl_model_node_drawbones(static_cast<model_node *>(linklist_getindex(x->skeleton, i)),
                                        nullptr);
        glPopMatrix();
    }
    if (x->nodeaxes && x->info.root) {
        glPushMatrix();
        glMultMatrixf(x->invxform);
        tzl_gl_model_node_drawaxes(x->info.root);
        glPopMatrix();
    }
    x->destchanged = 0;
    return 0;
}

namespace {

void *dest_changed(t_tzl_gl_model *x)
{
    x->recalc = 1;
    x->destchanged = 1;
    return nullptr;
}

// Display list names belong to the GL context. They are deleted if the context can still be made
// current, and the id is zeroed either way, so that it is not used in the next context, where the
// number could mean another list.
void *dest_closing(t_tzl_gl_model *x)
{
    if (tzl_ob3d_set_context(x) == 0 && x->displaylist_id) glDeleteLists(x->displaylist_id, 1);
    x->displaylist_id = 0;
    return nullptr;
}

void *rebuild_geometry(t_tzl_gl_model *x)
{
    x->recalc = 1;
    return nullptr;
}

void *register_method(t_tzl_gl_model *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *get_cache(t_tzl_gl_model *x, symbol *name)
{
    if (x->meshcount <= 0 || !x->meshes) return nullptr;
    // Picks the mesh by draw group: 0 and 1 both give the first mesh, and a number past the end
    // gives the last. With 3 meshes, group 5 gives min(2, 4) = index 2.
    const long i = x->drawgroup >= 2 ? std::min<long>(x->meshcount - 1, x->drawgroup - 1) : 0;
    if (name == S("tangent") || name == S("TANGENT")) return x->meshes[i].tangents;
    if (name == S("bitangent") || name == S("BITANGENT")) return x->meshes[i].bitangents;
    return nullptr;
}

// ---- Messages ----

void *texgroup(t_tzl_gl_model *x, symbol *, long argc, atom *argv)
{
    if (!x->fileread) {
        post("tzl.gl.model: texgroup requires loaded model");
        return nullptr;
    }
    if (argc > 0 && argv && x->meshcount > 0) {
        const long g = (long)atom_getlong(argv);
        if (g >= 1 && g <= x->meshcount) {
            x->meshes[g - 1].grouptexture =
                argc > 1 && atom_gettype(argv + 1) == atomtype_sym ? atom_getsym(argv + 1) : nullptr;
        } else {
            post("tzl.gl.model: non-existent group %ld", g);
        }
    }
    x->recalc = 1;
    return nullptr;
}

void *gettexnames(t_tzl_gl_model *x, symbol *, long, atom *, atom *rv)
{
    std::vector<atom> names;
    const long n = x->textures ? linklist_getsize(x->textures) : 0;
    for (long i = 0; i < n && (long)names.size() < kMaxNames; ++i) {
        atom a;
        atom_setsym(&a, tzl_attr_getsym(linklist_getindex(x->textures, i), S("name")));
        names.push_back(a);
    }
    reply_atoms(rv, (long)names.size(), names.data());
    return nullptr;
}

// Forwards a message to one of this model's textures. Finding the name in the registry is not
// enough: the object must also be in the model's own list, so a texture belonging to something
// else is reported as not found.
void *sendtexture(t_tzl_gl_model *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != atomtype_sym) return nullptr;
    symbol *name = atom_getsym(argv);
    void *t = x->textures && linklist_getsize(x->textures) > 0 ? tzl_object_findregistered(name) : nullptr;
    if (!t || linklist_objptr2index(x->textures, t) < 0 || atom_gettype(argv + 1) != atomtype_sym) {
        tzl_gl_object_error(x, "can't find file texture %s", name->name);
        return nullptr;
    }
    tzl_object_method_typed(t, atom_getsym(argv + 1), argc - 2, argv + 2, nullptr);
    return nullptr;
}

void *sendmaterial(t_tzl_gl_model *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv + 1) != atomtype_sym) return nullptr;
    const long g = (long)atom_getlong(argv);
    if (g < 1 || g > x->meshcount || !x->meshes[g - 1].material || !x->meshes[g - 1].material->material)
        return nullptr;
    symbol *msg = atom_getsym(argv + 1);
    // The short colour names are joined with "mat" before sending, so that users can leave out the
    // prefix. Other messages pass unchanged.
    for (const char *c : {"diffuse", "specular", "ambient", "emission"})
        if (msg == S(c)) msg = symbol_from_name_and_string(S("mat"), c);
    tzl_object_method_typed(x->meshes[g - 1].material->material, msg, argc - 2, argv + 2, nullptr);
    return nullptr;
}

// One handler for all the animation messages: s carries the name under which it was called, and
// the animator tells them apart by it.
void *animmessage(t_tzl_gl_model *x, symbol *s, long argc, atom *argv)
{
    if (x->animator) tzl_object_method(x->animator, S("animmessage"), s, argc, argv);
    return nullptr;
}

void *nodemessage(t_tzl_gl_model *x, symbol *s, long argc, atom *argv)
{
    if (x->sceneloaded && argc > 0) tzl_object_method(x->importer, S("nodemessage"), s, argc, argv);
    return nullptr;
}

void *getanimnames(t_tzl_gl_model *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (x->animator) tzl_object_method(x->animator, S("getanimnames"), s, argc, argv, rv);
    return nullptr;
}

void *getanim_dict(t_tzl_gl_model *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!x->animator) return nullptr;
    auto *name = static_cast<symbol *>(tzl_object_method(x->animator, S("getanim_dict"), s, argc, argv));
    if (!name) return nullptr;
    atom out[2];
    atom_setsym(out, S("dictionary"));
    atom_setsym(out + 1, name);
    reply_atoms(rv, 2, out);
    return nullptr;
}

void *getnodenames(t_tzl_gl_model *x, symbol *s, long, atom *, atom *rv)
{
    if (!x->sceneloaded || !x->info.nodenames) return nullptr;
    // The same function answers getnodenames and getbonenames; for bones, a name is kept if it
    // leads to a node with boneflag set. The limit applies to the names looked at, so for bones
    // the answer may hold far fewer than kMaxNames.
    const bool bones = s == S("getbonenames");
    std::vector<atom> names;
    const long n = std::min(linklist_getsize(x->info.nodenames), kMaxNames);
    for (long i = 0; i < n; ++i) {
        auto *name = static_cast<symbol *>(linklist_getindex(x->info.nodenames, i));
        void *node = nullptr;
        if (bones &&
            (hashtab_lookup(x->info.nodes, name, &node) != 0 || !static_cast<model_node *>(node)->boneflag))
            continue;
        atom a;
        atom_setsym(&a, name);
        names.push_back(a);
    }
    reply_atoms(rv, (long)names.size(), names.data());
    return nullptr;
}

// Without an argument the current draw group is used, and group 0, meaning all, gives no answer as
// it names no single mesh. The contents are cloned into the dictionary registered at load, so the
// answered name stays the same from call to call, and the temporary one is freed.
void *getmaterial_dict(t_tzl_gl_model *x, symbol *, long argc, atom *argv, atom *rv)
{
    const long g = argc > 0 && argv ? (long)atom_getlong(argv) : (long)x->drawgroup;
    if (g < 1 || g > x->meshcount) return nullptr;
    tzl_gl_model_mat *m = x->meshes[g - 1].material;
    if (!m || !m->dict) return nullptr;
    // The material object's description, or an empty one without it, with the colours.
    dictionary *d =
        m->material ? static_cast<dictionary *>(tzl_object_method(m->material, S("get_description"), S("")))
                    : nullptr;
    if (!d) d = dictionary_new();
    if (!d) return nullptr;
    tzl_gl_model_mat_write_dict(m, d);
    dictionary_clone_to_existing(d, static_cast<dictionary *>(m->dict));
    object_free(d);
    atom out[2];
    atom_setsym(out, S("dictionary"));
    atom_setsym(out + 1, m->dictname);
    reply_atoms(rv, 2, out);
    return nullptr;
}

// One box per node, its text made from atoms so that any name stays one symbol.
object *node_box(object *patcher, model_node *node, long x, long y)
{
    const std::string text = node_box_text(node->name);
    dictionary *d = text.empty() ? nullptr : dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, S("ruvclass"), S("newobj"));
    dictionary_appendsym(d, S("text"), S(text.c_str()));
    atom at[2];
    atom_setlong(at, x);
    atom_setlong(at + 1, y);
    dictionary_appendatoms(d, S("patching_position"), 2, at);
    object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    return box;
}

}  // namespace

// Lays the tree out depth first. x is passed by value and y by reference, so depth moves boxes
// right by 30 and every node visited moves the next one down by 25. The root sits at 20, 20, its
// first child at 50, 45, that child's child at 80, 70 and the root's second child at 50, 95.
void recursive_createnodeobtree(object *patcher, model_node *node, object *parent_box, long x, long &y)
{
    if (!node) return;
    object *box = node_box(patcher, node, x, y);
    if (box) {
        object_method(box, S("bfixwidth"));
        node->marked = 1;
        if (parent_box) {
            atom c[4];
            atom_setobj(c, parent_box);
            atom_setlong(c + 1, 0);
            atom_setobj(c + 2, box);
            atom_setlong(c + 3, 0);
            object_method_typed(patcher, S("connect"), 4, c, nullptr);
        }
    }
    // The row is used up even if the box could not be made. Its children then get a null parent
    // and are placed without a connection.
    y += 25;
    const long n = node->children ? linklist_getsize(node->children) : 0;
    for (long i = 0; i < n; ++i)
        recursive_createnodeobtree(patcher, static_cast<model_node *>(linklist_getindex(node->children, i)),
                                   box, x + 30, y);
}

namespace {

// Builds the boxes in a temporary patcher, writes that to a dictionary and gives the dictionary to
// the clipboard object. The patcher is held in the model meanwhile, so freeing the model can still
// release it.
void *copynodestoclipboard(t_tzl_gl_model *x)
{
    if (!x->sceneloaded) return nullptr;
    if (x->clipboard_patcher) object_free(x->clipboard_patcher);
    x->clipboard_patcher = object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    auto *patcher = static_cast<object *>(x->clipboard_patcher);
    if (!patcher) return nullptr;
    long y = 20;
    recursive_createnodeobtree(patcher, x->info.root, nullptr, 20, y);
    dictionary *d = dictionary_new();
    if (d) {
        object_method(patcher, S("appendtodictionary"), d);
        if (object *clip = static_cast<object *>(object_new(S("nobox"), S("clipboard")))) {
            object_method(clip, S("fromdictionary"), d);
            object_free(clip);
        }
        object_free(d);
    }
    object_free(patcher);
    x->clipboard_patcher = nullptr;
    return nullptr;
}

}  // namespace

// ---- Life ----

t_tzl_gl_model *tzl_gl_model_new(symbol *dest_name)
{
    auto *x = static_cast<t_tzl_gl_model *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->importer = tzl_object_new(S("tzl_gl_model_assimp"), x);
    x->material_mode = 1;
    x->file = S("");
    x->mode = S("var");
    x->normalize = 1;
    tzl_mat4_identity(x->invxform);
    return x;
}

// The list is deleted while the drawable can still supply a context, and the importer goes last
// because model_unload_scene sends it a message.
void tzl_gl_model_free(t_tzl_gl_model *x)
{
    if (tzl_ob3d_set_context(x) == 0 && x->displaylist_id) glDeleteLists(x->displaylist_id, 1);
    x->displaylist_id = 0;
    model_unload_scene(x);
    if (x->clipboard_patcher) object_free(x->clipboard_patcher);
    tzl_ob3d_free(x);
    if (x->importer) tzl_object_free(x->importer);
}

namespace {

void *model_new(long argc, atom *argv)
{
    return tzl_gl_model_new(argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv)
                                                                                   : S(""));
}

}  // namespace

void tzl_glmodel::send_to_material(void *material, symbol *message, t_tzl_gl_model *model)
{
    atom drawable;
    atom_setobj(&drawable, model);
    tzl_object_method_typed(material, message, 1, &drawable, nullptr);
}

std::string tzl_glmodel::node_box_text(symbol *name)
{
    atom words[3];
    atom_setsym(words, S("tzl.anim.node"));
    atom_setsym(words + 1, S("@name"));
    atom_setsym(words + 2, name ? name : S(""));
    char *text = nullptr;
    long size = 0;
    // The text is allocated by atom_gettext and freed here after copying. An empty string means
    // failure, and node_box then makes no box.
    if (atom_gettext(3, words, &size, &text, 0) != 0 || !text) return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

extern "C" long tzl_gl_model_init(void)
{
    if (g_class) return 0;
    if (tzl_gl_model_assimp_init() || tzl_gl_model_animator_init()) return TZL_ERR_GENERIC;
    g_mat_class = tzl_class_new("tzl_gl_model_mat", M(mat_new), M(mat_free), (long)sizeof(tzl_gl_model_mat),
                                (long)TZL_NEW_POINTERS, 0L);
    g_bone_class = tzl_class_new("tzl_gl_model_bone", M(bone_new), nullptr, (long)sizeof(tzl_gl_model_bone),
                                 (long)TZL_NEW_POINTERS, 0L);
    if (!g_mat_class || !g_bone_class) return TZL_ERR_GENERIC;
    tzl_class_register(g_mat_class);
    tzl_class_register(g_bone_class);
    for (const char *s : {"mat_diffuse", "mat_specular", "mat_ambient", "mat_emission", "shininess"}) S(s);

    t_tzl_class *c = tzl_class_new("tzl_gl_model", M(model_new), M(tzl_gl_model_free),
                                   (long)sizeof(t_tzl_gl_model), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_model, ob3d), 0)) return TZL_ERR_GENERIC;
    using X = t_tzl_gl_model;
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const long hidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    const long readonly = TZL_ATTR_DEFER_GET | TZL_ATTR_NO_USER_SET;
    // Entries with offset 0 have getters that take the value from the importer or from info. The
    // offsets for drawto and name are counted from the start of t_ob3d rather than the model,
    // because those fields live in the drawable that the model points to.
    const tzl_gl_attr_entry attrs[] = {
        {"file", "symbol", user, nullptr, M(set_file), offsetof(X, file)},
        {"verbose", "long", user, nullptr, M(set_verbose), offsetof(X, verbose)},
        {"material_mode", "long", user, nullptr, M(set_material_mode), offsetof(X, material_mode)},
        {"drawgroup", "long", user, nullptr, M(set_drawgroup), offsetof(X, drawgroup)},
        {"normalize", "long", user, nullptr, M(set_normalize), offsetof(X, normalize)},
        {"mode", "symbol", user, nullptr, M(set_mode), offsetof(X, mode)},
        {"cache_mode", "symbol", user, nullptr, M(set_mode), offsetof(X, mode)},
        {"displaylist", "long", user, nullptr, M(set_recalc<&X::displaylist>), offsetof(X, displaylist)},
        {"animblendmode", "long", user, nullptr, M(set_animblendmode), offsetof(X, animblendmode)},
        {"nodeaxes", "long", user, nullptr, nullptr, offsetof(X, nodeaxes)},
        {"drawskeleton", "long", user, nullptr, nullptr, offsetof(X, drawskeleton)},
        {"gen_normals", "long", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"gen_tangents", "long", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"fix_normals", "long", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"optimize", "long", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"find_instances", "long", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"smoothing_angle", "float32", user, M(get_importer_attr), M(set_importer_attr), 0},
        {"numgroups", "long", readonly, M(get_info_word), M(refuse), 0},
        {"hasbones", "long", readonly, M(get_info_word), M(refuse), 0},
        {"numanimations", "long", readonly, M(get_info_word), M(refuse), 0},
        {"defer_set_file", "long", hidden, nullptr, nullptr, offsetof(X, defer_set_file)},
        {"drawto", "symbol", user, M(tzl_ob3d_attr_offset_array_get), M(set_drawto),
         (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)},
        {"name", "symbol", user, M(tzl_ob3d_attr_offset_get), M(set_name), (long)offsetof(t_ob3d, name)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"file", "File"},
        {"verbose", "Verbose", "onoff"},
        {"material_mode", "Material Mode", "enumindex",
         "\"Ignore (Inherit Colors From OB3D)\" \"Diffuse (Use Diffuse Only)\" \"All (Use All Color "
         "Values)\" "
         "\"TZMTL (Use Tazzle Material)\""},
        {"drawgroup", "Draw Group"},
        {"normalize", "Normalize", "onoff"},
        {"mode", "Mode", "enum", "displaylist var vbo immediate"},
        {"cache_mode", "Cache Mode", "enum", "displaylist vertexarray vertexbuffer immediate"},
        {"displaylist", "Displaylist", "onoff"},
        {"animblendmode", "Anim Blend Mode", "enumindex", "Average Cumulative"},
        {"nodeaxes", "Node Axes", "onoff"},
        {"drawskeleton", "Draw Skeleton", "onoff"},
        {"gen_normals", "Gen Normals", "onoff"},
        {"gen_tangents", "Gen Tangents", "onoff"},
        {"fix_normals", "Fix Normals", "onoff"},
        {"optimize", "Optimize", "onoff"},
        {"find_instances", "Find Instances", "onoff"},
        {"smoothing_angle", "Smoothing Angle"},
        {"numgroups", "Num Groups"},
        {"hasbones", "Has Bones"},
        {"numanimations", "Num Animations"},
    };
    tzl_gl_add_attr_labels(c, labels);
    const tzl_gl_method_entry deferred[] = {
        {M(texgroup), "texgroup"},          {M(sendtexture), "sendtexture"},
        {M(sendmaterial), "sendmaterial"},  {M(copynodestoclipboard), "copynodestoclipboard"},
        {M(animmessage), "animenable"},     {M(animmessage), "animweight"},
        {M(animmessage), "animrate"},       {M(animmessage), "animtime"},
        {M(animmessage), "animloop"},       {M(animmessage), "animlooppoints"},
        {M(animmessage), "animreset"},      {M(nodemessage), "nodebind"},
        {M(nodemessage), "nodereset"},      {M(nodemessage), "nodesetinitial"},
        {M(nodemessage), "nodeanimenable"},
    };
    tzl_gl_add_methods(c, deferred, (long)TZL_METHOD_DEFER_LOW);
    const tzl_gl_method_entry queries[] = {
        {M(tzl_gl_model_read_typed), "read"}, {M(gettexnames), "gettexnames"},
        {M(getanimnames), "getanimnames"},    {M(getnodenames), "getnodenames"},
        {M(getnodenames), "getbonenames"},    {M(getmaterial_dict), "getmaterial_dict"},
        {M(getanim_dict), "getanim_dict"},
    };
    tzl_gl_add_methods(c, queries, (long)TZL_METHOD_TYPED_ANSWER);
    tzl_class_addmethod(c, M(rebuild_geometry), "rebuild_geometry", 0L, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(tzl_gl_model_draw), "ob3d_draw"}, {M(dest_changed), "dest_changed"},
        {M(dest_closing), "dest_closing"},   {M(register_method), "register"},
        {M(get_cache), "get_cache"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    g_class = c;
    return 0;
}
