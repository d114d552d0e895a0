// Watchpoints on patch cords: numbering, the recorder, console output and the
// history ring. The recorder runs on whichever thread sends through the watched
// outlet, so the record it writes is guarded by the watchpoint's own lock, and what
// it tells the cord and the window is handed to the main thread when it runs elsewhere.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "editor/console/console.h"
#include "editor/texteditor/jed.h"
#include "editor/toolwindows/wiretap_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchline.h"
#include "ruv/mainthread.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// The step through void (*)(void) is the usual way to convert between unlike function pointer
// types without a compiler warning. It checks nothing, so the signature must match what the caller
// of the method passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Counted in atoms, not messages: a list of three numbers uses three places, and "set 5" uses two,
// one for the selector and one for the argument.
constexpr long kHistoryCapacity = 2048;
constexpr long kMaxId = 1000;

ruvclass *s_wiretap_class = nullptr;
ruvclass *s_history_class = nullptr;
// Every watchpoint in number order (not owned); number n is in use while entry n-1 is set.
std::vector<t_wiretap *> s_wiretap_list;
// One byte for each number, nonzero while taken. wiretap_newid sets it and wiretap_free clears it,
// so a freed number can be given out again.
unsigned char s_wiretap_ids[kMaxId];

// Symbols are compared by pointer, so they are looked up once and kept. The initialiser in syms()
// is positional: a field added here needs its entry at the same place there.
struct Syms {
    symbol *bang, *s_int, *s_float, *list, *empty, *dictionary, *lastmessage, *monitor, *nobox, *settext,
        *utf8, *title;
};
Syms &syms()
{
    // Built on the first call, which wiretap_initclass makes before any watchpoint exists, so the
    // recorder finds the symbols ready.
    static Syms s{S("bang"),        S("int"),     S("float"), S("list"),    S(""),      S("dictionary"),
                  S("lastmessage"), S("monitor"), S("nobox"), S("settext"), S("utf-8"), S("title")};
    return s;
}

// Null for anything that isn't a live history object. The history functions go through this, which
// is why they accept null or a foreign object and then do nothing or return zero.
t_history *as_history(object *x)
{
    return x && !object_isnogood(x) && object_class(x) == s_history_class ? reinterpret_cast<t_history *>(x)
                                                                          : nullptr;
}

// Grants the requested number if it is in range and free, otherwise the lowest free one: asking
// for 7 while 1, 2 and 7 are taken gives 3. When all are taken the result is 0, which wiretap_free
// knows not to release.
long wiretap_newid(long requested)
{
    if (requested >= 1 && requested <= kMaxId && !s_wiretap_ids[requested - 1]) {
        s_wiretap_ids[requested - 1] = 1;
        return requested;
    }
    for (long n = 1; n <= kMaxId; ++n)
        if (!s_wiretap_ids[n - 1]) {
            s_wiretap_ids[n - 1] = 1;
            return n;
        }
    return 0;
}

void list_insert(t_wiretap *x)
{
    // Inserts before the first entry with a higher number, so 3 goes between 2 and 5. The list
    // must stay sorted this way because wiretap_nth reads it by position.
    auto at = std::find_if(s_wiretap_list.begin(), s_wiretap_list.end(),
                           [x](const t_wiretap *w) { return w->id > x->id; });
    s_wiretap_list.insert(at, x);
}

// What the recorder told on another thread, told again on the main thread.
void notify_lastmessage(t_wiretap *x, object *)
{
    // Sets no value: set_lastmessage ignores its arguments, and the set serves only to announce
    // that the record has changed.
    object_attr_setvalueof(x, syms().lastmessage, 0, nullptr);
}

// ---- the history ring ---------------------------------------------------------------

void history_append(t_history *h, const atom *a)
{
    // While the ring fills, start stays 0 and count is the next free place. Once count reaches
    // capacity, the oldest atom, at start, is overwritten and start moves on by one, wrapping to
    // 0. With a capacity of 4 holding a b c d, adding e gives e b c d with start 1, read in order
    // as b c d e.
    if (h->start + h->count < h->capacity) {
        h->atoms[h->count++] = *a;
    } else {
        h->atoms[h->start] = *a;
        if (++h->start >= h->capacity) h->start = 0;
    }
}

