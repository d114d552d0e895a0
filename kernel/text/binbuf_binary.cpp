// The binary form of message files: a 32-bit version header, then one tag byte per atom
// (kind in the high four bits, a small value or a size in the low four) with the text
// of each symbol stored the first time it occurs. Writing and reading over a tool file,
// and the fast loads that evaluate a binary file or a block of its bytes directly.
//
// A damaged file is refused as a whole: an atom cut by the end of the file, an unknown
// tag, an index naming a symbol that was never stored, or an impossible size ends the
// read with a console line, and the caller's binbuf is left as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/text/binbuf_file_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/charset.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/toolfile.h"

namespace {

// Kinds of the tag byte.
enum : unsigned {
    kind_int = 1,
    kind_float = 2,
    kind_sym = 3,
    kind_smallint = 5,
    kind_smallsym = 7,
    kind_smalldollsym = 9,
    kind_semi = 10,
    kind_comma = 11,
    kind_dollar = 12,
    kind_dollsym = 13
};

constexpr long k_symbol_text_max = 4095;

// ---- writing ----------------------------------------------------------------

class Writer {
public:
    explicit Writer(toolfile *f) : f_(f) {}

    void put(unsigned byte) { toolfile_putc(f_, static_cast<long>(byte & 0xff)); }

    // v as an unsigned 32-bit number: in the tag when it fits four bits, else 1, 2 or 4
    // bytes after it, low byte first.
    void putint32(unsigned kind, unsigned smallkind, uint32_t v)
    {
        const auto s = static_cast<int32_t>(v);
        if (v <= 15) {
            put(smallkind << 4 | v);
        } else if (v <= 255) {
            put(kind << 4 | 1);
            put(v);
        } else if ((v >= 256 && v <= 32767) || (s >= -32768 && s <= -1)) {
            put(kind << 4 | 2);
            put(v);
            put(v >> 8);
        } else {
            put(kind << 4 | 4);
            for (int i = 0; i < 4; ++i) put(v >> (8 * i));
        }
    }

    // The symbol's index, recorded the first time, with its text after a new index.
    void putsym(unsigned kind, unsigned smallkind, symbol *s)
    {
        if (!s) s = ps_;
        auto it = index_.find(s);
        const bool fresh = it == index_.end();
        const uint32_t index = fresh ? next_ : it->second;
        if (fresh) index_.emplace(s, next_++);
        putint32(kind, smallkind, index);
        if (fresh) {
            toolfile_fwrite(f_, s->name, static_cast<long>(std::strlen(s->name)));
            put(0);
        }
    }

    void putatom(const atom &a)
    {
        switch (a.type) {
            case atomtype_long: {
                const atom_long v = a.value.v_long;
                if (v >= (atom_long(1) << 31) || v < -(atom_long(1) << 31))
                    warn("bf_putatom: atom contains value too big for binbuf!");
                putint32(kind_int, kind_smallint, static_cast<uint32_t>(static_cast<uint64_t>(v)));
                break;
            }
            case atomtype_float: {
                const float f = static_cast<float>(a.value.v_float);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                put(kind_float << 4 | 4);
                for (int i = 0; i < 4; ++i) put(bits >> (8 * i));
                break;
            }
            case atomtype_sym:
                putsym(kind_sym, kind_smallsym, a.value.v_sym);
                break;
            case atomtype_dollsym:
                putsym(kind_dollsym, kind_smalldollsym, a.value.v_sym);
                break;
            case atomtype_semi:
                put(kind_semi << 4);
                break;
            case atomtype_comma:
                put(kind_comma << 4);
                break;
            case atomtype_dollar:
                put(kind_dollar << 4 | (static_cast<unsigned>(a.value.v_long) & 15));
                break;
            default:
                bug("bf_putatom");
        }
    }

private:
    toolfile *f_;
    std::unordered_map<symbol *, uint32_t> index_;
    uint32_t next_ = 0;
};

// ---- reading ----------------------------------------------------------------

class Reader {
public:
    Reader(toolfile *f, const char *name, bool macroman) : f_(f), name_(name ? name : ""), macroman_(macroman)
    {
    }

