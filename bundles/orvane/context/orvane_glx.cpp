// The platform GL layer on GLX: native pixel formats are frame-buffer configurations
// chosen from our attribute lists, native contexts are GLX contexts drawing into a
// 1 x 1 pbuffer of their own until they are given a view: then they draw into a child
// X window of that view (the GL surface), placed by the context's rectangle. Entry
// points come from the dynamic loader.
#include <GL/glx.h>
#include <GL/glxext.h>
#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/post.h"
#include "tzl_glcontext.h"

#ifndef GLX_RENDERER_ACCELERATED_MESA
#define GLX_RENDERER_ACCELERATED_MESA 0x8186
#endif
#ifndef GLX_RGBA_FLOAT_BIT_ARB
#define GLX_RGBA_FLOAT_BIT_ARB 0x00000004
#define GLX_RGBA_FLOAT_TYPE_ARB 0x20B9
#endif

struct _nsgl_pixelformat {
    Display *display;
    GLXFBConfig config;
    bool floatColor;
    bool software;
};

struct _nsgl_context {
    Display *display;
    GLXContext context;
    GLXPbuffer drawable;
    GLXFBConfig config;
    // The view given to the context and the surface made in it; 0 until attached.
    Window view;
    Window surface;
    int32_t swapInterval;
    // The driver's own record of this context, seen while it was current (below).
    void *driverContext;
    // A pixel buffer given to the context to draw into in place of its own pbuffer
    // (pbuffer capture); 0 when none.
    GLXPbuffer pixelBuffer;
    // The drawable the context was last made current with here.
    GLXDrawable currentDrawable;
};

struct _nsgl_pbuffer {
    Display *display;
    GLXPbuffer drawable;
    long width;
    long height;
};

namespace {

// One connection for the process: every context shares it, so objects can be shared
// between them and a context made current stays valid for the process's life.
Display *processDisplay()
{
    static Display *display = XOpenDisplay(nullptr);
    return display;
}

// Whether the server's renderer is a hardware one. Asked through the renderer query
// of Mesa; without that query nothing can be called accelerated.
bool rendererAccelerated(Display *display)
{
    using QueryFn = Bool (*)(Display *, int, int, int, unsigned int *);
    auto query = reinterpret_cast<QueryFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXQueryRendererIntegerMESA")));
    const char *extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!query || !extensions || !std::strstr(extensions, "GLX_MESA_query_renderer")) return false;
    unsigned int accelerated = 0;
    if (!query(display, DefaultScreen(display), 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated)) return false;
    return accelerated != 0;
}

// X errors while making contexts would end the process through the default handler;
// they are caught here and turn into a refusal.
int g_xErrors = 0;
int trapXError(Display *, XErrorEvent *)
{
    ++g_xErrors;
    return 0;
}

class XErrorTrap {
public:
    explicit XErrorTrap(Display *display) : display_(display)
    {
        XSync(display_, False);
        g_xErrors = 0;
        previous_ = XSetErrorHandler(trapXError);
    }
    ~XErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    bool failed()
    {
        XSync(display_, False);
        return g_xErrors != 0;
    }

private:
    Display *display_;
    int (*previous_)(Display *, XErrorEvent *) = nullptr;
};

bool takesValue(uint32_t code)
{
    switch (code) {
        case 7:
        case 8:
        case 11:
        case 12:
        case 13:
        case 55:
        case 56:
            return true;
        default:
            return false;
    }
}

// GLX's own current-context query goes through the dispatch library, which checks for
// a fork with a system call at every query: far too slow for the table selection made
// before every GL call through the entry-point table. Mesa keeps the current context of
// each thread where its GL library reads it; with the driver's record of our context
// taken when we made it current, comparing the two answers the same question at the
// cost of a thread-local read.
using DriverContextFn = void *(*)();
DriverContextFn driverCurrent()
{
    static DriverContextFn fn = [] {
        void *library = dlopen("libglapi.so.0", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<DriverContextFn>(dlsym(library, "_glapi_get_context")) : nullptr;
    }();
    return fn;
}

}  // namespace

