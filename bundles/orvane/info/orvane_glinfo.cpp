// The GL info object: read-only attributes of the support record and of the GL strings
// of a named destination, single GL limits by enumerant, and the renderer report.
#include "tzl_glinfo.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

#ifndef GLX_RENDERER_DEVICE_ID_MESA
// Fallback values for a glxext.h that lacks the Mesa renderer query names. The guard tests the
// first name alone, so the three stand or fall together.
#define GLX_RENDERER_DEVICE_ID_MESA 0x8184
#define GLX_RENDERER_ACCELERATED_MESA 0x8186
#define GLX_RENDERER_VIDEO_MEMORY_MESA 0x8187
#endif

namespace {

// Null until tzl_gl_info_init has registered the class; tzl_gl_info_new gives null as long as it
// is.
t_tzl_class *g_info_class = nullptr;

symbol *sym(const char *text)
{
    return gensym(text);
}

// Casts a typed function to the generic method pointer. The compiler no longer checks the
// signature after this, so the argument types named at registration have to agree with the
// function by hand.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// What "glget" answers for a limit.
enum class Kind { Int1, Int2, Float1 };

// One row of the limit table: the name is the key in the report, the enumerant is what "glget" is
// asked with, and the kind picks the GL getter and the number of atoms answered.
struct Limit {
    const char *name;
    GLenum enumerant;
    Kind kind;
};

// The group's name becomes the key of its own dictionary under "OpenGL Limits".
struct LimitGroup {
    const char *name;
    std::vector<Limit> limits;
};

const std::vector<LimitGroup> &limit_groups()
{
    // Built once, on the first call, and never changed afterwards, so the Limit pointers handed
    // out by find_limit stay valid. The order matters: glstatus_build_enum_dictionary takes a
    // position in this list as its group number, 0 for "Framebuffers" up to 4 for "Shaders".
    static const std::vector<LimitGroup> groups = {
        {"Framebuffers",
         {{"MAX_COLOR_ATTACHMENTS_EXT", 0x8CDF, Kind::Int1},
          {"MAX_RENDERBUFFER_SIZE_EXT", 0x84E8, Kind::Int1},
          {"MAX_VIEWPORT_DIMS", 0x0D3A, Kind::Int2},
          {"MAX_DRAW_BUFFERS_ARB", 0x8824, Kind::Int1},
          {"MIN_PBUFFER_VIEWPORT_DIMS_APPLE", 0x8A10, Kind::Int2},
          {"SUBPIXEL_BITS", 0x0D50, Kind::Int1}}},
        {"Points and Lines",
         {{"ALIASED_LINE_WIDTH_RANGE", 0x846E, Kind::Int2},
          {"ALIASED_POINT_SIZE_RANGE", 0x846D, Kind::Int2},
          {"SMOOTH_LINE_WIDTH_GRANULARITY", 0x0B23, Kind::Float1},
          {"SMOOTH_LINE_WIDTH_RANGE", 0x0B22, Kind::Int2},
          {"SMOOTH_POINT_SIZE_GRANULARITY", 0x0B13, Kind::Float1},
          {"SMOOTH_POINT_SIZE_RANGE", 0x0B12, Kind::Int2}}},
        {"Stacks",
         {{"MAX_ATTRIB_STACK_DEPTH", 0x0D35, Kind::Int1},
          {"MAX_CLIENT_ATTRIB_STACK_DEPTH", 0x0D3B, Kind::Int1},
          {"MAX_COLOR_MATRIX_STACK_DEPTH", 0x80B3, Kind::Int1},
          {"MAX_MODELVIEW_STACK_DEPTH", 0x0D36, Kind::Int1},
          {"MAX_NAME_STACK_DEPTH", 0x0D37, Kind::Int1},
          {"MAX_PROGRAM_MATRIX_STACK_DEPTH_ARB", 0x862E, Kind::Int1},
          {"MAX_PROJECTION_STACK_DEPTH", 0x0D38, Kind::Int1},
          {"MAX_TEXTURE_STACK_DEPTH", 0x0D39, Kind::Int1}}},
        {"Textures",
         {{"MAX_3D_TEXTURE_SIZE", 0x8073, Kind::Int1},
          {"MAX_CUBE_MAP_TEXTURE_SIZE", 0x851C, Kind::Int1},
          {"MAX_RECTANGLE_TEXTURE_SIZE_EXT", 0x84F8, Kind::Int1},
          {"MAX_TEXTURE_SIZE", 0x0D33, Kind::Int1},
          {"MAX_TEXTURE_LOD_BIAS", 0x84FD, Kind::Int1},
          {"MAX_TEXTURE_MAX_ANISOTROPY_EXT", 0x84FF, Kind::Int1},
          {"MAX_TEXTURE_UNITS", 0x84E2, Kind::Int1}}},
        {"Shaders",
         {{"MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB", 0x8B4D, Kind::Int1},
          {"MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB", 0x8B49, Kind::Int1},
          {"MAX_TEXTURE_COORDS_ARB", 0x8871, Kind::Int1},
          {"MAX_TEXTURE_IMAGE_UNITS_ARB", 0x8872, Kind::Int1},
          {"MAX_VERTEX_ATTRIBS_ARB", 0x8869, Kind::Int1},
          {"MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB", 0x8B4C, Kind::Int1},
          {"MAX_VERTEX_UNIFORM_COMPONENTS_ARB", 0x8B4A, Kind::Int1}}},
    };
    return groups;
}

const Limit *find_limit(long enumerant)
{
    // The table also acts as the list of what may be asked: an enumerant outside it gives null and
    // never reaches GL. For example 0x0D33 finds MAX_TEXTURE_SIZE with Kind::Int1, so one integer
    // is answered.
    for (const LimitGroup &g : limit_groups())
        for (const Limit &l : g.limits)
            if ((long)l.enumerant == enumerant) return &l;
    return nullptr;
}

// The GL value of a limit as an atom array; null when GL refuses the enumerant (the
// refusal's error is taken off the queue with it).
atomarray *query_limit(const Limit &limit)
{
    // Two atoms are enough, since the widest kind, Int2, answers a pair.
    atom values[2];
    long count = 0;
    // A float kind keeps fractions such as a granularity of 0.125, which the integer getter would
    // round away.
    if (limit.kind == Kind::Float1) {
        GLfloat f[4] = {};
        glGetFloatv(limit.enumerant, f);
        atom_setfloat(&values[0], f[0]);
        count = 1;
    } else {
        // Zero-filled and larger than needed, so values GL does not write read as 0 and a pair has
        // room.
        GLint v[4] = {};
        glGetIntegerv(limit.enumerant, v);
        // MAX_VIEWPORT_DIMS, an Int2, answers width and height as two atoms; MAX_TEXTURE_SIZE, an
        // Int1, answers v[0] alone.
        count = limit.kind == Kind::Int2 ? 2 : 1;
        for (long i = 0; i < count; ++i) atom_setlong(&values[i], v[i]);
    }
    if (glGetError() != GL_NO_ERROR) return nullptr;
    return atomarray_new(count, values);
}

// The GL string an attribute of that name reads.
const char *gl_string(symbol *name)
{
    // Symbols are compared by pointer, which relies on gensym giving the same symbol for the same
    // text. The names here must match the attribute names registered in tzl_gl_info_init; any
    // other name gives null.
    if (name == sym("vendor")) return tzl_gl_get_vendor();
    if (name == sym("renderer")) return tzl_gl_get_renderer();
    if (name == sym("version")) return tzl_gl_get_version();
    if (name == sym("glu_version")) return tzl_gl_get_glu_version();
    if (name == sym("glsl_version")) return tzl_gl_get_glsl_version();
    return nullptr;
}

// One atom for a getter: the caller's when it gave one, else a new one.
atom *one_atom(long *count, atom **atoms)
{
    // Both a count and an array are needed to use the caller's memory. A caller with room for 3
    // atoms gets its first one filled and the count set to 1.
    if (!*count || !*atoms) {
        *atoms = static_cast<atom *>(tzl_getbytes((long)sizeof(atom)));
        // On failure the count is zeroed too, so the caller does not read atoms that are not
        // there.
        if (!*atoms) {
            *count = 0;
            return nullptr;
        }
    }
    *count = 1;
    return *atoms;
}

// The attribute object itself says which attribute is being read, which lets one getter serve many
// attributes.
symbol *attr_name(void *attr)
{
    return static_cast<symbol *>(tzl_object_method(attr, sym("getname")));
}

// Methods as the class calls them.
void *m_setup(tzl_gl_info *x, symbol *, long, atom *)
{
    // The error code is dropped here, so a message sender cannot tell a failed setup from a good
    // one.
    tzl_gl_info_setup(x);
    return nullptr;
}
void *m_disable(tzl_gl_info *x, symbol *, long, atom *)
{
    tzl_gl_info_disable(x);
    return nullptr;
}

// The renderer report ------------------------------------------------------------

using QueryCurrentFn = Bool (*)(int attribute, unsigned int *value);
using QueryFn = Bool (*)(Display *, int screen, int renderer, int attribute, unsigned int *value);

template <typename Fn>
Fn glx_proc(const char *name)
{
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name)));
}

