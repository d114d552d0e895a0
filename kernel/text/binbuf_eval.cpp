// Evaluation of message text: walking a binbuf's storage or an atom list as messages to
// receivers (a semicolon ends a receiver's run, a comma splits its messages, the atom
// after a semicolon names the next receiver), with dollar arguments replaced by the
// caller's arguments; the entry points around it (ten-element arguments, atombufs,
// load evaluation) and the recognition of tables stored as message text.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/text/binbuf_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

// Turns stored message text into sends. The binbuf entry points reach one shared walk, evaluate,
// through eval_internal and a StorageSource, while atom lists and atombufs reach it through aeval
// and an AtomSource. The entry points differ in how they prepare the arguments and how large a
// message buffer they lend. In all of them the walk reads "$1" from argument element 1, so element
// 0 is a placeholder that no dollar atom can name. The table functions stand apart: they recognise
// a leading symbol and pack the integers after it into a handle, which load evaluation tries
// before it sends anything.
constexpr long k_eval_buffer = 4096;
constexpr long k_padded = 10;

// Element 0 from the loader's counter, 1 to 9 the caller's first nine arguments, the
// rest the integer 0.
void pad_arguments(long argc, atom *argv, atom *out)
{
    long count = 0;
    argpad(argc, argv, &count, out);
}

// Gives an error text its atom in printed form. Callers use c_str() on the temporary, which lives
// until the error call has returned.
std::string text_of(const atom &a)
{
    std::string s;
    ruv_text::append_atomtext(s, &a, 0);
    return s;
}

void overflow_alert()
{
    ouchstring("Message stack overflow");
}

bool is_separator(short t)
{
    return t == atomtype_semi || t == atomtype_comma;
}

// The differences between the two walks: the error texts, and the "#i1" / "#f1"
// placeholders that only atom lists turn into numbers.
enum class Walk { atoms, storage };

