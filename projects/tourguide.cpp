// The tour guide: it reads the tour document, makes the tour window, loads each stop
// through the document loader without a window of its own and shows it through a
// "tourholder" view inside the tour window, collects the stop's masks and buttons,
// limits the window's commands to those the stop names and runs the buttons' actions.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/ui/tourboxes.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/tour_holder.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/json.h"
#include "ruv/jtoolbar.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/tour.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Runs a guided tour from a document of stops. A bang makes the tour window and goes to the first
// stop; each move frees the old stop's patcher, loads the next one and gathers its masks and
// buttons. Clicks and changes in the window come back through tourguide_notify, which passes
// button selectors on to tourguide_doselector and so to the next move. The masks and the holder
// view live in a TourFacts shared with the holder. The guide lives as long as its window: when the
// window is freed, the notification frees the guide too.
symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

struct TourStop {
    symbol *id;
    symbol *patcher;
    long locked;
    // The document's "opaque" turned round: 1 lets the tour window's background show through the
    // stop.
    long notopaque;
    long lockedit;
};

// The containers are held by pointer because object_alloc runs no C++ constructors; tourguide_new
// makes them and tourguide_free deletes them. Sets and table compare symbols by address, which
// works because gensym gives one symbol per name.
struct TourGuide {
    object ob;
    symbol *name;
    std::vector<TourStop> *stops;
    std::unordered_map<symbol *, long> *table;  // stop id to index
    std::unordered_set<symbol *> *maskcommands, *buttoncommands;
    // Indexes into stops. previous is the stop last gone to and serves to work out the direction
    // of the next move.
    long current, previous;
    long width, height;
    symbol *title;
    long locked;
    object *window, *windowview;
    object *stoppatcher;
    std::vector<object *> *covered;  // stop patchers a double-click loaded the tester over
    // Where the stop's patcher area starts inside the tour window, added to the rectangles of
    // masks that belong to no command.
    long originx, originy;
    TourFacts *facts;  // shared with the holder: overlay, masks, step, freeing, holder view
    jrgba bgcolor;
    // Objects that want to hear of connected and disconnected lines; they are not owned here.
    std::vector<object *> *listeners;
};

ruvclass *s_class = nullptr;

// Windows, views and patchers can be freed from elsewhere, so kept pointers go through this test
// before use.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

void attach(TourGuide *x, object *o)
{
    if (!alive(o)) return;
    // Attaching fails for an object that is not registered, so it is then registered under a
    // unique name and attached again. From then on its notifications reach tourguide_notify.
    if (object_attach_byptr(x, o) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
}

// Leaves the colour as it was unless the key holds exactly four values, so the caller's default
// stands.
void read_colour(dictionary *d, const char *key, jrgba *c)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != RUV_ERR_NONE || ac != 4 || !av) return;
    *c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
}

long read_long(dictionary *d, const char *key, long def)
{
    atom_long v = def;
    dictionary_getdeflong(d, S(key), &v, def);
    return static_cast<long>(v);
}

// A file of the name along the search path, any type: its folder, or false.
bool find_file(symbol *name, char *file, short *path, long *type)
{
    if (!name || std::strlen(name->name) > 255) return false;
    std::strncpy(file, name->name, MAX_PATH_CHARS - 1);
    // strncpy writes no closing zero when the name fills the buffer.
    file[MAX_PATH_CHARS - 1] = 0;
    *type = 0;
    return locatefile_extended(file, path, type, nullptr, 0) == 0;
}

