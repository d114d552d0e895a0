// Texture formats: colour mode and data type to internal format, pixel format and data
// type by the float family the context offers; the sampling and environment mappings;
// offscreen pixel formats matching a texture; mipmap counts; float32 to half cells.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_gltexformat.h"
#include "tzl_gltextures.h"

extern "C" {
// Turns symbols into GL values by comparing interned pointers against small tables. For a texture
// format, the colour mode and data type are first reduced to two enums; these pick the pixel
// format and index a table row, while the support record of the current context decides which
// column applies or whether the request is refused. The attribute mappings share one lookup, and
// some add a hardware test when the texture's support record is valid. The half buffer has its own
// order: allocate, let the matrix workers convert into it, then free. This flag makes the choices
// post what they picked.
long tzl_gl_texture_verbose = 0;
}

namespace {

// gensym gives the same pointer for the same text, which is why symbols are compared with ==
// throughout.
symbol *sym(const char *text)
{
    return gensym(text);
}

// Covers a null symbol, a null name and an empty name, so the result can go straight to a %s.
const char *nameOf(symbol *s)
{
    return s && s->name && *s->name ? s->name : "<null>";
}

void verbose(const char *text)
{
    // The text goes through "%s", so a percent sign in it is not read as a format.
    if (tzl_gl_texture_verbose) post("%s", text);
}

// The format may hold one %s for the symbol or none at all; a surplus argument is ignored. The
// fixed error result lets callers report and return in one statement.
long refuse(const char *format, symbol *s = nullptr)
{
    error(format, nameOf(s));
    return TZL_ERR_GENERIC;
}

// The record of the current context, when one is current and has been filled.
tzl_gl_support *validSupport(tzl_gl_texture *x)
{
    // The check receives the address of a local copy, so x->support itself cannot be changed by
    // it.
    tzl_gl_support *support = x ? x->support : nullptr;
    // Null means the hardware is not known yet. The mappings then skip their hardware tests and
    // accept the symbol.
    return tzl_gl_support_valid(&support) ? support : nullptr;
}

// The order is part of the code: chooseInteger and chooseFloat use the value as a row index. A
// mode moved or inserted here needs the same change in rows, kHalf, kFloat32 and the unsupported
// messages.
enum class Mode { alpha, depth, intensity, luminance, lumalpha, rgb, rgba, uyvy, none };
enum class Kind { charType, longType, half, float32 };

// Accepts a mode by flag bit or by name, and neither has priority: the first table row matching in
// either way wins. With the flag TZL_GL_RGB and the colormode "auto", the rgb row is reached
// before the argb row, so the answer is rgb.
Mode modeOf(symbol *colormode, long flags)
{
    struct Choice {
        long bit;
        const char *name, *alias;
        Mode mode;
    };
    static const Choice choices[] = {
        {TZL_GL_ALPHA, "alpha", nullptr, Mode::alpha},
        {TZL_GL_DEPTH, "depth", nullptr, Mode::depth},
        {TZL_GL_INTENSITY, "intensity", nullptr, Mode::intensity},
        {TZL_GL_LUMINANCE, "luminance", nullptr, Mode::luminance},
        {TZL_GL_LUMINANCE_ALPHA, "lumalpha", nullptr, Mode::lumalpha},
        {TZL_GL_RGB, "rgb", nullptr, Mode::rgb},
        {TZL_GL_RGBA, "argb", "auto", Mode::rgba},
        {TZL_GL_UYVY, "uyvy", nullptr, Mode::uyvy},
    };
    for (const Choice &c : choices)
        if ((flags & c.bit) || colormode == sym(c.name) || (c.alias && colormode == sym(c.alias)))
            return c.mode;
    return Mode::none;
}

// An unlisted type returns false and leaves *kind alone; tzl_gl_texture_choose_pixelformat relies
// on that to keep its preset value.
bool kindOf(symbol *type, Kind *kind)
{
    if (type == sym("auto") || type == sym("char"))
        *kind = Kind::charType;
    else if (type == sym("long"))
        *kind = Kind::longType;
    else if (type == sym("half") || type == sym("float16"))
        *kind = Kind::half;
    else if (type == sym("float") || type == sym("float32"))
        *kind = Kind::float32;
    else
        return false;
    return true;
}

// The depth internal format of the current drawable's depth buffer, 0 when none fits.
uint32_t depthInternal()
{
    // Starts at 0, so a query that writes nothing ends in the default case. The query concerns the
    // current context, which must therefore be current here.
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    switch (bits) {
        case 16:
            return GL_DEPTH_COMPONENT16;
        case 24:
            return GL_DEPTH_COMPONENT24;
        case 32:
            return GL_DEPTH_COMPONENT32;
        default:
            return 0;
    }
}

// One colour mode's internal format and data type, for char cells and for long cells. Zeros mark a
// combination that must be refused before the row is read.
struct IntegerRow {
    uint32_t charInternal, charType, longInternal, longType;
};

long chooseInteger(Mode mode, Kind kind, const tzl_gl_support *support, uint32_t *internal,
                   uint32_t *datatype)
{
    const bool isChar = kind == Kind::charType;
    if (mode == Mode::depth) {
        // The type "auto" has become char by now, so a depth texture must name another type
        // explicitly.
        if (isChar) return refuse("tzl.gl.texture: 8bit char depth textures not supported by hardware");
        const char *unsupported = "tzl.gl.texture: depth textures not supported by hardware!";
        if (!support->texture_depth) return refuse(unsupported);
        *datatype = GL_UNSIGNED_INT;
        // A 24-bit depth buffer gives GL_DEPTH_COMPONENT24 with GL_UNSIGNED_INT cells; a buffer
        // of, say, 0 bits is refused.
        const uint32_t depth = depthInternal();
        if (!depth) return refuse(unsupported);
        *internal = depth;
        return TZL_ERR_NONE;
    }
    if (mode == Mode::uyvy && !isChar)
        return refuse("tzl.gl.texture: long uyvy textures not supported by hardware!");
    // Indexed by Mode, so the unused depth row has to stay to keep the later rows in place.
    static const IntegerRow rows[] = {
        {GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA, GL_UNSIGNED_INT},
        {0, 0, 0, 0},  // depth, above
        {GL_INTENSITY, GL_UNSIGNED_BYTE, GL_INTENSITY, GL_UNSIGNED_INT},
        {GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE, GL_UNSIGNED_INT},
        {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, GL_UNSIGNED_INT},
        {GL_RGB8, GL_UNSIGNED_BYTE, GL_RGB, GL_UNSIGNED_INT},
        {GL_RGBA8, GL_UNSIGNED_INT_8_8_8_8, GL_RGBA, GL_UNSIGNED_INT},
        {GL_RGB8, GL_UNSIGNED_SHORT_8_8_APPLE, 0, 0},
    };
    // Mode::none would index past the end; the caller refuses it first. For rgba, char gives
    // GL_RGBA8 with GL_UNSIGNED_INT_8_8_8_8, and long gives GL_RGBA with GL_UNSIGNED_INT.
    const IntegerRow &row = rows[static_cast<int>(mode)];
    *internal = isChar ? row.charInternal : row.longInternal;
    *datatype = isChar ? row.charType : row.longType;
    return TZL_ERR_NONE;
}

// Internal formats of the six colour modes (alpha, -, intensity, luminance, lumalpha,
// rgb, rgba) by family.
struct FloatRow {
    // One column for each float family, in the order of the pixel_float_target values 1 to 4. Zero
    // means the family has no such format.
    uint32_t arb, ati, nv, apple;
};
// There is no row for uyvy, so that mode must be turned away before indexing. In the nv column
// alpha, intensity and luminance share one single-channel format.
constexpr FloatRow kHalf[] = {
    {GL_ALPHA16F_ARB, GL_ALPHA16F_ARB, GL_FLOAT_R16_NV, 0},
    {0, 0, 0, 0},
    {GL_INTENSITY16F_ARB, GL_INTENSITY16F_ARB, GL_FLOAT_R16_NV, 0},
    {GL_LUMINANCE16F_ARB, GL_LUMINANCE16F_ARB, GL_FLOAT_R16_NV, 0},
    {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_FLOAT_RG16_NV, 0},
    {GL_RGB16F_ARB, GL_RGB16F_ARB, GL_FLOAT_RGB16_NV, 0},
    {GL_RGBA16F_ARB, GL_RGBA16F_ARB, GL_FLOAT_RGBA16_NV, 0},
};
// The apple column names unsized GL_RGB and GL_RGBA for the two colour modes, so there the float
// precision is not part of the internal format.
constexpr FloatRow kFloat32[] = {
    {GL_ALPHA32F_ARB, GL_ALPHA32F_ARB, GL_FLOAT_R32_NV, GL_ALPHA32F_ARB},
    {0, 0, 0, 0},
    {GL_INTENSITY32F_ARB, GL_INTENSITY32F_ARB, GL_FLOAT_R32_NV, GL_INTENSITY32F_ARB},
    {GL_LUMINANCE32F_ARB, GL_LUMINANCE32F_ARB, GL_FLOAT_R32_NV, GL_LUMINANCE32F_ARB},
    {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA32F_ARB, GL_FLOAT_RG32_NV, GL_LUMINANCE_ALPHA32F_ARB},
    {GL_RGB32F_ARB, GL_RGB32F_ARB, GL_FLOAT_RGB32_NV, GL_RGB},
    {GL_RGBA32F_ARB, GL_RGBA32F_ARB, GL_FLOAT_RGBA32_NV, GL_RGBA},
};

// Depth and uyvy are refused first because the float tables hold no formats for them. What remains
// needs both the precision flag of the support record and a known float family.
long chooseFloat(Mode mode, Kind kind, const tzl_gl_support *support, uint32_t *internal, uint32_t *datatype)
{
    const bool half = kind == Kind::half;
    if (mode == Mode::depth)
        return refuse(half ? "tzl.gl.texture: float16 depth textures not supported by hardware!"
                           : "tzl.gl.texture: float32 depth textures not supported by hardware!");
    if (mode == Mode::uyvy)
        return refuse(half ? "tzl.gl.texture: float16 uyvy textures not supported by hardware!"
                           : "tzl.gl.texture: float32 uyvy textures not supported by hardware!");
    // Indexed by Mode like the format rows; the null entry belongs to depth, which has returned by
    // then.
    static const char *const unsupported[] = {
        "tzl.gl.texture: float alpha textures not supported by hardware!",
        nullptr,
        "tzl.gl.texture: float intensity textures not supported by hardware!",
        "tzl.gl.texture: float luminance textures not supported by hardware!",
        "tzl.gl.texture: float luminance alpha textures not supported by hardware!",
        "tzl.gl.texture: float rgb textures not supported by hardware!",
        "tzl.gl.texture: float rgba textures not supported by hardware!",
    };
    const int m = static_cast<int>(mode);
    // The two precisions are tested separately: a context may offer half and not float32, or the
    // reverse.
    if (!(half ? support->pixel_float16 : support->pixel_float32)) return refuse(unsupported[m]);
    *datatype = GL_FLOAT;
    const FloatRow &row = half ? kHalf[m] : kFloat32[m];
    // For rgba in float32, family 1 gives GL_RGBA32F_ARB and family 3 gives GL_FLOAT_RGBA32_NV,
    // both with GL_FLOAT cells.
    switch (support->pixel_float_target) {
        case 1:
            *internal = row.arb;
            if (half) *datatype = GL_HALF_FLOAT;
            break;
        // Half textures of this family keep GL_FLOAT as the data type, so their cells are
        // described as 32-bit floats even though the storage is 16-bit.
        case 2:
            *internal = row.ati;
            break;
        case 3:
            *internal = row.nv;
            if (half) *datatype = GL_HALF_FLOAT;
            break;
        case 4:
            if (half) return refuse(unsupported[m]);  // the family has no half textures
            *internal = row.apple;
            break;
        // A precision flag without a known family still gives no usable format, so it is refused
        // as well.
        default:
            return refuse(unsupported[m]);
    }
    return TZL_ERR_NONE;
}

uint32_t formatOf(Mode mode, Kind kind)
{
    switch (mode) {
        case Mode::alpha:
            return GL_ALPHA;
        case Mode::depth:
            return GL_DEPTH_COMPONENT;
        case Mode::intensity:
            return GL_INTENSITY;
        case Mode::luminance:
            return GL_LUMINANCE;
        case Mode::lumalpha:
            return GL_LUMINANCE_ALPHA;
        case Mode::rgb:
            return GL_RGB;
        case Mode::rgba:
            // With GL_BGRA, the packed type chosen for char cells puts alpha in the lowest byte.
            // On a little-endian machine the bytes then lie in memory as alpha, red, green, blue,
            // the cell order of a 4-plane char matrix. Float cells are passed as GL_RGBA.
            return kind == Kind::charType || kind == Kind::longType ? GL_BGRA : GL_RGBA;
        case Mode::uyvy:
            return GL_YCBCR_422_APPLE;
        default:
            return 0;
    }
}

// A symbol and the GL value it maps to.
struct Entry {
    const char *name;
    uint32_t value;
};

// The table size is deduced from the array, so a row can be added without a count to update. On a
// miss *out keeps its value.
template <size_t N>
bool lookUp(const Entry (&table)[N], symbol *s, uint32_t *out)
{
    for (const Entry &e : table)
        if (s == sym(e.name)) {
            *out = e.value;
            return true;
        }
    return false;
}

// Maps a symbol by a table without a hardware test.
template <size_t N>
long plainMapping(const Entry (&table)[N], symbol *s, uint32_t *out, const char *refusal)
{
    // *out is written only after a match, so a refused symbol leaves the caller's earlier setting
    // in force. The refusal text should hold one %s for the symbol.
    if (!out) return TZL_ERR_INVALID_PTR;
    uint32_t value = 0;
    if (!lookUp(table, s, &value)) return refuse(refusal, s);
    *out = value;
    if (tzl_gl_texture_verbose) {
        if (const char *name = tzl_gl_texture_enum_name(value)) post("%s", name);
    }
    return TZL_ERR_NONE;
}

struct EnumName {
    uint32_t value;
    // Extensions that share a number are listed together in one string, since the value alone
    // cannot tell them apart.
    const char *names;
};

// Searched from the top, and the first equal value wins. The verbose output of the mappings draws
// its names from here.
constexpr EnumName kEnumNames[] = {
    {GL_ALPHA, "GL_ALPHA"},
    {GL_DEPTH_COMPONENT, "GL_DEPTH_COMPONENT"},
    {GL_INTENSITY, "GL_INTENSITY"},
    {GL_LUMINANCE, "GL_LUMINANCE"},
    {GL_LUMINANCE_ALPHA, "GL_LUMINANCE_ALPHA"},
    {GL_RGB, "GL_RGB"},
    {GL_RGBA, "GL_RGBA"},
    {GL_BGRA, "GL_BGRA"},
    {GL_BGR, "GL_BGR"},
    {GL_YCBCR_422_APPLE, "GL_YCBCR_422_APPLE"},
    {GL_RGB8, "GL_RGB8"},
    {GL_RGBA8, "GL_RGBA8"},
    {GL_DEPTH_COMPONENT16, "GL_DEPTH_COMPONENT16"},
    {GL_DEPTH_COMPONENT24, "GL_DEPTH_COMPONENT24"},
    {GL_DEPTH_COMPONENT32, "GL_DEPTH_COMPONENT32"},
    {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
    {GL_UNSIGNED_INT, "GL_UNSIGNED_INT"},
    {GL_INT, "GL_INT"},
    {GL_FLOAT, "GL_FLOAT"},
    {GL_HALF_FLOAT, "GL_HALF_FLOAT_ARB, GL_HALF_FLOAT_NV, GL_HALF_APPLE"},
    {GL_UNSIGNED_INT_8_8_8_8, "GL_UNSIGNED_INT_8_8_8_8"},
    {GL_UNSIGNED_INT_8_8_8_8_REV, "GL_UNSIGNED_INT_8_8_8_8_REV"},
    {GL_UNSIGNED_SHORT_8_8_APPLE, "GL_UNSIGNED_SHORT_8_8_APPLE"},
    {GL_RGBA32F_ARB, "GL_RGBA32F_ARB, GL_RGBA_FLOAT32_ATI"},
    {GL_RGB32F_ARB, "GL_RGB32F_ARB, GL_RGB_FLOAT32_ATI"},
    {GL_ALPHA32F_ARB, "GL_ALPHA32F_ARB, GL_ALPHA_FLOAT32_ATI"},
    {GL_INTENSITY32F_ARB, "GL_INTENSITY32F_ARB, GL_INTENSITY_FLOAT32_ATI"},
    {GL_LUMINANCE32F_ARB, "GL_LUMINANCE32F_ARB, GL_LUMINANCE_FLOAT32_ATI"},
    {GL_LUMINANCE_ALPHA32F_ARB, "GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA_FLOAT32_ATI"},
    {GL_RGBA16F_ARB, "GL_RGBA16F_ARB, GL_RGBA_FLOAT16_ATI"},
    {GL_RGB16F_ARB, "GL_RGB16F_ARB, GL_RGB_FLOAT16_ATI"},
    {GL_ALPHA16F_ARB, "GL_ALPHA16F_ARB, GL_ALPHA_FLOAT16_ATI"},
    {GL_INTENSITY16F_ARB, "GL_INTENSITY16F_ARB, GL_INTENSITY_FLOAT16_ATI"},
    {GL_LUMINANCE16F_ARB, "GL_LUMINANCE16F_ARB, GL_LUMINANCE_FLOAT16_ATI"},
    {GL_LUMINANCE_ALPHA16F_ARB, "GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA_FLOAT16_ATI"},
    {GL_FLOAT_R16_NV, "GL_FLOAT_R16_NV"},
    {GL_FLOAT_RG16_NV, "GL_FLOAT_RG16_NV"},
    {GL_FLOAT_RGB16_NV, "GL_FLOAT_RGB16_NV"},
    {GL_FLOAT_RGBA16_NV, "GL_FLOAT_RGBA16_NV"},
    {GL_FLOAT_R32_NV, "GL_FLOAT_R32_NV"},
    {GL_FLOAT_RG32_NV, "GL_FLOAT_RG32_NV"},
    {GL_FLOAT_RGB32_NV, "GL_FLOAT_RGB32_NV"},
    {GL_FLOAT_RGBA32_NV, "GL_FLOAT_RGBA32_NV"},
    {GL_FASTEST, "GL_FASTEST"},
    {GL_NICEST, "GL_NICEST"},
    {GL_REPLACE, "GL_REPLACE"},
    {GL_DECAL, "GL_DECAL"},
    {GL_MODULATE, "GL_MODULATE"},
    {GL_BLEND, "GL_BLEND"},
    {GL_COMBINE, "GL_COMBINE"},
    {GL_CLAMP, "GL_CLAMP"},
    {GL_REPEAT, "GL_REPEAT"},
    {GL_CLAMP_TO_EDGE, "GL_CLAMP_TO_EDGE"},
    {GL_CLAMP_TO_BORDER, "GL_CLAMP_TO_BORDER"},
    {GL_MIRRORED_REPEAT, "GL_MIRRORED_REPEAT"},
    {GL_INTERPOLATE, "GL_INTERPOLATE"},
    {GL_ADD, "GL_ADD"},
    {GL_ADD_SIGNED, "GL_ADD_SIGNED"},
    {GL_SUBTRACT, "GL_SUBTRACT"},
    {GL_DOT3_RGB, "GL_DOT3_RGB"},
    {GL_DOT3_RGBA, "GL_DOT3_RGBA"},
    {GL_TEXTURE, "GL_TEXTURE"},
    {GL_PRIMARY_COLOR, "GL_PRIMARY_COLOR"},
    {GL_CONSTANT, "GL_CONSTANT"},
    {GL_PREVIOUS, "GL_PREVIOUS"},
    {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_NEAREST, "GL_NEAREST"},
    {GL_LINEAR, "GL_LINEAR"},
    {GL_LINEAR_MIPMAP_NEAREST, "GL_LINEAR_MIPMAP_NEAREST"},
    {GL_LINEAR_MIPMAP_LINEAR, "GL_LINEAR_MIPMAP_LINEAR"},
    {GL_NONE, "GL_NONE"},
    {GL_COMPARE_R_TO_TEXTURE, "GL_COMPARE_R_TO_TEXTURE"},
    {GL_LEQUAL, "GL_LEQUAL"},
    {GL_GEQUAL, "GL_GEQUAL"},
    {GL_LESS, "GL_LESS"},
    {GL_GREATER, "GL_GREATER"},
    {GL_EQUAL, "GL_EQUAL"},
    {GL_NOTEQUAL, "GL_NOTEQUAL"},
    {GL_ALWAYS, "GL_ALWAYS"},
    {GL_NEVER, "GL_NEVER"},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, "GL_COMPRESSED_RGB_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "GL_COMPRESSED_RGBA_S3TC_DXT3_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT"},
};

}  // namespace

extern "C" {

// Returns a constant string that the caller must not free, or null for a value that is not listed.
const char *tzl_gl_texture_enum_name(uint32_t value)
{
    for (const EnumName &e : kEnumNames)
        if (e.value == value) return e.names;
    return nullptr;
}

// Judges by the current context's support record, not by a texture's. *format is written before
// the hardware is consulted, so the three outputs form a valid set only when TZL_ERR_NONE comes
// back. A null colormode is accepted if the flags name a mode.
long tzl_gl_texture_choose_internal_format(symbol *colormode, symbol *type, uint32_t *internal,
                                           uint32_t *format, uint32_t *datatype, long colormode_flags)
{
    if (!type || !internal || !format || !datatype) return TZL_ERR_INVALID_PTR;
    verbose("** tzl_gl_texture_choose_internal_format");
    tzl_gl_context *ctx = tzl_gl_get_context();
    if (!ctx) {
        verbose("no valid rendering context found.");
        return TZL_ERR_INVALID_PTR;
    }
    const tzl_gl_support *support = ctx->support;
    if (!support) {
        verbose("no context support found.");
        return TZL_ERR_INVALID_PTR;
    }
    if (type == sym("auto")) {
        verbose("automatic data type: char");
        type = sym("char");
    }
    const Mode mode = modeOf(colormode, colormode_flags);
    // Has to be refused before any table is indexed by the mode.
    if (mode == Mode::none) return refuse("tzl.gl.texture: unknown texture format.");
    Kind kind;
    // A type outside the list has no row: it reads as an unknown format too.
    if (!kindOf(type, &kind)) return refuse("tzl.gl.texture: unknown texture format.");
    *format = formatOf(mode, kind);
    const bool integer = kind == Kind::charType || kind == Kind::longType;
    // With "argb", "auto" and no flags, the mode is rgba and the kind char, giving GL_BGRA,
    // GL_RGBA8 and GL_UNSIGNED_INT_8_8_8_8.
    if (long status = integer ? chooseInteger(mode, kind, support, internal, datatype)
                              : chooseFloat(mode, kind, support, internal, datatype))
        return status;
    if (tzl_gl_texture_verbose) tzl_gl_texture_internal_format_report(format, datatype, internal);
    return TZL_ERR_NONE;
}

void tzl_gl_texture_internal_format_report(const uint32_t *format, const uint32_t *datatype,
                                           const uint32_t *internal)
{
    // A null pointer skips its line, and a value without a listed name is posted as a decimal
    // number.
    const auto line = [](const char *label, const uint32_t *value) {
        if (!value) return;
        if (const char *name = tzl_gl_texture_enum_name(*value))
            post("%s: %s", label, name);
        else
            post("%s: %d", label, static_cast<int>(*value));
    };
    line("format", format);
    line("type", datatype);
    line("internal", internal);
}

long tzl_gl_texture_choose_pixelformat(tzl_gl_texture *x, tzl_gl_pixelformat *pf)
{
    if (!x || !pf) return TZL_ERR_INVALID_PTR;
    tzl_gl_support *support = x->support;
    if (!tzl_gl_support_valid(&support)) return TZL_ERR_INVALID_PTR;
    // Zeroed first, because the sum at the end adds up all four channels and a mode sets just the
    // ones it has.
    pf->color_bits = pf->red_bits = pf->green_bits = pf->blue_bits = pf->alpha_bits = 0;
    pf->unused_last = 0;

    Kind kind = Kind::charType;
    const bool known = kindOf(x->type, &kind);
    const long datatype = x->gldatatype;
    const bool f16 = support->pixel_float16 != 0, f32 = support->pixel_float32 != 0;
    // This is also the result for a type "auto" whose gldatatype matches none of the tests below,
    // such as GL_UNSIGNED_INT_8_8_8_8.
    long bits = 8;
    if (datatype == GL_UNSIGNED_BYTE || x->type == sym("char")) {
        bits = 8;
    } else if (datatype == GL_UNSIGNED_INT || x->type == sym("long")) {
        bits = 32;
    } else if (datatype == GL_FLOAT || (known && kind == Kind::half)) {
        if (!f16 && !f32) return refuse("tzl.gl.texture: floating point textures not supported by hardware!");
        bits = f16 ? 16 : 32;
    } else if (known && kind == Kind::float32) {
        if (!f16 && !f32) return refuse("tzl.gl.texture: floating point textures not supported by hardware!");
        bits = f32 ? 32 : 16;
    }
    // The description has no rectangle flag of its own: the surface's target follows
    // from the texture it is made for.
    if (datatype == GL_FLOAT && f32) {
        // Indexed by the float family; entry 0 fills the place of a number that names none.
        static const long targets[] = {0, TZL_GL_PF_PIXEL_FLOAT_ARB, TZL_GL_PF_PIXEL_FLOAT_ATI,
                                       TZL_GL_PF_PIXEL_FLOAT_NV, TZL_GL_PF_PIXEL_FLOAT_APPLE};
        pf->float_color = 1;
        const long family = support->pixel_float_target;
        // The range test keeps an unexpected family number from reading outside the table.
        pf->float_kind = family >= 1 && family <= 4 ? targets[family] : 0;
    }
    // The mode is read from the colormode symbol here; the texture's flags play no part.
    symbol *mode = x->colormode;
    if (mode == sym("alpha") || mode == sym("intensity") || mode == sym("luminance")) {
        // One-channel modes are described as a red channel, whatever the channel means to the
        // texture.
        pf->color_mode = TZL_GL_PF_PIXELTYPE_R;
        pf->red_bits = bits;
    } else if (mode == sym("lumalpha")) {
        pf->color_mode = TZL_GL_PF_PIXELTYPE_RG;
        pf->red_bits = pf->green_bits = bits;
    } else if (mode == sym("rgb")) {
        pf->color_mode = TZL_GL_PF_PIXELTYPE_RGB;
        pf->red_bits = pf->green_bits = pf->blue_bits = bits;
    } else if (mode == sym("auto") || mode == sym("argb")) {
        pf->color_mode = TZL_GL_PF_PIXELTYPE_RGBA;
        pf->red_bits = pf->green_bits = pf->blue_bits = pf->alpha_bits = bits;
    } else if (mode == sym("depth")) {
        pf->color_mode = TZL_GL_PF_PIXELTYPE_DEPTH;
        // Depth cannot be combined with a float colour buffer. Otherwise the size comes from the
        // current drawable, and the colour bits stay at 0.
        if (pf->float_color)
            return refuse("tzl.gl.texture: depth textures for current datatype not supported by hardware!");
        if (!support->texture_depth)
            return refuse("tzl.gl.texture: depth textures not supported by hardware!");
        GLint depth = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        pf->depth_bits = depth;
    } else if (mode != sym("uyvy")) {
        return refuse("tzl.gl.texture: unknown colormode for pixel format.");
    }
    // At 8 bits a channel, argb adds up to 32 and rgb to 24. The total must be taken before the
    // next line clears the channels, because from then on color_bits alone carries the depth of
    // colour.
    pf->color_bits = pf->red_bits + pf->green_bits + pf->blue_bits + pf->alpha_bits;
    pf->red_bits = pf->green_bits = pf->blue_bits = pf->alpha_bits = 0;
    return TZL_ERR_NONE;
}

long tzl_gl_texture_get_correction_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"fastest", GL_FASTEST}, {"nicest", GL_NICEST}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid correction mode '%s'");
}

