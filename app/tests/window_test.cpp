// Window objects and their native windows, driven through a recording owner: untitled
// names, the cascade, the close procedure's answers, refused rectangles, the legacy
// window protocol against the saved window lines, painting, activation (each change of
// the window in front announced once), the window order, keeping the title strip on
// screen and the canvas constrainer. Windows need the launcher's private X server
// (suites named Gui*).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/jm_menubar.h"
#include "app/jucewind.h"
#include "app/shell/appobject.h"
#include "app/toplevelwindow.h"
#include "console_capture.h"
#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "message_recorder.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmouse.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"
#include "window_support.h"
#include "x_input.h"

using namespace windowtest;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

RuvTopLevelWindow *native(object *w)
{
    return jwind_gettoplevel(w);
}

std::vector<double> doubles(object *o, const char *attribute, long n)
{
    std::vector<double> v((size_t)n, -1);
    object_attr_getdouble_array(o, S(attribute), n, v.data());
    return v;
}

// Runs one legacy window message on behalf of no patcher.
void legacy(object *w, std::vector<atom> atoms)
{
    object_method(w, S("window"), nullptr, (void *)(intptr_t)atoms.size(), atoms.data());
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

atom num(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

std::string text_of(binbuf *b)
{
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    std::string out(*h, (size_t)size);
    sysmem_freehandle(h);
    return out;
}

// The application's bar model for the time of a test: the one an earlier test left, or
// one made for this test and freed after it, so that later windows show what they did.
class BarModel {
public:
    BarModel() : made_(jm_getbar() == nullptr)
    {
        model_ = made_ ? jm_makemodel() : static_cast<RuvMenuModel *>(jm_getbar());
    }
    ~BarModel()
    {
        if (made_) jm_shutdown();
    }
    BarModel(const BarModel &) = delete;
    BarModel &operator=(const BarModel &) = delete;
    RuvMenuModel *get() const { return model_; }

private:
    bool made_;
    RuvMenuModel *model_;
};

// The owner's log without the activation notes that showing windows adds.
std::vector<std::string> without_activation(const std::vector<std::string> &log)
{
    std::vector<std::string> out;
    for (const std::string &line : log)
        if (line.rfind("activate", 0) != 0) out.push_back(line);
    return out;
}

class GuiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    }
    void TearDown() override
    {
        for (RecordingOwner *o : owners_) free_owner(o);
        owners_.clear();
    }
    RecordingOwner *owner(bool bare = false)
    {
        owners_.push_back(new_owner(bare));
        return owners_.back();
    }
    object *window(RecordingOwner *o)
    {
        object *w = make_window(o);
        EXPECT_NE(w, nullptr);
        return w;
    }

    ConsoleAsFound console_;
    std::vector<RecordingOwner *> owners_;
};

TEST(Window, UntitledNamesCountUpAndReservedNumbersAreSkipped)
{
    // The counter is shared by the whole process: read where it stands first.
    const std::string first = jwind_nextuntitled()->name;
    ASSERT_EQ(first.rfind("Untitled", 0), 0u);
    const long n = std::stol(first.substr(8));
    EXPECT_EQ(std::string(jwind_nextuntitled()->name), "Untitled" + std::to_string(n + 1));
    jwind_setuntitlednum_inuse(n + 7);
    EXPECT_EQ(std::string(jwind_nextuntitled()->name), "Untitled" + std::to_string(n + 8));
    jwind_setuntitlednum_inuse(n + 2);
    EXPECT_EQ(std::string(jwind_nextuntitled()->name), "Untitled" + std::to_string(n + 9));
    EXPECT_STREQ(jwind_getuntitledprefix(), "Untitled");
}

TEST(Window, NeedsAnOwnerObject)
{
    EXPECT_EQ(object_new_typed(S("nobox"), S("jwind"), 0, nullptr), nullptr);
    atom a = num(3);
    EXPECT_EQ(object_new_typed(S("nobox"), S("jwind"), 1, &a), nullptr);
}

