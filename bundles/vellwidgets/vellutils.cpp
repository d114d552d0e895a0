// The common parameter record: its life cycle, the parameter properties it caches,
// the mapping between normalised position and real value, setting and sending the
// value, activity changes, parameter notifications and the methods every widget
// class shares.
#include "bundles/vellwidgets/vellutils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Expands the VELL_SYMBOLS list into one global pointer per name, each null at first. Code that
// uses these names has to run after vellutils_symbols_init.
#define VELL_DEFINE_SYMBOL(name, text) symbol *__vell_sym_##name = nullptr;
VELL_SYMBOLS(VELL_DEFINE_SYMBOL)
#undef VELL_DEFINE_SYMBOL

void vellutils_symbols_init(void)
{
// The same list is expanded a second time, so an entry added there gets both its definition and
// its initialisation.
#define VELL_MAKE_SYMBOL(name, text) __vell_sym_##name = gensym(text);
    VELL_SYMBOLS(VELL_MAKE_SYMBOL)
#undef VELL_MAKE_SYMBOL
}

namespace {

// Parameter info codes read here.
enum : long {
    // The numbers serve in two directions: as the property asked for through Info, and as the code
    // found in a parameter notification.
    kType = 1,
    kLongname = 4,
    kShortname = 5,
    kMin = 6,
    kMax = 7,
    kEnum = 8,
    kInitial = 13,
    kUnitstyle = 15,
    kExponent = 16,
    kSteps = 17,
    kUnits = 20,
    kFocus = 22,
    kInvisible = 23,
    kAutomationState = 25,
    kDeviceState = 35
};

// The records whose outlets the calling thread is sending through: a value that
// arrives on the same thread while it sends is dropped, one from another thread is not.
thread_local std::vector<const vellutils_common *> t_sending;

// Marks a record as sending for the lifetime of the guard. The per-thread list t_sending stops
// re-entry, while the counter outputting can be seen from other threads. An output method builds
// the guard after asking already_sending and keeps it until its last outlet call has returned.
class SendGuard {
public:
    explicit SendGuard(vellutils_common *c) : c_(c)
    {
        // A nested guard for the same record leaves entered_ false, so only the outer one removes
        // the entry and lowers the counter.
        if (std::find(t_sending.begin(), t_sending.end(), c) != t_sending.end()) return;
        t_sending.push_back(c);
        c->outputting.fetch_add(1, std::memory_order_relaxed);
        entered_ = true;
    }
    ~SendGuard()
    {
        if (!entered_) return;
        c_->outputting.fetch_sub(1, std::memory_order_relaxed);
        // The entry is sure to be found, because entered_ means it was pushed by this guard. That
        // holds only if the guard ends on the thread that made it, since the list belongs to the
        // thread.
        t_sending.erase(std::find(t_sending.begin(), t_sending.end(), c_));
    }
    // A copy would lower the counter and erase the entry a second time.
    SendGuard(const SendGuard &) = delete;
    SendGuard &operator=(const SendGuard &) = delete;
    bool entered() const { return entered_; }

private:
    vellutils_common *c_;
    bool entered_ = false;
};

bool already_sending(const vellutils_common *c)
{
    return std::find(t_sending.begin(), t_sending.end(), c) != t_sending.end();
}

// One parameter property as atoms; freed with the holder.
struct Info {
    long count = 0;
    atom *atoms = nullptr;
    Info(object *x, long code)
    {
        // On failure anything already returned is freed and the fields are reset, so has() is
        // false and the destructor has nothing left to free.
        if (object_parameter_getinfo(x, code, &count, &atoms) != 0) {
            sysmem_freeptr(atoms);
            atoms = nullptr;
            count = 0;
        }
    }
    ~Info() { sysmem_freeptr(atoms); }
    // Two holders of one atom array would free it twice.
    Info(const Info &) = delete;
    Info &operator=(const Info &) = delete;
    bool has() const { return count > 0 && atoms; }
};

double effective_linear(object *x)
{
    double v = 0;
    object_parameter_value_get(x, 1, 1, &v);
    return v;
}

double clamp01(double t)
{
    // std::clamp hands NaN back unchanged, because both of its comparisons fail; the test turns it
    // into position 0.
    if (std::isnan(t)) return 0;
    return std::clamp(t, 0.0, 1.0);
}

jbox *box_of(object *x)
{
    return reinterpret_cast<jbox *>(x);
}

bool has_textfield(object *x)
{
    return jbox_get_textfield(x) != nullptr;
}

}  // namespace

// ---- life cycle ---------------------------------------------------------------------

// Until vellutils_init the value is "none yet": a value that the parameter gives back
// while the box is made (the last value of a deleted box whose deletion is undone) is
// kept there, and only a box still without one starts at its minimum.
constexpr double kNoValueYet = std::numeric_limits<double>::quiet_NaN();

// Starts the record of a widget that sends a position and a value. The not-a-number mark put in
// value must go in before the parameter can restore anything, or vellutils_init could not tell a
// restored value from none. With text, the first paint is told to lay it out.
void vellutils_common_new(object *x, vellutils_common *c, char hastext)
{
    c->value.store(kNoValueYet);
    c->distance_outlet = floatout(x);
    c->value_outlet = outlet_new(x, nullptr);
    c->symbol_outlet = nullptr;
    if (hastext) {
        c->shownumber = 1;
        c->text_dirty = 1;
    }
    c->lastactive = 1;
    c->set_status = 0;
    c->lastvalue_valid = 0;
}

// Enum counterpart of vellutils_common_new, with an extra outlet for the item itself. It leaves
// shownumber and lastactive as they are.
void vellutils_enum_common_new(object *x, vellutils_common *c, char hastext)
{
    c->value.store(kNoValueYet);
    c->distance_outlet = floatout(x);
    c->symbol_outlet = outlet_new(x, nullptr);
    c->value_outlet = outlet_new(x, nullptr);
    c->text_dirty = hastext;
    c->set_status = 0;
}