long tzl_gl_texture_get_apply_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"replace", GL_REPLACE},
                                  {"decal", GL_DECAL},
                                  {"modulate", GL_MODULATE},
                                  {"blend", GL_BLEND},
                                  {"combine", GL_COMBINE}};
    if (!out) return TZL_ERR_INVALID_PTR;
    uint32_t value = 0;
    if (!lookUp(table, s, &value)) return refuse("tzl.gl.texture: invalid apply mode '%s'", s);
    // The test needs a valid support record; without one any listed mode is accepted. All modes
    // need multitexture, and combine needs its own extension too.
    if (const tzl_gl_support *support = validSupport(x)) {
        if (!support->multitexture || (value == GL_COMBINE && !support->texture_env_combine))
            return refuse("tzl.gl.texture: apply mode '%s' not supported by hardware", s);
    }
    *out = value;
    return TZL_ERR_NONE;
}

long tzl_gl_texture_get_wrap_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"clamp", GL_CLAMP},
                                  {"repeat", GL_REPEAT},
                                  {"clampedge", GL_CLAMP_TO_EDGE},
                                  {"clampborder", GL_CLAMP_TO_BORDER},
                                  {"mirroredrepeat", GL_MIRRORED_REPEAT}};
    if (!out) return TZL_ERR_INVALID_PTR;
    verbose("* tzl_gl_texture_get_wrap_from_symbol:");
    uint32_t value = 0;
    if (!lookUp(table, s, &value)) return refuse("tzl.gl.texture: invalid wrap mode '%s'", s);
    // Rectangle textures cannot repeat in GL, so the two repeating modes are replaced with a
    // message, and the call still succeeds.
    if (x && x->rectangle && (value == GL_REPEAT || value == GL_MIRRORED_REPEAT)) {
        post("tzl.gl.texture @rectangle 1: doesn't support %s wrap mode, reverting to 'clamp'", nameOf(s));
        value = GL_CLAMP;
    }
    *out = value;
    // The name is posted without a null test, so a wrap mode added to the table also needs a row
    // in kEnumNames.
    if (tzl_gl_texture_verbose) post("%s", tzl_gl_texture_enum_name(value));
    return TZL_ERR_NONE;
}