TEST_F(GuiWindow, NewWindowsCascadeFromTheMainDisplaysOrigin)
{
    rect area{};
    jmonitor_getdisplayrect(0, 0, &area);
    std::vector<object *> w;
    for (int i = 0; i < 3; ++i) w.push_back(window(owner()));
    // The window's area under the menu bar, when an earlier test left one to show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(native(w[(size_t)i])->getContentScreenBounds(),
                  juce::Rectangle<int>((int)area.x + 25 + 25 * i, (int)area.y + 47 + 25 * i, 800, 600))
            << i;
    // A window the user moved gives its slot up.
    native(w[1])->setTopLeftPosition(400, 300);
    object *again = window(owner());
    EXPECT_EQ(native(again)->getCascadeSlot(), 1);
    EXPECT_EQ(native(again)->getX(), (int)area.x + 50);
    // Six slots: the seventh window shares the first slot.
    std::vector<object *> more;
    for (int i = 0; i < 3; ++i) more.push_back(window(owner()));
    EXPECT_EQ(native(more.back())->getCascadeSlot(), 5);
    object *seventh = window(owner());
    EXPECT_EQ(native(seventh)->getCascadeSlot(), 0);
    EXPECT_EQ(RuvTopLevelWindow::cascadeCount(0), 2);
}

TEST_F(GuiWindow, TheOwnersWindowRectPlacesTheWindowAndOnlyAPlaceOffTheOriginMovesIt)
{
    RecordingOwner *placed = owner();
    const double r[4] = {140, 160, 320, 240};
    std::copy(r, r + 4, placed->windowrect);
    object *w = window(placed);
    EXPECT_EQ(native(w)->getContentScreenBounds(), juce::Rectangle<int>(140, 160, 320, 240));
    EXPECT_EQ(native(w)->getCascadeSlot(), RuvTopLevelWindow::kNoCascade);

    RecordingOwner *sized = owner();
    sized->windowrect[2] = 300;
    sized->windowrect[3] = 200;
    object *s = window(sized);
    EXPECT_EQ(native(s)->getContentScreenBounds().getWidth(), 300);
    EXPECT_EQ(native(s)->getContentScreenBounds().getHeight(), 200);
    EXPECT_NE(native(s)->getCascadeSlot(), RuvTopLevelWindow::kNoCascade);
}

// Rectangles and sizes are the window's area under the menu bar: what is set reads back
// the same with the bar and without it.
TEST_F(GuiWindow, RectanglesAndSizesThatAreNotPositiveFiniteNumbersAreRefused)
{
    BarModel bar;
    object *w = window(owner());
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "under the bar" : "without a bar");
        native(w)->showMenuBar(shown ? bar.get() : nullptr);
        ASSERT_EQ(native(w)->getMenuBarHeightShown() > 0, shown);
        double r[4] = {30, 40, 500, 400};
        ASSERT_EQ(object_attr_setdouble_array(w, S("rect"), 4, r), RUV_ERR_NONE);
        EXPECT_EQ(doubles(w, "rect", 4), (std::vector<double>{30, 40, 500, 400}));
        const double nan = std::nan("");
        const double bad[][4] = {
            {30, 40, 0, 400}, {30, 40, 500, -1}, {nan, 40, 500, 400}, {30, 40, INFINITY, 400}};
        for (const auto &b : bad) {
            double copy[4] = {b[0], b[1], b[2], b[3]};
            EXPECT_NE(object_attr_setdouble_array(w, S("rect"), 4, copy), RUV_ERR_NONE);
            EXPECT_EQ(doubles(w, "rect", 4), (std::vector<double>{30, 40, 500, 400}));
        }
        double size[2] = {0, 100};
        EXPECT_NE(object_attr_setdouble_array(w, S("size"), 2, size), RUV_ERR_NONE);
        double good[2] = {260.4, 180.6};
        EXPECT_EQ(object_attr_setdouble_array(w, S("size"), 2, good), RUV_ERR_NONE);
        EXPECT_EQ(doubles(w, "size", 2), (std::vector<double>{260, 181}));
        EXPECT_EQ(doubles(w, "rect", 4), (std::vector<double>{30, 40, 260, 181}));
    }
}

TEST_F(GuiWindow, AttributesForwardToTheOwnerOrReadTheNativeWindow)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    o->title = S("Patch One");
    EXPECT_EQ(object_attr_getsym(w, S("title")), S("Patch One"));
    object_attr_setchar(w, S("dirty"), 1);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_EQ(object_attr_getobj(w, S("assoc")), o);
    EXPECT_EQ(object_attr_getlong(w, S("reallyhasmenu")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("hasgrow")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("hastitlebar")), 1);
    EXPECT_EQ((long)(intptr_t)object_method(w, S("canclose")), 1);
    object_attr_setchar(w, S("hasgrow"), 0);
    EXPECT_EQ(object_attr_getlong(w, S("hasgrow")), 0);
    // The owner's changes reach the native window.
    object_attr_setsym(o, S("title"), S("Renamed"));
    EXPECT_EQ(native(w)->getName(), "Renamed");
    object_attr_setchar(o, S("dirty"), 0);
    EXPECT_FALSE(native(w)->getDirtyShown());
    object_attr_setchar(o, S("dirty"), 1);
    EXPECT_TRUE(native(w)->getDirtyShown());
}

