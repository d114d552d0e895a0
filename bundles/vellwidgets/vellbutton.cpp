// "vell.button": a round push button that is a parameter (0 or 1). A message lights
// it for its blink time; a click holds it lit from press to release. It bangs on the
// transitions its "transition" attribute selects: 0 to 1, 1 to 0, or both.
#include <cstddef>
#include <cstdio>

#include "bundles/vellwidgets/vellboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/typedcall.h"

namespace {

// Drives a two-state value along three paths: messages through set_routine, mouse presses and
// releases through flip, and stored state through vellbutton_setvalueof. Each path takes the value
// before and after the change and asks the transition test whether that pair deserves a bang.
// Message paths also start a clock, whose tick sends the value back to 0 by the same routine,
// while a click waits for its release. The value, focus and automation state live in the common
// record, which painting reads. The numbers here match the order of the "transition" enumeration.
enum Transition : long { kZeroOne = 0, kOneZero = 1, kBoth = 2 };

struct vellbutton {
    jbox box;
    vellutils_common common;
    long transition;
    // Set when a message lights the button and cleared by the tick, so a click, which starts no
    // clock, leaves it alone.
    char blink_pending;
    long blinktime;
    ruv_clock *blink;
    jrgba bordercolor;
    jrgba activebgcolor;
    jrgba activebgoncolor;
    jrgba bgcolor;
    jrgba bgoncolor;
};

ruvclass *g_class = nullptr;

object *O(vellbutton *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(vellbutton *x)
{
    return &x->common;
}

atom_long current(vellbutton *x)
{
    // The cast drops a fraction: a stored 0.6 counts as 0 in the transition tests.
    return static_cast<atom_long>(x->common.value.load());
}

}  // namespace

// The counter is above zero while a bang travels through the patch, so a connection that leads
// back to the button returns at the first test instead of looping. A nonzero force skips the
// output-enabled test, but neither the loop guard nor the need for an outlet.
VELL_API void vellbutton_output(vellutils_common *c, char force)
{
    if (!c || c->outputting.load() || !c->value_outlet) return;
    if (!vellutils_output_enabled(c) && !force) return;
    c->outputting.fetch_add(1);
    outlet_bang(c->value_outlet);
    c->outputting.fetch_sub(1);
}

// Takes an object whose structure is a vellbutton. An unchanged value gives 0 for all settings;
// otherwise the old value tells the direction. With the setting 1, going from 1 to 0 gives 1 and
// going from 0 to 1 gives 0.
VELL_API long vellbutton_output_depending_on_transition(object *ox, long old, long now)
{
    auto *x = reinterpret_cast<vellbutton *>(ox);
    if (old == now) return 0;
    if (x->transition == kBoth) return 1;
    return old != 0 ? x->transition == kOneZero : x->transition == kZeroOne;
}

namespace {

void set_routine(vellbutton *x, double f, bool apply)
{
    atom_long old = current(x);
    if (vellbox_locked(C(x))) return;
    // A message that arrives during a blink first plays the fall to 0, so the new one is again a
    // rise: with "Both" selected, a lit button bangs twice. The inner call has f = 0 and so cannot
    // recurse further.
    if (f != 0 && x->blink_pending) {
        set_routine(x, 0, true);
        old = 0;
    }
    // Any nonzero input counts as on: 0.3 and -2 both become 1.
    const double v = f != 0 ? 1 : 0;
    if (apply)
        vellutils_apply(O(x), C(x), v);
    else
        vellutils_apply_assign(O(x), C(x), v);
    // Compared as stored: a fraction lights the button, so it is a rise too.
    const long requested = v != 0 ? 1 : 0;
    if (old != requested && vellbutton_output_depending_on_transition(O(x), old, requested))
        vellbutton_output(C(x), 1);
    // Reads the stored value back, so the blink starts from what was really applied. Setting the
    // delay again moves the pending tick, so a retrigger gets the full blink time.
    if (x->common.value.load() != 0) {
        x->blink_pending = 1;
        clock_fdelay(x->blink, static_cast<double>(x->blinktime));
    }
    vellutils_redraw(O(x), C(x));
}

void vellbutton_tick(vellbutton *x)
{
    x->blink_pending = 0;
    set_routine(x, 0, true);
}

void vellbutton_bang(vellbutton *x)
{
    set_routine(x, 1, true);
}

void vellbutton_float(vellbutton *x, double f)
{
    set_routine(x, f, true);
}

void vellbutton_int(vellbutton *x, atom_long n)
{
    set_routine(x, static_cast<double>(n), true);
}

void vellbutton_anything(vellbutton *x, symbol *, long, atom *)
{
    set_routine(x, 1, true);
}

void vellbutton_assign(vellbutton *x, double f)
{
    set_routine(x, f, false);
}

long vellbutton_getvalueof(vellbutton *x, long *ac, atom **av)
{
    char alloc = 0;
    // With no atoms supplied, atom_alloc provides room for one; the result is one float.
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, x->common.value.load());
    return 0;
}

long vellbutton_setvalueof(vellbutton *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const atom_long old = current(x);
    // This path starts no blink, so a recalled 1 stays lit until something else changes it. The
    // value is read again afterwards because the shared routine may not store exactly what came
    // in.
    vellutils_apply_setvalueof(O(x), C(x), atom_getfloat(av));
    const atom_long now = current(x);
    if (old != now && vellbutton_output_depending_on_transition(O(x), old, now)) vellbutton_output(C(x), 1);
    vellutils_redraw(O(x), C(x));
    return 0;
}

// Press and release both flip the value: lit while the mouse is down.
void flip(vellbutton *x)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    const atom_long old = current(x);
    const atom_long now = old == 0 ? 1 : 0;
    vellutils_apply(O(x), C(x), static_cast<double>(now));
    // Passes 0 for force, unlike set_routine, so a click bangs only while output is enabled.
    if (vellbutton_output_depending_on_transition(O(x), old, now)) vellbutton_output(C(x), 0);
    vellutils_redraw(O(x), C(x));
}

