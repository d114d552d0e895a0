// Atombufs: one memory block holding a count and that many atoms, the text of one box.
// Made from atoms, from a binbuf or from text; converted, saved and written back in the
// atom text form.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Bytes for the count followed by n atoms. There is room for at least one atom, so n = 0 asks for
// as much as n = 1.
long block_size(long n)
{
    return static_cast<long>(sizeof(int64_t) + sizeof(atom) * static_cast<size_t>(n > 0 ? n : 1));
}

// The block comes back zeroed with count already set to n, so a caller that fills fewer slots must
// lower count itself, as atombuf_frombinbuf does. Null means the allocation failed.
atombuf *make(long n)
{
    if (n < 0) n = 0;
    auto *ab = static_cast<atombuf *>(sysmem_newptrclear(block_size(n)));
    if (ab) ab->count = n;
    return ab;
}

// A new block of a's atoms followed by b's.
atombuf *joined(const atom *a, long na, const atom *b, long nb)
{
    atombuf *ab = make(na + nb);
    if (!ab) return nullptr;
    // An empty side may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (na > 0) std::memcpy(ab->atoms, a, sizeof(atom) * static_cast<size_t>(na));
    if (nb > 0) std::memcpy(ab->atoms + na, b, sizeof(atom) * static_cast<size_t>(nb));
    return ab;
}

// Takes ownership of made and frees the old buffer only once its successor exists: when made is
// null, the caller keeps what it had. The callers copy their atoms before they get here, so those
// may come from the very block being freed.
void exchange(atombuf **pab, atombuf *made)
{
    if (!made) {
        error("atombuf: out of memory");
        return;
    }
    if (*pab) atombuf_free(*pab);
    *pab = made;
}

// A null atombuf reports size 0 and returns 1 without touching the handle; otherwise the result is
// that of text_to_handle.
long text_into(atombuf *ab, ruv_handle h, long *size, long flags)
{
    if (!ab) {
        if (size) *size = 0;
        return 1;
    }
    std::string out;
    ruv_text::append_textform(out, ab->atoms, static_cast<long>(ab->count), flags);
    return ruv_text::text_to_handle(out, h, size);
}

}  // namespace

// Copies the atoms as they are, with no symbol conversion; atombuf_replace adds that step. A null
// argv with a positive argc gives argc zeroed atoms.
atombuf *atombuf_new(long argc, const atom *argv)
{
    if (argc < 0) argc = 0;
    atombuf *ab = make(argc);
    if (ab && argv && argc > 0) std::memcpy(ab->atoms, argv, sizeof(atom) * static_cast<size_t>(argc));
    return ab;
}

void atombuf_free(atombuf *ab)
{
    if (ab) sysmem_freeptr(ab);
}

short atombuf_count(atombuf *ab)
{
    if (!ab) return 0;
    // The count is 16-bit here; a larger one reads as the largest, never as negative.
    return ab->count > 32767 ? static_cast<short>(32767) : static_cast<short>(ab->count);
}

// Returns 0 when there is a first atom and 1 when there is none. With a null a it only answers
// that question.
long atombuf_firstatom(atombuf *ab, atom *a)
{
    if (!ab || ab->count <= 0) return 1;
    if (a) *a = ab->atoms[0];
    return 0;
}

// Start with *index at 0 and call until it returns 1. For two atoms the calls give atoms 0 and 1
// and leave the index at 2, where the third call stops without moving it.
long atombuf_next(atombuf *ab, long *index, atom *a)
{
    if (!ab || !index || *index < 0 || *index >= ab->count) return 1;
    if (a) *a = ab->atoms[*index];
    ++*index;
    return 0;
}

void atombuf_subst(atombuf *ab, const atom *a, long index)
{
    if (ab && a && index >= 0 && index < ab->count) ab->atoms[index] = *a;
}

