// The browser windows over page folders made for each test in a scratch program root
// and the private home's preferences folder: which folder each kind's pages come from,
// how a window loads its page, hands it its server's port and sends later requests to
// the running page, how requests find an open window or open another, the window
// commands, the window places kept as preferences, and the pages this program ships,
// which say so when no server answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser.h"
#include "test_files.h"
#include "x_input.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

void write(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A page folder: its entry page and, unless left out, its "info.json".
void page_folder(const fs::path &folder, const char *info, const std::string &page = "<html></html>")
{
    write(folder / "index.html", page);
    if (info) write(folder / "info.json", info);
}

std::string version_info(const char *version)
{
    return std::string("{\"version\": \"") + version + "\"}";
}

std::string encoded_url(const fs::path &index)
{
    std::string out = "file://";
    for (char c : index.string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

fs::path preferences_folder()
{
    short id = 0;
    char full[MAX_PATH_CHARS];
    if (preferences_path("", 1, &id) != 0 || path_topathname(id, "", full) != 0) return {};
    return full;
}

// A server of the backend as the window sees one: a port, the token it admits pages
// with, and the routes it is sent.
struct Server {
    object ob;
    long port;
    symbol *token;
    std::vector<std::string> *routes;
};

void server_goto_url(Server *x, symbol *, long argc, atom *argv)
{
    auto *d = argc > 0 && atom_gettype(argv) == atomtype_obj ? static_cast<dictionary *>(atom_getobj(argv))
                                                             : nullptr;
    const char *route = nullptr;
    if (d && dictionary_getstring(d, S("url"), &route) == RUV_ERR_NONE && route)
        x->routes->push_back(route);
    else
        x->routes->push_back("(no url)");
}

ruvclass *server_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("unibrowser_test_server", nullptr, nullptr, sizeof(Server), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(server_goto_url), "goto_url", atomtype_gimme, 0);
        class_addattr(k, attr_offset_new("port", S("long"), 0, nullptr, nullptr, offsetof(Server, port)));
        class_addattr(k, attr_offset_new("token", S("symbol"), 0, nullptr, nullptr, offsetof(Server, token)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// What leaves the web view box's outlet, as "selector atom...".
struct Heard {
    object ob;
    std::vector<std::string> *log;
};

void heard_anything(Heard *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_sym) line += std::string(" ") + atom_getsym(argv + i)->name;
    x->log->push_back(line);
}

ruvclass *heard_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("unibrowser_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The page's script engine stops its threads with signals of its own, which the leak
// checker's stop of every thread at exit cannot survive (each test runs alone).
bool g_real_pages = false;

class Unibrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = ruvtest::scratch_folder("unibrowser root");
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(path_setruvroot(root.c_str()), 0);
        prefs = preferences_folder();
        ASSERT_FALSE(prefs.empty());
    }
    void TearDown() override
    {
        close_windows();
        for (const char *name : {"##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"})
            S(name)->thing = nullptr;
        for (Server *s : servers) object_free(s);
        if (heard) object_free(heard);
        std::error_code ec;
        fs::remove_all(prefs / "Updates", ec);
        fs::remove_all(root, ec);
    }
    // Every browser window still open, those the test did not make too.
    static std::vector<object *> windows()
    {
        std::vector<object *> found;
        long count = 0;
        symbol **names = nullptr;
        if (object_register_getnames(S("nobox"), &count, &names) != RUV_ERR_NONE) return found;
        for (long i = 0; i < count; ++i) {
            auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
            if (o && object_classname(o) == S("unibrowser")) found.push_back(o);
        }
        if (names) sysmem_freeptr(names);
        return found;
    }
    static void close_windows()
    {
        for (object *w : windows())
            if (object *view = view_of(w)) object_free(patcherview_get_patcher(view));
    }
    fs::path shipped(const char *kind)
    {
        return root / "share" / "ruv" / "docs" / "8.0.3" / "unibrowser" / kind;
    }
    fs::path updates(const char *kind) { return prefs / "Updates" / "unibrowser" / kind; }
    // Starts the classes (the page folders are looked for then).
    void start()
    {
        jpatcher_api_init();
        unibrowser_initclass();
    }
    Server *bind_server(const char *name, long port)
    {
        auto *s = static_cast<Server *>(object_alloc(server_class()));
        s->port = port;
        s->token = S("00112233445566778899aabbccddeeff");
        s->routes = &routes;
        object_register(S("nobox"), symbol_unique(), s);
        S(name)->thing = s;
        servers.push_back(s);
        return s;
    }
    object *open(const char *url, const char *kind, long flag)
    {
        atom args[3];
        atom_setsym(args, S(url));
        atom_setsym(args + 1, S(kind));
        atom_setlong(args + 2, flag);
        return static_cast<object *>(object_new_typed(S("nobox"), S("unibrowser"), 3, args));
    }
    static object *view_of(object *w) { return static_cast<object *>(object_attr_getobj(w, S("view"))); }
    static object *web_of(object *w)
    {
        object *view = view_of(w);
        return view ? jpatcher_get_firstobject(patcherview_get_patcher(view)) : nullptr;
    }
    // What the window asked its web view box to load, once the box has taken it.
    static std::string loaded(object *w)
    {
        sched_dequeue();
        object *web = web_of(w);
        symbol *url = web ? object_attr_getsym(web, S("url")) : nullptr;
        return url ? url->name : "";
    }
    void listen(object *w)
    {
        heard = static_cast<Heard *>(object_alloc(heard_class()));
        heard->log = &out;
        outlet_add(outlet_nth(web_of(w), 0), heard);
    }
    bool heard_line(const std::string &line)
    {
        return ruvtest::run_loop_until([&] { return std::find(out.begin(), out.end(), line) != out.end(); },
                                       20000);
    }

    const ruvtest::RootKept kept;
    fs::path root, prefs;
    std::vector<Server *> servers;
    std::vector<std::string> routes, out;
    Heard *heard = nullptr;
};

// ---- page folders -------------------------------------------------------------------------

// The installed documentation's pages are 2.1.0; a copy in "Updates" is taken only when
// it is at least as new and has an entry page and a readable version.
TEST_F(Unibrowser, AnUpdatedCopyIsTakenOnlyWhenAtLeastAsNewAndSound)
{
    for (const char *kind : {"docs", "file", "package"})
        page_folder(shipped(kind), version_info("2.1.0").c_str());
    start();
    struct Case {
        const char *what;
        const char *info;  // null: no "info.json"
        bool index;
        bool updated;
    };
    const std::string older = version_info("2.0.9"), same = version_info("2.1.0"),
                      newer = version_info("2.2.0");
    const Case cases[] = {
        {"an older copy", older.c_str(), true, false},
        {"a copy as new", same.c_str(), true, true},
        {"a newer copy", newer.c_str(), true, true},
        {"a damaged info.json", "{\"version\": \"2.2", true, false},
        {"no version", "{\"name\": \"file\"}", true, false},
        {"no info.json", nullptr, true, false},
        {"no entry page", newer.c_str(), false, false},
    };
    for (const Case &c : cases) {
        std::error_code ec;
        fs::remove_all(prefs / "Updates", ec);
        page_folder(updates("file"), c.info);
        if (!c.index) fs::remove(updates("file") / "index.html");
        ConsoleCapture capture;
        unibrowser_getbasepaths();
        const fs::path expected = (c.updated ? updates("file") : shipped("file")) / "index.html";
        EXPECT_EQ(unibrowser_base_url(S("file")), encoded_url(expected)) << c.what;
        // The other kinds have no copy in "Updates".
        EXPECT_EQ(unibrowser_base_url(S("pman")), encoded_url(shipped("package") / "index.html")) << c.what;
        EXPECT_EQ(unibrowser_base_url(S("docs")), encoded_url(shipped("docs") / "index.html")) << c.what;
        EXPECT_EQ(unibrowser_base_url(S("anything")), encoded_url(shipped("docs") / "index.html")) << c.what;
    }
}

// A root without a release folder is looked in directly; the program's own pages, among
// its interface files, stand in for a kind that no documentation has.
TEST_F(Unibrowser, ARootWithoutAReleaseFolderAndTheShippedPagesAreFound)
{
    const fs::path direct = root / "share" / "ruv" / "docs" / "unibrowser";
    page_folder(direct / "docs", version_info("1.0.0").c_str());
    page_folder(root / "share" / "ruv" / "interfaces" / "unibrowser" / "file", version_info("1.0.0").c_str());
    start();
    EXPECT_EQ(unibrowser_base_url(S("docs")), encoded_url(direct / "docs" / "index.html"));
    EXPECT_EQ(unibrowser_base_url(S("file")),
              encoded_url(root / "share" / "ruv" / "interfaces" / "unibrowser" / "file" / "index.html"));
    EXPECT_STREQ(unibrowser_base_url(S("pman")), "");
}

// ---- windows ------------------------------------------------------------------------------

class GuiUnibrowser : public Unibrowser {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        Unibrowser::SetUp();
        g_real_pages = true;
    }
};

// The first request loads the page; while it runs, later ones go to it as routes
// through the kind's server, whole however long; the page is handed the server's port
// and token when it has loaded and again whenever either changes.
TEST_F(GuiUnibrowser, AWindowLoadsItsPageThenRoutesRequestsToItThroughTheServer)
{
    page_folder(shipped("file"), version_info("1.0.0").c_str(),
                "<html><head><title>Files</title><script>window.addEventListener('ruvport', function(e) {"
                "document.title = 'port ' + e.detail + ' ' + window.ruvtoken; "
                "});</script></head><body></body></html>");
    start();
    Server *server = bind_server("##pelloran_file##", 17476);
    const std::string base = unibrowser_base_url(S("file"));
    object *w = open("#search/a", "file", 0);
    ASSERT_NE(w, nullptr);
    listen(w);
    EXPECT_EQ(loaded(w), base + "#search/a");
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(heard_line("title port 17476 00112233445566778899aabbccddeeff"))
        << ::testing::PrintToString(out);

    struct Case {
        std::string url, route;
    };
    const std::string long_search = "#search/" + std::string(3000, 'x') + "%20" + std::string(3000, 'y');
    const Case cases[] = {
        {"#search/b", "#search/b"},
        {base + "#browse/c", "#browse/c"},  // an address of the page already loses its base
        {long_search, long_search},
    };
    for (const Case &c : cases) {
        routes.clear();
        EXPECT_EQ(open(c.url.c_str(), "file", 0), nullptr) << "the open window takes it";
        EXPECT_EQ(routes, std::vector<std::string>{c.route});
        EXPECT_EQ(loaded(w), base + "#search/a") << "the page is not loaded again";
    }
    routes.clear();
    object_handlecommand(w, S("browser_home"), 0, nullptr, nullptr);
    EXPECT_EQ(routes, std::vector<std::string>{""});

    object_attr_setlong(server, S("port"), 17478);
    EXPECT_TRUE(heard_line("title port 17478 00112233445566778899aabbccddeeff"))
        << ::testing::PrintToString(out);
    object_attr_setsym(server, S("token"), S("ffeeddccbbaa99887766554433221100"));
    EXPECT_TRUE(heard_line("title port 17478 ffeeddccbbaa99887766554433221100"))
        << ::testing::PrintToString(out);
}

// Flag 1 opens another window of the kind; a request of another kind opens that kind's
// window; without a server a request loads the page again.
TEST_F(GuiUnibrowser, TheFlagOpensAnotherWindowAndEachKindHasItsOwn)
{
    for (const char *kind : {"docs", "file"}) page_folder(shipped(kind), version_info("1.0.0").c_str());
    start();
    object *first = open("", "file", 0);
    ASSERT_NE(first, nullptr);
    object *second = open("#search/two", "file", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(loaded(second), std::string(unibrowser_base_url(S("file"))) + "#search/two");
    object *docs = open("#ruvobject/metro", "", 0);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(loaded(docs), std::string(unibrowser_base_url(S("docs"))) + "#ruvobject/metro");
    // The newest window of the kind takes a request; no server: it loads the address.
    EXPECT_EQ(open("#search/three", "file", 0), nullptr);
    EXPECT_EQ(loaded(second), std::string(unibrowser_base_url(S("file"))) + "#search/three");
    EXPECT_EQ(loaded(first), std::string(unibrowser_base_url(S("file"))));
}

// Editing commands are left to the page; the window's own are decided and enabled as
// the page allows.
TEST_F(GuiUnibrowser, TheWindowDecidesItsOwnCommandsAndLeavesEditingToThePage)
{
    page_folder(shipped("docs"), version_info("1.0.0").c_str());
    start();
    object *w = open("", "docs", 0);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *command;
        long decided, enabled;
    };
    const Case cases[] = {
        {"cut", 0, 0},          {"copy", 0, 0},         {"paste", 0, 0}, {"selectall", 0, 0},
        {"undo", 0, 0},         {"redo", 0, 0},         {"clr", 0, 0},   {"browser_fwd", 1, 0},
        {"browser_back", 1, 0}, {"browser_home", 1, 1}, {"find", 1, 1},  {"findnext", 1, 0},
        {"save", 1, 0},
    };
    for (const Case &c : cases) {
        long decided = 9;
        const auto enabled =
            reinterpret_cast<intptr_t>(object_method(w, S("updatecommand"), S(c.command), &decided));
        EXPECT_EQ(decided, c.decided) << c.command;
        EXPECT_EQ(enabled, c.enabled) << c.command;
    }
    // The view's owner is the window, which the view asks.
    EXPECT_EQ(object_attr_getobj(view_of(w), S("owner")), w);
}

// The kind's window rectangle is a preference: a window opens at it, and one closed
// leaves where it was. The open states always read 0; setting one opens a window later.
TEST_F(GuiUnibrowser, WindowPlacesAreKeptAndOpenStatesOpenWindowsLater)
{
    page_folder(shipped("package"), version_info("1.0.0").c_str());
    start();
    atom r[4];
    const double values[4] = {10, 20, 300, 400};
    for (int i = 0; i < 4; ++i) atom_setfloat(r + i, values[i]);
    ASSERT_EQ(preferences_setatoms(S("unibrowser_pmanrect"), 4, r), RUV_ERR_NONE);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms(S("unibrowser_pmanrect"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(atom_gettype(av + i), atomtype_float);
        EXPECT_DOUBLE_EQ(atom_getfloat(av + i), values[i]);
    }
    sysmem_freeptr(av);

    object *w = open("", "pman", 0);
    ASSERT_NE(w, nullptr);
    rect placed{};
    ASSERT_EQ(object_attr_get_rect(view_of(w), S("rect"), &placed), RUV_ERR_NONE);
    EXPECT_DOUBLE_EQ(placed.width, 300);
    EXPECT_DOUBLE_EQ(placed.height, 400);
    // Moved and closed, the window leaves its place to the next.
    rect moved{40, 60, 500, 350};
    object_attr_set_rect(view_of(w), S("rect"), &moved);
    ruvtest::run_loop(50);
    rect now{};
    object_attr_get_rect(view_of(w), S("rect"), &now);
    // The page fills the window at its new size.
    rect page{};
    ASSERT_EQ(jbox_get_rect_for_view(web_of(w), view_of(w), &page), RUV_ERR_NONE);
    EXPECT_DOUBLE_EQ(page.width, now.width);
    EXPECT_DOUBLE_EQ(page.height, now.height);
    object_free(patcherview_get_patcher(view_of(w)));
    ASSERT_TRUE(windows().empty());
    av = nullptr;
    ASSERT_EQ(preferences_getatoms(S("unibrowser_pmanrect"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), now.width);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), now.height);
    EXPECT_DOUBLE_EQ(now.width, 500);
    sysmem_freeptr(av);

    EXPECT_EQ(preferences_getlong(S("unibrowser_pmanopen")), 0);
    preferences_setlong(S("unibrowser_pmanopen"), 0);
    preferences_setlong(S("unibrowser_pmanopen"), 1);
    EXPECT_EQ(preferences_getlong(S("unibrowser_pmanopen")), 0);
    // Later: the window opens from the low-priority queue, and a request then finds it
    // (the one above is closed).
    ruvtest::run_loop(100);
    sched_dequeue();
    EXPECT_EQ(windows().size(), 1u);
    EXPECT_EQ(open("#x", "pman", 0), nullptr) << "the window the preference opened takes the request";
}

// ---- the shipped pages --------------------------------------------------------------------

bool any_pixel(const juce::Image &image, const std::function<bool(juce::Colour)> &is)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (is(image.getPixelAt(x, y))) return true;
    return false;
}

// The page is another client's window inside ours: its pixels are read off the screen.
// The file browser shows its grey search bar and its status line's red text.
void shows_the_file_browser(object *w)
{
    juce::Component *component = nullptr;
    object_method(static_cast<object *>(object_attr_getobj(w, S("view"))), S("getcomponent"), &component);
    ASSERT_NE(component, nullptr);
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const juce::Rectangle<int> area = component->getTopLevelComponent()->getScreenBounds();
    const auto bar = [](juce::Colour c) { return c.getARGB() == 0xffeeeeee; };
    const auto red = [](juce::Colour c) {
        return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40;
    };
    juce::Image shot;
    EXPECT_TRUE(ruvtest::run_loop_until(
        [&] {
            shot = input.screen(area);
            return shot.isValid() && any_pixel(shot, bar) && any_pixel(shot, red);
        },
        20000));
    if (shot.isValid()) ruvtest::write_picture(shot, "unibrowser_file.png");
}

// Each kind's own page, with no server to answer, says so; a picture of the file
// browser's window is left among the test pictures.
TEST_F(GuiUnibrowser, TheShippedPagesSayWhenNoServerAnswers)
{
    const fs::path source = fs::path(RUV_SOURCE_DIR) / "interfaces" / "unibrowser";
    const fs::path target = root / "share" / "ruv" / "interfaces" / "unibrowser";
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive);
    start();
    struct Case {
        const char *kind, *title;
    };
    for (const Case &c :
         {Case{"file", "File Browser (no server)"}, Case{"pman", "Package Manager (no server)"},
          Case{"docs", "Documentation (no server)"}}) {
        out.clear();
        object *w = open("#search/sine", c.kind, 0);
        ASSERT_NE(w, nullptr) << c.kind;
        if (heard) object_free(heard);
        listen(w);
        EXPECT_TRUE(heard_line(std::string("title ") + c.title)) << c.kind << ::testing::PrintToString(out);
        if (std::string(c.kind) == "file") shows_the_file_browser(w);
    }
}