extern "C" {

nsgl_pixelformat *nsglChoosePixelFormat(uint32_t *, const uint32_t *list)
{
    Display *display = processDisplay();
    if (!display || !list) return nullptr;
    int drawableBits = GLX_PBUFFER_BIT;
    int colorBits = -1, alpha = -1, depth = -1, stencil = -1, aux = -1;
    int sampleBuffers = -1, samples = -1;
    bool floatColor = false, doubleBuffer = false, stereo = false, accelerated = false;
    for (const uint32_t *at = list; *at; ++at) {
        uint32_t code = *at;
        int value = 0;
        if (takesValue(code)) {
            if (!at[1]) return nullptr;  // a value is missing: the list is cut short
            value = static_cast<int>(*++at);
        }
        switch (code) {
            case 5:
                doubleBuffer = true;
                break;
            case 6:
                stereo = true;
                break;
            case 7:
                aux = value;
                break;
            case 8:
                colorBits = value;
                break;
            case 11:
                alpha = value;
                break;
            case 12:
                depth = value;
                break;
            case 13:
                stencil = value;
                break;
            case 55:
                sampleBuffers = value;
                break;
            case 56:
                samples = value;
                break;
            case 58:
                floatColor = true;
                break;
            case 73:
                accelerated = true;
                break;
            case 80:
                drawableBits = GLX_WINDOW_BIT | GLX_PBUFFER_BIT;
                break;
            case 90:
                drawableBits = GLX_PBUFFER_BIT;
                break;
            default:
                break;  // full screen, multisample, no recovery: nothing to ask GLX
        }
    }
    bool software = !rendererAccelerated(display);
    if (accelerated && software) return nullptr;

    std::vector<int> attributes = {GLX_DRAWABLE_TYPE, drawableBits, GLX_RENDER_TYPE,
                                   floatColor ? GLX_RGBA_FLOAT_BIT_ARB : GLX_RGBA_BIT};
    auto ask = [&](int name, int value) {
        if (value >= 0) attributes.insert(attributes.end(), {name, value});
    };
    // The colour size counts red, green, blue and alpha alike: 32 asks 8 bits a component.
    int component = colorBits > 0 ? colorBits / 4 : -1;
    ask(GLX_RED_SIZE, component);
    ask(GLX_GREEN_SIZE, component);
    ask(GLX_BLUE_SIZE, component);
    ask(GLX_ALPHA_SIZE, alpha);
    ask(GLX_DEPTH_SIZE, depth);
    ask(GLX_STENCIL_SIZE, stencil);
    ask(GLX_AUX_BUFFERS, aux);
    ask(GLX_SAMPLE_BUFFERS, sampleBuffers);
    ask(GLX_SAMPLES, samples);
    if (doubleBuffer) ask(GLX_DOUBLEBUFFER, True);
    if (stereo) ask(GLX_STEREO, True);
    attributes.push_back(None);

    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes.data(), &count);
    if (!configs) return nullptr;
    GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    if (!config) return nullptr;
    return new nsgl_pixelformat{display, config, floatColor, software};
}

void nsglDestroyPixelFormat(nsgl_pixelformat *pf)
{
    delete pf;
}

long nsglPixelFormatIsSoftware(const nsgl_pixelformat *pf)
{
    return pf && pf->software;
}

long tzl_gl_context_docreate(tzl_gl_context_data *data, tzl_gl_context *share)
{
    if (!data) return TZL_ERR_INVALID_PTR;
    nsgl_pixelformat *pf = data->native_pixelformat;
    nsgl_context *made = nullptr;
    if (pf) {
        XErrorTrap trap(pf->display);
        GLXContext shareWith = share && share->native ? share->native->context : nullptr;
        GLXContext context =
            glXCreateNewContext(pf->display, pf->config,
                                pf->floatColor ? GLX_RGBA_FLOAT_TYPE_ARB : GLX_RGBA_TYPE, shareWith, True);
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        GLXPbuffer drawable = context ? glXCreatePbuffer(pf->display, pf->config, size) : 0;
        if (trap.failed() || !context || !drawable) {
            if (drawable) glXDestroyPbuffer(pf->display, drawable);
            if (context) glXDestroyContext(pf->display, context);
        } else {
            made = new nsgl_context{pf->display, context, drawable, pf->config, 0, 0, 1, nullptr, 0, 0};
        }
    }
    if (!made) {
        tzl_gl_report_error("tzl.gl.context: error creating context");
        return TZL_ERR_GENERIC;
    }
    data->native = made;
    return TZL_ERR_NONE;
}

namespace {

// Where the context draws: its surface once it has one, else a pixel buffer it was
// given, else its own pbuffer.
GLXDrawable target(const nsgl_context *native)
{
    if (native->surface) return native->surface;
    return native->pixelBuffer ? native->pixelBuffer : native->drawable;
}

void destroySurface(nsgl_context *native)
{
    if (!native->surface) return;
    // The view may have gone first, taking its children with it.
    XErrorTrap trap(native->display);
    XDestroyWindow(native->display, native->surface);
    trap.failed();
    native->surface = 0;
    native->view = 0;
}

}  // namespace

