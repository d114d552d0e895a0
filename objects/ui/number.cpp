// The number boxes: a whole number ("number") or a float ("flonum") shown after a
// small arrow. A received number is kept, shown and sent; in a locked view a vertical
// drag changes it (a float by the digit pressed), a click sends it, and typed digits
// are sent with Return or Tab and given up with Escape.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/number_internal.h"
#include "objects/ui/uiclasses.h"
#include "objects/ui/valuebox.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/jfont.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Key codes of the keys the box answers besides characters.
constexpr long kEscape = -3, kReturn = -4, kTab = -5, kDelete = -6, kBackspace = -7;
// Room kept at the left for the arrow, and the inset of the text after it.
constexpr double kArrowWidth = 9, kTextInset = 3;
constexpr size_t kTypedMax = 32;
// Typing reaches a box that can take the keyboard focus in a locked view.
constexpr long kBoxFlags = boxflag_fontattrs | boxflag_canhilite;
// The height of a box a legacy line makes: the class's own.
constexpr double kLegacyHeight = 22;

struct t_number {
    t_valuebox v;
    outlet *out;
    double value;     // a float box's value
    atom_long whole;  // a whole-number box's value, kept whole to its last digit
    bool floating;
    valuebox_frame frame;
    jrgba textcolor;  // its own: the box has no text field to hold one
    // Typing in a locked view: the characters so far, shown in place of the value.
    char typed[kTypedMax + 1];
    char typing;
    // The drag under way: where it began, the value then and the step of one pixel.
    double dragy;
    double dragvalue;
    atom_long dragwhole;
    double dragstep;
};

ruvclass *g_number = nullptr;
ruvclass *g_flonum = nullptr;

t_number *N(t_valuebox *x)
{
    return reinterpret_cast<t_number *>(x);
}

// A float without trailing zeros: 0.5, 2., -0.125.
std::string float_text(double f)
{
    char b[64];
    // Beyond the digits a box can show, the exponent form says how large it is.
    std::snprintf(b, sizeof b, std::fabs(f) < 1e15 ? "%.6f" : "%g", f);
    std::string s = b;
    if (s.find_first_of("en") != std::string::npos) return s;
    if (s.find('.') != std::string::npos)
        while (s.back() == '0') s.pop_back();
    if (s == "-0.") s = "0.";
    return s;
}

std::string value_text(const t_number *x)
{
    if (x->floating) return float_text(x->value);
    char b[32];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(x->whole));
    return b;
}

bool number_store(t_valuebox *v, long ac, atom *av)
{
    t_number *x = N(v);
    if (ac < 1 || !av || (av->type != atomtype_long && av->type != atomtype_float)) return false;
    double f = atom_getfloat(av);
    if (!std::isfinite(f)) return false;
    if (x->floating) {
        x->value = f;
        return true;
    }
    if (av->type == atomtype_long) {
        x->whole = av->value.v_long;
        return true;
    }
    // Floats beyond the whole numbers' range have no whole value to show.
    if (f >= 9.2e18 || f <= -9.2e18) return false;
    x->whole = static_cast<atom_long>(std::trunc(f));
    return true;
}

long number_read(t_valuebox *v, atom *out, long max)
{
    if (max < 1) return 0;
    const t_number *x = N(v);
    if (x->floating)
        atom_setfloat(out, x->value);
    else
        atom_setlong(out, x->whole);
    return 1;
}

void number_send(t_valuebox *v)
{
    t_number *x = N(v);
    if (x->floating)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, x->whole);
}

const valuebox_kind kNumberKind = {number_store, number_read, number_send};

t_jfont *box_font(t_number *x)
{
    const jbox &b = x->v.b;
    return boxface::font(jbox_fontname(&b), jbox_fontsize(&b), b.fontface);
}

