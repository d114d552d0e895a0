// The JSON reader: a table-driven parser (a character class and a state table, two
// look-ups per character) that builds dictionaries and atom arrays directly as it goes,
// with a stack of frames, one per open object, key, member value and array. An object's
// members wait in its frame until it closes, so that its dictionary is made with an
// index of the right size at once. Errors
// keep the state, position and the frame mode so the error text can say what went
// wrong and where.
#include "ruv/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "kernel/containers/dictionary_internal.h"

namespace {

// ---- frames ----------------------------------------------------------------

enum Mode : int32_t {
    MODE_DONE = 1,
    MODE_DICTIONARY = 2,
    MODE_KEY = 3,
    MODE_OBJECT = 5,  // a member value: the key, then the value
    MODE_ARRAY = 9
};

struct Frame {
    object ob;
    jsonreader *reader;
    int32_t mode;
    long count;
    long capacity;
    atom *atoms;
};

ruvclass *g_frame_class = nullptr;
ruvclass *g_reader_class = nullptr;

// Reasons a parse fails beyond the syntax the state table checks.
enum JsonFailure : int32_t {
    FAIL_SYNTAX = 0,
    FAIL_UTF8 = 1,
    FAIL_DEPTH = 2,
    FAIL_MEMORY = 3
};

}  // namespace

struct _jsonreader {
    object ob;
    const char *text;
    int64_t length;
    int64_t position;
    int32_t state;
    symbol *currentkey;
    std::vector<Frame *> *stack;  // the top frame last
    long error;
    long line;
    int64_t linestart;
    long column;
    int32_t endmode;
    char *token;
    long tokenlength;
    long tokencapacity;
    char escaped;
    char estimateoff;
    // Beyond the parse state proper.
    int32_t failure;               // JsonFailure of the last error
    std::vector<Frame *> *pool;    // frames of this parse not in use
    long depth;                    // open objects and arrays
};

