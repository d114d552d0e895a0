// The widget patcher fixture: the bundle found by class name along the search path,
// recording receivers and the painting view.
#include "vellwidgets_fixture.h"

#include <cmath>
#include <cstdio>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace velltest {

namespace {

// Builds the patcher, the boxes' receivers and the view that the widget tests run against. SetUp
// makes the patcher and view, dial() adds a box to that patcher, and record() hangs a recorder on
// each of its outlets. What a box sends then travels by two routes: outlet messages become lines
// of text in the shared heard_ list, and calls on the view are appended to view_sent_. The two
// class pointers here outlive a single test, while the objects made from them are freed in
// TearDown.
ruvclass *g_recorder = nullptr;
ruvclass *g_view = nullptr;

std::string number(double f)
{
    char text[64];
    snprintf(text, sizeof text, "%g", f);
    return text;
}

void log_line(Recorder *r, const std::string &text)
{
    // The prefix tells outlets apart in the one shared list: 5 sent as an int from the second
    // outlet reads "o1 int 5".
    r->heard->add("o" + std::to_string(r->outlet) + " " + text);
    if (r->hook) r->hook(r, r->hook_arg);
}

void rec_int(Recorder *r, atom_long n)
{
    log_line(r, "int " + std::to_string(n));
}

void rec_float(Recorder *r, double f)
{
    log_line(r, "float " + number(f));
}

void rec_anything(Recorder *r, symbol *s, long ac, atom *av)
{
    std::string text = s->name;
    for (long i = 0; i < ac; ++i) {
        text += " ";
        // Numbers of either type go through a double and "%g", so they keep six significant
        // digits: 1234567 in a list reads "1.23457e+06", while rec_int writes the same number in
        // full.
        text += av[i].type == atomtype_sym ? atom_getsym(av + i)->name : number(atom_getfloat(av + i));
    }
    log_line(r, text);
}

ruvclass *recorder_class()
{
    // SetUp runs for each test but the class must be registered once, so later calls return the
    // stored pointer.
    if (g_recorder) return g_recorder;
    ruvclass *c = class_new("velltest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0, 0);
    class_addmethod(c, vell_method(rec_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(rec_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(rec_anything), "anything", atomtype_gimme, 0);
    class_register(S("nobox"), c);
    return g_recorder = c;
}

void view_insertboxtext(View *v, object *, const char *text)
{
    // A null text is logged as an empty one, since appending a null pointer to a std::string is
    // undefined.
    v->sent->push_back(std::string("insertboxtext ") + (text ? text : ""));
}

void *view_endeditbox(View *v, symbol *, long, atom *)
{
    v->sent->push_back("endeditbox");
    return nullptr;
}

void view_select(View *v)
{
    v->sent->push_back("select");
}

ruvclass *view_class()
{
    if (g_view) return g_view;
    ruvclass *c = class_new("velltest_view", nullptr, nullptr, sizeof(View), nullptr, 0, 0);
    // Each attribute reads a field of View in place by its offset, so the type named here has to
    // match the field's C type.
    class_addattr(c, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(View, locked)));
    class_addattr(
        c, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
    class_addattr(c,
                  attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(View, jgraphics)));
    class_addmethod(c, vell_method(view_insertboxtext), "insertboxtext", atomtype_cant, 0);
    class_addmethod(c, vell_method(view_endeditbox), "endeditbox", atomtype_gimme, 0);
    class_addmethod(c, vell_method(view_select), "select", 0);
    class_register(S("nobox"), c);
    return g_view = c;
}

}  // namespace

void VellPatcher::SetUp()
{
    jpatcher_api_init();
    jnewobj_initclass();
    // A failed assertion leaves SetUp at once, yet gtest still calls TearDown; hence the null
    // checks there.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0), 0) << RUV_BUNDLES_DIR;
    nametab_add(S("vell.dial"), S("vellwidgets"), nullptr, 0);
    recorder_class();
    patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher_, nullptr);
    view_ = static_cast<View *>(object_alloc(view_class()));
    view_->locked = 1;
    // The view only borrows the list, which belongs to the fixture and starts empty for each test.
    view_->sent = &view_sent_;
}

void VellPatcher::TearDown()
{
    // The patcher goes first, while the recorders and the view still exist, so anything sent
    // during its release finds a live receiver.
    if (patcher_) object_free(patcher_);
    patcher_ = nullptr;
    for (Recorder *r : recorders_) object_free(r);
    recorders_.clear();
    if (view_) object_free(view_);
    view_ = nullptr;
    sched_dequeue();
}

object *VellPatcher::dial(const std::string &extra)
{
    return newobject_sprintf(reinterpret_cast<object *>(patcher_),
                             "@ruvclass vell.dial @patching_rect 10 10 41 47 %s", extra.c_str());
}

double VellPatcher::letter_height()
{
    t_jfont *f = jfont_create("Varnbek Sans Medium", 0, 0, 9.5);
    double w = 0, h = 0;
    jfont_text_measure(f, "M", &w, &h);
    jfont_destroy(f);
    return h;
}

void VellPatcher::record(object *box)
{
    for (long i = 0; i < outlet_count(box); ++i) {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        // The recorder keeps its outlet's index from zero, which becomes the number after "o" in
        // its lines.
        r->outlet = i;
        r->heard = &heard_;
        recorders_.push_back(r);
        outlet_add(outlet_nth(box, i), r);
    }
}

t_jsurface *VellPatcher::paint(object *box)
{
    rect r{};
    jbox_get_patching_rect(box, &r);
    // Rounding up keeps a partly covered last column or row: a width of 40.5 gives 41 pixels.
    t_jsurface *s =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(std::ceil(r.width)),
                                       static_cast<long>(std::ceil(r.height)));
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    view_->jgraphics = reinterpret_cast<object *>(g);
    object_method(box, S("paint"), view_);
    object_method(box, S("paintoverchildren"), view_);
    // The context lives only for the two paint calls, so the view drops its pointer before the
    // context is destroyed.
    view_->jgraphics = nullptr;
    jgraphics_destroy(g);
    return s;
}

