// The atom text form: escaping and quoting of symbols, the printing of floats, the text
// of each atom and of a run of atoms, and the symbol conversion that reads "$1", ","
// and ";" symbols back as argument and separator atoms.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

bool is_space(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_digit19(char c)
{
    return c >= '1' && c <= '9';
}

bool needs_slash(char c, long flags)
{
    return (c == ';' && !(flags & SLASH_SEMI_ORDINARY)) || (c == ',' && !(flags & SLASH_COMMA_ORDINARY)) ||
           c == '"' || c == '\\';
}

// True when the lexer would read a token starting with this text as a dollar
// argument: "$" and a digit, then nothing or anything but a digit 1 to 9.
bool reads_as_argument(const char *text)
{
    return text[0] == '$' && is_digit(text[1]) && !is_digit19(text[2]);
}

// The escaped text of a symbol (or, with blanks set, of a dollar-symbol argument, whose
// blanks are escaped since it is never quoted), at most BINBUF_ATOMTEXT_MAX characters.
// A pair of backslash and character is never split by the bound, so a cut text cannot
// end in a lone backslash that would swallow the separator after it.
void escape_into(std::string &out, const char *text, long flags, bool blanks = false)
{
    out.clear();
    if (!text) return;
    if (text[0] == '$' && is_digit19(text[1]) && text[2] == '\0') {
        out.push_back('\\');
        out.append(text, 2);
        return;
    }
    const char *p = text;
    if (!blanks && reads_as_argument(text)) {
        // A symbol that would read back as an argument ("$0", "$1a", "$2;"): the backslash
        // in front keeps it a symbol.
        out.push_back('\\');
        out.push_back('$');
        ++p;
    }
    for (; *p; ++p) {
        const bool slash = needs_slash(*p, flags) || (blanks && is_space(*p));
        if (out.size() + (slash ? 2 : 1) > static_cast<size_t>(BINBUF_ATOMTEXT_MAX)) break;
        if (slash) out.push_back('\\');
        out.push_back(*p);
    }
}

bool holds_space(const std::string &s)
{
    for (char c : s) {
        if (is_space(c)) return true;
    }
    return false;
}

// Quotes an escaped text when the lexer would otherwise split it or read it as a number.
// Inside the quotes only the escapes of '\' and '"' are needed.
void requote_string(std::string &escaped)
{
    if (!holds_space(escaped) && !ruv_text::reads_as_number(escaped.c_str())) return;
    std::string q;
    q.reserve(escaped.size() + 2);
    q.push_back('"');
    constexpr size_t limit = BINBUF_ATOMTEXT_MAX - 1;  // the closing quote makes the maximum
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\\' && i + 1 < escaped.size()) {
            const char next = escaped[i + 1];
            ++i;
            if (next == '\\' || next == '"') {
                if (q.size() + 2 > limit) break;
                q.push_back('\\');
            } else if (q.size() + 1 > limit) {
                break;
            }
            q.push_back(next);
            continue;
        }
        if (c == '\\') break;  // a lone trailing backslash has nothing to escape
        if (q.size() + 1 > limit) break;
        q.push_back(c);
    }
    q.push_back('"');
    escaped.swap(q);
}

// Adds one to the decimal integer text [begin, end) (an optional '-' first), in place
// in s: the magnitude moves one away from zero.
void bump_integer_text(std::string &s, size_t end)
{
    size_t begin = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t i = end;
    while (i > begin) {
        --i;
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    s.insert(begin, 1, '1');
}

void eatzeros_string(std::string &s, long integerpart)
{
    const size_t dot = s.find('.');
    if (dot == std::string::npos) return;
    while (s.size() > dot + 1 && s.back() == '0') s.pop_back();
    if (integerpart >= -1 && integerpart <= 1) return;
    const size_t nfrac = s.size() - dot - 1;
    if (nfrac < 5) return;
    const char f1 = s[dot + 1], f2 = s[dot + 2], f3 = s[dot + 3], f4 = s[dot + 4];
    if (f1 == '9' && f2 == '9' && f3 == '9') {
        s.resize(dot);
        bump_integer_text(s, dot);
        s.push_back('.');
    } else if (f2 == '9' && f3 == '9') {
        s.resize(dot + 1);
        s.push_back(static_cast<char>(f1 + 1));
    } else if (f2 != '9' && f3 == '9' && (f4 == '8' || f4 == '9')) {
        s.resize(dot + 1);
        s.push_back(f1);
        s.push_back(static_cast<char>(f2 + 1));
    } else if (f3 == '0' && f4 == '0') {
        s.resize(dot + 1);
        if (f2 != '0') {
            s.push_back(f1);
            s.push_back(f2);
        } else if (f1 != '0') {
            s.push_back(f1);
        }
    } else if (f2 == '0' && f3 == '0') {
        s.resize(dot + 1);
        if (f1 != '0') s.push_back(f1);
    }
}

// The value truncated toward zero, for eatzeros; values beyond the range of long only
// need to be told apart from -1, 0 and 1.
long truncated(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return LONG_MAX;
    if (v <= -9.0e18) return LONG_MIN;
    return static_cast<long>(v);
}

void append_float(std::string &out, double v)
{
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    eatzeros_string(s, truncated(v));
    out += s;
}

symbol *sym_or_empty(const std::string &s)
{
    symbol *r = gensym(s.c_str());
    return r ? r : gensym("");
}

// Removes every backslash, keeping the character after it (at most
// BINBUF_ATOMTEXT_MAX characters); null when the text holds none.
symbol *unslashed(const char *text)
{
    if (!std::strchr(text, '\\')) return nullptr;
    std::string r;
    for (const char *p = text; *p && r.size() < static_cast<size_t>(BINBUF_ATOMTEXT_MAX); ++p) {
        if (*p == '\\') {
            ++p;
            if (!*p) break;
        }
        r.push_back(*p);
    }
    return sym_or_empty(r);
}

}  // namespace

