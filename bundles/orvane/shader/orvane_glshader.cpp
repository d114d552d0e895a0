// The shader object "tzl_gl_shader": up to three programs with their parameters, up to
// 32 textures named by its description, and the GL program built from them lazily at
// the first bind in a context. Parameters set by name before a description exists wait
// in the pending list; the work of each language goes to its back end.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/xmltree.h"
#include "tzl_glattrs.h"
#include "tzl_glcubemap.h"
#include "tzl_glshader.h"
#include "tzl_gltextures.h"
#include "tzl_glview.h"
#include "tzl_ob3d.h"

namespace {

// Stays null until the class is registered. tzl_gl_shader_init returns 0 at once when it is set,
// and tzl_gl_shader_new runs init itself when it is not.
t_tzl_class *g_shader_class = nullptr;

constexpr long kOb3dFlags = 0x18478F;
constexpr long kCachedTableSlots = 5;

// Visits the parameters program by program, in slot order. A null slot is skipped, while a null
// parameter ends the walk of its program, so params has to be filled without gaps. A name that two
// programs hold is visited once for each, which fn must tolerate.
template <typename F>
void forEachParam(tzl_gl_shader *x, F fn)
{
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) continue;
        for (long i = 0; i < p->param_count; ++i) {
            if (!p->params[i]) break;
            fn(p->params[i]);
        }
    }
}

// Searches the programs in slot order and stops at the first match. Where two programs hold the
// same name, the one in the earlier slot is what the set and get messages reach.
tzl_gl_shader_param *findParam(tzl_gl_shader *x, symbol *name)
{
    for (tzl_gl_shader_program *p : x->programs)
        if (tzl_gl_shader_param *found = tzl_gl_shader_program_get_param_by_name(p, name)) return found;
    return nullptr;
}

// The back ends by name.
struct Backend {
    // The initialisers in backendOf fill these fields by position. The first five have the same
    // signature, so the compiler would not notice two of them swapped; a change of order here
    // needs the same change in both tables. A nonzero answer is an error code.
    long (*compile)(tzl_gl_shader *);
    long (*link)(tzl_gl_shader *);
    long (*bind)(tzl_gl_shader *);
    long (*unbind)(tzl_gl_shader *);
    long (*destroy)(tzl_gl_shader *);
    long (*dump)(tzl_gl_shader *, symbol *, long, atom *);
};

// Chooses the table by x->backend. Null means that no back end is set, as after forget: bind,
// compile, link, unbind and dump then answer TZL_SHADER_MSTP, while disable and destroy take it as
// nothing to drop.
const Backend *backendOf(tzl_gl_shader *x)
{
    static const Backend glsl = {tzl_gl_shader_compile_glsl, tzl_gl_shader_link_glsl,
                                 tzl_gl_shader_bind_glsl,    tzl_gl_shader_unbind_glsl,
                                 tzl_gl_shader_destroy_glsl, tzl_gl_shader_dump_glsl};
    static const Backend assembly = {tzl_gl_shader_compile_asm, tzl_gl_shader_link_asm,
                                     tzl_gl_shader_bind_asm,    tzl_gl_shader_unbind_asm,
                                     tzl_gl_shader_destroy_asm, tzl_gl_shader_dump_asm};
    const auto &S = tzl_shader_syms();
    if (x->backend == S.glsl) return &glsl;
    if (x->backend == S.asm_) return &assembly;
    return nullptr;
}

// The slots hold plain pointers, some to textures that the shader does not own. Bind and unbind
// therefore ask the object system whether the pointer still has a registered name before they use
// it, and pass over one that has none.
bool textureLive(void *texture)
{
    return texture && tzl_object_findregisteredname(texture) != nullptr;
}

// A unit's texture that is a cube map, which binds as one; null for a plain texture.
tzl_gl_cubemap *cubemapOf(void *texture)
{
    static symbol *const cubemap = gensym("tzl_gl_cubemap");
    return tzl_object_classname(texture) == cubemap ? static_cast<tzl_gl_cubemap *>(texture) : nullptr;
}

// Frees the textures flagged as owned and merely drops the pointer to the others. Slot and flag
// are both cleared, so a second call finds nothing to free.
void freeOwnedTextures(tzl_gl_shader *x)
{
    for (long i = 0; i < TZL_SHADER_TEXTURES; ++i) {
        if (x->textures[i] && x->texture_owned[i]) tzl_object_free(x->textures[i]);
        x->textures[i] = nullptr;
        x->texture_owned[i] = 0;
    }
}

