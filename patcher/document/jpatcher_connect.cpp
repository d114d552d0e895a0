// The patcher's cord messages: "connect" (boxes as objects or as indices from the
// newest box), "disconnect", "sendpatchline" (a message to one cord), "remove" (boxes
// by object, id or scripting name) and "freelinesconnectedto" (the cords of a port that
// goes away).
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jinlet.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/post.h"

namespace {

// A box given as a box object or as an index counted from the newest box.
object *box_or_index(jpatcher *x, const atom &a)
{
    if (a.type == atomtype_obj)
        return jbox_valid(a.value.v_obj) ? static_cast<object *>(a.value.v_obj) : nullptr;
    if (a.type == atomtype_long) return jpatcher_getnthobject(x, static_cast<long>(a.value.v_long));
    return nullptr;
}

object *named_box(jpatcher *x, atom *a)
{
    if (a->type == atomtype_long) return jpatcher_getnthobject(x, static_cast<long>(a->value.v_long));
    return jpatcher_boxfromatom(x, a);
}

// The first cord matching source, outlet, destination, inlet.
object *find_cord(jpatcher *x, long argc, atom *argv)
{
    if (!x->lines || argc < 4 || !argv) return nullptr;
    if (argv[1].type != atomtype_long || argv[3].type != atomtype_long) return nullptr;
    object *b1 = named_box(x, argv);
    object *b2 = named_box(x, argv + 2);
    if (!b1 || !b2) return nullptr;
    return jpatcher_findpatchline(x, b1, static_cast<long>(argv[1].value.v_long), b2,
                                  static_cast<long>(argv[3].value.v_long));
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

}  // namespace

object *jpatcher_boxfromatom(jpatcher *x, atom *a)
{
    if (!jpatcher_valid(x) || !a) return nullptr;
    if (a->type == atomtype_obj) {
        object *o = static_cast<object *>(a->value.v_obj);
        // A moniker names the box by id (or the object inside it, which stands for it).
        if (o && !object_isnogood(o) && object_classname(o) == jp_syms().dictionary) {
            o = jpatcher_objectformoniker(x, o);
            if (o && !jbox_valid(o)) o = jpatcher_getjboxfromobj(nullptr, o);
        }
        return jbox_valid(o) && reinterpret_cast<jbox *>(o)->patcher == x ? o : nullptr;
    }
    if (a->type != atomtype_sym || !a->value.v_sym) return nullptr;
    if (object *b = jpatcher_getboxfromid(x, a->value.v_sym)) return b;
    return jpatcher_getboxfromvarname(x, a->value.v_sym);
}

long jpatcher_connectobj(jpatcher *x, object *b1, long outlet, object *b2, long inlet, long, long,
                         long hidden)
{
    object *line = jpatcher_doconnectobj(x, b1, outlet, b2, inlet);
    if (!line) return -1;
    // Cord colours from the box palette wait for the palette; the index is accepted.
    if (hidden) jpatchline_set_hidden(line, 1);
    return 0;
}

long jpatcher_connect(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x)) return -1;
    object *b1 = nullptr, *b2 = nullptr;
    bool valid = argc >= 4 && argv && argv[1].type == atomtype_long && argv[3].type == atomtype_long;
    if (valid) {
        b1 = box_or_index(x, argv[0]);
        b2 = box_or_index(x, argv[2]);
        valid = b1 && b2;
    }
    long color = 0;
    long hidden = argc == 4 && x->hidenext ? 1 : 0;
    if (valid && argc >= 5) {
        if (argv[4].type != atomtype_long) {
            valid = false;
        } else if (argv[4].value.v_long >= 0) {
            color = static_cast<long>(argv[4].value.v_long);
        } else {
            hidden = 1;
        }
    }
    if (!valid) {
        post("patcher: connect: invalid arguments");
        return -1;
    }
    return jpatcher_connectobj(x, b1, static_cast<long>(argv[1].value.v_long), b2,
                               static_cast<long>(argv[3].value.v_long), 0, color, hidden);
}

long jpatcher_disconnect(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x)) return -1;
    object *line = find_cord(x, argc, argv);
    if (!line) return -1;
    object_free(line);
    return 0;
}

void jpatcher_freelinesconnectedto(jpatcher *x, object *box, long flag, void *port)
{
    if (!jpatcher_valid(x) || !box || !port) return;
    if (x->lines && !x->listsbusy)
        for (object *l : newest_first(x->lines)) {
            jpatchline *line = jpatchline_cast(l);
            if (line && ((line->box1 == box && line->o == port) || (line->box2 == box && line->i == port)))
                object_free(l);
        }
    if (!flag || !jbox_valid(box)) return;
    auto *b = reinterpret_cast<jbox *>(box);
    if (jbox_getoutletindex(b, static_cast<outlet *>(port)) > 0)
        object_free(port);
    else if (jbox_getinletindex(b, port) > 0)
        // An inlet that keeps its object's extension store hands it on as it goes.
        inlet_delete(static_cast<inlet *>(port));
    else
        return;  // not a port of this box
    jbox_dynlet_update(b);
}

long jpatcher_sendpatchline(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 5 || argv[4].type != atomtype_sym) return -1;
    object *line = find_cord(x, argc, argv);
    if (!line) return -1;
    typedmess(line, argv[4].value.v_sym, argc - 5, argv + 5);
    return 0;
}

long jpatcher_remove(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv) return -1;
    for (long i = 0; i < argc; ++i)
        if (object *box = jpatcher_boxfromatom(x, argv + i)) jpatcher_deleteobj_afterdelivery(x, box);
    return 0;
}

void jpatcher_register_connect_methods(ruvclass *c)
{
    class_addmethod(c, M(jpatcher_connect), "connect", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_disconnect), "disconnect", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_sendpatchline), "sendpatchline", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_remove), "remove", atomtype_gimme, 0);
    class_addmethod(c, M(jpatcher_freelinesconnectedto), "freelinesconnectedto", atomtype_cant, 0);
}
