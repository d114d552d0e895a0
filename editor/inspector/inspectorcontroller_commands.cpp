// The commands of the inspector controller's window: each acts on the attribute list's
// selected row through the inspector's tools, and each has an enabler with its own
// rule (and, for some, a check mark or a menu text of its own).
#include <cstdio>
#include <string>

#include "editor/inspector/inspector_records.h"
#include "editor/inspector/inspectorcontroller_internal.h"
#include "editor/inspector/jinspector_internal.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcommand.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using namespace inspectorwindow;

// Goes from the controller to its attribute list, or null when it has none. The cast relies on the
// list object sitting at the start of t_inspector, so &x->b.ob in the code below gives the same
// object back.
t_inspector *list_of(object *ctl)
{
    object *l = controller_list(ctl);
    return l ? reinterpret_cast<t_inspector *>(l) : nullptr;
}

t_attreditor *selected_row(object *ctl)
{
    t_inspector *x = list_of(ctl);
    if (!x) return nullptr;
    void *row = nullptr;
    // The row counts only if the list answers zero and also fills in row. Either failure gives
    // null, which the callers take as "nothing selected".
    if (reinterpret_cast<intptr_t>(object_method(&x->b.ob, S("getselected"), &row)) != 0 || !row)
        return nullptr;
    return jinspector::row_editor(x, row);
}

// Rules about an attribute are asked of the first inspected object behind the row. A null editor
// passes through as null, so callers need just one check.
object *first_of(t_attreditor *e)
{
    return e ? jinspector::first_object(e) : nullptr;
}

bool settable(t_attreditor *e)
{
    object *first = first_of(e);
    return first && object_attr_usercanset(first, e->name);
}

// True only if the first object has the attribute and that attribute's own "instanceattr" is
// nonzero. Both the enabler and the handler of "removeattr" ask this.
bool instance_attr(t_attreditor *e)
{
    object *first = first_of(e);
    return first && object_attr_get(first, e->name) &&
           object_attr_attr_getlong(first, e->name, S("instanceattr")) != 0;
}

bool text_highlighted(t_inspector *x)
{
    return x && x->dv && jdataview_iscelltextselected(x->dv, 0);
}

// "%s Attribute" with the command's label as its menu text.
void attribute_text(symbol *command)
{
    t_jcommand *c = jcommand_lookup(command);
    // A command labelled "Copy" gets "Copy Attribute" before any translation. Without a command
    // record or a label, the command's symbol name is used instead.
    symbol *label = c ? jcommand_getlabel(c) : nullptr;
    char text[512];
    sprintf_tr(text, "%s Attribute", label ? label->name : command->name);
    jmenu_command_settext(command, text);
}

jcolumn *attrname_column(t_inspector *x)
{
    return x && x->dv ? jdataview_getnamedcolumn(x->dv, S("attrname")) : nullptr;
}

// The view answers "undo" and "redo" while it is a live object.
object *live_target(object *ctl)
{
    object *v = controller_targetview(ctl);
    return alive(v) ? v : nullptr;
}

// Opens the reference page for what is inspected, at the selected attribute. The page is named
// after the class of the object inside the box: class "abc" gives "abc.ruvref.xml". An inspected
// patcher, or an object with no class to be found, gives "patcher.ruvref.xml".
void show_reference(object *ctl, t_attreditor *e)
{
    std::string page = "patcher";
    if (!controller_inspectingpatcher(ctl)) {
        object *first = first_of(e);
        object *box = nullptr;
        if (first) object_obex_lookup(first, S("#B"), &box);
        // With no box under "#B", the inspected object may itself be a box; it is taken as one
        // only if it holds an object. Otherwise the class comes from the inspected object
        // directly.
        if (!box && first && jbox_get_object(first)) box = first;
        object *inner = box ? jbox_get_object(box) : first;
        symbol *cls = inner ? object_classname(inner) : nullptr;
        page = cls ? cls->name : "patcher";
    }
    auto *app = static_cast<object *>(S("ruv")->thing);
    if (!alive(app)) return;
    atom a[3];
    atom_setsym(a, gensym((page + ".ruvref.xml").c_str()));
    atom_setsym(a + 1, S("reference"));
    atom_setsym(a + 2, e->name);
    typedmess(app, S("showdoc"), 3, a);
}

// Does nothing unless the first object has a box under "#B" and the target view is alive. Unlike
// show_reference, it does not try the object itself as the box.
void make_selected_attr(object *ctl, t_attreditor *e)
{
    object *first = first_of(e);
    object *view = controller_targetview(ctl);
    object *box = nullptr;
    if (first) object_obex_lookup(first, S("#B"), &box);
    if (!box || !alive(view)) return;
    jbox_quickref_makeobject(box, view, 0, e->name);
    // Setting "selectedboxes" to a single atom leaves the inspected box as the selection once the
    // quickref call has run.
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
}

