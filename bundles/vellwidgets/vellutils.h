// The layer every parameter widget of the bundle shares: the common record a widget
// embeds right after its box base record (a signal box: after the engine's signal
// box header), the operations that read its parameter's properties, map between
// normalised position and real value, set and send the value, follow parameter
// notifications, take keys and focus, and paint what all widgets paint alike; the
// bundle's symbol pointers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/atom.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/outlet.h"
#include "ruv/parameter.h"
#include "ruv/symbol.h"

#define VELL_API extern "C" __attribute__((visibility("default")))

// The common record. `value` and `distance` are written on whatever thread sets the
// value and read by paint on the main thread: atomics, so that paint never sees half
// a double. `outputting` counts the threads sending through the outlets right now;
// re-entry is refused per thread (a send from the scheduler during a drag on the main
// thread is not lost).
struct vellutils_common {
    std::atomic<uint8_t> outputting;
    char hasfocus;
    char active;
    char lastactive;
    std::atomic<double> value;
    std::atomic<double> distance;
    double lastvalue;
    char lastvalue_valid;
    char learning;
    int64_t automation_state;
    int64_t device_state;
    char shownumber;
    jrgba focusbordercolor;
    double automation_pos[2];
    outlet *value_outlet;
    outlet *symbol_outlet;
    outlet *distance_outlet;
    char text_dirty;
    int64_t set_status;
    int64_t cached_type;
    char cached_type_valid;
    double cached_min;
    char cached_min_valid;
    double cached_max;
    char cached_max_valid;
    double cached_exponent;
    char cached_exponent_valid;
    double cached_steps;
    char cached_steps_valid;
    int64_t cached_unitstyle;
    char cached_unitstyle_valid;
    // Counts the changes of what widgets keep laid out for painting: the box's font
    // attributes and the parameter's names and items. Moved by vellutils_notify on any
    // thread, read by paint (vellutils_kept.h).
    std::atomic<uint32_t> look_changes;
    // The enum items as the widget sends them, kept by vellutils_enum_output until the
    // items change (look_changes moves); read and replaced only under enum_lock, which
    // is never held while sending.
    std::atomic<uint8_t> enum_lock;
    struct VellEnumKept *enum_kept;
};

// Key codes and modifier bits the view hands to "key" and "keyfilter".
enum {
    VELL_KEY_ESCAPE = -3,
    VELL_KEY_RETURN = -4,
    VELL_KEY_TAB = -5,
    VELL_KEY_DELETE = -6,
    VELL_KEY_BACKSPACE = -7,
    VELL_KEY_UP = -9,
    VELL_KEY_DOWN = -10,
    VELL_KEY_LEFT = -11,
    VELL_KEY_RIGHT = -12
};
enum { VELL_MOD_COMMAND = 1, VELL_MOD_SHIFT = 2 };

// Automation state bits of the parameter (info code 25).
enum {
    VELL_AUTOMATED = 1,
    VELL_AUTOMATION_ACTIVE = 2,
    VELL_AUTOMATION_INACTIVE_A = 4,
    VELL_AUTOMATION_INACTIVE_B = 8,
    VELL_MACRO_HELD = 16
};

// A handler of any signature as a class method.
template <typename F>
method vell_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// ---- symbols ------------------------------------------------------------------------

