// Regular expressions over PCRE2: one compiled UTF-8 pattern per object, with its
// just-in-time form and the locale's character tables; every match of a text (the
// library's own global-match loop) and the substitution of each match.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "ruv/ruvpcre.h"

#include <pcre2.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/atomlexer.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

struct _ruvpcre {
    object ob;
    pcre2_code *code;
    void *study;  // the code again once its just-in-time form is made, else null
    string *substitution;
    const uint8_t *tables;
};

namespace {

ruvclass *g_class = nullptr;
constexpr uint32_t kPairs = 256;    // captured strings per match, the whole match included
constexpr size_t kMaxText = 32767;  // bytes of a match or of the text between matches

std::string error_text(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "unknown error";
    return reinterpret_cast<const char *>(buffer);
}

// The code goes before its tables, because compiled code refers to them by address. study is the
// same pointer as code, so it is only cleared; freeing it too would free the code twice.
void release(t_ruvpcre *x)
{
    if (x->code) pcre2_code_free(x->code);
    x->code = nullptr;
    x->study = nullptr;
    if (x->tables) pcre2_maketables_free(nullptr, x->tables);
    x->tables = nullptr;
}

void m_free(t_ruvpcre *x)
{
    release(x);
    if (x->substitution) object_free(x->substitution);
    x->substitution = nullptr;
}

// The result of ruvpcre_set is not checked, so a pattern that fails to compile still gives an
// object, with the error already posted.
void *m_new(const char *pattern, const char *substitution)
{
    auto *x = static_cast<t_ruvpcre *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (pattern) ruvpcre_set(x, pattern);
    if (substitution) ruvpcre_set_substitution_string(x, substitution);
    return x;
}

// Methods hand their result back as a pointer, so the status is widened through intptr_t to keep
// its sign.
void *m_set(t_ruvpcre *x, const char *pattern)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(ruvpcre_set(x, pattern)));
}

void *m_execute(t_ruvpcre *x, const char *text, atomarray **matches, string **result)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(ruvpcre_execute(x, text, matches, result)));
}

// The text as one atom when the lexer reads it as exactly one (digits become an
// integer), else as a symbol.
atom text_atom(const std::string &text)
{
    atom a;
    // The lexer's token buffer, one per thread: making (and clearing) one for every
    // group of every match would cost more than the match.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer.reset(new char[READATOM_BUFSIZE]);
    char *token = buffer.get();
    char *t = const_cast<char *>(text.c_str());
    atom_long pos = 0;
    atom first, second;
    const atom_long length = static_cast<atom_long>(text.size());
    // A second read from the same position tells one token from several: "12" gives the integer
    // 12, while "12 13" reads a second atom and so becomes one symbol with the space in it. Empty
    // text and tokens of other types also become symbols.
    if (!text.empty() && readatom(token, &t, &pos, length, &first) &&
        !readatom(token, &t, &pos, length, &second) &&
        (first.type == atomtype_long || first.type == atomtype_float || first.type == atomtype_sym))
        return first;
    atom_setsym(&a, gensym(text.c_str()));
    return a;
}

// One match, kept for the substitution: byte offsets into the text, and copies of the group atoms,
// so that expand need not look into the array given to the caller.
struct Match {
    size_t start, end;
    std::vector<atom> groups;
};

std::string capped(const char *text, size_t from, size_t to)
{
    return std::string(text + from, std::min(to - from, kMaxText));
}

// Adds a match to the flat output array: the whole match, then, if the pattern has groups, one
// array object with all of them. Two matches of a pattern with groups give four atoms: text,
// groups, text, groups.
void record(const char *text, size_t length, pcre2_match_data *md, int rc, uint32_t groups,
            atomarray *matches, std::vector<Match> &found)
{
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    const size_t start = ov[0], end = ov[1];
    // An empty match at the very end of the text says nothing.
    if (start == end && start == length) return;
    Match m{start, end, {}};
    atom whole = text_atom(capped(text, start, end));
    atomarray_appendatom(matches, &whole);
    if (groups > 0) {
        atomarray *g = atomarray_new(0, nullptr);
        for (uint32_t i = 1; i <= groups; ++i) {
            atom a;
            // rc is one more than the highest group that matched. For (a)|(b) on "a" it is 2, so
            // group 2 is not looked up. An unused group still takes its place as an empty symbol,
            // which keeps the numbering steady. Testing rc first also keeps the index inside the
            // offset vector.
            if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET)
                a = text_atom(capped(text, ov[2 * i], ov[2 * i + 1]));
            else
                atom_setsym(&a, gensym(""));
            atomarray_appendatom(g, &a);
            m.groups.push_back(a);
        }
        atom ga;
        atom_setobj(&ga, g);
        atomarray_appendatom(matches, &ga);
    }
    found.push_back(std::move(m));
}

