// The JSON reader: a table-driven parser (a character class and a state table, two
// look-ups per character) that builds dictionaries and atom arrays directly as it goes,
// with a stack of frames, one per open object and array. An object's members wait in
// its frame as key and value pairs until it closes, so that its dictionary is made with
// an index of the right size at once; whether the object is reading a key or a member's
// value is a mark on its frame, which stands for the key and member-value modes the
// error texts speak of. The common tokens (strings without escapes, numbers followed by
// a terminator) are read straight from the text; anything unusual goes through the
// tables, so both ways give the same atoms and the same errors. Errors keep the state,
// position and the frame mode so the error text can say what went wrong and where.
// A parser built to check only runs the same tables without making anything: the
// reader of a patcher document checks the "boxes" and "lines" arrays of its
// "patcher" so, notes where their entries lie and leaves them in the text, to be read
// one at a time by a building parser kept for them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ruv/json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/containers/dictionary_internal.h"
#include "kernel/containers/string_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

// ---- frames ----------------------------------------------------------------

enum Mode : int32_t {
    MODE_DONE = 1,
    MODE_DICTIONARY = 2,
    MODE_KEY = 3,     // an object reading a key (or its colon)
    MODE_OBJECT = 5,  // an object reading a member's value
    MODE_ARRAY = 9
};

struct Frame {
    object ob;
    jsonreader *reader;
    int32_t mode;
    int32_t member;  // dictionary frames: set from a key's colon to the comma or '}' after its value
    long count;
    long capacity;
    atom *atoms;
    Frame *below;  // the frame under this one on the stack, or the next spare frame
};

// Atoms made here, in line (the setters of the atom API do the same behind a call).
inline void set_long(atom *a, int64_t v)
{
    a->type = atomtype_long;
    a->value.v_long = v;
}

inline void set_float(atom *a, double v)
{
    a->type = atomtype_float;
    a->value.v_float = v;
}

inline void set_sym(atom *a, symbol *s)
{
    a->type = atomtype_sym;
    a->value.v_sym = s;
}

inline void set_obj(atom *a, void *o)
{
    a->type = atomtype_obj;
    a->value.v_obj = o;
}

// Stores a at slot as two words, the type's with the zero bytes after it: the atom is
// mostly made just before, and a copy of it whole would wait for its two halves to
// reach memory before reading them back as one.
inline void put(atom *slot, const atom &a)
{
    const uint64_t head = static_cast<uint16_t>(a.type);
    std::memcpy(static_cast<void *>(slot), &head, sizeof head);
    slot->value = a.value;
}

// The mode a frame stands for: an object's frame is in key or member-value mode.
int32_t mode_of(const Frame *f)
{
    if (f->mode != MODE_DICTIONARY) return f->mode;
    return f->member ? MODE_OBJECT : MODE_KEY;
}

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

