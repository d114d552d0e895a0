// The web view box in a windowless patcher view: first with stand-in pages that record
// what the box asks of them (loads before a view, history steps, failed loads, the
// patcher's title, drags), then with real pages of WebKitGTK under the private X
// server (title, address, a page's link to the patch, a failed load).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "gui_display.h"
#include "objects/ui/uiface_boxes.h"
#include "patcher/view/components/box_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jweb.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

// What leaves the box's outlet, as "selector atoms".
struct Heard {
    object ob;
    std::vector<std::string> *log;
};

std::string atom_text(const atom &a)
{
    long size = 0;
    char *text = nullptr;
    atom copy = a;
    atom_gettext(1, &copy, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE);
    std::string s = text ? text : "";
    if (text) sysmem_freeptr(text);
    return s;
}

void heard_anything(Heard *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += " " + atom_text(argv[i]);
    x->log->push_back(line);
}

ruvclass *heard_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("jweb_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A stand-in page: records navigations and reloads; like the real page, it makes its
// box hear its view's notices.
struct FakePage : juce::Component {
    FakePage(object *b, object *v) : box(b), view(v)
    {
        if (view) object_attach_byptr_register(box, view, gensym("nobox"));
    }
    ~FakePage() override
    {
        if (view) object_detach_byptr(box, view);
    }
    object *box, *view;
    std::vector<std::string> *log = nullptr;
};

struct SavedFaces {
    UiBoxFaces saved = ui_box_faces();
    ~SavedFaces() { ui_box_faces() = saved; }
};

std::vector<std::string> *g_page_log = nullptr;

void install_fake_pages(std::vector<std::string> *log)
{
    g_page_log = log;
    UiBoxFaces &f = ui_box_faces();
    f.web_new = [](object *box, object *view) -> void * {
        auto *p = new FakePage(box, view);
        p->log = g_page_log;
        return p;
    };
    f.web_navigate = [](void *c, const char *url) {
        static_cast<FakePage *>(static_cast<juce::Component *>(c))
            ->log->push_back(std::string("navigate ") + url);
    };
    f.web_reload = [](void *c) {
        static_cast<FakePage *>(static_cast<juce::Component *>(c))->log->push_back("reload");
    };
    f.web_show = [](void *c, long v) { static_cast<juce::Component *>(c)->setVisible(v != 0); };
    f.web_isvisible = [](void *c) -> long { return static_cast<juce::Component *>(c)->isVisible(); };
    f.web_haswrapper = [](void *) -> long { return 0; };
    f.web_port = [](void *c, long port, const char *token) {
        static_cast<FakePage *>(static_cast<juce::Component *>(c))
            ->log->push_back("port " + std::to_string(port) + (*token ? std::string(" ") + token : ""));
    };
}

// The notices a box's clients hear, by name.
struct Listener {
    object ob;
    std::vector<std::string> *log;
};

void listener_notify(Listener *x, symbol *, symbol *message, void *, void *)
{
    x->log->push_back(message->name);
}

ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("jweb_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class GuiJwebBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_pages(&pages);
        heard = static_cast<Heard *>(object_alloc(heard_class()));
        heard->log = &out;
    }
    void TearDown() override
    {
        if (listener) {
            object_detach_byptr(listener, listened);
            object_free(listener);
        }
        if (shown) delete shown;
        object_free(heard);
    }
    // The box's notices go into `notices` from now on.
    void listen(object *box)
    {
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->log = &notices;
        listened = box;
        object_attach_byptr(listener, box);
    }
    bool noticed(const char *name) const
    {
        return std::find(notices.begin(), notices.end(), name) != notices.end();
    }
    void send_port(object *box, long port)
    {
        atom a;
        atom_setlong(&a, port);
        typedmess(box, S("port"), 1, &a);
    }
    object *make_box(const char *extra = "", bool locked = true)
    {
        shown = new ShownPatcher(locked);
        char text[512];
        std::snprintf(text, sizeof text, "@ruvclass jweb @patching_rect 0. 0. 200. 100. %s", extra);
        object *box = shown->box(text);
        if (box) outlet_add(outlet_nth(box, 0), heard);
        return box;
    }
    void send(object *box, const char *selector, const char *arg = nullptr)
    {
        atom a;
        if (arg) atom_setsym(&a, S(arg));
        typedmess(box, S(selector), arg ? 1 : 0, arg ? &a : nullptr);
    }

    SavedFaces faces;
    std::vector<std::string> pages, out, notices;
    Listener *listener = nullptr;
    object *listened = nullptr;
    Heard *heard = nullptr;
    ShownPatcher *shown = nullptr;
};