long tzl_gl_texture_get_function_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"replace", GL_REPLACE},         {"modulate", GL_MODULATE},
                                  {"interpolate", GL_INTERPOLATE}, {"add", GL_ADD},
                                  {"addsigned", GL_ADD_SIGNED},    {"subtract", GL_SUBTRACT},
                                  {"dot3rgb", GL_DOT3_RGB},        {"dot3rgba", GL_DOT3_RGBA}};
    // The same message serves an unknown name and a function the hardware lacks.
    static const char *refusal = "tzl.gl.texture: combine function '%s' not supported by hardware";
    if (!out) return TZL_ERR_INVALID_PTR;
    uint32_t value = 0;
    if (!lookUp(table, s, &value)) return refuse(refusal, s);
    if (const tzl_gl_support *support = validSupport(x)) {
        // Subtract is grouped with the two add functions and so depends on texture_env_add.
        // Replace, modulate and interpolate need nothing beyond texture_env_combine.
        const bool add = value == GL_ADD || value == GL_ADD_SIGNED || value == GL_SUBTRACT;
        const bool dot3 = value == GL_DOT3_RGB || value == GL_DOT3_RGBA;
        if (!support->texture_env_combine || (add && !support->texture_env_add) ||
            (dot3 && !support->texture_env_dot3))
            return refuse(refusal, s);
    }
    *out = value;
    return TZL_ERR_NONE;
}

