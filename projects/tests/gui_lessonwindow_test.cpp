// The lesson window played from small lesson documents under the launcher's private X
// server, driven as a learner drives it: through its buttons' and scrubber's release
// notifications, with a stand-in movie box of the tests ("imovie") that answers the
// window's messages and logs what it is told, and the 100 ms tick run on the work
// patcher's own scheduler. Covered: the layout from the movie's size, the navigation
// at step boundaries, seeking, auto-stop, the completion (recorded once), a movie that
// answers nothing, HTML lessons with their pages kept inside the lesson's folder, a
// lesson without steps, the commands, and the step panels beside the work view
// (pictures/lesson_window.png, lesson_step_panel.png).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_display.h"
#include "kernel/objects/class_internal.h"
#include "kernel/tests/support/console_capture.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/lessonwindow.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Opens lesson documents in a lesson window beside a work patcher and checks what the learner
// sees, what the movie is told and what the calendar records. The fixture's open() writes the
// document, makes the work patcher with the test's own scheduler and puts the window in the
// drawer. Helpers then send the notifications of a release, or move time on with run_for(), and
// read the result from the window's boxes. The movie answers from g_film and logs there, so a test
// sets the position by hand and clears the log before the step it checks.
symbol *S(const char *s)
{
    return gensym(s);
}

// Turns a function of any signature into the type that the class calls take. The step through void
// (*)(void) keeps compilers from warning about mismatched function types; the function must still
// be called with its real arguments.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// ---- the stand-in movie ------------------------------------------------------------------

// What the movie plays and what it was told. With `silent` it answers nothing: a movie
// the window cannot ask is one 0 ms long.
struct Film {
    // Milliseconds, while the position is a fraction of it: 10000 ms of 60000 is 0.166667.
    double duration = 60000;
    long playing = 0;
    double position = 0;  // 0 to 1
    long width = 1280, height = 720;
    bool silent = false;
    std::vector<std::string> told;
};
// One state for whatever movie box is open, since the movie methods do not look at their own box.
// SetUp resets it, and tests that open several lessons set it again themselves.
Film g_film;

// The jbox has to come first, because the same pointer is used as object, as box and as movie. The
// attributes find the other fields by their offsets.
struct t_testmovie {
    jbox b;
    symbol *name;
    long border, autofit;
    long dim[2];
};

// Null until register_movie() has run; movie_new() needs it to allocate.
ruvclass *s_movie = nullptr;

void movie_getdurationms(t_testmovie *, double *ms)
{
    // When silent, the caller's variable is left as it was, so the window's own starting value
    // decides what length it sees.
    if (!g_film.silent) *ms = g_film.duration;
}

void movie_getplaystate(t_testmovie *, long *playing, double *position)
{
    if (g_film.silent) return;
    *playing = g_film.playing;
    *position = g_film.position;
}

// %g gives up to six significant digits, which is why the tests expect "pos 0.166667" for 10000 /
// 60000 and plain "pos 0" for the start.
std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Logs the seek and also carries it out, so the next getplaystate answers with the new position as
// a real movie would.
void movie_pos(t_testmovie *, double p)
{
    g_film.told.push_back("pos " + number_text(p));
    g_film.position = p;
}

void movie_pause(t_testmovie *)
{
    g_film.told.push_back("pause");
    g_film.playing = 0;
}

void movie_resume(t_testmovie *)
{
    g_film.told.push_back("resume");
    g_film.playing = 1;
}

ruv_err movie_getdim(t_testmovie *x, void *, long *ac, atom **av)
{
    // Uses the caller's atoms if there is room for two, and otherwise hands over newly allocated
    // ones through av.
    if (!*av || *ac < 2) *av = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
    *ac = 2;
    // A silent movie still answers this attribute, with 0 x 0, so the window must choose a shape
    // of its own.
    atom_setlong(*av, g_film.silent ? 0 : g_film.width);
    atom_setlong(*av + 1, g_film.silent ? 0 : g_film.height);
    (void)x;
    return RUV_ERR_NONE;
}

// Null without a dictionary or when the box part fails. The name gets its default before the
// attributes are read, so a name in the dictionary replaces it, and jbox_ready() comes last, when
// the object is complete.
void *movie_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_testmovie *>(object_alloc(s_movie));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Box and inner object are the same here. The tests look for boxes by the class of
    // jbox_get_object(), which must therefore lead back to this object.
    x->b.inner_object = &x->b.ob;
    x->name = S("");
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void movie_free(t_testmovie *x)
{
    jbox_free(&x->b);
}

void register_movie()
{
    // SetUp calls this for each test, but the class is registered once per process.
    if (s_movie) return;
    ruvclass *c =
        class_new("imovie", M(movie_new), M(movie_free), sizeof(t_testmovie), nullptr, atomtype_gimme, 0);
    // Asks for creation from a dictionary, the form that movie_new() requires.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, M(movie_getdurationms), "getdurationms", atomtype_cant, 0);
    class_addmethod(c, M(movie_getplaystate), "getplaystate", atomtype_cant, 0);
    class_addmethod(c, M(movie_pos), "pos", atomtype_float, 0);
    class_addmethod(c, M(movie_pause), "pause", 0);
    class_addmethod(c, M(movie_resume), "resume", 0);
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(t_testmovie, name)));
    class_addattr(c,
                  attr_offset_new("border", S("long"), 0, nullptr, nullptr, offsetof(t_testmovie, border)));
    class_addattr(c,
                  attr_offset_new("autofit", S("long"), 0, nullptr, nullptr, offsetof(t_testmovie, autofit)));
    // The answer comes from movie_getdim() and so from g_film; the dim field only gives the
    // attribute its storage.
    class_addattr(c, attr_offset_array_new("moviedim", S("long"), 2, 0, M(movie_getdim), nullptr, 0,
                                           offsetof(t_testmovie, dim)));
    // Registered among the boxes, under the name that the window uses for its movie, so the window
    // makes this class in its patcher.
    class_register(S("box"), c);
    s_movie = c;
}

