// The swatch box tests' pieces: a patcher holding the boxes, a view that paints into an
// image, a recorder on each outlet, a recording client in place of the colour popup,
// and the mouse driven as a view drives it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace swatch_test {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// The cast goes through a plain void function pointer because compilers can warn about a direct
// cast between unlike function types. Type checking is lost here, so the argument type named at
// class_addmethod must agree with the function.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Numbers to three decimals, symbols as they are.
inline std::string text_of(long argc, const atom *argv)
{
    std::string out;
    char n[64];
    for (long i = 0; i < argc; ++i) {
        if (i) out += " ";
        const atom &a = argv[i];
        // Whatever is neither a symbol nor a long is read as a float, so only those three kinds of
        // atom print sensibly. The long 1 gives "1" and the float 1 gives "1.000", which lets
        // expected text tell them apart.
        if (a.type == atomtype_sym) {
            out += a.value.v_sym->name;
        } else if (a.type == atomtype_long) {
            std::snprintf(n, sizeof n, "%lld", static_cast<long long>(a.value.v_long));
            out += n;
        } else {
            std::snprintf(n, sizeof n, "%.3f", a.value.v_float);
            out += n;
        }
    }
    return out;
}

inline std::string text_of(const jrgba &c)
{
    atom a[4];
    jrgba_to_atoms(&c, a);
    return text_of(4, a);
}

// What the outlets sent and the clients heard, in order, one line each.
inline std::vector<std::string> &heard()
{
    // As a static inside an inline function, this is one list for the whole program, shared by the
    // recorders, the client and the fixture. It outlives each test, so the fixture has to empty
    // it.
    static std::vector<std::string> lines;
    return lines;
}

// The object header must stay the first field, because the object system treats a pointer to the
// struct as a pointer to its header. The outlet number is filled in by make() after allocation.
struct Recorder {
    object ob;
    long outlet;
};

// Serves both "anything" and "list", so the selector is written out: a list of 1 and 2 from the
// first outlet reads "0: list 1 2". With no arguments no trailing space is left.
inline void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    heard().push_back(std::to_string(x->outlet) + ": " + s->name + (argc ? " " + text_of(argc, argv) : ""));
}
inline void recorder_int(Recorder *x, atom_long n)
{
    heard().push_back(std::to_string(x->outlet) + ": int " + std::to_string(n));
}
inline void recorder_float(Recorder *x, double f)
{
    // Goes through an atom so that the number gets the same three decimals as floats inside lists.
    atom a;
    atom_setfloat(&a, f);
    heard().push_back(std::to_string(x->outlet) + ": float " + text_of(1, &a));
}

struct Client {
    object ob;
};

// "coloredited" and "colorchosen" carry the eleven atoms, "colorstored" an index.
inline void client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    // The message name decides what data is: a pointer to atoms for the first two, an integer
    // packed into the pointer for "colorstored". It must not be read before the name is known.
    // Other notifications are dropped, so they never disturb the expected lines.
    const std::string m = msg->name;
    if (m == "coloredited" || m == "colorchosen")
        heard().push_back(m + " " + text_of(11, static_cast<atom *>(data)));
    else if (m == "colorstored")
        heard().push_back(m + " " + std::to_string(reinterpret_cast<intptr_t>(data)));
    else if (m == "drag_start" || m == "drag_end")
        heard().push_back(m);
}

// Stands in for a patcher view while painting. Its fields are published as attributes in
// register_helpers(), so a box can ask for them by name without knowing this struct.
struct View {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
};