// The text of atoms [from, from + n) of the ring array.
std::string atoms_text(atom *atoms, long n, long flags)
{
    if (n <= 0) return {};
    // A zero size and a null pointer make atom_gettext allocate the text, so it is copied into the
    // string and released here.
    long size = 0;
    char *text = nullptr;
    atom_gettext(n, atoms, &size, &text, flags);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

void copy_bounded(const std::string &s, long size, char *text)
{
    if (!text || size <= 0) return;
    // One byte is kept for the terminator: with size 5, "abcdef" becomes "abcd". Nothing is
    // written when there is no room even for that.
    const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

// ---- posting ---------------------------------------------------------------------

std::string argument_text(symbol *selector, long count, atom *atoms)
{
    if (count <= 0 || !atoms) return {};
    // A dictionary message carries only a name, so the contents registered under that name are
    // printed instead. The retain made by the lookup is paired with the release below, after the
    // text has been copied.
    if (count == 1 && selector == syms().dictionary && atoms[0].type == atomtype_sym &&
        atoms[0].value.v_sym) {
        if (dictionary *d = dictobj_findregistered_retain(atoms[0].value.v_sym)) {
            char *text = nullptr;
            dictionary_stringify(d, &text);
            std::string out = text ? text : "";
            if (text) sysmem_freeptr(text);
            dictobj_release(d);
            return out;
        }
        // No dictionary of that name: its name stands for it.
    }
    return atoms_text(atoms, count, ATOM_GETTEXT_SYM_NO_QUOTE);
}

void wiretap_post(t_wiretap *x, symbol *selector, long count, atom *atoms)
{
    const Syms &s = syms();
    const std::string args = argument_text(selector, count, atoms);
    // Plain int, float and list messages, and those without a selector, are recognisable from
    // their values, so their selector's name isn't passed on. Others, such as bang, give theirs.
    const char *seltext = (!selector || selector == s.s_int || selector == s.s_float || selector == s.list ||
                           selector == s.empty)
                              ? ""
                              : selector->name;
    const char *to = str_tr("to");
    const char *dst = x->dst && !object_isnogood(x->dst) ? object_classname(x->dst)->name : "";
    // The 16 spare bytes cover the five fixed characters of the format and the terminator, so the
    // line is never cut, however long the arguments are.
    const size_t size = std::strlen(to) + std::strlen(dst) + std::strlen(seltext) + args.size() + 16;
    std::vector<char> text(size);
    std::snprintf(text.data(), size, "(%s %s) %s %s", to, dst, seltext, args.c_str());
    object_poststring(reinterpret_cast<object *>(x), 4, 7, text.data());
}

// ---- attributes and methods ------------------------------------------------------

ruv_err get_lastmessage(t_wiretap *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // The recorder may free or replace the record on another thread, so both the test and the copy
    // are made under the lock.
    std::lock_guard<std::mutex> lock(*x->lock);
    if (x->lastcount <= 0 || !x->last) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(x->lastcount, ac, av, &alloc)) return e;
    *ac = std::min(*ac, x->lastcount);
    // The count was first limited to the smaller of the caller's room and the record's length, so
    // neither array is overrun.
    std::memcpy(*av, x->last, static_cast<size_t>(*ac) * sizeof(atom));
    return RUV_ERR_NONE;
}

// Accepts and ignores any value. The recorder and notify_lastmessage set this attribute with no
// atoms just to send out the change; the record itself is written only by wiretap_monitor.
ruv_err set_lastmessage(t_wiretap *, void *, long, atom *)
{
    return RUV_ERR_NONE;
}

ruv_err wiretap_attr_setflags(t_wiretap *x, void *, long ac, atom *av)
{
    // Goes through wiretap_setflags rather than storing the field, so that the outlet and the cord
    // learn of the change too. A call without a value changes nothing.
    if (ac > 0 && av) wiretap_setflags(reinterpret_cast<object *>(x), static_cast<long>(atom_getlong(av)));
    return RUV_ERR_NONE;
}

// Gives back the number, the list entry and everything the watchpoint owns: notifier, record,
// history and lock. The outlet, source, destination, cord and patcher are only referred to and are
// left alone. Detaching the recorder from the outlet is wiretap_remove's part.
void wiretap_free(t_wiretap *x)
{
    if (x->id >= 1 && x->id <= kMaxId) s_wiretap_ids[x->id - 1] = 0;
    if (x->notifier) {
        // The notifier carries x as its argument, so it goes before the fields it could lead to.
        object_free(x->notifier);
        x->notifier = nullptr;
    }
    if (x->last) sysmem_freeptr(x->last);
    x->last = nullptr;
    x->lastcount = 0;
    auto at = std::find(s_wiretap_list.begin(), s_wiretap_list.end(), x);
    if (at != s_wiretap_list.end()) s_wiretap_list.erase(at);
    if (x->history) object_free(x->history);
    x->history = nullptr;
    if (x->lock) {
        // The mutex was built by placement new in sysmem memory, so its destructor is called by
        // hand before the memory is released.
        x->lock->~mutex();
        sysmem_freeptr(x->lock);
        x->lock = nullptr;
    }
    // Tracing is switched off with the last watchpoint, after this one has left the list.
    if (s_wiretap_list.empty()) trace_enable(0);
}

// Makes an empty ring, falling back on 2048 atoms when the capacity is zero or negative. The class
// is set up on demand, so a history can be made before any watchpoint.
t_history *history_make(long capacity)
{
    if (!s_history_class) wiretap_initclass();
    auto *h = static_cast<t_history *>(object_alloc(s_history_class));
    if (!h) return nullptr;
    h->capacity = capacity > 0 ? capacity : kHistoryCapacity;
    h->start = 0;
    h->count = 0;
    h->atoms = static_cast<atom *>(sysmem_newptrclear(sizeof(atom) * static_cast<size_t>(h->capacity)));
    if (!h->atoms) {
        // Freeing the object runs history_freemethod, which allows for the missing array.
        object_free(h);
        return nullptr;
    }
    return h;
}

void history_freemethod(t_history *h)
{
    if (h->atoms) sysmem_freeptr(h->atoms);
    h->atoms = nullptr;
}

void make_classes()
{
    // There is no constructor here: watchpoints are allocated and filled in by wiretap_new, which
    // needs more than a creation message could carry. History objects do have one, taking the
    // capacity.
    ruvclass *c = class_new("wiretap", nullptr, M(wiretap_free), sizeof(t_wiretap), nullptr, 0, 0);
    if (!c) return;
    class_addmethod(c, M(wiretap_monitor), "monitor", atomtype_cant, 0);
    class_addmethod(c, M(wiretap_remove), "remove", atomtype_cant, 0);
    class_addmethod(c, M(wiretap_info), "info", atomtype_cant, 0);
    constexpr long nouser = ATTR_FLAG_USER_NOSET;
    // The value comes from a getter and has no field offset, because reading it needs the lock and
    // its length varies.
    class_addattr(
        c, attr_offset_new("lastmessage", S("atom"), nouser, M(get_lastmessage), M(set_lastmessage), 0));
    class_addattr(c, attr_offset_new("id", S("long"), nouser | ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_wiretap, id)));
    class_addattr(c, attr_offset_new("flags", S("int32"), nouser, nullptr, M(wiretap_attr_setflags),
                                     offsetof(t_wiretap, flags)));
    class_register(syms().nobox, c);
    // Set only after registration. Until then wiretap_cast returns null for every object and
    // wiretap_initclass will try again.
    s_wiretap_class = c;

    ruvclass *h = class_new("history", M(history_new), M(history_freemethod), sizeof(t_history), nullptr,
                            atomtype_long, 0);
    if (!h) return;
    class_register(syms().nobox, h);
    s_history_class = h;
}

}  // namespace

