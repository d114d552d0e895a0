// Obtrusive errors: errors an object asks its patcher to show in the message bar of
// the patcher's window instead of only in the console. The patcher keeps them in a
// list (no two with the same text); the window shows the first, and dismissing it
// tells the object that raised it. "ruv:" links are commands to the application; a
// patcher whose objects the message debugger is stopped in refuses to close.
#include <cstring>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// The dictionary keys and message names used here, looked up once. An entry is written and read
// through the same members, so a key can't differ between the two sides.
struct ObtrusiveSyms {
    symbol *object = gensym("object"), *owner = gensym("owner"), *param = gensym("param"),
           *message = gensym("message"), *linktext = gensym("linktext"), *hyperlink = gensym("hyperlink"),
           *dontshowid = gensym("dontshowid"), *obtrusiveerror = gensym("obtrusiveerror"),
           *errordismissed = gensym("errordismissed"), *vis = gensym("vis"), *ruv = gensym("ruv"),
           *jpatcher = gensym("jpatcher"), *patcher_key = gensym("#P");
};

const ObtrusiveSyms &syms()
{
    // Built at the first call and not at program load, so gensym does not run during static
    // initialisation.
    static const ObtrusiveSyms s;
    return s;
}

constexpr const char kCommandScheme[] = "ruv:";

// The first visible view with a window frame of its own, here or in the nearest
// ancestor that has one.
object *window_view(jpatcher *x)
{
    return jpatcher_getview(x, 7);
}

// Gives null when the view's patcher is missing or invalid, which raise takes as having nobody to
// pass the error to.
jpatcher *patcher_of_view(object *view)
{
    object *p = patcherview_get_patcher(view);
    return jpatcher_valid(p) ? reinterpret_cast<jpatcher *>(p) : nullptr;
}

dictionary *entry_at(jpatcher *x, long index)
{
    // Indices count from 0, the entry that the window shows.
    if (!x->obtrusiveerrors || index < 0) return nullptr;
    return static_cast<dictionary *>(linklist_getindex(x->obtrusiveerrors, index));
}

// A stored object or owner, only while it is still a live object.
object *live_object(dictionary *d, symbol *key)
{
    object *o = nullptr;
    // An entry can outlast the object it names, so a stored pointer is tested before anyone gets
    // to use it.
    if (dictionary_getobject(d, key, &o) != RUV_ERR_NONE || object_isnogood(o)) return nullptr;
    return o;
}

const char *entry_string(dictionary *d, symbol *key)
{
    const char *s = nullptr;
    return dictionary_getstring(d, key, &s) == RUV_ERR_NONE ? s : nullptr;
}

// Returns true if the error is in the list, newly or already, and false if no window can show it.
// The callers rely on false to send the text to the console instead, so an error is not lost.
bool raise(jpatcher *x, object *obj, const char *message, object *owner, long param, const char *linktext,
           const char *hyperlink, symbol *dontshowid)
{
    const ObtrusiveSyms &s = syms();
    if (!jpatcher_valid(x) || !message) return false;
    object *view = window_view(x);
    if (!view) return false;
    // The error belongs in the list of the patcher whose window shows it. A subpatcher displayed
    // inside its parent's window therefore hands it to the parent, and the entry is made there.
    if (jpatcher *shower = patcher_of_view(view); shower && shower != x)
        return raise(shower, obj, message, owner, param, linktext, hyperlink, dontshowid);
    if (!x->obtrusiveerrors) x->obtrusiveerrors = linklist_new();
    void *same = nullptr;
    linklist_findfirst(x->obtrusiveerrors, &same, reinterpret_cast<linklist_fn>(jpatcher_match_obstrusive_cb),
                       const_cast<char *>(message));
    // Only the text is compared. If two objects raise the same text, the first one's entry stands
    // for both, and the second call succeeds without a new entry or notification.
    if (same) return true;
    dictionary *d = dictionary_new();
    dictionary_appendobject_flags(d, s.object, obj, ELEMENT_KEEP);
    // Optional parts are stored only when given. The readers turn an absent key into null.
    if (owner) dictionary_appendobject_flags(d, s.owner, owner, ELEMENT_KEEP);
    dictionary_appendlong(d, s.param, param);
    dictionary_appendstring(d, s.message, message);
    if (linktext) dictionary_appendstring(d, s.linktext, linktext);
    if (hyperlink) dictionary_appendstring(d, s.hyperlink, hyperlink);
    if (dontshowid) dictionary_appendsym(d, s.dontshowid, dontshowid);
    linklist_append(x->obtrusiveerrors, d);
    // Deferred so that the views read the list after this call is done, not from inside whatever
    // raised the error.
    jpatcher_patchernotify_deferred(x, s.obtrusiveerror);
    object_method(view, s.vis);
    return true;
}