// Tells whether the pattern's newline setting can treat a CR LF pair as one line end. If so, the
// search must not restart between the two bytes.
bool crlf_is_one(const pcre2_code *code)
{
    uint32_t newline = 0;
    pcre2_pattern_info(code, PCRE2_INFO_NEWLINE, &newline);
    return newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANYCRLF;
}

void append_atom_text(std::string &out, const atom &a)
{
    char num[64];
    switch (a.type) {
        case atomtype_long:
            std::snprintf(num, sizeof num, "%lld", static_cast<long long>(a.value.v_long));
            out += num;
            break;
        case atomtype_float:
            std::snprintf(num, sizeof num, "%f", a.value.v_float);
            out += num;
            break;
        case atomtype_sym:
            if (a.value.v_sym) out += a.value.v_sym->name;
            break;
        default:
            break;
    }
}

// The substitution text with its references to this match's groups; -1 when it
// names a group the pattern does not have.
long expand(const char *subst, const Match &m, uint32_t groups, std::string &out)
{
    for (const char *p = subst; *p; ++p) {
        // A percent sign at the very end stands for itself, and "%%" gives one. One followed by
        // something that is not a number is copied with the next character.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        char *after = nullptr;
        const long n = std::strtol(p + 1, &after, 0);
        if (after == p + 1) {
            out += p[0];
            out += p[1];
            ++p;
            continue;
        }
        // A missing group ends the expansion: the rest of the substitution after the percent sign
        // is copied as it is, and -1 makes ruvpcre_execute stop there.
        if (n > static_cast<long>(groups)) {
            error("only %d backreferences in result\n", static_cast<int>(groups));
            out += p + 1;
            return -1;
        }
        if (n > 0) append_atom_text(out, m.groups[static_cast<size_t>(n - 1)]);
        // Steps to the last character of the number; the loop's own increment then moves past it.
        p = after - 1;
    }
    return 0;
}

void make_class()
{
    common_symbols_init();
    g_class = class_new("ruvpcre", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                        sizeof(t_ruvpcre), nullptr, atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(m_set), "set", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(ruvpcre_set_substitution_string),
                    "set_substitution_string", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(m_execute), "execute", atomtype_cant, 0);
    class_register(gensym("nobox"), g_class);
}

}  // namespace

void ruvpcre_init(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}

t_ruvpcre *ruvpcre_new(const char *pattern, const char *substitution)
{
    // Registers the class if that has not happened yet, so callers need no set-up call of their
    // own.
    ruvpcre_init();
    return static_cast<t_ruvpcre *>(object_new(gensym("nobox"), gensym("ruvpcre"), pattern, substitution));
}

long ruvpcre_set(t_ruvpcre *x, const char *pattern)
{
    if (!x || !pattern) return -1;
    // The tables are built from the C locale in force now; a later change of locale has no effect
    // until a pattern is set again.
    const uint8_t *tables = pcre2_maketables(nullptr);
    pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
    if (cc && tables) pcre2_set_character_tables(cc, tables);
    int err = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                     &err, &offset, cc);
    if (cc) pcre2_compile_context_free(cc);
    // A failed compile returns before release, so the object keeps its previous pattern and can go
    // on matching with it.
    if (!code) {
        object_error(&x->ob, "PCRE compile error %s", error_text(err).c_str());
        if (tables) pcre2_maketables_free(nullptr, tables);
        return -1;
    }
    release(x);
    x->code = code;
    x->tables = tables;
    const int jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    if (jit == 0)
        x->study = code;
    else if (jit != PCRE2_ERROR_JIT_BADOPTION)  // a build without the compiler matches without it
        object_error(&x->ob, "PCRE study error %s", error_text(jit).c_str());
    return 0;
}

// The old string is freed first; a null text leaves no substitution, and ruvpcre_execute then
// produces no result string.
void ruvpcre_set_substitution_string(t_ruvpcre *x, const char *text)
{
    if (!x) return;
    if (x->substitution) object_free(x->substitution);
    x->substitution = text ? string_new(text) : nullptr;
}