// ---- stand-in web pages -----------------------------------------------------------------

// The pages the web view was asked to show, in place of real ones.
std::vector<std::string> g_pages;

// An empty component is enough: the window needs something to size and show, while the addresses
// go to g_pages.
struct FakePage : juce::Component {};

// Replaces the web view's functions while it lives and restores the copy taken before the
// constructor body ran. It has to exist before the lesson is opened, or the window's web box would
// be made with the real functions.
struct SavedFaces {
    UiBoxFaces saved = ui_box_faces();
    SavedFaces()
    {
        UiBoxFaces &f = ui_box_faces();
        f.web_new = [](object *, object *) -> void * { return new FakePage; };
        f.web_navigate = [](void *, const char *url) { g_pages.push_back(url); };
        f.web_reload = [](void *) {};
        // The component comes back as the void pointer that web_new returned. FakePage derives
        // from Component alone, so the pointer can be read as one.
        f.web_show = [](void *c, long v) { static_cast<juce::Component *>(c)->setVisible(v != 0); };
        f.web_isvisible = [](void *c) -> long { return static_cast<juce::Component *>(c)->isVisible(); };
        f.web_haswrapper = [](void *) -> long { return 0; };
    }
    ~SavedFaces() { ui_box_faces() = saved; }
};

// The last part of each page's address.
std::vector<std::string> page_names()
{
    std::vector<std::string> names;
    for (const std::string &url : g_pages) names.push_back(fs::path(url).filename().string());
    return names;
}

// Drives a box's mouse methods as a view does.
void mouse(object *box, const char *what, object *view, double x, double y)
{
    using Fn = void (*)(object *, object *, double, double, long);
    // Looks the method up and calls it with its full signature, so that the coordinates are passed
    // as doubles.
    method fn = zgetfn(box, S(what));
    ASSERT_NE(fn, nullptr) << what;
    reinterpret_cast<Fn>(fn)(box, view, x, y, 0);
}

// ---- lesson documents --------------------------------------------------------------------

// Steps 0-10000, 10000-20000 and 20000 to the end, with descriptions and comments.
const char *const kMovieLesson = R"({
  "metadata": {"title": "Delays", "description": "Delay lines", "id": "delays"},
  "files": {"start_patcher": "start.ruvpat", "end_patcher": "answer.ruvpat", "movie": "delays.mov"},
  "steps": [
    {"start": 0, "description": "Make a delay", "comment": "first"},
    {"start": 10000, "description": "Connect it", "comment": "second"},
    {"start": "0:20:0", "description": "Listen", "comment": "third"}
  ]
})";

// The pages are looked for in the folder "pages". The second name climbs out of it, so the window
// must refuse that page while the step itself still counts.
const char *const kHtmlLesson = R"({
  "metadata": {"title": "Pages", "description": "Web pages"},
  "files": {"html": "pages", "htmlintro": "intro.html"},
  "steps": [
    {"name": "one.html", "comment": "page one"},
    {"name": "../outside.html", "comment": "page two"}
  ]
})";

// Neither steps nor an end patcher: the window has nothing to move to and no answer to show.
const char *const kNoSteps = R"({"metadata": {"title": "Empty", "description": "Nothing"},
  "files": {"movie": "empty.mov"}})";

