// Fonts: the reference-counted font record over the toolkit font, family names
// through the font map and the system's font matching (so that a family that is not
// installed still draws with a real face), measuring and shortening text, the list
// of installed fonts by full name and fixed-width queries, which the toolkit cannot
// answer itself.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/private_fonts.h"
#include "ruv/fontinfo.h"
#include "ruv/fontmap.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr double kFontScale = 1.0;

struct Families {
    std::mutex lock;
    bool listed = false;
    juce::StringArray installed;  // the families the toolkit can draw
    std::unordered_map<std::string, juce::String> resolved;
    const char *last_text = nullptr;
    std::string last_copy;
    juce::String last_name;
};

Families &families()
{
    static Families *f = new Families;
    return *f;
}

std::atomic<unsigned long> g_families_generation{0};

bool fontconfig_ready()
{
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

// The best face fontconfig offers for the family that the toolkit can draw, or empty.
juce::String matched_family(const char *family, const juce::StringArray &installed)
{
    if (!fontconfig_ready()) return {};
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    juce::String found;
    if (FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && found.isEmpty(); ++i) {
            FcChar8 *name = nullptr;
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                const juce::String candidate = juce::String::fromUTF8(reinterpret_cast<const char *>(name));
                if (installed.contains(candidate)) {
                    found = candidate;
                    break;
                }
            }
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return found;
}

bool is_placeholder(const juce::String &name)
{
    return name.startsWithChar('<');
}

juce::String resolve_uncached(const char *family, Families &f)
{
    if (!f.listed) {
        f.installed = juce::Font::findAllTypefaceNames();
        f.listed = true;
    }
    symbol *mapped = fontmap_getmapping(gensym(family), nullptr);
    const juce::String name = juce::String::fromUTF8(mapped && mapped->name ? mapped->name : family);
    // The toolkit resolves its own placeholders to its default faces.
    if (is_placeholder(name) || f.installed.contains(name) || ruv::fonts::is_private_family(name))
        return name;
    const juce::String fallback = matched_family(name.toRawUTF8(), f.installed);
    if (fallback.isNotEmpty()) return fallback;
    return juce::Font::getDefaultSansSerifFontName();
}

// The spacing fontconfig records for the face drawn for the family.
bool fontconfig_fixed_width(const juce::String &family)
{
    if (!fontconfig_ready()) return false;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toRawUTF8()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    bool fixed = false;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        int spacing = FC_PROPORTIONAL;
        if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch)
            fixed = spacing == FC_MONO || spacing == FC_CHARCELL;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return fixed;
}

void copy_truncated(const juce::String &text, char *buf, long size)
{
    if (!buf || size <= 0) return;
    const char *utf8 = text.toRawUTF8();
    size_t n = std::strlen(utf8);
    if (n > static_cast<size_t>(size - 1)) {
        n = static_cast<size_t>(size - 1);
        // Never half a character.
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xc0) == 0x80) --n;
    }
    std::memcpy(buf, utf8, n);
    buf[n] = '\0';
}

char g_platform_fontname[128];

// Style endings of a font's full name, tried in this order.
const char *const kStyleEndings[] = {" bold",    " italic",       " bold italic", " bolditalic",
                                     " oblique", " bold oblique", " boldoblique"};

bool ends_with_ignoring_case(const juce::String &name, const char *ending)
{
    return name.endsWithIgnoreCase(ending);
}

