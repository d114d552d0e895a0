// Lessons: interactive tutorials kept in ".ruvlesson" documents (JSON, type 'rLsn'),
// read into `lesson` records with their metadata, their files and their steps; the
// lesson states with their colours and texts, the process-wide topic index, and the
// headmaster whose "lesson_status_changed" tells lesson browsers of changes. Showing a
// lesson opens a copy of its start patcher as an untitled work patcher with the lesson
// window in its side drawer and records the opening in the activity calendar. The
// catalogue gathers the lessons of every enabled package for the lesson browser.
// Defined by the projects layer.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"
#include "ruv/systime.h"

RUV_BEGIN_C

struct _dictionary;
struct _linklist;

// One step: a timed segment of the movie, or one HTML page. Times in milliseconds; a
// stop of -1 runs to the end of the movie.
typedef struct _lessonstep {
    double start;
    double stop;
    char *description;  // never null; owned by the lesson
    char *comment;      // never null; owned by the lesson
    long number;
    symbol *name;  // the step's HTML page (HTML lessons), else the empty symbol
} lessonstep;

// Levels and states.
enum { LESSON_LEVEL_INTRO = 0, LESSON_LEVEL_INTERMEDIATE = 1, LESSON_LEVEL_ADVANCED = 2 };
enum {
    LESSON_STATE_NOTSTARTED = 0,
    LESSON_STATE_STARTED = 1,
    LESSON_STATE_COMPLETED = 2,
    LESSON_STATE_INPROGRESS = 3
};

// A lesson read from its document (class "lesson", namespace "nobox"). Symbols that
// the document may leave out are null when absent (cover image, start and end
// patcher); the others are the empty symbol.
typedef struct _lesson {
    object ob;
    long stepcount;
    long moviebased;
    lessonstep *steps;   // stepcount records, null when there are none
    char *description;   // never null
    long estimatedtime;  // minutes
    long level;
    long sequence;  // -1: no place in the level's sequence
    symbol *filename;
    short path;  // the folder of the lesson file
    symbol *coverimage;
    symbol *id;
    symbol *title;
    symbol *startpatcher;
    symbol *endpatcher;
    symbol *movie;
    object *workpatcher;   // the open work patcher, or null
    object *workview;      // its first patcher view, or null
    object *lessonwindow;  // the lesson window in that view's drawer, or null
    symbol *htmlfolder;
    short contentpath;  // the HTML folder's path id, 0 until resolved
    symbol *htmlintro;
    long minwidth;
    long maxwidth;
    char isnew;     // the user has not been shown the lesson yet
    char orphaned;  // left by a catalogue rebuild while its work patcher was open
} lesson;

// Registers "lesson" and "headmaster", makes the topic index and the headmaster, and
// reads the default drawer width; once at start-up (idempotent).
RUV_API void lesson_initclass(void);
// An empty lesson (no steps, default metadata).
RUV_API lesson *lesson_new(void);
// Reads the file `name` of folder `path` into a new lesson, shown (lesson_show) when
// `show` is nonzero; null with the console line "lesson NAME: can't open" when the file
// does not read as a dictionary.
RUV_API lesson *lesson_open(const char *name, short path, long show);
// Fills the lesson from a lesson dictionary; its topics enter the topic index.
RUV_API void lesson_fromdictionary(lesson *x, struct _dictionary *d);
// A time value of the dictionary in milliseconds: a number as it stands, a text
// "M:S:H" (minutes, seconds, hundredths) converted; anything else 0.
RUV_API double lesson_gettime(struct _dictionary *d, symbol *key);

// The step at `index` (0-based), or null outside the steps.
RUV_API lessonstep *lesson_getstep(lesson *x, long index);
RUV_API long lesson_getstepcount(lesson *x);

// The state; 1 with the date of the calendar event it came from (states 1 and 2), else
// 0 and a cleared date.
RUV_API long lesson_status(lesson *x, t_datetime *date, long *state);
// The translated text of a state ("" for other values), and its named colour.
RUV_API const char *lesson_statetext(long state);
RUV_API void lesson_colorforstate(long state, jrgba *color);