// The class test makes the cast valid, so the functions built on this can be handed any object or
// null and answer with zero, null or no action.
t_wiretap *wiretap_cast(object *x)
{
    return x && !object_isnogood(x) && s_wiretap_class && object_class(x) == s_wiretap_class
               ? reinterpret_cast<t_wiretap *>(x)
               : nullptr;
}

const std::vector<t_wiretap *> &wiretap_list()
{
    return s_wiretap_list;
}

void wiretap_initclass(void)
{
    // Later calls must stop here, because the lines below empty the list and mark every number
    // free, which would lose existing watchpoints.
    if (s_wiretap_class) return;
    syms();
    make_classes();
    s_wiretap_list.clear();
    std::memset(s_wiretap_ids, 0, sizeof s_wiretap_ids);
    tapwindow_initclasses();
}

// Makes a watchpoint and attaches its recorder to the outlet. The requested id is only a wish, as
// wiretap_newid may choose another. Null comes back if the class, the object or the lock can't be
// made.
object *wiretap_new(outlet *o, object *src, object *dst, void *receiver, object *patcher, object *cord,
                    long id, long flags)
{
    wiretap_initclass();
    if (!s_wiretap_class) return nullptr;
    auto *x = static_cast<t_wiretap *>(object_alloc(s_wiretap_class));
    if (!x) return nullptr;
    void *room = sysmem_newptr(sizeof(std::mutex));
    if (!room) {
        object_free(x);
        return nullptr;
    }
    // The lock is kept as a pointer in the object, so it must be constructed explicitly in its own
    // memory.
    x->lock = new (room) std::mutex;
    x->id = wiretap_newid(id);
    x->o = o;
    x->patcher = patcher;
    x->src = src;
    x->dst = dst;
    x->cord = cord;
    x->receiver = receiver;
    // The class name is taken now, so it can still be shown once the source object has gone.
    x->senderclass = src && !object_isnogood(src) ? object_classname(src) : syms().empty;
    x->lastcount = 0;
    x->last = nullptr;
    x->msgcount = 0;
    x->historyon = 1;
    x->history = reinterpret_cast<object *>(history_make(kHistoryCapacity));
    x->notifier = sysqelem_new(x, M(notify_lastmessage), nullptr, nullptr);
    x->flags = static_cast<int32_t>(flags);
    // Attached only after the lock, record, history and notifier are in place: from here on the
    // recorder may run at once on another thread. The traced flag is added for the outlet alone
    // and isn't stored in x->flags.
    if (o)
        outlet_addmonitor(o, reinterpret_cast<object *>(x), receiver, syms().monitor,
                          flags | DLL_FLAG_TRACED);
    object_register(syms().nobox, symbol_unique(), x);
    // The number must be set by now, since it decides the place in the list. The viewer is told
    // last, when the watchpoint is registered and can be found.
    list_insert(x);
    tapviewer_addwiretap(reinterpret_cast<object *>(x), nullptr);
    return reinterpret_cast<object *>(x);
}