// Keeps one lesson, its work patcher and its window at a time; a test that opens another frees the
// first two and sets them to null before it does. Time stands still unless run_for() moves it, so
// results do not depend on how fast the machine is.
class GuiLessonWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        // Interface and icons are read before the classes are set up and before a window is built
        // from them.
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        ASSERT_TRUE(ruvtest::copy_shipped_icons());
        jpatcher_api_init();
        editorboxes_initclass();
        markup_initclass();
        internals_initclass();
        lesson_initclass();
        lessonwindow_initclass();
        register_movie();
        recent_init();
        // completion() asks the calendar, and several tests expect "none" at first, so it is shut
        // down before a lesson is opened.
        calendar_shutdown();
        g_film = Film{};
        folder_ = ruvtest::scratch_folder("lessonwindow");
        fs::create_directories(folder_ / "pages");
        ruvtest::write_file(folder_ / "pages" / "intro.html", "<p>intro</p>");
        ruvtest::write_file(folder_ / "pages" / "one.html", "<p>one</p>");
        // A scheduler that this test runs by hand in place of a timer. It starts at 1000, and now_
        // follows it.
        s_ = scheduler_new();
        scheduler_is_run_by_pluginterface(s_);
        scheduler_settime(s_, start_);
        now_ = start_;
    }

    void TearDown() override
    {
        // The work patcher goes first, since its end also ends the window and clears the lesson's
        // links to both. The lesson follows, then the loop and the queue run what is left, and the
        // scheduler goes last because the work patcher refers to it.
        if (alive(work_)) object_free(work_);
        if (lesson_) object_free(lesson_);
        ruvtest::run_loop(20);
        sched_dequeue();
        if (s_) scheduler_free(s_);
    }

    // False for null and for an object that has already been freed, so that TearDown can ask about
    // pointers whose objects may be gone.
    static bool alive(object *o) { return o && !object_isnogood(o); }

    // Opens the lesson file `name` holding `json` in a window beside a work patcher.
    object *open(const char *name, const char *json)
    {
        ruvtest::write_file(folder_ / name, json);
        lesson_ = lesson_open(name, ruvtest::folder_id(folder_), 0);
        if (!lesson_) return nullptr;
        dictionary *d = dictionary_sprintf("@defrect 40. 40. 700. 500.");
        atom a;
        atom_setobj(&a, d);
        work_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        // Gives the work patcher the test's scheduler before the window exists, so the window's
        // tick is set on it and runs in run_for().
        object_obex_store(work_, S("#S"), reinterpret_cast<object *>(s_));
        workview_ = jpatcher_vis(reinterpret_cast<jpatcher *>(work_));
        if (!workview_) return nullptr;
        // The window is made here directly and not by the lesson, so the lesson's own links to
        // work patcher and window stay unset unless a test fills them.
        win_ = lessonwindow_new(lesson_, workview_);
        if (!win_) return nullptr;
        // Into the work view's drawer, as a lesson's work patcher puts it.
        atom v;
        atom_setobj(&v, object_attr_getobj(win_, S("view")));
        typedmess(workview_, S("opendrawerwithpatcherview"), 1, &v);
        sched_dequeue();  // the first step is shown from the low-priority queue
        return win_;
    }

    // The patcher that holds the window's controls, not the work patcher. Null when the window has
    // no view.
    object *patcher() const
    {
        object *view = static_cast<object *>(object_attr_getobj(win_, S("view")));
        return view ? patcherview_get_patcher(view) : nullptr;
    }

    // The box whose hint is `hint`, or the n-th box of the class.
    object *box_hinted(const char *hint) const
    {
        for (object *b = jpatcher_get_firstobject(patcher()); b; b = jbox_get_nextobject(b))
            if (object_attr_getsym(b, S("hint")) == S(hint)) return b;
        return nullptr;
    }
    object *box_of(const char *cls, int n = 0) const
    {
        // n is counted down only for boxes of the class, because && stops before it for the
        // others. The count follows the patcher's list, not the order in which the boxes were
        // made.
        for (object *b = jpatcher_get_firstobject(patcher()); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(cls) && n-- == 0) return b;
        return nullptr;
    }
    // The comments in the order the window made them: title, counter, comment, time.
    std::string comment_text(int n) const
    {
        std::vector<object *> made;
        // The patcher lists the latest box first; inserting at the front turns that round into the
        // order of making, which the fixed indices below rely on.
        for (object *b = jpatcher_get_firstobject(patcher()); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S("comment")) made.insert(made.begin(), b);
        symbol *s = n < int(made.size()) ? object_attr_getsym(jbox_get_object(made[n]), S("text")) : nullptr;
        // A missing comment gives "?", so a comparison fails with a readable text and no null
        // pointer is followed.
        return s ? s->name : "?";
    }
    std::string counter() const { return comment_text(1); }
    std::string step_comment() const { return comment_text(2); }
    std::string time_text() const { return comment_text(3); }

    // Sends the button's own "mouseup" notification, the one the window listens for, so no real
    // pointer or visible view is needed.
    void release(const char *hint) const
    {
        object *b = box_hinted(hint);
        ASSERT_NE(b, nullptr) << hint;
        object_notify(jbox_get_object(b), S("mouseup"), nullptr);
    }
    // The learner drops the scrubber at a time of the movie.
    void scrub_to(double ms) const
    {
        // "set" moves the scrubber without telling the window, and the notification then makes it
        // read the value. A drop at 12000 of 60000 ms sets 0.2.
        object *o = jbox_get_object(box_of("scrubber"));
        atom a;
        atom_setfloat(&a, ms / g_film.duration);
        typedmess(o, S("set"), 1, &a);
        object_notify(o, S("mouseup"), nullptr);
    }
    // Runs the work patcher's scheduler on, 10 ms at a time, and the main thread's queue.
    void run_for(double ms)
    {
        // run_for(150) from 1000 runs the scheduler at 1000, 1010 and so on up to 1140 in the
        // loop, and at 1150 after it. The queue is emptied after each run because the tick can
        // leave work there for the main thread.
        const double until = now_ + ms;
        // std::min keeps a length that is not a multiple of 10 from running past its end.
        for (; now_ < until; now_ = std::min(until, now_ + 10)) {
            scheduler_run(s_, now_);
            sched_dequeue();
        }
        scheduler_run(s_, until);
        sched_dequeue();
    }
    // The window's canvas at that size, as the drawer gives it.
    PatcherComponent *size(double w, double h) const
    {
        // Resizing the canvas makes the window lay out its boxes again. Null comes back if the
        // view has no canvas.
        object *view = static_cast<object *>(object_attr_getobj(win_, S("view")));
        PatcherComponent *canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        if (canvas) canvas->setSize(int(w), int(h));
        return canvas;
    }
    long panel_step() const
    {
        object *panel = static_cast<object *>(object_attr_getobj(win_, S("steppanel")));
        // -100 stands for no panel, a value no panel uses: the introduction is -1, the steps count
        // from 1 and the completion is 1000.
        return panel ? object_attr_getlong(panel, S("step")) : -100;
    }
    rect box_rect(object *b) const
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    std::string completion() const
    {
        t_datetime date{};
        symbol *kind = nullptr;
        // Looks the lesson up by its file name. kind stays null if nothing is found, and that
        // gives "none".
        calendar_search(lesson_->filename->name, S("lesson"), CALENDAR_SEARCH_PREFERKIND, &date, &kind);
        return kind ? kind->name : "none";
    }

    fs::path folder_;
    lesson *lesson_ = nullptr;
    object *work_ = nullptr, *workview_ = nullptr, *win_ = nullptr;
    scheduler *s_ = nullptr;
    const double start_ = 1000;
    double now_ = 0;
};

