// Fills: the fill dictionary and its in-memory record, the colour of a fill at a
// position, fill attributes of classes with their dictionary and entry companions,
// reading and storing an object's fill, the flattened form documents keep, and
// painting with fills (toolkit fills, gradient sources, filled rectangles and the
// colour modifiers).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A missing entry gives dflt as a whole, while a short one is completed from opaque black: three
// atoms 1, 0.5, 0 give alpha 1. Atoms beyond the fourth are ignored. The atoms belong to the
// dictionary and aren't freed here.
jrgba read_color(dictionary *d, symbol *key, jrgba dflt)
{
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, key, &n, &v) != RUV_ERR_NONE || n < 1) return dflt;
    jrgba c{0, 0, 0, 1};
    double *fields[] = {&c.red, &c.green, &c.blue, &c.alpha};
    for (long i = 0; i < n && i < 4; ++i) *fields[i] = atom_getfloat(v + i);
    return c;
}

double read_float(dictionary *d, symbol *key, double dflt)
{
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, key, &n, &v) != RUV_ERR_NONE || n < 1) return dflt;
    return atom_getfloat(v);
}

// Leaves p untouched unless there are at least two atoms. Unlike the two readers above it needs a
// non-null dictionary.
bool read_point(dictionary *d, symbol *key, pt &p)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, key, &n, &v) != RUV_ERR_NONE || n < 2) return false;
    p.x = atom_getfloat(v);
    p.y = atom_getfloat(v + 1);
    return true;
}

void write_color(dictionary *d, symbol *key, const jrgba &c)
{
    atom a[4];
    jrgba_to_atoms(&c, a);
    dictionary_appendatoms(d, key, 4, a);
}

// The buffer holds four atoms, so a list of more than four values would overrun it.
void write_floats(dictionary *d, symbol *key, std::initializer_list<double> values)
{
    atom a[4];
    long n = 0;
    for (double v : values) atom_setfloat(a + n++, v);
    dictionary_appendatoms(d, key, n, a);
}

// The dictionary the attribute's value holds (the stored one, not a copy), or null.
dictionary *fill_value(object *obj, symbol *attr)
{
    // The array from the attribute call is freed here, but the dictionary in it belongs to whoever
    // stores it: don't free it, and hold the object's attribute lock for as long as it is used. It
    // may be a style's dictionary shared by other objects, which is why
    // object_style_setfillattribute clones it before changing an inherited fill.
    long ac = 0;
    atom *av = nullptr;
    dictionary *d = nullptr;
    if (object_attr_getvalueof(obj, attr, &ac, &av) == RUV_ERR_NONE && ac >= 1 && av &&
        atom_gettype(av) == atomtype_obj) {
        auto *o = static_cast<object *>(atom_getobj(av));
        if (o && object_classname(o) == style_syms().dictionary) d = reinterpret_cast<dictionary *>(o);
    }
    if (av) sysmem_freeptr(av);
    return d;
}

// With bgfillcolor and "angle" this gives bgfillcolor_angle, the naming shared by the companion
// attributes and the flattened entries in documents.
symbol *joined(symbol *a, const char *b)
{
    std::string s = a->name;
    s += "_";
    s += b;
    return gensym(s.c_str());
}

// The document being read when it has the entry and uses the modern interface.
dictionary *reading_document()
{
    // Tests only that the symbol is bound to a live dictionary; whether it has a given entry and
    // which interface it uses is tested by the callers.
    auto *d = static_cast<object *>(style_syms().pound_D->thing);
    if (!d || object_isnogood(d) || object_classname(d) != style_syms().dictionary) return nullptr;
    return reinterpret_cast<dictionary *>(d);
}

// The second half of object_attr_setfilldictionary, run later through defer, so the given object
// is checked again for still being a live dictionary.
void deferred_setfilldictionary(object *obj, symbol *name, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj) return;
    auto *given = static_cast<object *>(atom_getobj(argv));
    if (!given || object_isnogood(given) || object_classname(given) != style_syms().dictionary) return;
    // The counterpart of the skip in object_style_fill_setvalueof. When the document has a
    // dictionary entry, this one is ignored without the modern interface and the plain colour is
    // ignored with it, so just one of the two takes effect.
    if (dictionary *doc = reading_document())
        if (dictionary_hasentry(doc, name) && patcher_model_hooks().dictionary_modernui() == 0) return;
    // The name arrives as, say, bgfillcolor_dictionary, while the record is kept under
    // bgfillcolor.
    symbol *fill = style_filldictionary_colorattrname(name);
    object_attr_lock(obj);
    inheritab_setfilldictionary(obj, fill, reinterpret_cast<dictionary *>(given), 1);
    object_attr_unlock(obj);
    object_attr_setinherited(obj, fill, 0, 1);
}

