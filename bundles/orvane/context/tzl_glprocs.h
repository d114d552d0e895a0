// The entry-point table: one slot per GL entry point the bundle does not link, each
// starting at a loader that looks its entry up on the first call. Written by
// tools/make-glprocs; do not edit by hand.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "tzl_glcontext.h"

typedef void(APIENTRYP tzl_glproc_BlendColor)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
typedef void(APIENTRYP tzl_glproc_BlendEquation)(GLenum mode);
typedef void(APIENTRYP tzl_glproc_DrawRangeElements)(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                                     GLenum type, const void *indices);
typedef void(APIENTRYP tzl_glproc_ColorTable)(GLenum target, GLenum internalformat, GLsizei width,
                                              GLenum format, GLenum type, const void *table);
typedef void(APIENTRYP tzl_glproc_ColorTableParameterfv)(GLenum target, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ColorTableParameteriv)(GLenum target, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_CopyColorTable)(GLenum target, GLenum internalformat, GLint x, GLint y,
                                                  GLsizei width);
typedef void(APIENTRYP tzl_glproc_GetColorTable)(GLenum target, GLenum format, GLenum type, void *table);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameterfv)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameteriv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_ColorSubTable)(GLenum target, GLsizei start, GLsizei count, GLenum format,
                                                 GLenum type, const void *data);
typedef void(APIENTRYP tzl_glproc_CopyColorSubTable)(GLenum target, GLsizei start, GLint x, GLint y,
                                                     GLsizei width);
typedef void(APIENTRYP tzl_glproc_ConvolutionFilter1D)(GLenum target, GLenum internalformat, GLsizei width,
                                                       GLenum format, GLenum type, const void *image);
typedef void(APIENTRYP tzl_glproc_ConvolutionFilter2D)(GLenum target, GLenum internalformat, GLsizei width,
                                                       GLsizei height, GLenum format, GLenum type,
                                                       const void *image);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameterf)(GLenum target, GLenum pname, GLfloat params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameterfv)(GLenum target, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameteri)(GLenum target, GLenum pname, GLint params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameteriv)(GLenum target, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_CopyConvolutionFilter1D)(GLenum target, GLenum internalformat, GLint x,
                                                           GLint y, GLsizei width);
typedef void(APIENTRYP tzl_glproc_CopyConvolutionFilter2D)(GLenum target, GLenum internalformat, GLint x,
                                                           GLint y, GLsizei width, GLsizei height);
typedef void(APIENTRYP tzl_glproc_GetConvolutionFilter)(GLenum target, GLenum format, GLenum type,
                                                        void *image);
typedef void(APIENTRYP tzl_glproc_GetConvolutionParameterfv)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetConvolutionParameteriv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetSeparableFilter)(GLenum target, GLenum format, GLenum type, void *row,
                                                      void *column, void *span);
typedef void(APIENTRYP tzl_glproc_SeparableFilter2D)(GLenum target, GLenum internalformat, GLsizei width,
                                                     GLsizei height, GLenum format, GLenum type,
                                                     const void *row, const void *column);
typedef void(APIENTRYP tzl_glproc_GetHistogram)(GLenum target, GLboolean reset, GLenum format, GLenum type,
                                                void *values);
typedef void(APIENTRYP tzl_glproc_GetHistogramParameterfv)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetHistogramParameteriv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetMinmax)(GLenum target, GLboolean reset, GLenum format, GLenum type,
                                             void *values);
typedef void(APIENTRYP tzl_glproc_GetMinmaxParameterfv)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetMinmaxParameteriv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_Histogram)(GLenum target, GLsizei width, GLenum internalformat,
                                             GLboolean sink);
typedef void(APIENTRYP tzl_glproc_Minmax)(GLenum target, GLenum internalformat, GLboolean sink);
typedef void(APIENTRYP tzl_glproc_ResetHistogram)(GLenum target);
typedef void(APIENTRYP tzl_glproc_ResetMinmax)(GLenum target);
typedef void(APIENTRYP tzl_glproc_TexImage3D)(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                              GLsizei height, GLsizei depth, GLint border, GLenum format,
                                              GLenum type, const void *pixels);
typedef void(APIENTRYP tzl_glproc_TexSubImage3D)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                 GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                                 GLenum format, GLenum type, const void *pixels);
typedef void(APIENTRYP tzl_glproc_CopyTexSubImage3D)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                     GLint zoffset, GLint x, GLint y, GLsizei width,
                                                     GLsizei height);
typedef void(APIENTRYP tzl_glproc_ActiveTexture)(GLenum texture);
typedef void(APIENTRYP tzl_glproc_ClientActiveTexture)(GLenum texture);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1d)(GLenum target, GLdouble s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1dv)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1f)(GLenum target, GLfloat s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1fv)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1i)(GLenum target, GLint s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1iv)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1s)(GLenum target, GLshort s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1sv)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2d)(GLenum target, GLdouble s, GLdouble t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2dv)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2f)(GLenum target, GLfloat s, GLfloat t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2fv)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2i)(GLenum target, GLint s, GLint t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2iv)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2s)(GLenum target, GLshort s, GLshort t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2sv)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3d)(GLenum target, GLdouble s, GLdouble t, GLdouble r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3dv)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3f)(GLenum target, GLfloat s, GLfloat t, GLfloat r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3fv)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3i)(GLenum target, GLint s, GLint t, GLint r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3iv)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3s)(GLenum target, GLshort s, GLshort t, GLshort r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3sv)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4d)(GLenum target, GLdouble s, GLdouble t, GLdouble r,
                                                   GLdouble q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4dv)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4f)(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4fv)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4i)(GLenum target, GLint s, GLint t, GLint r, GLint q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4iv)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4s)(GLenum target, GLshort s, GLshort t, GLshort r, GLshort q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4sv)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_LoadTransposeMatrixf)(const GLfloat *m);
typedef void(APIENTRYP tzl_glproc_LoadTransposeMatrixd)(const GLdouble *m);
typedef void(APIENTRYP tzl_glproc_MultTransposeMatrixf)(const GLfloat *m);
typedef void(APIENTRYP tzl_glproc_MultTransposeMatrixd)(const GLdouble *m);
typedef void(APIENTRYP tzl_glproc_SampleCoverage)(GLfloat value, GLboolean invert);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage3D)(GLenum target, GLint level, GLenum internalformat,
                                                        GLsizei width, GLsizei height, GLsizei depth,
                                                        GLint border, GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage2D)(GLenum target, GLint level, GLenum internalformat,
                                                        GLsizei width, GLsizei height, GLint border,
                                                        GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage1D)(GLenum target, GLint level, GLenum internalformat,
                                                        GLsizei width, GLint border, GLsizei imageSize,
                                                        const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage3D)(GLenum target, GLint level, GLint xoffset,
                                                           GLint yoffset, GLint zoffset, GLsizei width,
                                                           GLsizei height, GLsizei depth, GLenum format,
                                                           GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage2D)(GLenum target, GLint level, GLint xoffset,
                                                           GLint yoffset, GLsizei width, GLsizei height,
                                                           GLenum format, GLsizei imageSize,
                                                           const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage1D)(GLenum target, GLint level, GLint xoffset,
                                                           GLsizei width, GLenum format, GLsizei imageSize,
                                                           const void *data);
typedef void(APIENTRYP tzl_glproc_GetCompressedTexImage)(GLenum target, GLint level, void *img);
typedef void(APIENTRYP tzl_glproc_BlendFuncSeparate)(GLenum sfactorRGB, GLenum dfactorRGB,
                                                     GLenum sfactorAlpha, GLenum dfactorAlpha);
typedef void(APIENTRYP tzl_glproc_FogCoordf)(GLfloat coord);
typedef void(APIENTRYP tzl_glproc_FogCoordfv)(const GLfloat *coord);
typedef void(APIENTRYP tzl_glproc_FogCoordd)(GLdouble coord);
typedef void(APIENTRYP tzl_glproc_FogCoorddv)(const GLdouble *coord);
typedef void(APIENTRYP tzl_glproc_FogCoordPointer)(GLenum type, GLsizei stride, const void *pointer);
typedef void(APIENTRYP tzl_glproc_MultiDrawArrays)(GLenum mode, const GLint *first, const GLsizei *count,
                                                   GLsizei drawcount);
typedef void(APIENTRYP tzl_glproc_MultiDrawElements)(GLenum mode, const GLsizei *count, GLenum type,
                                                     const void *const *indices, GLsizei drawcount);
typedef void(APIENTRYP tzl_glproc_PointParameterf)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PointParameterfv)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_PointParameteri)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_PointParameteriv)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3b)(GLbyte red, GLbyte green, GLbyte blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3bv)(const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3d)(GLdouble red, GLdouble green, GLdouble blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3dv)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3f)(GLfloat red, GLfloat green, GLfloat blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3fv)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3i)(GLint red, GLint green, GLint blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3iv)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3s)(GLshort red, GLshort green, GLshort blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3sv)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ub)(GLubyte red, GLubyte green, GLubyte blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ubv)(const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ui)(GLuint red, GLuint green, GLuint blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3uiv)(const GLuint *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3us)(GLushort red, GLushort green, GLushort blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3usv)(const GLushort *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColorPointer)(GLint size, GLenum type, GLsizei stride,
                                                         const void *pointer);
typedef void(APIENTRYP tzl_glproc_WindowPos2d)(GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_WindowPos2dv)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2f)(GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_WindowPos2fv)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2i)(GLint x, GLint y);
typedef void(APIENTRYP tzl_glproc_WindowPos2iv)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2s)(GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_WindowPos2sv)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3d)(GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_WindowPos3dv)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3f)(GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_WindowPos3fv)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3i)(GLint x, GLint y, GLint z);
typedef void(APIENTRYP tzl_glproc_WindowPos3iv)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3s)(GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_WindowPos3sv)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_GenQueries)(GLsizei n, GLuint *ids);
typedef void(APIENTRYP tzl_glproc_DeleteQueries)(GLsizei n, const GLuint *ids);
typedef GLboolean(APIENTRYP tzl_glproc_IsQuery)(GLuint id);
typedef void(APIENTRYP tzl_glproc_BeginQuery)(GLenum target, GLuint id);
typedef void(APIENTRYP tzl_glproc_EndQuery)(GLenum target);
typedef void(APIENTRYP tzl_glproc_GetQueryiv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetQueryObjectiv)(GLuint id, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetQueryObjectuiv)(GLuint id, GLenum pname, GLuint *params);
typedef void(APIENTRYP tzl_glproc_BindBuffer)(GLenum target, GLuint buffer);
typedef void(APIENTRYP tzl_glproc_DeleteBuffers)(GLsizei n, const GLuint *buffers);
typedef void(APIENTRYP tzl_glproc_GenBuffers)(GLsizei n, GLuint *buffers);
typedef GLboolean(APIENTRYP tzl_glproc_IsBuffer)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_BufferData)(GLenum target, GLsizeiptr size, const void *data, GLenum usage);
typedef void(APIENTRYP tzl_glproc_BufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size,
                                                 const void *data);
typedef void(APIENTRYP tzl_glproc_GetBufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size,
                                                    void *data);
typedef void *(APIENTRYP tzl_glproc_MapBuffer)(GLenum target, GLenum access);
typedef GLboolean(APIENTRYP tzl_glproc_UnmapBuffer)(GLenum target);
typedef void(APIENTRYP tzl_glproc_GetBufferParameteriv)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetBufferPointerv)(GLenum target, GLenum pname, void **params);
typedef void(APIENTRYP tzl_glproc_ActiveTextureARB)(GLenum texture);
typedef void(APIENTRYP tzl_glproc_ClientActiveTextureARB)(GLenum texture);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1dARB)(GLenum target, GLdouble s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1dvARB)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1fARB)(GLenum target, GLfloat s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1fvARB)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1iARB)(GLenum target, GLint s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1ivARB)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1sARB)(GLenum target, GLshort s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1svARB)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2dARB)(GLenum target, GLdouble s, GLdouble t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2dvARB)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2fARB)(GLenum target, GLfloat s, GLfloat t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2fvARB)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2iARB)(GLenum target, GLint s, GLint t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2ivARB)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2sARB)(GLenum target, GLshort s, GLshort t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2svARB)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3dARB)(GLenum target, GLdouble s, GLdouble t, GLdouble r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3dvARB)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3fARB)(GLenum target, GLfloat s, GLfloat t, GLfloat r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3fvARB)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3iARB)(GLenum target, GLint s, GLint t, GLint r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3ivARB)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3sARB)(GLenum target, GLshort s, GLshort t, GLshort r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3svARB)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4dARB)(GLenum target, GLdouble s, GLdouble t, GLdouble r,
                                                      GLdouble q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4dvARB)(GLenum target, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4fARB)(GLenum target, GLfloat s, GLfloat t, GLfloat r,
                                                      GLfloat q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4fvARB)(GLenum target, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4iARB)(GLenum target, GLint s, GLint t, GLint r, GLint q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4ivARB)(GLenum target, const GLint *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4sARB)(GLenum target, GLshort s, GLshort t, GLshort r,
                                                      GLshort q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4svARB)(GLenum target, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_LoadTransposeMatrixfARB)(const GLfloat *m);
typedef void(APIENTRYP tzl_glproc_LoadTransposeMatrixdARB)(const GLdouble *m);
typedef void(APIENTRYP tzl_glproc_MultTransposeMatrixfARB)(const GLfloat *m);
typedef void(APIENTRYP tzl_glproc_MultTransposeMatrixdARB)(const GLdouble *m);
typedef void(APIENTRYP tzl_glproc_SampleCoverageARB)(GLfloat value, GLboolean invert);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage3DARB)(GLenum target, GLint level, GLenum internalformat,
                                                           GLsizei width, GLsizei height, GLsizei depth,
                                                           GLint border, GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage2DARB)(GLenum target, GLint level, GLenum internalformat,
                                                           GLsizei width, GLsizei height, GLint border,
                                                           GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexImage1DARB)(GLenum target, GLint level, GLenum internalformat,
                                                           GLsizei width, GLint border, GLsizei imageSize,
                                                           const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage3DARB)(GLenum target, GLint level, GLint xoffset,
                                                              GLint yoffset, GLint zoffset, GLsizei width,
                                                              GLsizei height, GLsizei depth, GLenum format,
                                                              GLsizei imageSize, const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage2DARB)(GLenum target, GLint level, GLint xoffset,
                                                              GLint yoffset, GLsizei width, GLsizei height,
                                                              GLenum format, GLsizei imageSize,
                                                              const void *data);
typedef void(APIENTRYP tzl_glproc_CompressedTexSubImage1DARB)(GLenum target, GLint level, GLint xoffset,
                                                              GLsizei width, GLenum format, GLsizei imageSize,
                                                              const void *data);
typedef void(APIENTRYP tzl_glproc_GetCompressedTexImageARB)(GLenum target, GLint level, void *img);
typedef void(APIENTRYP tzl_glproc_PointParameterfARB)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PointParameterfvARB)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_WeightbvARB)(GLint size, const GLbyte *weights);
typedef void(APIENTRYP tzl_glproc_WeightsvARB)(GLint size, const GLshort *weights);
typedef void(APIENTRYP tzl_glproc_WeightivARB)(GLint size, const GLint *weights);
typedef void(APIENTRYP tzl_glproc_WeightfvARB)(GLint size, const GLfloat *weights);
typedef void(APIENTRYP tzl_glproc_WeightdvARB)(GLint size, const GLdouble *weights);
typedef void(APIENTRYP tzl_glproc_WeightubvARB)(GLint size, const GLubyte *weights);
typedef void(APIENTRYP tzl_glproc_WeightusvARB)(GLint size, const GLushort *weights);
typedef void(APIENTRYP tzl_glproc_WeightuivARB)(GLint size, const GLuint *weights);
typedef void(APIENTRYP tzl_glproc_WeightPointerARB)(GLint size, GLenum type, GLsizei stride,
                                                    const void *pointer);
typedef void(APIENTRYP tzl_glproc_VertexBlendARB)(GLint count);
typedef void(APIENTRYP tzl_glproc_CurrentPaletteMatrixARB)(GLint index);
typedef void(APIENTRYP tzl_glproc_MatrixIndexubvARB)(GLint size, const GLubyte *indices);
typedef void(APIENTRYP tzl_glproc_MatrixIndexusvARB)(GLint size, const GLushort *indices);
typedef void(APIENTRYP tzl_glproc_MatrixIndexuivARB)(GLint size, const GLuint *indices);
typedef void(APIENTRYP tzl_glproc_MatrixIndexPointerARB)(GLint size, GLenum type, GLsizei stride,
                                                         const void *pointer);
typedef void(APIENTRYP tzl_glproc_WindowPos2dARB)(GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_WindowPos2dvARB)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2fARB)(GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_WindowPos2fvARB)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2iARB)(GLint x, GLint y);
typedef void(APIENTRYP tzl_glproc_WindowPos2ivARB)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2sARB)(GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_WindowPos2svARB)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3dARB)(GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_WindowPos3dvARB)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3fARB)(GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_WindowPos3fvARB)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3iARB)(GLint x, GLint y, GLint z);
typedef void(APIENTRYP tzl_glproc_WindowPos3ivARB)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3sARB)(GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_WindowPos3svARB)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1dARB)(GLuint index, GLdouble x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1dvARB)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1fARB)(GLuint index, GLfloat x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1fvARB)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1sARB)(GLuint index, GLshort x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1svARB)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2dARB)(GLuint index, GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2dvARB)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2fARB)(GLuint index, GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2fvARB)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2sARB)(GLuint index, GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2svARB)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3dARB)(GLuint index, GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3dvARB)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3fARB)(GLuint index, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3fvARB)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3sARB)(GLuint index, GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3svARB)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NbvARB)(GLuint index, const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NivARB)(GLuint index, const GLint *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NsvARB)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NubARB)(GLuint index, GLubyte x, GLubyte y, GLubyte z,
                                                       GLubyte w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NubvARB)(GLuint index, const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NuivARB)(GLuint index, const GLuint *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4NusvARB)(GLuint index, const GLushort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4bvARB)(GLuint index, const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4dARB)(GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                                     GLdouble w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4dvARB)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4fARB)(GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                                     GLfloat w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4fvARB)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4ivARB)(GLuint index, const GLint *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4sARB)(GLuint index, GLshort x, GLshort y, GLshort z,
                                                     GLshort w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4svARB)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4ubvARB)(GLuint index, const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4uivARB)(GLuint index, const GLuint *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4usvARB)(GLuint index, const GLushort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribPointerARB)(GLuint index, GLint size, GLenum type,
                                                          GLboolean normalized, GLsizei stride,
                                                          const void *pointer);
typedef void(APIENTRYP tzl_glproc_EnableVertexAttribArrayARB)(GLuint index);
typedef void(APIENTRYP tzl_glproc_DisableVertexAttribArrayARB)(GLuint index);
typedef void(APIENTRYP tzl_glproc_ProgramStringARB)(GLenum target, GLenum format, GLsizei len,
                                                    const void *string);
typedef void(APIENTRYP tzl_glproc_BindProgramARB)(GLenum target, GLuint program);
typedef void(APIENTRYP tzl_glproc_DeleteProgramsARB)(GLsizei n, const GLuint *programs);
typedef void(APIENTRYP tzl_glproc_GenProgramsARB)(GLsizei n, GLuint *programs);
typedef void(APIENTRYP tzl_glproc_ProgramEnvParameter4dARB)(GLenum target, GLuint index, GLdouble x,
                                                            GLdouble y, GLdouble z, GLdouble w);
typedef void(APIENTRYP tzl_glproc_ProgramEnvParameter4dvARB)(GLenum target, GLuint index,
                                                             const GLdouble *params);
typedef void(APIENTRYP tzl_glproc_ProgramEnvParameter4fARB)(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                                            GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_ProgramEnvParameter4fvARB)(GLenum target, GLuint index,
                                                             const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ProgramLocalParameter4dARB)(GLenum target, GLuint index, GLdouble x,
                                                              GLdouble y, GLdouble z, GLdouble w);
typedef void(APIENTRYP tzl_glproc_ProgramLocalParameter4dvARB)(GLenum target, GLuint index,
                                                               const GLdouble *params);
typedef void(APIENTRYP tzl_glproc_ProgramLocalParameter4fARB)(GLenum target, GLuint index, GLfloat x,
                                                              GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_ProgramLocalParameter4fvARB)(GLenum target, GLuint index,
                                                               const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetProgramEnvParameterdvARB)(GLenum target, GLuint index, GLdouble *params);
typedef void(APIENTRYP tzl_glproc_GetProgramEnvParameterfvARB)(GLenum target, GLuint index, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetProgramLocalParameterdvARB)(GLenum target, GLuint index,
                                                                 GLdouble *params);
typedef void(APIENTRYP tzl_glproc_GetProgramLocalParameterfvARB)(GLenum target, GLuint index,
                                                                 GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetProgramivARB)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetProgramStringARB)(GLenum target, GLenum pname, void *string);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribdvARB)(GLuint index, GLenum pname, GLdouble *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribfvARB)(GLuint index, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribivARB)(GLuint index, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribPointervARB)(GLuint index, GLenum pname, void **pointer);
typedef GLboolean(APIENTRYP tzl_glproc_IsProgramARB)(GLuint program);
typedef void(APIENTRYP tzl_glproc_BindBufferARB)(GLenum target, GLuint buffer);
typedef void(APIENTRYP tzl_glproc_DeleteBuffersARB)(GLsizei n, const GLuint *buffers);
typedef void(APIENTRYP tzl_glproc_GenBuffersARB)(GLsizei n, GLuint *buffers);
typedef GLboolean(APIENTRYP tzl_glproc_IsBufferARB)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_BufferDataARB)(GLenum target, GLsizeiptrARB size, const void *data,
                                                 GLenum usage);
typedef void(APIENTRYP tzl_glproc_BufferSubDataARB)(GLenum target, GLintptrARB offset, GLsizeiptrARB size,
                                                    const void *data);
typedef void(APIENTRYP tzl_glproc_GetBufferSubDataARB)(GLenum target, GLintptrARB offset, GLsizeiptrARB size,
                                                       void *data);
