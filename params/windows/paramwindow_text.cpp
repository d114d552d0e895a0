// The Parameters window's cell texts, cell values, menus and value conversions.
#include "params/windows/paramwindow_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace params;

namespace paramwindow {

namespace {

// Turns a parameter's attributes into cell text, cell atoms and menu items, and turns the atoms a
// cell hands back into the form an attribute is set with. list_of first decides how a column is
// read: the four menu columns take a number straight from the ParamObject and name it through
// list_names, while other columns fetch their atoms through the Atoms holder. Number parameters
// show any column, whereas Blob and File parameters are limited by blob_column and file_column.
// The name tables tie both directions together, since a name's position is the number that is
// stored.
symbol *S(const char *s)
{
    return gensym(s);
}

bool is(symbol *column, const char *name)
{
    // gensym gives one symbol per distinct string, so comparing pointers is enough.
    return column == S(name);
}

bool one_of(symbol *column, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [column](const char *n) { return is(column, n); });
}

// The columns a Blob or File parameter shows values in.
bool blob_column(symbol *c, bool with_path)
{
    // The path is optional because cell_value offers it as a value, while cell_text leaves that
    // cell blank.
    return one_of(c, {"parameter_shortname", "parameter_longname", "parameter_order", "parameter_linknames",
                      "parameter_maxval", "parameter_initial_enable", "parameter_initial"}) ||
           (with_path && is(c, "parameter_path"));
}

bool file_column(symbol *c)
{
    return one_of(c, {"parameter_longname", "parameter_order", "parameter_linknames", "parameter_maxval",
                      "parameter_initial_enable", "parameter_initial"});
}

// The list a menu column shows, or -1.
int list_of(symbol *column)
{
    if (is(column, "parameter_type")) return kTypeList;
    if (is(column, "parameter_modmode")) return kModModeList;
    if (is(column, "parameter_invisible")) return kVisibilityList;
    if (is(column, "parameter_unitstyle")) return kUnitStyleList;
    return -1;
}

long number_of(ParamObject *p, int list)
{
    // The default case takes whatever is left, including -1, so callers check that list_of found a
    // list before coming here.
    switch (list) {
        case kTypeList:
            return p->type;
        case kModModeList:
            return p->modmode;
        case kVisibilityList:
            return p->invisible;
        default:
            return p->unitstyle;
    }
}

const char *name_of(int list, long n)
{
    const auto &names = list_names(static_cast<ListKind>(list));
    // A number outside the list yields an empty name instead of reading past the table; visibility
    // has three names, so 3 is already outside.
    return n >= 0 && n < static_cast<long>(names.size()) ? names[static_cast<size_t>(n)] : "";
}

// The attribute's atoms, owned by the caller (sysmem_freeptr).
struct Atoms {
    long n = 0;
    atom *av = nullptr;
    Atoms(ParamObject *p, symbol *name)
    {
        // After a failed read n is 0, so users of this struct need to test only n. The pointer is
        // left as it is, so the destructor still frees a buffer that came back with an error.
        if (object_attr_getvalueof(p, name, &n, &av) != RUV_ERR_NONE) n = 0;
        if (!av) n = 0;
    }
    ~Atoms()
    {
        if (av) sysmem_freeptr(av);
    }
    // A copy would hold the same pointer, and the buffer would be freed twice.
    Atoms(const Atoms &) = delete;
    Atoms &operator=(const Atoms &) = delete;
};

bool is_dictionary(object *o)
{
    // The order matters: the class name is asked for only once the object is known to be non-null
    // and good.
    return o && !object_isnogood(o) && object_classname(o) == S("dictionary");
}

// The entries a dictionary value counts: those of its "pattrstorage" part's "slots"
// for an owner of class "pattrstorage".
long entry_count(ParamObject *p, object *o)
{
    auto *d = reinterpret_cast<dictionary *>(o);
    // Each level is checked to be a dictionary before it is opened. If either level is missing the
    // count is 0, not the number of entries in the outer dictionary.
    if (p->owner && object_classname(p->owner) == S("pattrstorage")) {
        object *part = nullptr, *slots = nullptr;
        if (dictionary_getdictionary(d, S("pattrstorage"), &part) == RUV_ERR_NONE && is_dictionary(part) &&
            dictionary_getdictionary(reinterpret_cast<dictionary *>(part), S("slots"), &slots) ==
                RUV_ERR_NONE &&
            is_dictionary(slots))
            return static_cast<long>(dictionary_getentrycount(reinterpret_cast<dictionary *>(slots)));
        return 0;
    }
    return static_cast<long>(dictionary_getentrycount(d));
}

std::string atoms_text(long n, atom *av)
{
    if (n <= 0 || !av) return {};
    long size = 0;
    char *text = nullptr;
    atom_gettext(n, av, &size, &text, 0);
    // The text is copied into the string before its buffer is released.
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

// A Blob or File value: "empty", an entry count, or the atoms' text.
std::string blob_text(ParamObject *p, const Atoms &a)
{
    if (a.n <= 0) return "empty";
    // Only the first atom decides the form. An object that is not a dictionary falls through to
    // the plain text of the atoms.
    if (atom_gettype(a.av) == atomtype_obj) {
        auto *o = static_cast<object *>(atom_getobj(a.av));
        if (!o) return "empty";
        if (is_dictionary(o)) {
            const long n = entry_count(p, o);
            if (n == 1) return "1 entry";
            char text[64];
            std::snprintf(text, sizeof text, "%ld entries", n);
            return text;
        }
    }
    return atoms_text(a.n, a.av);
}

}  // namespace

const std::vector<const char *> &list_names(ListKind kind)
{
    // Order is part of the data here: cell_menu tests positions in these lists, and list_number
    // returns them. The tables are static, so the references and the name pointers kept in menu
    // items stay valid.
    static const std::vector<const char *> types{"Float", "Int (0-255)", "Enum", "Blob", "File"};
    static const std::vector<const char *> modes{"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
    static const std::vector<const char *> visibility{"Automated and Stored", "Stored Only", "Hidden"};
    static const std::vector<const char *> units{"Integer",
                                                 "Floating-point",
                                                 "Milliseconds",
                                                 "Frequency (Hertz)",
                                                 "Loudness (Decibels)",
                                                 "Percent",
                                                 "Stereo Pan",
                                                 "Semitones",
                                                 "Midi Note Names",
                                                 "Custom",
                                                 "Native (Type-based)"};
    switch (kind) {
        case kTypeList:
            return types;
        case kModModeList:
            return modes;
        case kVisibilityList:
            return visibility;
        default:
            return units;
    }
}

long list_number(ListKind kind, symbol *name)
{
    const auto &names = list_names(kind);
    // A null name skips the loop and gets the default, as does a name that is not in the list.
    for (size_t i = 0; name && i < names.size(); ++i)
        if (name == S(names[i])) return static_cast<long>(i);
    // 10 is the last unit style, "Native (Type-based)"; the other lists fall back to their first
    // entry.
    return kind == kUnitStyleList ? 10 : 0;
}

std::string cell_text(ParamObject *p, symbol *column)
{
    const int list = list_of(column);
    if (is_number(p)) {
        if (list >= 0) return name_of(list, number_of(p, list));
        Atoms a(p, column);
        return atoms_text(a.n, a.av);
    }
    const bool blob = p->type == PARAM_TYPE_BLOB;
    // The kind is answered before the owner test, so it shows even for a parameter without an
    // owner.
    if (list == kTypeList) return blob ? "Blob" : "File";
    if (!p->owner) return {};
    // A Blob shows its visibility as digits, so 1 reads "1" and not "Stored Only". For a File the
    // same column falls to the next test and stays blank.
    if (blob && list == kVisibilityList) return std::to_string(p->invisible);
    if (blob ? !blob_column(column, false) : !file_column(column)) return {};
    Atoms a(p, column);
    return blob_text(p, a);
}

void cell_value(ParamObject *p, symbol *column, bool numeric, long *argc, atom *argv)
{
    // argc carries the room in and the count out, so the room is saved before the count is reset.
    const long room = *argc;
    *argc = 0;
    if (room <= 0) return;
    const int list = list_of(column);
    if (list >= 0) {
        atom_setsym(argv, S(name_of(list, number_of(p, list))));
        *argc = 1;
        return;
    }
    const bool shows =
        is_number(p) || (p->type == PARAM_TYPE_BLOB ? blob_column(column, true) : file_column(column));
    if (shows) {
        Atoms a(p, column);
        // The type is read only when there is at least one atom, and the object only when the type
        // says it is one.
        if (a.n > 0 && !is_number(p) && atom_gettype(a.av) == atomtype_obj &&
            is_dictionary(static_cast<object *>(atom_getobj(a.av)))) {
            char text[64];
            std::snprintf(text, sizeof text, "%" PRId64 " entries",
                          static_cast<int64_t>(entry_count(p, static_cast<object *>(atom_getobj(a.av)))));
            atom_setsym(argv, S(text));
            *argc = 1;
        } else {
            // An attribute may hold more atoms than the caller has room for: with 5 atoms and room
            // for 2, the first 2 are copied.
            const long n = std::min(room, a.n);
            std::copy(a.av, a.av + n, argv);
            *argc = n;
        }
    }
    // A hidden column and an empty attribute both end here, so a caller with room gets at least
    // one atom.
    if (*argc == 0) {
        if (numeric)
            atom_setlong(argv, 0);
        else
            atom_setsym(argv, S("empty"));
        *argc = 1;
    }
}

std::vector<MenuItem> cell_menu(ParamObject *p, symbol *column)
{
    std::vector<MenuItem> items;
    if (is(column, "tool")) {
        // Going back to the initial value needs at least one stored atom.
        const bool has_initial = p->initial && atomarray_getsize(p->initial) > 0;
        return {{"Reveal in Patcher", true},
                {"-", false},
                {"Set to Initial Value", has_initial},
                {"Update Initial Value", !p->readonly}};
    }
    const int list = list_of(column);
    if (list < 0) return items;
    const auto &names = list_names(static_cast<ListKind>(list));
    for (size_t i = 0; i < names.size(); ++i) {
        bool on = true;
        switch (list) {
            case kTypeList:
                // With type_enable at 0 there is no type menu at all, rather than one with all its
                // items disabled.
                if (p->type_enable == 0) return {};
                // With type_enable 1, Float, Int and Enum are on; with 2, Blob joins them; with 3,
                // only Blob is on. File, at position 4, is listed but stays disabled.
                on = i <= 2 ? p->type_enable != 3 : i == 3 ? p->type_enable > 1 : false;
                break;
            case kModModeList:
                // "None" and "Absolute" suit any type; the modes between them need a Float
                // parameter.
                on = i == 0 || i == 4 || p->type == PARAM_TYPE_FLOAT;
                break;
            case kVisibilityList:
                // "Automated and Stored" is offered only to number parameters.
                on = i != 0 || is_number(p);
                break;
            default:
                break;
        }
        // Disabled entries are kept, so an item's position still equals the number it stands for.
        items.push_back({names[i], on});
    }
    return items;
}

std::vector<atom> convert(int setter, long argc, atom *argv)
{
    const bool given = argc > 0 && argv;
    atom a;
    switch (setter) {
        case 0:
            atom_setlong(&a, given ? atom_getlong(argv) : 0);
            break;
        case 1:
            atom_setfloat(&a, given ? atom_getfloat(argv) : 0.0);
            break;
        case 2:
            // This setter returns directly because it can yield any number of atoms, including
            // none; the others yield exactly one.
            return given ? std::vector<atom>(argv, argv + argc) : std::vector<atom>{};
        case 3: {
            symbol *s = given && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
            atom_setsym(&a, s);
            break;
        }
        default: {
            // Only a symbol counts as a name; a number atom is treated as if nothing was given.
            symbol *name = given && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
            // Setters 4 to 7 map onto the four ListKind values. Setter 4 with "Blob" gives 3, and
            // setter 7 without a symbol gives the default 10.
            atom_setlong(&a, list_number(static_cast<ListKind>(setter - 4), name));
            break;
        }
    }
    return {a};
}

}  // namespace paramwindow
