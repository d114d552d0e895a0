// The GL text drawing into a 640 x 480 matrix destination, against a plain GLX program
// using FTGL directly: "2d" text of 200 characters each frame against FTGL's texture
// font and simple layout drawing the same string, and the first "3d" draw of 100
// glyphs with their chunks against FTGL's extrude font building and drawing them. The
// goals: at least 0.8 times the plain frames per second in "2d", and at most twice the
// plain time for the first "3d" draw.
#include <FTGL/ftgl.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/orvane_classes.h"
#include "bench/support/plain_glx.h"
#include "bundles/orvane/gl.text/orvane_gltext_internal.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// 200 characters of words and blanks.
std::string flat_text()
{
    std::string s;
    const char *words[] = {"quartz ", "glyph ", "vexing ", "jumbo ", "fjord ", "wick "};
    // One round of the six words is 37 characters. Five rounds and three more words make 205,
    // where the loop stops, and the cut then ends the string at "ve", so it is 200 long exactly.
    for (int i = 0; s.size() < 200; ++i) s += words[i % 6];
    return s.substr(0, 200);
}

// 100 glyphs, 62 of them different.
std::string solid_text()
{
    const std::string set = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    // The index wraps at 62: glyphs 0 to 61 are new, and the last 38 repeat A to Z and a to l.
    for (int i = 0; i < 100; ++i) s += set[(size_t)i % set.size()];
    return s;
}

// Holds the bundle's side of the comparison. The constructor ties the renderer and the text to the
// matrix by its registered name, frame() draws between entering and leaving the renderer, and the
// destructor frees in the reverse order of creation.
struct BundleText {
    void *matrix = nullptr;
    t_tzl_gl_render *render = nullptr;
    t_tzl_gl_text *text = nullptr;
    BundleText(const char *mode, const std::string &words)
    {
        // Leaving here keeps all three pointers null, so ready() answers false and the destructor
        // has nothing to free.
        if (!ruvbench::orvane_classes_ready() || tzl_gl_text_init()) return;
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.dim[0] = 640;
        info.dim[1] = 480;
        matrix = tzl_object_new(gensym("tzl_matrix"), &info);
        // Registered before the two objects below are made, since both get this name as their
        // argument.
        tzl_object_register(matrix, gensym("bench_text_target"));
        atom a;
        atom_setsym(&a, gensym("bench_text_target"));
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(gensym("tzl_gl_render"), (void *)1, &a));
        text = static_cast<t_tzl_gl_text *>(tzl_object_new(gensym("tzl_gl_text"), (void *)1, &a));
        if (!render || !text || tzl_gl_render_setup(render)) return;
        tzl_attr_setsym(text, gensym("mode"), gensym(mode));
        // The same numbers that the plain 2d benchmark gives to glTranslatef.
        const float anchor[3] = {10, 240, 0};
        tzl_attr_setfloat_array(text, gensym("screen_override"), 3, anchor);
        ob3d_dest_dim_set(text->ob3d, 640, 480);
        atom w;
        // The whole string travels as one symbol, so its blanks do not split it into several
        // atoms.
        atom_setsym(&w, gensym(words.c_str()));
        tzl_gl_text_text(text, gensym("text"), 1, &w);
    }
    bool ready() const { return text && render && text->ob3d; }
    ~BundleText()
    {
        // The text hears of the closing while the renderer is entered and before anything is
        // freed. If entering fails, the message is skipped and the objects are still freed.
        if (render && tzl_gl_render_enter(render) == 0) {
            tzl_object_method(text, gensym("dest_closing"));
            tzl_gl_render_leave(render);
        }
        if (text) tzl_object_free(text);
        if (render) tzl_object_free(render);
        if (matrix) tzl_object_free(matrix);
    }
    void frame()
    {
        tzl_gl_render_enter(render);
        tzl_gl_text_draw(text);
        // Waits until GL has carried out the drawing; otherwise a frame's time could cover little
        // more than queueing the commands.
        glFinish();
        tzl_gl_render_leave(render);
    }
};

std::string font_path()
{
    tzl_gltext::FontFile f;
    tzl_gltext::find_font_file("Helvetica", 0, 0, f);
    return f.path;
}

void BM_Text2dFrame(benchmark::State &state)
{
    BundleText t("2d", flat_text());
    if (!t.ready()) {
        state.SkipWithError("no GL text");
        return;
    }
    for (auto _ : state) t.frame();
    // A rate is the count divided by the elapsed time: 100 frames in half a second give 200.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlainFtglTexture2dFrame(benchmark::State &state)
{
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(640, 480);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    FTTextureFont font(font_path().c_str());
    font.FaceSize(9, 72);
    FTSimpleLayout layout;
    layout.SetFont(&font);
    const std::string text = flat_text();
    // One unit longer than the measured string, so the layout keeps it on one line instead of
    // wrapping it.
    layout.SetLineLength(font.Advance(text.c_str()) + 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the 640 x 480 target, so the text starts 10 pixels from the left at
    // half the height.
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(10, 240, 0);
    for (auto _ : state) {
        layout.Render(text.c_str(), -1, FTPoint(), FTGL::RENDER_FRONT);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Text3dFirstDraw(benchmark::State &state)
{
    BundleText t("3d", solid_text());
    if (!t.ready()) {
        state.SkipWithError("no GL text");
        return;
    }
    for (auto _ : state) {
        // Set again for each frame, so that each pass has the font work of a first draw while the
        // matrix, renderer and text are kept and their creation stays untimed.
        t.text->font_dirty = 1;
        t.frame();
    }
}

void BM_PlainFtglExtrudeFirstDraw(benchmark::State &state)
{
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(640, 480);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    const std::string path = font_path(), text = solid_text();
    for (auto _ : state) {
        // Made inside the loop, so each pass opens the file and builds its glyphs anew; a font
        // kept from the pass before would have them ready. Its destruction is timed too.
        FTExtrudeFont font(path.c_str());
        font.FaceSize(1, 72);
        font.Depth(0);
        font.UseDisplayList(true);
        FTSimpleLayout layout;
        layout.SetFont(&font);
        layout.SetLineLength(font.Advance(text.c_str()) + 1);
        layout.Render(text.c_str(), -1, FTPoint(), FTGL::RENDER_FRONT);
        glFinish();
    }
}

// Wall-clock time counts the waits in glFinish, which CPU time can leave out, and the fps rates
// are worked out from it.
BENCHMARK(BM_Text2dFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainFtglTexture2dFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Text3dFirstDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFtglExtrudeFirstDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
