// The interface colour editor object. Its attributes are made once, when the class is
// registered, from the interface colours and the global style's default colours; they
// keep no values of their own: getters read the colours in use and setters write
// them. Colour files are dictionaries of those attributes.
#include "ruv/coloreditor.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/jdialog_ask.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Ends the names of colour files: saving and loading append it, and menus strip it, so a menu
// entry can be handed back to loadcolorfile as it is.
constexpr const char *kSuffix = ".ruvcolors";
constexpr long kColorFileType = RUV_FOURCC('R', 'C', 'O', 'L');

// Holds no colour state. The object header has to stay first, because the instance is passed
// around as a plain object.
struct t_coloreditor {
    object ob;
};

// Tells the getter and setter where an attribute's value lives: the on side or the off side of an
// interface colour, or the global style.
enum class Kind { on, off, style };

struct Colour {
    Kind kind;
    symbol *colour;  // the interface colour of an "_off" attribute; the attribute's own name otherwise
};

// Set at the end of make_class, so a non-null value means that the class was built and registered.
ruvclass *g_class = nullptr;
t_coloreditor *g_instance = nullptr;
// Keyed by symbol pointer, which works because equal names are interned as one symbol. It decides
// what counts as a colour: attributes missing from it are refused by the getter and setter and
// skipped when a file is loaded.
std::unordered_map<symbol *, Colour> *g_attrs = nullptr;
std::vector<symbol *> *g_order = nullptr;  // the attributes in the order they were made

// Casts through void (*)(void), the neutral function pointer type, to method. The signature is
// lost on the way, so the compiler cannot catch a handler whose parameters do not match the type
// it is registered with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// One getter and one setter serve all the colours, so they find out which one is meant from the
// attribute's name. The pointer returned points into the map and is null for an attribute that is
// not a colour.
const Colour *colour_of(void *attribute)
{
    if (!attribute || !g_attrs) return nullptr;
    auto found = g_attrs->find(attr_getname(static_cast<object *>(attribute)));
    return found == g_attrs->end() ? nullptr : &found->second;
}

// Hands values back under the attribute getter convention. With *ac zero or *av null it allocates
// n atoms, which the caller has to free; otherwise it fills the caller's array and writes no more
// than *ac atoms. With room for 2 and n of 4, two values are written and *ac stays 2.
ruv_err answer(long *ac, atom **av, const double *v, long n)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (*ac == 0 || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
        *ac = n;
    }
    const long count = *ac < n ? *ac : n;
    for (long i = 0; i < count; ++i) atom_setfloat(*av + i, v[i]);
    *ac = count;
    return RUV_ERR_NONE;
}

ruv_err colour_get(t_coloreditor *, void *attribute, long *ac, atom **av)
{
    const Colour *c = colour_of(attribute);
    if (!c) return RUV_ERR_GENERIC;
    // Style colours are fetched as atoms that have to be released here, on the failing path as
    // well, before the values are copied into the caller's array.
    if (c->kind == Kind::style) {
        long n = 0;
        atom *v = nullptr;
        if (style_getvalueof(style_getglobal(), c->colour, c->colour, nullptr, &n, &v, nullptr) != 0 || !v) {
            if (v) sysmem_freeptr(v);
            return RUV_ERR_GENERIC;
        }
        // Starts as opaque black so that a style value of three numbers still gives four, with
        // alpha 1.
        double values[4] = {0, 0, 0, 1};
        for (long i = 0; i < 4 && i < n; ++i) values[i] = atom_getfloat(v + i);
        sysmem_freeptr(v);
        return answer(ac, av, values, 4);
    }
    // Looked up on each call, so the answer is the colour in use now and not the one from when the
    // class was made.
    const t_jcolor *record = jcolor_lookup(c->colour);
    if (!record) return RUV_ERR_GENERIC;
    return answer(ac, av, c->kind == Kind::on ? record->oncolor : record->offcolor, 4);
}

