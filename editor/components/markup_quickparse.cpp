// The quick markup reader: one pass over the document with a table of byte classes.
// What it accepts is a strict part of what the XML parser accepts, so whatever it
// cannot be sure of it declines.
#include "editor/components/markup_quickparse.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

enum : unsigned char {
    kData = 1,       // character data as it stands
    kNameStart = 2,  // may begin a name
    kName = 4,       // may go on a name
    kSpace = 8,      // white space inside a tag
    kValue = 16,     // an attribute value as it stands (the quotes are checked first)
};

constexpr std::array<unsigned char, 256> make_classes()
{
    std::array<unsigned char, 256> c{};
    for (int b = 0x20; b < 0x7f; ++b) c[b] = kData | kValue;
    c['<'] = 0;
    c['&'] = 0;
    c[']'] = kValue;  // "]]>" may not stand in character data
    c['\t'] = kData | kSpace;
    c['\n'] = kData | kSpace;
    c['\r'] = kSpace;  // in character data it reads as a line feed
    c[' '] |= kSpace;
    for (int b = 'a'; b <= 'z'; ++b) c[b] |= kNameStart | kName;
    for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kNameStart | kName;
    for (int b = '0'; b <= '9'; ++b) c[b] |= kName;
    c['_'] |= kNameStart | kName;
    c['-'] |= kName;
    c['.'] |= kName;
    return c;
}
constexpr std::array<unsigned char, 256> kClasses = make_classes();

inline bool is(unsigned char b, unsigned char what)
{
    return (kClasses[b] & what) != 0;
}