// Resolves the HTML folder beside the lesson file into the content path: 0, or nonzero
// (content path 0) when it does not exist or leaves the lesson's folder.
RUV_API long lesson_resolvecontenturl(lesson *x);
// The full path name of the HTML page `name` inside the lesson's content folder into
// `pathname` (MAX_PATH_CHARS): 0, or nonzero for a name that is absolute, has ".."
// parts, or when the folder does not resolve.
RUV_API long lesson_contentpathname(lesson *x, const char *name, char *pathname);

// All topics of the index, sorted, in a new array the caller frees with sysmem_freeptr.
RUV_API void lesson_gettopics(long *count, symbol ***topics);
RUV_API long lesson_hastopic(lesson *x, symbol *topic);
// The headmaster: attach to it for "lesson_status_changed" (data: the lesson, or null
// after a catalogue rebuild).
RUV_API object *lesson_getheadmaster(void);

// Brings the open work patcher forward, or records a "lesson" event and opens it.
RUV_API void lesson_show(lesson *x);
RUV_API void lesson_makeworkpatcher(lesson *x);
RUV_API void lesson_makeuntitled(lesson *x, object *patcher);
// Records "lesson" (or "completed_lesson") in the calendar and tells the headmaster.
RUV_API void lesson_addevent(lesson *x, long completed);
// The application object's "openlesson": the first argument names a lesson file on the
// search path. 0.
RUV_API long ruv_openlesson(long argc, atom *argv);

// The default drawer width: 0.38 of the work area's width, at most 500.
RUV_API long lesson_defaultdrawerwidth(long workareawidth);
// The work view's new width (unchanged when it need not change) and the drawer width
// for a view `viewwidth` wide on a work area `workareawidth` wide.
RUV_API void lesson_drawersize(lesson *x, long workareawidth, long viewwidth, long *newviewwidth,
                               long *drawerwidth);

// ---- the catalogue and the browser ----------------------------------------------

// Registers "lessonbrowser" and "lessonbrowserglobal", answers the patcher views'
// "lessonbrowser" and has package enabling harvest the lessons; once at start-up.
RUV_API void lessonbrowser_initclass(void);
// Shows the browser of the view's window in the view's side drawer.
RUV_API void lessonbrowser_show(object *view);
// Builds the catalogue from the "lessons" folders of every enabled package.
RUV_API void lessonbrowser_findlessons(void);
// Adds every lesson document below the folder (names containing ".ruvlesson").
RUV_API void lesson_checkfolder(short path);
RUV_API void lesson_add(lesson *x);
RUV_API void lessonbrowser_loadimage(lesson *x);
// The catalogue's lessons in lesson order (null outside), and a lesson's cover image
// (null when it has none); both belong to the catalogue until its next rebuild.
RUV_API long lessonbrowser_lessoncount(void);
RUV_API lesson *lessonbrowser_getlesson(long index);
RUV_API struct _jsurface *lessonbrowser_getimage(lesson *x);
// A browser's filtered lessons, for its list box (null outside).
RUV_API long lessonbrowser_filteredcount(object *browser);
RUV_API lesson *lessonbrowser_filteredlesson(object *browser, long row);
// The ids of the lessons the user has been shown, under "knownlessons" of the simple
// preferences: read when the catalogue is built, written at quit.
RUV_API void lessonbrowser_getknownlessons(void);
RUV_API void lessonbrowser_saveknownlessons(void);
// Rebuilds the catalogue soon, on the main thread; package enabling calls it.
RUV_API void lessonbrowser_harvestlessons(void);
// Rebuilds it now and tells the headmaster; lessons in use survive the rebuild.
RUV_API void lessonbrowserglobal_harvest(void);
RUV_API void lessonbrowserglobal_cleanup(void);

// Whether a comes before b in the catalogue.
RUV_API long lesson_order(lesson *a, lesson *b);

RUV_END_C
