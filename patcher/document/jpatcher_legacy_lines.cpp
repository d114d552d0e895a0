// The patcher messages of legacy text lines that set what the boxes and cords made
// before them look like: the last cord's colour, the locked background, the line
// count, and the two scale factors that resize every box or its font.
#include <cmath>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

void legacy_lcolor(jpatcher *x, long index)
{
    object *line = x->lastline;
    if (!line || !jpatchline_valid(line)) return;
    jrgba c{};
    if (index == 1) {
        c = {0.6667, 0.6667, 0.6667, 1.0};
    } else if (index <= 0) {
        // Without an object default the cord keeps its colour.
        c.alpha = -1;
        jpatcher_getdefaultcolor(x, S("default_plcolor"), &c);
        if (c.alpha < 0) return;
    } else {
        set_jrgba_from_boxcolor_index(index, &c);
    }
    jpatchline_set_color(line, &c);
}

long legacy_getlinecount(jpatcher *x)
{
    return x->legacylinecount;
}

void set_locked_bgcolor(jpatcher *x, const jrgba &c)
{
    atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    object_attr_setvalueof(x, jp_syms().locked_bgcolor, 4, av);
}

double clamp_component(const atom *a)
{
    const double v = atom_getfloat(a);
    if (!(v >= 0)) return 0;
    return v > 255 ? 1.0 : v / 255.0;
}

void legacy_brgb(jpatcher *x, symbol *, long ac, atom *av)
{
    double rgb[3] = {0, 0, 0};
    for (long k = 0; k < 3 && k < ac; ++k) rgb[k] = clamp_component(av + k);
    set_locked_bgcolor(x, {rgb[0], rgb[1], rgb[2], 1.0});
}

void legacy_brgba(jpatcher *x, symbol *, long ac, atom *av)
{
    jrgba c{0, 0, 0, 1};
    atomstojrgba(ac, av, &c);
    set_locked_bgcolor(x, c);
}

// Scales every box by the new factor over the one kept from the last call.
void rescale(jpatcher *x, double factor, double &kept, void (*scale)(object *, double *))
{
    if (!std::isfinite(factor)) return;
    factor = std::clamp(factor, 1.0, 10.0);
    double ratio = factor / kept;
    kept = factor;
    if (ratio == 1.0) return;
    for (object *b : newest_first(x->boxes))
        if (jbox_valid(b)) scale(b, &ratio);
}

void legacy_scale(jpatcher *x, double factor)
{
    rescale(x, factor, x->scale[0], jpatcher_scalebox);
}

void legacy_scalefonts(jpatcher *x, double factor)
{
    rescale(x, factor, x->scale[1], jpatcher_scaleboxfont);
}

}  // namespace

void jpatcher_register_legacy_line_methods(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(legacy_lcolor), "lcolor", atomtype_long, 0);
    class_addmethod(c, M(legacy_getlinecount), "getlinecount", 0);
    class_addmethod(c, M(legacy_brgb), "brgb", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_brgba), "brgba", atomtype_gimme, 0);
    class_addmethod(c, M(legacy_scale), "scale", atomtype_cant, 0);
    class_addmethod(c, M(legacy_scalefonts), "scalefonts", atomtype_float, 0);
}