// A source of atoms: at(i) is atom i; an atom of type none or the end stops the walk.
template <typename Source>
void *evaluate(Source &src, long argc, atom *argv, void *receiver, atom *buffer, long capacity, Walk kind)
{
    void *result = nullptr;
    const long n = src.size();
    long i = 0;
    // Stops on the separator without consuming it, so the main loop still sees whether a comma or
    // a semicolon follows.
    auto skip_message = [&] {
        while (i < n && !is_separator(src.at(i).type) && src.at(i).type != atomtype_none) ++i;
    };
    // A symbol may have no object, or one that object_isnogood rejects; both count as unbound. The
    // null test has to come first.
    auto bound = [](void *thing) { return thing && !object_isnogood(thing); };

    while (i < n) {
        const atom a = src.at(i);
        if (a.type == atomtype_none) break;
        // A comma leaves the receiver set, so the next message goes to the same object.
        if (a.type == atomtype_comma) {
            ++i;
            continue;
        }
        if (a.type == atomtype_semi) {
            receiver = nullptr;
            ++i;
            continue;
        }
        if (!receiver) {
            // This atom names the receiver.
            ++i;
            switch (a.type) {
                case atomtype_sym:
                    if (a.value.v_sym && bound(a.value.v_sym->thing))
                        receiver = a.value.v_sym->thing;
                    else
                        error("%s: no such object", text_of(a).c_str());
                    break;
                case atomtype_dollar: {
                    const long k = static_cast<long>(a.value.v_long);
                    // argc counts element 0, so ten padded elements allow k from 1 to 9.
                    if (k < 1 || k >= argc || !argv) {
                        error("%s: argument out of range", text_of(a).c_str());
                    } else if (argv[k].type != atomtype_sym || !argv[k].value.v_sym) {
                        error("%s: not a symbol", text_of(argv[k]).c_str());
                    } else if (!bound(argv[k].value.v_sym->thing)) {
                        error("%s: no such object", text_of(argv[k]).c_str());
                    } else {
                        receiver = argv[k].value.v_sym->thing;
                    }
                    break;
                }
                case atomtype_dollsym: {
                    // getdollsym gets the arguments without element 0, hence the shift by one and
                    // the need for argc above 1.
                    symbol *s = argc > 1 && argv ? getdollsym(a.value.v_sym, argc - 1, argv + 1) : nullptr;
                    if (!s)
                        error("%s: argument out of range", text_of(a).c_str());
                    else if (!bound(s->thing))
                        error("%s: no such object", s->name);
                    else
                        receiver = s->thing;
                    break;
                }
                default:
                    error("%s: not a symbol", text_of(a).c_str());
            }
            // Without this skip, "nosuch 1 2 3" would go on to report 1, 2 and 3 as bad receiver
            // names as well.
            if (!receiver) skip_message();
            continue;
        }

        // With a receiver: build the message up to the next separator.
        long used = 0;
        // Either flag drops the whole message. The loop still runs on to the separator, so the
        // next message starts at its own first atom.
        bool bad = false, overflow = false;
        for (; i < n; ++i) {
            atom m = src.at(i);
            // The separator test looks at the stored atom, before any dollar is replaced, so an
            // argument that is itself a comma or semicolon atom cannot split the message.
            if (m.type == atomtype_none || is_separator(m.type)) break;
            if (bad || overflow) continue;
            switch (m.type) {
                case atomtype_long:
                case atomtype_float:
                    break;
                case atomtype_sym:
                    if (kind == Walk::atoms && m.value.v_sym) {
                        const char *t = m.value.v_sym->name;
                        // Matches exactly three characters, "#i1" to "#i9" and "#f1" to "#f9". The
                        // tests run left to right and stop at the first mismatch, so a shorter
                        // name is not read past its end.
                        if (t[0] == '#' && (t[1] == 'i' || t[1] == 'f') && t[2] >= '1' && t[2] <= '9' &&
                            !t[3]) {
                            if (t[1] == 'i')
                                atom_setlong(&m, 0);
                            else
                                atom_setfloat(&m, 0);
                        }
                    }
                    break;
                case atomtype_dollar: {
                    const long k = static_cast<long>(m.value.v_long);
                    if (k >= 1 && k < argc && argv) {
                        // The argument replaces the atom whatever its type; it is not checked
                        // against the types this switch accepts.
                        m = argv[k];
                    } else {
                        if (kind == Walk::atoms)
                            error("\"$\" variable out of range (%ld)", k);
                        else
                            error("\"$\" variable out of range");
                        // An argument out of range does not stop the message: "$3" with two
                        // arguments is reported and then sent on as the symbol "$3".
                        atom_setsym(&m, gensym(("$" + std::to_string(k)).c_str()));
                    }
                    break;
                }
                case atomtype_dollsym: {
                    symbol *s = argc > 1 && argv ? getdollsym(m.value.v_sym, argc - 1, argv + 1) : nullptr;
                    if (!s) {
                        error(kind == Walk::atoms ? "\"$\" symbol variable out of range"
                                                  : "\"$\" variable out of range");
                        // Falls back to the atom's own symbol, or to ps_ when it has none, so the
                        // message is still sent.
                        s = m.value.v_sym ? m.value.v_sym : ps_;
                    }
                    atom_setsym(&m, s);
                    break;
                }
                default:
                    if (kind == Walk::atoms)
                        error("bad argument (%d)", static_cast<int>(m.type));
                    else
                        error("%s: bad argument", text_of(m).c_str());
                    bad = true;
                    continue;
            }
            // Each source atom fills at most one element, so a buffer as long as the atom list
            // cannot overflow; a smaller one drops the message here instead of sending it cut
            // short.
            if (used >= capacity) {
                overflow = true;
                continue;
            }
            buffer[used++] = m;
        }
        if (overflow) overflow_alert();
        // A receiver followed directly by a separator gives used 0, and nothing is sent.
        if (!bad && !overflow && used > 0) {
            const atom &first = buffer[0];
            switch (first.type) {
                case atomtype_long:
                    // A single number goes out as int or float. With more atoms the selector is
                    // list and the leading number stays among the arguments.
                    result = typedmess(receiver, used == 1 ? ps_int : ps_list, used, buffer);
                    break;
                case atomtype_float:
                    result = typedmess(receiver, used == 1 ? ps_float : ps_list, used, buffer);
                    break;
                case atomtype_sym:
                    // A leading symbol is the selector itself, so the arguments start one element
                    // later.
                    result = typedmess(receiver, first.value.v_sym, used - 1, buffer + 1);
                    break;
                // Literal atoms of other types were refused above, so only a replaced dollar
                // argument can bring another type to the front.
                default:
                    error("badly formed message");
            }
        }
        // The separator itself is handled at the top of the loop.
    }
    return result;
}

struct AtomSource {
    long n;
    const atom *atoms;
    long size() const { return n; }
    atom at(long i) const { return atoms[i]; }
};

// The storage of a binbuf: type bytes ending in a zero byte, then from valueoffset one
// value word per atom that has one. The index of each atom's value is kept in a local
// array for short messages, so that evaluating one allocates nothing.
struct StorageSource {
    static constexpr long k_local = 256;
    const unsigned char *types;
    const atom_word *values;
    long n = 0;
    long local_index[k_local];
    std::vector<long> more_index;
    long *value_index = local_index;