// Screen points go in as whole pixels and come out as canvas doubles, sent as a message
// like the views' own; canvas points go in as doubles by a direct call and come out in
// whole pixels.
TEST_F(GuiWindow, PointsConvertBetweenTheScreenAndTheWindowInBothDirections)
{
    RecordingOwner *o = owner();
    const double r[4] = {140, 160, 320, 240};
    std::copy(r, r + 4, o->windowrect);
    object *w = window(o);
    const juce::Point<int> origin = native(w)->getScreenPosition();
    double cx = -1, cy = -1;
    object_method(w, S("screentocanvas"), long(origin.x + 5), long(origin.y + 7), &cx, &cy);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 7);
    // Without places for the answer nothing is written anywhere.
    object_method(w, S("screentocanvas"), long(origin.x + 5), long(origin.y + 7));

    ruvclass *c = class_findbyname(S("nobox"), S("jwind"));
    ASSERT_NE(c, nullptr);
    auto to_screen = reinterpret_cast<void (*)(object *, double, double, long *, long *)>(
        class_method(c, S("canvastoscreen")));
    ASSERT_NE(to_screen, nullptr);
    long sx = 0, sy = 0;
    to_screen(w, 10.4, 20.6, &sx, &sy);
    EXPECT_EQ(sx, origin.x + 10);
    EXPECT_EQ(sy, origin.y + 21);
}