// Needs at least red, green and blue; fewer atoms are refused before anything changes. Style
// colours go to the global style as the atoms came, while interface colours are converted to a
// jrgba first.
ruv_err colour_set(t_coloreditor *, void *attribute, long ac, atom *av)
{
    const Colour *c = colour_of(attribute);
    if (!c || ac < 3 || !av) return RUV_ERR_GENERIC;
    if (c->kind == Kind::style) return style_setvalueof(style_getglobal(), c->colour, S("default"), ac, av);
    if (!jcolor_lookup(c->colour)) return RUV_ERR_GENERIC;
    jrgba rgba;
    jcolor_atoms2color(ac, av, &rgba);
    // Passes the colour for the side this attribute stands for and null for the other, so one
    // attribute of an on and off pair is set at a time.
    jcolor_setcolor(c->colour, c->kind == Kind::on ? &rgba : nullptr, c->kind == Kind::off ? &rgba : nullptr);
    return RUV_ERR_NONE;
}

// A default's component as the reader reads it back from its text to four places
// ("%.4f", rounded half to even from the exact binary value, as the C library
// writes it): the nearest double to a whole number of ten-thousandths, which the
// division of that number by 10000 gives exactly. Values outside the range handled
// here are written and read.
bool four_places(double v, atom *out)
{
    const double magnitude = std::fabs(v);
    // Below 2^32 the count of ten-thousandths stays under 2^46, so both the 64-bit integer and the
    // double hold it exactly. NaN, infinity and larger values take the text route.
    if (std::isfinite(v) && magnitude < 4294967296.0) {
        // magnitude = mantissa * 2^-shift, mantissa a whole number below 2^53, read
        // from the number's fields (a subnormal has no hidden bit and the least exponent).
        const auto bits = std::bit_cast<uint64_t>(magnitude);
        const auto field = static_cast<int>(bits >> 52);
        const uint64_t fraction_bits = bits & ((uint64_t{1} << 52) - 1);
        const uint64_t mantissa = field ? fraction_bits | uint64_t{1} << 52 : fraction_bits;
        // The exponent bias is 1023 and the mantissa carries 52 fraction bits, hence 1075. For 0.5
        // the field is 1022 and the shift 53, and the mantissa is 2^52.
        const int shift = field ? 1075 - field : 1074;
        uint64_t whole = 0;  // ten-thousandths
        if (magnitude == 0.0) {
            whole = 0;
        } else if (shift <= 0) {
            whole = (mantissa << -shift) * 10000u;
        } else if (shift < 120) {
            // A 53-bit mantissa times 10000 needs up to 67 bits, more than 64-bit arithmetic
            // holds. For 0.5 the product is 10000 * 2^52, and shifting it right by 53 gives 5000.
            // At a shift of 120 or more the value is below 2^-67, so whole rightly stays 0.
            const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 10000u;
            const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
            const unsigned __int128 rest = scaled & (one - 1), half = one >> 1;
            whole = static_cast<uint64_t>(scaled >> shift);
            // The bits shifted out are compared with one half; an exact half rounds up only when
            // the result so far is odd.
            if (rest > half || (rest == half && (whole & 1u))) ++whole;
        }
        // The sign is put back last, so a tiny negative value gives -0.0, as its printed form
        // "-0.0000" would.
        atom_setfloat(out, std::copysign(static_cast<double>(whole) / 10000.0, v));
        return true;
    }
    // The largest finite double prints as 309 digits with a sign and four decimals, which fits.
    char text[512];
    std::snprintf(text, sizeof text, "%.4f", v);
    long n = 0;
    atom *read = nullptr;
    atom_setparse(&n, &read, text);
    const bool one = n == 1 && read;
    if (one) *out = read[0];
    if (read) sysmem_freeptr(read);
    return one;
}