typedef void *(APIENTRYP tzl_glproc_MapBufferARB)(GLenum target, GLenum access);
typedef GLboolean(APIENTRYP tzl_glproc_UnmapBufferARB)(GLenum target);
typedef void(APIENTRYP tzl_glproc_GetBufferParameterivARB)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetBufferPointervARB)(GLenum target, GLenum pname, void **params);
typedef void(APIENTRYP tzl_glproc_GenQueriesARB)(GLsizei n, GLuint *ids);
typedef void(APIENTRYP tzl_glproc_DeleteQueriesARB)(GLsizei n, const GLuint *ids);
typedef GLboolean(APIENTRYP tzl_glproc_IsQueryARB)(GLuint id);
typedef void(APIENTRYP tzl_glproc_BeginQueryARB)(GLenum target, GLuint id);
typedef void(APIENTRYP tzl_glproc_EndQueryARB)(GLenum target);
typedef void(APIENTRYP tzl_glproc_GetQueryivARB)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetQueryObjectivARB)(GLuint id, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetQueryObjectuivARB)(GLuint id, GLenum pname, GLuint *params);
typedef void(APIENTRYP tzl_glproc_DeleteObjectARB)(GLhandleARB obj);
typedef GLhandleARB(APIENTRYP tzl_glproc_GetHandleARB)(GLenum pname);
typedef void(APIENTRYP tzl_glproc_DetachObjectARB)(GLhandleARB containerObj, GLhandleARB attachedObj);
typedef GLhandleARB(APIENTRYP tzl_glproc_CreateShaderObjectARB)(GLenum shaderType);
typedef void(APIENTRYP tzl_glproc_ShaderSourceARB)(GLhandleARB shaderObj, GLsizei count,
                                                   const GLcharARB **string, const GLint *length);
typedef void(APIENTRYP tzl_glproc_CompileShaderARB)(GLhandleARB shaderObj);
typedef GLhandleARB(APIENTRYP tzl_glproc_CreateProgramObjectARB)(void);
typedef void(APIENTRYP tzl_glproc_AttachObjectARB)(GLhandleARB containerObj, GLhandleARB obj);
typedef void(APIENTRYP tzl_glproc_LinkProgramARB)(GLhandleARB programObj);
typedef void(APIENTRYP tzl_glproc_UseProgramObjectARB)(GLhandleARB programObj);
typedef void(APIENTRYP tzl_glproc_ValidateProgramARB)(GLhandleARB programObj);
typedef void(APIENTRYP tzl_glproc_Uniform1fARB)(GLint location, GLfloat v0);
typedef void(APIENTRYP tzl_glproc_Uniform2fARB)(GLint location, GLfloat v0, GLfloat v1);
typedef void(APIENTRYP tzl_glproc_Uniform3fARB)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2);
typedef void(APIENTRYP tzl_glproc_Uniform4fARB)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2,
                                                GLfloat v3);
typedef void(APIENTRYP tzl_glproc_Uniform1iARB)(GLint location, GLint v0);
typedef void(APIENTRYP tzl_glproc_Uniform2iARB)(GLint location, GLint v0, GLint v1);
typedef void(APIENTRYP tzl_glproc_Uniform3iARB)(GLint location, GLint v0, GLint v1, GLint v2);
typedef void(APIENTRYP tzl_glproc_Uniform4iARB)(GLint location, GLint v0, GLint v1, GLint v2, GLint v3);
typedef void(APIENTRYP tzl_glproc_Uniform1fvARB)(GLint location, GLsizei count, const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_Uniform2fvARB)(GLint location, GLsizei count, const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_Uniform3fvARB)(GLint location, GLsizei count, const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_Uniform4fvARB)(GLint location, GLsizei count, const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_Uniform1ivARB)(GLint location, GLsizei count, const GLint *value);
typedef void(APIENTRYP tzl_glproc_Uniform2ivARB)(GLint location, GLsizei count, const GLint *value);
typedef void(APIENTRYP tzl_glproc_Uniform3ivARB)(GLint location, GLsizei count, const GLint *value);
typedef void(APIENTRYP tzl_glproc_Uniform4ivARB)(GLint location, GLsizei count, const GLint *value);
typedef void(APIENTRYP tzl_glproc_UniformMatrix2fvARB)(GLint location, GLsizei count, GLboolean transpose,
                                                       const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_UniformMatrix3fvARB)(GLint location, GLsizei count, GLboolean transpose,
                                                       const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_UniformMatrix4fvARB)(GLint location, GLsizei count, GLboolean transpose,
                                                       const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_GetObjectParameterfvARB)(GLhandleARB obj, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetObjectParameterivARB)(GLhandleARB obj, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetInfoLogARB)(GLhandleARB obj, GLsizei maxLength, GLsizei *length,
                                                 GLcharARB *infoLog);
typedef void(APIENTRYP tzl_glproc_GetAttachedObjectsARB)(GLhandleARB containerObj, GLsizei maxCount,
                                                         GLsizei *count, GLhandleARB *obj);
typedef GLint(APIENTRYP tzl_glproc_GetUniformLocationARB)(GLhandleARB programObj, const GLcharARB *name);
typedef void(APIENTRYP tzl_glproc_GetActiveUniformARB)(GLhandleARB programObj, GLuint index,
                                                       GLsizei maxLength, GLsizei *length, GLint *size,
                                                       GLenum *type, GLcharARB *name);
typedef void(APIENTRYP tzl_glproc_GetUniformfvARB)(GLhandleARB programObj, GLint location, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetUniformivARB)(GLhandleARB programObj, GLint location, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetShaderSourceARB)(GLhandleARB obj, GLsizei maxLength, GLsizei *length,
                                                      GLcharARB *source);
typedef void(APIENTRYP tzl_glproc_BindAttribLocationARB)(GLhandleARB programObj, GLuint index,
                                                         const GLcharARB *name);
typedef void(APIENTRYP tzl_glproc_GetActiveAttribARB)(GLhandleARB programObj, GLuint index, GLsizei maxLength,
                                                      GLsizei *length, GLint *size, GLenum *type,
                                                      GLcharARB *name);
typedef GLint(APIENTRYP tzl_glproc_GetAttribLocationARB)(GLhandleARB programObj, const GLcharARB *name);
typedef void(APIENTRYP tzl_glproc_BlendColorEXT)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
typedef void(APIENTRYP tzl_glproc_PolygonOffsetEXT)(GLfloat factor, GLfloat bias);
typedef void(APIENTRYP tzl_glproc_TexImage3DEXT)(GLenum target, GLint level, GLenum internalformat,
                                                 GLsizei width, GLsizei height, GLsizei depth, GLint border,
                                                 GLenum format, GLenum type, const void *pixels);
typedef void(APIENTRYP tzl_glproc_TexSubImage3DEXT)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                    GLint zoffset, GLsizei width, GLsizei height,
                                                    GLsizei depth, GLenum format, GLenum type,
                                                    const void *pixels);
typedef void(APIENTRYP tzl_glproc_GetTexFilterFuncSGIS)(GLenum target, GLenum filter, GLfloat *weights);
typedef void(APIENTRYP tzl_glproc_TexFilterFuncSGIS)(GLenum target, GLenum filter, GLsizei n,
                                                     const GLfloat *weights);
typedef void(APIENTRYP tzl_glproc_TexSubImage1DEXT)(GLenum target, GLint level, GLint xoffset, GLsizei width,
                                                    GLenum format, GLenum type, const void *pixels);
typedef void(APIENTRYP tzl_glproc_TexSubImage2DEXT)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                    GLsizei width, GLsizei height, GLenum format, GLenum type,
                                                    const void *pixels);
typedef void(APIENTRYP tzl_glproc_CopyTexImage1DEXT)(GLenum target, GLint level, GLenum internalformat,
                                                     GLint x, GLint y, GLsizei width, GLint border);
typedef void(APIENTRYP tzl_glproc_CopyTexImage2DEXT)(GLenum target, GLint level, GLenum internalformat,
                                                     GLint x, GLint y, GLsizei width, GLsizei height,
                                                     GLint border);
typedef void(APIENTRYP tzl_glproc_CopyTexSubImage1DEXT)(GLenum target, GLint level, GLint xoffset, GLint x,
                                                        GLint y, GLsizei width);
typedef void(APIENTRYP tzl_glproc_CopyTexSubImage2DEXT)(GLenum target, GLint level, GLint xoffset,
                                                        GLint yoffset, GLint x, GLint y, GLsizei width,
                                                        GLsizei height);
typedef void(APIENTRYP tzl_glproc_CopyTexSubImage3DEXT)(GLenum target, GLint level, GLint xoffset,
                                                        GLint yoffset, GLint zoffset, GLint x, GLint y,
                                                        GLsizei width, GLsizei height);
typedef void(APIENTRYP tzl_glproc_GetHistogramEXT)(GLenum target, GLboolean reset, GLenum format, GLenum type,
                                                   void *values);
typedef void(APIENTRYP tzl_glproc_GetHistogramParameterfvEXT)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetHistogramParameterivEXT)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetMinmaxEXT)(GLenum target, GLboolean reset, GLenum format, GLenum type,
                                                void *values);
typedef void(APIENTRYP tzl_glproc_GetMinmaxParameterfvEXT)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetMinmaxParameterivEXT)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_HistogramEXT)(GLenum target, GLsizei width, GLenum internalformat,
                                                GLboolean sink);
typedef void(APIENTRYP tzl_glproc_MinmaxEXT)(GLenum target, GLenum internalformat, GLboolean sink);
typedef void(APIENTRYP tzl_glproc_ResetHistogramEXT)(GLenum target);
typedef void(APIENTRYP tzl_glproc_ResetMinmaxEXT)(GLenum target);
typedef void(APIENTRYP tzl_glproc_ConvolutionFilter1DEXT)(GLenum target, GLenum internalformat, GLsizei width,
                                                          GLenum format, GLenum type, const void *image);
typedef void(APIENTRYP tzl_glproc_ConvolutionFilter2DEXT)(GLenum target, GLenum internalformat, GLsizei width,
                                                          GLsizei height, GLenum format, GLenum type,
                                                          const void *image);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameterfEXT)(GLenum target, GLenum pname, GLfloat params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameterfvEXT)(GLenum target, GLenum pname,
                                                             const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameteriEXT)(GLenum target, GLenum pname, GLint params);
typedef void(APIENTRYP tzl_glproc_ConvolutionParameterivEXT)(GLenum target, GLenum pname,
                                                             const GLint *params);
typedef void(APIENTRYP tzl_glproc_CopyConvolutionFilter1DEXT)(GLenum target, GLenum internalformat, GLint x,
                                                              GLint y, GLsizei width);
typedef void(APIENTRYP tzl_glproc_CopyConvolutionFilter2DEXT)(GLenum target, GLenum internalformat, GLint x,
                                                              GLint y, GLsizei width, GLsizei height);
typedef void(APIENTRYP tzl_glproc_GetConvolutionFilterEXT)(GLenum target, GLenum format, GLenum type,
                                                           void *image);
typedef void(APIENTRYP tzl_glproc_GetConvolutionParameterfvEXT)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetConvolutionParameterivEXT)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetSeparableFilterEXT)(GLenum target, GLenum format, GLenum type, void *row,
                                                         void *column, void *span);
typedef void(APIENTRYP tzl_glproc_SeparableFilter2DEXT)(GLenum target, GLenum internalformat, GLsizei width,
                                                        GLsizei height, GLenum format, GLenum type,
                                                        const void *row, const void *column);
typedef void(APIENTRYP tzl_glproc_ColorTableSGI)(GLenum target, GLenum internalformat, GLsizei width,
                                                 GLenum format, GLenum type, const void *table);
typedef void(APIENTRYP tzl_glproc_ColorTableParameterfvSGI)(GLenum target, GLenum pname,
                                                            const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ColorTableParameterivSGI)(GLenum target, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_CopyColorTableSGI)(GLenum target, GLenum internalformat, GLint x, GLint y,
                                                     GLsizei width);
typedef void(APIENTRYP tzl_glproc_GetColorTableSGI)(GLenum target, GLenum format, GLenum type, void *table);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameterfvSGI)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameterivSGI)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_PixelTexGenSGIX)(GLenum mode);
typedef void(APIENTRYP tzl_glproc_PixelTexGenParameteriSGIS)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_PixelTexGenParameterivSGIS)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_PixelTexGenParameterfSGIS)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PixelTexGenParameterfvSGIS)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetPixelTexGenParameterivSGIS)(GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetPixelTexGenParameterfvSGIS)(GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_TexImage4DSGIS)(GLenum target, GLint level, GLenum internalformat,
                                                  GLsizei width, GLsizei height, GLsizei depth,
                                                  GLsizei size4d, GLint border, GLenum format, GLenum type,
                                                  const void *pixels);
typedef void(APIENTRYP tzl_glproc_TexSubImage4DSGIS)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                     GLint zoffset, GLint woffset, GLsizei width,
                                                     GLsizei height, GLsizei depth, GLsizei size4d,
                                                     GLenum format, GLenum type, const void *pixels);
typedef GLboolean(APIENTRYP tzl_glproc_AreTexturesResidentEXT)(GLsizei n, const GLuint *textures,
                                                               GLboolean *residences);
typedef void(APIENTRYP tzl_glproc_BindTextureEXT)(GLenum target, GLuint texture);
typedef void(APIENTRYP tzl_glproc_DeleteTexturesEXT)(GLsizei n, const GLuint *textures);
typedef void(APIENTRYP tzl_glproc_GenTexturesEXT)(GLsizei n, GLuint *textures);
typedef GLboolean(APIENTRYP tzl_glproc_IsTextureEXT)(GLuint texture);
typedef void(APIENTRYP tzl_glproc_PrioritizeTexturesEXT)(GLsizei n, const GLuint *textures,
                                                         const GLclampf *priorities);
typedef void(APIENTRYP tzl_glproc_DetailTexFuncSGIS)(GLenum target, GLsizei n, const GLfloat *points);
typedef void(APIENTRYP tzl_glproc_GetDetailTexFuncSGIS)(GLenum target, GLfloat *points);
typedef void(APIENTRYP tzl_glproc_SharpenTexFuncSGIS)(GLenum target, GLsizei n, const GLfloat *points);
typedef void(APIENTRYP tzl_glproc_GetSharpenTexFuncSGIS)(GLenum target, GLfloat *points);
typedef void(APIENTRYP tzl_glproc_SampleMaskSGIS)(GLclampf value, GLboolean invert);
typedef void(APIENTRYP tzl_glproc_SamplePatternSGIS)(GLenum pattern);
typedef void(APIENTRYP tzl_glproc_ArrayElementEXT)(GLint i);
typedef void(APIENTRYP tzl_glproc_ColorPointerEXT)(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                                   const void *pointer);
typedef void(APIENTRYP tzl_glproc_DrawArraysEXT)(GLenum mode, GLint first, GLsizei count);
typedef void(APIENTRYP tzl_glproc_EdgeFlagPointerEXT)(GLsizei stride, GLsizei count,
                                                      const GLboolean *pointer);
typedef void(APIENTRYP tzl_glproc_GetPointervEXT)(GLenum pname, void **params);
typedef void(APIENTRYP tzl_glproc_IndexPointerEXT)(GLenum type, GLsizei stride, GLsizei count,
                                                   const void *pointer);
typedef void(APIENTRYP tzl_glproc_NormalPointerEXT)(GLenum type, GLsizei stride, GLsizei count,
                                                    const void *pointer);
typedef void(APIENTRYP tzl_glproc_TexCoordPointerEXT)(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                                      const void *pointer);
typedef void(APIENTRYP tzl_glproc_VertexPointerEXT)(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                                    const void *pointer);
typedef void(APIENTRYP tzl_glproc_BlendEquationEXT)(GLenum mode);
typedef void(APIENTRYP tzl_glproc_SpriteParameterfSGIX)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_SpriteParameterfvSGIX)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_SpriteParameteriSGIX)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_SpriteParameterivSGIX)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_PointParameterfEXT)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PointParameterfvEXT)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_PointParameterfSGIS)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PointParameterfvSGIS)(GLenum pname, const GLfloat *params);
typedef GLint(APIENTRYP tzl_glproc_GetInstrumentsSGIX)(void);
typedef void(APIENTRYP tzl_glproc_InstrumentsBufferSGIX)(GLsizei size, GLint *buffer);
typedef GLint(APIENTRYP tzl_glproc_PollInstrumentsSGIX)(GLint *marker_p);
typedef void(APIENTRYP tzl_glproc_ReadInstrumentsSGIX)(GLint marker);
typedef void(APIENTRYP tzl_glproc_StartInstrumentsSGIX)(void);
typedef void(APIENTRYP tzl_glproc_StopInstrumentsSGIX)(GLint marker);
typedef void(APIENTRYP tzl_glproc_FrameZoomSGIX)(GLint factor);
typedef void(APIENTRYP tzl_glproc_TagSampleBufferSGIX)(void);
typedef void(APIENTRYP tzl_glproc_DeformationMap3dSGIX)(GLenum target, GLdouble u1, GLdouble u2,
                                                        GLint ustride, GLint uorder, GLdouble v1, GLdouble v2,
                                                        GLint vstride, GLint vorder, GLdouble w1, GLdouble w2,
                                                        GLint wstride, GLint worder, const GLdouble *points);
typedef void(APIENTRYP tzl_glproc_DeformationMap3fSGIX)(GLenum target, GLfloat u1, GLfloat u2, GLint ustride,
                                                        GLint uorder, GLfloat v1, GLfloat v2, GLint vstride,
                                                        GLint vorder, GLfloat w1, GLfloat w2, GLint wstride,
                                                        GLint worder, const GLfloat *points);
typedef void(APIENTRYP tzl_glproc_DeformSGIX)(GLbitfield mask);
typedef void(APIENTRYP tzl_glproc_LoadIdentityDeformationMapSGIX)(GLbitfield mask);
typedef void(APIENTRYP tzl_glproc_ReferencePlaneSGIX)(const GLdouble *equation);
typedef void(APIENTRYP tzl_glproc_FlushRasterSGIX)(void);
typedef void(APIENTRYP tzl_glproc_FogFuncSGIS)(GLsizei n, const GLfloat *points);
typedef void(APIENTRYP tzl_glproc_GetFogFuncSGIS)(GLfloat *points);
typedef void(APIENTRYP tzl_glproc_ImageTransformParameteriHP)(GLenum target, GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_ImageTransformParameterfHP)(GLenum target, GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_ImageTransformParameterivHP)(GLenum target, GLenum pname,
                                                               const GLint *params);
typedef void(APIENTRYP tzl_glproc_ImageTransformParameterfvHP)(GLenum target, GLenum pname,
                                                               const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetImageTransformParameterivHP)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetImageTransformParameterfvHP)(GLenum target, GLenum pname,
                                                                  GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ColorSubTableEXT)(GLenum target, GLsizei start, GLsizei count,
                                                    GLenum format, GLenum type, const void *data);
typedef void(APIENTRYP tzl_glproc_CopyColorSubTableEXT)(GLenum target, GLsizei start, GLint x, GLint y,
                                                        GLsizei width);
typedef void(APIENTRYP tzl_glproc_HintPGI)(GLenum target, GLint mode);
typedef void(APIENTRYP tzl_glproc_ColorTableEXT)(GLenum target, GLenum internalFormat, GLsizei width,
                                                 GLenum format, GLenum type, const void *table);
typedef void(APIENTRYP tzl_glproc_GetColorTableEXT)(GLenum target, GLenum format, GLenum type, void *data);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameterivEXT)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetColorTableParameterfvEXT)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetListParameterfvSGIX)(GLuint list, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetListParameterivSGIX)(GLuint list, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_ListParameterfSGIX)(GLuint list, GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_ListParameterfvSGIX)(GLuint list, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_ListParameteriSGIX)(GLuint list, GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_ListParameterivSGIX)(GLuint list, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_IndexMaterialEXT)(GLenum face, GLenum mode);
typedef void(APIENTRYP tzl_glproc_IndexFuncEXT)(GLenum func, GLclampf ref);
typedef void(APIENTRYP tzl_glproc_LockArraysEXT)(GLint first, GLsizei count);
typedef void(APIENTRYP tzl_glproc_UnlockArraysEXT)(void);
typedef void(APIENTRYP tzl_glproc_CullParameterdvEXT)(GLenum pname, GLdouble *params);
typedef void(APIENTRYP tzl_glproc_CullParameterfvEXT)(GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_FragmentColorMaterialSGIX)(GLenum face, GLenum mode);
typedef void(APIENTRYP tzl_glproc_FragmentLightfSGIX)(GLenum light, GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_FragmentLightfvSGIX)(GLenum light, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_FragmentLightiSGIX)(GLenum light, GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_FragmentLightivSGIX)(GLenum light, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_FragmentLightModelfSGIX)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_FragmentLightModelfvSGIX)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_FragmentLightModeliSGIX)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_FragmentLightModelivSGIX)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_FragmentMaterialfSGIX)(GLenum face, GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_FragmentMaterialfvSGIX)(GLenum face, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_FragmentMaterialiSGIX)(GLenum face, GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_FragmentMaterialivSGIX)(GLenum face, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_GetFragmentLightfvSGIX)(GLenum light, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetFragmentLightivSGIX)(GLenum light, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetFragmentMaterialfvSGIX)(GLenum face, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetFragmentMaterialivSGIX)(GLenum face, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_LightEnviSGIX)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_DrawRangeElementsEXT)(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                                        GLenum type, const void *indices);
typedef void(APIENTRYP tzl_glproc_ApplyTextureEXT)(GLenum mode);
typedef void(APIENTRYP tzl_glproc_TextureLightEXT)(GLenum pname);
typedef void(APIENTRYP tzl_glproc_TextureMaterialEXT)(GLenum face, GLenum mode);
typedef void(APIENTRYP tzl_glproc_AsyncMarkerSGIX)(GLuint marker);
typedef GLint(APIENTRYP tzl_glproc_FinishAsyncSGIX)(GLuint *markerp);
typedef GLint(APIENTRYP tzl_glproc_PollAsyncSGIX)(GLuint *markerp);
typedef GLuint(APIENTRYP tzl_glproc_GenAsyncMarkersSGIX)(GLsizei range);
typedef void(APIENTRYP tzl_glproc_DeleteAsyncMarkersSGIX)(GLuint marker, GLsizei range);
typedef GLboolean(APIENTRYP tzl_glproc_IsAsyncMarkerSGIX)(GLuint marker);
typedef void(APIENTRYP tzl_glproc_VertexPointervINTEL)(GLint size, GLenum type, const void **pointer);
typedef void(APIENTRYP tzl_glproc_NormalPointervINTEL)(GLenum type, const void **pointer);
typedef void(APIENTRYP tzl_glproc_ColorPointervINTEL)(GLint size, GLenum type, const void **pointer);
typedef void(APIENTRYP tzl_glproc_TexCoordPointervINTEL)(GLint size, GLenum type, const void **pointer);
typedef void(APIENTRYP tzl_glproc_PixelTransformParameteriEXT)(GLenum target, GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_PixelTransformParameterfEXT)(GLenum target, GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_PixelTransformParameterivEXT)(GLenum target, GLenum pname,
                                                                const GLint *params);
