// The dictionary syntax: "key : values" pairs with sub-dictionaries between braces, in
// text and in atoms, translated to JSON text (and so to dictionaries through the JSON
// reader) and written back from dictionaries as atoms. Every string of the JSON text is
// escaped and every bare number is a valid JSON number, so no input text can change the
// structure of what the reader sees; braces that do not balance are refused before
// anything is translated.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/charset.h"
#include "ruv/compression.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Sub-dictionaries nested deeper than this are refused (the translation recurses).
constexpr int k_max_depth = 512;

struct Token {
    std::string text;
    bool quoted = false;  // quoted tokens are always strings, never structure
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_struct(const Token &t, char c)
{
    return !t.quoted && t.text.size() == 1 && t.text[0] == c;
}

// Outside double quotes, white space ends a token and ":", "{" and "}" are tokens of
// their own. A double quote that begins a token opens a quoted run up to the next
// unescaped double quote (inside it \" and \\ stand for the character); a run left
// open ends with the text.
std::vector<Token> tokenize(const char *text)
{
    std::vector<Token> out;
    Token cur;
    bool open = false;
    auto flush = [&] {
        if (open) out.push_back(std::move(cur));
        cur = Token();
        open = false;
    };
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (is_space(c)) {
            flush();
        } else if (c == ':' || c == '{' || c == '}') {
            flush();
            out.push_back(Token{std::string(1, c), false});
        } else if (c == '"' && !open) {
            cur.quoted = true;
            open = true;
            for (++p; *p && *p != '"'; ++p) {
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                cur.text += *p;
            }
            flush();
            if (!*p) break;
        } else {
            cur.text += c;
            open = true;
        }
    }
    flush();
    return out;
}

bool braces_balance(const std::vector<Token> &tokens)
{
    long depth = 0;
    for (const Token &t : tokens) {
        if (is_struct(t, '{')) ++depth;
        if (is_struct(t, '}') && --depth < 0) return false;
    }
    return depth == 0;
}

