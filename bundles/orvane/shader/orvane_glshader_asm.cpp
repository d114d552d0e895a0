// The assembly back end: ARB and NV vertex and fragment programs. Each program takes
// its language and GL target from its header line, so one shader may mix the two;
// parameters go to 4-component environment or local registers at every bind. A
// program the driver refuses is noticed from its error position, whether or not GL
// error checking is on, and reported by line and column.
#include <cstring>
#include <string>

#include "orvane_shader_symbols.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_glshader.h"

namespace {

// Limit, in characters, on the source line echoed with a compile error; a longer line is cut
// there.
constexpr long kMaxErrorLine = 1023;

tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Guards the operations on a whole shader. A null shader, or one whose back end is another, gives
// false, and those operations answer TZL_SHADER_MSTP before they touch GL.
bool isAsm(const tzl_gl_shader *x)
{
    return x && x->backend == tzl_shader_syms().asm_;
}

bool isLanguage(const tzl_gl_shader_program *p, symbol *language)
{
    return p && p->language == language;
}

// source points to the pointer that holds the text, so both levels are tested as well as the
// length. Compile, link and bind pass over a program that fails this test, which is how unused
// slots stay out of the way.
bool hasText(const tzl_gl_shader_program *p)
{
    return p && p->source && *p->source && p->source_length > 0;
}

// Gives an empty string in place of a missing text, so the callers can hand the result to string
// functions and to GL unchecked. p itself must not be null.
const char *textOf(const tzl_gl_shader_program *p)
{
    return p->source && *p->source ? *p->source : "";
}

// beginsWithOp compares exactly three characters, so entries in both tables must be three letters
// long.
const char *const kVertexOps[] = {"ABS", "ADD", "ARL", "DP3", "DP4", "DPH", "DST", "EX2", "EXP",
                                  "FLR", "FRC", "LG2", "LIT", "LOG", "MAD", "MAX", "MIN", "MOV",
                                  "MUL", "POW", "RCP", "RSQ", "SGE", "SLT", "SUB", "SWZ", "XPD"};
const char *const kFragmentOps[] = {"ABS", "ADD", "CMP", "COS", "DP3", "DP4", "DPH", "DST", "EX2",
                                    "FLR", "FRC", "KIL", "LG2", "LIT", "LRP", "MAD", "MAX", "MIN",
                                    "MOV", "MUL", "POW", "RCP", "RSQ", "SCS", "SGE", "SIN", "SLT",
                                    "SUB", "SWZ", "TEX", "TXB", "TXP", "XPD"};

template <size_t N>
bool beginsWithOp(const char *text, const char *const (&ops)[N])
{
    // Only the prefix counts, and case matters: "MUL_SAT" is found under MUL, while "mul" is not
    // found. A text shorter than three characters ends the comparison at its terminator.
    for (const char *op : ops)
        if (!std::strncmp(text, op, 3)) return true;
    return false;
}

// Scans character by character, drops '#' comments up to the line end, and after a match jumps to
// the next line, so a line adds at most one. In "!!ARBvp1.0\nMOV a, b; # MUL\nEND" the header
// matches nothing, MOV counts, the rest of its line is skipped, and END matches nothing: the
// result is 1.
template <size_t N>
long countInstructions(const char *text, const char *const (&ops)[N])
{
    if (!text) return 0;
    long count = 0;
    const auto skipLine = [](const char *c) {
        const char *end = std::strchr(c, '\n');
        // On a last line without a newline this returns the terminator, which ends the loop in
        // countInstructions.
        return end ? end + 1 : c + std::strlen(c);
    };
    for (const char *c = text; *c;) {
        if (*c == '#') {
            c = skipLine(c);
        } else if (beginsWithOp(c, ops)) {
            ++count;
            c = skipLine(c);
        } else {
            ++c;
        }
    }
    return count;
}

// Whether a program the driver was given was refused: its error position, read always,
// and the GL error, reported when checking is on. A refusal leaves no error pending.
bool refused(GLint *position, const char *label)
{
    *position = -1;
    // GL sets the position to -1 when it accepts a program and to an offset in the text when it
    // refuses one. The query must come straight after the load, before another program replaces
    // the value.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, position);
    const long code = tzl_gl_report_error(label);
    // A refusal with no code reported means that checking did not fetch the GL error, so it is
    // taken off here. Left pending, it would be blamed on a later, unrelated call.
    if (*position != -1 && !code) glGetError();
    return code || *position != -1;
}

void reportRefusal(tzl_gl_shader_program *p, GLint position, const char *format)
{
    const auto *message = reinterpret_cast<const char *>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // The position is relative to the text that was given to GL, so p must still hold that same
    // source. Without a message from the driver only the general line below is posted.
    if (message && *message) tzl_gl_shader_post_compile_error_asm(message, textOf(p), position);
    error(format, tzl_shader_text(p->name));
}

// The registers of one parameter: each element of at least four values as groups of
// four, from its location on.
template <typename Send>
void sendRegisters(const tzl_gl_shader_param *p, Send send)
{
    long n = 0;
    for (long e = 0; e < p->element_count; ++e) {
        // Elements of fewer than four values send nothing and take up no register. Larger ones
        // send whole groups only: a size of 6 gives 6 / 4 = 1 group, and its last two values stay
        // behind.
        if (p->element_size < 4) continue;
        const long groups = p->element_size / 4;
        // For two elements of 16 values at location 10, the first fills registers 10 to 13 and n
        // becomes 4. The second then starts at register 14 and reads from float_values + 16.
        for (long g = 0; g < groups; ++g)
            send(static_cast<GLuint>(p->location + n + g), p->float_values + e * p->element_size + g * 4);
        n += groups;
    }
}

// Shared by the vertex and fragment loaders, which differ in slot and type. The type records what
// the caller asked for; language and target are taken from the text once it has been read.
long loadFromFile(tzl_gl_shader *x, long argc, atom *argv, long slot, symbol *type)
{
    if (!x) return TZL_SHADER_INVP;
    if (const long err = tzl_gl_shader_verify_asm(x)) return err;
    tzl_gl_shader_program *p = x->programs[slot];
    if (!p) return TZL_SHADER_INOB;
    // Comes before the new text is loaded, because deletion goes by the program's old language and
    // target, which the header of the new text overwrites. On a shader with another back end it
    // does nothing, and its answer is not used.
    tzl_gl_shader_destroy_asm_byptr(x, p);
    const auto &S = tzl_shader_syms();
    x->backend = S.asm_;
    p->name = S.empty;
    p->source_file = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S.empty;
    p->type = type;
    if (const long err = tzl_gl_shader_load_program_from_file(x, p)) return err;
    return tzl_gl_shader_init_lang_from_source_asm(p);
}

// Replaces the text from memory but does not delete the GL object made from the old one.
// source_file is emptied, so dumps do not show the name of a file that the text did not come from.
long loadFromMem(tzl_gl_shader *x, const char *text, long length, long slot, symbol *type)
{
    if (!x) return TZL_SHADER_INVP;
    tzl_gl_shader_program *p = x->programs[slot];
    if (!p) return TZL_SHADER_INOB;
    const auto &S = tzl_shader_syms();
    x->backend = S.asm_;
    p->name = S.empty;
    p->source_file = S.empty;
    p->type = type;
    if (const long err =
            tzl_gl_shader_load_source_from_mem(x, text, length, p->source, &p->source_length, &p->date))
        return err;
    return tzl_gl_shader_init_lang_from_source_asm(p);
}

void countVertex(tzl_gl_shader *x, tzl_gl_shader_program *p)
{
    if (p->target != GL_VERTEX_PROGRAM_ARB) return;
    p->instruction_count = tzl_gl_shader_asm_arb_count_vertex_instructions(textOf(p));
    if (x->verbose) post("tzl.gl.shader: ARB program instructions = %ld", p->instruction_count);
}

void countFragment(tzl_gl_shader *x, tzl_gl_shader_program *p)
{
    // The target was set from the header, not from the slot, so a program with another target is
    // not counted against the ARB fragment table and keeps its earlier count.
    if (p->target != GL_FRAGMENT_PROGRAM_ARB) return;
    p->instruction_count = tzl_gl_shader_asm_arb_count_fragment_instructions(textOf(p));
    if (x->verbose) post("tzl.gl.shader: ARB program instructions = %ld", p->instruction_count);
}

// The per-language operation of a program.
long byLanguage(tzl_gl_shader_program *p, long (*arb)(tzl_gl_shader_program *),
                long (*nv)(tzl_gl_shader_program *))
{
    const auto &S = tzl_shader_syms();
    // The language decides per program, which lets one shader hold ARB and NV programs side by
    // side. A null program or one with neither language gives TZL_SHADER_MSTP, so callers filter
    // out unused slots beforehand.
    if (isLanguage(p, S.arb)) return arb(p);
    if (isLanguage(p, S.nv)) return nv(p);
    return TZL_SHADER_MSTP;
}

long verifyLanguage(tzl_gl_shader *x, bool arb)
{
    tzl_gl_support *s = tzl_gl_get_support();
    if (!s || !s->valid) {
        if (x && x->verbose)
            object_error(tzl_shader_obj(x),
                         "tzl.gl.shader: unable to verify system support for ARB ASM programs");
        return TZL_SHADER_INVP;
    }
    // Vertex and fragment support are required together: a system with vertex_program_arb but no
    // fragment_program_arb is refused even if the shader has only a vertex program. Missing
    // support gives TZL_SHADER_HUVL, as opposed to TZL_SHADER_INVP when support could not be
    // determined.
    const bool ok = arb ? s->vertex_program_arb && s->fragment_program_arb
                        : s->vertex_program_nv && s->fragment_program_nv;
    if (ok) return 0;
    if (arb && x && x->verbose)
        object_error(tzl_shader_obj(x), "tzl.gl.shader: ARB not supported for current hardware config");
    return TZL_SHADER_HUVL;
}

}  // namespace