// Completes the record once the parameter exists, since it queries the minimum and the device
// state. A value that has already arrived is left alone.
void vellutils_init(object *x, vellutils_common *c)
{
    if (std::isnan(c->value.load())) {
        c->value.store(vellutils_getmin(x, c));
        c->distance.store(0);
    }
    c->device_state = vellutils_getparaminfo_long(x, kDeviceState);
    vellutils_init_lastval(x, c);
}

// Unlike vellutils_init, this overwrites whatever value is there. Both fields are set, because
// position 0 is by definition the minimum.
void vellutils_init_to_minimum(object *x, vellutils_common *c)
{
    c->value.store(vellutils_getmin(x, c));
    c->distance.store(0);
}

void vellutils_init_devicestate(object *x, vellutils_common *c)
{
    c->device_state = vellutils_getparaminfo_long(x, kDeviceState);
}

namespace {
// Declared early because vellutils_common_free needs it, while VellEnumKept is defined further
// down. Deleting it here, as an incomplete type, would not run its destructor.
void drop_enum_kept(vellutils_common *c);
}  // namespace

void vellutils_init_lastval(object *, vellutils_common *c)
{
    c->lastvalue = 0;
    // Without a remembered value, the next return to activity sends whatever the value is then.
    c->lastvalue_valid = 0;
}

void vellutils_common_free(object *, vellutils_common *c)
{
    // The record itself belongs to the widget; only the kept enum items are released.
    c->text_dirty = 0;
    drop_enum_kept(c);
}

// ---- parameter properties -----------------------------------------------------------

atom_long vellutils_getparaminfo_long(object *x, long code)
{
    // A missing property and a property that is 0 look the same to the caller.
    Info i(x, code);
    return i.has() ? atom_getlong(i.atoms) : 0;
}

long vellutils_getdirty(object *x)
{
    // As object_parameter_getinfo reads info code 27: the parameter object's attribute,
    // here by a name made once rather than looked up from the code at every paint.
    static symbol *const name = gensym("parameter_dirty");
    if (!object_parameter_is_parameter(x)) return 0;
    object *p = object_parameter_getparameter(x);
    if (!p) return 0;
    long count = 0;
    atom *atoms = nullptr;
    const bool read = object_attr_getvalueof(p, name, &count, &atoms) == RUV_ERR_NONE && count > 0 && atoms;
    const long dirty = read ? static_cast<long>(atom_getlong(atoms)) : 0;
    // Freed on each path past the call, including a failed or empty read.
    sysmem_freeptr(atoms);
    return dirty;
}

double vellutils_getparaminfo_float(object *x, long code)
{
    Info i(x, code);
    return i.has() ? atom_getfloat(i.atoms) : 0;
}

symbol *vellutils_getparaminfo_sym(object *x, long code)
{
    Info i(x, code);
    symbol *s = i.has() ? atom_getsym(i.atoms) : nullptr;
    // Callers get a symbol they can use without a null test, unlike with name_info.
    return s ? s : gensym("");
}

// Returns null when the property is missing or its first atom is not a symbol, so a caller can
// tell that there is no name.
static symbol *name_info(object *x, long code)
{
    Info i(x, code);
    return i.has() && i.atoms[0].type == atomtype_sym ? i.atoms[0].value.v_sym : nullptr;
}

symbol *vellutils_getlongname(object *x)
{
    return name_info(x, kLongname);
}

symbol *vellutils_getshortname(object *x)
{
    return name_info(x, kShortname);
}

// A parameter without an initial value reads as 0, whatever its range is.
double vellutils_getinitial(object *x)
{
    return vellutils_getparaminfo_float(x, kInitial);
}

namespace {

// Reads a property once and then serves it from the record. The fallback is not stored, so a
// property that is not there yet is asked for again next time. Without a record the slot is the
// caller's dummy and nothing is kept. Cached values stay until vellutils_notify replaces them.
template <typename T, typename Read>
T cached(object *x, T *slot, char *valid, long code, T fallback, vellutils_common *c, Read read)
{
    if (c && *valid) return *slot;
    Info i(x, code);
    if (!i.has()) return fallback;
    const T v = read(i.atoms);
    if (c) {
        *slot = v;
        *valid = 1;
    }
    return v;
}

double read_float(const atom *a)
{
    return atom_getfloat(a);
}
int64_t read_long(const atom *a)
{
    return atom_getlong(a);
}

}  // namespace

// The dummies stand in for the cache when c is null, which makes the lookup work without a record,
// at the cost of a query each time.
double vellutils_getmin(object *x, vellutils_common *c)
{
    double dummy = 0;
    char dv = 0;
    return cached(x, c ? &c->cached_min : &dummy, c ? &c->cached_min_valid : &dv, kMin, 0.0, c, read_float);
}

double vellutils_getmax(object *x, vellutils_common *c)
{
    double dummy = 0;
    char dv = 0;
    return cached(x, c ? &c->cached_max : &dummy, c ? &c->cached_max_valid : &dv, kMax, 0.0, c, read_float);
}

// Returns 0 only when both limits are in the cache. A missing limit is still written out as 0, and
// with a null record the answer is -1 even if both were read, so callers have to look at the
// result before trusting the numbers.
long vellutils_getminmax(object *x, vellutils_common *c, double *min, double *max)
{
    const double lo = vellutils_getmin(x, c), hi = vellutils_getmax(x, c);
    if (min) *min = lo;
    if (max) *max = hi;
    return c && c->cached_min_valid && c->cached_max_valid ? 0 : -1;
}