// Keys that are missing leave the values tourguide_new has set. A document that is not found or
// not readable leaves the stops empty, and a bang then opens no window.
void tourguide_read(TourGuide *x)
{
    char file[MAX_PATH_CHARS];
    short path = 0;
    long type = 0;
    if (!find_file(x->name, file, &path, &type)) return;
    dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d) return;
    symbol *title = nullptr;
    if (dictionary_getsym(d, S("title"), &title) == RUV_ERR_NONE && title && title != S("")) x->title = title;
    x->locked = read_long(d, "locked", 1);
    read_colour(d, "overlaycolor", &x->facts->overlay);
    read_colour(d, "bgcolor", &x->bgcolor);
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("size"), &ac, &av) == RUV_ERR_NONE && ac == 2 && av) {
        x->width = static_cast<long>(atom_getlong(av));
        x->height = static_cast<long>(atom_getlong(av + 1));
    }
    ac = 0;
    av = nullptr;
    if (dictionary_getatoms(d, S("stops"), &ac, &av) == RUV_ERR_NONE && av)
        for (long i = 0; i < ac; ++i) {
            // Elements that are no dictionary are no stops.
            if (atom_gettype(av + i) != atomtype_obj) continue;
            auto *s = static_cast<object *>(atom_getobj(av + i));
            if (!s || object_classname(s) != S("dictionary")) continue;
            auto *sd = reinterpret_cast<dictionary *>(s);
            // The values of a stop that names nothing: locked, not opaque, and editing not
            // blocked.
            TourStop stop{S(""), S(""), 1, 1, 0};
            symbol *v = nullptr;
            if (dictionary_getsym(sd, S("id"), &v) == RUV_ERR_NONE && v) stop.id = v;
            if (dictionary_getsym(sd, S("patcher"), &v) == RUV_ERR_NONE && v) stop.patcher = v;
            stop.locked = read_long(sd, "locked", 1);
            stop.lockedit = read_long(sd, "lockedit", 0);
            stop.notopaque = read_long(sd, "opaque", 0) ? 0 : 1;
            x->stops->push_back(stop);
            // emplace does not overwrite, so a repeated id keeps leading to the first stop that
            // had it.
            x->table->emplace(stop.id, static_cast<long>(x->stops->size() - 1));
        }
    // The stops hold symbols and numbers and no pointers into the dictionary, so it can go now.
    object_free(reinterpret_cast<object *>(d));
}

// Quotes keep a title with spaces together as one value in the dictionary text: Welcome stays as
// it is, My Tour becomes "My Tour".
std::string quoted(const char *s)
{
    return std::strchr(s, ' ') ? std::string("\"") + s + "\"" : std::string(s);
}

// An ordinary patcher window with the editor's toolbars, over which the masks open.
void tourguide_makepatcher(TourGuide *x)
{
    dictionary *d =
        dictionary_sprintf("@defrect 0. 0. %ld %ld @title %s @presentation 0 @toolbarid patchereditor",
                           x->width, x->height, quoted(x->title->name).c_str());
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary was an argument for making the patcher and is freed whether or not that
    // worked.
    object_free(reinterpret_cast<object *>(d));
    if (!p) return;
    object_attr_setlong(p, S("locked"), x->locked);
    atom w[2];
    atom_setsym(w, S("flags"));
    atom_setsym(w + 1, S("nogrow"));
    typedmess(p, S("window"), 2, w);
    // The flags sent before take effect with "exec". Its count of 1 leaves the old second atom
    // out.
    atom_setsym(w, S("exec"));
    typedmess(p, S("window"), 1, w);
    x->window = p;
    // Attached so that the window's "free" reaches the guide, which relies on it for its own end.
    attach(x, p);
    typedmess(p, S("vis"), 0, nullptr);
    x->windowview = jpatcher_get_firstview(p);
    if (!x->windowview) return;
    object_attr_setobj(x->windowview, S("owner"), &x->ob);
    object_attr_setlong(x->windowview, S("drawer_cantresize"), 1);
    // Changes of the view's "rect" and "locked" attributes are heard through this.
    attach(x, x->windowview);
}

void tourguide_freemasks(TourGuide *x)
{
    // maskRects and maskBoxes run in parallel, one entry per mask, so they are emptied together.
    x->facts->maskRects.clear();
    x->facts->maskBoxes.clear();
    x->maskcommands->clear();
}