// The view closes its side bar itself when it can; otherwise its window's drawer closes.
void close_sidebar(object *view)
{
    if (zgetfn(view, S("closesidebar"))) {
        object_method(view, S("closesidebar"));
        return;
    }
    // root stays null if the view has no "rootpatcherview" method, and the drawer call then falls
    // back to the view itself.
    object *root = nullptr;
    if (zgetfn(view, S("rootpatcherview"))) object_method(view, S("rootpatcherview"), &root);
    patcherview_closepatcherdrawer(alive(root) ? root : view);
}

// Branches are ordered by what they need: first the target view or controller alone, then the
// list, then a selected row. A new command belongs below the check for whatever it uses.
long run(object *ctl, symbol *name, long argc, atom *argv, atom *result)
{
    const std::string n = name->name;
    t_inspector *x = list_of(ctl);
    object *list = x ? &x->b.ob : nullptr;
    t_attreditor *e = selected_row(ctl);
    // Reports 1 both in result and as the return value. Branches that don't use it leave result at
    // the 0 set by command_handler.
    auto handled = [&] {
        if (result) atom_setlong(result, 1);
        return 1L;
    };
    if (n == "undo" || n == "redo") {
        object *v = live_target(ctl);
        if (!v) return -1;
        atom r;
        // Starting from 0 gives a defined return value if the view's method leaves r untouched. A
        // missing view returns -1 instead.
        atom_setlong(&r, 0);
        object_method_typed(v, name, argc, argv, &r);
        return atom_getlong(&r);
    }
    if (n == "sidebarpatcherinspector") {
        controller_toggle_patcherinspector(ctl);
        return 0;
    }
    if (n == "closesidebar") {
        object *v = controller_targetview(ctl);
        if (controller_sidebar(ctl) && alive(v)) close_sidebar(v);
        return 0;
    }
    if (!list) return 0;
    if (n == "addattr") {
        jinspector_tool_addinstance(list, nullptr);
        return handled();
    }
    if (n == "attr_reveal") {
        objectlist_show(controller_inspectees(ctl));
        return handled();
    }
    if (n == "showattrs") {
        if (jcolumn *c = attrname_column(x)) {
            // Flips the column, then hands the new state to the controller: visible 1 becomes 0,
            // and both calls receive 0.
            const long on = jcolumn_getvisible(c) ? 0 : 1;
            jcolumn_setvisible(c, on);
            controller_setshowattrs(on);
        }
        return 0;
    }
    if (n == "showheader") {
        if (x->dv) {
            // Any nonzero height collapses to 0, and 0 opens to 24. The stored preference is just
            // 1 or 0, not the height.
            const double h = jdataview_getcolumnheaderheight(x->dv) == 0 ? 24 : 0;
            jdataview_setcolumnheaderheight(x->dv, h);
            jinspector_setshowcolumnheader(h != 0 ? 1 : 0);
        }
        return 0;
    }
    if (!e) return 0;
    if (n == "removeattr") {
        // Checked again here, so removal does not depend on the enabler having run first.
        if (!instance_attr(e)) return 0;
        jinspector_tool_removeinstance(list, &e->ob);
        return handled();
    }
    // "cut" and "makeselectedattr" carry a second condition; when it fails, no later branch
    // matches and the command does nothing.
    if (n == "freeze")
        jinspector_tool_freeze(list, &e->ob);
    else if (n == "unfreeze")
        jinspector_tool_unfreeze(list, &e->ob);
    else if (n == "cut" && text_highlighted(x))
        object_method(list, S("cut"));
    else if (n == "copy" || n == "copyattribute")
        jinspector_copy(list);
    else if (n == "paste")
        jinspector_paste(list);
    else if (n == "attr_ref")
        show_reference(ctl, e);
    else if (n == "makeselectedattr" && !controller_inspectingpatcher(ctl))
        make_selected_attr(ctl, e);
    else if (n == "revert")
        jinspector_tool_revert(list, &e->ob);
    else if (n == "setdefault")
        jinspector_tool_default(list, &e->ob);
    else if (n == "setnameddefault")
        jinspector_tool_settonamedvalue(list, &e->ob);
    else if (n == "setfrozen")
        jinspector_tool_settofrozenvalue(list, &e->ob);
    return 0;
}

long command_handler(object *ctl, symbol *name, long argc, atom *argv, atom *result)
{
    // Clears result before run, so its early returns need not set it.
    if (result) atom_setlong(result, 0);
    return run(ctl, name, argc, argv, result);
}