// The fallback -1 keeps an unknown type apart from the real ones.
atom_long vellutils_gettype(object *x, vellutils_common *c)
{
    int64_t dummy = 0;
    char dv = 0;
    return cached<int64_t>(x, c ? &c->cached_type : &dummy, c ? &c->cached_type_valid : &dv, kType, -1, c,
                           read_long);
}

atom_long vellutils_getunitstyle(object *x, vellutils_common *c)
{
    int64_t dummy = 0;
    char dv = 0;
    return cached<int64_t>(x, c ? &c->cached_unitstyle : &dummy, c ? &c->cached_unitstyle_valid : &dv,
                           kUnitstyle, -1, c, read_long);
}

double vellutils_getsteps(object *x, vellutils_common *c)
{
    double dummy = 0;
    char dv = 0;
    return cached(x, c ? &c->cached_steps : &dummy, c ? &c->cached_steps_valid : &dv, kSteps, 0.0, c,
                  read_float);
}

// Written out rather than built on cached, because the caller has to know whether an exponent
// exists. On -1 the caller's variable is untouched.
long vellutils_getexponent(object *x, vellutils_common *c, double *exponent)
{
    if (c && c->cached_exponent_valid) {
        if (exponent) *exponent = c->cached_exponent;
        return 0;
    }
    Info i(x, kExponent);
    if (!i.has()) return -1;
    const double e = atom_getfloat(i.atoms);
    if (c) {
        c->cached_exponent = e;
        c->cached_exponent_valid = 1;
    }
    if (exponent) *exponent = e;
    return 0;
}

double vellutils_getvalue(object *, vellutils_common *c)
{
    return c->value.load();
}

double vellutils_getdistancevalue(object *, vellutils_common *c)
{
    return c->distance.load();
}

// ---- mapping ------------------------------------------------------------------------

double vellutils_normalized2real(object *x, vellutils_common *c, double n)
{
    // Clips the position, bends it by the exponent and stretches it over the range. With a range
    // of 0 to 10 and exponent 2, position 0.5 becomes 0.25 and the result is 2.5.
    double lo = 0, hi = 0, e = 1;
    const long range = vellutils_getminmax(x, c, &lo, &hi);
    // Without a full range or an exponent the result is the minimum, or 0 if that is missing too.
    if (range != 0 || vellutils_getexponent(x, c, &e) != 0) return lo;
    double t = clamp01(n);
    // An exponent of NaN counts as linear. The second clamp catches what pow can produce from a
    // negative exponent: 0 raised to -1 is infinite and becomes 1.
    if (!std::isnan(e) && e != 1) t = clamp01(std::pow(t, e));
    return lo + (hi - lo) * t;
}

// Position of a value on a straight line over the range: in 0 to 10, 2.5 gives 0.25 and 12 is
// clipped to 1. The exponent plays no part, so this undoes vellutils_normalized2real only when the
// exponent is 1.
double vellutils_linear2normalized(object *x, vellutils_common *c, double v)
{
    double lo = 0, hi = 0;
    double clipped = 0;
    if (vellutils_getminmax(x, c, &lo, &hi) == 0) clipped = v <= lo ? lo : std::min(v, hi);
    // An empty range has every value at position 0, never a division by zero.
    if (hi == lo) return 0;
    return (clipped - lo) / (hi - lo);
}

// Straight mapping the other way: position 0.25 in a range of 0 to 10 gives 2.5. Positions outside
// 0 to 1 are clipped first.
double vellutils_distance2linear(object *x, vellutils_common *c, double d)
{
    double lo = 0, hi = 0;
    vellutils_getminmax(x, c, &lo, &hi);
    return lo + (hi - lo) * clamp01(d);
}

// Pulls a value onto a whole number when it is only rounding noise away: 2.99999999 becomes 3,
// while 2.999 stays. vellutils_output needs this because its cast to an integer cuts the fraction
// off and would send 2.
double vellutils_snapvalue(double v)
{
    const double r = std::round(v);
    return std::fabs(r - v) < 1.1920928955078125e-07 ? r : v;
}

// Gives the number of intervals across the range, not the size of one: 5 steps give 4, so step()
// moves by 1/4. A result of 0 means there is no grid.
double vellutils_get_temp_step(object *x, vellutils_common *c)
{
    const double s = vellutils_getsteps(x, c);
    const atom_long type = vellutils_gettype(x, c);
    // Enums skip the step count and use their range, so items 0 to 3 give 3 intervals.
    if (s > 1 && type != PARAM_TYPE_ENUM) return s - 1;
    const atom_long style = vellutils_getunitstyle(x, c);
    if (style == 0 || style == 6 || style == 7 || style == 8 || type == PARAM_TYPE_INT ||
        type == PARAM_TYPE_ENUM) {
        double lo = 0, hi = 0;
        vellutils_getminmax(x, c, &lo, &hi);
        return hi - lo;
    }
    return 0;
}

// Interval count while dragging, in the same sense as vellutils_get_temp_step; 0 means free
// movement, which the command key asks for.
double vellutils_get_temp_step_for_mousing(object *x, vellutils_common *c, long modifiers, double drag)
{
    if (modifiers & VELL_MOD_COMMAND) return 0;
    const double s = vellutils_getsteps(x, c);
    if (s > 40) {
        // With more than 40 steps, larger drags use a coarser grid. For 101 steps a drag of 50
        // gives h = 10 and 10 intervals; a drag of 4 gives h = 0 and the full 100.
        const double h = std::trunc(std::fabs(drag * 0.2));
        return h > 0 ? (s - 1) / h : s - 1;
    }
    if (s > 1) return s - 1;
    double lo = 0, hi = 0;
    vellutils_getminmax(x, c, &lo, &hi);
    switch (vellutils_gettype(x, c)) {
        case PARAM_TYPE_ENUM:
            return hi - lo;
        case PARAM_TYPE_INT:
            // Only short integer ranges are gridded: 0 to 12 gives 12 intervals, 0 to 127 gives 0.
            return hi - lo < 40 ? hi - lo : 0;
        default:
            return 0;
    }
}