// Adds one attribute to the class and then describes it through attributes of its own, such as
// style, label and default. The attribute has to be in the class first, since the later calls find
// it by name.
void add_colour(ruvclass *c, symbol *name, Colour colour, symbol *label, symbol *category, const double *def)
{
    // A hundred and more colours each name these.
    static symbol *const atom_type = S("atom"), *const symbol_type = S("symbol"),
                         *const rgba_style = S("rgba");
    object *attribute = attribute_new(name->name, atom_type, 0, M(colour_get), M(colour_set));
    // On failure nothing is entered in g_attrs or g_order, so saving and loading pass over the
    // colour.
    if (!attribute || class_addattr(c, attribute) != RUV_ERR_NONE) return;
    atom a;
    atom_setsym(&a, rgba_style);
    class_attr_addattr_atoms(c, name->name, "style", symbol_type, 0, 1, &a);
    atom_setsym(&a, label);
    class_attr_addattr_atoms(c, name->name, "label", symbol_type, 0, 1, &a);
    if (category) {
        atom_setsym(&a, category);
        class_attr_addattr_atoms(c, name->name, "category", symbol_type, 0, 1, &a);
    }
    atom rgba[4];
    // The default is stored as ready atoms when all four components convert; otherwise the same
    // four decimals are handed over as text to be parsed.
    if (four_places(def[0], rgba) && four_places(def[1], rgba + 1) && four_places(def[2], rgba + 2) &&
        four_places(def[3], rgba + 3)) {
        class_attr_addattr_atoms(c, name->name, "default", atom_type, 0, 4, rgba);
    } else {
        char text[128];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", def[0], def[1], def[2], def[3]);
        class_attr_addattr_parse(c, name->name, "default", atom_type, 0, text);
    }
    (*g_attrs)[name] = colour;
    // Kept next to the map because an unordered_map has no order of its own to save by.
    g_order->push_back(name);
}

// Makes one attribute for the on colour and, unless the record is flagged as having no off colour,
// a second one for the off colour. A colour named bg gives bg and bg_off, and both entries point
// to the symbol bg because the lookup needs the interface colour's own name.
void add_interface_colours(ruvclass *c)
{
    long count = 0;
    symbol **names = nullptr;
    jcolor_getnames(&count, &names);
    for (long i = 0; i < count; ++i) {
        const t_jcolor *record = jcolor_lookup(names[i]);
        if (!record) continue;
        symbol *label = symbol_tr(record->label ? record->label : names[i]);
        symbol *category = record->category ? symbol_tr(record->category) : nullptr;
        add_colour(c, names[i], {Kind::on, names[i]}, label, category, record->oncolor);
        if (record->flags & JCOLOR_FLAG_NOOFFCOLOR) continue;
        char offname[512], offlabel[512];
        std::snprintf(offname, sizeof offname, "%s_off", names[i]->name);
        // The translated text is used as a format string, so a translation has to keep exactly the
        // one %s.
        std::snprintf(offlabel, sizeof offlabel, str_tr("%s (off)"), label->name);
        add_colour(c, S(offname), {Kind::off, names[i]}, S(offlabel), category, record->offcolor);
    }
    // The array of names was allocated for this call; the symbols in it are interned and stay.
    if (names) sysmem_freeptr(names);
}

void add_style_colours(ruvclass *c)
{
    // The callback is a lambda without captures, so that it can be passed as a plain function
    // pointer; what it needs travels through arg. This lives on the stack and is valid only while
    // the enumeration runs.
    struct Adding {
        ruvclass *c;
        symbol *category;
    } adding{c, gensym_tr("Style")};
    style_defaultcolors_foreach(
        [](symbol *name, long n, atom *v, void *arg) {
            const auto *to = static_cast<const Adding *>(arg);
            double def[4] = {0, 0, 0, 1};
            // A default with fewer than four values is not used in part: the colour then defaults
            // to opaque black.
            if (n >= 4)
                for (int k = 0; k < 4; ++k) def[k] = atom_getfloat(v + k);
            add_colour(to->c, name, {Kind::style, name}, symbol_tr(name), to->category, def);
        },
        &adding);
}

// ---- colour files ----------------------------------------------------------------------

