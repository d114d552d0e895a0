// Getting program text into a shader's three programs and reporting on them: the slot
// lookups, loading one program element for its language, reading source from a file
// or from memory, the parameter listing, multi-line logs and the texture pass-through
// fragment programs.
#include <cstdio>
#include <cstring>
#include <string>

#include "orvane_shader_symbols.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"
#include "tzl_glprocs.h"
#include "tzl_glshader.h"

namespace {

// Sizes the key buffer in tzl_gl_shader_load_program: two names of this length, a colon and a
// terminator give 2 * 2048 + 2 = 4098 bytes.
constexpr long kMaxName = 2048;
// Longest line that tzl_gl_shader_post_log sends; what follows on a longer line is dropped up to
// the next line break.
constexpr long kMaxLogLine = 1023;

// Maps a type symbol to its index in x->programs. Symbols are interned, so equal spellings share
// one address and comparing pointers is enough. A result of -1 must be caught before it is used as
// an index.
long slotForType(symbol *type)
{
    const auto &S = tzl_shader_syms();
    if (type == S.vertex || type == S.vp) return TZL_SHADER_SLOT_VERTEX;
    if (type == S.geometry || type == S.gp) return TZL_SHADER_SLOT_GEOMETRY;
    if (type == S.fragment || type == S.fp || type == S.pixel || type == S.ps)
        return TZL_SHADER_SLOT_FRAGMENT;
    return -1;
}

// Posts one element's values of a parameter listing.
void postElementValues(const tzl_gl_shader_param *p, long element)
{
    const long size = p->element_size;
    // Element n starts at n * size in the flat float array: with size 4, element 2 begins at float
    // 8. A parameter of int or bool kind keeps its values in int_values and has no float array, so
    // nothing is posted for it here.
    const float *v = p->float_values ? p->float_values + element * size : nullptr;
    const auto row = [](const float *r, long n) {
        switch (n) {
            case 1:
                error("    [ %f ]", r[0]);
                break;
            case 2:
                error("    [ %f %f ]", r[0], r[1]);
                break;
            case 3:
                error("    [ %f %f %f ]", r[0], r[1], r[2]);
                break;
            default:
                error("    [ %f %f %f %f ]", r[0], r[1], r[2], r[3]);
        }
    };
    // The whole element has to lie inside float_count, otherwise row would read past the array.
    // Element 2 of size 4 needs 12 floats.
    if (!v || (p->float_count < (element + 1) * size)) return;
    if (size >= 1 && size <= 4) {
        row(v, size);
    } else if (size == 8 || size == 12 || size == 16) {
        // The split goes by size alone and not by the parameter's rows and columns: 12 floats
        // become three lines of four.
        for (long r = 0; r < size / 4; ++r) row(v + r * 4, 4);
    } else if (size == 9) {
        for (long r = 0; r < 3; ++r) row(v + r * 3, 3);
    } else {
        // A size such as 6 has no line layout here, so the type and name are posted in place of
        // the values.
        error(" user param: %s %s", tzl_shader_text(p->type), tzl_shader_text(p->name));
    }
}

}  // namespace

extern "C" {

// A null result has two meanings: the type is unknown, which is reported, or the slot is still
// empty, which is silent.
tzl_gl_shader_program *tzl_gl_shader_get_program_by_type(tzl_gl_shader *x, symbol *type)
{
    if (!x) return nullptr;
    const long slot = slotForType(type);
    if (slot < 0) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unkown shader program type %s",
                     tzl_shader_text(type));
        return nullptr;
    }
    return x->programs[slot];
}

// Returns the first match in slot order, so when two programs share a name the one in the lower
// slot is found. An empty name matches nothing, which keeps unnamed programs from being picked up
// by accident.
tzl_gl_shader_program *tzl_gl_shader_get_program_by_name(tzl_gl_shader *x, symbol *name)
{
    if (!x || tzl_shader_empty(name)) return nullptr;
    for (tzl_gl_shader_program *p : x->programs)
        if (p && p->name == name) return p;
    return nullptr;
}

