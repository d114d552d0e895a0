// The text label box "comment": one text in a font and colour over a filled
// background, with "set" to change the text and "setwithtruncation" to fit a text and
// a suffix into a width, typed in place in an unlocked view like an object box.
// Registered only when no other "comment" class exists.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "graphics/jgraphics/jfont_internal.h"
#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

symbol *S(const char *s)
{
    return gensym(s);
}

struct t_comment {
    jbox b;
    std::string *text;
    symbol *fontname;
    double fontsize;
    char fontface;
    char justification;  // 0 left, 1 centred, 2 right
    jrgba textcolor;
    jrgba bgcolor;
};

ruvclass *g_class = nullptr;
constexpr double kInset = 2.0;

// The atoms as one text, separated by blanks.
std::string atoms_text(long ac, atom *av)
{
    std::string out;
    for (long i = 0; i < ac && av; ++i) {
        if (i) out += ' ';
        if (atom_gettype(av + i) == atomtype_sym) {
            out += atom_getsym(av + i)->name;
            continue;
        }
        char *piece = nullptr;
        long size = 0;
        if (atom_gettext(1, av + i, &size, &piece, 0) == RUV_ERR_NONE && piece) out += piece;
        sysmem_freeptr(piece);
    }
    return out;
}

t_jfont *make_font(t_comment *x)
{
    const long face = x->fontface;
    return jfont_create(x->fontname ? x->fontname->name : "Arial",
                        (face & 2) ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                        (face & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                        x->fontsize > 0 ? x->fontsize : 12.0);
}

object *field_of(t_comment *x)
{
    return jbox_get_textfield(&x->b.ob);
}

bool editing(t_comment *x)
{
    object *field = field_of(x);
    return field && object_attr_getchar(field, S("isediting"));
}

// The text field holds what the in-place editor starts from and what an undo puts
// back; the label paints its own text.
void set_text(t_comment *x, std::string text)
{
    *x->text = std::move(text);
    if (object *field = field_of(x)) object_method(field, S("settext"), x->text->c_str());
    jbox_redraw(&x->b);
}

// Each key typed: the field follows the editor.
void comment_settext(t_comment *x, const char *text)
{
    if (object *field = field_of(x)) object_method(field, S("settext"), text ? text : "");
}

// The end of an edit, and the text an undo puts back.
void comment_enter(t_comment *x)
{
    object *field = field_of(x);
    const char *text = field ? static_cast<const char *>(object_method(field, S("getptr"))) : nullptr;
    *x->text = text ? text : "";
    jbox_redraw(&x->b);
}

ruv_err text_get(t_comment *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av) return RUV_ERR_GENERIC;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, gensym(x->text->c_str()));
    return RUV_ERR_NONE;
}

ruv_err text_set(t_comment *x, object *, long ac, atom *av)
{
    set_text(x, atoms_text(ac, av));
    return RUV_ERR_NONE;
}

// Saved as a string, after the attributes: a symbol would cut a long text.
void comment_jsave(t_comment *x, dictionary *d)
{
    const char *frozen = jbox_frozentext_forsave(reinterpret_cast<object *>(x));
    if (d && frozen && *frozen)
        dictionary_appendstring(d, S("text"), frozen);
    else if (d && !x->text->empty())
        dictionary_appendstring(d, S("text"), x->text->c_str());
}

void comment_set(t_comment *x, symbol *, long ac, atom *av)
{
    set_text(x, atoms_text(ac, av));
}

