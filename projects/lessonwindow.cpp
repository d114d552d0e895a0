// The lesson window, class "lessonwindow": a small patcher built in code (title, the
// lesson's movie or web view, a step counter, the transport buttons and the step's
// comment) that plays a lesson beside its work patcher. A 100 ms tick follows the
// movie and pauses or moves on at the ends of steps; the buttons' releases reach the
// window through their notifications. The movie box is asked only by message: one that
// does not answer is a movie 0 ms long, whose steps move only by the buttons, and no
// position is ever divided by a duration that is not above 0. A lesson without steps
// stays on its introduction.
#include "ruv/lessonwindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using project_detail::M;
using project_detail::S;

// State of one lesson window. The object header stays first, since the code turns object pointers
// into this struct and back. Times are milliseconds, and step counts from 0 although the counter
// shows it from 1. The playing and time fields mirror what the movie last reported, while
// shownplaying and showntime hold what was last drawn, so a tick that changes nothing draws
// nothing. A box the kind of lesson lacks must be null.
struct t_lessonwindow {
    object ob;
    lesson *lsn;
    object *patcher;
    object *view;
    double viewrect[4];
    object *holder;
    object *title, *range, *scrubber, *prev, *next, *play, *replay, *content, *counter, *comment, *timebox;
    long step;
    // When 1, the movie pauses at the end of each step; when 0, it runs on and the step index
    // follows it.
    char autostop;
    double time;
    double duration;
    char playing;
    unsigned char shownplaying;
    double showntime;
    // The playing state at the press on the scrubber, which decides whether the release starts the
    // movie again.
    char resumeafterscrub;
    // Keeps the completion event to one for each window, however often the last step is shown.
    char completionrecorded;
    char intro;
    object *workpatcher;
    object *ownerview;
    ruv_clock *clock;
    qelem *qe;
    object *panel;
};

ruvclass *s_class = nullptr;

// True for a pointer that is neither null nor marked as freed. Other objects can free the
// patchers, views and boxes held here, so they are tested before use.
bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// A box wraps the object that does the work: hints, rectangles and ignoreclick go to the box,
// messages and notifications to the object inside. Null comes back for a box that is missing or
// gone.
object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

long count(const t_lessonwindow *x)
{
    return x->lsn ? lesson_getstepcount(x->lsn) : 0;
}

// The index goes to the lesson as it is, so callers test the result before they read a step.
const lessonstep *step_at(const t_lessonwindow *x, long i)
{
    return x->lsn ? lesson_getstep(x->lsn, i) : nullptr;
}

const lessonstep *current(const t_lessonwindow *x)
{
    return step_at(x, x->step);
}

bool movie(const t_lessonwindow *x)
{
    return x->lsn && x->lsn->moviebased;
}

// A fraction of the movie; nothing when the movie has no length.
double fraction(const t_lessonwindow *x, double ms)
{
    return x->duration > 0 ? ms / x->duration : 0;
}

// The colour starts as opaque black, so it has a value even when the lookup writes none.
jrgba named(const char *name)
{
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(S(name), &c, nullptr);
    return c;
}

const char *system_font()
{
    symbol *font = preferences_getsystemfontname();
    return font && *font->name ? font->name : "Arial";
}

// A null symbol goes out as the empty one, so the receiver gets exactly one symbol argument.
void send_sym(object *box, const char *message, symbol *s)
{
    if (object *o = inner(box)) {
        atom a;
        atom_setsym(&a, s ? s : S(""));
        typedmess(o, S(message), 1, &a);
    }
}

void send_text(object *box, const char *text)
{
    send_sym(box, "set", S(text ? text : ""));
}

