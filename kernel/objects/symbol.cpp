// The symbol table: interning (gensym), lookup, start-up, counting, the local-name
// context, and the small symbol utilities (dollar-symbols, quotes, sorting, posting).
//
// Lookups never lock. The static slots are written once before the table is marked
// ready; dynamic records are fully written before a release store links them at the
// head of their chain, and readers walk chains with acquire loads.
#include "ruv/symbol.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/objects/object_internal.h"
#include "kernel/objects/prefault.h"
#include "kernel/objects/spin_lock.h"
#include "kernel/sched/thread_scratch.h"
#include "ruv/atom.h"
#include "ruv/common_symbols.h"
#include "ruv/linklist.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

symbol *ps_int;
symbol *ps_bang;
symbol *ps_float;
symbol *ps_list;
symbol *ps_set;
symbol *ps_in1;
symbol *ps_in2;
symbol *ps_ft1;
symbol *ps_ft2;
symbol *ps_assist;
symbol *ps_anything;
symbol *ps_dblclick;
symbol *ps_click;
symbol *ps_enable;
symbol *ps_update;
symbol *ps_;
symbol *ps_symbol;
symbol *ps_monitor;

symbol *g_ruv_ports[6];

namespace {

constexpr uint64_t k_static_slots = 1973;
constexpr uint64_t k_chains_used = 32749;  // prime; the rest of the 32,768 heads stay empty
constexpr long k_chain_heads_bytes = 32768 * static_cast<long>(sizeof(symbol *));
constexpr long k_record_block_bytes = 3840;
constexpr long k_records_per_block = k_record_block_bytes / static_cast<long>(sizeof(symbol));
constexpr long k_text_block_bytes = 32768;
constexpr size_t k_max_text = 32767;
constexpr size_t k_hash_chars = 16;

static_assert(k_records_per_block == 160, "record blocks hold 160 records");

// Guards record creation and counting. Held for the few dozen instructions that make
// a record (rarely longer, while a larger index is filled), so a spin lock serves: a
// name made costs one exchange and one store for it. Constant-initialised, so that a
// name interned before the thread layer starts finds it ready.
SpinLock g_symtab_critical;

// Written only during start-up, before g_ready is released.
symbol **g_chains;
std::atomic<bool> g_ready{false};
std::once_flag g_init_once;

// Storage positions, changed only under g_symtab_critical.
symbol *g_record_block;
long g_records_used;
char *g_text_block;
long g_text_used;

// Local-name context, set around a load on the main thread and read by gensym anywhere.
std::atomic<bool> g_context_inuse{false};
std::atomic<int> g_context_number{0};

// Names recently interned, by the address of the caller's text: most callers pass
// the same literal or the same symbol text again and again, and finding the record
// this way skips the hash, which reads its characters one after another. A slot may
// hold any record (records are never freed), and a record is returned only when its
// text equals the caller's text, so a buffer reused for another text, or a slot
// overwritten by another thread, only costs a miss. Shared by all threads: a hit
// only reads, and a slot is written only after a miss.
constexpr int k_recent_bits = 12;
std::atomic<symbol *> g_recent[size_t{1} << k_recent_bits];

inline std::atomic<symbol *> &recent_slot(const char *text)
{
    return g_recent[(reinterpret_cast<uintptr_t>(text) * 0x9e3779b97f4a7c15ULL) >> (64 - k_recent_bits)];
}

using SymtabLock = std::lock_guard<SpinLock>;

// The text hash (rawhash). Unrolled: each character costs a load, the end test and
// the multiply-add, and the calls inside this file need not go through the
// exported name.
inline uint64_t hash_text(const char *text)
{
    if (!text) return 1;
    const char *p = text;
    if (text[0] == 'o' && text[1] == 'b' && text[2] == 'j' && text[3] == ':') {
        const size_t n = std::strlen(text);
        if (n > k_hash_chars) p = text + n - k_hash_chars;
    }
    uint64_t h = 1;
#pragma GCC unroll 16
    for (size_t i = 0; i < k_hash_chars; ++i) {
        const char ch = p[i];
        if (!ch) break;
        const auto c = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(ch)));
        h = (h + c) * c;
    }
    return h;
}

symbol *load_head(symbol **slot)
{
    return std::atomic_ref<symbol *>(*slot).load(std::memory_order_acquire);
}