// Follows the same order of needs as run: controller or view, then list, then row. A name that
// matches no branch ends up disabled.
long command_enabler(object *ctl, symbol *name)
{
    const std::string n = name->name;
    t_inspector *x = list_of(ctl);
    if (n == "sidebarpatcherinspector") return ticked(name, controller_showpatcherinspector(ctl));
    if (n == "sidebarsearchbarenabler") return 1;
    if (n == "titleenabler") {
        object *own = controller_ownview(ctl);
        const bool focus = alive(own) && zgetfn(own, S("hasfocus")) && object_method(own, S("hasfocus"));
        return ticked(name, focus);
    }
    if (n == "closesidebar") return controller_sidebar(ctl) ? 1 : 0;
    if (n == "undo" || n == "redo") {
        object *v = live_target(ctl);
        return v && object_commandenabled(v, name) ? 1 : 0;
    }
    if (!x) return 0;
    if (n == "addattr" || n == "attr_reveal") return 1;
    if (n == "showattrs") {
        jcolumn *c = attrname_column(x);
        return ticked(name, c && jcolumn_getvisible(c));
    }
    if (n == "showheader") return ticked(name, x->dv && jdataview_getcolumnheaderheight(x->dv) != 0);
    if (n == "showattrdetails") return ticked(name, controller_showattrdetails(ctl) != 0);
    t_attreditor *e = selected_row(ctl);
    if (!e) return 0;
    object *first = first_of(e);
    if (n == "removeattr") return instance_attr(e) ? 1 : 0;
    if (n == "freeze") {
        // Freezing needs a settable attribute without "nofreeze". If some object already has it
        // frozen, the command stays available and that state goes to ticked.
        const bool ok = first && !object_attr_attr_getlong(first, e->name, S("nofreeze")) && settable(e);
        if (!ok) return 0;
        return ticked(name, objectlist_attr_anyfrozen(e->list, e->name) != 0);
    }
    // Tested before the settable check below, so a frozen attribute can be unfrozen even if the
    // user cannot set it.
    if (n == "unfreeze") return objectlist_attr_anyfrozen(e->list, e->name) ? 1 : 0;
    if (n == "cut") return text_highlighted(x) ? 1 : 0;
    if (n == "copy") {
        // With no text highlighted, the menu text names the attribute; the command is enabled
        // either way.
        if (!text_highlighted(x)) attribute_text(name);
        return 1;
    }
    if (n == "copyattribute" || n == "attr_ref") return 1;
    if (n == "paste") {
        const long types = jclipboard_datatypes();
        // Bit 0x10 is tested first and wins: types of 0x11 enables paste with the attribute text,
        // whatever cell text is selected. With 0x1 alone, paste needs a text selection in the
        // list.
        if (types & 0x10) {
            attribute_text(name);
            return 1;
        }
        return (types & 0x1) && x->dv && jdataview_iscelltextselected(x->dv, 1) ? 1 : 0;
    }
    if (n == "makeselectedattr") return controller_inspectingpatcher(ctl) ? 0 : 1;
    // Gate for the four commands below, which set a value. Commands that must work on read-only
    // attributes have to be placed above it.
    if (!settable(e)) return 0;
    if (n == "revert") return attreditor_changed(&e->ob) ? 1 : 0;
    if (n == "setdefault") return objectlist_anyhasstyle(e->list) || e->hasclassdefault ? 1 : 0;
    if (n == "setnameddefault") return objectlist_attr_hasnameddefault_deviating(e->list, e->name) ? 1 : 0;
    if (n == "setfrozen") return objectlist_attr_anyfrozen_deviating(e->list, e->name) ? 1 : 0;
    return 0;
}

// These strings must match the names compared in run and command_enabler exactly. The two names
// ending in "enabler" have a rule in command_enabler but no action in run.
const char *const kCommands[] = {
    "addattr",
    "removeattr",
    "attr_reveal",
    "freeze",
    "unfreeze",
    "showattrs",
    "showheader",
    "showattrdetails",
    "undo",
    "redo",
    "cut",
    "copy",
    "copyattribute",
    "paste",
    "attr_ref",
    "makeselectedattr",
    "sidebarpatcherinspector",
    "revert",
    "setdefault",
    "setnameddefault",
    "setfrozen",
    "closesidebar",
    "sidebarsearchbarenabler",
    "titleenabler",
};

}  // namespace

void inspectorcontroller_addcommands(ruvclass *c)
{
    // Every command shares one handler and one enabler, which tell them apart by name, so adding
    // one takes a table entry plus its branches.
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
}
