// The context view without drawing: binding to targets, names and their registration,
// the scale factor and the hi-res flag, event records and their notifications, the
// settings cache and the question whether two names share GL objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_view_test_support.h"
#include "ruv/atom.h"

using namespace viewtest;

namespace {

// Owns one view for the length of a scope. Copying is deleted because two copies would free the
// same view twice. The view is freed after the last line of a test body, so a test that frees its
// targets by hand detaches the view from them first.
struct View {
    tzl_gl_context_view *v;
    View() : v(new_view()) {}
    ~View() { tzl_object_free(v); }
    View(const View &) = delete;
    View &operator=(const View &) = delete;
    tzl_gl_context_view *operator->() const { return v; }
};

// Reads the first n atoms as longs; the caller makes sure that many exist and that none of them
// holds a float it wants to compare exactly.
std::vector<long> longs(const atom *av, long n)
{
    std::vector<long> out;
    for (long i = 0; i < n; ++i) out.push_back(atom_getlong(av + i));
    return out;
}

TEST(GlView, NewViewHasItsDefaults)
{
    ASSERT_EQ(tzl_gl_context_view_init(), 0);
    View view;
    ASSERT_NE(view.v, nullptr);
    EXPECT_EQ(tzl_object_classname(view.v), S("tzl_gl_context_view"));
    struct {
        const char *attr;
        long value;
    } const table[] = {{"canrebuild", 1}, {"doublebuffer", 1}, {"depthbuffer", 1}, {"stereo", 0},
                       {"fsaa", 0},       {"sync", 1},         {"shared", 1},      {"idlemouse", 0},
                       {"mousewheel", 0}, {"ownerreshape", 0}, {"freeing", 0},     {"allow_hi_res", 0}};
    for (const auto &row : table) EXPECT_EQ(tzl_attr_getlong(view.v, S(row.attr)), row.value) << row.attr;
    EXPECT_EQ(tzl_attr_getfloat(view.v, S("scalefactor")), 1.0);
    EXPECT_EQ(tzl_attr_getsym(view.v, S("name")), S(""));
    EXPECT_EQ(tzl_attr_getsym(view.v, S("shared_context")), S(""));
    long frame[4];
    // A message that returns 0 arrives here as a null pointer, so nullptr means success, and the
    // frame itself comes back through the array.
    EXPECT_EQ(tzl_object_method(view.v, S("get_frame"), frame), nullptr);
    EXPECT_EQ(std::vector<long>(frame, frame + 4), (std::vector<long>{100, 100, 320, 240}));
    EXPECT_EQ(view->view_target_kind, TZL_GL_VIEW_UNBOUND);
    EXPECT_EQ(view->view_dirty, 1);
    EXPECT_EQ(tzl_object_method(view.v, S("getcontext")), nullptr);
    // Attributes that only code may write refuse a typed message.
    atom one;
    atom_setlong(&one, 1);
    EXPECT_NE(tzl_object_method_typed(view.v, S("freeing"), 1, &one, nullptr), 0);
    // The same typed message on a writable attribute succeeds and reaches the field, which shows
    // that the refusal above comes from the attribute and not from the way the message is sent.
    EXPECT_EQ(tzl_object_method_typed(view.v, S("stereo"), 1, &one, nullptr), 0);
    EXPECT_EQ(view->stereo, 1);
}

TEST(GlView, AttachTellsTheTargetKind)
{
    View view;
    Target *window = new_window();
    Target *pwindow = new_pwindow();
    void *matrix = new_matrix("viewtest_attach", 8, 4);
    void *unregistered = new_matrix(nullptr, 8, 4);
    View other;
    // Each row gives a target, the result of attaching it, the kind the view then reports and the
    // name it takes. Null and an object of the wrong class are refused with different errors and
    // leave the view unbound. Of the accepted targets, just the registered matrix gives the view a
    // name.
    struct {
        void *target;
        long result;
        long kind;
        const char *name;
    } const table[] = {
        {nullptr, TZL_ERR_INVALID_PTR, TZL_GL_VIEW_UNBOUND, ""},
        {other.v, TZL_ERR_INVALID_OBJ, TZL_GL_VIEW_UNBOUND, ""},
        {window, 0, TZL_GL_TARGET_WINDOW, ""},
        {pwindow, 0, TZL_GL_TARGET_PWINDOW, ""},
        {matrix, 0, TZL_GL_TARGET_MATRIX, "viewtest_attach"},
        {unregistered, 0, TZL_GL_TARGET_MATRIX, ""},
    };
    for (const auto &row : table) {
        tzl_gl_context_view_detach(view.v);
        // Written straight to the field, so nothing is registered or announced. The reset makes
        // sure that the name checked below can come only from this row's attach and not from an
        // earlier one.
        view->name = S("");
        EXPECT_EQ((long)tzl_object_method(view.v, S("attach"), row.target), row.result);
        EXPECT_EQ(view->view_target_kind, row.kind);
        EXPECT_EQ(view->name, S(row.name));
        EXPECT_EQ(tzl_object_method(view.v, S("gettarget")), row.result ? nullptr : row.target);
    }
    // The patcher being built when a view is bound is kept.
    View patcher;
    // The symbol is shared by the whole process, so its old value is saved and put back right
    // after the attach. Another view serves as the patcher because just the pointer is compared.
    void *was = S("#P")->thing;
    S("#P")->thing = patcher.v;
    // The view is still bound to the unregistered matrix of the last row, so this also covers
    // moving to a new target without a detach in between.
    EXPECT_EQ(tzl_gl_context_view_attach(view.v, window), 0);
    S("#P")->thing = was;
    EXPECT_EQ(view->patcher_of_creation, patcher.v);
    // The view names itself after the matrix without taking the name.
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_attach")), matrix);
    EXPECT_EQ(tzl_gl_context_view_detach(view.v), 0);
    EXPECT_EQ(tzl_object_method(view.v, S("gettarget")), nullptr);
    EXPECT_EQ(view->view_target_kind, TZL_GL_VIEW_UNBOUND);
    view->name = S("");
    tzl_object_free(unregistered);
    tzl_object_free(matrix);
    free_target(pwindow);
    free_target(window);
}

TEST(GlView, RenamingMovesTheRegistrationAndRefusesATakenName)
{
    ConsoleCapture console;
    View view;
    Target *window = new_window();
    tzl_gl_context_view_attach(view.v, window);
    EXPECT_EQ(tzl_attr_setsym(view.v, S("name"), S("viewtest_a")), 0);
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_a")), view.v);
    // One message in the list means that attaching sent the window nothing it records; the rename
    // alone did.
    EXPECT_EQ(*window->heard, std::vector<std::string>{"update_name"});

    // The same name again changes nothing and tells nobody.
    EXPECT_EQ(tzl_attr_setsym(view.v, S("name"), S("viewtest_a")), 0);
    EXPECT_EQ(window->heard->size(), 1u);

    // The matrix holds the name first, so the rename below must fail as a whole: one console line,
    // the view's old name and registration kept, and the holder still found under its own name.
    void *holder = new_matrix("viewtest_taken", 2, 2);
    EXPECT_EQ(tzl_attr_setsym(view.v, S("name"), S("viewtest_taken")), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"object already registered under name: viewtest_taken"});
    EXPECT_EQ(view->name, S("viewtest_a"));
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_a")), view.v);
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_taken")), holder);