// slot is written only when a program is found; on failure the caller's variable keeps its old
// value, so test the returned pointer first.
tzl_gl_shader_program *tzl_gl_shader_get_program_by_profile(tzl_gl_shader *x, symbol *profile, long *slot)
{
    if (!x || tzl_shader_empty(profile)) return nullptr;
    for (long i = 0; i < TZL_SHADER_PROGRAMS; ++i)
        if (x->programs[i] && x->programs[i]->profile == profile) {
            if (slot) *slot = i;
            return x->programs[i];
        }
    return nullptr;
}

// Compares the symbol stored in source_file, not a resolved path, so the same file written in two
// ways counts as two. If several slots came from one file, the lowest slot is returned.
tzl_gl_shader_program *tzl_gl_shader_get_program_by_filename(tzl_gl_shader *x, symbol *file, long *slot)
{
    if (!x || tzl_shader_empty(file)) return nullptr;
    for (long i = 0; i < TZL_SHADER_PROGRAMS; ++i)
        if (x->programs[i] && x->programs[i]->source_file == file) {
            if (slot) *slot = i;
            return x->programs[i];
        }
    return nullptr;
}

// Stores the values in the geometry program without checking them. The geometry slot must already
// be filled, or the call returns TZL_SHADER_INVP and the values are lost.
long tzl_gl_shader_set_geometry_shader_parameters(tzl_gl_shader *x, long vertices_out, symbol *input_type,
                                                  symbol *output_type)
{
    tzl_gl_shader_program *g = x ? x->programs[TZL_SHADER_SLOT_GEOMETRY] : nullptr;
    if (!g) return TZL_SHADER_INVP;
    g->vertices_out = vertices_out;
    g->input_type = input_type;
    g->output_type = output_type;
    return 0;
}

