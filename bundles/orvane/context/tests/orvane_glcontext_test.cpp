// The GL context core on the private X server: the current context against the system's,
// the GL error check, attribute lists made from pixel-format records, the step-down on
// this software renderer, pbuffer contexts and entry-point lookup.
#include <GL/gl.h>
#include <gtest/gtest.h>
// After the test framework: its names clash with the X macros.
#include <GL/glx.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_test_context.h"
#include "tzl_glcontext.h"

namespace {

// Contexts here are made current by the tests themselves.
struct NativeContext : TestContext {
    // The flags are bits, as the attribute lists below show: 1 asks a double buffer, 2 a depth
    // buffer of 16 bits, 4 acceleration, 8 antialiasing, 32 stereo. So 7 means the first three
    // together. Kind 0 gives the window lists, which begin with 80.
    explicit NativeContext(long flags, long kind = 0) : TestContext(flags, false, kind) {}
};

// The record borrows the native pointer and does not own it, so the context it came from has to
// outlive every use of the record.
tzl_gl_context recordFor(nsgl_context *native)
{
    tzl_gl_context record{};
    record.native = native;
    record.target_kind = TZL_GL_TARGET_NONE;
    return record;
}

TEST(GuiGlCurrentContext, AnsweredOnlyWhileItsNativeContextIsTheSystemsCurrent)
{
    // Flags 7 ask for acceleration, which the software renderer refuses; creation still succeeds
    // because the request steps down without it.
    NativeContext a(7), b(7);
    ASSERT_NE(a.data.native, nullptr);
    ASSERT_NE(b.data.native, nullptr);
    tzl_gl_context record = recordFor(a.data.native);

    EXPECT_EQ(tzl_gl_set_context(&record), 1);
    EXPECT_EQ(tzl_gl_get_context(), &record);
    EXPECT_EQ(nsglGetCurrentContext(), nsglNativeHandle(a.data.native));

    // Other code makes its own context current straight through GLX: the record is no
    // longer answered, nor when our context comes back through GLX without us.
    nsglSetCurrentContext(b.data.native);
    // The pbuffer of a context is held inside nsgl_context, which this file cannot look into.
    // Display and drawables are therefore read back from GLX, each while its own context is
    // current.
    Display *display = glXGetCurrentDisplay();
    GLXDrawable drawableB = glXGetCurrentDrawable();
    nsglSetCurrentContext(a.data.native);
    GLXDrawable drawableA = glXGetCurrentDrawable();
    ASSERT_EQ(tzl_gl_get_context(), &record);
    // This goes past nsglSetCurrentContext, so nothing on our side is told of the change; the
    // answer has to come from asking what the thread's context is now.
    glXMakeContextCurrent(display, drawableB, drawableB,
                          static_cast<GLXContext>(nsglNativeHandle(b.data.native)));
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    glXMakeContextCurrent(display, drawableA, drawableA,
                          static_cast<GLXContext>(nsglNativeHandle(a.data.native)));
    // The record set at the start is answered again without another set call: what counts is which
    // native context the thread has, not who made it current.
    EXPECT_EQ(tzl_gl_get_context(), &record);
    glXMakeContextCurrent(display, 0, 0, nullptr);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    // A context other than the record's is made current, so that the next checks can tell clearing
    // the record from clearing the system's context.
    nsglSetCurrentContext(b.data.native);

    // Setting none leaves the system's current context as it was.
    EXPECT_EQ(tzl_gl_set_context(nullptr), 1);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    EXPECT_EQ(nsglGetCurrentContext(), nsglNativeHandle(b.data.native));

    // A record without a native context is never answered.
    tzl_gl_context empty{};
    tzl_gl_set_context(&empty);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    EXPECT_EQ(tzl_gl_update_context(&empty), 0);
    // A native context in the record is enough for 1. The record last set here is the empty one,
    // and b is the context made current last.
    EXPECT_EQ(tzl_gl_update_context(&record), 1);
    // Both records live on this function's stack, so the pointer to them is dropped before they
    // go.
    tzl_gl_set_context(nullptr);
}

// Making a context current again while it is current costs nothing; after other code
// changed the thread's context through GLX it is taken up again, with its own drawable.
TEST(GuiGlCurrentContext, TakenUpAgainAfterOtherCodeChangedTheCurrentContext)
{
    NativeContext a(7), b(7);
    ASSERT_NE(a.data.native, nullptr);
    ASSERT_NE(b.data.native, nullptr);
    const auto contextA = static_cast<GLXContext>(nsglNativeHandle(a.data.native));
    const auto contextB = static_cast<GLXContext>(nsglNativeHandle(b.data.native));
    nsglSetCurrentContext(b.data.native);
    const GLXDrawable drawableB = glXGetCurrentDrawable();
    nsglSetCurrentContext(a.data.native);
    Display *display = glXGetCurrentDisplay();
    const GLXDrawable drawableA = glXGetCurrentDrawable();
    // Each context has a 1 x 1 pbuffer of its own. Were the two drawables equal, the drawable
    // checks below could not notice a context taken up with the wrong one.
    ASSERT_NE(drawableA, drawableB);

    // The states other code may leave behind. In the first two the driver's current context
    // differs from the one noted for a, so nsglSetCurrentContext has to go through GLX; in the
    // third, context and drawable both match and it may return early.
    const struct {
        const char *what;
        GLXDrawable drawable;
        GLXContext context;
    } others[] = {
        {"another context", drawableB, contextB}, {"none", 0, nullptr}, {"ours", drawableA, contextA}};
    for (const auto &other : others) {
        glXMakeContextCurrent(display, other.drawable, other.drawable, other.context);
        nsglSetCurrentContext(a.data.native);
        // The second call meets a context that is already current. Where the driver's query is
        // available it takes the early return, which must leave context and drawables as they
        // were.
        nsglSetCurrentContext(a.data.native);
        EXPECT_EQ(glXGetCurrentContext(), contextA) << other.what;
        EXPECT_EQ(glXGetCurrentDrawable(), drawableA) << other.what;
        // GLX keeps separate draw and read drawables; nsglSetCurrentContext passes the same one
        // for both, so both must come back.
        EXPECT_EQ(glXGetCurrentReadDrawable(), drawableA) << other.what;
    }
    glXMakeContextCurrent(display, 0, 0, nullptr);
}

TEST(GuiGlCurrentContext, DestroyingTheCurrentNativeContextLeavesNoneCurrent)
{
    // Made on the heap so that its destruction happens at a chosen point, before the final check.
    auto *a = new NativeContext(7);
    ASSERT_NE(a->data.native, nullptr);
    nsglSetCurrentContext(a->data.native);
    // Without this the last check would also pass if the context had never become current.
    ASSERT_NE(nsglGetCurrentContext(), nullptr);
    delete a;
    EXPECT_EQ(nsglGetCurrentContext(), nullptr);
}

TEST(GuiGlErrorCheck, PostsTheErrorOfTheCurrentRecordOnly)
{
    NativeContext a(7);
    ASSERT_NE(a.data.native, nullptr);
    tzl_gl_context record = recordFor(a.data.native);
    nsglSetCurrentContext(a.data.native);
    // GL keeps the error in the context until it is asked for, so it can be raised here, before a
    // record is set, and be found later.
    glEnable(0xFFFF);  // an enumeration GL does not know

    ConsoleCapture console;
    // No record current: GL is not asked and its error stays queued.
    tzl_gl_set_context(nullptr);
    EXPECT_EQ(tzl_gl_report_error("first"), 0);
    EXPECT_TRUE(console.texts().empty());
    // Making the record current checks at once, and finds the queued error.
    tzl_gl_set_context(&record);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"set context: GL Error: Invalid enumeration"});
    console.clear();
    glEnable(0xFFFF);
    // The GL error code itself is returned. Asking also clears it in GL, which is why the third
    // call finds 0.
    EXPECT_EQ(tzl_gl_report_error("second"), GL_INVALID_ENUM);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"second: GL Error: Invalid enumeration"});
    EXPECT_EQ(tzl_gl_report_error("third"), 0);

    glPopMatrix();  // an empty stack
    // With the check switched off the error is neither posted nor taken from GL: the stack
    // underflow is still there when the check comes back on. The switch is global, so it must be 1
    // again before other tests run.
    _tzl_glerrorcheck = 0;
    EXPECT_EQ(tzl_gl_report_error("off"), 0);
    _tzl_glerrorcheck = 1;
    EXPECT_EQ(tzl_gl_report_error("on"), GL_STACK_UNDERFLOW);
    EXPECT_EQ(console.texts().back(), "on: GL Error: Stack underflow");
    tzl_gl_set_context(nullptr);
}

