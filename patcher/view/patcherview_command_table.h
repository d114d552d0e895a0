// How a command joins the view's command table: the handler and enabler go into the
// class's table, and the command's own name becomes a method that runs the view's
// dispatcher (owner first, then the table, then one queued refresh of the menus).
#pragma once

#include "patcher/view/patcherview_internal.h"
#include "ruv/class.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

long patcherview_dispatch_command(patcherview *x, symbol *s, long argc, atom *argv, atom *rv);
// Flags of a command name (1: the command acts on the root view of the view's holder).
void patcherview_set_command_flags(symbol *name, long flags);

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The method of one command name: called as a typed message it has its selector;
// called plainly (object_method with no arguments) it knows its name itself.
template <const char *const *Name>
long patcherview_dispatch_named(patcherview *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (!s || s != gensym(*Name)) return patcherview_dispatch_command(x, gensym(*Name), 0, nullptr, rv);
    return patcherview_dispatch_command(x, s, argc, argv, rv);
}

template <const char *const *Name>
void add_command(ruvclass *c, method handler, method enabler, long flags = 0)
{
    class_addcommand(c, handler, enabler, M(patcherview_dispatch_named<Name>), *Name);
    if (flags) patcherview_set_command_flags(gensym(*Name), flags);
}

// Arrange: aligning, distributing, lining up, routing and restacking the selection.
void patcherview_register_arrange_commands(ruvclass *c);
// Zoom steps through the view's zoom table, and the "zoomkey" key-command kind.
void patcherview_register_zoom_commands(ruvclass *c);
// The mapping mode's check marks and the box learning a mapping; what a view keeps
// of it goes when the view is freed.
void patcherview_register_mapping_methods(ruvclass *c);
void patcherview_mapping_free(patcherview *x);
// The drawer: opening it with a tool view, its width and whether it is open.
void patcherview_register_drawer_methods(ruvclass *c);