void tourguide_unloadstop(TourGuide *x)
{
    object *p = x->stoppatcher;
    // The guide forgets the patcher, the holder view and the masks before anything is freed, so
    // whatever calls back during the freeing finds no half-freed stop.
    x->stoppatcher = nullptr;
    x->facts->holderView = nullptr;
    tourguide_freemasks(x);
    x->buttoncommands->clear();
    if (alive(p)) object_free(p);
    // What the tester was loaded over goes with the stop: nothing else would free it.
    const std::vector<object *> under = std::exchange(*x->covered, {});
    for (object *o : under)
        if (alive(o)) object_free(o);
    x->listeners->clear();
}

PatcherFrameComponent *window_frame(TourGuide *x)
{
    PatcherFrameComponent *frame = nullptr;
    if (alive(x->windowview)) object_method(x->windowview, S("getframecomponent"), &frame);
    return frame;
}

// The toolbar item of the command in the tour window's frame coordinates; false
// without one of some width.
bool tourguide_getcmdrect(TourGuide *x, symbol *command, rect *r)
{
    PatcherFrameComponent *frame = window_frame(x);
    juce::Component *item = frame ? frame->getToolbarItemForCommand(command) : nullptr;
    if (!item || item->getWidth() == 0) return false;
    // Both positions are on the screen, so their difference is relative to the frame: an item at
    // 350, 240 in a frame at 300, 200 gives 50, 40.
    const juce::Rectangle<int> b = item->getScreenBounds() - frame->getScreenPosition();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return true;
}

// The command that enables the toolbar control of that name or, without such a
// control, the default command of the menu of that name; none without either.
symbol *mask_owncommand(symbol *name)
{
    // A control of that name settles the matter: without an enabler the answer is null, and a menu
    // of the same name is not tried.
    if (t_jcontrol *control = jcontrol_lookup(name))
        return control->enabler && *control->enabler->name ? control->enabler : nullptr;
    t_jmenu *menu = jmenu_lookup(name);
    return menu && menu->defaultcommand && *menu->defaultcommand->name ? menu->defaultcommand : nullptr;
}

// A mask with a command lies over that command's toolbar item; one without lies where its box is
// in the stop.
void tourguide_addmask(TourGuide *x, object *box)
{
    object *o = jbox_get_object(box);
    if (!o || object_classname(o) != S("tourmask")) return;
    symbol *command = object_attr_getsym(o, S("command"));
    rect r{};
    if (command && command != S("")) {
        // Without a visible toolbar item the mask is dropped whole, and its command stays
        // disabled.
        if (!tourguide_getcmdrect(x, command, &r)) return;
        x->maskcommands->insert(command);
        // A control or a menu in the hole asks for its state through a command of its
        // own, which must stay enabled for the hole to work it.
        if (symbol *own = mask_owncommand(command)) x->maskcommands->insert(own);
    } else {
        // The box's rectangle is in the holder view and the origin moves it into the window: a box
        // at 20, 30 with the origin at 100, 50 gives 120, 80. The holder view and the origin must
        // therefore be set beforehand.
        if (jbox_get_rect_for_view(box, x->facts->holderView, &r) != RUV_ERR_NONE) return;
        r.x += x->originx;
        r.y += x->originy;
    }
    x->facts->maskRects.push_back(r);
    x->facts->maskBoxes.push_back(o);
    attach(x, o);
}

void tourguide_addbutton(TourGuide *x, object *box)
{
    object *o = jbox_get_object(box);
    if (!o || object_classname(o) != S("tourbutton")) return;
    attach(x, o);
    symbol *id = object_attr_getsym(o, S("identifier"));
    // An identifier such as "pv_abc" names the view command "abc", which must stay enabled for the
    // button to work. Other identifiers are selectors for the guide and need no entry.
    if (id && std::strncmp(id->name, "pv_", 3) == 0) x->buttoncommands->insert(S(id->name + 3));
}

