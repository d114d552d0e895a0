// "vell.toggle": a square on/off switch that is a parameter (0 or 1). A click flips
// it on press, or on a release inside the box when its output mode says so; the up
// and down arrow keys set it; messages set it with or without output. Two looks:
// Default (filled square in one of four colours, framed) and LCD.
#include <algorithm>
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
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Record of one switch. The on/off state is not a field of its own: it lives in common, as value
// and as the normalised position in distance. Messages, keys and clicks change it through the
// vellutils_apply calls, which store both, and velltoggle_paint reads distance back. box has to
// stay the first member, because O() casts the whole record to an object.
struct velltoggle {
    jbox box;
    vellutils_common common;
    jrgba bordercolor;
    jrgba activebgcolor;
    jrgba activebgoncolor;
    jrgba bgcolor;
    jrgba bgoncolor;
    jrgba lcdcolor;
    jrgba inactivelcdcolor;
    double rounded;
    char outputmode;
    char appearance;
};

ruvclass *g_class = nullptr;

// Valid only while jbox is the first member, so that the address of the record is also the address
// of the box.
object *O(velltoggle *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(velltoggle *x)
{
    return &x->common;
}

void redraw(velltoggle *x)
{
    vellutils_redraw(O(x), C(x));
}

// Sets 0 for zero and 1 for anything else, then outputs (forced or by the rule).
void set_and_output(velltoggle *x, double f, char force)
{
    // The lock is tested before anything is written, so a locked box keeps its value and sends
    // nothing either.
    if (vellbox_locked(C(x))) return;
    vellutils_apply(O(x), C(x), f == 0 ? 0 : 1);
    // With force 1 the value goes out even when the box or its device is inactive; with 0
    // vellutils_output first asks vellutils_output_enabled. No comparison with the old value is
    // made, so setting 1 twice sends 1 twice.
    vellutils_output(O(x), C(x), force);
    redraw(x);
}

// Computes the opposite state without storing it: 0 gives 1, and 1 gives 0. The caller has to
// apply the result.
double flipped(velltoggle *x)
{
    return x->common.value.load() == 0 ? 1 : 0;
}

void velltoggle_bang(velltoggle *x)
{
    set_and_output(x, flipped(x), 1);
}

void velltoggle_float(velltoggle *x, double f)
{
    set_and_output(x, f, 1);
}

void velltoggle_int(velltoggle *x, atom_long n)
{
    set_and_output(x, static_cast<double>(n), 1);
}

// Same as velltoggle_float but without the output step, so a patch can update the switch without
// starting a feedback loop.
void velltoggle_set(velltoggle *x, double f)
{
    if (vellbox_locked(C(x))) return;
    vellutils_apply(O(x), C(x), f == 0 ? 0 : 1);
    redraw(x);
}

// Differs from velltoggle_float in the apply flag: vellutils_apply_assign hands 0 instead of 1 to
// object_parameter_value_set. The output is still forced.
void velltoggle_assign(velltoggle *x, double f)
{
    if (vellbox_locked(C(x))) return;
    vellutils_apply_assign(O(x), C(x), f == 0 ? 0 : 1);
    vellutils_output(O(x), C(x), 1);
    redraw(x);
}

// Resends the stored value. It changes nothing, so it does not consult the lock.
void velltoggle_outputvalue(velltoggle *x)
{
    vellutils_output(O(x), C(x), 1);
}

// Goes back to the parameter's initial value, which set_and_output reduces to 0 or 1. A parameter
// without an initial value reads as 0 and so switches off.
void velltoggle_init(velltoggle *x)
{
    set_and_output(x, vellutils_getinitial(O(x)), 1);
}

// Hands the state over as a single float atom, even though the outlet sends it as an int. Null
// pointers or a failed allocation give -1 and leave the value unread.
long velltoggle_getvalueof(velltoggle *x, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, x->common.value.load());
    return 0;
}