typedef void(APIENTRYP tzl_glproc_PixelTransformParameterfvEXT)(GLenum target, GLenum pname,
                                                                const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3bEXT)(GLbyte red, GLbyte green, GLbyte blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3bvEXT)(const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3dEXT)(GLdouble red, GLdouble green, GLdouble blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3dvEXT)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3fEXT)(GLfloat red, GLfloat green, GLfloat blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3fvEXT)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3iEXT)(GLint red, GLint green, GLint blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ivEXT)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3sEXT)(GLshort red, GLshort green, GLshort blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3svEXT)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ubEXT)(GLubyte red, GLubyte green, GLubyte blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3ubvEXT)(const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3uiEXT)(GLuint red, GLuint green, GLuint blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3uivEXT)(const GLuint *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3usEXT)(GLushort red, GLushort green, GLushort blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3usvEXT)(const GLushort *v);
typedef void(APIENTRYP tzl_glproc_SecondaryColorPointerEXT)(GLint size, GLenum type, GLsizei stride,
                                                            const void *pointer);
typedef void(APIENTRYP tzl_glproc_TextureNormalEXT)(GLenum mode);
typedef void(APIENTRYP tzl_glproc_MultiDrawArraysEXT)(GLenum mode, const GLint *first, const GLsizei *count,
                                                      GLsizei primcount);
typedef void(APIENTRYP tzl_glproc_MultiDrawElementsEXT)(GLenum mode, const GLsizei *count, GLenum type,
                                                        const void *const *indices, GLsizei primcount);
typedef void(APIENTRYP tzl_glproc_FogCoordfEXT)(GLfloat coord);
typedef void(APIENTRYP tzl_glproc_FogCoordfvEXT)(const GLfloat *coord);
typedef void(APIENTRYP tzl_glproc_FogCoorddEXT)(GLdouble coord);
typedef void(APIENTRYP tzl_glproc_FogCoorddvEXT)(const GLdouble *coord);
typedef void(APIENTRYP tzl_glproc_FogCoordPointerEXT)(GLenum type, GLsizei stride, const void *pointer);
typedef void(APIENTRYP tzl_glproc_Tangent3bEXT)(GLbyte tx, GLbyte ty, GLbyte tz);
typedef void(APIENTRYP tzl_glproc_Tangent3bvEXT)(const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_Tangent3dEXT)(GLdouble tx, GLdouble ty, GLdouble tz);
typedef void(APIENTRYP tzl_glproc_Tangent3dvEXT)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_Tangent3fEXT)(GLfloat tx, GLfloat ty, GLfloat tz);
typedef void(APIENTRYP tzl_glproc_Tangent3fvEXT)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Tangent3iEXT)(GLint tx, GLint ty, GLint tz);
typedef void(APIENTRYP tzl_glproc_Tangent3ivEXT)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_Tangent3sEXT)(GLshort tx, GLshort ty, GLshort tz);
typedef void(APIENTRYP tzl_glproc_Tangent3svEXT)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_Binormal3bEXT)(GLbyte bx, GLbyte by, GLbyte bz);
typedef void(APIENTRYP tzl_glproc_Binormal3bvEXT)(const GLbyte *v);
typedef void(APIENTRYP tzl_glproc_Binormal3dEXT)(GLdouble bx, GLdouble by, GLdouble bz);
typedef void(APIENTRYP tzl_glproc_Binormal3dvEXT)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_Binormal3fEXT)(GLfloat bx, GLfloat by, GLfloat bz);
typedef void(APIENTRYP tzl_glproc_Binormal3fvEXT)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Binormal3iEXT)(GLint bx, GLint by, GLint bz);
typedef void(APIENTRYP tzl_glproc_Binormal3ivEXT)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_Binormal3sEXT)(GLshort bx, GLshort by, GLshort bz);
typedef void(APIENTRYP tzl_glproc_Binormal3svEXT)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_TangentPointerEXT)(GLenum type, GLsizei stride, const void *pointer);
typedef void(APIENTRYP tzl_glproc_BinormalPointerEXT)(GLenum type, GLsizei stride, const void *pointer);
typedef void(APIENTRYP tzl_glproc_FinishTextureSUNX)(void);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactorbSUN)(GLbyte factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactorsSUN)(GLshort factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactoriSUN)(GLint factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactorfSUN)(GLfloat factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactordSUN)(GLdouble factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactorubSUN)(GLubyte factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactorusSUN)(GLushort factor);
typedef void(APIENTRYP tzl_glproc_GlobalAlphaFactoruiSUN)(GLuint factor);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiSUN)(GLuint code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeusSUN)(GLushort code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeubSUN)(GLubyte code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuivSUN)(const GLuint *code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeusvSUN)(const GLushort *code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeubvSUN)(const GLubyte *code);
typedef void(APIENTRYP tzl_glproc_ReplacementCodePointerSUN)(GLenum type, GLsizei stride,
                                                             const void **pointer);
typedef void(APIENTRYP tzl_glproc_Color4ubVertex2fSUN)(GLubyte r, GLubyte g, GLubyte b, GLubyte a, GLfloat x,
                                                       GLfloat y);
typedef void(APIENTRYP tzl_glproc_Color4ubVertex2fvSUN)(const GLubyte *c, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Color4ubVertex3fSUN)(GLubyte r, GLubyte g, GLubyte b, GLubyte a, GLfloat x,
                                                       GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_Color4ubVertex3fvSUN)(const GLubyte *c, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Color3fVertex3fSUN)(GLfloat r, GLfloat g, GLfloat b, GLfloat x, GLfloat y,
                                                      GLfloat z);
typedef void(APIENTRYP tzl_glproc_Color3fVertex3fvSUN)(const GLfloat *c, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Normal3fVertex3fSUN)(GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x,
                                                       GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_Normal3fVertex3fvSUN)(const GLfloat *n, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_Color4fNormal3fVertex3fSUN)(GLfloat r, GLfloat g, GLfloat b, GLfloat a,
                                                              GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x,
                                                              GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_Color4fNormal3fVertex3fvSUN)(const GLfloat *c, const GLfloat *n,
                                                               const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2fVertex3fSUN)(GLfloat s, GLfloat t, GLfloat x, GLfloat y,
                                                         GLfloat z);
typedef void(APIENTRYP tzl_glproc_TexCoord2fVertex3fvSUN)(const GLfloat *tc, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord4fVertex4fSUN)(GLfloat s, GLfloat t, GLfloat p, GLfloat q,
                                                         GLfloat x, GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_TexCoord4fVertex4fvSUN)(const GLfloat *tc, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor4ubVertex3fSUN)(GLfloat s, GLfloat t, GLubyte r, GLubyte g,
                                                                 GLubyte b, GLubyte a, GLfloat x, GLfloat y,
                                                                 GLfloat z);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor4ubVertex3fvSUN)(const GLfloat *tc, const GLubyte *c,
                                                                  const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor3fVertex3fSUN)(GLfloat s, GLfloat t, GLfloat r, GLfloat g,
                                                                GLfloat b, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor3fVertex3fvSUN)(const GLfloat *tc, const GLfloat *c,
                                                                 const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2fNormal3fVertex3fSUN)(GLfloat s, GLfloat t, GLfloat nx, GLfloat ny,
                                                                 GLfloat nz, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_TexCoord2fNormal3fVertex3fvSUN)(const GLfloat *tc, const GLfloat *n,
                                                                  const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor4fNormal3fVertex3fSUN)(GLfloat s, GLfloat t, GLfloat r,
                                                                        GLfloat g, GLfloat b, GLfloat a,
                                                                        GLfloat nx, GLfloat ny, GLfloat nz,
                                                                        GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_TexCoord2fColor4fNormal3fVertex3fvSUN)(const GLfloat *tc, const GLfloat *c,
                                                                         const GLfloat *n, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_TexCoord4fColor4fNormal3fVertex4fSUN)(GLfloat s, GLfloat t, GLfloat p,
                                                                        GLfloat q, GLfloat r, GLfloat g,
                                                                        GLfloat b, GLfloat a, GLfloat nx,
                                                                        GLfloat ny, GLfloat nz, GLfloat x,
                                                                        GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_TexCoord4fColor4fNormal3fVertex4fvSUN)(const GLfloat *tc, const GLfloat *c,
                                                                         const GLfloat *n, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiVertex3fSUN)(GLuint rc, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiVertex3fvSUN)(const GLuint *rc, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor4ubVertex3fSUN)(GLuint rc, GLubyte r, GLubyte g,
                                                                        GLubyte b, GLubyte a, GLfloat x,
                                                                        GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor4ubVertex3fvSUN)(const GLuint *rc, const GLubyte *c,
                                                                         const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor3fVertex3fSUN)(GLuint rc, GLfloat r, GLfloat g,
                                                                       GLfloat b, GLfloat x, GLfloat y,
                                                                       GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor3fVertex3fvSUN)(const GLuint *rc, const GLfloat *c,
                                                                        const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiNormal3fVertex3fSUN)(GLuint rc, GLfloat nx, GLfloat ny,
                                                                        GLfloat nz, GLfloat x, GLfloat y,
                                                                        GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiNormal3fVertex3fvSUN)(const GLuint *rc, const GLfloat *n,
                                                                         const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor4fNormal3fVertex3fSUN)(
    GLuint rc, GLfloat r, GLfloat g, GLfloat b, GLfloat a, GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x,
    GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiColor4fNormal3fVertex3fvSUN)(const GLuint *rc,
                                                                                const GLfloat *c,
                                                                                const GLfloat *n,
                                                                                const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fVertex3fSUN)(GLuint rc, GLfloat s, GLfloat t,
                                                                          GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fVertex3fvSUN)(const GLuint *rc,
                                                                           const GLfloat *tc,
                                                                           const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fNormal3fVertex3fSUN)(
    GLuint rc, GLfloat s, GLfloat t, GLfloat nx, GLfloat ny, GLfloat nz, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN)(const GLuint *rc,
                                                                                   const GLfloat *tc,
                                                                                   const GLfloat *n,
                                                                                   const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN)(
    GLuint rc, GLfloat s, GLfloat t, GLfloat r, GLfloat g, GLfloat b, GLfloat a, GLfloat nx, GLfloat ny,
    GLfloat nz, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN)(
    const GLuint *rc, const GLfloat *tc, const GLfloat *c, const GLfloat *n, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_BlendFuncSeparateEXT)(GLenum sfactorRGB, GLenum dfactorRGB,
                                                        GLenum sfactorAlpha, GLenum dfactorAlpha);
typedef void(APIENTRYP tzl_glproc_BlendFuncSeparateINGR)(GLenum sfactorRGB, GLenum dfactorRGB,
                                                         GLenum sfactorAlpha, GLenum dfactorAlpha);
typedef void(APIENTRYP tzl_glproc_VertexWeightfEXT)(GLfloat weight);
typedef void(APIENTRYP tzl_glproc_VertexWeightfvEXT)(const GLfloat *weight);
typedef void(APIENTRYP tzl_glproc_VertexWeightPointerEXT)(GLint size, GLenum type, GLsizei stride,
                                                          const void *pointer);
typedef void(APIENTRYP tzl_glproc_FlushVertexArrayRangeNV)(void);
typedef void(APIENTRYP tzl_glproc_VertexArrayRangeNV)(GLsizei length, const void *pointer);
typedef void(APIENTRYP tzl_glproc_CombinerParameterfvNV)(GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_CombinerParameterfNV)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_CombinerParameterivNV)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_CombinerParameteriNV)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_CombinerInputNV)(GLenum stage, GLenum portion, GLenum variable,
                                                   GLenum input, GLenum mapping, GLenum componentUsage);
typedef void(APIENTRYP tzl_glproc_CombinerOutputNV)(GLenum stage, GLenum portion, GLenum abOutput,
                                                    GLenum cdOutput, GLenum sumOutput, GLenum scale,
                                                    GLenum bias, GLboolean abDotProduct,
                                                    GLboolean cdDotProduct, GLboolean muxSum);
typedef void(APIENTRYP tzl_glproc_FinalCombinerInputNV)(GLenum variable, GLenum input, GLenum mapping,
                                                        GLenum componentUsage);
typedef void(APIENTRYP tzl_glproc_GetCombinerInputParameterfvNV)(GLenum stage, GLenum portion,
                                                                 GLenum variable, GLenum pname,
                                                                 GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetCombinerInputParameterivNV)(GLenum stage, GLenum portion,
                                                                 GLenum variable, GLenum pname,
                                                                 GLint *params);
typedef void(APIENTRYP tzl_glproc_GetCombinerOutputParameterfvNV)(GLenum stage, GLenum portion, GLenum pname,
                                                                  GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetCombinerOutputParameterivNV)(GLenum stage, GLenum portion, GLenum pname,
                                                                  GLint *params);
typedef void(APIENTRYP tzl_glproc_GetFinalCombinerInputParameterfvNV)(GLenum variable, GLenum pname,
                                                                      GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetFinalCombinerInputParameterivNV)(GLenum variable, GLenum pname,
                                                                      GLint *params);
typedef void(APIENTRYP tzl_glproc_ResizeBuffersMESA)(void);
typedef void(APIENTRYP tzl_glproc_WindowPos2dMESA)(GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_WindowPos2dvMESA)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2fMESA)(GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_WindowPos2fvMESA)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2iMESA)(GLint x, GLint y);
typedef void(APIENTRYP tzl_glproc_WindowPos2ivMESA)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos2sMESA)(GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_WindowPos2svMESA)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3dMESA)(GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_WindowPos3dvMESA)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3fMESA)(GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_WindowPos3fvMESA)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3iMESA)(GLint x, GLint y, GLint z);
typedef void(APIENTRYP tzl_glproc_WindowPos3ivMESA)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos3sMESA)(GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_WindowPos3svMESA)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_WindowPos4dMESA)(GLdouble x, GLdouble y, GLdouble z, GLdouble w);
typedef void(APIENTRYP tzl_glproc_WindowPos4dvMESA)(const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_WindowPos4fMESA)(GLfloat x, GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_WindowPos4fvMESA)(const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_WindowPos4iMESA)(GLint x, GLint y, GLint z, GLint w);
typedef void(APIENTRYP tzl_glproc_WindowPos4ivMESA)(const GLint *v);
typedef void(APIENTRYP tzl_glproc_WindowPos4sMESA)(GLshort x, GLshort y, GLshort z, GLshort w);
typedef void(APIENTRYP tzl_glproc_WindowPos4svMESA)(const GLshort *v);
typedef void(APIENTRYP tzl_glproc_MultiModeDrawArraysIBM)(const GLenum *mode, const GLint *first,
                                                          const GLsizei *count, GLsizei primcount,
                                                          GLint modestride);
typedef void(APIENTRYP tzl_glproc_MultiModeDrawElementsIBM)(const GLenum *mode, const GLsizei *count,
                                                            GLenum type, const void *const *indices,
                                                            GLsizei primcount, GLint modestride);
typedef void(APIENTRYP tzl_glproc_ColorPointerListIBM)(GLint size, GLenum type, GLint stride,
                                                       const void **pointer, GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_SecondaryColorPointerListIBM)(GLint size, GLenum type, GLint stride,
                                                                const void **pointer, GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_EdgeFlagPointerListIBM)(GLint stride, const GLboolean **pointer,
                                                          GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_FogCoordPointerListIBM)(GLenum type, GLint stride, const void **pointer,
                                                          GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_IndexPointerListIBM)(GLenum type, GLint stride, const void **pointer,
                                                       GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_NormalPointerListIBM)(GLenum type, GLint stride, const void **pointer,
                                                        GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_TexCoordPointerListIBM)(GLint size, GLenum type, GLint stride,
                                                          const void **pointer, GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_VertexPointerListIBM)(GLint size, GLenum type, GLint stride,
                                                        const void **pointer, GLint ptrstride);
typedef void(APIENTRYP tzl_glproc_TbufferMask3DFX)(GLuint mask);
typedef void(APIENTRYP tzl_glproc_SampleMaskEXT)(GLclampf value, GLboolean invert);
typedef void(APIENTRYP tzl_glproc_SamplePatternEXT)(GLenum pattern);
typedef void(APIENTRYP tzl_glproc_TextureColorMaskSGIS)(GLboolean red, GLboolean green, GLboolean blue,
                                                        GLboolean alpha);
typedef void(APIENTRYP tzl_glproc_IglooInterfaceSGIX)(GLenum pname, const void *params);
typedef void(APIENTRYP tzl_glproc_DeleteFencesNV)(GLsizei n, const GLuint *fences);
typedef void(APIENTRYP tzl_glproc_GenFencesNV)(GLsizei n, GLuint *fences);
typedef GLboolean(APIENTRYP tzl_glproc_IsFenceNV)(GLuint fence);
typedef GLboolean(APIENTRYP tzl_glproc_TestFenceNV)(GLuint fence);
typedef void(APIENTRYP tzl_glproc_GetFenceivNV)(GLuint fence, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_FinishFenceNV)(GLuint fence);
typedef void(APIENTRYP tzl_glproc_SetFenceNV)(GLuint fence, GLenum condition);
typedef void(APIENTRYP tzl_glproc_MapControlPointsNV)(GLenum target, GLuint index, GLenum type,
                                                      GLsizei ustride, GLsizei vstride, GLint uorder,
                                                      GLint vorder, GLboolean packed, const void *points);
typedef void(APIENTRYP tzl_glproc_MapParameterivNV)(GLenum target, GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_MapParameterfvNV)(GLenum target, GLenum pname, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetMapControlPointsNV)(GLenum target, GLuint index, GLenum type,
                                                         GLsizei ustride, GLsizei vstride, GLboolean packed,
                                                         void *points);
typedef void(APIENTRYP tzl_glproc_GetMapParameterivNV)(GLenum target, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetMapParameterfvNV)(GLenum target, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetMapAttribParameterivNV)(GLenum target, GLuint index, GLenum pname,
                                                             GLint *params);
typedef void(APIENTRYP tzl_glproc_GetMapAttribParameterfvNV)(GLenum target, GLuint index, GLenum pname,
                                                             GLfloat *params);
typedef void(APIENTRYP tzl_glproc_EvalMapsNV)(GLenum target, GLenum mode);
typedef void(APIENTRYP tzl_glproc_CombinerStageParameterfvNV)(GLenum stage, GLenum pname,
                                                              const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetCombinerStageParameterfvNV)(GLenum stage, GLenum pname, GLfloat *params);
typedef GLboolean(APIENTRYP tzl_glproc_AreProgramsResidentNV)(GLsizei n, const GLuint *programs,
                                                              GLboolean *residences);
typedef void(APIENTRYP tzl_glproc_BindProgramNV)(GLenum target, GLuint id);
typedef void(APIENTRYP tzl_glproc_DeleteProgramsNV)(GLsizei n, const GLuint *programs);
typedef void(APIENTRYP tzl_glproc_ExecuteProgramNV)(GLenum target, GLuint id, const GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GenProgramsNV)(GLsizei n, GLuint *programs);
typedef void(APIENTRYP tzl_glproc_GetProgramParameterdvNV)(GLenum target, GLuint index, GLenum pname,
                                                           GLdouble *params);
typedef void(APIENTRYP tzl_glproc_GetProgramParameterfvNV)(GLenum target, GLuint index, GLenum pname,
                                                           GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetProgramivNV)(GLuint id, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetProgramStringNV)(GLuint id, GLenum pname, GLubyte *program);
typedef void(APIENTRYP tzl_glproc_GetTrackMatrixivNV)(GLenum target, GLuint address, GLenum pname,
                                                      GLint *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribdvNV)(GLuint index, GLenum pname, GLdouble *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribfvNV)(GLuint index, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribivNV)(GLuint index, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribPointervNV)(GLuint index, GLenum pname, void **pointer);
typedef GLboolean(APIENTRYP tzl_glproc_IsProgramNV)(GLuint id);
typedef void(APIENTRYP tzl_glproc_LoadProgramNV)(GLenum target, GLuint id, GLsizei len,
                                                 const GLubyte *program);
typedef void(APIENTRYP tzl_glproc_ProgramParameter4dNV)(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                                        GLdouble z, GLdouble w);
typedef void(APIENTRYP tzl_glproc_ProgramParameter4dvNV)(GLenum target, GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_ProgramParameter4fNV)(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                                        GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_ProgramParameter4fvNV)(GLenum target, GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ProgramParameters4dvNV)(GLenum target, GLuint index, GLsizei count,
                                                          const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_ProgramParameters4fvNV)(GLenum target, GLuint index, GLsizei count,
                                                          const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_RequestResidentProgramsNV)(GLsizei n, const GLuint *programs);
typedef void(APIENTRYP tzl_glproc_TrackMatrixNV)(GLenum target, GLuint address, GLenum matrix,
                                                 GLenum transform);
