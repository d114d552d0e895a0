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
#include "ruv/jpatcher_api.h"
#include "ruv/jweb.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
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

// A stand-in page: records navigations and reloads.
struct FakePage : juce::Component {
    std::vector<std::string> *log;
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
    f.web_new = [](object *, object *) -> void * {
        auto *p = new FakePage;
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
        if (shown) delete shown;
        object_free(heard);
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
    std::vector<std::string> pages, out;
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
    EXPECT_EQ(object_attr_getsym(box, S("url")), S(url.c_str()));
}

}  // namespace

extern "C" int __lsan_is_turned_off()
{
    return g_real_pages ? 1 : 0;
}