// What the frame-buffer configurations of a screen offer, as renderer properties.
struct ScreenModes {
    long buffer_modes = 0;  // 1 single, 2 double, 4 mono, 8 stereo
    long color_modes = 0;   // bit n: a colour buffer of n bits
    long accum_modes = 0;   // bit n: an accumulation buffer of n bits
    long depth_modes = 0;   // bit n: a depth buffer of n bits
    long stencil_modes = 0;  // bit n: a stencil buffer of n bits
    // The maxima are taken one by one over the RGBA configurations, so no single configuration
    // need reach all of them.
    long max_aux = 0;
    long max_sample_buffers = 0;
    long max_samples = 0;
    // Set to 1 as soon as one RGBA configuration can draw to a pbuffer; window does the same for
    // windows.
    long offscreen = 0;
    long window = 0;
};

long bit(int n)
{
    // A size of 24 gives 1 << 24, or 16777216, and a size of 0 gives 1, so "no such buffer" is a
    // mode of its own. Sizes outside 0 to 62 give 0, which keeps the shift clear of the sign bit
    // of a 64-bit long.
    return n >= 0 && n < 63 ? (1L << n) : 0;
}

ScreenModes screen_modes(Display *display, int screen)
{
    ScreenModes m;
    int count = 0;
    GLXFBConfig *configs = glXGetFBConfigs(display, screen, &count);
    // Merges the configurations into one summary. With no configurations the count stays 0 and so
    // does every field.
    for (int i = 0; i < count; ++i) {
        auto get = [&](int attribute) {
            // Stays 0 when GLX refuses the attribute, so a refusal reads as "not offered".
            int v = 0;
            glXGetFBConfigAttrib(display, configs[i], attribute, &v);
            return v;
        };
        // Colour-index configurations are left out of the modes and the maxima alike.
        if (!(get(GLX_RENDER_TYPE) & GLX_RGBA_BIT)) continue;
        // The bits add up over the configurations: a screen with single and double buffered ones,
        // none of them stereo, ends with 1 | 2 | 4 = 7.
        m.buffer_modes |= get(GLX_DOUBLEBUFFER) ? 2 : 1;
        m.buffer_modes |= get(GLX_STEREO) ? 8 : 4;
        m.color_modes |= bit(get(GLX_BUFFER_SIZE));
        // The mode is the total over the four channels: 8 bits in each sets bit 32, and a
        // configuration without an accumulation buffer sets bit 0.
        m.accum_modes |= bit(get(GLX_ACCUM_RED_SIZE) + get(GLX_ACCUM_GREEN_SIZE) + get(GLX_ACCUM_BLUE_SIZE) +
                             get(GLX_ACCUM_ALPHA_SIZE));
        m.depth_modes |= bit(get(GLX_DEPTH_SIZE));
        m.stencil_modes |= bit(get(GLX_STENCIL_SIZE));
        m.max_aux = std::max<long>(m.max_aux, get(GLX_AUX_BUFFERS));
        m.max_sample_buffers = std::max<long>(m.max_sample_buffers, get(GLX_SAMPLE_BUFFERS));
        m.max_samples = std::max<long>(m.max_samples, get(GLX_SAMPLES));
        const int drawables = get(GLX_DRAWABLE_TYPE);
        if (drawables & GLX_PBUFFER_BIT) m.offscreen = 1;
        if (drawables & GLX_WINDOW_BIT) m.window = 1;
    }
    // Frees the array that GLX allocated; the configurations it lists belong to the display.
    if (configs) XFree(configs);
    return m;
}