// The frames linked through below from f on.
void frames_free(Frame *f)
{
    while (f) {
        Frame *below = f->below;
        object_free(f);
        f = below;
    }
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

// Keys repeat throughout a document and from one document to the next (every
// patcher has its "box", "id" and "patching_rect"): the symbols of keys met before
// on this thread, by a hash of their text, spare most of the symbol table
// look-ups. Symbols are never freed, so a cached one stays good; a hit is checked
// against the symbol's own name.
struct KeySlot {
    symbol *sym;
    int32_t len;   // of the symbol's own name
    uint32_t tag;  // bits of the text's hash: other keys of the set are passed over
};
// Sets of four slots, one cache line each. A thread's cache starts with one page
// of sets, which the keys of a small document (a preference file) fill without
// touching more memory, and takes its full size once it has stored a page's worth
// of keys; the keys it held are met again soon enough.
constexpr size_t k_key_ways = 4;
constexpr size_t k_key_slots = 16384;
constexpr size_t k_key_first_slots = 256;
struct KeyCache {
    struct Free {
        void operator()(KeySlot *p) const { std::free(p); }
    };
    std::unique_ptr<KeySlot[], Free> slots;
    int set_bits = 0;   // the cache has 2^set_bits sets
    size_t stored = 0;  // keys stored while small
};
KeyCache &key_cache();

template <bool Check>
class Parser {
public:
    Parser(jsonreader *r, const char *text, long n) : r_(r), t_(reinterpret_cast<const unsigned char *>(text)), n_(n)
    {
    }

    // Parses from position from (0 for a whole document): 0 when the text holds one
    // document (a checking parser stops at the end of the value at from).
    long run(long from = 0);
    // The stack left once run is done, from its top; free_frames frees it and the
    // spare frames.
    Frame *top_frame() const { return top_; }
    void free_frames();

    // A building parser passes over the arrays of a patcher document's boxes and cords
    // (checked whole by a checking parser), each noted in passed with an empty array
    // in its place.
    void pass_over(std::vector<ruv::json::PassedArray> *passed) { passed_ = passed; }
    // A building parser reads the value between from and to again and again: 0 with
    // the value in entry, the frames kept for the next one.
    long run_entry(long from, long to, atom *entry);
    // A checking parser notes where the entries of its array are parted.
    void mark_entries(std::vector<uint32_t> *marks) { marks_ = marks; }
    // A building parser makes string values symbols at once (see
    // jsonreader_parse_symbols).
    void strings_as_symbols() { symbols_ = true; }

private:
    // Frames.
    Frame *top() { return top_; }
    int32_t top_mode() { return top_ ? mode_of(top_) : -1; }
    bool push(int32_t mode);
    bool pop();
    bool add(Frame *f, const atom &a);
    [[gnu::noinline]] bool add_grown(Frame *f, const atom &a);

    // Tokens.
    bool token_room(long more);
    bool token_put(char c);
    const char *terminated(const char *tok, long len);
    bool token_put_utf8(uint32_t code);

    // Values.
    bool number_done();
    bool number_add(const char *digits, long len, bool integer);
    bool string_done();
    bool value_string(const char *tok, long len, bool escaped);
    bool act(int action, long at);
    bool open_frame(int32_t mode, int next_state);
    bool close_frame(int32_t mode, long at);

    // Passing over arrays.
    bool passing_place() const;
    long pass(long p);
    void mark_comma(long at)
    {
        if (marks_ && top_->below && top_->below->mode == MODE_DONE)
            marks_->push_back(static_cast<uint32_t>(at));
    }

    // The common tokens straight from the text.
    long clean_string_end(long from) const;
    long string_end(long from) const;
    struct NumberScan {
        int state;
        bool negative;
        uint64_t digits;
        int ndigits;
        int nfraction;
    };
    long number_end(long from, NumberScan *scan) const;
    bool number_from(const char *text, long len, const NumberScan &scan);
    [[gnu::noinline]] long common_tokens(long p, int &state);
    bool colon();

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
    [[gnu::noinline]] symbol *key_symbol_met(const char *tok, long len);
    symbol *cached_key_symbol(const char *tok, long len);

    void grow_key_cache();
    KeyCache &keys_ = key_cache();
    // The keys of this parse met last, by their length and end bytes: a document's
    // few keys come round again and again, each found here with one comparison.
    struct RecentKey {
        symbol *sym;
        long len;
    };
    static constexpr size_t k_recent_keys = 32;
    static size_t recent_slot(const char *tok, long len)
    {
        return (static_cast<size_t>(len) * 7 + static_cast<unsigned char>(tok[0]) * 3 +
                static_cast<unsigned char>(tok[len - 1])) &
               (k_recent_keys - 1);
    }
    RecentKey recent_[k_recent_keys] = {};
    // The key that followed each key last (the first of an object's keys follows the
    // key of the object itself), by the key before.
    struct Successor {
        symbol *after;
        symbol *key;
        long len;
    };
    static constexpr size_t k_successors = 64;
    Successor successors_[k_successors] = {};
    long follow_hits_ = 0;
    long follow_misses_ = 0;
    // The place of the key after `after`: its own, else a free one near its home, so
    // that a document's few keys never drive each other out.
    Successor &successor_of(const symbol *after)
    {
        const size_t home =
            static_cast<size_t>((reinterpret_cast<uintptr_t>(after) * 0x9E3779B97F4A7C15ULL) >>
                                (64 - std::countr_zero(k_successors)));
        for (size_t i = 0; i < 8; ++i) {
            Successor &place = successors_[(home + i) & (k_successors - 1)];
            if (!place.key || place.after == after) return place;
        }
        return successors_[home];
    }
    // String values met in this parse, when they are made symbols: a document's values
    // repeat ("ruv", "", a command's name beside its label), each found here by its
    // bytes instead of through the symbol table.
    struct RecentValue {
        symbol *sym;
        int32_t len;   // of the symbol's own name
        uint32_t tag;  // bits of the text's hash: other values of the slot are passed over
    };
    static constexpr size_t k_recent_values = 256;
    RecentValue recent_values_[k_recent_values] = {};
    symbol *value_symbol(const char *tok, long len, bool escaped);
    // Where value_symbol looks for the len bytes at tok, and the tag it looks for.
    RecentValue &recent_value(const char *tok, long len, uint32_t *tag);
    static bool holds(const RecentValue &seen, const char *tok, long len, uint32_t tag);
    [[gnu::noinline]] symbol *new_value_symbol(const char *tok, long len, bool escaped, RecentValue &seen,
                                               uint32_t tag);
    // Whether value_string makes a plain string value of len bytes at tok a symbol
    // (and no special atom, and no string object).
    bool symbol_value(const char *tok, long len) const
    {
        if (!symbols_ || local_name(tok, len)) return false;
        if (len == 1) return tok[0] != ';' && tok[0] != ',';
        return len == 0 || tok[0] != '$';
    }
    // Names that the local-name context can change ("---" and more): looked up each time.
    static bool local_name(const char *tok, long len)
    {
        return len >= 3 && tok[0] == '-' && tok[1] == '-' && tok[2] == '-';
    }
    // Whether the symbol of the len bytes at tok may be found again by those bytes.
    static bool memorable(const char *tok, long len, const symbol *s)
    {
        // A symbol whose name is not the key's text (a key cut at a zero byte) is never
        // found by it.
        return s && !local_name(tok, len) && std::strlen(s->name) == static_cast<size_t>(len);
    }

    jsonreader *r_;
    const unsigned char *t_;
    long n_;
    Frame *top_ = nullptr;    // the stack's top frame; the frames under it are linked through below
    Frame *spare_ = nullptr;  // frames of this parse not in use, linked the same way
    bool stopped_ = false;  // common_tokens met an error
    bool complete_ = false;  // a checking parser closed its value
    std::vector<ruv::json::PassedArray> *passed_ = nullptr;
    std::vector<uint32_t> *marks_ = nullptr;
    bool symbols_ = false;
    uint32_t hex_ = 0;
    uint32_t pending_high_ = 0;  // a high surrogate waiting for its low half
};

template <bool Check>
inline bool Parser<Check>::add(Frame *f, const atom &a)
{
    // A checking parser keeps no values.
    if constexpr (Check) return true;
    if (f->count == f->capacity) [[unlikely]]
        return add_grown(f, a);
    put(f->atoms + f->count++, a);
    return true;
}

template <bool Check>
bool Parser<Check>::add_grown(Frame *f, const atom &a)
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

template <bool Check>
bool Parser<Check>::push(int32_t mode)
{
    Frame *f = spare_;
    if (f) {
        spare_ = f->below;
    } else {
        f = frame_new();
        if (!f) return fail(FAIL_MEMORY);
        f->reader = r_;
    }
    f->mode = mode;
    f->member = 0;
    f->count = 0;
    f->below = top_;
    top_ = f;
    return true;
}

// Hands the top frame's result to the frame below and returns the frame to the pool.
template <bool Check>
bool Parser<Check>::pop()
{
    Frame *f = top_;
    if (!f) return false;
    Frame *below = top_ = f->below;
    f->below = spare_;
    spare_ = f;
    if constexpr (Check) return true;
    switch (f->mode) {
        case MODE_DICTIONARY: {
            // The members were gathered in the frame as key and value pairs: the
            // dictionary is made now, its index sized for them at once.
            if (f->count % 2 != 0) post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
            const long npairs = f->count / 2;
            f->count = 0;
            // A box's entry takes the patcher it is made in ("#P") while its box is
            // made: room for one more key from the start.
            static symbol *const box = gensym("box");
            const bool boxentry = below && below->mode == MODE_DICTIONARY && below->count % 2 == 1 &&
                                  below->atoms[below->count - 1].type == atomtype_sym &&
                                  below->atoms[below->count - 1].value.v_sym == box;
            dictionary *d = dictionary_new_pairs(f->atoms, npairs, boxentry ? npairs + 1 : npairs);
            if (!d) return fail(FAIL_MEMORY);  // the values went with it
            atom held{};
            set_obj(&held, d);
            if (!below) {
                object_free(d);
                return false;
            }
            return add(below, held);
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
            set_obj(&held, a);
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

template <bool Check>
bool Parser<Check>::token_room(long more)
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

template <bool Check>
bool Parser<Check>::token_put(char c)
{
    if (!token_room(1)) return false;
    r_->token[r_->tokenlength++] = c;
    return true;
}

// The len bytes at tok followed by a zero byte: the token itself, else a copy of the
// text in the token; null when memory is short.
template <bool Check>
const char *Parser<Check>::terminated(const char *tok, long len)
{
    if (tok == r_->token) return tok;
    r_->tokenlength = 0;
    // Most tokens are short: sixteen bytes copied at once when the text has that many
    // left (the token always has room for them), the zero byte then put after the len;
    // up to 32 as their first and last sixteen, overlapping.
    const auto *text_end = reinterpret_cast<const char *>(t_) + n_;
    if (len <= 16 && r_->tokencapacity >= 32 && tok >= reinterpret_cast<const char *>(t_) && tok + 16 <= text_end)
        [[likely]] {
        std::memcpy(r_->token, tok, 16);
    } else if (len > 16 && len <= 32 && r_->tokencapacity >= 48) {
        std::memcpy(r_->token, tok, 16);
        std::memcpy(r_->token + len - 16, tok + len - 16, 16);
    } else {
        if (!token_room(len)) return nullptr;
        std::memcpy(r_->token, tok, static_cast<size_t>(len));
    }
    r_->tokenlength = len;
    r_->token[len] = '\0';
    return r_->token;
}

template <bool Check>
bool Parser<Check>::token_put_utf8(uint32_t code)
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

constexpr double k_pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A number without exponent of at most 15 digits is its digits as an integer divided by
// a power of ten; both are exact doubles and the division rounds once, so this is the
// correctly rounded value the full conversion gives too, found faster.
bool short_decimal(const char *p, long len, double *out)
{
    const char *end = p + len;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint64_t m = 0;
    int ndigits = 0, nfraction = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            m = m * 10 + static_cast<uint64_t>(c - '0');
            ++ndigits;
            if (point) ++nfraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;  // an exponent
        }
    }
    if (ndigits == 0 || ndigits > 15) return false;
    const double d = static_cast<double>(m) / k_pow10[nfraction];
    *out = negative ? -d : d;
    return true;
}

template <bool Check>
bool Parser<Check>::number_done()
{
    return number_add(r_->token, r_->tokenlength, r_->state == 21 || r_->state == 22);
}

// The number of len characters at digits (the token buffer or the text itself).
template <bool Check>
bool Parser<Check>::number_add(const char *digits, long len, bool integer)
{
    if constexpr (Check) return true;
    atom a{};
    if (integer) {
        int64_t v = 0;
        const auto res = std::from_chars(digits, digits + len, v);
        if (res.ec == std::errc())
            set_long(&a, v);
        else
            integer = false;  // beyond 64 bits: kept as the nearest double
    }
    if (!integer) {
        double d = 0;
        if (short_decimal(digits, len, &d)) {
            set_float(&a, d);
            return add(top(), a);
        }
        const auto res = std::from_chars(digits, digits + len, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: the C library's answer (infinity, or
            // the denormal or zero), which wants its digits terminated.
            if (digits != r_->token) {
                r_->tokenlength = 0;
                if (!token_room(len)) return false;
                std::memcpy(r_->token, digits, static_cast<size_t>(len));
                r_->tokenlength = len;
            }
            r_->token[len] = '\0';
            d = std::strtod(r_->token, nullptr);
        }
        set_float(&a, d);
    }
    return add(top(), a);
}

// Eight or four bytes at any address as one number.
inline uint64_t load8(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline uint64_t load4(const char *p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The last (up to) eight bytes of the len bytes at p as one word; the words of the
// overlapping loads only decide a cache slot and compare equal texts, so overlap is fine.
inline uint64_t tail_word(const char *p, long len)
{
    if (len >= 8) return load8(p + len - 8);
    if (len >= 4) return load4(p) | load4(p + len - 4) << 32;
    if (len == 0) return 0;
    return static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[len / 2])) << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(p[len - 1])) << 16;
}

// Whether the len bytes at a and b are the same.
inline bool same_bytes(const char *a, const char *b, long len)
{
    long i = 0;
    for (; i + 8 < len; i += 8)
        if (load8(a + i) != load8(b + i)) return false;
    return tail_word(a, len) == tail_word(b, len);
}

KeyCache &key_cache()
{
    // One per thread, made on its first parse and kept for the thread's life.
    thread_local KeyCache cache = [] {
        KeyCache c;
        c.slots.reset(static_cast<KeySlot *>(std::calloc(k_key_first_slots, sizeof(KeySlot))));
        if (c.slots) c.set_bits = std::countr_zero(k_key_first_slots / k_key_ways);
        return c;
    }();
    return cache;
}

template <bool Check>
inline symbol *Parser<Check>::key_symbol(const char *tok, long len)
{
    if (len > 0) {
        const RecentKey &recent = recent_[recent_slot(tok, len)];
        if (recent.len == len && recent.sym && same_bytes(recent.sym->name, tok, len)) return recent.sym;
    }
    return key_symbol_met(tok, len);
}

// A key not among the keys met last (it takes their place).
template <bool Check>
symbol *Parser<Check>::key_symbol_met(const char *tok, long len)
{
    symbol *s = cached_key_symbol(tok, len);
    if (len > 0 && memorable(tok, len, s)) recent_[recent_slot(tok, len)] = {s, len};
    return s;
}

template <bool Check>
symbol *Parser<Check>::cached_key_symbol(const char *tok, long len)
{
    // Eight bytes at a time.
    uint64_t h = 1469598103934665603ULL ^ static_cast<uint64_t>(len);
    for (long i = 0; i + 8 < len; i += 8) {
        h = (h ^ load8(tok + i)) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 32;
    }
    h = (h ^ tail_word(tok, len)) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 32;
    // Names that the local-name context can change ("---" and more) always go to the
    // symbol table; so does everything when the cache could not be made.
    const bool cacheable = keys_.slots && len < INT32_MAX && !local_name(tok, len);
    // The set from the top bits of one more multiply: they depend on every bit of the
    // text (the low bits would miss the last bytes, where "key_1" and "key_2" differ).
    static_assert(k_key_slots % k_key_ways == 0 && std::has_single_bit(k_key_slots / k_key_ways));
    static_assert(k_key_first_slots % k_key_ways == 0 && std::has_single_bit(k_key_first_slots / k_key_ways));
    const uint64_t mixed = h * 0xD6E8FEB86659FD93ULL;
    KeySlot *set = nullptr;
    const auto tag = static_cast<uint32_t>(h);
    if (cacheable) {
        set = keys_.slots.get() + k_key_ways * static_cast<size_t>(mixed >> (64 - keys_.set_bits));
        for (size_t w = 0; w < k_key_ways; ++w) {
            const KeySlot &slot = set[w];
            if (slot.sym && slot.tag == tag && slot.len == len && same_bytes(slot.sym->name, tok, len) &&
                slot.sym->name[len] == '\0')
                return slot.sym;
        }
    }
    // A key read straight from the text: the symbol table wants it terminated.
    tok = terminated(tok, len);
    if (!tok) return nullptr;
    symbol *s = gensym(tok);
    if (set && s) {
        // The length of the symbol's own name: a key cut at a zero byte is then never
        // found here, and the comparison above never reads past a name.
        const size_t n = std::strlen(s->name);
        if (n < INT32_MAX) {
            // A free slot of the set, else the one the hash picks: keys that share a
            // crowded set then mostly keep their places instead of driving each
            // other out in turn.
            size_t w = 0;
            while (w < k_key_ways && set[w].sym) ++w;
            if (w == k_key_ways) w = (mixed >> 8) & (k_key_ways - 1);
            set[w] = {s, static_cast<int32_t>(n), tag};
            if (keys_.set_bits < std::countr_zero(k_key_slots / k_key_ways) &&
                ++keys_.stored >= k_key_first_slots)
                grow_key_cache();
        }
    }
    return s;
}

template <bool Check>
void Parser<Check>::grow_key_cache()
{
    // A failed allocation keeps the small cache.
    if (auto *full = static_cast<KeySlot *>(std::calloc(k_key_slots, sizeof(KeySlot)))) {
        keys_.slots.reset(full);
        keys_.set_bits = std::countr_zero(k_key_slots / k_key_ways);
    }
    keys_.stored = 0;
}

template <bool Check>
bool Parser<Check>::string_done()
{
    if (!flush_high()) return false;
    if constexpr (Check) return true;
    char *tok = r_->token;
    const long len = r_->tokenlength;
    tok[len] = '\0';
    Frame *f = top();
    if (mode_of(f) == MODE_KEY) {
        // Keys become symbols at once (a string object would only be made to be dropped).
        atom a{};
        set_sym(&a, key_symbol(tok, len));
        return add(f, a);
    }
    return value_string(tok, len, r_->escaped);
}

// The atom of a string value of len characters at tok (the token, or the text itself
// when nothing in it was escaped).
template <bool Check>
bool Parser<Check>::value_string(const char *tok, long len, bool escaped)
{
    if constexpr (Check) return true;
    atom a{};
    if (!escaped && len == 1 && (tok[0] == ';' || tok[0] == ',')) {
        a.type = tok[0] == ';' ? atomtype_semi : atomtype_comma;
    } else if (!escaped && len >= 2 && tok[0] == '$' && tok[1] >= '1' && tok[1] <= '9' &&
               (len == 2 || tok[2] < '1' || tok[2] > '9')) {
        if (len == 2) {
            a.type = atomtype_dollar;
            a.value.v_long = tok[1] - '0';
        } else {
            // The symbol table wants the name terminated.
            tok = terminated(tok, len);
            if (!tok) return false;
            a.type = atomtype_dollsym;
            a.value.v_sym = gensym(tok + 1);
        }
    } else if (symbols_ && !local_name(tok, len)) {
        // The symbol a getter would make of the string object: its text up to a zero
        // byte an escape may have made. A local name stays a string object, whose
        // symbol depends on the context it is read in.
        symbol *s = value_symbol(tok, len, escaped);
        if (!s) return false;
        set_sym(&a, s);
    } else {
        // An escape may have made a zero byte, where the string ends.
        string *s = escaped ? string_new(tok) : string_new_text(tok, len);
        if (!s) return fail(FAIL_MEMORY);
        set_obj(&a, s);
    }
    return add(top(), a);
}

// The symbol of a string value of len bytes at tok (see value_string); null when
// memory is short.
template <bool Check>
inline typename Parser<Check>::RecentValue &Parser<Check>::recent_value(const char *tok, long len, uint32_t *tag)
{
    const uint64_t h = (tail_word(tok, len) + static_cast<uint64_t>(len)) * 0x9E3779B97F4A7C15ULL;
    *tag = static_cast<uint32_t>(h);
    return recent_values_[h >> (64 - std::countr_zero(k_recent_values))];
}

template <bool Check>
inline bool Parser<Check>::holds(const RecentValue &seen, const char *tok, long len, uint32_t tag)
{
    return seen.sym && seen.tag == tag && seen.len == len && same_bytes(seen.sym->name, tok, len);
}

template <bool Check>
symbol *Parser<Check>::value_symbol(const char *tok, long len, bool escaped)
{
    uint32_t tag = 0;
    RecentValue &seen = recent_value(tok, len, &tag);
    if (holds(seen, tok, len, tag)) return seen.sym;
    return new_value_symbol(tok, len, escaped, seen, tag);
}

// The same for a value not met in this parse lately: from the symbol table, and kept in seen.
template <bool Check>
symbol *Parser<Check>::new_value_symbol(const char *tok, long len, bool escaped, RecentValue &seen, uint32_t tag)
{
    const char *text = terminated(tok, len);
    if (!text) return nullptr;
    symbol *s = gensym(text);
    // Only a symbol named by exactly these bytes is found by them again: the symbol of
    // plain text (which holds no zero byte, and is no local name here) always is, one
    // of escaped text only when no zero byte cut it short.
    if (s && len < INT32_MAX && (!escaped || std::strlen(s->name) == static_cast<size_t>(len)))
        seen = {s, static_cast<int32_t>(len), tag};
    return s;
}

// An object or array opens: its frame, then the state after its bracket.
template <bool Check>
inline bool Parser<Check>::open_frame(int32_t mode, int next_state)
{
    if (r_->depth >= JSONREADER_MAXDEPTH) return fail(FAIL_DEPTH);
    if (!push(mode)) return false;
    ++r_->depth;
    r_->state = next_state;
    return true;
}

// The top frame closes when it is in the mode its bracket (at position at) closes.
template <bool Check>
inline bool Parser<Check>::close_frame(int32_t mode, long at)
{
    if (top_mode() != mode) return false;
    if constexpr (Check) {
        // The value the checking parser was started on is whole; its last entry ends
        // at the bracket (an empty array has none).
        if (top_->below && top_->below->mode == MODE_DONE) {
            complete_ = true;
            if (marks_) {
                if (r_->state == 2)
                    marks_->clear();
                else
                    marks_->push_back(static_cast<uint32_t>(at));
            }
        }
    } else {
        (void)at;
    }
    if (!pop()) return false;
    --r_->depth;
    r_->state = 9;
    return true;
}

template <bool Check>
bool Parser<Check>::act(int action, long at)
{
    switch (action) {
        case A_OPEN_OBJECT:
            return open_frame(MODE_DICTIONARY, 1);
        case A_CLOSE_EMPTY:
            return close_frame(MODE_KEY, at);
        case A_CLOSE_OBJECT:
            return close_frame(MODE_OBJECT, at);
        case A_OPEN_ARRAY:
            return open_frame(MODE_ARRAY, 2);
        case A_CLOSE_ARRAY:
            return close_frame(MODE_ARRAY, at);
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
                if constexpr (Check) mark_comma(at);
                r_->state = 28;
                return true;
            }
            if (mode != MODE_OBJECT) return false;
            top()->member = 0;  // the member is complete: its key and value stay as a pair
            r_->state = 29;
            return true;
        }
        case A_COLON:
            return colon();
        default:
            return false;
    }
}