extern "C" {

long tzl_gl_shader_load_asm(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv) return TZL_SHADER_INVP;
    // Marks the shader as unbuilt before the texts change, so the next bind builds from the new
    // ones and does not go on with the old program.
    x->built_program = 0;
    const long err = tzl_gl_shader_load_asmvp_from_file(x, nullptr, argc, argv);
    // With two names the first is the vertex file and the second the fragment file, which is not
    // read if the first failed. With a single name the vertex slot is tried, and the fragment slot
    // only if that returns an error.
    if (argc >= 2) return err ? err : tzl_gl_shader_load_asmfp_from_file(x, nullptr, argc - 1, argv + 1);
    return err ? tzl_gl_shader_load_asmfp_from_file(x, nullptr, argc, argv) : 0;
}

long tzl_gl_shader_load_asmvp_from_file(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    const long err = loadFromFile(x, argc, argv, TZL_SHADER_SLOT_VERTEX, tzl_shader_syms().vertex);
    if (!err) countVertex(x, x->programs[TZL_SHADER_SLOT_VERTEX]);
    return err;
}

long tzl_gl_shader_load_asmfp_from_file(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    const long err = loadFromFile(x, argc, argv, TZL_SHADER_SLOT_FRAGMENT, tzl_shader_syms().fragment);
    if (!err) countFragment(x, x->programs[TZL_SHADER_SLOT_FRAGMENT]);
    return err;
}