// Missing boxes are passed over, which lets resized lay out both kinds of lesson with one list of
// calls.
void set_rect(object *box, double l, double t, double w, double h)
{
    if (!alive(box)) return;
    rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

// ---- the movie, asked only by message --------------------------------------------------

object *movie_box(const t_lessonwindow *x)
{
    // Null for a web lesson, which turns the movie messages below into no-ops without a test at
    // each caller.
    return movie(x) ? inner(x->content) : nullptr;
}

bool answers(object *o, const char *message)
{
    return o && zgetfn(o, S(message));
}

void tell_movie(t_lessonwindow *x, const char *message)
{
    if (object *m = movie_box(x); answers(m, message)) object_method(m, S(message));
}

// The position is a fraction of the movie from 0 to 1, not milliseconds; callers that hold a time
// convert it with fraction first.
void movie_pos(t_lessonwindow *x, double position)
{
    object *m = movie_box(x);
    if (!answers(m, "pos")) return;
    atom a;
    atom_setfloat(&a, position);
    typedmess(m, S("pos"), 1, &a);
}

double movie_duration(t_lessonwindow *x)
{
    // Without an answer d stays 0, and a negative, infinite or undefined answer becomes 0 too, so
    // fraction has just one case to guard against.
    double d = 0;
    if (object *m = movie_box(x); answers(m, "getdurationms")) object_method(m, S("getdurationms"), &d);
    return std::isfinite(d) && d > 0 ? d : 0;
}

// ---- the boxes -------------------------------------------------------------------------

object *make_comment(t_lessonwindow *x, double size, const char *colour)
{
    // The 10 by 10 rectangle only holds the place until resized gives the box its real one.
    object *box =
        newobject_sprintf(x->patcher, "@ruvclass comment @fontsize %g @fontname %s @patching_rect 0 0 10 10",
                          size, system_font());
    if (colour && inner(box)) jcolor_linkcolor(inner(box), S(colour), S("textcolor"));
    return box;
}

object *make_button(t_lessonwindow *x, const char *file, const char *hint)
{
    object *box = newobject_sprintf(
        x->patcher, "@ruvclass svgcolor @draggable 0 @filename %s @patching_rect 0 0 21 21", file);
    // The hint belongs to the box, but the window attaches to the object inside, because lw_notify
    // compares the sender of a release with inner(box). Attaching to the box instead would leave
    // the button dead.
    if (!alive(box)) return nullptr;
    object_attr_setsym(box, S("hint"), S(hint));
    if (object *o = inner(box)) object_attach_byptr_register(x, o, S("box"));
    return box;
}

void make_movie_boxes(t_lessonwindow *x)
{
    x->scrubber = newobject_sprintf(x->patcher, "@ruvclass scrubber @patching_rect 0 0 200 10");
    if (object *o = inner(x->scrubber)) object_attach_byptr_register(x, o, S("box"));
    const jrgba range = named("lesson_range");
    // The range bar lies over the same rectangle as the scrubber and ignores clicks. Its scale
    // runs from 0 to 200, which updateforstep relies on when it multiplies fractions by 200.
    x->range =
        newobject_sprintf(x->patcher,
                          "@ruvclass rslider @bgcolor 0 0 0 0 @fgcolor %.6f %.6f %.6f %.6f @ignoreclick 1 "
                          "@min 0 @size 200 @patching_rect 0 0 200 27",
                          range.red, range.green, range.blue, range.alpha);
    if (alive(x->range)) object_attr_setsym(x->range, S("hint"), S("Scrub Video"));
    x->prev = make_button(x, "rewind.svg", "Previous Step");
    x->next = make_button(x, "ffwd.svg", "Next Step");
    x->play = make_button(x, "roundplay.svg", "Play / Pause");
    x->replay = make_button(x, "replay.svg", "Replay");
    x->content =
        newobject_sprintf(x->patcher, "@ruvclass imovie @border 0 @autofit 1 @patching_rect 0 0 10 10");
    if (object *o = inner(x->content)) object_attr_setsym(o, S("name"), x->lsn->movie);
    x->timebox = make_comment(x, 12, nullptr);
    if (object *o = inner(x->timebox)) {
        // Four ones make opaque white, set here directly because make_comment was given no colour
        // to link.
        atom white[4];
        for (atom &a : white) atom_setfloat(&a, 1);
        object_attr_setvalueof(o, S("textcolor"), 4, white);
        object_attr_setlong(o, S("textjustification"), 2);
    }
}

void loadurl(t_lessonwindow *x, symbol *name);

// A web lesson gets no play, replay, scrubber, range or time box. Those members must be null from
// allocation, as the shared code tells by that to skip them.
void make_html_boxes(t_lessonwindow *x)
{
    x->prev = make_button(x, "backarrow.svg", "Previous Step");
    x->next = make_button(x, "fwdarrow.svg", "Next Step");
    x->content = newobject_sprintf(x->patcher, "@ruvclass jweb @patching_rect 0 0 10 10");
    loadurl(x, x->lsn->htmlintro);
}

void makeobjects(t_lessonwindow *x)
{
    x->title = make_comment(x, 14, "ruvwindow_posttext");
    x->counter = make_comment(x, 12, "ruvwindow_posttext");
    x->comment = make_comment(x, 12, "toolbar_enabled_off");
    if (movie(x))
        make_movie_boxes(x);
    else
        make_html_boxes(x);
}

// The view rectangle is filled with the same numbers as the patcher's defrect, so resized has a
// usable size even if the view cannot give its own.
void makepatcher(t_lessonwindow *x)
{
    const jrgba bg = named("browser_background");
    x->patcher = project_detail::code_patcher(
        dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @title Lesson @bgcolor %.6f %.6f %.6f %.6f "
                           "@presentation 0 @noedit 1 @toolbarid lessonwindow",
                           600.0, 100.0, 250.0, 600.0, bg.red, bg.green, bg.blue, bg.alpha));
    if (!x->patcher) return;
    object_attr_setlong(x->patcher, S("locked"), 1);
    const double r[4] = {600, 100, 250, 600};
    std::memcpy(x->viewrect, r, sizeof r);
}

