// The lesson catalogue and the lesson browser. The catalogue gathers every lesson found
// below the "lessons" folders of the enabled packages, in lesson order, with its cover
// image and whether the user has seen it; enabling a package rebuilds it. A rebuild
// never frees a lesson whose work patcher is open: that lesson is handed to the lesson
// files' keeping and freed when its work patcher closes, and showing its successor in
// the new catalogue brings the open work patcher forward. The browser, shown in a
// window's side drawer, is a patcher built here: per level a header and a bar of
// squares coloured by state, a topic menu that filters, and the lesson list box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "lesson_internal.h"
#include "project_internal.h"
#include "projects/lessonbubble.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;

namespace {

// Sizes the headers, the bars and the per-level lists alike. A lesson's level is compared with
// these indexes, so one outside 0 to 2 would appear in no bar, though still in the list box.
constexpr long kLevels = 3;

struct Catalogue {
    std::vector<lesson *> lessons;  // owned, in lesson order
    // Surfaces owned by the catalogue. Only lessons whose cover image was found and loaded have an
    // entry.
    std::unordered_map<lesson *, t_jsurface *> images;
};

// Null means nothing has been gathered yet or the catalogue was just dropped; the functions here
// treat that as empty, and browser_new then gathers one.
Catalogue *g_catalogue = nullptr;
// The ids of lessons seen before. Only the presence of an id counts; the number stored with it is
// not used.
dictionary *g_known = nullptr;
// Keeps the saving task from being installed again at each rebuild.
bool g_savetask = false;
ruvclass *g_browserclass = nullptr;
ruvclass *g_globalclass = nullptr;
object *g_global = nullptr;
const char *const kHeaders[kLevels] = {"Getting Started wth Ruv", "Building Projects", "Specialized Topics"};
// The browser of each window's root view.
std::unordered_map<object *, object *> *g_browsers = nullptr;

// The memory comes from object_alloc, which runs no C++ constructors, so the vectors are pointers
// made in browser_new and deleted in browser_free. The object header must stay first, since the
// code casts between object and LessonBrowser pointers.
struct LessonBrowser {
    object ob;
    // Bare references into the catalogue, like those in levels. A rebuild makes them stale until
    // "lesson_status_changed" has them filled again.
    std::vector<lesson *> *filtered;
    object *patcher;
    object *view;
    // Left, top, width and height as last read from the view; resized falls back on them when
    // there is no live view.
    double viewrect[4];
    object *header[kLevels];
    std::vector<lesson *> *levels[kLevels];
    object *rectbar[kLevels];
    object *topiclabel;
    object *topicmenu;
    object *lessonlist;
    object *ownerpatcherview;
    symbol *topicfilter;
    object *bubble;
};

// Tests pointers to objects that others may have freed, such as the patcher, the view and the
// window's root view.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

// A box and the object inside it are addressed separately: position and hiding go to the box,
// messages and attributes to the inner object. Null passes through, so a box that could not be
// made is simply skipped.
object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

// lesson_order answers 1 both ways for equal titles, but std::stable_sort needs a strict order.
// Requiring that the reverse be false turns such a pair into a tie, and ties keep the order they
// already had.
void sort_lessons(std::vector<lesson *> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](lesson *a, lesson *b) { return lesson_order(a, b) && !lesson_order(b, a); });
}

bool contains_suffix(const char *name)
{
    return name && std::strstr(name, ".ruvlesson") != nullptr;
}

void save_task(void *)
{
    lessonbrowser_saveknownlessons();
}

void cleanup_task(void *)
{
    lessonbrowserglobal_cleanup();
}

void global_harvest(object *, symbol *, long, atom *)
{
    lessonbrowserglobal_harvest();
}

}  // namespace

// ---- the catalogue ------------------------------------------------------------------

void lessonbrowser_findlessons(void)
{
    // Adds to whatever catalogue exists, so a rebuild has to run lessonbrowserglobal_cleanup first
    // or the lessons would be listed twice.
    lesson_initclass();
    if (!g_catalogue) g_catalogue = new Catalogue();
    linklist *folders = packages_createsubpathlist("lessons", 1);
    // Must come before the folders are searched, because lesson_add looks up each id in g_known to
    // decide whether the lesson is new.
    lessonbrowser_getknownlessons();
    if (!g_savetask) {
        quittask_install(save_task, nullptr);
        g_savetask = true;
    }
    if (!folders) return;
    // The list items are path numbers stored as pointers, not objects.
    for (long i = 0; i < linklist_getsize(folders); ++i)
        lesson_checkfolder(static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(folders, i))));
    object_free(folders);
}