void vellbutton_mousedown(vellbutton *x, object *, double, double, long)
{
    flip(x);
}

void vellbutton_mouseup(vellbutton *x, object *, double, double, long)
{
    flip(x);
}

void vellbutton_paint(vellbutton *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double w = r.width, h = r.height;
    const bool act = vellutils_is_active(C(x)) != 0;
    const bool lit = x->common.value.load() != 0;
    // Being lit picks the pair and being active picks within it: lit but inactive uses bgoncolor.
    jrgba *fill = lit ? (act ? &x->activebgoncolor : &x->bgoncolor) : (act ? &x->activebgcolor : &x->bgcolor);
    // The half-pixel inset puts the one-pixel outline wholly inside the box: at a width of 15 the
    // path runs from 0.5 to 14.5 and the line covers 0 to 15.
    jgraphics_ellipse(g, 0.5, 0.5, w - 1, h - 1);
    jgraphics_set_source_jrgba(g, fill);
    // Keeps the path, which the outline below strokes.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.2);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    if (vellutils_common_can_learning_be_enabled(O(x), C(x)) && x->common.hasfocus) {
        jgraphics_set_line_width(g, 1);
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        // The two frames nest: this one is a pixel inside the focus frame drawn next.
        jgraphics_rectangle(g, 1.5, 1.5, w - 3, h - 3);
        jgraphics_stroke(g);
        jgraphics_set_source_jrgba(g, &x->common.focusbordercolor);
        jgraphics_rectangle(g, 0.5, 0.5, w - 1, h - 1);
        jgraphics_stroke(g);
    }
    rect local{0, 0, w, h};
    vellutils_common_paintlearning(O(x), C(x), g, &local);
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &local, vellutils_getdirty(O(x)));
}

