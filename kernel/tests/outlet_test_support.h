// Shared by the outlet, inlet, delivery and proxy tests: a recording test class
// whose instances log every message they get ("name selector args"), built with a
// chosen set of methods, an optional hook run after each logged message, and a
// holder that frees the objects a test made, senders first.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace outlet_test {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::as_method;
using ruvtest::asym;

inline std::vector<std::string> &calls()
{
    static std::vector<std::string> v;
    return v;
}

struct Rec;
using Hook = void (*)(Rec *x, const std::string &what);

struct Rec {
    object ob;
    char name[16];
    outlet *out;  // an outlet the test gave it
    long number;  // proxy number location
    Hook hook;
    void *arg;
    long inlet_seen;  // proxy_getinlet when the last message arrived
};

enum : unsigned {
    M_BANG = 1,
    M_INT = 2,
    M_FLOAT = 4,
    M_LIST = 8,
    M_ANYTHING = 16,
    M_NUMBERED = 32,  // in1, in2, in3, in9, ft1
    M_FOO = 64        // "foo" with any atoms
};

inline std::string atom_text(const atom &a)
{
    char b[64];
    switch (a.type) {
        case atomtype_long:
            std::snprintf(b, sizeof b, "%lld", static_cast<long long>(a.value.v_long));
            break;
        case atomtype_float:
            std::snprintf(b, sizeof b, "%g", a.value.v_float);
            break;
        case atomtype_sym:
            return a.value.v_sym ? a.value.v_sym->name : "(null)";
        default:
            return "?";
    }
    return b;
}

inline std::string atoms_text(long argc, const atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; ++i) s += " " + atom_text(argv[i]);
    return s;
}

inline void record(Rec *x, const std::string &what)
{
    x->inlet_seen = proxy_getinlet(&x->ob);
    calls().push_back(std::string(x->name) + " " + what);
    if (x->hook) x->hook(x, what);
}

inline void rec_bang(Rec *x)
{
    record(x, "bang");
}
inline void rec_int(Rec *x, atom_long n)
{
    record(x, "int " + std::to_string(n));
}
inline void rec_float(Rec *x, double f)
{
    char b[64];
    std::snprintf(b, sizeof b, "float %g", f);
    record(x, b);
}
inline void rec_list(Rec *x, symbol *, long argc, atom *argv)
{
    record(x, "list" + atoms_text(argc, argv));
}
inline void rec_anything(Rec *x, symbol *s, long argc, atom *argv)
{
    record(x, "anything " + std::string(s->name) + atoms_text(argc, argv));
}
inline void rec_foo(Rec *x, symbol *, long argc, atom *argv)
{
    record(x, "foo" + atoms_text(argc, argv));
}
inline void rec_in1(Rec *x, atom_long n)
{
    record(x, "in1 " + std::to_string(n));
}
inline void rec_in2(Rec *x, atom_long n)
{
    record(x, "in2 " + std::to_string(n));
}
inline void rec_in3(Rec *x, atom_long n)
{
    record(x, "in3 " + std::to_string(n));
}
inline void rec_in9(Rec *x, atom_long n)
{
    record(x, "in9 " + std::to_string(n));
}
inline void rec_ft1(Rec *x, double f)
{
    char b[64];
    std::snprintf(b, sizeof b, "ft1 %g", f);
    record(x, b);
}
inline void *rec_make()
{
    return nullptr;
}

// One class per name, with the methods of `methods`.
inline ruvclass *rec_class(const std::string &classname, unsigned methods)
{
    static std::map<std::string, ruvclass *> classes;
    if (auto it = classes.find(classname); it != classes.end()) return it->second;
    ruvclass *c = class_new(classname.c_str(), as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
    if (methods & M_BANG) class_addmethod(c, as_method(rec_bang), "bang", 0);
    if (methods & M_INT) class_addmethod(c, as_method(rec_int), "int", atomtype_long, 0);
    if (methods & M_FLOAT) class_addmethod(c, as_method(rec_float), "float", atomtype_float, 0);
    if (methods & M_LIST) class_addmethod(c, as_method(rec_list), "list", atomtype_gimme, 0);
    if (methods & M_ANYTHING) class_addmethod(c, as_method(rec_anything), "anything", atomtype_gimme, 0);
    if (methods & M_FOO) class_addmethod(c, as_method(rec_foo), "foo", atomtype_gimme, 0);
    if (methods & M_NUMBERED) {
        class_addmethod(c, as_method(rec_in1), "in1", atomtype_long, 0);
        class_addmethod(c, as_method(rec_in2), "in2", atomtype_long, 0);
        class_addmethod(c, as_method(rec_in3), "in3", atomtype_long, 0);
        class_addmethod(c, as_method(rec_in9), "in9", atomtype_long, 0);
        class_addmethod(c, as_method(rec_ft1), "ft1", atomtype_float, 0);
    }
    class_register(gensym("nobox"), c);
    classes[classname] = c;
    return c;
}

// Objects of a test, freed in the order they were made when the holder goes.
class Objects {
public:
    Objects() { calls().clear(); }
    ~Objects()
    {
        for (object *x : made_)
            if (!object_isnogood(x)) object_free(x);
        calls().clear();
    }
    Objects(const Objects &) = delete;
    Objects &operator=(const Objects &) = delete;

    Rec *make(ruvclass *c, const char *name)
    {
        auto *x = static_cast<Rec *>(object_alloc(c));
        std::snprintf(x->name, sizeof x->name, "%s", name);
        made_.push_back(&x->ob);
        return x;
    }
    Rec *make(const std::string &classname, unsigned methods, const char *name)
    {
        return make(rec_class(classname, methods), name);
    }
    // A recorder with an outlet of the given type (null: untyped).
    Rec *sender(const char *name, const char *type)
    {
        Rec *x = make("outlet_test_sender", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, name);
        x->out = outlet_new(x, type);
        return x;
    }
    void adopt(object *x) { made_.push_back(x); }

private:
    std::vector<object *> made_;
};

using Texts = std::vector<std::string>;

}  // namespace outlet_test
