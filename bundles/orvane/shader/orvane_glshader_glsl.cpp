// The GLSL back end: loads program texts into the shader's slots, compiles them with
// sampler macros that follow the texture target bound at each unit, links them into
// one GL program, uploads the parameters as uniforms and vertex attributes, and posts
// compile and link logs and source dumps.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_glshader.h"

namespace {

// compileStatus aside, nothing probes the driver for this: the compile step matches the whole
// renderer string exactly, so a name that differs by one character leaves the workaround off.
constexpr const char *kWorkaroundRenderer = "Intel HD Graphics 3000 OpenGL Engine";
// A rectangle unit with a two-digit number writes two lines of 35 bytes, 70 in all, so 64 units
// need at most 4480 bytes. Raising the unit count means checking this size again, because
// fragmentText relies on the block never filling up.
constexpr long kMacroBlockBytes = 8192;

// What a drawable answers to "get_cache": one vertex array.
struct VertexCache {
    // uploadAttribute takes null to mean that the array is not built yet: it asks the drawable to
    // rebuild and then fetches the cache again.
    void *data;
    // Handed to GL as the component type, with components as the size and stride as the byte
    // distance between vertices. The cache is read through a cast, so order and types of these
    // fields must match what the drawables fill in.
    long type;
    long components;
    long stride;
    long vertex_count;
    // Zero keeps the array from being enabled, even when data is set.
    long value_count;
};

tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// False for a null shader too, so the functions that begin with this test need no null check of
// their own.
bool isGlsl(tzl_gl_shader *x)
{
    return x && x->backend == tzl_shader_syms().glsl;
}

// Stored as a long, a shader object can be -1 for "none"; such a value has to be ruled out before
// it is converted here.
GLhandleARB handleOf(long object)
{
    return static_cast<GLhandleARB>(object);
}

// The source field points to a text pointer, and either level may be null. The result never is, so
// callers can build strings from it directly.
const char *storedText(const tzl_gl_shader_program *p)
{
    return p->source && *p->source ? *p->source : "";
}

// The first letter is compared before the prefix because submit asks this of the parameters on
// every pass, and most names can be turned down at once.
bool isTexdim(const tzl_gl_shader_param *p)
{
    return p->name && p->name->name[0] == 'i' && tzl_str_begins_with(p->name->name, "intel_texdim");
}

// Just after the line holding `from`'s next `word`, or npos.
size_t afterLineOf(const std::string &text, const char *word, size_t from)
{
    // With "#version 120\nvoid main" and from = 0 the newline is at 12, so the result is 13. A
    // last line without a newline gives the text's size, which is still a valid place to insert.
    const size_t at = text.find(word, from);
    if (at == std::string::npos) return at;
    const size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end + 1;
}

// The fragment text with the 64 sampler lines after its last "#version" or
// "#extension" line.
std::string fragmentText(tzl_gl_shader *x, const tzl_gl_shader_program *p)
{
    // The block is shared between calls and written afresh each time; the returned string holds a
    // copy. The caller must have checked that source_length is positive, as the length is used
    // unclamped below.
    static char block[kMacroBlockBytes];
    long used = 0;
    for (long i = 0; i < TZL_SHADER_TEXTURES; ++i) {
        // The choice becomes part of the compiled text, so a unit that changes between 2D and
        // rectangle textures takes effect only after another compile.
        const bool rect = x->rectangle[i] != 0;
        used += std::snprintf(block + used, sizeof block - static_cast<size_t>(used),
                              "#define samplerTzl%ld %s\n#define textureTzl%ld %s\n", i,
                              rect ? "sampler2DRect" : "sampler2D", i, rect ? "texture2DRect" : "texture2D");
    }
    const std::string text(storedText(p), static_cast<size_t>(p->source_length));
    size_t point = 0;
    // GLSL wants "#version" ahead of other code, so the defines cannot simply go at the top. Each
    // pass moves point past the next directive of either kind until none is left. For "#version
    // 120\n#extension X : enable\nvoid" the first pass goes to 13 and then 35, and the second
    // finds nothing. Without directives point stays 0.
    for (;;) {
        bool moved = false;
        if (const size_t v = afterLineOf(text, "#version", point); v != std::string::npos) {
            point = v;
            moved = true;
        }
        if (const size_t e = afterLineOf(text, "#extension", point); e != std::string::npos) {
            point = e;
            moved = true;
        }
        if (!moved) break;
    }
    return text.substr(0, point) + std::string(block, static_cast<size_t>(used)) + text.substr(point);
}

// The texture-size parameter of the vertex program for a unit: the last with that
// number, else the first there is.
const tzl_gl_shader_param *texdimForUnit(const tzl_gl_shader_program *p, long unit)
{
    const tzl_gl_shader_param *first = nullptr, *match = nullptr;
    for (long i = 0; i < p->param_count && p->params[i]; ++i) {
        const tzl_gl_shader_param *q = p->params[i];
        if (!isTexdim(q)) continue;
        if (!first) first = q;
        // 12 is the length of "intel_texdim", so "intel_texdim3" yields 3 and the bare name yields
        // 0. The search goes on after a match, which is why the last one wins.
        if (std::atol(q->name->name + 12) == unit) match = q;
    }
    return match ? match : first;
}

// Declares each texture-size parameter as a vec2 uniform and replaces fully indexed reads of
// gl_TextureMatrix by its components. The values follow at submit time through refreshTexdim, so
// the names written here must stay the parameters' own names.
std::string vertexWorkaroundText(const tzl_gl_shader_program *p)
{
    std::string out;
    for (long i = 0; i < p->param_count && p->params[i]; ++i)
        if (isTexdim(p->params[i])) out += "uniform vec2 " + std::string(p->params[i]->name->name) + ";\n";
    const std::string text(storedText(p), static_cast<size_t>(std::max(p->source_length, 0L)));
    // Without a texture-size parameter there is nothing to substitute. Past this line at least one
    // exists, so texdimForUnit cannot return null in the loop.
    if (out.empty()) return text;
    const std::string word = "gl_TextureMatrix";
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(word, from);
        if (at == std::string::npos) break;
        out += text.substr(from, at - from);
        int unit = 0, column = 0, row = 0, consumed = 0;
        // The count of 3 is reached before the last bracket is read; consumed is only set once
        // that bracket has matched too. Both tests together accept just the form with three
        // literal indices.
        if (std::sscanf(text.c_str() + at, "gl_TextureMatrix[%d][%d][%d]%n", &unit, &column, &row,
                        &consumed) == 3 &&
            consumed > 0) {
            const tzl_gl_shader_param *q = texdimForUnit(p, unit);
            // "gl_TextureMatrix[1][0][0]" becomes "intel_texdim1.x" when that parameter exists,
            // and consumed is 25, so copying resumes right after the last bracket. A nonzero third
            // index selects y.
            out += std::string(q->name->name) + "." + (row == 0 ? "x" : "y");
            from = at + static_cast<size_t>(consumed);
        } else {
            // Other uses, such as a whole matrix or a variable index, are copied as they stand.
            // Stepping past the word keeps the search from finding the same place again.
            out += word;
            from = at + word.size();
        }
    }
    return out + text.substr(from);
}

