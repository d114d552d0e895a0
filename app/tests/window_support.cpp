// The recording owner of window objects (see window_support.h).
#include "window_support.h"

#include <cstddef>

#include "editor/console/ruvwindowcontroller.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace windowtest {

namespace {

// Set by the first register_owners() and kept for the life of the process.
ruvclass *s_full = nullptr;
ruvclass *s_bare = nullptr;

// Casts through void (*)(void), the type that compilers accept as a neutral step between unlike
// function types. The signature is lost, so each handler's parameters must match what the sender
// passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void note(RecordingOwner *x, const std::string &what)
{
    x->log->push_back(what);
}

// The window goes first, while the content it shows and the log it may still write to exist. The
// frame is not deleted: it belongs to the test that set it.
void owner_free(RecordingOwner *x)
{
    if (x->wind && !object_isnogood(x->wind)) object_free(x->wind);
    x->wind = nullptr;
    delete x->content;
    delete x->log;
}

// Lends the component out; the owner keeps it and deletes it in owner_free.
void owner_getcomponent(RecordingOwner *x, juce::Component **out)
{
    if (out) *out = x->content;
}

void owner_getframecomponent(RecordingOwner *x, juce::Component **out)
{
    if (out) *out = x->frame;
}

// The owner destroys its window object, as a patcher view does.
void owner_close(RecordingOwner *x)
{
    note(x, "close");
    if (x->wind) object_free(x->wind);
    // Tells tests that the window closed, and keeps owner_free from freeing it again.
    x->wind = nullptr;
}

void owner_okclose(RecordingOwner *x, char *text, short *answer)
{
    note(x, std::string("okclose ") + text);
    // Runs before the answer is read, so the callback can still change okclose_answer or anything
    // else in the owner.
    if (x->on_okclose) x->on_okclose(x);
    if (answer) *answer = x->okclose_answer;
}

// Any non-null pointer means yes; the owner itself serves as one.
void *owner_forbidclose(RecordingOwner *x)
{
    return x->forbid ? x : nullptr;
}

void *owner_refcountoverride(RecordingOwner *x)
{
    return x->override_refcount ? x : nullptr;
}

void owner_hidewindow(RecordingOwner *x)
{
    note(x, "hidewindow");
}

long owner_saveto(RecordingOwner *x, char *name, long path)
{
    note(x, std::string("saveto ") + name + " " + std::to_string(path));
    // A save that succeeds, with result 0, leaves the document clean; any other result keeps the
    // dirty flag as it was.
    if (x->saveto_result == 0) x->dirty = 0;
    return x->saveto_result;
}

void owner_plain(RecordingOwner *x, symbol *s)
{
    note(x, s->name);
}

// Builds both the handler's name and its log line from one word: PLAIN(recreate_vis) defines
// owner_recreate_vis, which logs "recreate_vis".
#define PLAIN(name)                      \
    void owner_##name(RecordingOwner *x) \
    {                                    \
        owner_plain(x, gensym(#name));   \
    }
PLAIN(recreate_invis)
PLAIN(recreate_vis)
PLAIN(fullscreen_entered)
PLAIN(fullscreen_exited)
#undef PLAIN

void owner_activate(RecordingOwner *x, long on)
{
    note(x, "activate " + std::to_string(on));
}

// Attributes read and write the struct's fields directly by offset, so a field's type must agree
// with the type named here: four doubles for float64 arrays, one byte for char.
void add_attributes(ruvclass *c)
{
    symbol *f64 = gensym("float64");
    class_addattr(c, attr_offset_array_new("windowrect", f64, 4, 0, nullptr, nullptr, 0,
                                           (long)offsetof(RecordingOwner, windowrect)));
    class_addattr(c, attr_offset_array_new("rect", f64, 4, 0, nullptr, nullptr, 0,
                                           (long)offsetof(RecordingOwner, rect)));
    // Only the first entry spells out std::pair. The list's type is deduced from it and the braced
    // entries after it convert to that type.
    for (auto [name, offset] : {std::pair{"title", offsetof(RecordingOwner, title)},
                                {"filepath", offsetof(RecordingOwner, filepath)},
                                {"filename", offsetof(RecordingOwner, filename)}})
        class_addattr(c, attr_offset_new(name, gensym("symbol"), 0, nullptr, nullptr, (long)offset));
    for (auto [name, offset] : {std::pair{"dirty", offsetof(RecordingOwner, dirty)},
                                {"visible", offsetof(RecordingOwner, visible)},
                                {"hashorizscroll", offsetof(RecordingOwner, hashorizscroll)},
                                {"hasvertscroll", offsetof(RecordingOwner, hasvertscroll)}})
        class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, nullptr, (long)offset));
    class_addattr(c, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(RecordingOwner, patcher)));
}

