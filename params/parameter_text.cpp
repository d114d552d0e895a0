// A parameter's value as text and text as a value: the form of every unit style,
// numbers read with their units, note names with their octave numbering, and the
// custom units text formatted by a "sprintf" object. An owner class may answer
// "valuetostring" and "stringtovalue" itself.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "params/param_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/ruvpcre.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Converts between a parameter's value and its display text, choosing the form by parameter type
// first and unit style second. For text, param_object_parameter_string_get picks a buffer and asks
// the owner first; otherwise param_object_parameter_valuetostring writes the native text and lays
// custom units over it. For values, param_object_parameter_stringtovalue tries enum items, then
// note names, then a number with a unit. The two text readers share a pair of patterns compiled on
// first use, which parameter_text_free may release only when no match is running.
extern "C" __attribute__((weak)) void sprintf_initclass(void);

namespace params {

namespace {

constexpr long kTextSize = 256;
constexpr long kCustomSize = 4096;

const char *const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Matched against upper-cased text, so only capitals appear. ST stands before S because
// alternatives are tried in order: with S first, "2 ST" would give the unit S. Either group may be
// empty.
const char *const kUnitPattern = "([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)";
// The octave is one optional sign and one digit, the same range that
// param_object_parameter_num2note writes.
const char *const kNotePattern = "([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)";

// A double as an integer of type T, toward zero, held inside T's range (NaN is 0):
// typed text such as "-inf" must not make the conversion undefined.
template <class T>
T toward_zero(double v)
{
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // For a 64-bit long the maximum is not exact as a double and becomes 2^63, one past the range.
    // Testing with >= therefore keeps 2^63 itself away from the cast.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

long rounded(double v)
{
    return toward_zero<long>(round_half_away(v));
}

// The two patterns are compiled once and shared: matching does not change a
// compiled pattern, so every thread may use them at once.
struct Pattern {
    explicit Pattern(const char *t) : text(t) {}
    const char *text;
    std::atomic<t_ruvpcre *> object{nullptr};
    std::mutex making;

    t_ruvpcre *get()
    {
        // The acquire load pairs with the release store below, so a thread that sees the pointer
        // also sees the finished pattern, and later calls take no lock.
        if (t_ruvpcre *x = object.load(std::memory_order_acquire)) return x;
        std::lock_guard<std::mutex> hold(making);
        // Tested again under the lock, since another thread may have compiled the pattern while
        // this one waited. If compiling gives null, null is stored and the next call tries again.
        if (!object.load(std::memory_order_relaxed))
            object.store(ruvpcre_new(text, nullptr), std::memory_order_release);
        return object.load(std::memory_order_relaxed);
    }
    // The lock does not cover a pointer that get() has already handed out, so no thread may still
    // be matching. A later get() compiles the pattern anew.
    void release()
    {
        std::lock_guard<std::mutex> hold(making);
        if (t_ruvpcre *x = object.exchange(nullptr)) object_free(x);
    }
};

Pattern g_units(kUnitPattern);
Pattern g_notes(kNotePattern);

// The first match of a text: the whole match and its groups.
struct FirstMatch {
    atom *atoms = nullptr;
    long count = 0;
    atom whole{};
    long ngroups = 0;
    // Points into atoms, so it is valid only as long as this object lives.
    atom *groups = nullptr;
    bool found = false;

    FirstMatch(Pattern &pattern, const char *text)
    {
        t_ruvpcre *re = pattern.get();
        if (!re || ruvpcre_execute_first(re, text, &count, &atoms) != 0 || !atoms || count < 1) return;
        found = true;
        whole = atoms[0];
        // The first atom is the whole match, so a count of 3 means two groups.
        ngroups = count - 1;
        groups = ngroups > 0 ? atoms + 1 : nullptr;
    }
    ~FirstMatch() { sysmem_freeptr(atoms); }
    // The destructor frees atoms; a copy would free the same array twice.
    FirstMatch(const FirstMatch &) = delete;
    FirstMatch &operator=(const FirstMatch &) = delete;
};

bool is_numeric(const atom &a)
{
    return atom_gettype(&a) == atomtype_long || atom_gettype(&a) == atomtype_float;
}

double number_of(const atom &a)
{
    switch (atom_gettype(&a)) {
        case atomtype_sym:
            return std::atof(atom_getsym(&a)->name);
        case atomtype_float:
            return atom_getfloat(&a);
        case atomtype_long:
            // Passing through float keeps 24 bits of precision: 16777217 becomes 16777216.
            return static_cast<double>(static_cast<float>(atom_getlong(&a)));
        default:
            return 0;
    }
}

object *error_target(ParamObject *p)
{
    return p->owner ? p->owner : O(p);
}

void native_error(ParamObject *p)
{
    object_error(error_target(p), "error in native unit style resolution");
}

// The style a conversion follows: custom units are first written as native text.
int32_t effective_style(ParamObject *p)
{
    // Style 10 has no case in either switch, so custom units take the default branch, where the
    // parameter's type decides the form.
    return p->unitstyle == 9 ? 10 : p->unitstyle;
}

// Writes a text into a caller's buffer of `length` bytes, cut to fit and always
// terminated. Numbers are written as printf's "%.Nf" and "%ld" write them (the
// standard's conversions promise the same digits), without a format to parse: a
// value column shows thousands of them.
class Text {
public:
    Text(char *buffer, long length) : buffer_(buffer), room_(static_cast<size_t>(length)) {}

    Text &fixed(double v, int precision)
    {
        char digits[400];  // the longest double in fixed form, sign and fraction included
        const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, precision);
        return r.ec == std::errc() ? put(digits, static_cast<size_t>(r.ptr - digits)) : *this;
    }
    Text &integer(long v)
    {
        char digits[32];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        return put(digits, static_cast<size_t>(r.ptr - digits));
    }
    Text &put(const char *text) { return put(text, std::strlen(text)); }
    Text &put(const char *text, size_t n)
    {
        if (room_ == 0) return *this;
        // used_ never exceeds room_ - 1, so this subtraction cannot wrap and one byte is left for
        // the terminator.
        const size_t take = std::min(n, room_ - 1 - used_);
        std::memcpy(buffer_ + used_, text, take);
        used_ += take;
        buffer_[used_] = '\0';
        return *this;
    }

private:
    char *buffer_;
    size_t room_;
    size_t used_ = 0;
};

void scaled(Text out, double r, const char *unit, const char *bigunit)
{
    if (r < 10)
        out.fixed(r, 2).put(" ").put(unit);
    else if (r < 100)
        out.fixed(r, 1).put(" ").put(unit);
    else if (r < 1000)
        out.fixed(r, 0).put(" ").put(unit);
    else if (r < 10000)
        out.fixed(r * 0.001, 2).put(" ").put(bigunit);
    else
        out.fixed(r * 0.001, 1).put(" ").put(bigunit);
}

void appended(char *buffer, long length, const char *text)
{
    const size_t used = std::strlen(buffer);
    // With no room for even the space, the text stays as it is.
    if (static_cast<long>(used) + 1 >= length) return;
    std::snprintf(buffer + used, static_cast<size_t>(length) - used, " %s", text);
}

// The custom units text through a "sprintf" object of the units; false when no
// object could be made or it takes no values.
bool custom_text(ParamObject *p, char *buffer, long length, double r)
{
    // The symbol is weak: its address is null when nothing linked in defines it, hence the test
    // before the call.
    if (sprintf_initclass) sprintf_initclass();
    atom format;
    atom_setsym(&format, p->units);
    object *f = static_cast<object *>(object_new_typed(syms().box, gensym("sprintf"), 1, &format));
    if (!f) return false;
    long n = 0;
    atom *av = nullptr;
    if (zgetfn(f, gensym("getargs"))) object_method(f, gensym("getargs"), &n, &av);
    bool done = false;
    if (n > 0 && av) {
        // The types of the atoms from "getargs" say what each place in the format wants: a symbol
        // gets the native text, a float the value, a long the rounded value. The native text is
        // read from buffer here, so buffer must not be overwritten before this loop ends.
        for (long i = 0; i < n; ++i) {
            switch (atom_gettype(&av[i])) {
                case atomtype_sym:
                    atom_setsym(&av[i], gensym(buffer));
                    break;
                case atomtype_float:
                    atom_setfloat(&av[i], r);
                    break;
                case atomtype_long:
                    atom_setlong(&av[i], rounded(r));
                    break;
                default:
                    break;
            }
        }
        std::string result(kCustomSize, '\0');
        if (zgetfn(f, gensym("eval"))) object_method(f, gensym("eval"), result.data(), n, av);
        result[kCustomSize - 1] = '\0';
        std::snprintf(buffer, static_cast<size_t>(length), "%s", result.c_str());
        done = true;
    }
    sysmem_freeptr(av);
    object_free(f);
    return done;
}

}  // namespace

void parameter_text_free()
{
    g_units.release();
    g_notes.release();
}

}  // namespace params