long velltoggle_setvalueof(velltoggle *x, long ac, atom *av)
{
    // An empty list is ignored and still reported as success.
    if (ac < 1 || !av) return 0;
    // This variant passes notify 0, so no "modified" notice is sent from here; the output that
    // follows is unforced and an inactive box stays silent.
    vellutils_apply_setvalueof(O(x), C(x), atom_getfloat(av) == 0 ? 0 : 1);
    vellutils_output(O(x), C(x), 0);
    redraw(x);
    return 0;
}

// First half of a click. In output mode 0 the flip happens here; in mode 1 this only redraws and
// velltoggle_mouseup does the flip. The two methods test opposite modes, so one click flips the
// switch once.
void velltoggle_mousedown(velltoggle *x, object *, double, double, long)
{
    // Refuses while a macro holds the parameter or while learning is on for a visible parameter.
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    if (x->outputmode == 0) {
        vellutils_apply(O(x), C(x), flipped(x));
        vellutils_output(O(x), C(x), 0);
    }
    redraw(x);
}

void velltoggle_mouseup(velltoggle *x, object *view, double px, double py, long)
{
    // The permission is asked again at release, since it may have changed since the press.
    if (x->outputmode != 1 || !vellutils_common_can_change_state(O(x), C(x))) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    // The edges count as inside: in a box 15 wide, a release at 15 flips and one at 15.1 does not.
    // Dragging out before letting go cancels the click.
    if (px < 0 || px > r.width || py < 0 || py > r.height) return;
    vellutils_apply(O(x), C(x), flipped(x));
    vellutils_output(O(x), C(x), 0);
    redraw(x);
}

// Up always asks for 1 and down for 0, so these keys set rather than flip. Returning 1 marks the
// key as handled, which also happens when the box is locked and nothing changes; other keys return
// 0.
long velltoggle_key(velltoggle *x, object *, long key, long, long)
{
    if (key == VELL_KEY_UP) {
        set_and_output(x, 1, 0);
        return 1;
    }
    if (key == VELL_KEY_DOWN) {
        set_and_output(x, 0, 0);
        return 1;
    }
    return 0;
}

// Setter of the appearance attribute. Besides storing the look it disables the colour attributes
// the chosen look does not paint with, so the two lists here have to match the branches of
// velltoggle_paint.
long velltoggle_setattr_appearance(velltoggle *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Clamping comes before the narrowing to char: 256 becomes 1, whereas a bare cast would wrap
    // it to 0.
    x->appearance = static_cast<char>(std::clamp<atom_long>(atom_getlong(argv), 0, 1));
    const long lcd = x->appearance == 1;
    for (symbol *s : {__vell_sym_bgcolor, __vell_sym_activebgcolor, __vell_sym_activebgoncolor,
                      __vell_sym_bgoncolor, __vell_sym_bordercolor})
        object_attr_setdisabled(x, s, lcd);
    object_attr_setdisabled(x, __vell_sym_lcdcolor, !lcd);
    object_attr_setdisabled(x, __vell_sym_inactivelcdcolor, !lcd);
    redraw(x);
    return 0;
}

void velltoggle_paint(velltoggle *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double w = r.width, h = r.height;
    // The lit state is taken from the normalised position, where 0 is off. vellutils_do_setvalue
    // stores it together with the value.
    const bool on = x->common.distance.load() != 0;
    // This is stricter than the output rule: certain automation states also make the box look
    // inactive while it can still send.
    const bool act = vellutils_is_active(C(x)) != 0;
    rect local{0, 0, w, h};
    if (x->appearance == 1) {
        // In the LCD look one colour serves both the fill and the frame, and an off switch shows
        // only the frame.
        jrgba *colour = act ? &x->lcdcolor : &x->inactivelcdcolor;
        if (on) {
            jgraphics_set_source_jrgba(g, colour);
            // The fill is inset by 2 on each side to leave room for the frame: a box 15 wide gets
            // a fill 11 wide, from 2 to 13.
            jgraphics_rectangle_rounded(g, 2, 2, w - 4, h - 4, x->rounded, x->rounded);
            jgraphics_fill(g);
        }
        vellutils_common_paintborders(C(x), g, &local, colour, x->rounded);
    } else {
        // Chooses among four colours by state first and activity second, for example on and
        // inactive gives bgoncolor.
        jrgba *fill = on ? (act ? &x->activebgoncolor : &x->bgoncolor) : (act ? &x->activebgcolor : &x->bgcolor);
        jgraphics_set_source_jrgba(g, fill);
        jgraphics_rectangle_rounded(g, 2, 2, w - 4, h - 4, x->rounded, x->rounded);
        jgraphics_fill(g);
        vellutils_common_paintborders(C(x), g, &local, &x->bordercolor, x->rounded);
    }
    // The learning and automation marks come after both looks, so they are painted on top of the
    // fill and frame.
    vellutils_common_paintlearning(O(x), C(x), g, &local);
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &local, vellutils_getdirty(O(x)));
}