// Drops the style variants whose plain face is listed too, scanning from the last
// name to the first.
void drop_style_variants(std::vector<juce::String> &names)
{
    for (size_t i = names.size(); i-- > 0;) {
        const juce::String name = names[i];
        for (const char *ending : kStyleEndings) {
            if (!ends_with_ignoring_case(name, ending)) continue;
            const juce::String base =
                name.dropLastCharacters(static_cast<int>(std::strlen(ending))).trimEnd();
            const juce::String plain = base + " plain";
            bool present = false;
            for (const juce::String &other : names)
                if (other == base || other.equalsIgnoreCase(plain)) {
                    present = true;
                    break;
                }
            if (present) {
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
}

// The line height (ascent plus descent, as the toolkit measures it) of the face drawn
// for the family, per unit of its em, read from the face's file; 0 when it cannot be.
double face_height_per_em(const juce::String &family)
{
    if (!fontconfig_ready()) return 0;
    static FT_Library library = nullptr;
    static const bool freetype = FT_Init_FreeType(&library) == 0;
    if (!freetype) return 0;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return 0;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toRawUTF8()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    double ratio = 0;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8 *file = nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
            FT_New_Face(library, reinterpret_cast<const char *>(file), index, &face) == 0) {
            if (face->units_per_EM > 0 && face->ascender > face->descender)
                ratio = static_cast<double>(face->ascender - face->descender) / face->units_per_EM;
            FT_Done_Face(face);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return ratio;
}

// The toolkit height of a font whose em is one unit. The toolkit's point height on
// this system is the face's ascent, where documents were laid out with the em as the
// size: text at size 12 would stand a tenth larger than the boxes made for it, and a
// line of it would no longer fit their height. Answers are kept for the run.
double height_per_em(const juce::Font &font)
{
    static std::mutex lock;
    static auto *known = new std::unordered_map<std::string, double>();
    // Fonts are made for every box's text: most ask for the family asked for last.
    thread_local juce::String last_family;
    thread_local double last_ratio = 0;
    const juce::String family = font.getTypefaceName();
    if (last_ratio > 0 && family == last_family) return last_ratio;
    const std::string key = family.toStdString();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = known->find(key); found != known->end()) {
            last_family = family;
            return last_ratio = found->second;
        }
    }
    double ratio = face_height_per_em(family);
    // Without the face's file, the toolkit's own points.
    if (!(ratio > 0)) {
        const juce::Typeface::Ptr face = font.getTypefacePtr();
        const float points = face ? face->getHeightToPointsFactor() : 0.0f;
        ratio = points > 0 ? 1.0 / points : 1.0;
    }
    std::lock_guard<std::mutex> guard(lock);
    last_family = family;
    return last_ratio = known->emplace(key, ratio).first->second;
}

}  // namespace

juce::Font jfont_sized(const juce::Font &font, double size)
{
    return font.withHeight(static_cast<float>(size * kFontScale * height_per_em(font)));
}

double jfont_size_of(const juce::Font &font)
{
    return font.getHeight() / height_per_em(font) / kFontScale;
}

juce::String jfont_resolve_family(const char *family)
{
    if (!family) family = "";
    Families &f = families();
    std::lock_guard<std::mutex> guard(f.lock);
    // Most names come from symbols, whose text stays where it is: the last answer for
    // the same place and the same text is taken without building a key.
    if (f.last_text == family && f.last_copy == family) return f.last_name;
    auto found = f.resolved.find(family);
    if (found == f.resolved.end()) found = f.resolved.emplace(family, resolve_uncached(family, f)).first;
    f.last_text = family;
    f.last_copy = family;
    f.last_name = found->second;
    return found->second;
}

void jfont_forget_resolved_families()
{
    Families &f = families();
    std::lock_guard<std::mutex> guard(f.lock);
    f.resolved.clear();
    f.last_text = nullptr;
    f.last_copy.clear();
    g_families_generation.fetch_add(1, std::memory_order_release);
}

unsigned long jfont_families_generation()
{
    return g_families_generation.load(std::memory_order_acquire);
}

namespace {

// A font of one of the application's own families holds its face: the toolkit would
// otherwise look the name up among this system's fonts (unless the look that knows
// them is installed) and draw a fallback.
juce::Font with_private_face(const juce::Font &font)
{
    if (!ruv::fonts::is_private_family(font.getTypefaceName())) return font;
    juce::Typeface::Ptr face = ruv::fonts::private_typeface(font.getTypefaceName(), font.getTypefaceStyle());
    if (!face) return font;
    juce::Font bound(face);
    bound.setHeight(font.getHeight());
    bound.setUnderline(font.isUnderlined());
    return bound;
}

}  // namespace

juce::Font jfont_make_juce_font(const char *family, bool italic, bool bold, double size)
{
    const int style = (italic ? juce::Font::italic : 0) | (bold ? juce::Font::bold : 0);
    return jfont_sized(with_private_face(juce::Font(jfont_resolve_family(family), 12.0f, style)), size);
}