TEST(GuiGlStrings, ReadFromTheCurrentContextOrEmptyWithout)
{
    {
        // Destroying the current context leaves none current.
        NativeContext gone(7);
        nsglSetCurrentContext(gone.data.native);
    }
    ASSERT_EQ(nsglGetCurrentContext(), nullptr);
    EXPECT_EQ(tzl_gl_get_version(), nullptr);
    // Even 1.0.0 is refused, because without a current context there is no version string to
    // compare.
    EXPECT_FALSE(tzl_gl_is_min_version(1, 0, 0));
    NativeContext a(7);
    ASSERT_NE(a.data.native, nullptr);
    nsglSetCurrentContext(a.data.native);
    ASSERT_NE(tzl_gl_get_renderer(), nullptr);
    // This ties the test to Mesa's software renderer; on a server with another renderer it fails.
    EXPECT_NE(std::string(tzl_gl_get_renderer()).find("llvmpipe"), std::string::npos);
    EXPECT_TRUE(tzl_gl_is_min_version(2, 1, 0));
    EXPECT_NE(tzl_gl_get_glu_version(), nullptr);
}

TEST(GlErrorCodes, KernelStatusToFrameworkCode)
{
    // Pairs of status and expected code. The statuses -5 and 7 get the same code as -1, while -2,
    // -3 and -4 have codes of their own.
    const std::pair<long, long> cases[] = {{0, 0},           {-1, 0x45524F52}, {-2, 0x494E5650},
                                           {-3, 0x4455504C}, {-4, 0x4F4D454D}, {-5, 0x45524F52},
                                           {7, 0x45524F52}};
    for (auto [status, code] : cases) EXPECT_EQ(tzl_err_from_ruv_err(status), code) << status;
}