using namespace params;

long param_object_parameter_valuetostring(object *po, char *buffer, long length, double x)
{
    ParamObject *p = P(po);
    if (!p || !buffer || length <= 0) return 0;
    // The incoming x is linear; everything below formats the converted value r.
    const double r = param_object_linear2real(po, x);
    const bool integer = p->type == PARAM_TYPE_INT;
    if (p->type == PARAM_TYPE_ENUM) {
        const long i = rounded(r);
        // An index outside the enum gives an empty text.
        const char *item = i >= 0 && i < p->enumcount && p->enumv ? atom_getsym(&p->enumv[i])->name : "";
        std::snprintf(buffer, static_cast<size_t>(length), "%s", item ? item : "");
        return 0;
    }
    Text out(buffer, length);
    switch (effective_style(p)) {
        case 0:
            out.integer(rounded(r));
            break;
        case 1:
            out.fixed(r, 2);
            break;
        case 2:
            scaled(out, r, "ms", "s");
            break;
        case 3:
            scaled(out, r, "Hz", "kHz");
            break;
        case 4:
            // One decimal below 10 in size, none beyond, and from -70 down the text is "-inf dB":
            // -6.02 gives "-6.0 dB", -12.4 gives "-12 dB".
            if (std::fabs(r) < 10)
                out.fixed(r, 1).put(" dB");
            else if (r > -70)
                out.fixed(r, 0).put(" dB");
            else
                out.put("-inf dB");
            break;
        case 5:
            if (integer)
                out.integer(toward_zero<long>(r)).put(" %");
            else if (std::fabs(r) < 10)
                out.fixed(r, 2).put(" %");
            else if (std::fabs(r) < 100)
                out.fixed(r, 1).put(" %");
            else
                out.fixed(r, 0).put(" %");
            break;
        case 6: {
            // Rounds the distance from the centre, so -0.4 is "C", -12.6 is "13L" and 12.6 is
            // "13R".
            const long n = toward_zero<long>(std::fabs(r) + 0.5);
            if (n == 0)
                out.put("C");
            else if (r < 0)
                out.integer(n).put("L");
            else
                out.integer(toward_zero<long>(r + 0.5)).put("R");
            break;
        }
        case 7:
            // Adding or taking 0.5 before cutting toward zero rounds halves away from zero: -2.5
            // becomes -3.0 and reads "-3 st", while 2.5 reads "+3 st".
            if (r < 0)
                out.integer(toward_zero<long>(r - 0.5)).put(" st");
            else if (r == 0)
                out.put("0 st");
            else
                out.put("+").integer(toward_zero<long>(r + 0.5)).put(" st");
            break;
        case 8:
            param_object_parameter_cnote2str(rounded(r), buffer, length, 0);
            break;
        default:
            if (integer)
                out.integer(rounded(r));
            else if (p->type == PARAM_TYPE_FLOAT)
                out.fixed(r, 2);
            else
                native_error(p);  // the buffer keeps what it held
            break;
    }
    // Runs last because custom_text may use the native text already in buffer. If it returns
    // false, the units are simply appended: an integer 12 with the units "cents" gives "12 cents".
    if (p->unitstyle == 9 && p->units && p->units->name[0] && !custom_text(p, buffer, length, r))
        appended(buffer, length, p->units->name);
    return 0;
}

