// What every attribute class shares: the value types and their element sizes, the
// common fields and their direct accessors, the messages every attribute answers
// (names, types, getter and setter with their filter wrappers, flags, the value as
// text and as dollar arguments), and attr_init, which registers the classes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/attributes/attr_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace ruv_attr {

// The table is built on the first call and shared by every later one. Each name is interned once,
// so the rest of this code can tell symbols apart by comparing addresses.
const Symbols &syms()
{
    // The values are matched to the members of Symbols by position alone. A member added, removed
    // or moved in the header needs the same change here, or every later symbol lands in the wrong
    // member without a compile error.
    static const Symbols s = {gensym("char"),          gensym("long"),        gensym("int32"),
                              gensym("atom_long"),     gensym("float32"),     gensym("float64"),
                              gensym("symbol"),        gensym("object"),      gensym("pointer"),
                              gensym("atom"),          gensym("filepath"),    gensym("get"),
                              gensym("set"),           gensym("filter"),      gensym("gettype"),
                              gensym("getname"),       gensym("getsize"),     gensym("getflags"),
                              gensym("setflags"),      gensym("get_default"), gensym("set_default"),
                              gensym("attr_modified"), gensym("attr_added"),  gensym("attr_deleted"),
                              gensym("attributes"),    gensym("nobox"),       gensym("")};
    return s;
}

// Compares interned symbols by address, so no text is read. "object" and "pointer" share one type
// because both fields hold a plain pointer. Null and unlisted symbols give Type::Unknown, which
// the element functions accept.
Type type_of(const symbol *t)
{
    const Symbols &s = syms();
    if (!t) return Type::Unknown;
    if (t == s.long_) return Type::Long;
    if (t == s.float64) return Type::Float64;
    if (t == s.symbol_) return Type::Symbol;
    if (t == s.atom_) return Type::Atom;
    if (t == s.char_) return Type::Char;
    if (t == s.float32) return Type::Float32;
    if (t == s.int32) return Type::Int32;
    if (t == s.atom_long) return Type::AtomLong;
    if (t == s.object_ || t == s.pointer) return Type::Object;
    if (t == s.filepath) return Type::Filepath;
    return Type::Unknown;
}

// These sizes must agree with the widths that read_element and write_element move: Filepath is 2
// because it goes through int16_t, Long is 8 because it goes through int64_t. Zero is the mark of
// an unknown type, which attribute_sizeof relies on to report it.
long element_size(Type t)
{
    switch (t) {
        case Type::Char:
            return 1;
        case Type::Filepath:
            return 2;
        case Type::Int32:
        case Type::Float32:
            return 4;
        case Type::Long:
        case Type::AtomLong:
        case Type::Float64:
        case Type::Symbol:
        case Type::Object:
            return 8;
        case Type::Atom:
            return static_cast<long>(sizeof(atom));
        case Type::Unknown:
            break;
    }
    return 0;
}

