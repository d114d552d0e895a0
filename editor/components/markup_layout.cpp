// The nobox class "layout": one pass of markup text into a markup view. The text is
// parsed as XML inside a wrapper element; tags change the style stack and the bold,
// italic and underline depths, character data collects into the plain text or into the
// text of the link being read, and every tag first hands the plain text collected so
// far to the view, so that a run carries the style in force before the tag.
#include <expat.h>
#include <strings.h>
#include <sys/random.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/components/markup_component.h"
#include "editor/components/markup_quickparse.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/markup.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruv::internals::as_method;

struct FontTag {
    symbol *face;  // the empty symbol inherits
    int size;      // -1 inherits
    jrgba color;   // all zero inherits
    bool coloured;       // the colour is its own
    juce::Colour colour;  // the colour as runs take it
};

using FontMade = MarkupComponent::MadeFont;
constexpr size_t kKeptFonts = 16;  // a text uses a handful of fonts over and over

// What an open element is, kept from its start so that its end need not read its name.
enum class Opened : unsigned char { bold, italic, underline, anchor, font, link, br, other };

struct LayoutTexts;

struct t_layout {
    object ob;
    long justification;
    // The style stack, the base style first; it lives in the texts block below.
    std::vector<FontTag> *styles;
    std::vector<Opened> *opened;  // the open elements, innermost last
    XML_Parser parser;
    std::string *wrapped;
    MarkupComponent *component;
    symbol *face;
    long size;
    jrgba color;
    long linkbold, linkunderline;
    jrgba linkcolor;
    juce::Colour linkcolour;  // as runs take it
    long bold, italic, underline;
    long anchors, messagelinks;
    // The texts being built; they grow as long as the text runs.
    std::string *target, *linktext, *plain, *title;
    t_element *open;
    hashtab *elements;
    // The fonts made so far: the view's, kept from its earlier texts, or the pass's own
    // when there is no view.
    std::vector<FontMade> *fonts;
    LayoutTexts *texts;        // owns the texts, the styles and the fonts above
    bool primed;               // a text has been set
    bool parsed;               // and parsed
    bool quick;                // and read whole without the XML parser
};

struct LayoutTexts {
    std::string wrapped, target, linktext, plain, title;
    std::vector<FontTag> styles;
    std::vector<Opened> opened;
    std::vector<FontMade> fonts;
    std::optional<juce::Font> spare;  // the font answered when the pass keeps no more of them
    MarkupQuickScratch scan;
};

ruvclass *g_layout = nullptr;

symbol *empty_symbol()
{
    static symbol *const empty = gensym("");
    return empty;
}

bool zero(const jrgba &c)
{
    return c.red == 0 && c.green == 0 && c.blue == 0 && c.alpha == 0;
}