object *makepatcherview(t_lessonwindow *x, long flag)
{
    // An earlier view is detached before it is freed, so its end is not reported back to this
    // window while it is being replaced.
    if (alive(x->view)) {
        object_detach_byptr(x, x->view);
        object_free(x->view);
    }
    x->view = nullptr;
    if (!x->patcher) return nullptr;
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    // The flag only sets how many arguments are passed: 2 adds the empty symbol, 1 gives the
    // patcher alone.
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), flag ? 2 : 1, av));
    if (!x->view) return nullptr;
    object_attach_byptr_register(x, x->view, S("nobox"));
    object_attr_setobj(x->view, S("owner"), &x->ob);
    // The work patcher keeps the view under this name; lw_free clears the entry again before the
    // view goes.
    if (alive(x->workpatcher))
        object_obex_storeflags(x->workpatcher, S("##lessonview##"), x->view, ELEMENT_PLAIN);
    return x->view;
}

// ---- recolouring -----------------------------------------------------------------------

void remap(object *button, bool replaceblack, const char *colour)
{
    // Sends the drawing eight numbers, the colour to replace and the colour to put there, each as
    // red, green, blue and alpha. Black or white is replaced, which lets the play button have two
    // colours: initializecontent recolours its black parts, updateplaycolor its white ones.
    object *o = inner(button);
    if (!o) return;
    const jrgba c = named(colour);
    const double from = replaceblack ? 0 : 1;
    const double values[8] = {from, from, from, 1, c.red, c.green, c.blue, c.alpha};
    atom av[8];
    for (int i = 0; i < 8; ++i) atom_setfloat(av + i, values[i]);
    typedmess(o, S("remap_off"), 8, av);
}

// Clicks and colour change together, so a button that looks dimmed also ignores the mouse.
void enable(object *button, bool on)
{
    object *o = inner(button);
    if (!o) return;
    object_attr_setlong(button, S("ignoreclick"), on ? 0 : 1);
    remap(button, true, on ? "patcherbrowser_results_textcolor" : "patcherbrowser_results_lightrowbg");
}

// ---- what the window shows -------------------------------------------------------------

void updateplaycolor(t_lessonwindow *x)
{
    // The button is highlighted when the lesson waits for the user: paused, not on the last step,
    // and either at the very start of the first step or at the end of the current one. With three
    // steps, a pause at 5000 in a second step that stops at 5000 qualifies, since 1 < 2 and 5000
    // >= 5000; the third step never does.
    if (!alive(x->play)) return;
    const long n = count(x);
    const lessonstep *s = current(x), *first = step_at(x, 0);
    const bool waiting = !x->playing && x->step < n - 1 &&
                         ((x->step == 0 && first && x->time == first->start) || (s && x->time >= s->stop));
    remap(x->play, false, waiting ? "lesson_play" : "patcherbrowser_results_textcolor");
    if (object *o = inner(x->play)) {
        atom a;
        atom_setlong(&a, x->intro);
        typedmess(o, S("pulsate"), 1, &a);
    }
}

// Works only when the state differs from the one last drawn. It swaps the button's picture and
// passes the state to the owner view as audiomute, so the work patcher's view is told to mute
// while the movie plays.
void updateplaystate(t_lessonwindow *x)
{
    if (x->shownplaying == static_cast<unsigned char>(x->playing)) return;
    if (object *o = inner(x->play))
        object_attr_setsym(o, S("filename"), S(x->playing ? "roundpause.svg" : "roundplay.svg"));
    if (alive(x->ownerview) && zgetfn(x->ownerview, S("audiomute"))) {
        atom a;
        atom_setlong(&a, x->playing);
        typedmess(x->ownerview, S("audiomute"), 1, &a);
    }
    x->shownplaying = static_cast<unsigned char>(x->playing);
    updateplaycolor(x);
}

void updatetime(t_lessonwindow *x)
{
    // An unchanged time leaves both the text and the scrubber alone. To force a redraw, set
    // showntime to a value time cannot have, as start does with -1.
    if (x->time == x->showntime) return;
    // For 125000 ms the minutes are floor(2.08) = 2 and the seconds are 125 modulo 60 = 5, shown
    // as 02:05.
    auto minutes = [](double ms) { return static_cast<int>(std::floor(ms / 60000)); };
    auto seconds = [](double ms) { return static_cast<int>(std::fmod(ms / 1000, 60)); };
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d / %.2d:%.2d", minutes(x->time), seconds(x->time),
                  minutes(x->duration), seconds(x->duration));
    send_text(x->timebox, text);
    if (object *o = inner(x->scrubber)) {
        atom a;
        atom_setfloat(&a, fraction(x, x->time));
        typedmess(o, S("set"), 1, &a);
    }
    x->showntime = x->time;
}