// Only detaches the recorder, using the same receiver, method name and traced flag it was attached
// with. The number, list entry and memory are released by wiretap_free.
void wiretap_remove(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    if (!x || !x->o) return;
    outlet_removemonitor(x->o, x->receiver, syms().monitor, x->flags | DLL_FLAG_TRACED);
}

void wiretap_setflags(object *w, long flags)
{
    t_wiretap *x = wiretap_cast(w);
    if (!x) return;
    if (x->o) outlet_addmonitor(x->o, w, x->receiver, syms().monitor, flags | DLL_FLAG_TRACED);
    // The recorder reads the flags on its own thread without taking the lock, so both sides use
    // atomic access. Relaxed order is enough because no other data depends on the value.
    std::atomic_ref<int32_t>(x->flags).store(static_cast<int32_t>(flags), std::memory_order_relaxed);
    if (x->cord && !object_isnogood(x->cord)) jpatchline_notifychanged(x->cord);
}

// Sorts the message into a kind, stores it as the last message and in the history under the lock,
// then announces it and prints it if asked. The announcement and the printing come after the lock
// is released, because get_lastmessage takes the same lock and std::mutex can't be locked twice by
// one thread.
void wiretap_monitor(object *w, symbol *selector, long count, atom *atoms)
{
    if (!outlet_trace_get()) return;
    auto *x = reinterpret_cast<t_wiretap *>(w);
    const Syms &s = syms();
    // A list counts as List only if it begins with a number; one that begins with a symbol is
    // Anything and keeps its selector. An int or float message without arguments also ends up as
    // Anything.
    enum { Bang, Int, Float, List, Anything } kind = Anything;
    if (selector == s.bang)
        kind = Bang;
    else if (selector == s.s_int && count > 0 && atoms)
        kind = Int;
    else if (selector == s.s_float && count > 0 && atoms)
        kind = Float;
    else if ((selector == s.list || selector == s.empty || !selector) && count > 0 && atoms &&
             (atoms[0].type == atomtype_long || atoms[0].type == atomtype_float))
        kind = List;
    // Int, Float and List already require atoms, so this affects only the other two kinds and
    // keeps the copy below from reading a missing array.
    if (count < 0 || (count > 0 && !atoms)) count = 0;
    // For 1 2 3 as a list this is 3, for "set 5" it is 2, the selector included, and for a bang or
    // a single number it is 1.
    const long needed = kind == List ? count : kind == Anything ? count + 1 : 1;
    {
        std::lock_guard<std::mutex> lock(*x->lock);
        // The array is reused while the length stays the same, so a steady stream of single
        // numbers allocates once. If allocation fails, lastcount becomes 0: the message is still
        // counted, but neither recorded nor added to the history.
        if (x->lastcount != needed || !x->last) {
            if (x->last) sysmem_freeptr(x->last);
            x->last = static_cast<atom *>(sysmem_newptr(sizeof(atom) * static_cast<size_t>(needed)));
            x->lastcount = x->last ? needed : 0;
        }
        if (x->last) {
            switch (kind) {
                case Bang:
                    atom_setsym(x->last, s.bang);
                    break;
                case Int:
                    atom_setlong(x->last, atom_getlong(atoms));
                    break;
                case Float:
                    atom_setfloat(x->last, atom_getfloat(atoms));
                    break;
                case List:
                    std::memcpy(x->last, atoms, sizeof(atom) * static_cast<size_t>(count));
                    break;
                case Anything:
                    atom_setsym(x->last, selector ? selector : s.empty);
                    if (count) std::memcpy(x->last + 1, atoms, sizeof(atom) * static_cast<size_t>(count));
                    break;
            }
        }
        ++x->msgcount;
        if (x->historyon && x->history)
            for (long i = 0; i < x->lastcount; ++i)
                history_append(reinterpret_cast<t_history *>(x->history), x->last + i);
    }
    // The cord, its views and the window's row belong to the main thread.
    if (systhread_ismainthread())
        object_attr_setvalueof(x, s.lastmessage, 0, nullptr);
    else if (x->notifier)
        sysqelem_set(x->notifier);
    // Printing works from the arguments of this call, not from x->last, which another thread may
    // replace once the lock is released.
    if (std::atomic_ref<int32_t>(x->flags).load(std::memory_order_relaxed) & WIRETAP_FLAG_PRINT) {
        switch (kind) {
            case Bang:
                wiretap_post(x, s.bang, 0, nullptr);
                break;
            case Int: {
                atom a;
                atom_setlong(&a, atom_getlong(atoms));
                wiretap_post(x, s.s_int, 1, &a);
                break;
            }
            case Float: {
                atom a;
                atom_setfloat(&a, atom_getfloat(atoms));
                wiretap_post(x, s.s_float, 1, &a);
                break;
            }
            default:
                wiretap_post(x, selector, count, atoms);
                break;
        }
    }
}