TEST(GlVersionCompare, MajorMinorRelease)
{
    // The first differing number decides: 3.0 is at least 2.9.9 because 3 is above 2. A missing
    // release counts as 0, so 2.1 falls short of 2.1.1, and text without numbers still satisfies
    // 0.0.0.
    struct Case {
        const char *version;
        long major, minor, release;
        bool atLeast;
    } cases[] = {
        {"2.1", 2, 0, 0, true},   {"2.1", 2, 1, 1, false},
        {"2.1.1", 2, 1, 1, true}, {"4.5 (Compatibility Profile) Mesa 22.3.6", 3, 3, 0, true},
        {"1.4", 2, 0, 0, false},  {"garbage", 0, 0, 0, true},
        {"3.0", 2, 9, 9, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tzl_gl_version_string_at_least(c.version, c.major, c.minor, c.release) != 0, c.atLeast)
            << c.version << " vs " << c.major << "." << c.minor << "." << c.release;
}

TEST(GlPixelFormat, DefaultsAndResetKeepTheTargetKind)
{
    tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->color_mode, 4);
    EXPECT_EQ(pf->color_bits, 32);
    EXPECT_EQ(pf->float_kind, 8);
    // A size of -1 means it is not asked for, and the attribute list then leaves it out.
    EXPECT_EQ(pf->depth_bits, -1);
    EXPECT_EQ(pf->stencil_bits, -1);
    EXPECT_EQ(pf->accum_alpha_bits, -1);
    EXPECT_EQ(pf->double_buffer, 1);
    EXPECT_EQ(pf->accelerated, 1);
    EXPECT_EQ(pf->unused_one, 1);
    // Both fields are moved off their old values, so that the reset shows the difference: the
    // colour size returns to 32 while the target kind stays 2.
    pf->target_kind = 2;
    pf->color_bits = 128;
    EXPECT_EQ(tzl_gl_pixelformat_reset(pf), 0);
    EXPECT_EQ(pf->target_kind, 2);
    EXPECT_EQ(pf->color_bits, 32);
    EXPECT_EQ(tzl_gl_pixelformat_reset(nullptr), 0x45524F52);
    EXPECT_EQ(tzl_gl_context_pixelformat_from_info(pf, nullptr), 0x494E5650);
    tzl_gl_pixelformat_free(pf);
    // The 26 fields, each a long, in place.
    EXPECT_EQ(sizeof(tzl_gl_pixelformat), 26 * sizeof(long));
    EXPECT_EQ(offsetof(tzl_gl_pixelformat, samples), 16 * sizeof(long));
    EXPECT_EQ(offsetof(tzl_gl_pixelformat, fullscreen), 24 * sizeof(long));
}