long compileStatus(long object)
{
    GLint status = 0;
    gl()->GetObjectParameterivARB(handleOf(object), GL_OBJECT_COMPILE_STATUS_ARB, &status);
    return status;
}

// Deletes a GL object at most once: the variable gets its "none" value (-1 for shader objects, 0
// for the linked program) whether or not there was something to delete, so repeated calls do no
// harm.
void deleteObject(long &object, long none, const char *label)
{
    if (object <= 0) {
        object = none;
        return;
    }
    gl()->DeleteObjectARB(handleOf(object));
    object = none;
    tzl_gl_report_error(label);
}

// Sends one parameter to the program in use, so the program must be bound and the location
// resolved first. The columns and rows pick the GL call, and element_count is the array length: 1
// row, 3 columns and 8 elements go out as eight vec3 values in one call.
void uploadUniform(tzl_gl_shader *x, tzl_gl_shader_param *p)
{
    tzl_gl_proctable *t = gl();
    const GLint loc = static_cast<GLint>(p->location);
    const GLsizei n = static_cast<GLsizei>(p->element_count);
    const bool integer = p->value_kind != TZL_SHADER_KIND_FLOAT;
    if (p->columns < 1 || p->columns > 4) return;
    if (integer) {
        // GLSL integer uniforms exist here as scalars and vectors only; matrices have to be float.
        if (p->rows != 1 || !p->int_values) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: invalid matrix parameter for GLSL uniform.");
            return;
        }
        const GLint *v = p->int_values;
        switch (p->columns) {
            case 1:
                t->Uniform1ivARB(loc, n, v);
                break;
            case 2:
                t->Uniform2ivARB(loc, n, v);
                break;
            case 3:
                t->Uniform3ivARB(loc, n, v);
                break;
            default:
                t->Uniform4ivARB(loc, n, v);
        }
        return;
    }
    const GLfloat *v = p->float_values;
    if (!v) return;
    if (p->rows == 1) {
        switch (p->columns) {
            case 1:
                t->Uniform1fvARB(loc, n, v);
                break;
            case 2:
                t->Uniform2fvARB(loc, n, v);
                break;
            case 3:
                t->Uniform3fvARB(loc, n, v);
                break;
            default:
                t->Uniform4fvARB(loc, n, v);
        }
        return;
    }
    // Only square matrices of 2, 3 or 4 rows have a call below. The single-row case has already
    // returned, so it never counts as a matrix.
    if (p->rows != p->columns || p->rows > 4) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: invalid matrix parameter for GLSL uniform.");
        return;
    }
    // GL reads matrices column by column; with the transpose transform GL swaps rows and columns
    // itself and the stored values stay as they are.
    const GLboolean transpose = p->transform == tzl_shader_syms().transpose ? GL_TRUE : GL_FALSE;
    switch (p->rows) {
        case 2:
            t->UniformMatrix2fvARB(loc, n, transpose, v);
            break;
        case 3:
            t->UniformMatrix3fvARB(loc, n, transpose, v);
            break;
        default:
            t->UniformMatrix4fvARB(loc, n, transpose, v);
    }
}