void update(t_lessonwindow *x)
{
    // Both values stay 0 when there is no movie or it does not answer, so a web lesson is put back
    // to not playing and time 0 at each call.
    long playing = 0;
    double position = 0;
    if (object *m = movie_box(x); answers(m, "getplaystate"))
        object_method(m, S("getplaystate"), &playing, &position);
    x->playing = playing ? 1 : 0;
    // The movie reports its position as a fraction; from here on it is milliseconds. A position
    // that is not finite counts as the start.
    x->time = std::isfinite(position) ? position * x->duration : 0;
    updateplaystate(x);
    updatetime(x);
}

void show_panel(t_lessonwindow *x, long number, const char *text)
{
    // The value -100 stands for no panel, as it differs from the numbers updateforstep passes: -1,
    // 1000, or a step counted from 1. A panel already showing the number is kept, and a web lesson
    // gets none.
    long shown = -100;
    if (alive(x->panel)) shown = object_attr_getlong(x->panel, S("step"));
    if (number == shown || !movie(x)) return;
    // The offset is the width of the work patcher's defrect less the owner view's drawer: 800 wide
    // with a drawer of 200 gives 600. Either part counts as 0 when it cannot be had.
    double offset = 0;
    if (alive(x->workpatcher)) {
        double r[4] = {};
        if (object_attr_getdouble_array(x->workpatcher, S("defrect"), 4, r) == 4) offset = r[2];
    }
    if (alive(x->ownerview) && zgetfn(x->ownerview, S("getdrawerwidth"))) {
        long drawer = 0;
        object_method(x->ownerview, S("getdrawerwidth"), &drawer);
        offset -= static_cast<double>(drawer);
    }
    if (alive(x->panel)) {
        object_detach_byptr(x, x->panel);
        object_free(x->panel);
    }
    // The panel may come back null; the next call then finds none shown and tries again.
    x->panel = lessondesc_new(x->ownerview, &x->ob, number, text, static_cast<long>(offset));
    if (x->panel) object_attach_byptr_register(x, x->panel, S("nobox"));
}

void updateforstep(t_lessonwindow *x)
{
    // Brings all that depends on the step up to date: counter, panel, comment, buttons and range.
    // Callers set step, time and intro first, since it reads these and does not ask the movie.
    const long n = count(x), i = x->step;
    const lessonstep *s = current(x);
    char text[256];
    if (x->intro)
        sprintf_tr(text, "Click the %s Buton to Start the Lesson", "\xe2\x96\xb6");
    else
        sprintf_tr(text, "Step %ld / %ld", i + 1, n);
    send_text(x->counter, text);

    // The panel counts steps from 1. Two numbers are set apart: -1 for the introduction and 1000
    // for the end, both sent with an empty description.
    long number = i + 1;
    const char *description = s ? s->description : "";
    if (x->intro && i == 0) {
        number = -1;
        description = "";
    }
    // The end counts as reached within the last 100 ms, the length of one tick, because a tick may
    // not fall on the exact end.
    if (n > 0 && i == n - 1 && x->time > x->duration - 100) {
        number = 1000;
        description = "";
    }
    show_panel(x, number, description);

    // Completion is recorded when the last step is first shown, not when it has played out. A
    // lesson of one step is therefore recorded at its first update.
    if (n > 0 && i == n - 1 && !x->completionrecorded) {
        x->completionrecorded = 1;
        lesson_addevent(x->lsn, 1);
    }
    send_text(x->comment, x->intro || !s ? "" : s->comment);
    // On the first step the button still works once time has passed its start, matching prev,
    // which can rewind there.
    enable(x->prev, i > 0 || (s && x->time > s->start));
    // The second part serves a lesson of one step during its introduction: 0 < 0 fails but 0 < 1
    // holds, so the button is live.
    enable(x->next, i < n - 1 || (x->intro && i < n));
    if (object *o = inner(x->range); o && s) {
        atom av[2];
        // A step from 15000 to 30000 in a movie of 60000 ms gives 0.25 and 0.5, so the bar spans
        // 50 to 100.
        atom_setfloat(av, fraction(x, s->start) * 200);
        atom_setfloat(av + 1, fraction(x, s->stop) * 200);
        typedmess(o, S("list"), 2, av);
    }
    updateplaystate(x);
    updatetime(x);
}

void updateforstep_later(t_lessonwindow *x)
{
    updateforstep(x);
}

// ---- layout ----------------------------------------------------------------------------