// What destroy and reset forget besides the GL objects.
void forget(tzl_gl_shader *x)
{
    // The back end must have dropped its GL objects before this runs, because backendOf finds no
    // table once backend is null. With file and backend both empty, later setparam calls collect
    // in the pending list again, and a bind answers TZL_SHADER_MSTP until something is loaded.
    const auto &S = tzl_shader_syms();
    for (tzl_gl_shader_program *p : x->programs)
        if (p) tzl_gl_shader_program_reset(p);
    x->file = S.empty;
    x->bound = nullptr;
    x->backend = nullptr;
    x->language = nullptr;
    x->needs_full_upload = 1;
    x->built_program = 0;
    x->built_context = nullptr;
    freeOwnedTextures(x);
}

// Makes the shader's own context current: through its destination, or, for a shader
// without one, the context it was built in when that one is current.
long makeOwnContextCurrent(tzl_gl_shader *x)
{
    const long err = tzl_ob3d_set_context(x);
    // built_context is tested for null first; otherwise a shader that was never built would match
    // a null answer from tzl_gl_get_context and pass as being in its own context.
    if (err && x->built_context && tzl_gl_get_context() == x->built_context) return 0;
    return err;
}

// Whether the shader holds GL objects that only their own context can drop.
bool holdsGlObjects(const tzl_gl_shader *x)
{
    // The flag alone is not enough: tzl_gl_shader_compile leaves built_program at 0, so programs
    // that are compiled but not yet linked show only in their gl_object.
    if (x->built_program) return true;
    for (const tzl_gl_shader_program *p : x->programs)
        if (p && p->gl_object > 0) return true;
    return false;
}

// An atom array object of atoms, in the kernel's "nobox" namespace.
void *listOf(long count, const atom *atoms)
{
    return atomarray_new(count, atoms);
}

// Leaves rv as it was when there is nothing to answer. A parameter with no values therefore yields
// no list at all, not an empty one.
void answerList(atom *rv, long count, const atom *atoms)
{
    if (!rv || count <= 0 || !atoms) return;
    atom_setobj(rv, listOf(count, atoms));
}

// ---- messages ------------------------------------------------------------------------

void *shaderNew(long argc, atom *argv)
{
    // The first argument names the destination unless it starts with '@'. For "@param gain 0.5"
    // dest stays null, and tzl_gl_shader_new puts the empty symbol in its place.
    symbol *dest = nullptr;
    long i = 0;
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym && atom_getsym(argv)->name[0] != '@') {
        dest = atom_getsym(argv);
        i = 1;
    }
    tzl_gl_shader *x = tzl_gl_shader_new(dest);
    if (!x) return nullptr;
    // "@param name values..." and "@program_param name values..." among the arguments.
    while (i < argc) {
        if (atom_gettype(argv + i) != atomtype_sym || atom_getsym(argv + i)->name[0] != '@') {
            ++i;
            continue;
        }
        symbol *word = atom_getsym(argv + i);
        // Finds the end of this word's values, which is the next symbol starting with '@' or the
        // end of the arguments. For "ctx @param gain 0.5 @verbose 1", i is 1 and end becomes 4, so
        // setparam gets 4 - 1 - 1 = 2 atoms, gain and 0.5. The group at 4 matches neither word and
        // is stepped over.
        long end = i + 1;
        while (end < argc &&
               !(atom_gettype(argv + end) == atomtype_sym && atom_getsym(argv + end)->name[0] == '@'))
            ++end;
        if (!std::strcmp(word->name, "@param"))
            tzl_gl_shader_setparam(x, nullptr, end - i - 1, argv + i + 1);
        else if (!std::strcmp(word->name, "@program_param"))
            tzl_gl_shader_setprogram_param(x, nullptr, end - i - 1, argv + i + 1);
        i = end;
    }
    return x;
}