// The patcher an object lives in: a patcher itself, or the one its box is in.
jpatcher *patcher_of(object *obj)
{
    // Tested first because a patcher may itself sit in a box, and its own errors belong to it and
    // not to its parent.
    if (jpatcher_valid(obj)) return reinterpret_cast<jpatcher *>(obj);
    object *p = nullptr;
    if (object_obex_lookup(obj, syms().patcher_key, &p) != RUV_ERR_NONE || !jpatcher_valid(p)) return nullptr;
    return reinterpret_cast<jpatcher *>(p);
}

// object_error_obtrusive: shown in the object's patcher, or posted by the caller.
long post_handler(object *obj, const char *text)
{
    jpatcher *p = patcher_of(obj);
    // The result 1 means shown; 0 leaves the posting to the caller.
    return p && raise(p, obj, text, nullptr, 0, nullptr, nullptr, nullptr) ? 1 : 0;
}

// Message delivery's error bar for a runaway loop.
long delivery_handler(object *patcher, object *obj, const char *text, object *owner)
{
    jpatcher *p = jpatcher_valid(patcher) ? reinterpret_cast<jpatcher *>(patcher) : nullptr;
    if (p && raise(p, obj, text, owner, 0, nullptr, nullptr, nullptr)) return 1;
    // Unlike post_handler, this posts the text itself before it returns 0.
    object_error(obj, "%s", text);
    return 0;
}

// Carries the result out of jpatcher_forbid_cb, whose return value only says whether to stop.
struct ForbidSearch {
    object *found;
};

}  // namespace

void jpatcher_error_obtrusive_owner(jpatcher *x, object *obj, const char *message, object *owner, long param,
                                    const char *linktext, const char *hyperlink, symbol *dontshowid)
{
    // A null message also makes raise fail, so it is tested again before being printed.
    if (!raise(x, obj, message, owner, param, linktext, hyperlink, dontshowid) && message)
        object_error(obj, "%s", message);
}

void jpatcher_error_obtrusive(jpatcher *x, object *obj, const char *message, const char *linktext,
                              const char *hyperlink, symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner(x, obj, message, nullptr, 0, linktext, hyperlink, dontshowid);
}

// Reads one entry without removing it. Any output pointer may be null. If there is no such entry,
// only obj and message are set to null and the other outputs keep their old values, so check one
// of those two first.
void jpatcher_get_obtrusiveerror(jpatcher *x, long index, object **obj, const char **message, object **owner,
                                 long *param, const char **linktext, const char **hyperlink,
                                 symbol **dontshowid)
{
    const ObtrusiveSyms &s = syms();
    if (obj) *obj = nullptr;
    if (message) *message = nullptr;
    dictionary *d = jpatcher_valid(x) ? entry_at(x, index) : nullptr;
    if (!d) return;
    // The owner and param are filled in only when obj is asked for as well.
    if (obj) {
        *obj = live_object(d, s.object);
        if (owner) *owner = live_object(d, s.owner);
        if (param) {
            atom_long v = 0;
            dictionary_getlong(d, s.param, &v);
            *param = static_cast<long>(v);
        }
    }
    if (message) *message = entry_string(d, s.message);
    if (linktext) *linktext = entry_string(d, s.linktext);
    if (hyperlink) *hyperlink = entry_string(d, s.hyperlink);
    if (dontshowid) {
        *dontshowid = nullptr;
        // Null was stored first, so it remains the answer when the entry has no such symbol.
        dictionary_getsym(d, s.dontshowid, dontshowid);
    }
}

long jpatcher_get_obtrusiveerrorcount(jpatcher *x)
{
    return jpatcher_valid(x) && x->obtrusiveerrors ? linklist_getsize(x->obtrusiveerrors) : 0;
}

