// What the piano-roll tests share: the bundle loaded from the build tree with its
// exported functions looked up, a patcher to make boxes in, the box's methods called
// as the patcher view calls them, recorders of the outlets and of the box's
// notifications, and event lists filled by the tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bundles/notelane/notelane.h"
#include "platform/zirerare/zirerare_standins.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace notelane_test {

// Equal names give the same symbol pointer, which is why the tests and recorders compare symbols
// with == and not by text.
inline symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method as_method(F fn)
{
    // The detour through a plain void function pointer keeps compilers from warning about a cast
    // between unlike function types. The class calls the function back with its real arguments.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// An exported function or datum of the loaded bundle.
inline void *bundle_symbol(const char *name)
{
    // RTLD_NOLOAD gives a handle only if the bundle is already loaded, so the tests look at the
    // very copy that the class lookup in SetUp brought in. The static keeps the first answer, null
    // included, so the first call has to come after SetUp.
    static void *handle = dlopen(RUV_BUNDLES_DIR "/notelane.rvq/notelane.so", RTLD_NOW | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
}

template <typename F>
F exported(const char *name)
{
    void *p = bundle_symbol(name);
    // A missing export is reported under its name. EXPECT is used because ASSERT needs a function
    // returning void.
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
}

// decltype takes the type from the bundle's header without using the function, so the test program
// needs no link to it; #fn supplies the name for dlsym. A call thus reads NL(f)(args) and is
// checked against the header's declaration.
#define NL(fn) (::notelane_test::exported<decltype(&fn)>(#fn))

// What outlets and notifications carried, as text: "o0 list 1000 60", "selected ...".
struct Recorder {
    object ob;
    char name[16];
    std::vector<std::string> *heard;
};

inline std::string number_text(double f)
{
    char b[32];
    // %g drops trailing zeros, so 1000.0 reads "1000", but it keeps six significant digits:
    // 1234567 would read "1.23457e+06".
    std::snprintf(b, sizeof b, "%g", f);
    return b;
}

inline std::string atoms_text(long ac, const atom *av)
{
    std::string out;
    for (long i = 0; i < ac; ++i) out += " " + number_text(atom_getfloat(av + i));
    return out;
}

inline void rec_list(Recorder *x, symbol *, long ac, atom *av)
{
    x->heard->push_back(std::string(x->name) + " list" + atoms_text(ac, av));
}

inline void rec_notify(Recorder *x, symbol *, symbol *msg, void *, void *data)
{
    // Notifications other than these two are dropped, as are these two without data. The atom
    // counts are fixed here: a time and a pitch for "position", the eight values of an event for
    // "selected".
    if (msg == S("position") && data)
        x->heard->push_back("position" + atoms_text(2, static_cast<atom *>(data)));
    else if (msg == S("selected") && data)
        x->heard->push_back("selected" + atoms_text(8, static_cast<atom *>(data)));
}

inline ruvclass *recorder_class()
{
    // Registered once per process and shared by the recorders of all tests.
    static ruvclass *c = [] {
        ruvclass *k = class_new("notelane_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, as_method(rec_list), "list", atomtype_gimme, 0);
        class_addmethod(k, as_method(rec_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class NoteLaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes are set up first, then the bundle folder joins the search path, and only
        // then is the class looked up by name, which loads the bundle. A changed order would leave
        // the lookup nothing to find.
        globalsymbol_initclass();
        zirerare_initclass();
        jpatcher_api_init();
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, name), 0);
        path_addpath(bundles, 0, 0);
        ASSERT_NE(class_findbyname(S("box"), S("notelane")), nullptr) << "the bundle loads by class name";
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        // Freed in order of use: the patcher with its boxes, then the event lists, so that a named
        // list doesn't carry notes into the next test, and last the recorders, which the boxes'
        // outlets still point to. The patcher is null if SetUp stopped early.
        if (patcher) object_free(patcher);
        zirerare_freelists();
        for (Recorder *r : recorders) object_free(r);
    }

    // A box in the patcher, loaded (its deferred step has run).
    object *make(const std::string &attrs = "")
    {
        object *b = newobject_sprintf(patcher, "@ruvclass notelane %s", attrs.c_str());
        // Runs the step the box put off when it was made; a test would otherwise see a box that
        // isn't fully loaded.
        sched_dequeue();
        return b;
    }
    object *list_of(object *box)
    {
        symbol *name = object_attr_getsym(box, S("name"));
        // The probe takes a reference only to learn the list's address and gives it back at once.
        // The caller gets a borrowed pointer, which must not be used after zirerare_freelists.
        object *l =
            static_cast<object *>(globalsymbol_reference(&probe_ob(), name->name, "zirerareeventlist"));
        globalsymbol_dereference(&probe_ob(), name->name, "zirerareeventlist");
        return l;
    }
    // Records both outlets (o0 left, o1 right) and the box's notifications.
    void listen(object *box)
    {
        for (long i = 0; i < 2; ++i) {
            Recorder *r = recorder(i == 0 ? "o0" : "o1");
            outlet_add(outlet_nth(box, i), r);
        }
        // Notifications go to a third recorder. Its name "n" doesn't appear in the log, because
        // rec_notify writes the message name instead.
        object_attach_byptr_register(recorder("n"), box, S("box"));
    }
    void *add(object *box, std::vector<double> ev)
    {
        // Short events are filled up with zeros to the eight values the list reads, so {1000, 60,
        // 64, 100, 1, 1} ends in 0, 0.
        ev.resize(8, 0);
        void *h = nullptr;
        EXPECT_EQ(NL(zirerareeventlist_cloneevent)(list_of(box), ev.data(), &h, 1), 0);
        return h;
    }
    std::vector<std::vector<double>> events(object *box)
    {
        std::vector<std::vector<double>> out;
        object *l = list_of(box);
        // getindex returns null past the last event, which ends the loop. The values are copied,
        // so a result stays as it was when the list changes later, and it comes in the list's
        // onset order.
        for (long i = 0; double *ev = NL(zirerareeventlist_getindex)(l, i); ++i) out.emplace_back(ev, ev + 8);
        return out;
    }

    // The box's methods, as the patcher view calls them.
    void mouse(object *box, const char *what, double x, double y, long mods = 0)
    {
        method m = zgetfn(box, S(what));
        ASSERT_NE(m, nullptr) << what;
        // The method is called through its true signature, because the coordinates are doubles and
        // the callee expects them as such. The view is passed as null.
        reinterpret_cast<void (*)(object *, object *, double, double, long)>(m)(box, nullptr, x, y, mods);
    }
    void wheel(object *box, long mods, double dx, double dy)
    {
        method m = zgetfn(box, S("mousewheel"));
        ASSERT_NE(m, nullptr);
        reinterpret_cast<void (*)(object *, object *, double, double, long, double, double)>(m)(
            box, nullptr, 50, 50, mods, dx, dy);
    }
    long key(object *box, long character, long mods = 0)
    {
        method m = zgetfn(box, S("key"));
        // The character is passed both as key code and as text character. A box without the method
        // gives -1, which differs from the handler's own 0 and 1.
        return m ? reinterpret_cast<long (*)(object *, object *, long, long, long)>(m)(
                       box, nullptr, character, mods, character)
                 : -1;
    }
    // A whole click-drag-release gesture.
    void drag(object *box, double x0, double y0, double x1, double y1, long mods = 0)
    {
        mouse(box, "mousedown", x0, y0, mods);
        mouse(box, "mousedrag", x1, y1, mods);
        mouse(box, "mouseup", x1, y1, mods);
    }

    double x_of(object *box, double seconds) { return NL(notelane_translate_secondstodisplay)(box, seconds); }
    double y_of(object *box, double pitch) { return NL(notelane_translate_pitchtodisplay)(box, pitch); }

    object *patcher = nullptr;
    std::vector<std::string> heard;

private:
    Recorder *recorder(const char *name)
    {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        // Names longer than 15 characters are cut to fit the field.
        std::snprintf(r->name, sizeof r->name, "%s", name);
        r->heard = &heard;
        recorders.push_back(r);
        return r;
    }
    object &probe_ob()
    {
        // Made at the first use in a test and reused after that; TearDown frees it along with the
        // other recorders.
        if (!probe) probe = recorder("probe");
        return probe->ob;
    }
    Recorder *probe = nullptr;
    std::vector<Recorder *> recorders;
};

}  // namespace notelane_test