void send(object *x, const std::string &message)
{
    long ac = 0;
    atom *av = nullptr;
    // A fatal failure here returns from this function only; the calling test carries on.
    ASSERT_EQ(atom_setparse(&ac, &av, message.c_str()), RUV_ERR_NONE) << message;
    ASSERT_GT(ac, 0) << message;
    // A text that starts with a number has no selector, so one is chosen by type and no atom is
    // skipped: "0.5" sends "float" with one atom, and "set 3" sends "set" with the atom 3.
    symbol *selector =
        av[0].type == atomtype_sym ? av[0].value.v_sym : S(av[0].type == atomtype_long ? "int" : "float");
    const long skip = av[0].type == atomtype_sym ? 1 : 0;
    typedmess(x, selector, ac - skip, av + skip);
    // The message was given a pointer into this block, so it is freed only after the call returns.
    sysmem_freeptr(av);
}

jrgba pixel(t_jsurface *s, long x, long y)
{
    jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return c;
}

bool near(const jrgba &a, const jrgba &b, double tolerance)
{
    // The tolerance is inclusive and applies to alpha too, so colours that differ only in opacity
    // do not match.
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

std::string describe(const jrgba &c)
{
    char text[96];
    snprintf(text, sizeof text, "(%.3f %.3f %.3f %.3f)", c.red, c.green, c.blue, c.alpha);
    return text;
}

jrgba palette(const char *entry)
{
    jrgba c{};
    object_parameter_color_get(nullptr, S(entry), &c);
    return c;
}

void write_png(t_jsurface *s, const std::string &name)
{
    ruvtest::write_picture(s->image.createCopy(), name + ".png");
}

}  // namespace velltest
