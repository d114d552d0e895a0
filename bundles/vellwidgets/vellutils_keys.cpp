// Keyboard entry and focus of the parameter widgets: arrow keys step the value,
// backspace and delete reset it, typed characters the unit style can read open the
// box's text field, and the end of the edit applies the text through the unit style.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

enum : long { kInvisible = 23, kLearningMode = 31 };

bool is_arrow(long key)
{
    return key == VELL_KEY_UP || key == VELL_KEY_DOWN || key == VELL_KEY_LEFT || key == VELL_KEY_RIGHT;
}

void end_edit(object *view)
{
    if (view && zgetfn(view, __vell_sym_endeditbox)) object_method(view, __vell_sym_endeditbox);
}

// The display text of the current value into the text field.
void show_value(object *x, size_t size)
{
    object *field = jbox_get_textfield(x);
    if (!field) return;
    char text[512];
    size = std::min(size, sizeof text);
    text[0] = 0;
    object_method(x, __vell_sym_tostring, text, static_cast<long>(size));
    if (text[0]) object_method(field, __vell_sym_settext, text);
}

}  // namespace

void velltutils_arrowskey(object *x, vellutils_common *c, long key, long modifiers)
{
    const double fallback = (modifiers & VELL_MOD_SHIFT) ? 1 / 1270.0 : 1 / 127.0;
    long changed = 0;
    if (key == VELL_KEY_UP || key == VELL_KEY_RIGHT)
        changed = vellutils_inc(x, c, fallback);
    else if (key == VELL_KEY_DOWN || key == VELL_KEY_LEFT)
        changed = vellutils_dec(x, c, fallback);
    else
        return;
    if (!changed) return;
    vellutils_output(x, c, 0);
    vellutils_redraw(x, c);
}

namespace {

using keyfilter_fn = long (*)(object *, object *, long *, long *, long *);

// A key pressed on the widget whose record is `c`; typed characters go through `filter`.
long key_pressed(object *x, vellutils_common *c, object *view, long key, long modifiers, long ch,
                 keyfilter_fn filter)
{
    const bool held = (c->automation_state & VELL_MACRO_HELD) != 0;
    if (c->learning && !held) {
        if (!is_arrow(key)) return 0;
        velltutils_arrowskey(x, c, key, modifiers);
        return 1;
    }
    if (held) {
        end_edit(view);
        return 0;
    }
    if (key == VELL_KEY_BACKSPACE || key == VELL_KEY_DELETE) {
        vellutils_reset_to_default(x, c);
        return 1;
    }
    if (is_arrow(key)) {
        velltutils_arrowskey(x, c, key, modifiers);
        return 1;
    }
    long k = key, m = modifiers, t = ch;
    if (!filter(x, view, &k, &m, &t)) return 0;
    // One character as UTF-8 text (the view starts the edit with it).
    char text[8] = {0};
    const unsigned long u = static_cast<unsigned long>(t);
    if (u < 0x80) {
        text[0] = static_cast<char>(u);
    } else if (u < 0x800) {
        text[0] = static_cast<char>(0xC0 | (u >> 6));
        text[1] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        text[0] = static_cast<char>(0xE0 | ((u >> 12) & 0x0F));
        text[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (u & 0x3F));
    }
    if (view && zgetfn(view, __vell_sym_insertboxtext))
        object_method(view, __vell_sym_insertboxtext, x, text);
    vellutils_redraw(x, c);
    return 1;
}

// Whether a key gets into the text field of the widget whose record is `c`: the
// letters of note names and the pan centre only where `unit_letters`.
long key_admitted(object *x, vellutils_common *c, object *view, const long *key, const long *ch,
                  bool unit_letters)
{
    const long k = key ? *key : 0;
    const long t = ch ? *ch : 0;
    if (object_attr_get(x, __vell_sym_shownumber) && !object_attr_getlong(x, __vell_sym_shownumber)) return 0;
    if (k == VELL_KEY_TAB || k == VELL_KEY_RETURN) {
        end_edit(view);
        return 0;
    }
    if (t == '-' || t == '.' || k == VELL_KEY_BACKSPACE || k == VELL_KEY_DELETE) return 1;
    if (k == VELL_KEY_ESCAPE) {
        show_value(x, 256);
        end_edit(view);
        vellutils_redraw(x, c);
        return 0;
    }
    if (t >= '0' && t <= '9') return 1;
    if (!unit_letters) return 0;
    switch (vellutils_getunitstyle(x, c)) {
        case 6:
            return t == 'c' || t == 'C';
        case 8:
            return (t >= 'a' && t <= 'g') || (t >= 'A' && t <= 'G') || t == '#';
        default:
            return 0;
    }
}

}  // namespace

