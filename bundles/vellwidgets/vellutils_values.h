// The value messages of a box widget whose value is one number ("bang", "float",
// "int", "set", "assign", "init", "getvalueof", "setvalueof", "getcaretcolor" and
// "notify"), alike for the number box and the slider: each widget's handlers call
// these with its object, whose common record follows its box base record.
#pragma once

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/atom.h"
#include "ruv/jpatcher_api.h"

namespace vellvalues {

inline bool macro_held(object *x)
{
    return (vellutils_generic_common(x)->automation_state & VELL_MACRO_HELD) != 0;
}

inline void bang(object *x)
{
    vellutils_output(x, vellutils_generic_common(x), 1);
}

// A value that is sent: ignored while a macro holds the value.
inline void send_value(object *x, double f)
{
    if (macro_held(x)) return;
    vellutils_common *c = vellutils_generic_common(x);
    vellutils_apply_then_redraw(x, c, f);
    vellutils_output(x, c, 1);
    vellutils_redraw(x, c);
}

inline void set_value(object *x, double f)
{
    if (macro_held(x)) return;
    vellutils_common *c = vellutils_generic_common(x);
    vellutils_apply_then_redraw(x, c, f);
    vellutils_redraw(x, c);
}

inline void assign_value(object *x, double f)
{
    if (macro_held(x)) return;
    vellutils_common *c = vellutils_generic_common(x);
    vellutils_apply_assign_then_redraw(x, c, f);
    vellutils_output(x, c, 1);
    vellutils_redraw(x, c);
}

inline void init_value(object *x)
{
    send_value(x, vellutils_getinitial(x));
}

inline long getvalueof(object *x, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, vellutils_generic_common(x)->value.load());
    return 0;
}

inline long setvalueof(object *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    vellutils_common *c = vellutils_generic_common(x);
    vellutils_apply_setvalueof_then_redraw(x, c, atom_getfloat(av));
    vellutils_output(x, c, 0);
    vellutils_redraw(x, c);
    return 0;
}

// The caret of a typed value is red.
inline void caretcolor(jrgba *colour)
{
    if (colour) *colour = jrgba{1, 0, 0, 1};
}

inline void notify(object *x, symbol *s, symbol *msg, void *sender, void *data)
{
    vellutils_notify(x, vellutils_generic_common(x), s, msg, sender, data);
    jbox_notify(reinterpret_cast<jbox *>(x), s, msg, sender, data);
}

}  // namespace vellvalues