// Remembers which attribute arrays are enabled, so that unbind disables them all.
void noteEnabled(tzl_gl_shader *x, long location, bool on)
{
    if (location < 0 || location >= 64) return;
    // The 64-bit one matters: location 40 would not fit a shift of a plain int. Location 3
    // switched on sets the value 8 in the mask.
    const uint64_t bit = uint64_t(1) << location;
    x->enabled_attributes = on ? (x->enabled_attributes | bit) : (x->enabled_attributes & ~bit);
}

// Feeds one vertex attribute from two sources: an array of the bound drawable, if the parameter's
// state names one, and the parameter's own float values as the current attribute value. GL uses
// the current value only while the array at that location is disabled.
void uploadAttribute(tzl_gl_shader *x, tzl_gl_shader_param *p)
{
    tzl_gl_proctable *t = gl();
    const auto &S = tzl_shader_syms();
    // Looked up on first use and then kept in the parameter. The lookup needs a linked program,
    // which submit has checked before coming here.
    if (p->location < 0) {
        p->location = t->GetAttribLocationARB(handleOf(x->built_program), p->name->name);
        if (p->location < 0) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: GLSL attribute name not valid: '%s'",
                         p->name->name);
            return;
        }
    }
    const GLuint loc = static_cast<GLuint>(p->location);
    if (x->bound && tzl_gl_shader_param_is_vertex_attribute_glsl(p)) {
        auto *cache = static_cast<VertexCache *>(tzl_object_method(x->bound, S.get_cache, p->state));
        // The cache is fetched a second time because the rebuild may have replaced it; the pointer
        // from before must not be used.
        if (cache && !cache->data) {
            tzl_object_method(x->bound, S.rebuild);
            cache = static_cast<VertexCache *>(tzl_object_method(x->bound, S.get_cache, p->state));
        }
        if (cache && cache->data && cache->value_count) {
            t->EnableVertexAttribArrayARB(loc);
            noteEnabled(x, p->location, true);
            // GL keeps this pointer rather than reading the data now, so the array has to stay
            // alive until the draw is done and the shader is unbound.
            t->VertexAttribPointerARB(loc, static_cast<GLint>(cache->components),
                                      static_cast<GLenum>(cache->type), GL_FALSE,
                                      static_cast<GLsizei>(cache->stride), cache->data);
        }
    }
    if (p->value_kind != TZL_SHADER_KIND_FLOAT) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: invalid vertex attribute for GLSL.");
        return;
    }
    if (p->rows >= 2 && p->rows <= 4) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: invalid vertex attribute for GLSL uniform.");
        return;
    }
    if (p->rows != 1 || !p->float_values) return;
    for (long e = 0; e < p->element_count; ++e) {
        const GLfloat *v = p->float_values + e * p->element_size;
        switch (p->columns) {
            case 1:
                t->VertexAttrib1fvARB(loc, v);
                break;
            case 2:
                t->VertexAttrib2fvARB(loc, v);
                break;
            case 3:
                t->VertexAttrib3fvARB(loc, v);
                break;
            case 4:
                t->VertexAttrib4fvARB(loc, v);
                break;
            default:
                break;
        }
    }
}