// A name from the user or a message must stay inside the colour folders.
bool name_usable(t_coloreditor *x, const char *name)
{
    if (name && *name && !std::strchr(name, '/') && !std::strstr(name, "..")) return true;
    object_error(&x->ob, "%s: a colour file name may not be empty or hold \"/\" or \"..\"", name ? name : "");
    return false;
}

// Lets a name be given with or without the suffix: "dark" becomes "dark.ruvcolors", and
// "dark.ruvcolors" stays as it is. The length is tested first because the subtraction would wrap
// around for a shorter name.
std::string file_name(const char *name)
{
    std::string file = name;
    const size_t n = std::strlen(kSuffix);
    if (file.size() < n || file.compare(file.size() - n, n, kSuffix) != 0) file += kSuffix;
    return file;
}

// Returns 0 when there is no such folder; callers take 0 as nothing to search.
short interfaces_folder()
{
    short folder = 0;
    return path_sysnameinpath("interfaces", &folder) == 0 ? folder : 0;
}

// Looked up (and made when missing) each time: the folder can be removed while the
// program runs, and a save must not go to a folder that is gone.
short save_folder()
{
    short folder = 0;
    return preferences_path("customized-interfaces", 1, &folder) == 0 ? folder : 0;
}

// Asks for a name, collects the current value of each colour attribute into a dictionary and
// writes that to the save folder. Cancelling the dialog or giving an unusable name leaves the disk
// as it was.
void coloreditor_savecolors(t_coloreditor *x, symbol *, long, atom *)
{
    const short folder = save_folder();
    if (!folder) return;
    char full[MAX_PATH_CHARS];
    if (path_topathname(folder, "", full) == 0) cpost("path is %s\n", full);
    char *typed = nullptr;
    if (jdialog_showtext("Color Filename", "untitled", 0, &typed) != 1 || !typed) return;
    // Copied so that the dialog's buffer can be freed at once, and the returns below have nothing
    // to release.
    const std::string name = typed;
    sysmem_freeptr(typed);
    if (!name_usable(x, name.c_str())) return;
    dictionary *d = dictionary_new();
    if (!d) return;
    // Reads through the attribute getters, so the file gets the colours now in use. A colour that
    // cannot be read is left out and the rest are still saved.
    for (symbol *attr : *g_order) {
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(x, attr, &n, &v) == RUV_ERR_NONE && n > 0)
            dictionary_appendatoms(d, attr, n, v);
        if (v) sysmem_freeptr(v);
    }
    const long written = dictionary_write(d, (name + kSuffix).c_str(), folder);
    object_free(d);
    // After a successful write the command that offers colour files is invalidated, because its
    // list of files has changed.
    if (written == 0) jmenu_command_invalidate(S("loadcolorfile"), nullptr, nullptr);
}

// The file as a dictionary from the interfaces folder, else from the save folder.
// The reader reports a file it cannot read or parse; *found tells whether there was one.
dictionary *read_colour_file(t_coloreditor *x, const std::string &file, bool *found)
{
    *found = false;
    // The interfaces folder comes first, so its file wins over one of the same name in the save
    // folder. A file there that cannot be read does not end the search. Both folders are looked up
    // before the loop starts.
    for (short folder : {interfaces_folder(), save_folder()}) {
        if (!folder || !path_exists(folder, file.c_str())) continue;
        *found = true;
        dictionary *d = nullptr;
        const long err = dictionary_read(file.c_str(), folder, &d);
        if (err == 0 && d) return d;
        // The read succeeded but gave no dictionary, which would otherwise pass without a message.
        if (err == 0) object_error(&x->ob, "%s is not a dictionary of colours", file.c_str());
    }
    return nullptr;
}