TEST_F(GuiJwebBox, AViewsPageLoadsWhatIsReadAndReportsComeOutOfTheOutlet)
{
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(pages.size(), 0u);  // nothing read yet
    send(box, "read", "file:///pages/one.html");
    EXPECT_EQ(pages, std::vector<std::string>{"navigate file:///pages/one.html"});
    jweb_titlecallback(box, "One");
    jweb_historycallback(box, "file:///pages/one.html");
    jweb_resourcecallback(box, 3, 2, 1);  // not reported: res_report is off
    EXPECT_EQ(out, (std::vector<std::string>{"title One", "url file:///pages/one.html"}));
    EXPECT_EQ(object_attr_getsym(box, S("url")), S("file:///pages/one.html"));

    // A failed load goes back to what was shown.
    out.clear();
    send(box, "read", "file:///pages/missing.html");
    jweb_errorcallback(box, "File not found");
    EXPECT_EQ(out, std::vector<std::string>{"error File not found"});
    EXPECT_EQ(object_attr_getsym(box, S("url")), S("file:///pages/one.html"));

    // Reading nothing clears the address.
    send(box, "read");
    EXPECT_EQ(object_attr_getsym(box, S("url")), S(""));
}

TEST_F(GuiJwebBox, AReadBeforeAnyViewLoadsOnceTheFirstViewShowsTheBox)
{
    jpatcher_api_init();
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_attr_setlong(patcher, S("locked"), 1);
    object *box = newobject_sprintf(patcher, "@ruvclass jweb @patching_rect 0. 0. 200. 100.");
    ASSERT_NE(box, nullptr);
    send(box, "read", "file:///pages/early.html");
    EXPECT_TRUE(pages.empty());
    // Not at once: half a second after the view shows the box, in the scheduler's time,
    // which lies between the times before and after the view is made.
    scheduler *s = scheduler_getglobal();
    double before = 0, after = 0;
    scheduler_gettime(s, &before);
    // The tests after this one find the scheduler's time where it was: a scheduler of
    // their own that starts at 0 takes the global time.
    struct KeepTime {
        scheduler *s;
        double time;
        ~KeepTime() { scheduler_settime(s, time); }
    } keep{s, before};
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    scheduler_gettime(s, &after);
    for (double at = before; at <= before + 490; at += 10) scheduler_run(s, at);
    sched_dequeue();
    EXPECT_TRUE(pages.empty());
    for (double at = before + 490; at <= after + 510; at += 10) scheduler_run(s, at);
    sched_dequeue();
    EXPECT_EQ(pages, std::vector<std::string>{"navigate file:///pages/early.html"});
    object_free(view);
    object_free(patcher);
}

// The server port, with the server's token when one follows, goes to every page of
// the box, those of views made later too; a "port" without a number, or with a token
// that is not hex digits (it goes into the page's script), is refused with a line and
// changes nothing.
TEST_F(GuiJwebBox, ThePortReachesEveryPageOfTheBoxAndALoadEndIsNotified)
{
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    ConsoleCapture capture;
    send_port(box, 8081);
    EXPECT_EQ(pages, std::vector<std::string>{"port 8081"});
    send(box, "port", "many");
    typedmess(box, S("port"), 0, nullptr);
    EXPECT_EQ(capture.texts(1), (std::vector<std::string>{"port needs one number", "port needs one number"}));
    pages.clear();
    atom with_token[2];
    atom_setlong(with_token, 8082);
    for (const char *token : {"'; alert(1); '", "12 34"}) {
        atom_setsym(with_token + 1, S(token));
        typedmess(box, S("port"), 2, with_token);
    }
    EXPECT_EQ(capture.texts(1).size(), 4u);
    EXPECT_EQ(capture.texts(1).back(), "port: the token must be hex digits");
    EXPECT_TRUE(pages.empty());
    atom_setsym(with_token + 1, S("0a1b2c3d"));
    typedmess(box, S("port"), 2, with_token);
    EXPECT_EQ(pages, std::vector<std::string>{"port 8082 0a1b2c3d"});
    send_port(box, 8081);
    atom av[2];
    atom_setobj(av, shown->patcher());
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pages, (std::vector<std::string>{"port 8082 0a1b2c3d", "port 8081", "port 8081"}));
    object_free(view);

    listen(box);
    jweb_loadendcallback(box);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), "onloadend"), 1);
}