// With room enough the width decides: 250 * 720 / 1280 = 140.625. In a view 200 high, 66 pixels
// are left for the content, so the width shrinks to 1280 * 66 / 720, about 117.3. Without a movie
// size it is 250 * 800 / 640 = 312.5.
TEST_F(GuiLessonWindow, TheContentTakesTheMoviesShapeAndLeavesRoomForTheControls)
{
    struct Case {
        long width, height;  // the movie's; 0 0 when it answers nothing
        double viewwidth, viewheight;
        double contentwidth, contentheight;
    } cases[] = {
        {1280, 720, 250, 600, 250, 140.625},
        {1280, 720, 250, 200, 1280.0 * 66 / 720, 66},  // too little room: the height gives way
        {0, 0, 250, 600, 250, 312.5},                  // 640 x 800 in place of a movie without size
    };
    for (const Case &c : cases) {
        g_film.width = c.width;
        g_film.height = c.height;
        ASSERT_NE(open("layout.ruvlesson", kMovieLesson), nullptr);
        size(c.viewwidth, c.viewheight);
        const rect content = box_rect(box_of("imovie"));
        EXPECT_DOUBLE_EQ(content.y, 36) << c.viewheight;
        EXPECT_NEAR(content.width, c.contentwidth, 1e-4) << c.width << " in " << c.viewheight;
        EXPECT_NEAR(content.height, c.contentheight, 1e-4) << c.width << " in " << c.viewheight;
        // open() overwrites both pointers, so the old objects are freed here first. Setting them
        // to null keeps TearDown from freeing them twice if a later open() fails.
        object_free(work_);
        work_ = nullptr;
        object_free(lesson_);
        lesson_ = nullptr;
    }
}

// The cases form one session: each starts from the step and movie position that the one before it
// left, so their order cannot be changed freely.
TEST_F(GuiLessonWindow, TheButtonsMoveThroughTheStepsAsTheLearnerExpects)
{
    ASSERT_NE(open("steps.ruvlesson", kMovieLesson), nullptr);
    // The bytes are the UTF-8 form of the play triangle; the space after them also ends the hex
    // escape. The text must match the window's to the letter.
    EXPECT_EQ(counter(), "Click the \xe2\x96\xb6 Buton to Start the Lesson");
    EXPECT_EQ(panel_step(), -1) << "the introduction panel";
    // told is the last message the movie gets during the action, or empty if it gets none.
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *counter, *comment, *told;
    } cases[] = {
        {"play", [&] { release("Play / Pause"); }, "Step 1 / 3", "first", "resume"},
        {"next", [&] { release("Next Step"); }, "Step 2 / 3", "second", "pos 0.166667"},
        // 12000 - 2500 is not above 10000: back to the step before.
        {"previous at 12000", [&] { scrub_to(12000), release("Previous Step"); }, "Step 1 / 3", "first",
         "pos 0"},
        // 13000 - 2500 is: the step starts again.
        {"previous at 13000", [&] { scrub_to(13000), release("Previous Step"); }, "Step 2 / 3", "second",
         "pos 0.166667"},
        {"replay", [&] { release("Replay"); }, "Step 2 / 3", "second", "resume"},
        {"seek into the last step", [&] { scrub_to(30000); }, "Step 3 / 3", "third", "pos 0.5"},
        // The last step ends at 59999: a drop past it changes nothing.
        {"seek past the end", [&] { scrub_to(60000); }, "Step 3 / 3", "third", ""},
    };
    for (const Case &c : cases) {
        // Emptied before each action, so the check cannot pick up a message of the case before.
        g_film.told.clear();
        c.act();
        EXPECT_EQ(counter(), c.counter) << c.what;
        EXPECT_EQ(step_comment(), c.comment) << c.what;
        EXPECT_EQ(g_film.told.empty() ? "" : g_film.told.back(), c.told) << c.what;
    }
    // The drop past the end left the last step's panel in place. Panels count from 1, as the
    // counter does.
    EXPECT_EQ(panel_step(), 3);
}

TEST_F(GuiLessonWindow, TheLastStepRecordsTheCompletionOnceAndShowsTheCompletionPanel)
{
    ASSERT_NE(open("complete.ruvlesson", kMovieLesson), nullptr);
    EXPECT_EQ(completion(), "none");
    release("Play / Pause");
    release("Next Step");
    EXPECT_EQ(completion(), "none");
    release("Next Step");
    // Recorded on entering the last step, not at the end of the movie: the film has not played to
    // its end here.
    EXPECT_EQ(completion(), "completed_lesson");
    EXPECT_EQ(panel_step(), 3);
    // Near the end of the movie the completion panel takes the step's place.
    g_film.position = 59950.0 / 60000;
    g_film.playing = 1;
    // 200 ms hold at least one tick of the window, and the tick is what notices that 59950 is
    // close to the end at 59999.
    run_for(200);
    EXPECT_EQ(panel_step(), 1000);
    // 59950 ms shows as 00:59: the time is cut to whole seconds and not rounded up.
    EXPECT_EQ(time_text(), "00:59 / 01:00");
}

