// The console object "error": while listening, every error an object posts comes out
// of its outlet as the message "error" with the source's name and the error's words.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

struct ErrorListener {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    int64_t listening;
    outlet *out;
};

ruvclass *s_error_class = nullptr;

void error_int(ErrorListener *x, atom_long n)
{
    if (n && !x->listening) {
        error_subscribe(&x->ob);
        x->listening = 1;
    } else if (!n && x->listening) {
        error_unsubscribe(&x->ob);
        x->listening = 0;
    }
}

void error_float(ErrorListener *x, double f)
{
    error_int(x, truncate_long(f));
}

void *error_new(atom_long n)
{
    auto *x = static_cast<ErrorListener *>(object_alloc(s_error_class));
    if (!x) return nullptr;
    x->out = outlet_new(x, nullptr);
    error_int(x, n);
    return x;
}

void error_free(ErrorListener *x)
{
    if (x->listening) error_unsubscribe(&x->ob);
}

void error_error(ErrorListener *x, symbol *s, long argc, atom *argv)
{
    outlet_anything(x->out, s, argc, argv);
}

void error_assist(ErrorListener *, void *, long kind, long index, char *text)
{
    if (!text || index != 0) return;
    if (kind == ASSIST_INLET) std::strcpy(text, " 1 Turns Error Listening On, 0 Turns It Off");
    if (kind == ASSIST_OUTLET) std::strcpy(text, " Error Message Output");
}

}  // namespace

void error_initclass(void)
{
    if (s_error_class) return;
    ruvclass *c = class_new("error", as_method(error_new), as_method(error_free), sizeof(ErrorListener),
                            nullptr, atomtype_deflong, 0);
    class_addmethod(c, as_method(error_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(error_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(error_error), "error", atomtype_gimme, 0);
    class_addmethod(c, as_method(error_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(ErrorListener, obex));
    class_register(gensym("box"), c);
    s_error_class = c;
}
