// The markup helpers that need no view: element definitions, escaping text for
// markup, colour strings and whitespace folding.
#include <cctype>
#include <cstring>
#include <string>

#include "ruv/markup.h"
#include "ruv/sysmem.h"

// Builds markup elements and converts text for them, keeping no state between calls. The element
// and the escaped text are allocated with sysmem and left to the caller, while colour parsing and
// whitespace folding write into storage the caller passes in.
t_element *element_new(symbol *name, symbol *format, long link, long bold, long italic, long underline,
                       jrgba *color)
{
    auto *e = static_cast<t_element *>(sysmem_newptrclear(sizeof(t_element)));
    if (!e) return nullptr;
    e->name = name;
    e->format = format;
    e->link = link;
    e->bold = bold;
    e->italic = italic;
    e->underline = underline;
    if (color) e->color = *color;
    // Opaque black (0, 0, 0, 1) counts as a colour through its alpha; without a colour argument
    // the cleared memory gives false.
    e->hascolor = e->color.red != 0 || e->color.green != 0 || e->color.blue != 0 || e->color.alpha != 0;
    return e;
}

void markup_escapedtext_util(const char *text, char **out)
{
    if (!out) return;
    const std::string in = text ? text : "";
    std::string escaped;
    escaped.reserve(in.size());
    // One pass over the input, so the ampersand of an inserted reference is not escaped again.
    for (char c : in) {
        if (c == '&')
            escaped += "&#0038;";
        else if (c == '<')
            escaped += "&#0060;";
        else if (c == '>')
            escaped += "&#0062;";
        else
            escaped += c;
    }
    *out = static_cast<char *>(sysmem_newptr(static_cast<long>(escaped.size() + 1)));
    if (*out) std::memcpy(*out, escaped.c_str(), escaped.size() + 1);
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

// Null text or a wrong length leaves opaque black, and a non-hex character counts as 0. "#FF8000"
// gives 1, 128/255 and 0.
void layout_hexcolorstring2jrgba(const char *text, jrgba *out)
{
    if (!out) return;
    *out = {0, 0, 0, 1};
    if (!text) return;
    if (*text == '#') ++text;
    if (std::strlen(text) != 6) return;
    double *channels[] = {&out->red, &out->green, &out->blue};
    for (int i = 0; i < 3; ++i)
        *channels[i] = (hex_digit(text[2 * i]) * 16 + hex_digit(text[2 * i + 1])) / 255.0;
}

// Folds in place: each space written stands for at least one character already read, so the writer
// never overtakes the reader.
void layout_fix_whitespace(char *text, long stripleading)
{
    if (!text) return;
    char *to = text;
    bool inspace = false, atstart = true;
    for (const char *from = text; *from; ++from) {
        if (std::isspace(static_cast<unsigned char>(*from))) {
            inspace = true;
            continue;
        }
        if (inspace && !(atstart && stripleading)) *to++ = ' ';
        inspace = false;
        atstart = false;
        *to++ = *from;
    }
    // Trailing whitespace survives as one space: "  a  b " becomes "a b " with stripleading set, "
    // a b " without.
    if (inspace && !(atstart && stripleading)) *to++ = ' ';
    *to = 0;
}