// The file manager and the external editor are reached through a workspace object: here
// a stand-in "xdg-open" on PATH records what it was given, and no session bus answers.
TEST_F(GuiWindow, RevealAndTheExternalEditorGoThroughTheWorkspace)
{
    const std::filesystem::path root = ruvtest::scratch_folder("windowreveal");
    ASSERT_FALSE(root.empty());
    const std::filesystem::path record = root / "args", file = root / "docs" / "patch.ruvpat";
    ruvtest::write_file(file, "{}");
    ruvtest::write_file(root / "bin" / "xdg-open",
                        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    chmod((root / "bin" / "xdg-open").c_str(), 0755);
    const std::string oldpath = getenv("PATH") ? getenv("PATH") : "";
    const char *oldbus = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedbus = oldbus ? oldbus : "";
    setenv("PATH", ((root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "nobus").string()).c_str(), 1);
    // As the application's init file names the workspace's bundle.
    nametab_add(S("workspace"), S("findwell"), nullptr, 0);

    RecordingOwner *o = owner();
    o->filepath = S(file.c_str());
    object *w = window(o);
    ConsoleCapture cap;
    object_method(w, S("showinfinder"));
    auto lines = [&record](size_t want) {
        for (int k = 0; k < 2000; ++k) {
            const std::string text = ruvtest::read_file(record);
            if (std::count(text.begin(), text.end(), '\n') >= static_cast<long>(want)) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ruvtest::read_file(record);
    };
    EXPECT_EQ(lines(1), (root / "docs").string() + "\n");
    object_method(w, S("openexternaleditor"));
    EXPECT_EQ(lines(2), (root / "docs").string() + "\n" + file.string() + "\n");
    EXPECT_TRUE(cap.texts().empty());

    setenv("PATH", oldpath.c_str(), 1);
    if (oldbus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedbus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

struct CloseCase {
    const char *name;
    char dirty;
    short okclose;
    char forbid;
    long expected;
    bool closed;
    char dirty_after;
};

TEST_F(GuiWindow, TheCloseProcedureFollowsTheOwnersAnswers)
{
    const CloseCase cases[] = {
        {"clean", 0, 0, 0, 0, true, 0},
        {"forbidden", 0, 0, 1, -1, false, 0},
        {"cancelled by okclose", 1, 4, 0, -1, false, 1},
        {"closed without saving, still dirty", 1, 3, 0, 0, true, 1},
        {"closed after clearing dirty", 1, 2, 0, 0, true, 0},
    };
    for (const CloseCase &c : cases) {
        RecordingOwner *o = owner();
        o->title = S("Doc");
        o->dirty = c.dirty;
        o->okclose_answer = c.okclose;
        o->forbid = c.forbid;
        object *w = window(o);
        EXPECT_EQ((long)(intptr_t)object_method(w, S("close")), c.expected) << c.name;
        EXPECT_EQ(o->wind == nullptr, c.closed) << c.name;
        EXPECT_EQ(o->dirty, c.dirty_after) << c.name;
        if (c.dirty) {
            EXPECT_EQ(without_activation(*o->log).front(), "okclose Save changes to Doc before closing?")
                << c.name;
        }
    }
}

TEST_F(GuiWindow, WindowCommandsFromTheMenusRunWithoutAComplaint)
{
    // A menu item of a window command sends its message with the item's id.
    const char *messages[] = {"selectwindow",   "minimize",   "zoomwindow", "sendwindowtoback",
                              "previouswindow", "nextwindow", "close"};
    RecordingOwner *o = owner();
    object *w = window(o);
    object_method(w, S("vis"));
    long id = 4800;
    for (const char *message : messages) {
        t_jcommand *c = jcommand_lookup(S(message));
        if (!c) {
            const std::string json = std::string(R"({"message": ")") + message + R"(", "target": "window"})";
            dictionary *d = ruvtest::dictionary_from_json(json.c_str());
            ASSERT_NE(d, nullptr);
            c = jcommand_fromdictionary(d);
            object_free(d);
        }
        ASSERT_NE(c, nullptr) << message;
        ConsoleCapture cap;
        EXPECT_EQ(jmenuitem_process(c, nullptr, ++id, w), 0) << message;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << message;
    }
    EXPECT_EQ(o->wind, nullptr) << "the window closed";
}

TEST_F(GuiWindow, AHeldWindowIsOnlyHidden)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    object_method(w, S("vis"));
    object_method(w, S("retain"));
    object_method(w, S("retain"));
    EXPECT_EQ(object_attr_getlong(w, S("refcount")), 2);
    EXPECT_EQ((long)(intptr_t)object_method(w, S("close")), 0);
    EXPECT_EQ(o->wind, w);
    EXPECT_EQ(without_activation(*o->log), std::vector<std::string>{"hidewindow"});

    RecordingOwner *bare = owner(true);
    object *b = window(bare);
    object_method(b, S("vis"));
    EXPECT_TRUE(native(b)->isVisible());
    object_method(b, S("imbed"));
    EXPECT_EQ((long)(intptr_t)object_method(b, S("close")), 0);
    EXPECT_EQ(bare->wind, b);
    EXPECT_FALSE(native(b)->isVisible());
    // With the owner's override a held window closes for real.
    o->override_refcount = 1;
    EXPECT_EQ((long)(intptr_t)object_method(w, S("close")), 0);
    EXPECT_EQ(o->wind, nullptr);
}

TEST_F(GuiWindow, CloseAllClosesWindowsWithACloseButtonFirstAndStopsAtARefusal)
{
    RecordingOwner *a = owner(), *b = owner(), *c = owner();
    window(a);
    window(b);
    window(c);
    object_attr_setchar(b->wind, S("hasclose"), 0);
    c->forbid = 1;
    EXPECT_EQ((long)(intptr_t)object_method(a->wind, S("closeall")), -1);
    EXPECT_NE(c->wind, nullptr);
    EXPECT_NE(b->wind, nullptr) << "the window without a close button waits for the second pass";
    c->forbid = 0;
    object *any = a->wind ? a->wind : c->wind;
    EXPECT_EQ((long)(intptr_t)object_method(any, S("closeall")), 0);
    for (RecordingOwner *o : {a, b, c}) EXPECT_EQ(o->wind, nullptr);
}

TEST_F(GuiWindow, IterateVisitsOwnersUntilTheFunctionAnswersNonZero)
{
    RecordingOwner *a = owner(), *b = owner();
    window(a);
    window(b);
    struct Visit {
        std::vector<object *> owners;
        size_t stop_after;
    } visit{{}, 1};
    auto fn = [](object *o, void *arg, object *w) -> long {
        auto *v = static_cast<Visit *>(arg);
        EXPECT_EQ(object_method(w, gensym("getowner")), o);
        v->owners.push_back(o);
        return v->owners.size() >= v->stop_after ? 1 : 0;
    };
    long (*f)(object *, void *, object *) = fn;
    object_method(a->wind, S("iterate"), (void *)f, &visit);
    EXPECT_EQ(visit.owners.size(), 1u);
    visit = {{}, 10};
    object_method(a->wind, S("iterate"), (void *)f, &visit);
    EXPECT_EQ(visit.owners.size(), 2u);
}

TEST_F(GuiWindow, LegacyScriptsApplyOnExecAndSaveAsWindowLines)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    legacy(w, {sym("flags"), sym("nogrow"), sym("nozoom"), sym("float")});
    legacy(w, {sym("size"), num(100), num(100), num(500), num(400)});
    legacy(w, {sym("notitle")});
    legacy(w, {sym("constrain"), num(10), num(10), num(20)});
    EXPECT_EQ(object_attr_getlong(w, S("floating")), 0) << "nothing before exec";
    legacy(w, {sym("exec")});
    EXPECT_EQ(doubles(&o->ob, "rect", 4), (std::vector<double>{100, 100, 400, 300}));
    EXPECT_EQ(object_attr_getlong(w, S("hasgrow")), 0);
    EXPECT_EQ(o->hashorizscroll, 0);
    EXPECT_EQ(object_attr_getlong(w, S("haszoom")), 0);
    EXPECT_EQ(object_attr_getlong(w, S("floating")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("hastitlebar")), 0);
    EXPECT_EQ(native(w)->getRecreationCount(), 1) << "one recreation for the whole script";
    auto &c = native(w)->getPatcherConstrainer();
    EXPECT_EQ(c.getMinimumWidth(), 50);
    EXPECT_EQ(c.getMinimumHeight(), 50);
    EXPECT_EQ(c.getMaximumWidth(), 50);
    EXPECT_EQ(c.getMaximumHeight(), 32768);

    // The size line comes from the owner's view rectangle.
    binbuf *b = binbuf_new();
    object_method(w, S("savewindow"), b, S("#P"));
    EXPECT_EQ(text_of(b),
              "#P window flags nogrow close nozoom float menu minimize;\r"
              "#P window constrain 50 50 50 32768;\r"
              "#P window size 100 100 500 400;\r"
              "#P window notitle;\r"
              "#P window exec;\r");
    // Read back as a script, the lines give the same window.
    RecordingOwner *o2 = owner();
    object *w2 = window(o2);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(binbuf_copyatoms(b, &count, &atoms), RUV_ERR_NONE);
    long start = 0;
    for (long i = 0; i < count; ++i) {
        if (atoms[i].type != atomtype_semi) continue;
        legacy(w2, std::vector<atom>(atoms + start + 2, atoms + i));  // after "#P window"
        start = i + 1;
    }
    sysmem_freeptr(atoms);
    object_free(b);
    EXPECT_EQ(doubles(&o2->ob, "rect", 4), (std::vector<double>{100, 100, 400, 300}));
    for (const char *a : {"hasgrow", "haszoom", "floating", "hastitlebar", "hasclose", "hasminimize"})
        EXPECT_EQ(object_attr_getlong(w2, S(a)), object_attr_getlong(w, S(a))) << a;
    EXPECT_EQ(native(w2)->getPatcherConstrainer().getMaximumWidth(), 50);
}

TEST_F(GuiWindow, LegacyProtocolEdgeCases)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    {
        ConsoleCapture cap;
        legacy(w, {num(3), sym("exec")});
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"patcher: window: bad arguments"});
    }
    // Sizes of other than four numbers are ignored.
    legacy(w, {sym("size"), num(1), num(2), num(3)});
    legacy(w, {sym("windowrect"), num(1), num(2), num(3), sym("x")});
    legacy(w, {sym("exec")});
    EXPECT_EQ(doubles(&o->ob, "rect", 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(doubles(&o->ob, "windowrect", 4), (std::vector<double>{0, 0, 0, 0}));
    // Twenty flags are kept; the twenty-first ("float") is dropped.
    std::vector<atom> flags{sym("flags")};
    for (int i = 0; i < 20; ++i) flags.push_back(sym("grow"));
    flags.push_back(sym("float"));
    legacy(w, flags);
    legacy(w, {sym("exec")});
    EXPECT_EQ(object_attr_getlong(w, S("floating")), 0);
    legacy(w, {sym("float")});  // not a flag message: nothing to run
    legacy(w, {sym("flags"), sym("float"), num(1), sym("notitle")});
    legacy(w, {sym("exec")});
    EXPECT_EQ(object_attr_getlong(w, S("floating")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("hastitlebar")), 1) << "flags stop at the first non-symbol";
}

TEST_F(GuiWindow, LegacyQueriesAnswerThroughTheScriptingObjectsOutlet)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    const double r[4] = {10, 20, 200, 100};
    std::copy(r, r + 4, o->windowrect);
    // A receiver behind an outlet stands for the object running the script.
    object *sender = apptest::recorder_new();
    outlet *out = outlet_new(sender, nullptr);
    object *listener = apptest::recorder_new();
    outlet_add(out, listener);
    // The scripting object's outlet, as the object that runs window scripts binds it.
    outlet *current = nullptr;
    void *bound = S("g_thispatcher_out")->thing;
    if (!bound) S("g_thispatcher_out")->thing = &current;
    auto *slot = static_cast<outlet **>(S("g_thispatcher_out")->thing);
    outlet *kept = *slot;
    *slot = out;
    legacy(w, {sym("getwindowrect")});
    legacy(w, {sym("gettitle")});
    legacy(w, {sym("getflags")});
    *slot = kept;
    S("g_thispatcher_out")->thing = bound;
    EXPECT_EQ(apptest::recorder_lines(listener),
              (std::vector<std::string>{"window windowrect 10 20 210 120", "window title",
                                        "window flags grow close zoom nofloat minimize"}));
    object_free(sender);
    object_free(listener);
}

juce::Image paint_of(RuvTopLevelWindow *w)
{
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    juce::Graphics g(image);
    w->paint(g);
    return image;
}

TEST_F(GuiWindow, PaintsTheCommandTargetsBackgroundOpaqueWhenTitled)
{
    RecordingOwner *plain = owner(true);  // no "bgcolor": white
    object *p = window(plain);
    EXPECT_EQ(paint_of(native(p)).getPixelAt(5, 5).getARGB(), 0xffffffffu);

    RecordingOwner *tinted = owner();
    const double half[4] = {0.2, 0.4, 0.6, 0.5};
    std::copy(half, half + 4, tinted->bgcolor);
    object *t = window(tinted);
    const juce::Image titled = paint_of(native(t));
    EXPECT_EQ(titled.getPixelAt(5, 5).getAlpha(), 255);
    EXPECT_NEAR(titled.getPixelAt(5, 5).getBlue(), 153, 1);
    ruvtest::write_picture(titled, "window_titled_background.png");
    object_attr_setchar(t, S("hastitlebar"), 0);
    const juce::Image untitled = paint_of(native(t));
    EXPECT_NEAR(untitled.getPixelAt(5, 5).getAlpha(), 128, 1);
    ruvtest::write_picture(untitled, "window_untitled_background.png");

    // The window on the screen shows it too.
    object_attr_setchar(t, S("hastitlebar"), 1);
    object_method(t, S("vis"));
    ruvtest::run_loop(200);
    const juce::Image shot = native(t)->createComponentSnapshot(juce::Rectangle<int>(0, 0, 20, 20));
    EXPECT_NEAR(shot.getPixelAt(10, 10).getRed(), 51, 1);
    EXPECT_NEAR(shot.getPixelAt(10, 10).getGreen(), 102, 1);
}

TEST_F(GuiWindow, ShowingAWindowActivatesItAndTellsTheCommandTarget)
{
    RecordingOwner *a = owner(), *b = owner();
    object *wa = window(a), *wb = window(b);
    object_method(wa, S("vis"));
    EXPECT_TRUE(native(wa)->isVisible());
    EXPECT_EQ(native(wa)->getContentComponent(), a->content);
    object *app = appobject_get();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wa; }));
    EXPECT_EQ(object_attr_getobj(app, S("activenonfloatingwindow")), wa);
    EXPECT_EQ(object_attr_getlong(wa, S("active")), 1);
    EXPECT_EQ(a->log->back(), "activate -1");

    object_method(wb, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wb; }));
    EXPECT_EQ(object_attr_getlong(wa, S("active")), 0);
    EXPECT_EQ(a->log->back(), "activate 0");
    // The platform's order follows the activations: b in front of a.
    EXPECT_EQ(jwind_gettopwindow(), wb);
    EXPECT_EQ(jwind_getnext(wb), wa);
    EXPECT_EQ(jwind_getnext(wa), nullptr);
    EXPECT_EQ(jwind_getprev(wa), wb);
    EXPECT_EQ(object_attr_getobj(wb, S("next")), wa);
    object_method(wb, S("sendtoback"));
    EXPECT_EQ(jwind_gettopwindow(), wa);

    // Hiding the active window clears it.
    object_method(wb, S("bringtofront"));
    ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wb; });
    object_method(wb, S("invis"), (void *)0);
    EXPECT_NE(object_attr_getobj(app, S("activewindow")), wb);
    EXPECT_EQ(jwind_fromsyswind(object_method(wa, S("getsyswind"))), wa);
}