long tzl_gl_shader_load_asmvp_from_mem(tzl_gl_shader *x, const char *text, long length)
{
    if (!x) return TZL_SHADER_INVP;
    if (const long err = tzl_gl_shader_verify_asm(x)) return err;
    // loadFromMem leaves the old GL object alone, so it is deleted here, while the program still
    // has the language and target it was made with.
    if (tzl_gl_shader_program *p = x->programs[TZL_SHADER_SLOT_VERTEX]) tzl_gl_shader_destroy_asm_byptr(x, p);
    const long err = loadFromMem(x, text, length, TZL_SHADER_SLOT_VERTEX, tzl_shader_syms().vertex);
    if (!err) countVertex(x, x->programs[TZL_SHADER_SLOT_VERTEX]);
    return err;
}

long tzl_gl_shader_load_asmfp_from_mem(tzl_gl_shader *x, const char *text, long length)
{
    const long err = loadFromMem(x, text, length, TZL_SHADER_SLOT_FRAGMENT, tzl_shader_syms().fragment);
    if (!err) countFragment(x, x->programs[TZL_SHADER_SLOT_FRAGMENT]);
    return err;
}

long tzl_gl_shader_init_lang_from_source_asm(tzl_gl_shader_program *p)
{
    if (!p) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    // The header settles both language and target. The text must begin with it, so a blank or a
    // comment in front makes the program invalid.
    static const struct {
        const char *header;
        bool arb;
        GLenum target;
    } headers[] = {{"!!ARBvp1.0", true, GL_VERTEX_PROGRAM_ARB}, {"!!ARBfp1.0", true, GL_FRAGMENT_PROGRAM_ARB},
                   {"!!VP2.0", false, GL_VERTEX_PROGRAM_NV},    {"!!VP1.0", false, GL_VERTEX_PROGRAM_NV},
                   {"!!FP1.0", false, GL_FRAGMENT_PROGRAM_NV},  {"!!FP1.1", false, GL_FRAGMENT_PROGRAM_NV},
                   {"!!FP2.0", false, GL_FRAGMENT_PROGRAM_NV}};
    const char *text = textOf(p);
    for (const auto &h : headers)
        if (tzl_str_begins_with(text, h.header)) {
            p->language = h.arb ? S.arb : S.nv;
            p->target = h.target;
            return 0;
        }
    // No header matched. Language and target are written only on a match, so the program still has
    // its earlier values here and the caller has to heed the error.
    error("tzl.gl.shader: invalid ASM program!");
    return TZL_SHADER_EROR;
}