void resized(t_lessonwindow *x)
{
    // The last rectangle is kept when the view cannot answer, so a layout can still be made.
    rect r{};
    if (alive(x->view) && patcherview_get_rect(x->view, &r) == RUV_ERR_NONE) {
        x->viewrect[0] = r.x;
        x->viewrect[1] = r.y;
        x->viewrect[2] = r.width;
        x->viewrect[3] = r.height;
    }
    const double W = x->viewrect[2], H = x->viewrect[3];
    // These stand in for the content's width and height until the movie gives both above 0; only
    // their ratio matters.
    double a = 640, b = 800;
    if (object *m = movie_box(x)) {
        long dim[2] = {0, 0};
        if (object_attr_getlong_array(m, S("moviedim"), 2, dim) == 2 && dim[0] > 0 && dim[1] > 0) {
            a = static_cast<double>(dim[0]);
            b = static_cast<double>(dim[1]);
        }
    }
    set_rect(x->title, 0, 0, W, 36);
    // The content takes the full width, but 98 units must remain below it for the controls. In a
    // 640 by 600 view a 640 by 480 movie would leave 84, so its height becomes 600 - 134 = 466 and
    // its width 640 * 466 / 480, about 621, keeping its shape. A web page keeps the full width.
    double e = b * W / a, f = W;
    if (H - (36 + e) < 98) {
        e = H - 134;
        if (movie(x)) f = a * e / b;
    }
    set_rect(x->content, 0, 36, f, e);
    // The rows go down from here: 24 for counter and time, 50 for the buttons, and the rest for
    // the comment, which is 24 high at the smallest layout, 98 - 74.
    const double y = e + 36;
    set_rect(x->counter, 0, y, W / 2, 24);
    set_rect(x->timebox, W / 2, y, W / 2, 24);
    const double y2 = y + 24;
    set_rect(x->range, 100, y2 + 8, W - 200, 27);
    set_rect(x->scrubber, 100, y2 + 8, W - 200, 27);
    set_rect(x->prev, 14.5, y2 + 11, 21, 21);
    set_rect(x->next, W - 85.5, y2 + 11, 21, 21);
    set_rect(x->replay, W - 35.5, y2 + 11, 21, 21);
    set_rect(x->play, 50, y2, 42, 42);
    set_rect(x->comment, 0, y2 + 50, W, H - (y2 + 50));
}

// ---- navigation ------------------------------------------------------------------------

void loadurl(t_lessonwindow *x, symbol *name)
{
    object *web = inner(x->content);
    // An empty name leaves the page shown now as it is, so a step without a page of its own
    // changes nothing.
    if (!web || !name || !*name->name) return;
    if (std::strncmp(name->name, "http", 4) == 0) {
        send_sym(x->content, "url", name);
        return;
    }
    // The lesson says why a page it cannot give is refused.
    char full[MAX_PATH_CHARS];
    if (lesson_contentpathname(x->lsn, name->name, full) != 0) return;
    send_sym(x->content, "readfile", S(full));
}

void startstep(t_lessonwindow *x, bool resume)
{
    // Takes the content to the current step: a web lesson loads the step's page, a movie jumps to
    // its start. Without resume no play message is sent, so a paused movie is only moved.
    const lessonstep *s = current(x);
    if (!s) return;
    if (!movie(x)) {
        loadurl(x, s->name);
        return;
    }
    movie_pos(x, fraction(x, s->start));
    if (resume) tell_movie(x, "resume");
}

void seek(t_lessonwindow *x, double position)
{
    // Finds the step that holds the position and makes it current. A step includes its start but
    // not its stop: with steps 0 to 5000 and 5000 to 9000, a time of 5000 picks the second. When
    // no step holds the time, neither the step nor the movie changes.
    const double at = x->duration * position;
    for (long i = 0, n = count(x); i < n; ++i) {
        const lessonstep *s = step_at(x, i);
        if (s->start <= at && at < s->stop) {
            x->step = i;
            // Set at once, because updateforstep reads the time before the next tick can bring it
            // from the movie.
            x->time = at;
            movie_pos(x, position);
            updateforstep(x);
            return;
        }
    }
}

void prev(t_lessonwindow *x)
{
    const lessonstep *s = current(x);
    if (!s) return;
    // Past the first quarter of a step the button rewinds it; before that it goes one step back.
    // In a step from 4000 to 8000, 6000 gives 6000 - 1000 > 4000 and rewinds, while 4800 gives
    // 3800 and steps back.
    if (x->time - 0.25 * (s->stop - s->start) > s->start) {
        startstep(x, false);
    } else if (x->step > 0) {
        --x->step;
        updateforstep(x);
        startstep(x, false);
    }
}