namespace ruv_text {

void convert_symbols(atom *atoms, long n)
{
    if (!atoms) return;
    for (long i = 0; i < n; ++i) {
        atom *a = atoms + i;
        if (a->type != atomtype_sym || !a->value.v_sym) continue;
        const char *t = a->value.v_sym->name;
        if (t[0] == ',') {
            a->type = atomtype_comma;
            a->value.v_long = 0;
            continue;
        }
        if (t[0] == ';') {
            a->type = atomtype_semi;
            a->value.v_long = 0;
            continue;
        }
        if (t[0] == '$' && is_digit19(t[1])) {
            if (t[2] == '\0') {
                a->type = atomtype_dollar;
                a->value.v_long = t[1] - '0';
                continue;
            }
            if (!is_digit19(t[2])) {
                symbol *rest = gensym(t + 1);
                if (symbol *u = unslashed(rest->name)) rest = u;
                a->type = atomtype_dollsym;
                a->value.v_sym = rest;
                continue;
            }
        }
        if (symbol *u = unslashed(t)) a->value.v_sym = u;
    }
}

void append_atomtext(std::string &out, const atom *a, long flags)
{
    char buf[32];
    switch (a->type) {
        case atomtype_long: {
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(a->value.v_long));
            out.append(buf, r.ptr);
            break;
        }
        case atomtype_float:
            append_float(out, a->value.v_float);
            break;
        case atomtype_sym: {
            std::string e;
            escape_into(e, a->value.v_sym ? a->value.v_sym->name : "", flags);
            requote_string(e);
            out += e;
            break;
        }
        case atomtype_obj: {
            out.push_back('(');
            out += object_isnogood(a->value.v_obj) ? "???" : object_classname(a->value.v_obj)->name;
            out.push_back(')');
            break;
        }
        case atomtype_semi:
            out += ";\r";
            break;
        case atomtype_comma:
            out.push_back(',');
            break;
        case atomtype_dollar: {
            out.push_back('$');
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(a->value.v_long));
            out.append(buf, r.ptr);
            break;
        }
        case atomtype_dollsym: {
            std::string e;
            escape_into(e, a->value.v_sym ? a->value.v_sym->name : "", flags, true);
            out.push_back('$');
            out += e;
            break;
        }
        default:
            out += "???";
            break;
    }
}

void append_textform(std::string &out, const atom *atoms, long n, long flags)
{
    for (long i = 0; i < n; ++i) {
        const short t = atoms[i].type;
        const bool separator = t == atomtype_semi || t == atomtype_comma;
        if (i > 0 && atoms[i - 1].type != atomtype_semi && !separator) out.push_back(' ');
        append_atomtext(out, atoms + i, flags);
    }
}

long text_to_handle(const std::string &text, ruv_handle h, long *size)
{
    if (!h) {
        if (size) *size = 0;
        return 1;
    }
    const long n = static_cast<long>(text.size());
    if (sysmem_resizehandle(h, n) != 0) {
        sysmem_resizehandle(h, 1);
        if (size) *size = 0;
        return 1;
    }
    if (n > 0) std::memcpy(*h, text.data(), static_cast<size_t>(n));
    if (size) *size = n;
    return 0;
}

}  // namespace ruv_text

void slash_flags(char *out, const char *text, long flags)
{
    if (!out) return;
    std::string e;
    escape_into(e, text, flags);
    std::memcpy(out, e.c_str(), e.size() + 1);
}

long requote(char *text)
{
    if (!text) return 0;
    std::string s(text, strnlen(text, BINBUF_ATOMTEXT_MAX));
    if (!holds_space(s) && !ruv_text::reads_as_number(s.c_str())) return 0;
    requote_string(s);
    std::memcpy(text, s.c_str(), s.size() + 1);
    return 1;
}

void eatzeros(char *text, long integerpart)
{
    if (!text) return;
    std::string s(text);
    eatzeros_string(s, integerpart);
    // Only ever shorter, or one digit longer when "9.999..." becomes "10." (which is
    // still shorter than the fraction it replaced).
    std::memcpy(text, s.c_str(), s.size() + 1);
}

long binbuf_atomtext(const atom *a, char *out, long flags)
{
    if (!out) return 0;
    out[0] = '\0';
    if (!a) return 0;
    std::string s;
    ruv_text::append_atomtext(s, a, flags);
    if (s.size() > static_cast<size_t>(BINBUF_ATOMTEXT_MAX)) s.resize(BINBUF_ATOMTEXT_MAX);
    std::memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<long>(s.size());
}