TEST_F(GuiJwebBox, BackAndForwardLoadHistoryPagesWithoutPushingThem)
{
    object *box = make_box();
    for (const char *u : {"a:///1", "a:///2"}) {
        send(box, "read", u);
        jweb_historycallback(box, u);
    }
    pages.clear();
    char can = 9;
    object_method(box, S("canforward"), &can);
    EXPECT_EQ(can, 0);
    send(box, "back");
    jweb_historycallback(box, "a:///1");
    EXPECT_EQ(pages, std::vector<std::string>{"navigate a:///1"});
    object_method(box, S("canback"), &can);
    EXPECT_EQ(can, 0);
    send(box, "back");  // at the oldest page: nothing
    EXPECT_EQ(pages.size(), 1u);
    object_method(box, S("canforward"), &can);
    EXPECT_EQ(can, 1);
}

TEST_F(GuiJwebBox, APageTitleBecomesThePatchersTitleWithItsPrefix)
{
    struct Case {
        const char *prefix, *title;
    };
    for (const Case &c : {Case{"Help", "Help: Index"}, Case{"", "Index"}}) {
        char extra[128];
        std::snprintf(extra, sizeof extra, "@patcher_title 1 @patcher_title_prefix \"%s\"", c.prefix);
        object *box = make_box(extra);
        ASSERT_NE(box, nullptr);
        // The stand-in view is the patcher's first view.
        jweb_titlecallback(box, "Index");
        EXPECT_EQ(object_attr_getsym(shown->patcher(), S("title")), S(c.title)) << c.prefix;
        delete shown;
        shown = nullptr;
    }
}

TEST_F(GuiJwebBox, LinksOfThePageReachThePatchAndOverlongOnesAreRefused)
{
    object *box = make_box();
    ConsoleCapture capture;
    char *payload = static_cast<char *>(sysmem_newptr(16));
    std::snprintf(payload, 16, "play/1/2.5");
    jweb_ruvurlcallback(box, 1, payload);
    EXPECT_EQ(out, std::vector<std::string>{"ruvmessage play 1 2.5"});
    const std::string big(1024, 'x');
    payload = static_cast<char *>(sysmem_newptr(1025));
    std::memcpy(payload, big.c_str(), 1025);
    jweb_ruvurlcallback(box, 1, payload);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"a page's link of more than 1023 bytes is ignored"});
}

TEST_F(GuiJwebBox, AnUnlockedPatcherShowsAGreyPlaceholderWithTheAddress)
{
    object *box = make_box("", false);
    ASSERT_NE(box, nullptr);
    BoxComponent *c = shown->component(box);
    ASSERT_NE(c, nullptr);
    juce::Component *page = c->getContainedComponent();
    ASSERT_NE(page, nullptr);
    // Painting the box in an unlocked view hides the page and shows the placeholder.
    editortest::snapshot(c, "jweb_placeholder");
    EXPECT_FALSE(page->isVisible());
    const juce::Image image = editortest::snapshot(c, "jweb_placeholder");
    EXPECT_EQ(editortest::box_pixel(image, c, 100, 80), juce::Colour(221, 221, 221));
    // The address line in the middle of its row holds dark text.
    bool text = false;
    for (int x = 80; x < 120; ++x)
        text = text || editortest::box_pixel(image, c, x, 20).getBrightness() < 0.5f;
    EXPECT_TRUE(text);
}