// Works in two stages: a loader chosen by language and source takes in the text, then the program
// is looked up again in x so that its name, key, profile and entry can be recorded. The loaders
// return just an error code, which is why the second lookup is needed. A file name takes
// precedence over text in memory.
long tzl_gl_shader_load_program(tzl_gl_shader *x, symbol *language, symbol *name, symbol *source,
                                symbol *type, long from_object, const char *text, long length,
                                symbol *profile, symbol *entry)
{
    if (!x) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    const bool hasSource = !tzl_shader_empty(source);
    // A negative length also counts as text; only zero means there is none.
    const bool hasText = text && length != 0;
    long err = 0;
    if (language == S.arb || language == S.nv) {
        if (x->verbose)
            post(language == S.arb ? "tzl.gl.shader: attempting to load ARB implementation."
                                   : "tzl.gl.shader: attempting to load NV implementation.");
        const bool vertex = type == S.vertex || type == S.vp;
        const bool geometry = type == S.geometry || type == S.gp;
        // Geometry has no assembly loader here. For that type, or when there is neither file nor
        // text, err stays 0 and the lookup below works with whatever program the shader already
        // holds.
        if (!geometry && hasSource) {
            // The file loaders take their arguments as a message does, a count and an atom array,
            // so the file name is wrapped in one atom.
            atom file;
            atom_setsym(&file, source);
            err = vertex ? tzl_gl_shader_load_asmvp_from_file(x, nullptr, 1, &file)
                         : tzl_gl_shader_load_asmfp_from_file(x, nullptr, 1, &file);
        } else if (!geometry && hasText) {
            err = vertex ? tzl_gl_shader_load_asmvp_from_mem(x, text, length)
                         : tzl_gl_shader_load_asmfp_from_mem(x, text, length);
        }
    } else if (language == S.glsl) {
        if (x->verbose) post("tzl.gl.shader: attempting to load GLSL implementation.");
        // Reduces the short type names to the three long ones. A type outside the vertex and
        // geometry pairs is loaded as a fragment program.
        symbol *glslType = (type == S.vertex || type == S.vp)     ? S.vertex
                           : (type == S.geometry || type == S.gp) ? S.geometry
                                                                  : S.fragment;
        if (hasSource) {
            atom file;
            atom_setsym(&file, source);
            err = tzl_gl_shader_load_glsl_program_from_file(x, nullptr, 1, &file, glslType);
        } else if (hasText) {
            err = tzl_gl_shader_load_glsl_program_from_mem(x, text, length, glslType);
        }
    } else if (language == S.cg) {
        // Leaves before x or its programs are touched, so the shader keeps its earlier language
        // and key.
        post("tzl.gl.shader: this version of tzllib doesn't support CG");
        return -1;
    } else {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: unknown language type!");
        return TZL_SHADER_EROR;
    }
    if (err) return err;

    // The lookup goes from file name to type to profile, and the first hit wins. The type lookup
    // posts its own error for an unknown type, so that message can appear even when the profile
    // then finds a program.
    tzl_gl_shader_program *program =
        hasSource ? tzl_gl_shader_get_program_by_filename(x, source, nullptr) : nullptr;
    if (!program) program = tzl_gl_shader_get_program_by_type(x, type);
    if (!program && !tzl_shader_empty(profile))
        program = tzl_gl_shader_get_program_by_profile(x, profile, nullptr);
    if (!program) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: failed to load program!");
        return TZL_SHADER_EROR;
    }
    // Recorded only once a program has been found, so a failed load leaves the shader's language
    // as it was.
    x->language = language;
    // The key joins the shader's file and the element's name: file "blur.xml" and name "vp" give
    // "blur.xml:vp". snprintf cuts an overlong key to fit, and gensym then turns it into a symbol
    // that can be compared by pointer.
    char key[2 * kMaxName + 2];
    std::snprintf(key, sizeof key, "%s:%s", tzl_shader_text(x->file), tzl_shader_text(name));
    if (x->verbose) post("tzl.gl.shader: caching %s", key);
    program->key = gensym(key);
    program->name = name;
    program->profile = profile;
    program->from_object = from_object;
    // An assembly program's own header line names its language (one shader may hold
    // an NV program beside an ARB one); the element's language is kept for the others.
    const bool assembly = language == S.arb || language == S.nv;
    // An element marked ARB whose program already says NV therefore stays NV, while a GLSL program
    // takes the element's language.
    if (!assembly || !(program->language == S.arb || program->language == S.nv)) program->language = language;
    program->entry = tzl_shader_empty(entry) ? S.main : entry;
    return 0;
}

// Reads the program's own source_file into its source handle. Length and date are replaced only on
// success, and whatever error the reader gives comes back as TZL_SHADER_DUVL.
long tzl_gl_shader_load_program_from_file(tzl_gl_shader *x, tzl_gl_shader_program *program)
{
    if (!program) return TZL_SHADER_INVP;
    long length = 0;
    uint32_t date = 0;
    sysmem_lockhandle(program->source, 1);
    const long err =
        tzl_gl_shader_load_source_from_file(x, program->source_file, program->source, &length, &date);
    if (!err) {
        program->source_length = length;
        program->date = date;
    }
    sysmem_lockhandle(program->source, 0);
    return err ? TZL_SHADER_DUVL : 0;
}

