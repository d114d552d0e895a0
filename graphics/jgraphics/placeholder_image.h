// The built-in placeholder picture, as base64 text of a PNG.
#pragma once

namespace ruv_image {

extern const char kPlaceholderBase64[];
extern const unsigned long kPlaceholderBase64Length;

}  // namespace ruv_image
