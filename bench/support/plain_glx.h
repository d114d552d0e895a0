// A plain GLX program beside the bundle's, for the GL benchmarks to time against: its own
// context on a 1 x 1 pbuffer, drawing into a framebuffer object of the given size with
// RGBA8 colour and 16-bit depth, and the viewport set to it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace ruvbench {

// Builds an offscreen GL target in its constructor and takes it down in its destructor. The
// constructor returns at the first GLX step that fails, leaving the later handles at zero, so
// ready() has to be asked before drawing. GL calls act on the current context, so after another
// context has been current, make_current() comes before ready() or any drawing. The framebuffer
// binding and viewport are state of this context and come back with it.
struct PlainGlx {
    Display *display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    // buffers[0] holds colour and buffers[1] depth. A nonzero fbo also tells that the function
    // pointers below were loaded.
    GLuint fbo = 0, buffers[2] = {0, 0};
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    // F is deduced from the member passed in, so each pointer is cast to its own type.
    template <typename F>
    void load(F &fn, const char *name)
    {
        fn = reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte *>(name)));
    }

    PlainGlx(long width, long height)
    {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        // Name and value pairs ended by None. No depth size is asked for, because depth comes from
        // a renderbuffer.
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count < 1) return;
        // One pixel is enough: the pbuffer only gives the context a drawable to be current on.
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        pbuffer = glXCreatePbuffer(display, configs[0], size);
        // The null share list keeps this context's objects apart from those of other contexts.
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) return;
        load(genFramebuffers, "glGenFramebuffers");
        load(deleteFramebuffers, "glDeleteFramebuffers");
        load(bindFramebuffer, "glBindFramebuffer");
        load(genRenderbuffers, "glGenRenderbuffers");
        load(deleteRenderbuffers, "glDeleteRenderbuffers");
        load(bindRenderbuffer, "glBindRenderbuffer");
        load(renderbufferStorage, "glRenderbufferStorage");
        load(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(checkFramebufferStatus, "glCheckFramebufferStatus");
        genFramebuffers(1, &fbo);
        bindFramebuffer(GL_FRAMEBUFFER, fbo);
        genRenderbuffers(2, buffers);
        // Storage goes to the renderbuffer bound at that moment, so each bind must precede its
        // storage call.
        bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)width, (GLsizei)height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, (GLsizei)width, (GLsizei)height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        // A new context's viewport takes the size of its first drawable, here 1 x 1, so it must be
        // set to the framebuffer's size.
        glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    }
    ~PlainGlx()
    {
        // Deleting GL names needs a current context, so this precedes the release below.
        if (fbo) {
            deleteFramebuffers(1, &fbo);
            deleteRenderbuffers(2, buffers);
        }
        if (display) glXMakeContextCurrent(display, None, None, nullptr);
        if (context) glXDestroyContext(display, context);
        if (pbuffer) glXDestroyPbuffer(display, pbuffer);
        if (display) XCloseDisplay(display);
    }
    // Back to the plain program's context after another one drew.
    void make_current() { glXMakeContextCurrent(display, pbuffer, pbuffer, context); }
    // Testing fbo first keeps the null function pointer from being called when the constructor
    // stopped early.
    bool ready() const { return fbo && checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
};

}  // namespace ruvbench
