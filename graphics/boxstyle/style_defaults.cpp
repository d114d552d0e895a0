// The values of the global default style, changing and exchanging them, the default
// fill and the legacy default gradient.
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Zero-filled until style_defaults_init writes them; from then on fill_isruv7default compares
// against them, and the two accessors hand out pointers to them.
atom g_legacy1[4];
atom g_legacy2[4];

// Divides by 255.0, so the arithmetic is in floating point: 96 becomes about 0.376 and 255 becomes
// exactly 1.0. Nothing clamps, so arguments must lie in 0 to 255.
jrgba bytes(int r, int g, int b, int a)
{
    return jrgba{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

// These two colours make up the default gradient: this one is color1, kBg is both color2 and
// color. kBg also serves as the plain bgcolor.
const jrgba kElement = bytes(96, 98, 102, 255);
const jrgba kBg = bytes(74, 79, 77, 255);

// Stores the colour as four float atoms on the global style, then flags the same attribute through
// inheritab_setflag. It uses the global style unchecked, so style_resetdefault tests for null
// before the first call.
void set_global_color(const char *name, const jrgba &c)
{
    atom a[4];
    jrgba_to_atoms(&c, a);
    style_setvalueof(style_getglobal(), gensym(name), style_syms().default_, 4, a);
    inheritab_setflag(reinterpret_cast<object *>(style_getglobal()), gensym(name), 1, 1, 0);
}

// Single-atom counterpart of set_global_color. The callable writes the one atom, which lets
// symbols, floats and longs share the same store-and-flag sequence.
template <typename Fill>
void set_global(const char *name, Fill fill)
{
    atom a;
    fill(&a);
    style_setvalueof(style_getglobal(), gensym(name), style_syms().default_, 1, &a);
    inheritab_setflag(reinterpret_cast<object *>(style_getglobal()), gensym(name), 1, 1, 0);
}

// Shared by the foreach and the theme import below, so a name added here takes part in both. The
// fill is absent because it is a dictionary, not a list of colour atoms, and is handled
// separately.
const char *const kThemeColors[] = {"bgcolor",        "color",          "elementcolor",      "accentcolor",
                                    "selectioncolor", "textcolor",      "textcolor_inverse", "patchlinecolor",
                                    "clearcolor",     "locked_bgcolor", "editing_bgcolor",   "stripecolor",
                                    "darkcolor",      "lightcolor"};

bool near_all(dictionary *d, const char *key, const atom *want)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != RUV_ERR_NONE || n < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(atom_getfloat(v + i) - atom_getfloat(want + i)) > 0.001) return false;
    return true;
}

// Reads only the first atom; a missing key or an empty value gives dflt. Callers use dflt either
// as a real fallback or as a value chosen to fail a test.
double float_or(dictionary *d, const char *key, double dflt)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != RUV_ERR_NONE || n < 1) return dflt;
    return atom_getfloat(v);
}

}  // namespace

// ---- set-up ----

void style_defaults_init(void)
{
    const jrgba c1{0.376471, 0.384314, 0.4, 1.0};
    const jrgba c2{0.290196, 0.309804, 0.301961, 1.0};
    jrgba_to_atoms(&c1, g_legacy1);
    jrgba_to_atoms(&c2, g_legacy2);
}

// Returns the shared four-atom array itself, so callers must not free it.
const atom *style_legacy_color1(void)
{
    return g_legacy1;
}

const atom *style_legacy_color2(void)
{
    return g_legacy2;
}

// ---- the global default style ----

void style_setfilldefaults(dictionary *d)
{
    if (!d) return;
    atom a[4];
    dictionary_appendsym(d, style_syms().type, style_syms().gradient);
    jrgba_to_atoms(&kElement, a);
    dictionary_appendatoms(d, style_syms().color1, 4, a);
    jrgba_to_atoms(&kBg, a);
    dictionary_appendatoms(d, style_syms().color2, 4, a);
    // The array still holds kBg here, so color and color2 get the same value.
    dictionary_appendatoms(d, style_syms().color, 4, a);
    dictionary_appendfloat(d, style_syms().angle, 270);
    dictionary_appendfloat(d, style_syms().proportion, 0.39);
}