// Fields may sit at any offset of their owner: read and written bytewise.
template <typename T>
T load(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// T alone decides how many bytes are written, so write_element casts or names it wherever the
// atom's getter may return another type. Storing a Float32 field as a double would overwrite the
// four bytes after it.
template <typename T>
void store(void *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

void read_element(Type t, const void *p, atom *out, bool with_filepath)
{
    switch (t) {
        case Type::Char:
            // Read as unsigned, so a stored byte 0xFF gives 255 and not -1. The int32_t and
            // int16_t cases keep their sign.
            atom_setlong(out, *static_cast<const unsigned char *>(p));
            return;
        case Type::Long:
        case Type::AtomLong:
            atom_setlong(out, load<int64_t>(p));
            return;
        case Type::Int32:
            atom_setlong(out, load<int32_t>(p));
            return;
        case Type::Float32:
            atom_setfloat(out, load<float>(p));
            return;
        case Type::Float64:
            atom_setfloat(out, load<double>(p));
            return;
        case Type::Symbol:
            atom_setsym(out, load<symbol *>(p));
            return;
        case Type::Object:
            atom_setobj(out, load<void *>(p));
            return;
        case Type::Atom:
            // The whole atom is copied with its own type tag; nothing is converted.
            std::memcpy(out, p, sizeof(atom));
            return;
        case Type::Filepath:
            if (with_filepath) {
                atom_setlong(out, load<int16_t>(p));
                return;
            }
            break;
        case Type::Unknown:
            break;
    }
    // Reached for Unknown, and for Filepath without with_filepath, so out holds a valid atom
    // whatever the type.
    atom_setlong(out, 0);
}

// Integers are narrowed by a cast, not clipped: 300 written to a Char field stores 44, and
// 4294967297 written to an Int32 field stores 1. When the result is false the memory at p is
// unchanged.
bool write_element(Type t, void *p, const atom *in, bool with_filepath)
{
    switch (t) {
        case Type::Char:
            *static_cast<unsigned char *>(p) = static_cast<unsigned char>(atom_getlong(in));
            return true;
        case Type::Long:
        case Type::AtomLong:
            store<int64_t>(p, atom_getlong(in));
            return true;
        case Type::Int32:
            store(p, static_cast<int32_t>(atom_getlong(in)));
            return true;
        case Type::Float32:
            store(p, static_cast<float>(atom_getfloat(in)));
            return true;
        case Type::Float64:
            store<double>(p, atom_getfloat(in));
            return true;
        case Type::Symbol:
            store(p, atom_getsym(in));
            return true;
        case Type::Object:
            store(p, atom_getobj(in));
            return true;
        case Type::Atom:
            std::memcpy(p, in, sizeof(atom));
            return true;
        case Type::Filepath:
            if (with_filepath) {
                store(p, static_cast<int16_t>(atom_getlong(in)));
                return true;
            }
            return false;
        case Type::Unknown:
            break;
    }
    return false;
}

void report_unknown_type(const symbol *type)
{
    error("attribute: unknown type '%s'", type && type->name ? type->name : "NULL");
}

void free_filters(attr *a)
{
    ruv_attr_deferred::drop(&a->ob);
    object *get = a->filterget, *set = a->filterset;
    // Both places are emptied before anything is freed, so code that runs during object_free and
    // looks at this attribute no longer finds a filter that is going away.
    a->filterget = a->filterset = nullptr;
    if (get && !object_isnogood(get)) object_free(get);
    // One filter object may sit in both places; the comparison with get keeps it from being freed
    // twice.
    if (set && set != get && !object_isnogood(set)) object_free(set);
}

// The pointers already in to are overwritten without being freed, because after a generic copy
// they still belong to from. A filter that from uses in both places becomes two separate clones in
// to.
void clone_filters(attr *from, attr *to)
{
    to->filterget = from->filterget ? object_clone(from->filterget) : nullptr;
    to->filterset = from->filterset ? object_clone(from->filterset) : nullptr;
}

// The filter works on av in place, so its effect is the changed atoms. get_through_filter and
// set_through_filter ignore the error returned here, and a filter that lacks the function leaves
// the value as it was.
ruv_err run_filter(object *filter, long ac, atom *av, void *owner, attr *a)
{
    using FilterFn = ruv_err (*)(object *, symbol *, long, atom *, void *, attr *);
    method fn = zgetfn(filter, syms().filter);
    if (!fn) return RUV_ERR_GENERIC;
    return fn_cast<FilterFn>(fn)(filter, syms().filter, ac, av, owner, a);
}

ruv_err single_atom(long *ac, atom **av)
{
    // Both a positive count and an array are needed for the caller's memory to be used. A getter
    // called with a count of 0 and a null array therefore allocates, and its caller must release
    // the atom with sysmem_freeptr, as msg_getformat and msg_gettext do.
    if (*ac <= 0 || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom))));
        if (!*av) {
            *ac = 0;
            return RUV_ERR_OUT_OF_MEMORY;
        }
    }
    *ac = 1;
    return RUV_ERR_NONE;
}

bool field_fits(void *owner, attr *a, long offset, long bytes)
{
    if (offset >= 0 && bytes >= 0) {
        // An owner that is not a kernel object vouches for its own layout.
        ruvclass *c = object_class(owner);
        if (!c) return true;
        // A field may not start inside the object's header, which would let an attribute overwrite
        // the data the kernel keeps there. Classes with smallheader have a header of only two
        // pointers.
        const long header =
            c->smallheader ? 2 * static_cast<long>(sizeof(void *)) : static_cast<long>(sizeof(object));
        // The size is reduced by bytes instead of adding bytes to offset, so a huge offset cannot
        // overflow the sum. With a size of 64 and a field of 8 bytes, 56 is the last offset
        // accepted.
        if (offset >= header && offset <= c->size - bytes) return true;
    }
    object_error(static_cast<object *>(owner), "attribute %s: field at offset %ld is outside the object",
                 a->name && a->name->name ? a->name->name : "", offset);
    return false;
}

}  // namespace ruv_attr