void releaseShader(tzl_gl_shader *x)
{
    // Must come before the programs are freed, because the back end reads their GL names to delete
    // the objects. The releases below go ahead whatever it answers.
    tzl_gl_shader_destroy(x);
    for (tzl_gl_shader_program *&p : x->programs) {
        tzl_gl_shader_program_free(p);
        p = nullptr;
    }
    for (long i = 0; i < x->pending_count; ++i) tzl_gl_shader_param_free(x->pending[i]);
    x->pending_count = 0;
    for (long i = 0; i < x->program_param_count; ++i) tzl_gl_shader_param_free(x->program_params[i]);
    x->program_param_count = 0;
    if (x->document) object_free(x->document);
    x->document = nullptr;
    if (x->cached_values) object_free(x->cached_values);
    if (x->cached_defaults) object_free(x->cached_defaults);
    x->cached_values = x->cached_defaults = nullptr;
    // Destroy returns without calling forget when the shader holds GL objects and its context
    // cannot be made current, so owned textures may still be here. After a complete destroy the
    // slots are already null and this does nothing.
    freeOwnedTextures(x);
    tzl_ob3d_free(x);
    x->ob3d = nullptr;
}

// Setting the attribute reads the description at once. The field itself is not written here; that
// is left to the read. A missing, empty or non-symbol value is ignored with 0, so clearing the
// attribute does not unload the current description.
ruv_err setFile(tzl_gl_shader *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym || tzl_shader_empty(atom_getsym(argv)))
        return 0;
    atom name = *argv;
    tzl_gl_shader_read_tzs(x, tzl_shader_syms().read, 1, &name);
    return 0;
}

// The public function returns a status, which this handler drops. The handlers for program_param,
// dump, read, the arb and glsl loaders, bind and unbind do the same, so a sender of these messages
// does not learn of a failure from the call.
void paramMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_setparam(x, s, argc, argv);
}

void programParamMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_setprogram_param(x, s, argc, argv);
}

void dumpMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_dump(x, s, argc, argv);
}

void readMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_read_tzs(x, s, argc, argv);
}

long readBufferMessage(tzl_gl_shader *x, const char *text)
{
    return tzl_gl_shader_read_buffer(x, text);
}

// The receiving shader plays no part: the cache function takes no instance, so the message acts on
// a cache that is not this object's own.
void flushCacheMessage(tzl_gl_shader *, symbol *, long, atom *)
{
    tzl_gl_shader_cache_flush();
}

void disposeMessage(tzl_gl_shader *x, symbol *, long, atom *)
{
    tzl_gl_shader_dispose(x);
}

void arbMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_asm(x, s, argc, argv);
}

void arbvpMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_asmvp_from_file(x, s, argc, argv);
}

void arbfpMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_asmfp_from_file(x, s, argc, argv);
}

void glslMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_glsl(x, s, argc, argv);
}

void glslvpMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_glslvp_from_file(x, s, argc, argv);
}

void glslfpMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_load_glslfp_from_file(x, s, argc, argv);
}

void bindMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_bind(x, s, argc, argv);
}

void unbindMessage(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_shader_unbind(x, s, argc, argv);
}

long compileMessage(tzl_gl_shader *x)
{
    return tzl_gl_shader_compile(x);
}

// "getparamlist" [user or state].
void getParamList(tzl_gl_shader *x, symbol *, long argc, atom *argv, atom *rv)
{
    const auto &S = tzl_shader_syms();
    // Without a symbol argument this is null, neither filter below applies, and user and state
    // parameters are listed together.
    symbol *which = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    atom names[TZL_SHADER_PENDING_SLOTS];
    long count = 0;
    forEachParam(x, [&](tzl_gl_shader_param *p) {
        // The array has a fixed size; names beyond it are left out of the answer, which keeps the
        // write at names + count inside the array.
        if (count >= TZL_SHADER_PENDING_SLOTS) return;
        if (tzl_str_begins_with(p->name ? p->name->name : "", "intel_texdim")) return;
        // A parameter with a state name counts as a state parameter, one without as a user
        // parameter. "user" therefore drops the stateful ones and "state" drops the rest.
        const bool stateful = !tzl_shader_empty(p->state);
        if ((which == S.user && stateful) || (which == S.state && !stateful)) return;
        atom_setsym(names + count++, p->name);
    });
    answerList(rv, count, names);
}