// The next box is asked for after f has run, so f must not free the box it gets.
template <typename F>
void each_box(object *patcher, F f)
{
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) f(box);
}

void tourguide_updatemasks(TourGuide *x)
{
    for (size_t i = 0; i < x->facts->maskBoxes.size(); ++i) {
        symbol *command = object_attr_getsym(x->facts->maskBoxes[i], S("command"));
        rect r{};
        // Masks without a command keep their rectangle, and so does one whose toolbar item cannot
        // be measured now.
        if (command && command != S("") && tourguide_getcmdrect(x, command, &r)) x->facts->maskRects[i] = r;
    }
}

object *holder_of(TourGuide *x)
{
    object *holder = nullptr;
    if (alive(x->facts->holderView)) object_method(x->facts->holderView, S("getholder"), &holder);
    return holder;
}

void tourguide_postanimationupdate(TourGuide *x)
{
    // The holder takes its new place first, then the masks are measured, and the repaint comes
    // last so that it draws with the new rectangles.
    if (TourHolderComponent *c = tourholder_getcomponent(holder_of(x))) c->updateOwnerRect();
    tourguide_updatemasks(x);
    if (TourHolderComponent *c = tourholder_getcomponent(holder_of(x))) c->repaint();
}

void set_colour(object *p, const char *attr, const jrgba &c)
{
    double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(p, S(attr), 4, v);
}

// Does not free the patcher it replaces: tourguide_gotostop unloads it beforehand and
// tourguide_dblclick keeps it in covered. If the file is not found or holds no patcher,
// stoppatcher stays as it was.
void tourguide_loadpatcher(TourGuide *x, symbol *file, long notopaque, long lockedit)
{
    // Emptied before the load, since objects made during it may already add themselves.
    x->listeners->clear();
    char name[MAX_PATH_CHARS];
    short path = 0;
    long type = 0;
    if (!find_file(file, name, &path, &type)) return;
    symbol *binding = S("__tourguide__");
    void *kept = binding->thing;
    // While the file loads, its objects can find the guide through this symbol. The earlier value
    // is put back afterwards, so that a load inside another does not lose it.
    binding->thing = x;
    auto *p = static_cast<object *>(lowload_type(name, path, type, 0, nullptr, LOWLOAD_INVISIBLE));
    binding->thing = kept;
    if (!p || object_classname(p) != S("jpatcher")) {
        if (alive(p)) object_free(p);
        return;
    }
    x->stoppatcher = p;
    // For a stop that is not opaque the window takes over the stop's colour, white if it cannot be
    // read, and the stop itself turns transparent. Otherwise the window gets the tour document's
    // background colour.
    if (notopaque) {
        double c[4] = {1, 1, 1, 1};
        object_attr_getdouble_array(p, S("locked_bgcolor"), 4, c);
        object_attr_setdouble_array(x->window, S("locked_bgcolor"), 4, c);
        object_attr_setdouble_array(x->window, S("editing_bgcolor"), 4, c);
        set_colour(p, "locked_bgcolor", {0, 0, 0, 0});
    } else {
        set_colour(x->window, "locked_bgcolor", x->bgcolor);
        set_colour(x->window, "editing_bgcolor", x->bgcolor);
    }
    // The stop patcher keeps the guide without owning it.
    object_obex_storeflags(p, binding, &x->ob, ELEMENT_KEEP);
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, S("tourholder"));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, args));
    if (!view) return;
    // Must be set before holder_of, which asks this view for its holder.
    x->facts->holderView = view;
    object_attr_setobj(view, S("owner"), &x->ob);
    object *holder = holder_of(x);
    // Placing the holder in the tour window shows it.
    if (holder) object_attr_setobj(holder, S("ownerview"), x->windowview);
    object_attr_setlong(p, S("noedit"), lockedit);
    object_attr_setlong(x->windowview, S("overridelockedcommandenable"), 1);
    rect r{};
    if (holder) object_method(holder, S("getpatcherrect"), &r);
    // Read after the holder was placed in the window, and cut to whole pixels: 100.6 becomes 100.
    x->originx = static_cast<long>(r.x);
    x->originy = static_cast<long>(r.y);
    // The masks and buttons are this patcher's alone, also over a stop still shown.
    tourguide_freemasks(x);
    x->buttoncommands->clear();
    each_box(p, [x](object *box) { tourguide_addmask(x, box); });
    each_box(p, [x](object *box) { tourguide_addbutton(x, box); });
    attach(x, view);
    if (TourHolderComponent *c = tourholder_getcomponent(holder)) c->repaint();
}

