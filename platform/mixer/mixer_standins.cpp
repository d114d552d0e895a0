// The mixer stand-ins: three small classes that keep their route and their values.
#include "platform/mixer/mixer_standins.h"

#include <mutex>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr double kSilenceDb = -200.0;

// The object header comes first because pointers are cast between object and this struct. All
// three classes share the layout; which of the values shows as an attribute depends on the class.
// The route is held by pointer since object_alloc runs no C++ constructor for a vector member.
struct t_mixerstandin {
    object ob;
    std::vector<atom> *route;
    double gain;
    long peakcount;
    double peakvalue[2];
};

// A slot is filled only once its class is registered here, so it stays null where the name was
// already taken.
ruvclass *g_classes[3] = {nullptr, nullptr, nullptr};

// Compares class pointers, not names: a class of the same name registered elsewhere may have
// another layout, and the cast in mixer_standin_getroute would then misread it.
bool is_standin(object *x)
{
    if (!x || object_isnogood(x)) return false;
    for (ruvclass *c : g_classes)
        if (c && object_class(x) == c) return true;
    return false;
}

// Serves all three classes, so the class to allocate is looked up by the name passed in.
void *standin_new(symbol *classname, long, atom *)
{
    ruvclass *c = class_findbyname(gensym("nobox"), classname);
    if (!c) return nullptr;
    auto *x = static_cast<t_mixerstandin *>(object_alloc(c));
    if (!x) return nullptr;
    x->route = new std::vector<atom>();
    x->gain = 1.0;
    x->peakcount = 2;
    x->peakvalue[0] = x->peakvalue[1] = kSilenceDb;
    return x;
}

void standin_free(t_mixerstandin *x)
{
    delete x->route;
    x->route = nullptr;
}

void standin_patcher(t_mixerstandin *x, symbol *, long argc, atom *argv)
{
    // Copies the atoms over the previous route; with no arguments the range is empty and the route
    // is cleared.
    x->route->assign(argv, argv + (argc > 0 && argv ? argc : 0));
}

// Returns the class still unregistered, so that make_classes can add attributes before finish
// registers it; null when the name is taken.
ruvclass *make(const char *name)
{
    if (class_findbyname(gensym("nobox"), gensym(name))) return nullptr;
    ruvclass *c =
        class_new(name, reinterpret_cast<method>(standin_new), reinterpret_cast<method>(standin_free),
                  sizeof(t_mixerstandin), nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    class_addmethod(c, reinterpret_cast<method>(standin_patcher), "patcher", atomtype_gimme, 0);
    return c;
}

void finish(ruvclass *c, int slot)
{
    if (!c) return;
    if (class_register(gensym("nobox"), c) == RUV_ERR_NONE) g_classes[slot] = c;
}

void make_classes()
{
    finish(make("mixer_global"), 0);
    if (ruvclass *c = make("mixer_gaincontrol")) {
        class_addattr(c, attr_offset_new("gain", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(t_mixerstandin, gain)));
        finish(c, 1);
    }
    if (ruvclass *c = make("mixer_audiometer")) {
        class_addattr(c, attr_offset_array_new("peakvalue", gensym("float64"), 2, 0, nullptr, nullptr,
                                               offsetof(t_mixerstandin, peakcount),
                                               offsetof(t_mixerstandin, peakvalue)));
        finish(c, 2);
    }
}

}  // namespace

void mixer_standins_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_classes);
}

ruv_err mixer_standin_getroute(object *x, long *count, atom **values)
{
    // On failure neither output is written.
    if (!is_standin(x) || !count || !values) return RUV_ERR_GENERIC;
    auto *s = reinterpret_cast<t_mixerstandin *>(x);
    *count = static_cast<long>(s->route->size());
    *values = s->route->empty() ? nullptr : s->route->data();
    return RUV_ERR_NONE;
}