template <bool Check>
[[gnu::always_inline]] inline bool Parser<Check>::colon()
{
    if (top_mode() != MODE_KEY) return false;
    // The key read last waits in the frame (an odd count); it becomes the current
    // key, and a key the symbol table could not make stands as the empty one.
    Frame *f = top();
    if constexpr (Check) {
        f->member = 1;
        r_->state = 28;
        return true;
    }
    if (f->count % 2 == 1) {
        atom &key = f->atoms[f->count - 1];
        if (key.type == atomtype_sym) r_->currentkey = key.value.v_sym;
        if (!r_->currentkey || key.value.v_sym != r_->currentkey)
            set_sym(&key, r_->currentkey ? r_->currentkey : gensym(""));
    } else {
        atom key{};
        set_sym(&key, r_->currentkey ? r_->currentkey : gensym(""));
        if (!add(f, key)) return false;
    }
    f->member = 1;
    r_->state = 28;
    return true;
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
    constexpr uint32_t states = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 9 | 1u << 27 | 1u << 28 | 1u << 29;
    return (states >> s) & 1u;
}

// Space, tab, line feed or carriage return.
inline bool is_blank(unsigned char c)
{
    constexpr uint64_t blanks = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\r';
    return c <= ' ' && ((blanks >> c) & 1u);
}