void nsglDestroyContext(nsgl_context *native)
{
    if (!native) return;
    if (glXGetCurrentContext() == native->context)
        glXMakeContextCurrent(native->display, None, None, nullptr);
    destroySurface(native);
    glXDestroyPbuffer(native->display, native->drawable);
    glXDestroyContext(native->display, native->context);
    delete native;
}

void nsglSetCurrentContext(nsgl_context *native)
{
    if (!native) return;
    GLXDrawable drawable = target(native);
    // Taking up the context the thread already has costs a trip through GLX and the
    // kernel on every frame. The driver's record answers whether it is current without
    // one (GLX's own queries make a system call each); every place that makes a context
    // current uses its drawable of the moment.
    DriverContextFn current = driverCurrent();
    if (current && native->driverContext && current() == native->driverContext &&
        native->currentDrawable == drawable)
        return;
    if (!glXMakeContextCurrent(native->display, drawable, drawable, native->context)) return;
    native->currentDrawable = drawable;
    if (current && !native->driverContext) native->driverContext = current();
}

long nsglIsCurrentContext(const nsgl_context *native)
{
    if (!native) return 0;
    DriverContextFn current = driverCurrent();
    if (current && native->driverContext) return current() == native->driverContext;
    return glXGetCurrentContext() == native->context;
}

void *nsglGetCurrentContext(void)
{
    return glXGetCurrentContext();
}

void *nsglNativeHandle(const nsgl_context *native)
{
    return native ? native->context : nullptr;
}

// A pbuffer never moves nor changes size; a surface that did is taken up again, so
// that the driver reads its new geometry.
void nsglUpdateContext(nsgl_context *native)
{
    if (!native || !native->surface) return;
    XSync(native->display, False);
    if (glXGetCurrentContext() == native->context &&
        glXMakeContextCurrent(native->display, native->surface, native->surface, native->context))
        native->currentDrawable = native->surface;
}

void nsglSwapBuffers(nsgl_context *native)
{
    if (native) glXSwapBuffers(native->display, target(native));
}

// The virtual server has no swap control: the interval is kept and otherwise ignored.
void nsglSetSwapInteval(nsgl_context *native, const int32_t *value)
{
    if (native && value) native->swapInterval = *value;
}

// The rectangle counts from the view's bottom left corner, as GL does; X counts from
// the top left.
void nsglSetRect(nsgl_context *native, const void *rect)
{
    if (!native || !native->surface || !rect) return;
    const auto *r = static_cast<const int32_t *>(rect);
    XErrorTrap trap(native->display);
    XWindowAttributes parent{};
    if (!XGetWindowAttributes(native->display, native->view, &parent)) return;
    const int width = std::max(1, static_cast<int>(r[2]));
    const int height = std::max(1, static_cast<int>(r[3]));
    XMoveResizeWindow(native->display, native->surface, r[0], parent.height - r[1] - height,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    trap.failed();
}

long nsglSetView(nsgl_context *native, void *view)
{
    if (!native) return TZL_ERR_INVALID_PTR;
    const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(view));
    if (parent == native->view && native->surface) return TZL_ERR_NONE;
    const bool wasCurrent = glXGetCurrentContext() == native->context;
    if (wasCurrent) glXMakeContextCurrent(native->display, None, None, nullptr);
    destroySurface(native);
    if (!parent) return TZL_ERR_NONE;

    XErrorTrap trap(native->display);
    XWindowAttributes attributes{};
    XVisualInfo *visual = glXGetVisualFromFBConfig(native->display, native->config);
    if (!visual || !XGetWindowAttributes(native->display, parent, &attributes)) {
        if (visual) XFree(visual);
        trap.failed();
        return TZL_ERR_GENERIC;
    }
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(native->display, parent, visual->visual, AllocNone);
    set.background_pixel = 0;
    set.border_pixel = 0;
    set.event_mask = 0;  // input goes to the view underneath
    Window surface =
        XCreateWindow(native->display, parent, 0, 0, std::max(1, attributes.width),
                      std::max(1, attributes.height), 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &set);
    XFree(visual);
    if (surface) XMapWindow(native->display, surface);
    if (trap.failed() || !surface) return TZL_ERR_GENERIC;
    native->view = parent;
    native->surface = surface;
    if (wasCurrent && glXMakeContextCurrent(native->display, surface, surface, native->context))
        native->currentDrawable = surface;
    return TZL_ERR_NONE;
}

void *nsglGetView(const nsgl_context *native)
{
    return native ? reinterpret_cast<void *>(static_cast<uintptr_t>(native->view)) : nullptr;
}

unsigned long nsglGetSurface(const nsgl_context *native)
{
    return native ? native->surface : 0;
}

