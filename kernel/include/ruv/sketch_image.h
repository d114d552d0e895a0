// The RGBA image buffer (class "sketch_image", namespace "nobox"): pixels in an ARGB32
// surface, bytes blue, green, red, alpha, written and read as given (never
// premultiplied), edited by message, rescaled, and handed out as a surface. Main
// thread.
#pragma once

#include "ruv/bitwrap.h"
#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

typedef struct _sketch_image {
    object ob;
    void *obex;
    long width;
    long height;
    t_jsurface *surface;  // owned
} t_sketch_image;

// Registers the class (once) and interns the names it compares with.
RUV_API void sketch_image_init(void);
// A new blank buffer of the size (each side at least 1); when no surface can be made
// the console says so and the old buffer stays.
RUV_API void sketch_image_size(t_sketch_image *x, long width, long height);
// A new opaque black buffer at the object's size, or the error and the old buffer.
RUV_API void sketch_image_rebuild(t_sketch_image *x);
// The pixels of another image buffer, of a drawing object's surface or of a sketch
// object; 0, or -1 (the buffer is then made blank).
RUV_API long sketch_image_fromobject(t_sketch_image *x, object *from);
// Describes locked ARGB32 pixels for the resampler.
RUV_API void sketch_image_to_bitwrap(unsigned char *data, long width, long height, long rowbytes,
                                     bitwrap_buffer *out);

RUV_END_C