// Copies the x and y scale of a unit's texture matrix into its texture-size parameter, which
// stands in for gl_TextureMatrix in the rewritten vertex text.
void refreshTexdim(tzl_gl_shader_param *p)
{
    int unit = 0;
    if (std::sscanf(p->name->name, "intel_texdim%d", &unit) != 1) return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    const GLenum wanted = static_cast<GLenum>(GL_TEXTURE0 + unit);
    // GL_TEXTURE_MATRIX is read for the active unit, so the wanted unit is made active for the
    // query and the former one restored right after. The rest of the drawing code sees no change.
    if (static_cast<GLenum>(active) != wanted) gl()->ActiveTextureARB(wanted);
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    if (static_cast<GLenum>(active) != wanted) gl()->ActiveTextureARB(static_cast<GLenum>(active));
    // Elements 0 and 5 are the first two diagonal entries of the 4 by 4 matrix. Equal values
    // return early, so an unchanged matrix does not set the parameter again.
    if (p->value_count == 2 && p->float_values && p->float_values[0] == m[0] && p->float_values[1] == m[5])
        return;
    atom v[2];
    atom_setfloat(v, m[0]);
    atom_setfloat(v + 1, m[5]);
    tzl_gl_shader_param_setvalueof(p, nullptr, 2, v);
}

// The slot of a type made ready for GLSL text: the back end and language become
// "glsl", the program takes the type and the file it comes from (none from memory).
tzl_gl_shader_program *glslSlot(tzl_gl_shader *x, symbol *type, symbol *file)
{
    tzl_gl_shader_program *p = x ? tzl_gl_shader_get_program_by_type(x, type) : nullptr;
    if (!p) return nullptr;
    const auto &S = tzl_shader_syms();
    // This is the value isGlsl tests, so loading a text is what opens compile, link, bind and the
    // others to this shader.
    x->backend = S.glsl;
    x->language = S.glsl;
    p->name = S.empty;
    p->type = type;
    p->source_file = file ? file : S.empty;
    return p;
}

// Only argv is moved by index; the caller passes the count of atoms left from there on.
long loadGlslFile(tzl_gl_shader *x, long argc, atom *argv, long index, symbol *type)
{
    return tzl_gl_shader_load_glsl_program_from_file(x, nullptr, argc, argv + index, type);
}

}  // namespace