    StorageSource(ruv_handle h, long valueoffset)
    {
        types = nullptr;
        values = nullptr;
        // Each early return leaves n at 0, so an empty or inconsistent storage evaluates as no
        // message at all.
        if (!h || !*h || valueoffset <= 0) return;
        const long size = sysmem_handlesize(h);
        if (valueoffset > size) return;
        types = reinterpret_cast<const unsigned char *>(*h);
        values = reinterpret_cast<const atom_word *>(*h + valueoffset);
        // Counts only whole value words behind the offset.
        const long nvalues = (size - valueoffset) / static_cast<long>(sizeof(atom_word));
        long count = 0, v = 0;
        // The count ends at the zero byte, at valueoffset, or at the first atom whose value word
        // would lie past the handle. Three integers with room for two words give a count of 2.
        while (count < valueoffset && types[count]) {
            if (!is_separator(types[count]) && v++ >= nvalues) break;
            ++count;
        }
        if (count > k_local) {
            more_index.resize(static_cast<size_t>(count));
            value_index = more_index.data();
        }
        v = 0;
        // Separators own no value word and get -1. The types symbol, integer, comma, symbol give
        // the indexes 0, 1, -1, 2.
        for (; n < count; ++n) value_index[n] = is_separator(types[n]) ? -1 : v++;
    }
    // value_index may point into this object's own local_index, and a member-wise copy would keep
    // pointing at the original.
    StorageSource(const StorageSource &) = delete;
    StorageSource &operator=(const StorageSource &) = delete;
    long size() const { return n; }
    atom at(long i) const
    {
        atom a{};
        a.type = types[i];
        // Separators keep the zeroed value from the initialisation above.
        if (value_index[i] >= 0) std::memcpy(&a.value, values + value_index[i], sizeof a.value);
        return a;
    }
};

}  // namespace

void *aeval(long n, atom *atoms, long argc, atom *argv, void *receiver)
{
    if (n <= 0 || !atoms) return nullptr;
    // Written before it is read: left uncleared, as evaluating a short message should
    // cost no more than its atoms.
    atom local[257];
    // Up to 256 atoms use the stack buffer. The size of n + 1 holds the longest message the list
    // can form, so aeval never raises the overflow alert.
    atom *buffer = n + 1 <= 257 ? local : atom_dynamic_start(nullptr, 0, n + 1);
    if (!buffer) {
        error("out of memory evaluating a message");
        return nullptr;
    }
    AtomSource src{n, atoms};
    void *result = evaluate(src, argc, argv, receiver, buffer, n + 1, Walk::atoms);
    if (buffer != local) sysmem_freeptr(buffer);
    return result;
}

// The caller lends the buffer and keeps ownership. Its capacity is the longest message that can be
// sent, counting a leading selector; a longer one is dropped with an alert while the others still
// go out.
void *eval_internal(ruv_handle types, long valueoffset, long argc, atom *argv, void *receiver, atom *buffer,
                    long capacity)
{
    if (!buffer || capacity <= 0) return nullptr;
    StorageSource src(types, valueoffset);
    return evaluate(src, argc, argv, receiver, buffer, capacity, Walk::storage);
}

// Allocates a fresh buffer for each call, so a message that evaluates another binbuf cannot
// overwrite the atoms being sent.
void *eval(ruv_handle types, long valueoffset, long argc, atom *argv, void *receiver)
{
    std::vector<atom> buffer(k_eval_buffer);
    return eval_internal(types, valueoffset, argc, argv, receiver, buffer.data(), k_eval_buffer);
}

// Padding puts "$1" to "$9" always in range: with one argument given, "$3" becomes the integer 0
// and posts no error.
void *binbuf_eval(binbuf *b, long argc, atom *argv, void *receiver)
{
    if (!b || !b->storage) return nullptr;
    atom padded[k_padded];
    pad_arguments(argc, argv, padded);
    return eval(b->storage, static_cast<long>(b->valueoffset), k_padded, padded, receiver);
}

void *binbuf_eval_dynamic(binbuf *b, long argc, atom *argv, void *receiver, long capacity)
{
    if (!b || !b->storage) return nullptr;
    atom padded[k_padded];
    pad_arguments(argc, argv, padded);
    // Without a given capacity the buffer follows the atom count. A count of 236 gives 256 and
    // stays on the stack; 237 gives 257 and is allocated.
    if (capacity <= 0) capacity = static_cast<long>(b->count) + 20;
    // Written before it is read, as above.
    atom local[256];
    atom *buffer = capacity <= 256 ? local : atom_dynamic_start(nullptr, 0, capacity);
    if (!buffer) {
        error("out of memory evaluating a message");
        return nullptr;
    }
    void *result = eval_internal(b->storage, static_cast<long>(b->valueoffset), k_padded, padded, receiver,
                                 buffer, capacity);
    if (buffer != local) sysmem_freeptr(buffer);
    return result;
}

