// The file object "obfile": its attributes (name, access, byte order, line breaks,
// file type and type list; the computed folder name, position and length), opening
// by name along the search path or creating the file, and the typed reads and writes
// that answer through the result atom.
#include "ruv/fileobject.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/byteorder.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

struct t_obfile {
    object ob;
    symbol *filename;
    short path;
    int64_t typecount;
    symbol *typelist[OBFILE_MAXTYPES];
    symbol *filetype;
    symbol *byteorder;
    symbol *linebreak;
    symbol *access;
    long isopen;
    sysfile *file;
};

// Largest count one read or write handles: a bound on the buffer a message can ask for.
constexpr long kMaxCount = 64L << 20;

ruvclass *g_class = nullptr;
symbol *g_chars[256];

struct Names {
    symbol *native, *big, *little, *mac, *dos, *unix_, *read, *write, *readwrite;
};

const Names &names()
{
    static const Names n = {gensym("native"), gensym("big"),   gensym("little"),
                            gensym("mac"),    gensym("dos"),   gensym("unix"),
                            gensym("read"),   gensym("write"), gensym("readwrite")};
    return n;
}

template <typename F>
method M(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// ---- byte order -----------------------------------------------------------------------

bool swapping(const t_obfile *x)
{
    bool little = byteorder_host_is_little() != 0;
    return (x->byteorder == names().big && little) || (x->byteorder == names().little && !little);
}

template <typename T>
void put(std::vector<unsigned char> &out, T value, bool swap)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (swap) std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <typename T>
T take(const unsigned char *p, bool swap)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if (swap) std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// ---- results --------------------------------------------------------------------------

long result_array(atom *rv, const std::vector<atom> &atoms)
{
    atomarray *a = atomarray_new(static_cast<long>(atoms.size()), atoms.data());
    if (!a) return -1;
    atom_setobj(rv, a);
    return 0;
}

long result_long(atom *rv, atom_long n)
{
    atom_setlong(rv, n);
    return 0;
}

// Writes the bytes at the current position; the number written.
long write_bytes(t_obfile *x, const std::vector<unsigned char> &bytes)
{
    sysfile_offset count = static_cast<sysfile_offset>(bytes.size());
    if (count == 0) return 0;
    if (sysfile_write(x->file, &count, bytes.data()) != 0 && count == 0) return 0;
    return static_cast<long>(count);
}

// Reads up to n bytes at the current position.
std::vector<unsigned char> read_bytes(t_obfile *x, long n)
{
    std::vector<unsigned char> buf;
    if (n <= 0) return buf;
    buf.resize(static_cast<size_t>(std::min(n, kMaxCount)));
    sysfile_offset count = static_cast<sysfile_offset>(buf.size());
    sysfile_read(x->file, &count, buf.data());
    buf.resize(static_cast<size_t>(std::max<sysfile_offset>(count, 0)));
    return buf;
}

long count_argument(long argc, atom *argv)
{
    return argc > 0 ? static_cast<long>(std::clamp<atom_long>(atom_getlong(argv), 0, kMaxCount)) : 0;
}

// ---- opening --------------------------------------------------------------------------

void close_file(t_obfile *x)
{
    if (x->file) sysfile_close(x->file);
    x->file = nullptr;
    x->isopen = 0;
}

bool exists_in(short path, const char *name)
{
    char full[MAX_PATH_CHARS];
    struct stat st {};
    return path_topathname(path, name, full) == 0 && stat(full, &st) == 0 && S_ISREG(st.st_mode);
}

symbol *type_symbol(long type)
{
    char text[5];
    for (int i = 0; i < 4; i++) text[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
    text[4] = 0;
    return gensym(text);
}

long open_file(t_obfile *x)
{
    long ftype = static_cast<long>(sym2type(x->filetype));
    close_file(x);
    if (!x->filename || !x->filename->name[0]) return 0;

    uint32_t codes[OBFILE_MAXTYPES];
    long ncodes = obfile_typelistconvert(x, codes);
    long types[OBFILE_MAXTYPES];
    for (long i = 0; i < ncodes; i++) types[i] = static_cast<long>(codes[i]);

    char name[MAX_PATH_CHARS];
    strncpy_zero(name, x->filename->name, MAX_PATH_CHARS);
    short path = x->path;
    long type = 0;
    short lookup = 0;
    if (path == 0)
        lookup = locatefile_extended(name, &path, &type, types, static_cast<short>(ncodes));
    else if (!exists_in(path, name))
        lookup = -1;

    const Names &n = names();
    sysfile *f = nullptr;
    short err = 0;
    if (x->access == n.read) {
        if (lookup != 0) return lookup;
        err = path_opensysfile(name, path, &f, READ_PERM);
    } else if (lookup != 0) {
        // Made where the name says: its folder part (if any) and its file name.
        std::string full = x->filename->name;
        size_t cut = full.find_last_of("/:\\");
        std::string leaf = full;
        path = 0;
        if (cut != std::string::npos) {
            char rest[MAX_FILENAME_CHARS];
            const std::string folder = cut == 0 ? std::string(1, '/') : full.substr(0, cut);
            if (path_frompathname(folder.c_str(), &path, rest) != 0) return -1;
            leaf = full.substr(cut + 1);
        }
        strncpy_zero(name, leaf.c_str(), MAX_PATH_CHARS);
        err = path_createsysfile(name, path, ftype, &f);
        type = ftype;
    } else {
        err = path_opensysfile(name, path, &f, x->access == n.readwrite ? RW_PERM : WRITE_PERM);
    }
    if (err != 0 || !f) return err ? err : -1;
    x->file = f;
    x->isopen = 1;
    x->path = path;
    if (type) x->filetype = type_symbol(type);
    x->filename = gensym(name);
    return 0;
}

// ---- messages -------------------------------------------------------------------------

long m_open(t_obfile *x, symbol *, long, atom *, atom *rv)
{
    return result_long(rv, open_file(x));
}

void m_close(t_obfile *x)
{
    close_file(x);
}

long m_writebytes(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes;
    for (long i = 0; i < argc; i++)
        bytes.push_back(static_cast<unsigned char>(atom_getlong(argv + i) & 0xff));
    return result_long(rv, write_bytes(x, bytes));
}

long m_readbytes(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes = read_bytes(x, count_argument(argc, argv));
    std::vector<atom> atoms(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) atom_setlong(&atoms[i], bytes[i]);
    return result_array(rv, atoms);
}

long m_writechars(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes;
    for (long i = 0; i < argc; i++)
        bytes.push_back(atom_gettype(argv + i) == atomtype_sym
                            ? static_cast<unsigned char>(atom_getsym(argv + i)->name[0])
                            : 0);
    return result_long(rv, write_bytes(x, bytes));
}

long m_readchars(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes = read_bytes(x, count_argument(argc, argv));
    std::vector<atom> atoms(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) atom_setsym(&atoms[i], g_chars[bytes[i]]);
    return result_array(rv, atoms);
}

long m_writestring(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    const char *text = argc > 0 ? atom_getsym(argv)->name : "";
    std::vector<unsigned char> bytes(text, text + std::strlen(text));
    return result_long(rv, write_bytes(x, bytes));
}

long m_readstring(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes = read_bytes(x, count_argument(argc, argv));
    std::string text(bytes.begin(), bytes.end());
    atom_setsym(rv, gensym(text.c_str()));
    return 0;
}

// The messages that write and read numbers of one type ("writeint16" ...).
template <typename T, bool Float>
long write_values(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(argc) * sizeof(T));
    bool swap = swapping(x);
    for (long i = 0; i < argc; i++) {
        if constexpr (Float)
            put<T>(bytes, static_cast<T>(atom_getfloat(argv + i)), swap);
        else
            put<T>(bytes, static_cast<T>(atom_getlong(argv + i)), swap);
    }
    long written = write_bytes(x, bytes);
    return result_long(rv, written / static_cast<long>(sizeof(T)));
}

template <typename T, bool Float>
long read_values(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    long count = count_argument(argc, argv);
    std::vector<unsigned char> bytes = read_bytes(
        x, std::min(count, kMaxCount / static_cast<long>(sizeof(T))) * static_cast<long>(sizeof(T)));
    size_t n = bytes.size() / sizeof(T);
    std::vector<atom> atoms(n);
    bool swap = swapping(x);
    for (size_t i = 0; i < n; i++) {
        T v = take<T>(bytes.data() + i * sizeof(T), swap);
        if constexpr (Float)
            atom_setfloat(&atoms[i], static_cast<double>(v));
        else
            atom_setlong(&atoms[i], static_cast<atom_long>(v));
    }
    return result_array(rv, atoms);
}

long m_writeline(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    const char *text = argc > 0 ? atom_getsym(argv)->name : "";
    size_t length = std::strlen(text);
    std::vector<unsigned char> bytes(text, text + length);
    const Names &n = names();
    if (x->linebreak == n.dos) {
        bytes.push_back('\r');
        bytes.push_back('\n');
    } else if (x->linebreak == n.mac) {
        bytes.push_back('\r');
    } else {
        bytes.push_back('\n');
    }
    write_bytes(x, bytes);
    return result_long(rv, static_cast<atom_long>(length));
}

long m_readline(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    long maximum = argc > 0 ? count_argument(argc, argv) : OBFILE_DEFAULT_LINE;
    if (maximum <= 0) return -1;
    sysfile_offset start = 0;
    sysfile_getpos(x->file, &start);
    // One byte more than the line may hold, to see a "\r\n" split at its end.
    std::vector<unsigned char> buf = read_bytes(x, maximum + 1);
    if (buf.empty()) return -1;
    size_t limit = std::min(buf.size(), static_cast<size_t>(maximum));
    size_t end = limit, consumed = limit;
    for (size_t i = 0; i < limit; i++) {
        if (buf[i] == '\r' || buf[i] == '\n') {
            end = i;
            consumed = i + 1;
            if (buf[i] == '\r' && i + 1 < buf.size() && buf[i + 1] == '\n') consumed = i + 2;
            break;
        }
    }
    sysfile_setpos(x->file, SYSFILE_FROMSTART, start + static_cast<sysfile_offset>(consumed));
    std::string line(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(end));
    atom_setsym(rv, gensym(line.c_str()));
    return 0;
}

long m_readtext(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (!x->file) return -1;
    long flags = argc > 0 ? static_cast<long>(atom_getlong(argv)) | TEXT_NULL_TERMINATE
                          : (TEXT_LB_UNIX | TEXT_NULL_TERMINATE);
    ruv_handle h = sysmem_newhandle(0);
    if (!h) return -1;
    if (sysfile_readtextfile(x->file, h, 0, flags) != 0) {
        sysmem_freehandle(h);
        return -1;
    }
    string *s = string_new(*h ? *h : "");
    sysmem_freehandle(h);
    if (!s) return -1;
    atom_setobj(rv, s);
    return 0;
}

// ---- attributes -----------------------------------------------------------------------

symbol *first_symbol(long ac, atom *av)
{
    return ac > 0 && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
}

ruv_err set_access(t_obfile *x, void *, long ac, atom *av)
{
    symbol *s = first_symbol(ac, av);
    const Names &n = names();
    x->access = (s == n.write || s == n.readwrite) ? s : n.read;
    return RUV_ERR_NONE;
}

ruv_err set_byteorder(t_obfile *x, void *, long ac, atom *av)
{
    symbol *s = first_symbol(ac, av);
    const Names &n = names();
    x->byteorder = (s == n.big || s == n.little) ? s : n.native;
    return RUV_ERR_NONE;
}

ruv_err set_linebreak(t_obfile *x, void *, long ac, atom *av)
{
    symbol *s = first_symbol(ac, av);
    const Names &n = names();
    x->linebreak = (s == n.dos || s == n.mac || s == n.unix_) ? s : n.native;
    return RUV_ERR_NONE;
}

ruv_err one_atom(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

ruv_err get_foldername(t_obfile *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    char full[MAX_PATH_CHARS];
    symbol *s = ps_;
    if (x->path != 0 && path_topotentialname(x->path, "", full, 0) == 0) s = gensym(full);
    atom_setsym(*av, s);
    return RUV_ERR_NONE;
}

ruv_err get_position(t_obfile *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    sysfile_offset pos = 0;
    if (x->file) sysfile_getpos(x->file, &pos);
    atom_setlong(*av, pos);
    return RUV_ERR_NONE;
}

ruv_err set_position(t_obfile *x, void *, long ac, atom *av)
{
    if (x->file && ac > 0) sysfile_setpos(x->file, SYSFILE_FROMSTART, atom_getlong(av));
    return RUV_ERR_NONE;
}

ruv_err get_eof(t_obfile *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    sysfile_offset size = 0;
    if (x->file) sysfile_geteof(x->file, &size);
    atom_setlong(*av, size);
    return RUV_ERR_NONE;
}

ruv_err set_eof(t_obfile *x, void *, long ac, atom *av)
{
    if (x->file && ac > 0 && atom_getlong(av) >= 0) sysfile_seteof(x->file, atom_getlong(av));
    return RUV_ERR_NONE;
}

// ---- the class ------------------------------------------------------------------------

void obfile_free(t_obfile *x)
{
    close_file(x);
}

void *construct(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_obfile *>(object_alloc(g_class));
    if (!x) return nullptr;
    const Names &n = names();
    x->filename = ps_;
    x->path = 0;
    x->byteorder = n.native;
    x->linebreak = n.native;
    x->access = n.read;
    x->filetype = ps_;
    long positional = attr_args_offset(static_cast<short>(std::min<long>(argc, 32767)), argv);
    if (positional > 0 && atom_gettype(argv) == atomtype_sym) x->filename = atom_getsym(argv);
    if (positional > 1 && atom_gettype(argv + 1) == atomtype_sym) set_access(x, nullptr, 1, argv + 1);
    for (long i = 2; i < positional && x->typecount < OBFILE_MAXTYPES; i++) {
        if (atom_gettype(argv + i) != atomtype_sym) continue;
        x->typelist[x->typecount++] = atom_getsym(argv + i);
        if (x->typecount == 1) x->filetype = atom_getsym(argv + i);
    }
    attr_args_process(x, static_cast<short>(std::min<long>(argc, 32767)), argv);
    open_file(x);
    return x;
}

void make_class()
{
    for (int i = 0; i < 256; i++) {
        char text[2] = {static_cast<char>(i), 0};
        g_chars[i] = gensym(text);
    }
    names();
    ruvclass *c =
        class_new("obfile", M(construct), M(obfile_free), sizeof(t_obfile), nullptr, atomtype_gimme, 0);
    if (!c) return;
    struct {
        const char *name;
        long (*fn)(t_obfile *, symbol *, long, atom *, atom *);
    } const messages[] = {
        {"open", m_open},
        {"writebytes", m_writebytes},
        {"readbytes", m_readbytes},
        {"writechars", m_writechars},
        {"readchars", m_readchars},
        {"writestring", m_writestring},
        {"readstring", m_readstring},
        {"writeint16", write_values<int16_t, false>},
        {"writeint32", write_values<int32_t, false>},
        {"readint16", read_values<int16_t, false>},
        {"readint32", read_values<int32_t, false>},
        {"writefloat32", write_values<float, true>},
        {"writefloat64", write_values<double, true>},
        {"readfloat32", read_values<float, true>},
        {"readfloat64", read_values<double, true>},
        {"writeline", m_writeline},
        {"readline", m_readline},
        {"readtext", m_readtext},
    };
    for (const auto &m : messages) class_addmethod(c, M(m.fn), m.name, atomtype_gimmeback, 0);
    class_addmethod(c, M(m_close), "close", 0);

    symbol *sym = gensym("symbol"), *lng = gensym("long");
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, nullptr, offsetof(t_obfile, filename)));
    class_addattr(c, attr_offset_array_new("typelist", sym, OBFILE_MAXTYPES, 0, nullptr, nullptr,
                                           offsetof(t_obfile, typecount), offsetof(t_obfile, typelist)));
    class_addattr(c, attr_offset_new("filetype", sym, 0, nullptr, nullptr, offsetof(t_obfile, filetype)));
    class_addattr(
        c, attr_offset_new("byteorder", sym, 0, nullptr, M(set_byteorder), offsetof(t_obfile, byteorder)));
    class_addattr(
        c, attr_offset_new("linebreak", sym, 0, nullptr, M(set_linebreak), offsetof(t_obfile, linebreak)));
    class_addattr(c, attr_offset_new("access", sym, 0, nullptr, M(set_access), offsetof(t_obfile, access)));
    class_addattr(
        c, attr_offset_new("isopen", lng, ATTR_FLAG_NOSET, nullptr, nullptr, offsetof(t_obfile, isopen)));
    class_addattr(c, attribute_new("foldername", sym, ATTR_FLAG_NOSET, M(get_foldername), nullptr));
    class_addattr(c, attribute_new("position", lng, 0, M(get_position), M(set_position)));
    class_addattr(c, attribute_new("eof", lng, 0, M(get_eof), M(set_eof)));
    class_register(gensym("nobox"), c);
    g_class = c;
}

std::once_flag g_once;

}  // namespace

// Registered by name as the object layer starts and made at the first look-up of
// "obfile" or the first file object, whichever comes first.
void obfile_initclass(void)
{
    std::call_once(g_once, [] {
        DeferredMaker making(obfile_initclass);
        if (making.first()) make_class();
    });
}

void *obfile_new(symbol *selector, long argc, atom *argv)
{
    obfile_initclass();
    if (!g_class) return nullptr;
    return construct(selector, argc, argv);
}

long obfile_typelistconvert(void *xv, uint32_t *codes)
{
    if (!xv || object_isnogood(xv) || object_class(xv) != g_class || !codes) return 0;
    auto *x = static_cast<t_obfile *>(xv);
    long n = static_cast<long>(std::clamp<int64_t>(x->typecount, 0, OBFILE_MAXTYPES));
    for (long i = 0; i < n; i++) codes[i] = sym2type(x->typelist[i]);
    return n;
}