extern "C" {

// Symbols are compared by pointer, with a long and a short name for each stage. A result of 0
// means null or a type unknown here, and compile and link pass over such programs.
long tzl_gl_shader_program_type_glsl(tzl_gl_shader_program *program)
{
    if (!program) return 0;
    const auto &S = tzl_shader_syms();
    if (program->type == S.vertex || program->type == S.vp) return GL_VERTEX_SHADER_ARB;
    if (program->type == S.geometry || program->type == S.gp) return GL_GEOMETRY_SHADER_EXT;
    if (program->type == S.fragment || program->type == S.fp) return GL_FRAGMENT_SHADER_ARB;
    return 0;
}

// The values are GL's own primitive enums, given straight to ProgramParameteriEXT. A null or
// unknown name gives 0, which is the same as "points".
long tzl_gl_shader_geometry_program_enum_for_symbol(symbol *s)
{
    static const struct {
        const char *name;
        long value;
    } table[] = {{"points", 0},
                 {"lines", 1},
                 {"line_strip", 3},
                 {"triangles", 4},
                 {"triangle_strip", 5},
                 {"lines_adjacency", 10},
                 {"line_strip_adjacency", 11},
                 {"triangles_adjacency", 12},
                 {"triangle_strip_adjacency", 13}};
    if (!s) return 0;
    for (const auto &e : table)
        if (!std::strcmp(e.name, s->name)) return e.value;
    return 0;
}

// Tells which states are read from the drawable's vertex arrays; uploadAttribute asks for a cache
// only for these.
long tzl_gl_shader_param_is_vertex_attribute_glsl(tzl_gl_shader_param *param)
{
    if (!param || !param->state) return 0;
    const auto &S = tzl_shader_syms();
    symbol *s = param->state;
    return s == S.position || s == S.normal || s == S.texcoord || s == S.tangent || s == S.bitangent ||
           s == S.vertex_attr;
}

long tzl_gl_shader_load_glsl_program_from_file(tzl_gl_shader *x, symbol *, long argc, atom *file,
                                               symbol *type)
{
    // A first atom that is not a symbol counts as no name: the slot is still prepared, with the
    // empty symbol as its file.
    symbol *name = argc > 0 && file && atom_gettype(file) == atomtype_sym ? atom_getsym(file) : nullptr;
    tzl_gl_shader_program *p = glslSlot(x, type, name);
    // The two codes separate the causes: INVP for a null shader, INOB for a shader that has no
    // slot for the type.
    return p ? tzl_gl_shader_load_program_from_file(x, p) : x ? TZL_SHADER_INOB : TZL_SHADER_INVP;
}

long tzl_gl_shader_load_glsl_program_from_mem(tzl_gl_shader *x, const char *text, long length, symbol *type)
{
    tzl_gl_shader_program *p = glslSlot(x, type, nullptr);
    if (!p) return x ? TZL_SHADER_INOB : TZL_SHADER_INVP;
    // Length and date are passed by address so that the loader can update them in the slot along
    // with the text.
    return tzl_gl_shader_load_source_from_mem(x, text, length, p->source, &p->source_length, &p->date);
}

// With two names the first is the vertex file and the second the fragment file, and the second is
// not touched if the first fails. A single name is tried as a vertex program and, only if that
// load fails, as a fragment program.
long tzl_gl_shader_load_glsl(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    const long err = loadGlslFile(x, argc, argv, 0, S.vertex);
    if (argc >= 2) return err ? err : loadGlslFile(x, argc - 1, argv, 1, S.fragment);
    return err ? loadGlslFile(x, argc, argv, 0, S.fragment) : 0;
}

long tzl_gl_shader_load_glslvp_from_file(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    return argc > 0 && argv ? loadGlslFile(x, argc, argv, 0, tzl_shader_syms().vertex) : TZL_SHADER_INVP;
}

long tzl_gl_shader_load_glslfp_from_file(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    return argc > 0 && argv ? loadGlslFile(x, argc, argv, 0, tzl_shader_syms().fragment) : TZL_SHADER_INVP;
}

// Returns INVP when the support record is missing or not valid, and HUVL when it is valid but
// lacks one of the four GLSL features. The shader may be null; it only decides whether a message
// is posted.
long tzl_gl_shader_verify_glsl(tzl_gl_shader *x)
{
    tzl_gl_support *s = tzl_gl_get_support();
    if (!s || !s->valid) {
        if (x && x->verbose)
            object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to verify system support for GLSL");
        return TZL_SHADER_INVP;
    }
    if (!s->shader_objects_glsl_arb || !s->vertex_shader_glsl_arb || !s->fragment_shader_glsl_arb ||
        !s->shading_language_support_glsl_arb) {
        if (x && x->verbose)
            object_error(tzl_shader_obj(x), "tzl.gl.shader: GLSL not supported for current hardware config");
        return TZL_SHADER_HUVL;
    }
    return 0;
}

// Replaces the shader objects of all loaded programs. Old objects and the linked program go first,
// so a successful compile must be followed by a link before the shader can be used again.
long tzl_gl_shader_compile_glsl(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    if (const long err = tzl_gl_shader_verify_glsl(x)) return err;
    // This also fails when the back end is not GLSL, so a program has to be loaded through the
    // functions above before anything compiles.
    if (const long err = tzl_gl_shader_destroy_glsl(x)) return err;
    if (const char *renderer = tzl_gl_get_renderer(); renderer && !std::strcmp(renderer, kWorkaroundRenderer))
        x->renderer_workaround = 1;
    x->backend = tzl_shader_syms().glsl;
    tzl_gl_proctable *t = gl();
    // The walk stops at the first null slot, so loaded programs must sit without gaps from slot 0.
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        const long type = tzl_gl_shader_program_type_glsl(p);
        if (!type) continue;
        const GLhandleARB object = t->CreateShaderObjectARB(static_cast<GLenum>(type));
        if (!object) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to create GLSL shader object");
            tzl_gl_shader_destroy(x);
            return TZL_SHADER_EROR;
        }
        std::string prepared;
        const char *text = storedText(p);
        GLint length = static_cast<GLint>(std::max(p->source_length, 0L));
        // Fragment texts always get the sampler macros; vertex texts are rewritten only under the
        // renderer workaround. Geometry texts and other vertex texts go to GL as loaded. The
        // source_length test also protects fragmentText, which needs a positive length.
        if (type == GL_FRAGMENT_SHADER_ARB || (type == GL_VERTEX_SHADER_ARB && x->renderer_workaround)) {
            if (p->source_length > 0) {
                prepared = type == GL_FRAGMENT_SHADER_ARB ? fragmentText(x, p) : vertexWorkaroundText(p);
                text = prepared.c_str();
                length = static_cast<GLint>(prepared.size());
            } else {
                length = 0;
            }
        }
        const GLcharARB *texts[1] = {text};
        // The explicit length means GL does not depend on a terminator. GL copies the text during
        // this call, so prepared may go away at the end of the pass.
        t->ShaderSourceARB(object, 1, texts, &length);
        t->CompileShaderARB(object);
        // Stored before the status is checked, so that the destroy call after a failure finds this
        // object and deletes it with the ones compiled earlier.
        p->gl_object = static_cast<long>(object);
        if (!compileStatus(p->gl_object)) {
            // The log belongs to the object and has to be read before the object is destroyed.
            tzl_gl_shader_error_glsl(x, p->gl_object, tzl_shader_text(p->name));
            tzl_gl_shader_destroy_glsl(x);
            if (isGlsl(x)) object_error(tzl_shader_obj(x), "tzl.gl.shader: GLSL program failed to compile.");
            return TZL_SHADER_EROR;
        }
        tzl_gl_report_error("tzl.gl.shader: error compiling GLSL program");
    }
    return 0;
}