// Position 10050 lies just past the first step's end. With autostop, as the window starts here,
// the movie is paused and the step stays. Without it the second step begins, and the movie is sent
// to 10050 / 60000 = 0.1675, where it already was.
TEST_F(GuiLessonWindow, AtTheEndOfAStepAutostopPausesOrTheWindowMovesOn)
{
    struct Case {
        bool autostop;
        const char *counter, *told;
    } cases[] = {
        {true, "Step 1 / 3", "pause"},
        {false, "Step 2 / 3", "pos 0.1675"},
    };
    for (const Case &c : cases) {
        g_film = Film{};
        ASSERT_NE(open("autostop.ruvlesson", kMovieLesson), nullptr);
        if (!c.autostop) {
            atom result;
            // Sending the command once switches autostop off, since it is on when the window
            // opens.
            object_method_typed(win_, S("autostop"), 0, nullptr, &result);
        }
        release("Play / Pause");
        g_film.position = 10050.0 / 60000;
        // The "resume" from the play button is removed, so the first entry is the tick's own
        // answer to the end of the step.
        g_film.told.clear();
        // Longer than one 100 ms tick, so the window is sure to look at the position.
        run_for(150);
        EXPECT_EQ(counter(), c.counter) << c.autostop;
        ASSERT_FALSE(g_film.told.empty()) << c.autostop;
        EXPECT_EQ(g_film.told.front(), c.told) << c.autostop;
        object_free(work_);
        work_ = nullptr;
        object_free(lesson_);
        lesson_ = nullptr;
    }
}

// Guards the arithmetic with a length of 0. The tick has no position to compare with a step's end,
// and the scrubber's fraction must not come from a division by that length.
TEST_F(GuiLessonWindow, AMovieThatAnswersNothingIsZeroLongAndMovesOnlyByTheButtons)
{
    g_film.silent = true;
    ASSERT_NE(open("silent.ruvlesson", kMovieLesson), nullptr);
    release("Play / Pause");
    run_for(300);
    EXPECT_EQ(counter(), "Step 1 / 3") << "the tick moves nothing";
    release("Next Step");
    release("Next Step");
    EXPECT_EQ(counter(), "Step 3 / 3");
    EXPECT_EQ(time_text(), "00:00 / 00:00");
    // Starts at -1, so the 0 expected below must have been written by the scrubber.
    double value = -1;
    object_method(jbox_get_object(box_of("scrubber")), S("getvalue"), &value);
    EXPECT_EQ(value, 0) << "no position divided by a length of 0";
    // The helper divides by g_film.duration, which is still 60000 although the window cannot ask
    // for it.
    scrub_to(0);
    EXPECT_EQ(counter(), "Step 1 / 3");
}

TEST_F(GuiLessonWindow, HtmlLessonsEndTheIntroductionWithNextAndKeepPagesInTheirFolder)
{
    SavedFaces faces;
    g_pages.clear();
    // Set up before the lesson opens, so that an error line written during opening would be
    // counted too.
    ConsoleCapture console;
    ASSERT_NE(open("pages.ruvlesson", kHtmlLesson), nullptr);
    // A page asked for before the view showed the web box loads a little later.
    ruvtest::run_loop_until([] {
        // The delayed load waits on the global scheduler and not on the fixture's own, so
        // run_for() would not reach it. Each pass moves that clock on by 100 ms until a page
        // arrives.
        scheduler *global = scheduler_getglobal();
        double t = 0;
        scheduler_gettime(global, &t);
        scheduler_run(global, t + 100);
        sched_dequeue();
        return !g_pages.empty();
    });
    EXPECT_EQ(page_names(), (std::vector<std::string>{"intro.html"}));
    ASSERT_NE(box_of("jweb"), nullptr);
    // With no movie there is no play button, so Next also has to do what Play does elsewhere and
    // end the introduction.
    EXPECT_EQ(box_hinted("Play / Pause"), nullptr);
    EXPECT_EQ(counter(), "Click the \xe2\x96\xb6 Buton to Start the Lesson");
    release("Next Step");
    EXPECT_EQ(counter(), "Step 1 / 2") << "the introduction ends, the step stays";
    EXPECT_EQ(step_comment(), "page one");
    EXPECT_EQ(completion(), "none");
    // The step's page loads later than its counter changes, so the loop waits for the second
    // address.
    ruvtest::run_loop_until([] { return g_pages.size() > 1; });
    EXPECT_EQ(page_names(), (std::vector<std::string>{"intro.html", "one.html"}));
    release("Next Step");
    EXPECT_EQ(counter(), "Step 2 / 2");
    EXPECT_EQ(completion(), "completed_lesson");
    EXPECT_EQ(panel_step(), -100) << "HTML lessons show no step panel";
    // The page outside the lesson's folder is refused with one line, and nothing loads.
    const std::vector<std::string> errors = console.texts(1);
    // Must hold before errors[0] is read, and it also shows that the refusal is reported once.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("../outside.html"), std::string::npos) << errors[0];
    // Gives a page that was wrongly let through the time to appear in the log before the list is
    // compared.
    ruvtest::run_loop(50);
    EXPECT_EQ(page_names(), (std::vector<std::string>{"intro.html", "one.html"}));
}

// With an empty step list, each button, a drop of the scrubber and two ticks must be accepted
// without reading a step or recording a completion.
TEST_F(GuiLessonWindow, ALessonWithoutStepsStaysOnItsIntroduction)
{
    ASSERT_NE(open("empty.ruvlesson", kNoSteps), nullptr);
    for (const char *hint : {"Play / Pause", "Next Step", "Previous Step", "Replay"}) release(hint);
    scrub_to(0);
    run_for(200);
    EXPECT_EQ(counter(), "Click the \xe2\x96\xb6 Buton to Start the Lesson");
    EXPECT_EQ(step_comment(), "");
    EXPECT_EQ(completion(), "none");
}