// ---- setting the value --------------------------------------------------------------

void vellutils_do_setvalue(object *x, vellutils_common *c, char apply, char notify, double value)
{
    // All changes by value end here. v and d go to the parameter by address, and the record takes
    // what the call leaves in them, so it follows the parameter's answer and not the request.
    double v = value, d = 0;
    c->set_status = object_parameter_value_set(x, PARAM_VALUE_SET_REAL_NONOTIFY, &d, &v, apply);
    // Keeps NaN out of the stored position, which painting and the position outlet read directly.
    if (std::isnan(d)) d = 0;
    c->value.store(v);
    c->distance.store(d);
    // Comes after both stores, so a listener that reads the value in response gets the new one.
    if (notify) object_notify(x, gensym("modified"), nullptr);
}

// Counterpart of vellutils_do_setvalue that starts from the position and gets the real value back.
// It has no notify switch: "modified" is sent each time.
void vellutils_do_setdistancevalue(object *x, vellutils_common *c, char apply, double n)
{
    double d = clamp01(n), v = 0;
    c->set_status = object_parameter_value_set(x, PARAM_VALUE_SET_DISTANCE_NONOTIFY, &d, &v, apply);
    if (std::isnan(d)) d = 0;
    c->value.store(v);
    c->distance.store(d);
    object_notify(x, gensym("modified"), nullptr);
}

void vellutils_setvalue(object *x, vellutils_common *c, char notify, double value)
{
    vellutils_do_setvalue(x, c, 1, notify, value);
}

// The assign variants differ from the plain ones only in passing 0 for apply.
void vellutils_setvalue_assign(object *x, vellutils_common *c, char notify, double value)
{
    vellutils_do_setvalue(x, c, 0, notify, value);
}

void vellutils_setdistancevalue(object *x, vellutils_common *c, double n)
{
    vellutils_do_setdistancevalue(x, c, 1, n);
}

void vellutils_setdistancevalue_assign(object *x, vellutils_common *c, double n)
{
    vellutils_do_setdistancevalue(x, c, 0, n);
}

namespace {

// The box's text shows the value again after a change; with `redraw`, the change asks
// for the box's redraw itself (callers that redraw right after pass false, so that a
// value asks once).
void text_rule(object *x, vellutils_common *c, double before, double requested, bool redraw)
{
    // Boxes without a text field have nothing to lay out, and their redraw is left to the caller.
    if (!has_textfield(x)) return;
    // Comparing the stored value alone is not enough. If the value is 10 and a typed 12 is limited
    // to 10 again, nothing has changed, yet the field still shows 12; the difference between
    // request and old value brings the 10 back.
    if (requested != before || c->value.load() != before) {
        c->text_dirty = 1;
        if (redraw) jbox_redraw(box_of(x));
    }
}

void doapply(object *x, vellutils_common *c, char notify, double value, bool redraw)
{
    // Has to be read before the set, which overwrites it; text_rule needs the old value.
    const double before = c->value.load();
    vellutils_do_setvalue(x, c, 1, notify, value);
    text_rule(x, c, before, value, redraw);
}

void apply_assign(object *x, vellutils_common *c, double value, bool redraw)
{
    const double before = c->value.load();
    vellutils_do_setvalue(x, c, 0, 1, value);
    text_rule(x, c, before, value, redraw);
}

void apply_distance(object *x, vellutils_common *c, char apply, double n, bool redraw)
{
    vellutils_do_setdistancevalue(x, c, apply, n);
    if (has_textfield(x)) {
        // Marked without a comparison, since the request is a position and the old value is a real
        // value.
        c->text_dirty = 1;
        if (redraw) jbox_redraw(box_of(x));
    }
}

}  // namespace

void vellutils_doapply(object *x, vellutils_common *c, char notify, double value)
{
    doapply(x, c, notify, value, true);
}

void vellutils_apply(object *x, vellutils_common *c, double value)
{
    doapply(x, c, 1, value, true);
}

// Passes notify 0, so setting the value this way sends no "modified" notice from here.
void vellutils_apply_setvalueof(object *x, vellutils_common *c, double value)
{
    doapply(x, c, 0, value, true);
}

void vellutils_apply_assign(object *x, vellutils_common *c, double value)
{
    apply_assign(x, c, value, true);
}

void vellutils_apply_distance(object *x, vellutils_common *c, double n)
{
    apply_distance(x, c, 1, n, true);
}

void vellutils_apply_distance_assign(object *x, vellutils_common *c, double n)
{
    apply_distance(x, c, 0, n, true);
}

// The variants ending in then_redraw only mark the text as outdated. The caller must redraw
// afterwards, or a text field goes on showing the old value.
void vellutils_apply_then_redraw(object *x, vellutils_common *c, double value)
{
    doapply(x, c, 1, value, false);
}

void vellutils_apply_setvalueof_then_redraw(object *x, vellutils_common *c, double value)
{
    doapply(x, c, 0, value, false);
}

void vellutils_apply_assign_then_redraw(object *x, vellutils_common *c, double value)
{
    apply_assign(x, c, value, false);
}

void vellutils_apply_distance_then_redraw(object *x, vellutils_common *c, double n)
{
    apply_distance(x, c, 1, n, false);
}

// Sets, sends and redraws once. The output is unforced, so an inactive box resets without sending.
void vellutils_reset_to_default(object *x, vellutils_common *c)
{
    doapply(x, c, 1, vellutils_getinitial(x), false);
    vellutils_output(x, c, 0);
    vellutils_redraw(x, c);
}

