// What a patcher answers about where it runs: the hub holder and plug device, the
// hosts and code-generation containers it may belong to, the boxes around it, its
// description in lists, its background through its box and its default colours.
// None of these change the patcher.
#include <cstdio>
#include <cstring>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher_context.h"
#include "ruv/sysmem.h"

namespace {

// Answers where a patcher stands by reading its obex entries, its assoc, its box and its chain of
// parents. The plug device questions share one climb: jpatcher_get_hubholder picks the patcher
// that stands for the device, jpatcher_get_plugdevice reads the device there, and the vell and
// ruvtilde tests compare its class name. The yaz and kesta tests look at the patcher's own assoc
// and do not climb. Names are compared as symbol pointers, which works because gensym gives one
// symbol per text. No answer is cached, so each call looks again.
symbol *S(const char *t)
{
    return gensym(t);
}

// A failed lookup and an entry stored as null both come back as null, so callers need a single
// test.
object *obex_entry(jpatcher *x, const char *key)
{
    object *o = nullptr;
    if (object_obex_lookup(x, S(key), &o) != RUV_ERR_NONE) return nullptr;
    return o;
}

object *plugdevice_of(jpatcher *x)
{
    return obex_entry(x, "##plugdevice##");
}

// Asks through the hub holder, so a patcher nested deep inside a device gets the same answer as
// the device's own patcher.
bool plugdevice_class_is(jpatcher *x, std::initializer_list<const char *> names)
{
    object *dev = jpatcher_get_plugdevice(x, nullptr);
    if (!dev || object_isnogood(dev)) return false;
    symbol *cls = object_classname(dev);
    for (const char *n : names)
        if (cls == S(n)) return true;
    return false;
}

bool assoc_class_is(jpatcher *x, const char *name)
{
    if (!jpatcher_valid(x) || !x->assoc || object_isnogood(x->assoc)) return false;
    return object_classname(x->assoc) == S(name);
}

// The box's own class and, when the box shows another object than the patcher, that
// object's class: a container object names what holds the patcher.
bool box_has_class(jpatcher *x, symbol *cls)
{
    object *box = x->box;
    if (!box || !jbox_valid(box)) return false;
    if (object_classname(box) == cls) return true;
    object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
    // A box may show the patcher itself; that object is passed over, or the patcher would count as
    // its own container.
    return o && o != reinterpret_cast<object *>(x) && !object_isnogood(o) && object_classname(o) == cls;
}

// Cuts by bytes and always ends with a zero: "abstraction" into a buffer of 8 keeps "abstrac". The
// size test must come first, since size - 1 below zero would turn into a huge size_t.
void copy_cut(const std::string &text, char *buffer, long size)
{
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The words of an object box after its class name.
std::string box_arguments(object *box)
{
    char *text = jnewobj_gettext(box);
    if (!text) return {};
    // The text is copied before its block is freed. "p voices 4" then gives "voices 4", and "p"
    // alone gives an empty string.
    std::string all = text;
    sysmem_freeptr(text);
    const size_t space = all.find(' ');
    return space == std::string::npos ? std::string() : all.substr(space + 1);
}

// ---- the internal messages ----

object *msg_getplugdevice(jpatcher *x, object **place)
{
    return jpatcher_get_plugdevice(x, place);
}

}  // namespace

// Works in two steps. The first climb finds the nearest patcher with a plug device, the second
// goes on while the parent holds the same device. With device D on A and on B inside it, a patcher
// within B finds B first and ends at A. A parent with no device, or with another one, stops the
// second climb.
jpatcher *jpatcher_get_hubholder(jpatcher *x)
{
    if (!jpatcher_valid(x)) return nullptr;
    jpatcher *found = nullptr;
    for (jpatcher *p = x; p; p = jpatcher_getparentpatcher(p))
        if (plugdevice_of(p)) {
            found = p;
            break;
        }
    // With no plug device anywhere above, the top patcher stands in as holder.
    if (!found) return jpatcher_gettoppatcher(x);
    object *device = plugdevice_of(found);
    for (jpatcher *up = jpatcher_getparentpatcher(found); up && plugdevice_of(up) == device;
         up = jpatcher_getparentpatcher(up))
        found = up;
    return found;
}

// When given, place is written in every case, with null when there is no device.
object *jpatcher_get_plugdevice(jpatcher *x, object **place)
{
    jpatcher *holder = jpatcher_get_hubholder(x);
    object *device = holder ? plugdevice_of(holder) : nullptr;
    if (place) *place = device;
    return device;
}

long jpatcher_is_in_vell(jpatcher *x)
{
    return plugdevice_class_is(x, {"vellowner", "qzv_device"}) ? 1 : 0;
}

long jpatcher_is_in_ruvtilde(jpatcher *x)
{
    return plugdevice_class_is(x, {"ruvtilde_plugdevice"}) ? 1 : 0;
}

// Both the project and the entry must be on this patcher itself; parents are not asked. The
// dictionary writer relies on the project being there before it asks it to serialize.
long jpatcher_holdsvrvd(jpatcher *x)
{
    return jpatcher_valid(x) && x->project && obex_entry(x, "##vrvd##") ? 1 : 0;
}

long jpatcher_is_yaz_patcher(jpatcher *x)
{
    return assoc_class_is(x, "yaz.patcher") ? 1 : 0;
}

long jpatcher_is_kesta_patcher(jpatcher *x)
{
    return assoc_class_is(x, "kestapatcher") ? 1 : 0;
}

// A nonzero flag limits the test to the patcher's own box; zero goes on through the box of each
// parent.
long jpatcher_containedwithin(jpatcher *x, symbol *classname, long flag)
{
    if (!jpatcher_valid(x) || !classname) return 0;
    for (jpatcher *p = x; p; p = jpatcher_getparentpatcher(p)) {
        if (box_has_class(p, classname)) return 1;
        if (flag) break;
    }
    return 0;
}

void jpatcher_getdescription(jpatcher *x, char *buffer, long size)
{
    if (!buffer || size <= 0) return;
    // Emptied before the other tests, so that each later return leaves a valid string.
    buffer[0] = 0;
    if (!jpatcher_valid(x) || !x->box || !jbox_valid(x->box)) return;
    const bool has_file = x->filename && *x->filename->name;
    symbol *cls = object_classname(x->box);
    std::string text;
    // An object box reads "abstraction " and the file name, or "subpatcher " and its arguments: "p
    // voices" gives "subpatcher voices".
    if (cls == S("newobj"))
        text = has_file ? std::string("abstraction ") + x->filename->name
                        : "subpatcher " + box_arguments(x->box);
    else
        text = std::string(cls->name) + " " + (has_file ? x->filename->name : "");
    copy_cut(text, buffer, size);
}

// The colour is both input and output: a mode other than 0 or 2 leaves the caller's value as it
// was.
void jpatcher_bgcolor_override(jpatcher *x, jrgba *color)
{
    if (!jpatcher_valid(x) || !color || !x->box || !jbox_valid(x->box)) return;
    object *box = x->box;
    // Only a box that shows the patcher in a view of its own has a background mode.
    if (!zgetfn(box, S("candisplayview")) || !object_attr_get(box, S("bgmode"))) return;
    switch (object_attr_getlong(box, S("bgmode"))) {
        case 0:
            color->alpha = 0;
            break;
        case 2: {
            long n = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(box, S("bgcolor"), &n, &av) == RUV_ERR_NONE && n >= 4)
                atomstojrgba(4, av, color);
            // Freed outside the test, since atoms may have come back with fewer than the four
            // values a colour needs.
            if (av) sysmem_freeptr(av);
            break;
        }
        default:
            break;
    }
}

