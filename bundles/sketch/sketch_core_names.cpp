// The mapping of the private core's class names (sketch_core_names.h).
#include "sketch_core_names.h"

#include <cstring>
#include <string>

#include "ruv/symbol.h"

namespace {

constexpr char kCorePrefix[] = "tzl_gl_";
constexpr char kSuffix[] = "_sketch";
constexpr char kForeign[] = "orvane:";

bool is_core_name(const char *name)
{
    // sizeof counts the closing null, hence the minus one. The bare prefix with nothing after it
    // is not a core name.
    return name && std::strncmp(name, kCorePrefix, sizeof kCorePrefix - 1) == 0 &&
           name[sizeof kCorePrefix - 1] != '\0';
}

bool has_suffix(const char *name)
{
    const size_t n = std::strlen(name), k = sizeof kSuffix - 1;
    return n > k && std::strcmp(name + n - k, kSuffix) == 0;
}

}  // namespace

extern "C" {

// Turns tzl_gl_text into tzl_gl_text_sketch. A name already suffixed comes back as it is, so
// mapping twice is harmless.
symbol *sketch_core_class_sym(symbol *name)
{
    if (!name || !is_core_name(name->name) || has_suffix(name->name)) return name;
    return gensym((std::string(name->name) + kSuffix).c_str());
}

const char *sketch_core_class_cname(const char *name)
{
    if (!is_core_name(name)) return name;
    return sketch_core_class_sym(gensym(name))->name;
}

// The reverse view: tzl_gl_text_sketch reads as tzl_gl_text, while a plain tzl_gl_text becomes
// orvane:tzl_gl_text, so the two stay distinct.
symbol *sketch_core_class_seen(symbol *name)
{
    if (!name || !is_core_name(name->name)) return name;
    if (has_suffix(name->name)) {
        std::string plain(name->name);
        plain.resize(plain.size() - (sizeof kSuffix - 1));
        return gensym(plain.c_str());
    }
    return gensym((std::string(kForeign) + name->name).c_str());
}
}