// Takes a position from 0 to 1 rather than a value; anything outside is clipped in
// vellutils_do_setdistancevalue.
void vellutils_rawfloat(object *x, vellutils_common *c, double n)
{
    apply_distance(x, c, 1, n, false);
    // Enums have their own output method, which also sends the item.
    if (vellutils_gettype(x, c) == PARAM_TYPE_ENUM)
        vellutils_enum_output(x, c, 0);
    else
        vellutils_output(x, c, 0);
    vellutils_redraw(x, c);
}

// Moves the value by one grid interval and reports whether it tried to. With a range of 0 to 10,
// 11 steps and exponent 1, value 3 is at 0.3, the interval is 1/10, and one step up gives 0.4, so
// 4. It does not send, so a caller that wants output has to ask for it.
static long step(object *x, vellutils_common *c, double fallback, int direction)
{
    const double n = vellutils_linear2normalized(x, c, effective_linear(x));
    // Already at the end in this direction: nothing is set and 0 is returned. The negated test
    // also stops a downward step from a NaN position.
    if (direction > 0 ? n >= 1 : !(n > 0)) return 0;
    double r = vellutils_get_temp_step(x, c);
    if (std::isnan(r)) r = 0;
    // Without a grid the caller's fallback is the distance, in normalised units.
    double by = r != 0 ? 1 / r : fallback;
    if (std::isnan(by)) by = 0;
    // An overshoot needs no test here, because vellutils_normalized2real clips the position.
    vellutils_doapply(x, c, 1, vellutils_normalized2real(x, c, n + direction * by));
    return 1;
}

long vellutils_inc(object *x, vellutils_common *c, double fallback)
{
    return step(x, c, fallback, 1);
}

long vellutils_dec(object *x, vellutils_common *c, double fallback)
{
    return step(x, c, fallback, -1);
}

// ---- output and state ---------------------------------------------------------------

long vellutils_is_device_active(vellutils_common *c)
{
    // Only the lowest bit of the device state counts as inactive.
    return (c->device_state & 1) == 0;
}

long vellutils_output_enabled(vellutils_common *c)
{
    return vellutils_is_device_active(c) && c->active;
}

// Decides the look, not the output: the two automation bits grey the box out, while
// vellutils_output_enabled ignores them.
long vellutils_is_active(vellutils_common *c)
{
    return vellutils_is_device_active(c) &&
           !(c->automation_state & (VELL_AUTOMATION_INACTIVE_A | VELL_AUTOMATION_INACTIVE_B)) && c->active;
}

// Sends the position first and the value second. Force overrides inactivity but not the re-entry
// test, so a patch cord leading back into the box cannot make it loop.
void vellutils_output(object *x, vellutils_common *c, char force)
{
    if (already_sending(c)) return;
    if (!vellutils_output_enabled(c) && !force) return;
    SendGuard guard(c);
    if (c->distance_outlet) outlet_float(c->distance_outlet, c->distance.load());
    if (c->value_outlet) {
        // Snapped before the cast below, which cuts off the fraction.
        const double v = vellutils_snapvalue(c->value.load());
        const atom_long type = vellutils_gettype(x, c);
        if (type == PARAM_TYPE_INT || type == PARAM_TYPE_ENUM)
            outlet_int(c->value_outlet, static_cast<atom_long>(v));
        else
            outlet_float(c->value_outlet, v);
    }
}

// ---- enum items as they are sent ------------------------------------------------------

// An item as the item outlet sends it: its text as a message, or the number it reads as.
struct VellEnumItem {
    // kNothing marks an item whose first atom is of some other type; the item outlet stays silent
    // for it.
    enum Kind : char { kMessage, kFloat, kInt, kNothing } kind = kNothing;
    symbol *text = nullptr;
    double f = 0;
    atom_long l = 0;
};

// The parameter's items read and their texts parsed once, for the look_changes count
// they were read at: a widget sent values many times a second neither reads the item
// list from its parameter nor parses an item's text at every value.
struct VellEnumKept {
    // The kept list is good only while this equals look_changes; a difference makes enum_item read
    // it again.
    uint32_t generation = 0;
    std::vector<VellEnumItem> items;
};