// A context of its own for one renderer, current while the object lives.
class RendererContext {
public:
    // Each step depends on the one before it, and a failure leaves the later handles null instead
    // of being reported. Check current() before making GL calls.
    RendererContext()
    {
        tzl_gl_context_data_init(&data_);
        data_.pixelformat = tzl_gl_pixelformat_new();
        // Colour size 24, double buffered. GLX has no choice of renderer in a pixel
        // format: the screen's own renderer drives the context.
        const uint32_t attributes[] = {8, 24, 5, 0};
        // The list ends with the 0. The call also fills in data_.display.
        data_.native_pixelformat = tzl_gl_pixelformat_create_native_from_attributes(attributes, &data_.display);
        if (data_.native_pixelformat) tzl_gl_context_docreate(&data_, nullptr);
        if (data_.native) nsglSetCurrentContext(data_.native);
    }
    // Tears down in the reverse order of creation: the context is released, then destroyed, and
    // the pixel formats go last. A GLX context destroyed while current would live on until
    // released.
    ~RendererContext()
    {
        // No native context stays current.
        if (Display *display = glXGetCurrentDisplay()) glXMakeContextCurrent(display, None, None, nullptr);
        if (data_.native) nsglDestroyContext(data_.native);
        if (data_.native_pixelformat) tzl_gl_pixelformat_destroy_native(data_.native_pixelformat);
        tzl_gl_pixelformat_free(data_.pixelformat);
    }
    // A copy would destroy the same native handles a second time.
    RendererContext(const RendererContext &) = delete;
    RendererContext &operator=(const RendererContext &) = delete;

