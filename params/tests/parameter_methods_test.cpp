// Messages a class wraps with class_parameter_addmethod reach their methods with the
// message's arguments however the class's methods are looked up: from its method
// list, from its method-object table (a class of many methods), or through the
// per-object tables of a class one of whose objects has a method of its own.
#include <cstddef>
#include <string>
#include <vector>

#include "parameter_fixture.h"

namespace paramtest {

namespace {

using ParamMethods = ParamPatcher;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Classes of "ptvalm<n>": "ptval" again, one class for each use, so that nothing one
// use does to its class reaches another.
ruvclass *g_class = nullptr;
std::vector<std::string> g_calls;

void *m_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Valued *>(object_alloc(g_class));
    if (x) attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void m_free(Valued *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}

long m_getvalueof(Valued *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}

long m_setvalueof(Valued *x, long ac, atom *av)
{
    if (ac > 0 && av) x->value = atom_getfloat(av);
    ++x->sets;
    return 0;
}

void m_notify(Valued *x, symbol *s, symbol *msg, void *sender, void *data)
{
    param_notify_record r{};
    object_parameter_notify(reinterpret_cast<object *>(x), s, msg, sender, data, &r);
    sysmem_freeptr(r.atoms);
}

atom L(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

void m_filler(Valued *) {}

void m_own(Valued *, atom_long v)
{
    g_calls.push_back("own " + std::to_string(v));
}

atom_long pre_int(object *, atom_long v)
{
    g_calls.push_back("pre");
    return v + 1;
}
void real_int(object *, atom_long v)
{
    g_calls.push_back("real " + std::to_string(v));
}
void post_int(object *, atom_long v)
{
    g_calls.push_back("post " + std::to_string(v));
}
void real_float(object *, double v)
{
    g_calls.push_back("real " + std::to_string(v));
}

// A new registered box class of the value-holding kind, with `fillers` methods more.
ruvclass *new_class(std::string &name, int fillers)
{
    static int made = 0;
    name = "ptvalm" + std::to_string(++made);
    ruvclass *c = class_new(name.c_str(), M(m_new), M(m_free), sizeof(Valued), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Valued, obex));
    class_addmethod(c, M(m_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(m_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, M(m_notify), "notify", atomtype_cant, 0);
    for (int i = 0; i < fillers; ++i)
        class_addmethod(c, M(m_filler), ("filler" + std::to_string(i)).c_str(), 0);
    class_register(S("box"), c);
    g_class = c;
    return c;
}

enum class Ahead { nothing, sibling_method, many_methods };

struct Case {
    const char *what;
    Ahead ahead;
};

const Case kCases[] = {
    {"a class of few methods", Ahead::nothing},
    {"a class one of whose objects has a method of its own", Ahead::sibling_method},
    {"a class of many methods, answering from its method-object table", Ahead::many_methods},
};

}  // namespace

TEST_F(ParamMethods, WrappedMessagesTakeTheirArgumentsWhereverTheClassLooksThemUp)
{
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.what);
        std::string name;
        ruvclass *c = new_class(name, k.ahead == Ahead::many_methods ? 2 * CLASS_FASTMESS_SCAN_LIMIT : 0);
        if (k.ahead == Ahead::sibling_method) {
            object *sibling = box_in(patcher_, name.c_str(), ("sib-" + name).c_str());
            ASSERT_NE(sibling, nullptr);
            ASSERT_EQ(object_addmethod(owner(sibling), M(m_own), "own", atomtype_long, 0), 0);
            g_calls.clear();
            atom two = L(2);
            object_method_typed(owner(sibling), S("own"), 1, &two, nullptr);
            EXPECT_EQ(g_calls, (std::vector<std::string>{"own 2"}));
        }
        ASSERT_EQ(class_parameter_addmethod(c, M(real_int), "int", 3, M(pre_int), M(post_int), atomtype_long, 0),
                  0);
        ASSERT_EQ(class_parameter_addmethod(c, M(real_float), "float", 0, atomtype_float, 0), 0);
        object *on = box_in(patcher_, (name + " @parameter_enable 1").c_str(), ("on-" + name).c_str());
        object *off = box_in(patcher_, name.c_str(), ("off-" + name).c_str());
        ASSERT_TRUE(on && off);

        atom four = L(4), half = F(0.5);
        g_calls.clear();
        object_method_typed(owner(on), S("int"), 1, &four, nullptr);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"pre", "real 5", "post 5"}));
        g_calls.clear();
        object_method_typed(owner(off), S("int"), 1, &four, nullptr);
        object_method_typed(owner(off), S("float"), 1, &half, nullptr);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"real 4", "real " + std::to_string(0.5)}));

        // The method object the class answers "int" with is the wrapper, with the
        // wrapper's argument types, and carries the methods it wraps.
        object *mo = object_getmethod_object(owner(off), S("int"));
        ASSERT_NE(mo, nullptr);
        auto *entry = static_cast<messlist *>(object_method(mo, S("getmesslist")));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->types[0], atomtype_long);
        EXPECT_EQ(entry->types[1], 0);
        EXPECT_EQ(entry->fn, class_method(c, S("int")));
        EXPECT_EQ(reinterpret_cast<method>(object_attr_getobj(mo, S("real_method"))), M(real_int));
        method real = nullptr, pre = nullptr, post = nullptr;
        parameter_get_methods(owner(off), S("int"), 1, &real, &pre, &post);
        EXPECT_EQ(real, M(real_int));
        EXPECT_EQ(pre, M(pre_int));
        EXPECT_EQ(post, M(post_int));
    }
}

// A message wrapped again takes the new methods only: steps the first wrapping had and
// the second has not are gone.
TEST_F(ParamMethods, WrappingAMessageAgainReplacesItsSteps)
{
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.what);
        std::string name;
        ruvclass *c = new_class(name, k.ahead == Ahead::many_methods ? 2 * CLASS_FASTMESS_SCAN_LIMIT : 0);
        object *on = box_in(patcher_, (name + " @parameter_enable 1").c_str(), ("on-" + name).c_str());
        ASSERT_NE(on, nullptr);
        if (k.ahead == Ahead::sibling_method) {
            ASSERT_EQ(object_addmethod(owner(on), M(m_own), "own", atomtype_long, 0), 0);
        }
        ASSERT_EQ(class_parameter_addmethod(c, M(real_int), "int", 3, M(pre_int), M(post_int), atomtype_long, 0),
                  0);
        ASSERT_EQ(class_parameter_addmethod(c, M(real_int), "int", 2, M(post_int), atomtype_long, 0), 0);
        atom four = L(4);
        g_calls.clear();
        object_method_typed(owner(on), S("int"), 1, &four, nullptr);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"real 4", "post 4"}));
        method real = nullptr, pre = M(pre_int), post = nullptr;
        parameter_get_methods(owner(on), S("int"), 1, &real, &pre, &post);
        EXPECT_EQ(real, M(real_int));
        EXPECT_EQ(pre, nullptr);
        EXPECT_EQ(post, M(post_int));
    }
}

}  // namespace paramtest