// Writes the value in the units the text shows; unlike the other direction, no linear conversion
// takes place here. An enum text must equal an item exactly, case included, or the result is -1.
long param_object_parameter_stringtovalue(object *po, double *value, const char *text)
{
    ParamObject *p = P(po);
    if (!p || !value || !text) return 0;
    if (p->type == PARAM_TYPE_ENUM) {
        *value = -1;
        for (atom_long i = 0; i < p->enumcount && p->enumv; ++i)
            if (std::strcmp(atom_getsym(&p->enumv[i])->name, text) == 0) {
                *value = static_cast<double>(i);
                break;
            }
        return 0;
    }
    const int32_t style = effective_style(p);
    if (style == 8) {
        *value = param_object_parameter_note2num(text);
        return 0;
    }
    char unit[4] = {0};
    // Starts from the caller's value, which therefore survives when the reader finds no match.
    double v = *value;
    param_object_get_value_and_unit(text, &v, unit);
    const std::string u = unit;
    switch (style) {
        case 0:
            v = toward_zero<int32_t>(v);
            break;
        case 2:
            // The value is kept in milliseconds, so "2 s" gives 2000.
            if (u == "S") v *= 1000;
            break;
        case 3:
            if (u == "KHZ") v *= 1000;
            break;
        case 6:
            if (u == "C")
                v = 0;
            else if (u == "L")
                v = -static_cast<double>(toward_zero<long>(std::fabs(v) + 0.5));
            else if (u == "R")
                v = std::fabs(v);
            break;
        case 1:
        case 4:
        case 5:
        case 7:
            break;
        default:
            if (p->type == PARAM_TYPE_INT) {
                v = toward_zero<int32_t>(v);
            } else if (p->type != PARAM_TYPE_FLOAT) {
                // Returns before the assignment below, so the caller's value is unchanged.
                native_error(p);
                return 0;
            }
            break;
    }
    *value = v;
    return 0;
}