// Applies a colour file by setting attributes one at a time, which changes the colours in use at
// once. Colours the file does not mention keep their present values.
void coloreditor_loadcolorfile(t_coloreditor *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 ? atom_getsym(argv) : nullptr;
    if (!name_usable(x, name ? name->name : nullptr)) return;
    const std::string file = file_name(name->name);
    bool found = false;
    dictionary *d = read_colour_file(x, file, &found);
    if (!d) {
        // When a file was found but not usable, its error has been reported already, so only a
        // missing file is reported here.
        if (!found) object_error(&x->ob, "can't find colour file %s", file.c_str());
        return;
    }
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; ++i) {
        // Keys that are not colours are passed over without an error, so a file cannot set other
        // attributes of this object.
        if (!g_attrs->count(keys[i])) continue;
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, keys[i], &n, &v) == RUV_ERR_NONE && n > 0)
            object_attr_setvalueof(x, keys[i], n, v);
    }
    if (keys) sysmem_freeptr(keys);
    object_free(d);
}

void coloreditor_inspector_title(t_coloreditor *, symbol **out)
{
    if (out) *out = S(str_tr("Interface Colors"));
}

void coloreditor_inspector_customize(t_coloreditor *, object *inspector)
{
    if (inspector) object_attr_setlong(inspector, S("name_width"), 260);
}

void coloreditor_inspector_toolbarid(t_coloreditor *, symbol **out)
{
    if (out) *out = S("coloreditorwindow");
}

long not_a_colour_file(long, const char *name, short)
{
    return std::strstr(name, kSuffix) ? 0 : 1;
}

// The map and the list have to exist before the colours are added, since add_colour writes to
// both. The attributes go in before the class is registered, and g_class is set after that to mark
// success.
void make_class()
{
    g_attrs = new std::unordered_map<symbol *, Colour>();
    g_order = new std::vector<symbol *>();
    ruvclass *c = class_new("coloreditor", nullptr, nullptr, sizeof(t_coloreditor), nullptr, 0);
    if (!c) return;
    class_addmethod(c, M(coloreditor_inspector_title), "inspector_title", atomtype_cant, 0);
    class_addmethod(c, M(coloreditor_inspector_customize), "inspector_customize", atomtype_cant, 0);
    class_addmethod(c, M(coloreditor_inspector_toolbarid), "inspector_toolbarid", atomtype_cant, 0);
    class_addmethod(c, M(coloreditor_savecolors), "savecolors", atomtype_gimme, 0);
    class_addmethod(c, M(coloreditor_loadcolorfile), "loadcolorfile", atomtype_gimme, 0);
    add_interface_colours(c);
    add_style_colours(c);
    class_register(S("nobox"), c);
    g_class = c;
    // The menu lists the files by name without their suffix.
    fileformat_add(kSuffix, kColorFileType, 0, "interface colours", nullptr);
}

}  // namespace

// Does nothing once the class exists, so it may be called again. The single instance is made here
// and kept for as long as the program runs.
void coloreditor_initclass(void)
{
    if (g_class) return;
    make_class();
    if (!g_class) return;
    g_instance = static_cast<t_coloreditor *>(object_alloc(g_class));
    if (!g_instance) return;
    object_register(S("nobox"), S("__coloreditor__"), g_instance);
    // Binding the object to the symbol lets code that knows only the name reach the instance.
    S("__coloreditor__")->thing = &g_instance->ob;
}

object *coloreditor_get(void)
{
    return g_instance ? &g_instance->ob : nullptr;
}

// Lists the files of both folders in one menu. The suffix is stripped from the entries, and
// file_name puts it back when one of them is loaded.
void coloreditor_listcolorfiles(object *, t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return;
    if (short folder = interfaces_folder())
        jmenu_enumerate_path(menu, command, folder, JMENU_ENUM_STRIPSUFFIX, not_a_colour_file, 0, nullptr,
                             nullptr);
    // Runs second and asks to keep the items, so the entries from the interfaces folder are not
    // cleared.
    if (short folder = save_folder())
        jmenu_enumerate_path(menu, command, folder, JMENU_ENUM_STRIPSUFFIX | JMENU_ENUM_KEEPITEMS,
                             not_a_colour_file, 0, nullptr, nullptr);
}