// Channels round to the nearest byte (the drawing layer's converter truncates).
juce::Colour to_colour(const jrgba &c)
{
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

void push_style(t_layout *x, symbol *face, int size, jrgba color)
{
    x->styles->push_back({face ? face : empty_symbol(), size, color, !zero(color), to_colour(color)});
}

// One parser kept for the next pass on each thread: making one costs a handful of
// allocations and a call for random bytes. A reset parser takes a salt for its name
// hashes drawn once for the thread.
struct SpareParser {
    XML_Parser parser = nullptr;
    unsigned long salt = 0;
    ~SpareParser()
    {
        if (parser) XML_ParserFree(parser);
    }
};
thread_local SpareParser t_spare;

XML_Parser take_parser()
{
    XML_Parser p = t_spare.parser;
    t_spare.parser = nullptr;
    if (p && XML_ParserReset(p, nullptr) != XML_TRUE) {
        XML_ParserFree(p);
        p = nullptr;
    }
    if (!p) return XML_ParserCreate(nullptr);
    if (!t_spare.salt && getrandom(&t_spare.salt, sizeof t_spare.salt, 0) != sizeof t_spare.salt) t_spare.salt = 0;
    if (t_spare.salt) XML_SetHashSalt(p, t_spare.salt);
    return p;
}

void give_back_parser(XML_Parser p)
{
    if (!p) return;
    if (t_spare.parser)
        XML_ParserFree(p);
    else
        t_spare.parser = p;
}

// Likewise the texts block of the thread's previous layout, so that its texts, styles
// and fonts keep the room they grew to. What it held is dropped before it is reused.
struct SpareTexts {
    LayoutTexts *texts = nullptr;
    ~SpareTexts() { delete texts; }
};
thread_local SpareTexts t_spare_texts;

LayoutTexts *take_texts()
{
    LayoutTexts *t = t_spare_texts.texts;
    t_spare_texts.texts = nullptr;
    if (!t) {
        t = new LayoutTexts;
        t->fonts.reserve(kKeptFonts);
        return t;
    }
    t->wrapped.clear();
    t->target.clear();
    t->linktext.clear();
    t->plain.clear();
    t->title.clear();
    t->styles.clear();
    t->opened.clear();
    return t;
}

void give_back_texts(LayoutTexts *t)
{
    if (!t) return;
    // Fonts are made again by each pass, from the font map as it stands then.
    t->fonts.clear();
    t->spare.reset();
    // A block grown by a very long text is not kept.
    if (t_spare_texts.texts || t->wrapped.capacity() > 65536 || t->styles.capacity() > 1024 ||
        t->opened.capacity() > 4096 || t->scan.open.capacity() > 4096 || t->scan.names.capacity() > 65536 ||
        t->scan.offsets.capacity() > 1024 || t->scan.spans.capacity() > 1024)
        delete t;
    else
        t_spare_texts.texts = t;
}

// The font of the style in force (the link style for a link's text). It stays valid
// until the next call.
const juce::Font &current_font(t_layout *x, long islink)
{
    symbol *face = nullptr;
    int size = -1;
    for (auto t = x->styles->rbegin(); t != x->styles->rend() && (!face || size == -1); ++t) {
        if (!face && t->face && t->face->name[0]) face = t->face;
        if (size == -1 && t->size != -1) size = t->size;
    }
    const bool bold = islink ? x->linkbold != 0 : x->bold > 0;
    const bool underline = islink ? x->linkunderline != 0 : x->underline > 0;
    const int points = size > 0 ? size : 12;
    const int style = (bold ? 1 : 0) | (x->italic > 0 ? 2 : 0) | (underline ? 4 : 0);
    for (const FontMade &made : *x->fonts)
        if (made.face == face && made.size == points && made.style == style) return made.font;
    // Through the drawing layer's font map, so that a face named in markup is drawn
    // with the face the rest of the program draws for that name.
    juce::Font font = jfont_make_juce_font(face ? face->name : "", x->italic > 0, bold, points);
    font.setUnderline(underline);
    if (x->fonts->size() < kKeptFonts) {
        x->fonts->push_back({face, points, style, std::move(font)});
        return x->fonts->back().font;
    }
    x->texts->spare = std::move(font);
    return *x->texts->spare;
}

juce::Colour current_color(t_layout *x, long islink)
{
    if (x->open) return x->open->hascolor ? to_colour(x->open->color) : x->linkcolour;
    if (islink) return x->linkcolour;
    for (auto t = x->styles->rbegin(); t != x->styles->rend(); ++t)
        if (t->coloured) return t->colour;
    return juce::Colours::transparentBlack;
}

// The fonts of the view, or the pass's own without one.
void take_fonts(t_layout *x)
{
    if (x->component) {
        x->fonts = &x->component->madeFonts(jfont_families_generation());
        x->fonts->reserve(kKeptFonts);  // pushing within the room keeps answered fonts in place
    } else {
        x->fonts = &x->texts->fonts;
    }
}

HypertextComponent *view_of(t_layout *x)
{
    return x->component ? x->component->getLayout() : nullptr;
}

void flush_plain(t_layout *x)
{
    if (x->plain->empty()) return;
    if (HypertextComponent *view = view_of(x))
        view->appendText(juce::String::fromUTF8(x->plain->data(), static_cast<int>(x->plain->size())),
                         current_font(x, 0), current_color(x, 0));
    x->plain->clear();
}

void append_link(t_layout *x, const std::string &target, const std::string &title, const juce::Font &font,
                 const juce::Colour &colour)
{
    if (HypertextComponent *view = view_of(x))
        view->appendLink(juce::String::fromUTF8(x->linktext->data(), static_cast<int>(x->linktext->size())),
                         juce::String::fromUTF8(target.data(), static_cast<int>(target.size())),
                         juce::String::fromUTF8(title.data(), static_cast<int>(title.size())), font, colour);
}

// Element names match in lower case, as far as their first 511 bytes. The name is
// made a symbol only for the elements a text defines itself.
struct ElementName {
    char lower[512];
    size_t length = 0;

    explicit ElementName(const XML_Char *name)
    {
        for (; length < 511 && name[length]; ++length) {
            const char c = name[length];
            lower[length] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        lower[length] = 0;
    }
    std::string_view view() const { return std::string_view(lower, length); }
    symbol *sym() const { return gensym(lower); }
};

// The whitespace of the C locale, without asking the locale for each character.
inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

t_element *defined(t_layout *x, symbol *name)
{
    if (!x->elements) return nullptr;
    void *found = nullptr;
    if (hashtab_lookup(x->elements, name, &found) != RUV_ERR_NONE) return nullptr;
    return static_cast<t_element *>(found);
}

void raise_depths(t_layout *x, const t_element *e, long by)
{
    if (e->bold) x->bold += by;
    if (e->italic) x->italic += by;
    if (e->underline) x->underline += by;
}

// A decimal integer after optional whitespace and a sign; no digits give 0.
int read_size(const char *text)
{
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text)) && value < 100000)
        value = value * 10 + (*text++ - '0');
    return static_cast<int>(negative ? -value : value);
}