namespace {

// ---- character classes and states --------------------------------------------

enum Class : int8_t {
    C_NONE = -1,
    C_SPACE = 0,
    C_WHITE,
    C_LCURB,
    C_RCURB,
    C_LSQRB,
    C_RSQRB,
    C_COLON,
    C_COMMA,
    C_QUOTE,
    C_BACKS,
    C_SLASH,
    C_PLUS,
    C_MINUS,
    C_POINT,
    C_ZERO,
    C_DIGIT,
    C_LOW_A,
    C_LOW_B,
    C_LOW_C,
    C_LOW_D,
    C_LOW_E,
    C_LOW_F,
    C_LOW_L,
    C_LOW_N,
    C_LOW_R,
    C_LOW_S,
    C_LOW_T,
    C_LOW_U,
    C_ABCDF,
    C_E,
    C_ETC,
    NR_CLASSES
};

enum Action : int8_t {
    X = -1,  // syntax error
    A_OPEN_OBJECT = -2,
    A_CLOSE_EMPTY = -3,
    A_CLOSE_OBJECT = -4,
    A_OPEN_ARRAY = -5,
    A_CLOSE_ARRAY = -6,
    A_CLOSE_STRING = -7,
    A_COMMA = -8,
    A_COLON = -9
};

constexpr int NR_STATES = 30;

struct Tables {
    int8_t cls[256];
    int8_t next[NR_STATES][NR_CLASSES];
};

Tables make_tables()
{
    Tables t{};
    for (int c = 0; c < 256; ++c) t.cls[c] = c >= 128 ? C_ETC : C_NONE;
    for (int c = 32; c < 128; ++c) t.cls[c] = C_ETC;
    auto cls = [&](char c) -> int8_t & { return t.cls[static_cast<unsigned char>(c)]; };
    cls(' ') = C_SPACE;
    cls('\t') = cls('\n') = cls('\r') = C_WHITE;
    cls('{') = C_LCURB;
    cls('}') = C_RCURB;
    cls('[') = C_LSQRB;
    cls(']') = C_RSQRB;
    cls(':') = C_COLON;
    cls(',') = C_COMMA;
    cls('"') = C_QUOTE;
    cls('\\') = C_BACKS;
    cls('/') = C_SLASH;
    cls('+') = C_PLUS;
    cls('-') = C_MINUS;
    cls('.') = C_POINT;
    cls('0') = C_ZERO;
    for (int c = '1'; c <= '9'; ++c) t.cls[c] = C_DIGIT;
    const char *low = "abcdeflnrstu";
    for (int i = 0; low[i]; ++i) cls(low[i]) = static_cast<int8_t>(C_LOW_A + i);
    for (const char *p = "ABCDF"; *p; ++p) cls(*p) = C_ABCDF;
    cls('E') = C_E;

    for (auto &row : t.next)
        for (auto &cell : row) cell = X;
    auto set = [&](int state, int cls, int to) { t.next[state][cls] = static_cast<int8_t>(to); };
    auto blanks = [&](int state, int to) {
        set(state, C_SPACE, to);
        set(state, C_WHITE, to);
    };
    auto terminators = [&](int state) {
        blanks(state, 9);
        set(state, C_RCURB, A_CLOSE_OBJECT);
        set(state, C_RSQRB, A_CLOSE_ARRAY);
        set(state, C_COMMA, A_COMMA);
    };
    auto digits = [&](int state, int to) {
        set(state, C_ZERO, to);
        set(state, C_DIGIT, to);
    };
    auto exponent = [&](int state) {
        set(state, C_LOW_E, 24);
        set(state, C_E, 24);
    };
    auto value_start = [&](int state) {
        set(state, C_LCURB, A_OPEN_OBJECT);
        set(state, C_LSQRB, A_OPEN_ARRAY);
        set(state, C_QUOTE, 3);
        set(state, C_MINUS, 20);
        set(state, C_ZERO, 21);
        set(state, C_DIGIT, 22);
        set(state, C_LOW_F, 13);
        set(state, C_LOW_N, 17);
        set(state, C_LOW_T, 10);
    };
    // 0 start
    blanks(0, 0);
    set(0, C_LCURB, A_OPEN_OBJECT);
    set(0, C_LSQRB, A_OPEN_ARRAY);
    // 1 object opened
    blanks(1, 1);
    set(1, C_RCURB, A_CLOSE_EMPTY);
    set(1, C_QUOTE, 3);
    // 2 array opened
    blanks(2, 2);
    value_start(2);
    set(2, C_RSQRB, A_CLOSE_ARRAY);
    // 3 in string: everything but white, quote and backslash stays in the string
    for (int c = 0; c < NR_CLASSES; ++c) set(3, c, 3);
    set(3, C_WHITE, X);
    set(3, C_QUOTE, A_CLOSE_STRING);
    set(3, C_BACKS, 4);
    // 4 after backslash
    for (int c : {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T}) set(4, c, 3);
    set(4, C_LOW_U, 5);
    // 5..8 hex digits
    for (int s = 5; s <= 8; ++s) {
        const int to = s == 8 ? 3 : s + 1;
        for (int c : {C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_ABCDF, C_E})
            set(s, c, to);
    }
    // 9 value complete
    terminators(9);
    // true, false, null
    set(10, C_LOW_R, 11);
    set(11, C_LOW_U, 12);
    set(12, C_LOW_E, 9);
    set(13, C_LOW_A, 14);
    set(14, C_LOW_L, 15);
    set(15, C_LOW_S, 16);
    set(16, C_LOW_E, 9);
    set(17, C_LOW_U, 18);
    set(18, C_LOW_L, 19);
    set(19, C_LOW_L, 9);
    // numbers
    set(20, C_ZERO, 21);
    set(20, C_DIGIT, 22);
    terminators(21);
    set(21, C_POINT, 23);
    terminators(22);
    set(22, C_POINT, 23);
    digits(22, 22);
    exponent(22);
    terminators(23);
    digits(23, 23);
    exponent(23);
    set(24, C_PLUS, 25);
    set(24, C_MINUS, 25);
    digits(24, 26);
    digits(25, 26);
    terminators(26);
    digits(26, 26);
    // 27 key read
    blanks(27, 27);
    set(27, C_COLON, A_COLON);
    // 28 value expected
    blanks(28, 28);
    value_start(28);
    // 29 key expected
    blanks(29, 29);
    set(29, C_QUOTE, 3);
    return t;
}

const Tables g_tables = make_tables();

bool in_string(int s)
{
    return s >= 3 && s <= 8;
}

bool in_number(int s)
{
    return s >= 20 && s <= 26;
}

// ---- frames ----------------------------------------------------------------

void free_frame_atoms(Frame *f)
{
    for (long i = 0; i < f->count; ++i) {
        atom &a = f->atoms[i];
        if (a.type == atomtype_obj && a.value.v_obj) object_free(a.value.v_obj);
    }
    f->count = 0;
}

// Class free function: a frame freed while its reader is in error frees what it holds.
void frame_free(Frame *f)
{
    if (f->reader && f->reader->error) free_frame_atoms(f);
    if (f->atoms) sysmem_freeptr(f->atoms);
    f->atoms = nullptr;
    f->count = f->capacity = 0;
}

Frame *frame_new()
{
    auto *f = static_cast<Frame *>(object_alloc(g_frame_class));
    if (!f) return nullptr;
    f->capacity = 8;
    f->atoms = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * f->capacity));
    if (!f->atoms) {
        object_free(f);
        return nullptr;
    }
    return f;
}