void lesson_checkfolder(short path)
{
    void *folder = path ? path_openfolder(path) : nullptr;
    if (!folder) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    // Subfolders are only collected while the folder is being read and are searched after it is
    // closed, so a deep tree does not hold one open folder per level.
    std::vector<short> subfolders;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (contains_suffix(name)) {
            // Opened without showing. A document that cannot be read gets its console line from
            // lesson_open and is left out.
            if (lesson *x = lesson_open(name, path, 0)) lesson_add(x);
        } else if (type == FILETYPE_FOLDER) {
            short sub = 0;
            if (path_getpath(path, name, &sub) == 0 && sub) subfolders.push_back(sub);
        }
    }
    path_closefolder(folder);
    for (short sub : subfolders) lesson_checkfolder(sub);
}

void lessonbrowser_loadimage(lesson *x)
{
    if (!x || !x->coverimage || !g_catalogue) return;
    // The cover is looked up with the cache folder as the default path. The early return above
    // comes before the switch, so every route past this point restores the old default.
    const short before = path_getdefault();
    path_setdefault(ruvcache_getpath(), 0);
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", x->coverimage->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        if (t_jsurface *image = jgraphics_image_surface_create_from_file(name, path))
            g_catalogue->images[x] = image;
    path_setdefault(before, 0);
}

// Takes ownership of the lesson. The list is sorted again on each call, so indexes handed out
// earlier may mean another lesson afterwards.
void lesson_add(lesson *x)
{
    if (!x) return;
    if (!g_catalogue) g_catalogue = new Catalogue();
    g_catalogue->lessons.push_back(x);
    if (x->coverimage) lessonbrowser_loadimage(x);
    atom_long known = 0;
    // New unless the id is among the known ones. Lessons with an empty id are not recorded when
    // saving, so that does not make them known.
    x->isnew = !(g_known && x->id && dictionary_getlong(g_known, x->id, &known) == 0) ? 1 : 0;
    sort_lessons(g_catalogue->lessons);
}

long lessonbrowser_lessoncount(void)
{
    return g_catalogue ? static_cast<long>(g_catalogue->lessons.size()) : 0;
}

lesson *lessonbrowser_getlesson(long index)
{
    if (!g_catalogue || index < 0 || index >= lessonbrowser_lessoncount()) return nullptr;
    return g_catalogue->lessons[static_cast<size_t>(index)];
}

t_jsurface *lessonbrowser_getimage(lesson *x)
{
    if (!g_catalogue || !x) return nullptr;
    const auto it = g_catalogue->images.find(x);
    return it == g_catalogue->images.end() ? nullptr : it->second;
}

// Works on a copy of the preference entry, so g_known can be freed and changed without touching
// the preferences. With nothing stored, it is an empty dictionary and each lesson counts as new.
void lessonbrowser_getknownlessons(void)
{
    if (g_known) object_free(g_known);
    g_known = dictionary_new();
    object *stored = nullptr;
    if (dictionary *prefs = simpleprefs_dictionary();
        prefs && dictionary_getdictionary(prefs, S("knownlessons"), &stored) == 0 && stored)
        dictionary_copyunique(g_known, reinterpret_cast<dictionary *>(stored));
}

// Every lesson in the catalogue becomes known, whether or not it was opened. Ids loaded earlier
// are kept too, so lessons of a package that is now disabled do not turn new again when it
// returns.
void lessonbrowser_saveknownlessons(void)
{
    if (!g_known) g_known = dictionary_new();
    if (g_catalogue)
        for (lesson *x : g_catalogue->lessons)
            if (x->id && x->id != S("")) dictionary_appendlong(g_known, x->id, 1);
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs) return;
    // The preferences receive their own copy and g_known stays ours; handing over g_known itself
    // would let the next reload free a dictionary the preferences hold.
    dictionary *copy = dictionary_new();
    dictionary_copyunique(copy, g_known);
    dictionary_appenddictionary(prefs, S("knownlessons"), reinterpret_cast<object *>(copy));
    simpleprefs_changed();
    simpleprefs_watcher_qfn();
}

