// The viewport of a pass without cameras: the whole of the destination registered under
// the context name, a context view by its frame, a matrix by its size, any other object
// by its `dim`.
#include <GL/gl.h>

#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_glscenegraph_internal.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace scenegraph_internal {

void set_whole_viewport(symbol *context_name)
{
    void *dest = is_empty(context_name) ? nullptr : tzl_object_findregistered(context_name);
    if (!dest) {
        object_error(nullptr, "can't find context object to set viewport");
        return;
    }
    if (tzl_object_classname(dest) == names().context_view_class) {
        auto *view = static_cast<tzl_gl_context_view *>(dest);
        long frame[4] = {0, 0, 1, 1};
        tzl_gl_context_view_get_frame(view, frame);
        tzl_gl_context_view_set_viewport(view, 0, 0, frame[2], frame[3]);
        return;
    }
    long dim[2] = {1, 1};
    if (tzl_attr_getlong_array(dest, names().dim, 2, dim) < 2) {
        dim[0] = dim[1] = 1;
        // A matrix tells its size in its info record.
        static symbol *matrix_class = gensym("tzl_matrix");
        if (tzl_object_classname(dest) == matrix_class) {
            t_tzl_matrix_info info;
            tzl_matrix_info_default(&info);
            static symbol *getinfo = gensym("getinfo");
            tzl_object_method(dest, getinfo, &info);
            if (info.dimcount >= 2) dim[0] = info.dim[0], dim[1] = info.dim[1];
        }
    }
    glViewport(0, 0, (GLsizei)dim[0], (GLsizei)dim[1]);
}

}  // namespace scenegraph_internal
