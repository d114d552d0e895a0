// The conversion shaders of video frames, as shader description documents, and the
// colour-space tables that feed them: three YUV planes, luma with interleaved chroma,
// packed UYVY 4:2:2, and scaled CoCgY.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ruv/sysmem.h"
#include "tzl_glvideotex.h"

// The ITU-R limited-range YCbCr to RGB conversions on a 0 to 1 scale: columns luma, Cb,
// Cr and offsets.
const float tzl_gl_video_coef_full[4][4] = {{1.1643835f, 1.1643835f, 1.1643835f, 0},
                                            {0, -0.2132486f, 2.1124018f, 0},
                                            {1.7927411f, -0.5329093f, 0, 0},
                                            {-0.9729451f, 0.3014827f, -1.1334022f, 0}};
// The BT.601 set; the table above holds the BT.709 one. The rows line up with co0 to co3 of the
// three-plane shader: luma, Cb, Cr, offset. For white, luma is 235/255 = 0.9216 and both chromas
// 128/255 = 0.502, so red is 0.9216 * 1.1643835 + 0.502 * 1.5960268 - 0.8742022, about 1.0. The
// offsets depend on the gains, so changing one column means recomputing the last. The fourth value
// of each row is unused by the shader, which writes alpha 1 itself.
const float tzl_gl_video_coef_sd[4][4] = {{1.1643835f, 1.1643835f, 1.1643835f, 0},
                                          {0, -0.3917623f, 2.0172322f, 0},
                                          {1.5960268f, -0.8129677f, 0, 0},
                                          {-0.8742022f, 0.5316678f, -1.0856308f, 0}};

namespace {

// The vertex program of the conversions: the vertex through the modelview-projection
// matrix, texture coordinate 0 through texture matrix 0 as "texcoord0".
#define TZL_VIDEO_PASSTHRU_VP                                                 \
    "<program name=\"vp\" type=\"vertex\"><![CDATA[\n"                        \
    "varying vec2 texcoord0;\n"                                               \
    "void main()\n"                                                           \
    "{\n"                                                                     \
    "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"           \
    "    texcoord0 = vec2(gl_TextureMatrix[0] * gl_MultiTexCoord0);\n"        \
    "    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\n"         \
    "}\n"                                                                     \
    "]]></program>\n"

}  // namespace