// The lookup shared by the getparam messages. A missing or non-symbol name gives null without a
// word, while an unknown name is also reported when verbose is on. The callers then leave their
// answer atom untouched.
tzl_gl_shader_param *queriedParam(tzl_gl_shader *x, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return nullptr;
    tzl_gl_shader_param *p = findParam(x, atom_getsym(argv));
    if (!p && x->verbose)
        object_error(tzl_shader_obj(x), "tzl.gl.shader: attempted to get unknown parameter '%s'",
                     tzl_shader_text(atom_getsym(argv)));
    return p;
}

void getParamType(tzl_gl_shader *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (tzl_gl_shader_param *p = queriedParam(x, argc, argv); p && rv) atom_setsym(rv, p->type);
}

void getParamDescription(tzl_gl_shader *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (tzl_gl_shader_param *p = queriedParam(x, argc, argv); p && rv) atom_setsym(rv, p->description);
}

void getParamVal(tzl_gl_shader *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (tzl_gl_shader_param *p = queriedParam(x, argc, argv)) answerList(rv, p->value_count, p->value_atoms);
}

void getParamDefault(tzl_gl_shader *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (tzl_gl_shader_param *p = queriedParam(x, argc, argv))
        answerList(rv, p->default_count, p->default_atoms);
}

long buildResetMessage(tzl_gl_shader *x, void *owner)
{
    return tzl_gl_shader_build_reset(x, owner);
}

void *getShaderParamMessage(tzl_gl_shader *x, symbol *name)
{
    return tzl_gl_shader_getshaderparam(x, name);
}

void *getShaderMessage(tzl_gl_shader *x)
{
    return x;
}

// The class is set up as an ob3d, so it answers the draw message, but a shader acts through bind
// and unbind around the drawing of other objects and has nothing of its own to draw.
long drawNothing(tzl_gl_shader *)
{
    return 0;
}

long destChangedMessage(tzl_gl_shader *x)
{
    return tzl_gl_shader_dest_changed(x);
}

long destClosingMessage(tzl_gl_shader *x)
{
    return tzl_gl_shader_dest_closing(x);
}

void *registerMessage(tzl_gl_shader *x, symbol *name)
{
    return tzl_object_register(x, name);
}

}  // namespace