// Either output may be null. For anything that isn't a watchpoint the source is null and the
// number 0.
void wiretap_info(object *w, object **src, long *id)
{
    t_wiretap *x = wiretap_cast(w);
    if (src) *src = x ? x->src : nullptr;
    if (id) *id = x ? x->id : 0;
}

long wiretap_count(void)
{
    return static_cast<long>(s_wiretap_list.size());
}

// Cords aren't owned and may have been freed, so each is tested before it is told to redraw.
void wiretap_redraw(void)
{
    for (t_wiretap *x : s_wiretap_list)
        if (x->cord && !object_isnogood(x->cord)) jpatchline_notifychanged(x->cord);
    tapcontroller_redraw();
}

// Takes a position counted from 0, not a watchpoint's number: with numbers 1 and 5 in use,
// position 1 is number 5. Positions shift when a watchpoint is made or freed.
object *wiretap_nth(long n)
{
    if (n < 0 || n >= static_cast<long>(s_wiretap_list.size())) return nullptr;
    return reinterpret_cast<object *>(s_wiretap_list[static_cast<size_t>(n)]);
}

long wiretap_getcount(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    if (!x) return 0;
    // The count is raised by the recorder under this lock, possibly on another thread.
    std::lock_guard<std::mutex> lock(*x->lock);
    return x->msgcount;
}

