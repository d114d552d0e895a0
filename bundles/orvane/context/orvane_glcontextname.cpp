// The render symbol of a context name, built in the fixed room its text has.
#include <stdio.h>
#include <string.h>

#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glcontextname.h"

namespace {

const char kRenderPrefix[] = "tzl_r3nd3r_";
constexpr size_t kRenderSymbolBytes = 255;
static_assert(sizeof kRenderPrefix - 1 + TZL_GL_CONTEXT_NAME_MAX + 1 == kRenderSymbolBytes,
              "the longest context name fills the render symbol's room");

}  // namespace

extern "C" symbol *tzl_gl_scenegraph_getscenegraph_sym(symbol *name)
{
    if (!name || !name->name || !name->name[0]) return nullptr;
    const size_t length = strlen(name->name);
    if (length > TZL_GL_CONTEXT_NAME_MAX) {
        object_error(nullptr, "tzl.gl.context: context name of %zu characters is longer than %d: %.32s...",
                     length, TZL_GL_CONTEXT_NAME_MAX, name->name);
        return nullptr;
    }
    // A frame asks for the same name several times: the last one answered is kept.
    static thread_local symbol *asked = nullptr, *answered = nullptr;
    if (name == asked) return answered;
    char text[kRenderSymbolBytes];
    snprintf(text, sizeof text, "%s%s", kRenderPrefix, name->name);
    answered = gensym(text);
    asked = name;
    return answered;
}