// A client of the application object that keeps the window in front at each
// announcement of "activewindow".
struct FrontHeard {
    object ob;
    std::vector<object *> *windows;
};

void fronthears_notify(FrontHeard *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || !data || object_method(data, S("getname")) != S("activewindow")) return;
    x->windows->push_back(
        static_cast<object *>(object_attr_getobj(static_cast<object *>(sender), S("activewindow"))));
}

FrontHeard *fronthears_new(object *app)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("fronthears", nullptr, nullptr, sizeof(FrontHeard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(fronthears_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<FrontHeard *>(object_alloc(c));
    x->windows = new std::vector<object *>;
    object_attach_byptr(x, app);
    return x;
}

void fronthears_free(FrontHeard *x, object *app)
{
    object_detach_byptr(x, app);
    delete x->windows;
    object_free(x);
}

// The followers of the window in front (the inspector, the console, the in-patcher
// browser...) hear of each change once: the toolkit telling the window again that it is
// active, or repainting it, tells them nothing.
TEST_F(GuiWindow, TheApplicationAnnouncesEachChangeOfTheWindowInFrontOnce)
{
    RecordingOwner *a = owner(), *b = owner();
    object *wa = window(a), *wb = window(b);
    object *app = appobject_get();
    object_method(wa, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wa; }));
    FrontHeard *heard = fronthears_new(app);
    for (int i = 0; i < 3; ++i) native(wa)->activeWindowStatusChanged();
    native(wa)->repaint();
    ruvtest::run_loop(100);
    EXPECT_EQ(*heard->windows, std::vector<object *>{}) << "the same window in front";

    object_method(wb, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wb; }));
    ruvtest::run_loop(100);
    EXPECT_EQ(*heard->windows, std::vector<object *>{wb});

    // Hiding it leaves no window in front, until the one behind takes the front.
    object_method(wb, S("invis"), (void *)0);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wa; }));
    EXPECT_EQ(*heard->windows, (std::vector<object *>{wb, nullptr, wa}));
    fronthears_free(heard, app);
}

