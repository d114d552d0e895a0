// Cost of binding a GLSL shader: bind and unbind of one shader with 6 state-bound
// parameters (modelview, projection and their product, the normal matrix, the camera
// position and the viewport) and 4 user parameters, inside a scene graph of the
// benchmark's own, against a plain GL program making the same glUseProgram, glUniform*
// and glGet* calls. Both print binds per second and the allocations per bind after the
// first, counted by a malloc hook. The goals: no allocation per bind, and within twice
// the plain program's time. (Lights are not part of this bundle yet.)
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/support/alloc_count.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "ruv/symbol.h"

namespace {

constexpr int kBinds = 10000;

tzl_gl_state *g_state = nullptr;

const char *kDescription =
    R"(<tazzleshader name="bench">
  <param name="mvp" type="mat4" state="MODELVIEW_PROJECTION_MATRIX"/>
  <param name="mv" type="mat4" state="MODELVIEW_MATRIX"/>
  <param name="proj" type="mat4" state="PROJECTION_MATRIX"/>
  <param name="nm" type="mat3" state="NORMAL_MATRIX"/>
  <param name="eye" type="vec4" state="CAMERA_POSITION"/>
  <param name="vp" type="vec2" state="VIEWPORT"/>
  <param name="tint" type="vec4" default="1 0.5 0.25 1"/>
  <param name="gain" type="float" default="0.5"/>
  <param name="offset" type="vec2" default="0 0"/>
  <param name="xf" type="mat4" default="1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"/>
  <language name="glsl" version="1.2">
    <bind param="mvp" program="vp"/><bind param="mv" program="vp"/><bind param="proj" program="vp"/>
    <bind param="nm" program="vp"/><bind param="eye" program="fp"/><bind param="vp" program="fp"/>
    <bind param="tint" program="fp"/><bind param="gain" program="fp"/><bind param="offset" program="fp"/>
    <bind param="xf" program="vp"/>
    <program name="vp" type="vertex"><![CDATA[)"
    R"(uniform mat4 mvp, mv, proj, xf; uniform mat3 nm;
varying vec3 n;
void main() { n = nm * gl_Normal; gl_Position = mvp * xf * mv * proj * gl_Vertex; })"
    R"(]]></program>
    <program name="fp" type="fragment"><![CDATA[)"
    R"(uniform vec4 eye, tint; uniform vec2 vp, offset; uniform float gain; varying vec3 n;
void main() { gl_FragColor = tint * gain + eye + vec4(vp + offset, n.x, 0.0); })"
    R"(]]></program>
  </language>
</tazzleshader>)";

tzl_gl_context *rootContext()
{
    static tzl_gl_context *root = [] {
        tzl_gl_context_info info{};
        info.flags = 1 | 2;
        info.target_kind = TZL_GL_TARGET_NONE;
        return tzl_gl_create_context(nullptr, &info);
    }();
    return root;
}

// The shader of the description built once in a scene graph of the benchmark's own;
// no shader when it did not build.
struct Built {
    object graph{};
    symbol *slot = gensym("tzl_r3nd3r_shader_bench");
    tzl_gl_shader *shader = nullptr;
    Built()
    {
        tzl_gl_shader_init();
        g_state = tzl_gl_state_create(nullptr);
        slot->thing = &graph;
        shader = tzl_gl_shader_new(nullptr);
        if (!shader) return;
        static_cast<t_ob3d *>(shader->ob3d)->render_sym = slot;
        if (tzl_gl_shader_read_buffer(shader, kDescription) ||
            tzl_gl_shader_bind(shader, nullptr, 0, nullptr)) {
            tzl_gl_shader_free(shader);
            shader = nullptr;
            return;
        }
        tzl_gl_shader_unbind(shader, nullptr, 0, nullptr);
    }
    ~Built()
    {
        if (shader) tzl_gl_shader_free(shader);
        slot->thing = nullptr;
        tzl_gl_state_destroy(g_state);
        g_state = nullptr;
    }
    Built(const Built &) = delete;
    Built &operator=(const Built &) = delete;
};

void report(benchmark::State &state, int64_t allocations, int64_t binds)
{
    state.counters["binds_per_s"] =
        benchmark::Counter(static_cast<double>(binds), benchmark::Counter::kIsRate);
    state.counters["allocs_per_bind"] =
        binds ? static_cast<double>(allocations) / static_cast<double>(binds) : 0;
}

void BM_ShaderBind(benchmark::State &state)
{
    if (!rootContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Built built;
    tzl_gl_shader *shader = built.shader;
    if (!shader) {
        state.SkipWithError("the shader did not build");
        return;
    }
    int64_t allocations = 0, binds = 0;
    for (auto _ : state) {
        const int64_t before = ruvbench::g_allocations.load();
        for (int i = 0; i < kBinds; ++i) {
            tzl_gl_shader_bind(shader, nullptr, 0, nullptr);
            tzl_gl_shader_unbind(shader, nullptr, 0, nullptr);
        }
        allocations += ruvbench::g_allocations.load() - before;
        binds += kBinds;
    }
    report(state, allocations, binds);
}

// The same GL work by hand: one program, the same uniforms, the same reads of GL.
void BM_PlainProgram(benchmark::State &state)
{
    if (!rootContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    Built built;  // only to compile the same texts
    if (!built.shader) {
        state.SkipWithError("the program did not build");
        return;
    }
    const GLhandleARB program = static_cast<GLhandleARB>(built.shader->built_program);
    const char *names[] = {"mvp", "mv", "proj", "nm", "eye", "vp", "tint", "gain", "offset", "xf"};
    GLint loc[10];
    for (int i = 0; i < 10; ++i) loc[i] = gl->GetUniformLocationARB(program, names[i]);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, n[9] = {}, v4[4] = {1, 0.5f, 0.25f, 1},
          v2[2] = {0, 0}, gain = 0.5f;
    int64_t allocations = 0, binds = 0;
    for (auto _ : state) {
        const int64_t before = ruvbench::g_allocations.load();
        for (int i = 0; i < kBinds; ++i) {
            gl->UseProgramObjectARB(program);
            float mv[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, mv);
            n[0] = mv[0], n[4] = mv[5], n[8] = mv[10];
            gl->UniformMatrix4fvARB(loc[0], 1, GL_FALSE, m);
            gl->UniformMatrix4fvARB(loc[1], 1, GL_FALSE, m);
            gl->UniformMatrix4fvARB(loc[2], 1, GL_FALSE, m);
            gl->UniformMatrix3fvARB(loc[3], 1, GL_FALSE, n);
            gl->Uniform4fvARB(loc[4], 1, v4);
            gl->Uniform2fvARB(loc[5], 1, v2);
            gl->Uniform4fvARB(loc[6], 1, v4);
            gl->Uniform1fvARB(loc[7], 1, &gain);
            gl->Uniform2fvARB(loc[8], 1, v2);
            gl->UniformMatrix4fvARB(loc[9], 1, GL_FALSE, m);
            gl->UseProgramObjectARB(0);
        }
        allocations += ruvbench::g_allocations.load() - before;
        binds += kBinds;
    }
    report(state, allocations, binds);
}

BENCHMARK(BM_ShaderBind)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainProgram)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The benchmark's scene graph: its drawing state.
extern "C" tzl_gl_state *tzl_gl_scenegraph_get_state(void *)
{
    return g_state;
}