    // 1 and the next atom; 0 at the end of the file; -1 after posting the damage.
    int next(atom &a)
    {
        const long tag = toolfile_getc(f_);
        if (tag < 0) return 0;
        const unsigned kind = static_cast<unsigned>(tag) >> 4, operand = static_cast<unsigned>(tag) & 15;
        a = atom{};
        switch (kind) {
            case kind_int: {
                int64_t v = 0;
                if (!getlong(operand, v)) return -1;
                atom_setlong(&a, v);
                return 1;
            }
            case kind_float: {
                if (operand != 4) {
                    error("unknown floating-point size");
                    return damaged_quietly();
                }
                uint32_t bits = 0;
                for (int i = 0; i < 4; ++i) {
                    const long c = byte();
                    if (c < 0) return cut();
                    bits |= static_cast<uint32_t>(c) << (8 * i);
                }
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                atom_setfloat(&a, f);
                return 1;
            }
            case kind_sym:
            case kind_dollsym:
            case kind_smallsym:
            case kind_smalldollsym: {
                int64_t index = operand;
                if ((kind == kind_sym || kind == kind_dollsym) && !getlong(operand, index)) return -1;
                symbol *s = nullptr;
                const int r = getsym(index, s);
                if (r <= 0) return r < 0 ? -1 : cut();
                const bool dollsym = kind == kind_dollsym || kind == kind_smalldollsym;
                a.type = dollsym ? atomtype_dollsym : atomtype_sym;
                a.value.v_sym = s;
                return 1;
            }
            case kind_smallint:
                atom_setlong(&a, operand);
                return 1;
            case kind_dollar:
                a.type = atomtype_dollar;
                a.value.v_long = operand;
                return 1;
            case kind_semi:
                a.type = atomtype_semi;
                return 1;
            case kind_comma:
                a.type = atomtype_comma;
                return 1;
            default:
                error("bad file byte %d", static_cast<int>(tag));
                return damaged_quietly();
        }
    }

private:
    long byte() { return toolfile_getc(f_); }

    int cut()
    {
        error("%s: file ends in the middle of an atom", name_.c_str());
        return -1;
    }
    static int damaged_quietly() { return -1; }

    // A number of 1 (unsigned), 2 or 4 (signed) bytes, low byte first.
    bool getlong(unsigned size, int64_t &v)
    {
        if (size != 1 && size != 2 && size != 4) {
            error("bf_getlong: data size error %d", static_cast<int>(size));
            return false;
        }
        uint32_t u = 0;
        for (unsigned i = 0; i < size; ++i) {
            const long c = byte();
            if (c < 0) {
                cut();
                return false;
            }
            u |= static_cast<uint32_t>(c) << (8 * i);
        }
        if (size == 1)
            v = u;
        else if (size == 2)
            v = static_cast<int16_t>(u);
        else
            v = static_cast<int32_t>(u);
        return true;
    }

    // The symbol of an index: a known one, or the next one whose text follows. 1, 0 when
    // the file ends inside the text, -1 for an index no symbol was stored under.
    int getsym(int64_t index, symbol *&s)
    {
        const auto known = static_cast<int64_t>(symbols_.size());
        if (index < 0 || index > known) {
            error("%s: symbol index %lld used before its symbol was stored", name_.c_str(),
                  static_cast<long long>(index));
            return -1;
        }
        if (index < known) {
            s = symbols_[static_cast<size_t>(index)];
            return 1;
        }
        std::string text;
        for (;;) {
            const long c = byte();
            if (c < 0) return 0;
            if (c == 0) break;
            if (static_cast<long>(text.size()) < k_symbol_text_max) text += static_cast<char>(c);
        }
        s = gensym(text.c_str());
        if (macroman_) s = charset_macromantoutf8_sym(s);
        symbols_.push_back(s);
        return 1;
    }

    toolfile *f_;
    std::string name_;
    bool macroman_;
    std::vector<symbol *> symbols_;
};

long read_header(toolfile *f, bool &complete)
{
    unsigned char h[4];
    complete = toolfile_fread(f, h, 4) == 4;
    return static_cast<long>(static_cast<uint32_t>(h[0]) | static_cast<uint32_t>(h[1]) << 8 |
                             static_cast<uint32_t>(h[2]) << 16 | static_cast<uint32_t>(h[3]) << 24);
}

// A list "table" n1 n2 ... sets table; the answer is the table object it makes.
void *as_table(std::vector<atom> &atoms, bool &table)
{
    table = false;
    ruv_handle h = nullptr;
    long count = 0;
    if (atombuf_gethandle(static_cast<long>(atoms.size()), atoms.data(), &h, &count, gensym("table")) != 0)
        return nullptr;
    // Tables stored as message text make no table object in this system.
    table = true;
    sysmem_freehandle(h);
    return nullptr;
}

void *evaluate(std::vector<atom> &atoms, long argc, atom *argv)
{
    bool table = false;
    void *result = as_table(atoms, table);
    if (table) return result;
    return aeval(static_cast<long>(atoms.size()), atoms.data(), argc, argv, nullptr);
}

}  // namespace