void style_resetdefault(void)
{
    t_style *g = style_getglobal();
    // This one test also covers the set_global and set_global_color calls below, which fetch the
    // global style again without checking it.
    if (!g) return;
    set_global("fontname", [](atom *a) { atom_setsym(a, preferences_getdefaultfontname()); });
    set_global("fontsize", [](atom *a) { atom_setfloat(a, preferences_getdefaultfontsize()); });
    set_global("fontface", [](atom *a) { atom_setlong(a, 0); });
    set_global("textjustification", [](atom *a) { atom_setlong(a, 0); });
    set_global("centerjust", [](atom *a) { atom_setlong(a, 1); });
    set_global_color("color", bytes(205, 229, 232, 255));
    set_global_color("bgcolor", kBg);
    {
        // The fill goes in as one atom holding a dictionary, so neither helper fits; the store and
        // the flag are done by hand, and the local dictionary is released after the store.
        dictionary *fill = dictionary_new();
        style_setfilldefaults(fill);
        atom a;
        atom_setobj(&a, fill);
        style_setvalueof(g, style_syms().bgfillcolor, style_syms().default_, 1, &a);
        object_free(fill);
        inheritab_setflag(reinterpret_cast<object *>(g), style_syms().bgfillcolor, 1, 1, 0);
    }
    set_global_color("textcolor", bytes(0, 0, 0, 255));
    set_global_color("textcolor_inverse", bytes(235, 234, 238, 255));
    set_global_color("elementcolor", kElement);
    set_global_color("selectioncolor", bytes(208, 219, 89, 255));
    set_global_color("accentcolor", bytes(125, 127, 132, 255));
    set_global_color("patchlinecolor", jrgba{0.65, 0.65, 0.65, 0.9});
    // Alpha is 0, so this white is fully transparent.
    set_global_color("clearcolor", bytes(255, 255, 255, 0));
    set_global_color("locked_bgcolor", jrgba{0.88, 0.88, 0.86, 1.0});
    set_global_color("editing_bgcolor", jrgba{0.88, 0.88, 0.86, 1.0});
    set_global_color("darkcolor", bytes(0, 0, 0, 255));
    set_global_color("lightcolor", bytes(235, 234, 238, 255));
    set_global_color("stripecolor", bytes(79, 81, 79, 255));
}

// Changes one default without touching its inheritance flag, unlike the helpers used by
// style_resetdefault.
void style_setdefaultvalue(symbol *attr, long argc, atom *argv)
{
    t_style *g = style_getglobal();
    if (!g || !attr || argc < 1 || !argv) return;
    // The flat gradient form is the symbol, four atoms of color1, four of color2, then optional
    // angle and proportion. That needs at least 9 atoms: with 10, argv[9] is the angle and the
    // proportion falls back to 0.39. A shorter list, or one starting with another symbol, is
    // stored as it stands.
    if (argc > 8 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == style_syms().gradient) {
        dictionary *fill = dictionary_new();
        if (!fill) return;
        dictionary_appendsym(fill, style_syms().type, style_syms().gradient);
        dictionary_appendatoms(fill, style_syms().color1, 4, argv + 1);
        dictionary_appendatoms(fill, style_syms().color2, 4, argv + 5);
        dictionary_appendatoms(fill, style_syms().color, 4, argv + 5);
        dictionary_appendfloat(fill, style_syms().angle, argc >= 10 ? atom_getfloat(argv + 9) : 270.0);
        dictionary_appendfloat(fill, style_syms().proportion, argc >= 11 ? atom_getfloat(argv + 10) : 0.39);
        atom a;
        atom_setobj(&a, fill);
        style_setvalueof(g, attr, style_syms().default_, 1, &a);
        object_free(fill);
        return;
    }
    style_setvalueof(g, attr, style_syms().default_, argc, argv);
}

// Calls fn once for each theme colour that has a value, in table order. The atoms are freed as
// soon as fn returns, so fn must copy whatever it wants to keep.
void style_defaultcolors_foreach(void (*fn)(symbol *name, long argc, atom *argv, void *arg), void *arg)
{
    t_style *g = style_getglobal();
    if (!g || !fn) return;
    static symbol *names[std::size(kThemeColors)] = {};
    // The symbols are looked up on the first call only; a filled first slot stands for the whole
    // table.
    if (!names[0])
        for (size_t i = 0; i < std::size(kThemeColors); ++i) names[i] = gensym(kThemeColors[i]);
    for (symbol *name : names) {
        long n = 0;
        atom *v = nullptr;
        if (style_getvalueof(g, name, name, nullptr, &n, &v, nullptr) == 0 && v) fn(name, n, v, arg);
        // Outside the success test, so an array handed back along with an error is released too.
        if (v) sysmem_freeptr(v);
    }
}