    EXPECT_EQ(tzl_attr_setsym(view.v, S("name"), S("viewtest_b")), 0);
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_a")), nullptr);
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_b")), view.v);
    // One message came from the first rename and one from this one. The repeated name and the
    // refused name added none, so the count goes from 1 to 2.
    EXPECT_EQ(window->heard->size(), 2u);

    EXPECT_EQ(tzl_gl_context_view_setname(nullptr, nullptr, 0, nullptr), TZL_ERR_INVALID_PTR);
    tzl_object_free(holder);
    tzl_gl_context_view_detach(view.v);
    free_target(window);
}

TEST(GlView, FreedViewGivesUpItsName)
{
    {
        View view;
        tzl_attr_setsym(view.v, S("name"), S("viewtest_gone"));
        EXPECT_EQ(tzl_object_findregistered(S("viewtest_gone")), view.v);
    }
    EXPECT_EQ(tzl_object_findregistered(S("viewtest_gone")), nullptr);
    View next;
    EXPECT_EQ(tzl_attr_setsym(next.v, S("name"), S("viewtest_gone")), 0);
}

TEST(GlView, ScaleFactorNeedsHiResAndHiResChangesRecreateOnce)
{
    View view;
    Target *window = new_window();
    tzl_gl_context_view_attach(view.v, window);
    tzl_attr_setfloat(view.v, S("scalefactor"), 2.0);
    // With allow_hi_res still 0, the request for 2.0 leaves the factor at 1.0. The same request
    // near the end of the test, made after the flag is set, is kept.
    EXPECT_EQ(view->scalefactor, 1.0f);

    // The second number is the running total of messages the window has heard, not the number for
    // that step. Going 0, 1, 1, 0, 0 from a default of 0 changes the flag twice, so the total runs
    // 0, 1, 1, 2, 2.
    struct {
        long value;
        size_t recreates;
    } const steps[] = {{0, 0}, {1, 1}, {1, 1}, {0, 2}, {0, 2}};
    for (const auto &step : steps) {
        EXPECT_EQ(tzl_attr_setlong(view.v, S("allow_hi_res"), step.value), 0);
        EXPECT_EQ(view->allow_hi_res, step.value);
        EXPECT_EQ(window->heard->size(), step.recreates) << "allow_hi_res " << step.value;
    }
    for (const std::string &message : *window->heard) EXPECT_EQ(message, "recreate");
    tzl_attr_setlong(view.v, S("allow_hi_res"), 1);
    tzl_attr_setfloat(view.v, S("scalefactor"), 2.0);
    EXPECT_EQ(view->scalefactor, 2.0f);
    tzl_gl_context_view_detach(view.v);
    free_target(window);
}