TEST(GlPixelFormat, AttributeLists)
{
    // A list is a run of codes ended by 0, where some codes are followed by a value. In 80, 8, 32,
    // 73, 72, 12, 16, 5, 0 the 32 belongs to 8 and the 16 to 12; the others stand alone. The order
    // of codes is compared too.
    struct Case {
        const char *what;
        long kind, flags;
        void (*change)(tzl_gl_pixelformat *);
        std::vector<uint32_t> list;
    } cases[] = {
        {"window with depth", 0, 7, nullptr, {80, 8, 32, 73, 72, 12, 16, 5, 0}},
        {"pbuffer, single buffer", 2, 0, nullptr, {90, 8, 32, 0}},
        {"offscreen asks no drawable", 1, 1, nullptr, {8, 32, 5, 0}},
        {"colour mode 2 asks no colour", 0, 0, [](tzl_gl_pixelformat *p) { p->color_mode = 2; }, {80, 0}},
        {"float kind 2 asks no colour",
         0,
         0,
         [](tzl_gl_pixelformat *p) {
             p->float_color = 1;
             p->float_kind = 2;
         },
         {80, 0}},
        {"float kind 1",
         0,
         0,
         [](tzl_gl_pixelformat *p) {
             // nsglChoosePixelFormat divides the colour size by four, so 128 asks 32 bits for each
             // component, and 58 makes it ask for a float configuration.
             p->float_color = 1;
             p->float_kind = 1;
             p->color_bits = 128;
         },
         {80, 58, 8, 128, 0}},
        {"depth 0, stencil -1", 0, 0, nullptr, {80, 8, 32, 0}},
        {"antialiasing, stereo", 0, 8 | 32, nullptr, {80, 8, 32, 6, 59, 55, 1, 56, 4, 0}},
        {"alpha, stencil, full screen, aux",
         0,
         1,
         [](tzl_gl_pixelformat *p) {
             p->alpha_bits = 8;
             p->stencil_bits = 8;
             p->fullscreen = 1;
             p->aux_buffers = 2;
         },
         {80, 8, 32, 11, 8, 13, 8, 5, 54, 7, 2, 0}},
    };
    for (const Case &c : cases) {
        tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
        pf->target_kind = c.kind;
        // The flags are applied first and the case's change after them, so a change has the last
        // word over what the flags set.
        tzl_gl_context_pixelformat_from_info(pf, &c.flags);
        if (c.change) c.change(pf);
        uint32_t *list = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(tzl_gl_pixelformat_create_attributes(pf, &list, &count), 0) << c.what;
        // The count includes the closing 0, which is why the expected lists spell it out.
        EXPECT_EQ(std::vector<uint32_t>(list, list + count), c.list) << c.what;
        tzl_gl_pixelformat_free_attributes(list, count);
        tzl_gl_pixelformat_free(pf);
    }
    uint32_t *list = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(tzl_gl_pixelformat_create_attributes(nullptr, &list, &count), 0x45524F52);
}

TEST(GuiGlPixelFormat, SoftwareRendererStepsDownFromAcceleration)
{
    // Acceleration: llvmpipe is no hardware renderer, so the request ends without it.
    NativeContext c(1 | 2 | 4);
    // nsglChoosePixelFormat refuses a list with 73 on a software renderer. The step-down writes
    // its result into the record and makes the list anew, without 73 and 72.
    ASSERT_NE(c.data.native_pixelformat, nullptr);
    EXPECT_EQ(c.pf->accelerated, 0);
    EXPECT_TRUE(nsglPixelFormatIsSoftware(c.data.native_pixelformat));
    EXPECT_EQ(c.attributes(), (std::vector<uint32_t>{80, 8, 32, 12, 16, 5, 0}));

    // With antialiasing, which this server has no configuration for: the samples go
    // first (the sample buffer stays asked), then acceleration, then it gives up.
    NativeContext aa(1 | 2 | 4 | 8);
    EXPECT_EQ(aa.data.native_pixelformat, nullptr);
    EXPECT_EQ(aa.pf->accelerated, 0);
    EXPECT_EQ(aa.pf->samples, 0);
    EXPECT_EQ(aa.pf->sample_buffers, 1);
    // The first of the two closing zeros is the value of 56, the second ends the list.
    EXPECT_EQ(aa.attributes(), (std::vector<uint32_t>{80, 8, 32, 12, 16, 5, 59, 55, 1, 56, 0, 0}));

    // The same record with acceleration is refused outright.
    tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
    pf->target_kind = 0;
    // A new record asks for acceleration by default. This call makes no step-down of its own, so
    // the record must be changed before the second try.
    EXPECT_EQ(tzl_gl_pixelformat_create_native(pf, nullptr), nullptr);
    pf->accelerated = 0;
    nsgl_pixelformat *native = tzl_gl_pixelformat_create_native(pf, nullptr);
    EXPECT_NE(native, nullptr);
    tzl_gl_pixelformat_destroy_native(native);
    tzl_gl_pixelformat_free(pf);
}