typedef void(APIENTRYP tzl_glproc_VertexAttribPointerNV)(GLuint index, GLint fsize, GLenum type,
                                                         GLsizei stride, const void *pointer);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1dNV)(GLuint index, GLdouble x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1dvNV)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1fNV)(GLuint index, GLfloat x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1fvNV)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1sNV)(GLuint index, GLshort x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1svNV)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2dNV)(GLuint index, GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2dvNV)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2fNV)(GLuint index, GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2fvNV)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2sNV)(GLuint index, GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2svNV)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3dNV)(GLuint index, GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3dvNV)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3fNV)(GLuint index, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3fvNV)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3sNV)(GLuint index, GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3svNV)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4dNV)(GLuint index, GLdouble x, GLdouble y, GLdouble z,
                                                    GLdouble w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4dvNV)(GLuint index, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4fNV)(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4fvNV)(GLuint index, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4sNV)(GLuint index, GLshort x, GLshort y, GLshort z, GLshort w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4svNV)(GLuint index, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4ubNV)(GLuint index, GLubyte x, GLubyte y, GLubyte z,
                                                     GLubyte w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4ubvNV)(GLuint index, const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs1dvNV)(GLuint index, GLsizei count, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs1fvNV)(GLuint index, GLsizei count, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs1svNV)(GLuint index, GLsizei count, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs2dvNV)(GLuint index, GLsizei count, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs2fvNV)(GLuint index, GLsizei count, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs2svNV)(GLuint index, GLsizei count, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs3dvNV)(GLuint index, GLsizei count, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs3fvNV)(GLuint index, GLsizei count, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs3svNV)(GLuint index, GLsizei count, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs4dvNV)(GLuint index, GLsizei count, const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs4fvNV)(GLuint index, GLsizei count, const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs4svNV)(GLuint index, GLsizei count, const GLshort *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs4ubvNV)(GLuint index, GLsizei count, const GLubyte *v);
typedef void(APIENTRYP tzl_glproc_TexBumpParameterivATI)(GLenum pname, const GLint *param);
typedef void(APIENTRYP tzl_glproc_TexBumpParameterfvATI)(GLenum pname, const GLfloat *param);
typedef void(APIENTRYP tzl_glproc_GetTexBumpParameterivATI)(GLenum pname, GLint *param);
typedef void(APIENTRYP tzl_glproc_GetTexBumpParameterfvATI)(GLenum pname, GLfloat *param);
typedef GLuint(APIENTRYP tzl_glproc_GenFragmentShadersATI)(GLuint range);
typedef void(APIENTRYP tzl_glproc_BindFragmentShaderATI)(GLuint id);
typedef void(APIENTRYP tzl_glproc_DeleteFragmentShaderATI)(GLuint id);
typedef void(APIENTRYP tzl_glproc_BeginFragmentShaderATI)(void);
typedef void(APIENTRYP tzl_glproc_EndFragmentShaderATI)(void);
typedef void(APIENTRYP tzl_glproc_PassTexCoordATI)(GLuint dst, GLuint coord, GLenum swizzle);
typedef void(APIENTRYP tzl_glproc_SampleMapATI)(GLuint dst, GLuint interp, GLenum swizzle);
typedef void(APIENTRYP tzl_glproc_ColorFragmentOp1ATI)(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod,
                                                       GLuint arg1, GLuint arg1Rep, GLuint arg1Mod);
typedef void(APIENTRYP tzl_glproc_ColorFragmentOp2ATI)(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod,
                                                       GLuint arg1, GLuint arg1Rep, GLuint arg1Mod,
                                                       GLuint arg2, GLuint arg2Rep, GLuint arg2Mod);
typedef void(APIENTRYP tzl_glproc_ColorFragmentOp3ATI)(GLenum op, GLuint dst, GLuint dstMask, GLuint dstMod,
                                                       GLuint arg1, GLuint arg1Rep, GLuint arg1Mod,
                                                       GLuint arg2, GLuint arg2Rep, GLuint arg2Mod,
                                                       GLuint arg3, GLuint arg3Rep, GLuint arg3Mod);
typedef void(APIENTRYP tzl_glproc_AlphaFragmentOp1ATI)(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1,
                                                       GLuint arg1Rep, GLuint arg1Mod);
typedef void(APIENTRYP tzl_glproc_AlphaFragmentOp2ATI)(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1,
                                                       GLuint arg1Rep, GLuint arg1Mod, GLuint arg2,
                                                       GLuint arg2Rep, GLuint arg2Mod);
typedef void(APIENTRYP tzl_glproc_AlphaFragmentOp3ATI)(GLenum op, GLuint dst, GLuint dstMod, GLuint arg1,
                                                       GLuint arg1Rep, GLuint arg1Mod, GLuint arg2,
                                                       GLuint arg2Rep, GLuint arg2Mod, GLuint arg3,
                                                       GLuint arg3Rep, GLuint arg3Mod);
typedef void(APIENTRYP tzl_glproc_SetFragmentShaderConstantATI)(GLuint dst, const GLfloat *value);
typedef void(APIENTRYP tzl_glproc_PNTrianglesiATI)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_PNTrianglesfATI)(GLenum pname, GLfloat param);
typedef GLuint(APIENTRYP tzl_glproc_NewObjectBufferATI)(GLsizei size, const void *pointer, GLenum usage);
typedef GLboolean(APIENTRYP tzl_glproc_IsObjectBufferATI)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_UpdateObjectBufferATI)(GLuint buffer, GLuint offset, GLsizei size,
                                                         const void *pointer, GLenum preserve);
typedef void(APIENTRYP tzl_glproc_GetObjectBufferfvATI)(GLuint buffer, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetObjectBufferivATI)(GLuint buffer, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_FreeObjectBufferATI)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_ArrayObjectATI)(GLenum array, GLint size, GLenum type, GLsizei stride,
                                                  GLuint buffer, GLuint offset);
typedef void(APIENTRYP tzl_glproc_GetArrayObjectfvATI)(GLenum array, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetArrayObjectivATI)(GLenum array, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_VariantArrayObjectATI)(GLuint id, GLenum type, GLsizei stride,
                                                         GLuint buffer, GLuint offset);
typedef void(APIENTRYP tzl_glproc_GetVariantArrayObjectfvATI)(GLuint id, GLenum pname, GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetVariantArrayObjectivATI)(GLuint id, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_BeginVertexShaderEXT)(void);
typedef void(APIENTRYP tzl_glproc_EndVertexShaderEXT)(void);
typedef void(APIENTRYP tzl_glproc_BindVertexShaderEXT)(GLuint id);
typedef GLuint(APIENTRYP tzl_glproc_GenVertexShadersEXT)(GLuint range);
typedef void(APIENTRYP tzl_glproc_DeleteVertexShaderEXT)(GLuint id);
typedef void(APIENTRYP tzl_glproc_ShaderOp1EXT)(GLenum op, GLuint res, GLuint arg1);
typedef void(APIENTRYP tzl_glproc_ShaderOp2EXT)(GLenum op, GLuint res, GLuint arg1, GLuint arg2);
typedef void(APIENTRYP tzl_glproc_ShaderOp3EXT)(GLenum op, GLuint res, GLuint arg1, GLuint arg2, GLuint arg3);
typedef void(APIENTRYP tzl_glproc_SwizzleEXT)(GLuint res, GLuint in, GLenum outX, GLenum outY, GLenum outZ,
                                              GLenum outW);
typedef void(APIENTRYP tzl_glproc_WriteMaskEXT)(GLuint res, GLuint in, GLenum outX, GLenum outY, GLenum outZ,
                                                GLenum outW);
typedef void(APIENTRYP tzl_glproc_InsertComponentEXT)(GLuint res, GLuint src, GLuint num);
typedef void(APIENTRYP tzl_glproc_ExtractComponentEXT)(GLuint res, GLuint src, GLuint num);
typedef GLuint(APIENTRYP tzl_glproc_GenSymbolsEXT)(GLenum datatype, GLenum storagetype, GLenum range,
                                                   GLuint components);
typedef void(APIENTRYP tzl_glproc_SetInvariantEXT)(GLuint id, GLenum type, const void *addr);
typedef void(APIENTRYP tzl_glproc_SetLocalConstantEXT)(GLuint id, GLenum type, const void *addr);
typedef void(APIENTRYP tzl_glproc_VariantbvEXT)(GLuint id, const GLbyte *addr);
typedef void(APIENTRYP tzl_glproc_VariantsvEXT)(GLuint id, const GLshort *addr);
typedef void(APIENTRYP tzl_glproc_VariantivEXT)(GLuint id, const GLint *addr);
typedef void(APIENTRYP tzl_glproc_VariantfvEXT)(GLuint id, const GLfloat *addr);
typedef void(APIENTRYP tzl_glproc_VariantdvEXT)(GLuint id, const GLdouble *addr);
typedef void(APIENTRYP tzl_glproc_VariantubvEXT)(GLuint id, const GLubyte *addr);
typedef void(APIENTRYP tzl_glproc_VariantusvEXT)(GLuint id, const GLushort *addr);
typedef void(APIENTRYP tzl_glproc_VariantuivEXT)(GLuint id, const GLuint *addr);
typedef void(APIENTRYP tzl_glproc_VariantPointerEXT)(GLuint id, GLenum type, GLuint stride, const void *addr);
typedef void(APIENTRYP tzl_glproc_EnableVariantClientStateEXT)(GLuint id);
typedef void(APIENTRYP tzl_glproc_DisableVariantClientStateEXT)(GLuint id);
typedef GLuint(APIENTRYP tzl_glproc_BindLightParameterEXT)(GLenum light, GLenum value);
typedef GLuint(APIENTRYP tzl_glproc_BindMaterialParameterEXT)(GLenum face, GLenum value);
typedef GLuint(APIENTRYP tzl_glproc_BindTexGenParameterEXT)(GLenum unit, GLenum coord, GLenum value);
typedef GLuint(APIENTRYP tzl_glproc_BindTextureUnitParameterEXT)(GLenum unit, GLenum value);
typedef GLuint(APIENTRYP tzl_glproc_BindParameterEXT)(GLenum value);
typedef GLboolean(APIENTRYP tzl_glproc_IsVariantEnabledEXT)(GLuint id, GLenum cap);
typedef void(APIENTRYP tzl_glproc_GetVariantBooleanvEXT)(GLuint id, GLenum value, GLboolean *data);
typedef void(APIENTRYP tzl_glproc_GetVariantIntegervEXT)(GLuint id, GLenum value, GLint *data);
typedef void(APIENTRYP tzl_glproc_GetVariantFloatvEXT)(GLuint id, GLenum value, GLfloat *data);
typedef void(APIENTRYP tzl_glproc_GetVariantPointervEXT)(GLuint id, GLenum value, void **data);
typedef void(APIENTRYP tzl_glproc_GetInvariantBooleanvEXT)(GLuint id, GLenum value, GLboolean *data);
typedef void(APIENTRYP tzl_glproc_GetInvariantIntegervEXT)(GLuint id, GLenum value, GLint *data);
typedef void(APIENTRYP tzl_glproc_GetInvariantFloatvEXT)(GLuint id, GLenum value, GLfloat *data);
typedef void(APIENTRYP tzl_glproc_GetLocalConstantBooleanvEXT)(GLuint id, GLenum value, GLboolean *data);
typedef void(APIENTRYP tzl_glproc_GetLocalConstantIntegervEXT)(GLuint id, GLenum value, GLint *data);
typedef void(APIENTRYP tzl_glproc_GetLocalConstantFloatvEXT)(GLuint id, GLenum value, GLfloat *data);
typedef void(APIENTRYP tzl_glproc_VertexStream1sATI)(GLenum stream, GLshort x);
typedef void(APIENTRYP tzl_glproc_VertexStream1svATI)(GLenum stream, const GLshort *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream1iATI)(GLenum stream, GLint x);
typedef void(APIENTRYP tzl_glproc_VertexStream1ivATI)(GLenum stream, const GLint *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream1fATI)(GLenum stream, GLfloat x);
typedef void(APIENTRYP tzl_glproc_VertexStream1fvATI)(GLenum stream, const GLfloat *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream1dATI)(GLenum stream, GLdouble x);
typedef void(APIENTRYP tzl_glproc_VertexStream1dvATI)(GLenum stream, const GLdouble *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream2sATI)(GLenum stream, GLshort x, GLshort y);
typedef void(APIENTRYP tzl_glproc_VertexStream2svATI)(GLenum stream, const GLshort *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream2iATI)(GLenum stream, GLint x, GLint y);
typedef void(APIENTRYP tzl_glproc_VertexStream2ivATI)(GLenum stream, const GLint *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream2fATI)(GLenum stream, GLfloat x, GLfloat y);
typedef void(APIENTRYP tzl_glproc_VertexStream2fvATI)(GLenum stream, const GLfloat *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream2dATI)(GLenum stream, GLdouble x, GLdouble y);
typedef void(APIENTRYP tzl_glproc_VertexStream2dvATI)(GLenum stream, const GLdouble *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream3sATI)(GLenum stream, GLshort x, GLshort y, GLshort z);
typedef void(APIENTRYP tzl_glproc_VertexStream3svATI)(GLenum stream, const GLshort *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream3iATI)(GLenum stream, GLint x, GLint y, GLint z);
typedef void(APIENTRYP tzl_glproc_VertexStream3ivATI)(GLenum stream, const GLint *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream3fATI)(GLenum stream, GLfloat x, GLfloat y, GLfloat z);
typedef void(APIENTRYP tzl_glproc_VertexStream3fvATI)(GLenum stream, const GLfloat *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream3dATI)(GLenum stream, GLdouble x, GLdouble y, GLdouble z);
typedef void(APIENTRYP tzl_glproc_VertexStream3dvATI)(GLenum stream, const GLdouble *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream4sATI)(GLenum stream, GLshort x, GLshort y, GLshort z,
                                                     GLshort w);
typedef void(APIENTRYP tzl_glproc_VertexStream4svATI)(GLenum stream, const GLshort *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream4iATI)(GLenum stream, GLint x, GLint y, GLint z, GLint w);
typedef void(APIENTRYP tzl_glproc_VertexStream4ivATI)(GLenum stream, const GLint *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream4fATI)(GLenum stream, GLfloat x, GLfloat y, GLfloat z,
                                                     GLfloat w);
typedef void(APIENTRYP tzl_glproc_VertexStream4fvATI)(GLenum stream, const GLfloat *coords);
typedef void(APIENTRYP tzl_glproc_VertexStream4dATI)(GLenum stream, GLdouble x, GLdouble y, GLdouble z,
                                                     GLdouble w);
typedef void(APIENTRYP tzl_glproc_VertexStream4dvATI)(GLenum stream, const GLdouble *coords);
typedef void(APIENTRYP tzl_glproc_NormalStream3bATI)(GLenum stream, GLbyte nx, GLbyte ny, GLbyte nz);
typedef void(APIENTRYP tzl_glproc_NormalStream3bvATI)(GLenum stream, const GLbyte *coords);
typedef void(APIENTRYP tzl_glproc_NormalStream3sATI)(GLenum stream, GLshort nx, GLshort ny, GLshort nz);
typedef void(APIENTRYP tzl_glproc_NormalStream3svATI)(GLenum stream, const GLshort *coords);
typedef void(APIENTRYP tzl_glproc_NormalStream3iATI)(GLenum stream, GLint nx, GLint ny, GLint nz);
typedef void(APIENTRYP tzl_glproc_NormalStream3ivATI)(GLenum stream, const GLint *coords);
typedef void(APIENTRYP tzl_glproc_NormalStream3fATI)(GLenum stream, GLfloat nx, GLfloat ny, GLfloat nz);
typedef void(APIENTRYP tzl_glproc_NormalStream3fvATI)(GLenum stream, const GLfloat *coords);
typedef void(APIENTRYP tzl_glproc_NormalStream3dATI)(GLenum stream, GLdouble nx, GLdouble ny, GLdouble nz);
typedef void(APIENTRYP tzl_glproc_NormalStream3dvATI)(GLenum stream, const GLdouble *coords);
typedef void(APIENTRYP tzl_glproc_ClientActiveVertexStreamATI)(GLenum stream);
typedef void(APIENTRYP tzl_glproc_VertexBlendEnviATI)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_VertexBlendEnvfATI)(GLenum pname, GLfloat param);
typedef void(APIENTRYP tzl_glproc_ElementPointerATI)(GLenum type, const void *pointer);
typedef void(APIENTRYP tzl_glproc_DrawElementArrayATI)(GLenum mode, GLsizei count);
typedef void(APIENTRYP tzl_glproc_DrawRangeElementArrayATI)(GLenum mode, GLuint start, GLuint end,
                                                            GLsizei count);
typedef void(APIENTRYP tzl_glproc_DrawMeshArraysSUN)(GLenum mode, GLint first, GLsizei count, GLsizei width);
typedef void(APIENTRYP tzl_glproc_GenOcclusionQueriesNV)(GLsizei n, GLuint *ids);
typedef void(APIENTRYP tzl_glproc_DeleteOcclusionQueriesNV)(GLsizei n, const GLuint *ids);
typedef GLboolean(APIENTRYP tzl_glproc_IsOcclusionQueryNV)(GLuint id);
typedef void(APIENTRYP tzl_glproc_BeginOcclusionQueryNV)(GLuint id);
typedef void(APIENTRYP tzl_glproc_EndOcclusionQueryNV)(void);
typedef void(APIENTRYP tzl_glproc_GetOcclusionQueryivNV)(GLuint id, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetOcclusionQueryuivNV)(GLuint id, GLenum pname, GLuint *params);
typedef void(APIENTRYP tzl_glproc_PointParameteriNV)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_PointParameterivNV)(GLenum pname, const GLint *params);
typedef void(APIENTRYP tzl_glproc_ActiveStencilFaceEXT)(GLenum face);
typedef void(APIENTRYP tzl_glproc_DrawBuffersATI)(GLsizei n, const GLenum *bufs);
typedef void(APIENTRYP tzl_glproc_ProgramNamedParameter4fNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                             GLfloat x, GLfloat y, GLfloat z, GLfloat w);
typedef void(APIENTRYP tzl_glproc_ProgramNamedParameter4dNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                             GLdouble x, GLdouble y, GLdouble z, GLdouble w);
typedef void(APIENTRYP tzl_glproc_ProgramNamedParameter4fvNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                              const GLfloat *v);
typedef void(APIENTRYP tzl_glproc_ProgramNamedParameter4dvNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                              const GLdouble *v);
typedef void(APIENTRYP tzl_glproc_GetProgramNamedParameterfvNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                                GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetProgramNamedParameterdvNV)(GLuint id, GLsizei len, const GLubyte *name,
                                                                GLdouble *params);
typedef void(APIENTRYP tzl_glproc_Vertex2hNV)(GLhalfNV x, GLhalfNV y);
typedef void(APIENTRYP tzl_glproc_Vertex2hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_Vertex3hNV)(GLhalfNV x, GLhalfNV y, GLhalfNV z);
typedef void(APIENTRYP tzl_glproc_Vertex3hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_Vertex4hNV)(GLhalfNV x, GLhalfNV y, GLhalfNV z, GLhalfNV w);
typedef void(APIENTRYP tzl_glproc_Vertex4hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_Normal3hNV)(GLhalfNV nx, GLhalfNV ny, GLhalfNV nz);
typedef void(APIENTRYP tzl_glproc_Normal3hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_Color3hNV)(GLhalfNV red, GLhalfNV green, GLhalfNV blue);
typedef void(APIENTRYP tzl_glproc_Color3hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_Color4hNV)(GLhalfNV red, GLhalfNV green, GLhalfNV blue, GLhalfNV alpha);
typedef void(APIENTRYP tzl_glproc_Color4hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_TexCoord1hNV)(GLhalfNV s);
typedef void(APIENTRYP tzl_glproc_TexCoord1hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_TexCoord2hNV)(GLhalfNV s, GLhalfNV t);
typedef void(APIENTRYP tzl_glproc_TexCoord2hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_TexCoord3hNV)(GLhalfNV s, GLhalfNV t, GLhalfNV r);
typedef void(APIENTRYP tzl_glproc_TexCoord3hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_TexCoord4hNV)(GLhalfNV s, GLhalfNV t, GLhalfNV r, GLhalfNV q);
typedef void(APIENTRYP tzl_glproc_TexCoord4hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1hNV)(GLenum target, GLhalfNV s);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord1hvNV)(GLenum target, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2hNV)(GLenum target, GLhalfNV s, GLhalfNV t);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord2hvNV)(GLenum target, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3hNV)(GLenum target, GLhalfNV s, GLhalfNV t, GLhalfNV r);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord3hvNV)(GLenum target, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4hNV)(GLenum target, GLhalfNV s, GLhalfNV t, GLhalfNV r,
                                                     GLhalfNV q);
typedef void(APIENTRYP tzl_glproc_MultiTexCoord4hvNV)(GLenum target, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_FogCoordhNV)(GLhalfNV fog);
typedef void(APIENTRYP tzl_glproc_FogCoordhvNV)(const GLhalfNV *fog);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3hNV)(GLhalfNV red, GLhalfNV green, GLhalfNV blue);
typedef void(APIENTRYP tzl_glproc_SecondaryColor3hvNV)(const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexWeighthNV)(GLhalfNV weight);
typedef void(APIENTRYP tzl_glproc_VertexWeighthvNV)(const GLhalfNV *weight);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1hNV)(GLuint index, GLhalfNV x);
typedef void(APIENTRYP tzl_glproc_VertexAttrib1hvNV)(GLuint index, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2hNV)(GLuint index, GLhalfNV x, GLhalfNV y);
typedef void(APIENTRYP tzl_glproc_VertexAttrib2hvNV)(GLuint index, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3hNV)(GLuint index, GLhalfNV x, GLhalfNV y, GLhalfNV z);
typedef void(APIENTRYP tzl_glproc_VertexAttrib3hvNV)(GLuint index, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4hNV)(GLuint index, GLhalfNV x, GLhalfNV y, GLhalfNV z,
                                                    GLhalfNV w);
typedef void(APIENTRYP tzl_glproc_VertexAttrib4hvNV)(GLuint index, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs1hvNV)(GLuint index, GLsizei n, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs2hvNV)(GLuint index, GLsizei n, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs3hvNV)(GLuint index, GLsizei n, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_VertexAttribs4hvNV)(GLuint index, GLsizei n, const GLhalfNV *v);
typedef void(APIENTRYP tzl_glproc_PixelDataRangeNV)(GLenum target, GLsizei length, const void *pointer);
typedef void(APIENTRYP tzl_glproc_FlushPixelDataRangeNV)(GLenum target);
typedef void(APIENTRYP tzl_glproc_PrimitiveRestartNV)(void);
typedef void(APIENTRYP tzl_glproc_PrimitiveRestartIndexNV)(GLuint index);
typedef void *(APIENTRYP tzl_glproc_MapObjectBufferATI)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_UnmapObjectBufferATI)(GLuint buffer);
typedef void(APIENTRYP tzl_glproc_StencilOpSeparateATI)(GLenum face, GLenum sfail, GLenum dpfail,
                                                        GLenum dppass);