TEST(GlView, EventsFillTheirRecordsAndNotify)
{
    View view;
    tzl_attr_setsym(view.v, S("name"), S("viewtest_events"));
    // Made after the view has its name, because it attaches by name. It is also destroyed before
    // the view, so it detaches while the view still exists.
    Listener listener(S("viewtest_events"));

    tzl_object_method(view.v, S("handle_mouse"), S("mouse"), (void *)1, (void *)30, (void *)40,
                      (void *)(2 | 16));
    tzl_gl_event_record *mouse = nullptr;
    EXPECT_EQ(tzl_object_method(view.v, S("get_mouse_info"), &mouse), nullptr);
    // The view hands out the address of its own record, not a copy. The pointer therefore shows
    // every later change, which is why the checks further down read through it without asking
    // again.
    ASSERT_EQ(mouse, &view->mouse_record);
    EXPECT_EQ(mouse->count, 8);
    EXPECT_EQ(mouse->kind, S("mouse"));
    // The atoms are x, y, button and then five modifier flags for the bits 1, 2, 4, 8 and 16. The
    // modifiers 2 | 16 give 0, 1, 0, 0, 1. Mouse and wheel records store 0 or 1 for a bit, not its
    // value.
    EXPECT_EQ(longs(mouse->atoms, 8), (std::vector<long>{30, 40, 1, 0, 1, 0, 0, 1}));

    // A null kind leaves the record alone.
    tzl_gl_context_view_handle_mouse(view.v, nullptr, 0, 5, 5, 0);
    EXPECT_EQ(longs(mouse->atoms, 2), (std::vector<long>{30, 40}));

    const double dx = 0.5, dy = -2.25;
    // The two deltas travel by address, since the message carries pointer-sized arguments. They
    // end up as floats in atoms 8 and 9, after the eight whole numbers laid out as in a mouse
    // record, which makes the count 10.
    tzl_object_method(view.v, S("handle_mousewheel"), S("mousewheel"), (void *)0, (void *)7, (void *)9,
                      (void *)4, &dx, &dy);
    tzl_gl_wheel_record *wheel = nullptr;
    tzl_object_method(view.v, S("get_mousewheel_info"), &wheel);
    ASSERT_EQ(wheel, &view->wheel_record);
    EXPECT_EQ(wheel->count, 10);
    EXPECT_EQ(wheel->kind, S("mousewheel"));
    EXPECT_EQ(longs(wheel->atoms, 8), (std::vector<long>{7, 9, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(atom_getfloat(&wheel->atoms[8]), 0.5);
    EXPECT_EQ(atom_getfloat(&wheel->atoms[9]), -2.25);
    // The mouse record keeps its place and takes the wheel's kind.
    EXPECT_EQ(longs(mouse->atoms, 3), (std::vector<long>{30, 40, 1}));
    EXPECT_EQ(mouse->kind, S("mousewheel"));

    // Key records keep the value of each modifier bit instead of a 0 or 1: 1 | 4 | 8 gives 1, 0,
    // 4, 8, 0, and 2 | 16 | 32 gives 0, 2, 0, 0, 16, with 32 left out. The recorded kind follows
    // the down argument, not the symbol "key" that is passed in.
    struct {
        long down;
        long modifiers;
        const char *kind;
        std::vector<long> atoms;
    } const keys[] = {
        {1, 1 | 4 | 8, "keydown", {65, 97, 1, 1, 0, 4, 8, 0}},
        {0, 2 | 16 | 32, "keyup", {65, 97, 0, 0, 2, 0, 0, 16}},
    };
    for (const auto &key : keys) {
        tzl_object_method(view.v, S("handle_key"), S("key"), (void *)key.down, (void *)65, (void *)97,
                          (void *)key.modifiers);
        tzl_gl_event_record *record = nullptr;
        tzl_object_method(view.v, S("get_key_info"), &record);
        ASSERT_EQ(record, &view->key_record);
        EXPECT_EQ(record->count, 8);
        EXPECT_EQ(record->kind, S(key.kind));
        EXPECT_EQ(longs(record->atoms, 8), key.atoms);
    }
    // Five events were sent and four notifications arrive. Neither "mouse" nor "mousewheel" is
    // among them: a client hears "mouseout" and finds the actual kind in the record.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"mouseout", "mouseout", "keydown", "keyup"}));
    EXPECT_EQ((long)tzl_object_method(view.v, S("get_key_info"), nullptr), TZL_ERR_INVALID_PTR);
}

TEST(GlView, CacheCarriesTheNineSettings)
{
    View from, to;
    // Each value is the opposite of that setting's default, for example doublebuffer 0 where a new
    // view has 1. A setting that either copy skipped would show up as a wrong number instead of
    // passing by chance.
    const long values[] = {0, 1, 0, 1, 0, 0, 1, 1, 1};
    // Listed in the order of the cache's fields, which differs from the view's own order: fsaa
    // comes before depthbuffer here.
    long *fields[] = {&from->doublebuffer, &from->fsaa,       &from->depthbuffer,
                      &from->stereo,       &from->sync,       &from->shared,
                      &from->idlemouse,    &from->mousewheel, &from->allow_hi_res};
    for (int i = 0; i < 9; ++i) *fields[i] = values[i];
    tzl_gl_context_view_cache cache{};
    tzl_object_method(from.v, S("copytocache"), &cache);
    // Reading the cache as nine 64-bit words pins its layout as well as its values, so swapping
    // two fields of different value in the struct fails here.
    const int64_t *words = reinterpret_cast<const int64_t *>(&cache);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(words[i], values[i]) << i;
    tzl_object_method(to.v, S("copyfromcache"), &cache);
    tzl_gl_context_view_cache back{};
    tzl_gl_context_view_copytocache(to.v, &back);
    EXPECT_EQ(
        std::vector<int64_t>(words, words + 9),
        std::vector<int64_t>(reinterpret_cast<int64_t *>(&back), reinterpret_cast<int64_t *>(&back) + 9));
}

TEST(GlView, WithoutRootSharingFollowsRootScenegraphs)
{
    clear_graphs();
    // Equal names count as shared even when no scene graph exists for them; two different names
    // need graphs with a common root.
    EXPECT_EQ(tzl_gl_context_view_are_shared(S("x"), S("x")), 1);
    EXPECT_EQ(tzl_gl_context_view_are_shared(S("x"), S("y")), 0);  // no scene graphs
    add_graph("viewtest_sa");
    Graph *b = add_graph("viewtest_sb");
    Graph *c = add_graph("viewtest_sc");
    // Each graph starts as its own root. Pointing c at b gives both the root b, while viewtest_sa
    // keeps its own and so shares with neither.
    c->root = b;
    EXPECT_EQ(tzl_gl_context_view_are_shared(S("viewtest_sb"), S("viewtest_sc")), 1);
    EXPECT_EQ(tzl_gl_context_view_are_shared(S("viewtest_sa"), S("viewtest_sb")), 0);

    clear_graphs();
}

}  // namespace

namespace {

TEST(GlView, VisibilityAndValidityFollowTheTargetAndTheScenegraph)
{
    clear_graphs();
    Graph *graph = add_graph("viewtest_valid");
    View view;
    view->name = S("viewtest_valid");
    Target *window = new_window();
    Target *pwindow = new_pwindow();
    void *matrix = new_matrix(nullptr, 2, 2);
    // A window's visibility follows visible and a pwindow's follows glvisible; a matrix or no
    // target is never visible. A visible target is valid when view_valid is set, and capturing
    // makes a bound view valid even when hidden. The matrix row is valid with all inputs 0, and
    // the last row stays invalid with all of them 1 because nothing is bound.
    struct {
        void *target;
        long visible, glvisible, view_valid, capturing;
        long is_visible, is_valid;
    } const table[] = {
        {window, 1, 0, 1, 0, 1, 1},  {window, 0, 1, 1, 0, 0, 0},  {window, 1, 0, 0, 0, 1, 0},
        {window, 0, 0, 0, 1, 0, 1},  {pwindow, 1, 0, 1, 0, 0, 0}, {pwindow, 0, 1, 1, 0, 1, 1},
        {pwindow, 0, 0, 1, 1, 0, 1}, {matrix, 0, 0, 0, 0, 0, 1},  {nullptr, 1, 1, 1, 1, 0, 0},
    };
    for (const auto &row : table) {
        tzl_gl_context_view_detach(view.v);
        if (row.target) tzl_gl_context_view_attach(view.v, row.target);
        // Set again after the attach, since binding can change the name, and the name is what
        // leads the view to the graph whose capturing count is read.
        view->name = S("viewtest_valid");
        window->visible = pwindow->visible = row.visible;
        window->glvisible = pwindow->glvisible = row.glvisible;
        view->view_valid = (char)row.view_valid;
        graph->state.capturing = row.capturing;
        EXPECT_EQ((long)tzl_object_method(view.v, S("is_visible")), row.is_visible);
        EXPECT_EQ((long)tzl_object_method(view.v, S("is_valid")), row.is_valid);
    }
    tzl_gl_context_view_detach(view.v);
    view->name = S("");
    view->view_valid = 0;
    tzl_object_free(matrix);
    free_target(pwindow);
    free_target(window);
    clear_graphs();
}

TEST(GlView, SharedContextNameIsListenedToUntilItCloses)
{
    View source, listener;
    tzl_attr_setsym(source.v, S("name"), S("viewtest_source"));
    tzl_attr_setsym(listener.v, S("name"), S("viewtest_listener"));
    // Listens to the listening view, not to the source, so it hears what that view announces
    // itself once its source closes.
    Listener hears(S("viewtest_listener"));
    atom name;
    atom_setsym(&name, S("viewtest_source"));
    EXPECT_EQ(tzl_gl_context_view_setshared_context(listener.v, source.v, 1, &name), 0);
    EXPECT_EQ(listener->shared_context, S("viewtest_source"));

    // Other messages of the source are not for it.
    tzl_object_notify(source.v, S("swap"), nullptr);
    EXPECT_EQ(listener->shared_context, S("viewtest_source"));
    tzl_object_notify(source.v, S("dest_closing"), nullptr);
    EXPECT_EQ(listener->shared_context, S(""));
    EXPECT_EQ(hears.heard, std::vector<std::string>{"disable_shared_context"});
    // Once cleared it is not announced again.
    tzl_gl_context_view_disable_shared_context(listener.v);
    EXPECT_EQ(hears.heard.size(), 1u);
    // A null attr argument is refused; the successful call above passed a non-null pointer in that
    // place.
    EXPECT_EQ(tzl_gl_context_view_setshared_context(listener.v, nullptr, 1, &name), TZL_ERR_INVALID_PTR);
}

}  // namespace

namespace {

void collect(tzl_gl_context_view *view, void *arg)
{
    static_cast<std::vector<tzl_gl_context_view *> *>(arg)->push_back(view);
}

TEST(GlView, FunallVisitsEveryLiveView)
{
    tzl_gl_context_view *first = new_view();
    tzl_gl_context_view *second = new_view();
    tzl_gl_context_view *third = new_view();
    std::vector<tzl_gl_context_view *> seen;
    EXPECT_EQ(tzl_gl_context_view_funall(collect, &seen), 0);
    // The exact match holds only if no other view is alive, so a test run earlier in the same
    // process that leaks a view makes this one fail.
    EXPECT_EQ(seen, (std::vector<tzl_gl_context_view *>{first, second, third}));

    // A view freed while the walk runs is not visited afterwards.
    struct Walk {
        tzl_gl_context_view *doomed;
        std::vector<tzl_gl_context_view *> seen;
    } walk{second, {}};
    auto free_doomed = [](tzl_gl_context_view *view, void *arg) {
        auto *w = static_cast<Walk *>(arg);
        w->seen.push_back(view);
        // The second view is freed during the visit to the first, and doomed is cleared so that
        // this happens once. The walk must then skip the freed view and still reach the third.
        if (w->doomed && view != w->doomed) {
            tzl_object_free(w->doomed);
            w->doomed = nullptr;
        }
    };
    tzl_gl_context_view_funall(free_doomed, &walk);
    EXPECT_EQ(walk.seen, (std::vector<tzl_gl_context_view *>{first, third}));
    seen.clear();
    tzl_gl_context_view_funall(collect, &seen);
    EXPECT_EQ(seen, (std::vector<tzl_gl_context_view *>{first, third}));
    EXPECT_EQ(tzl_gl_context_view_funall(nullptr, nullptr), TZL_ERR_INVALID_PTR);
    tzl_object_free(first);
    tzl_object_free(third);
}

}  // namespace