// The first byte rules out most other names without a call into the C library.
inline bool same_text(const char *a, const char *b)
{
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

// The static records' slots, each with the full hash of its record beside it, so that
// a probe reads one line; and one bit per group of hashes, set for the hashes of the
// static records: most names looked for are not static, and a clear bit says so
// without probing the slots (a miss would walk the run of taken slots from its start
// slot to the next empty one). Both lie together, filled once before g_ready is
// released.
constexpr unsigned k_static_filter_bits = 14;

struct StaticSlot {
    uint64_t hash;
    symbol *record;  // null for an empty slot
};

struct StaticTable {
    uint64_t filter[(size_t{1} << k_static_filter_bits) / 64];
    StaticSlot slots[k_static_slots];
};

alignas(64) StaticTable g_static;

inline uint64_t static_filter_bit(uint64_t h)
{
    return (h * 0x9e3779b97f4a7c15ULL) >> (64 - k_static_filter_bits);
}

inline bool maybe_static(uint64_t h)
{
    const uint64_t bit = static_filter_bit(h);
    return (g_static.filter[bit / 64] >> (bit % 64)) & 1;
}

symbol *find_static(const char *text, uint64_t h)
{
    if (!maybe_static(h)) return nullptr;
    // Most probes meet a record of another name: its hash settles it without the text.
    for (uint64_t i = h % k_static_slots; symbol *s = g_static.slots[i].record;
         i = (i + 1 == k_static_slots) ? 0 : i + 1) {
        if (g_static.slots[i].hash == h && same_text(s->name, text)) return s;
    }
    return nullptr;
}

// One bit per chain, set once the chain has a record. The heads are spread over 256 KB,
// and in a fresh process nearly every name looked up lands on a head not yet in the
// cache; most are new names on empty chains, which the 4 KB of bits settle without a
// load from the heads. A bit is set (under the lock) after its chain's first record
// is published, so a reader that sees it clear could at most miss a record being
// made, as a reader that loaded the head a moment earlier would; under the lock the
// bits are exact.
constexpr uint64_t k_chain_bit_words = 32768 / 64;
std::atomic<uint64_t> g_chain_used[k_chain_bit_words];

inline bool chain_used(uint64_t chain)
{
    return (g_chain_used[chain / 64].load(std::memory_order_acquire) >> (chain % 64)) & 1;
}

// Called with the lock held, after the chain's head was published: only lock holders
// write the bits, so no read-modify-write is needed.
inline void mark_chain_used(uint64_t chain)
{
    std::atomic<uint64_t> &word = g_chain_used[chain / 64];
    const uint64_t bit = uint64_t{1} << (chain % 64);
    const uint64_t w = word.load(std::memory_order_relaxed);
    if (!(w & bit)) word.store(w | bit, std::memory_order_release);
}

// Walks a chain from its head down to (not including) stop. *seen, when given,
// receives the head the walk started from (null for a chain without records).
symbol *find_dynamic(const char *text, uint64_t chain, symbol *stop = nullptr, symbol **seen = nullptr)
{
    if (!chain_used(chain)) {
        if (seen) *seen = nullptr;
        return nullptr;
    }
    symbol *head = load_head(&g_chains[chain]);
    if (seen) *seen = head;
    for (symbol *s = head; s != stop; s = load_head(&s->next)) {
        if (same_text(s->name, text)) return s;
    }
    return nullptr;
}

// An index over the dynamic records, made once they outnumber the chains twice over:
// past that, a chain walk reads one record and one text per step, and the chains
// (whose count is fixed) grow with the table. The index finds a name in about one
// probe however many names there are. Open addressing over a power of two slots at
// most 80 % full; a slot holds a record's address with 16 bits of the name's hash
// above it, so probes meeting other names rarely read their text. Readers take no
// lock: a slot is written once, after its record is complete; a larger index is
// filled before it is published, and earlier ones are never freed, so a reader still
// probing one finds it intact. Such a reader may miss a name made meanwhile, which
// interning then finds under the lock in the current index, where every record is.
constexpr long k_index_from = 2 * static_cast<long>(k_chains_used);
constexpr unsigned k_tag_shift = 48;
constexpr uint64_t k_address_mask = (uint64_t{1} << k_tag_shift) - 1;

struct NameIndex {
    uint64_t mask;
    NameIndex *older;                // the one it replaced, kept for readers still in it
    std::atomic<uint64_t> slots[1];  // mask + 1 of them
};

std::atomic<NameIndex *> g_index{nullptr};
NameIndex *g_newest_index;  // under the lock; stays when the index is turned off
long g_dynamic_count;       // records made, under g_symtab_critical
// Records made, for readers without the lock: moved on once a new record is found.
std::atomic<uint64_t> g_records_made{0};
bool g_index_off = false;  // a record outside the tagged address range: chains only

inline uint64_t index_hash(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

symbol *find_indexed(const NameIndex *ix, const char *text, uint64_t h)
{
    const uint64_t m = index_hash(h);
    const uint64_t tag = m >> k_tag_shift;
    for (uint64_t i = m & ix->mask;; i = (i + 1) & ix->mask) {
        const uint64_t w = ix->slots[i].load(std::memory_order_acquire);
        if (!w) return nullptr;
        if ((w >> k_tag_shift) == tag) {
            auto *s = reinterpret_cast<symbol *>(w & k_address_mask);
            if (same_text(s->name, text)) return s;
        }
    }
}

// Called with the lock held, with room in the index.
void index_place(NameIndex *ix, symbol *s, uint64_t h)
{
    const uint64_t m = index_hash(h);
    uint64_t i = m & ix->mask;
    while (ix->slots[i].load(std::memory_order_relaxed)) i = (i + 1) & ix->mask;
    ix->slots[i].store((m >> k_tag_shift) << k_tag_shift | reinterpret_cast<uintptr_t>(s),
                       std::memory_order_release);
}

NameIndex *index_new(uint64_t slots)
{
    const long bytes = static_cast<long>(sizeof(NameIndex) + (slots - 1) * sizeof(std::atomic<uint64_t>));
    auto *ix = static_cast<NameIndex *>(sysmem_newptrclear(bytes));
    if (ix) ix->mask = slots - 1;
    return ix;
}

// Called with the lock held after a record was linked: makes the first index, or a
// larger one when the current one is full, and enters the record. When memory for a
// larger index runs out, the chains alone go on serving every name.
void index_add(symbol *s, uint64_t h)
{
    if (g_index_off) return;
    if (reinterpret_cast<uintptr_t>(s) & ~k_address_mask) {
        g_index_off = true;
        g_index.store(nullptr, std::memory_order_release);
        return;
    }
    NameIndex *ix = g_index.load(std::memory_order_relaxed);
    if (!ix && g_dynamic_count < k_index_from) return;
    const uint64_t count = static_cast<uint64_t>(g_dynamic_count);
    if (!ix || count * 5 > (ix->mask + 1) * 4) {
        // Half full or less once made.
        uint64_t slots = ix ? (ix->mask + 1) * 2 : 1;
        while (slots < count * 2) slots *= 2;
        NameIndex *bigger = index_new(slots);
        if (!bigger) {
            g_index_off = true;
            g_index.store(nullptr, std::memory_order_release);
            return;
        }
        // Every record so far, this one included, from the chains.
        for (uint64_t c = 0; c < k_chains_used; ++c)
            for (symbol *r = load_head(&g_chains[c]); r; r = load_head(&r->next))
                index_place(bigger, r, hash_text(r->name));
        bigger->older = g_newest_index;
        g_newest_index = bigger;
        g_index.store(bigger, std::memory_order_release);
        return;
    }
    index_place(ix, s, h);
}

symbol *find(const char *text, uint64_t h)
{
    if (symbol *s = find_static(text, h)) return s;
    if (const NameIndex *ix = g_index.load(std::memory_order_acquire)) return find_indexed(ix, text, h);
    return find_dynamic(text, h % k_chains_used);
}

// Makes the record of a text known to be absent, `length` characters long, on its
// chain (h % k_chains_used). Called with the lock held. New blocks are not cleared: a
// record is written whole before it is linked, and a text with its terminating zero
// before its record points at it; nothing reads the rest of a block.
symbol *create_record(const char *text, size_t length, uint64_t h, uint64_t chain)
{
    if (g_records_used >= k_records_per_block) {
        auto *block = static_cast<symbol *>(sysmem_newptr(k_record_block_bytes));
        if (!block) {
            cpost("no space for new symbol");
            return nullptr;
        }
        g_record_block = block;
        g_records_used = 0;
    }
    const long need = static_cast<long>(length) + 1;
    if (k_text_block_bytes - g_text_used < need) {
        auto *block = static_cast<char *>(sysmem_newptr(k_text_block_bytes));
        if (!block) {
            cpost("no space for new string");
            return nullptr;
        }
        g_text_block = block;
        g_text_used = 0;
    }
    char *name = g_text_block + g_text_used;
    std::memcpy(name, text, static_cast<size_t>(need));
    g_text_used += need;

    symbol *s = g_record_block + g_records_used++;
    symbol **head = &g_chains[chain];
    s->name = name;
    s->thing = nullptr;
    s->next = chain_used(chain) ? std::atomic_ref<symbol *>(*head).load(std::memory_order_relaxed) : nullptr;
    std::atomic_ref<symbol *>(*head).store(s, std::memory_order_release);
    mark_chain_used(chain);
    ++g_dynamic_count;
    index_add(s, h);
    // Only lock holders write the count.
    g_records_made.store(g_records_made.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return s;
}

// *whole (when given) is cleared when the text had to be cut.
symbol *intern(const char *text, bool *whole = nullptr)
{
    uint64_t h = hash_text(text);
    if (symbol *s = find_static(text, h)) return s;
    // Every record counted here is linked, and entered in the index, before the look
    // below starts.
    const uint64_t made = g_records_made.load(std::memory_order_acquire);
    const NameIndex *ix = g_index.load(std::memory_order_acquire);
    // Most names that come this far are new, and their chain's head is written soon: in
    // a fresh process its line is rarely cached, so it is fetched while the record is
    // looked for and made (the lock's release would otherwise wait for it).
    uint64_t chain = h % k_chains_used;
    if (!ix) __builtin_prefetch(&g_chains[chain], 1);
    symbol *seen = nullptr;
    auto look = [&]() -> symbol * {
        return ix ? find_indexed(ix, text, h) : find_dynamic(text, chain, nullptr, &seen);
    };
    if (symbol *s = look()) return s;

    // Only a text that was not found can need cutting: every record is shorter.
    std::string cut;
    size_t length = std::strlen(text);
    if (length > k_max_text) {
        if (whole) *whole = false;
        cut.assign(text, k_max_text);
        text = cut.c_str();
        length = k_max_text;
        h = hash_text(text);
        chain = h % k_chains_used;
        if (symbol *s = look()) return s;
    }

    // Under the lock the count is exact: when no record was made since the look
    // started, the look saw them all and the name is new. Otherwise the current index
    // holds every record; without one, records are only ever added at the head, so
    // only those made since the unlocked walk need a look (a walk that went through an
    // index has no such mark: it walks the chain).
    SymtabLock lock(g_symtab_critical);
    if (g_records_made.load(std::memory_order_relaxed) != made) {
        if (const NameIndex *now = g_index.load(std::memory_order_relaxed)) {
            if (symbol *s = find_indexed(now, text, h)) return s;
        } else if (symbol *s = find_dynamic(text, chain, ix ? nullptr : seen)) {
            return s;
        }
    }
    return create_record(text, length, h, chain);
}

// Texts beginning with exactly three dashes take the context digits in their place.
bool context_applies(const char *text)
{
    return text[0] == '-' && text[1] == '-' && text[2] == '-' && text[3] != '-';
}

void context_digits(char out[3])
{
    const int n = g_context_number.load(std::memory_order_relaxed);
    out[0] = static_cast<char>('0' + n / 100 % 10);
    out[1] = static_cast<char>('0' + n / 10 % 10);
    out[2] = static_cast<char>('0' + n % 10);
}

symbol *static_record_named(const char *text)
{
    const long n = symtab_static_count();
    for (long i = 0; i < n; ++i) {
        symbol *s = symtab_static_record(i);
        if (std::strcmp(s->name, text) == 0) return s;
    }
    return nullptr;
}

void build_tables()
{
    g_text_block = static_cast<char *>(sysmem_newptrclear(k_text_block_bytes));
    if (!g_text_block) {
        cpost("no space for symtab");
        return;
    }
    g_record_block = static_cast<symbol *>(sysmem_newptrclear(k_record_block_bytes));
    if (!g_record_block) {
        cpost("no space for symtab 2");
        return;
    }
    g_chains = static_cast<symbol **>(sysmem_newptrclear(k_chain_heads_bytes));
    if (!g_chains) {
        cpost("no space for symtab 3");
        return;
    }
    // Names hash all over the heads, so the start-up's names read and write every page
    // of them: made resident in one call, not faulted in page by page (twice over: a
    // read first maps the zero page).
    prefault_pages(g_chains, k_chain_heads_bytes);
    g_text_used = 0;
    g_records_used = 0;

    symbols_init();

    const long n = symtab_static_count();
    for (long i = 0; i < n; ++i) {
        symbol *s = symtab_static_record(i);
        const uint64_t h = hash_text(s->name);
        uint64_t slot = h % k_static_slots;
        while (g_static.slots[slot].record) slot = (slot + 1 == k_static_slots) ? 0 : slot + 1;
        g_static.slots[slot] = {h, s};
        const uint64_t bit = static_filter_bit(h);
        g_static.filter[bit / 64] |= uint64_t{1} << (bit % 64);
    }

    static const char *const port_letters[6] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) g_ruv_ports[i] = static_record_named(port_letters[i]);

    g_ready.store(true, std::memory_order_release);
}

// Builds the tables on first use, so a name interned before start-up still works.
// This never fills the common symbols, which intern names themselves.
bool table_ready()
{
    if (g_ready.load(std::memory_order_acquire)) return true;
    std::call_once(g_init_once, build_tables);
    return g_ready.load(std::memory_order_acquire);
}

}  // namespace

uint64_t rawhash(const char *text)
{
    return hash_text(text);
}

void mess_init(void)
{
    if (table_ready()) common_symbols_init();
}

void symbols_init(void)
{
    struct Named {
        symbol **target;
        const char *text;
    };
    static const Named named[] = {
        {&ps_int, "int"},           {&ps_bang, "bang"},
        {&ps_float, "float"},       {&ps_list, "list"},
        {&ps_set, "set"},           {&ps_in1, "in1"},
        {&ps_in2, "in2"},           {&ps_ft1, "ft1"},
        {&ps_ft2, "ft2"},           {&ps_assist, "assist"},
        {&ps_anything, "anything"}, {&ps_dblclick, "dblclick"},
        {&ps_click, "click"},       {&ps_enable, "enable"},
        {&ps_update, "update"},     {&ps_, ""},
        {&ps_symbol, "symbol"},     {&ps_monitor, "monitor"},
    };
    for (const Named &n : named) *n.target = static_record_named(n.text);
}

symbol *lookupsym(const char *text, long *chainindex)
{
    if (!text || !table_ready()) return nullptr;
    // A name found once is found again by its text's address, as gensym finds it (the
    // attribute layer looks up the name after "get" of every getter message).
    std::atomic<symbol *> &slot = recent_slot(text);
    if (symbol *s = slot.load(std::memory_order_acquire); s && (s->name == text || same_text(s->name, text)))
        return s;
    const uint64_t h = hash_text(text);
    if (symbol *s = find(text, h)) {
        slot.store(s, std::memory_order_release);
        return s;
    }
    if (chainindex) *chainindex = static_cast<long>(h % k_chains_used);
    return nullptr;
}

symbol *lookupsym_in_name(const char *text)
{
    // A text found absent stays absent while no record is made, and the text of a
    // record never changes: such a miss is remembered (per thread, by the text's
    // address, with the count of records made when it was found).
    struct Miss {
        const char *text;
        uint64_t made;
    };
    constexpr int k_miss_bits = 6;
    Miss *misses = ruv_thread::scratch<Miss, Miss, size_t{1} << k_miss_bits>();
    Miss &miss = misses[(reinterpret_cast<uintptr_t>(text) * 0x9e3779b97f4a7c15ULL) >> (64 - k_miss_bits)];
    const uint64_t made = g_records_made.load(std::memory_order_acquire);
    if (text && miss.text == text && miss.made == made) return nullptr;
    symbol *s = lookupsym(text, nullptr);
    if (!s && text && table_ready()) miss = {text, made};
    return s;
}

namespace {

// The name standing for a local text (one that context_applies to) in the current
// context. Out of line: only loads set a context, and inlined it would cost every
// other gensym the registers and frame of its string.
[[gnu::noinline]] symbol *intern_local(const char *text)
{
    std::string local(3, '0');
    context_digits(local.data());
    local.append(text + 3);
    return intern(local.c_str());
}

}  // namespace

symbol *gensym(const char *text)
{
    if (!table_ready()) return nullptr;
    if (!text) return ps_;
    if (g_context_inuse.load(std::memory_order_relaxed) && context_applies(text)) return intern_local(text);
    std::atomic<symbol *> &slot = recent_slot(text);
    symbol *s = slot.load(std::memory_order_acquire);
    if (s && (s->name == text || same_text(s->name, text))) return s;
    bool whole = true;
    s = intern(text, &whole);
    // A cut text never equals its record's text, so it would never hit.
    if (s && whole) slot.store(s, std::memory_order_release);
    return s;
}

long symtab_total(void)
{
    if (!table_ready()) return 0;
    long nstatic = 0;
    long ndynamic = 0;
    {
        SymtabLock lock(g_symtab_critical);
        for (uint64_t i = 0; i < k_static_slots; ++i) nstatic += g_static.slots[i].record != nullptr;
        for (uint64_t c = 0; c < k_chains_used; ++c) {
            for (symbol *s = load_head(&g_chains[c]); s; s = load_head(&s->next)) ++ndynamic;
        }
    }
    // Posted outside the lock: posting may intern names itself.
    post("%lld static symbols", static_cast<long long>(nstatic));
    return nstatic + ndynamic;
}

void utils_setcontext(long n)
{
    if (n < 0) n = 0;
    if (n > 999) n = 999;
    g_context_number.store(static_cast<int>(n), std::memory_order_relaxed);
}

long utils_usecontext(long flag)
{
    return g_context_inuse.exchange(flag != 0, std::memory_order_relaxed) ? 1 : 0;
}

long utils_getcontextnumber(void)
{
    char d[3];
    context_digits(d);
    return (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
}

long utils_contextinuse(void)
{
    return g_context_inuse.load(std::memory_order_relaxed) ? 1 : 0;
}

symbol *getdollsym(symbol *s, long argc, const atom *argv)
{
    if (!s || !s->name || argc <= 0 || !argv) return nullptr;
    const auto first = static_cast<unsigned char>(s->name[0]);
    if (first < '0') return nullptr;
    const long k = first - '0';
    // Arguments count from 1; there is no argument 0 to expand.
    if (k < 1 || k > argc) return nullptr;
    char joined[1024];
    std::snprintf(joined, sizeof joined, "%s%s", atom_string(argv + k - 1), s->name + 1);
    return gensym(joined);
}

long symbol_compare(symbol *a, symbol *b)
{
    if (!a || !b) return a == nullptr;
    return std::strcmp(a->name, b->name) <= 0;
}

long symbolarray_sort(long ac, symbol **av)
{
    if (ac <= 1 || !av) return 0;
    // Stable, as the list merge sort it stands for: equal texts keep their order.
    std::stable_sort(av, av + ac,
                     [](symbol *a, symbol *b) { return b && (!a || std::strcmp(a->name, b->name) < 0); });
    return 0;
}

symbol *symbol_stripquotes(symbol *s)
{
    if (!s || !s->name) return s;
    const size_t n = std::strlen(s->name);
    if (n == 0 || s->name[0] != '"' || s->name[n - 1] != '"') return s;
    if (n == 1) return ps_;
    auto *inner = static_cast<char *>(sysmem_newptr(static_cast<long>(n - 1)));
    if (!inner) return s;
    std::memcpy(inner, s->name + 1, n - 2);
    inner[n - 2] = '\0';
    symbol *result = gensym(inner);
    sysmem_freeptr(inner);
    return result ? result : s;
}

// Posting is thread-safe, so other threads post directly rather than through the
// main-thread queue.
void error_sym(void *x, symbol *s)
{
    if (s && s->name) object_error(static_cast<object *>(x), "%s", s->name);
}

void post_sym(void *x, symbol *s)
{
    if (s && s->name) object_post(static_cast<object *>(x), "%s", s->name);
}