bool all_digits(const std::string &s, size_t from, size_t to)
{
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A decimal number with an optional minus sign, digits and at most one full stop, and
// at least one digit: its JSON form ("5." as 5.0, ".5" as 0.5), or "" when the token
// is not one. Leading zeros ("007") keep the token a string, so nothing is lost.
std::string json_number(const Token &t)
{
    if (t.quoted) return {};
    const std::string &s = t.text;
    const size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    const size_t dot = s.find('.', start);
    const size_t intend = dot == std::string::npos ? s.size() : dot;
    const bool has_int = all_digits(s, start, intend);
    const bool has_frac = dot != std::string::npos && all_digits(s, dot + 1, s.size());
    if (intend > start && !has_int) return {};
    if (dot != std::string::npos && dot + 1 < s.size() && !has_frac) return {};
    if (!has_int && !has_frac) return {};
    if (has_int && intend - start > 1 && s[start] == '0') return {};
    std::string out = s.substr(0, start);
    out += has_int ? s.substr(start, intend - start) : std::string("0");
    if (dot != std::string::npos) {
        out += '.';
        out += has_frac ? s.substr(dot + 1) : std::string("0");
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at s[i] (a byte of 0x80 or more), or 0.
size_t utf8_length(const std::string &s, size_t i)
{
    const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c = b(0);
    auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return b(k) >= lo && b(k) <= hi; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// A JSON string: quotes, backslashes and control characters escaped, and any byte
// that does not belong to well-formed UTF-8 replaced by U+FFFD, so the reader always
// takes it.
void append_json_string(std::string &out, const std::string &s)
{
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const size_t n = utf8_length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(s, i, n);
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void append_scalar(std::string &out, const Token &t)
{
    const std::string number = json_number(t);
    if (!number.empty())
        out += number;
    else
        append_json_string(out, t.text);
}

struct Translator {
    const std::vector<Token> &tokens;
    bool too_deep = false;

    // Index of the brace closing the one at i, or -1.
    long closing(long i, long end) const
    {
        long depth = 0;
        for (long k = i; k < end; ++k) {
            if (is_struct(tokens[k], '{')) ++depth;
            if (is_struct(tokens[k], '}') && --depth == 0) return k;
        }
        return -1;
    }

    void value(std::string &out, long from, long to, int depth)
    {
        const long n = to - from;
        if (n <= 0) {
            out += "\"*\"";
            return;
        }
        if (n == 1 && !is_struct(tokens[from], '{') && !is_struct(tokens[from], '}')) {
            append_scalar(out, tokens[from]);
            return;
        }
        if (is_struct(tokens[from], '{') && closing(from, to) == to - 1) {
            group(out, from, to, depth);
            return;
        }
        // Several values: an array, in which each brace group is a sub-dictionary.
        out += "[ ";
        for (long k = from; k < to; ++k) {
            if (k > from) out += ", ";
            const long end = is_struct(tokens[k], '{') ? closing(k, to) : -1;
            if (end > k) {
                group(out, k, end + 1, depth);
                k = end;
            } else {
                append_scalar(out, tokens[k]);
            }
        }
        out += " ]";
    }

    // The brace group of tokens [from, to) (its braces included) as a sub-dictionary.
    void group(std::string &out, long from, long to, int depth)
    {
        if (depth + 1 > k_max_depth) {
            too_deep = true;
            out += "null";
            return;
        }
        std::string sub;
        if (from + 1 == to - 1)
            out += "{}";
        else if (object(sub, from + 1, to - 1, depth + 1))
            out += sub;
        else
            out += "\"(dictionary)\"";
    }

    // The pairs of tokens [from, to) as a JSON object; false when there are none.
    bool object(std::string &out, long from, long to, int depth)
    {
        std::vector<long> keys;
        long level = 0;
        for (long k = from + 1; k < to; ++k) {
            if (is_struct(tokens[k], '{')) ++level;
            if (is_struct(tokens[k], '}')) --level;
            if (level == 0 && is_struct(tokens[k], ':')) keys.push_back(k - 1);
        }
        if (keys.empty()) return false;
        out += "{\n";
        for (size_t p = 0; p < keys.size(); ++p) {
            const long key = keys[p];
            const long vfrom = key + 2;
            const long vto = p + 1 < keys.size() ? keys[p + 1] : to;
            out += '\t';
            append_json_string(out, tokens[key].text);
            out += " : ";
            value(out, vfrom, vto, depth);
            out += p + 1 < keys.size() ? ",\n" : "\n";
        }
        out += "}";
        return true;
    }
};

// The JSON text of dictionary syntax: 0 and the text ("" when it holds no pair), -1
// when braces do not balance, -2 when sub-dictionaries nest too deeply, -3 when the
// text cannot be brought to UTF-8.
long translate(const char *text, std::string &json)
{
    json.clear();
    // Text that is not UTF-8 is read as Mac Roman, as message text is everywhere.
    std::string converted;
    if (!charset_isvalidutf8(text, -1, nullptr)) {
        char *utf8 = charset_macromantoutf8(text, -1, nullptr);
        if (!utf8) return -3;
        converted = utf8;
        sysmem_freeptr(utf8);
        text = converted.c_str();
    }
    const std::vector<Token> tokens = tokenize(text);
    if (!braces_balance(tokens)) return -1;
    Translator t{tokens};
    if (!t.object(json, 0, static_cast<long>(tokens.size()), 0)) json.clear();
    if (t.too_deep) {
        json.clear();
        return -2;
    }
    if (!json.empty()) json += '\n';
    return 0;
}

void report(char *errtext, const char *message)
{
    if (errtext) {
        std::snprintf(errtext, DICTOBJ_ERRORSTRING_SIZE, "%s", message);
    } else {
        error("%s", message);
    }
}

// Parses JSON text; the result only when it is a dictionary. 0, or the reader's error.
long parse_json(const char *json, long length, dictionary **out, char *errtext)
{
    *out = nullptr;
    jsonreader *r = jsonreader_new();
    if (!r) return -1;
    atom result{};
    long err = jsonreader_parse_len(r, json, length, &result);
    if (err == 0) {
        object *o = static_cast<object *>(atom_getobj(&result));
        if (o && object_classname(o) == gensym("dictionary"))
            *out = reinterpret_cast<dictionary *>(o);
        else if (o)
            object_free(o);
    } else if (errtext) {
        char buffer[JSONREADER_ERRORSTRING_SIZE];
        jsonreader_errorstring(r, json, buffer);
        std::snprintf(errtext, DICTOBJ_ERRORSTRING_SIZE, "%s", buffer);
    } else {
        cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    }
    object_free(r);
    return err;
}

// The text of a symbol as one token of the syntax: quoted when it holds white space or
// a double quote, or would read as a number; colons and braces inside a symbol stay
// structure, so "key:value" typed as one word is a pair.
void append_symbol_text(std::string &out, const char *s)
{
    bool quote = *s == '\0';
    for (const char *p = s; *p && !quote; ++p)
        if (is_space(*p) || *p == '"') quote = true;
    if (!quote && !json_number(Token{s, false}).empty()) quote = true;
    if (!quote) {
        out += s;
        return;
    }
    out += '"';
    for (const char *p = s; *p; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    out += '"';
}

std::string atoms_to_text(long argc, const atom *argv)
{
    std::string text;
    char buffer[BINBUF_ATOMTEXT_SIZE];
    for (long i = 0; i < argc; ++i) {
        if (i) text += ' ';
        const atom *a = argv + i;
        switch (a->type) {
            case atomtype_long:
            case atomtype_float:
                binbuf_atomtext(a, buffer, 0);
                text += buffer;
                break;
            case atomtype_sym:
                append_symbol_text(text, a->value.v_sym ? a->value.v_sym->name : "");
                break;
            case atomtype_obj: {
                atom copy = *a;
                dictobj_atom_safety_flags(&copy, 0);
                append_symbol_text(text, atom_getsym(&copy)->name);
                break;
            }
            default:
                binbuf_atomtext(a, buffer, 0);
                append_symbol_text(text, buffer);
        }
    }
    return text;
}

// Text of the first atom of a "parse" message: a symbol's name or a string's text.
bool first_text(const atom *a, std::string &text)
{
    if (a->type == atomtype_sym && a->value.v_sym) {
        text = a->value.v_sym->name;
        return true;
    }
    if (a->type == atomtype_obj && a->value.v_obj && !object_isnogood(a->value.v_obj) &&
        object_classname(a->value.v_obj) == gensym("string")) {
        const char *p = string_getptr(static_cast<string *>(a->value.v_obj));
        text = p ? p : "";
        return true;
    }
    return false;
}

// ---- dictionary to atoms -------------------------------------------------------

struct AtomSink {
    atom *atoms = nullptr;
    long count = 0;
    long capacity = 0;
    bool failed = false;

    bool reserve(long more)
    {
        if (failed) return false;
        if (count + more <= capacity) return true;
        long want = std::max(capacity * 2, count + more + 6);
        auto *grown =
            static_cast<atom *>(atoms ? sysmem_resizeptr(atoms, want * static_cast<long>(sizeof(atom)))
                                      : sysmem_newptr(want * static_cast<long>(sizeof(atom))));
        if (!grown) {
            failed = true;
            return false;
        }
        atoms = grown;
        capacity = want;
        return true;
    }
    void push(const atom &a)
    {
        if (reserve(1)) atoms[count++] = a;
    }
    void push_sym(const char *s)
    {
        atom a{};
        atom_setsym(&a, gensym(s));
        push(a);
    }
};

void dictionary_atoms(dictionary *d, AtomSink &sink, int depth)
{
    long nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) != 0) return;
    for (long k = 0; k < nkeys && !sink.failed; ++k) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[k], &ac, &av) != 0 || ac < 1) continue;
        atom key{};
        atom_setsym(&key, keys[k]);
        sink.push(key);
        sink.push_sym(":");
        // Every dictionary among the values is written as a brace group, so arrays of
        // dictionaries keep all their members.
        if (!sink.reserve(ac)) break;
        for (long i = 0; i < ac; ++i) {
            object *o = av[i].type == atomtype_obj ? static_cast<object *>(av[i].value.v_obj) : nullptr;
            if (o && !object_isnogood(o) && object_classname(o) == gensym("dictionary") &&
                depth < k_max_depth) {
                sink.push_sym("{");
                dictionary_atoms(reinterpret_cast<dictionary *>(o), sink, depth + 1);
                sink.push_sym("}");
            } else {
                sink.push(av[i]);
            }
        }
    }
    if (keys) dictionary_freekeys(d, nkeys, keys);
}

}  // namespace