// An unknown id posts an error and leaves the present stop in place.
void tourguide_gotostop(TourGuide *x, symbol *id)
{
    auto it = x->table->find(id);
    if (it == x->table->end()) {
        object_error(&x->ob, "no tour stop %s", id ? id->name : "");
        return;
    }
    const TourStop stop = (*x->stops)[it->second];
    x->current = it->second;
    // Negative going forward and positive going back: from stop 2 to 3 it is -1, from 3 to 2 it is
    // 1. The first stop gives 0.
    x->facts->step = x->previous - x->current;
    x->previous = x->current;
    if (alive(x->window)) {
        object_attr_setlong(x->window, S("locked"), stop.locked);
        object_attr_setlong(x->window, S("noedit"), stop.locked);
    }
    tourguide_unloadstop(x);
    // The old stop is gone by now; without a live view there is nowhere to show the next.
    if (!alive(x->windowview)) return;
    tourguide_loadpatcher(x, stop.patcher, stop.notopaque, stop.lockedit);
    if (alive(x->stoppatcher)) object_attr_setlong(x->stoppatcher, S("locked"), stop.locked);
    object_attr_setlong(x->windowview, S("locked"), stop.locked);
}

void tourguide_end(TourGuide *x)
{
    // Kept in a local because the "free" notification clears x->window. That notification also
    // frees the guide, so x must not be used once object_free has returned.
    object *w = x->window;
    if (alive(x->windowview)) object_attr_setobj(x->windowview, S("owner"), nullptr);
    // Its freeing tells the guide, which frees itself then.
    if (alive(w)) object_free(w);
}

// A message without arguments, as the view's commands take them (with an answer).
void send_view(TourGuide *x, symbol *s)
{
    atom rv;
    atom_setlong(&rv, 0);
    if (alive(x->windowview)) object_method_typed(x->windowview, s, 0, nullptr, &rv);
}

// The lesson browser opens in the tour window's drawer, beside the tour; the stop's
// command mask is for the learner's clicks, not for the tour's own buttons.
void tourguide_meta_lessons(TourGuide *x)
{
    if (alive(x->windowview)) lessonbrowser_show(x->windowview);
}

// The fixed words are tried before stop ids, so a stop called "next" or "end" cannot be reached by
// its id here. Whatever matches none of them is taken as a stop id.
void tourguide_doselector(TourGuide *x, symbol *s)
{
    if (!s) return;
    const long n = static_cast<long>(x->stops->size());
    if (s == S("prev")) {
        if (x->current > 0) tourguide_gotostop(x, (*x->stops)[x->current - 1].id);
    } else if (s == S("end")) {
        tourguide_end(x);
    } else if (s == S("next")) {
        // Does nothing at the last stop: with four stops and current at 3, 4 < 4 fails. "prev"
        // likewise does nothing at stop 0.
        if (x->current + 1 < n) tourguide_gotostop(x, (*x->stops)[x->current + 1].id);
    } else if (s == S("unlock") || s == S("lock")) {
        if (alive(x->windowview)) patcherview_set_locked(x->windowview, s == S("lock"));
    } else if (s == S("presentation") || s == S("patching")) {
        if (alive(x->windowview)) patcherview_set_presentation(x->windowview, s == S("presentation"));
    } else if (s == S("meta_lessons")) {
        tourguide_meta_lessons(x);
    } else if (s == S("meta_docs")) {
        if (auto *app = static_cast<object *>(S("ruv")->thing))
            typedmess(app, S("showunibrowser"), 0, nullptr);
    } else if (std::strncmp(s->name, "pv_", 3) == 0) {
        send_view(x, S(s->name + 3));
    } else {
        tourguide_gotostop(x, s);
    }
}

