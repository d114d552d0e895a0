// The 56 colour swatches the colour selector shows: their default colours, reading
// them from a swatch file (once, lazily, from the preferences folder), writing them,
// and writing them back at quit when they changed.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "graphics/boxstyle/style_files.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/colorpanel.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

constexpr const char *kSwatchFile = "swatches.ruvswatches";
constexpr const char *kOlderSwatchFile = "swatches.ruvpref";

// Red, green and blue bytes; entries 53 and 54 are given as fractions instead.
constexpr unsigned kDefaults[SWATCHES_COUNT] = {
    0x000000, 0xFFFFFF, 0xDBDBDB, 0xD3D3D3, 0xB1B1B1, 0x898989, 0x5C5C5C, 0x424242, 0xCF5F5F, 0xD35D8A,
    0x97477C, 0xDF40B7, 0xED5CDD, 0xC154D7, 0x251360, 0x9D8DD3, 0x671CB3, 0x522F74, 0x15406E, 0x156E69,
    0x80B7C3, 0x0CE9E9, 0x3DA4B5, 0xADD1D1, 0x88BF88, 0x8BD997, 0x51B552, 0x7AB551, 0xACD192, 0xC3D192,
    0xD5DB8A, 0xEAEFAB, 0xD7BD6E, 0x805C43, 0x6A3D1C, 0x685C0B, 0x781D8B, 0x644760, 0x956788, 0x836F7D,
    0x6B6F85, 0x6B8585, 0x5F705A, 0x24401C, 0x7E6C81, 0xED95FF, 0x5A5685, 0xF1E968, 0xFF569E, 0x361120,
    0x314819, 0x362211, 0, 0, 0xD3BCD5, 0xBD2FC1};

// n / 255 to six significant digits, as the defaults were written.
double six_digits(unsigned n)
{
    const double v = n / 255.0;
    if (v == 0) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::atof(text);
}

// Unpacks each 0xRRGGBB value into opaque fractions: 0xCF5F5F gives red 0.811765 and green and
// blue 0.372549.
std::array<jrgba, SWATCHES_COUNT> defaults()
{
    std::array<jrgba, SWATCHES_COUNT> out{};
    for (int i = 0; i < SWATCHES_COUNT; ++i) {
        const unsigned c = kDefaults[i];
        out[i] = {six_digits((c >> 16) & 0xFF), six_digits((c >> 8) & 0xFF), six_digits(c & 0xFF), 1.0};
    }
    // Indices count from 0, so these are the 53rd and 54th swatches; they replace what the loop
    // stored there.
    out[52] = {0.96, 0.44, 0.48, 1.0};
    out[53] = {0.28, 0.92, 0.64, 1.0};
    return out;
}

// Made at its first use (the colour selector's), not as the library loads: the
// defaults cost a text conversion per component.
std::array<jrgba, SWATCHES_COUNT> &palette()
{
    static std::array<jrgba, SWATCHES_COUNT> colours = defaults();
    return colours;
}
// Set by swatches_setcolor, swatches_setdirty and a successful read; it decides whether
// swatches_shutdown writes.
bool s_swatches_dirty = false;
// Set at the first swatches_init, whether or not a file was found, so the folder is tried once
// until swatches_reset.
bool s_swatches_inited = false;

symbol *S(const char *t)
{
    return gensym(t);
}

// Gives 0 when the folder can't be had, which the callers take as "no folder" and skip their file
// work.
short preferences_folder()
{
    short path = 0;
    return preferences_path("", 1, &path) == 0 ? path : 0;
}

}  // namespace

// Clearing the dirty flag keeps the defaults from being written at quit, and clearing the other
// lets the next swatches_init read the saved file again.
void swatches_reset(void)
{
    palette() = defaults();
    s_swatches_dirty = false;
    s_swatches_inited = false;
}

// Gives opaque black for an index outside 0 to 55. It doesn't load the saved colours itself: until
// swatches_init has run, the defaults are returned.
void swatches_getcolor(long index, jrgba *color)
{
    if (!color) return;
    if (index < 0 || index >= SWATCHES_COUNT) {
        *color = {0, 0, 0, 1};
        return;
    }
    *color = palette()[static_cast<size_t>(index)];
}

void swatches_setcolor(long index, const jrgba *color)
{
    if (!color || index < 0 || index >= SWATCHES_COUNT) return;
    palette()[static_cast<size_t>(index)] = *color;
    s_swatches_dirty = true;
}