// Finds the first match only and returns its text and groups in a new block of groups + 1 atoms,
// which passes to the caller. It returns 0 on success, -1 for no match, and otherwise PCRE2's
// error code; count and atoms stay 0 and null unless it succeeds.
long ruvpcre_execute_first(t_ruvpcre *x, const char *text, long *count, atom **atoms)
{
    if (count) *count = 0;
    if (atoms) *atoms = nullptr;
    if (!x || !x->code || !text || !count || !atoms) return PCRE2_ERROR_NULL;
    const size_t length = std::strlen(text);
    uint32_t groups = 0;
    pcre2_pattern_info(x->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    groups = std::min(groups, kPairs - 1);
    pcre2_match_data *md = pcre2_match_data_create(groups + 1, nullptr);
    if (!md) return PCRE2_ERROR_NOMEMORY;
    const int rc = pcre2_match(x->code, reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, md, nullptr);
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    // An empty match at the end of the text counts as none, as it does in record.
    if (rc < 0 || (ov[0] == ov[1] && ov[0] == length)) {
        pcre2_match_data_free(md);
        return rc < 0 && rc != PCRE2_ERROR_NOMATCH ? rc : -1;
    }
    auto *out = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom) * (groups + 1))));
    if (!out) {
        pcre2_match_data_free(md);
        return PCRE2_ERROR_NOMEMORY;
    }
    out[0] = text_atom(capped(text, ov[0], ov[1]));
    for (uint32_t i = 1; i <= groups; ++i) {
        // rc is 0 when the pattern has more groups than the offset vector has room for, here more
        // than 255; the pairs that exist are then all filled in.
        if ((rc == 0 || static_cast<int>(i) < rc) && ov[2 * i] != PCRE2_UNSET)
            out[i] = text_atom(capped(text, ov[2 * i], ov[2 * i + 1]));
        else
            atom_setsym(&out[i], gensym(""));
    }
    pcre2_match_data_free(md);
    *count = static_cast<long>(groups) + 1;
    *atoms = out;
    return 0;
}

long ruvpcre_execute(t_ruvpcre *x, const char *text, atomarray **matches, string **result)
{
    if (matches) *matches = nullptr;
    if (result) *result = nullptr;
    if (!x || !x->code || !text || !matches) return PCRE2_ERROR_NULL;
    const size_t length = std::strlen(text);
    const auto *subject = reinterpret_cast<PCRE2_SPTR>(text);
    uint32_t groups = 0;
    pcre2_pattern_info(x->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    pcre2_match_data *md = pcre2_match_data_create(kPairs, nullptr);
    if (!md) return PCRE2_ERROR_NOMEMORY;
    atomarray *found = atomarray_new(0, nullptr);
    atomarray_flags(found, 1);  // it owns the group arrays
    std::vector<Match> list;
    auto matched = [&](int rc) {
        // With more than 255 groups PCRE2 returns 0 after filling the 256 pairs. Using 256 instead
        // lets record read those pairs and give the groups beyond them as empty symbols.
        if (rc == 0) {
            object_error(&x->ob, "too many substrings, max: %d\n", 255);
            rc = static_cast<int>(kPairs);
        }
        record(text, length, md, rc, groups, found, list);
    };
    // PCRE2 also checks the text here, so malformed UTF-8 returns a negative code other than no
    // match, and that code goes to the caller.
    int rc = pcre2_match(x->code, subject, length, 0, 0, md, nullptr);
    if (rc < 0) {
        pcre2_match_data_free(md);
        object_free(found);
        return rc == PCRE2_ERROR_NOMATCH ? -1 : rc;
    }
    matched(rc);
    const bool utf = true;
    const bool crlf = crlf_is_one(x->code);
    // This points into the match data, so each pcre2_match updates it, and the loop also writes to
    // it to carry its position to the next round.
    PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    for (;;) {
        PCRE2_SIZE from = ov[1];
        uint32_t options = 0;
        // After an empty match, a non-empty one is tried at the same place, or the loop would
        // never advance. For a* on "baa", the empty match at 0 is followed by a failed retry, a
        // step to 1, and then "aa" from 1 to 3. The empty match at 3 ends the loop and is not
        // recorded.
        if (ov[0] == ov[1]) {
            if (ov[0] == length) break;
            options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        }
        rc = pcre2_match(x->code, subject, length, from, options, md, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0) break;
            // No non-empty match here: step one character on and look again.
            ov[1] = from + 1;
            if (crlf && from < length - 1 && text[from] == '\r' && text[from + 1] == '\n')
                ov[1] += 1;
            else if (utf)
                while (ov[1] < length && (static_cast<unsigned char>(text[ov[1]]) & 0xc0) == 0x80) ov[1] += 1;
            ov[0] = ov[1] - 1;  // not empty, so the next round tries without the options
            if (ov[1] > length) break;
            continue;
        }
        // An error at this stage ends the search, but the matches found so far are still returned.
        if (rc < 0) break;
        matched(rc);
    }
    pcre2_match_data_free(md);
    // This happens when the only match was an empty one at the end of the text, which record left
    // out.
    if (list.empty()) {
        object_free(found);
        return -1;
    }
    *matches = found;
    long status = 0;
    if (result && x->substitution) {
        std::string out;
        size_t previous = 0;
        const char *subst = string_getptr(x->substitution);
        // Text between matches is copied and each match replaced: (\d+) with "<%1>" turns "a1b22"
        // into "a<1>b<22>". If expand fails, the tail is left off and -1 is returned, though the
        // matches and the partial result are still handed over.
        for (const Match &m : list) {
            out += capped(text, previous, m.start);
            if (expand(subst ? subst : "", m, groups, out) != 0) status = -1;
            previous = m.end;
            if (status) break;
        }
        if (!status) out += capped(text, previous, length);
        *result = string_new(out.c_str());
    }
    return status;
}