long tzl_gl_texture_get_compress_from_symbol(tzl_gl_texture *x, symbol *s, uint32_t *out)
{
    if (!out) return TZL_ERR_INVALID_PTR;
    // Succeeds without writing *out, so whatever the caller put there beforehand stays.
    if (s == sym("none")) return TZL_ERR_NONE;
    // A null texture has no flags and is therefore refused by the next test, as a texture in any
    // mode other than rgb or rgba is.
    const long flags = x ? x->colormode_flags : 0;
    if (!(flags & (TZL_GL_RGB | TZL_GL_RGBA)))
        return refuse("tzl.gl.texture: compression only available for RGB and RGBA colormodes!");
    uint32_t value = 0;
    // DXT1 has separate formats with and without alpha, so the rgb flag decides between them. The
    // other two codecs exist with alpha only and are used for rgb as well.
    if (s == sym("dxt1"))
        value = (flags & TZL_GL_RGB) ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    else if (s == sym("dxt3"))
        value = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    else if (s == sym("dxt5"))
        value = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    else
        return refuse("tzl.gl.texture: invalid compression codec '%s'", s);
    if (const tzl_gl_support *support = validSupport(x)) {
        if (!support->texture_compression_s3tc)
            return refuse("tzl.gl.texture: compression '%s' not supported by hardware", s);
    }
    *out = value;
    return TZL_ERR_NONE;
}