// Both kinds answer "getcomponent" and "close"; everything inside the test on bare is what a bare
// owner lacks.
ruvclass *make(const char *name, bool bare)
{
    ruvclass *c = class_new(name, nullptr, M(owner_free), (long)sizeof(RecordingOwner), nullptr, 0);
    class_obexoffset_set(c, (long)offsetof(RecordingOwner, obex));
    class_addmethod(c, M(owner_getcomponent), "getcomponent", atomtype_cant, 0);
    class_addmethod(c, M(owner_close), "close", atomtype_cant, 0);
    if (!bare) {
        class_addmethod(c, M(owner_getframecomponent), "getframecomponent", atomtype_cant, 0);
        class_addmethod(c, M(owner_okclose), "okclose", atomtype_cant, 0);
        class_addmethod(c, M(owner_forbidclose), "forbidclose", atomtype_cant, 0);
        class_addmethod(c, M(owner_refcountoverride), "refcountoverride", atomtype_cant, 0);
        class_addmethod(c, M(owner_hidewindow), "hidewindow", atomtype_cant, 0);
        class_addmethod(c, M(owner_saveto), "saveto", atomtype_cant, 0);
        class_addmethod(c, M(owner_recreate_invis), "recreate_invis", atomtype_cant, 0);
        class_addmethod(c, M(owner_recreate_vis), "recreate_vis", atomtype_cant, 0);
        class_addmethod(c, M(owner_fullscreen_entered), "fullscreen_entered", atomtype_cant, 0);
        class_addmethod(c, M(owner_fullscreen_exited), "fullscreen_exited", atomtype_cant, 0);
        class_addmethod(c, M(owner_activate), "activate", atomtype_cant, 0);
        // Left off the bare class, so that a window can also be tried with an owner that has no
        // background colour.
        symbol *f64 = gensym("float64");
        class_addattr(c, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0,
                                               (long)offsetof(RecordingOwner, bgcolor)));
    }
    add_attributes(c);
    // Registered last, once all methods and attributes are in place.
    class_register(gensym("nobox"), c);
    return c;
}

}  // namespace

void register_owners()
{
    // Each class is made only while its pointer is null, so new_owner can call this every time.
    if (!s_full) s_full = make("windowowner", false);
    if (!s_bare) s_bare = make("bareowner", true);
}

RecordingOwner *new_owner(bool bare)
{
    register_owners();
    // object_alloc runs no C++ constructors, so every field below is set by hand. A new field in
    // RecordingOwner needs its own line here.
    auto *x = static_cast<RecordingOwner *>(object_alloc(bare ? s_bare : s_full));
    for (double &v : x->windowrect) v = 0;
    for (double &v : x->rect) v = 0;
    // Opaque white.
    x->bgcolor[0] = x->bgcolor[1] = x->bgcolor[2] = x->bgcolor[3] = 1;
    x->title = gensym("");
    x->filepath = gensym("");
    x->filename = gensym("");
    x->dirty = x->visible = x->hashorizscroll = x->hasvertscroll = 0;
    x->patcher = nullptr;
    x->wind = nullptr;
    x->okclose_answer = 0;
    x->forbid = x->override_refcount = 0;
    x->saveto_result = 0;
    // Held by pointer because a vector placed directly in the struct would never be constructed;
    // owner_free deletes it.
    x->log = new std::vector<std::string>();
    // Like a canvas, the content takes the keyboard focus, so its window becomes active.
    x->content = new juce::Component();
    x->content->setWantsKeyboardFocus(true);
    x->frame = nullptr;
    x->on_okclose = nullptr;
    return x;
}

// The link goes both ways: the window gets its owner as the atom, and the owner keeps the window
// in wind. That field is set only once the window has been made, so it is still null during its
// construction, and stays null if creation fails.
object *make_window(RecordingOwner *owner)
{
    atom a;
    atom_setobj(&a, owner);
    owner->wind = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
    return owner->wind;
}

// Accepts null and an owner that is already gone. Freeing the owner runs owner_free, which takes
// the window with it.
void free_owner(RecordingOwner *owner)
{
    if (owner && !object_isnogood(owner)) object_free(owner);
}

// The cast is unchecked, so pass only windows whose owner is a RecordingOwner.
RecordingOwner *owner_of(object *wind)
{
    return static_cast<RecordingOwner *>(object_method(wind, gensym("getowner")));
}

// Taken at construction, so the object must be made before the test closes any window.
ConsoleAsFound::ConsoleAsFound() : open_(ruvwindowcontroller_getstandalone() != nullptr) {}

ConsoleAsFound::~ConsoleAsFound()
{
    // A console that was already open is left alone, and without a display there is no loop to
    // run.
    if (open_ || !ruvtest::has_display()) return;
    // Gives a console that is still waiting to open the time to do so; otherwise it would appear
    // after this check.
    ruvtest::run_loop(50);
    object *console = ruvwindowcontroller_getstandalone();
    object *view = console ? ruvwindowcontroller_getview(console) : nullptr;
    object *wind = nullptr;
    if (view) object_method(view, gensym("getwind"), &wind);
    // Covers every break in the chain: no console, no view or no window.
    if (!wind) return;
    object_method(wind, gensym("close"));
    // Waits until the console is really gone, so that the next test does not start with it half
    // closed.
    ruvtest::run_loop_until([] { return ruvwindowcontroller_getstandalone() == nullptr; });
}

}  // namespace windowtest