// clang-format off
#define VELL_SYMBOLS(X) \
    X(plugdevice, "##plugdevice##") X(P, "#P") X(_none_, "<none>") X(nothing, "") \
    X(activebgcolor, "activebgcolor") X(activebgoncolor, "activebgoncolor") X(activedialcolor, "activedialcolor") \
    X(activefgdialcolor, "activefgdialcolor") X(activeneedlecolor, "activeneedlecolor") \
    X(activeslidercolor, "activeslidercolor") X(activetextcolor, "activetextcolor") \
    X(activetextoffcolor, "activetextoffcolor") X(activetextoncolor, "activetextoncolor") \
    X(activetricolor, "activetricolor") X(activetricolor2, "activetricolor2") X(appearance, "appearance") \
    X(arrowcolor, "arrowcolor") X(audiofile, "audiofile") X(automation, "automation") \
    X(automationon, "automationon") X(bgcolor, "bgcolor") X(bgoncolor, "bgoncolor") X(blinkcolor, "blinkcolor") \
    X(blinktime, "blinktime") X(bordercolor, "bordercolor") X(circlecolor, "circlecolor") \
    X(circleoncolor, "circleoncolor") X(dialcolor, "dialcolor") X(dontsave, "dontsave") X(down, "down") \
    X(endeditbox, "endeditbox") X(enumvals, "enumvals") X(fgdialcolor, "fgdialcolor") \
    X(filefrombrowser, "filefrombrowser") X(focusbordercolor, "focusbordercolor") \
    X(getlearningcolor, "getlearningcolor") X(getptr, "getptr") X(hasfocus, "hasfocus") X(hltcolor, "hltcolor") \
    X(hlttextcolor, "hlttextcolor") X(inactivelcdcolor, "inactivelcdcolor") \
    X(inactivetextoffcolor, "inactivetextoffcolor") X(inactivetextoncolor, "inactivetextoncolor") \
    X(insertboxtext, "insertboxtext") X(textjustification, "textjustification") \
    X(labeltextcolor, "labeltextcolor") X(lcdcolor, "lcdcolor") X(lcdbgcolor, "lcdbgcolor") X(left, "left") \
    X(level, "level") X(linecolor, "linecolor") X(mode, "mode") X(modulationcolor, "modulationcolor") \
    X(needlecolor, "needlecolor") X(none, "none") X(num_lines_patching, "num_lines_patching") \
    X(num_lines_presentation, "num_lines_presentation") X(off, "off") X(on, "on") X(one, "one") \
    X(output, "output") X(outputmode, "outputmode") X(paintoverchildren, "paintoverchildren") \
    X(panelcolor, "panelcolor") X(parameter_enable, "parameter_enable") X(parameter_type, "parameter_type") \
    X(pictures, "pictures") X(relative, "relative") X(right, "right") X(select, "select") \
    X(setsymbol, "setsymbol") X(settext, "settext") X(shownumber, "shownumber") X(slidercolor, "slidercolor") \
    X(symbol, "symbol") X(text, "text") X(textcolor, "textcolor") X(textoffcolor, "textoffcolor") \
    X(texton, "texton") X(textoncolor, "textoncolor") X(three, "three") X(tostring, "tostring") \
    X(transition, "transition") X(tribordercolor, "tribordercolor") X(tricolor, "tricolor") \
    X(tricolor2, "tricolor2") X(trioncolor, "trioncolor") X(two, "two") X(up, "up") X(visible, "visible") \
    X(valueof, "valueof")
// clang-format on

#define VELL_DECLARE_SYMBOL(name, text) VELL_API symbol *__vell_sym_##name;
VELL_SYMBOLS(VELL_DECLARE_SYMBOL)
#undef VELL_DECLARE_SYMBOL

VELL_API void vellutils_symbols_init(void);

// ---- the record ---------------------------------------------------------------------

// The record of a box widget: right after its box base record.
inline vellutils_common *vellutils_generic_common(void *x)
{
    return reinterpret_cast<vellutils_common *>(static_cast<char *>(x) + sizeof(jbox));
}

// The record of a widget that is a signal box: right after the engine's signal box header.
inline vellutils_common *vellutils_dsp_common(void *x)
{
    return reinterpret_cast<vellutils_common *>(static_cast<char *>(x) + sizeof(t_dspbox));
}

VELL_API void vellutils_common_new(object *x, vellutils_common *c, char hastext);
VELL_API void vellutils_enum_common_new(object *x, vellutils_common *c, char hastext);
VELL_API void vellutils_init(object *x, vellutils_common *c);
VELL_API void vellutils_init_to_minimum(object *x, vellutils_common *c);
VELL_API void vellutils_init_devicestate(object *x, vellutils_common *c);
VELL_API void vellutils_init_lastval(object *x, vellutils_common *c);
VELL_API void vellutils_common_free(object *x, vellutils_common *c);

// ---- parameter properties -----------------------------------------------------------