// Makes one companion attribute, such as bgfillcolor_color1. An entry of several values is typed
// "atom" and its given type goes unused: "float64" with 4 becomes "atom", "float32" with 1 stays.
void add_entry_attr(ruvclass *c, symbol *fill, const char *entry, const char *type, long count)
{
    symbol *name = joined(fill, entry);
    object *a = attribute_new(name->name, gensym(count > 1 ? "atom" : type), 0,
                              reinterpret_cast<method>(fill_dictattr_getter),
                              reinterpret_cast<method>(fill_dictattr_setter));
    if (!a) return;
    class_addattr(c, a);
    class_attr_addattr_parse(c, name->name, "invisible", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name->name, "paint", gensym("long"), 0, "1");
    // These two marks are how the shared getter and setter find out which fill and which entry an
    // attribute stands for; without them the getter fails and the setter does nothing.
    class_attr_addattr_parse(c, name->name, "fill_dictentryname", gensym("symbol"), 0, entry);
    class_attr_addattr_parse(c, name->name, "fill_dictattrname", gensym("symbol"), 0, fill->name);
}

// Null when the mark is absent or its first atom isn't a symbol.
symbol *attr_attr_sym(object *obj, symbol *attr, const char *which)
{
    long n = 0;
    atom *v = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(obj, attr, gensym(which), &n, &v) == RUV_ERR_NONE && n > 0 &&
        atom_gettype(v) == atomtype_sym)
        s = atom_getsym(v);
    if (v) sysmem_freeptr(v);
    return s;
}

// Stricter than read_color: fewer than four atoms, or one that isn't a number, give transparent
// black instead of a partly filled colour.
jrgba modifier_color(dictionary *mods, symbol *key)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(mods, key, &n, &v) != RUV_ERR_NONE || n < 4) return jrgba{0, 0, 0, 0};
    for (long i = 0; i < 4; ++i)
        if (atom_gettype(v + i) != atomtype_float && atom_gettype(v + i) != atomtype_long)
            return jrgba{0, 0, 0, 0};
    return jrgba{atom_getfloat(v), atom_getfloat(v + 1), atom_getfloat(v + 2), atom_getfloat(v + 3)};
}

// True for zero atoms, so entry_fits tests the count as well.
bool numbers_only(long n, const atom *v)
{
    for (long i = 0; i < n; ++i)
        if (atom_gettype(v + i) != atomtype_float && atom_gettype(v + i) != atomtype_long) return false;
    return true;
}

// Whether atoms read from a document can stand for the entry.
bool entry_fits(symbol *entry, long n, const atom *v)
{
    const StyleSyms &s = style_syms();
    // A number is let through as well as a symbol, because fill_attr_setbgcolor stores the type as
    // the long 0.
    if (entry == s.type) return n == 1 && atom_gettype(v) != atomtype_obj;
    if (entry == s.color || entry == s.color1 || entry == s.color2)
        return (n == 3 || n == 4) && numbers_only(n, v);
    if (entry == s.pt1 || entry == s.pt2) return n == 2 && numbers_only(n, v);
    // What is left, such as angle, proportion and autogradient, takes a single number.
    return n == 1 && numbers_only(n, v);
}

}  // namespace

// ---- the record ----

void fillspec_fromdictionary(dictionary *d, t_fillspec *fs)
{
    if (!fs) return;
    const jrgba black{0, 0, 0, 1};
    const StyleSyms &s = style_syms();
    // Only the colours and haspoints are set here, so the caller has to pass a zeroed record to
    // get a plain black fill from a null dictionary.
    if (!d) {
        fs->haspoints = 0;
        fs->color = fs->color1 = fs->color2 = black;
        return;
    }
    // A missing or non-symbol type counts as a plain colour, and a symbol other than "color" means
    // a gradient.
    symbol *type = s.color;
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, s.type, &n, &v) == RUV_ERR_NONE && n > 0 && atom_gettype(v) == atomtype_sym)
        type = atom_getsym(v);
    fs->gradient = type != s.color ? 1 : 0;
    fs->color = read_color(d, s.color, black);
    fs->color1 = read_color(d, s.color1, black);
    fs->color2 = read_color(d, s.color2, black);
    // Stored points win over a stored angle, which is then worked out from them. For (0.5, 0) to
    // (0.5, 1) atan2 gives 90 degrees, negated and raised by 360 it is 270: angles run
    // anticlockwise while y grows downwards. The fmod keeps the result below 360.
    if (dictionary_hasentry(d, s.pt1)) {
        read_point(d, s.pt1, fs->pt1);
        if (read_point(d, s.pt2, fs->pt2)) {
            fs->angle = std::fmod(
                std::atan2(fs->pt2.y - fs->pt1.y, fs->pt2.x - fs->pt1.x) * (-180.0 / kPi) + 360.0, 360.0);
            fs->haspoints = 1;
        } else {
            fs->haspoints = 0;
        }
    } else {
        fs->haspoints = 0;
        fs->angle = read_float(d, s.angle, 270.0);
        // Points from the angle, as fractions of the box: 270 degrees gives (0.5, 0.05) to (0.5,
        // 0.95), top to bottom. They stay 0.45 from the centre, and haspoints stays 0 so that
        // painting can tell them from points that were given.
        const double phi = -fs->angle * kPi / 180.0;
        fs->pt1 = {0.5 - 0.45 * std::cos(phi), 0.5 - 0.45 * std::sin(phi)};
        fs->pt2 = {0.5 + 0.45 * std::cos(phi), 0.5 + 0.45 * std::sin(phi)};
    }
    fs->autogradient = read_float(d, s.autogradient, 0.0);
    fs->proportion = read_float(d, s.proportion, 0.5);
}

