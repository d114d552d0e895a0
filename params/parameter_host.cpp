// The host's side of the parameter hub: what a host device asks by index and by
// name, the automation records the hub writes to the host's automation output for
// changes the user makes (with gesture marks), the host device's state and the
// parameters' automation states, which parameter has the focus, clicks on boxes,
// and switching mapping-learn mode on every box.
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

// Answers a host's questions about parameters and reports user changes back to it, through
// functions the hub class reaches by message name. Index queries look a parameter up in the hub's
// current set; queries by name search the same set and gather it first if it has not been counted.
// Changes travel the other way as fixed 40-byte records written to the host's automation output,
// with gesture marks sharing that path. The hub also holds the selected parameter, and a new focus
// clears the old one before the host device hears of it.
struct HubTexts {
    std::vector<std::string> texts;
    // Points into the strings of texts, so it is filled only once texts is complete and goes stale
    // when texts is cleared.
    std::vector<const char *> pointers;
};

namespace {

// Stands in the index field of a record in place of a parameter's index; the value then tells the
// start of a gesture (1) from its end (0).
constexpr int64_t kGestureIndex = 999999;

// What the host's automation output takes, little-endian whatever the machine.
struct AutomationRecord {
    int64_t time;
    int64_t index;
    float value;
    // Named so that the gap before the 8-byte reserved fields is a real member, which make_record
    // zeroes with the rest.
    uint32_t padding;
    int64_t reserved[2];
};
// The record is handed over as raw memory, so its layout is part of the contract: 8 + 8 + 4 + 4 +
// 16 = 40 bytes. A reordered or widened field stops the build here.
static_assert(sizeof(AutomationRecord) == 40);
static_assert(offsetof(AutomationRecord, time) == 0);
static_assert(offsetof(AutomationRecord, index) == 8);
static_assert(offsetof(AutomationRecord, value) == 16);
static_assert(offsetof(AutomationRecord, reserved) == 24);

template <class T>
T little(T v)
{
    // On a little-endian machine this branch is discarded and the value passes through unchanged.
    // On a big-endian one the bytes are mirrored from both ends: for four bytes 01 02 03 04, two
    // swaps give 04 03 02 01.
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}

AutomationRecord make_record(int64_t time, int64_t index, float value)
{
    // Value initialisation zeroes padding and reserved, so no leftover stack bytes reach the
    // output.
    AutomationRecord r{};
    r.time = little(time);
    r.index = little(index);
    uint32_t bits = 0;
    // The float is swapped as an integer bit pattern. A byte-swapped pattern carried in a float
    // variable could be an invalid number that the processor alters on a copy.
    std::memcpy(&bits, &value, sizeof bits);
    bits = little(bits);
    std::memcpy(&r.value, &bits, sizeof bits);
    return r;
}

// Writes one record, or returns -1 if there is no plug-in interface, no automation output or no
// room. The index is written as given, so a caller that passes a parameter's index must have
// checked it.
long write_param_automation(Hub *h, int64_t index, float value)
{
    if (!h->pluginterface) return -1;
    auto *output = static_cast<object *>(object_method(h->pluginterface, gensym("automationoutput")));
    if (!output) return -1;
    auto *buffer = static_cast<object *>(object_method(h->pluginterface, gensym("audiobuffer")));
    // Stays 0 when the interface has no audio buffer to ask for the scheduler time; the record is
    // still written.
    int64_t time = 0;
    if (buffer) object_method(buffer, gensym("server_getschedtime"), &time);
    AutomationRecord record = make_record(time, index, value);
    // A zero result from "write" is taken as a full buffer: the change is dropped with a console
    // message and is not tried again here.
    if (!object_method(output, gensym("write"), 1L, 1L, &record)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

bool in_vell(Hub *h)
{
    object *device = nullptr;
    object_parameter_getplugdevice(O(h), &device);
    return device_is_vell(device);
}

// ---- index queries ----

ParamObject *indexed(Hub *h, long index)
{
    // Shared lookup of the index queries. It yields null for a negative index, for a hub with no
    // current set and for an entry that is no longer a parameter, and the callers turn that into a
    // neutral output value.
    HubSet *s = h->sets->current();
    if (!s || index < 0) return nullptr;
    ParamObject *p = s->at(index);
    return p && is_param(O(p)) ? p : nullptr;
}

long getparamname(Hub *h, long index, const char **out)
{
    ParamObject *p = indexed(h, index);
    // The pointer is the symbol's own text, not a copy for the caller to free. The output is
    // written on failure too, so a host that ignores the result still reads an empty string.
    if (out) *out = p ? p->longname->name : "";
    return p ? 0 : -1;
}

long getparamshortname(Hub *h, long index, const char **out)
{
    ParamObject *p = indexed(h, index);
    if (out) *out = p ? p->shortname->name : "";
    return p ? 0 : -1;
}

long getparamtype(Hub *h, long index, long *out)
{
    ParamObject *p = indexed(h, index);
    if (out) *out = p ? p->type : -1;
    return p ? 0 : -1;
}

long give_range(ParamObject *p, float *lo, float *hi, double a, double b)
{
    // The caller works out a and b before this call, so it must itself guard against a null p;
    // here p only decides between the range and a pair of zeros.
    if (lo) *lo = p ? static_cast<float>(a) : 0;
    if (hi) *hi = p ? static_cast<float>(b) : 0;
    return p ? 0 : -1;
}

long getparamvaluerange(Hub *h, long index, float *lo, float *hi)
{
    ParamObject *p = indexed(h, index);
    return give_range(p, lo, hi, p ? lo_of(p) : 0, p ? hi_of(p) : 0);
}

long getparammodmode(Hub *h, long index, long *out)
{
    ParamObject *p = indexed(h, index);
    // A float parameter reports its own mode, while an integer one reports only mode 4 and 0 for
    // the rest: modmode 2 on an integer gives 0, modmode 4 gives 4. Other types give 0, and a
    // missing parameter gives -1.
    long mode = 0;
    if (p && p->type == PARAM_TYPE_FLOAT)
        mode = p->modmode;
    else if (p && p->type == PARAM_TYPE_INT && p->modmode == 4)
        mode = 4;
    if (out) *out = p ? mode : -1;
    return p ? 0 : -1;
}

long getparammodrange(Hub *h, long index, float *lo, float *hi)
{
    ParamObject *p = indexed(h, index);
    return give_range(p, lo, hi, p ? p->modmin : 0, p ? p->modmax : 0);
}

long getparamdefault(Hub *h, long index, float *value, long *flag)
{
    ParamObject *p = indexed(h, index);
    if (value) *value = p ? static_cast<float>(param_object_real2linear(O(p), p->curval)) : 0;
    if (flag) *flag = p ? 1 : 0;
    return p ? 0 : -1;
}

long getparamcurrentvalue(Hub *h, long index, double *out)
{
    ParamObject *p = indexed(h, index);
    // curval is kept in real units and converted here, whereas getparamvalue hands out autoval as
    // it stands.
    if (out) *out = p ? param_object_real2linear(O(p), p->curval) : 0;
    return p ? 0 : -1;
}

long getparamvaluestring(Hub *h, long index, const char **out, double value)
{
    ParamObject *p = indexed(h, index);
    if (out) *out = "";
    if (!p || !p->owner) return -1;
    // The text is built in a buffer inside the parameter, so the pointer handed out is overwritten
    // by the next such query on the same parameter. Clearing the first byte makes an owner that
    // writes nothing yield an empty string.
    p->text[0] = 0;
    long err = 0;
    // An owner with its own "valuetostring" takes precedence and its result is not looked at; only
    // the built-in conversion can turn err into -1.
    if (method f = zgetfn(p->owner, gensym("valuetostring")))
        reinterpret_cast<long (*)(object *, char *, long, double)>(f)(p->owner, p->text, sizeof p->text,
                                                                      value);
    else
        err = param_object_parameter_valuetostring(O(p), p->text, sizeof p->text, value) == 0 ? 0 : -1;
    // Ends the text whatever the owner wrote, should it have filled the buffer to the last byte.
    p->text[sizeof p->text - 1] = 0;
    if (out) *out = p->text;
    return err;
}

long getstringparamvalue(Hub *h, long index, float *out, const char *text)
{
    ParamObject *p = indexed(h, index);
    if (out) *out = 0;
    if (!p || !p->owner || !text) return -1;
    double v = 0;
    // The owner's own conversion comes first here as well and counts as a success. If the built-in
    // one fails, the output keeps the 0 set above.
    if (method f = zgetfn(p->owner, gensym("stringtovalue")))
        reinterpret_cast<long (*)(object *, double *, const char *)>(f)(p->owner, &v, text);
    else if (param_object_parameter_stringtovalue(O(p), &v, text) != 0)
        return -1;
    if (out) *out = static_cast<float>(v);
    return 0;
}

long give_texts(Hub *h, ParamObject *p, atom *items, atom_long n, const char ***out, long *count)
{
    if (out) *out = nullptr;
    if (count) *count = 0;
    if (!p || p->type != PARAM_TYPE_ENUM) return -1;
    // Created on the first query and reused after that; hub_host_free deletes it. Names and icons
    // share it, so asking for the icons invalidates the pointers a names query gave.
    if (!h->enumtexts && !(h->enumtexts = new (std::nothrow) HubTexts())) return -1;
    HubTexts &t = *h->enumtexts;
    t.texts.clear();
    t.pointers.clear();
    for (atom_long i = 0; i < n && items; ++i) {
        if (atom_gettype(items + i) == atomtype_sym) {
            t.texts.emplace_back(atom_getsym(items + i)->name);
            continue;
        }
        char *text = nullptr;
        long size = 0;
        // Atoms that are not symbols are rendered to text in a block allocated for this call,
        // which is copied and then freed.
        atom_gettext(1, items + i, &size, &text, 0);
        t.texts.emplace_back(text ? text : "");
        sysmem_freeptr(text);
    }
    // A separate pass, because adding a string can make the vector move the earlier ones, and
    // pointers taken during the loop above would then dangle.
    for (const std::string &s : t.texts) t.pointers.push_back(s.c_str());
    if (out) *out = t.pointers.data();
    if (count) *count = static_cast<long>(t.pointers.size());
    return 0;
}

long getparamenumnames(Hub *h, long index, const char ***out, long *count)
{
    ParamObject *p = indexed(h, index);
    return give_texts(h, p, p ? p->enumv : nullptr, p ? p->enumcount : 0, out, count);
}

long getparamenumicons(Hub *h, long index, const char ***out, long *count)
{
    ParamObject *p = indexed(h, index);
    return give_texts(h, p, p ? p->icons : nullptr, p ? p->iconcount : 0, out, count);
}

long getparamvalue(Hub *h, long index, float *out)
{
    ParamObject *p = indexed(h, index);
    if (out) *out = p ? static_cast<float>(p->autoval) : 0;
    return p ? 0 : -1;
}

long paramautomationstate(Hub *h, long index, long bits, long on)
{
    // An index with no parameter is ignored, and the result is 0 either way. Only the given bits
    // change: state 5 with bits 2 switched on becomes 7, and with bits 4 switched off becomes 1.
    if (ParamObject *p = indexed(h, index))
        p->autostate =
            on ? (p->autostate | static_cast<int32_t>(bits)) : (p->autostate & ~static_cast<int32_t>(bits));
    return 0;
}

long assignment_changed(Hub *h, long index, long kind, const char *text)
{
    ParamObject *p = indexed(h, index);
    if (!p) return 0;
    symbol *s = text ? gensym(text) : syms().empty;
    // A kind outside 1 to 3 leaves attr null, so nothing is set; a null text stores the empty
    // symbol, which clears the assignment.
    const char *attr = kind == 1   ? "parameter_assignment_text_midi"
                       : kind == 2 ? "parameter_assignment_text_key"
                       : kind == 3 ? "parameter_assignment_text_macro"
                                   : nullptr;
    if (attr) object_attr_setsym(p, A(attr), s);
    return 0;
}

// ---- by name ----

ParamObject *by_name(Hub *h, symbol *name)
{
    HubSet *s = h->sets->current();
    // A negative count marks a set whose indexes have not been worked out, so the hub gathers and
    // swaps before it searches.
    if (!s || s->indexed_count < 0) {
        hub_gather(h, false);
        hub_swap(h);
        s = h->sets->current();
    }
    if (!s || !name) return nullptr;
    // Symbols are compared by pointer, and only indexed parameters are searched. Where two share a
    // long name, the one with the lower index wins.
    for (int64_t i = 0; i < s->indexed_count; ++i)
        if (ParamObject *p = s->at(i); p && is_param(O(p)) && p->longname == name) return p;
    return nullptr;
}

long setparamvaluebyname(Hub *h, symbol *name, double value)
{
    ParamObject *p = by_name(h, name);
    if (!p || !p->owner) return -1;
    return object_parameter_value_set(p->owner, PARAM_VALUE_SET_REAL, nullptr, &value, 1);
}

long getparamvaluebyname(Hub *h, symbol *name, double *out)
{
    ParamObject *p = by_name(h, name);
    if (!p || !p->owner) return -1;
    return object_parameter_value_get(p->owner, 0, 2, out);
}

long getparaminfobyname(Hub *h, symbol *name, long *count, atom **atoms)
{
    ParamObject *p = by_name(h, name);
    if (!p || !count || !atoms) return 0;
    char alloc = 0;
    // The six atoms are three name and value pairs, for example min 0. max 127. units followed by
    // the unit symbol. Fewer than six slots ends the call before anything is written.
    if (atom_alloc_array(6, count, atoms, &alloc) != RUV_ERR_NONE || !*atoms || *count < 6) return 0;
    atom *a = *atoms;
    atom_setsym(a, gensym("min"));
    atom_setfloat(a + 1, object_attr_getfloat(p, A("parameter_mmin")));
    atom_setsym(a + 2, gensym("max"));
    atom_setfloat(a + 3, object_attr_getfloat(p, A("parameter_mmax")));
    atom_setsym(a + 4, gensym("units"));
    atom_setsym(a + 5, p->units);
    return 0;
}

// ---- the host device ----

void send_deviceselected(Hub *h)
{
    if (!h->device) return;
    atom result{};
    object_method_typed(h->device, gensym("deviceselected"), 0, nullptr, &result);
}

long devicestate(Hub *h, long bits, long on)
{
    const uint32_t next =
        on ? (h->devicestate | static_cast<uint32_t>(bits)) : (h->devicestate & ~static_cast<uint32_t>(bits));
    // A call that changes no bit sends no notification.
    if (next == h->devicestate) return 0;
    h->devicestate = next;
    if (HubSet *s = h->sets->current())
        for (ParamObject *p : std::vector<ParamObject *>(s->list))
            if (is_param(O(p)))
                object_notify(p, syms().devicestatechanged, reinterpret_cast<void *>(uintptr_t(next)));
    return 0;
}

long getdevicestate(Hub *h)
{
    if (!h->device) return static_cast<long>(h->devicestate);
    atom result{};
    object_method_typed(h->device, syms().getdevicestate, 0, nullptr, &result);
    // The device's answer replaces the hub's copy only if it is an integer; otherwise the last
    // known state is returned. Unlike devicestate, this does not notify the parameters.
    if (atom_gettype(&result) == atomtype_long) h->devicestate = static_cast<uint32_t>(atom_getlong(&result));
    return static_cast<long>(h->devicestate);
}

void gather_automation_states(Hub *h, symbol *, long, atom *)
{
    HubSet *s = h->sets->current();
    if (!s || s->indexed.empty()) return;
    // Copied because the calls to the device below may lead to a new set while the loop runs.
    std::vector<ParamObject *> params(s->indexed.begin(), s->indexed.end());
    ParamObject *first = params[0];
    object *device = first && is_param(O(first)) ? plugdevice_of(first) : nullptr;
    if (!device) return;
    for (ParamObject *p : params) {
        if (!p || !is_param(O(p))) continue;
        atom result{};
        object_method_long(device, syms().getparameterstate, p->index, &result);
        // The device's reply may have come after the hub or this parameter went away, so both are
        // checked again before autostate is written.
        if (!is_hub(O(h)) || !is_param(O(p))) return;
        p->autostate =
            atom_gettype(&result) == atomtype_long ? static_cast<int32_t>(atom_getlong(&result)) : 0;
    }
}

void clear_selection(Hub *h)
{
    ParamObject *p = h->selected;
    // Cleared before the attribute is touched, so code that runs in response already finds nothing
    // selected. The old pointer is checked with is_param before its focus is read.
    h->selected = nullptr;
    if (p && is_param(O(p)) && p->focus) {
        p->focus = 0;
        object_attr_touch(p, A("parameter_focus"));
    }
}

void wantsfocus(Hub *h, ParamObject *p)
{
    // Runs before p is tested, so a null or dead parameter just removes the focus.
    clear_selection(h);
    if (!p || !is_param(O(p))) return;
    p->focus = 1;
    object_attr_touch(p, A("parameter_focus"));
    h->selected = p;
    if (!h->device) return;
    // A parameter without an index has nothing the host could focus on, so the device itself is
    // reported as selected.
    if (p->index == -1) {
        send_deviceselected(h);
    } else {
        atom result{};
        object_method_long(h->device, gensym("focus"), p->index, &result);
    }
}

void boxclicked(Hub *h, object *box)
{
    object *o = box && !object_isnogood(box) ? jbox_get_object(box) : nullptr;
    if (o) {
        ruvclass *c = object_class(o);
        const bool asks = zgetfn(o, gensym("focusgained")) != nullptr;
        // A user interface object that handles "focusgained" and has a parameter is left to deal
        // with the focus itself, so the selection stays. In the other cases it is cleared and the
        // device is reported as selected.
        if (asks && c && class_is_ui(c) && object_parameter_getparameter(o)) return;
        clear_selection(h);
        if (!asks)
            if (object *view = jpatcher_get_firstview(owner_patcher(o)))
                object_method(view, gensym("select"));
    } else {
        clear_selection(h);
    }
    send_deviceselected(h);
}

void gesture(Hub *h, float value)
{
    if (h->pluginterface && in_vell(h)) write_param_automation(h, kGestureIndex, value);
}

// A box with a face has the attribute itself; an object box's object may have it.
long set_learning(void *data, object *box)
{
    const long on = *static_cast<long *>(data);
    object *target = box && object_attr_get(box, gensym("learning")) ? box : nullptr;
    if (!target && box)
        if (object *o = jbox_get_object(box); o && o != box && object_attr_get(o, gensym("learning")))
            target = o;
    // Boxes where neither the box nor its object has the attribute are passed over.
    if (target) object_attr_setlong(target, gensym("learning"), on ? 1 : 0);
    return 0;
}

void enablemapping(Hub *h, long on)
{
    if (!h->patcher) return;
    object *stopped = nullptr;
    jpatcher_iterate(reinterpret_cast<jpatcher *>(h->patcher), set_learning, &on,
                     JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_BOXES, &stopped);
}

void setsr(Hub *h, double sr)
{
    h->sr = static_cast<float>(sr);
    // For example 48000 gives about 0.0208 ms per sample; a rate of 0 gives 0 instead of a
    // division by zero.
    h->ms_per_sample = sr != 0 ? 1000.0 / sr : 0;
}

}  // namespace

long param_hub_create_param_automation(Hub *h, ParamObject *p)
{
    // While a restore is being applied nothing is written, so restored values do not return to the
    // host as if the user had changed them.
    if (!h || !p || p->index < 0 || h->applying || !h->pluginterface) return -1;
    HubSet *s = h->sets->current();
    // The index is checked against the current set: with indexed_count 8, indexes 0 to 7 pass and
    // 8 is refused.
    if (!s || s->indexed.empty() || p->index >= s->indexed_count) return -1;
    return write_param_automation(h, p->index, static_cast<float>(p->autoval));
}

void hub_defer_automation_states(Hub *h)
{
    object_obex_needsqueuepurge_set(h, 1);
    // The device is asked later from the queue rather than inside the caller, which is why the
    // line above first marks the hub as having queued work to purge.
    defer_low(h, as_method(gather_automation_states), nullptr, 0, nullptr);
}

void hub_host_free(Hub *h)
{
    delete h->enumtexts;
    h->enumtexts = nullptr;
}

void hub_host_addmethods(ruvclass *c)
{
    struct Entry {
        method m;
        const char *name;
    };
    const Entry entries[] = {
        {as_method(getparamname), "getparamname"},
        {as_method(getparamshortname), "getparamshortname"},
        {as_method(getparamtype), "getparamtype"},
        {as_method(getparamvaluerange), "getparamvaluerange"},
        {as_method(getparammodmode), "getparammodmode"},
        {as_method(getparammodrange), "getparammodrange"},
        {as_method(getparamdefault), "getparamdefault"},
        {as_method(getparamcurrentvalue), "getparamcurrentvalue"},
        {as_method(getparamvaluestring), "getparamvaluestring"},
        {as_method(getparamenumnames), "getparamenumnames"},
        {as_method(getparamenumicons), "getparamenumicons"},
        {as_method(getstringparamvalue), "getstringparamvalue"},
        {as_method(getparamvalue), "getparamvalue"},
        {as_method(paramautomationstate), "paramautomationstate"},
        {as_method(assignment_changed), "assignment_changed"},
        {as_method(devicestate), "devicestate"},
        {as_method(getdevicestate), "getdevicestate"},
        {as_method(setparamvaluebyname), "setparamvaluebyname"},
        {as_method(getparamvaluebyname), "getparamvaluebyname"},
        {as_method(getparaminfobyname), "getparaminfobyname"},
        {as_method(clear_selection), "unselectdevice"},
        {as_method(wantsfocus), "wantsfocus"},
        {as_method(boxclicked), "boxclicked"},
        {as_method(+[](Hub *h) { gesture(h, 1.0f); }), "begingesture"},
        {as_method(+[](Hub *h) { gesture(h, 0.0f); }), "endgesture"},
        {as_method(enablemapping), "enablemapping"},
        {as_method(setsr), "setsr"},
    };
    // This table is what ties the functions to their message names. The unary plus on the two
    // gesture lambdas turns them into plain function pointers, as the entries need.
    for (const Entry &e : entries) class_addmethod(c, e.m, e.name, atomtype_cant, 0);
}

}  // namespace params

long param_hub_is_in_Vell(object *hub)
{
    // The type is checked before the cast, so an object that is not a hub yields 0.
    return params::is_hub(hub) && params::in_vell(reinterpret_cast<params::Hub *>(hub)) ? 1 : 0;
}