typedef void(APIENTRYP tzl_glproc_StencilFuncSeparateATI)(GLenum frontfunc, GLenum backfunc, GLint ref,
                                                          GLuint mask);
typedef void(APIENTRYP tzl_glproc_VertexAttribArrayObjectATI)(GLuint index, GLint size, GLenum type,
                                                              GLboolean normalized, GLsizei stride,
                                                              GLuint buffer, GLuint offset);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribArrayObjectfvATI)(GLuint index, GLenum pname,
                                                                   GLfloat *params);
typedef void(APIENTRYP tzl_glproc_GetVertexAttribArrayObjectivATI)(GLuint index, GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_DepthBoundsEXT)(GLclampd zmin, GLclampd zmax);
typedef void(APIENTRYP tzl_glproc_BlendEquationSeparateEXT)(GLenum modeRGB, GLenum modeAlpha);
typedef void(APIENTRYP tzl_glproc_AddSwapHintRectWIN)(GLint x, GLint y, GLsizei width, GLsizei height);
typedef void(APIENTRYP tzl_glproc_BindFramebufferEXT)(GLenum target, GLuint framebuffer);
typedef void(APIENTRYP tzl_glproc_BindRenderbufferEXT)(GLenum target, GLuint renderbuffer);
typedef GLenum(APIENTRYP tzl_glproc_CheckFramebufferStatusEXT)(GLenum target);
typedef void(APIENTRYP tzl_glproc_DeleteFramebuffersEXT)(GLsizei n, const GLuint *framebuffers);
typedef void(APIENTRYP tzl_glproc_DeleteRenderbuffersEXT)(GLsizei n, const GLuint *renderbuffers);
typedef void(APIENTRYP tzl_glproc_FramebufferRenderbufferEXT)(GLenum target, GLenum attachment,
                                                              GLenum renderbuffertarget, GLuint renderbuffer);
typedef void(APIENTRYP tzl_glproc_FramebufferTexture1DEXT)(GLenum target, GLenum attachment, GLenum textarget,
                                                           GLuint texture, GLint level);
typedef void(APIENTRYP tzl_glproc_FramebufferTexture2DEXT)(GLenum target, GLenum attachment, GLenum textarget,
                                                           GLuint texture, GLint level);
typedef void(APIENTRYP tzl_glproc_FramebufferTexture3DEXT)(GLenum target, GLenum attachment, GLenum textarget,
                                                           GLuint texture, GLint level, GLint zoffset);
typedef void(APIENTRYP tzl_glproc_GenFramebuffersEXT)(GLsizei n, GLuint *framebuffers);
typedef void(APIENTRYP tzl_glproc_GenRenderbuffersEXT)(GLsizei n, GLuint *renderbuffers);
typedef void(APIENTRYP tzl_glproc_GenerateMipmapEXT)(GLenum target);
typedef void(APIENTRYP tzl_glproc_GetFramebufferAttachmentParameterivEXT)(GLenum target, GLenum attachment,
                                                                          GLenum pname, GLint *params);
typedef void(APIENTRYP tzl_glproc_GetRenderbufferParameterivEXT)(GLenum target, GLenum pname, GLint *params);
typedef GLboolean(APIENTRYP tzl_glproc_IsFramebufferEXT)(GLuint framebuffer);
typedef GLboolean(APIENTRYP tzl_glproc_IsRenderbufferEXT)(GLuint renderbuffer);
typedef void(APIENTRYP tzl_glproc_RenderbufferStorageEXT)(GLenum target, GLenum internalformat, GLsizei width,
                                                          GLsizei height);
typedef void(APIENTRYP tzl_glproc_ProgramParameteriEXT)(GLuint program, GLenum pname, GLint value);
typedef void(APIENTRYP tzl_glproc_FramebufferTextureEXT)(GLenum target, GLenum attachment, GLuint texture,
                                                         GLint level);
typedef void(APIENTRYP tzl_glproc_FramebufferTextureLayerEXT)(GLenum target, GLenum attachment,
                                                              GLuint texture, GLint level, GLint layer);
typedef void(APIENTRYP tzl_glproc_FramebufferTextureFaceEXT)(GLenum target, GLenum attachment, GLuint texture,
                                                             GLint level, GLenum face);
typedef void(APIENTRYP tzl_glproc_DrawBuffersARB)(GLsizei n, const GLenum *bufs);
typedef void(APIENTRYP tzl_glproc_ElementPointerAPPLE)(GLenum type, const void *pointer);
typedef void(APIENTRYP tzl_glproc_DrawElementArrayAPPLE)(GLenum mode, GLint first, GLsizei count);
typedef void(APIENTRYP tzl_glproc_DrawRangeElementArrayAPPLE)(GLenum mode, GLuint start, GLuint end,
                                                              GLint first, GLsizei count);
typedef void(APIENTRYP tzl_glproc_MultiDrawElementArrayAPPLE)(GLenum mode, const GLint *first,
                                                              const GLsizei *count, GLsizei primcount);
typedef void(APIENTRYP tzl_glproc_MultiDrawRangeElementArrayAPPLE)(GLenum mode, GLuint start, GLuint end,
                                                                   const GLint *first, const GLsizei *count,
                                                                   GLsizei primcount);
typedef void(APIENTRYP tzl_glproc_GenFencesAPPLE)(GLsizei n, GLuint *fences);
typedef void(APIENTRYP tzl_glproc_DeleteFencesAPPLE)(GLsizei n, const GLuint *fences);
typedef void(APIENTRYP tzl_glproc_SetFenceAPPLE)(GLuint fence);
typedef GLboolean(APIENTRYP tzl_glproc_IsFenceAPPLE)(GLuint fence);
typedef GLboolean(APIENTRYP tzl_glproc_TestFenceAPPLE)(GLuint fence);
typedef void(APIENTRYP tzl_glproc_FinishFenceAPPLE)(GLuint fence);
typedef GLboolean(APIENTRYP tzl_glproc_TestObjectAPPLE)(GLenum object, GLuint name);
typedef void(APIENTRYP tzl_glproc_FinishObjectAPPLE)(GLenum object, GLint name);
typedef void(APIENTRYP tzl_glproc_BindVertexArrayAPPLE)(GLuint array);
typedef void(APIENTRYP tzl_glproc_DeleteVertexArraysAPPLE)(GLsizei n, const GLuint *arrays);
typedef void(APIENTRYP tzl_glproc_GenVertexArraysAPPLE)(GLsizei n, GLuint *arrays);
typedef GLboolean(APIENTRYP tzl_glproc_IsVertexArrayAPPLE)(GLuint array);
typedef void(APIENTRYP tzl_glproc_VertexArrayRangeAPPLE)(GLsizei length, void *pointer);
typedef void(APIENTRYP tzl_glproc_FlushVertexArrayRangeAPPLE)(GLsizei length, void *pointer);
typedef void(APIENTRYP tzl_glproc_VertexArrayParameteriAPPLE)(GLenum pname, GLint param);
typedef void(APIENTRYP tzl_glproc_TextureRangeAPPLE)(GLenum target, GLsizei length, const void *pointer);
typedef void(APIENTRYP tzl_glproc_GetTexParameterPointervAPPLE)(GLenum target, GLenum pname, void **params);