// The inverse of fillspec_fromdictionary. It adds to d or replaces entries there, and leaves other
// keys alone.
void fillspec_setdictionary(const t_fillspec *fs, dictionary *d)
{
    if (!fs || !d) return;
    const StyleSyms &s = style_syms();
    dictionary_appendsym(d, s.type, fs->gradient ? s.gradient : s.color);
    write_color(d, s.color, fs->color);
    write_color(d, s.color1, fs->color1);
    write_color(d, s.color2, fs->color2);
    dictionary_appendfloat(d, s.angle, fs->angle);
    dictionary_appendfloat(d, s.proportion, fs->proportion);
    dictionary_appendfloat(d, s.autogradient, fs->autogradient);
    // Points worked out from the angle aren't written: read back, they would count as given points
    // and override the angle.
    if (fs->haspoints == 1) {
        write_floats(d, s.pt1, {fs->pt1.x, fs->pt1.y});
        write_floats(d, s.pt2, {fs->pt2.x, fs->pt2.y});
    }
}

// A plain fill has the same colour at every position. For a gradient, 0 gives color1, 1 gives
// color2 and 0.5 their mixture; the colours pass through juce::Colour, so the result has eight
// bits per component.
void fillspec_getfillcolor_atposition(const t_fillspec *fs, double position, jrgba *rgba)
{
    if (!fs || !rgba) return;
    if (!fs->gradient) {
        *rgba = fs->color;
        return;
    }
    juce::ColourGradient g(juce_color_from_jrgba(&fs->color1), 0, 0, juce_color_from_jrgba(&fs->color2), 1, 0,
                           false);
    *rgba = jrgba_from_juce_color(g.getColourAtPosition(position));
}

ruv_err object_attr_getfillcolor_atposition(object *obj, const char *attrname, jrgba *rgba, double position)
{
    t_fillspec fs{};
    if (!attrname || object_attr_getfillspec(obj, gensym(attrname), &fs) != 0) return RUV_ERR_GENERIC;
    fillspec_getfillcolor_atposition(&fs, position, rgba);
    return RUV_ERR_NONE;
}

// Returns 0 when the attribute has a value, even one that isn't a dictionary, which reads as
// black; -1 leaves fs as it was. Pass a zeroed record, since the null-dictionary case doesn't set
// each field.
long object_attr_getfillspec(object *obj, symbol *attr, t_fillspec *fs)
{
    if (!obj || !attr || !fs) return -1;
    // Held until the record is filled, because the dictionary read is the stored one and not a
    // copy.
    object_attr_lock(obj);
    long ac = 0;
    atom *av = nullptr;
    const bool has = object_attr_getvalueof(obj, attr, &ac, &av) == RUV_ERR_NONE && ac >= 1 && av;
    if (has) {
        dictionary *d = nullptr;
        if (atom_gettype(av) == atomtype_obj) {
            auto *o = static_cast<object *>(atom_getobj(av));
            if (o && object_classname(o) == style_syms().dictionary) d = reinterpret_cast<dictionary *>(o);
        }
        fillspec_fromdictionary(d, fs);
    }
    if (av) sysmem_freeptr(av);
    object_attr_unlock(obj);
    return has ? 0 : -1;
}

long object_attr_getfill(object *obj, symbol *attr)
{
    object *a = obj && attr ? object_attr_get(obj, attr) : nullptr;
    const StyleAttrInfo *info = a ? style_attrinfo_find(a) : nullptr;
    return info && info->fill ? 1 : 0;
}

// Cuts at the first "_dictionary", so bgfillcolor_dictionary becomes bgfillcolor. A name without
// it comes back unchanged, so callers may pass either form.
symbol *style_filldictionary_colorattrname(symbol *name)
{
    if (!name) return name;
    const char *at = std::strstr(name->name, "_dictionary");
    if (!at) return name;
    return gensym(std::string(name->name, static_cast<size_t>(at - name->name)).c_str());
}

// ---- fill attributes of classes ----