inline void register_helpers()
{
    // A static initialised by a lambda runs once per process, however many tests call this, so the
    // classes are registered and the bundle loaded a single time.
    static bool done = [] {
        ruvclass *r = class_new("swatchtest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(r, as_method(recorder_anything), "anything", atomtype_gimme, 0);
        class_addmethod(r, as_method(recorder_anything), "list", atomtype_gimme, 0);
        class_addmethod(r, as_method(recorder_int), "int", atomtype_long, 0);
        class_addmethod(r, as_method(recorder_float), "float", atomtype_float, 0);
        class_register(S("nobox"), r);
        ruvclass *c = class_new("swatchtest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(c, as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), c);
        ruvclass *v = class_new("swatchtest_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(v, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(View, locked)));
        class_addattr(
            v, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
        class_addattr(
            v, attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(View, jgraphics)));
        class_register(S("nobox"), v);
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        // If the folder can't be resolved the load is skipped without a word, and the trouble
        // shows up later when make() gets no box.
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0) {
            path_addpath(bundles, 0, 0);
            external_load("swatchkit.rvq", bundles, nullptr);
        }
        return true;
    }();
    (void)done;
}

class SwatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        // Has to come before the client is allocated below, since that looks its class up by name.
        register_helpers();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        client_ = static_cast<object *>(object_alloc(class_findbyname(S("nobox"), S("swatchtest_client"))));
        heard().clear();
    }
    void TearDown() override
    {
        // The client is detached while both it and the boxes still exist; the patcher and the
        // client are freed only afterwards.
        for (object *b : boxes_)
            if (object *inner = jbox_get_object(b)) object_detach_byptr(client_, inner);
        for (object *r : recorders_) object_free(r);
        if (patcher_) object_free(patcher_);
        if (client_) object_free(client_);
        heard().clear();
    }
    // A box from its text, with a recorder on every outlet and the client attached.
    object *make(const char *text)
    {
        // The text is passed as an argument and not as the format, so a percent sign in it stays
        // as written.
        object *box = newobject_sprintf(patcher_, "%s", text);
        EXPECT_NE(box, nullptr) << text;
        if (!box) return nullptr;
        boxes_.push_back(box);
        // The box is kept for the teardown, but callers get the object inside it, which is what
        // messages, mouse calls and painting are aimed at.
        object *x = jbox_get_object(box);
        for (long k = 0; k < outlet_count(x); ++k) {
            auto *r =
                static_cast<Recorder *>(object_alloc(class_findbyname(S("nobox"), S("swatchtest_recorder"))));
            r->outlet = k;
            // Each outlet gets its own recorder carrying its index, which becomes the number in
            // front of every line it writes.
            outlet_add(outlet_nth(x, k), r);
            recorders_.push_back(&r->ob);
        }
        object_attach_byptr_register(client_, x, S("box"));
        return x;
    }
    // Sends a message written as text ("colorinfo 1 0 0 1 ...").
    static void send(object *x, const char *text)
    {
        // Starting from zero and null makes atom_setparse allocate the array itself, so it has to
        // be released at the end.
        long argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, text);
        // A leading symbol becomes the message and the rest its arguments. Otherwise "1 2" goes
        // out as a list, "3" as an int and "0.5" as a float; empty text sends nothing.
        if (argc > 0 && argv[0].type == atomtype_sym)
            typedmess(x, argv[0].value.v_sym, argc - 1, argv + 1);
        else if (argc > 0)
            typedmess(x, argc > 1 ? S("list") : (argv[0].type == atomtype_long ? S("int") : S("float")), argc,
                      argv);
        if (argv) sysmem_freeptr(argv);
    }
    static void mouse(object *x, const char *what, double px, double py, long modifiers = 0)
    {
        using Fn = void (*)(object *, object *, double, double, long);
        // Calls the handler directly with a null view. A class without a method of that name is
        // passed over silently, so a mistyped name shows only as a missing effect.
        if (method fn = zgetfn(x, S(what))) reinterpret_cast<Fn>(fn)(x, nullptr, px, py, modifiers);
    }
    static std::vector<std::string> take()
    {
        // Copies before clearing, so each call answers just what was heard since the one before.
        std::vector<std::string> lines = heard();
        heard().clear();
        return lines;
    }
    // Paints the box into an image the box's size.
    struct Picture {
        t_jsurface *surface;
        explicit Picture(object *x)
        {
            // The image takes its size from the box's patching rectangle, with fractions cut off,
            // so pixel coordinates start at the box's own corner.
            rect r{};
            jbox_get_patching_rect(x, &r);
            surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(r.width),
                                                     static_cast<long>(r.height));
            t_jgraphics *g = jgraphics_create(surface);
            auto *view =
                static_cast<View *>(object_alloc(class_findbyname(S("nobox"), S("swatchtest_view"))));
            // The graphics context reaches the box through the view's attribute, so it must be set
            // before "paint" is sent. View and context are released right after, while the surface
            // lives on for at().
            view->jgraphics = reinterpret_cast<object *>(g);
            object_method(x, S("paint"), view);
            object_free(view);
            jgraphics_destroy(g);
        }
        ~Picture() { jgraphics_surface_destroy(surface); }
        jrgba at(long px, long py) const
        {
            jrgba c{};
            jgraphics_image_surface_get_pixel(surface, px, py, &c);
            return c;
        }
        // The destructor frees the surface, so a copy would free it a second time.
        Picture(const Picture &) = delete;
        Picture &operator=(const Picture &) = delete;
    };
    // Painted colours come back from 8-bit channels, so an exact match can't be expected. One and
    // a half steps leave room for rounding: 0.5 stored as 128 / 255 is off by about 0.002, well
    // inside 0.0059.
    static bool same(const jrgba &a, const jrgba &b, double tolerance = 1.5 / 255)
    {
        return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
               std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
    }

    object *patcher_ = nullptr;
    object *client_ = nullptr;
    std::vector<object *> boxes_;
    // Recorders are allocated one by one outside the patcher, so they are kept here for the
    // teardown to free.
    std::vector<object *> recorders_;
};

}  // namespace swatch_test
