// The activity calendar: events by local day, the relative date ranges, the search
// that lessons use for their state, and the calendar file, read back once when the
// calendar is made so that what was recorded in earlier runs survives.
#include "ruv/calendar.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calendar_internal.h"
#include "editor/components/toolbarcalendar.h"
#include "project_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using project_detail::M;
using project_detail::S;

static_assert(sizeof(datedevent) == 48, "a dated event is six 8-byte fields");

struct CalendarDay {
    symbol *key = nullptr;
    std::vector<datedevent *> events;  // in the order they were recorded
};

struct _calendar {
    object ob;
    std::vector<CalendarDay> *days;  // in the order the days were first used
    char dirty;
    // The file's dictionary as last built, and the days changed since: a save after one
    // change rebuilds that day alone, not every event of the calendar.
    dictionary *file;
    std::vector<symbol *> *touched;
};

namespace {

ruvclass *g_class = nullptr;
t_calendar *g_calendar = nullptr;
calendar_detail::Clock g_clock = nullptr;
bool g_reading = false;

// Bounds on what a calendar file may hold: more is ignored with a console line.
constexpr long kMaxTextLength = 4096;

symbol *day_key(const t_datetime &d)
{
    char key[32];
    std::snprintf(key, sizeof key, "%d-%02d-%02d", d.year, d.month, d.day);
    return gensym(key);
}

t_datetime date_of(uint64_t seconds)
{
    t_datetime d{};
    systime_secondstodate(seconds, &d);
    return d;
}

void event_free(datedevent *e)
{
    if (!e) return;
    if (e->pathname) object_free(e->pathname);
    if (e->name) object_free(e->name);
    sysmem_freeptr(e);
}

datedevent *event_new(int64_t time, const char *pathname, const char *name, symbol *type, symbol *kind,
                      symbol *filekind)
{
    auto *e = static_cast<datedevent *>(sysmem_newptrclear(sizeof(datedevent)));
    if (!e) return nullptr;
    e->time = time;
    e->kind = kind;
    e->pathname = string_new(pathname);
    e->name = string_new(name ? name : "");
    e->type = type;
    e->filekind = filekind;
    return e;
}

CalendarDay *find_day(t_calendar *x, symbol *key)
{
    for (CalendarDay &day : *x->days)
        if (day.key == key) return &day;
    return nullptr;
}

CalendarDay &day_for(t_calendar *x, symbol *key)
{
    if (CalendarDay *day = find_day(x, key)) return *day;
    x->days->push_back(CalendarDay{key, {}});
    return x->days->back();
}

const char *text_of(string *s)
{
    return s ? string_getptr(s) : "";
}

// An event replaces the day's earlier one for the same file and type, so a lesson shown
// and then completed keeps its completion. A completion is never replaced by a later
// showing of the same lesson on the same day: the completion is what the day achieved.
void add_to_day(CalendarDay &day, datedevent *e)
{
    for (auto it = day.events.begin(); it != day.events.end(); ++it) {
        datedevent *old = *it;
        if (old->type != e->type || std::strcmp(text_of(old->pathname), text_of(e->pathname)) != 0) continue;
        if (old->kind == S("completed_lesson") && e->kind == S("lesson")) {
            event_free(e);
            return;
        }
        event_free(old);
        day.events.erase(it);
        break;
    }
    day.events.push_back(e);
}

symbol *filekind_of(const char *pathname)
{
    short path = 0;
    char filename[MAX_PATH_CHARS] = {};
    if (path_frompathname(pathname, &path, filename) != 0) return nullptr;
    symbol *kind = nullptr;
    if (filekind_getname(filename, path, &kind) != 0 || !kind) kind = S("file");
    return kind;
}

// ---- the file -------------------------------------------------------------------

dictionary *event_todictionary(const datedevent *e)
{
    dictionary *d = dictionary_new();
    char time[32];
    std::snprintf(time, sizeof time, "%lld", static_cast<long long>(e->time));
    dictionary_appendstring(d, S("timestring"), time);
    dictionary_appendstring(d, S("pathname"), text_of(e->pathname));
    dictionary_appendstring(d, S("name"), text_of(e->name));
    dictionary_appendsym(d, S("kind"), e->kind ? e->kind : S(""));
    dictionary_appendsym(d, S("type"), e->type ? e->type : S(""));
    return d;
}

object *day_todictionary(const CalendarDay &day)
{
    atomarray *events = atomarray_new(0, nullptr);
    atomarray_flags(events, ATOMARRAY_FLAG_FREECHILDREN);
    for (const datedevent *e : day.events) {
        atom a{};
        atom_setobj(&a, event_todictionary(e));
        atomarray_appendatom(events, &a);
    }
    return reinterpret_cast<object *>(events);
}

// The calendar file's dictionary, owned by the calendar. A day's key keeps its place
// when its events are replaced, and a new day comes last, as in the day table.
dictionary *calendar_todictionary(t_calendar *x)
{
    if (!x->file) {
        x->file = dictionary_new();
        for (const CalendarDay &day : *x->days)
            dictionary_appendatomarray(x->file, day.key, day_todictionary(day));
    } else {
        for (symbol *key : *x->touched)
            if (const CalendarDay *day = find_day(x, key))
                dictionary_appendatomarray(x->file, key, day_todictionary(*day));
    }
    x->touched->clear();
    return x->file;
}

void touch_day(t_calendar *x, symbol *key)
{
    if (std::find(x->touched->begin(), x->touched->end(), key) == x->touched->end())
        x->touched->push_back(key);
}

// The text of an entry that may have been read as a symbol or a string.
bool entry_text(dictionary *d, const char *key, std::string &out)
{
    atom a{};
    if (dictionary_getatom(d, S(key), &a) != 0) return false;
    if (atom_gettype(&a) == atomtype_sym && a.value.v_sym)
        out = a.value.v_sym->name;
    else if (atomisstring(&a))
        out = string_getptr(static_cast<string *>(a.value.v_obj));
    else
        return false;
    return out.size() <= static_cast<size_t>(kMaxTextLength);
}

// A time written as decimal text, or a number from a hand-edited file.
bool entry_time(dictionary *d, int64_t &out)
{
    atom a{};
    if (dictionary_getatom(d, S("timestring"), &a) != 0) return false;
    if (atom_gettype(&a) == atomtype_long) {
        out = atom_getlong(&a);
        return out >= 0;
    }
    std::string text;
    if (!entry_text(d, "timestring", text) || text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0) return false;
    out = value;
    return true;
}

datedevent *event_fromdictionary(dictionary *d)
{
    int64_t time = 0;
    std::string pathname, name, kind, type;
    if (!entry_time(d, time) || !entry_text(d, "pathname", pathname) || pathname.empty() ||
        !entry_text(d, "kind", kind) || !entry_text(d, "type", type))
        return nullptr;
    entry_text(d, "name", name);
    const char *slash = std::strrchr(pathname.c_str(), '/');
    symbol *filekind = nullptr;
    if (filekind_getname_fromfilename(slash ? slash + 1 : pathname.c_str(), 0, &filekind) != 0 || !filekind)
        filekind = S("file");
    return event_new(time, pathname.c_str(), name.c_str(), S(type.c_str()), S(kind.c_str()), filekind);
}

// Restores the events of the file with their stored times. A file that is not a
// dictionary is kept aside by the preferences reader, which says so; events that cannot
// be read are left out with one line for the whole file.
void calendar_read(t_calendar *x)
{
    dictionary *d = nullptr;
    if (preferences_readdictionary(CALENDAR_FILENAME, &d) != 0 || !d) return;
    calendar_detail::set_reading(true);
    long count = 0;
    symbol **keys = nullptr;
    long skipped = 0;
    if (dictionary_getkeys_ordered(d, &count, &keys) == 0) {
        for (long i = 0; i < count; ++i) {
            object *events = nullptr;
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatomarray(d, keys[i], &events) != 0 || !events ||
                atomarray_getatoms(reinterpret_cast<atomarray *>(events), &ac, &av) != 0) {
                ++skipped;
                continue;
            }
            for (long j = 0; j < ac; ++j) {
                datedevent *e = atomisdictionary(av + j)
                                    ? event_fromdictionary(static_cast<dictionary *>(av[j].value.v_obj))
                                    : nullptr;
                if (!e) {
                    ++skipped;
                    continue;
                }
                // The file holds one event per file and type a day already; checking each
                // against its day again would make a long calendar slow to load.
                day_for(x, day_key(date_of(static_cast<uint64_t>(e->time)))).events.push_back(e);
            }
        }
        dictionary_freekeys(d, count, keys);
    }
    object_free(d);
    calendar_detail::set_reading(false);
    if (skipped > 0)
        object_error(nullptr, "calendar: %ld entries of %s could not be read and were left out", skipped,
                     CALENDAR_FILENAME);
}