long class_attr_setfill(ruvclass *c, const char *name, long flags)
{
    // Marks the attribute as a fill and gives the class its companions: one for the whole
    // dictionary and one per entry. The companions are added even if the class has no attribute of
    // that name.
    if (!c || !name) return RUV_ERR_GENERIC;
    symbol *fill = gensym(name);
    if (object *a = class_attr_get(c, fill)) {
        style_attrinfo(a).fill = true;
        // The ordinary saving is turned off and selfsave on, as fill_jsave writes the fill in its
        // flattened form.
        class_attr_addattr_parse(c, name, "fill", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, name, "selfsave", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "0");
    }
    symbol *dname = joined(fill, "dictionary");
    object *existing = class_attr_get(c, dname);
    if (existing) {
        // Called while the attribute still has its own accessors, since the next two lines
        // overwrite them.
        style_override_custom_accessor(c, dname, style_syms().set);
        reinterpret_cast<_attr *>(existing)->get = reinterpret_cast<method>(object_attr_getfilldictionary);
        reinterpret_cast<_attr *>(existing)->set = reinterpret_cast<method>(object_attr_setfilldictionary);
    } else if (object *d = attribute_new(dname->name, gensym("object"), 0,
                                         reinterpret_cast<method>(object_attr_getfilldictionary),
                                         reinterpret_cast<method>(object_attr_setfilldictionary))) {
        class_addattr(c, d);
    }
    class_attr_addattr_parse(c, dname->name, "invisible", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, dname->name, "paint", gensym("long"), 0, "1");
    add_entry_attr(c, fill, "type", "symbol", 1);
    add_entry_attr(c, fill, "color", "float64", 4);
    add_entry_attr(c, fill, "color1", "float64", 4);
    add_entry_attr(c, fill, "color2", "float64", 4);
    add_entry_attr(c, fill, "angle", "float32", 1);
    add_entry_attr(c, fill, "proportion", "float32", 1);
    add_entry_attr(c, fill, "autogradient", "float32", 1);
    add_entry_attr(c, fill, "pt1", "float64", 2);
    add_entry_attr(c, fill, "pt2", "float64", 2);
    // A class whose fill is bgfillcolor also gets a bgcolor that reads and writes that fill as a
    // single colour, unless it has its own.
    if (fill == style_syms().bgfillcolor && !class_attr_get(c, style_syms().bgcolor))
        if (object *bg =
                attribute_new("bgcolor", gensym("atom"), 0, reinterpret_cast<method>(fill_attr_getbgcolor),
                              reinterpret_cast<method>(fill_attr_setbgcolor))) {
            class_addattr(c, bg);
            class_attr_addattr_parse(c, "bgcolor", "invisible", gensym("long"), 0, "1");
        }
    // The class's present jsave is kept as jsave_internal before fill_jsave takes its name,
    // because fill_jsave calls it by that name. Reversing the two steps would lose it.
    if (flags & 1) {
        if (method previous = class_method(c, gensym("jsave")))
            class_addmethod(c, previous, "jsave_internal", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(fill_jsave), "jsave", atomtype_cant, 0);
    }
    return RUV_ERR_NONE;
}

// Answers in one of two forms. A caller bringing a buffer for exactly four atoms gets the plain
// colour copied in; others get one atom holding the stored dictionary, which they must not free.
long object_style_fill_getvalueof(object *obj, symbol *attr, long *argc, atom **argv)
{
    dictionary *d = nullptr;
    if (inheritab_getfilldictionary(obj, attr, &d) != RUV_ERR_NONE || !d) {
        std::fputs("no fill dictionary\n", stderr);
        return -1;
    }
    // Tested first, because a four-atom buffer would also do for the dictionary form below. Atoms
    // the colour entry doesn't supply keep what the caller had in them.
    if (*argc == 4 && *argv) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, style_syms().color, &n, &v) == RUV_ERR_NONE)
            for (long i = 0; i < n && i < 4; ++i) (*argv)[i] = v[i];
        return 0;
    }
    // An array made here is the caller's to free with sysmem_freeptr.
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv) return -1;
    }
    atom_setobj(*argv, d);
    *argc = 1;
    return 0;
}