void register_classes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvclass *fc = class_new("jsonreader_stack_entry", reinterpret_cast<method>(frame_new),
                                 reinterpret_cast<method>(frame_free), static_cast<long>(sizeof(Frame)), nullptr, 0);
        class_register(gensym("nobox"), fc);
        g_frame_class = fc;
        ruvclass *c = class_new("jsonreader", reinterpret_cast<method>(jsonreader_new), nullptr,
                                static_cast<long>(sizeof(jsonreader)), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonreader_parse), "parse", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonreader_parse_len), "parse_len", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jsonreader_errorstring), "errorstring", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_reader_class = c;
    });
}

// ---- the parse -------------------------------------------------------------

constexpr long k_token_start = 8192;

class Parser {
public:
    Parser(jsonreader *r, const char *text, long n) : r_(r), t_(reinterpret_cast<const unsigned char *>(text)), n_(n)
    {
    }

    long run();

private:
    // Frames.
    Frame *top() { return r_->stack->back(); }
    int32_t top_mode() { return r_->stack->empty() ? -1 : top()->mode; }
    bool push(int32_t mode);
    bool pop();
    bool add(Frame *f, const atom &a);
    [[gnu::noinline]] bool add_grown(Frame *f, const atom &a);

    // Tokens.
    bool token_room(long more);
    bool token_put(char c);
    bool token_put_utf8(uint32_t code);

    // Values.
    bool number_done();
    bool string_done();
    bool act(int action);

    // A high surrogate not followed by its low half becomes U+FFFD.
    bool flush_high()
    {
        if (!pending_high_) return true;
        pending_high_ = 0;
        return token_put_utf8(0xFFFD);
    }

    bool fail(JsonFailure why)
    {
        r_->failure = why;
        return false;
    }

    symbol *key_symbol(const char *tok, long len);

    // Keys repeat throughout a document: the symbols of recent ones, by a hash of their
    // text, spare most of the symbol table look-ups.
    struct KeySlot {
        symbol *sym;
        long len;
    };
    static constexpr size_t k_key_slots = 1024;
    KeySlot keys_[k_key_slots] = {};

    jsonreader *r_;
    const unsigned char *t_;
    long n_;
    long pos_ = 0;
    uint32_t hex_ = 0;
    uint32_t pending_high_ = 0;  // a high surrogate waiting for its low half
};

inline bool Parser::add(Frame *f, const atom &a)
{
    if (f->count == f->capacity) [[unlikely]]
        return add_grown(f, a);
    f->atoms[f->count++] = a;
    return true;
}

bool Parser::add_grown(Frame *f, const atom &a)
{
    const long cap = f->capacity * 2;
    auto *grown = static_cast<atom *>(sysmem_resizeptr(f->atoms, static_cast<long>(sizeof(atom)) * cap));
    if (!grown) {
        if (a.type == atomtype_obj && a.value.v_obj) object_free(a.value.v_obj);
        return fail(FAIL_MEMORY);
    }
    f->atoms = grown;
    f->capacity = cap;
    f->atoms[f->count++] = a;
    return true;
}

bool Parser::push(int32_t mode)
{
    Frame *f = nullptr;
    if (!r_->pool->empty()) {
        f = r_->pool->back();
        r_->pool->pop_back();
    } else {
        f = frame_new();
        if (!f) return fail(FAIL_MEMORY);
        f->reader = r_;
    }
    f->mode = mode;
    f->count = 0;
    r_->stack->push_back(f);
    return true;
}

