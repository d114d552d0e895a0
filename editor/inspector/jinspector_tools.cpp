// What the inspector's commands do to one row: instance attributes added and removed,
// revert, defaults, the frozen value, freezing, copying and pasting an attribute, and
// a dragged row dropped as a message box.
#include <cstdio>
#include <string>

#include "editor/inspector/jinspector_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace jinspector;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Gives null for a null pointer, a dead object or an object of another class. The live check
// stands before object_class, so the class is not read from an object that is gone.
t_inspector *as_inspector(object *o)
{
    return o && live(o) && object_class(o) == s_inspector_class ? reinterpret_cast<t_inspector *>(o)
                                                                : nullptr;
}

// Gives null when x is null or e is not one of its rows. A non-null editor therefore also proves
// that x is valid, which is why the commands below test only e before they use x.
t_attreditor *as_editor(t_inspector *x, object *e)
{
    return x ? row_editor(x, e) : nullptr;
}

// One value set on every listed object as one change, and the row redrawn.
void set_all(t_inspector *x, t_attreditor *e, long ac, atom *av)
{
    // The order matters: the begin step may capture the revert values, so it must run while the
    // objects still hold the old value, and the end step closes the transaction that the begin
    // step opened.
    jinspector_value_beginchange(x, e);
    jinspector_value_setvalue(x, e, ac, av);
    jinspector_value_endchange(x);
    if (x->dv) jdataview_redrawcell(x->dv, S("value"), e);
}

// A patcher answers with its own controller and a box with that of the patcher it sits in.
// Anything else, null included, gives null, and the callers must allow for that.
jpatchercontroller *controller_of(object *o)
{
    if (!o) return nullptr;
    object *p = object_classname(o) == S("jpatcher") ? o
                : class_is_box(object_class(o))      ? jbox_get_patcher(o)
                                                     : nullptr;
    return p ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
}

// Reads the target's "droprole": "patcher" makes a loose message box there, while "box" makes one
// in the box's patcher and connects it to the box. A target that is dead, lacks the attribute or
// has another role is ignored.
void ae_dropaction(t_attreditor *e, object *target, object *)
{
    if (!e || !live(target) || !object_attr_get(target, S("droprole"))) return;
    symbol *role = object_attr_getsym(target, S("droprole"));
    if (role == S("patcher"))
        attreditor_makeobject(&e->ob, target, nullptr);
    else if (role == S("box"))
        attreditor_makeobject(&e->ob, jbox_get_patcher(target), target);
}

}  // namespace

void jinspector_addtoolmethods(ruvclass *editorclass)
{
    class_addmethod(editorclass, reinterpret_cast<method>(ae_dropaction), "dropaction", atomtype_cant, 0);
}

// Adds an empty attribute of type "atom" to the inspected objects, then an editor for it, then the
// row. When the attribute can't be added, neither editor nor row is made.
void jinspector_tool_addinstance(object *inspector, object *)
{
    t_inspector *x = as_inspector(inspector);
    if (!x || objectlist_count(x->inspectees) == 0) return;
    char name[64];
    // The counter moves on even if the steps below fail, so a number is not handed out twice: with
    // untitled at 3 the name is "untitled_attr_3" and the next one ends in 4. The prefix and a
    // 64-bit number fit well within 64 bytes.
    std::snprintf(name, sizeof name, "untitled_attr_%ld", x->untitled++);
    if (!objectlist_addattr(x->inspectees, S(name), S("atom"), 0, 0, nullptr)) return;
    t_attreditor *e = jinspector_neweditor(x, x->inspectees, S(name), 1, 0);
    if (e && x->dv) jdataview_addrow(x->dv, e);
}

void jinspector_tool_removeinstance(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    object *first = x ? first_inspectee(x) : nullptr;
    // Only an attribute flagged "instanceattr" on the first inspectee may be deleted; one without
    // that flag, or a name the object does not have, ends the command here.
    if (!e || !first || !object_attr_get(first, e->name) ||
        !object_attr_attr_getlong(first, e->name, S("instanceattr")))
        return;
    // The name is kept aside because it is still needed after the delete, when the inspector is
    // told with "attr_deleted" which attribute went; the editor itself is not touched again.
    symbol *name = e->name;
    objectlist_deleteattr(x->inspectees, name);
    object_method(x, S("attr_deleted"), name);
}

// Sets the captured revert values on the listed objects as one ordinary change. It does nothing
// while no values have been captured.
void jinspector_tool_revert(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    if (!e || !e->revert || e->revertcount <= 0) return;
    // Works on a copy, so the atoms passed on don't depend on e->revert, which
    // editor_capture_revert frees when it captures again.
    std::vector<atom> values(e->revert, e->revert + e->revertcount);
    set_all(x, e, static_cast<long>(values.size()), values.data());
}