// Only schedules the rebuild, so the caller finishes before any lesson is freed. Without the
// global object nothing is scheduled.
void lessonbrowser_harvestlessons(void)
{
    lessonbrowser_initclass();
    if (g_global) defer(g_global, reinterpret_cast<method>(global_harvest), nullptr, 0, nullptr);
}

// The order is fixed: drop the old catalogue, gather the new one, then notify. Until that notice
// the browsers' lists still refer to lessons of the old catalogue, some of them freed.
void lessonbrowserglobal_harvest(void)
{
    lessonbrowserglobal_cleanup();
    lessonbrowser_findlessons();
    object_notify(lesson_getheadmaster(), S("lesson_status_changed"), nullptr);
}

void lessonbrowserglobal_cleanup(void)
{
    if (!g_catalogue) return;
    Catalogue *old = g_catalogue;
    // Cleared before anything is freed, so code that runs because of the freeing finds no
    // catalogue rather than a half-emptied one.
    g_catalogue = nullptr;
    for (auto &[x, image] : old->images)
        if (image) jgraphics_surface_destroy(image);
    for (lesson *x : old->lessons) {
        if (x->workpatcher) {
            // In use: its window and work patcher keep reading it until that closes.
            x->orphaned = 1;
            lesson_keep(x);
        } else {
            object_free(x);
        }
    }
    delete old;
}

// ---- the browser --------------------------------------------------------------------