// Converts symbols in place over a range; first and n both 0 stand for all atoms. The range is
// clipped to the end: with 5 atoms, first 3 and n 10, only atoms 3 and 4 are converted.
void atombuf_set(atombuf *ab, long first, long n)
{
    if (!ab) return;
    if (first == 0 && n == 0) n = static_cast<long>(ab->count);
    if (first < 0 || n <= 0 || first >= ab->count) return;
    // Comparing with count - first, which is positive by now, avoids the sum first + n, which
    // could overflow.
    if (n > ab->count - first) n = static_cast<long>(ab->count - first);
    ruv_text::convert_symbols(ab->atoms + first, n);
}

// Conversion runs on the new copy, so the caller's argv keeps its atoms.
void atombuf_replace(atombuf **pab, symbol *, long argc, atom *argv)
{
    if (!pab) return;
    atombuf *made = atombuf_new(argc, argv);
    if (made) atombuf_set(made, 0, 0);
    exchange(pab, made);
}

// Only the new atoms are converted; the old ones are carried over unchanged. With 3 old atoms and
// argc 2, atoms 0 and 1 are converted and 2 to 4 are copies. The block is replaced even when argc
// is 0, so pointers into the old one don't outlive the call.
void atombuf_prepend(atombuf **pab, symbol *, long argc, atom *argv)
{
    if (!pab) return;
    if (argc < 0 || !argv) argc = 0;
    const long old = *pab ? static_cast<long>((*pab)->count) : 0;
    atombuf *made = joined(argv, argc, *pab ? (*pab)->atoms : nullptr, old);
    if (made && argc > 0) ruv_text::convert_symbols(made->atoms, argc);
    exchange(pab, made);
}

void atombuf_append(atombuf **pab, symbol *, long argc, atom *argv)
{
    if (!pab) return;
    if (argc < 0 || !argv) argc = 0;
    const long old = *pab ? static_cast<long>((*pab)->count) : 0;
    atombuf *made = joined(*pab ? (*pab)->atoms : nullptr, old, argv, argc);
    // The new atoms start at index old, so conversion begins there and leaves the earlier ones
    // alone.
    if (made && argc > 0) ruv_text::convert_symbols(made->atoms + old, argc);
    exchange(pab, made);
}

// The cursors are taken by value, so the caller's own don't move. skip only lowers the number of
// slots and moves no cursor: it should be the number of atoms that lie before the position passed
// in.
atombuf *atombuf_frombinbuf(binbuf *b, long typeindex, long valuecursor, long skip)
{
    if (!b) return nullptr;
    long n = static_cast<long>(binbuf_countatoms(b)) - skip;
    if (n < 0) n = 0;
    atombuf *ab = make(n);
    if (!ab) return nullptr;
    long got = 0;
    while (got < n && binbuf_getatom(b, &typeindex, &valuecursor, ab->atoms + got) == 0) ++got;
    // Reading can end before n atoms; lowering count hides the slots that were never filled.
    ab->count = got;
    return ab;
}

// Works in place and goes on after the first replacement, so the result 1 means at least one atom
// changed.
long atombuf_replaceargs(atombuf *ab, long argc, atom *argv, char mark, long flag)
{
    if (!ab) return 0;
    long any = 0;
    for (int64_t i = 0; i < ab->count; ++i) {
        if (atom_replacearg(ab->atoms + i, argc, argv, mark, flag, 0)) any = 1;
    }
    return any;
}

long atombuf_replacepoundargs(atombuf *ab, long argc, atom *argv)
{
    return atombuf_replaceargs(ab, argc, argv, '#', 0);
}

void atombuf_text(atombuf **pab, ruv_handle h, long length)
{
    atombuf_text_flags(pab, h, length, 0);
}