// Looks for the default in three places in turn: the style when every listed object has one, then
// the defaults for the first object, then the prototype dictionary of its class. The first that
// answers wins, and the first object's default goes to the whole list.
void jinspector_tool_default(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    object *first = first_object(e);
    if (!e || !first) return;
    const bool styled = objectlist_allhavestyle(e->list) != 0;
    if (!e->hasclassdefault && !styled) return;
    // Styled objects get no value written; the attribute is marked as inherited instead. That is
    // why the change is opened and closed here, without the set step that set_all would make.
    if (styled) {
        jpatchercontroller *c = controller_of(first);
        jinspector_value_beginchange(x, e);
        objectlist_setinherited(e->list, e->name, c, 1);
        jinspector_value_endchange(x);
        if (x->dv) jdataview_redrawcell(x->dv, S("value"), e);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    char owned = 0;
    if (defaults_attr_getvalueof(first, e->name, &ac, &av, &owned) == RUV_ERR_NONE && av) {
        std::vector<atom> values(av, av + ac);
        // The buffer is freed only when the call reported it as owned. The vector already holds
        // the atoms, so set_all can run after the free.
        if (owned) sysmem_freeptr(av);
        set_all(x, e, static_cast<long>(values.size()), values.data());
        return;
    }
    dictionary *proto = dictionary_prototypefromclass(object_class(first));
    // These atoms are read out of the prototype dictionary and are copied but not freed here.
    if (proto && dictionary_getatoms(proto, e->name, &ac, &av) == RUV_ERR_NONE && av) {
        std::vector<atom> values(av, av + ac);
        set_all(x, e, static_cast<long>(values.size()), values.data());
    }
}

void jinspector_tool_settonamedvalue(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    if (!e) return;
    const long n = objectlist_count(e->list);
    object **objs = objectlist_objects(e->list);
    std::vector<atom> values;
    bool found = false;
    // Stops at the first object in list order that yields a default, and that one value is then
    // set on all of them. If the first of three objects has none and the second has one, the third
    // is not asked.
    for (long i = 0; i < n && !found; ++i) {
        long ac = 0;
        atom *av = nullptr;
        char owned = 0;
        if (defaults_attr_getvalueof(objs[i], e->name, &ac, &av, &owned) == RUV_ERR_NONE && av) {
            values.assign(av, av + ac);
            found = true;
        }
        // Stands outside the success test so that an owned buffer is released whatever the call
        // returned; values holds its own copy by then.
        if (av && owned) sysmem_freeptr(av);
    }
    jinspector_value_beginchange(x, e);
    if (found) jinspector_value_setvalue(x, e, static_cast<long>(values.size()), values.data());
    jinspector_value_endchange(x);
    if (x->dv) jdataview_redrawcell(x->dv, S("value"), e);
}

void jinspector_tool_settofrozenvalue(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    if (!e) return;
    const long n = objectlist_count(e->list);
    object **objs = objectlist_objects(e->list);
    for (long i = 0; i < n; ++i) {
        // Objects without a frozen value are passed over. The first frozen one decides, and the
        // loop ends after it even if its value could not be read.
        if (!object_attr_frozen(objs[i], e->name)) continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof_frozen(objs[i], e->name, 1, &ac, &av) == RUV_ERR_NONE && av) {
            std::vector<atom> values(av, av + ac);
            sysmem_freeptr(av);
            set_all(x, e, static_cast<long>(values.size()), values.data());
        } else if (av) {
            sysmem_freeptr(av);
        }
        return;
    }
}

void jinspector_tool_freeze(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    if (!e) return;
    // Works as a toggle over the whole list: if one of three objects is frozen the flag is 0 and
    // all are unfrozen; only when none is frozen is it 1. The frozen text is part of the name
    // cell, so the whole row is redrawn.
    objectlist_freeze(e->list, e->name, objectlist_attr_anyfrozen(e->list, e->name) ? 0 : 1);
    if (x->dv) jdataview_redrawrow(x->dv, e);
}

void jinspector_tool_unfreeze(object *inspector, object *editor)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = as_editor(x, editor);
    if (!e) return;
    objectlist_freeze(e->list, e->name, 0);
    if (x->dv) jdataview_redrawrow(x->dv, e);
}

namespace {

// A non-zero answer to "getselected" or a null row counts as no selection. The row then goes
// through row_editor, so a row that is not an editor gives null as well.
t_attreditor *selected_editor(t_inspector *x)
{
    void *row = nullptr;
    if (reinterpret_cast<intptr_t>(object_method(x, S("getselected"), &row)) != 0 || !row) return nullptr;
    return row_editor(x, row);
}

}  // namespace