long tzl_gl_shader_asm_arb_count_vertex_instructions(const char *text)
{
    return countInstructions(text, kVertexOps);
}

long tzl_gl_shader_asm_arb_count_fragment_instructions(const char *text)
{
    return countInstructions(text, kFragmentOps);
}

// Tests just the first three characters, as the counting does; operands and the rest of the line
// are not looked at. A null text answers 0.
long tzl_gl_shader_asm_arb_is_valid_vertex_instruction(const char *text)
{
    return text && beginsWithOp(text, kVertexOps) ? 1 : 0;
}

long tzl_gl_shader_asm_arb_is_valid_fragment_instruction(const char *text)
{
    return text && beginsWithOp(text, kFragmentOps) ? 1 : 0;
}

long tzl_gl_shader_asm_arb_query_max_vertex_instructions(void *, long *count)
{
    // Starts at 0, so a query that GL leaves unanswered reports 0 and not a stray value. The count
    // pointer may be null.
    GLint n = 0;
    gl()->GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &n);
    if (count) *count = n;
    return 0;
}

long tzl_gl_shader_asm_arb_query_max_fragment_instructions(void *, long *count)
{
    GLint n = 0;
    gl()->GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &n);
    if (count) *count = n;
    return 0;
}

void tzl_gl_shader_post_compile_error_asm(const char *message, const char *text, long position)
{
    if (!text) text = "";
    const long length = (long)std::strlen(text);
    if (position < 0) position = 0;
    if (position > length) position = length;
    // Line and column count from 1. In "!!ARBvp1.0\nMOV x;" position 15 lies after the newline at
    // 10, so line is 2, start is 11 and the column is 15 - 11 + 1 = 5, the x.
    long line = 1, start = 0;
    for (long i = 0; i < position; ++i)
        if (text[i] == '\n') ++line, start = i + 1;
    const long column = position - start + 1;
    long end = start;
    while (end < length && text[end] != '\n' && text[end] != '\r' && end - start < kMaxErrorLine) ++end;
    error("tzl.gl.shader: ASM ERROR (%ld:%ld) : %s", line, column, message ? message : "");
    error("%s", std::string(text + start, static_cast<size_t>(end - start)).c_str());
}

long tzl_gl_shader_verify_asm_arb(tzl_gl_shader *x)
{
    return verifyLanguage(x, true);
}

long tzl_gl_shader_verify_asm_nv(tzl_gl_shader *x)
{
    return verifyLanguage(x, false);
}

// Checks support for the languages in use. A program whose language is neither ARB nor NV passes,
// so a shader with no text yet is accepted; the first language that is not supported decides the
// answer.
long tzl_gl_shader_verify_asm(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    const auto &S = tzl_shader_syms();
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        long err = 0;
        if (isLanguage(p, S.arb)) err = tzl_gl_shader_verify_asm_arb(x);
        if (isLanguage(p, S.nv)) err = tzl_gl_shader_verify_asm_nv(x);
        if (err) return err;
    }
    return 0;
}