// Hands the top frame's result to the frame below and returns the frame to the pool.
bool Parser::pop()
{
    if (r_->stack->empty()) return false;
    Frame *f = top();
    r_->stack->pop_back();
    r_->pool->push_back(f);
    Frame *below = r_->stack->empty() ? nullptr : top();
    switch (f->mode) {
        case MODE_DICTIONARY: {
            // The members were gathered in the frame as key and value pairs: the
            // dictionary is made now, its index sized for them at once.
            if (f->count % 2 != 0) post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
            const long npairs = f->count / 2;
            f->count = 0;
            dictionary *d = dictionary_new_unlocked(npairs);
            if (!d) {
                for (long i = 0; i < 2 * npairs; ++i) {
                    const atom &held = f->atoms[i];
                    if (held.type == atomtype_obj && held.value.v_obj) object_free(held.value.v_obj);
                }
                return fail(FAIL_MEMORY);
            }
            if (dictionary_append_pairs(d, f->atoms, npairs) != RUV_ERR_NONE) {
                object_free(d);
                return fail(FAIL_MEMORY);
            }
            atom held{};
            atom_setobj(&held, d);
            if (!below) {
                object_free(d);
                return false;
            }
            return add(below, held);
        }
        case MODE_KEY:
            if (f->count > 0 && f->atoms[0].type == atomtype_sym) r_->currentkey = f->atoms[0].value.v_sym;
            f->count = 0;
            return true;
        case MODE_OBJECT: {
            atom value{};
            value.type = atomtype_none;
            if (f->count >= 2) value = f->atoms[1];
            symbol *key = f->count >= 1 && f->atoms[0].type == atomtype_sym ? f->atoms[0].value.v_sym : nullptr;
            f->count = 0;
            if (!below || below->mode != MODE_DICTIONARY) {
                post("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
                if (value.type == atomtype_obj && value.value.v_obj) object_free(value.value.v_obj);
                return false;
            }
            if (!key) {
                if (value.type == atomtype_obj && value.value.v_obj) object_free(value.value.v_obj);
                return fail(FAIL_MEMORY);
            }
            atom k{};
            atom_setsym(&k, key);
            // The pair goes to the dictionary's frame (add frees a value it cannot take).
            if (!add(below, k)) {
                if (value.type == atomtype_obj && value.value.v_obj) object_free(value.value.v_obj);
                return false;
            }
            return add(below, value);
        }
        case MODE_ARRAY: {
            atomarray *a = atomarray_new(f->count, f->atoms);
            if (!a || atomarray_getsize(a) != f->count) {
                if (a) object_free(a);
                return fail(FAIL_MEMORY);  // the frame's objects go with the error
            }
            atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
            f->count = 0;
            atom held{};
            atom_setobj(&held, a);
            if (!below) {
                object_free(a);
                return false;
            }
            return add(below, held);
        }
        default:
            f->count = 0;
            return true;
    }
}

bool Parser::token_room(long more)
{
    // Doubled whenever fewer than 8 bytes would remain.
    if (r_->tokenlength + more + 8 <= r_->tokencapacity) return true;
    long cap = r_->tokencapacity;
    while (r_->tokenlength + more + 8 > cap) cap *= 2;
    auto *grown = static_cast<char *>(sysmem_resizeptr(r_->token, cap));
    if (!grown) return fail(FAIL_MEMORY);
    r_->token = grown;
    r_->tokencapacity = cap;
    return true;
}

bool Parser::token_put(char c)
{
    if (!token_room(1)) return false;
    r_->token[r_->tokenlength++] = c;
    return true;
}

bool Parser::token_put_utf8(uint32_t code)
{
    if (!token_room(4)) return false;
    char *p = r_->token + r_->tokenlength;
    if (code < 0x80) {
        p[0] = static_cast<char>(code);
        r_->tokenlength += 1;
    } else if (code < 0x800) {
        p[0] = static_cast<char>(0xC0 | (code >> 6));
        p[1] = static_cast<char>(0x80 | (code & 0x3F));
        r_->tokenlength += 2;
    } else if (code < 0x10000) {
        p[0] = static_cast<char>(0xE0 | (code >> 12));
        p[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        p[2] = static_cast<char>(0x80 | (code & 0x3F));
        r_->tokenlength += 3;
    } else {
        p[0] = static_cast<char>(0xF0 | (code >> 18));
        p[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        p[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        p[3] = static_cast<char>(0x80 | (code & 0x3F));
        r_->tokenlength += 4;
    }
    return true;
}

bool Parser::number_done()
{
    char *tok = r_->token;
    const long len = r_->tokenlength;
    tok[len] = '\0';
    atom a{};
    bool integer = r_->state == 21 || r_->state == 22;
    if (integer) {
        int64_t v = 0;
        const auto res = std::from_chars(tok, tok + len, v);
        if (res.ec == std::errc())
            atom_setlong(&a, v);
        else
            integer = false;  // beyond 64 bits: kept as the nearest double
    }
    if (!integer) {
        double d = 0;
        const auto res = std::from_chars(tok, tok + len, d);
        if (res.ec == std::errc::result_out_of_range) d = std::strtod(tok, nullptr);
        atom_setfloat(&a, d);
    }
    return add(top(), a);
}

symbol *Parser::key_symbol(const char *tok, long len)
{
    // Eight bytes at a time.
    uint64_t h = 1469598103934665603ULL ^ static_cast<uint64_t>(len);
    long i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, tok + i, sizeof w);
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 32;
    }
    if (i < len) {
        uint64_t w = 0;
        std::memcpy(&w, tok + i, static_cast<size_t>(len - i));
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 32;
    }
    KeySlot &slot = keys_[(h ^ (h >> 29)) & (k_key_slots - 1)];
    // A key holding a zero byte (from \u0000) is cut there by the symbol table; the
    // lengths then differ and the cache is simply not used for it.
    if (slot.sym && slot.len == len && std::memcmp(slot.sym->name, tok, static_cast<size_t>(len)) == 0 &&
        slot.sym->name[len] == '\0')
        return slot.sym;
    symbol *s = gensym(tok);
    slot.sym = s;
    slot.len = len;
    return s;
}

bool Parser::string_done()
{
    if (!flush_high()) return false;
    char *tok = r_->token;
    const long len = r_->tokenlength;
    tok[len] = '\0';
    Frame *f = top();
    atom a{};
    if (f->mode == MODE_KEY) {
        // Keys become symbols at once (a string object would only be made to be dropped).
        atom_setsym(&a, key_symbol(tok, len));
    } else if (!r_->escaped && len == 1 && (tok[0] == ';' || tok[0] == ',')) {
        a.type = tok[0] == ';' ? atomtype_semi : atomtype_comma;
    } else if (!r_->escaped && len >= 2 && tok[0] == '$' && tok[1] >= '1' && tok[1] <= '9' &&
               (len == 2 || tok[2] < '1' || tok[2] > '9')) {
        if (len == 2) {
            a.type = atomtype_dollar;
            a.value.v_long = tok[1] - '0';
        } else {
            a.type = atomtype_dollsym;
            a.value.v_sym = gensym(tok + 1);
        }
    } else {
        string *s = string_new(tok);
        if (!s) return fail(FAIL_MEMORY);
        atom_setobj(&a, s);
    }
    return add(f, a);
}

bool Parser::act(int action)
{
    switch (action) {
        case A_OPEN_OBJECT: {
            if (r_->depth >= JSONREADER_MAXDEPTH) return fail(FAIL_DEPTH);
            if (!push(MODE_DICTIONARY) || !push(MODE_KEY)) return false;
            ++r_->depth;
            r_->state = 1;
            return true;
        }
        case A_CLOSE_EMPTY:
            if (top_mode() != MODE_KEY) return false;
            if (!pop()) return false;
            if (top_mode() != MODE_DICTIONARY || !pop()) return false;
            --r_->depth;
            r_->state = 9;
            return true;
        case A_CLOSE_OBJECT:
            if (top_mode() != MODE_OBJECT) return false;
            if (!pop()) return false;
            if (top_mode() != MODE_DICTIONARY || !pop()) return false;
            --r_->depth;
            r_->state = 9;
            return true;
        case A_OPEN_ARRAY:
            if (r_->depth >= JSONREADER_MAXDEPTH) return fail(FAIL_DEPTH);
            if (!push(MODE_ARRAY)) return false;
            ++r_->depth;
            r_->state = 2;
            return true;
        case A_CLOSE_ARRAY:
            if (top_mode() != MODE_ARRAY || !pop()) return false;
            --r_->depth;
            r_->state = 9;
            return true;
        case A_CLOSE_STRING: {
            const int32_t mode = top_mode();
            if (mode != MODE_KEY && mode != MODE_OBJECT && mode != MODE_ARRAY) return false;
            if (!string_done()) return false;
            r_->state = mode == MODE_KEY ? 27 : 9;
            return true;
        }
        case A_COMMA: {
            const int32_t mode = top_mode();
            if (mode == MODE_ARRAY) {
                r_->state = 28;
                return true;
            }
            if (mode != MODE_OBJECT) return false;
            if (!pop() || !push(MODE_KEY)) return false;
            r_->state = 29;
            return true;
        }
        case A_COLON: {
            if (top_mode() != MODE_KEY || !pop()) return false;
            if (!push(MODE_OBJECT)) return false;
            atom key{};
            atom_setsym(&key, r_->currentkey ? r_->currentkey : gensym(""));
            if (!add(top(), key)) return false;
            r_->state = 28;
            return true;
        }
        default:
            return false;
    }
}

// True when the byte at i continues a UTF-8 sequence by the look of the bytes before
// it (bytes before the text count as 0).
bool continues_sequence(const unsigned char *t, long i)
{
    auto at = [&](long k) -> unsigned { return k >= 0 ? t[k] : 0u; };
    const unsigned b1 = at(i - 1), b2 = at(i - 2), b3 = at(i - 3);
    auto lead = [](unsigned b) { return b >= 0xC0 && b <= 0xF7; };
    auto lead34 = [](unsigned b) { return b >= 0xE0 && b <= 0xF7; };
    auto lead4 = [](unsigned b) { return b >= 0xF0 && b <= 0xF7; };
    auto cont = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    return lead(b1) || (cont(b1) && lead34(b2)) || (cont(b1) && cont(b2) && lead4(b3));
}

// Length of the valid UTF-8 sequence starting at t[i] (a byte of 0x80 or more), or 0.
long utf8_sequence(const unsigned char *t, long i, long n)
{
    const unsigned c = t[i];
    long len = 0;
    unsigned min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > n) return 0;
    uint32_t code = c & (0xFF >> (len + 1));
    for (long k = 1; k < len; ++k) {
        const unsigned b = t[i + k];
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return len;
}

// States whose blanks lead back to themselves.
bool blank_loop(int s)
{
    return s <= 2 || s == 9 || s >= 27;
}

// Length of the run of plain string characters (printable ASCII but '"' and '\\') at
// p, at least 1 (p[0] is one).
long plain_run(const unsigned char *p, long n)
{
    long i = 1;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    const __m128i del = _mm_set1_epi8(0x7f);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Signed compare: bytes below ' ' and bytes of 0x80 and more are both "less".
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                             _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask) return i + __builtin_ctz(mask);
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') break;
    }
    return i;
}