void tourguide_deferred_selector(TourGuide *x, symbol *s, long, atom *)
{
    tourguide_doselector(x, s);
}

void tourguide_deferred_update(TourGuide *x, symbol *, long, atom *)
{
    tourguide_postanimationupdate(x);
}

void tourguide_notify(TourGuide *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("tour_mouseup")) {
        // Deferred because the selector may free the stop's patcher or the whole window while the
        // sender is still handling its mouse click.
        defer_low(x, M(tourguide_deferred_selector), static_cast<symbol *>(data), 0, nullptr);
    } else if (msg == S("tourmask_mousedown")) {
        if (data) send_view(x, static_cast<symbol *>(data));
    } else if (msg == S("free") && sender == x->window) {
        // Cleared first, so that tourguide_free does not try to detach from a window that is being
        // freed. After object_free the guide is gone and nothing below may touch it.
        x->window = nullptr;
        x->windowview = nullptr;
        object_free(x);
    } else if (msg == S("attr_modified") && sender == x->windowview && data) {
        symbol *attr = attr_getname(static_cast<object *>(data));
        if (attr == S("rect")) {
            // Deferred so that the masks are measured after the current change of size has run its
            // course.
            defer_low(x, M(tourguide_deferred_update), nullptr, 0, nullptr);
        } else if (attr == S("locked") && alive(x->stoppatcher)) {
            // Locking or unlocking the tour window carries over to the stop shown in it.
            object_attr_setlong(x->stoppatcher, S("locked"), patcherview_get_locked(x->windowview));
        }
    } else if ((msg == S("lineconnected") || msg == S("linedisconnected")) &&
               sender == x->facts->holderView && data) {
        object *box1 = jpatchline_get_box1(static_cast<object *>(data));
        object *box2 = jpatchline_get_box2(static_cast<object *>(data));
        if (!box1 || !box2) return;
        // A copy, since a listener may add or remove itself while being called.
        const std::vector<object *> listeners = *x->listeners;
        for (object *l : listeners) object_method(l, msg, box1, box2);
    }
}

// Commands named by the stop's masks and "pv_" buttons are left to the view; every
// other one is answered here, as disabled.
long tourguide_updatecommand(TourGuide *x, symbol *command, long *handled)
{
    const bool named = x->buttoncommands->count(command) || x->maskcommands->count(command);
    // 0 leaves the command to the view, 1 means the guide has answered; the 0 returned then stands
    // for disabled.
    if (handled) *handled = named ? 0 : 1;
    return 0;
}

void tourguide_bang(TourGuide *x)
{
    if (x->stops->empty()) return;
    tourguide_makepatcher(x);
    if (!alive(x->window)) return;
    x->previous = 0;
    tourguide_gotostop(x, (*x->stops)[0].id);
    // Cleared once the window is there, so a startup tour that could not open one may be tried
    // again.
    g_ruv_startuptour = 0;
}

void tourguide_dblclick(TourGuide *x)
{
    if (!alive(x->window)) return;
    // Fetched anew, as the first view may have changed since the window was made.
    x->windowview = jpatcher_get_firstview(x->window);
    object *under = x->stoppatcher;
    tourguide_loadpatcher(x, S("tourtester.ruvpat"), 1, 0);
    // The pointer changes if the tester loaded. The patcher beneath is then kept alive and freed
    // when the stop is unloaded.
    if (x->stoppatcher != under && alive(under)) x->covered->push_back(under);
}

TourFacts *tourguide_gettourfacts(TourGuide *x)
{
    return x->facts;
}