VELL_API atom_long vellutils_getparaminfo_long(object *x, long code);
VELL_API double vellutils_getparaminfo_float(object *x, long code);
// Within the bundle: the parameter's dirty flag (info code 27), which paint reads.
long vellutils_getdirty(object *x);
VELL_API symbol *vellutils_getparaminfo_sym(object *x, long code);
VELL_API symbol *vellutils_getlongname(object *x);
VELL_API symbol *vellutils_getshortname(object *x);
VELL_API double vellutils_getinitial(object *x);
VELL_API double vellutils_getmin(object *x, vellutils_common *c);
VELL_API double vellutils_getmax(object *x, vellutils_common *c);
VELL_API long vellutils_getminmax(object *x, vellutils_common *c, double *min, double *max);
VELL_API atom_long vellutils_gettype(object *x, vellutils_common *c);
VELL_API atom_long vellutils_getunitstyle(object *x, vellutils_common *c);
VELL_API double vellutils_getsteps(object *x, vellutils_common *c);
VELL_API long vellutils_getexponent(object *x, vellutils_common *c, double *exponent);
VELL_API double vellutils_getvalue(object *x, vellutils_common *c);
VELL_API double vellutils_getdistancevalue(object *x, vellutils_common *c);

// ---- mapping ------------------------------------------------------------------------

VELL_API double vellutils_normalized2real(object *x, vellutils_common *c, double n);
VELL_API double vellutils_linear2normalized(object *x, vellutils_common *c, double v);
VELL_API double vellutils_distance2linear(object *x, vellutils_common *c, double d);
VELL_API double vellutils_snapvalue(double v);
VELL_API double vellutils_get_temp_step(object *x, vellutils_common *c);
VELL_API double vellutils_get_temp_step_for_mousing(object *x, vellutils_common *c, long modifiers,
                                                    double drag);
VELL_API double vellutils_gain_linear_to_db(double position);
VELL_API double vellutils_gain_db_to_linear(double db);

// ---- setting the value --------------------------------------------------------------

VELL_API void vellutils_do_setvalue(object *x, vellutils_common *c, char apply, char notify, double value);
VELL_API void vellutils_do_setdistancevalue(object *x, vellutils_common *c, char apply, double n);
VELL_API void vellutils_setvalue(object *x, vellutils_common *c, char notify, double value);
VELL_API void vellutils_setvalue_assign(object *x, vellutils_common *c, char notify, double value);
VELL_API void vellutils_setdistancevalue(object *x, vellutils_common *c, double n);
VELL_API void vellutils_setdistancevalue_assign(object *x, vellutils_common *c, double n);
VELL_API void vellutils_doapply(object *x, vellutils_common *c, char notify, double value);
VELL_API void vellutils_apply(object *x, vellutils_common *c, double value);
VELL_API void vellutils_apply_setvalueof(object *x, vellutils_common *c, double value);
VELL_API void vellutils_apply_assign(object *x, vellutils_common *c, double value);
VELL_API void vellutils_apply_distance(object *x, vellutils_common *c, double n);
VELL_API void vellutils_apply_distance_assign(object *x, vellutils_common *c, double n);
// Within the bundle: the value paths of widgets that ask for their redraw right after,
// as vellutils_apply, _apply_setvalueof, _apply_assign and _apply_distance but without
// a redraw request of their own, so that one value asks for one redraw.
void vellutils_apply_then_redraw(object *x, vellutils_common *c, double value);
void vellutils_apply_setvalueof_then_redraw(object *x, vellutils_common *c, double value);
void vellutils_apply_assign_then_redraw(object *x, vellutils_common *c, double value);
void vellutils_apply_distance_then_redraw(object *x, vellutils_common *c, double n);
VELL_API void vellutils_reset_to_default(object *x, vellutils_common *c);
VELL_API void vellutils_rawfloat(object *x, vellutils_common *c, double n);
VELL_API long vellutils_inc(object *x, vellutils_common *c, double fallback);
VELL_API long vellutils_dec(object *x, vellutils_common *c, double fallback);

// ---- output and state ---------------------------------------------------------------

VELL_API void vellutils_output(object *x, vellutils_common *c, char force);
VELL_API void vellutils_enum_output(object *x, vellutils_common *c, char force);
VELL_API long vellutils_output_enabled(vellutils_common *c);
VELL_API long vellutils_is_active(vellutils_common *c);
VELL_API long vellutils_is_device_active(vellutils_common *c);
VELL_API void vellutils_output_value_if_active(object *x, vellutils_common *c, long oldactive, long newactive,
                                               int64_t olddevice, int64_t newdevice);