// Takes three shapes of value: two atoms whose second names a registered dictionary, one
// dictionary object, or a plain colour. The attribute is marked as set locally first, even if the
// value is then found unusable.
void object_style_fill_setvalueof(object *obj, symbol *attr, long argc, atom *argv)
{
    if (!obj || !attr) return;
    inheritab_setflag(obj, attr, 1, 1, 0);
    object_attr_lock(obj);
    if (argc == 2 && argv && atom_gettype(argv + 1) == atomtype_sym) {
        auto *named =
            static_cast<object *>(object_findregistered(style_syms().dictionary, atom_getsym(argv + 1)));
        if (named && object_classname(named) == style_syms().dictionary)
            inheritab_setfilldictionary(obj, attr, reinterpret_cast<dictionary *>(named), 1);
    } else if (argc == 1 && argv && atom_gettype(argv) == atomtype_obj) {
        auto *given = static_cast<object *>(atom_getobj(argv));
        if (given && !object_isnogood(given) && object_classname(given) == style_syms().dictionary)
            inheritab_setfilldictionary(obj, attr, reinterpret_cast<dictionary *>(given), 1);
    } else if (argc > 0 && argv) {
        dictionary *doc = reading_document();
        // While a modern document is read that also has the fill's dictionary, the plain colour is
        // passed over in favour of it.
        const bool skip = doc && dictionary_hasentry(doc, joined(attr, "dictionary")) &&
                          patcher_model_hooks().dictionary_modernui();
        if (!skip) {
            dictionary *d = nullptr;
            if (inheritab_getfilldictionary(obj, attr, &d) != RUV_ERR_NONE || !d) {
                d = dictionary_new();
                style_setfilldefaults(d);
                // The final 0 hands the new dictionary over to the record: it is edited below
                // after being stored, and not freed here. The calls with 1 leave the caller its
                // own dictionary.
                inheritab_setfilldictionary(obj, attr, d, 0);
            }
            // Only type and color are replaced, so the gradient's colours, angle and proportion
            // stay for a later return to a gradient.
            dictionary_appendsym(d, style_syms().type, style_syms().color);
            dictionary_appendatoms(d, style_syms().color, argc, argv);
        }
    }
    object_attr_unlock(obj);
}

// Changes one entry of a fill and makes the fill local. Without a fill dictionary to start from,
// it does nothing.
void object_style_setfillattribute(object *obj, symbol *attr, symbol *entry, long argc, atom *argv)
{
    if (!obj || !attr || !entry) return;
    object_attr_lock(obj);
    dictionary *current = fill_value(obj, attr);
    if (!current) {
        object_attr_unlock(obj);
        return;
    }
    const bool local = !object_attr_getinherited(obj, attr);
    // An inherited dictionary belongs to a style or default, and editing it in place would change
    // other objects, so a clone is edited and stored instead. A local one is edited directly.
    dictionary *work = local ? current : dictionary_clone(current);
    if (argc != 1) {
        dictionary_appendatoms(work, entry, argc, argv);
    } else if (atom_gettype(argv) == atomtype_sym) {
        dictionary_appendsym(work, entry, atom_getsym(argv));
    } else if (atom_gettype(argv) == atomtype_long) {
        dictionary_appendlong(work, entry, atom_getlong(argv));
    } else if (atom_gettype(argv) == atomtype_float) {
        dictionary_appendfloat(work, entry, atom_getfloat(argv));
    }
    atom a;
    atom_setobj(&a, work);
    if (!local) {
        // This call takes the attribute lock again while it is held here, so the code relies on
        // the lock being re-entrant. The record keeps its own copy, which is why the clone can be
        // freed next.
        object_style_fill_setvalueof(obj, attr, 1, &a);
        object_free(work);
    } else {
        inheritab_setflag(obj, attr, 1, 1, 0);
    }
    object_attr_unlock(obj);
}

// Hands out the stored dictionary, not a copy: the caller frees the atom array but not the object
// in it.
ruv_err object_attr_getfilldictionary(object *obj, object *attr, long *argc, atom **argv)
{
    dictionary *d = fill_value(obj, style_filldictionary_colorattrname(attr_getname(attr)));
    if (!d) {
        std::fputs("couldn't get a fill dictionary\n", stderr);
        return RUV_ERR_GENERIC;
    }
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv) return RUV_ERR_GENERIC;
    }
    atom_setobj(*argv, d);
    *argc = 1;
    return RUV_ERR_NONE;
}

// The change is deferred, so reading the attribute straight after setting it can still give the
// old fill.
ruv_err object_attr_setfilldictionary(object *obj, object *attr, long argc, atom *argv)
{
    defer(obj, reinterpret_cast<method>(deferred_setfilldictionary), attr_getname(attr), argc, argv);
    return RUV_ERR_NONE;
}

// Serves all the entry companions, finding its fill and entry through the marks left by
// add_entry_attr. An entry the fill lacks is not an error: the call succeeds with a count of 0.
ruv_err fill_dictattr_getter(object *obj, object *attr, long *argc, atom **argv)
{
    symbol *name = attr_getname(attr);
    symbol *entry = attr_attr_sym(obj, name, "fill_dictentryname");
    symbol *fill = attr_attr_sym(obj, name, "fill_dictattrname");
    if (!entry || !fill) return RUV_ERR_GENERIC;
    object_attr_lock(obj);
    dictionary *d = fill_value(obj, fill);
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, entry, &n, &v) != RUV_ERR_NONE) n = 0;
    // Room for at least one atom is asked for, so an absent entry doesn't lead to a zero-sized
    // allocation.
    if (!*argv || *argc < n) {
        *argv = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * (n > 0 ? n : 1)));
        if (!*argv) {
            object_attr_unlock(obj);
            return RUV_ERR_GENERIC;
        }
    }
    // Copied under the lock, as v points into the stored dictionary.
    for (long i = 0; i < n; ++i) (*argv)[i] = v[i];
    *argc = n;
    object_attr_unlock(obj);
    return RUV_ERR_NONE;
}