TEST_F(GuiLessonWindow, CommandsAndTheDrawerCaption)
{
    ASSERT_NE(open("commands.ruvlesson", kMovieLesson), nullptr);
    EXPECT_TRUE(object_commandenabled(win_, S("autostop")));
    // Disabled because the document names no related lesson, while "showanswer" above and below
    // depends on whether it names an end patcher.
    EXPECT_FALSE(object_commandenabled(win_, S("lesson_related")));
    EXPECT_TRUE(object_commandenabled(win_, S("showanswer")));
    symbol *caption = nullptr;
    for (long state : {1L, 0L}) {
        // The caption is written through the last argument, and the number travels as a pointer
        // because the call is untyped.
        object_method(win_, S("caption"), S("lessonbrowser"), reinterpret_cast<void *>(state), &caption);
        EXPECT_STREQ(caption->name, state ? "Hide Lesson" : "Show Lesson");
    }
    // A value set beforehand shows that the window leaves the caption alone when it is asked about
    // another name.
    caption = S("kept");
    object_method(win_, S("caption"), S("other"), reinterpret_cast<void *>(1), &caption);
    EXPECT_EQ(caption, S("kept"));
    object_free(work_);
    work_ = nullptr;
    object_free(lesson_);
    lesson_ = nullptr;
    ASSERT_NE(open("noanswer.ruvlesson", kNoSteps), nullptr);
    EXPECT_FALSE(object_commandenabled(win_, S("showanswer")));
}

TEST_F(GuiLessonWindow, FreeingTheWorkPatcherEndsTheWindowAndFreesTheLessonsLinks)
{
    ASSERT_NE(open("free.ruvlesson", kMovieLesson), nullptr);
    // open() makes work patcher and window itself, so the links are set by hand here; otherwise
    // they would be null from the start and the checks below would prove nothing.
    lesson_->workpatcher = work_;
    lesson_->lessonwindow = win_;
    object_free(work_);
    work_ = nullptr;
    EXPECT_EQ(lesson_->workpatcher, nullptr);
    EXPECT_EQ(lesson_->lessonwindow, nullptr);
}

// Shown as the browser or the loader shows it: the start patcher opens as the work
// patcher with the lesson window in its view's drawer, and closing it ends the window.
TEST_F(GuiLessonWindow, ShowingALessonOpensItsWindowBesideTheWorkPatcher)
{
    // This is the name given as start_patcher in kMovieLesson. Without the file, the lesson would
    // have no patcher to open beside its window.
    ruvtest::write_file(
        folder_ / "start.ruvpat",
        R"({"patcher": {"fileversion": 1, "rect": [50.0, 50.0, 600.0, 400.0], "boxes": [], "lines": []}})");
    ruvtest::write_file(folder_ / "shown.ruvlesson", kMovieLesson);
    // The lesson's folder is the default path only during the open call, so that the start patcher
    // can be found. It is put back before the first check, as a failed ASSERT would leave the test
    // early.
    const short previous = path_getdefault();
    path_setdefault(ruvtest::folder_id(folder_), 0);
    lesson *l = lesson_open("shown.ruvlesson", ruvtest::folder_id(folder_), 1);
    path_setdefault(previous, 0);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->workpatcher, nullptr);
    ASSERT_NE(l->lessonwindow, nullptr);
    EXPECT_EQ(object_classname(l->lessonwindow), S("lessonwindow"));
    EXPECT_EQ(object_attr_getobj(l->lessonwindow, S("ownerpatcherview")), l->workview);
    object *view = static_cast<object *>(object_attr_getobj(l->lessonwindow, S("view")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(l->workview, S("captionowner")), l->lessonwindow);
    // Work patcher and window belong to this lesson and not to the fixture, whose pointers stay
    // null, so this test has to free both patcher and lesson itself.
    object_free(l->workpatcher);
    EXPECT_EQ(l->workpatcher, nullptr);
    EXPECT_EQ(l->lessonwindow, nullptr);
    object_free(l);
}

TEST_F(GuiLessonWindow, PictureOfTheWindowPlayingAStep)
{
    ASSERT_NE(open("picture.ruvlesson", kMovieLesson), nullptr);
    release("Play / Pause");
    // The canvas gets its size before the loop runs and the picture is taken. At 250 x 600 the
    // content ends at 36 + 140.625, so the point (240, 590) is far below it.
    PatcherComponent *canvas = size(250, 600);
    ASSERT_NE(canvas, nullptr);
    ruvtest::run_loop(100);
    const juce::Image image = ruvtest::write_component_picture(*canvas, "lesson_window.png");
    const jrgba bg = [] {
        jrgba c{};
        jcolor_getcolor(S("browser_background"), &c, nullptr);
        return c;
    }();
    // Below the controls the patcher's own background shows.
    EXPECT_EQ(image.getPixelAt(240, 590),
              juce::Colour::fromFloatRGBA(float(bg.red), float(bg.green), float(bg.blue), 1));
}

// What a client of a box was told, and what a receiver was sent.
struct Heard {
    // The object header must come first, as in each class of the system. names points to a vector
    // of the test, which has to outlive the last message.
    object ob;
    std::vector<std::string> *names;
};