namespace ruv_binfile {

bool write_binary(toolfile *f, binbuf *b)
{
    const unsigned char header[4] = {2, 0, 0, 0};
    toolfile_fwrite(f, header, 4);
    Writer w(f);
    long typeindex = 0, valuecursor = 0;
    atom a{};
    while (binbuf_getatom(b, &typeindex, &valuecursor, &a) == 0) w.putatom(a);
    return toolfile_error(f) == 0;
}

ReadResult read_binary(toolfile *f, const char *name, const ReadOptions &options, std::vector<atom> &atoms)
{
    bool complete = false;
    const long version = read_header(f, complete);
    if (!complete || (options.check_version && toolfile_check(f, version) != 0)) {
        error(options.bad_header, name ? name : "");
        return ReadResult::damaged;
    }
    Reader reader(f, name, options.macroman);
    atoms.clear();
    for (;;) {
        atom a{};
        const int r = reader.next(a);
        if (r == 0) return ReadResult::ok;
        if (r < 0) return ReadResult::damaged;
        try {
            atoms.push_back(a);
        } catch (...) {
            return ReadResult::no_memory;
        }
    }
}

}  // namespace ruv_binfile

void *bf_fastload(const char *name, short path, long binary, long argc, atom *argv)
{
    (void)binary;
    toolfile *f = name ? toolfile_new(name, path, 0) : nullptr;
    if (!f) {
        error("%s: can't open, error %ld", name ? name : "", g_ruv_file_error);
        return nullptr;
    }
    if (toolfile_length(f) > BINBUF_FILE_MAXSIZE) {
        error("%s: can't read, file too large (more than %ld bytes)", name,
              static_cast<long>(BINBUF_FILE_MAXSIZE));
        object_free(f);
        return nullptr;
    }
    if (toolfile_burp(f) != 0) {
        error("%s: can't read, out of memory", name);
        object_free(f);
        return nullptr;
    }
    toolfile_seek(f, 0);
    ruv_binfile::ReadOptions options;
    options.macroman = true;
    options.bad_header = "%s: can't open, bad header.";
    std::vector<atom> atoms;
    atoms.reserve(1024);
    const ruv_binfile::ReadResult r = ruv_binfile::read_binary(f, name, options, atoms);
    object_free(f);
    if (r == ruv_binfile::ReadResult::no_memory) error("%s: can't read, out of memory", name);
    if (r != ruv_binfile::ReadResult::ok) return nullptr;
    return evaluate(atoms, argc, argv);
}

void *bf_singlefast(ruv_handle handle, long size, long argc, atom *argv)
{
    toolfile *f = toolfile_fromhandle(handle, size);
    if (!f) return nullptr;
    ruv_binfile::ReadOptions options;
    options.check_version = false;
    options.bad_header = "%s: bad header";
    std::vector<atom> atoms;
    const ruv_binfile::ReadResult r = ruv_binfile::read_binary(f, "message block", options, atoms);
    object_free(f);
    if (r != ruv_binfile::ReadResult::ok) return nullptr;
    return evaluate(atoms, argc, argv);
}

long bf_newformat(const char *name, short path, long *isnew)
{
    toolfile *f = name ? toolfile_new(name, path, 0) : nullptr;
    if (!f) {
        error("%s: error %ld opening file", name ? name : "", g_ruv_file_error);
        return 1;
    }
    unsigned char h[4] = {};
    const long n = toolfile_fread(f, h, 4);
    object_free(f);
    if (n != 4) {
        error("%s: error %d reading file", name, SYSFILE_ERR_EOF);
        return 1;
    }
    if (isnew) *isnew = h[3] != 1;
    return 0;
}