#if defined(__SSE2__)
// The bits of the sixteen bytes at p that are above ' '.
[[gnu::always_inline]] inline unsigned above_space(const unsigned char *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Zero where the byte is ' ' or below.
    const __m128i above = _mm_subs_epu8(v, _mm_set1_epi8(' '));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128()))) & 0xFFFF;
}
#endif

// Length of the run of bytes up to ' ' at p, of at most n bytes. Between tokens the
// tables pass over all of them alike: the blanks change nothing in the states that
// meet them there, and the other control characters are skipped in every state.
long passed_run(const unsigned char *p, long n)
{
    long i = 0;
#if defined(__SSE2__)
    while (i + 16 <= n) {
        if (const unsigned other = above_space(p + i)) return i + __builtin_ctz(other);
        i += 16;
    }
#endif
    while (i < n && p[i] <= ' ') ++i;
    return i;
}

// The position of the first character at or after p that the tables do not pass over
// between tokens (see passed_run): mostly there is none before it, or one, or a line's
// indentation of less than sixteen.
[[gnu::always_inline]] inline long skip_blanks(const unsigned char *t, long p, long n)
{
    if (p < n && t[p] > ' ') [[likely]]
        return p;
    if (p + 1 < n && t[p + 1] > ' ') return p + 1;
#if defined(__SSE2__)
    if (p + 16 <= n)
        if (const unsigned other = above_space(t + p)) return p + __builtin_ctz(other);
#endif
    return p < n ? p + passed_run(t + p, n - p) : p;
}

