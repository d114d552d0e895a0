// Lesson records: reading a ".ruvlesson" document into a `lesson`, its steps and their
// times, the topic index, the states that the calendar's events give a lesson, and the
// headmaster that tells the lesson browsers when a state changes. Input is a document
// the user may have edited by hand: anything of the wrong kind takes the default of its
// key with one console line, never a read past what the document holds.
#include "ruv/lesson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "lesson_internal.h"
#include "project_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

using project_detail::M;
using project_detail::S;

namespace {

// Set only once registration has succeeded, so null means the class is not ready and the next
// lesson_initclass tries again.
ruvclass *g_lessonclass = nullptr;
ruvclass *g_headmasterclass = nullptr;
// The one object that browsers attach to in order to hear "lesson_status_changed". It stays null
// when its class could not be registered.
object *g_headmaster = nullptr;
// Topic to the lessons that name it (references: the index never frees a lesson).
std::unordered_map<symbol *, std::vector<lesson *>> *g_topics = nullptr;

// A null text is copied as "", so the result is null only when the allocation fails. The block
// belongs to the caller and goes back through free_text.
char *copy_text(const char *text)
{
    if (!text) text = "";
    const size_t n = std::strlen(text);
    auto *p = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (p) std::memcpy(p, text, n + 1);
    return p;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
// read_metadata and free_steps rely on this when a lesson is read again.
void free_text(char *&text)
{
    if (text) sysmem_freeptr(text);
    text = nullptr;
}

const char *lesson_name(lesson *x)
{
    return x && x->filename ? x->filename->name : "";
}

// The text of an entry stored as a symbol or a string; null for anything else.
const char *text_of(const atom &a)
{
    if (atom_gettype(&a) == atomtype_sym) return a.value.v_sym ? a.value.v_sym->name : "";
    if (atomisstring(&a)) return string_getptr(static_cast<string *>(a.value.v_obj));
    return nullptr;
}

// Where a key of the wrong kind is met, for the console line about it.
struct Reading {
    lesson *x;
    const char *where;  // "metadata", "files", or a step
};

void wrong_kind(const Reading &r, const char *key, const char *wanted)
{
    object_error(nullptr, "lesson %s: %s \"%s\" is not %s; its default is used", lesson_name(r.x), r.where,
                 key, wanted);
}

// An absent key gives the default silently; an entry of another kind gives it with a console line.
// Numbers are not turned into text, so a title stored as 5 counts as the wrong kind.
symbol *read_symbol(dictionary *d, const char *key, symbol *def, const Reading &r)
{
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return def;
    // An empty text is still a text and replaces the default: "start_patcher" stored as "" gives
    // the empty symbol rather than null, so users of the field have to test for both.
    if (const char *text = text_of(a)) return S(text);
    wrong_kind(r, key, "a text");
    return def;
}

char *read_text(dictionary *d, const char *key, const Reading &r)
{
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return copy_text("");
    if (const char *text = text_of(a)) return copy_text(text);
    wrong_kind(r, key, "a text");
    return copy_text("");
}

// A fractional number loses its fraction toward zero, so 2.9 reads as 2 and -2.9 as -2. NaN and
// infinity have no integer value and take the default with a console line.
long read_long(dictionary *d, const char *key, long def, const Reading &r)
{
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return def;
    if (atom_gettype(&a) == atomtype_long) return static_cast<long>(atom_getlong(&a));
    if (atom_gettype(&a) == atomtype_float && std::isfinite(atom_getfloat(&a)))
        return static_cast<long>(atom_getfloat(&a));
    wrong_kind(r, key, "a number");
    return def;
}

// The result is the dictionary held by the entry, not a copy. Callers do not free it and must be
// done with it before the document is freed in lesson_open.
dictionary *read_dictionary(dictionary *d, const char *key, const Reading &r)
{
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return nullptr;
    if (atomisdictionary(&a)) return static_cast<dictionary *>(a.value.v_obj);
    wrong_kind(r, key, "a dictionary");
    return nullptr;
}

// The atoms of an array entry; false (with a line) for an entry of another kind.
bool read_array(dictionary *d, const char *key, const Reading &r, long &ac, atom *&av)
{
    // Cleared before anything can fail, so a caller that gets false also sees an empty array. True
    // may still come with a count of 0. The atoms stay the array's own.
    ac = 0;
    av = nullptr;
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return false;
    if (atomisatomarray(&a)) {
        atomarray_getatoms(static_cast<atomarray *>(a.value.v_obj), &ac, &av);
        return true;
    }
    wrong_kind(r, key, "an array");
    return false;
}

// "M:S:H" as minutes, seconds and hundredths; fields that do not parse count as 0.
double time_from_text(const char *text)
{
    // The result is in milliseconds: "1:30:50" gives 60000 + 30000 + 500 = 90500. Scanning stops
    // at the first field that does not parse, so "2:x" gives 120000, and a lone "45" is 45
    // minutes.
    int minutes = 0, seconds = 0, hundredths = 0;
    std::sscanf(text, "%d:%d:%d", &minutes, &seconds, &hundredths);
    return minutes * 60000.0 + seconds * 1000.0 + hundredths * 10.0;
}

// A time entry, or `def` when absent; an atom that is no time gives 0 with a line.
double read_time(dictionary *d, symbol *key, double def, const Reading *r)
{
    // A null dictionary counts as an absent key, which lets read_steps pass a step that is not a
    // dictionary. Numbers are taken as milliseconds without conversion; only texts go through
    // time_from_text.
    atom a{};
    if (!d || !key || dictionary_getatom(d, key, &a) != 0) return def;
    switch (atom_gettype(&a)) {
        case atomtype_long:
            return static_cast<double>(atom_getlong(&a));
        case atomtype_float:
            if (std::isfinite(atom_getfloat(&a))) return atom_getfloat(&a);
            break;
        default:
            if (const char *text = text_of(a)) return time_from_text(text);
            break;
    }
    // Without a Reading the lesson is not known here, as when lesson_gettime is called from
    // outside, so the line names only the key.
    if (r)
        wrong_kind(*r, key->name, "a time");
    else
        object_error(nullptr, "lesson: \"%s\" is not a time; 0 is used", key->name);
    return 0;
}

// A topic repeated in one document adds the lesson twice. lesson_hastopic still answers 1, and
// unindex erases every copy.
void index_topic(symbol *topic, lesson *x)
{
    if (!g_topics) g_topics = new std::unordered_map<symbol *, std::vector<lesson *>>();
    (*g_topics)[topic].push_back(x);
}

// The index holds bare pointers, so this has to run before the lesson's memory goes. It searches
// every topic, since a lesson does not remember which ones it was filed under.
void unindex(lesson *x)
{
    if (!g_topics) return;
    for (auto &entry : *g_topics) std::erase(entry.second, x);
}

// Frees the texts of each step before the array that holds their pointers, then resets both fields
// together, so that steps is non-null exactly when stepcount counts real entries.
void free_steps(lesson *x)
{
    for (long i = 0; i < x->stepcount; ++i) {
        free_text(x->steps[i].description);
        free_text(x->steps[i].comment);
    }
    if (x->steps) sysmem_freeptr(x->steps);
    x->steps = nullptr;
    x->stepcount = 0;
}

void read_metadata(lesson *x, dictionary *meta)
{
    const Reading r{x, "metadata"};
    x->title = read_symbol(meta, "title", S(""), r);
    x->estimatedtime = read_long(meta, "estimated_time", 0, r);
    free_text(x->description);
    x->description = read_text(meta, "description", r);
    symbol *level = read_symbol(meta, "level", S("intro"), r);
    // Symbols are compared by pointer. Any other text, such as "expert", falls through to the
    // intro level without a console line, because it is of the right kind.
    x->level = level == S("intermediate") ? LESSON_LEVEL_INTERMEDIATE
               : level == S("advanced")   ? LESSON_LEVEL_ADVANCED
                                          : LESSON_LEVEL_INTRO;
    x->sequence = read_long(meta, "sequence", 0, r);
    long ac = 0;
    atom *av = nullptr;
    // Elements of the array that are not texts are skipped silently; the others are indexed in
    // document order.
    if (read_array(meta, "topics", r, ac, av))
        for (long i = 0; i < ac; ++i)
            if (const char *topic = text_of(av[i])) index_topic(S(topic), x);
    x->id = read_symbol(meta, "id", S(""), r);
    x->minwidth = read_long(meta, "minwidth", 0, r);
    x->maxwidth = read_long(meta, "maxwidth", 0, r);
}

void read_files(lesson *x, dictionary *files)
{
    const Reading r{x, "files"};
    // The patchers and the cover image default to null, while the movie and the HTML names default
    // to the empty symbol. lesson_add, for one, takes a null cover image to mean there is nothing
    // to load.
    x->startpatcher = read_symbol(files, "start_patcher", nullptr, r);
    x->endpatcher = read_symbol(files, "end_patcher", nullptr, r);
    x->movie = read_symbol(files, "movie", S(""), r);
    x->coverimage = read_symbol(files, "coverimage", nullptr, r);
    x->htmlfolder = read_symbol(files, "html", S(""), r);
    x->htmlintro = read_symbol(files, "htmlintro", S(""), r);
}

// Steps that are not dictionaries keep their place with the defaults, so the numbering
// and the stops of the others stay as the document means them.
void read_steps(lesson *x, dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    // The old steps go first, so a document without a "steps" array leaves the lesson with none
    // rather than with those of an earlier reading.
    free_steps(x);
    if (!read_array(d, "steps", Reading{x, "the document's"}, ac, av) || ac <= 0) return;
    x->steps = static_cast<lessonstep *>(sysmem_newptrclear(static_cast<long>(sizeof(lessonstep)) * ac));
    if (!x->steps) return;
    // Set only after the allocation succeeded, because the count is what the loops and
    // lesson_getstep trust as the bound.
    x->stepcount = ac;
    // The index must lie within the array. The loop asks for i + 1 only when step i is not the
    // last one.
    auto step_of = [&](long i) -> dictionary * {
        return atomisdictionary(av + i) ? static_cast<dictionary *>(av[i].value.v_obj) : nullptr;
    };
    for (long i = 0; i < ac; ++i) {
        lessonstep &s = x->steps[i];
        dictionary *step = step_of(i);
        char where[48];
        std::snprintf(where, sizeof where, "step %ld", i + 1);
        const Reading r{x, where};
        if (!step) object_error(nullptr, "lesson %s: step %ld is not a dictionary", lesson_name(x), i + 1);
        s.start = read_time(step, S("start"), 0, &r);
        // A step without its own stop ends where the next one starts, and the last gets -1. Three
        // steps starting at 0, "0:10:0" and "0:25:0" therefore stop at 10000, 25000 and -1.
        if (step && dictionary_hasentry(step, S("stop")))
            s.stop = read_time(step, S("stop"), 0, &r);
        else if (i == ac - 1)
            s.stop = -1;
        else
            s.stop = read_time(step_of(i + 1), S("start"), 0, nullptr);
        s.description = step ? read_text(step, "description", r) : copy_text("");
        s.comment = step ? read_text(step, "comment", r) : copy_text("");
        s.number = step ? read_long(step, "number", i + 1, r) : i + 1;
        s.name = step && !x->moviebased ? read_symbol(step, "name", S(""), r) : S("");
    }
}

void *lesson_new_method()
{
    auto *x = static_cast<lesson *>(object_alloc(g_lessonclass));
    if (!x) return nullptr;
    x->description = copy_text("");
    x->title = x->id = x->movie = x->htmlfolder = x->htmlintro = x->filename = S("");
    return x;
}

// Detaching first keeps the patcher from notifying a lesson that is gone. The work patcher itself
// is not freed and stays open. The topic index is cleared while the pointer still identifies the
// lesson.
void lesson_free_method(lesson *x)
{
    if (x->workpatcher) object_detach_byptr(x, x->workpatcher);
    unindex(x);
    free_steps(x);
    free_text(x->description);
}

void *headmaster_new_method()
{
    return object_alloc(g_headmasterclass);
}

bool unsafe_relative(const char *name)
{
    // An empty name, a leading slash or backslash, and a colon anywhere (a drive or volume) are
    // all refused before the components are looked at.
    if (!name || !*name || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return true;
    const std::string text(name);
    size_t begin = 0;
    // Compares whole components between slashes of either kind: "html/../x" splits into "html",
    // ".." and "x" and is refused, while "a..b" passes. With no separator left, end becomes the
    // length, so begin moves past it and the loop stops.
    while (begin <= text.size()) {
        size_t end = text.find_first_of("/\\", begin);
        if (end == std::string::npos) end = text.size();
        if (text.compare(begin, end - begin, "..") == 0) return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace

// May be called any number of times; lesson_new and lesson_getheadmaster call it on each use. The
// class pointer is the guard, so a failed registration leaves everything as it was.
void lesson_initclass(void)
{
    if (g_lessonclass) return;
    ruvclass *c =
        class_new("lesson", M(lesson_new_method), M(lesson_free_method), sizeof(lesson), nullptr, 0);
    if (!c) return;
    class_addmethod(c, M(lesson_notify), "notify", atomtype_cant, 0);
    if (class_register(S("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_lessonclass = c;
    loader_registeropener(RUV_FOURCC('r', 'L', 's', 'n'), lesson_opener);
    ruvclass *h = class_new("headmaster", M(headmaster_new_method), nullptr, sizeof(object), nullptr, 0);
    if (h && class_register(S("nobox"), h) == 0) {
        // Stored before the object is made, because headmaster_new_method allocates from this
        // pointer.
        g_headmasterclass = h;
        g_headmaster = static_cast<object *>(object_new_typed(S("nobox"), S("headmaster"), 0, nullptr));
        if (g_headmaster) object_register_unique(S("nobox"), S("headmaster"), g_headmaster);
    } else if (h) {
        object_free(h);
    }
    if (!g_topics) g_topics = new std::unordered_map<symbol *, std::vector<lesson *>>();
}

lesson *lesson_new(void)
{
    lesson_initclass();
    if (!g_lessonclass) return nullptr;
    return static_cast<lesson *>(object_new_typed(S("nobox"), S("lesson"), 0, nullptr));
}

// The caller owns the result: the loader's opener and "openlesson" hand it to the kept list, the
// folder search to the catalogue. Null comes back for an empty name, an unreadable document or a
// class that is not registered.
lesson *lesson_open(const char *name, short path, long show)
{
    if (!name || !*name) return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d) {
        object_error(nullptr, "lesson %s: can't open", name);
        return nullptr;
    }
    lesson *x = lesson_new();
    if (!x) {
        object_free(d);
        return nullptr;
    }
    // The file name is set before the document is read, since the console lines about wrong
    // entries name the lesson by it.
    x->filename = S(name);
    x->path = path;
    lesson_fromdictionary(x, d);
    // The document can go now: the lesson holds interned symbols, numbers and its own copies of
    // the texts, and no pointer into it.
    object_free(d);
    if (show) lesson_show(x);
    return x;
}

// A missing section leaves the fields it would have set untouched. The order matters at the end:
// moviebased comes from the movie read in "files", and read_steps uses it to leave out step names.
void lesson_fromdictionary(lesson *x, dictionary *d)
{
    if (!x || !d) return;
    const Reading r{x, "the document's"};
    if (dictionary *meta = read_dictionary(d, "metadata", r)) read_metadata(x, meta);
    if (dictionary *files = read_dictionary(d, "files", r)) read_files(x, files);
    x->moviebased = x->movie && x->movie != S("") ? 1 : 0;
    read_steps(x, d);
}

double lesson_gettime(dictionary *d, symbol *key)
{
    return read_time(d, key, 0, nullptr);
}

// The pointer leads into the lesson's own array and is good until the lesson is read again or
// freed.
lessonstep *lesson_getstep(lesson *x, long index)
{
    if (!x || !x->steps || index < 0 || index >= x->stepcount) return nullptr;
    return x->steps + index;
}

long lesson_getstepcount(lesson *x)
{
    return x && x->steps ? x->stepcount : 0;
}

// Returns 1 only when a calendar event was found, and then with its date. An open work patcher
// outranks the calendar: the state is in progress, without a date, even for a lesson completed
// before.
long lesson_status(lesson *x, t_datetime *date, long *state)
{
    if (date) *date = t_datetime{};
    if (state) *state = LESSON_STATE_NOTSTARTED;
    if (!x || !state) return 0;
    if (x->workpatcher || lesson_inuse(x)) {
        *state = LESSON_STATE_INPROGRESS;
        return 0;
    }
    t_datetime found{};
    // Goes in as the preferred kind and comes back as the kind found, so a completed event wins
    // over a mere opening of the same lesson.
    symbol *kind = S("completed_lesson");
    if (calendar_search(lesson_name(x), S("lesson"), CALENDAR_SEARCH_PREFERKIND, &found, &kind) != 0 || !kind)
        return 0;
    *state = kind == S("completed_lesson") ? LESSON_STATE_COMPLETED : LESSON_STATE_STARTED;
    if (date) *date = found;
    return 1;
}

const char *lesson_statetext(long state)
{
    switch (state) {
        case LESSON_STATE_NOTSTARTED:
            return str_tr("Not Started");
        case LESSON_STATE_STARTED:
            return str_tr("Started");
        case LESSON_STATE_COMPLETED:
            return str_tr("Completed");
        case LESSON_STATE_INPROGRESS:
            return str_tr("In Progress");
        default:
            return "";
    }
}

void lesson_colorforstate(long state, jrgba *color)
{
    if (!color) return;
    // Indexed by the state's value, so the order has to follow the state constants. A state
    // outside 0 to 3 takes the first color.
    static const char *const names[] = {"lesson_todo", "lesson_step_circle", "calendar_success",
                                        "lesson_inprogress"};
    const char *name = state >= 0 && state <= 3 ? names[state] : names[0];
    jcolor_getcolor(S(name), color, nullptr);
}

long lesson_resolvecontenturl(lesson *x)
{
    if (!x) return -1;
    // Reset first, so that any failure leaves 0, which lesson_contentpathname reads as not yet
    // resolved.
    x->contentpath = 0;
    const char *folder = x->htmlfolder ? x->htmlfolder->name : "";
    if (unsafe_relative(folder)) {
        // An empty folder name just means the lesson has no HTML pages, so it fails without a
        // console line.
        if (*folder)
            object_error(nullptr, "lesson %s: the HTML folder %s is outside the lesson's folder",
                         lesson_name(x), folder);
        return -1;
    }
    short sub = 0;
    if (path_getpath(x->path, folder, &sub) != 0 || !sub) return -1;
    x->contentpath = sub;
    return 0;
}

long lesson_contentpathname(lesson *x, const char *name, char *pathname)
{
    if (!x || !pathname) return -1;
    *pathname = '\0';
    if (unsafe_relative(name)) {
        object_error(nullptr, "lesson %s: the page %s is outside the lesson's HTML folder", lesson_name(x),
                     name ? name : "");
        return -1;
    }
    // The folder is resolved on first use and kept in contentpath for later pages.
    if (!x->contentpath && lesson_resolvecontenturl(x) != 0) return -1;
    return path_topathname(x->contentpath, name, pathname) == 0 ? 0 : -1;
}

// The caller frees the array with sysmem_freeptr, but not the symbols in it. The count stays 0
// until the array exists. Sorting is by byte value, so "Video" comes before "audio".
void lesson_gettopics(long *count, symbol ***topics)
{
    if (count) *count = 0;
    if (topics) *topics = nullptr;
    if (!count || !topics || !g_topics || g_topics->empty()) return;
    std::vector<symbol *> all;
    for (const auto &entry : *g_topics) all.push_back(entry.first);
    std::sort(all.begin(), all.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    *topics = static_cast<symbol **>(sysmem_newptr(static_cast<long>(all.size() * sizeof(symbol *))));
    if (!*topics) return;
    std::copy(all.begin(), all.end(), *topics);
    *count = static_cast<long>(all.size());
}

long lesson_hastopic(lesson *x, symbol *topic)
{
    if (!x || !topic || !g_topics) return 0;
    const auto it = g_topics->find(topic);
    if (it == g_topics->end()) return 0;
    return std::find(it->second.begin(), it->second.end(), x) != it->second.end() ? 1 : 0;
}

object *lesson_getheadmaster(void)
{
    lesson_initclass();
    return g_headmaster;
}

void lesson_addevent(lesson *x, long completed)
{
    if (!x) return;
    char full[MAX_PATH_CHARS] = {};
    if (path_topathname(x->path, lesson_name(x), full) == 0)
        calendar_addevent(full, x->title ? x->title->name : "", S("lesson"),
                          completed ? S("completed_lesson") : S("lesson"));
    // Sent even when the path could not be built and no event was filed; listeners work the states
    // out again for themselves.
    object_notify(lesson_getheadmaster(), S("lesson_status_changed"), x);
}

long lesson_defaultdrawerwidth(long workareawidth)
{
    // 38 percent of the width, cut to a whole number and capped at 500: a width of 1000 gives 380,
    // and from 1316 on the result is 500.
    return std::min(500L, static_cast<long>(0.38 * static_cast<double>(workareawidth)));
}

// The view keeps its width unless the room beside it is less than the lesson's minimum;
// then it shrinks by what is missing, so the drawer gets the minimum.
void lesson_drawersize(lesson *x, long workareawidth, long viewwidth, long *newviewwidth, long *drawerwidth)
{
    const long room = workareawidth - viewwidth;
    long width = viewwidth, fallback = lesson_defaultdrawerwidth(workareawidth);
    // With a work area of 1400, a view of 1200 and a minimum of 300, the room is 200, so the view
    // shrinks by 100 to 1100 and the drawer gets 300. A minimum of 0 means there is none.
    if (x && x->minwidth != 0 && x->minwidth > room) {
        width = viewwidth - (x->minwidth - room);
        fallback = x->minwidth;
    }
    if (newviewwidth) *newviewwidth = width;
    if (drawerwidth) *drawerwidth = x && x->maxwidth != 0 && room > x->maxwidth ? x->maxwidth : fallback;
}

// Answers 1 when a goes before b. A sequence of -1 means unnumbered, and unnumbered lessons
// precede numbered ones. Two unnumbered lessons compare by title without regard to case, and equal
// titles answer 1 both ways round, so this is not a strict order by itself.
long lesson_order(lesson *a, lesson *b)
{
    if (!a || !b) return 0;
    if (a->sequence != -1) return b->sequence != -1 && a->sequence < b->sequence ? 1 : 0;
    if (b->sequence != -1) return 1;
    const char *ta = a->title ? a->title->name : "", *tb = b->title ? b->title->name : "";
    return strcasecmp(ta, tb) <= 0 ? 1 : 0;
}