void vellbutton_notify(vellbutton *x, symbol *s, symbol *msg, void *sender, void *data)
{
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

void vellbutton_assist(vellbutton *x, void *, long io, long, char *text)
{
    if (!text) return;
    const char *out = x->transition == kZeroOne   ? "Bang for Transition From 0 to 1"
                      : x->transition == kOneZero ? "Bang for Transition From 1 to 0"
                                                  : "Bang";
    snprintf(text, ASSIST_BUFSIZE, "%s", io == 1 ? "Messages in" : out);
}

void *vellbutton_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellbutton *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 335, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_ENUM);
    x->common.value_outlet = outlet_new(x, nullptr);
    x->common.active = 1;
    x->common.lastactive = 1;
    x->common.text_dirty = 0;
    x->blinktime = 100;
    // The clock hands x to the tick, so vellbutton_free must release it before the box goes.
    x->blink = clock_new(x, vell_method(vellbutton_tick));
    x->common.automation_pos[0] = 1;
    x->common.automation_pos[1] = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->activebgcolor, "led_bg"},
                   {&x->activebgoncolor, "value_arc"},
                   {&x->bgcolor, "led_bg"},
                   {&x->bgoncolor, "control_zombie"},
                   {&x->bordercolor, "contrast_frame"}};
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    // Must precede the dictionary processing on the next line, which reads the setting.
    vellbox_enable_parameter(O(x), d);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void vellbutton_free(vellbutton *x)
{
    // Done first, so that no tick can reach a box that is being taken apart.
    if (x->blink) clock_free(x->blink);
    x->blink = nullptr;
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

}  // namespace

void vellbutton_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("vell.button", vell_method(vellbutton_new), vell_method(vellbutton_free),
                            sizeof(vellbutton), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // Makes the constructor receive a dictionary, which vellbutton_new requires.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);

    class_addmethod(c, vell_method(vellbutton_bang), "bang", 0);
    class_addmethod(c, vell_method(vellbutton_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(vellbutton_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(vellbutton_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, vell_method(vellbutton_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(vellbutton_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellbutton_setvalueof), "setvalueof", atomtype_cant, 0);
    vellbox_class_addparam(c, offsetof(vellbutton, common));

    vellbox_class_addnumber(c, "transition", "long", offsetof(vellbutton, transition), "Bang when Transition from",
                            "Value", "0", "Zero->One One->Zero Both");
    vellbox_attrattr(c, "transition", "save", "long", "1");
    // The filter clips the value to 20 to 2000 milliseconds: 5 is stored as 20 and 5000 as 2000.
    if (object *a = vellbox_class_addnumber(c, "blinktime", "long", offsetof(vellbutton, blinktime),
                                            "Blink Time in Milliseconds", "Appearance", "100"))
        attr_addfilter_clip(a, 20, 2000, 1, 1);
    vellbox_attrattr(c, "blinktime", "save", "long", "1");
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"activebgcolor", offsetof(vellbutton, activebgcolor), "led_bg", "Background Color Off (Active)"},
        {"activebgoncolor", offsetof(vellbutton, activebgoncolor), "value_arc", "Background Color On (Active)"},
        {"bgcolor", offsetof(vellbutton, bgcolor), "led_bg", "Background Color Off (Inactive)"},
        {"bgoncolor", offsetof(vellbutton, bgoncolor), "control_zombie", "Background Color On (Inactive)"},
        {"bordercolor", offsetof(vellbutton, bordercolor), "contrast_frame", "Border Color"},
        {"focusbordercolor", offsetof(vellbutton, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 15. 15.");
    vellbox_attrattr(c, "patching_size", "min", "float64", "6. 6.");

    class_register(gensym("box"), c);
    vellbox_class_onoff(c);
    // Instances are allocated from this class, and once it is set a second call returns at the
    // top.
    g_class = c;
}

// Fails the build if a field is put between the box and the common record.
static_assert(offsetof(vellbutton, common) == sizeof(jbox), "the common record follows the box base record");