struct _tzl_gl_proctable {
    tzl_glproc_BlendColor BlendColor;
    tzl_glproc_BlendEquation BlendEquation;
    tzl_glproc_DrawRangeElements DrawRangeElements;
    tzl_glproc_ColorTable ColorTable;
    tzl_glproc_ColorTableParameterfv ColorTableParameterfv;
    tzl_glproc_ColorTableParameteriv ColorTableParameteriv;
    tzl_glproc_CopyColorTable CopyColorTable;
    tzl_glproc_GetColorTable GetColorTable;
    tzl_glproc_GetColorTableParameterfv GetColorTableParameterfv;
    tzl_glproc_GetColorTableParameteriv GetColorTableParameteriv;
    tzl_glproc_ColorSubTable ColorSubTable;
    tzl_glproc_CopyColorSubTable CopyColorSubTable;
    tzl_glproc_ConvolutionFilter1D ConvolutionFilter1D;
    tzl_glproc_ConvolutionFilter2D ConvolutionFilter2D;
    tzl_glproc_ConvolutionParameterf ConvolutionParameterf;
    tzl_glproc_ConvolutionParameterfv ConvolutionParameterfv;
    tzl_glproc_ConvolutionParameteri ConvolutionParameteri;
    tzl_glproc_ConvolutionParameteriv ConvolutionParameteriv;
    tzl_glproc_CopyConvolutionFilter1D CopyConvolutionFilter1D;
    tzl_glproc_CopyConvolutionFilter2D CopyConvolutionFilter2D;
    tzl_glproc_GetConvolutionFilter GetConvolutionFilter;
    tzl_glproc_GetConvolutionParameterfv GetConvolutionParameterfv;
    tzl_glproc_GetConvolutionParameteriv GetConvolutionParameteriv;
    tzl_glproc_GetSeparableFilter GetSeparableFilter;
    tzl_glproc_SeparableFilter2D SeparableFilter2D;
    tzl_glproc_GetHistogram GetHistogram;
    tzl_glproc_GetHistogramParameterfv GetHistogramParameterfv;
    tzl_glproc_GetHistogramParameteriv GetHistogramParameteriv;
    tzl_glproc_GetMinmax GetMinmax;
    tzl_glproc_GetMinmaxParameterfv GetMinmaxParameterfv;
    tzl_glproc_GetMinmaxParameteriv GetMinmaxParameteriv;
    tzl_glproc_Histogram Histogram;
    tzl_glproc_Minmax Minmax;
    tzl_glproc_ResetHistogram ResetHistogram;
    tzl_glproc_ResetMinmax ResetMinmax;
    tzl_glproc_TexImage3D TexImage3D;
    tzl_glproc_TexSubImage3D TexSubImage3D;
    tzl_glproc_CopyTexSubImage3D CopyTexSubImage3D;
    tzl_glproc_ActiveTexture ActiveTexture;
    tzl_glproc_ClientActiveTexture ClientActiveTexture;
    tzl_glproc_MultiTexCoord1d MultiTexCoord1d;
    tzl_glproc_MultiTexCoord1dv MultiTexCoord1dv;
    tzl_glproc_MultiTexCoord1f MultiTexCoord1f;
    tzl_glproc_MultiTexCoord1fv MultiTexCoord1fv;
    tzl_glproc_MultiTexCoord1i MultiTexCoord1i;
    tzl_glproc_MultiTexCoord1iv MultiTexCoord1iv;
    tzl_glproc_MultiTexCoord1s MultiTexCoord1s;
    tzl_glproc_MultiTexCoord1sv MultiTexCoord1sv;
    tzl_glproc_MultiTexCoord2d MultiTexCoord2d;
    tzl_glproc_MultiTexCoord2dv MultiTexCoord2dv;
    tzl_glproc_MultiTexCoord2f MultiTexCoord2f;
    tzl_glproc_MultiTexCoord2fv MultiTexCoord2fv;
    tzl_glproc_MultiTexCoord2i MultiTexCoord2i;
    tzl_glproc_MultiTexCoord2iv MultiTexCoord2iv;
    tzl_glproc_MultiTexCoord2s MultiTexCoord2s;
    tzl_glproc_MultiTexCoord2sv MultiTexCoord2sv;
    tzl_glproc_MultiTexCoord3d MultiTexCoord3d;
    tzl_glproc_MultiTexCoord3dv MultiTexCoord3dv;
    tzl_glproc_MultiTexCoord3f MultiTexCoord3f;
    tzl_glproc_MultiTexCoord3fv MultiTexCoord3fv;
    tzl_glproc_MultiTexCoord3i MultiTexCoord3i;
    tzl_glproc_MultiTexCoord3iv MultiTexCoord3iv;
    tzl_glproc_MultiTexCoord3s MultiTexCoord3s;
    tzl_glproc_MultiTexCoord3sv MultiTexCoord3sv;
    tzl_glproc_MultiTexCoord4d MultiTexCoord4d;
    tzl_glproc_MultiTexCoord4dv MultiTexCoord4dv;
    tzl_glproc_MultiTexCoord4f MultiTexCoord4f;
    tzl_glproc_MultiTexCoord4fv MultiTexCoord4fv;
    tzl_glproc_MultiTexCoord4i MultiTexCoord4i;
    tzl_glproc_MultiTexCoord4iv MultiTexCoord4iv;
    tzl_glproc_MultiTexCoord4s MultiTexCoord4s;
    tzl_glproc_MultiTexCoord4sv MultiTexCoord4sv;
    tzl_glproc_LoadTransposeMatrixf LoadTransposeMatrixf;
    tzl_glproc_LoadTransposeMatrixd LoadTransposeMatrixd;
    tzl_glproc_MultTransposeMatrixf MultTransposeMatrixf;
    tzl_glproc_MultTransposeMatrixd MultTransposeMatrixd;
    tzl_glproc_SampleCoverage SampleCoverage;
    tzl_glproc_CompressedTexImage3D CompressedTexImage3D;
    tzl_glproc_CompressedTexImage2D CompressedTexImage2D;
    tzl_glproc_CompressedTexImage1D CompressedTexImage1D;
    tzl_glproc_CompressedTexSubImage3D CompressedTexSubImage3D;
    tzl_glproc_CompressedTexSubImage2D CompressedTexSubImage2D;
    tzl_glproc_CompressedTexSubImage1D CompressedTexSubImage1D;
    tzl_glproc_GetCompressedTexImage GetCompressedTexImage;
    tzl_glproc_BlendFuncSeparate BlendFuncSeparate;
    tzl_glproc_FogCoordf FogCoordf;
    tzl_glproc_FogCoordfv FogCoordfv;
    tzl_glproc_FogCoordd FogCoordd;
    tzl_glproc_FogCoorddv FogCoorddv;
    tzl_glproc_FogCoordPointer FogCoordPointer;
    tzl_glproc_MultiDrawArrays MultiDrawArrays;
    tzl_glproc_MultiDrawElements MultiDrawElements;
    tzl_glproc_PointParameterf PointParameterf;
    tzl_glproc_PointParameterfv PointParameterfv;
    tzl_glproc_PointParameteri PointParameteri;
    tzl_glproc_PointParameteriv PointParameteriv;
    tzl_glproc_SecondaryColor3b SecondaryColor3b;
    tzl_glproc_SecondaryColor3bv SecondaryColor3bv;
    tzl_glproc_SecondaryColor3d SecondaryColor3d;
    tzl_glproc_SecondaryColor3dv SecondaryColor3dv;
    tzl_glproc_SecondaryColor3f SecondaryColor3f;
    tzl_glproc_SecondaryColor3fv SecondaryColor3fv;
    tzl_glproc_SecondaryColor3i SecondaryColor3i;
    tzl_glproc_SecondaryColor3iv SecondaryColor3iv;
    tzl_glproc_SecondaryColor3s SecondaryColor3s;
    tzl_glproc_SecondaryColor3sv SecondaryColor3sv;
    tzl_glproc_SecondaryColor3ub SecondaryColor3ub;
    tzl_glproc_SecondaryColor3ubv SecondaryColor3ubv;
    tzl_glproc_SecondaryColor3ui SecondaryColor3ui;
    tzl_glproc_SecondaryColor3uiv SecondaryColor3uiv;
    tzl_glproc_SecondaryColor3us SecondaryColor3us;
    tzl_glproc_SecondaryColor3usv SecondaryColor3usv;
    tzl_glproc_SecondaryColorPointer SecondaryColorPointer;
    tzl_glproc_WindowPos2d WindowPos2d;
    tzl_glproc_WindowPos2dv WindowPos2dv;
    tzl_glproc_WindowPos2f WindowPos2f;
    tzl_glproc_WindowPos2fv WindowPos2fv;
    tzl_glproc_WindowPos2i WindowPos2i;
    tzl_glproc_WindowPos2iv WindowPos2iv;
    tzl_glproc_WindowPos2s WindowPos2s;
    tzl_glproc_WindowPos2sv WindowPos2sv;
    tzl_glproc_WindowPos3d WindowPos3d;
    tzl_glproc_WindowPos3dv WindowPos3dv;
    tzl_glproc_WindowPos3f WindowPos3f;
    tzl_glproc_WindowPos3fv WindowPos3fv;
    tzl_glproc_WindowPos3i WindowPos3i;
    tzl_glproc_WindowPos3iv WindowPos3iv;
    tzl_glproc_WindowPos3s WindowPos3s;
    tzl_glproc_WindowPos3sv WindowPos3sv;
    tzl_glproc_GenQueries GenQueries;
    tzl_glproc_DeleteQueries DeleteQueries;
    tzl_glproc_IsQuery IsQuery;
    tzl_glproc_BeginQuery BeginQuery;
    tzl_glproc_EndQuery EndQuery;
    tzl_glproc_GetQueryiv GetQueryiv;
    tzl_glproc_GetQueryObjectiv GetQueryObjectiv;
    tzl_glproc_GetQueryObjectuiv GetQueryObjectuiv;
    tzl_glproc_BindBuffer BindBuffer;
    tzl_glproc_DeleteBuffers DeleteBuffers;
    tzl_glproc_GenBuffers GenBuffers;
    tzl_glproc_IsBuffer IsBuffer;
    tzl_glproc_BufferData BufferData;
    tzl_glproc_BufferSubData BufferSubData;
    tzl_glproc_GetBufferSubData GetBufferSubData;
    tzl_glproc_MapBuffer MapBuffer;
    tzl_glproc_UnmapBuffer UnmapBuffer;
    tzl_glproc_GetBufferParameteriv GetBufferParameteriv;
    tzl_glproc_GetBufferPointerv GetBufferPointerv;
    tzl_glproc_ActiveTextureARB ActiveTextureARB;
    tzl_glproc_ClientActiveTextureARB ClientActiveTextureARB;
    tzl_glproc_MultiTexCoord1dARB MultiTexCoord1dARB;
    tzl_glproc_MultiTexCoord1dvARB MultiTexCoord1dvARB;
    tzl_glproc_MultiTexCoord1fARB MultiTexCoord1fARB;
    tzl_glproc_MultiTexCoord1fvARB MultiTexCoord1fvARB;
    tzl_glproc_MultiTexCoord1iARB MultiTexCoord1iARB;
    tzl_glproc_MultiTexCoord1ivARB MultiTexCoord1ivARB;
    tzl_glproc_MultiTexCoord1sARB MultiTexCoord1sARB;
    tzl_glproc_MultiTexCoord1svARB MultiTexCoord1svARB;
    tzl_glproc_MultiTexCoord2dARB MultiTexCoord2dARB;
    tzl_glproc_MultiTexCoord2dvARB MultiTexCoord2dvARB;
    tzl_glproc_MultiTexCoord2fARB MultiTexCoord2fARB;
    tzl_glproc_MultiTexCoord2fvARB MultiTexCoord2fvARB;
    tzl_glproc_MultiTexCoord2iARB MultiTexCoord2iARB;
    tzl_glproc_MultiTexCoord2ivARB MultiTexCoord2ivARB;
    tzl_glproc_MultiTexCoord2sARB MultiTexCoord2sARB;
    tzl_glproc_MultiTexCoord2svARB MultiTexCoord2svARB;
    tzl_glproc_MultiTexCoord3dARB MultiTexCoord3dARB;
    tzl_glproc_MultiTexCoord3dvARB MultiTexCoord3dvARB;
    tzl_glproc_MultiTexCoord3fARB MultiTexCoord3fARB;
    tzl_glproc_MultiTexCoord3fvARB MultiTexCoord3fvARB;
    tzl_glproc_MultiTexCoord3iARB MultiTexCoord3iARB;
    tzl_glproc_MultiTexCoord3ivARB MultiTexCoord3ivARB;
    tzl_glproc_MultiTexCoord3sARB MultiTexCoord3sARB;
    tzl_glproc_MultiTexCoord3svARB MultiTexCoord3svARB;
    tzl_glproc_MultiTexCoord4dARB MultiTexCoord4dARB;
    tzl_glproc_MultiTexCoord4dvARB MultiTexCoord4dvARB;
    tzl_glproc_MultiTexCoord4fARB MultiTexCoord4fARB;
    tzl_glproc_MultiTexCoord4fvARB MultiTexCoord4fvARB;
    tzl_glproc_MultiTexCoord4iARB MultiTexCoord4iARB;
    tzl_glproc_MultiTexCoord4ivARB MultiTexCoord4ivARB;
    tzl_glproc_MultiTexCoord4sARB MultiTexCoord4sARB;
    tzl_glproc_MultiTexCoord4svARB MultiTexCoord4svARB;
    tzl_glproc_LoadTransposeMatrixfARB LoadTransposeMatrixfARB;
    tzl_glproc_LoadTransposeMatrixdARB LoadTransposeMatrixdARB;
    tzl_glproc_MultTransposeMatrixfARB MultTransposeMatrixfARB;
    tzl_glproc_MultTransposeMatrixdARB MultTransposeMatrixdARB;
    tzl_glproc_SampleCoverageARB SampleCoverageARB;
    tzl_glproc_CompressedTexImage3DARB CompressedTexImage3DARB;
    tzl_glproc_CompressedTexImage2DARB CompressedTexImage2DARB;
    tzl_glproc_CompressedTexImage1DARB CompressedTexImage1DARB;
    tzl_glproc_CompressedTexSubImage3DARB CompressedTexSubImage3DARB;
    tzl_glproc_CompressedTexSubImage2DARB CompressedTexSubImage2DARB;
    tzl_glproc_CompressedTexSubImage1DARB CompressedTexSubImage1DARB;
    tzl_glproc_GetCompressedTexImageARB GetCompressedTexImageARB;
    tzl_glproc_PointParameterfARB PointParameterfARB;
    tzl_glproc_PointParameterfvARB PointParameterfvARB;
    tzl_glproc_WeightbvARB WeightbvARB;
    tzl_glproc_WeightsvARB WeightsvARB;
    tzl_glproc_WeightivARB WeightivARB;
    tzl_glproc_WeightfvARB WeightfvARB;
    tzl_glproc_WeightdvARB WeightdvARB;
    tzl_glproc_WeightubvARB WeightubvARB;
    tzl_glproc_WeightusvARB WeightusvARB;
    tzl_glproc_WeightuivARB WeightuivARB;
    tzl_glproc_WeightPointerARB WeightPointerARB;
    tzl_glproc_VertexBlendARB VertexBlendARB;
    tzl_glproc_CurrentPaletteMatrixARB CurrentPaletteMatrixARB;
    tzl_glproc_MatrixIndexubvARB MatrixIndexubvARB;
    tzl_glproc_MatrixIndexusvARB MatrixIndexusvARB;
    tzl_glproc_MatrixIndexuivARB MatrixIndexuivARB;
    tzl_glproc_MatrixIndexPointerARB MatrixIndexPointerARB;
    tzl_glproc_WindowPos2dARB WindowPos2dARB;
    tzl_glproc_WindowPos2dvARB WindowPos2dvARB;
    tzl_glproc_WindowPos2fARB WindowPos2fARB;
    tzl_glproc_WindowPos2fvARB WindowPos2fvARB;
    tzl_glproc_WindowPos2iARB WindowPos2iARB;
    tzl_glproc_WindowPos2ivARB WindowPos2ivARB;
    tzl_glproc_WindowPos2sARB WindowPos2sARB;
    tzl_glproc_WindowPos2svARB WindowPos2svARB;
    tzl_glproc_WindowPos3dARB WindowPos3dARB;
    tzl_glproc_WindowPos3dvARB WindowPos3dvARB;
    tzl_glproc_WindowPos3fARB WindowPos3fARB;
    tzl_glproc_WindowPos3fvARB WindowPos3fvARB;
    tzl_glproc_WindowPos3iARB WindowPos3iARB;
    tzl_glproc_WindowPos3ivARB WindowPos3ivARB;
    tzl_glproc_WindowPos3sARB WindowPos3sARB;
    tzl_glproc_WindowPos3svARB WindowPos3svARB;
    tzl_glproc_VertexAttrib1dARB VertexAttrib1dARB;
    tzl_glproc_VertexAttrib1dvARB VertexAttrib1dvARB;
    tzl_glproc_VertexAttrib1fARB VertexAttrib1fARB;
    tzl_glproc_VertexAttrib1fvARB VertexAttrib1fvARB;
    tzl_glproc_VertexAttrib1sARB VertexAttrib1sARB;
    tzl_glproc_VertexAttrib1svARB VertexAttrib1svARB;
    tzl_glproc_VertexAttrib2dARB VertexAttrib2dARB;
    tzl_glproc_VertexAttrib2dvARB VertexAttrib2dvARB;
    tzl_glproc_VertexAttrib2fARB VertexAttrib2fARB;
    tzl_glproc_VertexAttrib2fvARB VertexAttrib2fvARB;
    tzl_glproc_VertexAttrib2sARB VertexAttrib2sARB;
    tzl_glproc_VertexAttrib2svARB VertexAttrib2svARB;
    tzl_glproc_VertexAttrib3dARB VertexAttrib3dARB;
    tzl_glproc_VertexAttrib3dvARB VertexAttrib3dvARB;
    tzl_glproc_VertexAttrib3fARB VertexAttrib3fARB;
    tzl_glproc_VertexAttrib3fvARB VertexAttrib3fvARB;
    tzl_glproc_VertexAttrib3sARB VertexAttrib3sARB;
    tzl_glproc_VertexAttrib3svARB VertexAttrib3svARB;
    tzl_glproc_VertexAttrib4NbvARB VertexAttrib4NbvARB;
    tzl_glproc_VertexAttrib4NivARB VertexAttrib4NivARB;
    tzl_glproc_VertexAttrib4NsvARB VertexAttrib4NsvARB;
    tzl_glproc_VertexAttrib4NubARB VertexAttrib4NubARB;
    tzl_glproc_VertexAttrib4NubvARB VertexAttrib4NubvARB;
    tzl_glproc_VertexAttrib4NuivARB VertexAttrib4NuivARB;
    tzl_glproc_VertexAttrib4NusvARB VertexAttrib4NusvARB;
    tzl_glproc_VertexAttrib4bvARB VertexAttrib4bvARB;
    tzl_glproc_VertexAttrib4dARB VertexAttrib4dARB;
    tzl_glproc_VertexAttrib4dvARB VertexAttrib4dvARB;
    tzl_glproc_VertexAttrib4fARB VertexAttrib4fARB;
    tzl_glproc_VertexAttrib4fvARB VertexAttrib4fvARB;
    tzl_glproc_VertexAttrib4ivARB VertexAttrib4ivARB;
    tzl_glproc_VertexAttrib4sARB VertexAttrib4sARB;
    tzl_glproc_VertexAttrib4svARB VertexAttrib4svARB;
    tzl_glproc_VertexAttrib4ubvARB VertexAttrib4ubvARB;
    tzl_glproc_VertexAttrib4uivARB VertexAttrib4uivARB;
    tzl_glproc_VertexAttrib4usvARB VertexAttrib4usvARB;
    tzl_glproc_VertexAttribPointerARB VertexAttribPointerARB;
    tzl_glproc_EnableVertexAttribArrayARB EnableVertexAttribArrayARB;
    tzl_glproc_DisableVertexAttribArrayARB DisableVertexAttribArrayARB;
    tzl_glproc_ProgramStringARB ProgramStringARB;
    tzl_glproc_BindProgramARB BindProgramARB;
    tzl_glproc_DeleteProgramsARB DeleteProgramsARB;
    tzl_glproc_GenProgramsARB GenProgramsARB;
    tzl_glproc_ProgramEnvParameter4dARB ProgramEnvParameter4dARB;
    tzl_glproc_ProgramEnvParameter4dvARB ProgramEnvParameter4dvARB;
    tzl_glproc_ProgramEnvParameter4fARB ProgramEnvParameter4fARB;
    tzl_glproc_ProgramEnvParameter4fvARB ProgramEnvParameter4fvARB;
    tzl_glproc_ProgramLocalParameter4dARB ProgramLocalParameter4dARB;
    tzl_glproc_ProgramLocalParameter4dvARB ProgramLocalParameter4dvARB;
    tzl_glproc_ProgramLocalParameter4fARB ProgramLocalParameter4fARB;
    tzl_glproc_ProgramLocalParameter4fvARB ProgramLocalParameter4fvARB;
    tzl_glproc_GetProgramEnvParameterdvARB GetProgramEnvParameterdvARB;
    tzl_glproc_GetProgramEnvParameterfvARB GetProgramEnvParameterfvARB;
    tzl_glproc_GetProgramLocalParameterdvARB GetProgramLocalParameterdvARB;
    tzl_glproc_GetProgramLocalParameterfvARB GetProgramLocalParameterfvARB;
    tzl_glproc_GetProgramivARB GetProgramivARB;
    tzl_glproc_GetProgramStringARB GetProgramStringARB;
    tzl_glproc_GetVertexAttribdvARB GetVertexAttribdvARB;
    tzl_glproc_GetVertexAttribfvARB GetVertexAttribfvARB;
    tzl_glproc_GetVertexAttribivARB GetVertexAttribivARB;
    tzl_glproc_GetVertexAttribPointervARB GetVertexAttribPointervARB;
    tzl_glproc_IsProgramARB IsProgramARB;
    tzl_glproc_BindBufferARB BindBufferARB;
    tzl_glproc_DeleteBuffersARB DeleteBuffersARB;
    tzl_glproc_GenBuffersARB GenBuffersARB;
    tzl_glproc_IsBufferARB IsBufferARB;
    tzl_glproc_BufferDataARB BufferDataARB;
    tzl_glproc_BufferSubDataARB BufferSubDataARB;
    tzl_glproc_GetBufferSubDataARB GetBufferSubDataARB;
    tzl_glproc_MapBufferARB MapBufferARB;
    tzl_glproc_UnmapBufferARB UnmapBufferARB;
    tzl_glproc_GetBufferParameterivARB GetBufferParameterivARB;
    tzl_glproc_GetBufferPointervARB GetBufferPointervARB;
    tzl_glproc_GenQueriesARB GenQueriesARB;
    tzl_glproc_DeleteQueriesARB DeleteQueriesARB;
    tzl_glproc_IsQueryARB IsQueryARB;
    tzl_glproc_BeginQueryARB BeginQueryARB;
    tzl_glproc_EndQueryARB EndQueryARB;
    tzl_glproc_GetQueryivARB GetQueryivARB;
    tzl_glproc_GetQueryObjectivARB GetQueryObjectivARB;
    tzl_glproc_GetQueryObjectuivARB GetQueryObjectuivARB;
    tzl_glproc_DeleteObjectARB DeleteObjectARB;
    tzl_glproc_GetHandleARB GetHandleARB;
    tzl_glproc_DetachObjectARB DetachObjectARB;
    tzl_glproc_CreateShaderObjectARB CreateShaderObjectARB;
    tzl_glproc_ShaderSourceARB ShaderSourceARB;
    tzl_glproc_CompileShaderARB CompileShaderARB;
    tzl_glproc_CreateProgramObjectARB CreateProgramObjectARB;
    tzl_glproc_AttachObjectARB AttachObjectARB;
    tzl_glproc_LinkProgramARB LinkProgramARB;
    tzl_glproc_UseProgramObjectARB UseProgramObjectARB;
    tzl_glproc_ValidateProgramARB ValidateProgramARB;
    tzl_glproc_Uniform1fARB Uniform1fARB;
    tzl_glproc_Uniform2fARB Uniform2fARB;
    tzl_glproc_Uniform3fARB Uniform3fARB;
    tzl_glproc_Uniform4fARB Uniform4fARB;
    tzl_glproc_Uniform1iARB Uniform1iARB;
    tzl_glproc_Uniform2iARB Uniform2iARB;
    tzl_glproc_Uniform3iARB Uniform3iARB;
    tzl_glproc_Uniform4iARB Uniform4iARB;
    tzl_glproc_Uniform1fvARB Uniform1fvARB;
    tzl_glproc_Uniform2fvARB Uniform2fvARB;
    tzl_glproc_Uniform3fvARB Uniform3fvARB;
    tzl_glproc_Uniform4fvARB Uniform4fvARB;
    tzl_glproc_Uniform1ivARB Uniform1ivARB;
    tzl_glproc_Uniform2ivARB Uniform2ivARB;
    tzl_glproc_Uniform3ivARB Uniform3ivARB;
    tzl_glproc_Uniform4ivARB Uniform4ivARB;
    tzl_glproc_UniformMatrix2fvARB UniformMatrix2fvARB;
    tzl_glproc_UniformMatrix3fvARB UniformMatrix3fvARB;
    tzl_glproc_UniformMatrix4fvARB UniformMatrix4fvARB;
    tzl_glproc_GetObjectParameterfvARB GetObjectParameterfvARB;
    tzl_glproc_GetObjectParameterivARB GetObjectParameterivARB;
    tzl_glproc_GetInfoLogARB GetInfoLogARB;
    tzl_glproc_GetAttachedObjectsARB GetAttachedObjectsARB;
    tzl_glproc_GetUniformLocationARB GetUniformLocationARB;
    tzl_glproc_GetActiveUniformARB GetActiveUniformARB;
    tzl_glproc_GetUniformfvARB GetUniformfvARB;
    tzl_glproc_GetUniformivARB GetUniformivARB;
    tzl_glproc_GetShaderSourceARB GetShaderSourceARB;
    tzl_glproc_BindAttribLocationARB BindAttribLocationARB;
    tzl_glproc_GetActiveAttribARB GetActiveAttribARB;
    tzl_glproc_GetAttribLocationARB GetAttribLocationARB;
    tzl_glproc_BlendColorEXT BlendColorEXT;
    tzl_glproc_PolygonOffsetEXT PolygonOffsetEXT;
    tzl_glproc_TexImage3DEXT TexImage3DEXT;
    tzl_glproc_TexSubImage3DEXT TexSubImage3DEXT;
    tzl_glproc_GetTexFilterFuncSGIS GetTexFilterFuncSGIS;
    tzl_glproc_TexFilterFuncSGIS TexFilterFuncSGIS;
    tzl_glproc_TexSubImage1DEXT TexSubImage1DEXT;
    tzl_glproc_TexSubImage2DEXT TexSubImage2DEXT;
    tzl_glproc_CopyTexImage1DEXT CopyTexImage1DEXT;
    tzl_glproc_CopyTexImage2DEXT CopyTexImage2DEXT;
    tzl_glproc_CopyTexSubImage1DEXT CopyTexSubImage1DEXT;
    tzl_glproc_CopyTexSubImage2DEXT CopyTexSubImage2DEXT;
    tzl_glproc_CopyTexSubImage3DEXT CopyTexSubImage3DEXT;
    tzl_glproc_GetHistogramEXT GetHistogramEXT;
    tzl_glproc_GetHistogramParameterfvEXT GetHistogramParameterfvEXT;
    tzl_glproc_GetHistogramParameterivEXT GetHistogramParameterivEXT;
    tzl_glproc_GetMinmaxEXT GetMinmaxEXT;
    tzl_glproc_GetMinmaxParameterfvEXT GetMinmaxParameterfvEXT;
    tzl_glproc_GetMinmaxParameterivEXT GetMinmaxParameterivEXT;
    tzl_glproc_HistogramEXT HistogramEXT;
    tzl_glproc_MinmaxEXT MinmaxEXT;
    tzl_glproc_ResetHistogramEXT ResetHistogramEXT;
    tzl_glproc_ResetMinmaxEXT ResetMinmaxEXT;
    tzl_glproc_ConvolutionFilter1DEXT ConvolutionFilter1DEXT;
    tzl_glproc_ConvolutionFilter2DEXT ConvolutionFilter2DEXT;
    tzl_glproc_ConvolutionParameterfEXT ConvolutionParameterfEXT;
    tzl_glproc_ConvolutionParameterfvEXT ConvolutionParameterfvEXT;
    tzl_glproc_ConvolutionParameteriEXT ConvolutionParameteriEXT;
    tzl_glproc_ConvolutionParameterivEXT ConvolutionParameterivEXT;
    tzl_glproc_CopyConvolutionFilter1DEXT CopyConvolutionFilter1DEXT;
    tzl_glproc_CopyConvolutionFilter2DEXT CopyConvolutionFilter2DEXT;
    tzl_glproc_GetConvolutionFilterEXT GetConvolutionFilterEXT;
    tzl_glproc_GetConvolutionParameterfvEXT GetConvolutionParameterfvEXT;
    tzl_glproc_GetConvolutionParameterivEXT GetConvolutionParameterivEXT;
    tzl_glproc_GetSeparableFilterEXT GetSeparableFilterEXT;
    tzl_glproc_SeparableFilter2DEXT SeparableFilter2DEXT;
    tzl_glproc_ColorTableSGI ColorTableSGI;
    tzl_glproc_ColorTableParameterfvSGI ColorTableParameterfvSGI;
    tzl_glproc_ColorTableParameterivSGI ColorTableParameterivSGI;
    tzl_glproc_CopyColorTableSGI CopyColorTableSGI;
    tzl_glproc_GetColorTableSGI GetColorTableSGI;
    tzl_glproc_GetColorTableParameterfvSGI GetColorTableParameterfvSGI;
    tzl_glproc_GetColorTableParameterivSGI GetColorTableParameterivSGI;
    tzl_glproc_PixelTexGenSGIX PixelTexGenSGIX;
    tzl_glproc_PixelTexGenParameteriSGIS PixelTexGenParameteriSGIS;
    tzl_glproc_PixelTexGenParameterivSGIS PixelTexGenParameterivSGIS;
    tzl_glproc_PixelTexGenParameterfSGIS PixelTexGenParameterfSGIS;
    tzl_glproc_PixelTexGenParameterfvSGIS PixelTexGenParameterfvSGIS;
    tzl_glproc_GetPixelTexGenParameterivSGIS GetPixelTexGenParameterivSGIS;
    tzl_glproc_GetPixelTexGenParameterfvSGIS GetPixelTexGenParameterfvSGIS;
    tzl_glproc_TexImage4DSGIS TexImage4DSGIS;
    tzl_glproc_TexSubImage4DSGIS TexSubImage4DSGIS;
    tzl_glproc_AreTexturesResidentEXT AreTexturesResidentEXT;
    tzl_glproc_BindTextureEXT BindTextureEXT;
    tzl_glproc_DeleteTexturesEXT DeleteTexturesEXT;
    tzl_glproc_GenTexturesEXT GenTexturesEXT;
    tzl_glproc_IsTextureEXT IsTextureEXT;
    tzl_glproc_PrioritizeTexturesEXT PrioritizeTexturesEXT;
    tzl_glproc_DetailTexFuncSGIS DetailTexFuncSGIS;
    tzl_glproc_GetDetailTexFuncSGIS GetDetailTexFuncSGIS;
    tzl_glproc_SharpenTexFuncSGIS SharpenTexFuncSGIS;
    tzl_glproc_GetSharpenTexFuncSGIS GetSharpenTexFuncSGIS;
    tzl_glproc_SampleMaskSGIS SampleMaskSGIS;
    tzl_glproc_SamplePatternSGIS SamplePatternSGIS;
    tzl_glproc_ArrayElementEXT ArrayElementEXT;
    tzl_glproc_ColorPointerEXT ColorPointerEXT;
    tzl_glproc_DrawArraysEXT DrawArraysEXT;
    tzl_glproc_EdgeFlagPointerEXT EdgeFlagPointerEXT;
    tzl_glproc_GetPointervEXT GetPointervEXT;
    tzl_glproc_IndexPointerEXT IndexPointerEXT;
    tzl_glproc_NormalPointerEXT NormalPointerEXT;
    tzl_glproc_TexCoordPointerEXT TexCoordPointerEXT;
    tzl_glproc_VertexPointerEXT VertexPointerEXT;
    tzl_glproc_BlendEquationEXT BlendEquationEXT;
    tzl_glproc_SpriteParameterfSGIX SpriteParameterfSGIX;
    tzl_glproc_SpriteParameterfvSGIX SpriteParameterfvSGIX;
    tzl_glproc_SpriteParameteriSGIX SpriteParameteriSGIX;
    tzl_glproc_SpriteParameterivSGIX SpriteParameterivSGIX;
    tzl_glproc_PointParameterfEXT PointParameterfEXT;
    tzl_glproc_PointParameterfvEXT PointParameterfvEXT;
    tzl_glproc_PointParameterfSGIS PointParameterfSGIS;
    tzl_glproc_PointParameterfvSGIS PointParameterfvSGIS;
    tzl_glproc_GetInstrumentsSGIX GetInstrumentsSGIX;
    tzl_glproc_InstrumentsBufferSGIX InstrumentsBufferSGIX;
    tzl_glproc_PollInstrumentsSGIX PollInstrumentsSGIX;
    tzl_glproc_ReadInstrumentsSGIX ReadInstrumentsSGIX;
    tzl_glproc_StartInstrumentsSGIX StartInstrumentsSGIX;
    tzl_glproc_StopInstrumentsSGIX StopInstrumentsSGIX;
    tzl_glproc_FrameZoomSGIX FrameZoomSGIX;
    tzl_glproc_TagSampleBufferSGIX TagSampleBufferSGIX;
    tzl_glproc_DeformationMap3dSGIX DeformationMap3dSGIX;
    tzl_glproc_DeformationMap3fSGIX DeformationMap3fSGIX;
    tzl_glproc_DeformSGIX DeformSGIX;
    tzl_glproc_LoadIdentityDeformationMapSGIX LoadIdentityDeformationMapSGIX;
    tzl_glproc_ReferencePlaneSGIX ReferencePlaneSGIX;
    tzl_glproc_FlushRasterSGIX FlushRasterSGIX;
    tzl_glproc_FogFuncSGIS FogFuncSGIS;
    tzl_glproc_GetFogFuncSGIS GetFogFuncSGIS;
    tzl_glproc_ImageTransformParameteriHP ImageTransformParameteriHP;
    tzl_glproc_ImageTransformParameterfHP ImageTransformParameterfHP;
    tzl_glproc_ImageTransformParameterivHP ImageTransformParameterivHP;
    tzl_glproc_ImageTransformParameterfvHP ImageTransformParameterfvHP;
    tzl_glproc_GetImageTransformParameterivHP GetImageTransformParameterivHP;
    tzl_glproc_GetImageTransformParameterfvHP GetImageTransformParameterfvHP;
    tzl_glproc_ColorSubTableEXT ColorSubTableEXT;
    tzl_glproc_CopyColorSubTableEXT CopyColorSubTableEXT;
    tzl_glproc_HintPGI HintPGI;
    tzl_glproc_ColorTableEXT ColorTableEXT;
    tzl_glproc_GetColorTableEXT GetColorTableEXT;
    tzl_glproc_GetColorTableParameterivEXT GetColorTableParameterivEXT;
    tzl_glproc_GetColorTableParameterfvEXT GetColorTableParameterfvEXT;
    tzl_glproc_GetListParameterfvSGIX GetListParameterfvSGIX;
    tzl_glproc_GetListParameterivSGIX GetListParameterivSGIX;
    tzl_glproc_ListParameterfSGIX ListParameterfSGIX;
    tzl_glproc_ListParameterfvSGIX ListParameterfvSGIX;
    tzl_glproc_ListParameteriSGIX ListParameteriSGIX;
    tzl_glproc_ListParameterivSGIX ListParameterivSGIX;
    tzl_glproc_IndexMaterialEXT IndexMaterialEXT;
    tzl_glproc_IndexFuncEXT IndexFuncEXT;
    tzl_glproc_LockArraysEXT LockArraysEXT;
    tzl_glproc_UnlockArraysEXT UnlockArraysEXT;
    tzl_glproc_CullParameterdvEXT CullParameterdvEXT;
    tzl_glproc_CullParameterfvEXT CullParameterfvEXT;
    tzl_glproc_FragmentColorMaterialSGIX FragmentColorMaterialSGIX;
    tzl_glproc_FragmentLightfSGIX FragmentLightfSGIX;
    tzl_glproc_FragmentLightfvSGIX FragmentLightfvSGIX;
    tzl_glproc_FragmentLightiSGIX FragmentLightiSGIX;
    tzl_glproc_FragmentLightivSGIX FragmentLightivSGIX;
    tzl_glproc_FragmentLightModelfSGIX FragmentLightModelfSGIX;
    tzl_glproc_FragmentLightModelfvSGIX FragmentLightModelfvSGIX;
    tzl_glproc_FragmentLightModeliSGIX FragmentLightModeliSGIX;
    tzl_glproc_FragmentLightModelivSGIX FragmentLightModelivSGIX;
    tzl_glproc_FragmentMaterialfSGIX FragmentMaterialfSGIX;
    tzl_glproc_FragmentMaterialfvSGIX FragmentMaterialfvSGIX;
    tzl_glproc_FragmentMaterialiSGIX FragmentMaterialiSGIX;
    tzl_glproc_FragmentMaterialivSGIX FragmentMaterialivSGIX;
    tzl_glproc_GetFragmentLightfvSGIX GetFragmentLightfvSGIX;
    tzl_glproc_GetFragmentLightivSGIX GetFragmentLightivSGIX;
    tzl_glproc_GetFragmentMaterialfvSGIX GetFragmentMaterialfvSGIX;
    tzl_glproc_GetFragmentMaterialivSGIX GetFragmentMaterialivSGIX;
    tzl_glproc_LightEnviSGIX LightEnviSGIX;
    tzl_glproc_DrawRangeElementsEXT DrawRangeElementsEXT;
    tzl_glproc_ApplyTextureEXT ApplyTextureEXT;
    tzl_glproc_TextureLightEXT TextureLightEXT;
    tzl_glproc_TextureMaterialEXT TextureMaterialEXT;
    tzl_glproc_AsyncMarkerSGIX AsyncMarkerSGIX;
    tzl_glproc_FinishAsyncSGIX FinishAsyncSGIX;
    tzl_glproc_PollAsyncSGIX PollAsyncSGIX;
    tzl_glproc_GenAsyncMarkersSGIX GenAsyncMarkersSGIX;
    tzl_glproc_DeleteAsyncMarkersSGIX DeleteAsyncMarkersSGIX;
    tzl_glproc_IsAsyncMarkerSGIX IsAsyncMarkerSGIX;
    tzl_glproc_VertexPointervINTEL VertexPointervINTEL;
    tzl_glproc_NormalPointervINTEL NormalPointervINTEL;
    tzl_glproc_ColorPointervINTEL ColorPointervINTEL;
    tzl_glproc_TexCoordPointervINTEL TexCoordPointervINTEL;
    tzl_glproc_PixelTransformParameteriEXT PixelTransformParameteriEXT;
    tzl_glproc_PixelTransformParameterfEXT PixelTransformParameterfEXT;
    tzl_glproc_PixelTransformParameterivEXT PixelTransformParameterivEXT;
    tzl_glproc_PixelTransformParameterfvEXT PixelTransformParameterfvEXT;
    tzl_glproc_SecondaryColor3bEXT SecondaryColor3bEXT;
    tzl_glproc_SecondaryColor3bvEXT SecondaryColor3bvEXT;
    tzl_glproc_SecondaryColor3dEXT SecondaryColor3dEXT;
    tzl_glproc_SecondaryColor3dvEXT SecondaryColor3dvEXT;
    tzl_glproc_SecondaryColor3fEXT SecondaryColor3fEXT;
    tzl_glproc_SecondaryColor3fvEXT SecondaryColor3fvEXT;
    tzl_glproc_SecondaryColor3iEXT SecondaryColor3iEXT;
    tzl_glproc_SecondaryColor3ivEXT SecondaryColor3ivEXT;
    tzl_glproc_SecondaryColor3sEXT SecondaryColor3sEXT;
    tzl_glproc_SecondaryColor3svEXT SecondaryColor3svEXT;
    tzl_glproc_SecondaryColor3ubEXT SecondaryColor3ubEXT;
    tzl_glproc_SecondaryColor3ubvEXT SecondaryColor3ubvEXT;
    tzl_glproc_SecondaryColor3uiEXT SecondaryColor3uiEXT;
    tzl_glproc_SecondaryColor3uivEXT SecondaryColor3uivEXT;
    tzl_glproc_SecondaryColor3usEXT SecondaryColor3usEXT;
    tzl_glproc_SecondaryColor3usvEXT SecondaryColor3usvEXT;
    tzl_glproc_SecondaryColorPointerEXT SecondaryColorPointerEXT;
    tzl_glproc_TextureNormalEXT TextureNormalEXT;
    tzl_glproc_MultiDrawArraysEXT MultiDrawArraysEXT;
    tzl_glproc_MultiDrawElementsEXT MultiDrawElementsEXT;
    tzl_glproc_FogCoordfEXT FogCoordfEXT;
    tzl_glproc_FogCoordfvEXT FogCoordfvEXT;
    tzl_glproc_FogCoorddEXT FogCoorddEXT;
    tzl_glproc_FogCoorddvEXT FogCoorddvEXT;
    tzl_glproc_FogCoordPointerEXT FogCoordPointerEXT;
    tzl_glproc_Tangent3bEXT Tangent3bEXT;
    tzl_glproc_Tangent3bvEXT Tangent3bvEXT;
    tzl_glproc_Tangent3dEXT Tangent3dEXT;
    tzl_glproc_Tangent3dvEXT Tangent3dvEXT;
    tzl_glproc_Tangent3fEXT Tangent3fEXT;
    tzl_glproc_Tangent3fvEXT Tangent3fvEXT;
    tzl_glproc_Tangent3iEXT Tangent3iEXT;
    tzl_glproc_Tangent3ivEXT Tangent3ivEXT;
    tzl_glproc_Tangent3sEXT Tangent3sEXT;
    tzl_glproc_Tangent3svEXT Tangent3svEXT;
    tzl_glproc_Binormal3bEXT Binormal3bEXT;
    tzl_glproc_Binormal3bvEXT Binormal3bvEXT;
    tzl_glproc_Binormal3dEXT Binormal3dEXT;
    tzl_glproc_Binormal3dvEXT Binormal3dvEXT;
    tzl_glproc_Binormal3fEXT Binormal3fEXT;
    tzl_glproc_Binormal3fvEXT Binormal3fvEXT;
    tzl_glproc_Binormal3iEXT Binormal3iEXT;
    tzl_glproc_Binormal3ivEXT Binormal3ivEXT;
    tzl_glproc_Binormal3sEXT Binormal3sEXT;
    tzl_glproc_Binormal3svEXT Binormal3svEXT;
    tzl_glproc_TangentPointerEXT TangentPointerEXT;
    tzl_glproc_BinormalPointerEXT BinormalPointerEXT;
    tzl_glproc_FinishTextureSUNX FinishTextureSUNX;
    tzl_glproc_GlobalAlphaFactorbSUN GlobalAlphaFactorbSUN;
    tzl_glproc_GlobalAlphaFactorsSUN GlobalAlphaFactorsSUN;
    tzl_glproc_GlobalAlphaFactoriSUN GlobalAlphaFactoriSUN;
    tzl_glproc_GlobalAlphaFactorfSUN GlobalAlphaFactorfSUN;
    tzl_glproc_GlobalAlphaFactordSUN GlobalAlphaFactordSUN;
    tzl_glproc_GlobalAlphaFactorubSUN GlobalAlphaFactorubSUN;
    tzl_glproc_GlobalAlphaFactorusSUN GlobalAlphaFactorusSUN;
    tzl_glproc_GlobalAlphaFactoruiSUN GlobalAlphaFactoruiSUN;
    tzl_glproc_ReplacementCodeuiSUN ReplacementCodeuiSUN;
    tzl_glproc_ReplacementCodeusSUN ReplacementCodeusSUN;
    tzl_glproc_ReplacementCodeubSUN ReplacementCodeubSUN;
    tzl_glproc_ReplacementCodeuivSUN ReplacementCodeuivSUN;
    tzl_glproc_ReplacementCodeusvSUN ReplacementCodeusvSUN;
    tzl_glproc_ReplacementCodeubvSUN ReplacementCodeubvSUN;
    tzl_glproc_ReplacementCodePointerSUN ReplacementCodePointerSUN;
    tzl_glproc_Color4ubVertex2fSUN Color4ubVertex2fSUN;
    tzl_glproc_Color4ubVertex2fvSUN Color4ubVertex2fvSUN;
    tzl_glproc_Color4ubVertex3fSUN Color4ubVertex3fSUN;
    tzl_glproc_Color4ubVertex3fvSUN Color4ubVertex3fvSUN;
    tzl_glproc_Color3fVertex3fSUN Color3fVertex3fSUN;
    tzl_glproc_Color3fVertex3fvSUN Color3fVertex3fvSUN;
    tzl_glproc_Normal3fVertex3fSUN Normal3fVertex3fSUN;
    tzl_glproc_Normal3fVertex3fvSUN Normal3fVertex3fvSUN;
    tzl_glproc_Color4fNormal3fVertex3fSUN Color4fNormal3fVertex3fSUN;
    tzl_glproc_Color4fNormal3fVertex3fvSUN Color4fNormal3fVertex3fvSUN;
    tzl_glproc_TexCoord2fVertex3fSUN TexCoord2fVertex3fSUN;
    tzl_glproc_TexCoord2fVertex3fvSUN TexCoord2fVertex3fvSUN;
    tzl_glproc_TexCoord4fVertex4fSUN TexCoord4fVertex4fSUN;
    tzl_glproc_TexCoord4fVertex4fvSUN TexCoord4fVertex4fvSUN;
    tzl_glproc_TexCoord2fColor4ubVertex3fSUN TexCoord2fColor4ubVertex3fSUN;
    tzl_glproc_TexCoord2fColor4ubVertex3fvSUN TexCoord2fColor4ubVertex3fvSUN;
    tzl_glproc_TexCoord2fColor3fVertex3fSUN TexCoord2fColor3fVertex3fSUN;
    tzl_glproc_TexCoord2fColor3fVertex3fvSUN TexCoord2fColor3fVertex3fvSUN;
    tzl_glproc_TexCoord2fNormal3fVertex3fSUN TexCoord2fNormal3fVertex3fSUN;
    tzl_glproc_TexCoord2fNormal3fVertex3fvSUN TexCoord2fNormal3fVertex3fvSUN;
    tzl_glproc_TexCoord2fColor4fNormal3fVertex3fSUN TexCoord2fColor4fNormal3fVertex3fSUN;
    tzl_glproc_TexCoord2fColor4fNormal3fVertex3fvSUN TexCoord2fColor4fNormal3fVertex3fvSUN;
    tzl_glproc_TexCoord4fColor4fNormal3fVertex4fSUN TexCoord4fColor4fNormal3fVertex4fSUN;
    tzl_glproc_TexCoord4fColor4fNormal3fVertex4fvSUN TexCoord4fColor4fNormal3fVertex4fvSUN;
    tzl_glproc_ReplacementCodeuiVertex3fSUN ReplacementCodeuiVertex3fSUN;
    tzl_glproc_ReplacementCodeuiVertex3fvSUN ReplacementCodeuiVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiColor4ubVertex3fSUN ReplacementCodeuiColor4ubVertex3fSUN;
    tzl_glproc_ReplacementCodeuiColor4ubVertex3fvSUN ReplacementCodeuiColor4ubVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiColor3fVertex3fSUN ReplacementCodeuiColor3fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiColor3fVertex3fvSUN ReplacementCodeuiColor3fVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiNormal3fVertex3fSUN ReplacementCodeuiNormal3fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiNormal3fVertex3fvSUN ReplacementCodeuiNormal3fVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiColor4fNormal3fVertex3fSUN ReplacementCodeuiColor4fNormal3fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiColor4fNormal3fVertex3fvSUN ReplacementCodeuiColor4fNormal3fVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fVertex3fSUN ReplacementCodeuiTexCoord2fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fVertex3fvSUN ReplacementCodeuiTexCoord2fVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fNormal3fVertex3fSUN ReplacementCodeuiTexCoord2fNormal3fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN
        ReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN
        ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN;
    tzl_glproc_ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN
        ReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN;
    tzl_glproc_BlendFuncSeparateEXT BlendFuncSeparateEXT;
    tzl_glproc_BlendFuncSeparateINGR BlendFuncSeparateINGR;
    tzl_glproc_VertexWeightfEXT VertexWeightfEXT;
    tzl_glproc_VertexWeightfvEXT VertexWeightfvEXT;
    tzl_glproc_VertexWeightPointerEXT VertexWeightPointerEXT;
    tzl_glproc_FlushVertexArrayRangeNV FlushVertexArrayRangeNV;
    tzl_glproc_VertexArrayRangeNV VertexArrayRangeNV;
    tzl_glproc_CombinerParameterfvNV CombinerParameterfvNV;
    tzl_glproc_CombinerParameterfNV CombinerParameterfNV;
    tzl_glproc_CombinerParameterivNV CombinerParameterivNV;
    tzl_glproc_CombinerParameteriNV CombinerParameteriNV;
    tzl_glproc_CombinerInputNV CombinerInputNV;
    tzl_glproc_CombinerOutputNV CombinerOutputNV;
    tzl_glproc_FinalCombinerInputNV FinalCombinerInputNV;
    tzl_glproc_GetCombinerInputParameterfvNV GetCombinerInputParameterfvNV;
    tzl_glproc_GetCombinerInputParameterivNV GetCombinerInputParameterivNV;
    tzl_glproc_GetCombinerOutputParameterfvNV GetCombinerOutputParameterfvNV;
    tzl_glproc_GetCombinerOutputParameterivNV GetCombinerOutputParameterivNV;
    tzl_glproc_GetFinalCombinerInputParameterfvNV GetFinalCombinerInputParameterfvNV;
    tzl_glproc_GetFinalCombinerInputParameterivNV GetFinalCombinerInputParameterivNV;
    tzl_glproc_ResizeBuffersMESA ResizeBuffersMESA;
    tzl_glproc_WindowPos2dMESA WindowPos2dMESA;
    tzl_glproc_WindowPos2dvMESA WindowPos2dvMESA;
    tzl_glproc_WindowPos2fMESA WindowPos2fMESA;
    tzl_glproc_WindowPos2fvMESA WindowPos2fvMESA;
    tzl_glproc_WindowPos2iMESA WindowPos2iMESA;
    tzl_glproc_WindowPos2ivMESA WindowPos2ivMESA;
    tzl_glproc_WindowPos2sMESA WindowPos2sMESA;
    tzl_glproc_WindowPos2svMESA WindowPos2svMESA;
    tzl_glproc_WindowPos3dMESA WindowPos3dMESA;
    tzl_glproc_WindowPos3dvMESA WindowPos3dvMESA;
    tzl_glproc_WindowPos3fMESA WindowPos3fMESA;
    tzl_glproc_WindowPos3fvMESA WindowPos3fvMESA;
    tzl_glproc_WindowPos3iMESA WindowPos3iMESA;
    tzl_glproc_WindowPos3ivMESA WindowPos3ivMESA;
    tzl_glproc_WindowPos3sMESA WindowPos3sMESA;
    tzl_glproc_WindowPos3svMESA WindowPos3svMESA;
    tzl_glproc_WindowPos4dMESA WindowPos4dMESA;
    tzl_glproc_WindowPos4dvMESA WindowPos4dvMESA;
    tzl_glproc_WindowPos4fMESA WindowPos4fMESA;
    tzl_glproc_WindowPos4fvMESA WindowPos4fvMESA;
    tzl_glproc_WindowPos4iMESA WindowPos4iMESA;
    tzl_glproc_WindowPos4ivMESA WindowPos4ivMESA;
    tzl_glproc_WindowPos4sMESA WindowPos4sMESA;
    tzl_glproc_WindowPos4svMESA WindowPos4svMESA;
    tzl_glproc_MultiModeDrawArraysIBM MultiModeDrawArraysIBM;
    tzl_glproc_MultiModeDrawElementsIBM MultiModeDrawElementsIBM;
    tzl_glproc_ColorPointerListIBM ColorPointerListIBM;
    tzl_glproc_SecondaryColorPointerListIBM SecondaryColorPointerListIBM;
    tzl_glproc_EdgeFlagPointerListIBM EdgeFlagPointerListIBM;
    tzl_glproc_FogCoordPointerListIBM FogCoordPointerListIBM;
    tzl_glproc_IndexPointerListIBM IndexPointerListIBM;
    tzl_glproc_NormalPointerListIBM NormalPointerListIBM;
    tzl_glproc_TexCoordPointerListIBM TexCoordPointerListIBM;
    tzl_glproc_VertexPointerListIBM VertexPointerListIBM;
    tzl_glproc_TbufferMask3DFX TbufferMask3DFX;
    tzl_glproc_SampleMaskEXT SampleMaskEXT;
    tzl_glproc_SamplePatternEXT SamplePatternEXT;
    tzl_glproc_TextureColorMaskSGIS TextureColorMaskSGIS;
    tzl_glproc_IglooInterfaceSGIX IglooInterfaceSGIX;
    tzl_glproc_DeleteFencesNV DeleteFencesNV;
    tzl_glproc_GenFencesNV GenFencesNV;
    tzl_glproc_IsFenceNV IsFenceNV;
    tzl_glproc_TestFenceNV TestFenceNV;
    tzl_glproc_GetFenceivNV GetFenceivNV;
    tzl_glproc_FinishFenceNV FinishFenceNV;
    tzl_glproc_SetFenceNV SetFenceNV;
    tzl_glproc_MapControlPointsNV MapControlPointsNV;
    tzl_glproc_MapParameterivNV MapParameterivNV;
    tzl_glproc_MapParameterfvNV MapParameterfvNV;
    tzl_glproc_GetMapControlPointsNV GetMapControlPointsNV;
    tzl_glproc_GetMapParameterivNV GetMapParameterivNV;
    tzl_glproc_GetMapParameterfvNV GetMapParameterfvNV;
    tzl_glproc_GetMapAttribParameterivNV GetMapAttribParameterivNV;
    tzl_glproc_GetMapAttribParameterfvNV GetMapAttribParameterfvNV;
    tzl_glproc_EvalMapsNV EvalMapsNV;
    tzl_glproc_CombinerStageParameterfvNV CombinerStageParameterfvNV;
    tzl_glproc_GetCombinerStageParameterfvNV GetCombinerStageParameterfvNV;
    tzl_glproc_AreProgramsResidentNV AreProgramsResidentNV;
    tzl_glproc_BindProgramNV BindProgramNV;
    tzl_glproc_DeleteProgramsNV DeleteProgramsNV;
    tzl_glproc_ExecuteProgramNV ExecuteProgramNV;
    tzl_glproc_GenProgramsNV GenProgramsNV;
    tzl_glproc_GetProgramParameterdvNV GetProgramParameterdvNV;
    tzl_glproc_GetProgramParameterfvNV GetProgramParameterfvNV;
    tzl_glproc_GetProgramivNV GetProgramivNV;
    tzl_glproc_GetProgramStringNV GetProgramStringNV;
    tzl_glproc_GetTrackMatrixivNV GetTrackMatrixivNV;
    tzl_glproc_GetVertexAttribdvNV GetVertexAttribdvNV;
    tzl_glproc_GetVertexAttribfvNV GetVertexAttribfvNV;
    tzl_glproc_GetVertexAttribivNV GetVertexAttribivNV;
    tzl_glproc_GetVertexAttribPointervNV GetVertexAttribPointervNV;
    tzl_glproc_IsProgramNV IsProgramNV;
    tzl_glproc_LoadProgramNV LoadProgramNV;
    tzl_glproc_ProgramParameter4dNV ProgramParameter4dNV;
    tzl_glproc_ProgramParameter4dvNV ProgramParameter4dvNV;
    tzl_glproc_ProgramParameter4fNV ProgramParameter4fNV;
    tzl_glproc_ProgramParameter4fvNV ProgramParameter4fvNV;
    tzl_glproc_ProgramParameters4dvNV ProgramParameters4dvNV;
    tzl_glproc_ProgramParameters4fvNV ProgramParameters4fvNV;
    tzl_glproc_RequestResidentProgramsNV RequestResidentProgramsNV;
    tzl_glproc_TrackMatrixNV TrackMatrixNV;
    tzl_glproc_VertexAttribPointerNV VertexAttribPointerNV;
    tzl_glproc_VertexAttrib1dNV VertexAttrib1dNV;
    tzl_glproc_VertexAttrib1dvNV VertexAttrib1dvNV;
    tzl_glproc_VertexAttrib1fNV VertexAttrib1fNV;
    tzl_glproc_VertexAttrib1fvNV VertexAttrib1fvNV;
    tzl_glproc_VertexAttrib1sNV VertexAttrib1sNV;
    tzl_glproc_VertexAttrib1svNV VertexAttrib1svNV;
    tzl_glproc_VertexAttrib2dNV VertexAttrib2dNV;
    tzl_glproc_VertexAttrib2dvNV VertexAttrib2dvNV;
    tzl_glproc_VertexAttrib2fNV VertexAttrib2fNV;
    tzl_glproc_VertexAttrib2fvNV VertexAttrib2fvNV;
    tzl_glproc_VertexAttrib2sNV VertexAttrib2sNV;
    tzl_glproc_VertexAttrib2svNV VertexAttrib2svNV;
    tzl_glproc_VertexAttrib3dNV VertexAttrib3dNV;
    tzl_glproc_VertexAttrib3dvNV VertexAttrib3dvNV;
    tzl_glproc_VertexAttrib3fNV VertexAttrib3fNV;
    tzl_glproc_VertexAttrib3fvNV VertexAttrib3fvNV;
    tzl_glproc_VertexAttrib3sNV VertexAttrib3sNV;
    tzl_glproc_VertexAttrib3svNV VertexAttrib3svNV;
    tzl_glproc_VertexAttrib4dNV VertexAttrib4dNV;
    tzl_glproc_VertexAttrib4dvNV VertexAttrib4dvNV;
    tzl_glproc_VertexAttrib4fNV VertexAttrib4fNV;
    tzl_glproc_VertexAttrib4fvNV VertexAttrib4fvNV;
    tzl_glproc_VertexAttrib4sNV VertexAttrib4sNV;
    tzl_glproc_VertexAttrib4svNV VertexAttrib4svNV;
    tzl_glproc_VertexAttrib4ubNV VertexAttrib4ubNV;
    tzl_glproc_VertexAttrib4ubvNV VertexAttrib4ubvNV;
    tzl_glproc_VertexAttribs1dvNV VertexAttribs1dvNV;
    tzl_glproc_VertexAttribs1fvNV VertexAttribs1fvNV;
    tzl_glproc_VertexAttribs1svNV VertexAttribs1svNV;
    tzl_glproc_VertexAttribs2dvNV VertexAttribs2dvNV;
    tzl_glproc_VertexAttribs2fvNV VertexAttribs2fvNV;
    tzl_glproc_VertexAttribs2svNV VertexAttribs2svNV;
    tzl_glproc_VertexAttribs3dvNV VertexAttribs3dvNV;
    tzl_glproc_VertexAttribs3fvNV VertexAttribs3fvNV;
    tzl_glproc_VertexAttribs3svNV VertexAttribs3svNV;
    tzl_glproc_VertexAttribs4dvNV VertexAttribs4dvNV;
    tzl_glproc_VertexAttribs4fvNV VertexAttribs4fvNV;
    tzl_glproc_VertexAttribs4svNV VertexAttribs4svNV;
    tzl_glproc_VertexAttribs4ubvNV VertexAttribs4ubvNV;
    tzl_glproc_TexBumpParameterivATI TexBumpParameterivATI;
    tzl_glproc_TexBumpParameterfvATI TexBumpParameterfvATI;
    tzl_glproc_GetTexBumpParameterivATI GetTexBumpParameterivATI;
    tzl_glproc_GetTexBumpParameterfvATI GetTexBumpParameterfvATI;
    tzl_glproc_GenFragmentShadersATI GenFragmentShadersATI;
    tzl_glproc_BindFragmentShaderATI BindFragmentShaderATI;
    tzl_glproc_DeleteFragmentShaderATI DeleteFragmentShaderATI;
    tzl_glproc_BeginFragmentShaderATI BeginFragmentShaderATI;
    tzl_glproc_EndFragmentShaderATI EndFragmentShaderATI;
    tzl_glproc_PassTexCoordATI PassTexCoordATI;
    tzl_glproc_SampleMapATI SampleMapATI;
    tzl_glproc_ColorFragmentOp1ATI ColorFragmentOp1ATI;
    tzl_glproc_ColorFragmentOp2ATI ColorFragmentOp2ATI;
    tzl_glproc_ColorFragmentOp3ATI ColorFragmentOp3ATI;
    tzl_glproc_AlphaFragmentOp1ATI AlphaFragmentOp1ATI;
    tzl_glproc_AlphaFragmentOp2ATI AlphaFragmentOp2ATI;
    tzl_glproc_AlphaFragmentOp3ATI AlphaFragmentOp3ATI;
    tzl_glproc_SetFragmentShaderConstantATI SetFragmentShaderConstantATI;
    tzl_glproc_PNTrianglesiATI PNTrianglesiATI;
    tzl_glproc_PNTrianglesfATI PNTrianglesfATI;
    tzl_glproc_NewObjectBufferATI NewObjectBufferATI;
    tzl_glproc_IsObjectBufferATI IsObjectBufferATI;
    tzl_glproc_UpdateObjectBufferATI UpdateObjectBufferATI;
    tzl_glproc_GetObjectBufferfvATI GetObjectBufferfvATI;
    tzl_glproc_GetObjectBufferivATI GetObjectBufferivATI;
    tzl_glproc_FreeObjectBufferATI FreeObjectBufferATI;
    tzl_glproc_ArrayObjectATI ArrayObjectATI;
    tzl_glproc_GetArrayObjectfvATI GetArrayObjectfvATI;
    tzl_glproc_GetArrayObjectivATI GetArrayObjectivATI;
    tzl_glproc_VariantArrayObjectATI VariantArrayObjectATI;
    tzl_glproc_GetVariantArrayObjectfvATI GetVariantArrayObjectfvATI;
    tzl_glproc_GetVariantArrayObjectivATI GetVariantArrayObjectivATI;
    tzl_glproc_BeginVertexShaderEXT BeginVertexShaderEXT;
    tzl_glproc_EndVertexShaderEXT EndVertexShaderEXT;
    tzl_glproc_BindVertexShaderEXT BindVertexShaderEXT;
    tzl_glproc_GenVertexShadersEXT GenVertexShadersEXT;
    tzl_glproc_DeleteVertexShaderEXT DeleteVertexShaderEXT;
    tzl_glproc_ShaderOp1EXT ShaderOp1EXT;
    tzl_glproc_ShaderOp2EXT ShaderOp2EXT;
    tzl_glproc_ShaderOp3EXT ShaderOp3EXT;
    tzl_glproc_SwizzleEXT SwizzleEXT;
    tzl_glproc_WriteMaskEXT WriteMaskEXT;
    tzl_glproc_InsertComponentEXT InsertComponentEXT;
    tzl_glproc_ExtractComponentEXT ExtractComponentEXT;
    tzl_glproc_GenSymbolsEXT GenSymbolsEXT;
    tzl_glproc_SetInvariantEXT SetInvariantEXT;
    tzl_glproc_SetLocalConstantEXT SetLocalConstantEXT;
    tzl_glproc_VariantbvEXT VariantbvEXT;
    tzl_glproc_VariantsvEXT VariantsvEXT;
    tzl_glproc_VariantivEXT VariantivEXT;
    tzl_glproc_VariantfvEXT VariantfvEXT;
    tzl_glproc_VariantdvEXT VariantdvEXT;
    tzl_glproc_VariantubvEXT VariantubvEXT;
    tzl_glproc_VariantusvEXT VariantusvEXT;
    tzl_glproc_VariantuivEXT VariantuivEXT;
    tzl_glproc_VariantPointerEXT VariantPointerEXT;
    tzl_glproc_EnableVariantClientStateEXT EnableVariantClientStateEXT;
    tzl_glproc_DisableVariantClientStateEXT DisableVariantClientStateEXT;
    tzl_glproc_BindLightParameterEXT BindLightParameterEXT;
    tzl_glproc_BindMaterialParameterEXT BindMaterialParameterEXT;
    tzl_glproc_BindTexGenParameterEXT BindTexGenParameterEXT;
    tzl_glproc_BindTextureUnitParameterEXT BindTextureUnitParameterEXT;
    tzl_glproc_BindParameterEXT BindParameterEXT;
    tzl_glproc_IsVariantEnabledEXT IsVariantEnabledEXT;
    tzl_glproc_GetVariantBooleanvEXT GetVariantBooleanvEXT;
    tzl_glproc_GetVariantIntegervEXT GetVariantIntegervEXT;
    tzl_glproc_GetVariantFloatvEXT GetVariantFloatvEXT;
    tzl_glproc_GetVariantPointervEXT GetVariantPointervEXT;
    tzl_glproc_GetInvariantBooleanvEXT GetInvariantBooleanvEXT;
    tzl_glproc_GetInvariantIntegervEXT GetInvariantIntegervEXT;
    tzl_glproc_GetInvariantFloatvEXT GetInvariantFloatvEXT;
    tzl_glproc_GetLocalConstantBooleanvEXT GetLocalConstantBooleanvEXT;
    tzl_glproc_GetLocalConstantIntegervEXT GetLocalConstantIntegervEXT;
    tzl_glproc_GetLocalConstantFloatvEXT GetLocalConstantFloatvEXT;
    tzl_glproc_VertexStream1sATI VertexStream1sATI;
    tzl_glproc_VertexStream1svATI VertexStream1svATI;
    tzl_glproc_VertexStream1iATI VertexStream1iATI;
    tzl_glproc_VertexStream1ivATI VertexStream1ivATI;
    tzl_glproc_VertexStream1fATI VertexStream1fATI;
    tzl_glproc_VertexStream1fvATI VertexStream1fvATI;
    tzl_glproc_VertexStream1dATI VertexStream1dATI;
    tzl_glproc_VertexStream1dvATI VertexStream1dvATI;
    tzl_glproc_VertexStream2sATI VertexStream2sATI;
    tzl_glproc_VertexStream2svATI VertexStream2svATI;
    tzl_glproc_VertexStream2iATI VertexStream2iATI;
    tzl_glproc_VertexStream2ivATI VertexStream2ivATI;
    tzl_glproc_VertexStream2fATI VertexStream2fATI;
    tzl_glproc_VertexStream2fvATI VertexStream2fvATI;
    tzl_glproc_VertexStream2dATI VertexStream2dATI;
    tzl_glproc_VertexStream2dvATI VertexStream2dvATI;
    tzl_glproc_VertexStream3sATI VertexStream3sATI;
    tzl_glproc_VertexStream3svATI VertexStream3svATI;
    tzl_glproc_VertexStream3iATI VertexStream3iATI;
    tzl_glproc_VertexStream3ivATI VertexStream3ivATI;
    tzl_glproc_VertexStream3fATI VertexStream3fATI;
    tzl_glproc_VertexStream3fvATI VertexStream3fvATI;
    tzl_glproc_VertexStream3dATI VertexStream3dATI;
    tzl_glproc_VertexStream3dvATI VertexStream3dvATI;
    tzl_glproc_VertexStream4sATI VertexStream4sATI;
    tzl_glproc_VertexStream4svATI VertexStream4svATI;
    tzl_glproc_VertexStream4iATI VertexStream4iATI;
    tzl_glproc_VertexStream4ivATI VertexStream4ivATI;
    tzl_glproc_VertexStream4fATI VertexStream4fATI;
    tzl_glproc_VertexStream4fvATI VertexStream4fvATI;
    tzl_glproc_VertexStream4dATI VertexStream4dATI;
    tzl_glproc_VertexStream4dvATI VertexStream4dvATI;
    tzl_glproc_NormalStream3bATI NormalStream3bATI;
    tzl_glproc_NormalStream3bvATI NormalStream3bvATI;
    tzl_glproc_NormalStream3sATI NormalStream3sATI;
    tzl_glproc_NormalStream3svATI NormalStream3svATI;
    tzl_glproc_NormalStream3iATI NormalStream3iATI;
    tzl_glproc_NormalStream3ivATI NormalStream3ivATI;
    tzl_glproc_NormalStream3fATI NormalStream3fATI;
    tzl_glproc_NormalStream3fvATI NormalStream3fvATI;
    tzl_glproc_NormalStream3dATI NormalStream3dATI;
    tzl_glproc_NormalStream3dvATI NormalStream3dvATI;
    tzl_glproc_ClientActiveVertexStreamATI ClientActiveVertexStreamATI;
    tzl_glproc_VertexBlendEnviATI VertexBlendEnviATI;
    tzl_glproc_VertexBlendEnvfATI VertexBlendEnvfATI;
    tzl_glproc_ElementPointerATI ElementPointerATI;
    tzl_glproc_DrawElementArrayATI DrawElementArrayATI;
    tzl_glproc_DrawRangeElementArrayATI DrawRangeElementArrayATI;
    tzl_glproc_DrawMeshArraysSUN DrawMeshArraysSUN;
    tzl_glproc_GenOcclusionQueriesNV GenOcclusionQueriesNV;
    tzl_glproc_DeleteOcclusionQueriesNV DeleteOcclusionQueriesNV;
    tzl_glproc_IsOcclusionQueryNV IsOcclusionQueryNV;
    tzl_glproc_BeginOcclusionQueryNV BeginOcclusionQueryNV;
    tzl_glproc_EndOcclusionQueryNV EndOcclusionQueryNV;
    tzl_glproc_GetOcclusionQueryivNV GetOcclusionQueryivNV;
    tzl_glproc_GetOcclusionQueryuivNV GetOcclusionQueryuivNV;
    tzl_glproc_PointParameteriNV PointParameteriNV;
    tzl_glproc_PointParameterivNV PointParameterivNV;
    tzl_glproc_ActiveStencilFaceEXT ActiveStencilFaceEXT;
    tzl_glproc_DrawBuffersATI DrawBuffersATI;
    tzl_glproc_ProgramNamedParameter4fNV ProgramNamedParameter4fNV;
    tzl_glproc_ProgramNamedParameter4dNV ProgramNamedParameter4dNV;
    tzl_glproc_ProgramNamedParameter4fvNV ProgramNamedParameter4fvNV;
    tzl_glproc_ProgramNamedParameter4dvNV ProgramNamedParameter4dvNV;
    tzl_glproc_GetProgramNamedParameterfvNV GetProgramNamedParameterfvNV;
    tzl_glproc_GetProgramNamedParameterdvNV GetProgramNamedParameterdvNV;
    tzl_glproc_Vertex2hNV Vertex2hNV;
    tzl_glproc_Vertex2hvNV Vertex2hvNV;
    tzl_glproc_Vertex3hNV Vertex3hNV;
    tzl_glproc_Vertex3hvNV Vertex3hvNV;
    tzl_glproc_Vertex4hNV Vertex4hNV;
    tzl_glproc_Vertex4hvNV Vertex4hvNV;
    tzl_glproc_Normal3hNV Normal3hNV;
    tzl_glproc_Normal3hvNV Normal3hvNV;
    tzl_glproc_Color3hNV Color3hNV;
    tzl_glproc_Color3hvNV Color3hvNV;
    tzl_glproc_Color4hNV Color4hNV;
    tzl_glproc_Color4hvNV Color4hvNV;
    tzl_glproc_TexCoord1hNV TexCoord1hNV;
    tzl_glproc_TexCoord1hvNV TexCoord1hvNV;
    tzl_glproc_TexCoord2hNV TexCoord2hNV;
    tzl_glproc_TexCoord2hvNV TexCoord2hvNV;
    tzl_glproc_TexCoord3hNV TexCoord3hNV;
    tzl_glproc_TexCoord3hvNV TexCoord3hvNV;
    tzl_glproc_TexCoord4hNV TexCoord4hNV;
    tzl_glproc_TexCoord4hvNV TexCoord4hvNV;
    tzl_glproc_MultiTexCoord1hNV MultiTexCoord1hNV;
    tzl_glproc_MultiTexCoord1hvNV MultiTexCoord1hvNV;
    tzl_glproc_MultiTexCoord2hNV MultiTexCoord2hNV;
    tzl_glproc_MultiTexCoord2hvNV MultiTexCoord2hvNV;
    tzl_glproc_MultiTexCoord3hNV MultiTexCoord3hNV;
    tzl_glproc_MultiTexCoord3hvNV MultiTexCoord3hvNV;
    tzl_glproc_MultiTexCoord4hNV MultiTexCoord4hNV;
    tzl_glproc_MultiTexCoord4hvNV MultiTexCoord4hvNV;
    tzl_glproc_FogCoordhNV FogCoordhNV;
    tzl_glproc_FogCoordhvNV FogCoordhvNV;
    tzl_glproc_SecondaryColor3hNV SecondaryColor3hNV;
    tzl_glproc_SecondaryColor3hvNV SecondaryColor3hvNV;
    tzl_glproc_VertexWeighthNV VertexWeighthNV;
    tzl_glproc_VertexWeighthvNV VertexWeighthvNV;
    tzl_glproc_VertexAttrib1hNV VertexAttrib1hNV;
    tzl_glproc_VertexAttrib1hvNV VertexAttrib1hvNV;
    tzl_glproc_VertexAttrib2hNV VertexAttrib2hNV;
    tzl_glproc_VertexAttrib2hvNV VertexAttrib2hvNV;
    tzl_glproc_VertexAttrib3hNV VertexAttrib3hNV;
    tzl_glproc_VertexAttrib3hvNV VertexAttrib3hvNV;
    tzl_glproc_VertexAttrib4hNV VertexAttrib4hNV;
    tzl_glproc_VertexAttrib4hvNV VertexAttrib4hvNV;
    tzl_glproc_VertexAttribs1hvNV VertexAttribs1hvNV;
    tzl_glproc_VertexAttribs2hvNV VertexAttribs2hvNV;
    tzl_glproc_VertexAttribs3hvNV VertexAttribs3hvNV;
    tzl_glproc_VertexAttribs4hvNV VertexAttribs4hvNV;
    tzl_glproc_PixelDataRangeNV PixelDataRangeNV;
    tzl_glproc_FlushPixelDataRangeNV FlushPixelDataRangeNV;
    tzl_glproc_PrimitiveRestartNV PrimitiveRestartNV;
    tzl_glproc_PrimitiveRestartIndexNV PrimitiveRestartIndexNV;
    tzl_glproc_MapObjectBufferATI MapObjectBufferATI;
    tzl_glproc_UnmapObjectBufferATI UnmapObjectBufferATI;
    tzl_glproc_StencilOpSeparateATI StencilOpSeparateATI;
    tzl_glproc_StencilFuncSeparateATI StencilFuncSeparateATI;
    tzl_glproc_VertexAttribArrayObjectATI VertexAttribArrayObjectATI;
    tzl_glproc_GetVertexAttribArrayObjectfvATI GetVertexAttribArrayObjectfvATI;
    tzl_glproc_GetVertexAttribArrayObjectivATI GetVertexAttribArrayObjectivATI;
    tzl_glproc_DepthBoundsEXT DepthBoundsEXT;
    tzl_glproc_BlendEquationSeparateEXT BlendEquationSeparateEXT;
    tzl_glproc_AddSwapHintRectWIN AddSwapHintRectWIN;
    tzl_glproc_BindFramebufferEXT BindFramebufferEXT;
    tzl_glproc_BindRenderbufferEXT BindRenderbufferEXT;
    tzl_glproc_CheckFramebufferStatusEXT CheckFramebufferStatusEXT;
    tzl_glproc_DeleteFramebuffersEXT DeleteFramebuffersEXT;
    tzl_glproc_DeleteRenderbuffersEXT DeleteRenderbuffersEXT;
    tzl_glproc_FramebufferRenderbufferEXT FramebufferRenderbufferEXT;
    tzl_glproc_FramebufferTexture1DEXT FramebufferTexture1DEXT;
    tzl_glproc_FramebufferTexture2DEXT FramebufferTexture2DEXT;
    tzl_glproc_FramebufferTexture3DEXT FramebufferTexture3DEXT;
    tzl_glproc_GenFramebuffersEXT GenFramebuffersEXT;
    tzl_glproc_GenRenderbuffersEXT GenRenderbuffersEXT;
    tzl_glproc_GenerateMipmapEXT GenerateMipmapEXT;
    tzl_glproc_GetFramebufferAttachmentParameterivEXT GetFramebufferAttachmentParameterivEXT;
    tzl_glproc_GetRenderbufferParameterivEXT GetRenderbufferParameterivEXT;
    tzl_glproc_IsFramebufferEXT IsFramebufferEXT;
    tzl_glproc_IsRenderbufferEXT IsRenderbufferEXT;
    tzl_glproc_RenderbufferStorageEXT RenderbufferStorageEXT;
    tzl_glproc_ProgramParameteriEXT ProgramParameteriEXT;
    tzl_glproc_FramebufferTextureEXT FramebufferTextureEXT;
    tzl_glproc_FramebufferTextureLayerEXT FramebufferTextureLayerEXT;
    tzl_glproc_FramebufferTextureFaceEXT FramebufferTextureFaceEXT;
    tzl_glproc_DrawBuffersARB DrawBuffersARB;
    tzl_glproc_ElementPointerAPPLE ElementPointerAPPLE;
    tzl_glproc_DrawElementArrayAPPLE DrawElementArrayAPPLE;
    tzl_glproc_DrawRangeElementArrayAPPLE DrawRangeElementArrayAPPLE;
    tzl_glproc_MultiDrawElementArrayAPPLE MultiDrawElementArrayAPPLE;
    tzl_glproc_MultiDrawRangeElementArrayAPPLE MultiDrawRangeElementArrayAPPLE;
    tzl_glproc_GenFencesAPPLE GenFencesAPPLE;
    tzl_glproc_DeleteFencesAPPLE DeleteFencesAPPLE;
    tzl_glproc_SetFenceAPPLE SetFenceAPPLE;
    tzl_glproc_IsFenceAPPLE IsFenceAPPLE;
    tzl_glproc_TestFenceAPPLE TestFenceAPPLE;
    tzl_glproc_FinishFenceAPPLE FinishFenceAPPLE;
    tzl_glproc_TestObjectAPPLE TestObjectAPPLE;
    tzl_glproc_FinishObjectAPPLE FinishObjectAPPLE;
    tzl_glproc_BindVertexArrayAPPLE BindVertexArrayAPPLE;
    tzl_glproc_DeleteVertexArraysAPPLE DeleteVertexArraysAPPLE;
    tzl_glproc_GenVertexArraysAPPLE GenVertexArraysAPPLE;
    tzl_glproc_IsVertexArrayAPPLE IsVertexArrayAPPLE;
    tzl_glproc_VertexArrayRangeAPPLE VertexArrayRangeAPPLE;
    tzl_glproc_FlushVertexArrayRangeAPPLE FlushVertexArrayRangeAPPLE;
    tzl_glproc_VertexArrayParameteriAPPLE VertexArrayParameteriAPPLE;
    tzl_glproc_TextureRangeAPPLE TextureRangeAPPLE;
    tzl_glproc_GetTexParameterPointervAPPLE GetTexParameterPointervAPPLE;
};

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_PROC_COUNT 998

// The default table: every slot starts at its loader.
extern tzl_gl_proctable _tzl_gl_extension_procs;

// The table to call through now: the current context's, else the default one.
tzl_gl_proctable *_tzl_gl_get_proctable(void);
// The same for a context the caller found current (null: none is).
tzl_gl_proctable *_tzl_gl_proctable_of(tzl_gl_context *current);
// Resolves the multitexture-coordinate entries once for the process.
long tzl_gl_procs_init(void);
// A new table holding the default table's slots as they stand; freed with
// tzl_gl_proctable_free.
tzl_gl_proctable *tzl_gl_proctable_copy_default(void);
void tzl_gl_proctable_free(tzl_gl_proctable *table);
// The slot of a table by number, as the loaders store it.
void *tzl_gl_proctable_slot(const tzl_gl_proctable *table, long slot);
// The lookup of a loader: the address found, stored in the slot of the table
// selected now, or null when the entry is missing (reported once, by the lookup).
void *tzl_gl_proc_resolve(long slot, const char *name);

#ifdef __cplusplus
}
#endif