// Length of the run of blanks (space, tab, line feed, carriage return) at p, of at
// most n bytes.
long blank_run(const unsigned char *p, long n)
{
    long i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r');
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFF;
        if (other) return i + __builtin_ctz(other);
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        const unsigned char d = p[i];
        if (d != ' ' && d != '\t' && d != '\n' && d != '\r') break;
    }
    return i;
}

uint32_t hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

long Parser::run()
{
    const int8_t *cls = g_tables.cls;
    int state = 0;
    r_->state = 0;
    if (!push(MODE_DONE)) return -1;
    for (pos_ = 0; pos_ < n_; ++pos_) {
        const unsigned char c = t_[pos_];

        if (state == 3) {
            // Ordinary string characters go straight into the token.
            if (c >= 0x80) {
                const long len = utf8_sequence(t_, pos_, n_);
                if (len == 0) {
                    if (c == 160 && !continues_sequence(t_, pos_)) break;  // a stray 0xA0 is white: an error here
                    r_->failure = FAIL_UTF8;
                    break;
                }
                if (!flush_high() || !token_room(len)) break;
                std::memcpy(r_->token + r_->tokenlength, t_ + pos_, static_cast<size_t>(len));
                r_->tokenlength += len;
                pos_ += len - 1;
                continue;
            }
            const int8_t k = cls[c];
            if (k == C_NONE) continue;
            if (k != C_QUOTE && k != C_BACKS && k != C_WHITE) {
                // The whole run of plain characters at once.
                const long run = plain_run(t_ + pos_, n_ - pos_);
                if (!flush_high() || !token_room(run)) break;
                std::memcpy(r_->token + r_->tokenlength, t_ + pos_, static_cast<size_t>(run));
                r_->tokenlength += run;
                pos_ += run - 1;
                continue;
            }
        } else if (blank_loop(state) && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            // Blanks between tokens (the indentation of written documents) change nothing.
            pos_ += blank_run(t_ + pos_ + 1, n_ - pos_ - 1);
            continue;
        }

        int8_t k;
        if (c < 0x80)
            k = cls[c];
        else
            k = (c == 160 && !continues_sequence(t_, pos_)) ? C_WHITE : C_ETC;
        if (k == C_NONE) continue;
        const int next = g_tables.next[state][k];
        if (next == X) break;

        if (next >= 0) {
            if (next == 3 && !in_string(state)) {
                r_->tokenlength = 0;
                r_->escaped = 0;
                pending_high_ = 0;
            } else if (state == 4) {
                if (next == 3) {
                    char e = static_cast<char>(c);
                    switch (c) {
                        case 'b': e = '\b'; break;
                        case 'f': e = '\f'; break;
                        case 'n': e = '\n'; break;
                        case 'r': e = '\r'; break;
                        case 't': e = '\t'; break;
                        default: break;
                    }
                    if (!flush_high() || !token_put(e)) break;
                } else {
                    hex_ = 0;
                }
            } else if (state >= 5 && state <= 8) {
                hex_ = (hex_ << 4) | hex_value(c);
                if (state == 8) {
                    // Surrogate pairs are joined into one character; a half without its
                    // partner becomes U+FFFD.
                    const uint32_t u = hex_;
                    r_->escaped = 1;
                    bool ok = true;
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        if (pending_high_) ok = token_put_utf8(0xFFFD);
                        pending_high_ = u;
                    } else if (u >= 0xDC00 && u <= 0xDFFF) {
                        if (pending_high_) {
                            ok = token_put_utf8(0x10000 + ((pending_high_ - 0xD800) << 10) + (u - 0xDC00));
                            pending_high_ = 0;
                        } else {
                            ok = token_put_utf8(0xFFFD);
                        }
                    } else {
                        if (pending_high_) ok = token_put_utf8(0xFFFD);
                        pending_high_ = 0;
                        ok = ok && token_put_utf8(u);
                    }
                    if (!ok) break;
                }
            } else if (in_number(next)) {
                if (!in_number(state)) r_->tokenlength = 0;
                if (!token_put(static_cast<char>(c))) break;
                if (next == 22 || next == 23 || next == 26) {
                    // The digits that follow keep the state: take them at once.
                    long run = 0;
                    while (pos_ + 1 + run < n_ && t_[pos_ + 1 + run] >= '0' && t_[pos_ + 1 + run] <= '9') ++run;
                    if (run > 0) {
                        if (!token_room(run)) break;
                        std::memcpy(r_->token + r_->tokenlength, t_ + pos_ + 1, static_cast<size_t>(run));
                        r_->tokenlength += run;
                        pos_ += run;
                    }
                }
            } else if (next == 9) {
                r_->state = state;
                if (in_number(state)) {
                    if (!number_done()) break;
                } else if (state == 12 || state == 16 || state == 19) {
                    atom a{};
                    if (state == 12) atom_setlong(&a, 1);
                    if (state == 16) atom_setlong(&a, 0);
                    if (!add(top(), a)) break;
                }
            }
            state = next;
            continue;
        }

        // An action: a number being read ends first, and the value is then complete.
        r_->state = state;
        if (in_number(state)) {
            if (!number_done()) break;
            state = r_->state = 9;
        }
        if (!act(next)) break;
        state = r_->state;
    }
    r_->state = state;
    r_->position = pos_;
    if (pos_ < n_) return -1;  // stopped at an error

    // The end of the text. A number running to the end is complete; anything else
    // short of a finished document is an error, reported at the end.
    if (state == 21 || state == 22 || state == 23 || state == 26) {
        if (!number_done()) return -1;
        state = r_->state = 9;
    }
    if (state == 9 && top_mode() == MODE_DONE) return 0;
    return -1;
}

}  // namespace