void wiretap_resetcount(object *w)
{
    if (t_wiretap *x = wiretap_cast(w)) {
        std::lock_guard<std::mutex> lock(*x->lock);
        x->msgcount = 0;
    }
}

long wiretap_gethistoryon(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    return x ? x->historyon : 0;
}

// Turning the history off stops new atoms from being added but keeps those already there;
// wiretap_clearhistory empties it. The lock is taken because the recorder tests this field while
// holding it.
void wiretap_sethistoryon(object *w, long on)
{
    if (t_wiretap *x = wiretap_cast(w)) {
        std::lock_guard<std::mutex> lock(*x->lock);
        x->historyon = on ? 1 : 0;
    }
}

// The ring still belongs to the watchpoint and is freed with it. The history functions take no
// lock themselves, so while messages may arrive use wiretap_historytext, wiretap_historycount or
// wiretap_clearhistory, which do.
object *wiretap_gethistory(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    return x ? x->history : nullptr;
}

object *wiretap_getcord(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    return x ? x->cord : nullptr;
}

object *wiretap_getpatcher(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    return x ? x->patcher : nullptr;
}

symbol *wiretap_getsenderclass(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    return x ? x->senderclass : syms().empty;
}

void wiretap_historytext(object *w, long n, long size, char *text)
{
    // Cleared before the watchpoint is checked, so the caller has a terminated string even when w
    // isn't one.
    if (text && size > 0) *text = 0;
    t_wiretap *x = wiretap_cast(w);
    if (!x) return;
    std::lock_guard<std::mutex> lock(*x->lock);
    history_textrecent(x->history, n, size, text);
}

long wiretap_historycount(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    if (!x) return 0;
    std::lock_guard<std::mutex> lock(*x->lock);
    return history_getcount(x->history);
}

void wiretap_clearhistory(object *w)
{
    if (t_wiretap *x = wiretap_cast(w)) {
        std::lock_guard<std::mutex> lock(*x->lock);
        history_clear(x->history);
    }
}

void wiretap_openhistory(object *w)
{
    t_wiretap *x = wiretap_cast(w);
    if (!x || !x->history) return;
    // A copy taken under the lock: the window opens outside it.
    object *copy = nullptr;
    {
        std::lock_guard<std::mutex> lock(*x->lock);
        auto *h = as_history(x->history);
        if (!h || h->count == 0) return;
        // The same capacity is needed for the whole array to be copied as it lies and for start
        // and count to keep their meaning.
        t_history *c = history_make(h->capacity);
        if (!c) return;
        std::memcpy(c->atoms, h->atoms, sizeof(atom) * static_cast<size_t>(h->capacity));
        c->start = h->start;
        c->count = h->count;
        copy = reinterpret_cast<object *>(c);
    }
    history_open(copy, x->senderclass);
    // The copy is needed only while history_open turns it into text.
    object_free(copy);
}

// ---- history -----------------------------------------------------------------------

object *history_new(long capacity)
{
    return reinterpret_cast<object *>(history_make(capacity));
}

// Frees the object only if it is a live history, so null or a foreign object is left alone.
void history_free(object *x)
{
    if (as_history(x)) object_free(x);
}

