// Image surfaces from and to memory: file data and base64 text of PNG, JPEG and GIF
// images, with the placeholder picture for base64 text that holds no image.
#include <cstring>

#include "graphics/jgraphics/image_codecs.h"
#include "graphics/jgraphics/image_surface_internal.h"
#include "graphics/jgraphics/placeholder_image.h"
#include "ruv/charset.h"
#include "ruv/sysmem.h"

namespace {

// The file data of the image by type; empty for another type.
juce::MemoryBlock encode(const juce::Image &image, long type)
{
    // The stream grows as needed; 1024 is only its first size in bytes.
    juce::MemoryOutputStream out(1024);
    if (type == JGRAPHICS_FILEDATA_PNG)
        ruv_image::write_png(image, out, 0);
    else if (type == JGRAPHICS_FILEDATA_JPEG)
        ruv_image::write_jpeg(image, out, -1.0f);
    return out.getMemoryBlock();
}

// The flag tells two failures apart: false for text that is not base64, true with a null result
// for bytes that are no image. The bytes are freed here in either outcome of the decoding.
t_jsurface *surface_from_base64(const char *text, unsigned long length, bool *decoded)
{
    char *bytes = nullptr;
    long count = 0;
    *decoded = b64_unencode_nonl(text, long(length), &bytes, &count) == 0;
    if (!*decoded) return nullptr;
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)count);
    sysmem_freeptr(bytes);
    return s;
}

}  // namespace

t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen)
{
    if (!data || datalen == 0) return nullptr;
    return jgraphics_surface_new(ruv_image::decode(data, datalen));
}

t_jsurface *jgraphics_image_surface_create_from_base64(const char *base64, unsigned long datalen)
{
    if (!base64 || datalen == 0) return nullptr;
    bool decoded = false;
    if (t_jsurface *s = surface_from_base64(base64, datalen, &decoded)) return s;
    // Broken base64 gives null. Only text that decodes to something other than a readable image
    // gets the placeholder.
    if (!decoded) return nullptr;
    return surface_from_base64(ruv_image::kPlaceholderBase64, ruv_image::kPlaceholderBase64Length, &decoded);
}

void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long type, void **data, long *datalen)
{
    if (!data || !datalen) return;
    *datalen = 0;
    *data = nullptr;
    // A null surface, an invalid image or an unknown type goes on with zero bytes, so datalen
    // stays 0. Callers should go by that length.
    const juce::MemoryBlock bytes = s && s->image.isValid() ? encode(s->image, type) : juce::MemoryBlock();
    *data = sysmem_newptr(long(bytes.getSize()));
    if (!*data) return;
    if (bytes.getSize()) std::memcpy(*data, bytes.getData(), bytes.getSize());
    *datalen = long(bytes.getSize());
}

void jgraphics_write_image_surface_to_base64(t_jsurface *s, long type, char **base64, long *datalen)
{
    // A null surface leaves the outputs untouched, while an invalid image or an unknown type sets
    // them to null and 0.
    if (!s || !base64 || !datalen) return;
    *base64 = nullptr;
    *datalen = 0;
    if (!s->image.isValid()) return;
    const juce::MemoryBlock bytes = encode(s->image, type);
    if (bytes.getSize() == 0) return;
    long length = 0;
    // The length reported is that of the text up to its ending zero, not the count the encoder
    // gives.
    if (b64_encode_nonl(bytes.getData(), long(bytes.getSize()), base64, &length) == 0)
        *datalen = long(std::strlen(*base64));
}