// Content that takes the keys, as a canvas does, and keeps the key codes it was given.
struct KeyRecorder : juce::Component {
    KeyRecorder() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress &key) override
    {
        keys.push_back(key.getKeyCode());
        return true;
    }
    std::vector<int> keys;
};

// The private server runs no window manager: the window brought to the front must take
// the X input focus itself, and when the focused window goes, the one left in front
// must take it, or key presses reach none of our windows until a click.
TEST_F(GuiWindow, WithoutAWindowManagerTheFrontWindowHoldsTheFocusAndGetsTheKeys)
{
    ASSERT_FALSE(plainx_window_manager_running());
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    RecordingOwner *a = owner(), *b = owner();
    object *wa = window(a), *wb = window(b);
    KeyRecorder *keysA = new KeyRecorder, *keysB = new KeyRecorder;
    delete a->content;
    a->content = keysA;
    delete b->content;
    b->content = keysB;
    auto focused = [](object *w) {
        const auto handle = reinterpret_cast<uintptr_t>(native(w)->getPeer()->getNativeHandle());
        return ruvtest::run_loop_until([&] { return plainx_focused_window() == handle; });
    };
    // A key typed through the server reaches the recorder, once.
    auto reaches = [&](KeyRecorder *r, unsigned long keysym, int code) {
        r->keys.clear();
        input.key(keysym, true);
        input.key(keysym, false);
        return ruvtest::run_loop_until([&] { return !r->keys.empty(); }) && r->keys == std::vector<int>{code};
    };
    // The pointer rests on no window, so that only the focus can say where keys go.
    input.move(1270, 1010);

    object_method(wa, S("vis"));
    EXPECT_TRUE(focused(wa)) << "a window shown takes the focus";
    EXPECT_TRUE(reaches(keysA, 'a', 'a'));
    object_method(wb, S("vis"));
    EXPECT_TRUE(focused(wb)) << "a window shown in front of another takes the focus from it";
    EXPECT_TRUE(reaches(keysB, 'b', 'b'));
    EXPECT_EQ(keysA->keys, std::vector<int>{'a'}) << "the window behind gets no more keys";
    object_method(wa, S("bringtofront"));
    EXPECT_TRUE(focused(wa)) << "a window brought to the front takes the focus";
    EXPECT_TRUE(reaches(keysA, 'c', 'c'));

    // Closing the focused window leaves the focus on the root window: the window left
    // in front takes it back.
    keysA = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(wa, S("close")), 0);
    EXPECT_TRUE(focused(wb)) << "the window left in front takes the focus";
    EXPECT_TRUE(reaches(keysB, 'd', 'd'));
    // So does hiding it.
    object *wc = window(owner());
    object_method(wc, S("vis"));
    EXPECT_TRUE(focused(wc));
    object_method(wc, S("invis"), (void *)0);
    EXPECT_TRUE(focused(wb)) << "the window left in front takes the focus when the focused one hides";
    EXPECT_TRUE(reaches(keysB, 'e', 'e'));
}