long tzl_gl_texture_get_source_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"texture", GL_TEXTURE},
                                  {"color", GL_PRIMARY_COLOR},
                                  {"constant", GL_CONSTANT},
                                  {"previous", GL_PREVIOUS}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid combine source '%s'");
}

long tzl_gl_texture_get_operand_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"color", GL_SRC_COLOR},
                                  {"oneminuscolor", GL_ONE_MINUS_SRC_COLOR},
                                  {"alpha", GL_SRC_ALPHA},
                                  {"oneminusalpha", GL_ONE_MINUS_SRC_ALPHA}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid combine op '%s'");
}

long tzl_gl_texture_get_filter_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    // "none" means no smoothing and is the same as "nearest".
    static const Entry table[] = {{"none", GL_NEAREST}, {"nearest", GL_NEAREST}, {"linear", GL_LINEAR}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid filter mode '%s'");
}

long tzl_gl_texture_get_mipmap_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    // The first three sample the base level alone. "bilinear" filters within the nearest mipmap
    // level, and "trilinear" also blends between two levels.
    static const Entry table[] = {{"none", GL_NEAREST},
                                  {"nearest", GL_NEAREST},
                                  {"linear", GL_LINEAR},
                                  {"bilinear", GL_LINEAR_MIPMAP_NEAREST},
                                  {"trilinear", GL_LINEAR_MIPMAP_LINEAR}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid mipmap mode '%s'");
}

