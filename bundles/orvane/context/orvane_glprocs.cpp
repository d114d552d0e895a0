// The loaders of the entry-point table and the default table. Written by
// tools/make-glprocs; do not edit by hand.
#include "tzl_glprocs.h"

namespace {

void APIENTRY InitBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (!tzl_gl_proc_resolve(0, "glBlendColor")) return;
    _tzl_gl_get_proctable()->BlendColor(red, green, blue, alpha);
}

void APIENTRY InitBlendEquation(GLenum mode)
{
    if (!tzl_gl_proc_resolve(1, "glBlendEquation")) return;
    _tzl_gl_get_proctable()->BlendEquation(mode);
}

void APIENTRY InitDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                    const void *indices)
{
    if (!tzl_gl_proc_resolve(2, "glDrawRangeElements")) return;
    _tzl_gl_get_proctable()->DrawRangeElements(mode, start, end, count, type, indices);
}

void APIENTRY InitColorTable(GLenum target, GLenum internalformat, GLsizei width, GLenum format, GLenum type,
                             const void *table)
{
    if (!tzl_gl_proc_resolve(3, "glColorTable")) return;
    _tzl_gl_get_proctable()->ColorTable(target, internalformat, width, format, type, table);
}

void APIENTRY InitColorTableParameterfv(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(4, "glColorTableParameterfv")) return;
    _tzl_gl_get_proctable()->ColorTableParameterfv(target, pname, params);
}

void APIENTRY InitColorTableParameteriv(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(5, "glColorTableParameteriv")) return;
    _tzl_gl_get_proctable()->ColorTableParameteriv(target, pname, params);
}

void APIENTRY InitCopyColorTable(GLenum target, GLenum internalformat, GLint x, GLint y, GLsizei width)
{
    if (!tzl_gl_proc_resolve(6, "glCopyColorTable")) return;
    _tzl_gl_get_proctable()->CopyColorTable(target, internalformat, x, y, width);
}

void APIENTRY InitGetColorTable(GLenum target, GLenum format, GLenum type, void *table)
{
    if (!tzl_gl_proc_resolve(7, "glGetColorTable")) return;
    _tzl_gl_get_proctable()->GetColorTable(target, format, type, table);
}

void APIENTRY InitGetColorTableParameterfv(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(8, "glGetColorTableParameterfv")) return;
    _tzl_gl_get_proctable()->GetColorTableParameterfv(target, pname, params);
}

void APIENTRY InitGetColorTableParameteriv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(9, "glGetColorTableParameteriv")) return;
    _tzl_gl_get_proctable()->GetColorTableParameteriv(target, pname, params);
}

void APIENTRY InitColorSubTable(GLenum target, GLsizei start, GLsizei count, GLenum format, GLenum type,
                                const void *data)
{
    if (!tzl_gl_proc_resolve(10, "glColorSubTable")) return;
    _tzl_gl_get_proctable()->ColorSubTable(target, start, count, format, type, data);
}

void APIENTRY InitCopyColorSubTable(GLenum target, GLsizei start, GLint x, GLint y, GLsizei width)
{
    if (!tzl_gl_proc_resolve(11, "glCopyColorSubTable")) return;
    _tzl_gl_get_proctable()->CopyColorSubTable(target, start, x, y, width);
}

void APIENTRY InitConvolutionFilter1D(GLenum target, GLenum internalformat, GLsizei width, GLenum format,
                                      GLenum type, const void *image)
{
    if (!tzl_gl_proc_resolve(12, "glConvolutionFilter1D")) return;
    _tzl_gl_get_proctable()->ConvolutionFilter1D(target, internalformat, width, format, type, image);
}

void APIENTRY InitConvolutionFilter2D(GLenum target, GLenum internalformat, GLsizei width, GLsizei height,
                                      GLenum format, GLenum type, const void *image)
{
    if (!tzl_gl_proc_resolve(13, "glConvolutionFilter2D")) return;
    _tzl_gl_get_proctable()->ConvolutionFilter2D(target, internalformat, width, height, format, type, image);
}

void APIENTRY InitConvolutionParameterf(GLenum target, GLenum pname, GLfloat params)
{
    if (!tzl_gl_proc_resolve(14, "glConvolutionParameterf")) return;
    _tzl_gl_get_proctable()->ConvolutionParameterf(target, pname, params);
}

void APIENTRY InitConvolutionParameterfv(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(15, "glConvolutionParameterfv")) return;
    _tzl_gl_get_proctable()->ConvolutionParameterfv(target, pname, params);
}

void APIENTRY InitConvolutionParameteri(GLenum target, GLenum pname, GLint params)
{
    if (!tzl_gl_proc_resolve(16, "glConvolutionParameteri")) return;
    _tzl_gl_get_proctable()->ConvolutionParameteri(target, pname, params);
}

void APIENTRY InitConvolutionParameteriv(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(17, "glConvolutionParameteriv")) return;
    _tzl_gl_get_proctable()->ConvolutionParameteriv(target, pname, params);
}

void APIENTRY InitCopyConvolutionFilter1D(GLenum target, GLenum internalformat, GLint x, GLint y,
                                          GLsizei width)
{
    if (!tzl_gl_proc_resolve(18, "glCopyConvolutionFilter1D")) return;
    _tzl_gl_get_proctable()->CopyConvolutionFilter1D(target, internalformat, x, y, width);
}

void APIENTRY InitCopyConvolutionFilter2D(GLenum target, GLenum internalformat, GLint x, GLint y,
                                          GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(19, "glCopyConvolutionFilter2D")) return;
    _tzl_gl_get_proctable()->CopyConvolutionFilter2D(target, internalformat, x, y, width, height);
}

void APIENTRY InitGetConvolutionFilter(GLenum target, GLenum format, GLenum type, void *image)
{
    if (!tzl_gl_proc_resolve(20, "glGetConvolutionFilter")) return;
    _tzl_gl_get_proctable()->GetConvolutionFilter(target, format, type, image);
}

void APIENTRY InitGetConvolutionParameterfv(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(21, "glGetConvolutionParameterfv")) return;
    _tzl_gl_get_proctable()->GetConvolutionParameterfv(target, pname, params);
}

void APIENTRY InitGetConvolutionParameteriv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(22, "glGetConvolutionParameteriv")) return;
    _tzl_gl_get_proctable()->GetConvolutionParameteriv(target, pname, params);
}

void APIENTRY InitGetSeparableFilter(GLenum target, GLenum format, GLenum type, void *row, void *column,
                                     void *span)
{
    if (!tzl_gl_proc_resolve(23, "glGetSeparableFilter")) return;
    _tzl_gl_get_proctable()->GetSeparableFilter(target, format, type, row, column, span);
}

void APIENTRY InitSeparableFilter2D(GLenum target, GLenum internalformat, GLsizei width, GLsizei height,
                                    GLenum format, GLenum type, const void *row, const void *column)
{
    if (!tzl_gl_proc_resolve(24, "glSeparableFilter2D")) return;
    _tzl_gl_get_proctable()->SeparableFilter2D(target, internalformat, width, height, format, type, row,
                                               column);
}

void APIENTRY InitGetHistogram(GLenum target, GLboolean reset, GLenum format, GLenum type, void *values)
{
    if (!tzl_gl_proc_resolve(25, "glGetHistogram")) return;
    _tzl_gl_get_proctable()->GetHistogram(target, reset, format, type, values);
}

void APIENTRY InitGetHistogramParameterfv(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(26, "glGetHistogramParameterfv")) return;
    _tzl_gl_get_proctable()->GetHistogramParameterfv(target, pname, params);
}

void APIENTRY InitGetHistogramParameteriv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(27, "glGetHistogramParameteriv")) return;
    _tzl_gl_get_proctable()->GetHistogramParameteriv(target, pname, params);
}

void APIENTRY InitGetMinmax(GLenum target, GLboolean reset, GLenum format, GLenum type, void *values)
{
    if (!tzl_gl_proc_resolve(28, "glGetMinmax")) return;
    _tzl_gl_get_proctable()->GetMinmax(target, reset, format, type, values);
}

void APIENTRY InitGetMinmaxParameterfv(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(29, "glGetMinmaxParameterfv")) return;
    _tzl_gl_get_proctable()->GetMinmaxParameterfv(target, pname, params);
}

void APIENTRY InitGetMinmaxParameteriv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(30, "glGetMinmaxParameteriv")) return;
    _tzl_gl_get_proctable()->GetMinmaxParameteriv(target, pname, params);
}

void APIENTRY InitHistogram(GLenum target, GLsizei width, GLenum internalformat, GLboolean sink)
{
    if (!tzl_gl_proc_resolve(31, "glHistogram")) return;
    _tzl_gl_get_proctable()->Histogram(target, width, internalformat, sink);
}

void APIENTRY InitMinmax(GLenum target, GLenum internalformat, GLboolean sink)
{
    if (!tzl_gl_proc_resolve(32, "glMinmax")) return;
    _tzl_gl_get_proctable()->Minmax(target, internalformat, sink);
}

void APIENTRY InitResetHistogram(GLenum target)
{
    if (!tzl_gl_proc_resolve(33, "glResetHistogram")) return;
    _tzl_gl_get_proctable()->ResetHistogram(target);
}

void APIENTRY InitResetMinmax(GLenum target)
{
    if (!tzl_gl_proc_resolve(34, "glResetMinmax")) return;
    _tzl_gl_get_proctable()->ResetMinmax(target);
}

void APIENTRY InitTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                             GLsizei depth, GLint border, GLenum format, GLenum type, const void *pixels)
{
    if (!tzl_gl_proc_resolve(35, "glTexImage3D")) return;
    _tzl_gl_get_proctable()->TexImage3D(target, level, internalformat, width, height, depth, border, format,
                                        type, pixels);
}

void APIENTRY InitTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                const void *pixels)
{
    if (!tzl_gl_proc_resolve(36, "glTexSubImage3D")) return;
    _tzl_gl_get_proctable()->TexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth,
                                           format, type, pixels);
}

void APIENTRY InitCopyTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                    GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(37, "glCopyTexSubImage3D")) return;
    _tzl_gl_get_proctable()->CopyTexSubImage3D(target, level, xoffset, yoffset, zoffset, x, y, width, height);
}

void APIENTRY InitActiveTexture(GLenum texture)
{
    if (!tzl_gl_proc_resolve(38, "glActiveTexture")) return;
    _tzl_gl_get_proctable()->ActiveTexture(texture);
}

void APIENTRY InitClientActiveTexture(GLenum texture)
{
    if (!tzl_gl_proc_resolve(39, "glClientActiveTexture")) return;
    _tzl_gl_get_proctable()->ClientActiveTexture(texture);
}