extern "C" {

// Three planes sampled in pixels, chroma at the coordinate times "subsample"; the three
// "%.1f" are the sample factor.
const char tzl_gl_fbo_yuv_2rgb_tzs[] =
    "<tazzleshader name=\"yuv2rgb\">\n"
    "<param name=\"yTex\" type=\"int\" default=\"0\"/>\n"
    "<param name=\"uTex\" type=\"int\" default=\"1\"/>\n"
    "<param name=\"vTex\" type=\"int\" default=\"2\"/>\n"
    "<param name=\"co0\" type=\"vec4\" default=\"0 0 0 0\"/>\n"
    "<param name=\"co1\" type=\"vec4\" default=\"0 0 0 0\"/>\n"
    "<param name=\"co2\" type=\"vec4\" default=\"0 0 0 0\"/>\n"
    "<param name=\"co3\" type=\"vec4\" default=\"0 0 0 0\"/>\n"
    "<param name=\"subsample\" type=\"vec2\" default=\"0 0\"/>\n"
    "<language name=\"glsl\" version=\"1.2\">\n"
    "<bind param=\"yTex\" program=\"fp\"/>\n<bind param=\"uTex\" program=\"fp\"/>\n"
    "<bind param=\"vTex\" program=\"fp\"/>\n<bind param=\"co0\" program=\"fp\"/>\n"
    "<bind param=\"co1\" program=\"fp\"/>\n<bind param=\"co2\" program=\"fp\"/>\n"
    "<bind param=\"co3\" program=\"fp\"/>\n<bind param=\"subsample\" program=\"fp\"/>\n"
    "<program name=\"vp\" type=\"vertex\"><![CDATA[\n"
    "void main()\n"
    "{\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\n"
    "}\n"
    "]]></program>\n"
    "<program name=\"fp\" type=\"fragment\"><![CDATA[\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect yTex;\n"
    "uniform sampler2DRect uTex;\n"
    "uniform sampler2DRect vTex;\n"
    "uniform vec4 co0, co1, co2, co3;\n"
    "uniform vec2 subsample;\n"
    "void main()\n"
    "{\n"
    "    vec2 tc = gl_TexCoord[0].st;\n"
    "    float y = texture2DRect(yTex, tc).r * %.1f;\n"
    "    float u = texture2DRect(uTex, tc * subsample).r * %.1f;\n"
    "    float v = texture2DRect(vTex, tc * subsample).r * %.1f;\n"
    "    vec4 result = y * co0 + co3;\n"
    "    result += u * co1;\n"
    "    result += v * co2;\n"
    "    gl_FragColor = vec4(result.rgb, 1.0);\n"
    "}\n"
    "]]></program>\n"
    "</language>\n"
    "</tazzleshader>\n";

// Luma from the red of tex0, Cb and Cr from the red and green of tex1 at half the
// coordinate.
const char tzl_gl_fbo_yuv2plane2rgb_tzs[] =
    "<tazzleshader name=\"yuv2plane2rgb\">\n"
    "<param name=\"tex0\" type=\"int\" default=\"0\"/>\n"
    "<param name=\"tex1\" type=\"int\" default=\"1\"/>\n"
    "<param name=\"colormatrix\" type=\"mat3\" default=\"1.1643835 1.1643835 1.1643835 0 -0.2132486 2.1124018 "
    "1.7927411 -0.5329093 0\"/>\n"
    "<param name=\"colormatrix_c\" type=\"vec3\" default=\"-0.9729450941085815 0.3014826774597168 "
    "-1.133402228355408\"/>\n"
    "<language name=\"glsl\" version=\"1.2\">\n"
    "<bind param=\"tex0\" program=\"fp\"/>\n<bind param=\"tex1\" program=\"fp\"/>\n"
    "<bind param=\"colormatrix\" program=\"fp\"/>\n<bind param=\"colormatrix_c\" program=\"fp\"/>\n"
    TZL_VIDEO_PASSTHRU_VP
    "<program name=\"fp\" type=\"fragment\"><![CDATA[\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex0;\n"
    "uniform sampler2DRect tex1;\n"
    "uniform mat3 colormatrix;\n"
    "uniform vec3 colormatrix_c;\n"
    "varying vec2 texcoord0;\n"
    "void main()\n"
    "{\n"
    "    vec3 color;\n"
    "    color.r = texture2DRect(tex0, texcoord0).r;\n"
    "    color.gb = texture2DRect(tex1, texcoord0*vec2(0.5)).rg;\n"
    "    gl_FragColor = vec4(colormatrix * color + colormatrix_c, 1.0);\n"
    "}\n"
    "]]></program>\n"
    "</language>\n"
    "</tazzleshader>\n";

// Each texel of the half-width texture holds two pixels as (Y0, Cr, Y1, Cb).
const char tzl_gl_fbo_yuv422_2rgb_tzs[] =
    "<tazzleshader name=\"uyvy422_2rgba\">\n"
    "<language name=\"glsl\" version=\"1.0\">\n"
    TZL_VIDEO_PASSTHRU_VP
    "<program name=\"fp\" type=\"fragment\"><![CDATA[\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex0;\n"
    "varying vec2 texcoord0;\n"
    "void main()\n"
    "{\n"
    "    vec4 texel = texture2DRect(tex0, vec2(floor(texcoord0.x) + 0.5, texcoord0.y));\n"
    "    float y = fract(texcoord0.x) < 0.5 ? texel.x : texel.z;\n"
    "    vec3 ycc = vec3(y, texel.w, texel.y) * vec3(1.164, 1.128, 1.128) - vec3(0.0628, 0.5628, 0.5628);\n"
    "    gl_FragColor = vec4(ycc.x + 1.403 * ycc.z, ycc.x - 0.344 * ycc.y - 0.714 * ycc.z,\n"
    "                        ycc.x + 1.770 * ycc.y, 1.0);\n"
    "}\n"
    "]]></program>\n"
    "</language>\n"
    "</tazzleshader>\n";

// A 2-D texture of (Co, Cg, scale, Y).
const char tzl_gl_fbo_cocgy2rgb_tzs[] =
    "<tazzleshader name=\"HAP_ScaledCoCgYToRGBA_vert\">\n"
    "<param name=\"cocgsy_src\" type=\"int\" default=\"0\"/>\n"
    "<language name=\"glsl\" version=\"1.0\">\n"
    "<bind param=\"cocgsy_src\" program=\"fp\"/>\n"
    "<program name=\"vp\" type=\"vertex\"><![CDATA[\n"
    "void main()\n"
    "{\n"
    "    gl_Position = ftransform();\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n"
    "]]></program>\n"
    "<program name=\"fp\" type=\"fragment\"><![CDATA[\n"
    "uniform sampler2D cocgsy_src;\n"
    "const vec4 offsets = vec4(-0.50196078431373, -0.50196078431373, 0.0, 0.0);\n"
    "void main()\n"
    "{\n"
    "    vec4 cocgsy = texture2D(cocgsy_src, gl_TexCoord[0].xy) + offsets;\n"
    "    float scale = (cocgsy.z * (255.0 / 8.0)) + 1.0;\n"
    "    float co = cocgsy.x / scale;\n"
    "    float cg = cocgsy.y / scale;\n"
    "    float y = cocgsy.w;\n"
    "    gl_FragColor = vec4(y + co - cg, y + cg, y - co - cg, 1.0);\n"
    "}\n"
    "]]></program>\n"
    "</language>\n"
    "</tazzleshader>\n";

}  // extern "C"