// A box told to follow its view keeps the distances from its right and bottom edges to
// the view's as the view grows; it never shrinks below 80 x 60.
TEST_F(GuiJwebBox, AnAutosizedBoxKeepsItsMarginsToTheViewAsTheViewChanges)
{
    object *box = make_box("@patching_rect 10. 20. 200. 100.");
    ASSERT_NE(box, nullptr);
    BoxComponent *c = shown->component(box);
    ASSERT_NE(c, nullptr);
    juce::Component *top = c->getTopLevelComponent();
    top->setSize(400, 300);
    auto visible = [&] {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(shown->view(), S("visiblecanvasrect"), &ac, &av);
        std::vector<double> r;
        for (long i = 0; i < ac; ++i) r.push_back(atom_getfloat(av + i));
        if (av) sysmem_freeptr(av);
        return r;
    };
    auto box_rect = [&] {
        rect r{};
        jbox_get_rect_for_view(box, shown->view(), &r);
        return r;
    };
    const std::vector<double> v0 = visible();
    ASSERT_EQ(v0.size(), 4u);
    object_attr_setlong(box, S("autosize"), 1);
    const double right = v0[2] - (10 + 200), bottom = v0[3] - (20 + 100);

    struct Case {
        int grow_x, grow_y;
        double width, height;
    };
    for (const Case &k : {Case{100, 50, 300, 150}, Case{-350, -250, 80, 60}}) {
        top->setSize(400 + k.grow_x, 300 + k.grow_y);
        object_method(shown->view(), S("visiblecanvasrectnotify"));
        const std::vector<double> v = visible();
        ASSERT_EQ(v.size(), 4u);
        const rect r = box_rect();
        EXPECT_DOUBLE_EQ(r.x, 10);
        EXPECT_DOUBLE_EQ(r.y, 20);
        EXPECT_DOUBLE_EQ(r.width, std::max(80.0, v[2] - 10 - right)) << k.grow_x;
        EXPECT_DOUBLE_EQ(r.height, std::max(60.0, v[3] - 20 - bottom)) << k.grow_y;
        EXPECT_DOUBLE_EQ(r.width, k.width);
        EXPECT_DOUBLE_EQ(r.height, k.height);
    }
    // Off again, the box stays as it is when the view changes.
    object_attr_setlong(box, S("autosize"), 0);
    top->setSize(600, 500);
    object_method(shown->view(), S("visiblecanvasrectnotify"));
    EXPECT_DOUBLE_EQ(box_rect().width, 80);
}

// Editing commands, their questions and searches go to the page of the first view
// whose page has its wrapper; a search needs a text from the view's find bar.
std::vector<std::string> *g_edit_log = nullptr;

struct FindView {
    object ob;
    const char *text;
    long done;
};

void findview_getfindtext(FindView *x, char **out)
{
    if (out) *out = const_cast<char *>(x->text);
}

void findview_done(FindView *x)
{
    ++x->done;
}