TEST_F(GuiWindow, AWindowAboveAllScreensMovesDownUntilItsTitleStripIsInside)
{
    object *w = window(owner());
    object_method(w, S("vis"));
    rect all{};
    jmonitor_getdisplayrect_foralldisplays(1, &all);
    native(w)->setBounds((int)all.x + 50, (int)all.y - 200, 300, 200);
    object_method(w, S("moveifoffdisplay"));
    // No frame is reported without a window manager: a title strip of 20 is assumed.
    EXPECT_EQ(native(w)->getY(), (int)all.y + 20);
    EXPECT_EQ(native(w)->getX(), (int)all.x + 50);
    // One inside stays.
    native(w)->setBounds((int)all.x + 50, (int)all.y + 100, 300, 200);
    object_method(w, S("moveifoffdisplay"));
    EXPECT_EQ(native(w)->getY(), (int)all.y + 100);
}

TEST_F(GuiWindow, FullScreenWithoutAWindowManagerTakesTheDisplay)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    object_method(w, S("vis"));
    const juce::Rectangle<int> before = native(w)->getBounds();
    EXPECT_EQ(jwind_canfullscreen(), 1);
    ASSERT_EQ(object_attr_setchar(w, S("fullscreen"), 1), RUV_ERR_NONE);
    rect area{};
    jmonitor_getdisplayrect(0, 0, &area);
    EXPECT_EQ(native(w)->getScreenBounds(),
              juce::Rectangle<int>((int)area.x, (int)area.y, (int)area.width, (int)area.height));
    EXPECT_EQ(object_attr_getlong(w, S("fullscreen")), 1);
    EXPECT_EQ(jwind_canfullscreen(), 0);
    object_attr_setchar(w, S("fullscreen"), 0);
    EXPECT_EQ(object_attr_getlong(w, S("fullscreen")), 0);
    EXPECT_EQ(native(w)->getBounds(), before);
    EXPECT_EQ(without_activation(*o->log),
              (std::vector<std::string>{"fullscreen_entered", "fullscreen_exited"}));
}

// A frame whose canvas lies 30 pixels below its top edge.
struct ToolbarFrame : juce::Component, PatcherFrameGeometry {
    juce::Rectangle<int> getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> w) override
    {
        return w.withTrimmedTop(30);
    }
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> c) override
    {
        return c.withTop(c.getY() - 30);
    }
};

TEST_F(GuiWindow, ResizingByTheTopLeftCornerStopsAtTheCanvasMinimum)
{
    RecordingOwner *o = owner();
    object *w = window(o);
    ToolbarFrame frame;
    o->frame = &frame;
    object_method(w, S("vis"));
    auto &c = native(w)->getPatcherConstrainer();
    juce::Rectangle<int> bounds(490, 440, 10, 60);  // dragged almost to the bottom-right corner
    const juce::Rectangle<int> previous(100, 100, 400, 400);
    c.checkBounds(bounds, previous, {}, true, true, false, false);
    // The canvas is 50 x 50, the window 30 taller and the menu bar's height, when an
    // earlier test left one to show; the bottom-right corner stays.
    const int bar = native(w)->getMenuBarHeightShown();
    EXPECT_EQ(bounds, juce::Rectangle<int>(450, 420 - bar, 50, 80 + bar));
}

}  // namespace