// Serves shader objects and linked programs alike, as both answer to the same ARB queries. The
// return value is 0 in every case, so callers cannot learn from it whether a log was there.
long tzl_gl_shader_error_glsl(tzl_gl_shader *x, long object, const char *label)
{
    GLint size = 0;
    gl()->GetObjectParameterivARB(handleOf(object), GL_OBJECT_INFO_LOG_LENGTH_ARB, &size);
    if (size <= 0) return 0;
    std::string log(static_cast<size_t>(size), '\0');
    GLsizei got = 0;
    gl()->GetInfoLogARB(handleOf(object), size, &got, log.data());
    // The size asked for counts the terminating zero, while got does not; trimming to got drops
    // the zero and anything not written.
    log.resize(static_cast<size_t>(std::max<GLsizei>(got, 0)));
    bool reserved = false;
    // Looks for the driver's complaint that a rectangle sampler type is a reserved word. One hit
    // is enough to hold back the whole log; with verbose on, a short message is posted for each
    // hit instead.
    for (size_t at = 0; (at = log.find("'sampler", at)) != std::string::npos; ++at) {
        for (const char *w : {"'sampler1DRect' : Reserved word", "'sampler2DRect' : Reserved word",
                              "'sampler3DRect' : Reserved word"})
            if (!log.compare(at, std::strlen(w), w)) {
                reserved = true;
                if (x && x->verbose)
                    post("tzl.gl.shader: native driver GLSL compiler failed to compile program");
            }
    }
    if (reserved) return 0;
    object_error(x ? tzl_shader_obj(x) : nullptr, "-- START GLSL INFO LOG: %s --", label ? label : "<null>");
    tzl_gl_shader_post_log(log.c_str());
    object_error(x ? tzl_shader_obj(x) : nullptr, "-- END GLSL INFO LOG: %s --", label ? label : "<null>");
    return 0;
}

// Must run before the link, because GL reads the geometry limits and primitive types at link time.
// Link calls it right after attaching the geometry object.
long tzl_gl_shader_submit_program_parameters_glsl(tzl_gl_shader *x, long program)
{
    tzl_gl_shader_program *g = x ? x->programs[TZL_SHADER_SLOT_GEOMETRY] : nullptr;
    // The entry point is null where the driver does not offer the extension; the step is then
    // skipped without an error.
    if (!g || !gl()->ProgramParameteriEXT) return 0;
    const GLuint handle = static_cast<GLuint>(program);
    gl()->ProgramParameteriEXT(handle, GL_GEOMETRY_VERTICES_OUT_EXT, static_cast<GLint>(g->vertices_out));
    gl()->ProgramParameteriEXT(
        handle, GL_GEOMETRY_INPUT_TYPE_EXT,
        static_cast<GLint>(tzl_gl_shader_geometry_program_enum_for_symbol(g->input_type)));
    gl()->ProgramParameteriEXT(
        handle, GL_GEOMETRY_OUTPUT_TYPE_EXT,
        static_cast<GLint>(tzl_gl_shader_geometry_program_enum_for_symbol(g->output_type)));
    tzl_gl_report_error("tzl.gl.shader: error submitting program parameters");
    return 0;
}