long tzl_gl_shader_compile_asm_arb(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().arb)) return TZL_SHADER_MSTP;
    // Compiling again replaces the GL object, so the old one is deleted first; its name would
    // otherwise be overwritten below and lost.
    if (p->gl_object > 0)
        if (const long err = tzl_gl_shader_destroy_asm_arb(p)) return err;
    GLuint name = 0;
    gl()->GenProgramsARB(1, &name);
    p->gl_object = static_cast<long>(name);
    // The load goes to whatever program is bound to the target, so the new name must be bound
    // first.
    gl()->BindProgramARB(p->target, name);
    gl()->ProgramStringARB(p->target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(p->source_length),
                           textOf(p));
    GLint position = -1;
    if (!refused(&position, "tzl.gl.shader: error compiling ARB program")) return 0;
    reportRefusal(p, position, "tzl.gl.shader: unable to load ARB %s program");
    // The object stays with its name in gl_object here; deleting it is left to the caller, and
    // tzl_gl_shader_compile_asm does so through destroy.
    return TZL_SHADER_EROR;
}

long tzl_gl_shader_compile_asm_nv(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().nv)) return TZL_SHADER_MSTP;
    if (p->gl_object != -1)
        if (const long err = tzl_gl_shader_destroy_asm_nv(p)) return err;
    GLuint name = 0;
    gl()->GenProgramsNV(1, &name);
    p->gl_object = static_cast<long>(name);
    gl()->BindProgramNV(p->target, name);
    // The NV call takes the program's name itself, unlike the ARB load, which goes through the
    // binding.
    gl()->LoadProgramNV(p->target, name, static_cast<GLsizei>(p->source_length),
                        reinterpret_cast<const GLubyte *>(textOf(p)));
    GLint position = -1;
    if (!refused(&position, "tzl.gl.shader: error compiling NV program")) return 0;
    tzl_gl_shader_destroy_asm_nv(p);
    reportRefusal(p, position, "tzl.gl.shader: unable to load NV %s program");
    return TZL_SHADER_EROR;
}

long tzl_gl_shader_destroy_asm_arb(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().arb)) return TZL_SHADER_MSTP;
    // A negative gl_object means that there is no GL object, so a second call does nothing. Below,
    // the target is switched off before the deletion, and the name is set back to -1 so that it
    // cannot be deleted twice.
    if (p->gl_object < 0) return 0;
    glDisable(p->target);
    const GLuint name = static_cast<GLuint>(p->gl_object);
    gl()->DeleteProgramsARB(1, &name);
    p->gl_object = -1;
    return 0;
}

long tzl_gl_shader_destroy_asm_nv(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().nv)) return TZL_SHADER_MSTP;
    if (p->gl_object < 0) return 0;
    glDisable(p->target);
    const GLuint name = static_cast<GLuint>(p->gl_object);
    gl()->DeleteProgramsNV(1, &name);
    p->gl_object = -1;
    return 0;
}

long tzl_gl_shader_bind_asm_arb(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().arb)) return TZL_SHADER_MSTP;
    // A program without a GL object is compiled on the spot, so binding works after a load without
    // a separate compile call. A refusal is passed on and the target is not enabled.
    if (p->gl_object < 0)
        if (const long err = tzl_gl_shader_compile_asm_arb(p)) return err;
    glEnable(p->target);
    gl()->BindProgramARB(p->target, static_cast<GLuint>(p->gl_object));
    return 0;
}

long tzl_gl_shader_bind_asm_nv(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().nv)) return TZL_SHADER_MSTP;
    if (p->gl_object < 0)
        if (const long err = tzl_gl_shader_compile_asm_nv(p)) return err;
    gl()->BindProgramNV(p->target, static_cast<GLuint>(p->gl_object));
    glEnable(p->target);
    return 0;
}

// Only switches the target off, which returns drawing to the fixed pipeline for that stage. The
// object and its name remain, so the next bind needs no compile.
long tzl_gl_shader_unbind_asm_arb(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().arb)) return TZL_SHADER_MSTP;
    glDisable(p->target);
    return 0;
}

long tzl_gl_shader_unbind_asm_nv(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().nv)) return TZL_SHADER_MSTP;
    glDisable(p->target);
    return 0;
}