// Puts the first object's value on the clipboard as a dictionary holding "attributes", which holds
// the value under the attribute's name. This is the shape that jinspector_paste looks for.
void jinspector_copy(object *inspector)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = x ? selected_editor(x) : nullptr;
    if (!e) return;
    // Selected text inside a cell takes precedence: the inspector's own "copy" handles it and the
    // attribute is left alone.
    if (x->dv && jdataview_iscelltextselected(x->dv, 0)) {
        object_method(x, S("copy"));
        return;
    }
    object *first = first_object(e);
    long ac = 0;
    atom *av = nullptr;
    if (!first || object_attr_getvalueof(first, e->name, &ac, &av) != RUV_ERR_NONE || !av || ac <= 0) {
        if (av) sysmem_freeptr(av);
        return;
    }
    dictionary *attrs = dictionary_new();
    // A value that is one dictionary atom is added by a call of its own; everything else is stored
    // as a plain list of atoms.
    if (ac == 1 && atomisdictionary(av))
        fill_appendtodictionary(static_cast<dictionary *>(atom_getobj(av)), e->name, attrs);
    else
        dictionary_appendatoms(attrs, e->name, ac, av);
    sysmem_freeptr(av);
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, S("attributes"), reinterpret_cast<object *>(attrs));
    if (object *clip = static_cast<object *>(object_new(S("nobox"), S("clipboard")))) {
        object_method(clip, S("fromdictionary"), d);
        object_free(clip);
    }
    // Only the outer dictionary is freed, since attrs was handed over to it above. It must outlive
    // the "fromdictionary" call.
    object_free(d);
}

// Prefers a dictionary on the clipboard, as jinspector_copy writes it, over plain text. Text is
// pasted only while cell text is selected. The attribute must have the selected row's name,
// because that name is what objectlist_apply asks for.
void jinspector_paste(object *inspector)
{
    t_inspector *x = as_inspector(inspector);
    t_attreditor *e = x ? selected_editor(x) : nullptr;
    if (!e) return;
    // The flag is set directly because objectlist_apply opens a transaction of its own. From here
    // on there is no early return, so the flag is cleared at the end on each path.
    x->changing = 1;
    object *clip = static_cast<object *>(object_new(S("nobox"), S("clipboard")));
    if (clip) {
        if (object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(0x10))) {
            dictionary *d = nullptr;
            object_method(clip, S("todictionary"), &d);
            object *attrs = nullptr;
            if (d && dictionary_getdictionary(d, S("attributes"), &attrs) == RUV_ERR_NONE && attrs)
                objectlist_apply(e->list, e->name, reinterpret_cast<dictionary *>(attrs));
            // attrs was found inside d, so d may go only after objectlist_apply has finished with
            // it.
            if (d) object_free(d);
        } else if (object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(0x1)) && x->dv &&
                   jdataview_iscelltextselected(x->dv, 1)) {
            object_method(x, S("paste"));
        }
        object_free(clip);
    }
    x->changing = 0;
    if (x->dv) jdataview_redrawcell(x->dv, S("value"), e);
}

// Applies the one named entry of the dictionary to each object. With a controller, the attribute
// is saved once before and once after the change, inside one transaction; without one the values
// are applied directly.
void objectlist_apply(objectlist *x, symbol *name, dictionary *attributes)
{
    const long n = objectlist_count(x);
    if (n <= 0 || !name || !attributes) return;
    object **objs = objectlist_objects(x);
    // The first object's controller stands for the whole list, so the objects are taken to belong
    // together.
    jpatchercontroller *c = controller_of(objs[0]);
    long tc = 0;
    atom *targets = nullptr;
    if (c) {
        objectlist_toatoms(x, &tc, &targets);
        jpatchercontroller_begintransaction_localized(c, S("pasteattr"));
        // The 0 marks the save before the change and the 1 below the save after it. Both need the
        // same target atoms, which is why these are freed only at the very end.
        jpatchercontroller_saveattr(c, 0, tc, targets, name);
    }
    for (long i = 0; i < n; ++i) dictionary_applyattributes(attributes, objs[i], name);
    if (c) {
        jpatchercontroller_saveattr(c, 1, tc, targets, name);
        jpatchercontroller_endtransaction(c);
    }
    if (targets) sysmem_freeptr(targets);
}

// The text is one value of the box dictionary: a renamed attribute may hold quotes,
// blanks or "@", which must not be read as more attribute text.
object *attreditor_makeobject(object *editor, object *patcher, object *box)
{
    auto *e = reinterpret_cast<t_attreditor *>(editor);
    if (!e || !live(e) || object_class(e) != s_attreditor_class || !live(patcher)) return nullptr;
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    if (!c) return nullptr;
    const std::string text = std::string(e->name->name) + " $1";
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, S("ruvclass"), S("message"));
    dictionary_appendstring(d, S("text"), text.c_str());
    dictionary_appendlong(d, S("fixwidth"), 1);
    // Stays on while the box is created and connected and is turned off again whether or not that
    // worked, so the controller is not left in this mode.
    jpatchercontroller_setkeepnewobjects(c, 1);
    object *made = jpatchercontroller_createobject(c, d, 0);
    object_free(d);
    if (made && box && live(box)) jpatchercontroller_connectobjects(c, made, 0, box, 0, S("connect"));
    jpatchercontroller_setkeepnewobjects(c, 0);
    return made;
}