const juce::Font &jfont_juce_font(const t_jfont *f)
{
    static const juce::Font *plain = new juce::Font;
    return f ? f->font : *plain;
}

// ---- fonts ----

t_jfont *jfont_create(const char *family, long slant, long weight, double size)
{
    auto *f = new t_jfont;
    f->font = jfont_make_juce_font(family, slant != 0, weight != 0, size);
    return f;
}

t_jfont *jfont_create_from_ruvfont(short number, short size)
{
    symbol *name = fontinfo_getname(number);
    const char *family = name && name->name && name->name[0] ? name->name : "Courier";
    return jfont_create(family, 0, 0, size);
}

t_jfont *jfont_reference(t_jfont *f)
{
    if (f) ++f->refcount;
    return f;
}

void jfont_destroy(t_jfont *f)
{
    if (f && --f->refcount <= 0) delete f;
}

long jfont_isequalto(t_jfont *a, t_jfont *b)
{
    return a && b && a->font == b->font ? 1 : 0;
}

void jfont_set_family(t_jfont *f, symbol *family)
{
    if (!f || !family) return;
    const double size = jfont_size_of(f->font);
    f->font.setTypefaceName(jfont_resolve_family(family->name));
    f->font = jfont_sized(with_private_face(f->font), size);
}

symbol *jfont_get_family(t_jfont *f)
{
    return f ? gensym(f->font.getTypefaceName().toRawUTF8()) : gensym("");
}

void jfont_set_slant(t_jfont *f, long slant)
{
    if (!f) return;
    f->font.setItalic(slant == JGRAPHICS_FONT_SLANT_ITALIC);
    f->font = with_private_face(f->font);
}

long jfont_get_slant(t_jfont *f)
{
    return f && f->font.isItalic() ? 1 : 0;
}

void jfont_set_weight(t_jfont *f, long weight)
{
    if (!f) return;
    f->font.setBold(weight == JGRAPHICS_FONT_WEIGHT_BOLD);
    f->font = with_private_face(f->font);
}

long jfont_get_weight(t_jfont *f)
{
    return f && f->font.isBold() ? 1 : 0;
}

void jfont_set_font_size(t_jfont *f, double size)
{
    if (f) f->font = jfont_sized(f->font, size);
}

double jfont_get_font_size(t_jfont *f)
{
    return f ? jfont_size_of(f->font) : 0.0;
}

void jfont_set_underline(t_jfont *f, long underline)
{
    if (f) f->font.setUnderline(underline != 0);
}

long jfont_get_underline(t_jfont *f)
{
    return f && f->font.isUnderlined() ? 1 : 0;
}

void jfont_extents(t_jfont *f, t_jgraphics_font_extents *extents)
{
    if (!extents) return;
    const juce::Font &font = jfont_juce_font(f);
    extents->ascent = font.getAscent();
    extents->descent = font.getDescent();
    extents->height = font.getHeight();
    extents->max_x_advance = 0.0;
    extents->max_y_advance = 0.0;
}

void jfont_text_measure(t_jfont *f, const char *utf8, double *width, double *height)
{
    const juce::Font &font = jfont_juce_font(f);
    if (height) *height = font.getHeight();
    if (utf8 && width) *width = font.getStringWidthFloat(juce::String::fromUTF8(utf8));
}

