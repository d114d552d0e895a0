// What the inspector windows' files share: small helpers, the controller's state as
// its command table reads it, and the single inspector's registration.
#pragma once

#include "ruv/core.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/symbol.h"

namespace inspectorwindow {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *S(const char *s)
{
    return gensym(s);
}

inline bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// When ctl is an inspector controller: one forced selection check on the low-priority
// queue, however often this is asked before it runs (an inspected object switched its
// parameter mode, so its parameter attributes come or go).
void controller_recheck_later(object *ctl);
object *controller_list(object *ctl);
objectlist *controller_inspectees(object *ctl);
object *controller_targetview(object *ctl);
object *controller_ownview(object *ctl);
bool controller_inspectingpatcher(object *ctl);
bool controller_sidebar(object *ctl);
char &controller_showattrdetails(object *ctl);
bool controller_showpatcherinspector(object *ctl);
void controller_toggle_patcherinspector(object *ctl);
void controller_setshowattrs(long flag);
long controller_showattrs();

// Sets the command's check mark and answers 1 (the command stays enabled).
long ticked(symbol *command, bool on);

}  // namespace inspectorwindow

// The command table of "inspectorcontroller".
void inspectorcontroller_addcommands(ruvclass *c);
// Registers "singleinspector" (nobox).
void singleinspector_initclass();