long tzl_gl_texture_get_compare_mode_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"none", GL_NONE}, {"compare_r_to_texture", GL_COMPARE_R_TO_TEXTURE}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid compare mode '%s'");
}

long tzl_gl_texture_get_compare_func_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {{"lequal", GL_LEQUAL},   {"gequal", GL_GEQUAL}, {"less", GL_LESS},
                                  {"greater", GL_GREATER}, {"equal", GL_EQUAL},   {"notequal", GL_NOTEQUAL},
                                  {"always", GL_ALWAYS},   {"never", GL_NEVER}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid compare func '%s'");
}

long tzl_gl_texture_get_texture_mode_from_symbol(tzl_gl_texture *, symbol *s, uint32_t *out)
{
    static const Entry table[] = {
        {"luminance", GL_LUMINANCE}, {"intensity", GL_INTENSITY}, {"alpha", GL_ALPHA}};
    return plainMapping(table, s, out, "tzl.gl.texture: invalid texture mode '%s'");
}

// Halves all sides together until each is 1 and counts the steps. A 256 by 256 image takes 8 steps
// (128, 64, 32, 16, 8, 4, 2, 1), and 640 by 480 takes 9, as the longer side decides. The loop body
// runs at least once, so a 1 by 1 image gives 1; null gives 0.
long tzl_gl_texture_calc_max_mipmap_count(tzl_gl_texture *x)
{
    if (!x) return 0;
    long size[3] = {std::max(x->width, 1L), std::max(x->height, 1L), std::max(x->depth, 1L)};
    long count = 0;
    do {
        for (long &d : size)
            if (d >= 2) d /= 2;
        ++count;
    } while (size[0] > 1 || size[1] > 1 || size[2] > 1);
    if (tzl_gl_texture_verbose)
        post("* tzl_gl_texture_calc_max_mipmap_count: %i mipmaps", static_cast<int>(count));
    return count;
}