// With the browser backend running, each shipped page gets through to its own server
// with the token it is handed, and says so in its title.
TEST_F(GuiUnibrowser, TheShippedPagesReachTheBackendWithTheirToken)
{
    const fs::path source = fs::path(RUV_SOURCE_DIR) / "interfaces" / "unibrowser";
    const fs::path target = root / "share" / "ruv" / "interfaces" / "unibrowser";
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive);
    start();
    // The servers start only where the application's folder is.
    fs::create_directories(ruvtest::standard_folder(PATH_FOLDER_APPLICATION));
    char name[MAX_FILENAME_CHARS];
    short bundles = 0;
    ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, name), 0);
    ASSERT_EQ(external_load("pelloran.rvq", bundles, nullptr), 0);
    struct Case {
        const char *kind, *title;
    };
    for (const Case &c :
         {Case{"pman", "Package Manager"}, Case{"docs", "Documentation"}, Case{"file", "File Browser"}}) {
        out.clear();
        object *w = open("", c.kind, 0);
        ASSERT_NE(w, nullptr) << c.kind;
        if (heard) object_free(heard);
        listen(w);
        // The page's own title comes first, then the script's "(no server)", then the
        // plain title again once its server lets it in.
        const std::string plain = std::string("title ") + c.title;
        ASSERT_TRUE(heard_line(plain + " (no server)")) << c.kind << ::testing::PrintToString(out);
        EXPECT_TRUE(ruvtest::run_loop_until(
            [&] {
                const auto refused = std::find(out.begin(), out.end(), plain + " (no server)");
                return std::find(refused, out.end(), plain) != out.end();
            },
            20000))
            << c.kind << ::testing::PrintToString(out);
    }
}

}  // namespace

extern "C" int __lsan_is_turned_off()
{
    return g_real_pages ? 1 : 0;
}
