// The view's methods that single-key commands call: "insertobj" makes a box of a
// class at a canvas point through the patcher's editing controller.
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// (class, x, y): a box of the class with its corner at the point, selected and, for
// the boxes that take text, open for typing.
void view_insertobj(patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !argv || argv[0].type != atomtype_sym ||
        (argv[1].type != atomtype_float && argv[1].type != atomtype_long) ||
        (argv[2].type != atomtype_float && argv[2].type != atomtype_long)) {
        object_error(reinterpret_cast<object *>(x), "insertobj: needs a class name and a point");
        return;
    }
    if (x->freeing || !x->patcher || !jpatcher_is_patcher(x->patcher)) return;
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(x->patcher));
    if (!c) return;
    dictionary *box = dictionary_new();
    dictionary *entry = dictionary_new();
    if (!box || !entry) {
        if (box) object_free(box);
        if (entry) object_free(entry);
        return;
    }
    dictionary_appendsym(box, gensym("ruvclass"), atom_getsym(argv));
    atom position[2];
    atom_setfloat(position, atom_getfloat(argv + 1));
    atom_setfloat(position + 1, atom_getfloat(argv + 2));
    dictionary_appendatoms(box, gensym("patching_position"), 2, position);
    dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(box));
    atom made;
    atom_setobj(&made, entry);
    jpatchercontroller_setpatcherview(c, reinterpret_cast<object *>(x));
    // Boxes that take text open for typing at once.
    jpatchercontroller_setautoeditnextbox(c, 1);
    jpatchercontroller_newobjects(c, JPC_NEW_SELECT | JPC_NEW_FRONT, 1, &made);
    jpatchercontroller_setautoeditnextbox(c, 0);
    jpatchercontroller_setpatcherview(c, nullptr);
    object_free(entry);
}

}  // namespace

void patcherview_register_key_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_insertobj), "insertobj", atomtype_gimme, 0);
}