inline bool trail(unsigned char b)
{
    return (b & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 character of an XML document at p, or 0.
// Surrogates, U+FFFE and U+FFFF are not characters of a document.
size_t utf8_length(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = *p;
    const size_t left = static_cast<size_t>(end - p);
    if (b >= 0xc2 && b <= 0xdf) return left >= 2 && trail(p[1]) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
        if (left < 3 || !trail(p[1]) || !trail(p[2])) return 0;
        if (b == 0xe0 && p[1] < 0xa0) return 0;
        if (b == 0xed && p[1] > 0x9f) return 0;
        if (b == 0xef && p[1] == 0xbf && p[2] > 0xbd) return 0;
        return 3;
    }
    if (b >= 0xf0 && b <= 0xf4) {
        if (left < 4 || !trail(p[1]) || !trail(p[2]) || !trail(p[3])) return 0;
        if (b == 0xf0 && p[1] < 0x90) return 0;
        if (b == 0xf4 && p[1] > 0x8f) return 0;
        return 4;
    }
    return 0;
}

const unsigned char *skip_space(const unsigned char *p, const unsigned char *end)
{
    while (p < end && is(*p, kSpace)) ++p;
    return p;
}

const unsigned char *skip_name(const unsigned char *p, const unsigned char *end)
{
    if (p >= end || !is(*p, kNameStart)) return nullptr;
    while (++p < end && is(*p, kName)) {
    }
    return p;
}

// The character a named entity reference at p ("&...;") stands for, or 0; p moves past it.
char entity(const unsigned char *&p, const unsigned char *end)
{
    static constexpr struct {
        const char *name;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto &e : kEntities) {
        const size_t n = std::strlen(e.name);
        if (static_cast<size_t>(end - p) >= n && std::memcmp(p, e.name, n) == 0) {
            p += n;
            return e.c;
        }
    }
    return 0;
}

// The characters a named reference stands for, kept where the handler can read them.
const char *entity_text(char c)
{
    static constexpr char kTexts[] = "&<>\"'";
    return std::strchr(kTexts, c);
}

// A character reference at p ("&#...;" or "&#x...;") as UTF-8 into out; answers its
// length, or 0 for one that is not well-formed or not a character of a document.
size_t character_reference(const unsigned char *&p, const unsigned char *end, char out[4])
{
    const unsigned char *q = p + 2;
    const bool hex = q < end && *q == 'x';
    if (hex) ++q;
    unsigned long code = 0;
    const unsigned char *digits = q;
    for (; q < end && *q != ';'; ++q) {
        int digit;
        if (*q >= '0' && *q <= '9')
            digit = *q - '0';
        else if (hex && *q >= 'a' && *q <= 'f')
            digit = *q - 'a' + 10;
        else if (hex && *q >= 'A' && *q <= 'F')
            digit = *q - 'A' + 10;
        else
            return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        if (code >= 0x110000) return 0;
    }
    if (q >= end || q == digits) return 0;
    // Characters: tab, line feed, carriage return, and from space up, without the
    // surrogates, U+FFFE and U+FFFF.
    if (code < 0x20 ? code != 0x9 && code != 0xa && code != 0xd
                    : (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe || code == 0xffff)
        return 0;
    p = q + 1;
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xc0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xe0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out[2] = static_cast<char>(0x80 | (code & 0x3f));
        return 3;
    }
    out[0] = static_cast<char>(0xf0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out[3] = static_cast<char>(0x80 | (code & 0x3f));
    return 4;
}

}  // namespace

bool markup_quickparse(const char *text, size_t length, void *data, MarkupStartHandler start,
                       MarkupEndHandler end_handler, MarkupCharHandler chars, MarkupQuickScratch &s)
{
    s.open.clear();
    if (!text || length == 0 || length > static_cast<size_t>(INT_MAX)) return false;
    const auto *const begin = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *const end = begin + length;
    const unsigned char *p = begin;
    // The document is one element with nothing around it.
    if (*p != '<') return false;
    while (p < end) {
        if (*p != '<') {
            // Character data, handed over up to the next reference or tag.
            const unsigned char *run = p;
            while (p < end) {
                const unsigned char b = *p;
                if (is(b, kData)) {
                    ++p;
                } else if (b == ']') {
                    if (end - p >= 3 && p[1] == ']' && p[2] == '>') return false;
                    ++p;
                } else if (b >= 0x80) {
                    const size_t n = utf8_length(p, end);
                    if (!n) return false;
                    p += n;
                } else {
                    break;
                }
            }
            if (p > run && chars) chars(data, reinterpret_cast<const char *>(run), static_cast<int>(p - run));
            if (p < end && *p == '&') {
                if (end - p >= 2 && p[1] == '#') {
                    char code[4];
                    const size_t n = character_reference(p, end, code);
                    if (!n) return false;
                    if (chars) chars(data, code, static_cast<int>(n));
                } else {
                    const char c = entity(p, end);
                    if (!c) return false;
                    if (chars) chars(data, entity_text(c), 1);
                }
            } else if (p < end && *p == '\r') {
                // A line end of a carriage return, with or without a line feed after it.
                p += end - p >= 2 && p[1] == '\n' ? 2 : 1;
                if (chars) chars(data, "\n", 1);
            } else if (p < end && *p != '<') {
                return false;
            }
            continue;
        }
        ++p;
        if (p < end && *p == '/') {
            // An end tag: it must close the element open innermost.
            const unsigned char *name = ++p;
            p = skip_name(p, end);
            if (!p) return false;
            const size_t n = static_cast<size_t>(p - name);
            p = skip_space(p, end);
            if (p >= end || *p != '>') return false;
            ++p;
            if (s.open.empty()) return false;
            const auto [offset, size] = s.open.back();
            if (size != n || std::memcmp(begin + offset, name, n) != 0) return false;
            s.open.pop_back();
            if (end_handler) {
                s.names.assign(reinterpret_cast<const char *>(name), n);
                end_handler(data, s.names.c_str());
            }
            if (s.open.empty()) return p == end;
            continue;
        }
        // A start tag, or an empty element.
        const unsigned char *name = p;
        p = skip_name(p, end);
        if (!p) return false;
        const size_t length_of_name = static_cast<size_t>(p - name);
        s.spans.clear();
        bool empty = false;
        for (;;) {
            const unsigned char *before = p;
            p = skip_space(p, end);
            if (p >= end) return false;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (end - p < 2 || p[1] != '>') return false;
                p += 2;
                empty = true;
                break;
            }
            // An attribute: apart from what came before, a name, "=" and a quoted value.
            if (p == before) return false;
            const unsigned char *attribute = p;
            p = skip_name(p, end);
            if (!p) return false;
            const size_t n = static_cast<size_t>(p - attribute);
            p = skip_space(p, end);
            if (p >= end || *p != '=') return false;
            p = skip_space(p + 1, end);
            if (p >= end || (*p != '"' && *p != '\'')) return false;
            const unsigned char quote = *p++;
            const unsigned char *value = p;
            while (p < end && *p != quote) {
                if (is(*p, kValue)) {
                    ++p;
                } else if (*p >= 0x80) {
                    const size_t k = utf8_length(p, end);
                    if (!k) return false;
                    p += k;
                } else {
                    return false;
                }
            }
            if (p >= end) return false;
            ++p;
            // No attribute twice.
            for (size_t i = 0; i < s.spans.size(); i += 2)
                if (s.spans[i].second == n && std::memcmp(begin + s.spans[i].first, attribute, n) == 0)
                    return false;
            s.spans.emplace_back(static_cast<size_t>(attribute - begin), n);
            s.spans.emplace_back(static_cast<size_t>(value - begin), static_cast<size_t>(p - 1 - value));
        }
        s.open.emplace_back(static_cast<size_t>(name - begin), length_of_name);
        if (start || end_handler) {
            // The name and the attributes as the handlers take them.
            s.names.assign(reinterpret_cast<const char *>(name), length_of_name).push_back('\0');
            s.offsets.clear();
            for (const auto &[offset, size] : s.spans) {
                s.offsets.push_back(s.names.size());
                s.names.append(text + offset, size).push_back('\0');
            }
            s.attributes.clear();
            for (const size_t offset : s.offsets) s.attributes.push_back(s.names.c_str() + offset);
            s.attributes.push_back(nullptr);
            if (start) start(data, s.names.c_str(), s.attributes.data());
        }
        if (empty) {
            s.open.pop_back();
            if (end_handler) end_handler(data, s.names.c_str());
            if (s.open.empty()) return p == end;
        }
    }
    return false;
}