namespace {

// Spin lock on the record's enum_lock, held for the lifetime of the guard. It is not recursive:
// taking it twice on one thread would wait forever. Hold it only for short work, as enum_item
// does, which queries the parameter and parses outside it.
class EnumLock {
public:
    explicit EnumLock(vellutils_common *c) : c_(c)
    {
        while (c_->enum_lock.exchange(1, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~EnumLock() { c_->enum_lock.store(0, std::memory_order_release); }
    EnumLock(const EnumLock &) = delete;
    EnumLock &operator=(const EnumLock &) = delete;

private:
    vellutils_common *c_;
};

// Decides the kind from the first atom of the parsed text: "440" becomes the int 440, "0.5" a
// float, and "C major" a message. A message keeps the whole text as one symbol, and the later
// atoms are not used.
VellEnumItem parsed_item(const atom *a)
{
    VellEnumItem out;
    symbol *text = atom_getsym(a);
    if (!text) text = gensym("");
    out.text = text;
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text->name) == 0 && ac > 0 && av) {
        switch (av[0].type) {
            case atomtype_sym:
                out.kind = VellEnumItem::kMessage;
                break;
            case atomtype_float:
                out.kind = VellEnumItem::kFloat;
                out.f = av[0].value.v_float;
                break;
            case atomtype_long:
                out.kind = VellEnumItem::kInt;
                out.l = av[0].value.v_long;
                break;
            default:
                break;
        }
    } else {
        // Text that does not parse, or parses to nothing, is sent as it stands.
        out.kind = VellEnumItem::kMessage;
    }
    // The item keeps only a symbol and numbers, so the parsed atoms can go.
    sysmem_freeptr(av);
    return out;
}

// Item `v` (the value, an index) as it is sent; false when the parameter has no items
// or the value is none of them.
bool enum_item(object *x, vellutils_common *c, double v, VellEnumItem &item)
{
    auto pick = [&](const VellEnumKept &kept) {
        // The negated test also refuses NaN, which would be unusable as an index. The cast below
        // cuts off fractions, so 1.7 picks item 1.
        if (!(v >= 0) || v >= static_cast<double>(kept.items.size())) return false;
        item = kept.items[static_cast<size_t>(v)];
        return true;
    };
    // Read before the items are. If they change during the read, the list carries the older count
    // and the next call reads it again; reading the count afterwards could label an old list as
    // current.
    const uint32_t now = c->look_changes.load(std::memory_order_acquire);
    {
        EnumLock lock(c);
        // The usual path: the item is copied out under the lock, because another thread may
        // replace and delete the list once the lock is open.
        if (c->enum_kept && c->enum_kept->generation == now) return pick(*c->enum_kept);
    }
    Info items(x, kEnum);
    if (!items.has()) return false;
    // Built without the lock, so two threads may each build a list. The later one to store
    // replaces the other's, and both get their item.
    auto *kept = new VellEnumKept;
    kept->generation = now;
    kept->items.reserve(static_cast<size_t>(items.count));
    for (long i = 0; i < items.count; ++i) kept->items.push_back(parsed_item(items.atoms + i));
    VellEnumKept *old = nullptr;
    bool picked = false;
    {
        EnumLock lock(c);
        old = c->enum_kept;
        c->enum_kept = kept;
        // Picked while the lock is still held, since after that the new list may itself be
        // replaced and deleted.
        picked = pick(*kept);
    }
    // Deleted outside the lock to keep the locked part short. Nobody can still be reading it,
    // because readers use the list only under the lock.
    delete old;
    return picked;
}

// Takes no lock, so it must run only when no other thread uses the record any more.
void drop_enum_kept(vellutils_common *c)
{
    delete c->enum_kept;
    c->enum_kept = nullptr;
}

}  // namespace

// Sends the position, then the item, then its index. As in vellutils_output, force overrides
// inactivity but not re-entry.
void vellutils_enum_output(object *x, vellutils_common *c, char force)
{
    if (already_sending(c)) return;
    if (!vellutils_output_enabled(c) && !force) return;
    SendGuard guard(c);
    const double v = c->value.load();
    VellEnumItem item;
    // Looked up before anything is sent, so a value that is no item sends nothing at all, not even
    // a position.
    if (!enum_item(x, c, v, item)) return;
    // Cuts off the fraction just as enum_item does, so the index sent belongs to the item sent.
    const long i = static_cast<long>(v);
    if (c->distance_outlet) outlet_float(c->distance_outlet, c->distance.load());
    if (c->symbol_outlet) {
        switch (item.kind) {
            case VellEnumItem::kMessage:
                outlet_anything(c->symbol_outlet, item.text, 0, nullptr);
                break;
            case VellEnumItem::kFloat:
                outlet_float(c->symbol_outlet, item.f);
                break;
            case VellEnumItem::kInt:
                outlet_int(c->symbol_outlet, item.l);
                break;
            case VellEnumItem::kNothing:
                break;
        }
    }
    if (c->value_outlet) outlet_int(c->value_outlet, i);
}

// Catches up after a silent spell. oa and na are the old and new activity of the box, od and nd
// the old and new device state, where 0 counts as active. If the box goes inactive at 3 and comes
// back at 5, the 5 is sent; if it comes back at 3, nothing is.
void vellutils_output_value_if_active(object *x, vellutils_common *c, long oa, long na, int64_t od,
                                      int64_t nd)
{
    // Only a change between zero and non-zero matters; a device state going from 2 to 4 is no
    // change here.
    if (oa == na && (od == 0) == (nd == 0)) return;
    // Going silent, through the box itself or through its device: the value is remembered for the
    // comparison on return.
    if ((oa != 0 && na == 0 && !(od != 0 && nd != 0)) || ((oa != 0 || na != 0) && nd != 0 && od == 0)) {
        c->lastvalue = effective_linear(x);
        c->lastvalue_valid = 1;
    }
    if (na != 0 && ((oa == 0 && nd == 0) || (od != 0 && nd == 0))) {
        // Active again, with the device in state 0. Without a remembered value there is nothing to
        // compare with, so the value is sent.
        const double now = effective_linear(x);
        if (now != c->lastvalue || !c->lastvalue_valid) vellutils_output(x, c, 1);
    }
}

void vellutils_setdevicestate_and_output(object *x, vellutils_common *c)
{
    // Saved before the new state overwrites it, because the comparison needs both. The box's own
    // activity is passed as both old and new, so only the device counts.
    const int64_t old = c->device_state;
    c->device_state = vellutils_getparaminfo_long(x, kDeviceState);
    vellutils_output_value_if_active(x, c, c->active, c->active, old, c->device_state);
}

// Tells the mouse methods whether they may change the value. A held macro refuses in any case;
// otherwise learning refuses only while the invisibility property is 0.
long vellutils_common_can_change_state(object *x, vellutils_common *c)
{
    if (c->automation_state & VELL_MACRO_HELD) return 0;
    if (!c->learning) return 1;
    return vellutils_getparaminfo_long(x, kInvisible) != 0 ? 1 : 0;
}

long vellutils_common_can_learning_be_enabled(object *x, vellutils_common *c)
{
    return c->learning && vellutils_getparaminfo_long(x, kInvisible) == 0 ? 1 : 0;
}

void vellutils_redraw(object *x, vellutils_common *)
{
    jbox_redraw(box_of(x));
}

namespace {

// Whether a change of the attribute changes what widgets keep laid out for painting:
// the box's font or the parameter's names and items (directly or through the box's
// mirror attributes).
bool changes_look(symbol *name)
{
    // Made once at first use. A new attribute that affects layout or items has to be added here,
    // or widgets go on using what they kept.
    static symbol *const names[] = {gensym("fontname"),
                                    gensym("fontsize"),
                                    gensym("fontface"),
                                    gensym("parameter_shortname"),
                                    gensym("parameter_longname"),
                                    gensym("parameter_enum"),
                                    gensym("parameter_range"),
                                    gensym("_parameter_range"),
                                    gensym("_parameter_shortname"),
                                    gensym("_parameter_longname"),
                                    gensym("_parameter_enum")};
    return name && std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

long vellutils_notify(object *x, vellutils_common *c, symbol *s, symbol *msg, void *sender, void *data)
{
    // Two independent parts follow: a parameter notice updates the cached properties, and an
    // attribute notice tracks look, activity and value. Only the first can set the result to 1.
    long handled = 0;
    param_notify_record r{};
    // A start value that matches none of the codes handled below.
    r.code = -1;
    if (object_parameter_notify(x, s, msg, sender, data, &r)) {
        if (r.code == kFocus) {
            handled = vellutils_handle_focus_notify(x, &r);
        } else {
            // A notice without atoms leaves the cached property as it was.
            const bool has = r.count > 0 && r.atoms;
            switch (r.code) {
                case kType:
                    if (has) c->cached_type = atom_getlong(r.atoms), c->cached_type_valid = 1;
                    break;
                case kMin:
                    if (has) c->cached_min = atom_getfloat(r.atoms), c->cached_min_valid = 1;
                    break;
                case kMax:
                    if (has) c->cached_max = atom_getfloat(r.atoms), c->cached_max_valid = 1;
                    break;
                // The counter is raised even if the type is not enum, since it also covers what
                // widgets keep for painting.
                case kEnum:
                    // What the widget keeps of its items is read again.
                    c->look_changes.fetch_add(1, std::memory_order_acq_rel);
                    // The limits of an enum follow from its item count: 4 items give 0 to 3. They
                    // are stored here, so the next query does not return the old range.
                    if (vellutils_gettype(x, c) == PARAM_TYPE_ENUM) {
                        c->cached_min = 0;
                        c->cached_min_valid = 1;
                        c->cached_max = static_cast<double>(r.count - 1);
                        c->cached_max_valid = 1;
                    }
                    break;
                case kUnitstyle:
                    if (has) c->cached_unitstyle = atom_getlong(r.atoms), c->cached_unitstyle_valid = 1;
                    break;
                case kExponent:
                    if (has) c->cached_exponent = atom_getfloat(r.atoms), c->cached_exponent_valid = 1;
                    break;
                case kSteps:
                    if (has) c->cached_steps = atom_getfloat(r.atoms), c->cached_steps_valid = 1;
                    break;
                default:
                    break;
            }
            if (r.code == kType || r.code == kUnitstyle || r.code == kUnits) {
                // Text already marked is not marked again, and then the notice is not reported as
                // handled.
                if (!c->text_dirty && has_textfield(x)) {
                    c->text_dirty = 1;
                    jbox_redraw(box_of(x));
                    handled = 1;
                }
            } else if (r.code == kAutomationState) {
                // Asked for afresh rather than taken from the notice.
                c->automation_state = vellutils_getparaminfo_long(x, kAutomationState);
                handled = 1;
            } else if (r.code == kDeviceState) {
                // Same steps as vellutils_setdevicestate_and_output: keep the old state, read the
                // new one, then send if the device has come back.
                const int64_t old = c->device_state;
                c->device_state = vellutils_getparaminfo_long(x, kDeviceState);
                vellutils_output_value_if_active(x, c, c->active, c->active, old, c->device_state);
                handled = 1;
            }
        }
        jbox_redraw(box_of(x));
    }
    // Released only here, after the last use of the atoms. The record starts out zeroed, so the
    // pointer is null if none were delivered.
    sysmem_freeptr(r.atoms);
    // Heard at every value a widget is sent: the names are made once.
    static symbol *const attr_modified = gensym("attr_modified"), *const getname = gensym("getname"),
                         *const active = gensym("active");
    if (msg == attr_modified && data) {
        auto *name = static_cast<symbol *>(object_method(data, getname));
        // Makes the kept enum items out of date; enum_item compares this counter with the one
        // stored in its list.
        if (changes_look(name)) c->look_changes.fetch_add(1, std::memory_order_acq_rel);
        if (name == active) {
            // Reduced to 0 or 1, the form in which lastactive stores it.
            const long now = object_attr_getlong(sender, active) != 0;
            // lastactive supplies the old state, because the notice comes after the attribute has
            // changed. The device state is passed twice, so only the box's activity counts.
            vellutils_output_value_if_active(x, c, c->lastactive, now, c->device_state, c->device_state);
            c->lastactive = static_cast<char>(now);
        } else if (name == __vell_sym_valueof) {
            // The parameter's value changed without us (a restore, an orphan's value
            // taken over): the record follows it, so that what it sends and saves next
            // is the parameter's value.
            if (!already_sending(c)) {
                double v = 0, d = 0;
                object_parameter_value_get(x, 0, 2, &v);
                object_parameter_value_get(x, 0, 0, &d);
                // A value that is not finite leaves the old one in place, so the missing-value
                // mark cannot come back this way.
                if (std::isfinite(v)) c->value.store(v);
                c->distance.store(clamp01(d));
            }
            c->text_dirty = 1;
        }
    }
    return handled;
}

// ---- class methods shared by the widgets --------------------------------------------

void vellutils_assist(object *x, void *, long io, long index, char *text)
{
    if (!text) return;
    // The caller's buffer is the kernel's assist buffer.
    constexpr size_t kAssist = ASSIST_BUFSIZE;
    vellutils_common *c = vellutils_generic_common(x);
    // The inlet and the first outlet share the text with the range. The second outlet describes
    // the position, and for later ones the buffer is left as it was.
    if (io == 1 || index == 0) {
        double lo = 0, hi = 0;
        vellutils_getminmax(x, c, &lo, &hi);
        snprintf(text, kAssist, "(int/float) Parameter Value (%.2f-%.2f)", lo, hi);
    } else if (index == 1) {
        snprintf(text, kAssist, "Parameter Raw Value (0.-1.)");
    }
}

void vellutils_preset(object *x)
{
    void *store = gensym("_preset")->thing;
    // No store is bound to the symbol, so no preset is being recorded and there is nothing to add
    // to.
    if (!store) return;
    // Adds one entry made of the object, its class name, the word float and the current value.
    binbuf_vinsert(static_cast<binbuf *>(store), "ossf", x, object_classname(x), gensym("float"),
                   vellutils_generic_common(x)->value.load());
}

void vellutils_generic_rawfloat(object *x, double n)
{
    vellutils_rawfloat(x, vellutils_generic_common(x), n);
}

// Back to the initial value, under the same permission as other mouse changes.
void vellutils_generic_mousedoubleclick(object *x, object *, double, double, long)
{
    vellutils_common *c = vellutils_generic_common(x);
    if (!vellutils_common_can_change_state(x, c)) return;
    vellutils_reset_to_default(x, c);
}

long vellutils_generic_focusbordercolor_setattr(object *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    vellutils_common *c = vellutils_generic_common(x);
    // Fewer than four values leave the others as they were.
    double *fields[4] = {&c->focusbordercolor.red, &c->focusbordercolor.green, &c->focusbordercolor.blue,
                         &c->focusbordercolor.alpha};
    // Stops at the shorter of the list and four, so extra atoms are ignored and a list of two
    // changes only red and green.
    for (long i = 0; i < std::min(argc, 4L); ++i) *fields[i] = atom_getfloat(argv + i);
    return 0;
}

// ---- fader curve ----------------------------------------------------------------------

namespace {

// Two tables of the fader curve. The first runs over 101 positions from 0 at +6 dB to 1 at -70 dB;
// the second holds the position for each whole decibel from -70 to 6, derived from the first.
// Position grows downwards here, the opposite of the linear value the two public functions use.
struct FaderTables {
    double pix_linear[101], pix_db[101];
    double db_db[77], db_linear[77];
    FaderTables()
    {
        auto round6 = [](double v) { return std::round(v * 1e6) / 1e6; };
        for (int k = 0; k <= 100; ++k) {
            pix_linear[k] = k / 100.0;
            double db;
            if (k <= 60) {
                // Straight part, 0.4 dB for each hundredth, ending at 6 - 24 = -18 for k = 60.
                db = 6 - 0.4 * k;
            } else if (k <= 97) {
                const int n = k - 60;
                // Continues from -18 with steps that keep growing: n = 1 gives -18.44 and n = 37
                // gives -60.92.
                db = -18 - 0.4 * n - 0.02 * n * (n + 1);
            } else {
                // The last three points are fixed numbers and bring the curve to its floor of -70.
                db = k == 98 ? -63.373329 : k == 99 ? -66.399994 : -70;
            }
            pix_db[k] = round6(db);
        }
        for (int i = 0; i < 77; ++i) {
            const double level = -70 + i;
            db_db[i] = level;
            // The position at which the first table, interpolated, reaches the level
            // (decibels fall as the position grows).
            double p = 1;
            for (int k = 0; k < 100; ++k) {
                const double a = pix_db[k], b = pix_db[k + 1];
                if (level <= a && level >= b) {
                    // Interpolates within one hundredth. Level 5 lies between 5.2 at 0.02 and 4.8
                    // at 0.03, so it is halfway, at 0.025. The equality test avoids dividing by
                    // zero on a flat stretch.
                    p = a == b ? pix_linear[k] : pix_linear[k] + (a - level) / (a - b) * 0.01;
                    break;
                }
            }
            db_linear[i] = round6(p);
        }
    }
};

const FaderTables &fader()
{
    // Built on the first call; C++ guarantees that this happens once, even with several threads
    // calling.
    static const FaderTables t;
    return t;
}

}  // namespace

double vellutils_gain_linear_to_db(double x)
{
    const FaderTables &t = fader();
    // Turns the linear value over to match the table: 1 becomes position 0 at +6 dB, and 0 becomes
    // position 1 at -70 dB. Values outside 0 to 1 are clipped.
    const double p = clamp01(1 - x);
    int found = 0;
    // Takes the last point not beyond the position, without interpolation: 0.5 gives point 50 and
    // -14 dB. Point 0 always qualifies, so found is a valid index.
    for (int k = 0; k <= 100; ++k)
        if (t.pix_linear[k] <= p) found = k;
    return t.pix_db[found];
}

double vellutils_gain_db_to_linear(double db)
{
    const FaderTables &t = fader();
    // Dealt with before the clamp, which would let NaN through; it counts as the floor and gives
    // 0.
    if (std::isnan(db)) db = -70;
    db = std::clamp(db, -70.0, 6.0);
    // Rounds down to a whole decibel: 5.5 uses the entry for 5 and returns 1 - 0.025 = 0.975.
    // After the clamp the first entry always qualifies.
    int found = 0;
    for (int i = 0; i < 77; ++i)
        if (t.db_db[i] <= db) found = i;
    return 1 - t.db_linear[found];
}