void XMLCALL layout_parse_start_element(void *data, const XML_Char *tag, const XML_Char **attributes)
{
    auto *x = static_cast<t_layout *>(data);
    flush_plain(x);
    const ElementName name(tag);
    const std::string_view n = name.view();
    Opened kind = Opened::other;
    if (n == "b") {
        kind = Opened::bold;
        ++x->bold;
    } else if (n == "i") {
        kind = Opened::italic;
        ++x->italic;
    } else if (n == "u") {
        kind = Opened::underline;
        ++x->underline;
    } else if (n == "a") {
        kind = Opened::anchor;
        ++x->anchors;
        x->linktext->clear();
        x->title->clear();
        x->target->clear();  // an anchor without href leads nowhere
        for (const XML_Char **a = attributes; a && a[0]; a += 2) {
            if (strcasecmp(a[0], "href") == 0)
                x->target->assign(a[1]);
            else if (std::strcmp(a[0], "title") == 0)
                x->title->assign(a[1]);
        }
    } else if (n == "font") {
        kind = Opened::font;
        symbol *face = empty_symbol();
        int size = -1;
        jrgba color = {0, 0, 0, 0};
        for (const XML_Char **a = attributes; a && a[0]; a += 2) {
            if (std::strcmp(a[0], "face") == 0)
                face = gensym(a[1]);
            else if (std::strcmp(a[0], "size") == 0)
                size = read_size(a[1]);
            else if (std::strcmp(a[0], "color") == 0)
                layout_hexcolorstring2jrgba(a[1], &color);
        }
        push_style(x, face, size, color);
    } else if (n == "link") {
        kind = Opened::link;
        ++x->messagelinks;
        std::string target = "link ";
        for (const XML_Char **a = attributes; a && a[0]; a += 2) {
            const std::string value = a[1];
            const bool quote = value.find(' ') != std::string::npos &&
                               !(value.size() >= 2 && value.front() == '"' && value.back() == '"');
            target += a[0];
            target += ' ';
            target += quote ? "\"" + value + "\"" : value;
            target += ' ';
        }
        *x->target = target;
        x->linktext->clear();
        x->title->clear();
    } else if (n == "br") {
        kind = Opened::br;
    } else {
        if (t_element *e = defined(x, name.sym())) {
            x->linktext->clear();
            x->title->clear();
            x->open = e;
            raise_depths(x, e, 1);
        }
    }
    x->opened->push_back(kind);
}

void XMLCALL layout_parse_end_element(void *data, const XML_Char *tag)
{
    auto *x = static_cast<t_layout *>(data);
    flush_plain(x);
    // The parser ends only the element open innermost.
    if (x->opened->empty()) return;
    const Opened kind = x->opened->back();
    x->opened->pop_back();
    if (kind == Opened::bold) {
        --x->bold;
    } else if (kind == Opened::italic) {
        --x->italic;
    } else if (kind == Opened::underline) {
        --x->underline;
    } else if (kind == Opened::anchor || kind == Opened::link) {
        long &depth = kind == Opened::anchor ? x->anchors : x->messagelinks;
        if (depth > 0) {
            --depth;
            append_link(x, *x->target, *x->title, current_font(x, 1), current_color(x, 1));
        }
    } else if (kind == Opened::font) {
        if (x->styles->size() > 1) x->styles->pop_back();
    } else if (kind == Opened::br) {
        if (HypertextComponent *view = view_of(x))
            view->appendText("\r", current_font(x, 0), current_color(x, 0));
    } else if (x->open && x->open->name && ElementName(tag).view() == x->open->name->name) {
        t_element *e = x->open;
        const juce::Colour colour = e->hascolor ? to_colour(e->color) : x->linkcolour;
        if (e->link) {
            std::string target = e->format ? e->format->name : "";
            const size_t at = target.find("%s");
            if (at != std::string::npos) target.replace(at, 2, *x->linktext);
            append_link(x, target, std::string(), current_font(x, 0), colour);
        } else {
            std::string shown = *x->linktext;
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            if (HypertextComponent *view = view_of(x))
                view->appendText(juce::String::fromUTF8(shown.data(), static_cast<int>(shown.size())),
                                 current_font(x, 0), colour);
        }
        raise_depths(x, e, -1);
        x->open = nullptr;
    }
}