namespace {

using namespace ruv_attr;

// ---- getter and setter through the filters ----------------------------------------

ruv_err get_through_filter(void *owner, void *va, long *ac, atom **av)
{
    attr *a = as_attr(va);
    if (!a->get) return RUV_ERR_GENERIC;
    ruv_err err = fn_cast<attr_getter>(a->get)(owner, a, ac, av);
    // The filter changes the getter's answer where it lies, which may be the caller's own array.
    // It runs only after a successful getter that returned at least one atom.
    if (err == RUV_ERR_NONE && a->filterget && ac && av && *av && *ac > 0)
        run_filter(a->filterget, *ac, *av, owner, a);
    return err;
}

// Filters work on a private copy of at most this many atoms.
constexpr long kFilterMax = 256;

ruv_err set_through_filter(void *owner, void *va, long ac, atom *av)
{
    attr *a = as_attr(va);
    if (!a->set) return RUV_ERR_GENERIC;
    atom copy[kFilterMax];
    // A null av counts as no atoms, and a negative count becomes 0. Of 300 atoms passed in, the
    // first 256 reach the filter and the setter.
    long n = av ? std::clamp(ac, 0L, kFilterMax) : 0;
    if (n > 0) std::memcpy(copy, av, sizeof(atom) * static_cast<size_t>(n));
    if (a->filterset && n > 0) run_filter(a->filterset, n, copy, owner, a);
    // The setter receives the filtered copy, so the caller's atoms are never changed. The copy
    // lives on this stack frame, and a setter must not keep the pointer after it returns. Without
    // atoms it gets a count of 0 and null.
    return fn_cast<attr_setter>(a->set)(owner, a, n, n > 0 ? copy : nullptr);
}

// Without a filter the bare getter is returned, which saves a call. Both functions take the same
// arguments, so callers need not know which one they hold. The choice reflects the filter
// installed at this moment: a pointer kept from before a filter was added goes on bypassing it.
method reader_of(attr *a)
{
    return a->filterget ? reinterpret_cast<method>(get_through_filter) : a->get;
}

method writer_of(attr *a)
{
    return a->filterset ? reinterpret_cast<method>(set_through_filter) : a->set;
}

// ---- the common messages ---------------------------------------------------------------

symbol *msg_getname(attr *a)
{
    return a && a->name ? a->name : syms().empty;
}

symbol *msg_gettype(attr *a)
{
    return a ? a->type : nullptr;
}

// The object_attr_method and class_attr_method look-ups reach the accessors through this message.
// Null means either a selector other than "get" and "set" or an attribute with no such accessor.
method msg_getmethod(attr *a, symbol *which)
{
    if (!a) return nullptr;
    if (which == syms().get) return reader_of(a);
    if (which == syms().set) return writer_of(a);
    return nullptr;
}

// When several bits are set the first match wins, in the order d, b, c, a: flags with both a_bit
// and c_bit give 67. With none of them the result is atomtype_gimme.
long kind_code(uint64_t flags, uint64_t a_bit, uint64_t b_bit, uint64_t c_bit, uint64_t d_bit)
{
    if (flags & d_bit) return 68;
    if (flags & b_bit) return 66;
    if (flags & c_bit) return 67;
    if (flags & a_bit) return 65;
    return atomtype_gimme;
}

long msg_getmethodtype(attr *a, symbol *which)
{
    uint64_t f = a ? a->flags : 0;
    // Any selector other than "set" is answered as if it were "get". A null attribute has flags 0
    // here and so yields atomtype_gimme.
    if (which == syms().set)
        return kind_code(f, ATTR_FLAG_SET_KIND_A, ATTR_FLAG_SET_KIND_B, ATTR_FLAG_SET_KIND_C,
                         ATTR_FLAG_SET_KIND_D);
    return kind_code(f, ATTR_FLAG_GET_KIND_A, ATTR_FLAG_GET_KIND_B, ATTR_FLAG_GET_KIND_C,
                     ATTR_FLAG_GET_KIND_D);
}

// The flags forbid, they do not permit: an attribute with flags 0 allows everything. A null
// attribute allows nothing.
long flag_clear(attr *a, uint64_t bit)
{
    return a && !(a->flags & bit) ? 1 : 0;
}

long msg_canget(attr *a)
{
    return flag_clear(a, ATTR_FLAG_NOGET);
}
long msg_canset(attr *a)
{
    return flag_clear(a, ATTR_FLAG_NOSET);
}
long msg_usercanget(attr *a)
{
    return flag_clear(a, ATTR_FLAG_USER_NOGET);
}
long msg_usercanset(attr *a)
{
    return flag_clear(a, ATTR_FLAG_USER_NOSET);
}

// Installs a filter in one of the two places. The attribute owns its filters, so
// the one replaced is freed, whichever place it was in.
long install_filter(attr *a, object *filter, object *attr::*place)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    // Refusing an object without a "filter" function here means run_filter will find one later. On
    // refusal the installed filter stays and the caller still owns the new one. A null filter is
    // accepted and removes the current one.
    if (filter && (object_isnogood(filter) || !zgetfn(filter, syms().filter))) return RUV_ERR_GENERIC;
    object *old = a->*place;
    a->*place = filter;
    // Tested after the new pointer is stored, so the comparisons see the final state of both
    // places. If one filter sits in both and filterget is cleared, filterset still holds it and it
    // must survive. Installing the same filter again also frees nothing.
    if (old && old != filter && old != a->filterget && old != a->filterset && !object_isnogood(old))
        object_free(old);
    return RUV_ERR_NONE;
}