// The longest start of the text, cut between characters, that fits the width
// together with the suffix; the suffix alone when no character fits.
void comment_setwithtruncation(t_comment *x, symbol *, long ac, atom *av)
{
    if (ac < 2 || !av) return;
    const juce::String text = juce::String::fromUTF8(atoms_text(1, av).c_str());
    const double width = atom_getfloat(av + 1);
    const juce::String suffix =
        ac > 2 ? juce::String::fromUTF8(atoms_text(1, av + 2).c_str()) : juce::String();
    t_jfont *font = make_font(x);
    if (!font) return;
    auto fits = [&](int chars) {
        double w = 0, h = 0;
        jfont_text_measure(font, (text.substring(0, chars) + suffix).toRawUTF8(), &w, &h);
        return w <= width;
    };
    // Widths grow with the characters kept: the longest fitting start by halving.
    int lo = 0, hi = text.length();
    if (!fits(hi)) {
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fits(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
    }
    jfont_destroy(font);
    set_text(x, (text.substring(0, hi) + suffix).toStdString());
}

// Whether the font draws the character itself: a missing one comes out as the
// typeface's box for characters it lacks, the shape a private-use character gets.
juce::Rectangle<float> glyph_bounds(const juce::Font &font, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getTypefacePtr()->getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    juce::Path outline;
    if (glyphs.size() == 1) font.getTypefacePtr()->getOutlineForGlyph(glyphs[0], outline);
    return outline.getBounds();
}

bool has_glyph(const juce::Font &font, juce::juce_wchar c)
{
    if (c < 0x2000) return true;
    return glyph_bounds(font, c) != glyph_bounds(font, 0xE000);
}

// A font of the same size that has the characters the label's font lacks (the arrow
// of a drop-down label, for instance), or null when none is installed.
t_jfont *fallback_font(t_comment *x)
{
    static const bool installed = juce::Font::findAllTypefaceNames().contains("DejaVu Sans");
    return installed
               ? jfont_create("DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL,
                              (x->fontface & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                              x->fontsize > 0 ? x->fontsize : 12.0)
               : nullptr;
}

// One line, in runs: what the font has in it, the rest in the fallback font. Without
// a context it only measures; the width of the line.
double draw_line(t_comment *x, t_jgraphics *g, t_jfont *font, double height, double left = kInset)
{
    // Read by fixed-width characters: indexing the UTF-8 text walks it from its start
    // each time, which a long label would pay for at every character.
    const juce::String text = juce::String::fromUTF8(x->text->c_str());
    const juce::CharPointer_UTF32 chars = text.toUTF32();
    const int length = static_cast<int>(chars.length());
    const juce::Font &face = jfont_juce_font(font);
    t_jfont *fallback = nullptr;
    const double first = left;
    int start = 0;
    while (start < length) {
        const bool own = has_glyph(face, chars[start]);
        int end = start + 1;
        while (end < length && has_glyph(face, chars[end]) == own) ++end;
        if (!own && !fallback) fallback = fallback_font(x);
        t_jfont *f = own || !fallback ? font : fallback;
        const juce::String run(chars + start, chars + end);
        if (t_jtextlayout *layout = g ? jtextlayout_create() : nullptr) {
            jtextlayout_set(layout, run.toRawUTF8(), f, left, kInset, 1e6, height,
                            JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP,
                            JGRAPHICS_TEXTLAYOUT_NOWRAP);
            jtextlayout_settextcolor(layout, &x->textcolor);
            jtextlayout_draw(layout, g);
            jtextlayout_destroy(layout);
        }
        double w = 0, h = 0;
        jfont_text_measure(f, run.toRawUTF8(), &w, &h);
        left += w;
        start = end;
    }
    if (fallback) jfont_destroy(fallback);
    return left - first;
}

// Where a line of that width starts in a box of that width.
double line_start(const t_comment *x, double box, double line)
{
    if (x->justification != 1 && x->justification != 2) return kInset;
    const double room = box - 2 * kInset - line;
    return kInset + (x->justification == 1 ? room / 2 : room);
}

void comment_paint(t_comment *x, object *view)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    if (x->bgcolor.alpha > 0) {
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_fill(g);
    }
    if (x->text->empty() || editing(x)) return;
    t_jfont *font = make_font(x);
    if (!font) return;
    // A label one line high never wraps: its text runs on, clipped by the box.
    t_jgraphics_font_extents e{};
    jfont_extents(font, &e);
    if (r.height - kInset < 2 * (e.ascent + e.descent)) {
        const double start = line_start(x, r.width, draw_line(x, nullptr, font, r.height - kInset));
        draw_line(x, g, font, r.height - kInset, start);
    } else if (t_jtextlayout *layout = jtextlayout_create()) {
        const long across = x->justification == 1   ? JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED
                            : x->justification == 2 ? JGRAPHICS_TEXT_JUSTIFICATION_RIGHT
                                                    : JGRAPHICS_TEXT_JUSTIFICATION_LEFT;
        jtextlayout_set(layout, x->text->c_str(), font, kInset, kInset, r.width - 2 * kInset, r.height - kInset,
                        across | JGRAPHICS_TEXT_JUSTIFICATION_TOP, 0);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void *comment_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_comment *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->text = new std::string();
    x->fontname = S("Arial");
    x->fontsize = 12;
    x->fontface = 0;
    x->justification = 0;
    x->textcolor = {0, 0, 0, 1};
    x->bgcolor = {0, 0, 0, 0};
    if (jbox_new(&x->b, 66 | boxflag_textfield, argc, argv) != RUV_ERR_NONE) {
        delete x->text;
        x->text = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    object *field = field_of(x);
    if (field) {
        // Typed in an unlocked view as one undoable step, like an object box; shown
        // by the label's own painting, never by the field's.
        object_attr_setchar(field, S("editwhenunlocked"), 1);
        object_attr_setchar(field, S("editonclick"), 0);
        object_attr_setchar(field, S("wantsreturn"), 0);
        object_attr_setchar(field, S("visible"), 0);
    }
    dictionary *d = object_dictionaryarg(argc, argv);
    // Taken whole before the attributes turn a string into a symbol.
    std::string text;
    const bool whole = boxface::saved_string(d, S("text"), &text);
    attr_dictionary_process(x, d);
    if (whole) *x->text = std::move(text);
    jbox_ready(&x->b);
    // The label keeps its size as given: its text changing fits nothing.
    if (field) object_attr_setchar(field, S("ready"), 0);
    set_text(x, *x->text);
    return x;
}

void comment_free(t_comment *x)
{
    jbox_free(&x->b);
    delete x->text;
    x->text = nullptr;
}

void add_attr(ruvclass *c, object *a, const char *name, const char *def, const char *type = "symbol")
{
    if (!a || class_addattr(c, a) != RUV_ERR_NONE) {
        if (a) object_free(a);
        return;
    }
    class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    if (def) class_attr_addattr_parse(c, name, "default", S(type), 0, def);
}

void make_class()
{
    if (class_findbyname(S("box"), S("comment"))) return;
    ruvclass *c = class_new("comment", as_method(comment_new), as_method(comment_free), sizeof(t_comment),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(comment_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(comment_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(comment_setwithtruncation), "setwithtruncation", atomtype_gimme, 0);
    class_addmethod(c, as_method(comment_settext), "settext", atomtype_cant, 0);
    class_addmethod(c, as_method(comment_enter), "enter", atomtype_cant, 0);
    class_addmethod(c, as_method(comment_jsave), "jsave", atomtype_cant, 0);
    symbol *f64 = S("float64");
    add_attr(c, attr_offset_new("text", S("symbol"), 0, as_method(text_get), as_method(text_set), 0), "text",
             nullptr);
    add_attr(c, attr_offset_new("fontname", S("symbol"), 0, nullptr, nullptr, offsetof(t_comment, fontname)),
             "fontname", "Arial");
    add_attr(c, attr_offset_new("fontsize", f64, 0, nullptr, nullptr, offsetof(t_comment, fontsize)),
             "fontsize", "12", "float64");
    add_attr(c, attr_offset_new("fontface", S("char"), 0, nullptr, nullptr, offsetof(t_comment, fontface)),
             "fontface", "0", "char");
    add_attr(c,
             attr_offset_new("textjustification", S("char"), 0, nullptr, nullptr,
                             offsetof(t_comment, justification)),
             "textjustification", "0", "char");
    add_attr(
        c, attr_offset_array_new("textcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(t_comment, textcolor)),
        "textcolor", "0. 0. 0. 1.", "float64");
    add_attr(c,
             attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(t_comment, bgcolor)),
             "bgcolor", "0. 0. 0. 0.", "float64");
    for (const char *name : {"textcolor", "bgcolor"})
        class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 100. 20.");
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

void comment_initclass(void)
{
    DeferredMaker making(comment_initclass);
    if (making.first()) make_class();
}