// The old buffer is freed before parsing, so unlike atombuf_replace a failed allocation leaves
// *pab null. A missing handle or a length of 0 gives an empty atombuf, not null.
void atombuf_text_flags(atombuf **pab, ruv_handle h, long length, long flags)
{
    if (!pab) return;
    if (*pab) {
        atombuf_free(*pab);
        *pab = nullptr;
    }
    // Every atom of the text is kept, however many: the batches only bound the
    // memory asked for at a time.
    std::vector<atom> atoms;
    if (h && *h && length > 0) {
        ruv_text::TokenBuffer token;
        char *cursor = *h;
        atom_long position = 0;
        atom a{};
        // Only position advances; cursor stays at the start of the text. With flags 0 and the new
        // lexer, "foo 12, $1" gives a symbol, the integer 12, a comma atom and a dollar atom of
        // value 1.
        while (readatom_flags(token.data(), &cursor, &position, length, &a, flags)) {
            if (atoms.size() == atoms.capacity()) atoms.reserve(atoms.size() + BINBUF_BATCH);
            atoms.push_back(a);
        }
    }
    *pab = atombuf_new(static_cast<long>(atoms.size()), atoms.data());
    if (!*pab) error("atombuf_text: out of memory for %ld atoms", static_cast<long>(atoms.size()));
}

long atombuf_totext(atombuf *ab, ruv_handle h, long *size)
{
    return text_into(ab, h, size, 0);
}

long atombuf_totext_flags(atombuf *ab, ruv_handle h, long *size, long flags)
{
    return text_into(ab, h, size, flags);
}

// Writes min(count, limit) atoms and returns no number, so the caller has to work that out itself.
// Separators and dollar atoms become plain symbols, while numbers are copied as they are.
void atombuf_save(atombuf *ab, atom *out, long limit)
{
    if (!ab || !out || limit <= 0) return;
    const long n = ab->count < limit ? static_cast<long>(ab->count) : limit;
    std::vector<char> escaped(BINBUF_ATOMTEXT_SIZE);
    for (long i = 0; i < n; ++i) {
        const atom &a = ab->atoms[i];
        atom &o = out[i];
        switch (a.type) {
            case atomtype_sym: {
                const char *name = a.value.v_sym ? a.value.v_sym->name : "";
                slash_flags(escaped.data(), name, 0);
                // A name that escaping leaves unchanged keeps its original atom; only a changed
                // one needs a new symbol.
                if (std::strcmp(escaped.data(), name) != 0)
                    atom_setsym(&o, gensym(escaped.data()));
                else
                    o = a;
                break;
            }
            case atomtype_semi:
                atom_setsym(&o, gensym(";"));
                break;
            case atomtype_comma:
                atom_setsym(&o, gensym(","));
                break;
            // The atom holds just the number, so the sign is put back: value 3 becomes the symbol
            // "$3".
            case atomtype_dollar: {
                const std::string t = "$" + std::to_string(static_cast<long long>(a.value.v_long));
                atom_setsym(&o, gensym(t.c_str()));
                break;
            }
            // The lexer stores this symbol without its leading '$', so it is added here, after
            // escaping and outside it.
            case atomtype_dollsym: {
                slash_flags(escaped.data(), a.value.v_sym ? a.value.v_sym->name : "", 0);
                const std::string t = std::string("$") + escaped.data();
                atom_setsym(&o, gensym(t.c_str()));
                break;
            }
            case atomtype_obj:
                break;  // objects cannot be stored: their slot stays as it was
            default:
                o = a;
                break;
        }
    }
}

// Returns a bit set: 1 when the first atom is the symbol patcher or p, 2 when a semicolon or comma
// atom occurs among two or more atoms. The atoms p, 3 and a semicolon give 3; an empty buffer
// gives 0.
long atombuf_misc(atombuf *ab)
{
    if (!ab || ab->count <= 0) return 0;
    long bits = 0;
    const atom &first = ab->atoms[0];
    if (first.type == atomtype_sym && first.value.v_sym &&
        (first.value.v_sym == gensym("patcher") || first.value.v_sym == gensym("p")))
        bits |= 1;
    // A separator standing alone doesn't set the bit.
    if (ab->count > 1) {
        for (int64_t i = 0; i < ab->count; ++i) {
            if (ab->atoms[i].type == atomtype_semi || ab->atoms[i].type == atomtype_comma) {
                bits |= 2;
                break;
            }
        }
    }
    return bits;
}
