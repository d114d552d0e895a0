// The palettes of the colour chooser popup: one list for the whole process, built when
// the popup class is registered. User palettes (grids of 30 cells) live in a store the
// simple preferences keep a copy of; palette files add more of them, patcher documents
// add read-only lists of colours, and three palettes are built in. Import and export
// go through the file dialogs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/colour/colorpopup_internal.h"
#include "kernel/attributes/attr_deferred.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/color.h"
#include "ruv/colorpopup.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/parameter.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr long kPaletteFileType = RUV_FOURCC('r', 'v', 'P', 'L');

struct Palettes {
    // In display order. The user palettes belong to the store; the others to `owned`.
    std::vector<dictionary *> list;
    // Freed one by one in free_all. A user palette of the store must not be in here, or it would
    // be freed a second time with the store.
    std::vector<dictionary *> owned;
    dictionary *store = nullptr;
    // Position in list of the palette in use. free_all leaves it alone, so it can point past the
    // end until colorpopup_initpalettes has checked it; colorpopup_getpalette answers null for
    // such an index.
    long index = 0;
    symbol *name = nullptr;
    bool freeing_installed = false;
};

// Never destroyed: what it holds is freed by the quit task, and a process that ends
// without one still reaches it (nothing counts as lost at exit).
Palettes &palettes()
{
    static Palettes *p = new Palettes;
    return *p;
}

bool is_dictionary(object *o)
{
    return o && object_classname(o) == S("dictionary");
}

// Serves as the quit task and as an early step of a rebuild. Freeing the store frees the user
// palettes inside it, so list, which points to both kinds, is just emptied. The chosen index and
// name are kept for the rebuild.
void free_all(void *)
{
    Palettes &p = palettes();
    for (dictionary *d : p.owned) object_free(d);
    p.owned.clear();
    p.list.clear();
    if (p.store) object_free(p.store);
    p.store = nullptr;
}

void add_owned(dictionary *d)
{
    palettes().owned.push_back(d);
    palettes().list.push_back(d);
}

// The dictionaries among the store's "palettes", in order.
std::vector<dictionary *> store_palettes(dictionary *store)
{
    std::vector<dictionary *> out;
    long ac = 0;
    atom *av = nullptr;
    if (!store || dictionary_getatoms(store, S("palettes"), &ac, &av) != RUV_ERR_NONE || !av) return out;
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) != atomtype_obj) continue;
        auto *d = static_cast<object *>(atom_getobj(av + i));
        if (is_dictionary(d)) out.push_back(reinterpret_cast<dictionary *>(d));
    }
    return out;
}

// A user palette read from outside keeps only what can be shown: a grid of cells.
bool is_user_palette(dictionary *d)
{
    return d && dictionary_hasentry(d, S("usercolors"));
}

// The store a copy of the preferences' "userpalettes" gives, keeping only the
// entries that are user palettes; null when it holds none.
dictionary *store_from_preferences()
{
    dictionary *prefs = simpleprefs_dictionary();
    object *saved = nullptr;
    if (!prefs || dictionary_getdictionary(prefs, S("userpalettes"), &saved) != RUV_ERR_NONE ||
        !is_dictionary(saved))
        return nullptr;
    // Each palette is cloned, so the store and the preferences can be changed and freed apart from
    // each other.
    std::vector<atom> kept;
    for (dictionary *d : store_palettes(reinterpret_cast<dictionary *>(saved))) {
        if (!is_user_palette(d)) continue;
        atom a;
        atom_setobj(&a, dictionary_clone(d));
        kept.push_back(a);
    }
    if (kept.empty()) return nullptr;
    dictionary *store = dictionary_new();
    dictionary_appendatoms(store, S("palettes"), static_cast<long>(kept.size()), kept.data());
    return store;
}

void install_freeing()
{
    Palettes &p = palettes();
    if (p.freeing_installed) return;
    p.freeing_installed = true;
    quittask_install(free_all, nullptr);
}

// Checks the atoms before converting them: there must be at least three, and the first four, or
// all three, must be numbers. "0.2 0.4 0.6" passes; two numbers, or a symbol among the three, give
// false.
bool read_colour(dictionary *box, jrgba *c)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(box, S("bgcolor"), &ac, &av) != RUV_ERR_NONE || ac < 3 || !av) return false;
    for (long i = 0; i < std::min(ac, 4L); ++i)
        if (atom_gettype(av + i) != atomtype_float && atom_gettype(av + i) != atomtype_long) return false;
    return atoms_to_jrgba(ac, av, c) == RUV_ERR_NONE;
}

}  // namespace

// ---- internal ----

dictionary *colorpopup_currentpalette(void)
{
    return colorpopup_getpalette(palettes().index);
}