void history_appendatom(object *x, const atom *a)
{
    if (t_history *h = as_history(x); h && a) history_append(h, a);
}

// Gives the atoms before the newest one, latest first. n of 0 means 3, more than 16 is cut to 16,
// and a negative n gives no atoms.
void history_textrecent(object *x, long n, long size, char *text)
{
    if (text && size > 0) *text = 0;
    t_history *h = as_history(x);
    if (!h || !text || size <= 0) return;
    if (n == 0) n = 3;
    n = std::min(n, 16L);
    if (n <= 0 || h->count <= 1) return;
    const long k = std::min(n, h->count - 1);
    atom picked[16];
    for (long j = 0; j < k; ++j) {
        // Position 0 is the oldest atom and count - 1 the newest, which is skipped. With count 5
        // and n 3 this picks 3, 2 and 1; adding start and taking the remainder by capacity turns
        // each into an array index.
        const long logical = h->count - 2 - j;
        picked[j] = h->atoms[(h->start + logical) % h->capacity];
    }
    copy_bounded(atoms_text(picked, k, 1), size, text);
}

void history_totext_count(object *x, long n, long flags, long *size, char **text)
{
    t_history *h = as_history(x);
    if (!h || !size || !text) return;
    std::string all;
    if (h->start + n < h->capacity) {
        all = atoms_text(h->atoms, std::min(n, h->count), flags + 1);
    } else {
        // In a full ring the oldest atoms run from start to the end of the array and the newer
        // ones from 0 up to start, so the two pieces are joined in that order. With start 0 the
        // second piece has no atoms and no space is added.
        all = atoms_text(h->atoms + h->start, h->capacity - h->start, flags + 1);
        const std::string head = atoms_text(h->atoms, h->start, flags + 1);
        if (!head.empty()) all += " " + head;
    }
    // With a zero size or a null pointer the text is allocated here, and the caller must release
    // it with sysmem_freeptr. Otherwise it goes into the caller's buffer and is cut to fit.
    if (*size == 0 || !*text) {
        *text = static_cast<char *>(sysmem_newptr(all.size() + 1));
        if (!*text) {
            *size = 0;
            return;
        }
        *size = static_cast<long>(all.size()) + 1;
    }
    copy_bounded(all, *size, *text);
}

void history_open(object *x, symbol *title)
{
    t_history *h = as_history(x);
    if (!h) return;
    long size = 0;
    char *text = nullptr;
    // Zero size and null text ask for an allocated buffer, so a long history isn't cut. It is
    // released at the end whether or not an editor was opened.
    history_totext_count(x, h->count, 0, &size, &text);
    if (text && *text) {
        if (t_jed *ed = jed_new(nullptr, 0)) {
            object_method(ed, syms().settext, text, syms().utf8);
            char buf[256];
            std::snprintf(buf, sizeof buf, "%s (%s)", str_tr("Wiretap History"),
                          title && title->name ? title->name : "");
            object_attr_setsym(ed, syms().title, gensym(buf));
        }
    }
    if (text) sysmem_freeptr(text);
}

long history_getcount(object *x)
{
    t_history *h = as_history(x);
    return h ? h->count : 0;
}

long history_getstart(object *x)
{
    t_history *h = as_history(x);
    return h ? h->start : 0;
}

// Only the indices are reset. The array stays allocated and its old atoms are overwritten as new
// ones arrive.
void history_clear(object *x)
{
    if (t_history *h = as_history(x)) {
        h->start = 0;
        h->count = 0;
    }
}

namespace {

// A cord makes, removes and changes its watchpoint through the patcher model's hooks.
[[maybe_unused]] const bool g_cord_hooks_installed = [] {
    // Runs during static initialisation, before main. The constant exists only so that its
    // initialiser runs; its value carries no information.
    PatcherHooks &hooks = patcher_hooks();
    hooks.wiretap_new = wiretap_new;
    hooks.wiretap_remove = wiretap_remove;
    hooks.wiretap_setflags = wiretap_setflags;
    return true;
}();

}  // namespace