void XMLCALL layout_parse_char(void *data, const XML_Char *text, int length)
{
    auto *x = static_cast<t_layout *>(data);
    const bool inlink = x->anchors > 0 || x->messagelinks > 0 || x->open;
    std::string *into = inlink ? x->linktext : x->plain;
    // Every run of whitespace becomes one space. The parser may hand one stretch of text
    // over in several pieces: whitespace that runs across two of them still folds into
    // one space.
    bool space = !into->empty() && into->back() == ' ';
    // Text that needs no folding goes over in whole stretches: only a whitespace
    // character other than a single space ends one.
    int start = 0;
    for (int i = 0; i < length; ++i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Eight bytes at a time past text that needs no folding: no byte below a space,
        // and no space after a space.
        while (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL,
                               kLow = 0x7f7f7f7f7f7f7f7fULL;
            if ((word - kOnes * ' ') & ~word & kHigh) break;
            const uint64_t others = word ^ (kOnes * ' ');
            const uint64_t spaces = ~(((others & kLow) + kLow) | others | kLow);  // the top bit of each space
            if ((spaces & (spaces << 8)) || (space && (spaces & 0x80))) break;
            space = (spaces >> 63) != 0;
            i += 8;
        }
        if (i >= length) break;
#endif
        const char c = text[i];
        if (static_cast<unsigned char>(c) > ' ' || !is_space(c)) {
            space = false;
            continue;
        }
        if (space || c != ' ') {
            into->append(text + start, static_cast<size_t>(i - start));
            if (!space) into->push_back(' ');
            start = i + 1;
        }
        space = true;
    }
    into->append(text + start, static_cast<size_t>(length - start));
}

// ---- messages ----

void layout_setcomponent(t_layout *x, void *component)
{
    x->component =
        component ? dynamic_cast<MarkupComponent *>(static_cast<juce::Component *>(component)) : nullptr;
    take_fonts(x);
}

void layout_setjustification(t_layout *x, long justification)
{
    x->justification = justification;
    if (HypertextComponent *view = view_of(x)) {
        const int flags = justification == 1   ? juce::Justification::centred
                          : justification == 2 ? juce::Justification::right
                                               : juce::Justification::left;
        view->setJustification(juce::Justification(flags));
    }
}

void layout_setinitialfont(t_layout *x, symbol *face, long size, jrgba *color)
{
    x->face = face ? face : empty_symbol();
    x->size = size;
    if (color) x->color = *color;
}

void layout_setlinkstyle(t_layout *x, long bold, long underline, jrgba *color)
{
    x->linkbold = bold;
    x->linkunderline = underline;
    if (color) x->linkcolor = *color;
    x->linkcolour = to_colour(x->linkcolor);
}

void layout_setbgcolor(t_layout *x, jrgba *color)
{
    if (x->component && color) x->component->setBackgroundColor(to_colour(*color));
}

// The state before a text's first tag: the base style, nothing open, and an empty view.
void begin_pass(t_layout *x)
{
    x->target->clear();
    x->linktext->clear();
    x->plain->clear();
    x->title->clear();
    x->bold = x->italic = x->underline = x->anchors = x->messagelinks = 0;
    x->open = nullptr;
    take_fonts(x);
    x->styles->clear();
    x->opened->clear();
    push_style(x, x->face, static_cast<int>(x->size), x->color);
    if (x->component) {
        if (juce::Viewport *viewport = x->component->getViewport()) viewport->setViewPosition(0, 0);
        x->component->getLayout()->clear();
    }
}

void layout_initparsing(t_layout *x, const char *text, hashtab *elements)
{
    give_back_parser(x->parser);
    x->parser = nullptr;
    const size_t length = text ? std::strlen(text) : 0;
    x->wrapped->clear();
    x->wrapped->reserve(length + 11);
    x->wrapped->append("<foo>").append(text ? text : "", length).append("</foo>");
    x->elements = elements;
    begin_pass(x);
    x->primed = true;
    x->parsed = x->quick = false;
}

// The line ends of a text as the XML parser counts them: a carriage return, a line
// feed, or the two together.
long line_ends(const std::string &text)
{
    long n = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++n;
    return n;
}

