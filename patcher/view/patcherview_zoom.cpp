// Zooming a patcher view a step at a time: "zoomin" and "zoomout" go to the next
// step of the view's zoom table above or below the current factor, "zoomreset" back
// to 100%, and the key-command kind "zoomkey" does one of the three by its argument.
// Every change goes through the view's "zoomfactor", so the canvas keeps the
// selection (or the middle of what is shown) in place.
#include <cmath>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_command_table.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/patcherview.h"

namespace {

// Factors this close are one zoom to the canvas, so a step this close to the current
// factor would change nothing.
constexpr double kSameFactor = 0.001;

// The factor one step up (direction 1) or down (-1) from the current one; the
// current factor itself when no step lies that way.
double next_step(double current, int direction)
{
    long count = 0;
    long *table = nullptr;
    patcherview_get_zoomtable(nullptr, &count, &table);
    double best = current;
    for (long i = 0; i < count && table; ++i) {
        const double step = static_cast<double>(table[i]) / 100.0;
        if (direction > 0 && step > current + kSameFactor && (best == current || step < best)) best = step;
        if (direction < 0 && step < current - kSameFactor && (best == current || step > best)) best = step;
    }
    return best;
}

void zoom_by(patcherview *x, int direction)
{
    if (!x->canvas) return;
    const double current = x->canvas->getZoomFactor();
    const double target = direction == 0 ? 1.0 : next_step(current, direction);
    if (target != current) object_attr_setfloat(x, gensym("zoomfactor"), target);
}

long cmd_zoom(patcherview *x, symbol *s, long, atom *, atom *)
{
    if (!x->canvas) return 0;
    zoom_by(x, s == gensym("zoomin") ? 1 : s == gensym("zoomout") ? -1 : 0);
    return 1;
}

long en_zoom(patcherview *x, symbol *)
{
    return x->canvas ? 1 : 0;
}

// A key command's argument, then the canvas point of the mouse: 1 zooms in, -1 out and
// 0 back to 100%.
void zoomkey(patcherview *x, symbol *, long argc, atom *argv)
{
    const double d = argc > 0 && argv ? atom_getfloat(argv) : 0;
    zoom_by(x, d > 0 ? 1 : d < 0 ? -1 : 0);
}

constexpr const char *kZoomIn = "zoomin", *kZoomOut = "zoomout", *kZoomReset = "zoomreset";

}  // namespace

void patcherview_register_zoom_commands(ruvclass *c)
{
    add_command<&kZoomIn>(c, M(cmd_zoom), M(en_zoom));
    add_command<&kZoomOut>(c, M(cmd_zoom), M(en_zoom));
    add_command<&kZoomReset>(c, M(cmd_zoom), M(en_zoom));
    class_addmethod(c, M(zoomkey), "zoomkey", atomtype_gimme, 0);
}