// ---- entry points ----------------------------------------------------------

jsonreader *jsonreader_new(void)
{
    register_classes();
    if (!g_reader_class) return nullptr;
    return static_cast<jsonreader *>(object_alloc(g_reader_class));
}

long jsonreader_parse(jsonreader *r, const char *text, atom *result)
{
    if (!r || !text || !result) return -1;
    return jsonreader_parse_len(r, text, static_cast<long>(std::strlen(text)), result);
}

long jsonreader_parse_len(jsonreader *r, const char *text, long length, atom *result)
{
    if (!r || !text || !result || object_isnogood(r)) return -1;
    if (length < 0) length = 0;
    // A zero byte ends the text (the terminating one of a handle included).
    if (const void *z = std::memchr(text, 0, static_cast<size_t>(length)))
        length = static_cast<long>(static_cast<const char *>(z) - text);

    r->text = text;
    r->length = length;
    r->position = 0;
    r->state = 0;
    r->currentkey = nullptr;
    r->error = 0;
    r->failure = FAIL_SYNTAX;
    r->endmode = -1;
    r->depth = 0;
    r->escaped = 0;
    r->estimateoff = 0;
    r->token = static_cast<char *>(sysmem_newptr(k_token_start));
    r->tokenlength = 0;
    r->tokencapacity = r->token ? k_token_start : 0;
    std::vector<Frame *> stack, pool;
    r->stack = &stack;
    r->pool = &pool;

    long err = -1;
    Parser p(r, text, length);
    if (r->token && p.run() == 0 && !stack.empty()) {
        Frame *done = stack.back();
        if (done->count == 1) {
            *result = done->atoms[0];
            done->count = 0;
            err = 0;
        } else {
            post("jsonreader_parse: done but e->s_argc != 1");
            err = -1;
        }
    } else if (!r->token) {
        r->failure = FAIL_MEMORY;
    }
    r->endmode = stack.empty() ? -1 : stack.back()->mode;
    if (err == 0) {
        r->endmode = -1;  // the done frame is popped on success
    }
    r->error = err;
    // Frames freed while the error is set free what they hold.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) object_free(*it);
    for (Frame *f : pool) object_free(f);
    r->stack = r->pool = nullptr;

    // The line and character of the position: the column goes up before each character
    // is looked at; a carriage return, and a line feed not after one, end a line; either
    // sets the column back to 1. The end of the text counts as one more character.
    long line = 1, column = 1;
    int64_t linestart = 0;
    const int64_t upto = err == 0 ? 0 : (r->position < length ? r->position : length);
    for (int64_t i = 0; i < upto; ++i) {
        ++column;
        const char c = text[i];
        if (c == '\r' || (c == '\n' && (i == 0 || text[i - 1] != '\r'))) ++line;
        if (c == '\r' || c == '\n') {
            column = 1;
            linestart = i;
        }
    }
    ++column;
    r->line = line;
    r->column = column;
    r->linestart = linestart;

    sysmem_freeptr(r->token);
    r->token = nullptr;
    r->tokenlength = r->tokencapacity = 0;
    r->escaped = 0;
    r->estimateoff = 0;
    return err;
}