symbol *colorpopup_currentpalettename(void)
{
    return palettes().name ? palettes().name : S("");
}

// Null covers an index outside the cells, a palette without "usercolors", such as the read-only
// colour lists, and a cell that is not a dictionary.
dictionary *colorpopup_usercell(dictionary *palette, long index)
{
    long ac = 0;
    atom *av = nullptr;
    if (!palette || index < 0 || dictionary_getatoms(palette, S("usercolors"), &ac, &av) != RUV_ERR_NONE ||
        !av || index >= ac || atom_gettype(av + index) != atomtype_obj)
        return nullptr;
    auto *cell = static_cast<object *>(atom_getobj(av + index));
    return is_dictionary(cell) ? reinterpret_cast<dictionary *>(cell) : nullptr;
}

// ---- the list ----

long colorpopup_palettecount(void)
{
    return static_cast<long>(palettes().list.size());
}

dictionary *colorpopup_getpalette(long index)
{
    const auto &list = palettes().list;
    return index >= 0 && index < static_cast<long>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

// The label wins over the file name, so a palette read from a document without a label is shown
// under its file name. With neither, or an index outside the list, the answer is the empty symbol
// and not null.
symbol *colorpopup_palettename(long index)
{
    dictionary *d = colorpopup_getpalette(index);
    symbol *name = nullptr;
    if (d && dictionary_getsym(d, S("label"), &name) == RUV_ERR_NONE && name) return name;
    if (d && dictionary_getsym(d, S("filename"), &name) == RUV_ERR_NONE && name) return name;
    return S("");
}

long colorpopup_getpalettenames(long *count, symbol ***names)
{
    const long n = colorpopup_palettecount();
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!count || !names || n == 0) return 0;
    auto *out = static_cast<symbol **>(sysmem_newptr(n * static_cast<long>(sizeof(symbol *))));
    if (!out) return 0;
    for (long i = 0; i < n; ++i) out[i] = colorpopup_palettename(i);
    *names = out;
    *count = n;
    return n;
}

long colorpopup_currentpaletteindex(void)
{
    return palettes().index;
}

void colorpopup_setcurrentpaletteindex(long index)
{
    if (index < 0 || index >= colorpopup_palettecount()) return;
    palettes().index = index;
    palettes().name = colorpopup_palettename(index);
}

long colorpopup_currentpaletteisreadonly(void)
{
    dictionary *d = colorpopup_currentpalette();
    atom_long readonly = 0;
    if (d) dictionary_getdeflong(d, S("readonly"), &readonly, 0);
    return readonly ? 1 : 0;
}

// The cells start as empty dictionaries because colorpopup_store writes into an existing cell:
// without one, colorpopup_usercell answers null and the colour is dropped.
void colorpopup_initpalette(dictionary *palette, symbol *name)
{
    if (!palette) return;
    dictionary_appendsym(palette, S("label"), name ? name : S(""));
    atom cells[kColorPopupCells];
    for (atom &a : cells) atom_setobj(&a, dictionary_new());
    dictionary_appendatoms(palette, S("usercolors"), kColorPopupCells, cells);
}

// Builds the store for a user without saved palettes: three of them, labelled "user palette 1" to
// "user palette 3". The caller takes over the store.
dictionary *colorpopup_inituserpalettes(void)
{
    dictionary *store = dictionary_new();
    atom list[3];
    for (long i = 0; i < 3; ++i) {
        char label[64];
        std::snprintf(label, sizeof label, "user palette %ld", i + 1);
        dictionary *d = dictionary_new();
        colorpopup_initpalette(d, S(label));
        atom_setobj(list + i, d);
    }
    dictionary_appendatoms(store, S("palettes"), 3, list);
    return store;
}

dictionary *colorpopup_userpalettes(void)
{
    return palettes().store;
}

// Tries the store in memory, then the preferences, then a new one. Palettes are appended without a
// check for duplicates, so the list must not hold the user palettes yet, as after free_all.
void colorpopup_adduserpalettes(void)
{
    Palettes &p = palettes();
    if (!p.store) p.store = store_from_preferences();
    if (!p.store) p.store = colorpopup_inituserpalettes();
    for (dictionary *d : store_palettes(p.store)) p.list.push_back(d);
}

// Fills eleven atoms: the colour at 0 to 3, the same colour again at 4 to 7, then a symbol, a
// whole number and a float at 8 to 10. Nothing names the parts, so their positions carry the
// meaning and have to stay.
void colorpopup_store(dictionary *palette, long index, const jrgba *color)
{
    dictionary *cell = colorpopup_usercell(palette, index);
    if (!cell || !color) return;
    atom info[kColorPopupInfoAtoms];
    jrgba c = *color;
    jrgba_to_atoms(&c, info);
    jrgba_to_atoms(&c, info + 4);
    atom_setsym(info + 8, S("mix with black"));
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0.0);
    dictionary_appendatoms(cell, S("colorinfo"), kColorPopupInfoAtoms, info);
}