// Reports success even when the marks are missing and nothing was set.
ruv_err fill_dictattr_setter(object *obj, object *attr, long argc, atom *argv)
{
    symbol *name = attr_getname(attr);
    symbol *entry = attr_attr_sym(obj, name, "fill_dictentryname");
    symbol *fill = attr_attr_sym(obj, name, "fill_dictattrname");
    if (entry && fill) object_style_setfillattribute(obj, fill, entry, argc, argv);
    return RUV_ERR_NONE;
}

// Shows a fill as one colour: a plain fill's own, or the middle of a gradient.
ruv_err fill_attr_getbgcolor(object *obj, object *, long *argc, atom **argv)
{
    t_fillspec fs{};
    if (object_attr_getfillspec(obj, style_syms().bgfillcolor, &fs) != 0) return RUV_ERR_GENERIC;
    jrgba c{};
    fillspec_getfillcolor_atposition(&fs, 0.5, &c);
    if (!*argv || *argc < 4) {
        *argv = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * 4));
        if (!*argv) return RUV_ERR_GENERIC;
    }
    jrgba_to_atoms(&c, *argv);
    *argc = 4;
    return RUV_ERR_NONE;
}

ruv_err fill_attr_setbgcolor(object *obj, object *, long argc, atom *argv)
{
    // A numeric type isn't a symbol, so fillspec_fromdictionary reads it as a plain colour;
    // without it a gradient would stay a gradient and the new colour wouldn't show.
    atom zero;
    atom_setlong(&zero, 0);
    object_style_setfillattribute(obj, style_syms().bgfillcolor, style_syms().type, 1, &zero);
    object_style_setfillattribute(obj, style_syms().bgfillcolor, style_syms().color, argc, argv);
    return RUV_ERR_NONE;
}

// The class's former jsave runs first, then the fills are added to the same dictionary. A fill
// still at its default is left out.
void fill_jsave(object *obj, dictionary *d)
{
    if (method previous = class_method(object_class(obj), gensym("jsave_internal"))) {
        using fn = void *(*)(object *, dictionary *);
        reinterpret_cast<fn>(previous)(obj, d);
    }
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(obj, &count, &names) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i)
        if (object_attr_getfill(obj, names[i]) &&
            !patcher_model_hooks().box_isdefaultattribute(obj, names[i]))
            if (dictionary *fill = fill_value(obj, names[i])) fill_appendtodictionary(fill, names[i], d);
    // Frees the array of names only; the symbols are shared.
    if (names) sysmem_freeptr(names);
}

// Flattens a fill into entries of d named after the attribute: angle in the fill of bgfillcolor
// becomes bgfillcolor_angle. A one-atom entry is written as a bare value rather than as a list.
void fill_appendtodictionary(dictionary *fill, symbol *attr, dictionary *d)
{
    if (!fill || !attr || !d) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(fill, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(fill, keys[i], &n, &v) != RUV_ERR_NONE) continue;
        if (n == 1)
            dictionary_appendatom(d, joined(attr, keys[i]->name), v);
        else
            dictionary_appendatoms(d, joined(attr, keys[i]->name), n, v);
    }
    if (keys) dictionary_freekeys(fill, count, keys);
}

// The reverse of fill_appendtodictionary. It looks only for entries that the object's current fill
// already has, so that fill decides which flattened names are read.
void fill_fromdictionary(object *obj, symbol *attr, dictionary *d, long check)
{
    if (!obj || !attr || !d) return;
    // With check set, a background fill from a document that names a template and passes
    // fill_isruv7default isn't applied, and the object keeps its current one.
    if (check && attr == style_syms().bgfillcolor) {
        symbol *tmpl = nullptr;
        if (dictionary_getsym(d, gensym("subpatcher_template"), &tmpl) == RUV_ERR_NONE && tmpl &&
            tmpl != style_syms().empty && fill_isruv7default(d))
            return;
    }
    object_attr_lock(obj);
    dictionary *current = fill_value(obj, attr);
    // The keys are copied out first, because setting an entry below may change or replace the
    // dictionary they were listed from.
    std::vector<symbol *> entries;
    if (current) {
        long count = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(current, &count, &keys) == RUV_ERR_NONE)
            entries.assign(keys, keys + count);
        if (keys) dictionary_freekeys(current, count, keys);
    }
    bool any = false;
    for (symbol *entry : entries) {
        long n = 0;
        atom *v = nullptr;
        symbol *key = joined(attr, entry->name);
        if (dictionary_getatoms(d, key, &n, &v) != RUV_ERR_NONE || n < 1) continue;
        // A bad entry is reported and skipped, and the others are still applied.
        if (!entry_fits(entry, n, v)) {
            object_error(obj, "%s: not a fill entry of the right kind, ignored", key->name);
            continue;
        }
        std::vector<atom> copy(v, v + n);
        object_style_setfillattribute(obj, attr, entry, n, copy.data());
        any = true;
    }
    object_attr_unlock(obj);
    // Done once after the lock is released, and only if something was read, so an object whose
    // document has no usable entries goes on inheriting.
    if (any) object_attr_setinherited(obj, attr, 0, 0);
}

