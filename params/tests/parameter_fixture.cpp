// The value-holding test class, the recording client and the patcher fixture.
#include "parameter_fixture.h"

#include <cstddef>
#include <cstdio>

namespace paramtest {

namespace {

// Handlers have different signatures, but class_new and class_addmethod take the one generic type,
// so they are cast here in one place.
template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Both stay null until the class is registered. valued_new and recorder_new allocate from them, so
// the class functions below must have run before an object is made.
ruvclass *g_valued = nullptr;
ruvclass *g_recorder = nullptr;

void *valued_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Valued *>(object_alloc(g_valued));
    if (!x) return nullptr;
    // This is where the rest of the box text arrives, so "@parameter_enable 1" takes effect while
    // the object is being made.
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void valued_free(Valued *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}

long valued_getvalueof(Valued *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}

long valued_setvalueof(Valued *x, long ac, atom *av)
{
    // An empty list leaves the value alone, but the call is still counted in sets.
    if (ac > 0 && av) x->value = atom_getfloat(av);
    ++x->sets;
    return 0;
}

void valued_notify(Valued *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The record starts zeroed, so r.atoms has a defined value when it is released, even if the
    // call filled nothing in.
    param_notify_record r{};
    object_parameter_notify(reinterpret_cast<object *>(x), s, msg, sender, data, &r);
    sysmem_freeptr(r.atoms);
}

void *recorder_new()
{
    auto *r = static_cast<Recorder *>(object_alloc(g_recorder));
    // object_alloc runs no C++ constructor, so the vector is made separately and recorder_free has
    // to delete it.
    if (r) r->seen = new std::vector<std::string>();
    return r;
}

void recorder_free(Recorder *r)
{
    delete r->seen;
}

void recorder_notify(Recorder *r, symbol *, symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    // Two messages carry data that is added to the line, a symbol here and a number below, as in
    // "parameter_valuemodified level" or "param_valuechanged 3". RecorderOn::heard compares whole
    // lines, so it must be given this text in full.
    if (msg == S("parameter_valuemodified")) line += std::string(" ") + static_cast<symbol *>(data)->name;
    if (msg == S("param_valuechanged")) line += " " + std::to_string(reinterpret_cast<intptr_t>(data));
    r->seen->push_back(line);
}

}  // namespace

ruvclass *valued_class()
{
    if (g_valued) return g_valued;
    ruvclass *c = class_new("ptval", M(valued_new), M(valued_free), sizeof(Valued), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Valued, obex));
    class_addmethod(c, M(valued_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(valued_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, M(valued_notify), "notify", atomtype_cant, 0);
    class_register(S("box"), c);
    // The global is set last, so a caller that finds it filled in gets a class with its methods
    // added and registered.
    g_valued = c;
    return c;
}

ruvclass *recorder_class()
{
    if (g_recorder) return g_recorder;
    ruvclass *c = class_new("precorder", M(recorder_new), M(recorder_free), sizeof(Recorder), nullptr, 0, 0);
    class_addmethod(c, M(recorder_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_recorder = c;
    return c;
}

void ParamPatcher::SetUp()
{
    jpatcher_api_init();
    jnewobj_initclass();
    // Both test classes are registered before the patcher exists, because box() names "ptval" in
    // its text and RecorderOn makes "precorder" by name.
    valued_class();
    recorder_class();
    patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher_, nullptr);
}

void ParamPatcher::TearDown()
{
    if (patcher_) object_free(patcher_);
    patcher_ = nullptr;
    // Work still queued is run now that the patcher is gone, so that it does not turn up in the
    // next test.
    sched_dequeue();
}

object *ParamPatcher::box(const char *args, const char *id)
{
    char text[256], idtext[32];
    // The space is added only when there are arguments, giving "ptval" or "ptval @parameter_enable
    // 1". Text beyond 255 characters would be cut off.
    snprintf(text, sizeof text, "ptval%s%s", args[0] ? " " : "", args);
    // The number advances even when the caller gives an id, so generated ids do not repeat within
    // a test.
    snprintf(idtext, sizeof idtext, "obj-%d", next_id_++);
    return box_in(patcher_, text, id ? id : idtext);
}

object *ParamPatcher::box_in(jpatcher *p, const char *text, const char *id)
{
    dictionary *b = dictionary_new();
    dictionary_appendsym(b, S("ruvclass"), S("newobj"));
    dictionary_appendsym(b, S("text"), S(text));
    dictionary_appendsym(b, S("id"), S(id));
    atom rect[4];
    // The rectangle comes out as 10, 20, 30, 40, the same for every box.
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, 10.0 * (i + 1));
    dictionary_appendatoms(b, S("patching_rect"), 4, rect);
    dictionary *entry = dictionary_new();
    // The box description sits inside an entry under "box", and freeing the entry at the end is
    // the only release for both.
    dictionary_appenddictionary(entry, S("box"), reinterpret_cast<object *>(b));
    atom a, result{};
    atom_setobj(&a, entry);
    const long err = jpatcher_newobject(p, nullptr, 1, &a, &result);
    object_free(entry);
    // What comes back is the box and not the object in it, which owner() reaches. An error gives
    // null, which the tests check before going on.
    return err ? nullptr : static_cast<object *>(atom_getobj(&result));
}

}  // namespace paramtest