long msg_filterget(attr *a, object *filter)
{
    return install_filter(a, filter, &attr::filterget);
}
long msg_filterset(attr *a, object *filter)
{
    return install_filter(a, filter, &attr::filterset);
}

object *msg_get_filterset(attr *a)
{
    return a ? a->filterset : nullptr;
}

long msg_get(attr *a, void *owner, long *ac, atom **av)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    return get_through_filter(owner, a, ac, av);
}

long msg_set(attr *a, void *owner, long ac, atom *av)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    // Without a filter the caller's atoms go straight to the setter, uncopied, so the limit of
    // kFilterMax atoms does not apply.
    if (!a->filterset)
        return a->set ? fn_cast<attr_setter>(a->set)(owner, a, ac, av) : ruv_err{RUV_ERR_GENERIC};
    return set_through_filter(owner, a, ac, av);
}

long msg_setname(attr *a, symbol *name)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    a->name = name ? name : syms().empty;
    return RUV_ERR_NONE;
}

long msg_settype(attr *a, symbol *type)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    // A missing type falls back to "atom", which can hold any value. Other symbols are stored
    // unchecked, and one outside the table makes type_of answer Unknown later.
    a->type = type && type != syms().empty ? type : syms().atom_;
    return RUV_ERR_NONE;
}

long msg_setmethod(attr *a, symbol *which, method fn)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    const bool get = which == syms().get;
    if (!get && which != syms().set) return RUV_ERR_GENERIC;
    // A null function restores the default: the attribute is asked for its class's own accessor
    // through "get_default" or "set_default", which default_accessor answers.
    if (!fn) fn = reinterpret_cast<method>(object_method(a, get ? syms().get_default : syms().set_default));
    (get ? a->get : a->set) = fn;
    return RUV_ERR_NONE;
}