ruvclass *findview_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("jweb_test_findview", nullptr, nullptr, sizeof(FindView), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(findview_getfindtext), "getfindtext", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(findview_done), "finddoneclicked", 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(GuiJwebBox, EditingCommandsAndSearchesReachThePageThroughItsWrapper)
{
    std::vector<std::string> edits;
    g_edit_log = &edits;
    UiBoxFaces &f = ui_box_faces();
    f.web_haswrapper = [](void *) -> long { return 1; };
    f.web_edit = [](void *, long action, long ask) -> long {
        g_edit_log->push_back((ask ? "ask " : "do ") + std::to_string(action));
        return action == 1 ? 1 : 0;  // only copying is possible
    };
    f.web_search = [](void *, const char *text, long forward) {
        g_edit_log->push_back(std::string(forward ? "next " : "prev ") + text);
    };
    object *box = make_box("@enablefind 1");
    ASSERT_NE(box, nullptr);

    struct Question {
        const char *selector;
        char answer;
    };
    for (const Question &q : {Question{"cancut", 0}, Question{"cancopy", 1}, Question{"canpaste", 0},
                              Question{"canselectall", 0}}) {
        char answer = 9;
        object_method(box, S(q.selector), &answer);
        EXPECT_EQ(answer, q.answer) << q.selector;
    }
    for (const char *command : {"bcut", "bcopy", "bpaste", "selectall"}) send(box, command);
    EXPECT_EQ(edits,
              (std::vector<std::string>{"ask 0", "ask 1", "ask 2", "ask 3", "do 0", "do 1", "do 2", "do 3"}));

    // The find bar of a view showing the box: no search before it has a text.
    edits.clear();
    auto *view = static_cast<FindView *>(object_alloc(findview_class()));
    view->text = "needle";
    object_method(box, S("patcherview_vis"), view);
    long shows = 0;
    object_method(box, S("showfind"), &shows);
    EXPECT_EQ(shows, 1);
    send(box, "findnextclicked");
    EXPECT_TRUE(edits.empty());
    send(box, "findtextchanged");
    view->text = "changed later";  // the box keeps its own copy
    for (const char *command : {"findnextclicked", "findprevclicked", "findreturnkeypressed"})
        send(box, command);
    EXPECT_EQ(edits, (std::vector<std::string>{"next needle", "prev needle", "next needle"}));
    send(box, "finddoneclicked");
    EXPECT_EQ(view->done, 1);
    object_method(box, S("freepatcherview"), view);
    object_free(view);

    // A page without its wrapper answers nothing and takes no command.
    edits.clear();
    f.web_haswrapper = [](void *) -> long { return 0; };
    char answer = 9;
    object_method(box, S("cancopy"), &answer);
    send(box, "bcopy");
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(edits.empty());
}

// A dragged file offers to load it, and dropping it loads its address; patchers and
// other boxes' drags are not taken.
TEST_F(GuiJwebBox, DraggedAndDroppedFilesLoadTheirAddress)
{
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("jweb drop " + std::to_string(getpid()) + ".html"))
            .string();
    std::ofstream(file) << "<html></html>";
    atom name;
    atom_setsym(&name, S(file.c_str()));
    long isnew = 0;
    jdrag *drag = jdrag_filedrag(1, &name, &isnew);
    ASSERT_NE(drag, nullptr);
    jdrag_clearactions(drag);
    EXPECT_EQ(reinterpret_cast<long>(object_method(box, S("acceptsdrag_locked"), shown->view(), drag)), 1);
    ASSERT_EQ(jdrag_actioncount(drag), 1);
    symbol *message = nullptr;
    const char *description = nullptr;
    ASSERT_EQ(jdrag_getaction(drag, 0, &message, &description, nullptr), 0);
    EXPECT_EQ(message, S("drag_drag"));
    EXPECT_EQ(std::string(description), "Load " + file + " in web browser");
    object_method(box, S("drag_drag"), drag, 0L);
    sched_dequeue();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rfind("navigate file:///", 0), 0u) << pages[0];
    EXPECT_NE(pages[0].find("jweb%20drop"), std::string::npos) << pages[0];

    // A drop of one file name loads it too; two names are not a page.
    pages.clear();
    EXPECT_EQ(reinterpret_cast<long>(object_method(box, S("dropfiles"), shown->view(), nullptr, 1L, &name)),
              1);
    sched_dequeue();
    EXPECT_EQ(pages.size(), 1u);
    atom two[2] = {name, name};
    EXPECT_EQ(reinterpret_cast<long>(object_method(box, S("dropfiles"), shown->view(), nullptr, 2L, two)), 0);
    sched_dequeue();
    EXPECT_EQ(pages.size(), 1u);
    std::filesystem::remove(file);
}

// ---- real pages ---------------------------------------------------------------------------

// The page's script engine stops its threads with signals of its own, which the leak
// checker's stop of every thread at exit cannot survive: a run that showed real pages
// skips the leak check (each test runs in a process of its own under ctest).
bool g_real_pages = false;