void next(t_lessonwindow *x, bool resume)
{
    const long n = count(x);
    if (n == 0) return;
    // In a web lesson the first press ends the introduction and shows the first step instead of
    // skipping to the second. On the last step the index stays, so that step is started again.
    if (movie(x) || !x->intro) {
        if (x->step < n - 1) ++x->step;
    } else {
        x->intro = 0;
    }
    updateforstep(x);
    startstep(x, resume);
}

void playpause(t_lessonwindow *x)
{
    const lessonstep *s = current(x);
    if (!s) return;
    x->intro = 0;
    // A movie paused by autostop stands at the end of its step, where play means going on to the
    // next one and running it.
    if (x->time >= s->stop) {
        next(x, true);
        return;
    }
    // Flipped here so the button changes at once; the next tick replaces it with what the movie
    // itself reports.
    x->playing = x->playing ? 0 : 1;
    if (!movie(x))
        loadurl(x, s->name);
    else
        tell_movie(x, x->playing ? "resume" : "pause");
    updateforstep(x);
}

void replay(t_lessonwindow *x, bool resume)
{
    // Also turns away a lesson without steps, where 0 >= 0.
    if (x->step >= count(x)) return;
    updateforstep(x);
    startstep(x, resume);
}

void scrub(t_lessonwindow *x, symbol *event)
{
    // Press, drag and release all seek to the scrubber's value, a fraction of the movie. The press
    // also pauses it, and the release resumes it if it was playing.
    double value = 0;
    if (object *o = inner(x->scrubber)) object_method(o, S("getvalue"), &value);
    if (event == S("mousedown")) {
        // Noted at the press, since later ticks read the paused movie and set playing to 0.
        x->resumeafterscrub = x->playing;
        tell_movie(x, "pause");
    }
    seek(x, value);
    if (event == S("mouseup") && x->resumeafterscrub) tell_movie(x, "resume");
}

void checkautostop(t_lessonwindow *x)
{
    const lessonstep *s = current(x);
    if (!x->playing || !s) return;
    // The second test catches the end of the movie, where playback may stop short of the last
    // step's stop.
    if (x->time >= s->stop || x->time > x->duration - 100) {
        // With autostop the movie is paused and the step stays. Otherwise seek looks up the step
        // that holds the current time, which moves the index on.
        if (x->autostop && movie(x))
            tell_movie(x, "pause");
        else
            seek(x, fraction(x, x->time));
        // Reads the movie again so the step is drawn with the state the pause or seek left, not
        // the one before it.
        update(x);
        updateforstep(x);
    }
}

// ---- start, tick and end ---------------------------------------------------------------

void start(t_lessonwindow *x)
{
    // The first tick is due at once, and tick then sets its own next one.
    if (x->clock) clock_fdelay(x->clock, 0);
    // A web lesson gets a nominal length of 100, so its fractions are defined although nothing
    // plays.
    x->duration = movie(x) ? movie_duration(x) : 100;
    // Neither 255 nor -1 can be a real state or time, so the first update draws both.
    x->shownplaying = 255;
    x->showntime = -1;
    const long n = count(x);
    // A stop of -1 means up to the end of the movie, known only now: 60000 ms gives 59999. It is
    // written into the lesson itself, not a copy. Without steps the index is -1, and this counts
    // on lesson_getstep giving null.
    if (lessonstep *last = x->lsn ? lesson_getstep(x->lsn, n - 1) : nullptr; last && last->stop == -1)
        last->stop = x->duration - 1;
    update(x);
}

void initializecontent(t_lessonwindow *x)
{
    send_text(x->title, x->lsn ? x->lsn->description : "");
    remap(x->replay, true, "patcherbrowser_results_textcolor");
    remap(x->play, true, "lesson_button_background");
    x->step = 0;
    // Deferred so the step panel is made after the window's construction has finished.
    defer_low(x, M(updateforstep_later), nullptr, 0, nullptr);
}

// Sets the next tick before queueing the work, so the rhythm does not wait for the drawing, which
// runs in qfn.
void tick(t_lessonwindow *x)
{
    clock_fdelay(x->clock, 100);
    qelem_set(x->qe);
}

void qfn(t_lessonwindow *x)
{
    // The movie is read first, because checkautostop judges by the time and playing state just
    // stored.
    update(x);
    checkautostop(x);
}

// Called when the work patcher is being freed. It clears the lesson's links to this window and
// tells the headmaster, then drops the owner view and patcher, so the lw_free that follows does
// not touch them. The window's own view is kept for lw_free to free.
void forget_work(t_lessonwindow *x)
{
    if (alive(x->view)) object_detach_byptr(x, x->view);
    if (x->lsn) {
        x->lsn->lessonwindow = nullptr;
        x->lsn->workview = nullptr;
        x->lsn->workpatcher = nullptr;
        if (object *head = lesson_getheadmaster()) object_notify(head, S("lesson_status_changed"), x->lsn);
    }
    x->ownerview = nullptr;
    x->workpatcher = nullptr;
}