// Fills the handle with the file's text plus a terminating zero. An empty name opens a file dialog
// instead, and cancelling it returns -1 with the handle untouched.
long tzl_gl_shader_load_source_from_file(tzl_gl_shader *x, symbol *name, ruv_handle handle, long *length,
                                         uint32_t *date)
{
    if (!x || !handle) return -1;
    char found[MAX_PATH_CHARS];
    short path = 0;
    long type = 0;
    if (tzl_shader_empty(name)) {
        long textType = 0x54455854;  // 'TEXT'
        found[0] = 0;
        if (open_dialog(found, &path, &type, &textType, 1)) return -1;
    } else {
        if (x->verbose) post("tzl.gl.shader: loading program file '%s'", name->name);
        std::snprintf(found, sizeof found, "%s", name->name);
        if (locatefile_extended(found, &path, &type, nullptr, 0)) {
            // When the search path has no such file, the folder of the shader description is
            // tried. The name is copied again in case the search changed the buffer. Whether the
            // file exists there shows when it is opened below.
            if (x->description_folder) {
                std::snprintf(found, sizeof found, "%s", name->name);
                path = x->description_folder;
            } else {
                object_error(tzl_shader_obj(x), "tzl.gl.shader: can't find file %.2048s", name->name);
                return -1;
            }
        }
    }
    sysfile *file = nullptr;
    if (const short err = path_opensysfile(found, path, &file, READ_PERM)) return err;
    const ruv_err err = sysfile_readtextfile(file, handle, 0, TEXT_LB_NATIVE);
    sysfile_close(file);
    if (err) return err;
    uint32_t when = 0;
    path_getfilemoddate(found, path, &when);
    // The size is taken before the handle grows by one byte for the zero, so the length handed
    // back does not count that byte.
    const long size = sysmem_handlesize(handle);
    if (sysmem_resizehandle(handle, size + 1)) return TZL_SHADER_INVP;
    (*handle)[size] = 0;
    if (length) *length = size;
    if (date) *date = when;
    return 0;
}

// Copies text into the handle without its leading white space. length must include the terminator:
// "  abc" is passed as 6, skip becomes 2, remaining 4 and copied 3, and the handle gets 4 bytes.
// Empty input returns 0 and leaves the handle and both outputs as they were.
long tzl_gl_shader_load_source_from_mem(tzl_gl_shader *x, const char *text, long length, ruv_handle handle,
                                        long *length_out, uint32_t *date)
{
    if (!text || length == 0) return 0;
    if (!handle) return TZL_SHADER_INVP;
    // The test on text[skip] is needed because strchr also finds the terminating zero of its
    // search set; without it the loop would step over the end of the text.
    long skip = 0;
    while (skip < length && text[skip] && std::strchr(" \t\n\r", text[skip])) ++skip;
    const long remaining = length - skip;  // counts the terminator
    // Text that is all white space gives 0 here, so the handle ends up holding just the zero.
    const long copied = remaining > 0 ? remaining - 1 : 0;
    if (sysmem_resizehandle(handle, copied + 1)) return TZL_SHADER_INVP;
    if (copied > 0) std::memcpy(*handle, text + skip, static_cast<size_t>(copied));
    (*handle)[copied] = 0;
    if (length_out) *length_out = copied;
    uint32_t when = 0;
    // Text in memory has no date of its own, so the shader file's date is used, or 0 when there is
    // no shader or no file.
    if (x && !tzl_shader_empty(x->file)) path_getfilemoddate(x->file->name, 0, &when);
    if (date) *date = when;
    return 0;
}

// Writes to the console through error. A program without parameters gets one message and still
// returns 0.
long tzl_gl_shader_dump_program_params(tzl_gl_shader *x, tzl_gl_shader_program *program)
{
    if (!x || !program) return TZL_SHADER_MSTP;
    const char *lang = tzl_shader_text(x->language), *name = tzl_shader_text(program->name),
               *file = tzl_shader_text(program->source_file);
    if (program->param_count <= 0 || !program->params || !program->params[0]) {
        object_error(tzl_shader_obj(x), "tzl.gl.shader: program has no parameters defined: %s : %s -> %s",
                     lang, name, file);
        return 0;
    }
    const auto &S = tzl_shader_syms();
    error("-- START PARAMS: %s : %s -> %s --", lang, name, file);
    for (long i = 0; i < program->param_count; ++i) {
        const tzl_gl_shader_param *p = program->params[i];
        if (!p) break;
        // A parameter has a target when its register kind is known, and a state when it is bound
        // to one. The two flags choose among the four headings below.
        const bool hasTarget = !tzl_shader_empty(p->kind) && p->kind != S.unknown;
        const bool hasState = !tzl_shader_empty(p->state);
        // No value has been set yet, so there is nothing to list beyond the declaration.
        if (!p->value_atoms) {
            error("user param: %s %s", tzl_shader_text(p->type), tzl_shader_text(p->name));
            continue;
        }
        if (hasTarget && hasState)
            error("state param: %s %ldx%s: %s %s -> %s[%ld] :", tzl_shader_text(p->name), p->element_count,
                  tzl_shader_text(p->type), tzl_shader_text(p->state), tzl_shader_text(p->transform),
                  tzl_shader_text(p->kind), p->location);
        else if (hasTarget)
            error(" user param: %s %ldx%s -> %s[%ld] :", tzl_shader_text(p->name), p->element_count,
                  tzl_shader_text(p->type), tzl_shader_text(p->kind), p->location);
        else if (hasState)
            error("state param: %s %s : %s %s ", tzl_shader_text(p->type), tzl_shader_text(p->name),
                  tzl_shader_text(p->state), tzl_shader_text(p->transform));
        else
            error(" user param: %s %s : ", tzl_shader_text(p->type), tzl_shader_text(p->name));
        for (long e = 0; e < p->element_count; ++e) postElementValues(p, e);
    }
    error("-- END PARAMS: %s : %s -> %s --", lang, name, file);
    return 0;
}