// Builds a new GL program from the compiled objects and keeps it in built_program. On a failed
// link everything is destroyed, which leaves each object at -1, so the next link starts by
// compiling again.
long tzl_gl_shader_link_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    tzl_gl_proctable *t = gl();
    bool missing = false;
    // A negative object means "not compiled". One missing object is enough to compile all programs
    // again, since compile works on the whole set.
    for (tzl_gl_shader_program *p : x->programs)
        if (p && tzl_gl_shader_program_type_glsl(p) && p->gl_object < 0) missing = true;
    if (missing && tzl_gl_shader_compile_glsl(x)) return TZL_SHADER_EROR;
    if (x->built_program) {
        t->DeleteObjectARB(handleOf(x->built_program));
        x->built_program = 0;
    }
    const GLhandleARB program = t->CreateProgramObjectARB();
    if (!program) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to create GLSL program object");
        tzl_gl_shader_destroy(x);
        return TZL_SHADER_EROR;
    }
    for (long i = 0; i < TZL_SHADER_PROGRAMS; ++i) {
        tzl_gl_shader_program *p = x->programs[i];
        if (!p) break;
        // Only objects there are: a description of one program links that one alone.
        if (p->gl_object <= 0) continue;
        t->AttachObjectARB(program, handleOf(p->gl_object));
        if (i == TZL_SHADER_SLOT_GEOMETRY)
            tzl_gl_shader_submit_program_parameters_glsl(x, static_cast<long>(program));
        // built_program is still 0 here, so the new program is known only to this function and
        // must be deleted before it returns.
        if (const long code = tzl_gl_report_error("tzl.gl.shader: error attaching GLSL object for linking")) {
            t->DeleteObjectARB(program);
            return code;
        }
    }
    t->LinkProgramARB(program);
    // Kept even before the link status is known: the failure path reads the log through this field
    // and destroy deletes the program through it.
    x->built_program = static_cast<long>(program);
    // Posts warnings of a link that succeeded as well, if the driver left any.
    if (x->verbose)
        tzl_gl_shader_error_glsl(x, x->built_program, "tzl.gl.shader: error linking GLSL program");
    GLint linked = 0;
    t->GetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked) {
        tzl_gl_report_error("tzl.gl.shader: error linking GLSL program.");
        return 0;
    }
    tzl_gl_shader_error_glsl(x, x->built_program, tzl_shader_text(x->file));
    tzl_gl_shader_destroy_glsl(x);
    return TZL_SHADER_INOB;
}

long tzl_gl_shader_build_glsl(tzl_gl_shader *x)
{
    if (const long err = tzl_gl_shader_compile_glsl(x)) return err;
    return tzl_gl_shader_link_glsl(x);
}

// Makes the program current first and then submits, because GL applies uniform uploads to the
// program in use.
long tzl_gl_shader_bind_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    // The result is not looked at here. If the build fails built_program stays 0, the next line
    // selects no program, and submit then returns INOB to the caller.
    if (!x->built_program) tzl_gl_shader_build_glsl(x);
    gl()->UseProgramObjectARB(handleOf(x->built_program));
    return tzl_gl_shader_submit_glsl(x);
}

// Brings the linked program up to date with the parameters. After a full-upload request everything
// is sent; otherwise only changed parameters and those tied to a state.
long tzl_gl_shader_submit_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    if (!x->built_program) return TZL_SHADER_INOB;
    // Comes before the loop; if it fails nothing has been uploaded and needs_full_upload is still
    // set for the next attempt.
    if (const long err = tzl_gl_shader_compute_state_params(x)) return err;
    tzl_gl_proctable *t = gl();
    const auto &S = tzl_shader_syms();
    bool uploaded = false;
    for (tzl_gl_shader_program *prog : x->programs) {
        if (!prog) continue;
        for (long i = 0; i < prog->param_count; ++i) {
            tzl_gl_shader_param *p = prog->params[i];
            if (!p) break;
            // The vertex text declares these uniforms only under the workaround, so elsewhere they
            // are passed over. The refresh has to come before the changed test below.
            if (isTexdim(p)) {
                if (!x->renderer_workaround) continue;
                refreshTexdim(p);
            }
            // State parameters are sent on every submit, whatever their changed flag says. The
            // empty symbol counts as no state.
            if (!x->needs_full_upload && !p->changed && !(p->state && p->state->name[0])) continue;
            if (!p->name || !p->name->name[0]) {
                object_error(tzl_shader_obj(x), "tzl.gl.shader: invalid glsl unnamed uniform parameter!");
                p->changed = 0;
                continue;
            }
            // Attributes leave the loop here: their changed flag is not cleared and they do not
            // count towards the error check after it.
            if (p->kind == S.attribute) {
                uploadAttribute(x, p);
                continue;
            }
            if (p->location < 0)
                p->location = t->GetUniformLocationARB(handleOf(x->built_program), p->name->name);
            if (p->location < 0) {
                // GL also reports -1 for a uniform the compiler removed as unused, so this is a
                // warning only, and texture-size parameters are left out of it.
                if (x->verbose_warning && !isTexdim(p))
                    object_error(tzl_shader_obj(x), "tzl.gl.shader: unable to bind GLSL uniform param: '%s'",
                                 p->name->name);
                // Clearing the flag keeps the lookup and its warning from repeating on each
                // submit, unless the parameter has a state or a full upload is asked for.
                p->changed = 0;
                continue;
            }
            uploadUniform(x, p);
            // Cleared even if uploadUniform refused the shape, so that error too comes once per
            // change for a parameter without a state.
            p->changed = 0;
            uploaded = true;
        }
    }
    // One read of GL's error after the uploads: GL keeps the first error until then.
    if (uploaded) tzl_gl_report_error("setting GLSL param");
    x->needs_full_upload = 0;
    return 0;
}