void number_paint(t_number *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    valuebox_paint_frame(g, r, x->frame);
    const jrgba &ink = x->textcolor;
    jgraphics_set_source_jrgba(g, &ink);
    const double mid = r.height / 2, half = std::min(4.0, r.height / 4);
    jgraphics_move_to(g, 3, mid - half);
    jgraphics_line_to(g, 3 + half * 1.2, mid);
    jgraphics_line_to(g, 3, mid + half);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    const std::string text = x->typing ? std::string(x->typed) : value_text(x);
    t_jfont *font = box_font(x);
    if (!font) return;
    t_jtextlayout *layout = jtextlayout_create();
    if (layout) {
        jtextlayout_set(layout, text.c_str(), font, kArrowWidth + kTextInset, 0,
                        r.width - kArrowWidth - kTextInset - 2, r.height,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &ink);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

// The step of one pixel of drag for a float: the place of the digit under the press.
double digit_step(t_number *x, double px)
{
    if (!x->floating) return 1;
    const std::string text = value_text(x);
    const size_t dot = text.find('.');
    t_jfont *font = box_font(x);
    if (!font || dot == std::string::npos) {
        if (font) jfont_destroy(font);
        return 1;
    }
    size_t at = text.size();
    for (size_t i = 1; i <= text.size(); ++i) {
        double w = 0, h = 0;
        jfont_text_measure(font, text.substr(0, i).c_str(), &w, &h);
        if (kArrowWidth + kTextInset + w > px) {
            at = i - 1;
            break;
        }
    }
    jfont_destroy(font);
    if (at >= text.size() || at == dot || text[at] == '-') return 1;
    const int places = at < dot ? static_cast<int>(dot - at - 1) : -static_cast<int>(at - dot);
    return std::pow(10.0, places);
}

void stop_typing(t_number *x)
{
    if (!x->typing) return;
    x->typing = 0;
    jbox_redraw(&x->v.b);
}

// What was typed becomes the value and goes out; false when nothing was being typed.
bool commit_typed(t_number *x)
{
    if (!x->typing) return false;
    const std::string typed = x->typed;
    stop_typing(x);
    char *end = nullptr;
    if (x->floating) {
        const double f = std::strtod(typed.c_str(), &end);
        if (end != typed.c_str() && std::isfinite(f)) valuebox_change_float(&x->v, f);
    } else {
        errno = 0;
        const long long n = std::strtoll(typed.c_str(), &end, 10);
        if (end != typed.c_str() && errno == 0) valuebox_change_long(&x->v, static_cast<atom_long>(n));
    }
    return true;
}

long number_mousedown(t_number *x, object *, double px, double py, long)
{
    const bool typed = commit_typed(x);
    x->dragy = py;
    x->dragvalue = x->value;
    x->dragwhole = x->whole;
    x->dragstep = digit_step(x, px);
    // A click sends the value again; nothing changed, so clients hear nothing.
    if (!typed) valuebox_send(&x->v);
    return 1;
}

long number_mousedrag(t_number *x, object *, double, double py, long)
{
    const double pixels = std::round(x->dragy - py);
    if (!x->floating) {
        const atom_long next = x->dragwhole + static_cast<atom_long>(pixels);
        if (next != x->whole) valuebox_change_long(&x->v, next);
        return 1;
    }
    double next = x->dragvalue + pixels * x->dragstep;
    // Steps of a tenth and below add up without the float's own error showing; the
    // digits below the one pressed stay as they were.
    if (x->dragstep < 1) next = std::round(next * 1e6) / 1e6;
    if (next != x->value) valuebox_change_float(&x->v, next);
    return 1;
}

// Digits, a sign and (for a float) a point build the number; Return or Tab send it,
// as does a click anywhere; Escape gives it up.
long number_key(t_number *x, object *, long code, long, long character)
{
    if (code == kEscape) {
        const bool was = x->typing;
        stop_typing(x);
        return was;
    }
    if (code == kReturn || code == kTab || character == '\r' || character == '\n') return commit_typed(x);
    if (code == kBackspace || code == kDelete) {
        if (!x->typing) return 0;
        const size_t n = std::strlen(x->typed);
        if (n) x->typed[n - 1] = 0;
        jbox_redraw(&x->v.b);
        return 1;
    }
    const bool digit = character >= '0' && character <= '9';
    const size_t n = x->typing ? std::strlen(x->typed) : 0;
    const bool sign = character == '-' && n == 0;
    const bool point = character == '.' && x->floating && !std::strchr(x->typing ? x->typed : "", '.');
    if (!digit && !sign && !point) return 0;
    if (n >= kTypedMax) return 1;
    x->typed[n] = static_cast<char>(character);
    x->typed[n + 1] = 0;
    x->typing = 1;
    jbox_redraw(&x->v.b);
    return 1;
}

long number_focuslost(t_number *x, object *)
{
    commit_typed(x);
    return 0;
}

void *number_new(ruvclass *c, long argc, atom *argv)
{
    auto *x = static_cast<t_number *>(object_alloc(c));
    if (!x) return nullptr;
    x->floating = c == g_flonum;
    x->value = 0;
    x->whole = 0;
    x->typing = 0;
    x->typed[0] = 0;
    valuebox_frame_init(&x->frame);
    x->textcolor = {0, 0, 0, 1};
    valuebox_init(&x->v, &kNumberKind);
    if (!(x->out = boxface::open_box_with_outlet(&x->v.b, kBoxFlags, argc, argv))) return nullptr;
    boxface::close_box(&x->v.b, argc, argv);
    return x;
}

void *number_new_int(symbol *, long argc, atom *argv)
{
    return number_new(g_number, argc, argv);
}

void *flonum_new(symbol *, long argc, atom *argv)
{
    return number_new(g_flonum, argc, argv);
}

// Legacy lines give x, y, width and font number, then settings this box does not
// keep; the height is the box's own, since the lines do not give one.
void number_stdargs(dictionary *d, symbol *s, long argc, atom *argv)
{
    if (!d || argc < 3 || !argv) return;
    jnewobj_stdargs(d, s, std::min(argc, 4L), argv);
    static symbol *const key = gensym("patching_rect");
    atom r[4];
    long n = 4;
    atom *rp = r;
    if (dictionary_copyatoms(d, key, &n, &rp) != RUV_ERR_NONE || n != 4) return;
    atom_setfloat(r + 3, kLegacyHeight);
    dictionary_deleteentry(d, key);
    dictionary_appendatoms(d, key, 4, r);
}

}  // namespace

void numberbox_makeclass(const char *name, bool floating)
{
    ruvclass *&slot = floating ? g_flonum : g_number;
    if (slot) return;
    ruvclass *c = valuebox_class_new(name, floating ? as_method(flonum_new) : as_method(number_new_int),
                                     sizeof(t_number), kBoxFlags, true);
    if (!c) return;
    class_addmethod(c, as_method(number_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(number_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(number_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(number_key), "key", atomtype_cant, 0);
    class_addmethod(c, as_method(number_focuslost), "focuslost", atomtype_cant, 0);
    class_addmethod(c, as_method(number_stdargs), "stdargs", atomtype_cant, 0);
    valuebox_addframe(c, offsetof(t_number, frame));
    valuebox_addcolor(c, "textcolor", offsetof(t_number, textcolor), "Text Color", "0. 0. 0. 1.");
    boxface::register_class(c, "0. 0. 50. 22.");
    slot = c;
}

void number_initclass(void)
{
    DeferredMaker making(number_initclass);
    if (!making.first()) return;
    numberbox_makeclass("number", false);
}