namespace {

void set_rect(object *box, double l, double t, double w, double h)
{
    if (!alive(box)) return;
    rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

void show(object *box, bool visible)
{
    if (alive(box)) jbox_set_hidden(box, visible ? 0 : 1);
}

void send_sym(object *o, const char *message, symbol *s)
{
    if (!o) return;
    atom a;
    atom_setsym(&a, s);
    typedmess(o, S(message), 1, &a);
}

// No topic, or the empty one, lets every lesson through. The catalogue is already sorted, so the
// filtered list needs no sorting of its own.
void filter(LessonBrowser *x)
{
    x->filtered->clear();
    if (!g_catalogue) return;
    for (lesson *l : g_catalogue->lessons)
        if (!x->topicfilter || x->topicfilter == S("") || lesson_hastopic(l, x->topicfilter))
            x->filtered->push_back(l);
}

// The level lists ignore the topic filter, which applies only to the list box. The list is filled
// even when the bar could not be made, since resized decides by it which rows to show.
void updatelevel(LessonBrowser *x, long level)
{
    std::vector<lesson *> &list = *x->levels[level];
    list.clear();
    if (g_catalogue)
        for (lesson *l : g_catalogue->lessons)
            if (l->level == level) list.push_back(l);
    sort_lessons(list);
    object *bar = inner(x->rectbar[level]);
    if (!bar) return;
    typedmess(bar, S("clear"), 0, nullptr);
    for (size_t i = 0; i < list.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%zu", i);
        atom a[4];
        atom_setsym(a, S(name));
        // Squares are 16 wide with a gap of 5: square 2 runs from 42 to 58. The pointer tracking
        // in browser_notify uses the same step of 21, so the two must change together.
        atom_setlong(a + 1, static_cast<long>(i) * 21);
        atom_setlong(a + 2, static_cast<long>(i) * 21 + 16);
        atom_setlong(a + 3, -1);
        typedmess(bar, S("addrect"), 4, a);
        long state = 0;
        lesson_status(list[i], nullptr, &state);
        // The bar's states are one higher than the lesson's, as in browser_getstate. The first
        // atom still holds the square's name, and only two atoms are sent.
        atom_setlong(a + 1, state + 1);
        typedmess(bar, S("set"), 2, a);
    }
}

// Returns the number of topics even when there is no menu, so that resized can decide whether to
// show the row. The array is freed here; the symbols are not.
long listtopics(LessonBrowser *x)
{
    object *menu = inner(x->topicmenu);
    if (menu) typedmess(menu, S("clear"), 0, nullptr);
    long count = 0;
    symbol **topics = nullptr;
    lesson_gettopics(&count, &topics);
    if (menu && count > 0) {
        // The entry is translated, and browser_notify compares the chosen name with the same
        // translation to recognize it.
        send_sym(menu, "append", gensym_tr("All"));
        for (long i = 0; i < count; ++i) send_sym(menu, "append", topics[i]);
    }
    if (topics) sysmem_freeptr(topics);
    return count;
}

double header_width(long level)
{
    symbol *font = preferences_getsystemfontname();
    // Has to match the font and size that make_objects gives the headers, or the width would not
    // fit the text. Without a font the width is just the margin of 5.
    t_jfont *f = jfont_create(font && *font->name ? font->name : "Arial", 0, 0, 14);
    double w = 0, h = 0;
    if (f) {
        jfont_text_measure(f, str_tr(kHeaders[level]), &w, &h);
        jfont_destroy(f);
    }
    return w + 5;
}

void resized(LessonBrowser *x)
{
    rect r{};
    if (alive(x->view) && object_attr_get_rect(x->view, S("rect"), &r) == RUV_ERR_NONE) {
        x->viewrect[0] = r.x;
        x->viewrect[1] = r.y;
        x->viewrect[2] = r.width;
        x->viewrect[3] = r.height;
    }
    const double w = x->viewrect[2], h = x->viewrect[3];
    // Each level that has lessons takes 46 and an empty one takes nothing. With two such levels y
    // goes 6, 52, 98; with topics the label sits at 122 and the list begins at 162, without them
    // the list begins at 122.
    double y = 6;
    for (long level = 0; level < kLevels; ++level) {
        const bool any = !x->levels[level]->empty();
        show(x->header[level], any);
        show(x->rectbar[level], any);
        if (!any) continue;
        set_rect(x->header[level], 15, y, header_width(level), 27);
        set_rect(x->rectbar[level], 20, y + 27, w - 20, 16);
        y += 46;
    }
    double top = y + 24;
    const bool topics = listtopics(x) > 0;
    show(x->topiclabel, topics);
    show(x->topicmenu, topics);
    if (topics) {
        set_rect(x->topiclabel, 15, y + 24, 95, 20);
        set_rect(x->topicmenu, 110, y + 23, 150, 20);
        top = y + 64;
    }
    set_rect(x->lessonlist, 0, top, w, h - top);
}

// The levels are filled first, because resized reads from them which rows to show. The filtered
// list is not rebuilt here; a caller that needs that runs filter beforehand.
void refresh(LessonBrowser *x)
{
    for (long level = 0; level < kLevels; ++level) updatelevel(x, level);
    resized(x);
    if (object *list = inner(x->lessonlist)) {
        typedmess(list, S("refresh"), 0, nullptr);
        jbox_redraw(reinterpret_cast<jbox *>(x->lessonlist));
    }
}

void refresh_list(LessonBrowser *x)
{
    if (object *list = inner(x->lessonlist)) typedmess(list, S("refresh"), 0, nullptr);
}

void attach(LessonBrowser *x, object *o, const char *space)
{
    if (alive(o)) object_attach_byptr_register(x, o, S(space));
}

void detach(LessonBrowser *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

void make_patcher(LessonBrowser *x)
{
    jrgba bg{1, 1, 1, 1};
    // The color starts as opaque white, so bg holds a usable value even if the lookup leaves it
    // alone.
    jcolor_getcolor(S("browser_background"), &bg, nullptr);
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title Lessons @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @noedit 1 @toolbarid lessonbrowser",
        0.0, 0.0, 300.0, 600.0, bg.red, bg.green, bg.blue, bg.alpha);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    // Without a patcher browser_new makes no boxes, and the helpers that work on boxes pass over
    // the null pointers.
    if (!x->patcher) return;
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    attach(x, x->patcher, "nobox");
}

object *make_comment(LessonBrowser *x, const char *text, double size)
{
    symbol *font = preferences_getsystemfontname();
    object *box = newobject_sprintf(x->patcher,
                                    "@ruvclass comment @fontsize %.1f @fontname %s @patching_rect 0 0 100 20",
                                    size, font && *font->name ? font->name : "Arial");
    if (object *o = inner(box)) {
        jcolor_linkcolor(o, S("ruvwindow_posttext"), S("textcolor"));
        // The text is sent as a message rather than put into the attribute string, so spaces or an
        // at sign in a translation are not parsed as attributes.
        send_sym(o, "set", S(text));
    }
    return box;
}

void make_objects(LessonBrowser *x)
{
    for (long level = 0; level < kLevels; ++level) {
        x->header[level] = make_comment(x, str_tr(kHeaders[level]), 14);
        x->rectbar[level] = newobject_sprintf(x->patcher, "@ruvclass rectbar @patching_rect 0 0 100 16");
        if (object *bar = inner(x->rectbar[level])) {
            // The bar gets the browser as supplier of its states and its level as id. Attaching to
            // it is what brings its "rectbar_track" and "rectbar_click" to browser_notify.
            object_attr_setobj(bar, S("statesupplier"), x);
            object_attr_setlong(bar, S("id"), level);
            attach(x, bar, "box");
        }
    }
    x->topiclabel = make_comment(x, str_tr("Topic:"), 12);
    x->topicmenu = newobject_sprintf(x->patcher, "@ruvclass umenu @patching_rect 0 0 150 20");
    attach(x, inner(x->topicmenu), "box");
    // The list box's class is registered elsewhere. Until it exists the browser runs without a
    // list, and lessonlist stays null.
    if (class_findbyname(S("box"), S("lessonlist"))) {
        x->lessonlist = newobject_sprintf(x->patcher, "@ruvclass lessonlist @patching_rect 0 0 100 100");
        if (object *list = inner(x->lessonlist)) object_attr_setobj(list, S("browser"), x);
    }
}

object *make_view(LessonBrowser *x, symbol *name)
{
    // An earlier view is replaced. It is detached before it is freed, so its "free" notice does
    // not come back here while the new one is being made.
    if (alive(x->view)) {
        detach(x, x->view);
        object_free(x->view);
    }
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, name);
    // A null name leaves out the second argument, so the view is made from the patcher alone.
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), name ? 2 : 1, av));
    if (!x->view) return nullptr;
    attach(x, x->view, "nobox");
    object_attr_setobj(x->view, S("owner"), &x->ob);
    return x->view;
}