// ---- painting ----

void jgraphics_filltype_from_fillspec(const t_fillspec *f, double x, double y, double width, double height,
                                      juce::FillType &out)
{
    if (!f) return;
    if (!f->gradient) {
        out = juce::FillType(juce_color_from_jrgba(&f->color));
        return;
    }
    // The points are fractions of the box: with x 10, width 200 and pt1.x 0.5 the gradient starts
    // at 110.
    juce::ColourGradient g(juce_color_from_jrgba(&f->color1), static_cast<float>(x + f->pt1.x * width),
                           static_cast<float>(y + f->pt1.y * height), juce_color_from_jrgba(&f->color2),
                           static_cast<float>(x + f->pt2.x * width),
                           static_cast<float>(y + f->pt2.y * height), false);
    // Moves the half-way colour: a proportion of 0.25 puts the mixture of both colours a quarter
    // of the way along. At 0.5 it is already there, so no stop is needed.
    if (f->proportion != 0.5) g.addColour(f->proportion, g.getColourAtPosition(0.5));
    out = juce::FillType(g);
}

void jgraphics_filltype_from_dictionary(dictionary *d, double x, double y, double width, double height,
                                        juce::FillType &out)
{
    t_fillspec fs{};
    fillspec_fromdictionary(d, &fs);
    // A width or height entry in the dictionary takes precedence over the size passed in.
    width = read_float(d, style_syms().width, width);
    height = read_float(d, style_syms().height, height);
    jgraphics_filltype_from_fillspec(&fs, x, y, width, height, out);
}

// Uses only the size of r, never its position, so the pattern starts at the origin and the caller
// has to translate to the box. The pattern returned is the caller's to destroy.
void jgraphics_gradient_with_points(t_jgraphics *, const jrgba *color1, const jrgba *color2, const rect *r,
                                    t_jpattern **out, double x1, double y1, double x2, double y2,
                                    double proportion)
{
    if (!out || !r || !color1 || !color2) return;
    t_jpattern *p =
        jgraphics_pattern_create_linear(x1 * r->width, y1 * r->height, x2 * r->width, y2 * r->height);
    if (!p) {
        *out = nullptr;
        return;
    }
    jgraphics_pattern_add_color_stop_rgba(p, 0, color1->red, color1->green, color1->blue, color1->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, color2->red, color2->green, color2->blue, color2->alpha);
    // A proportion outside 0 to 1 is clamped: 1.5 acts as 1.
    if (proportion != 0.5)
        jgraphics_pattern_add_color_for_proportion(p, proportion < 0 ? 0 : proportion > 1 ? 1 : proportion);
    *out = p;
}

void jgraphics_gradient_setup(t_jgraphics *g, const jrgba *color1, const jrgba *color2, const rect *r,
                              t_jpattern **out, double proportion, double angle)
{
    // Turns the angle into two opposite points on the ellipse that touches the box's sides. For
    // 270 degrees they are (0.5, 0) and (0.5, 1), top to bottom; for 0 they are (0, 0.5) and (1,
    // 0.5), left to right.
    const double b = -2.0 * kPi * std::fmod(angle, 360.0) / 360.0;
    jgraphics_gradient_with_points(g, color1, color2, r, out, 0.5 + 0.5 * std::cos(b - kPi),
                                   0.5 + 0.5 * std::sin(b - kPi), 0.5 + 0.5 * std::cos(b),
                                   0.5 + 0.5 * std::sin(b), proportion);
}