void jpatcher_getdefaultcolor(jpatcher *x, symbol *attrname, jrgba *color)
{
    if (!jpatcher_valid(x) || !attrname || !color) return;
    long n = 0;
    atom *av = nullptr;
    char owned = 0;
    if (defaults_attr_getvalueof(reinterpret_cast<object *>(x), attrname, &n, &av, &owned) != RUV_ERR_NONE)
        return;
    if (n >= 4 && av) atomstojrgba(4, av, color);
    // The atoms are released only when the call reports them as the caller's to free.
    if (owned && av) sysmem_freeptr(av);
}

void jpatcher_getsearchdata(jpatcher *x, void *, symbol **name, symbol **kind)
{
    if (name) *name = jpatcher_valid(x) && x->name ? x->name : gensym("");
    if (kind) *kind = S("patcher");
}

void jpatcher_register_context_methods(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(jpatcher_holdsvrvd), "holdsvrvd", atomtype_cant, 0);
    class_addmethod(c, M(msg_getplugdevice), "getplugdevice", atomtype_cant, 0);
    class_addmethod(c, M(jpatcher_is_in_vell), "isinvell", atomtype_cant, 0);
    class_addmethod(c, M(jpatcher_is_in_ruvtilde), "isinruvtilde", atomtype_cant, 0);
}
