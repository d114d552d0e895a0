// Patch cord animations as path building sees them: the curve animator's bend
// while curved cords come or go, and one cord's slide and wobble from its record.
#include "patcher/boxes/jpatchline_animation.h"
#include "ruv/atom.h"
#include "ruv/prefs.h"

namespace {

// The process-wide curve animator's timing; start time 0 means idle.
struct CurveTiming {
    double start = 0;
    double duration = 0;
    double progress = 0;
};

CurveTiming &curve_timing()
{
    static CurveTiming t;
    return t;
}

}  // namespace

bool jpatchline_curveanimator_running(double *progress)
{
    const CurveTiming &t = curve_timing();
    const bool running = t.start > 0 && t.progress < 1;
    if (running && progress) *progress = t.progress;
    return running;
}

jpatchline_motion jpatchline_motion_of(jpatchline *x)
{
    jpatchline_motion m{g_jpatchline_curved != 0, 1, 1, false, false, 0, 0};
    double progress = 0;
    if (jpatchline_curveanimator_running(&progress)) {
        m.bend = progress;
        m.curved = true;
    } else if (const jpatchline_animation *a = x->animation) {
        m.curved = true;
        if (a->retract) {
            m.reveal = a->progress;
        } else if (a->progress < a->split) {
            m.reveal = a->progress / a->split;
        } else {
            m.bend = a->split < 1 ? (a->progress - a->split) / (1 - a->split) : 1;
        }
        m.movestart = a->startfromorigin != 0;
        m.moveend = a->endfromorigin != 0;
        m.originx = a->originx;
        m.originy = a->originy;
    }
    return m;
}

void jpatchline_cancelanimations(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x || !x->animation) return;
    delete x->animation;
    x->animation = nullptr;
}

namespace {

ruv_err get_curved(object *, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, g_jpatchline_curved);
    *ac = 1;
    return RUV_ERR_NONE;
}

ruv_err set_curved(object *, object *, long ac, atom *av)
{
    const atom_long v = ac > 0 && av ? atom_getlong(av) : 0;
    g_jpatchline_curved = v ? 1 : 0;
    return RUV_ERR_NONE;
}

}  // namespace

void jpatchline_definepreferences()
{
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       reinterpret_cast<method>(get_curved), reinterpret_cast<method>(set_curved), 0);
}