// Converts one worker's slice of a float32 matrix into the shared half buffer. data points at the
// slice, while the target index is counted from the start of the whole matrix, so slices that do
// not overlap write to separate cells.
void tzl_gl_texture_convert_f32_to_f16_calc(tzl_gl_texture *x, long dimcount, long *dim, long planecount,
                                            t_tzl_matrix_info *info, char *data,
                                            t_tzl_parallel_ndim_worker *worker)
{
    // Without a buffer from tzl_gl_texture_alloc_half_buffer there is nowhere to write, and the
    // call does nothing.
    if (!x || !dim || !info || !data || !x->half_buffer) return;
    long rows = 0;
    switch (dimcount) {
        case 1:
            rows = 1;
            break;
        case 2:
        case 3:
            rows = dim[1];
            break;
        default:
            return;
    }
    const long planes = std::max(planecount, 1L);
    // Without a worker the slice is taken to start at the matrix origin.
    const long columnOffset = worker ? worker->offset[0] : 0, rowOffset = worker ? worker->offset[1] : 0;
    // The buffer's own width is used, because dim[0] may be the width of just a slice.
    const long width = x->half_buffer_width > 0 ? x->half_buffer_width : dim[0];
    const long capacity = x->half_buffer_count;
    for (long j = 0; j < rows; ++j) {
        // Source rows are found by their stride, which may include padding; the half buffer is
        // packed.
        const char *row = data + j * info->dimstride[1];
        for (long c = 0; c < dim[0]; ++c) {
            // With a width of 640, 4 planes and a row offset of 120, the third cell of the slice's
            // first row lands at (120 * 640 + 2) * 4 = 307208.
            const long at = ((rowOffset + j) * width + columnOffset + c) * planes;
            if (at + planes > capacity) return;  // a buffer smaller than the matrix: the rest is not ours
            for (long p = 0; p < planes; ++p) {
                float v;
                // memcpy reads the four bytes without requiring data to be aligned for a float.
                std::memcpy(&v, row + (c * planes + p) * 4, 4);
                x->half_buffer[at + p] = tzl_float_to_half(v);
            }
        }
    }
}