void jfont_text_measuretext_wrapped(t_jfont *f, const char *utf8, long includewhitespace, double *width,
                                    double *height, long *numlines, double wrapwidth)
{
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, utf8, f, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    jtextlayout_measuretext(layout, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(layout);
}

void jfont_get_em_dimensions(t_jfont *f, double *width, double *height)
{
    if (!f) return;
    juce::Typeface *face = f->font.getTypefacePtr().get();
    if (!face) return;
    if (width) *width = face->getStringWidth("M") * f->font.getHeight();
    if (height) *height = f->font.getHeight();
}

double jfont_get_heighttocharheightratio(t_jfont *f)
{
    if (!f) return 1.0;
    juce::Typeface *face = f->font.getTypefacePtr().get();
    if (!face || face->getHeightToPointsFactor() == 0.0f) return 1.0;
    return 1.0 / face->getHeightToPointsFactor();
}

bool jfont_ellipsified(const juce::Font &font, const juce::String &text, double width, juce::String &out)
{
    // A text exactly as wide as the room fits.
    if (width >= font.getStringWidthFloat(text)) {
        out = text;
        return true;
    }
    const juce::String ellipsis = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
    const double e = font.getStringWidthFloat(ellipsis);
    // Measuring every prefix of a long text would take time growing with its square:
    // the glyph positions, laid out once, pass over the prefixes too wide to fit. A
    // prefix is as wide as the position after it but for one pair's kerning, less than
    // the font's height.
    int n = text.length() - 1;
    juce::Array<int> glyphs;
    juce::Array<float> positions;
    font.getGlyphPositions(text, glyphs, positions);
    if (positions.size() == text.length() + 1) {
        const double reach = width - e + font.getHeight();
        while (n > 0 && positions[n] > reach) --n;
    }
    for (; n >= 0; --n) {
        const juce::String cut = text.substring(0, n);
        if (font.getStringWidthFloat(cut) + e <= width) {
            out = cut + ellipsis;
            return true;
        }
    }
    return false;
}

void jfont_ellipsifytext(t_jfont *f, char *utf8, long bufsize, double width)
{
    if (!utf8 || bufsize <= 0) return;
    const juce::String text = juce::String::fromUTF8(utf8);
    juce::String shortened;
    if (jfont_ellipsified(jfont_juce_font(f), text, width, shortened) && shortened != text)
        copy_truncated(shortened, utf8, bufsize);
}

long jfont_isfixedwidth(const char *family)
{
    return fontconfig_fixed_width(jfont_resolve_family(family)) ? 1 : 0;
}

const char *jfont_get_default_fixedwidth_name(void)
{
    static const std::string *name = [] {
        juce::String found;
        juce::Font mono(juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
        if (juce::Typeface *face = mono.getTypefacePtr().get()) found = face->getName();
        const juce::StringArray installed = juce::Font::findAllTypefaceNames();
        if (found.isEmpty() || is_placeholder(found) || !installed.contains(found))
            found = matched_family("monospace", installed);
        if (found.isEmpty()) found = juce::Font::getDefaultMonospacedFontName();
        return new std::string(found.toStdString());
    }();
    return name->c_str();
}

void jfont_copy_juce_default_fontname(char *buf, long size)
{
    copy_truncated(juce::Font::getDefaultSansSerifFontName(), buf, size);
}

void jfont_copy_juce_platform_fontname(char *buf, long size)
{
    if (!buf) {
        copy_truncated(juce::Font::getDefaultSansSerifFontName(), g_platform_fontname,
                       static_cast<long>(sizeof g_platform_fontname));
        return;
    }
    copy_truncated(juce::String::fromUTF8(g_platform_fontname), buf, size);
}

ruv_err jfont_getfontlist(long *count, symbol ***list)
{
    std::vector<juce::String> names;
    if (fontconfig_ready()) {
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *wanted = FcObjectSetBuild(FC_FULLNAME, nullptr);
        FcFontSet *set = pattern && wanted ? FcFontList(nullptr, pattern, wanted) : nullptr;
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8 *full = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &full) != FcResultMatch || !full ||
                    !*full)
                    continue;
                names.push_back(juce::String::fromUTF8(reinterpret_cast<const char *>(full)));
            }
            FcFontSetDestroy(set);
        }
        if (wanted) FcObjectSetDestroy(wanted);
        if (pattern) FcPatternDestroy(pattern);
    }
    // Faces of the application's own fonts that the system's list does not name.
    for (const juce::String &name : ruv::fonts::private_font_names())
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    drop_style_variants(names);
    auto **out =
        static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *) * (names.size() + 1))));
    long n = 0;
    if (out)
        for (const juce::String &name : names) out[n++] = gensym(name.toRawUTF8());
    if (count) *count = n;
    if (list)
        *list = out;
    else
        sysmem_freeptr(out);
    return RUV_ERR_NONE;
}

double jgraphics_getfontscale(void)
{
    return kFontScale;
}

long jgraphics_system_canantialiastexttotransparentbg(void)
{
    return 1;
}