long msg_setflags(attr *a, long flags)
{
    if (!a) return RUV_ERR_INVALID_PTR;
    using ruv_attr_deferred::ATTR_FLAG_DEFERRED_ATTRS;
    std::atomic_ref<uint64_t> f(a->flags);
    uint64_t old = f.load(std::memory_order_relaxed);
    // ATTR_FLAG_DEFERRED_ATTRS is kept from the current flags, whatever the caller passes. A
    // failed exchange reloads old, so the new value is worked out again from the bit as another
    // thread left it, and that thread's change is not lost.
    while (!f.compare_exchange_weak(
        old, (static_cast<uint64_t>(flags) & ~ATTR_FLAG_DEFERRED_ATTRS) | (old & ATTR_FLAG_DEFERRED_ATTRS),
        std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    return RUV_ERR_NONE;
}

long msg_getflags(attr *a)
{
    // The internal bit is hidden, so flags read here and passed back to msg_setflags neither
    // reveal nor alter it.
    return a ? static_cast<long>(a->flags & ~ruv_attr_deferred::ATTR_FLAG_DEFERRED_ATTRS) : 0;
}

// Dollar arguments 1 to n for the value, n between 1 and 9: a value of up to four
// elements gets as many as it can hold; a longer one as many as it holds now.
long msg_getformat(attr *a, void *owner, long *ac, atom **av)
{
    if (!a || !ac || !av) return RUV_ERR_INVALID_PTR;
    long n = reinterpret_cast<intptr_t>(object_method(a, syms().getsize));
    // The null array makes the getter allocate, and only the count is used. A size of 3 gives 3
    // arguments; a size of 8 holding 6 values gives 6; a size of 20 holding 12 gives 9 after the
    // clamp. If the getter fails or holds nothing, the size itself is clamped.
    if (n >= 5) {
        long held = 0;
        atom *values = nullptr;
        if (get_through_filter(owner, a, &held, &values) == RUV_ERR_NONE && held > 0) n = held;
        if (values) sysmem_freeptr(values);
    }
    n = std::clamp(n, 1L, 9L);
    ruv_err err = atom_alloc_array(n, ac, av, nullptr);
    if (err != RUV_ERR_NONE) return err;
    for (long i = 0; i < n; i++) {
        (*av)[i].type = atomtype_dollar;
        (*av)[i].value.v_long = i + 1;
    }
    return RUV_ERR_NONE;
}

bool has_text(Type t)
{
    switch (t) {
        case Type::Long:
        case Type::Int32:
        case Type::AtomLong:
        case Type::Char:
        case Type::Symbol:
        case Type::Float32:
        case Type::Float64:
        case Type::Atom:
            return true;
        default:
            return false;
    }
}

// Byte length of the first `chars` UTF-8 characters of text (all of it when shorter).
size_t utf8_prefix(const char *text, size_t length, long chars)
{
    size_t i = 0;
    for (long seen = 0; i < length; i++) {
        // Bytes of the form 10xxxxxx continue a character, so only other bytes are counted. For
        // "aéb" (4 bytes) and 2 characters, the scan passes both bytes of "é" and stops at "b",
        // returning 3; a character is never split.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == chars) return i;
            ++seen;
        }
    }
    return i;
}

long msg_gettext(attr *a, void *owner, long *textsize, char **text, long maxcount, long maxchars, long flags)
{
    if (!a || !owner || !textsize || !text) return RUV_ERR_GENERIC;
    long count = 0;
    atom *values = nullptr;
    get_through_filter(owner, a, &count, &values);
    // No value, or a type without text, is not an error: the caller gets RUV_ERR_NONE with *text
    // and *textsize untouched, so it must set them before the call.
    if (count <= 0 || !values || !has_text(type_of(a->type))) {
        if (values) sysmem_freeptr(values);
        return RUV_ERR_NONE;
    }
    bool cut = false;
    long used = count;
    const Type t = type_of(a->type);
    // maxcount shortens only lists of numbers. Symbol and Atom values are always converted in full
    // and are limited by maxchars alone.
    if (t != Type::Symbol && t != Type::Atom && maxcount > 0 && maxcount < count) {
        used = maxcount;
        cut = true;
    }
    long size = 0;
    char *full = nullptr;
    ruv_err err = atom_gettext(used, values, &size, &full, flags);
    sysmem_freeptr(values);
    if (err != RUV_ERR_NONE || !full) {
        if (full) sysmem_freeptr(full);
        return err;
    }
    size_t length = std::strlen(full);
    if (maxchars > 0) {
        size_t keep = utf8_prefix(full, length, maxchars);
        if (keep < length) {
            length = keep;
            cut = true;
        }
    }
    if (!*text || *textsize <= 0) {
        // The five extra bytes hold the mark " ..." and the terminator; uncut text needs the
        // terminator only. Ten bytes of cut text thus take 15.
        long want = static_cast<long>(length) + (cut ? 5 : 1);
        *text = static_cast<char *>(sysmem_newptr(want));
        if (!*text) {
            *textsize = 0;
            sysmem_freeptr(full);
            return RUV_ERR_OUT_OF_MEMORY;
        }
        *textsize = want;
    }
    // *textsize is at least 1 here, so the subtraction cannot wrap, and one byte stays free for
    // the terminator. In a caller's buffer of 8 bytes, room is 7: cut text of 5 bytes leaves space
    // for only 2 bytes of the mark, and longer text for none. *textsize keeps the buffer's size,
    // not the text's length.
    const size_t room = static_cast<size_t>(*textsize) - 1;
    size_t n = std::min(length, room);
    std::memcpy(*text, full, n);
    if (cut) {
        static const char kMore[] = " ...";
        size_t extra = std::min(sizeof kMore - 1, room - n);
        std::memcpy(*text + n, kMore, extra);
        n += extra;
    }
    (*text)[n] = '\0';
    sysmem_freeptr(full);
    return RUV_ERR_NONE;
}

// Registers the attribute itself under name in the namespace; the object now
// registered there.
void *msg_register(attr *a, symbol *name_space, symbol *name)
{
    return a ? object_register(name_space, name, a) : nullptr;
}

// The address of this function matters more than its result: is_attribute compares it with the
// method a class has for "class_attribute". It must stay one function shared by all attribute
// classes.
long msg_class_attribute(attr *)
{
    return 1;
}

// Classes set up with the common messages, so that telling an attribute costs no lookup.
constexpr int kSetupMax = 64;
std::atomic<ruvclass *> g_setup[kSetupMax];
std::atomic<int> g_setup_count{0};

void remember_setup(ruvclass *c)
{
    static std::mutex m;
    std::lock_guard<std::mutex> hold(m);
    const int i = g_setup_count.load(std::memory_order_relaxed);
    // A class that finds the list full still works: is_attribute recognises it by its
    // "class_attribute" method, at the cost of a look-up each time.
    if (i >= kSetupMax) return;
    g_setup[i].store(c, std::memory_order_relaxed);
    // The count is raised after the slot is filled, with release order. It pairs with the acquire
    // load in is_attribute, so a reader that sees the new count also sees the class. The mutex
    // only keeps writers apart.
    g_setup_count.store(i + 1, std::memory_order_release);
}

}  // namespace