void *lw_notify(t_lessonwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    // A null sender would match a button the lesson lacks, since inner gives null for it as well.
    if (!from) return nullptr;
    if (msg == S("free")) {
        // The window does not outlive its work patcher. After object_free x is gone, so nothing
        // below may use it, and the branch ends in the return.
        if (from == x->workpatcher) {
            forget_work(x);
            object_free(x);
        } else if (from == x->panel) {
            x->panel = nullptr;
        } else if (from == x->view) {
            x->view = nullptr;
        }
        return nullptr;
    }
    // The data is the changed attribute, asked for its name; only a new size or visibility needs a
    // layout.
    if (msg == S("attr_modified") && from == x->view && data) {
        auto *attr = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
        if (attr == S("rect") || attr == S("visible")) resized(x);
        return nullptr;
    }
    if (from == inner(x->scrubber) &&
        (msg == S("mousedown") || msg == S("mousedrag") || msg == S("mouseup"))) {
        scrub(x, msg);
        return nullptr;
    }
    if (msg != S("mouseup")) return nullptr;
    if (from == inner(x->prev))
        prev(x);
    else if (from == inner(x->play))
        playpause(x);
    else if (from == inner(x->next))
        next(x, false);
    else if (from == inner(x->replay))
        replay(x, true);
    return nullptr;
}

void *lw_new(lesson *l, object *workview)
{
    if (!l) return nullptr;
    auto *x = static_cast<t_lessonwindow *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->lsn = l;
    x->autostop = 1;
    x->intro = 1;
    x->completionrecorded = 0;
    x->panel = nullptr;
    x->step = 0;
    object_register(S("nobox"), symbol_unique(), x);
    x->workpatcher = alive(workview) ? patcherview_get_patcher(workview) : nullptr;
    // The work patcher's scheduler runs the tick, so a patcher with one of its own keeps
    // the lesson in its time.
    x->clock =
        clock_new_withscheduler(x, M(tick), scheduler_fromobject(x->workpatcher ? x->workpatcher : &x->ob));
    x->qe = qelem_new(x, M(qfn));
    if (alive(x->workpatcher)) object_attach_byptr_register(x, x->workpatcher, S("nobox"));
    makepatcher(x);
    if (!x->patcher) {
        // This runs lw_free on a half-made window, which works because it tests each member before
        // using it.
        object_free(x);
        return nullptr;
    }
    x->ownerview = alive(workview) ? workview : nullptr;
    makeobjects(x);
    // With a work view the lesson is shown beside it and supplies its caption; without one the
    // patcher is sent vis to open a window of its own.
    if (x->ownerview) {
        makepatcherview(x, 1);
        if (zgetfn(x->ownerview, S("getholder"))) object_method(x->ownerview, S("getholder"), &x->holder);
        object_attr_setobj(x->ownerview, S("captionowner"), &x->ob);
    } else {
        makepatcherview(x, 0);
        typedmess(x->patcher, S("vis"), 0, nullptr);
    }
    // The order matters: start sets the duration that the step texts and range divide by, and
    // resized needs the boxes and the view in place.
    start(x);
    initializecontent(x);
    resized(x);
    return x;
}

void lw_free(t_lessonwindow *x)
{
    // Attachments are undone before the objects go, so their ends do not call back into a window
    // being freed.
    if (alive(x->panel)) {
        object_detach_byptr(x, x->panel);
        object_free(x->panel);
    }
    x->panel = nullptr;
    if (alive(x->workpatcher)) {
        object_detach_byptr(x, x->workpatcher);
        // Clears the entry makepatcherview stored, which would otherwise point to a freed view.
        object_obex_storeflags(x->workpatcher, S("##lessonview##"), nullptr, ELEMENT_PLAIN);
    }
    for (object *button : {x->prev, x->next, x->play, x->replay, x->scrubber})
        if (object *o = inner(button)) object_detach_byptr(x, o);
    // The clock and queue element go before the view and patcher, so no tick can reach boxes that
    // are gone.
    if (x->clock) object_free(x->clock);
    if (x->qe) qelem_free(x->qe);
    if (alive(x->view)) {
        object_detach_byptr(x, x->view);
        object_free(x->view);
    }
    x->view = nullptr;
    if (alive(x->patcher)) object_free(x->patcher);
    x->patcher = nullptr;
}

// ---- commands --------------------------------------------------------------------------