// The bars are told apart by their inner object. A sender that is none of them counts as level 0,
// so callers should pass only senders of bar messages.
long level_of(LessonBrowser *x, object *sender)
{
    for (long level = 0; level < kLevels; ++level)
        if (sender && sender == inner(x->rectbar[level])) return level;
    return 0;
}

// The index is that of the square in the bar, which is also the place in the level's list. A
// negative index, such as -1 for no square, gives null.
lesson *lesson_at(LessonBrowser *x, long level, long index)
{
    if (level < 0 || level >= kLevels || index < 0) return nullptr;
    const std::vector<lesson *> &list = *x->levels[level];
    return index < static_cast<long>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

void forget_owner(LessonBrowser *x)
{
    // The pointer is the key of the window's entry in g_browsers, so the entry is erased before
    // the pointer is cleared.
    if (!x->ownerpatcherview) return;
    detach(x, x->ownerpatcherview);
    if (g_browsers) g_browsers->erase(x->ownerpatcherview);
    x->ownerpatcherview = nullptr;
}

void *browser_new()
{
    if (!g_catalogue) lessonbrowser_findlessons();
    auto *x = static_cast<LessonBrowser *>(object_alloc(g_browserclass));
    if (!x) return nullptr;
    // The vectors exist before the browser attaches to the headmaster, because a
    // "lesson_status_changed" runs filter and refresh on them at once.
    x->filtered = new std::vector<lesson *>();
    for (auto &level : x->levels) level = new std::vector<lesson *>();
    x->topicfilter = S("");
    x->viewrect[2] = 300;
    x->viewrect[3] = 600;
    object_register(S("nobox"), symbol_unique(), x);
    object_attach_byptr(x, lesson_getheadmaster());
    make_patcher(x);
    if (x->patcher) make_objects(x);
    filter(x);
    return x;
}

// Every attachment is cut before the vectors go, so no notice can reach a browser that is half
// freed. The view is freed before the patcher it shows.
void browser_free(LessonBrowser *x)
{
    lessonbubble_hide(x);
    object_detach_byptr(x, lesson_getheadmaster());
    forget_owner(x);
    detach(x, x->view);
    // Skipped when the patcher's own freeing led here, since browser_notify has then cleared both
    // pointers already.
    if (object *p = x->patcher; alive(p)) {
        detach(x, p);
        x->patcher = nullptr;
        if (alive(x->view)) object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
    delete x->filtered;
    for (auto &level : x->levels) delete level;
}

void *browser_notify(LessonBrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    if (msg == S("free")) {
        if (from && from == x->patcher) {
            detach(x, x->patcher);
            // Cleared before the browser frees itself, so browser_free does not free the patcher a
            // second time. After object_free(x) nothing may touch x, so both branches that free it
            // go straight to the return.
            x->patcher = x->view = nullptr;
            object_free(x);
        } else if (from && from == x->ownerpatcherview) {
            // The window is going: its browser goes with it.
            forget_owner(x);
            object_free(x);
        } else if (from && from == x->view) {
            x->view = nullptr;
        }
        return nullptr;
    }
    if (msg == S("attr_modified") && from && object_classname(from) == S("patcherview") && data) {
        auto *attr = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
        // A view that becomes visible also gets its list filtered and refreshed, since lessons may
        // have changed while it was hidden; a mere resize only lays the boxes out again.
        if (attr == S("rect") || attr == S("visible")) resized(x);
        if (attr == S("visible") && object_attr_getlong(from, S("visible"))) {
            filter(x);
            refresh_list(x);
        }
    } else if (msg == S("modified") && from && from == inner(x->topicmenu)) {
        symbol *name = object_attr_getsym(from, S("activename"));
        // No name and the translated "All" both clear the filter. Only the list box is refreshed,
        // because the bars do not follow the topic.
        x->topicfilter = !name || name == gensym_tr("All") ? S("") : name;
        filter(x);
        refresh_list(x);
    } else if (msg == S("rectbar_track") && from) {
        // The bubble of the lesson under the pointer, below its square.
        const long index = object_attr_getlong(from, S("mouseover"));
        const long level = level_of(x, from);
        lesson *l = lesson_at(x, level, index);
        auto *view = static_cast<object *>(data);
        rect r{};
        if (!l || !alive(view) || jbox_get_rect_for_view(x->rectbar[level], view, &r) != RUV_ERR_NONE) {
            lessonbubble_hide(x);
        } else {
            // The point is the middle of the square's lower edge: square 3 starts at 63, so x is
            // 63 + 8 = 71 from the bar's left. It is converted to screen coordinates because the
            // bubble is placed on the screen.
            long sx = 0, sy = 0;
            patcherview_canvas_to_screen(view, r.x + 8 + static_cast<double>(index) * 21, r.y + r.height, &sx,
                                         &sy);
            lessonbubble_show(x, l, static_cast<int>(sx), static_cast<int>(sy));
        }
    } else if (msg == S("rectbar_click") && from) {
        const long index = object_attr_getlong(from, S("mouseover"));
        if (index != -1)
            if (lesson *l = lesson_at(x, level_of(x, from), index)) lesson_show(l);
    } else if (msg == S("lesson_status_changed")) {
        // Comes first because the old lists may refer to lessons a rebuild has freed. The
        // message's data is not needed: it is one lesson after an event and null after a rebuild.
        filter(x);
        refresh(x);
    }
    return nullptr;
}

long browser_updatecommand(LessonBrowser *x, symbol *command, long *enabled)
{
    if (enabled) *enabled = 1;
    return object_commandenabled(x, command);
}

object *browser_makepatcherview(LessonBrowser *x, symbol *name)
{
    return make_view(x, name);
}

// The same offset of one as in updatelevel, so the bar sees one numbering whether it is told or
// asks. An index without a lesson gives 1.
long browser_getstate(LessonBrowser *x, long level, long index)
{
    lesson *l = lesson_at(x, level, index);
    if (!l) return 1;
    long state = 0;
    lesson_status(l, nullptr, &state);
    return state + 1;
}

void browser_refresh(LessonBrowser *x)
{
    refresh(x);
}

long command_handler(LessonBrowser *x, symbol *name, long, atom *, atom *result)
{
    // Set for each of the registered commands, including those that do nothing more here.
    if (result) atom_setlong(result, 1);
    if (name == S("closesidebar") && alive(x->ownerpatcherview))
        object_method(x->ownerpatcherview, S("closesidebar"));
    // More lessons are found in the package manager's store.
    if (name == S("searchlessons") && class_findbyname(S("nobox"), S("unibrowser"))) {
        atom args[3];
        atom_setsym(args, S("#store/search/categories%3Alessons"));
        atom_setsym(args + 1, S("pman"));
        atom_setlong(args + 2, 0);
        object_new_typed(S("nobox"), S("unibrowser"), 3, args);
    }
    return 0;
}

long command_enabler(LessonBrowser *, symbol *)
{
    return 1;
}

// The view's "lessonbrowser": the browser of that window, made on first use.
object *browser_for_view(object *view)
{
    if (!alive(view)) return nullptr;
    if (!g_browsers) g_browsers = new std::unordered_map<object *, object *>();
    auto it = g_browsers->find(view);
    object *b = it != g_browsers->end() ? it->second : nullptr;
    // A missing entry and one whose browser has died are treated alike: a new browser is made and
    // takes the place in the map.
    if (!alive(b)) {
        b = static_cast<object *>(object_new_typed(S("nobox"), S("lessonbrowser"), 0, nullptr));
        if (!b) return nullptr;
        auto *x = reinterpret_cast<LessonBrowser *>(b);
        x->ownerpatcherview = view;
        // Attached so that the window's freeing reaches browser_notify, which drops the map entry
        // and frees the browser along with it.
        attach(x, view, "nobox");
        (*g_browsers)[view] = b;
        make_view(x, S(""));
    }
    auto *x = reinterpret_cast<LessonBrowser *>(b);
    // Done on each request, so a browser that already existed shows current states and topics when
    // its drawer opens again.
    refresh(x);
    return x->view;
}

}  // namespace

// A null or dead view is caught by browser_for_view, which then returns null, and no message is
// sent to it.
void lessonbrowser_show(object *view)
{
    lessonbrowser_initclass();
    object *browserview = browser_for_view(view);
    if (!browserview) return;
    atom a;
    atom_setobj(&a, browserview);
    typedmess(view, S("opendrawerwithpatcherview"), 1, &a);
}

long lessonbrowser_filteredcount(object *browser)
{
    // The class is checked before the cast, so any other object counts as an empty list.
    // lessonbrowser_filteredlesson takes its bound from here and so returns null for such an
    // object.
    if (!alive(browser) || object_classname(browser) != S("lessonbrowser")) return 0;
    return static_cast<long>(reinterpret_cast<LessonBrowser *>(browser)->filtered->size());
}

lesson *lessonbrowser_filteredlesson(object *browser, long row)
{
    if (row < 0 || row >= lessonbrowser_filteredcount(browser)) return nullptr;
    return (*reinterpret_cast<LessonBrowser *>(browser)->filtered)[static_cast<size_t>(row)];
}

void lessonbrowser_initclass(void)
{
    if (g_browserclass) return;
    // Comes first because each new browser attaches to the headmaster made there.
    lesson_initclass();
    ruvclass *c =
        class_new("lessonbrowser", M(browser_new), M(browser_free), sizeof(LessonBrowser), nullptr, 0);
    if (!c) return;
    const std::pair<const char *, method> cant[] = {
        {"notify", M(browser_notify)},
        {"updatecommand", M(browser_updatecommand)},
        {"makepatcherview", M(browser_makepatcherview)},
        {"getstate", M(browser_getstate)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(browser_refresh), "refresh", 0);
    for (const char *command : {"closesidebar", "sidebarsearchbarenabler", "titleenabler", "searchlessons"})
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(LessonBrowser, view)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     offsetof(LessonBrowser, ownerpatcherview)));
    if (class_register(S("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_browserclass = c;
    ruvclass *g = class_new("lessonbrowserglobal", M(+[]() -> void * { return object_alloc(g_globalclass); }),
                            nullptr, sizeof(object), nullptr, 0);
    if (g && class_register(S("nobox"), g) == 0) {
        // Stored before the object is made, because the constructor above allocates from this
        // pointer. Without the object, lessonbrowser_harvestlessons has no target and does
        // nothing.
        g_globalclass = g;
        g_global = static_cast<object *>(object_new_typed(S("nobox"), S("lessonbrowserglobal"), 0, nullptr));
    } else if (g) {
        object_free(g);
    }
    quittask_install(cleanup_task, nullptr);
    // The hooks are set last, only once the class is registered, so neither a window's request nor
    // a package change can arrive before browsers can be made.
    patcherview_setlessonbrowsermaker(browser_for_view);
    packages_setlessonharvesthook(lessonbrowser_harvestlessons);
}