object *tourguide_gettourwindow(TourGuide *x)
{
    // Null tells ruv_showtour that no window came up and that it must free the guide itself.
    return alive(x->window) ? x->window : nullptr;
}

void tourguide_addlistener(TourGuide *x, object *l)
{
    x->listeners->push_back(l);
}

void tourguide_removelistener(TourGuide *x, object *l)
{
    auto &v = *x->listeners;
    // Takes out every entry of this listener and does nothing when there is none.
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}

void *tourguide_new(symbol *name)
{
    auto *x = static_cast<TourGuide *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->name = name ? name : S("");
    x->stops = new std::vector<TourStop>();
    x->table = new std::unordered_map<symbol *, long>();
    x->maskcommands = new std::unordered_set<symbol *>();
    x->buttoncommands = new std::unordered_set<symbol *>();
    x->listeners = new std::vector<object *>();
    x->covered = new std::vector<object *>();
    x->facts = new TourFacts();
    x->current = x->previous = 0;
    x->width = 800;
    x->height = 600;
    x->title = gensym_tr("Welcome");
    x->locked = 1;
    x->window = x->windowview = x->stoppatcher = nullptr;
    x->originx = x->originy = 0;
    x->bgcolor = {0.33, 0.33, 0.31, 1};
    // Read last, over the defaults above and into the containers just made.
    tourguide_read(x);
    return x;
}

void tourguide_free(TourGuide *x)
{
    // Set before the unloading, so that the holder can see in the shared facts that the guide is
    // going away.
    x->facts->freeing = 1;
    tourguide_unloadstop(x);
    // Reached with a live window when the guide is freed on its own; otherwise the "free"
    // notification has cleared the pointer already.
    if (alive(x->window)) object_detach_byptr(x, x->window);
    delete x->stops;
    delete x->table;
    delete x->maskcommands;
    delete x->buttoncommands;
    delete x->listeners;
    delete x->covered;
    delete x->facts;
}

}  // namespace

void tourguide_initclass(void)
{
    DeferredMaker making(tourguide_initclass);
    // Once s_class is set, further calls register nothing, so ruv_showtour can call this each
    // time.
    if (!making.first() || s_class) return;
    ruvclass *c = class_new("tourguide", M(tourguide_new), M(tourguide_free), sizeof(TourGuide), nullptr,
                            atomtype_defsym, 0);
    if (!c) return;
    class_addmethod(c, M(tourguide_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_bang), "bang", 0);
    class_addmethod(c, M(tourguide_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_gettourfacts), "gettourfacts", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_gettourwindow), "gettourwindow", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_addlistener), "tour_addlistener", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_removelistener), "tour_removelistener", atomtype_cant, 0);
    class_addmethod(c, M(tourguide_doselector), "tour_doselector", atomtype_cant, 0);
    class_register(S("box"), c);
    s_class = c;
    tourholder_initclass();
    tourmask_initclass();
    tourbutton_initclass();
    tourpatcher_initclass();
    tourlistener_initclass();
    for (const char *s : {"tour_mousedown", "tour_mouseup", "tourmask", "tourbutton", "prev", "end",
                          "tourmask_mousedown", "lockedit", "lineconnected", "linedisconnected"})
        gensym(s);
}

// Once a window is up, the guide belongs to it and is freed along with it, so no pointer is handed
// back.
void ruv_showtour(symbol *name)
{
    tourguide_initclass();
    auto *g = static_cast<object *>(object_new(S("box"), S("tourguide"), name));
    if (!g) return;
    typedmess(g, S("bang"), 0, nullptr);
    // Without a window nothing frees the guide later.
    if (alive(g) && !object_method(g, S("gettourwindow"))) object_free(g);
}

void ruv_startuptour(short force)
{
    // The flag is cleared when a tour window opens, so a later call needs force to show the tour
    // again.
    if (force || g_ruv_startuptour) ruv_showtour(S("ruv_startuptour.ruvtour"));
}