long tzl_gl_texture_alloc_half_buffer(tzl_gl_texture *x, long width, long height, long planes)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The old buffer goes first, so after any failure below the texture has no buffer and both of
    // its counts are 0.
    tzl_gl_texture_free_half_buffer(x);
    // Dividing avoids overflowing the product that is being checked. For 40000 by 40000 with 4
    // planes the limit works out at 13421, so the width of 40000 is refused.
    if (width < 1 || height < 1 || planes < 1 || width > INT32_MAX / height / planes)
        return TZL_ERR_OUT_OF_MEMORY;
    const long count = width * height * planes;
    // Zeroed memory, so cells the conversion does not reach hold 0.
    x->half_buffer = static_cast<uint16_t *>(std::calloc(static_cast<size_t>(count), sizeof(uint16_t)));
    if (!x->half_buffer) return TZL_ERR_OUT_OF_MEMORY;
    x->half_buffer_width = width;
    x->half_buffer_count = count;
    return TZL_ERR_NONE;
}

void tzl_gl_texture_free_half_buffer(tzl_gl_texture *x)
{
    if (!x) return;
    // free accepts null, so this may be called repeatedly or before any allocation. Pointer and
    // counts are cleared together, because the converter trusts the count as the buffer's
    // capacity.
    std::free(x->half_buffer);
    x->half_buffer = nullptr;
    x->half_buffer_width = x->half_buffer_count = 0;
}

}  // extern "C"
