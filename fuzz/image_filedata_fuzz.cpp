// Fuzz target of image file data: any bytes are decoded as PNG, JPEG or GIF. An image
// that comes out keeps within the size bounds, its pixels can be read, and a small one
// writes as PNG into bytes that decode again to the same size (large ones would only
// slow the search down).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ruv/jgraphics.h"
#include "ruv/startup.h"
#include "ruv/sysmem.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    std::atexit(ruv_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    if (!s) return 0;
    const long width = jgraphics_image_surface_get_width(s);
    const long height = jgraphics_image_surface_get_height(s);
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || width * height > (1L << 27)) abort();

    // The first and last rows of a large image, every row of a small one.
    constexpr long kSmall = 1L << 16;
    const bool small = width * height <= kSmall;
    long row = 0, stride = 0;
    const unsigned char *pixels =
        jgraphics_image_surface_lockpixels_readonly(s, 0, 0, width, height, &row, &stride);
    if (!pixels) abort();
    unsigned sum = 0;
    for (long y = 0; y < height; y += small ? 1 : height - 1 > 0 ? height - 1 : 1)
        for (long x = 0; x < width; ++x) sum += pixels[y * row + x * stride];
    jgraphics_image_surface_unlockpixels_readonly(s, nullptr);

    if (small) {
        void *png = nullptr;
        long png_size = 0;
        jgraphics_write_image_surface_to_filedata(s, 0, &png, &png_size);
        t_jsurface *again = jgraphics_image_surface_create_from_filedata(png, (unsigned long)png_size);
        if (!again || jgraphics_image_surface_get_width(again) != width ||
            jgraphics_image_surface_get_height(again) != height)
            abort();
        jgraphics_surface_destroy(again);
        sysmem_freeptr(png);
    }
    jgraphics_surface_destroy(s);
    return sum == 0xffffffffu ? 1 : 0;
}
