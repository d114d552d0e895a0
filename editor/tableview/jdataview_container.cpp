// The table view's answer for a box that shows it when the box's container changes size:
// in each direction the table sizes itself in, the box reaches the container's edge from
// where it stands.
#include "editor/tableview/jdataview.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"

long jdataview_containersizechange(object *box, double *width, double *height, long right, long bottom,
                                   double newwidth, double newheight)
{
    if (!box || object_isnogood(box)) return 0;
    rect r{};
    if (jbox_get_patching_rect(box, &r) != RUV_ERR_NONE) return 0;
    if (right) r.width = newwidth - r.x;
    if (bottom) r.height = newheight - r.y;
    if (width) *width = r.width;
    if (height) *height = r.height;
    if (right || bottom) jbox_set_patching_rect(box, &r);
    return 1;
}