class GuiJwebPage : public GuiJwebBox {
protected:
    void SetUp() override
    {
        g_real_pages = true;
        heard = static_cast<Heard *>(object_alloc(heard_class()));
        heard->log = &out;
        folder = std::filesystem::temp_directory_path() / ("jweb_pages_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        GuiJwebBox::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::string page(const char *name, const std::string &html)
    {
        std::ofstream(folder / name) << html;
        return "file://" + (folder / name).string();
    }
    bool heard_line(const std::string &line, int ms = 20000)
    {
        return ruvtest::run_loop_until([&] { return std::find(out.begin(), out.end(), line) != out.end(); },
                                       ms);
    }
    std::filesystem::path folder;
};

TEST_F(GuiJwebPage, ALocalPageReportsItsTitleAndAddressAndItsLinksReachThePatch)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    const std::string url = page("first.html",
                                 "<html><head><title>First page</title></head><body>"
                                 "<script>setTimeout(function() { window.location = "
                                 "'ruvmessage:play/1/2.5/' + (typeof RuvScript.exec) + '/' + "
                                 "(typeof RuvScript.other); }, 10);</script></body></html>");
    send(box, "read", url.c_str());
    ASSERT_TRUE(heard_line("title First page")) << ::testing::PrintToString(out);
    EXPECT_TRUE(heard_line("url " + url));
    EXPECT_TRUE(heard_line("ruvmessage play 1 2.5 function undefined")) << ::testing::PrintToString(out);
    EXPECT_EQ(object_attr_getsym(box, S("url")), S(url.c_str()));
}

// The page's script object: there for the main frame's first script (one in the head,
// before the page has a body), fixed against the page, absent from its frames, and made
// again for the next page of the box.
TEST_F(GuiJwebPage, ThePageScriptObjectIsTheMainFramesFromItsFirstScriptOn)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    page("inner.html",
         "<html><body><script>window.location = 'ruvmessage:frame/' + (typeof window.RuvScript);"
         "</script></body></html>");
    const std::string main =
        page("main.html",
             "<html><head><title>Main</title><script>"
             "var seen = [typeof RuvScript, RuvScript.exec() === 'A String\\n', RuvScript.exec(1, 'x') === "
             "'A String\\n', Object.isFrozen(RuvScript)];"
             "</script></head><body><iframe src='inner.html'></iframe><script>"
             "RuvScript = 1; RuvScript.exec = null; RuvScript.more = 2;"
             "seen.push(typeof RuvScript.exec, delete window.RuvScript, Object.keys(RuvScript).join('+'));"
             "setTimeout(function() { window.location = 'ruvmessage:main/' + seen.join('/'); }, 10);"
             "</script></body></html>");
    send(box, "read", main.c_str());
    EXPECT_TRUE(heard_line("ruvmessage main object true true true function false exec"))
        << ::testing::PrintToString(out);
    EXPECT_TRUE(heard_line("ruvmessage frame undefined")) << ::testing::PrintToString(out);
    const std::string next = page("next.html",
                                  "<html><head><title>Next</title></head><body><script>"
                                  "window.location = 'ruvmessage:next/' + RuvScript.exec().length;"
                                  "</script></body></html>");
    send(box, "read", next.c_str());
    EXPECT_TRUE(heard_line("ruvmessage next 9")) << ::testing::PrintToString(out);
}

// The application object stands in as a recorder of what "ruv:" links send it.
TEST_F(GuiJwebPage, OnlyALocalPageCommandsTheApplication)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    std::vector<std::string> app_log;
    auto *app = static_cast<Heard *>(object_alloc(heard_class()));
    app->log = &app_log;
    void *saved = S("ruv")->thing;
    S("ruv")->thing = app;
    object *box = make_box();
    ConsoleCapture capture;
    const std::string local = page("local.html",
                                   "<html><head><title>Local</title></head><body><script>"
                                   "setTimeout(function() { window.location = 'ruv:hello/1'; }, 10);"
                                   "</script></body></html>");
    send(box, "read", local.c_str());
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !app_log.empty(); }, 20000));
    EXPECT_EQ(app_log, std::vector<std::string>{"hello 1"});
    // A page from elsewhere (here an address of the data scheme) is refused, with a line.
    send(box, "read",
         "data:text/html,<title>Remote</title><script>setTimeout(function() { window.location = "
         "'ruv:hello/2'; }, 10);</script>");
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !capture.texts(1).empty(); }, 20000));
    ASSERT_EQ(capture.texts(1).size(), 1u);
    EXPECT_EQ(capture.texts(1)[0].rfind("jweb: a ruv: link from data:", 0), 0u) << capture.texts(1)[0];
    EXPECT_EQ(app_log.size(), 1u);
    S("ruv")->thing = saved;
    delete shown;
    shown = nullptr;
    object_free(app);
}