void style_defaultcolors_appendtodictionary(dictionary *d)
{
    t_style *g = style_getglobal();
    if (!g || !d) return;
    // The lambda captures nothing, so it converts to a plain function pointer; the target
    // dictionary travels through arg instead.
    style_defaultcolors_foreach(
        [](symbol *name, long n, atom *v, void *to) {
            dictionary_appendatoms(static_cast<dictionary *>(to), name, n, v);
        },
        d);
    // The lock is held until the fill has been written out, because the atom only points at a
    // dictionary that is read in between.
    object_attr_lock(g);
    long n = 0;
    atom *v = nullptr;
    if (style_getvalueof(g, style_syms().bgfillcolor, style_syms().bgfillcolor, nullptr, &n, &v, nullptr) ==
            0 &&
        v && n == 1 && atom_gettype(v) == atomtype_obj)
        fill_appendtodictionary(static_cast<dictionary *>(atom_getobj(v)), style_syms().bgfillcolor, d);
    // Frees the atom array, not the dictionary its atom refers to.
    if (v) sysmem_freeptr(v);
    object_attr_unlock(g);
}

// Plain colours missing from the theme keep their current global value, but the fill is always
// rebuilt, so a theme without fill keys puts back the default gradient instead of keeping the
// current fill.
void style_defaultcolors_fromdictionary(dictionary *d)
{
    t_style *g = style_getglobal();
    if (!g || !d) return;
    for (const char *name : kThemeColors) {
        // compare returns 0 on a match, so these two names are skipped and a theme cannot change
        // them here, although the foreach does report them.
        if (!std::string(name).compare("darkcolor") || !std::string(name).compare("lightcolor")) continue;
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, gensym(name), &n, &v) == RUV_ERR_NONE && n > 0)
            style_setvalueof(g, gensym(name), style_syms().default_, n, v);
    }
    dictionary *fill = dictionary_new();
    if (!fill) return;
    symbol *type = style_syms().gradient;
    dictionary_getdefsym(d, gensym("bgfillcolor_type"), &type, style_syms().gradient);
    dictionary_appendsym(fill, style_syms().type, type);
    long n = 0;
    atom *v = nullptr;
    // A theme without the colours keeps the default fill's colours.
    atom c1[4], c2[4];
    jrgba_to_atoms(&kElement, c1);
    jrgba_to_atoms(&kBg, c2);
    // Each colour is replaced only when at least four atoms are present, so a short list leaves
    // the default whole instead of mixing the two.
    if (dictionary_getatoms(d, gensym("bgfillcolor_color1"), &n, &v) == RUV_ERR_NONE && n >= 4)
        for (int i = 0; i < 4; ++i) c1[i] = v[i];
    if (dictionary_getatoms(d, gensym("bgfillcolor_color2"), &n, &v) == RUV_ERR_NONE && n >= 4)
        for (int i = 0; i < 4; ++i) c2[i] = v[i];
    dictionary_appendatoms(fill, style_syms().color1, 4, c1);
    dictionary_appendatoms(fill, style_syms().color2, 4, c2);
    dictionary_appendatoms(fill, style_syms().color, 4, c2);
    dictionary_appendfloat(fill, style_syms().angle, float_or(d, "bgfillcolor_angle", 270));
    dictionary_appendfloat(fill, style_syms().proportion, float_or(d, "bgfillcolor_proportion", 0.39));
    atom a;
    atom_setobj(&a, fill);
    style_setvalueof(g, style_syms().bgfillcolor, style_syms().default_, 1, &a);
    object_free(fill);
}

// Tests the flattened bgfillcolor_ keys of d, not a fill dictionary. Type, both colours, angle and
// proportion must all match for a result of 1.
long fill_isruv7default(dictionary *d)
{
    if (!d) return 0;
    symbol *type = nullptr;
    if (dictionary_getsym(d, gensym("bgfillcolor_type"), &type) != RUV_ERR_NONE ||
        type != style_syms().gradient)
        return 0;
    if (!near_all(d, "bgfillcolor_color1", g_legacy1) || !near_all(d, "bgfillcolor_color2", g_legacy2))
        return 0;
    // A fallback of 0 makes a missing angle fail, where 270 would let it pass. The proportion
    // below works the same way: a missing one differs by 0.39, while 0.385 is within 0.01 and
    // passes.
    if (float_or(d, "bgfillcolor_angle", 0) != 270.0) return 0;
    return std::fabs(float_or(d, "bgfillcolor_proportion", 0) - 0.39) <= 0.01 ? 1 : 0;
}
