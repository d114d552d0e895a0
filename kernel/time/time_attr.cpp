// Time attributes: the interface record that ties an object's time values to one
// transport, and class_time_addattr with the time attribute and its companions
// ("lookahead", "defer", "transport", "eventlist").
#include <vector>

#include "kernel/time/itm_internal.h"
#include "kernel/time/timevalue_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace ruv_time;

namespace {

// Stays null until interface_initclass succeeds. Until then interface_new makes nothing, and
// interface_of uses this pointer to recognise its own objects.
ruvclass *g_interface_class = nullptr;

// Class free method. The walk over the values has to come before the table is freed, and the
// dereference pairs with the reference taken in interface_new or set_transport.
void interface_free(itm_interface *face)
{
    // Values that outlive their owner's store lose their transport.
    if (face->values)
        hashtab_funall(
            face->values,
            [](hashtab_entry *e, void *) -> long {
                static_cast<timeobject *>(e->value)->face = nullptr;
                return 0;
            },
            nullptr);
    if (face->values) object_free(face->values);
    face->values = nullptr;
    if (face->transport) itm_dereference(face->transport);
    face->transport = nullptr;
}

// Gives the getters room for a single result atom. They report any failure here as out of memory
// and leave before touching *av.
ruv_err one_atom(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

// The time value of a companion attribute: the one named by its "timeobj".
timeobject *companion_value(object *owner, void *attribute)
{
    if (!owner || object_isnogood(owner)) return nullptr;
    symbol *name = attr_getname(static_cast<object *>(attribute));
    long n = 0;
    atom *av = nullptr;
    timeobject *t = nullptr;
    // class_time_addattr stores the main attribute's name in each companion's "timeobj", so the
    // same accessors serve whichever time attribute the companion belongs to. An empty or
    // non-symbol answer yields null.
    if (object_attr_attr_getvalueof(owner, name, syms().timeobj, &n, &av) == RUV_ERR_NONE && n > 0 &&
        atom_gettype(av) == atomtype_sym)
        t = time_getnamed(owner, atom_getsym(av));
    // The atoms handed back by the query belong to this function and are released on the failing
    // paths too.
    if (av) sysmem_freeptr(av);
    return t;
}

ruv_err get_value(object *owner, void *attribute, long *ac, atom **av)
{
    timeobject *t = time_getnamed(owner, attr_getname(static_cast<object *>(attribute)));
    // An object without a time value under this name reports an empty attribute, not an error.
    if (!t) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    // Passes both the millisecond and the tick value; itm_format uses whichever the unit calls
    // for.
    return itm_format(time_getitm(t), t->flags, t->unit, ac, av, t->ms, t->ticks);
}

// Hands the atoms to the time value named like the attribute. If there is none, the atoms are
// ignored and the call still succeeds.
ruv_err set_value(object *owner, void *attribute, long ac, atom *av)
{
    timeobject *t = time_getnamed(owner, attr_getname(static_cast<object *>(attribute)));
    if (t) time_setvalue(t, nullptr, ac, av);
    return RUV_ERR_NONE;
}

ruv_err get_lookahead(object *owner, void *attribute, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    timeobject *t = companion_value(owner, attribute);
    // The time value keeps its lookahead negated, so the sign is turned here and in set_lookahead:
    // setting 20 stores -20 and reads back as 20. Both must change together.
    atom_setfloat(*av, t ? -t->lookahead : 0);
    return RUV_ERR_NONE;
}

ruv_err set_lookahead(object *owner, void *attribute, long ac, atom *av)
{
    timeobject *t = companion_value(owner, attribute);
    if (t && ac > 0 && av) t->lookahead = -atom_getfloat(av);
    return RUV_ERR_NONE;
}

ruv_err get_defer(object *owner, void *attribute, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    timeobject *t = companion_value(owner, attribute);
    atom_setlong(*av, t ? t->defer : 0);
    return RUV_ERR_NONE;
}

ruv_err set_defer(object *owner, void *attribute, long ac, atom *av)
{
    timeobject *t = companion_value(owner, attribute);
    // Any nonzero number is stored as 1, so setting 5 reads back as 1.
    if (t && ac > 0 && av) t->defer = atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

// Needs no companion value, because the transport belongs to the owner's interface and is shared
// by all its time values.
ruv_err get_transport(object *owner, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    const Symbols &s = syms();
    itm_interface *face = owner && !object_isnogood(owner) ? interface_of(owner) : nullptr;
    symbol *name = s.empty;
    if (face && face->transport) {
        name = itm_getname(face->transport);
        // The master clock's internal name is replaced by the default name before users see it. An
        // owner without a transport reads as the empty symbol.
        if (name == s.masterclock) name = s.defaultname;
    }
    atom_setsym(*av, name ? name : s.empty);
    return RUV_ERR_NONE;
}

ruv_err set_transport(object *owner, void *, long ac, atom *av)
{
    const Symbols &s = syms();
    if (!owner || object_isnogood(owner) || ac < 1 || !av || atom_gettype(av) != atomtype_sym)
        return RUV_ERR_GENERIC;
    symbol *name = atom_getsym(av);
    itm_interface *face = interface_of(owner);
    // The first assignment creates the interface and stores it with the owner under timekey, where
    // interface_of finds it. There are no values to move yet.
    if (!face) {
        face = interface_new(owner, name);
        if (face) object_obex_store(owner, s.timekey, reinterpret_cast<object *>(face));
        return RUV_ERR_NONE;
    }
    itm *next = itm_getfromarg(owner, name);
    // A name that leads to no transport keeps the present one, and naming the present one again
    // does no rescheduling.
    if (!next || next == face->transport) return RUV_ERR_NONE;
    // The new transport is referenced and put in place before the values are walked, so code run
    // by the reschedule calls finds the new one through the interface.
    itm_reference(next);
    itm *old = face->transport;
    face->transport = next;
    if (old) {
        // The values are copied out first because reschedule runs the owner's own code, which
        // could change the table during a walk.
        std::vector<timeobject *> values;
        hashtab_funall(
            face->values,
            [](hashtab_entry *e, void *arg) -> long {
                static_cast<std::vector<timeobject *> *>(arg)->push_back(static_cast<timeobject *>(e->value));
                return 0;
            },
            &values);
        for (timeobject *t : values) {
            // Unset while the old transport is still referenced; the owner's reschedule method is
            // then left to set the value up again.
            if (t->tclock) itmclock_unset(t->tclock);
            if (t->listening) {
                object_detach_byptr(t, old);
                // If attaching fails, the listening flag is cleared so that it keeps matching what
                // the value is really attached to.
                if (object_attach_byptr(t, next) != RUV_ERR_NONE) t->listening = 0;
            }
            object_method(owner, s.reschedule, t);
        }
        // Dropped last, since unsetting the clocks and detaching the values above still involve
        // the old transport.
        itm_dereference(old);
    }
    return RUV_ERR_NONE;
}

ruv_err get_eventlist(object *owner, void *attribute, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    timeobject *t = companion_value(owner, attribute);
    // A value with no event list reads as the empty symbol, so the attribute holds a symbol in
    // either case.
    atom_setsym(*av, t && t->eventlist ? t->eventlist : syms().empty);
    return RUV_ERR_NONE;
}

ruv_err set_eventlist(object *owner, void *attribute, long ac, atom *av)
{
    timeobject *t = companion_value(owner, attribute);
    // Only the name is stored; this call does not move a clock that is already set.
    if (t && ac > 0 && av && atom_gettype(av) == atomtype_sym) t->eventlist = atom_getsym(av);
    return RUV_ERR_NONE;
}

// Casts a typed accessor to the generic method pointer that the attribute calls take. The compiler
// no longer checks the signature after this, so an accessor's parameters must match how getters
// and setters are called.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

}  // namespace

// ---- the interface -------------------------------------------------------------------------

void ruv_time::interface_initclass()
{
    // Repeated calls are harmless once the class exists. After a failed class_new the pointer is
    // still null, so a later call tries again.
    if (g_interface_class) return;
    ruvclass *c = class_new("itm_interface", nullptr, reinterpret_cast<method>(interface_free),
                            sizeof(itm_interface), nullptr, 0);
    if (c) class_register(syms().nobox, c);
    g_interface_class = c;
}

itm_interface *ruv_time::interface_of(object *owner)
{
    object *found = nullptr;
    if (object_obex_lookup(owner, syms().timekey, &found) != RUV_ERR_NONE || !found) return nullptr;
    // The class is compared before the cast, so an object of another kind stored under the same
    // key is treated as no interface.
    if (object_isnogood(found) || object_class(found) != g_interface_class) return nullptr;
    return reinterpret_cast<itm_interface *>(found);
}

// Makes an interface holding its own reference to the transport. The caller takes over the object
// and has to store it with the owner. It may come back without a transport if the lookup finds
// none.
itm_interface *ruv_time::interface_new(object *owner, symbol *name)
{
    if (!g_interface_class) return nullptr;
    auto *face = static_cast<itm_interface *>(object_alloc(g_interface_class));
    if (!face) return nullptr;
    face->values = hashtab_new(0);
    if (face->values) hashtab_flags(face->values, ELEMENT_PLAIN);
    face->transport = itm_getfromarg(owner, name ? name : syms().empty);
    if (face->transport) itm_reference(face->transport);
    return face;
}

// ---- class set-up ----------------------------------------------------------------------------

ruv_err class_time_addattr(ruvclass *c, const char *name, const char *label, long flags)
{
    if (!c || !name) return RUV_ERR_INVALID_PTR;
    symbol *sym = gensym("symbol"), *f64 = gensym("float64"), *atm = gensym("atom");
    object *main = attr_offset_array_new(name, atm, 10, 0, M(get_value), M(set_value), 0, 0);
    if (!main) return RUV_ERR_OUT_OF_MEMORY;
    ruv_err err = class_addattr(c, main);
    if (err != RUV_ERR_NONE) return err;
    class_attr_addattr_parse(c, name, "style", sym, 0, "time");
    auto set_label = [&](const char *attrname, const char *text) {
        atom a;
        atom_setsym(&a, gensym(text));
        class_attr_addattr_atoms(c, attrname, "label", sym, 0, 1, &a);
    };
    if (label) set_label(name, label);
    // Ticks mode is tested first, so a class with both mode flags offers the tick units.
    const char *units = (flags & TIME_FLAG_TICKSMODE) ? "ticks bars.beats.units notevalues"
                        : (flags & TIME_FLAG_FIXEDMODE)
                            ? "ms hh:mm:ss hz samples"
                            : "ms hh:mm:ss ticks bars.beats.units notevalues hz samples";
    class_attr_addattr_parse(c, name, "units", atm, 0, units);
    class_attr_addattr_parse(c, name, "category", sym, 0, "Timing");

    atom timeobj;
    // Every companion made below carries this name, which is how companion_value finds its way
    // back to the time value.
    atom_setsym(&timeobj, gensym(name));
    auto companion = [&](const char *cname, symbol *type, method get, method set, const char *clabel) {
        class_addattr(c, attribute_new(cname, type, 0, get, set));
        set_label(cname, clabel);
        class_attr_addattr_atoms(c, cname, "timeobj", sym, 0, 1, &timeobj);
    };
    if (flags & TIME_FLAG_LOOKAHEAD) {
        companion("lookahead", f64, M(get_lookahead), M(set_lookahead), "Lookahead");
        class_attr_addattr_parse(c, "lookahead", "invisible", gensym("long"), 0, "1");
    }
    if (flags & TIME_FLAG_TICKCALLBACK) {
        companion("defer", f64, M(get_defer), M(set_defer), "Defer");
        class_attr_addattr_parse(c, "defer", "style", sym, 0, "onoff");
        class_attr_addattr_parse(c, "defer", "category", sym, 0, "Timing");
    }
    if (flags & TIME_FLAG_TRANSPORT) {
        companion("transport", sym, M(get_transport), M(set_transport), "Transport");
        class_attr_addattr_parse(c, "transport", "category", sym, 0, "Timing");
    }
    if (flags & TIME_FLAG_EVENTLIST) {
        companion("eventlist", sym, M(get_eventlist), M(set_eventlist), "Event List");
        class_attr_addattr_parse(c, "eventlist", "category", sym, 0, "Timing");
    }
    return RUV_ERR_NONE;
}