// Puts the colour attributes of a style into the cells from 0 on. cell moves on just when a colour
// was read, so skipped attributes leave no gap: if the first name is not a colour and the next two
// are, those land in cells 0 and 1. Colours beyond the last cell are left out.
void colorpopup_setstylecolors(object *style, dictionary *palette)
{
    if (!style || !palette) return;
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(style, &count, &names) != RUV_ERR_NONE) return;
    symbol *const k_style = S("style"), *const k_rgba = S("rgba");
    long cell = 0;
    for (long i = 0; i < count && cell < kColorPopupCells; ++i) {
        long n = 0;
        atom *v = nullptr;
        // Read as the attribute's own table would answer, without making the table
        // of every attribute of the style only to look at one entry of each.
        object *attribute = object_isnogood(style) ? nullptr : object_attr_get(style, names[i]);
        const bool rgba = attribute && ruv_attr_deferred::value(attribute, k_style, &n, &v) && n > 0 && v &&
                          atom_gettype(v) == atomtype_sym && atom_getsym(v) == k_rgba;
        if (v) sysmem_freeptr(v);
        if (!rgba) continue;
        jrgba c{};
        if (object_attr_getjrgba(style, names[i], &c) != RUV_ERR_NONE) continue;
        colorpopup_store(palette, cell++, &c);
    }
    if (names) sysmem_freeptr(names);
}

void colorpopup_createdefaultpalettes(void)
{
    // Splits the default colours over two palettes of at most 30. With 45 colours, first is 30 and
    // second is min(max(0, 15), 30) = 15. With 20, second is 0 and that palette is still listed,
    // with a count of 0 and no "colors" entry.
    const long total = vell_default_color_count();
    const long first = std::min(total, static_cast<long>(kColorPopupCells));
    const long second = std::min(std::max(0L, total - kColorPopupCells), static_cast<long>(kColorPopupCells));
    auto colour_palette = [](const char *label, long from, long count) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("label"), gensym_tr(label));
        std::vector<atom> colours(static_cast<size_t>(4 * count));
        for (long i = 0; i < count; ++i) {
            jrgba c{};
            vell_default_color_rgba(&c, from + i);
            jrgba_to_atoms(&c, colours.data() + 4 * i);
        }
        dictionary_appendlong(d, S("count"), count);
        if (count > 0) dictionary_appendatoms(d, S("colors"), 4 * count, colours.data());
        dictionary_appendlong(d, S("readonly"), 1);
        add_owned(d);
    };
    colour_palette("Vell Colors 1", 0, first);
    colour_palette("Vell Colors 2", kColorPopupCells, second);
    dictionary *style = dictionary_new();
    // The cells must exist before colorpopup_setstylecolors fills them, so this call comes first.
    colorpopup_initpalette(style, S("Style Colors"));
    dictionary_appendlong(style, S("readonly"), 1);
    colorpopup_setstylecolors(reinterpret_cast<object *>(style_getglobal()), style);
    add_owned(style);
}

// Turns a patcher document into a read-only palette: each box with a "bgcolor" adds a colour, in
// document order, and a box whose varname is "label" gives the palette its name. A document that
// reads but has no such boxes still gives a palette, with a count of 0; -1 means there was nothing
// to read.
long colorpopup_readpalette(const char *filename, short path)
{
    if (!filename) return -1;
    dictionary *doc = nullptr;
    if (dictionary_read(filename, path, &doc) != 0 || !doc) return -1;
    dictionary *palette = dictionary_new();
    std::vector<atom> colours;
    symbol *label = nullptr;
    object *patcher = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getdictionary(doc, S("patcher"), &patcher) == RUV_ERR_NONE && is_dictionary(patcher) &&
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &ac, &av) == RUV_ERR_NONE &&
        av) {
        for (long i = 0; i < ac; ++i) {
            if (atom_gettype(av + i) != atomtype_obj) continue;
            auto *entry = static_cast<object *>(atom_getobj(av + i));
            if (!is_dictionary(entry)) continue;
            object *box = nullptr;
            if (dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box) !=
                    RUV_ERR_NONE ||
                !is_dictionary(box))
                continue;
            auto *b = reinterpret_cast<dictionary *>(box);
            // This test comes before the one for the label, so a box with both just adds a colour.
            // A bgcolor that cannot be used becomes white instead of being skipped, which keeps
            // the later colours in their places.
            if (dictionary_hasentry(b, S("bgcolor"))) {
                jrgba c{1, 1, 1, 1};
                if (!read_colour(b, &c)) c = {1, 1, 1, 1};
                atom four[4];
                jrgba_to_atoms(&c, four);
                colours.insert(colours.end(), four, four + 4);
                continue;
            }
            symbol *varname = nullptr;
            if (dictionary_getsym(b, S("varname"), &varname) != RUV_ERR_NONE || varname != S("label"))
                continue;
            symbol *text = nullptr;
            if (dictionary_hasentry(b, S("text")) && dictionary_getsym(b, S("text"), &text) == RUV_ERR_NONE &&
                text)
                label = text;
            else
                label = symbol_unique();
        }
    }
    object_free(doc);
    if (label) dictionary_appendsym(palette, S("label"), label);
    const long count = static_cast<long>(colours.size() / 4);
    if (count > 0)
        dictionary_appendatoms(palette, S("colors"), static_cast<long>(colours.size()), colours.data());
    dictionary_appendlong(palette, S("count"), count);
    dictionary_appendsym(palette, S("filename"), S(filename));
    dictionary_appendlong(palette, S("readonly"), 1);
    add_owned(palette);
    return 0;
}