namespace ruv_attr {

bool is_attribute(const void *x)
{
    static symbol *s_class_attribute = gensym("class_attribute");
    auto *o = const_cast<void *>(x);
    if (!object_live(o)) return false;
    // The classes set up here are known by their record; others (copies and
    // subclasses of them) by the function they answer "class_attribute" with.
    const ruvclass *c = ruv_dispatch_internal::class_of(static_cast<const object *>(x));
    // The set-up classes found last by this thread first: the list only grows, so a
    // class found in it stays there, and a value set asks this several times of the
    // same one or two classes, which may stand far down a list of dozens.
    thread_local const ruvclass *t_found[2] = {nullptr, nullptr};
    // The check for null is needed because t_found starts out as nulls, which an object without a
    // class would otherwise match.
    if (c && (c == t_found[0] || c == t_found[1])) return true;
    const int n = std::min(g_setup_count.load(std::memory_order_acquire), kSetupMax);
    for (int i = 0; i < n; i++)
        if (g_setup[i].load(std::memory_order_relaxed) == c) {
            t_found[1] = t_found[0];
            t_found[0] = c;
            return true;
        }
    return object_getmethod(o, s_class_attribute) == reinterpret_cast<method>(msg_class_attribute);
}

method reader(attr *a)
{
    return reader_of(a);
}

method writer(attr *a)
{
    return writer_of(a);
}

ruvclass *make_attribute_class(const char *name, method mnew, method mfree, long size,
                               std::initializer_list<MessageRow> messages)
{
    ruvclass *c = class_new(name, mnew, mfree, size, nullptr, atomtype_cant, 0);
    if (!c) return nullptr;
    // This fills in attr_free_filters only where the class has no free function. A class that
    // brings its own mfree must release the filters itself, or they leak.
    attr_setup_class(c);
    for (const MessageRow &m : messages) add_method(c, m.fn, m.name);
    class_register(syms().nobox, c);
    return c;
}

}  // namespace ruv_attr