ruv_err dictobj_jsonfromstring(long *length, char **json, const char *text)
{
    if (!length || !json || !text) return RUV_ERR_GENERIC;
    *json = nullptr;
    *length = 0;
    std::string out;
    translate(text, out);
    char *block = static_cast<char *>(sysmem_newptr(static_cast<long>(out.size()) + 1));
    if (!block) return RUV_ERR_GENERIC;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *json = block;
    *length = static_cast<long>(out.size());
    return RUV_ERR_NONE;
}

ruv_err dictobj_dictionaryfromstring(dictionary **d, const char *text, long is_json, char *errtext)
{
    if (!d) return RUV_ERR_INVALID_PTR;
    if (*d) object_free(*d);
    *d = nullptr;
    if (!text) return RUV_ERR_GENERIC;
    if (errtext) errtext[0] = 0;
    if (is_json) {
        const long err = parse_json(text, static_cast<long>(std::strlen(text)), d, errtext);
        if (err) return err;
        return *d ? RUV_ERR_NONE : RUV_ERR_GENERIC;
    }
    std::string json;
    switch (translate(text, json)) {
        case -1:
            report(errtext, "dictionary syntax: unbalanced braces");
            return RUV_ERR_GENERIC;
        case -2:
            report(errtext, "dictionary syntax: sub-dictionaries nested too deeply");
            return RUV_ERR_GENERIC;
        case -3:
            report(errtext, "dictionary syntax: text is neither UTF-8 nor Mac Roman");
            return RUV_ERR_GENERIC;
        default:
            break;
    }
    if (json.empty()) return RUV_ERR_GENERIC;
    const long err = parse_json(json.c_str(), static_cast<long>(json.size()), d, errtext);
    if (err) return err;
    return *d ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err dictobj_dictionaryfromatoms(dictionary **d, long argc, const atom *argv)
{
    if (!d) return RUV_ERR_INVALID_PTR;
    if (argc < 0 || (argc > 0 && !argv)) return RUV_ERR_GENERIC;
    const std::string text = atoms_to_text(argc, argv);
    return dictobj_dictionaryfromstring(d, text.c_str(), 0, nullptr);
}

ruv_err dictobj_dictionaryfromatoms_extended(dictionary **d, symbol *ignored, long argc, const atom *argv)
{
    (void)ignored;
    if (!d) return RUV_ERR_INVALID_PTR;
    std::string text;
    if (argc < 1 || !argv || !first_text(argv, text)) return RUV_ERR_GENERIC;
    if (*d) object_free(*d);
    *d = nullptr;

    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        ruv_handle h = sysmem_newhandle(0);
        if (h) {
            if (compression_decompressjson_headless(text.c_str(), static_cast<long>(text.size()), h) == 0)
                text.assign(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
            sysmem_freehandle(h);
        }
    }
    if (!text.empty() && text[0] == '{') {
        char err[DICTOBJ_ERRORSTRING_SIZE] = "";
        if (parse_json(text.c_str(), static_cast<long>(text.size()), d, err) != 0) error("%s", err);
    } else if (argc == 1) {
        dictobj_dictionaryfromstring(d, text.c_str(), 0, nullptr);
    } else {
        std::vector<atom> atoms(argv, argv + argc);
        atom_setsym(&atoms[0], gensym(text.c_str()));
        dictobj_dictionaryfromatoms(d, argc, atoms.data());
    }
    return RUV_ERR_NONE;
}

ruv_err dictobj_dictionarytoatoms(dictionary *d, long *argc, atom **argv)
{
    if (!d || !argc || !argv) return RUV_ERR_GENERIC;
    AtomSink sink;
    const bool callers = *argv && *argc > 0;
    if (callers) {
        sink.atoms = *argv;
        sink.capacity = sysmem_ptrsize(*argv) / static_cast<long>(sizeof(atom));
    } else {
        const long keys = static_cast<long>(dictionary_getentrycount(d));
        if (!sink.reserve(std::max(4L, keys * 4))) return RUV_ERR_GENERIC;
    }
    dictionary_atoms(d, sink, 0);
    if (sink.failed || sink.count == 0) {
        if (!callers && sink.atoms) sysmem_freeptr(sink.atoms);
        if (callers) *argv = sink.atoms;  // a grown block replaces the caller's
        *argc = 0;
        if (!callers) *argv = nullptr;
        return RUV_ERR_GENERIC;
    }
    *argv = sink.atoms;
    *argc = sink.count;
    return RUV_ERR_NONE;
}