// The dictionary that was read becomes the palette itself, where colorpopup_readpalette builds a
// new one. It joins the owned palettes and not the store, so colorpopup_saveuserpalettes does not
// write it.
long colorpopup_readuserpalette(const char *filename, short path)
{
    if (!filename) return -1;
    dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != 0 || !d) return -1;
    if (!is_user_palette(d)) {
        object_free(d);
        return -1;
    }
    add_owned(d);
    return 0;
}

// The reader is chosen by the file name, in which the extension may stand anywhere. Neither
// extension contains the other, so the order of the two tests does not matter; other files are
// passed over.
void colorpopup_readpalettesfromfolder(short path)
{
    void *folder = path_openfolder(path);
    if (!folder) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (std::strstr(name, ".ruvpat"))
            colorpopup_readpalette(name, path);
        else if (std::strstr(name, ".ruvpalette"))
            colorpopup_readuserpalette(name, path);
    }
    path_closefolder(folder);
}

// Rebuilds the whole list in display order: user palettes, files from the packages, then the
// built-in ones. As free_all drops the store, the user palettes come back as the preferences hold
// them. Palette pointers taken before this call are no longer valid after it.
void colorpopup_initpalettes(void)
{
    install_freeing();
    free_all(nullptr);
    colorpopup_adduserpalettes();
    if (linklist *folders = packages_createsubpathlist("palettes", 1)) {
        const long n = linklist_getsize(folders);
        for (long i = 0; i < n; ++i)
            colorpopup_readpalettesfromfolder(
                static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(folders, i))));
        object_free(folders);
    }
    colorpopup_createdefaultpalettes();
    Palettes &p = palettes();
    // The rebuilt list may be shorter: an index of 12 with 10 palettes goes back to 0. The name is
    // read again even when the index stays, since another palette may stand there now.
    if (p.index >= colorpopup_palettecount()) p.index = 0;
    p.name = colorpopup_palettename(p.index);
}

// ---- files ----

void colorpopup_importpalette(void)
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[1] = {kPaletteFileType};
    if (open_dialog(name, &path, &type, types, 1) != 0) return;
    if (colorpopup_readuserpalette(name, path) != 0) object_error(nullptr, "%s is not a palette file", name);
}

void colorpopup_exportpalette(void)
{
    dictionary *current = colorpopup_currentpalette();
    if (!current) return;
    char name[MAX_FILENAME_CHARS] = "";
    std::snprintf(name, sizeof name, "%s", str_tr("untitled"));
    short path = 0;
    long type = 0;
    long types[1] = {kPaletteFileType};
    if (saveasdialog_extended(name, &path, &type, types, 1) != 0) return;
    std::string base = name;
    // The label is the file name without its last extension: "warm.old.ruvpalette" gives
    // "warm.old". A name whose only dot comes first, such as ".warm", is kept whole, so the label
    // is not left empty.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
    // The new label goes on a clone, so the palette in the list keeps its own.
    dictionary *copy = dictionary_clone(current);
    if (!copy) return;
    dictionary_appendsym(copy, S("label"), S(base.c_str()));
    dictionary_write(copy, name, path);
    object_free(copy);
}

// Puts a clone of the store under the key that store_from_preferences reads, so the popup can go
// on changing its own store without touching the saved one. Palettes outside the store are not
// included.
void colorpopup_saveuserpalettes(void)
{
    dictionary *prefs = simpleprefs_dictionary();
    dictionary *store = palettes().store;
    if (!prefs || !store) return;
    if (dictionary *copy = dictionary_clone(store)) {
        dictionary_appenddictionary(prefs, S("userpalettes"), reinterpret_cast<object *>(copy));
        simpleprefs_changed();
    }
}