// Makes the fill the current source. A plain fill returns null because no pattern is needed; a
// returned pattern must be destroyed by the caller after painting.
t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *f, const rect *r)
{
    if (!g || !f || !r) return nullptr;
    if (!f->gradient) {
        jgraphics_set_source_jrgba(g, &f->color);
        return nullptr;
    }
    jrgba second = f->color2;
    // A non-zero autogradient ignores color2 and scales color1 instead, leaving alpha alone: 0.5
    // turns (0.8, 0.4, 0.2) into (0.4, 0.2, 0.1).
    if (f->autogradient != 0) {
        second = f->color1;
        second.red *= f->autogradient;
        second.green *= f->autogradient;
        second.blue *= f->autogradient;
    }
    t_jpattern *p = nullptr;
    // Given points are used as they stand. Otherwise the angle is worked out again over the full
    // box, because the points in the record then reach only 0.45 from the centre.
    if (f->haspoints)
        jgraphics_gradient_with_points(g, &f->color1, &second, r, &p, f->pt1.x, f->pt1.y, f->pt2.x, f->pt2.y,
                                       f->proportion);
    else
        jgraphics_gradient_setup(g, &f->color1, &second, r, &p, f->proportion, f->angle);
    if (p) jgraphics_set_source(g, p);
    return p;
}

void jgraphics_attr_fillrect(object *obj, t_jgraphics *g, symbol *attr, const rect *r)
{
    if (!g || !r) return;
    // Moves the origin to the box, since gradients are built from its size alone. The opposite
    // translation at the end runs even when there is no fill, so the caller's coordinates come
    // back unchanged.
    jgraphics_translate(g, r->x, r->y);
    t_fillspec fs{};
    // An object whose fill yields nothing paints nothing.
    if (object_attr_getfillspec(obj, attr, &fs) == 0) {
        const rect local{0, 0, r->width, r->height};
        if (t_jpattern *p = jgraphics_setfill_fromfillspec(g, &fs, &local)) {
            jgraphics_rectangle(g, 0, 0, r->width, r->height);
            jgraphics_fill(g);
            // The pattern is released only after the fill that uses it.
            jgraphics_pattern_destroy(p);
        } else {
            jgraphics_rectangle_fill_fast(g, 0, 0, r->width, r->height);
        }
    }
    jgraphics_translate(g, -r->x, -r->y);
}

// Doesn't translate: a gradient runs from the current origin, whatever the position in r. Null
// means either a plain colour now set or no fill found.
t_jpattern *jgraphics_attr_setfill(object *obj, t_jgraphics *g, symbol *attr, const rect *r)
{
    t_fillspec fs{};
    if (object_attr_getfillspec(obj, attr, &fs) != 0) return nullptr;
    return jgraphics_setfill_fromfillspec(g, &fs, r);
}

t_jpattern *jgraphics_attr_setfill_transformed(object *obj, t_jgraphics *g, symbol *attr, const rect *r,
                                               dictionary *mods)
{
    t_fillspec fs{};
    if (object_attr_getfillspec(obj, attr, &fs) != 0) return nullptr;
    // Works on a local record, so the object's stored fill isn't altered by the modifiers.
    fillspec_transform(&fs, mods);
    return jgraphics_setfill_fromfillspec(g, &fs, r);
}

// Applies the modifiers in the fixed order below, whatever their order in the dictionary, each to
// the result of the one before.
void fillspec_transform(t_fillspec *fs, dictionary *mods)
{
    if (!fs || !mods) return;
    // Touches only the colours in use: both ends of a gradient, or the single plain colour.
    auto each = [fs](auto op) {
        if (fs->gradient) {
            fs->color1 = op(fs->color1);
            fs->color2 = op(fs->color2);
        } else {
            fs->color = op(fs->color);
        }
    };
    auto has = [mods](const char *k) { return dictionary_hasentry(mods, gensym(k)) != 0; };
    if (has("darker")) {
        const double a = read_float(mods, gensym("darker"), 0);
        each([a](const jrgba &c) { return jgraphics_jrgba_darker(&c, a); });
    }
    if (has("brighter")) {
        const double a = read_float(mods, gensym("brighter"), 0);
        each([a](const jrgba &c) { return jgraphics_jrgba_brighter(&c, a); });
    }
    if (has("contrasting")) {
        const double a = read_float(mods, gensym("contrasting"), 0);
        each([a](const jrgba &c) { return jgraphics_jrgba_contrasting(&c, a); });
    }
    if (has("contrastwith")) {
        const jrgba w = modifier_color(mods, gensym("contrastwith"));
        each([w](const jrgba &c) { return jgraphics_jrgba_contrastwith(&c, &w); });
    }
    if (has("interpolated")) {
        const jrgba w = modifier_color(mods, gensym("interpolated"));
        const double p = read_float(mods, style_syms().proportion, 0.5);
        each([w, p](const jrgba &c) { return jgraphics_jrgba_interpolate(&c, &w, p); });
    }
    if (has("overlay")) {
        const jrgba w = modifier_color(mods, gensym("overlay"));
        each([w](const jrgba &c) { return jgraphics_jrgba_overlay(&c, &w); });
    }
    // Comes last, so the alpha it sets overrides whatever the earlier modifiers made of it.
    if (has("withalpha")) {
        const double a = read_float(mods, gensym("withalpha"), 1);
        each([a](const jrgba &c) {
            jrgba o = c;
            o.alpha = a;
            return o;
        });
    }
}
