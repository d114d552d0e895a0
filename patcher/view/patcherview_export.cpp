// Pictures of a patcher view for export: the image surface of an area, of chosen
// boxes or of the selection at a resolution given in dots per inch, and the PNG file
// written from it (the resolution recorded in the file), named by the caller or
// through the save panel.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dialogs.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr long kScreenDpi = 72;
// The name field of a file name given by the caller; a longer one is refused, never
// written under a cut name.
constexpr size_t kMaxExportName = 512;

// A resolution below 1 means the preference; a preference below 1 the screen's.
long export_dpi(long dpi)
{
    if (dpi >= 1) return dpi;
    const long preferred = static_cast<long>(preferences_getlong(gensym("export_dpi")));
    return preferred >= 1 ? preferred : kScreenDpi;
}

bool has_area(const rect &r)
{
    return r.width > 0 && r.height > 0;
}

// The boxes selected in the view, as its "selectedboxes" attribute answers.
struct Selection {
    long count = 0;
    atom *boxes = nullptr;
    explicit Selection(object *view)
    {
        object_attr_getvalueof(view, gensym("selectedboxes"), &count, &boxes);
    }
    ~Selection()
    {
        if (boxes) sysmem_freeptr(boxes);
    }
    Selection(const Selection &) = delete;
    Selection &operator=(const Selection &) = delete;
};

}  // namespace

t_jsurface *patcherview_getexportimagesurface_ex(object *view, long dpi, long count, atom *boxes,
                                                 long selectedonly, long nofade, rect r)
{
    patcherview *x = patcherview_cast(view);
    if (!x || !x->canvas) return nullptr;
    // Whole scales only, as the canvas draws them sharpest; below the screen's
    // resolution the picture keeps its screen size.
    const double scale = static_cast<double>(std::max(1L, export_dpi(dpi) / kScreenDpi));
    if (!has_area(r)) {
        rect span{0, 0, 0, 0};
        if (count > 0 && boxes) {
            selectedonly = 0;
            if (jpatcher_boxspan(reinterpret_cast<jpatcher *>(x->patcher), view, count, boxes, &span) == 0)
                r = span;
        } else {
            Selection selected(view);
            if (selected.count > 0 && selected.boxes &&
                jpatcher_boxspan(reinterpret_cast<jpatcher *>(x->patcher), view, selected.count,
                                 selected.boxes, &span) == 0)
                r = span;
        }
    }
    return patcherview_dogetimage_ex(x, has_area(r) ? &r : nullptr, scale, selectedonly != 0, nofade != 0,
                                     "export image");
}

void patcherview_doexportimage(object *view, symbol *filename, long dpi, rect r)
{
    patcherview *x = patcherview_cast(view);
    if (!x) return;
    dpi = export_dpi(dpi);
    if (!jpatcher_get_firstobject(x->patcher)) {
        post("export image: nothing to do since patcher is empty");
        return;
    }
    const bool named = filename && filename->name[0];
    if (named && std::strlen(filename->name) >= kMaxExportName) {
        error("export image: the file name is longer than %zu bytes", kMaxExportName - 1);
        return;
    }
    char name[MAX_PATH_CHARS] = "";
    short folder = 0;
    if (named && path_frompotentialpathname(filename->name, &folder, name) != 0) {
        error("export image: cannot make a file named %s", filename->name);
        return;
    }
    if (named && !name[0]) {
        error("export image: %s is a folder", filename->name);
        return;
    }
    t_jsurface *surface = patcherview_getexportimagesurface_ex(view, dpi, 0, nullptr, 0, 0, r);
    if (!surface) return;
    if (!named) {
        symbol *own = jpatcher_get_name(x->patcher);
        std::snprintf(name, MAX_FILENAME_CHARS, "%s.png", own && own->name[0] ? own->name : "Untitled");
        if (const auto own_folder = static_cast<short>(object_attr_getlong(x->patcher, gensym("vol"))))
            saveasdialog_pathset(own_folder, 0);
        dialog_setkey(static_cast<long>(RUV_FOURCC('e', 'x', 'p', 'i')));
        long types[1] = {static_cast<long>(RUV_FOURCC('P', 'N', 'G', ' '))};
        long type = types[0];
        if (saveasdialog_extended(name, &folder, &type, types, 1) != 0) name[0] = 0;
    }
    if (name[0] && jgraphics_image_surface_writepng(surface, name, folder, dpi) != 0)
        error("export image: could not write %s", named ? filename->name : name);
    jgraphics_surface_destroy(surface);
}