long swatches_isdirty(void)
{
    return s_swatches_dirty ? 1 : 0;
}

void swatches_setdirty(long dirty)
{
    s_swatches_dirty = dirty != 0;
}

// Entry i of the file's list goes to swatch i. An entry that is malformed is skipped and its
// swatch keeps its present colour, without shifting those after it. Returns 0 once a non-empty
// list is found, even if entries were skipped, and -1 otherwise.
long swatches_read(const char *filename, short path)
{
    dictionary *d = style_read_dictionary_quietly(filename, path);
    if (!d) return -1;
    long ac = 0;
    atom *av = nullptr;
    long result = -1;
    if (dictionary_getatoms(d, S("swatches"), &ac, &av) == RUV_ERR_NONE && av && ac > 0) {
        // A longer list is cut at 56; a shorter one leaves the remaining swatches as they were.
        const long n = std::min<long>(ac, SWATCHES_COUNT);
        for (long i = 0; i < n; ++i) {
            if (atom_gettype(av + i) != atomtype_obj || !atom_getobj(av + i)) continue;
            auto *entry = static_cast<object *>(atom_getobj(av + i));
            if (object_isnogood(entry) || object_classname(entry) != S("dictionary")) continue;
            long cc = 0;
            atom *cv = nullptr;
            if (dictionary_getatoms(reinterpret_cast<dictionary *>(entry), S("color"), &cc, &cv) != RUV_ERR_NONE ||
                cc < 4 || !cv)
                continue;
            // All four atoms are checked before the swatch is touched, so a colour is taken whole
            // or not at all.
            bool numbers = true;
            for (int k = 0; k < 4; ++k)
                numbers = numbers && (atom_gettype(cv + k) == atomtype_float || atom_gettype(cv + k) == atomtype_long);
            if (!numbers) continue;
            palette()[static_cast<size_t>(i)] = {atom_getfloat(cv), atom_getfloat(cv + 1),
                                                 atom_getfloat(cv + 2), atom_getfloat(cv + 3)};
        }
        // Loading counts as a change, so swatches_shutdown writes the palette out; that is also
        // how colours read from the older file come to be stored under kSwatchFile.
        s_swatches_dirty = true;
        result = 0;
    }
    // Freed only here, since the atoms and entries used above belong to this dictionary.
    object_free(d);
    return result;
}

// Builds one dictionary per swatch, in index order, because swatches_read goes by position.
long swatches_write(const char *filename, short path)
{
    dictionary *d = dictionary_new();
    if (!d) return -1;
    atom entries[SWATCHES_COUNT];
    for (int i = 0; i < SWATCHES_COUNT; ++i) {
        dictionary *e = dictionary_new();
        atom c[4];
        const jrgba &v = palette()[static_cast<size_t>(i)];
        atom_setfloat(c, v.red);
        atom_setfloat(c + 1, v.green);
        atom_setfloat(c + 2, v.blue);
        atom_setfloat(c + 3, v.alpha);
        dictionary_appendatoms(e, S("color"), 4, c);
        atom_setobj(entries + i, e);
    }
    atomarray *list = atomarray_new(SWATCHES_COUNT, entries);
    if (!list) {
        // Without the list nothing owns the entry dictionaries yet, so they are freed one by one.
        for (atom &e : entries) object_free(static_cast<object *>(atom_getobj(&e)));
        object_free(d);
        return -1;
    }
    // From here ownership is a chain: the list frees its entries, and freeing d frees the list, so
    // one object_free below clears everything.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, S("swatches"), reinterpret_cast<object *>(list));
    const long err = dictionary_write(d, filename, path);
    object_free(d);
    return err == 0 ? 0 : -1;
}

// Marked as done before the attempt, so a missing or bad file isn't tried again at each call. The
// older file is read only when the newer one fails.
void swatches_init(void)
{
    if (s_swatches_inited) return;
    s_swatches_inited = true;
    const short path = preferences_folder();
    if (!path) return;
    if (swatches_read(kSwatchFile, path) != 0) swatches_read(kOlderSwatchFile, path);
}

// The flag is cleared only after a successful write; if the folder or the write fails, the palette
// stays dirty and another call tries again.
void swatches_shutdown(void)
{
    if (!s_swatches_dirty) return;
    const short path = preferences_folder();
    if (path && swatches_write(kSwatchFile, path) == 0) s_swatches_dirty = false;
}