// Notes outside 0 to 127 become "-" or "+". The range is tested before the shift, so a shifted
// note can reach 139, whose octave 9 still fits one digit. A non-zero shift names the note an
// octave higher: 60 is "C3", or "C4" when shifted.
void param_object_parameter_cnote2str(long note, char *buffer, long length, long shift)
{
    if (!buffer || length <= 0) return;
    if (note < 0)
        std::snprintf(buffer, static_cast<size_t>(length), "-");
    else if (note >= 128)
        std::snprintf(buffer, static_cast<size_t>(length), "+");
    else
        param_object_parameter_num2note(shift ? note + 12 : note, buffer, length);
}

void param_object_parameter_num2note(long note, char *buffer, long length)
{
    if (!buffer || length <= 0) return;
    const char *name = kNoteNames[std::labs(note % 12)];
    const long octave = note / 12;
    // Octave 0 starts at note 24, so 60 gives 60 / 12 - 2 = 3. Lower notes need a minus sign: 12
    // is "C-1" and 0 is "C-2".
    if (note >= 24)
        std::snprintf(buffer, static_cast<size_t>(length), "%s%c", name,
                      static_cast<char>('0' + (octave - 2)));
    else
        std::snprintf(buffer, static_cast<size_t>(length), "%s-%c", name, static_cast<char>('2' - octave));
}