namespace {

const char *state_text(jsonreader *r, char *buf, size_t size)
{
    const int32_t mode = r->endmode;
    const char *key = r->currentkey ? r->currentkey->name : "<unknown>";
    switch (r->failure) {
        case FAIL_UTF8:
            return "parsing string, invalid UTF-8";
        case FAIL_DEPTH:
            std::snprintf(buf, size, "nesting deeper than %d levels", JSONREADER_MAXDEPTH);
            return buf;
        case FAIL_MEMORY:
            return "out of memory";
        default:
            break;
    }
    switch (r->state) {
        case 0:
            return "parsing object, possible missing initial '{' character";
        case 1:
            return "parsing object";
        case 2:
            return "parsing array";
        case 3:
        case 4:
            return mode == MODE_KEY ? "parsing key, possible missing quote" : "parsing string, possible missing quote";
        case 5:
        case 6:
        case 7:
        case 8:
            return "parsing unicode escape";
        case 9:
            if (mode == MODE_OBJECT) {
                std::snprintf(buf, size, "',' or '}' character expected after value for key '%.256s'", key);
                return buf;
            }
            if (mode == MODE_ARRAY) return "',' or ']' character expected in array";
            return "',' or ']' or '}' character expected";
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            return "parsing boolean";
        case 17:
        case 18:
        case 19:
            return "parsing null";
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return "parsing number";
        case 27:
            return (mode == MODE_OBJECT || mode == MODE_KEY) ? "':' character expected after key"
                                                             : "':' character expected";
        case 28:
            if (mode == MODE_OBJECT) {
                std::snprintf(buf, size, "value expected for key '%.256s'", key);
                return buf;
            }
            if (mode == MODE_ARRAY) return "value expected in array, possible extra comma or missing ']'";
            return "value expected, possible extra comma";
        case 29:
            return "key expected, possible extra comma or missing '}'";
        default:
            std::snprintf(buf, size, "state=%d", static_cast<int>(r->state));
            return buf;
    }
}

}  // namespace