VELL_API void vellutils_setdevicestate_and_output(object *x, vellutils_common *c);
VELL_API long vellutils_common_can_change_state(object *x, vellutils_common *c);
VELL_API long vellutils_common_can_learning_be_enabled(object *x, vellutils_common *c);
VELL_API void vellutils_redraw(object *x, vellutils_common *c);
VELL_API long vellutils_notify(object *x, vellutils_common *c, symbol *s, symbol *msg, void *sender,
                               void *data);

// ---- class methods shared by the widgets --------------------------------------------

VELL_API void vellutils_assist(object *x, void *box, long io, long index, char *text);
VELL_API void vellutils_preset(object *x);
VELL_API void vellutils_generic_rawfloat(object *x, double n);
VELL_API void vellutils_generic_mousedoubleclick(object *x, object *view, double px, double py,
                                                 long modifiers);
VELL_API long vellutils_generic_focusbordercolor_setattr(object *x, void *attr, long argc, atom *argv);
// Adds the attributes and methods every box widget of the bundle has: "hasfocus",
// "active", "learning" (in the record at `common_offset`), the shared messages.
VELL_API void vellutils_class_addcommon(ruvclass *c, long common_offset);
// A colour attribute at `offset` whose default is the host palette entry `entry`.
VELL_API void vellutils_class_addcolor(ruvclass *c, const char *name, long offset, const char *entry,
                                       const char *label);
// The host palette's current colour of an entry (its default when the palette has none).
VELL_API void vellutils_palette_color(const char *entry, jrgba *out);

// ---- keys and focus -----------------------------------------------------------------

VELL_API long vellutils_generic_key(object *x, object *view, long key, long modifiers, long ch);
VELL_API long vellutils_generic_keyfilter(object *x, object *view, long *key, long *modifiers, long *ch);
// The twins for widgets that are signal boxes; their filter takes no unit-style letters.
VELL_API long vellutils_dsp_key(object *x, object *view, long key, long modifiers, long ch);
VELL_API long vellutils_dsp_keyfilter(object *x, object *view, long *key, long *modifiers, long *ch);
VELL_API void vellutils_generic_enter(object *x);
VELL_API void vellutils_enter(object *x, vellutils_common *c);
VELL_API void vellutils_generic_tostring(object *x, char *buffer, long size);
VELL_API void vellutils_generic_focusgained(object *x, object *view);
VELL_API void vellutils_generic_focuslost(object *x, object *view);
VELL_API void vellutils_focusgained(object *x, vellutils_common *c, object *view);
VELL_API void vellutils_focuslost(object *x, vellutils_common *c, object *view);
VELL_API void velltutils_arrowskey(object *x, vellutils_common *c, long key, long modifiers);
VELL_API long vellutils_handle_focus_notify(object *x, param_notify_record *decoded);
VELL_API void vellutils_generic_updatetextfield(object *x);

// ---- painting -----------------------------------------------------------------------

VELL_API void vellutils_common_paintborders(vellutils_common *c, t_jgraphics *g, rect *r, jrgba *border,
                                            double radius);
VELL_API void vellutils_focus_corner(vellutils_common *c, t_jgraphics *g, rect *r);
VELL_API void vellutils_focus_border(vellutils_common *c, jboxdrawparams *params, jrgba *color);
VELL_API void vellutils_common_paintautomation(vellutils_common *c, t_jgraphics *g);
VELL_API void vellutils_common_dirty(t_jgraphics *g, rect *r, long dirty);
VELL_API void vellutils_common_paintlearning(object *x, vellutils_common *c, t_jgraphics *g, rect *r);
VELL_API void vellutils_getjrgba(long index, jrgba *color);
// Within the bundle: the outline that stroking the rectangle (corners rounded by r)
// with line width 1 in the colour draws, with the same pixels, drawn without making
// the stroke's outline where the corners are square; the path is empty afterwards.
void vellutils_outline_rect(t_jgraphics *g, double x, double y, double w, double h, double r,
                            const jrgba &colour);
// The box's font from its font attributes; the caller destroys it.
VELL_API t_jfont *vellutils_box_font(object *x);

// ---- the classes --------------------------------------------------------------------

VELL_API void velldial_initclass(void);
VELL_API void vellnumbox_initclass(void);
VELL_API void vellslider_initclass(void);
VELL_API void velltab_initclass(void);
VELL_API void velltext_initclass(void);