void changed(t_calendar *x)
{
    if (calendar_detail::reading()) return;
    x->dirty = 1;
    calendar_autosave();
}

// ---- the class ------------------------------------------------------------------

void *calendar_new_method()
{
    auto *x = static_cast<t_calendar *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->days = new std::vector<CalendarDay>();
    x->dirty = 0;
    x->file = nullptr;
    x->touched = new std::vector<symbol *>();
    return x;
}

void calendar_free_method(t_calendar *x)
{
    for (CalendarDay &day : *x->days)
        for (datedevent *e : day.events) event_free(e);
    delete x->days;
    x->days = nullptr;
    if (x->file) object_free(x->file);
    x->file = nullptr;
    delete x->touched;
    x->touched = nullptr;
}

const std::vector<t_datetime> range_dates(symbol *range)
{
    std::vector<long> back;
    const std::string name = range ? range->name : "";
    if (name == "today")
        back = {0};
    else if (name == "yesterday")
        back = {1};
    else if (name == "last2weeks")
        for (long k = 7; k <= 13; ++k) back.push_back(k);
    else if (name == "last30days")
        for (long k = 14; k <= 29; ++k) back.push_back(k);
    else
        for (long k = 2; k <= 7; ++k)
            if (name == std::to_string(k) + "daysago") back = {k};
    std::vector<t_datetime> dates;
    const uint64_t now = calendar_detail::now();
    for (long k : back)
        if (now >= static_cast<uint64_t>(k) * 86400)
            dates.push_back(date_of(now - static_cast<uint64_t>(k) * 86400));
    return dates;
}