void velltoggle_notify(velltoggle *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The shared record is updated first, so its cached limits and activity are current by the
    // time the box layer hears the same notice.
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

void velltoggle_assist(velltoggle *, void *, long io, long, char *text)
{
    if (text) snprintf(text, ASSIST_BUFSIZE, "%s", io == 1 ? "Messages in" : "(int) 0/1");
}

// Builds the box in a fixed order: box base, parameter, record fields, palette colours,
// dictionary, then vellutils_init and jbox_ready. It returns null without a dictionary, or when
// allocation or jbox_new fails.
void *velltoggle_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<velltoggle *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 65871, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    // The enum type matters for the output: vellutils_output sends enum values as ints, which
    // gives 0 and 1 rather than floats.
    object_parameter_init(O(x), PARAM_TYPE_ENUM);
    // Only the value outlet is made here. vellutils_output checks each outlet before using it.
    x->common.value_outlet = outlet_new(x, nullptr);
    x->common.active = 1;
    // Equal to active, so that a first notice saying the box is active is not taken for a change
    // and does not cause an output.
    x->common.lastactive = 1;
    x->common.text_dirty = 0;
    x->common.shownumber = 0;
    x->common.automation_pos[0] = 1;
    x->common.automation_pos[1] = 1;
    // Palette colours go in before the dictionary is processed; the other way round they would
    // overwrite colours the dictionary had set.
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->activebgcolor, "control_bg"},  {&x->activebgoncolor, "control_selection"},
                   {&x->bgcolor, "control_bg"},        {&x->bgoncolor, "control_zombie"},
                   {&x->bordercolor, "contrast_frame"}, {&x->lcdcolor, "lcd_control_fg"},
                   {&x->inactivelcdcolor, "lcd_control_fg_zombie"}};
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    vellbox_enable_parameter(O(x), d);
    object_parameter_dictionary_process(O(x), d);
    // Runs after the dictionary, so a value already given back by the parameter is kept. Only a
    // value still marked as missing is replaced by the minimum.
    vellutils_init(O(x), C(x));
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void velltoggle_free(velltoggle *x)
{
    // The shared record sits inside this object, so what it owns is released while the object is
    // still whole.
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

}  // namespace

