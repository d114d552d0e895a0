// The atom lexer: the current lexer (readatom_new_flags) and the older one kept for text
// in the older file format (readatom_old), chosen by one process-wide switch, and its
// number test, which the text form also uses to decide what to quote; and the token
// buffers lent to its callers.
#include "ruv/atomlexer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

constexpr long k_max_token = READATOM_BUFSIZE - 1;

std::atomic<bool> g_old_lexer{false};

bool is_space(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_letter(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void set_symbol(atom *a, const char *text)
{
    symbol *s = gensym(text);
    atom_setsym(a, s ? s : ps_);
}

// The kind of number a token spells, if any.
enum class NumberKind { none, integer, hex, real };

NumberKind number_kind(const char *tok, long n)
{
    long i = tok[0] == '-' ? 1 : 0;
    long dots = 0;
    long hexdigits = 0;
    bool hex = false;
    for (; i < n; ++i) {
        const char c = tok[i];
        if (c == '.')
            ++dots;
        else if (c == 'x' && i == 1 && tok[0] == '0')
            hex = true;
        else if (is_digit(c))
            hexdigits += hex;
        else if (hex && is_hex_letter(c))
            ++hexdigits;
        else
            return NumberKind::none;
    }
    if ((hex && hexdigits == 0) || (n == 1 && tok[0] == '-')) return NumberKind::none;
    if (dots == 1) return (n == 1) ? NumberKind::none : NumberKind::real;
    if (dots > 1) return NumberKind::none;
    return hex ? NumberKind::hex : NumberKind::integer;
}

// The value of a token of decimal digits (after an optional '-'), as strtoll reads
// it; those too long to fit for certain go to strtoll, which saturates.
atom_long decimal(const char *tok, long n)
{
    const bool negative = tok[0] == '-';
    if (n - negative > 18) return std::strtoll(tok, nullptr, 10);
    atom_long v = 0;
    for (long i = negative; i < n; ++i) v = v * 10 + (tok[i] - '0');
    return negative ? -v : v;
}

// Stores the atom a finished, non-empty token stands for.
void classify(char *tok, long n, bool first_was_dollar, atom *a)
{
    if (first_was_dollar && n >= 2 && is_digit(tok[1])) {
        if (n == 2) {
            a->type = atomtype_dollar;
            a->value.v_long = tok[1] - '0';
            return;
        }
        if (tok[2] < '1' || tok[2] > '9') {
            symbol *s = gensym(tok + 1);
            a->type = atomtype_dollsym;
            a->value.v_sym = s ? s : ps_;
            return;
        }
    }
    switch (number_kind(tok, n)) {
        case NumberKind::integer:
            atom_setlong(a, decimal(tok, n));
            return;
        case NumberKind::hex:
            atom_setlong(a, static_cast<atom_long>(std::strtoull(tok, nullptr, 16)));
            return;
        case NumberKind::real: {
            // "-." passes the number test without a digit; it reads as 0.
            char *end = nullptr;
            const double v = std::strtod(tok, &end);
            atom_setfloat(a, end == tok ? 0.0 : v);
            return;
        }
        case NumberKind::none:
            set_symbol(a, tok);
            return;
    }
}

void set_separator(atom *a, char c)
{
    a->type = (c == ';') ? atomtype_semi : atomtype_comma;
    a->value.v_long = 0;
}

long readatom_new_flags(char *buf, const char *t, atom_long *position, atom_long length, atom *a, long flags)
{
    const bool comma_sep = !(flags & READATOM_COMMA_ORDINARY);
    const bool semi_sep = !(flags & READATOM_SEMI_ORDINARY);
    auto is_sep = [&](char c) { return (c == ';' && semi_sep) || (c == ',' && comma_sep); };

    atom_long pos = *position;
    while (pos < length && is_space(t[pos])) ++pos;
    if (pos < length && is_sep(t[pos])) {
        set_separator(a, t[pos]);
        *position = pos + 1;
        return 1;
    }
    const bool first_was_dollar = pos < length && t[pos] == '$';

    long n = 0;
    bool quoting = false;
    bool quoted = false;
    while (pos < length && n < k_max_token) {
        const char c = t[pos];
        if (c == '\\') {
            ++pos;
            if (pos < length) buf[n++] = t[pos++];
            continue;
        }
        if (c == '"') {
            quoting = !quoting;
            quoted |= !quoting;
            ++pos;
            continue;
        }
        if (!quoting && (is_space(c) || is_sep(c))) break;
        buf[n++] = c;
        ++pos;
    }
    buf[n] = '\0';
    *position = pos;

    if (quoted) {
        set_symbol(a, buf);
        return 1;
    }
    if (n == 0) return 0;
    classify(buf, n, first_was_dollar, a);
    return 1;
}

bool holds_space(const char *s, long n)
{
    for (long i = 0; i < n; ++i) {
        if (is_space(s[i])) return true;
    }
    return false;
}

long readatom_old(char *buf, const char *t, atom_long *position, atom_long length, atom *a)
{
    auto is_sep = [](char c) { return c == ';' || c == ','; };

    atom_long pos = *position;
    while (pos < length && is_space(t[pos])) ++pos;
    if (pos < length && is_sep(t[pos])) {
        set_separator(a, t[pos]);
        *position = pos + 1;
        return 1;
    }
    const bool first_was_dollar = pos < length && t[pos] == '$';

    long n = 0;
    long quote_start = -1;  // index in buf of the open quote character, while quoting
    while (pos < length && n < k_max_token) {
        const char c = t[pos];
        if (c == '\\') {
            ++pos;
            if (pos < length) buf[n++] = t[pos++];
            continue;
        }
        if (is_sep(c)) {
            if (quote_start >= 0 && quote_start == n - 1) {
                // A quote opened right before a separator stands for a blank.
                buf[quote_start] = ' ';
            }
            break;
        }
        if (c == '"') {
            ++pos;
            if (quote_start < 0) {
                quote_start = n;
                buf[n++] = '"';
            } else {
                const long inner = n - quote_start - 1;
                if (holds_space(buf + quote_start + 1, inner)) {
                    std::memmove(buf + quote_start, buf + quote_start + 1, static_cast<size_t>(inner));
                    --n;
                } else {
                    buf[n++] = '"';
                }
                quote_start = -1;
            }
            continue;
        }
        if (quote_start < 0 && is_space(c)) break;
        buf[n++] = c;
        ++pos;
    }
    buf[n] = '\0';
    *position = pos;

    if (n == 0) return 0;
    classify(buf, n, first_was_dollar, a);
    return 1;
}

}  // namespace

namespace {

// Buffers given back, kept for the thread's next parse; a few cover any nesting. The
// store itself has no destructor, so a parse in a late destructor still finds it; the
// cleaner frees what it holds when the thread ends, and after that nothing is kept.
constexpr int k_kept_token_buffers = 4;

struct TokenStore {
    char *spare[k_kept_token_buffers];
    int count;
    bool closed;
};
thread_local TokenStore t_tokens = {};

struct TokenStoreCleaner {
    bool armed = false;
    ~TokenStoreCleaner()
    {
        while (t_tokens.count > 0) delete[] t_tokens.spare[--t_tokens.count];
        t_tokens.closed = true;
    }
};
thread_local TokenStoreCleaner t_token_cleaner;

}  // namespace

ruv_text::TokenBuffer::TokenBuffer()
{
    if (t_tokens.count > 0) {
        buffer_ = t_tokens.spare[--t_tokens.count];
    } else {
        // The lexer writes each token before it reads it, so the bytes need no clearing.
        buffer_ = new char[READATOM_BUFSIZE];
    }
}

ruv_text::TokenBuffer::~TokenBuffer()
{
    if (!t_tokens.closed && t_tokens.count < k_kept_token_buffers) {
        // Touching the cleaner makes sure it runs at the thread's end.
        t_token_cleaner.armed = true;
        t_tokens.spare[t_tokens.count++] = buffer_;
    } else {
        delete[] buffer_;
    }
}

// The text form's quoting asks the same question the lexer asks of a token.
bool ruv_text::reads_as_number(const char *tok)
{
    const long n = static_cast<long>(std::strlen(tok));
    return n > 0 && number_kind(tok, n) != NumberKind::none;
}

long readatom(char *buffer, char **text, atom_long *position, atom_long length, atom *a)
{
    return readatom_flags(buffer, text, position, length, a, 0);
}

long readatom_flags(char *buffer, char **text, atom_long *position, atom_long length, atom *a, long flags)
{
    if (!buffer || !text || !*text || !position || !a) return 0;
    if (*position < 0) *position = 0;
    if (*position >= length) {
        buffer[0] = '\0';
        return 0;
    }
    if (g_old_lexer.load(std::memory_order_relaxed)) return readatom_old(buffer, *text, position, length, a);
    return readatom_new_flags(buffer, *text, position, length, a, flags);
}

long cmdlex_setoldreadatom(long on)
{
    return g_old_lexer.exchange(on != 0, std::memory_order_relaxed) ? 1 : 0;
}