// Passes the arguments on unpadded, so argv must already hold the placeholder in element 0, and a
// dollar beyond argc - 1 is reported instead of reading as 0.
void *binbuf_make(binbuf *b, long argc, atom *argv, void *receiver)
{
    if (!b || !b->storage) return nullptr;
    return eval(b->storage, static_cast<long>(b->valueoffset), argc, argv, receiver);
}

void *atombuf_eval(atombuf *ab, long argc, atom *argv, void *receiver)
{
    if (!ab) return nullptr;
    if (argc <= 0 || !argv) return aeval(static_cast<long>(ab->count), ab->atoms, 0, nullptr, receiver);
    // Shifts the arguments up by one so that the caller's argv[0] is read as "$1". Two arguments
    // make three elements, and "$3" is out of range.
    std::vector<atom> args(static_cast<size_t>(argc) + 1);
    atom_setlong(args.data(), 0);
    std::memcpy(args.data() + 1, argv, sizeof(atom) * static_cast<size_t>(argc));
    return aeval(static_cast<long>(ab->count), ab->atoms, argc + 1, args.data(), receiver);
}

// Answers 1 when the first atom is one of the four symbols below. Symbols are compared by pointer,
// which relies on gensym giving one symbol per name.
long binbuf_chkload(binbuf *b)
{
    if (!b) return 0;
    long typeindex = 0, valuecursor = 0;
    atom a{};
    if (binbuf_getatom(b, &typeindex, &valuecursor, &a) != 0 || a.type != atomtype_sym) return 0;
    for (const char *name : {"ruv", "new", "#N", "table"})
        if (a.value.v_sym == gensym(name)) return 1;
    return 0;
}

namespace {

// Answers 0 with a new handle the caller must free, 1 when the atoms do not start with sym, and -1
// on missing outputs or no memory. The outputs are written only on 0. For "table 5 6 7 foo" it
// warns about foo and stores 5, 6 and 7 as 64-bit integers.
long gethandle(long n, const atom *atoms, ruv_handle *h, long *count, symbol *sym, bool fixed_warning)
{
    if (!h || !count) return -1;
    if (n < 1 || !atoms || atoms[0].type != atomtype_sym || atoms[0].value.v_sym != sym || !sym) return 1;
    long k = 1;
    while (k < n && atoms[k].type == atomtype_long) ++k;
    if (k < n) {
        if (fixed_warning)
            warn("extra baggage after table");
        else
            warn("extra baggage after %s", sym->name);
    }
    const long values = k - 1;
    ruv_handle out = sysmem_newhandle(values * static_cast<long>(sizeof(int64_t)));
    if (!out) {
        cpost("no space for table\n");
        return -1;
    }
    for (long i = 0; i < values; ++i) {
        const int64_t v = atoms[i + 1].value.v_long;
        std::memcpy(*out + i * static_cast<long>(sizeof v), &v, sizeof v);
    }
    *h = out;
    *count = values;
    return 0;
}

}  // namespace

long atombuf_gethandle(long n, atom *atoms, ruv_handle *h, long *count, symbol *sym)
{
    return gethandle(n, atoms, h, count, sym, false);
}

// Works on a copy of the atoms, freed here once the integers have been packed into the handle.
long binbuf_gethandle(binbuf *b, ruv_handle *h, long *count, symbol *sym)
{
    long n = 0;
    atom *atoms = nullptr;
    if (!b || binbuf_copyatoms(b, &n, &atoms) != 0) return -1;
    const long r = gethandle(n, atoms, h, count, sym, true);
    if (atoms) sysmem_freeptr(atoms);
    return r;
}

void *binbuf_loadeval(binbuf *b, long argc, atom *argv, void *receiver)
{
    if (!b || !b->storage) return nullptr;
    ruv_handle h = nullptr;
    long count = 0;
    // Tried first, so that text starting with "table" is never sent as messages; the handle only
    // serves the test.
    if (binbuf_gethandle(b, &h, &count, gensym("table")) == 0) {
        // Tables stored as message text make no table object in this system.
        sysmem_freehandle(h);
        return nullptr;
    }
    void *result = eval(b->storage, static_cast<long>(b->valueoffset), argc, argv, receiver);
    // Only a result that is also g_ruv_newest is handed back; the answer of any other message
    // becomes null.
    return result && result == g_ruv_newest ? result : nullptr;
}

// Looks at the first two characters only: "#1" and "#1abc" match, "#N" does not.
long ispound(const atom *a)
{
    if (!a || a->type != atomtype_sym || !a->value.v_sym) return 0;
    const char *t = a->value.v_sym->name;
    return t[0] == '#' && t[1] >= '0' && t[1] <= '9';
}

void helpstring(void) {}