void velltoggle_initclass(void)
{
    // Makes a repeated call harmless. If class_new fails, g_class stays null and a later call can
    // try again.
    if (g_class) return;
    ruvclass *c = class_new("vell.toggle", vell_method(velltoggle_new), vell_method(velltoggle_free),
                            sizeof(velltoggle), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // velltoggle_new depends on this: it takes its settings from a dictionary and gives up without
    // one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);

    class_addmethod(c, vell_method(velltoggle_bang), "bang", 0);
    class_addmethod(c, vell_method(velltoggle_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(velltoggle_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(velltoggle_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(velltoggle_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(velltoggle_outputvalue), "outputvalue", 0);
    class_addmethod(c, vell_method(velltoggle_init), "init", 0);
    class_addmethod(c, vell_method(vellutils_preset), "preset", 0);
    class_addmethod(c, vell_method(velltoggle_key), "key", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoggle_setvalueof), "setvalueof", atomtype_cant, 0);
    // Passes the byte offset of the shared record inside velltoggle, so the field can be moved
    // only together with the assertion at the end.
    vellbox_class_addparam(c, offsetof(velltoggle, common));

    // The item order gives the stored numbers: Default is 0 and LCD is 1. The custom setter is
    // needed to switch the colour attributes on and off along with the look.
    vellbox_class_addnumber(c, "appearance", "char", offsetof(velltoggle, appearance), "Display Style",
                            "Appearance", "0", "Default LCD", vell_method(velltoggle_setattr_appearance));
    vellbox_attrattr(c, "appearance", "save", "long", "1");
    vellbox_attrattr(c, "appearance", "paint", "long", "1");
    vellbox_attrattr(c, "appearance", "introduced", "symbol", "8.0.0");
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 15. 15.");
    vellbox_attrattr(c, "patching_size", "min", "float64", "6. 6.");
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"activebgcolor", offsetof(velltoggle, activebgcolor), "control_bg", "Background Color Off (Active)"},
        {"activebgoncolor", offsetof(velltoggle, activebgoncolor), "control_selection",
         "Background Color On (Active)"},
        {"bgcolor", offsetof(velltoggle, bgcolor), "control_bg", "Background Color Off (Inactive)"},
        {"bgoncolor", offsetof(velltoggle, bgoncolor), "control_zombie", "Background Color On (Inactive)"},
        {"bordercolor", offsetof(velltoggle, bordercolor), "contrast_frame", "Border Color"},
        {"lcdcolor", offsetof(velltoggle, lcdcolor), "lcd_control_fg", "LCD Color"},
        {"inactivelcdcolor", offsetof(velltoggle, inactivelcdcolor), "lcd_control_fg_zombie",
         "LCD Color (Inactive)"},
    };
    // The palette entries in this table repeat those in velltoggle_new, for example control_zombie
    // for bgoncolor. Change both together, or new boxes start with a colour other than the
    // attribute's default.
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    vellbox_attrattr(c, "lcdcolor", "introduced", "symbol", "8.0.0");
    vellbox_attrattr(c, "inactivelcdcolor", "introduced", "symbol", "8.0.0");
    if (object *a = vellbox_class_addnumber(c, "rounded", "float64", offsetof(velltoggle, rounded),
                                            "Round-ness of Box Corners", "Appearance", nullptr))
        attr_addfilter_clip(a, 0, 0, 1, 0);
    vellbox_attrattr(c, "rounded", "save", "long", "1");
    vellbox_attrattr(c, "rounded", "paint", "long", "1");
    vellbox_attrattr(c, "rounded", "defaultname", "float64", "0.");
    char modes[128];
    // Each name is quoted because it contains a space and would otherwise split into two menu
    // items. The order must stay press, then release, to match the 0 and 1 tested by the mouse
    // methods. Text beyond 127 characters is cut.
    snprintf(modes, sizeof modes, "\"%s\" \"%s\"", str_tr("Mouse down"), str_tr("Mouse up"));
    vellbox_class_addnumber(c, "outputmode", "char", offsetof(velltoggle, outputmode), "Output Mode", "Behavior",
                            "0", modes);
    vellbox_attrattr(c, "outputmode", "save", "long", "1");
    vellbox_attrattr(c, "outputmode", "paint", "long", "1");
    vellbox_attrattr(c, "outputmode", "introduced", "symbol", "8.0.0");
    vellbox_attrattr(c, "outputmode", "basic", "long", "1");
    // The field lies in the nested record, so its offset is the sum of two offsets.
    vellutils_class_addcolor(c, "focusbordercolor", offsetof(velltoggle, common) + offsetof(vellutils_common, focusbordercolor),
                             "focus_frame", "Border Color (Focus)");

    class_register(gensym("box"), c);
    vellbox_class_onoff(c);
    // Set last, so g_class only ever points to a class that has all its methods and attributes and
    // is registered.
    g_class = c;
}

// Breaks the build if a member is put between the two records or padding appears there.
static_assert(offsetof(velltoggle, common) == sizeof(jbox), "the common record follows the box base record");