long tzl_gl_shader_unbind_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    tzl_gl_proctable *t = gl();
    t->UseProgramObjectARB(0);
    // Every array enabled for the drawable, location 0 too: the drawable's caches may
    // be gone before the next draw.
    for (long loc = 0; x->enabled_attributes && loc < 64; ++loc)
        if (x->enabled_attributes & (uint64_t(1) << loc)) {
            t->DisableVertexAttribArrayARB(static_cast<GLuint>(loc));
            noteEnabled(x, loc, false);
        }
    return 0;
}

// Frees the GL side only; texts, parameters and the back end stay, so the shader can be compiled
// again from what is loaded.
long tzl_gl_shader_destroy_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    for (tzl_gl_shader_program *p : x->programs)
        if (p) deleteObject(p->gl_object, -1, "tzl.gl.shader: error deleting GLSL shader object");
    deleteObject(x->built_program, 0, "tzl.gl.shader: error deleting GLSL program object");
    return 0;
}

// Drops one program's object and the linked program built from it. The other objects stay for now,
// but the -1 left in this slot makes the next link compile the whole set.
long tzl_gl_shader_destroy_glsl_byptr(tzl_gl_shader *x, tzl_gl_shader_program *program)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    if (program) deleteObject(program->gl_object, -1, "tzl.gl.shader: error deleting GLSL shader object");
    deleteObject(x->built_program, 0, "tzl.gl.shader: error deleting GLSL program object");
    return 0;
}

long tzl_gl_shader_validate_glsl(tzl_gl_shader *x)
{
    if (!isGlsl(x)) return TZL_SHADER_MSTP;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        // One compile fills the slots together, so later passes normally find their object. A
        // program whose type compile does not know still has none afterwards, and the next line
        // gives up on it.
        if (p->gl_object <= 0 && tzl_gl_shader_compile_glsl(x)) return TZL_SHADER_EROR;
        if (p->gl_object <= 0) return TZL_SHADER_EROR;
        gl()->ValidateProgramARB(handleOf(p->gl_object));
        GLint valid = 0;
        gl()->GetObjectParameterivARB(handleOf(p->gl_object), GL_OBJECT_VALIDATE_STATUS_ARB, &valid);
        if (!valid) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: GLSL program failed to validate.");
            tzl_gl_shader_error_glsl(x, p->gl_object, tzl_shader_text(p->name));
            return TZL_SHADER_EROR;
        }
    }
    return 0;
}

long tzl_gl_shader_dump_glsl(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || !isGlsl(x)) return TZL_SHADER_MSTP;
    const auto &S = tzl_shader_syms();
    // Anything but a symbol as the first argument asks for the source. A symbol other than source,
    // assembly or params posts nothing.
    symbol *what = atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S.source;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        const char *lang = tzl_shader_text(x->language), *name = tzl_shader_text(p->name),
                   *file = tzl_shader_text(p->source_file);
        if (what == S.source) {
            std::string text;
            // GL's copy is preferred because it is the text that was really compiled, with the
            // sampler macros or the vertex rewrite in it.
            if (p->gl_object > 0) {
                GLint size = 0;
                gl()->GetObjectParameterivARB(handleOf(p->gl_object), GL_OBJECT_SHADER_SOURCE_LENGTH_ARB,
                                              &size);
                if (size >= 1) {
                    text.assign(static_cast<size_t>(size), '\0');
                    GLsizei got = 0;
                    gl()->GetShaderSourceARB(handleOf(p->gl_object), size, &got, text.data());
                    text.resize(static_cast<size_t>(std::max<GLsizei>(got, 0)));
                }
            }
            // Falls back to the loaded text when there is no object or GL returned nothing; this
            // one lacks the added lines.
            if (text.empty() && p->source_length > 0) text = storedText(p);
            if (text.empty()) {
                object_error(tzl_shader_obj(x), "tzl.gl.shader: program has no source code: %s : %s -> %s",
                             lang, name, file);
                continue;
            }
            object_error(tzl_shader_obj(x), "-- START SOURCE CODE: %s : %s -> %s --", lang, name, file);
            tzl_gl_shader_post_log(text.c_str());
            object_error(tzl_shader_obj(x), "-- END SOURCE CODE: %s : %s -> %s --", lang, name, file);
        } else if (what == S.assembly) {
            object_error(tzl_shader_obj(x), "tzl.gl.shader: program has no assembly code: %s : %s -> %s",
                         lang, name, file);
        } else if (what == S.params) {
            tzl_gl_shader_dump_program_params(x, p);
        }
    }
    return 0;
}

}  // extern "C"