extern "C" {

long tzl_gl_shader_init(void)
{
    if (g_shader_class) return 0;
    // The cast erases the handler's signature, so the compiler cannot check it against the method
    // type its group is added with below. A handler moved to another array must fit that group's
    // type: the getparam handlers, for instance, take the extra answer atom that goes with
    // TZL_METHOD_TYPED_ANSWER.
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c = tzl_class_new("tzl_gl_shader", m(shaderNew), m(releaseShader),
                                   (long)sizeof(tzl_gl_shader), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_SHADER_EROR;
    tzl_shader_syms();
    for (const char *word : {"texture",      "width",        "height",      "depth",
                             "count",        "description",  "transform",   "bind",
                             "target",       "program",      "profile",     "entry",
                             "param",        "language",     "version",     "object",
                             "getparamlist", "getparamtype", "getparamval", "getparamdefault",
                             "IDENTITY",     "TRANSPOSE",    "INVERSE",     "INVERSE_TRANSPOSE"})
        gensym(word);
    tzl_ob3d_setup(c, (long)offsetof(tzl_gl_shader, ob3d), kOb3dFlags);

    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const long hidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    // The file entry has a setter because a new name must trigger a read. The other entries are
    // reached by offset alone, so the type named here has to match the type of the field in
    // tzl_gl_shader.
    const tzl_gl_attr_entry attrs[] = {
        {"file", "symbol", user, nullptr, m(setFile), (long)offsetof(tzl_gl_shader, file)},
        {"verbose", "long", user, nullptr, nullptr, (long)offsetof(tzl_gl_shader, verbose)},
        {"stateflags", "long", hidden, nullptr, nullptr, (long)offsetof(tzl_gl_shader, stateflags)},
        {"verbose_warning", "long", hidden, nullptr, nullptr, (long)offsetof(tzl_gl_shader, verbose_warning)},
    };
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);

    const tzl_gl_method_entry lists[] = {{m(paramMessage), "param"}};
    const tzl_gl_method_entry deferred1[] = {
        {m(programParamMessage), "program_param"}, {m(dumpMessage), "dump"}, {m(readMessage), "read"}};
    const tzl_gl_method_entry private1[] = {{m(readBufferMessage), "readbuffer"}};
    const tzl_gl_method_entry deferred2[] = {{m(flushCacheMessage), "flush_cache"},
                                             {m(disposeMessage), "dispose"}};
    const tzl_gl_method_entry deferred3[] = {{m(arbMessage), "arb"},       {m(arbvpMessage), "arbvp"},
                                             {m(arbfpMessage), "arbfp"},   {m(glslMessage), "glsl"},
                                             {m(glslvpMessage), "glslvp"}, {m(glslfpMessage), "glslfp"},
                                             {m(bindMessage), "bind"},     {m(unbindMessage), "unbind"}};
    const tzl_gl_method_entry none[] = {{m(compileMessage), "compile"}};
    const tzl_gl_method_entry answering[] = {{m(getParamList), "getparamlist"},
                                             {m(getParamType), "getparamtype"},
                                             {m(getParamVal), "getparamval"},
                                             {m(getParamDefault), "getparamdefault"},
                                             {m(getParamDescription), "getparamdescription"}};
    const tzl_gl_method_entry private2[] = {
        {m(buildResetMessage), "build_reset"},   {m(getShaderParamMessage), "getshaderparam"},
        {m(getShaderMessage), "get_shader"},     {m(drawNothing), "ob3d_draw"},
        {m(destChangedMessage), "dest_changed"}, {m(registerMessage), "register"},
        {m(destClosingMessage), "dest_closing"}};
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
    tzl_gl_add_methods(c, deferred1, TZL_METHOD_DEFER_LOW);
    tzl_gl_add_methods(c, private1, TZL_METHOD_PRIVATE);
    tzl_gl_add_methods(c, deferred2, TZL_METHOD_DEFER_LOW);
    tzl_gl_add_methods(c, deferred3, TZL_METHOD_DEFER_LOW);
    tzl_gl_add_methods(c, none, TZL_METHOD_NONE);
    tzl_gl_add_methods(c, answering, TZL_METHOD_TYPED_ANSWER);
    tzl_gl_add_methods(c, private2, TZL_METHOD_PRIVATE);

    if (tzl_class_register(c)) return TZL_SHADER_EROR;
    // Set only after registration has succeeded, so that a failed attempt leaves it null and a
    // later call tries again.
    g_shader_class = c;
    if (const long err = tzl_gl_shader_program_init()) return err;
    if (const long err = tzl_gl_shader_param_init()) return err;
    return tzl_gl_shader_cache_init();
}

tzl_gl_shader *tzl_gl_shader_new(symbol *dest_name)
{
    if (!g_shader_class && tzl_gl_shader_init()) return nullptr;
    const auto &S = tzl_shader_syms();
    auto *x = static_cast<tzl_gl_shader *>(tzl_object_alloc(g_shader_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S.empty);
    x->file = S.empty;
    x->needs_full_upload = 1;
    xmltree_init();
    x->document = xmltree_document_new();
    for (tzl_gl_shader_program *&p : x->programs) p = tzl_gl_shader_program_new();
    x->program_count = TZL_SHADER_PROGRAMS;
    x->cached_values = hashtab_new(kCachedTableSlots);
    x->cached_defaults = hashtab_new(kCachedTableSlots);
    // The allocations are checked together here, which means that a shader can reach the failure
    // branch with some of its parts missing.
    bool made = x->ob3d && x->document && x->cached_values && x->cached_defaults;
    for (tzl_gl_shader_program *p : x->programs) made = made && p;
    if (!made) {
        object_error(nullptr, "tzl.gl.shader: out of memory");
        // Runs the class's free, releaseShader, on the half-made object. That is why it tests the
        // document and the two tables for null before releasing them.
        tzl_object_free(x);
        return nullptr;
    }
    auto *ob3d = static_cast<t_ob3d *>(x->ob3d);
    ob3d->automatic = 0;
    ob3d->layer = -999999;
    // Bind compares these with the rectangle attribute of the texture targets in the scene graph.
    // Starting from 1, a target that reports 0 counts as a change at the first bind.
    for (long &r : x->rectangle) r = 1;
    return x;
}

void tzl_gl_shader_free(tzl_gl_shader *x)
{
    // The class's free drops the GL objects and releases the rest.
    if (x) tzl_object_free(x);
}

// Works in a fixed order: textures to their units, then the check of the texture targets, then the
// build if no linked program exists, then the back end's own bind. An empty or dead texture slot
// is no error; without a back end the answer is TZL_SHADER_MSTP.
long tzl_gl_shader_bind(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    // The object being drawn is remembered until unbind, which resets its texture count and then
    // clears the pointer. A bind without arguments keeps the earlier value.
    if (argc > 0 && argv) x->bound = atom_getobj(argv);

    long bound = 0;
    for (long i = 0; i < TZL_SHADER_TEXTURES; ++i) {
        if (!textureLive(x->textures[i])) continue;
        atom unit;
        // The slot index is the texture unit: the texture in slot 3 binds to unit 3 even when the
        // slots below it are empty. The count in bound therefore need not be the highest unit plus
        // one.
        atom_setlong(&unit, i);
        if (tzl_gl_cubemap *cube = cubemapOf(x->textures[i])) {
            cube->shader_bound = 1;
            tzl_gl_cubemap_bind(cube, nullptr, 1, &unit);
        } else {
            auto *t = static_cast<tzl_gl_texture *>(x->textures[i]);
            t->shader_bound = 1;
            tzl_gl_texture_bind(t, nullptr, 1, &unit);
        }
        ++bound;
    }
    if (bound && x->bound) tzl_attr_setlong(x->bound, S.texturecount, bound);

    // Samplers follow the texture targets bound where the shader draws.
    if (void *graph = ob3d_get_scenegraph(x->ob3d)) {
        // Both scene graph functions are tested before they are called. Without the first, the
        // graph serves as its own root; without the second, state is null, the loop does not run
        // and the stored rectangle values stay as they are.
        void *root = tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(graph) : graph;
        tzl_gl_state *state =
            tzl_gl_scenegraph_get_state && root ? tzl_gl_scenegraph_get_state(root) : nullptr;
        bool changed = false;
        for (long u = 0; state && u < state->texture_count && u < TZL_SHADER_TEXTURES; ++u) {
            // A unit without a texture target counts as 0. If rectangle[0] is 1 and the target
            // reports 0, changed is set and 0 is stored, so the next bind with the same target
            // finds no difference and does not rebuild.
            const long rect = state->textures[u] ? tzl_attr_getlong(state->textures[u], S.rectangle) : 0;
            changed = changed || rect != x->rectangle[u];
            x->rectangle[u] = rect;
        }
        // Has to come before the test of built_program: disable sets it to 0, so the block below
        // rebuilds the program within this same bind.
        if (changed) tzl_gl_shader_disable(x);
    }

    if (!x->built_program) {
        // Compiling and linking may leave another context current, since a failed build goes
        // through destroy. The caller's context is put back both on failure and on success.
        void *previous = tzl_gl_get_context();
        long err = tzl_gl_shader_compile(x);
        tzl_gl_report_error("tzl.gl.shader: error compiling");
        if (err) {
            tzl_gl_set_context(static_cast<tzl_gl_context *>(previous));
            return err;
        }
        err = tzl_gl_shader_link(x);
        tzl_gl_report_error("tzl.gl.shader: error linking");
        tzl_gl_set_context(static_cast<tzl_gl_context *>(previous));
        if (err) return err;
        x->built_context = tzl_gl_get_context();
        x->needs_full_upload = 1;
    }
    const Backend *b = backendOf(x);
    return b ? b->bind(x) : TZL_SHADER_MSTP;
}

long tzl_gl_shader_unbind(tzl_gl_shader *x, symbol *, long, atom *)
{
    if (!x) return TZL_SHADER_INVP;
    long bound = 0;
    for (long i = 0; i < TZL_SHADER_TEXTURES; ++i) {
        if (!textureLive(x->textures[i])) continue;
        atom unit;
        atom_setlong(&unit, i);
        if (tzl_gl_cubemap *cube = cubemapOf(x->textures[i]))
            tzl_gl_cubemap_unbind(cube, nullptr, 1, &unit);
        else
            tzl_gl_texture_unbind(static_cast<tzl_gl_texture *>(x->textures[i]), nullptr, 1, &unit);
        ++bound;
    }
    // The object is told 0 only if a texture was unbound and an object was given at bind;
    // otherwise its count was not set by this pair of calls.
    if (bound && x->bound) tzl_attr_setlong(x->bound, tzl_shader_syms().texturecount, 0);
    const Backend *b = backendOf(x);
    // The back end disables the vertex arrays it enabled for the drawable first.
    const long err = b ? b->unbind(x) : TZL_SHADER_MSTP;
    // Cleared last, because the back end's unbind still needs to know which drawable it was bound
    // for.
    x->bound = nullptr;
    return err;
}

long tzl_gl_shader_compile(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    const Backend *b = backendOf(x);
    if (!b) return TZL_SHADER_MSTP;
    // The GL objects are made in the context current now.
    x->built_context = tzl_gl_get_context();
    const long err = b->compile(x);
    // Destroy also forgets the description. After a refused compile the back end is unset, so the
    // next bind answers TZL_SHADER_MSTP and does not try the same source at every frame.
    if (err) tzl_gl_shader_destroy(x);
    // Compiled is not yet linked. Leaving the flag at 0 makes the shader count as unbuilt until
    // tzl_gl_shader_link has run.
    x->built_program = 0;
    x->needs_full_upload = 1;
    return err;
}

long tzl_gl_shader_link(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    const Backend *b = backendOf(x);
    return b ? b->link(x) : TZL_SHADER_MSTP;
}

// Drops the GL objects but keeps the description and the back end, so the next bind builds again
// from the same sources. It works in whatever context is current; a caller that cannot rely on
// that must switch first, as tzl_gl_shader_dest_closing does.
long tzl_gl_shader_disable(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    const Backend *b = backendOf(x);
    const long err = b ? b->destroy(x) : 0;
    x->built_program = 0;
    x->needs_full_upload = 1;
    return err;
}

long tzl_gl_shader_destroy(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    void *previous = tzl_gl_get_context();
    long err = makeOwnContextCurrent(x);
    // Without GL objects there is no GL work, and no need of the context.
    if (err && !holdsGlObjects(x)) err = 0;
    // If the context cannot be reached while GL objects exist, nothing is forgotten, so the shader
    // keeps the names it needs to delete them in a later call. The previous context is restored
    // either way.
    if (!err) {
        if (const Backend *b = backendOf(x)) err = b->destroy(x);
        forget(x);
    }
    tzl_gl_set_context(static_cast<tzl_gl_context *>(previous));
    return err;
}

long tzl_gl_shader_dispose(tzl_gl_shader *x)
{
    return x ? tzl_gl_shader_destroy(x) : TZL_SHADER_INVP;
}

long tzl_gl_shader_reset(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    // With a linked program the description may go only together with the GL objects, so a failed
    // destroy leaves the shader as it was and is reported. Without one, forgetting the description
    // is enough.
    if (x->built_program) {
        if (tzl_gl_shader_destroy(x)) {
            object_error(tzl_shader_obj(x), "shader not properly destroyed");
            return TZL_SHADER_EROR;
        }
        return 0;
    }
    forget(x);
    return 0;
}

long tzl_gl_shader_setparam(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    // The first atom is the name and the rest are its values: "gain 0.5" passes on gain with one
    // value. A malformed message answers 0, as a successful one does.
    if (!x || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym || tzl_shader_empty(atom_getsym(argv)))
        return 0;
    return tzl_gl_shader_do_setparam(x, atom_getsym(argv), argc - 1, argv + 1);
}

long tzl_gl_shader_do_setparam(tzl_gl_shader *x, symbol *name, long argc, atom *argv)
{
    if (!x || tzl_shader_empty(name)) return 0;
    // A file name or a back end means that a description is loaded, so the name must belong to one
    // of its parameters. Before that, the value goes to the pending list.
    if (!tzl_shader_empty(x->file) || x->backend) {
        if (tzl_gl_shader_param *p = findParam(x, name))
            return tzl_gl_shader_param_setvalueof(p, nullptr, argc, argv);
        if (x->verbose)
            object_error(tzl_shader_obj(x), "tzl.gl.shader: attempted to set unknown parameter '%s'",
                         name->name);
        return 0;
    }
    // Setting a pending name again replaces its value in place, so the list holds a name once and
    // repeated messages do not fill it.
    for (long i = 0; i < x->pending_count; ++i)
        if (x->pending[i]->name == name)
            return tzl_gl_shader_param_setvalueof(x->pending[i], nullptr, argc, argv);
    if (x->pending_count < TZL_SHADER_PENDING_MAX) {
        tzl_gl_shader_param *p = tzl_gl_shader_param_new(name);
        if (!p) return TZL_SHADER_INVP;
        tzl_gl_shader_param_setvalueof(p, nullptr, argc, argv);
        x->pending[x->pending_count++] = p;
    }
    if (x->verbose)
        object_error(tzl_shader_obj(x), "tzl.gl.shader: attempted to set unknown parameter '%s'", name->name);
    return 0;
}

long tzl_gl_shader_setprogram_param(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 2 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    symbol *name = atom_getsym(argv);
    // With a file loaded the value goes to the geometry program, as a message whose selector is
    // the parameter's name. The GL program is then dropped and linked anew. Without a file the
    // value is kept in program_params.
    if (!tzl_shader_empty(x->file)) {
        if (tzl_gl_shader_program *g = x->programs[TZL_SHADER_SLOT_GEOMETRY])
            tzl_object_method(g, name, name, argc - 1, argv + 1);
        tzl_gl_shader_disable(x);
        x->needs_full_upload = 1;
        tzl_gl_shader_link(x);
        return 0;
    }
    for (long i = 0; i < x->program_param_count; ++i)
        if (x->program_params[i]->name == name)
            return tzl_gl_shader_programparam_setvalueof(x->program_params[i], nullptr, argc - 1, argv + 1);
    if (x->program_param_count >= TZL_SHADER_PROGRAM_PARAMS) return 0;
    tzl_gl_shader_param *p = tzl_gl_shader_param_new(name);
    if (!p) return TZL_SHADER_INVP;
    // The entry joins the list only once its value has been accepted; a refused one is freed here,
    // so the list holds no parameter without a value.
    if (tzl_gl_shader_programparam_setvalueof(p, nullptr, argc - 1, argv + 1)) {
        tzl_gl_shader_param_free(p);
        return TZL_SHADER_INVP;
    }
    x->program_params[x->program_param_count++] = p;
    return 0;
}

long tzl_gl_shader_build_reset(tzl_gl_shader *x, void *owner)
{
    if (!x) return TZL_SHADER_INVP;
    forEachParam(x, [owner](tzl_gl_shader_param *p) {
        // A parameter tied to a state is passed over, since its value is not one that the user
        // set. The others go back to their default, and the owner is told after the new value is
        // in place.
        if (!tzl_shader_empty(p->state)) return;
        tzl_gl_shader_param_restoredefault(p);
        // The owner's attribute of the same name tells its clients.
        if (owner && tzl_object_attr_get(owner, p->name))
            tzl_object_notify(owner, gensym("attr_modified"), p->name);
    });
    return 0;
}

long tzl_gl_shader_cache_params(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    auto *values = static_cast<hashtab *>(x->cached_values);
    auto *defaults = static_cast<hashtab *>(x->cached_defaults);
    // Both tables are emptied first, so names from an earlier description do not linger beside the
    // current ones. Parameters tied to a state are not stored.
    hashtab_clear(values);
    hashtab_clear(defaults);
    forEachParam(x, [&](tzl_gl_shader_param *p) {
        if (!tzl_shader_empty(p->state)) return;
        hashtab_store(defaults, p->name, listOf(p->default_count, p->default_atoms));
        hashtab_store(values, p->name, listOf(p->value_count, p->value_atoms));
    });
    return 0;
}

long tzl_gl_shader_dest_changed(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    x->needs_full_upload = 1;
    // The status is not passed on: the answer is 0 even when link fails, as it does with
    // TZL_SHADER_MSTP while no back end is set.
    tzl_gl_shader_link(x);
    return 0;
}

long tzl_gl_shader_dest_closing(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    // GL deletes objects in the current context, so the shader's own must be current before
    // disable runs. Disable is used and not destroy, so the description outlives the destination
    // and the shader can be built again in a new one.
    if (const long err = makeOwnContextCurrent(x)) return err;
    if (const long err = tzl_gl_shader_disable(x)) return err;
    x->needs_full_upload = 1;
    return 0;
}

long tzl_gl_shader_dump(tzl_gl_shader *x, symbol *s, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv) return TZL_SHADER_MSTP;
    const Backend *b = backendOf(x);
    return b ? b->dump(x, s, argc, argv) : TZL_SHADER_MSTP;
}

tzl_gl_shader_param *tzl_gl_shader_getshaderparam(tzl_gl_shader *x, symbol *name)
{
    return x ? findParam(x, name) : nullptr;
}

}  // extern "C"