TEST(GuiGlPixelFormat, FloatRequestStepsToIntegerComponents)
{
    tzl_gl_context_data data;
    tzl_gl_context_data_init(&data);
    tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
    pf->target_kind = 0;
    pf->float_color = 1;
    pf->float_kind = 1;
    // Four components of 24 bits make the 96 of the colour size, a depth that is neither of the
    // two outcomes accepted below.
    pf->red_bits = pf->green_bits = pf->blue_bits = pf->alpha_bits = 24;
    pf->color_bits = 96;
    pf->accelerated = 0;
    data.pixelformat = pf;
    ASSERT_EQ(tzl_gl_context_pixelformat_setup(&data, 0), 0);
    ASSERT_EQ(tzl_gl_context_pixelformat_fallback(&data), 0);
    ASSERT_NE(data.native_pixelformat, nullptr);
    // Whatever this server takes, the components are now float 32 or integer 8.
    if (pf->float_color) {
        // The sizes have to agree in either branch: 4 x 32 gives 128 for float, 4 x 8 gives 32 for
        // integer.
        EXPECT_EQ(pf->float_kind, 8);
        EXPECT_EQ(pf->red_bits, 32);
        EXPECT_EQ(pf->color_bits, 128);
    } else {
        EXPECT_EQ(pf->float_kind, 0);
        EXPECT_EQ(pf->red_bits, 8);
        EXPECT_EQ(pf->color_bits, 32);
    }
    tzl_gl_pixelformat_destroy_native(data.native_pixelformat);
    tzl_gl_pixelformat_free_attributes(data.attributes, data.attribute_count);
    tzl_gl_pixelformat_free(pf);
}

TEST(GuiGlContext, PbufferContextHasEightBitComponentsAndOnePixel)
{
    NativeContext c(1 | 2);
    ASSERT_NE(c.data.native, nullptr);
    nsglSetCurrentContext(c.data.native);
    // The impossible start values keep a query that wrote nothing from passing. GL sets the
    // viewport to the drawable's size when a context is first made current, so it shows the 1 x 1
    // pbuffer.
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1);
    EXPECT_EQ(viewport[3], 1);
    GLint bits[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[3]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    // The depth size asked of GLX is a minimum, so a configuration with 24 bits is as good as one
    // with 16.
    EXPECT_GE(bits[3], 16);
    int32_t interval = 0;
    nsglSetSwapInteval(c.data.native, &interval);
    // With neither a surface nor a pixel buffer given, the swap goes to the context's own pbuffer.
    nsglSwapBuffers(c.data.native);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GuiGlContext, RefusedCreationReportsAndAnswersError)
{
    tzl_gl_context_data data;
    tzl_gl_context_data_init(&data);
    EXPECT_EQ(tzl_gl_context_docreate(nullptr, nullptr), 0x494E5650);
    // Freshly initialised data has no native pixel format, so creation is refused before GLX is
    // asked, and the native pointer stays null.
    EXPECT_EQ(tzl_gl_context_docreate(&data, nullptr), 0x45524F52);
    EXPECT_EQ(data.native, nullptr);
}

TEST(GuiGlEntryPoints, LookedUpInLibGLAndMissingOnesReported)
{
    ConsoleCapture console;
    EXPECT_NE(nsglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_TRUE(console.texts().empty());
    // The lookup uses dlsym on libGL, which gives null for a name the library does not export; the
    // name is then posted to the console.
    EXPECT_EQ(nsglGetProcAddress("glNoSuchEntryPointAnywhere"), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"glNoSuchEntryPointAnywhere: NULL"});
}

}  // namespace