void showanswer(t_lessonwindow *x)
{
    // Opens the lesson's finished patcher, if it names one. The nine arguments are the
    // placeholders themselves, #1 to #9, so a placeholder in that patcher is replaced by its own
    // text and reads as written.
    symbol *end = x->lsn ? x->lsn->endpatcher : nullptr;
    if (!end || !*end->name) return;
    atom args[9];
    for (int i = 0; i < 9; ++i) {
        const char placeholder[3] = {'#', static_cast<char>('1' + i), 0};
        atom_setsym(args + i, S(placeholder));
    }
    nameload_unique(end->name, 9, args, 1, 1);
}

long command_handler(t_lessonwindow *x, symbol *name, long, atom *, atom *result)
{
    if (result) atom_setlong(result, 1);
    if (name == S("autostop"))
        x->autostop = x->autostop ? 0 : 1;
    else if (name == S("showanswer"))
        showanswer(x);
    return 0;
}

long command_enabler(t_lessonwindow *x, symbol *name)
{
    // The menu mark is refreshed here as well, since the state shown has to follow the flag that
    // command_handler flips.
    if (name == S("autostop")) {
        jmenu_command_setstate(name, x->autostop ? 1 : 0);
        return 1;
    }
    if (name == S("lesson_related")) return 0;
    if (name == S("showanswer")) return x->lsn && x->lsn->endpatcher && *x->lsn->endpatcher->name;
    return 1;
}

long lw_updatecommand(t_lessonwindow *x, symbol *command, long *enabled)
{
    if (enabled) *enabled = 1;
    return object_commandenabled(x, command);
}

object *lw_makepatcherview(t_lessonwindow *x, long flag)
{
    return makepatcherview(x, flag);
}

void lw_caption(t_lessonwindow *, symbol *command, long state, symbol **caption)
{
    if (command == S("lessonbrowser") && caption) *caption = S(str_tr(state ? "Hide Lesson" : "Show Lesson"));
}

// The step panel's requests, run after the press that made them.
void closework_later(t_lessonwindow *x)
{
    // Tested again because the patcher can go between the request and this call. Clearing dirty
    // first lets it close without counting as changed.
    if (!alive(x->workpatcher)) return;
    object_attr_setlong(x->workpatcher, S("dirty"), 0);
    typedmess(x->workpatcher, S("wclose"), 0, nullptr);
}

void savework_later(t_lessonwindow *x)
{
    if (alive(x->ownerview)) typedmess(x->ownerview, S("windsaveas"), 0, nullptr);
}

void replayvideo_later(t_lessonwindow *x)
{
    movie_pos(x, 0);
    startstep(x, true);
}

// The class is checked by name before the cast, so null, a freed object or one of another class
// gives null and the public calls below do nothing.
t_lessonwindow *window_of(object *w)
{
    return alive(w) && object_classname(w) == S("lessonwindow") ? reinterpret_cast<t_lessonwindow *>(w)
                                                                : nullptr;
}

void run_later(object *w, void (*fn)(t_lessonwindow *))
{
    // Deferred because the request can come from the panel, and closing the work patcher frees
    // this window and that panel with it.
    if (t_lessonwindow *x = window_of(w)) defer_low(x, M(fn), nullptr, 0, nullptr);
}

// A name added here also needs its case in command_handler and command_enabler; without one in the
// latter it counts as enabled.
const char *const kCommands[] = {"autostop", "lesson_related", "showanswer"};

}  // namespace

object *lessonwindow_new(lesson *l, object *workview)
{
    lessonwindow_initclass();
    return static_cast<object *>(object_new(S("nobox"), S("lessonwindow"), l, workview));
}

void lessonwindow_closeworkpatcher(object *window)
{
    run_later(window, closework_later);
}

void lessonwindow_saveworkpatcher(object *window)
{
    run_later(window, savework_later);
}

void lessonwindow_replaylessonvideo(object *window)
{
    run_later(window, replayvideo_later);
}

void lessonwindow_initclass(void)
{
    DeferredMaker making(lessonwindow_initclass);
    if (!making.first() || s_class) return;
    // These classes must exist before a window is made, since make_movie_boxes and show_panel
    // create objects of them.
    scrubber_initclass();
    lessondesc_initclass();
    ruvclass *c =
        class_new("lessonwindow", M(lw_new), M(lw_free), sizeof(t_lessonwindow), nullptr, atomtype_cant, 0);
    const std::pair<const char *, method> cant[] = {
        {"notify", M(lw_notify)},
        {"updatecommand", M(lw_updatecommand)},
        {"makepatcherview", M(lw_makepatcherview)},
        {"caption", M(lw_caption)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    // Read-only from outside: the pointer is owned here and replaced only by makepatcherview.
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_lessonwindow, view)));
    // The step panel shown now, for those that follow the lesson's progress.
    class_addattr(c, attr_offset_new("steppanel", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_lessonwindow, panel)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     offsetof(t_lessonwindow, ownerview)));
    class_register(S("nobox"), c);
    s_class = c;
}