namespace {

// Each text is built on first request and then kept, so every caller gets the same pointer and
// must not free it.
char *s_yuv420_2rgb_tzs = nullptr;
char *s_yuvp10_2rgb_tzs = nullptr;
// Held over both the test and the fill of a slot, so two threads asking at once can't each build a
// text and lose one of them.
std::mutex s_format_lock;

}  // namespace

// Fills the three "%.1f" of the three-plane template with one factor: 64.0 for kind 3, 1.0 for any
// other kind. Returns null if the memory can't be had, and leaves the slot empty so that a later
// call tries again.
extern "C" const char *tzl_gl_video_texture_getyuv420glsl(long kind)
{
    const bool ten = kind == 3;
    std::lock_guard<std::mutex> g(s_format_lock);
    char *&slot = ten ? s_yuvp10_2rgb_tzs : s_yuv420_2rgb_tzs;
    if (!slot) {
        // The result never outgrows the template: each "%.1f" takes four characters, "64.0" also
        // takes four and "1.0" three. sizeof already counts the terminator. The template is used
        // as a format string, so a literal percent sign added to its shader code would have to be
        // doubled.
        const long size = (long)sizeof tzl_gl_fbo_yuv_2rgb_tzs + 10;
        char *text = static_cast<char *>(sysmem_newptrclear(size));
        if (!text) return nullptr;
        // The factor is written into the shader text itself, not passed as a parameter, which is
        // why the two variants need separate slots.
        const double f = ten ? 64.0 : 1.0;
        snprintf(text, (size_t)size, tzl_gl_fbo_yuv_2rgb_tzs, f, f, f);
        slot = text;
    }
    return slot;
}

// The text belongs to this code: some kinds return constants, kinds 2 and 3 the cached copies.
// Null means an unknown kind, or no memory for kinds 2 and 3.
extern "C" const char *tzl_gl_video_texture_getglsl(long kind)
{
    switch (kind) {
    case 2:
    // The three-plane template can't be returned directly, as it still holds its format marks and
    // would not compile as a shader.
    case 3: return tzl_gl_video_texture_getyuv420glsl(kind);
    case 4:
    // Both kinds share one program, and its colour conversion can be changed through "colormatrix"
    // and "colormatrix_c". Their defaults are the values of tzl_gl_video_coef_full, column by
    // column.
    case 7: return tzl_gl_fbo_yuv2plane2rgb_tzs;
    // This program declares no parameters: its conversion constants are fixed in the text, so
    // neither colour table affects it.
    case 5: return tzl_gl_fbo_yuv422_2rgb_tzs;
    // The only program here that samples a 2-D texture, with coordinates from 0 to 1. The others
    // sample rectangle textures and expect coordinates in pixels.
    case 8: return tzl_gl_fbo_cocgy2rgb_tzs;
    default: return nullptr;
    }
}

// Gives the factor by which a texture sample is divided to reach the 8-bit 0 to 1 scale. With 8
// bits in an 8-bit texture it is 256/255 * 255/256 = 1. With 10 bits in a 16-bit texture it is
// about 0.015564: the 10-bit white 940 samples as 940/65535 = 0.014343, and dividing gives 0.9216,
// the same as 235/255. texture_bits must be at least 1, since 0 makes the divisor zero.
extern "C" double mp_get_csp_mul(long input_bits, long texture_bits)
{
    return std::ldexp(1.0, (int)input_bits) / (std::ldexp(1.0, (int)texture_bits) - 1) * 255.0 / 256.0;
}

// Computes the BT.709 limited-range conversion: luma is stretched by 255/219 and chroma by
// 255/224. Either output may be null and is then skipped; otherwise matrix needs room for nine
// floats and offsets for three.
extern "C" void mp_get_csp_matrix(float *matrix, float *offsets)
{
    const double rows[3][3] = {{1, 0, 1.5748}, {1, -0.1873243, -0.4681243}, {1, 1.8556, 0}};
    for (int r = 0; r < 3; ++r) {
        const double y = rows[r][0] * 255.0 / 219.0, cb = rows[r][1] * 255.0 / 224.0, cr = rows[r][2] * 255.0 / 224.0;
        // Stored row by row, one row per output colour, whereas tzl_gl_video_coef_full lists
        // columns. Green's Cr gain, -0.5329, is matrix[5] here but [2][1] there, so code that
        // expects columns must transpose.
        if (matrix) matrix[r * 3] = (float)y, matrix[r * 3 + 1] = (float)cb, matrix[r * 3 + 2] = (float)cr;
        // Folds the black level of 16 and the chroma centre of 128 into one constant per colour.
        // For red that is 1.1643836 * -16/255 + 1.7927411 * -128/255 = -0.0731 - 0.8999 = -0.9729,
        // the first offset in tzl_gl_video_coef_full.
        if (offsets) offsets[r] = (float)(y * (-16.0 / 255.0) + (cb + cr) * (-128.0 / 255.0));
    }
}