ruvclass *heard_class()
{
    // A static local, so the class is registered once however many tests ask for it.
    static ruvclass *c = [] {
        ruvclass *k = class_new("lessontest_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        // The plus sign turns the lambda into a plain function pointer, which M() can cast; a
        // lambda object cannot be cast that way.
        class_addmethod(
            k, M(+[](Heard *x, symbol *, symbol *msg, void *, void *) { x->names->push_back(msg->name); }),
            "notify", atomtype_cant, 0);
        class_addmethod(k, M(+[](Heard *x, symbol *s, long, atom *) { x->names->push_back(s->name); }),
                        "ping", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// ---- the step panel ------------------------------------------------------------------------

class GuiLessonStepPanel : public GuiLessonWindow {
protected:
    // Searches the panel's own patcher by the class of the inner object and, if given, by its
    // text. It returns the box, so callers take jbox_get_object() of it, and null if the panel has
    // no patcher.
    object *panel_box(object *panel, const char *cls, const char *text = nullptr) const
    {
        object *p = static_cast<object *>(object_attr_getobj(panel, S("patcher")));
        for (object *b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b)) {
            object *o = jbox_get_object(b);
            if (object_classname(o) != S(cls)) continue;
            if (!text || object_attr_getsym(o, S("text")) == S(text)) return b;
        }
        return nullptr;
    }
    static rect panel_rect(object *panel)
    {
        rect r{};
        object_method(panel, S("getpanelrect"), &r);
        return r;
    }
    rect owner_rect() const
    {
        rect r{};
        patcherview_get_rect(workview_, &r);
        return r;
    }
    object *panel(long step, const char *text, long offset)
    {
        // Each panel is remembered, so TearDown can free it even when a test stops at a failed
        // ASSERT.
        made_.push_back(lessondesc_new(workview_, win_, step, text, offset));
        return made_.back();
    }
    void TearDown() override
    {
        // Panels go before the base class frees the work view and window they were made with. One
        // that is already gone is passed over.
        for (object *p : made_)
            if (alive(p)) object_free(p);
        GuiLessonWindow::TearDown();
    }
    std::vector<object *> made_;
};

TEST_F(GuiLessonStepPanel, APanelIsAsTallAsItsTextAndOpensWhereTheLastOneWasLeft)
{
    ASSERT_NE(open("panel.ruvlesson", kMovieLesson), nullptr);
    // Measures the system font at the size of the panel's text, since its height differs between
    // machines. With a height of 14.4, the three-line panel is expected to be 4 * 14 + 32 = 88
    // high.
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    double fw = 0, fh = 0;
    jfont_text_measure(font, "foo", &fw, &fh);
    jfont_destroy(font);
    struct Case {
        long step;
        const char *text;
        double width, height;
    } cases[] = {
        {2, "one\ntwo\nthree", 220, 4 * std::round(fh) + 32},
        {1000, "", 385, 142},
        {-1, "", 20, 46},  // no picture of how lessons work ships: an empty picture box
    };
    for (const Case &c : cases) {
        object *p = panel(c.step, c.text, 0);
        ASSERT_NE(p, nullptr) << c.step;
        rect r{};
        jpatcher_get_rect(static_cast<object *>(object_attr_getobj(p, S("patcher"))), &r);
        EXPECT_EQ(r.width, c.width) << c.step;
        EXPECT_EQ(r.height, c.height) << c.step;
        ASSERT_NE(panel_box(p, "lessondescui"), nullptr);
        EXPECT_EQ(object_attr_getlong(jbox_get_object(panel_box(p, "lessondescui")), S("stepnumber")),
                  c.step);
    }
    // The first panel's right edge 20 pixels right of the owner's left edge and offset,
    // 10 pixels below its top.
    double right = 0, top = 0;
    // Read before a panel is dragged: the drag below changes this origin for the panels that
    // follow.
    lessondesc_getorigin(&right, &top);
    EXPECT_EQ(right, 20);
    EXPECT_EQ(top, 10);
    // The offset of a work view without drawer is its width: the panels follow its right edge.
    const rect owner = owner_rect();
    const long offset = long(owner.width);
    object *first = panel(1, "Make a delay", offset);
    rect r = panel_rect(first);
    // The right edge is what counts, so panels of different widths line up there: a step's is 220
    // wide and the completion's 385. The tolerance of 1 allows for rounding to whole pixels.
    EXPECT_NEAR(r.x + r.width, owner.x + offset + 20, 1);
    EXPECT_NEAR(r.y, owner.y + 10, 1);
    // Dragged 30 left and 40 down by its title bar, it leaves the next panel there.
    object *ui = jbox_get_object(panel_box(first, "lessondescui"));
    object *view = static_cast<object *>(object_attr_getobj(first, S("view")));
    // The press at (50, 5) is in the title bar. The drag to (20, 45) moves the panel by 20 - 50 =
    // -30 and 45 - 5 = 40.
    mouse(ui, "mousedown", view, 50, 5);
    mouse(ui, "mousedrag", view, 20, 45);
    const rect dragged = panel_rect(first);
    EXPECT_NEAR(dragged.x, r.x - 30, 1);
    EXPECT_NEAR(dragged.y, r.y + 40, 1);
    object *second = panel(2, "Connect it", offset);
    const rect next = panel_rect(second);
    EXPECT_NEAR(next.x + next.width, dragged.x + dragged.width, 1);
    EXPECT_NEAR(next.y, dragged.y, 1);
}

// A step's text comes from the lesson document: its links send nothing to receivers.
TEST_F(GuiLessonStepPanel, AStepsTextIsDocumentText)
{
    ASSERT_NE(open("document.ruvlesson", kMovieLesson), nullptr);
    std::vector<std::string> heard;
    auto *receiver = static_cast<Heard *>(object_alloc(heard_class()));
    receiver->names = &heard;
    // A message to a receiver goes to whatever its symbol's thing points to, so a link that sent
    // one would reach this object and be logged.
    S("lessontest_receiver")->thing = receiver;
    object *p = panel(1, "Make a delay", 0);
    object *text = jbox_get_object(panel_box(p, "markup"));
    ASSERT_NE(text, nullptr);
    object_method(text, S("action"), "; lessontest_receiver ping now");
    // Links are now set to be evaluated, so the second action shows that document text sends
    // nothing even then.
    object_attr_setlong(text, S("evaluatehref"), 1);
    object_method(text, S("action"), "link type \"; lessontest_receiver ping now\" ");
    // Symbols outlive the test, so the pointer is cleared before the receiver is freed.
    S("lessontest_receiver")->thing = nullptr;
    EXPECT_TRUE(heard.empty());
    object_free(receiver);
}

TEST_F(GuiLessonStepPanel, TheCompletionPanelsReplayPlaysTheLessonAgain)
{
    ASSERT_NE(open("replay.ruvlesson", kMovieLesson), nullptr);
    release("Play / Pause");
    release("Next Step");
    release("Next Step");
    // Reaches the completion panel as in the completion test: the last step, a position close to
    // its end, and time for a tick.
    g_film.position = 59950.0 / 60000;
    g_film.playing = 1;
    run_for(200);
    object *p = static_cast<object *>(object_attr_getobj(win_, S("steppanel")));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(object_attr_getlong(p, S("step")), 1000);
    object *replay = panel_box(p, "textbutton", "Replay");
    ASSERT_NE(replay, nullptr);
    // Only what the Replay button causes should be in the log, and part of the check is that
    // nothing arrives until the queue runs.
    g_film.told.clear();
    object_notify(jbox_get_object(replay), S("mousedown"), nullptr);
    EXPECT_TRUE(g_film.told.empty()) << "the request runs after the press";
    sched_dequeue();
    // 0.333333 is 20000 / 60000, the start of the third step, and the movie resumes after both
    // seeks.
    EXPECT_EQ(g_film.told, (std::vector<std::string>{"pos 0", "pos 0.333333", "resume"}));
}

TEST_F(GuiLessonStepPanel, PictureOfAStepPanel)
{
    ASSERT_NE(open("panelpicture.ruvlesson", kMovieLesson), nullptr);
    object *p = panel(2, "Connect the delay's outlet to the speaker. Then play a note.", 300);
    ASSERT_NE(p, nullptr);
    object *view = static_cast<object *>(object_attr_getobj(p, S("view")));
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ruvtest::run_loop(100);
    const juce::Image image = ruvtest::write_component_picture(*canvas, "lesson_step_panel.png");
    // The title's rounded badge in the step colour at the top left.
    jrgba circle{};
    jcolor_getcolor(S("lesson_step_circle"), &circle, nullptr);
    // A colour that was not found would stay at zero, and a black pixel would then pass the
    // comparison below.
    ASSERT_NE(circle.red + circle.green + circle.blue, 0) << "the theme names the step colour";
    EXPECT_EQ(image.getPixelAt(20, 8),
              juce::Colour::fromFloatRGBA(float(circle.red), float(circle.green), float(circle.blue), 1));
}

// ---- the scrubber ------------------------------------------------------------------------

TEST(LessonScrubber, ThePointerSetsTheValueWithinTheTrackAndTellsTheClients)
{
    jpatcher_api_init();
    scrubber_initclass();
    dictionary *d = dictionary_sprintf("@defrect 0. 0. 400. 400.");
    atom a;
    atom_setobj(&a, d);
    object *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    object *box = newobject_sprintf(p, "@ruvclass scrubber @patching_rect 0. 0. 200. 10.");
    ASSERT_NE(box, nullptr);
    object *o = jbox_get_object(box);
    std::vector<std::string> names;
    auto *heard = static_cast<Heard *>(object_alloc(heard_class()));
    heard->names = &names;
    // The object needs a registered name of its own before it can be attached to the scrubber as a
    // client.
    object_register(S("nobox"), symbol_unique(), heard);
    object_attach_byptr_register(heard, o, S("box"));
    // The track of a 200 wide scrubber runs from 3.5 to 196.5, so the value is (x - 3.5) / 193,
    // limited to 0 and 1: x = 100 gives 96.5 / 193 = 0.5, and -20 gives 0.
    struct Case {
        const char *message;
        double x, value;
    } cases[] = {
        {"mousedown", 3.5, 0}, {"mousedrag", 196.5, 1}, {"mousedrag", 100, 96.5 / 193},
        {"mousedrag", -20, 0}, {"mouseup", 400, 1},
    };
    for (const Case &c : cases) {
        mouse(o, c.message, nullptr, c.x, 5);
        // Set to a value outside the range, so that an unanswered "getvalue" cannot pass.
        double v = -1;
        object_method(o, S("getvalue"), &v);
        EXPECT_DOUBLE_EQ(v, c.value) << c.message << " " << c.x;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"mousedown", "mousedrag", "mousedrag", "mousedrag", "mouseup"}));
    // "set" limits the value and tells nobody.
    for (double given : {0.25, 2.0, -1.0}) {
        atom_setfloat(&a, given);
        typedmess(o, S("set"), 1, &a);
    }
    double v = -1;
    object_method(o, S("getvalue"), &v);
    // The last value given was -1, which is limited to 0.
    EXPECT_EQ(v, 0);
    // Still the five pointer events: the three "set" messages added none. This is what lets the
    // window move the scrubber without hearing itself.
    EXPECT_EQ(names.size(), 5u);
    // The client is detached while the scrubber still exists, and the patcher that holds the
    // scrubber is freed last.
    object_detach_byptr(heard, o);
    object_free(heard);
    object_free(p);
}

}  // namespace