void jpatcher_clear_obtrusiveerror(jpatcher *x, long index)
{
    const ObtrusiveSyms &s = syms();
    if (!jpatcher_valid(x) || !x->obtrusiveerrors) return;
    if (dictionary *d = entry_at(x, index)) {
        // Both the owner and param are read out now because the dictionary is freed before the
        // owner is told.
        object *owner = live_object(d, s.owner);
        atom_long param = 0;
        dictionary_getlong(d, s.param, &param);
        // Out of the list before the owner hears of it: the owner may raise again.
        linklist_chuckindex(x->obtrusiveerrors, index);
        // Taking the entry out of the list leaves it allocated, so it is freed here.
        object_free(d);
        // The number given at raise time travels back in a pointer-sized argument, letting the
        // owner tell which of its errors was dismissed.
        if (owner) object_method(owner, s.errordismissed, reinterpret_cast<void *>(param));
    }
    // Sent even if the index matched no entry, but not once x->freed is set.
    if (!x->freed) jpatcher_patchernotify_deferred(x, s.obtrusiveerror);
}

void jpatcher_clearall_obtrusiveerrors(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->obtrusiveerrors) return;
    // Index 0 is cleared each time because the rest move up: three entries take three rounds, and
    // each live owner hears of its own. The list pointer is tested again every round since an
    // owner's response may change it.
    while (x->obtrusiveerrors && linklist_getsize(x->obtrusiveerrors) > 0)
        jpatcher_clear_obtrusiveerror(x, 0);
    if (x->obtrusiveerrors) object_free(x->obtrusiveerrors);
    x->obtrusiveerrors = nullptr;
}

// Nonzero ends the linklist_findfirst search. The match is exact, including case.
long jpatcher_match_obstrusive_cb(void *entry, void *text)
{
    const char *message = entry_string(static_cast<dictionary *>(entry), syms().message);
    return message && text && std::strcmp(message, static_cast<const char *>(text)) == 0;
}

void jpatcher_obtrusiveerror_linkclicked(jpatcher *x, void *, const char *link)
{
    (void)x;
    // sizeof counts the terminating null, so 5 - 1 = 4 characters are compared. Links with another
    // scheme are ignored here.
    if (!link || std::strncmp(link, kCommandScheme, sizeof kCommandScheme - 1) != 0) return;
    long ac = 0;
    atom *av = nullptr;
    // For "ruv:foo 1 2" the text after the scheme gives three atoms: foo becomes the message and 1
    // and 2 its arguments. The null av makes the parser allocate the array, which is why it is
    // freed below.
    if (atom_setparse(&ac, &av, link + sizeof kCommandScheme - 1) != RUV_ERR_NONE || !av) return;
    auto *app = static_cast<object *>(syms().ruv->thing);
    // The first atom must be a symbol to serve as a message name, so "ruv:5" does nothing.
    if (ac > 0 && atom_gettype(av) == atomtype_sym && app && !object_isnogood(app))
        object_method_typed(app, atom_getsym(av), ac - 1, av + 1, nullptr);
    sysmem_freeptr(av);
}

long jpatcher_forbid_cb(object *box, void *search)
{
    auto *s = static_cast<ForbidSearch *>(search);
    object *o = jbox_get_object(box);
    if (o && msg_stack_contains_object(o)) {
        s->found = o;
        return 1;
    }
    return 0;
}

// Null means the patcher may close. Otherwise the result is the first object found that is still
// on the message stack, and the user has been told why.
object *jpatcher_forbidclose(jpatcher *x)
{
    // With an empty message stack no box can match, so the walk is skipped.
    if (!jpatcher_valid(x) || msg_stack_objectcount() == 0 || !x->boxes) return nullptr;
    ForbidSearch search{nullptr};
    for (object *box : *x->boxes)
        if (jpatcher_forbid_cb(box, &search)) break;
    if (search.found)
        object_error_obtrusive(
            search.found, "%s",
            gensym_tr("patcher cannot be closed because objects are in use by debugger")->name);
    return search.found;
}

void jpatcher_register_obtrusive_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_forbidclose), "forbidclose", atomtype_cant, 0);
    // This sets one handler for the whole application, not one per class or patcher.
    post_setobtrusivehandler(post_handler);
}

void jpatcher_obtrusive_hooks(outlet_patcher_hooks *hooks)
{
    hooks->error_obtrusive_owner = delivery_handler;
}