const std::vector<datedevent *> *events_of(t_calendar *x, const t_datetime &date)
{
    CalendarDay *day = find_day(x, day_key(date));
    return day && !day->events.empty() ? &day->events : nullptr;
}

}  // namespace

// ---- clock and reading flag -----------------------------------------------------

namespace calendar_detail {

void set_clock(Clock clock)
{
    g_clock = clock;
}

uint64_t now()
{
    return g_clock ? g_clock() : systime_seconds();
}

void set_reading(bool reading)
{
    g_reading = reading;
}

bool reading()
{
    return g_reading;
}

}  // namespace calendar_detail

// ---- the C interface ------------------------------------------------------------

void calendar_init(void)
{
    if (g_class) return;
    ruvclass *c = class_new("calendar", M(calendar_new_method), M(calendar_free_method), sizeof(t_calendar),
                            nullptr, 0);
    class_addmethod(c, M(calendar_numitemsinrange), "numitemsinrange", atomtype_cant, 0);
    class_addmethod(c, M(calendar_getnthiteminrange), "getnthiteminrange", atomtype_cant, 0);
    if (class_register(S("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
    calendarwindow_initclass();
    // The toolbar's button shows today's activity and toggles the view's window.
    const t_toolbarcalendar_hooks hooks{calendarwindow_show, calendarwindow_isshowing,
                                        calendar_todayisspecial};
    toolbarcalendar_sethooks(&hooks);
}

t_calendar *calendar_get(void)
{
    if (g_calendar) return g_calendar;
    calendar_init();
    if (!g_class) return nullptr;
    g_calendar = static_cast<t_calendar *>(object_new_typed(S("nobox"), S("calendar"), 0, nullptr));
    if (!g_calendar) return nullptr;
    object_register_unique(S("nobox"), S("calendar"), g_calendar);
    calendar_read(g_calendar);
    return g_calendar;
}

void calendar_shutdown(void)
{
    if (!g_calendar) return;
    calendar_autosave();
    t_calendar *x = g_calendar;
    g_calendar = nullptr;
    object_unregister(x);
    object_free(x);
}

ruv_err calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind)
{
    if (!pathname || !*pathname || !type || !kind) return -1;
    if (recent_initializing()) return -1;
    symbol *filekind = filekind_of(pathname);
    if (!filekind) return -1;
    t_calendar *x = calendar_get();
    if (!x) return -1;
    const uint64_t now = calendar_detail::now();
    datedevent *e = event_new(static_cast<int64_t>(now), pathname, name, type, kind, filekind);
    if (!e) return -1;
    symbol *key = day_key(date_of(now));
    add_to_day(day_for(x, key), e);
    touch_day(x, key);
    changed(x);
    return 0;
}

void calendar_autosave(void)
{
    t_calendar *x = g_calendar;
    if (!x || !x->dirty) return;
    const long err = preferences_writedictionary(calendar_todictionary(x), CALENDAR_FILENAME);
    // A failed save stays dirty, so the next change tries again; the writer said why.
    if (err != 0) return;
    x->dirty = 0;
    object_notify(x, S("modified"), nullptr);
}

ruv_err calendar_search(const char *filename, symbol *type, long flags, t_datetime *date, symbol **kind)
{
    if (!filename || !type || !date || !kind) return -1;
    symbol *preferred = (flags & CALENDAR_SEARCH_PREFERKIND) ? *kind : nullptr;
    *kind = nullptr;
    *date = t_datetime{};
    t_calendar *x = calendar_get();
    if (!x) return -1;
    std::vector<const CalendarDay *> days;
    for (const CalendarDay &day : *x->days) days.push_back(&day);
    std::sort(days.begin(), days.end(), [](const CalendarDay *a, const CalendarDay *b) {
        return std::strcmp(a->key->name, b->key->name) < 0;
    });
    if (!(flags & CALENDAR_SEARCH_OLDESTFIRST)) std::reverse(days.begin(), days.end());
    bool found = false;
    for (const CalendarDay *day : days) {
        for (const datedevent *e : day->events) {
            if (e->type != type) continue;
            const char *path = text_of(e->pathname);
            const char *slash = std::strrchr(path, '/');
            if (std::strcmp(slash ? slash + 1 : path, filename) != 0) continue;
            *date = date_of(static_cast<uint64_t>(e->time));
            *kind = e->kind;
            found = true;
            if (!preferred || e->kind == preferred) return 0;
            break;
        }
    }
    return found ? 0 : -1;
}

ruv_err calendar_lookup(t_calendar *x, const t_datetime *date, long *count, datedevent ***events)
{
    if (count) *count = 0;
    if (events) *events = nullptr;
    if (!x || !date || !count || !events) return -1;
    const std::vector<datedevent *> *list = events_of(x, *date);
    if (!list) return -1;
    *count = static_cast<long>(list->size());
    *events = const_cast<datedevent **>(list->data());
    return 0;
}

ruv_err calendar_rangetodatetimes(symbol *range, long *count, t_datetime **dates)
{
    if (!count || !dates) return -1;
    const std::vector<t_datetime> found = range_dates(range);
    *count = static_cast<long>(found.size());
    *dates = nullptr;
    if (found.empty()) return 0;
    *dates = static_cast<t_datetime *>(sysmem_newptr(static_cast<long>(found.size() * sizeof(t_datetime))));
    if (!*dates) return -1;
    std::copy(found.begin(), found.end(), *dates);
    return 0;
}

long calendar_numitemsinrange(t_calendar *x, symbol *range)
{
    if (!x) return 0;
    long n = 0;
    for (const t_datetime &date : range_dates(range))
        if (const auto *list = events_of(x, date)) n += static_cast<long>(list->size());
    return n;
}

ruv_err calendar_getnthiteminrange(t_calendar *x, symbol *range, long n, datedevent **event)
{
    if (!x || !event || n < 0) return -1;
    for (const t_datetime &date : range_dates(range)) {
        const auto *list = events_of(x, date);
        if (!list) continue;
        if (n < static_cast<long>(list->size())) {
            *event = (*list)[static_cast<size_t>(n)];
            return 0;
        }
        n -= static_cast<long>(list->size());
    }
    return -1;
}

long calendar_daystate(const t_datetime *date)
{
    t_calendar *x = calendar_get();
    if (!x || !date) return 0;
    const auto *list = events_of(x, *date);
    if (!list) return 0;
    for (const datedevent *e : *list)
        if (e->kind == S("completed_lesson")) return 2;
    return 1;
}

long calendar_todayisspecial(void)
{
    const t_datetime today = date_of(calendar_detail::now());
    return calendar_daystate(&today);
}