long tzl_gl_shader_submit_asm_arb(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().arb)) return TZL_SHADER_MSTP;
    const auto &S = tzl_shader_syms();
    glEnable(p->target);
    // Local registers belong to the program bound to the target, so it must be bound before they
    // are written.
    gl()->BindProgramARB(p->target, static_cast<GLuint>(p->gl_object));
    for (long i = 0; i < p->param_count; ++i) {
        const tzl_gl_shader_param *q = p->params[i];
        if (!q) break;
        if (q->value_kind != TZL_SHADER_KIND_FLOAT) continue;
        // Environment registers are shared by the programs of a target, local ones belong to one
        // program. A kind other than environment is sent as local.
        const bool env = q->kind == S.environment;
        if (!q->float_values) {
            error(env ? "tzl.gl.shader: invalid uninitialized environment parameter type for ARB program."
                      : "tzl.gl.shader: invalid uninitialized local parameter type for ARB program.");
            continue;
        }
        sendRegisters(q, [p, env](GLuint reg, const GLfloat *v) {
            if (env)
                gl()->ProgramEnvParameter4fvARB(p->target, reg, v);
            else
                gl()->ProgramLocalParameter4fvARB(p->target, reg, v);
        });
        // Checked after each parameter; the first GL error ends the upload, and the registers
        // already written keep their new values.
        if (tzl_gl_report_error("tzl.gl.shader: error submitting ARB params")) return TZL_SHADER_EROR;
    }
    return 0;
}

long tzl_gl_shader_submit_asm_nv(tzl_gl_shader_program *p)
{
    if (!isLanguage(p, tzl_shader_syms().nv)) return TZL_SHADER_MSTP;
    gl()->BindProgramNV(p->target, static_cast<GLuint>(p->gl_object));
    glEnable(p->target);
    for (long i = 0; i < p->param_count; ++i) {
        const tzl_gl_shader_param *q = p->params[i];
        if (!q) break;
        if (q->value_kind != TZL_SHADER_KIND_FLOAT) {
            error("tzl.gl.shader: invalid parameter type for NV program.");
            continue;
        }
        // A float parameter without values is passed over silently, while the ARB version reports
        // it.
        if (!q->float_values) continue;
        sendRegisters(q,
                      [p](GLuint reg, const GLfloat *v) { gl()->ProgramParameter4fvNV(p->target, reg, v); });
        if (tzl_gl_report_error("tzl.gl.shader: error submitting NV params")) return TZL_SHADER_EROR;
    }
    return 0;
}

long tzl_gl_shader_destroy_asm_byptr(tzl_gl_shader *x, tzl_gl_shader_program *p)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    // The programs are unbound first, so that the one to be deleted is not still enabled. An error
    // there stops the deletion and p keeps its object.
    if (const long err = tzl_gl_shader_unbind_asm(x)) return err;
    if (p && p->gl_object >= 0)
        if (const long err = byLanguage(p, tzl_gl_shader_destroy_asm_arb, tzl_gl_shader_destroy_asm_nv))
            return err;
    return tzl_gl_report_error("tzl.gl.shader: error destroying ARB program") ? TZL_SHADER_EROR : 0;
}

long tzl_gl_shader_destroy_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    if (const long err = tzl_gl_shader_unbind_asm(x)) return err;
    for (tzl_gl_shader_program *p : x->programs)
        if (p && p->gl_object >= 0)
            if (const long err = byLanguage(p, tzl_gl_shader_destroy_asm_arb, tzl_gl_shader_destroy_asm_nv))
                return err;
    // Reached only when the deletions have succeeded; after an error the flag keeps its value and
    // the remaining programs keep their objects.
    x->built_program = 0;
    return 0;
}

long tzl_gl_shader_compile_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    if (const long err = tzl_gl_shader_verify_asm(x)) return err;
    // Clears out what an earlier compile made, so the loop starts with no GL objects.
    tzl_gl_shader_destroy_asm(x);
    x->backend = tzl_shader_syms().asm_;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        if (!hasText(p)) continue;
        if (const long err = byLanguage(p, tzl_gl_shader_compile_asm_arb, tzl_gl_shader_compile_asm_nv)) {
            // One refused program brings down the whole shader, so programs compiled earlier in
            // the loop are not left behind in GL. This goes through the general destroy, which
            // also forgets the description.
            tzl_gl_shader_destroy(x);
            return err;
        }
    }
    return 0;
}