// A local page hears the port as `window.ruvport` and a "ruvport" event, when it is
// given before the page loads and again when it changes; its load end is notified.
TEST_F(GuiJwebPage, ALocalPageIsHandedThePortWithAnEvent)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    listen(box);
    send_port(box, 8090);
    const std::string url = page("port.html",
                                 "<html><head><title>Port</title><script>"
                                 "window.addEventListener('ruvport', function(e) {"
                                 "window.location = 'ruvmessage:port/' + e.detail + '/' + window.ruvport; });"
                                 "</script></head><body></body></html>");
    send(box, "read", url.c_str());
    EXPECT_TRUE(heard_line("ruvmessage port 8090 8090")) << ::testing::PrintToString(out);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return noticed("onloadend"); }, 20000));
    send_port(box, 8091);
    EXPECT_TRUE(heard_line("ruvmessage port 8091 8091")) << ::testing::PrintToString(out);
}

// A page of another scheme is never given the port: the page looks for it until its
// own end of looking and reports what it found.
TEST_F(GuiJwebPage, APageFromElsewhereIsNeverHandedThePort)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = make_box();
    ASSERT_NE(box, nullptr);
    listen(box);
    send_port(box, 8092);
    send(box, "read",
         "data:text/html,<title>Elsewhere</title><script>var n = 0; var heard = 0;"
         "window.addEventListener('ruvport', function() { heard = 1; });"
         "function look() { if (window.ruvport !== undefined || heard) { window.location = "
         "'ruvmessage:found/' + window.ruvport; return; } if (++n < 40) setTimeout(look, 25); else "
         "window.location = 'ruvmessage:none'; } look();</script>");
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] {
            return std::any_of(out.begin(), out.end(), [](const std::string &l) {
                return l == "ruvmessage none" || l.rfind("ruvmessage found", 0) == 0;
            });
        },
        20000))
        << ::testing::PrintToString(out);
    EXPECT_TRUE(heard_line("ruvmessage none")) << ::testing::PrintToString(out);
    // The load end came, and with it the chance to hand the port over.
    EXPECT_TRUE(noticed("onloadend"));
    // Given again while the page is shown, it is not handed over either.
    out.clear();
    send(box, "read",
         "data:text/html,<title>Elsewhere again</title><script>"
         "window.addEventListener('ruvport', function() { window.location = 'ruvmessage:found'; });"
         "setTimeout(function() { window.location = 'ruvmessage:none'; }, 300);</script>");
    ASSERT_TRUE(heard_line("title Elsewhere again"));
    send_port(box, 8093);
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] {
            return std::any_of(out.begin(), out.end(),
                               [](const std::string &l) { return l.rfind("ruvmessage ", 0) == 0; });
        },
        20000));
    EXPECT_TRUE(heard_line("ruvmessage none")) << ::testing::PrintToString(out);
}

TEST_F(GuiJwebPage, AFailedLoadIsReportedAndTheAddressGoesBack)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = make_box();
    const std::string url = page("kept.html", "<html><head><title>Kept</title></head></html>");
    send(box, "read", url.c_str());
    ASSERT_TRUE(heard_line("title Kept")) << ::testing::PrintToString(out);
    out.clear();
    const std::string missing = "file://" + (folder / "missing.html").string();
    send(box, "read", missing.c_str());
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] {
            return std::any_of(out.begin(), out.end(),
                               [](const std::string &l) { return l.rfind("error ", 0) == 0; });
        },
        20000))
        << ::testing::PrintToString(out);
    // What the view does after the failure (it still finishes the load) reports
    // neither the failed address nor a title for it.
    ruvtest::run_loop(500);
    EXPECT_EQ(std::string(object_attr_getsym(box, S("url"))->name), url);
    EXPECT_EQ(std::count(out.begin(), out.end(), "url " + missing), 0) << ::testing::PrintToString(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), "title " + missing), 0) << ::testing::PrintToString(out);
}

}  // namespace

extern "C" int __lsan_is_turned_off()
{
    return g_real_pages ? 1 : 0;
}