#if defined(__SSE2__)
// The bits of the sixteen bytes at p that are no plain string characters (printable
// ASCII but '"' and '\\').
[[gnu::always_inline]] inline unsigned string_specials(const unsigned char *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Signed compare: bytes below ' ' and bytes of 0x80 and more are both "less".
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                     _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

// Length of the run of plain string characters at p, of at most n bytes.
[[gnu::always_inline]] inline long clean_run(const unsigned char *p, long n)
{
    long i = 0;
#if defined(__SSE2__)
    while (i + 16 <= n) {
        if (const unsigned mask = string_specials(p + i)) return i + __builtin_ctz(mask);
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') break;
    }
    return i;
}

// The same run when p[0] is known to be one of them: at least 1.
long plain_run(const unsigned char *p, long n)
{
    return 1 + clean_run(p + 1, n - 1);
}

uint32_t hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The position of the closing quote of the string whose characters start at from, when
// they are all plain or whole UTF-8 characters (no escape, control character or stray
// byte: those take the tables' way); otherwise -1.
template <bool Check>
long Parser<Check>::clean_string_end(long from) const
{
    long i = from;
    for (;;) {
        i += clean_run(t_ + i, n_ - i);
        if (i >= n_) return -1;
        const unsigned char c = t_[i];
        if (c == '"') return i;
        if (c < 0x80) return -1;
        const long len = utf8_sequence(t_, i, n_);
        if (len == 0) return -1;
        i += len;
    }
}

// The same position for a string mostly closed within sixteen bytes of plain
// characters, found without a call.
template <bool Check>
[[gnu::always_inline]] inline long Parser<Check>::string_end(long from) const
{
#if defined(__SSE2__)
    if (from + 16 <= n_) {
        if (const unsigned mask = string_specials(t_ + from)) {
            const long i = from + __builtin_ctz(mask);
            if (t_[i] == '"') return i;
        }
    }
#endif
    return clean_string_end(from);
}

// The position of the terminator (a blank, ',', '}' or ']') that ends the number starting
// at from, with the state the tables would have reached before it and its digits; -1
// when the number is malformed, runs to the end of the text or is followed by anything
// else.
template <bool Check>
long Parser<Check>::number_end(long from, NumberScan *scan) const
{
    const unsigned char *t = t_;
    const long n = n_;
    long i = from;
    uint64_t m = 0;  // the digits as one number (wrapped beyond 19 digits, then unused)
    int ndigits = 0, nfraction = 0;
    auto digit = [&](long k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
    auto take = [&] {
        m = m * 10 + static_cast<uint64_t>(t[i] - '0');
        ++ndigits;
        ++i;
    };
    scan->negative = t[i] == '-';
    if (scan->negative) ++i;
    int s;
    if (i < n && t[i] == '0') {
        take();
        s = 21;
    } else if (digit(i)) {
        while (digit(i)) take();
        s = 22;
    } else {
        return -1;
    }
    if (i < n && t[i] == '.') {
        ++i;
        while (digit(i)) {
            take();
            ++nfraction;
        }
        s = 23;
    }
    if (s != 21 && i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return -1;
        while (digit(++i)) {
        }
        s = 26;
    }
    if (i >= n) return -1;
    const unsigned char c = t[i];
    if (c != ' ' && c != ',' && c != '\n' && c != '\t' && c != '}' && c != ']' && c != '\r') return -1;
    scan->state = s;
    scan->digits = m;
    scan->ndigits = ndigits;
    scan->nfraction = nfraction;
    return i;
}

// The atom of a number taken from the text: integers of up to 18 digits and decimals of
// up to 15 (see short_decimal) from its digits at once, others by the full conversion.
template <bool Check>
bool Parser<Check>::number_from(const char *text, long len, const NumberScan &scan)
{
    if constexpr (Check) return true;
    atom a{};
    if ((scan.state == 21 || scan.state == 22) && scan.ndigits <= 18) {
        const auto v = static_cast<int64_t>(scan.digits);
        set_long(&a, scan.negative ? -v : v);
        return add(top(), a);
    }
    if (scan.state == 23 && scan.ndigits <= 15) {
        const double d = static_cast<double>(scan.digits) / k_pow10[scan.nfraction];
        set_float(&a, scan.negative ? -d : d);
        return add(top(), a);
    }
    return number_add(text, len, scan.state == 21 || scan.state == 22);
}

// The tokens of a well-formed document between the values and keys: from position p
// in state (one of common_state), the strings without escapes, the numbers followed
// by a terminator, the brackets, colons, commas and blanks, each taken as the tables
// take it, with the same actions, until something else comes (true, false, null, an
// escape, a stray byte, the end of the text, an error): the position of that
// character, which the tables look at next in the state left. An action that fails
// stops the parse there (stopped_), with the state and position the tables would
// have stopped at.
template <bool Check>
long Parser<Check>::common_tokens(long p, int &state)
{
    const unsigned char *const t = t_;
    const long n = n_;
    auto stop = [this](long at) {
        stopped_ = true;
        return at;
    };
    // The four places of the grammar, each going straight on to the next one.
    switch (state) {
        case 1:
        case 29:
            goto key;
        case 27:
            goto colon_mark;
        case 2:
        case 28:
            goto value;
        case 9:
            goto after_value;
        default:
            return p;
    }

key:  // state 1 or 29: the frame is an object reading a key
    p = skip_blanks(t, p, n);
    if (p >= n) return p;
    if (t[p] == '"') {
        if constexpr (Check) {
            const long close = string_end(p + 1);
            if (close < 0) return p;
            state = 27;
            p = close + 1;
            goto colon_mark;
        }
        // Members mostly come in the order they came in before: the key that followed
        // the current one last time is tried first, by its bytes, while such guesses
        // mostly come true (the keys of a preference file never come again).
        const char *from = reinterpret_cast<const char *>(t) + p + 1;
        Successor *follower = nullptr;
        long close = -1;
        symbol *key = nullptr;
        if (follow_misses_ < 64 || follow_misses_ < 2 * follow_hits_) {
            follower = &successor_of(r_->currentkey);
            if (follower->key && follower->after == r_->currentkey) {
                const long end = p + 1 + follower->len;
                if (end < n && t[end] == '"' && same_bytes(follower->key->name, from, follower->len)) {
                    close = end;
                    key = follower->key;
                }
            }
            ++(key ? follow_hits_ : follow_misses_);
        }
        if (!key) {
            close = string_end(p + 1);
            if (close < 0) return p;
            state = 3;
            key = key_symbol(from, close - p - 1);
            if (!key && r_->failure == FAIL_MEMORY) return stop(close);
            if (follower && memorable(from, close - p - 1, key))
                *follower = {r_->currentkey, key, close - p - 1};
        }
        atom a{};
        set_sym(&a, key);
        state = 3;
        if (!add(top_, a)) return stop(close);
        state = 27;
        p = skip_blanks(t, close + 1, n);
        if (p < n && t[p] == ':' && key) {
            // The colon after a key just read: the key becomes the current one, as
            // colon() makes it.
            r_->currentkey = key;
            top_->member = 1;
            state = r_->state = 28;
            ++p;
            goto value;
        }
        goto colon_mark;
    }
    if (t[p] == '}' && state == 1) {
        r_->state = state;
        if (!close_frame(MODE_KEY, p)) return stop(p);
        state = 9;
        ++p;
        if (Check && complete_) return p;
        goto after_value;
    }
    return p;

colon_mark:  // state 27
    p = skip_blanks(t, p, n);
    if (p >= n || t[p] != ':') return p;
    r_->state = state;
    if (!colon()) return stop(p);
    state = 28;
    ++p;
    goto value;

value:  // state 2 or 28: a member's value or an array's
    p = skip_blanks(t, p, n);
    if (p >= n) return p;
    {
        const unsigned char c = t[p];
        if (c == '"') {
            const long close = string_end(p + 1);
            if (close < 0) return p;
            state = 3;
            const char *tok = reinterpret_cast<const char *>(t) + p + 1;
            const long len = close - p - 1;
            if constexpr (!Check) {
                if (symbol_value(tok, len)) {
                    // The symbol value_string makes of it, without the call for a value
                    // met lately.
                    uint32_t tag = 0;
                    RecentValue &seen = recent_value(tok, len, &tag);
                    symbol *s = holds(seen, tok, len, tag) ? seen.sym : new_value_symbol(tok, len, false, seen, tag);
                    atom a{};
                    set_sym(&a, s);
                    if (!s || !add(top_, a)) return stop(close);
                    state = 9;
                    p = close + 1;
                    goto after_value;
                }
            }
            if (!value_string(tok, len, false)) return stop(close);
            state = 9;
            p = close + 1;
            goto after_value;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            NumberScan scan;
            const long end = number_end(p, &scan);
            if (end < 0) return p;
            state = r_->state = scan.state;
            if (!number_from(reinterpret_cast<const char *>(t) + p, end - p, scan)) return stop(end);
            state = 9;
            p = end;
            goto after_value;
        }
        if (c == '{') {
            r_->state = state;
            if (!open_frame(MODE_DICTIONARY, 1)) return stop(p);
            state = 1;
            ++p;
            goto key;
        }
        if (c == '[') {
            r_->state = state;
            if constexpr (!Check) {
                if (passed_ && passing_place()) {
                    const long end = pass(p);
                    if (end < 0) return stop(p);
                    state = 9;
                    p = end;
                    goto after_value;
                }
            }
            if (!open_frame(MODE_ARRAY, 2)) return stop(p);
            state = 2;
            ++p;
            goto value;
        }
        if (c == ']' && state == 2) {
            r_->state = state;
            if (!close_frame(MODE_ARRAY, p)) return stop(p);
            state = 9;
            ++p;
            if (Check && complete_) return p;
            goto after_value;
        }
    }
    return p;

after_value:  // state 9
    p = skip_blanks(t, p, n);
    if (p >= n) return p;
    {
        const unsigned char c = t[p];
        if (c == ',') {
            const int32_t mode = top_mode();
            if (mode == MODE_ARRAY) {
                if constexpr (Check) mark_comma(p);
                state = 28;
                ++p;
                goto value;
            }
            if (mode == MODE_OBJECT) {
                top_->member = 0;  // the member is complete: its key and value stay as a pair
                state = 29;
                ++p;
                goto key;
            }
            return p;
        }
        if (c == '}' || c == ']') {
            r_->state = state;
            if (!close_frame(c == '}' ? MODE_OBJECT : MODE_ARRAY, p)) return stop(p);
            ++p;
            if (Check && complete_) return p;
            goto after_value;
        }
    }
    return p;
}

// States common_tokens starts from: where values, keys and the marks between them
// are expected.
bool common_state(int s)
{
    constexpr uint32_t states = 1u << 1 | 1u << 2 | 1u << 9 | 1u << 27 | 1u << 28 | 1u << 29;
    return (states >> s) & 1u;
}

template <bool Check>
long Parser<Check>::run(long from)
{
    const int8_t *cls = g_tables.cls;
    int state = 0;
    r_->state = 0;
    if (!push(MODE_DONE)) return -1;
    long pos = from;
    for (; pos < n_; ++pos) {
        if (common_state(state)) {
            pos = common_tokens(pos, state);
            if (stopped_ || pos >= n_ || (Check && complete_)) break;
        }
        const unsigned char c = t_[pos];

        if (state == 3) {
            // Ordinary string characters go straight into the token.
            if (c >= 0x80) {
                const long len = utf8_sequence(t_, pos, n_);
                if (len == 0) {
                    if (c == 160 && !continues_sequence(t_, pos)) break;  // a stray 0xA0 is white: an error here
                    r_->failure = FAIL_UTF8;
                    break;
                }
                if (!flush_high() || !token_room(len)) break;
                std::memcpy(r_->token + r_->tokenlength, t_ + pos, static_cast<size_t>(len));
                r_->tokenlength += len;
                pos += len - 1;
                continue;
            }
            const int8_t k = cls[c];
            if (k == C_NONE) continue;
            if (k != C_QUOTE && k != C_BACKS && k != C_WHITE) {
                // The whole run of plain characters at once.
                const long run = plain_run(t_ + pos, n_ - pos);
                if (!flush_high() || !token_room(run)) break;
                std::memcpy(r_->token + r_->tokenlength, t_ + pos, static_cast<size_t>(run));
                r_->tokenlength += run;
                pos += run - 1;
                continue;
            }
        } else if (blank_loop(state) && is_blank(c)) {
            // Blanks between tokens (the indentation of written documents) change nothing.
            pos += passed_run(t_ + pos + 1, n_ - pos - 1);
            continue;
        }

        int8_t k;
        if (c < 0x80)
            k = cls[c];
        else
            k = (c == 160 && !continues_sequence(t_, pos)) ? C_WHITE : C_ETC;
        if (k == C_NONE) continue;
        const int next = g_tables.next[state][k];
        if (next == X) break;

        if (next >= 0) {
            if (next == 3 && !in_string(state)) {
                // A string the common way could not take (it has escapes or stray bytes).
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
                // A number the common way could not take (it runs to the end of the text
                // or something else follows it).
                if (!in_number(state)) r_->tokenlength = 0;
                if (!token_put(static_cast<char>(c))) break;
                if (next == 22 || next == 23 || next == 26) {
                    // The digits that follow keep the state: take them at once.
                    long run = 0;
                    while (pos + 1 + run < n_ && t_[pos + 1 + run] >= '0' && t_[pos + 1 + run] <= '9') ++run;
                    if (run > 0) {
                        if (!token_room(run)) break;
                        std::memcpy(r_->token + r_->tokenlength, t_ + pos + 1, static_cast<size_t>(run));
                        r_->tokenlength += run;
                        pos += run;
                    }
                }
            } else if (next == 9) {
                r_->state = state;
                if (in_number(state)) {
                    if (!number_done()) break;
                } else if (state == 12 || state == 16 || state == 19) {
                    atom a{};
                    if (state == 12) set_long(&a, 1);
                    if (state == 16) set_long(&a, 0);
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
        if (!act(next, pos)) break;
        state = r_->state;
        if (Check && complete_) {
            ++pos;
            break;
        }
    }
    r_->state = state;
    r_->position = pos;
    if (Check && complete_) return 0;     // the position is the one after the value
    if (stopped_ || pos < n_) return -1;  // stopped at an error

    // The end of the text. A number running to the end is complete; anything else
    // short of a finished document is an error, reported at the end.
    if (state == 21 || state == 22 || state == 23 || state == 26) {
        if (!number_done()) return -1;
        state = r_->state = 9;
    }
    if (state == 9 && top_mode() == MODE_DONE) return 0;
    return -1;
}

template <bool Check>
void Parser<Check>::free_frames()
{
    frames_free(top_);
    frames_free(spare_);
    top_ = spare_ = nullptr;
}

// Whether the frame reads the value of a member named key.
bool reads_member(const Frame *f, const symbol *key)
{
    if (!f || f->mode != MODE_DICTIONARY || !f->member || f->count % 2 == 0) return false;
    const atom &k = f->atoms[f->count - 1];
    return k.type == atomtype_sym && k.value.v_sym == key;
}

// The value about to be read is the "boxes" or "lines" of the document's "patcher".
template <bool Check>
bool Parser<Check>::passing_place() const
{
    static symbol *const patcher = gensym("patcher");
    static symbol *const boxes = gensym("boxes");
    static symbol *const lines = gensym("lines");
    const Frame *f = top_;
    if (!reads_member(f, boxes) && !reads_member(f, lines)) return false;
    const Frame *root = f->below;
    return reads_member(root, patcher) && root->below && root->below->mode == MODE_DONE;
}

// Passes over the array at p: checked whole by the same tables, its entries' places
// noted, an empty array put in its place. The position after it, or -1 when it does
// not hold.
template <bool Check>
long Parser<Check>::pass(long p)
{
    ruv::json::PassedArray array;
    Parser<true> check(r_, reinterpret_cast<const char *>(t_), n_);
    long checked = -1;
    try {
        array.marks.push_back(static_cast<uint32_t>(p));
        check.mark_entries(&array.marks);
        checked = check.run(p);
    } catch (const std::bad_alloc &) {
        fail(FAIL_MEMORY);
    }
    check.free_frames();
    if (checked != 0) return -1;
    atomarray *placeholder = atomarray_new(0, nullptr);
    if (!placeholder) {
        fail(FAIL_MEMORY);
        return -1;
    }
    atomarray_flags(placeholder, ATOMARRAY_FLAG_FREECHILDREN);
    atom held{};
    set_obj(&held, placeholder);
    if (!add(top_, held)) return -1;
    array.placeholder = reinterpret_cast<object *>(placeholder);
    try {
        passed_->push_back(std::move(array));
    } catch (const std::bad_alloc &) {
        fail(FAIL_MEMORY);
        return -1;  // the placeholder goes with the frame
    }
    r_->state = 9;
    return r_->position;
}

template <bool Check>
long Parser<Check>::run_entry(long from, long to, atom *entry)
{
    n_ = to;
    stopped_ = false;
    pending_high_ = 0;
    r_->error = 0;
    r_->failure = FAIL_SYNTAX;
    r_->depth = 0;
    r_->escaped = 0;
    r_->tokenlength = 0;
    long err = run(from);
    if (err == 0 && top_ && top_->count == 1) {
        *entry = top_->atoms[0];
        top_->count = 0;
    } else {
        err = -1;
    }
    // The frames go back to the spare ones, with whatever a failed read left in them.
    while (Frame *f = top_) {
        top_ = f->below;
        free_frame_atoms(f);
        f->below = spare_;
        spare_ = f;
    }
    return err;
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

namespace {

long parse_text(jsonreader *r, const char *text, long length, atom *result,
                std::vector<ruv::json::PassedArray> *passed, bool symbols = false)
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
    long err = -1;
    Parser<false> p(r, text, length);
    // The places of entries are kept in 32 bits.
    if (length <= static_cast<long>(UINT32_MAX)) p.pass_over(passed);
    if (symbols) p.strings_as_symbols();
    if (r->token && p.run() == 0 && p.top_frame()) {
        Frame *done = p.top_frame();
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
    r->endmode = p.top_frame() ? mode_of(p.top_frame()) : -1;
    if (err == 0) {
        r->endmode = -1;  // the done frame is popped on success
    }
    r->error = err;
    // Frames freed while the error is set free what they hold.
    p.free_frames();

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

}  // namespace

long jsonreader_parse_len(jsonreader *r, const char *text, long length, atom *result)
{
    return parse_text(r, text, length, result, nullptr);
}

long jsonreader_parse_symbols(jsonreader *r, const char *text, long length, atom *result)
{
    return parse_text(r, text, length, result, nullptr, true);
}

long jsonreader_parse_passing(jsonreader *r, const char *text, long length, atom *result,
                              std::vector<ruv::json::PassedArray> *passed)
{
    if (!passed) return parse_text(r, text, length, result, nullptr);
    passed->clear();
    const long err = parse_text(r, text, length, result, passed);
    if (err == 0) return 0;
    // The placeholders went with the frames. The text is read again whole, so that the
    // reader tells the error (the key it was in, the place) as a whole reading does.
    passed->clear();
    return parse_text(r, text, length, result, nullptr);
}

struct jsonentries {
    jsonreader *reader;
    Parser<false> parser;
    ruv::json::LocalNames names;

    jsonentries(jsonreader *r, const char *text, long length, ruv::json::LocalNames n)
        : reader(r), parser(r, text, length), names(n)
    {
    }
    ~jsonentries()
    {
        parser.free_frames();
        sysmem_freeptr(reader->token);
        reader->token = nullptr;
        object_free(reader);
    }
};

jsonentries *jsonentries_new(const char *text, long length, ruv::json::LocalNames names)
{
    jsonreader *r = text && length >= 0 ? jsonreader_new() : nullptr;
    if (!r) return nullptr;
    r->text = text;
    r->length = length;
    r->token = static_cast<char *>(sysmem_newptr(k_token_start));
    r->tokencapacity = r->token ? k_token_start : 0;
    auto *e = r->token ? new (std::nothrow) jsonentries(r, text, length, names) : nullptr;
    if (!e) {
        sysmem_freeptr(r->token);
        r->token = nullptr;
        object_free(r);
    }
    return e;
}

namespace {

// Puts the local-name context in place for a scope, and the one before back after it.
class ContextScope {
public:
    explicit ContextScope(const ruv::json::LocalNames &names) : was_(ruv::json::LocalNames::now())
    {
        differs_ = was_.inuse != names.inuse || (names.inuse && was_.number != names.number);
        if (differs_) set(names);
    }
    ~ContextScope()
    {
        if (differs_) set(was_);
    }
    ContextScope(const ContextScope &) = delete;
    ContextScope &operator=(const ContextScope &) = delete;

private:
    static void set(const ruv::json::LocalNames &names)
    {
        utils_setcontext(names.number);
        utils_usecontext(names.inuse);
    }
    ruv::json::LocalNames was_;
    bool differs_ = false;
};

}  // namespace

void jsonentries_free(jsonentries *e)
{
    delete e;
}

void jsonentries_giveback(jsonentries *e, const ruv::json::PassedArray &a, long i)
{
    if (!e || i < 0 || i >= a.count()) return;
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = [&](size_t mark) { return reinterpret_cast<uintptr_t>(e->reader->text) + a.marks[mark]; };
    // The pages from the array's start up to entry i's have gone back already; the page
    // where entry i + 1 starts is still to be read.
    const uintptr_t first = (at(0) + page - 1) & ~(page - 1);
    const uintptr_t from = std::max(first, at(static_cast<size_t>(i)) & ~(page - 1));
    const uintptr_t to = at(static_cast<size_t>(i) + 1) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

long jsonentries_read(jsonentries *e, const ruv::json::PassedArray &a, long i, atom *entry)
{
    if (!e || !entry || i < 0 || i >= a.count()) return -1;
    entry->type = atomtype_none;
    entry->value.v_long = 0;
    jsonreader *r = e->reader;
    const long from = static_cast<long>(a.marks[static_cast<size_t>(i)]) + 1;
    const long to = static_cast<long>(a.marks[static_cast<size_t>(i) + 1]);
    if (from > to || to > r->length) return -1;
    const ContextScope context(e->names);
    if (e->parser.run_entry(from, to, entry) == 0) return 0;
    // Only an object or an array opens the way a document does: an entry of the checked
    // array refused at its first character is a plain value. One refused further on
    // was not read, and is not taken for a plain value.
    return r->failure != FAIL_MEMORY && r->state == 0 ? 0 : -1;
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