    // True only if the context was created and also became current, which covers a failure in any
    // step of the constructor.
    bool current() const { return data_.native && nsglIsCurrentContext(data_.native); }

private:
    tzl_gl_context_data data_{};
};

symbol *string_symbol(const char *text)
{
    // A null string, such as gl_string gives for a name it does not know, becomes the empty
    // symbol.
    return sym(text ? text : "");
}

// The dictionary of the renderer whose context is current.
dictionary *renderer_dictionary(tzl_gl_info *info, Display *display, int screen, long display_index,
                                unsigned int id)
{
    // The strings, the Mesa query and the limits below all read the current context, so the caller
    // must keep its RendererContext alive until this returns.
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, sym("Vendor Name"), string_symbol(tzl_gl_get_vendor()));
    dictionary_appendsym(d, sym("Version"), string_symbol(tzl_gl_get_version()));
    dictionary_appendsym(d, sym("GLSL Version"), string_symbol(tzl_gl_get_glsl_version()));

    auto current = glx_proc<QueryCurrentFn>("glXQueryCurrentRendererIntegerMESA");
    // Gives 0 both when the driver has no such function and when it refuses the attribute.
    auto mesa = [&](int attribute) -> long {
        unsigned int v = 0;
        return current && current(attribute, &v) ? (long)v : 0;
    };
    const ScreenModes modes = screen_modes(display, screen);
    const long memory = mesa(GLX_RENDERER_VIDEO_MEMORY_MESA);
    // OpenGL 2.0 made vertex and fragment shaders part of the core, so one version test answers
    // both of the GPU properties below.
    const long shaders = tzl_gl_is_min_version(2, 0, 0);
    // Mixes queried values with fixed ones. An entry added here is written out by the loop below
    // without further work. DisplayMask has one bit per screen: screen 0 gives 1, screen 2 gives
    // 4.
    const struct {
        const char *name;
        long value;
    } properties[] = {
        {"OffScreen", modes.offscreen},
        {"FullScreen", 0},
        {"RendererID", (long)id},
        {"Accelerated", mesa(GLX_RENDERER_ACCELERATED_MESA)},
        {"Robust", 0},
        {"BackingStore", 0},
        {"Safe", 1},
        {"Window", modes.window},
        {"MultiScreen", ScreenCount(display) > 1 ? 1 : 0},
        {"Compliant", 1},
        {"DisplayMask", bit((int)display_index)},
        {"BufferModes", modes.buffer_modes},
        {"ColorModes", modes.color_modes},
        {"AccumModes", modes.accum_modes},
        {"DepthModes", modes.depth_modes},
        {"StencilModes", modes.stencil_modes},
        {"MaxAuxBuffers", modes.max_aux},
        {"MaxSampleBuffers", modes.max_sample_buffers},
        {"MaxSamples", modes.max_samples},
        {"SampleModes", modes.max_sample_buffers ? 1 : 0},
        {"SampleAlpha", 0},
        {"VideoMemory", memory},
        {"TextureMemory", memory},
        {"GPUVertProcCapable", shaders},
        {"GPUFragProcCapable", shaders},
        {"Online", 1},
    };
    dictionary *props = dictionary_new();
    for (const auto &p : properties) dictionary_appendlong(props, sym(p.name), p.value);
    dictionary_appenddictionary(d, sym("Renderer Properties"), (object *)props);

    // The object's support record is filled anew from this renderer's extension string, so support
    // attributes read from here on describe this renderer.
    info->support = tzl_gl_support_new();
    tzl_gl_support_init(info->support, tzl_gl_get_extensions());
    tzl_gl_info_append_opengl_limits(info, d);
    return d;
}

}  // namespace