// The XML parser of this text, made (or taken from the thread's spare) when it is
// first needed.
XML_Parser parser_of(t_layout *x)
{
    if (!x->parser && x->primed) {
        x->parser = take_parser();
        if (x->parser) {
            XML_SetElementHandler(x->parser, layout_parse_start_element, layout_parse_end_element);
            XML_SetCharacterDataHandler(x->parser, layout_parse_char);
            XML_SetUserData(x->parser, x);
        }
    }
    return x->parser;
}

long layout_parse(t_layout *x)
{
    if (!x->primed || !x->component) return 0;
    const int length = static_cast<int>(x->wrapped->size());
    if (!x->parsed) {
        x->parsed = true;
        // Most texts are read by the quick reader. It checks a text whole before it
        // reads it, so that one it declines goes to the XML parser with nothing laid out.
        MarkupQuickScratch &scan = x->texts->scan;
        if (markup_quickparse(x->wrapped->data(), x->wrapped->size(), nullptr, nullptr, nullptr, nullptr, scan)) {
            markup_quickparse(x->wrapped->data(), x->wrapped->size(), x, layout_parse_start_element,
                              layout_parse_end_element, layout_parse_char, scan);
            x->quick = true;
            return 1;
        }
    } else if (x->quick) {
        // Read already: the parser is brought to the end of the same text, unheard, so
        // that it answers a second parse as it answers for a finished document.
        x->quick = false;
        if (XML_Parser p = parser_of(x)) {
            XML_SetElementHandler(p, nullptr, nullptr);
            XML_SetCharacterDataHandler(p, nullptr);
            XML_Parse(p, x->wrapped->data(), length, 1);
        }
    }
    XML_Parser p = parser_of(x);
    return p && XML_Parse(p, x->wrapped->data(), length, 1) == XML_STATUS_OK;
}

// The error of the last parse: its line and text (for the box's report).
long layout_geterror(t_layout *x, long *line, const char **text)
{
    if (x->quick) {
        // Read whole: no error, at the last line of the text.
        if (line) *line = 1 + line_ends(*x->wrapped);
        if (text) *text = XML_ErrorString(XML_ERROR_NONE);
        return XML_ERROR_NONE;
    }
    XML_Parser p = parser_of(x);
    if (!p) return 0;
    const XML_Error code = XML_GetErrorCode(p);
    if (line) *line = static_cast<long>(XML_GetCurrentLineNumber(p));
    if (text) *text = XML_ErrorString(code);
    return code;
}

const char *layout_getwrappedtext(t_layout *x)
{
    return x->wrapped->c_str();
}

void *layout_new()
{
    auto *x = static_cast<t_layout *>(object_alloc(g_layout));
    if (!x) return nullptr;
    x->face = empty_symbol();
    x->size = 12;
    x->color = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    x->linkcolour = to_colour(x->linkcolor);
    // The texts, the styles and the fonts live in one block beside the object.
    x->texts = take_texts();
    x->wrapped = &x->texts->wrapped;
    x->target = &x->texts->target;
    x->linktext = &x->texts->linktext;
    x->plain = &x->texts->plain;
    x->title = &x->texts->title;
    x->styles = &x->texts->styles;
    x->opened = &x->texts->opened;
    x->fonts = &x->texts->fonts;
    push_style(x, x->face, static_cast<int>(x->size), x->color);
    return x;
}

void layout_free(t_layout *x)
{
    give_back_parser(x->parser);
    x->parser = nullptr;
    give_back_texts(x->texts);
    x->texts = nullptr;
}

t_layout *as_layout(object *o)
{
    return o && object_class(o) == g_layout ? reinterpret_cast<t_layout *>(o) : nullptr;
}

}  // namespace

juce::Font layout_current_font(object *layout, long islink)
{
    t_layout *x = as_layout(layout);
    return x ? current_font(x, islink) : juce::Font();
}

juce::Colour layout_current_color(object *layout, long islink)
{
    t_layout *x = as_layout(layout);
    return x ? current_color(x, islink) : juce::Colours::transparentBlack;
}

void layout_initclass(void)
{
    if (g_layout) return;
    ruvclass *c =
        class_new("layout", as_method(layout_new), as_method(layout_free), sizeof(t_layout), nullptr, 0);
    class_addmethod(c, as_method(layout_setcomponent), "setcomponent", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_setjustification), "setjustification", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_setinitialfont), "setinitialfont", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_setlinkstyle), "setlinkstyle", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_setbgcolor), "setbgcolor", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_initparsing), "initparsing", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_parse), "parse", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_geterror), "geterror", atomtype_cant, 0);
    class_addmethod(c, as_method(layout_getwrappedtext), "getwrappedtext", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_layout = c;
}