long jsonreader_errorstring(jsonreader *r, const char *text, char *buffer)
{
    if (!buffer) return 0;
    buffer[0] = '\0';
    if (!r) return 0;
    if (!r->error) {
        std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "error: none");
        return 0;
    }
    char statebuf[400];
    const char *what = state_text(r, statebuf, sizeof statebuf);
    std::string excerpt;
    if (text && r->length > 0) {
        int64_t last = r->position < r->length ? r->position : r->length - 1;
        int64_t first = last - 64 < 0 ? 0 : last - 64;
        const auto *t = reinterpret_cast<const unsigned char *>(text);
        bool blank = false;
        for (int64_t i = first; i <= last; ++i) {
            const unsigned char c = t[i];
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
                if (!blank) excerpt.push_back(' ');
                blank = true;
                continue;
            }
            blank = false;
            if (c < 0x80) {
                excerpt.push_back(static_cast<char>(c));
                continue;
            }
            // The excerpt goes to the console: bytes that are not whole UTF-8 characters
            // within it are shown as '?'.
            const long len = utf8_sequence(t, static_cast<long>(i), static_cast<long>(last + 1));
            if (len == 0) {
                excerpt.push_back('?');
                continue;
            }
            excerpt.append(text + i, static_cast<size_t>(len));
            i += len - 1;
        }
    }
    std::snprintf(buffer, JSONREADER_ERRORSTRING_SIZE, "%s: line=%ld, char=%ld, text='...%s'", what, r->line,
                  r->column, excerpt.c_str());
    return 0;
}

const char *json_skipsection(const char *text, char open, char close)
{
    if (!text || *text != open) return nullptr;
    long depth = 0;
    bool quoted = false;
    for (const char *p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (*p == open) {
            ++depth;
        } else if (*p == close) {
            if (--depth == 0) return p + 1;
        }
    }
    return nullptr;
}

const char *json_skipobject(const char *text)
{
    return json_skipsection(text, '{', '}');
}

void jsonreader_initclass(void)
{
    register_classes();
}