extern "C" {

// Meant for a newly made object: the filter pointers are cleared without freeing what they held,
// and the flags are stored plainly, without the atomic exchange of msg_setflags. The type is kept
// as given, with no fallback to "atom".
object *attr_object_setup(object *x, const char *name, symbol *type, long flags, method mget, method mset)
{
    if (object_isnogood(x)) return nullptr;
    attr *a = as_attr(x);
    a->name = name ? gensym(name) : syms().empty;
    a->type = type;
    a->flags = static_cast<uint64_t>(flags);
    a->get = mget;
    a->set = mset;
    a->filterget = a->filterset = nullptr;
    return x;
}

void attr_free_filters(object *x)
{
    if (!object_isnogood(x)) free_filters(as_attr(x));
}

void attr_setup_class(ruvclass *c)
{
    if (!c) return;
    if (!c->freefn) c->freefn = reinterpret_cast<method>(attr_free_filters);
    add_method(c, msg_getname, "getname");
    add_method(c, msg_gettype, "gettype");
    add_method(c, msg_getmethod, "getmethod");
    add_method(c, msg_getmethodtype, "getmethodtype");
    add_method(c, msg_canget, "canget");
    add_method(c, msg_canset, "canset");
    add_method(c, msg_usercanget, "usercanget");
    add_method(c, msg_usercanset, "usercanset");
    add_method(c, msg_filterget, "filterget");
    add_method(c, msg_filterset, "filterset");
    add_method(c, msg_get_filterset, "get_filterset");
    add_method(c, msg_get, "get");
    add_method(c, msg_set, "set");
    add_method(c, msg_gettext, "gettext");
    add_method(c, msg_setname, "setname");
    add_method(c, msg_settype, "settype");
    add_method(c, msg_setmethod, "setmethod");
    add_method(c, msg_setflags, "setflags");
    add_method(c, msg_getflags, "getflags");
    add_method(c, msg_getformat, "getformat");
    add_method(c, msg_register, "register");
    add_method(c, msg_class_attribute, "class_attribute");
    // Comes last, so other threads find the class in the list only once its messages are in place.
    remember_setup(c);
}

long attribute_sizeof(symbol *type)
{
    long size = element_size(type_of(type));
    if (size == 0) report_unknown_type(type);
    return size;
}

// The exported functions check is_attribute first because as_attr is a bare cast. Null means x is
// not an attribute; an attribute without a name gives the empty symbol instead.
symbol *attr_getname(object *x)
{
    return is_attribute(x) ? msg_getname(as_attr(x)) : nullptr;
}

symbol *attr_gettype(object *x)
{
    return is_attribute(x) ? as_attr(x)->type : nullptr;
}

ruv_err attr_settype(object *x, symbol *type)
{
    return is_attribute(x) ? msg_settype(as_attr(x), type) : ruv_err{RUV_ERR_INVALID_PTR};
}

long attr_getflags(object *x)
{
    return is_attribute(x) ? msg_getflags(as_attr(x)) : 0;
}

ruv_err attr_setflags(object *x, long flags)
{
    return is_attribute(x) ? msg_setflags(as_attr(x), flags) : ruv_err{RUV_ERR_INVALID_PTR};
}

// A 0 can mean that reading is forbidden or that x is not an attribute at all.
long attr_canget(object *x)
{
    return is_attribute(x) ? msg_canget(as_attr(x)) : 0;
}

long attr_canset(object *x)
{
    return is_attribute(x) ? msg_canset(as_attr(x)) : 0;
}

long attr_usercanget(object *x)
{
    return is_attribute(x) ? msg_usercanget(as_attr(x)) : 0;
}

long attr_usercanset(object *x)
{
    return is_attribute(x) ? msg_usercanset(as_attr(x)) : 0;
}

void attr_init(void)
{
    gensym("atom_long");
    // Builds the shared symbols before the classes, which are registered under syms().nobox.
    syms();
    storage_initclass();
    threadspecific_initclass();
    offset_initclass();
    offset_array_initclass();
    filter_clip_initclass();
    filter_proc_initclass();
}

}  // extern "C"
