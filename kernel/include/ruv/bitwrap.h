// The resampler: 8-bit, 4-plane image buffers scaled to another size with separable
// filter kernels, in two passes through a floating-point intermediate image. The
// kernel tables exist from start-up to shutdown. Main thread or any one thread at a
// time per call; the tables are read only once made.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// An image as the resampler sees it: each pixel takes `planes` bytes, rows start
// `rowbytes` apart. Buffers made by this system leave `reserved` 0.
typedef struct _bitwrap_buffer {
    unsigned char *data;
    long width;
    long height;
    long rowbytes;
    long planes;
    long bitsperplane;
    long reserved[2];
} bitwrap_buffer;

#ifdef __cplusplus
static_assert(sizeof(bitwrap_buffer) == 64, "bitwrap_buffer layout");
static_assert(offsetof(bitwrap_buffer, planes) == 32, "bitwrap_buffer layout");
#endif

// A filter kernel: the weight at a distance.
typedef double (*bitwrap_filter)(double x);

// Samples per unit of distance in the kernel tables.
#define BITWRAP_TABLE_RESOLUTION 16384

RUV_API double bitwrap_box_filter(double x);
RUV_API double bitwrap_triangle_filter(double x);
// The smooth cubic 2|x|³ − 3|x|² + 1.
RUV_API double bitwrap_filter_filter(double x);
RUV_API double bitwrap_bell_filter(double x);
RUV_API double bitwrap_bspline_filter(double x);
RUV_API double bitwrap_mitchell_filter(double x);
RUV_API double bitwrap_lanczos3_filter(double x);

// 0, or -1 when the buffers are not both 4 planes of the same depth, there is no
// filter or no table, or memory is short (the destination is then unchanged). A side
// of 1 pixel on either buffer scales that axis by 1.
RUV_API long bitwrap_interp(const bitwrap_buffer *src, bitwrap_buffer *dst, bitwrap_filter filter,
                            double support);
// The Mitchell filter; the arguments are not read.
RUV_API bitwrap_filter bitwrap_filter_default(void *unused1, void *unused2);
// For one of the seven filters: its support and table. For any other: the support
// given and a new table the caller keeps (null when memory is short). Either
// output may be null.
RUV_API void bitwrap_filter_support(bitwrap_filter filter, double *support, double **table);
// support × 16,384 + 1 samples of the filter (sysmem_freeptr), or null.
RUV_API double *bitwrap_kernelgen(bitwrap_filter filter, double support);
// The seven filters' tables are there from bitwrap_init to bitwrap_quit, each sampled
// when it is first asked for.
RUV_API void bitwrap_init(void);
RUV_API void bitwrap_quit(void);
// Not supported here: posts a bug line and answers -1.
RUV_API long bitwrap_wrap_gworld(void *a, void *b, void *c, void *d, void *e, void *f);

RUV_END_C