// Splits a log into console lines, ending one at each newline or carriage return, so blank lines
// are kept.
void tzl_gl_shader_post_log(const char *text)
{
    if (!text || !*text) return;
    std::string line;
    const auto flush = [&line]() {
        // The text goes in as an argument and not as the format, because a log may itself contain
        // percent signs.
        error("%s", line.c_str());
        line.clear();
    };
    for (const char *c = text; *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            flush();
            continue;
        }
        // A tab becomes up to four spaces, cut to the room left: at 1021 characters room is 2, so
        // two spaces are added. Once room is 0, characters are skipped until the next break.
        const long room = kMaxLogLine - (long)line.size();
        if (*c == '\t')
            line.append(static_cast<size_t>(std::min(4L, std::max(room, 0L))), ' ');
        else if (room > 0)
            line.push_back(*c);
    }
    // Posts a last line that has no break after it.
    if (!line.empty()) flush();
}

// An empty or null prefix matches everything, even null text, so that test has to come first.
long tzl_str_begins_with(const char *text, const char *prefix)
{
    if (!prefix || !*prefix) return 1;
    if (!text) return 0;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

// Accepts relative names that do not climb out through a ".." part. Parts are compared whole:
// "a/../b" is refused at its second part, while "a..b" passes because that part is four characters
// long.
long tzl_gl_shader_document_name_ok(const char *name)
{
    if (!name || !*name) return 0;
    if (name[0] == '/' || name[0] == '~' || std::strchr(name, ':') || std::strchr(name, '\\')) return 0;
    for (const char *c = name; *c;) {
        const char *end = std::strchr(c, '/');
        const size_t n = end ? static_cast<size_t>(end - c) : std::strlen(c);
        if (n == 2 && c[0] == '.' && c[1] == '.') return 0;
        if (!end) break;
        c = end + 1;
    }
    return 1;
}

// Creates both programs on the first call and afterwards just binds one. It needs a current GL
// context. rectangle is used purely as a flag: non-null picks the RECT program, null the 2D one.
long tzl_gl_shader_texture_passthru_enable(void *rectangle)
{
    static GLuint programs[2] = {0, 0};
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    if (!programs[0]) {
        static const char rect[] =
            "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], RECT;\nEND\n";
        static const char flat[] =
            "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], 2D;\nEND\n";
        gl->GenProgramsARB(2, programs);
        const char *texts[2] = {rect, flat};
        // sizeof counts the terminating zero of the literal, which is not part of the program
        // text, hence the minus 1.
        const GLsizei lengths[2] = {(GLsizei)sizeof rect - 1, (GLsizei)sizeof flat - 1};
        for (int i = 0; i < 2; ++i) {
            gl->BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programs[i]);
            gl->ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengths[i], texts[i]);
        }
    }
    gl->BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, rectangle ? programs[0] : programs[1]);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    return 0;
}

// Turns fragment programs off but leaves the last one bound; enabling binds its own choice again.
long tzl_gl_shader_texture_passthru_disable(void)
{
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return 0;
}

}  // extern "C"
