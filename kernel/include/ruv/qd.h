// The pen-and-port drawing layer for older box code: a small state object (class
// "qd", namespace "nobox") with a pen location and size, 16-bit foreground and
// background colours and polygon and region recording, over a drawing context;
// integer rectangles of top, left, bottom, right. Every operation becomes path and
// paint calls of the drawing API. Main thread.
#pragma once

#include "ruv/boxcolor.h"
#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

typedef struct Rect {
    short top;
    short left;
    short bottom;
    short right;
} Rect;

#ifdef __cplusplus
static_assert(sizeof(Rect) == 8, "Rect layout");
#endif

typedef struct _qd {
    object ob;
    double pen_h, pen_v;
    t_jgraphics *g;  // not referenced: the caller keeps it while the state is used
    jrgba fore;
    jrgba back;
    double pensize_h, pensize_v;  // only h is used, as line width and inset
    short mode;                   // 0 none, 1 polygon, 2 region
    jrgba op;                     // stored and read only
} t_qd;

RUV_API void qd_initclass(void);
RUV_API t_qd *qd_new(t_jgraphics *g);
RUV_API void qd_initialize(t_qd *qd, t_jgraphics *g);
RUV_API void qd_copystate(t_qd *dst, const t_qd *src);
RUV_API void qd_PenNormal(t_qd *qd);
RUV_API void qd_PenSize(t_qd *qd, double h, double v);
RUV_API void qd_GetPenLoc(t_qd *qd, double *h, double *v);

RUV_API void qd_SetForeJColor(t_qd *qd, const jrgba *c);
RUV_API void qd_SetBackJColor(t_qd *qd, const jrgba *c);
RUV_API void qd_SetOpJColor(t_qd *qd, const jrgba *c);
RUV_API void qd_GetForeJColor(t_qd *qd, jrgba *out);
RUV_API void qd_GetBackJColor(t_qd *qd, jrgba *out);
RUV_API void qd_GetOpJColor(t_qd *qd, jrgba *out);
RUV_API void qd_RGBForeColor(t_qd *qd, const RGBColor *c);
RUV_API void qd_RGBBackColor(t_qd *qd, const RGBColor *c);
RUV_API void qd_OpColor(t_qd *qd, const RGBColor *c);
RUV_API void qd_GetForeColor(t_qd *qd, RGBColor *out);
RUV_API void qd_GetBackColor(t_qd *qd, RGBColor *out);
RUV_API void qd_GetPortOpColor(t_qd *qd, RGBColor *out);
RUV_API void qd_RGBColorToJRGBA(const RGBColor *c, jrgba *out);
RUV_API void qd_JRGBAToRGBColor(const jrgba *c, RGBColor *out);
RUV_API void qd_BoxcolorIndexForeColor(t_qd *qd, int index);
RUV_API void qd_Black(t_qd *qd);
RUV_API void qd_White(t_qd *qd);
RUV_API void qd_SetCPixel(t_jsurface *s, int h, int v, const RGBColor *c);
RUV_API void qd_GetCPixel(t_jsurface *s, double h, double v, RGBColor *out);

RUV_API void qd_MoveTo(t_qd *qd, double h, double v);
RUV_API void qd_LineTo(t_qd *qd, double h, double v);
RUV_API void qd_Move(t_qd *qd, double dh, double dv);
RUV_API void qd_Line(t_qd *qd, double dh, double dv);
RUV_API void qd_LineSegment(t_qd *qd, double ha, double va, double hb, double vb);

RUV_API void qd_SetRect(Rect *r, int left, int top, int right, int bottom);
RUV_API void qd_InsetRect(Rect *r, int dh, int dv);
RUV_API void qd_OffsetRect(Rect *r, int dh, int dv);
RUV_API void qd_InsetTRect(rect *r, double dh, double dv);
RUV_API void qd_OffsetTRect(rect *r, double dh, double dv);
RUV_API long qd_EqualTRect(const rect *a, const rect *b);
// Every edge inside.
RUV_API long qd_TPtInTRect(const rect *r, double h, double v);
RUV_API void qd_TRectToRect(const rect *t, Rect *r);
RUV_API void qd_RectToTRect(const Rect *r, rect *t);
RUV_API void qd_TRectToRectZero(const rect *t, Rect *r);

RUV_API void qd_PaintTRect(t_qd *qd, const rect *t);
RUV_API void qd_PaintRect(t_qd *qd, const Rect *r);
RUV_API void qd_EraseRect(t_qd *qd, const Rect *r);
RUV_API void qd_FrameRect(t_qd *qd, const Rect *r);
RUV_API void qd_PaintOval(t_qd *qd, const Rect *r);
RUV_API void qd_FrameOval(t_qd *qd, const Rect *r);
// Degrees from 12 o'clock, clockwise.
RUV_API void qd_PaintArc(t_qd *qd, const Rect *r, double startangle, double arcangle);
RUV_API void qd_FrameArc(t_qd *qd, const Rect *r, double startangle, double arcangle);
RUV_API void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);
RUV_API void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);

// Recording: the closes answer a new path the caller frees, or null without the
// matching open.
RUV_API void qd_OpenPoly(t_qd *qd);
RUV_API t_jpath *qd_ClosePoly(t_qd *qd);
RUV_API void qd_OpenRgn(t_qd *qd);
RUV_API t_jpath *qd_CloseRgn(t_qd *qd);
RUV_API void qd_PaintPoly(t_qd *qd, t_jpath *p);
RUV_API void qd_PaintRgn(t_qd *qd, t_jpath *p);
RUV_API void qd_FramePoly(t_qd *qd, t_jpath *p);
RUV_API void qd_FrameRgn(t_qd *qd, t_jpath *p);
RUV_API void qd_KillPoly(t_qd *qd, t_jpath *p);
RUV_API void qd_DisposeRgn(t_qd *qd, t_jpath *p);

RUV_END_C