long nsglWindowExists(void *window)
{
    Display *display = processDisplay();
    const Window id = static_cast<Window>(reinterpret_cast<uintptr_t>(window));
    if (!display || !id) return 0;
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, id, &attributes) != 0;
    return !trap.failed() && known;
}

void *nsglGetProcAddress(const char *name)
{
    if (!name) return nullptr;
    // Asked of libGL itself: its own lookup answers any name, known or not.
    static void *library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    void *address = library ? dlsym(library, name) : nullptr;
    if (!address) object_error(nullptr, "%s: NULL", name);
    return address;
}

long nsglHasPbuffers(void)
{
    Display *display = processDisplay();
    int major = 0, minor = 0;
    if (!display || !glXQueryVersion(display, &major, &minor)) return 0;
    return major > 1 || (major == 1 && minor >= 3);
}

long nsglGetVirtualScreen(const nsgl_context *native)
{
    return native ? DefaultScreen(native->display) : -1;
}

long nsglDescribeContextPixelFormat(const nsgl_context *native, uint32_t attribute, long)
{
    if (!native || !native->config) return 0;
    int name = 0;
    switch (attribute) {
        case 12:
            name = GLX_DEPTH_SIZE;
            break;
        case 13:
            name = GLX_STENCIL_SIZE;
            break;
        default:
            return 0;
    }
    int value = 0;
    if (glXGetFBConfigAttrib(native->display, native->config, name, &value) != Success) return 0;
    return value;
}

long nsglCopyContext(const nsgl_context *source, nsgl_context *destination, unsigned long mask)
{
    if (!source || !destination) return TZL_ERR_INVALID_PTR;
    // Drivers that cannot copy state refuse with an X error; the copy is then skipped.
    XErrorTrap trap(source->display);
    glXCopyContext(source->display, source->context, destination->context, mask);
    return trap.failed() ? TZL_ERR_GENERIC : TZL_ERR_NONE;
}

nsgl_pbuffer *nsglCreatePBuffer(const nsgl_pixelformat *pf, long, long, long, long width, long height)
{
    // GLX pixel buffers hold colour buffers of their configuration; the texture target,
    // format and mip-map level are the caller's business when it copies out.
    if (!pf || width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return nullptr;
    XErrorTrap trap(pf->display);
    const int size[] = {GLX_PBUFFER_WIDTH, static_cast<int>(width), GLX_PBUFFER_HEIGHT, static_cast<int>(height),
                        GLX_PRESERVED_CONTENTS, True, None};
    GLXPbuffer drawable = glXCreatePbuffer(pf->display, pf->config, size);
    if (trap.failed() || !drawable) {
        if (drawable) glXDestroyPbuffer(pf->display, drawable);
        return nullptr;
    }
    return new nsgl_pbuffer{pf->display, drawable, width, height};
}

void nsglDestroyPBuffer(nsgl_pbuffer *pbuffer)
{
    if (!pbuffer) return;
    glXDestroyPbuffer(pbuffer->display, pbuffer->drawable);
    delete pbuffer;
}

long nsglSetPBuffer(nsgl_context *native, const nsgl_pbuffer *pbuffer, long, long, long)
{
    if (!native) return TZL_ERR_INVALID_PTR;
    const bool wasCurrent = glXGetCurrentContext() == native->context;
    native->pixelBuffer = pbuffer ? pbuffer->drawable : 0;
    if (wasCurrent) {
        const GLXDrawable drawable = target(native);
        if (glXMakeContextCurrent(native->display, drawable, drawable, native->context))
            native->currentDrawable = drawable;
    }
    return TZL_ERR_NONE;
}

unsigned long nsglGetPBufferDrawable(const nsgl_context *native)
{
    return native ? native->pixelBuffer : 0;
}

long getGPUModelVRAM(void)
{
    const char *root = "/sys/bus/pci/devices";
    DIR *dir = opendir(root);
    if (!dir) return 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string base = std::string(root) + "/" + entry->d_name;
        auto readLine = [&](const char *file) {
            char line[64] = {0};
            if (FILE *f = std::fopen((base + "/" + file).c_str(), "r")) {
                if (!std::fgets(line, sizeof line, f)) line[0] = 0;
                std::fclose(f);
            }
            line[std::strcspn(line, "\n")] = 0;
            return std::string(line);
        };
        std::string cls = readLine("class");
        if (cls.rfind("0x03", 0) != 0) continue;
        std::string model = readLine("vendor") + ":" + readLine("device");
        std::printf("%s : Unknown VRAM Size\n", model.c_str());
    }
    closedir(dir);
    return 0;
}

}  // extern "C"