void APIENTRY InitMultiTexCoord1d(GLenum target, GLdouble s)
{
    if (!tzl_gl_proc_resolve(40, "glMultiTexCoord1d")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1d(target, s);
}

void APIENTRY InitMultiTexCoord1dv(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(41, "glMultiTexCoord1dv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1dv(target, v);
}

void APIENTRY InitMultiTexCoord1f(GLenum target, GLfloat s)
{
    if (!tzl_gl_proc_resolve(42, "glMultiTexCoord1f")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1f(target, s);
}

void APIENTRY InitMultiTexCoord1fv(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(43, "glMultiTexCoord1fv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1fv(target, v);
}

void APIENTRY InitMultiTexCoord1i(GLenum target, GLint s)
{
    if (!tzl_gl_proc_resolve(44, "glMultiTexCoord1i")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1i(target, s);
}

void APIENTRY InitMultiTexCoord1iv(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(45, "glMultiTexCoord1iv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1iv(target, v);
}

void APIENTRY InitMultiTexCoord1s(GLenum target, GLshort s)
{
    if (!tzl_gl_proc_resolve(46, "glMultiTexCoord1s")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1s(target, s);
}

void APIENTRY InitMultiTexCoord1sv(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(47, "glMultiTexCoord1sv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1sv(target, v);
}

void APIENTRY InitMultiTexCoord2d(GLenum target, GLdouble s, GLdouble t)
{
    if (!tzl_gl_proc_resolve(48, "glMultiTexCoord2d")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2d(target, s, t);
}

void APIENTRY InitMultiTexCoord2dv(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(49, "glMultiTexCoord2dv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2dv(target, v);
}

void APIENTRY InitMultiTexCoord2f(GLenum target, GLfloat s, GLfloat t)
{
    if (!tzl_gl_proc_resolve(50, "glMultiTexCoord2f")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2f(target, s, t);
}

void APIENTRY InitMultiTexCoord2fv(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(51, "glMultiTexCoord2fv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2fv(target, v);
}

void APIENTRY InitMultiTexCoord2i(GLenum target, GLint s, GLint t)
{
    if (!tzl_gl_proc_resolve(52, "glMultiTexCoord2i")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2i(target, s, t);
}

void APIENTRY InitMultiTexCoord2iv(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(53, "glMultiTexCoord2iv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2iv(target, v);
}

void APIENTRY InitMultiTexCoord2s(GLenum target, GLshort s, GLshort t)
{
    if (!tzl_gl_proc_resolve(54, "glMultiTexCoord2s")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2s(target, s, t);
}

void APIENTRY InitMultiTexCoord2sv(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(55, "glMultiTexCoord2sv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2sv(target, v);
}

void APIENTRY InitMultiTexCoord3d(GLenum target, GLdouble s, GLdouble t, GLdouble r)
{
    if (!tzl_gl_proc_resolve(56, "glMultiTexCoord3d")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3d(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3dv(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(57, "glMultiTexCoord3dv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3dv(target, v);
}

void APIENTRY InitMultiTexCoord3f(GLenum target, GLfloat s, GLfloat t, GLfloat r)
{
    if (!tzl_gl_proc_resolve(58, "glMultiTexCoord3f")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3f(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3fv(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(59, "glMultiTexCoord3fv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3fv(target, v);
}

void APIENTRY InitMultiTexCoord3i(GLenum target, GLint s, GLint t, GLint r)
{
    if (!tzl_gl_proc_resolve(60, "glMultiTexCoord3i")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3i(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3iv(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(61, "glMultiTexCoord3iv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3iv(target, v);
}

void APIENTRY InitMultiTexCoord3s(GLenum target, GLshort s, GLshort t, GLshort r)
{
    if (!tzl_gl_proc_resolve(62, "glMultiTexCoord3s")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3s(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3sv(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(63, "glMultiTexCoord3sv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3sv(target, v);
}

void APIENTRY InitMultiTexCoord4d(GLenum target, GLdouble s, GLdouble t, GLdouble r, GLdouble q)
{
    if (!tzl_gl_proc_resolve(64, "glMultiTexCoord4d")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4d(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4dv(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(65, "glMultiTexCoord4dv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4dv(target, v);
}

void APIENTRY InitMultiTexCoord4f(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q)
{
    if (!tzl_gl_proc_resolve(66, "glMultiTexCoord4f")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4f(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4fv(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(67, "glMultiTexCoord4fv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4fv(target, v);
}

void APIENTRY InitMultiTexCoord4i(GLenum target, GLint s, GLint t, GLint r, GLint q)
{
    if (!tzl_gl_proc_resolve(68, "glMultiTexCoord4i")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4i(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4iv(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(69, "glMultiTexCoord4iv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4iv(target, v);
}

void APIENTRY InitMultiTexCoord4s(GLenum target, GLshort s, GLshort t, GLshort r, GLshort q)
{
    if (!tzl_gl_proc_resolve(70, "glMultiTexCoord4s")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4s(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4sv(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(71, "glMultiTexCoord4sv")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4sv(target, v);
}

void APIENTRY InitLoadTransposeMatrixf(const GLfloat *m)
{
    if (!tzl_gl_proc_resolve(72, "glLoadTransposeMatrixf")) return;
    _tzl_gl_get_proctable()->LoadTransposeMatrixf(m);
}

void APIENTRY InitLoadTransposeMatrixd(const GLdouble *m)
{
    if (!tzl_gl_proc_resolve(73, "glLoadTransposeMatrixd")) return;
    _tzl_gl_get_proctable()->LoadTransposeMatrixd(m);
}

void APIENTRY InitMultTransposeMatrixf(const GLfloat *m)
{
    if (!tzl_gl_proc_resolve(74, "glMultTransposeMatrixf")) return;
    _tzl_gl_get_proctable()->MultTransposeMatrixf(m);
}

void APIENTRY InitMultTransposeMatrixd(const GLdouble *m)
{
    if (!tzl_gl_proc_resolve(75, "glMultTransposeMatrixd")) return;
    _tzl_gl_get_proctable()->MultTransposeMatrixd(m);
}

void APIENTRY InitSampleCoverage(GLfloat value, GLboolean invert)
{
    if (!tzl_gl_proc_resolve(76, "glSampleCoverage")) return;
    _tzl_gl_get_proctable()->SampleCoverage(value, invert);
}

void APIENTRY InitCompressedTexImage3D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                       GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                       const void *data)
{
    if (!tzl_gl_proc_resolve(77, "glCompressedTexImage3D")) return;
    _tzl_gl_get_proctable()->CompressedTexImage3D(target, level, internalformat, width, height, depth, border,
                                                  imageSize, data);
}

void APIENTRY InitCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                       GLsizei height, GLint border, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(78, "glCompressedTexImage2D")) return;
    _tzl_gl_get_proctable()->CompressedTexImage2D(target, level, internalformat, width, height, border,
                                                  imageSize, data);
}

void APIENTRY InitCompressedTexImage1D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                       GLint border, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(79, "glCompressedTexImage1D")) return;
    _tzl_gl_get_proctable()->CompressedTexImage1D(target, level, internalformat, width, border, imageSize,
                                                  data);
}

void APIENTRY InitCompressedTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                          GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                          GLenum format, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(80, "glCompressedTexSubImage3D")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height,
                                                     depth, format, imageSize, data);
}

void APIENTRY InitCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                          GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                          const void *data)
{
    if (!tzl_gl_proc_resolve(81, "glCompressedTexSubImage2D")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format,
                                                     imageSize, data);
}

void APIENTRY InitCompressedTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLsizei width,
                                          GLenum format, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(82, "glCompressedTexSubImage1D")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage1D(target, level, xoffset, width, format, imageSize, data);
}

void APIENTRY InitGetCompressedTexImage(GLenum target, GLint level, void *img)
{
    if (!tzl_gl_proc_resolve(83, "glGetCompressedTexImage")) return;
    _tzl_gl_get_proctable()->GetCompressedTexImage(target, level, img);
}

void APIENTRY InitBlendFuncSeparate(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha,
                                    GLenum dfactorAlpha)
{
    if (!tzl_gl_proc_resolve(84, "glBlendFuncSeparate")) return;
    _tzl_gl_get_proctable()->BlendFuncSeparate(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}

void APIENTRY InitFogCoordf(GLfloat coord)
{
    if (!tzl_gl_proc_resolve(85, "glFogCoordf")) return;
    _tzl_gl_get_proctable()->FogCoordf(coord);
}

void APIENTRY InitFogCoordfv(const GLfloat *coord)
{
    if (!tzl_gl_proc_resolve(86, "glFogCoordfv")) return;
    _tzl_gl_get_proctable()->FogCoordfv(coord);
}

void APIENTRY InitFogCoordd(GLdouble coord)
{
    if (!tzl_gl_proc_resolve(87, "glFogCoordd")) return;
    _tzl_gl_get_proctable()->FogCoordd(coord);
}

void APIENTRY InitFogCoorddv(const GLdouble *coord)
{
    if (!tzl_gl_proc_resolve(88, "glFogCoorddv")) return;
    _tzl_gl_get_proctable()->FogCoorddv(coord);
}

void APIENTRY InitFogCoordPointer(GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(89, "glFogCoordPointer")) return;
    _tzl_gl_get_proctable()->FogCoordPointer(type, stride, pointer);
}

void APIENTRY InitMultiDrawArrays(GLenum mode, const GLint *first, const GLsizei *count, GLsizei drawcount)
{
    if (!tzl_gl_proc_resolve(90, "glMultiDrawArrays")) return;
    _tzl_gl_get_proctable()->MultiDrawArrays(mode, first, count, drawcount);
}

void APIENTRY InitMultiDrawElements(GLenum mode, const GLsizei *count, GLenum type,
                                    const void *const *indices, GLsizei drawcount)
{
    if (!tzl_gl_proc_resolve(91, "glMultiDrawElements")) return;
    _tzl_gl_get_proctable()->MultiDrawElements(mode, count, type, indices, drawcount);
}

void APIENTRY InitPointParameterf(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(92, "glPointParameterf")) return;
    _tzl_gl_get_proctable()->PointParameterf(pname, param);
}

void APIENTRY InitPointParameterfv(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(93, "glPointParameterfv")) return;
    _tzl_gl_get_proctable()->PointParameterfv(pname, params);
}

void APIENTRY InitPointParameteri(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(94, "glPointParameteri")) return;
    _tzl_gl_get_proctable()->PointParameteri(pname, param);
}

void APIENTRY InitPointParameteriv(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(95, "glPointParameteriv")) return;
    _tzl_gl_get_proctable()->PointParameteriv(pname, params);
}

void APIENTRY InitSecondaryColor3b(GLbyte red, GLbyte green, GLbyte blue)
{
    if (!tzl_gl_proc_resolve(96, "glSecondaryColor3b")) return;
    _tzl_gl_get_proctable()->SecondaryColor3b(red, green, blue);
}

void APIENTRY InitSecondaryColor3bv(const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(97, "glSecondaryColor3bv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3bv(v);
}

void APIENTRY InitSecondaryColor3d(GLdouble red, GLdouble green, GLdouble blue)
{
    if (!tzl_gl_proc_resolve(98, "glSecondaryColor3d")) return;
    _tzl_gl_get_proctable()->SecondaryColor3d(red, green, blue);
}

void APIENTRY InitSecondaryColor3dv(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(99, "glSecondaryColor3dv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3dv(v);
}

void APIENTRY InitSecondaryColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    if (!tzl_gl_proc_resolve(100, "glSecondaryColor3f")) return;
    _tzl_gl_get_proctable()->SecondaryColor3f(red, green, blue);
}

void APIENTRY InitSecondaryColor3fv(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(101, "glSecondaryColor3fv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3fv(v);
}

void APIENTRY InitSecondaryColor3i(GLint red, GLint green, GLint blue)
{
    if (!tzl_gl_proc_resolve(102, "glSecondaryColor3i")) return;
    _tzl_gl_get_proctable()->SecondaryColor3i(red, green, blue);
}

void APIENTRY InitSecondaryColor3iv(const GLint *v)
{
    if (!tzl_gl_proc_resolve(103, "glSecondaryColor3iv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3iv(v);
}

void APIENTRY InitSecondaryColor3s(GLshort red, GLshort green, GLshort blue)
{
    if (!tzl_gl_proc_resolve(104, "glSecondaryColor3s")) return;
    _tzl_gl_get_proctable()->SecondaryColor3s(red, green, blue);
}

void APIENTRY InitSecondaryColor3sv(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(105, "glSecondaryColor3sv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3sv(v);
}

void APIENTRY InitSecondaryColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    if (!tzl_gl_proc_resolve(106, "glSecondaryColor3ub")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ub(red, green, blue);
}

void APIENTRY InitSecondaryColor3ubv(const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(107, "glSecondaryColor3ubv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ubv(v);
}

void APIENTRY InitSecondaryColor3ui(GLuint red, GLuint green, GLuint blue)
{
    if (!tzl_gl_proc_resolve(108, "glSecondaryColor3ui")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ui(red, green, blue);
}

void APIENTRY InitSecondaryColor3uiv(const GLuint *v)
{
    if (!tzl_gl_proc_resolve(109, "glSecondaryColor3uiv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3uiv(v);
}

void APIENTRY InitSecondaryColor3us(GLushort red, GLushort green, GLushort blue)
{
    if (!tzl_gl_proc_resolve(110, "glSecondaryColor3us")) return;
    _tzl_gl_get_proctable()->SecondaryColor3us(red, green, blue);
}

void APIENTRY InitSecondaryColor3usv(const GLushort *v)
{
    if (!tzl_gl_proc_resolve(111, "glSecondaryColor3usv")) return;
    _tzl_gl_get_proctable()->SecondaryColor3usv(v);
}

void APIENTRY InitSecondaryColorPointer(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(112, "glSecondaryColorPointer")) return;
    _tzl_gl_get_proctable()->SecondaryColorPointer(size, type, stride, pointer);
}

void APIENTRY InitWindowPos2d(GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(113, "glWindowPos2d")) return;
    _tzl_gl_get_proctable()->WindowPos2d(x, y);
}

void APIENTRY InitWindowPos2dv(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(114, "glWindowPos2dv")) return;
    _tzl_gl_get_proctable()->WindowPos2dv(v);
}

void APIENTRY InitWindowPos2f(GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(115, "glWindowPos2f")) return;
    _tzl_gl_get_proctable()->WindowPos2f(x, y);
}

void APIENTRY InitWindowPos2fv(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(116, "glWindowPos2fv")) return;
    _tzl_gl_get_proctable()->WindowPos2fv(v);
}

void APIENTRY InitWindowPos2i(GLint x, GLint y)
{
    if (!tzl_gl_proc_resolve(117, "glWindowPos2i")) return;
    _tzl_gl_get_proctable()->WindowPos2i(x, y);
}

void APIENTRY InitWindowPos2iv(const GLint *v)
{
    if (!tzl_gl_proc_resolve(118, "glWindowPos2iv")) return;
    _tzl_gl_get_proctable()->WindowPos2iv(v);
}

void APIENTRY InitWindowPos2s(GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(119, "glWindowPos2s")) return;
    _tzl_gl_get_proctable()->WindowPos2s(x, y);
}

void APIENTRY InitWindowPos2sv(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(120, "glWindowPos2sv")) return;
    _tzl_gl_get_proctable()->WindowPos2sv(v);
}

void APIENTRY InitWindowPos3d(GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(121, "glWindowPos3d")) return;
    _tzl_gl_get_proctable()->WindowPos3d(x, y, z);
}

void APIENTRY InitWindowPos3dv(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(122, "glWindowPos3dv")) return;
    _tzl_gl_get_proctable()->WindowPos3dv(v);
}

void APIENTRY InitWindowPos3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(123, "glWindowPos3f")) return;
    _tzl_gl_get_proctable()->WindowPos3f(x, y, z);
}

void APIENTRY InitWindowPos3fv(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(124, "glWindowPos3fv")) return;
    _tzl_gl_get_proctable()->WindowPos3fv(v);
}

void APIENTRY InitWindowPos3i(GLint x, GLint y, GLint z)
{
    if (!tzl_gl_proc_resolve(125, "glWindowPos3i")) return;
    _tzl_gl_get_proctable()->WindowPos3i(x, y, z);
}

void APIENTRY InitWindowPos3iv(const GLint *v)
{
    if (!tzl_gl_proc_resolve(126, "glWindowPos3iv")) return;
    _tzl_gl_get_proctable()->WindowPos3iv(v);
}

void APIENTRY InitWindowPos3s(GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(127, "glWindowPos3s")) return;
    _tzl_gl_get_proctable()->WindowPos3s(x, y, z);
}

void APIENTRY InitWindowPos3sv(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(128, "glWindowPos3sv")) return;
    _tzl_gl_get_proctable()->WindowPos3sv(v);
}

void APIENTRY InitGenQueries(GLsizei n, GLuint *ids)
{
    if (!tzl_gl_proc_resolve(129, "glGenQueries")) return;
    _tzl_gl_get_proctable()->GenQueries(n, ids);
}

void APIENTRY InitDeleteQueries(GLsizei n, const GLuint *ids)
{
    if (!tzl_gl_proc_resolve(130, "glDeleteQueries")) return;
    _tzl_gl_get_proctable()->DeleteQueries(n, ids);
}

GLboolean APIENTRY InitIsQuery(GLuint id)
{
    if (!tzl_gl_proc_resolve(131, "glIsQuery")) return {};
    return _tzl_gl_get_proctable()->IsQuery(id);
}

void APIENTRY InitBeginQuery(GLenum target, GLuint id)
{
    if (!tzl_gl_proc_resolve(132, "glBeginQuery")) return;
    _tzl_gl_get_proctable()->BeginQuery(target, id);
}

void APIENTRY InitEndQuery(GLenum target)
{
    if (!tzl_gl_proc_resolve(133, "glEndQuery")) return;
    _tzl_gl_get_proctable()->EndQuery(target);
}

void APIENTRY InitGetQueryiv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(134, "glGetQueryiv")) return;
    _tzl_gl_get_proctable()->GetQueryiv(target, pname, params);
}

void APIENTRY InitGetQueryObjectiv(GLuint id, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(135, "glGetQueryObjectiv")) return;
    _tzl_gl_get_proctable()->GetQueryObjectiv(id, pname, params);
}

void APIENTRY InitGetQueryObjectuiv(GLuint id, GLenum pname, GLuint *params)
{
    if (!tzl_gl_proc_resolve(136, "glGetQueryObjectuiv")) return;
    _tzl_gl_get_proctable()->GetQueryObjectuiv(id, pname, params);
}

void APIENTRY InitBindBuffer(GLenum target, GLuint buffer)
{
    if (!tzl_gl_proc_resolve(137, "glBindBuffer")) return;
    _tzl_gl_get_proctable()->BindBuffer(target, buffer);
}

void APIENTRY InitDeleteBuffers(GLsizei n, const GLuint *buffers)
{
    if (!tzl_gl_proc_resolve(138, "glDeleteBuffers")) return;
    _tzl_gl_get_proctable()->DeleteBuffers(n, buffers);
}

void APIENTRY InitGenBuffers(GLsizei n, GLuint *buffers)
{
    if (!tzl_gl_proc_resolve(139, "glGenBuffers")) return;
    _tzl_gl_get_proctable()->GenBuffers(n, buffers);
}

GLboolean APIENTRY InitIsBuffer(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(140, "glIsBuffer")) return {};
    return _tzl_gl_get_proctable()->IsBuffer(buffer);
}

void APIENTRY InitBufferData(GLenum target, GLsizeiptr size, const void *data, GLenum usage)
{
    if (!tzl_gl_proc_resolve(141, "glBufferData")) return;
    _tzl_gl_get_proctable()->BufferData(target, size, data, usage);
}

void APIENTRY InitBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void *data)
{
    if (!tzl_gl_proc_resolve(142, "glBufferSubData")) return;
    _tzl_gl_get_proctable()->BufferSubData(target, offset, size, data);
}

void APIENTRY InitGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void *data)
{
    if (!tzl_gl_proc_resolve(143, "glGetBufferSubData")) return;
    _tzl_gl_get_proctable()->GetBufferSubData(target, offset, size, data);
}

void *APIENTRY InitMapBuffer(GLenum target, GLenum access)
{
    if (!tzl_gl_proc_resolve(144, "glMapBuffer")) return {};
    return _tzl_gl_get_proctable()->MapBuffer(target, access);
}

GLboolean APIENTRY InitUnmapBuffer(GLenum target)
{
    if (!tzl_gl_proc_resolve(145, "glUnmapBuffer")) return {};
    return _tzl_gl_get_proctable()->UnmapBuffer(target);
}

void APIENTRY InitGetBufferParameteriv(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(146, "glGetBufferParameteriv")) return;
    _tzl_gl_get_proctable()->GetBufferParameteriv(target, pname, params);
}

void APIENTRY InitGetBufferPointerv(GLenum target, GLenum pname, void **params)
{
    if (!tzl_gl_proc_resolve(147, "glGetBufferPointerv")) return;
    _tzl_gl_get_proctable()->GetBufferPointerv(target, pname, params);
}

void APIENTRY InitActiveTextureARB(GLenum texture)
{
    if (!tzl_gl_proc_resolve(148, "glActiveTextureARB")) return;
    _tzl_gl_get_proctable()->ActiveTextureARB(texture);
}

void APIENTRY InitClientActiveTextureARB(GLenum texture)
{
    if (!tzl_gl_proc_resolve(149, "glClientActiveTextureARB")) return;
    _tzl_gl_get_proctable()->ClientActiveTextureARB(texture);
}

void APIENTRY InitMultiTexCoord1dARB(GLenum target, GLdouble s)
{
    if (!tzl_gl_proc_resolve(150, "glMultiTexCoord1dARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1dARB(target, s);
}

void APIENTRY InitMultiTexCoord1dvARB(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(151, "glMultiTexCoord1dvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1dvARB(target, v);
}

void APIENTRY InitMultiTexCoord1fARB(GLenum target, GLfloat s)
{
    if (!tzl_gl_proc_resolve(152, "glMultiTexCoord1fARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1fARB(target, s);
}

void APIENTRY InitMultiTexCoord1fvARB(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(153, "glMultiTexCoord1fvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1fvARB(target, v);
}

void APIENTRY InitMultiTexCoord1iARB(GLenum target, GLint s)
{
    if (!tzl_gl_proc_resolve(154, "glMultiTexCoord1iARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1iARB(target, s);
}

void APIENTRY InitMultiTexCoord1ivARB(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(155, "glMultiTexCoord1ivARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1ivARB(target, v);
}

void APIENTRY InitMultiTexCoord1sARB(GLenum target, GLshort s)
{
    if (!tzl_gl_proc_resolve(156, "glMultiTexCoord1sARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1sARB(target, s);
}

void APIENTRY InitMultiTexCoord1svARB(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(157, "glMultiTexCoord1svARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1svARB(target, v);
}

void APIENTRY InitMultiTexCoord2dARB(GLenum target, GLdouble s, GLdouble t)
{
    if (!tzl_gl_proc_resolve(158, "glMultiTexCoord2dARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2dARB(target, s, t);
}

void APIENTRY InitMultiTexCoord2dvARB(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(159, "glMultiTexCoord2dvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2dvARB(target, v);
}

void APIENTRY InitMultiTexCoord2fARB(GLenum target, GLfloat s, GLfloat t)
{
    if (!tzl_gl_proc_resolve(160, "glMultiTexCoord2fARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2fARB(target, s, t);
}

void APIENTRY InitMultiTexCoord2fvARB(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(161, "glMultiTexCoord2fvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2fvARB(target, v);
}

void APIENTRY InitMultiTexCoord2iARB(GLenum target, GLint s, GLint t)
{
    if (!tzl_gl_proc_resolve(162, "glMultiTexCoord2iARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2iARB(target, s, t);
}

void APIENTRY InitMultiTexCoord2ivARB(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(163, "glMultiTexCoord2ivARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2ivARB(target, v);
}

void APIENTRY InitMultiTexCoord2sARB(GLenum target, GLshort s, GLshort t)
{
    if (!tzl_gl_proc_resolve(164, "glMultiTexCoord2sARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2sARB(target, s, t);
}

void APIENTRY InitMultiTexCoord2svARB(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(165, "glMultiTexCoord2svARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2svARB(target, v);
}

void APIENTRY InitMultiTexCoord3dARB(GLenum target, GLdouble s, GLdouble t, GLdouble r)
{
    if (!tzl_gl_proc_resolve(166, "glMultiTexCoord3dARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3dARB(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3dvARB(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(167, "glMultiTexCoord3dvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3dvARB(target, v);
}

void APIENTRY InitMultiTexCoord3fARB(GLenum target, GLfloat s, GLfloat t, GLfloat r)
{
    if (!tzl_gl_proc_resolve(168, "glMultiTexCoord3fARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3fARB(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3fvARB(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(169, "glMultiTexCoord3fvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3fvARB(target, v);
}

void APIENTRY InitMultiTexCoord3iARB(GLenum target, GLint s, GLint t, GLint r)
{
    if (!tzl_gl_proc_resolve(170, "glMultiTexCoord3iARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3iARB(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3ivARB(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(171, "glMultiTexCoord3ivARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3ivARB(target, v);
}

void APIENTRY InitMultiTexCoord3sARB(GLenum target, GLshort s, GLshort t, GLshort r)
{
    if (!tzl_gl_proc_resolve(172, "glMultiTexCoord3sARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3sARB(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3svARB(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(173, "glMultiTexCoord3svARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3svARB(target, v);
}

void APIENTRY InitMultiTexCoord4dARB(GLenum target, GLdouble s, GLdouble t, GLdouble r, GLdouble q)
{
    if (!tzl_gl_proc_resolve(174, "glMultiTexCoord4dARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4dARB(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4dvARB(GLenum target, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(175, "glMultiTexCoord4dvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4dvARB(target, v);
}

void APIENTRY InitMultiTexCoord4fARB(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q)
{
    if (!tzl_gl_proc_resolve(176, "glMultiTexCoord4fARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4fARB(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4fvARB(GLenum target, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(177, "glMultiTexCoord4fvARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4fvARB(target, v);
}

void APIENTRY InitMultiTexCoord4iARB(GLenum target, GLint s, GLint t, GLint r, GLint q)
{
    if (!tzl_gl_proc_resolve(178, "glMultiTexCoord4iARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4iARB(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4ivARB(GLenum target, const GLint *v)
{
    if (!tzl_gl_proc_resolve(179, "glMultiTexCoord4ivARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4ivARB(target, v);
}

void APIENTRY InitMultiTexCoord4sARB(GLenum target, GLshort s, GLshort t, GLshort r, GLshort q)
{
    if (!tzl_gl_proc_resolve(180, "glMultiTexCoord4sARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4sARB(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4svARB(GLenum target, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(181, "glMultiTexCoord4svARB")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4svARB(target, v);
}

void APIENTRY InitLoadTransposeMatrixfARB(const GLfloat *m)
{
    if (!tzl_gl_proc_resolve(182, "glLoadTransposeMatrixfARB")) return;
    _tzl_gl_get_proctable()->LoadTransposeMatrixfARB(m);
}

void APIENTRY InitLoadTransposeMatrixdARB(const GLdouble *m)
{
    if (!tzl_gl_proc_resolve(183, "glLoadTransposeMatrixdARB")) return;
    _tzl_gl_get_proctable()->LoadTransposeMatrixdARB(m);
}

void APIENTRY InitMultTransposeMatrixfARB(const GLfloat *m)
{
    if (!tzl_gl_proc_resolve(184, "glMultTransposeMatrixfARB")) return;
    _tzl_gl_get_proctable()->MultTransposeMatrixfARB(m);
}

void APIENTRY InitMultTransposeMatrixdARB(const GLdouble *m)
{
    if (!tzl_gl_proc_resolve(185, "glMultTransposeMatrixdARB")) return;
    _tzl_gl_get_proctable()->MultTransposeMatrixdARB(m);
}

void APIENTRY InitSampleCoverageARB(GLfloat value, GLboolean invert)
{
    if (!tzl_gl_proc_resolve(186, "glSampleCoverageARB")) return;
    _tzl_gl_get_proctable()->SampleCoverageARB(value, invert);
}

void APIENTRY InitCompressedTexImage3DARB(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                          GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                          const void *data)
{
    if (!tzl_gl_proc_resolve(187, "glCompressedTexImage3DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexImage3DARB(target, level, internalformat, width, height, depth,
                                                     border, imageSize, data);
}

void APIENTRY InitCompressedTexImage2DARB(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                          GLsizei height, GLint border, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(188, "glCompressedTexImage2DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexImage2DARB(target, level, internalformat, width, height, border,
                                                     imageSize, data);
}

void APIENTRY InitCompressedTexImage1DARB(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                          GLint border, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(189, "glCompressedTexImage1DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexImage1DARB(target, level, internalformat, width, border, imageSize,
                                                     data);
}

void APIENTRY InitCompressedTexSubImage3DARB(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                             GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                             GLenum format, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(190, "glCompressedTexSubImage3DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage3DARB(target, level, xoffset, yoffset, zoffset, width,
                                                        height, depth, format, imageSize, data);
}

void APIENTRY InitCompressedTexSubImage2DARB(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                             GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                             const void *data)
{
    if (!tzl_gl_proc_resolve(191, "glCompressedTexSubImage2DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage2DARB(target, level, xoffset, yoffset, width, height,
                                                        format, imageSize, data);
}

void APIENTRY InitCompressedTexSubImage1DARB(GLenum target, GLint level, GLint xoffset, GLsizei width,
                                             GLenum format, GLsizei imageSize, const void *data)
{
    if (!tzl_gl_proc_resolve(192, "glCompressedTexSubImage1DARB")) return;
    _tzl_gl_get_proctable()->CompressedTexSubImage1DARB(target, level, xoffset, width, format, imageSize,
                                                        data);
}

void APIENTRY InitGetCompressedTexImageARB(GLenum target, GLint level, void *img)
{
    if (!tzl_gl_proc_resolve(193, "glGetCompressedTexImageARB")) return;
    _tzl_gl_get_proctable()->GetCompressedTexImageARB(target, level, img);
}

void APIENTRY InitPointParameterfARB(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(194, "glPointParameterfARB")) return;
    _tzl_gl_get_proctable()->PointParameterfARB(pname, param);
}

void APIENTRY InitPointParameterfvARB(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(195, "glPointParameterfvARB")) return;
    _tzl_gl_get_proctable()->PointParameterfvARB(pname, params);
}

void APIENTRY InitWeightbvARB(GLint size, const GLbyte *weights)
{
    if (!tzl_gl_proc_resolve(196, "glWeightbvARB")) return;
    _tzl_gl_get_proctable()->WeightbvARB(size, weights);
}

void APIENTRY InitWeightsvARB(GLint size, const GLshort *weights)
{
    if (!tzl_gl_proc_resolve(197, "glWeightsvARB")) return;
    _tzl_gl_get_proctable()->WeightsvARB(size, weights);
}

void APIENTRY InitWeightivARB(GLint size, const GLint *weights)
{
    if (!tzl_gl_proc_resolve(198, "glWeightivARB")) return;
    _tzl_gl_get_proctable()->WeightivARB(size, weights);
}

void APIENTRY InitWeightfvARB(GLint size, const GLfloat *weights)
{
    if (!tzl_gl_proc_resolve(199, "glWeightfvARB")) return;
    _tzl_gl_get_proctable()->WeightfvARB(size, weights);
}

void APIENTRY InitWeightdvARB(GLint size, const GLdouble *weights)
{
    if (!tzl_gl_proc_resolve(200, "glWeightdvARB")) return;
    _tzl_gl_get_proctable()->WeightdvARB(size, weights);
}

void APIENTRY InitWeightubvARB(GLint size, const GLubyte *weights)
{
    if (!tzl_gl_proc_resolve(201, "glWeightubvARB")) return;
    _tzl_gl_get_proctable()->WeightubvARB(size, weights);
}

void APIENTRY InitWeightusvARB(GLint size, const GLushort *weights)
{
    if (!tzl_gl_proc_resolve(202, "glWeightusvARB")) return;
    _tzl_gl_get_proctable()->WeightusvARB(size, weights);
}

void APIENTRY InitWeightuivARB(GLint size, const GLuint *weights)
{
    if (!tzl_gl_proc_resolve(203, "glWeightuivARB")) return;
    _tzl_gl_get_proctable()->WeightuivARB(size, weights);
}

void APIENTRY InitWeightPointerARB(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(204, "glWeightPointerARB")) return;
    _tzl_gl_get_proctable()->WeightPointerARB(size, type, stride, pointer);
}

void APIENTRY InitVertexBlendARB(GLint count)
{
    if (!tzl_gl_proc_resolve(205, "glVertexBlendARB")) return;
    _tzl_gl_get_proctable()->VertexBlendARB(count);
}

void APIENTRY InitCurrentPaletteMatrixARB(GLint index)
{
    if (!tzl_gl_proc_resolve(206, "glCurrentPaletteMatrixARB")) return;
    _tzl_gl_get_proctable()->CurrentPaletteMatrixARB(index);
}

void APIENTRY InitMatrixIndexubvARB(GLint size, const GLubyte *indices)
{
    if (!tzl_gl_proc_resolve(207, "glMatrixIndexubvARB")) return;
    _tzl_gl_get_proctable()->MatrixIndexubvARB(size, indices);
}

void APIENTRY InitMatrixIndexusvARB(GLint size, const GLushort *indices)
{
    if (!tzl_gl_proc_resolve(208, "glMatrixIndexusvARB")) return;
    _tzl_gl_get_proctable()->MatrixIndexusvARB(size, indices);
}

void APIENTRY InitMatrixIndexuivARB(GLint size, const GLuint *indices)
{
    if (!tzl_gl_proc_resolve(209, "glMatrixIndexuivARB")) return;
    _tzl_gl_get_proctable()->MatrixIndexuivARB(size, indices);
}

void APIENTRY InitMatrixIndexPointerARB(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(210, "glMatrixIndexPointerARB")) return;
    _tzl_gl_get_proctable()->MatrixIndexPointerARB(size, type, stride, pointer);
}

void APIENTRY InitWindowPos2dARB(GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(211, "glWindowPos2dARB")) return;
    _tzl_gl_get_proctable()->WindowPos2dARB(x, y);
}

void APIENTRY InitWindowPos2dvARB(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(212, "glWindowPos2dvARB")) return;
    _tzl_gl_get_proctable()->WindowPos2dvARB(v);
}

void APIENTRY InitWindowPos2fARB(GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(213, "glWindowPos2fARB")) return;
    _tzl_gl_get_proctable()->WindowPos2fARB(x, y);
}

void APIENTRY InitWindowPos2fvARB(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(214, "glWindowPos2fvARB")) return;
    _tzl_gl_get_proctable()->WindowPos2fvARB(v);
}

void APIENTRY InitWindowPos2iARB(GLint x, GLint y)
{
    if (!tzl_gl_proc_resolve(215, "glWindowPos2iARB")) return;
    _tzl_gl_get_proctable()->WindowPos2iARB(x, y);
}

void APIENTRY InitWindowPos2ivARB(const GLint *v)
{
    if (!tzl_gl_proc_resolve(216, "glWindowPos2ivARB")) return;
    _tzl_gl_get_proctable()->WindowPos2ivARB(v);
}

void APIENTRY InitWindowPos2sARB(GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(217, "glWindowPos2sARB")) return;
    _tzl_gl_get_proctable()->WindowPos2sARB(x, y);
}

void APIENTRY InitWindowPos2svARB(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(218, "glWindowPos2svARB")) return;
    _tzl_gl_get_proctable()->WindowPos2svARB(v);
}

void APIENTRY InitWindowPos3dARB(GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(219, "glWindowPos3dARB")) return;
    _tzl_gl_get_proctable()->WindowPos3dARB(x, y, z);
}

void APIENTRY InitWindowPos3dvARB(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(220, "glWindowPos3dvARB")) return;
    _tzl_gl_get_proctable()->WindowPos3dvARB(v);
}

void APIENTRY InitWindowPos3fARB(GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(221, "glWindowPos3fARB")) return;
    _tzl_gl_get_proctable()->WindowPos3fARB(x, y, z);
}

void APIENTRY InitWindowPos3fvARB(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(222, "glWindowPos3fvARB")) return;
    _tzl_gl_get_proctable()->WindowPos3fvARB(v);
}

void APIENTRY InitWindowPos3iARB(GLint x, GLint y, GLint z)
{
    if (!tzl_gl_proc_resolve(223, "glWindowPos3iARB")) return;
    _tzl_gl_get_proctable()->WindowPos3iARB(x, y, z);
}

void APIENTRY InitWindowPos3ivARB(const GLint *v)
{
    if (!tzl_gl_proc_resolve(224, "glWindowPos3ivARB")) return;
    _tzl_gl_get_proctable()->WindowPos3ivARB(v);
}

void APIENTRY InitWindowPos3sARB(GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(225, "glWindowPos3sARB")) return;
    _tzl_gl_get_proctable()->WindowPos3sARB(x, y, z);
}

void APIENTRY InitWindowPos3svARB(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(226, "glWindowPos3svARB")) return;
    _tzl_gl_get_proctable()->WindowPos3svARB(v);
}

void APIENTRY InitVertexAttrib1dARB(GLuint index, GLdouble x)
{
    if (!tzl_gl_proc_resolve(227, "glVertexAttrib1dARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1dARB(index, x);
}

void APIENTRY InitVertexAttrib1dvARB(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(228, "glVertexAttrib1dvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1dvARB(index, v);
}

void APIENTRY InitVertexAttrib1fARB(GLuint index, GLfloat x)
{
    if (!tzl_gl_proc_resolve(229, "glVertexAttrib1fARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1fARB(index, x);
}

void APIENTRY InitVertexAttrib1fvARB(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(230, "glVertexAttrib1fvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1fvARB(index, v);
}

void APIENTRY InitVertexAttrib1sARB(GLuint index, GLshort x)
{
    if (!tzl_gl_proc_resolve(231, "glVertexAttrib1sARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1sARB(index, x);
}

void APIENTRY InitVertexAttrib1svARB(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(232, "glVertexAttrib1svARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib1svARB(index, v);
}

void APIENTRY InitVertexAttrib2dARB(GLuint index, GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(233, "glVertexAttrib2dARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2dARB(index, x, y);
}

void APIENTRY InitVertexAttrib2dvARB(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(234, "glVertexAttrib2dvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2dvARB(index, v);
}

void APIENTRY InitVertexAttrib2fARB(GLuint index, GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(235, "glVertexAttrib2fARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2fARB(index, x, y);
}

void APIENTRY InitVertexAttrib2fvARB(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(236, "glVertexAttrib2fvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2fvARB(index, v);
}

void APIENTRY InitVertexAttrib2sARB(GLuint index, GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(237, "glVertexAttrib2sARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2sARB(index, x, y);
}

void APIENTRY InitVertexAttrib2svARB(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(238, "glVertexAttrib2svARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib2svARB(index, v);
}

void APIENTRY InitVertexAttrib3dARB(GLuint index, GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(239, "glVertexAttrib3dARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3dARB(index, x, y, z);
}

void APIENTRY InitVertexAttrib3dvARB(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(240, "glVertexAttrib3dvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3dvARB(index, v);
}

void APIENTRY InitVertexAttrib3fARB(GLuint index, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(241, "glVertexAttrib3fARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3fARB(index, x, y, z);
}

void APIENTRY InitVertexAttrib3fvARB(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(242, "glVertexAttrib3fvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3fvARB(index, v);
}

void APIENTRY InitVertexAttrib3sARB(GLuint index, GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(243, "glVertexAttrib3sARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3sARB(index, x, y, z);
}

void APIENTRY InitVertexAttrib3svARB(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(244, "glVertexAttrib3svARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib3svARB(index, v);
}

void APIENTRY InitVertexAttrib4NbvARB(GLuint index, const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(245, "glVertexAttrib4NbvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NbvARB(index, v);
}

void APIENTRY InitVertexAttrib4NivARB(GLuint index, const GLint *v)
{
    if (!tzl_gl_proc_resolve(246, "glVertexAttrib4NivARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NivARB(index, v);
}

void APIENTRY InitVertexAttrib4NsvARB(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(247, "glVertexAttrib4NsvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NsvARB(index, v);
}

void APIENTRY InitVertexAttrib4NubARB(GLuint index, GLubyte x, GLubyte y, GLubyte z, GLubyte w)
{
    if (!tzl_gl_proc_resolve(248, "glVertexAttrib4NubARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NubARB(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4NubvARB(GLuint index, const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(249, "glVertexAttrib4NubvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NubvARB(index, v);
}

void APIENTRY InitVertexAttrib4NuivARB(GLuint index, const GLuint *v)
{
    if (!tzl_gl_proc_resolve(250, "glVertexAttrib4NuivARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NuivARB(index, v);
}

void APIENTRY InitVertexAttrib4NusvARB(GLuint index, const GLushort *v)
{
    if (!tzl_gl_proc_resolve(251, "glVertexAttrib4NusvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4NusvARB(index, v);
}

void APIENTRY InitVertexAttrib4bvARB(GLuint index, const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(252, "glVertexAttrib4bvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4bvARB(index, v);
}

void APIENTRY InitVertexAttrib4dARB(GLuint index, GLdouble x, GLdouble y, GLdouble z, GLdouble w)
{
    if (!tzl_gl_proc_resolve(253, "glVertexAttrib4dARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4dARB(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4dvARB(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(254, "glVertexAttrib4dvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4dvARB(index, v);
}

void APIENTRY InitVertexAttrib4fARB(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(255, "glVertexAttrib4fARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4fARB(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4fvARB(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(256, "glVertexAttrib4fvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4fvARB(index, v);
}

void APIENTRY InitVertexAttrib4ivARB(GLuint index, const GLint *v)
{
    if (!tzl_gl_proc_resolve(257, "glVertexAttrib4ivARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4ivARB(index, v);
}

void APIENTRY InitVertexAttrib4sARB(GLuint index, GLshort x, GLshort y, GLshort z, GLshort w)
{
    if (!tzl_gl_proc_resolve(258, "glVertexAttrib4sARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4sARB(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4svARB(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(259, "glVertexAttrib4svARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4svARB(index, v);
}

void APIENTRY InitVertexAttrib4ubvARB(GLuint index, const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(260, "glVertexAttrib4ubvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4ubvARB(index, v);
}

void APIENTRY InitVertexAttrib4uivARB(GLuint index, const GLuint *v)
{
    if (!tzl_gl_proc_resolve(261, "glVertexAttrib4uivARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4uivARB(index, v);
}

void APIENTRY InitVertexAttrib4usvARB(GLuint index, const GLushort *v)
{
    if (!tzl_gl_proc_resolve(262, "glVertexAttrib4usvARB")) return;
    _tzl_gl_get_proctable()->VertexAttrib4usvARB(index, v);
}

void APIENTRY InitVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                         GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(263, "glVertexAttribPointerARB")) return;
    _tzl_gl_get_proctable()->VertexAttribPointerARB(index, size, type, normalized, stride, pointer);
}

void APIENTRY InitEnableVertexAttribArrayARB(GLuint index)
{
    if (!tzl_gl_proc_resolve(264, "glEnableVertexAttribArrayARB")) return;
    _tzl_gl_get_proctable()->EnableVertexAttribArrayARB(index);
}

void APIENTRY InitDisableVertexAttribArrayARB(GLuint index)
{
    if (!tzl_gl_proc_resolve(265, "glDisableVertexAttribArrayARB")) return;
    _tzl_gl_get_proctable()->DisableVertexAttribArrayARB(index);
}

void APIENTRY InitProgramStringARB(GLenum target, GLenum format, GLsizei len, const void *string)
{
    if (!tzl_gl_proc_resolve(266, "glProgramStringARB")) return;
    _tzl_gl_get_proctable()->ProgramStringARB(target, format, len, string);
}

void APIENTRY InitBindProgramARB(GLenum target, GLuint program)
{
    if (!tzl_gl_proc_resolve(267, "glBindProgramARB")) return;
    _tzl_gl_get_proctable()->BindProgramARB(target, program);
}

void APIENTRY InitDeleteProgramsARB(GLsizei n, const GLuint *programs)
{
    if (!tzl_gl_proc_resolve(268, "glDeleteProgramsARB")) return;
    _tzl_gl_get_proctable()->DeleteProgramsARB(n, programs);
}

void APIENTRY InitGenProgramsARB(GLsizei n, GLuint *programs)
{
    if (!tzl_gl_proc_resolve(269, "glGenProgramsARB")) return;
    _tzl_gl_get_proctable()->GenProgramsARB(n, programs);
}

void APIENTRY InitProgramEnvParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                           GLdouble w)
{
    if (!tzl_gl_proc_resolve(270, "glProgramEnvParameter4dARB")) return;
    _tzl_gl_get_proctable()->ProgramEnvParameter4dARB(target, index, x, y, z, w);
}

void APIENTRY InitProgramEnvParameter4dvARB(GLenum target, GLuint index, const GLdouble *params)
{
    if (!tzl_gl_proc_resolve(271, "glProgramEnvParameter4dvARB")) return;
    _tzl_gl_get_proctable()->ProgramEnvParameter4dvARB(target, index, params);
}

void APIENTRY InitProgramEnvParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                           GLfloat w)
{
    if (!tzl_gl_proc_resolve(272, "glProgramEnvParameter4fARB")) return;
    _tzl_gl_get_proctable()->ProgramEnvParameter4fARB(target, index, x, y, z, w);
}

void APIENTRY InitProgramEnvParameter4fvARB(GLenum target, GLuint index, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(273, "glProgramEnvParameter4fvARB")) return;
    _tzl_gl_get_proctable()->ProgramEnvParameter4fvARB(target, index, params);
}

void APIENTRY InitProgramLocalParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                             GLdouble w)
{
    if (!tzl_gl_proc_resolve(274, "glProgramLocalParameter4dARB")) return;
    _tzl_gl_get_proctable()->ProgramLocalParameter4dARB(target, index, x, y, z, w);
}

void APIENTRY InitProgramLocalParameter4dvARB(GLenum target, GLuint index, const GLdouble *params)
{
    if (!tzl_gl_proc_resolve(275, "glProgramLocalParameter4dvARB")) return;
    _tzl_gl_get_proctable()->ProgramLocalParameter4dvARB(target, index, params);
}

void APIENTRY InitProgramLocalParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                             GLfloat w)
{
    if (!tzl_gl_proc_resolve(276, "glProgramLocalParameter4fARB")) return;
    _tzl_gl_get_proctable()->ProgramLocalParameter4fARB(target, index, x, y, z, w);
}

void APIENTRY InitProgramLocalParameter4fvARB(GLenum target, GLuint index, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(277, "glProgramLocalParameter4fvARB")) return;
    _tzl_gl_get_proctable()->ProgramLocalParameter4fvARB(target, index, params);
}

void APIENTRY InitGetProgramEnvParameterdvARB(GLenum target, GLuint index, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(278, "glGetProgramEnvParameterdvARB")) return;
    _tzl_gl_get_proctable()->GetProgramEnvParameterdvARB(target, index, params);
}

void APIENTRY InitGetProgramEnvParameterfvARB(GLenum target, GLuint index, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(279, "glGetProgramEnvParameterfvARB")) return;
    _tzl_gl_get_proctable()->GetProgramEnvParameterfvARB(target, index, params);
}

void APIENTRY InitGetProgramLocalParameterdvARB(GLenum target, GLuint index, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(280, "glGetProgramLocalParameterdvARB")) return;
    _tzl_gl_get_proctable()->GetProgramLocalParameterdvARB(target, index, params);
}

void APIENTRY InitGetProgramLocalParameterfvARB(GLenum target, GLuint index, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(281, "glGetProgramLocalParameterfvARB")) return;
    _tzl_gl_get_proctable()->GetProgramLocalParameterfvARB(target, index, params);
}

void APIENTRY InitGetProgramivARB(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(282, "glGetProgramivARB")) return;
    _tzl_gl_get_proctable()->GetProgramivARB(target, pname, params);
}

void APIENTRY InitGetProgramStringARB(GLenum target, GLenum pname, void *string)
{
    if (!tzl_gl_proc_resolve(283, "glGetProgramStringARB")) return;
    _tzl_gl_get_proctable()->GetProgramStringARB(target, pname, string);
}

void APIENTRY InitGetVertexAttribdvARB(GLuint index, GLenum pname, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(284, "glGetVertexAttribdvARB")) return;
    _tzl_gl_get_proctable()->GetVertexAttribdvARB(index, pname, params);
}

void APIENTRY InitGetVertexAttribfvARB(GLuint index, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(285, "glGetVertexAttribfvARB")) return;
    _tzl_gl_get_proctable()->GetVertexAttribfvARB(index, pname, params);
}

void APIENTRY InitGetVertexAttribivARB(GLuint index, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(286, "glGetVertexAttribivARB")) return;
    _tzl_gl_get_proctable()->GetVertexAttribivARB(index, pname, params);
}

void APIENTRY InitGetVertexAttribPointervARB(GLuint index, GLenum pname, void **pointer)
{
    if (!tzl_gl_proc_resolve(287, "glGetVertexAttribPointervARB")) return;
    _tzl_gl_get_proctable()->GetVertexAttribPointervARB(index, pname, pointer);
}

GLboolean APIENTRY InitIsProgramARB(GLuint program)
{
    if (!tzl_gl_proc_resolve(288, "glIsProgramARB")) return {};
    return _tzl_gl_get_proctable()->IsProgramARB(program);
}

void APIENTRY InitBindBufferARB(GLenum target, GLuint buffer)
{
    if (!tzl_gl_proc_resolve(289, "glBindBufferARB")) return;
    _tzl_gl_get_proctable()->BindBufferARB(target, buffer);
}

void APIENTRY InitDeleteBuffersARB(GLsizei n, const GLuint *buffers)
{
    if (!tzl_gl_proc_resolve(290, "glDeleteBuffersARB")) return;
    _tzl_gl_get_proctable()->DeleteBuffersARB(n, buffers);
}

void APIENTRY InitGenBuffersARB(GLsizei n, GLuint *buffers)
{
    if (!tzl_gl_proc_resolve(291, "glGenBuffersARB")) return;
    _tzl_gl_get_proctable()->GenBuffersARB(n, buffers);
}

GLboolean APIENTRY InitIsBufferARB(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(292, "glIsBufferARB")) return {};
    return _tzl_gl_get_proctable()->IsBufferARB(buffer);
}

void APIENTRY InitBufferDataARB(GLenum target, GLsizeiptrARB size, const void *data, GLenum usage)
{
    if (!tzl_gl_proc_resolve(293, "glBufferDataARB")) return;
    _tzl_gl_get_proctable()->BufferDataARB(target, size, data, usage);
}

void APIENTRY InitBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void *data)
{
    if (!tzl_gl_proc_resolve(294, "glBufferSubDataARB")) return;
    _tzl_gl_get_proctable()->BufferSubDataARB(target, offset, size, data);
}

void APIENTRY InitGetBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, void *data)
{
    if (!tzl_gl_proc_resolve(295, "glGetBufferSubDataARB")) return;
    _tzl_gl_get_proctable()->GetBufferSubDataARB(target, offset, size, data);
}

void *APIENTRY InitMapBufferARB(GLenum target, GLenum access)
{
    if (!tzl_gl_proc_resolve(296, "glMapBufferARB")) return {};
    return _tzl_gl_get_proctable()->MapBufferARB(target, access);
}

GLboolean APIENTRY InitUnmapBufferARB(GLenum target)
{
    if (!tzl_gl_proc_resolve(297, "glUnmapBufferARB")) return {};
    return _tzl_gl_get_proctable()->UnmapBufferARB(target);
}

void APIENTRY InitGetBufferParameterivARB(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(298, "glGetBufferParameterivARB")) return;
    _tzl_gl_get_proctable()->GetBufferParameterivARB(target, pname, params);
}

void APIENTRY InitGetBufferPointervARB(GLenum target, GLenum pname, void **params)
{
    if (!tzl_gl_proc_resolve(299, "glGetBufferPointervARB")) return;
    _tzl_gl_get_proctable()->GetBufferPointervARB(target, pname, params);
}

void APIENTRY InitGenQueriesARB(GLsizei n, GLuint *ids)
{
    if (!tzl_gl_proc_resolve(300, "glGenQueriesARB")) return;
    _tzl_gl_get_proctable()->GenQueriesARB(n, ids);
}

void APIENTRY InitDeleteQueriesARB(GLsizei n, const GLuint *ids)
{
    if (!tzl_gl_proc_resolve(301, "glDeleteQueriesARB")) return;
    _tzl_gl_get_proctable()->DeleteQueriesARB(n, ids);
}

GLboolean APIENTRY InitIsQueryARB(GLuint id)
{
    if (!tzl_gl_proc_resolve(302, "glIsQueryARB")) return {};
    return _tzl_gl_get_proctable()->IsQueryARB(id);
}

void APIENTRY InitBeginQueryARB(GLenum target, GLuint id)
{
    if (!tzl_gl_proc_resolve(303, "glBeginQueryARB")) return;
    _tzl_gl_get_proctable()->BeginQueryARB(target, id);
}

void APIENTRY InitEndQueryARB(GLenum target)
{
    if (!tzl_gl_proc_resolve(304, "glEndQueryARB")) return;
    _tzl_gl_get_proctable()->EndQueryARB(target);
}

void APIENTRY InitGetQueryivARB(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(305, "glGetQueryivARB")) return;
    _tzl_gl_get_proctable()->GetQueryivARB(target, pname, params);
}

void APIENTRY InitGetQueryObjectivARB(GLuint id, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(306, "glGetQueryObjectivARB")) return;
    _tzl_gl_get_proctable()->GetQueryObjectivARB(id, pname, params);
}

void APIENTRY InitGetQueryObjectuivARB(GLuint id, GLenum pname, GLuint *params)
{
    if (!tzl_gl_proc_resolve(307, "glGetQueryObjectuivARB")) return;
    _tzl_gl_get_proctable()->GetQueryObjectuivARB(id, pname, params);
}

void APIENTRY InitDeleteObjectARB(GLhandleARB obj)
{
    if (!tzl_gl_proc_resolve(308, "glDeleteObjectARB")) return;
    _tzl_gl_get_proctable()->DeleteObjectARB(obj);
}

GLhandleARB APIENTRY InitGetHandleARB(GLenum pname)
{
    if (!tzl_gl_proc_resolve(309, "glGetHandleARB")) return {};
    return _tzl_gl_get_proctable()->GetHandleARB(pname);
}

void APIENTRY InitDetachObjectARB(GLhandleARB containerObj, GLhandleARB attachedObj)
{
    if (!tzl_gl_proc_resolve(310, "glDetachObjectARB")) return;
    _tzl_gl_get_proctable()->DetachObjectARB(containerObj, attachedObj);
}

GLhandleARB APIENTRY InitCreateShaderObjectARB(GLenum shaderType)
{
    if (!tzl_gl_proc_resolve(311, "glCreateShaderObjectARB")) return {};
    return _tzl_gl_get_proctable()->CreateShaderObjectARB(shaderType);
}

void APIENTRY InitShaderSourceARB(GLhandleARB shaderObj, GLsizei count, const GLcharARB **string,
                                  const GLint *length)
{
    if (!tzl_gl_proc_resolve(312, "glShaderSourceARB")) return;
    _tzl_gl_get_proctable()->ShaderSourceARB(shaderObj, count, string, length);
}

void APIENTRY InitCompileShaderARB(GLhandleARB shaderObj)
{
    if (!tzl_gl_proc_resolve(313, "glCompileShaderARB")) return;
    _tzl_gl_get_proctable()->CompileShaderARB(shaderObj);
}

GLhandleARB APIENTRY InitCreateProgramObjectARB(void)
{
    if (!tzl_gl_proc_resolve(314, "glCreateProgramObjectARB")) return {};
    return _tzl_gl_get_proctable()->CreateProgramObjectARB();
}

void APIENTRY InitAttachObjectARB(GLhandleARB containerObj, GLhandleARB obj)
{
    if (!tzl_gl_proc_resolve(315, "glAttachObjectARB")) return;
    _tzl_gl_get_proctable()->AttachObjectARB(containerObj, obj);
}

void APIENTRY InitLinkProgramARB(GLhandleARB programObj)
{
    if (!tzl_gl_proc_resolve(316, "glLinkProgramARB")) return;
    _tzl_gl_get_proctable()->LinkProgramARB(programObj);
}

void APIENTRY InitUseProgramObjectARB(GLhandleARB programObj)
{
    if (!tzl_gl_proc_resolve(317, "glUseProgramObjectARB")) return;
    _tzl_gl_get_proctable()->UseProgramObjectARB(programObj);
}

void APIENTRY InitValidateProgramARB(GLhandleARB programObj)
{
    if (!tzl_gl_proc_resolve(318, "glValidateProgramARB")) return;
    _tzl_gl_get_proctable()->ValidateProgramARB(programObj);
}

void APIENTRY InitUniform1fARB(GLint location, GLfloat v0)
{
    if (!tzl_gl_proc_resolve(319, "glUniform1fARB")) return;
    _tzl_gl_get_proctable()->Uniform1fARB(location, v0);
}

void APIENTRY InitUniform2fARB(GLint location, GLfloat v0, GLfloat v1)
{
    if (!tzl_gl_proc_resolve(320, "glUniform2fARB")) return;
    _tzl_gl_get_proctable()->Uniform2fARB(location, v0, v1);
}

void APIENTRY InitUniform3fARB(GLint location, GLfloat v0, GLfloat v1, GLfloat v2)
{
    if (!tzl_gl_proc_resolve(321, "glUniform3fARB")) return;
    _tzl_gl_get_proctable()->Uniform3fARB(location, v0, v1, v2);
}

void APIENTRY InitUniform4fARB(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    if (!tzl_gl_proc_resolve(322, "glUniform4fARB")) return;
    _tzl_gl_get_proctable()->Uniform4fARB(location, v0, v1, v2, v3);
}

void APIENTRY InitUniform1iARB(GLint location, GLint v0)
{
    if (!tzl_gl_proc_resolve(323, "glUniform1iARB")) return;
    _tzl_gl_get_proctable()->Uniform1iARB(location, v0);
}

void APIENTRY InitUniform2iARB(GLint location, GLint v0, GLint v1)
{
    if (!tzl_gl_proc_resolve(324, "glUniform2iARB")) return;
    _tzl_gl_get_proctable()->Uniform2iARB(location, v0, v1);
}

void APIENTRY InitUniform3iARB(GLint location, GLint v0, GLint v1, GLint v2)
{
    if (!tzl_gl_proc_resolve(325, "glUniform3iARB")) return;
    _tzl_gl_get_proctable()->Uniform3iARB(location, v0, v1, v2);
}

void APIENTRY InitUniform4iARB(GLint location, GLint v0, GLint v1, GLint v2, GLint v3)
{
    if (!tzl_gl_proc_resolve(326, "glUniform4iARB")) return;
    _tzl_gl_get_proctable()->Uniform4iARB(location, v0, v1, v2, v3);
}

void APIENTRY InitUniform1fvARB(GLint location, GLsizei count, const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(327, "glUniform1fvARB")) return;
    _tzl_gl_get_proctable()->Uniform1fvARB(location, count, value);
}

void APIENTRY InitUniform2fvARB(GLint location, GLsizei count, const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(328, "glUniform2fvARB")) return;
    _tzl_gl_get_proctable()->Uniform2fvARB(location, count, value);
}

void APIENTRY InitUniform3fvARB(GLint location, GLsizei count, const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(329, "glUniform3fvARB")) return;
    _tzl_gl_get_proctable()->Uniform3fvARB(location, count, value);
}

void APIENTRY InitUniform4fvARB(GLint location, GLsizei count, const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(330, "glUniform4fvARB")) return;
    _tzl_gl_get_proctable()->Uniform4fvARB(location, count, value);
}

void APIENTRY InitUniform1ivARB(GLint location, GLsizei count, const GLint *value)
{
    if (!tzl_gl_proc_resolve(331, "glUniform1ivARB")) return;
    _tzl_gl_get_proctable()->Uniform1ivARB(location, count, value);
}

void APIENTRY InitUniform2ivARB(GLint location, GLsizei count, const GLint *value)
{
    if (!tzl_gl_proc_resolve(332, "glUniform2ivARB")) return;
    _tzl_gl_get_proctable()->Uniform2ivARB(location, count, value);
}

void APIENTRY InitUniform3ivARB(GLint location, GLsizei count, const GLint *value)
{
    if (!tzl_gl_proc_resolve(333, "glUniform3ivARB")) return;
    _tzl_gl_get_proctable()->Uniform3ivARB(location, count, value);
}

void APIENTRY InitUniform4ivARB(GLint location, GLsizei count, const GLint *value)
{
    if (!tzl_gl_proc_resolve(334, "glUniform4ivARB")) return;
    _tzl_gl_get_proctable()->Uniform4ivARB(location, count, value);
}

void APIENTRY InitUniformMatrix2fvARB(GLint location, GLsizei count, GLboolean transpose,
                                      const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(335, "glUniformMatrix2fvARB")) return;
    _tzl_gl_get_proctable()->UniformMatrix2fvARB(location, count, transpose, value);
}

void APIENTRY InitUniformMatrix3fvARB(GLint location, GLsizei count, GLboolean transpose,
                                      const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(336, "glUniformMatrix3fvARB")) return;
    _tzl_gl_get_proctable()->UniformMatrix3fvARB(location, count, transpose, value);
}

void APIENTRY InitUniformMatrix4fvARB(GLint location, GLsizei count, GLboolean transpose,
                                      const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(337, "glUniformMatrix4fvARB")) return;
    _tzl_gl_get_proctable()->UniformMatrix4fvARB(location, count, transpose, value);
}

void APIENTRY InitGetObjectParameterfvARB(GLhandleARB obj, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(338, "glGetObjectParameterfvARB")) return;
    _tzl_gl_get_proctable()->GetObjectParameterfvARB(obj, pname, params);
}

void APIENTRY InitGetObjectParameterivARB(GLhandleARB obj, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(339, "glGetObjectParameterivARB")) return;
    _tzl_gl_get_proctable()->GetObjectParameterivARB(obj, pname, params);
}

void APIENTRY InitGetInfoLogARB(GLhandleARB obj, GLsizei maxLength, GLsizei *length, GLcharARB *infoLog)
{
    if (!tzl_gl_proc_resolve(340, "glGetInfoLogARB")) return;
    _tzl_gl_get_proctable()->GetInfoLogARB(obj, maxLength, length, infoLog);
}

void APIENTRY InitGetAttachedObjectsARB(GLhandleARB containerObj, GLsizei maxCount, GLsizei *count,
                                        GLhandleARB *obj)
{
    if (!tzl_gl_proc_resolve(341, "glGetAttachedObjectsARB")) return;
    _tzl_gl_get_proctable()->GetAttachedObjectsARB(containerObj, maxCount, count, obj);
}

GLint APIENTRY InitGetUniformLocationARB(GLhandleARB programObj, const GLcharARB *name)
{
    if (!tzl_gl_proc_resolve(342, "glGetUniformLocationARB")) return {};
    return _tzl_gl_get_proctable()->GetUniformLocationARB(programObj, name);
}

void APIENTRY InitGetActiveUniformARB(GLhandleARB programObj, GLuint index, GLsizei maxLength,
                                      GLsizei *length, GLint *size, GLenum *type, GLcharARB *name)
{
    if (!tzl_gl_proc_resolve(343, "glGetActiveUniformARB")) return;
    _tzl_gl_get_proctable()->GetActiveUniformARB(programObj, index, maxLength, length, size, type, name);
}

void APIENTRY InitGetUniformfvARB(GLhandleARB programObj, GLint location, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(344, "glGetUniformfvARB")) return;
    _tzl_gl_get_proctable()->GetUniformfvARB(programObj, location, params);
}

void APIENTRY InitGetUniformivARB(GLhandleARB programObj, GLint location, GLint *params)
{
    if (!tzl_gl_proc_resolve(345, "glGetUniformivARB")) return;
    _tzl_gl_get_proctable()->GetUniformivARB(programObj, location, params);
}

void APIENTRY InitGetShaderSourceARB(GLhandleARB obj, GLsizei maxLength, GLsizei *length, GLcharARB *source)
{
    if (!tzl_gl_proc_resolve(346, "glGetShaderSourceARB")) return;
    _tzl_gl_get_proctable()->GetShaderSourceARB(obj, maxLength, length, source);
}

void APIENTRY InitBindAttribLocationARB(GLhandleARB programObj, GLuint index, const GLcharARB *name)
{
    if (!tzl_gl_proc_resolve(347, "glBindAttribLocationARB")) return;
    _tzl_gl_get_proctable()->BindAttribLocationARB(programObj, index, name);
}

void APIENTRY InitGetActiveAttribARB(GLhandleARB programObj, GLuint index, GLsizei maxLength, GLsizei *length,
                                     GLint *size, GLenum *type, GLcharARB *name)
{
    if (!tzl_gl_proc_resolve(348, "glGetActiveAttribARB")) return;
    _tzl_gl_get_proctable()->GetActiveAttribARB(programObj, index, maxLength, length, size, type, name);
}

GLint APIENTRY InitGetAttribLocationARB(GLhandleARB programObj, const GLcharARB *name)
{
    if (!tzl_gl_proc_resolve(349, "glGetAttribLocationARB")) return {};
    return _tzl_gl_get_proctable()->GetAttribLocationARB(programObj, name);
}

void APIENTRY InitBlendColorEXT(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (!tzl_gl_proc_resolve(350, "glBlendColorEXT")) return;
    _tzl_gl_get_proctable()->BlendColorEXT(red, green, blue, alpha);
}

void APIENTRY InitPolygonOffsetEXT(GLfloat factor, GLfloat bias)
{
    if (!tzl_gl_proc_resolve(351, "glPolygonOffsetEXT")) return;
    _tzl_gl_get_proctable()->PolygonOffsetEXT(factor, bias);
}

void APIENTRY InitTexImage3DEXT(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                                const void *pixels)
{
    if (!tzl_gl_proc_resolve(352, "glTexImage3DEXT")) return;
    _tzl_gl_get_proctable()->TexImage3DEXT(target, level, internalformat, width, height, depth, border,
                                           format, type, pixels);
}

void APIENTRY InitTexSubImage3DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                   GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                   const void *pixels)
{
    if (!tzl_gl_proc_resolve(353, "glTexSubImage3DEXT")) return;
    _tzl_gl_get_proctable()->TexSubImage3DEXT(target, level, xoffset, yoffset, zoffset, width, height, depth,
                                              format, type, pixels);
}

void APIENTRY InitGetTexFilterFuncSGIS(GLenum target, GLenum filter, GLfloat *weights)
{
    if (!tzl_gl_proc_resolve(354, "glGetTexFilterFuncSGIS")) return;
    _tzl_gl_get_proctable()->GetTexFilterFuncSGIS(target, filter, weights);
}

void APIENTRY InitTexFilterFuncSGIS(GLenum target, GLenum filter, GLsizei n, const GLfloat *weights)
{
    if (!tzl_gl_proc_resolve(355, "glTexFilterFuncSGIS")) return;
    _tzl_gl_get_proctable()->TexFilterFuncSGIS(target, filter, n, weights);
}

void APIENTRY InitTexSubImage1DEXT(GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format,
                                   GLenum type, const void *pixels)
{
    if (!tzl_gl_proc_resolve(356, "glTexSubImage1DEXT")) return;
    _tzl_gl_get_proctable()->TexSubImage1DEXT(target, level, xoffset, width, format, type, pixels);
}

void APIENTRY InitTexSubImage2DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type, const void *pixels)
{
    if (!tzl_gl_proc_resolve(357, "glTexSubImage2DEXT")) return;
    _tzl_gl_get_proctable()->TexSubImage2DEXT(target, level, xoffset, yoffset, width, height, format, type,
                                              pixels);
}

void APIENTRY InitCopyTexImage1DEXT(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                                    GLsizei width, GLint border)
{
    if (!tzl_gl_proc_resolve(358, "glCopyTexImage1DEXT")) return;
    _tzl_gl_get_proctable()->CopyTexImage1DEXT(target, level, internalformat, x, y, width, border);
}

void APIENTRY InitCopyTexImage2DEXT(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                                    GLsizei width, GLsizei height, GLint border)
{
    if (!tzl_gl_proc_resolve(359, "glCopyTexImage2DEXT")) return;
    _tzl_gl_get_proctable()->CopyTexImage2DEXT(target, level, internalformat, x, y, width, height, border);
}

void APIENTRY InitCopyTexSubImage1DEXT(GLenum target, GLint level, GLint xoffset, GLint x, GLint y,
                                       GLsizei width)
{
    if (!tzl_gl_proc_resolve(360, "glCopyTexSubImage1DEXT")) return;
    _tzl_gl_get_proctable()->CopyTexSubImage1DEXT(target, level, xoffset, x, y, width);
}

void APIENTRY InitCopyTexSubImage2DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                       GLint y, GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(361, "glCopyTexSubImage2DEXT")) return;
    _tzl_gl_get_proctable()->CopyTexSubImage2DEXT(target, level, xoffset, yoffset, x, y, width, height);
}

void APIENTRY InitCopyTexSubImage3DEXT(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                       GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(362, "glCopyTexSubImage3DEXT")) return;
    _tzl_gl_get_proctable()->CopyTexSubImage3DEXT(target, level, xoffset, yoffset, zoffset, x, y, width,
                                                  height);
}

void APIENTRY InitGetHistogramEXT(GLenum target, GLboolean reset, GLenum format, GLenum type, void *values)
{
    if (!tzl_gl_proc_resolve(363, "glGetHistogramEXT")) return;
    _tzl_gl_get_proctable()->GetHistogramEXT(target, reset, format, type, values);
}

void APIENTRY InitGetHistogramParameterfvEXT(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(364, "glGetHistogramParameterfvEXT")) return;
    _tzl_gl_get_proctable()->GetHistogramParameterfvEXT(target, pname, params);
}

void APIENTRY InitGetHistogramParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(365, "glGetHistogramParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetHistogramParameterivEXT(target, pname, params);
}

void APIENTRY InitGetMinmaxEXT(GLenum target, GLboolean reset, GLenum format, GLenum type, void *values)
{
    if (!tzl_gl_proc_resolve(366, "glGetMinmaxEXT")) return;
    _tzl_gl_get_proctable()->GetMinmaxEXT(target, reset, format, type, values);
}

void APIENTRY InitGetMinmaxParameterfvEXT(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(367, "glGetMinmaxParameterfvEXT")) return;
    _tzl_gl_get_proctable()->GetMinmaxParameterfvEXT(target, pname, params);
}

void APIENTRY InitGetMinmaxParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(368, "glGetMinmaxParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetMinmaxParameterivEXT(target, pname, params);
}

void APIENTRY InitHistogramEXT(GLenum target, GLsizei width, GLenum internalformat, GLboolean sink)
{
    if (!tzl_gl_proc_resolve(369, "glHistogramEXT")) return;
    _tzl_gl_get_proctable()->HistogramEXT(target, width, internalformat, sink);
}

void APIENTRY InitMinmaxEXT(GLenum target, GLenum internalformat, GLboolean sink)
{
    if (!tzl_gl_proc_resolve(370, "glMinmaxEXT")) return;
    _tzl_gl_get_proctable()->MinmaxEXT(target, internalformat, sink);
}

void APIENTRY InitResetHistogramEXT(GLenum target)
{
    if (!tzl_gl_proc_resolve(371, "glResetHistogramEXT")) return;
    _tzl_gl_get_proctable()->ResetHistogramEXT(target);
}

void APIENTRY InitResetMinmaxEXT(GLenum target)
{
    if (!tzl_gl_proc_resolve(372, "glResetMinmaxEXT")) return;
    _tzl_gl_get_proctable()->ResetMinmaxEXT(target);
}

void APIENTRY InitConvolutionFilter1DEXT(GLenum target, GLenum internalformat, GLsizei width, GLenum format,
                                         GLenum type, const void *image)
{
    if (!tzl_gl_proc_resolve(373, "glConvolutionFilter1DEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionFilter1DEXT(target, internalformat, width, format, type, image);
}

void APIENTRY InitConvolutionFilter2DEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height,
                                         GLenum format, GLenum type, const void *image)
{
    if (!tzl_gl_proc_resolve(374, "glConvolutionFilter2DEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionFilter2DEXT(target, internalformat, width, height, format, type,
                                                    image);
}

void APIENTRY InitConvolutionParameterfEXT(GLenum target, GLenum pname, GLfloat params)
{
    if (!tzl_gl_proc_resolve(375, "glConvolutionParameterfEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionParameterfEXT(target, pname, params);
}

void APIENTRY InitConvolutionParameterfvEXT(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(376, "glConvolutionParameterfvEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionParameterfvEXT(target, pname, params);
}

void APIENTRY InitConvolutionParameteriEXT(GLenum target, GLenum pname, GLint params)
{
    if (!tzl_gl_proc_resolve(377, "glConvolutionParameteriEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionParameteriEXT(target, pname, params);
}

void APIENTRY InitConvolutionParameterivEXT(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(378, "glConvolutionParameterivEXT")) return;
    _tzl_gl_get_proctable()->ConvolutionParameterivEXT(target, pname, params);
}

void APIENTRY InitCopyConvolutionFilter1DEXT(GLenum target, GLenum internalformat, GLint x, GLint y,
                                             GLsizei width)
{
    if (!tzl_gl_proc_resolve(379, "glCopyConvolutionFilter1DEXT")) return;
    _tzl_gl_get_proctable()->CopyConvolutionFilter1DEXT(target, internalformat, x, y, width);
}

void APIENTRY InitCopyConvolutionFilter2DEXT(GLenum target, GLenum internalformat, GLint x, GLint y,
                                             GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(380, "glCopyConvolutionFilter2DEXT")) return;
    _tzl_gl_get_proctable()->CopyConvolutionFilter2DEXT(target, internalformat, x, y, width, height);
}

void APIENTRY InitGetConvolutionFilterEXT(GLenum target, GLenum format, GLenum type, void *image)
{
    if (!tzl_gl_proc_resolve(381, "glGetConvolutionFilterEXT")) return;
    _tzl_gl_get_proctable()->GetConvolutionFilterEXT(target, format, type, image);
}

void APIENTRY InitGetConvolutionParameterfvEXT(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(382, "glGetConvolutionParameterfvEXT")) return;
    _tzl_gl_get_proctable()->GetConvolutionParameterfvEXT(target, pname, params);
}

void APIENTRY InitGetConvolutionParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(383, "glGetConvolutionParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetConvolutionParameterivEXT(target, pname, params);
}

void APIENTRY InitGetSeparableFilterEXT(GLenum target, GLenum format, GLenum type, void *row, void *column,
                                        void *span)
{
    if (!tzl_gl_proc_resolve(384, "glGetSeparableFilterEXT")) return;
    _tzl_gl_get_proctable()->GetSeparableFilterEXT(target, format, type, row, column, span);
}

void APIENTRY InitSeparableFilter2DEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height,
                                       GLenum format, GLenum type, const void *row, const void *column)
{
    if (!tzl_gl_proc_resolve(385, "glSeparableFilter2DEXT")) return;
    _tzl_gl_get_proctable()->SeparableFilter2DEXT(target, internalformat, width, height, format, type, row,
                                                  column);
}

void APIENTRY InitColorTableSGI(GLenum target, GLenum internalformat, GLsizei width, GLenum format,
                                GLenum type, const void *table)
{
    if (!tzl_gl_proc_resolve(386, "glColorTableSGI")) return;
    _tzl_gl_get_proctable()->ColorTableSGI(target, internalformat, width, format, type, table);
}

void APIENTRY InitColorTableParameterfvSGI(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(387, "glColorTableParameterfvSGI")) return;
    _tzl_gl_get_proctable()->ColorTableParameterfvSGI(target, pname, params);
}

void APIENTRY InitColorTableParameterivSGI(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(388, "glColorTableParameterivSGI")) return;
    _tzl_gl_get_proctable()->ColorTableParameterivSGI(target, pname, params);
}

void APIENTRY InitCopyColorTableSGI(GLenum target, GLenum internalformat, GLint x, GLint y, GLsizei width)
{
    if (!tzl_gl_proc_resolve(389, "glCopyColorTableSGI")) return;
    _tzl_gl_get_proctable()->CopyColorTableSGI(target, internalformat, x, y, width);
}

void APIENTRY InitGetColorTableSGI(GLenum target, GLenum format, GLenum type, void *table)
{
    if (!tzl_gl_proc_resolve(390, "glGetColorTableSGI")) return;
    _tzl_gl_get_proctable()->GetColorTableSGI(target, format, type, table);
}

void APIENTRY InitGetColorTableParameterfvSGI(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(391, "glGetColorTableParameterfvSGI")) return;
    _tzl_gl_get_proctable()->GetColorTableParameterfvSGI(target, pname, params);
}

void APIENTRY InitGetColorTableParameterivSGI(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(392, "glGetColorTableParameterivSGI")) return;
    _tzl_gl_get_proctable()->GetColorTableParameterivSGI(target, pname, params);
}

void APIENTRY InitPixelTexGenSGIX(GLenum mode)
{
    if (!tzl_gl_proc_resolve(393, "glPixelTexGenSGIX")) return;
    _tzl_gl_get_proctable()->PixelTexGenSGIX(mode);
}

void APIENTRY InitPixelTexGenParameteriSGIS(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(394, "glPixelTexGenParameteriSGIS")) return;
    _tzl_gl_get_proctable()->PixelTexGenParameteriSGIS(pname, param);
}

void APIENTRY InitPixelTexGenParameterivSGIS(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(395, "glPixelTexGenParameterivSGIS")) return;
    _tzl_gl_get_proctable()->PixelTexGenParameterivSGIS(pname, params);
}

void APIENTRY InitPixelTexGenParameterfSGIS(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(396, "glPixelTexGenParameterfSGIS")) return;
    _tzl_gl_get_proctable()->PixelTexGenParameterfSGIS(pname, param);
}

void APIENTRY InitPixelTexGenParameterfvSGIS(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(397, "glPixelTexGenParameterfvSGIS")) return;
    _tzl_gl_get_proctable()->PixelTexGenParameterfvSGIS(pname, params);
}

void APIENTRY InitGetPixelTexGenParameterivSGIS(GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(398, "glGetPixelTexGenParameterivSGIS")) return;
    _tzl_gl_get_proctable()->GetPixelTexGenParameterivSGIS(pname, params);
}

void APIENTRY InitGetPixelTexGenParameterfvSGIS(GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(399, "glGetPixelTexGenParameterfvSGIS")) return;
    _tzl_gl_get_proctable()->GetPixelTexGenParameterfvSGIS(pname, params);
}

void APIENTRY InitTexImage4DSGIS(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                 GLsizei height, GLsizei depth, GLsizei size4d, GLint border, GLenum format,
                                 GLenum type, const void *pixels)
{
    if (!tzl_gl_proc_resolve(400, "glTexImage4DSGIS")) return;
    _tzl_gl_get_proctable()->TexImage4DSGIS(target, level, internalformat, width, height, depth, size4d,
                                            border, format, type, pixels);
}

void APIENTRY InitTexSubImage4DSGIS(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                    GLint woffset, GLsizei width, GLsizei height, GLsizei depth,
                                    GLsizei size4d, GLenum format, GLenum type, const void *pixels)
{
    if (!tzl_gl_proc_resolve(401, "glTexSubImage4DSGIS")) return;
    _tzl_gl_get_proctable()->TexSubImage4DSGIS(target, level, xoffset, yoffset, zoffset, woffset, width,
                                               height, depth, size4d, format, type, pixels);
}

GLboolean APIENTRY InitAreTexturesResidentEXT(GLsizei n, const GLuint *textures, GLboolean *residences)
{
    if (!tzl_gl_proc_resolve(402, "glAreTexturesResidentEXT")) return {};
    return _tzl_gl_get_proctable()->AreTexturesResidentEXT(n, textures, residences);
}

void APIENTRY InitBindTextureEXT(GLenum target, GLuint texture)
{
    if (!tzl_gl_proc_resolve(403, "glBindTextureEXT")) return;
    _tzl_gl_get_proctable()->BindTextureEXT(target, texture);
}

void APIENTRY InitDeleteTexturesEXT(GLsizei n, const GLuint *textures)
{
    if (!tzl_gl_proc_resolve(404, "glDeleteTexturesEXT")) return;
    _tzl_gl_get_proctable()->DeleteTexturesEXT(n, textures);
}

void APIENTRY InitGenTexturesEXT(GLsizei n, GLuint *textures)
{
    if (!tzl_gl_proc_resolve(405, "glGenTexturesEXT")) return;
    _tzl_gl_get_proctable()->GenTexturesEXT(n, textures);
}

GLboolean APIENTRY InitIsTextureEXT(GLuint texture)
{
    if (!tzl_gl_proc_resolve(406, "glIsTextureEXT")) return {};
    return _tzl_gl_get_proctable()->IsTextureEXT(texture);
}

void APIENTRY InitPrioritizeTexturesEXT(GLsizei n, const GLuint *textures, const GLclampf *priorities)
{
    if (!tzl_gl_proc_resolve(407, "glPrioritizeTexturesEXT")) return;
    _tzl_gl_get_proctable()->PrioritizeTexturesEXT(n, textures, priorities);
}

void APIENTRY InitDetailTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points)
{
    if (!tzl_gl_proc_resolve(408, "glDetailTexFuncSGIS")) return;
    _tzl_gl_get_proctable()->DetailTexFuncSGIS(target, n, points);
}

void APIENTRY InitGetDetailTexFuncSGIS(GLenum target, GLfloat *points)
{
    if (!tzl_gl_proc_resolve(409, "glGetDetailTexFuncSGIS")) return;
    _tzl_gl_get_proctable()->GetDetailTexFuncSGIS(target, points);
}

void APIENTRY InitSharpenTexFuncSGIS(GLenum target, GLsizei n, const GLfloat *points)
{
    if (!tzl_gl_proc_resolve(410, "glSharpenTexFuncSGIS")) return;
    _tzl_gl_get_proctable()->SharpenTexFuncSGIS(target, n, points);
}

void APIENTRY InitGetSharpenTexFuncSGIS(GLenum target, GLfloat *points)
{
    if (!tzl_gl_proc_resolve(411, "glGetSharpenTexFuncSGIS")) return;
    _tzl_gl_get_proctable()->GetSharpenTexFuncSGIS(target, points);
}

void APIENTRY InitSampleMaskSGIS(GLclampf value, GLboolean invert)
{
    if (!tzl_gl_proc_resolve(412, "glSampleMaskSGIS")) return;
    _tzl_gl_get_proctable()->SampleMaskSGIS(value, invert);
}

void APIENTRY InitSamplePatternSGIS(GLenum pattern)
{
    if (!tzl_gl_proc_resolve(413, "glSamplePatternSGIS")) return;
    _tzl_gl_get_proctable()->SamplePatternSGIS(pattern);
}

void APIENTRY InitArrayElementEXT(GLint i)
{
    if (!tzl_gl_proc_resolve(414, "glArrayElementEXT")) return;
    _tzl_gl_get_proctable()->ArrayElementEXT(i);
}

void APIENTRY InitColorPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count, const void *pointer)
{
    if (!tzl_gl_proc_resolve(415, "glColorPointerEXT")) return;
    _tzl_gl_get_proctable()->ColorPointerEXT(size, type, stride, count, pointer);
}

void APIENTRY InitDrawArraysEXT(GLenum mode, GLint first, GLsizei count)
{
    if (!tzl_gl_proc_resolve(416, "glDrawArraysEXT")) return;
    _tzl_gl_get_proctable()->DrawArraysEXT(mode, first, count);
}

void APIENTRY InitEdgeFlagPointerEXT(GLsizei stride, GLsizei count, const GLboolean *pointer)
{
    if (!tzl_gl_proc_resolve(417, "glEdgeFlagPointerEXT")) return;
    _tzl_gl_get_proctable()->EdgeFlagPointerEXT(stride, count, pointer);
}

void APIENTRY InitGetPointervEXT(GLenum pname, void **params)
{
    if (!tzl_gl_proc_resolve(418, "glGetPointervEXT")) return;
    _tzl_gl_get_proctable()->GetPointervEXT(pname, params);
}

void APIENTRY InitIndexPointerEXT(GLenum type, GLsizei stride, GLsizei count, const void *pointer)
{
    if (!tzl_gl_proc_resolve(419, "glIndexPointerEXT")) return;
    _tzl_gl_get_proctable()->IndexPointerEXT(type, stride, count, pointer);
}

void APIENTRY InitNormalPointerEXT(GLenum type, GLsizei stride, GLsizei count, const void *pointer)
{
    if (!tzl_gl_proc_resolve(420, "glNormalPointerEXT")) return;
    _tzl_gl_get_proctable()->NormalPointerEXT(type, stride, count, pointer);
}

void APIENTRY InitTexCoordPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                     const void *pointer)
{
    if (!tzl_gl_proc_resolve(421, "glTexCoordPointerEXT")) return;
    _tzl_gl_get_proctable()->TexCoordPointerEXT(size, type, stride, count, pointer);
}

void APIENTRY InitVertexPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                   const void *pointer)
{
    if (!tzl_gl_proc_resolve(422, "glVertexPointerEXT")) return;
    _tzl_gl_get_proctable()->VertexPointerEXT(size, type, stride, count, pointer);
}

void APIENTRY InitBlendEquationEXT(GLenum mode)
{
    if (!tzl_gl_proc_resolve(423, "glBlendEquationEXT")) return;
    _tzl_gl_get_proctable()->BlendEquationEXT(mode);
}

void APIENTRY InitSpriteParameterfSGIX(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(424, "glSpriteParameterfSGIX")) return;
    _tzl_gl_get_proctable()->SpriteParameterfSGIX(pname, param);
}

void APIENTRY InitSpriteParameterfvSGIX(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(425, "glSpriteParameterfvSGIX")) return;
    _tzl_gl_get_proctable()->SpriteParameterfvSGIX(pname, params);
}

void APIENTRY InitSpriteParameteriSGIX(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(426, "glSpriteParameteriSGIX")) return;
    _tzl_gl_get_proctable()->SpriteParameteriSGIX(pname, param);
}

void APIENTRY InitSpriteParameterivSGIX(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(427, "glSpriteParameterivSGIX")) return;
    _tzl_gl_get_proctable()->SpriteParameterivSGIX(pname, params);
}

void APIENTRY InitPointParameterfEXT(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(428, "glPointParameterfEXT")) return;
    _tzl_gl_get_proctable()->PointParameterfEXT(pname, param);
}

void APIENTRY InitPointParameterfvEXT(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(429, "glPointParameterfvEXT")) return;
    _tzl_gl_get_proctable()->PointParameterfvEXT(pname, params);
}

void APIENTRY InitPointParameterfSGIS(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(430, "glPointParameterfSGIS")) return;
    _tzl_gl_get_proctable()->PointParameterfSGIS(pname, param);
}

void APIENTRY InitPointParameterfvSGIS(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(431, "glPointParameterfvSGIS")) return;
    _tzl_gl_get_proctable()->PointParameterfvSGIS(pname, params);
}

GLint APIENTRY InitGetInstrumentsSGIX(void)
{
    if (!tzl_gl_proc_resolve(432, "glGetInstrumentsSGIX")) return {};
    return _tzl_gl_get_proctable()->GetInstrumentsSGIX();
}

void APIENTRY InitInstrumentsBufferSGIX(GLsizei size, GLint *buffer)
{
    if (!tzl_gl_proc_resolve(433, "glInstrumentsBufferSGIX")) return;
    _tzl_gl_get_proctable()->InstrumentsBufferSGIX(size, buffer);
}

GLint APIENTRY InitPollInstrumentsSGIX(GLint *marker_p)
{
    if (!tzl_gl_proc_resolve(434, "glPollInstrumentsSGIX")) return {};
    return _tzl_gl_get_proctable()->PollInstrumentsSGIX(marker_p);
}

void APIENTRY InitReadInstrumentsSGIX(GLint marker)
{
    if (!tzl_gl_proc_resolve(435, "glReadInstrumentsSGIX")) return;
    _tzl_gl_get_proctable()->ReadInstrumentsSGIX(marker);
}

void APIENTRY InitStartInstrumentsSGIX(void)
{
    if (!tzl_gl_proc_resolve(436, "glStartInstrumentsSGIX")) return;
    _tzl_gl_get_proctable()->StartInstrumentsSGIX();
}

void APIENTRY InitStopInstrumentsSGIX(GLint marker)
{
    if (!tzl_gl_proc_resolve(437, "glStopInstrumentsSGIX")) return;
    _tzl_gl_get_proctable()->StopInstrumentsSGIX(marker);
}

void APIENTRY InitFrameZoomSGIX(GLint factor)
{
    if (!tzl_gl_proc_resolve(438, "glFrameZoomSGIX")) return;
    _tzl_gl_get_proctable()->FrameZoomSGIX(factor);
}

void APIENTRY InitTagSampleBufferSGIX(void)
{
    if (!tzl_gl_proc_resolve(439, "glTagSampleBufferSGIX")) return;
    _tzl_gl_get_proctable()->TagSampleBufferSGIX();
}

void APIENTRY InitDeformationMap3dSGIX(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
                                       GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, GLdouble w1,
                                       GLdouble w2, GLint wstride, GLint worder, const GLdouble *points)
{
    if (!tzl_gl_proc_resolve(440, "glDeformationMap3dSGIX")) return;
    _tzl_gl_get_proctable()->DeformationMap3dSGIX(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder,
                                                  w1, w2, wstride, worder, points);
}

void APIENTRY InitDeformationMap3fSGIX(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder,
                                       GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, GLfloat w1,
                                       GLfloat w2, GLint wstride, GLint worder, const GLfloat *points)
{
    if (!tzl_gl_proc_resolve(441, "glDeformationMap3fSGIX")) return;
    _tzl_gl_get_proctable()->DeformationMap3fSGIX(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder,
                                                  w1, w2, wstride, worder, points);
}

void APIENTRY InitDeformSGIX(GLbitfield mask)
{
    if (!tzl_gl_proc_resolve(442, "glDeformSGIX")) return;
    _tzl_gl_get_proctable()->DeformSGIX(mask);
}

void APIENTRY InitLoadIdentityDeformationMapSGIX(GLbitfield mask)
{
    if (!tzl_gl_proc_resolve(443, "glLoadIdentityDeformationMapSGIX")) return;
    _tzl_gl_get_proctable()->LoadIdentityDeformationMapSGIX(mask);
}

void APIENTRY InitReferencePlaneSGIX(const GLdouble *equation)
{
    if (!tzl_gl_proc_resolve(444, "glReferencePlaneSGIX")) return;
    _tzl_gl_get_proctable()->ReferencePlaneSGIX(equation);
}

void APIENTRY InitFlushRasterSGIX(void)
{
    if (!tzl_gl_proc_resolve(445, "glFlushRasterSGIX")) return;
    _tzl_gl_get_proctable()->FlushRasterSGIX();
}

void APIENTRY InitFogFuncSGIS(GLsizei n, const GLfloat *points)
{
    if (!tzl_gl_proc_resolve(446, "glFogFuncSGIS")) return;
    _tzl_gl_get_proctable()->FogFuncSGIS(n, points);
}

void APIENTRY InitGetFogFuncSGIS(GLfloat *points)
{
    if (!tzl_gl_proc_resolve(447, "glGetFogFuncSGIS")) return;
    _tzl_gl_get_proctable()->GetFogFuncSGIS(points);
}

void APIENTRY InitImageTransformParameteriHP(GLenum target, GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(448, "glImageTransformParameteriHP")) return;
    _tzl_gl_get_proctable()->ImageTransformParameteriHP(target, pname, param);
}

void APIENTRY InitImageTransformParameterfHP(GLenum target, GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(449, "glImageTransformParameterfHP")) return;
    _tzl_gl_get_proctable()->ImageTransformParameterfHP(target, pname, param);
}

void APIENTRY InitImageTransformParameterivHP(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(450, "glImageTransformParameterivHP")) return;
    _tzl_gl_get_proctable()->ImageTransformParameterivHP(target, pname, params);
}

void APIENTRY InitImageTransformParameterfvHP(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(451, "glImageTransformParameterfvHP")) return;
    _tzl_gl_get_proctable()->ImageTransformParameterfvHP(target, pname, params);
}

void APIENTRY InitGetImageTransformParameterivHP(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(452, "glGetImageTransformParameterivHP")) return;
    _tzl_gl_get_proctable()->GetImageTransformParameterivHP(target, pname, params);
}

void APIENTRY InitGetImageTransformParameterfvHP(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(453, "glGetImageTransformParameterfvHP")) return;
    _tzl_gl_get_proctable()->GetImageTransformParameterfvHP(target, pname, params);
}

void APIENTRY InitColorSubTableEXT(GLenum target, GLsizei start, GLsizei count, GLenum format, GLenum type,
                                   const void *data)
{
    if (!tzl_gl_proc_resolve(454, "glColorSubTableEXT")) return;
    _tzl_gl_get_proctable()->ColorSubTableEXT(target, start, count, format, type, data);
}

void APIENTRY InitCopyColorSubTableEXT(GLenum target, GLsizei start, GLint x, GLint y, GLsizei width)
{
    if (!tzl_gl_proc_resolve(455, "glCopyColorSubTableEXT")) return;
    _tzl_gl_get_proctable()->CopyColorSubTableEXT(target, start, x, y, width);
}

void APIENTRY InitHintPGI(GLenum target, GLint mode)
{
    if (!tzl_gl_proc_resolve(456, "glHintPGI")) return;
    _tzl_gl_get_proctable()->HintPGI(target, mode);
}

void APIENTRY InitColorTableEXT(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                                GLenum type, const void *table)
{
    if (!tzl_gl_proc_resolve(457, "glColorTableEXT")) return;
    _tzl_gl_get_proctable()->ColorTableEXT(target, internalFormat, width, format, type, table);
}

void APIENTRY InitGetColorTableEXT(GLenum target, GLenum format, GLenum type, void *data)
{
    if (!tzl_gl_proc_resolve(458, "glGetColorTableEXT")) return;
    _tzl_gl_get_proctable()->GetColorTableEXT(target, format, type, data);
}

void APIENTRY InitGetColorTableParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(459, "glGetColorTableParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetColorTableParameterivEXT(target, pname, params);
}

void APIENTRY InitGetColorTableParameterfvEXT(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(460, "glGetColorTableParameterfvEXT")) return;
    _tzl_gl_get_proctable()->GetColorTableParameterfvEXT(target, pname, params);
}

void APIENTRY InitGetListParameterfvSGIX(GLuint list, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(461, "glGetListParameterfvSGIX")) return;
    _tzl_gl_get_proctable()->GetListParameterfvSGIX(list, pname, params);
}

void APIENTRY InitGetListParameterivSGIX(GLuint list, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(462, "glGetListParameterivSGIX")) return;
    _tzl_gl_get_proctable()->GetListParameterivSGIX(list, pname, params);
}

void APIENTRY InitListParameterfSGIX(GLuint list, GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(463, "glListParameterfSGIX")) return;
    _tzl_gl_get_proctable()->ListParameterfSGIX(list, pname, param);
}

void APIENTRY InitListParameterfvSGIX(GLuint list, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(464, "glListParameterfvSGIX")) return;
    _tzl_gl_get_proctable()->ListParameterfvSGIX(list, pname, params);
}

void APIENTRY InitListParameteriSGIX(GLuint list, GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(465, "glListParameteriSGIX")) return;
    _tzl_gl_get_proctable()->ListParameteriSGIX(list, pname, param);
}

void APIENTRY InitListParameterivSGIX(GLuint list, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(466, "glListParameterivSGIX")) return;
    _tzl_gl_get_proctable()->ListParameterivSGIX(list, pname, params);
}

void APIENTRY InitIndexMaterialEXT(GLenum face, GLenum mode)
{
    if (!tzl_gl_proc_resolve(467, "glIndexMaterialEXT")) return;
    _tzl_gl_get_proctable()->IndexMaterialEXT(face, mode);
}

void APIENTRY InitIndexFuncEXT(GLenum func, GLclampf ref)
{
    if (!tzl_gl_proc_resolve(468, "glIndexFuncEXT")) return;
    _tzl_gl_get_proctable()->IndexFuncEXT(func, ref);
}

void APIENTRY InitLockArraysEXT(GLint first, GLsizei count)
{
    if (!tzl_gl_proc_resolve(469, "glLockArraysEXT")) return;
    _tzl_gl_get_proctable()->LockArraysEXT(first, count);
}

void APIENTRY InitUnlockArraysEXT(void)
{
    if (!tzl_gl_proc_resolve(470, "glUnlockArraysEXT")) return;
    _tzl_gl_get_proctable()->UnlockArraysEXT();
}

void APIENTRY InitCullParameterdvEXT(GLenum pname, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(471, "glCullParameterdvEXT")) return;
    _tzl_gl_get_proctable()->CullParameterdvEXT(pname, params);
}

void APIENTRY InitCullParameterfvEXT(GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(472, "glCullParameterfvEXT")) return;
    _tzl_gl_get_proctable()->CullParameterfvEXT(pname, params);
}

void APIENTRY InitFragmentColorMaterialSGIX(GLenum face, GLenum mode)
{
    if (!tzl_gl_proc_resolve(473, "glFragmentColorMaterialSGIX")) return;
    _tzl_gl_get_proctable()->FragmentColorMaterialSGIX(face, mode);
}

void APIENTRY InitFragmentLightfSGIX(GLenum light, GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(474, "glFragmentLightfSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightfSGIX(light, pname, param);
}

void APIENTRY InitFragmentLightfvSGIX(GLenum light, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(475, "glFragmentLightfvSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightfvSGIX(light, pname, params);
}

void APIENTRY InitFragmentLightiSGIX(GLenum light, GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(476, "glFragmentLightiSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightiSGIX(light, pname, param);
}

void APIENTRY InitFragmentLightivSGIX(GLenum light, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(477, "glFragmentLightivSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightivSGIX(light, pname, params);
}

void APIENTRY InitFragmentLightModelfSGIX(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(478, "glFragmentLightModelfSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightModelfSGIX(pname, param);
}

void APIENTRY InitFragmentLightModelfvSGIX(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(479, "glFragmentLightModelfvSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightModelfvSGIX(pname, params);
}

void APIENTRY InitFragmentLightModeliSGIX(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(480, "glFragmentLightModeliSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightModeliSGIX(pname, param);
}

void APIENTRY InitFragmentLightModelivSGIX(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(481, "glFragmentLightModelivSGIX")) return;
    _tzl_gl_get_proctable()->FragmentLightModelivSGIX(pname, params);
}

void APIENTRY InitFragmentMaterialfSGIX(GLenum face, GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(482, "glFragmentMaterialfSGIX")) return;
    _tzl_gl_get_proctable()->FragmentMaterialfSGIX(face, pname, param);
}

void APIENTRY InitFragmentMaterialfvSGIX(GLenum face, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(483, "glFragmentMaterialfvSGIX")) return;
    _tzl_gl_get_proctable()->FragmentMaterialfvSGIX(face, pname, params);
}

void APIENTRY InitFragmentMaterialiSGIX(GLenum face, GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(484, "glFragmentMaterialiSGIX")) return;
    _tzl_gl_get_proctable()->FragmentMaterialiSGIX(face, pname, param);
}

void APIENTRY InitFragmentMaterialivSGIX(GLenum face, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(485, "glFragmentMaterialivSGIX")) return;
    _tzl_gl_get_proctable()->FragmentMaterialivSGIX(face, pname, params);
}

void APIENTRY InitGetFragmentLightfvSGIX(GLenum light, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(486, "glGetFragmentLightfvSGIX")) return;
    _tzl_gl_get_proctable()->GetFragmentLightfvSGIX(light, pname, params);
}

void APIENTRY InitGetFragmentLightivSGIX(GLenum light, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(487, "glGetFragmentLightivSGIX")) return;
    _tzl_gl_get_proctable()->GetFragmentLightivSGIX(light, pname, params);
}

void APIENTRY InitGetFragmentMaterialfvSGIX(GLenum face, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(488, "glGetFragmentMaterialfvSGIX")) return;
    _tzl_gl_get_proctable()->GetFragmentMaterialfvSGIX(face, pname, params);
}

void APIENTRY InitGetFragmentMaterialivSGIX(GLenum face, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(489, "glGetFragmentMaterialivSGIX")) return;
    _tzl_gl_get_proctable()->GetFragmentMaterialivSGIX(face, pname, params);
}

void APIENTRY InitLightEnviSGIX(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(490, "glLightEnviSGIX")) return;
    _tzl_gl_get_proctable()->LightEnviSGIX(pname, param);
}

void APIENTRY InitDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void *indices)
{
    if (!tzl_gl_proc_resolve(491, "glDrawRangeElementsEXT")) return;
    _tzl_gl_get_proctable()->DrawRangeElementsEXT(mode, start, end, count, type, indices);
}

void APIENTRY InitApplyTextureEXT(GLenum mode)
{
    if (!tzl_gl_proc_resolve(492, "glApplyTextureEXT")) return;
    _tzl_gl_get_proctable()->ApplyTextureEXT(mode);
}

void APIENTRY InitTextureLightEXT(GLenum pname)
{
    if (!tzl_gl_proc_resolve(493, "glTextureLightEXT")) return;
    _tzl_gl_get_proctable()->TextureLightEXT(pname);
}

void APIENTRY InitTextureMaterialEXT(GLenum face, GLenum mode)
{
    if (!tzl_gl_proc_resolve(494, "glTextureMaterialEXT")) return;
    _tzl_gl_get_proctable()->TextureMaterialEXT(face, mode);
}

void APIENTRY InitAsyncMarkerSGIX(GLuint marker)
{
    if (!tzl_gl_proc_resolve(495, "glAsyncMarkerSGIX")) return;
    _tzl_gl_get_proctable()->AsyncMarkerSGIX(marker);
}

GLint APIENTRY InitFinishAsyncSGIX(GLuint *markerp)
{
    if (!tzl_gl_proc_resolve(496, "glFinishAsyncSGIX")) return {};
    return _tzl_gl_get_proctable()->FinishAsyncSGIX(markerp);
}

GLint APIENTRY InitPollAsyncSGIX(GLuint *markerp)
{
    if (!tzl_gl_proc_resolve(497, "glPollAsyncSGIX")) return {};
    return _tzl_gl_get_proctable()->PollAsyncSGIX(markerp);
}

GLuint APIENTRY InitGenAsyncMarkersSGIX(GLsizei range)
{
    if (!tzl_gl_proc_resolve(498, "glGenAsyncMarkersSGIX")) return {};
    return _tzl_gl_get_proctable()->GenAsyncMarkersSGIX(range);
}

void APIENTRY InitDeleteAsyncMarkersSGIX(GLuint marker, GLsizei range)
{
    if (!tzl_gl_proc_resolve(499, "glDeleteAsyncMarkersSGIX")) return;
    _tzl_gl_get_proctable()->DeleteAsyncMarkersSGIX(marker, range);
}

GLboolean APIENTRY InitIsAsyncMarkerSGIX(GLuint marker)
{
    if (!tzl_gl_proc_resolve(500, "glIsAsyncMarkerSGIX")) return {};
    return _tzl_gl_get_proctable()->IsAsyncMarkerSGIX(marker);
}

void APIENTRY InitVertexPointervINTEL(GLint size, GLenum type, const void **pointer)
{
    if (!tzl_gl_proc_resolve(501, "glVertexPointervINTEL")) return;
    _tzl_gl_get_proctable()->VertexPointervINTEL(size, type, pointer);
}

void APIENTRY InitNormalPointervINTEL(GLenum type, const void **pointer)
{
    if (!tzl_gl_proc_resolve(502, "glNormalPointervINTEL")) return;
    _tzl_gl_get_proctable()->NormalPointervINTEL(type, pointer);
}

void APIENTRY InitColorPointervINTEL(GLint size, GLenum type, const void **pointer)
{
    if (!tzl_gl_proc_resolve(503, "glColorPointervINTEL")) return;
    _tzl_gl_get_proctable()->ColorPointervINTEL(size, type, pointer);
}

void APIENTRY InitTexCoordPointervINTEL(GLint size, GLenum type, const void **pointer)
{
    if (!tzl_gl_proc_resolve(504, "glTexCoordPointervINTEL")) return;
    _tzl_gl_get_proctable()->TexCoordPointervINTEL(size, type, pointer);
}

void APIENTRY InitPixelTransformParameteriEXT(GLenum target, GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(505, "glPixelTransformParameteriEXT")) return;
    _tzl_gl_get_proctable()->PixelTransformParameteriEXT(target, pname, param);
}

void APIENTRY InitPixelTransformParameterfEXT(GLenum target, GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(506, "glPixelTransformParameterfEXT")) return;
    _tzl_gl_get_proctable()->PixelTransformParameterfEXT(target, pname, param);
}

void APIENTRY InitPixelTransformParameterivEXT(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(507, "glPixelTransformParameterivEXT")) return;
    _tzl_gl_get_proctable()->PixelTransformParameterivEXT(target, pname, params);
}

void APIENTRY InitPixelTransformParameterfvEXT(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(508, "glPixelTransformParameterfvEXT")) return;
    _tzl_gl_get_proctable()->PixelTransformParameterfvEXT(target, pname, params);
}

void APIENTRY InitSecondaryColor3bEXT(GLbyte red, GLbyte green, GLbyte blue)
{
    if (!tzl_gl_proc_resolve(509, "glSecondaryColor3bEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3bEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3bvEXT(const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(510, "glSecondaryColor3bvEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3bvEXT(v);
}

void APIENTRY InitSecondaryColor3dEXT(GLdouble red, GLdouble green, GLdouble blue)
{
    if (!tzl_gl_proc_resolve(511, "glSecondaryColor3dEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3dEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3dvEXT(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(512, "glSecondaryColor3dvEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3dvEXT(v);
}

void APIENTRY InitSecondaryColor3fEXT(GLfloat red, GLfloat green, GLfloat blue)
{
    if (!tzl_gl_proc_resolve(513, "glSecondaryColor3fEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3fEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3fvEXT(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(514, "glSecondaryColor3fvEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3fvEXT(v);
}

void APIENTRY InitSecondaryColor3iEXT(GLint red, GLint green, GLint blue)
{
    if (!tzl_gl_proc_resolve(515, "glSecondaryColor3iEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3iEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3ivEXT(const GLint *v)
{
    if (!tzl_gl_proc_resolve(516, "glSecondaryColor3ivEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ivEXT(v);
}

void APIENTRY InitSecondaryColor3sEXT(GLshort red, GLshort green, GLshort blue)
{
    if (!tzl_gl_proc_resolve(517, "glSecondaryColor3sEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3sEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3svEXT(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(518, "glSecondaryColor3svEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3svEXT(v);
}

void APIENTRY InitSecondaryColor3ubEXT(GLubyte red, GLubyte green, GLubyte blue)
{
    if (!tzl_gl_proc_resolve(519, "glSecondaryColor3ubEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ubEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3ubvEXT(const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(520, "glSecondaryColor3ubvEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3ubvEXT(v);
}

void APIENTRY InitSecondaryColor3uiEXT(GLuint red, GLuint green, GLuint blue)
{
    if (!tzl_gl_proc_resolve(521, "glSecondaryColor3uiEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3uiEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3uivEXT(const GLuint *v)
{
    if (!tzl_gl_proc_resolve(522, "glSecondaryColor3uivEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3uivEXT(v);
}

void APIENTRY InitSecondaryColor3usEXT(GLushort red, GLushort green, GLushort blue)
{
    if (!tzl_gl_proc_resolve(523, "glSecondaryColor3usEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3usEXT(red, green, blue);
}

void APIENTRY InitSecondaryColor3usvEXT(const GLushort *v)
{
    if (!tzl_gl_proc_resolve(524, "glSecondaryColor3usvEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColor3usvEXT(v);
}

void APIENTRY InitSecondaryColorPointerEXT(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(525, "glSecondaryColorPointerEXT")) return;
    _tzl_gl_get_proctable()->SecondaryColorPointerEXT(size, type, stride, pointer);
}

void APIENTRY InitTextureNormalEXT(GLenum mode)
{
    if (!tzl_gl_proc_resolve(526, "glTextureNormalEXT")) return;
    _tzl_gl_get_proctable()->TextureNormalEXT(mode);
}

void APIENTRY InitMultiDrawArraysEXT(GLenum mode, const GLint *first, const GLsizei *count, GLsizei primcount)
{
    if (!tzl_gl_proc_resolve(527, "glMultiDrawArraysEXT")) return;
    _tzl_gl_get_proctable()->MultiDrawArraysEXT(mode, first, count, primcount);
}

void APIENTRY InitMultiDrawElementsEXT(GLenum mode, const GLsizei *count, GLenum type,
                                       const void *const *indices, GLsizei primcount)
{
    if (!tzl_gl_proc_resolve(528, "glMultiDrawElementsEXT")) return;
    _tzl_gl_get_proctable()->MultiDrawElementsEXT(mode, count, type, indices, primcount);
}

void APIENTRY InitFogCoordfEXT(GLfloat coord)
{
    if (!tzl_gl_proc_resolve(529, "glFogCoordfEXT")) return;
    _tzl_gl_get_proctable()->FogCoordfEXT(coord);
}

void APIENTRY InitFogCoordfvEXT(const GLfloat *coord)
{
    if (!tzl_gl_proc_resolve(530, "glFogCoordfvEXT")) return;
    _tzl_gl_get_proctable()->FogCoordfvEXT(coord);
}

void APIENTRY InitFogCoorddEXT(GLdouble coord)
{
    if (!tzl_gl_proc_resolve(531, "glFogCoorddEXT")) return;
    _tzl_gl_get_proctable()->FogCoorddEXT(coord);
}

void APIENTRY InitFogCoorddvEXT(const GLdouble *coord)
{
    if (!tzl_gl_proc_resolve(532, "glFogCoorddvEXT")) return;
    _tzl_gl_get_proctable()->FogCoorddvEXT(coord);
}

void APIENTRY InitFogCoordPointerEXT(GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(533, "glFogCoordPointerEXT")) return;
    _tzl_gl_get_proctable()->FogCoordPointerEXT(type, stride, pointer);
}

void APIENTRY InitTangent3bEXT(GLbyte tx, GLbyte ty, GLbyte tz)
{
    if (!tzl_gl_proc_resolve(534, "glTangent3bEXT")) return;
    _tzl_gl_get_proctable()->Tangent3bEXT(tx, ty, tz);
}

void APIENTRY InitTangent3bvEXT(const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(535, "glTangent3bvEXT")) return;
    _tzl_gl_get_proctable()->Tangent3bvEXT(v);
}

void APIENTRY InitTangent3dEXT(GLdouble tx, GLdouble ty, GLdouble tz)
{
    if (!tzl_gl_proc_resolve(536, "glTangent3dEXT")) return;
    _tzl_gl_get_proctable()->Tangent3dEXT(tx, ty, tz);
}

void APIENTRY InitTangent3dvEXT(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(537, "glTangent3dvEXT")) return;
    _tzl_gl_get_proctable()->Tangent3dvEXT(v);
}

void APIENTRY InitTangent3fEXT(GLfloat tx, GLfloat ty, GLfloat tz)
{
    if (!tzl_gl_proc_resolve(538, "glTangent3fEXT")) return;
    _tzl_gl_get_proctable()->Tangent3fEXT(tx, ty, tz);
}

void APIENTRY InitTangent3fvEXT(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(539, "glTangent3fvEXT")) return;
    _tzl_gl_get_proctable()->Tangent3fvEXT(v);
}

void APIENTRY InitTangent3iEXT(GLint tx, GLint ty, GLint tz)
{
    if (!tzl_gl_proc_resolve(540, "glTangent3iEXT")) return;
    _tzl_gl_get_proctable()->Tangent3iEXT(tx, ty, tz);
}

void APIENTRY InitTangent3ivEXT(const GLint *v)
{
    if (!tzl_gl_proc_resolve(541, "glTangent3ivEXT")) return;
    _tzl_gl_get_proctable()->Tangent3ivEXT(v);
}

void APIENTRY InitTangent3sEXT(GLshort tx, GLshort ty, GLshort tz)
{
    if (!tzl_gl_proc_resolve(542, "glTangent3sEXT")) return;
    _tzl_gl_get_proctable()->Tangent3sEXT(tx, ty, tz);
}

void APIENTRY InitTangent3svEXT(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(543, "glTangent3svEXT")) return;
    _tzl_gl_get_proctable()->Tangent3svEXT(v);
}

void APIENTRY InitBinormal3bEXT(GLbyte bx, GLbyte by, GLbyte bz)
{
    if (!tzl_gl_proc_resolve(544, "glBinormal3bEXT")) return;
    _tzl_gl_get_proctable()->Binormal3bEXT(bx, by, bz);
}

void APIENTRY InitBinormal3bvEXT(const GLbyte *v)
{
    if (!tzl_gl_proc_resolve(545, "glBinormal3bvEXT")) return;
    _tzl_gl_get_proctable()->Binormal3bvEXT(v);
}

void APIENTRY InitBinormal3dEXT(GLdouble bx, GLdouble by, GLdouble bz)
{
    if (!tzl_gl_proc_resolve(546, "glBinormal3dEXT")) return;
    _tzl_gl_get_proctable()->Binormal3dEXT(bx, by, bz);
}

void APIENTRY InitBinormal3dvEXT(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(547, "glBinormal3dvEXT")) return;
    _tzl_gl_get_proctable()->Binormal3dvEXT(v);
}

void APIENTRY InitBinormal3fEXT(GLfloat bx, GLfloat by, GLfloat bz)
{
    if (!tzl_gl_proc_resolve(548, "glBinormal3fEXT")) return;
    _tzl_gl_get_proctable()->Binormal3fEXT(bx, by, bz);
}

void APIENTRY InitBinormal3fvEXT(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(549, "glBinormal3fvEXT")) return;
    _tzl_gl_get_proctable()->Binormal3fvEXT(v);
}

void APIENTRY InitBinormal3iEXT(GLint bx, GLint by, GLint bz)
{
    if (!tzl_gl_proc_resolve(550, "glBinormal3iEXT")) return;
    _tzl_gl_get_proctable()->Binormal3iEXT(bx, by, bz);
}

void APIENTRY InitBinormal3ivEXT(const GLint *v)
{
    if (!tzl_gl_proc_resolve(551, "glBinormal3ivEXT")) return;
    _tzl_gl_get_proctable()->Binormal3ivEXT(v);
}

void APIENTRY InitBinormal3sEXT(GLshort bx, GLshort by, GLshort bz)
{
    if (!tzl_gl_proc_resolve(552, "glBinormal3sEXT")) return;
    _tzl_gl_get_proctable()->Binormal3sEXT(bx, by, bz);
}

void APIENTRY InitBinormal3svEXT(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(553, "glBinormal3svEXT")) return;
    _tzl_gl_get_proctable()->Binormal3svEXT(v);
}

void APIENTRY InitTangentPointerEXT(GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(554, "glTangentPointerEXT")) return;
    _tzl_gl_get_proctable()->TangentPointerEXT(type, stride, pointer);
}

void APIENTRY InitBinormalPointerEXT(GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(555, "glBinormalPointerEXT")) return;
    _tzl_gl_get_proctable()->BinormalPointerEXT(type, stride, pointer);
}

void APIENTRY InitFinishTextureSUNX(void)
{
    if (!tzl_gl_proc_resolve(556, "glFinishTextureSUNX")) return;
    _tzl_gl_get_proctable()->FinishTextureSUNX();
}

void APIENTRY InitGlobalAlphaFactorbSUN(GLbyte factor)
{
    if (!tzl_gl_proc_resolve(557, "glGlobalAlphaFactorbSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactorbSUN(factor);
}

void APIENTRY InitGlobalAlphaFactorsSUN(GLshort factor)
{
    if (!tzl_gl_proc_resolve(558, "glGlobalAlphaFactorsSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactorsSUN(factor);
}

void APIENTRY InitGlobalAlphaFactoriSUN(GLint factor)
{
    if (!tzl_gl_proc_resolve(559, "glGlobalAlphaFactoriSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactoriSUN(factor);
}

void APIENTRY InitGlobalAlphaFactorfSUN(GLfloat factor)
{
    if (!tzl_gl_proc_resolve(560, "glGlobalAlphaFactorfSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactorfSUN(factor);
}

void APIENTRY InitGlobalAlphaFactordSUN(GLdouble factor)
{
    if (!tzl_gl_proc_resolve(561, "glGlobalAlphaFactordSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactordSUN(factor);
}

void APIENTRY InitGlobalAlphaFactorubSUN(GLubyte factor)
{
    if (!tzl_gl_proc_resolve(562, "glGlobalAlphaFactorubSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactorubSUN(factor);
}

void APIENTRY InitGlobalAlphaFactorusSUN(GLushort factor)
{
    if (!tzl_gl_proc_resolve(563, "glGlobalAlphaFactorusSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactorusSUN(factor);
}

void APIENTRY InitGlobalAlphaFactoruiSUN(GLuint factor)
{
    if (!tzl_gl_proc_resolve(564, "glGlobalAlphaFactoruiSUN")) return;
    _tzl_gl_get_proctable()->GlobalAlphaFactoruiSUN(factor);
}

void APIENTRY InitReplacementCodeuiSUN(GLuint code)
{
    if (!tzl_gl_proc_resolve(565, "glReplacementCodeuiSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiSUN(code);
}

void APIENTRY InitReplacementCodeusSUN(GLushort code)
{
    if (!tzl_gl_proc_resolve(566, "glReplacementCodeusSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeusSUN(code);
}

void APIENTRY InitReplacementCodeubSUN(GLubyte code)
{
    if (!tzl_gl_proc_resolve(567, "glReplacementCodeubSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeubSUN(code);
}

void APIENTRY InitReplacementCodeuivSUN(const GLuint *code)
{
    if (!tzl_gl_proc_resolve(568, "glReplacementCodeuivSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuivSUN(code);
}

void APIENTRY InitReplacementCodeusvSUN(const GLushort *code)
{
    if (!tzl_gl_proc_resolve(569, "glReplacementCodeusvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeusvSUN(code);
}

void APIENTRY InitReplacementCodeubvSUN(const GLubyte *code)
{
    if (!tzl_gl_proc_resolve(570, "glReplacementCodeubvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeubvSUN(code);
}

void APIENTRY InitReplacementCodePointerSUN(GLenum type, GLsizei stride, const void **pointer)
{
    if (!tzl_gl_proc_resolve(571, "glReplacementCodePointerSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodePointerSUN(type, stride, pointer);
}

void APIENTRY InitColor4ubVertex2fSUN(GLubyte r, GLubyte g, GLubyte b, GLubyte a, GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(572, "glColor4ubVertex2fSUN")) return;
    _tzl_gl_get_proctable()->Color4ubVertex2fSUN(r, g, b, a, x, y);
}

void APIENTRY InitColor4ubVertex2fvSUN(const GLubyte *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(573, "glColor4ubVertex2fvSUN")) return;
    _tzl_gl_get_proctable()->Color4ubVertex2fvSUN(c, v);
}

void APIENTRY InitColor4ubVertex3fSUN(GLubyte r, GLubyte g, GLubyte b, GLubyte a, GLfloat x, GLfloat y,
                                      GLfloat z)
{
    if (!tzl_gl_proc_resolve(574, "glColor4ubVertex3fSUN")) return;
    _tzl_gl_get_proctable()->Color4ubVertex3fSUN(r, g, b, a, x, y, z);
}

void APIENTRY InitColor4ubVertex3fvSUN(const GLubyte *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(575, "glColor4ubVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->Color4ubVertex3fvSUN(c, v);
}

void APIENTRY InitColor3fVertex3fSUN(GLfloat r, GLfloat g, GLfloat b, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(576, "glColor3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->Color3fVertex3fSUN(r, g, b, x, y, z);
}

void APIENTRY InitColor3fVertex3fvSUN(const GLfloat *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(577, "glColor3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->Color3fVertex3fvSUN(c, v);
}

void APIENTRY InitNormal3fVertex3fSUN(GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(578, "glNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->Normal3fVertex3fSUN(nx, ny, nz, x, y, z);
}

void APIENTRY InitNormal3fVertex3fvSUN(const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(579, "glNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->Normal3fVertex3fvSUN(n, v);
}

void APIENTRY InitColor4fNormal3fVertex3fSUN(GLfloat r, GLfloat g, GLfloat b, GLfloat a, GLfloat nx,
                                             GLfloat ny, GLfloat nz, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(580, "glColor4fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->Color4fNormal3fVertex3fSUN(r, g, b, a, nx, ny, nz, x, y, z);
}

void APIENTRY InitColor4fNormal3fVertex3fvSUN(const GLfloat *c, const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(581, "glColor4fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->Color4fNormal3fVertex3fvSUN(c, n, v);
}

void APIENTRY InitTexCoord2fVertex3fSUN(GLfloat s, GLfloat t, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(582, "glTexCoord2fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fVertex3fSUN(s, t, x, y, z);
}

void APIENTRY InitTexCoord2fVertex3fvSUN(const GLfloat *tc, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(583, "glTexCoord2fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fVertex3fvSUN(tc, v);
}

void APIENTRY InitTexCoord4fVertex4fSUN(GLfloat s, GLfloat t, GLfloat p, GLfloat q, GLfloat x, GLfloat y,
                                        GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(584, "glTexCoord4fVertex4fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord4fVertex4fSUN(s, t, p, q, x, y, z, w);
}

void APIENTRY InitTexCoord4fVertex4fvSUN(const GLfloat *tc, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(585, "glTexCoord4fVertex4fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord4fVertex4fvSUN(tc, v);
}

void APIENTRY InitTexCoord2fColor4ubVertex3fSUN(GLfloat s, GLfloat t, GLubyte r, GLubyte g, GLubyte b,
                                                GLubyte a, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(586, "glTexCoord2fColor4ubVertex3fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor4ubVertex3fSUN(s, t, r, g, b, a, x, y, z);
}

void APIENTRY InitTexCoord2fColor4ubVertex3fvSUN(const GLfloat *tc, const GLubyte *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(587, "glTexCoord2fColor4ubVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor4ubVertex3fvSUN(tc, c, v);
}

void APIENTRY InitTexCoord2fColor3fVertex3fSUN(GLfloat s, GLfloat t, GLfloat r, GLfloat g, GLfloat b,
                                               GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(588, "glTexCoord2fColor3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor3fVertex3fSUN(s, t, r, g, b, x, y, z);
}

void APIENTRY InitTexCoord2fColor3fVertex3fvSUN(const GLfloat *tc, const GLfloat *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(589, "glTexCoord2fColor3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor3fVertex3fvSUN(tc, c, v);
}

void APIENTRY InitTexCoord2fNormal3fVertex3fSUN(GLfloat s, GLfloat t, GLfloat nx, GLfloat ny, GLfloat nz,
                                                GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(590, "glTexCoord2fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fNormal3fVertex3fSUN(s, t, nx, ny, nz, x, y, z);
}

void APIENTRY InitTexCoord2fNormal3fVertex3fvSUN(const GLfloat *tc, const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(591, "glTexCoord2fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fNormal3fVertex3fvSUN(tc, n, v);
}

void APIENTRY InitTexCoord2fColor4fNormal3fVertex3fSUN(GLfloat s, GLfloat t, GLfloat r, GLfloat g, GLfloat b,
                                                       GLfloat a, GLfloat nx, GLfloat ny, GLfloat nz,
                                                       GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(592, "glTexCoord2fColor4fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor4fNormal3fVertex3fSUN(s, t, r, g, b, a, nx, ny, nz, x, y, z);
}

void APIENTRY InitTexCoord2fColor4fNormal3fVertex3fvSUN(const GLfloat *tc, const GLfloat *c, const GLfloat *n,
                                                        const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(593, "glTexCoord2fColor4fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord2fColor4fNormal3fVertex3fvSUN(tc, c, n, v);
}

void APIENTRY InitTexCoord4fColor4fNormal3fVertex4fSUN(GLfloat s, GLfloat t, GLfloat p, GLfloat q, GLfloat r,
                                                       GLfloat g, GLfloat b, GLfloat a, GLfloat nx,
                                                       GLfloat ny, GLfloat nz, GLfloat x, GLfloat y,
                                                       GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(594, "glTexCoord4fColor4fNormal3fVertex4fSUN")) return;
    _tzl_gl_get_proctable()->TexCoord4fColor4fNormal3fVertex4fSUN(s, t, p, q, r, g, b, a, nx, ny, nz, x, y, z,
                                                                  w);
}

void APIENTRY InitTexCoord4fColor4fNormal3fVertex4fvSUN(const GLfloat *tc, const GLfloat *c, const GLfloat *n,
                                                        const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(595, "glTexCoord4fColor4fNormal3fVertex4fvSUN")) return;
    _tzl_gl_get_proctable()->TexCoord4fColor4fNormal3fVertex4fvSUN(tc, c, n, v);
}

void APIENTRY InitReplacementCodeuiVertex3fSUN(GLuint rc, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(596, "glReplacementCodeuiVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiVertex3fSUN(rc, x, y, z);
}

void APIENTRY InitReplacementCodeuiVertex3fvSUN(const GLuint *rc, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(597, "glReplacementCodeuiVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiVertex3fvSUN(rc, v);
}

void APIENTRY InitReplacementCodeuiColor4ubVertex3fSUN(GLuint rc, GLubyte r, GLubyte g, GLubyte b, GLubyte a,
                                                       GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(598, "glReplacementCodeuiColor4ubVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor4ubVertex3fSUN(rc, r, g, b, a, x, y, z);
}

void APIENTRY InitReplacementCodeuiColor4ubVertex3fvSUN(const GLuint *rc, const GLubyte *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(599, "glReplacementCodeuiColor4ubVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor4ubVertex3fvSUN(rc, c, v);
}

void APIENTRY InitReplacementCodeuiColor3fVertex3fSUN(GLuint rc, GLfloat r, GLfloat g, GLfloat b, GLfloat x,
                                                      GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(600, "glReplacementCodeuiColor3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor3fVertex3fSUN(rc, r, g, b, x, y, z);
}

void APIENTRY InitReplacementCodeuiColor3fVertex3fvSUN(const GLuint *rc, const GLfloat *c, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(601, "glReplacementCodeuiColor3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor3fVertex3fvSUN(rc, c, v);
}

void APIENTRY InitReplacementCodeuiNormal3fVertex3fSUN(GLuint rc, GLfloat nx, GLfloat ny, GLfloat nz,
                                                       GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(602, "glReplacementCodeuiNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiNormal3fVertex3fSUN(rc, nx, ny, nz, x, y, z);
}

void APIENTRY InitReplacementCodeuiNormal3fVertex3fvSUN(const GLuint *rc, const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(603, "glReplacementCodeuiNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiNormal3fVertex3fvSUN(rc, n, v);
}

void APIENTRY InitReplacementCodeuiColor4fNormal3fVertex3fSUN(GLuint rc, GLfloat r, GLfloat g, GLfloat b,
                                                              GLfloat a, GLfloat nx, GLfloat ny, GLfloat nz,
                                                              GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(604, "glReplacementCodeuiColor4fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor4fNormal3fVertex3fSUN(rc, r, g, b, a, nx, ny, nz, x, y, z);
}

void APIENTRY InitReplacementCodeuiColor4fNormal3fVertex3fvSUN(const GLuint *rc, const GLfloat *c,
                                                               const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(605, "glReplacementCodeuiColor4fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiColor4fNormal3fVertex3fvSUN(rc, c, n, v);
}

void APIENTRY InitReplacementCodeuiTexCoord2fVertex3fSUN(GLuint rc, GLfloat s, GLfloat t, GLfloat x,
                                                         GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(606, "glReplacementCodeuiTexCoord2fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fVertex3fSUN(rc, s, t, x, y, z);
}

void APIENTRY InitReplacementCodeuiTexCoord2fVertex3fvSUN(const GLuint *rc, const GLfloat *tc,
                                                          const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(607, "glReplacementCodeuiTexCoord2fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fVertex3fvSUN(rc, tc, v);
}

void APIENTRY InitReplacementCodeuiTexCoord2fNormal3fVertex3fSUN(GLuint rc, GLfloat s, GLfloat t, GLfloat nx,
                                                                 GLfloat ny, GLfloat nz, GLfloat x, GLfloat y,
                                                                 GLfloat z)
{
    if (!tzl_gl_proc_resolve(608, "glReplacementCodeuiTexCoord2fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fNormal3fVertex3fSUN(rc, s, t, nx, ny, nz, x, y, z);
}

void APIENTRY InitReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN(const GLuint *rc, const GLfloat *tc,
                                                                  const GLfloat *n, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(609, "glReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN(rc, tc, n, v);
}

void APIENTRY InitReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN(GLuint rc, GLfloat s, GLfloat t,
                                                                        GLfloat r, GLfloat g, GLfloat b,
                                                                        GLfloat a, GLfloat nx, GLfloat ny,
                                                                        GLfloat nz, GLfloat x, GLfloat y,
                                                                        GLfloat z)
{
    if (!tzl_gl_proc_resolve(610, "glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN(rc, s, t, r, g, b, a, nx,
                                                                                   ny, nz, x, y, z);
}

void APIENTRY InitReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN(const GLuint *rc, const GLfloat *tc,
                                                                         const GLfloat *c, const GLfloat *n,
                                                                         const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(611, "glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN")) return;
    _tzl_gl_get_proctable()->ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN(rc, tc, c, n, v);
}

void APIENTRY InitBlendFuncSeparateEXT(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha,
                                       GLenum dfactorAlpha)
{
    if (!tzl_gl_proc_resolve(612, "glBlendFuncSeparateEXT")) return;
    _tzl_gl_get_proctable()->BlendFuncSeparateEXT(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}

void APIENTRY InitBlendFuncSeparateINGR(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha,
                                        GLenum dfactorAlpha)
{
    if (!tzl_gl_proc_resolve(613, "glBlendFuncSeparateINGR")) return;
    _tzl_gl_get_proctable()->BlendFuncSeparateINGR(sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha);
}

void APIENTRY InitVertexWeightfEXT(GLfloat weight)
{
    if (!tzl_gl_proc_resolve(614, "glVertexWeightfEXT")) return;
    _tzl_gl_get_proctable()->VertexWeightfEXT(weight);
}

void APIENTRY InitVertexWeightfvEXT(const GLfloat *weight)
{
    if (!tzl_gl_proc_resolve(615, "glVertexWeightfvEXT")) return;
    _tzl_gl_get_proctable()->VertexWeightfvEXT(weight);
}

void APIENTRY InitVertexWeightPointerEXT(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    if (!tzl_gl_proc_resolve(616, "glVertexWeightPointerEXT")) return;
    _tzl_gl_get_proctable()->VertexWeightPointerEXT(size, type, stride, pointer);
}

void APIENTRY InitFlushVertexArrayRangeNV(void)
{
    if (!tzl_gl_proc_resolve(617, "glFlushVertexArrayRangeNV")) return;
    _tzl_gl_get_proctable()->FlushVertexArrayRangeNV();
}

void APIENTRY InitVertexArrayRangeNV(GLsizei length, const void *pointer)
{
    if (!tzl_gl_proc_resolve(618, "glVertexArrayRangeNV")) return;
    _tzl_gl_get_proctable()->VertexArrayRangeNV(length, pointer);
}

void APIENTRY InitCombinerParameterfvNV(GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(619, "glCombinerParameterfvNV")) return;
    _tzl_gl_get_proctable()->CombinerParameterfvNV(pname, params);
}

void APIENTRY InitCombinerParameterfNV(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(620, "glCombinerParameterfNV")) return;
    _tzl_gl_get_proctable()->CombinerParameterfNV(pname, param);
}

void APIENTRY InitCombinerParameterivNV(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(621, "glCombinerParameterivNV")) return;
    _tzl_gl_get_proctable()->CombinerParameterivNV(pname, params);
}

void APIENTRY InitCombinerParameteriNV(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(622, "glCombinerParameteriNV")) return;
    _tzl_gl_get_proctable()->CombinerParameteriNV(pname, param);
}

void APIENTRY InitCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
                                  GLenum componentUsage)
{
    if (!tzl_gl_proc_resolve(623, "glCombinerInputNV")) return;
    _tzl_gl_get_proctable()->CombinerInputNV(stage, portion, variable, input, mapping, componentUsage);
}

void APIENTRY InitCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                   GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                                   GLboolean cdDotProduct, GLboolean muxSum)
{
    if (!tzl_gl_proc_resolve(624, "glCombinerOutputNV")) return;
    _tzl_gl_get_proctable()->CombinerOutputNV(stage, portion, abOutput, cdOutput, sumOutput, scale, bias,
                                              abDotProduct, cdDotProduct, muxSum);
}

void APIENTRY InitFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping, GLenum componentUsage)
{
    if (!tzl_gl_proc_resolve(625, "glFinalCombinerInputNV")) return;
    _tzl_gl_get_proctable()->FinalCombinerInputNV(variable, input, mapping, componentUsage);
}

void APIENTRY InitGetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                                                GLfloat *params)
{
    if (!tzl_gl_proc_resolve(626, "glGetCombinerInputParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetCombinerInputParameterfvNV(stage, portion, variable, pname, params);
}

void APIENTRY InitGetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                                                GLint *params)
{
    if (!tzl_gl_proc_resolve(627, "glGetCombinerInputParameterivNV")) return;
    _tzl_gl_get_proctable()->GetCombinerInputParameterivNV(stage, portion, variable, pname, params);
}

void APIENTRY InitGetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(628, "glGetCombinerOutputParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetCombinerOutputParameterfvNV(stage, portion, pname, params);
}

void APIENTRY InitGetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(629, "glGetCombinerOutputParameterivNV")) return;
    _tzl_gl_get_proctable()->GetCombinerOutputParameterivNV(stage, portion, pname, params);
}

void APIENTRY InitGetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(630, "glGetFinalCombinerInputParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetFinalCombinerInputParameterfvNV(variable, pname, params);
}

void APIENTRY InitGetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(631, "glGetFinalCombinerInputParameterivNV")) return;
    _tzl_gl_get_proctable()->GetFinalCombinerInputParameterivNV(variable, pname, params);
}

void APIENTRY InitResizeBuffersMESA(void)
{
    if (!tzl_gl_proc_resolve(632, "glResizeBuffersMESA")) return;
    _tzl_gl_get_proctable()->ResizeBuffersMESA();
}

void APIENTRY InitWindowPos2dMESA(GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(633, "glWindowPos2dMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2dMESA(x, y);
}

void APIENTRY InitWindowPos2dvMESA(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(634, "glWindowPos2dvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2dvMESA(v);
}

void APIENTRY InitWindowPos2fMESA(GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(635, "glWindowPos2fMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2fMESA(x, y);
}

void APIENTRY InitWindowPos2fvMESA(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(636, "glWindowPos2fvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2fvMESA(v);
}

void APIENTRY InitWindowPos2iMESA(GLint x, GLint y)
{
    if (!tzl_gl_proc_resolve(637, "glWindowPos2iMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2iMESA(x, y);
}

void APIENTRY InitWindowPos2ivMESA(const GLint *v)
{
    if (!tzl_gl_proc_resolve(638, "glWindowPos2ivMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2ivMESA(v);
}

void APIENTRY InitWindowPos2sMESA(GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(639, "glWindowPos2sMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2sMESA(x, y);
}

void APIENTRY InitWindowPos2svMESA(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(640, "glWindowPos2svMESA")) return;
    _tzl_gl_get_proctable()->WindowPos2svMESA(v);
}

void APIENTRY InitWindowPos3dMESA(GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(641, "glWindowPos3dMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3dMESA(x, y, z);
}

void APIENTRY InitWindowPos3dvMESA(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(642, "glWindowPos3dvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3dvMESA(v);
}

void APIENTRY InitWindowPos3fMESA(GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(643, "glWindowPos3fMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3fMESA(x, y, z);
}

void APIENTRY InitWindowPos3fvMESA(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(644, "glWindowPos3fvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3fvMESA(v);
}

void APIENTRY InitWindowPos3iMESA(GLint x, GLint y, GLint z)
{
    if (!tzl_gl_proc_resolve(645, "glWindowPos3iMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3iMESA(x, y, z);
}

void APIENTRY InitWindowPos3ivMESA(const GLint *v)
{
    if (!tzl_gl_proc_resolve(646, "glWindowPos3ivMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3ivMESA(v);
}

void APIENTRY InitWindowPos3sMESA(GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(647, "glWindowPos3sMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3sMESA(x, y, z);
}

void APIENTRY InitWindowPos3svMESA(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(648, "glWindowPos3svMESA")) return;
    _tzl_gl_get_proctable()->WindowPos3svMESA(v);
}

void APIENTRY InitWindowPos4dMESA(GLdouble x, GLdouble y, GLdouble z, GLdouble w)
{
    if (!tzl_gl_proc_resolve(649, "glWindowPos4dMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4dMESA(x, y, z, w);
}

void APIENTRY InitWindowPos4dvMESA(const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(650, "glWindowPos4dvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4dvMESA(v);
}

void APIENTRY InitWindowPos4fMESA(GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(651, "glWindowPos4fMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4fMESA(x, y, z, w);
}

void APIENTRY InitWindowPos4fvMESA(const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(652, "glWindowPos4fvMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4fvMESA(v);
}

void APIENTRY InitWindowPos4iMESA(GLint x, GLint y, GLint z, GLint w)
{
    if (!tzl_gl_proc_resolve(653, "glWindowPos4iMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4iMESA(x, y, z, w);
}

void APIENTRY InitWindowPos4ivMESA(const GLint *v)
{
    if (!tzl_gl_proc_resolve(654, "glWindowPos4ivMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4ivMESA(v);
}

void APIENTRY InitWindowPos4sMESA(GLshort x, GLshort y, GLshort z, GLshort w)
{
    if (!tzl_gl_proc_resolve(655, "glWindowPos4sMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4sMESA(x, y, z, w);
}

void APIENTRY InitWindowPos4svMESA(const GLshort *v)
{
    if (!tzl_gl_proc_resolve(656, "glWindowPos4svMESA")) return;
    _tzl_gl_get_proctable()->WindowPos4svMESA(v);
}

void APIENTRY InitMultiModeDrawArraysIBM(const GLenum *mode, const GLint *first, const GLsizei *count,
                                         GLsizei primcount, GLint modestride)
{
    if (!tzl_gl_proc_resolve(657, "glMultiModeDrawArraysIBM")) return;
    _tzl_gl_get_proctable()->MultiModeDrawArraysIBM(mode, first, count, primcount, modestride);
}

void APIENTRY InitMultiModeDrawElementsIBM(const GLenum *mode, const GLsizei *count, GLenum type,
                                           const void *const *indices, GLsizei primcount, GLint modestride)
{
    if (!tzl_gl_proc_resolve(658, "glMultiModeDrawElementsIBM")) return;
    _tzl_gl_get_proctable()->MultiModeDrawElementsIBM(mode, count, type, indices, primcount, modestride);
}

void APIENTRY InitColorPointerListIBM(GLint size, GLenum type, GLint stride, const void **pointer,
                                      GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(659, "glColorPointerListIBM")) return;
    _tzl_gl_get_proctable()->ColorPointerListIBM(size, type, stride, pointer, ptrstride);
}

void APIENTRY InitSecondaryColorPointerListIBM(GLint size, GLenum type, GLint stride, const void **pointer,
                                               GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(660, "glSecondaryColorPointerListIBM")) return;
    _tzl_gl_get_proctable()->SecondaryColorPointerListIBM(size, type, stride, pointer, ptrstride);
}

void APIENTRY InitEdgeFlagPointerListIBM(GLint stride, const GLboolean **pointer, GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(661, "glEdgeFlagPointerListIBM")) return;
    _tzl_gl_get_proctable()->EdgeFlagPointerListIBM(stride, pointer, ptrstride);
}

void APIENTRY InitFogCoordPointerListIBM(GLenum type, GLint stride, const void **pointer, GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(662, "glFogCoordPointerListIBM")) return;
    _tzl_gl_get_proctable()->FogCoordPointerListIBM(type, stride, pointer, ptrstride);
}

void APIENTRY InitIndexPointerListIBM(GLenum type, GLint stride, const void **pointer, GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(663, "glIndexPointerListIBM")) return;
    _tzl_gl_get_proctable()->IndexPointerListIBM(type, stride, pointer, ptrstride);
}

void APIENTRY InitNormalPointerListIBM(GLenum type, GLint stride, const void **pointer, GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(664, "glNormalPointerListIBM")) return;
    _tzl_gl_get_proctable()->NormalPointerListIBM(type, stride, pointer, ptrstride);
}

void APIENTRY InitTexCoordPointerListIBM(GLint size, GLenum type, GLint stride, const void **pointer,
                                         GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(665, "glTexCoordPointerListIBM")) return;
    _tzl_gl_get_proctable()->TexCoordPointerListIBM(size, type, stride, pointer, ptrstride);
}

void APIENTRY InitVertexPointerListIBM(GLint size, GLenum type, GLint stride, const void **pointer,
                                       GLint ptrstride)
{
    if (!tzl_gl_proc_resolve(666, "glVertexPointerListIBM")) return;
    _tzl_gl_get_proctable()->VertexPointerListIBM(size, type, stride, pointer, ptrstride);
}

void APIENTRY InitTbufferMask3DFX(GLuint mask)
{
    if (!tzl_gl_proc_resolve(667, "glTbufferMask3DFX")) return;
    _tzl_gl_get_proctable()->TbufferMask3DFX(mask);
}

void APIENTRY InitSampleMaskEXT(GLclampf value, GLboolean invert)
{
    if (!tzl_gl_proc_resolve(668, "glSampleMaskEXT")) return;
    _tzl_gl_get_proctable()->SampleMaskEXT(value, invert);
}

void APIENTRY InitSamplePatternEXT(GLenum pattern)
{
    if (!tzl_gl_proc_resolve(669, "glSamplePatternEXT")) return;
    _tzl_gl_get_proctable()->SamplePatternEXT(pattern);
}

void APIENTRY InitTextureColorMaskSGIS(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    if (!tzl_gl_proc_resolve(670, "glTextureColorMaskSGIS")) return;
    _tzl_gl_get_proctable()->TextureColorMaskSGIS(red, green, blue, alpha);
}

void APIENTRY InitIglooInterfaceSGIX(GLenum pname, const void *params)
{
    if (!tzl_gl_proc_resolve(671, "glIglooInterfaceSGIX")) return;
    _tzl_gl_get_proctable()->IglooInterfaceSGIX(pname, params);
}

void APIENTRY InitDeleteFencesNV(GLsizei n, const GLuint *fences)
{
    if (!tzl_gl_proc_resolve(672, "glDeleteFencesNV")) return;
    _tzl_gl_get_proctable()->DeleteFencesNV(n, fences);
}

void APIENTRY InitGenFencesNV(GLsizei n, GLuint *fences)
{
    if (!tzl_gl_proc_resolve(673, "glGenFencesNV")) return;
    _tzl_gl_get_proctable()->GenFencesNV(n, fences);
}

GLboolean APIENTRY InitIsFenceNV(GLuint fence)
{
    if (!tzl_gl_proc_resolve(674, "glIsFenceNV")) return {};
    return _tzl_gl_get_proctable()->IsFenceNV(fence);
}

GLboolean APIENTRY InitTestFenceNV(GLuint fence)
{
    if (!tzl_gl_proc_resolve(675, "glTestFenceNV")) return {};
    return _tzl_gl_get_proctable()->TestFenceNV(fence);
}

void APIENTRY InitGetFenceivNV(GLuint fence, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(676, "glGetFenceivNV")) return;
    _tzl_gl_get_proctable()->GetFenceivNV(fence, pname, params);
}

void APIENTRY InitFinishFenceNV(GLuint fence)
{
    if (!tzl_gl_proc_resolve(677, "glFinishFenceNV")) return;
    _tzl_gl_get_proctable()->FinishFenceNV(fence);
}

void APIENTRY InitSetFenceNV(GLuint fence, GLenum condition)
{
    if (!tzl_gl_proc_resolve(678, "glSetFenceNV")) return;
    _tzl_gl_get_proctable()->SetFenceNV(fence, condition);
}

void APIENTRY InitMapControlPointsNV(GLenum target, GLuint index, GLenum type, GLsizei ustride,
                                     GLsizei vstride, GLint uorder, GLint vorder, GLboolean packed,
                                     const void *points)
{
    if (!tzl_gl_proc_resolve(679, "glMapControlPointsNV")) return;
    _tzl_gl_get_proctable()->MapControlPointsNV(target, index, type, ustride, vstride, uorder, vorder, packed,
                                                points);
}

void APIENTRY InitMapParameterivNV(GLenum target, GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(680, "glMapParameterivNV")) return;
    _tzl_gl_get_proctable()->MapParameterivNV(target, pname, params);
}

void APIENTRY InitMapParameterfvNV(GLenum target, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(681, "glMapParameterfvNV")) return;
    _tzl_gl_get_proctable()->MapParameterfvNV(target, pname, params);
}

void APIENTRY InitGetMapControlPointsNV(GLenum target, GLuint index, GLenum type, GLsizei ustride,
                                        GLsizei vstride, GLboolean packed, void *points)
{
    if (!tzl_gl_proc_resolve(682, "glGetMapControlPointsNV")) return;
    _tzl_gl_get_proctable()->GetMapControlPointsNV(target, index, type, ustride, vstride, packed, points);
}

void APIENTRY InitGetMapParameterivNV(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(683, "glGetMapParameterivNV")) return;
    _tzl_gl_get_proctable()->GetMapParameterivNV(target, pname, params);
}

void APIENTRY InitGetMapParameterfvNV(GLenum target, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(684, "glGetMapParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetMapParameterfvNV(target, pname, params);
}

void APIENTRY InitGetMapAttribParameterivNV(GLenum target, GLuint index, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(685, "glGetMapAttribParameterivNV")) return;
    _tzl_gl_get_proctable()->GetMapAttribParameterivNV(target, index, pname, params);
}

void APIENTRY InitGetMapAttribParameterfvNV(GLenum target, GLuint index, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(686, "glGetMapAttribParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetMapAttribParameterfvNV(target, index, pname, params);
}

void APIENTRY InitEvalMapsNV(GLenum target, GLenum mode)
{
    if (!tzl_gl_proc_resolve(687, "glEvalMapsNV")) return;
    _tzl_gl_get_proctable()->EvalMapsNV(target, mode);
}

void APIENTRY InitCombinerStageParameterfvNV(GLenum stage, GLenum pname, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(688, "glCombinerStageParameterfvNV")) return;
    _tzl_gl_get_proctable()->CombinerStageParameterfvNV(stage, pname, params);
}

void APIENTRY InitGetCombinerStageParameterfvNV(GLenum stage, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(689, "glGetCombinerStageParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetCombinerStageParameterfvNV(stage, pname, params);
}

GLboolean APIENTRY InitAreProgramsResidentNV(GLsizei n, const GLuint *programs, GLboolean *residences)
{
    if (!tzl_gl_proc_resolve(690, "glAreProgramsResidentNV")) return {};
    return _tzl_gl_get_proctable()->AreProgramsResidentNV(n, programs, residences);
}

void APIENTRY InitBindProgramNV(GLenum target, GLuint id)
{
    if (!tzl_gl_proc_resolve(691, "glBindProgramNV")) return;
    _tzl_gl_get_proctable()->BindProgramNV(target, id);
}

void APIENTRY InitDeleteProgramsNV(GLsizei n, const GLuint *programs)
{
    if (!tzl_gl_proc_resolve(692, "glDeleteProgramsNV")) return;
    _tzl_gl_get_proctable()->DeleteProgramsNV(n, programs);
}

void APIENTRY InitExecuteProgramNV(GLenum target, GLuint id, const GLfloat *params)
{
    if (!tzl_gl_proc_resolve(693, "glExecuteProgramNV")) return;
    _tzl_gl_get_proctable()->ExecuteProgramNV(target, id, params);
}

void APIENTRY InitGenProgramsNV(GLsizei n, GLuint *programs)
{
    if (!tzl_gl_proc_resolve(694, "glGenProgramsNV")) return;
    _tzl_gl_get_proctable()->GenProgramsNV(n, programs);
}

void APIENTRY InitGetProgramParameterdvNV(GLenum target, GLuint index, GLenum pname, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(695, "glGetProgramParameterdvNV")) return;
    _tzl_gl_get_proctable()->GetProgramParameterdvNV(target, index, pname, params);
}

void APIENTRY InitGetProgramParameterfvNV(GLenum target, GLuint index, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(696, "glGetProgramParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetProgramParameterfvNV(target, index, pname, params);
}

void APIENTRY InitGetProgramivNV(GLuint id, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(697, "glGetProgramivNV")) return;
    _tzl_gl_get_proctable()->GetProgramivNV(id, pname, params);
}

void APIENTRY InitGetProgramStringNV(GLuint id, GLenum pname, GLubyte *program)
{
    if (!tzl_gl_proc_resolve(698, "glGetProgramStringNV")) return;
    _tzl_gl_get_proctable()->GetProgramStringNV(id, pname, program);
}

void APIENTRY InitGetTrackMatrixivNV(GLenum target, GLuint address, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(699, "glGetTrackMatrixivNV")) return;
    _tzl_gl_get_proctable()->GetTrackMatrixivNV(target, address, pname, params);
}

void APIENTRY InitGetVertexAttribdvNV(GLuint index, GLenum pname, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(700, "glGetVertexAttribdvNV")) return;
    _tzl_gl_get_proctable()->GetVertexAttribdvNV(index, pname, params);
}

void APIENTRY InitGetVertexAttribfvNV(GLuint index, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(701, "glGetVertexAttribfvNV")) return;
    _tzl_gl_get_proctable()->GetVertexAttribfvNV(index, pname, params);
}

void APIENTRY InitGetVertexAttribivNV(GLuint index, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(702, "glGetVertexAttribivNV")) return;
    _tzl_gl_get_proctable()->GetVertexAttribivNV(index, pname, params);
}

void APIENTRY InitGetVertexAttribPointervNV(GLuint index, GLenum pname, void **pointer)
{
    if (!tzl_gl_proc_resolve(703, "glGetVertexAttribPointervNV")) return;
    _tzl_gl_get_proctable()->GetVertexAttribPointervNV(index, pname, pointer);
}

GLboolean APIENTRY InitIsProgramNV(GLuint id)
{
    if (!tzl_gl_proc_resolve(704, "glIsProgramNV")) return {};
    return _tzl_gl_get_proctable()->IsProgramNV(id);
}

void APIENTRY InitLoadProgramNV(GLenum target, GLuint id, GLsizei len, const GLubyte *program)
{
    if (!tzl_gl_proc_resolve(705, "glLoadProgramNV")) return;
    _tzl_gl_get_proctable()->LoadProgramNV(target, id, len, program);
}

void APIENTRY InitProgramParameter4dNV(GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                       GLdouble w)
{
    if (!tzl_gl_proc_resolve(706, "glProgramParameter4dNV")) return;
    _tzl_gl_get_proctable()->ProgramParameter4dNV(target, index, x, y, z, w);
}

void APIENTRY InitProgramParameter4dvNV(GLenum target, GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(707, "glProgramParameter4dvNV")) return;
    _tzl_gl_get_proctable()->ProgramParameter4dvNV(target, index, v);
}

void APIENTRY InitProgramParameter4fNV(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                       GLfloat w)
{
    if (!tzl_gl_proc_resolve(708, "glProgramParameter4fNV")) return;
    _tzl_gl_get_proctable()->ProgramParameter4fNV(target, index, x, y, z, w);
}

void APIENTRY InitProgramParameter4fvNV(GLenum target, GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(709, "glProgramParameter4fvNV")) return;
    _tzl_gl_get_proctable()->ProgramParameter4fvNV(target, index, v);
}

void APIENTRY InitProgramParameters4dvNV(GLenum target, GLuint index, GLsizei count, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(710, "glProgramParameters4dvNV")) return;
    _tzl_gl_get_proctable()->ProgramParameters4dvNV(target, index, count, v);
}

void APIENTRY InitProgramParameters4fvNV(GLenum target, GLuint index, GLsizei count, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(711, "glProgramParameters4fvNV")) return;
    _tzl_gl_get_proctable()->ProgramParameters4fvNV(target, index, count, v);
}

void APIENTRY InitRequestResidentProgramsNV(GLsizei n, const GLuint *programs)
{
    if (!tzl_gl_proc_resolve(712, "glRequestResidentProgramsNV")) return;
    _tzl_gl_get_proctable()->RequestResidentProgramsNV(n, programs);
}

void APIENTRY InitTrackMatrixNV(GLenum target, GLuint address, GLenum matrix, GLenum transform)
{
    if (!tzl_gl_proc_resolve(713, "glTrackMatrixNV")) return;
    _tzl_gl_get_proctable()->TrackMatrixNV(target, address, matrix, transform);
}

void APIENTRY InitVertexAttribPointerNV(GLuint index, GLint fsize, GLenum type, GLsizei stride,
                                        const void *pointer)
{
    if (!tzl_gl_proc_resolve(714, "glVertexAttribPointerNV")) return;
    _tzl_gl_get_proctable()->VertexAttribPointerNV(index, fsize, type, stride, pointer);
}

void APIENTRY InitVertexAttrib1dNV(GLuint index, GLdouble x)
{
    if (!tzl_gl_proc_resolve(715, "glVertexAttrib1dNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1dNV(index, x);
}

void APIENTRY InitVertexAttrib1dvNV(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(716, "glVertexAttrib1dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1dvNV(index, v);
}

void APIENTRY InitVertexAttrib1fNV(GLuint index, GLfloat x)
{
    if (!tzl_gl_proc_resolve(717, "glVertexAttrib1fNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1fNV(index, x);
}

void APIENTRY InitVertexAttrib1fvNV(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(718, "glVertexAttrib1fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1fvNV(index, v);
}

void APIENTRY InitVertexAttrib1sNV(GLuint index, GLshort x)
{
    if (!tzl_gl_proc_resolve(719, "glVertexAttrib1sNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1sNV(index, x);
}

void APIENTRY InitVertexAttrib1svNV(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(720, "glVertexAttrib1svNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1svNV(index, v);
}

void APIENTRY InitVertexAttrib2dNV(GLuint index, GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(721, "glVertexAttrib2dNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2dNV(index, x, y);
}

void APIENTRY InitVertexAttrib2dvNV(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(722, "glVertexAttrib2dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2dvNV(index, v);
}

void APIENTRY InitVertexAttrib2fNV(GLuint index, GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(723, "glVertexAttrib2fNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2fNV(index, x, y);
}

void APIENTRY InitVertexAttrib2fvNV(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(724, "glVertexAttrib2fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2fvNV(index, v);
}

void APIENTRY InitVertexAttrib2sNV(GLuint index, GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(725, "glVertexAttrib2sNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2sNV(index, x, y);
}

void APIENTRY InitVertexAttrib2svNV(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(726, "glVertexAttrib2svNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2svNV(index, v);
}

void APIENTRY InitVertexAttrib3dNV(GLuint index, GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(727, "glVertexAttrib3dNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3dNV(index, x, y, z);
}

void APIENTRY InitVertexAttrib3dvNV(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(728, "glVertexAttrib3dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3dvNV(index, v);
}

void APIENTRY InitVertexAttrib3fNV(GLuint index, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(729, "glVertexAttrib3fNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3fNV(index, x, y, z);
}

void APIENTRY InitVertexAttrib3fvNV(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(730, "glVertexAttrib3fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3fvNV(index, v);
}

void APIENTRY InitVertexAttrib3sNV(GLuint index, GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(731, "glVertexAttrib3sNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3sNV(index, x, y, z);
}

void APIENTRY InitVertexAttrib3svNV(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(732, "glVertexAttrib3svNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3svNV(index, v);
}

void APIENTRY InitVertexAttrib4dNV(GLuint index, GLdouble x, GLdouble y, GLdouble z, GLdouble w)
{
    if (!tzl_gl_proc_resolve(733, "glVertexAttrib4dNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4dNV(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4dvNV(GLuint index, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(734, "glVertexAttrib4dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4dvNV(index, v);
}

void APIENTRY InitVertexAttrib4fNV(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(735, "glVertexAttrib4fNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4fNV(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4fvNV(GLuint index, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(736, "glVertexAttrib4fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4fvNV(index, v);
}

void APIENTRY InitVertexAttrib4sNV(GLuint index, GLshort x, GLshort y, GLshort z, GLshort w)
{
    if (!tzl_gl_proc_resolve(737, "glVertexAttrib4sNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4sNV(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4svNV(GLuint index, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(738, "glVertexAttrib4svNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4svNV(index, v);
}

void APIENTRY InitVertexAttrib4ubNV(GLuint index, GLubyte x, GLubyte y, GLubyte z, GLubyte w)
{
    if (!tzl_gl_proc_resolve(739, "glVertexAttrib4ubNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4ubNV(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4ubvNV(GLuint index, const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(740, "glVertexAttrib4ubvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4ubvNV(index, v);
}

void APIENTRY InitVertexAttribs1dvNV(GLuint index, GLsizei count, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(741, "glVertexAttribs1dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs1dvNV(index, count, v);
}

void APIENTRY InitVertexAttribs1fvNV(GLuint index, GLsizei count, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(742, "glVertexAttribs1fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs1fvNV(index, count, v);
}

void APIENTRY InitVertexAttribs1svNV(GLuint index, GLsizei count, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(743, "glVertexAttribs1svNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs1svNV(index, count, v);
}

void APIENTRY InitVertexAttribs2dvNV(GLuint index, GLsizei count, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(744, "glVertexAttribs2dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs2dvNV(index, count, v);
}

void APIENTRY InitVertexAttribs2fvNV(GLuint index, GLsizei count, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(745, "glVertexAttribs2fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs2fvNV(index, count, v);
}

void APIENTRY InitVertexAttribs2svNV(GLuint index, GLsizei count, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(746, "glVertexAttribs2svNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs2svNV(index, count, v);
}

void APIENTRY InitVertexAttribs3dvNV(GLuint index, GLsizei count, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(747, "glVertexAttribs3dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs3dvNV(index, count, v);
}

void APIENTRY InitVertexAttribs3fvNV(GLuint index, GLsizei count, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(748, "glVertexAttribs3fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs3fvNV(index, count, v);
}

void APIENTRY InitVertexAttribs3svNV(GLuint index, GLsizei count, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(749, "glVertexAttribs3svNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs3svNV(index, count, v);
}

void APIENTRY InitVertexAttribs4dvNV(GLuint index, GLsizei count, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(750, "glVertexAttribs4dvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs4dvNV(index, count, v);
}

void APIENTRY InitVertexAttribs4fvNV(GLuint index, GLsizei count, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(751, "glVertexAttribs4fvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs4fvNV(index, count, v);
}

void APIENTRY InitVertexAttribs4svNV(GLuint index, GLsizei count, const GLshort *v)
{
    if (!tzl_gl_proc_resolve(752, "glVertexAttribs4svNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs4svNV(index, count, v);
}

void APIENTRY InitVertexAttribs4ubvNV(GLuint index, GLsizei count, const GLubyte *v)
{
    if (!tzl_gl_proc_resolve(753, "glVertexAttribs4ubvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs4ubvNV(index, count, v);
}

void APIENTRY InitTexBumpParameterivATI(GLenum pname, const GLint *param)
{
    if (!tzl_gl_proc_resolve(754, "glTexBumpParameterivATI")) return;
    _tzl_gl_get_proctable()->TexBumpParameterivATI(pname, param);
}

void APIENTRY InitTexBumpParameterfvATI(GLenum pname, const GLfloat *param)
{
    if (!tzl_gl_proc_resolve(755, "glTexBumpParameterfvATI")) return;
    _tzl_gl_get_proctable()->TexBumpParameterfvATI(pname, param);
}

void APIENTRY InitGetTexBumpParameterivATI(GLenum pname, GLint *param)
{
    if (!tzl_gl_proc_resolve(756, "glGetTexBumpParameterivATI")) return;
    _tzl_gl_get_proctable()->GetTexBumpParameterivATI(pname, param);
}

void APIENTRY InitGetTexBumpParameterfvATI(GLenum pname, GLfloat *param)
{
    if (!tzl_gl_proc_resolve(757, "glGetTexBumpParameterfvATI")) return;
    _tzl_gl_get_proctable()->GetTexBumpParameterfvATI(pname, param);
}

GLuint APIENTRY InitGenFragmentShadersATI(GLuint range)
{
    if (!tzl_gl_proc_resolve(758, "glGenFragmentShadersATI")) return {};
    return _tzl_gl_get_proctable()->GenFragmentShadersATI(range);
}

void APIENTRY InitBindFragmentShaderATI(GLuint id)
{
    if (!tzl_gl_proc_resolve(759, "glBindFragmentShaderATI")) return;
    _tzl_gl_get_proctable()->BindFragmentShaderATI(id);
}

void APIENTRY InitDeleteFragmentShaderATI(GLuint id)
{
    if (!tzl_gl_proc_resolve(760, "glDeleteFragmentShaderATI")) return;
    _tzl_gl_get_proctable()->DeleteFragmentShaderATI(id);
}

void APIENTRY InitBeginFragmentShaderATI(void)
{
    if (!tzl_gl_proc_resolve(761, "glBeginFragmentShaderATI")) return;
    _tzl_gl_get_proctable()->BeginFragmentShaderATI();
}

void APIENTRY InitEndFragmentShaderATI(void)
{
    if (!tzl_gl_proc_resolve(762, "glEndFragmentShaderATI")) return;
    _tzl_gl_get_proctable()->EndFragmentShaderATI();
}

void APIENTRY InitPassTexCoordATI(GLuint dst, GLuint coord, GLenum swizzle)
{
    if (!tzl_gl_proc_resolve(763, "glPassTexCoordATI")) return;
    _tzl_gl_get_proctable()->PassTexCoordATI(dst, coord, swizzle);
}

void APIENTRY InitSampleMapATI(GLuint dst, GLuint interp, GLenum swizzle)
{
    if (!tzl_gl_proc_resolve(764, "glSampleMapATI")) return;
    _tzl_gl_get_proctable()->SampleMapATI(dst, interp, swizzle);
}

void APIENTRY InitColorFragmentOp1ATI(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod, GLuint arg1,
                                      GLuint arg1Rep, GLuint arg1Mod)
{
    if (!tzl_gl_proc_resolve(765, "glColorFragmentOp1ATI")) return;
    _tzl_gl_get_proctable()->ColorFragmentOp1ATI(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod);
}

void APIENTRY InitColorFragmentOp2ATI(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod, GLuint arg1,
                                      GLuint arg1Rep, GLuint arg1Mod, GLuint arg2, GLuint arg2Rep,
                                      GLuint arg2Mod)
{
    if (!tzl_gl_proc_resolve(766, "glColorFragmentOp2ATI")) return;
    _tzl_gl_get_proctable()->ColorFragmentOp2ATI(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod, arg2,
                                                 arg2Rep, arg2Mod);
}

void APIENTRY InitColorFragmentOp3ATI(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod, GLuint arg1,
                                      GLuint arg1Rep, GLuint arg1Mod, GLuint arg2, GLuint arg2Rep,
                                      GLuint arg2Mod, GLuint arg3, GLuint arg3Rep, GLuint arg3Mod)
{
    if (!tzl_gl_proc_resolve(767, "glColorFragmentOp3ATI")) return;
    _tzl_gl_get_proctable()->ColorFragmentOp3ATI(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod, arg2,
                                                 arg2Rep, arg2Mod, arg3, arg3Rep, arg3Mod);
}

void APIENTRY InitAlphaFragmentOp1ATI(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1, GLuint arg1Rep,
                                      GLuint arg1Mod)
{
    if (!tzl_gl_proc_resolve(768, "glAlphaFragmentOp1ATI")) return;
    _tzl_gl_get_proctable()->AlphaFragmentOp1ATI(op, dst, dstMod, arg1, arg1Rep, arg1Mod);
}

void APIENTRY InitAlphaFragmentOp2ATI(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1, GLuint arg1Rep,
                                      GLuint arg1Mod, GLuint arg2, GLuint arg2Rep, GLuint arg2Mod)
{
    if (!tzl_gl_proc_resolve(769, "glAlphaFragmentOp2ATI")) return;
    _tzl_gl_get_proctable()->AlphaFragmentOp2ATI(op, dst, dstMod, arg1, arg1Rep, arg1Mod, arg2, arg2Rep,
                                                 arg2Mod);
}

void APIENTRY InitAlphaFragmentOp3ATI(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1, GLuint arg1Rep,
                                      GLuint arg1Mod, GLuint arg2, GLuint arg2Rep, GLuint arg2Mod,
                                      GLuint arg3, GLuint arg3Rep, GLuint arg3Mod)
{
    if (!tzl_gl_proc_resolve(770, "glAlphaFragmentOp3ATI")) return;
    _tzl_gl_get_proctable()->AlphaFragmentOp3ATI(op, dst, dstMod, arg1, arg1Rep, arg1Mod, arg2, arg2Rep,
                                                 arg2Mod, arg3, arg3Rep, arg3Mod);
}

void APIENTRY InitSetFragmentShaderConstantATI(GLuint dst, const GLfloat *value)
{
    if (!tzl_gl_proc_resolve(771, "glSetFragmentShaderConstantATI")) return;
    _tzl_gl_get_proctable()->SetFragmentShaderConstantATI(dst, value);
}

void APIENTRY InitPNTrianglesiATI(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(772, "glPNTrianglesiATI")) return;
    _tzl_gl_get_proctable()->PNTrianglesiATI(pname, param);
}

void APIENTRY InitPNTrianglesfATI(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(773, "glPNTrianglesfATI")) return;
    _tzl_gl_get_proctable()->PNTrianglesfATI(pname, param);
}

GLuint APIENTRY InitNewObjectBufferATI(GLsizei size, const void *pointer, GLenum usage)
{
    if (!tzl_gl_proc_resolve(774, "glNewObjectBufferATI")) return {};
    return _tzl_gl_get_proctable()->NewObjectBufferATI(size, pointer, usage);
}

GLboolean APIENTRY InitIsObjectBufferATI(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(775, "glIsObjectBufferATI")) return {};
    return _tzl_gl_get_proctable()->IsObjectBufferATI(buffer);
}

void APIENTRY InitUpdateObjectBufferATI(GLuint buffer, GLuint offset, GLsizei size, const void *pointer,
                                        GLenum preserve)
{
    if (!tzl_gl_proc_resolve(776, "glUpdateObjectBufferATI")) return;
    _tzl_gl_get_proctable()->UpdateObjectBufferATI(buffer, offset, size, pointer, preserve);
}

void APIENTRY InitGetObjectBufferfvATI(GLuint buffer, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(777, "glGetObjectBufferfvATI")) return;
    _tzl_gl_get_proctable()->GetObjectBufferfvATI(buffer, pname, params);
}

void APIENTRY InitGetObjectBufferivATI(GLuint buffer, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(778, "glGetObjectBufferivATI")) return;
    _tzl_gl_get_proctable()->GetObjectBufferivATI(buffer, pname, params);
}

void APIENTRY InitFreeObjectBufferATI(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(779, "glFreeObjectBufferATI")) return;
    _tzl_gl_get_proctable()->FreeObjectBufferATI(buffer);
}

void APIENTRY InitArrayObjectATI(GLenum array, GLint size, GLenum type, GLsizei stride, GLuint buffer,
                                 GLuint offset)
{
    if (!tzl_gl_proc_resolve(780, "glArrayObjectATI")) return;
    _tzl_gl_get_proctable()->ArrayObjectATI(array, size, type, stride, buffer, offset);
}

void APIENTRY InitGetArrayObjectfvATI(GLenum array, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(781, "glGetArrayObjectfvATI")) return;
    _tzl_gl_get_proctable()->GetArrayObjectfvATI(array, pname, params);
}

void APIENTRY InitGetArrayObjectivATI(GLenum array, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(782, "glGetArrayObjectivATI")) return;
    _tzl_gl_get_proctable()->GetArrayObjectivATI(array, pname, params);
}

void APIENTRY InitVariantArrayObjectATI(GLuint id, GLenum type, GLsizei stride, GLuint buffer, GLuint offset)
{
    if (!tzl_gl_proc_resolve(783, "glVariantArrayObjectATI")) return;
    _tzl_gl_get_proctable()->VariantArrayObjectATI(id, type, stride, buffer, offset);
}

void APIENTRY InitGetVariantArrayObjectfvATI(GLuint id, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(784, "glGetVariantArrayObjectfvATI")) return;
    _tzl_gl_get_proctable()->GetVariantArrayObjectfvATI(id, pname, params);
}

void APIENTRY InitGetVariantArrayObjectivATI(GLuint id, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(785, "glGetVariantArrayObjectivATI")) return;
    _tzl_gl_get_proctable()->GetVariantArrayObjectivATI(id, pname, params);
}

void APIENTRY InitBeginVertexShaderEXT(void)
{
    if (!tzl_gl_proc_resolve(786, "glBeginVertexShaderEXT")) return;
    _tzl_gl_get_proctable()->BeginVertexShaderEXT();
}

void APIENTRY InitEndVertexShaderEXT(void)
{
    if (!tzl_gl_proc_resolve(787, "glEndVertexShaderEXT")) return;
    _tzl_gl_get_proctable()->EndVertexShaderEXT();
}

void APIENTRY InitBindVertexShaderEXT(GLuint id)
{
    if (!tzl_gl_proc_resolve(788, "glBindVertexShaderEXT")) return;
    _tzl_gl_get_proctable()->BindVertexShaderEXT(id);
}

GLuint APIENTRY InitGenVertexShadersEXT(GLuint range)
{
    if (!tzl_gl_proc_resolve(789, "glGenVertexShadersEXT")) return {};
    return _tzl_gl_get_proctable()->GenVertexShadersEXT(range);
}

void APIENTRY InitDeleteVertexShaderEXT(GLuint id)
{
    if (!tzl_gl_proc_resolve(790, "glDeleteVertexShaderEXT")) return;
    _tzl_gl_get_proctable()->DeleteVertexShaderEXT(id);
}

void APIENTRY InitShaderOp1EXT(GLenum op, GLuint res, GLuint arg1)
{
    if (!tzl_gl_proc_resolve(791, "glShaderOp1EXT")) return;
    _tzl_gl_get_proctable()->ShaderOp1EXT(op, res, arg1);
}

void APIENTRY InitShaderOp2EXT(GLenum op, GLuint res, GLuint arg1, GLuint arg2)
{
    if (!tzl_gl_proc_resolve(792, "glShaderOp2EXT")) return;
    _tzl_gl_get_proctable()->ShaderOp2EXT(op, res, arg1, arg2);
}

void APIENTRY InitShaderOp3EXT(GLenum op, GLuint res, GLuint arg1, GLuint arg2, GLuint arg3)
{
    if (!tzl_gl_proc_resolve(793, "glShaderOp3EXT")) return;
    _tzl_gl_get_proctable()->ShaderOp3EXT(op, res, arg1, arg2, arg3);
}

void APIENTRY InitSwizzleEXT(GLuint res, GLuint in, GLenum outX, GLenum outY, GLenum outZ, GLenum outW)
{
    if (!tzl_gl_proc_resolve(794, "glSwizzleEXT")) return;
    _tzl_gl_get_proctable()->SwizzleEXT(res, in, outX, outY, outZ, outW);
}

void APIENTRY InitWriteMaskEXT(GLuint res, GLuint in, GLenum outX, GLenum outY, GLenum outZ, GLenum outW)
{
    if (!tzl_gl_proc_resolve(795, "glWriteMaskEXT")) return;
    _tzl_gl_get_proctable()->WriteMaskEXT(res, in, outX, outY, outZ, outW);
}

void APIENTRY InitInsertComponentEXT(GLuint res, GLuint src, GLuint num)
{
    if (!tzl_gl_proc_resolve(796, "glInsertComponentEXT")) return;
    _tzl_gl_get_proctable()->InsertComponentEXT(res, src, num);
}

void APIENTRY InitExtractComponentEXT(GLuint res, GLuint src, GLuint num)
{
    if (!tzl_gl_proc_resolve(797, "glExtractComponentEXT")) return;
    _tzl_gl_get_proctable()->ExtractComponentEXT(res, src, num);
}

GLuint APIENTRY InitGenSymbolsEXT(GLenum datatype, GLenum storagetype, GLenum range, GLuint components)
{
    if (!tzl_gl_proc_resolve(798, "glGenSymbolsEXT")) return {};
    return _tzl_gl_get_proctable()->GenSymbolsEXT(datatype, storagetype, range, components);
}

void APIENTRY InitSetInvariantEXT(GLuint id, GLenum type, const void *addr)
{
    if (!tzl_gl_proc_resolve(799, "glSetInvariantEXT")) return;
    _tzl_gl_get_proctable()->SetInvariantEXT(id, type, addr);
}

void APIENTRY InitSetLocalConstantEXT(GLuint id, GLenum type, const void *addr)
{
    if (!tzl_gl_proc_resolve(800, "glSetLocalConstantEXT")) return;
    _tzl_gl_get_proctable()->SetLocalConstantEXT(id, type, addr);
}

void APIENTRY InitVariantbvEXT(GLuint id, const GLbyte *addr)
{
    if (!tzl_gl_proc_resolve(801, "glVariantbvEXT")) return;
    _tzl_gl_get_proctable()->VariantbvEXT(id, addr);
}

void APIENTRY InitVariantsvEXT(GLuint id, const GLshort *addr)
{
    if (!tzl_gl_proc_resolve(802, "glVariantsvEXT")) return;
    _tzl_gl_get_proctable()->VariantsvEXT(id, addr);
}

void APIENTRY InitVariantivEXT(GLuint id, const GLint *addr)
{
    if (!tzl_gl_proc_resolve(803, "glVariantivEXT")) return;
    _tzl_gl_get_proctable()->VariantivEXT(id, addr);
}

void APIENTRY InitVariantfvEXT(GLuint id, const GLfloat *addr)
{
    if (!tzl_gl_proc_resolve(804, "glVariantfvEXT")) return;
    _tzl_gl_get_proctable()->VariantfvEXT(id, addr);
}

void APIENTRY InitVariantdvEXT(GLuint id, const GLdouble *addr)
{
    if (!tzl_gl_proc_resolve(805, "glVariantdvEXT")) return;
    _tzl_gl_get_proctable()->VariantdvEXT(id, addr);
}

void APIENTRY InitVariantubvEXT(GLuint id, const GLubyte *addr)
{
    if (!tzl_gl_proc_resolve(806, "glVariantubvEXT")) return;
    _tzl_gl_get_proctable()->VariantubvEXT(id, addr);
}

void APIENTRY InitVariantusvEXT(GLuint id, const GLushort *addr)
{
    if (!tzl_gl_proc_resolve(807, "glVariantusvEXT")) return;
    _tzl_gl_get_proctable()->VariantusvEXT(id, addr);
}

void APIENTRY InitVariantuivEXT(GLuint id, const GLuint *addr)
{
    if (!tzl_gl_proc_resolve(808, "glVariantuivEXT")) return;
    _tzl_gl_get_proctable()->VariantuivEXT(id, addr);
}

void APIENTRY InitVariantPointerEXT(GLuint id, GLenum type, GLuint stride, const void *addr)
{
    if (!tzl_gl_proc_resolve(809, "glVariantPointerEXT")) return;
    _tzl_gl_get_proctable()->VariantPointerEXT(id, type, stride, addr);
}

void APIENTRY InitEnableVariantClientStateEXT(GLuint id)
{
    if (!tzl_gl_proc_resolve(810, "glEnableVariantClientStateEXT")) return;
    _tzl_gl_get_proctable()->EnableVariantClientStateEXT(id);
}

void APIENTRY InitDisableVariantClientStateEXT(GLuint id)
{
    if (!tzl_gl_proc_resolve(811, "glDisableVariantClientStateEXT")) return;
    _tzl_gl_get_proctable()->DisableVariantClientStateEXT(id);
}

GLuint APIENTRY InitBindLightParameterEXT(GLenum light, GLenum value)
{
    if (!tzl_gl_proc_resolve(812, "glBindLightParameterEXT")) return {};
    return _tzl_gl_get_proctable()->BindLightParameterEXT(light, value);
}

GLuint APIENTRY InitBindMaterialParameterEXT(GLenum face, GLenum value)
{
    if (!tzl_gl_proc_resolve(813, "glBindMaterialParameterEXT")) return {};
    return _tzl_gl_get_proctable()->BindMaterialParameterEXT(face, value);
}

GLuint APIENTRY InitBindTexGenParameterEXT(GLenum unit, GLenum coord, GLenum value)
{
    if (!tzl_gl_proc_resolve(814, "glBindTexGenParameterEXT")) return {};
    return _tzl_gl_get_proctable()->BindTexGenParameterEXT(unit, coord, value);
}

GLuint APIENTRY InitBindTextureUnitParameterEXT(GLenum unit, GLenum value)
{
    if (!tzl_gl_proc_resolve(815, "glBindTextureUnitParameterEXT")) return {};
    return _tzl_gl_get_proctable()->BindTextureUnitParameterEXT(unit, value);
}

GLuint APIENTRY InitBindParameterEXT(GLenum value)
{
    if (!tzl_gl_proc_resolve(816, "glBindParameterEXT")) return {};
    return _tzl_gl_get_proctable()->BindParameterEXT(value);
}

GLboolean APIENTRY InitIsVariantEnabledEXT(GLuint id, GLenum cap)
{
    if (!tzl_gl_proc_resolve(817, "glIsVariantEnabledEXT")) return {};
    return _tzl_gl_get_proctable()->IsVariantEnabledEXT(id, cap);
}

void APIENTRY InitGetVariantBooleanvEXT(GLuint id, GLenum value, GLboolean *data)
{
    if (!tzl_gl_proc_resolve(818, "glGetVariantBooleanvEXT")) return;
    _tzl_gl_get_proctable()->GetVariantBooleanvEXT(id, value, data);
}

void APIENTRY InitGetVariantIntegervEXT(GLuint id, GLenum value, GLint *data)
{
    if (!tzl_gl_proc_resolve(819, "glGetVariantIntegervEXT")) return;
    _tzl_gl_get_proctable()->GetVariantIntegervEXT(id, value, data);
}

void APIENTRY InitGetVariantFloatvEXT(GLuint id, GLenum value, GLfloat *data)
{
    if (!tzl_gl_proc_resolve(820, "glGetVariantFloatvEXT")) return;
    _tzl_gl_get_proctable()->GetVariantFloatvEXT(id, value, data);
}

void APIENTRY InitGetVariantPointervEXT(GLuint id, GLenum value, void **data)
{
    if (!tzl_gl_proc_resolve(821, "glGetVariantPointervEXT")) return;
    _tzl_gl_get_proctable()->GetVariantPointervEXT(id, value, data);
}

void APIENTRY InitGetInvariantBooleanvEXT(GLuint id, GLenum value, GLboolean *data)
{
    if (!tzl_gl_proc_resolve(822, "glGetInvariantBooleanvEXT")) return;
    _tzl_gl_get_proctable()->GetInvariantBooleanvEXT(id, value, data);
}

void APIENTRY InitGetInvariantIntegervEXT(GLuint id, GLenum value, GLint *data)
{
    if (!tzl_gl_proc_resolve(823, "glGetInvariantIntegervEXT")) return;
    _tzl_gl_get_proctable()->GetInvariantIntegervEXT(id, value, data);
}

void APIENTRY InitGetInvariantFloatvEXT(GLuint id, GLenum value, GLfloat *data)
{
    if (!tzl_gl_proc_resolve(824, "glGetInvariantFloatvEXT")) return;
    _tzl_gl_get_proctable()->GetInvariantFloatvEXT(id, value, data);
}

void APIENTRY InitGetLocalConstantBooleanvEXT(GLuint id, GLenum value, GLboolean *data)
{
    if (!tzl_gl_proc_resolve(825, "glGetLocalConstantBooleanvEXT")) return;
    _tzl_gl_get_proctable()->GetLocalConstantBooleanvEXT(id, value, data);
}

void APIENTRY InitGetLocalConstantIntegervEXT(GLuint id, GLenum value, GLint *data)
{
    if (!tzl_gl_proc_resolve(826, "glGetLocalConstantIntegervEXT")) return;
    _tzl_gl_get_proctable()->GetLocalConstantIntegervEXT(id, value, data);
}

void APIENTRY InitGetLocalConstantFloatvEXT(GLuint id, GLenum value, GLfloat *data)
{
    if (!tzl_gl_proc_resolve(827, "glGetLocalConstantFloatvEXT")) return;
    _tzl_gl_get_proctable()->GetLocalConstantFloatvEXT(id, value, data);
}

void APIENTRY InitVertexStream1sATI(GLenum stream, GLshort x)
{
    if (!tzl_gl_proc_resolve(828, "glVertexStream1sATI")) return;
    _tzl_gl_get_proctable()->VertexStream1sATI(stream, x);
}

void APIENTRY InitVertexStream1svATI(GLenum stream, const GLshort *coords)
{
    if (!tzl_gl_proc_resolve(829, "glVertexStream1svATI")) return;
    _tzl_gl_get_proctable()->VertexStream1svATI(stream, coords);
}

void APIENTRY InitVertexStream1iATI(GLenum stream, GLint x)
{
    if (!tzl_gl_proc_resolve(830, "glVertexStream1iATI")) return;
    _tzl_gl_get_proctable()->VertexStream1iATI(stream, x);
}

void APIENTRY InitVertexStream1ivATI(GLenum stream, const GLint *coords)
{
    if (!tzl_gl_proc_resolve(831, "glVertexStream1ivATI")) return;
    _tzl_gl_get_proctable()->VertexStream1ivATI(stream, coords);
}

void APIENTRY InitVertexStream1fATI(GLenum stream, GLfloat x)
{
    if (!tzl_gl_proc_resolve(832, "glVertexStream1fATI")) return;
    _tzl_gl_get_proctable()->VertexStream1fATI(stream, x);
}

void APIENTRY InitVertexStream1fvATI(GLenum stream, const GLfloat *coords)
{
    if (!tzl_gl_proc_resolve(833, "glVertexStream1fvATI")) return;
    _tzl_gl_get_proctable()->VertexStream1fvATI(stream, coords);
}

void APIENTRY InitVertexStream1dATI(GLenum stream, GLdouble x)
{
    if (!tzl_gl_proc_resolve(834, "glVertexStream1dATI")) return;
    _tzl_gl_get_proctable()->VertexStream1dATI(stream, x);
}

void APIENTRY InitVertexStream1dvATI(GLenum stream, const GLdouble *coords)
{
    if (!tzl_gl_proc_resolve(835, "glVertexStream1dvATI")) return;
    _tzl_gl_get_proctable()->VertexStream1dvATI(stream, coords);
}

void APIENTRY InitVertexStream2sATI(GLenum stream, GLshort x, GLshort y)
{
    if (!tzl_gl_proc_resolve(836, "glVertexStream2sATI")) return;
    _tzl_gl_get_proctable()->VertexStream2sATI(stream, x, y);
}

void APIENTRY InitVertexStream2svATI(GLenum stream, const GLshort *coords)
{
    if (!tzl_gl_proc_resolve(837, "glVertexStream2svATI")) return;
    _tzl_gl_get_proctable()->VertexStream2svATI(stream, coords);
}

void APIENTRY InitVertexStream2iATI(GLenum stream, GLint x, GLint y)
{
    if (!tzl_gl_proc_resolve(838, "glVertexStream2iATI")) return;
    _tzl_gl_get_proctable()->VertexStream2iATI(stream, x, y);
}

void APIENTRY InitVertexStream2ivATI(GLenum stream, const GLint *coords)
{
    if (!tzl_gl_proc_resolve(839, "glVertexStream2ivATI")) return;
    _tzl_gl_get_proctable()->VertexStream2ivATI(stream, coords);
}

void APIENTRY InitVertexStream2fATI(GLenum stream, GLfloat x, GLfloat y)
{
    if (!tzl_gl_proc_resolve(840, "glVertexStream2fATI")) return;
    _tzl_gl_get_proctable()->VertexStream2fATI(stream, x, y);
}

void APIENTRY InitVertexStream2fvATI(GLenum stream, const GLfloat *coords)
{
    if (!tzl_gl_proc_resolve(841, "glVertexStream2fvATI")) return;
    _tzl_gl_get_proctable()->VertexStream2fvATI(stream, coords);
}

void APIENTRY InitVertexStream2dATI(GLenum stream, GLdouble x, GLdouble y)
{
    if (!tzl_gl_proc_resolve(842, "glVertexStream2dATI")) return;
    _tzl_gl_get_proctable()->VertexStream2dATI(stream, x, y);
}

void APIENTRY InitVertexStream2dvATI(GLenum stream, const GLdouble *coords)
{
    if (!tzl_gl_proc_resolve(843, "glVertexStream2dvATI")) return;
    _tzl_gl_get_proctable()->VertexStream2dvATI(stream, coords);
}

void APIENTRY InitVertexStream3sATI(GLenum stream, GLshort x, GLshort y, GLshort z)
{
    if (!tzl_gl_proc_resolve(844, "glVertexStream3sATI")) return;
    _tzl_gl_get_proctable()->VertexStream3sATI(stream, x, y, z);
}

void APIENTRY InitVertexStream3svATI(GLenum stream, const GLshort *coords)
{
    if (!tzl_gl_proc_resolve(845, "glVertexStream3svATI")) return;
    _tzl_gl_get_proctable()->VertexStream3svATI(stream, coords);
}

void APIENTRY InitVertexStream3iATI(GLenum stream, GLint x, GLint y, GLint z)
{
    if (!tzl_gl_proc_resolve(846, "glVertexStream3iATI")) return;
    _tzl_gl_get_proctable()->VertexStream3iATI(stream, x, y, z);
}

void APIENTRY InitVertexStream3ivATI(GLenum stream, const GLint *coords)
{
    if (!tzl_gl_proc_resolve(847, "glVertexStream3ivATI")) return;
    _tzl_gl_get_proctable()->VertexStream3ivATI(stream, coords);
}

void APIENTRY InitVertexStream3fATI(GLenum stream, GLfloat x, GLfloat y, GLfloat z)
{
    if (!tzl_gl_proc_resolve(848, "glVertexStream3fATI")) return;
    _tzl_gl_get_proctable()->VertexStream3fATI(stream, x, y, z);
}

void APIENTRY InitVertexStream3fvATI(GLenum stream, const GLfloat *coords)
{
    if (!tzl_gl_proc_resolve(849, "glVertexStream3fvATI")) return;
    _tzl_gl_get_proctable()->VertexStream3fvATI(stream, coords);
}

void APIENTRY InitVertexStream3dATI(GLenum stream, GLdouble x, GLdouble y, GLdouble z)
{
    if (!tzl_gl_proc_resolve(850, "glVertexStream3dATI")) return;
    _tzl_gl_get_proctable()->VertexStream3dATI(stream, x, y, z);
}

void APIENTRY InitVertexStream3dvATI(GLenum stream, const GLdouble *coords)
{
    if (!tzl_gl_proc_resolve(851, "glVertexStream3dvATI")) return;
    _tzl_gl_get_proctable()->VertexStream3dvATI(stream, coords);
}

void APIENTRY InitVertexStream4sATI(GLenum stream, GLshort x, GLshort y, GLshort z, GLshort w)
{
    if (!tzl_gl_proc_resolve(852, "glVertexStream4sATI")) return;
    _tzl_gl_get_proctable()->VertexStream4sATI(stream, x, y, z, w);
}

void APIENTRY InitVertexStream4svATI(GLenum stream, const GLshort *coords)
{
    if (!tzl_gl_proc_resolve(853, "glVertexStream4svATI")) return;
    _tzl_gl_get_proctable()->VertexStream4svATI(stream, coords);
}

void APIENTRY InitVertexStream4iATI(GLenum stream, GLint x, GLint y, GLint z, GLint w)
{
    if (!tzl_gl_proc_resolve(854, "glVertexStream4iATI")) return;
    _tzl_gl_get_proctable()->VertexStream4iATI(stream, x, y, z, w);
}

void APIENTRY InitVertexStream4ivATI(GLenum stream, const GLint *coords)
{
    if (!tzl_gl_proc_resolve(855, "glVertexStream4ivATI")) return;
    _tzl_gl_get_proctable()->VertexStream4ivATI(stream, coords);
}

void APIENTRY InitVertexStream4fATI(GLenum stream, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(856, "glVertexStream4fATI")) return;
    _tzl_gl_get_proctable()->VertexStream4fATI(stream, x, y, z, w);
}

void APIENTRY InitVertexStream4fvATI(GLenum stream, const GLfloat *coords)
{
    if (!tzl_gl_proc_resolve(857, "glVertexStream4fvATI")) return;
    _tzl_gl_get_proctable()->VertexStream4fvATI(stream, coords);
}

void APIENTRY InitVertexStream4dATI(GLenum stream, GLdouble x, GLdouble y, GLdouble z, GLdouble w)
{
    if (!tzl_gl_proc_resolve(858, "glVertexStream4dATI")) return;
    _tzl_gl_get_proctable()->VertexStream4dATI(stream, x, y, z, w);
}

void APIENTRY InitVertexStream4dvATI(GLenum stream, const GLdouble *coords)
{
    if (!tzl_gl_proc_resolve(859, "glVertexStream4dvATI")) return;
    _tzl_gl_get_proctable()->VertexStream4dvATI(stream, coords);
}

void APIENTRY InitNormalStream3bATI(GLenum stream, GLbyte nx, GLbyte ny, GLbyte nz)
{
    if (!tzl_gl_proc_resolve(860, "glNormalStream3bATI")) return;
    _tzl_gl_get_proctable()->NormalStream3bATI(stream, nx, ny, nz);
}

void APIENTRY InitNormalStream3bvATI(GLenum stream, const GLbyte *coords)
{
    if (!tzl_gl_proc_resolve(861, "glNormalStream3bvATI")) return;
    _tzl_gl_get_proctable()->NormalStream3bvATI(stream, coords);
}

void APIENTRY InitNormalStream3sATI(GLenum stream, GLshort nx, GLshort ny, GLshort nz)
{
    if (!tzl_gl_proc_resolve(862, "glNormalStream3sATI")) return;
    _tzl_gl_get_proctable()->NormalStream3sATI(stream, nx, ny, nz);
}

void APIENTRY InitNormalStream3svATI(GLenum stream, const GLshort *coords)
{
    if (!tzl_gl_proc_resolve(863, "glNormalStream3svATI")) return;
    _tzl_gl_get_proctable()->NormalStream3svATI(stream, coords);
}

void APIENTRY InitNormalStream3iATI(GLenum stream, GLint nx, GLint ny, GLint nz)
{
    if (!tzl_gl_proc_resolve(864, "glNormalStream3iATI")) return;
    _tzl_gl_get_proctable()->NormalStream3iATI(stream, nx, ny, nz);
}

void APIENTRY InitNormalStream3ivATI(GLenum stream, const GLint *coords)
{
    if (!tzl_gl_proc_resolve(865, "glNormalStream3ivATI")) return;
    _tzl_gl_get_proctable()->NormalStream3ivATI(stream, coords);
}

void APIENTRY InitNormalStream3fATI(GLenum stream, GLfloat nx, GLfloat ny, GLfloat nz)
{
    if (!tzl_gl_proc_resolve(866, "glNormalStream3fATI")) return;
    _tzl_gl_get_proctable()->NormalStream3fATI(stream, nx, ny, nz);
}

void APIENTRY InitNormalStream3fvATI(GLenum stream, const GLfloat *coords)
{
    if (!tzl_gl_proc_resolve(867, "glNormalStream3fvATI")) return;
    _tzl_gl_get_proctable()->NormalStream3fvATI(stream, coords);
}

void APIENTRY InitNormalStream3dATI(GLenum stream, GLdouble nx, GLdouble ny, GLdouble nz)
{
    if (!tzl_gl_proc_resolve(868, "glNormalStream3dATI")) return;
    _tzl_gl_get_proctable()->NormalStream3dATI(stream, nx, ny, nz);
}

void APIENTRY InitNormalStream3dvATI(GLenum stream, const GLdouble *coords)
{
    if (!tzl_gl_proc_resolve(869, "glNormalStream3dvATI")) return;
    _tzl_gl_get_proctable()->NormalStream3dvATI(stream, coords);
}

void APIENTRY InitClientActiveVertexStreamATI(GLenum stream)
{
    if (!tzl_gl_proc_resolve(870, "glClientActiveVertexStreamATI")) return;
    _tzl_gl_get_proctable()->ClientActiveVertexStreamATI(stream);
}

void APIENTRY InitVertexBlendEnviATI(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(871, "glVertexBlendEnviATI")) return;
    _tzl_gl_get_proctable()->VertexBlendEnviATI(pname, param);
}

void APIENTRY InitVertexBlendEnvfATI(GLenum pname, GLfloat param)
{
    if (!tzl_gl_proc_resolve(872, "glVertexBlendEnvfATI")) return;
    _tzl_gl_get_proctable()->VertexBlendEnvfATI(pname, param);
}

void APIENTRY InitElementPointerATI(GLenum type, const void *pointer)
{
    if (!tzl_gl_proc_resolve(873, "glElementPointerATI")) return;
    _tzl_gl_get_proctable()->ElementPointerATI(type, pointer);
}

void APIENTRY InitDrawElementArrayATI(GLenum mode, GLsizei count)
{
    if (!tzl_gl_proc_resolve(874, "glDrawElementArrayATI")) return;
    _tzl_gl_get_proctable()->DrawElementArrayATI(mode, count);
}

void APIENTRY InitDrawRangeElementArrayATI(GLenum mode, GLuint start, GLuint end, GLsizei count)
{
    if (!tzl_gl_proc_resolve(875, "glDrawRangeElementArrayATI")) return;
    _tzl_gl_get_proctable()->DrawRangeElementArrayATI(mode, start, end, count);
}

void APIENTRY InitDrawMeshArraysSUN(GLenum mode, GLint first, GLsizei count, GLsizei width)
{
    if (!tzl_gl_proc_resolve(876, "glDrawMeshArraysSUN")) return;
    _tzl_gl_get_proctable()->DrawMeshArraysSUN(mode, first, count, width);
}

void APIENTRY InitGenOcclusionQueriesNV(GLsizei n, GLuint *ids)
{
    if (!tzl_gl_proc_resolve(877, "glGenOcclusionQueriesNV")) return;
    _tzl_gl_get_proctable()->GenOcclusionQueriesNV(n, ids);
}

void APIENTRY InitDeleteOcclusionQueriesNV(GLsizei n, const GLuint *ids)
{
    if (!tzl_gl_proc_resolve(878, "glDeleteOcclusionQueriesNV")) return;
    _tzl_gl_get_proctable()->DeleteOcclusionQueriesNV(n, ids);
}

GLboolean APIENTRY InitIsOcclusionQueryNV(GLuint id)
{
    if (!tzl_gl_proc_resolve(879, "glIsOcclusionQueryNV")) return {};
    return _tzl_gl_get_proctable()->IsOcclusionQueryNV(id);
}

void APIENTRY InitBeginOcclusionQueryNV(GLuint id)
{
    if (!tzl_gl_proc_resolve(880, "glBeginOcclusionQueryNV")) return;
    _tzl_gl_get_proctable()->BeginOcclusionQueryNV(id);
}

void APIENTRY InitEndOcclusionQueryNV(void)
{
    if (!tzl_gl_proc_resolve(881, "glEndOcclusionQueryNV")) return;
    _tzl_gl_get_proctable()->EndOcclusionQueryNV();
}

void APIENTRY InitGetOcclusionQueryivNV(GLuint id, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(882, "glGetOcclusionQueryivNV")) return;
    _tzl_gl_get_proctable()->GetOcclusionQueryivNV(id, pname, params);
}

void APIENTRY InitGetOcclusionQueryuivNV(GLuint id, GLenum pname, GLuint *params)
{
    if (!tzl_gl_proc_resolve(883, "glGetOcclusionQueryuivNV")) return;
    _tzl_gl_get_proctable()->GetOcclusionQueryuivNV(id, pname, params);
}

void APIENTRY InitPointParameteriNV(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(884, "glPointParameteriNV")) return;
    _tzl_gl_get_proctable()->PointParameteriNV(pname, param);
}

void APIENTRY InitPointParameterivNV(GLenum pname, const GLint *params)
{
    if (!tzl_gl_proc_resolve(885, "glPointParameterivNV")) return;
    _tzl_gl_get_proctable()->PointParameterivNV(pname, params);
}

void APIENTRY InitActiveStencilFaceEXT(GLenum face)
{
    if (!tzl_gl_proc_resolve(886, "glActiveStencilFaceEXT")) return;
    _tzl_gl_get_proctable()->ActiveStencilFaceEXT(face);
}

void APIENTRY InitDrawBuffersATI(GLsizei n, const GLenum *bufs)
{
    if (!tzl_gl_proc_resolve(887, "glDrawBuffersATI")) return;
    _tzl_gl_get_proctable()->DrawBuffersATI(n, bufs);
}

void APIENTRY InitProgramNamedParameter4fNV(GLuint id, GLsizei len, const GLubyte *name, GLfloat x, GLfloat y,
                                            GLfloat z, GLfloat w)
{
    if (!tzl_gl_proc_resolve(888, "glProgramNamedParameter4fNV")) return;
    _tzl_gl_get_proctable()->ProgramNamedParameter4fNV(id, len, name, x, y, z, w);
}

void APIENTRY InitProgramNamedParameter4dNV(GLuint id, GLsizei len, const GLubyte *name, GLdouble x,
                                            GLdouble y, GLdouble z, GLdouble w)
{
    if (!tzl_gl_proc_resolve(889, "glProgramNamedParameter4dNV")) return;
    _tzl_gl_get_proctable()->ProgramNamedParameter4dNV(id, len, name, x, y, z, w);
}

void APIENTRY InitProgramNamedParameter4fvNV(GLuint id, GLsizei len, const GLubyte *name, const GLfloat *v)
{
    if (!tzl_gl_proc_resolve(890, "glProgramNamedParameter4fvNV")) return;
    _tzl_gl_get_proctable()->ProgramNamedParameter4fvNV(id, len, name, v);
}

void APIENTRY InitProgramNamedParameter4dvNV(GLuint id, GLsizei len, const GLubyte *name, const GLdouble *v)
{
    if (!tzl_gl_proc_resolve(891, "glProgramNamedParameter4dvNV")) return;
    _tzl_gl_get_proctable()->ProgramNamedParameter4dvNV(id, len, name, v);
}

void APIENTRY InitGetProgramNamedParameterfvNV(GLuint id, GLsizei len, const GLubyte *name, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(892, "glGetProgramNamedParameterfvNV")) return;
    _tzl_gl_get_proctable()->GetProgramNamedParameterfvNV(id, len, name, params);
}

void APIENTRY InitGetProgramNamedParameterdvNV(GLuint id, GLsizei len, const GLubyte *name, GLdouble *params)
{
    if (!tzl_gl_proc_resolve(893, "glGetProgramNamedParameterdvNV")) return;
    _tzl_gl_get_proctable()->GetProgramNamedParameterdvNV(id, len, name, params);
}

void APIENTRY InitVertex2hNV(GLhalfNV x, GLhalfNV y)
{
    if (!tzl_gl_proc_resolve(894, "glVertex2hNV")) return;
    _tzl_gl_get_proctable()->Vertex2hNV(x, y);
}

void APIENTRY InitVertex2hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(895, "glVertex2hvNV")) return;
    _tzl_gl_get_proctable()->Vertex2hvNV(v);
}

void APIENTRY InitVertex3hNV(GLhalfNV x, GLhalfNV y, GLhalfNV z)
{
    if (!tzl_gl_proc_resolve(896, "glVertex3hNV")) return;
    _tzl_gl_get_proctable()->Vertex3hNV(x, y, z);
}

void APIENTRY InitVertex3hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(897, "glVertex3hvNV")) return;
    _tzl_gl_get_proctable()->Vertex3hvNV(v);
}

void APIENTRY InitVertex4hNV(GLhalfNV x, GLhalfNV y, GLhalfNV z, GLhalfNV w)
{
    if (!tzl_gl_proc_resolve(898, "glVertex4hNV")) return;
    _tzl_gl_get_proctable()->Vertex4hNV(x, y, z, w);
}

void APIENTRY InitVertex4hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(899, "glVertex4hvNV")) return;
    _tzl_gl_get_proctable()->Vertex4hvNV(v);
}

void APIENTRY InitNormal3hNV(GLhalfNV nx, GLhalfNV ny, GLhalfNV nz)
{
    if (!tzl_gl_proc_resolve(900, "glNormal3hNV")) return;
    _tzl_gl_get_proctable()->Normal3hNV(nx, ny, nz);
}

void APIENTRY InitNormal3hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(901, "glNormal3hvNV")) return;
    _tzl_gl_get_proctable()->Normal3hvNV(v);
}

void APIENTRY InitColor3hNV(GLhalfNV red, GLhalfNV green, GLhalfNV blue)
{
    if (!tzl_gl_proc_resolve(902, "glColor3hNV")) return;
    _tzl_gl_get_proctable()->Color3hNV(red, green, blue);
}

void APIENTRY InitColor3hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(903, "glColor3hvNV")) return;
    _tzl_gl_get_proctable()->Color3hvNV(v);
}

void APIENTRY InitColor4hNV(GLhalfNV red, GLhalfNV green, GLhalfNV blue, GLhalfNV alpha)
{
    if (!tzl_gl_proc_resolve(904, "glColor4hNV")) return;
    _tzl_gl_get_proctable()->Color4hNV(red, green, blue, alpha);
}

void APIENTRY InitColor4hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(905, "glColor4hvNV")) return;
    _tzl_gl_get_proctable()->Color4hvNV(v);
}

void APIENTRY InitTexCoord1hNV(GLhalfNV s)
{
    if (!tzl_gl_proc_resolve(906, "glTexCoord1hNV")) return;
    _tzl_gl_get_proctable()->TexCoord1hNV(s);
}

void APIENTRY InitTexCoord1hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(907, "glTexCoord1hvNV")) return;
    _tzl_gl_get_proctable()->TexCoord1hvNV(v);
}

void APIENTRY InitTexCoord2hNV(GLhalfNV s, GLhalfNV t)
{
    if (!tzl_gl_proc_resolve(908, "glTexCoord2hNV")) return;
    _tzl_gl_get_proctable()->TexCoord2hNV(s, t);
}

void APIENTRY InitTexCoord2hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(909, "glTexCoord2hvNV")) return;
    _tzl_gl_get_proctable()->TexCoord2hvNV(v);
}

void APIENTRY InitTexCoord3hNV(GLhalfNV s, GLhalfNV t, GLhalfNV r)
{
    if (!tzl_gl_proc_resolve(910, "glTexCoord3hNV")) return;
    _tzl_gl_get_proctable()->TexCoord3hNV(s, t, r);
}

void APIENTRY InitTexCoord3hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(911, "glTexCoord3hvNV")) return;
    _tzl_gl_get_proctable()->TexCoord3hvNV(v);
}

void APIENTRY InitTexCoord4hNV(GLhalfNV s, GLhalfNV t, GLhalfNV r, GLhalfNV q)
{
    if (!tzl_gl_proc_resolve(912, "glTexCoord4hNV")) return;
    _tzl_gl_get_proctable()->TexCoord4hNV(s, t, r, q);
}

void APIENTRY InitTexCoord4hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(913, "glTexCoord4hvNV")) return;
    _tzl_gl_get_proctable()->TexCoord4hvNV(v);
}

void APIENTRY InitMultiTexCoord1hNV(GLenum target, GLhalfNV s)
{
    if (!tzl_gl_proc_resolve(914, "glMultiTexCoord1hNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1hNV(target, s);
}

void APIENTRY InitMultiTexCoord1hvNV(GLenum target, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(915, "glMultiTexCoord1hvNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord1hvNV(target, v);
}

void APIENTRY InitMultiTexCoord2hNV(GLenum target, GLhalfNV s, GLhalfNV t)
{
    if (!tzl_gl_proc_resolve(916, "glMultiTexCoord2hNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2hNV(target, s, t);
}

void APIENTRY InitMultiTexCoord2hvNV(GLenum target, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(917, "glMultiTexCoord2hvNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord2hvNV(target, v);
}

void APIENTRY InitMultiTexCoord3hNV(GLenum target, GLhalfNV s, GLhalfNV t, GLhalfNV r)
{
    if (!tzl_gl_proc_resolve(918, "glMultiTexCoord3hNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3hNV(target, s, t, r);
}

void APIENTRY InitMultiTexCoord3hvNV(GLenum target, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(919, "glMultiTexCoord3hvNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord3hvNV(target, v);
}

void APIENTRY InitMultiTexCoord4hNV(GLenum target, GLhalfNV s, GLhalfNV t, GLhalfNV r, GLhalfNV q)
{
    if (!tzl_gl_proc_resolve(920, "glMultiTexCoord4hNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4hNV(target, s, t, r, q);
}

void APIENTRY InitMultiTexCoord4hvNV(GLenum target, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(921, "glMultiTexCoord4hvNV")) return;
    _tzl_gl_get_proctable()->MultiTexCoord4hvNV(target, v);
}

void APIENTRY InitFogCoordhNV(GLhalfNV fog)
{
    if (!tzl_gl_proc_resolve(922, "glFogCoordhNV")) return;
    _tzl_gl_get_proctable()->FogCoordhNV(fog);
}

void APIENTRY InitFogCoordhvNV(const GLhalfNV *fog)
{
    if (!tzl_gl_proc_resolve(923, "glFogCoordhvNV")) return;
    _tzl_gl_get_proctable()->FogCoordhvNV(fog);
}

void APIENTRY InitSecondaryColor3hNV(GLhalfNV red, GLhalfNV green, GLhalfNV blue)
{
    if (!tzl_gl_proc_resolve(924, "glSecondaryColor3hNV")) return;
    _tzl_gl_get_proctable()->SecondaryColor3hNV(red, green, blue);
}

void APIENTRY InitSecondaryColor3hvNV(const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(925, "glSecondaryColor3hvNV")) return;
    _tzl_gl_get_proctable()->SecondaryColor3hvNV(v);
}

void APIENTRY InitVertexWeighthNV(GLhalfNV weight)
{
    if (!tzl_gl_proc_resolve(926, "glVertexWeighthNV")) return;
    _tzl_gl_get_proctable()->VertexWeighthNV(weight);
}

void APIENTRY InitVertexWeighthvNV(const GLhalfNV *weight)
{
    if (!tzl_gl_proc_resolve(927, "glVertexWeighthvNV")) return;
    _tzl_gl_get_proctable()->VertexWeighthvNV(weight);
}

void APIENTRY InitVertexAttrib1hNV(GLuint index, GLhalfNV x)
{
    if (!tzl_gl_proc_resolve(928, "glVertexAttrib1hNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1hNV(index, x);
}

void APIENTRY InitVertexAttrib1hvNV(GLuint index, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(929, "glVertexAttrib1hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib1hvNV(index, v);
}

void APIENTRY InitVertexAttrib2hNV(GLuint index, GLhalfNV x, GLhalfNV y)
{
    if (!tzl_gl_proc_resolve(930, "glVertexAttrib2hNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2hNV(index, x, y);
}

void APIENTRY InitVertexAttrib2hvNV(GLuint index, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(931, "glVertexAttrib2hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib2hvNV(index, v);
}

void APIENTRY InitVertexAttrib3hNV(GLuint index, GLhalfNV x, GLhalfNV y, GLhalfNV z)
{
    if (!tzl_gl_proc_resolve(932, "glVertexAttrib3hNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3hNV(index, x, y, z);
}

void APIENTRY InitVertexAttrib3hvNV(GLuint index, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(933, "glVertexAttrib3hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib3hvNV(index, v);
}

void APIENTRY InitVertexAttrib4hNV(GLuint index, GLhalfNV x, GLhalfNV y, GLhalfNV z, GLhalfNV w)
{
    if (!tzl_gl_proc_resolve(934, "glVertexAttrib4hNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4hNV(index, x, y, z, w);
}

void APIENTRY InitVertexAttrib4hvNV(GLuint index, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(935, "glVertexAttrib4hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttrib4hvNV(index, v);
}

void APIENTRY InitVertexAttribs1hvNV(GLuint index, GLsizei n, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(936, "glVertexAttribs1hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs1hvNV(index, n, v);
}

void APIENTRY InitVertexAttribs2hvNV(GLuint index, GLsizei n, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(937, "glVertexAttribs2hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs2hvNV(index, n, v);
}

void APIENTRY InitVertexAttribs3hvNV(GLuint index, GLsizei n, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(938, "glVertexAttribs3hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs3hvNV(index, n, v);
}

void APIENTRY InitVertexAttribs4hvNV(GLuint index, GLsizei n, const GLhalfNV *v)
{
    if (!tzl_gl_proc_resolve(939, "glVertexAttribs4hvNV")) return;
    _tzl_gl_get_proctable()->VertexAttribs4hvNV(index, n, v);
}

void APIENTRY InitPixelDataRangeNV(GLenum target, GLsizei length, const void *pointer)
{
    if (!tzl_gl_proc_resolve(940, "glPixelDataRangeNV")) return;
    _tzl_gl_get_proctable()->PixelDataRangeNV(target, length, pointer);
}

void APIENTRY InitFlushPixelDataRangeNV(GLenum target)
{
    if (!tzl_gl_proc_resolve(941, "glFlushPixelDataRangeNV")) return;
    _tzl_gl_get_proctable()->FlushPixelDataRangeNV(target);
}

void APIENTRY InitPrimitiveRestartNV(void)
{
    if (!tzl_gl_proc_resolve(942, "glPrimitiveRestartNV")) return;
    _tzl_gl_get_proctable()->PrimitiveRestartNV();
}

void APIENTRY InitPrimitiveRestartIndexNV(GLuint index)
{
    if (!tzl_gl_proc_resolve(943, "glPrimitiveRestartIndexNV")) return;
    _tzl_gl_get_proctable()->PrimitiveRestartIndexNV(index);
}

void *APIENTRY InitMapObjectBufferATI(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(944, "glMapObjectBufferATI")) return {};
    return _tzl_gl_get_proctable()->MapObjectBufferATI(buffer);
}

void APIENTRY InitUnmapObjectBufferATI(GLuint buffer)
{
    if (!tzl_gl_proc_resolve(945, "glUnmapObjectBufferATI")) return;
    _tzl_gl_get_proctable()->UnmapObjectBufferATI(buffer);
}

void APIENTRY InitStencilOpSeparateATI(GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass)
{
    if (!tzl_gl_proc_resolve(946, "glStencilOpSeparateATI")) return;
    _tzl_gl_get_proctable()->StencilOpSeparateATI(face, sfail, dpfail, dppass);
}

void APIENTRY InitStencilFuncSeparateATI(GLenum frontfunc, GLenum backfunc, GLint ref, GLuint mask)
{
    if (!tzl_gl_proc_resolve(947, "glStencilFuncSeparateATI")) return;
    _tzl_gl_get_proctable()->StencilFuncSeparateATI(frontfunc, backfunc, ref, mask);
}

void APIENTRY InitVertexAttribArrayObjectATI(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                             GLsizei stride, GLuint buffer, GLuint offset)
{
    if (!tzl_gl_proc_resolve(948, "glVertexAttribArrayObjectATI")) return;
    _tzl_gl_get_proctable()->VertexAttribArrayObjectATI(index, size, type, normalized, stride, buffer,
                                                        offset);
}

void APIENTRY InitGetVertexAttribArrayObjectfvATI(GLuint index, GLenum pname, GLfloat *params)
{
    if (!tzl_gl_proc_resolve(949, "glGetVertexAttribArrayObjectfvATI")) return;
    _tzl_gl_get_proctable()->GetVertexAttribArrayObjectfvATI(index, pname, params);
}

void APIENTRY InitGetVertexAttribArrayObjectivATI(GLuint index, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(950, "glGetVertexAttribArrayObjectivATI")) return;
    _tzl_gl_get_proctable()->GetVertexAttribArrayObjectivATI(index, pname, params);
}

void APIENTRY InitDepthBoundsEXT(GLclampd zmin, GLclampd zmax)
{
    if (!tzl_gl_proc_resolve(951, "glDepthBoundsEXT")) return;
    _tzl_gl_get_proctable()->DepthBoundsEXT(zmin, zmax);
}

void APIENTRY InitBlendEquationSeparateEXT(GLenum modeRGB, GLenum modeAlpha)
{
    if (!tzl_gl_proc_resolve(952, "glBlendEquationSeparateEXT")) return;
    _tzl_gl_get_proctable()->BlendEquationSeparateEXT(modeRGB, modeAlpha);
}

void APIENTRY InitAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(953, "glAddSwapHintRectWIN")) return;
    _tzl_gl_get_proctable()->AddSwapHintRectWIN(x, y, width, height);
}

void APIENTRY InitBindFramebufferEXT(GLenum target, GLuint framebuffer)
{
    if (!tzl_gl_proc_resolve(954, "glBindFramebufferEXT")) return;
    _tzl_gl_get_proctable()->BindFramebufferEXT(target, framebuffer);
}

void APIENTRY InitBindRenderbufferEXT(GLenum target, GLuint renderbuffer)
{
    if (!tzl_gl_proc_resolve(955, "glBindRenderbufferEXT")) return;
    _tzl_gl_get_proctable()->BindRenderbufferEXT(target, renderbuffer);
}

GLenum APIENTRY InitCheckFramebufferStatusEXT(GLenum target)
{
    if (!tzl_gl_proc_resolve(956, "glCheckFramebufferStatusEXT")) return {};
    return _tzl_gl_get_proctable()->CheckFramebufferStatusEXT(target);
}

void APIENTRY InitDeleteFramebuffersEXT(GLsizei n, const GLuint *framebuffers)
{
    if (!tzl_gl_proc_resolve(957, "glDeleteFramebuffersEXT")) return;
    _tzl_gl_get_proctable()->DeleteFramebuffersEXT(n, framebuffers);
}

void APIENTRY InitDeleteRenderbuffersEXT(GLsizei n, const GLuint *renderbuffers)
{
    if (!tzl_gl_proc_resolve(958, "glDeleteRenderbuffersEXT")) return;
    _tzl_gl_get_proctable()->DeleteRenderbuffersEXT(n, renderbuffers);
}

void APIENTRY InitFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                             GLuint renderbuffer)
{
    if (!tzl_gl_proc_resolve(959, "glFramebufferRenderbufferEXT")) return;
    _tzl_gl_get_proctable()->FramebufferRenderbufferEXT(target, attachment, renderbuffertarget, renderbuffer);
}

void APIENTRY InitFramebufferTexture1DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level)
{
    if (!tzl_gl_proc_resolve(960, "glFramebufferTexture1DEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTexture1DEXT(target, attachment, textarget, texture, level);
}

void APIENTRY InitFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level)
{
    if (!tzl_gl_proc_resolve(961, "glFramebufferTexture2DEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTexture2DEXT(target, attachment, textarget, texture, level);
}

void APIENTRY InitFramebufferTexture3DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level, GLint zoffset)
{
    if (!tzl_gl_proc_resolve(962, "glFramebufferTexture3DEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTexture3DEXT(target, attachment, textarget, texture, level, zoffset);
}

void APIENTRY InitGenFramebuffersEXT(GLsizei n, GLuint *framebuffers)
{
    if (!tzl_gl_proc_resolve(963, "glGenFramebuffersEXT")) return;
    _tzl_gl_get_proctable()->GenFramebuffersEXT(n, framebuffers);
}

void APIENTRY InitGenRenderbuffersEXT(GLsizei n, GLuint *renderbuffers)
{
    if (!tzl_gl_proc_resolve(964, "glGenRenderbuffersEXT")) return;
    _tzl_gl_get_proctable()->GenRenderbuffersEXT(n, renderbuffers);
}

void APIENTRY InitGenerateMipmapEXT(GLenum target)
{
    if (!tzl_gl_proc_resolve(965, "glGenerateMipmapEXT")) return;
    _tzl_gl_get_proctable()->GenerateMipmapEXT(target);
}

void APIENTRY InitGetFramebufferAttachmentParameterivEXT(GLenum target, GLenum attachment, GLenum pname,
                                                         GLint *params)
{
    if (!tzl_gl_proc_resolve(966, "glGetFramebufferAttachmentParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetFramebufferAttachmentParameterivEXT(target, attachment, pname, params);
}

void APIENTRY InitGetRenderbufferParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    if (!tzl_gl_proc_resolve(967, "glGetRenderbufferParameterivEXT")) return;
    _tzl_gl_get_proctable()->GetRenderbufferParameterivEXT(target, pname, params);
}

GLboolean APIENTRY InitIsFramebufferEXT(GLuint framebuffer)
{
    if (!tzl_gl_proc_resolve(968, "glIsFramebufferEXT")) return {};
    return _tzl_gl_get_proctable()->IsFramebufferEXT(framebuffer);
}

GLboolean APIENTRY InitIsRenderbufferEXT(GLuint renderbuffer)
{
    if (!tzl_gl_proc_resolve(969, "glIsRenderbufferEXT")) return {};
    return _tzl_gl_get_proctable()->IsRenderbufferEXT(renderbuffer);
}

void APIENTRY InitRenderbufferStorageEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    if (!tzl_gl_proc_resolve(970, "glRenderbufferStorageEXT")) return;
    _tzl_gl_get_proctable()->RenderbufferStorageEXT(target, internalformat, width, height);
}

void APIENTRY InitProgramParameteriEXT(GLuint program, GLenum pname, GLint value)
{
    if (!tzl_gl_proc_resolve(971, "glProgramParameteriEXT")) return;
    _tzl_gl_get_proctable()->ProgramParameteriEXT(program, pname, value);
}

void APIENTRY InitFramebufferTextureEXT(GLenum target, GLenum attachment, GLuint texture, GLint level)
{
    if (!tzl_gl_proc_resolve(972, "glFramebufferTextureEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTextureEXT(target, attachment, texture, level);
}

void APIENTRY InitFramebufferTextureLayerEXT(GLenum target, GLenum attachment, GLuint texture, GLint level,
                                             GLint layer)
{
    if (!tzl_gl_proc_resolve(973, "glFramebufferTextureLayerEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTextureLayerEXT(target, attachment, texture, level, layer);
}

void APIENTRY InitFramebufferTextureFaceEXT(GLenum target, GLenum attachment, GLuint texture, GLint level,
                                            GLenum face)
{
    if (!tzl_gl_proc_resolve(974, "glFramebufferTextureFaceEXT")) return;
    _tzl_gl_get_proctable()->FramebufferTextureFaceEXT(target, attachment, texture, level, face);
}

void APIENTRY InitDrawBuffersARB(GLsizei n, const GLenum *bufs)
{
    if (!tzl_gl_proc_resolve(975, "glDrawBuffersARB")) return;
    _tzl_gl_get_proctable()->DrawBuffersARB(n, bufs);
}

void APIENTRY InitElementPointerAPPLE(GLenum type, const void *pointer)
{
    if (!tzl_gl_proc_resolve(976, "glElementPointerAPPLE")) return;
    _tzl_gl_get_proctable()->ElementPointerAPPLE(type, pointer);
}

void APIENTRY InitDrawElementArrayAPPLE(GLenum mode, GLint first, GLsizei count)
{
    if (!tzl_gl_proc_resolve(977, "glDrawElementArrayAPPLE")) return;
    _tzl_gl_get_proctable()->DrawElementArrayAPPLE(mode, first, count);
}

void APIENTRY InitDrawRangeElementArrayAPPLE(GLenum mode, GLuint start, GLuint end, GLint first,
                                             GLsizei count)
{
    if (!tzl_gl_proc_resolve(978, "glDrawRangeElementArrayAPPLE")) return;
    _tzl_gl_get_proctable()->DrawRangeElementArrayAPPLE(mode, start, end, first, count);
}

void APIENTRY InitMultiDrawElementArrayAPPLE(GLenum mode, const GLint *first, const GLsizei *count,
                                             GLsizei primcount)
{
    if (!tzl_gl_proc_resolve(979, "glMultiDrawElementArrayAPPLE")) return;
    _tzl_gl_get_proctable()->MultiDrawElementArrayAPPLE(mode, first, count, primcount);
}

void APIENTRY InitMultiDrawRangeElementArrayAPPLE(GLenum mode, GLuint start, GLuint end, const GLint *first,
                                                  const GLsizei *count, GLsizei primcount)
{
    if (!tzl_gl_proc_resolve(980, "glMultiDrawRangeElementArrayAPPLE")) return;
    _tzl_gl_get_proctable()->MultiDrawRangeElementArrayAPPLE(mode, start, end, first, count, primcount);
}

void APIENTRY InitGenFencesAPPLE(GLsizei n, GLuint *fences)
{
    if (!tzl_gl_proc_resolve(981, "glGenFencesAPPLE")) return;
    _tzl_gl_get_proctable()->GenFencesAPPLE(n, fences);
}

void APIENTRY InitDeleteFencesAPPLE(GLsizei n, const GLuint *fences)
{
    if (!tzl_gl_proc_resolve(982, "glDeleteFencesAPPLE")) return;
    _tzl_gl_get_proctable()->DeleteFencesAPPLE(n, fences);
}

void APIENTRY InitSetFenceAPPLE(GLuint fence)
{
    if (!tzl_gl_proc_resolve(983, "glSetFenceAPPLE")) return;
    _tzl_gl_get_proctable()->SetFenceAPPLE(fence);
}

GLboolean APIENTRY InitIsFenceAPPLE(GLuint fence)
{
    if (!tzl_gl_proc_resolve(984, "glIsFenceAPPLE")) return {};
    return _tzl_gl_get_proctable()->IsFenceAPPLE(fence);
}

GLboolean APIENTRY InitTestFenceAPPLE(GLuint fence)
{
    if (!tzl_gl_proc_resolve(985, "glTestFenceAPPLE")) return {};
    return _tzl_gl_get_proctable()->TestFenceAPPLE(fence);
}

void APIENTRY InitFinishFenceAPPLE(GLuint fence)
{
    if (!tzl_gl_proc_resolve(986, "glFinishFenceAPPLE")) return;
    _tzl_gl_get_proctable()->FinishFenceAPPLE(fence);
}

GLboolean APIENTRY InitTestObjectAPPLE(GLenum object, GLuint name)
{
    if (!tzl_gl_proc_resolve(987, "glTestObjectAPPLE")) return {};
    return _tzl_gl_get_proctable()->TestObjectAPPLE(object, name);
}

void APIENTRY InitFinishObjectAPPLE(GLenum object, GLint name)
{
    if (!tzl_gl_proc_resolve(988, "glFinishObjectAPPLE")) return;
    _tzl_gl_get_proctable()->FinishObjectAPPLE(object, name);
}

void APIENTRY InitBindVertexArrayAPPLE(GLuint array)
{
    if (!tzl_gl_proc_resolve(989, "glBindVertexArrayAPPLE")) return;
    _tzl_gl_get_proctable()->BindVertexArrayAPPLE(array);
}

void APIENTRY InitDeleteVertexArraysAPPLE(GLsizei n, const GLuint *arrays)
{
    if (!tzl_gl_proc_resolve(990, "glDeleteVertexArraysAPPLE")) return;
    _tzl_gl_get_proctable()->DeleteVertexArraysAPPLE(n, arrays);
}

void APIENTRY InitGenVertexArraysAPPLE(GLsizei n, GLuint *arrays)
{
    if (!tzl_gl_proc_resolve(991, "glGenVertexArraysAPPLE")) return;
    _tzl_gl_get_proctable()->GenVertexArraysAPPLE(n, arrays);
}

GLboolean APIENTRY InitIsVertexArrayAPPLE(GLuint array)
{
    if (!tzl_gl_proc_resolve(992, "glIsVertexArrayAPPLE")) return {};
    return _tzl_gl_get_proctable()->IsVertexArrayAPPLE(array);
}

void APIENTRY InitVertexArrayRangeAPPLE(GLsizei length, void *pointer)
{
    if (!tzl_gl_proc_resolve(993, "glVertexArrayRangeAPPLE")) return;
    _tzl_gl_get_proctable()->VertexArrayRangeAPPLE(length, pointer);
}

void APIENTRY InitFlushVertexArrayRangeAPPLE(GLsizei length, void *pointer)
{
    if (!tzl_gl_proc_resolve(994, "glFlushVertexArrayRangeAPPLE")) return;
    _tzl_gl_get_proctable()->FlushVertexArrayRangeAPPLE(length, pointer);
}

void APIENTRY InitVertexArrayParameteriAPPLE(GLenum pname, GLint param)
{
    if (!tzl_gl_proc_resolve(995, "glVertexArrayParameteriAPPLE")) return;
    _tzl_gl_get_proctable()->VertexArrayParameteriAPPLE(pname, param);
}

void APIENTRY InitTextureRangeAPPLE(GLenum target, GLsizei length, const void *pointer)
{
    if (!tzl_gl_proc_resolve(996, "glTextureRangeAPPLE")) return;
    _tzl_gl_get_proctable()->TextureRangeAPPLE(target, length, pointer);
}

void APIENTRY InitGetTexParameterPointervAPPLE(GLenum target, GLenum pname, void **params)
{
    if (!tzl_gl_proc_resolve(997, "glGetTexParameterPointervAPPLE")) return;
    _tzl_gl_get_proctable()->GetTexParameterPointervAPPLE(target, pname, params);
}

}  // namespace

tzl_gl_proctable _tzl_gl_extension_procs = {
    InitBlendColor,
    InitBlendEquation,
    InitDrawRangeElements,
    InitColorTable,
    InitColorTableParameterfv,
    InitColorTableParameteriv,
    InitCopyColorTable,
    InitGetColorTable,
    InitGetColorTableParameterfv,
    InitGetColorTableParameteriv,
    InitColorSubTable,
    InitCopyColorSubTable,
    InitConvolutionFilter1D,
    InitConvolutionFilter2D,
    InitConvolutionParameterf,
    InitConvolutionParameterfv,
    InitConvolutionParameteri,
    InitConvolutionParameteriv,
    InitCopyConvolutionFilter1D,
    InitCopyConvolutionFilter2D,
    InitGetConvolutionFilter,
    InitGetConvolutionParameterfv,
    InitGetConvolutionParameteriv,
    InitGetSeparableFilter,
    InitSeparableFilter2D,
    InitGetHistogram,
    InitGetHistogramParameterfv,
    InitGetHistogramParameteriv,
    InitGetMinmax,
    InitGetMinmaxParameterfv,
    InitGetMinmaxParameteriv,
    InitHistogram,
    InitMinmax,
    InitResetHistogram,
    InitResetMinmax,
    InitTexImage3D,
    InitTexSubImage3D,
    InitCopyTexSubImage3D,
    InitActiveTexture,
    InitClientActiveTexture,
    InitMultiTexCoord1d,
    InitMultiTexCoord1dv,
    InitMultiTexCoord1f,
    InitMultiTexCoord1fv,
    InitMultiTexCoord1i,
    InitMultiTexCoord1iv,
    InitMultiTexCoord1s,
    InitMultiTexCoord1sv,
    InitMultiTexCoord2d,
    InitMultiTexCoord2dv,
    InitMultiTexCoord2f,
    InitMultiTexCoord2fv,
    InitMultiTexCoord2i,
    InitMultiTexCoord2iv,
    InitMultiTexCoord2s,
    InitMultiTexCoord2sv,
    InitMultiTexCoord3d,
    InitMultiTexCoord3dv,
    InitMultiTexCoord3f,
    InitMultiTexCoord3fv,
    InitMultiTexCoord3i,
    InitMultiTexCoord3iv,
    InitMultiTexCoord3s,
    InitMultiTexCoord3sv,
    InitMultiTexCoord4d,
    InitMultiTexCoord4dv,
    InitMultiTexCoord4f,
    InitMultiTexCoord4fv,
    InitMultiTexCoord4i,
    InitMultiTexCoord4iv,
    InitMultiTexCoord4s,
    InitMultiTexCoord4sv,
    InitLoadTransposeMatrixf,
    InitLoadTransposeMatrixd,
    InitMultTransposeMatrixf,
    InitMultTransposeMatrixd,
    InitSampleCoverage,
    InitCompressedTexImage3D,
    InitCompressedTexImage2D,
    InitCompressedTexImage1D,
    InitCompressedTexSubImage3D,
    InitCompressedTexSubImage2D,
    InitCompressedTexSubImage1D,
    InitGetCompressedTexImage,
    InitBlendFuncSeparate,
    InitFogCoordf,
    InitFogCoordfv,
    InitFogCoordd,
    InitFogCoorddv,
    InitFogCoordPointer,
    InitMultiDrawArrays,
    InitMultiDrawElements,
    InitPointParameterf,
    InitPointParameterfv,
    InitPointParameteri,
    InitPointParameteriv,
    InitSecondaryColor3b,
    InitSecondaryColor3bv,
    InitSecondaryColor3d,
    InitSecondaryColor3dv,
    InitSecondaryColor3f,
    InitSecondaryColor3fv,
    InitSecondaryColor3i,
    InitSecondaryColor3iv,
    InitSecondaryColor3s,
    InitSecondaryColor3sv,
    InitSecondaryColor3ub,
    InitSecondaryColor3ubv,
    InitSecondaryColor3ui,
    InitSecondaryColor3uiv,
    InitSecondaryColor3us,
    InitSecondaryColor3usv,
    InitSecondaryColorPointer,
    InitWindowPos2d,
    InitWindowPos2dv,
    InitWindowPos2f,
    InitWindowPos2fv,
    InitWindowPos2i,
    InitWindowPos2iv,
    InitWindowPos2s,
    InitWindowPos2sv,
    InitWindowPos3d,
    InitWindowPos3dv,
    InitWindowPos3f,
    InitWindowPos3fv,
    InitWindowPos3i,
    InitWindowPos3iv,
    InitWindowPos3s,
    InitWindowPos3sv,
    InitGenQueries,
    InitDeleteQueries,
    InitIsQuery,
    InitBeginQuery,
    InitEndQuery,
    InitGetQueryiv,
    InitGetQueryObjectiv,
    InitGetQueryObjectuiv,
    InitBindBuffer,
    InitDeleteBuffers,
    InitGenBuffers,
    InitIsBuffer,
    InitBufferData,
    InitBufferSubData,
    InitGetBufferSubData,
    InitMapBuffer,
    InitUnmapBuffer,
    InitGetBufferParameteriv,
    InitGetBufferPointerv,
    InitActiveTextureARB,
    InitClientActiveTextureARB,
    InitMultiTexCoord1dARB,
    InitMultiTexCoord1dvARB,
    InitMultiTexCoord1fARB,
    InitMultiTexCoord1fvARB,
    InitMultiTexCoord1iARB,
    InitMultiTexCoord1ivARB,
    InitMultiTexCoord1sARB,
    InitMultiTexCoord1svARB,
    InitMultiTexCoord2dARB,
    InitMultiTexCoord2dvARB,
    InitMultiTexCoord2fARB,
    InitMultiTexCoord2fvARB,
    InitMultiTexCoord2iARB,
    InitMultiTexCoord2ivARB,
    InitMultiTexCoord2sARB,
    InitMultiTexCoord2svARB,
    InitMultiTexCoord3dARB,
    InitMultiTexCoord3dvARB,
    InitMultiTexCoord3fARB,
    InitMultiTexCoord3fvARB,
    InitMultiTexCoord3iARB,
    InitMultiTexCoord3ivARB,
    InitMultiTexCoord3sARB,
    InitMultiTexCoord3svARB,
    InitMultiTexCoord4dARB,
    InitMultiTexCoord4dvARB,
    InitMultiTexCoord4fARB,
    InitMultiTexCoord4fvARB,
    InitMultiTexCoord4iARB,
    InitMultiTexCoord4ivARB,
    InitMultiTexCoord4sARB,
    InitMultiTexCoord4svARB,
    InitLoadTransposeMatrixfARB,
    InitLoadTransposeMatrixdARB,
    InitMultTransposeMatrixfARB,
    InitMultTransposeMatrixdARB,
    InitSampleCoverageARB,
    InitCompressedTexImage3DARB,
    InitCompressedTexImage2DARB,
    InitCompressedTexImage1DARB,
    InitCompressedTexSubImage3DARB,
    InitCompressedTexSubImage2DARB,
    InitCompressedTexSubImage1DARB,
    InitGetCompressedTexImageARB,
    InitPointParameterfARB,
    InitPointParameterfvARB,
    InitWeightbvARB,
    InitWeightsvARB,
    InitWeightivARB,
    InitWeightfvARB,
    InitWeightdvARB,
    InitWeightubvARB,
    InitWeightusvARB,
    InitWeightuivARB,
    InitWeightPointerARB,
    InitVertexBlendARB,
    InitCurrentPaletteMatrixARB,
    InitMatrixIndexubvARB,
    InitMatrixIndexusvARB,
    InitMatrixIndexuivARB,
    InitMatrixIndexPointerARB,
    InitWindowPos2dARB,
    InitWindowPos2dvARB,
    InitWindowPos2fARB,
    InitWindowPos2fvARB,
    InitWindowPos2iARB,
    InitWindowPos2ivARB,
    InitWindowPos2sARB,
    InitWindowPos2svARB,
    InitWindowPos3dARB,
    InitWindowPos3dvARB,
    InitWindowPos3fARB,
    InitWindowPos3fvARB,
    InitWindowPos3iARB,
    InitWindowPos3ivARB,
    InitWindowPos3sARB,
    InitWindowPos3svARB,
    InitVertexAttrib1dARB,
    InitVertexAttrib1dvARB,
    InitVertexAttrib1fARB,
    InitVertexAttrib1fvARB,
    InitVertexAttrib1sARB,
    InitVertexAttrib1svARB,
    InitVertexAttrib2dARB,
    InitVertexAttrib2dvARB,
    InitVertexAttrib2fARB,
    InitVertexAttrib2fvARB,
    InitVertexAttrib2sARB,
    InitVertexAttrib2svARB,
    InitVertexAttrib3dARB,
    InitVertexAttrib3dvARB,
    InitVertexAttrib3fARB,
    InitVertexAttrib3fvARB,
    InitVertexAttrib3sARB,
    InitVertexAttrib3svARB,
    InitVertexAttrib4NbvARB,
    InitVertexAttrib4NivARB,
    InitVertexAttrib4NsvARB,
    InitVertexAttrib4NubARB,
    InitVertexAttrib4NubvARB,
    InitVertexAttrib4NuivARB,
    InitVertexAttrib4NusvARB,
    InitVertexAttrib4bvARB,
    InitVertexAttrib4dARB,
    InitVertexAttrib4dvARB,
    InitVertexAttrib4fARB,
    InitVertexAttrib4fvARB,
    InitVertexAttrib4ivARB,
    InitVertexAttrib4sARB,
    InitVertexAttrib4svARB,
    InitVertexAttrib4ubvARB,
    InitVertexAttrib4uivARB,
    InitVertexAttrib4usvARB,
    InitVertexAttribPointerARB,
    InitEnableVertexAttribArrayARB,
    InitDisableVertexAttribArrayARB,
    InitProgramStringARB,
    InitBindProgramARB,
    InitDeleteProgramsARB,
    InitGenProgramsARB,
    InitProgramEnvParameter4dARB,
    InitProgramEnvParameter4dvARB,
    InitProgramEnvParameter4fARB,
    InitProgramEnvParameter4fvARB,
    InitProgramLocalParameter4dARB,
    InitProgramLocalParameter4dvARB,
    InitProgramLocalParameter4fARB,
    InitProgramLocalParameter4fvARB,
    InitGetProgramEnvParameterdvARB,
    InitGetProgramEnvParameterfvARB,
    InitGetProgramLocalParameterdvARB,
    InitGetProgramLocalParameterfvARB,
    InitGetProgramivARB,
    InitGetProgramStringARB,
    InitGetVertexAttribdvARB,
    InitGetVertexAttribfvARB,
    InitGetVertexAttribivARB,
    InitGetVertexAttribPointervARB,
    InitIsProgramARB,
    InitBindBufferARB,
    InitDeleteBuffersARB,
    InitGenBuffersARB,
    InitIsBufferARB,
    InitBufferDataARB,
    InitBufferSubDataARB,
    InitGetBufferSubDataARB,
    InitMapBufferARB,
    InitUnmapBufferARB,
    InitGetBufferParameterivARB,
    InitGetBufferPointervARB,
    InitGenQueriesARB,
    InitDeleteQueriesARB,
    InitIsQueryARB,
    InitBeginQueryARB,
    InitEndQueryARB,
    InitGetQueryivARB,
    InitGetQueryObjectivARB,
    InitGetQueryObjectuivARB,
    InitDeleteObjectARB,
    InitGetHandleARB,
    InitDetachObjectARB,
    InitCreateShaderObjectARB,
    InitShaderSourceARB,
    InitCompileShaderARB,
    InitCreateProgramObjectARB,
    InitAttachObjectARB,
    InitLinkProgramARB,
    InitUseProgramObjectARB,
    InitValidateProgramARB,
    InitUniform1fARB,
    InitUniform2fARB,
    InitUniform3fARB,
    InitUniform4fARB,
    InitUniform1iARB,
    InitUniform2iARB,
    InitUniform3iARB,
    InitUniform4iARB,
    InitUniform1fvARB,
    InitUniform2fvARB,
    InitUniform3fvARB,
    InitUniform4fvARB,
    InitUniform1ivARB,
    InitUniform2ivARB,
    InitUniform3ivARB,
    InitUniform4ivARB,
    InitUniformMatrix2fvARB,
    InitUniformMatrix3fvARB,
    InitUniformMatrix4fvARB,
    InitGetObjectParameterfvARB,
    InitGetObjectParameterivARB,
    InitGetInfoLogARB,
    InitGetAttachedObjectsARB,
    InitGetUniformLocationARB,
    InitGetActiveUniformARB,
    InitGetUniformfvARB,
    InitGetUniformivARB,
    InitGetShaderSourceARB,
    InitBindAttribLocationARB,
    InitGetActiveAttribARB,
    InitGetAttribLocationARB,
    InitBlendColorEXT,
    InitPolygonOffsetEXT,
    InitTexImage3DEXT,
    InitTexSubImage3DEXT,
    InitGetTexFilterFuncSGIS,
    InitTexFilterFuncSGIS,
    InitTexSubImage1DEXT,
    InitTexSubImage2DEXT,
    InitCopyTexImage1DEXT,
    InitCopyTexImage2DEXT,
    InitCopyTexSubImage1DEXT,
    InitCopyTexSubImage2DEXT,
    InitCopyTexSubImage3DEXT,
    InitGetHistogramEXT,
    InitGetHistogramParameterfvEXT,
    InitGetHistogramParameterivEXT,
    InitGetMinmaxEXT,
    InitGetMinmaxParameterfvEXT,
    InitGetMinmaxParameterivEXT,
    InitHistogramEXT,
    InitMinmaxEXT,
    InitResetHistogramEXT,
    InitResetMinmaxEXT,
    InitConvolutionFilter1DEXT,
    InitConvolutionFilter2DEXT,
    InitConvolutionParameterfEXT,
    InitConvolutionParameterfvEXT,
    InitConvolutionParameteriEXT,
    InitConvolutionParameterivEXT,
    InitCopyConvolutionFilter1DEXT,
    InitCopyConvolutionFilter2DEXT,
    InitGetConvolutionFilterEXT,
    InitGetConvolutionParameterfvEXT,
    InitGetConvolutionParameterivEXT,
    InitGetSeparableFilterEXT,
    InitSeparableFilter2DEXT,
    InitColorTableSGI,
    InitColorTableParameterfvSGI,
    InitColorTableParameterivSGI,
    InitCopyColorTableSGI,
    InitGetColorTableSGI,
    InitGetColorTableParameterfvSGI,
    InitGetColorTableParameterivSGI,
    InitPixelTexGenSGIX,
    InitPixelTexGenParameteriSGIS,
    InitPixelTexGenParameterivSGIS,
    InitPixelTexGenParameterfSGIS,
    InitPixelTexGenParameterfvSGIS,
    InitGetPixelTexGenParameterivSGIS,
    InitGetPixelTexGenParameterfvSGIS,
    InitTexImage4DSGIS,
    InitTexSubImage4DSGIS,
    InitAreTexturesResidentEXT,
    InitBindTextureEXT,
    InitDeleteTexturesEXT,
    InitGenTexturesEXT,
    InitIsTextureEXT,
    InitPrioritizeTexturesEXT,
    InitDetailTexFuncSGIS,
    InitGetDetailTexFuncSGIS,
    InitSharpenTexFuncSGIS,
    InitGetSharpenTexFuncSGIS,
    InitSampleMaskSGIS,
    InitSamplePatternSGIS,
    InitArrayElementEXT,
    InitColorPointerEXT,
    InitDrawArraysEXT,
    InitEdgeFlagPointerEXT,
    InitGetPointervEXT,
    InitIndexPointerEXT,
    InitNormalPointerEXT,
    InitTexCoordPointerEXT,
    InitVertexPointerEXT,
    InitBlendEquationEXT,
    InitSpriteParameterfSGIX,
    InitSpriteParameterfvSGIX,
    InitSpriteParameteriSGIX,
    InitSpriteParameterivSGIX,
    InitPointParameterfEXT,
    InitPointParameterfvEXT,
    InitPointParameterfSGIS,
    InitPointParameterfvSGIS,
    InitGetInstrumentsSGIX,
    InitInstrumentsBufferSGIX,
    InitPollInstrumentsSGIX,
    InitReadInstrumentsSGIX,
    InitStartInstrumentsSGIX,
    InitStopInstrumentsSGIX,
    InitFrameZoomSGIX,
    InitTagSampleBufferSGIX,
    InitDeformationMap3dSGIX,
    InitDeformationMap3fSGIX,
    InitDeformSGIX,
    InitLoadIdentityDeformationMapSGIX,
    InitReferencePlaneSGIX,
    InitFlushRasterSGIX,
    InitFogFuncSGIS,
    InitGetFogFuncSGIS,
    InitImageTransformParameteriHP,
    InitImageTransformParameterfHP,
    InitImageTransformParameterivHP,
    InitImageTransformParameterfvHP,
    InitGetImageTransformParameterivHP,
    InitGetImageTransformParameterfvHP,
    InitColorSubTableEXT,
    InitCopyColorSubTableEXT,
    InitHintPGI,
    InitColorTableEXT,
    InitGetColorTableEXT,
    InitGetColorTableParameterivEXT,
    InitGetColorTableParameterfvEXT,
    InitGetListParameterfvSGIX,
    InitGetListParameterivSGIX,
    InitListParameterfSGIX,
    InitListParameterfvSGIX,
    InitListParameteriSGIX,
    InitListParameterivSGIX,
    InitIndexMaterialEXT,
    InitIndexFuncEXT,
    InitLockArraysEXT,
    InitUnlockArraysEXT,
    InitCullParameterdvEXT,
    InitCullParameterfvEXT,
    InitFragmentColorMaterialSGIX,
    InitFragmentLightfSGIX,
    InitFragmentLightfvSGIX,
    InitFragmentLightiSGIX,
    InitFragmentLightivSGIX,
    InitFragmentLightModelfSGIX,
    InitFragmentLightModelfvSGIX,
    InitFragmentLightModeliSGIX,
    InitFragmentLightModelivSGIX,
    InitFragmentMaterialfSGIX,
    InitFragmentMaterialfvSGIX,
    InitFragmentMaterialiSGIX,
    InitFragmentMaterialivSGIX,
    InitGetFragmentLightfvSGIX,
    InitGetFragmentLightivSGIX,
    InitGetFragmentMaterialfvSGIX,
    InitGetFragmentMaterialivSGIX,
    InitLightEnviSGIX,
    InitDrawRangeElementsEXT,
    InitApplyTextureEXT,
    InitTextureLightEXT,
    InitTextureMaterialEXT,
    InitAsyncMarkerSGIX,
    InitFinishAsyncSGIX,
    InitPollAsyncSGIX,
    InitGenAsyncMarkersSGIX,
    InitDeleteAsyncMarkersSGIX,
    InitIsAsyncMarkerSGIX,
    InitVertexPointervINTEL,
    InitNormalPointervINTEL,
    InitColorPointervINTEL,
    InitTexCoordPointervINTEL,
    InitPixelTransformParameteriEXT,
    InitPixelTransformParameterfEXT,
    InitPixelTransformParameterivEXT,
    InitPixelTransformParameterfvEXT,
    InitSecondaryColor3bEXT,
    InitSecondaryColor3bvEXT,
    InitSecondaryColor3dEXT,
    InitSecondaryColor3dvEXT,
    InitSecondaryColor3fEXT,
    InitSecondaryColor3fvEXT,
    InitSecondaryColor3iEXT,
    InitSecondaryColor3ivEXT,
    InitSecondaryColor3sEXT,
    InitSecondaryColor3svEXT,
    InitSecondaryColor3ubEXT,
    InitSecondaryColor3ubvEXT,
    InitSecondaryColor3uiEXT,
    InitSecondaryColor3uivEXT,
    InitSecondaryColor3usEXT,
    InitSecondaryColor3usvEXT,
    InitSecondaryColorPointerEXT,
    InitTextureNormalEXT,
    InitMultiDrawArraysEXT,
    InitMultiDrawElementsEXT,
    InitFogCoordfEXT,
    InitFogCoordfvEXT,
    InitFogCoorddEXT,
    InitFogCoorddvEXT,
    InitFogCoordPointerEXT,
    InitTangent3bEXT,
    InitTangent3bvEXT,
    InitTangent3dEXT,
    InitTangent3dvEXT,
    InitTangent3fEXT,
    InitTangent3fvEXT,
    InitTangent3iEXT,
    InitTangent3ivEXT,
    InitTangent3sEXT,
    InitTangent3svEXT,
    InitBinormal3bEXT,
    InitBinormal3bvEXT,
    InitBinormal3dEXT,
    InitBinormal3dvEXT,
    InitBinormal3fEXT,
    InitBinormal3fvEXT,
    InitBinormal3iEXT,
    InitBinormal3ivEXT,
    InitBinormal3sEXT,
    InitBinormal3svEXT,
    InitTangentPointerEXT,
    InitBinormalPointerEXT,
    InitFinishTextureSUNX,
    InitGlobalAlphaFactorbSUN,
    InitGlobalAlphaFactorsSUN,
    InitGlobalAlphaFactoriSUN,
    InitGlobalAlphaFactorfSUN,
    InitGlobalAlphaFactordSUN,
    InitGlobalAlphaFactorubSUN,
    InitGlobalAlphaFactorusSUN,
    InitGlobalAlphaFactoruiSUN,
    InitReplacementCodeuiSUN,
    InitReplacementCodeusSUN,
    InitReplacementCodeubSUN,
    InitReplacementCodeuivSUN,
    InitReplacementCodeusvSUN,
    InitReplacementCodeubvSUN,
    InitReplacementCodePointerSUN,
    InitColor4ubVertex2fSUN,
    InitColor4ubVertex2fvSUN,
    InitColor4ubVertex3fSUN,
    InitColor4ubVertex3fvSUN,
    InitColor3fVertex3fSUN,
    InitColor3fVertex3fvSUN,
    InitNormal3fVertex3fSUN,
    InitNormal3fVertex3fvSUN,
    InitColor4fNormal3fVertex3fSUN,
    InitColor4fNormal3fVertex3fvSUN,
    InitTexCoord2fVertex3fSUN,
    InitTexCoord2fVertex3fvSUN,
    InitTexCoord4fVertex4fSUN,
    InitTexCoord4fVertex4fvSUN,
    InitTexCoord2fColor4ubVertex3fSUN,
    InitTexCoord2fColor4ubVertex3fvSUN,
    InitTexCoord2fColor3fVertex3fSUN,
    InitTexCoord2fColor3fVertex3fvSUN,
    InitTexCoord2fNormal3fVertex3fSUN,
    InitTexCoord2fNormal3fVertex3fvSUN,
    InitTexCoord2fColor4fNormal3fVertex3fSUN,
    InitTexCoord2fColor4fNormal3fVertex3fvSUN,
    InitTexCoord4fColor4fNormal3fVertex4fSUN,
    InitTexCoord4fColor4fNormal3fVertex4fvSUN,
    InitReplacementCodeuiVertex3fSUN,
    InitReplacementCodeuiVertex3fvSUN,
    InitReplacementCodeuiColor4ubVertex3fSUN,
    InitReplacementCodeuiColor4ubVertex3fvSUN,
    InitReplacementCodeuiColor3fVertex3fSUN,
    InitReplacementCodeuiColor3fVertex3fvSUN,
    InitReplacementCodeuiNormal3fVertex3fSUN,
    InitReplacementCodeuiNormal3fVertex3fvSUN,
    InitReplacementCodeuiColor4fNormal3fVertex3fSUN,
    InitReplacementCodeuiColor4fNormal3fVertex3fvSUN,
    InitReplacementCodeuiTexCoord2fVertex3fSUN,
    InitReplacementCodeuiTexCoord2fVertex3fvSUN,
    InitReplacementCodeuiTexCoord2fNormal3fVertex3fSUN,
    InitReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN,
    InitReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN,
    InitReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN,
    InitBlendFuncSeparateEXT,
    InitBlendFuncSeparateINGR,
    InitVertexWeightfEXT,
    InitVertexWeightfvEXT,
    InitVertexWeightPointerEXT,
    InitFlushVertexArrayRangeNV,
    InitVertexArrayRangeNV,
    InitCombinerParameterfvNV,
    InitCombinerParameterfNV,
    InitCombinerParameterivNV,
    InitCombinerParameteriNV,
    InitCombinerInputNV,
    InitCombinerOutputNV,
    InitFinalCombinerInputNV,
    InitGetCombinerInputParameterfvNV,
    InitGetCombinerInputParameterivNV,
    InitGetCombinerOutputParameterfvNV,
    InitGetCombinerOutputParameterivNV,
    InitGetFinalCombinerInputParameterfvNV,
    InitGetFinalCombinerInputParameterivNV,
    InitResizeBuffersMESA,
    InitWindowPos2dMESA,
    InitWindowPos2dvMESA,
    InitWindowPos2fMESA,
    InitWindowPos2fvMESA,
    InitWindowPos2iMESA,
    InitWindowPos2ivMESA,
    InitWindowPos2sMESA,
    InitWindowPos2svMESA,
    InitWindowPos3dMESA,
    InitWindowPos3dvMESA,
    InitWindowPos3fMESA,
    InitWindowPos3fvMESA,
    InitWindowPos3iMESA,
    InitWindowPos3ivMESA,
    InitWindowPos3sMESA,
    InitWindowPos3svMESA,
    InitWindowPos4dMESA,
    InitWindowPos4dvMESA,
    InitWindowPos4fMESA,
    InitWindowPos4fvMESA,
    InitWindowPos4iMESA,
    InitWindowPos4ivMESA,
    InitWindowPos4sMESA,
    InitWindowPos4svMESA,
    InitMultiModeDrawArraysIBM,
    InitMultiModeDrawElementsIBM,
    InitColorPointerListIBM,
    InitSecondaryColorPointerListIBM,
    InitEdgeFlagPointerListIBM,
    InitFogCoordPointerListIBM,
    InitIndexPointerListIBM,
    InitNormalPointerListIBM,
    InitTexCoordPointerListIBM,
    InitVertexPointerListIBM,
    InitTbufferMask3DFX,
    InitSampleMaskEXT,
    InitSamplePatternEXT,
    InitTextureColorMaskSGIS,
    InitIglooInterfaceSGIX,
    InitDeleteFencesNV,
    InitGenFencesNV,
    InitIsFenceNV,
    InitTestFenceNV,
    InitGetFenceivNV,
    InitFinishFenceNV,
    InitSetFenceNV,
    InitMapControlPointsNV,
    InitMapParameterivNV,
    InitMapParameterfvNV,
    InitGetMapControlPointsNV,
    InitGetMapParameterivNV,
    InitGetMapParameterfvNV,
    InitGetMapAttribParameterivNV,
    InitGetMapAttribParameterfvNV,
    InitEvalMapsNV,
    InitCombinerStageParameterfvNV,
    InitGetCombinerStageParameterfvNV,
    InitAreProgramsResidentNV,
    InitBindProgramNV,
    InitDeleteProgramsNV,
    InitExecuteProgramNV,
    InitGenProgramsNV,
    InitGetProgramParameterdvNV,
    InitGetProgramParameterfvNV,
    InitGetProgramivNV,
    InitGetProgramStringNV,
    InitGetTrackMatrixivNV,
    InitGetVertexAttribdvNV,
    InitGetVertexAttribfvNV,
    InitGetVertexAttribivNV,
    InitGetVertexAttribPointervNV,
    InitIsProgramNV,
    InitLoadProgramNV,
    InitProgramParameter4dNV,
    InitProgramParameter4dvNV,
    InitProgramParameter4fNV,
    InitProgramParameter4fvNV,
    InitProgramParameters4dvNV,
    InitProgramParameters4fvNV,
    InitRequestResidentProgramsNV,
    InitTrackMatrixNV,
    InitVertexAttribPointerNV,
    InitVertexAttrib1dNV,
    InitVertexAttrib1dvNV,
    InitVertexAttrib1fNV,
    InitVertexAttrib1fvNV,
    InitVertexAttrib1sNV,
    InitVertexAttrib1svNV,
    InitVertexAttrib2dNV,
    InitVertexAttrib2dvNV,
    InitVertexAttrib2fNV,
    InitVertexAttrib2fvNV,
    InitVertexAttrib2sNV,
    InitVertexAttrib2svNV,
    InitVertexAttrib3dNV,
    InitVertexAttrib3dvNV,
    InitVertexAttrib3fNV,
    InitVertexAttrib3fvNV,
    InitVertexAttrib3sNV,
    InitVertexAttrib3svNV,
    InitVertexAttrib4dNV,
    InitVertexAttrib4dvNV,
    InitVertexAttrib4fNV,
    InitVertexAttrib4fvNV,
    InitVertexAttrib4sNV,
    InitVertexAttrib4svNV,
    InitVertexAttrib4ubNV,
    InitVertexAttrib4ubvNV,
    InitVertexAttribs1dvNV,
    InitVertexAttribs1fvNV,
    InitVertexAttribs1svNV,
    InitVertexAttribs2dvNV,
    InitVertexAttribs2fvNV,
    InitVertexAttribs2svNV,
    InitVertexAttribs3dvNV,
    InitVertexAttribs3fvNV,
    InitVertexAttribs3svNV,
    InitVertexAttribs4dvNV,
    InitVertexAttribs4fvNV,
    InitVertexAttribs4svNV,
    InitVertexAttribs4ubvNV,
    InitTexBumpParameterivATI,
    InitTexBumpParameterfvATI,
    InitGetTexBumpParameterivATI,
    InitGetTexBumpParameterfvATI,
    InitGenFragmentShadersATI,
    InitBindFragmentShaderATI,
    InitDeleteFragmentShaderATI,
    InitBeginFragmentShaderATI,
    InitEndFragmentShaderATI,
    InitPassTexCoordATI,
    InitSampleMapATI,
    InitColorFragmentOp1ATI,
    InitColorFragmentOp2ATI,
    InitColorFragmentOp3ATI,
    InitAlphaFragmentOp1ATI,
    InitAlphaFragmentOp2ATI,
    InitAlphaFragmentOp3ATI,
    InitSetFragmentShaderConstantATI,
    InitPNTrianglesiATI,
    InitPNTrianglesfATI,
    InitNewObjectBufferATI,
    InitIsObjectBufferATI,
    InitUpdateObjectBufferATI,
    InitGetObjectBufferfvATI,
    InitGetObjectBufferivATI,
    InitFreeObjectBufferATI,
    InitArrayObjectATI,
    InitGetArrayObjectfvATI,
    InitGetArrayObjectivATI,
    InitVariantArrayObjectATI,
    InitGetVariantArrayObjectfvATI,
    InitGetVariantArrayObjectivATI,
    InitBeginVertexShaderEXT,
    InitEndVertexShaderEXT,
    InitBindVertexShaderEXT,
    InitGenVertexShadersEXT,
    InitDeleteVertexShaderEXT,
    InitShaderOp1EXT,
    InitShaderOp2EXT,
    InitShaderOp3EXT,
    InitSwizzleEXT,
    InitWriteMaskEXT,
    InitInsertComponentEXT,
    InitExtractComponentEXT,
    InitGenSymbolsEXT,
    InitSetInvariantEXT,
    InitSetLocalConstantEXT,
    InitVariantbvEXT,
    InitVariantsvEXT,
    InitVariantivEXT,
    InitVariantfvEXT,
    InitVariantdvEXT,
    InitVariantubvEXT,
    InitVariantusvEXT,
    InitVariantuivEXT,
    InitVariantPointerEXT,
    InitEnableVariantClientStateEXT,
    InitDisableVariantClientStateEXT,
    InitBindLightParameterEXT,
    InitBindMaterialParameterEXT,
    InitBindTexGenParameterEXT,
    InitBindTextureUnitParameterEXT,
    InitBindParameterEXT,
    InitIsVariantEnabledEXT,
    InitGetVariantBooleanvEXT,
    InitGetVariantIntegervEXT,
    InitGetVariantFloatvEXT,
    InitGetVariantPointervEXT,
    InitGetInvariantBooleanvEXT,
    InitGetInvariantIntegervEXT,
    InitGetInvariantFloatvEXT,
    InitGetLocalConstantBooleanvEXT,
    InitGetLocalConstantIntegervEXT,
    InitGetLocalConstantFloatvEXT,
    InitVertexStream1sATI,
    InitVertexStream1svATI,
    InitVertexStream1iATI,
    InitVertexStream1ivATI,
    InitVertexStream1fATI,
    InitVertexStream1fvATI,
    InitVertexStream1dATI,
    InitVertexStream1dvATI,
    InitVertexStream2sATI,
    InitVertexStream2svATI,
    InitVertexStream2iATI,
    InitVertexStream2ivATI,
    InitVertexStream2fATI,
    InitVertexStream2fvATI,
    InitVertexStream2dATI,
    InitVertexStream2dvATI,
    InitVertexStream3sATI,
    InitVertexStream3svATI,
    InitVertexStream3iATI,
    InitVertexStream3ivATI,
    InitVertexStream3fATI,
    InitVertexStream3fvATI,
    InitVertexStream3dATI,
    InitVertexStream3dvATI,
    InitVertexStream4sATI,
    InitVertexStream4svATI,
    InitVertexStream4iATI,
    InitVertexStream4ivATI,
    InitVertexStream4fATI,
    InitVertexStream4fvATI,
    InitVertexStream4dATI,
    InitVertexStream4dvATI,
    InitNormalStream3bATI,
    InitNormalStream3bvATI,
    InitNormalStream3sATI,
    InitNormalStream3svATI,
    InitNormalStream3iATI,
    InitNormalStream3ivATI,
    InitNormalStream3fATI,
    InitNormalStream3fvATI,
    InitNormalStream3dATI,
    InitNormalStream3dvATI,
    InitClientActiveVertexStreamATI,
    InitVertexBlendEnviATI,
    InitVertexBlendEnvfATI,
    InitElementPointerATI,
    InitDrawElementArrayATI,
    InitDrawRangeElementArrayATI,
    InitDrawMeshArraysSUN,
    InitGenOcclusionQueriesNV,
    InitDeleteOcclusionQueriesNV,
    InitIsOcclusionQueryNV,
    InitBeginOcclusionQueryNV,
    InitEndOcclusionQueryNV,
    InitGetOcclusionQueryivNV,
    InitGetOcclusionQueryuivNV,
    InitPointParameteriNV,
    InitPointParameterivNV,
    InitActiveStencilFaceEXT,
    InitDrawBuffersATI,
    InitProgramNamedParameter4fNV,
    InitProgramNamedParameter4dNV,
    InitProgramNamedParameter4fvNV,
    InitProgramNamedParameter4dvNV,
    InitGetProgramNamedParameterfvNV,
    InitGetProgramNamedParameterdvNV,
    InitVertex2hNV,
    InitVertex2hvNV,
    InitVertex3hNV,
    InitVertex3hvNV,
    InitVertex4hNV,
    InitVertex4hvNV,
    InitNormal3hNV,
    InitNormal3hvNV,
    InitColor3hNV,
    InitColor3hvNV,
    InitColor4hNV,
    InitColor4hvNV,
    InitTexCoord1hNV,
    InitTexCoord1hvNV,
    InitTexCoord2hNV,
    InitTexCoord2hvNV,
    InitTexCoord3hNV,
    InitTexCoord3hvNV,
    InitTexCoord4hNV,
    InitTexCoord4hvNV,
    InitMultiTexCoord1hNV,
    InitMultiTexCoord1hvNV,
    InitMultiTexCoord2hNV,
    InitMultiTexCoord2hvNV,
    InitMultiTexCoord3hNV,
    InitMultiTexCoord3hvNV,
    InitMultiTexCoord4hNV,
    InitMultiTexCoord4hvNV,
    InitFogCoordhNV,
    InitFogCoordhvNV,
    InitSecondaryColor3hNV,
    InitSecondaryColor3hvNV,
    InitVertexWeighthNV,
    InitVertexWeighthvNV,
    InitVertexAttrib1hNV,
    InitVertexAttrib1hvNV,
    InitVertexAttrib2hNV,
    InitVertexAttrib2hvNV,
    InitVertexAttrib3hNV,
    InitVertexAttrib3hvNV,
    InitVertexAttrib4hNV,
    InitVertexAttrib4hvNV,
    InitVertexAttribs1hvNV,
    InitVertexAttribs2hvNV,
    InitVertexAttribs3hvNV,
    InitVertexAttribs4hvNV,
    InitPixelDataRangeNV,
    InitFlushPixelDataRangeNV,
    InitPrimitiveRestartNV,
    InitPrimitiveRestartIndexNV,
    InitMapObjectBufferATI,
    InitUnmapObjectBufferATI,
    InitStencilOpSeparateATI,
    InitStencilFuncSeparateATI,
    InitVertexAttribArrayObjectATI,
    InitGetVertexAttribArrayObjectfvATI,
    InitGetVertexAttribArrayObjectivATI,
    InitDepthBoundsEXT,
    InitBlendEquationSeparateEXT,
    InitAddSwapHintRectWIN,
    InitBindFramebufferEXT,
    InitBindRenderbufferEXT,
    InitCheckFramebufferStatusEXT,
    InitDeleteFramebuffersEXT,
    InitDeleteRenderbuffersEXT,
    InitFramebufferRenderbufferEXT,
    InitFramebufferTexture1DEXT,
    InitFramebufferTexture2DEXT,
    InitFramebufferTexture3DEXT,
    InitGenFramebuffersEXT,
    InitGenRenderbuffersEXT,
    InitGenerateMipmapEXT,
    InitGetFramebufferAttachmentParameterivEXT,
    InitGetRenderbufferParameterivEXT,
    InitIsFramebufferEXT,
    InitIsRenderbufferEXT,
    InitRenderbufferStorageEXT,
    InitProgramParameteriEXT,
    InitFramebufferTextureEXT,
    InitFramebufferTextureLayerEXT,
    InitFramebufferTextureFaceEXT,
    InitDrawBuffersARB,
    InitElementPointerAPPLE,
    InitDrawElementArrayAPPLE,
    InitDrawRangeElementArrayAPPLE,
    InitMultiDrawElementArrayAPPLE,
    InitMultiDrawRangeElementArrayAPPLE,
    InitGenFencesAPPLE,
    InitDeleteFencesAPPLE,
    InitSetFenceAPPLE,
    InitIsFenceAPPLE,
    InitTestFenceAPPLE,
    InitFinishFenceAPPLE,
    InitTestObjectAPPLE,
    InitFinishObjectAPPLE,
    InitBindVertexArrayAPPLE,
    InitDeleteVertexArraysAPPLE,
    InitGenVertexArraysAPPLE,
    InitIsVertexArrayAPPLE,
    InitVertexArrayRangeAPPLE,
    InitFlushVertexArrayRangeAPPLE,
    InitVertexArrayParameteriAPPLE,
    InitTextureRangeAPPLE,
    InitGetTexParameterPointervAPPLE,
};