long vellutils_generic_key(object *x, object *view, long key, long modifiers, long ch)
{
    return key_pressed(x, vellutils_generic_common(x), view, key, modifiers, ch, vellutils_generic_keyfilter);
}

long vellutils_dsp_key(object *x, object *view, long key, long modifiers, long ch)
{
    return key_pressed(x, vellutils_dsp_common(x), view, key, modifiers, ch, vellutils_dsp_keyfilter);
}

long vellutils_generic_keyfilter(object *x, object *view, long *key, long *, long *ch)
{
    return key_admitted(x, vellutils_generic_common(x), view, key, ch, true);
}

long vellutils_dsp_keyfilter(object *x, object *view, long *key, long *, long *ch)
{
    return key_admitted(x, vellutils_dsp_common(x), view, key, ch, false);
}

namespace {

// Whether the unit style can read the text at all: the kernel's reader takes any text
// and gives 0 for what it cannot read, which must change nothing. A number anywhere,
// a note name for note names, the centre for pan, an item name for an enum.
bool readable(object *x, vellutils_common *c, const char *text)
{
    for (const char *p = text; *p; ++p)
        if (*p >= '0' && *p <= '9') return true;
    const char *t = text;
    while (*t == ' ') ++t;
    const char first = static_cast<char>(*t | 0x20);
    switch (vellutils_getunitstyle(x, c)) {
        case 6:
            return first == 'c';
        case 8:
            return first >= 'a' && first <= 'g';
        default:
            break;
    }
    if (vellutils_gettype(x, c) != PARAM_TYPE_ENUM) return false;
    long n = 0;
    atom *items = nullptr;
    bool found = false;
    if (object_parameter_getinfo(x, 8, &n, &items) == 0)
        for (long i = 0; i < n && !found; ++i)
            found = items[i].type == atomtype_sym && !std::strcmp(items[i].value.v_sym->name, t);
    sysmem_freeptr(items);
    return found;
}

}  // namespace

void vellutils_enter(object *x, vellutils_common *c)
{
    object *field = jbox_get_textfield(x);
    const char *text = field ? static_cast<const char *>(object_method(field, __vell_sym_getptr)) : nullptr;
    if (text && *text && readable(x, c, text)) {
        double v = 0;
        if (object_parameter_stringtovalue(x, &v, text) == 0 && !std::isnan(v)) {
            vellutils_doapply(x, c, 1, v);
            vellutils_output(x, c, 0);
        }
    }
    // What was typed gives way to the value's own text, also when it could not be read.
    c->text_dirty = 1;
    vellutils_redraw(x, c);
}

void vellutils_generic_enter(object *x)
{
    vellutils_enter(x, vellutils_generic_common(x));
}

void vellutils_generic_tostring(object *x, char *buffer, long size)
{
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    double v = 0;
    object_parameter_value_get(x, 1, 1, &v);
    char *text = nullptr;
    if (object_parameter_string_get(x, &text, v) == 0 && text)
        snprintf(buffer, static_cast<size_t>(size), "%s", text);
    sysmem_freeptr(text);
}

void vellutils_focusgained(object *x, vellutils_common *c, object *view)
{
    const atom_long invisible = vellutils_getparaminfo_long(x, kInvisible);
    const atom_long mode = vellutils_getparaminfo_long(x, kLearningMode);
    if (!object_parameter_is_in_Vell(x)) {
        object_parameter_wants_focus(x);
        return;
    }
    const bool held = (c->automation_state & VELL_MACRO_HELD) != 0;
    if ((!c->learning && held) || (c->learning && invisible != 0) || (c->learning && mode == 2 && held)) {
        if (view && zgetfn(view, __vell_sym_select)) object_method(view, __vell_sym_select);
        return;
    }
    object_parameter_wants_focus(x);
}

void vellutils_focuslost(object *x, vellutils_common *, object *)
{
    if (!object_parameter_is_in_Vell(x)) object_attr_setchar(x, __vell_sym_hasfocus, 0);
}

void vellutils_generic_focusgained(object *x, object *view)
{
    vellutils_focusgained(x, vellutils_generic_common(x), view);
}

void vellutils_generic_focuslost(object *x, object *view)
{
    vellutils_focuslost(x, vellutils_generic_common(x), view);
}

long vellutils_handle_focus_notify(object *x, param_notify_record *decoded)
{
    if (!decoded || decoded->code != 22) return 0;
    const long focus = decoded->count > 0 && decoded->atoms ? atom_getlong(decoded->atoms) != 0 : 0;
    object_attr_setchar(x, __vell_sym_hasfocus, static_cast<char>(focus));
    return 1;
}

void vellutils_generic_updatetextfield(object *x)
{
    show_value(x, 512);
}