extern "C" {

// Methods and attributes are added before the class is registered, and g_info_class is set last,
// once the class is complete.
long tzl_gl_info_init(void)
{
    t_tzl_class *c = tzl_class_new("tzl_gl_info", M(tzl_gl_info_new), M(tzl_gl_info_free),
                                   (long)sizeof(tzl_gl_info), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_class_addmethod(c, M(m_setup), "setup", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, M(m_disable), "disable", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, M(tzl_gl_info_query_renderers), "query_renderers", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, M(tzl_gl_info_glget), "glget", (long)TZL_METHOD_TYPED_ANSWER, 0L);

    const long readonly = 0x8040202;
// Expands once per support field. The field's own spelling becomes the attribute name, and
// tzl_gl_info_getattr_support later looks the value up by that same name.
#define TZL_GL_INFO_SUPPORT_ATTR(field)                                                                \
    if (void *attr = tzl_object_new(sym("tzl_attr_offset"), sym(#field), sym("long"), readonly,         \
                                    M(tzl_gl_info_getattr_support), nullptr, 0L))                     \
        tzl_class_addattr(c, attr);
// The field list takes two macros; entries passed to this one get no attribute.
#define TZL_GL_INFO_SKIP(field)
    TZL_GL_SUPPORT_FIELDS(TZL_GL_INFO_SUPPORT_ATTR, TZL_GL_INFO_SKIP)
#undef TZL_GL_INFO_SUPPORT_ATTR
#undef TZL_GL_INFO_SKIP
    for (const char *name : {"vendor", "renderer", "version", "glu_version", "glsl_version"}) {
        // These five names are the ones gl_string knows; a name added here needs a line there, or
        // it reads as the empty symbol.
        if (void *attr = tzl_object_new(sym("tzl_attr_offset"), sym(name), sym("symbol"), readonly,
                                        M(tzl_gl_info_getattr_gl), nullptr, 0L))
            tzl_class_addattr(c, attr);
    }
    tzl_class_register(c);
    g_info_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_info *tzl_gl_info_new(symbol *name)
{
    auto *x = g_info_class ? static_cast<tzl_gl_info *>(tzl_object_alloc(g_info_class)) : nullptr;
    if (!x) return nullptr;
    // Only the name is kept. The destination is looked up again at each use, so it may be created
    // after this object.
    x->name = name ? name : sym("");
    // Gives the support attributes a record to read before any setup has run.
    x->support = tzl_gl_support_new();
    x->saved_context = nullptr;
    return x;
}

void tzl_gl_info_free(tzl_gl_info *info)
{
    if (info) info->support = nullptr;
}

// Pairs with tzl_gl_info_disable: on success the destination's context is left current until
// disable puts the earlier one back.
long tzl_gl_info_setup(tzl_gl_info *info)
{
    if (!info) return TZL_ERR_INVALID_PTR;
    void *destination = tzl_object_findregistered(info->name);
    if (!destination) return TZL_ERR_GENERIC;
    // Has to come before make_current, which replaces the context to be remembered.
    info->saved_context = tzl_gl_get_context();
    tzl_object_method(destination, sym("make_current"));
    // Read after make_current because the extension string belongs to the current context. Without
    // one the previous support record stays in place.
    const char *extensions = tzl_gl_get_extensions();
    if (!extensions) return TZL_ERR_GENERIC;
    info->support = tzl_gl_support_new();
    tzl_gl_support_init(info->support, extensions);
    return TZL_ERR_NONE;
}

long tzl_gl_info_disable(tzl_gl_info *info)
{
    // Puts back what the last setup saved; before any setup that is null.
    if (info) tzl_gl_set_context(info->saved_context);
    return TZL_ERR_NONE;
}

ruv_err tzl_gl_info_getattr_support(tzl_gl_info *info, void *attr, long *count, atom **atoms)
{
    atom *a = one_atom(count, atoms);
    if (!a) return TZL_ERR_OUT_OF_MEMORY;
    // Reads the stored record, so no context is switched and the value is as old as the last fill.
    // Without a record the answer is 0.
    atom_setlong(a, info && info->support ? tzl_gl_support_field_value(info->support, attr_name(attr)) : 0);
    return TZL_ERR_NONE;
}

ruv_err tzl_gl_info_getattr_gl(tzl_gl_info *info, void *attr, long *count, atom **atoms)
{
    atom *a = one_atom(count, atoms);
    if (!a) return TZL_ERR_OUT_OF_MEMORY;
    // The answer when the destination does not exist; the read itself still succeeds.
    symbol *value = sym("");
    void *destination = info ? tzl_object_findregistered(info->name) : nullptr;
    if (destination) {
        // Unlike setup, this switches contexts just for the one read. The string has to be fetched
        // between make_current and the restore, as it comes from whichever context is current.
        tzl_gl_context *saved = tzl_gl_get_context();
        tzl_object_method(destination, sym("make_current"));
        value = string_symbol(gl_string(attr_name(attr)));
        tzl_gl_set_context(saved);
    }
    atom_setsym(a, value);
    return TZL_ERR_NONE;
}

// Answers from the context that is current, not from the object's named destination, so a caller
// wanting that one runs setup first. A failure leaves the result atom as it was.
void *tzl_gl_info_glget(tzl_gl_info *, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || !argv) return nullptr;
    if (argc == 2) {
        // Two arguments: the second is read, nothing is answered.
        (void)atom_getlong(&argv[1]);
        return nullptr;
    }
    const Limit *limit = find_limit(atom_getlong(&argv[0]));
    // An enumerant outside the limit table ends here, with the result untouched.
    if (!limit || !result) return nullptr;
    if (atomarray *values = query_limit(*limit)) atom_setobj(result, values);
    return nullptr;
}

dictionary *glstatus_build_enum_dictionary(tzl_gl_info *info, long group)
{
    const auto &groups = limit_groups();
    // With five groups the valid numbers are 0 to 4.
    if (group < 0 || group >= (long)groups.size()) return nullptr;
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    for (const Limit &limit : groups[(size_t)group].limits) {
        atom arg, answer;
        atom_setlong(&arg, (long)limit.enumerant);
        // Cleared first because glget leaves the atom alone when GL refuses the limit; the null
        // then shows that nothing was answered, and the limit is left out of the dictionary.
        atom_setobj(&answer, nullptr);
        tzl_gl_info_glget(info, sym("glget"), 1, &arg, &answer);
        if (auto *values = static_cast<object *>(atom_getobj(&answer))) dictionary_appendatomarray(d, sym(limit.name), values);
    }
    return d;
}

// Needs a current context, since the values are asked from GL as the groups are built. A group
// whose dictionary cannot be made is skipped and the others still go in.
long tzl_gl_info_append_opengl_limits(tzl_gl_info *info, dictionary *dict)
{
    if (!dict) return TZL_ERR_INVALID_PTR;
    dictionary *limits = dictionary_new();
    if (!limits) return TZL_ERR_OUT_OF_MEMORY;
    const auto &groups = limit_groups();
    for (size_t g = 0; g < groups.size(); ++g)
        if (dictionary *group = glstatus_build_enum_dictionary(info, (long)g))
            dictionary_appenddictionary(limits, sym(groups[g].name), (object *)group);
    dictionary_appenddictionary(dict, sym("OpenGL Limits"), (object *)limits);
    return TZL_ERR_NONE;
}

long tzl_gl_info_query_renderers(tzl_gl_info *info, dictionary *dict)
{
    return tzl_gl_info_query_renderers_osx(info, dict);
}

// The online displays are the screens of the X server; each screen's renderers are
// those the renderer query of Mesa lists for it. A context of the platform layer is
// made for each renderer not seen before.
long tzl_gl_info_query_renderers_osx(tzl_gl_info *info, dictionary *dict)
{
    if (!info || !dict) return TZL_ERR_INVALID_PTR;
    Display *display = XOpenDisplay(nullptr);
    // Having no X server is not an error: the dictionary is left as it was.
    if (!display) return TZL_ERR_NONE;
    auto query = glx_proc<QueryFn>("glXQueryRendererIntegerMESA");
    const char *extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // The function pointer alone proves little, as glXGetProcAddressARB may give a non-null
    // address for a function the driver does not support; the extension string settles it.
    const bool can_query = query && extensions && std::strstr(extensions, "GLX_MESA_query_renderer");
    // Renderer IDs seen in this report; zero-filled, so an ID of 0 counts as seen.
    unsigned int seen[8] = {};
    size_t seen_count = 0;
    // At most 16 screens are looked at.
    const int screens = std::min(ScreenCount(display), 16);
    for (int screen = 0; screen < screens; ++screen) {
        // The number of renderers is not known beforehand: the index climbs until the query
        // refuses it. Without the extension the first pass breaks at once and nothing is reported
        // for the screen.
        for (int renderer = 0;; ++renderer) {
            unsigned int id = 0;
            if (!can_query || !query(display, screen, renderer, GLX_RENDERER_DEVICE_ID_MESA, &id)) break;
            // A card that drives two screens is reported once, under the first of them. The ninth
            // distinct ID goes to place 8 % 8 = 0, so the first one is forgotten and could be
            // listed again.
            if (std::find(std::begin(seen), std::end(seen), id) != std::end(seen)) continue;
            // Beyond eight distinct renderers the oldest place is reused.
            seen[seen_count++ % 8] = id;
            // Lives for one pass of the loop, so its context is released and destroyed before the
            // next renderer gets one, also when the pass ends early.
            RendererContext context;
            // The ID is already marked as seen, so a renderer that fails here is not tried again
            // while its place in the list is kept.
            if (!context.current()) continue;
            // Has to be read while the context is current; this name becomes the renderer's key in
            // the report.
            const char *name = tzl_gl_get_renderer();
            if (dictionary *d = renderer_dictionary(info, display, screen, screen, id))
                dictionary_appenddictionary(dict, string_symbol(name), (object *)d);
        }
    }
    XCloseDisplay(display);
    return TZL_ERR_NONE;
}

}  // extern "C"