// Reverses the naming above: "C3" gives base 24 plus 12 * 3, which is 60, and "C-2" gives 24 - 24
// = 0. A first group that comes back as a number is used as the note number itself. Without a name
// or a number the base stays -1.
int param_object_parameter_note2num(const char *text)
{
    if (!text) return -1;
    FirstMatch m(g_notes, text);
    long base = -1, octave = 0;
    if (m.found) {
        const atom first = m.ngroups > 0 ? m.groups[0] : m.whole;
        if (is_numeric(first)) {
            base = toward_zero<long>(atom_getfloat(&first));
        } else if (atom_gettype(&first) == atomtype_sym) {
            // Two characters are enough for a letter and its sharp; upper case matches the table.
            std::string name(atom_getsym(&first)->name, 0, 2);
            for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (int i = 0; i < 12; ++i)
                if (name == kNoteNames[i]) base = i + 24;
        }
        if (m.ngroups > 1 && is_numeric(m.groups[1])) octave = toward_zero<long>(atom_getfloat(&m.groups[1]));
    }
    return static_cast<int>(base + 12 * octave);
}

// Clears unit even when the text is null, and leaves value alone unless something matched. The
// unit comes back in capitals, so callers compare with "KHZ", not "kHz".
void param_object_get_value_and_unit(const char *text, double *value, char unit[4])
{
    if (unit) unit[0] = '\0';
    if (!text || !value) return;
    std::string upper = text;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    FirstMatch m(g_units, upper.c_str());
    if (!m.found) return;
    // Four bytes hold the longest unit in the pattern, KHZ, and its terminator.
    if (m.ngroups >= 2 && atom_gettype(&m.groups[1]) == atomtype_sym && unit)
        std::snprintf(unit, 4, "%.3s", atom_getsym(&m.groups[1])->name);
    *value = number_of(m.ngroups > 0 ? m.groups[0] : m.whole);
}

// With out given, the text goes into a new block that passes to the caller. Otherwise it goes into
// the parameter's own buffer, which the next such call overwrites. Without an owner the text is
// empty.
char *param_object_parameter_string_get(object *po, char **out, double x)
{
    ParamObject *p = P(po);
    if (!p) return nullptr;
    char *buffer = p->text;
    if (out) {
        buffer = static_cast<char *>(sysmem_newptrclear(kTextSize));
        *out = buffer;
        if (!buffer) return nullptr;
    }
    buffer[0] = '\0';
    if (!p->owner) return buffer;
    // The owner's method is called through this exact signature, so it must take the buffer, its
    // length and a double in this order.
    if (method m = zgetfn(p->owner, gensym("valuetostring")))
        reinterpret_cast<void *(*)(object *, char *, long, double)>(m)(p->owner, buffer, kTextSize, x);
    else
        param_object_parameter_valuetostring(po, buffer, kTextSize, x);
    return buffer;
}

// Returns -1 only when owner is not a parameter. If no parameter object is found it returns 0 and
// leaves out untouched.
long object_parameter_string_get(object *owner, char **out, double x)
{
    if (!object_parameter_is_parameter(owner)) return -1;
    if (object *p = object_parameter_getparameter(owner)) param_object_parameter_string_get(p, out, x);
    return 0;
}

// The value starts at 0, which is the answer when there is no owner or no text.
double param_object_parameter_value_get(object *po, const char *text)
{
    ParamObject *p = P(po);
    double value = 0;
    if (!p || !p->owner || !text) return value;
    if (method m = zgetfn(p->owner, gensym("stringtovalue")))
        reinterpret_cast<void *(*)(object *, double *, const char *)>(m)(p->owner, &value, text);
    else
        param_object_parameter_stringtovalue(po, &value, text);
    return value;
}

// Goes straight to the built-in conversion without asking the owner's own "stringtovalue", unlike
// param_object_parameter_value_get.
long object_parameter_stringtovalue(object *owner, double *value, const char *text)
{
    if (!object_parameter_is_parameter(owner)) return -1;
    if (object *p = object_parameter_getparameter(owner))
        param_object_parameter_stringtovalue(p, value, text);
    return 0;
}