// Assembly programs have no link step in GL. This checks that programs with text have a GL object,
// compiles if one is missing, and then sets the flag that bind takes as built.
long tzl_gl_shader_link_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    bool missing = false;
    for (tzl_gl_shader_program *p : x->programs)
        if (hasText(p) && p->gl_object < 0) missing = true;
    if (missing && tzl_gl_shader_compile_asm(x)) {
        tzl_gl_shader_destroy(x);
        return TZL_SHADER_EROR;
    }
    x->built_program = 1;
    return 0;
}

long tzl_gl_shader_bind_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    if (!x->built_program)
        if (const long err = tzl_gl_shader_link_asm(x)) return err;
    long result = 0;
    for (tzl_gl_shader_program *p : x->programs) {
        // Slots without text (the geometry slot of an assembly shader) take no part.
        if (!hasText(p)) continue;
        if (p->gl_object < 0 && tzl_gl_shader_compile_asm(x)) {
            tzl_gl_shader_destroy(x);
            return TZL_SHADER_EROR;
        }
        if (const long err = byLanguage(p, tzl_gl_shader_bind_asm_arb, tzl_gl_shader_bind_asm_nv)) return err;
        result = tzl_gl_report_error("tzl.gl.shader: error binding ASM program") ? TZL_SHADER_EROR : 0;
    }
    if (result) return result;
    // The registers are sent after the programs are bound, and at every bind, because other
    // shaders may have written the shared ones in the meantime.
    return x->built_program ? tzl_gl_shader_submit_asm(x) : 0;
}

long tzl_gl_shader_unbind_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    long result = 0;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p || p->gl_object < 0) continue;
        if (const long err = byLanguage(p, tzl_gl_shader_unbind_asm_arb, tzl_gl_shader_unbind_asm_nv))
            return err;
        result = tzl_gl_report_error("tzl.gl.shader: error unbinding ASM program") ? TZL_SHADER_EROR : 0;
    }
    return result;
}

long tzl_gl_shader_submit_asm(tzl_gl_shader *x)
{
    if (!isAsm(x)) return TZL_SHADER_MSTP;
    // Has to come first: it works out the values of the state parameters that the loop then copies
    // to the registers. If it fails, nothing is sent and the registers keep their old contents.
    if (const long err = tzl_gl_shader_compute_state_params(x)) return err;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p || p->gl_object < 0) continue;
        if (const long err = byLanguage(p, tzl_gl_shader_submit_asm_arb, tzl_gl_shader_submit_asm_nv))
            return err;
    }
    return 0;
}

long tzl_gl_shader_dump_asm(tzl_gl_shader *x, symbol *, long argc, atom *argv)
{
    if (!x || argc < 1 || !argv || !isAsm(x)) return TZL_SHADER_MSTP;
    const auto &S = tzl_shader_syms();
    // An argument that is not a symbol counts as "source". The words source and assembly print the
    // same text and differ only in the banner, since here the source is the assembly code; another
    // word, apart from params, prints nothing.
    symbol *what = atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S.source;
    const bool assembly = what == S.assembly;
    for (tzl_gl_shader_program *p : x->programs) {
        if (!p) break;
        const char *lang = tzl_shader_text(x->language), *name = tzl_shader_text(p->name),
                   *file = tzl_shader_text(p->source_file);
        if (what == S.params) {
            tzl_gl_shader_dump_program_params(x, p);
            continue;
        }
        if (what != S.source && !assembly) continue;
        if (!hasText(p)) {
            error(assembly ? "tzl.gl.shader: program has no assembly code: %s : %s -> %s"
                           : "tzl.gl.shader: program has no source code: %s : %s -> %s",
                  lang, name, file);
            continue;
        }
        error(assembly ? "-- START ASM CODE: %s : %s -> %s --" : "-- START SOURCE CODE: %s : %s -> %s --",
              lang, name, file);
        tzl_gl_shader_post_log(textOf(p));
        error(assembly ? "-- END ASM CODE: %s : %s -> %s --" : "-- END SOURCE CODE: %s : %s -> %s --", lang,
              name, file);
    }
    return 0;
}

}  // extern "C"
